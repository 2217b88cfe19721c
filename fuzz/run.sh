#!/usr/bin/env bash
# Runs each libFuzzer harness for a while from the seed corpus, keeping its
# corpus and findings in the fuzz build folder; a finding fails the run.
# Usage: fuzz/run.sh FUZZ_BUILD_FOLDER SECONDS
set -euo pipefail
build=$1
seconds=$2
root="$(cd "$(dirname "$0")/.." && pwd)"

rm -rf "$build/seeds"
"$build/make_seeds" "$root/samples/sample.wad" "$build/seeds"
for f in korva talmorix switches udmf pk3 dehacked mapnames; do
    mkdir -p "$build/corpus/$f" "$build/findings/$f"
    log="$build/fuzz_$f.log"
    if ! "$build/fuzz_$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$f/" \
        "$build/corpus/$f" "$build/seeds/$f" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz_$f failed; its findings are in $build/findings/$f"
        exit 1
    fi
    echo "fuzz_$f: $(grep -E '^Done' "$log")"
done

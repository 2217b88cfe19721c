#!/usr/bin/env bash
# Times korva and talmorix on large synthetic WADs against `cat FILE >
# /dev/null` on the same file, in turn, with the page cache warm, and
# prints the median ratio and the peak memory of each.
# Usage: bench/run.sh BUILD_FOLDER SCRATCH_FOLDER
set -euo pipefail
build=$1
scratch=$2
runs=${BENCH_RUNS:-9}

if [ ! -f "$scratch/hexen.wad" ]; then
    echo "writing the benchmark WADs into $scratch ..."
    "$build/make_bench_wads" "$scratch"
fi

source "$(dirname "$0")/timing.sh"

printf '%-15s %-9s %10s %10s %7s %9s\n' "file" "program" "time ms" "base ms" "ratio" "peak KiB"
# The yardstick: cat FILE, or the command in the array baseline.
bench() {
    local label=$1 file=$2
    shift 2
    local yardstick=(cat)
    [ -z "${baseline+set}" ] || yardstick=("${baseline[@]}")
    cat "$file" > /dev/null
    "$@" > /dev/null
    local prog=() cat_=() ratio=()
    for _ in $(seq "$runs"); do
        local p c
        p=$(micros "$@")
        c=$(micros "${yardstick[@]}" "$file")
        prog+=("$p")
        cat_+=("$c")
        ratio+=("$(awk -v p="$p" -v c="$c" 'BEGIN { printf "%.3f", p / c }')")
    done
    local pm cm rm
    pm=$(printf '%s\n' "${prog[@]}" | median)
    cm=$(printf '%s\n' "${cat_[@]}" | median)
    rm=$(printf '%s\n' "${ratio[@]}" | median)
    printf '%-15s %-9s %10.1f %10.1f %7.2f %9s\n' "$label" "$(basename "$1")" \
        "$(awk -v v="$pm" 'BEGIN { print v / 1000 }')" "$(awk -v v="$cm" 'BEGIN { print v / 1000 }')" \
        "$rm" "$(peak_kib "$@")"
    last_median=$pm
}

bench things.wad "$scratch/things.wad" "$build/korva" "$scratch/things.wad" /D5
bench sectors.wad "$scratch/sectors.wad" "$build/talmorix" "$scratch/sectors.wad"
bench directory.wad "$scratch/directory.wad" "$build/korva" "$scratch/directory.wad" /D5
bench tiny.wad "$scratch/tiny.wad" "$build/korva" "$scratch/tiny.wad" /D5
tiny=$last_median
# Output-heavy runs: a million find-item lines, 2 million secret sectors.
bench troopers.wad "$scratch/troopers.wad" "$build/korva" "$scratch/troopers.wad" /F3004 /D1
bench secrets.wad "$scratch/secrets.wad" "$build/talmorix" "$scratch/secrets.wad"
# The other map formats.
bench udmf.wad "$scratch/udmf.wad" "$build/korva" "$scratch/udmf.wad" /D5
bench udmf.wad "$scratch/udmf.wad" "$build/talmorix" "$scratch/udmf.wad"
bench hexen.wad "$scratch/hexen.wad" "$build/korva" "$scratch/hexen.wad" /D5
# Structured output: five skill levels per map in one pass.
bench things.wad "$scratch/things.wad" "$build/korva" "$scratch/things.wad" /Ojson
freedoom=/usr/share/games/doom/freedoom2.wad
if [ -f "$freedoom" ]; then
    bench freedoom2.wad "$freedoom" "$build/korva" "$freedoom" /D5
    bench freedoom2.wad "$freedoom" "$build/talmorix" "$freedoom"
    # The atlas of its 32 maps: under 300 ms and 8 MB.
    bench freedoom2.wad "$freedoom" "$build/korva" "$freedoom" /Ohtml
    atlas_ms=$last_median
    atlas_bytes=$("$build/korva" "$freedoom" /Ohtml | wc -c)
    # PK3s of 300 Freedoom maps: the deflated one against unzip -p, the
    # stored one against cat.
    if [ ! -f "$scratch/maps-stored.pk3" ]; then
        "$build/make_bench_pk3s" "$scratch" /usr/share/games/doom/free*.wad
    fi
    bench maps-stored.pk3 "$scratch/maps-stored.pk3" "$build/korva" "$scratch/maps-stored.pk3" /D5
    bench maps-stored.pk3 "$scratch/maps-stored.pk3" "$build/talmorix" "$scratch/maps-stored.pk3"
    if command -v unzip > /dev/null; then
        baseline=(unzip -p)
        bench maps-deflated "$scratch/maps-deflated.pk3" "$build/korva" "$scratch/maps-deflated.pk3" /D5
        bench maps-deflated "$scratch/maps-deflated.pk3" "$build/talmorix" "$scratch/maps-deflated.pk3"
        unset baseline
    fi
fi
echo
awk -v t="$tiny" 'BEGIN { printf "tiny.wad: %.2f microseconds per map (200,000 maps, a /D5 report each)\n", t / 200000 }'
if [ -n "${atlas_ms:-}" ]; then
    awk -v t="$atlas_ms" -v b="$atlas_bytes" \
        'BEGIN { printf "freedoom2.wad /Ohtml: %.1f ms (bar 300), %d bytes (bar 8000000)\n", t / 1000, b }'
fi
echo "cores: $(nproc)"

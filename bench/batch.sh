#!/usr/bin/env bash
# Times korva /B over 20,000 small files in nested folders (written by
# make_batch_bench) against `find DIR -type f -exec cat {} + > /dev/null`,
# one worker against one per core, and measures the peak memory of each.
# The page cache is warm: every command runs once before it is timed, and
# each figure is the median of BENCH_RUNS runs (5 by default).
# Aims: /J1 at most 2 times find and cat; /J on C cores at least min(C, 8)/2
# times faster than /J1; peak memory at most 16 MiB and 4 MiB per worker.
# Usage: bench/batch.sh BUILD_FOLDER SCRATCH_FOLDER
set -euo pipefail
build=$1
scratch=$2
runs=${BENCH_RUNS:-5}
files=$scratch/files
cores=$(nproc)

if [ ! -f "$scratch/written" ]; then
    echo "writing the batch benchmark's files into $files ..."
    rm -rf "$files"
    "$build/make_batch_bench" "$files"
    touch "$scratch/written"
fi

source "$(dirname "$0")/timing.sh"

find_cat() { find "$files" -type f -exec cat {} + ; }
one=("$build/korva" /B "$files" /D1 /J1)
all=("$build/korva" /B "$files" /D1 "/J$cores")

# Warm the cache, and check that both runs write the same.
find_cat > /dev/null
if ! cmp -s <("${one[@]}") <("${all[@]}"); then
    echo "korva /B /J1 and /J$cores wrote different output" >&2
    exit 1
fi

base=() single=() parallel=()
for _ in $(seq "$runs"); do
    base+=("$(micros find_cat)")
    single+=("$(micros "${one[@]}")")
    parallel+=("$(micros "${all[@]}")")
done
bm=$(printf '%s\n' "${base[@]}" | median)
sm=$(printf '%s\n' "${single[@]}" | median)
pm=$(printf '%s\n' "${parallel[@]}" | median)
single_kib=$(peak_kib "${one[@]}")
parallel_kib=$(peak_kib "${all[@]}")

count=$(find "$files" -type f | wc -l)
bytes=$(du -sb "$files" | cut -f1)
echo "batch of $count files ($(( bytes / 1048576 )) MiB) in nested folders, warm cache, $cores cores, median of $runs runs"
awk -v b="$bm" -v s="$sm" -v p="$pm" -v c="$cores" -v sk="$single_kib" -v pk="$parallel_kib" 'BEGIN {
    aim = (c < 8 ? c : 8) / 2
    printf "find -exec cat:       %8.1f ms\n", b / 1000
    printf "korva /B /D1 /J1:     %8.1f ms  %5.2f times find and cat (aim: at most 2)\n", s / 1000, s / b
    printf "korva /B /D1 /J%-3d    %8.1f ms  %5.2f times faster than /J1 (aim: at least %.1f)\n", c, p / 1000, s / p, aim
    if (sk != "n/a")
        printf "peak memory /J1:      %8.1f MiB (aim: at most %d)\n", sk / 1024, 16 + 4
    if (pk != "n/a")
        printf "peak memory /J%-3d     %8.1f MiB (aim: at most %d)\n", c, pk / 1024, 16 + 4 * c
}'

# The benchmarks' timing helpers, sourced by run.sh and batch.sh.

# Microseconds that one run of the command takes, its output thrown away;
# a run that fails stops the benchmark (the scripts run under set -e).
micros() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Peak resident memory in KiB through GNU time (Debian package time), if present.
peak_kib() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1
    else
        echo "n/a"
    fi
}

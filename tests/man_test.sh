#!/usr/bin/env bash
# The man pages render with no groff warning.
# Usage: man_test.sh PAGE...
set -euo pipefail
command -v groff > /dev/null || { echo "groff is not installed"; exit 77; }
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        exit 1
    fi
done
echo "man pages render cleanly"

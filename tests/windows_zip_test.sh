#!/usr/bin/env bash
# The Windows zip: it unpacks, holds what a Windows user needs, and its
# programs, under wine, write byte for byte what the Linux build writes on
# the Freedoom WADs, given the same relative path.
# Usage: tests/windows_zip_test.sh ZIP LINUX_BUILD WINE_WRAPPER
set -euo pipefail
zip=$(realpath "$1")
linux=$(realpath "$2")
wine=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
unzip -q "$zip"
for name in korva.exe talmorix.exe README.txt LICENSE.txt korva.txt talmorix.txt; do
    [ -s "$name" ] || { echo "the zip lacks $name"; exit 1; }
done
for text in README.txt LICENSE.txt korva.txt talmorix.txt; do
    if grep -q $'[^\r]$' "$text"; then echo "$text has a line that does not end in CR LF"; exit 1; fi
done

doom=/usr/share/games/doom
compared=0
for wad in freedoom1.wad freedoom2.wad freedm.wad; do
    [ -f "$doom/$wad" ] || { echo "skipped $wad: not installed"; continue; }
    (cd "$doom" && "$linux/korva" "$wad" /D5 > "$work/linux-korva.txt"; "$linux/talmorix" "$wad" > "$work/linux-talmorix.txt")
    (cd "$doom" && "$wine" "$work/korva.exe" "$wad" /D5 > "$work/windows-korva.txt"; \
        "$wine" "$work/talmorix.exe" "$wad" > "$work/windows-talmorix.txt")
    cmp "$work/linux-korva.txt" "$work/windows-korva.txt"
    cmp "$work/linux-talmorix.txt" "$work/windows-talmorix.txt"
    compared=$((compared + 1))
done
echo "the zip's programs match the Linux build on $compared Freedoom WADs"

#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs.
# Usage: install_test.sh BUILD_FOLDER SAMPLE_WAD
set -euo pipefail
build=$1
sample=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
for f in bin/korva bin/talmorix share/man/man1/korva.1 share/man/man1/talmorix.1; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done

out=$("$prefix/bin/korva" "$sample" /D1 | tr -d '\r')
grep -q '^KORVA 1\.0 - things analyzer for DOOM WAD files$' <<< "$out"
grep -q '^Analyzing things for MAP01 of SAMPLE.WAD\.\.\.$' <<< "$out"
out=$("$prefix/bin/talmorix" "$sample" | tr -d '\r')
grep -q '^Finding secrets for MAP02 of ' <<< "$out"
echo "installed programs run"

#!/usr/bin/env bash
# Packs the Windows build: korva.exe, talmorix.exe, the README, the licence
# and the two manuals as plain text, every text file with CR LF line ends.
# The zip is BUILD_FOLDER/korva-VERSION-win64.zip, with the version that
# CMake wrote into BUILD_FOLDER/version.txt.
# Usage: packaging/windows-zip.sh BUILD_FOLDER
set -euo pipefail
build=$1
zip="$build/korva-$(cat "$build/version.txt")-win64.zip"
root="$(cd "$(dirname "$0")/.." && pwd)"
stage="$build/zip-stage"
rm -rf "$stage" "$zip"
mkdir -p "$stage"
cp "$build/korva.exe" "$build/talmorix.exe" "$stage/"
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
crlf "$root/README.md" "$stage/README.txt"
crlf "$root/packaging/copyright" "$stage/LICENSE.txt"
for page in korva talmorix; do
    # Plain text: no escape sequences, no overstriking.
    groff -man -Tascii -P-c -P-b -P-u "$root/man/$page.1" | col -bx > "$stage/$page.plain"
    crlf "$stage/$page.plain" "$stage/$page.txt"
    rm "$stage/$page.plain"
done
(cd "$stage" && zip -q -X "../$(basename "$zip")" korva.exe talmorix.exe README.txt LICENSE.txt korva.txt talmorix.txt)
echo "wrote $zip"

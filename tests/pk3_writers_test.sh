#!/usr/bin/env bash
# PK3s made by real zip writers: Info-ZIP zip (stored, deflated, Zip64 and
# a bzip2 entry), Python's zipfile and 7-Zip, holding Freedoom maps in DOOM
# format and a UDMF map, under a common top folder and in upper case.  Each
# map inside reads line for line as the same map analysed as a WAD, but for
# the names.  Usage: tests/pk3_writers_test.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
freedoom=/usr/share/games/doom/freedoom2.wad
for tool in zip python3 7z; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$freedoom" ] || { echo "skipped: $freedoom is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The map WADs: MAP01 and MAP02 of Freedoom, each alone, and a UDMF map.
python3 - "$freedoom" <<'PY'
import os, struct, sys
data = open(sys.argv[1], 'rb').read()
count, offset = struct.unpack('<ii', data[4:12])
entries = [struct.unpack('<ii8s', data[offset + 16 * i:offset + 16 * i + 16]) for i in range(count)]
names = [e[2].rstrip(b'\0').decode('latin1') for e in entries]
group = {'THINGS', 'LINEDEFS', 'SIDEDEFS', 'VERTEXES', 'SEGS', 'SSECTORS', 'NODES', 'SECTORS', 'REJECT', 'BLOCKMAP'}
def write(path, lumps):
    body, directory, pos = b'', b'', 12
    for name, blob in lumps:
        directory += struct.pack('<ii8s', pos, len(blob), name.encode('latin1'))
        body += blob
        pos += len(blob)
    open(path, 'wb').write(struct.pack('<4sii', b'PWAD', len(lumps), 12 + len(body)) + body + directory)
os.makedirs('src/MyMod/Maps', exist_ok=True)
for m in ('MAP01', 'MAP02'):
    i = names.index(m)
    lumps = [(m, b'')]
    j = i + 1
    while j < count and names[j] in group:
        pos, size, _ = entries[j]
        lumps.append((names[j], data[pos:pos + size]))
        j += 1
    write('%s.wad' % m.lower(), lumps)
    write('src/MyMod/Maps/%s.WAD' % m, lumps)
text = b'namespace = "zdoom";\nthing { type = 3004; skill4 = true; single = true; }\nsector { special = 1024; }\n'
write('udmf.wad', [('MAP01', b''), ('TEXTMAP', text), ('ENDMAP', b'')])
write('src/MyMod/Maps/E1A1.WAD', [('MAP01', b''), ('TEXTMAP', text), ('ENDMAP', b'')])
open('src/MyMod/MAPINFO.txt', 'w').write('map MAP01 "Entryway"\n')
PY

(cd src && zip -q -0 -r ../stored.pk3 MyMod && zip -q -9 -r ../deflated.pk3 MyMod && zip -q -fz -r ../zip64.pk3 MyMod)
python3 - <<'PY'
import os, zipfile
with zipfile.ZipFile('python.pk3', 'w', zipfile.ZIP_DEFLATED) as z:
    for root, _, files in sorted(os.walk('src')):
        for f in sorted(files):
            path = os.path.join(root, f)
            z.write(path, os.path.relpath(path, 'src'))
PY
(cd src && 7z a -tzip -bd -bso0 ../sevenzip.pk3 MyMod > /dev/null)

fail=0
# The lines of a map's analysis in a program's output, from its heading to
# the next map line, with the heading and the name's lines dropped.
section() { awk -v h="$2" 'index($0, h) == 1 { on = 1; next } on && /^(Found map: |Skipped |The data of |Analyzing things |Finding secrets )/ { on = 0 } on && !/^(Map name|Par time): /' "$1"; }
# The name's line of a map, as the PK3's MAPINFO.txt gives it.
named() { awk -v h="$2" 'index($0, h) == 1 { getline; print; exit }' "$1"; }
check() {
    local label=$1 pk3=$2 map=$3 entry=$4 wad=$5 rule=$6
    "$build/korva" "$pk3" /D5 /T "/C$rule" | tr -d '\r' > pk3.txt
    "$build/korva" "$wad" /D5 /T "/C$rule" | tr -d '\r' > wad.txt
    local name; name=$(basename "$pk3" .pk3 | tr a-z A-Z | cut -c1-8)
    local wadname; wadname=$(basename "$wad" .wad | tr a-z A-Z)
    if [ -z "$(section pk3.txt "Analyzing things for $map of $name.PK3 ($entry)...")" ]; then
        echo "$label: korva shows no $map"; fail=1
    fi
    if [ "$map" = MAP01 ] && [ "$(named pk3.txt "Analyzing things for $map of $name.PK3 ($entry)...")" != "Map name: Entryway" ]; then
        echo "$label: korva does not name $map"; fail=1
    fi
    if ! cmp -s <(section pk3.txt "Analyzing things for $map of $name.PK3 ($entry)...") \
                <(section wad.txt "Analyzing things for MAP01 of $wadname.WAD...") &&
       ! cmp -s <(section pk3.txt "Analyzing things for $map of $name.PK3 ($entry)...") \
                <(section wad.txt "Analyzing things for $map of $wadname.WAD..."); then
        echo "$label: korva's $map differs from $wad"; fail=1
    fi
    "$build/talmorix" "$pk3" /W "/C$rule" | tr -d '\r' > pk3.txt
    "$build/talmorix" "$wad" /W "/C$rule" | tr -d '\r' > wad.txt
    if ! cmp -s <(section pk3.txt "Finding secrets for $map of $pk3 ($entry)...") \
                <(section wad.txt "Finding secrets for MAP01 of $wad...") &&
       ! cmp -s <(section pk3.txt "Finding secrets for $map of $pk3 ($entry)...") \
                <(section wad.txt "Finding secrets for $map of $wad..."); then
        echo "$label: talmorix's $map differs from $wad"; fail=1
    fi
    if [ "$map" = MAP01 ] && [ "$(named pk3.txt "Finding secrets for $map of $pk3 ($entry)...")" != "Map name: Entryway" ]; then
        echo "$label: talmorix does not name $map"; fail=1
    fi
}
for pk3 in stored.pk3 deflated.pk3 zip64.pk3 python.pk3 sevenzip.pk3; do
    check "$pk3" "$pk3" MAP01 MyMod/Maps/MAP01.WAD map01.wad doom
    check "$pk3" "$pk3" MAP02 MyMod/Maps/MAP02.WAD map02.wad boom
    check "$pk3" "$pk3" E1A1 MyMod/Maps/E1A1.WAD udmf.wad zdoom
    out=$("$build/korva" "$pk3" /D1 | tr -d '\r')
    grep -qx "PK3 file used: $(basename "$pk3" .pk3 | tr a-z A-Z | cut -c1-8).PK3" <<< "$out" || { echo "$pk3: no header line"; fail=1; }
    [ "$(grep -c '^Analyzing things for ' <<< "$out")" = 3 ] || { echo "$pk3: not three maps"; fail=1; }
done

# A bzip2 entry is skipped with its line, and the other maps are read.
(cd src && zip -q -r ../bzip2.pk3 MyMod/Maps/MAP02.WAD && zip -q -Z bzip2 ../bzip2.pk3 MyMod/Maps/MAP01.WAD)
out=$("$build/korva" bzip2.pk3 /D1 | tr -d '\r')
grep -qx "Skipped MyMod/Maps/MAP01.WAD: compression method 12 is not supported." <<< "$out" || { echo "bzip2: no skip line"; fail=1; }
grep -qx "Analyzing things for MAP02 of BZIP2.PK3 (MyMod/Maps/MAP02.WAD)..." <<< "$out" || { echo "bzip2: MAP02 not read"; fail=1; }

[ $fail = 0 ] && echo "the maps of PK3s by zip, Python and 7-Zip read as the same maps in WADs"
exit $fail

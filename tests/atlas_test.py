#!/usr/bin/env python3
"""korva /Ohtml, the atlas, read back as a browser and a reader would.

Usage: atlas_test.py BUILD_DIR [page|browser] [PNG_OUT]

page:    the page parses as HTML5 without an error (html5lib), each picture
         as XML; the summary and figure tables, the marks of each skill and
         the secret labels agree with korva's JSON and talmorix's list of
         the same run.
browser: chromium renders a fixture map; pixels at a monster, a secret
         sector's line and empty space have the colours of the page, and
         again with skill 1 checked in place of 4.  PNG_OUT, if given,
         receives a screenshot of the first map of freedoom2.wad.

Exits 77 (skipped) when html5lib or chromium is missing.
"""

import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile
import zlib

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build"
MODE = sys.argv[2] if len(sys.argv) > 2 else "page"
PNG_OUT = sys.argv[3] if len(sys.argv) > 3 else None
KORVA = os.path.join(BUILD, "korva")
TALMORIX = os.path.join(BUILD, "talmorix")
FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad"
FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad"
SVG_NS = "{http://www.w3.org/2000/svg}"

# ---- fixtures, byte by byte ----


def name8(name):
    return name.encode("ascii").ljust(8, b"\0")


def wad(lumps, kind=b"PWAD"):
    """A WAD of (name, bytes) lumps, the directory after the data."""
    data = b""
    directory = b""
    for name, body in lumps:
        directory += struct.pack("<ii", 12 + len(data), len(body)) + name8(name)
        data += body
    return kind + struct.pack("<ii", len(lumps), 12 + len(data)) + data + directory


# A room of 0..1024 with a secret sector (special 9) of 640..896 inside it.
ROOM = [(0, 0), (1024, 0), (1024, 1024), (0, 1024), (640, 640), (896, 640), (896, 896), (640, 896)]
# Things: (type, x, y, DOOM flags).  Skill bits 1 (skills 1-2), 2 (3),
# 4 (4-5); 16 multiplayer only.
THINGS = [
    (1, 100, 100, 7),  # a player start
    (3001, 256, 768, 4),  # an imp on skills 4-5
    (3004, 256, 256, 1),  # a trooper on skills 1-2
    (2012, 512, 256, 7),  # a medikit
    (2001, 512, 512, 7 | 16),  # a shotgun in multiplayer games only
    (5, 768, 700, 7),  # a blue key
    (71, 400, 900, 7),  # a pain elemental
    (2018, 900, 100, 2),  # green armor on skill 3
    (2013, 100, 900, 6),  # a soul sphere on skills 3-5
]
IMP = (256, 768)
TROOPER = (256, 256)
SECRET_LINE = (768, 640)
EMPTY = (128, 600)


def doom_geometry(hexen=False):
    vertexes = b"".join(struct.pack("<hh", x, y) for x, y in ROOM)
    sidedefs = b""
    for sector in [0] * 4 + [1] * 4 + [0] * 4:
        sidedefs += struct.pack("<hh8s8s8sH", 0, 0, b"-", b"-", b"STARTAN3", sector)
    lines = []
    for i in range(4):
        lines.append((i, (i + 1) % 4, i, 0xFFFF))
    for i in range(4):
        lines.append((4 + i, 4 + (i + 1) % 4, 4 + i, 8 + i))
    linedefs = b""
    for v1, v2, front, back in lines:
        if hexen:
            linedefs += struct.pack("<HHHB5BHH", v1, v2, 1 if back == 0xFFFF else 4, 0, 0, 0, 0, 0, 0, front, back)
        else:
            linedefs += struct.pack("<HHHHHHH", v1, v2, 1 if back == 0xFFFF else 4, 0, 0, front, back)
    sectors = b"".join(
        struct.pack("<hh8s8shHH", 0, 128, b"FLOOR4_8", b"CEIL3_5", 160, special, 0) for special in (0, 9))
    return linedefs, sidedefs, vertexes, sectors


def doom_map(name="MAP01"):
    things = b"".join(struct.pack("<hhhHH", x, y, 0, t, f) for t, x, y, f in THINGS)
    linedefs, sidedefs, vertexes, sectors = doom_geometry()
    return [(name, b""), ("THINGS", things), ("LINEDEFS", linedefs), ("SIDEDEFS", sidedefs),
            ("VERTEXES", vertexes), ("SECTORS", sectors)]


def hexen_map(name):
    things = b""
    for t, x, y, f in THINGS:
        # Hexen: bit 0x100 present in single-player games.
        hexen_flags = (f & 7) | (0 if f & 16 else 0x100)
        things += struct.pack("<hhhhhHHB5B", 0, x, y, 0, 0, t, hexen_flags, 0, 0, 0, 0, 0, 0)
    linedefs, sidedefs, vertexes, sectors = doom_geometry(hexen=True)
    return [(name, b""), ("THINGS", things), ("LINEDEFS", linedefs), ("SIDEDEFS", sidedefs),
            ("VERTEXES", vertexes), ("SECTORS", sectors), ("BEHAVIOR", b"ACS\0" + bytes(12))]


def udmf_map(name):
    text = ['namespace = "zdoom";']
    skills = {1: (1, 2), 2: (3,), 4: (4, 5)}
    for t, x, y, f in THINGS:
        keys = [f"type = {t};", f"x = {x}.5;", f"y = {y}.0;"]
        for bit, levels in skills.items():
            if f & bit:
                keys += [f"skill{level} = true;" for level in levels]
        if not f & 16:
            keys.append("single = true;")
        text.append("thing { " + " ".join(keys) + " }")
    for x, y in ROOM:
        text.append(f"vertex {{ x = {x}.0; y = {y}; }}")
    for sector in [0] * 4 + [1] * 4 + [0] * 4:
        text.append(f"sidedef {{ sector = {sector}; texturemiddle = \"STARTAN3\"; }}")
    for i in range(4):
        text.append(f"linedef {{ v1 = {i}; v2 = {(i + 1) % 4}; sidefront = {i}; blocking = true; }}")
    for i in range(4):
        text.append(f"linedef {{ v1 = {4 + i}; v2 = {4 + (i + 1) % 4}; sidefront = {4 + i}; sideback = {8 + i}; }}")
    text.append("sector { texturefloor = \"F\"; textureceiling = \"C\"; }")
    text.append("sector { texturefloor = \"F\"; textureceiling = \"C\"; special = 1024; }")
    return [(name, b""), ("TEXTMAP", "\n".join(text).encode()), ("ENDMAP", b"")]


def fixture_wad():
    lumps = doom_map("MAP01") + hexen_map("MAP02") + udmf_map("MAP03")
    # A map without geometry, a TEXTMAP that is not valid, and MAP01 again.
    lumps += [("MAP04", b""), ("THINGS", struct.pack("<hhhHH", 0, 0, 0, 3001, 7))]
    lumps += [("MAP05", b""), ("TEXTMAP", b"thing { ("), ("ENDMAP", b"")]
    lumps += doom_map("MAP01")
    return wad(lumps)


def fixture_pk3(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("maps/MAP01.wad", wad(doom_map("MAP01")))
        archive.writestr("maps/MAP03.wad", wad(udmf_map("MAP03")))
        archive.writestr("readme.txt", "not a map")
        archive.writestr("maps/junk.wad", "not a WAD")


# ---- running the programs ----


def run(program, *arguments):
    done = subprocess.run([program, *arguments], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{program} {arguments}: status {done.returncode}: {done.stderr!r}")
    return done.stdout


def atlas(path, *switches):
    return run(KORVA, path, "/Ohtml", *switches)


# ---- reading the page ----


def parse_page(page):
    import html5lib
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    return parser.parse(page)  # raises on the first parse error


def text_of(element):
    return "".join(element.itertext()).strip()


def each(element, name):
    """The elements of a local name below element, whatever their namespace."""
    return [e for e in element.iter() if isinstance(e.tag, str) and e.tag.rsplit("}", 1)[-1] == name]


def svg_texts(page):
    return re.findall(rb"<svg\b.*?</svg>", page, re.S)


def classes(element):
    return set(element.get("class", "").split())


def sections(document):
    return [s for s in document.iter("section") if "map" in classes(s)]


def shown_marks(svg, skill, netgame):
    """The marks a browser shows with the radio input of the skill checked."""
    marks = []
    for element in svg.iter():
        tag = element.tag.replace(SVG_NS, "")
        c = classes(element)
        if tag in ("circle", "rect", "polygon") and "m" in c and f"s{skill}" in c and (netgame or "net" not in c):
            marks.append(element)
    return marks


# The JSON counts of each mark class (the monsters in three classes, the
# weapons with the ammunition).
MARK_CLASSES = {"monster": {"monster-1", "monster-2", "monster-3"}, "ammo": {"ammo", "weapon"}}
MARK_KINDS = {
    "monster": ["Troopers", "Sergeants", "Imps", "SsSoldiers", "HeavyWeaponDudes", "Demons", "Spectres",
                "LostSouls", "Cacodemons", "HellKnights", "BaronsOfHell", "Arachnotrons", "ArchViles",
                "PainElementals", "Revenants", "Mancubi", "Spiderdemons", "Cyberdemons"],
    "ammo": ["BulletBoxes", "BulletClips", "ShellBoxes", "FourShells", "RocketBoxes", "SingleRockets",
             "EnergyPacks", "EnergyCells", "Chainsaws", "Shotguns", "SuperShotguns", "Chainguns",
             "RocketLaunchers", "PlasmaGuns", "Bfg9000s", "Backpacks"],
    "health": ["Stimpaks", "Medikits", "HealthPotions"],
    "armor": ["SpiritualArmor", "GreenArmor", "BlueArmor"],
    "powerup": ["Megaspheres", "SoulSpheres", "BerserkPacks", "Invulnerabilities", "PartialInvisibilities",
                "RadiationSuits", "ComputerMaps", "LightVisors"],
    "key-blue": ["BlueKeys", "BlueSkullkeys"],
    "key-red": ["RedKeys", "RedSkullkeys"],
    "key-yellow": ["YellowKeys", "YellowSkullkeys"],
}
FIGURE_ROWS = [("Monsters", "monsters"), ("Kills", "kills"), ("Items", "items"), ("Secrets", "secrets"),
               ("Monster strength", "monsterStrength"), ("Ammo damage", "ammoDamage"), ("Health", "health"),
               ("Armor", "armor"), ("Hitpoints/Health ratio", "hitpointsPerHealth"),
               ("Hitpoints/Ammo ratio", "hitpointsPerAmmo")]
SUMMARY_COLUMNS = [(s, key) for s in (1, 3, 4) for key in ("kills", "items", "secrets")]


def ratio_text(value):
    return "infinite" if value is None else f"{value:.5f}"


class AtlasPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="atlas-")
        cls.wad = os.path.join(cls.dir, "fixture.wad")
        with open(cls.wad, "wb") as f:
            f.write(fixture_wad())
        cls.pk3 = os.path.join(cls.dir, "maps.pk3")
        fixture_pk3(cls.pk3)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def cases(self):
        yield self.wad, []
        yield self.wad, ["/N"]
        yield self.wad, ["/Czdoom", "/P3"]
        yield self.wad, ["/Cboom", "/A", "/I"]
        yield self.pk3, []
        for real in (FREEDOOM2, FREEDOOM1):
            if os.path.exists(real):
                yield real, []
        if os.path.exists(FREEDOOM2):
            yield FREEDOOM2, ["/N", "/Cboom"]

    def check_page(self, path, switches):
        page = atlas(path, *switches)
        self.assertTrue(page.startswith(b"<!DOCTYPE html>\r\n"))
        self.assertNotIn(b"\n", page.replace(b"\r\n", b""), "every line ends in CR LF")
        document = parse_page(page)
        # Each picture is XML as well.
        for svg in svg_texts(page):
            root = ET.fromstring(svg)
            self.assertEqual(root.tag, SVG_NS + "svg")
        self.assertEqual(len(svg_texts(page)), len(list(each(document, "svg"))))

        doc = json.loads(run(KORVA, path, "/Ojson", *switches))
        rule = next((s[2:] for s in switches if s.startswith("/C")), "doom")
        secret_list = json.loads(run(TALMORIX, path, "/W", "/Ojson", "/C" + rule))
        netgame = "/N" in switches
        souls = int(next((s[2:] for s in switches if s.startswith("/P")), "2"))
        maps = doc["maps"]
        found = sections(document)
        self.assertEqual(len(found), len(maps))

        # The summary: one row per map, then the totals.
        summary = next(t for t in document.iter("table") if "maps" in classes(t))
        rows = list(summary.find("tbody").iter("tr"))
        self.assertEqual(len(rows), len(maps))
        totals = [0] * len(SUMMARY_COLUMNS)
        ids = set()
        for row, entry, section in zip(rows, maps, found):
            cells = [text_of(c) for c in row.iter("td")]
            link = row.find("td/a")
            self.assertEqual(link.get("href"), "#" + section.get("id"))
            self.assertNotIn(section.get("id"), ids)
            ids.add(section.get("id"))
            self.assertTrue(cells[0].startswith(entry["map"]))
            self.assertEqual(cells[1], entry["title"] or "")
            self.assertEqual(cells[2], entry["format"])
            if "error" in entry:
                self.assertEqual(cells[3:], [entry["error"]])
                self.assertEqual(text_of(section.find("p[@class='error']")), entry["error"])
                continue
            expected = [entry["skills"][s - 1][key] for s, key in SUMMARY_COLUMNS]
            self.assertEqual(cells[3:], [str(v) for v in expected])
            totals = [a + b for a, b in zip(totals, expected)]
            self.check_section(section, entry, secret_list, netgame, souls)
        foot = [text_of(c) for c in summary.find("tfoot").iter("td")]
        self.assertEqual(foot, [str(v) for v in totals])
        return page, document

    def check_section(self, section, entry, secret_list, netgame, souls):
        # The five-skill table against the JSON figures.
        table = section.find("table")
        for row in table.find("tbody").iter("tr"):
            heading = text_of(row.find("th"))
            key = dict(FIGURE_ROWS)[heading]
            cells = [text_of(c) for c in row.iter("td")]
            if key.startswith("hitpoints"):
                expected = [ratio_text(s[key]) for s in entry["skills"]]
            else:
                expected = [str(s[key]) for s in entry["skills"]]
            self.assertEqual(cells, expected, f"{entry['map']} {heading}")
        svgs = list(each(section, "svg"))
        if not svgs:
            self.assertEqual(text_of(section.find("p[@class='nopicture']")),
                             "No picture: the map has no usable LINEDEFS, SIDEDEFS and VERTEXES.")
            return
        svg = svgs[0]
        # The skill selector: five radio inputs before the picture, skill 4 checked.
        inputs = list(section.iter("input"))
        self.assertEqual([i.get("class") for i in inputs], [f"k{s}" for s in range(1, 6)])
        self.assertEqual([i.get("checked") is not None for i in inputs], [False, False, False, True, False])
        # The marks shown on each skill against that skill's counted things.
        for figures in entry["skills"]:
            skill = figures["skill"]
            marks = shown_marks(svg, skill, netgame)
            counts = figures["counts"]
            pain = sum(1 for m in marks if text_of(m).startswith("Pain Elemental #"))
            for kind, keys in MARK_KINDS.items():
                drawn = sum(1 for m in marks if classes(m) & MARK_CLASSES.get(kind, {kind}))
                if kind == "monster":
                    drawn += souls * pain  # the lost souls of the pain elementals
                self.assertEqual(drawn, sum(counts[k] for k in keys), f"{entry['map']} skill {skill} {kind}")
            counted = [m for m in marks if not classes(m) & {"start", "secret-thing"}]
            self.assertEqual(len(counted) + souls * pain, sum(counts.values()))
        # The secret labels against talmorix's list: each at its point, moved
        # down by the font size while closer than that to an earlier label.
        listed = next(m for m in secret_list["maps"] if m["map"] == entry["map"] and m.get("entry") == entry.get("entry"))
        height = max([float(t.get("font-size")) for t in each(svg, "text")], default=0)
        placed = []
        for s in listed["secrets"]:
            if "x" not in s:
                continue
            x, y = s["x"], -s["y"]
            while any((x - px) ** 2 + (y - py) ** 2 < height**2 for _, px, py in placed):
                y += height
            placed.append((s["sector"], x, y))
        expected = sorted((sector, x, int(y)) for sector, x, y in placed)
        labels = sorted((int(t.text), int(float(t.get("x"))), int(float(t.get("y"))))
                        for t in each(svg, "text"))
        self.assertEqual(labels, expected, entry["map"])

    def test_pages_read_back_as_json_and_talmorix(self):
        for path, switches in self.cases():
            with self.subTest(path=os.path.basename(path), switches=switches):
                self.check_page(path, switches)

    def test_fixture_marks_and_lines(self):
        page, document = self.check_page(self.wad, [])
        first = sections(document)[0]
        svg = each(first, "svg")[0]
        # The viewBox: the bounds with a margin of 64 beyond the labels (two
        # font sizes of 48), y negated.
        self.assertEqual(svg.get("viewBox"), "-160 -1184 1344 1344")
        titles = sorted(text_of(m) for m in svg.iter() if "m" in classes(m))
        self.assertIn("Imp #1 at (256, 768), skills 4-5", titles)
        self.assertIn("Trooper #2 at (256, 256), skills 1-2", titles)
        self.assertIn("Shotgun #4 at (512, 512), skills 1-5, multiplayer only", titles)
        self.assertIn("Soul Sphere #8 at (100, 900), skills 3-5", titles)
        self.assertIn("Player 1 start at (100, 100)", titles)
        self.assertEqual(len(titles), 9)
        paths = {p.get("class"): p.get("d") for p in each(svg, "path")}
        self.assertEqual(paths["one"].count("M"), 4)
        self.assertEqual(paths["secret"].count("M"), 4)
        self.assertNotIn("two", paths)  # every two-sided line faces the secret sector
        self.assertIn("M640 -640L896 -640", paths["secret"])
        # The UDMF map: float positions truncated in the titles.
        udmf = next(s for s in sections(document) if s.get("id") == "map-MAP03")
        self.assertIn("Imp #1 at (256, 768), skills 4-5", [text_of(m) for m in each(udmf, "svg")[0].iter()
                                                          if "monster-1" in classes(m)])
        # The second MAP01 has a section id of its own.
        self.assertEqual([s.get("id") for s in sections(document)],
                         ["map-MAP01", "map-MAP02", "map-MAP03", "map-MAP04", "map-MAP05", "map-MAP01~2"])
        # Multiplayer marks are hidden without /N, and shown with it.
        self.assertIn(b".pic .net{display:none!important}", page)
        self.assertNotIn(b".pic .net{", atlas(self.wad, "/N"))

    def test_pk3_entries_in_headings(self):
        _, document = self.check_page(self.pk3, [])
        headings = [text_of(s.find("h2")) for s in sections(document)]
        self.assertEqual(headings, ["MAP01 (maps/MAP01.wad)", "MAP03 (maps/MAP03.wad)"])
        notes = [text_of(li) for li in document.iter("li")]
        self.assertEqual(notes, ["Skipped maps/junk.wad: it is not a WAD file."])

    def test_names_are_escaped(self):
        path = os.path.join(self.dir, "<a&b>\xdc.wad".encode("latin-1").decode("utf-8", "surrogateescape"))
        shutil.copy(self.wad, path)
        page = atlas(path)
        document = parse_page(page)
        title = text_of(document.find("head/title"))
        # The file's name as given, not the report's 8.3 name.
        self.assertEqual(json.loads(run(KORVA, path, "/Ojson"))["wad"], "<A&B>\xdc.WAD")
        self.assertEqual(title, "Atlas of <a&b>\xdc.wad")
        self.assertEqual(text_of(document.find("body/h1")), title)
        self.assertIn(b"&lt;a&amp;b&gt;\xc3\x9c.wad", page)

    def test_messages_as_json(self):
        bad = os.path.join(self.dir, "bad.wad")
        with open(bad, "wb") as f:
            f.write(b"WAD2" + bytes(8))
        done = subprocess.run([KORVA, bad, "/Ohtml"], capture_output=True)
        self.assertEqual(done.returncode, 3)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr, b"File BAD.WAD is not a valid WAD file.\r\n")

    def test_size_of_freedoom2(self):
        if not os.path.exists(FREEDOOM2):
            self.skipTest("freedoom2.wad is not installed")
        self.assertLess(len(atlas(FREEDOOM2)), 8_000_000)


# ---- in a real browser ----


def png_pixels(data):
    """The RGB rows of an 8-bit, non-interlaced RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and color in (2, 6) and interlace == 0, (depth, color, interlace)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    step = 4 if color == 6 else 3
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x * step:x * step + 3]) for x in range(width)])
        previous = row
    return rows


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


def screenshot(html_path, png_path, width=1000, height=2400):
    profile = tempfile.mkdtemp(prefix="atlas-chromium-")
    try:
        command = [chromium(), "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                   f"--user-data-dir={profile}", f"--window-size={width},{height}",
                   f"--screenshot={png_path}", "file://" + html_path]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # chromium refuses to run as root inside its sandbox
        subprocess.run(command, capture_output=True, timeout=120, check=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    with open(png_path, "rb") as f:
        return png_pixels(f.read())


BACKGROUND = (0xfb, 0xfa, 0xf5)
MONSTER = (0xff, 0x70, 0x70)  # under 100 hit points
SECRET = (0xe0, 0x00, 0xe0)


def close(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class AtlasInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="atlas-browser-")
        cls.wad = os.path.join(cls.dir, "room.wad")
        with open(cls.wad, "wb") as f:
            f.write(wad(doom_map("MAP01")))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def render(self, page, name):
        html = os.path.join(self.dir, name + ".html")
        with open(html, "wb") as f:
            f.write(page)
        return screenshot(html, os.path.join(self.dir, name + ".png"))

    def picture_box(self, pixels):
        """The picture's box on the screen: the extent of its background."""
        xs, ys = [], []
        for y, row in enumerate(pixels):
            for x, colour in enumerate(row):
                if colour == BACKGROUND:
                    xs.append(x)
                    ys.append(y)
        self.assertTrue(xs, "the picture is on the screen")
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def at(self, pixels, box, view, point):
        """The pixel of a map point, as an SVG viewBox with "meet" places it."""
        left, top, right, bottom = box
        vx, vy, vw, vh = view
        scale = min((right - left) / vw, (bottom - top) / vh)
        ox = left + ((right - left) - vw * scale) / 2
        oy = top + ((bottom - top) - vh * scale) / 2
        x = int(ox + (point[0] - vx) * scale)
        y = int(oy + (-point[1] - vy) * scale)
        return pixels[y][x]

    def test_monster_secret_line_and_empty_space(self):
        page = atlas(self.wad)
        view = [float(v) for v in re.search(rb'viewBox="([^"]+)"', page).group(1).split()]
        checked = re.compile(rb'(<input type="radio" [^>]*class="k)(\d)(")( checked)?')

        cases = [
            # (checked skill, the point, the colour)
            ("4", IMP, MONSTER),
            ("4", TROOPER, BACKGROUND),
            ("4", SECRET_LINE, SECRET),
            ("4", EMPTY, BACKGROUND),
            ("1", IMP, BACKGROUND),
            ("1", TROOPER, MONSTER),
            ("1", SECRET_LINE, SECRET),
            ("1", EMPTY, BACKGROUND),
        ]
        shots = {}
        for skill in ("4", "1"):
            # The page as written checks skill 4; its variant checks skill 1.
            variant = checked.sub(lambda m: m.group(1) + m.group(2) + m.group(3) +
                                  (b" checked" if m.group(2) == skill.encode() else b""), page)
            self.assertEqual(variant == page, skill == "4")
            pixels = self.render(variant, "skill" + skill)
            shots[skill] = (pixels, self.picture_box(pixels))
        for skill, point, colour in cases:
            with self.subTest(skill=skill, point=point):
                pixels, box = shots[skill]
                found = self.at(pixels, box, view, point)
                self.assertTrue(close(found, colour), f"{found} at {point}, expected {colour}")

    def test_marks_tell_things_apart(self):
        """Under zdoom: a friend hollow, a start's triangle pointing at its
        angle, a secret thing's star, and a Cyberdemon twice a Trooper."""
        marks = [(3004, 300, 300, 7), (16, 800, 300, 7), (3001, 500, 800, 7 | 128), (1, 100, 100, 7),
                 (9046, 300, 550, 7)]
        things = b"".join(struct.pack("<hhhHH", x, y, 0, t, f) for t, x, y, f in marks)
        linedefs, sidedefs, vertexes, sectors = doom_geometry()
        path = os.path.join(self.dir, "marks.wad")
        with open(path, "wb") as f:
            f.write(wad([("MAP01", b""), ("THINGS", things), ("LINEDEFS", linedefs), ("SIDEDEFS", sidedefs),
                         ("VERTEXES", vertexes), ("SECTORS", sectors)]))
        page = atlas(path, "/Czdoom")
        view = [float(v) for v in re.search(rb'viewBox="([^"]+)"', page).group(1).split()]
        pixels = self.render(page, "marks")
        box = self.picture_box(pixels)

        def colour(point):
            return self.at(pixels, box, view, point)

        strong, start, star = (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0xe0, 0x00, 0xe0)
        checks = [
            # 30 units out: inside the Cyberdemon (40), beyond the Trooper (20).
            ((830, 300), strong), ((330, 300), BACKGROUND), ((300, 300), MONSTER),
            # The start faces east: its tip lies east, its base west.
            ((114, 100), start), ((86, 100), BACKGROUND),
            # The star: its centre and a point up, none between two points.
            ((300, 550), star), ((300, 572), star),
            ((300 + 22 * math.cos(math.radians(126)), 550 + 22 * math.sin(math.radians(126))), BACKGROUND),
            # The friend is hollow.
            ((500, 800), BACKGROUND),
        ]
        for point, expected in checks:
            with self.subTest(point=point):
                found = colour(point)
                self.assertTrue(close(found, expected), f"{found} at {point}, expected {expected}")
        ring = [colour((500 + d, 800)) for d in range(12, 26)]
        self.assertTrue(any(close(c, MONSTER) for c in ring), f"no ring of the friend's colour: {ring}")

    def test_screenshot_of_freedoom2(self):
        if PNG_OUT is None:
            self.skipTest("no PNG asked for")
        if not os.path.exists(FREEDOOM2):
            self.skipTest("freedoom2.wad is not installed")
        html = os.path.join(self.dir, "freedoom2.html")
        with open(html, "wb") as f:
            f.write(atlas(FREEDOOM2, "/MMAP01"))
        screenshot(html, os.path.abspath(PNG_OUT), 1000, 2100)


if __name__ == "__main__":
    if MODE == "page":
        try:
            import html5lib  # noqa: F401
        except ImportError:
            print("html5lib (Debian python3-html5lib) is not installed: skipped")
            sys.exit(77)
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(AtlasPage)
    else:
        if chromium() is None:
            print("chromium is not installed: skipped")
            sys.exit(77)
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(AtlasInBrowser)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)

#!/usr/bin/env python3
"""korva /Ohtml cut short by a failure: the page still parses as HTML5
without an error (html5lib), and closes with a section saying what failed.

Usage: atlas_failure_test.py BUILD_DIR

Exits 77 (skipped) when html5lib is missing.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build"
KORVA = os.path.join(BUILD, "korva")


def wad(lumps, count=None, directory_first=False):
    """A WAD of (name, bytes, claimed size or None) lumps."""
    start = 12 + 16 * len(lumps) if directory_first else 12
    data = b""
    directory = b""
    for name, body, size in lumps:
        directory += struct.pack("<ii", start + len(data) if body else 0, len(body) if size is None else size)
        directory += name.encode("ascii").ljust(8, b"\0")
        data += body
    count = len(lumps) if count is None else count
    if directory_first:
        return b"PWAD" + struct.pack("<ii", count, 12) + directory + data
    return b"PWAD" + struct.pack("<ii", count, 12 + len(data)) + data + directory


def things(*types):
    return b"".join(struct.pack("<hhhHH", 16 * i, 16 * i, 0, t, 7) for i, t in enumerate(types))


# A square room of sector 0, special 9.
VERTEXES = struct.pack("<8h", 0, 0, 256, 0, 256, 256, 0, 256)
LINEDEFS = b"".join(struct.pack("<7H", i, (i + 1) % 4, 1, 0, 0, i, 0xFFFF) for i in range(4))
SIDEDEFS = b"".join(struct.pack("<hh8s8s8sH", 0, 0, b"-", b"-", b"STARTAN3", 0) for _ in range(4))
SECTORS = struct.pack("<hh8s8shHH", 0, 128, b"FLOOR4_8", b"CEIL3_5", 160, 9, 0)


def room(name, linedefs_size=None):
    return [(name, b"", None), ("THINGS", things(3001, 1), None), ("SECTORS", SECTORS, None),
            ("VERTEXES", VERTEXES, None), ("SIDEDEFS", SIDEDEFS, None), ("LINEDEFS", LINEDEFS, linedefs_size)]


def parse_page(page):
    import html5lib
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    return parser.parse(page)  # raises on the first parse error


def text_of(element):
    return "".join(element.itertext()).strip()


class AtlasCutShort(unittest.TestCase):
    def atlas(self, data, status):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "cut.wad")
            with open(path, "wb") as f:
                f.write(data)
            done = subprocess.run([KORVA, path, "/Ohtml"], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, status, done.stderr)
        return done

    def failure_section(self, document):
        sections = [s for s in document.iter("section") if s.get("class") == "failure"]
        self.assertEqual(len(sections), 1)
        return text_of(sections[0])

    def summary_maps(self, document):
        summary = [s for s in document.iter("section") if s.get("class") == "summary"][0]
        return [text_of(row.find("td")) for row in summary.find(".//tbody").iter("tr")]

    def test_a_lump_of_the_picture_cut_in_the_second_walk(self):
        # The summary of the first walk is whole; the second map's picture
        # needs its LINEDEFS, which run past the end of the file.
        done = self.atlas(wad(room("MAP01") + room("MAP02", 4000), directory_first=True), 100)
        document = parse_page(done.stdout)
        self.assertEqual(self.summary_maps(document), ["MAP01", "MAP02"])
        maps = [s.get("id") for s in document.iter("section") if s.get("class") == "map"]
        self.assertEqual(maps, ["map-MAP01"])
        self.assertEqual(self.failure_section(document),
                         "The atlas is cut short\nWhile MAP02 was read: Runtime error 100 at 0003:0003. "
                         "A LINEDEFS record runs past the end of the file.")
        self.assertEqual(done.stderr, b"Runtime error 100 at 0003:0003.\r\n"
                         b"korva: CUT.WAD: a LINEDEFS record runs past the end of the file.\r\n")
        self.assertTrue(done.stdout.endswith(b"</html>\r\n"))

    def test_the_directory_cut_in_the_first_walk(self):
        # The directory claims one entry more than the file holds: the
        # summary is closed with the maps read, and no map is drawn.
        lumps = room("MAP01") + room("MAP02")
        done = self.atlas(wad(lumps, count=len(lumps) + 1), 100)
        document = parse_page(done.stdout)
        self.assertEqual(self.summary_maps(document), ["MAP01", "MAP02"])
        self.assertEqual([s for s in document.iter("section") if s.get("class") == "map"], [])
        self.assertIn("Runtime error 100 at 0001:0005. The directory runs past the end of the file.",
                      self.failure_section(document))

    def test_a_map_being_read_is_left_out(self):
        # The second map's THINGS run past the end: it is no row of the summary.
        lumps = room("MAP01") + [("MAP02", b"", None), ("THINGS", things(3001), 9000)]
        done = self.atlas(wad(lumps, directory_first=True), 100)
        document = parse_page(done.stdout)
        self.assertEqual(self.summary_maps(document), ["MAP01"])
        self.assertIn("While MAP02 was read: Runtime error 100 at 0003:0001.", self.failure_section(document))


if __name__ == "__main__":
    try:
        import html5lib  # noqa: F401
    except ImportError:
        print("html5lib (Debian python3-html5lib) is not installed: skipped")
        sys.exit(77)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(AtlasCutShort)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)

#!/usr/bin/env python3
"""korva /Ohtml /B, the atlas of a batch, read back as a browser would.

Usage: batch_atlas_test.py BUILD_DIR

index.html and every page parse as HTML5 without an error (html5lib), a
file cut short among them; every link of the index leads to a page
written, and the index's figures are the totals rows of the pages.

Exits 77 (skipped) when html5lib is missing.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import atlas_test  # the fixtures and the strict parser of the atlas's own test

KORVA = atlas_test.KORVA


def cut_short():
    """MAP01 whole, then a MAP02 whose THINGS run past the end of the file."""
    data = bytearray(atlas_test.wad(atlas_test.doom_map("MAP01") + atlas_test.doom_map("MAP02")))
    directory = struct.unpack_from("<i", data, 8)[0]
    struct.pack_into("<i", data, directory + 7 * 16 + 4, 1 << 20)
    return bytes(data)


FILES = [
    ("maps/one.wad", atlas_test.fixture_wad()),
    ("maps/cut.wad", cut_short()),
    ("gone.wad", None),  # not there
    ("q <\"'&>.wad", atlas_test.wad(atlas_test.doom_map("E1M1"))),
    ("other/ONE.WAD", atlas_test.wad(atlas_test.doom_map("MAP03"))),
]


def cells(row):
    return [atlas_test.text_of(cell) for cell in row if cell.tag in ("td", "th")]


class BatchAtlasPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="korva-batch-atlas-")
        for path, data in FILES:
            if data is None:
                continue
            os.makedirs(os.path.join(cls.folder, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(cls.folder, path), "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def atlas(self, workers):
        out = os.path.join(self.folder, "atlas-" + workers[1:])
        done = subprocess.run([KORVA, "/B", *[path for path, _ in FILES], "/Ohtml", "/R" + out, workers],
                              cwd=self.folder, capture_output=True, timeout=60)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.returncode, 100, done.stderr)
        return out

    def test_index_and_pages_parse_and_links_resolve(self):
        for workers in ("/J1", "/J4"):
            with self.subTest(workers=workers):
                out = self.atlas(workers)
                with open(os.path.join(out, "index.html"), "rb") as f:
                    index = atlas_test.parse_page(f.read())
                self.assertEqual(atlas_test.text_of(index.find(".//title")),
                                 "Atlas of 5 files: maps/one.wad, maps/cut.wad, gone.wad and 2 more")
                rows = list(index.iter("tr"))[1:-1]
                self.assertEqual(len(rows), len(FILES))
                for (path, data), row in zip(FILES, rows):
                    link = row.find(".//a")
                    if data is None:
                        # No page, no link: the failure in the row.
                        self.assertIsNone(link)
                        self.assertEqual(row.get("class"), "failed")
                        self.assertIn("File gone.wad not found.", atlas_test.text_of(row))
                        continue
                    self.assertEqual(atlas_test.text_of(link), path)
                    with open(os.path.join(out, link.get("href")), "rb") as f:
                        page = atlas_test.parse_page(f.read())
                    if "cut" in path:
                        self.assertEqual(row.get("class"), "failed")
                        continue
                    # The file's row holds its page's totals row.
                    totals = cells(page.find(".//table[@class='maps']/tfoot/tr"))
                    self.assertEqual(cells(row)[2:], totals[1:])
                    self.assertEqual(int(cells(row)[1]), len(page.findall(".//table[@class='maps']/tbody/tr")))


if __name__ == "__main__":
    try:
        import html5lib  # noqa: F401
    except ImportError:
        print("html5lib (Debian python3-html5lib) is not installed: skipped")
        sys.exit(77)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(BatchAtlasPage)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)

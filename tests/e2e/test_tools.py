"""The tools in a real terminal: a name that does not open keeps the slot, a
directory of more entries than 16 bits count, the table loader's lines and
the files it refuses, and bookmarks that keep the file's other lines."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main  # noqa: E402

FIXED = "CHOOSE HERE TO ENTER FILENAME"


def offset_shown(t):
    m = re.search(r"Offset:\s+(\d+)", t.row(24))
    return int(m.group(1)) if m else None


class NameThatDoesNotOpen(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.dir.file("a.bin", b"A" * 50000)
        self.dir.file("b.bin", b"B" * 300)
        os.mkdir(os.path.join(self.dir.path, "adir"))

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_the_slot_keeps_its_file_position_and_view_and_plus_still_reaches_the_next(self):
        with Terminal(args=["a.bin", "b.bin"], cwd=self.dir.path) as t:
            t.wait_for_text("Filename: A.BIN", row=24)
            t.send_keys("PageDown", "PageDown", "Down")
            t.wait_for(lambda s: offset_shown(s) == 688, what="offset 688")
            for typed in ("a.bim", "adir"):
                t.send_keys("F2")
                t.wait_for_text(FIXED)
                t.send_keys("Enter")
                t.wait_for_text("Enter Filename to load:")
                t.send_text(typed)
                t.send_keys("Enter")
                t.wait_for_text("File could not be opened")
                t.send_keys("Escape")
                t.wait_for_text("Could not open file specified!")
                t.send_keys("Escape")
                t.wait_for_no_text("Could not open file specified!")
                t.wait_for_text("Filename: A.BIN", row=24)
                self.assertEqual(offset_shown(t), 688)
            # The same rows as before: the view was not moved back to 0.
            self.assertEqual(t.row(2)[:10], "0000000672")
            t.send_text("+")
            t.wait_for_text("Filename: B.BIN", row=24)
            t.send_text("-")
            t.wait_for_text("Filename: A.BIN", row=24)
            self.assertEqual(offset_shown(t), 688)
            self.assertEqual(t.quit(), 0)


class LargeDirectory(unittest.TestCase):
    ENTRIES = 70000  # more than 65 535

    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()
        for i in range(cls.ENTRIES):
            open(os.path.join(cls.dir.path, "f%d" % (100000 + i)), "wb").close()

    @classmethod
    def tearDownClass(cls):
        cls.dir.__exit__(None, None, None)

    def test_every_entry_is_listed(self):
        with Terminal(args=[], cwd=self.dir.path, timeout=60) as t:
            t.wait_for_text(FIXED)
            t.send_keys("End")
            last = "f%d" % (100000 + self.ENTRIES - 1)
            t.wait_for_text(last, row=19)
            self.assertIn("f%d" % (100000 + self.ENTRIES - 2), t.row(18))
            # A page up from the end: still far past 65 535.
            t.send_keys("PageUp")
            t.wait_for_text("f%d" % (100000 + self.ENTRIES - 36), row=2)
            t.send_keys("Escape")
            self.assertEqual(t.quit(), 0)


main()

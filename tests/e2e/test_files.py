"""Files in a real terminal: the chooser when no file is named, walking into
a directory and opening a file, a second slot with Ctrl-N, a wildcard on the
command line, and bookmarks kept across runs."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main  # noqa: E402

FIXED = "CHOOSE HERE TO ENTER FILENAME"
UP_ARROW = "\u2191"
DOWN_ARROW = "\u2193"


class Chooser(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        os.mkdir(os.path.join(self.dir.path, "inner"))
        self.dir.file("inner/target.bin", b"TARGET-BYTES" * 20)
        self.dir.file("second.bin", b"SECOND-BYTES" * 20)
        self.dir.file("caf\u00e9 name.txt", b"x")

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_walk_into_a_directory_and_open_files_into_two_slots(self):
        with Terminal(args=[], cwd=self.dir.path) as t:
            t.wait_for_text(FIXED)
            self.assertIn("DIR: " + os.path.realpath(self.dir.path), t.row(1))
            self.assertIn("To quick select:    Type first letter of the filename.", t.row(22))
            # Rows: the fixed entry, the parent, inner, then the files.
            self.assertEqual(t.row(3)[3:6], UP_ARROW + "..")
            self.assertEqual(t.row(4)[3:9], DOWN_ARROW + "inner")
            self.assertEqual(t.row(5)[3:16], "caf\u00e9 name.txt")
            self.assertEqual(t.row(6)[3:13], "second.bin")
            self.assertEqual(t.row(6)[24:27], "240")
            self.assertEqual(t.cell_attr(2, 2), 0x3F)  # the fixed entry is selected

            t.send_keys("Down", "Down", "Enter")
            t.wait_for_text("target.bin")
            self.assertIn("DIR: " + os.path.realpath(self.dir.path) + "/inner", t.row(1))
            t.send_keys("Down", "Down", "Enter")
            t.wait_for_text("Filename: TARGET.BIN", row=24)
            t.wait_for_text("TARGET-BYTES")

            # Ctrl-N: the chooser again, in the directory it was left in.
            t.send_keys("C-n")
            t.wait_for_text(FIXED)
            t.send_keys("Down", "Enter")  # the parent
            t.wait_for_text("second.bin")
            t.send_text("s")
            t.send_keys("Enter")
            t.wait_for_text("Filename: SECOND.BIN", row=24)
            t.send_text("-")
            t.wait_for_text("Filename: TARGET.BIN", row=24)
            t.send_text("+")
            t.wait_for_text("Filename: SECOND.BIN", row=24)
            self.assertEqual(t.quit(), 0)

    def test_typed_name_and_a_name_that_cannot_be_opened(self):
        with Terminal(args=[], cwd=self.dir.path) as t:
            t.wait_for_text(FIXED)
            t.send_keys("Enter")
            t.wait_for_text("Enter Filename to load:")
            t.send_text("no such file")
            t.send_keys("Enter")
            t.wait_for_text("File could not be opened")
            t.send_keys("Escape")
            t.wait_for_text("Could not open file specified!")
            t.send_keys("Escape")
            t.wait_for_no_text("Could not open file specified!")
            t.send_keys("F2")
            t.wait_for_text(FIXED)
            t.send_keys("Enter")
            t.wait_for_text("Enter Filename to load:")
            t.send_text("inner/target.bin")
            t.send_keys("Enter")
            t.wait_for_text("TARGET-BYTES")
            self.assertEqual(t.quit(), 0)


class Wildcard(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        for name in ("c.bin", "a.bin", "b.bin"):
            self.dir.file(name, name.encode() * 10)
        os.mkdir(os.path.join(self.dir.path, "dir.bin"))
        os.mkdir(os.path.join(self.dir.path, "elsewhere"))

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def walk_slots(self, t):
        t.wait_for_text("Filename: A.BIN", row=24)
        t.send_text("+")
        t.wait_for_text("Filename: B.BIN", row=24)
        t.send_text("+")
        t.wait_for_text("Filename: C.BIN", row=24)
        t.send_text("+")  # slot 3 is empty: it stays
        t.send_text("-")
        t.wait_for_text("Filename: B.BIN", row=24)
        self.assertEqual(t.quit(), 0)

    def test_pattern_opens_the_matches_into_slots(self):
        with Terminal(args=["*.bin"], cwd=self.dir.path) as t:
            self.walk_slots(t)

    def test_pattern_in_another_directory(self):
        with Terminal(args=["../*.bin"], cwd=os.path.join(self.dir.path, "elsewhere")) as t:
            self.walk_slots(t)

    def test_names_the_shell_expanded(self):
        with Terminal(args=["a.bin", "b.bin", "-l", "c.bin"], cwd=self.dir.path) as t:
            self.walk_slots(t)


class Bookmarks(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.data = self.dir.file("data.bin", bytes(range(256)) * 20)
        self.marks = os.path.join(self.dir.path, "marks.txt")
        self.env = {"VORA_BOOK_MARK": self.marks}

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_mark_survives_a_restart_and_takes_the_cursor_back(self):
        with Terminal(args=[self.data], env=self.env) as t:
            t.wait_for_text("Filename: DATA.BIN", row=24)
            t.send_keys("Down", "Down", "Down", "Right")
            t.wait_for(lambda s: s.status_offset() == 49, what="offset 49")
            t.send_keys("M-m")
            t.wait_for_text("Your current offset is: 49")
            t.send_text("third row")
            t.send_keys("Enter")
            t.wait_for_no_text("Enter Book Mark")
            self.assertEqual(t.quit(), 0)
        with open(self.marks, "rb") as f:
            self.assertEqual(f.read(), b"0000000049 third row\r\n")

        with Terminal(args=[self.data], env=self.env) as t:
            t.wait_for_text("Filename: DATA.BIN", row=24)
            self.assertEqual(t.status_offset(), 0)
            t.send_keys("M-b")
            t.wait_for_text("==> 0000000049 third row")
            self.assertIn("Book Mark List", t.text())
            t.send_keys("Enter")
            t.wait_for(lambda s: s.status_offset() == 49, what="offset 49")
            self.assertEqual(t.quit(), 0)

    def test_without_the_variable_the_save_is_refused(self):
        with Terminal(args=[self.data]) as t:
            t.wait_for_text("Filename: DATA.BIN", row=24)
            t.send_keys("M-b")
            t.wait_for_text("You haven't saved any bookmarks yet.")
            t.send_keys("Escape")
            t.send_keys("M-m")
            t.wait_for_text("Enter current offset description")
            t.send_text("kept in memory")
            t.send_keys("Enter")
            t.wait_for_text("Could not open BookMark File.  Check enviroment variable VORA_BOOK_MARK")
            t.send_keys("Escape")
            t.wait_for_no_text("Could not open BookMark File.")
            t.send_keys("M-b")
            t.wait_for_text("==> 0000000000 kept in memory")
            t.send_keys("Escape")
            t.wait_for_text("Could not open BookMark File.")
            t.send_keys("Escape")
            self.assertEqual(t.quit(), 0)


main()

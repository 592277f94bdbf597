"""The tools in a real terminal: a name that does not open keeps the slot, a
directory of more entries than 16 bits count, the table loader's lines and
the terminals it refuses, a bookmark save on a full disk reported, a
bookmark file that could not be read left as it is, a last line ended by a
bare CR and a bookmark past 4 GiB kept with the file's other lines and used
after a restart."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main  # noqa: E402

FIXED = "CHOOSE HERE TO ENTER FILENAME"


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
            t.wait_for(lambda s: s.status_offset() == 688, what="offset 688")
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
                self.assertEqual(t.status_offset(), 688)
            # The same rows as before: the view was not moved back to 0.
            self.assertEqual(t.row(2)[:10], "0000000672")
            t.send_text("+")
            t.wait_for_text("Filename: B.BIN", row=24)
            t.send_text("-")
            t.wait_for_text("Filename: A.BIN", row=24)
            self.assertEqual(t.status_offset(), 688)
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


class TableLoader(unittest.TestCase):
    def load(self, t, name):
        t.send_keys("M-l")
        t.wait_for_text("Enter table filename to load:")
        t.send_text(name)
        t.send_keys("Enter")

    def test_a_long_line_is_one_entry(self):
        with TempDir() as d:
            d.file("data.bin", bytes(range(16)) * 4)
            # 103 characters on the first line: one entry, not two.
            d.file("long.txt", "66" + " " * 100 + "x\n67\r\n68\n")
            with Terminal(args=["data.bin"], cwd=d.path) as t:
                t.wait_for_text("Filename: DATA.BIN", row=24)
                self.load(t, "long.txt")
                t.wait_for_text("Found 3 entries. Table successfully loaded.")
                t.send_keys("Enter")
                t.wait_for_no_text("Table successfully loaded.")
                t.send_keys("M-t")
                t.wait_for_text("Using table")
                t.wait_for_text("BCD", row=2)
                self.assertIn("00 01 02 03", t.row(2))
                self.assertEqual(t.quit(), 0)

    def test_a_terminal_is_refused_at_once(self):
        with TempDir() as d:
            d.file("data.bin", b"data")
            with Terminal(args=["data.bin"], cwd=d.path) as t:
                t.wait_for_text("Filename: DATA.BIN", row=24)
                for name in ("/dev/tty", "/dev/stdin"):
                    with self.subTest(name=name):
                        self.load(t, name)
                        # Read as table text, the terminal would take the
                        # keys that follow; refused, they reach the box.
                        t.wait_for_text("Not a table file: only a plain file can be loaded!")
                        t.send_keys("Escape")
                        t.wait_for_no_text("Not a table file")
                        t.wait_for_no_text("Enter table filename to load:")
                self.assertNotIn("Using table", t.text())
                self.assertEqual(t.quit(), 0)


WRITE_ERROR = "Could not write BookMark File.  Bookmarks are kept until the next save."
READ_ERROR = "Could not read BookMark File.  It is left as it is."


class BookmarkSaveThatFails(unittest.TestCase):
    def test_a_full_device_is_reported_and_the_list_kept(self):
        with TempDir() as d:
            d.file("data.bin", b"x" * 100)
            kept = b"0000000042 kept\r\n"
            marks = d.file("marks.txt", kept)
            # The first two writes of the program, the two saves', find no room.
            env = {"VORA_BOOK_MARK": marks, "VORA_FAULTS": "write 1 28; write 1 28"}
            with Terminal(args=["data.bin"], cwd=d.path, env=env) as t:
                t.wait_for_text("Filename: DATA.BIN", row=24)
                t.send_keys("M-m")
                t.wait_for_text("Enter current offset description")
                t.send_text("no room")
                t.send_keys("Enter")
                t.wait_for_text(WRITE_ERROR)
                t.send_keys("Escape")
                t.wait_for_no_text("Could not write BookMark File.")
                t.send_keys("M-b")
                t.wait_for_text("==> 0000000042 kept")
                t.wait_for_text("    0000000000 no room")
                t.send_keys("Escape")
                t.wait_for_text("Could not write BookMark File.")
                t.send_keys("Escape")
                t.wait_for_no_text("Could not write BookMark File.")
                self.assertEqual(t.quit(), 0)
            with open(marks, "rb") as f:
                self.assertEqual(f.read(), kept)
            self.assertEqual(sorted(os.listdir(d.path)), ["data.bin", "marks.txt"])


class BookmarkFileThatCannotBeRead(unittest.TestCase):
    # 30 bookmarks of 19 bytes: the first 100 bytes hold five whole lines.
    TEXT = b"".join(b"%010d mark%d\r\n" % (i, i % 10) for i in range(30))

    def test_a_read_error_leaves_the_file_as_it_is(self):
        for faults, listed in (("read 1 5", None), ("read 1 5 100", "0000000004 mark4")):
            with self.subTest(faults=faults), TempDir() as d:
                d.file("data.bin", b"x" * 100)
                marks = d.file("marks.txt", self.TEXT)
                env = {"VORA_BOOK_MARK": marks, "VORA_FAULTS": faults}
                with Terminal(args=["data.bin"], cwd=d.path, env=env) as t:
                    t.wait_for_text("Filename: DATA.BIN", row=24)
                    t.send_keys("M-b")
                    if listed:
                        # The lines read before the error are listed, no more.
                        t.wait_for_text("==> 0000000000 mark0")
                        t.wait_for_text(listed)
                        self.assertNotIn("0000000005", t.text())
                        t.send_keys("Escape")
                    t.wait_for_text(READ_ERROR)
                    t.send_keys("Escape")
                    t.wait_for_no_text("Could not read BookMark File.")
                    t.send_keys("M-m")
                    t.wait_for_text("Enter current offset description")
                    t.send_text("new")
                    t.send_keys("Enter")
                    t.wait_for_text(READ_ERROR)
                    t.send_keys("Escape")
                    t.wait_for_no_text("Could not read BookMark File.")
                    self.assertEqual(t.quit(), 0)
                with open(marks, "rb") as f:
                    self.assertEqual(f.read(), self.TEXT)
                self.assertEqual(sorted(os.listdir(d.path)), ["data.bin", "marks.txt"])


class BookmarkAfterABareCR(unittest.TestCase):
    def test_both_bookmarks_are_chosen_after_a_restart(self):
        with TempDir() as d:
            d.file("data.bin", b"x" * 100)
            marks = d.file("marks.txt", b"0000000016 start\r")
            env = {"VORA_BOOK_MARK": marks}
            with Terminal(args=["data.bin"], cwd=d.path, env=env) as t:
                t.wait_for_text("Filename: DATA.BIN", row=24)
                t.send_keys("M-m")
                t.wait_for_text("Your current offset is: 0")
                t.send_text("second")
                t.send_keys("Enter")
                t.wait_for_no_text("Enter Book Mark")
                self.assertEqual(t.quit(), 0)
            want = b"0000000016 start\r\n0000000000 second\r\n"
            with open(marks, "rb") as f:
                self.assertEqual(f.read(), want)

            with Terminal(args=["data.bin"], cwd=d.path, env=env) as t:
                t.wait_for_text("Filename: DATA.BIN", row=24)
                # The list keeps its selection: the first, then one down.
                for keys, line, offset in (([], "0000000016 start", 16),
                                           (["Down"], "0000000000 second", 0)):
                    t.send_keys("M-b")
                    t.wait_for_text("Book Mark List")
                    if keys:
                        t.send_keys(*keys)
                    t.wait_for_text("==> " + line)
                    t.send_keys("Enter")
                    t.wait_for_no_text("Book Mark List")
                    t.wait_for(lambda s, o=offset: s.status_offset() == o, what="offset %d" % offset)
                self.assertEqual(t.quit(), 0)
            with open(marks, "rb") as f:
                self.assertEqual(f.read(), want)


class BookmarksPastFourGiB(unittest.TestCase):
    SIX_GIB = 6 << 30
    FIVE = (5 << 30) + 16

    def test_a_bookmark_past_four_gib_is_kept_and_used_after_a_restart(self):
        with TempDir() as d:
            data = d.sparse("six.bin", self.SIX_GIB, [(self.FIVE, b"FIVE-GIB")])
            marks = d.file("marks.txt", b"0000000016 start\r\n\r\n99999999999 beyond the end\n")
            env = {"VORA_BOOK_MARK": marks}
            with Terminal(args=[data], env=env) as t:
                t.wait_for_text("Total Length: %d" % self.SIX_GIB, row=24)
                t.send_keys("F4")
                t.wait_for_text("Goto Offset")
                t.send_text("%d" % self.FIVE)
                t.send_keys("Enter")
                t.wait_for(lambda s: s.status_offset() == self.FIVE, what="offset past 5 GiB")
                t.send_keys("M-m")
                t.wait_for_text("Your current offset is: %d" % self.FIVE)
                t.send_text("past five")
                t.send_keys("Enter")
                t.wait_for_no_text("Enter Book Mark")
                self.assertEqual(t.quit(), 0)
            want = (b"0000000016 start\r\n\r\n99999999999 beyond the end\n"
                    b"%d past five\r\n" % self.FIVE)
            with open(marks, "rb") as f:
                self.assertEqual(f.read(), want)

            with Terminal(args=[data], env=env) as t:
                t.wait_for_text("Filename: SIX.BIN", row=24)
                self.assertEqual(t.status_offset(), 0)
                # The list keeps its selection: two down, then one back up.
                for keys, line, offset in ((["Down", "Down"], "%d past five" % self.FIVE, self.FIVE),
                                           (["Up"], "99999999999 beyond", self.SIX_GIB - 1)):
                    t.send_keys("M-b")
                    t.wait_for_text("Book Mark List")
                    t.send_keys(*keys)
                    t.wait_for_text("==> " + line)
                    t.send_keys("Enter")
                    t.wait_for_no_text("Book Mark List")
                    t.wait_for(lambda s, o=offset: s.status_offset() == o, what="offset %d" % offset)
                    if offset == self.FIVE:
                        self.assertIn("FIVE-GIB", t.row(2))
                self.assertEqual(t.quit(), 0)
            with open(marks, "rb") as f:
                self.assertEqual(f.read(), want)


main()

"""Whole user sessions that cross features, in a real terminal: the chooser,
search, editing and block writing on one file; several files with their own
settings; EBCDIC records in the list view; bookmarks across runs."""

import os
import unittest

from tmuxharness import Terminal, TempDir, main

READY = "F1 -- Help"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def status(t):
    return t.row(24)


class ChooseSearchEditCut(unittest.TestCase):
    def test_one_file_from_the_chooser_to_a_block_on_disk(self):
        data = bytearray(bytes(range(256)) * 20)
        data[3000:3011] = b"HELLO WORLD"
        data[4982:4984] = b"LO"
        with TempDir() as d:
            path = d.file("data.bin", bytes(data))
            with Terminal(args=[], cwd=d.path) as t:
                t.wait_for_text("CHOOSE HERE TO ENTER FILENAME")
                t.wait_for_text("data.bin")
                t.send_keys("Down", "Down", "Enter")
                t.wait_for_text("Filename: DATA.BIN")
                t.send_keys("F5")
                t.wait_for_text("Enter search string:")
                t.send_text("LO")
                t.send_keys("Enter")
                t.wait_for_text("Offset:       3003")
                t.send_keys("F6")
                t.wait_for_text("Offset:       4982")
                t.send_keys("F3")
                t.send_text("5859")
                t.send_keys("Escape")
                t.wait_for_text("Byte Buffer has been modified. SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_no_text("SAVE (Y/N)?")
                # Mark at 3000, cursor at 4990, the block between to a new file.
                t.send_keys("F4")
                t.wait_for_text("ENTER OFFSET")
                t.send_text("3000")
                t.send_keys("Enter")
                t.wait_for_text("Offset:       3000")
                t.send_keys("F8", "F4")
                t.wait_for_text("ENTER OFFSET")
                t.send_text("4990")
                t.send_keys("Enter")
                t.wait_for_text("Measured Length:       1991")
                t.send_keys("M-c")
                t.wait_for_text("Enter length to write:")
                t.send_text("mea")
                t.send_keys("Enter")
                t.wait_for_text("Enter Filename to write to:")
                t.send_text("out.bin")
                t.send_keys("Enter")
                t.wait_for_text("1991 bytes written to file: out.bin")
                t.send_keys("Enter")
                self.assertEqual(t.quit(), 0)
            want = bytearray(data)
            want[4982:4984] = b"XY"
            self.assertEqual(read(path), bytes(want))
            self.assertEqual(read(os.path.join(d.path, "out.bin")), bytes(want[3000:4991]))


class SlotsKeepTheirOwnState(unittest.TestCase):
    def test_each_slot_searches_its_own_text_from_its_own_place(self):
        with TempDir() as d:
            for i, name in enumerate(["a.dat", "b.dat", "c.dat"]):
                body = bytearray(b"." * 8000)
                body[2000:2004] = b"KEY%d" % i
                body[6000:6004] = b"KEY%d" % i
                d.file(name, bytes(body))
            with Terminal(args=[os.path.join(d.path, "*.dat")], probe=True) as t:
                t.wait_for_text("Filename: A.DAT")
                for i in range(3):
                    t.send_keys("F5")
                    t.wait_for_text("Enter search string:")
                    t.send_text("KEY%d" % i)
                    t.send_keys("Enter")
                    t.wait_for_text("Offset:       2000")
                    if i == 1:
                        t.send_keys("F7")
                        t.wait_for_text("KEY1", row=2)
                    t.send_keys("+")
                t.wait_for_text("Filename: C.DAT")
                # F6 in each slot, from the last one back.
                for i, name in [(2, "C.DAT"), (1, "B.DAT"), (0, "A.DAT")]:
                    t.wait_for_text("Filename: " + name)
                    t.send_keys("F6")
                    t.wait_for_text("Offset:       6000")
                    if i == 1:
                        t.wait_for_text("KEY1", row=2)
                    else:
                        t.wait_for_text("KEY%d" % i, row=2)
                    t.send_keys("-")
                t.send_keys("C-n")
                t.wait_for_text("CHOOSE HERE TO ENTER FILENAME")
                t.send_keys("Escape")
                t.wait_for_text("Filename:                       Total Length:          0")
                t.send_keys("-")
                t.wait_for_text("Filename: C.DAT")
                self.assertEqual(t.quit(), 0)
                self.assertIsNone(t.terminal_restored())


def ebcdic_records(count, width=80):
    return b"".join(("RECORD %04d" % i).ljust(width).encode("cp037") for i in range(count))


class EbcdicRecords(unittest.TestCase):
    def test_records_stay_whole_when_stepping_back_from_past_the_end(self):
        with TempDir() as d:
            path = d.file("fixed.ebc", ebcdic_records(60))
            with Terminal(args=[path, "/L", "/E"]) as t:
                t.wait_for_text("RECORD 0000", row=2)
                t.send_keys("PgDn", "PgDn")
                t.wait_for_text("RECORD 0042", row=2)
                t.send_keys("PgDn")
                t.wait_for_text("Offset:       5040")
                t.send_keys("PgUp")
                t.wait_for_text("Offset:       3360")
                self.assertEqual(t.row(2).rstrip(), "RECORD 0042")
                t.send_keys("Up")
                t.wait_for_text("Offset:       3280")
                self.assertEqual(t.row(2).rstrip(), "RECORD 0041")

    def test_search_and_list_print_see_the_translation(self):
        with TempDir() as d:
            path = d.file("fixed.ebc", ebcdic_records(60))
            out = os.path.join(d.path, "list.txt")
            with Terminal(args=[path, "/L", "/E"]) as t:
                t.wait_for_text("RECORD 0000", row=2)
                t.send_keys("F5")
                t.wait_for_text("Enter search string:")
                t.send_text("RECORD 0050")
                t.send_keys("Enter")
                t.wait_for_text("Offset:       4000")
                t.send_keys("M-p")
                t.wait_for_text("Enter Filename to print into")
                t.send_text(out)
                t.send_keys("Enter")
                t.wait_for_text("Print Complete")
                t.send_keys("Enter")
            lines = read(out).split(b"\r\n")
            body = lines[10:31]
            self.assertEqual([l for l in body if l], [b"RECORD %04d" % i for i in range(50, 60)])


class BookmarksAcrossRuns(unittest.TestCase):
    def test_marks_from_two_slots_survive_a_restart(self):
        with TempDir() as d:
            one = d.file("one.bin", bytes(100000))
            two = d.file("two.bin", bytes(50000))
            marks = os.path.join(d.path, "marks.txt")
            env = {"VORA_BOOK_MARK": marks}
            with Terminal(args=[one, two], env=env) as t:
                t.wait_for_text("Filename: ONE.BIN")
                for name, offset, text in [("ONE.BIN", "15766", "one header"),
                                           ("TWO.BIN", "40000", "two forty")]:
                    t.wait_for_text("Filename: " + name)
                    t.send_keys("F4")
                    t.wait_for_text("ENTER OFFSET")
                    t.send_text(offset)
                    t.send_keys("Enter")
                    t.wait_for_text("Offset: %10s" % offset)
                    t.send_keys("M-m")
                    t.wait_for_text("Enter current offset description")
                    t.send_text(text)
                    t.send_keys("Enter")
                    t.wait_for_no_text("Enter current offset description")
                    t.send_keys("+")
                self.assertEqual(t.quit(), 0)
            self.assertEqual(read(marks), b"0000015766 one header\r\n0000040000 two forty\r\n")
            with Terminal(args=[one, two], env=env) as t:
                t.wait_for_text("Filename: ONE.BIN")
                t.send_keys("M-b")
                t.wait_for_text("==> 0000015766 one header")
                t.send_keys("Down", "Enter")
                t.wait_for_text("Offset:      40000")
                t.send_keys("+", "M-b")
                t.wait_for_text("==> 0000040000 two forty")
                t.send_keys("Up", "Enter")
                t.wait_for_text("Filename: TWO.BIN               Total Length:      50000    Offset:      15766")


NO_FILE = "No file loaded in current window!"
# Menu entries (bar, option) that need a file, and some that do not.
NEEDS_FILE = [(1, 3), (2, 1), (2, 2), (2, 5), (3, 1), (3, 2), (3, 3), (4, 3), (4, 5),
              (4, 6), (4, 7), (5, 1), (5, 2), (5, 4)]
NO_FILE_NEEDED = [(2, 3), (2, 4), (5, 3)]


class MenuOnAnEmptySlot(unittest.TestCase):
    def test_file_commands_answer_that_no_file_is_loaded(self):
        with TempDir() as d:
            with Terminal(args=[], cwd=d.path) as t:
                t.wait_for_text("CHOOSE HERE TO ENTER FILENAME")
                t.send_keys("Escape")
                t.wait_for_text(READY)
                for bar, option in NEEDS_FILE + NO_FILE_NEEDED:
                    with self.subTest(entry=1000 + 100 * bar + option):
                        t.send_keys("F10", *["Right"] * (bar - 1), "Enter",
                                    *["Down"] * (option - 1), "Enter")
                        if (bar, option) in NEEDS_FILE:
                            t.wait_for_text(NO_FILE)
                            t.send_keys("Enter")
                            t.wait_for_no_text(NO_FILE)
                        else:
                            t.wait_for_text(READY, row=25)
                            self.assertNotIn(NO_FILE, t.text())
                t.wait_for_text("Filename:                       Total Length:          0")
                self.assertEqual(t.quit(), 0)


main()

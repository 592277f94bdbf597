"""File names as Linux has them, in a real terminal: UTF-8 names shown as
their characters on the status line, in the chooser and its title; control
characters as "?", never moving or breaking a row."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main  # noqa: E402

SEPARATOR = "\u2500" * 80


class StatusLine(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def status(self, name, lang="C.UTF-8"):
        path = self.dir.file(name, b"z" * 300)
        with Terminal(args=[path], lang=lang) as t:
            t.wait_for_text("F1 -- Help", row=25)
            rows = t.rows()
            self.assertEqual(rows[22], SEPARATOR if lang != "C" else "-" * 80)
            self.assertTrue(rows[1].startswith("0000000000  7A 7A"), rows[1])
            self.assertTrue(rows[24].startswith("F1 -- Help     F10 for MENU"), rows[24])
            self.assertEqual(t.quit(), 0)
            return rows[23]

    def test_names_shown_as_their_characters(self):
        # Name, what the status line shows; one cell each, so the rest of
        # the line keeps its columns.
        cases = [
            ("données.bin", "DONNÉES.BIN"),
            ("файл.bin", "ФАЙЛ.BIN"),
            ("straße.dat", "STRAßE.DAT"),
            ("αβγδεζηθικλμνξοπρστυφ.bin", "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥ"),
        ]
        for name, shown in cases:
            with self.subTest(name=name):
                line = self.status(name)
                self.assertEqual(line[:10 + 20], "Filename: " + shown.ljust(20), line)
                self.assertEqual(line[30:46], "  Total Length: ", line)
                self.assertIn("Total Length:        300    Offset:          0", line)

    def test_wide_characters_take_two_cells(self):
        line = self.status("日本.bin")
        # Two wide characters: two cells each, so two characters fewer.
        self.assertEqual(line[:10 + 18], "Filename: 日本.BIN".ljust(28), line)
        self.assertEqual(line[28:44], "  Total Length: ", line)

    def test_control_characters_show_as_question_marks(self):
        for lang in ("C.UTF-8", "C"):
            with self.subTest(lang=lang):
                line = self.status("new\nline\x1b[7m.bin", lang)
                self.assertEqual(line[:30], "Filename: " + "NEW?LINE?[7M.BIN".ljust(20), line)
                self.assertIn("Total Length:        300    Offset:          0", line)


def long_name(length):
    """A name of length characters whose first 20 tell it apart."""
    head = "long%d-" % length
    return head + "n" * (length - len(head) - 4) + ".bin"


class LongNames(unittest.TestCase):
    """Names as long as a directory entry may be, also in a directory whose
    path passes 255 characters, open; the status line keeps its columns."""

    def setUp(self):
        self.dir = TempDir()
        self.deep = os.path.join(self.dir.path, "d" * 200, "e" * 200)
        os.makedirs(self.deep)

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def check_shown(self, t, length):
        t.wait_for_text("F1 -- Help", row=25)
        shown = ("LONG%d-" % length + "N" * 20)[:20]
        self.assertEqual(t.row(24)[:46], "Filename: " + shown + "  Total Length: ", t.row(24))
        self.assertTrue(t.row(2).startswith("0000000000  %02X" % ord("L")), t.row(2))

    def test_from_the_command_line(self):
        for where in (self.dir.path, self.deep):
            for length in (250, 255):
                name = long_name(length)
                path = os.path.join(where, name)
                with open(path, "wb") as f:
                    f.write(b"L" * 300)
                for given in (name, path):
                    with self.subTest(path_length=len(path), given=len(given)):
                        with Terminal(args=[given], cwd=where) as t:
                            self.check_shown(t, length)
                            self.assertIn("Total Length:        300", t.row(24))
                            self.assertEqual(t.quit(), 0)

    def test_from_the_chooser_in_a_deep_directory(self):
        first = os.path.join(self.deep, "first.bin")
        with open(first, "wb") as f:
            f.write(b"first")
        with open(os.path.join(self.deep, long_name(255)), "wb") as f:
            f.write(b"L" * 300)
        with Terminal(args=[first], cwd=self.deep) as t:
            t.wait_for_text("F1 -- Help", row=25)
            t.send_keys("F2")
            t.wait_for_text("CHOOSE HERE TO ENTER FILENAME", row=2)
            # The fixed entry, the parent, first.bin, then the long name,
            # cut before its size.
            t.wait_for_text("long255-nnnnnnnnnnn\u00bb 300", row=5)
            t.send_keys("Down", "Down", "Down", "Enter")
            t.wait_for_text("Filename: LONG255-", row=24)
            self.check_shown(t, 255)
            self.assertEqual(t.quit(), 0)


class Chooser(unittest.TestCase):
    def test_entries_and_title_keep_their_rows(self):
        with TempDir() as d:
            here = os.path.join(d.path, "répertoire-日本")
            os.mkdir(here)
            for name in ("a\nb.bin", "données.bin", "файл-日本.bin", "tab\there.bin"):
                with open(os.path.join(here, name), "wb") as f:
                    f.write(b"x" * 42)
            os.mkdir(os.path.join(here, "sous\ndossier"))
            first = os.path.join(here, "données.bin")
            with Terminal(args=[first], cwd=here) as t:
                t.wait_for_text("F1 -- Help", row=25)
                t.send_keys("F2")
                t.wait_for_text("CHOOSE HERE TO ENTER FILENAME", row=2)
                t.settle()
                rows = t.rows()
                self.assertIn("DIR: " + here, rows[0])
                listed = [r[3:30].rstrip() for r in rows[1:9]]
                for shown in ("a?b.bin              42", "données.bin          42",
                              "файл-日本.bin        42", "tab?here.bin         42",
                              "\u2193sous?dossier"):
                    self.assertIn(shown, listed)
                # Every row keeps its frame: nothing moved or broke a row.
                for n in range(1, 19):
                    self.assertEqual(rows[n][0], "\u2551", "row %d" % (n + 1))
                    wide = sum(1 for c in rows[n] if "\u3000" <= c <= "\u9fff")
                    self.assertEqual(rows[n][79 - wide], "\u2551", "row %d" % (n + 1))
                t.send_keys("Escape")
                t.wait_for_text("F1 -- Help", row=25)
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()

"""Terminals without colours (vt100) and NO_COLOR in a real terminal: the
cursor byte, the mark, the selected menu entry and the chooser's selection
each look unlike what is around them, and the data is not reversed."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main  # noqa: E402

# No colours: a vt100, and a colour terminal with NO_COLOR set.
MONOCHROME = ({"TERM": "vt100"}, {"NO_COLOR": "1"})


def look(style):
    """What is left of a cell's look without colours."""
    return (style.reverse, style.underline, style.bold)


class Monochrome(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.data = self.dir.file("data.bin", bytes(range(256)) * 4)
        self.dir.file("other.bin", b"x" * 10)

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_cursor_byte_and_mark_stand_out_of_the_data(self):
        for env in MONOCHROME:
            with self.subTest(env=env), Terminal(args=[self.data], env=env) as t:
                t.wait_for_text("F1 -- Help", row=25)
                # The mark stays on byte 0, the cursor goes to byte 2 of row 2.
                t.send_keys("Right", "Right")
                t.wait_for_text("Offset:          2", row=24)
                t.settle()
                st = t.styles()
                row = st[1]
                cursor, mark, between, after = row[18], row[12], row[15], row[21]
                chars_cursor, chars_before, chars_after = row[63], row[62], row[64]
                self.assertNotEqual(look(cursor), look(between))
                self.assertNotEqual(look(cursor), look(after))
                self.assertNotEqual(look(cursor), look(mark))
                self.assertNotEqual(look(mark), look(between))
                self.assertNotEqual(look(chars_cursor), look(chars_before))
                self.assertNotEqual(look(chars_cursor), look(chars_after))
                self.assertEqual(look(cursor), look(row[19]), "both digits of the byte")
                # The bytes and characters of the data area are plain.
                for y in range(2, 23):
                    for x in list(range(13, 60)) + list(range(63, 79)):
                        if (y, x) not in ((2, 13), (2, 14), (2, 19), (2, 20), (2, 62), (2, 64)):
                            self.assertFalse(st[y - 1][x - 1].reverse, (x, y))
                self.assertEqual(t.quit(), 0)

    def test_selected_menu_entry_stands_out(self):
        for env in MONOCHROME:
            with self.subTest(env=env), Terminal(args=[self.data], env=env) as t:
                t.wait_for_text("F1 -- Help", row=25)
                t.send_keys("F10")
                t.wait_for_text("File  Edit  Search", row=1)
                t.settle()
                bar = t.row(1)
                file_x, edit_x = bar.index("File"), bar.index("Edit")
                st = t.styles()[0]
                self.assertNotEqual(look(st[file_x]), look(st[edit_x]))
                self.assertNotEqual(look(st[file_x]), look(st[file_x - 2]), "the bar around it")
                t.send_keys("Right")
                t.settle()
                st = t.styles()[0]
                self.assertNotEqual(look(st[edit_x]), look(st[file_x]))
                # In the pull-down, the lit option against the next one.
                t.send_keys("Left", "Down")
                t.wait_for_text("New", row=3)
                t.settle()
                st = t.styles()
                x = t.row(3).index("New")
                self.assertNotEqual(look(st[2][x]), look(st[3][x]))
                t.send_keys("Down")
                t.settle()
                st = t.styles()
                self.assertNotEqual(look(st[3][x]), look(st[2][x]))
                t.send_keys("Escape")
                t.settle()
                t.send_keys("Escape")
                t.wait_for_text("VORA II", row=1)
                self.assertEqual(t.quit(), 0)

    def test_chooser_selection_stands_out(self):
        for env in MONOCHROME:
            with self.subTest(env=env), Terminal(args=[self.data], env=env,
                                                 cwd=self.dir.path) as t:
                t.wait_for_text("F1 -- Help", row=25)
                t.send_keys("F2")
                t.wait_for_text("CHOOSE HERE TO ENTER FILENAME", row=2)
                t.settle()
                data_y, other_y = t.wait_for_text("data.bin"), t.wait_for_text("other.bin")

                def looks():
                    st = t.styles()
                    return look(st[1][5]), look(st[data_y - 1][5]), look(st[other_y - 1][5])

                # The first entry selected, then a file: each time the
                # selection differs from the first entry and the plain rows.
                first, data, other = looks()
                self.assertNotEqual(first, data)
                self.assertEqual(data, other)
                t.send_keys(*["Down"] * (data_y - 2))
                t.settle()
                first, data, other = looks()
                self.assertNotEqual(data, first)
                self.assertNotEqual(data, other)
                self.assertNotEqual(first, other)
                t.send_keys("Escape")
                t.wait_for_text("F1 -- Help", row=25)
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()

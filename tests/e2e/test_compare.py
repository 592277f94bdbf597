"""Comparing two slots in a real terminal: Alt-D and its slot dialog, the
two halves at 25 and 50 rows, the marks of a difference in colour and
without, the next and previous difference through a file past 4 GiB, the
count, the resynchronising switch over an insertion, the start with /D, and
a new terminal size during the comparison."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main  # noqa: E402

READY = "F1 -- Help"
GIB = 1 << 30
DIFF_ATTR = 0x5E  # yellow on magenta
DATA_ATTR = 0x17


def hex_x(k):
    """The screen column of byte k's hex cell in a row (ten-digit offsets)."""
    return 13 + 3 * k


def char_x(k):
    return 62 + k


def layout(height):
    """Rows of the two titles, the first data row of each half, the status row."""
    rows = (height - 3) // 2 - 1
    lower = height - 3 - rows + 1
    return {"top": 2, "top_data": 3, "bottom": lower, "bottom_data": lower + 1,
            "rows": rows, "status": height - 1}


def end_and_quit(t):
    """Esc out of the comparison, then the program's own quit."""
    t.send_keys("Escape")
    t.wait_for_text(READY, row=t.height)
    return t.quit()


def start_comparing(t, answer=None):
    t.send_keys("M-d")
    t.wait_for_text("Compare with slot (1-10):")
    if answer is not None:
        t.send_text(answer)
    t.send_keys("Enter")
    t.wait_for_text("Slot 1:", row=2)
    t.wait_for_text("Aligned", row=t.height - 1)


class Compare(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.dir.__enter__()
        self.base = bytes(range(256)) * 8
        self.a = self.dir.file("a.bin", self.base)
        changed = bytearray(self.base)
        changed[20] = 0xEE
        changed[500:502] = b"\x00\x00"
        self.b = self.dir.file("b.bin", bytes(changed) + b"tail")

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_alt_d_asks_for_the_slot_and_esc_leaves_the_screen_as_it_was(self):
        with Terminal(args=[self.a, self.b]) as t:
            t.wait_for_text(READY, row=25)
            before = t.rows()
            t.send_keys("M-d")
            t.wait_for_text("Compare with slot (1-10):")
            y = t.wait_for_text("Compare with slot")
            self.assertIn("(1-10): 2", t.row(y), "the next slot with a file offered")
            t.send_keys("Escape")
            t.wait_for_no_text("Compare with slot")
            self.assertEqual(t.rows(), before)
            # A slot without a file is refused; the offered one is taken.
            t.send_keys("M-d")
            t.wait_for_text("Compare with slot (1-10):")
            t.send_text("7")
            t.send_keys("Enter")
            t.wait_for_text("Choose another slot that holds a file!")
            t.send_keys("Enter")
            t.wait_for_no_text("Choose another slot")
            t.send_keys("Escape")
            t.wait_for_no_text("Compare with slot")
            start_comparing(t)
            self.assertIn("Slot 2: B.BIN", t.row(13))
            t.send_keys("Escape")
            t.wait_for_text(READY, row=25)
            self.assertEqual(t.rows(), before)
            # Alt-D ends it as Esc does.
            start_comparing(t)
            t.send_keys("M-d")
            t.wait_for_text(READY, row=25)
            self.assertEqual(t.rows(), before)
            self.assertEqual(t.quit(), 0)

    def test_both_halves_mark_the_difference_at_25_and_50_rows(self):
        for height in (25, 50):
            with self.subTest(height=height), Terminal(args=[self.a, self.b], height=height) as t:
                t.wait_for_text(READY, row=height)
                start_comparing(t)
                lay = layout(height)
                self.assertIn("Slot 1: A.BIN  Length: 2048", t.row(lay["top"]))
                self.assertIn("Slot 2: B.BIN  Length: 2052", t.row(lay["bottom"]))
                for first in (lay["top_data"], lay["bottom_data"]):
                    self.assertTrue(t.row(first).startswith("0000000000  00 01 02"))
                    last = first + lay["rows"] - 1
                    self.assertTrue(t.row(last).startswith("%010d" % (16 * (lay["rows"] - 1))))
                self.assertIn("EE", t.row(lay["bottom_data"] + 1))
                # Byte 20: row 1, column 4 of each half, hex and character.
                for y in (lay["top_data"] + 1, lay["bottom_data"] + 1):
                    self.assertEqual(t.cell_attr(hex_x(4), y), DIFF_ATTR, y)
                    self.assertEqual(t.cell_attr(hex_x(4) + 1, y), DIFF_ATTR, y)
                    self.assertEqual(t.cell_attr(char_x(4), y), DIFF_ATTR, y)
                    self.assertEqual(t.cell_attr(hex_x(3), y), DATA_ATTR, y)
                    self.assertEqual(t.cell_attr(hex_x(5), y), DATA_ATTR, y)
                self.assertEqual(end_and_quit(t), 0)

    def test_without_colours_a_difference_is_reversed(self):
        for env in ({"NO_COLOR": "1"}, {"TERM": "vt100"}):
            with self.subTest(env=env), Terminal(args=[self.a, self.b], env=env) as t:
                t.wait_for_text(READY, row=25)
                start_comparing(t)
                t.settle()
                for y in (4, 15):
                    self.assertTrue(t.cell_style(hex_x(4), y).reverse, y)
                    self.assertTrue(t.cell_style(char_x(4), y).reverse, y)
                    self.assertFalse(t.cell_style(hex_x(5), y).reverse, y)
                    self.assertFalse(t.cell_style(char_x(5), y).reverse, y)
                self.assertEqual(end_and_quit(t), 0)

    def test_count_of_the_differences(self):
        with Terminal(args=[self.a, self.b]) as t:
            t.wait_for_text(READY, row=25)
            start_comparing(t)
            t.send_keys("#")
            # Byte 20, bytes 500 and 501 (500 was 0xF4, 501 0xF5), the tail.
            t.wait_for_text("3 differences, 7 bytes differ.")
            t.send_keys("Enter")
            t.wait_for_no_text("differences,")
            self.assertEqual(end_and_quit(t), 0)

    def test_start_with_d_compares_the_first_two_files(self):
        for option in ("/D", "-d"):
            with self.subTest(option=option), Terminal(args=[self.a, self.b, option]) as t:
                t.wait_for_text("Slot 1: A.BIN", row=2)
                t.wait_for_text("Slot 2: B.BIN", row=13)
                t.send_keys("]")
                t.wait_for_text("Offset: 0000000020", row=24)
                t.send_keys("Escape")
                t.wait_for_text(READY, row=25)
                # The slot's cursor is where the comparison's was.
                t.wait_offset(20)
                self.assertEqual(t.quit(), 0)

    def test_a_new_terminal_size_lays_the_comparison_out_anew(self):
        with Terminal(args=[self.a, self.b]) as t:
            t.wait_for_text(READY, row=25)
            start_comparing(t)
            t.send_keys("]")
            t.wait_for_text("Offset: 0000000020", row=24)
            for height in (50, 30, 25):
                t._tmux("resize-window", "-t", "t:0", "-x", "80", "-y", str(height))
                t.height = height
                lay = layout(height)
                t.wait_for_text("Offset: 0000000020", row=lay["status"])
                t.wait_for_text("Slot 2: B.BIN", row=lay["bottom"])
                self.assertIn("Slot 1: A.BIN", t.row(lay["top"]))
                self.assertEqual(t.cell_attr(hex_x(4), lay["bottom_data"] + 1), 0x4F, "cursor")
                self.assertEqual(t.cell_attr(hex_x(4), lay["top_data"] + 1), 0x4F, "cursor")
            t.send_keys("Escape")
            t.wait_for_text(READY, row=25)
            self.assertEqual(t.quit(), 0)


class NextAndPrevious(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        d = self.dir.__enter__()
        size = 4 * GIB + 4096
        self.places = [1000, 2 * GIB + 5, 4 * GIB + 77]
        self.a = d.sparse("a.bin", size, [(p, b"A") for p in self.places])
        self.b = d.sparse("b.bin", size, [(p, b"B") for p in self.places])

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_through_three_differences_one_past_4_gib_and_back(self):
        with Terminal(args=[self.a, self.b, "/D"]) as t:
            t.wait_for_text("Slot 1:", row=2)
            for p in self.places:
                t.send_keys("]")
                t.wait_for_text("Offset: %010d" % p, row=24, timeout=120)
                self.assertIn("Difference: 1 ", t.row(24))
            t.send_keys("]")
            t.wait_for_text("No further difference.", timeout=120)
            t.send_keys("Enter")
            t.wait_for_no_text("No further difference.")
            self.assertIn("Offset: %010d" % self.places[-1], t.row(24))
            for p in reversed(self.places[:-1]):
                t.send_keys("[")
                t.wait_for_text("Offset: %010d" % p, row=24, timeout=120)
            t.send_keys("[")
            t.wait_for_text("No previous difference.", timeout=120)
            t.send_keys("Enter")
            t.wait_for_no_text("No previous difference.")
            # The marked byte under the cursor in both halves: row 3 and 14.
            line = self.places[0] - self.places[0] % 16
            self.assertTrue(t.row(3).startswith("%010d" % line))
            self.assertIn("41", t.row(3))
            self.assertIn("42", t.row(14))
            self.assertEqual(end_and_quit(t), 0)


class Resynchronising(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        d = self.dir.__enter__()
        rng = random.Random(18)
        base = bytearray(rng.randrange(256) for _ in range(5000))
        base[999] = 0x10
        base[1000] = 0x20
        self.a = d.file("a.bin", bytes(base))
        self.b = d.file("b.bin", bytes(base[:1000]) + b"XYZ" + bytes(base[1000:]))

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_three_inserted_bytes_are_one_difference_with_a_shift_of_3(self):
        with Terminal(args=[self.a, self.b, "/D"]) as t:
            t.wait_for_text("Slot 1:", row=2)
            t.send_keys("=")
            t.wait_for_text("Resynchronising", row=24)
            t.send_keys("]")
            t.wait_for_text("Offset: 0000001000", row=24)
            status = t.row(24)
            self.assertIn("Difference: 3 ", status)
            self.assertIn("Shift: +3", status)
            # The inserted bytes marked in the lower half only, on the row of
            # offset 992 in each.
            y_top = [n for n in range(3, 13) if t.row(n).startswith("0000000992")][0]
            y_bottom = y_top + 11
            k = 1000 % 16
            for i in range(3):
                self.assertEqual(t.cell_attr(hex_x(k + i), y_bottom), 0x4F if i == 0 else DIFF_ATTR)
            self.assertEqual(t.cell_attr(hex_x(k + 3), y_bottom), DATA_ATTR)
            self.assertEqual(t.cell_attr(hex_x(k + 1), y_top), DATA_ATTR)
            t.send_keys("]")
            t.wait_for_text("No further difference.")
            t.send_keys("Enter")
            t.wait_for_no_text("No further difference.")
            t.send_keys("#")
            t.wait_for_text("1 difference, 3 bytes differ.")
            t.send_keys("Enter")
            t.wait_for_no_text("difference,")
            # Aligned again, everything after the insertion differs.
            t.send_keys("=")
            t.wait_for_text("Aligned", row=24)
            self.assertEqual(end_and_quit(t), 0)


if __name__ == "__main__":
    main()

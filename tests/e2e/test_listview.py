"""The list view in a real terminal: every row filled near the end of a
block and the file's own last line at its end, a page that puts the offset
and the mark on the top line's first byte, a step over a long stretch
without line ends that ends or stops on Esc, and lines past 4 GiB."""

import re
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
# A step over gigabytes takes seconds, more on a loaded machine: the tests
# wait until the program waits for a key again, for up to two minutes.
LONG_STEP = 120
G4 = 1 << 32


def letters(n):
    """n bytes of A to Z over and over, no line ends."""
    return bytes(65 + i % 26 for i in range(n))


def measured(t):
    m = re.search(r"Measured Length: +(-?\d+)", t.row(t.height))
    return int(m.group(1)) if m else None


def long_step(t, key, offset):
    """Sends key, then waits, however long, until the program waits for the
    next key and the status line shows offset."""
    t.send_keys(key)
    t.settle(timeout=LONG_STEP)
    t.wait_for(lambda term: term.status_offset() == offset, timeout=LONG_STEP,
               what="offset %d in the status line" % offset)


def record_length(t, text):
    t.send_keys("M-r")
    t.wait_for_text("Enter max record length:")
    t.send_text(text)
    t.send_keys("Enter")
    t.wait_for_no_text("Enter max record length:")


class BlockEdges(unittest.TestCase):
    def test_rows_are_full_near_a_block_end_and_the_last_line_is_the_files(self):
        data = letters(100000)
        for height in (25, 50):
            rows = height - 4
            with self.subTest(height=height), TempDir() as d:
                path = d.file("records.bin", data)
                with Terminal(args=[path], height=height) as t:
                    t.wait_for_text(READY)
                    t.send_keys("F7")
                    t.wait_for_text(data[:80].decode(), row=2)
                    for _ in range(19 * 21 // rows):
                        t.send_keys("PgDn")
                    t.send_keys("Down")
                    top = 80 * (19 * 21 // rows * rows + 1)
                    t.wait_offset(top)
                    for n in range(rows):
                        start = top + 80 * n
                        self.assertEqual(t.row(2 + n), data[start:start + 80].decode(),
                                         "row %d" % n)
                    # At the end: the last records, then nothing.
                    t.send_keys("End")
                    t.wait_offset(99999)
                    for _ in range(3):
                        t.send_keys("Up")
                    t.wait_offset(99759)
                    want = [data[99759:99839], data[99839:99919], data[99919:99999], b"D"]
                    for n, line in enumerate(want):
                        self.assertEqual(t.row(2 + n), line.decode().ljust(80))
                    for n in range(len(want), rows):
                        self.assertEqual(t.row(2 + n), " " * 80, "row %d after the end" % n)


class Pages(unittest.TestCase):
    def test_page_puts_offset_and_mark_on_the_top_lines_first_byte(self):
        lines = ["line %03d of the text" % i for i in range(100)]  # 20 bytes and LF
        with TempDir() as d:
            path = d.file("lines.txt", "\n".join(lines) + "\n")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                # From a cursor away from the row's start in the hex view.
                for key in ("Down", "Down", "Right", "Right", "Right", "F7"):
                    t.send_keys(key)
                t.wait_for_text("e text", row=2)
                t.wait_offset(35)
                t.send_keys("PgDn")
                t.wait_for_text("line 022", row=2)
                t.wait_offset(22 * 21)
                t.send_keys("F8")
                t.wait_for(lambda term: measured(term) == 1, what="the mark on the cursor")
                t.send_keys("Down")
                t.wait_offset(23 * 21)
                self.assertEqual(measured(t), 22)
                t.send_keys("PgUp")
                t.wait_for_text("line 002", row=2)
                t.wait_offset(2 * 21)
                t.send_keys("PgDn")
                t.wait_for_text("line 023", row=2)
                t.wait_offset(23 * 21)
                # In the hex view the mark is green on line 22's first byte.
                t.send_keys("Up", "F7")
                t.wait_for_text("%010d  6C 69 6E 65" % (22 * 21), row=2)
                self.assertEqual(t.cell_style(13, 2).pc_bg, 4, "the cursor over the mark")
                t.send_keys("Right")
                t.wait_offset(22 * 21 + 1)
                self.assertEqual(t.cell_style(13, 2).pc_bg, 2, "the mark")
                self.assertEqual(t.quit(), 0)


class LongStretches(unittest.TestCase):
    def test_step_over_gigabytes_without_line_ends(self):
        size = 6 << 30
        with TempDir() as d:
            path = d.sparse("zeros.bin", size, [(size - 1, b"\n")])
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F7")
                record_length(t, "40000")
                t.wait_for_text("Record Length: -255", row=23)
                long_step(t, "Down", 4294941760)
                self.assertEqual(t.row(2), "." * 80)
                self.assertEqual(t.row(4), " " * 80, "the record ends at the line feed")
                long_step(t, "Up", 0)
                self.assertEqual(t.quit(), 0)

    def test_lines_past_four_gibibytes_with_a_record_length(self):
        # Steps that search megabytes past 4 GiB, each way, and a screen read
        # on past the buffer there; a line whose end lies more than a
        # mebibyte on ends the view after its shown columns.
        lf = G4 + 5000000
        text = b"past four\tGiB\r\n" + b"w" * 100000 + b"\nafter\n"
        with TempDir() as d:
            path = d.sparse("zeros.bin", G4 + (16 << 20), [(G4 + 50, b"\n"), (lf, b"\n" + text)])
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F7")
                record_length(t, "40000")
                t.wait_for_text("Record Length: -255", row=23)
                t.goto(str(G4 + 100))
                t.wait_offset(G4 + 100)
                self.assertEqual(t.row(2), "." * 80)
                self.assertEqual(t.row(3), " " * 80, "the line feed is 5 MB on")
                long_step(t, "Down", lf + 1)
                want = ["past four    GiB", "w" * 80, "after", "." * 80, ""]
                for n, line in enumerate(want):
                    self.assertEqual(t.row(2 + n), line.ljust(80), "row %d" % n)
                long_step(t, "Up", G4 + 51)
                self.assertEqual(t.row(2), "." * 80)
                self.assertEqual(t.quit(), 0)

    def test_esc_stops_a_page_of_long_steps(self):
        size = 1 << 40
        with TempDir() as d:
            path = d.sparse("zeros.bin", size)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F7", "End")
                t.wait_offset(size - 1)
                record_length(t, "-1")
                t.wait_for_text("Record Length: -1", row=23)
                # Twenty-one steps back of 4 GiB each: Esc stops them, and the
                # keys typed meanwhile do nothing (F7 would leave the view).
                t.send_keys("PgUp")
                t.send_keys("F7", "Home", settle=False)
                t.send_keys("Escape", settle=False)
                t.settle()
                self.assertEqual(t.status_offset(), size - 1)
                self.assertIn("Record Length: -1", t.row(23))
                t.send_keys("Up")
                t.wait_offset(size - 1 - 4294967295)
                t.settle()
                self.assertEqual(t.row(2), "." * 80)
                self.assertIn("Record Length: -1", t.row(23))
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()

"""The code box's pages and the calculator in a real terminal: Alt-I through
every page and back, P on each, the box's place near the top and the bottom
of the view, the calculator from "~" and from the menu with its history, an
error and the jump to the result."""

import struct
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
SUBTITLE = "Alt-I Next Page, P Change Processor"
BOX = 0x5F  # white on magenta
SUBTITLE_ATTR = 0x70  # black on light grey
CALC = "Programmers Calculator"

# The DOS date and time pair of the format's example, time first.
HEAD = bytes([0x4F, 0x6B, 0x21, 0x5A])


def wait_rows(t, *texts):
    for text in texts:
        t.wait_for_text(text)


class Pages(unittest.TestCase):
    def test_alt_i_through_every_page_with_p_on_each(self):
        with TempDir() as d:
            data = HEAD + bytes(2000)
            path = d.file("pair.bin", data)
            intel = struct.unpack("<q", data[:8])[0]
            motorola = struct.unpack(">q", data[:8])[0]
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("M-i")
                wait_rows(t, "Page 2: INTEL", SUBTITLE, "INT64    :  %d" % intel,
                          "CLASS    :  normal / subnormal")
                # The frame where page 1 has it: corner at (10, 5).
                self.assertEqual(t.row(5)[9], "\u2554")
                self.assertEqual(t.cell_attr(12, 7), BOX)
                self.assertEqual(t.cell_attr(20, 13), SUBTITLE_ATTR)
                t.send_text("p")
                wait_rows(t, "Page 2: MOTOROLA", "INT64    :  %d" % motorola)
                t.send_keys("M-i")
                wait_rows(t, "Page 3: MOTOROLA", "DOS DATETIME:  1996-10-26 09:59:22",
                          "UNIX TIME64 :  -")
                t.send_text("p")
                wait_rows(t, "Page 3: INTEL", "DOS DATETIME:  2025-01-01 13:26:30",
                          "PACKED DECIMAL, 1 BYTE:")
                t.send_keys("M-i")
                wait_rows(t, "Processor:  INTEL", "UNSIGNED DWORD   :  %d" % struct.unpack("<I", HEAD)[0],
                          "Hit P to Change Processor")
                self.assertFalse(any("Page " in r for r in t.rows()), t.screen_dump())
                # "/" hides the box and shows it again on the page last chosen.
                t.send_keys("M-i")
                t.wait_for_text("Page 2: INTEL")
                t.send_text("/")
                t.wait_for_no_text("Page 2")
                t.send_text("/")
                t.wait_for_text("Page 2: INTEL")
                t.quit()

    def test_every_page_keeps_the_box_clear_of_the_cursor(self):
        with TempDir() as d:
            path = d.file("rows.bin", bytes(range(256)) * 8)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("M-i")
                t.wait_for_text("Page 2: INTEL")
                for _ in range(10):
                    t.send_keys("Down")
                t.wait_offset(160)
                for page in ("Page 2", "Page 3"):
                    # Cursor on row 10 of 25: the box's top at screen row 15.
                    t.wait_for(lambda t: t.row(15)[9] == "\u2554", what="the box below the cursor")
                    self.assertIn(page, t.row(15))
                    self.assertIn(SUBTITLE, t.row(23))
                    self.assertEqual(t.cell_attr(13, 12), 0x4F)  # the cursor, uncovered
                    t.send_keys("Down")
                    t.wait_offset(176)
                    # Row 11: the box ends above the cursor's line, top at row 2.
                    t.wait_for(lambda t: t.row(2)[9] == "\u2554", what="the box above the cursor")
                    self.assertIn(page, t.row(2))
                    self.assertEqual(t.cell_attr(13, 13), 0x4F)
                    t.send_keys("Up")
                    t.wait_offset(160)
                    t.send_keys("M-i")
                t.quit()


class Calculator(unittest.TestCase):
    def test_tilde_history_error_and_jump(self):
        with TempDir() as d:
            path = d.file("data.bin", HEAD + bytes(5000))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_text("~")
                wait_rows(t, CALC, "F4 goes to the result")
                t.send_text("0x41 + 1")
                t.send_keys("Enter")
                wait_rows(t, "Signed   : 66", "Hex      : 0x42", "Octal    : 0o102",
                          "           0000 0000 0000 0000 0000 0000 0100 0010", "Character: B")
                t.send_text("@ / 0")
                t.send_keys("Enter")
                t.wait_for_text("Division by zero")
                self.assertFalse(any("Signed" in r for r in t.rows()), t.screen_dump())
                # Up brings back the expressions before, newest first.
                t.send_keys("Up")
                t.wait_for_text(">@ / 0")
                t.send_keys("Up")
                t.wait_for_text(">0x41 + 1")
                t.send_keys("Enter")
                t.wait_for_text("Signed   : 66")
                # F4: the cursor to the result.
                t.send_text(". + 1000 * 2")
                t.send_keys("F4")
                t.wait_for_no_text(CALC)
                t.wait_offset(2000)
                t.quit()

    def test_util_calc_from_the_menu(self):
        with TempDir() as d:
            path = d.file("data.bin", HEAD + bytes(100))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F10", "Right", "Right", "Right", "Right", "Right", "Enter", "Enter")
                t.wait_for_text(CALC)
                t.send_text("@ & 0xFFFF")
                t.send_keys("Enter")
                t.wait_for_text("Unsigned : %d" % (struct.unpack("<I", HEAD)[0] & 0xFFFF))
                t.send_keys("Escape")
                t.wait_for_no_text(CALC)
                t.wait_for_text(READY)
                t.quit()


if __name__ == "__main__":
    main()

"""Goto and search in a real terminal: F4 with a typed offset and the
history, F5 with its fields, F6 and F9, not-found, and Esc during a search
of a large file."""

import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"


def top_line_offset(t):
    return int(t.row(2)[0:10])


def sample():
    """8000 bytes of dots with NEEDLE at 300, 4100 and 7000."""
    data = bytearray(b"." * 8000)
    for at in (300, 4100, 7000):
        data[at:at + 6] = b"NEEDLE"
    return bytes(data)


class GotoDialog(unittest.TestCase):
    def test_typed_offsets_and_the_history(self):
        with TempDir() as d:
            path = d.file("goto.bin", sample())
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F4")
                t.wait_for_text("Goto Offset")
                t.wait_for_text("ENTER OFFSET: Example of Valid offsets are 15766,0xFF4d or 12%")
                t.send_text("0x100")
                t.send_keys("Enter")
                t.wait_offset(256)
                t.wait_for_no_text("Goto Offset")
                self.assertEqual(top_line_offset(t), 256)

                t.send_keys("F4")
                t.wait_for_text("Goto Offset")
                t.send_text("50%")
                t.send_keys("Enter")
                t.wait_offset(4000)

                # Up twice: the older entry; Down: the newer one again.
                t.send_keys("F4")
                t.wait_for_text("Goto Offset")
                t.send_keys("Up")
                t.wait_for_text(">50%")
                t.send_keys("Up")
                t.wait_for_text(">0x100")
                t.send_keys("Up")
                t.wait_for_text(">0x100")
                t.send_keys("Down")
                t.wait_for_text(">50%")
                t.send_keys("Up", "Enter")
                t.wait_offset(256)
                self.assertEqual(t.quit(), 0)


class SearchDialog(unittest.TestCase):
    def test_find_repeat_and_not_found(self):
        with TempDir() as d:
            path = d.file("find.bin", sample())
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text("NEEDLE")
                t.send_keys("Enter")
                t.wait_offset(300)
                # The hit's line is the top line, the hit under the cursor.
                self.assertEqual(top_line_offset(t), 288)
                self.assertEqual(t.row(2)[61 + 12:61 + 16], "NEED")
                t.send_keys("F6")
                t.wait_offset(4100)
                self.assertEqual(top_line_offset(t), 4096)

                # F9, then F6 goes back.
                t.send_keys("F9")
                t.wait_for_text("Direction is now BACKWARDS.")
                t.send_keys("Enter")
                t.wait_for_no_text("Direction is now BACKWARDS.")
                t.send_keys("F6")
                t.wait_offset(300)

                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text("haystack")
                t.send_keys("Enter")
                t.wait_for_text('Search not found: "haystack"')
                t.send_keys("Enter")
                t.wait_for_no_text("Search not found")
                self.assertEqual(t.status_offset(), 300)
                self.assertEqual(t.quit(), 0)

    def test_fields_by_tab_shift_tab_up_and_down(self):
        with TempDir() as d:
            path = d.file("fields.bin", sample())
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("End")
                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text("needle")
                # Up wraps to the case field, Down back to the text; Tab to
                # the direction, Shift-Tab and Down again to it.
                t.send_keys("Up")
                t.send_text("y")
                t.send_keys("Down", "Tab")
                t.send_text("b")
                t.send_keys("BTab", "Down", "Tab", "Tab")
                t.send_text("y")
                t.wait_for_text("Count occurances only (Y/N)           :  y")
                t.send_keys("Enter")
                # Case-sensitive "needle" is in no line; counted, backward.
                t.wait_for_text('"needle" found 0 times.')
                self.assertIn("SEARCHING BACKWARDS . . . Please Wait.", t.text())
                t.send_keys("Enter")
                t.wait_for_no_text("found 0 times")
                self.assertEqual(t.quit(), 0)

    def test_esc_stops_a_search_of_a_large_file(self):
        with TempDir() as d:
            path = d.sparse("large.bin", 1_000_000_000)  # holes: read as zeros, fast
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F4")
                t.wait_for_text("Goto Offset")
                t.send_text("1000")
                t.send_keys("Enter")
                t.wait_offset(1000)
                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text("zzz")
                # Enter and Esc in one write: Esc waits while the first block
                # is searched.
                t._tmux("send-keys", "-t", t.target, "Enter", "Escape")
                t.wait_for_text("Aborted by user.")
                self.assertIn("SEARCHING FORWARD . . . Please Wait.", t.text())
                self.assertIn("Percent Complete:", t.text())
                t.send_keys("Enter")
                t.wait_for_no_text("Aborted by user.")
                t.wait_for_no_text("SEARCHING FORWARD")
                self.assertEqual(t.status_offset(), 1000)
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()

"""Live resize in a real terminal: the screen laid out anew for the new
size, the cursor on its byte, open dialogs kept, and below 80 x 24 a
notice until the terminal is big enough again."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main, vora_path  # noqa: E402

SEPARATOR = "\u2500" * 80
NEEDED = "this program needs at least 80 columns and 24 rows."
QUESTION = "Are you sure you want to QUIT (Y/N) ?"


def resize(t, width, height):
    t._tmux("resize-window", "-t", "t:0", "-x", str(width), "-y", str(height))
    t.width, t.height = width, height


def laid_out(t):
    rows = t.rows()
    return (rows[0].startswith("VORA II  File Viewer") and rows[-3][:80] == SEPARATOR and
            rows[-2].startswith("Filename: DATA.BIN") and rows[-1].startswith("F1 -- Help"))


def wait_layout(t):
    """Waits for the program's screen at the terminal's new size: tmux alone
    keeps the old rows (cut at the top, or blank rows added below), so the
    title on the first row and the fixed lines on the last three are the
    program's own redraw."""
    t.wait_for(laid_out, what="the screen laid out for %dx%d" % (t.width, t.height))
    t.settle()


def notice(t):
    return " ".join(" ".join(t.rows()).split())


class Layout(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.data = self.dir.file("data.bin", bytes(range(256)) * 100)

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_growing_follows_the_height_and_keeps_the_cursor_byte(self):
        with Terminal(args=[self.data]) as t:
            wait_layout(t)
            t.send_keys("Down", "Right")
            t.wait_for(lambda t: t.status_offset() == 17, what="offset 17")

            resize(t, 80, 40)
            wait_layout(t)
            self.assertEqual(t.status_offset(), 17)
            # 36 rows of 16 bytes from row 2 to row 37.
            self.assertTrue(t.row(2).startswith("0000000000  "), t.row(2))
            self.assertTrue(t.row(37).startswith("0000000560  "), t.row(37))
            self.assertEqual(t.cell_style(30, 37).pc_bg, 1)
            # The screen's byte count follows: a page is 576 bytes now.
            t.send_keys("PageDown")
            t.wait_for(lambda t: t.row(2).startswith("0000000576  "), what="the next page")
            self.assertEqual(t.status_offset(), 576)

            resize(t, 100, 30)
            wait_layout(t)
            self.assertEqual(t.status_offset(), 576)
            self.assertTrue(t.row(2).startswith("0000000576  "), t.row(2))
            self.assertEqual(t.row(28)[:80], SEPARATOR)
            for n, r in enumerate(t.rows()):
                self.assertEqual(r[80:].strip(), "", "column 81 on, row %d" % (n + 1))
            self.assertEqual(t.quit(), 0)

    def test_shrinking_keeps_the_cursor_byte_on_screen(self):
        with Terminal(args=[self.data], height=40) as t:
            wait_layout(t)
            t.send_keys(*["Down"] * 30)
            t.wait_for(lambda t: t.status_offset() == 480, what="offset 480")
            resize(t, 80, 25)
            wait_layout(t)
            self.assertEqual(t.status_offset(), 480)
            shown = [r[:10] for r in t.rows()[1:22]]
            self.assertIn("0000000480", shown)
            # The cursor's row is the window's last: Down scrolls by one row.
            self.assertEqual(shown[-1], "0000000480")
            t.send_keys("Down")
            t.wait_for(lambda t: t.row(22).startswith("0000000496"), what="one row on")
            self.assertEqual(t.quit(), 0)

    def test_below_80x24_a_notice_then_the_screen_again(self):
        with Terminal(args=[self.data]) as t:
            wait_layout(t)
            t.send_keys("Right")
            t.wait_for(lambda t: t.status_offset() == 1, what="offset 1")
            before = t.rows()
            for width, height in ((79, 25), (80, 23), (40, 10)):
                with self.subTest(size=(width, height)):
                    resize(t, width, height)
                    text = "The terminal is %d x %d; %s" % (width, height, NEEDED)
                    t.wait_for(lambda t: text in notice(t), what="the notice")
                    self.assertNotIn("F1 -- Help", t.text())
            # Keys other than quitting are ignored meanwhile.
            t.send_keys("Right", "Down", "F5", "q")
            resize(t, 80, 25)
            wait_layout(t)
            self.assertEqual(t.rows(), before)
            self.assertEqual(t.quit(), 0)

    def test_quitting_from_the_notice_asks_and_gives_the_terminal_back(self):
        # Alt-X and the interrupt and quit keys ask in the notice's place; N
        # goes back to the notice, Y ends the program.
        for key in ("M-x", "C-c", "C-\\"):
            with self.subTest(key=key), Terminal(args=[self.data], probe=True) as t:
                wait_layout(t)
                resize(t, 70, 20)
                t.wait_for(lambda t: NEEDED in notice(t), what="the notice")
                t.send_keys(key)
                t.wait_for(lambda t: QUESTION in notice(t), what="the quit question")
                t.send_keys("n")
                t.wait_for(lambda t: NEEDED in notice(t), what="the notice again")
                t.send_keys(key)
                t.wait_for(lambda t: QUESTION in notice(t), what="the quit question")
                t.send_keys("y")
                self.assertEqual(t.wait_exit(), 0)
                self.assertIsNone(t.terminal_restored())

    def test_a_dialog_stays_open_and_usable(self):
        with Terminal(args=[self.data]) as t:
            wait_layout(t)
            t.send_keys("F5")
            t.wait_for_text("Enter search string")
            resize(t, 80, 40)
            wait_layout(t)
            # Centred again in the taller screen, as it opens at that size.
            top = t.wait_for_text("SEARCH")
            bottom = t.wait_for_text("ESC to Abort")
            self.assertEqual(top, 40 // 2 - (bottom - top + 1) // 2, (top, bottom))
            resize(t, 60, 20)
            t.wait_for(lambda t: NEEDED in notice(t), what="the notice")
            resize(t, 80, 25)
            wait_layout(t)
            t.wait_for_text("Enter search string")
            t.send_text("KLM")
            t.send_keys("Enter")
            t.wait_for_no_text("Enter search string")
            t.wait_for(lambda t: t.status_offset() == 0x4B, what="the hit")
            self.assertEqual(t.quit(), 0)

    def test_an_edit_survives_a_resize_and_saves_where_it_was_typed(self):
        with Terminal(args=[self.data]) as t:
            wait_layout(t)
            t.send_keys("Down", "Down", "Down", "F3")
            t.send_text("41")
            t.wait_for(lambda t: t.row(5)[12:14] == "41", what="the edited byte")
            resize(t, 80, 40)
            t.wait_for(lambda t: t.row(40).startswith("F1 -- Help") and t.row(1).startswith("VORA"),
                       what="the new layout")
            t.settle()
            self.assertEqual(t.row(5)[12:14], "41", t.row(5))
            t.send_text("ee")
            t.send_keys("Escape")
            t.wait_for_text("SAVE (Y/N)?")
            t.send_text("y")
            t.wait_for_no_text("SAVE (Y/N)?")
            self.assertEqual(t.quit(), 0)
        with open(self.data, "rb") as f:
            data = f.read()
        want = bytearray(bytes(range(256)) * 100)
        want[48], want[49] = 0x41, 0xEE
        self.assertEqual(data, bytes(want))

    def test_the_chooser_is_made_for_the_new_height(self):
        with Terminal(args=[self.data], cwd=self.dir.path) as t:
            wait_layout(t)
            t.send_keys("F2")
            t.wait_for_text("CHOOSE HERE TO ENTER FILENAME", row=2)
            for height, bottom in ((40, 35), (24, 19), (25, 20)):
                with self.subTest(height=height):
                    resize(t, 80, height)
                    t.wait_for(lambda t: t.row(bottom).startswith("\u255a") and
                               "To move cursor:" in t.row(bottom + 1), what="the chooser's frame")
                    t.settle()
                    self.assertTrue(t.row(1).startswith("\u2554"), t.row(1))
            row = t.wait_for_text("data.bin")
            t.send_keys(*["Down"] * (row - 2), "Enter")
            wait_layout(t)
            self.assertEqual(t.quit(), 0)

    def test_a_menu_stays_open_and_usable(self):
        with Terminal(args=[self.data]) as t:
            wait_layout(t)
            t.send_keys("F10")
            t.settle()
            menu = t.rows()
            resize(t, 80, 45)
            t.wait_for(lambda t: t.row(43) == SEPARATOR, what="the separator")
            # The menu's help line stands on the new last row.
            self.assertEqual(t.row(45), menu[24])
            for n in range(1, 22):
                self.assertEqual(t.row(n)[:80], menu[n - 1][:80], "row %d" % n)
            t.send_keys("Escape")
            t.wait_for(lambda t: t.row(2).startswith("0000000000  "), what="the menu gone")
            self.assertEqual(t.quit(), 0)

    def test_the_help_is_made_for_the_new_height(self):
        next_page = "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT"

        def framed(height):
            def check(t):
                rows = t.rows()
                return (len(rows) == height and "HELP" in rows[0] and
                        rows[-1].startswith("\u2514") and "ESC to Abort" in rows[-1])
            return check

        with Terminal(args=[self.data]) as t:
            wait_layout(t)
            t.send_keys("F1")
            t.wait_for_text("VORA II  File Viewer and Byte Editor", row=2)
            t.send_keys("PageDown")
            t.wait_for_text("THE SCREEN", row=2)
            at_25 = t.rows()
            prompt = t.wait_for_text(next_page)

            # Taller: the frame to the new last row, the page from the same
            # line, its prompt two rows below its text as before.
            resize(t, 80, 40)
            t.wait_for(framed(40), what="the help framed in 40 rows")
            t.settle()
            self.assertEqual(t.rows()[1:prompt], at_25[1:prompt])
            self.assertIn(next_page, t.row(prompt))
            self.assertEqual(t.cell_attr(2, prompt), 0x4F)
            for n in range(prompt + 1, 40):
                self.assertEqual(t.row(n)[1:79].strip(), "", "row %d" % n)

            # Shorter: the prompt on the last row inside the frame, the rest
            # of the page on the next screen.
            resize(t, 80, 24)
            t.wait_for(framed(24), what="the help framed in 24 rows")
            t.settle()
            self.assertEqual(t.rows()[1:20], at_25[1:20])
            self.assertIn(next_page, t.row(23))
            self.assertEqual(t.cell_attr(2, 23), 0x4F)
            t.send_keys("Space")
            t.wait_for(lambda t: t.row(2) == at_25[20], what="the rest of the page")
            t.send_keys("Space")
            t.wait_for_text("KEYS AT A GLANCE", row=2)
            t.send_keys("Escape")
            t.wait_for_no_text("HELP")
            wait_layout(t)
            self.assertEqual(t.quit(), 0)


class WhileStopped(unittest.TestCase):
    def test_a_size_changed_while_stopped_is_laid_out_at_fg(self):
        prompt = "PROMPT$ "
        with TempDir(shared=True) as d:
            d.file("data.bin", bytes(range(256)) * 100)
            with Terminal(vora="/bin/sh", args=["-i"], cwd=d.path,
                          env={"PS1": prompt, "ENV": "/dev/null"}) as t:
                t.wait_for_text(prompt)
                t.send_text("%s data.bin" % vora_path(), settle=False)
                t.send_keys("Enter", settle=False)
                wait_layout(t)
                t.send_keys("C-z")
                t.wait_for(lambda t: "Stopped" in t.text() and "F1 -- Help" not in t.text(),
                           what="the shell's prompt")
                resize(t, 80, 40)
                t.send_text("clear; fg", settle=False)
                t.send_keys("Enter", settle=False)
                wait_layout(t)
                self.assertTrue(t.row(37).startswith("0000000560  "), t.row(37))
                t.send_text("q")
                t.wait_for_text("QUIT")
                t.send_text("y")
                t.wait_for(lambda t: "F1 -- Help" not in t.text() and prompt in t.text(),
                           what="the prompt after the end")


if __name__ == "__main__":
    main()

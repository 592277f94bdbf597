"""The viewer in a real terminal under conditions a user does not plan: the
terminal resized while the program waits for a key, and keys that mean
nothing to it."""

import random
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"


def random_bytes(n, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(n))


def resize(t, width, height):
    t._tmux("resize-window", "-t", "t:0", "-x", str(width), "-y", str(height))
    t.width, t.height = width, height


class Resize(unittest.TestCase):
    def check_main_screen(self, rows):
        """The title line, every hex row, the separator, the status line and
        the key-help line of a 25-row screen, in the left 80 columns."""
        self.assertTrue(rows[0].startswith("VORA II"), rows[0])
        for i in range(21):
            self.assertEqual(rows[1 + i][:10], "%010d" % (16 * i), "hex row %d: %r" % (i, rows[1 + i]))
            self.assertEqual(len(rows[1 + i][12:60].split()), 16, rows[1 + i])
        self.assertEqual(rows[22][:80], "\u2500" * 80)
        self.assertIn("Filename: DATA.BIN", rows[23])
        self.assertIn("Total Length:       5000", rows[23])
        self.assertIn(READY, rows[24])
        self.assertIn("Measured Length:", rows[24])

    def test_shrunk_and_restored_terminal_is_repainted_whole(self):
        with TempDir() as d:
            path = d.file("data.bin", random_bytes(5000, 7))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_for_text("Filename: DATA.BIN", row=24)
                before = t.rows()
                self.check_main_screen(before)

                # Smaller than the program's screen: tmux drops the top rows,
                # so only a repaint brings them back.
                resize(t, 40, 12)
                t.wait_for(lambda term: len(term.rows()) == 12, what="the small window")
                self.assertTrue(t.is_running())
                resize(t, 80, 25)
                t.wait_for(lambda term: term.rows() == before, what="the whole screen repainted")
                self.check_main_screen(t.rows())

                # Larger: laid out anew for the taller screen, in its left
                # 80 columns.
                resize(t, 100, 30)
                t.wait_for(lambda term: term.row(29).startswith("Filename: DATA.BIN"),
                           what="the screen laid out for 30 rows")
                self.assertEqual(t.rows()[:22], [r[:80].ljust(100) for r in before[:22]])

                # And it still takes keys.
                t.send_keys("Down")
                t.wait_for(lambda term: term.status_offset() == 16, what="offset 16 after Down")


class MeaninglessKeys(unittest.TestCase):
    # tmux key, and the program's code for it as its key-code display shows.
    KEYS = [("F11", 633), ("F12", 634), ("IC", 582), ("DC", 583), ("M-z", 544), ("M-j", 536),
            ("BTab", 515), ("a", 97), ("z", 122), ("k", 107), ("5", 53), ("C-b", 2), ("Space", 32)]

    def test_keys_that_mean_nothing_change_nothing(self):
        with TempDir() as d:
            path = d.file("data.bin", random_bytes(5000, 8))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("Right", "Right")
                t.wait_for(lambda term: term.status_offset() == 2, what="offset 2")
                rows, styles = t.rows(), t.styles()
                # "|" shows each key's code on the title line: proof that the
                # program read the key before the screen is compared.
                t.send_text("|")
                for key, code in self.KEYS:
                    with self.subTest(key=key):
                        if len(key) == 1:
                            t.send_text(key)
                        else:
                            t.send_keys(key)
                        t.wait_for_text("VAL: %d " % code, row=1)
                        self.assertEqual(t.rows()[1:], rows[1:])
                        self.assertEqual(t.styles()[1:], styles[1:])
                self.assertTrue(t.is_running())
                self.assertEqual(t.status_offset(), 2)


main()

"""Search in a real terminal on a sparse 6 GiB file: a text across the
4 GiB edge and one past 5 GiB, forward, backward and with the repeat, and
counts that run and stop past 4 GiB."""

import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
GIB = 1 << 30
SIZE = 6 * GIB
ACROSS = 4 * GIB - 3  # "NEEDLE" covers 4 GiB - 3 .. 4 GiB + 2
PAST_FIVE = 5 * GIB + 777
START = 4 * GIB - 100000


def goto(t, offset):
    t.goto("%d" % offset)
    t.wait_offset(offset)


def search(t, text, answers=()):
    """F5, the text, then each answer: a key name or text to type."""
    t.send_keys("F5")
    t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
    t.send_text(text)
    for a in answers:
        if a in ("Tab", "BTab", "Up", "Down"):
            t.send_keys(a)
        else:
            t.send_text(a)
    t.send_keys("Enter")


def close_box(t, text):
    t.wait_for_text(text)
    t.send_keys("Enter")
    t.wait_for_no_text(text)


class SearchPastFourGiB(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        d = self.dir.__enter__()
        self.path = d.sparse("six.bin", SIZE, [(ACROSS, b"NEEDLE"), (PAST_FIVE, b"NEEDLE")])

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_forward_across_the_edge_then_past_five_gib_and_back(self):
        with Terminal(args=[self.path]) as t:
            t.wait_for_text(READY)
            goto(t, START)
            search(t, "NEEDLE")
            t.wait_offset(ACROSS)
            # The hit's line on top, its first bytes under the cursor.
            self.assertIn("NEE", t.row(2)[61:])
            self.assertIn("DLE", t.row(3)[61:])
            t.send_keys("F6")
            t.wait_offset(PAST_FIVE)
            t.send_keys("F9")
            close_box(t, "Direction is now BACKWARDS.")
            t.send_keys("F6")
            t.wait_offset(ACROSS)
            self.assertEqual(t.quit(), 0)

    def test_backward_from_the_end(self):
        with Terminal(args=[self.path]) as t:
            t.wait_for_text(READY)
            t.send_keys("End")
            t.wait_offset(SIZE - 1)
            search(t, "4e 45 45 44 4c 45", ["Tab", "B", "Tab", "Y"])
            t.wait_offset(PAST_FIVE)
            t.send_keys("F6")
            t.wait_offset(ACROSS)
            self.assertEqual(t.quit(), 0)

    def test_counts_run_and_stop_past_four_gib(self):
        with Terminal(args=[self.path]) as t:
            t.wait_for_text(READY)
            goto(t, START)
            # Letters folded: the count answer Y, the case answer N.
            search(t, "needle", ["Tab", "Tab", "Tab", "Y", "Tab", "Tab", "N"])
            close_box(t, '"needle" found 2 times.')
            self.assertEqual(t.status_offset(), START)
            search(t, "NEEDLE", ["Tab", "Tab", "Tab", "Y", "Tab", "2"])
            close_box(t, '"NEEDLE" found 2 times.')
            t.wait_offset(PAST_FIVE)
            self.assertEqual(t.quit(), 0)


class ParallelSearchOfSixteenGiB(unittest.TestCase):
    """Four workers, whatever the machine has: Esc stops them all and the
    cursor stays; a search run to its end finds the hit near the end, and a
    count counts each hit once."""

    SIZE = 16 * GIB
    # The searches that run to a hit scan only the last 256 MiB: holes read
    # slowly on a busy machine, and the Esc is what needs the whole file.
    START = 16 * GIB - 256 * 1024 * 1024
    NEAR_END = 16 * GIB - 10
    # Across two workers' stretches, which begin just past the cursor.
    EDGE = START + 1 + 4 * 1024 * 1024 * 3 - 3

    def test_esc_stops_every_worker_and_the_cursor_stays(self):
        with TempDir() as d:
            path = d.sparse("sixteen.bin", self.SIZE,
                            [(self.EDGE, b"NEEDLE"), (self.NEAR_END, b"NEEDLE")])
            with Terminal(args=[path], env={"VORA_THREADS": "4"}) as t:
                t.wait_for_text(READY)
                goto(t, 1000)
                t.send_keys("F5")
                t.wait_for_text("HIT ENTER ON ANY LINE TO START SEARCH")
                t.send_text("zzz")
                # Enter and Esc in one write: the Esc waits in the terminal
                # while the workers start.
                t._tmux("send-keys", "-t", t.target, "Enter", "Escape")
                t.wait_for_text("Aborted by user.")
                self.assertIn("SEARCHING FORWARD . . . Please Wait.", t.text())
                t.send_keys("Enter")
                t.wait_for_no_text("Aborted by user.")
                self.assertEqual(t.status_offset(), 1000)

                goto(t, self.START)
                search(t, "NEEDLE")
                t.wait_offset(self.EDGE)
                t.send_keys("F6")
                t.wait_offset(self.NEAR_END)
                search(t, "needle", ["Tab", "Tab", "Tab", "Y", "Tab", "Tab", "N"])
                close_box(t, '"needle" found 0 times.')
                goto(t, self.START)
                search(t, "needle", ["Tab", "Tab", "Tab", "Y", "Tab", "Tab", "N"])
                close_box(t, '"needle" found 2 times.')
                self.assertEqual(t.status_offset(), self.START)
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()

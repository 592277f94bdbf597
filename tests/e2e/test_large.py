"""Files of 4 GiB and more in a real terminal: a sparse 6 GiB file opens,
End and Goto reach past 4 GiB."""

import re
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
SIX_GIB = 6 << 30


def status_offset(t):
    m = re.search(r"Offset: +(\d+)", t.row(24))
    return int(m.group(1)) if m else None


def wait_offset(t, want):
    t.wait_for(lambda term: status_offset(term) == want, what="offset %d in the status line" % want)


def goto(t, text):
    t.send_keys("F4")
    t.wait_for_text("Goto Offset")
    t.send_text(text)
    t.send_keys("Enter")


class SixGiB(unittest.TestCase):
    def test_open_end_and_goto_past_four_gib(self):
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB, [((5 << 30) + 16, b"FIVE-GIB")])
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_for_text("Total Length: %d" % SIX_GIB, row=24)
                t.send_keys("End")
                wait_offset(t, SIX_GIB - 1)
                goto(t, "%d" % ((5 << 30) + 16))
                wait_offset(t, (5 << 30) + 16)
                self.assertIn("FIVE-GIB", t.row(2))
                self.assertEqual(t.quit(), 0)


main()

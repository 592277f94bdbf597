"""Files of 4 GiB and more in a real terminal: a sparse 6 GiB file opens,
End and Goto reach past 4 GiB; a 1 TiB file's last row is read whole at 80
columns in both bases; a length changed on disk shows at the next key."""

import os
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
SIX_GIB = 6 << 30


class SixGiB(unittest.TestCase):
    def test_open_end_and_goto_past_four_gib(self):
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB, [((5 << 30) + 16, b"FIVE-GIB")])
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_for_text("Total Length: %d" % SIX_GIB, row=24)
                t.send_keys("End")
                t.wait_offset(SIX_GIB - 1)
                t.goto("%d" % ((5 << 30) + 16))
                t.wait_offset((5 << 30) + 16)
                self.assertIn("FIVE-GIB", t.row(2))
                self.assertEqual(t.quit(), 0)


    def test_percent_of_six_gib_lands_on_the_exact_row(self):
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.goto("50%")
                t.wait_offset(3221225472)
                self.assertTrue(t.row(2).startswith("3221225472  00 00 "), t.row(2))
                t.goto("123456789012345678901234567890")
                t.wait_offset(SIX_GIB - 1)
                self.assertEqual(t.quit(), 0)


class OneTiB(unittest.TestCase):
    def test_last_row_whole_in_both_bases(self):
        size = 1 << 40
        with TempDir() as d:
            path = d.sparse("tera.bin", size, [(size - 2, b"\xabZ")])
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_for_text("Total Length: 1099511627776 Offset:             0", row=24)
                t.send_keys("End")
                t.wait_for_text("1099511627760 00 00 ", row=2)
                self.assertEqual(t.row(2), "1099511627760 " + "00 " * 14 + "AB 5A  "
                                 + "." * 14 + "\u00bdZ ")
                self.assertTrue(t.row(3).startswith("1099511627776 "), t.row(3))
                self.assertIn("Total Length: 1099511627776 Offset: 1099511627775", t.row(24))
                self.assertIn("Measured Length:  1099511627776  ", t.row(25))
                t.send_keys("M-h")
                t.wait_for_text("0FFFFFFFFF0  00 ", row=2)
                self.assertEqual(t.row(2), "0FFFFFFFFF0  " + "00 " * 14 + "AB 5A  "
                                 + "." * 14 + "\u00bdZ  ")
                self.assertIn("Total Length: 10000000000    Offset:  FFFFFFFFFF", t.row(24))
                self.assertEqual(t.quit(), 0)


class ChangedOnDisk(unittest.TestCase):
    def test_length_follows_the_file_at_the_next_key(self):
        with TempDir() as d:
            path = d.file("grow.bin", b"a" * 1000)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("End")
                t.wait_offset(999)
                with open(path, "ab") as f:
                    f.write(b"b" * 99000)
                t.send_keys("End")
                t.wait_offset(99999)
                self.assertIn("Total Length:     100000", t.row(24))
                os.truncate(path, 500)
                t.send_keys("Right")
                t.wait_offset(499)
                self.assertIn("Total Length:        500", t.row(24))
                self.assertTrue(t.row(2).startswith("0000000496  61 61 61 61  "), t.row(2))
                self.assertEqual(t.quit(), 0)


main()

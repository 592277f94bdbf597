"""Writing far into a sparse 6 GiB file in a real terminal: an edit saved
past 5 GiB lands where the screen showed it, a block written across the
4 GiB edge holds the file's bytes (and, when a write fails, exactly those
that reached it), and a hex printout past 5 GiB prints the rows the screen
shows."""

import os
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
FOUR_GIB = 4 << 30
SIX_GIB = 6 << 30


def goto(t, offset):
    t.goto("%d" % offset)
    t.wait_offset(offset)


def bytes_at(path, offset, n):
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read(n)


class EditPastFiveGiB(unittest.TestCase):
    def test_saved_bytes_land_under_the_cursor(self):
        at = (5 << 30) + 40000 + 3
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB, [(at - 3, b"abc"), (at + 1, b"xyz")])
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                goto(t, at)
                self.assertIn("61 62 63 00 78 79 7A", t.row(2))
                t.send_keys("F3")
                t.send_text("4")
                t.send_text("1")
                t.send_keys("Tab")
                t.send_text("Z")
                t.send_keys("Escape")
                t.wait_for_text("2000 Byte Buffer has been modified. SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_no_text("SAVE (Y/N)?")
                t.wait_for_text("61 62 63 41 5A 79 7A", row=2)
                self.assertTrue(t.row(2).startswith("%d  " % (at - 3)), t.row(2))
                self.assertEqual(t.quit(), 0)
            self.assertEqual(bytes_at(path, at - 3, 7), b"abcAZyz")
            self.assertEqual(os.path.getsize(path), SIX_GIB)


class BlockAcrossFourGiB(unittest.TestCase):
    def test_a_length_from_below_the_edge_to_above_it(self):
        start = FOUR_GIB - 1500000
        length = 3000000
        marks = [(start, b"first"), (FOUR_GIB - 2, b"EDGE"), (FOUR_GIB + 1024000, b"later"),
                 (start + length - 4, b"last"), (start + length, b"past")]
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB, marks)
            target = os.path.join(d.path, "block.bin")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                goto(t, start)
                t.send_keys("M-c")
                t.wait_for_text("Enter length to write:")
                t.send_text("%d" % length)
                t.send_keys("Enter")
                t.wait_for_text("Enter Filename to write to:")
                t.send_text(target)
                t.send_keys("Enter")
                t.wait_for_text("%d bytes written to file: %s" % (length, target))
                t.send_keys("Enter")
                t.wait_for_no_text("bytes written")
                self.assertEqual(t.status_offset(), start)
                self.assertEqual(t.quit(), 0)
            with open(target, "rb") as f:
                block = f.read()
            self.assertEqual(len(block), length)
            self.assertEqual(block, bytes_at(path, start, length))
            self.assertEqual(block[:5], b"first")
            self.assertEqual(block[-4:], b"last")

    def test_a_write_that_fails_part_way_keeps_what_reached_the_target(self):
        # The second write (after 1 MiB) takes 1000 bytes, then the disk
        # is full: the target holds "old" and exactly those bytes.
        start = FOUR_GIB - 1500000
        reached = (1 << 20) + 1000
        marks = [(start, b"first"), (FOUR_GIB - 2, b"EDGE"), (start + reached - 4, b"last")]
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB, marks)
            target = d.file("block.bin", b"old")
            with Terminal(args=[path], env={"VORA_FAULTS": "write 2 28 1000"}) as t:
                t.wait_for_text(READY)
                goto(t, start)
                t.send_keys("M-c")
                t.wait_for_text("Enter length to write:")
                t.send_text("3000000")
                t.send_keys("Enter")
                t.wait_for_text("Enter Filename to write to:")
                t.send_text(target)
                t.send_keys("Enter")
                t.wait_for_text("Overwrite, Append or Quit (O/A/Q) ?")
                t.send_text("A")
                t.send_keys("Enter")
                t.wait_for_text("Could not write buffer in Cut Function!")
                t.send_keys("Escape")
                t.wait_for_text("%d bytes of the block reached the file." % reached)
                self.assertNotIn("bytes written", t.text())
                t.send_keys("Enter")
                t.wait_for_no_text("reached the file")
                self.assertEqual(t.status_offset(), start)
                self.assertEqual(t.quit(), 0)
            with open(target, "rb") as f:
                kept = f.read()
            self.assertEqual(len(kept), 3 + reached)
            self.assertEqual(kept, b"old" + bytes_at(path, start, reached))
            self.assertEqual(kept[-4:], b"last")


class PrintPastFiveGiB(unittest.TestCase):
    def test_the_printed_lines_are_the_rows_on_the_screen(self):
        at = (5 << 30) + 123456
        marks = [(at - 16 * 3, bytes(range(256)) * 2)]
        with TempDir() as d:
            path = d.sparse("six.bin", SIX_GIB, marks)
            out = os.path.join(d.path, "print.txt")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                goto(t, at)
                top = at - at % 16
                t.wait_for_text("%d  " % top, row=2)
                rows = [t.row(y)[:77] for y in range(2, 23)]
                t.send_keys("M-p")
                t.wait_for_text("Enter Filename to print into (or PRN for printer):")
                t.send_keys("BSpace", "BSpace", "BSpace")
                t.send_text(out)
                t.send_keys("Enter")
                t.wait_for_text("Enter number of pages into file to print (0 to exit):")
                t.send_keys("BSpace")
                t.send_text("1")
                t.send_keys("Enter")
                t.wait_for_text("Print Complete")
                t.send_keys("Enter")
                t.wait_for_no_text("Print Complete")
                self.assertEqual(t.quit(), 0)
            with open(out, "rb") as f:
                # Code page 437 as the screen shows it, 0x7F's glyph too.
                lines = f.read().decode("cp437").replace("\x7f", "\u2302").split("\r\n")
            self.assertIn("Filesize: %d" % SIX_GIB, lines[5])
            self.assertEqual(lines[11:11 + len(rows)], rows)


if __name__ == "__main__":
    main()

"""Help, drive space and printing in a real terminal: F1 pages through the
program's own help text, Ctrl-F shows the free space of a drive as it
changes, Alt-P prints the view into a file."""

import os
import re
import tempfile
import time
import unittest

from tmuxharness import Terminal, TempDir, main

READY = "F1 -- Help"
NEXT_PAGE = "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT"
LAST_PAGE = "HIT ANY KEY to EXIT"
# The first words of every page of the help text, in order.
PAGES = ["VORA II  File Viewer and Byte Editor", "THE SCREEN", "KEYS AT A GLANCE",
         "THE MENU BAR (F10)", "THE LIST VIEW (F7)", "THE PROGRAMMER'S CODE BOX (/)",
         "SEARCHING (F5, F6, F9)", "WHERE A SEARCH LOOKS", "CHANGING BYTES (F3)",
         "UNDO, INSERT AND DELETE (F3, Alt-U)",
         "COMPARING TWO SLOTS (Alt-D)", "THE MARK AND WRITING A BLOCK (F8, Alt-C)", "PRINTING (Alt-P)",
         "BOOKMARKS (Alt-M, Alt-B)", "TRANSLATION TABLES",
         "RECORD FIELDS FROM A COPYBOOK (Alt-F)", "OPENING FILES (F2, Ctrl-N)",
         "FREE DRIVE SPACE (Ctrl-F)"]


def settled_rows(t):
    """The screen once it has stopped changing."""
    rows = t.rows()
    while True:
        time.sleep(0.15)
        again = t.rows()
        if again == rows:
            return rows
        rows = again


class Help(unittest.TestCase):
    def test_f1_pages_through_the_help_beside_the_program(self):
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(256)))
            # A help file in the current directory is not the program's.
            d.file("RIDADE.HLP", "<<General>>\nDECOY HELP TEXT\n<<END>>\n")
            with Terminal(args=[path], cwd=d.path) as t:
                t.wait_for_text(READY)
                before = settled_rows(t)
                t.send_keys("F1")
                t.wait_for_text(PAGES[0])
                self.assertIn("HELP", t.row(1))
                self.assertIn("ESC to Abort", t.row(25))
                n = t.wait_for_text(NEXT_PAGE)
                self.assertLessEqual(n, 24)
                self.assertEqual(t.cell_attr(2, n), 0x4F)  # white on red
                t.send_keys("PageDown")
                t.wait_for_text(PAGES[1])
                self.assertFalse(any(PAGES[0] in r for r in t.rows()))
                t.send_keys("Escape")
                t.wait_for_no_text("HELP")
                t.wait_for(lambda t: t.rows() == before, what="the screen as before")
                self.assertFalse(any("DECOY" in r for r in t.rows()))

    def test_every_page_fits_and_the_last_key_closes(self):
        with TempDir() as d:
            path = d.file("data.bin", b"x" * 10)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F1")
                for i, first in enumerate(PAGES):
                    t.wait_for_text(first)
                    prompt = NEXT_PAGE if i + 1 < len(PAGES) else LAST_PAGE
                    n = t.wait_for_text(prompt)
                    rows = t.rows()
                    # Text stays inside the frame: the frame's columns and
                    # its bottom row are untouched.
                    self.assertTrue(all(r[0] == "\u2502" and r[79] == "\u2502" for r in rows[1:24]),
                                    t.screen_dump())
                    self.assertTrue(rows[24].startswith("\u2514"), t.screen_dump())
                    self.assertLessEqual(n, 24)
                    t.send_keys("Space")
                t.wait_for_no_text("HELP")
                t.wait_for_text(READY)


def same_device_dir():
    """A directory on the file system of "/", the drive C: of the program."""
    root = os.stat("/").st_dev
    for cand in (tempfile.gettempdir(), os.getcwd(), os.path.expanduser("~")):
        try:
            if os.stat(cand).st_dev == root and os.access(cand, os.W_OK):
                return cand
        except OSError:
            pass
    return None


def free_bytes(t):
    for r in t.rows():
        m = re.search(r"The drive C: has (\d+) bytes available", r)
        if m:
            return int(m.group(1))
    return None


class DriveSpace(unittest.TestCase):
    def test_ctrl_f_follows_the_free_space_of_c(self):
        base = same_device_dir()
        if base is None:
            self.skipTest("no writable directory on the root file system")
        with TempDir() as d, tempfile.TemporaryDirectory(dir=base) as big_dir:
            path = d.file("data.bin", b"x" * 10)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                before = settled_rows(t)
                t.send_keys("C-f")
                t.wait_for_text("DRIVE SPACE FREE")
                t.wait_for_text("Enter drive letter to show free space (except A or B)")
                t.wait_for(lambda t: free_bytes(t) is not None, what="the line of drive C:")
                line = next(r for r in t.rows() if "The drive C:" in r)
                self.assertRegex(line, r"has \d{10,} bytes available")
                first = free_bytes(t)
                size = 64 << 20
                with open(os.path.join(big_dir, "big.bin"), "wb") as f:
                    f.write(b"\xAA" * size)
                    f.flush()
                    os.fsync(f.fileno())
                # Other programs may write or free space meanwhile: the shown
                # figure must follow the disk's own, whatever it is now.
                def follows_the_disk(t):
                    shown = free_bytes(t)
                    if shown is None or shown == first:
                        return False
                    st = os.statvfs(base)
                    return abs(shown - st.f_bavail * st.f_frsize) < size // 4
                t.wait_for(follows_the_disk, what="the free space shown anew")
                # A, a non-letter, back to C.
                t.send_text("a")
                t.wait_for_text("The drive C: has")
                t.send_text("9")
                t.wait_for_text("Could not obtain size drive 9:")
                t.send_text("c")
                t.wait_for_text("The drive C: has")
                t.send_keys("Escape")
                t.wait_for_no_text("DRIVE SPACE FREE")
                t.wait_for(lambda t: t.rows() == before, what="the screen as before")


class Printing(unittest.TestCase):
    def test_alt_p_prints_hex_pages_into_a_file(self):
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(100)))
            with Terminal(args=[path], cwd=d.path) as t:
                t.wait_for_text(READY)
                t.send_keys("M-p")
                t.wait_for_text("PRINT HEX VIEW")
                t.wait_for_text("Enter Filename to print into (or PRN for printer):")
                t.send_text("out.txt")
                t.send_keys("Enter")
                t.wait_for_text("Enter number of pages into file to print (0 to exit):")
                t.send_text("2")
                t.send_keys("Enter")
                t.wait_for_text("Print Complete")
                t.send_keys("Space")
                t.wait_for_no_text("PRINT HEX VIEW")
            with open(os.path.join(d.path, "out.txt"), "rb") as f:
                out = f.read()
        self.assertTrue(out.endswith(b"\r\n\x0c"))
        pages = out.split(b"\x0c")[:-1]
        self.assertEqual(len(pages), 2)
        first = pages[0].split(b"\r\n")[:-1]
        second = pages[1].split(b"\r\n")[:-1]
        self.assertEqual(len(first), 11 + 48)
        self.assertEqual(len(second), 7 + 49)
        self.assertNotIn(b"\n", b"".join(first + second))
        self.assertRegex(first[5], rb"^Filename    : .*DATA\.BIN    Filesize: 100$")
        self.assertEqual(first[7], b"Page:1 of 2")
        self.assertEqual(second[3], b"Page:2 of 2")
        self.assertEqual(first[11], b"0000000000  " + b"".join(b"%02X " % i for i in range(16))
                         + b" " + b"." * 16)
        self.assertEqual(first[17], b"0000000096  60 61 62 63 " + b" " * 37 + b"`abc")
        self.assertEqual(second[-1], b"0000000100" + b" " * 51)

    def test_list_view_print_and_a_missing_spooler(self):
        with TempDir() as d:
            path = d.file("notes.txt", b"first line\r\n\tsecond\nthird\n")
            empty_bin = os.path.join(d.path, "bin")
            os.mkdir(empty_bin)
            with Terminal(args=[path], cwd=d.path, env={"PATH": empty_bin}) as t:
                t.wait_for_text(READY)
                t.send_keys("F7")
                t.wait_for_text("    second")
                t.send_keys("M-p")
                t.wait_for_text("PRINT LIST VIEW")
                t.send_text("list.txt")
                t.send_keys("Enter")
                t.wait_for_text("Print Complete")
                t.send_keys("Space")
                t.wait_for_no_text("Print Complete")
                # PRN without a spooler on the PATH: an error, not success.
                t.send_keys("M-p")
                t.wait_for_text("PRINT LIST VIEW")
                t.send_keys("Enter")
                t.wait_for_text("Could not start the print spooler (lp)!")
                t.send_keys("Escape")
                t.wait_for_no_text("PRINT LIST VIEW")
                t.wait_for_text("    second")
            with open(os.path.join(d.path, "list.txt"), "rb") as f:
                out = f.read()
        lines = out.split(b"\r\n")
        self.assertEqual(lines[7], b"Page:1 of 1")
        self.assertEqual(lines[9], b"")
        self.assertEqual(lines[10:13], [b"first line", b"    second", b"third"])
        self.assertEqual(lines[13:31], [b""] * 18)
        self.assertEqual(lines[31], b"\x0c")


main()

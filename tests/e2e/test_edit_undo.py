"""Undo and redo, insert and delete in the byte editor in a real terminal,
the saves of a changed length and the last save taken back, bytes on disk
checked."""

import os
import unittest

from tmuxharness import Terminal, TempDir, main

READY = "F1 -- Help"
SOURCE = bytes(range(256)) * 4


def contents(path):
    with open(path, "rb") as f:
        return f.read()


class EditUndo(unittest.TestCase):
    def test_backspace_and_ctrl_r_take_back_and_make_again(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.send_text("4142")
                t.wait_for_text("0000000000  41 42 02", row=2)
                t.send_keys("BSpace")
                t.wait_for_text("0000000000  41 01 02", row=2)
                t.send_keys("BSpace")
                t.wait_for_text("0000000000  00 01 02", row=2)
                t.send_keys("C-r")
                t.wait_for_text("0000000000  41 01 02", row=2)
                t.send_keys("Escape")
                t.wait_for_text("1024 Byte Buffer has been modified. SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_no_text("SAVE (Y/N)?")
            want = bytearray(SOURCE)
            want[0] = 0x41
            self.assertEqual(contents(path), bytes(want))

    def test_every_change_undone_asks_nothing(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.send_text("ff")
                t.send_keys("DC")
                t.wait_for_text("0000000000  FF 02 03", row=2)
                t.send_keys("BSpace")
                t.send_keys("BSpace")
                t.wait_for_text("0000000000  00 01 02", row=2)
                t.send_keys("Escape")
                t.wait_for_text(READY)
                self.assertNotIn("SAVE", t.text())
            self.assertEqual(contents(path), SOURCE)

    def test_insert_grows_the_file_and_alt_u_takes_it_back(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            os.chmod(path, 0o640)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.send_keys("Right")
                t.send_keys("IC")
                t.wait_for_text(" INS ", row=23)
                t.send_text("aabbcc")
                t.wait_for_text("0000000000  00 AA BB CC 01", row=2)
                t.send_keys("Escape")
                t.wait_for_text("File grows by 3 bytes. SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_text("Total Length:       1027")
                self.assertEqual(contents(path), SOURCE[:1] + b"\xaa\xbb\xcc" + SOURCE[1:])
                self.assertEqual(os.stat(path).st_mode & 0o7777, 0o640)
                self.assertEqual(sorted(os.listdir(d.path)), ["data.bin"])
                t.send_keys("M-u")
                t.wait_for_text("Undo the last save of 3 bytes at 1 (Y/N)?")
                t.send_text("y")
                t.wait_for_text("Total Length:       1024")
                self.assertEqual(contents(path), SOURCE)
                t.send_keys("M-u")
                t.wait_for_text("No save to undo.")
                t.send_keys("Enter")
                t.wait_for_no_text("No save to undo.")

    def test_delete_shrinks_the_file(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("Down")
                t.send_keys("F3")
                t.send_keys("DC")
                t.wait_for_text("0000000016  11 12 13", row=3)
                t.send_keys("Escape")
                t.wait_for_text("File shrinks by 1 byte. SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_text("Total Length:       1023")
            self.assertEqual(contents(path), SOURCE[:16] + SOURCE[17:])

    def test_alt_u_after_a_save_in_place(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.send_text("77")
                t.send_keys("Escape")
                t.wait_for_text("SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_text("0000000000  77 01", row=2)
                self.assertEqual(contents(path)[0], 0x77)
                t.send_keys("M-u")
                t.wait_for_text("Undo the last save of 1 bytes at 0 (Y/N)?")
                t.send_text("y")
                t.wait_for_text("0000000000  00 01", row=2)
            self.assertEqual(contents(path), SOURCE)

    def test_a_file_with_other_links_keeps_its_length(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            os.link(path, os.path.join(d.path, "twin.bin"))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.send_keys("DC")
                t.wait_for_text("The file has other hard links: its length cannot change.")
                t.send_keys("Enter")
                t.wait_for_no_text("hard links")
                t.send_keys("Escape")
                t.wait_for_text(READY)
            self.assertEqual(contents(path), SOURCE)


if __name__ == "__main__":
    main()

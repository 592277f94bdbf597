"""The byte editor's save guard in a real terminal: a save goes ahead after a
touch, after a save from another slot and a second time in the same view;
a file renamed over the open one is refused and left as it is."""

import os
import unittest

from tmuxharness import Terminal, TempDir, main

READY = "F1 -- Help"
SOURCE = bytes(range(256)) * 4
CHANGED = "The file changed on disk since it was read: nothing saved."
OTHER_FILE = "Another file now has this name: nothing saved; it is shown now."


def contents(path):
    with open(path, "rb") as f:
        return f.read()


def touch(path):
    later = os.stat(path).st_mtime_ns + 5 * 10**9
    os.utime(path, ns=(later, later))


def edit_and_save(t, keys, text, meanwhile=None):
    """F3, the keys and text typed in the editor, Esc and Y: the save;
    meanwhile runs while the question waits."""
    t.send_keys("F3")
    t.send_keys(*keys)
    t.send_text(text)
    t.send_keys("Escape")
    t.wait_for_text("Byte Buffer has been modified. SAVE (Y/N)?")
    if meanwhile:
        meanwhile()
    t.send_text("y")
    t.wait_for_no_text("SAVE (Y/N)?")


class SaveGuard(unittest.TestCase):
    def test_touches_and_a_second_save_in_the_same_view(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                touch(path)
                edit_and_save(t, [], "a1")
                t.wait_for_text("0000000000  A1 01 02", row=2)
                edit_and_save(t, ["Right"], "a2", meanwhile=lambda: touch(path))
                t.wait_for_text("0000000000  A1 A2 02", row=2)
                self.assertNotIn(CHANGED, t.text())
            want = bytearray(SOURCE)
            want[0:2] = b"\xa1\xa2"
            self.assertEqual(contents(path), bytes(want))

    def test_after_a_save_from_another_slot(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            same = os.path.join(d.path, "same.bin")
            os.link(path, same)  # the second slot's name for the same file
            with Terminal(args=[path, same]) as t:
                t.wait_for_text("Filename: DATA.BIN", row=24)
                t.send_text("+")
                t.wait_for_text("Filename: SAME.BIN", row=24)
                edit_and_save(t, ["Down"], "b1")
                t.send_text("-")
                t.wait_for_text("Filename: DATA.BIN", row=24)
                edit_and_save(t, [], "a1")
                t.wait_for_text("0000000000  A1 01 02", row=2)
                self.assertNotIn(CHANGED, t.text())
            want = bytearray(SOURCE)
            want[0] = 0xA1
            want[16] = 0xB1
            self.assertEqual(contents(path), bytes(want))

    def test_a_file_renamed_over_the_open_one_is_left_as_it_is(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            kept = os.path.join(d.path, "kept.bin")
            os.link(path, kept)  # the file that was read, by another name
            other = bytes(0x20 + i % 64 for i in range(len(SOURCE)))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                # Same length and same times: only its identity differs.
                st = os.stat(path)
                replacement = d.file("other.bin", other)
                os.utime(replacement, ns=(st.st_atime_ns, st.st_mtime_ns))
                os.rename(replacement, path)
                t.send_keys("F3")
                t.send_text("41")
                t.send_keys("Escape")
                t.wait_for_text(OTHER_FILE)
                self.assertNotIn("SAVE (Y/N)?", t.text())
                t.send_keys("Escape")
                t.wait_for_no_text(OTHER_FILE)
                # The slot shows the file the name leads to now.
                t.wait_for_text("0000000000  20 21 22", row=2)
            self.assertEqual(contents(path), other)
            self.assertEqual(contents(kept), SOURCE)


if __name__ == "__main__":
    main()

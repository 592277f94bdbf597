"""Editing and output in a real terminal: bytes overwritten and saved, a
block written to another file, a translation table loaded."""

import os
import subprocess
import time
import unittest

from tmuxharness import Terminal, TempDir, main

READY = "F1 -- Help"
SOURCE = bytes(range(256)) * 4


def differing_bytes(a, b):
    """cmp -l of two files: {offset: (old, new)}, offsets from 0."""
    r = subprocess.run(["cmp", "-l", a, b], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = {}
    for line in r.stdout.decode().splitlines():
        pos, old, new = line.split()
        out[int(pos) - 1] = (int(old, 8), int(new, 8))
    return out


def wait_for_file(path, want, timeout=5.0):
    deadline = time.monotonic() + timeout
    while True:
        with open(path, "rb") as f:
            data = f.read()
        if data == want or time.monotonic() > deadline:
            return data
        time.sleep(0.05)


class ByteEditor(unittest.TestCase):
    def test_typed_bytes_are_saved_and_nothing_else(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            original = d.file("original.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("Down", "Right")  # offset 17
                t.send_keys("F3")
                t.send_text("c3")
                t.send_keys("Tab")
                t.send_text("Hi")
                t.send_keys("Tab")
                t.send_text("7")
                t.send_keys("Down")
                t.send_text("e")
                t.send_keys("Escape")
                t.wait_for_text("1024 Byte Buffer has been modified. SAVE (Y/N)?")
                t.send_text("y")
                t.wait_for_no_text("SAVE (Y/N)?")
                # The view shows the saved bytes.
                t.wait_for_text("0000000016  10 C3 48 69 74", row=3)
                want = bytearray(SOURCE)
                want[17:21] = b"\xc3Hi\x74"
                want[36] = 0x2E
                wait_for_file(path, bytes(want))
                self.assertEqual(differing_bytes(original, path),
                                 {17: (0x11, 0xC3), 18: (0x12, ord("H")), 19: (0x13, ord("i")),
                                  20: (0x14, 0x74), 36: (0x24, 0x2E)})

    def test_declined_save_leaves_the_file(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.send_text("ff")
                t.send_keys("Escape")
                t.wait_for_text("SAVE (Y/N)?")
                t.send_text("n")
                t.wait_for_text("File unchanged.")
                t.send_keys("Enter")
                t.wait_for_no_text("File unchanged.")
                t.wait_for_text("0000000000  00 01 02", row=2)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), SOURCE)

    def test_a_file_cut_short_on_disk_is_not_written(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE * 8)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F4")
                t.wait_for_text("Goto Offset")
                t.send_text("5000")
                t.send_keys("Enter")
                t.wait_for_text("Offset:       5000")
                os.truncate(path, 100)  # another program
                t.send_keys("F3")
                t.send_text("41")
                t.send_keys("Escape")
                t.wait_for_text("The file changed on disk since it was read: nothing saved.")
                self.assertNotIn("SAVE (Y/N)?", t.text())
                t.send_keys("Escape")
                t.wait_for_no_text("changed on disk")
            with open(path, "rb") as f:
                self.assertEqual(f.read(), SOURCE[:100])

    def test_read_only_file_is_not_edited(self):
        with TempDir(shared=True) as d:
            path = d.file("data.bin", SOURCE)
            os.chmod(path, 0o444)
            with Terminal(args=[path], unprivileged=True) as t:
                t.wait_for_text("File could only be opened for READ")
                t.send_keys("Enter")
                t.wait_for_text(READY)
                t.send_keys("F3")
                t.wait_for_text("File was opened for READ only")


class BlockWriter(unittest.TestCase):
    def test_end_writes_the_tail_of_the_file(self):
        with TempDir() as d:
            data = bytes((i * 7 + i // 251) & 0xFF for i in range(100000))
            path = d.file("data.bin", data)
            target = os.path.join(d.path, "tail.bin")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("PageDown", "Down", "Right", "Right")  # offset 336 + 16 + 2
                t.wait_for_text("Offset:        354")
                t.send_keys("M-c")
                t.wait_for_text("Enter length to write:")
                t.send_text("END")
                t.send_keys("Enter")
                t.wait_for_text("Enter Filename to write to:")
                t.send_text(target)
                t.send_keys("Enter")
                t.wait_for_text("99646 bytes written to file: " + target)
                t.send_keys("Enter")
                t.wait_for_no_text("bytes written")
            tail = subprocess.run(["tail", "-c", str(len(data) - 354), path],
                                  stdout=subprocess.PIPE, check=True).stdout
            with open(target, "rb") as f:
                self.assertEqual(f.read(), tail)

    def test_full_disk_is_reported(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            target = d.file("full.bin", b"old")
            # The disk is full at the program's first write.
            with Terminal(args=[path], env={"VORA_FAULTS": "write 1 28"}) as t:
                t.wait_for_text(READY)
                t.send_keys("M-c")
                t.wait_for_text("Enter length to write:")
                t.send_text("END")
                t.send_keys("Enter")
                t.wait_for_text("Enter Filename to write to:")
                t.send_text(target)
                t.send_keys("Enter")
                t.wait_for_text("Overwrite, Append or Quit (O/A/Q) ?")
                t.send_text("O")
                t.send_keys("Enter")
                t.wait_for_text("Could not write buffer in Cut Function!")
                t.send_keys("Escape")
                t.wait_for_text("0 bytes of the block reached the file.")
                self.assertNotIn("bytes written", t.text())
                t.send_keys("Enter")
                t.wait_for_no_text("reached the file")
                t.wait_for_text(READY)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"")

    def test_no_such_directory(self):
        with TempDir() as d:
            path = d.file("data.bin", SOURCE)
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("M-c")
                t.wait_for_text("Enter length to write:")
                t.send_text("10")
                t.send_keys("Enter")
                t.send_text(os.path.join(d.path, "none", "out.bin"))
                t.send_keys("Enter")
                t.wait_for_text("Could not open file for writing!")
            self.assertEqual(sorted(os.listdir(d.path)), ["data.bin"])


class TableLoader(unittest.TestCase):
    def test_loaded_table_changes_the_character_column(self):
        with TempDir() as d:
            path = d.file("data.bin", b"ABCDabcd")
            # A shown as Z, B as Y; the rest as themselves.
            lines = [str(i) for i in range(256)]
            lines[65], lines[66] = "90", "89 remark"
            table = d.file("table.txt", "\r\n".join(lines) + "\r\n")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("M-l")
                t.wait_for_text("Enter table filename to load:")
                t.send_text(table)
                t.send_keys("Enter")
                t.wait_for_text("Found 256 entries. Table successfully loaded.")
                t.send_keys("Enter")
                t.wait_for_no_text("Table successfully loaded.")
                self.assertIn("ABCDabcd", t.row(2))
                t.send_keys("M-t")
                t.wait_for_text("Using table")
                t.wait_for_text("ZYCDabcd", row=2)
                self.assertIn("41 42 43 44", t.row(2))


main()

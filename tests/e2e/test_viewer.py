"""The viewer in a real terminal: the hex dump against an independent dump,
the status line as the cursor moves, colours of the cursor and the mark, the
code box, the EBCDIC column, the DOS shell and quitting."""

import os
import random
import subprocess
import unittest

from tmuxharness import TempDir, Terminal, main

READY = "F1 -- Help"
CURSOR = 0x4F  # white on red
MARK = 0x2F  # white on green
PLAIN = 0x17  # light grey on blue


def random_bytes(n, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(n))


def xxd_lines(path, count):
    """(offset, [hex bytes]) of the first count lines of xxd's dump."""
    out = subprocess.run(["xxd", "-g1", "-c16", "-l", str(16 * count), path],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    lines = []
    for line in out.splitlines():
        offset, rest = line.split(":", 1)
        lines.append((int(offset, 16), rest[1:48].split()))
    return lines


class HexDump(unittest.TestCase):
    def test_first_screen_matches_an_independent_dump(self):
        with TempDir() as d:
            path = d.file("random.bin", random_bytes(5000, 1))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_for_text("Filename: RANDOM.BIN", row=24)
                rows = t.rows()
                for i, (offset, hexes) in enumerate(xxd_lines(path, 21)):
                    row = rows[1 + i]
                    self.assertEqual(int(row[0:10]), offset, row)
                    self.assertEqual(row[12:60].split(), [h.upper() for h in hexes], row)
                    # Printable ASCII shows as itself, control codes as dots.
                    for k, h in enumerate(hexes):
                        b = int(h, 16)
                        if 0x20 <= b < 0x7F:
                            self.assertEqual(row[61 + k], chr(b), row)
                        elif b < 0x20:
                            self.assertEqual(row[61 + k], ".", row)
                self.assertIn("Total Length:       5000    Offset:          0", t.row(24))
                self.assertEqual(t.quit(), 0)

    def test_character_column_shows_printable_bytes(self):
        with TempDir() as d:
            path = d.file("text.bin", b"Hello, terminal!\x00\x01\x1f ABC")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_for_text("Hello, terminal! ", row=2)
                self.assertEqual(t.row(3)[61:68], "... ABC")
                t.quit()


class Movement(unittest.TestCase):
    def test_keys_move_the_offset_in_the_status_line(self):
        with TempDir() as d:
            path = d.file("moves.bin", random_bytes(100000, 2))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.wait_offset(0)
                steps = [("Right", 1), ("Right", 2), ("Down", 18), ("Left", 17), ("Up", 1),
                         ("PageDown", 336), ("PageDown", 672), ("PageUp", 336),
                         ("End", 99999), ("Home", 0)]
                for key, want in steps:
                    t.send_keys(key)
                    t.wait_offset(want)
                # The window follows a PgDn: its top line starts there.
                t.send_keys("PageDown")
                t.wait_offset(336)
                self.assertTrue(t.row(2).startswith("0000000336  "), t.row(2))
                self.assertEqual(t.quit(), 0)

    def test_cursor_is_red_and_the_mark_green(self):
        with TempDir() as d:
            path = d.file("marks.bin", random_bytes(1000, 3))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                self.assertEqual(t.cell_attr(13, 2), CURSOR)
                self.assertEqual(t.cell_attr(62, 2), CURSOR)
                t.send_keys("Right", "Right")
                t.wait_offset(2)
                t.wait_for(lambda term: term.cell_attr(19, 2) == CURSOR, what="cursor at byte 2")
                self.assertEqual(t.cell_attr(13, 2), MARK)
                self.assertEqual(t.cell_attr(62, 2), MARK)
                self.assertEqual(t.cell_attr(16, 2), PLAIN)
                self.assertIn("Measured Length:          3", t.row(25))
                t.quit()


class Boxes(unittest.TestCase):
    def test_code_box_and_byte_order(self):
        with TempDir() as d:
            path = d.file("words.bin", b"\x41\x42\x43\x44" + bytes(100))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_text("/")
                t.wait_for_text("Processor:  INTEL")
                t.wait_for_text("SIGNED WORD      :  16961")
                t.wait_for_text("UNSIGNED DWORD   :  1145258561")
                t.wait_for_text("Hit P to Change Processor")
                t.send_text("p")
                t.wait_for_text("Processor:  MOTOROLA")
                t.wait_for_text("UNSIGNED DWORD   :  1094861636")
                t.send_text("/")
                t.wait_for_no_text("Processor:")
                t.quit()

    def test_ebcdic_column_with_alt_e(self):
        with TempDir() as d:
            # "HELLO 123" in EBCDIC.
            path = d.file("ebcdic.bin", bytes([0xC8, 0xC5, 0xD3, 0xD3, 0xD6, 0x40, 0xF1, 0xF2, 0xF3]))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("M-e")
                t.wait_for_text("HELLO 123", row=2)
                t.wait_for_text(" Using table ", row=23)
                self.assertEqual(t.row(23).index(" Using table "), 33)
                self.assertTrue(t.row(2)[12:38].startswith("C8 C5 D3 D3 D6 40 F1 F2 F3"))
                t.send_keys("M-e")
                t.wait_for_no_text("Using table")
                t.quit()


class Program(unittest.TestCase):
    def test_dos_shell_gives_the_whole_screen_back(self):
        with TempDir() as d:
            path = d.file("shell.bin", random_bytes(2000, 4))
            marker = os.path.join(d.path, "ran")
            env = {"COMSPEC": "/bin/sh", "ENV": ""}
            with Terminal(args=[path], env=env) as t:
                t.wait_for_text(READY)
                t.send_keys("Right", "Down")
                t.wait_offset(17)
                before = t.rows()
                t.send_keys("M-s")
                t.wait_for_text("Shell to DOS (Y/N) ?")
                t.send_text("y")
                t.wait_for_no_text(READY)
                t.send_text('echo "$PROMPT" > %s; exit\n' % marker)
                t.wait_for_text(READY)
                t.wait_for(lambda term: term.rows() == before, what="the screen as before the shell")
                with open(marker) as f:
                    self.assertEqual(f.read().strip(), "[VORA SHELL]$p$g")
                self.assertEqual(t.quit(), 0)

    def test_quit_asks_and_no_goes_on(self):
        with TempDir() as d:
            path = d.file("leave.bin", b"abc")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_text("q")
                t.wait_for_text("Are you sure you want to QUIT (Y/N) ?")
                t.send_text("n")
                t.wait_for_no_text("QUIT")
                self.assertTrue(t.is_running())
                t.send_keys("M-x")
                t.wait_for_text("Are you sure you want to QUIT (Y/N) ?")
                t.send_text("y")
                self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    main()

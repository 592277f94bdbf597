"""The menu bar and the list view in a real terminal: F10 draws the bar and
its pull-downs with box glyphs and colours, every entry does what its hot
key does, and F7 shows a text file line by line."""

import re
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from tmuxharness import Terminal, TempDir, main

READY = "F1 -- Help"
TITLE = "VORA II  File Viewer and Byte Editor"
BAR = "  File  Edit  Search  View  Translate  Util  Help  "
YELLOW, RED, GREY = 14, 4, 7

# Bar item: first letter column, pull-down's left frame column, width, height.
LAYOUT = [
    ("File", 3, 2, 23, 7),
    ("Edit", 9, 8, 37, 8),
    ("Search", 15, 14, 34, 8),
    ("View", 23, 22, 33, 9),
    ("Translate", 29, 28, 28, 6),
    ("Util", 40, 39, 29, 4),
    ("Help", 46, 45, 22, 5),
]

# Every option: (bar item, option, the keys that do the same without the
# menu: tmux key names, or ("text", literal)). Left out: the separator.
HOT_KEYS = [
    (1, 1, ["C-n"]), (1, 2, ["F2"]), (1, 3, ["M-p"]), (1, 4, ["M-s"]), (1, 5, ["M-x"]),
    (2, 1, ["F3"]), (2, 2, ["M-c"]), (2, 3, ["F8"]), (2, 5, ["M-r"]),
    (3, 1, ["F5"]), (3, 2, ["F6"]), (3, 3, ["F9"]),
    (4, 1, [("text", "+")]), (4, 2, [("text", "-")]), (4, 3, ["F4"]), (4, 4, ["F7"]),
    (4, 5, [("text", "/")]), (4, 6, ["M-m"]), (4, 7, ["M-b"]),
    (5, 1, ["M-t"]), (5, 2, ["M-e"]), (5, 3, ["M-h"]), (5, 4, ["M-l"]),
    (6, 1, [("text", "~")]), (6, 2, ["C-f"]),
    (7, 1, ["F1"]), (7, 2, ["F1"]), (7, 3, ["M-a"]),
]
# Screens that show changing numbers (free space, free memory).
DIGITS_VARY = {(6, 2), (7, 3)}

TEXT_LINES = ["first line", "\tsecond", "third\r", "fourth " + "x" * 90]


def press(t, keys):
    for k in keys:
        if isinstance(k, tuple):
            t.send_text(k[1])
        else:
            t.send_keys(k)


def menu_keys(bar, option):
    return ["F10"] + ["Right"] * (bar - 1) + ["Enter"] + ["Down"] * (option - 1) + ["Enter"]


def settled(t, normalise=lambda s: s, quiet=0.25, timeout=8.0):
    """The screen once it has stopped changing (and the menu bar is gone)."""
    deadline = time.monotonic() + timeout
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        rows = [normalise(r) for r in t.rows()]
        if rows != last or rows[0].startswith(BAR):
            last, since = rows, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return rows
        time.sleep(0.04)
    raise AssertionError("screen never settled\n" + t.screen_dump())


def screen_after(path, keys, normalise):
    with Terminal(args=[path]) as t:
        t.wait_for_text(READY)
        t.send_keys("Right", "Right")  # a cursor away from the mark
        t.wait_for_text("Offset:          2")
        press(t, keys)
        return settled(t, normalise)


class MenuBar(unittest.TestCase):
    def test_bar_pulldowns_and_colours(self):
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(256)))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                before = t.rows()
                t.send_keys("F10")
                t.wait_for_text(BAR, row=1)
                t.wait_for_text(" File Functions", row=25)
                self.assertEqual(t.row(1), BAR.ljust(80))
                # Selected item white on red, its hot letter yellow; the others
                # black on grey with yellow hot letters.
                self.assertEqual((t.cell_style(3, 1).pc_fg, t.cell_style(3, 1).pc_bg), (YELLOW, RED))
                self.assertEqual((t.cell_style(4, 1).pc_fg, t.cell_style(4, 1).pc_bg), (15, RED))
                self.assertEqual((t.cell_style(9, 1).pc_fg, t.cell_style(9, 1).pc_bg), (YELLOW, GREY))
                self.assertEqual((t.cell_style(10, 1).pc_fg, t.cell_style(10, 1).pc_bg), (0, GREY))

                for n, (name, first, left, width, height) in enumerate(LAYOUT):
                    with self.subTest(item=name):
                        if n:
                            t.send_keys("Right")
                        t.send_keys("Enter")
                        t.wait_for(lambda t: t.row(2)[left - 1] == "┌", what=name + " pull-down")
                        rows = t.rows()
                        self.assertEqual(rows[0][first - 1:first - 1 + len(name)], name)
                        self.assertEqual(rows[1][left - 1:left - 1 + width],
                                         "┌" + "─" * (width - 2) + "┐")
                        for y in range(3, height + 1):
                            self.assertEqual(rows[y - 1][left - 1], "│")
                            self.assertEqual(rows[y - 1][left + width - 2], "│")
                        self.assertEqual(rows[height][left - 1:left - 1 + width],
                                         "└" + "─" * (width - 2) + "┘")
                        self.assertNotIn("~", rows[0])
                        for y in range(2, height + 2):
                            self.assertNotIn("~", rows[y - 1][left - 1:left - 1 + width])
                        # The hot letter of the lit first option: yellow on red.
                        hot = t.cell_style(left + 2, 3)
                        self.assertEqual((hot.pc_fg, hot.pc_bg), (YELLOW, RED))
                        t.send_keys("Escape")
                        t.wait_for(lambda t: t.row(2)[left - 1] != "┌", what=name + " closed")

                # "M~Ark": the A is the hot letter, yellow on grey.
                t.send_keys("Home")
                t.send_keys("Left", "Left", "Left", "Left", "Left", "Enter")
                t.wait_for_text("MArk Measure Start", row=5)
                self.assertEqual(t.row(5)[9:13], "MArk")
                self.assertEqual(t.cell_style(11, 5).pc_fg, YELLOW)
                self.assertEqual(t.cell_style(10, 5).pc_fg, 0)
                t.send_keys("Escape", "Escape")
                t.wait_for_text(TITLE, row=1)
                self.assertEqual(settled(t), before)

    def test_hot_letters_move_the_highlight_only(self):
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(256)))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F10")
                t.wait_for_text(BAR, row=1)
                t.send_text("v")
                t.wait_for_text(" Various ways to manipulate view.", row=25)
                self.assertNotEqual(t.row(2)[21], "┌", "a hot letter opens nothing")
                t.send_keys("Enter")
                t.wait_for_text("Next File", row=3)
                t.send_text("p")
                t.wait_for_text(" View previous file.", row=25)
                self.assertEqual(t.cell_style(25, 4).pc_bg, RED)
                t.send_keys("Escape", "Escape")
                t.wait_for_text(TITLE, row=1)

    def test_every_entry_does_what_its_hot_key_does(self):
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(256)) * 8)
            jobs = []
            with ThreadPoolExecutor(max_workers=8) as pool:
                for bar, option, keys in HOT_KEYS:
                    vary = (bar, option) in DIGITS_VARY
                    norm = (lambda s: re.sub(r"\d", "#", s)) if vary else (lambda s: s)
                    jobs.append(((bar, option),
                                 pool.submit(screen_after, path, menu_keys(bar, option), norm),
                                 pool.submit(screen_after, path, keys, norm)))
                for (bar, option), by_menu, by_key in jobs:
                    with self.subTest(command=1000 + 100 * bar + option):
                        self.assertEqual(by_menu.result(), by_key.result())

    def test_answers_of_some_entries(self):
        cases = [
            (6, 1, "Programmers Calculator"),
            (2, 5, "Function only works in LIST VIEW."),
            (3, 3, "Direction is now BACKWARDS."),
            (1, 5, "Are you sure you want to QUIT (Y/N) ?"),
        ]
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(256)))
            for bar, option, text in cases:
                with self.subTest(command=1000 + 100 * bar + option):
                    with Terminal(args=[path]) as t:
                        t.wait_for_text(READY)
                        press(t, menu_keys(bar, option))
                        t.wait_for_text(text)
                        t.send_keys("Escape")
                        t.wait_for_no_text(text)

    def test_separator_does_nothing(self):
        with TempDir() as d:
            path = d.file("data.bin", bytes(range(256)))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                before = settled(t)
                press(t, menu_keys(2, 4))
                self.assertEqual(settled(t), before)


class ListView(unittest.TestCase):
    def test_f7_shows_lines_and_esc_returns_to_hex(self):
        with TempDir() as d:
            path = d.file("notes.txt", "\n".join(TEXT_LINES) + "\n")
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("F7")
                t.wait_for_text("first line", row=2)
                self.assertEqual(t.row(2), "first line".ljust(80))
                self.assertEqual(t.row(3), "    second".ljust(80))
                self.assertEqual(t.row(4), "third".ljust(80))
                self.assertEqual(t.row(5), ("fourth " + "x" * 90)[:80])
                self.assertEqual(t.row(6), ("x" * 17).ljust(80), "the rest of a long line")
                t.send_keys("Down")
                t.wait_for_text("    second", row=2)
                t.send_keys("Escape")
                # The hex view goes on from the list view's top line.
                t.wait_for_text("0000000011  09 73 65 63", row=2)

    def test_record_length(self):
        with TempDir() as d:
            path = d.file("records.dat", "".join("%-10d" % i for i in range(100)))
            with Terminal(args=[path]) as t:
                t.wait_for_text(READY)
                t.send_keys("M-r")
                t.wait_for_text("Function only works in LIST VIEW.")
                t.send_keys("Enter")
                t.wait_for_no_text("Function only works in LIST VIEW.")
                t.send_keys("F7")
                t.wait_for_text("0         1         2", row=2)
                t.send_keys("M-r")
                t.wait_for_text("Enter max record length:")
                t.send_text("10")
                t.send_keys("Enter")
                t.wait_for_text("Record Length: 10", row=23)
                self.assertEqual(t.row(2).rstrip(), "0")
                self.assertEqual(t.row(3).rstrip(), "1")
                self.assertEqual(t.cell_style(6, 23).pc_bg, 3)
                t.send_keys("Down")
                t.wait_for(lambda t: t.row(2).rstrip() == "1", what="one record down")


if __name__ == "__main__":
    main()

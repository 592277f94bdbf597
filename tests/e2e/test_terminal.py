"""The program as a citizen of the terminal: Ctrl-Z and fg from a shell with
job control, a stop from outside, Ctrl-C and Ctrl-\\ asking to quit, the
escape delay from ESCDELAY, Alt as a meta byte, 8-bit keys in the C locale,
and terminals that cannot show a screen refused before anything is drawn."""

import os
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main, vora_path  # noqa: E402

QUIT = "Are you sure you want to QUIT (Y/N) ?"
PROMPT = "PROMPT$ "


def send_bytes(t, *values):
    """Raw bytes, once the program waits for input."""
    t.settle()
    t._mark_sent()
    t._tmux("send-keys", "-t", t.target, "-H", *["%02x" % v for v in values])


class WithData(unittest.TestCase):
    """A 2048-byte file in a directory every user may read."""

    def setUp(self):
        self.dir = TempDir(shared=True)
        self.data = self.dir.file("data.bin", bytes(range(256)) * 8)

    def tearDown(self):
        self.dir.__exit__(None, None, None)


class Suspend(WithData):
    def shell(self):
        # An interactive shell, with job control, that starts the program.
        return Terminal(vora="/bin/sh", args=["-i"], cwd=self.dir.path,
                        env={"PS1": PROMPT, "ENV": "/dev/null"})

    def start_from_the_prompt(self, t):
        t.wait_for_text(PROMPT)
        t.send_text("%s data.bin" % vora_path(), settle=False)
        t.send_keys("Enter", settle=False)
        t.wait_for_text("F1 -- Help", row=25)

    def fg(self, t):
        # The shell reads whole lines: no key of it is taken alone.
        t.send_text("clear; fg", settle=False)
        t.send_keys("Enter", settle=False)

    def program_pid(self, t):
        shell = t.pid()
        with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
            return int(f.read().split()[0])

    def stopped_at_the_prompt(self, t):
        t.wait_for(lambda t: "F1 -- Help" not in t.text() and "Stopped" in t.text() and
                   t.text().rstrip().endswith(PROMPT.strip()), what="the shell's prompt after the stop")

    def test_ctrl_z_and_fg_from_an_interactive_shell(self):
        with self.shell() as t:
            self.start_from_the_prompt(t)
            t.send_keys("End")
            t.wait_for_text("Offset:       2047", row=24)
            screen = t.rows()

            # Ctrl-Z gives the terminal back to the shell.
            t.send_keys("C-z")
            self.stopped_at_the_prompt(t)
            self.fg(t)
            # The whole screen again, over what the shell wrote.
            t.wait_for(lambda t: t.rows() == screen, what="the screen drawn again")

            # A stop from outside, with a dialog open.
            t.send_keys("F5")
            t.wait_for_text("Enter search string")
            dialog = t.rows()
            os.kill(self.program_pid(t), signal.SIGTSTP)
            self.stopped_at_the_prompt(t)
            self.fg(t)
            t.wait_for(lambda t: t.rows() == dialog, what="the dialog drawn again")
            t.send_keys("Escape", "Escape")
            t.wait_for_no_text("Enter search string")

            # It still takes keys, and ends as ever.
            t.send_keys("Home")
            t.wait_for_text("Offset:          0", row=24)
            t.send_text("q")
            t.wait_for_text(QUIT)
            t.send_text("y")
            t.wait_for(lambda t: "F1 -- Help" not in t.text() and PROMPT in t.text(),
                       what="the prompt after the end")


    def test_fg_into_a_terminal_resized_meanwhile(self):
        # The shell, not the stopped program, hears of the new size.
        with self.shell() as t:
            self.start_from_the_prompt(t)
            t.send_keys("C-z")
            self.stopped_at_the_prompt(t)
            t._tmux("resize-window", "-t", "t:0", "-x", "100", "-y", "30")
            t.width, t.height = 100, 30
            self.fg(t)
            t.wait_for_text("F1 -- Help", row=30)
            t.wait_for(lambda t: t.row(28).startswith("\u2500" * 80), what="the separator above")


class Keys(WithData):
    def test_interrupt_and_quit_keys_ask_to_quit(self):
        with Terminal(args=[self.data]) as t:
            t.wait_for_text("F1 -- Help", row=25)
            t.send_keys("C-c")
            t.wait_for_text(QUIT)
            t.send_text("n")
            t.wait_for_no_text(QUIT)
            t.send_keys("C-\\")
            t.wait_for_text(QUIT)
            t.send_text("y")
            self.assertEqual(t.wait_exit(), 0)

    def test_escdelay_sets_the_wait_after_a_lone_esc(self):
        # Esc read alone, then x: within a minute's delay they are Alt-X.
        with Terminal(args=[self.data], env={"ESCDELAY": "60000"}) as t:
            t.wait_for_text("F1 -- Help", row=25)
            send_bytes(t, 0x1B)
            send_bytes(t, ord("x"))
            t.wait_for_text(QUIT)
            t.send_text("y")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_meta_byte_is_alt(self):
        # Alt-X as one byte, 0x80 | 'x', in a UTF-8 locale and in the C locale.
        for lang in ("C.UTF-8", "C"):
            with self.subTest(lang=lang):
                with Terminal(args=[self.data], lang=lang) as t:
                    t.wait_for_text("F1 -- Help", row=25)
                    send_bytes(t, 0x80 | ord("x"))
                    t.wait_for_text(QUIT)
                    t.send_text("y")
                    self.assertEqual(t.wait_exit(), 0)

    def test_an_8_bit_key_in_the_c_locale_goes_alone(self):
        # The C locale names no character above 127: a UTF-8 character is
        # taken as itself (shown by its stand-in), a byte of no character
        # and no Alt key is dropped, one of an Alt key is that key, and the
        # key after each still arrives.
        with Terminal(args=[self.data], lang="C") as t:
            t.wait_for_text("F1 -- Help", row=25)
            t.send_keys("F5")
            t.wait_for_text("Enter search string")
            t.send_text("ab")
            send_bytes(t, 0xA9)
            send_bytes(t, 0xC3, 0xA9)
            t.send_text("c")
            t.wait_for_text("abec")
            # Alt-C ends the field, which the dialog opens again: d, the
            # first key typed into it, takes the place of the text.
            send_bytes(t, 0x80 | ord("c"), ord("d"))
            t.wait_for_text("|  d" + "." * 20)
            self.assertNotIn("abec", t.text())


class Refused(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.data = self.dir.file("data.bin", b"hello world\n" * 10)
        self.err = os.path.join(self.dir.path, "stderr.txt")

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def refused(self, env):
        with Terminal(args=[self.data], probe=True, env=env, stderr_path=self.err) as t:
            self.assertEqual(t.wait_exit(), 1)
            # Nothing was drawn: the shell's marks are all the pane shows.
            self.assertEqual([r for r in t.rows() if r.strip() and "__VORA_" not in r], [])
            self.assertIsNone(t.terminal_restored())
        with open(self.err, encoding="utf-8") as f:
            return f.read()

    def test_a_terminal_that_cannot_move_its_cursor(self):
        message = self.refused({"TERM": "dumb"})
        self.assertEqual(message,
                         "Cannot use the terminal: TERM=dumb cannot move its cursor to show a screen.\n")

    @unittest.skipUnless(shutil.which("tic"), "needs tic to describe a printing terminal")
    def test_a_printing_terminal(self):
        info = os.path.join(self.dir.path, "terminfo")
        source = self.dir.file("hcopy.src", "hcopy|a printing terminal,\n\thc, cols#80, lines#24,\n")
        subprocess.run(["tic", "-o", info, source], check=True)
        message = self.refused({"TERM": "hcopy", "TERMINFO": info})
        self.assertIn("TERM=hcopy cannot move its cursor", message)

    def test_an_unknown_terminal(self):
        message = self.refused({"TERM": "no-such-terminal"})
        self.assertEqual(message, "Cannot use the terminal: its type is not known (TERM).\n")


main()

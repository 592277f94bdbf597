"""The command line's --help, -h and --version: their text on standard
output and status 0, with or without a terminal, and a file of one of those
names opened as a file."""

import os
import subprocess
import unittest

from tmuxharness import Terminal, TempDir, main, vora_path

READY = "F1 -- Help"


def run_alone(*args):
    """The program without a terminal, as in a pipe: (status, out, err)."""
    r = subprocess.run([vora_path()] + list(args), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


class Options(unittest.TestCase):
    def check_help(self, text):
        self.assertTrue(text.startswith("VORA II 1.10"), text)
        for part in ("vora [FILE | PATTERN] [/L] [/E] [/D] [/?]", "--version", "/L", "/E",
                     "F1 help", "F10 menu", "Alt-X or Q quit", "Alt is Esc"):
            self.assertIn(part, text)
        self.assertTrue(all(len(line) <= 79 for line in text.splitlines()), text)

    def test_help_and_version_in_a_terminal(self):
        with TempDir() as d:
            cases = [("--help", self.check_help), ("-h", self.check_help),
                     ("--version", lambda text: self.assertEqual(text, "VORA II 1.10\n")),
                     # After a file name, as anywhere.
                     ("data.bin --help", self.check_help)]
            d.file("data.bin", b"data")
            for args, check in cases:
                with self.subTest(args=args):
                    out = os.path.join(d.path, "out.txt")
                    with Terminal(args=args.split(), cwd=d.path, probe=True,
                                  stdout_path=out) as t:
                        self.assertEqual(t.wait_exit(), 0)
                        self.assertIsNone(t.terminal_restored())
                    with open(out) as f:
                        check(f.read())

    def test_help_and_version_without_a_terminal(self):
        # Nothing of the screen is needed: no terminal, no size check.
        status, out, err = run_alone("--help")
        self.assertEqual((status, err), (0, ""))
        self.check_help(out)
        status, out, err = run_alone("--version")
        self.assertEqual((status, out, err), (0, "VORA II 1.10\n", ""))

    def test_a_file_of_such_a_name_is_opened(self):
        with TempDir() as d:
            for name in ("--help", "-h", "--version"):
                with self.subTest(name=name):
                    d.file(name, b"is " + name.encode())
                    with Terminal(args=[name], cwd=d.path, probe=True) as t:
                        t.wait_for_text(READY)
                        t.wait_for_text("Filename: " + name.upper())
                        t.wait_for_text("is " + name + " ")
                        self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    main()

"""Start-up in a real terminal: the main screen at several sizes, the
refusal of a small terminal, the command line's texts, bad files, and the
terminal given back in its normal state however the program ends."""

import os
import resource
import signal
import stat
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxharness import TempDir, Terminal, main, vora_path  # noqa: E402

# The crash cases must leave no core file behind.
resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

SEPARATOR = "\u2500" * 80
WHITE_ON_CYAN = 0x3F


def snapshot(path):
    """Names, sizes, modes and times of everything under path."""
    seen = {}
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            p = os.path.join(root, name)
            st = os.lstat(p)
            seen[p] = (st.st_size, st.st_mode, st.st_mtime_ns)
    return seen


class MainScreen(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.data = self.dir.file("data.bin", bytes(range(256)) * 8)

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def test_lines_and_colours_at_80x25(self):
        with Terminal(args=[self.data], probe=True) as t:
            t.wait_for_text("F1 -- Help     F10 for MENU", row=25)
            self.assertTrue(t.row(1).rstrip().endswith(", Ver: 1.10"), t.row(1))
            self.assertEqual(t.row(23), SEPARATOR)
            self.assertTrue(t.row(24).startswith("Filename: DATA.BIN"), t.row(24))
            self.assertTrue(t.row(2).startswith("0000000000"), t.row(2))
            styles = t.styles()
            for x, y in ((1, 1), (80, 1), (1, 24), (1, 25), (27, 25)):
                self.assertEqual(styles[y - 1][x - 1].pc_attr, WHITE_ON_CYAN, (x, y))
            sep = styles[22][0]
            self.assertIn(sep.pc_fg, (14, 15))
            self.assertEqual(sep.pc_bg, 1)
            self.assertEqual(styles[10][70].pc_bg, 1)  # the file display
            self.assertFalse(t.cursor()[2], "the text cursor is hidden")
            # Glyphs of code page 437: the characters column shows byte
            # 0xB1 (offset 0xB0, column 2) as the middle shade.
            self.assertEqual(t.row(13)[62], "\u2592", t.row(13))
            self.assertEqual(t.quit(), 0)
            self.assertIsNone(t.terminal_restored())

    def test_fifty_rows(self):
        with Terminal(args=[self.data], height=50) as t:
            t.wait_for_text("F1 -- Help", row=50)
            self.assertEqual(t.row(48), SEPARATOR)
            self.assertTrue(t.row(2).startswith("0000000000"))
            # 46 lines of 16 bytes: WINDOWSIZE 736.
            self.assertTrue(t.row(47).startswith("0000000720"), t.row(47))
            self.assertEqual(t.cell_style(30, 47).pc_bg, 1)
            self.assertTrue(t.row(49).startswith("Filename: "))
            self.assertEqual(t.quit(), 0)

    def test_larger_terminal_uses_top_left_80x50(self):
        with Terminal(args=[self.data], width=120, height=60) as t:
            t.wait_for_text("F1 -- Help", row=50)
            rows = t.rows()
            self.assertEqual(rows[47][:80], SEPARATOR)
            for n, r in enumerate(rows):
                self.assertEqual(r[80:].strip(), "", "column 81 on, row %d" % (n + 1))
            for n in range(50, 60):
                self.assertEqual(rows[n].strip(), "", "row %d" % (n + 1))
            self.assertEqual(t.quit(), 0)

    def test_ascii_stand_ins_without_utf8(self):
        with Terminal(args=[self.data], lang="C") as t:
            t.wait_for_text("F1 -- Help", row=25)
            self.assertEqual(t.row(23), "-" * 80)
            self.assertEqual(t.row(13)[62], "#", t.row(13))
            self.assertEqual(t.quit(), 0)

    def test_terminals_with_fewer_colours(self):
        # White on cyan: bold white on an 8-colour terminal, reverse video
        # on one without colours.
        for term, check in (("screen", lambda st: (st.fg, st.bg, st.bold) == (7, 6, True)),
                            ("vt100", lambda st: st.reverse)):
            with self.subTest(term=term):
                with Terminal(args=[self.data], env={"TERM": term}) as t:
                    t.wait_for_text("F1 -- Help", row=25)
                    style = t.cell_style(1, 1)
                    self.assertTrue(check(style), style)
                    self.assertEqual(t.quit(), 0)

    def test_keys_reach_the_program(self):
        # The key-code display shows each key's code as the program reads it.
        keys = [("Home", 571), ("End", 579), ("PgUp", 573), ("NPage", 581), ("Up", 572),
                ("Left", 575), ("IC", 582), ("DC", 583), ("BTab", 515), ("M-q", 516),
                ("M-Z", 544), ("BSpace", 8), ("Enter", 13), ("C-b", 2), ("M-F1", 604)]
        with Terminal(args=[self.data]) as t:
            t.wait_for_text("F1 -- Help", row=25)
            t.send_text("|")
            for key, code in keys:
                t.send_keys(key)
                t.wait_for_text("VAL: %d " % code, row=1)
            t.send_text("\u00e9")  # e acute: 130 in code page 437
            t.wait_for_text("VAL: 130 ", row=1)
            t.send_keys("Escape")  # a lone Esc, then a letter
            t.wait_for_text("VAL: 27 ", row=1)
            t.send_text("z")
            t.wait_for_text("VAL: 122 ", row=1)

    def test_keypad_and_unknown_sequences(self):
        # The keypad in application mode gives its characters; a modified
        # key the terminal type does not name gives nothing, not an Esc and
        # the letters of its sequence.
        for term in ("tmux-256color", "screen", "linux"):
            with self.subTest(term=term):
                with Terminal(args=[self.data], env={"TERM": term}) as t:
                    t.wait_for_text("F1 -- Help", row=25)
                    t.send_text("|")
                    for key, code in (("KPEnter", 13), ("KP5", 53), ("KP0", 48)):
                        t.send_keys(key)
                        t.wait_for_text("VAL: %d " % code, row=1)
                    for sequence in ("\x1b[1;5A", "\x1b[1;8H", "\x1b[5;3~", "\x1bOZ"):
                        t.send_text("z")
                        t.wait_for_text("VAL: 122 ", row=1)
                        t.send_text(sequence)
                        time.sleep(0.2)
                        self.assertTrue(t.row(1).startswith("VAL: 122 "), (sequence, t.row(1)))

    def test_sequences_split_past_the_escape_delay(self):
        # A slow line can deliver a key's sequence in pieces: the key still
        # arrives, whole and once, wherever the sequence is cut. Each piece
        # is sent once the program has read the one before and waits again,
        # so the pieces are read apart; an escape delay of a minute keeps the
        # wait for the rest longer than any machine takes to send it. (That
        # the rest is waited for past the escape delay itself is a unit test.)
        def send_split(t, sequence, at):
            for piece in (sequence[:at], sequence[at:]):
                t.settle()
                t._mark_sent()
                t._tmux("send-keys", "-t", t.target, "-H", *["%02x" % ord(c) for c in piece])

        slow = {"ESCDELAY": "60000"}
        sequences = (("\x1b[C", 577), ("\x1b[6~", 581), ("\x1bOA", 572), ("\x1b[B", 580),
                     ("\x1b[1;3P", 604))
        with Terminal(args=[self.data], env=slow) as t:
            t.wait_for_text("F1 -- Help", row=25)
            t.send_text("|")
            for sequence, code in sequences:
                for at in range(1, len(sequence)):
                    with self.subTest(sequence=sequence[1:], at=at):
                        t.send_text("z")
                        t.wait_for_text("VAL: 122 ", row=1)
                        send_split(t, sequence, at)
                        # Esc, "[" and "C" read apart would end on "VAL: 67".
                        t.wait_for_text("VAL: %d " % code, row=1)
        # F1 of the linux console opens the help, wherever it is cut.
        for at in range(1, 4):
            with self.subTest(sequence="[[A", at=at):
                with Terminal(args=[self.data], env=slow) as t:
                    t.wait_for_text("F1 -- Help", row=25)
                    send_split(t, "\x1b[[A", at)
                    t.wait_for_text("ESC to Abort", row=25)

    def test_cursor_shown_only_in_a_field(self):
        with Terminal(args=[self.data]) as t:
            t.wait_for_text("F1 -- Help", row=25)
            self.assertFalse(t.cursor()[2])
            t.send_keys("F5")
            t.wait_for_text("Enter search string")
            t.wait_for(lambda t: t.cursor()[2], what="the text cursor")
            x, y, _ = t.cursor()
            self.assertEqual(t.row(y)[x - 1], "\u2219", "the cursor is on the field")
            for _ in range(3):
                if "Enter search string" not in t.text():
                    break
                t.send_keys("Escape")
            t.wait_for_no_text("Enter search string")
            t.wait_for(lambda t: not t.cursor()[2], what="the cursor hidden again")


class EndingAndRefusing(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        self.data = self.dir.file("data.bin", b"hello world\n" * 10)
        self.err = os.path.join(self.dir.path, "stderr.txt")
        self.out = os.path.join(self.dir.path, "stdout.txt")

    def tearDown(self):
        self.dir.__exit__(None, None, None)

    def read(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def test_small_terminal_is_refused(self):
        with Terminal(args=[self.data], width=70, height=20, probe=True, stderr_path=self.err) as t:
            self.assertEqual(t.wait_exit(), 1)
            self.assertIsNone(t.terminal_restored())
        message = self.read(self.err)
        self.assertIn("70 x 20", message)
        self.assertIn("80 columns and 24 rows", message)

    def test_signals_give_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGSEGV, signal.SIGABRT,
                    signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM):
            with self.subTest(signal=sig.name):
                with Terminal(args=[self.data], cwd=self.dir.path, probe=True) as t:
                    t.wait_for_text("F1 -- Help", row=25)
                    t.kill(sig)
                    status = t.wait_exit()
                    if sig in (signal.SIGSEGV, signal.SIGABRT):
                        # A sanitizer build reports the crash and exits 1.
                        self.assertIn(status, (128 + sig, 1))
                    else:
                        self.assertEqual(status, 128 + sig)
                    self.assertIsNone(t.terminal_restored())

    def test_syntax_text(self):
        with Terminal(args=[self.data, "/?"], probe=True, stdout_path=self.out) as t:
            self.assertEqual(t.wait_exit(), 1)
            self.assertIsNone(t.terminal_restored())
        self.assertEqual(
            self.read(self.out),
            "VORA SYNTAX:  ([] parameters are optional)\n\n"
            "   VORA [filename.ext] [/L] [/E]\n"
            "   (where /L tells program to go straight in to list view)\n"
            "   (where /E tells program to translate EBCDIC\n")

    def test_missing_file(self):
        with Terminal(args=["missing.bin"], cwd=self.dir.path, probe=True, stderr_path=self.err) as t:
            t.wait_for_text("File could not be opened")
            t.send_keys("Escape")
            self.assertEqual(t.wait_exit(), 1)
            self.assertIsNone(t.terminal_restored())
        self.assertEqual(self.read(self.err),
                         "Could not find file: missing.bin\nCheck filename and re-run.\n")

    def test_messages_after_the_screen_reach_the_terminal(self):
        # Standard error on the terminal itself: the two lines are shown
        # once the screen has been given back.
        with Terminal(args=["missing.bin"], cwd=self.dir.path, probe=True) as t:
            t.wait_for_text("File could not be opened")
            t.send_keys("Escape")
            self.assertEqual(t.wait_exit(), 1)
            t.wait_for_text("Could not find file: missing.bin")
            t.wait_for_text("Check filename and re-run.")


class OutsideText(unittest.TestCase):
    """A name or an option holding escape sequences reaches neither output
    stream as such: its control characters come out as "?", so it cannot
    retitle the terminal or move its cursor."""

    TITLE = "\x1b]0;X\x07"

    def run_program(self, args, box_text="File could not be opened", env=None, size=(80, 25)):
        with TempDir() as d:
            out = os.path.join(d.path, "stdout.txt")
            err = os.path.join(d.path, "stderr.txt")
            work = os.path.join(d.path, "w")
            os.mkdir(work)
            os.mkdir(os.path.join(work, "dir" + self.TITLE))
            with Terminal(args=args, cwd=work, probe=True, stdout_path=out, stderr_path=err,
                          env=env, width=size[0], height=size[1]) as t:
                if box_text:
                    t.wait_for_text(box_text)
                    t.send_keys("Escape")
                self.assertEqual(t.wait_exit(), 1)
                self.assertIsNone(t.terminal_restored())
            with open(out, "rb") as f:
                written = f.read()
            with open(err, "rb") as f:
                errors = f.read()
        for stream in (written, errors):
            self.assertNotIn(b"\x1b", stream)
            self.assertNotIn(b"\x07", stream)
        return written, errors

    def test_names_and_options_show_their_control_characters(self):
        cases = [
            ("a missing name", ["n" + self.TITLE], b"n?]0;X?"),
            ("a directory, which does not open", ["dir" + self.TITLE], b"dir?]0;X?"),
            ("an option-like argument", ["-\x1b[2J\x1b[H" + self.TITLE], b"-?[2J?[H?]0;X?"),
            ("a C1 control and a line end", ["a\u009b2J\nb"], b"a?2J?b"),
            ("a name after an unknown option", ["m" + self.TITLE, "-\x1b[5n"], b"m?]0;X?"),
        ]
        for what, args, shown in cases:
            with self.subTest(what):
                _, errors = self.run_program(args)
                self.assertEqual(errors,
                                 b"Could not find file: " + shown +
                                 b"\nCheck filename and re-run.\n")

    def test_without_a_terminal(self):
        # A path too long for Linux is refused before any screen is needed;
        # a process of its own session has no terminal at all.
        name = self.TITLE + "n/" * 2100
        with TempDir() as d:
            done = subprocess.run([vora_path(), name], cwd=d.path, stdin=subprocess.DEVNULL,
                                  capture_output=True, start_new_session=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr, b"Could not find file: ?]0;X?" + b"n/" * 2100 +
                         b"\nCheck filename and re-run.\n")

    def test_refusals_before_the_screen(self):
        # Refused before any screen: the file's name is not looked at, and a
        # TERM that is not known is not echoed as it is.
        for what, env, size, part in (
                ("too small", None, (70, 20), b"70 x 20"),
                ("unknown terminal type", {"TERM": "x" + self.TITLE}, (80, 25), b"TERM"),
        ):
            with self.subTest(what):
                _, errors = self.run_program(["n" + self.TITLE], box_text=None, env=env, size=size)
                self.assertIn(part, errors)


class BadInput(unittest.TestCase):
    """Each ends in a clear message and status 1, with the terminal given
    back and nothing on disk changed."""

    def run_case(self, workdir, name, box_text, unprivileged=False):
        err = os.path.join(workdir, "..", os.path.basename(workdir) + ".err")
        before = snapshot(workdir)
        with Terminal(args=[name], cwd=workdir, probe=True, stderr_path=err,
                      unprivileged=unprivileged) as t:
            if box_text:
                t.wait_for_text(box_text)
                t.send_keys("Escape")
            status = t.wait_exit()
            restored = t.terminal_restored()
        with open(err, encoding="utf-8", errors="replace") as f:
            message = f.read()
        os.unlink(err)
        problems = []
        if status != 1:
            problems.append("exit status %s" % status)
        if restored:
            problems.append(restored)
        if message != "Could not find file: %s\nCheck filename and re-run.\n" % name:
            problems.append("stderr %r" % message)
        if snapshot(workdir) != before:
            problems.append("files changed")
        return problems

    def test_bad_files(self):
        with TempDir() as root:
            cases = []

            def case(label, setup, name, box_text="File could not be opened"):
                d = os.path.join(root.path, label)
                os.mkdir(d)
                setup(d)
                cases.append((label, d, name, box_text))

            case("directory", lambda d: os.mkdir(os.path.join(d, "sub")), "sub")
            case("fifo", lambda d: os.mkfifo(os.path.join(d, "pipe")), "pipe")
            case("device", lambda d: None, "/dev/zero")

            # A name longer than a directory entry may be is a file that
            # does not open; a path longer than Linux takes is refused at once.
            case("long-name", lambda d: None, "n" * 300)
            case("long-path", lambda d: None, "n/" * 2100, None)

            with ThreadPoolExecutor(max_workers=len(cases)) as pool:
                results = list(pool.map(lambda c: (c[0], self.run_case(c[1], c[2], c[3])), cases))
            failures = ["%s: %s" % (label, "; ".join(p)) for label, p in results if p]
            self.assertEqual(failures, [])

    def test_unreadable_file(self):
        with TempDir(shared=True) as root:
            d = os.path.join(root.path, "w")
            os.mkdir(d)
            p = os.path.join(d, "secret.bin")
            with open(p, "wb") as f:
                f.write(b"x" * 100)
            os.chmod(p, 0)
            try:
                self.assertEqual(self.run_case(d, "secret.bin", "File could not be opened",
                                               unprivileged=True), [])
            finally:
                os.chmod(p, stat.S_IRUSR | stat.S_IWUSR)


main()

"""Drives the built program in a real terminal: a private tmux server per
Terminal, keys in through send-keys, the screen back through capture-pane.

    from tmuxharness import Terminal, main

    class Startup(unittest.TestCase):
        def test_title(self):
            with Terminal(args=["file.bin"]) as t:
                t.wait_for_text("F1 -- Help")
                t.send_keys("F10", "Escape")

    main()

main() takes the program's path from sys.argv[1]; Terminal(vora=None) uses
it. Every wait polls with short sleeps and raises AssertionError with a dump
of the screen when it times out.
"""

import fcntl
import itertools
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
from collections import namedtuple

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.03
# The program waits about 25 ms after a lone Esc before taking it as Esc.
ESCAPE_WAIT = 0.12

_VORA = os.environ.get("VORA")
_counter = itertools.count()
_counter_lock = threading.Lock()

# PC colour number <-> ANSI colour number (the map is its own inverse).
PC_TO_ANSI = (0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15)

# Kernel functions a process sleeps in while it waits for a key: poll or
# select on the terminal, or a plain sleep between refreshes.
IDLE_WAITS = ("poll_schedule_timeout", "do_sys_poll", "do_select", "core_sys_select",
              "hrtimer_nanosleep", "do_nanosleep",
              # a shell the program runs, reading a line; the program waiting for it
              "wait_woken", "n_tty_read", "do_wait")

_EXIT_MARK = "__VORA_EXIT="
_READ_MARK = "__VORA_READ="
_TTY_MARK = "__VORA_TTY="


class Style(namedtuple("Style", "fg bg bold blink reverse underline", defaults=(False,))):
    """A cell's look as tmux shows it: fg/bg are ANSI colour numbers 0-15
    (None for the terminal's default), the rest are flags."""

    @property
    def pc_fg(self):
        return None if self.fg is None or self.fg > 15 else PC_TO_ANSI[self.fg]

    @property
    def pc_bg(self):
        return None if self.bg is None or self.bg > 15 else PC_TO_ANSI[self.bg]

    @property
    def pc_attr(self):
        """The PC attribute byte (bg * 16 + fg, 0x80 for blink), or None
        when a colour is the terminal default."""
        if self.pc_fg is None or self.pc_bg is None:
            return None
        return (0x80 if self.blink else 0) | (self.pc_bg & 7) << 4 | self.pc_fg


def vora_path():
    """The program under test, as given to main() (or $VORA)."""
    if not _VORA:
        raise RuntimeError("program path unknown: run the file with the path of vora as argument 1")
    return _VORA


_WATCHDOG_CODE = r"""
import os, subprocess, sys
fd, prefix, directory = int(sys.argv[1]), sys.argv[2], sys.argv[3]
try:
    os.read(fd, 1)  # returns when the test process is gone, however it ended
except OSError:
    pass
for name in os.listdir(directory):
    if name.startswith(prefix):
        path = os.path.join(directory, name)
        subprocess.run(["tmux", "-S", path, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        try:
            os.unlink(path)
        except OSError:
            pass
"""
_watchdog_pipe = None


def _start_watchdog(socket_dir, prefix):
    """Starts, once, a process that removes this process's tmux servers
    when it ends, even when it is killed."""
    global _watchdog_pipe
    if _watchdog_pipe is not None:
        return
    r, w = os.pipe()
    subprocess.Popen([sys.executable, "-c", _WATCHDOG_CODE, str(r), prefix, socket_dir],
                     pass_fds=(r,), start_new_session=True, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=_tmux_env())
    os.close(r)
    _watchdog_pipe = w  # held open for the life of this process


def _tmux_env():
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("TMUX_PANE", None)
    return env


class Terminal:
    """The program in a pane of its own tmux server.

    vora: the program (default: the path given to main()); args: its
    arguments; width, height: the terminal size; env: extra environment;
    cwd: its working directory; lang: the locale (LANG and LC_ALL; e.g. "C"
    for a terminal that is not UTF-8); stdout_path, stderr_path: files to
    redirect the program's output streams to; probe: run the program under
    a shell that afterwards reports its exit status and the terminal's
    state and reads a line (see terminal_restored()); wait_ready: wait for
    the program's first screen on entry; unprivileged: when the tests run
    as root, run the program as the user nobody (from a copy that nobody can
    reach), so that file permissions hold for it as for any user.
    """

    def __init__(self, vora=None, args=(), width=80, height=25, env=None, cwd=None,
                 lang="C.UTF-8", stdout_path=None, stderr_path=None, probe=False,
                 wait_ready=True, timeout=DEFAULT_TIMEOUT, unprivileged=False):
        self.vora = vora or vora_path()
        self.unprivileged = unprivileged and os.geteuid() == 0
        self._copy_dir = None
        self.args = [str(a) for a in args]
        self.width = width
        self.height = height
        self.env = dict(env or {})
        self.cwd = cwd
        self.lang = lang
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self.probe = probe
        self.wait_ready = wait_ready
        self.timeout = timeout
        with _counter_lock:
            n = next(_counter)
        self.prefix = "vora-e2e-%d-" % os.getpid()
        self.server = "%s%d-%d" % (self.prefix, n, int(time.time() * 1000) % 100000)
        self.target = "t:0.0"
        self.socket_path = None
        self.started = False
        self._tty = None
        self._sent = None

    # ---- life cycle ----

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            try:
                sys.stderr.write("\n" + self.screen_dump() + "\n")
            except Exception:
                pass
        self.close()
        return False

    def _command(self):
        env = {"TERM": "tmux-256color", "LANG": self.lang, "LC_ALL": self.lang}
        env.update(self.env)
        assigns = " ".join(shlex.quote("%s=%s" % kv) for kv in env.items())
        prog = " ".join(shlex.quote(a) for a in [self._program()] + self.args)
        if self.unprivileged:
            prog = "setpriv --reuid=65534 --regid=65534 --clear-groups -- " + prog
        redir = ""
        if self.stdout_path:
            redir += " >" + shlex.quote(str(self.stdout_path))
        if self.stderr_path:
            redir += " 2>" + shlex.quote(str(self.stderr_path))
        if not self.probe:
            return "exec env %s %s%s" % (assigns, prog, redir)
        # The shell reports the status, then checks the modes a line-reading
        # terminal has and reads one line, echoed by the terminal itself.
        script = (
            "export %s; %s%s; echo \"%s$?\"; "
            "s=\" $(stty -a | tr '\\n;' '  ') \"; bad=; "
            "for f in echo icanon isig icrnl opost; do "
            "case \"$s\" in *\" -$f \"*) bad=\"$bad $f\";; esac; done; "
            "echo \"%s[$bad]\"; IFS= read -r line; echo \"%s$line\"; exec sleep 600"
        ) % (assigns, prog, redir, _EXIT_MARK, _TTY_MARK, _READ_MARK)
        return "exec sh -c " + shlex.quote(script)

    def _program(self):
        """The program to run: a copy in a directory anyone may enter when it
        runs unprivileged (the build tree may lie where nobody cannot go)."""
        if not self.unprivileged:
            return self.vora
        if self._copy_dir is None:
            self._copy_dir = tempfile.mkdtemp(prefix="vora-e2e-bin-")
            os.chmod(self._copy_dir, 0o755)
            here = os.path.dirname(self.vora)
            for name in (os.path.basename(self.vora), "RIDADE.HLP"):
                if os.path.exists(os.path.join(here, name)):
                    shutil.copy2(os.path.join(here, name), self._copy_dir)
        return os.path.join(self._copy_dir, os.path.basename(self.vora))

    def start(self):
        # A holding command keeps the pane alive while the options are set,
        # so that a program that ends at once still leaves its status.
        self._tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                   "-s", "t", "exec sleep 600")
        self.started = True
        self.socket_path = self._tmux("display-message", "-p", "-t", self.target,
                                      "#{socket_path}").strip()
        _start_watchdog(os.path.dirname(self.socket_path), self.prefix)
        self._tmux("set", "-g", "window-size", "manual")
        self._tmux("set", "-g", "escape-time", "0")
        self._tmux("set", "-g", "remain-on-exit", "on")
        self._tmux("set", "-g", "remain-on-exit-format", "")
        self._tmux("set", "-g", "status", "off")
        self._tmux("set", "-g", "default-terminal", "tmux-256color")
        self._tmux("resize-window", "-t", "t:0", "-x", str(self.width), "-y", str(self.height))
        cmd = ["respawn-pane", "-k", "-t", self.target]
        if self.cwd:
            cmd += ["-c", str(self.cwd)]
        self._tmux(*cmd, self._command())
        if self.wait_ready:
            self.wait_for(lambda t: t._dead() or any(r.strip() for r in t.rows()),
                          what="the program's first screen")

    def close(self):
        if not self.started:
            return
        self.started = False
        try:
            self._tmux("kill-server", check=False)
        finally:
            if self.socket_path and os.path.exists(self.socket_path):
                try:
                    os.unlink(self.socket_path)
                except OSError:
                    pass
            if self._copy_dir:
                shutil.rmtree(self._copy_dir, ignore_errors=True)
                self._copy_dir = None

    def _tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null"] + list(args),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=_tmux_env(),
                           timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    # ---- keys ----

    def send_keys(self, *keys, settle=True):
        """tmux key names ("F5", "Down", "Enter", "Escape", "M-x", "C-a");
        after a lone Escape the program's escape delay is waited out.

        Each key is sent only once the program has read the one before and
        waits for input again (see settle()), because the program drops keys
        typed while it redraws. settle=False sends at once, for a key meant
        to arrive while the program is busy (Esc during a search)."""
        for key in keys:
            if settle:
                self.settle()
            self._mark_sent()
            self._tmux("send-keys", "-t", self.target, key)
            if key in ("Escape", "Esc", "\x1b", "C-["):
                time.sleep(ESCAPE_WAIT)

    def send_text(self, text, settle=True):
        """Literal text, after the program waits for input (settle()). ASCII
        goes as hex bytes (send-keys takes a trailing ';' for a separator);
        other characters go literally."""
        if settle:
            self.settle()
        self._mark_sent()
        for is_ascii, chunk in itertools.groupby(text, key=lambda c: ord(c) < 128):
            chunk = "".join(chunk)
            if is_ascii:
                self._tmux("send-keys", "-t", self.target, "-H", *["%02x" % ord(c) for c in chunk])
            else:
                self._tmux("send-keys", "-t", self.target, "-l", chunk)

    # ---- waiting for the program to take input ----

    def _program_pid(self):
        """The program's pid, or None when it is not running (ended, or
        not started yet under probe)."""
        try:
            pane_pid = int(self._pane_info()[3])
        except (ValueError, IndexError, RuntimeError):
            return None
        if not self.probe:
            return None if self._dead() else pane_pid
        if not self.is_running():
            return None
        try:
            with open("/proc/%d/task/%d/children" % (pane_pid, pane_pid)) as f:
                kids = f.read().split()
        except OSError:
            return None
        return int(kids[0]) if kids else None

    @staticmethod
    def _proc(pid, name):
        try:
            with open("/proc/%d/%s" % (pid, name)) as f:
                return f.read()
        except OSError:
            return None

    def _chars_read(self, pid):
        io = self._proc(pid, "io")
        m = re.search(r"^rchar: (\d+)", io or "", re.M)
        return int(m.group(1)) if m else None

    def _input_pending(self):
        """Bytes typed into the pane that the program has not read yet."""
        if self._tty is None:
            self._tty = self._tmux("display-message", "-p", "-t", self.target,
                                   "#{pane_tty}").strip()
        try:
            fd = os.open(self._tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return 0
        try:
            return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
        finally:
            os.close(fd)

    def _readers(self):
        """The processes that may read the pane's input: the foreground
        process group of the program's terminal (the program, or a shell it
        runs). None when the program is not running."""
        pid = self._program_pid()
        if pid is None:
            return None
        stat = self._proc(pid, "stat")
        if stat is None:
            return None
        fields = stat[stat.rindex(")") + 2:].split()
        group, foreground = int(fields[2]), int(fields[5])
        if foreground == group or foreground <= 0:
            return [pid]
        # A program it runs has the terminal: look among its descendants.
        found, todo = [], [pid]
        while todo:
            p = todo.pop()
            kids = []
            for task in os.listdir("/proc/%d/task" % p) if os.path.isdir("/proc/%d/task" % p) else ():
                kids += (self._proc(p, "task/%s/children" % task) or "").split()
            for k in map(int, kids):
                s = self._proc(k, "stat")
                if s and int(s[s.rindex(")") + 2:].split()[2]) == foreground:
                    found.append(k)
                todo.append(k)
        return found or [pid]

    def _mark_sent(self):
        readers = self._readers()
        self._sent = None if readers is None else {p: self._chars_read(p) for p in readers}

    def _key_taken(self):
        """True once a process that could read when the last key was sent
        has read something (or ended)."""
        for p, before in self._sent.items():
            now = self._chars_read(p)
            if now is None or before is None or now > before:
                return True
        return False

    def _waiting_for_input(self):
        readers = self._readers()
        if readers is None:
            return True
        if self._sent is not None and not self._key_taken():
            return False  # the last key has not reached a reader yet
        for p in readers:
            stat = self._proc(p, "stat")
            if stat is None:
                continue
            state = stat[stat.rindex(")") + 2]
            if state in "TtZX":  # stopped or gone: nothing will read
                continue
            wchan = (self._proc(p, "wchan") or "").strip()
            if state != "S" or not wchan.startswith(IDLE_WAITS):
                return False
        return self._input_pending() == 0

    def settle(self, timeout=None):
        """Waits until the program has read every key sent so far and sleeps
        waiting for the next one (in poll, or in the drive display's
        one-second sleep). Not a timing guess: it reads the process's state."""
        self.wait_for(lambda t: t._waiting_for_input(), timeout,
                      what="the program to wait for input")
        self._sent = None

    # ---- screen ----

    def _capture(self, escapes=False):
        args = ["capture-pane", "-p", "-N", "-t", self.target]
        if escapes:
            args.insert(2, "-e")
        return self._tmux(*args)

    def rows(self):
        """The screen as a list of str rows, each padded to the width."""
        lines = self._capture().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        lines = lines[:self.height] + [""] * max(0, self.height - len(lines))
        return [line.ljust(self.width) for line in lines]

    def row(self, n):
        """Row n, 1-based."""
        return self.rows()[n - 1]

    def text(self):
        return "\n".join(self.rows())

    def styles(self):
        """Every cell's Style, as a list of rows."""
        out = [[Style(None, None, False, False, False)] * self.width for _ in range(self.height)]
        fg = bg = None
        bold = blink = reverse = underline = False
        y = x = 0
        data = self._capture(escapes=True)
        i = 0
        while i < len(data):
            c = data[i]
            if c == "\x1b":
                m = re.match(r"\x1b\[([0-9;:]*)m", data[i:])
                if not m:
                    # Other sequences (charset, hyperlinks) are skipped.
                    m2 = re.match(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|.)", data[i:])
                    i += len(m2.group(0)) if m2 else 1
                    continue
                params = [p for p in re.split("[;:]", m.group(1))] or ["0"]
                j = 0
                while j < len(params):
                    p = int(params[j]) if params[j] else 0
                    if p == 0:
                        fg = bg = None
                        bold = blink = reverse = underline = False
                    elif p == 1:
                        bold = True
                    elif p == 4:
                        underline = True
                    elif p == 24:
                        underline = False
                    elif p == 5:
                        blink = True
                    elif p == 7:
                        reverse = True
                    elif p == 22:
                        bold = False
                    elif p == 25:
                        blink = False
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif p == 39:
                        fg = None
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif p == 49:
                        bg = None
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p in (38, 48) and j + 1 < len(params):
                        if params[j + 1] == "5" and j + 2 < len(params):
                            v = int(params[j + 2])
                            if p == 38:
                                fg = v
                            else:
                                bg = v
                            j += 2
                        elif params[j + 1] == "2":
                            j += 4
                    j += 1
                i += len(m.group(0))
                continue
            if c == "\n":
                y += 1
                x = 0
            else:
                if y < self.height and x < self.width:
                    out[y][x] = Style(fg, bg, bold, blink, reverse, underline)
                x += 1
            i += 1
        return out

    def cell_style(self, x, y):
        """Style of the cell at column x, row y (both 1-based)."""
        return self.styles()[y - 1][x - 1]

    def cell_attr(self, x, y):
        """PC attribute byte of the cell at (x, y), 1-based."""
        return self.cell_style(x, y).pc_attr

    def cursor(self):
        """(x, y, visible), 1-based."""
        out = self._tmux("display-message", "-p", "-t", self.target,
                         "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(out[0]) + 1, int(out[1]) + 1, out[2] == "1"

    def screen_dump(self):
        lines = ["---- screen %dx%d of %s %s ----" % (self.width, self.height, self.vora, self.args)]
        try:
            for n, r in enumerate(self.rows(), 1):
                lines.append("%2d|%s|" % (n, r))
            lines.append("pane: %s" % self._pane_info())
        except Exception as e:  # the server may be gone
            lines.append("(no screen: %s)" % e)
        return "\n".join(lines)

    # ---- waiting ----

    def wait_for(self, predicate, timeout=None, what="condition"):
        """Polls predicate(self) until it is true; returns its value."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            value = predicate(self)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s\n%s" % (what, self.screen_dump()))
            time.sleep(POLL_INTERVAL)

    def wait_for_text(self, text, timeout=None, row=None):
        """Waits until text is on the screen (on row n when row is given);
        returns the 1-based row where it was found."""
        def found(t):
            rows = t.rows()
            candidates = [row] if row else range(1, len(rows) + 1)
            for n in candidates:
                if 1 <= n <= len(rows) and text in rows[n - 1]:
                    return n
            return 0
        where = " on row %d" % row if row else ""
        return self.wait_for(found, timeout, what="%r%s" % (text, where))

    def wait_for_no_text(self, text, timeout=None):
        """Waits until text is nowhere on the screen."""
        self.wait_for(lambda t: text not in t.text(), timeout, what="%r to go" % text)

    def status_offset(self):
        """The cursor's offset on the status line (the last row but one), or
        None while it is not shown."""
        m = re.search(r"Offset:\s+(\d+)", self.row(self.height - 1))
        return int(m.group(1)) if m else None

    def wait_offset(self, want):
        """Waits until the status line shows the cursor at offset want."""
        self.wait_for(lambda t: t.status_offset() == want, what="offset %d in the status line" % want)

    def goto(self, text):
        """Goto (F4) with text typed into its field."""
        self.send_keys("F4")
        self.wait_for_text("Goto Offset")
        self.send_text(text)
        self.send_keys("Enter")

    def _pane_info(self):
        out = self._tmux("display-message", "-p", "-t", self.target,
                         "#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}|#{pane_pid}|#{pid}")
        return out.strip().split("|")

    def _dead(self):
        return self._pane_info()[0] == "1"

    def pid(self):
        """The program's process id (under probe, the shell's child)."""
        pane_pid = int(self._pane_info()[3])
        if not self.probe:
            return pane_pid

        def child(_t):
            try:
                with open("/proc/%d/task/%d/children" % (pane_pid, pane_pid)) as f:
                    kids = f.read().split()
                return int(kids[0]) if kids else 0
            except OSError:
                return 0
        return self.wait_for(child, what="the program's process")

    def kill(self, sig=signal.SIGTERM):
        os.kill(self.pid(), sig)

    def is_running(self):
        if self.probe:
            return _EXIT_MARK not in self.text()
        return not self._dead()

    def wait_exit(self, timeout=None):
        """Waits for the program to end; returns its exit status (a shell's
        128 + N, under probe, or -N, when it died of signal N)."""
        if self.probe:
            n = self.wait_for_text(_EXIT_MARK, timeout)
            m = re.search(re.escape(_EXIT_MARK) + r"(\d+)", self.row(n))
            return int(m.group(1))
        deadline = time.monotonic() + (timeout or self.timeout)
        dead_since = None
        while True:
            dead, status, sig, _pane_pid, server_pid = self._pane_info()
            if dead == "1":
                if status != "":
                    return int(status)
                if sig not in ("", "0"):
                    return -int(sig)
                # The status can lag the death: SIGCHLD may be held up.
                now = time.monotonic()
                if dead_since is None:
                    dead_since = now
                elif now - dead_since > 0.3:
                    try:
                        os.kill(int(server_pid), signal.SIGCHLD)
                    except (OSError, ValueError):
                        pass
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for the program to end\n" + self.screen_dump())
            time.sleep(POLL_INTERVAL)

    def quit(self, timeout=None):
        """Ends the program as a user does: Q, then Y when it asks to be
        sure. Returns the exit status."""
        self.send_text("q")
        deadline = time.monotonic() + (timeout or self.timeout)
        while self.is_running() and time.monotonic() < deadline:
            if "QUIT" in self.text():
                self.send_text("y")
                break
            time.sleep(POLL_INTERVAL)
        return self.wait_exit(timeout)

    def terminal_restored(self, timeout=None):
        """Under probe, after the program ended: None when the terminal is in
        its normal state again (echo, canonical line reading, signals, CR
        mapping, output processing) and reads a typed line, else a text
        saying what is wrong."""
        assert self.probe, "terminal_restored needs Terminal(probe=True)"
        n = self.wait_for_text(_TTY_MARK, timeout)
        m = re.search(re.escape(_TTY_MARK) + r"\[([^\]]*)\]", self.row(n))
        if m is None or m.group(1).strip():
            return "terminal modes off: %s" % (m.group(1) if m else self.row(n))
        probe_line = "probe line 42"
        self.send_text(probe_line)
        self.send_keys("Enter")
        try:
            self.wait_for_text(_READ_MARK + probe_line, timeout)
        except AssertionError:
            return "the shell did not read a line\n" + self.screen_dump()
        echoed = [r for r in self.rows() if r.rstrip() == probe_line or r.rstrip().endswith(" " + probe_line)]
        if not echoed:
            return "typed text was not echoed\n" + self.screen_dump()
        return None


class TempDir:
    """A temporary directory for a test's files, removed afterwards; shared:
    others may enter and read it (for a program run unprivileged)."""

    def __init__(self, shared=False):
        self._td = tempfile.TemporaryDirectory(prefix="vora-e2e-")
        self.path = self._td.name
        if shared:
            os.chmod(self.path, 0o755)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        # Give back write permission so everything can be removed.
        for root, dirs, _files in os.walk(self.path):
            for d in dirs:
                try:
                    os.chmod(os.path.join(root, d), 0o700)
                except OSError:
                    pass
        self._td.cleanup()
        return False

    def file(self, name, data=b""):
        p = os.path.join(self.path, name)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return p

    def sparse(self, name, size, marks=()):
        """A file of size bytes that costs no disk (a hole), with bytes
        written at the offsets of marks ((offset, bytes) pairs): the one way
        to make files past 1 MiB or 4 GiB."""
        return make_sparse(os.path.join(self.path, name), size, marks)


def make_sparse(path, size, marks=()):
    """The file of TempDir.sparse at any path."""
    with open(path, "wb") as f:
        f.truncate(size)
        for offset, data in marks:
            f.seek(offset)
            f.write(data)
    return path


def main():
    """Runs the file's tests; sys.argv[1] is the path of the program."""
    global _VORA
    if len(sys.argv) >= 2 and not sys.argv[1].startswith("-"):
        _VORA = os.path.abspath(sys.argv[1])
        del sys.argv[1]
    if not _VORA or not os.access(_VORA, os.X_OK):
        sys.stderr.write("usage: %s PATH_TO_VORA [unittest options]\n" % sys.argv[0])
        sys.exit(2)
    unittest.main(module="__main__")

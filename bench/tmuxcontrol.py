"""One tmux control-mode client for the benchmarks: a command and its answer
cost no process, so the screen can be read every millisecond without
loading the machine."""

import os
import select
import subprocess
import sys
import time

# No answer for this long: the client is stuck, and the benchmark ends
# saying so instead of waiting for ever.
ANSWER_TIMEOUT = 120.0
READY = "vora-control-ready"


class Control:
    def __init__(self, server, session):
        self.session = session
        # Output off from the attach on: turned off by a later command, a
        # pane's output queued before it can hold back every answer after
        # it for good.
        self.p = subprocess.Popen(["tmux", "-L", server, "-f", "/dev/null", "-C", "attach", "-f",
                                   "no-output", "-t", session],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""
        # Whether the attach itself is answered in a block of its own
        # depends on when the client is taken in: answers are skipped up to
        # the one that names this marker.
        self.p.stdin.write(("display-message -p " + READY + "\n").encode())
        while READY not in self._block():
            pass

    def _line(self):
        deadline = time.monotonic() + ANSWER_TIMEOUT
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                sys.exit("the tmux control client gave no answer in %d s" % ANSWER_TIMEOUT)
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                sys.exit("the tmux control client ended")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode("utf-8", "replace")

    def _block(self):
        out, inside = [], False
        while True:
            line = self._line()
            if line.startswith("%begin"):
                out, inside = [], True
            elif inside and (line.startswith("%end") or line.startswith("%error")):
                if line.startswith("%error"):
                    sys.exit("tmux: " + " ".join(out))
                return out
            elif inside:
                out.append(line)

    def run(self, command):
        self.p.stdin.write((command + "\n").encode())
        return self._block()

    def rows(self):
        return self.run("capture-pane -p -t " + self.session)

    def text(self):
        return "\n".join(self.rows())

    def keys(self, *names):
        self.run("send-keys -t %s %s" % (self.session, " ".join(names)))

    def literal(self, text):
        self.run("send-keys -t %s -l '%s'" % (self.session, text))

    def pid(self):
        return int(self.run("display-message -p -t %s '#{pane_pid}'" % self.session)[0])

    def close(self):
        self.p.stdin.close()
        self.p.wait()

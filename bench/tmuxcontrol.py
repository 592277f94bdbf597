"""One tmux control-mode client for the benchmarks: a command and its answer
cost no process, so the screen can be read every millisecond without
loading the machine."""

import subprocess
import sys


class Control:
    def __init__(self, server, session):
        self.session = session
        self.p = subprocess.Popen(["tmux", "-L", server, "-f", "/dev/null", "-C", "attach", "-t",
                                   session], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self._block()  # the answer to attach itself
        self.run("refresh-client -f no-output")

    def _block(self):
        out, inside = [], False
        while True:
            line = self.p.stdout.readline()
            if not line:
                sys.exit("the tmux control client ended")
            line = line.decode("utf-8", "replace").rstrip("\n")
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

#!/bin/sh
# Start-up to the first screen against hexedit on the same files in the same
# run: a 1 000 000 000-byte file of random bytes and a sparse 16 GiB file.
#
#   bench/startup_bench.sh [PATH_TO_VORA] [DIRECTORY] [RUNS]
#
# Without PATH_TO_VORA (or with "-") the release program is built into
# build/bench-release. The files go into a fresh directory under DIRECTORY
# (default: TMPDIR or /tmp), which needs 1 GB free; the sparse file takes no
# disk, and both are removed at the end. RUNS defaults to 30;
# medians are printed, with the ratios vora / hexedit. Exits 0 whatever the
# figures.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${3:-30}
size=1000000000
sparse_size=17179869184

command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

if [ -z "${1:-}" ] || [ "$1" = "-" ]; then
    echo "building the release program in $root/build/bench-release"
    cmake -S "$root" -B "$root/build/bench-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/build/bench-release" --target vora -j"$(nproc)" >/dev/null
    vora=$root/build/bench-release/vora
else
    vora=$(readlink -f "$1")
fi
[ -x "$vora" ] || { echo "no program at $vora" >&2; exit 2; }

if ! command -v hexedit >/dev/null; then
    [ "$(id -u)" = 0 ] || { echo "hexedit is needed (apt-get install hexedit, as root)" >&2; exit 2; }
    echo "installing hexedit"
    apt-get install -y hexedit >/dev/null 2>&1 ||
        { apt-get update >/dev/null && apt-get install -y hexedit >/dev/null; }
fi

base=${2:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/startup-bench.XXXXXX")
server="vora-startup-bench-$$"
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "making a file of $size random bytes and a sparse one of $sparse_size bytes in $work"
head -c "$size" /dev/urandom >"$work/big.bin"
cat "$work/big.bin" >/dev/null # both tools start from a warm page cache
truncate -s "$sparse_size" "$work/sparse.bin"

PYTHONPATH="$root/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$runs" "$server" \
    "$work/big.bin" "$size" "$work/sparse.bin" "$sparse_size" <<'PY'
import re, select, shlex, statistics, subprocess, sys, time

import tmuxcontrol

vora, runs, server = sys.argv[1], int(sys.argv[2]), sys.argv[3]
FILES = [("1 GB", sys.argv[4], int(sys.argv[5])), ("16 GiB sparse", sys.argv[6], int(sys.argv[7]))]
TIMEOUT = 30.0
# Waits for the pane's output, not for a clock: a look at the screen follows
# each piece the pane writes, so the figure is not rounded to a poll's step.
# A look after this long without output, as a fallback.
IDLE_LOOK = 0.002
ROWS, COLS = 25, 80


class Watcher(tmuxcontrol.Control):
    """The control client with the pane's output reported: %output lines
    mark that the screen may have changed."""

    def __init__(self, server, session):
        super().__init__(server, session)
        self.run("refresh-client -f !no-output")
        self.output = False

    def _line(self):
        line = super()._line()
        if line.startswith("%output"):
            self.output = True
        return line

    def wait_output(self, timeout):
        # Lines already read are in pending; otherwise wait for the pipe.
        if self.output or b"%output" in self.pending:
            return
        select.select([self.p.stdout], [], [], timeout)


def tmux(*args):
    subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(args), check=True,
                   stdout=subprocess.DEVNULL)


class Vora:
    name = "vora"

    def command(self, path):
        return [vora, path]

    def first_screen(self, rows, size):
        if len(rows) < ROWS or "F1 -- Help" not in rows[ROWS - 1]:
            return False
        m = re.search(r"Total Length: +(\d+)", rows[ROWS - 2])
        return m is not None and int(m.group(1)) == size and rows[1].startswith("0000000000")


class Hexedit:
    name = "hexedit"

    def command(self, path):
        return ["hexedit", path]

    def first_screen(self, rows, size):
        return any("--0x0/0x%X--" % size in r for r in rows) and rows[0].startswith("00000000")


def start(ctl, tool, path, size):
    env = "exec env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "
    cmd = env + " ".join(shlex.quote(a) for a in tool.command(path))
    t0 = time.monotonic()
    ctl.run("respawn-pane -k -t b " + shlex.quote(cmd))
    deadline = t0 + TIMEOUT
    while True:
        ctl.output = False
        rows = ctl.rows()
        if tool.first_screen(rows, size):
            return time.monotonic() - t0
        if time.monotonic() > deadline:
            sys.exit("timed out waiting for the first screen of %s:\n%s" % (tool.name, "\n".join(rows)))
        ctl.wait_output(IDLE_LOOK)


tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-s", "b", "exec sleep 3600")
tmux("set", "-g", "window-size", "manual")
tmux("set", "-g", "escape-time", "0")
tmux("set", "-g", "status", "off")
tmux("set", "-g", "remain-on-exit", "on")
tmux("resize-window", "-t", "b:0", "-x", str(COLS), "-y", str(ROWS))
ctl = Watcher(server, "b")

tools = [Vora(), Hexedit()]
times = {(label, t.name): [] for label, _, _ in FILES for t in tools}
# One start of each before timing: the program and its libraries in the
# page cache for both.
for label, path, size in FILES:
    for tool in tools:
        start(ctl, tool, path, size)
for run in range(runs):
    # Every round starts each tool on each file, the order turned each time,
    # so that a change in the machine's load touches all alike.
    order = tools if run % 2 == 0 else tools[::-1]
    for label, path, size in FILES:
        for tool in order:
            times[(label, tool.name)].append(start(ctl, tool, path, size))
ctl.run("respawn-pane -k -t b 'exec sleep 3600'")
ctl.close()

print("start-up to the first screen, %d runs, 80x25 terminal (ratio = vora / hexedit):" % runs)
for label, _, size in FILES:
    v, h = times[(label, "vora")], times[(label, "hexedit")]
    print("  %-14s vora median %6.2f ms (best %6.2f)   hexedit median %6.2f ms (best %6.2f)   "
          "ratio %.2f" % (label, 1000 * statistics.median(v), 1000 * min(v), 1000 * statistics.median(h),
                          1000 * min(h), statistics.median(v) / statistics.median(h)))
print("target: ratio at most 1.00 on both files")
PY

#!/bin/sh
# Viewing a 1 000 000 000-byte file in a terminal, against hexedit on the
# same file in the same run: start-up to the first screen, the jump to the
# end of the file, and 500 page-downs. Also the program's peak memory with
# that file open and its CPU use while it waits for a key.
#
#   bench/viewer_bench.sh [PATH_TO_VORA] [DIRECTORY] [RUNS]
#
# Without PATH_TO_VORA (or with "-") the release program is built into
# build/bench-release. DIRECTORY (default: a fresh one under TMPDIR or /tmp)
# needs 1 GB free. RUNS defaults to 5; medians are printed. Exits 1 when the
# idle CPU use is 1% of a core or more.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${3:-5}
size=1000000000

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
work=$(mktemp -d "$base/viewer-bench.XXXXXX")
server="vora-viewer-bench-$$"
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "making a file of $size random bytes in $work"
head -c "$size" /dev/urandom >"$work/big.bin"
cat "$work/big.bin" >/dev/null # both tools start from a warm page cache

PYTHONPATH="$root/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$work/big.bin" "$runs" "$size" "$server" <<'PY'
import os, re, shlex, statistics, subprocess, sys, time

import tmuxcontrol

vora, path, runs, size, server = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
PAGES = 500
POLL = 0.002
TIMEOUT = 120.0
ROWS, COLS = 25, 80


def tmux(*args):
    subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(args), check=True,
                   stdout=subprocess.DEVNULL)


def wait(ctl, ready, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        rows = ctl.rows()
        if ready(rows):
            return
        if time.monotonic() > deadline:
            sys.exit("timed out waiting for %s:\n%s" % (what, "\n".join(rows)))
        time.sleep(POLL)


class Vora:
    name = "vora"
    page = 16 * (ROWS - 4)
    end_key, home_key, end_offset = "End", "Home", size - 1

    def command(self):
        return [vora, path]

    @staticmethod
    def offset(rows):
        m = re.search(r"Offset: +(\d+)", rows[ROWS - 2]) if len(rows) >= ROWS else None
        return int(m.group(1)) if m else None

    def first_screen(self, rows):
        return (len(rows) >= ROWS and "F1 -- Help" in rows[ROWS - 1]
                and "Total Length: %10d" % size in rows[ROWS - 2] and rows[1].startswith("0000000000"))

    def at_end(self, rows):
        last_line = (size - 1) // 16 * 16
        return self.offset(rows) == size - 1 and rows[1].startswith("%010d" % last_line)


class Hexedit:
    name = "hexedit"
    page = 16 * (ROWS - 1)
    # ">" is its jump to the end of the file (its End ends the line); it
    # stops one past the last byte, where it would append.
    end_key, home_key, end_offset = ">", "<", size

    def command(self):
        return ["hexedit", path]

    @staticmethod
    def offset(rows):
        for r in rows:
            m = re.search(r"--0x([0-9A-F]+)/0x([0-9A-F]+)--", r)
            if m:
                return int(m.group(1), 16)
        return None

    def first_screen(self, rows):
        return any("--0x0/0x%X--" % size in r for r in rows) and rows[0].startswith("00000000")

    def at_end(self, rows):
        return self.offset(rows) == size and any(r.startswith("%08X" % ((size - 1) // 16 * 16)) for r in rows)


def start(ctl, tool):
    env = "exec env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "
    cmd = env + " ".join(shlex.quote(a) for a in tool.command())
    t0 = time.monotonic()
    ctl.run("respawn-pane -k -t b " + shlex.quote(cmd))
    wait(ctl, tool.first_screen, "the first screen of %s" % tool.name)
    return time.monotonic() - t0


def jump_end(ctl, tool):
    t0 = time.monotonic()
    ctl.keys(shlex.quote(tool.end_key))
    wait(ctl, tool.at_end, "%s at the end of the file" % tool.name)
    elapsed = time.monotonic() - t0
    ctl.keys(shlex.quote(tool.home_key))
    wait(ctl, lambda rows: tool.offset(rows) == 0, "%s back at offset 0" % tool.name)
    return elapsed


def page_down(ctl, tool):
    # One key at a time, each after the screen shows the one before: the
    # program drops keys typed while it redraws, as it always has.
    t0 = time.monotonic()
    for i in range(1, PAGES + 1):
        ctl.keys("NPage")
        want = i * tool.page
        wait(ctl, lambda rows: tool.offset(rows) == want, "%s at offset %d" % (tool.name, want))
    return time.monotonic() - t0


def pane_pid(ctl):
    return int(ctl.run("display-message -p -t b '#{pane_pid}'")[0])


def vm_hwm(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-s", "b", "exec sleep 3600")
tmux("set", "-g", "window-size", "manual")
tmux("set", "-g", "escape-time", "0")
tmux("set", "-g", "status", "off")
tmux("set", "-g", "remain-on-exit", "on")
tmux("resize-window", "-t", "b:0", "-x", str(COLS), "-y", str(ROWS))
ctl = tmuxcontrol.Control(server, "b")

tools = [Vora(), Hexedit()]
times = {t.name: {"start-up": [], "end": [], "pgdn": []} for t in tools}
hwm = {}
for run in range(runs):
    for tool in tools:
        t = times[tool.name]
        t["start-up"].append(start(ctl, tool))
        t["end"].append(jump_end(ctl, tool))
        t["pgdn"].append(page_down(ctl, tool))
        hwm[tool.name] = max(hwm.get(tool.name, 0), vm_hwm(pane_pid(ctl)) or 0)
    print("run %d: " % (run + 1) + "; ".join(
        "%s start-up %.1f ms, end %.1f ms, %d PgDn %.0f ms" % (
            n, 1000 * times[n]["start-up"][-1], 1000 * times[n]["end"][-1], PAGES, 1000 * times[n]["pgdn"][-1])
        for n in ("vora", "hexedit")), flush=True)

print()
print("medians of %d runs on a %d-byte file, 80x25 terminal (ratio = vora / hexedit):" % (runs, size))
for key, label in (("start-up", "start-up to the first screen"), ("end", "jump to the end of the file"),
                   ("pgdn", "%d PgDn, each awaited on screen" % PAGES)):
    v, h = statistics.median(times["vora"][key]), statistics.median(times["hexedit"][key])
    print("  %-34s vora %9.1f ms   hexedit %9.1f ms   ratio %.2f" % (label, 1000 * v, 1000 * h, v / h))
print("  per PgDn: vora %.2f ms, hexedit %.2f ms" % (
    1000 * statistics.median(times["vora"]["pgdn"]) / PAGES,
    1000 * statistics.median(times["hexedit"]["pgdn"]) / PAGES))
print("peak memory (VmHWM) with the file open: vora %d KiB, hexedit %d KiB" % (hwm["vora"], hwm["hexedit"]))

# Idle: the program waits for a key with the file open.
start(ctl, tools[0])
pid = pane_pid(ctl)
hz = os.sysconf("SC_CLK_TCK")
before, t0 = cpu_ticks(pid), time.monotonic()
time.sleep(5)
after, elapsed = cpu_ticks(pid), time.monotonic() - t0
percent = 100.0 * (after - before) / hz / elapsed
print("idle CPU while waiting for a key: %.2f%% of one core over %.1f s (%d ticks at %d Hz)" % (
    percent, elapsed, after - before, hz))
ctl.close()
if percent >= 1.0:
    print("FAIL: 1% or more", file=sys.stderr)
    sys.exit(1)
PY

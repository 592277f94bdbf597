#!/bin/sh
# The list view's redraw on large files against small ones, in the same
# run: after a key that changes nothing (Left), on a file of 400 000 000
# carriage returns against one of 1 000 000; and after the record length is
# set to 40000 at offset 0 of a 4 GiB file without a line end, against a
# file of 1 000 000 such bytes. A redraw reads at most what one screen
# shows, so the large files cost what the small ones cost.
#
#   bench/list_redraw_bench.sh [PATH_TO_VORA] [DIRECTORY] [RUNS]
#
# Without PATH_TO_VORA (or with "-") the release program is built into
# build/bench-release. DIRECTORY (default: TMPDIR or /tmp) needs 401 MB
# free; the 4 GiB file is sparse. RUNS defaults to 20. Each key is timed
# from its sending until the program is idle again: it has read the key, it
# sleeps waiting for the next one, and its CPU ticks in /proc have stopped
# moving. Exits 0 whatever the figures.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${3:-20}

command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

if [ -z "${1:-}" ] || [ "$1" = "-" ]; then
    echo "building the release program in $root/build/bench-release"
    cmake -S "$root" -B "$root/build/bench-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/build/bench-release" --target vora -j3 >/dev/null
    vora=$root/build/bench-release/vora
else
    vora=$(readlink -f "$1")
fi
[ -x "$vora" ] || { echo "no program at $vora" >&2; exit 2; }

base=${2:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/list-redraw-bench.XXXXXX")
server="vora-list-redraw-bench-$$"
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "making the files in $work"
head -c 1000000 /dev/zero | tr '\0' '\r' >"$work/cr-1MB.bin"
head -c 400000000 /dev/zero | tr '\0' '\r' >"$work/cr-400MB.bin"
head -c 1000000 /dev/zero >"$work/zeros-1MB.bin"
truncate -s 4G "$work/zeros-4GiB.bin"
cat "$work"/*.bin >/dev/null # every file starts from a warm page cache

PYTHONPATH="$root/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$work" "$runs" "$server" <<'PY'
import os, re, shlex, statistics, subprocess, sys, time

import tmuxcontrol

vora, work, runs, server = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
ROWS, COLS = 25, 80
POLL = 0.001
TIMEOUT = 120.0
# Idle only once the CPU ticks (10 ms each) have kept still this long.
QUIET = 0.05
TICK = 1.0 / os.sysconf("SC_CLK_TCK")
# Where a process sleeps while it waits for a key.
IDLE_WAITS = ("poll_schedule_timeout", "do_sys_poll", "do_select", "core_sys_select")
CASES = [
    # (session, file, with a record length, what)
    ("cr1", "cr-1MB.bin", False, "1 MB of CR, Left"),
    ("cr400", "cr-400MB.bin", False, "400 MB of CR, Left"),
    ("z1", "zeros-1MB.bin", True, "1 MB, record 40000"),
    ("z4", "zeros-4GiB.bin", True, "4 GiB, record 40000"),
]


def tmux(*args):
    subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(args), check=True,
                   stdout=subprocess.DEVNULL)


def rows(session):
    return ctl.run("capture-pane -p -t " + session)


def wait(session, ready, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        r = rows(session)
        if ready(r):
            return
        if time.monotonic() > deadline:
            sys.exit("timed out waiting for %s:\n%s" % (what, "\n".join(r)))
        time.sleep(0.01)


def proc(pid, name):
    with open("/proc/%d/%s" % (pid, name)) as f:
        return f.read()


def state_and_ticks(pid):
    fields = proc(pid, "stat").rsplit(")", 1)[1].split()
    return fields[0], int(fields[11]) + int(fields[12])


def chars_read(pid):
    return int(re.search(r"^rchar: (\d+)", proc(pid, "io"), re.M).group(1))


def idle(pid, since_rchar):
    state, _ = state_and_ticks(pid)
    return (chars_read(pid) > since_rchar and state == "S"
            and proc(pid, "wchan").strip().startswith(IDLE_WAITS))


def timed_key(session, pid, key):
    """Seconds from the key's sending until the program is idle again, and
    the CPU seconds it spent meanwhile."""
    deadline = time.monotonic() + TIMEOUT
    while not idle(pid, -1):
        if time.monotonic() > deadline:
            sys.exit("%s never came to rest" % session)
        time.sleep(POLL)
    rchar = chars_read(pid)
    _, ticks0 = state_and_ticks(pid)
    t0 = time.monotonic()
    ctl.run("send-keys -t %s %s" % (session, key))
    ticks, moved, rested = ticks0, t0, None
    while True:
        now = time.monotonic()
        _, t = state_and_ticks(pid)
        if t != ticks:
            ticks, moved, rested = t, now, None
        if idle(pid, rchar):
            if rested is None:
                rested = now
            if now - moved >= QUIET and now - rested >= QUIET:
                return rested - t0, (ticks - ticks0) * TICK
        else:
            rested = None
        if now > deadline:
            sys.exit("%s: no rest after the key" % session)
        time.sleep(POLL)


# Every session before window-size is set: a session made after it ends
# this tmux's server.
env = "exec env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "
tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-s", "ctl", "exec sleep 3600")
for session, name, _, _ in CASES:
    cmd = env + shlex.quote(vora) + " " + shlex.quote(os.path.join(work, name))
    tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-s", session, cmd)
tmux("set", "-g", "window-size", "manual")
tmux("set", "-g", "escape-time", "0")
tmux("set", "-g", "status", "off")
for session in ["ctl"] + [c[0] for c in CASES]:
    tmux("resize-window", "-t", session + ":0", "-x", str(COLS), "-y", str(ROWS))
ctl = tmuxcontrol.Control(server, "ctl")
pids = {}
for session, name, record, what in CASES:
    wait(session, lambda r: len(r) >= ROWS and "F1 -- Help" in r[ROWS - 1], "the first screen of " + what)
    pid = int(ctl.run("display-message -p -t %s '#{pane_pid}'" % session)[0])
    pids[session] = pid
    ctl.run("send-keys -t %s F7" % session)
    wait(session, lambda r: "Offset:" in r[ROWS - 2] and "00000000" not in r[1], "the list view of " + what)


def record_length(session, pid, text):
    """Types the record length into its dialog; the Enter that sets it is
    left to the caller."""
    timed_key(session, pid, "Left")  # only to wait for rest
    ctl.run("send-keys -t %s M-r" % session)
    wait(session, lambda r: any("Enter max record length:" in x for x in r), "the record-length dialog")
    ctl.run("send-keys -t %s -l %s" % (session, text))
    wait(session, lambda r: any(text + "\u2219" in x or text + " " in x for x in r[10:14]),
         "%s in the field" % text)


def timed(session, pid, with_record, run):
    """A key that changes nothing on the screen (Left in the list view),
    or the Enter that sets the record length to 40000 or 40001 (read as
    4294941760 and 4294941761), each other than the one before, so that the
    view is laid out anew from offset 0 with it."""
    if not with_record:
        return timed_key(session, pid, "Left")
    record_length(session, pid, "40000" if run % 2 == 0 else "40001")
    took = timed_key(session, pid, "Enter")
    wait(session, lambda r: "Record Length: -255" in r[ROWS - 3], "the record length")
    return took


walls = {c[0]: [] for c in CASES}
cpus = {c[0]: [] for c in CASES}
for run in range(runs):
    for session, _, with_record, _ in CASES:
        w, c = timed(session, pids[session], with_record, run)
        walls[session].append(w)
        cpus[session].append(c)

print("%d keys on each file, each timed from its sending until the program is idle again" % runs)
for session, _, _, what in CASES:
    print("  %-24s best %8.1f ms   median %8.1f ms   CPU in all %6.2f s" % (
        what, 1000 * min(walls[session]), 1000 * statistics.median(walls[session]),
        sum(cpus[session])))
for small, large in (("cr1", "cr400"), ("z1", "z4")):
    name = dict((c[0], c[3]) for c in CASES)
    print("  ratio %s / %s: best %.2f, median %.2f" % (
        name[large], name[small], min(walls[large]) / min(walls[small]),
        statistics.median(walls[large]) / statistics.median(walls[small])))
PY

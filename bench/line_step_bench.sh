#!/usr/bin/env bash
# A list-view line step over 1 GB without a line end, forward (Down) and
# backward (Up), on one thread, on two workers and on the machine's rule,
# against `wc -l` and `cat` reading the same file in the same run.
#
#   bench/line_step_bench.sh [PATH_TO_VORA] [DIRECTORY]
#
# Without PATH_TO_VORA (or with "-") the release program is built into
# build/bench-release. DIRECTORY (default: TMPDIR or /tmp; 1 GB must be
# free) holds the file, made afresh and removed at the end. RUNS sets the
# rounds (default 5); every round times every case, so that a change in the
# machine's load touches all alike. Exits 0 whatever the figures.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-5}"
if [ -z "${1:-}" ] || [ "$1" = "-" ]; then
    echo "== building the release program"
    cmake -S "$repo" -B "$repo/build/bench-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$repo/build/bench-release" --target vora -j3 >/dev/null
    vora="$repo/build/bench-release/vora"
else
    vora="$(readlink -f "$1")"
fi
[ -x "$vora" ] || { echo "no program at $vora" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

work="$(mktemp -d "${2:-${TMPDIR:-/tmp}}/line-step-bench.XXXXXX")"
server="vora-line-step-bench-$$"
cleanup() {
    tmux -L "$server" -f /dev/null kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

size=1000000000
lf=$((size - 100))
file="$work/step.bin"
echo "== making $size random bytes without a line end but one at $lf"
head -c "$size" /dev/urandom | tr '\n' 'x' >"$file"
printf '\n' | dd of="$file" bs=1 seek="$lf" conv=notrunc status=none
cat "$file" >/dev/null # every side starts from a warm page cache

PYTHONPATH="$repo/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$file" "$runs" "$server" "$lf" <<'PY'
import os, re, shlex, statistics, subprocess, sys, time

import tmuxcontrol

vora, path, runs, server, lf = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
ROWS, COLS = 25, 80
POLL = 0.001
TIMEOUT = 300.0
# (session, VORA_THREADS, what): unset follows the rule (the cores, at most 8).
CASES = [("one", "1", "1 thread"), ("two", "2", "2 workers"), ("rule", "", "the rule")]


def tmux(*args):
    subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(args), check=True,
                   stdout=subprocess.DEVNULL)


def rows(session):
    return ctl.run("capture-pane -p -t " + session)


def wait(session, ready, what):
    deadline = time.perf_counter() + TIMEOUT
    while True:
        r = rows(session)
        if len(r) >= ROWS and ready(r):
            return time.perf_counter()
        if time.perf_counter() > deadline:
            sys.exit("timed out waiting for %s:\n%s" % (what, "\n".join(r)))
        time.sleep(POLL)


def offset(r):
    m = re.search(r"Offset: +(\d+)", r[ROWS - 2])
    return int(m.group(1)) if m else None


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


def timed_tool(argv):
    t0 = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0


# Every session before window-size is set: a session made after it ends
# this tmux's server.
tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-s", "ctl", "exec sleep 3600")
for session, threads, _ in CASES:
    env = "exec env " + (("VORA_THREADS=%s " % threads) if threads else "-u VORA_THREADS ")
    env += "TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "
    tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-s", session,
         env + shlex.quote(vora) + " " + shlex.quote(path))
tmux("set", "-g", "window-size", "manual")
tmux("set", "-g", "escape-time", "0")
tmux("set", "-g", "status", "off")
for session in ["ctl"] + [c[0] for c in CASES]:
    tmux("resize-window", "-t", session + ":0", "-x", str(COLS), "-y", str(ROWS))
ctl = tmuxcontrol.Control(server, "ctl")
pids = {}
for session, _, what in CASES:
    wait(session, lambda r: "F1 -- Help" in r[ROWS - 1], "the first screen (%s)" % what)
    pids[session] = int(ctl.run("display-message -p -t %s '#{pane_pid}'" % session)[0])
    # A key typed while the program redraws is dropped: one at a time.
    ctl.run("send-keys -t %s F7" % session)
    wait(session, lambda r: "Offset:" in r[ROWS - 2] and "00000000" not in r[1], "the list view")
    ctl.run("send-keys -t %s M-r" % session)
    wait(session, lambda r: any("Enter max record length:" in x for x in r), "the record-length dialog")
    ctl.run("send-keys -t %s -l 40000" % session)  # read as 4294941760: more than the file
    wait(session, lambda r: any("40000\u2219" in x or "40000 " in x for x in r[10:14]), "40000 typed")
    ctl.run("send-keys -t %s Enter" % session)
    wait(session, lambda r: "Record Length: -255" in r[ROWS - 3], "the record length (%s)" % what)

wc, cat = [], []
down = {c[0]: [] for c in CASES}
up = {c[0]: [] for c in CASES}
for _ in range(runs):
    wc.append(timed_tool(["wc", "-l", path]))
    cat.append(timed_tool(["cat", path]))
    for session, _, what in CASES:
        wait(session, lambda r: offset(r) == 0, "offset 0 (%s)" % what)
        t0 = time.perf_counter()
        ctl.run("send-keys -t %s Down" % session)
        down[session].append(wait(session, lambda r: offset(r) == lf + 1, "the step down") - t0)
        t0 = time.perf_counter()
        ctl.run("send-keys -t %s Up" % session)
        up[session].append(wait(session, lambda r: offset(r) == 0, "the step up") - t0)


def report(name, times):
    print("  %-30s best %7.4f s   median %7.4f s" % (name, min(times), statistics.median(times)))
    return min(times)


print("== %d rounds; a step over %d bytes, screen read every %g ms through one tmux client"
      % (runs, lf, POLL * 1000))
w = report("wc -l of 1 GB", wc)
c = report("cat of 1 GB", cat)
best = {}
for session, threads, what in CASES:
    best[session] = (report("Down, %s" % what, down[session]), report("Up, %s" % what, up[session]))
for session, threads, what in CASES:
    d, u = best[session]
    print("  %-30s Down / wc %.2f   Up / wc %.2f   Down / cat %.2f   peak memory %d kB"
          % (what, d / w, u / w, d / c, peak_kb(pids[session])))
for session, _, what in CASES[1:]:
    print("  %-30s Down %.2f x   Up %.2f x" % ("speed-up, %s:" % what,
          best["one"][0] / best[session][0], best["one"][1] / best[session][1]))
print("  cores here: %d (the rule takes them, at most 8)" % os.cpu_count())
PY

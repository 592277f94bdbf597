#!/usr/bin/env bash
# Search speed against ripgrep and cat in the same run: a 1 000 000 000-byte
# random file in the page cache, searched for a text it does not hold, and a
# sparse 16 GiB file, whose cost per GB must stay that of the 1 GB file; the
# program's peak memory after all its searches.
#
#   bench/search_bench.sh [PATH_TO_VORA]   (the 1 GB file is made once and reused)
#
# Without PATH_TO_VORA (or with "-") it builds the release program first.
# VORA_BENCH_DIR chooses where the files live (default: a directory in the
# system's temporary directory), RUNS the rounds (default 5), VORA_JOBS the
# compile jobs (default 3). ripgrep is installed with apt-get when missing.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/bench-release"
data_dir="${VORA_BENCH_DIR:-${TMPDIR:-/tmp}/vora_search_bench}"
file="$data_dir/random.bin"
big="$data_dir/sparse16g.bin"
runs="${RUNS:-5}"
jobs="${VORA_JOBS:-3}"
size=1000000000
server="vora-search-bench-$$"

if ! command -v rg >/dev/null; then
    echo "== installing ripgrep"
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        apt-get install -y ripgrep >/dev/null || { apt-get update >/dev/null && apt-get install -y ripgrep >/dev/null; }
    elif command -v sudo >/dev/null && command -v apt-get >/dev/null; then
        sudo apt-get install -y ripgrep >/dev/null
    else
        echo "ripgrep (rg) is missing and cannot be installed here" >&2
        exit 1
    fi
fi

vora="${1:--}"
if [ "$vora" = "-" ]; then
    echo "== building the release program"
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target vora -j"$jobs" >/dev/null
    vora="$build/vora"
fi
vora="$(cd "$(dirname "$vora")" && pwd)/$(basename "$vora")"

cleanup() {
    tmux -L "$server" -f /dev/null kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
    rm -f "$big"
}
trap cleanup EXIT INT TERM

mkdir -p "$data_dir"
if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" != "$size" ]; then
    echo "== making $file (random bytes, \"Q7\" planted every 1000 bytes)"
    python3 - "$file" "$size" <<'PY'
import os, sys
path, size = sys.argv[1], int(sys.argv[2])
chunk = 1_000_000
with open(path + ".tmp", "wb") as f:
    for _ in range(size // chunk):
        b = bytearray(os.urandom(chunk))
        for i in range(500, chunk, 1000):
            b[i:i + 2] = b"Q7"
        f.write(b)
os.replace(path + ".tmp", path)
PY
fi
truncate -s 16G "$big"   # holes: zeros that cost no disk
cat "$file" >/dev/null  # into the page cache

PYTHONPATH="$repo/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$file" "$big" "$runs" "$server" <<'PY'
import os, statistics, subprocess, sys, time

import tmuxcontrol

vora, path, big, runs, server = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
ABSENT = "zQ7#kP9w"  # 8 bytes, in no place of either file, either case
C_ENV = dict(os.environ, LC_ALL="C")
POLL = 0.001
TIMEOUT = 300.0
GB = 1e9


def tmux(*args):
    subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(args), check=True,
                   stdout=subprocess.DEVNULL)


class Control(tmuxcontrol.Control):
    def until(self, what):
        deadline = time.perf_counter() + TIMEOUT
        while what not in self.text():
            if time.perf_counter() > deadline:
                sys.exit("no %r on the screen:\n%s" % (what, self.text()))
            time.sleep(POLL)
        return time.perf_counter()


def start(session, target):
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25",
         "env TERM=tmux-256color %s '%s'" % (vora, target))
    ctl = Control(server, session)
    ctl.until("F1 -- Help")
    return ctl


def goto(ctl, where):
    ctl.keys("F4")
    ctl.until("Goto Offset")
    ctl.literal(where)
    ctl.keys("Enter")
    ctl.until("Offset:")
    time.sleep(0.05)


def search(ctl, text, answers, message):
    """F5, the text, the answers; the seconds from Enter to the message."""
    ctl.keys("F5")
    ctl.until("HIT ENTER ON ANY LINE TO START SEARCH")
    ctl.literal(text)
    for a in answers:
        if a in ("Tab", "Up"):
            ctl.keys(a)
        else:
            ctl.literal(a)
    time.sleep(0.05)  # the dialog has taken every key
    t0 = time.perf_counter()
    ctl.keys("Enter")
    t1 = ctl.until(message)
    ctl.keys("Enter")
    while message in ctl.text():
        time.sleep(POLL)
    return t1 - t0


def run_tool(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, shell=True, env=C_ENV, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t0


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


q, qb = "'" + path + "'", "'" + big + "'"
tools = {
    "cat": "cat %s > /dev/null" % q,
    "rg": "rg -c -F '%s' %s" % (ABSENT, q),
    "rgi": "rg -c -i -F '%s' %s" % (ABSENT, q),
}
cases = ("cat", "rg", "rgi", "forward", "folded", "backward", "count", "big", "bigback")
times = {k: [] for k in cases}
small = start("small", path)
large = start("large", big)
# Every round times every case, so that a change in the machine's load
# touches all of them alike.
for _ in range(runs):
    for k, cmd in tools.items():
        times[k].append(run_tool(cmd))
    goto(small, "0")
    times["forward"].append(search(small, ABSENT, [], "Search not found"))
    times["folded"].append(search(small, ABSENT, ["Up", "N"], "Search not found"))
    times["count"].append(search(small, "Q7", ["Tab", "Tab", "Tab", "Y"], '"Q7" found'))
    goto(small, "100%")
    times["backward"].append(search(small, ABSENT, ["Tab", "B"], "Search not found"))
    goto(large, "0")
    times["big"].append(search(large, ABSENT, [], "Search not found"))
    goto(large, "100%")
    times["bigback"].append(search(large, ABSENT, ["Tab", "B"], "Search not found"))
peaks = {"1 GB file": peak_kib(small.pid()), "16 GiB file": peak_kib(large.pid())}
# The control clients hold this script's output open: end them and the server.
for ctl in (small, large):
    ctl.close()
tmux("kill-server")
big_gb = os.path.getsize(big) / GB


def report(name, times):
    print("  %-44s best %7.3f s   median %7.3f s" % (name, min(times), statistics.median(times)))
    return min(times)


print("== standard tools on the 1 GB file (LC_ALL=C)")
cat = report("cat FILE > /dev/null", times["cat"])
rg = report("rg -c -F (absent 8 bytes)", times["rg"])
rgi = report("rg -c -i -F (absent 8 bytes)", times["rgi"])
print("== the program, Enter to the message, through tmux")
fwd = report("1 GB forward, absent 8-byte text", times["forward"])
fold = report("1 GB forward, case-folded", times["folded"])
back = report("1 GB backward from the last byte", times["backward"])
count = report("1 GB count of \"Q7\" (a million hits)", times["count"])
bigf = report("16 GiB sparse forward", times["big"])
bigb = report("16 GiB sparse backward", times["bigback"])
for name, kib in peaks.items():
    print("  peak resident memory with the %-14s %7.2f MiB" % (name, kib / 1024))

print("== ratios (best times)                            value   target")


def ratio(name, value, target):
    mark = "ok" if value <= target else "MISSED"
    print("  %-46s %6.2f   <= %.2f  %s" % (name, value, target, mark))


ratio("forward / rg -c -F", fwd / rg, 1.0)
ratio("folded / rg -c -i -F", fold / rgi, 1.0)
ratio("backward / forward", back / fwd, 1.2)
ratio("count / forward", count / fwd, 1.5)
ratio("forward / cat", fwd / cat, 1.5)
ratio("16 GiB forward per GB / 1 GB forward per GB", (bigf / big_gb) / fwd, 1.1)
ratio("16 GiB backward per GB / 1 GB backward per GB", (bigb / big_gb) / back, 1.1)
for name, kib in peaks.items():
    ratio("peak memory, %s, MiB" % name, kib / 1024, 8.0)
PY

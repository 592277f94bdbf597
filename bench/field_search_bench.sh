#!/usr/bin/env bash
# The field search against the plain search and cat in the same run: a
# 1 000 000 080-byte file of 120-byte records, in the page cache, searched
# from its first record for a packed value no record holds (every record
# read and its field tested), and by the plain search for a text it does not
# hold (every byte scanned); the ratio of the two.
#
#   bench/field_search_bench.sh [PATH_TO_VORA]   (the file is made once and reused)
#
# Without PATH_TO_VORA (or with "-") it builds the release program first.
# VORA_BENCH_DIR chooses where the files live (default: a directory in the
# system's temporary directory), RUNS the rounds (default 5), VORA_JOBS the
# compile jobs (default 3).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/bench-release"
data_dir="${VORA_BENCH_DIR:-${TMPDIR:-/tmp}/vora_field_bench}"
file="$data_dir/records.dat"
copybook="$data_dir/records.cpy"
runs="${RUNS:-5}"
jobs="${VORA_JOBS:-3}"
records=8333334
server="vora-field-bench-$$"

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
}
trap cleanup EXIT INT TERM

mkdir -p "$data_dir"
cat > "$copybook" <<'CPY'
       01  CUSTOMER-REC.
           05  CUST-ID        PIC 9(6).
           05  CUST-NAME      PIC X(20).
           05  BALANCE        PIC S9(7)V99 COMP-3.
           05  VISITS         PIC S9(4) COMP.
           05  FILLER         PIC X(87).
CPY
if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" != "$((records * 120))" ]; then
    echo "== making $file ($records records of 120 bytes)"
    python3 - "$file" "$records" <<'PY'
import sys
path, records = sys.argv[1], int(sys.argv[2])
def packed(v):
    return bytes.fromhex("%09d" % v + "C")
block = bytearray()
for r in range(10000):
    rec = ("%06d" % r).encode("cp037") + ("NAME %05d" % r).ljust(20).encode("cp037")
    rec += packed(r * 7 + 3) + (r % 30000).to_bytes(2, "big") + b"\x40" * 87
    assert len(rec) == 120
    block += rec
with open(path + ".tmp", "wb") as f:
    whole, rest = divmod(records, 10000)
    for _ in range(whole):
        f.write(block)
    f.write(block[:rest * 120])
import os
os.replace(path + ".tmp", path)
PY
fi
cat "$file" >/dev/null  # into the page cache

PYTHONPATH="$repo/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$file" "$copybook" "$runs" "$server" <<'PY'
import os, statistics, subprocess, sys, time

import tmuxcontrol

vora, path, copybook, runs, server = sys.argv[1:6]
runs = int(runs)
ABSENT_TEXT = "zQ7#kP9w"   # in no record
ABSENT_VALUE = "9999999.99"  # no record's BALANCE
POLL = 0.001
TIMEOUT = 600.0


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

    def gone(self, what):
        while what in self.text():
            time.sleep(POLL)


tmux("new-session", "-d", "-s", "b", "-x", "80", "-y", "25",
     "env TERM=tmux-256color %s '%s'" % (vora, path))
ctl = Control(server, "b")
ctl.until("F1 -- Help")
ctl.keys("F7")
time.sleep(0.2)
ctl.keys("M-f")
ctl.until("Enter copybook filename to load:")
ctl.literal(copybook)
ctl.keys("Enter")
ctl.until("Found 5 fields, record length 120.")
ctl.keys("Enter")
ctl.until("Record 1 at 0")
for _ in range(2):  # to BALANCE
    ctl.keys("Tab")
    time.sleep(0.2)


def field_search():
    ctl.keys("?")
    ctl.until("Enter value of BALANCE:")
    ctl.literal(ABSENT_VALUE)
    time.sleep(0.05)
    t0 = time.perf_counter()
    ctl.keys("Enter")
    t1 = ctl.until("Search not found")
    ctl.keys("Enter")
    ctl.gone("Search not found")
    return t1 - t0


def plain_search():
    ctl.keys("F5")
    ctl.until("HIT ENTER ON ANY LINE TO START SEARCH")
    ctl.literal(ABSENT_TEXT)
    time.sleep(0.05)
    t0 = time.perf_counter()
    ctl.keys("Enter")
    t1 = ctl.until("Search not found")
    ctl.keys("Enter")
    ctl.gone("Search not found")
    return t1 - t0


def cat():
    t0 = time.perf_counter()
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0


times = {"cat": [], "plain": [], "field": []}
for _ in range(runs):
    times["cat"].append(cat())
    times["plain"].append(plain_search())
    times["field"].append(field_search())
ctl.close()
tmux("kill-server")

gb = os.path.getsize(path) / 1e9
def report(name, t):
    print("  %-52s best %7.3f s  median %7.3f s  %6.2f GB/s" %
          (name, min(t), statistics.median(t), gb / min(t)))
    return min(t)

print("== %.3f GB of 120-byte records, %d rounds" % (gb, runs))
report("cat FILE > /dev/null", times["cat"])
plain = report("plain search, absent 8-byte text (F5)", times["plain"])
field = report("field search, packed BALANCE no record holds (?)", times["field"])
print("== field search speed / plain search speed: %.2f (at least 0.10 wanted)" % (plain / field))
PY

#!/usr/bin/env bash
# Files of any size: start-up to the first screen and End on a sparse file of
# 1 000 000 000 bytes, of 16 GiB and of 1 TiB, with the program's peak memory
# (VmHWM) after each; and a list-view step over 4 GiB without a line end
# against cat reading the same 4 GiB, in the same run.
#
#   bench/large_file_bench.sh [PATH_TO_VORA] [DIRECTORY]
#
# Without PATH_TO_VORA (or with "-") the release program is built into
# build/bench-release. DIRECTORY (default: TMPDIR or /tmp) holds the sparse
# files, which take no disk. RUNS sets the runs per case (default 5); the
# best and the median are printed, with the ratios 16 GiB / 1 GB and step /
# cat. Exits 1 when a peak memory reaches 8 MiB.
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

work="$(mktemp -d "${2:-${TMPDIR:-/tmp}}/large-file-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$vora" "$work" "$runs" "$repo/tests/e2e" <<'PY'
import os, re, statistics, subprocess, sys, time
vora, work, runs, harness = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
sys.path.insert(0, harness)
from tmuxharness import Terminal, make_sparse

SIZES = [("1 GB", 1000000000), ("16 GiB", 16 << 30), ("1 TiB", 1 << 40)]
STEP_SIZE = 4 << 30
LIMIT_KB = 8 * 1024


def sparse(name, size, marks=()):
    return make_sparse(os.path.join(work, name), size, marks)


def offset(t):
    m = re.search(r"Offset: +(\d+)", t.row(24))
    return int(m.group(1)) if m else None


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


def report(name, times):
    print("  %-34s best %8.4f s   median %8.4f s" % (name, min(times), statistics.median(times)))
    return min(times)


failed = False
best = {}
print("== open to the first screen, then End (through tmux; its polling is the floor)")
for label, size in SIZES:
    path = sparse("f%d.bin" % size, size, [(size - 3, b"END")])
    opens, ends, peaks = [], [], []
    for _ in range(runs):
        t = Terminal(vora=vora, args=[path], wait_ready=False)
        t0 = time.monotonic()
        t.start()
        t.wait_for(lambda term: "Total Length:" in term.row(24), what="the first screen")
        opens.append(time.monotonic() - t0)
        t.settle()
        t0 = time.monotonic()
        t.send_keys("End", settle=False)
        t.wait_for(lambda term: offset(term) == size - 1, what="the last byte")
        ends.append(time.monotonic() - t0)
        t.settle()
        peaks.append(peak_kb(t.pid()))
        t.close()
    best[label] = (report("%s: open" % label, opens), report("%s: End" % label, ends))
    print("  %-34s %d kB" % ("%s: peak memory" % label, max(peaks)))
    failed = failed or max(peaks) >= LIMIT_KB
print("  ratio 16 GiB / 1 GB: open %.2f, End %.2f" % (
    best["16 GiB"][0] / best["1 GB"][0], best["16 GiB"][1] / best["1 GB"][1]))

print("== a list-view step over 4 GiB without a line end, against cat of the same bytes")
path = sparse("step.bin", STEP_SIZE + 100, [(STEP_SIZE + 50, b"\n")])
cats = []
for _ in range(runs):
    t0 = time.monotonic()
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)
    cats.append(time.monotonic() - t0)
steps = []
with Terminal(vora=vora, args=[path]) as t:
    t.wait_for_text("F1 -- Help")
    t.send_keys("F7", "M-r")
    t.wait_for_text("Enter max record length:")
    t.send_text("40000")  # read as 4294941760
    t.send_keys("Enter")
    t.wait_for_no_text("Enter max record length:")
    for _ in range(runs):
        t.settle()
        t0 = time.monotonic()
        t.send_keys("Down", settle=False)
        t.wait_for(lambda term: offset(term) == 4294941760, what="the step")
        steps.append(time.monotonic() - t0)
        t.settle()
        t.send_keys("Home")
        t.wait_for(lambda term: offset(term) == 0, what="the start")
    print("  %-34s %d kB" % ("peak memory", peak_kb(t.pid())))
c = report("cat of 4 GiB", cats)
s = report("step over 4294941760 bytes", steps)
print("  ratio step / cat: %.2f" % (s / c))
sys.exit(1 if failed else 0)
PY

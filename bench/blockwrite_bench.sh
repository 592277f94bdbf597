#!/bin/sh
# Writes a 1 000 000 000-byte block with END through the real program in a
# terminal and compares the time with dd bs=1M copying the same file into
# the same directory, in the same run: until the last byte is in the
# target, and until the program says it was written (after its flush)
# against dd conv=fsync.
#
#   bench/blockwrite_bench.sh PATH_TO_VORA [DIRECTORY] [RUNS]
#
# DIRECTORY (default: a fresh one under the current directory) needs about
# 3 GB free. Prints the best and median time of each, their ratios, the
# program's peak memory, and for comparison cat (an in-kernel copy).
set -eu

vora=$(readlink -f "${1:?usage: $0 PATH_TO_VORA [DIRECTORY] [RUNS]}")
here=$(cd "$(dirname "$0")" && pwd)
runs=${3:-5}
size=1000000000

if [ -n "${2:-}" ]; then
    work=$(mktemp -d "$2/blockwrite.XXXXXX")
else
    work=$(mktemp -d "$PWD/blockwrite.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT INT TERM
# The program's name field takes 50 characters: a longer target name would
# be cut short, and the wait for the target would never end.
if [ ${#work} -gt 39 ]; then
    echo "the target $work/target.bin is longer than the 50 characters the program takes;" \
        "give a DIRECTORY with a shorter path" >&2
    exit 2
fi

echo "making a source of $size bytes in $work"
head -c "$size" /dev/urandom >"$work/source.bin"
cat "$work/source.bin" >/dev/null # every side starts from a warm page cache

python3 - "$vora" "$work" "$runs" "$size" "$here/../tests/e2e" <<'PY'
import os, statistics, subprocess, sys, time
vora, work, runs, size, harness = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
sys.path.insert(0, harness)
from tmuxharness import Terminal

source = os.path.join(work, "source.bin")
target = os.path.join(work, "target.bin")
LIMIT = 1.1


def remove_target():
    if os.path.exists(target):
        os.unlink(target)
    os.sync()


def time_command(argv):
    remove_target()
    start = time.monotonic()
    subprocess.run(argv, check=True)
    return time.monotonic() - start


def time_dd():
    return time_command(["dd", "if=" + source, "of=" + target, "bs=1M", "status=none"])


def time_dd_fsync():
    return time_command(["dd", "if=" + source, "of=" + target, "bs=1M", "conv=fsync",
                         "status=none"])


def time_cat():
    remove_target()
    start = time.monotonic()
    with open(target, "wb") as out:
        subprocess.run(["cat", source], stdout=out, check=True)
    return time.monotonic() - start


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def time_vora():
    """From the Enter on the target's name to the last byte in the target:
    the file is watched, not the screen, since a screen capture costs a
    process each time. Then to the closing message, which comes after the
    flush: the screen is watched only from the last byte on."""
    remove_target()
    with Terminal(vora=vora, args=[source], timeout=600) as t:
        t.wait_for_text("F1 -- Help")
        t.send_keys("M-c")
        t.wait_for_text("Enter length to write:")
        t.send_text("END")
        t.send_keys("Enter")
        t.wait_for_text("Enter Filename to write to:")
        t.send_text(target)
        t.settle()
        start = time.monotonic()
        t.send_keys("Enter", settle=False)
        while not os.path.exists(target) or os.path.getsize(target) < size:
            time.sleep(0.001)
        elapsed = time.monotonic() - start
        t.wait_for_text("%d bytes written to file:" % size, timeout=600)
        told = time.monotonic() - start
        peak = peak_kib(t.pid())
    if os.path.getsize(target) != size:
        sys.exit("the program wrote %d bytes, not %d" % (os.path.getsize(target), size))
    return elapsed, told, peak


times = {"dd": [], "cat": [], "vora": [], "dd+fsync": [], "vora+told": []}
peaks = []
for run in range(runs):
    # In turn, so that a change in the machine's load touches all alike.
    times["dd"].append(time_dd())
    elapsed, told, peak = time_vora()
    times["vora"].append(elapsed)
    times["vora+told"].append(told)
    peaks.append(peak)
    times["cat"].append(time_cat())
    times["dd+fsync"].append(time_dd_fsync())
    print("run %d: dd %.3f s, vora %.3f s, cat %.3f s; flushed: dd %.3f s, vora %.3f s" %
          (run + 1, times["dd"][-1], times["vora"][-1], times["cat"][-1],
           times["dd+fsync"][-1], times["vora+told"][-1]))
best = {k: min(v) for k, v in times.items()}
median = {k: statistics.median(v) for k, v in times.items()}
for k in ("dd", "vora", "cat", "dd+fsync", "vora+told"):
    print("%-9s best %.3f s, median %.3f s" % (k, best[k], median[k]))
ratio = best["vora"] / best["dd"]
print("ratio vora / dd bs=1M: best %.2f, median %.2f (limit %.2f) %s" %
      (ratio, median["vora"] / median["dd"], LIMIT, "PASS" if ratio <= LIMIT else "FAIL"))
print("ratio vora / cat (copy_file_range, one copy in the kernel): best %.2f" %
      (best["vora"] / best["cat"]))
print("ratio vora to its message / dd conv=fsync (both flushed): best %.2f, median %.2f" %
      (best["vora+told"] / best["dd+fsync"], median["vora+told"] / median["dd+fsync"]))
print("peak resident memory of the program: %d KiB (limit 8192) %s" %
      (max(peaks), "PASS" if max(peaks) < 8192 else "FAIL"))
remove_target()
sys.exit(0 if ratio <= LIMIT and max(peaks) < 8192 else 1)
PY

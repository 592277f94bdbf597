#!/bin/sh
# Writes a 1 000 000 000-byte block with END through the real program in a
# terminal and compares the time with cat copying the same file into the
# same directory, in the same run.
#
#   bench/blockwrite_bench.sh PATH_TO_VORA [DIRECTORY] [RUNS]
#
# DIRECTORY (default: a fresh one under the current directory) needs about
# 3 GB free. Prints the best time of each and their ratio.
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

echo "making a source of $size bytes in $work"
head -c "$size" /dev/urandom >"$work/source.bin"
cat "$work/source.bin" >/dev/null # both start from a warm page cache

python3 - "$vora" "$work" "$runs" "$size" "$here/../tests/e2e" <<'PY'
import os, subprocess, sys, time
vora, work, runs, size, harness = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
sys.path.insert(0, harness)
import tmuxharness
from tmuxharness import Terminal

source = os.path.join(work, "source.bin")
target = os.path.join(work, "target.bin")


def remove_target():
    if os.path.exists(target):
        os.unlink(target)
    os.sync()


def time_cat():
    remove_target()
    start = time.monotonic()
    with open(target, "wb") as out:
        subprocess.run(["cat", source], stdout=out, check=True)
    return time.monotonic() - start


def time_vora():
    remove_target()
    with Terminal(vora=vora, args=[source], timeout=600) as t:
        t.wait_for_text("F1 -- Help")
        t.send_keys("M-c")
        t.wait_for_text("Enter length to write:")
        t.send_text("END")
        t.send_keys("Enter")
        t.wait_for_text("Enter Filename to write to:")
        t.send_text(target)
        start = time.monotonic()
        t.send_keys("Enter")
        # Watch the file, not the screen, while it grows: a screen capture
        # costs a process each time, which would load the machine.
        while not os.path.exists(target) or os.path.getsize(target) < size:
            time.sleep(0.002)
        t.wait_for_text("%d bytes written to file:" % size, timeout=600)
        elapsed = time.monotonic() - start
    if os.path.getsize(target) != size:
        sys.exit("the program wrote %d bytes, not %d" % (os.path.getsize(target), size))
    return elapsed


cat_times, vora_times = [], []
for run in range(runs):
    cat_times.append(time_cat())
    vora_times.append(time_vora())
    print("run %d: cat %.3f s, vora %.3f s" % (run + 1, cat_times[-1], vora_times[-1]))
best_cat, best_vora = min(cat_times), min(vora_times)
ratio = best_vora / best_cat
print("best: cat %.3f s, vora %.3f s" % (best_cat, best_vora))
print("ratio vora / cat: %.2f (limit 1.50) %s" % (ratio, "PASS" if ratio <= 1.5 else "FAIL"))
remove_target()
sys.exit(0 if ratio <= 1.5 else 1)
PY

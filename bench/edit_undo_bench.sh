#!/bin/sh
# The byte editor's saves of a changed length and its new keys:
#  - one byte inserted near the start of a page-cached 1 000 000 000-byte
#    file and saved, against cp of that file followed by sync of the copy
#    (the same flush the save makes), on the same file system;
#  - the time of an edit (Del), an undo (Backspace) and a redo (Ctrl-R)
#    against a key of the overwriting editor (a hex digit), on that file
#    and on a 16 GiB sparse file, each until the program waits again;
#  - the peak resident memory while editing and saving the 16 GiB file.
#
#   bench/edit_undo_bench.sh PATH_TO_VORA [DIRECTORY] [RUNS]
#
# DIRECTORY (default: a fresh one under the current directory) needs about
# 3 GB free. Exits 1 when the save takes more than 1.2 x cp + sync (best
# runs) or the memory reaches 16 MiB.
set -eu

vora=$(readlink -f "${1:?usage: $0 PATH_TO_VORA [DIRECTORY] [RUNS]}")
here=$(cd "$(dirname "$0")" && pwd)
runs=${3:-5}
size=1000000000

if [ -n "${2:-}" ]; then
    work=$(mktemp -d "$2/editundo.XXXXXX")
else
    work=$(mktemp -d "$PWD/editundo.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT INT TERM

echo "making a file of $size bytes in $work"
head -c "$size" /dev/urandom >"$work/big.bin"
truncate -s 16G "$work/sparse.bin"
printf 'sixteen' | dd of="$work/sparse.bin" bs=1 seek=4096 conv=notrunc status=none

python3 - "$vora" "$work" "$runs" "$size" "$here/../tests/e2e" <<'PY'
import os, statistics, subprocess, sys, time
vora, work, runs, size, harness = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
sys.path.insert(0, harness)
from tmuxharness import Terminal

big = os.path.join(work, "big.bin")
sparse = os.path.join(work, "sparse.bin")
copy = os.path.join(work, "copy.bin")
LIMIT = 1.2


def warm():
    with open(big, "rb") as f:
        while f.read(1 << 24):
            pass


def time_cp_sync():
    if os.path.exists(copy):
        os.unlink(copy)
    os.sync()
    warm()
    start = time.monotonic()
    subprocess.run(["cp", big, copy], check=True)
    subprocess.run(["sync", copy], check=True)
    elapsed = time.monotonic() - start
    os.unlink(copy)
    return elapsed


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def time_save():
    """From the Y on the question to the name leading to the grown file."""
    os.sync()
    warm()
    length = os.path.getsize(big)
    with Terminal(vora=vora, args=[big], timeout=600) as t:
        t.wait_for_text("F1 -- Help")
        t.send_keys("F3")
        t.send_keys("Right", "IC")
        t.send_text("aa")
        t.send_keys("Escape")
        t.wait_for_text("File grows by 1 byte. SAVE (Y/N)?")
        t.settle()
        start = time.monotonic()
        t.send_text("y", settle=False)
        while os.path.getsize(big) != length + 1:
            time.sleep(0.001)
        t.settle(timeout=600)
        elapsed = time.monotonic() - start
    return elapsed


def key_times(path, rounds=20):
    """Each key from its sending until the program waits again, in ms."""
    out = {"digit": [], "del": [], "undo": [], "redo": []}
    with Terminal(vora=vora, args=[path], timeout=600) as t:
        t.wait_for_text("F1 -- Help")
        t.send_keys("F3")
        t.settle()
        for _ in range(rounds):
            for name, key in (("digit", None), ("del", "DC"), ("undo", "BSpace"),
                              ("redo", "C-r"), ("undo", "BSpace")):
                start = time.monotonic()
                if key is None:
                    t.send_text("4", settle=False)
                else:
                    t.send_keys(key, settle=False)
                t.settle()
                out[name].append((time.monotonic() - start) * 1000)
            t.send_keys("Left")
        t.send_keys("Escape")
        t.wait_for_text("SAVE (Y/N)?")
        t.send_text("n")
    return out


def sparse_memory():
    with Terminal(vora=vora, args=[sparse], timeout=600) as t:
        t.wait_for_text("F1 -- Help")
        t.send_keys("F3")
        t.send_keys("IC")
        t.send_text("aa")
        t.send_keys("Escape")
        t.wait_for_text("File grows by 1 byte. SAVE (Y/N)?")
        t.send_text("y")
        while os.path.getsize(sparse) != (16 << 30) + 1:
            time.sleep(0.01)
        t.settle(timeout=600)
        return peak_kib(t.pid())


cp, save = [], []
for run in range(runs):
    cp.append(time_cp_sync())
    save.append(time_save())
    print("run %d: cp+sync %.3f s, save %.3f s" % (run + 1, cp[-1], save[-1]), flush=True)
ratio = min(save) / min(cp)
print("best: cp+sync %.3f s, save %.3f s, ratio %.2f (limit %.1f)" % (min(cp), min(save), ratio, LIMIT))
print("median: cp+sync %.3f s, save %.3f s, ratio %.2f" %
      (statistics.median(cp), statistics.median(save), statistics.median(save) / statistics.median(cp)))
for label, path in (("1 GB", big), ("16 GiB sparse", sparse)):
    k = key_times(path)
    print("%s, median ms until idle: " % label +
          ", ".join("%s %.1f" % (n, statistics.median(v)) for n, v in k.items()))
peak = sparse_memory()
print("peak resident memory editing and saving 16 GiB: %d KiB (limit 16384)" % peak)
sys.exit(0 if ratio <= LIMIT and peak < 16384 else 1)
PY

#!/usr/bin/env bash
# Comparison speed against cmp, cmp -l and cat in the same run: two page-
# cached 1 000 000 000-byte files that differ only in their last byte ("]"
# from offset 0 against cmp and against cat of both), the count over a pair
# with 1 000 scattered differences (against cmp -l), the resynchronising
# count over a pair where one file has 100 insertions of 1 to 64 bytes
# (every insertion found, at most 3 x the aligned count), and the peak
# resident memory while comparing two sparse 16 GiB files. "]" and the
# aligned count are timed on one worker too (VORA_THREADS=1), in the same
# rounds: the workers must not be slower.
#
#   bench/compare_bench.sh [PATH_TO_VORA]   (the 1 GB files are made once and reused)
#
# The program uses VORA_THREADS workers as set for this script (say 2, as
# on a two-core machine), else the machine's cores, at most 8.
# Without PATH_TO_VORA (or with "-") it builds the release program first.
# VORA_BENCH_DIR chooses where the files live (default: a directory in the
# system's temporary directory; about 4 GB of disk and of page cache), RUNS
# the rounds (default 3), VORA_JOBS the compile jobs (default 3).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/bench-release"
data_dir="${VORA_BENCH_DIR:-${TMPDIR:-/tmp}/vora_compare_bench}"
runs="${RUNS:-3}"
jobs="${VORA_JOBS:-3}"
server="vora-compare-bench-$$"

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
    rm -f "$data_dir/sparse_a.bin" "$data_dir/sparse_b.bin"
}
trap cleanup EXIT INT TERM

mkdir -p "$data_dir"
python3 - "$data_dir" <<'PY'
import os, random, sys
d = sys.argv[1]
SIZE = 1_000_000_000
CHUNK = 1 << 20
base = os.path.join(d, "base.bin")
done = os.path.join(d, "made")
if os.path.exists(done) and open(done).read() == "4":
    sys.exit(0)
print("== making the 1 GB files in", d)
with open(base + ".tmp", "wb") as f:
    left = SIZE
    while left:
        n = min(CHUNK, left)
        f.write(os.urandom(n))
        left -= n
os.replace(base + ".tmp", base)


def copy_with(name, changes=(), inserts=()):
    """base with bytes changed at offsets and bytes inserted before offsets."""
    out = os.path.join(d, name)
    inserts = sorted(inserts)
    with open(base, "rb") as src, open(out + ".tmp", "wb") as dst:
        pos = 0
        for at, data in inserts + [(SIZE, b"")]:
            while pos < at:
                n = min(CHUNK, at - pos)
                dst.write(src.read(n))
                pos += n
            dst.write(data)
    with open(out + ".tmp", "r+b") as f:
        for at in changes:
            f.seek(at)
            b = f.read(1)
            f.seek(at)
            f.write(bytes([b[0] ^ 0x5A]))
    os.replace(out + ".tmp", out)


rng = random.Random(18)
copy_with("last.bin", changes=[SIZE - 1])
copy_with("scattered.bin", changes=sorted(rng.sample(range(SIZE), 1000)))
places = sorted(rng.sample(range(1000, SIZE - 1000), 100))
inserts = []
with open(base, "rb") as f:
    for p in places:
        f.seek(p - 1)
        before, after = f.read(2)
        size = rng.randint(1, 64)
        data = bytearray(rng.randrange(256) for _ in range(size))
        # Edges unlike what meets them: the insertion's place is one place.
        while data[0] == after:
            data[0] = rng.randrange(256)
        while data[-1] == before or (size == 1 and data[0] == after):
            data[-1] = rng.randrange(256)
        inserts.append((p, bytes(data)))
copy_with("inserted.bin", inserts=inserts)
with open(os.path.join(d, "inserts.txt"), "w") as f:
    for p, data in inserts:
        f.write("%d %d\n" % (p, len(data)))
open(done, "w").write("4")
PY
truncate -s 16G "$data_dir/sparse_a.bin" "$data_dir/sparse_b.bin"
printf 'z' | dd of="$data_dir/sparse_b.bin" bs=1 seek=$((16 * 1024 * 1024 * 1024 - 1)) conv=notrunc status=none
for f in base last scattered inserted; do cat "$data_dir/$f.bin" >/dev/null; done

PYTHONPATH="$repo/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$data_dir" "$runs" "$server" <<'PY'
import os, statistics, subprocess, sys, time

import tmuxcontrol

vora, d, runs, server = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
C_ENV = dict(os.environ, LC_ALL="C")
POLL = 0.001
TIMEOUT = 600.0
SIZE = 1_000_000_000
f = {n: os.path.join(d, n + ".bin") for n in ("base", "last", "scattered", "inserted",
                                               "sparse_a", "sparse_b")}
inserts = [tuple(map(int, line.split())) for line in open(os.path.join(d, "inserts.txt"))]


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


def start(session, a, b, threads=None):
    env = "TERM=tmux-256color" + (" VORA_THREADS=%d" % threads if threads else "")
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25",
         "env %s %s '%s' '%s' /D" % (env, vora, a, b))
    ctl = Control(server, session)
    ctl.until("Aligned")
    return ctl


def home(ctl):
    ctl.keys("Home")
    ctl.until("Offset: 0000000000 ")
    time.sleep(0.05)


def send(ctl, key):
    """A key by name, or a character by its code: "#" would start a
    comment in the control client's command."""
    if len(key) == 1:
        ctl.run("send-keys -t %s -H %02x" % (ctl.session, ord(key)))
    else:
        ctl.keys(key)


def timed(ctl, key, message):
    """The seconds from the key to the message on the screen."""
    t0 = time.perf_counter()
    send(ctl, key)
    return ctl.until(message) - t0


def close_box(ctl, message):
    ctl.keys("Enter")
    while message in ctl.text():
        time.sleep(POLL)


def run_tool(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, shell=True, env=C_ENV, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as s:
        for line in s:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def q(name):
    return "'" + f[name] + "'"


tools = {
    "cmp": "cmp %s %s" % (q("base"), q("last")),
    # Into a pipe: with its output on /dev/null cmp stops at the first difference.
    "cmp -l": "cmp -l %s %s | wc -l" % (q("base"), q("scattered")),
    "cat": "cat %s %s > /dev/null" % (q("base"), q("last")),
}
times = {k: [] for k in ("cmp", "cmp -l", "cat", "next", "resync", "aligned", "next 1", "aligned 1")}
last = start("last", f["base"], f["last"])
scattered = start("scattered", f["base"], f["scattered"])
last_one = start("last1", f["base"], f["last"], threads=1)
scattered_one = start("scattered1", f["base"], f["scattered"], threads=1)
inserted = start("inserted", f["base"], f["inserted"])
want_bytes = sum(n for _, n in inserts)
resync_message = "%d differences, %d bytes differ." % (len(inserts), want_bytes)
send(inserted, "=")
inserted.until("Resynchronising")
for _ in range(runs):
    for k, cmd in tools.items():
        times[k].append(run_tool(cmd))
    message = "1000 differences, 1000 bytes differ."
    for ctl, count_ctl, suffix in ((last, scattered, ""), (last_one, scattered_one, " 1")):
        home(ctl)
        times["next" + suffix].append(timed(ctl, "]", "Offset: %010d " % (SIZE - 1)))
        times["aligned" + suffix].append(timed(count_ctl, "#", message))
        close_box(count_ctl, message)
    times["resync"].append(timed(inserted, "#", resync_message))
    close_box(inserted, resync_message)

# Every insertion found where it was made, with its size, by "]".
home(inserted)
found = 0
for p, n in inserts:
    send(inserted, "]")
    inserted.until("Offset: %010d " % p)
    inserted.until("Difference: %d " % n)
    found += 1
big = start("big", f["sparse_a"], f["sparse_b"])
t_big = timed(big, "]", "Offset: %010d " % (16 * 2**30 - 1))
peaks = {"two 1 GB files": peak_kib(last.pid()), "two 16 GiB files": peak_kib(big.pid())}
for ctl in (last, scattered, inserted, big, last_one, scattered_one):
    ctl.close()
tmux("kill-server")


def report(name, t):
    print("  %-50s best %7.3f s   median %7.3f s" % (name, min(t), statistics.median(t)))
    return min(t)


threads = os.environ.get("VORA_THREADS", "")
workers = int(threads) if threads.isdigit() and 1 <= int(threads) <= 64 else min(os.cpu_count(), 8)
print("== workers: %d (%s)" % (workers, "VORA_THREADS=" + threads if threads else "the machine's cores, at most 8"))
print("== standard tools (LC_ALL=C)")
cmp_t = report("cmp A B (differ in the last byte)", times["cmp"])
cmpl = report("cmp -l A B (1000 scattered differences)", times["cmp -l"])
cat = report("cat A B > /dev/null", times["cat"])
print("== the program, key to the result on the screen, through tmux")
nxt = report("] from offset 0 to the last byte", times["next"])
aligned = report("# aligned, 1000 scattered differences", times["aligned"])
resync = report("# resynchronising, 100 insertions of 1-64 bytes", times["resync"])
nxt_one = report("] as above, one worker (VORA_THREADS=1)", times["next 1"])
aligned_one = report("# aligned as above, one worker", times["aligned 1"])
print("  %-50s %7.3f s" % ("] over two sparse 16 GiB files", t_big))
print("  insertions found by ] at their offsets with their sizes: %d of %d" % (found, len(inserts)))
for name, kib in peaks.items():
    print("  peak resident memory comparing %-18s %7.2f MiB" % (name, kib / 1024))

print("== ratios (best times)                                 value   target")


def ratio(name, value, target):
    mark = "ok" if value <= target else "MISSED"
    print("  %-50s %6.2f   <= %.2f  %s" % (name, value, target, mark))


ratio("] / cmp", nxt / cmp_t, 1.0)
ratio("] / cat of both", nxt / cat, 1.2)
ratio("# aligned / cmp -l", aligned / cmpl, 1.0)
ratio("# resynchronising / # aligned", resync / aligned, 3.0)
ratio("] / ] on one worker", nxt / nxt_one, 1.0)
ratio("# aligned / # aligned on one worker", aligned / aligned_one, 1.0)
for name, kib in peaks.items():
    ratio("peak memory, %s, MiB" % name, kib / 1024, 16.0)
PY

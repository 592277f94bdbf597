#!/usr/bin/env bash
# The search spread over the workers, against ripgrep in the same run: two
# 4 GiB random files in the page cache, one written a mebibyte at a time and
# one by head from /dev/urandom, searched for a text neither holds; a sparse
# 16 GiB file, whose cost per GB must stay that of the 4 GiB files; ten
# searches in a row; a search again (F6); two cores against one thread; the
# program's peak memory.
#
#   bench/parallel_search_bench.sh [PATH_TO_VORA]   (the 4 GiB files are made once and reused)
#
# Without PATH_TO_VORA (or with "-") it builds the release program first.
# VORA_BENCH_DIR chooses where the files live (default: a directory in the
# system's temporary directory; 8 GiB of disk, and of page cache), RUNS the
# rounds (default 5), VORA_JOBS the compile jobs (default 3). ripgrep is
# installed with apt-get when missing.
#
# The page cache holds the mebibyte writes' pages in large pieces and
# head's 4 KiB writes' pages one by one; read back with readahead, both come
# in large pieces. So the head-written file is dropped from the cache and
# read back with readahead off before timing, as its writes left it.
#
# A search of the same text over a file that has not changed skips the
# starts the last searches found empty, so every timed search but the search
# again and the plain repeat is preceded by a `touch` of its file: its times
# change, what was known is dropped, and the search reads every byte.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/bench-release"
data_dir="${VORA_BENCH_DIR:-${TMPDIR:-/tmp}/vora_parallel_search_bench}"
chunked="$data_dir/chunked4g.bin"
urandom="$data_dir/urandom4g.bin"
big="$data_dir/sparse16g.bin"
runs="${RUNS:-5}"
jobs="${VORA_JOBS:-3}"
size=4294967296
server="vora-psearch-bench-$$"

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
if ! command -v taskset >/dev/null; then
    echo "taskset (util-linux) is missing" >&2
    exit 1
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
if [ "$(stat -c %s "$chunked" 2>/dev/null || echo 0)" != "$size" ]; then
    echo "== making $chunked (random bytes written a mebibyte at a time)"
    python3 - "$chunked" "$size" <<'PY'
import os, sys
path, size = sys.argv[1], int(sys.argv[2])
chunk = 1 << 20
with open(path + ".tmp", "wb") as f:
    for _ in range(size // chunk):
        f.write(os.urandom(chunk))
os.replace(path + ".tmp", path)
PY
fi
if [ "$(stat -c %s "$urandom" 2>/dev/null || echo 0)" != "$size" ]; then
    echo "== making $urandom (head -c $size /dev/urandom)"
    head -c "$size" /dev/urandom >"$urandom.tmp"
    mv "$urandom.tmp" "$urandom"
fi
truncate -s 16G "$big"   # holes: zeros that cost no disk

PYTHONPATH="$repo/bench${PYTHONPATH:+:$PYTHONPATH}" python3 - "$vora" "$chunked" "$urandom" "$big" "$runs" "$server" <<'PY'
import os, statistics, subprocess, sys, time

import tmuxcontrol

vora, chunked, urandom, big = sys.argv[1:5]
runs, server = int(sys.argv[5]), sys.argv[6]
ABSENT = "zQ7#kP9w"  # 8 bytes, in no place of any of the files, either case
NOT_FOUND = "Search not found"
COUNTED = '"%s" found 0 times' % ABSENT
C_ENV = dict(os.environ, LC_ALL="C")
POLL = 0.001
TIMEOUT = 300.0
KEY_AGAIN = 1.0  # seconds a message may stay after its Enter
GB = 1e9
TWO_CORES = "0,1"
REPEATS = 10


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


def start(session, target, prefix=""):
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25",
         "env TERM=tmux-256color %s%s '%s'" % (prefix, vora, target))
    ctl = Control(server, session)
    ctl.until("F1 -- Help")
    ctl.file = target
    return ctl


def goto(ctl, where):
    ctl.keys("F4")
    ctl.until("Goto Offset")
    ctl.literal(where)
    ctl.keys("Enter")
    ctl.until("Offset:")
    time.sleep(0.05)


def close_message(ctl, message):
    # The box drops the keys that came before it was ready for them: an
    # Enter that arrived while it was being drawn is sent again.
    while True:
        ctl.keys("Enter")
        deadline = time.perf_counter() + KEY_AGAIN
        while message in ctl.text():
            if time.perf_counter() > deadline:
                break
            time.sleep(POLL)
        else:
            return


def search(ctl, where, answers=(), message=NOT_FOUND, touch=True):
    """F4 to where, F5, the text, the answers; the seconds from Enter to
    the message. The file is touched first, unless told not to, so that
    nothing an earlier search found empty is skipped."""
    goto(ctl, where)
    if touch:
        os.utime(ctl.file)
    ctl.keys("F5")
    ctl.until("HIT ENTER ON ANY LINE TO START SEARCH")
    ctl.literal(ABSENT)
    for a in answers:
        if a in ("Tab", "Up"):
            ctl.keys(a)
        else:
            ctl.literal(a)
    time.sleep(0.05)  # the dialog has taken every key
    t0 = time.perf_counter()
    ctl.keys("Enter")
    t1 = ctl.until(message)
    close_message(ctl, message)
    return t1 - t0


def again(ctl):
    """F6 after a search that found nothing; the seconds to its message."""
    t0 = time.perf_counter()
    ctl.keys("F6")
    t1 = ctl.until(NOT_FOUND)
    close_message(ctl, NOT_FOUND)
    return t1 - t0


def run_tool(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, shell=True, env=C_ENV, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t0


def status(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return line.split()[1]
    return "-1"


def cached_share(path):
    """The share of path's bytes in the page cache (1 when unknown)."""
    out = subprocess.run(["fincore", "--bytes", "--noheadings", "--output", "RES", path],
                         capture_output=True, text=True)
    try:
        return min(int(out.stdout.split()[0]) / os.path.getsize(path), 1.0)
    except (IndexError, ValueError, ZeroDivisionError):
        return 1.0


def cached(path):
    return cached_share(path) >= 1.0


def advise(path, advice):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, advice)
    finally:
        os.close(fd)


def read_in(path, single_pages):
    """Reads what of path is not in the page cache. The pieces it is held in
    follow how its pages came there: a read with readahead brings large
    ones; head's small writes left single pages, and a read with readahead
    off brings those again."""
    fd = os.open(path, os.O_RDONLY)
    try:
        if single_pages:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_RANDOM)
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


FILES = {"chunked": chunked, "urandom": urandom}
SINGLE = {"chunked": False, "urandom": True}


def warm(name):
    if not cached(FILES[name]):
        read_in(FILES[name], SINGLE[name])


def q(path):
    return "'" + path + "'"


# The head-written file's pages as its writes left them, whatever a run
# before did with them.
advise(urandom, os.POSIX_FADV_DONTNEED)
for name in FILES:
    warm(name)
load_before = os.getloadavg()

tools = {}
for name, path in FILES.items():
    tools["rg " + name] = "rg -c -F '%s' %s" % (ABSENT, q(path))
    tools["rgi " + name] = "rg -c -i -F '%s' %s" % (ABSENT, q(path))
times = {k: [] for k in tools}
progs = {name: start(name, path) for name, path in FILES.items()}
sparse = start("sparse", big)
pinned = "taskset -c %s " % TWO_CORES
two = {
    "default": start("two", chunked, pinned),
    "VORA_THREADS=2": start("two2", chunked, pinned + "env VORA_THREADS=2 "),
    "VORA_THREADS=1": start("two1", chunked, pinned + "env VORA_THREADS=1 "),
}
every = list(progs.values()) + [sparse] + list(two.values())


def note(key, value):
    times.setdefault(key, []).append(value)


# Every round times every case on the 4 GiB files, so that a change in the
# machine's load touches all of them alike.
for _ in range(runs):
    for name in FILES:
        warm(name)
    for k, cmd in tools.items():
        times[k].append(run_tool(cmd))
    for name, ctl in progs.items():
        note("forward " + name, search(ctl, "0"))
        note("again " + name, again(ctl))
        note("folded " + name, search(ctl, "0", ["Up", "N"]))
        note("backward " + name, search(ctl, "100%", ["Tab", "B"]))
        note("count " + name, search(ctl, "0", ["Tab", "Tab", "Tab", "Y"], COUNTED))
    for name, ctl in two.items():
        note("two " + name, search(ctl, "0"))

# The same search ten times in a row, the file touched before each; then
# the plain repeat, where all but the first reuse what the first found empty.
warm("chunked")
touched = [search(progs["chunked"], "0") for _ in range(REPEATS)]
os.utime(chunked)
plain = [search(progs["chunked"], "0", touch=False) for _ in range(REPEATS)]
load_after = os.getloadavg()
# Other work on the machine may have taken pages back meanwhile.
held = {name: cached_share(path) for name, path in FILES.items()}

# The sparse file's holes take 16 GiB of page cache once read, more than
# fits beside the 4 GiB files: those leave it first. Its first search has
# the kernel zero a page for every hole; the second moves the pages to the
# active list; the rounds after read them as the 4 GiB files are read.
for path in FILES.values():
    advise(path, os.POSIX_FADV_DONTNEED)
sparse_first = search(sparse, "0")
sparse_second = search(sparse, "0")
for _ in range(runs):
    note("rg sparse", run_tool("rg -c -F '%s' %s" % (ABSENT, q(big))))
    note("sparse", search(sparse, "0"))
held["sparse"] = cached_share(big)
advise(big, os.POSIX_FADV_DONTNEED)

# The two-core sessions: how many threads each program started.
threads = {name: int(status(ctl.pid(), "Threads")) for name, ctl in two.items()}
peaks = {ctl.session: int(status(ctl.pid(), "VmHWM")) for ctl in every}
# The control clients hold this script's output open: end them and the server.
for ctl in every:
    ctl.close()
tmux("kill-server")
big_gb = os.path.getsize(big) / GB
file_gb = os.path.getsize(chunked) / GB


def report(name, key):
    t = times[key]
    print("  %-52s best %7.3f s   median %7.3f s" % (name, min(t), statistics.median(t)))
    return min(t)


best = {}
print("== load average (1, 5, 15 min) before %.1f %.1f %.1f, after %.1f %.1f %.1f"
      % (load_before + load_after))
print("== in the page cache after their searches: " +
      ", ".join("%s %.0f%%" % (name, 100 * share) for name, share in held.items()))
print("== standard tools on the 4 GiB files (LC_ALL=C)")
for name in FILES:
    best["rg " + name] = report("rg -c -F, %s file (absent 8 bytes)" % name, "rg " + name)
    best["rgi " + name] = report("rg -c -i -F, %s file" % name, "rgi " + name)
print("== the program, Enter to the message, through tmux; the file touched before")
print("   each search but F6, so that none reuses what an earlier one found empty")
for name in FILES:
    for case, what in (("forward", "forward from 0, absent 8-byte text"),
                       ("folded", "forward, case-folded"),
                       ("backward", "backward from the last byte"),
                       ("count", "count of the absent text"),
                       ("again", "F6 after the forward search")):
        best[case + " " + name] = report("%s: %s" % (name, what), case + " " + name)
print("== on two cores (taskset -c %s), chunked file, forward" % TWO_CORES)
for name in two:
    best["two " + name] = report("%s (%d threads in the process)" % (name, threads[name]),
                                 "two " + name)
print("== ten forward searches in a row, chunked file")
print("  touched before each (each reads every byte):  " + " ".join("%.3f" % t for t in touched))
print("  plain repeat, no touch (information only):    " + " ".join("%.3f" % t for t in plain))
print("== 16 GiB sparse file, forward (the 4 GiB files out of the page cache)")
print("  first search, the kernel zeroing every hole's page   %7.3f s" % sparse_first)
print("  second search, its pages made active                 %7.3f s" % sparse_second)
best["rg sparse"] = report("rg -c -F on it", "rg sparse")
best["sparse"] = report("the program, later searches", "sparse")
print("== peak resident memory (VmHWM) after all searches")
for name, kib in peaks.items():
    print("  %-52s %7.2f MiB" % (name, kib / 1024))

print("== ratios (best times)                                  value   target")


def ratio(name, value, target, below=False):
    met = value < target if below else value <= target
    print("  %-52s %6.2f   %s %.2f  %s" % (name, value, "< " if below else "<=", target,
                                           "ok" if met else "MISSED"))


for name in FILES:
    fwd = best["forward " + name]
    ratio("%s: forward / rg -c -F" % name, fwd / best["rg " + name], 0.5)
    ratio("%s: folded / rg -c -i -F" % name, best["folded " + name] / best["rgi " + name], 0.5)
    ratio("%s: backward / forward" % name, best["backward " + name] / fwd, 1.1)
    ratio("%s: count / forward" % name, best["count " + name] / fwd, 1.1)
    ratio("%s: search again (F6) / forward" % name, best["again " + name] / fwd, 0.6)
    ratio("16 GiB sparse per GB / %s per GB" % name,
          (best["sparse"] / big_gb) / (fwd / file_gb), 1.1)
ratio("ten touched searches: slowest / fastest", max(touched) / min(touched), 1.2)
ratio("two cores: default workers / one thread",
      best["two default"] / best["two VORA_THREADS=1"], 1.0)
ratio("two cores: VORA_THREADS=2 / one thread",
      best["two VORA_THREADS=2"] / best["two VORA_THREADS=1"], 1.0)
ratio("peak memory, largest of all sessions, MiB", max(peaks.values()) / 1024, 32.0, below=True)
PY

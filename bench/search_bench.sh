#!/usr/bin/env bash
# Search speed on a 1 000 000 000-byte random file in the page cache: the
# time from Enter to the search's message, measured through tmux on the
# release program, against grep and cat on the same file in the same run.
#
#   bench/search_bench.sh            (the data file is made once and reused)
#
# VORA_BENCH_DIR chooses where the data file lives (default: a directory in
# the system's temporary directory). RUNS sets the runs per case (default 5).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/bench-release"
data_dir="${VORA_BENCH_DIR:-${TMPDIR:-/tmp}/vora_search_bench}"
file="$data_dir/random.bin"
runs="${RUNS:-5}"
size=1000000000

echo "== building the release program"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vora -j"$(nproc)" >/dev/null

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
cat "$file" >/dev/null  # into the page cache

python3 - "$build/vora" "$file" "$runs" "$repo/tests/e2e" <<'PY'
import os, statistics, subprocess, sys, time
vora, path, runs, harness = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
sys.path.insert(0, harness)
from tmuxharness import Terminal

ABSENT = "zQ7#kP9w"   # 8 bytes, in no place of the file, either case
C_ENV = dict(os.environ, LC_ALL="C")


def report(name, times):
    print("  %-38s best %7.3f s   median %7.3f s" % (name, min(times), statistics.median(times)))
    return min(times)


q = "'" + path + "'"
tools = {
    "cat": "cat %s > /dev/null" % q,
    "grep": "grep -c -F '%s' %s" % (ABSENT, q),
    "grepi": "grep -c -i -F '%s' %s" % (ABSENT, q),
}


def until(t, text, timeout=60):
    deadline = time.perf_counter() + timeout
    while text not in t.text():
        if time.perf_counter() > deadline:
            raise AssertionError("no %r\n%s" % (text, t.screen_dump()))
    return time.perf_counter()


def goto(t, where, offset):
    t.send_keys("F4")
    until(t, "Goto Offset")
    t.send_text(where)
    t.send_keys("Enter")
    until(t, "Offset: %10d" % offset)


def search(t, text, keys, message):
    """F5, the text, the answer keys; the seconds from Enter to message."""
    t.send_keys("F5")
    until(t, "HIT ENTER ON ANY LINE TO START SEARCH")
    t.send_text(text)
    for k in keys:
        if len(k) == 1:
            t.send_text(k)
        else:
            t.send_keys(k)
    until(t, "  " + text + "\u2219")
    time.sleep(0.1)  # the dialog has taken every key
    t0 = time.perf_counter()
    t._tmux("send-keys", "-t", t.target, "Enter")
    t1 = until(t, message)
    t.send_keys("Enter")
    t.wait_for_no_text(message)
    return t1 - t0


def run_tool(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, shell=True, env=C_ENV, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t0


# Every round times every case, so that a change in the machine's load
# touches all of them alike.
times = {k: [] for k in ("cat", "grep", "grepi", "forward", "folded", "backward", "count")}
with Terminal(vora, args=[path], width=80, height=25) as t:
    until(t, "F1 -- Help")
    for _ in range(runs):
        for k, cmd in tools.items():
            times[k].append(run_tool(cmd))
        goto(t, "0", 0)
        times["forward"].append(search(t, ABSENT, [], "Search not found"))
        times["folded"].append(search(t, ABSENT, ["Up", "N"], "Search not found"))
        times["count"].append(search(t, "Q7", ["Tab", "Tab", "Tab", "Y"], '"Q7" found'))
        goto(t, "100%", 999999999)
        times["backward"].append(search(t, ABSENT, ["Tab", "B"], "Search not found"))
    t.quit()

print("== standard tools on the same file (LC_ALL=C)")
cat = report("cat FILE > /dev/null", times["cat"])
grep = report("grep -c -F (absent 8 bytes)", times["grep"])
grepi = report("grep -c -i -F (absent 8 bytes)", times["grepi"])
print("== the viewer, Enter to the message, through tmux")
fwd = report("forward, absent 8-byte text", times["forward"])
fold = report("forward, case-folded", times["folded"])
back = report("backward from the last byte", times["backward"])
count = report("count of \"Q7\" (about a million hits)", times["count"])

print("== ratios (best times)                      value   target")
def ratio(name, value, target):
    mark = "ok" if value <= target else "MISSED"
    print("  %-40s %6.2f   <= %.2f  %s" % (name, value, target, mark))
ratio("forward / grep -c -F", fwd / grep, 1.0)
ratio("folded / grep -c -i -F", fold / grepi, 1.0)
ratio("backward / forward", back / fwd, 1.2)
ratio("count / forward", count / fwd, 1.5)
ratio("forward / cat (the machine's floor)", fwd / cat, 1.5)
ratio("folded / cat", fold / cat, 1.5)
ratio("backward / cat", back / cat, 1.5)
ratio("count / cat", count / cat, 1.5)
PY

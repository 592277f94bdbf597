#!/bin/sh
# CPU time the viewer uses while it waits for a key: it must stay under 1%
# of one core. Usage: bench/idle_cpu.sh [PATH_TO_VORA] [SECONDS]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
vora=${1:-$here/../build/vora}
seconds=${2:-5}
[ -x "$vora" ] || { echo "no program at $vora" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 2; }

work=$(mktemp -d)
server="vora-idle-$$"
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

head -c 65536 /dev/urandom > "$work/data.bin"
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -s idle \
    "exec env TERM=tmux-256color LANG=C.UTF-8 $vora $work/data.bin"
tmux -L "$server" set -g window-size manual >/dev/null

# Wait for the first screen.
i=0
until tmux -L "$server" capture-pane -p -t idle 2>/dev/null | grep -q "F1 -- Help"; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || { echo "the program did not start" >&2; exit 2; }
    sleep 0.1
done
pid=$(tmux -L "$server" display-message -p -t idle '#{pane_pid}')

# utime + stime, fields 14 and 15 of /proc/PID/stat (after the command name).
ticks() { sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)

before=$(ticks)
start=$(date +%s%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s%N)

percent=$(awk -v t="$((after - before))" -v hz="$hz" -v ns="$((end - start))" \
    'BEGIN { printf "%.2f", 100 * (t / hz) / (ns / 1e9) }')
echo "idle CPU while waiting for a key: ${percent}% of one core over ${seconds} s" \
     "($((after - before)) ticks at $hz Hz)"
awk -v p="$percent" 'BEGIN { exit !(p < 1) }' || { echo "FAIL: 1% or more" >&2; exit 1; }

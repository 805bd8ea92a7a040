#!/bin/sh
# The main thread's work per frame while the game idles on the board in a real window.
#
#   scripts/frame-time.sh [SECONDS]     (default 20)
#
# Starts Xvfb on a free display and the game (./build/app/zephyra, build it first) in a
# window there with a fresh data folder and its real frame pacing, answers the first
# launch's consent with "同意" as a player would, waits for the board, lets it idle for
# SECONDS and prints the work of each idle frame (the game's --frame-times: the main
# thread's processor time per frame, so the wait for the frame's pacing or the vsync is
# left out): mean, median, 95th percentile and max in ms, and the frame count.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-20}
case $seconds in
'' | *[!0-9]*) echo "frame-time.sh: SECONDS is a whole number of seconds, not '$seconds'" >&2; exit 2 ;;
esac
[ "$seconds" -ge 1 ] || { echo "frame-time.sh: idle for at least 1 second" >&2; exit 2; }

missing=""
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "frame-time.sh: missing:$missing (Debian: apt-get install xvfb xdotool)" >&2
    exit 1
fi
game_bin=./build/app/zephyra
if [ ! -x "$game_bin" ]; then
    echo "frame-time.sh: $game_bin is not built (cmake --preset default && cmake --build --preset default --target zephyra)" >&2
    exit 1
fi

# A display nobody uses: no lock file and no socket.
display=""
n=90
while [ "$n" -lt 200 ]; do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
    n=$((n + 1))
done
[ -n "$display" ] || { echo "frame-time.sh: no free X display from :90 to :199" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Stops with the reason; the game's log is kept for a look.
fail() {
    kept=$(mktemp "${TMPDIR:-/tmp}/zephyra-frame-time-log.XXXXXX")
    cp "$work/game.log" "$kept" 2>/dev/null || true
    echo "frame-time.sh: $1 (the game's log is kept in $kept)" >&2
    exit 1
}

Xvfb "$display" -screen 0 720x1280x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
tries=0
until xdotool getmouselocation >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -le 50 ] || { echo "frame-time.sh: Xvfb did not start on $display" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "frame-time.sh: Xvfb did not start on $display" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done

"$game_bin" --data-dir "$work/data" --frame-times "$work/times.txt" >"$work/game.log" 2>&1 &
game_pid=$!

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
    i=0
    while ! eval "$1" >/dev/null 2>&1; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended early"
        i=$((i + 1))
        [ "$i" -le "$2" ] || return 1
        sleep 0.1
    done
}

wait_for 'xdotool search --name "^Zephyra$"' 300 || fail "no game window after 30 s"
window=$(xdotool search --name "^Zephyra$" | head -n 1)
# The consent dialog of the first launch: "同意" lies at about (372, 715) of the 540x960 window.
sleep 2
xdotool mousemove --window "$window" 372 715 click 1
# The board has been shown once the home screen's event is logged; its entrance settles after.
wait_for 'grep -q "home_show" "$work/game.log"' 600 || fail "the board did not show within 60 s of the consent"
# Away from the buttons, over the board, and still.
xdotool mousemove --window "$window" 270 700
sleep 2

start=$(wc -l <"$work/times.txt")
sleep "$seconds"
end=$(wc -l <"$work/times.txt")
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while idling"
kill "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null || true
game_pid=""

frames=$((end - start))
[ "$frames" -gt 0 ] || fail "no frame ran while idling"
renderer=$(sed -n 's/.*RenderSystem: window \(.*\)$/\1/p' "$work/game.log" | head -n 1)
echo "idle on the board for $seconds s in a window ($renderer): $frames frames, $(awk "BEGIN { printf \"%.1f\", $frames / $seconds }") per second"
sed -n "$((start + 1)),${end}p" "$work/times.txt" | sort -n | awk '
    { t[NR] = $1; sum += $1 }
    END {
        p95 = int(NR * 0.95 + 0.999999); if (p95 < 1) p95 = 1; if (p95 > NR) p95 = NR
        median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "main thread work per frame (ms): mean %.3f, median %.3f, p95 %.3f, max %.3f (%d frames)\n",
               sum / NR, median, t[p95], t[NR], NR
    }'

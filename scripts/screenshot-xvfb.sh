#!/bin/sh
# Runs a program in a real window on a virtual X display (Xvfb) and takes a screenshot.
#
# usage: scripts/screenshot-xvfb.sh [--size WxH] [--grab SECONDS] OUT.png PROGRAM [ARGS...]
#
# By default the program writes the picture itself: it is started as
#   PROGRAM ARGS... --screenshot OUT.png
# so give it what makes it end on its own, e.g.
#   scripts/screenshot-xvfb.sh shot.png build/app/zephyra --frames 120
# (zephyra opens its window unless --headless is given; --screenshot writes the last frame).
#
# --grab SECONDS instead grabs the whole virtual screen after that many seconds (for any X
# program, or to check what the window manager-less screen shows), then stops the program.
#
# Needs the Debian packages xvfb, plus x11-apps and imagemagick for --grab (xwd, convert).
set -eu

size=1280x1024
grab=""
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size="$2"; shift 2 ;;
        --grab) grab="$2"; shift 2 ;;
        -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        --) shift; break ;;
        -*) echo "screenshot-xvfb: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [--size WxH] [--grab SECONDS] OUT.png PROGRAM [ARGS...]" >&2
    exit 2
fi
out="$1"
shift
command -v Xvfb >/dev/null 2>&1 || { echo "screenshot-xvfb: Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }
if [ -n "$grab" ]; then
    for tool in xwd convert; do
        command -v "$tool" >/dev/null 2>&1 || { echo "screenshot-xvfb: $tool is missing (apt-get install x11-apps imagemagick)" >&2; exit 2; }
    done
fi

# Xvfb picks a free display itself and tells its number on the descriptor given.
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    # The program first (SDL turns the signal into a quit), then its display.
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "screenshot-xvfb: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
# SDL picks X11 on its own; make sure no other video driver setting gets in the way.
export SDL_VIDEODRIVER=x11

if [ -z "$grab" ]; then
    status=0
    "$@" --screenshot "$out" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "screenshot-xvfb: the program ended with status $status" >&2
        exit "$status"
    fi
    [ -s "$out" ] || { echo "screenshot-xvfb: the program wrote no $out" >&2; exit 1; }
else
    "$@" &
    program_pid=$!
    sleep "$grab"
    if ! kill -0 "$program_pid" 2>/dev/null; then
        echo "screenshot-xvfb: the program ended before the grab" >&2
        program_pid=""
        exit 1
    fi
    xwd -root -silent -display "$DISPLAY" >"$work/screen.xwd"
    convert "xwd:$work/screen.xwd" "png:$out"
fi
echo "screenshot-xvfb: wrote $out"

#!/bin/sh
# Opens the widget gallery in a real window on a virtual X display and compares the window's
# picture with the headless golden image. Skips (status 77) when Xvfb is not installed.
#
# usage: scripts/check-window-gallery.sh ZEPHYRA COMPARE_TOOL GOLDEN.png [OUT_DIR]
#
# The window may be drawn by an OpenGL renderer whose edge smoothing differs slightly from
# the software renderer of headless runs, hence the wider share of differing pixels allowed.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 ZEPHYRA COMPARE_TOOL GOLDEN.png [OUT_DIR]" >&2
    exit 2
fi
zephyra="$1"
compare="$2"
golden="$3"
out="${4:-$(mktemp -d)}"
command -v Xvfb >/dev/null 2>&1 || { echo "check-window-gallery: Xvfb is not installed; skipped"; exit 77; }
here=$(dirname "$0")
mkdir -p "$out"
"$here/screenshot-xvfb.sh" "$out/window-gallery.png" "$zephyra" --scene gallery --frames 20 --fixed-step --seed 7
exec "$compare" "$golden" "$out/window-gallery.png" --tolerance 24 --max-differing-ratio 0.03 --diff "$out/window-gallery.diff.png"

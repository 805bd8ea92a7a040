#!/bin/sh
# The game on a small disk of its own (a 4 MB tmpfs in a private mount namespace, so nothing
# stays mounted whatever happens; skipped where mounting is not allowed):
#  - with about 60 KB left at the start, a headless run still gets past the loading screen to
#    the board and ends with status 1, saying that progress could not always be saved;
#  - a disk that fills up while the bot plays (the game's own journal and logs take the last
#    of it) makes the saves fail; once room is made the writes work again, the save file
#    catches up with the game and goes on being written (the journal, which grows into any
#    room there is, gives its room back).
set -eu
zephyra=$1
if [ "${ZEPHYRA_SMALL_DISK_NS:-}" != 1 ]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "small-disk: no private mount namespace here; skipped"
    exit 77
  fi
  ZEPHYRA_SMALL_DISK_NS=1 exec unshare --mount --propagation private sh "$0" "$@"
fi

tmp=$(mktemp -d)
bot=
cleanup() {
  status=$?
  if [ -n "$bot" ]; then
    kill -9 "$bot" 2>/dev/null || true
    wait "$bot" 2>/dev/null || true
  fi
  umount "$tmp/disk" 2>/dev/null || true
  rm -rf "$tmp" || true
  exit $status
}
trap cleanup EXIT
mkdir "$tmp/disk"
if ! mount -t tmpfs -o size=4m tmpfs "$tmp/disk"; then
  echo "small-disk: cannot mount a small file system; skipped"
  exit 77
fi
fill_leaving() {  # fills the disk but for about $1 KB
  free=$(df -k "$tmp/disk" | awk 'NR == 2 { print $4 }')
  dd if=/dev/zero of="$tmp/disk/filler" bs=1k count=$((free - $1)) 2>/dev/null
}
saved_score() { sed -n 's/.*"score":\([0-9]*\).*/\1/p' "$tmp/disk/data/Config.txt" 2>/dev/null || true; }
wait_for() {  # wait_for SECONDS WHAT COMMAND...
  seconds=$1 what=$2
  shift 2
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ $tries -le $((seconds * 10)) ] || { echo "small-disk: waited in vain for $what"; tail -n 20 "$tmp/err"; exit 1; }
    sleep 0.1
  done
}

# About 60 KB left at the start.
fill_leaving 60
status=0
"$zephyra" --headless --frames 600 --data-dir "$tmp/disk/data" --report "$tmp/start.json" >/dev/null 2>"$tmp/err" ||
  status=$?
[ $status -eq 1 ] || { echo "small-disk: a start on 60 KB ended with $status"; tail -n 20 "$tmp/err"; exit 1; }
grep -q '"scene": "Scene_Main"' "$tmp/start.json" || { echo "small-disk: stuck before the board"; cat "$tmp/start.json"; exit 1; }
grep -q 'could not always be saved' "$tmp/err"
rm -rf "$tmp/disk/data" "$tmp/disk/filler"

# Filling up while playing, then room again.
fill_leaving 400
"$zephyra" --headless --autoplay --seed 5 --frames 10000000 --data-dir "$tmp/disk/data" >/dev/null 2>"$tmp/err" &
bot=$!
wait_for 60 "the disk to fill up" grep -q "PreferenceStore: committing failed" "$tmp/err"
before=$(saved_score)
rm "$tmp/disk/filler"
wait_for 60 "the writes to work again" grep -q "PreferenceStore: writing works again" "$tmp/err"
wait_for 60 "the save to catch up" sh -c "[ \"\$(sed -n 's/.*\"score\":\\([0-9]*\\).*/\\1/p' '$tmp/disk/data/Config.txt')\" != '$before' ]"
# And it goes on saving: the journal that filled the disk once does not fill it for good.
# (The bot may be in one of the reward games for a while, where the score stands still.)
sleep 5
first=$(saved_score)
wait_for 60 "the save to go on from $first" sh -c "[ \"\$(sed -n 's/.*\"score\":\\([0-9]*\\).*/\\1/p' '$tmp/disk/data/Config.txt')\" != '$first' ]"
kill -9 "$bot"
wait "$bot" 2>/dev/null || true
bot=

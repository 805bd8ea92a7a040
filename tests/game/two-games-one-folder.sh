#!/bin/sh
# Two games on one data folder: while the first runs, a second is turned away with status 1,
# saying that the folder is in use and by which process; once the first is killed (SIGKILL,
# no chance to clean up) the folder is free at once.
set -eu
zephyra=$1
tmp=$(mktemp -d)
first=
trap '[ -n "$first" ] && kill -9 "$first" 2>/dev/null; rm -rf "$tmp"' EXIT

"$zephyra" --headless --frames 10000000 --data-dir "$tmp/data" >/dev/null 2>&1 &
first=$!
# The first game holds the folder once its process id is in the lock file.
tries=0
while [ "$(cat "$tmp/data/zephyra.lock" 2>/dev/null || true)" != "$first" ]; do
  tries=$((tries + 1))
  [ $tries -le 400 ] || { echo "the first game never took the folder"; exit 1; }
  sleep 0.05
done

status=0
"$zephyra" --headless --frames 60 --data-dir "$tmp/data" >/dev/null 2>"$tmp/second.err" || status=$?
[ $status -eq 1 ] || { echo "the second game ended with $status"; cat "$tmp/second.err"; exit 1; }
grep -q "is in use by another game (process $first)" "$tmp/second.err" || { cat "$tmp/second.err"; exit 1; }

kill -9 "$first"
wait "$first" 2>/dev/null || true
first=
"$zephyra" --headless --frames 60 --data-dir "$tmp/data" --report "$tmp/r.json" >/dev/null 2>"$tmp/third.err" ||
  { echo "after the kill the folder is still held"; cat "$tmp/third.err"; exit 1; }
grep -q '"storage": "disk"' "$tmp/r.json"

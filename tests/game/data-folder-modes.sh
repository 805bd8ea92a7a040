#!/bin/sh
# What a run leaves in its data folder is its owner's alone whatever the umask: every file
# 0600, every folder 0700 (the preference store, the save, the settings, the backend's
# database and records, the stand-ins' logs, the lock). A folder an older run left open to
# others is closed by the next run.
set -eu
zephyra=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
umask 022
data=$tmp/share/zephyra

open_to_others() {
  open=$(find "$1" \( -type f ! -perm 0600 \) -o \( -type d ! -perm 0700 \))
  [ -z "$open" ] && return 1
  echo "open to others after $2:"
  ls -ld $open
  return 0
}

"$zephyra" --headless --autoplay --seed 3 --frames 1500 --data-dir "$data" >/dev/null 2>&1
for file in prefs.db Config.txt config.json backend.db analytics.jsonl attribution.jsonl zephyra.lock; do
  [ -f "$data/$file" ] || { echo "no $file"; exit 1; }
done
if open_to_others "$tmp/share" "the first run"; then exit 1; fi

chmod 0755 "$data"
chmod 0644 "$data"/*
"$zephyra" --headless --frames 300 --data-dir "$data" >/dev/null 2>&1
if open_to_others "$data" "a run on a folder left open"; then exit 1; fi

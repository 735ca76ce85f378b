#!/bin/sh
# The program's own --verify agrees with each golden game's result line.
#   verify_on_command_line.sh PROGRAM FOLDER
set -u
program=$1 folder=$2 failed=0 count=0
for replay in "$folder"/*.replay; do
  count=$((count + 1))
  expected=$(cat "${replay%.replay}.result")
  if ! got=$("$program" --verify "$replay"); then
    echo "$replay: --verify failed: $got" >&2
    failed=1
  elif [ "$got" != "$expected" ]; then
    echo "$replay: --verify says '$got', the result file '$expected'" >&2
    failed=1
  fi
done
[ "$count" -gt 0 ] || { echo "no replays in $folder" >&2; exit 1; }
exit $failed

#!/bin/sh
# --scores marks "(replay verified)" only where the server would rank: the
# honest retirement, not the same fortune with its clock moved, nor the
# golden millionaire, which chose its seconds; a retirement in a second
# sitting once the replay of the first is kept. The data folder is spelt
# with a ".." and a trailing slash, the hall of fame's paths without.
#   scores_on_command_line.sh PROGRAM FOLDER
set -eu
program=$1 folder=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
data="$tmp/data/kestralombardine"
mkdir -p "$data/replays" "$tmp/elsewhere"
cp "$folder/honest/retirement.replay" "$data/replays/honest.replay"
cp "$folder/honest/tampered.replay" "$data/replays/tampered.replay"
cp "$folder/millionaire.replay" "$data/replays/golden.replay"
tab=$(printf '\t')
{
  echo "1850${tab}8${tab}1587261${tab}TAI${tab}$data/replays/golden.replay"
  echo "1850${tab}11${tab}4336942.5${tab}TAI${tab}$data/replays/honest.replay"
  echo "1850${tab}11${tab}4336942.5${tab}TAI${tab}$data/replays/tampered.replay"
} >"$data/hall-of-fame"
# A retirement in a second sitting, its first sitting's replay not kept.
cp "$folder/honest/resumed-rich.replay" "$data/replays/second.replay"
echo "1850${tab}12${tab}4335458${tab}TAI${tab}$data/replays/second.replay" >>"$data/hall-of-fame"
check() {
  got=$(XDG_DATA_HOME="$tmp/elsewhere/../data/" "$program" --scores | grep TAI)
  names=$(printf '%s\n' "$got" | sed 's/.*\(TAI.*\)$/\1/')
  if [ "$names" != "$1" ]; then
    printf '%s\n' "--scores says:" "$got" "and not:" "$1" >&2
    exit 1
  fi
}
check "$(printf '%s\n' TAI "TAI  (replay verified)" TAI TAI)"
# Once the first sitting's replay is kept, its save proves the second.
cp "$folder/honest/saved-rich.replay" "$data/replays/first.replay"
check "$(printf '%s\n' TAI "TAI  (replay verified)" TAI "TAI  (replay verified)")"

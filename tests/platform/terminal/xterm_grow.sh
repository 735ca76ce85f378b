#!/usr/bin/env bash
# The game in a real xterm on a virtual X display, started at 80x24 as a
# desktop's menu entry opens it. An xterm that allows window operations grows
# to 80x25 at the game's request and gets 80x24 back at the end; a stock
# xterm, which refuses the operation, keeps its size (the game then asks the
# player to enlarge it). Either way Ctrl+C ends the game as usual.
#   xterm_grow.sh GAME
set -euo pipefail
game=$1
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Run inside the xterm: the sizes before, during and after the game, and how
# it ended. Ctrl+C comes as SIGINT from a watcher that reads the size first.
cat >"$work/inside.sh" <<'INSIDE'
dir=$1 game=$2
stty size >"$dir/before"
(sleep 2; stty size </dev/tty >"$dir/during"; kill -INT "$(cat "$dir/pid")") &
sh -c 'echo $$ >"$0/pid"; exec "$1" --mute' "$dir" "$game" && status=0 || status=$?
echo "$status" >"$dir/status"
sleep 0.5
stty size >"$dir/after"
INSIDE

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

run() {  # ALLOWED EXPECTED_DURING
  local dir=$work/$1
  mkdir -p "$dir"
  XDG_DATA_HOME=$dir TERM=xterm LC_ALL=C.UTF-8 timeout 30 \
    xterm -xrm "XTerm*allowWindowOps: $1" -geometry 80x24 -e sh "$work/inside.sh" "$dir" "$game" ||
    fail "xterm (allowWindowOps $1) did not end"
  for f in before during after status; do
    [ -s "$dir/$f" ] || fail "allowWindowOps $1: no $f"
  done
  [ "$(cat "$dir/before")" = "24 80" ] || fail "allowWindowOps $1: started at $(cat "$dir/before")"
  [ "$(cat "$dir/during")" = "$2" ] || fail "allowWindowOps $1: $(cat "$dir/during") while playing"
  [ "$(cat "$dir/after")" = "24 80" ] || fail "allowWindowOps $1: $(cat "$dir/after") at the end"
  [ "$(cat "$dir/status")" = 130 ] || fail "allowWindowOps $1: exit status $(cat "$dir/status")"
}
run true "25 80"
run false "24 80"
echo "xterm ok: grown to 80x25 and given 80x24 back; a stock xterm keeps 80x24"

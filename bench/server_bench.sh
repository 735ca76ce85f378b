#!/usr/bin/env bash
# How much one kestralombardine-server holds, on loopback, with public tools
# (wrk, nginx, Debian's PostgreSQL):
#   - submissions of distinct real games (bench/server_games.py), on SQLite
#     and on PostgreSQL: new games a second and their latency, 64 connections;
#   - the store filled to 100,000 games: the server's memory, and the
#     database's bytes a game;
#   - board reads (GET /api/scores, 50 entries) at 64 connections, against
#     nginx serving the same JSON from a file in the same run.
#
#   bench/server_bench.sh [BUILD_DIR] [GAMES]     (default build/release, 100000)
#
# Run as root it starts PostgreSQL as nobody; the goals it prints beside
# each figure are the issue's. Not a test: it measures this machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
games=${2:-100000}
server_bin=$build/kestralombardine-server
[ -x "$server_bin" ] || { echo "no $server_bin: build the server first" >&2; exit 1; }
for tool in wrk nginx python3 curl sqlite3; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
    { echo "server_bench: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
PATH=$PATH:/usr/sbin
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
cores=$(nproc)
# wrk on a few cores of its own, the server on the others.
wrk_threads=4
connections=64
seconds=${KL_BENCH_SECONDS:-10}

work=$(mktemp -d /tmp/kl-server-bench.XXXXXX)
chmod 755 "$work"  # PostgreSQL runs as nobody, in a folder inside
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -f "$work/pg/data/postmaster.pid" ]; then
    as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

echo "machine: $(nproc) cores, $(sed -n 's/^model name\t*: //p' /proc/cpuinfo | head -1), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "making $games distinct games ..."
python3 "$root/bench/server_games.py" "$root/tests/replays" "$work/games" "$games"
echo "games: $(du -sb "$work/games" | cut -f1) bytes in all, $(($(du -sb "$work/games" | cut -f1) / games)) a game on average"

# Starts the server on the store given; sets `url` and `server_pid`.
start_server() {
  local port
  port=$(free_port)
  "$server_bin" "$@" --listen "127.0.0.1:$port" --rate 0 --threads "$connections" \
    2>"$work/server-$port.log" &
  server_pid=$!
  pids+=("$server_pid")
  url=http://127.0.0.1:$port
  for _ in $(seq 100); do
    curl -fs "$url/healthz" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the server did not start: $(tail -3 "$work/server-$port.log")" >&2
  exit 1
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
}

# wrk's submissions of the games [first, first + count), on so many
# connections (by default $connections).
submit() {
  local first=$1 count=$2 duration=$3 open=${4:-$connections}
  KL_GAMES=$work/games KL_THREADS=$wrk_threads KL_FIRST=$first KL_COUNT=$count \
    wrk -t "$wrk_threads" -c "$open" -d "${duration}s" --timeout 10s \
    -s "$root/bench/server_submit.lua" "$url" | grep '^submissions:'
}

# Every game sent again until the store holds them all, over 32 kept-alive
# connections (one held already costs a look-up of its hash), a game refused
# for the moment (503) sent again.
fill() {
  python3 - "$url" "$work/games" "$games" <<'PY'
import concurrent.futures, http.client, sys, threading, urllib.parse
url, folder, count = urllib.parse.urlsplit(sys.argv[1]), sys.argv[2], int(sys.argv[3])
local = threading.local()
def send(i):
    body = open(f"{folder}/{i:06d}.replay", "rb").read()
    for _ in range(20):
        try:
            if not hasattr(local, "c"):
                local.c = http.client.HTTPConnection(url.hostname, url.port, timeout=30)
            local.c.request("POST", "/api/games", body, {"Content-Type": "application/octet-stream"})
            r = local.c.getresponse()
            r.read()
            if r.status in (200, 201):
                return
        except (OSError, http.client.HTTPException):
            del local.c
    sys.exit(f"game {i} was not taken")
with concurrent.futures.ThreadPoolExecutor(32) as pool:
    list(pool.map(send, range(count)))
PY
}
# The replays the store holds (each a submission of one of the games made),
# or with "entries", the games of them it lists (PLAY AGAIN makes two).
stored_games() {
  local table=${1:-replays}
  case $store_kind in
    SQLite) sqlite3 "$work/sqlite/hall-of-fame.sqlite3" "SELECT count(*) FROM $table" ;;
    PostgreSQL) as_pg "$pgbin/psql" -h "$work/pg" -U kl -d hall -Atc "SELECT count(*) FROM $table" ;;
  esac
}

board_reads() {
  local target=$1
  wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" --latency "$target" |
    awk '/Requests\/sec/ { rate=$2 } /^ +99%/ { p99=$2 } END { printf "%.0f requests a second, p99 %s\n", rate, p99 }'
}

memory_of() { awk '/^VmRSS/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$1/status"; }

run_store() {
  local kind=$1
  store_kind=$kind
  shift
  start_server "$@"
  echo
  echo "== $kind =="
  # Submissions of new games, each once: the first half of the games on 64
  # connections, the second on 16 (wrk keeps each connection busy, so its
  # latency is the queue it makes: fewer connections, shorter waits).
  echo "$(submit 0 $((games / 2)) "$seconds"), 64 connections  (goal: at least 1000 a second, p99 under 50 ms)"
  echo "$(submit $((games / 2)) $((games / 2)) "$seconds" 16), 16 connections"
  echo "filling the store to $games games ..."
  fill
  echo "stored: $(stored_games) replays, $(stored_games entries) games; server memory $(memory_of "$server_pid") resident"
  # Board reads, and nginx serving the same answer from a file.
  local scores=$url/api/scores?board=richest\&limit=50
  curl -fs "$scores" >"$work/scores.json"
  echo "board reads, server: $(board_reads "$scores")"
  echo "board reads, nginx:  $(board_reads "$nginx_url/scores.json")  (goal: the server at least half of nginx's rate, p99 under 5 ms)"
  echo "server memory after the reads: $(memory_of "$server_pid") resident (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  size_of_store "$kind"
  stop_server
  # The log folded back into the database as the server closes it.
  [ "$kind" = SQLite ] && size_of_store "$kind" | sed 's/^database:/database once the server stopped:/'
  return 0
}

size_of_store() {
  case $1 in
    SQLite)
      local bytes wal
      bytes=$(stat -c %s "$work/sqlite/hall-of-fame.sqlite3")
      wal=$(stat -c %s "$work/sqlite/hall-of-fame.sqlite3-wal" 2>/dev/null || echo 0)
      echo "database: $bytes bytes for $games games, $((bytes / games)) bytes a game; its write-ahead log $wal bytes"
      ;;
    PostgreSQL)
      local bytes
      bytes=$(as_pg "$pgbin/psql" -h "$work/pg" -U kl -d hall -Atc \
        "SELECT pg_database_size('hall') - pg_database_size('template1')")
      echo "database: $bytes bytes for $games games, $((bytes / games)) bytes a game (tables and indexes)"
      ;;
  esac
}

# nginx on the same machine, serving the JSON file the server's board gave.
nginx_port=$(free_port)
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  types { application/json json; }
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work;
  }
}
EOF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" -g 'daemon off;' &
pids+=($!)
nginx_url=http://127.0.0.1:$nginx_port

mkdir -p "$work/sqlite"
run_store SQLite --data "$work/sqlite"

if [ -x "$pgbin/initdb" ]; then
  mkdir -p "$work/pg"
  [ "$(id -u)" = 0 ] && chown nobody "$work/pg"
  as_pg "$pgbin/initdb" -D "$work/pg/data" -U kl --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
  # PostgreSQL as installed (fsync and synchronous commits on), on a socket.
  as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$work/pg' -c max_connections=200" \
    start >/dev/null
  as_pg "$pgbin/createdb" -h "$work/pg" -U kl hall
  run_store PostgreSQL --database "postgresql://kl@/hall?host=$work/pg"
else
  echo "PostgreSQL is not installed: no figures for it"
fi

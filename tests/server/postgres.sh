#!/usr/bin/env bash
# A PostgreSQL of Debian's for the tests, in a folder of its own, run by an
# unprivileged user and reached only through a Unix socket in that folder.
#   tests/server/postgres.sh start DIR   prints the address to give the tests
#   tests/server/postgres.sh stop DIR
set -euo pipefail
action=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "postgres.sh: Debian's postgresql is not installed" >&2; exit 1; }
# The server refuses to run as root: run it as nobody (or as the caller).
as=()
if [ "$(id -u)" = 0 ]; then as=(runuser -u nobody --); fi
case "$action" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown nobody "$dir"
    "${as[@]}" "$bin/initdb" -D "$dir/data" -U kl --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=300" \
      start >/dev/null
    echo "postgresql://kl@/postgres?host=$dir"
    ;;
  stop)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The haproxy configuration of docs/examples/ is one haproxy reads, with a
# certificate made for the check in place of the site's.
#   check_proxy_example.sh CONFIG
set -euo pipefail
config=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key" -out "$work/cert" -days 1 \
  -subj /CN=hall.example >/dev/null 2>&1
cat "$work/cert" "$work/key" >"$work/hall.pem"
grep -q 'crt /etc/haproxy/certs/hall.example.pem' "$config" ||
  { echo "FAIL: the example names no certificate where the README says" >&2; exit 1; }
sed -e "s#/etc/haproxy/certs/hall.example.pem#$work/hall.pem#" \
  -e 's#log /dev/log local0#log stderr local0#' "$config" >"$work/haproxy.cfg"
haproxy -c -f "$work/haproxy.cfg"

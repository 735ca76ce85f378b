#!/usr/bin/env bash
# Installs the build under a scratch prefix and builds its Debian package, and
# checks that both hold the expected files, that uninstalling as the README
# says leaves nothing behind, that the package depends on the package of
# every shared library the game needs, and, where lintian is installed, that
# lintian finds no error or warning in it. Where the server is built, the
# same for its package, kestralombardine-server, with its systemd unit.
#   check_package.sh BUILD_DIR [CMAKE [CPACK]]
set -euo pipefail
build=$1
cmake=${2:-cmake}
cpack=${3:-cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

files=(games/kestralombardine share/man/man6/kestralombardine.6.gz
       share/applications/kestralombardine.desktop
       share/icons/hicolor/scalable/apps/kestralombardine.svg
       share/doc/kestralombardine/README.md share/doc/kestralombardine/changelog.gz
       share/doc/kestralombardine/copyright)
server=
[ -x "$build/kestralombardine-server" ] && server=yes
# The server's files; its unit is where systemd looks for the prefix.
server_files=(bin/kestralombardine-server share/man/man1/kestralombardine-server.1.gz
              share/doc/kestralombardine-server/README.md
              share/doc/kestralombardine-server/changelog.gz
              share/doc/kestralombardine-server/copyright
              share/doc/kestralombardine-server/examples/haproxy.cfg)
unit=lib/systemd/system/kestralombardine-server.service

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${files[@]}"; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install left out $f"
done
desktop=$work/prefix/share/applications/kestralombardine.desktop
grep -qx 'Terminal=true' "$desktop" || fail "the menu entry does not open a terminal"
grep -qx 'Categories=Game;StrategyGame;' "$desktop" || fail "the menu entry's categories"
grep -qx 'Icon=kestralombardine' "$desktop" || fail "the menu entry has no icon"
# The icon's background is transparent: no shape fills its whole view box.
icon=$work/prefix/share/icons/hicolor/scalable/apps/kestralombardine.svg
python3 - "$icon" <<'PY' || fail "the icon is drawn on a background of its own"
import sys, xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
_, _, width, height = (float(v) for v in svg.get("viewBox").split())
for rect in svg.iter("{http://www.w3.org/2000/svg}rect"):
    x, y = float(rect.get("x", 0)), float(rect.get("y", 0))
    if x <= 0 and y <= 0 and float(rect.get("width", 0)) >= width and float(rect.get("height", 0)) >= height:
        sys.exit(1)
PY
"$work/prefix/games/kestralombardine" --version | grep -q '^kestralombardine ' ||
  fail "the installed game does not run"
zcat "$work/prefix/share/man/man6/kestralombardine.6.gz" | grep -q '^\.TH KESTRALOMBARDINE 6' ||
  fail "the manual is not a section 6 page"
[ "$(find "$work/prefix/share/doc/kestralombardine" -type f | wc -l)" -eq 3 ] ||
  fail "the documentation folder holds more than the README, the changelog and the licence"

# The unit that runs the server, sandboxed, from where this install put it.
check_unit() {
  local file=$1 program=$2 root=${3:-/}
  [ -f "$file" ] || fail "no unit $file"
  grep -qx "ExecStart=$program --data /var/lib/kestralombardine-server --listen 127.0.0.1:8080" \
    "$file" || fail "the unit does not start $program: $(grep ExecStart "$file")"
  for line in DynamicUser=yes ProtectSystem=strict StateDirectory=kestralombardine-server \
    ProtectHome=yes PrivateTmp=yes PrivateDevices=yes NoNewPrivileges=yes CapabilityBoundingSet= \
    KillSignal=SIGTERM WantedBy=multi-user.target; do
    grep -qx "$line" "$file" || fail "the unit lacks $line"
  done
  if command -v systemd-analyze >/dev/null; then
    # systemd reads it without a complaint, and rates what it exposes.
    report=$(systemd-analyze verify --root="$root" --man=no --recursive-errors=no "$file" 2>&1) ||
      fail "systemd-analyze verify: $report"
    [ -z "$report" ] || fail "systemd-analyze verify: $report"
    exposure=$(systemd-analyze security --offline=yes --root="$root" "$file" 2>/dev/null |
      sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
    awk -v e="${exposure:-10}" 'BEGIN { exit !(e <= 2.0) }' ||
      fail "the unit exposes too much: ${exposure:-no rating} (at most 2.0)"
  fi
}
if [ -n "$server" ]; then
  for f in "${server_files[@]}" "$unit"; do
    [ -f "$work/prefix/$f" ] || fail "cmake --install left out $f"
  done
  check_unit "$work/prefix/$unit" "$work/prefix/bin/kestralombardine-server"
  "$work/prefix/bin/kestralombardine-server" --version | grep -q '^kestralombardine-server ' ||
    fail "the installed server does not run"
  zcat "$work/prefix/share/man/man1/kestralombardine-server.1.gz" |
    grep -q '^\.TH KESTRALOMBARDINE-SERVER 1' || fail "the server's manual is not a section 1 page"
fi

# Uninstalling with the README's commands removes every file and every folder
# the install made, also after installing again over it: here the whole prefix.
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$build" && xargs -d '\n' rm -f <install_manifest.txt &&
  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty <install_folders.txt) ||
  fail "the README's uninstall commands failed"
[ ! -e "$work/prefix" ] || fail "uninstalling left behind: $(find "$work/prefix" | tr '\n' ' ')"
# A folder that was there before the install stays.
mkdir -p "$work/prefix/share/applications"
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$build" && xargs -d '\n' rm -f <install_manifest.txt &&
  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty <install_folders.txt)
[ "$(cd "$work/prefix" && find . | sort | tr '\n' ' ')" = ". ./share ./share/applications " ] ||
  fail "uninstalling removed or left other folders: $(cd "$work/prefix" && find . | tr '\n' ' ')"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null 2>&1 ||
  fail "cpack -G DEB failed"

# A package: its files, its program stripped, a Depends that names the package
# of every library the program loads, its maintainer, and lintian's word.
check_deb() {
  local deb=$1 program=$2
  shift 2
  [ -f "$deb" ] || fail "no package $(basename "$deb") built"
  local contents depends depends_names unpacked
  contents=$(dpkg-deb -c "$deb")
  for f in "$@"; do
    grep -q " \./$f\$" <<<"$contents" || fail "$(basename "$deb") lacks /$f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  # The package names alone, one a line.
  depends_names=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
  # Every library the packaged program loads comes from a package it depends on.
  unpacked=$work/unpacked-$(basename "$deb")
  dpkg-deb -x "$deb" "$unpacked"
  local exe=$unpacked/$program
  [ -x "$exe" ] || fail "$(basename "$deb") holds no /$program to run"
  # Stripped as Debian strips: no symbols, and no compilers' notes.
  readelf -S "$exe" | grep -q ' \.symtab ' && fail "the packaged /$program is not stripped"
  readelf -S "$exe" | grep -q ' \.comment ' && fail "the packaged /$program keeps its .comment section"
  for soname in $(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # The dynamic loader is listed by its path alone.
    path=$(ldd "$exe" | awk -v so="$soname" '$1 == so { print $3 } $1 ~ ("^/.*/" so "$") { print $1 }')
    [ -n "$path" ] || fail "$soname is not found"
    owner=
    # With /usr merged a library may be known to dpkg under either folder.
    for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || fail "no package holds $path"
    grep -qxF "$owner" <<<"$depends_names" || fail "Depends ($depends) lacks $owner for $soname"
  done
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$(sed -n 's/^KL_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")" ] ||
    fail "the package's Maintainer is not KL_MAINTAINER"
  if command -v lintian >/dev/null; then
    # An error or a warning fails it, and so does lintian failing to run.
    report=$(lintian -E --pedantic --fail-on error,warning "$deb" 2>&1) ||
      fail "lintian: $(grep -v 'running with root privileges' <<<"$report")"
    # Its hardening findings are only informational; a hardened build has none.
    if grep -q '^KL_HARDENING:BOOL=ON$' "$build/CMakeCache.txt" &&
      ! grep -q '^KL_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
      tags=hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-pie,hardening-no-relro
      report=$(lintian --tags "$tags" --fail-on info "$deb" 2>&1) ||
        fail "not hardened: $(grep -v 'running with root privileges' <<<"$report")"
    fi
    lintian_note="lintian clean"
  else
    lintian_note="lintian not installed"
  fi
  echo "package ok: $(basename "$deb"), Depends: $depends, $lintian_note"
}

check_deb "$(echo "$work"/package/kestralombardine_*.deb)" usr/games/kestralombardine \
  "${files[@]/#/usr/}"
if dpkg-deb -c "$(echo "$work"/package/kestralombardine_*.deb)" | grep -q 'kestralombardine-server'; then
  fail "the game's package holds the server's files"
fi
if [ -n "$server" ]; then
  deb=$(echo "$work"/package/kestralombardine-server_*.deb)
  check_deb "$deb" usr/bin/kestralombardine-server "${server_files[@]/#/usr/}" "$unit"
  check_unit "$work/unpacked-$(basename "$deb")/$unit" /usr/bin/kestralombardine-server \
    "$work/unpacked-$(basename "$deb")"
  if dpkg-deb -c "$deb" | grep -q '/games/\|/man6/\|share/doc/kestralombardine/'; then
    fail "the server's package holds the game's files"
  fi
fi

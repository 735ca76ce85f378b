#!/usr/bin/env bash
# Installs the build under a scratch prefix and builds its Debian package, and
# checks that both hold the expected files and that the package depends on
# the package of every shared library the game needs.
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
       share/doc/kestralombardine/README.md share/doc/kestralombardine/LICENSE
       share/doc/kestralombardine/copyright)

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${files[@]}"; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install left out $f"
done
desktop=$work/prefix/share/applications/kestralombardine.desktop
grep -qx 'Terminal=true' "$desktop" || fail "the menu entry does not open a terminal"
grep -qx 'Categories=Game;StrategyGame;' "$desktop" || fail "the menu entry's categories"
"$work/prefix/games/kestralombardine" --version | grep -q '^kestralombardine ' ||
  fail "the installed game does not run"
zcat "$work/prefix/share/man/man6/kestralombardine.6.gz" | grep -q '^\.TH KESTRALOMBARDINE 6' ||
  fail "the manual is not a section 6 page"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null 2>&1 ||
  fail "cpack -G DEB failed"
deb=$(echo "$work"/package/kestralombardine_*.deb)
[ -f "$deb" ] || fail "no package built"
contents=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do
  grep -q " \./usr/$f\$" <<<"$contents" || fail "the package lacks /usr/$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line.
depends_names=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
# Every library the game loads comes from a package it depends on.
game=$work/prefix/games/kestralombardine
for soname in $(readelf -d "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldd "$game" | awk -v so="$soname" '$1 == so { print $3 }')
  [ -n "$path" ] || fail "$soname is not found"
  owner=
  # With /usr merged a library may be known to dpkg under either folder.
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no package holds $path"
  grep -qxF "$owner" <<<"$depends_names" || fail "Depends ($depends) lacks $owner for $soname"
done
echo "package ok: $(basename "$deb"), Depends: $depends"

#!/usr/bin/env bash
# The package's lintian run on a .deb that lies in a folder only root can enter, as a checkout
# in /root does: lintian must still read the package and report on it.
# Usage: lintian-closed-folder.sh LINTIAN_CHECK (packaging/lintian-check.sh)
set -uo pipefail
check=$(realpath "$1")
[ "$(id -u)" = 0 ] || { echo "SKIP: only root's folders can be closed to lintian's user"; exit 77; }
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (scripts/install-deps installs it)"; exit 77; }
closed=$(mktemp -d)
trap 'rm -rf "$closed"' EXIT
chmod 0700 "$closed"
mkdir -p "$closed/pkg/DEBIAN" "$closed/pkg/usr/share/doc/tiny"
cat >"$closed/pkg/DEBIAN/control" <<'CONTROL'
Package: tiny
Version: 1.0
Architecture: all
Maintainer: Test <test@example.org>
Description: a package for the test
 Nothing in it.
CONTROL
dpkg-deb --root-owner-group --build "$closed/pkg" "$closed/tiny_1.0_all.deb" >/dev/null || exit 1
# From inside the closed folder, as ./package runs from the checkout.
cd "$closed" || exit 1
out=$("$check" "$closed/tiny_1.0_all.deb" --fail-on none --display-level '>=pedantic' 2>&1)
rc=$?
echo "$out"
if [ "$rc" != 0 ] || grep -qi 'permission denied\|cannot\|can.t cd' <<<"$out"; then
  echo "FAIL: lintian could not read the package in a closed folder"
  exit 1
fi
# A package without a copyright file is an error lintian reports only when it has read the .deb.
if ! grep -q '^E: tiny: no-copyright-file' <<<"$out"; then
  echo "FAIL: lintian gave no report on the package"
  exit 1
fi
[ -e "$closed/tiny_1.0_all.deb" ] || { echo "FAIL: the .deb was moved"; exit 1; }
echo "PASS: lintian read the package in a folder only root can enter"

#!/usr/bin/env bash
# lintian on a .deb, as Debian's tools run it: errors fail, warnings and notes are shown.
# lintian warns against running as root, which it needs for nothing here; as root it runs as
# nobody, on a copy of the .deb in a folder of its own and from a folder nobody can enter, so a
# checkout that only root can enter (a home folder of 0700) does not stop it.
#
# Usage: lintian-check.sh DEB [LINTIAN_OPTION...]
set -euo pipefail
deb=$(realpath "$1")
shift
if [ "$(id -u)" != 0 ]; then
  exec env HOME="${TMPDIR:-/tmp}" lintian "$@" "$deb"
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$deb" "$copy/"
chmod 0755 "$copy"
chmod 0644 "$copy/$(basename "$deb")"
cd "$copy"
runuser -u nobody -- env HOME=/tmp lintian "$@" "$copy/$(basename "$deb")"

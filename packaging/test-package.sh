#!/usr/bin/env bash
# The package as a user meets it: a fresh minimal Debian 12 root, the .deb installed there with
# apt (its dependencies from the package sources this machine uses), and the checks of
# user-checks.sh run as an ordinary user in an empty folder. Prints each check; fails on any.
#
# Usage (as root): test-package.sh DEB LOOKUP_CHECK APP_ID CACHE_DIR
# The bootstrapped root and the downloaded packages are kept in CACHE_DIR, so that a rerun only
# copies the root and installs the .deb again; each run starts from an untouched copy.
set -euo pipefail

deb=$(realpath "$1")
lookup=$(realpath "$2")
id=$3
cache=$(realpath -m "$4")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suite=bookworm
# What the checks need around the package; the package's own dependencies come with it.
tools=(man-db bash-completion xvfb xauth x11-utils)

if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: needs root (debootstrap, chroot and mounts)" >&2
  exit 1
fi
start=$SECONDS
log=$cache/test-package.log
mkdir -p "$cache/archives"
: >"$log"
step() { printf '== %s\n' "$*"; }
quiet() { "$@" >>"$log" 2>&1 || { echo "test-package: failed: $* (see $log)" >&2; tail -n 30 "$log" >&2; exit 1; }; }

# The Debian archive this machine installs from: the first URI of a source for the suite.
mirror() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    case $f in
      *.sources)
        awk -v suite="$suite" '
          BEGIN { RS = ""; FS = "\n" }
          {
            uri = ""; ok = 0; deb = 0
            for (i = 1; i <= NF; i++) {
              if ($i ~ /^URIs:/) { split(substr($i, 6), u, " "); uri = u[1] }
              if ($i ~ /^Suites:/ && (" " substr($i, 8) " ") ~ (" " suite " ")) ok = 1
              if ($i ~ /^Types:/ && $i ~ /[ \t]deb([ \t]|$)/) deb = 1
              if ($i ~ /^Enabled: *no/) ok = 0
            }
            if (ok && deb && uri != "") { print uri; exit }
          }' "$f" ;;
      *)
        awk -v suite="$suite" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /=/ && $i !~ /\]$/) break
                                             if ($(i + 1) == suite) { print $i; exit } }' "$f" ;;
    esac
  done | head -n 1
}

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap cleanup EXIT
mount_in() { # ROOT: what apt, the maintainer scripts and the X server need inside
  local root=$1
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --bind /dev "$root/dev" && mounted+=("$root/dev")
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounted+=("$root/dev/pts")
  mount -t tmpfs tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm")
  mount --bind "$cache/archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives")
}
copy_sources() { # ROOT: the same package sources and archive keys as this machine
  local root=$1
  rm -f "$root/etc/apt/sources.list" # debootstrap's own, which would name the archive twice
  cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
  if [ -f /etc/apt/sources.list ]; then cp /etc/apt/sources.list "$root/etc/apt/sources.list"; fi
  [ -d /etc/apt/keyrings ] && cp -a /etc/apt/keyrings/. "$root/etc/apt/keyrings/" 2>/dev/null || true
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}
apt_in() { chroot "$1" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get -o Dpkg::Use-Pty=0 "${@:2}"; }

base=$cache/root
if [ ! -f "$cache/root.done" ]; then
  url=$(mirror)
  [ -n "$url" ] || { echo "test-package: no source for $suite in /etc/apt" >&2; exit 1; }
  step "bootstrapping a minimal Debian 12 root from $url (once; kept in $base)"
  rm -rf "$base" "$base.new"
  quiet debootstrap --variant=minbase --cache-dir="$cache/archives" "$suite" "$base.new" "$url"
  mkdir -p "$base.new/etc/apt/keyrings"
  copy_sources "$base.new"
  mount_in "$base.new"
  quiet apt_in "$base.new" update
  step "installing the checks' tools there: ${tools[*]}"
  quiet apt_in "$base.new" install -y --no-install-recommends "${tools[@]}"
  cleanup
  mv "$base.new" "$base"
  touch "$cache/root.done"
fi

root=$cache/work-root
step "a fresh copy of the root in $root"
rm -rf "$root"
cp -a "$base" "$root"
copy_sources "$root"
mount_in "$root"

step "apt install ./$(basename "$deb") (dependencies from the package sources)"
cp "$deb" "$root/tmp/"
quiet apt_in "$root" update
quiet apt_in "$root" install -y --no-install-recommends "/tmp/$(basename "$deb")"
chroot "$root" dpkg-query -W -f='   installed ${Package} ${Version}, depends: ${Depends}\n' keldora

step "checks as an ordinary user in an empty folder"
chroot "$root" useradd --create-home --shell /bin/bash user
# The per-user runtime folder a login would make, which Qt wants.
uid=$(chroot "$root" id -u user)
install -d -m 0700 -o "$(chroot "$root" id -u user)" -g "$(chroot "$root" id -g user)" "$root/run/user/$uid"
install -m 0755 "$here/user-checks.sh" "$root/usr/local/bin/keldora-user-checks"
install -m 0755 "$lookup" "$root/usr/local/bin/keldora-lookup-check"
status=0
chroot --userspec=user:user "$root" env -i HOME=/home/user USER=user LOGNAME=user SHELL=/bin/bash \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TERM=dumb XDG_RUNTIME_DIR="/run/user/$uid" \
  /bin/bash -c 'mkdir -p ~/empty && cd ~/empty && exec keldora-user-checks "$1"' bash "$id" || status=$?
cleanup
step "package test took $((SECONDS - start)) s"
exit "$status"

#!/bin/sh
# Builds locales into the folder given, so that tests run on a machine that has only the C locale.
# Each test then sets LOCPATH to that folder and LC_ALL to the locale it needs.
#
#   make-locales.sh OUT [NAME...]      the locales the tests use, and the ones named (as
#                                      /usr/share/i18n/SUPPORTED names them)
#   make-locales.sh OUT --supported    every locale of /usr/share/i18n/SUPPORTED
#
# A locale already in OUT is kept. At most $JOBS (2 unless set) are built at once.
set -eu
out=$1
shift
supported=/usr/share/i18n/SUPPORTED
mkdir -p "$out"
if [ "${1:-}" = --supported ]; then
  set -- $(grep -v '^#' "$supported" | cut -d' ' -f1)
else
  set -- de_DE.UTF-8 ru_RU.UTF-8 ja_JP.UTF-8 en_GB.UTF-8 en_US.UTF-8 tr_TR.UTF-8 ru_RU.CP1251 "$@"
fi

# Each line of SUPPORTED is "NAME CHARSET"; the source is NAME without its ".charset" part
# (ca_ES.UTF-8@valencia comes from ca_ES@valencia).
for name in "$@"; do
  line=$(awk -v name="$name" '$1 == name { print; exit }' "$supported")
  [ -n "$line" ] || {
    echo "make-locales: $name is not in $supported" >&2
    exit 1
  }
  [ -d "$out/$name" ] || printf '%s\n' "$line"
done | awk '!seen[$1]++' | xargs -r -P "${JOBS:-2}" -L 1 sh -c '
  out=$1 name=$2 charset=$3
  source=$(printf "%s" "$name" | sed "s/\.[^@]*//")
  # Built beside its place and moved there whole, so that a run cut short leaves no half locale.
  rm -rf "$out/.building.$name"
  # localedef warns about harmless things in some sources; only a missing result is a failure.
  localedef -i "$source" -f "$charset" "$out/.building.$name" >/dev/null 2>&1 || true
  [ -d "$out/.building.$name" ] && mv "$out/.building.$name" "$out/$name"
  exit 0
' make-locales "$out"

status=0
for name in "$@"; do
  [ -d "$out/$name" ] || { echo "make-locales: could not build $name" >&2; status=1; }
done
exit $status

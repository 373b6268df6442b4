#!/bin/sh
# Builds the locales the tests use into the folder given, so that they run on a machine that has
# only the C locale. Each test then sets LOCPATH to that folder and LC_ALL to the locale it needs.
set -eu
out=$1
mkdir -p "$out"
for each in de_DE:UTF-8 ru_RU:UTF-8 ja_JP:UTF-8 en_GB:UTF-8 en_US:UTF-8 tr_TR:UTF-8 ru_RU:CP1251; do
  name=${each%%:*}
  charset=${each#*:}
  [ -d "$out/$name.$charset" ] && continue
  # localedef warns about harmless things in some sources; only a missing result is a failure.
  localedef -i "$name" -f "$charset" "$out/$name.$charset" >/dev/null 2>&1 &
done
wait
for each in de_DE.UTF-8 ru_RU.UTF-8 ja_JP.UTF-8 en_GB.UTF-8 en_US.UTF-8 tr_TR.UTF-8 ru_RU.CP1251; do
  [ -d "$out/$each" ] || { echo "make-locales: could not build $each" >&2; exit 1; }
done

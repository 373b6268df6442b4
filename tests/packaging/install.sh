#!/usr/bin/env bash
# `cmake --install` into an empty prefix: exactly the files of installed-files.txt (the programs,
# nothing of the tests, benchmarks or fuzz targets), each desktop file valid under Debian's
# validators, icons at their sizes, manuals that man renders without a warning, and the installed
# keldora-cli running, its chart module found where it is installed.
# Usage: install.sh BUILD_DIR EXPECTED_LIST APP_ID LIBDIR
set -euo pipefail
build=$1
expected=$2
id=$3
libdir=$4
for tool in desktop-file-validate appstreamcli man file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
# Each language of po/ adds its catalogues and manuals.
languages=$(cd "$(dirname "$expected")/../../po" && ls ./*.po | sed 's|^\./||; s|\.po$||')
expectedFiles() {
  sed "s/@ID@/$id/; s|@LIBDIR@|$libdir|" "$expected"
  for language in $languages; do
    printf '%s\n' "share/locale/$language/LC_MESSAGES/keldora.mo" \
      "share/keldora/translations/window_$language.qm" \
      "share/man/$language/man1/keldora-cli.1.gz" "share/man/$language/man1/keldora.1.gz"
  done
}
if ! diff -u <(expectedFiles | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort); then
  fail "the installed files differ from $expected and the languages (- expected, + installed)"
fi

out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
# Hints are advice only; an error or a warning fails.
out=$(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $out"

for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done

for page in keldora-cli keldora; do
  for folder in man1 $(printf '%s/man1 ' $languages); do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/$folder/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $folder/$page warns: $warnings"
  done
done
# Every command of the program's help is in its manual.
manual=$(MANWIDTH=200 man -l "$prefix/share/man/man1/keldora-cli.1.gz" 2>/dev/null)
commands=$("$prefix/bin/keldora-cli" --help | awk 'toupper($0) ~ /^SUBCOMMANDS:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}')
[ -n "$commands" ] || fail "keldora-cli --help lists no commands"
for command in $commands; do
  grep -q "keldora-cli $command" <<<"$manual" || fail "the manual has no section for '$command'"
done

version=$("$prefix/bin/keldora-cli" --version) || fail "the installed keldora-cli --version failed"
[[ $version =~ ^keldora-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "keldora-cli --version says '$version'"

# The chart module is found from the installed program, not from the build beside it.
"$prefix/bin/keldora-cli" chart 1990-03-01 --days 3 -o "$prefix/chart.svg" ||
  fail "the installed keldora-cli chart failed"
grep -q "<svg" "$prefix/chart.svg" || fail "the installed keldora-cli chart wrote no SVG"

# The installed program finds its catalogues under share/locale; a language without one stays
# in English.
help=$(LANGUAGE=ru "$prefix/bin/keldora-cli" --help) || fail "the installed keldora-cli --help failed"
[[ $help == *"Использование: keldora-cli"* ]] || fail "the installed keldora-cli --help is not in Russian: $help"
help=$(LANGUAGE=eo "$prefix/bin/keldora-cli" --help)
[[ $help == *"Usage: keldora-cli"* ]] || fail "keldora-cli --help without a catalogue is not in English: $help"
# The menu's name of the program by the desktop entry rules, in Russian and in English.
for case in "ru_RU.UTF-8:Кельдора" "en_US.UTF-8:Keldora" "C:Keldora"; do
  found=$(env -u LC_ALL LC_MESSAGES="${case%%:*}" XDG_DATA_DIRS="$prefix/share" QT_QPA_PLATFORM=offscreen \
    "$build/packaging/keldora-lookup-check" "$id" 2>/dev/null | sed -n 's/^its name: //p' || true)
  [ "$found" = "${case#*:}" ] || fail "the desktop entry's name under LC_MESSAGES=${case%%:*} is '$found'"
done
manual=$(MANPATH=$prefix/share/man MANPAGER=cat MANWIDTH=100 man -L ru keldora-cli 2>&1) ||
  fail "man -L ru keldora-cli: $manual"
grep -q "Использование\|ОБЗОР" <<<"$manual" || fail "man -L ru keldora-cli is not the Russian manual"

[ "$failed" = 0 ] && echo "PASS: $(wc -l <"$expected") files installed and valid"
exit "$failed"

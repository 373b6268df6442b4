#!/bin/sh
# Fails when a text marked for translation is missing from po/keldora.pot, or a text of the
# window from one of po/window_*.ts: both are regenerated from the sources and compared with the
# committed ones. `cmake --build BUILD --target update-translations` mends it.
# Usage: template.sh SOURCE_DIR DESKTOP_FILE METAINFO_FILE LUPDATE
set -eu
source=$1
desktop=$2
metainfo=$3
lupdate=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

sh "$source/po/update-template" "$source" "$work/keldora.pot" "$desktop" "$metainfo"
if ! out=$(msgcmp --use-untranslated --use-fuzzy "$source/po/keldora.pot" "$work/keldora.pot" 2>&1); then
  echo "FAIL: po/keldora.pot lacks texts of the sources:"
  # Each complaint names the line of the message in the regenerated template.
  printf '%s\n' "$out" | sed -n 's/^[^:]*:\([0-9]*\): this message is used but not defined.*/\1/p' |
    sort -un | while read -r line; do head -n "$line" "$work/keldora.pot" | tac | sed -n '/^msgid /{p;q}'; done
  failed=1
fi

# lupdate adds a message for each text of the window that a catalogue has not seen.
sources() { sed -n 's/.*<source>\(.*\)<\/source>.*/\1/p' "$1" | LC_ALL=C sort -u; }
for ts in "$source"/po/window_*.ts; do
  cp "$ts" "$work/window.ts"
  "$lupdate" -silent -no-obsolete -locations none "$source/window" -ts "$work/window.ts" >/dev/null
  missing=$(sources "$work/window.ts" | LC_ALL=C comm -13 "$(sources "$ts" >"$work/old"; echo "$work/old")" -)
  if [ -n "$missing" ]; then
    echo "FAIL: po/$(basename "$ts") lacks texts of the window:"
    printf '%s\n' "$missing"
    failed=1
  fi
done

[ "$failed" = 0 ] && echo "PASS: the template and the window's catalogues hold every text of the sources"
exit "$failed"

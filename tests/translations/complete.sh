#!/bin/sh
# Fails when the catalogues of LANGUAGE leave a text of the template untranslated or fuzzy, or
# msgfmt finds a fault in them (a format that does not match its source, a bad header).
# Usage: complete.sh PO_DIR LANGUAGE
set -eu
po=$1
language=$2
failed=0
if ! out=$(msgfmt --check --output-file=/dev/null "$po/$language.po" 2>&1); then
  echo "FAIL: msgfmt --check $language.po:"
  printf '%s\n' "$out"
  failed=1
fi
# Untranslated and fuzzy messages count as missing.
if ! out=$(msgcmp "$po/$language.po" "$po/keldora.pot" 2>&1); then
  echo "FAIL: $language.po does not translate every text of keldora.pot:"
  printf '%s\n' "$out" | head -n 40
  failed=1
fi
if grep -q 'type="unfinished"' "$po/window_$language.ts"; then
  echo "FAIL: window_$language.ts leaves texts unfinished:"
  grep -B1 'type="unfinished"' "$po/window_$language.ts" | sed -n 's/.*<source>\(.*\)<\/source>.*/  \1/p'
  failed=1
fi
[ "$failed" = 0 ] && echo "PASS: $language.po and window_$language.ts translate every text"
exit "$failed"

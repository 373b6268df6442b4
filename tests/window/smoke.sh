#!/usr/bin/env bash
# Starts the built program under a virtual X server in a fresh folder with four people, takes a
# screenshot, and checks the window's size and the result grid's colours at their pixels.
# Usage: smoke.sh PROGRAM [SCREENSHOT]; exits 77 (skipped) when the X tools are missing.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  for tool in Xvfb xwininfo import convert; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
      exit 77
    fi
  done
  program=$(realpath "$1")
  shot=$(realpath -m "${2:-screenshot.png}")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  # The dates are in the short date format of the locale the test is given (Russian).
  printf 'Anna\r\nBoris\r\nVera\r\nGleb\r\n' > name.txt
  printf '01.03.1990\r\n13.03.1990\r\n15.03.1990\r\n18.03.1990\r\n' > date.txt
  # The server picks a free display itself and names it when it is ready: xvfb-run -a can hand
  # the same display to two tests started at once.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 -dpi 96 3>display 2>xvfb.log &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 100); do
    [ -s display ] && break
    kill -0 "$server" 2>/dev/null || { echo "FAIL: Xvfb did not start"; cat xvfb.log; exit 1; }
    sleep 0.1
  done
  [ -s display ] || { echo "FAIL: Xvfb named no display"; exit 1; }
  DISPLAY=:$(cat display) "$0" --inside "$program" "$shot"
  exit
fi

program=$2
shot=$3
title="KELDORA (mix Tolmar v 1.0)"
"$program" >program.log 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $*"
  cat program.log
  exit 1
}

geometry=""
for _ in $(seq 100); do
  geometry=$(xwininfo -name "$title" 2>/dev/null) && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.1
done
[ -n "$geometry" ] || fail "no window captioned \"$title\""
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$width" = 241 ] && [ "$height" = 149 ] || fail "the window is ${width}x${height}, not 241x149"

# The colour of each value box along its bottom row, below its caption's letters.
declare -A expected
for box in "176 88 255,0,0" "200 88 0,128,0" "224 88 0,255,255" \
           "176 112 255,0,0" "200 112 0,128,0" "224 112 0,255,255" \
           "176 136 255,0,0" "200 136 0,128,0" "224 136 0,255,255"; do
  read -r x y colour <<<"$box"
  for dx in 0 8 16; do
    expected["$((x + dx)),$((y + 12))"]=$colour
  done
done
# The window's own face between the rows is none of the grid's colours.
expected["172,95"]=face

check() {
  import -window root "$shot"
  convert "$shot" -crop "241x149+$left+$top" +repage -depth 8 txt:- |
    awk -v wanted="$(for k in "${!expected[@]}"; do printf '%s=%s;' "$k" "${expected[$k]}"; done)" '
      BEGIN { n = split(wanted, pairs, ";"); for (i = 1; i < n; i++) { split(pairs[i], kv, "="); want[kv[1]] = kv[2] } }
      /^[0-9]/ {
        split($1, xy, "[,:]"); key = xy[1] "," xy[2]
        if (!(key in want)) next
        match($2, /[0-9]+,[0-9]+,[0-9]+/); got = substr($2, RSTART, RLENGTH)
        if (want[key] == "face") {
          if (got == "255,0,0" || got == "0,128,0" || got == "0,255,255") { print key " is " got; bad = 1 }
        } else if (got != want[key]) { print key " is " got ", not " want[key]; bad = 1 }
        seen++
      }
      END { if (seen != n - 1) { print "only " seen " of " n - 1 " pixels read"; bad = 1 } exit bad }'
}

# The first frames may still be unpainted: look again for a few seconds.
for _ in $(seq 30); do
  if result=$(check); then
    break
  fi
  sleep 0.2
done
[ -z "${result:-}" ] || fail "$result"

# Four good files start without an error box, which would be a second window of the program.
if xwininfo -root -tree | grep -F '"keldora":' | grep -qv ' 1x1+'; then
  fail "an error box is showing"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS: a 241x149 window with the grid's colours in place; screenshot: $shot"

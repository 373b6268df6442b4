#!/usr/bin/env bash
# Installs what is needed, builds for speed (build/bench: -O2, no sanitizers) and runs every
# benchmark, each against a baseline measured in the same run, then prints one table: what,
# baseline, measured, ratio, goal, met. A missed goal is reported, never a failure: the script
# fails only when something could not be built or run. The details of every figure (minimum,
# median, maximum) go to build/bench/bench-details.log. The window's rows need xvfb-run; lists
# of 10,000,000 people (about 400 MB each copy, a few minutes more) only with --huge.
set -euo pipefail
huge=0
case "${1:-}" in
--huge) huge=1 ;;
"") ;;
*) echo "usage: ./bench.sh [--huge]   (--huge adds lists of 10,000,000 people)" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/build/bench"
work="$build/work"
details="$build/bench-details.log"

"$here/scripts/install-deps"
# The preset gives every flag, so that nothing left in the folder's cache (a sanitizer, say)
# slows a figure.
cmake --preset bench -S "$here" >/dev/null
(cd "$here" && cmake --build --preset bench >/dev/null)

# The lists are written and read by one date format, and the window shows on no screen.
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=offscreen
unset LD_PRELOAD

rm -rf "$work"
mkdir -p "$work/none"
: >"$details"
rows=()
collect() { # runs a benchmark program, keeping its rows and its details
  local out
  out=$("$@" 2>>"$details") || { echo "bench: failed: $*" >&2; cat "$details" >&2; exit 1; }
  [ -n "$out" ] && mapfile -t -O "${#rows[@]}" rows <<<"$out"
  return 0
}

# The core, in folders on the same disk as the build, so that flushing costs what it costs.
if [ -x "$build/bench/core_bench" ]; then
  collect "$build/bench/core_bench" --rows --folder "$work/core"
else
  echo "bench: core_bench is not built (Google Benchmark missing); its rows are left out" >&2
fi

# Lists of 10^4, 10^5 and 10^6 people (10^7 with --huge), each file as make_people writes it:
# mixed scripts, accents, names of 3 to 40 characters.
counts=(10000 100000 1000000)
[ "$huge" = 1 ] && counts+=(10000000)
for count in "${counts[@]}"; do
  "$build/bench/make_people" "$count" "$work/people-$count"
done
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; } # 1000000 as 1,000,000
files_mb() { # both files of a folder, in MB, rounded up
  local bytes
  bytes=$(($(stat -c %s "$1/name.txt") + $(stat -c %s "$1/date.txt")))
  echo $(((bytes + 1048575) / 1048576))
}
last_name() { tail -n 1 "$1/name.txt" | tr -d '\r'; }

timer="$build/bench/startup_timer"
probe="$build/bench/libshown_probe.so"
bare="$build/bench/bare_window"
cli="$build/cli/keldora-cli"
day=1989-03-06

lock_probe="$build/bench/liblock_probe.so"
if [ -x "$cli" ]; then
  for count in "${counts[@]}"; do
    people="$work/people-$count"
    at="$(grouped "$count") people"
    mb=$(files_mb "$people")
    memory=$((2 * mb + 64)) # every command: at most twice the files and 64 MB
    # The limit is cat throwing both files away (--output null: our command's output goes to
    # /dev/null too); cat into a pipe is four to seven times slower, shown beside it as a figure
    # that no goal uses.
    cat_null=(--output null -- "$people" cat name.txt date.txt)
    cat_pipe=(-- "$people" cat name.txt date.txt)
    long_row() { # GOAL WHAT ARGS...: a row against cat into /dev/null, with its peak memory
      local goal=$1 what=$2
      shift 2
      collect "$timer" --time-goal "$goal" --allow-status 1 \
        --what "keldora-cli $what, $at, against cat of both files >/dev/null" \
        --memory "peak memory of keldora-cli $what, $at (files $mb MB)" --memory-limit "$memory" \
        "${cat_null[@]}" -- "$people" "$cli" "$@"
    }
    long_row 5 list list
    long_row 8 rank rank "$day"
    long_row 8 "rank --top 10" rank --top 10 "$day"
    long_row 8 check check
    for format in csv json vcf ics; do
      long_row 8 "export --format $format" export --format "$format"
    done
    long_row 12 "list --json" list --json
    long_row 12 "rank --json" rank --json "$day"
    collect "$timer" --what "keldora-cli list, $at, against cat of both files, both into a pipe (no goal's baseline)" \
      "${cat_pipe[@]}" -- "$people" "$cli" list
    collect "$timer" --what "keldora-cli rank, $at, against cat of both files, both into a pipe (no goal's baseline)" \
      "${cat_pipe[@]}" -- "$people" "$cli" rank "$day"
    collect "$timer" --time-goal 2 --what "keldora-cli compat with the last name, $at, against cat >/dev/null" \
      "${cat_null[@]}" -- "$people" "$cli" compat "$day" "$(last_name "$people")"
    collect "$timer" --time-goal 2 --what "keldora-cli matrix with the last name, $at, against cat >/dev/null" \
      "${cat_null[@]}" -- "$people" "$cli" matrix "$day" "$(last_name "$people")" 2000-01-01
    # Each run adds one person to a copy; the limit copies both files in blocks of 1 MiB and
    # flushes them. dd's default 512-byte blocks are about 4.5 times slower: a figure only.
    cp -r "$people" "$work/add-$count"
    collect "$timer" --time-goal 1.5 \
      --what "keldora-cli add, $at, against dd bs=1M conv=fsync of both files" \
      --memory "peak memory of keldora-cli add, $at (files $mb MB)" --memory-limit "$memory" \
      -- "$work/add-$count" sh -c 'dd if=name.txt of=.copy-name bs=1M conv=fsync status=none &&
        dd if=date.txt of=.copy-date bs=1M conv=fsync status=none' \
      -- "$work/add-$count" "$cli" add "Bench Person" "$day"
    collect "$timer" \
      --what "keldora-cli add, $at, against dd conv=fsync of both files in 512-byte blocks (no goal's baseline)" \
      -- "$work/add-$count" sh -c 'dd if=name.txt of=.copy-name conv=fsync status=none &&
        dd if=date.txt of=.copy-date conv=fsync status=none' \
      -- "$work/add-$count" "$cli" add "Bench Person" "$day"
  done
  # Growth from 100,000 to 10,000,000 people: exponent 1.05 is 100^1.05 = 125.9 times the time.
  if [ "$huge" = 1 ]; then
    for command in "list" "rank $day" "check" "export --format csv" "list --json"; do
      read -r -a words <<<"$command"
      collect "$timer" --runs 5 --time-goal 125.9 --output null --allow-status 1 \
        --what "keldora-cli ${words[0]} at 10,000,000 people against 100,000 (growth exponent ≤ 1.05)" \
        -- "$work/people-100000" "$cli" "${words[@]}" -- "$work/people-10000000" "$cli" "${words[@]}"
    done
  fi
  # Import into empty lists, each run anew, of files half of whose people share one day; both
  # sides start through sh alike.
  imports="$work/imports"
  mkdir -p "$imports/into" "$imports/into-small" "$imports/result"
  for count in 10000 100000; do
    python3 "$here/bench/make-imports.py" "$count" "$imports"
  done
  fresh='rm -f name.txt date.txt && exec "$0" import "$1"'
  for format in vcf csv ics; do
    file="$imports/people-100000.$format"
    collect "$timer" --time-goal 1 \
      --what "keldora-cli import of 100,000 people ($format, half on one day), against a ten-line Python reader (peer)" \
      -- "$imports/into" sh -c 'exec python3 "$0" "$1"' "$here/bench/peer-import.py" "$file" \
      -- "$imports/into" sh -c "$fresh" "$cli" "$file"
    collect "$timer" --time-goal 12 \
      --what "keldora-cli import of 100,000 people ($format) against 10,000 (linear: ≤ 12×)" \
      -- "$imports/into-small" sh -c "$fresh" "$cli" "$imports/people-10000.$format" \
      -- "$imports/into" sh -c "$fresh" "$cli" "$file"
  done
  (cd "$imports/result" && "$cli" import "$imports/people-100000.vcf" >/dev/null)
  collect "$timer" --time-goal 3 --lock-probe "$lock_probe" \
    --what "the lists' lock held by an import of 100,000 vCards, against one add on the result" \
    -- "$imports/result" "$cli" add "Bench Person" "$day" \
    -- "$imports/into" sh -c "$fresh" "$cli" "$imports/people-100000.vcf"
  # A chart loads its module and Qt, paints and encodes: four persons over a leap year, each
  # format, against a command that loads neither.
  for format in png svg pdf; do
    collect "$timer" \
      --what "keldora-cli chart, 4 persons × 366 days, .$format, against --version" \
      -- "$work/none" "$cli" --version -- "$work/none" "$cli" chart 1990-03-01 1990-03-13 \
      1985-11-20 2001-01-01 --from 2024-01-01 --days 366 -o "$work/chart.$format"
  done
  # Peers: the same ranking by a short Python script and by awk and sort; we keep 3x ahead.
  people="$work/people-1000000"
  if command -v python3 >/dev/null; then
    collect "$timer" --runs 3 --time-goal 0.333 \
      --what "keldora-cli rank, 1,000,000 people, against a Python script (peer)" \
      -- "$people" python3 "$here/bench/peer-rank.py" "$day" -- "$people" "$cli" rank "$day"
  fi
  collect "$timer" --runs 3 --time-goal 0.333 \
    --what "keldora-cli rank, 1,000,000 people, against awk and sort (peer)" \
    -- "$people" sh "$here/bench/peer-rank.sh" "$day" -- "$people" "$cli" rank "$day"
else
  echo "bench: keldora-cli is not built; its rows are left out" >&2
fi

# The window on a real X server: start-up to idle, and each action from its event to idle.
if [ -x "$build/keldora" ] && [ -x "$bare" ] && command -v xvfb-run >/dev/null; then
  on_x=(env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24")
  idle=(--idle --preload "$probe")
  collect "${on_x[@]}" "$timer" "${idle[@]}" \
    --what "window start-up to idle, no lists (first run: the error box), against a bare window with one label" \
    -- "$work/none" "$bare" --label -- "$work/none" "$build/keldora"
  for count in "${counts[@]}"; do
    at="$(grouped "$count") people"
    goal=1.5
    [ "$count" -ge 1000000 ] && goal=2
    collect "${on_x[@]}" "$timer" "${idle[@]}" --time-goal "$goal" \
      --what "window start-up to idle, $at, against a bare window with one label" \
      --memory "peak memory of the window, $at" \
      -- "$work/none" "$bare" --label -- "$work/people-$count" "$build/keldora"
    # Add name writes the lists: a copy of its own.
    cp -r "$work/people-$count" "$work/window-$count"
    collect "${on_x[@]}" "$build/bench/window_bench" "$work/window-$count"
  done
else
  echo "bench: keldora, the bare window or xvfb-run is missing; the window's rows are left out" >&2
fi

echo "Machine: $(nproc) processors, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) of memory"
echo
printf '%s\n' "${rows[@]}" | "$build/bench/print_table"
echo
echo "Medians of repeated runs, baselines run in turn with what they are compared with;"
echo "details in ${details#"$here"/}."

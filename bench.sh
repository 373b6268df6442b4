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
# Every flag given, so that nothing left in the folder's cache (a sanitizer, say) slows a figure.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS="" \
  -DCMAKE_SHARED_LINKER_FLAGS="" -DCMAKE_MODULE_LINKER_FLAGS="" -DKELDORA_WERROR=OFF >/dev/null
cmake --build "$build" --target bench_programs >/dev/null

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

if [ -x "$cli" ]; then
  for count in "${counts[@]}"; do
    people="$work/people-$count"
    at="$(grouped "$count") people"
    mb=$(files_mb "$people")
    cat_both=(-- "$people" cat name.txt date.txt)
    collect "$timer" --time-goal 5 --what "keldora-cli list, $at, against cat of both files" \
      "${cat_both[@]}" -- "$people" "$cli" list
    collect "$timer" --time-goal 8 --what "keldora-cli rank, $at, against cat of both files" \
      --memory "peak memory of keldora-cli rank, $at (files $mb MB)" \
      --memory-limit $((2 * mb + 64)) \
      "${cat_both[@]}" -- "$people" "$cli" rank "$day"
    collect "$timer" --time-goal 8 --what "keldora-cli rank --top 10, $at, against cat" \
      --memory "peak memory of keldora-cli rank --top 10, $at (files $mb MB)" \
      --memory-limit $((mb + 64)) \
      "${cat_both[@]}" -- "$people" "$cli" rank --top 10 "$day"
    collect "$timer" --time-goal 2 --what "keldora-cli compat with the last name, $at, against cat" \
      "${cat_both[@]}" -- "$people" "$cli" compat "$day" "$(last_name "$people")"
    collect "$timer" --time-goal 2 --what "keldora-cli matrix with the last name, $at, against cat" \
      "${cat_both[@]}" -- "$people" "$cli" matrix "$day" "$(last_name "$people")" 2000-01-01
    # Each run adds one person to a copy; the baseline copies both files and flushes them.
    cp -r "$people" "$work/add-$count"
    collect "$timer" --time-goal 1.5 --what "keldora-cli add, $at, against dd conv=fsync of both files" \
      -- "$work/add-$count" sh -c 'dd if=name.txt of=.copy-name conv=fsync status=none &&
        dd if=date.txt of=.copy-date conv=fsync status=none' \
      -- "$work/add-$count" "$cli" add "Bench Person" "$day"
  done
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

# The table, in Markdown, its columns lined up by characters (the locale is UTF-8).
header=$'what\tbaseline\tmeasured\tratio\tgoal\tmet'
widths=()
for line in "$header" "${rows[@]}"; do
  IFS=$'\t' read -r -a cells <<<"$line"
  for i in "${!cells[@]}"; do
    [ "${#cells[$i]}" -gt "${widths[$i]:-0}" ] && widths[$i]=${#cells[$i]}
  done
done
print_row() {
  local IFS=$'\t' cells i text=""
  read -r -a cells <<<"$1"
  for i in "${!widths[@]}"; do
    local cell="${cells[$i]:-}"
    local pad=$((widths[i] - ${#cell}))
    text+="| $cell$(printf '%*s' "$pad" '') "
  done
  echo "$text|"
}
rule=""
for i in "${!widths[@]}"; do rule+="|$(printf '%*s' $((widths[i] + 2)) '' | tr ' ' '-')"; done

echo "Machine: $(nproc) processors, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) of memory"
echo
print_row "$header"
echo "$rule|"
for line in "${rows[@]}"; do print_row "$line"; done
echo
echo "Medians of repeated runs, baselines run in turn with what they are compared with;"
echo "details in ${details#"$here"/}."

#!/usr/bin/env bash
# Installs what is needed, builds for speed (build/bench: -O2, no sanitizers) and runs every
# benchmark, each against a baseline measured in the same run, then prints one table: what,
# baseline, measured, ratio, goal, met. A missed goal is reported, never a failure: the script
# fails only when something could not be built or run. The details of every figure (minimum,
# median, maximum) go to build/bench/bench-details.log.
set -euo pipefail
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

for count in 10000 100000; do
  "$build/bench/make_people" "$count" "$work/people-$count"
done

timer="$build/bench/startup_timer"
probe="$build/bench/libshown_probe.so"
bare="$build/bench/bare_window"
if [ -x "$build/keldora" ] && [ -x "$bare" ]; then
  shown=(--shown --preload "$probe")
  collect "$timer" "${shown[@]}" \
    --what "window start-up to shown, no lists (first run: the error box)" \
    -- "$work/none" "$bare" -- "$work/none" "$build/keldora"
  collect "$timer" "${shown[@]}" --time-goal 1.5 \
    --what "window start-up to shown, 10,000 people" \
    -- "$work/none" "$bare" -- "$work/people-10000" "$build/keldora"
  collect "$timer" "${shown[@]}" --time-goal 3 \
    --what "window start-up to shown, 100,000 people" \
    --memory "peak memory of the window, 100,000 people" --memory-goal 50 \
    -- "$work/none" "$bare" -- "$work/people-100000" "$build/keldora"
  # Context: a window that shows any text pays for loading the fonts, which a bare one does not.
  for people in 10000:10,000 100000:100,000; do
    collect "$timer" "${shown[@]}" \
      --what "the same, ${people#*:} people, against a bare window with one label" \
      -- "$work/none" "$bare" --label -- "$work/people-${people%%:*}" "$build/keldora"
  done
else
  echo "bench: keldora or the bare window is not built (Qt missing); their rows are left out" >&2
fi

cli="$build/cli/keldora-cli"
if [ -x "$cli" ]; then
  collect "$timer" --time-goal 1.5 \
    --what "keldora-cli rank over 100,000 people, against list" \
    -- "$work/people-100000" "$cli" list -- "$work/people-100000" "$cli" rank 1989-03-06
  # A chart loads its module and Qt, paints and encodes: four persons over a leap year, each
  # format, against a command that loads neither.
  for format in png svg pdf; do
    collect "$timer" \
      --what "keldora-cli chart, 4 persons × 366 days, .$format, against --version" \
      -- "$work/none" "$cli" --version -- "$work/none" "$cli" chart 1990-03-01 1990-03-13 \
      1985-11-20 2001-01-01 --from 2024-01-01 --days 366 -o "$work/chart.$format"
  done
else
  echo "bench: keldora-cli is not built; its row is left out" >&2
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

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a bounded time, starting from the seeds in fuzz/corpus/<target>/.
#
#   ./fuzz.sh [SECONDS] [TARGET...]     SECONDS per target, 180 unless given; all targets unless named
#
# What each run finds new is kept in build/fuzz/corpus/<target>/ for the next run; an input that
# fails is written to build/fuzz/findings/<target>/ and fails the script. Extra libFuzzer options
# may be given in FUZZ_OPTIONS (e.g. FUZZ_OPTIONS="-jobs=2 -workers=2").
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seconds=${1:-180}
[ $# -gt 0 ] && shift
case $seconds in '' | *[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_parse_date_text fuzz_format_date_text fuzz_list_file fuzz_short_date_format
    fuzz_vcard fuzz_csv fuzz_icalendar)

"$here/scripts/install-deps"
cmake --preset fuzz -S "$here" >/dev/null
cmake --build --preset fuzz

build="$here/build/fuzz"
passed=0
failed=0
for target in "${targets[@]}"; do
  program="$build/fuzz/$target"
  [ -x "$program" ] || { echo "fuzz.sh: no such target: $target" >&2; exit 2; }
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/$target.log"
  echo "== $target: ${seconds}s, log in $log"
  # Slow inputs and runaway memory count as findings too.
  # shellcheck disable=SC2086
  if (cd "$findings" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_OPTIONS:-} \
        "$corpus" "$here/fuzz/corpus/$target") >"$log" 2>&1; then
    passed=$((passed + 1))
    # The last status line (executions, coverage, corpus) and the totals.
    grep -E '^#[0-9]+' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
  else
    failed=$((failed + 1))
    echo "$target FOUND A FAULT: the input is in $findings/; the report:" >&2
    grep -E -A 30 '^==[0-9]+==|ERROR|SUMMARY' "$log" | head -n 60 >&2 || tail -n 60 "$log" >&2
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

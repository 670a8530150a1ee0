#!/usr/bin/env bash
# Shows that end-to-end runs on simulated time repeat exactly.
#   scripts/same_twice.sh [gtest filter]
# Runs the end-to-end tests of the filter (default: the start-up to the first
# view, a go-to with its arrival, a fishing-spot search) twice from the test
# build, keeping each unit's output and last screen (TORVEX_TEST_KEEP), then
# compares the two runs: the logs byte for byte once the host's fields are
# masked (the temporary root, thread and process ids, pseudo-terminal numbers,
# the task dump's CPU times), the screens byte for byte. A unit that the test
# ends by a signal is compared as it was when the signal went: the signal
# thread takes no part in simulated time, so the unit's end runs while the
# clock moves, from a moment of the host's.
# Prints each kept unit
# with "same" or its first differences; exits non-zero when a run failed or
# anything differed. Build the test build first (scripts/build.sh test).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
filter="${1:-StartupBoot.TestsBootStraightToTheViewsByDefault:Sonar2DView.*:NavSetup.ChartViewMarkGoToAndArrivalInTheSimulator:CatchSignalMenuE2e.*}"
tests="$here/build/test/tests/e2e_tests"
[[ -x "$tests" ]] || { echo "same_twice.sh: no $tests (scripts/build.sh test first)" >&2; exit 2; }
export TZ=UTC
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for run in 1 2; do
  mkdir -p "$work/run$run"
  start=$(date +%s%N)
  if ! (cd "$here/build/test" && TORVEX_TEST_KEEP="$work/run$run" "$tests" --gtest_filter="$filter" \
        >"$work/run$run.out" 2>&1); then
    echo "== run $run failed:"; grep -E '^\[  FAILED  \]' "$work/run$run.out" || tail -20 "$work/run$run.out"
    status=1
  fi
  echo "== run $run: $(grep -cE '^\[       OK \]' "$work/run$run.out") tests passed in $((($(date +%s%N) - start) / 1000000)) ms"
done
mask() {
  sed -E -e 's#/tmp/torvex-test-[A-Za-z0-9]+#ROOT#g' \
    -e 's#(pthread_create \([^)]*\)): -?[0-9]+#\1: ID#g' \
    -e 's#LWP ID [0-9]+#LWP ID N#g' -e 's#/dev/pts/[0-9]+#/dev/pts/N#g' \
    -e 's#\bpid [0-9]+#pid N#g' -e 's#(cpu|CPU)[ =:]+[0-9.]+#\1 N#g' "$1"
}
shopt -s nullglob
kept=("$work"/run1/*.log)
((${#kept[@]})) || { echo "same_twice.sh: no unit kept (no test ran?)" >&2; exit 1; }
for log in "${kept[@]}"; do
  [[ "$log" == *.end.log ]] && continue
  name="$(basename "$log" .log)"
  other="$work/run2/$name.log"
  if [[ ! -f "$other" ]]; then echo "$name: not in the second run"; status=1; continue; fi
  if ! diff <(mask "$log") <(mask "$other") >"$work/diff" 2>&1; then
    echo "$name: the logs differ ($(grep -c '^[<>]' "$work/diff") lines):"; head -n 8 "$work/diff"; status=1; continue
  fi
  lines=$(wc -l <"$log")
  end1="$work/run1/$name.end.log"
  end2="$work/run2/$name.end.log"
  note=""
  if [[ -f "$end1" ]]; then
    note=" until the signal (then $(wc -l <"$end1") and $(wc -l <"$end2" 2>/dev/null || echo 0) lines of its end, not compared)"
  fi
  if [[ -f "$work/run1/$name.png" ]]; then
    if ! cmp -s "$work/run1/$name.png" "$work/run2/$name.png"; then
      echo "$name: same log ($lines lines)$note, the screens differ"; status=1; continue
    fi
    echo "$name: same log ($lines lines)$note and screen ($(sha1sum <"$work/run1/$name.png" | cut -c1-12))"
  else
    echo "$name: same log ($lines lines)$note"
  fi
done
exit $status

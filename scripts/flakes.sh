#!/usr/bin/env bash
# Proves that the tests which run in real time, and the end-to-end tests on
# simulated time, hold on a loaded machine.
#   scripts/flakes.sh [repeats] [ctest arguments]
# Builds the test build, then runs the CTest tests labelled "realtime" and those
# labelled "e2e" (the end-to-end tests on simulated time) `repeats`
# times (default 5) at twice the job count of scripts/jobs.sh, that many at once,
# beside one busy loop per core, and prints each test that failed with how often. Exits non-zero
# when any failed. CI does not run it: it is the tool to show that a change made
# no test flaky. Extra arguments go to ctest (e.g. -R 'NmeaOut' to narrow it).
# The CTest output of a run with a failure is kept as build/test/flakes/run<N>.log.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
repeats="${1:-5}"
case "$repeats" in
  ''|*[!0-9]*) echo "flakes.sh: repeats must be a whole number: $repeats" >&2; exit 2 ;;
esac
shift || true
jobs="$("$here/scripts/jobs.sh")"
# A lock for every job slot: twice the job count of tests in real time at once.
TORVEX_REALTIME_AT_ONCE=$((2 * jobs)) "$here/scripts/build.sh" test
cores="$(nproc)"
export TZ=UTC
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

work="$(mktemp -d)"
busy=()
cleanup() {
  if ((${#busy[@]})); then kill "${busy[@]}" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
for ((i = 0; i < cores; ++i)); do
  (while :; do :; done) &
  busy+=("$!")
done

cd "$here/build/test"
rm -rf flakes
for ((r = 1; r <= repeats; ++r)); do
  echo "== flakes: run $r of $repeats (ctest -j $((2 * jobs)) -L 'realtime|^e2e\$', $cores busy loops)"
  ctest -j "$((2 * jobs))" -L 'realtime|^e2e$' --output-on-failure "$@" >"$work/run$r.log" 2>&1 || true
  grep -E '^[[:space:]]*[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' \
    "$work/run$r.log" | sed -E 's/^[[:space:]]*[0-9]+ - ([^ ]+).*/\1/' >>"$work/failed.txt" || true
  tail -n 3 "$work/run$r.log" | grep -E 'tests passed|Total Test time' || true
  if ! grep -q '100% tests passed' "$work/run$r.log"; then
    mkdir -p flakes
    cp "$work/run$r.log" "flakes/run$r.log"
    echo "   (its output: build/test/flakes/run$r.log)"
  fi
  if grep -q 'No tests were found' "$work/run$r.log"; then
    echo "flakes.sh: no test carries the label realtime or e2e" >&2
    exit 2
  fi
done

if [[ -s "$work/failed.txt" ]]; then
  echo "== flakes: tests that failed (times out of $repeats):"
  sort "$work/failed.txt" | uniq -c | sort -rn
  exit 1
fi
echo "== flakes: 0 failures in $repeats runs of every realtime and end-to-end test"

#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#   scripts/test.sh [ctest arguments]
#       the test build (AddressSanitizer + UndefinedBehaviorSanitizer, build/test) and every CTest
#       test: each test in a process of its own, each unit test program once whole (label "whole"; the
#       end-to-end tests each run the unit in a process of their own and are not repeated whole),
#       the layer order of the includes and the generated service-layer configuration.
#   scripts/test.sh ci [ctest arguments]
#       the same tests in CI's one clang build (AddressSanitizer + UBSan, build/ci, scripts/build.sh ci),
#       whose libraries the fuzz targets and the benchmarks link as well.
#   scripts/test.sh tsan
#       the ThreadSanitizer build (build/tsan) of the runtime, ui, sonar, nmea, accessory, chartoverlay, tovrine, livemap, navmanager and fishspot test programs, each
#       run whole; any race reported fails it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
export TZ=UTC
jobs="$("$here/scripts/jobs.sh")"

if [[ "${1:-}" == "tsan" ]]; then
  "$here/scripts/build.sh" tsan
  # A task that ended is joined when it is started again, not before: a finished
  # thread left unjoined is by design, not a leak.
  # Qt's own threads are not instrumented: scripts/tsan.supp says what is ignored and why.
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:history_size=4:report_thread_leaks=0:suppressions=$here/scripts/tsan.supp}"
  cd "$here/build/tsan"
  # The programs run side by side, half as many at once as there are job slots and at
  # least two (each is threaded, and some of their tests run in real time, but one
  # alone keeps less than a core busy: on two cores, one at a time kept one of them busy,
  # 531 CPU seconds in 563 s); each one's output is printed whole when it ends.
  at_once=$((jobs / 2 < 2 ? 2 : jobs / 2))
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
  programs=(runtime_tests ui_tests sonar_tests nmea_tests accessory_tests chartoverlay_tests tovrine_tests livemap_tests navmanager_tests fishspot_tests)
  for program in "${programs[@]}"; do
    while (($(jobs -rp | wc -l) >= at_once)); do wait -n || true; done
    { rc=0; "tests/$program" --gtest_brief=1 >"$out/$program.log" 2>&1 || rc=$?; echo "$rc" >"$out/$program.status"; } &
  done
  wait
  status=0
  for program in "${programs[@]}"; do
    echo "== ThreadSanitizer: $program"
    cat "$out/$program.log"
    if [[ "$(cat "$out/$program.status" 2>/dev/null)" != 0 ]]; then
      echo "== ThreadSanitizer: $program FAILED"
      status=1
    fi
  done
  exit "$status"
fi

kind=test
if [[ "${1:-}" == "ci" ]]; then kind=ci; shift; fi
"$here/scripts/build.sh" "$kind"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$here/build/$kind"
# A test in real time waits on the unit or its peer most of the time (it keeps about a
# quarter of a core busy): CTest has a job slot for each one that may run at once on top of the
# job count, so the cores stay busy with the other tests while they wait.
# What the engine tests' chart writer made of a snippet, for the later test processes of this
# run (tests/tovrine/duz_chart_writer.h).
export TORVEX_TEST_WRITER_CACHE="$(mktemp -d)"
trap 'rm -rf "$TORVEX_TEST_WRITER_CACHE"' EXIT
ctest --output-on-failure -j "$((jobs + $("$here/scripts/jobs.sh" realtime)))" "$@"

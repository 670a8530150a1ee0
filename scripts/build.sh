#!/usr/bin/env bash
# Configures and builds one of the builds:
#   scripts/build.sh release   -> build/release (optimised, the unit only: what scripts/run.sh runs)
#   scripts/build.sh bench     -> build/release as well, with the Google Benchmark programs (bench/)
#   scripts/build.sh test      -> build/test (AddressSanitizer + UBSan, tests)
#   scripts/build.sh ci        -> build/ci (CI's one clang build under AddressSanitizer + UBSan: the
#                                 tests, the fuzz targets and the benchmarks, on libraries compiled once)
#   scripts/build.sh tsan      -> build/tsan (ThreadSanitizer: the runtime, ui, sonar, nmea, accessory, chartoverlay, tovrine, livemap, navmanager and fishspot test programs)
# Targets named after the kind are built alone (scripts/build.sh ci fuzz_all).
# The job count fits the machine (scripts/jobs.sh; TORVEX_JOBS overrides it).
# Warnings are errors when CI=true or TORVEX_WERROR=ON. The ci and tsan builds keep only the
# line tables of the debug information (TORVEX_LINE_TABLES): reports keep their files and lines.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
shift || true
targets=()
compilers=()
case "$kind" in
  release) dir="$here/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DTORVEX_SANITIZE=OFF -DTORVEX_TESTS=OFF -DTORVEX_BENCH=ON); targets=(torvex) ;;
  bench)   dir="$here/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DTORVEX_SANITIZE=OFF -DTORVEX_TESTS=OFF -DTORVEX_BENCH=ON) ;;
  test)    dir="$here/build/test";    flags=(-DCMAKE_BUILD_TYPE=Debug -DTORVEX_SANITIZE=ON -DTORVEX_TESTS=ON -DTORVEX_BENCH=OFF) ;;
  ci)      dir="$here/build/ci";      flags=(-DCMAKE_BUILD_TYPE=Debug -DTORVEX_SANITIZE=ON -DTORVEX_FUZZ=ON -DTORVEX_TESTS=ON -DTORVEX_BENCH=ON -DTORVEX_LINE_TABLES=ON)
           compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  tsan)    dir="$here/build/tsan";    flags=(-DCMAKE_BUILD_TYPE=Debug -DTORVEX_TSAN=ON -DTORVEX_SANITIZE=OFF -DTORVEX_TESTS=ON -DTORVEX_BENCH=OFF -DTORVEX_LINE_TABLES=ON)
           targets=(runtime_tests ui_tests sonar_tests nmea_tests accessory_tests chartoverlay_tests tovrine_tests livemap_tests navmanager_tests fishspot_tests) ;;
  *) echo "usage: $0 release|bench|test|ci|tsan [target ...]" >&2; exit 2 ;;
esac
if (($#)); then targets=("$@"); fi

werror=OFF
if [[ "${CI:-}" == "true" || "${TORVEX_WERROR:-OFF}" == "ON" ]]; then werror=ON; fi
jobs="$("$here/scripts/jobs.sh")"
# How many tests in real time CTest runs at once (scripts/jobs.sh realtime).
at_once="$("$here/scripts/jobs.sh" realtime)"
cmake -S "$here" -B "$dir" -G Ninja "${compilers[@]}" "${flags[@]}" -DTORVEX_WERROR="$werror" \
  -DTORVEX_REALTIME_AT_ONCE="$at_once" >/dev/null
if ((${#targets[@]})); then
  cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}" -- -k 0
else
  cmake --build "$dir" --parallel "$jobs" -- -k 0
fi

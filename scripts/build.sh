#!/usr/bin/env bash
# Configures and builds one of the two builds:
#   scripts/build.sh release   -> build/release (optimised)
#   scripts/build.sh test      -> build/test (AddressSanitizer + UBSan, tests)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
case "$kind" in
  release) dir="$here/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DTORVEX_SANITIZE=OFF -DTORVEX_TESTS=OFF -DTORVEX_BENCH=ON) ;;
  test)    dir="$here/build/test";    flags=(-DCMAKE_BUILD_TYPE=Debug -DTORVEX_SANITIZE=ON -DTORVEX_TESTS=ON -DTORVEX_BENCH=OFF) ;;
  *) echo "usage: $0 release|test" >&2; exit 2 ;;
esac
cmake -S "$here" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -- -k 0

#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/fuzz, apart from the gcc builds) and runs
# them.
#
#   scripts/fuzz.sh [target|all] [seconds]
#
# A target is the <name> of fuzz/<name>_fuzz.cpp; "all" (the default) runs
# every target in turn for the given seconds each (default 10). Each run
# starts from the committed seeds of fuzz/corpus/<name>/ (read only) and keeps
# what it finds in build/fuzz/corpus/<name>/. A target whose inputs are longer
# than the default 8192 bytes names its own libFuzzer flags, one a line, in
# fuzz/corpus/<name>.options (e.g. -max_len=262144). A crash leaves its input in
# build/fuzz/artifacts/<name>/ and makes the script exit non-zero after the
# remaining targets have run.
set -euo pipefail

cd "$(dirname "$0")/.."
target="${1:-all}"
seconds="${2:-10}"
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz.sh: seconds must be a whole number: $seconds" >&2; exit 2 ;;
esac

"$(dirname "$0")/deps.sh" >/dev/null

build=build/fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORVEX_SANITIZE=ON -DTORVEX_FUZZ=ON -DTORVEX_TESTS=OFF -DTORVEX_BENCH=OFF >/dev/null
fi
ninja -C "$build" -j "${TORVEX_JOBS:-3}" fuzz_all

names=()
if [ "$target" = all ]; then
  for src in fuzz/*_fuzz.cpp; do
    name="$(basename "$src" _fuzz.cpp)"
    names+=("$name")
  done
else
  if [ ! -f "fuzz/${target}_fuzz.cpp" ]; then
    echo "fuzz.sh: no target $target (fuzz/${target}_fuzz.cpp)" >&2
    exit 2
  fi
  names+=("$target")
fi

failed=()
for name in "${names[@]}"; do
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
  flags=(-max_len=8192)
  if [ -f "fuzz/corpus/$name.options" ]; then
    while read -r flag; do
      case "$flag" in '' | '#'*) ;; *) flags+=("$flag") ;; esac
    done <"fuzz/corpus/$name.options"
  fi
  echo "== $name: ${seconds} s"
  if ! ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" "${flags[@]}" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" \
      >"$build/$name.log" 2>&1; then
    echo "== $name: FAILED (log: $build/$name.log, input: $artifacts/)"
    tail -n 40 "$build/$name.log"
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units' "$build/$name.log" | sed "s/^/== $name: /" || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi

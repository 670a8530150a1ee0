#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in the one clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer (build/ci, scripts/build.sh ci,
# which the tests and the benchmarks share) and runs them.
#
#   scripts/fuzz.sh [target|all] [seconds]
#
# A target is the <name> of fuzz/<name>_fuzz.cpp; "all" (the default) runs
# every target for the given seconds each (default 10), as many at once as
# scripts/jobs.sh gives (each run takes one core). Each run
# starts from the committed seeds of fuzz/corpus/<name>/ (read only), every one
# run whatever the time (a log without libFuzzer's "INITED" line fails), and keeps
# what it finds in build/ci/corpus/<name>/. A target whose inputs are longer
# than the default 8192 bytes names its own libFuzzer flags, one a line, in
# fuzz/corpus/<name>.options (e.g. -max_len=262144). A crash leaves its input in
# build/ci/artifacts/<name>/ and makes the script exit non-zero after the
# remaining targets have run.
# Each run has its own TMPDIR, build/ci/tmp/<name>/, removed after the run.
set -euo pipefail

cd "$(dirname "$0")/.."
target="${1:-all}"
seconds="${2:-10}"
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz.sh: seconds must be a whole number: $seconds" >&2; exit 2 ;;
esac

"$(dirname "$0")/deps.sh" >/dev/null

build=build/ci
jobs="$("$(dirname "$0")/jobs.sh")"
"$(dirname "$0")/build.sh" ci fuzz_all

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

# One target's run; its verdict lands in $build/<name>.status.
run_one() {
  local name="$1"
  local work="$build/corpus/$name"
  local artifacts="$build/artifacts/$name"
  local tmp="$PWD/$build/tmp/$name"
  rm -rf "$tmp"
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$name" "$tmp"
  local flags=(-max_len=8192)
  if [ -f "fuzz/corpus/$name.options" ]; then
    while read -r flag; do
      case "$flag" in '' | '#'*) ;; *) flags+=("$flag") ;; esac
    done <"fuzz/corpus/$name.options"
  fi
  if TMPDIR="$tmp" ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" "${flags[@]}" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" \
      >"$build/$name.log" 2>&1 && grep -qE '^#[0-9]+[[:space:]]INITED' "$build/$name.log"; then
    echo passed >"$build/$name.status"
  else
    echo failed >"$build/$name.status"
  fi
  rm -rf "$tmp"
}

echo "== fuzz: ${#names[@]} targets, ${seconds} s each, $jobs at once"
running=0
for name in "${names[@]}"; do
  rm -f "$build/$name.status"
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

failed=()
for name in "${names[@]}"; do
  if [ "$(cat "$build/$name.status" 2>/dev/null)" = passed ]; then
    grep -E '^stat::number_of_executed_units' "$build/$name.log" | sed "s/^/== $name: /" || true
  else
    echo "== $name: FAILED (log: $build/$name.log, input: $build/artifacts/$name/)"
    tail -n 40 "$build/$name.log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Prints the number of parallel jobs that fits this machine: one per core, at
# most one per GiB of available memory (a sanitizer build's compiler takes up
# to about 400 MB, its links and a test program under a sanitizer more), at
# least one. TORVEX_JOBS overrides it (on a shared machine, say).
#   scripts/jobs.sh realtime
# prints how many tests in real time CTest runs at once: half the job count, at
# least two (each waits on the unit or its peer most of its time: one at a time
# made them most of a two-core run). TORVEX_REALTIME_AT_ONCE overrides it
# (scripts/flakes.sh sets it).
set -euo pipefail
if [[ "${1:-}" == "realtime" ]]; then
  if [[ -n "${TORVEX_REALTIME_AT_ONCE:-}" ]]; then echo "$TORVEX_REALTIME_AT_ONCE"; exit 0; fi
  jobs="$("$0")"
  echo $(( jobs / 2 < 2 ? 2 : jobs / 2 ))
  exit 0
fi
if [[ -n "${TORVEX_JOBS:-}" ]]; then echo "$TORVEX_JOBS"; exit 0; fi
cores="$(nproc)"
mem_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)"
by_mem=$(( ${mem_kib:-0} / (1024 * 1024) ))
jobs=$(( cores < by_mem ? cores : by_mem ))
echo $(( jobs < 1 ? 1 : jobs ))

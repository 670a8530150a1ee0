#!/usr/bin/env bash
# Prints the number of parallel jobs that fits this machine: one per core, at
# most one per GiB of available memory (a sanitizer build's compiler takes up
# to about 400 MB, its links and a test program under a sanitizer more), at
# least one. TORVEX_JOBS overrides it (on a shared machine, say).
set -euo pipefail
if [[ -n "${TORVEX_JOBS:-}" ]]; then echo "$TORVEX_JOBS"; exit 0; fi
cores="$(nproc)"
mem_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)"
by_mem=$(( ${mem_kib:-0} / (1024 * 1024) ))
jobs=$(( cores < by_mem ? cores : by_mem ))
echo $(( jobs < 1 ? 1 : jobs ))

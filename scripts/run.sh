#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the unit with
# the simulated board in a folder of its own (run/ beside the build tree).
# Extra arguments are passed to torvex (e.g. "quit_sec 30").
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh" release
export TORVEX_ROOT="${TORVEX_ROOT:-$here/build/release/root}"
export TORVEX_CWD="${TORVEX_CWD:-$TORVEX_ROOT/usr/torvex}"
mkdir -p "$TORVEX_ROOT" "$TORVEX_CWD"
cd "$TORVEX_CWD"
exec "$here/build/release/src/torvex" "$@"

#!/usr/bin/env bash
# Writes one PNG per screen of the guide into a folder (default
# build/screens/), each taken from the release unit booted headless when it
# shows that screen; exits non-zero naming each screen it could not take.
#
#   scripts/screens.sh [--torvex PATH] [--docs] [--only BOOTS] [--jobs N] [--keep] [-v] [FOLDER]
#
# --torvex (or TORVEX_BIN): the torvex binary to boot (default
# build/release/src/torvex, brought up to date first); --docs: also the
# guide's small copies (docs/screens/); --jobs: boots side by side (2).
# Each boot runs on simulated time behind the clock gate (TORVEX_CLOCK=real:
# in real time), so two runs write the same pictures.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
given=0
for word in "$@"; do [[ "$word" == --torvex* ]] && given=1; done
if ((!given)) && [[ -z "${TORVEX_BIN:-}" ]]; then
  "$here/scripts/build.sh" release
fi
# Debian's python3, which sees Debian's python3-numpy.
exec /usr/bin/python3 "$here/tools/screens/screens.py" "$@"

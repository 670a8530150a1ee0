#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the unit with
# the simulated board, as its owner sees it: in a root of its own
# (build/release/root unless TORVEX_ROOT names another).
#
#   scripts/run.sh [--factory] [torvex words ...]
#
# A root with no settings yet is a unit fresh from the factory: its serial
# number is programmed once, at this start (TORVEX_NVR_SET's SENU), so the
# unit boots as an owner's does: splash, disclaimer, the first boot's quick
# set-up, the views. A root with settings boots as it is. "--factory" starts
# instead a fresh root with no serial number (build/release/factory-root,
# emptied first, unless TORVEX_ROOT is given): the factory's burn-in run.
# Every other word is passed to torvex (e.g. "quit_sec 30").
# TORVEX_BIN: a torvex binary to run instead of building the release build
# (a test build's, say); its build tree's recorded scene is used.
# TORVEX_CHARTS: a folder whose basemap charts (*.VC2) are installed instead of
# the generated world pyramid (a test's few charts, or none), so that nothing
# is generated into the checkout.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

factory=0
words=()
for word in "$@"; do
  if [[ "$word" == "--factory" ]]; then factory=1; else words+=("$word"); fi
done

if [[ -n "${TORVEX_BIN:-}" ]]; then
  exe="$(cd "$(dirname "$TORVEX_BIN")" && pwd)/$(basename "$TORVEX_BIN")"
  [[ -x "$exe" ]] || { echo "run.sh: TORVEX_BIN $TORVEX_BIN is not a program" >&2; exit 1; }
else
  "$here/scripts/deps.sh"
  "$here/scripts/build.sh" release
  exe="$here/build/release/src/torvex"
fi
# The build installs the simulator's recorded scene and the store demo's
# photos into its own root (build/<tree>/root/usr/torvex).
installed="$(dirname "$(dirname "$exe")")/root/usr/torvex"

if [[ -z "${TORVEX_ROOT:-}" ]]; then
  if ((factory)); then
    TORVEX_ROOT="$here/build/release/factory-root"
    rm -rf "$TORVEX_ROOT"
  else
    TORVEX_ROOT="$here/build/release/root"
  fi
fi
export TORVEX_ROOT
export TORVEX_CWD="${TORVEX_CWD:-$TORVEX_ROOT/usr/torvex}"
mkdir -p "$TORVEX_ROOT/usr/torvex" "$TORVEX_CWD"

# A root that lacks them gets the scene and the photos, file by file; what
# is there stays.
flash="$(cd "$TORVEX_ROOT/usr/torvex" && pwd)"
if [[ -d "$installed" && "$(cd "$installed" && pwd)" != "$flash" ]]; then
  for part in SONARSIM posphoto; do
    if [[ -d "$installed/$part" ]]; then
      mkdir -p "$flash/$part"
      cp -R -n "$installed/$part/." "$flash/$part/"
    fi
  done
fi

# The vendor basemap charts of the internal flash ("VENDOR/CHARTS/"): the
# chart generator writes the world pyramid once into build/charts (about four
# minutes on two cores, 37 MB) and again only when the generator changes.
if [[ -n "${TORVEX_CHARTS:-}" ]]; then
  charts="$TORVEX_CHARTS"
  [[ -d "$charts" ]] || { echo "run.sh: TORVEX_CHARTS $charts is not a folder" >&2; exit 1; }
else
  charts="$here/build/charts"
  made_by="$(cat "$here/tools/charts/make_charts.py" "$here/tools/charts/vc2.py" "$here/tools/gshhg/gshhg.py" |
    sha256sum | cut -c1-16)"
  if [[ "$(cat "$charts/.made-by" 2>/dev/null)" != "$made_by" ]]; then
    echo "run.sh: writing the world basemap charts into $charts (a few minutes, once)" >&2
    /usr/bin/python3 "$here/tools/charts/make_charts.py" world "$charts" --jobs "$("$here/scripts/jobs.sh")"
    echo "$made_by" >"$charts/.made-by"
  fi
fi
mkdir -p "$flash/VENDOR/CHARTS"
shopt -s nullglob
maps=("$charts/"*.VC2)
shopt -u nullglob
if ((${#maps[@]})); then cp -u "${maps[@]}" "$flash/VENDOR/CHARTS/"; fi

# The NVRAM task's settings file: present once the unit has run on this root.
if ((!factory)) && [[ ! -e "$TORVEX_CWD/nvr_entries.dat" ]]; then
  export TORVEX_NVR_SET="SENU=1001${TORVEX_NVR_SET:+,$TORVEX_NVR_SET}"
  echo "run.sh: a new unit: serial number programmed (SENU=1001)" >&2
fi

cd "$TORVEX_CWD"
exec "$exe" "${words[@]}"

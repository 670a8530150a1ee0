#!/usr/bin/env bash
# Writes a ready card into a card slot of the root that scripts/run.sh uses
# (TORVEX_ROOT, default build/release/root): <root>/cards/sd0 or sd1.
#
#   scripts/cards.sh vendor [SLOT]   a vendor chart card around the simulator's start point:
#                                    a region chart with ports (telephone, services, the
#                                    guide's businesses, photos), tide and current stations,
#                                    wrecks, rocks and buoys with their lights; a pilot book;
#                                    a 3-D terrain data set
#   scripts/cards.sh lake [SLOT]     a lake-chart card whose lake lies where the ice-fishing
#                                    simulator starts, with that lake's fishing data
#                                    ("CatchSignal")
#   scripts/cards.sh enc CELL.000 ... [--slot SLOT]
#                                    an in-house vector chart card made from ENC cells
#                                    (tools/enc); prints the TORVEX_NVR_SET that starts the
#                                    simulated boat inside the first cell
#   scripts/cards.sh shared [SLOT]   the live map's shared tiles around the simulator's start
#                                    point, with the edge-mark chart the live map needs; prints
#                                    the TORVEX_NVR_SET of the unit's start and the command that
#                                    gives the running unit a receiver at that point
#   scripts/cards.sh eject SLOT      takes the card out (its folder removed)
#
# SLOT is 0 or 1 (default 0). A card is made once into build/cards/<kind> (TORVEX_CARDS_DIR
# names another folder) and made again only when its generators change; inserting copies it into the slot (a card already in that slot
# is taken out first). Run it while the unit runs, or before scripts/run.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
py=/usr/bin/python3
tools="$here/tools"

usage() {
  sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

root="${TORVEX_ROOT:-$here/build/release/root}"
cards_dir="${TORVEX_CARDS_DIR:-$here/build/cards}"
kind="${1:-}"
[[ -n "$kind" ]] || usage
shift

slot_of() {
  case "${1:-0}" in
    0 | 1) echo "$1" ;;
    *) echo "cards.sh: a slot is 0 or 1, not '$1'" >&2; exit 2 ;;
  esac
}

# The simulator's start point (Mercator metres, x then y).
start_x=-8930670 start_y=2944465
# The same point in degrees, as the GPS diagnostic view shows it.
start_lat=25.70792 start_lon=-80.22210
# The ice-fishing simulator's start (46.29235 N, 93.78722 W) in UTM metres of
# zone 15, the lake-chart card's and the fishing data's zone.
ice_e=439366 ice_n=5126832

# made KIND FILES...: the cache folder of KIND when its stamp names the same generators.
stamp_of() { cat "$@" | sha256sum | cut -c1-16; }

insert() {
  local made="$1" slot="$2"
  local card="$root/cards/sd$slot"
  mkdir -p "$root/cards"
  if [[ -e "$card" || -L "$card" ]]; then rm -rf "$card"; sleep 1; fi
  # Copied whole into a folder beside the slot, then renamed: the unit sees the
  # card appear at once, complete.
  local tmp="$root/cards/.sd$slot.new"
  rm -rf "$tmp"
  cp -R "$made" "$tmp"
  rm -f "$tmp/.made-by"
  mv "$tmp" "$card"
  echo "cards.sh: card in slot $slot: $card"
}

make_vendor() {
  local out="$1"
  local chart="$out/VENDOR/CHARTS/COAST.VC2"
  mkdir -p "$(dirname "$chart")"
  "$py" "$tools/charts/make_charts.py" region "$chart" --bbox -80.6 25.4 -79.8 26.1 --resolution high \
    --bp2 --companions
  "$py" "$tools/charts/make_pilot_book.py" "$out" --pages 3
  "$py" "$tools/charts/make_terrain.py" --mercator "$start_x" "$start_y" --tiles 4 "$out"
}

make_lake() {
  local out="$1"
  "$py" "$tools/lakecard/lakecard.py" card "$out" --centre "$ice_e" "$ice_n"
  # The fishing-data lake over the card's lake: 90 x 60 cells of 30 m, its
  # grid's numbers the lower-left cell's centre, one species with a request.
  local desc
  desc="$(mktemp)"
  "$py" "$tools/fishspot/ready_lake.py" "$ice_e" "$ice_n" >"$desc"
  "$py" "$tools/fishspot/make_lake_package.py" card "$desc" "$out"
  rm -f "$desc"
}

make_shared() {
  "$py" "$tools/screens/shared_card.py" "$1" --centre "$start_lat" "$start_lon"
}

# cached KIND MAKER STAMP: build/cards/KIND made by MAKER unless its stamp is STAMP.
cached() {
  local kind="$1" maker="$2" stamp="$3"
  local made="$cards_dir/$kind"
  if [[ "$(cat "$made/.made-by" 2>/dev/null)" != "$stamp" ]]; then
    echo "cards.sh: writing the $kind card into $made (once)" >&2
    rm -rf "$made" "$made.new"
    mkdir -p "$made.new"
    "$maker" "$made.new" >/dev/null
    echo "$stamp" >"$made.new/.made-by"
    mv "$made.new" "$made"
  fi
  echo "$made"
}

case "$kind" in
  vendor)
    slot="$(slot_of "${1:-0}")"
    made="$(cached vendor make_vendor "$(stamp_of "$0" "$tools/charts/make_charts.py" "$tools/charts/vc2.py" \
      "$tools/charts/chart_objects.py" "$tools/charts/make_pilot_book.py" "$tools/charts/make_terrain.py" \
      "$tools/gshhg/gshhg.py")")"
    insert "$made" "$slot"
    ;;
  lake)
    slot="$(slot_of "${1:-0}")"
    made="$(cached lake make_lake "$(stamp_of "$0" "$tools"/lakecard/*.py "$tools/fishspot/make_lake_package.py" "$tools/fishspot/ready_lake.py")")"
    insert "$made" "$slot"
    echo "cards.sh: the lake lies where the ice-fishing simulator starts: TORVEX_NVR_SET=SICE=1 scripts/run.sh" >&2
    ;;
  enc)
    slot=0
    cells=()
    while (($#)); do
      case "$1" in
        --slot) slot="$(slot_of "${2:-}")"; shift 2 ;;
        *) cells+=("$1"); shift ;;
      esac
    done
    ((${#cells[@]})) || { echo "cards.sh: enc needs at least one ENC cell (.000)" >&2; exit 2; }
    [[ -f "$tools/enc/enc2duz.py" ]] || { echo "cards.sh: no ENC converter (tools/enc) in this checkout" >&2; exit 1; }
    made="$cards_dir/enc"
    rm -rf "$made" "$made.report.txt"
    mkdir -p "$made"
    # The chart and its settings lie in the card's root, where the unit looks for
    # in-house detail charts; what the converter could not carry it reports.
    "$py" "$tools/enc/enc2duz.py" --report "$made.report.txt" "$made" "${cells[@]}"
    # The simulated boat's start inside the first cell.
    start="$("$py" "$tools/enc/cell_start.py" "${cells[0]}")"
    insert "$made" "$slot"
    # The start point holds on a first boot too (the quick set-up pending).
    echo "cards.sh: start the simulated boat inside the first cell with:" >&2
    echo "TORVEX_NVR_SET=$start"
    ;;
  shared)
    slot="$(slot_of "${1:-0}")"
    made="$(cached shared make_shared "$(stamp_of "$0" "$tools/screens/shared_card.py" "$tools/socialtiles/socialtiles.py" \
      "$tools/edgemark/edgemark.py" "$tools/lakecard/card.py")")"
    insert "$made" "$slot"
    # The unit takes shared tiles only from a receiver's position, not in the
    # simulator: the sentences of a receiver lying still at the start point
    # for an hour, which the serial line's relay passes on at its speed.
    receiver="$cards_dir/shared-receiver.nmea"
    if [[ ! -s "$receiver" || "$receiver" -ot "$0" ]]; then
      "$py" "$tools/nmea/gen_nmea_track.py" --lat "$start_lat" --lon "$start_lon" --knots 0 --epochs 3600 \
        >"$receiver.new"
      mv "$receiver.new" "$receiver"
    fi
    # SCSL=1: the flash's basemap is the chart under the map (the edge-mark
    # chart is a lake-chart card without a lake); SACE=1: the shared tiles'
    # borders are drawn (both hold on a first boot too); SQCD=0 counts the
    # quick set-up as done; SACL=0, SARL=0: "Contour Lines" off, the user's
    # choice, so that the guide's picture shows the tiles' depths in the bar's
    # colours alone (the factory setting draws the lines every foot over them).
    echo "cards.sh: start the unit with (then choose \"Normal\"):" >&2
    echo "TORVEX_NVR_SET=SQCD=0,SCSL=1,SACE=1,SACL=0,SARL=0"
    echo "cards.sh: once it runs, give it a receiver at the simulator's start point (another terminal):" >&2
    printf 'cat %q > "$(awk '"'"'$1 == 2 {print $3}'"'"' %q)"\n' "$receiver" "$root/uart_peers.txt"
    ;;
  eject)
    slot="$(slot_of "${1:-}")"
    card="$root/cards/sd$slot"
    if [[ -e "$card" || -L "$card" ]]; then
      rm -rf "$card"
      echo "cards.sh: slot $slot is empty"
    else
      echo "cards.sh: no card in slot $slot" >&2
    fi
    ;;
  *) usage ;;
esac

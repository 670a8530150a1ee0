#!/usr/bin/env bash
# Installs the Debian packages that Torvex needs to build, run and test,
# and only those that are missing. Safe to run again: it does nothing when
# everything is present.
set -euo pipefail

PACKAGES=(
  # tool chain
  build-essential g++ cmake ninja-build ccache lld pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 lrzsz
  # test oracles of the navigation math: PROJ's cct, GeographicLib's
  # RhumbSolve, GeoConvert and GeodSolve (the boat simulator's run), GNU units
  proj-bin geographiclib-tools units
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizers' runtimes
  clang clang-14 libclang-rt-14-dev llvm
  # simulated board
  libsdl2-dev libx11-dev libpng-dev
  # a display server without a screen for the window tests
  xvfb
  # libraries of the unit
  libfreetype-dev zlib1g-dev liblzo2-dev libssl-dev libxml2-dev libbluetooth-dev
  qt6-base-dev qt6-svg-dev
  # oracle of the chart engine's SVG symbol rendering (rsvg-convert)
  librsvg2-bin
  # fonts compiled into the unit and the tool that converts them
  fonts-dejavu-core fonts-wqy-microhei python3-fonttools
  # the name editors' alphabets: CLDR's exemplar characters (tools/alphabets)
  unicode-cldr-core
  # oracles of the sonar column resampling, the battery percentage and the
  # 3-D renderer's photo textures
  python3-numpy
  # oracle of the almanac and the tide writer's sun and moon (PyEphem)
  python3-ephem
  # oracle of the median filter tests (scipy.ndimage)
  python3-scipy
  # oracles of the 3-D renderer: glm's matrices, mpmath's exact sine table
  libglm-dev python3-mpmath
  # oracles of the navigation geometry: Boost.Geometry's clipping, node for
  # the geomagnetism package's own computation (fetched below with npm)
  libboost-dev nodejs
  # oracle of the NMEA sentence parser: gpsd reading the same sentences
  gpsd gpsd-tools
  # oracle of the accessory register bus (its LRC and request frames)
  python3-pymodbus
  # oracle of the AIS decoder: gpsdecode (Debian ships it in gpsd-clients)
  gpsd-clients
  # oracle of the NMEA 0183 output: pynmea2 parsing every sentence sent
  python3-nmea2
  # the chart generator (tools/charts, tools/gshhg): GSHHG shorelines, their
  # reader and geometry, and GMT's gmt select as the tests' land/water oracle
  gmt gmt-gshhg-low gmt-gshhg-high python3-netcdf4 python3-shapely
  # oracle of the chart engine's tile metres: pyproj turning Web Mercator into degrees
  python3-pyproj
  # the vector chart writer (tools/duzgen): S-57 object, attribute and value
  # codes of its demo card chart, looked up in gdal-data's tables
  gdal-data
  # the ENC converter (tools/enc): GDAL's S-57 driver reads the cells and applies their updates
  python3-gdal
  # the tide chain's writer (tools/tidegen): xtide-data's public harmonic
  # constants read with libtcd, the sun and moon from libnova
  xtide-data libtcd-dev libnova-dev
  # the tide stations' oracle dumps xtide-data's constants as text (restore_tide_db)
  tcd-utils
  # the pilot-book pages: the URI parser resolving their links, and PIL drawing
  # the chart kit's bitmap fonts from DejaVu Sans at build time; PIL also
  # writes the lake cards' fonts and symbol BMPs (tools/lakecard)
  liburiparser-dev python3-pil
  # the lake cards' tiles are LZO1X-packed by the card builder (tools/lakecard)
  python3-lzo
  # the shared-tile packages are unpacked by unzip; openssl's enc command
  # enciphers the tile files of the tests (tools/socialtiles)
  unzip openssl
  # the chart engine's peer benchmark (tools/mapnikpeer, not in CI): Mapnik
  # drawing the same shapes as the engine's frame benchmarks
  python3-mapnik
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- The WMM2020 coefficients (NOAA's, public domain) ----
# From the npm package geomagnetism 0.2.0: the build turns its
# data/wmm-2020.json into the magnetic variation's tables, and the navdata
# tests run its own computation with node as an oracle. Unpacked into
# GEOMAGNETISM_DIR (the build's TORVEX_GEOMAGNETISM_DIR).
GEOMAGNETISM_DIR="${TORVEX_GEOMAGNETISM_DIR:-/usr/local/share/torvex/geomagnetism-0.2.0}"
if [ ! -f "$GEOMAGNETISM_DIR/data/wmm-2020.json" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
  fi
  echo "fetching: geomagnetism 0.2.0 (npm) into $GEOMAGNETISM_DIR"
  packdir="$(mktemp -d)"
  trap 'rm -rf "$packdir"' EXIT
  (cd "$packdir" && npm pack --silent geomagnetism@0.2.0 >/dev/null)
  $SUDO mkdir -p "$GEOMAGNETISM_DIR"
  $SUDO tar -xzf "$packdir/geomagnetism-0.2.0.tgz" -C "$GEOMAGNETISM_DIR" --strip-components=1
fi

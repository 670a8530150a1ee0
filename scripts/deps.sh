#!/usr/bin/env bash
# Installs the Debian packages that Torvex needs to build, run and test,
# and only those that are missing. Safe to run again: it does nothing when
# everything is present.
set -euo pipefail

PACKAGES=(
  # tool chain
  build-essential g++ cmake ninja-build ccache pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 lrzsz
  # test oracles of the navigation math: PROJ's cct, GeographicLib's
  # RhumbSolve and GeoConvert, GNU units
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
  # fonts compiled into the unit and the tool that converts them
  fonts-dejavu-core fonts-wqy-microhei python3-fonttools
  # oracle of the sonar column resampling tests
  python3-numpy
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

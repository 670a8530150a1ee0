#!/usr/bin/env bash
# The unit on its own kind of processor: a 32-bit ARM (armhf) build and its
# test programs run under qemu-arm.
#
#   scripts/armhf.sh install   Debian's cross tool chain, qemu-user and the armhf
#                              packages of the dependencies (multiarch; as root)
#   scripts/armhf.sh build     the native build's tools (build/test), then build/armhf:
#                              the unit and every test program but the end-to-end ones
#   scripts/armhf.sh test      each armhf test program run whole under qemu-arm
#   scripts/armhf.sh           all three
#
# TORVEX_JOBS sets the build's parallel jobs (default: the cores). A test
# program that starts the unit as a child process (the end-to-end tests) cannot
# run: an armhf child does not start on the build machine without the kernel's
# help for foreign programs, which this script does not set up.
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
jobs="${TORVEX_JOBS:-$(nproc)}"
native="$src/build/test"
cross="$src/build/armhf"

HOST_PACKAGES=(crossbuild-essential-armhf qemu-user)
ARMHF_PACKAGES=(
  libgtest-dev libgmock-dev libfreetype-dev zlib1g-dev liblzo2-dev libssl-dev libxml2-dev
  libbluetooth-dev libsdl2-dev libx11-dev libpng-dev qt6-base-dev qt6-svg-dev libnova-dev
  # liburiparser-dev cannot stand beside the host's (it is not multiarch): the
  # library only, compiled against the host's headers (a pkg-config file below)
  liburiparser1
  # libtcd-dev neither; only the native tide writer reads xtide-data with it
)

install() {
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
    apt-get update
  fi
  local missing=()
  for p in "${HOST_PACKAGES[@]}" "${ARMHF_PACKAGES[@]/%/:armhf}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  fi
}

# Every test program but the end-to-end tests.
programs() {
  local d
  for d in "$src"/tests/*/; do
    d="$(basename "$d")"
    [[ "$d" == support || "$d" == e2e ]] && continue
    ls "$src/tests/$d"/*.cpp >/dev/null 2>&1 && echo "${d}_tests"
  done
}

# GCC 12's warnings that its ARM inlining raises in the standard library's and
# Boost's own code (a string's move, a vector's size range, a box's corners):
# shown, not errors.
false_alarms="-Wno-error=array-bounds -Wno-error=alloc-size-larger-than= -Wno-error=maybe-uninitialized"

build() {
  # The build steps' tools (pictures, recordings, tide stations) from the native tree.
  if [[ ! -f "$native/build.ninja" ]]; then
    cmake -S "$src" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVEX_SANITIZE=ON -DTORVEX_TESTS=ON \
      -DTORVEX_BENCH=OFF -DTORVEX_WERROR=ON
  fi
  cmake --build "$native" -j "$jobs" --target asset_raster make_sonarsim make_posphoto tidegen lakerender
  mkdir -p "$cross/armhf-pkgconfig"
  cat >"$cross/armhf-pkgconfig/liburiparser.pc" <<PC
Name: liburiparser
Description: URI parsing library (armhf library, host headers)
Version: $(dpkg-query -W -f='${Version}' liburiparser1:armhf | sed 's/[+-].*//')
Cflags: -I/usr/include
Libs: -l:liburiparser.so.1
PC
  PKG_CONFIG_PATH="$cross/armhf-pkgconfig" cmake -S "$src" -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/armhf.cmake" \
    -DTORVEX_HOST_TOOLS="$native" -DCMAKE_BUILD_TYPE= -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS="-O1 $false_alarms" \
    -DTORVEX_TESTS=ON -DTORVEX_BENCH=OFF -DTORVEX_WERROR=ON
  # shellcheck disable=SC2046
  cmake --build "$cross" -j "$jobs" --target torvex $(programs)
}

test_all() {
  local failed=0 p
  cd "$cross"
  for p in $(programs); do
    local start=$SECONDS rc=0
    TZ=UTC qemu-arm "tests/$p" >"$cross/$p.log" 2>&1 || rc=$?
    # A death test, or a test of a child process, re-runs the program: under
    # the emulator that start fails ("Exec format error"), counted apart.
    printf '%-22s %s  %4d s  %s (%d could not start a child)\n' "$p" \
      "$([[ $rc == 0 ]] && echo passed || echo "FAILED ($rc)")" $((SECONDS - start)) \
      "$(grep -E '^\[  PASSED  \]|^\[  FAILED  \] [0-9]+ tests?' "$cross/$p.log" | tr '\n' ' ')" \
      "$(grep -c 'Exec format error' "$cross/$p.log" || true)"
    [[ $rc == 0 ]] || failed=1
  done
  return $failed
}

case "${1:-all}" in
  install) install ;;
  build) build ;;
  test) test_all ;;
  all) install && build && test_all ;;
  *) echo "usage: scripts/armhf.sh [install|build|test]" >&2; exit 2 ;;
esac

# Cross build for the unit's own processor: 32-bit ARM with hardware floating
# point (arm-linux-gnueabihf), against Debian's multiarch armhf packages
# (scripts/armhf.sh installs them and runs the build).
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake -DTORVEX_HOST_TOOLS=<native build tree>
# The pictures, recordings and tide stations that the build writes with its own
# tools are written with a native build's tools (TORVEX_HOST_TOOLS): an armhf
# program does not run on the build machine without an emulator in between.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# Multiarch: the armhf libraries live in /usr/lib/arm-linux-gnueabihf beside
# the host's, their headers in /usr/include and /usr/include/arm-linux-gnueabihf.
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# /usr/lib itself (and /lib, the same folder) holds host libraries that are
# not multiarch (libtcd).
set(CMAKE_IGNORE_PATH /usr/lib /lib)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
# Qt's own build tools (none is used) come from the host's Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# qemu-arm with the armhf dynamic loader and libraries runs the programs.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)

// What the parts of the shared-tile manager share among themselves.
#pragma once

#include <cmath>
#include <cstdio>

#include "runtime/l_utils.h"
#include "runtime/types.h"

// A diagnostic line "[line]function: text".
#define SDM_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace socialdatamng {

// ln((1 + sin φ) / (1 - sin φ)) of a latitude in degrees: twice the Mercator
// ordinate, which the load's and the chart's tile ranges are counted from.
inline double mercator(double dLatDeg) {
  const double s = std::sin(dLatDeg * 0.017453292519943295);
  return std::log((1.0 + s) / (1.0 - s));
}

// TRUE when every entry of the zip archive fp may be unpacked into a folder
// without anything landing outside it: the central directory is found and
// read whole (one archive, no Zip64, no bytes before the first entry's
// listing), and no entry is a symbolic link, has an absolute name, a ".."
// component, a backslash, a drive colon or a zero byte in its name, or
// carries a second (Unicode) name. Reads fp from its start.
bool zip_entries_safe(std::FILE* fp);

}  // namespace socialdatamng

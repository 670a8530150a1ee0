// What the parts of the shared-tile manager share among themselves.
#pragma once

#include <cstdio>
#include <string>

#include "runtime/l_utils.h"
#include "runtime/types.h"

// A diagnostic line "[line]function: text".
#define SDM_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace socialdatamng {

// The host path of a unit path.
std::string host(const char* pcUnitPath);

// Little-endian numbers of the files read here.
inline U16 le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
inline U32 le32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

// TRUE when every entry of the zip archive fp may be unpacked into a folder
// without anything landing outside it: the central directory is found and
// read whole (one archive, no Zip64, no bytes before the first entry's
// listing), and no entry is a symbolic link, has an absolute name, a ".."
// component, a backslash, a drive colon or a zero byte in its name, or
// carries a second (Unicode) name. Reads fp from its start.
bool zip_entries_safe(std::FILE* fp);

}  // namespace socialdatamng

// What the live-map store's fuzz targets share: a root with the recording
// folder, one log file written from the input, and the store's data-use
// settings taken from the input's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_env.h"
#include "livemap/u_datafilemng.h"

namespace livemap_fuzz {

inline constexpr const char* kFolder = "/usr/torvex/mwdata";
inline constexpr const char* kLogName = "26010100.mwu";
inline constexpr const char* kLog = "/usr/torvex/mwdata/26010100.mwu";
inline constexpr const char* kTemp = "/usr/torvex/mwdata/mwdelete.tmp";

// Writes the input after its first byte as the log; returns that byte (0 for
// an empty input) and leaves data and size on the log's bytes. The store's
// folder, data-use mode and age limit follow the byte.
inline U8 take_input(const uint8_t*& data, size_t& size) {
  static bool started = false;
  if (!started) {
    started = true;
    fuzz_env::start_services();
    fuzz_env::use_temp_root({"/usr", "/usr/torvex", kFolder}, {kLog, kTemp});
  }
  U8 settings = 0;
  if (size > 0) {
    settings = data[0];
    ++data;
    --size;
  }
  fuzz_env::write_file(path_map::map(kLog), data, size);
  DataFileMng_Struct& d = DataFileMng;
  std::snprintf(d.cBasePath, sizeof d.cBasePath, "%s/", kFolder);
  d.s32InUseDataMode = 1 + settings % 5;
  d.u32ConditionalLoadTs = (settings & 0x08) != 0 ? 0xFFFFFFFFu : 0;
  return settings;
}

}  // namespace livemap_fuzz

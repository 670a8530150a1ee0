// The coastal chart of the chart benchmarks: the outer Stockholm archipelago
// at GSHHG's high resolution, made by the generator of tools/charts into a
// folder of the run's own, opened in the chart-file block cache and read
// through it with the kit's readers, as in the unit.
#pragma once

#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "source_dir.h"
#include "vendorkit/vendor_kit.h"

namespace bench_support {

namespace region_chart_detail {
inline std::string folder;
inline std::atomic<bool>* stop = nullptr;
inline std::array<MAPHEADER2, CH2_MAX_MAPS> headers{};
inline MAPDIRECTORY2 directory{0, CH2_MAX_MAPS, headers.data()};
inline S32 best_step = 0;
inline VENDORKIT_HOOKS readers;

// At exit: the benchmark's task ends before the chart files close.
inline void close_and_remove() {
  if (stop != nullptr) stop->store(true);
  U_CHART_CACHE_vCloseAllChartFiles();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
}  // namespace region_chart_detail

// Makes the chart in a new folder named after `tag` (removed at exit, when
// `stop`, if given, is set first); the chart file's path. Aborts when the
// generator fails: the benchmark has nothing to measure.
inline std::string make_region_chart(const char* tag, std::atomic<bool>* stop) {
  namespace d = region_chart_detail;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/torvex_" + tag + "_bench_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  d::folder = pattern;
  d::stop = stop;
  std::atexit(d::close_and_remove);
  const std::string path = d::folder + "/REGION.VC2";
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR +
                          "/tools/charts/make_charts.py region " + path +
                          " --bbox 18.35 59.30 18.85 59.50 --resolution high >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) std::abort();
  return path;
}

// Opens the chart made at `path` in the block cache (the services and the
// cache started), reads its map directory through the cache and registers
// it with the chart state as the chart task would; its id. The chart's best
// scale step is left in `*best_step`.
inline U32 open_region_chart(const std::string& path, S32* best_step) {
  namespace d = region_chart_detail;
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path.c_str(), CHART_FILETYPE_VC2);
  if (id == U_CHART_CACHE_NO_FILE) std::abort();
  d::readers = VENDORKIT_defaultHooks();
  d::readers.ch2_ReadBlock = ::ch2_ReadBlock;
  d::readers.ch2_ReadByte = ::ch2_ReadByte;
  d::readers.ch2_ReadWord = ::ch2_ReadWord;
  d::readers.ch2_ReadLong = ::ch2_ReadLong;
  VENDORKIT_vSetHooks(&d::readers);
  if (ch2_LoadMapDirectory(static_cast<SINT>(id), &d::directory, 0) != VENDOR_OK) std::abort();
  const MAPHEADER2& h = d::headers[0];
  d::best_step =
      h.sEnvLim.iMaxOvz + 15 + static_cast<S32>(std::lrint(std::log2(h.fMinField * 0.00026993904776301513)));
  t_chart::s_MapDirectory[id] = &d::directory;
  t_chart::s_nBestChartScale[id] = &d::best_step;
  t_chart::s_nNumCharts = static_cast<S32>(id) + 1;
  *best_step = d::best_step;
  return id;
}

}  // namespace bench_support

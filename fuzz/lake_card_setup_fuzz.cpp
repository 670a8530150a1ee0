// The lake-chart card set-up over fuzzed card files. The input is four
// parts, each after a 16-bit little-endian length (the last takes the rest):
// "setup.bin", "mngrddef.bin", "QVParm.txt" and "mnsymls2.bin". A set-up that
// succeeds holds at most 18 usable grids, a sub-file letter the readers can
// follow and a symbol range its table holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_tilecell.h"

namespace {

const char* const kNames[] = {"setup.bin", "mngrddef.bin", "QVParm.txt", "mnsymls2.bin"};
std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::use_temp_root({"/card", "/card/ScMaster"},
                          {"/card/ScMaster/setup.bin", "/card/ScMaster/mngrddef.bin", "/card/ScMaster/QVParm.txt",
                           "/card/ScMaster/mnsymls2.bin", "/card/ScMaster/mn20A.bin"});
  g_folder = path_map::map("/card/ScMaster") + "/";
  fuzz_env::install_lake_heap(8u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    size_t n = size - at;
    if (part < 3) {
      if (size - at < 2) {
        n = 0;
      } else {
        n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        if (n > size - at) n = size - at;
      }
    }
    fuzz_env::write_file(g_folder + kNames[part], data + at, n);
    at += n;
  }
  fuzz_env::write_file(g_folder + "mn20A.bin", data, 0);

  static ClInstance instance;
  std::snprintf(instance.szPath, sizeof instance.szPath, "%s", g_folder.c_str());
  char name[13];
  const int zone = SCFToQVInit(&instance, name);
  if (zone != 0) {
    FUZZ_CHECK(NumGrids >= 0 && NumGrids <= MAX_GRIDS);
    for (int i = 0; i < NumGrids; ++i) {
      FUZZ_CHECK(GridDefs[i].GridWidth > 0 && GridDefs[i].nGridCol > 0 && GridDefs[i].nGridRow > 0);
      FUZZ_CHECK(std::isfinite(GridDefs[i].MetersPerPixel) && GridDefs[i].MetersPerPixel > 0);
    }
    FUZZ_CHECK(MaxSubFileID <= LAST_SUBFILE_ID);
    FUZZ_CHECK(maxsym - minsym < MAX_SYMBOLS);
    FUZZ_CHECK(name[12] == '\0' || std::string(name).size() <= 12);
  }
  SCFToQVClose();
  READ_BUFFER_SIZE = 1048576;
  return 0;
}

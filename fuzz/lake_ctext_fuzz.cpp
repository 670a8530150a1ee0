// The lake-chart contour label reader over a fuzzed label file: the input is
// the whole of "mnctextA.bin" of a card of eight levels (our builder's
// grids). Two views are walked tile by tile, the labels of every tile are
// formed, and the heap is whole again once the file is closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_env.h"
#include "lake_grids_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_ctext.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"

namespace {

std::string g_folder;

void check_label(ClRenderContext*, const char* chars, std::int32_t count, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t, std::int32_t exempt) {
  FUZZ_CHECK(count >= 1 && count <= 4);
  FUZZ_CHECK(chars != nullptr);
  FUZZ_CHECK(exempt == 0 || exempt == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::use_temp_root({"/card", "/card/ScMaster"}, {"/card/ScMaster/mnctextA.bin"});
  g_folder = path_map::map("/card/ScMaster") + "/";
  fuzz_env::install_lake_heap(8u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::write_file(g_folder + "mnctextA.bin", data, size);
  fuzz_env::use_lake_grids(g_folder);
  const int before = ClFreeMemorySize();
  const struct {
    int cx, cy, side;
    double scale;
  } views[] = {{500000, 5000000, 1000, 4.0}, {499000, 4999000, 50, 2.0}};
  for (const auto& v : views) {
    CL_POINT tp{};
    GetSCFCTextInit(v.side, v.side, v.cx, v.cy, v.scale, &tp, 'A');
    int n = 0;
    while (CTextTile* t = GetSCFCTextTile(&tp)) {
      FUZZ_CHECK(t->count >= 0);
      FormCTextLabels(nullptr, t, check_label);
      cl_free(t);
      FUZZ_CHECK(++n <= 4 * 3);
    }
    GetSCFCTextTerminate();
    FUZZ_CHECK(ClFreeMemorySize() == before);
  }
  return 0;
}

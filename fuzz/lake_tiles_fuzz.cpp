// The lake-chart tile reader over a fuzzed tile file: the input is the
// whole of "mn27A.bin" of a card whose finest level is 8 × 12 cells of
// 256 m (our builder's). Every view of the level is walked, and a few cells
// are read by id; each tile handed out holds its whole picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"

namespace {

std::string g_folder;

void check(const ImageTile* t) {
  FUZZ_CHECK(t->TileWidth >= 1 && t->TileWidth <= MAX_TILE_SIDE);
  FUZZ_CHECK(t->TileHeight >= 1 && t->TileHeight <= MAX_TILE_SIDE);
  FUZZ_CHECK(t->colorCount >= 1 && t->colorCount <= 256);
  unsigned sum = 0;
  for (int i = 0; i < t->TileWidth * t->TileHeight; ++i) sum += t->pPixels[i];
  FUZZ_CHECK(sum < 0xFFFFFFFFu);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::use_temp_root({"/card", "/card/ScMaster"}, {"/card/ScMaster/mn27A.bin", "/card/ScMaster/mn27X.bin"});
  g_folder = path_map::map("/card/ScMaster") + "/";
  fuzz_env::install_lake_heap(8u << 20);
  const std::int32_t bounds[4] = {497952, 4998464, 498976, 5001536};
  fuzz_env::write_file(g_folder + "mn27X.bin", bounds, sizeof bounds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::write_file(g_folder + "mn27A.bin", data, size);
  std::snprintf(SCFPath, sizeof SCFPath, "%s", g_folder.c_str());
  std::strcpy(MapPrefix, "mn");
  MaxSubFileID = 'A';
  NumGrids = 8;
  for (int i = 0; i < 8; ++i) {
    const double mpp = 512.0 / (1 << i);
    const int cell = static_cast<int>(64 * mpp);
    GridDefs[i] = GRIDDEF{20 + i, 497952, 4998464, 497952 + 8 * cell, 4998464 + 12 * cell, cell, cell, 8, 12, mpp};
  }
  CurSubFileLev = -1;
  InitReadBuffer(1);

  const MNMXCORL views[] = {{497000, 4998000, 503000, 5002000}, {498500, 4999800, 498700, 5000100}};
  for (const MNMXCORL& v : views) {
    QVImageBounds = v;
    CL_POINT tp{};
    int dbError = 0;
    if (GetSCFImageInit(400, 400, 500000, 5000000, 4.0, 7, 'A', 0, 1, 0, 0, 5, &tp) != 0) {
      int n = 0;
      while (ImageTile* t = GetSCFImageTile(&tp, 7, nullptr, &dbError)) {
        check(t);
        cl_free(t);
        FUZZ_CHECK(++n <= 8 * 12);
      }
    }
    GetSCFImageTerminate();
  }
  for (const int id : {0, 27, 43, 95}) {
    int status = 0;
    ImageTile* t = GetSCFImageTileFromScaleAndID(7, id, nullptr, &status, 0);
    FUZZ_CHECK((t != nullptr) == (status == TILE_FOUND));
    if (t != nullptr) {
      check(t);
      cl_free(t);
    }
  }
  InitReadBuffer(1);
  return 0;
}

// The card that the lake-chart object and label fuzz targets read: the card
// folder and map prefix, and eight grid levels of our builder's lake (4 × 3
// cells from 512 m down to 4 m a pixel), with a fresh read cache.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "lakechart/cl_card.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"

namespace fuzz_env {

inline void use_lake_grids(const std::string& folder) {
  std::snprintf(SCFPath, sizeof SCFPath, "%s", folder.c_str());
  std::strcpy(MapPrefix, "mn");
  NumGrids = 8;
  for (int i = 0; i < 8; ++i) {
    const double mpp = 512.0 / (1 << i);
    const int cell = static_cast<int>(64 * mpp);
    GridDefs[i] = GRIDDEF{20 + i, 497952, 4998464, 497952 + 4 * cell, 4998464 + 3 * cell, cell, cell, 4, 3, mpp};
  }
  InitReadBuffer(1);
  InitReadBuffer(0);
}

}  // namespace fuzz_env

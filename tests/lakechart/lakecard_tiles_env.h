// What the lake-chart card and tile tests share: the builder's card of our
// synthetic lake (written at build time into the build folder, with its
// oracle), the card globals a test changes put back at its end, and a card
// set up on an instance with its render buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"
#include "lakechart_env.h"
#include "support/test_paths.h"

namespace lakecard_tiles_test {

// The slot folder of the builder's card (its card folder is "ScMaster/" in it).
inline std::string card_slot() { return std::string(TORVEX_BINARY_DIR) + "/lakecard/"; }
inline std::string card_folder() { return card_slot() + "ScMaster/"; }
inline std::string oracle_dir() { return card_slot() + "oracle/"; }

// One tile the builder wrote: grid index, grid id, letter, cell, source PNG.
struct OracleTile {
  int level;
  int gridId;
  char letter;
  int cell;
  std::string png;
};

inline std::vector<OracleTile> oracle_tiles() {
  std::vector<OracleTile> out;
  std::ifstream in(oracle_dir() + "tiles.txt");
  OracleTile t{};
  while (in >> t.level >> t.gridId >> t.letter >> t.cell >> t.png) out.push_back(t);
  return out;
}

// A UTM point inside one depth band and the band's depths.
struct OraclePoint {
  int e;
  int n;
  int a;
  int b;
};

inline std::vector<OraclePoint> oracle_points() {
  std::vector<OraclePoint> out;
  std::ifstream in(oracle_dir() + "points.txt");
  OraclePoint p{};
  while (in >> p.e >> p.n >> p.a >> p.b) out.push_back(p);
  return out;
}

// The card globals, renderer options and reader state, put back at the end
// (after the reader's file, the tile buffers and the read cache are let go).
class CardGlobals {
 public:
  CardGlobals() { save(); }
  ~CardGlobals() {
    GetSCFImageTerminate();
    EmptySCFTileBuffer();
    FreeImageTileBuffer();
    InitReadBuffer(1);
    restore();
  }
  CardGlobals(const CardGlobals&) = delete;
  CardGlobals& operator=(const CardGlobals&) = delete;

 private:
  struct Saved {
    char prefix[4];
    char index[128];
    char path[128];
    int zone, hemisphere, depthLayer, numGrids, ftc, metric;
    char maxSub;
    GRIDDEF grids[MAX_GRIDS];
    int valid[MAX_GRIDS];
    int ints[28];
    unsigned char textColors[3][4];
    CL_RGBQUAD quads[4];
    std::int16_t lo, hi;
    std::vector<std::int16_t> sym;
    std::int32_t cur[8];
    double mpp;
  } s_;

  int* const ints_[28] = {&AllowDbug,           &MAXBUFFEREDIMAGETILES,   &SameDepthFilterBase, &DiffDepthFilterBase,
                          &ChartTextSize,       &CityTextSize,            &LakeTextSize,        &MAX_CHARTOBJECT_SCALE,
                          &MAX_CHARTTEXT_SCALE, &MIN_LAKENAME_TEXT_SCALE, &MIN_CITY_TEXT_SCALE, &MAX_CONTOURLINE_SCALE,
                          &MAX_CONTOURTEXT_SCALE, &READ_BUFFER_SIZE,      &DepthFactor,         &DepthOffset,
                          &HighlightDepthRange, &ShowHazardAreas,         &HazardDepth,         &g_bRenderingOverlay,
                          &g_eLayerType,        &ShowContourLines,        &ShowDepthColors,     &HighlightDepth,
                          &LastLevelOpened,     &CurSubFileLev,           &InitialImageTileSize, &Dbug};
  std::int32_t* const cur_[8] = {&GridMinX, &GridMinY, &GridMaxX, &GridMaxY, &GridWidth, &GridHeight, &nGridCol, &nGridRow};

  void save() {
    std::memcpy(s_.prefix, MapPrefix, sizeof s_.prefix);
    std::memcpy(s_.index, ImageLibraryIndex, sizeof s_.index);
    std::memcpy(s_.path, SCFPath, sizeof s_.path);
    s_.zone = UTMZone;
    s_.hemisphere = s_lUTMZoneHemisphere;
    s_.depthLayer = MaxDepthLayer;
    s_.numGrids = NumGrids;
    s_.ftc = isFTCChip;
    s_.metric = isMetricEncoded;
    s_.maxSub = MaxSubFileID;
    std::memcpy(s_.grids, GridDefs, sizeof s_.grids);
    std::memcpy(s_.valid, GridDefsValid, sizeof s_.valid);
    for (int i = 0; i < 28; ++i) s_.ints[i] = *ints_[i];
    std::memcpy(s_.textColors[0], ChartTextColor, 4);
    std::memcpy(s_.textColors[1], CityTextColor, 4);
    std::memcpy(s_.textColors[2], LakeTextColor, 4);
    s_.quads[0] = HazardDepthColor;
    s_.quads[1] = DepthOffsetColor;
    s_.quads[2] = StandardResColor;
    s_.quads[3] = HiDefColor;
    s_.lo = minsym;
    s_.hi = maxsym;
    s_.sym.assign(&SymDep[0][0], &SymDep[0][0] + 2 * MAX_SYMBOLS);
    for (int i = 0; i < 8; ++i) s_.cur[i] = *cur_[i];
    s_.mpp = MetersPerPixel;
  }
  void restore() {
    std::memcpy(MapPrefix, s_.prefix, sizeof s_.prefix);
    std::memcpy(ImageLibraryIndex, s_.index, sizeof s_.index);
    std::memcpy(SCFPath, s_.path, sizeof s_.path);
    UTMZone = s_.zone;
    s_lUTMZoneHemisphere = s_.hemisphere;
    MaxDepthLayer = s_.depthLayer;
    NumGrids = s_.numGrids;
    isFTCChip = s_.ftc;
    isMetricEncoded = s_.metric;
    MaxSubFileID = s_.maxSub;
    std::memcpy(GridDefs, s_.grids, sizeof s_.grids);
    std::memcpy(GridDefsValid, s_.valid, sizeof s_.valid);
    for (int i = 0; i < 28; ++i) *ints_[i] = s_.ints[i];
    std::memcpy(ChartTextColor, s_.textColors[0], 4);
    std::memcpy(CityTextColor, s_.textColors[1], 4);
    std::memcpy(LakeTextColor, s_.textColors[2], 4);
    HazardDepthColor = s_.quads[0];
    DepthOffsetColor = s_.quads[1];
    StandardResColor = s_.quads[2];
    HiDefColor = s_.quads[3];
    minsym = s_.lo;
    maxsym = s_.hi;
    std::memcpy(&SymDep[0][0], s_.sym.data(), s_.sym.size() * sizeof(std::int16_t));
    for (int i = 0; i < 8; ++i) *cur_[i] = s_.cur[i];
    MetersPerPixel = s_.mpp;
  }
};

// An instance record from the heap, folder `folder`, render buffer side
// `side` (0: none). Null when the heap has no room.
inline ClInstance* make_instance(const std::string& folder, int side) {
  auto* inst = static_cast<ClInstance*>(cl_malloc(sizeof(ClInstance)));
  if (inst == nullptr) return nullptr;
  std::memset(inst, 0, sizeof(ClInstance));
  BmInit(&inst->renderBuffer);
  std::snprintf(inst->szPath, sizeof inst->szPath, "%s", folder.c_str());
  if (side > 0 && BmCreate(&inst->renderBuffer, side, side, nullptr) == FALSE) {
    cl_free(inst);
    return nullptr;
  }
  return inst;
}

inline void drop_instance(ClInstance* inst) {
  if (inst == nullptr) return;
  BmDestroy(&inst->renderBuffer);
  cl_free(inst);
}

// A heap, the globals guarded, and the builder's card set up on an instance
// whose render buffer is `side` pixels square.
class BuiltCard : public ::testing::Test {
 protected:
  explicit BuiltCard(int side = 0) : side_(side) {}
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    std::ifstream probe(oracle_dir() + "tiles.txt");
    ASSERT_TRUE(probe.good()) << "the builder's card is missing: build the lakecard_card target";
    inst_ = make_instance(card_folder(), side_);
    ASSERT_NE(inst_, nullptr);
    char name[13];
    zone_ = SCFToQVInit(inst_, name);
    cardName_ = name;
    ASSERT_EQ(zone_, 15);
  }
  void TearDown() override {
    GetSCFImageTerminate();
    EmptySCFTileBuffer();
    drop_instance(inst_);
  }

  int side_;
  lakechart_test::InstalledHeap heap_{12u << 20};
  lakechart_test::FileLayerState files_;
  CardGlobals globals_;
  ClInstance* inst_ = nullptr;
  int zone_ = 0;
  std::string cardName_;
};

}  // namespace lakecard_tiles_test

// The contour walk over depth tiles: the ring search, the step into a
// neighbouring tile with its crossing points, the highlight painting, the
// pick and track walks (with the restart half way round a closed contour),
// the room of the crossing list and the per-tile drawing of a pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "lakecard_tiles_env.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_ihelmo.h"
#include "lakechart/cl_walk.h"

namespace {

// The walk card (tools/lakecard/walkcard.py): level 1, 16 × 16 pixel tiles of
// 16 m from (1000, 2000), 4 columns.
constexpr int kWalkLevel = 1;
constexpr int kSide = 16;
constexpr int kCols = 4;
constexpr unsigned char kWater = 4;
constexpr unsigned char kLine = 20;      // the contour's index, 30 in cell 2
constexpr unsigned char kLineCell2 = 30;
constexpr unsigned char kSlotA = 21;     // the spare entries after the highest index used
constexpr unsigned char kSlotB = 22;
const CL_POINT kCanary{0x5A5A5A5A, 0x5A5A5A5A};

// 1/64 m of pixel (px, py) of a cell, from the card's layout.
CL_POINT at64(int cell, int px, int py) {
  return CL_POINT{(1000 + kSide * (cell % kCols) + px) * 64, (2000 + kSide * (cell / kCols) + py) * 64};
}

bool same(const CL_POINT& a, const CL_POINT& b) { return a.x == b.x && a.y == b.y; }

unsigned char px_of(const ImageTile* t, int x, int y) { return t->pPixels[y * t->TileWidth + x]; }

class ContourWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    std::snprintf(SCFPath, sizeof SCFPath, "%s/walkcard/", TORVEX_BINARY_DIR);
    std::memcpy(MapPrefix, "wk", 3);
    NumGrids = 2;
    GridDefs[kWalkLevel] = GRIDDEF{1, 1000, 2000, 1064, 2032, kSide, kSide, kCols, 2, 1.0};
    MaxSubFileID = 'A';
    CurSubFileLev = -99;
    bounds_ = QVImageBounds;
    QVImageBounds = MNMXCORL{0, 0, 1000000, 1000000};
    ii_ = ii;
    ii = 0;
    EmptySCFTileBuffer();
    std::FILE* probe = std::fopen((std::string(SCFPath) + "wk1A.bin").c_str(), "rb");
    ASSERT_NE(probe, nullptr) << "the walk card is missing: build the walkcard_card target";
    std::fclose(probe);
  }
  void TearDown() override {
    EmptySCFTileBuffer();
    QVImageBounds = bounds_;
    ii = ii_;
  }

  // A pick record on `cell` at (px, py) whose crossing list holds `max`
  // entries, with a canary entry after them.
  IHELMOCONTOUR record(int command, int cell, int px, int py, int max = IHELMO_MAX_CROSS_POINTS) {
    cross_.assign(static_cast<std::size_t>(max) + 1, CL_POINT{0, 0});
    cross_[static_cast<std::size_t>(max)] = kCanary;
    IHELMOCONTOUR r{};
    r.iCommand = command;
    r.iGridIndex = kWalkLevel;
    r.iPickCellID = cell;
    r.iPickPixelX = px;
    r.iPickPixelY = py;
    r.rgbContour[0] = 200;
    r.rgbContour[1] = 40;
    r.rgbContour[2] = 40;
    r.iMaxCrossPoints = max;
    r.pCrossPoints = cross_.data();
    r.bPickIncomplete = 1;
    return r;
  }
  ImageTile* read(IHELMOCONTOUR* r, int cell, int buffered = 1) {
    int status = 0;
    return GetSCFImageTileFromScaleAndID(kWalkLevel, cell, r, &status, buffered);
  }
  // The pick walk over a tile buffer of clean tiles.
  void pick(IHELMOCONTOUR* r) {
    EmptySCFTileBuffer();
    ImageTile* t = read(r, r->iPickCellID);
    ASSERT_NE(t, nullptr);
    iHelmoWalkContour(r, t, 1.0);
  }
  std::vector<CL_POINT> crossings(const IHELMOCONTOUR& r) const {
    return std::vector<CL_POINT>(r.pCrossPoints, r.pCrossPoints + r.nCrossPoints);
  }
  bool canary_intact() const { return same(cross_.back(), kCanary); }

  lakechart_test::InstalledHeap heap_{4u << 20};
  lakecard_tiles_test::CardGlobals globals_;
  std::vector<CL_POINT> cross_;
  MNMXCORL bounds_{};
  int ii_ = 0;
};

// ---- Tiles made in the test (no card reads) ----

struct HandTile {
  ImageTile t{};
  std::vector<unsigned char> pixels;
  HandTile(int w, int h, unsigned char fill = kWater) : pixels(static_cast<std::size_t>(w) * h, fill) {
    t.TileWidth = w;
    t.TileHeight = h;
    t.level = kWalkLevel;
    t.cellId = 7;  // a cell without neighbours on the walk card
    t.bounds = MNMXCORL{1000, 2000, 1000 + w, 2000 + h};
    t.bounds64 = Bounds64(t.bounds);
    t.colorCount = 23;
    t.spareIndex[0] = kSlotA;
    t.spareIndex[1] = kSlotB;
    t.palette[kWater] = CL_RGBQUAD{200, 120, 40, 0};
    t.palette[kLine] = CL_RGBQUAD{40, 40, 200, 0};
    t.pPixels = pixels.data();
  }
  unsigned char& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * t.TileWidth + x]; }
};

TEST(ContourRings, EachRingCirclesItsSquareInSearchOrder) {
  const std::vector<std::pair<const int*, const int*>> rings = {
      {xoff1.data(), yoff1.data()}, {xoff2.data(), yoff2.data()}, {xoff3.data(), yoff3.data()},
      {xoff4.data(), yoff4.data()}, {xoff5.data(), yoff5.data()}};
  const std::vector<std::pair<int, int>> ring1 = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(xoff1[static_cast<std::size_t>(i)], ring1[static_cast<std::size_t>(i)].first) << i;
    EXPECT_EQ(yoff1[static_cast<std::size_t>(i)], ring1[static_cast<std::size_t>(i)].second) << i;
  }
  for (int r = 2; r <= 5; ++r) {
    const int* x = rings[static_cast<std::size_t>(r) - 1].first;
    const int* y = rings[static_cast<std::size_t>(r) - 1].second;
    const int n = 8 * r;
    std::set<std::pair<int, int>> seen;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(std::max(std::abs(x[k]), std::abs(y[k])), r) << "ring " << r << " cell " << k;
      seen.insert({x[k], y[k]});
      if (k > 0) {
        EXPECT_EQ(std::abs(x[k] - x[k - 1]) + std::abs(y[k] - y[k - 1]), 1) << "ring " << r << " cell " << k;
      }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), n) << "ring " << r;
    EXPECT_EQ(x[0], -r);
    EXPECT_EQ(y[0], 0);
    EXPECT_EQ(x[1], -r) << "up the west side first";
    EXPECT_EQ(y[1], 1);
    EXPECT_EQ(x[2 * r], -r + r) << "then east along the north side";
    EXPECT_EQ(y[2 * r], r);
    EXPECT_EQ(x[n - 1], -r);
    EXPECT_EQ(y[n - 1], -1);
  }
}

TEST_F(ContourWalk, TheNextPixelIsTheFirstContourCellOfTheNearestRing) {
  struct Case {
    std::vector<std::pair<int, int>> line;  // contour cells about (10, 10)
    bool found;
    int dx, dy;
  };
  const std::vector<Case> cases = {
      {{{0, 1}, {1, 0}}, true, 0, 1},     {{{1, 1}, {0, -1}}, true, 0, -1}, {{{0, 1}, {-1, 0}}, true, -1, 0},
      {{{2, 0}, {-2, 0}}, true, -2, 0},   {{{2, 2}, {0, 2}}, true, 0, 2},   {{{1, -2}, {2, -1}}, true, 2, -1},
      {{{3, 0}, {2, -2}}, true, 2, -2},   {{{5, 5}}, true, 5, 5},           {{{-5, -1}, {-5, 0}}, true, -5, 0},
      {{{6, 0}, {0, -6}}, false, 0, 0},   {{}, false, 0, 0},
  };
  for (const Case& c : cases) {
    HandTile h(24, 24);
    h.at(10, 10) = kSlotA;  // the walk's own pixel, painted
    for (const auto& [dx, dy] : c.line) h.at(10 + dx, 10 + dy) = kLine;
    int x = 10;
    int y = 10;
    ImageTile* tile = &h.t;
    unsigned char index = kLine;
    const std::uint32_t stamp = lastUse;
    ii = 0;
    EXPECT_EQ(GetNextDepthPixel(&x, &y, &tile, nullptr, 0, 0, &index), c.found ? 1 : 0);
    if (c.found) {
      EXPECT_EQ(x, 10 + c.dx);
      EXPECT_EQ(y, 10 + c.dy);
    } else {
      EXPECT_EQ(x, 10);
      EXPECT_EQ(y, 10);
    }
    EXPECT_EQ(tile, &h.t);
    EXPECT_EQ(index, kLine);
    EXPECT_EQ(ii, 0) << "no tile crossing asked";
    EXPECT_GT(lastUse, stamp) << "looking at a pixel stamps the tile";
    EXPECT_EQ(h.t.lastUse, lastUse - 1);
  }
}

TEST_F(ContourWalk, AWalkThatMayCrossTilesAndFindsNothingSetsTheFlag) {
  HandTile h(16, 16);
  int x = 0;
  int y = 0;
  ImageTile* tile = &h.t;
  unsigned char index = kLine;
  ii = 0;
  EXPECT_EQ(GetNextDepthPixel(&x, &y, &tile, nullptr, 0, 1, &index), 0);
  EXPECT_EQ(ii, 1);
}

TEST_F(ContourWalk, GapsUpToFourPixelsAreBridgedAndFiveEndTheWalk) {
  // A line along row 8 from column 2 to 29 of an isolated tile, picked at its
  // west end; the walk steps two pixels at a time (it paints the pixels next
  // to it), so from column 14 it looks across a gap that starts at column 15.
  struct Case {
    int gapFrom, gapTo;
    bool bridged;
  };
  const std::vector<Case> cases = {{15, 15, true}, {15, 16, true}, {15, 18, true}, {15, 19, false}, {15, 21, false}};
  for (const Case& c : cases) {
    auto* t = static_cast<ImageTile*>(cl_malloc(sizeof(ImageTile) + 32 * 16));
    ASSERT_NE(t, nullptr);
    HandTile model(32, 16);
    *t = model.t;
    t->pPixels = TileData(t);
    std::memset(t->pPixels, kWater, 32 * 16);
    for (int x = 2; x <= 29; ++x) {
      if (x < c.gapFrom || x > c.gapTo) t->pPixels[8 * 32 + x] = kLine;
    }
    EmptySCFTileBuffer();
    AddTileToBuffer(t);
    IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 7, 2, 8);
    iHelmoWalkContour(&r, t, 1.0);
    EXPECT_EQ(r.bPickIncomplete, 0);
    const unsigned char far = t->pPixels[8 * 32 + 29];
    EXPECT_EQ(far != kLine, c.bridged) << "gap " << c.gapFrom << ".." << c.gapTo;
    EXPECT_NE(t->pPixels[8 * 32 + c.gapFrom - 1], kLine) << "the near side is walked";
  }
}

TEST_F(ContourWalk, ATileWhoseHighlightSlotIsTheContourIndexEndsTheWalk) {
  // A walk marks its pixels with the slot; were the slot the contour's own
  // index it would step back and forth without end.
  auto* t = static_cast<ImageTile*>(cl_malloc(sizeof(ImageTile) + 32 * 16));
  ASSERT_NE(t, nullptr);
  HandTile model(32, 16);
  *t = model.t;
  t->spareIndex[0] = kLine;
  t->spareIndex[1] = kLine;
  t->pPixels = TileData(t);
  std::memset(t->pPixels, kWater, 32 * 16);
  for (int x = 2; x <= 29; ++x) t->pPixels[8 * 32 + x] = kLine;
  EmptySCFTileBuffer();
  AddTileToBuffer(t);
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 7, 10, 8);
  iHelmoWalkContour(&r, t, 1.0);
  EXPECT_EQ(r.bPickIncomplete, 0);
  EXPECT_EQ(r.nCrossPoints, 2) << "the two starts";
  EXPECT_EQ(r.nSeeds1, 0);
  // The drawing of such a tile draws no chain either.
  HandTile h(32, 16);
  h.t.spareIndex[0] = kLine;
  h.t.spareIndex[1] = kLine;
  for (int x = 2; x <= 29; ++x) h.at(x, 8) = kLine;
  cross_[0] = CL_POINT{1020 * 64, 2008 * 64};
  cross_[1] = CL_POINT{900 * 64, 2008 * 64};
  r.iCommand = IHELMO_CMD_SELECTION;
  r.nCrossPoints = 2;
  r.iLoopSplit = 1;
  ProcessiHelmoCrossingPoints(&r, &h.t);
  EXPECT_EQ(h.at(20, 8), kLine);
  EXPECT_EQ(h.at(29, 8), kLine);
}

TEST_F(ContourWalk, AContourLeavingTheTileRecordsTwoCrossingPointsPerBorder) {
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  pick(&r);
  EXPECT_EQ(r.bPickIncomplete, 0);
  const std::vector<CL_POINT> want = {
      at64(1, 8, 8),                      // the start
      at64(1, 0, 8),  at64(0, 14, 8),     // west border: last pixel in cell 1, first in cell 0
      at64(1, 8, 8),                      // the second direction's start
      at64(1, 14, 8), at64(2, 0, 8),      // east border
  };
  const auto got = crossings(r);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
  }
  EXPECT_EQ(r.iLoopSplit, 3);
  EXPECT_EQ(r.ptHalfLoop.x, 0) << "an open contour";
  EXPECT_EQ(ii, 1) << "the walks ended where the line ends";
  // The first eight pixels of each direction, their cells and indexes.
  ASSERT_EQ(r.nSeeds1, 8);
  ASSERT_EQ(r.nSeeds2, 8);
  const int x1[8] = {8, 6, 4, 2, 0, 14, 12, 10};
  const int c1[8] = {1, 1, 1, 1, 1, 0, 0, 0};
  const int x2[8] = {8, 10, 12, 14, 0, 2, 4, 6};
  const int c2[8] = {1, 1, 1, 1, 2, 2, 2, 2};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(r.aptSeed1[j].x, x1[j]) << j;
    EXPECT_EQ(r.aptSeed1[j].y, 8);
    EXPECT_EQ(r.aiSeedCell1[j], c1[j]) << j;
    EXPECT_EQ(r.acSeedIndex1[j], kLine) << j;
    EXPECT_EQ(r.aptSeed2[j].x, x2[j]) << j;
    EXPECT_EQ(r.aiSeedCell2[j], c2[j]) << j;
    EXPECT_EQ(r.acSeedIndex2[j], c2[j] == 2 ? kLineCell2 : kLine) << "each tile's own index";
  }
  EXPECT_EQ(r.dpDirection1.x, 1010.0);
  EXPECT_EQ(r.dpDirection1.y, 2008.0);
  EXPECT_EQ(r.dpDirection2.x, 1038.0);
  EXPECT_EQ(r.dpDirection2.y, 2008.0);
  // The walked pixels carry each tile's own highlight slots.
  ImageTile* west = GetTileFromBuffer(kWalkLevel, 0);
  ImageTile* east = GetTileFromBuffer(kWalkLevel, 2);
  ASSERT_NE(west, nullptr);
  ASSERT_NE(east, nullptr);
  for (int x = 4; x <= 15; ++x) EXPECT_EQ(px_of(west, x, 8), kSlotA) << x;
  for (int x = 0; x <= 11; ++x) EXPECT_EQ(px_of(east, x, 8), 32) << x;  // slot B after index 30
}

TEST_F(ContourWalk, APickDoesNotCrossOutOfTheImageBounds) {
  // The east neighbour's first pixels lie at x ≥ 1032 m: outside.
  QVImageBounds = MNMXCORL{0, 0, 1031, 1000000};
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  pick(&r);
  const auto got = crossings(r);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(same(got[3], at64(1, 8, 8)));
}

TEST_F(ContourWalk, ATileThatCannotBeReadEndsTheWalk) {
  // Cell 5's line runs north into cell 9, which has no tile.
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 5, 8, 1);
  pick(&r);
  EXPECT_EQ(r.bPickIncomplete, 0);
  const auto got = crossings(r);
  ASSERT_EQ(got.size(), 2u) << "the two starts only";
  EXPECT_EQ(r.aptSeed1[7].y, 15) << "north up to the border";
  ImageTile* t = GetTileFromBuffer(kWalkLevel, 5);
  ASSERT_NE(t, nullptr);
  for (int y = 0; y <= 15; ++y) EXPECT_NE(px_of(t, 8, y), kLine) << y;
}

TEST_F(ContourWalk, ASmallClosedContourRestartsHalfWayRound) {
  // The ring of cell 4, picked on its west side.
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 4, 2, 8);
  pick(&r);
  EXPECT_EQ(r.bPickIncomplete, 0);
  const auto got = crossings(r);
  ASSERT_EQ(got.size(), 5u) << "start, quarter, start, quarter, start again";
  const CL_POINT start = at64(4, 2, 8);
  EXPECT_TRUE(same(got[0], start));
  EXPECT_TRUE(same(got[2], start));
  EXPECT_TRUE(same(got[4], start));
  EXPECT_EQ(r.iLoopSplit, 2);
  // Half way round lies on the east side; the quarters north and south.
  ASSERT_FALSE(r.ptHalfLoop.x == 0 && r.ptHalfLoop.y == 0);
  const int hx = r.ptHalfLoop.x / 64 - 1000;
  const int hy = r.ptHalfLoop.y / 64 - 2016;
  EXPECT_EQ(hx, 13);
  EXPECT_LE(std::abs(hy - 8), 2);
  EXPECT_EQ(r.ptHalfLoop.x % 64, 0);
  EXPECT_GT(got[1].y / 64 - 2016, 8) << "the first direction goes north";
  EXPECT_LT(got[3].y / 64 - 2016, 8) << "the second goes south";
  // Both directions together walked the whole ring.
  ImageTile* t = GetTileFromBuffer(kWalkLevel, 4);
  ASSERT_NE(t, nullptr);
  for (int k = 2; k < 14; ++k) {
    EXPECT_NE(px_of(t, k, 2), kLine) << k;
    EXPECT_NE(px_of(t, k, 13), kLine) << k;
    EXPECT_NE(px_of(t, 2, k), kLine) << k;
    EXPECT_NE(px_of(t, 13, k), kLine) << k;
  }
}

// A ring so small that half way round still lies within 9 pixels of the
// pick: the restart repeats, halving the limit each time, until a walk of a
// single step: both quarter points are the pick itself and half way round
// lies beside it.
TEST_F(ContourWalk, TheRestartRepeatsWhileHalfWayRoundIsStillNearThePick) {
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 6, 5, 7);
  pick(&r);
  EXPECT_EQ(r.bPickIncomplete, 0);
  const CL_POINT start = at64(6, 5, 7);
  const auto got = crossings(r);
  ASSERT_EQ(got.size(), 5u) << "start, quarter, start, quarter, start again";
  for (const CL_POINT& c : got) EXPECT_TRUE(same(c, start)) << c.x / 64 << "," << c.y / 64;
  ASSERT_FALSE(r.ptHalfLoop.x == 0 && r.ptHalfLoop.y == 0);
  const int hx = r.ptHalfLoop.x / 64 - 1000 - 2 * kSide;
  const int hy = r.ptHalfLoop.y / 64 - 2000 - kSide;
  EXPECT_LE(std::abs(hx - 5) + std::abs(hy - 7), 2) << hx << "," << hy;
}

TEST_F(ContourWalk, AShortPickStopsAfterEightSeedsAndDoesNotRestart) {
  IHELMOCONTOUR r = record(IHELMO_CMD_CONTINUE, 4, 2, 8);
  pick(&r);
  EXPECT_EQ(r.bPickIncomplete, 0);
  EXPECT_EQ(r.nSeeds1, 8);
  EXPECT_EQ(r.nSeeds2, 8);
  EXPECT_EQ(r.nCrossPoints, 2);
  EXPECT_EQ(r.ptHalfLoop.x, 0);
  EXPECT_GT(r.aptSeed1[7].y, 8);
  EXPECT_LT(r.aptSeed2[7].y, 8);
}

// Turns a pick record into a track request in direction `dir` collecting
// at most `maxPoints` raw points (2 m apart) into `raw`, which holds one
// point more as a guard.
void prepare_track(IHELMOCONTOUR* r, int dir, int maxPoints, std::vector<DPOINT>* raw) {
  raw->assign(static_cast<std::size_t>(maxPoints) + 1, DPOINT{-1, -1});
  r->iCommand = IHELMO_CMD_TRACK;
  r->iDirection = dir;
  r->nCrossPoints = 0;
  r->pInPoints = raw->data();
  r->iInCount = 1;
  (*raw)[0] = DPOINT{1024, 2008};
  r->iMaxTrackPoints = maxPoints;
  r->dblTrackPointSpacing = 2.0;
}

TEST_F(ContourWalk, ATrackReplaysThePickSeedsOfItsDirection) {
  struct Case {
    int dir;
    int maxPoints;
    std::vector<double> xs;
    bool stopped;
  };
  const std::vector<Case> cases = {
      {2, 20, {1024, 1026, 1028, 1030, 1032, 1034, 1036, 1038, 1040, 1042}, false},
      {1, 20, {1024, 1022, 1020, 1018, 1016, 1014, 1012, 1010, 1008, 1006, 1004}, false},
      {2, 5, {1024, 1026, 1028, 1030, 1032}, true},
  };
  for (const Case& c : cases) {
    IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
    pick(&r);
    std::vector<DPOINT> raw;
    prepare_track(&r, c.dir, c.maxPoints, &raw);
    pick(&r);  // clean tiles again, then the track walk
    ASSERT_EQ(r.iInCount, static_cast<int>(c.xs.size())) << "direction " << c.dir;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_EQ(raw[i].x, c.xs[i]) << i;
      EXPECT_EQ(raw[i].y, 2008.0) << i;
    }
    EXPECT_EQ(raw[c.xs.size()].x, -1) << "nothing written past the count";
    const auto got = crossings(r);
    ASSERT_EQ(got.size(), c.stopped ? 2u : 1u);
    EXPECT_TRUE(same(got[0], at64(1, 8, 8)));
    if (c.stopped) {
      EXPECT_TRUE(same(got[1], at64(2, 0, 8))) << "the stop pixel";
    }
  }
}

TEST_F(ContourWalk, ASeedInAnotherTileIsNotReplayedWithoutCrossing) {
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  pick(&r);
  r.iCommand = IHELMO_CMD_TRACK;
  r.iDirection = 1;
  ImageTile* t = GetTileFromBuffer(kWalkLevel, 1);
  ASSERT_NE(t, nullptr);
  int x = 3;
  int y = 3;
  unsigned char index = 99;
  EXPECT_EQ(GetNextDepthPixel(&x, &y, &t, &r, 5, 0, &index), 0) << "seed 5 lies in cell 0";
  EXPECT_EQ(GetNextDepthPixel(&x, &y, &t, &r, 2, 0, &index), 1);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(index, kLine);
  EXPECT_EQ(GetNextDepthPixel(&x, &y, &t, &r, 6, 1, &index), 1);
  EXPECT_EQ(t->cellId, 0);
  EXPECT_EQ(x, 12);
}

// Every append to the crossing list checks its room.
TEST_F(ContourWalk, EveryCrossingAppendChecksRoom) {
  struct Case {
    const char* what;
    int cell, px, command, max, preset;
    int want;
  };
  // Picks on cell 5 start at (8, 1), the others on row 8.
  const std::vector<Case> cases = {
      {"second start with the list full", 5, 8, IHELMO_CMD_PICK, 1, 0, 1},
      {"1024 entries filled by crossings", 5, 8, IHELMO_CMD_PICK, IHELMO_MAX_CROSS_POINTS, 1023, 1024},
      {"a crossing needs room for two", 1, 8, IHELMO_CMD_PICK, 2, 0, 2},
      {"quarter points and the repeated start", 4, 2, IHELMO_CMD_PICK, 3, 0, 3},
      {"quarter point of the second walk", 4, 2, IHELMO_CMD_PICK, 4, 0, 4},
  };
  for (const Case& c : cases) {
    IHELMOCONTOUR r = record(c.command, c.cell, c.px, c.cell == 5 ? 1 : 8, c.max);
    r.nCrossPoints = c.preset;
    pick(&r);
    EXPECT_EQ(r.nCrossPoints, c.want) << c.what;
    EXPECT_TRUE(canary_intact()) << c.what;
    EXPECT_EQ(r.bPickIncomplete, 0) << c.what;
  }
  // A track's stop pixel with the list full.
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  pick(&r);
  IHELMOCONTOUR t = record(IHELMO_CMD_PICK, 1, 8, 8, 1);
  std::memcpy(t.aptSeed2, r.aptSeed2, sizeof t.aptSeed2);
  std::memcpy(t.aiSeedCell2, r.aiSeedCell2, sizeof t.aiSeedCell2);
  std::memcpy(t.acSeedIndex2, r.acSeedIndex2, sizeof t.acSeedIndex2);
  t.nSeeds2 = r.nSeeds2;
  std::vector<DPOINT> raw;
  prepare_track(&t, 2, 5, &raw);
  pick(&t);
  EXPECT_EQ(t.iInCount, 5);
  EXPECT_EQ(t.nCrossPoints, 1) << "the stop pixel finds no room";
  EXPECT_TRUE(canary_intact());
}

TEST_F(ContourWalk, AWidePointIsASquareClippedToTheTile) {
  struct Case {
    int size, x, y;
    int half;
  };
  const std::vector<Case> cases = {{-3, 8, 8, 1}, {0, 8, 8, 1}, {1, 8, 8, 1}, {2, 8, 8, 2},
                                   {5, 8, 8, 5},  {9, 8, 8, 5}, {5, 0, 0, 5}, {4, 17, 8, 4}};
  for (const Case& c : cases) {
    HandTile h(16, 16, 0);
    SetWidePoint(h.pixels.data(), c.x, c.y, 9, c.size, &h.t);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool in = std::abs(x - c.x) <= c.half && std::abs(y - c.y) <= c.half;
        EXPECT_EQ(h.at(x, y), in ? 9 : 0) << "size " << c.size << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(ContourWalk, SurroundingContourPixelsTakeTheSlot) {
  struct Case {
    int ring2, slotB;
    unsigned char ring1Want, ring2Want;
  };
  const std::vector<Case> cases = {{0, 0, kSlotA, kLine}, {1, 0, kSlotA, kSlotA}, {0, 1, kSlotB, kLine}, {1, 1, kSlotB, kSlotB}};
  for (const Case& c : cases) {
    HandTile h(16, 16);
    h.at(7, 8) = kLine;   // ring 1
    h.at(9, 9) = kLine;   // ring 1, a corner
    h.at(10, 8) = kLine;  // ring 2
    h.at(8, 9) = 3;       // another colour
    SetSurroundingPixels(8, 8, &h.t, nullptr, c.ring2, c.slotB, kLine);
    EXPECT_EQ(h.at(7, 8), c.ring1Want);
    EXPECT_EQ(h.at(9, 9), c.ring1Want);
    EXPECT_EQ(h.at(10, 8), c.ring2Want);
    EXPECT_EQ(h.at(8, 9), 3);
    EXPECT_EQ(h.at(8, 8), kWater) << "the pixel itself is the walk's";
  }
}

TEST_F(ContourWalk, SurroundingPixelsAcrossTheBorderUseTheNeighboursIndexAndSlot) {
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  ImageTile* middle = read(&r, 1);
  ASSERT_NE(middle, nullptr);
  SetSurroundingPixels(0, 8, middle, &r, 0, 0, kLine);
  SetSurroundingPixels(15, 8, middle, &r, 0, 1, kLine);
  ImageTile* west = GetTileFromBuffer(kWalkLevel, 0);
  ImageTile* east = GetTileFromBuffer(kWalkLevel, 2);
  ASSERT_NE(west, nullptr);
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(px_of(west, 15, 8), kSlotA);
  EXPECT_EQ(px_of(west, 14, 8), kLine);
  EXPECT_EQ(px_of(east, 0, 8), 32) << "cell 2's slot B (its contour is index 30)";
  EXPECT_EQ(px_of(east, 1, 8), kLineCell2);
}

TEST_F(ContourWalk, ClearingTheTileBufferEmptiesItsSlots) {
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  ASSERT_NE(read(&r, 1), nullptr);
  ASSERT_NE(read(&r, 2), nullptr);
  const int before = ClFreeMemorySize();
  CleariHelmoTileBuffer();
  for (ImageTile* t : pSCFTileBuffer) EXPECT_EQ(t, nullptr);
  EXPECT_GT(ClFreeMemorySize(), before) << "the tiles were released";
}

// ---- Drawing a pick into decoded tiles ----

TEST_F(ContourWalk, NothingIsDrawnWithoutARecordOrForAHighlightThatIsOff) {
  HandTile h(32, 16);
  for (int x = 0; x < 32; ++x) h.at(x, 8) = kLine;
  const auto pixels = h.pixels;
  ProcessiHelmoCrossingPoints(nullptr, &h.t);
  IHELMOCONTOUR r = record(IHELMO_CMD_HIGHLIGHT, 7, 0, 8);
  r.rgbColorA[0] = 1;
  cross_[0] = CL_POINT{1000 * 64, 2008 * 64};
  cross_[1] = CL_POINT{1031 * 64, 2008 * 64};
  r.nCrossPoints = 2;
  ProcessiHelmoCrossingPoints(&r, &h.t);
  EXPECT_EQ(h.pixels, pixels);
  EXPECT_EQ(h.t.palette[kSlotA].rgbRed, 0);
  r.bHighlightOn = 1;
  ProcessiHelmoCrossingPoints(&r, &h.t);
  EXPECT_NE(h.pixels, pixels) << "the same record with its highlight on draws";
  EXPECT_EQ(h.t.palette[kSlotA].rgbRed, 1);
}

TEST_F(ContourWalk, ATileWithoutTheContourColourIsDrawnWithoutHighlight) {
  HandTile h(32, 16);
  for (int x = 0; x < 32; ++x) h.at(x, 8) = kLine;
  h.t.palette[kLine] = CL_RGBQUAD{41, 40, 200, 0};  // close, but not the contour's colour
  const auto pixels = h.pixels;
  IHELMOCONTOUR r = record(IHELMO_CMD_SELECTION, 7, 0, 8);
  r.iWideSize = 2;
  cross_[0] = CL_POINT{1002 * 64, 2008 * 64};
  cross_[1] = CL_POINT{1020 * 64, 2008 * 64};
  r.nCrossPoints = 2;
  r.iLoopSplit = 1;
  ProcessiHelmoCrossingPoints(&r, &h.t);
  EXPECT_EQ(h.pixels, pixels);
}

TEST_F(ContourWalk, ThePickIsDrawnInColourAAlongDirectionOneAndBAlongDirectionTwo) {
  IHELMOCONTOUR r = record(IHELMO_CMD_PICK, 1, 8, 8);
  pick(&r);
  EmptySCFTileBuffer();
  r.iCommand = IHELMO_CMD_SELECTION;
  const unsigned char colors[8] = {255, 0, 0, 0, 0, 0, 255, 0};
  std::memcpy(r.rgbColorA, colors, 4);
  std::memcpy(r.rgbColorB, colors + 4, 4);
  // A renderer's read of each tile draws the record into it.
  ImageTile* west = read(&r, 0, 0);
  ImageTile* middle = read(&r, 1, 0);
  ImageTile* east = read(&r, 2, 0);
  ASSERT_NE(west, nullptr);
  ASSERT_NE(middle, nullptr);
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(west->palette[kSlotA].rgbRed, 255);
  EXPECT_EQ(west->palette[kSlotB].rgbBlue, 255);
  // West of the pick in A: the whole line of cell 0 (both ways from its
  // crossing point), cell 1 up to the end mark about the pick.
  for (int x = 4; x <= 15; ++x) EXPECT_EQ(px_of(west, x, 8), kSlotA) << x;
  for (int x = 0; x <= 2; ++x) EXPECT_EQ(px_of(middle, x, 8), kSlotA) << x;
  // The end mark: an 11 × 11 square in A about the first crossing point.
  for (int y = 3; y <= 13; ++y) {
    for (int x = 3; x <= 13; ++x) EXPECT_EQ(px_of(middle, x, y), kSlotA) << x << "," << y;
  }
  EXPECT_EQ(px_of(middle, 8, 2), kWater);
  // The last crossing point lies on the border of cells 1 and 2, the right
  // edge of this tile: its end mark reaches in, over the B line's last
  // pixels, columns 11 to 15 of rows 3 to 13.
  for (int y = 3; y <= 13; ++y) {
    for (int x = 11; x <= 15; ++x) EXPECT_EQ(px_of(middle, x, y), kSlotA) << x << "," << y;
  }
  EXPECT_EQ(px_of(middle, 14, 14), kWater);
  // Cell 2 holds the last crossing point too: its end mark in cell 2's slot A;
  // the walk from the last point is not drawn.
  EXPECT_EQ(px_of(east, 0, 8), 31);
  EXPECT_EQ(px_of(east, 5, 13), 31);
  EXPECT_EQ(px_of(east, 6, 8), kLineCell2);
  cl_free(west);
  cl_free(middle);
  cl_free(east);
}

// A record drawing one long line in colour B (the walk starts at the
// crossing point at iLoopSplit): two points outside the tile round it.
IHELMOCONTOUR line_record(std::vector<CL_POINT>* cross, int command, int wide, int dashed) {
  cross->assign({CL_POINT{900 * 64, 2008 * 64}, CL_POINT{1000 * 64, 2008 * 64}, CL_POINT{900 * 64, 2009 * 64}});
  IHELMOCONTOUR r{};
  r.iCommand = command;
  r.bHighlightOn = 1;
  r.rgbContour[0] = 200;
  r.rgbContour[1] = 40;
  r.rgbContour[2] = 40;
  r.iMaxCrossPoints = 3;
  r.pCrossPoints = cross->data();
  r.nCrossPoints = 3;
  r.iLoopSplit = 1;
  r.iWideSize = wide;
  r.bDashed = dashed;
  return r;
}

TEST_F(ContourWalk, DashedSquaresRunEightOnAndEightOff) {
  for (const int dashed : {0, 1}) {
    HandTile h(64, 16);
    for (int x = 0; x < 64; ++x) h.at(x, 8) = kLine;
    std::vector<CL_POINT> cross;
    IHELMOCONTOUR r = line_record(&cross, IHELMO_CMD_SELECTION, 2, dashed);
    ProcessiHelmoCrossingPoints(&r, &h.t);
    EXPECT_EQ(r.iWideSize, 2);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(h.at(x, 8), kSlotB) << x;
    // Row 10 is reached by the squares (half-side 2) about pixels x − 2 … x + 2
    // that had one: pixel c is the c-th drawn, its square on when bit 3 is set.
    for (int x = 0; x < 64; ++x) {
      bool covered = false;
      for (int c = x - 2; c <= x + 2; ++c) {
        if (c >= 0 && c < 64 && (dashed == 0 || (c & 8) != 0)) covered = true;
      }
      EXPECT_EQ(h.at(x, 10), covered ? kSlotB : kWater) << "dashed " << dashed << " x " << x;
      EXPECT_EQ(h.at(x, 11), kWater);
    }
  }
}

TEST_F(ContourWalk, ATrackIsDrawnWithoutSquares) {
  HandTile h(64, 16);
  for (int x = 0; x < 64; ++x) h.at(x, 8) = kLine;
  std::vector<CL_POINT> cross;
  IHELMOCONTOUR r = line_record(&cross, IHELMO_CMD_TRACK, 3, 0);
  cross[1] = CL_POINT{1063 * 64, 2008 * 64};  // walked from the east end
  ProcessiHelmoCrossingPoints(&r, &h.t);
  EXPECT_EQ(r.iWideSize, 3) << "restored";
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(h.at(x, 8), kSlotA) << x;
    EXPECT_EQ(h.at(x, 10), kWater) << x;
  }
}

TEST_F(ContourWalk, EndMarksStayWithSquaresOn) {
  HandTile h(64, 16);
  for (int x = 0; x < 64; ++x) h.at(x, 8) = kLine;
  std::vector<CL_POINT> cross = {CL_POINT{1010 * 64, 2008 * 64}, CL_POINT{1030 * 64, 2008 * 64},
                                 CL_POINT{1050 * 64, 2008 * 64}};
  IHELMOCONTOUR r{};
  r.iCommand = IHELMO_CMD_HIGHLIGHT;
  r.bHighlightOn = 1;
  r.rgbContour[0] = 200;
  r.rgbContour[1] = 40;
  r.rgbContour[2] = 40;
  r.iMaxCrossPoints = 3;
  r.pCrossPoints = cross.data();
  r.nCrossPoints = 3;
  r.iWideSize = 2;
  ProcessiHelmoCrossingPoints(&r, &h.t);
  // The first and the last point: 11 × 11 squares in slot A.
  for (const int cx : {10, 50}) {
    for (int y = 3; y <= 13; ++y) {
      for (int x = cx - 5; x <= cx + 5; ++x) EXPECT_EQ(h.at(x, y), kSlotA) << x << "," << y;
    }
    EXPECT_EQ(h.at(cx, 14), kWater);
  }
  // From the middle point the chain runs west up to the first mark, each
  // pixel with its square.
  for (int x = 16; x <= 30; ++x) {
    EXPECT_EQ(h.at(x, 8), kSlotA) << x;
    EXPECT_EQ(h.at(x, 10), kSlotA) << x;
    EXPECT_EQ(h.at(x, 11), kWater) << x;
  }
}

// An end point lies in the tile when it lies within the tile's bounds, its
// edges included; one on the top or right edge maps to the pixel one past the
// last row or column, and its square reaches into the tile from there.
TEST_F(ContourWalk, AnEndPointOnTheTopOrRightEdgeGetsItsMark) {
  const struct {
    const char* what;
    CL_POINT point;  // 1/64 m; the tile spans x 1000..1064 m, y 2000..2016 m
    bool marked;
    int cx, cy;  // the mark's centre pixel
  } cases[] = {
      {"right edge", CL_POINT{1064 * 64, 2008 * 64}, true, 64, 8},
      {"top edge", CL_POINT{1030 * 64, 2016 * 64}, true, 30, 16},
      {"top right corner", CL_POINT{1064 * 64, 2016 * 64}, true, 64, 16},
      {"left edge", CL_POINT{1000 * 64, 2008 * 64}, true, 0, 8},
      {"bottom edge", CL_POINT{1030 * 64, 2000 * 64}, true, 30, 0},
      {"just past the right edge", CL_POINT{1064 * 64 + 1, 2008 * 64}, false, 64, 8},
      {"just past the top edge", CL_POINT{1030 * 64, 2016 * 64 + 1}, false, 30, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandTile h(64, 16);
    // The far end point has its own mark about (10, 8) and no line to walk.
    std::vector<CL_POINT> cross = {c.point, CL_POINT{1010 * 64, 2008 * 64}};
    IHELMOCONTOUR r{};
    r.iCommand = IHELMO_CMD_HIGHLIGHT;
    r.bHighlightOn = 1;
    r.rgbContour[0] = 200;
    r.rgbContour[1] = 40;
    r.rgbContour[2] = 40;
    r.iMaxCrossPoints = 2;
    r.pCrossPoints = cross.data();
    r.nCrossPoints = 2;
    ProcessiHelmoCrossingPoints(&r, &h.t);
    int inMark = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool square = std::abs(x - c.cx) <= 5 && std::abs(y - c.cy) <= 5;
        const bool far = std::abs(x - 10) <= 5 && std::abs(y - 8) <= 5;
        if (square && !far) {
          ++inMark;
          EXPECT_EQ(h.at(x, y), c.marked ? kSlotA : kWater) << x << "," << y;
        }
      }
    }
    EXPECT_GT(inMark, 0);
  }
}

}  // namespace

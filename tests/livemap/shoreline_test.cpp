// The shoreline of an edge-mark card: loading the card's files, listing the
// cells of a box, finding and expanding a cell's record and turning its shore
// into points of depth 0. Cards come from tools/edgemark.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "edgemark_env.h"
#include "livemap/u_scfslwrapper.h"
#include "livemap/u_shorelineextractor.h"
#include "support/command_output.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace edgemark_test;

constexpr S32 kCapacity = 200000;

class Shoreline : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard();
    lat_.assign(kCapacity, 0.0);
    lon_.assign(kCapacity, 0.0);
    dpt_.assign(kCapacity, 9.0F);
    bt_.assign(kCapacity, 9.0F);
  }
  void TearDown() override {
    U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard();
    test_support::end_virtual_clock();
  }

  std::string card_root() const { return root_.host("/mnt/mmc0"); }
  void write(const std::string& rest) { write_card(card_root(), card_json(card_root(), rest)); }
  BOOLEAN verify() { return U_SHORELINEEXTRACTOR_bVerifyMWZeroCard("/mnt/mmc0/", 0); }
  std::string scmaster(const std::string& name) const { return card_root() + "/ScMaster/" + name; }

  // Prepares the box and extracts from index `at` with capacity `size`.
  S32 extract(const Box& b, S32 at = 0, S32 size = kCapacity) {
    EXPECT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(b.latMin, b.latMax, b.lonMin, b.lonMax), TRUE);
    return U_SHORELINEEXTRACTOR_s32GetSL(lat_.data(), lon_.data(), dpt_.data(), bt_.data(), at, size);
  }

  test_support::TempRoot root_;
  std::vector<double> lat_, lon_;
  std::vector<float> dpt_, bt_;
};

// The cell (0, 0) of marked pixels with a 7 x 7 block of plain ones in the
// middle whose centre has the zero-depth colour.
std::string block_cell() { return cell(0, kMarked, "[[124, 124, 130, 130, 0]]", "[[127, 127, 7]]"); }

TEST_F(Shoreline, MarkerDecidesWhetherTheCardIsRead) {
  write(one_subfile(block_cell()) + ", \"marker\": false");
  EXPECT_EQ(verify(), FALSE);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), FALSE);
  std::ofstream(scmaster("mwudgrid.bin")) << "x";
  test_support::LogCapture log;
  EXPECT_EQ(verify(), TRUE);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), TRUE);
  EXPECT_TRUE(log.contains("MW EM card ok. EDGEMARK,  m_nNumGrids: 13, Zoom: 20, Res: 0.781250, minsym: 0, "
                           "maxsym: 3, Nsym: 3"))
      << log.text();
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard(), FALSE);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), FALSE);
  const Box b = cell_box(0, 0);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(b.latMin, b.latMax, b.lonMin, b.lonMax), FALSE);
  // Verifying another slot forgets the card first.
  ASSERT_EQ(verify(), TRUE);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bVerifyMWZeroCard("/mnt/mmc1/", 1), FALSE);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), FALSE);
}

TEST_F(Shoreline, SetupSizeDecidesTheHemisphere) {
  const struct {
    int size;
    int word;
    S32 hemisphere;
  } rows[] = {{24, 0, 1}, {28, 0, 0}, {28, 7, 7}, {29, 7, 7}, {29, 0, 0}, {33, 7, 7}};
  for (const auto& r : rows) {
    fs::remove_all(card_root());
    write(one_subfile(block_cell()) + ", \"setup_size\": " + std::to_string(r.size) +
          (r.size == 24 ? "" : ", \"hemisphere\": " + std::to_string(r.word)));
    ASSERT_EQ(verify(), TRUE) << r.size;
    EXPECT_EQ(ScfSLWrapper.nUTMZoneHemisphere, r.hemisphere) << r.size;
    EXPECT_EQ(ScfSLWrapper.SetupData.iUTMZone, kZone);
    EXPECT_EQ(std::string(ScfSLWrapper.SetupData.cMapPrefix, 3), "mwC");
  }
  // The byte at 24 is passed over in a file of 29 bytes.
  U8 bytes[29] = {};
  bytes[24] = 0x55;
  bytes[25] = 2;
  SETUPDATA s{};
  S32 h = 0;
  ASSERT_EQ(U_SCFSLWRAPPER_bParseSetup(bytes, 29, &s, &h), TRUE);
  EXPECT_EQ(h, 2);
  ASSERT_EQ(U_SCFSLWRAPPER_bParseSetup(bytes, 28, &s, &h), TRUE);
  EXPECT_EQ(h, 0x255);
  ASSERT_EQ(U_SCFSLWRAPPER_bParseSetup(bytes, 27, &s, &h), TRUE);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(U_SCFSLWRAPPER_bParseSetup(bytes, 23, &s, &h), FALSE);
  // A set-up file of 23 bytes: no card.
  fs::resize_file(scmaster("setup.bin"), 23);
  EXPECT_EQ(verify(), FALSE);
}

TEST_F(Shoreline, ProbesFixTheShorelineLevel) {
  const struct {
    int level;
    const char* probes;
    S32 zoom, index;
    double res;
  } rows[] = {{20, "[20, 80]", 20, 12, 0.78125}, {40, "[40]", 40, 11, 1.5625}, {80, "[80]", 80, 10, 3.125},
              {40, "[80, 40]", 40, 11, 1.5625}};
  for (const auto& r : rows) {
    fs::remove_all(card_root());
    write(one_subfile(block_cell()) + ", \"level\": " + std::to_string(r.level) + ", \"probes\": " + r.probes);
    ASSERT_EQ(verify(), TRUE) << r.probes;
    EXPECT_EQ(ScfSLWrapper.s32ZoomSL, r.zoom);
    EXPECT_EQ(ScfSLWrapper.s32ZoomSLIndex, r.index);
    EXPECT_EQ(ScfSLWrapper.dResPixSL, r.res);
  }
  fs::remove_all(card_root());
  write(one_subfile(block_cell()) + ", \"probes\": []");
  fs::remove(scmaster("mw20A.bin"));
  EXPECT_EQ(verify(), FALSE);
}

TEST_F(Shoreline, SymbolCountBound) {
  const struct {
    int max;
    BOOLEAN ok;
  } rows[] = {{4093, TRUE}, {4094, TRUE}, {4095, FALSE}, {-2, FALSE}, {-1, TRUE}};
  for (const auto& r : rows) {
    fs::remove_all(card_root());
    write(one_subfile(block_cell()) + ", \"symbols\": {\"min\": 0, \"max\": " + std::to_string(r.max) +
          ", \"dep\": [[0, 0]]}");
    EXPECT_EQ(verify(), r.ok) << r.max;
  }
  // Short symbol data.
  fs::remove_all(card_root());
  write(one_subfile(block_cell()));
  fs::resize_file(scmaster("mwsymls2.bin"), 4 + 4 * 4 - 1);
  EXPECT_EQ(verify(), FALSE);
}

TEST_F(Shoreline, FileLevelsFromThePrefix) {
  const struct {
    char c;
    S32 high, middle, low;
  } rows[] = {{'A', 1, 1, 1}, {'C', 3, 1, 1}, {'P', 16, 4, 2}, {'Z', 26, 6, 3}};
  for (const auto& r : rows) {
    S32 levels[SCF_FILE_LEVELS] = {};
    levels[18] = 77;
    levels[19] = 78;
    U_SCFSLWRAPPER_vFileLevels(r.c, levels);
    for (int i = 0; i < SCF_FILE_LEVELS; ++i) {
      const S32 want = i >= 18 ? 59 + i : (i >= 11 ? r.high : (i >= 7 ? r.middle : r.low));
      EXPECT_EQ(levels[i], want) << r.c << " " << i;
    }
  }
}

TEST_F(Shoreline, OtherPrefixNamesItsFiles) {
  write("\"prefix\": \"AB\", \"level\": 40, \"subfiles\": [{\"bounds\": [0, 0, 1, 1], \"cells\": []}, {\"bounds\": " +
        grid_bounds() + ", \"cells\": [" + block_cell() + "]}]");
  EXPECT_TRUE(fs::exists(scmaster("AB40X.bin")));
  EXPECT_TRUE(fs::exists(scmaster("AB40A.bin")));
  EXPECT_TRUE(fs::exists(scmaster("AB40B.bin")));
  EXPECT_TRUE(fs::exists(scmaster("ABgrddef.bin")));
  ASSERT_EQ(verify(), TRUE);
  EXPECT_EQ(extract(cell_box(0, 0)), 25);
  EXPECT_EQ(ScfSLWrapper.NumIndexBounds, 2);
}

TEST_F(Shoreline, SevenBySevenBlockAtEachLevel) {
  const struct {
    int level;
    S32 points;
  } rows[] = {{20, 9}, {40, 25}, {80, 49}};
  for (const auto& r : rows) {
    fs::remove_all(card_root());
    write(one_subfile(block_cell()) + ", \"level\": " + std::to_string(r.level));
    ASSERT_EQ(verify(), TRUE);
    const S32 n = extract(cell_box(0, 0));
    EXPECT_EQ(n, r.points) << r.level;
    const int w = r.level == 20 ? 1 : (r.level == 40 ? 2 : 3);
    // The points are the pixels of the square around the centre, in storage
    // order, each of depth 0 and no bottom type.
    const Box b = cell_box(0, 0, 0.0);
    const double stepLat = (b.latMax - b.latMin) / 256.0;
    for (S32 i = 0; i < n; ++i) {
      EXPECT_EQ(dpt_[i], 0.0F);
      EXPECT_EQ(bt_[i], -1.0F);
    }
    if (n == r.points) {
      // First point: the south-west corner of the square (stored row 127 - w
      // from the south), last point its north-east corner.
      const double south = kMinY + (127 - w + 0.5) * kCell / 256.0, north = kMinY + (127 + w + 0.5) * kCell / 256.0;
      const LatLon first = to_degrees(kMinX + (127 - w + 0.5) * kCell / 256.0, south);
      const LatLon last = to_degrees(kMinX + (127 + w + 0.5) * kCell / 256.0, north);
      EXPECT_NEAR(lat_[0], first.lat, stepLat * 0.05);
      EXPECT_NEAR(lon_[0], first.lon, stepLat * 0.1);
      EXPECT_NEAR(lat_[n - 1], last.lat, stepLat * 0.05);
      EXPECT_NEAR(lon_[n - 1], last.lon, stepLat * 0.1);
    }
  }
}

// With no zero-depth colour (only a symbol of non-zero depths), the border
// pixels and w further inward give points: a frame w + 1 pixels wide.
TEST_F(Shoreline, NoZeroDepthColourGivesTheBorderOnly) {
  const struct {
    int level, w;
  } rows[] = {{20, 1}, {40, 2}, {80, 3}};
  for (const auto& r : rows) {
    fs::remove_all(card_root());
    write(one_subfile(cell(0, kPlain, "[[100, 100, 150, 150, 11]]")) + ", \"level\": " + std::to_string(r.level));
    ASSERT_EQ(verify(), TRUE);
    const int inner = 256 - 2 * (r.w + 1);
    EXPECT_EQ(extract(cell_box(0, 0)), 256 * 256 - inner * inner) << r.level;
  }
}

TEST_F(Shoreline, MarkedBorderAndMarkedPixelsInward) {
  // All marked: nothing.
  write(one_subfile(cell(0, kMarked)) + ", \"level\": 80");
  ASSERT_EQ(verify(), TRUE);
  EXPECT_EQ(extract(cell_box(0, 0)), 0);
  // A plain border pixel followed inward by a marked one gives itself; one
  // followed by one more plain pixel gives two.
  fs::remove_all(card_root());
  write(one_subfile(cell(0, kMarked, "[]", "[[10, 0, 0], [20, 0, 0], [20, 1, 0], [0, 40, 0], [255, 60, 0]]")) +
        ", \"level\": 80");
  ASSERT_EQ(verify(), TRUE);
  EXPECT_EQ(extract(cell_box(0, 0)), 5);
}

TEST_F(Shoreline, BoxLimitsThePoints) {
  write(one_subfile(block_cell()) + ", \"level\": 80");
  ASSERT_EQ(verify(), TRUE);
  // A box of the centre pixel alone (a pixel is about 7e-6 degrees) keeps
  // one point of its 49.
  const LatLon p = to_degrees(kMinX + 127.5 * kCell / 256.0, kMinY + 127.5 * kCell / 256.0);
  const Box b{p.lat - 1e-6, p.lat + 1e-6, p.lon - 1e-6, p.lon + 1e-6};
  EXPECT_EQ(extract(b), 1);
  EXPECT_EQ(ScfSLWrapper.s32NumSLTiles, 1);
  EXPECT_EQ(ScfSLWrapper.s32CellIDArraySL[0], 0);
}

TEST_F(Shoreline, CellsOfABox) {
  write(one_subfile(block_cell()));
  ASSERT_EQ(verify(), TRUE);
  // One point in cell (2, 1): one cell, id 1 * 4 + 2.
  const LatLon p = to_degrees(kMinX + 2 * kCell + 50, kMinY + kCell + 50);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(p.lat, p.lat, p.lon, p.lon), TRUE);
  EXPECT_EQ(ScfSLWrapper.s32NumSLTiles, 1);
  EXPECT_EQ(ScfSLWrapper.s32CellIDArraySL[0], 6);
  EXPECT_EQ(ScfSLWrapper.s32NextSLTiles, 0);
  // The whole grid and more: 16 cells row by row from the south.
  const LatLon sw = to_degrees(kMinX - 500, kMinY - 500), ne = to_degrees(kMinX + 1500, kMinY + 1500);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(sw.lat, ne.lat, sw.lon, ne.lon), TRUE);
  ASSERT_EQ(ScfSLWrapper.s32NumSLTiles, 16);
  for (S32 i = 0; i < 16; ++i) EXPECT_EQ(ScfSLWrapper.s32CellIDArraySL[i], i);
  // A box ending more than a cell west of the grid lists nothing; one ending
  // less than a cell west still lists the first column (truncation toward 0).
  const LatLon far = to_degrees(kMinX - kCell - 20, kMinY + 50);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(far.lat, far.lat, far.lon - 0.001, far.lon), FALSE);
  EXPECT_EQ(ScfSLWrapper.s32NumSLTiles, 0);
  const LatLon near = to_degrees(kMinX - kCell + 20, kMinY + 50);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(near.lat, near.lat, near.lon - 0.001, near.lon), TRUE);
  EXPECT_EQ(ScfSLWrapper.s32NumSLTiles, 1);
  EXPECT_EQ(ScfSLWrapper.s32CellIDArraySL[0], 0);
}

TEST_F(Shoreline, MissingBoundsFileFailsThePreparation) {
  write(one_subfile(block_cell()));
  ASSERT_EQ(verify(), TRUE);
  fs::remove(scmaster("mw20X.bin"));
  const Box b = cell_box(0, 0);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(b.latMin, b.latMax, b.lonMin, b.lonMax), FALSE);
  EXPECT_EQ(ScfSLWrapper.NumIndexBounds, 0);
}

TEST_F(Shoreline, TrailingBlockMovesTheHeader) {
  write(one_subfile(block_cell(), "\"trailing\": true"));
  ASSERT_EQ(verify(), TRUE);
  EXPECT_EQ(extract(cell_box(0, 0)), 9);
  // The mark is read from the last 12 bytes: the header 292 bytes before the end.
  std::vector<U8> file(400, 0);
  std::memcpy(file.data() + 400 - 12, SCF_TRAILING_MARK, 12);
  SCF_SOURCE src{&file, 400, [](void* ctx, S64 off, U8* buf, S32 n) -> BOOLEAN {
                   auto& f = *static_cast<std::vector<U8>*>(ctx);
                   std::memcpy(buf, f.data() + off, static_cast<size_t>(n));
                   return TRUE;
                 }};
  EXPECT_EQ(U_SCFSLWRAPPER_s64HeaderOffset(src), 400 - 292);
  file[399] ^= 1;
  EXPECT_EQ(U_SCFSLWRAPPER_s64HeaderOffset(src), 400 - 24);
  src.size = 291;  // too short for the block: the last 24 bytes
  EXPECT_EQ(U_SCFSLWRAPPER_s64HeaderOffset(src), 291 - 24);
  src.size = 23;
  EXPECT_EQ(U_SCFSLWRAPPER_s64HeaderOffset(src), -1);
}

TEST_F(Shoreline, CellsFoundThroughTwoIndexLevelsAndSeveralSubFiles) {
  // Cells 0 and 5 in sub-file A (two index levels), 10 in B; B's bounds
  // cover only its own cell, so cell 0 is never looked for there.
  write("\"level\": 40, \"subfiles\": [{\"bounds\": [400000, 5000000, 400600, 5000400], \"levels\": 2, \"cells\": [" +
        block_cell() + ", " + cell(5, kMarked, "[]", "[[127, 127, 7]]") +
        "]}, {\"bounds\": [400400, 5000400, 400600, 5000600], \"cells\": [" + cell(10, kMarked, "[]", "[[3, 3, 7]]") +
        "]}]");
  ASSERT_EQ(verify(), TRUE);
  const LatLon sw = to_degrees(kMinX + 1, kMinY + 1), ne = to_degrees(kMinX + 3 * kCell - 1, kMinY + 3 * kCell - 1);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(sw.lat, ne.lat, sw.lon, ne.lon), TRUE);
  // The degree box, turned against the grid, reaches into the fourth row.
  const std::set<S32> listed(ScfSLWrapper.s32CellIDArraySL, ScfSLWrapper.s32CellIDArraySL + ScfSLWrapper.s32NumSLTiles);
  EXPECT_EQ(listed, (std::set<S32>{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}));
  EXPECT_GT(U_SCFSLWRAPPER_s32GetScfTile(0), 0);
  EXPECT_GT(U_SCFSLWRAPPER_s32GetScfTile(5), 0);
  EXPECT_GT(U_SCFSLWRAPPER_s32GetScfTile(10), 0);
  EXPECT_EQ(U_SCFSLWRAPPER_s32GetScfTile(1), 0);
  EXPECT_EQ(U_SCFSLWRAPPER_s32GetScfTile(9), 0);
  // Cell 0: 25 points; cells 5 and 10 their shore pixel alone (marked all round).
  EXPECT_EQ(U_SCFSLWRAPPER_s32GetSL(lat_.data(), lon_.data(), dpt_.data(), bt_.data(), 0, kCapacity), 27);
}

TEST_F(Shoreline, FullBufferEndsTheExtraction) {
  write(one_subfile(block_cell()));
  ASSERT_EQ(verify(), TRUE);
  const Box b = cell_box(0, 0);
  {
    test_support::LogCapture log;
    EXPECT_EQ(extract(b, 100, 100), 0);
    EXPECT_EQ(log.count("max no points reached! exiting!"), 1);
    EXPECT_EQ(dpt_[100], 9.0F);
  }
  {
    test_support::LogCapture log;
    EXPECT_EQ(extract(b, 100, 101), 1);
    EXPECT_EQ(log.count("max no points reached! exiting!"), 1);
    EXPECT_EQ(dpt_[100], 0.0F);
    EXPECT_EQ(dpt_[101], 9.0F);
  }
  {
    test_support::LogCapture log;
    EXPECT_EQ(extract(b, 100, 109), 9);
    EXPECT_EQ(log.count("max no points reached! exiting!"), 1);
  }
  {
    test_support::LogCapture log;
    EXPECT_EQ(extract(b, 100, 110), 9);
    EXPECT_EQ(log.count("max no points reached! exiting!"), 0);
  }
}

// ---- Cards that break the readers' arrays are refused or bounded ----

TEST_F(Shoreline, GridDefinitionsThatCannotServeAreRefused) {
  const struct {
    const char* rest;
    BOOLEAN ok;
  } rows[] = {
      {"\"grid_count\": 18", TRUE},
      {"\"grid_count\": 19", FALSE},
      {"\"grid_count\": 12", FALSE},  // the level-20 grid (index 12) missing
      {"\"grid_count\": 0", FALSE},
      {"\"grid_count\": -3", FALSE},
      {"\"level\": 80, \"grid_count\": 11", TRUE},
      {"\"grid\": {\"min_x\": 400000, \"min_y\": 5000000, \"width\": 0, \"height\": 200, \"cols\": 4, \"rows\": 4}",
       FALSE},
      {"\"grid\": {\"min_x\": 400000, \"min_y\": 5000000, \"width\": 200, \"height\": 0, \"cols\": 4, \"rows\": 4}",
       FALSE},
      {"\"grid\": {\"min_x\": 400000, \"min_y\": 5000000, \"width\": 200, \"height\": 200, \"cols\": 0, \"rows\": 4}",
       FALSE},
      {"\"grid\": {\"min_x\": 400000, \"min_y\": 5000000, \"width\": -200, \"height\": 200, \"cols\": 4, \"rows\": "
       "4}",
       FALSE},
      {"\"grid\": {\"min_x\": 0, \"min_y\": 0, \"width\": 1, \"height\": 1, \"cols\": 65536, \"rows\": 32768}", FALSE},
      {"\"grid\": {\"min_x\": 0, \"min_y\": 0, \"width\": 1, \"height\": 1, \"cols\": 65536, \"rows\": 32767}", TRUE},
      {"\"zone\": 0", FALSE},
      {"\"zone\": 61", FALSE},
      {"\"zone\": 60", TRUE},
  };
  for (const auto& r : rows) {
    fs::remove_all(card_root());
    std::string json = card_json(card_root(), one_subfile(block_cell()) + ", " + r.rest);
    // A later key replaces the default one.
    write_card(card_root(), json);
    test_support::LogCapture log;
    EXPECT_EQ(verify(), r.ok) << r.rest;
    EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), r.ok);
    if (r.ok == FALSE) {
      EXPECT_TRUE(log.contains("card refused")) << r.rest << log.text();
    }
  }
  // A short record of the grid file.
  fs::remove_all(card_root());
  write(one_subfile(block_cell()));
  fs::resize_file(scmaster("mwgrddef.bin"), 4 + 13 * 44 - 1);
  EXPECT_EQ(verify(), FALSE);
}

TEST_F(Shoreline, CellListBoundedBySixtyFour) {
  write(one_subfile(block_cell()) +
        ", \"grid\": {\"min_x\": 400000, \"min_y\": 5000000, \"width\": 20, \"height\": 20, \"cols\": 100, \"rows\": "
        "100}");
  ASSERT_EQ(verify(), TRUE);
  // 8 x 8 cells: all listed.
  const LatLon a = to_degrees(kMinX + 5, kMinY + 5), b = to_degrees(kMinX + 155, kMinY + 155);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(a.lat, b.lat, a.lon, b.lon), TRUE);
  EXPECT_EQ(ScfSLWrapper.s32NumSLTiles, 64);
  // Far more: the first 64, row by row.
  test_support::LogCapture log;
  const LatLon c = to_degrees(kMinX + 1995, kMinY + 1995);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(a.lat, c.lat, a.lon, c.lon), TRUE);
  ASSERT_EQ(ScfSLWrapper.s32NumSLTiles, 64);
  EXPECT_TRUE(log.contains("box holds more than 64 cells"));
  const S32 firstCol = ScfSLWrapper.s32CellIDArraySL[0] % 100;
  for (S32 i = 1; i < 64; ++i) EXPECT_EQ(ScfSLWrapper.s32CellIDArraySL[i], ScfSLWrapper.s32CellIDArraySL[i - 1] + 1);
  EXPECT_EQ(firstCol, 0);
}

TEST_F(Shoreline, SubFileBoundsBoundedByTwenty) {
  std::string extra;
  for (int i = 0; i < 25; ++i) extra += std::string(i == 0 ? "" : ", ") + "[0, 0, 1, 1]";
  write(one_subfile(block_cell()) + ", \"bounds_extra\": [" + extra + "]");
  ASSERT_EQ(verify(), TRUE);
  test_support::LogCapture log;
  EXPECT_EQ(extract(cell_box(0, 0)), 9);
  EXPECT_EQ(ScfSLWrapper.NumIndexBounds, SCF_MAX_SUBFILES);
  EXPECT_TRUE(log.contains("more than 20 sub-files"));
  MNMXCORL bounds[SCF_MAX_SUBFILES];
  std::vector<U8> bytes(21 * 16 + 15, 1);
  EXPECT_EQ(U_SCFSLWRAPPER_s32ParseBounds(bytes.data(), 19 * 16 + 15, bounds), 19);
  EXPECT_EQ(U_SCFSLWRAPPER_s32ParseBounds(bytes.data(), bytes.size(), bounds), 20);
}

// An index walk over a sub-file held in memory.
struct Bytes {
  std::vector<U8> b;
  void i32(S32 v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<U8>(static_cast<U32>(v) >> (8 * k)));
  }
  SCF_SOURCE source() {
    return SCF_SOURCE{this, static_cast<S64>(b.size()), [](void* ctx, S64 off, U8* buf, S32 n) -> BOOLEAN {
                        auto& self = *static_cast<Bytes*>(ctx);
                        if (off < 0 || off + n > static_cast<S64>(self.b.size())) return FALSE;
                        std::memcpy(buf, self.b.data() + off, static_cast<size_t>(n));
                        return TRUE;
                      }};
  }
};

// Records (id, length, bytes) at 0, an index block, the header.
Bytes subfile(S32 perBlock, S32 levels, S32 firstLoc, const std::vector<std::pair<S32, S32>>& index,
              const std::vector<std::pair<S32, S32>>& records) {
  Bytes f;
  for (const auto& [id, len] : records) {
    f.i32(id);
    f.i32(len);
    for (S32 k = 0; k < len && k < 100000; ++k) f.b.push_back(static_cast<U8>(id + k));
  }
  const S32 at = static_cast<S32>(f.b.size());
  for (const auto& [id, loc] : index) {
    f.i32(id);
    f.i32(loc);
  }
  for (S32 v : {256, 256, perBlock, levels, firstLoc == -99 ? at : firstLoc, 1}) f.i32(v);
  return f;
}

TEST_F(Shoreline, IndexWalkBoundedByTheFile) {
  static U8 out[SCF_TILE_BUFFER];
  const std::vector<std::pair<S32, S32>> idx = {{3, 0}, {0x7FFFFFFF, -1}, {0x7FFFFFFF, -1}};
  {
    Bytes f = subfile(2, 1, -99, idx, {{3, 10}, {4, 6}});
    EXPECT_EQ(U_SCFSLWRAPPER_s32FindCell(f.source(), 4, out), 6);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(U_SCFSLWRAPPER_s32FindCell(f.source(), 3, out), 10);
    EXPECT_EQ(U_SCFSLWRAPPER_s32FindCell(f.source(), 2, out), 0);  // below the first entry
    EXPECT_EQ(U_SCFSLWRAPPER_s32FindCell(f.source(), 9, out), 0);  // the walk runs into the index: not a record
  }
  const struct {
    const char* what;
    S32 perBlock, levels, firstLoc;
    std::vector<std::pair<S32, S32>> records;
    S32 want;
  } rows[] = {
      {"good", 2, 1, -99, {{3, 10}, {4, 6}}, 6},
      {"64 entries a block", 64, 1, -99, {{3, 10}, {4, 6}}, 0},  // the block passes the file's end
      {"65 entries a block", 65, 1, -99, {{3, 10}, {4, 6}}, 0},
      {"no entries", 0, 1, -99, {{3, 10}, {4, 6}}, 0},
      {"no levels", 2, 0, -99, {{3, 10}, {4, 6}}, 0},
      {"33 levels", 2, 33, -99, {{3, 10}, {4, 6}}, 0},
      {"index past the end", 2, 1, 100000, {{3, 10}, {4, 6}}, 0},
      {"index before the start", 2, 1, -8, {{3, 10}, {4, 6}}, 0},
      {"record longer than the buffer", 2, 1, -99, {{3, 10}, {4, SCF_TILE_BUFFER + 1}}, 0},
      {"record as long as the buffer", 2, 1, -99, {{3, 10}, {4, SCF_TILE_BUFFER}}, SCF_TILE_BUFFER},
      {"negative length", 2, 1, -99, {{3, -1}, {4, 6}}, 0},
  };
  for (const auto& r : rows) {
    Bytes f = subfile(r.perBlock, r.levels, r.firstLoc, idx, r.records);
    EXPECT_EQ(U_SCFSLWRAPPER_s32FindCell(f.source(), 4, out), r.want) << r.what;
  }
  // A record that claims more bytes than the file holds.
  Bytes f = subfile(2, 1, -99, idx, {{3, 10}, {4, 6}});
  f.b[22] = 200;  // cell 4's length (record at 18): 200
  EXPECT_EQ(U_SCFSLWRAPPER_s32FindCell(f.source(), 4, out), 0);
}

TEST_F(Shoreline, OversizedRecordOnTheCardIsPassedOver) {
  std::string raw(2 * (SCF_TILE_BUFFER + 1), 'a');
  write(one_subfile(block_cell() + ", {\"id\": 1, \"raw\": \"" + raw + "\"}"));
  ASSERT_EQ(verify(), TRUE);
  const LatLon sw = to_degrees(kMinX + 1, kMinY + 1), ne = to_degrees(kMinX + 2 * kCell - 1, kMinY + kCell - 1);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(sw.lat, ne.lat, sw.lon, ne.lon), TRUE);
  test_support::LogCapture log;
  EXPECT_EQ(U_SCFSLWRAPPER_s32GetScfTile(1), 0);
  EXPECT_TRUE(log.contains("record of cell 1 has 67639 bytes, refused"));
  EXPECT_EQ(U_SCFSLWRAPPER_s32GetSL(lat_.data(), lon_.data(), dpt_.data(), bt_.data(), 0, kCapacity), 9);
}

TEST_F(Shoreline, RunLengthCode) {
  const struct {
    std::vector<U8> in;
    std::vector<U8> out;
  } rows[] = {
      {{3, 1, 2, 3}, {1, 2, 3}},
      {{0xFD, 7}, {7, 7, 7}},
      {{0, 9, 2, 5, 6}, {5, 6}},
      {{0x80, 1}, std::vector<U8>(128, 1)},
      {{5, 1, 2}, {1, 2}},  // literal cut by the end of the input
      {{0xFE}, {}},         // a repeat without its byte
  };
  for (const auto& r : rows) {
    U8 out[200];
    const S32 n = U_SCFSLWRAPPER_s32RunLength(r.in.data(), static_cast<S32>(r.in.size()), out, 200);
    ASSERT_EQ(n, static_cast<S32>(r.out.size()));
    EXPECT_EQ(std::vector<U8>(out, out + n), r.out);
  }
  U8 out[5];
  const U8 run[] = {0xFB, 1};  // 5 bytes
  EXPECT_EQ(U_SCFSLWRAPPER_s32RunLength(run, 2, out, 4), -1);
  EXPECT_EQ(U_SCFSLWRAPPER_s32RunLength(run, 2, out, 5), 5);
  const U8 literal[] = {3, 1, 2, 3};
  EXPECT_EQ(U_SCFSLWRAPPER_s32RunLength(literal, 4, out, 2), -1);
  EXPECT_EQ(U_SCFSLWRAPPER_s32RunLength(literal, 4, out, 3), 3);
}

// The image a cell description stands for, built here from the description.
std::vector<U8> expected_image(int fill, const std::vector<std::array<int, 5>>& rects,
                               const std::vector<std::array<int, 3>>& pixels) {
  std::vector<U8> img(SCF_TILE_BYTES, 0);
  const int palette[3][5] = {{7, 254, 128, 1, 0}, {9, 251, 128, 0, 0}, {11, 255, 128, 2, 0}};
  for (const auto& q : palette) {
    for (int k = 0; k < 4; ++k) img[54 + 4 * q[0] + k] = static_cast<U8>(q[1 + k]);
  }
  std::fill(img.begin() + SCF_TILE_HEAD, img.end(), static_cast<U8>(fill));
  for (const auto& r : rects) {
    for (int row = r[1]; row <= r[3]; ++row) {
      for (int col = r[0]; col <= r[2]; ++col) img[SCF_TILE_HEAD + row * 256 + col] = static_cast<U8>(r[4]);
    }
  }
  for (const auto& p : pixels) img[SCF_TILE_HEAD + p[1] * 256 + p[0]] = static_cast<U8>(p[2]);
  return img;
}

// Records compressed by python3-lzo (through the card writer) expand to the
// very image they were made from.
TEST_F(Shoreline, LzoRecordsExpandIdentically) {
  std::vector<std::array<int, 5>> rects = {{0, 0, 255, 10, 9}, {3, 50, 200, 52, 11}, {100, 100, 101, 255, 7}};
  std::vector<std::array<int, 3>> pixels;
  std::string rectText = "[", pixelText = "[";
  for (size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    rectText += (i ? ", [" : "[") + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " + std::to_string(r[2]) +
                ", " + std::to_string(r[3]) + ", " + std::to_string(r[4]) + "]";
  }
  // Scattered pixels of every index 0 to 255, so literals and runs alternate.
  for (int i = 0; i < 3000; ++i) {
    pixels.push_back({(i * 37) % 256, 20 + (i * 11) % 200, (i * 7) % 256});
    pixelText += (i ? ", [" : "[") + std::to_string(pixels.back()[0]) + ", " + std::to_string(pixels.back()[1]) +
                 ", " + std::to_string(pixels.back()[2]) + "]";
  }
  rectText += "]";
  pixelText += "]";
  write(one_subfile(cell(3, kPlain, rectText, pixelText)));
  ASSERT_EQ(verify(), TRUE);
  const Box b = cell_box(3, 0);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(b.latMin, b.latMax, b.lonMin, b.lonMax), TRUE);
  const S32 n = U_SCFSLWRAPPER_s32GetScfTile(3);
  ASSERT_GT(n, 0);
  EXPECT_EQ(ScfSLWrapper.nLengthTileC, n);
  static U8 temp[SCF_TILE_BUFFER], tile[SCF_TILE_BUFFER];
  ASSERT_EQ(U_SCFSLWRAPPER_bExpandCell(ScfSLWrapper.pTileCompressed, n, temp, tile), TRUE);
  const std::vector<U8> want = expected_image(kPlain, rects, pixels);
  EXPECT_EQ(std::vector<U8>(tile, tile + SCF_TILE_BYTES), want);
  // A record cut short, or damaged, is not an image.
  EXPECT_EQ(U_SCFSLWRAPPER_bExpandCell(ScfSLWrapper.pTileCompressed, n - 1, temp, tile), FALSE);
  EXPECT_EQ(U_SCFSLWRAPPER_bExpandCell(ScfSLWrapper.pTileCompressed, 0, temp, tile), FALSE);
}

// An image that expands short of 66614 bytes is passed over: a record of the
// run-length code of one byte fewer.
TEST_F(Shoreline, ShortExpansionIsPassedOver) {
  std::string out;
  const std::string script =
      "import lzo,sys; d=bytes([0x81,0])*((66614-1)//127)+bytes([0x100-((66614-1)%127),0]); "
      "sys.stdout.write(lzo.compress(d,1,False).hex())";
  ASSERT_EQ(test_support::command_output("/usr/bin/python3 -c \"" + script + "\"", &out), 0);
  write(one_subfile(block_cell() + ", {\"id\": 1, \"raw\": \"" + out + "\"}"));
  ASSERT_EQ(verify(), TRUE);
  const LatLon sw = to_degrees(kMinX + 1, kMinY + 1), ne = to_degrees(kMinX + 2 * kCell - 1, kMinY + kCell - 1);
  ASSERT_EQ(U_SHORELINEEXTRACTOR_bPrepareSLTiling(sw.lat, ne.lat, sw.lon, ne.lon), TRUE);
  const S32 n = U_SCFSLWRAPPER_s32GetScfTile(1);
  ASSERT_GT(n, 0);
  static U8 temp[SCF_TILE_BUFFER], tile[SCF_TILE_BUFFER];
  EXPECT_EQ(U_SCFSLWRAPPER_bExpandCell(ScfSLWrapper.pTileCompressed, n, temp, tile), FALSE);
  // Cell 1 would give the border of a plain image; only cell 0's 9 come.
  EXPECT_EQ(U_SCFSLWRAPPER_s32GetSL(lat_.data(), lon_.data(), dpt_.data(), bt_.data(), 0, kCapacity), 9);
}

// Shore pixels in the four corners of a cell lie where PROJ's inverse UTM
// puts those pixels' centres, within 1 cm.
TEST_F(Shoreline, CornerPixelsAgreeWithProj) {
  write(one_subfile(cell(6, kMarked, "[]", "[[0, 0, 7], [255, 0, 7], [0, 255, 7], [255, 255, 7]]")));
  ASSERT_EQ(verify(), TRUE);
  ASSERT_EQ(extract(cell_box(2, 1)), 4);
  const double px = kCell / 256.0;
  const double w = kMinX + 2 * kCell, s = kMinY + kCell;
  // Storage order: the south row first, west to east.
  const double utm[4][2] = {{w + px / 2, s + px / 2},
                            {w + kCell - px / 2, s + px / 2},
                            {w + px / 2, s + kCell - px / 2},
                            {w + kCell - px / 2, s + kCell - px / 2}};
  std::ostringstream in;
  in.precision(12);
  for (const auto& p : utm) in << std::fixed << p[0] << " " << p[1] << "\\n";
  std::string out;
  ASSERT_EQ(test_support::command_output("printf '" + in.str() +
                                             "' | invproj -f %.12f +proj=utm +zone=33 +ellps=WGS84",
                                         &out),
            0);
  std::istringstream lines(out);
  for (int i = 0; i < 4; ++i) {
    double lon = 0, lat = 0;
    ASSERT_TRUE(lines >> lon >> lat) << out;
    const double north = (lat_[i] - lat) * 111320.0;
    const double east = (lon_[i] - lon) * 111320.0 * std::cos(lat * M_PI / 180.0);
    EXPECT_LT(std::hypot(north, east), 0.01) << i;
  }
}

}  // namespace

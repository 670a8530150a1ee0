// The lake package's records: the cell record field by field, skip records
// and the raster walk, the package header, "lakeinfo.txt", and the file
// names, on hand-made bytes and on the generator's packages.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fishspot/CReadGridFile.h"
#include "fishspot/cfs_utm.h"
#include "fishspot_env.h"
#include "support/temp_root.h"

namespace {

using fishspot_test::generate;
using fishspot_test::read_bytes;

TEST(CfsPackage, CellRecordDecodesFieldForField) {
  // Delta and depth are little-endian: 0x34 0x12 reads as 0x1234. In the next nine bytes the low
  // nibble comes first, so 0x21 is plan 1 and prof 2. The 2-bit fields also start at the low end:
  // 0xE4 gives 0, 1, 2, 3 and 0x1B gives 3, 2, 1, 0.
  const U8 record[16] = {0x34, 0x12, 0x78, 0x56, 0x21, 0x43, 0x65, 0x87, 0xA9,
                         0xCB, 0xED, 0x0F, 0x1E, 0xE4, 0x1B, 0xFD};
  const CFishSearch::CCfsData d = CFS_sDecodeCell(record);
  const struct {
    const char* field;
    unsigned got, want;
  } cases[] = {
      {"delta", d.delta, 0x1234},
      {"depth", d.depth, 0x5678},
      {"plan", d.plan, 1},
      {"prof", d.prof, 2},
      {"aspect", d.aspect, 3},
      {"slope", d.slope, 4},
      {"dropoffDist", d.dropoffDist, 5},
      {"shorelineDist", d.shorelineDist, 6},
      {"boatrampDist", d.boatrampDist, 7},
      {"vegetationDist", d.vegetationDist, 8},
      {"shallowDist", d.shallowDist, 9},
      {"deepDist", d.deepDist, 10},
      {"pointsDist", d.pointsDist, 11},
      {"insidebendsDist", d.insidebendsDist, 12},
      {"ledgesDist", d.ledgesDist, 13},
      {"sharpslopeDist", d.sharpslopeDist, 14},
      {"inletsDist", d.inletsDist, 15},
      {"covesDist", d.covesDist, 0},
      {"mainlakeDist", d.mainlakeDist, 14},
      {"region", d.region, 1},
      {"springMorning", d.springMorning, 0},
      {"springMidday", d.springMidday, 1},
      {"springAfternoon", d.springAfternoon, 2},
      {"summerMorning", d.summerMorning, 3},
      {"summerMidday", d.summerMidday, 3},
      {"summerAfternoon", d.summerAfternoon, 2},
      {"autumnMorning", d.autumnMorning, 1},
      {"autumnMidday", d.autumnMidday, 0},
      {"autumnAfternoon", d.autumnAfternoon, 1},  // byte 15's upper six bits set and ignored
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.field;
}

TEST(CfsPackage, SkipRecordCarriesItsDistanceInBytesTwoToFive) {
  // A delta of 0xFFFF marks the skip record. Its distance is the little-endian 0x00011170 = 70000,
  // and the nines behind it must have no effect.
  const U8 record[16] = {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(70000u, CFS_u32SkipDistance(record));
  EXPECT_EQ(CFS_SKIP_DELTA, CFS_sDecodeCell(record).delta);
}

TEST(CfsPackage, HeaderReadsItsFieldsAndASignedWidth) {
  // Two unsigned 32-bit sizes are followed by two signed 16-bit values: 0xFFFF is -1 and 0x8005 is
  // 0x8005 - 0x10000 = -32763. All twelve bytes are needed, so eleven are refused.
  const U8 bytes[12] = {0x10, 0x00, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x05, 0x80};
  CFishSearch::COutputHeader h{};
  ASSERT_TRUE(CFS_bReadOutputHeader(bytes, sizeof bytes, &h));
  EXPECT_EQ(16u, h.compress_filesize);
  EXPECT_EQ(288u, h.uncompress_filesize);
  EXPECT_EQ(-1, h.width);
  EXPECT_EQ(-32763, h.height);
  EXPECT_FALSE(CFS_bReadOutputHeader(bytes, 11, &h));
}

// The walk over a cell file: each placed cell's linear index and depth.
std::vector<std::pair<U64, unsigned>> walk(const std::vector<unsigned char>& file) {
  std::vector<std::pair<U64, unsigned>> out;
  // A zeroed cursor starts before the first record. Skip records only move the position and are
  // not returned, so the list holds real cells alone.
  CFS_CELL_CURSOR cursor{};
  CFishSearch::CCfsData cell{};
  while (CFS_bNextCell(file.data(), file.size(), &cursor, &cell)) out.emplace_back(cursor.position, cell.depth);
  return out;
}

// Gives each test its own folder for the generator's output, which the tests name by host paths.
class CfsPackageFiles : public ::testing::Test {
 protected:
  test_support::TempRoot dir_{test_support::kFolderOnly};
};

TEST_F(CfsPackageFiles, CellsArePlacedByTheirDistancesAndSkipRecords) {
  // 0: delta 0 at the first position; 70005: a gap of 70000 coded as a skip
  // record; 70010: a skip record asked for, with a delta of 1234 ignored.
  const std::string desc = R"({"name": "Gaps", "rows": 400, "cols": 400, "cells": [
      {"pos": 0, "depth": 11}, {"pos": 5, "depth": 12}, {"pos": 70005, "depth": 13},
      {"pos": 70010, "depth": 14, "skip": true, "ignored_delta": 1234}, {"pos": 70010, "depth": 15},
      {"pos": 70011, "depth": 16}, {"pos": 135541, "depth": 17}]})";
  const std::string path = dir_.path() + "/Gaps.dec";
  ASSERT_TRUE(generate("cells", desc, path));
  std::vector<unsigned char> file = read_bytes(path);
  // Seven cells take nine records, because the two gaps coded as skips need one more each. The
  // last gap, 135541 - 70011 = 65530, still fits a plain delta.
  ASSERT_EQ(9u * 16u, file.size());
  // After a skip record the cell's own delta does not count: 70005 plus the skip of 5 is 70010,
  // not 71244. The next cell has delta 0 and shares that position, so positions may repeat but
  // never go back.
  const std::vector<std::pair<U64, unsigned>> want = {{0, 11},     {5, 12},     {70005, 13},  {70010, 14},
                                                      {70010, 15}, {70011, 16}, {135541, 17}};
  EXPECT_EQ(want, walk(file));
  // A part record at the end is not a record.
  file.insert(file.end(), {1, 0, 99, 0, 0, 0, 0});
  EXPECT_EQ(want, walk(file));
  // A skip record with nothing after it ends the data.
  file.resize(9 * 16);
  file.insert(file.end(), {0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(want, walk(file));
  // An empty file has no cell; a skip record's distance of 2^32 - 1 adds up.
  EXPECT_TRUE(walk({}).empty());
  std::vector<unsigned char> far = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  far.resize(32);
  // A vector may not insert a range of itself, as growing would invalidate the iterators, hence
  // the copy.
  const std::vector<unsigned char> twice = far;
  far.insert(far.end(), twice.begin(), twice.end());
  // Each skip is followed by an all-zero record, a cell of depth 0 with delta 0. The second lands
  // at 2 x (2^32 - 1) = 0x1FFFFFFFE, which needs the 64-bit position.
  const std::vector<std::pair<U64, unsigned>> farWant = {{0xFFFFFFFFull, 0}, {0x1FFFFFFFEull, 0}};
  EXPECT_EQ(farWant, walk(far));
}

TEST_F(CfsPackageFiles, GeneratorCellsDecodeFieldForField) {
  // Each nibble field its own value where sixteen allow, each 2-bit field as well.
  const char* const nibbles[] = {"plan",          "prof",        "aspect",          "slope",         "dropoffDist",
                                 "shorelineDist", "boatrampDist", "vegetationDist", "shallowDist",   "deepDist",
                                 "pointsDist",    "insidebendsDist", "ledgesDist",  "sharpslopeDist", "inletsDist",
                                 "covesDist",     "mainlakeDist", "region"};
  const char* const suns[] = {"springMorning", "springMidday",    "springAfternoon", "summerMorning", "summerMidday",
                              "summerAfternoon", "autumnMorning", "autumnMidday",    "autumnAfternoon"};
  // The four rounds show every 2-bit field all of its values, 0 to 3. Among the nibbles only the
  // 17th and 18th repeat the values of the first two, and they lie in other bytes.
  for (int shift = 0; shift < 4; ++shift) {
    // The depth lies above 32767, so reading it as signed would fail. The 252 is 0xFC, the six
    // bits of the last byte above autumnAfternoon, and must not leak into that field.
    std::string cell = R"({"pos": 3, "depth": )" + std::to_string(65000 + shift) + R"(, "unused": 252)";
    for (int i = 0; i < 18; ++i) cell += ", \"" + std::string(nibbles[i]) + "\": " + std::to_string((i + shift) % 16);
    for (int i = 0; i < 9; ++i) cell += ", \"" + std::string(suns[i]) + "\": " + std::to_string((i + shift) % 4);
    const std::string path = dir_.path() + "/one.dec";
    ASSERT_TRUE(generate("cells", R"({"name": "One", "rows": 1, "cols": 9, "cells": [)" + cell + "}]}", path));
    const std::vector<unsigned char> file = read_bytes(path);
    ASSERT_EQ(16u, file.size());
    const CFishSearch::CCfsData d = CFS_sDecodeCell(file.data());
    // The first cell's delta is its distance from position 0.
    EXPECT_EQ(3, d.delta);
    EXPECT_EQ(65000 + shift, d.depth);
    const U8 gotNibbles[] = {d.plan,        d.prof,           d.aspect,     d.slope,          d.dropoffDist,
                             d.shorelineDist, d.boatrampDist, d.vegetationDist, d.shallowDist, d.deepDist,
                             d.pointsDist,  d.insidebendsDist, d.ledgesDist, d.sharpslopeDist, d.inletsDist,
                             d.covesDist,   d.mainlakeDist,   d.region};
    for (int i = 0; i < 18; ++i) EXPECT_EQ((i + shift) % 16, gotNibbles[i]) << nibbles[i] << " " << shift;
    const U8 gotSuns[] = {d.springMorning,   d.springMidday,  d.springAfternoon, d.summerMorning,  d.summerMidday,
                          d.summerAfternoon, d.autumnMorning, d.autumnMidday,    d.autumnAfternoon};
    for (int i = 0; i < 9; ++i) EXPECT_EQ((i + shift) % 4, gotSuns[i]) << suns[i] << " " << shift;
    EXPECT_EQ(0xFC, file[15] & 0xFC);  // the unused bits were set
  }
}

TEST_F(CfsPackageFiles, PackageInflatesToTheInstalledCellFile) {
  // The raster has 30 x 7000 = 210000 places, so 209999 is the very last one and 69999 the last of
  // the tenth row. Both gaps are too wide for a 16-bit delta and need skip records.
  const std::string desc = R"({"name": "Ada", "display": "Ada (Cass) ", "rows": 30, "cols": 7000, "cells": [
      {"pos": 0, "depth": 3, "plan": 4, "autumnAfternoon": 2}, {"pos": 69999, "depth": 40},
      {"pos": 209999, "depth": 41, "region": 4}]})";
  // The card's package and the unit's installed files come from one description, so any difference
  // between them is due to the packing alone.
  ASSERT_TRUE(generate("package", desc, dir_.path() + "/card"));
  ASSERT_TRUE(generate("installed", desc, dir_.path() + "/unit"));
  const std::vector<unsigned char> package = read_bytes(dir_.path() + "/card/Ada/data.cg");
  const std::vector<unsigned char> cells = read_bytes(dir_.path() + "/unit/Ada/Ada.dec");
  CFishSearch::COutputHeader h{};
  ASSERT_TRUE(CFS_bReadOutputHeader(package.data(), package.size(), &h));
  // The compressed size does not include the header in front of it.
  EXPECT_EQ(package.size() - CFS_OUTPUT_HEADER_BYTES, h.compress_filesize);
  EXPECT_EQ(cells.size(), h.uncompress_filesize);
  EXPECT_EQ(7000, h.width);
  EXPECT_EQ(30, h.height);
  std::vector<unsigned char> inflated(h.uncompress_filesize);
  // uncompress takes the buffer's size here and puts the bytes written in its place. A header that
  // gave too small a size would make it fail.
  uLongf size = inflated.size();
  ASSERT_EQ(Z_OK, uncompress(inflated.data(), &size, package.data() + CFS_OUTPUT_HEADER_BYTES, h.compress_filesize));
  EXPECT_EQ(cells, inflated);
  const std::vector<std::pair<U64, unsigned>> want = {{0, 3}, {69999, 40}, {209999, 41}};
  EXPECT_EQ(want, walk(cells));

  S_SingleLakeInfo info{};
  ASSERT_TRUE(CFS_bReadLakeInfoFile(dir_.path() + "/unit/Ada/lakeinfo.txt", &info));
  EXPECT_EQ(7000, info.s32Width);
  EXPECT_EQ(30, info.s32Height);
  // The total counts records of 16 bytes, not cells, so the skip records are in it and it is
  // larger than the three cells placed.
  EXPECT_EQ(static_cast<S32>(cells.size() / 16), info.s32TotalPoints);
  // The blank at the end of the display name is kept.
  EXPECT_STREQ("Ada (Cass) ", info.cLakeName);
  // The description gives no greatest depth, so the value is that of its deepest cell.
  EXPECT_EQ(41, info.s32MaxDepth);
  for (const char* name : {"grid.txt", "preview.bmp", "preview.png"}) {
    EXPECT_FALSE(read_bytes(dir_.path() + "/unit/Ada/" + name).empty()) << name;
    EXPECT_EQ(read_bytes(dir_.path() + "/card/Ada/" + name), read_bytes(dir_.path() + "/unit/Ada/" + name)) << name;
  }
}

TEST_F(CfsPackageFiles, LakeInfoOfTheGeneratorReadsBackAndDepthZeroReadsNineNineNine) {
  const struct {
    // Only a depth of 0 is replaced; -1 and 12345 come through as they are. A reader cannot tell a
    // stored 0 from a stored 999.
    int maxDepth;
    int want;
  } cases[] = {{0, 999}, {1, 1}, {-1, -1}, {999, 999}, {12345, 12345}};
  // The longest name that still leaves room for the terminator, as the next test shows by cutting
  // at 127.
  const std::string name(127, 'L');
  for (const auto& c : cases) {
    const std::string desc = R"({"name": "Mille", "display": ")" + name + R"(", "rows": 7, "cols": 9, "max_depth": )" +
                             std::to_string(c.maxDepth) + R"(, "cells": [{"pos": 1}, {"pos": 80000}]})";
    const std::string path = dir_.path() + "/lakeinfo.txt";
    ASSERT_TRUE(generate("lakeinfo", desc, path));
    const std::vector<unsigned char> bytes = read_bytes(path);
    ASSERT_EQ(CFS_LAKE_INFO_BYTES, bytes.size());
    S_SingleLakeInfo info{};
    ASSERT_TRUE(CFS_bReadLakeInfo(bytes.data(), bytes.size(), &info));
    EXPECT_EQ(9, info.s32Width);
    EXPECT_EQ(7, info.s32Height);
    EXPECT_EQ(3, info.s32TotalPoints);  // a skip record counts
    EXPECT_EQ(name, info.cLakeName);
    EXPECT_EQ(c.want, info.s32MaxDepth) << c.maxDepth;
    // One byte less than the full record is refused instead of being read in part.
    EXPECT_FALSE(CFS_bReadLakeInfo(bytes.data(), bytes.size() - 1, &info));
  }
}

TEST(CfsPackage, LakeNameIsAlwaysTerminated) {
  // No zero byte anywhere: the name has to be ended by the reader, after 127 characters. The depth
  // simply becomes the four bytes 0x41 read as one number.
  std::vector<U8> bytes(CFS_LAKE_INFO_BYTES, 'A');
  S_SingleLakeInfo info{};
  ASSERT_TRUE(CFS_bReadLakeInfo(bytes.data(), bytes.size(), &info));
  EXPECT_EQ(std::string(127, 'A'), info.cLakeName);
  EXPECT_EQ(0x41414141, info.s32MaxDepth);
  EXPECT_FALSE(CFS_bReadLakeInfoFile("/nonexistent/lakeinfo.txt", &info));
}

TEST(CfsPackage, FileNamesAndPathsThroughTheMapping) {
  // The constants are paths on the unit. The expectations with root.path() in front show that the
  // path functions add the folder, so their results can be opened directly.
  EXPECT_STREQ("/usr/torvex/cgresult", pcLakePathOnUnit);
  EXPECT_STREQ("/usr/torvex/cgtest", pcLakeTestPathOnUnit);
  EXPECT_STREQ("lakeinfo.txt", pcLakeInfoFileName);
  EXPECT_STREQ("grid.txt", pcLakeGridFileName);
  EXPECT_STREQ("fish.xml", pcLakeXmlFileName);
  EXPECT_STREQ("preview.bmp", pcLakeBmpFileName);
  EXPECT_STREQ("preview.png", pcLakePngFileName);
  test_support::TempRoot root;
  EXPECT_EQ(root.path() + "/usr/torvex/cgresult/Ada/Ada.dec", CFS_sCellFilePath(pcLakePathOnUnit, "Ada"));
  EXPECT_EQ(root.path() + "/mnt/mmc1/lakes/Mille/data.cg", CFS_sPackageFilePath("/mnt/mmc1/lakes", "Mille"));
  EXPECT_EQ(root.path() + "/usr/torvex/cgtest/Ada/grid.txt",
            CFS_sLakeFilePath(pcLakeTestPathOnUnit, "Ada", pcLakeGridFileName));
}

}  // namespace

namespace {

TEST_F(CfsPackageFiles, TestLakesAndCardReadThroughEveryReader) {
  // dir_ is a plain folder; this second root is the one that unit paths are mapped into, which the
  // readers below need.
  test_support::TempRoot root;
  ASSERT_TRUE(fishspot_test::generate("testlakes", "{}", root.host(pcLakeTestPathOnUnit)));
  for (const char* lake : {"Ada", "Mille"}) {
    const std::string gridPath = std::string(pcLakeTestPathOnUnit) + "/" + lake + "/" + pcLakeGridFileName;
    CReadGridFile::Lake_Data grid{};
    // The grid reader is given the unit path without the root in front, so it has to do the
    // mapping itself.
    ASSERT_TRUE(CReadGridFile().bGetLakeDataFromGrid(gridPath.c_str(), grid)) << lake;
    EXPECT_TRUE(grid.bUtmProjection);
    EXPECT_EQ(15, grid.s32UtmZone);
    EXPECT_EQ(30, grid.s32CellSize);
    const std::vector<unsigned char> package = read_bytes(CFS_sPackageFilePath(pcLakeTestPathOnUnit, lake));
    CFishSearch::COutputHeader h{};
    ASSERT_TRUE(CFS_bReadOutputHeader(package.data(), package.size(), &h));
    EXPECT_EQ(grid.iNumberCols, h.width) << lake;
    EXPECT_EQ(grid.iNumberRows, h.height) << lake;
    std::vector<unsigned char> cells(h.uncompress_filesize);
    uLongf size = cells.size();
    ASSERT_EQ(Z_OK, uncompress(cells.data(), &size, package.data() + CFS_OUTPUT_HEADER_BYTES, h.compress_filesize));
    const auto placed = walk(cells);
    ASSERT_FALSE(placed.empty());
    // Positions never decrease, so checking the last cell is enough to show that all lie inside
    // the raster.
    EXPECT_LT(placed.back().first, static_cast<U64>(h.width) * static_cast<U64>(h.height)) << lake;
  }

  // A card: its list's lower-left corner is the grid's, as the unit converts it.
  const std::string desc = R"({"lakes": [{"name": "Mille", "rows": 250, "cols": 300, "cell_size": 30, "xll": 433015,
      "yll": 5105015, "zone": 15}, {"name": "Ada", "display": "Ada (Cass) ", "rows": 30, "cols": 40, "cell_size": 30,
      "xll": 376015, "yll": 5210015, "zone": -15}]})";
  ASSERT_TRUE(generate("card", desc, root.host("/mnt/mmc0")));
  EXPECT_TRUE(std::filesystem::exists(root.host("/mnt/mmc0/lakes/scqvcg.bin")));
  std::ifstream list(root.host("/mnt/mmc0/lakes/lakelist.txt"));
  std::string line;
  std::vector<std::string> names;
  while (std::getline(list, line)) {
    char name[128] = {};
    double v[8] = {};
    // Nine fields: the name up to the first bar, blanks included, then eight numbers of which the
    // first two are longitude and latitude.
    ASSERT_EQ(9, std::sscanf(line.c_str(), "%127[^|]| %lf | %lf | %lf | %lf | %lf | %lf | %lf | %lf", name, &v[0], &v[1],
                             &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]))
        << line;
    names.emplace_back(name);
    // The list puts a blank between name and bar. The display name already ends in one, so two are
    // expected here.
    const bool ada = names.back() == "Ada (Cass)  ";
    double lat = 0;
    double lon = 0;
    ConvertUTMtoLatLonDouble(ada ? 376015 : 433015, ada ? 5210015 : 5105015, &lat, &lon, ada ? -15 : 15);
    // A millionth of a degree is about 0.1 m on the ground, far below the 30 m cell.
    EXPECT_NEAR(lon, v[0], 1e-6) << line;
    EXPECT_NEAR(lat, v[1], 1e-6) << line;
  }
  // Ada comes first in the list although the description names Mille first. Mille has no display
  // name, so its plain name stands there.
  EXPECT_EQ((std::vector<std::string>{"Ada (Cass)  ", "Mille "}), names);
}

}  // namespace

// The card's grid shift ("LLTRAN.txt"): the header and record parse on
// unterminated bytes, the cell a point selects, the affine rule, the loaded
// cell that serves later points without a read, and every way to no shift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_utm.h"
#include "lakechart_env.h"
#include "support/temp_root.h"

namespace {

// A record: two leading characters, then the thirteen numbers, padded to L.
std::string grid_record(int length, const std::vector<double>& values) {
  std::string text = "R ";
  char number[64];
  for (const double v : values) {
    std::snprintf(number, sizeof number, "%.6f ", v);
    text += number;
  }
  text.resize(static_cast<size_t>(length), ' ');
  return text;
}

std::string grid_header(const std::string& fields) {
  std::string text = fields;
  text.resize(LLTRAN_HEADER_BYTES, ' ');
  return text;
}

// Two columns of 1000 m cells from (0, 0), records of 200 bytes.
constexpr int kL = 200;
const std::vector<double> kCell00 = {0, 0, 1000, 1000, 100, 200, 7, 2, 0.5, -3, 3, 0.25, 99};
const std::vector<double> kCell10 = {0, 1000, 1000, 2000, 0, 1000, 1, 1, 0, 2, 1, 0, 99};
// Its bounds miss every point that selects it.
const std::vector<double> kCell01 = {5000, 0, 6000, 1000, 0, 0, 1, 1, 0, 1, 1, 0, 99};

class GridShift : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(SCFPath, sizeof SCFPath, "%s/", dir_.path().c_str());
    ClearLLTranCell();
  }
  void TearDown() override { ClearLLTranCell(); }

  void write(const std::string& header, const std::vector<std::string>& records) const {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out << header;
    for (const auto& r : records) out << r;
  }
  void write_good() const {
    write(grid_header("2 200 1000 1000 0 0"),
          {grid_record(kL, kCell00), grid_record(kL, kCell01), grid_record(kL, kCell10), grid_record(kL, kCell00)});
  }
  std::string file() const { return dir_.path() + "/LLTRAN.txt"; }

  static void expect_shift(const std::vector<double>& c, double x, double y, const double* point) {
    EXPECT_DOUBLE_EQ((y - c[5]) * c[8] + (x - c[4]) * c[7] + c[6], point[0]) << x << "," << y;
    EXPECT_DOUBLE_EQ((x - c[4]) * c[11] + (y - c[5]) * c[10] + c[9], point[1]) << x << "," << y;
  }

  lakechart_test::FileLayerState state_;
  test_support::TempRoot dir_{test_support::kFolderOnly};
};

TEST_F(GridShift, APointInsideItsCellMovesByTheAffineRule) {
  write_good();
  double point[2] = {300, 400};
  ConvertUTMtoLatLon_grid(point, 1);
  ASSERT_NO_FATAL_FAILURE(expect_shift(kCell00, 300, 400, point));
  // Another cell of the file.
  double upper[2] = {250, 1500};
  ConvertUTMtoLatLon_grid(upper, 1);
  ASSERT_NO_FATAL_FAILURE(expect_shift(kCell10, 250, 1500, upper));
  // The cell's edges count as inside.
  double edge[2] = {0, 1000};
  ConvertUTMtoLatLon_grid(edge, 1);
  ASSERT_NO_FATAL_FAILURE(expect_shift(kCell10, 0, 1000, edge));
}

TEST_F(GridShift, NothingHappensBeforeACellWasLoaded) {
  write_good();
  double point[2] = {300, 400};
  ConvertUTMtoLatLon_grid(point, 0);
  EXPECT_EQ(300, point[0]);
  EXPECT_EQ(400, point[1]);
}

TEST_F(GridShift, ASecondPointInTheLoadedCellReadsNothing) {
  write_good();
  double point[2] = {300, 400};
  ConvertUTMtoLatLon_grid(point, 1);
  ASSERT_NE(300, point[0]);
  std::filesystem::remove(file());
  const int opens = numopen;
  for (const int reload : {0, 1}) {
    double second[2] = {900, 50};
    ConvertUTMtoLatLon_grid(second, reload);
    expect_shift(kCell00, 900, 50, second);
  }
  EXPECT_EQ(opens, numopen);
  // A point of another cell would need the file: it stays.
  double other[2] = {250, 1500};
  ConvertUTMtoLatLon_grid(other, 0);
  EXPECT_EQ(250, other[0]);
  EXPECT_EQ(1500, other[1]);
  EXPECT_EQ(opens + 1, numopen);
  // The loaded cell still serves its points.
  double again[2] = {1, 1};
  ConvertUTMtoLatLon_grid(again, 0);
  expect_shift(kCell00, 1, 1, again);
}

TEST_F(GridShift, PointsOutsideEveryCellOrWithoutTheFileStay) {
  const struct {
    double x, y;
  } outside[] = {
      {-1500, 300},  // column −1
      {300, -1500},  // row −1
      {-500, 300},   // column 0 by truncation, but outside its bounds
      {5000, 300},   // column 5, beyond n
      {300, 9000},   // row 9, beyond n
      {1500, 300},   // a cell whose bounds miss its point
      {2500, 300},   // column 2: a record whose bounds miss it
  };
  write_good();
  for (const auto& p : outside) {
    double point[2] = {p.x, p.y};
    ConvertUTMtoLatLon_grid(point, 1);
    EXPECT_EQ(p.x, point[0]) << p.x << "," << p.y;
    EXPECT_EQ(p.y, point[1]) << p.x << "," << p.y;
  }
  std::filesystem::remove(file());
  ClearLLTranCell();
  double point[2] = {300, 400};
  ConvertUTMtoLatLon_grid(point, 1);
  EXPECT_EQ(300, point[0]);
  EXPECT_EQ(400, point[1]);
}

TEST_F(GridShift, DamagedFilesGiveNoShift) {
  const struct {
    const char* what;
    std::string header;
    std::string record;
  } cases[] = {
      {"cell width 0", grid_header("2 200 0 1000 0 0"), grid_record(200, kCell00)},
      {"cell height negative", grid_header("2 200 1000 -1000 0 0"), grid_record(200, kCell00)},
      {"record longer than the read buffer", grid_header("2 512 1000 1000 0 0"), grid_record(512, kCell00)},
      {"record length 0", grid_header("2 0 1000 1000 0 0"), grid_record(200, kCell00)},
      {"no columns", grid_header("0 200 1000 1000 0 0"), grid_record(200, kCell00)},
      {"header cut short", grid_header("2 200 1000"), grid_record(200, kCell00)},
      {"twelve numbers", grid_header("2 200 1000 1000 0 0"),
       grid_record(200, {0, 0, 1000, 1000, 100, 200, 7, 2, 0.5, -3, 3, 0.25})},
      {"record cut short", grid_header("2 200 1000 1000 0 0"), grid_record(200, kCell00).substr(0, 150)},
  };
  for (const auto& c : cases) {
    ClearLLTranCell();
    write(c.header, {c.record});
    double point[2] = {300, 400};
    ConvertUTMtoLatLon_grid(point, 1);
    EXPECT_EQ(300, point[0]) << c.what;
    EXPECT_EQ(400, point[1]) << c.what;
  }
  // The longest record the buffer holds still works.
  ClearLLTranCell();
  write(grid_header("2 511 1000 1000 0 0"), {grid_record(511, kCell00)});
  double point[2] = {300, 400};
  ConvertUTMtoLatLon_grid(point, 1);
  expect_shift(kCell00, 300, 400, point);
}

TEST(LLTranParse, HeaderFieldsAndTheirBounds) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2 200 1000 1000 0 0", true}, {"2 511 1 1 0 0", true},     {"2 512 1 1 0 0", false},
      {"2 1 1 1 0 0", true},         {"2 0 1 1 0 0", false},      {"2 -5 1 1 0 0", false},
      {"0x10 010 2.5 2.5 -3 4", true}, {"2 200 1000 nan 0 0", false}, {"2 200 inf 1 0 0", false},
      {"99999999999 200 1 1 0 0", false}, {"", false},           {"2 200 1 1 0", false},
  };
  for (const auto& c : cases) {
    LLTRANHEADER h{};
    EXPECT_EQ(c.ok ? 1 : 0, LLTranParseHeader(c.text, std::string(c.text).size(), &h)) << c.text;
  }
  LLTRANHEADER h{};
  ASSERT_EQ(1, LLTranParseHeader("0x10 010 2.5 3.5 -3 4", 21, &h));
  EXPECT_EQ(16, h.n);
  EXPECT_EQ(8, h.L);  // %i reads octal and hex
  EXPECT_EQ(2.5, h.cellWidth);
  EXPECT_EQ(3.5, h.cellHeight);
  EXPECT_EQ(-3, h.xOrigin);
  EXPECT_EQ(4, h.yOrigin);
}

// The parse stops at the bytes it is given, however the memory goes on.
TEST(LLTranParse, UnterminatedBytesEndWhereTheyAreCut) {
  std::string header = "1 10 1 1 0 ";
  header.resize(LLTRAN_HEADER_BYTES, '5');  // the y origin runs to the 100th byte
  const std::string memory = header + std::string(50, '5');
  LLTRANHEADER h{};
  ASSERT_EQ(1, LLTranParseHeader(memory.data(), memory.size(), &h));
  EXPECT_NEAR(std::log10(h.yOrigin), 88.75, 0.01);  // 89 fives, not 139
  ASSERT_EQ(1, LLTranParseHeader(memory.data(), 13, &h));
  EXPECT_EQ(55, h.yOrigin);

  const std::string record = "R 1 2 3 4 5 6 7 8 9 10 11 12 13";
  const std::string follows = record + "99";
  LLTRANCELL cell{};
  ASSERT_EQ(1, LLTranParseRecord(follows.data(), record.size(), &cell));
  EXPECT_EQ(1, cell.xMin);
  EXPECT_EQ(4, cell.yMax);
  EXPECT_EQ(12, cell.C2);
  EXPECT_EQ(13, cell.unused);
  EXPECT_EQ(0, LLTranParseRecord(follows.data(), record.size() - 3, &cell));  // the 13th cut away
  EXPECT_EQ(0, LLTranParseRecord(follows.data(), 2, &cell));
  EXPECT_EQ(0, LLTranParseRecord(follows.data(), LLTRAN_RECORD_MAX + 1, &cell));
}

TEST(LLTranParse, TheRecordOfTheCellHoldingThePoint) {
  const LLTRANHEADER h{3, 40, 10, 20, 100, 200};
  const struct {
    double x, y;
    long offset;  // −1: none
  } cases[] = {
      {100, 200, 100},                 // row 0, column 0
      {125, 200, 100 + 2 * 40},        // column 2
      {105, 245, 100 + (0 + 2 * 3) * 40},
      {130, 200, 100 + 3 * 40},        // column n: not above n
      {140, 200, -1},                  // column 4
      {95, 200, 100},                  // −0.5 truncates to column 0
      {89, 200, -1},                   // −1.1: column −1
      {100, 261, 100 + 3 * 3 * 40},    // row n: not above n
      {100, 281, -1},                  // row 4
      {100, 1e300, -1},
      {NAN, 200, -1},
  };
  for (const auto& c : cases) {
    long offset = -1;
    const int found = LLTranRecordOffset(&h, c.x, c.y, &offset);
    if (c.offset < 0) {
      EXPECT_EQ(0, found) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(1, found) << c.x << "," << c.y;
      EXPECT_EQ(c.offset, offset) << c.x << "," << c.y;
    }
  }
}

}  // namespace

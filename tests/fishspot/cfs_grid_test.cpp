// "grid.txt" as a table of files: line ends, value lengths at their bounds,
// the value last taken, long keys, the projection tokens, a missing file;
// and the generator's grid files with either line end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fishspot/CReadGridFile.h"
#include "fishspot_env.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace {

// The reader gets this path as it stands, while the tests write to root_.host() of it, so both
// have to end at the same file under the temporary root.
constexpr const char* kGridPath = "/usr/torvex/cgtest/Ada/grid.txt";

// The values a record must hold after the reader has gone over `text`. A 0 in a number means that
// its key gave nothing, since the reader clears the numbers before it looks for keys.
struct GridCase {
  const char* what;
  const char* text;
  S32 rows, cols;
  double x, y;
  S32 cell;
  bool utm;
  S32 zone;  // the record starts with zone 7
};

class CfsGrid : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(std::filesystem::path(root_.host(kGridPath)).parent_path()); }
  // Starts the record at 55 and true, so that a 0 or false in the result proves the reader cleared
  // the field; zone 7 and GRS80 are there to be kept.
  CReadGridFile::Lake_Data read(const std::string& text, bool* ok) {
    fishspot_test::write_text(root_.host(kGridPath), text);
    CReadGridFile::Lake_Data d{};
    d.iNumberRows = d.iNumberCols = d.s32CellSize = 55;
    d.dUtmXCenter = d.dUtmYCenter = 55;
    d.bUtmProjection = true;
    d.s32UtmZone = 7;
    d.m_eDatum = CReadGridFile::GRS80;
    CReadGridFile reader;
    *ok = reader.bGetLakeDataFromGrid(kGridPath, d);
    return d;
  }
  test_support::TempRoot root_;
};

TEST_F(CfsGrid, FilesAsATable) {
  // The line end counts towards a value's length, and 3 to 19 characters are taken: "5" with LF is
  // 2, with CR LF 3. A value outside these bounds leaves the last taken one in force, so "120" for
  // the rows also answers for the columns. The comma counts towards the key: g_numberRows has 12
  // characters, so seven X's make 20 and 777 becomes the last value, while eight make 21 and the
  // line is passed over.
  const GridCase cases[] = {
      {"LF single digit not taken", "g_numberRows,5\n", 0, 0, 0, 0, 0, false, 7},
      {"CR LF single digit taken", "g_numberRows,5\r\n", 5, 0, 0, 0, 0, false, 7},
      {"short value reuses the last", "g_numberRows,120\ng_numberCols,5\n", 120, 120, 0, 0, 0, false, 7},
      {"key of 21 skipped", "g_numberRows,120\ng_numberRowsXXXXXXXX,777\ng_numberCols,5\n", 120, 120, 0, 0, 0, false, 7},
      {"key of 20 gives its value", "g_numberRows,120\ng_numberRowsXXXXXXX,777\ng_numberCols,5\n", 120, 777, 0, 0, 0, false, 7},
      {"value of 19 taken", "g_numberRows,000000000000000042\n", 42, 0, 0, 0, 0, false, 7},
      {"value of 20 not taken", "g_numberRows,12\ng_numberCols,0000000000000000042\n", 12, 12, 0, 0, 0, false, 7},
      {"value of 3 taken", "g_numberCols,42\n", 0, 42, 0, 0, 0, false, 7},
      {"line without comma skipped", "g_numberRows 42\ng_numberCols,88\n", 0, 88, 0, 0, 0, false, 7},
      {"centres are whole metres", "g_xllCenter,487123.75\ng_yllCenter,5012345.5\r\n", 0, 0, 487123, 5012345, 0, false, 7},
      {"cell size and projection", "g_cellSize,30\ng_projeciton,+proj=utm +zone=15 +ellps=GRS80\n", 0, 0, 0, 0, 30, true, 15},
      {"projection last on its line", "g_projeciton,+zone=16 +proj=utm\r\n", 0, 0, 0, 0, 0, true, 16},
      {"no zone token keeps the zone", "g_projeciton,+proj=utm +ellps=GRS80\n", 0, 0, 0, 0, 0, true, 7},
      {"another projection", "g_projeciton,+proj=tmerc +zone=3\n", 0, 0, 0, 0, 0, false, 3},
      {"token without '='", "g_projeciton,+proj +zone=4\n", 0, 0, 0, 0, 0, false, 4},
      {"key compared exactly", "g_projection,+proj=utm +zone=9\nG_NUMBERROWS,123\n", 0, 0, 0, 0, 0, false, 7},
      {"missing keys", "", 0, 0, 0, 0, 0, false, 7},
      {"no line end: two characters", "g_cellSize,30", 0, 0, 0, 0, 0, false, 7},
      {"no line end: three characters", "g_cellSize,300", 0, 0, 0, 0, 300, false, 7},
  };
  for (const GridCase& c : cases) {
    bool ok = false;
    const CReadGridFile::Lake_Data d = read(c.text, &ok);
    // Even the empty text must give true: the result says that the file was opened, not that a key
    // was found.
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(c.rows, d.iNumberRows) << c.what;
    EXPECT_EQ(c.cols, d.iNumberCols) << c.what;
    EXPECT_EQ(c.x, d.dUtmXCenter) << c.what;
    EXPECT_EQ(c.y, d.dUtmYCenter) << c.what;
    EXPECT_EQ(c.cell, d.s32CellSize) << c.what;
    EXPECT_EQ(c.utm, d.bUtmProjection) << c.what;
    EXPECT_EQ(c.zone, d.s32UtmZone) << c.what;
    EXPECT_EQ(CReadGridFile::GRS80, d.m_eDatum) << c.what;
  }
}

TEST_F(CfsGrid, MissingFileSaysSoAndLeavesTheRecord) {
  test_support::LogCapture log;
  CReadGridFile::Lake_Data d{};
  // A 9 that survives shows that the reader does not clear the record before it has opened the
  // file.
  d.iNumberRows = 9;
  CReadGridFile reader;
  EXPECT_FALSE(reader.bGetLakeDataFromGrid("/usr/torvex/cgtest/Nowhere/grid.txt", d));
  EXPECT_TRUE(log.contains("LakeGridFile file not found"));
  EXPECT_EQ(9, d.iNumberRows);
}

TEST_F(CfsGrid, InitClearsAllButZoneAndDatum) {
  // The braces fill the members in their declared order, so a member added to or moved in
  // Lake_Data shifts what the checks below compare.
  CReadGridFile::Lake_Data d{5, 6, 7.5, 8.5, 9, true, 15, CReadGridFile::GRS80};
  CReadGridFile().vInitLakeDataRecord(d);
  EXPECT_EQ(0, d.iNumberRows);
  EXPECT_EQ(0, d.iNumberCols);
  EXPECT_EQ(0, d.dUtmXCenter);
  EXPECT_EQ(0, d.dUtmYCenter);
  EXPECT_EQ(0, d.s32CellSize);
  EXPECT_FALSE(d.bUtmProjection);
  EXPECT_EQ(15, d.s32UtmZone);
  EXPECT_EQ(CReadGridFile::GRS80, d.m_eDatum);
}

TEST_F(CfsGrid, GeneratorGridFilesWithEitherLineEnd) {
  // The backslashes are doubled because the text goes into JSON: the description holds a backslash
  // and an n, which become the real line end when the JSON is read.
  for (const char* end : {"\\n", "\\r\\n"}) {
    const std::string desc = R"({"name": "Ada", "rows": 5, "cols": 1234, "xll": 487123.75, "yll": 5012345.5,
        "cell_size": 30, "zone": 15, "line_end": ")" + std::string(end) + R"("})";
    const std::string out = root_.host("/usr/torvex/cgtest");
    ASSERT_TRUE(fishspot_test::generate("package", desc, out));
    CReadGridFile::Lake_Data d{};
    ASSERT_TRUE(CReadGridFile().bGetLakeDataFromGrid(kGridPath, d));
    // "5" with LF is two characters: not taken.
    EXPECT_EQ(std::string(end) == "\\n" ? 0 : 5, d.iNumberRows) << end;
    // "1234" with LF is five characters, inside the bounds, so the columns are read with both line
    // ends.
    EXPECT_EQ(1234, d.iNumberCols);
    EXPECT_EQ(487123, d.dUtmXCenter);
    EXPECT_EQ(5012345, d.dUtmYCenter);
    EXPECT_EQ(30, d.s32CellSize);
    EXPECT_TRUE(d.bUtmProjection);
    EXPECT_EQ(15, d.s32UtmZone);
  }
}

}  // namespace

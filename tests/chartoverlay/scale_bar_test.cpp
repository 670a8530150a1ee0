// The scale-bar tables against GNU units (every label converted to metres
// is the row's length), the table chosen by the distance unit, the scales
// that have a row, and the course-mark distances by scale.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "chartoverlay/t_nav_boat.h"
#include "runtime/h_database.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace scale_bar_cases {

// Checks the scale-bar tables from three sides: against an external converter, for their own
// ratios and order, and through the lookup that reads the distance unit from the database. The
// first two tests walk kTables, and the converter test depends on writing its queries and reading
// the answers in that same order. The lookup test needs its fixture, because the chosen table
// depends on stored database state. The course-mark distances are a separate table, checked
// directly.
struct Table {
  const char* name;
  const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS>* rows;
};
const Table kTables[] = {
    {"ScaleBarKM", &ScaleBarKM},
    {"ScaleBarNM_M", &ScaleBarNM_M},
    {"ScaleBarNM_FT", &ScaleBarNM_FT},
    {"ScaleBarSM", &ScaleBarSM},
};

// The unit as GNU units names it ("nm" is its nanometre, "sm" unknown).
std::string units_name(const ARRAY_OF_STRING_PTRS* table) {
  const std::string english = (*table)[LANGUAGE_ENGLISH];
  if (english == "nm") return "nauticalmile";
  if (english == "sm") return "mile";
  return english;
}

// The shell returns zero only when the program is found and the conversion succeeds, so a missing
// tool leads to a skip instead of a failure.
bool units_installed() { return std::system("units -t '1 m' m >/dev/null 2>&1") == 0; }

TEST(ScaleBarTables, EveryLabelInMetresRoundsToTheRowsLength) {
  if (!units_installed()) GTEST_SKIP() << "oracle GNU units is missing: install the Debian package units";
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string input = dir.path() + "/queries";
  {
    // The stream lives in its own block so that it is flushed and closed before the converter
    // reads the file.
    std::ofstream out(input);
    for (const Table& t : kTables) {
      // Each row becomes two input lines, the quantity and the target unit m, and is answered by
      // one line holding just the number.
      for (const SCALE_BAR_LENGTHS& row : *t.rows) out << row.sNumber << ' ' << units_name(row.sUnits) << "\nm\n";
    }
  }
  const std::string command = "units -t < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<double> metres;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) metres.push_back(std::strtod(line, nullptr));
  ASSERT_EQ(pclose(pipe), 0);
  // A missing or extra answer would shift the later ones onto wrong rows, so the count must match
  // before metres is indexed.
  ASSERT_EQ(metres.size(), 4u * SCALE_BAR_ROWS);
  // k runs on across the tables while i restarts: k = SCALE_BAR_ROWS + 2 is row 2 of the second
  // table, scale 10.
  size_t k = 0;
  for (const Table& t : kTables) {
    for (U32 i = 0; i < SCALE_BAR_ROWS; ++i, ++k) {
      const SCALE_BAR_LENGTHS& row = (*t.rows)[i];
      // Rounding is to the nearest metre: a label of 50 ft is 15.24 m and needs nMeters 15.
      EXPECT_EQ(std::llround(metres[k]), static_cast<long long>(row.nMeters))
          << t.name << " scale " << i + 8 << ": " << row.sNumber << ' ' << (*row.sUnits)[LANGUAGE_ENGLISH];
    }
  }
}

TEST(ScaleBarTables, SecondAndThirdLabelsAreTwiceAndThriceTheFirst) {
  for (const Table& t : kTables) {
    U32 previous = 0;
    for (U32 i = 0; i < SCALE_BAR_ROWS; ++i) {
      const SCALE_BAR_LENGTHS& row = (*t.rows)[i];
      SCOPED_TRACE(testing::Message() << t.name << " scale " << i + 8);
      // strtod gives 0 for text without a number, and 0 would satisfy both ratios below, so it is
      // ruled out here.
      const double one = std::strtod(row.sNumber, nullptr);
      EXPECT_GT(one, 0.0);
      EXPECT_DOUBLE_EQ(std::strtod(row.sNumber2, nullptr), 2 * one);
      // The comparison allows a few units in the last place: "0.3" and 3 * 0.1 differ in the last
      // bit.
      EXPECT_DOUBLE_EQ(std::strtod(row.sNumber3, nullptr), 3 * one);
      EXPECT_GT(row.nMeters, previous) << "the bar grows with the scale";
      previous = row.nMeters;
    }
  }
}

// The unit texts: the narrow English text in the narrow languages, the same
// as big-endian 16-bit units in the Unicode ones.
TEST(ScaleBarTables, UnitTextsAreNarrowOrWideByLanguage) {
  const struct {
    const ARRAY_OF_STRING_PTRS* table;
    const char* text;
  } units[] = {{&nav_units::ft, "ft"}, {&nav_units::sm, "sm"},   {&nav_units::nm, "nm"},
               {&nav_units::m, "m"},   {&nav_units::km, "km"}, {&nav_units::Unknown, "Unknown"}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.text);
    for (U32 lang = 0; lang < LANGUAGE_COUNT; ++lang) {
      const char* s = (*u.table)[lang];
      ASSERT_NE(s, nullptr) << lang;
      // The check relies on the language numbering: the narrow languages come before
      // LANGUAGE_JAPANESE, the wide ones from it on.
      if (lang < LANGUAGE_JAPANESE) {
        EXPECT_STREQ(s, u.text) << lang;
        continue;
      }
      // The length comes from the narrow text, since strlen on the wide one would stop at its
      // leading zero byte. "ft" is expected as 00 66 00 74 00 00.
      const size_t n = std::strlen(u.text);
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(s[2 * i], '\0') << lang;
        EXPECT_EQ(s[2 * i + 1], u.text[i]) << lang;
      }
      EXPECT_EQ(s[2 * n], '\0');
      EXPECT_EQ(s[2 * n + 1], '\0');
    }
  }
}

class ScaleBarRows : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
  }
  void TearDown() override {
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }
};

// The user's distance unit picks the table; scales 8 to 25 have rows, any
// other scale none.
TEST_F(ScaleBarRows, TheDistanceUnitPicksTheTableAndOnlyScalesEightToTwentyFiveHaveRows) {
  struct Case {
    // Signed and wider than U32, so -1 cannot collide with a storable unit.
    S64 suds;  // -1: not set
    const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS>* table;
  } const cases[] = {
      {-1, &ScaleBarSM},           {U_NAUT_MILES_FT, &ScaleBarNM_FT}, {U_NAUT_MILES_M, &ScaleBarNM_M},
      {U_KM, &ScaleBarKM},         {2, &ScaleBarSM},                   {3, &ScaleBarSM},
      {31, &ScaleBarSM},           {34, &ScaleBarSM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suds);
    // Clears the previous case's unit, which an unset case would otherwise inherit.
    H_DATABASE_vInit();
    if (c.suds >= 0) H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), static_cast<U32>(c.suds), P_NORMAL);
    for (S32 s = CHART_SCALE_FINEST; s <= CHART_SCALE_COARSEST; ++s) {
      // Compares addresses, so a row with equal contents in another table does not pass.
      EXPECT_EQ(T_NAV_pGetScaleBarLengths(s), &(*c.table)[static_cast<size_t>(s - 8)]) << s;
    }
    // 7 and 26 border the valid range; INT_MIN would overflow if 8 were subtracted before the
    // range check.
    for (const S32 s : {INT_MIN, -2, 0, 6, 7, 26, 27, INT_MAX}) EXPECT_EQ(T_NAV_pGetScaleBarLengths(s), nullptr) << s;
  }
}

// The distance between course marks: none below scale 8, then 15 feet up to
// 500 miles.
TEST(CourseMarkDistances, TheTableHoldsItsMilesByScale) {
  // Scales 8 to 14 are given in feet and stored in miles: 15 / 5280 is about 0.00284.
  const double feet[] = {15, 30, 60, 160, 330, 724, 1550};
  const double miles[] = {0.5, 1, 2, 4, 8, 15, 30, 60, 130, 215, 500};
  ASSERT_EQ(s_cfDistanceTable.size(), 26u);
  for (size_t s = 0; s < 8; ++s) EXPECT_EQ(s_cfDistanceTable[s], 0.0f) << s;
  for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(s_cfDistanceTable[8 + i], static_cast<float>(feet[i] / 5280)) << i;
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(s_cfDistanceTable[15 + i], static_cast<float>(miles[i])) << i;
  // Written-out quotients, 724 / 5280 and 1550 / 5280, check the stored values without repeating
  // the division above.
  EXPECT_NEAR(s_cfDistanceTable[13], 0.1371212, 1e-7);
  EXPECT_NEAR(s_cfDistanceTable[14], 0.2935606, 1e-7);
}

}  // namespace scale_bar_cases

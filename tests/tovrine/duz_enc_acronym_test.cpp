// The S-57 attribute codes against gdal-data's s57attributes.csv, read at
// test time: every acronym of codes 1-192, 300-304 and 400-402 ("$" read as
// "_") has the csv's code, and none is missing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/tovrine/duz_gdal_csv.h"
#include "tovrine/DuzEncAttributeAcronym.h"

using namespace DuzLib;

namespace {

// Built once, on first use: each DUZ_S57_ACRONYM line of the .inc becomes a map entry of its name
// as text and the enumerator of that name, so the enum's value is what gets compared, not the
// line's code argument.
const std::map<std::string, int>& Ours() {
  static const std::map<std::string, int> table = {
#define DUZ_S57_ACRONYM(name, code) {#name, DuzEncAttributeAcronym_##name},
#include "tovrine/DuzEncAttributeAcronymS57.inc"
#undef DUZ_S57_ACRONYM
  };
  return table;
}

bool Wanted(int code) { return (code >= 1 && code <= 192) || (code >= 300 && code <= 304) || (code >= 400 && code <= 402); }

}  // namespace

TEST(DuzEncAttributeAcronymOracle, EveryS57CodeMatchesGdalData) {
  const std::map<std::string, int> table = duz_test::CsvCodesByAcronym("s57attributes.csv");
  // Stops here, so an absent csv isn't reported as 200 missing codes.
  ASSERT_FALSE(table.empty()) << "gdal-data is not installed";
  std::map<std::string, int> theirs;
  for (const auto& [acronym, code] : table) {
    if (!Wanted(code)) continue;
    std::string name = acronym;
    for (char& ch : name) {
      if (ch == '$') ch = '_';
    }
    theirs[name] = code;
  }
  // 192 + 5 + 3 codes; two acronyms that became the same name would leave fewer.
  EXPECT_EQ(theirs.size(), 200u);
  // Map equality covers names and codes both ways, so an extra entry of ours fails too.
  EXPECT_EQ(Ours(), theirs);
}

TEST(DuzEncAttributeAcronymOracle, NamedCodesAndOurOwn) {
  EXPECT_EQ(DuzEncAttributeAcronym_COLOUR, 75);
  EXPECT_EQ(DuzEncAttributeAcronym_CATREA, 56);
  EXPECT_EQ(DuzEncAttributeAcronym_RESTRN, 131);
  EXPECT_EQ(DuzEncAttributeAcronym__SCALE, 154);
  EXPECT_EQ(DuzEncAttributeAcronym_DRVAL1, 87);
  EXPECT_EQ(DuzEncAttributeAcronym_DRVAL2, 88);
  EXPECT_EQ(DuzEncAttributeAcronym_VALDCO, 174);
  // From here the codes lie outside Wanted's ranges, so the csv comparison doesn't reach them.
  EXPECT_EQ(DuzEncAttributeAcronym_catach, 17000);
  EXPECT_EQ(DuzEncAttributeAcronym_catplt, 50071);
  EXPECT_EQ(DuzEncAttributeAcronym_k_ypos, 65010);
  EXPECT_EQ(DuzEncAttributeAcronym_UNKNOWN, 65535);
  // Two bytes hold UNKNOWN, 65535, only as an unsigned value.
  EXPECT_EQ(sizeof(DuzEncAttributeAcronym), 2u);
}

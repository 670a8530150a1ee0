// The named S-57 attribute values: every list holds exactly the values its
// attribute is drawn from, among them every value gdal-data's tables (read
// at test time) list for that attribute.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tovrine/duz_gdal_csv.h"
#include "tovrine/DuzS57Values.h"

using namespace DuzLib;

namespace {

// Checks the enumerators declared through a header macro against two sources: ranges written out
// in the test and the CSV rows of gdal-data. DUZ_S57_VALUE_LISTS is expanded into S57ValueList
// records of attribute acronym, variable name and name/number pairs, and two of the tests loop
// over those records. Range strings and CSV rows are turned into sets of integers first, so both
// comparisons are by number. The remaining test uses the constants directly, which ties names to
// numbers.
struct S57ValueList {
  std::string attribute;
  std::string variable;
  std::vector<std::pair<std::string, int>> enumerators;
};

// Exactly what the header declares, list by list.
const std::vector<S57ValueList>& DeclaredValueLists() {
// #name keeps the enumerator's spelling while the second name is evaluated, so each pair holds the
// text beside the compiled value.
#define DUZ_TEST_S57_ROW(name, value) {#name, name},
// values is itself a macro that takes the row macro as its argument. A list added in the header
// therefore reaches the tests by itself, but it also needs a row in the expected table below.
#define DUZ_TEST_S57_LIST(acronym, variable, values) {#acronym, #variable, {values(DUZ_TEST_S57_ROW)}},
  static const std::vector<S57ValueList> lists = {DUZ_S57_VALUE_LISTS(DUZ_TEST_S57_LIST)};
#undef DUZ_TEST_S57_LIST
#undef DUZ_TEST_S57_ROW
  return lists;
}

// "1,4-6" → {1, 4, 5, 6}.
std::set<int> S57Values(const std::string& ranges) {
  std::set<int> out;
  std::stringstream in(ranges);
  std::string part;
  while (std::getline(in, part, ',')) {
    const auto dash = part.find('-');
    // Without a dash, substr(0, npos) takes the whole part, so "8" gives 8 to 8 and "4-6" gives 4
    // to 6. Text that is not a number makes std::stoi throw.
    const int from = std::stoi(part.substr(0, dash));
    const int to = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
    for (int v = from; v <= to; ++v) out.insert(v);
  }
  return out;
}

// gdal-data's code of each acronym in one table.
std::map<std::string, int> GdalCodes(const std::vector<std::vector<std::string>>& rows) {
  std::map<std::string, int> out;
  for (const auto& f : rows) {
    // Column 0 is the code and column 2 the acronym. Rows without a code are skipped because
    // std::stoi throws on an empty string.
    if (f.size() >= 3 && !f[0].empty()) out[f[2]] = std::stoi(f[0]);
  }
  return out;
}

}  // namespace

// The values each list names, as the value lists are published; CATCAN's
// are 1 transportation, 2 drainage, 3 irrigation.
TEST(DuzS57Oracle, ValueListsNameThePublishedValues) {
  const std::map<std::string, std::string> expected = {
      {"COLOUR", "1-13"},  {"BCNSHP", "1-7"},   {"BUISHP", "5-9"},
      {"BOYSHP", "1-8"},   {"CATAIR", "1-6,8"}, {"CATACH", "1-10"},
      {"CATBRG", "1-12"},  {"CATBUA", "1-6"},   {"CATCBL", "1,3-6"},
      {"CATCAN", "1-3"},   {"CATCAM", "1-4"},   {"CATCHP", "1"},
      {"CATCOA", "1-11"},  {"CATCTR", "1-7"},   {"CATCON", "1-2"},
      {"CATCOV", "1-2"},   {"CATCRN", "2-5"},   {"CATDAM", "1-3"},
      {"CATLIT", "1,4-20"}, {"CATOBS", "1-10"}, {"CATREA", "1,4-10,12,14,18-26"},
      {"CATSLC", "1-17"},  {"CATWRK", "1-5"},   {"CONDTN", "1-5"},
      {"LITVIS", "1-8"},   {"NATSUR", "1-9,11,14,17,18"}, {"RESTRN", "1-27"},
      {"TOPSHP", "1-33"},  {"WATLEV", "1-7"},   {"EXPSOU", "1-3"},
  };
  // The loop walks the declared lists, so it would not notice an expected attribute that has no
  // list; the size check does.
  ASSERT_EQ(DeclaredValueLists().size(), expected.size());
  for (const S57ValueList& list : DeclaredValueLists()) {
    SCOPED_TRACE(list.variable);
    ASSERT_EQ(expected.count(list.attribute), 1u) << list.attribute;
    std::set<int> ours;
    // Starting from 0 makes 1 the lowest value accepted. The strict rise also catches a repeated
    // number, which the set would swallow.
    int previous = 0;
    // The prefix runs up to and including the first underscore, so ColourValue_White gives
    // "ColourValue_". front() needs a list with at least one enumerator.
    const std::string prefix = list.enumerators.front().first.substr(0, list.enumerators.front().first.find('_') + 1);
    for (const auto& [name, value] : list.enumerators) {
      EXPECT_GT(value, previous) << name << ": values rise, each once";
      previous = value;
      ours.insert(value);
      EXPECT_EQ(name.rfind(prefix, 0), 0u) << name << " does not share the list's prefix " << prefix;
      EXPECT_GT(name.size(), prefix.size()) << name;
    }
    EXPECT_EQ(ours, S57Values(expected.at(list.attribute)));
  }
}

// Values named in the rules, spot-checked by name.
TEST(DuzS57Oracle, NamedValuesHaveTheirNumbers) {
  // The set comparison above would still pass if two names traded numbers, so these checks fix the
  // pairing itself.
  EXPECT_EQ(ColourValue_White, 1);
  EXPECT_EQ(ColourValue_Red, 3);
  EXPECT_EQ(ColourValue_Green, 4);
  EXPECT_EQ(ColourValue_Yellow, 6);
  EXPECT_EQ(ColourValue_Orange, 11);
  EXPECT_EQ(ColourValue_Pink, 13);
  EXPECT_EQ(CatobsValue_SnagStump, 1);
  EXPECT_EQ(CatobsValue_FoulArea, 6);
  EXPECT_EQ(CatobsValue_Boom, 10);
  EXPECT_EQ(CatWrkValue_NonDangerousWreck, 1);
  EXPECT_EQ(CatWrkValue_DangerousWreck, 2);
  EXPECT_EQ(CatWrkValue_DistributedRemainsWreck, 3);
  EXPECT_EQ(CatWrkValue_MastWreck, 4);
  EXPECT_EQ(CatWrkValue_HullSuperstructureWreck, 5);
  EXPECT_EQ(WatlevValue_WaterSubmergedHigh, 1);
  EXPECT_EQ(WatlevValue_AlwaysDry, 2);
  EXPECT_EQ(WatlevValue_AlwaysUnderWater, 3);
  EXPECT_EQ(WatlevValue_CoversUncovers, 4);
  EXPECT_EQ(WatlevValue_Awash, 5);
  EXPECT_EQ(ExpsouValue_WithinRangeDepthArea, 1);
  EXPECT_EQ(ExpsouValue_ShoalerRangeDepthArea, 2);
  EXPECT_EQ(ExpsouValue_DeeperRangeDepthArea, 3);
  EXPECT_EQ(CatcanValue_Transportation, 1);
  EXPECT_EQ(CatcanValue_Irrigation, 3);
  // 8 comes after the gap at 7 in "1-6,8", so this number does not follow from the place in the
  // list.
  EXPECT_EQ(CatairValues_EmergencyAirfield, 8);
  EXPECT_EQ(CatlitValue_DirectionalFunction, 1);
  EXPECT_EQ(CatlitValue_LeadingLight, 4);
  EXPECT_EQ(CatreaValue_MilitaryArea, 9);
}

// Every value gdal-data lists for an attribute is named by its list (the
// lists may name values of a later edition that gdal-data lacks).
TEST(DuzS57Oracle, ValueListsCoverGdalDatasValues) {
  const auto attributes = duz_test::GdalCsvRows("s57attributes.csv");
  const auto values = duz_test::GdalCsvRows("s57expectedinput.csv");
  // The skip returns from the test, so the tables are dereferenced below only when both were read.
  if (!attributes || !values) {
    GTEST_SKIP() << "gdal-data's s57attributes.csv or s57expectedinput.csv is not installed in "
                 << duz_test::kGdalDataDir << ": the S-57 value lists cannot be checked (install gdal-data)";
  }
  const std::map<std::string, int> codes = GdalCodes(*attributes);
  std::map<int, std::set<int>> listed;
  for (const auto& f : *values) {
    if (f.size() >= 2 && !f[0].empty() && !f[1].empty()) listed[std::stoi(f[0])].insert(std::stoi(f[1]));
  }
  for (const S57ValueList& list : DeclaredValueLists()) {
    SCOPED_TRACE(list.attribute);
    ASSERT_EQ(codes.count(list.attribute), 1u) << "not an S-57 attribute";
    // Indexing with [] yields an empty set for a code without rows, which the next line reports as
    // a failure.
    const std::set<int>& theirs = listed[codes.at(list.attribute)];
    EXPECT_FALSE(theirs.empty());
    std::set<int> ours;
    for (const auto& row : list.enumerators) ours.insert(row.second);
    for (const int v : theirs) EXPECT_EQ(ours.count(v), 1u) << "value " << v << " is not named";
  }
}

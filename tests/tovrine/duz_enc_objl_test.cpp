// The S-57 object class codes the engine names, against gdal-data's
// s57objectclasses.csv read at test time: each acronym has the csv's code.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/tovrine/duz_gdal_csv.h"
#include "tovrine/DuzEncObjl.h"

using namespace DuzLib;

TEST(DuzEncObjlOracle, EveryNamedClassMatchesGdalData) {
  const std::map<std::string, int> theirs =
      duz_test::CsvCodesByAcronym("/usr/share/gdal/s57objectclasses.csv");
  ASSERT_GT(theirs.size(), 150u);

  const std::map<std::string, int> ours = {
#define DUZ_ENC_OBJL_ENTRY(name, code) {#name, DuzEncObjl_##name},
      DUZ_ENC_OBJL_CLASSES(DUZ_ENC_OBJL_ENTRY)
#undef DUZ_ENC_OBJL_ENTRY
  };
  EXPECT_EQ(ours.size(), 25u);
  for (const auto& [acronym, code] : ours) {
    ASSERT_TRUE(theirs.count(acronym)) << acronym << " is not an S-57 object class";
    EXPECT_EQ(code, theirs.at(acronym)) << acronym;
  }
  EXPECT_EQ(DuzEncObjl_None, 0xFFFF);
  EXPECT_EQ(sizeof(DuzEncObjl), 2u);
}

// The S-57 object class codes the engine names, against gdal-data's
// s57objectclasses.csv read at test time: each acronym has the csv's code.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tovrine/duz_gdal_csv.h"
#include "tovrine/DuzEncObjl.h"

using namespace DuzLib;

// The check runs one way, from the engine's names to the csv: a class only the csv has passes
// unnoticed, unless it is in the list of needed names further down.
TEST(DuzEncObjlOracle, EveryNamedClassMatchesGdalData) {
  const std::map<std::string, int> theirs = duz_test::CsvCodesByAcronym("s57objectclasses.csv");
  if (theirs.empty()) {
    GTEST_SKIP() << "gdal-data's s57objectclasses.csv is not installed in " << duz_test::kGdalDataDir
                 << ": the S-57 object class codes cannot be checked (install the Debian package gdal-data)";
  }
  // A table cut short would otherwise show up below as engine names wrongly reported as unknown.
  ASSERT_GT(theirs.size(), 150u) << "the table was not read whole";

  // Each entry pairs the name's text with its enumerator, so BRIDGE gives {"BRIDGE",
  // DuzEncObjl_BRIDGE}; the macro's own code argument is unused, and the enum's value is what gets
  // compared.
  const std::vector<std::pair<std::string, int>> ours = {
#define DUZ_ENC_OBJL_ENTRY(name, code) {#name, DuzEncObjl_##name},
      DUZ_ENC_OBJL_CLASSES(DUZ_ENC_OBJL_ENTRY)
#undef DUZ_ENC_OBJL_ENTRY
  };
  std::set<std::string> acronyms;
  std::set<int> codes;
  for (const auto& [acronym, code] : ours) {
    SCOPED_TRACE(acronym);
    // Stops the test here, since at() on the next line throws for a missing acronym.
    ASSERT_EQ(theirs.count(acronym), 1u) << "not an S-57 object class";
    EXPECT_EQ(code, theirs.at(acronym));
    EXPECT_TRUE(acronyms.insert(acronym).second) << "named twice";
    EXPECT_TRUE(codes.insert(code).second) << "code named twice";
  }
  // The classes the engine's own rules name.
  for (const char* needed : {"BRIDGE", "CTNARE", "LIGHTS", "PIPOHD", "BOYLAT", "DEPARE", "DEPCNT", "DRGARE",
                             "OBSTRN", "UWTROC", "UNSARE", "WRECKS", "SOUNDG", "DAYMAR", "TOPMAR", "COALNE",
                             "LNDARE", "RESARE", "SLCONS"}) {
    EXPECT_EQ(acronyms.count(needed), 1u) << needed;
  }
  // 0xFFFF is the largest value two unsigned bytes hold.
  EXPECT_EQ(DuzEncObjl_None, 0xFFFF);
  EXPECT_EQ(sizeof(DuzEncObjl), 2u);
}

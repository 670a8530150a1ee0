// The kit's port sections: a chart's own section at its header's offset, a
// ".BP2" file from its first byte, and every check of the format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory_charts.h"
#include "support/port_section.h"
#include "vc2_writer.h"
#include "vendorkit/bp_ports.h"

namespace {

using Site = test_support::PortSite;

// The default mask 0x2 has just bit 1, the English pages, without which a section is refused.
std::vector<std::uint8_t> section(const std::vector<Site>& sites, std::uint16_t languages = 0x2) {
  return test_support::port_section(sites, languages);
}

// A one-map chart with the section appended and named in its header.
std::vector<std::uint8_t> chart_with(const std::vector<std::uint8_t>& ports) {
  // The section goes behind a complete chart, so nothing already in the chart has to move.
  vc2::Chart chart;
  chart.maps.push_back(vc2::map_at(0, 0, 1000, 1000, 16));
  chart.maps.back().layers.push_back(vc2::Layer{62, 26, 0, {}});
  std::vector<std::uint8_t> b = vc2::write(chart);
  // Taken before the insert: the old end of the file is where the section will start.
  const auto at = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), ports.begin(), ports.end());
  // The word at 8 must take the new total size, so it is written after the insert. The word at 28
  // takes the section's offset, the one that ch2_LoadBluePagesDirectory looks up.
  vc2::put32(b, 8, static_cast<std::uint32_t>(b.size()));
  vc2::put32(b, 28, at);
  return b;
}

// The second site has the lowest x the format allows, half a turn west. One less is refused, which
// a case of the broken sections relies on.
const std::vector<Site> kSites = {{1000, 2000, 7, 1, "Harbour"}, {-20038300, 15433198, 9, 5, "Tide gauge"}};

// Gives each test an empty table and a scope for its charts. Nothing is loaded beforehand, since
// the tests differ in where the section lies and whether it can be read at all.
class PortTableTest : public ::testing::Test {
 protected:
  memory_charts::Scope charts_;
  BPTABLE table_{};

  // Sets the table up from nothing and returns the read's own code, so callers can also expect a
  // refusal. A read that jumps back fails the check here; a section cut short has to be read
  // without this helper.
  ERRORCODE load(int id, SINT status, UINT32 address) {
    EXPECT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
    EXPECT_EQ(bp_SetBluePagesStatus(&table_, status, address), VENDOR_OK);
    ERRORCODE code = 0;
    EXPECT_TRUE(memory_charts::guarded([&] { code = bp_ReadBPTableAddr(&table_, id); }));
    return code;
  }
};

TEST_F(PortTableTest, ChartSectionFoundThroughItsDirectory) {
  const int id = charts_.add(chart_with(section(kSites)));
  BPDIRECTORY2 dir{};
  UINT32 address = 0;
  // The way to a chart's own section: load the directory by chart id, take the address from it,
  // hand that address to the status, then read the table.
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(ch2_LoadBluePagesDirectory(id, &dir), VENDOR_OK); }));
  ASSERT_EQ(ch2_GetBluePagesAddress(&dir, &address, 1), VENDOR_OK);
  // Addresses are asked for by number from 1, and this directory has just the one.
  EXPECT_EQ(ch2_GetBluePagesAddress(&dir, &address, 2), VENDOR_ERR_ARGUMENT);
  ASSERT_EQ(load(id, BP_STATUS_IN_CHART, address), VENDOR_OK);
  ASSERT_EQ(table_.iNoOfSites, 2);
  EXPECT_EQ(table_.aSites[0].slX, 1000);
  EXPECT_EQ(table_.aSites[0].iCode, 7);
  EXPECT_STREQ(table_.aSites[0].acName, "Harbour");
  EXPECT_EQ(table_.aSites[1].slX, -20038300);
  EXPECT_EQ(table_.aSites[1].slY, 15433198);
  EXPECT_EQ(table_.aSites[1].iQualifier, TIDE_STATION);
  // The table keeps the chart's id because later calls go back to the chart for a site's kind and
  // point.
  EXPECT_EQ(table_.iChartId, id);
}

TEST_F(PortTableTest, ChartWithoutSectionHasNoAddress) {
  vc2::Chart chart;
  chart.maps.push_back(vc2::map_at(0, 0, 100, 100, 16));
  chart.maps.back().layers.push_back(vc2::Layer{62, 26, 0, {}});
  const int id = charts_.add(vc2::write(chart));
  BPDIRECTORY2 dir{};
  UINT32 address = 0;
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(ch2_LoadBluePagesDirectory(id, &dir), VENDOR_ERR_NOT_FOUND); }));
  // A directory whose load failed can still be asked, and answers VENDOR_ERR_NOT_FOUND again. The
  // missing section is thus an ordinary result, unlike the VENDOR_ERR_FORMAT for an offset that
  // leaves no room.
  EXPECT_EQ(ch2_GetBluePagesAddress(&dir, &address, 1), VENDOR_ERR_NOT_FOUND);
}

TEST_F(PortTableTest, SectionOutsideTheFileIsRefused) {
  std::vector<std::uint8_t> b = chart_with(section(kSites));
  vc2::put32(b, 28, static_cast<std::uint32_t>(b.size() - 15));  // 15 bytes left: one short of a header
  const int id = charts_.add(b);
  BPDIRECTORY2 dir{};
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(ch2_LoadBluePagesDirectory(id, &dir), VENDOR_ERR_FORMAT); }));
  std::vector<std::uint8_t> c = chart_with(section(kSites));
  // These last 16 bytes are the tail of the last site's name field, not a header, and the
  // directory still loads. It checks only that a header would fit; the magic and the rest are left
  // to bp_ReadBPTableAddr.
  vc2::put32(c, 28, static_cast<std::uint32_t>(c.size() - 16));  // exactly a header
  const int id2 = charts_.add(c);
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(ch2_LoadBluePagesDirectory(id2, &dir), VENDOR_OK); }));
}

TEST_F(PortTableTest, Bp2FileIsASectionFromItsFirstByte) {
  // Bits 1 and 4 declare English and German, so 4 can be chosen below while 5 is refused.
  const int id = charts_.add(section(kSites, 0x2 | 0x10));
  ASSERT_EQ(load(id, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_EQ(table_.iNoOfSites, 2);
  EXPECT_EQ(bp_SetLanguage(&table_, 4), VENDOR_OK);
  EXPECT_EQ(table_.iLanguage, 4);
  // No Spanish pages: refused, German kept.
  EXPECT_EQ(bp_SetLanguage(&table_, 5), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(table_.iLanguage, 4);
  // Numbers that no section can declare get the same VENDOR_ERR_NOT_FOUND as a language this
  // section merely lacks.
  EXPECT_EQ(bp_SetLanguage(&table_, 0), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(bp_SetLanguage(&table_, 6), VENDOR_ERR_NOT_FOUND);
  // The first language and the last one a table can name.
  EXPECT_EQ(bp_SetLanguage(&table_, 1), VENDOR_OK);
  EXPECT_EQ(table_.iLanguage, 1);
  // Bit 5 is the highest a section may set. The languages between may be missing: 1 and 5 alone
  // make a good section.
  const int last = charts_.add(section(kSites, 0x2 | 0x20));
  ASSERT_EQ(load(last, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_EQ(bp_SetLanguage(&table_, BP_MAX_LANGUAGE), VENDOR_OK);
  EXPECT_EQ(table_.iLanguage, BP_MAX_LANGUAGE);
}

TEST_F(PortTableTest, StatusMustNameWhereTheSectionLies) {
  ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
  // After a reset the table belongs to no chart, and its language is English, the one each valid
  // section must have.
  EXPECT_EQ(table_.iChartId, -1);
  EXPECT_EQ(table_.iLanguage, 1);
  for (SINT status : {0, 1, 4}) EXPECT_EQ(bp_SetBluePagesStatus(&table_, status, 0), VENDOR_ERR_ARGUMENT) << status;
  // A section in a file of its own starts at the first byte, so an address other than 0
  // contradicts the status and is refused.
  EXPECT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 16), VENDOR_ERR_ARGUMENT);
  // A read before any status is refused.
  EXPECT_EQ(bp_ReadBPTableAddr(&table_, 0), VENDOR_ERR_ARGUMENT);
}

TEST_F(PortTableTest, BrokenSectionsLeaveNoSites) {
  struct CASE {
    const char* what;
    std::size_t at;  // byte patched
    std::uint8_t value;
    ERRORCODE expected;
  };
  // Each case changes one byte of a good section. The language mask at 8 must have bit 1 and may
  // have bits 2 to 5: 0x10 lacks bit 1, 0x03 adds bit 0, 0x42 adds bit 6, and 0x3E is the full
  // set. The kind is byte 10 of a 40-byte site record and runs from 1 to 6. The second x ends in
  // the low byte 0x64, so 0x63 makes it one less.
  const CASE cases[] = {
      {"magic", 3, 'Q', VENDOR_ERR_FORMAT},
      {"version", 4, 2, VENDOR_ERR_FORMAT},
      {"English pages missing", 8, 0x10, VENDOR_ERR_FORMAT},
      {"language 0", 8, 0x03, VENDOR_ERR_FORMAT},
      {"language 6", 8, 0x42, VENDOR_ERR_FORMAT},
      {"languages 1 to 5", 8, 0x3E, VENDOR_OK},
      {"kind 0", 16 + 10, 0, VENDOR_ERR_FORMAT},
      {"kind 6", 16 + 10, 6, VENDOR_OK},
      {"kind 7", 16 + 10, 7, VENDOR_ERR_FORMAT},
      {"x one past the half turn", 16 + 40, 0x63, VENDOR_ERR_FORMAT},  // -20038300 becomes -20038301
  };
  for (const CASE& c : cases) {
    std::vector<std::uint8_t> b = section(kSites);
    b[c.at] = c.value;
    const int id = charts_.add(b);
    EXPECT_EQ(load(id, BP_STATUS_BP2, 0), c.expected) << c.what;
    // A refused section leaves a count of 0 and not the sites that were good: the bad x is in the
    // second record, yet the first site isn't kept either.
    EXPECT_EQ(table_.iNoOfSites, c.expected == VENDOR_OK ? 2 : 0) << c.what;
  }
}

TEST_F(PortTableTest, NameWithoutTerminatorIsRefused) {
  std::vector<Site> sites = kSites;
  // The name field has 28 bytes and must contain the closing zero. 28 letters fill it with no zero
  // left, while 27 letters and the zero just fit.
  sites[0].name = std::string(28, 'N');
  const int id = charts_.add(section(sites));
  EXPECT_EQ(load(id, BP_STATUS_BP2, 0), VENDOR_ERR_FORMAT);
  sites[0].name = std::string(27, 'N');
  const int id2 = charts_.add(section(sites));
  EXPECT_EQ(load(id2, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_EQ(std::strlen(table_.aSites[0].acName), 27u);
}

TEST_F(PortTableTest, SiteCountBoundAt200) {
  // One below, at and one above the limit. 201 sites are refused outright, not cut to the first
  // 200.
  for (const std::size_t n : {std::size_t{199}, std::size_t{200}, std::size_t{201}}) {
    // The sites are identical copies, so a section may repeat a position, code and name.
    std::vector<Site> sites(n, Site{5, 6, 1, 4, "Town"});
    const int id = charts_.add(section(sites));
    EXPECT_EQ(load(id, BP_STATUS_BP2, 0), n <= 200 ? VENDOR_OK : VENDOR_ERR_FORMAT) << n;
    EXPECT_EQ(table_.iNoOfSites, n <= 200 ? static_cast<SINT>(n) : 0) << n;
  }
}

TEST_F(PortTableTest, SectionCutShortJumpsBack) {
  std::vector<std::uint8_t> b = section(kSites);
  // Every field still there is good, but the last site record is one byte short. Reading past the
  // end of a file jumps back to the guard and doesn't return VENDOR_ERR_FORMAT, so callers need
  // the guard as well as the code.
  b.resize(b.size() - 1);
  const int id = charts_.add(b);
  ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
  ASSERT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_FALSE(memory_charts::guarded([&] { bp_ReadBPTableAddr(&table_, id); }));
}

// ---- The site walk ----

// One of each kind a section holds, in an order that mixes them.
const std::vector<Site> kKinds = {{100, 1, 1, TOWN, "Town"},          {200, 2, 2, PORT, "Port"},
                                  {300, 3, 3, TIDE_STATION, "Tide"},  {400, 4, 4, POINT_OF_INTEREST, "Spot"},
                                  {500, 5, 5, CURRENT_STATION, "Flow"}, {600, 6, 6, LAKE_POND, "Pond"},
                                  {700, 7, 7, PORT, "Quay"}};

// Adds a loaded section of seven sites to the table fixture. x rises by 100 from site to site, so
// a point read back tells which site it came from.
class SiteWalkTest : public PortTableTest {
 protected:
  // No filter is set here on purpose: the first test checks that a table just read has no sites to
  // walk until one is.
  void SetUp() override {
    id_ = charts_.add(section(kKinds));
    ASSERT_EQ(load(id_, BP_STATUS_BP2, 0), VENDOR_OK);
  }
  // The walk's kinds and x, read through the kit as a caller does.
  std::vector<std::pair<SINT, SLONG>> walk() {
    // Counts j from 0 up to the number of sites, which suits only the generic filter. Under a kind
    // filter the count and the codes part ways: for PORT the count is 2 but the codes are 1 and 6.
    std::vector<std::pair<SINT, SLONG>> out;
    EXPECT_TRUE(memory_charts::guarded([&] {
      for (SINT j = 0; j < bp_GetNumberOfSites(&table_); ++j) {
        SINT qualifier = -1;
        POINT pt{0, 0};
        EXPECT_EQ(bp_GetSiteQualifier(&table_, j, &qualifier), VENDOR_OK) << j;
        EXPECT_EQ(bp_GetPortCoord(&table_, j, &pt), VENDOR_OK) << j;
        out.emplace_back(qualifier, pt.x);
      }
    }));
    return out;
  }
  int id_ = -1;
};

TEST_F(SiteWalkTest, TheGenericFilterWalksEverySiteInTheSectionsOrder) {
  EXPECT_EQ(bp_GetNumberOfSites(&table_), 0) << "no filter set yet";
  ASSERT_EQ(bp_SetSiteFilters(&table_, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_OK);
  // The count follows from the filter and not from the read: the same table gave 0 two lines
  // earlier.
  ASSERT_EQ(bp_GetNumberOfSites(&table_), 7);
  std::vector<std::pair<SINT, SLONG>> expected;
  for (const Site& s : kKinds) expected.emplace_back(s.kind, s.x);
  EXPECT_EQ(walk(), expected);
  // The point's y as well.
  POINT pt{0, 0};
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(bp_GetPortCoord(&table_, 6, &pt), VENDOR_OK); }));
  EXPECT_EQ(pt.y, 7);
}

// A kind filter takes the sites of that kind: their number, and their codes
// (places in the section) as the nearest-site search lists them, each with
// its kind and point; the origin lies nearest the first site, so the list
// keeps the section's order.
TEST_F(SiteWalkTest, AKindFilterTakesThatKindOnly) {
  struct CASE {
    SINT kind;
    std::vector<SINT> codes;
    std::vector<std::pair<SINT, SLONG>> sites;
  };
  // A kind that no site has, such as HUT or PARK, is still a good filter: it is accepted, counts 0
  // and gives an empty list.
  const CASE cases[] = {
      {PORT, {1, 6}, {{PORT, 200}, {PORT, 700}}},
      {TIDE_STATION, {2}, {{TIDE_STATION, 300}}},
      {CURRENT_STATION, {4}, {{CURRENT_STATION, 500}}},
      {HUT, {}, {}},
      {PARK, {}, {}},
  };
  for (const CASE& c : cases) {
    ASSERT_EQ(bp_SetSiteFilters(&table_, c.kind, ALL_SITES, nullptr), VENDOR_OK) << c.kind;
    EXPECT_EQ(bp_GetNumberOfSites(&table_), static_cast<SINT>(c.codes.size())) << c.kind;
    SINT list[BP_MAX_SITES + 1] = {};
    ASSERT_EQ(bp_GetClosestPortCodes(&table_, 0, 0, list, BP_MAX_SITES), VENDOR_OK) << c.kind;
    EXPECT_EQ(std::vector<SINT>(list + 1, list + 1 + list[0]), c.codes) << c.kind;
    std::vector<std::pair<SINT, SLONG>> sites;
    ASSERT_TRUE(memory_charts::guarded([&] {
      // The points are read by code, the site's place in the section. Counting 0 and 1 for the two
      // ports would ask for the town at 0, which this filter refuses.
      for (const SINT code : c.codes) {
        SINT qualifier = -1;
        POINT pt{0, 0};
        EXPECT_EQ(bp_GetSiteQualifier(&table_, code, &qualifier), VENDOR_OK) << code;
        EXPECT_EQ(bp_GetPortCoord(&table_, code, &pt), VENDOR_OK) << code;
        sites.emplace_back(qualifier, pt.x);
      }
    }));
    EXPECT_EQ(sites, c.sites) << c.kind;
  }
}

TEST_F(SiteWalkTest, FiltersOutsideTheKindsOrSourcesAreRefusedAndEmptyTheWalk) {
  struct CASE {
    SINT kind, source;
  };
  for (const CASE c : {CASE{VOID_QUALIFIER, ALL_SITES}, CASE{GENERIC_SITE + 1, ALL_SITES}, CASE{-1, ALL_SITES},
                       CASE{GENERIC_SITE, ALL_SITES - 1}, CASE{GENERIC_SITE, ALL_SITES + 1}, CASE{GENERIC_SITE, -1}}) {
    // A good filter is set before each bad one, so the count of 0 shows that the refused call
    // emptied the walk; the earlier filter does not stay in force.
    ASSERT_EQ(bp_SetSiteFilters(&table_, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_OK);
    EXPECT_EQ(bp_SetSiteFilters(&table_, c.kind, c.source, nullptr), VENDOR_ERR_ARGUMENT) << c.kind << " " << c.source;
    EXPECT_EQ(bp_GetNumberOfSites(&table_), 0) << c.kind << " " << c.source;
  }
  EXPECT_EQ(bp_SetSiteFilters(nullptr, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetNumberOfSites(nullptr), 0);
}

TEST_F(SiteWalkTest, ATableNeverReadHasNoSitesToWalk) {
  BPTABLE fresh{};
  ASSERT_EQ(bp_ResetBPTable(&fresh), VENDOR_OK);
  // With no section read there is nothing to filter, so the filter is refused however good its
  // arguments. A table must be read first and filtered afterwards.
  EXPECT_EQ(bp_SetSiteFilters(&fresh, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(bp_GetNumberOfSites(&fresh), 0);
}

// Codes the filter does not take (sites of another kind, codes before the
// first site and past the last) are refused.
TEST_F(SiteWalkTest, SitesOutsideTheWalkAreRefusedWithNothingWritten) {
  ASSERT_EQ(bp_SetSiteFilters(&table_, PORT, ALL_SITES, nullptr), VENDOR_OK);
  // With PORT set, the codes 1 and 6 are taken. 0, 2, 3 and 5 are sites of another kind, 7 is one
  // past the last, and -1 and BP_MAX_SITES lie outside the section.
  for (const SINT j : {-1, 0, 2, 3, 5, 7, BP_MAX_SITES}) {
    // Odd starting values, which no site here has, would show a write made before the refusal.
    SINT qualifier = 77;
    POINT pt{55, 66};
    EXPECT_EQ(bp_GetSiteQualifier(&table_, j, &qualifier), VENDOR_ERR_ARGUMENT) << j;
    EXPECT_EQ(bp_GetPortCoord(&table_, j, &pt), VENDOR_ERR_ARGUMENT) << j;
    EXPECT_EQ(qualifier, 77) << j;
    EXPECT_EQ(pt.x, 55) << j;
    EXPECT_EQ(pt.y, 66) << j;
  }
  SINT qualifier = 0;
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(bp_GetSiteQualifier(&table_, 1, &qualifier), VENDOR_OK); }));
  EXPECT_EQ(qualifier, PORT);
  EXPECT_EQ(bp_GetSiteQualifier(&table_, 0, nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetPortCoord(&table_, 0, nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetSiteQualifier(nullptr, 0, &qualifier), VENDOR_ERR_ARGUMENT);
}

TEST_F(SiteWalkTest, ASiteIsReadFromTheChartSoAChartGoneJumpsBack) {
  // The filter is set while the chart id is still good, so code 0 passes the filter and the calls
  // below get as far as reading the chart.
  ASSERT_EQ(bp_SetSiteFilters(&table_, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_OK);
  // The same table pointed at a chart id the reads do not know.
  table_.iChartId = id_ + 1000;
  SINT qualifier = 0;
  // The kind and the point are fetched from the chart at each call, not kept from the read. A
  // chart must stay available for as long as its table is walked, and the calls need a guard
  // because a failed read jumps back and returns no code.
  EXPECT_FALSE(memory_charts::guarded([&] { bp_GetSiteQualifier(&table_, 0, &qualifier); }));
  POINT pt{0, 0};
  EXPECT_FALSE(memory_charts::guarded([&] { bp_GetPortCoord(&table_, 0, &pt); }));
}

}  // namespace

// The kit's port sections: a chart's own section at its header's offset, a
// ".BP2" file from its first byte, and every check of the format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory_charts.h"
#include "vc2_writer.h"
#include "vendorkit/bp_ports.h"

namespace {

struct Site {
  std::int32_t x, y;
  std::uint16_t code;
  std::uint8_t kind;
  std::string name;
};

std::vector<std::uint8_t> section(const std::vector<Site>& sites, std::uint16_t languages = 0x2) {
  std::vector<std::uint8_t> b(16, 0);
  std::memcpy(b.data(), "TVKP", 4);
  vc2::put16(b, 4, 1);
  vc2::put16(b, 6, static_cast<std::uint16_t>(sites.size()));
  vc2::put16(b, 8, languages);
  for (const Site& s : sites) {
    const std::size_t at = b.size();
    b.resize(at + 40, 0);
    vc2::put32(b, at, static_cast<std::uint32_t>(s.x));
    vc2::put32(b, at + 4, static_cast<std::uint32_t>(s.y));
    vc2::put16(b, at + 8, s.code);
    b[at + 10] = s.kind;
    std::memcpy(b.data() + at + 12, s.name.data(), std::min<std::size_t>(s.name.size(), 28));
  }
  return b;
}

// A one-map chart with the section appended and named in its header.
std::vector<std::uint8_t> chart_with(const std::vector<std::uint8_t>& ports) {
  vc2::Chart chart;
  chart.maps.push_back(vc2::map_at(0, 0, 1000, 1000, 16));
  chart.maps.back().layers.push_back(vc2::Layer{62, 26, 0, {}});
  std::vector<std::uint8_t> b = vc2::write(chart);
  const auto at = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), ports.begin(), ports.end());
  vc2::put32(b, 8, static_cast<std::uint32_t>(b.size()));
  vc2::put32(b, 28, at);
  return b;
}

const std::vector<Site> kSites = {{1000, 2000, 7, 1, "Harbour"}, {-20038300, 15433198, 9, 5, "Tide gauge"}};

class PortTableTest : public ::testing::Test {
 protected:
  memory_charts::Scope charts_;
  BPTABLE table_{};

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
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(ch2_LoadBluePagesDirectory(id, &dir), VENDOR_OK); }));
  ASSERT_EQ(ch2_GetBluePagesAddress(&dir, &address, 1), VENDOR_OK);
  EXPECT_EQ(ch2_GetBluePagesAddress(&dir, &address, 2), VENDOR_ERR_ARGUMENT);
  ASSERT_EQ(load(id, BP_STATUS_IN_CHART, address), VENDOR_OK);
  ASSERT_EQ(table_.iNoOfSites, 2);
  EXPECT_EQ(table_.aSites[0].slX, 1000);
  EXPECT_EQ(table_.aSites[0].iCode, 7);
  EXPECT_STREQ(table_.aSites[0].acName, "Harbour");
  EXPECT_EQ(table_.aSites[1].slX, -20038300);
  EXPECT_EQ(table_.aSites[1].slY, 15433198);
  EXPECT_EQ(table_.aSites[1].iQualifier, TIDE_STATION);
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
  EXPECT_EQ(ch2_GetBluePagesAddress(&dir, &address, 1), VENDOR_ERR_NOT_FOUND);
}

TEST_F(PortTableTest, SectionOutsideTheFileIsRefused) {
  std::vector<std::uint8_t> b = chart_with(section(kSites));
  vc2::put32(b, 28, static_cast<std::uint32_t>(b.size() - 15));  // 15 bytes left: one short of a header
  const int id = charts_.add(b);
  BPDIRECTORY2 dir{};
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(ch2_LoadBluePagesDirectory(id, &dir), VENDOR_ERR_FORMAT); }));
  std::vector<std::uint8_t> c = chart_with(section(kSites));
  vc2::put32(c, 28, static_cast<std::uint32_t>(c.size() - 16));  // exactly a header
  const int id2 = charts_.add(c);
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(ch2_LoadBluePagesDirectory(id2, &dir), VENDOR_OK); }));
}

TEST_F(PortTableTest, Bp2FileIsASectionFromItsFirstByte) {
  const int id = charts_.add(section(kSites, 0x2 | 0x10));
  ASSERT_EQ(load(id, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_EQ(table_.iNoOfSites, 2);
  EXPECT_EQ(bp_SetLanguage(&table_, 4), VENDOR_OK);
  EXPECT_EQ(table_.iLanguage, 4);
  // No Spanish pages: refused, German kept.
  EXPECT_EQ(bp_SetLanguage(&table_, 5), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(table_.iLanguage, 4);
  EXPECT_EQ(bp_SetLanguage(&table_, 0), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(bp_SetLanguage(&table_, 6), VENDOR_ERR_NOT_FOUND);
}

TEST_F(PortTableTest, StatusMustNameWhereTheSectionLies) {
  ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
  EXPECT_EQ(table_.iChartId, -1);
  EXPECT_EQ(table_.iLanguage, 1);
  for (SINT status : {0, 1, 4}) EXPECT_EQ(bp_SetBluePagesStatus(&table_, status, 0), VENDOR_ERR_ARGUMENT) << status;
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
    EXPECT_EQ(table_.iNoOfSites, c.expected == VENDOR_OK ? 2 : 0) << c.what;
  }
}

TEST_F(PortTableTest, NameWithoutTerminatorIsRefused) {
  std::vector<Site> sites = kSites;
  sites[0].name = std::string(28, 'N');
  const int id = charts_.add(section(sites));
  EXPECT_EQ(load(id, BP_STATUS_BP2, 0), VENDOR_ERR_FORMAT);
  sites[0].name = std::string(27, 'N');
  const int id2 = charts_.add(section(sites));
  EXPECT_EQ(load(id2, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_EQ(std::strlen(table_.aSites[0].acName), 27u);
}

TEST_F(PortTableTest, SiteCountBoundAt200) {
  for (const std::size_t n : {std::size_t{199}, std::size_t{200}, std::size_t{201}}) {
    std::vector<Site> sites(n, Site{5, 6, 1, 4, "Town"});
    const int id = charts_.add(section(sites));
    EXPECT_EQ(load(id, BP_STATUS_BP2, 0), n <= 200 ? VENDOR_OK : VENDOR_ERR_FORMAT) << n;
    EXPECT_EQ(table_.iNoOfSites, n <= 200 ? static_cast<SINT>(n) : 0) << n;
  }
}

TEST_F(PortTableTest, SectionCutShortJumpsBack) {
  std::vector<std::uint8_t> b = section(kSites);
  b.resize(b.size() - 1);
  const int id = charts_.add(b);
  ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
  ASSERT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 0), VENDOR_OK);
  EXPECT_FALSE(memory_charts::guarded([&] { bp_ReadBPTableAddr(&table_, id); }));
}

}  // namespace

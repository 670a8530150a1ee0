// The kit's port services by site code: the nearest sites, names, the
// services tree and its texts, other data, external files and service data;
// and a section whose extras break their format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory_charts.h"
#include "support/port_extras.h"
#include "vendorkit/bp_ports.h"

namespace port_services_test {

using test_support::PortItem;
using test_support::PortSite;
using test_support::PortToken;

// Four sites along the equator and one just west of 180 degrees.
const std::vector<PortSite> kSites = {{1000, 0, 11, PORT, "Harbour"},
                                      {5000, 0, 12, TIDE_STATION, "Gauge"},
                                      {3000, 0, 13, PORT, "Quay"},
                                      {-1000, 0, 14, PORT, "Marina West"},
                                      {20038000, 0, 15, CURRENT_STATION, "Dateline flow"}};

// One list of items per site, in the order of kSites, so a list's place is its site's code. Site 0
// carries something of each sort, site 2 a single service, and sites 1, 3 and 4 nothing, which the
// lookups must answer with BP_NOT_PRESENT. It is returned by value, so a test can spoil its own
// copy.
std::vector<std::vector<PortItem>> items() {
  using namespace test_support;
  // Each service pair reads {service, principal}, with 0 for a service that is itself a principal:
  // {11, 10} puts 11 under 10. A principal must come before its sub-services, or reading the tree
  // fails with VENDOR_ERR_FORMAT.
  return {
      {services_item({{10, 0}, {11, 10}, {12, 10}, {20, 0}, {30, 0}, {31, 30}}), other_data_item("Tel.", "+44 1234 5678"),
       other_data_item("Fax", "+44 1234 0000"), extern_file_item(1, "a\\b.htm"), service_data_item(215, 4242, 7),
       service_data_item(215, 4343, 8)},
      {},
      {services_item({{20, 0}})},
      {},
      {},
  };
}

// Service 30 has no English text; German texts for 10 and 20 only.
const std::vector<PortToken> kTokens = {{10, 1, "Fuel"}, {11, 1, "Diesel"}, {12, 1, "Petrol"}, {20, 1, "Bait & Tackle"},
                                        {31, 1, "Crane"}, {10, 4, "Kraftstoff"}, {20, 4, "Koeder"}};

// Loads the five-site section with its extras into table_ before each test. Tests that need
// another section call load() again, which resets the same table.
class PortServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bit n of the mask declares language n, so 0x2 | 0x10 declares 1 and 4, the two languages
    // kTokens has texts in. Without bit 4 the switch to German would be refused.
    id_ = charts_.add(test_support::port_section_with(kSites, items(), kTokens, 0x2 | 0x10));
    ASSERT_EQ(load(id_), VENDOR_OK);
    // The filter comes after the read because a table never read refuses one with
    // VENDOR_ERR_NOT_FOUND. The generic kind lets the nearest-site search see all five sites.
    ASSERT_EQ(bp_SetSiteFilters(&table_, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_OK);
  }
  // Reset, status, read: the order matters, since a read with no status set is refused. The
  // section is a file of its own here, hence the address 0. A read that jumps back fails the
  // EXPECT_TRUE, so a section meant to jump can't be loaded through this helper.
  ERRORCODE load(int id) {
    EXPECT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
    EXPECT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 0), VENDOR_OK);
    ERRORCODE code = 0;
    EXPECT_TRUE(memory_charts::guarded([&] { code = bp_ReadBPTableAddr(&table_, id); }));
    return code;
  }
  // Returns the codes found, without the count that the kit puts in list[0]; the codes themselves
  // start at list[1]. An array for n codes therefore needs n + 1 elements.
  std::vector<SINT> closest(SLONG x, SLONG y, SINT n) {
    SINT list[BP_MAX_SITES + 1];
    // The fill pattern is no possible code, so the element after the last code shows whether the
    // search wrote too far. With five sites at most, that element lies well inside the array.
    std::memset(list, 0xAB, sizeof list);
    EXPECT_EQ(bp_GetClosestPortCodes(&table_, x, y, list, n), VENDOR_OK);
    EXPECT_LE(list[0], n);
    EXPECT_EQ(list[list[0] + 1], static_cast<SINT>(0xABABABAB)) << "nothing written past the count";
    return std::vector<SINT>(list + 1, list + 1 + list[0]);
  }
  memory_charts::Scope charts_;
  BPTABLE table_{};
  int id_ = -1;
};

TEST_F(PortServicesTest, ClosestCodesComeNearestFirstUpToTheCountAsked) {
  struct CASE {
    SLONG x;
    SINT n;
    std::vector<SINT> codes;
  };
  // From x = 4100 the distances are 900 to site 1, 1100 to site 2 and 3100 to site 0, hence {1, 2,
  // 0}. In the dateline case a full turn is 40076600 and the plain difference 40076000, which
  // leaves 600 the short way round. Asking for more codes than there are sites simply lists those
  // there are.
  const CASE cases[] = {
      {0, 5, {0, 3, 2, 1, 4}},        // 1000 and -1000 tie: the section's order
      {0, 2, {0, 3}},
      {0, 1, {0}},
      {4100, 3, {1, 2, 0}},
      {-20038000, 1, {4}},             // across 180 degrees the dateline site is 600 m away
      {0, BP_MAX_SITES, {0, 3, 2, 1, 4}},
  };
  for (const CASE& c : cases) EXPECT_EQ(closest(c.x, 0, c.n), c.codes) << c.x << " " << c.n;
}

TEST_F(PortServicesTest, ClosestCodesTakeOnlyTheKindFiltered) {
  ASSERT_EQ(bp_SetSiteFilters(&table_, PORT, ALL_SITES, nullptr), VENDOR_OK);
  // The gauge, site 1, is nearest at 100 but is no port. The ports follow at 1900, 3900 and 5900.
  // Codes stay places in the section and are not renumbered within the filtered kind.
  EXPECT_EQ(closest(4900, 0, 5), (std::vector<SINT>{2, 0, 3}));
  ASSERT_EQ(bp_SetSiteFilters(&table_, TIDE_STATION, ALL_SITES, nullptr), VENDOR_OK);
  // The dateline site is far nearer but is a current station. The gauge is still found almost half
  // a turn away, so the search sets no limit on distance.
  EXPECT_EQ(closest(-20000000, 0, 1), (std::vector<SINT>{1}));
  ASSERT_EQ(bp_SetSiteFilters(&table_, TOWN, ALL_SITES, nullptr), VENDOR_OK);
  EXPECT_EQ(closest(0, 0, 5), std::vector<SINT>{}) << "success with a count of 0";
  // The point of a listed code reads back.
  ASSERT_EQ(bp_SetSiteFilters(&table_, PORT, ALL_SITES, nullptr), VENDOR_OK);
  POINT pt{0, 0};
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(bp_GetPortCoord(&table_, 2, &pt), VENDOR_OK); }));
  EXPECT_EQ(pt.x, 3000);
}

TEST_F(PortServicesTest, ClosestCodesRefuseABadCountOrATableNeverRead) {
  // Room for a count and BP_MAX_SITES + 1 codes, so the array would hold even the largest count
  // tried below.
  SINT list[BP_MAX_SITES + 2] = {};
  for (const SINT n : {0, -1, BP_MAX_SITES + 1}) {
    EXPECT_EQ(bp_GetClosestPortCodes(&table_, 0, 0, list, n), VENDOR_ERR_ARGUMENT) << n;
  }
  EXPECT_EQ(bp_GetClosestPortCodes(&table_, 0, 0, nullptr, 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetClosestPortCodes(nullptr, 0, 0, list, 1), VENDOR_ERR_ARGUMENT);
  // The arguments are good here and only the read is lacking, which gives VENDOR_ERR_NOT_FOUND
  // instead of VENDOR_ERR_ARGUMENT.
  BPTABLE fresh{};
  ASSERT_EQ(bp_ResetBPTable(&fresh), VENDOR_OK);
  EXPECT_EQ(bp_GetClosestPortCodes(&fresh, 0, 0, list, 1), VENDOR_ERR_NOT_FOUND);
}

TEST_F(PortServicesTest, NamesByCodeWhateverTheFilterCutToTheRoomGiven) {
  // Site 3 is a port, so this filter leaves it out, yet its name is still given. bp_GetPortCoord
  // differs: it refuses a code that the filter does not take.
  ASSERT_EQ(bp_SetSiteFilters(&table_, TIDE_STATION, ALL_SITES, nullptr), VENDOR_OK);
  char name[176];
  ASSERT_EQ(bp_GetPortName(&table_, 3, name, sizeof name), VENDOR_OK);
  EXPECT_STREQ(name, "Marina West");
  // "Marina West" is 11 bytes: 12 hold it whole, 11 cut its last letter.
  ASSERT_EQ(bp_GetPortName(&table_, 3, name, 12), VENDOR_OK);
  EXPECT_STREQ(name, "Marina West");
  ASSERT_EQ(bp_GetPortName(&table_, 3, name, 11), VENDOR_OK);
  EXPECT_STREQ(name, "Marina Wes");
  ASSERT_EQ(bp_GetPortName(&table_, 3, name, 1), VENDOR_OK);
  EXPECT_STREQ(name, "");
  // Five sites have the codes 0 to 4, so 5 is the first code past the end.
  for (const SINT code : {-1, 5, BP_MAX_SITES}) EXPECT_EQ(bp_GetPortName(&table_, code, name, 8), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetPortName(&table_, 0, name, 0), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetPortName(&table_, 0, nullptr, 8), VENDOR_ERR_ARGUMENT);
}

// The tree of principal services with their sub-services, and their texts.
TEST_F(PortServicesTest, ServicesFormATreeWithTextsInThePageLanguage) {
  BPSERVICETREE tree{};
  BPSERVICELIST principal{}, sub{};
  std::vector<std::string> lines;
  // The first call fills the tree from the section, and the next two pick their lists out of that
  // tree without needing the table. A failed ASSERT inside the lambda leaves only the lambda; the
  // test is still marked failed, but the checks after it run too.
  ASSERT_TRUE(memory_charts::guarded([&] {
    ASSERT_EQ(bp_GetPortBPServices(&table_, 0, &tree, 100), VENDOR_OK);
    ASSERT_EQ(bp_GetPortPrincipalServices(&tree, &principal, 100), VENDOR_OK);
    for (SINT i = 0; i < principal.iNoOfServices; ++i) {
      char text[88];
      const ERRORCODE code = bp_GetToken(&table_, principal.aiService[i], text, sizeof text);
      // Service 30 is in the tree without an English text. BP_NO_TEXT is thus an ordinary answer
      // that a caller must expect for a listed service, not a sign of a broken section.
      lines.push_back(code == BP_NO_TEXT ? "(none)" : text);
      ASSERT_EQ(bp_GetPortSubServices(&tree, principal.aiService[i], &sub, 100), VENDOR_OK);
      for (SINT k = 0; k < sub.iNoOfServices; ++k) {
        ASSERT_EQ(bp_GetToken(&table_, sub.aiService[k], text, sizeof text), VENDOR_OK);
        lines.push_back(std::string("  ") + text);
      }
    }
  }));
  // Three principals (10, 20, 30) and three sub-services (11, 12, 31) are counted together.
  EXPECT_EQ(tree.iNoOfServices, 6);
  EXPECT_EQ(lines, (std::vector<std::string>{"Fuel", "  Diesel", "  Petrol", "Bait & Tackle", "(none)", "  Crane"}));
  // In German: the texts there are, no text for the others.
  ASSERT_EQ(bp_SetLanguage(&table_, 4), VENDOR_OK);
  char text[88] = "x";
  ASSERT_TRUE(memory_charts::guarded([&] {
    EXPECT_EQ(bp_GetToken(&table_, 10, text, sizeof text), VENDOR_OK);
    EXPECT_STREQ(text, "Kraftstoff");
    EXPECT_EQ(bp_GetToken(&table_, 11, text, sizeof text), BP_NO_TEXT);
    // The buffer still held "Kraftstoff" from the call before, so a missing text empties it and
    // does not leave the old one standing. There is also no falling back to the English "Diesel".
    EXPECT_STREQ(text, "");
    EXPECT_EQ(bp_GetToken(&table_, 99, text, sizeof text), 0x10010004u);
    // Cut to the room given.
    EXPECT_EQ(bp_GetToken(&table_, 10, text, 6), VENDOR_OK);
    EXPECT_STREQ(text, "Kraft");
  }));
}

TEST_F(PortServicesTest, ServiceListsKeepToTheirRoomAndRefuseBadArguments) {
  BPSERVICETREE tree{};
  BPSERVICELIST list{};
  // Room for 4 keeps 10, 11, 12 and 20 and drops 30 and 31. The cut is reported as success, so a
  // caller can't tell from the code that services were left out.
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(bp_GetPortBPServices(&table_, 0, &tree, 4), VENDOR_OK); }));
  EXPECT_EQ(tree.iNoOfServices, 4) << "the first four";
  EXPECT_EQ(tree.asService[3].iService, 20);
  ASSERT_EQ(bp_GetPortPrincipalServices(&tree, &list, 1), VENDOR_OK);
  EXPECT_EQ(list.iNoOfServices, 1);
  EXPECT_EQ(list.aiService[0], 10);
  // A principal without sub-services gives success and an empty list, where a site without details
  // gives BP_NOT_PRESENT.
  ASSERT_EQ(bp_GetPortSubServices(&tree, 20, &list, 100), VENDOR_OK);
  EXPECT_EQ(list.iNoOfServices, 0);
  for (const SINT n : {0, BP_MAX_SERVICES + 1}) {
    EXPECT_EQ(bp_GetPortBPServices(&table_, 0, &tree, n), VENDOR_ERR_ARGUMENT) << n;
    EXPECT_EQ(bp_GetPortPrincipalServices(&tree, &list, n), VENDOR_ERR_ARGUMENT) << n;
    EXPECT_EQ(bp_GetPortSubServices(&tree, 10, &list, n), VENDOR_ERR_ARGUMENT) << n;
  }
  ASSERT_TRUE(memory_charts::guarded([&] {
    EXPECT_EQ(bp_GetPortBPServices(&table_, 1, &tree, 100), BP_NOT_PRESENT) << "a site without details";
    EXPECT_EQ(bp_GetPortBPServices(&table_, 3, &tree, 100), BP_NOT_PRESENT);
    EXPECT_EQ(bp_GetPortBPServices(&table_, 5, &tree, 100), VENDOR_ERR_ARGUMENT);
    // The same tree is filled again, and the count of 1 checked below shows that site 2's service
    // replaces what site 0 left there.
    EXPECT_EQ(bp_GetPortBPServices(&table_, 2, &tree, 100), VENDOR_OK);
  }));
  EXPECT_EQ(tree.iNoOfServices, 1);
  char text[8];
  // Id 0 is refused as a bad argument, not answered with BP_NO_TEXT as an unknown text would be.
  EXPECT_EQ(bp_GetToken(&table_, 0, text, sizeof text), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(bp_GetToken(&table_, 10, text, 0), VENDOR_ERR_ARGUMENT);
}

TEST_F(PortServicesTest, OtherDataFilesAndServiceDataByCode) {
  ASSERT_TRUE(memory_charts::guarded([&] {
    BPOTHERDATA other{};
    ASSERT_EQ(bp_GetOtherDataByName(&table_, 0, "Tel.", &other), VENDOR_OK);
    EXPECT_STREQ(other.AttribName, "Tel.");
    EXPECT_STREQ(other.AttribValue, "+44 1234 5678");
    ASSERT_EQ(bp_GetOtherDataByName(&table_, 0, "Fax", &other), VENDOR_OK);
    EXPECT_STREQ(other.AttribValue, "+44 1234 0000");
    // Names are matched whole and by case: neither "tel." nor the shorter "Tel" finds "Tel.". Site
    // 2 has details but no other data, and gets the same BP_NOT_PRESENT as a site with none.
    EXPECT_EQ(bp_GetOtherDataByName(&table_, 0, "tel.", &other), BP_NOT_PRESENT) << "names keep their case";
    EXPECT_EQ(bp_GetOtherDataByName(&table_, 0, "Tel", &other), BP_NOT_PRESENT);
    EXPECT_EQ(bp_GetOtherDataByName(&table_, 2, "Tel.", &other), BP_NOT_PRESENT);
    BPEXTFILEINFO file{};
    ASSERT_EQ(bp_GetExternFileName(&table_, 0, 1, &file), VENDOR_OK);
    EXPECT_STREQ(file.ExtFileName, "a\\b.htm");
    EXPECT_EQ(file.iType, 1);
    EXPECT_EQ(bp_GetExternFileName(&table_, 0, 2, &file), BP_NOT_PRESENT);
    EXPECT_EQ(bp_GetExternFileName(&table_, 1, 1, &file), BP_NOT_PRESENT);
    BPXF2DATA data{};
    // The fourth argument counts from 1 among the site's items of that type, in the section's
    // order. For 215, number 1 is 4242 and number 2 is 4343; number 3 is not present, while 0 is a
    // bad argument.
    ASSERT_EQ(bp_GetXF2ServiceData(&table_, 0, 215, 1, &data), VENDOR_OK);
    EXPECT_EQ(data.ulUniqueID, 4242u);
    EXPECT_EQ(data.ulValue, 7u);
    ASSERT_EQ(bp_GetXF2ServiceData(&table_, 0, 215, 2, &data), VENDOR_OK);
    EXPECT_EQ(data.ulUniqueID, 4343u);
    EXPECT_EQ(bp_GetXF2ServiceData(&table_, 0, 215, 3, &data), BP_NOT_PRESENT);
    EXPECT_EQ(bp_GetXF2ServiceData(&table_, 0, 216, 1, &data), BP_NOT_PRESENT);
    EXPECT_EQ(bp_GetXF2ServiceData(&table_, 0, 215, 0, &data), VENDOR_ERR_ARGUMENT);
  }));
}

// A section without extras answers "not present" and "no text".
TEST_F(PortServicesTest, ASectionWithoutExtrasHasNoDetails) {
  // The second load replaces the table from SetUp. No filter is set afterwards, and none is
  // needed, as these lookups go by site code or service id.
  const int id = charts_.add(test_support::port_section(kSites));
  ASSERT_EQ(load(id), VENDOR_OK);
  BPSERVICETREE tree{};
  BPOTHERDATA other{};
  char text[8];
  EXPECT_EQ(bp_GetPortBPServices(&table_, 0, &tree, 100), BP_NOT_PRESENT);
  EXPECT_EQ(bp_GetOtherDataByName(&table_, 0, "Tel.", &other), BP_NOT_PRESENT);
  EXPECT_EQ(bp_GetToken(&table_, 10, text, sizeof text), BP_NO_TEXT);
}

// Extras that break their format: the table is refused whole, or the one
// call that meets the fault fails; nothing is read out of bounds.
TEST_F(PortServicesTest, CorruptExtrasAreRefusedWithoutACrash) {
  const std::vector<std::uint8_t> good = test_support::port_section_with(kSites, items(), kTokens);
  // The extras follow a 16-byte header and 40 bytes for each site: 16 + 40 * 5 = 216.
  const std::size_t extras = 16 + 40 * kSites.size();
  struct CASE {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    bool jumps;  // the read beyond the file jumps back rather than return
  };
  // Numbers are stored low byte first, so 0x7F in the last byte of a four-byte field makes it
  // huge. The size in the section's own header sends the read beyond the file, which jumps back;
  // the other three are caught by the format checks and return a code.
  const CASE refused[] = {
      {"magic", extras, 'X', false},
      {"site count", extras + 4, 9, false},
      {"tokens past the extras", extras + 11, 0x7F, false},
      {"extras size past the file", 15, 0x7F, true},
  };
  for (const CASE& c : refused) {
    std::vector<std::uint8_t> b = good;
    b[c.at] = c.value;
    ERRORCODE code = VENDOR_OK;
    // The steps of load() are repeated here because load() expects the read to return, and the
    // last case must not.
    const bool returned = memory_charts::guarded([&] {
      bp_ResetBPTable(&table_);
      bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 0);
      code = bp_ReadBPTableAddr(&table_, charts_.add(b));
    });
    EXPECT_EQ(returned, !c.jumps) << c.what;
    // After a jump, code still has its starting value and says nothing about the read, so it is
    // checked only when the call returned.
    if (returned) {
      EXPECT_EQ(code, VENDOR_ERR_FORMAT) << c.what;
      EXPECT_EQ(table_.iNoOfSites, 0) << c.what;
    }
  }
  // Site 0's details offset pointing past the extras, and its first item's
  // length past them: the calls on that site fail, the table stays.
  for (const std::size_t at : {extras + 12 + 3, extras + 12 + 4 * kSites.size() + 3}) {
    // Both bytes are the highest of a four-byte number. The site offsets begin 12 bytes into the
    // extras, four bytes per site, and the first item comes right after them: 216 + 15 = 231 and
    // 216 + 12 + 20 + 3 = 251.
    std::vector<std::uint8_t> b = good;
    b[at] = 0x40;
    // The read succeeds because a site's details are checked only when a call asks for them. One
    // damaged site therefore leaves site 2 usable.
    ASSERT_EQ(load(charts_.add(b)), VENDOR_OK) << at;
    BPSERVICETREE tree{};
    BPOTHERDATA other{};
    ASSERT_TRUE(memory_charts::guarded([&] {
      EXPECT_EQ(bp_GetPortBPServices(&table_, 0, &tree, 100), VENDOR_ERR_FORMAT) << at;
      EXPECT_EQ(bp_GetOtherDataByName(&table_, 0, "Tel.", &other), VENDOR_ERR_FORMAT) << at;
      EXPECT_EQ(bp_GetPortBPServices(&table_, 2, &tree, 100), VENDOR_OK) << at;
    }));
  }
  // A sub-service before its principal service.
  std::vector<std::vector<PortItem>> bad = items();
  // Here 11 names 10 as its principal before 10 has appeared. The load accepts the section, and
  // the order is checked when the tree is read.
  bad[2] = {test_support::services_item({{11, 10}, {10, 0}})};
  ASSERT_EQ(load(charts_.add(test_support::port_section_with(kSites, bad, kTokens))), VENDOR_OK);
  BPSERVICETREE tree{};
  ASSERT_TRUE(memory_charts::guarded([&] { EXPECT_EQ(bp_GetPortBPServices(&table_, 2, &tree, 100), VENDOR_ERR_FORMAT); }));
}

}  // namespace port_services_test

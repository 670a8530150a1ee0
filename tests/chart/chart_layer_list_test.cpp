// The chart layer list: its builders over layer folders written by our own
// writer (tools/layerfolders), its cache ids, default names, edge-mark
// priorities, searches, accessors and side lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chart/u_chart_generic_layers.h"
#include "layer_folders.h"
#include "navdata/nv_math.h"
#include "runtime/h_database.h"
#include "support/chart_hook_double.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

class LayerListTest : public SvcFixture {
 protected:
  void SetUp() override {
    root_.activate();
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_CHART_GENERIC_vResetLayerListForTests();
  }
  void TearDown() override {
    U_CHART_GENERIC_vResetLayerListForTests();
    SvcFixture::TearDown();
  }
  std::string slot(U32 s) const { return root_.host("/mnt/mmc" + std::to_string(s)); }
  // Writes the layers (a JSON array of layer objects) into the slot with the
  // writer.
  void layers(U32 s, const std::string& json) {
    ASSERT_TRUE(chart_test::write_layer_folders(slot(s), json, root_.path() + "/desc" + std::to_string(s) + ".json"));
  }
  struct Flags {
    BOOLEAN mp0 = TRUE, mp1 = TRUE, cg0 = TRUE, cg1 = TRUE;
  };
  Flags setup(U32 d0, U32 d1) {
    Flags f;
    U_CHART_GENERIC_vSetupMapPicker(d0, d1, &f.mp0, &f.mp1, &f.cg0, &f.cg1);
    return f;
  }
  static std::string id(U32 i) {
    const char* p = U_CHART_GENERIC_pGetChartCacheID(i);
    return p != nullptr ? p : "(null)";
  }
  static std::string type(U32 i) {
    const char* p = U_CHART_GENERIC_pGetLayerID(i);
    return p != nullptr ? p : "(null)";
  }
  // An edge-mark card in slot 0 with these layer folders.
  void edge_mark_card(const std::vector<std::string>& names) {
    std::filesystem::create_directories(slot(0) + "/ScMaster");
    for (const std::string& n : names) std::filesystem::create_directories(slot(0) + "/" + n + "/scmaster");
  }

  test_support::TempRoot root_;
};

// A layer of lake `lake` (its folder, place and group lake id).
std::string layer(const std::string& lake, const std::string& folder, const std::string& type, int priority,
                  const std::string& extra = "") {
  return chart_test::layer_json(lake, folder, type, priority, extra);
}

// ---- Cache ids ----

// An edge-mark card gives its 2D entry and one entry per layer folder, each
// with the next id of slot 0: 0AA, 0AB ... 0AZ, 0BA ... 0ZZ; the slot has 676
// ids, and a layer past the last is not added.
TEST_F(LayerListTest, CacheIdsRunToZZAndAnEntryPastTheLastIsNotAdded) {
  struct Case {
    U32 folders;  // layer folders besides the card's own 2D entry
    U32 entries;
  };
  for (const Case c : {Case{674, 675}, Case{675, 676}, Case{676, 676}}) {
    SCOPED_TRACE(c.folders);
    std::filesystem::remove_all(slot(0));
    std::vector<std::string> names;
    for (U32 i = 0; i < c.folders; ++i) names.push_back("L" + std::to_string(i));
    edge_mark_card(names);
    U_CHART_GENERIC_vResetLayerListForTests();
    test_support::LogCapture log;
    U_CHART_GENERIC_vAddCard(EDGEMARKS, 0);
    ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), c.entries);
    EXPECT_EQ(log.contains("no cache id left in slot 0"), c.folders + 1 > 676);
    // All layers have priority 10000 and keep the order they were given ids in.
    for (U32 i = 0; i < c.entries; ++i) {
      const std::string want = {'0', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
      ASSERT_EQ(id(i), want) << i;
    }
    EXPECT_EQ(id(1), "0AB");
    EXPECT_EQ(id(25), "0AZ");
    EXPECT_EQ(id(26), "0BA");
    char last[] = "0ZZ";
    EXPECT_EQ(U_CHART_GENERIC_u32IndexFromCacheID(last), c.entries == 676 ? 675u : c.entries);
    // Slot 1 has its own ids.
    std::filesystem::create_directories(slot(1) + "/ScMaster");
    U_CHART_GENERIC_vAddCard(SHOALCRAFT, 1);
    EXPECT_EQ(id(c.entries), "1AA");
  }
}

// ---- Default names and edge-mark priorities ----

TEST_F(LayerListTest, DefaultNamesGiveDisplayNamesIgnoringCase) {
  struct Case {
    const char* key;
    const char* name;  // null: the key comes back unchanged
  };
  const Case cases[] = {
      {"si2", "SI Mosaic (2)"}, {"2d", "2D Map"}, {"3D", "3D Map"}, {"MW", "MapWeaver"}, {"mw3", "MapWeaver (3)"},
      {"MW4", nullptr}, {"AER", "Aerial"}, {"AER1939", nullptr}, {"AER1940", "Aerial (1940)"},
      {"aer2050", "Aerial (2050)"}, {"AER2051", nullptr}, {"AUX3", "Aux (3)"}, {"ATV TRAIL", "ATV Trails"},
      {"BT2", "Bottom Hardness (2)"}, {"COMPOSITION", "Bottom Composition"}, {"CT1", "Custom (1)"},
      {"CUST20", "Custom (20)"}, {"CUST21", nullptr}, {"DOWNIMAGE", "DI Image"}, {"FISH LOCATIONS", "Fishing Spots"},
      {"HARDNESS", "Bottom Hardness"}, {"HIGHRES10", "High-res (10)"}, {"HIGHRES11", nullptr},
      {"HIST TOPO", "Historical Topographic"}, {"IMG", "Image"}, {"NOAA", "NOAA"}, {"REGS", "Fishing Regulations"},
      {"SHADED", "2D Shaded Relief"}, {"SHORE IMAGE", "Shoreline Images"}, {"SIDEIMAGE", "SI Mosaic"},
      {"SNOW TRAIL", "Snowmobile Trails"}, {"TEMP3", "Water Temperature (3)"}, {"TOPO", "Topographic"},
      {"TREES", "Flooded Timber"}, {"VEGETATION5", "Vegetation (5)"}, {"VEGETATION6", nullptr},
      {"WATER CURRENT", "Currents"}, {"", nullptr}, {"unknown layer", nullptr},
  };
  for (const Case& c : cases) {
    std::string key = c.key;
    char* got = U_CHART_GENERIC_pcFindLayerDescriptor(key.data());
    if (c.name == nullptr) {
      EXPECT_EQ(got, key.data()) << c.key;
    } else {
      EXPECT_STREQ(got, c.name) << c.key;
    }
  }
  // 191 rows: the 111 years and the 80 other keys; cells 2 to 15 empty.
  std::set<std::string> keys;
  for (const auto& row : s_cDefaultLayerNames) {
    keys.insert(row[0]);
    for (U32 cell = 2; cell < U_CHART_GENERIC_DEFAULT_NAME_CELLS; ++cell) EXPECT_STREQ(row[cell], "");
  }
  EXPECT_EQ(keys.size(), 191u);
  EXPECT_STREQ(s_cDefaultLayerNames[0][0], "2D");
  EXPECT_STREQ(s_cDefaultLayerNames[190][1], "Currents");
}

TEST_F(LayerListTest, EdgeMarkFoldersTakeTheirPrioritiesAndUnknownOnesStandLast) {
  edge_mark_card({"zzz", "aux2", "MW", "si", "Ct3"});
  U_CHART_GENERIC_vAddCard(EDGEMARKS, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 6u);
  const std::vector<std::string> order = {"2D", "MW", "si", "aux2", "Ct3", "zzz"};
  for (U32 i = 0; i < order.size(); ++i) EXPECT_EQ(type(i), order[i]) << i;
  EXPECT_EQ(EMPriorityList[2].u32Priority, 11u);
  // The table's 24 rows, in the order given.
  const std::vector<std::pair<std::string, U32>> rows = {
      {"AUX", 10}, {"AUX1", 11}, {"AUX2", 11}, {"AUX3", 11}, {"MW", 2},  {"MW1", 3},  {"MW2", 3},  {"MW3", 3},
      {"BT", 6},   {"BT1", 7},   {"BT2", 7},   {"BT3", 7},   {"CT", 12}, {"CT1", 13}, {"CT2", 13}, {"CT3", 13},
      {"IMG", 8},  {"IMG1", 9},  {"IMG2", 9},  {"IMG3", 9},  {"SI", 4},  {"SI1", 5},  {"SI2", 5},  {"SI3", 5}};
  for (U32 i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(EMPriorityList[i].cLayerType, rows[i].first);
    EXPECT_EQ(EMPriorityList[i].u32Priority, rows[i].second);
  }
  // Every entry of the card is one grouping, a map layer, of the card's kind.
  for (U32 i = 0; i < 6; ++i) {
    EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(i), 0u);
    EXPECT_EQ(U_CHART_GENERIC_eGetCardTypeFromIndex(i), EDGEMARKS);
    EXPECT_EQ(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(i), 1u);
  }
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapPickerGroups(), 1u);
  EXPECT_EQ(U_CHART_GENERIC_u32NumberLayers(0), 6u);
}

TEST_F(LayerListTest, WholeCardsAddTheirEntriesAsNewGroupings) {
  std::filesystem::create_directories(slot(0) + "/ScMaster");
  std::filesystem::create_directories(slot(0) + "/aer/scmaster");
  std::filesystem::create_directories(slot(1) + "/ScMaster");
  U_CHART_GENERIC_vAddCard(SHOALCRAFT_PLUS, 0);
  U_CHART_GENERIC_vAddCard(SATVIEW, 1);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 3u);
  EXPECT_EQ(type(0), "2D");
  EXPECT_EQ(type(1), "AER");
  EXPECT_EQ(type(2), "AER");
  EXPECT_EQ(id(0), "0AA");
  EXPECT_EQ(id(1), "0AB");
  EXPECT_EQ(id(2), "1AA");
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(0), 1u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(1), 2u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(1), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(2), 1u);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfType(SATVIEW), 2u);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfType(EDGEMARKS), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfGroup(1), 2u);
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetLayerPath(1)), slot(0) + "/aer/");
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetLayerPath(2)), slot(1) + "/");
  // Whole cards have no product layer ids.
  EXPECT_EQ(U_CHART_GENERIC_pGetProductLayerID(0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetProductLayerVersion(2), nullptr);
  char missing[] = "0ZZ";
  EXPECT_EQ(U_CHART_GENERIC_u32IndexFromCacheID(missing), 3u);
  // Outside the list.
  EXPECT_EQ(U_CHART_GENERIC_pGetLayerID(3), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetChartCacheID(3), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_bChartValid(3), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bChartValid(2), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bChartValid(-1), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(3), 1u);
  EXPECT_EQ(U_CHART_GENERIC_eGetCardTypeFromIndex(3), UNKNOWN);
  // An entry whose scmaster folder went away is no longer valid.
  std::filesystem::remove_all(slot(0) + "/aer");
  EXPECT_EQ(U_CHART_GENERIC_pGetChartCacheID(1), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetLayerPath(1), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_bChartValid(1), FALSE);
}

// A lake-chart card written by the lake-chart library's card builder: its
// entry carries the card name the library reads from the card.
TEST_F(LayerListTest, ALakeCardOfTheBuildersIsListedUnderItsName) {
  const std::string line = "/usr/bin/python3 '" + std::string(TORVEX_SOURCE_DIR) +
                           "/tools/lakecard/lakecard.py' card '" + slot(0) + "' > /dev/null";
  ASSERT_EQ(std::system(line.c_str()), 0);
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSL0"), SHOALCRAFT, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_CHART_GENERIC_vAddCard(SHOALCRAFT, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 1u);
  EXPECT_STREQ(U_CHART_GENERIC_pGetMapPickerLakeName(0), "TESTLAKE");
  EXPECT_STREQ(U_CHART_GENERIC_pGetGroupLakeID(0), "TESTLAKE");
  EXPECT_EQ(type(0), "2D");
  EXPECT_EQ(id(0), "0AA");
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetLayerPath(0)), slot(0) + "/");
  EXPECT_EQ(U_CHART_GENERIC_eGetCardTypeFromIndex(0), SHOALCRAFT);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfType(SHOALCRAFT), 0u);
}

// ---- Downloadable layers ----

TEST_F(LayerListTest, VersionTextsComeFromTheVersionField) {
  struct Case {
    const char* version;  // null: no version field
    const char* text;
  };
  const Case cases[] = {{"V15", "1.5"}, {"V0", "1.0"}, {nullptr, "1.5"}, {"V-3", "1.0"}, {"V1", "0.1"},
                        {"V20", "2.0"}, {"X9", "1.0"}};
  std::string json = "[";
  for (U32 i = 0; i < std::size(cases); ++i) {
    const std::string v = cases[i].version != nullptr ? std::string("\"") + cases[i].version + "\"" : "null";
    json += (i ? "," : "") + layer("Lake" + std::to_string(i), "Lake" + std::to_string(i), "2D", 1,
                                   ", \"version\": " + v);
  }
  layers(0, json + "]");
  const Flags f = setup(1, 0);
  EXPECT_EQ(f.mp0, TRUE);
  EXPECT_EQ(f.mp1, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), std::size(cases));
  for (U32 i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(U_CHART_GENERIC_pGetProductLayerVersion(i), cases[i].text) << i;
    EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(i), i);
  }
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapPickerGroups(), std::size(cases));
}

TEST_F(LayerListTest, LakeLayersStandInPriorityOrderWithTheirFields) {
  layers(0, "[" + layer("Alpha", "Alpha", "AER", 5, ", \"name\": \"Photo\", \"display_type\": 2") + "," +
                layer("Alpha", "Alpha/2D", "2D", 1, ", \"acres\": 1200, \"lat\": 45.5, \"lon\": -93.25") + "," +
                layer("Alpha", "Alpha/SI", "SI", 4) + "," + layer("Beta", "Beta/2D", "2D", 1) + "]");
  setup(1, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 4u);
  EXPECT_EQ(type(0), "2D");
  EXPECT_EQ(type(1), "SI");
  EXPECT_EQ(type(2), "AER");
  EXPECT_EQ(type(3), "2D");
  // Ids in the order the folders were read: Alpha (AER), Alpha/2D, Alpha/SI, Beta/2D.
  EXPECT_EQ(id(0), "0AB");
  EXPECT_EQ(id(1), "0AC");
  EXPECT_EQ(id(2), "0AA");
  EXPECT_EQ(id(3), "0AD");
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(3), 1u);
  EXPECT_EQ(U_CHART_GENERIC_eGetCardTypeFromIndex(0), MAPPICKER);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(2), 2u);
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetLayerPath(0)), slot(0) + "/Alpha/2D/");
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetLayerPath(2)), slot(0) + "/Alpha/");
  EXPECT_STREQ(U_CHART_GENERIC_pGetProductLayerID(1), "P-Alpha-SI");
  char product[] = "P-Beta-2D";
  EXPECT_EQ(U_CHART_GENERIC_s32GetIndexFromProductLayerID(product), 3);
  char none[] = "P-Gamma";
  EXPECT_EQ(U_CHART_GENERIC_s32GetIndexFromProductLayerID(none), 4);
  EXPECT_STREQ(U_CHART_GENERIC_pGetGroupLakeID(1), "G-Beta");
  EXPECT_STREQ(U_CHART_GENERIC_pGetMapPickerLakeName(0), "Alpha");
  EXPECT_EQ(U_CHART_GENERIC_pGetMapPickerLakeName(2), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetGroupLakeID(2), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_u32NumberLayers(0), 3u);
  // An empty display name takes the default one; a given one stays.
  LAYERINFONODE nodes[3] = {};
  ASSERT_EQ(U_CHART_GENERIC_vGetMapPickerLayers(nodes, 0, 2), TRUE);
  EXPECT_EQ(nodes[0].u32Index, 0u);
  EXPECT_EQ(nodes[1].u32Index, 1u);
  EXPECT_STREQ(nodes[0].cLayerDescriptor, "2D Map");
  EXPECT_STREQ(nodes[1].cLayerName, "SI");
  EXPECT_STREQ(nodes[1].cLakeName, "Alpha");
  EXPECT_EQ(nodes[2].u32Index, 0u);  // only two asked for
  ASSERT_EQ(U_CHART_GENERIC_vGetMapPickerLayers(nodes, 0, 3), TRUE);
  EXPECT_STREQ(nodes[2].cLayerDescriptor, "Photo");
  EXPECT_EQ(nodes[2].s32GroupIndex, 0);
}

// The same lake on both slots: slot 1's copy of a listed layer is a
// duplicate with slot 1's version; a layer only on slot 1 joins the lake at
// its priority place with a slot-1 id; a lake only on slot 1 is a new grouping.
TEST_F(LayerListTest, TheSameLakeOnBothSlotsGivesDuplicatesAndInsertsNewLayers) {
  layers(0, "[" + layer("Alpha", "Alpha/2D", "2D", 1, ", \"version\": \"V15\"") + "," +
                layer("Alpha", "Alpha/AER", "AER", 5) + "," + layer("Beta", "Beta/2D", "2D", 1) + "]");
  layers(1, "[" + layer("Alpha", "Alpha/2D", "2D", 1, ", \"version\": \"V20\"") + "," +
                layer("Alpha", "Alpha/SI", "SI", 4) + "," + layer("Gamma", "Gamma/2D", "2D", 1) + "]");
  const Flags f = setup(1, 1);
  EXPECT_EQ(f.mp0, TRUE);
  EXPECT_EQ(f.mp1, TRUE);
  EXPECT_EQ(f.cg0, FALSE);
  EXPECT_EQ(f.cg1, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 5u);
  const std::vector<std::string> types = {"2D", "SI", "AER", "2D", "2D"};
  const std::vector<std::string> ids = {"0AA", "1AA", "0AB", "0AC", "1AB"};
  const std::vector<U32> groupings = {0, 0, 0, 1, 2};
  for (U32 i = 0; i < 5; ++i) {
    EXPECT_EQ(type(i), types[i]) << i;
    EXPECT_EQ(id(i), ids[i]) << i;
    EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(i), groupings[i]) << i;
  }
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetLayerPath(1)), slot(1) + "/Alpha/SI/");
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapPickerGroups(), 3u);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfDuplicateRecords(), 1u);
  EXPECT_STREQ(U_CHART_GENERIC_pGetDuplicateProductLayerID(0), "P-Alpha-2D");
  EXPECT_STREQ(U_CHART_GENERIC_pGetDuplicateProductLayerVersion(0), "2.0");
  EXPECT_STREQ(U_CHART_GENERIC_pGetProductLayerVersion(0), "1.5");
  // Outside the duplicate list: NULL.
  EXPECT_EQ(U_CHART_GENERIC_pGetDuplicateProductLayerID(1), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetDuplicateProductLayerVersion(1), nullptr);
}

TEST_F(LayerListTest, ASlotWithoutLayersLeavesTheListToTheOther) {
  std::filesystem::create_directories(slot(0) + "/ScMaster");
  layers(1, "[" + layer("Alpha", "Alpha/2D", "2D", 1) + "]");
  const Flags f = setup(1, 1);
  EXPECT_EQ(f.mp0, FALSE);
  EXPECT_EQ(f.mp1, TRUE);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 1u);
  EXPECT_EQ(id(0), "1AA");
  // No card at all: nothing.
  setup(0, 0);
  EXPECT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapPickerGroups(), 0u);
  EXPECT_EQ(U_CHART_GENERIC_pGetLayerID(0), nullptr);
}

TEST_F(LayerListTest, PartialLayersAreListedApartAndAnEmptyFirstLineAddsNothing) {
  layers(0, "[" + layer("Alpha", "Alpha/2D", "2D", 1, ", \"partial\": \"\\r\\nP-2\\r\\n\"") + "," +
                layer("Alpha", "Alpha/SI", "SI", 4, ", \"partial\": \"P-Alpha-SI\\r\\n\"") + "," +
                layer("Alpha", "Alpha/AER", "AER", 5) + "]");
  setup(1, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 1u);
  EXPECT_EQ(type(0), "AER");
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfPartialRecords(), 1u);
  EXPECT_STREQ(U_CHART_GENERIC_pGetPartialProductLayerID(0), "P-Alpha-SI\r\n");
  EXPECT_EQ(U_CHART_GENERIC_pGetPartialProductLayerID(1), nullptr);
  char wanted[] = "P-Alpha-SI";
  const char* path = U_CHART_GENERIC_pGetPartialLayerPath(wanted);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), slot(0) + "/Alpha/SI/scmaster/");
  char other[] = "P-Beta";
  EXPECT_EQ(U_CHART_GENERIC_pGetPartialLayerPath(other), nullptr);
}

// Malformed metadata adds no entry; texts longer than their fields are cut.
TEST_F(LayerListTest, MetadataIsCheckedAndCutToItsFields) {
  const std::string longCounty(40, 'c');
  const std::string longType(20, 't');
  const std::string longGroup(25, 'g');
  layers(0, "[" + layer("Bad1", "Bad1", "2D", 1, ", \"truncate\": 200") + "," +
                layer("Bad2", "Bad2", "2D", 1, ", \"tag_override\": [4, 9]") + "," +
                layer("Bad3", "Bad3", "2D", 1, ", \"name\": \"" + std::string(128, 'n') + "\"") + "," +
                layer("Bad4", "Bad4", "2D", 1, ", \"layer_id\": \"\"") + "," +
                "{\"folder\": \"Long\", \"prefix\": \"lg\", \"place\": \"Long," + longCounty + "," + longCounty +
                "\", \"type\": \"" + longType + "\", \"group_lake_id\": \"" + longGroup + "\", \"name\": \"" +
                std::string(127, 'n') + "\"}]");
  setup(1, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 1u);
  EXPECT_EQ(type(0), longType.substr(0, 15));
  EXPECT_EQ(std::string(U_CHART_GENERIC_pGetGroupLakeID(0)), longGroup.substr(0, 19));
  LAYERINFONODE node = {};
  ASSERT_EQ(U_CHART_GENERIC_vGetMapPickerLayers(&node, 0, 1), TRUE);
  EXPECT_EQ(std::string(node.cLayerDescriptor), std::string(63, 'n'));
  EXPECT_EQ(std::string(node.cLayerName), longType.substr(0, 7));
}

// The metadata reader: with bWrite FALSE only the version and the group lake
// id; with bWrite TRUE the entry, which a malformed file leaves as it was.
TEST_F(LayerListTest, MetadataReaderFillsAnEntryOrTheVersionAndGroupLakeId) {
  layers(0, "[" + layer("Alpha", "Alpha", "2D", 1, ", \"version\": \"V27\", \"acres\": 640") + "," +
                layer("Beta", "Beta", "SI", 4, ", \"truncate\": 200") + "]");
  setup(1, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 1u);
  std::string alpha = slot(0) + "/Alpha/scmaster/lkmdata.bin";
  std::string beta = slot(0) + "/Beta/scmaster/lkmdata.bin";
  std::string missing = slot(0) + "/Gamma/scmaster/lkmdata.bin";
  char group[20] = "x";
  char version[64] = "x";
  BOOLEAN valid = TRUE;
  ASSERT_EQ(U_CHART_GENERIC_bReadMetaData(alpha.data(), 0, &valid, FALSE, group, version), TRUE);
  EXPECT_STREQ(group, "G-Alpha");
  EXPECT_STREQ(version, "2.7");
  EXPECT_EQ(valid, FALSE);
  // Beta's file ends inside its trailer: the version and group lake id come
  // before it, the whole entry does not.
  ASSERT_EQ(U_CHART_GENERIC_bReadMetaData(beta.data(), 0, &valid, FALSE, group, version), TRUE);
  EXPECT_STREQ(group, "G-Beta");
  EXPECT_EQ(U_CHART_GENERIC_bReadMetaData(beta.data(), 0, &valid, TRUE, nullptr, nullptr), FALSE);
  EXPECT_EQ(valid, FALSE);
  EXPECT_STREQ(U_CHART_GENERIC_pGetMapPickerLakeName(0), "Alpha");
  EXPECT_EQ(U_CHART_GENERIC_bReadMetaData(missing.data(), 0, &valid, FALSE, group, version), FALSE);
  // An entry outside the list is not written.
  EXPECT_EQ(U_CHART_GENERIC_bReadMetaData(alpha.data(), 1, &valid, TRUE, nullptr, nullptr), FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bReadMetaData(alpha.data(), 0, &valid, TRUE, nullptr, nullptr), TRUE);
  EXPECT_EQ(valid, TRUE);
  EXPECT_STREQ(U_CHART_GENERIC_pGetProductLayerVersion(0), "2.7");
}

// ---- The closest lake ----

TEST_F(LayerListTest, TheClosestLakeWithAnAerialLayerMakesItTheBase) {
  layers(0, "[" + layer("A", "A/2D", "2D", 1, ", \"lat\": 44.0, \"lon\": -93.0") + "," +
                layer("B", "B/2D", "2D", 1, ", \"lat\": 45.0, \"lon\": -93.0") + "," +
                layer("C", "C/2D", "2D", 1, ", \"lat\": 46.0, \"lon\": -93.0") + "," +
                layer("C", "C/AER", "AER", 5, ", \"lat\": 46.0, \"lon\": -93.0") + "," +
                layer("C", "C/SI", "SI", 4, ", \"lat\": 46.0, \"lon\": -93.0") + "]");
  setup(1, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 5u);
  U32 base = 99;
  S32 overlay = 99;
  // No position yet.
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  EXPECT_EQ(base, 0u);
  EXPECT_EQ(overlay, -1);
  const auto boat_at = [](double lat, double lon) {
    const POSITION pos{lat, lon};
    POINT p{};
    nv_DegrToMeter(&pos, &p);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), p.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), p.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  // Nearest to C (grouping 2: 2D, SI, AER).
  boat_at(45.9, -93.1);
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  EXPECT_EQ(type(base), "AER");
  EXPECT_EQ(base, 4u);
  EXPECT_EQ(overlay, 2);
  // Nearest to B, which has no aerial layer: its entry alone.
  boat_at(45.1, -93.0);
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  EXPECT_EQ(base, 1u);
  EXPECT_EQ(overlay, -1);
  // Nearest to A: the first entry.
  boat_at(43.0, -93.0);
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  EXPECT_EQ(base, 0u);
  EXPECT_EQ(overlay, -1);
}

// ---- The list's own operations ----

TEST_F(LayerListTest, ShiftAndReprioritiseKeepAGroupingInPriorityOrder) {
  edge_mark_card({"MW", "BT"});
  U_CHART_GENERIC_vAddCard(EDGEMARKS, 0);
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 3u);
  EXPECT_EQ(type(0), "2D");
  EXPECT_EQ(type(1), "MW");
  EXPECT_EQ(type(2), "BT");
  // Nothing moves when the end is not past the start.
  U_CHART_GENERIC_vShiftRecords(2, 2);
  U_CHART_GENERIC_vShiftRecords(2, 1);
  EXPECT_EQ(type(1), "MW");
  EXPECT_EQ(type(2), "BT");
  U_CHART_GENERIC_vShiftRecords(1, 2);
  EXPECT_EQ(type(1), "MW");
  EXPECT_EQ(type(2), "MW");
}

}  // namespace

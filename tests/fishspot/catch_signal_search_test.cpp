// The searches the fishing-spot menu runs: the advanced record the criteria
// make, the species request shifted by weather, wind and water, both against
// the python search on a generated lake, the eleven presets, and how a search
// ends: without points (the menu stays with its message), with points (the
// menu closes), when it could not run, and when the menu's layer went away.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catch_signal_menu_env.h"
#include "fishspot/Cfs.h"
#include "runtime/svc_clock.h"
#include "search_oracle_env.h"
#include "support/log_capture.h"

// A named namespace: the test files of an area are compiled together.
namespace catch_signal_search_tests {

using namespace catch_signal_test;
using fishspot_test::Cell;
using fishspot_test::Marks;

// ---- The advanced record ----

using Writes = std::vector<std::pair<const char*, U32>>;
using Fields = std::vector<std::pair<std::string, int>>;

// Each id must have at least four characters, since id[0] to id[3] are packed into the database
// key. "CS39" with 3 sets the depth range to Between. The values are the raw stored ones, mostly
// list indexes, and not what the record will hold.
void write_criteria(const Writes& writes) {
  for (const auto& [id, v] : writes) H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), v, 2);
}

// The record Cfs_InitAdvanceSearch gives, then the named fields.
CAdvancedSearchData expected(const Fields& fields) {
  // These two entries are the record's only defaults that are named here, so a case lists just
  // what differs from them.
  Fields all{{"bEntireLake", 1}, {"s32ProximitySearchType", 99}};
  for (const auto& f : fields) {
    bool replaced = false;
    for (auto& a : all) {
      // A named field overwrites the default of the same name instead of being listed twice.
      // {"bEntireLake", 0} turns the first entry to 0, and {"s32ProximitySearchType", 8} takes the
      // place of 99. A name not yet in the list is appended after the loop.
      if (a.first == f.first) {
        a.second = f.second;
        replaced = true;
      }
    }
    if (!replaced) all.push_back(f);
  }
  return fishspot_test::advanced(all);
}

// The record's 32 fields in order, for readable differences.
std::vector<S32> fields_of(const CAdvancedSearchData& r) {
  // The copy below writes sizeof r bytes into this vector, so the record must stay a plain run of
  // S32 fields whose size is a whole multiple of four bytes: 32 fields make 128 bytes.
  std::vector<S32> out(sizeof r / sizeof(S32));
  std::memcpy(out.data(), &r, sizeof r);
  return out;
}

using AdvancedRecord = MenuTest;

// Each row writes stored criteria and names the record fields they must give. Metres arrive as
// whole feet, rounded to the nearest: 10 m is 32.8 ft and goes as 33, 5 m as 16, 9 m as 30. The
// distance is an index into a table in metres: 0 gives 25, 1 gives 50, 4 gives 500, and 5, past
// its end, gives 0. Season and time go as the index plus one. Some rows also store values that the
// chosen mode must ignore, such as CS40 under Between.
TEST_F(AdvancedRecord, CriteriaBecomeTheRecordsFields) {
  const struct {
    const char* what;
    bool metres;
    Writes writes;
    Fields want;
  } cases[] = {
      {"the defaults", false, {}, {}},
      {"Entire Lake: three regions sent as 0, the side channel as stored", false,
       {{"CS09", 1}, {"CS10", 1}, {"CS11", 1}, {"CS12", 1}},
       {{"bCovesBaysSideChannel", 1}}},
      {"regions without Entire Lake", false,
       {{"CS08", 0}, {"CS09", 1}, {"CS11", 1}},
       {{"bEntireLake", 0}, {"bInlets", 1}, {"bCovesBaysWithInlets", 1}}},
      {"Proximity None: 99, Distance and Distance From unread", false,
       {{"CS31", 0}, {"CS38", 3}, {"CS32", 5}},
       {}},
      {"Less Than 50 m of ledges", false,
       {{"CS31", 1}, {"CS38", 1}, {"CS32", 8}},
       {{"s32ProximityEnum", 1}, {"s32ProximityDistance", 50}, {"s32ProximitySearchType", 8}}},
      {"Greater Than 25 m of the shore", false,
       {{"CS31", 2}, {"CS38", 0}, {"CS32", 0}},
       {{"s32ProximityEnum", 2}, {"s32ProximityDistance", 25}, {"s32ProximitySearchType", 0}}},
      {"the farthest distance", false, {{"CS31", 1}, {"CS38", 4}, {"CS32", 12}},
       {{"s32ProximityEnum", 1}, {"s32ProximityDistance", 500}, {"s32ProximitySearchType", 12}}},
      {"a distance past the table", false, {{"CS31", 1}, {"CS38", 5}, {"CS32", 2}},
       {{"s32ProximityEnum", 1}, {"s32ProximityDistance", 0}, {"s32ProximitySearchType", 2}}},
      {"Less Than 10 m", true, {{"CS39", 1}, {"CS40", 10}}, {{"s32DepthEnum", 1}, {"s32DepthLower", 33}}},
      {"Greater Than 10 ft", false, {{"CS39", 2}, {"CS40", 10}}, {{"s32DepthEnum", 2}, {"s32DepthLower", 10}}},
      {"Between in metres", true, {{"CS39", 3}, {"CS13", 5}, {"CS14", 9}, {"CS40", 7}},
       {{"s32DepthEnum", 3}, {"s32DepthLower", 16}, {"s32DepthHigher", 30}}},
      {"Between in feet", false, {{"CS39", 3}, {"CS13", 15}, {"CS14", 30}},
       {{"s32DepthEnum", 3}, {"s32DepthLower", 15}, {"s32DepthHigher", 30}}},
      {"no depth range: depths unread", false, {{"CS39", 0}, {"CS40", 12}, {"CS13", 3}, {"CS14", 4}}, {}},
      {"slopes", false, {{"CS15", 1}, {"CS17", 1}, {"CS19", 1}}, {{"bFlat", 1}, {"bModerate", 1}, {"bVerySharp", 1}}},
      {"slopes, the others", false, {{"CS16", 1}, {"CS18", 1}}, {{"bGradual", 1}, {"bSharp", 1}}},
      {"directions in their order", false,
       {{"CS20", 1}, {"CS22", 1}, {"CS24", 1}, {"CS26", 1}},
       {{"bNorth", 1}, {"bEast", 1}, {"bSouth", 1}, {"bWest", 1}}},
      {"the diagonal directions", false,
       {{"CS21", 1}, {"CS23", 1}, {"CS25", 1}, {"CS27", 1}},
       {{"bNortheast", 1}, {"bSoutheast", 1}, {"bSouthwest", 1}, {"bNorthwest", 1}}},
      {"no exposure: season and time unread", false, {{"CS28", 0}, {"CS29", 2}, {"CS30", 2}}, {}},
      {"Spring Morning goes as the engine's first season and time", false, {{"CS28", 1}, {"CS29", 0}, {"CS30", 0}},
       {{"s32SunExposure", 1}, {"s32Season", 1}, {"s32TimeOfDay", 1}}},
      {"Fall Afternoon goes as 3 and 3", false, {{"CS28", 2}, {"CS29", 2}, {"CS30", 2}},
       {{"s32SunExposure", 2}, {"s32Season", 3}, {"s32TimeOfDay", 3}}},
      {"Summer Midday", false, {{"CS28", 1}, {"CS29", 1}, {"CS30", 1}},
       {{"s32SunExposure", 1}, {"s32Season", 2}, {"s32TimeOfDay", 2}}},
      {"Spot on Spots alone is not sent", false, {{"CS37", 1}}, {}},
      {"Spot on Spots with a structure", false, {{"CS34", 1}, {"CS37", 1}}, {{"bInsideBends", 1}, {"bSpotsOnSpots", 1}}},
      {"structures without Spot on Spots", false, {{"CS33", 1}, {"CS35", 1}, {"CS36", 1}, {"CS37", 0}},
       {{"bPointsHumps", 1}, {"bLedgesLips", 1}, {"bBasesOfDropoffs", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the default criteria, because the database would otherwise still hold
    // what the row before wrote.
    T_CATCH_SIGNAL_vClearCriteria();
    // Every row ends in a search that cannot run, and that raises a message box, so the box of the
    // previous row is dropped first.
    T_MESSAGEBOX_vResetForTests();
    serve();
    s_eCurrentDepthUnit = c.metres ? U_METRES : U_FEET;
    write_criteria(c.writes);
    // A field the action forgets to write keeps the 0xA5 pattern and fails the comparison. With a
    // zeroed record, a missing write of 0 would go unnoticed, as would a value left from the row
    // before.
    std::memset(&record_, 0xA5, sizeof record_);
    T_CATCH_SIGNAL_vExecAdvancedSearch();  // no lake: the search does not run
    const CAdvancedSearchData want = expected(c.want);
    EXPECT_EQ(fields_of(record_), fields_of(want));
  }
}

// ---- Searches that end at once ----

TEST_F(AdvancedRecord, ASearchThatDoesNotRunEndsAsOneWithoutPoints) {
  // Both actions are called straight on the test's thread. If either waited for the drawing here,
  // nothing would wake it and the test would hang.
  for (void (*search)() : {T_CATCH_SIGNAL_vExecAdvancedSearch, T_CATCH_SIGNAL_vExecSpeciesSearch}) {
    T_MESSAGEBOX_vResetForTests();
    // Lowered by hand, so that finding it raised afterwards shows that this search raised it, and
    // not the one before.
    s_bNoResults = FALSE;
    ASSERT_EQ(Cfs_IsLakeLoaded(), FALSE);
    search();  // returns: no drawing is needed to end it
    EXPECT_EQ(s_bSearching.load(), FALSE);
    EXPECT_NE(s_bNoResults.load(), FALSE);
    EXPECT_NE(s_bCatchSignalMenuUp.load(), FALSE) << "the menu stays";
    // Closing the menu sends an unregister message to each of these two mailboxes, so empty ones
    // mean that the menu kept its keys and its layer.
    EXPECT_TRUE(drain(M_KEYB).empty());
    EXPECT_TRUE(drain(M_VIEW).empty());
    // The count is exact: the failure must be reported once, not once by the action and again by
    // the end of the search.
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
    EXPECT_EQ(head_box(), "No results found within search area.");
  }
}

// Reports the end of a search directly, with no engine behind it. A total of 1234 is logged and
// raises no box, while a total of 0 sets s_bNoResults and raises the message. Both drop
// s_bSearching.
TEST_F(AdvancedRecord, TheEndOfASearchSetsItsOutcomeBeforeItsFlag) {
  test_support::LogCapture log;
  s_bSearching = TRUE;
  T_CATCH_SIGNAL_vSearchEnded(1234);
  EXPECT_EQ(s_bSearching.load(), FALSE);
  EXPECT_EQ(s_bNoResults.load(), FALSE);
  EXPECT_TRUE(log.contains("found 1234 points"));
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  // The first end has lowered the flag, so it is raised again to show that an end without points
  // lowers it too.
  s_bSearching = TRUE;
  T_CATCH_SIGNAL_vSearchEnded(0);
  EXPECT_EQ(s_bSearching.load(), FALSE);
  EXPECT_NE(s_bNoResults.load(), FALSE);
  EXPECT_EQ(head_box(), "No results found within search area.");
}

// ---- Presets ----

using Presets = MenuTest;

// One preset button and what pressing it must leave behind. The test adds these changes to a
// snapshot of the tab, so a criterion missing from a row fails just as a surplus one does.
struct PresetRow {
  const char* name;
  void (*action)();
  // The deeper limit stands first. A row with 45, 31 expects 31 in CS13, the start, and 45 in
  // CS14, the end.
  S16 upper, lower;  // feet
  // Criteria that must become 1. Each is looked up in the Structure list first and then in
  // Depth/Slope, so a phrase from another list would stop the test.
  std::vector<CFS_PHRASE> set;
  // Pairs of an item's title and the list that holds it. These items must be shown after the
  // preset, whether or not it sets them.
  std::vector<std::pair<CFS_PHRASE, CFS_PHRASE>> visible;
};

// Presets that set a structure must show the limit item, even those built on kThree or kFour,
// which leave it at its earlier value.
const std::vector<std::pair<CFS_PHRASE, CFS_PHRASE>> kLimit = {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}};
// Both items belong to the Proximity list and are expected to show once a preset has chosen a
// proximity.
const std::vector<std::pair<CFS_PHRASE, CFS_PHRASE>> kDistances = {{&CFS_Distance, &CFS_Proximity},
                                                                    {&CFS_Distance_From, &CFS_Proximity}};
const std::vector<CFS_PHRASE> kThree = {&CFS_Points_Humps, &CFS_Inside_Bends_Holes, &CFS_Ledge_Drop_offs};
const std::vector<CFS_PHRASE> kFour = {&CFS_Points_Humps, &CFS_Inside_Bends_Holes, &CFS_Ledge_Drop_offs,
                                       &CFS_Base_of_Drop_offs};
// The structures of kFour plus the limit to spots on spots itself, which is sent to the engine
// only together with a structure.
const std::vector<CFS_PHRASE> kFive = {&CFS_Points_Humps, &CFS_Inside_Bends_Holes, &CFS_Ledge_Drop_offs,
                                       &CFS_Base_of_Drop_offs, &CFS_Limit_Search_to_Spot_on_Spots};
// This list also serves as a mark: the test compares a row's set with it to decide whether
// proximity values are expected. A preset with the same three slopes but no proximity would need
// another way to tell them apart.
const std::vector<CFS_PHRASE> kShelves = {&CFS_Flat, &CFS_Gradual, &CFS_Moderate};

// The rows copy the lists above while the program starts. Objects of one source file are
// initialised in the order of their definitions, so those lists have to stay above this table.
const PresetRow kPresets[] = {
    {"Shallow Structure", T_CATCH_SIGNAL_vLoadShallowStructure, 15, 0, kThree, kLimit},
    {"Shallow Spot on Spots", T_CATCH_SIGNAL_vLoadShallowSpots, 15, 0, kFive, kLimit},
    {"Shallow Feeding Shelves", T_CATCH_SIGNAL_vLoadShallowShelves, 15, 4, kShelves, kDistances},
    {"Mid-Depth Structure", T_CATCH_SIGNAL_vLoadMidDepthStructure, 30, 16, kThree, kLimit},
    {"Mid-Depth Spot on Spots", T_CATCH_SIGNAL_vLoadMidDepthSpots, 30, 16, kFive, kLimit},
    {"Deep Structure", T_CATCH_SIGNAL_vLoadDeepStructure, 45, 31, kThree, kLimit},
    {"Deep Spot on Spots", T_CATCH_SIGNAL_vLoadDeepSpots, 45, 31, kFive, kLimit},
    {"Deep Feeding Shelves", T_CATCH_SIGNAL_vLoadDeepShelves, 25, 16, kShelves, kDistances},
    {"Other Drop Offs", T_CATCH_SIGNAL_vLoadOtherDrops, 40, 5, {&CFS_Sharp_Slope, &CFS_Very_Sharp_Slope}, {}},
    {"Other Structures at Weedline", T_CATCH_SIGNAL_vLoadOtherWeedline, 15, 9, kFour, kLimit},
    {"Other Structures at Thermocline", T_CATCH_SIGNAL_vLoadOtherThermocline, 28, 22, kFour, kLimit},
};

// Every item of the Advanced tab's popups: "list/title" to its value.
std::map<std::string, S16> advanced_values() {
  std::map<std::string, S16> out;
  for (const CFS_menu_item* p = s_CFSMenuTabs[kAdvanced].pFirstItem; p != nullptr; p = p->pNextMenu) {
    // Rows that are not popups carry no list of criteria, so they are passed over.
    if (p->eMenuType != POPUP) continue;
    for (const CFS_menu_item* s = p->pSubMenu; s != nullptr; s = s->pNextMenu) {
      // The list's title is part of the key, so equal titles in different lists stay apart. Two
      // equal titles within one list would share a key, and the later value would win.
      out[english(p->pMenuTitle) + "/" + english(s->pMenuTitle)] = s->s16CurrentSelection;
    }
  }
  return out;
}

std::string id_of(const CFS_menu_item* p) {
  // The first character sits in the lowest byte. For "CS13" the C is in bits 0 to 7 and the 3 in
  // bits 24 to 31, so reading from the low end upwards gives the id in its written order.
  return {static_cast<char>(p->fcid & 0xFF), static_cast<char>((p->fcid >> 8) & 0xFF),
          static_cast<char>((p->fcid >> 16) & 0xFF), static_cast<char>(p->fcid >> 24)};
}

TEST_F(Presets, EachRowSetsItsCriteriaAndLeavesTheButtonHighlighted) {
  // A lake of 60 ft, so that no depth is limited.
  test_support::TempRoot root;
  fishspot_test::EngineLake lake;
  ASSERT_TRUE(fishspot_test::generate(
      "installed", fishspot_test::lake_json("Deep60", 4, 4, {Cell{0, {{"depth", 60}}}, Cell{5, {{"depth", 3}}}}),
      root.host(pcLakePathOnUnit)));
  ASSERT_TRUE(lake.take("Deep60"));
  // The deepest preset ends at 45 ft, so with 60 ft below the boat the table's depths must arrive
  // unchanged.
  ASSERT_EQ(Cfs_GetMaxDepth(U_FEET), 60);
  for (const PresetRow& row : kPresets) {
    SCOPED_TRACE(row.name);
    T_CATCH_SIGNAL_vClearCriteria();
    serve();
    T_MESSAGEBOX_vResetForTests();
    // An earlier criterion the preset does not name, and the preset's flyout open.
    T_CATCH_SIGNAL_vResetValue(&CFS_North, &CFS_Sun_and_Direction, kAdvanced, 1);
    T_CATCH_SIGNAL_vResetValue(&CFS_Coves_Bays_Side_Channel, &CFS_Lake_Region, kAdvanced, 1);
    serve();
    s_s16CurrentTab = kAdvanced;
    // Going right twice from row 1 opens the popup and then the flyout. The assertion on the
    // flyout below makes sure there is something open for the preset to close.
    go_row(1);
    right();
    right();
    // Kept now because the action must clear s_pSelectedSubmenuItem, and the flyout index of this
    // very item is checked at the end.
    CFS_menu_item* group = s_pSelectedSubmenuItem.load();
    ASSERT_NE(s_pFirstFlyoutSubmenu.load(), nullptr);
    // Taken after the two earlier criteria are set and before the preset runs, so they are part of
    // what must survive it.
    auto before = advanced_values();

    row.action();
    serve();
    draw();

    EXPECT_EQ(u32("CS13"), static_cast<U32>(row.lower));
    EXPECT_EQ(u32("CS14"), static_cast<U32>(row.upper));
    // 3 is the Between range, which uses a start and an end. That is why the single Depth item
    // must be hidden and the two others shown.
    EXPECT_EQ(u32("CS39"), 3u);
    EXPECT_FALSE(shown(&CFS_Depth, &CFS_Depth_Slope));
    EXPECT_TRUE(shown(&CFS_Depth_Start, &CFS_Depth_Slope));
    EXPECT_TRUE(shown(&CFS_Depth_End, &CFS_Depth_Slope));
    // Exactly the named criteria changed, besides the depths.
    std::map<std::string, S16> want = before;
    want["Depth/Slope/Depth Start"] = row.lower;
    want["Depth/Slope/Depth End"] = row.upper;
    want["Depth/Slope/Depth Range"] = 3;
    for (CFS_PHRASE p : row.set) {
      const CFS_menu_item* item = find(p, &CFS_Structure);
      const char* list = "Structure/";
      // Slopes are not in the Structure list, so a failed lookup there moves on to Depth/Slope,
      // and the key's prefix has to change with it.
      if (item == nullptr) {
        item = find(p, &CFS_Depth_Slope);
        list = "Depth/Slope/";
      }
      ASSERT_NE(item, nullptr) << english(p);
      want[list + english(p)] = 1;
      // The stored value is checked besides the menu item's, since the two are held apart and a
      // preset has to bring both to 1.
      EXPECT_EQ(u32_of(id_of(item).c_str()), 1u) << english(p);
    }
    if (row.set == kShelves) {
      // These are list indexes. Read as in the record test above, 1, 1 and 8 mean less than 50 m
      // from ledges.
      want["Proximity/Proximity"] = 1;
      want["Proximity/Distance"] = 1;
      want["Proximity/Distance From"] = 8;
      EXPECT_EQ(u32("CS31"), 1u);
      EXPECT_EQ(u32("CS38"), 1u);
      EXPECT_EQ(u32("CS32"), 8u);
    }
    EXPECT_EQ(advanced_values(), want);
    for (const auto& [title, list] : row.visible) EXPECT_TRUE(shown(title, list)) << english(title);
    // North and the side channel were set before the preset and are named by no row, so they must
    // still be stored as 1.
    EXPECT_EQ(u32("CS20"), 1u) << "earlier criteria stay";
    EXPECT_EQ(u32("CS12"), 1u);
    // Nothing open, row 7 "Execute Search" highlighted.
    EXPECT_EQ(s_pFirstSubmenu.load(), nullptr);
    EXPECT_EQ(s_pSelectedSubmenuItem.load(), nullptr);
    EXPECT_EQ(s_pFirstFlyoutSubmenu.load(), nullptr);
    EXPECT_EQ(s_pSelectedFlyoutSubmenuItem.load(), nullptr);
    // Were the index left on the preset's row, the saved group would still remember a place in a
    // flyout that is closed.
    EXPECT_EQ(group->s16CurrentFlyoutSubMenuIndex, 0);
    EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex, 7);
    ASSERT_NE(s_pSelectedMenuItem.load(), nullptr);
    EXPECT_EQ(english(s_pSelectedMenuItem.load()->pMenuTitle), "Execute Search");
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "a preset does not search";
  }
}

TEST_F(Presets, DeepStructureInEitherUnitAndOnAShallowLake) {
  const struct {
    const char* what;
    int deepest;  // feet
    bool metres;
    U32 start, end;
  } cases[] = {
      {"feet", 60, false, 31, 45},
      {"metres", 60, true, 9, 14},
      {"a lake of 20 ft", 20, false, 20, 20},
      {"a lake of 20 ft in metres", 20, true, 6, 6},
      {"a lake of 44 ft", 44, false, 31, 44},
      {"a lake of 45 ft", 45, false, 31, 45},
      {"a lake of 46 ft", 46, false, 31, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh root for each case lets every lake use the same name without meeting the files of
    // the case before. The lake is declared after it and so is destroyed first.
    test_support::TempRoot root;
    fishspot_test::EngineLake lake;
    ASSERT_TRUE(fishspot_test::generate(
        "installed", fishspot_test::lake_json("Lake", 4, 4, {Cell{0, {{"depth", c.deepest}}}}),
        root.host(pcLakePathOnUnit)));
    ASSERT_TRUE(lake.take("Lake"));
    // The unit has to be chosen before the preset is loaded, because the depths are stored in the
    // unit current at that time.
    s_eCurrentDepthUnit = c.metres ? U_METRES : U_FEET;
    T_CATCH_SIGNAL_vLoadDeepStructure();
    serve();
    EXPECT_EQ(u32("CS13"), c.start);
    EXPECT_EQ(u32("CS14"), c.end);
    EXPECT_EQ(find(&CFS_Depth_Start, &CFS_Depth_Slope)->s16CurrentSelection, static_cast<S16>(c.start));
    EXPECT_EQ(find(&CFS_Depth_End, &CFS_Depth_Slope)->s16CurrentSelection, static_cast<S16>(c.end));
  }
}

// ---- Searches on a lake ----

constexpr int kRows = 24;
constexpr int kCols = 32;

// Walleye in summer mornings: two depth ranges, and the depth changes of three
// conditions, spelt as a lake may spell them.
const char* const kWalleyeXml = R"(, "species": [{"name": "walleye", "seasons": [{"name": "Summer", "times": [
    {"name": "Morning", "conditions": [
      {"name": "none", "strs": [{"text": "10,20,0,15,0,15,0,15,99,0,0,15"}, {"text": "30,36,0,15,0,15,0,15,99,0,0,15"}]},
      {"name": "clear skies", "strs": [{"name": "changeInDepth", "text": "-5"}]},
      {"name": "Windy", "strs": [{"name": "changeInDepth", "text": "3"}]},
      {"name": "CALM", "strs": [{"name": "changeInDepth", "text": "4"}]}]}]}]}])";

// Joins the menu fixture to a generated lake that both the engine and the python search can read.
// Tests either lower s_bCatchSignalMenuUp and call an action directly, or go through run(), which
// plays the part of the drawing while the action waits.
class LakeSearch : public MenuTest, protected fishspot_test::SearchLake {
 protected:
  void install_lake() {
    install("Varied", kRows, kCols, fishspot_test::varied_cells(kRows * kCols, 5), kWalleyeXml);
    // Fetched again after each install, so that the menu's pointer refers to the search conditions
    // of the lake just loaded.
    s_pFishSearch = pGetSearchCondition();
  }

  // The drawing noticing the engine finished, as it does at its next refresh.
  static void drawing_sees_the_end() {
    BOOLEAN finished = FALSE;
    // Starts at a total that no search reports, so a status call that leaves it alone cannot pass
    // for an empty result.
    S32 total = -1;
    vGetCfsStatus(nullptr, nullptr, nullptr, nullptr, &finished, nullptr, nullptr, &total);
    ASSERT_NE(finished, FALSE);
    T_CATCH_SIGNAL_vSearchEnded(total);
  }

  // Runs a search action in a thread of its own, as the task runs it; once it
  // waits for the drawing, `meanwhile` runs, then the virtual clock reaches
  // the end of its sleep.
  static void run(void (*action)(), const std::function<void()>& meanwhile) {
    std::thread t(action);
    U64 deadline = 0;
    // A hand-over between threads: generous real time, as a loaded machine may need it.
    const bool waiting = test_support::eventually(
        [&] { return svc_clock::next_sleep_deadline_of(t.native_handle(), &deadline); }, 120000);
    EXPECT_TRUE(waiting) << "the action does not wait for the drawing";
    if (waiting) {
      // The engine may already be done, but the search counts as running until its end has been
      // reported.
      EXPECT_NE(s_bSearching.load(), FALSE);
      // Has to come before the clock moves. The action looks at the flags when it wakes, so the
      // end of the search or the loss of the menu must be in place by then.
      meanwhile();
      // Moves the clock by just the time left, so the sleep ends at once in real time and no later
      // deadline is passed.
      svc_clock::advance_ns(deadline - svc_clock::mono_ns());
    }
    // Joined even when the wait was never seen, because destroying a std::thread that is still
    // joinable terminates the program.
    t.join();
  }
};

TEST_F(LakeSearch, ConditionsShiftEveryDepthRangeAsTheOracleSees) {
  install_lake();
  s_bCatchSignalMenuUp = FALSE;  // no drawing: the action returns once the engine has finished
  // A copy, not a reference: it keeps the lake's request as loaded, to be compared with the live
  // one after each search.
  const FISH_INFO_SPECIES_SEARCH_INFO own =
      s_pFishSearch->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo;
  // One entry for each of the two depth ranges listed under the condition "none".
  ASSERT_EQ(own.s32SearchInfo, 2);
  // The changes of the chosen conditions add up: Clear Skies -5 and Windy +3 give -2. A condition
  // the lake does not list adds 0, so Murky/Stained leaves -5 + 4 at -1. Names match whatever
  // their case, as CALM shows.
  const struct {
    const char* what;
    U32 weather, wind, water;
    int shift;
  } cases[] = {
      {"all Select: the lake's own ranges", 0, 0, 0, 0},
      {"Clear Skies -5 and Windy +3", 1, 2, 0, -2},
      {"Hazy Skies, which the lake does not list", 2, 0, 0, 0},
      {"Calm, spelt in capitals", 0, 1, 0, 4},
      {"Clear Skies, Calm and Murky/Stained", 1, 1, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the marks of the case before would be counted with those of this one.
    Cfs_ClearSearchResult();
    // The three zeros pick the only species, season and time this lake lists. The other three are
    // the conditions under test, where 0 means that none is selected.
    write_criteria({{"CS01", 0}, {"CS02", 0}, {"CS03", 0}, {"CS04", c.weather}, {"CS05", c.wind}, {"CS06", c.water}});
    T_CATCH_SIGNAL_vExecSpeciesSearch();
    EXPECT_EQ(s_bSearching.load(), FALSE);
    // Only the first two numbers of each range are depths and move; the other ten stay. With -2,
    // 10 to 20 becomes 8 to 18 and 30 to 36 becomes 28 to 34.
    std::vector<std::vector<int>> shifted = {{10 + c.shift, 20 + c.shift, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15},
                                             {30 + c.shift, 36 + c.shift, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}};
    const Marks want = oracle(fishspot_test::species_query(shifted));
    EXPECT_FALSE(want.empty()) << "a case that marks nothing proves little";
    EXPECT_EQ(engineMarks(), want);
    const FISH_INFO_SPECIES_SEARCH_INFO& now =
        s_pFishSearch->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo;
    EXPECT_EQ(std::memcmp(&now, &own, sizeof own), 0) << "the lake's own request is never changed";
  }
  // The shifts differ in what they mark.
  Cfs_ClearSearchResult();
  const Marks unshifted = oracle(fishspot_test::species_query({{10, 20, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15},
                                                               {30, 36, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}}));
  const Marks minus2 = oracle(fishspot_test::species_query({{8, 18, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15},
                                                            {28, 34, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}}));
  // If both requests marked the same cells, the case with -2 would also pass for a search that
  // ignored the shift.
  EXPECT_NE(unshifted, minus2);
}

// Checks the path in two steps, first the record made from the criteria and then the cells the
// engine marks for it. A failure thus shows whether the conversion or the search went astray. In
// the first row 3 and 9 m become 10 and 30 ft.
TEST_F(LakeSearch, AdvancedCriteriaMarkWhatTheOracleMarks) {
  install_lake();
  // With the menu down the action does not wait for the drawing, so it can be called without
  // run().
  s_bCatchSignalMenuUp = FALSE;
  const struct {
    const char* what;
    bool metres;
    Writes writes;
    Fields fields;
  } cases[] = {
      {"Between 3 and 9 m, gradual slopes", true, {{"CS39", 3}, {"CS13", 3}, {"CS14", 9}, {"CS16", 1}},
       {{"s32DepthEnum", 3}, {"s32DepthLower", 10}, {"s32DepthHigher", 30}, {"bGradual", 1}}},
      {"sunniest in spring mornings", false, {{"CS28", 1}, {"CS29", 0}, {"CS30", 0}},
       {{"s32SunExposure", 1}, {"s32Season", 1}, {"s32TimeOfDay", 1}}},
      {"shadiest in fall afternoons", false, {{"CS28", 2}, {"CS29", 2}, {"CS30", 2}},
       {{"s32SunExposure", 2}, {"s32Season", 3}, {"s32TimeOfDay", 3}}},
      {"within 250 m of the shore", false, {{"CS31", 1}, {"CS38", 3}, {"CS32", 0}},
       {{"s32ProximityEnum", 1}, {"s32ProximityDistance", 250}, {"s32ProximitySearchType", 0}}},
      {"beyond 25 m of deep areas", false, {{"CS31", 2}, {"CS38", 0}, {"CS32", 4}},
       {{"s32ProximityEnum", 2}, {"s32ProximityDistance", 25}, {"s32ProximitySearchType", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Cfs_ClearSearchResult();
    T_CATCH_SIGNAL_vClearCriteria();
    serve();
    s_eCurrentDepthUnit = c.metres ? U_METRES : U_FEET;
    write_criteria(c.writes);
    T_CATCH_SIGNAL_vExecAdvancedSearch();
    EXPECT_EQ(fields_of(record_), fields_of(expected(c.fields)));
    Fields all{{"bEntireLake", 1}, {"s32ProximitySearchType", 99}};
    for (const auto& f : c.fields) {
      // Slot 1 is the default proximity type and is replaced in place, which depends on the order
      // of the line above. Other fields are appended, so a case that named bEntireLake would list
      // it twice.
      if (f.first == "s32ProximitySearchType") all[1] = f;
      else all.push_back(f);
    }
    const Marks want = oracle(fishspot_test::advanced_query(all));
    EXPECT_FALSE(want.empty()) << "a case that marks nothing proves little";
    EXPECT_EQ(engineMarks(), want);
  }
}

TEST_F(LakeSearch, NoPointsKeepTheMenuAndTheNextSearchWithPointsClosesIt) {
  install_lake();
  test_support::LogCapture log;
  s_s16CurrentTab = kAdvanced;
  // Row 7 is "Execute Search". It must stay highlighted after an empty search and fall back to 0
  // only when the menu closes.
  s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex = 7;
  write_criteria({{"CS39", 2}, {"CS40", 400}});  // deeper than 400 ft: nothing
  run(T_CATCH_SIGNAL_vExecAdvancedSearch, drawing_sees_the_end);
  EXPECT_NE(s_bNoResults.load(), FALSE);
  EXPECT_NE(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex, 7);
  EXPECT_TRUE(drain(M_KEYB).empty());
  EXPECT_TRUE(drain(M_VIEW).empty());
  EXPECT_EQ(head_box(), "No results found within search area.");
  EXPECT_TRUE(log.contains("T_CATCH_SIGNAL_vExecAdvancedSearch: here"));

  // With no depth range the 400 still stored in CS40 is not read, so the same lake now yields
  // points.
  write_criteria({{"CS39", 0}});
  run(T_CATCH_SIGNAL_vExecAdvancedSearch, drawing_sees_the_end);
  EXPECT_EQ(s_bNoResults.load(), FALSE);
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex, 0);
  // Exactly one message to each mailbox: the keys are released once and the layer is removed once.
  EXPECT_EQ(drain(M_KEYB), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_FOR_KEYS, 0x1FFFE}}));
  EXPECT_EQ(drain(M_VIEW),
            (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_LAYER, static_cast<U32>(NAV_CATCH_SIGNAL_LAYER)}}));
  // The logged total must be the engine's own, which ties the number handed over by the drawing to
  // the search that really ran.
  EXPECT_TRUE(log.contains("found " + std::to_string(Cfs_GetTotalSearchResultPoints()) + " points"));
  EXPECT_GT(Cfs_GetTotalSearchResultPoints(), 0);
}

TEST_F(LakeSearch, ASpeciesSearchWithPointsClosesTheMenu) {
  install_lake();
  s_s16CurrentTab = kSpecies;
  // Set away from 0, so that the return to the first row can be seen.
  s_CFSMenuTabs[kSpecies].s16CurrentMenuIndex = 7;
  write_criteria({{"CS01", 0}, {"CS02", 0}, {"CS03", 0}, {"CS04", 0}, {"CS05", 0}, {"CS06", 0}});
  s_bNoResults = TRUE;  // the search before found nothing
  run(T_CATCH_SIGNAL_vExecSpeciesSearch, drawing_sees_the_end);
  EXPECT_EQ(s_bNoResults.load(), FALSE);
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_EQ(s_CFSMenuTabs[kSpecies].s16CurrentMenuIndex, 0);
  EXPECT_EQ(drain(M_KEYB), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_FOR_KEYS, 0x1FFFE}}));
}

TEST_F(LakeSearch, ALayerRemovedMidSearchEndsTheWait) {
  install_lake();
  for (void (*action)() : {T_CATCH_SIGNAL_vExecAdvancedSearch, T_CATCH_SIGNAL_vExecSpeciesSearch}) {
    // The round before left the menu down, and an action that starts that way would not wait,
    // which run() reports as a failure.
    s_bCatchSignalMenuUp = TRUE;
    write_criteria({{"CS01", 0}, {"CS02", 0}, {"CS03", 0}});
    // The navigation task takes keys and layer itself, then says the menu is down.
    run(action, [] { s_bCatchSignalMenuUp = FALSE; });
    // The drawing never reports an end here, so the flag must fall although only the menu's own
    // flag has changed.
    EXPECT_EQ(s_bSearching.load(), FALSE);
    EXPECT_TRUE(drain(M_KEYB).empty()) << "nothing of the menu is released twice";
    EXPECT_TRUE(drain(M_VIEW).empty());
  }
}

// Here a lake is loaded, unlike in the test without one, but its cells cannot be read. The outcome
// must be the same: no wait, the message, and the menu still up.
TEST_F(LakeSearch, ALakeWithoutItsCellFileEndsAtOnce) {
  install_lake();
  // Removed only after the install, which needs the file. The assertion also fails if there was no
  // file to remove, since the test would then prove nothing.
  ASSERT_TRUE(std::filesystem::remove(cellFile()));
  T_CATCH_SIGNAL_vExecSpeciesSearch();
  EXPECT_EQ(s_bSearching.load(), FALSE);
  EXPECT_NE(s_bNoResults.load(), FALSE);
  EXPECT_NE(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_EQ(head_box(), "No results found within search area.");
}

}  // namespace catch_signal_search_tests

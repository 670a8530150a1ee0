// The fishing-spot menu's model: the fixed tabs and their criteria, adding,
// finding and resetting items, the choice tables and the fifteen-choice
// selector, the keys as tables, the reactions to changed criteria, the scroll
// window of a popup, clearing, and the season and time-of-day choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catch_signal_menu_env.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "fishspot/Cfs.h"
#include "support/log_capture.h"

// A named namespace: the test files of an area are compiled together.
namespace catch_signal_menu_tests {

using namespace catch_signal_test;

// ---- The fixed tabs ----

struct Row {
  // The English text, taken as a pointer into the phrase table, so it has to be compared as a
  // string and not by address.
  const char* title;
  CFS_Menu_Type type;
  // Zero for a row that carries no criterion of its own, such as an action or the owner of a list.
  FOURCHARID fcid;
  // Holds the item's selection at the moment the list is read. It is the starting value only
  // because the tests that use it read the list before pressing a key or writing a criterion.
  S16 initial;
  // Taken from bActive. A hidden row stays linked in its list, so the expected tables must name it
  // in its place with false.
  bool visible;
};

// Follows pNextMenu until it is null and keeps the list's order. The list must therefore end; an
// item linked to itself would keep this loop running.
std::vector<Row> rows_of(const CFS_menu_item* p) {
  std::vector<Row> out;
  for (; p != nullptr; p = p->pNextMenu) {
    out.push_back({(*p->pMenuTitle)[0], p->eMenuType, p->fcid, p->s16CurrentSelection, p->bActive != FALSE});
  }
  return out;
}

// The size is asserted first because the loop below indexes both vectors by the same i. A failed
// ASSERT returns from this helper but not from the calling test, which goes on with its next
// check.
void expect_rows(const CFS_menu_item* list, const std::vector<Row>& want) {
  const std::vector<Row> got = rows_of(list);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Rows are compared by position, so one row out of place fails at each position it disturbs;
    // the trace names the row that was expected there.
    SCOPED_TRACE(want[i].title);
    EXPECT_STREQ(got[i].title, want[i].title);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].fcid, want[i].fcid);
    EXPECT_EQ(got[i].initial, want[i].initial);
    EXPECT_EQ(got[i].visible, want[i].visible);
  }
}

using MenuModel = MenuTest;

TEST_F(MenuModel, TheOptionsTabHoldsItsFourRows) {
  const CFS_TAB& tab = s_CFSMenuTabs[kOptions];
  EXPECT_STREQ((*tab.pTabTitle)[0], "Options");
  EXPECT_EQ(tab.s16NumMenuItems, 4);
  expect_rows(tab.pFirstItem, {{"Display Results", CHECKBOX, FOURCC("CS07"), 1, true},
                               {"Clear Results", ACTION, 0, 0, true},
                               {"Select Lake", ACTION, 0, 0, true},
                               {"Clear Criteria", ACTION, 0, 0, true}});
  // expect_rows does not compare p2Function, so the three action rows are checked here by
  // following the links from the second row. The first row is a checkbox.
  const CFS_menu_item* p = tab.pFirstItem->pNextMenu;
  EXPECT_EQ(p->p2Function, T_CATCH_SIGNAL_vClearResults);
  EXPECT_EQ(p->pNextMenu->p2Function, T_NAV_vSelectCGLakeListToCursorTo);
  EXPECT_EQ(p->pNextMenu->pNextMenu->p2Function, T_CATCH_SIGNAL_vClearCriteria);
  // SetUp builds the Options and Advanced tabs but no Species items, so this also shows that a tab
  // has its title before it has rows.
  EXPECT_STREQ((*s_CFSMenuTabs[kSpecies].pTabTitle)[0], "Species");
  EXPECT_STREQ((*s_CFSMenuTabs[kAdvanced].pTabTitle)[0], "Advanced");
}

TEST_F(MenuModel, TheAdvancedTabHoldsItsRowsAndLists) {
  const CFS_TAB& tab = s_CFSMenuTabs[kAdvanced];
  // An ASSERT, because the lines below dereference what nth returns for rows 1 to 7, and nth
  // returns null when the list is shorter.
  ASSERT_EQ(tab.s16NumMenuItems, 7);
  expect_rows(tab.pFirstItem, {{"Preset Searches", FLYOUT, 0, 0, true},
                               {"Lake Region", POPUP, 0, 0, true},
                               {"Depth/Slope", POPUP, 0, 0, true},
                               {"Sun and Direction", POPUP, 0, 0, true},
                               {"Proximity", POPUP, 0, 0, true},
                               {"Structure", POPUP, 0, 0, true},
                               {"Execute Search", PNG_ACTION, 0, 0, true}});
  EXPECT_EQ(nth(tab.pFirstItem, 7, false)->p2Function, T_CATCH_SIGNAL_vExecAdvancedSearch);

  // The flyout row has two levels: pSubMenu holds the four groups, and each group holds its
  // actions in pFlyoutSubMenu. The groups are checked as rows first and their actions one by one
  // afterwards.
  const CFS_menu_item* presets = nth(tab.pFirstItem, 1, false);
  expect_rows(presets->pSubMenu, {{"Shallow", FLYOUT_SUBMENU, 0, 0, true},
                                  {"Mid-Depth", FLYOUT_SUBMENU, 0, 0, true},
                                  {"Deep", FLYOUT_SUBMENU, 0, 0, true},
                                  {"Other", FLYOUT_SUBMENU, 0, 0, true}});
  EXPECT_EQ(presets->s16NumSubMenuItems, 4);
  const struct {
    S16 group;
    std::vector<std::pair<const char*, void (*)()>> actions;
  } flyouts[] = {
      {1, {{"Structure", T_CATCH_SIGNAL_vLoadShallowStructure}, {"Spot on Spots", T_CATCH_SIGNAL_vLoadShallowSpots},
           {"Feeding Shelves", T_CATCH_SIGNAL_vLoadShallowShelves}}},
      {2, {{"Structure", T_CATCH_SIGNAL_vLoadMidDepthStructure}, {"Spot on Spots", T_CATCH_SIGNAL_vLoadMidDepthSpots}}},
      {3, {{"Structure", T_CATCH_SIGNAL_vLoadDeepStructure}, {"Spot on Spots", T_CATCH_SIGNAL_vLoadDeepSpots},
           {"Feeding Shelves", T_CATCH_SIGNAL_vLoadDeepShelves}}},
      {4, {{"Drop Offs", T_CATCH_SIGNAL_vLoadOtherDrops}, {"Structures at Weedline", T_CATCH_SIGNAL_vLoadOtherWeedline},
           {"Structures at Thermocline", T_CATCH_SIGNAL_vLoadOtherThermocline}}},
  };
  for (const auto& f : flyouts) {
    const CFS_menu_item* group = nth(presets->pSubMenu, f.group, false);
    SCOPED_TRACE(english(group->pMenuTitle));
    // The count is stored in the group apart from the links, so it is checked here and the links
    // are walked below. Either one could be wrong while the other is right.
    EXPECT_EQ(group->s16NumFlyoutSubMenuItems, static_cast<S16>(f.actions.size()));
    const CFS_menu_item* a = group->pFlyoutSubMenu;
    for (const auto& [title, fn] : f.actions) {
      // Stops the test before a short list makes the next line read through null.
      ASSERT_NE(a, nullptr);
      EXPECT_STREQ((*a->pMenuTitle)[0], title);
      EXPECT_EQ(a->eMenuType, ACTION);
      EXPECT_EQ(a->p2Function, fn);
      // An action's parent title names its group, for example "Shallow", and not the "Preset
      // Searches" row above it. The texts are compared because the same title, "Structure", occurs
      // under several groups.
      EXPECT_EQ(english(a->pParentMenuTitle), english(group->pMenuTitle));
      a = a->pNextMenu;
    }
    // After the last expected action the walk must be at the end, so an extra action fails here.
    EXPECT_EQ(a, nullptr);
  }

  // Entire Lake starts checked and the four regions start unchecked. LakeRegionsAndEntireLake
  // follows how they change one another.
  expect_rows(nth(tab.pFirstItem, 2, false)->pSubMenu,
              {{"Entire Lake", CHECKBOX, FOURCC("CS08"), 1, true},
               {"Inlets", CHECKBOX, FOURCC("CS09"), 0, true},
               {"Main Lake/Channel", CHECKBOX, FOURCC("CS10"), 0, true},
               {"Coves/Bays with Inlets", CHECKBOX, FOURCC("CS11"), 0, true},
               {"Coves/Bays/Side Channel", CHECKBOX, FOURCC("CS12"), 0, true}});
  // The three sliders are linked from the start but hidden, because Depth Range starts at 0. Of
  // the nine rows six are shown, the number ShortListsShowWhole expects for this list.
  expect_rows(nth(tab.pFirstItem, 3, false)->pSubMenu,
              {{"Depth Range", SELECTOR, FOURCC("CS39"), 0, true},
               {"Depth", SLIDER, FOURCC("CS40"), 0, false},
               {"Depth Start", SLIDER, FOURCC("CS13"), 0, false},
               {"Depth End", SLIDER, FOURCC("CS14"), 0, false},
               {"Flat", CHECKBOX, FOURCC("CS15"), 0, true},
               {"Gradual", CHECKBOX, FOURCC("CS16"), 0, true},
               {"Moderate", CHECKBOX, FOURCC("CS17"), 0, true},
               {"Sharp Slope", CHECKBOX, FOURCC("CS18"), 0, true},
               {"Very Sharp Slope", CHECKBOX, FOURCC("CS19"), 0, true}});
  // Season and Time of Day are hidden while Exposure is 0, which leaves nine of the eleven rows
  // shown. That is more than the window of seven holds, so the scrolling test uses this list.
  expect_rows(nth(tab.pFirstItem, 4, false)->pSubMenu,
              {{"Exposure", SELECTOR, FOURCC("CS28"), 0, true},
               {"Season", SELECTOR, FOURCC("CS29"), 0, false},
               {"Time of Day", SELECTOR, FOURCC("CS30"), 0, false},
               {"North", CHECKBOX, FOURCC("CS20"), 0, true},
               {"Northeast", CHECKBOX, FOURCC("CS21"), 0, true},
               {"East", CHECKBOX, FOURCC("CS22"), 0, true},
               {"Southeast", CHECKBOX, FOURCC("CS23"), 0, true},
               {"South", CHECKBOX, FOURCC("CS24"), 0, true},
               {"Southwest", CHECKBOX, FOURCC("CS25"), 0, true},
               {"West", CHECKBOX, FOURCC("CS26"), 0, true},
               {"Northwest", CHECKBOX, FOURCC("CS27"), 0, true}});
  expect_rows(nth(tab.pFirstItem, 5, false)->pSubMenu,
              {{"Proximity", SELECTOR, FOURCC("CS31"), 0, true},
               {"Distance", SELECTOR, FOURCC("CS38"), 0, false},
               {"Distance From", SELECTOR, FOURCC("CS32"), 0, false}});
  // The last row is hidden and yet starts at 1: visibility and value are separate, and the
  // criterion CS37 is already set before the row is ever shown.
  expect_rows(nth(tab.pFirstItem, 6, false)->pSubMenu,
              {{"Points/Humps", CHECKBOX, FOURCC("CS33"), 0, true},
               {"Inside Bends/Holes", CHECKBOX, FOURCC("CS34"), 0, true},
               {"Ledge/Drop-offs", CHECKBOX, FOURCC("CS35"), 0, true},
               {"Base of Drop-offs", CHECKBOX, FOURCC("CS36"), 0, true},
               {"Limit Search to Spot on Spots", CHECKBOX, FOURCC("CS37"), 1, false}});
}

TEST_F(MenuModel, SelectorsOfferTheirTables) {
  const struct {
    CFS_PHRASE title;
    CFS_PHRASE parent;
    std::vector<std::string> choices;
  } cases[] = {
      {&CFS_Depth_Range, &CFS_Depth_Slope, {"None", "Less Than", "Greater Than", "Between"}},
      {&CFS_Exposure, &CFS_Sun_and_Direction, {"None", "Sunniest Areas Only", "Shadiest Areas Only"}},
      {&CFS_Season, &CFS_Sun_and_Direction, {"Spring", "Summer", "Fall"}},
      {&CFS_Time_of_Day, &CFS_Sun_and_Direction, {"Morning", "Midday", "Afternoon"}},
      {&CFS_Proximity, &CFS_Proximity, {"None", "Less Than", "Greater Than"}},
      {&CFS_Distance, &CFS_Proximity,
       {"80ft, 27yds, 25m", "165ft, 55yds, 50m", "320ft, 110yds, 100m", "820ft, 275yds, 250m", "1650ft, 550yds, 500m"}},
      {&CFS_Distance_From, &CFS_Proximity,
       {"Shoreline", "Boat Ramp", "Vegetation", "Shallow Areas", "Deep Areas", "Base of Drop-offs", "Points",
        "Inside Bends", "Ledges", "Inlets", "Bays/Coves", "Main Lake", "Drop Offs"}},
  };
  // Season and Time of Day have the same parent, and Proximity is both a row's title and the title
  // of an item below it, so each item is looked up by title and parent together.
  for (const auto& c : cases) {
    SCOPED_TRACE(english(c.title));
    const CFS_menu_item* p = find(c.title, c.parent);
    ASSERT_NE(p, nullptr);
    std::vector<std::string> got;
    for (S16 i = 0; i < p->s16NumChoices; ++i) got.push_back(english(p->pChoices[i]));
    EXPECT_EQ(got, c.choices);
  }
}

TEST_F(MenuModel, TheCriteriaStartAtTheirDefaults) {
  for (int i = 1; i <= 40; ++i) {
    // Room for "CS", two digits and the terminating zero; "%02d" keeps the width fixed for 1 to
    // 40.
    char id[5];
    std::snprintf(id, sizeof id, "CS%02d", i);
    SCOPED_TRACE(id);
    if (i <= 6) {
      // u32_of starts from 0xDEADBEEF and passes that variable to the fetch, so reading this value
      // back means that the database gave none. The Species items are not built by SetUp.
      EXPECT_EQ(u32_of(id), 0xDEADBEEFu) << "the Species tab's items come with a lake";
      continue;
    }
    // The three criteria that start at 1 are Display Results (7), Entire Lake (8) and Limit Search
    // to Spot on Spots (37).
    EXPECT_EQ(u32_of(id), (i == 7 || i == 8 || i == 37) ? 1u : 0u);
  }
}

// These tables supply the phrases that names from a lake are matched against, so order, number and
// exact spelling are all checked. A text altered here but not in the table, or the reverse, fails.
TEST_F(MenuModel, TheChoiceTablesHoldTheirRows) {
  const struct {
    const CFS_PHRASE* table;
    int rows;
    std::vector<std::string> texts;
  } cases[] = {
      {s_AvailableCFSFishTypes, CFS_FISH_TYPES,
       {"Bluegill", "Brown Trout", "Catfish", "Coho Salmon", "Crappie", "King Salmon", "Kokanee", "Lake Trout",
        "Landlocked Salmon", "Largemouth Bass", "Muskie", "Northern Pike", "Pike/Muskie", "Rainbow Trout", "Salmon",
        "Smallmouth Bass", "Spotted Bass", "Steelhead", "Stripers/Hybrids", "Stripers", "Walleye", "Yellow Perch"}},
      {s_AvailableCFSSeasons, CFS_SEASONS,
       {"Early Fall", "Early/Late Winter", "Fall", "Fall/Winter", "Late Fall", "Lt Fall/Early Winter",
        "Late Fall/Winter", "Late Spring/Summer", "Late Sumer/Fall", "Lt Winter/Early Spring", "Mid-Fall",
        "Mid to Late Fall", "Mid-Winter", "Mid Winter", "Spring", "Summer", "Winter", "Winter/Early Spring",
        "Spring/Summer"}},
      {s_AvailableCFSTimeOfDay, CFS_TIMES_OF_DAY,
       {"Afternoon", "Cold-Front Conditions", "Cold Weather Trend", "Dawn/Dusk", "Dawn/Dusk/Night", "Daytime",
        "High Flow", "High Tide", "Incoming/High Tide", "Low_Tide", "Midday", "Morning", "Morning/Afternoon",
        "Low Flow", "None", "Normal Flow (high)", "Normal Flow (low)", "Normal Flow (mod)", "Outgoing/Low Tide",
        "Warm/Sunny Conditions", "Warm Weather Trend"}},
      {s_AvailableWeatherCondition, CFS_CONDITIONS, {"Select", "Clear Skies", "Hazy Skies"}},
      {s_AvailableWindCondition, CFS_CONDITIONS, {"Select", "Calm", "Windy"}},
      {s_AvailableWaterCondition, CFS_CONDITIONS, {"Select", "Clear", "Murky/Stained"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.front());
    std::vector<std::string> got;
    for (int i = 0; i < c.rows; ++i) got.push_back(english(c.table[i]));
    EXPECT_EQ(got, c.texts);
  }
  // The phrase that stands for a name without a row. NamesMatchTheirRowIgnoringCase shows where it
  // is returned.
  EXPECT_STREQ(NotFound[0], "UNKNOWN");
}

// ---- Items and lists ----

TEST_F(MenuModel, AddingLinksToTheTabAListOrAFlyout) {
  // Items that are linked below belong to the Species tab, and TearDown passes each tab to
  // T_CATCH_SIGNAL_vFreeTab. The test itself frees just the items that were refused.
  CFS_menu_item* top = T_CATCH_SIGNAL_pNewItem(&CFS_Weather, POPUP, 0);
  top->pNextMenu = top;  // left-overs the tab list must not keep
  // Two null parents put the item in the tab's own row list, and the tab's count goes from 0 to 1.
  ASSERT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, top, nullptr, nullptr), TRUE);
  EXPECT_EQ(top->pNextMenu, nullptr);
  EXPECT_EQ(s_CFSMenuTabs[kSpecies].s16NumMenuItems, 1);
  CFS_menu_item* sub = T_CATCH_SIGNAL_pNewItem(&CFS_Wind, FLYOUT_SUBMENU, 0);
  // One parent title puts the item in that row's submenu. The second item added this way must land
  // behind the first, which the link from sub to sub2 shows below.
  ASSERT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, sub, &CFS_Weather, nullptr), TRUE);
  CFS_menu_item* sub2 = T_CATCH_SIGNAL_pNewItem(&CFS_Water, CHECKBOX, 0);
  ASSERT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, sub2, &CFS_Weather, nullptr), TRUE);
  EXPECT_EQ(top->s16NumSubMenuItems, 2);
  EXPECT_EQ(top->pSubMenu, sub);
  EXPECT_EQ(sub->pNextMenu, sub2);
  EXPECT_EQ(english(sub2->pParentMenuTitle), "Weather");
  CFS_menu_item* fly = T_CATCH_SIGNAL_pNewItem(&CFS_Calm, ACTION, 0);
  // With two titles the first names the row and the second the submenu item whose flyout takes the
  // new item. The parent title recorded in the item is then the nearer one, "Wind".
  ASSERT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, fly, &CFS_Weather, &CFS_Wind), TRUE);
  EXPECT_EQ(sub->pFlyoutSubMenu, fly);
  EXPECT_EQ(sub->s16NumFlyoutSubMenuItems, 1);
  EXPECT_EQ(english(fly->pParentMenuTitle), "Wind");

  // Parents that are missing: nothing linked, FALSE, the caller frees.
  for (auto [p1, p2] : {std::pair<CFS_PHRASE, CFS_PHRASE>{&CFS_Deep, nullptr}, {&CFS_Weather, &CFS_Deep},
                        {&CFS_Deep, &CFS_Wind}}) {
    // The three pairs cover a missing row, a present row with a missing submenu item, and a
    // missing row whose second title does exist under another row. The last shows that the second
    // title is not searched for by itself.
    CFS_menu_item* orphan = T_CATCH_SIGNAL_pNewItem(&CFS_Windy, ACTION, 0);
    EXPECT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, orphan, p1, p2), FALSE);
    H_MEMORY_vFree(orphan);
  }
  // The counts are read again after the refusals, so an item that was refused but still counted
  // would be noticed.
  EXPECT_EQ(top->s16NumSubMenuItems, 2);
  EXPECT_EQ(sub->s16NumFlyoutSubMenuItems, 1);
  EXPECT_EQ(s_CFSMenuTabs[kSpecies].s16NumMenuItems, 1);
  CFS_menu_item* stray = T_CATCH_SIGNAL_pNewItem(&CFS_Windy, ACTION, 0);
  EXPECT_EQ(T_CATCH_SIGNAL_vAddMenu(3, stray, nullptr, nullptr), FALSE) << "no fourth tab";
  H_MEMORY_vFree(stray);
}

TEST_F(MenuModel, ResettingFindsTheItemByItsEnglishTitle) {
  // One call changes both places that hold the value: the item's selection, which the menu shows,
  // and the criterion in the database.
  T_CATCH_SIGNAL_vResetValue(&CFS_Gradual, &CFS_Depth_Slope, kAdvanced, 1);
  EXPECT_EQ(find(&CFS_Gradual, &CFS_Depth_Slope)->s16CurrentSelection, 1);
  EXPECT_EQ(u32("CS16"), 1u);
  // A null parent looks among the tab's own rows, where Display Results stands.
  T_CATCH_SIGNAL_vResetValue(&CFS_Display_Results, nullptr, kOptions, 0);
  EXPECT_EQ(u32("CS07"), 0u);
  // Wrong parent, wrong tab: nothing changes.
  T_CATCH_SIGNAL_vResetValue(&CFS_Flat, &CFS_Structure, kAdvanced, 1);
  // Title and parent are right here but the tab is not, so the search must stay inside the tab it
  // was given.
  T_CATCH_SIGNAL_vResetValue(&CFS_Flat, &CFS_Depth_Slope, kOptions, 1);
  EXPECT_EQ(u32("CS15"), 0u);
  EXPECT_EQ(find(&CFS_Flat, &CFS_Depth_Slope)->s16CurrentSelection, 0);
}

TEST_F(MenuModel, ASelectorKeepsFifteenChoices) {
  // This item is never added to a tab, so no tab frees it and the test does so at its end.
  CFS_menu_item* p = T_CATCH_SIGNAL_pNewItem(&CFS_Target_Species, SELECTOR, FOURCC("CS01"));
  EXPECT_EQ(T_CATCH_SIGNAL_pCurrentChoice(p), nullptr) << "no choices: no text";
  // The same name is added fourteen times on purpose: duplicates each take a place, so a repeated
  // name is enough to fill the selector.
  for (int i = 0; i < 14; ++i) T_CATCH_SIGNAL_s16AddChoice(p, "walleye", s_AvailableCFSFishTypes, CFS_FISH_TYPES);
  // The result is the number of choices held after the call. The fifteenth add gives 15, and the
  // sixteenth below also gives 15 because nothing was stored; a caller cannot tell the two apart
  // from the result alone.
  EXPECT_EQ(T_CATCH_SIGNAL_s16AddChoice(p, "Kokanee", s_AvailableCFSFishTypes, CFS_FISH_TYPES), 15);
  EXPECT_EQ(T_CATCH_SIGNAL_s16AddChoice(p, "Catfish", s_AvailableCFSFishTypes, CFS_FISH_TYPES), 15);
  EXPECT_EQ(p->s16NumChoices, 15);
  // The name was given as "walleye", but the choice is the table's own phrase, so the menu shows
  // the table's spelling.
  EXPECT_EQ(english(p->pChoices[0]), "Walleye");
  EXPECT_EQ(english(p->pChoices[14]), "Kokanee");
  // With fifteen choices the valid selections are 0 to 14. The steps below try the last valid one
  // and then the first value outside at either end, 15 and -1, both of which give null.
  p->s16CurrentSelection = 14;
  EXPECT_EQ(T_CATCH_SIGNAL_pCurrentChoice(p), p->pChoices[14]);
  p->s16CurrentSelection = 15;
  EXPECT_EQ(T_CATCH_SIGNAL_pCurrentChoice(p), nullptr);
  p->s16CurrentSelection = -1;
  EXPECT_EQ(T_CATCH_SIGNAL_pCurrentChoice(p), nullptr);
  H_MEMORY_vFree(p);
}

TEST_F(MenuModel, NamesMatchTheirRowIgnoringCase) {
  const struct {
    const char* name;
    std::string want;
  } cases[] = {
      {"Largemouth Bass", "Largemouth Bass"}, {"LARGEMOUTH BASS", "Largemouth Bass"}, {"yellow perch", "Yellow Perch"},
      {"Largemouth", "UNKNOWN"},             {"", "UNKNOWN"},                        {nullptr, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    // A name must match the whole text, so "Largemouth" does not find "Largemouth Bass". Empty and
    // null names also get the "UNKNOWN" phrase and not a null, for which english would have given
    // "(none)".
    EXPECT_EQ(english(T_CATCH_SIGNAL_pMatchChoice(c.name, s_AvailableCFSFishTypes, CFS_FISH_TYPES)), c.want);
  }
}

TEST_F(MenuModel, FreeingATabForgetsItsHighlightedItems) {
  // Highlights a submenu item, so that pointers to the row, its list and the item are all set
  // before the tab is freed.
  open_popup(2, 2);
  ASSERT_NE(s_pSelectedSubmenuItem.load(), nullptr);
  T_CATCH_SIGNAL_vFreeTab(kAdvanced);
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].pFirstItem, nullptr);
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16NumMenuItems, 0);
  // These process-wide pointers refer to items of the tab. Left as they were, the next key or
  // drawing would follow them into freed memory.
  EXPECT_EQ(s_pSelectedMenuItem.load(), nullptr);
  EXPECT_EQ(s_pFirstSubmenu.load(), nullptr);
  EXPECT_EQ(s_pSelectedSubmenuItem.load(), nullptr);
}

// ---- Keys ----

using MenuKeys = MenuTest;

TEST_F(MenuKeys, TabsAndRowsWrap) {
  const struct {
    const char* what;
    S16 tab, row;
    // A plain function pointer. up, down and exit_key fit it directly, while left and right take a
    // repeat count, so the table wraps them in lambdas without captures.
    void (*press)();
    S16 wantTab, wantRow;
  } cases[] = {
      {"left on Options", kOptions, 0, [] { left(); }, kAdvanced, 0},
      {"left on Species", kSpecies, 0, [] { left(); }, kOptions, 0},
      {"right on Advanced", kAdvanced, 0, [] { right(); }, kOptions, 0},
      {"right on Options", kOptions, 0, [] { right(); }, kSpecies, 0},
      {"up from the tab row", kAdvanced, 0, up, kAdvanced, 7},
      {"down on the last row", kAdvanced, 7, down, kAdvanced, 0},
      {"down on the tab row", kOptions, 0, down, kOptions, 1},
      {"up on row 1", kOptions, 1, up, kOptions, 0},
      {"exit on a row", kOptions, 3, exit_key, kOptions, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s_s16CurrentTab = c.tab;
    // The row is set directly, without key presses, and draw() then makes the selected item agree
    // with it. Row 0 is the tab row, so a tab of seven rows has eight stops: up from 0 goes to 7,
    // and down from 7 goes to 0.
    s_CFSMenuTabs[c.tab].s16CurrentMenuIndex = c.row;
    draw();
    // Throws away whatever was signalled before, so that the list compared below comes from the
    // one key pressed next.
    sounds();
    c.press();
    EXPECT_EQ(s_s16CurrentTab.load(), c.wantTab);
    EXPECT_EQ(s_CFSMenuTabs[c.wantTab].s16CurrentMenuIndex, c.wantRow);
    // Exit gives the good click alone, while a cursor key gives the click and then a screen
    // update. Comparing the function pointer tells the two kinds of case apart.
    const std::vector<SEMA> want = c.press == exit_key ? std::vector<SEMA>{SEMA_KEYCLICK_GOOD}
                                                       : std::vector<SEMA>{SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE};
    EXPECT_EQ(sounds(), want);
    // Each tab keeps its own row. Clearing the one just reached stops a later case that lands on
    // this tab from finding an old row there.
    s_CFSMenuTabs[c.wantTab].s16CurrentMenuIndex = 0;
  }
}

TEST_F(MenuKeys, ExitOnTheTabRowClosesTheMenu) {
  test_support::LogCapture log;
  exit_key();
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
  // SetUp emptied both mailboxes, so each list holds just what this key posted: one message giving
  // up the keys and one giving up the layer. A second message of either kind would fail the
  // comparison as well.
  EXPECT_EQ(drain(M_KEYB), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_FOR_KEYS, 0x1FFFE}}));
  EXPECT_EQ(drain(M_VIEW),
            (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_LAYER, static_cast<U32>(NAV_CATCH_SIGNAL_LAYER)}}));
  EXPECT_TRUE(log.contains("unregister NAV_CATCH_SIGNAL_LAYER"));
  EXPECT_EQ(sounds(), std::vector<SEMA>{SEMA_KEYCLICK_GOOD});
}

TEST_F(MenuKeys, ExitClosesTheFlyoutThenTheListThenTheRow) {
  s_s16CurrentTab = kAdvanced;
  go_row(1);
  right();  // Preset Searches opens
  // The items are kept in local variables because Exit clears the process-wide pointers, and the
  // test still has to read the rows these items remember.
  CFS_menu_item* presets = s_pSelectedMenuItem.load();
  ASSERT_EQ(s_pFirstSubmenu.load(), presets->pSubMenu);
  down();   // Mid-Depth
  right();  // its flyout
  CFS_menu_item* group = s_pSelectedSubmenuItem.load();
  ASSERT_EQ(english(group->pMenuTitle), "Mid-Depth");
  ASSERT_EQ(s_pFirstFlyoutSubmenu.load(), group->pFlyoutSubMenu);
  EXPECT_EQ(english(s_pSelectedFlyoutSubmenuItem.load()->pMenuTitle), "Structure");
  // Each Exit undoes one level: first the flyout with its remembered row, then the list with its
  // remembered row, then the highlighted row. The checks after each press also make sure that the
  // next level is still open.
  exit_key();
  EXPECT_EQ(s_pFirstFlyoutSubmenu.load(), nullptr);
  EXPECT_EQ(s_pSelectedFlyoutSubmenuItem.load(), nullptr);
  EXPECT_EQ(group->s16CurrentFlyoutSubMenuIndex, 0);
  EXPECT_EQ(s_pFirstSubmenu.load(), presets->pSubMenu);
  exit_key();
  EXPECT_EQ(s_pFirstSubmenu.load(), nullptr);
  EXPECT_EQ(s_pSelectedSubmenuItem.load(), nullptr);
  EXPECT_EQ(presets->s16CurrentSubMenuIndex, 0);
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex, 1);
  exit_key();
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex, 0);
  // Three presses led back to the tab row but not out of the menu. A fourth would close it, as
  // ExitOnTheTabRowClosesTheMenu shows, so no message about keys may have been posted yet.
  EXPECT_NE(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_TRUE(drain(M_KEYB).empty());
}

TEST_F(MenuKeys, FlyoutRowsWrapAndRightRunsTheAction) {
  s_s16CurrentTab = kAdvanced;
  go_row(1);
  right();
  right();  // Shallow's flyout, three rows
  CFS_menu_item* group = s_pSelectedSubmenuItem.load();
  // Flyout rows run from 1 to 3 with no stop at 0, unlike the tab's rows: up from 1 gives 3 and
  // down from 3 gives 1.
  up();
  EXPECT_EQ(group->s16CurrentFlyoutSubMenuIndex, 3);
  down();
  EXPECT_EQ(group->s16CurrentFlyoutSubMenuIndex, 1);
  down();
  EXPECT_EQ(english(s_pSelectedFlyoutSubmenuItem.load()->pMenuTitle), "Spot on Spots");
  right();  // runs Shallow Spot on Spots
  EXPECT_EQ(u32("CS37"), 1u);
  // CS37 is 1 from the start, so it cannot show by itself that the action ran. CS36 starts at 0
  // and can.
  EXPECT_EQ(u32("CS36"), 1u);
  EXPECT_EQ(s_pFirstFlyoutSubmenu.load(), nullptr);
  // Running a preset closes the flyout and puts the highlight on row 7, Execute Search, so the
  // next press of right would start the search.
  EXPECT_EQ(s_CFSMenuTabs[kAdvanced].s16CurrentMenuIndex, 7);
}

TEST_F(MenuKeys, LakeRegionsAndEntireLake) {
  open_popup(2);  // Lake Region, row 1 Entire Lake
  // The steps build on one another, each starting from the criteria the one before left, so their
  // order matters. Step four, for example, unchecks the last of Inlets, Main Lake and Coves/Bays
  // with Inlets, and Entire Lake returns to 1.
  const struct {
    const char* what;
    S16 row;  // the list row to act on
    std::vector<U32> want;  // CS08 .. CS12 afterwards
  } steps[] = {
      {"Inlets checked", 2, {0, 1, 0, 0, 0}},
      {"Main Lake/Channel checked", 3, {0, 1, 1, 0, 0}},
      {"Inlets unchecked, Main Lake still", 2, {0, 0, 1, 0, 0}},
      {"Main Lake unchecked: Entire Lake again", 3, {1, 0, 0, 0, 0}},
      {"Coves/Bays/Side Channel alone leaves it", 5, {1, 0, 0, 0, 1}},
      {"Coves/Bays with Inlets checked", 4, {0, 0, 0, 1, 1}},
      {"Entire Lake clears all four", 1, {1, 0, 0, 0, 0}},
  };
  CFS_menu_item* owner = s_pSelectedMenuItem.load();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Moves the highlight straight to the row. draw() must follow, since it sets
    // s_pSelectedSubmenuItem from this index, and that pointer would otherwise still name the
    // previous row.
    owner->s16CurrentSubMenuIndex = s.row;
    draw();
    // key() also serves the notices the press caused, so the effects on the other regions have
    // happened before the criteria are read. CS12 is not among the subscribed items, and checking
    // it in step five leaves CS08 at 1.
    right();
    EXPECT_EQ((std::vector<U32>{u32("CS08"), u32("CS09"), u32("CS10"), u32("CS11"), u32("CS12")}), s.want);
    std::vector<U32> items;
    // The same five values are read from the items, in list order, because a criterion changed by
    // a reaction must also be changed in its checkbox.
    for (const CFS_menu_item* p = owner->pSubMenu; p != nullptr; p = p->pNextMenu) {
      items.push_back(static_cast<U32>(p->s16CurrentSelection));
    }
    EXPECT_EQ(items, s.want) << "the items show what the criteria hold";
  }
}

TEST_F(MenuKeys, DepthStartAndEndFollowEachOther) {
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Range, &CFS_Depth_Slope, kAdvanced, 3);
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_End, &CFS_Depth_Slope, kAdvanced, 10);
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Start, &CFS_Depth_Slope, kAdvanced, 10);
  // T_CATCH_SIGNAL_vResetValue writes the values, but the reactions to them run when the notices
  // are taken from the mailbox. Without serve() the checks would see the values as written and not
  // as adjusted.
  serve();
  ASSERT_EQ(u32("CS14"), 10u);
  // Start goes from 10 to 11 while End is still 10, so End is pulled up to 11. The pair keeps the
  // rule that Start is not above End.
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Start, &CFS_Depth_Slope, kAdvanced, 11);
  serve();
  EXPECT_EQ(u32("CS14"), 11u) << "Start above End raises End";
  EXPECT_EQ(find(&CFS_Depth_End, &CFS_Depth_Slope)->s16CurrentSelection, 11);
  // Both are written as 11 again. Equality is the edge of the rule, and neither value may move.
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_End, &CFS_Depth_Slope, kAdvanced, 11);
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Start, &CFS_Depth_Slope, kAdvanced, 11);
  serve();
  EXPECT_EQ(u32("CS13"), 11u) << "equal values move nothing";
  // The other direction: End drops from 11 to 4, so Start is pulled down to 4. The value just
  // changed wins and the other follows.
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_End, &CFS_Depth_Slope, kAdvanced, 4);
  serve();
  EXPECT_EQ(u32("CS13"), 4u) << "End below Start lowers Start";
  EXPECT_EQ(find(&CFS_Depth_Start, &CFS_Depth_Slope)->s16CurrentSelection, 4);
}

TEST_F(MenuKeys, DepthRangeShowsItsSliders) {
  const struct {
    U32 range;
    bool depth, start, end;
  } cases[] = {{3, false, true, true}, {1, true, false, false}, {2, true, false, false}, {0, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Range, &CFS_Depth_Slope, kAdvanced, static_cast<S16>(c.range));
    serve();
    EXPECT_EQ(shown(&CFS_Depth, &CFS_Depth_Slope), c.depth);
    EXPECT_EQ(shown(&CFS_Depth_Start, &CFS_Depth_Slope), c.start);
    EXPECT_EQ(shown(&CFS_Depth_End, &CFS_Depth_Slope), c.end);
  }
  // A value beyond the four changes nothing.
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Range, &CFS_Depth_Slope, kAdvanced, 3);
  serve();
  // Written straight to the database, since the selector has just the choices 0 to 3. The sliders
  // must stay as 3 left them.
  H_DATABASE_bUpdateValueU32(FOURCC("CS39"), 4, CFS_CRITERIA_PRIORITY);
  serve();
  EXPECT_TRUE(shown(&CFS_Depth_Start, &CFS_Depth_Slope));
  EXPECT_FALSE(shown(&CFS_Depth, &CFS_Depth_Slope));
}

TEST_F(MenuKeys, ExposureProximityAndStructureShowTheirItems) {
  const struct {
    const char* id;
    U32 value;
    std::vector<std::pair<CFS_PHRASE, CFS_PHRASE>> items;
    bool want;
  } cases[] = {
      {"CS28", 2, {{&CFS_Season, &CFS_Sun_and_Direction}, {&CFS_Time_of_Day, &CFS_Sun_and_Direction}}, true},
      {"CS28", 0, {{&CFS_Season, &CFS_Sun_and_Direction}, {&CFS_Time_of_Day, &CFS_Sun_and_Direction}}, false},
      {"CS31", 1, {{&CFS_Distance, &CFS_Proximity}, {&CFS_Distance_From, &CFS_Proximity}}, true},
      {"CS31", 0, {{&CFS_Distance, &CFS_Proximity}, {&CFS_Distance_From, &CFS_Proximity}}, false},
      {"CS35", 1, {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}, true},
      {"CS33", 1, {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}, true},
      {"CS35", 0, {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}, true},
      {"CS33", 0, {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}, false},
      {"CS36", 1, {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}, true},
      {"CS36", 0, {{&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}, false},
  };
  // State carries over from case to case. CS33 is set while CS35 is still 1, so clearing CS35
  // leaves the Limit row shown, and it disappears when CS33 is cleared too.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + "=" + std::to_string(c.value));
    // Changing the database and serving the notice exercises the reaction without any key press,
    // so it covers changes that come from outside the menu.
    H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3]), c.value, CFS_CRITERIA_PRIORITY);
    serve();
    for (const auto& [title, parent] : c.items) EXPECT_EQ(shown(title, parent), c.want) << english(title);
  }
}

TEST_F(MenuKeys, TheDepthUnitConvertsTheDepthCriteria) {
  // 30 and 15 keep Start below End in feet and also after conversion, 9 and 5, so the rule that
  // makes the two follow each other leaves them alone.
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_End, &CFS_Depth_Slope, kAdvanced, 30);
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Start, &CFS_Depth_Slope, kAdvanced, 15);
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth, &CFS_Depth_Slope, kAdvanced, 0);
  serve();
  // Only the unit is written. The depth criteria have to be converted by the reaction to this
  // notice, each rounded to the nearest whole number.
  H_DATABASE_bUpdateValueU32(FOURCC("SUDP"), U_METRES, P_NORMAL);
  serve();
  EXPECT_EQ(s_eCurrentDepthUnit.load(), U_METRES);
  EXPECT_EQ(u32("CS13"), 5u);   // 15 ft = 4.57 m
  EXPECT_EQ(u32("CS14"), 9u);   // 30 ft = 9.14 m
  EXPECT_EQ(u32("CS40"), 0u);   // 0 stays
  EXPECT_EQ(find(&CFS_Depth_Start, &CFS_Depth_Slope)->s16CurrentSelection, 5);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDP"), 11, P_NORMAL);  // feet
  serve();
  EXPECT_EQ(s_eCurrentDepthUnit.load(), U_FEET);
  // Rounding makes the round trip inexact: 15 ft became 5 m, which comes back as 16 ft. End
  // happens to return to 30.
  EXPECT_EQ(u32("CS13"), 16u);  // 5 m = 16.4 ft
  EXPECT_EQ(u32("CS14"), 30u);  // 9 m = 29.5 ft
  H_DATABASE_bUpdateValueU32(FOURCC("SUDP"), 12, P_NORMAL);  // another unit: feet, as before
  serve();
  EXPECT_EQ(s_eCurrentDepthUnit.load(), U_FEET);
  // The unit was feet already, so the number must not be converted again. Treated as metres, 16
  // would have become about 52.
  EXPECT_EQ(u32("CS13"), 16u);
}

TEST_F(MenuKeys, SlidersStopAtZeroAndTheLakesDepthWithTheirClicks) {
  // Depth is hidden while Depth Range is 0. This makes it the second shown row, which is the row
  // open_popup moves to next.
  T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Range, &CFS_Depth_Slope, kAdvanced, 1);
  serve();
  open_popup(3, 2);  // Depth/Slope: Depth Range, Depth
  CFS_menu_item* depth = s_pSelectedSubmenuItem.load();
  ASSERT_EQ(english(depth->pMenuTitle), "Depth");
  // Opening the list made clicks of its own, and they must not be counted with the first case.
  sounds();
  // No lake: the deepest point is 0.
  ASSERT_EQ(Cfs_GetMaxDepth(U_FEET), 0);
  const struct {
    const char* what;
    bool right;
    U32 count;
    std::vector<SEMA> want;
  } cases[] = {
      {"right at the maximum", true, 1, {SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE}},
      {"right held at the maximum", true, 3, {SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE}},
      {"left at 0", false, 1, {SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE}},
      {"left held at 0", false, 2, {SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The count tells a first press from a held key: 1 gives the bad click followed by the usual
    // good one, while 2 or 3 gives the bad click alone. The screen is updated in both.
    c.right ? right(c.count) : left(c.count);
    EXPECT_EQ(depth->s16CurrentSelection, 0);
    EXPECT_EQ(sounds(), c.want);
  }
  // Within the range: one step a key, held keys update the screen only.
  depth->s16CurrentSelection = 5;
  draw();
  left(1);
  EXPECT_EQ(u32("CS40"), 4u);
  EXPECT_EQ(sounds(), (std::vector<SEMA>{SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE}));
  // A count of 4 still moves the value by one, from 4 to 3: a held key repeats single steps, and
  // the count is not a distance.
  left(4);
  EXPECT_EQ(u32("CS40"), 3u);
  EXPECT_EQ(sounds(), std::vector<SEMA>{SEMA_VIEW_UPDATE});
}

TEST_F(MenuKeys, ListSelectorsAndCheckboxesStep) {
  open_popup(5);  // Proximity
  CFS_menu_item* prox = s_pSelectedSubmenuItem.load();
  // List selectors stop at their ends, unlike tabs and rows, which wrap. From 0, left changes
  // nothing; two presses of right reach 2, the last of three choices, and a third stays there.
  left();
  EXPECT_EQ(u32("CS31"), 0u) << "no step below the first choice";
  right();
  right();
  EXPECT_EQ(u32("CS31"), 2u);
  right();
  EXPECT_EQ(u32("CS31"), 2u) << "no step past the last of its three choices";
  EXPECT_EQ(prox->s16CurrentSelection, 2);
  left();
  EXPECT_EQ(u32("CS31"), 1u);
  // A checkbox: right toggles, left clears a checked one.
  open_popup(3, 2);  // Depth/Slope with Depth hidden: row 2 is Flat
  // Rows are counted among the shown items: with the three sliders hidden, Flat is row 2 although
  // it is fifth in the list. Checking the title keeps the steps below from acting on another row.
  ASSERT_EQ(english(s_pSelectedSubmenuItem.load()->pMenuTitle), "Flat");
  right();
  EXPECT_EQ(u32("CS15"), 1u);
  right();
  EXPECT_EQ(u32("CS15"), 0u);
  right();
  left();
  EXPECT_EQ(u32("CS15"), 0u);
  right();
  ASSERT_EQ(u32("CS15"), 1u);
  // A value other than 0 or 1 counts as checked, so right takes 7 to 0 and not to 1.
  s_pSelectedSubmenuItem.load()->s16CurrentSelection = 7;  // not a checkbox state
  right();
  EXPECT_EQ(u32("CS15"), 0u);
}

TEST_F(MenuKeys, RightOnARowActsByKind) {
  // A checkbox row toggles; an action row runs.
  go_row(1);
  right();
  // Display Results starts at 1, so the first press clears it and the second sets it again.
  EXPECT_EQ(u32("CS07"), 0u);
  right();
  EXPECT_EQ(u32("CS07"), 1u);
  go_row(2);  // Clear Results
  right();
  // Clear Results is seen to have run by its single message box, whose text is checked next.
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head_box(), "Results Cleared");
  // A popup row opens its list on its first row.
  s_s16CurrentTab = kAdvanced;
  go_row(4);
  right();
  CFS_menu_item* sun = s_pSelectedMenuItem.load();
  EXPECT_EQ(s_pFirstSubmenu.load(), sun->pSubMenu);
  // The list's rows count from 1, and 0 means that none is chosen, so opening has to set 1 for the
  // drawing to find the Exposure item.
  EXPECT_EQ(sun->s16CurrentSubMenuIndex, 1);
  EXPECT_EQ(english(s_pSelectedSubmenuItem.load()->pMenuTitle), "Exposure");
}

TEST_F(MenuKeys, OtherKeysClickBadOnlyWhenPressed) {
  test_support::LogCapture log;
  key(KEY_BIT_INFO, CURSOR_UP, 1, KEY_DOWN);
  // The log shows the key's bit as a decimal number. Both keys are logged, including the one
  // released, which makes no sound.
  EXPECT_TRUE(log.contains("received 512"));
  EXPECT_EQ(sounds(), std::vector<SEMA>{SEMA_KEYCLICK_BAD});
  key(KEY_BIT_MENU, CURSOR_UP, 1, KEY_UP);
  EXPECT_TRUE(log.contains("received 4"));
  EXPECT_TRUE(sounds().empty());
  // Diagonals and the two positions that name no direction are still cursor keys: they update the
  // screen but give no click and move neither the row nor the tab.
  for (CURSOR_POSITION c : {CURSOR_NORTH_EAST, CURSOR_SOUTH_WEST, CURSOR_UP, CURSOR_ILLEGAL}) {
    SCOPED_TRACE(c);
    key(KEY_BIT_CURSOR, c);
    EXPECT_EQ(sounds(), std::vector<SEMA>{SEMA_VIEW_UPDATE});
    EXPECT_EQ(s_CFSMenuTabs[kOptions].s16CurrentMenuIndex, 0);
    EXPECT_EQ(s_s16CurrentTab.load(), kOptions);
  }
}

// ---- The scroll window ----

TEST_F(MenuKeys, NineRowsScrollThroughASevenRowWindow) {
  open_popup(4);  // Sun and Direction: Exposure and eight directions
  CFS_menu_item* owner = s_pSelectedMenuItem.load();
  struct Window {
    // Row numbers of the first and last shown line, counted from 1 among the visible items. The
    // window is seven rows high when bottom is top plus 6.
    S16 top, bottom;
    bool up, down;
  };
  auto window = [] {
    return Window{s_s16TopMenuIndex.load(), s_s16BottomMenuIndex.load(), s_bScrollUp.load() != FALSE,
                  s_bScrollDown.load() != FALSE};
  };
  auto expect = [&](Window w, Window want) {
    EXPECT_EQ(w.top, want.top);
    EXPECT_EQ(w.bottom, want.bottom);
    EXPECT_EQ(w.up, want.up);
    EXPECT_EQ(w.down, want.down);
  };
  // Season and Time of Day are hidden, so nine of the eleven linked items count towards scrolling.
  EXPECT_EQ(s_s16ActiveSubMenus.load(), 9);
  // The window stays at 1 to 7 while the row is inside it. Row 8 pushes it to 2 to 8, with rows
  // hidden on both sides, and row 9 pushes it to 3 to 9, where nothing is left below.
  const struct {
    S16 row;
    Window want;
  } path[] = {
      {1, {1, 7, false, true}}, {2, {1, 7, false, true}}, {7, {1, 7, false, true}}, {8, {2, 8, true, true}},
      {9, {3, 9, true, false}},
  };
  for (const auto& p : path) {
    SCOPED_TRACE(p.row);
    while (owner->s16CurrentSubMenuIndex < p.row) down();
    expect(window(), p.want);
  }
  // A wrap jumps over several rows, so the window has to go straight to the other end and not
  // shift by one.
  down();  // from row 9 to row 1
  EXPECT_EQ(owner->s16CurrentSubMenuIndex, 1);
  expect(window(), {1, 7, false, true});
  up();  // from row 1 to row 9
  EXPECT_EQ(owner->s16CurrentSubMenuIndex, 9);
  expect(window(), {3, 9, true, false});
  // Moving up from 9 to 7 stays inside 3 to 9, so the window keeps its place: it moves when the
  // row would leave it and does not try to centre the row.
  up();
  up();
  EXPECT_EQ(owner->s16CurrentSubMenuIndex, 7);
  expect(window(), {3, 9, true, false});
  for (int i = 0; i < 5; ++i) up();  // row 2: the window moves up one row a key
  EXPECT_EQ(owner->s16CurrentSubMenuIndex, 2);
  // Of the five presses from row 7, the first four reach row 3 and stay in the window 3 to 9. The
  // fifth reaches row 2 and moves the window to 2 to 8, leaving row 1 above and row 9 below.
  expect(window(), {2, 8, true, true});
}

TEST_F(MenuKeys, ShortListsShowWhole) {
  const struct {
    S16 row;
    S16 rows;
  } cases[] = {{1, 4}, {2, 5}, {3, 6}, {5, 1}, {6, 4}};
  // Sun and Direction, row 4, is left out because it has nine rows and scrolls. The counts are of
  // shown rows: Depth/Slope has nine items less three hidden, and Proximity three less two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    open_popup(c.row);
    EXPECT_EQ(s_s16ActiveSubMenus.load(), c.rows);
    EXPECT_EQ(s_s16TopMenuIndex.load(), 1);
    EXPECT_EQ(s_s16BottomMenuIndex.load(), c.rows);
    EXPECT_EQ(s_bScrollUp.load(), FALSE);
    EXPECT_EQ(s_bScrollDown.load(), FALSE);
    up();
    // With a single shown row, as in Proximity, the first row is also the last, and up leaves the
    // index at 1.
    EXPECT_EQ(s_pSelectedMenuItem.load()->s16CurrentSubMenuIndex, c.rows) << "up from row 1 to the last";
    exit_key();
  }
}

TEST_F(MenuKeys, TheWindowFollowsOnlyADrawing) {
  test_support::LogCapture log;
  s_bPopupMenuUp = FALSE;
  // A value that a recalculation would not leave with no list open, so finding it unchanged shows
  // that the function returned without touching the window. s_bPopupMenuUp is set just while a
  // popup is being drawn.
  s_s16TopMenuIndex = 4;
  T_CATCH_SIGNAL_vFindTopAndBottom();
  EXPECT_EQ(s_s16TopMenuIndex.load(), 4);
  s_bPopupMenuUp = TRUE;
  // The other way round: drawing is under way but there is no list. The call must cope with the
  // null pointer, log it and count no active rows.
  T_CATCH_SIGNAL_vFindTopAndBottom();  // no list open
  EXPECT_TRUE(log.contains("s_pFirstSubmenu = NULL, parent menu"));
  EXPECT_TRUE(log.contains("we missed something, active menus 0"));
  EXPECT_EQ(s_s16ActiveSubMenus.load(), 0);
  s_bPopupMenuUp = FALSE;
}

// ---- Clearing ----

TEST_F(MenuModel, ClearingPutsEveryCriterionBack) {
  // Sets one or more checkboxes from the region, slope, direction and structure lists, so that
  // clearing has something to undo in each of them.
  for (const char* id : {"CS09", "CS15", "CS20", "CS33", "CS36"}) {
    H_DATABASE_bUpdateValueBoolean(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), TRUE, CFS_CRITERIA_PRIORITY);
  }
  // Each value differs from its default. Limit Search is set to 0 because it is one of the
  // criteria that start at 1.
  for (auto [title, parent, v] :
       {std::tuple<CFS_PHRASE, CFS_PHRASE, S16>{&CFS_Exposure, &CFS_Sun_and_Direction, 1},
        {&CFS_Proximity, &CFS_Proximity, 2}, {&CFS_Depth_Range, &CFS_Depth_Slope, 3},
        {&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure, 0}, {&CFS_Depth_Start, &CFS_Depth_Slope, 7}}) {
    T_CATCH_SIGNAL_vResetValue(title, parent, kAdvanced, v);
  }
  T_CATCH_SIGNAL_vResetValue(&CFS_Display_Results, nullptr, kOptions, 0);
  serve();
  // Confirms that the setup really made the dependent rows visible; otherwise the later check that
  // they are hidden would pass without clearing having done anything.
  ASSERT_TRUE(shown(&CFS_Season, &CFS_Sun_and_Direction));
  ASSERT_TRUE(shown(&CFS_Depth_Start, &CFS_Depth_Slope));
  // Starts the message count from nothing, so that the 1 expected below belongs to the clearing.
  T_MESSAGEBOX_vResetForTests();

  T_CATCH_SIGNAL_vClearCriteria();
  serve();
  for (int i = 7; i <= 40; ++i) {
    char id[5];
    std::snprintf(id, sizeof id, "CS%02d", i);
    SCOPED_TRACE(id);
    // The same defaults as in TheCriteriaStartAtTheirDefaults. Clearing is not the same as writing
    // zeros: 7, 8 and 37 have to go back to 1.
    EXPECT_EQ(u32_of(id), (i == 7 || i == 8 || i == 37) ? 1u : 0u);
  }
  for (auto [title, parent] : {std::pair<CFS_PHRASE, CFS_PHRASE>{&CFS_Season, &CFS_Sun_and_Direction},
                               {&CFS_Time_of_Day, &CFS_Sun_and_Direction}, {&CFS_Distance, &CFS_Proximity},
                               {&CFS_Distance_From, &CFS_Proximity}, {&CFS_Depth, &CFS_Depth_Slope},
                               {&CFS_Depth_Start, &CFS_Depth_Slope}, {&CFS_Depth_End, &CFS_Depth_Slope},
                               {&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure}}) {
    // The rows are hidden again as a result of the cleared criteria, which is why serve() had to
    // run before this check.
    EXPECT_FALSE(shown(title, parent)) << english(title);
  }
  EXPECT_TRUE(shown(&CFS_Depth_Range, &CFS_Depth_Slope));
  EXPECT_TRUE(shown(&CFS_North, &CFS_Sun_and_Direction));
  // The items are read as well as the database, since a criterion put back without its item would
  // leave the menu showing the old choice.
  EXPECT_EQ(find(&CFS_Entire_Lake, &CFS_Lake_Region)->s16CurrentSelection, 1);
  EXPECT_EQ(find(&CFS_Display_Results, nullptr, kOptions)->s16CurrentSelection, 1);
  EXPECT_EQ(find(&CFS_Depth_Start, &CFS_Depth_Slope)->s16CurrentSelection, 0);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head_box(), "Criteria Cleared");

  T_MESSAGEBOX_vResetForTests();
  s_bReloadSpecies = TRUE;
  T_CATCH_SIGNAL_vClearCriteria();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "no message while the Species tab is rebuilt";
}

// ---- Species choices ----

class SpeciesChoices : public MenuTest {
 protected:
  void SetUp() override {
    // This must come first: the base SetUp sets s_pFishSearch to null, so a pointer stored before
    // it would be lost.
    MenuTest::SetUp();
    info_ = std::make_unique<CFS_FISH_SEARCH_INFO>();
    s_pFishSearch = info_.get();
  }
  void TearDown() override {
    // The base class clears s_pFishSearch while the data still exists, and the data is released
    // afterwards. The other order would leave the pointer referring to freed memory for a time.
    MenuTest::TearDown();
    info_.reset();
  }

  // Fills entry i and raises the lake's count to i + 1 if it was lower. Indexes should therefore
  // run from 0 without gaps, since a skipped entry would still be counted, with an empty name. The
  // returned reference points into info_ and stays valid until TearDown.
  SINGLE_FISH_INFO& species(int i, const char* name) {
    SINGLE_FISH_INFO& f = info_->sFishInfo[i];
    std::snprintf(f.cFishSpeciesName, sizeof f.cFishSpeciesName, "%s", name);
    info_->s32MaxFishInfo = std::max(info_->s32MaxFishInfo, i + 1);
    return f;
  }
  static FISH_INFO_SEASON& season(SINGLE_FISH_INFO& f, int j, const char* name) {
    FISH_INFO_SEASON& s = f.sFishSeason[j];
    std::snprintf(s.cFishInfoSeasonName, sizeof s.cFishInfoSeasonName, "%s", name);
    f.s32FishSeason = std::max(f.s32FishSeason, j + 1);
    return s;
  }
  static void time_of_day(FISH_INFO_SEASON& s, int k, const char* name) {
    std::snprintf(s.sFishTimeofDay[k].cFishInfoTimeofDay, sizeof s.sFishTimeofDay[k].cFishInfoTimeofDay, "%s", name);
    s.s32FishTimeofDay = std::max(s.s32FishTimeofDay, k + 1);
  }

  // The Species tab's three first selectors as the task builds them.
  void build() {
    CFS_menu_item* target = T_CATCH_SIGNAL_pNewItem(&CFS_Target_Species, SELECTOR, FOURCC("CS01"));
    // Names go in as the lake spells them and are matched against the fish table. The order of the
    // choices is the order in the lake's data, so selection i means sFishInfo[i].
    for (int i = 0; i < info_->s32MaxFishInfo; ++i) {
      T_CATCH_SIGNAL_s16AddChoice(target, info_->sFishInfo[i].cFishSpeciesName, s_AvailableCFSFishTypes,
                                  CFS_FISH_TYPES);
    }
    ASSERT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, target, nullptr, nullptr), TRUE);
    // Selects the first species before the lists that depend on it are filled below.
    H_DATABASE_bUpdateValueU32(FOURCC("CS01"), 0, CFS_CRITERIA_PRIORITY);
    // Time of Year has to come before Time of Day, because the times offered are those of the
    // chosen season, and the seasons are those of the chosen species.
    for (auto [title, id] : {std::pair<CFS_PHRASE, FOURCHARID>{&CFS_Time_of_Year, FOURCC("CS02")},
                             {&CFS_Time_of_Day, FOURCC("CS03")}}) {
      ASSERT_EQ(T_CATCH_SIGNAL_vAddMenu(kSpecies, T_CATCH_SIGNAL_pNewItem(title, SELECTOR, id), nullptr, nullptr), TRUE);
      // The new selector is empty, and this call fills it from the lake's data. It comes after the
      // item is in the tab, where the call can find it by title.
      T_CATCH_SIGNAL_vModifyMenu(title);
    }
    s_s16CurrentTab = kSpecies;
  }
  static std::vector<std::string> choices(CFS_PHRASE title) {
    // The result is used without a check for null, so the title must be one of the Species rows
    // that build() added.
    const CFS_menu_item* p = T_CATCH_SIGNAL_pFindItem(title, nullptr, kSpecies);
    std::vector<std::string> out;
    for (S16 i = 0; i < p->s16NumChoices; ++i) out.push_back(english(p->pChoices[i]));
    return out;
  }

  std::unique_ptr<CFS_FISH_SEARCH_INFO> info_;
};

TEST_F(SpeciesChoices, ANewTargetSpeciesRebuildsItsSeasonsAndTimes) {
  SINGLE_FISH_INFO& walleye = species(0, "Walleye");
  FISH_INFO_SEASON& spring = season(walleye, 0, "spring");
  time_of_day(spring, 0, "None");
  time_of_day(spring, 1, "Dawn/Dusk");
  FISH_INFO_SEASON& fall = season(walleye, 1, "Early Fall");
  time_of_day(fall, 0, "Midday");
  SINGLE_FISH_INFO& perch = species(1, "yellow perch");
  FISH_INFO_SEASON& winter = season(perch, 0, "Mid Winter");
  time_of_day(winter, 0, "Morning");
  // A season missing from the season table, with no times of its own. It keeps its place in the
  // list as "UNKNOWN", so later selections still line up with the lake's data.
  season(perch, 1, "Monsoon");
  build();
  EXPECT_EQ(choices(&CFS_Target_Species), (std::vector<std::string>{"Walleye", "Yellow Perch"}));
  EXPECT_EQ(choices(&CFS_Time_of_Year), (std::vector<std::string>{"Spring", "Early Fall"}));
  EXPECT_EQ(choices(&CFS_Time_of_Day), (std::vector<std::string>{"Select", "Dawn/Dusk"})) << "\"None\" reads \"Select\"";

  go_row(2);
  right();  // Time of Year: Early Fall
  EXPECT_EQ(u32("CS02"), 1u);
  // The times now come from the second season, Early Fall, which has Midday alone.
  EXPECT_EQ(choices(&CFS_Time_of_Day), std::vector<std::string>{"Midday"});
  go_row(3);
  EXPECT_EQ(u32("CS03"), 0u);
  go_row(1);
  right();  // Target Species: Yellow Perch
  EXPECT_EQ(u32("CS01"), 1u);
  // CS02 was 1, for Early Fall. A new species starts again at its first season, and the times
  // offered below are those of that season, Mid Winter.
  EXPECT_EQ(u32("CS02"), 0u);
  EXPECT_EQ(u32("CS03"), 0u);
  EXPECT_EQ(choices(&CFS_Time_of_Year), (std::vector<std::string>{"Mid Winter", "UNKNOWN"}));
  EXPECT_EQ(choices(&CFS_Time_of_Day), std::vector<std::string>{"Morning"});
  // Time of Day changed by hand, then Target Species back: both reset to their first choices.
  T_CATCH_SIGNAL_vResetValue(&CFS_Time_of_Year, nullptr, kSpecies, 1);
  left();
  EXPECT_EQ(u32("CS01"), 0u);
  EXPECT_EQ(u32("CS02"), 0u);
  EXPECT_EQ(T_CATCH_SIGNAL_pFindItem(&CFS_Time_of_Year, nullptr, kSpecies)->s16CurrentSelection, 0);
}

TEST_F(SpeciesChoices, ALakeWithoutSpeciesShowsNoChoice) {
  // No species were added, so the three selectors are built and linked but have no choices. A
  // lookup must give null for them and not read an entry that was never filled.
  build();
  for (CFS_PHRASE t : {&CFS_Target_Species, &CFS_Time_of_Year, &CFS_Time_of_Day}) {
    SCOPED_TRACE(english(t));
    const CFS_menu_item* p = T_CATCH_SIGNAL_pFindItem(t, nullptr, kSpecies);
    EXPECT_EQ(p->s16NumChoices, 0);
    EXPECT_EQ(T_CATCH_SIGNAL_pCurrentChoice(p), nullptr);
  }
  go_row(1);
  // With no choices the first position is also the limit in both directions, so neither key may
  // move the criterion away from 0.
  right();
  left();
  EXPECT_EQ(u32("CS01"), 0u) << "no choice to step to";
}

TEST_F(SpeciesChoices, MoreThanFifteenSeasonsOfferTheFirstFifteen) {
  SINGLE_FISH_INFO& f = species(0, "Crappie");
  // Every season and every time in the tables is filled, which is more than a selector holds. The
  // seasons alternate: even places are Winter and odd ones Summer.
  for (int j = 0; j < CFS_MAX_SEASONS; ++j) {
    FISH_INFO_SEASON& s = season(f, j, j % 2 ? "Summer" : "Winter");
    for (int k = 0; k < CFS_MAX_TIMES_OF_DAY; ++k) time_of_day(s, k, "Daytime");
  }
  build();
  EXPECT_EQ(choices(&CFS_Time_of_Year).size(), 15u);
  EXPECT_EQ(choices(&CFS_Time_of_Day).size(), 15u);
  // The fifteenth choice has index 14, which is even, so it reads Winter. That shows that the
  // first fifteen were kept and not the last.
  EXPECT_EQ(choices(&CFS_Time_of_Year).back(), "Winter");
  // The lake's counts beyond its own table are not trusted.
  f.s32FishSeason = 1000;
  // The season count was raised to 1000 without adding any seasons. Rebuilding the list must still
  // give fifteen choices, the limit of the selector.
  T_CATCH_SIGNAL_vModifyMenu(&CFS_Time_of_Year);
  EXPECT_EQ(choices(&CFS_Time_of_Year).size(), 15u);
}

}  // namespace catch_signal_menu_tests

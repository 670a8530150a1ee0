// "Chart Objects" with its three pages and the rows that hang on another
// switch, and "Depth/Contour Source", bound to the current preset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chartoverlay/t_nav_chart_objects.h"
#include "chartoverlay/t_nav_chart_presets.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "vector_menus_env.h"

namespace {

using vector_menus_test::english;
using vector_menus_test::fcc;
using vector_menus_test::find;
using vector_menus_test::Line;
using vector_menus_test::pump;
using vector_menus_test::set_bool;
using vector_menus_test::set_u32;
using vector_menus_test::titles;
using vector_menus_test::VectorMenusTest;

// Checks the rows that the chart object and depth source menus register, by reading the menu back
// after it is built. The table lists the expected rows, and object_item() turns a family and a
// preset number into the item a row must be bound to. The fixture turns on the switches that rows
// hang on and rebuilds the menu, and page() and shown() read the result. SCCS holds the current
// preset, so it has to be written before a rebuild that is to follow it.
struct ObjectRow {
  MENU_TITLE page;
  MENU_TITLE title;
  const char* family;
  MENU_CONTROL control;
  S32 priority;
};
// Rows stand in display order within a page, because the first test compares them with the menu
// index by index: 11 for navigation, 7 for water and 6 for land.
const ObjectRow kObjectRows[] = {
    {&Objects_Navigation, &Navaids, "SYA", M_CHECK_MARK, 268},
    {&Objects_Navigation, &Navaid_Labels, "SYB", M_CHECK_MARK, 269},
    {&Objects_Navigation, &Light_Sectors, "SYI", M_CHECK_MARK, 270},
    {&Objects_Navigation, &Light_Descriptions, "SYJ", M_CHECK_MARK, 271},
    {&Objects_Navigation, &Anchorage, "SYC", M_CHECK_MARK, 272},
    {&Objects_Navigation, &Caution_and_Routing_Data, "SYD", M_CHECK_MARK, 273},
    {&Objects_Navigation, &Nautical_Objects, "SYE", M_CHECK_MARK, 274},
    {&Objects_Navigation, &Tides_and_Currents, "SYF", M_CHECK_MARK, 275},
    {&Objects_Navigation, &Spot_Soundings, "SYG", M_CHECK_MARK, 276},
    {&Objects_Navigation, &Soundings_Filter, "SYH", M_SLIDER, 277},
    {&Objects_Navigation, &Oil_Prod_Areas, "SZA", M_CHECK_MARK, 279},
    {&Objects_Water, &Wrecks, "SYL", M_CHECK_MARK, 280},
    {&Objects_Water, &Rocks, "SYM", M_CHECK_MARK, 281},
    {&Objects_Water, &Rock_Filter, "SYN", M_SLIDER, 282},
    {&Objects_Water, &Obstructions, "SYO", M_CHECK_MARK, 283},
    {&Objects_Water, &Natural_Water_Features, "SYQ", M_CHECK_MARK, 285},
    {&Objects_Water, &Fishing_Objects, "SYR", M_CHECK_MARK, 286},
    {&Objects_Water, &Nature_of_Seabed, "SYS", M_CHECK_MARK, 287},
    {&Objects_Land, &Ports, "SYT", M_CHECK_MARK, 288},
    {&Objects_Land, &Shoreline_Objects, "SYU", M_CHECK_MARK, 289},
    {&Objects_Land, &Roads, "SYV", M_CHECK_MARK, 290},
    {&Objects_Land, &POIs, "SYW", M_CHECK_MARK, 291},
    {&Objects_Land, &POI_Labels, "SYX", M_CHECK_MARK, 292},
    {&Objects_Land, &Natural_Land_Features, "SYZ", M_CHECK_MARK, 294},
};

// Puts the preset's digit behind the three letters, so "SYH" with preset 2 gives SYH2. A preset
// above 9 would no longer give a digit.
FOURCHARID object_item(const char* family, U32 preset) {
  return MAKE_FOURCHARID(family[0], family[1], family[2], static_cast<char>('0' + preset));
}

class ChartObjectsTest : public VectorMenusTest {
 protected:
  // Every switch of every preset on.
  void all_on() {
    // The first four switches govern rows of "Chart Objects", and SDt governs "HD Boundaries".
    for (U32 p = 0; p < 3; ++p) {
      for (const char* sw : {"SYA", "SYG", "SYM", "SYW", "SDt"}) set_bool(object_item(sw, p), true);
    }
  }
  std::vector<Line> page(MENU_TITLE p) { return tab_menu_page(&Chart_Objects, p); }
  std::vector<MENU_TITLE> shown() {
    std::vector<MENU_TITLE> out;
    for (MENU_TITLE p : {&Objects_Navigation, &Objects_Water, &Objects_Land}) {
      for (const Line& l : page(p)) out.push_back(l.title);
    }
    return out;
  }
  // Takes the menu down first, because registered rows keep the items of the preset they were
  // built for. The tests read the menu after pump().
  void rebuild() {
    T_NAV_vSetupChartObjectsMenu(FALSE);
    T_NAV_vSetupChartObjectsMenu(TRUE);
    pump();
  }
};

// Every switch on: the 24 rows on their pages, in order, bound to the
// current preset, at level basic; then after a preset change to the new one.
TEST_F(ChartObjectsTest, EveryRowIsOnItsPageBoundToTheCurrentPreset) {
  all_on();
  // Preset 0 comes again after 2, so the step back to a lower preset is covered too.
  for (U32 preset : {0u, 1u, 2u, 0u}) {
    set_u32(FOURCC("SCCS"), preset);
    rebuild();
    const auto entry = find(qv_tab(), &Chart_Objects);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->control, M_TABBED_MENU);
    EXPECT_EQ(entry->priority, MENU_MAPWEAVER_CHART_OBJECTS);
    EXPECT_EQ(entry->level, M_BASIC);
    size_t seen = 0;
    for (MENU_TITLE p : {&Objects_Navigation, &Objects_Water, &Objects_Land}) {
      std::vector<const ObjectRow*> want;
      for (const ObjectRow& r : kObjectRows) {
        if (r.page == p) want.push_back(&r);
      }
      const std::vector<Line> got = page(p);
      // Stops on a different count, since the loop below indexes want by the size of got.
      ASSERT_EQ(got.size(), want.size()) << english(p);
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].title, want[i]->title) << english(p) << " " << i;
        EXPECT_EQ(got[i].item, object_item(want[i]->family, preset)) << english(want[i]->title) << " " << fcc(got[i].item);
        EXPECT_EQ(got[i].control, want[i]->control) << english(want[i]->title);
        EXPECT_EQ(got[i].priority, want[i]->priority) << english(want[i]->title);
        EXPECT_EQ(got[i].level, M_BASIC) << english(want[i]->title);
      }
      seen += got.size();
    }
    EXPECT_EQ(seen, 24u);
  }
}

// A switch of the preset off hides the rows that hang on it, and only them.
TEST_F(ChartObjectsTest, ASwitchOffHidesItsDependentRows) {
  struct Case {
    const char* sw;
    std::vector<MENU_TITLE> hidden;
  };
  // SYA takes three rows with it, which leaves 21 of 24; each of the others takes one, which
  // leaves 23.
  const Case cases[] = {
      {"SYA", {&Navaid_Labels, &Light_Sectors, &Light_Descriptions}},
      {"SYG", {&Soundings_Filter}},
      {"SYM", {&Rock_Filter}},
      {"SYW", {&POI_Labels}},
  };
  for (const Case& c : cases) {
    // Turns the switch of the previous case back on, so the hidden rows of two cases do not add
    // up.
    all_on();
    set_u32(FOURCC("SCCS"), 1);
    set_bool(object_item(c.sw, 1), false);
    set_bool(object_item(c.sw, 0), true);  // another preset's switch does not count
    rebuild();
    const std::vector<MENU_TITLE> now = shown();
    // The loop below proves that the listed rows are gone; this total shows that no further row
    // went with them.
    EXPECT_EQ(now.size(), 24u - c.hidden.size()) << c.sw;
    for (MENU_TITLE h : c.hidden) {
      for (MENU_TITLE t : now) EXPECT_NE(t, h) << c.sw << " " << english(h);
    }
    // The switch row itself stays.
    bool switchRow = false;
    for (const ObjectRow& r : kObjectRows) {
      // Compared as std::string, because == on two const char* would compare addresses and not
      // letters.
      if (std::string(r.family) == c.sw) {
        for (MENU_TITLE t : now) switchRow = switchRow || t == r.title;
      }
    }
    EXPECT_TRUE(switchRow) << c.sw;
  }
}

TEST_F(ChartObjectsTest, TakingTheMenuDownRemovesEveryRowWhateverItsSwitch) {
  all_on();
  rebuild();
  // Without this, the empty list at the end would also pass for a menu that was never built.
  ASSERT_EQ(shown().size(), 24u);
  // Switched off after the rows were registered: they are still removed.
  set_bool(object_item("SYA", 0), false);
  // SYA0 is off by now while the rows are still registered. A removal that skipped rows by their
  // switch would leave some behind.
  T_NAV_vSetupChartObjectsMenu(FALSE);
  pump();
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(find(qv_tab(), &Chart_Objects).has_value());
}

// A switch change shown or hidden alone follows the current preset's own
// switch, whichever preset's notice it was.
TEST_F(ChartObjectsTest, AFamilyFollowsTheCurrentPresetsSwitch) {
  all_on();
  set_u32(FOURCC("SCCS"), 2);
  rebuild();
  set_bool(object_item("SYG", 2), false);
  // The letter is the third of the switch's family, so 'G' means SYG, on which the soundings
  // filter hangs. The call changes the registered menu without a rebuild.
  T_NAV_vShowChartObjectFamily('G', FALSE);
  pump();
  EXPECT_FALSE(find(page(&Objects_Navigation), &Soundings_Filter).has_value());
  // Preset 0's switch turned on: preset 2's stays off, nothing comes back.
  set_bool(object_item("SYG", 0), true);
  // TRUE alone does not bring the row back: SYG2 is still off, and it decides.
  T_NAV_vShowChartObjectFamily('G', TRUE);
  pump();
  EXPECT_FALSE(find(page(&Objects_Navigation), &Soundings_Filter).has_value());
  set_bool(object_item("SYG", 2), true);
  T_NAV_vShowChartObjectFamily('G', TRUE);
  pump();
  const auto filter = find(page(&Objects_Navigation), &Soundings_Filter);
  ASSERT_TRUE(filter.has_value());
  EXPECT_EQ(filter->item, FOURCC("SYH2"));
  // Another letter touches nothing.
  T_NAV_vShowChartObjectFamily('Q', FALSE);
  pump();
  // SYQ has a row of its own but none that hangs on it, so hiding 'Q' leaves all 24.
  EXPECT_EQ(shown().size(), 24u);
}

TEST_F(ChartObjectsTest, TheFiltersShowOffAtTheirLeftEndAndTakeTheObjectLimits) {
  all_on();
  rebuild();
  for (MENU_TITLE filter : {&Soundings_Filter, &Rock_Filter}) {
    bool found = false;
    // Walks the registered menu down to the items to reach their slider parameters: tabbed menus,
    // then pages, then the linked list of a page up to its null end.
    for (const TAB_MENU& t : g_menu.tabMenus) {
      if (!t.menuRegistered || t.pTabMenuName != &Chart_Objects) continue;
      for (S32 i = 0; i < t.numTabs; ++i) {
        for (const MENU_ITEM* p = t.tabs[i].pFirstItem; p != nullptr; p = p->pNextMenu) {
          if (p->pMenuTitle != filter) continue;
          // The checks sit inside the walk, so a missing row would skip them; the flag makes that
          // case fail.
          found = true;
          EXPECT_EQ(p->parameters.slider.pCtrlTextLeft, &Nav_Off) << english(filter);
          EXPECT_EQ(p->parameters.slider.pLimits, g_T_NAV_aObjectFilterLimits) << english(filter);
        }
      }
    }
    EXPECT_TRUE(found) << english(filter);
  }
  // The maxima are round numbers in their own unit, not exact conversions: 150 m is about 492 ft,
  // against 500 here. The quarter steps are exact in binary, so the floats can be compared for
  // equality.
  const UNIT_TYPE order[4] = {U_METRES, U_FEET, U_FATHOMS, U_NONE};
  const float max[4] = {150, 500, 80, 150};
  const float step[4] = {0.25f, 1, 0.25f, 0.25f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_T_NAV_aObjectFilterLimits[i].Units, order[i]);
    EXPECT_EQ(g_T_NAV_aObjectFilterLimits[i].fMinimum, 0.0f);
    EXPECT_EQ(g_T_NAV_aObjectFilterLimits[i].fMaximum, max[i]);
    EXPECT_EQ(g_T_NAV_aObjectFilterLimits[i].fIncrement, step[i]);
  }
}

// "Depth/Contour Source": the live map, fishing and nautical bathymetry of
// the preset, and "HD Boundaries" only with fishing bathymetry on.
TEST_F(ChartObjectsTest, TheDepthSourcePageShowsHdBoundariesOnlyWithFishingBathymetry) {
  // The page lives in "Depth/Contours".
  T_NAV_vSetupDepthContourLinesMenus(TRUE);
  for (U32 preset : {0u, 2u}) {
    for (bool fishing : {true, false}) {
      set_u32(FOURCC("SCCS"), preset);
      set_bool(object_item("SDt", preset), fishing);
      // Taken down in every pass, so that no row of the previous preset or switch state remains.
      T_NAV_vSetupDepthDataSourceMenus(FALSE);
      T_NAV_vSetupDepthDataSourceMenus(TRUE);
      pump();
      const std::vector<Line> contours = sub(&Depth_Contours);
      const auto entry = find(contours, &Depth_Contour_Source);
      ASSERT_TRUE(entry.has_value());
      EXPECT_EQ(entry->control, M_SUB_MENU);
      EXPECT_EQ(entry->priority, MENU_MAPWEAVER_DEPTH_DATA_SOURCE);
      const std::vector<Line> source = sub(&Depth_Contour_Source);
      std::vector<MENU_TITLE> want = {&MapWeaver, &Fishing_Data, &Navigation_Data};
      // The boundaries row comes last, so without it the first three entries of items and
      // priorities still match by index.
      if (fishing) want.push_back(&Fishing_Data_Boundries);
      EXPECT_EQ(titles(source), want) << preset << fishing;
      const char d = static_cast<char>('0' + preset);
      // For preset 2 these are SDz2, SDt2, SDu2 and SFB2. The second row is thus the very switch
      // that decides whether the fourth is shown.
      const FOURCHARID items[4] = {MAKE_FOURCHARID('S', 'D', 'z', d), MAKE_FOURCHARID('S', 'D', 't', d),
                                   MAKE_FOURCHARID('S', 'D', 'u', d), MAKE_FOURCHARID('S', 'F', 'B', d)};
      const S32 priorities[4] = {MENU_MAPWEAVER_LIVE, MENU_MAPWEAVER_DATA_SOURCE_FISHING,
                                 MENU_MAPWEAVER_DATA_SOURCE_NAVIGATION, MENU_MAPWEAVER_DATA_SOURCE_BOUNDRIES};
      for (size_t i = 0; i < source.size(); ++i) {
        EXPECT_EQ(source[i].item, items[i]) << i << " " << fcc(source[i].item);
        EXPECT_EQ(source[i].priority, priorities[i]) << i;
        EXPECT_EQ(source[i].control, M_CHECK_MARK) << i;
        EXPECT_EQ(source[i].level, M_BASIC) << i;
      }
    }
  }
  // Must remove the rows and also the entry in "Depth/Contours", a menu that itself stays up.
  T_NAV_vSetupDepthDataSourceMenus(FALSE);
  pump();
  EXPECT_TRUE(sub(&Depth_Contour_Source).empty());
  EXPECT_FALSE(find(sub(&Depth_Contours), &Depth_Contour_Source).has_value());
}

}  // namespace

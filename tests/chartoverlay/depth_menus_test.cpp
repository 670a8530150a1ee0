// The depth menus of the vector charts: "Depth Highlights" with its bands,
// "Depth/Contours" with contour lines and palettes of the current preset,
// "Safe Depth", and the unit-dependent limit and step tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
using vector_menus_test::set_depth;
using vector_menus_test::set_u32;
using vector_menus_test::titles;
using vector_menus_test::VectorMenusTest;

// Fixture that writes the stored settings the depth menus are built from, so a test can choose
// which lines should appear. The settings are keyed by four-character ids in which one character
// is a digit, and both helpers build that digit at run time. Neither helper rebuilds a menu: a
// test calls the set-up functions and pump() afterwards, before it reads a page.
class DepthMenusTest : public VectorMenusTest {
 protected:
  // The highlight switches: the shallow-water one and bands 1..4.
  void highlights(bool shallow, bool b1, bool b2, bool b3, bool b4) {
    // The shallow-water switch takes the digit 0 where the bands have theirs, so it is set apart
    // from the loop.
    set_bool(FOURCC("SHP0"), shallow);
    const bool bands[4] = {b1, b2, b3, b4};
    // The third character is the band and the fourth stays 0: n = 0 writes "SH10" and n = 3 writes
    // "SH40".
    for (int n = 0; n < 4; ++n) set_bool(MAKE_FOURCHARID('S', 'H', static_cast<char>('1' + n), '0'), bands[n]);
  }
  // The preset's contour, palette and data-source switches.
  void preset_switches(U32 preset, bool lines, bool palettes, bool fishing, U32 palette) {
    // Here the preset is the last character, so preset 2 gives "SCL2", "SDS2", "SDt2" and "SDY2".
    // One character holds it, so only 0 to 9 make a digit.
    const char d = static_cast<char>('0' + preset);
    set_bool(MAKE_FOURCHARID('S', 'C', 'L', d), lines);
    set_bool(MAKE_FOURCHARID('S', 'D', 'S', d), palettes);
    // Case counts in these ids: the lower-case 't' is part of the key, and elsewhere in the tests
    // "SDy" and "SDY", or "SDw" and "SDW", are different settings.
    set_bool(MAKE_FOURCHARID('S', 'D', 't', d), fishing);
    set_u32(MAKE_FOURCHARID('S', 'D', 'Y', d), palette);
  }
  // Returns the live item in g_menu rather than a Line, so a test can step its value in place.
  // Titles are compared by address, not by text. The result is nullptr when no registered submenu
  // of that name holds the title, so callers assert on it before use.
  static MENU_ITEM* sub_item(MENU_TITLE subName, MENU_TITLE title) {
    for (SUB_MENU& s : g_menu.subMenus) {
      // Slots that are not registered are passed over before their name or item list is looked at.
      if (!s.menuRegistered || s.pSubMenuName != subName) continue;
      for (MENU_ITEM* p = s.pFirstItem; p != nullptr; p = p->pNextMenu) {
        if (p->pMenuTitle == title) return p;
      }
    }
    // Reached only after all submenus were tried: a submenu with the right name but without the
    // title does not end the search.
    return nullptr;
  }
};

// The shallow-water switch and all four bands are on here, so only the main highlight switch can
// be what keeps their lines off the page.
TEST_F(DepthMenusTest, WithTheHighlightSwitchOffTheSubmenuHoldsOnlyItsSelector) {
  highlights(true, true, true, true, true);
  T_NAV_vSetDepthHighLightOn(FALSE);
  T_NAV_vSetupDepthHighlightMenus(TRUE);
  pump();
  // The same title object names both the entry on the tab and the selector inside the submenu. The
  // two are told apart by where they are looked up and by their control: M_SUB_MENU here,
  // M_SELECTION_BOX on the page.
  const auto entry = find(qv_tab(), &Depth_Highlights);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->control, M_SUB_MENU);
  EXPECT_EQ(entry->priority, MENU_MAPWEAVER_DEPTH_HIGHLIGHT);
  EXPECT_EQ(entry->level, M_BASIC);
  const std::vector<Line> page = sub(&Depth_Highlights);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].title, &Depth_Highlights);
  EXPECT_EQ(page[0].control, M_SELECTION_BOX);
  EXPECT_EQ(page[0].item, FOURCC("SDH0"));
  EXPECT_EQ(page[0].priority, MENU_MAPWEAVER_DEPTH_HIGHLIGHT);
}

// Bands 2 and 4 on: their colour, minimum and maximum; bands 1 and 3 only
// their check marks; the shallow-water depth and colour with "SHP0".
TEST_F(DepthMenusTest, OnlyTheBandsSwitchedOnShowTheirColourAndRange) {
  struct Expect {
    MENU_TITLE title;
    MENU_CONTROL control;
    S32 priority;
    FOURCHARID item;
  };
  // The expected page is put together from three runs in priority order, because the comparison
  // below goes by position: 265 and 307 first, then the optional 308 and 309, then 310 and up.
  const std::vector<Expect> common = {
      {&Depth_Highlights, M_SELECTION_BOX, 265, FOURCC("SDH0")},
      {&Safety_Depth_2, M_CHECK_MARK, 307, FOURCC("SHP0")},
  };
  const std::vector<Expect> shallow = {
      {&Safety_Depth, M_SLIDER, 308, FOURCC("SWH0")},
      {&Shallow_Water_Highlight_Color, M_SELECTION_BOX, 309, FOURCC("SHC0")},
  };
  // Each band owns four consecutive priorities from 310 + 4 * (band - 1), for check mark, minimum,
  // maximum and colour. Band 2 has 314 to 317 and band 4 has 322 to 325, while bands 1 and 3 show
  // only the first of theirs, 310 and 318.
  const std::vector<Expect> rest = {
      {&Highlight_1, M_CHECK_MARK, 310, FOURCC("SH10")},
      {&Highlight_2, M_CHECK_MARK, 314, FOURCC("SH20")},
      {&Highlight_2_Min, M_SLIDER_VARIABLE_STEP, 315, FOURCC("SM20")},
      {&Highlight_2_Max, M_SLIDER_VARIABLE_STEP, 316, FOURCC("SX20")},
      {&Highlight_2_Color, M_SELECTION_BOX, 317, FOURCC("SJ20")},
      {&Highlight_3, M_CHECK_MARK, 318, FOURCC("SH30")},
      {&Highlight_4, M_CHECK_MARK, 322, FOURCC("SH40")},
      {&Highlight_4_Min, M_SLIDER_VARIABLE_STEP, 323, FOURCC("SM40")},
      {&Highlight_4_Max, M_SLIDER_VARIABLE_STEP, 324, FOURCC("SX40")},
      {&Highlight_4_Color, M_SELECTION_BOX, 325, FOURCC("SJ40")},
  };
  T_NAV_vSetDepthHighLightOn(TRUE);
  for (bool withShallow : {false, true}) {
    highlights(withShallow, false, true, false, true);
    // Taking the menus down before setting them up makes each round start from the switches just
    // written, not from lines the round before put up.
    T_NAV_vSetupDepthHighlightMenus(FALSE);
    T_NAV_vSetupDepthHighlightMenus(TRUE);
    pump();
    std::vector<Expect> want = common;
    if (withShallow) want.insert(want.end(), shallow.begin(), shallow.end());
    want.insert(want.end(), rest.begin(), rest.end());
    const std::vector<Line> page = sub(&Depth_Highlights);
    // The sizes are 2 + 10 = 12 without the shallow-water pair and 14 with it. The assertion must
    // stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(page.size(), want.size()) << withShallow;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(page[i].title, want[i].title) << i << " " << english(page[i].title);
      EXPECT_EQ(page[i].control, want[i].control) << english(want[i].title);
      EXPECT_EQ(page[i].priority, want[i].priority) << english(want[i].title);
      EXPECT_EQ(page[i].item, want[i].item) << english(want[i].title) << " " << fcc(page[i].item);
      EXPECT_EQ(page[i].level, M_BASIC) << english(want[i].title);
    }
  }
}

// Everything starts switched on, which gives 20 lines: the selector, the shallow-water check mark
// with its 2 lines, and 4 bands of 4. What is missing later was therefore taken away by the hide
// calls.
TEST_F(DepthMenusTest, ABandIsShownAndHiddenAloneAndTheSetUpTakesEverythingDown) {
  T_NAV_vSetDepthHighLightOn(TRUE);
  highlights(true, true, true, true, true);
  T_NAV_vSetupDepthHighlightMenus(TRUE);
  pump();
  // The argument is the band number from 1 to 4, and 0 stands for the shallow-water depth and
  // colour. The stored switches are not touched, and the check marks stay on the page.
  T_NAV_vHideDepthHighlightMenus(3);
  T_NAV_vHideDepthHighlightMenus(0);
  T_NAV_vHideDepthHighlightMenus(5);  // no such band: nothing
  pump();
  std::vector<Line> page = sub(&Depth_Highlights);
  for (MENU_TITLE gone : {&Highlight_3_Color, &Highlight_3_Min, &Highlight_3_Max, &Safety_Depth,
                          &Shallow_Water_Highlight_Color}) {
    EXPECT_FALSE(find(page, gone).has_value()) << english(gone);
  }
  for (MENU_TITLE kept : {&Highlight_3, &Highlight_2_Min, &Highlight_4_Color, &Safety_Depth_2}) {
    EXPECT_TRUE(find(page, kept).has_value()) << english(kept);
  }
  // Selector, shallow-water check mark, four band check marks, and three lines for each of the
  // three bands still open: 15, which is the full 20 less 3 for band 3 and 2 for shallow water.
  EXPECT_EQ(page.size(), 1u + 1u + 4u + 3u * 3u);
  T_NAV_vShowDepthHighlightMenus(3);
  pump();
  EXPECT_TRUE(find(sub(&Depth_Highlights), &Highlight_3_Max).has_value());

  T_NAV_vSetupDepthHighlightMenus(FALSE);
  pump();
  EXPECT_FALSE(find(qv_tab(), &Depth_Highlights).has_value());
  page = sub(&Depth_Highlights);
  EXPECT_EQ(page.size(), 1u);  // the on/off selector is the submenu's own
}

// Palettes 3 and 4 lie on either side of the bound, so a shift by one in either direction shows
// up.
TEST_F(DepthMenusTest, BluePaletteColorsExistOnlyForPalettesFourAndFive) {
  // The current preset must be the one preset_switches() writes to below, as the contour menus
  // read the items of the current preset.
  set_u32(FOURCC("SCCS"), 0);
  for (U32 palette : {1u, 3u, 4u, 5u}) {
    preset_switches(0, true, true, true, palette);
    T_NAV_vSetupDepthContourLinesMenus(FALSE);
    T_NAV_vSetupDepthContourLinesMenus(TRUE);
    pump();
    const auto blue = find(sub(&Depth_Contours), &Blue_Palette_Colors);
    EXPECT_EQ(blue.has_value(), palette > 3) << palette;
    if (blue.has_value()) {
      EXPECT_EQ(blue->item, FOURCC("SDZ0"));
      EXPECT_EQ(blue->priority, MENU_MAPWEAVER_DEPTH_SHADING_BLUE);
      EXPECT_EQ(blue->control, M_SLIDER);
    }
  }
  // The loop ended with palette 5, so the line is on the page at this point and its absence
  // afterwards is the work of this call.
  T_NAV_vShowBluePaletteMenu(FALSE);
  pump();
  EXPECT_FALSE(find(sub(&Depth_Contours), &Blue_Palette_Colors).has_value());
}

// The step of "Highlight 1 Min" at values across the levels, in metres and
// feet, and the top of the range.
TEST_F(DepthMenusTest, TheHighlightMinimumStepsByTheUnitsLevels) {
  T_NAV_vSetDepthHighLightOn(TRUE);
  highlights(false, true, false, false, false);
  struct Case {
    UNIT_TYPE unit;
    float value;  // in the unit
    float next;   // one step up
  };
  // The metre steps are 0.25 below 30, 0.5 below 300, 30 below 3000 and 300 from there on. A value
  // exactly on a level already takes the larger step: 30 goes to 30.5, and 300 to 330. Near the
  // top the step is cut short: 5300 + 300 would be 5600 but stops at 5400, and 17500 feet stops at
  // 18000.
  const Case cases[] = {
      {U_METRES, 0.0f, 0.25f},       {U_METRES, 29.5f, 29.75f},     {U_METRES, 30.0f, 30.5f},
      {U_METRES, 299.5f, 300.0f},    {U_METRES, 300.0f, 330.0f},    {U_METRES, 2970.0f, 3000.0f},
      {U_METRES, 3000.0f, 3300.0f},  {U_METRES, 5100.0f, 5400.0f},  {U_METRES, 5300.0f, 5400.0f},
      {U_FEET, 0.0f, 1.0f},          {U_FEET, 98.0f, 99.0f},        {U_FEET, 99.0f, 100.0f},
      {U_FEET, 100.0f, 105.0f},      {U_FEET, 17000.0f, 18000.0f},  {U_FEET, 17500.0f, 18000.0f},
  };
  for (const Case& c : cases) {
    set_u32(FOURCC("SUDP"), c.unit);
    // The setting is stored in the internal unit, so the value is converted from the unit under
    // test. The round trip through float is why the comparisons allow 1e-3.
    set_depth(FOURCC("SM10"), static_cast<float>(dConvertToInternal(c.value, D_DEPTH, c.unit)));
    T_NAV_vSetupDepthHighlightMenus(TRUE);
    pump();
    MENU_ITEM* item = sub_item(&Depth_Highlights, &Highlight_1_Min);
    ASSERT_NE(item, nullptr);
    // Brings unitsValue into the chosen unit. The assertion after it makes sure the step starts
    // from the intended value, so a wrong result below is the fault of the stepping and not of the
    // conversion.
    T_MENU_vUpdateDisplayStrings(item, TRUE);
    ASSERT_NEAR(item->unitsValue.fVal, c.value, 1e-3) << c.unit << " " << c.value;
    // One EAST on the line, as the menu task steps a variable-step slider.
    U32 n = 1;
    // The count is passed by address and then handed on to the increment, so the step and the
    // count left in n belong together.
    const DB_DATA_TYPE step = T_MENU_variableStep(item, &n, TRUE);
    // Changes value and unitsValue of the live item in place. It returns TRUE when the value
    // moved, and the check at the top of the range below expects FALSE.
    EXPECT_TRUE(T_MENU_bIncrementValue(item->DataType, &item->value, &item->unitsValue, item->dataFormat, item->units,
                                       item->parameters.slider.maxValue, step, n));
    EXPECT_NEAR(item->unitsValue.fVal, c.next, 1e-3) << c.unit << " " << c.value;
  }
  // At the top nothing moves.
  for (const Case& c : {Case{U_METRES, 5400.0f, 5400.0f}, Case{U_FEET, 18000.0f, 18000.0f}}) {
    set_u32(FOURCC("SUDP"), c.unit);
    set_depth(FOURCC("SM10"), static_cast<float>(dConvertToInternal(c.value, D_DEPTH, c.unit)));
    MENU_ITEM* item = sub_item(&Depth_Highlights, &Highlight_1_Min);
    ASSERT_NE(item, nullptr);
    T_MENU_vUpdateDisplayStrings(item, TRUE);
    EXPECT_NEAR(item->parameters.slider.maxValue.fVal, c.value, 1e-3);
    U32 n = 1;
    const DB_DATA_TYPE step = T_MENU_variableStep(item, &n, TRUE);
    EXPECT_FALSE(T_MENU_bIncrementValue(item->DataType, &item->value, &item->unitsValue, item->dataFormat,
                                        item->units, item->parameters.slider.maxValue, step, n));
    EXPECT_NEAR(item->unitsValue.fVal, c.value, 1e-3);
  }
}

// After a preset change "Depth/Contours" binds the new preset's items, the
// highlight items keep the digit 0.
TEST_F(DepthMenusTest, APresetChangeRebindsTheContoursButNotTheHighlights) {
  T_NAV_vSetDepthHighLightOn(TRUE);
  highlights(true, true, false, false, false);
  // All three presets get fishing data and palette 5, because the interval line and the blue
  // palette line appear only under those settings. That puts all nine contour lines on the page
  // for each preset.
  for (U32 p = 0; p < 3; ++p) preset_switches(p, true, true, true, 5);
  // The order 0, 2, 1 moves both up and down, so lines left bound to the previous preset would
  // carry a wrong digit.
  for (U32 preset : {0u, 2u, 1u}) {
    set_u32(FOURCC("SCCS"), preset);
    T_NAV_vSetupDepthContourLinesMenus(FALSE);
    T_NAV_vSetupDepthHighlightMenus(FALSE);
    T_NAV_vSetupDepthContourLinesMenus(TRUE);
    T_NAV_vSetupDepthHighlightMenus(TRUE);
    pump();
    const char d = static_cast<char>('0' + preset);
    struct Bound {
      MENU_TITLE title;
      FOURCHARID item;
      S32 priority;
    };
    // Pairs of ids differ only in case: "SDw" is the contour maximum and "SDW" the palette
    // maximum, "SDy" the contour colour and "SDY" the palette.
    const Bound contours[] = {
        {&Contour_Lines_2, MAKE_FOURCHARID('S', 'C', 'L', d), MENU_MAPWEAVER_CONTOUR_LINE},
        {&Contour_Intervals, MAKE_FOURCHARID('S', 'D', 'v', d), MENU_MAPWEAVER_CONTOUR_INTERVAL},
        {&Contour_Max_Range, MAKE_FOURCHARID('S', 'D', 'w', d), MENU_MAPWEAVER_CONTOUR_MAX},
        {&Contour_Color, MAKE_FOURCHARID('S', 'D', 'y', d), MENU_MAPWEAVER_CONTOUR_COLOR},
        {&Depth_Palettes, MAKE_FOURCHARID('S', 'D', 'S', d), MENU_MAPWEAVER_DEPTH_SHADING},
        {&Palette_Min_Range, MAKE_FOURCHARID('S', 'D', 'X', d), MENU_MAPWEAVER_DEPTH_SHADING_MIN},
        {&Palette_Max_Range, MAKE_FOURCHARID('S', 'D', 'W', d), MENU_MAPWEAVER_DEPTH_SHADING_MAX},
        {&Color_Palette, MAKE_FOURCHARID('S', 'D', 'Y', d), MENU_MAPWEAVER_DEPTH_SHADING_COLOR},
        {&Blue_Palette_Colors, MAKE_FOURCHARID('S', 'D', 'Z', d), MENU_MAPWEAVER_DEPTH_SHADING_BLUE},
    };
    const std::vector<Line> page = sub(&Depth_Contours);
    EXPECT_EQ(page.size(), sizeof contours / sizeof contours[0]) << preset;
    for (const Bound& b : contours) {
      const auto l = find(page, b.title);
      ASSERT_TRUE(l.has_value()) << preset << " " << english(b.title);
      EXPECT_EQ(l->item, b.item) << preset << " " << english(b.title) << " " << fcc(l->item);
      EXPECT_EQ(l->priority, b.priority) << english(b.title);
    }
    const auto entry = find(qv_tab(), &Depth_Contours);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->priority, MENU_MAPWEAVER_CONTOUR_LINE);
    const std::vector<Line> hl = sub(&Depth_Highlights);
    // Band 1 and the shallow-water switch are on, so these seven items must be present whatever
    // the preset. A digit that followed the preset would turn "SHP0" into "SHP2" and fail here.
    for (const char* item : {"SH10", "SM10", "SX10", "SJ10", "SHP0", "SWH0", "SHC0"}) {
      const FOURCHARID f = MAKE_FOURCHARID(item[0], item[1], item[2], item[3]);
      bool seen = false;
      for (const Line& l : hl) seen = seen || l.item == f;
      EXPECT_TRUE(seen) << preset << " " << item;
    }
  }
}

// The contour sub-items follow "Contour Lines" and fishing bathymetry, the
// palette items "Depth Palettes".
TEST_F(DepthMenusTest, TheContourAndPaletteItemsFollowTheirSwitches) {
  set_u32(FOURCC("SCCS"), 1);
  struct Case {
    bool lines, palettes, fishing;
    std::vector<MENU_TITLE> want;  // in priority order
  };
  // The interval line needs both contour lines and fishing data: the first case has fishing alone
  // and shows no contour sub-items, and the second has lines alone and lacks just the interval.
  // The two check marks stay in all four cases, so the sub-items can be switched on again.
  const Case cases[] = {
      {false, false, true, {&Contour_Lines_2, &Depth_Palettes}},
      {true, false, false, {&Contour_Lines_2, &Contour_Max_Range, &Contour_Color, &Depth_Palettes}},
      {true, false, true, {&Contour_Lines_2, &Contour_Intervals, &Contour_Max_Range, &Contour_Color, &Depth_Palettes}},
      {false, true, false, {&Contour_Lines_2, &Depth_Palettes, &Palette_Min_Range, &Palette_Max_Range, &Color_Palette}},
  };
  for (const Case& c : cases) {
    preset_switches(1, c.lines, c.palettes, c.fishing, 2);
    T_NAV_vSetupDepthContourLinesMenus(FALSE);
    T_NAV_vSetupDepthContourLinesMenus(TRUE);
    pump();
    EXPECT_EQ(titles(sub(&Depth_Contours)), c.want) << c.lines << c.palettes << c.fishing;
  }
  // The last case left the three palette lines up and the contour lines down, so the first call
  // finds nothing to hide and the second removes all three.
  T_NAV_vHideContourLinesMenus();
  T_NAV_vHideDepthPaletteMenus();
  pump();
  EXPECT_EQ(titles(sub(&Depth_Contours)), (std::vector<MENU_TITLE>{&Contour_Lines_2, &Depth_Palettes}));
}

// "Depth Color Palette" goes to the 16 panes but the right pane of the
// chart-plus-chart view, and comes down with the menus.
TEST_F(DepthMenusTest, TheExpressPaletteIsInSixteenPanes) {
  set_u32(FOURCC("SCCS"), 2);
  preset_switches(2, false, true, false, 1);
  T_NAV_vSetupDepthContourLinesMenus(TRUE);
  pump();
  // Index 10 is the right pane of the chart-plus-chart view. Leaving it out of the 17 gives the 16
  // panes.
  for (size_t i = 0; i < 17; ++i) {
    const auto l = find(express(g_T_NAV_aNavViews[i]), &Depth_Color_Palette);
    if (i == 10) {
      EXPECT_FALSE(l.has_value());
      continue;
    }
    ASSERT_TRUE(l.has_value()) << i;
    // The pane line is bound to the same preset item as "Color Palette" in the submenu, here with
    // the digit of preset 2.
    EXPECT_EQ(l->item, FOURCC("SDY2")) << i;
    EXPECT_EQ(l->priority, MENU_DEPTH_COLOR_PALETTE);
    EXPECT_EQ(l->control, M_SELECTION_BOX);
    EXPECT_EQ(l->level, M_BASIC);
  }
  T_NAV_vSetupDepthContourLinesMenus(FALSE);
  pump();
  for (const NAV_PANE& p : g_T_NAV_aNavViews) EXPECT_FALSE(find(express(p), &Depth_Color_Palette).has_value());
  EXPECT_FALSE(find(qv_tab(), &Depth_Contours).has_value());
  // Unlike the highlight submenu, which keeps its own selector, this one must be left with no
  // lines at all.
  EXPECT_TRUE(sub(&Depth_Contours).empty());
}

// "Safe Depth" is both the entry on the tab and the first line inside, under one title object. The
// lines are compared by position, so the order of the list matters. The priorities run 881, 882,
// 883 and then 885.
TEST_F(DepthMenusTest, SafeDepthHoldsItsFourItems) {
  T_NAV_vSetupSafeDepthMenus(TRUE);
  pump();
  const auto entry = find(qv_tab(), &Safe_Depth);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->priority, MENU_SAFE_DEPTH);
  EXPECT_EQ(entry->control, M_SUB_MENU);
  const std::vector<Line> page = sub(&Safe_Depth);
  struct Expect {
    MENU_TITLE title;
    MENU_CONTROL control;
    S32 priority;
    FOURCHARID item;
  };
  const Expect want[] = {{&Safe_Depth, M_SLIDER, 881, FOURCC("SRDS")},
                         {&Soundings_Highlight, M_SELECTION_BOX, 882, FOURCC("SHSR")},
                         {&Highlight_Symbols, M_SELECTION_BOX, 883, FOURCC("SOSR")},
                         {&Show_Hazards, M_SELECTION_BOX, 885, FOURCC("SSDJ")}};
  ASSERT_EQ(page.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(page[i].title, want[i].title) << i;
    EXPECT_EQ(page[i].control, want[i].control) << i;
    EXPECT_EQ(page[i].priority, want[i].priority) << i;
    EXPECT_EQ(page[i].item, want[i].item) << i;
    EXPECT_EQ(page[i].level, M_BASIC) << i;
  }
  T_NAV_vSetupSafeDepthMenus(FALSE);
  pump();
  EXPECT_FALSE(find(qv_tab(), &Safe_Depth).has_value());
  EXPECT_TRUE(sub(&Safe_Depth).empty());
}

// The tables: each unit's row in the order metres, feet, fathoms, none, the
// colours as their red, green and blue bytes.
TEST_F(DepthMenusTest, TheTablesHoldTheirRowsAndColours) {
  // The six tables are checked at the same index because they share one row order; a row moved in
  // one of them alone would pair a unit with another unit's limits or steps.
  const UNIT_TYPE order[4] = {U_METRES, U_FEET, U_FATHOMS, U_NONE};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s_VxLimitsMin[i].Units, order[i]);
    EXPECT_EQ(s_VxLimitsMax[i].Units, order[i]);
    EXPECT_EQ(s_VxStepLevels[i].Units, order[i]);
    EXPECT_EQ(s_VxincMultiplier[i].Units, order[i]);
    EXPECT_EQ(g_T_NAV_aShallowWaterLimits[i].Units, order[i]);
    EXPECT_EQ(g_T_NAV_aSafeDepthLimits[i].Units, order[i]);
  }
  // The step rule over the metre row: 0.25, 0.5, 30 and 300 m.
  const float steps[4] = {0.25f, 0.5f, 30.0f, 300.0f};
  const U32 mult[4] = {s_VxincMultiplier[0].mult1, s_VxincMultiplier[0].mult2, s_VxincMultiplier[0].mult3,
                       s_VxincMultiplier[0].mult4};
  // A step is the row's increment times the multiplier of the level, so for metres the four
  // multipliers must stand to each other as 1 : 2 : 120 : 1200.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s_VxLimitsMin[0].fIncrement * static_cast<float>(mult[i]), steps[i]);
  struct Rgb {
    U32 r, g, b;
  };
  const Rgb highlight[8] = {{236, 0, 5},    {248, 185, 32}, {8, 243, 0},     {80, 0, 151},
                            {255, 0, 255},  {0, 0, 255},    {255, 255, 0},   {0, 255, 255}};
  for (int i = 0; i < 8; ++i) {
    // Red is the high byte and blue the low one: {236, 0, 5} becomes 0xEC0005.
    EXPECT_EQ(g_T_NAV_aHighlightColors[i], (highlight[i].r << 16) | (highlight[i].g << 8) | highlight[i].b) << i;
    EXPECT_NE(g_T_NAV_aHighlightColorIcons[i], nullptr) << i;
  }
  const Rgb contour[3] = {{0, 0, 0}, {127, 127, 127}, {0, 0, 125}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_T_NAV_aContourColors[i], (contour[i].r << 16) | (contour[i].g << 8) | contour[i].b) << i;
  }
  // The table holds palette numbers, which start at 1, so index 3 holds palette 4, the first one
  // that brings up "Blue Palette Colors".
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(g_T_NAV_aDepthPalettes[i], i + 1);
}

}  // namespace

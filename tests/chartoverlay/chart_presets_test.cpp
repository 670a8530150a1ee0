// The chart presets: per-preset ids, the factory defaults of every preset
// with their owner priority, the restore action of the current preset, the
// subscriptions of the writers and the preset-dependent menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chartoverlay/t_nav_chart_presets.h"
#include "vector_menus_env.h"

namespace {

using vector_menus_test::fcc;
using vector_menus_test::find;
using vector_menus_test::get_float;
using vector_menus_test::get_u32;
using vector_menus_test::Line;
using vector_menus_test::set_bool;
using vector_menus_test::set_depth;
using vector_menus_test::set_u32;
using vector_menus_test::take_notices;
using vector_menus_test::VectorMenusTest;

// Runs the writers of the preset defaults against the database, checks the values and the notices
// they cause, then the menus built for a preset. Preset items differ in their last digit: 0 is
// Fishing, 1 Navigation and 2 User. SCCS selects the current preset and a full write puts it back
// to 0, so a test that needs another one chooses it after that write. Menus are read after a
// pump(). Depths are stored in metres, and this factor converts expectations given in feet.
constexpr float kPresetFoot = 0.3048f;

// Gives SDY2 for "SDY" and 2. It builds the id from characters, so the expectations do not lean on
// T_NAV_PresetId.
FOURCHARID preset_item(const char* family, U32 preset) {
  return MAKE_FOURCHARID(family[0], family[1], family[2], static_cast<char>('0' + preset));
}

// FALSE as second argument writes all three presets, while TRUE limits a writer to the current
// one.
void preset_write_all(BOOLEAN force) {
  T_NAV_vSetChartObjectDefaults(force, FALSE);
  T_NAV_vSetDepthContourLinesDefaults(force, FALSE);
  T_NAV_vSetDepthDataSourceDefaults(force, FALSE);
}

class ChartPresetsTest : public VectorMenusTest {};

TEST_F(ChartPresetsTest, ThePresetDigitIsTheFourthCharacterAddedAtBit24) {
  struct Case {
    const char* digit0;
    U32 preset;
    const char* expected;
  };
  // SH40 has a digit as its third character too, and shows that just the last one moves: preset 1
  // gives SH41.
  for (const Case& c : {Case{"SYA0", 0, "SYA0"}, Case{"SYA0", 1, "SYA1"}, Case{"SYA0", 2, "SYA2"},
                        Case{"SDz0", 2, "SDz2"}, Case{"SH40", 1, "SH41"}, Case{"SFB0", 2, "SFB2"}}) {
    const FOURCHARID digit0 = MAKE_FOURCHARID(c.digit0[0], c.digit0[1], c.digit0[2], c.digit0[3]);
    const FOURCHARID want = MAKE_FOURCHARID(c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
    EXPECT_EQ(T_NAV_PresetId(digit0, c.preset), want) << c.expected;
    // The fourth character is the top byte of the id, so adding 2 there turns '0' (48) into '2'
    // (50). The sum fits an id that ends in 0; from SYA1 the preset would be added on top of that
    // 1.
    EXPECT_EQ(T_NAV_PresetId(digit0, c.preset), digit0 + (c.preset << 24)) << c.expected;
  }
}

// Every boolean and number of the three presets after a full forced write,
// on a metric model: the hidden switches SYKp, SYPp, SYYp and SDJp included.
TEST_F(ChartPresetsTest, AFullWriteGivesEveryPresetItsFactoryValues) {
  preset_write_all(TRUE);
  struct Bools {
    const char* family;
    U32 f, n, u;
  };
  // The columns are Fishing, Navigation and User. Navigation alone has SDt off, and User alone has
  // SFB on.
  const Bools bools[] = {
      {"SYA", 1, 1, 1}, {"SYB", 0, 1, 1}, {"SYC", 1, 1, 1}, {"SYD", 1, 1, 1}, {"SYE", 1, 1, 1}, {"SYF", 1, 1, 1},
      {"SYG", 0, 1, 1}, {"SYI", 0, 1, 1}, {"SYJ", 0, 1, 1}, {"SYK", 0, 1, 1}, {"SYL", 1, 1, 1}, {"SYM", 1, 1, 1},
      {"SYO", 1, 1, 1}, {"SYP", 1, 1, 1}, {"SYQ", 1, 1, 1}, {"SYR", 1, 1, 1}, {"SYS", 1, 1, 1}, {"SYT", 1, 1, 1},
      {"SYU", 1, 1, 1}, {"SYV", 1, 1, 1}, {"SYW", 1, 1, 1}, {"SYX", 0, 1, 1}, {"SYY", 1, 1, 1}, {"SYZ", 1, 1, 1},
      {"SZA", 0, 1, 1}, {"SCL", 1, 1, 1}, {"SDS", 1, 1, 1}, {"SDJ", 1, 1, 1}, {"SDz", 1, 1, 1}, {"SDU", 1, 1, 1},
      {"SDt", 1, 0, 1}, {"SDu", 1, 1, 1}, {"SFB", 0, 0, 1},
      // Numbers.
      {"SDv", 0, 0, 0}, {"SDy", 0, 0, 0}, {"SDY", 4, 3, 1}, {"SDZ", 20, 20, 20}};
  for (const Bools& b : bools) {
    const U32 want[3] = {b.f, b.n, b.u};
    for (U32 p = 0; p < 3; ++p) EXPECT_EQ(get_u32(preset_item(b.family, p)), want[p]) << fcc(preset_item(b.family, p));
  }
  struct Depth {
    const char* family;
    float f, n, u;  // metres
  };
  for (const Depth& d : {Depth{"SYH", 3, 0, 0}, Depth{"SYN", 0, 0, 0}, Depth{"SDw", 5400, 5400, 5400},
                         Depth{"SDx", 0, 0, 0}, Depth{"SDW", 15, 30, 30}, Depth{"SDX", 0, 0, 0}}) {
    const float want[3] = {d.f, d.n, d.u};
    for (U32 p = 0; p < 3; ++p) {
      EXPECT_NEAR(get_float(preset_item(d.family, p)), want[p], 1e-3) << fcc(preset_item(d.family, p));
      // Checks the stored type as well, since a plain float of the same value would pass the
      // comparison above.
      EXPECT_EQ(vector_menus_test::attributes(preset_item(d.family, p)).DataType, D_DEPTH) << fcc(preset_item(d.family, p));
    }
  }
}

TEST_F(ChartPresetsTest, ADomesticModelTakesTheDepthsInFeet) {
  // Set before the write, because the writers pick metric or feet defaults by the model when they
  // run.
  vector_menus_test::set_model(vector_menus_test::kDomesticModel);
  preset_write_all(TRUE);
  struct Depth {
    const char* family;
    float f, n, u;  // feet
  };
  // Round feet, not converted metric defaults: SDw is 18000 ft, or 5486.4 m, against 5400 m on the
  // metric model.
  for (const Depth& d : {Depth{"SYH", 10, 0, 0}, Depth{"SDw", 18000, 18000, 18000}, Depth{"SDW", 50, 100, 100}}) {
    const float want[3] = {d.f, d.n, d.u};
    for (U32 p = 0; p < 3; ++p) {
      EXPECT_NEAR(get_float(preset_item(d.family, p)), want[p] * kPresetFoot, 1e-2) << fcc(preset_item(d.family, p));
    }
  }
}

TEST_F(ChartPresetsTest, AFullWriteEndsWithBothPresetSelectorsAtFishing) {
  // Both selectors start away from 0, so the zeros below come from the write. The chart object
  // writer resets them without the other two.
  set_u32(FOURCC("SCCS"), 2);
  set_u32(FOURCC("SCCR"), 1);
  T_NAV_vSetChartObjectDefaults(TRUE, FALSE);
  EXPECT_EQ(get_u32(FOURCC("SCCS")), 0u);
  EXPECT_EQ(get_u32(FOURCC("SCCR")), 0u);
}

TEST_F(ChartPresetsTest, ACurrentPresetWriteLeavesThePresetSelectorsAndTheOtherPresets) {
  preset_write_all(TRUE);
  // Has to follow the full write, which puts both selectors back to 0. As they hold different
  // presets, the result also shows which one names the preset to restore: it is SCCS, since preset
  // 2 keeps its changed values.
  set_u32(FOURCC("SCCS"), 1);
  set_u32(FOURCC("SCCR"), 2);
  // Changed values in every preset; only preset 1 goes back.
  for (U32 p = 0; p < 3; ++p) {
    set_bool(preset_item("SYA", p), false);
    // The defaults are 4, 3 and 1, so 5 marks a value that was not written back.
    set_u32(preset_item("SDY", p), 5);
    set_bool(preset_item("SDt", p), false);
  }
  T_NAV_vSetChartObjectDefaults(TRUE, TRUE);
  T_NAV_vSetDepthContourLinesDefaults(TRUE, TRUE);
  T_NAV_vSetDepthDataSourceDefaults(TRUE, TRUE);
  EXPECT_EQ(get_u32(FOURCC("SCCS")), 1u);
  EXPECT_EQ(get_u32(FOURCC("SCCR")), 2u);
  EXPECT_EQ(get_u32(preset_item("SYA", 1)), 1u);
  EXPECT_EQ(get_u32(preset_item("SDY", 1)), 3u);
  EXPECT_EQ(get_u32(preset_item("SDt", 1)), 0u);  // Navigation's own default
  for (U32 p : {0u, 2u}) {
    EXPECT_EQ(get_u32(preset_item("SYA", p)), 0u) << p;
    EXPECT_EQ(get_u32(preset_item("SDY", p)), 5u) << p;
    EXPECT_EQ(get_u32(preset_item("SDt", p)), 0u) << p;
  }
}

TEST_F(ChartPresetsTest, RestoringFishingOnADomesticModelPutsItsDepthsInFeetAndRebuildsTheTab) {
  vector_menus_test::set_model(vector_menus_test::kDomesticModel);
  preset_write_all(TRUE);
  set_u32(FOURCC("SCCS"), 0);
  // Preset 0 gets depths that must be replaced. The 7 m and 8 m in presets 1 and 2 must survive.
  set_depth(preset_item("SYH", 0), 1.0f);
  set_depth(preset_item("SDW", 0), 2.0f);
  set_depth(preset_item("SYH", 1), 7.0f);
  set_depth(preset_item("SDW", 2), 8.0f);
  // Empties the record, so the count below covers the calls of the restore alone.
  s_chartSettingsCalls.clear();
  T_NAV_vRestorePreset();
  // 10 ft times 0.3048 is 3.048 m, and the 50 ft of SDW are 15.24 m.
  EXPECT_NEAR(get_float(preset_item("SYH", 0)), 3.048f, 1e-4);
  EXPECT_NEAR(get_float(preset_item("SDW", 0)), 15.24f, 1e-3);
  EXPECT_NEAR(get_float(preset_item("SYH", 1)), 7.0f, 1e-6);
  EXPECT_NEAR(get_float(preset_item("SDW", 2)), 8.0f, 1e-6);
  EXPECT_EQ(get_u32(FOURCC("SCCS")), 0u);
  // One request rebuilds the tab. ASSERT stops the test before element 0 of an empty list is read.
  ASSERT_EQ(s_chartSettingsCalls.size(), 1u);
  EXPECT_EQ(s_chartSettingsCalls[0].e, NAV_CS_SETUP_QV_CHART_MENUS);
  EXPECT_EQ(s_chartSettingsCalls[0].arg, 1);
}

// The start-up write (priority 15) keeps a value restored from persistence
// (14) but replaces one of its own priority; a forced write (2) replaces it.
TEST_F(ChartPresetsTest, TheStartUpWriteKeepsAPersistedValue) {
  struct Case {
    U32 ownerPriority;
    BOOLEAN force;
    bool kept;
  };
  // A lower number is the stronger owner, and an equal one gives way, so a value at
  // P_DEFAULT_SETTING is replaced even without force.
  for (const Case& c : {Case{P_NVR, FALSE, true}, Case{P_DEFAULT_SETTING, FALSE, false}, Case{P_UNOWNED, FALSE, false},
                        Case{P_NVR, TRUE, false}, Case{P_NORMAL, TRUE, false}}) {
    // A fresh database for each case, so that no owner left by the previous one decides the
    // outcome. The model is set again because the 15 m expected below are the metric default.
    H_DATABASE_vInit();
    vector_menus_test::set_model(vector_menus_test::kMetricModel);
    set_bool(preset_item("SYB", 1), false, c.ownerPriority);
    set_u32(preset_item("SDY", 2), 5, c.ownerPriority);
    set_depth(preset_item("SDW", 0), 1.0f, c.ownerPriority);
    preset_write_all(c.force);
    // A kept value is the seed from above: 0, 5 and 1 m. A replaced one is the factory value: 1, 1
    // and 15 m.
    EXPECT_EQ(get_u32(preset_item("SYB", 1)), c.kept ? 0u : 1u) << c.ownerPriority << " " << c.force;
    EXPECT_EQ(get_u32(preset_item("SDY", 2)), c.kept ? 5u : 1u) << c.ownerPriority << " " << c.force;
    EXPECT_NEAR(get_float(preset_item("SDW", 0)), c.kept ? 1.0f : 15.0f, 1e-4) << c.ownerPriority << " " << c.force;
  }
}

// Who hears of what after the writers ran: the navigation task of the
// switches that show or hide menu lines and of the preset selectors, the
// chart task of everything it draws from.
TEST_F(ChartPresetsTest, TheWritersSubscribeTheNavigationAndChartTasks) {
  preset_write_all(TRUE);
  // Drops the notices of the full write, so they are not taken for the answer to a change below.
  take_notices(M_NAV);
  take_notices(M_CHART);
  struct Case {
    FOURCHARID item;
    bool nav;
    bool chart;
  };
  // SYA, SYG, SYM, SYW and SDt reach the navigation task because menu rows hang on them. SYB has a
  // row but no dependents, so just the chart task hears of it.
  const Case cases[] = {
      {preset_item("SYA", 2), true, true},   {preset_item("SYG", 0), true, true},   {preset_item("SYM", 1), true, true},
      {preset_item("SYW", 2), true, true},   {preset_item("SYB", 0), false, true},  {preset_item("SYY", 0), false, false},
      {preset_item("SYK", 1), false, true},  {preset_item("SZA", 2), false, true},  {preset_item("SCL", 1), true, true},
      {preset_item("SDS", 2), true, true},   {preset_item("SDt", 1), true, true},   {preset_item("SDz", 0), false, false},
      {preset_item("SDv", 0), false, true},  {preset_item("SDJ", 0), false, false}, {FOURCC("SCCS"), true, true},
      {FOURCC("SCCR"), true, true}, {FOURCC("SH32"), false, true}, {FOURCC("SM41"), false, true},
      {FOURCC("SRDS"), false, true}, {FOURCC("SSDS"), false, true}, {FOURCC("SCDT"), false, true},
  };
  for (const Case& c : cases) {
    // A changed value: booleans and numbers alike take 7 as the new word.
    set_u32(c.item, 7);
    // Both queues are read in every pass, even where no notice is expected, so nothing spills over
    // into the next case.
    const std::vector<FOURCHARID> nav = take_notices(M_NAV);
    const std::vector<FOURCHARID> chart = take_notices(M_CHART);
    // Asks who hears of the item and not how often, so repeated notices pass.
    EXPECT_EQ(std::count(nav.begin(), nav.end(), c.item) > 0, c.nav) << fcc(c.item);
    EXPECT_EQ(std::count(chart.begin(), chart.end(), c.item) > 0, c.chart) << fcc(c.item);
  }
}

TEST_F(ChartPresetsTest, ThePresetMenusCarryTheRestoreActionOfTheirPreset) {
  preset_write_all(TRUE);
  const MENU_TITLE actions[3] = {&Restore_Fishing_Preset, &Restore_Navigation_Preset, &Restore_User_Preset};
  for (U32 preset = 0; preset < 3; ++preset) {
    set_u32(FOURCC("SCCS"), preset);
    // The preset is passed in and also stored in SCCS, so the two agree while the menus are built.
    T_NAV_vSetupChartStyleDependentMenus(preset, TRUE);
    vector_menus_test::pump();
    const std::vector<Line> tab = qv_tab();
    for (U32 other = 0; other < 3; ++other) {
      const auto l = find(tab, actions[other]);
      // The restore function takes no argument and works on the current preset, so a line naming
      // another preset would restore the wrong one.
      if (other != preset) {
        EXPECT_FALSE(l.has_value()) << preset << " " << other;
        continue;
      }
      ASSERT_TRUE(l.has_value()) << preset;
      EXPECT_EQ(l->control, M_ACTION);
      EXPECT_EQ(l->priority, MENU_RESTORE_PRESET);
      EXPECT_EQ(l->level, M_BASIC);
      // The restore asks first and runs the restore action.
      for (const MENU_ITEM* p = g_menu.mainMenuTabs[QV_CARTOGRAPHY_TAB_PRIORITY].pFirstItem; p != nullptr;
           p = p->pNextMenu) {
        if (p->pMenuTitle != actions[other]) continue;
        EXPECT_EQ(p->parameters.action.confirm, TRUE) << preset;
        EXPECT_EQ(p->parameters.action.pt2Function, &T_NAV_vRestorePreset) << preset;
      }
    }
    for (MENU_TITLE m : {&Chart_Objects, &Safe_Depth, &Depth_Contours}) EXPECT_TRUE(find(tab, m).has_value()) << preset;
    EXPECT_TRUE(find(sub(&Depth_Contours), &Depth_Contour_Source).has_value());
    // One call takes away the restore action and the three menus together, so the next pass starts
    // without them.
    T_NAV_vSetupChartStyleDependentMenus(preset, FALSE);
    vector_menus_test::pump();
    for (MENU_TITLE m : {actions[0], actions[1], actions[2], &Chart_Objects, &Safe_Depth, &Depth_Contours}) {
      EXPECT_FALSE(find(qv_tab(), m).has_value()) << preset << " " << vector_menus_test::english(m);
    }
  }
}

TEST_F(ChartPresetsTest, ThePresetMenusOfAnUnknownPresetAreNotRegistered) {
  preset_write_all(TRUE);
  // 3 is the first number past the three presets, and the call must add nothing, not even the
  // menus that the presets have in common.
  T_NAV_vSetupChartStyleDependentMenus(3, TRUE);
  vector_menus_test::pump();
  // Only the live map's own submenu of the set-up.
  EXPECT_EQ(vector_menus_test::titles(qv_tab()), std::vector<MENU_TITLE>{&MapWeaver});
}

// The live-map check mark: the presets' own items while the in-house vector
// source is in effect, else the live map's "SARO" and "SACH".
TEST_F(ChartPresetsTest, TheLiveMapCheckMarkFollowsTheSource) {
  preset_write_all(TRUE);
  struct Case {
    U32 source;
    bool card;
    U32 right;
    U32 style;
    FOURCHARID floatingItem;
    FOURCHARID subItem;
  };
  // Source 4 is enough by itself, source 0 needs the card, and source 5 keeps the live map's items
  // even with one. In the first case selector 2 gives SDU2 and style 1 gives SDz1.
  const Case cases[] = {
      {4, false, 2, 1, FOURCC("SDU2"), FOURCC("SDz1")}, {0, true, 1, 0, FOURCC("SDU1"), FOURCC("SDz0")},
      {0, false, 1, 0, FOURCC("SARO"), FOURCC("SACH")}, {5, true, 1, 2, FOURCC("SARO"), FOURCC("SACH")},
      {1, false, 0, 0, FOURCC("SARO"), FOURCC("SACH")}, {4, false, 0, 2, FOURCC("SDU0"), FOURCC("SDz2")},
  };
  for (const Case& c : cases) {
    set_u32(FOURCC("SCSL"), c.source);
    // The floating line takes its digit from SCCR, which is not passed to the call, and the
    // submenu line from the style argument. Source, selector and card must therefore be in place
    // before the binding.
    set_u32(FOURCC("SCCR"), c.right);
    vector_card(c.card);
    T_NAV_vBindLiveMapCheckMark(c.style);
    vector_menus_test::pump();
    const auto f = find(floating(&MapWeaver), &MapWeaver);
    const auto s = find(sub(&MapWeaver), &MapWeaver);
    ASSERT_TRUE(f.has_value()) << c.source;
    ASSERT_TRUE(s.has_value()) << c.source;
    EXPECT_EQ(f->item, c.floatingItem) << c.source << " " << fcc(f->item);
    EXPECT_EQ(s->item, c.subItem) << c.source << " " << fcc(s->item);
    EXPECT_EQ(s->control, M_CHECK_MARK);
    EXPECT_EQ(s->priority, MENU_MAPWEAVER_LIVE);
  }
}

// The highlight ranges of the preset are written again with their own
// values, so the chart task hears of them.
TEST_F(ChartPresetsTest, ThePresetMenusReannounceThePresetsHighlightRanges) {
  preset_write_all(TRUE);
  // The items ending in 1 belong to the preset set up below. SH20 is preset 0's and is written as
  // well, to show that another preset's range is left out.
  set_bool(FOURCC("SH21"), true);
  set_u32(FOURCC("SJ21"), 255);
  set_depth(FOURCC("SM21"), 4.5f);
  set_depth(FOURCC("SX21"), 9.25f);
  set_bool(FOURCC("SH20"), false);
  // Drops the notices of the writes above, which would otherwise be counted as coming from the
  // menu set-up.
  take_notices(M_CHART);
  T_NAV_vSetupChartStyleDependentMenus(1, TRUE);
  const std::vector<FOURCHARID> heard = take_notices(M_CHART);
  for (const char* item : {"SH21", "SJ21", "SM21", "SX21"}) {
    const FOURCHARID f = MAKE_FOURCHARID(item[0], item[1], item[2], item[3]);
    // Exactly one notice per item: none would leave the chart task uninformed, and two would mean
    // a second write.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), f), 1) << item;
  }
  EXPECT_EQ(std::count(heard.begin(), heard.end(), FOURCC("SH20")), 0);
  // The repeated write must not alter anything, so the values are still those set at the start.
  EXPECT_EQ(get_u32(FOURCC("SH21")), 1u);
  EXPECT_EQ(get_u32(FOURCC("SJ21")), 255u);
  EXPECT_FLOAT_EQ(get_float(FOURCC("SM21")), 4.5f);
  EXPECT_FLOAT_EQ(get_float(FOURCC("SX21")), 9.25f);
}

// A preset change: the menus come back for the new preset only while the
// in-house vector source is in effect.
TEST_F(ChartPresetsTest, AChangeOfPresetRebindsTheMenusOnlyWithTheVectorSource) {
  preset_write_all(TRUE);
  set_u32(FOURCC("SCSL"), 4);
  T_NAV_vSetupChartStyleDependentMenus(0, TRUE);
  vector_menus_test::pump();
  // Stored before the call, as T_NAV_vChangeChartStyle() takes no argument. SCCS no longer names
  // the old preset by then, yet the Fishing action must still be removed.
  set_u32(FOURCC("SCCS"), 2);
  T_NAV_vChangeChartStyle();
  vector_menus_test::pump();
  EXPECT_TRUE(find(qv_tab(), &Restore_User_Preset).has_value());
  EXPECT_FALSE(find(qv_tab(), &Restore_Fishing_Preset).has_value());
  const auto lines = find(sub(&Depth_Contours), &Contour_Lines_2);
  ASSERT_TRUE(lines.has_value());
  // A line left standing from the first set-up would still carry SCL0.
  EXPECT_EQ(lines->item, FOURCC("SCL2"));

  // With source 1 the change takes preset 2's menus down and puts nothing up for preset 1, so
  // Navigation's action must be missing too.
  set_u32(FOURCC("SCSL"), 1);
  set_u32(FOURCC("SCCS"), 1);
  T_NAV_vChangeChartStyle();
  vector_menus_test::pump();
  for (MENU_TITLE m : {&Restore_Fishing_Preset, &Restore_Navigation_Preset, &Restore_User_Preset, &Chart_Objects,
                       &Depth_Contours, &Safe_Depth}) {
    EXPECT_FALSE(find(qv_tab(), m).has_value()) << vector_menus_test::english(m);
  }
}

}  // namespace

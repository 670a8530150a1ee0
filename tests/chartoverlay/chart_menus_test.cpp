// The chart menus of each chart source, read back from the menu task's
// model: which family each source and card set gives, the express items and
// the panes they go to, the detail level's choices, the lake-chart layer
// menus with their index checks, the reset of the base and overlay choice,
// the right pane's floating menu and the map datums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assets/images.h"
#include "chart/t_chart_task.h"
#include "chart_menus_env.h"
#include "chartoverlay/t_nav_chart_presets.h"
#include "chartoverlay/t_nav_chart_settings.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "chartoverlay/t_nav_lake_lists.h"

namespace {

using namespace chart_menus_test;

constexpr U32 kDeclutterLessPanes[] = {2, 8};

bool declutter_pane(U32 i) { return i != kDeclutterLessPanes[0] && i != kDeclutterLessPanes[1]; }

S32 records_three(S32) { return 3; }

using ChartMenus = ChartMenusTest;

// The first rebuild after start removes nothing: a line of the "Chart" tab
// that a later rebuild takes down stays, the vendor source's lines come, and
// the detail level and the "QV Chart" tab are still built. The second
// rebuild, for the lake-chart source, removes the vendor lines and that one.
TEST_F(ChartMenus, FirstUpdateRemovesNothingAndStillBuildsDetailAndQVChart) {
  static const MENU_TITLE kSmall[] = {&CM_Small};
  static const U32 kZero[] = {0};
  U_MENU_bRegisterMainSelectorMenu(&Text_Size, &Chart, MENU_CHART_TEXT_SIZE, FOURCC("SCTS"), 1, kSmall, kZero,
                                   M_BASIC);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
  EXPECT_EQ(T_NAV_eCurrentMapSource(), CSM_UNKNOWN);
  // The view task's mailbox, to see the bird's-eye views registered.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_NAV_vUpdateChartMenu();
  bool birdsEye = false;
  while (MSGHEADER* m = L_MBOX_Receive(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_REGISTER_LAYER &&
        reinterpret_cast<const MSG_REGISTER_LAYER*>(m)->layer == BIRDS_EYE_VIEW_PRIORITY) {
      birdsEye = true;
    }
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_TRUE(birdsEye) << "the bird's-eye views were not refreshed";
  auto chart = tab_lines(&Chart);
  EXPECT_TRUE(has(chart, &Text_Size)) << "the first rebuild removed a line";
  for (MENU_TITLE t : {&Spot_Soundings, &n3D_View_Outline, &Map_Datum, &Easy_View_Text, &Map_Borders, &Shaded_Depth,
                       &Navaids_on_Birds_Eye_View, &Lat_Lon_Grid, &Chart_Detail_Level}) {
    EXPECT_TRUE(has(chart, t)) << T_MENU_pcTitleText(t);
  }
  // No vendor fishing chip: no sonar depth layer.
  EXPECT_FALSE(has(chart, &Sonar_Charts));
  // "SCSL" automatic without cards: family 7, the "QV Chart" tab's spot
  // soundings and the non-vector lines.
  auto qv = tab_lines(&QV_Cartography);
  EXPECT_TRUE(has(qv, &Spot_Soundings));
  EXPECT_TRUE(has(qv, &Safety_Depth_2));
  EXPECT_TRUE(has(qv, &Highlight_1));
  EXPECT_EQ(T_NAV_eCurrentMapSource(), CSM_NORMAL);

  U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
  T_NAV_vUpdateChartMenu();
  chart = tab_lines(&Chart);
  for (MENU_TITLE t : {&Text_Size, &Spot_Soundings, &n3D_View_Outline, &Map_Datum, &Easy_View_Text, &Map_Borders,
                       &Shaded_Depth}) {
    EXPECT_FALSE(has(chart, t)) << T_MENU_pcTitleText(t);
  }
  // The shared lines of the lake-chart source stay.
  EXPECT_TRUE(has(chart, &Navaids_on_Birds_Eye_View));
  EXPECT_TRUE(has(chart, &Lat_Lon_Grid));
  EXPECT_EQ(T_NAV_eCurrentMapSource(), CSM_SHOALCRAFT);
  while (MSGHEADER* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(m);
}

// The lines of each source on the "Chart" tab, with their settings,
// priorities and levels.
TEST_F(ChartMenus, ChartTabLinesOfEachSource) {
  struct Row {
    U_CHART_GENERIC_CHART_SOURCE_MODE source;
    MENU_TITLE title;
    bool present;
    const char* item;
    S32 priority;
    MENU_USER_LEVEL level;
  };
  const Row rows[] = {
      {CSM_NORMAL, &Spot_Soundings, true, "SCSS", 212, M_BASIC},
      {CSM_NORMAL, &n3D_View_Outline, true, "SPVO", 234, M_BASIC},
      {CSM_NORMAL, &Map_Datum, true, "SDTM", 235, M_ADVANCED},
      {CSM_NORMAL, &Easy_View_Text, true, "SCOE", 227, M_BASIC},
      {CSM_NORMAL, &Map_Borders, true, "SCMB", 237, M_BASIC},
      {CSM_NORMAL, &Shaded_Depth, true, "SCSD", 210, M_BASIC},
      {CSM_NORMAL, &Navaids_on_Birds_Eye_View, true, "SCSN", 226, M_ADVANCED},
      {CSM_NORMAL, &Lat_Lon_Grid, true, "SCLG", 236, M_BASIC},
      {CSM_NORMAL, &Text_Size, false, "", 0, M_BASIC},
      {CSM_SHOALCRAFT, &Shaded_Depth, false, "", 0, M_BASIC},
      {CSM_SHOALCRAFT, &Navaids_on_Birds_Eye_View, true, "SCSN", 226, M_ADVANCED},
      {CSM_SHOALCRAFT, &Map_Datum, false, "", 0, M_BASIC},
      {CSM_TOVRINEBASEMAP, &Text_Size, true, "SCTS", 213, M_ADVANCED},
      {CSM_TOVRINEBASEMAP, &Symbol_Size, true, "SCYS", 215, M_BASIC},
      {CSM_TOVRINEBASEMAP, &Lat_Lon_Grid, false, "", 0, M_BASIC},
      {CSM_CMAP, &Text_Size, false, "", 0, M_BASIC},
      {CSM_CMAP, &Lat_Lon_Grid, false, "", 0, M_BASIC},
  };
  for (const Row& r : rows) {
    T_MENU_vResetState();
    U_MENU_bRegisterTab(&Chart, CHART_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterTab(&QV_Cartography, QV_CARTOGRAPHY_TAB_PRIORITY, nullptr, M_BASIC);
    T_NAV_vResetChartMenusForTests();
    U_CHART_GENERIC_vSetChartSourceMode(r.source);
    T_NAV_vUpdateChartMenu();
    const auto chart = tab_lines(&Chart);
    const auto l = find(chart, r.title);
    SCOPED_TRACE(std::string(T_MENU_pcTitleText(r.title)) + " source " + std::to_string(r.source));
    ASSERT_EQ(l.has_value(), r.present);
    if (!l) continue;
    EXPECT_EQ(l->item, MAKE_FOURCHARID(r.item[0], r.item[1], r.item[2], r.item[3]));
    EXPECT_EQ(l->priority, r.priority);
    EXPECT_EQ(l->level, r.level);
  }
  // "Text Size" and "Symbol Size" offer "Large" 1 before "Small" 0.
  T_NAV_vResetChartMenusForTests();
  U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
  T_NAV_vUpdateChartMenu();
  const auto text = find(tab_lines(&Chart), &Symbol_Size);
  ASSERT_TRUE(text);
  ASSERT_EQ(text->entry->parameters.selector.numberSelections, 2u);
  EXPECT_EQ(text->entry->parameters.selector.pSelectionValueArray[0], 1u);
  EXPECT_EQ(text->entry->parameters.selector.pSelectionValueArray[1], 0u);
}

// With the vendor source "Chart Declutter" goes to 15 panes: never the
// bird's-eye view (44) nor the left pane of the chart-plus-bird's-eye view
// (47); another source takes it down from all 15.
TEST_F(ChartMenus, VendorDeclutterInFifteenPanes) {
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
  T_NAV_vUpdateChartMenu();
  U32 count = 0;
  for (U32 i = 0; i < 17; ++i) {
    const auto lines = pane_lines(g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
    const auto l = find(lines, &Chart_Declutter);
    EXPECT_EQ(l.has_value(), declutter_pane(i)) << "pane " << i;
    if (!l) continue;
    ++count;
    EXPECT_EQ(l->priority, MENU_CHART_DECLUTTER);
    EXPECT_EQ(l->level, M_ADVANCED);
    EXPECT_EQ(l->entry->pMenuIcon, &ChartDeClutter_icon);
    EXPECT_EQ(l->entry->parameters.action.pt2Function, &T_CHART_vChartDeclutter);
  }
  EXPECT_EQ(count, 15u);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
  T_NAV_vUpdateChartMenu();
  for (U32 i = 0; i < 17; ++i) {
    EXPECT_FALSE(has(pane_lines(g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split), &Chart_Declutter))
        << "pane " << i;
  }
}

// The family of "SCSL" and the cards: the setting itself unless automatic,
// then the in-house vector card first, the lake-chart card next.
TEST_F(ChartMenus, EffectiveFamilyFromSettingAndCards) {
  struct Row {
    U32 scsl;
    bool vector, lake;
    U32 family;
    BOOLEAN lakeInEffect;
  };
  const Row rows[] = {
      {0, true, true, 4, FALSE}, {0, true, false, 4, FALSE}, {0, false, true, 5, TRUE}, {0, false, false, 7, FALSE},
      {5, true, true, 5, TRUE},  {4, false, true, 4, FALSE}, {1, false, false, 1, FALSE}, {6, false, true, 6, FALSE},
  };
  for (const Row& r : rows) {
    vector_card(r.vector ? TRUE : FALSE);
    t_chart::s_eSlotType[0] = r.lake ? SHOALCRAFT : UNKNOWN;
    put_u32("SCSL", r.scsl);
    EXPECT_EQ(T_NAV_u32EffectiveChartFamily(r.scsl), r.family) << r.scsl << r.vector << r.lake;
    EXPECT_EQ(T_NAV_bLakeChartSourceInEffect(), r.lakeInEffect) << r.scsl << r.vector << r.lake;
  }
}

// "SCSL" automatic with an in-house vector card and a lake-chart card: the
// vector family, and no "Lake List" although the lake list has records.
TEST_F(ChartMenus, AutomaticWithVectorAndLakeCardsGivesVectorFamilyWithoutLakeList) {
  vector_card(TRUE);
  lake_chart_card();
  overlay_.table.U_CHART_GENERIC_nLakeListGetNumberOfRecords = records_three;
  put_u32("SCSL", 0);
  T_NAV_vSetupQVChartMenus();
  const auto qv = tab_lines(&QV_Cartography);
  const auto preset = find(qv, &Chart_Style);
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->item, FOURCC("SCCS"));
  EXPECT_EQ(preset->priority, MENU_MAPWEAVER_CHART_STYLE);
  EXPECT_EQ(preset->entry->parameters.selector.numberSelections, 3u);
  EXPECT_FALSE(has(qv, &Chart_Locations));
  EXPECT_FALSE(has(qv, &Spot_Soundings));
  EXPECT_FALSE(has(qv, &Safety_Depth_2));
  EXPECT_FALSE(has(qv, &Depth_Colors));
  const auto chart = tab_lines(&Chart);
  EXPECT_TRUE(has(chart, &Dynamic_Tides));
  EXPECT_TRUE(has(chart, &Symbol));

  // Without the vector card the lake-chart card is in effect: its list.
  vector_card(FALSE);
  T_NAV_vSetupQVChartMenus();
  const auto lake = tab_lines(&QV_Cartography);
  EXPECT_FALSE(has(lake, &Chart_Style));
  EXPECT_TRUE(has(lake, &Chart_Locations));
  EXPECT_TRUE(has(lake, &Depth_Colors));
  EXPECT_FALSE(has(tab_lines(&Chart), &Dynamic_Tides));
  EXPECT_EQ(T_NAV_bDepthHighLightOn(), TRUE);
}

// The vector family's express preset: "Right Pane Chart Preset" ("SCCR") in
// the right pane of the chart-plus-chart view, "Chart Preset" ("SCCS") in
// the other 16 panes; taking the family down removes both.
TEST_F(ChartMenus, VectorFamilyRightPanePresetAndChartPresetInTheOtherSixteen) {
  T_NAV_vSetupQVVectorChartMenus(TRUE);
  U32 presets = 0;
  for (U32 i = 0; i < 17; ++i) {
    const auto lines = pane_lines(g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
    const auto right = find(lines, &Right_Pane_Chart_Preset);
    const auto main = find(lines, &Chart_Style);
    if (i == 10) {
      EXPECT_EQ(g_T_NAV_aNavViews[i].view, CHART_PLUS_CHART_VIEW_PRIORITY);
      EXPECT_EQ(g_T_NAV_aNavViews[i].split, SPLIT_RIGHT_WINDOW);
      ASSERT_TRUE(right);
      EXPECT_EQ(right->item, FOURCC("SCCR"));
      EXPECT_EQ(right->priority, MENU_MAPWEAVER_CHART_STYLE_XPRESS);
      EXPECT_FALSE(main);
      continue;
    }
    EXPECT_FALSE(right) << "pane " << i;
    ASSERT_TRUE(main) << "pane " << i;
    EXPECT_EQ(main->item, FOURCC("SCCS"));
    EXPECT_EQ(main->priority, MENU_MAPWEAVER_CHART_STYLE_XPRESS);
    EXPECT_EQ(main->level, M_BASIC);
    ++presets;
  }
  EXPECT_EQ(presets, 16u);
  T_NAV_vSetupQVVectorChartMenus(FALSE);
  for (U32 i = 0; i < 17; ++i) {
    const auto lines = pane_lines(g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
    EXPECT_FALSE(has(lines, &Chart_Style)) << i;
    EXPECT_FALSE(has(lines, &Right_Pane_Chart_Preset)) << i;
  }
  EXPECT_FALSE(has(tab_lines(&QV_Cartography), &Chart_Style));
  EXPECT_FALSE(has(tab_lines(&Chart), &Symbol));
}

// "Chart Detail Level": only for the vendor kit ("IPCS" missing, invalid or
// 0); "Custom" only when custom layers are possible; the custom layer menu
// only with "Custom" selected.
TEST_F(ChartMenus, DetailLevelChoicesAndCustomMenu) {
  struct Row {
    S32 ipcs;      // -1: not written
    S32 slot0;     // "CSL0": 3 makes custom layers impossible with "SCSL" 0
    S32 scdl;      // -1: not written
    U32 choices;   // 0: no selector
    bool custom;
  };
  const Row rows[] = {
      {-1, 0, -1, 5, false}, {0, 0, 4, 5, true},   {0, 0, 3, 5, false}, {0, 3, 4, 4, false},
      {4, 0, 4, 0, false},   {1, 0, 4, 0, false},  {-1, 0, 4, 5, true},
  };
  for (const Row& r : rows) {
    H_DATABASE_vInit();
    T_MENU_vResetState();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    U_MENU_bRegisterTab(&Chart, CHART_TAB_PRIORITY, nullptr, M_BASIC);
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    if (r.ipcs >= 0) put_u32("IPCS", static_cast<U32>(r.ipcs));
    put_s32("CSL0", r.slot0);
    if (r.scdl >= 0) put_u32("SCDL", static_cast<U32>(r.scdl));
    T_NAV_vRegisterChartDetailMenuItem();
    const auto chart = tab_lines(&Chart);
    const auto l = find(chart, &Chart_Detail_Level);
    SCOPED_TRACE("IPCS " + std::to_string(r.ipcs) + " CSL0 " + std::to_string(r.slot0) + " SCDL " +
                 std::to_string(r.scdl));
    ASSERT_EQ(l.has_value(), r.choices != 0);
    if (l.has_value()) {
      EXPECT_EQ(l->item, FOURCC("SCDL"));
      EXPECT_EQ(l->priority, MENU_CHART_DETAIL_LEVEL);
      ASSERT_EQ(l->entry->parameters.selector.numberSelections, r.choices);
      EXPECT_EQ(l->entry->parameters.selector.pSelectionValueArray[r.choices - 1], r.choices - 1);
    }
    EXPECT_EQ(has(chart, &Custom_Chart_Layers), r.custom);
  }
}

// An overlay index outside the chart-layer list (at or past its records, or
// below -1) becomes -1 when the lake-chart family is built; one inside it,
// and -1, stay.
TEST_F(ChartMenus, OverlayIndexOutsideTheLayerListBecomesMinusOne) {
  layer_records(3);
  lake_chart_card();
  put_u32("SCSL", 5);
  const struct {
    S32 stored, expected;
  } rows[] = {{-2, -1}, {-1, -1}, {0, 0}, {2, 2}, {3, -1}, {4, -1}};
  for (const auto& r : rows) {
    put_s32("CLMO", r.stored);
    T_NAV_vSetupShoalcraftMenus(TRUE);
    EXPECT_EQ(get_s32("CLMO", 99), r.expected) << r.stored;
    put_s32("CLRO", r.stored);
    T_NAV_vRegisterSCFloatingMenus();
    EXPECT_EQ(get_s32("CLRO", 99), r.expected) << r.stored;
  }
}

// The lake-chart family: its tab lines with the source in effect, "Base/
// Overlay Reset" only with a base layer chosen, the express "Overlay
// Options" in the right pane of view 46 (76 in ice mode), nothing of the
// layer menus with fewer than two layers and no slot card.
TEST_F(ChartMenus, LakeChartFamilyLines) {
  layer_records(2);
  lake_chart_card();
  put_s32("CSL0", 0);
  put_u32("SCSL", 5);
  put_s32("SCB1", -1);
  T_NAV_vSetupShoalcraftMenus(TRUE);
  auto qv = tab_lines(&QV_Cartography);
  const auto base = find(qv, &Base_Layer);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->priority, MENU_MAPWEAVER_BASE_LAYER_MENU);
  EXPECT_EQ(base->control, M_ACTION);
  const auto options = find(qv, &Overlay_Options);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->priority, MENU_MAPWEAVER_OVERLAY_LAYER_MENU);
  const auto contour = find(qv, &Contour_Lines);
  ASSERT_TRUE(contour);
  EXPECT_EQ(contour->item, FOURCC("SCCL"));
  EXPECT_EQ(contour->priority, MENU_CONTOUR_LINES);
  EXPECT_FALSE(has(qv, &Base_Overlay_Reset));
  const auto sub = submenu_lines(&Overlay_Options);
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[0].title, &Map_Overlay);
  EXPECT_EQ(sub[0].priority, MENU_OVERLAY_LAYER_MENU);
  EXPECT_EQ(sub[1].title, &Overlay_Transparency);
  EXPECT_EQ(sub[1].item, FOURCC("CALT"));
  EXPECT_EQ(sub[1].priority, MENU_MAPWEAVER_MAIN_TRANSPARENCY);
  const auto express = find(pane_lines(CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW), &Overlay_Options);
  ASSERT_TRUE(express);
  EXPECT_EQ(express->entry->parameters.action.pt2Function, &T_NAV_vRegisterSCFloatingMenus);

  put_s32("SCB1", 0);
  T_NAV_vSetupShoalcraftMenus(TRUE);
  const auto reset = find(tab_lines(&QV_Cartography), &Base_Overlay_Reset);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->priority, MENU_BASE_OVERLAY_RESET_MENU);

  // One layer and no card in a slot: the express item goes, the tab's
  // contour lines stay.
  T_NAV_vSetupShoalcraftMenus(FALSE);
  layer_records(1);
  T_NAV_vSetupShoalcraftMenus(TRUE);
  qv = tab_lines(&QV_Cartography);
  EXPECT_FALSE(has(qv, &Base_Layer));
  EXPECT_TRUE(has(qv, &Contour_Lines));
  EXPECT_FALSE(has(pane_lines(CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW), &Overlay_Options));
}

// The right pane's floating menu "Overlay Options": its nine lines with their
// settings and priorities, listed by the menu in ascending priority.
TEST_F(ChartMenus, RightPaneFloatingMenuLines) {
  T_NAV_vRegisterSCFloatingMenus();
  const auto lines = floating_lines(&Overlay_Options);
  const struct {
    MENU_TITLE title;
    const char* item;
    S32 priority;
  } expected[] = {
      {&Map_Overlay, "", 867},          {&Overlay_Transparency, "CART", 868}, {&Contour_Lines, "SCRL", 869},
      {&Depth_Colors, "SCRC", 871},     {&Highlight_1, "SCHD", 872},          {&Highlight_1_Min, "SCRD", 873},
      {&Highlight_1_Max, "SCRQ", 874},  {&Safety_Depth_2, "SCRZ", 876},       {&Safety_Depth, "SCOZ", 877},
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].title, expected[i].title) << i;
    const char* id = expected[i].item;
    EXPECT_EQ(lines[i].item, id[0] == 0 ? 0u : MAKE_FOURCHARID(id[0], id[1], id[2], id[3])) << i;
    EXPECT_EQ(lines[i].priority, expected[i].priority) << i;
    EXPECT_EQ(lines[i].level, M_BASIC) << i;
  }
  EXPECT_EQ(lines[5].entry->parameters.slider.pLimits, s_VxLimitsMin);
  EXPECT_EQ(lines[6].entry->parameters.slider.pLimits, s_VxLimitsMax);
  EXPECT_EQ(lines[3].entry->parameters.slider.pCtrlTextLeft, &Nav_Off);
}

// "Base/Overlay Reset" writes its nine items, reloads the charts (the
// lake-chart source closes) and removes itself.
TEST_F(ChartMenus, BaseOverlayResetWritesNineItemsReloadsAndRemovesItself) {
  static int cache = 0;
  const char* ids[] = {"SCB1", "SCB2", "SCO1", "SCO2", "SO1R", "SO2R"};
  for (const char* id : ids) {
    H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), 2, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  }
  for (const char* id : {"SCB3", "SCO3", "SO3R"}) {
    H_DATABASE_bUpdateValueVoidPointer(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &cache, P_NORMAL);
  }
  U_MENU_bRegisterMainActionMenu(&Base_Overlay_Reset, &QV_Cartography, MENU_BASE_OVERLAY_RESET_MENU,
                                 T_NAV_vResetBaseOverlaySelections, FALSE, M_BASIC);
  ASSERT_TRUE(has(tab_lines(&QV_Cartography), &Base_Overlay_Reset));
  U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
  ASSERT_TRUE(run_as_nav_task([] { T_NAV_vChartSettings(NAV_CS_RESET_BASE_OVERLAY, 0); }));
  for (const char* id : ids) {
    S32 v = 0;
    ASSERT_EQ(H_DATABASE_bFetchS32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v, nullptr, nullptr), TRUE);
    EXPECT_EQ(v, -1) << id;
  }
  for (const char* id : {"SCB3", "SCO3", "SO3R"}) {
    DB_DATA_TYPE v{};
    ASSERT_EQ(H_DATABASE_bFetch(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v, nullptr, nullptr), TRUE);
    EXPECT_EQ(v.vpPointer, nullptr) << id;
  }
  // The reload closed the lake-chart card and chose the source again.
  EXPECT_NE(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  EXPECT_FALSE(has(tab_lines(&QV_Cartography), &Base_Overlay_Reset));
}

// "Map Datum" lists the 30 datums in menu order with their stored values.
TEST_F(ChartMenus, MapDatumListsThirtyDatumsInMenuOrder) {
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
  T_NAV_vUpdateChartMenu();
  const auto datum = find(tab_lines(&Chart), &Map_Datum);
  ASSERT_TRUE(datum);
  const M_SELECTION_BOX_PARAMETERS& sel = datum->entry->parameters.selector;
  ASSERT_EQ(sel.numberSelections, 30u);
  const struct {
    const char* text;
    U32 value;
  } expected[] = {
      {"Australian Geod. 1966", 7},   {"Australian Geod. 1984", 8},    {"Bermuda 1957", 10},
      {"Cape Canaveral Mean", 11},    {"Chatham 1971", 1},             {"European 1950 Mean", 2},
      {"European 1979 Mean", 3},      {"Geodetic Datum 1949", 12},     {"Ireland 1965", 4},
      {"L.C. 5 Astro 1961", 13},      {"N American 1927 Alaska", 14},  {"N American 1927 Bahamas", 15},
      {"N American 1927 Canada", 16}, {"N American 1927 Canal", 17},   {"N American 1927 Carrib.", 18},
      {"N American 1927 Central", 19}, {"N American 1927 Cuba", 20},   {"N American 1927 Grnland", 21},
      {"N American 1927 Mean", 22},   {"N American 1927 Mexico", 23},  {"N American 1927 San Salv.", 24},
      {"N American 1983", 25},        {"Old Hawaiian Mean", 26},       {"Ord. Surv. Gr. Brit. 36", 5},
      {"Puerto Rico", 27},            {"Rome 1940", 6},                {"S American 1969 Mean", 28},
      {"Swiss CH 1903", 9},           {"Tokyo Mean", 29},              {"WGS 84 (Default)", 0},
  };
  for (U32 i = 0; i < 30; ++i) {
    EXPECT_STREQ(T_MENU_pcTitleText(sel.pSelectionList[i]), expected[i].text) << i;
    EXPECT_EQ(sel.pSelectionValueArray[i], expected[i].value) << i;
  }
}

// The non-vector family's sliders follow their switches at registration.
TEST_F(ChartMenus, NonVectorSlidersFollowTheirSwitches) {
  const struct {
    BOOLEAN shallow, band;
  } rows[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
  for (const auto& r : rows) {
    put_bool("SHP0", r.shallow);
    put_bool("SH10", r.band);
    T_NAV_vSetupQVChartNonVectorMenus(TRUE);
    const auto qv = tab_lines(&QV_Cartography);
    EXPECT_TRUE(has(qv, &Safety_Depth_2));
    EXPECT_TRUE(has(qv, &Highlight_1));
    EXPECT_EQ(has(qv, &Safety_Depth), r.shallow != FALSE);
    EXPECT_EQ(has(qv, &Highlight_1_Min), r.band != FALSE);
    EXPECT_EQ(has(qv, &Highlight_1_Max), r.band != FALSE);
  }
  const auto min = find(tab_lines(&QV_Cartography), &Highlight_1_Min);
  ASSERT_TRUE(min);
  EXPECT_EQ(min->item, FOURCC("SM10"));
  EXPECT_EQ(min->priority, MENU_MAPWEAVER_HIGHLIGHT_1_M);
  T_NAV_vSetupQVChartNonVectorMenus(FALSE);
  const auto qv = tab_lines(&QV_Cartography);
  for (MENU_TITLE t : {&Safety_Depth_2, &Safety_Depth, &Highlight_1, &Highlight_1_Min, &Highlight_1_Max}) {
    EXPECT_FALSE(has(qv, t)) << T_MENU_pcTitleText(t);
  }
}

// The dispatcher serves the navigation task's calls: the "QV Chart" tab,
// the fishing-data list from the slots given, the sliders that follow a
// switch; a live-map call and an unknown call do nothing.
TEST_F(ChartMenus, DispatcherServesTheNavigationTasksCalls) {
  put_u32("SCSL", 2);
  T_NAV_vChartSettings(NAV_CS_SETUP_QV_CHART_MENUS, 1);
  EXPECT_TRUE(has(tab_lines(&QV_Cartography), &Spot_Soundings));
  T_NAV_vChartSettings(NAV_CS_CHART_TAB_HIGHLIGHT_SLIDERS, 1);
  EXPECT_TRUE(has(tab_lines(&QV_Cartography), &Highlight_1_Max));
  T_NAV_vChartSettings(NAV_CS_CHART_TAB_HIGHLIGHT_SLIDERS, 0);
  EXPECT_FALSE(has(tab_lines(&QV_Cartography), &Highlight_1_Max));
  T_NAV_vChartSettings(NAV_CS_CHART_TAB_SAFETY_DEPTH, 1);
  EXPECT_TRUE(has(tab_lines(&QV_Cartography), &Safety_Depth));
  T_NAV_vChartSettings(NAV_CS_CHART_TAB_SAFETY_DEPTH, 0);
  EXPECT_FALSE(has(tab_lines(&QV_Cartography), &Safety_Depth));
  pump();
  T_NAV_vChartSettings(NAV_CS_MWL_FLOATING_MENUS, 0);
  T_NAV_vChartSettings(static_cast<NAV_CHART_SETTINGS>(999), 1);
  EXPECT_EQ(pump(), 0);
}

}  // namespace

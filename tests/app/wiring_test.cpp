// The wiring: every area's table is installed with no entry left empty, the
// built connections point at the areas above, and the rest keep the
// defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <vector>

#include "accessory/accessory_hooks.h"
#include "accessory/t_btremote.h"
#include "app/app_main.h"
#include "app/wiring.h"
#include "astro/CAstro.h"
#include "board/board_hooks.h"
#include "card/card_hooks.h"
#include "card/t_mmc_list.h"
#include "card/t_mmc_devices.h"
#include "card/t_mmc_playback.h"
#include "chart/chart_hooks.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_info.h"
#include "chart/t_nav_info.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_select.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/t_chart_view.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_task.h"
#include "chart/u_chart_generic_tovrine.h"
#include "chart/t_chart_images.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/t_html.h"
#include "chart/t_html_fileio.h"
#include "chart/t_chart_3d_view.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal.h"
#include "fishspot/u_cfs.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_chart_menus.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "chartoverlay/t_nav_ais_menu.h"
#include "chartoverlay/t_nav_chart_settings.h"
#include "chartoverlay/t_nav_live_map_menus.h"
#include "chartoverlay/t_nav_overlay.h"
#include "chartoverlay/t_nav_highway_overlay.h"
#include "chartoverlay/t_nav_info_boxes.h"
#include "chartoverlay/t_nav_popup_selected.h"
#include "graphics/g_color.h"
#include "inlinetest/inlinetest_hooks.h"
#include "lakechart/cl_render.h"
#include "livemap/t_mapweaver_live.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_render.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_socialdatamng.h"
#include "livemap/u_sonarbottomtype.h"
#include "nav/nav_hooks.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_marks.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route_travel.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_small.h"
#include "nav/t_nav_tick.h"
#include "navdata/nav_icons.h"
#include "navdata/navdata_hooks.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/t_nav_data_export.h"
#include "navdata/u_convert.h"
#include "navdata/u_poly.h"
#include "nmea/ais/t_nmea_ais.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea_gpsview.h"
#include "nmea/t_nmea_out.h"
#include "nmea/t_nmea_device.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_ports.h"
#include "runtime/l_mutex.h"
#include "runtime/runtime_hooks.h"
#include "sonar/s_depthalarm.h"
#include "sonar/s_detect.h"
#include "sonar/s_synthsim.h"
#include "sonar/sonar_hooks.h"
#include "sonar/t_n_ping_imaging.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_view.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_zoomview.h"
#include "support/svc_fixture.h"
#include "ui/t_view_capture.h"
#include "ui/ui_hooks.h"
#include "unit/t_info.h"
#include "unit/t_info_layers.h"
#include "unit/t_startup.h"
#include "unit/t_alarm_timer.h"
#include "unit/unit_hooks.h"
#include "vendorkit/vendor_kit.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

class Wiring : public ::testing::Test {
 protected:
  void SetUp() override { WIRING_vInstall(); }
  void TearDown() override {
    RUNTIME_vSetHooks(nullptr);
    BOARD_vSetHooks(nullptr);
    VENDORKIT_vSetHooks(nullptr);
    UI_vSetHooks(nullptr);
    SONAR_vSetHooks(nullptr);
    UNIT_vSetHooks(nullptr);
    NMEA_vSetHooks(nullptr);
    NAVDATA_vSetHooks(nullptr);
    SONARVIEW_vSetHooks(nullptr);
    CARD_vSetHooks(nullptr);
    NAV_vSetHooks(nullptr);
    INLINETEST_vSetHooks(nullptr);
    ACCESSORY_vSetHooks(nullptr);
    CHART_vSetHooks(nullptr);
    CHARTOVERLAY_vSetHooks(nullptr);
  }
};

// Every entry of a table of function pointers is set: an entry the wiring
// forgot would be null.
template <class TABLE>
int empty_entries(const TABLE& table) {
  using ENTRY = void (*)();
  static_assert(sizeof(TABLE) % sizeof(ENTRY) == 0, "a hook table holds function pointers only");
  int empty = 0;
  for (size_t i = 0; i < sizeof(TABLE) / sizeof(ENTRY); ++i) {
    ENTRY entry;
    std::memcpy(&entry, reinterpret_cast<const char*>(&table) + i * sizeof(ENTRY), sizeof(ENTRY));
    empty += entry == nullptr ? 1 : 0;
  }
  return empty;
}

TEST_F(Wiring, EveryAreaHasItsTableWithEveryEntrySet) {
  EXPECT_NE(&RUNTIME_hooks(), &RUNTIME_defaultHooks());
  EXPECT_NE(&BOARD_hooks(), &BOARD_defaultHooks());
  EXPECT_NE(&UI_hooks(), &UI_defaultHooks());
  EXPECT_NE(&SONAR_hooks(), &SONAR_defaultHooks());
  EXPECT_EQ(empty_entries(RUNTIME_hooks()), 0);
  EXPECT_EQ(empty_entries(BOARD_hooks()), 0);
  EXPECT_EQ(empty_entries(UI_hooks()), 0);
  EXPECT_EQ(empty_entries(SONAR_hooks()), 0);
  // The defaults are whole too.
  EXPECT_EQ(empty_entries(RUNTIME_defaultHooks()), 0);
  EXPECT_EQ(empty_entries(BOARD_defaultHooks()), 0);
  EXPECT_EQ(empty_entries(UI_defaultHooks()), 0);
  EXPECT_EQ(empty_entries(SONAR_defaultHooks()), 0);
  // The serial and NMEA area.
  EXPECT_NE(&NMEA_hooks(), &NMEA_defaultHooks());
  EXPECT_EQ(empty_entries(NMEA_hooks()), 0);
  EXPECT_EQ(empty_entries(NMEA_defaultHooks()), 0);
  // The sonar history area.
  EXPECT_NE(&SONARVIEW_hooks(), &SONARVIEW_defaultHooks());
  EXPECT_EQ(empty_entries(SONARVIEW_hooks()), 0);
  EXPECT_EQ(empty_entries(SONARVIEW_defaultHooks()), 0);
  // Its ping-mode choice and the card's end fill are built; the navigation
  // views are not.
  EXPECT_EQ(SONARVIEW_hooks().selectPingMode, &vSelectPingMode);
  EXPECT_EQ(SONARVIEW_hooks().setEndFillDone, &T_MMC_vSetEndFillDone);
  // The card's playback reaches the sonar history.
  EXPECT_EQ(CARD_hooks().historyPrepareForPlayback, &T_N_HISTORY_vPrepareForPlayback);
  EXPECT_EQ(CARD_hooks().invalidateThumbnails, &T_MMC_vInvalidateThumbNailList);
  EXPECT_NE(CARD_hooks().historyLookupColumnPingTimeStamps, CARD_defaultHooks().historyLookupColumnPingTimeStamps);
  EXPECT_EQ(SONARVIEW_hooks().isMyChartView(static_cast<LAYER_ID>(-3)), FALSE);
  // The card area: its unbuilt parts and the subsystems above keep the defaults.
  EXPECT_NE(&CARD_hooks(), &CARD_defaultHooks());
  EXPECT_EQ(empty_entries(CARD_hooks()), 0);
  EXPECT_EQ(empty_entries(CARD_defaultHooks()), 0);
  EXPECT_NE(CARD_hooks().updateMoviNAND, CARD_defaultHooks().updateMoviNAND);
  // The card task's export commands run the navigation data's exports.
  EXPECT_EQ(CARD_hooks().exportAllNavData, &T_NAV_DATA_vExportAllTracksWaypointsRoutes);
  EXPECT_EQ(CARD_hooks().exportSelectedNavData, &T_NAV_DATA_vExportSelectedTracksWaypointsRoutes);
  // The card task's import command asks for the navigation data's import.
  EXPECT_NE(CARD_hooks().importNavData, CARD_defaultHooks().importNavData);
}

// The ping processing publishes the live map's bottom-type estimates; its
// whole-decibel gain setting reaches the estimator's gain.
TEST_F(Wiring, SonarPingsReachTheBottomTypeEstimator) {
  EXPECT_EQ(SONAR_hooks().btUpdate, &BTUpdate);
  EXPECT_EQ(SONAR_hooks().invalidBtData, &InvalidBtData);
  EXPECT_EQ(SONAR_hooks().getBottomHardness, &bGetBtBHValue);
  EXPECT_EQ(SONAR_hooks().getVegetation, &bGetBtVegValue);
  const U32 speed = g_u32SpeedOfSoundInWater;
  g_u32SpeedOfSoundInWater = 1500;
  std::vector<U8> samples(2000, 90);
  PING_DESCRIPTOR ping{};
  ping.u32NumberOfSamples = static_cast<U32>(samples.size());
  ping.pu8RawSonarData = samples.data();
  ping.u32SamplePeriodMicroSeconds = 20;
  const auto value_with_gain = [&](S32 db, double* veg) {
    U_SONARBOTTOMTYPE_vReset();
    testing::internal::CaptureStdout();
    SONAR_hooks().setBtGain(db);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 11; ++i) SONAR_hooks().btUpdate(&ping, 12.0F, 0);
    double h = 0;
    EXPECT_EQ(SONAR_hooks().getBottomHardness(&h), TRUE);
    EXPECT_EQ(SONAR_hooks().getVegetation(veg), TRUE);
    return h;
  };
  double v0 = 0, v5 = 0;
  const double h0 = value_with_gain(0, &v0);
  const double h5 = value_with_gain(-5, &v5);
  EXPECT_NEAR(h5 / h0, 0.31622776601683794, 1e-12);
  EXPECT_NEAR(v5 / v0, 0.31622776601683794, 1e-12);
  U_SONARBOTTOMTYPE_vReset();
  g_u32SpeedOfSoundInWater = speed;
}

TEST_F(Wiring, BuiltAreasAboveAreConnected) {
  EXPECT_EQ(RUNTIME_hooks().vDumpServiceTables, &APP_vDumpServiceTables);
  // The NVRAM task's backlight set-up reaches the backlight facade.
  EXPECT_NE(RUNTIME_hooks().vSetupBacklight, RUNTIME_defaultHooks().vSetupBacklight);
  EXPECT_EQ(BOARD_hooks().pcolColorTable(), gCOLOR_pcolColorTable);
  EXPECT_NE(BOARD_hooks().pcolColorTable, BOARD_defaultHooks().pcolColorTable);
  EXPECT_NE(BOARD_hooks().vSetIconPalette, BOARD_defaultHooks().vSetIconPalette);
  // The chart-file cache is emptied and the kit set up at platform set-up.
  EXPECT_EQ(BOARD_hooks().vChartCacheInit, &U_CHART_CACHE_vInit);
  EXPECT_EQ(BOARD_hooks().vVendorSetup, &VENDOR_KIT_vSetup);
  // The 3-D chart view's image toolkit is started at platform set-up.
  EXPECT_EQ(BOARD_hooks().vInitImageToolkit, &T_CHART_3D_vInitImageToolkit);
  EXPECT_EQ(BOARD_hooks().dSpeedToInternal, &U_CONVERT_dKnotsToInternalSpeed);
  EXPECT_EQ(BOARD_defaultHooks().dSpeedToInternal(12.5), 12.5);
  EXPECT_EQ(UI_hooks().dConvertFromInternal, &dConvertFromInternal);
  EXPECT_EQ(UI_hooks().dConvertToInternal, &dConvertToInternal);
  // The readouts (info task): the views, menus, dialogs and banners keep
  // clear of the readout column.
  EXPECT_EQ(UI_hooks().T_INFO_u32XOrigin, &T_INFO_u32XOrigin);
  EXPECT_EQ(UI_hooks().T_INFO_bFCIDNonZero, &T_INFO_bFCIDNonZero);
  // The sonar history: its task, column path and playback support; the
  // fishing-mode actions and the bottom zoom's reset of the sonar menus.
  EXPECT_EQ(SONAR_hooks().historyPresent(), TRUE);
  EXPECT_NE(SONAR_hooks().addColumns, SONAR_defaultHooks().addColumns);
  EXPECT_EQ(SONAR_hooks().selectPingMode, &vSelectPingMode);
  EXPECT_EQ(SONAR_hooks().prepareForPlayback, &T_N_HISTORY_vPrepareForPlayback);
  EXPECT_EQ(SONAR_hooks().setReverseScroll, &T_N_HISTORY_vSetReverseScroll);
  EXPECT_EQ(SONAR_hooks().reverseScrollForMode, &T_N_HISTORY_bReverseScrollForMode);
  EXPECT_EQ(SONAR_hooks().lowerRangeForDisplay, &T_N_HISTORY_fGetLowerRangeForDisplay);
  EXPECT_EQ(SONAR_hooks().historyMenuAction(HISTORY_ACTION_ICE_FISHING), &T_N_HISTORY_vActionIceFishing);
  EXPECT_EQ(SONAR_hooks().historyMenuAction(HISTORY_ACTION_OPEN_WATER), &T_N_HISTORY_vActionOpenWater);
  EXPECT_EQ(SONAR_hooks().historyMenuAction(HISTORY_ACTION_RESET_BOTTOM_ZOOM), &T_N_HISTORY_vResetBottomZoom);
  // The sonar views' drawing: the full-screen 2D, zoom, dual-beam,
  // big-digits and flasher views are the history's layer functions; the
  // show-cursor action, the flasher's set-up and the keys of the sonar views
  // are the history's.
  EXPECT_EQ(SONAR_hooks().historyDrawFunction(HISTORY_DRAW_FULL_SCREEN_SONAR), &T_N_HISTORY_vDrawFullScreenSonar);
  EXPECT_EQ(SONAR_hooks().historyDrawFunction(HISTORY_DRAW_ZOOM_SONAR), &T_N_HISTORY_vDrawZoomSonar);
  EXPECT_EQ(SONAR_hooks().historyDrawFunction(HISTORY_DRAW_DUAL_BEAM), &T_N_HISTORY_vDrawDualBeamView);
  EXPECT_EQ(SONAR_hooks().historyDrawFunction(HISTORY_DRAW_VEXA_DIGITS), &T_N_HISTORY_vDrawVexaDigitsScreenSonar);
  EXPECT_EQ(SONAR_hooks().historyDrawFunction(HISTORY_DRAW_CIRCULAR_FLASHER), &T_N_HISTORY_vDrawCircularFlasher);
  EXPECT_EQ(SONARVIEW_hooks().circularFlasherSetup, &T_N_HISTORY_vCircularFlasherSetup);
  EXPECT_EQ(SONAR_hooks().historyMenuAction(HISTORY_ACTION_SHOW_CURSOR), &T_N_HISTORY_vShowCursor);
  EXPECT_EQ(SONARVIEW_hooks().handleKey, &T_N_HISTORY_vHandleKeyChange);
  EXPECT_EQ(SONARVIEW_hooks().checkKeysForView, &T_N_HISTORY_vViewKeysChanged);
  EXPECT_EQ(SONARVIEW_hooks().recomputeCursorDepth, &vUpdateCursorDepthHorizScroll);
  // The navigation task's cursor distance and bearing, and its chart views.
  EXPECT_EQ(SONARVIEW_hooks().updateCursorDistAndBearing, &T_NAV_vUpdateCursorDistAndBearing);
  EXPECT_EQ(SONARVIEW_hooks().isMyChartView, &T_NAV_bIsMyChartView);
  EXPECT_EQ(SONARVIEW_hooks().isMyBirdsEyeView, &T_NAV_bIsMyBirdsEyeView);
  // The readouts' data-box column, alpha and overlay colours for the sonar views.
  EXPECT_EQ(UI_hooks().T_INFO_nBoxWidth_SonarView, &T_INFO_nBoxWidth_SonarView);
  EXPECT_EQ(UI_hooks().T_INFO_u8ConvertAlphaVector, &T_INFO_u8ConvertAlphaVector);
  EXPECT_EQ(UI_hooks().T_INFO_u32GetVelmaroOverlayColor, &T_INFO_u32GetVelmaroOverlayColor);
  // The man-overboard bar's height, which the notification banner stacks above.
  EXPECT_EQ(UI_hooks().T_INFO_u32NavigationBarHeight, &T_INFO_u32NavigationBarHeight);
  // The downrigger control profile answers the sonar view's queries; its
  // owner ends at start, so no downrigger is connected.
  EXPECT_NE(SONARVIEW_hooks().controlProfileDeviceConnected, SONARVIEW_defaultHooks().controlProfileDeviceConnected);
  EXPECT_FALSE(SONARVIEW_hooks().controlProfileDeviceConnected(SONARVIEW_hooks().controlProfileDeviceId(1)));
  EXPECT_EQ(SONARVIEW_hooks().controlProfileMappedItem(3, FOURCC("RDLC")), FOURCC("OLC3"));
  // The sonar views' readout overlay is the instrument layer.
  EXPECT_EQ(SONAR_hooks().sonarViewReadouts(), &T_INFO_vDrawInfoLayer_Instrumentation_SonarView);
}

TEST_F(Wiring, UnitTableIsInstalledWithItsUnbuiltPartsAtTheirDefaults) {
  EXPECT_NE(&UNIT_hooks(), &UNIT_defaultHooks());
  EXPECT_EQ(empty_entries(UNIT_hooks()), 0);
  EXPECT_EQ(empty_entries(UNIT_defaultHooks()), 0);
  // The countdown timer's check.
  EXPECT_EQ(UNIT_hooks().T_ALARM_vCheckTimer, &T_ALARM_vCheckTimer);
  // A waypoint readout names the stored waypoint, cut to the buffer; a free
  // slot gives the empty name.
  EXPECT_EQ(UNIT_hooks().T_NAV_vCopyWaypointName, &T_NAV_vCopyWaypointName);
  {
    WAYPOINT& w = T_NAV_pWaypointTable()[1];
    const WAYPOINT saved = w;
    w = WAYPOINT{};
    WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
    std::memcpy(w.sName, "WP001", 6);
    char name[12] = {'x', 'y', 'z', '\0'};
    UNIT_hooks().T_NAV_vCopyWaypointName(1, name, sizeof name);
    EXPECT_STREQ(name, "WP001");
    char shorter[4] = {};
    UNIT_hooks().T_NAV_vCopyWaypointName(1, shorter, sizeof shorter);
    EXPECT_STREQ(shorter, "WP0");
    w = WAYPOINT{};
    char none[4] = {'x', 'y', 'z', '\0'};
    UNIT_hooks().T_NAV_vCopyWaypointName(1, none, sizeof none);
    EXPECT_EQ(none[0], '\0');
    w = saved;
  }
  // The instrument layers' queries of views, navigation, charts and the
  // almanac: those subsystems are not built, the defaults stand.
  // The trolling probe's data menu is the sonar history's.
  EXPECT_EQ(UNIT_hooks().T_N_HISTORY_bIsVelmaroDataEnabled, &T_N_HISTORY_bIsVelmaroDataEnabled);
  EXPECT_EQ(UNIT_hooks().T_N_HISTORY_bIsVelmaroDataEnabled(), FALSE);
  // Man overboard is the navigation task's.
  EXPECT_EQ(UNIT_hooks().T_NAV_bIsMOBInProgress, &T_NAV_bIsMOBInProgress);
  EXPECT_EQ(UNIT_hooks().T_NAV_bIsMOBInProgress(), FALSE);
  // The sonar cursor views are the history's (in the current pane).
  EXPECT_NE(UNIT_hooks().T_N_HISTORY_bIsMyCursorView, UNIT_defaultHooks().T_N_HISTORY_bIsMyCursorView);
  EXPECT_EQ(UNIT_hooks().T_N_HISTORY_bIsMyCursorView(SONAR_VIEW_PRIORITY), TRUE);
  EXPECT_EQ(UNIT_hooks().T_N_HISTORY_bIsMyCursorView(CHART_VIEW_PRIORITY), FALSE);
  // The chart cursor panes are the navigation task's.
  EXPECT_EQ(UNIT_hooks().T_NAV_bIsMyChartCursorView(CHART_VIEW_PRIORITY), TRUE);
  EXPECT_EQ(UNIT_hooks().T_NAV_bIsMyChartCursorView(SONAR_VIEW_PRIORITY), FALSE);
  // The chart-source mode: the in-house engine before any card is opened.
  EXPECT_NE(UNIT_hooks().T_CHART_u32SourceMode, UNIT_defaultHooks().T_CHART_u32SourceMode);
  EXPECT_EQ(UNIT_hooks().T_CHART_u32SourceMode(), static_cast<U32>(CSM_TOVRINEBASEMAP));
  // The almanac's entries are the adapters over its C entries (their own
  // test below).
  EXPECT_NE(UNIT_hooks().ASTRO_bGetSunriseSunsetTimes, UNIT_defaultHooks().ASTRO_bGetSunriseSunsetTimes);
}

// Tones and alarms: the process task's depth alarm is the sonar's own; the
// alarm task's countdown timer is the timer of t_alarm_timer.
TEST_F(Wiring, DepthAlarmAndTheAlarmTimersHooks) {
  EXPECT_EQ(SONAR_hooks().compareDepthAgainstAlarm, &S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint);
  EXPECT_EQ(SONAR_hooks().initDepthAlarms, &S_DEPTHALARM_vInitDepthAlarms);
  EXPECT_NE(&UNIT_hooks(), &UNIT_defaultHooks());
  EXPECT_EQ(empty_entries(UNIT_hooks()), 0);
  EXPECT_EQ(empty_entries(UNIT_defaultHooks()), 0);
  EXPECT_EQ(UNIT_hooks().alarmTimerMenuAction(ALARM_TIMER_ACTION_SETUP), &T_ALARM_vInitTimer);
  EXPECT_EQ(UNIT_hooks().alarmTimerMenuAction(ALARM_TIMER_ACTION_START), &T_ALARM_vStartTimer);
  EXPECT_EQ(UNIT_hooks().alarmTimerSetupOpen, &T_ALARM_bTimerSetupOpen);
  EXPECT_EQ(UNIT_hooks().alarmTimerHandleKey, &T_ALARM_bHandleTimerKey);
  EXPECT_EQ(UNIT_hooks().alarmTimerLoad, &T_ALARM_vLoadTimer);
  EXPECT_EQ(UNIT_hooks().alarmTimerStop, &T_ALARM_vStopTimer);
  EXPECT_EQ(UNIT_hooks().alarmTimerHandleKey(nullptr), FALSE);
}

// ---- The start-up task ----
TEST_F(Wiring, StartUpIsConnectedAndItsUnbuiltNeighboursKeepTheirDefaults) {
  EXPECT_NE(&UNIT_hooks(), &UNIT_defaultHooks());
  EXPECT_EQ(empty_entries(UNIT_hooks()), 0);
  EXPECT_EQ(empty_entries(UNIT_defaultHooks()), 0);
  EXPECT_EQ(UI_hooks().T_STARTUP_vRemoveQuickConfigMenu, &T_STARTUP_vRemoveQuickConfigMenu);
  EXPECT_EQ(SONAR_hooks().isSonarTransducerDetected, &T_STARTUP_bIsSonarTransducerDetected);
  EXPECT_NE(UNIT_hooks().startTask, UNIT_defaultHooks().startTask);
  // The sonar's transducer detection.
  EXPECT_EQ(UNIT_hooks().transducerConnected, &S_DETECT_bTransducerConnected);
  // The flash's state text is the flash maintenance's (no signature file
  // here); the ADC task starts from the roster. Not built: the instrument
  // layers. The chart data's number is the in-house basemap's build text
  // (none recorded here).
  EXPECT_EQ(UNIT_hooks().flashStateText, UNIT_defaultHooks().flashStateText);
  EXPECT_EQ(UNIT_hooks().startAdcTask, UNIT_hooks().startTask);
  EXPECT_STREQ(UNIT_hooks().flashStateText(), "MoviNAND Blank");
  EXPECT_STREQ(UNIT_hooks().chartDataNumber(), "");
  EXPECT_EQ(SONAR_hooks().publishSelectedTransducer, SONAR_defaultHooks().publishSelectedTransducer);
  // The NMEA task's seams: receiver set-up, device sentences, the port state
  // machine, the NMEA output and the diagnostic view are built, and the
  // navigation task's views, the remote control and the AIS target list.
  EXPECT_EQ(NMEA_hooks().parseDeviceSentence, &T_NMEA_bParseDeviceSentence);
  EXPECT_EQ(NMEA_hooks().deleteTargetListIndex, &T_NAV_vDeleteTargetListIndex);
  EXPECT_EQ(NMEA_hooks().isMyChartView, &T_NAV_bIsMyChartView);
  EXPECT_EQ(NMEA_hooks().isMyBirdsEyeView, &T_NAV_bIsMyBirdsEyeView);
  EXPECT_EQ(NMEA_hooks().gpsDetected, &T_NMEA_vGPSDetected);
  EXPECT_EQ(NMEA_hooks().handleTimer, &T_NMEA_vHandleTimer);
  EXPECT_EQ(NMEA_hooks().changeBaudRate, &T_NMEA_vChangeBaudRate);
  EXPECT_EQ(NMEA_hooks().handleTransmit, &T_NMEA_vHandleTransmit);
  EXPECT_EQ(NMEA_hooks().parseSatelliteDetails, &T_NMEA_vParseSatelliteDetails);
  EXPECT_EQ(NMEA_hooks().diagnosticViewDraw(), &T_NMEA_vDrawDiagnosticView);
  EXPECT_EQ(NMEA_hooks().infoTrackChartDraw(), &T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView);
  EXPECT_EQ(NMEA_hooks().formatTime, &T_INFO_vFormatTime);
  EXPECT_EQ(NMEA_hooks().readMMCCardType, &T_MMC_eReadMMCCardType);
  EXPECT_EQ(NMEA_hooks().postRemote, &T_BTREMOTE_vPost);
}

// The navigation data's calls up: the manager's waypoint search, copy across
// the sides and selection for export, the AIS pool's accessors, the card
// task's folder choice and the navigation task's notes, route and visibility
// update are connected, in the wiring's own table.
TEST_F(Wiring, NavdataTableIsInstalledWithItsDefaults) {
  EXPECT_NE(&NAVDATA_hooks(), &NAVDATA_defaultHooks());
  EXPECT_EQ(empty_entries(NAVDATA_hooks()), 0);
  EXPECT_EQ(NAVDATA_hooks().scanAisPoints, &T_NMEA_bScanAisPoints);
  EXPECT_EQ(NAVDATA_hooks().aisTargetPosition, &T_NMEA_bAisTargetPosition);
  EXPECT_EQ(NAVDATA_hooks().findWaypoint, &T_NAV_GROUP_u16FindWaypoint);
  EXPECT_EQ(NAVDATA_hooks().copyContentForAddLink, &T_NAV_GROUP_u16CopyContentForAddLink);
  EXPECT_EQ(NAVDATA_hooks().deviceMakeDirectory, &T_MMC_pcDeviceMakeDirectory);
  EXPECT_EQ(NAVDATA_hooks().exportSelectedDataItems, &T_NAV_GROUP_vExportSelectedDataItems);
  EXPECT_EQ(NAVDATA_hooks().setNavUINote, &T_NAV_vSetNavUINote);
  EXPECT_EQ(NAVDATA_hooks().getCurrentRoute, &T_NAV_pGetCurrentRoute);
  EXPECT_EQ(NAVDATA_hooks().updateCurrentRouteArray, &T_NAV_vUpdateCurrentRouteArray);
  EXPECT_EQ(NAVDATA_hooks().removeTargetNow, &T_NAV_vRemoveTargetNow);
  EXPECT_EQ(NAVDATA_hooks().removeGridNow, &T_NAV_vRemoveGridNow);
  EXPECT_EQ(NAVDATA_hooks().activateUpdateHideStatus, &T_NAV_vActivateUpdateHideStatus);
  EXPECT_EQ(CARD_hooks().setNavUIRawNote, &T_NAV_ALARM_vSetNavUIRawNote);
  EXPECT_EQ(UI_hooks().T_NAV_vUnRegisterSnapshotPreviewLayer, &T_NAV_vUnRegisterSnapshotPreviewLayer);
  // The route menus, the go-to menus and the waypoint menus of the
  // navigation task.
  EXPECT_EQ(NAVDATA_hooks().unregisterLastWaypointMenu, &T_NAV_vUnregister_Last_Waypoint_Menu);
  EXPECT_EQ(NAVDATA_hooks().unregisterLastSavedRouteMenu, &T_NAV_vUnregister_Last_Saved_Route_Menu);
  EXPECT_EQ(NAVDATA_hooks().updateCursorToWaypointMenuRegistration, &T_NAV_vUpdateCursorToWaypointMenuRegistration);
  EXPECT_EQ(UI_hooks().T_NAV_vGoToWaypointInMenu, &T_NAV_vGoToWaypointInMenuKey);
  EXPECT_EQ(UI_hooks().T_NAV_bGPSDetected, &T_NAV_bGPSDetected);
  // MARK passed on by the capture review makes the navigation task's mark.
  EXPECT_EQ(UI_hooks().T_NAV_vHandleMarkKey, &T_NAV_vHandleMarkKey);
  // The navigation task's own table: its keys, cursor, simulator, route
  // travel and go-to menus are built; a detected receiver is recorded and
  // starts the tick (which steps the simulator itself).
  EXPECT_NE(&NAV_hooks(), &NAV_defaultHooks());
  EXPECT_EQ(NAV_hooks().menuAction, &T_NAV_vMenuAction);
  // The chart selection lists and the chart layer list's groupings.
  EXPECT_EQ(NAV_hooks().chartSelectUp, &T_CHART_SELECT_bIsLayerListUp);
  EXPECT_EQ(NAV_hooks().chartSelectCleanUp, &T_CHART_SELECT_vCleanUp);
  EXPECT_EQ(NAV_hooks().groupingFromIndex, &U_CHART_GENERIC_u32GetGroupingFromIndex);
  EXPECT_NE(NAV_hooks().setupMapPicker, NAV_defaultHooks().setupMapPicker);
  {
    // The depth unit the navigation task passes reaches the lake-chart labels.
    const int unit = g_eUnitType.load();
    for (const U32 type : {1u, 2u, 0u}) {
      NAV_hooks().clSetUnitType(type);
      EXPECT_EQ(static_cast<int>(type), g_eUnitType.load());
    }
    g_eUnitType = unit;
  }
  EXPECT_EQ(NAV_hooks().travelRoute, &T_NAV_vTravelRoute);
  EXPECT_EQ(NAV_hooks().clearSocialData, &U_SOCIALDATAMNG_s32ClearSocialData);
  EXPECT_EQ(NAV_hooks().routesUnderCursorSlot, &T_NAV_s32RoutesUnderCursorSlot);
  EXPECT_EQ(NAV_hooks().registerRoutesUnderCursorMenu, &T_NAV_vRegister_Routes_Under_Cursor_Menu);
  EXPECT_EQ(NAV_hooks().unregisterRoutesUnderCursorMenu, &T_NAV_vUnregister_Routes_Under_Cursor_Menu);
  EXPECT_EQ(NAV_hooks().goToCommon, &T_NAV_vHandleGoTo_Common);
  EXPECT_EQ(NAV_hooks().activateGoToMenu, &T_NAV_vActivateGoToMenu);
  EXPECT_EQ(NAV_hooks().goToCursorPosition, &T_NAV_vHandleGoTo_GoToCursorPosition);
  EXPECT_EQ(NAV_hooks().handleKeys, &T_NAV_vHandleKeyChange);
  EXPECT_EQ(NAV_hooks().cursorStop, &T_NAV_vCursorStop);
  EXPECT_EQ(NAV_hooks().initSimulation, &T_NAV_vInitSimulation);
  EXPECT_EQ(NAV_hooks().restartSimulatorPattern, &T_NAV_vRestartSimulatorPattern);
  // MARK with "Select" and the "Waypoint Settings" entry are served by the manager.
  EXPECT_EQ(NAV_hooks().selectWaypointIconForMark, &T_NAV_GROUP_vSelectWaypointIconForMark);
  EXPECT_EQ(NAV_hooks().selectWaypointIconForVesselMark, &T_NAV_GROUP_vSelectWaypointIconForVesselMark);
  EXPECT_NE(NAV_hooks().waypointSettingsSetup, NAV_defaultHooks().waypointSettingsSetup);
  // The hot menus' "Edit", the automatic names and the group counter are the manager's.
  EXPECT_EQ(NAV_hooks().editSpecifiedWaypoint, &T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup);
  EXPECT_EQ(NAV_hooks().editSpecifiedRoute, &T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup);
  EXPECT_EQ(NAV_hooks().defaultRouteName, &T_NAV_GROUP_pGetDefaultRouteName);
  // The cursor waypoint's delete removes it through the manager.
  EXPECT_EQ(NAV_hooks().deleteAllInstancesFromGroup, &T_NAV_GROUP_vDeleteAllInstancesFromGroup);
  EXPECT_EQ(NAVDATA_hooks().defaultWaypointName, &T_NAV_GROUP_pGetDefaultWaypointName);
  EXPECT_EQ(NAVDATA_hooks().defaultWaypointNameForUnicode, &T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE);
  EXPECT_EQ(NAVDATA_hooks().updateGroupNameCounter, &T_NAV_GROUP_vUpdateGroupNameCounter);
  EXPECT_NE(NAV_hooks().handleGPSDetected, NAV_defaultHooks().handleGPSDetected);
  // The cursor waypoint, the marks and the views for the areas below.
  EXPECT_NE(NAVDATA_hooks().updateCursorWaypoint, NAVDATA_defaultHooks().updateCursorWaypoint);
  EXPECT_EQ(CARD_hooks().handleMark, &T_NAV_vHandleMark);
  EXPECT_EQ(CARD_hooks().handleNamedMarkWithIcon, &T_NAV_vHandleNamedMarkWithIcon);
  EXPECT_EQ(UI_hooks().T_NAV_bIsMyInstrumentView, &T_NAV_bIsMyInstrumentView);
  EXPECT_EQ(UI_hooks().T_NAV_vClearGoToMenu, &T_NAV_vClearGoToMenu);
  EXPECT_EQ(UI_hooks().T_NAV_bIsMyInstrumentView(CHART_INSTRUMENT_VIEW_PRIORITY), TRUE);
}

// The waypoint readouts' icon is the waypoint table's; the capture review
// serves the navigation task's snapshot preview; the in-line test and the
// accessory tables are installed, with the chart task and the live map they
// call still at their defaults.
TEST_F(Wiring, WaypointIconSnapshotPreviewAndTheInlineTestAndAccessoryTables) {
  test_support::init_service_tables();
  WAYPOINT& w = T_NAV_pWaypointTable()[1];
  const WAYPOINT saved = w;
  struct Case {
    U8 icon;
    const ICON* shown;
  };
  const ICON* first = g_NAV_Icons_Large[0];
  ASSERT_NE(first, nullptr);
  const Case cases[] = {
      {0, first},
      {NAV_ICON_COUNT - 1, g_NAV_Icons_Large[NAV_ICON_COUNT - 1] != nullptr ? g_NAV_Icons_Large[NAV_ICON_COUNT - 1]
                                                                              : first},
      {NAV_ICON_COUNT, first},  // past the table
      {255, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.icon));
    w.u8Icon = c.icon;
    EXPECT_EQ(UNIT_hooks().T_NAV_pWaypointIcon(1), c.shown);
  }
  // An icon whose picture is drawn is that picture.
  for (U8 i = 0; i < NAV_ICON_COUNT; ++i) {
    if (g_NAV_Icons_Large[i] == nullptr || i == 0) continue;
    w.u8Icon = i;
    EXPECT_EQ(UNIT_hooks().T_NAV_pWaypointIcon(1), g_NAV_Icons_Large[i]) << static_cast<int>(i);
    break;
  }
  w = saved;
  EXPECT_NE(UNIT_hooks().T_NAV_pWaypointIcon, UNIT_defaultHooks().T_NAV_pWaypointIcon);

  EXPECT_NE(NAV_hooks().requestSnapshotImage, NAV_defaultHooks().requestSnapshotImage);
  EXPECT_EQ(NAV_hooks().drawSnapshotPreviewBorder, &T_VIEW_vDrawSnapshotPreviewBorder);
  // Without the card task's mailbox nothing is sent and no page stays taken.
  EXPECT_EQ(NAV_hooks().requestSnapshotImage("S00001"), nullptr);

  EXPECT_NE(&INLINETEST_hooks(), &INLINETEST_defaultHooks());
  EXPECT_EQ(empty_entries(INLINETEST_hooks()), 0);
  EXPECT_EQ(INLINETEST_hooks().stopChartTask, &T_CHART_vStopChartTask);
  EXPECT_EQ(INLINETEST_hooks().stopLiveMap, &T_MAPWEAVER_LIVE_vShutdown);
  EXPECT_NE(&ACCESSORY_hooks(), &ACCESSORY_defaultHooks());
  EXPECT_EQ(empty_entries(ACCESSORY_hooks()), 0);
  EXPECT_EQ(ACCESSORY_hooks().isChartShoalcraft, &U_CHART_GENERIC_bIsChartShoalcraft);
  EXPECT_EQ(ACCESSORY_hooks().isChartTovrine, &U_CHART_GENERIC_bIsChartTovrine);
  EXPECT_EQ(NAV_hooks().isChartShoalcraft, &U_CHART_GENERIC_bIsChartShoalcraft);
  EXPECT_EQ(NAV_hooks().isChartTovrine, &U_CHART_GENERIC_bIsChartTovrine);
  EXPECT_EQ(UI_hooks().U_CHART_GENERIC_vSetPOSMode, &U_CHART_GENERIC_vSetPOSMode);
  EXPECT_EQ(ACCESSORY_hooks().chartDeclutter, &T_CHART_vChartDeclutter);
  EXPECT_EQ(empty_entries(NAV_hooks()), 0);
  test_support::end_virtual_clock();
}

// The kit's porting calls: the chart-file cache's readers, navigation
// geometry; the chart task's memory is not built.
TEST_F(Wiring, KitPortingCallsReachTheCacheAndTheNavigationGeometry) {
  const VENDORKIT_HOOKS& h = VENDORKIT_hooks();
  EXPECT_NE(&h, &VENDORKIT_defaultHooks());
  EXPECT_EQ(empty_entries(h), 0);
  EXPECT_EQ(empty_entries(VENDORKIT_defaultHooks()), 0);
  EXPECT_EQ(h.ch2_ReadBlock, &ch2_ReadBlock);
  EXPECT_EQ(h.ch2_ReadByte, &ch2_ReadByte);
  EXPECT_EQ(h.ch2_ReadWord, &ch2_ReadWord);
  EXPECT_EQ(h.ch2_ReadLong, &ch2_ReadLong);
  EXPECT_EQ(h.ch_ReadBlock, &ch_ReadBlock);
  EXPECT_EQ(h.ch_ReadByte, &ch_ReadByte);
  EXPECT_EQ(h.ch_ReadWord, &ch_ReadWord);
  EXPECT_EQ(h.ch_GetChUDblWord, &ch_GetChUDblWord);
  EXPECT_EQ(h.ch_GetChSDblWord, &ch_GetChSDblWord);
  EXPECT_EQ(h.ch_ReadByteCache, &ch_ReadByteCache);
  EXPECT_EQ(h.ch_ReadWordCache, &ch_ReadWordCache);
  EXPECT_EQ(h.ch_GetChUDblWordCache, &ch_GetChUDblWordCache);
  EXPECT_EQ(h.ch_GetChSDblWordCache, &ch_GetChSDblWordCache);
  EXPECT_EQ(h.ch_ReadFloatCache, &ch_ReadFloatCache);
  EXPECT_EQ(h.ap_CheckFile, &ap_CheckFile);
  EXPECT_EQ(h.U_POLY_eClipSegment, &U_POLY_eClipSegment);
  EXPECT_EQ(h.T_CHART_pvMalloc, VENDORKIT_defaultHooks().T_CHART_pvMalloc);

  // The conversions give what the navigation data's give, both ways.
  const POSITION pos{54.5, -3.25};
  POINT direct{};
  POINT through{};
  EXPECT_EQ(h.nv_DegrToMeter(pos.lat, pos.lon, &through), nv_DegrToMeter(&pos, &direct));
  EXPECT_EQ(through.x, direct.x);
  EXPECT_EQ(through.y, direct.y);
  POSITION back{};
  double lat = 0.0, lon = 0.0;
  EXPECT_EQ(h.nv_MeterToDegr(&direct, &lat, &lon), nv_MeterToDegr(&direct, &back));
  EXPECT_EQ(lat, back.lat);
  EXPECT_EQ(lon, back.lon);
  // Out of range: the navigation data's error codes come through.
  const POINT far{0, 20000000};
  EXPECT_EQ(h.nv_MeterToDegr(&far, &lat, &lon), NV_ERR_LATITUDE);
  EXPECT_EQ(h.nv_DegrToMeter(85.0, 0.0, &through), NV_ERR_LATITUDE);
}

// The chart area's table is installed whole; the flash maintenance borrows
// the chart image cache's buffer.
TEST_F(Wiring, ChartTableAndTheChartMemory) {
  EXPECT_NE(&CHART_hooks(), &CHART_defaultHooks());
  EXPECT_EQ(empty_entries(CHART_hooks()), 0);
  EXPECT_EQ(empty_entries(CHART_defaultHooks()), 0);
  EXPECT_EQ(UNIT_hooks().T_CHART_vpAlloc, &T_CHART_vpAlloc);
  EXPECT_EQ(UNIT_hooks().T_CHART_vpAlloc(), static_cast<void*>(s_aChartBitmapBuffer));
  // The navigation overlay answers the scale-bar rows (scales 8 to 25 only);
  // the live map answers for its colour bar (none while no pane carries it).
  EXPECT_EQ(CHART_hooks().T_NAV_pGetScaleBarLengths, &T_NAV_pGetScaleBarLengths);
  ASSERT_NE(CHART_hooks().T_NAV_pGetScaleBarLengths(17), nullptr);
  EXPECT_EQ(CHART_hooks().T_NAV_pGetScaleBarLengths(7), nullptr);
  EXPECT_EQ(CHART_hooks().T_NAV_bWillRenderMWLColorBar, &T_NAV_bWillRenderMWLColorBar);
  EXPECT_EQ(CHART_hooks().T_NAV_bWillRenderMWLColorBar(), FALSE);
  // The chart-object information window asks the overlay's AIS menu whether
  // AIS data have been seen and draws the edit dialogs' scroll mark.
  EXPECT_EQ(CHART_hooks().T_NAV_bIsAISAvailable, &T_NAV_bIsAISAvailable);
  EXPECT_EQ(CHART_hooks().T_NAV_vDrawScrollTab, &T_NAV_vDrawScrollTab);
}

// The map offset re-renders every chart image (the chart area calls its own
// modules, the chart layer list among them, directly). The layer list asks
// the fishing-spot search about fishing cards.
TEST_F(Wiring, ChartImagesRedrawnForTheMapOffset) {
  EXPECT_EQ(NAV_hooks().chartReRenderAll, &T_CHART_vReRenderAll);
  EXPECT_EQ(CHART_hooks().U_CFS_bIsCatchSignalCard, &U_CFS_bIsCatchSignalCard);
}

// The lake-list queries of the fishing-data list reach the fishing-spot
// search; the navigation task's lake count reloads the lake list (none
// without a layer list).
TEST_F(Wiring, FishingDataLakeListsAndTheLakeCount) {
  const CHART_HOOKS& h = CHART_hooks();
  EXPECT_EQ(h.U_CFS_u32NumberOfRecords, &U_CFS_u32NumberOfRecords);
  EXPECT_EQ(h.U_CFS_bIsRecordValid, &U_CFS_bIsRecordValid);
  EXPECT_EQ(h.U_CFS_pGetLakeName, &U_CFS_pGetLakeName);
  EXPECT_NE(NAV_hooks().addChartCard, NAV_defaultHooks().addChartCard);
  EXPECT_NE(NAV_hooks().lakeListRecords, NAV_defaultHooks().lakeListRecords);
  EXPECT_EQ(NAV_hooks().lakeListRecords(), 0);
}

// The chart's layer switches complete a restored profile; the navigation task
// resets the lake-chart layer choice and registers the map source selector
// through the chart.
TEST_F(Wiring, ChartLayerSwitchesAndLayerChoiceReset) {
  EXPECT_EQ(UNIT_hooks().T_CHART_LAYER_vSetupDatabaseItems, &T_CHART_LAYER_vSetupDatabaseItems);
  EXPECT_EQ(NAV_hooks().resetLayerIndices, &T_CHART_vResetLayerIndices);
  EXPECT_EQ(NAV_hooks().registerMapPickerMenuItem, &T_CHART_vCallRegisterMapPickerMenuItem);
}

// The chart task registers the overlay's own chart detail selector.
TEST_F(Wiring, ChartTaskReachesTheOverlaysDetailMenu) {
  EXPECT_EQ(CHART_hooks().T_NAV_vRegisterChartDetailMenuItem, &T_NAV_vRegisterChartDetailMenuItem);
}

// The in-house engine source answers the message box, the card task's update
// child and the self-test screen; the chart area calls it directly.
TEST_F(Wiring, InHouseEngineSourceAnswersItsCallers) {
  EXPECT_EQ(UI_hooks().U_CHART_GENERIC_u32GetUpdateMapdataPercent, &U_CHART_GENERIC_u32GetUpdateMapdataPercent);
  EXPECT_EQ(UI_hooks().U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber,
            &U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber);
  EXPECT_EQ(CARD_hooks().updateTovrineEmbeddedData, &U_CHART_GENERIC_u32UpdateTovrineEmbeddedData);
  EXPECT_EQ(UNIT_hooks().chartDataVersion, &U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber);
  EXPECT_STREQ(UNIT_hooks().chartDataNumber(), U_CHART_GENERIC_pcGetTovrineDataCurrentSoftwareNumber());
}

TEST_F(Wiring, NullRestoresTheDefaults) {
  BOARD_vSetHooks(nullptr);
  EXPECT_EQ(&BOARD_hooks(), &BOARD_defaultHooks());
  EXPECT_EQ(BOARD_hooks().pcolColorTable(), nullptr);
  RUNTIME_vSetHooks(nullptr);
  EXPECT_EQ(&RUNTIME_hooks(), &RUNTIME_defaultHooks());
}

// ---- The almanac behind the readouts and the info boxes ----

time_t utc(int y, int mo, int d, int h, int mi) {
  struct tm p {};
  p.tm_year = y - 1900;
  p.tm_mon = mo - 1;
  p.tm_mday = d;
  p.tm_hour = h;
  p.tm_min = mi;
  return timegm(&p);
}

// The ice stack's hooks take a day as time_t and give UTC seconds: Miami's
// sunrise and sunset on its date (the sunset just before UTC midnight).
TEST_F(Wiring, IceStackAlmanacHooksGiveUtcSecondsAroundTheDay) {
  ASTRO_vDropCachedInstance();
  const UNIT_HOOKS& h = UNIT_hooks();
  const time_t now = 1565800200;  // 2019-08-14 16:30 UTC
  time_t rise = 0;
  time_t set = 0;
  ASSERT_EQ(h.ASTRO_bGetSunriseSunsetTimes(25.55, -80.23, now, &rise, &set), TRUE);
  U32 v[6] = {};
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(25.55, -80.23, 2019, 8, 14, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
            TRUE);
  EXPECT_EQ(rise, utc(2019, 8, 14, static_cast<int>(v[0]), static_cast<int>(v[1])));
  EXPECT_EQ(set, utc(2019, 8, 14, static_cast<int>(v[2]), static_cast<int>(v[3])));
  EXPECT_LT(rise, now);
  EXPECT_GT(set, now);
  // Far east the sun rises on the UTC day before.
  ASSERT_EQ(h.ASTRO_bGetSunriseSunsetTimes(-33.9, 151.2, utc(2019, 8, 14, 3, 0), &rise, &set), TRUE);
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(-33.9, 151.2, 2019, 8, 14, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
            TRUE);
  EXPECT_EQ(rise, utc(2019, 8, 13, static_cast<int>(v[0]), static_cast<int>(v[1])));
  EXPECT_EQ(set, utc(2019, 8, 14, static_cast<int>(v[2]), static_cast<int>(v[3])));
  // Tomorrow is the cached computation's, at midnight.
  time_t tomorrow = 0;
  ASSERT_EQ(h.ASTRO_bGetDateTomorrow(now, &tomorrow), TRUE);
  EXPECT_EQ(tomorrow, utc(2019, 8, 15, 0, 0));
  // The next phase after 2019-08-14 is the full moon of the 15th: icon 4
  // (the icons run from new moon 0 to full moon 4 and back to 8).
  U32 phase = 99;
  time_t date = 0;
  ASSERT_EQ(h.ASTRO_bGetNextMoonPhase(now, &phase, &date), TRUE);
  EXPECT_EQ(phase, 4u);
  EXPECT_LE(std::llabs(static_cast<long long>(date - utc(2019, 8, 15, 0, 0))), 86400);
  // Polar night: nothing.
  rise = set = 7;
  EXPECT_EQ(h.ASTRO_bGetSunriseSunsetTimes(78.0, 15.0, utc(2021, 12, 20, 12, 0), &rise, &set), FALSE);
  EXPECT_EQ(rise, 7);
  EXPECT_EQ(set, 7);
  ASTRO_vDropCachedInstance();
  EXPECT_EQ(h.ASTRO_bGetDateTomorrow(now, &tomorrow), FALSE);
}

// A next phase early in the next year carries the year over.
TEST_F(Wiring, IceStackNextMoonPhaseCrossesTheYear) {
  ASTRO_vDropCachedInstance();
  U32 phase = 0;
  time_t date = 0;
  ASSERT_EQ(UNIT_hooks().ASTRO_bGetNextMoonPhase(utc(2020, 12, 31, 12, 0), &phase, &date), TRUE);
  U32 p = 0, m = 0, d = 0;
  ASTRO_bGetNextMoonPhase(0, 0, 2020, 12, 31, 0.0, &p, &m, &d);
  EXPECT_EQ(phase, p - 1);
  const int year = m == 12 ? 2020 : 2021;
  EXPECT_EQ(date, utc(year, static_cast<int>(m), static_cast<int>(d), 0, 0));
  EXPECT_GE(date, utc(2020, 12, 31, 0, 0));
  ASTRO_vDropCachedInstance();
}

// The info boxes' entries are the almanac's, in signed fields.
TEST_F(Wiring, InfoBoxAlmanacEntriesAnswerAsTheAlmanac) {
  ASTRO_vDropCachedInstance();
  const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
  S32 s[6] = {};
  U32 u[6] = {};
  ASSERT_EQ(h.ASTRO_bGetSunriseSunsetTimes(45.0, -93.0, 2026, 6, 21, 0.0, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]),
            TRUE);
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(45.0, -93.0, 2026, 6, 21, 0.0, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5]), TRUE);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], static_cast<S32>(u[i])) << i;
  S32 ms[8] = {};
  U32 mu[8] = {};
  ASSERT_EQ(h.ASTRO_bGetMoonPhaseDates(45.0, -93.0, 2026, 6, 21, 0.0, &ms[0], &ms[1], &ms[2], &ms[3], &ms[4], &ms[5],
                                       &ms[6], &ms[7]),
            TRUE);
  ASTRO_bGetMoonPhaseDates(45.0, -93.0, 2026, 6, 21, 0.0, &mu[0], &mu[1], &mu[2], &mu[3], &mu[4], &mu[5], &mu[6], &mu[7]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ms[i], static_cast<S32>(mu[i])) << i;
  EXPECT_GE(ms[1], 1);
  S32 keep[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(h.ASTRO_bGetSunriseSunsetTimes(-80.0, 0.0, 2026, 6, 21, 0.0, &keep[0], &keep[1], &keep[2], &keep[3],
                                           &keep[4], &keep[5]),
            FALSE);
  EXPECT_EQ(keep[0], 1);
  EXPECT_EQ(keep[5], 6);
  ASTRO_vDropCachedInstance();
}

}  // namespace

// The navigation task asks the chart cards whether a vector or lake-chart
// card is there and has them register the map picker's menu entry.
TEST_F(Wiring, NavigationAsksTheChartCards) {
  EXPECT_EQ(NAV_hooks().qvVectorCardAvailable, &T_CHART_bQVVectorCardAvailable);
  EXPECT_EQ(NAV_hooks().qvLegacyCardAvailable, &T_CHART_bQVLegacyCardAvailable);
  EXPECT_EQ(NAV_hooks().registerMapPickerMenuItem, &T_CHART_vCallRegisterMapPickerMenuItem);
}

// The navigation task registers the pilot book's pane with the page task's
// draw callback, and the kit's page toolkit reads page files through the
// page task's file calls.
TEST_F(Wiring, PilotBookPaneAndPageFilesAreConnected) {
  EXPECT_EQ(NAV_hooks().drawFunction(NAV_DRAW_PILOT_BOOK), &T_HTML_vDrawHtmlView);
  EXPECT_EQ(VENDORKIT_hooks().pb_fileopen, &pb_fileopen);
  EXPECT_EQ(VENDORKIT_hooks().pb_fileclose, &pb_fileclose);
  EXPECT_EQ(VENDORKIT_hooks().pb_readbyte, &pb_readbyte);
  EXPECT_EQ(VENDORKIT_hooks().pb_readword, &pb_readword);
  EXPECT_EQ(VENDORKIT_hooks().pb_readlong, &pb_readlong);
  EXPECT_EQ(VENDORKIT_hooks().pb_readblock, &pb_readblock);
  EXPECT_NE(VENDORKIT_defaultHooks().pb_fileopen, &pb_fileopen);
}

// The chart views draw with the chart pane's layer function and the
// navigation overlay over it; the bird's-eye views with the 3-D chart
// pane; the live map draws into the panes and its update raises both panes'
// flags; the other neighbours (the fishing spots) keep theirs.
TEST_F(Wiring, ChartViewsDrawWithTheChartPane) {
  EXPECT_EQ(NAV_hooks().drawFunction(NAV_DRAW_CHART), &T_CHART_vDrawChartView);
  EXPECT_EQ(NAV_hooks().drawFunction(NAV_DRAW_CHART_3D), &T_CHART_3D_vDrawDirarova);
  const CHART_HOOKS& d = CHART_defaultHooks();
  EXPECT_EQ(CHART_hooks().T_NAV_vDrawChartOverlay, &T_NAV_vDrawChartOverlay);
  EXPECT_EQ(CHART_hooks().T_NAV_vRenderMWL, &T_NAV_vRenderMWL);
  EXPECT_NE(d.T_NAV_vRenderMWL, &T_NAV_vRenderMWL);
  EXPECT_EQ(CHART_hooks().U_LIVEMAPPER_bIsRecordingOn, &U_LIVEMAPPER_bIsRecordingOn);
  EXPECT_EQ(CHART_hooks().U_LIVEMAPPER_vUpdateChartCenterPosition, &U_LIVEMAPPER_vUpdateChartCenterPosition);
  EXPECT_NE(CHART_hooks().U_MAPGENERATOR_bSetMwlUpdated, d.U_MAPGENERATOR_bSetMwlUpdated);
  EXPECT_EQ(CHART_hooks().U_MAPGENERATOR_bSetMwlUpdated(), TRUE);
  EXPECT_EQ(CHART_hooks().Cfs_bRenderOverlay(0), FALSE);
}

// The navigation overlay's table is installed whole; it reads the 3-D chart
// task's last frame and draws and measures names with the navigation
// dialogs' helpers.
TEST_F(Wiring, ChartOverlayTableReadsTheChartTaskAndTheNameHelpers) {
  EXPECT_NE(&CHARTOVERLAY_hooks(), &CHARTOVERLAY_defaultHooks());
  EXPECT_EQ(empty_entries(CHARTOVERLAY_hooks()), 0);
  EXPECT_EQ(empty_entries(CHARTOVERLAY_defaultHooks()), 0);
  EXPECT_EQ(CHARTOVERLAY_hooks().T_CHART_3D_bGetCopyOfActiveNVIAndDisplay, &T_CHART_3D_bGetCopyOfActiveNVIAndDisplay);
  EXPECT_EQ(CHARTOVERLAY_hooks().T_NAV_EDIT_vRenderWyptRteTrkName, &T_NAV_EDIT_vRenderWyptRteTrkName);
  EXPECT_EQ(CHARTOVERLAY_hooks().T_NAV_EDIT_u32GetWidthWaypointName, &T_NAV_EDIT_u32GetWidthWaypointName);
  EXPECT_EQ(CHARTOVERLAY_hooks().T_NAV_EDIT_u32GetWidthChineseWypt, &T_NAV_EDIT_u32GetWidthChineseWypt);
}

// The navigation task stores the info boxes' renderers and registers the
// bird's-eye data boxes; the readouts draw the large time and the AM/PM
// marker with the info boxes; the sunrise and moon boxes ask the almanac.
TEST_F(Wiring, InfoBoxesAreTheNavigationTasksBoxRenderers) {
  for (const T_NAV_INFOBOX_ENTRY& e : T_NAV_INFOBOX_aBoxes) {
    EXPECT_EQ(reinterpret_cast<void*>(NAV_hooks().drawFunction(e.eDraw)), reinterpret_cast<void*>(e.pfnRender))
        << e.eDraw;
  }
  EXPECT_EQ(NAV_hooks().drawFunction(NAV_DRAW_BIG_DIGITS),
            &T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews);
  EXPECT_NE(UNIT_hooks().IBRF_vRenderTimeOnlyVexaInfoBox, UNIT_defaultHooks().IBRF_vRenderTimeOnlyVexaInfoBox);
  EXPECT_EQ(UNIT_hooks().IBRF_vAddAmPm, &IBRF_vAppendAmPmOfTime);
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  EXPECT_NE(CHARTOVERLAY_hooks().ASTRO_bGetSunriseSunsetTimes, d.ASTRO_bGetSunriseSunsetTimes);
  EXPECT_NE(CHARTOVERLAY_hooks().ASTRO_bGetMoonPhaseDates, d.ASTRO_bGetMoonPhaseDates);
}

// The tile frames are the live map's shared-tile manager's, as is the
// colour bar the live map's. The overlay asks the navigation manager's
// visible-waypoint table.
TEST_F(Wiring, ChartOverlayLiveMapFramesAndTheManagersVisibleTable) {
  const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
  EXPECT_EQ(h.U_SOCIALDATAMNG_bDisplayChartTiles, &U_SOCIALDATAMNG_bDisplayChartTiles);
  EXPECT_EQ(h.U_SOCIALDATAMNG_s32EnumerateChartTiles, &U_SOCIALDATAMNG_s32EnumerateChartTiles);
  EXPECT_EQ(h.U_SOCIALDATAMNG_u32GetNextChartTile, &U_SOCIALDATAMNG_u32GetNextChartTile);
  EXPECT_EQ(h.T_NAV_vRenderMWLColorBar, &T_NAV_vRenderMWLColorBar);
  // No inventory: no frames at any scale.
  EXPECT_EQ(h.U_SOCIALDATAMNG_bDisplayChartTiles(1 << 16), FALSE);
  EXPECT_EQ(h.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup, &T_NAV_GROUP_bCheckWaypointIsInVisibleGroup);
  // The navigation task's entries of the manager: its keys, the table's
  // rebuild and the new mark's entry, which the overlay then reads.
  EXPECT_EQ(NAV_hooks().groupHandleKeys, &T_NAV_GROUP_bHandleKeys);
  EXPECT_EQ(NAV_hooks().checkWaypointInVisibleGroup, &T_NAV_GROUP_vCheckWaypointInVisibleGroup);
  NAV_hooks().setWaypointVisible(2999);
  EXPECT_EQ(h.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(2999), TRUE);
  EXPECT_EQ(h.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(3000), FALSE);
  // No group holds it: the next rebuild clears the entry again.
  NAV_hooks().checkWaypointInVisibleGroup();
  EXPECT_EQ(h.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(2999), FALSE);
  // A closed manager declines every key.
  MSG_KEY_CHANGE key{};
  key.key = KEY_BIT_EXIT;
  key.state = KEY_DOWN;
  EXPECT_EQ(NAV_hooks().groupHandleKeys(&key), FALSE);
}

// The chart selection lists open from the menus. The lake list of the other
// chart sources and the fishing-spot search are not built: no records, no
// list, no lake loaded, none found, nothing loaded. The edit layer's lake
// lists are built and open nothing over the sources' empty lists.
TEST_F(Wiring, ChartOverlayLakeListsAreTheLakeChartSourcesAndFishingDataIsWired) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
  EXPECT_EQ(h.T_CHART_SELECT_vSetupMenuBase, &T_CHART_SELECT_vSetupMenuBase);
  EXPECT_EQ(h.T_CHART_SELECT_vSetupMenuOverlayMain, &T_CHART_SELECT_vSetupMenuOverlayMain);
  EXPECT_EQ(h.T_CHART_SELECT_vSetupMenuOverlayExpress, &T_CHART_SELECT_vSetupMenuOverlayExpress);
  EXPECT_NE(h.U_CHART_GENERIC_nLakeListGetNumberOfRecords, d.U_CHART_GENERIC_nLakeListGetNumberOfRecords);
  EXPECT_EQ(h.T_NAV_EDIT_bSelectLakeListSetup, &T_NAV_EDIT_bSelectLakeListSetup);
  EXPECT_NE(h.T_NAV_EDIT_bSelectCGLakeListSetup, d.T_NAV_EDIT_bSelectCGLakeListSetup);
  EXPECT_EQ(h.T_NAV_vCopyLakeListPoint, &T_NAV_vCopyLakeListPoint);
  const NAVMANAGER_HOOKS& lakes = NAVMANAGER_hooks();
  const NAVMANAGER_HOOKS& none = NAVMANAGER_defaultHooks();
  // The edit layer's lake lists read the lake-chart source's lake list.
  EXPECT_EQ(lakes.U_CHART_GENERIC_nLakeListGetNumberOfRecords, &U_CHART_GENERIC_nLakeListGetNumberOfRecords);
  EXPECT_EQ(lakes.U_CHART_GENERIC_bLakeListIsRecordValid, &U_CHART_GENERIC_bLakeListIsRecordValid);
  EXPECT_EQ(lakes.U_CHART_GENERIC_bLakeListIsHiDef, &U_CHART_GENERIC_bLakeListIsHiDef);
  EXPECT_EQ(lakes.U_CHART_GENERIC_dLakeListGetLatitude, &U_CHART_GENERIC_dLakeListGetLatitude);
  EXPECT_EQ(lakes.U_CHART_GENERIC_dLakeListGetLongitude, &U_CHART_GENERIC_dLakeListGetLongitude);
  EXPECT_EQ(lakes.U_CHART_GENERIC_s32LakeListGetChartScale, &U_CHART_GENERIC_s32LakeListGetChartScale);
  EXPECT_NE(lakes.U_CHART_GENERIC_pcLakeListGetName, none.U_CHART_GENERIC_pcLakeListGetName);
  EXPECT_NE(lakes.U_CHART_GENERIC_pcLakeListGetInfo1, none.U_CHART_GENERIC_pcLakeListGetInfo1);
  EXPECT_NE(lakes.U_CHART_GENERIC_pcLakeListGetInfo2, none.U_CHART_GENERIC_pcLakeListGetInfo2);
  // The navigation task's waypoint and point lists are the edit layer's.
  EXPECT_NE(NAV_hooks().selectWaypointSetup, NAV_defaultHooks().selectWaypointSetup);
  EXPECT_NE(NAV_hooks().selectTWRPointSetup, NAV_defaultHooks().selectTWRPointSetup);
  // The AIS menu's limits editor and target list are the edit layer's.
  EXPECT_EQ(NAV_hooks().aisTargetListSetup, &T_NAV_vAisTargetListSetup);
  EXPECT_EQ(NAV_hooks().aisLimitsSetup, &T_NAV_EDIT_vAisLimitsSetUp);
  EXPECT_EQ(h.T_CATCH_SIGNAL_vSetupCatchSignalMenu, &T_CATCH_SIGNAL_vSetupCatchSignalMenu);
  EXPECT_EQ(h.Cfs_IsLakeLoaded, &Cfs_IsLakeLoaded);
  EXPECT_NE(h.vGetCfsStatus, d.vGetCfsStatus);
  EXPECT_EQ(h.U_CFS_s32ExistingLakeIndex, &U_CFS_s32ExistingLakeIndex);
  EXPECT_EQ(h.U_CFS_bLoadLakeList, &U_CFS_bLoadLakeList);
  EXPECT_EQ(h.U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 0);
  EXPECT_EQ(h.T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr, nullptr), FALSE);
  EXPECT_EQ(h.T_NAV_EDIT_bSelectCGLakeListSetup(nullptr, nullptr, nullptr), FALSE);
  POINT pt = {7, 9};
  S32 scale = 5;
  h.T_NAV_vCopyLakeListPoint(0, &pt, &scale);
  EXPECT_EQ(pt.x, 7);
  EXPECT_EQ(pt.y, 9);
  EXPECT_EQ(scale, 5);
  EXPECT_EQ(h.Cfs_IsLakeLoaded(), FALSE);
  char name[8] = "Erie";
  BOOLEAN loading = TRUE;
  BOOLEAN searching = TRUE;
  h.vGetCfsStatus(name, sizeof name, &loading, &searching);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(loading, FALSE);
  EXPECT_EQ(searching, FALSE);
  EXPECT_LT(h.U_CFS_s32ExistingLakeIndex(name, -1), 0);
  EXPECT_EQ(h.U_CFS_bLoadLakeList(CFS_BOTH), FALSE);
  // The engine's name, cut to the caller's buffer.
  CFishSearch& e = *CFishSearch::instance();
  std::strcpy(e.m_pcCurrentLakeName, "Lake Superior");
  h.vGetCfsStatus(name, sizeof name, &loading, &searching);
  EXPECT_STREQ(name, "Lake Su");
  e.m_pcCurrentLakeName[0] = '\0';
}

// The navigation task's card test, list load and result clear, and the chart
// task's overlay, are the fishing-spot search's.
TEST_F(Wiring, FishingDataCardsAndTheOverlayReachTheFishingSpotSearch) {
  EXPECT_EQ(NAV_hooks().isCatchSignalCard, &U_CFS_bIsCatchSignalCard);
  EXPECT_NE(NAV_hooks().loadCatchSignalLakeList, NAV_defaultHooks().loadCatchSignalLakeList);
  EXPECT_EQ(NAV_hooks().loadCatchSignalLakeList(2), FALSE) << "no cards";
  EXPECT_EQ(CHART_hooks().Cfs_bRenderOverlay, &Cfs_bRenderOverlay);
  EXPECT_NE(CHART_hooks().T_Cfs_vRenderCfsOverlay, CHART_defaultHooks().T_Cfs_vRenderCfsOverlay);
  // The search marked unavailable clears the result; marked available keeps it.
  CFishSearch& e = *CFishSearch::instance();
  e.vClearSearchResult();
  ASSERT_EQ(e.s32WriteMatchPixel(3, 4), 1);
  e.m_s32MatchCount.store(1);
  NAV_hooks().catchSignalReset(TRUE);
  EXPECT_EQ(e.s32GetMatchingCount(), 1);
  NAV_hooks().catchSignalReset(FALSE);
  EXPECT_EQ(e.s32GetMatchingCount(), 0);
  EXPECT_EQ(e.s32WriteMatchPixel(3, 4), 1) << "the mark is gone";
  // The fishing-spot menu still up: the result stays, and the menu is marked down.
  e.m_s32MatchCount.store(1);
  T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(TRUE);
  NAV_hooks().catchSignalReset(FALSE);
  EXPECT_EQ(e.s32GetMatchingCount(), 1);
  EXPECT_EQ(T_CATCH_SIGNAL_bMenuIsUp(), FALSE);
  NAV_hooks().catchSignalReset(FALSE);
  EXPECT_EQ(e.s32GetMatchingCount(), 0);
  T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(TRUE);
  NAV_hooks().catchSignalReset(TRUE);
  EXPECT_EQ(T_CATCH_SIGNAL_bMenuIsUp(), FALSE);
  e.vClearSearchResult();
}

// The navigation task's chart settings calls reach the overlay's one
// dispatcher.
TEST_F(Wiring, NavigationChartSettingsReachTheOverlaysDispatcher) {
  EXPECT_EQ(NAV_hooks().chartSettings, &T_NAV_vChartSettings);
  EXPECT_NE(NAV_hooks().chartSettings, NAV_defaultHooks().chartSettings);
}

// The first AIS sentence registers the AIS menu, whose state the navigation
// task's keys read; the range corrections reach the live-map menus' adjuster;
// the live map's deletion and prompts are handed to the live-mapping task.
TEST_F(Wiring, AisMenuAndRangeAdjustersAreConnected) {
  EXPECT_EQ(NMEA_hooks().setupAISMenuItems, &T_NAV_vSetupAISMenuItems);
  EXPECT_EQ(NAV_hooks().aisMenusRegistered, &T_NAV_bIsAISAvailable);
  EXPECT_EQ(NAV_hooks().adjustRange, &T_NAV_vAdjustRange);
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
  EXPECT_EQ(h.U_SOCIALDATAMNG_bHasSocialData, &U_SOCIALDATAMNG_bHasSocialData);
  EXPECT_EQ(h.U_LIVEMAPPER_vDeleteDataAndRefresh, &T_MAPWEAVER_LIVE_vDeleteDataAndRefresh);
  EXPECT_EQ(h.T_MAPWEAVER_LIVE_vAddMessage, &T_MAPWEAVER_LIVE_vAddMessage);
  EXPECT_EQ(h.T_NAV_vRebuildMWLOverlays, &T_NAV_vRebuildMWLOverlays);
  EXPECT_EQ(NAV_hooks().liveMapRegenerate, &T_NAV_vLiveMapRegenerate);
  EXPECT_NE(h.T_CHART_INFO_vAddNearestTargetVessel, d.T_CHART_INFO_vAddNearestTargetVessel);
  EXPECT_EQ(h.T_CHART_INFO_vAddNearestTargetVessel, &T_CHART_INFO_vAddNearestTargetVessel);
}

// The chart information task and its window: the INFO key's calls, the
// window's keys and closing, and the task's calls into the overlay's AIS
// menus and lake lists and the edit dialogs.
TEST_F(Wiring, TheChartInformationTaskTakesTheInfoKeyAndTheWindow) {
  const NAV_HOOKS& n = NAV_hooks();
  const NAV_HOOKS& nd = NAV_defaultHooks();
  EXPECT_EQ(n.chartInfoHandleKeys, &T_NAV_INFO_bHandleKeys);
  EXPECT_EQ(n.chartInfoSetup, &T_NAV_INFO_vSetup);
  EXPECT_EQ(n.chartInfoReset, &T_NAV_INFO_vReset);
  EXPECT_NE(n.chartPortInfoMenu, nd.chartPortInfoMenu);
  EXPECT_NE(n.chartInfoRequest, nd.chartInfoRequest);
  const CHART_HOOKS& c = CHART_hooks();
  EXPECT_EQ(c.T_NAV_vSelectCGLake, &T_NAV_vSelectCGLake);
  EXPECT_EQ(c.T_NAV_vCursorToAisPoint, &T_NAV_vCursorToAisPoint);
}

// The live-mapping task's entries: the card task's close before an unmount,
// the navigation task's ice mark and simulation track, each handed to the task.
TEST_F(Wiring, TheLiveMappingTaskTakesTheOtherTasksCalls) {
  EXPECT_EQ(CARD_hooks().closeLiveMapLog, &T_MAPWEAVER_LIVE_bCloseLog);
  EXPECT_EQ(NAV_hooks().iceModeRecord, &T_MAPWEAVER_LIVE_vIceModeRecord);
  EXPECT_EQ(NAV_hooks().setMWLSimulationPosition, &T_MAPWEAVER_LIVE_vSetMWLSimulationPosition);
}

// The card's snapshot search asks the store for a waypoint's point: a slot
// that holds a waypoint (of any kind) gives it, a free or group slot and an
// index past the table give none; without a card the cursor's thumbnail
// search finds no snapshot.
TEST_F(Wiring, SnapshotSearchReadsTheStoresWaypointPoints) {
  WAYPOINT* table = T_NAV_pWaypointTable();
  std::vector<WAYPOINT> saved(table, table + NAV_WAYPOINT_SLOTS);
  const struct {
    U8 kind;
    BOOLEAN found;
  } cases[] = {{NAV_SLOT_FREE, FALSE},
               {NAV_SLOT_WAYPOINT, TRUE},
               {NAV_SLOT_TEMPORARY_WAYPOINT, TRUE},
               {NAV_SLOT_MOB_WAYPOINT, TRUE},
               {NAV_SLOT_GROUP_HEADER, FALSE},
               {NAV_SLOT_GROUP_BODY, FALSE}};
  for (U32 index : {0u, 2999u}) {
    for (const auto& c : cases) {
      table[index] = WAYPOINT{};
      table[index].u8StatusBits = NAV_SLOT_u8MakeByte0(c.kind, FALSE, FALSE);
      table[index].pt = POINT{1234567, -7654321};
      POINT at{-1, -1};
      EXPECT_EQ(CARD_hooks().getWaypointPosition(index, &at), c.found) << index << " kind " << int{c.kind};
      EXPECT_EQ(at.x, c.found ? 1234567 : -1) << index << " kind " << int{c.kind};
      EXPECT_EQ(at.y, c.found ? -7654321 : -1) << index << " kind " << int{c.kind};
    }
  }
  POINT at{-1, -1};
  EXPECT_EQ(CARD_hooks().getWaypointPosition(3000, &at), FALSE);
  EXPECT_EQ(CARD_hooks().getWaypointPosition(0, nullptr), FALSE);
  EXPECT_EQ(at.x, -1);
  char name[64] = "unchanged";
  BOOLEAN wrong = TRUE;
  EXPECT_EQ(NAV_hooks().findThumbnail(2999, name, sizeof name, &wrong), FALSE);
  EXPECT_STREQ(name, "unchanged");
  std::copy(saved.begin(), saved.end(), table);
}

// The perspective views' neighbours: the 3-D view's geometry and the 3-D
// chart task's tiles are the built ones.
TEST_F(Wiring, ChartPerspectiveNeighboursAreTheThreeDViewAndTask) {
  const CHART_HOOKS& h = CHART_hooks();
  EXPECT_EQ(h.T_CHART_3D_bIn3DView, &T_CHART_3D_bIn3DView);
  EXPECT_EQ(h.T_CHART_3D_vProjectPoint, &T_CHART_3D_vProjectPoint);
  EXPECT_EQ(h.T_CHART_3D_bClipLineTo3DView, &T_CHART_3D_bClipLineTo3DView);
  EXPECT_EQ(h.T_CHART_3D_vSetColor, &T_CHART_3D_vSetColor);
  EXPECT_EQ(h.T_CHART_3D_bDrawClippedLine, &T_CHART_3D_bDrawClippedLine);
  EXPECT_EQ(h.T_CHART_3D_vGetTilesInCurrentDataset, &T_CHART_3D_vGetTilesInCurrentDataset);
}

// The 3-D view geometry is built: the overlay projects, tests and clips
// through it.
TEST_F(Wiring, ChartOverlayThreeDGeometryEntriesAreTheViewGeometry) {
  EXPECT_EQ(CHARTOVERLAY_hooks().T_CHART_3D_vProjectPoint, &T_CHART_3D_vProjectPoint);
  EXPECT_EQ(CHARTOVERLAY_hooks().T_CHART_3D_bIn3DView, &T_CHART_3D_bIn3DView);
  EXPECT_EQ(CHARTOVERLAY_hooks().T_CHART_3D_bClipLineTo3DView, &T_CHART_3D_bClipLineTo3DView);
}

// The navigation task's menu actions open the two track appearance dialogs;
// the edit layer's editor hooks reach the track dialogs' operations, and
// leave what is no track dialog's to the defaults.
TEST_F(Wiring, TrackDialogsOpenFromTheNavigationTaskAndTakeTheirOperations) {
  test_support::init_service_tables();
  EXPECT_EQ(NAV_hooks().trackDefaultsSetup(), TRUE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_TRACK_DEFAULT);
  EXPECT_EQ(s_TrkEdit.bVisible, TRUE);
  EXPECT_EQ(NAVMANAGER_hooks().editorOperation(NAV_EDIT_OP_ET_VISIBILITY_UP), TRUE);
  EXPECT_EQ(s_TrkEdit.bVisible, FALSE);
  EXPECT_EQ(NAVMANAGER_hooks().editorOperation(NAV_EDIT_OP_NONE), FALSE);
  EXPECT_EQ(NAVMANAGER_hooks().editorOperation(NAV_EDIT_OP_ET_CANCEL), TRUE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(NAV_hooks().currentTrackAppearanceSetup(), TRUE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_CURRENT_TRACK_APPEARANCE);
  T_NAV_EDIT_vResetState();
  test_support::end_virtual_clock();
}

// The navigation task offers its keys to the edit layer first and closes it
// (card changes, the chart task's card slots, the end of navigation, the
// settings reset).
TEST_F(Wiring, EditLayerTakesTheNavigationKeysAndResets) {
  test_support::init_service_tables();
  EXPECT_EQ(NAV_hooks().editResetState, &T_NAV_EDIT_vResetState);
  EXPECT_EQ(NAV_hooks().editReset, &T_NAV_EDIT_vReset);
  EXPECT_NE(NAV_hooks().editHandleKeys, NAV_defaultHooks().editHandleKeys);
  MSG_KEY_CHANGE exitKey{};
  exitKey.key = KEY_BIT_EXIT;
  exitKey.state = KEY_DOWN;
  exitKey.count = 1;
  // No dialog: the key stays with the navigation task.
  EXPECT_EQ(NAV_hooks().editHandleKeys(&exitKey), FALSE);
  {
    MutexGuard lock(RES_NAV_EDIT);
    s_TrkSel = {};
    T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TRACK, nullptr, T_NAV_EDIT_vRender);
  }
  // The track list takes EXIT and closes.
  EXPECT_EQ(NAV_hooks().editHandleKeys(&exitKey), TRUE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  {
    MutexGuard lock(RES_NAV_EDIT);
    T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TRACK, nullptr, T_NAV_EDIT_vRender);
  }
  NAV_hooks().editResetState();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  test_support::end_virtual_clock();
}

// The manager's preview is the chart task's pop-up chart, which draws the
// manager's selected items through the navigation overlay's own drawing.
TEST_F(Wiring, PopupChartDrawsTheManagersPreviewAndItsSelectedItems) {
  EXPECT_EQ(NAVMANAGER_hooks().T_CHART_vEnableChartInPopupWindow, &T_CHART_vEnableChartInPopupWindow);
  EXPECT_EQ(NAVMANAGER_hooks().T_CHART_vDrawChartInPopupWindow, &T_CHART_vDrawChartInPopupWindow);
  EXPECT_EQ(CHART_hooks().T_NAV_vDrawChartTwrSelected, &T_NAV_vDrawChartTwrSelected);
  EXPECT_NE(CHART_defaultHooks().T_NAV_vDrawChartTwrSelected, &T_NAV_vDrawChartTwrSelected);
}

// The perspective views draw the navigation overlay and the heading scale
// through the overlay's own drawing.
TEST_F(Wiring, PerspectiveViewsDrawTheNavigationOverlayAndCompass) {
  EXPECT_EQ(CHART_hooks().T_NAV_vDrawHighwayOverlay, &T_NAV_vDrawHighwayOverlay);
  EXPECT_EQ(CHART_hooks().T_NAV_vDrawHighwayCompass, &T_NAV_vDrawHighwayCompass);
  EXPECT_NE(CHART_defaultHooks().T_NAV_vDrawHighwayOverlay, &T_NAV_vDrawHighwayOverlay);
  EXPECT_NE(CHART_defaultHooks().T_NAV_vDrawHighwayCompass, &T_NAV_vDrawHighwayCompass);
}

// The four depth-highlight band switches of the vector engine's interface,
// declared as its state header declares them: that header brings Qt, whose
// position-independent compile this program does not share.
extern std::atomic<BOOLEAN> m_bDepthHighlight1;
extern std::atomic<BOOLEAN> m_bDepthHighlight2;
extern std::atomic<BOOLEAN> m_bDepthHighlight3;
extern std::atomic<BOOLEAN> m_bDepthHighlight4;

// The navigation task's band switches reach the vector engine: band k stores
// its own byte; a band number outside 1 to 4 changes none.
TEST_F(Wiring, DepthHighlightBandsReachTheVectorEngine) {
  std::atomic<BOOLEAN>* const bands[4] = {&m_bDepthHighlight1, &m_bDepthHighlight2, &m_bDepthHighlight3,
                                          &m_bDepthHighlight4};
  BOOLEAN saved[4];
  for (int i = 0; i < 4; ++i) {
    saved[i] = bands[i]->load();
    bands[i]->store(TRUE);
  }
  EXPECT_NE(NAV_hooks().setDepthHighlight, NAV_defaultHooks().setDepthHighlight);
  for (U32 k = 1; k <= 4; ++k) {
    NAV_hooks().setDepthHighlight(k, FALSE);
    for (U32 j = 1; j <= 4; ++j) EXPECT_EQ(bands[j - 1]->load(), j == k ? FALSE : TRUE) << k << " " << j;
    NAV_hooks().setDepthHighlight(k, TRUE);
    EXPECT_EQ(bands[k - 1]->load(), TRUE);
  }
  for (U32 k : {0u, 5u}) {
    NAV_hooks().setDepthHighlight(k, FALSE);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(bands[j]->load(), TRUE) << k;
  }
  for (int i = 0; i < 4; ++i) bands[i]->store(saved[i]);
}

// The one place that connects the areas upward. Each area calls up only
// through its hook table (src/<area>/<area>_hooks.h); here each table is
// filled, entry by entry, with the function of the area above that serves
// it, or with the area's default where that subsystem is not built yet
// (under a "Not built" line). A subsystem that lands replaces its entries'
// defaults here; it never edits a lower area's defaults.
#include "app/wiring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app_main.h"
#include "accessory/accessory_hooks.h"
#include "accessory/t_btremote.h"
#include "accessory/u_zenlith_control_profile.h"
#include "app/roster.h"
#include "astro/CAstro.h"
#include "board/board_hooks.h"
#include "board/h_backlight.h"
#include "board/h_display.h"
#include "card/card_hooks.h"
#include "card/t_mmc_devices.h"
#include "card/t_mmc.h"
#include "card/t_mmc_list.h"
#include "card/t_mmc_playback.h"
#include "card/t_mmc_record.h"
#include "card/t_mmc_profile.h"
#include "card/t_mmc_update.h"
#include "chart/chart_hooks.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_info.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_select.h"
#include "chart/t_chart_view.h"
#include "chart/t_nav_info.h"
#include "chart/t_chart_task.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "chart/t_html.h"
#include "chart/t_html_fileio.h"
#include "chart/t_chart_3d_view.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal.h"
#include "fishspot/u_cfs.h"
#include "chartoverlay/t_nav_ais_menu.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_chart_menus.h"
#include "chartoverlay/t_nav_chart_settings.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "chartoverlay/t_nav_live_map_menus.h"
#include "chartoverlay/t_nav_overlay.h"
#include "chartoverlay/t_nav_highway_overlay.h"
#include "chartoverlay/t_nav_info_boxes.h"
#include "chartoverlay/t_nav_popup_selected.h"
#include "graphics/g_color.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "inlinetest/inlinetest_hooks.h"
#include "lakechart/cl_render.h"
#include "livemap/livemap_hooks.h"
#include "livemap/t_mapweaver_live.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_render.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_socialdatamng.h"
#include "livemap/u_sonarbottomtype.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_marks.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route_travel.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_small.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_tick.h"
#include "navdata/nav_icons.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/t_nav_data_export.h"
#include "navdata/t_nav_data_import.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "navdata/u_poly.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "nmea/ais/t_nmea_ais.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea_device.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_gpsview.h"
#include "nmea/t_nmea_out.h"
#include "nmea/t_nmea_ports.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/runtime_hooks.h"
#include "sonar/s_depthalarm.h"
#include "sonar/s_detect.h"
#include "sonar/s_synthsim.h"
#include "sonar/s_transducer_chirp.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"
#include "sonar/sonar_hooks.h"
#include "sonar/t_n_ping_imaging.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_view.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "ui/t_view_capture.h"
#include "ui/u_menu.h"
#include "ui/ui_hooks.h"
#include "unit/t_alarm_timer.h"
#include "unit/t_info.h"
#include "unit/t_startup.h"
#include "unit/u_movinand.h"
#include "unit/t_info_layers.h"
#include "unit/unit_hooks.h"
#include "vendorkit/vendor_kit.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

// ---- runtime: the process entry, the backlight ----
// The NVRAM task hands the display task's mailbox to the backlight set-up.
void setup_backlight(U32 u32Mailbox) { H_BACKLIGHT_vSetup(static_cast<MBOX>(u32Mailbox)); }

void wire_runtime() {
  static const RUNTIME_HOOKS table = {
      .vDumpServiceTables = APP_vDumpServiceTables,
      .vSetupBacklight = setup_backlight,
  };
  RUNTIME_vSetHooks(&table);
}

// ---- board: graphics, the chart vendor's kit, the chart task, unit conversion ----
COLOR* color_table() { return gCOLOR_pcolColorTable; }
void icon_palette(COLOR* palette) { G_ICON_vSetIconPalette(palette); }

void wire_board() {
  static const BOARD_HOOKS table = {
      .pcolColorTable = color_table,
      .vSetIconPalette = icon_palette,
      .vChartCacheInit = U_CHART_CACHE_vInit,
      .vVendorSetup = VENDOR_KIT_vSetup,
      .vInitImageToolkit = T_CHART_3D_vInitImageToolkit,
      .dSpeedToInternal = U_CONVERT_dKnotsToInternalSpeed,
  };
  BOARD_vSetHooks(&table);
}

// ---- vendorkit: the chart-file cache, the chart task's memory, polygon
// clipping and the Mercator-metre conversions ----
ERRORCODE degrees_to_metres(double lat, double lon, POINT* pPt) {
  const POSITION pos{lat, lon};
  return nv_DegrToMeter(&pos, pPt);
}
ERRORCODE metres_to_degrees(const POINT* pPt, double* pLat, double* pLon) {
  POSITION pos{};
  const ERRORCODE e = nv_MeterToDegr(pPt, &pos);
  *pLat = pos.lat;
  *pLon = pos.lon;
  return e;
}

void wire_vendorkit() {
  const VENDORKIT_HOOKS& d = VENDORKIT_defaultHooks();
  static const VENDORKIT_HOOKS table = {
      .ch2_ReadBlock = ch2_ReadBlock,
      .ch2_ReadByte = ch2_ReadByte,
      .ch2_ReadWord = ch2_ReadWord,
      .ch2_ReadLong = ch2_ReadLong,
      .ch_ReadBlock = ch_ReadBlock,
      .ch_ReadByte = ch_ReadByte,
      .ch_ReadWord = ch_ReadWord,
      .ch_GetChUDblWord = ch_GetChUDblWord,
      .ch_GetChSDblWord = ch_GetChSDblWord,
      .ch_ReadByteCache = ch_ReadByteCache,
      .ch_ReadWordCache = ch_ReadWordCache,
      .ch_GetChUDblWordCache = ch_GetChUDblWordCache,
      .ch_GetChSDblWordCache = ch_GetChSDblWordCache,
      .ch_ReadFloatCache = ch_ReadFloatCache,
      .ap_CheckFile = ap_CheckFile,
      .T_CHART_pvMalloc = d.T_CHART_pvMalloc,  // the kit asks no chart memory through it: the default
      .U_POLY_eClipSegment = U_POLY_eClipSegment,
      .nv_DegrToMeter = degrees_to_metres,
      .nv_MeterToDegr = metres_to_degrees,
      // The page toolkit reads the pilot book's page files on the cards.
      .pb_fileopen = pb_fileopen,
      .pb_fileclose = pb_fileclose,
      .pb_readbyte = pb_readbyte,
      .pb_readword = pb_readword,
      .pb_readlong = pb_readlong,
      .pb_readblock = pb_readblock,
  };
  VENDORKIT_vSetHooks(&table);
}

// ---- ui: readouts, navigation, unit conversion, the card's capture list,
// sonar menus, chart engine, start-up task ----
// The imaging-frequency line of the "Sonar" tab, gone while a recording plays.
void remove_imaging_frequency_menus() { U_MENU_bUnregisterMainMenuItem(&sonar_text::Imaging_Display_Frequency, &Sonar_Tab); }

// A Mercator-metre point as latitude and longitude in the chart datum and
// the position format of the settings.
void format_mercator_position(S32 s32X, S32 s32Y, char* sLatitude, char* sLongitude) {
  const POINT pt{s32X, s32Y};
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  double lat = pos.lat;
  double lon = pos.lon;
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    WGS84_2_Datum(pos.lat, pos.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
  }
  U32 format = 6;
  H_DATABASE_bFetchU32(FOURCC("SIPF"), &format, nullptr, nullptr);
  U_NAV_vFormatPosition(D_POSITION_LAT, lat, sLatitude, static_cast<NAV_FORMAT_ENUM>(format), nCurrentLanguage(),
                        IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, lon, sLongitude, static_cast<NAV_FORMAT_ENUM>(format), nCurrentLanguage(),
                        IPS_SPACE);
}

void wire_ui() {
  static const UI_HOOKS table = {
      // The readouts (info task).
      .T_INFO_u32XOrigin = T_INFO_u32XOrigin,
      .T_INFO_bFCIDNonZero = T_INFO_bFCIDNonZero,
      .T_INFO_nBoxWidth_SonarView = T_INFO_nBoxWidth_SonarView,
      .T_INFO_nBoxWidth_TrackChartView = T_INFO_nBoxWidth_TrackChartView,
      .T_INFO_u8ConvertAlphaVector = T_INFO_u8ConvertAlphaVector,
      .T_INFO_u32GetVelmaroOverlayColor = T_INFO_u32GetVelmaroOverlayColor,
      .T_INFO_u32NavigationBarHeight = T_INFO_u32NavigationBarHeight,
      // The navigation task's views (the current pane) and its go-to menu flag.
      .T_NAV_bIsMyInstrumentView = T_NAV_bIsMyInstrumentView,
      .T_NAV_bIsMyBirdsEyeCursorView = [](LAYER_ID layer) { return T_NAV_bIsMyBirdsEyeCursorView(layer, UNKNOWN_SPLIT); },
      .T_NAV_vUnRegisterSnapshotPreviewLayer = T_NAV_vUnRegisterSnapshotPreviewLayer,
      .T_NAV_vClearGoToMenu = T_NAV_vClearGoToMenu,
      .T_NAV_pcCopyRoute = [](U32 u32Index, MENU_NAV_SLOT slot) { return T_NAV_pcMenuCopyRoute(u32Index, slot); },
      .T_NAV_pcCopyWaypoint =
          [](U32 u32Index, MENU_NAV_SLOT slot, const ICON** ppIcon) {
            return T_NAV_pcMenuCopyWaypoint(u32Index, slot, ppIcon);
          },
      .T_NAV_vGoToWaypointInMenu = T_NAV_vGoToWaypointInMenuKey,
      .T_NAV_bGPSDetected = T_NAV_bGPSDetected,
      // The navigation manager window.
      .T_NAV_GROUP_vShutdown = T_NAV_GROUP_vShutdown,
      // The unit-conversion tables.
      .dConvertFromInternal = dConvertFromInternal,
      .dConvertToInternal = dConvertToInternal,
      // The card task's capture list and playback.
      .T_MMC_u32ThumbNailsInList = T_MMC_u32ThumbNailsInList,
      .T_MMC_eFindFirstThumbNail = T_MMC_eFindFirstThumbNail,
      .T_MMC_eFindLastThumbNail = T_MMC_eFindLastThumbNail,
      .T_MMC_eFindFirstThumbNailImage = T_MMC_eFindFirstThumbNailImage,
      .T_MMC_eFindLastThumbNailImage = T_MMC_eFindLastThumbNailImage,
      .T_MMC_eFindNextThumbNail = T_MMC_eFindNextThumbNail,
      .T_MMC_eFindPreviousThumbNail = T_MMC_eFindPreviousThumbNail,
      .T_MMC_eFindNextThumbNailImage = T_MMC_eFindNextThumbNailImage,
      .T_MMC_eFindPreviousThumbNailImage = T_MMC_eFindPreviousThumbNailImage,
      .T_MMC_eFindLatestThumbnail = T_MMC_eFindLatestThumbnail,
      .T_MMC_bOpenPlaybackFile = [](BOOLEAN bOpen, const char* pcName) { return T_MMC_bOpenPlaybackFile(pcName, bOpen); },
      // The sonar's transducer menus.
      .S_TRANSDUCER_vUpdateChirpFreqMenu = S_TRANSDUCER_vUpdateChirpFreqMenu,
      .S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu = S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu,
      .S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu = S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu,
      .S_TRANSDUCER_vUpdateChirpImaging360FreqMenu = S_TRANSDUCER_vUpdateChirpImaging360FreqMenu,
      .S_TRANSDUCER_vRemoveImagingFrequencyMenus = remove_imaging_frequency_menus,
      // The readouts' time text and the navigation data's position text.
      .T_INFO_vFormatTime = T_INFO_vFormatTime,
      .U_NAV_vFormatMercatorPosition = format_mercator_position,
      // The navigation task's MARK: a waypoint at the boat or the cursor
      // (the capture review passes MARK on while recording).
      .T_NAV_vHandleMarkKey = T_NAV_vHandleMarkKey,
      // The chart-source switch's point-of-sale picture.
      .U_CHART_GENERIC_vSetPOSMode = U_CHART_GENERIC_vSetPOSMode,
      // The in-house engine source's basemap version and update progress.
      .U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber = U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber,
      .U_CHART_GENERIC_u32GetUpdateMapdataPercent = U_CHART_GENERIC_u32GetUpdateMapdataPercent,
      // The start-up task's quick set-up.
      .T_STARTUP_vRemoveQuickConfigMenu = T_STARTUP_vRemoveQuickConfigMenu,
      // The start-up task's splash behind the store demo.
      .T_STARTUP_vRegisterSplashScreen = T_STARTUP_vRegisterSplashScreen,
      .T_STARTUP_vUnRegisterSplashScreen = T_STARTUP_vUnRegisterSplashScreen,
  };
  UI_vSetHooks(&table);
}

// ---- navdata: the navigation task, the group manager and the AIS pool ----
void wire_navdata() {
  static const NAVDATA_HOOKS table = {
      // The navigation task's cursor waypoint and its waypoint menus.
      .updateCursorWaypoint = [](U16 nIndex) { T_NAV_vUpdateCursorWaypoint(nIndex); },
      .unregisterLastWaypointMenu = T_NAV_vUnregister_Last_Waypoint_Menu,
      // The navigation task's patterns and the route it navigates.
      .removeTargetNow = T_NAV_vRemoveTargetNow,
      .removeGridNow = T_NAV_vRemoveGridNow,
      .updateCursorToWaypointMenuRegistration = T_NAV_vUpdateCursorToWaypointMenuRegistration,
      .unregisterLastSavedRouteMenu = T_NAV_vUnregister_Last_Saved_Route_Menu,
      .getCurrentRoute = T_NAV_pGetCurrentRoute,
      .updateCurrentRouteArray = T_NAV_vUpdateCurrentRouteArray,
      // The manager's automatic names, its counters kept for EXIT.
      .defaultWaypointName = T_NAV_GROUP_pGetDefaultWaypointName,
      .defaultWaypointNameForUnicode = T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE,
      // The manager's identical-waypoint search and its copy of an item
      // linked across the shared and locked sides.
      .findWaypoint = T_NAV_GROUP_u16FindWaypoint,
      .copyContentForAddLink = T_NAV_GROUP_u16CopyContentForAddLink,
      // The navigation task's note with its own time-out.
      // The navigation manager window: its note, its state and its list.
      .setNavUIRawNoteWithTimeout = T_NAV_GROUP_vSetNavUIRawNoteWithTimeout,
      .keepInputStateMode = T_NAV_GROUP_vKeepInputStateMode,
      .refreshManagerData = T_NAV_GROUP_vRefreshData,
      // The AIS target pool.
      .scanAisPoints = T_NMEA_bScanAisPoints,
      .aisTargetPosition = T_NMEA_bAisTargetPosition,
      // The card task's folder choice for the export.
      .deviceMakeDirectory = T_MMC_pcDeviceMakeDirectory,
      // The navigation manager window's selection handed over for export.
      .exportSelectedDataItems = T_NAV_GROUP_vExportSelectedDataItems,
      // The navigation manager window back to browsing.
      .returnToBrowseState = T_NAV_GROUP_vReturnToBrowseState,
      // The navigation task's notes and its waypoint-visibility update.
      .setNavUINote = T_NAV_vSetNavUINote,
      .activateUpdateHideStatus = T_NAV_vActivateUpdateHideStatus,
      .setNavUIRawNote = T_NAV_ALARM_vSetNavUIRawNote,
      // The navigation manager window lists the store again.
      .refreshDirectory = T_NAV_GROUP_vRefreshDirectory,
      .updateGroupNameCounter = T_NAV_GROUP_vUpdateGroupNameCounter,
  };
  NAVDATA_vSetHooks(&table);
}

// ---- sonar: history, card, live depth mapping, depth alarm, readouts,
// start-up task, simulator, imaging cycles and the sonar's own
// stages not built yet ----
// The sonar views register the readouts' instrument layer with their
// overlays.
DRAW_FUNCTION* sonar_view_readouts() { return &T_INFO_vDrawInfoLayer_Instrumentation_SonarView; }

// The sonar history's side of the sonar's table.
BOOLEAN history_present() { return TRUE; }
void lookup_stamps(BOOLEAN bReverse, U32 au32Stamps[NUMBER_OF_BEAMS]) {
  T_N_HISTORY_vLookupColumnPingTimeStamps(bReverse, au32Stamps);
}
BOOLEAN composite_di_mode() { return s_bCompositeDIMode.load(); }
void add_columns(U32 u32NumColumns, BEAM beam, U32 u32Transducer) {
  T_N_HISTORY_vAddColumns(u32NumColumns, beam, static_cast<U8>(u32Transducer));
}
BOOLEAN sonar_cursor_view(LAYER_ID layer) { return T_N_HISTORY_bIsMyCursorView(layer, HISTORY_SPLIT_CURRENT); }
// The fishing-mode actions, the bottom zoom's reset and the cursor.
MENU_FUNCTION_PTR history_menu_action(SONAR_HISTORY_ACTION eAction) {
  switch (eAction) {
    case HISTORY_ACTION_ICE_FISHING:
      return T_N_HISTORY_vActionIceFishing;
    case HISTORY_ACTION_OPEN_WATER:
      return T_N_HISTORY_vActionOpenWater;
    case HISTORY_ACTION_RESET_BOTTOM_ZOOM:
      return T_N_HISTORY_vResetBottomZoom;
    case HISTORY_ACTION_SHOW_CURSOR:
      return T_N_HISTORY_vShowCursor;
    default:
      return nullptr;
  }
}
// The card's playback reader behind the ping task's and the playback
// reader's calls.
void close_playback_files() { T_MMC_bOpenPlaybackFile(nullptr, FALSE); }
U32 read_recorded_ping(PING_DESCRIPTOR* pPing, U32* pu32DelayMs, U32 u32Mode, BOOLEAN* pbSeek) {
  S32 delay = 0;
  const U32 result = T_MMC_u32ReadPingFromMMC(pPing, &delay, u32Mode, pbSeek);
  if (pu32DelayMs != nullptr) *pu32DelayMs = delay > 0 ? static_cast<U32>(delay) : 0;
  return result;
}
void seek_recorded_pings(const U32 au32Stamps[NUMBER_OF_BEAMS]) {
  S32 stamps[NUMBER_OF_BEAMS];
  for (U32 i = 0; i < NUMBER_OF_BEAMS; ++i) stamps[i] = static_cast<S32>(au32Stamps[i]);
  T_MMC_vSeekPingsInPlaybackFile(stamps);
}

// The gain setting "SACG" is whole decibels.
void set_bt_gain(S32 s32GainDb) { SetBTGain(static_cast<double>(s32GainDb)); }

void wire_sonar() {
  const SONAR_HOOKS& d = SONAR_defaultHooks();
  static const SONAR_HOOKS table = {
      // The sonar history: its task, column path, playback support,
      // ping-mode choice and the full-screen 2D view.
      .historyPresent = history_present,
      .publishSelectedTransducer = d.publishSelectedTransducer,
      .selectPingMode = vSelectPingMode,
      .prepareForPlayback = T_N_HISTORY_vPrepareForPlayback,
      .setReverseScroll = T_N_HISTORY_vSetReverseScroll,
      .lookupColumnPingTimeStamps = lookup_stamps,
      .displayedLowerRangeInFeet = T_N_HISTORY_u32GetDisplayedLowerRangeInFeet,
      .lowerRangeForDisplay = T_N_HISTORY_fGetLowerRangeForDisplay,
      .compositeDIMode = composite_di_mode,
      .historyDrawFunction = T_N_HISTORY_pDrawFunction,
      .historyMenuAction = history_menu_action,
      .addColumns = add_columns,
      .reverseScrollForMode = T_N_HISTORY_bReverseScrollForMode,
      // The card's recordings and playback.
      .openSonarFiles = T_MMC_bOpenSonarMMCFiles,
      .saveRawData = T_MMC_vSaveRawDataToMMC,
      .closeSonarFiles = T_MMC_vCloseSonarMMCFiles,
      .drawErrorMessage = T_MMC_vDrawErrorMessage,
      .closePlaybackFiles = close_playback_files,
      .readPing = read_recorded_ping,
      .seekPings = seek_recorded_pings,
      .cleanupDatabaseAfterPlayback = T_MMC_vCleanupDatabaseAfterPlayback,
      // The live map's bottom-type estimator ("ITWE", "ITVE").
      .btUpdate = BTUpdate,
      .invalidBtData = InvalidBtData,
      .setBtGain = set_bt_gain,
      .getBottomHardness = bGetBtBHValue,
      .getVegetation = bGetBtVegValue,
      // The depth alarm.
      .compareDepthAgainstAlarm = S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint,
      // The readouts of the sonar views: the instrument layer.
      .sonarViewReadouts = sonar_view_readouts,
      // The start-up task's answer of the transducer detection.
      .isSonarTransducerDetected = T_STARTUP_bIsSonarTransducerDetected,
      // The sonar simulator and the imaging ping cycles.
      .synthesizeReturn = S_SYNTHSIM_bSynthesizeReturn,
      .vexaImagingCycle = vPerformVexaImagingPing,
      .sideImagingCycle = vPerformSideScanPing,
      // The depth alarms.
      .initDepthAlarms = S_DEPTHALARM_vInitDepthAlarms,
  };
  SONAR_vSetHooks(&table);
}

// ---- unit: readouts, tones and alarms, start-up ----
ERC start_task(TASK id) { return ROSTER_eStart(id); }
MENU_FUNCTION timer_menu_action(ALARM_TIMER_ACTION eAction) {
  return eAction == ALARM_TIMER_ACTION_SETUP ? T_ALARM_vInitTimer : T_ALARM_vStartTimer;
}
// The large icon of a waypoint's icon number; an icon number past the table,
// or one whose picture is not drawn, shows the first icon.
const ICON* waypoint_icon(U32 u32Waypoint) {
  const U8 icon = T_NAV_u8GetWaypointIcon(u32Waypoint);
  const ICON* picture = icon < NAV_ICON_COUNT ? g_NAV_Icons_Large[icon] : nullptr;
  return picture != nullptr ? picture : g_NAV_Icons_Large[0];
}

// The readouts ask for the chart-source mode as a number.
U32 chart_source_mode() { return U_CHART_GENERIC_eGetChartSourceMode(); }

// The big-digit views' time row: the info boxes' large time in the row.
void large_time_row(BITMAP* pBitmap, POINT* pptCorner, U32 nLang, S32 nWidth, S32 nHeight) {
  IBRF_vRenderTimeOnlyVexaInfoBox(pBitmap, pptCorner, nLang, nWidth > 0 ? static_cast<U32>(nWidth) : 0,
                                  nHeight > 0 ? static_cast<U32>(nHeight) : 0);
}

// ---- The almanac for the readouts: days as time_t, times back as UTC seconds ----
// The unit's zone is UTC: the day is the UTC date of nDay, and the almanac
// answers in UTC (time zone 0).

constexpr time_t kDaySeconds = 86400;

struct UtcDay {
  U32 year = 0;
  U32 month = 0;
  U32 day = 0;
  time_t midnight = 0;
};

bool utc_date(time_t nDay, UtcDay* pDay) {
  struct tm parts {};
  if (gmtime_r(&nDay, &parts) == nullptr) return false;
  pDay->year = static_cast<U32>(parts.tm_year + 1900);
  pDay->month = static_cast<U32>(parts.tm_mon + 1);
  pDay->day = static_cast<U32>(parts.tm_mday);
  pDay->midnight = nDay - (parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec);
  return true;
}

time_t midnight_of(U32 u32Year, U32 u32Month, U32 u32Day) {
  struct tm parts {};
  parts.tm_year = static_cast<int>(u32Year) - 1900;
  parts.tm_mon = static_cast<int>(u32Month) - 1;
  parts.tm_mday = static_cast<int>(u32Day);
  return timegm(&parts);
}

// The almanac gives hours and minutes of the day; the rise is placed so
// that the middle of the daylight after it falls within 12 hours of the
// position's mean noon on that date, and the set follows the rise (at the
// same hour and minute: a whole day of sun).
BOOLEAN almanac_sun_times(double dLatitude, double dLongitude, time_t nDay, time_t* pnSunrise, time_t* pnSunset) {
  UtcDay d;
  if (!utc_date(nDay, &d)) return FALSE;
  U32 riseHr = 0;
  U32 riseMin = 0;
  U32 setHr = 0;
  U32 setMin = 0;
  U32 nextHr = 0;
  U32 nextMin = 0;
  if (ASTRO_bGetSunriseSunsetTimes(dLatitude, dLongitude, d.year, d.month, d.day, 0.0, &riseHr, &riseMin, &setHr,
                                   &setMin, &nextHr, &nextMin) == FALSE) {
    return FALSE;
  }
  const time_t riseOfDay = static_cast<time_t>(riseHr) * 3600 + riseMin * 60;
  const time_t setOfDay = static_cast<time_t>(setHr) * 3600 + setMin * 60;
  time_t daylight = ((setOfDay - riseOfDay) % kDaySeconds + kDaySeconds) % kDaySeconds;
  if (daylight == 0) daylight = kDaySeconds;
  const time_t noon = d.midnight + 43200 - static_cast<time_t>(std::lround(dLongitude * 240.0));
  time_t rise = d.midnight + riseOfDay;
  while (rise + daylight / 2 >= noon + 43200) rise -= kDaySeconds;
  while (rise + daylight / 2 < noon - 43200) rise += kDaySeconds;
  *pnSunrise = rise;
  *pnSunset = rise + daylight;
  return TRUE;
}

// The moon does not depend on the position: the almanac's cached one
// serves (the sunrise call before it made it for the boat).
BOOLEAN almanac_next_moon_phase(time_t nDay, U32* pu32Phase, time_t* pnDate) {
  UtcDay d;
  if (!utc_date(nDay, &d)) return FALSE;
  U32 phase = 0;
  U32 nextMonth = 0;
  U32 nextDay = 0;
  ASTRO_bGetNextMoonPhase(0.0, 0.0, d.year, d.month, d.day, 0.0, &phase, &nextMonth, &nextDay);
  if (nextMonth < 1 || nextMonth > 12 || nextDay < 1 || nextDay > 31) return FALSE;
  // The almanac gives month and day: the first such date on or after nDay's.
  time_t date = midnight_of(d.year, nextMonth, nextDay);
  if (date < d.midnight) date = midnight_of(d.year + 1, nextMonth, nextDay);
  // The readout's icons run from new moon (0) through full moon (4) to new
  // moon again (8): octant n is icon n - 1.
  if (phase < CAstroInfo::AstroQuadrumNewMoon || phase > CAstroInfo::AstroQuadrumWaningCrescent) return FALSE;
  *pu32Phase = phase - 1;
  *pnDate = date;
  return TRUE;
}

BOOLEAN almanac_date_tomorrow(time_t /*nDay: the cached computation's*/, time_t* pnTomorrow) {
  U32 year = 0;
  U32 month = 0;
  U32 day = 0;
  if (ASTRO_bGetDateTomorrow(&day, &month, &year) == FALSE) return FALSE;
  *pnTomorrow = midnight_of(year, month, day);
  return TRUE;
}

// The info boxes' forms: signed fields, the same entries.
BOOLEAN info_box_sun_times(double dLatitude, double dLongitude, S32 nYear, S32 nMonth, S32 nDay, double dTimeZone,
                           S32* pnRiseHour, S32* pnRiseMinute, S32* pnSetHour, S32* pnSetMinute, S32* pnNextRiseHour,
                           S32* pnNextRiseMinute) {
  U32 v[6] = {};
  if (ASTRO_bGetSunriseSunsetTimes(dLatitude, dLongitude, static_cast<U32>(nYear), static_cast<U32>(nMonth),
                                   static_cast<U32>(nDay), dTimeZone, &v[0], &v[1], &v[2], &v[3], &v[4],
                                   &v[5]) == FALSE) {
    return FALSE;
  }
  S32* const out[6] = {pnRiseHour, pnRiseMinute, pnSetHour, pnSetMinute, pnNextRiseHour, pnNextRiseMinute};
  for (int i = 0; i < 6; ++i) *out[i] = static_cast<S32>(v[i]);
  return TRUE;
}

BOOLEAN info_box_moon_dates(double dLatitude, double dLongitude, S32 nYear, S32 nMonth, S32 nDay, double dTimeZone,
                            S32* pnNewMonth, S32* pnNewDay, S32* pnFullMonth, S32* pnFullDay, S32* pnFirstMonth,
                            S32* pnFirstDay, S32* pnLastMonth, S32* pnLastDay) {
  U32 v[8] = {};
  if (ASTRO_bGetMoonPhaseDates(dLatitude, dLongitude, static_cast<U32>(nYear), static_cast<U32>(nMonth),
                               static_cast<U32>(nDay), dTimeZone, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                               &v[7]) == FALSE) {
    return FALSE;
  }
  S32* const out[8] = {pnNewMonth, pnNewDay, pnFullMonth, pnFullDay, pnFirstMonth, pnFirstDay, pnLastMonth, pnLastDay};
  for (int i = 0; i < 8; ++i) *out[i] = static_cast<S32>(v[i]);
  return TRUE;
}

void wire_unit() {
  const UNIT_HOOKS& d = UNIT_defaultHooks();
  static const UNIT_HOOKS table = {
      // ---- Readouts (info task) ----
      // The alarm task's countdown timer.
      .T_ALARM_vCheckTimer = T_ALARM_vCheckTimer,
      // The waypoint store's names, for D_WAYPOINT readouts and the
      // destination tab.
      .T_NAV_vCopyWaypointName = T_NAV_vCopyWaypointName,
      // ---- Tones and alarms: the countdown timer ----
      .alarmTimerMenuAction = timer_menu_action,
      .alarmTimerSetupOpen = T_ALARM_bTimerSetupOpen,
      .alarmTimerHandleKey = T_ALARM_bHandleTimerKey,
      .alarmTimerLoad = T_ALARM_vLoadTimer,
      .alarmTimerStop = T_ALARM_vStopTimer,
      // ---- Start-up ----
      // The task roster.
      .startTask = start_task,
      // The ADC task, from the roster.
      .startAdcTask = start_task,
      // The sonar's transducer detection and the coprocessor link.
      .transducerConnected = S_DETECT_bTransducerConnected,
      .coprocInitialize = d.coprocInitialize,
      // The internal flash's state text: the default reads the flash.
      .flashStateText = d.flashStateText,
      // The in-house engine source's basemap build text and version.
      .chartDataNumber = []() -> const char* { return U_CHART_GENERIC_pcGetTovrineDataCurrentSoftwareNumber(); },
      .chartDataVersion = U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber,
      // ---- Instrument layers ----
      // The sonar history's cursor views (in the current pane) and the
      // trolling probe's data menu.
      .T_N_HISTORY_bIsMyCursorView = sonar_cursor_view,
      .T_N_HISTORY_bIsVelmaroDataEnabled = T_N_HISTORY_bIsVelmaroDataEnabled,
      // The navigation task's chart cursor panes (the current pane).
      .T_NAV_bIsMyChartCursorView = [](LAYER_ID layer) { return T_NAV_bIsMyChartCursorView(layer, UNKNOWN_SPLIT); },
      // The navigation task's man overboard.
      .T_NAV_bIsMOBInProgress = T_NAV_bIsMOBInProgress,
      // The waypoint table's icons.
      .T_NAV_pWaypointIcon = waypoint_icon,
      // The navigation manager window.
      .T_NAV_GROUP_bIsWPMWindowUp = T_NAV_GROUP_bIsWPMWindowUp,
      // The navigation info boxes' large time and AM/PM marker (of a UTC
      // time on the user's clock).
      .IBRF_vRenderTimeOnlyVexaInfoBox = large_time_row,
      .IBRF_vAddAmPm = IBRF_vAppendAmPmOfTime,
      // The almanac, for the ice stack's sun and moon lines.
      .ASTRO_bGetSunriseSunsetTimes = almanac_sun_times,
      .ASTRO_bGetNextMoonPhase = almanac_next_moon_phase,
      .ASTRO_bGetDateTomorrow = almanac_date_tomorrow,
      // The chart-source switch's mode.
      .T_CHART_u32SourceMode = chart_source_mode,
      // The chart image cache's buffer, which the flash maintenance borrows.
      .T_CHART_vpAlloc = T_CHART_vpAlloc,
      // The chart's layer switches and SLAY, which a restored profile completes.
      .T_CHART_LAYER_vSetupDatabaseItems = T_CHART_LAYER_vSetupDatabaseItems,
  };
  UNIT_vSetHooks(&table);
}

// ---- nmea: receiver set-up, device sentences, the port state machine,
// AIS, the GPS diagnostic view and its readout layer, the remote control,
// the navigation task ----
DRAW_FUNCTION* info_track_chart_draw() { return T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView; }
BOOLEAN card_volume_kb(U32 u32Slot, U32* pu32TotalKB, U32* pu32FreeKB) {
  VOL_INFO info{};
  if (T_MMC_bGetVolumeInfoFromDeviceIndex(u32Slot, &info) == FALSE) return FALSE;
  *pu32TotalKB = info.u32TotalKB;
  *pu32FreeKB = info.u32FreeKB;
  return TRUE;
}

void wire_nmea() {
  static const NMEA_HOOKS table = {
      // Receiver identification and set-up, the device sentences and the
      // port state machine.
      .gpsDetected = T_NMEA_vGPSDetected,
      .setupSentences = T_NMEA_vSetupSentences,
      .setupUBloxSentences = T_NMEA_vSetupUBloxSentences,
      .transmitUBloxInitialization = T_NMEA_vTransmitUBloxInitialization,
      .transmitNavmanInitialization = T_NMEA_vTransmitNavmanInitialization,
      .parseDongleSentence = T_NMEA_vParseDongleSentence,
      .parseDeviceSentence = T_NMEA_bParseDeviceSentence,
      .handleTimer = T_NMEA_vHandleTimer,
      .changeBaudRate = T_NMEA_vChangeBaudRate,
      // The NMEA 0183 output.
      .handleTransmit = T_NMEA_vHandleTransmit,
      // The AIS target list keeps its selection when a target is dropped.
      .deleteTargetListIndex = T_NAV_vDeleteTargetListIndex,
      // The GPS diagnostic view and the readouts' track chart layer.
      .parseSatelliteDetails = T_NMEA_vParseSatelliteDetails,
      .diagnosticViewDraw = T_NMEA_pDiagnosticViewDraw,
      .infoTrackChartDraw = info_track_chart_draw,
      // The remote-control task.
      .postRemote = T_BTREMOTE_vPost,
      // The AIS menu, registered on the first AIS sentence.
      .setupAISMenuItems = T_NAV_vSetupAISMenuItems,
      // The navigation task's views.
      .isMyChartView = T_NAV_bIsMyChartView,
      .isMyBirdsEyeView = T_NAV_bIsMyBirdsEyeView,
      // The readouts and the card task, for the GPS diagnostic view.
      .formatTime = T_INFO_vFormatTime,
      .formatDistance = T_INFO_vFormatDistance,
      .xOrigin = T_INFO_u32XOrigin,
      .findMMCSlot = T_MMC_vFindMMCSlot,
      .readMMCCardType = T_MMC_eReadMMCCardType,
      .getVolumeInfoFromDeviceIndex = card_volume_kb,
  };
  NMEA_vSetHooks(&table);
}

// ---- sonarview: the sonar history's stages not built yet (ping-mode
// choice, key check, circular flasher, sonar cursor) ----
U32 downrigger_device_id(U32 u32Label) {
  return static_cast<U32>(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel(static_cast<S32>(u32Label) + '0'));
}
BOOLEAN downrigger_connected(U32 u32DeviceId) {
  return U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(static_cast<jsonDeviceId>(u32DeviceId));
}
FOURCHARID downrigger_mapped_item(U32 u32DeviceId, FOURCHARID accessoryItem) {
  return U_ZENLITH_CONTROL_PROFILE_fcidGetMappedControlHeadDbItem(accessoryItem, static_cast<jsonDeviceId>(u32DeviceId));
}

void wire_sonarview() {
  static const SONARVIEW_HOOKS table = {
      // The ping-mode choice of the sonar history.
      .selectPingMode = vSelectPingMode,
      // The keys of the sonar views and the sonar cursor.
      .checkKeysForView = T_N_HISTORY_vViewKeysChanged,
      // The circular flasher (its cursor and zoom state are the keys' own).
      .circularFlasherSetup = T_N_HISTORY_vCircularFlasherSetup,
      .flasherCursorOn = T_N_HISTORY_bFlasherCursorOn,
      // The sonar cursor.
      .recomputeCursorDepth = vUpdateCursorDepthHorizScroll,
      // The card task's playback: the end fill is done.
      .setEndFillDone = T_MMC_vSetEndFillDone,
      // The keys of the sonar views; the flasher's reset is the keys' own.
      .handleKey = T_N_HISTORY_vHandleKeyChange,
      .resetFlasher = T_N_HISTORY_vResetFlasher,
      // The navigation task's chart and bird's-eye views.
      .isMyChartView = T_NAV_bIsMyChartView,
      .isMyBirdsEyeView = T_NAV_bIsMyBirdsEyeView,
      // The downrigger control profile's queries (the view's label n is
      // the profile's label character '0' + n).
      .controlProfileDeviceId = downrigger_device_id,
      .controlProfileDeviceConnected = downrigger_connected,
      .controlProfileMappedItem = downrigger_mapped_item,
      // The navigation task's cursor distance and bearing.
      .updateCursorDistAndBearing = T_NAV_vUpdateCursorDistAndBearing,
  };
  SONARVIEW_vSetHooks(&table);
}

// ---- card: the card's own parts not built yet, the internal-flash image,
// live depth mapping, the navigation data's card import and exports, the
// chart engine, the capture review ----
// The card task names its slot unsigned; the import keeps it as the store's slot.
void import_nav_data(U32 u32Slot) { T_NAV_DATA_vImportFromMMC(static_cast<S32>(u32Slot)); }

void wire_card() {
  static const CARD_HOOKS table = {
      // The profile file and the software update check of a new card.
      .checkProfile = T_MMC_vCheckProfile,
      .updateFlash = T_MMC_vUpdateFlash,
      // The sonar recorder.
      .closeSonarFiles = T_MMC_vCloseSonarMMCFiles,
      // The snapshot and recording list.
      .invalidateThumbnails = T_MMC_vInvalidateThumbNailList,
      // The internal-flash maintenance a card may carry, checked at each mount.
      .updateMoviNAND = [](U32 u32Slot) { return U_MOVINAND_bUpdateMoviNAND(static_cast<int>(u32Slot)); },
      // The live-mapping task files its active log before the cards unmount
      // (handed to the task, waited for).
      .closeLiveMapLog = T_MAPWEAVER_LIVE_bCloseLog,
      // The navigation data's card exports.
      .exportAllNavData = T_NAV_DATA_vExportAllTracksWaypointsRoutes,
      .exportSelectedNavData = T_NAV_DATA_vExportSelectedTracksWaypointsRoutes,
      .importNavData = import_nav_data,
      // The in-house engine source's basemap update (in the card task's child).
      .updateTovrineEmbeddedData = U_CHART_GENERIC_u32UpdateTovrineEmbeddedData,
      // The capture review of the view task.
      .setSRViewState = T_VIEW_vSetSRViewState,
      .snapshotSaveComplete = T_VIEW_vSnapshotSaveComplete,
      .recordingSaveComplete = T_VIEW_vRecordingSaveComplete,
      .deleteComplete = T_VIEW_vDeleteComplete,
      .deleteAllComplete = T_VIEW_vDeleteAllComplete,
      // The navigation task's marks and views.
      .handleNamedMarkWithIcon = T_NAV_vHandleNamedMarkWithIcon,
      .isMyChartView = [](S32 s32View) { return T_NAV_bIsMyChartView(static_cast<LAYER_ID>(s32View)); },
      .isMyBirdsEyeView = [](S32 s32View) { return T_NAV_bIsMyBirdsEyeView(static_cast<LAYER_ID>(s32View)); },
      .handleMark = T_NAV_vHandleMark,
      // The store's point of a slot that holds a waypoint.
      .getWaypointPosition = [](U32 u32Index, POINT* pPosition) -> BOOLEAN {
        if (u32Index >= NAV_WAYPOINT_SLOTS || pPosition == nullptr) return FALSE;
        WAYPOINT w{};
        T_NAV_vCopyWaypoint(u32Index, &w);
        if (NAV_SLOT_bIsWaypoint(w.u8StatusBits) == FALSE) return FALSE;
        T_NAV_vCopyWaypointPoint(u32Index, pPosition);
        return TRUE;
      },
      // The sonar history: its clearing before playback and the columns' ping times.
      .historyPrepareForPlayback = T_N_HISTORY_vPrepareForPlayback,
      .historyLookupColumnPingTimeStamps = lookup_stamps,
      // The navigation task's notes.
      .setNavUIRawNote = T_NAV_ALARM_vSetNavUIRawNote,
  };
  CARD_vSetHooks(&table);
}

// ---- nav: the navigation parts still to come, lake chart, live depth
// mapping, manager window, edit dialogs, snapshots ----
// The view task's load of a screenshot into a display page of its own,
// without waiting (the card task fills it; the preview shows what arrived).
// The caller frees the page and the header.
BITMAP* request_snapshot_image(const char* pName) {
  BITMAP* image = nullptr;
  if (T_VIEW_bRequestSnapshotImage(&image, pName, 0) != FALSE) return image;
  if (image != nullptr) {
    if (image->pBuffer != nullptr) H_DISPLAY_vFreeDisplayBuffer(image->pBuffer);
    H_MEMORY_vFree(image);
  }
  return nullptr;
}

// The panes the navigation task registers: the chart views' pane, the
// bird's-eye (3-D chart) pane, the pilot book's pane and the bird's-eye data
// boxes; the info boxes' renderers, which the task stores as the values of
// their box items (the data-box column calls them as box renderers); every
// other drawing as the defaults have it.
DRAW_FUNCTION* nav_draw_function(NAV_DRAW eDraw) {
  if (eDraw == NAV_DRAW_CHART) return T_CHART_vDrawChartView;
  if (eDraw == NAV_DRAW_PILOT_BOOK) return T_HTML_vDrawHtmlView;
  if (eDraw == NAV_DRAW_CHART_3D) return T_CHART_3D_vDrawDirarova;
  if (eDraw == NAV_DRAW_BIG_DIGITS) return T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews;
  if (INFO_BOX_RENDERING_FUNCTION box = T_NAV_INFOBOX_pfnRenderer(eDraw)) {
    return reinterpret_cast<DRAW_FUNCTION*>(reinterpret_cast<void*>(box));
  }
  return NAV_defaultHooks().drawFunction(eDraw);
}

void wire_nav() {
  static const NAV_HOOKS table = {
      // The go-to menus' run-system entries, the defaults.
      .menuAction = T_NAV_vMenuAction,
      .setDefaultSettings = T_NAV_vSetDefaultSettings,
      // The boat simulator.
      .initSimulation = T_NAV_vInitSimulation,
      .restartSimulatorPattern = T_NAV_vRestartSimulatorPattern,
      .handleNewData = T_NAV_vHandleNewData,
      // The keys and the cursor.
      .handleKeys = T_NAV_vHandleKeyChange,
      // The navigation user interface of a detected receiver.
      .handleGPSDetected = T_NAV_vHandleGPSDetected,
      .cursorStop = T_NAV_vCursorStop,
      // Route travel and the route hot menus.
      .routesUnderCursorSlot = T_NAV_s32RoutesUnderCursorSlot,
      .unregisterRoutesUnderCursorMenu = T_NAV_vUnregister_Routes_Under_Cursor_Menu,
      .registerRoutesUnderCursorMenu = T_NAV_vRegister_Routes_Under_Cursor_Menu,
      .travelRoute = T_NAV_vTravelRoute,
      // The lake-chart library's depth-label unit.
      .clSetUnitType = [](U32 u32Type) { ClSetUnitType(static_cast<int>(u32Type)); },
      // The live map's shared-tile inventory, forgotten when the task starts.
      .clearSocialData = U_SOCIALDATAMNG_s32ClearSocialData,
      // The live-mapping task's simulation track (handed to the task).
      .setMWLSimulationPosition = T_MAPWEAVER_LIVE_vSetMWLSimulationPosition,
      // The navigation manager window's note count-down.
      .handleUpdateNAVUITimer = T_NAV_vHandleUpdateNAVUITimer,
      // The navigation manager's visible-waypoint table.
      .checkWaypointInVisibleGroup = T_NAV_GROUP_vCheckWaypointInVisibleGroup,
      // The navigation manager window: its shutdown, whether it is open, its list.
      .groupShutdown = T_NAV_GROUP_vShutdown,
      .groupWindowExist = []() -> U32 { return T_NAV_GROUP_vWindowExist() != FALSE ? 1u : 0u; },
      .groupRefreshDirectory = T_NAV_GROUP_vRefreshDirectory,
      .defaultRouteName = T_NAV_GROUP_pGetDefaultRouteName,
      // The edit layer closes its dialog (card changes, end of navigation,
      // the chart task's card slots).
      .editResetState = T_NAV_EDIT_vResetState,
      // The edit layer's track appearance dialogs (they always open).
      .currentTrackAppearanceSetup = []() -> BOOLEAN {
        T_NAV_EDIT_vCurrentTrackAppearanceSetup();
        return TRUE;
      },
      .trackDefaultsSetup = []() -> BOOLEAN {
        T_NAV_EDIT_vTrackDefaultsSetup();
        return TRUE;
      },
      // The snapshot taken at a waypoint, by the card's list: its full name
      // (none when it does not fit the room) and whether it has the wrong size.
      .findThumbnail = [](U16 u16Waypoint, char* pName, U32 u32Room, BOOLEAN* pbWrongSize) -> BOOLEAN {
        const THUMBNAIL_HEADER_TYPE* found = T_MMC_pFindThumbNailInListByLocation(u16Waypoint);
        if (found == nullptr || pName == nullptr || strnlen(found->sName, sizeof found->sName) >= u32Room) return FALSE;
        std::snprintf(pName, u32Room, "%s", found->sName);
        if (pbWrongSize != nullptr) *pbWrongSize = found->bWrongSizeThumbnail;
        return TRUE;
      },
      // The capture review's full-size image and its preview frame.
      .requestSnapshotImage = request_snapshot_image,
      .drawSnapshotPreviewBorder = T_VIEW_vDrawSnapshotPreviewBorder,
      // The hot menus' "Edit": the manager's waypoint and route dialogs.
      .editSpecifiedWaypoint = T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup,
      .editSpecifiedRoute = T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup,
      // The navigation manager window removes every link to a waypoint.
      .deleteAllInstancesFromGroup = T_NAV_GROUP_vDeleteAllInstancesFromGroup,
      // The edit layer's point list: no confirmation; networked points,
      // track ends and the position fly-out allowed.
      .selectTWRPointSetup = [](const ARRAY_OF_STRING_PTRS* pTitle, void (*pfChosen)(ST_POINT_TYPE_INDEX* p)) {
        return T_NAV_EDIT_bSelectTWRPointSetup(pfChosen, nullptr, pTitle, TRUE, TRUE, TRUE);
      },
      // The edit layer's AIS target list and CPA/TCPA limits.
      .aisTargetListSetup = T_NAV_vAisTargetListSetup,
      .aisLimitsSetup = T_NAV_EDIT_vAisLimitsSetUp,
      // The go-to menus and the AIS menu's state.
      .goToCommon = T_NAV_vHandleGoTo_Common,
      .activateGoToMenu = T_NAV_vActivateGoToMenu,
      .goToCursorPosition = T_NAV_vHandleGoTo_GoToCursorPosition,
      .aisMenusRegistered = T_NAV_bIsAISAvailable,
      // The edit layer's open dialog takes the keys first.
      .editHandleKeys =
          [](const MSG_KEY_CHANGE* pMsg) -> BOOLEAN {
            if (pMsg == nullptr) return FALSE;
            MSG_KEY_CHANGE key = *pMsg;
            return T_NAV_EDIT_bHandleKeys(&key);
          },
      // The navigation manager window's keys.
      .groupHandleKeys = T_NAV_GROUP_bHandleKeys,
      // The chart-object information window's keys.
      .chartInfoHandleKeys = T_NAV_INFO_bHandleKeys,
      // The edit layer's waypoint list, without confirmation.
      .selectWaypointSetup = [](void (*pfChosen)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pTitle,
                                BOOLEAN bNetworked) {
        return T_NAV_EDIT_bSelectWaypointSetup(pfChosen, nullptr, pTitle, bNetworked);
      },
      // A new mark is visible in the manager's table at once.
      .setWaypointVisible = [](U16 u16Index) { T_NAV_GROUP_vSetWaypointVisible(u16Index); },
      // The navigation manager window highlights the new mark.
      .setCurrentHighlight = T_NAV_GROUP_vSetCurrentHighlight,
      .selectWaypointIconForMark = T_NAV_GROUP_vSelectWaypointIconForMark,
      .selectWaypointIconForVesselMark = T_NAV_GROUP_vSelectWaypointIconForVesselMark,
      // The chart-source switch.
      .isChartTovrine = U_CHART_GENERIC_bIsChartTovrine,
      .isChartShoalcraft = U_CHART_GENERIC_bIsChartShoalcraft,
      // The chart information task and its window.
      .chartPortInfoMenu = [](POINT ptMM, POSITION pos) { T_CHART_INFO_vHandlePortInfoMenu(&ptMM, &pos); },
      .chartInfoRequest = [](POINT ptMM, POSITION pos) { T_CHART_INFO_vRequest(&ptMM, &pos); },
      .chartInfoSetup = T_NAV_INFO_vSetup,
      // The map offset's change throws the chart images away.
      .chartReRenderAll = T_CHART_vReRenderAll,
      // The fishing-data lake list of the card slots.
      .isCatchSignalCard = U_CFS_bIsCatchSignalCard,
      .loadCatchSignalLakeList =
          [](U32 u32Slots) { return U_CFS_bLoadLakeList(static_cast<CFS_CARD_LOCATION>(u32Slots)); },
      // The live-mapping task's ice mark (handed to the task).
      .iceModeRecord = T_MAPWEAVER_LIVE_vIceModeRecord,
      // The chart settings and live-map menus of the navigation overlay.
      .chartSettings = T_NAV_vChartSettings,
      // The minimum and maximum depth settings kept a slider step apart.
      .adjustRange = T_NAV_vAdjustRange,
      // The chart task's panes (2-D, 3-D, pilot book) and the navigation
      // info boxes' big digits and renderers.
      .drawFunction = nav_draw_function,
      // The edit layer closes and its sort order goes back to Name.
      .editReset = T_NAV_EDIT_vReset,
      // The navigation manager window.
      .groupReset = T_NAV_GROUP_vReset,
      .chartInfoReset = T_NAV_INFO_vReset,
      // The navigation manager window: a new waypoint, and its opening.
      .groupHandleNewData =
          [] {
            MESSAGE_NEW_DATA msg{};
            msg.FourCharId = FOURCC("CLWC");
            T_NAV_GROUP_vHandleNewData(&msg);
          },
      .groupSetup =
          []() -> BOOLEAN {
            T_NAV_GROUP_vSetup();
            return TRUE;
          },
      .waypointSettingsSetup =
          []() -> BOOLEAN {
            T_NAV_GROUP_vWaypointSettings_Setup();
            return TRUE;
          },
      .qvVectorCardAvailable = T_CHART_bQVVectorCardAvailable,
      .qvLegacyCardAvailable = T_CHART_bQVLegacyCardAvailable,
      .registerMapPickerMenuItem = T_CHART_vCallRegisterMapPickerMenuItem,
      // The chart selection lists: open, and their clean-up.
      .chartSelectUp = T_CHART_SELECT_bIsLayerListUp,
      .chartSelectCleanUp = T_CHART_SELECT_vCleanUp,
      // The chart layer list rebuilt from the downloadable layers of the
      // eligible slots.
      .setupMapPicker =
          [](BOOLEAN b0, BOOLEAN b1, BOOLEAN* pChosen0, BOOLEAN* pChosen1, BOOLEAN* pCfs0, BOOLEAN* pCfs1) {
            U_CHART_GENERIC_vSetupMapPicker(b0 != FALSE ? 1U : 0U, b1 != FALSE ? 1U : 0U, pChosen0, pChosen1, pCfs0,
                                            pCfs1);
          },
      // A whole card appended to the chart layer list as a new grouping.
      .addChartCard = [](S32 s32Type, U32 u32Slot) {
        U_CHART_GENERIC_vAddCard(static_cast<SC_MAP_CARD_TYPE>(s32Type), u32Slot);
      },
      // The lake-chart layer choice of both panes back to its start values.
      .resetLayerIndices = T_CHART_vResetLayerIndices,
      // The chart layer list's grouping of an entry (0 outside the list).
      .groupingFromIndex = U_CHART_GENERIC_u32GetGroupingFromIndex,
      // The lake-chart lake list reloaded, then its records.
      .lakeListRecords = []() -> S32 {
        U_CHART_GENERIC_bLoadSCLakeList();
        return static_cast<S32>(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0));
      },
      // The vector engine's four depth-highlight bands (one byte each, read
      // at its next render; no lock). Another band number changes nothing.
      .setDepthHighlight =
          [](U32 u32Range, BOOLEAN bOn) {
            switch (u32Range) {
              case 1: vSetDepthHighlight1(bOn); break;
              case 2: vSetDepthHighlight2(bOn); break;
              case 3: vSetDepthHighlight3(bOn); break;
              case 4: vSetDepthHighlight4(bOn); break;
              default: break;
            }
          },
      // The live map drawn again on both chart panes.
      .liveMapRegenerate = T_NAV_vLiveMapRegenerate,
      // The navigation task has removed the fishing-spot menu's keys and
      // layer: the menu is marked closed. With the search marked unavailable
      // its result is cleared, unless the menu was still up.
      .catchSignalReset =
          [](BOOLEAN bAvailable) {
            if (bAvailable == FALSE && T_CATCH_SIGNAL_bMenuIsUp() == FALSE) Cfs_ClearSearchResult();
            T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(FALSE);
          },
  };
  NAV_vSetHooks(&table);
}

// ---- inlinetest: the chart task and the live map it stops ----
void wire_inlinetest() {
  static const INLINETEST_HOOKS table = {
      // The chart task's stop, under the chart-cache lock and the mutexes
      // its comment lists; the live-mapping task's acknowledged stop.
      .stopChartTask = T_CHART_vStopChartTask,
      .stopLiveMap = T_MAPWEAVER_LIVE_vShutdown,
  };
  INLINETEST_vSetHooks(&table);
}

// ---- accessory: the chart task the wireless remote asks about ----
void wire_accessory() {
  static const ACCESSORY_HOOKS table = {
      // The chart-source switch and the chart task's declutter.
      .isChartShoalcraft = U_CHART_GENERIC_bIsChartShoalcraft,
      .isChartTovrine = U_CHART_GENERIC_bIsChartTovrine,
      .chartDeclutter = T_CHART_vChartDeclutter,
  };
  ACCESSORY_vSetHooks(&table);
}

// ---- chart: the navigation overlay, the live map, the fishing spots and
// the 3-D chart task (the chart sources are the chart area's own) ----
void wire_chart() {
  static const CHART_HOOKS table = {
      // The fishing-data lake list behind the lake-list queries.
      .U_CFS_u32NumberOfRecords = U_CFS_u32NumberOfRecords,
      .U_CFS_bIsRecordValid = U_CFS_bIsRecordValid,
      .U_CFS_pGetLakeName = U_CFS_pGetLakeName,
      // The navigation overlay's scale-bar rows.
      .T_NAV_pGetScaleBarLengths = T_NAV_pGetScaleBarLengths,
      // The live map's colour bar beside the scale bar.
      .T_NAV_bWillRenderMWLColorBar = T_NAV_bWillRenderMWLColorBar,
      // The chart layer list asks the fishing-spot search about a slot's card.
      .U_CFS_bIsCatchSignalCard = U_CFS_bIsCatchSignalCard,
      // The navigation overlay over the chart panes.
      .T_NAV_vDrawChartOverlay = T_NAV_vDrawChartOverlay,
      // The selected items over the pop-up chart.
      .T_NAV_vDrawChartTwrSelected = T_NAV_vDrawChartTwrSelected,
      // The live depth map on the chart panes.
      .T_NAV_vRenderMWL = T_NAV_vRenderMWL,
      // The live map's recording switch and its deferred re-centre on the chart.
      .U_LIVEMAPPER_bIsRecordingOn = U_LIVEMAPPER_bIsRecordingOn,
      .U_LIVEMAPPER_vUpdateChartCenterPosition = U_LIVEMAPPER_vUpdateChartCenterPosition,
      .U_MAPGENERATOR_bSetMwlUpdated =
          []() -> BOOLEAN {
            U_MAPGENERATOR_bSetMwlUpdated();
            return TRUE;
          },
      // The fishing-spot search result drawn into the chart images.
      .Cfs_bRenderOverlay = Cfs_bRenderOverlay,
      .T_Cfs_vRenderCfsOverlay =
          [](NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 cx, S32 cy, S32 left, S32 bottom, S32 right, S32 top,
             S32* ps32SequenceNo) {
            (void)T_Cfs_vRenderCfsOverlay(pNVI, pBitmap, cx, cy, left, bottom, right, top, ps32SequenceNo);
          },
      // The navigation overlay's chart detail selector.
      .T_NAV_vRegisterChartDetailMenuItem = T_NAV_vRegisterChartDetailMenuItem,
      // The navigation overlay in perspective, the 3-D view's geometry and
      // the 3-D chart task's open dataset.
      .T_NAV_vDrawHighwayOverlay = T_NAV_vDrawHighwayOverlay,
      .T_NAV_vDrawHighwayCompass = T_NAV_vDrawHighwayCompass,
      .T_CHART_3D_bIn3DView = T_CHART_3D_bIn3DView,
      .T_CHART_3D_vProjectPoint = T_CHART_3D_vProjectPoint,
      .T_CHART_3D_bClipLineTo3DView = T_CHART_3D_bClipLineTo3DView,
      .T_CHART_3D_vSetColor = T_CHART_3D_vSetColor,
      .T_CHART_3D_bDrawClippedLine = T_CHART_3D_bDrawClippedLine,
      .T_CHART_3D_vGetTilesInCurrentDataset = T_CHART_3D_vGetTilesInCurrentDataset,
      // The chart-object information window: AIS seen, and the scroll mark
      // of the edit dialogs under its lines.
      .T_NAV_bIsAISAvailable = T_NAV_bIsAISAvailable,
      .T_NAV_vDrawScrollTab = T_NAV_vDrawScrollTab,
      // The chart information task: the fishing-data lake list of "Chart
      // Info" and the cursor onto the nearest AIS target.
      .T_NAV_vSelectCGLake = T_NAV_vSelectCGLake,
      .T_NAV_vCursorToAisPoint = T_NAV_vCursorToAisPoint,
  };
  CHART_vSetHooks(&table);
}

// ---- chartoverlay: the 3-D chart view and the navigation edit dialogs ----
// The loaded lake's name cut to the caller's buffer; loading and searching as
// the engine's status gives its loaded and search-finished flags.
void cfs_status(char* pLakeName, U32 u32NameSize, BOOLEAN* pbLoading, BOOLEAN* pbSearching) {
  char name[CFS_STATUS_NAME_BYTES] = {};
  BOOLEAN loaded = FALSE;
  BOOLEAN finished = FALSE;
  vGetCfsStatus(name, &loaded, nullptr, nullptr, &finished, nullptr, nullptr, nullptr);
  if (pLakeName != nullptr && u32NameSize > 0) {
    const std::size_t n = std::min<std::size_t>(std::strlen(name), u32NameSize - 1);
    std::memcpy(pLakeName, name, n);
    pLakeName[n] = '\0';
  }
  if (pbLoading != nullptr) *pbLoading = loaded;
  if (pbSearching != nullptr) *pbSearching = finished;
}

// The fishing-data lake list hands a signed index on; the edit layer's list
// calls back with the record number, which this keeps apart per list.
CG_LAKE_LIST_SELECT_FUNCTION s_pfCGLakeChosen = nullptr;
BOOLEAN select_cg_lake_list(CG_LAKE_LIST_SELECT_FUNCTION pSelect, MENU_TITLE pConfirmation, MENU_TITLE pTitle) {
  s_pfCGLakeChosen = pSelect;
  return T_NAV_EDIT_bSelectCGLakeListSetup(
      [](U32 nIndex) {
        if (s_pfCGLakeChosen != nullptr) s_pfCGLakeChosen(static_cast<S32>(nIndex));
      },
      pConfirmation, pTitle);
}

void wire_chartoverlay() {
  static const CHARTOVERLAY_HOOKS table = {
      // The 3-D chart task's last frame and the 3-D view's geometry.
      .T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = T_CHART_3D_bGetCopyOfActiveNVIAndDisplay,
      .T_CHART_3D_vProjectPoint = T_CHART_3D_vProjectPoint,
      .T_CHART_3D_bIn3DView = T_CHART_3D_bIn3DView,
      .T_CHART_3D_bClipLineTo3DView = T_CHART_3D_bClipLineTo3DView,
      // The navigation dialogs' name drawing and widths.
      .T_NAV_EDIT_vRenderWyptRteTrkName = T_NAV_EDIT_vRenderWyptRteTrkName,
      .T_NAV_EDIT_vRenderWyptRteTrkNameCopies = T_NAV_EDIT_vRenderWyptRteTrkNameCopies,
      .T_NAV_EDIT_u32GetWidthWaypointName = T_NAV_EDIT_u32GetWidthWaypointName,
      .T_NAV_EDIT_u32GetWidthChineseWypt = T_NAV_EDIT_u32GetWidthChineseWypt,
      // The frames of the live depth map's shared tiles.
      .U_SOCIALDATAMNG_bDisplayChartTiles = U_SOCIALDATAMNG_bDisplayChartTiles,
      .U_SOCIALDATAMNG_s32EnumerateChartTiles = U_SOCIALDATAMNG_s32EnumerateChartTiles,
      .U_SOCIALDATAMNG_u32GetNextChartTile = U_SOCIALDATAMNG_u32GetNextChartTile,
      // The live map's colour bar of a pane.
      .T_NAV_vRenderMWLColorBar = T_NAV_vRenderMWLColorBar,
      // The navigation manager's visible-waypoint table.
      .T_NAV_GROUP_bCheckWaypointIsInVisibleGroup = T_NAV_GROUP_bCheckWaypointIsInVisibleGroup,
      // The chart selection lists opened from the menus.
      .T_CHART_SELECT_vSetupMenuBase = T_CHART_SELECT_vSetupMenuBase,
      .T_CHART_SELECT_vSetupMenuOverlayMain = T_CHART_SELECT_vSetupMenuOverlayMain,
      .T_CHART_SELECT_vSetupMenuOverlayExpress = T_CHART_SELECT_vSetupMenuOverlayExpress,
      // The lake-chart source's lake list (list 0) and the fishing-data one.
      .U_CHART_GENERIC_nLakeListGetNumberOfRecords = [](S32 nList) -> S32 {
        return static_cast<S32>(U_CHART_GENERIC_nLakeListGetNumberOfRecords(static_cast<U32>(nList)));
      },
      // The edit layer's lake lists and the lake-chart lakes' positions.
      .T_NAV_EDIT_bSelectLakeListSetup = T_NAV_EDIT_bSelectLakeListSetup,
      .T_NAV_EDIT_bSelectCGLakeListSetup = select_cg_lake_list,
      .T_NAV_vCopyLakeListPoint = T_NAV_vCopyLakeListPoint,
      .T_CATCH_SIGNAL_vSetupCatchSignalMenu = T_CATCH_SIGNAL_vSetupCatchSignalMenu,
      // The fishing-spot engine and its lake list.
      .Cfs_IsLakeLoaded = Cfs_IsLakeLoaded,
      .vGetCfsStatus = cfs_status,
      .U_CFS_s32ExistingLakeIndex = U_CFS_s32ExistingLakeIndex,
      .U_CFS_bLoadLakeList = U_CFS_bLoadLakeList,
      // The almanac, for the sunrise and moon boxes.
      .ASTRO_bGetSunriseSunsetTimes = info_box_sun_times,
      .ASTRO_bGetMoonPhaseDates = info_box_moon_dates,
      // The live map's shared-tile inventory, for its layer menus.
      .U_SOCIALDATAMNG_bHasSocialData = U_SOCIALDATAMNG_bHasSocialData,
      // The live map's delete-and-refresh and its prompts (handed to the
      // live-mapping task).
      .U_LIVEMAPPER_vDeleteDataAndRefresh = T_MAPWEAVER_LIVE_vDeleteDataAndRefresh,
      .T_MAPWEAVER_LIVE_vAddMessage = T_MAPWEAVER_LIVE_vAddMessage,
      // Both panes' live-map pictures drawn again from the data.
      .T_NAV_vRebuildMWLOverlays = T_NAV_vRebuildMWLOverlays,
      // The chart information's "Nearest Target Vessel" entry.
      .T_CHART_INFO_vAddNearestTargetVessel = T_CHART_INFO_vAddNearestTargetVessel,
  };
  CHARTOVERLAY_vSetHooks(&table);
}

// ---- navmanager: the edit layer's editors ----
// Each editor takes the operations and states that are its own; what none
// takes goes to the defaults.
BOOLEAN editor_operation(NAV_EDIT_EDITOR_OP eOp) {
  if (T_NAV_EDIT_bTrackOperation(eOp) != FALSE) return TRUE;
  return NAVMANAGER_defaultHooks().editorOperation(eOp);
}

void editor_render(U32 u32State, BITMAP* pBitmap) {
  switch (u32State) {
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT:
      T_NAV_EDIT_vTrackRender(u32State, pBitmap);
      break;
    default:
      NAVMANAGER_defaultHooks().editorRender(u32State, pBitmap);
      break;
  }
}

// ---- navmanager: the chart task's pop-up chart of the manager's preview ----
void wire_navmanager() {
  static const NAVMANAGER_HOOKS table = {
      // The chart task's pop-up chart draws the preview.
      .T_CHART_vEnableChartInPopupWindow = T_CHART_vEnableChartInPopupWindow,
      .T_CHART_vDrawChartInPopupWindow = T_CHART_vDrawChartInPopupWindow,
      // The edit layer's editors: the track dialogs answer their own
      // operations and states (the waypoint and route editors are called
      // directly).
      .editorOperation = editor_operation,
      .editorRender = editor_render,
      // The lake-chart source's lake list (type 0) and the fishing-data one.
      .U_CHART_GENERIC_nLakeListGetNumberOfRecords = U_CHART_GENERIC_nLakeListGetNumberOfRecords,
      .U_CHART_GENERIC_bLakeListIsRecordValid = U_CHART_GENERIC_bLakeListIsRecordValid,
      .U_CHART_GENERIC_pcLakeListGetName = [](U32 nIndex, U32 u32Type) -> const char* {
        return U_CHART_GENERIC_pcLakeListGetName(nIndex, u32Type);
      },
      .U_CHART_GENERIC_bLakeListIsHiDef = U_CHART_GENERIC_bLakeListIsHiDef,
      .U_CHART_GENERIC_pcLakeListGetInfo1 = [](U32 nIndex) -> const char* {
        return U_CHART_GENERIC_pcLakeListGetInfo1(nIndex);
      },
      .U_CHART_GENERIC_pcLakeListGetInfo2 = [](U32 nIndex) -> const char* {
        return U_CHART_GENERIC_pcLakeListGetInfo2(nIndex);
      },
      .U_CHART_GENERIC_dLakeListGetLatitude = U_CHART_GENERIC_dLakeListGetLatitude,
      .U_CHART_GENERIC_dLakeListGetLongitude = U_CHART_GENERIC_dLakeListGetLongitude,
      .U_CHART_GENERIC_s32LakeListGetChartScale = U_CHART_GENERIC_s32LakeListGetChartScale,
  };
  NAVMANAGER_vSetHooks(&table);
}

// ---- livemap: the navigation overlay's live-map layer menus ----
// The log-path selection registers or removes the layer selector and the
// shared-tile borders item as the card it chose holds shared tiles or not.
void wire_livemap() {
  static const LIVEMAP_HOOKS table = {
      .T_NAV_vUpdateMapweaver_Live_LayerMenu = T_NAV_vUpdateMapweaver_Live_LayerMenu,
      .T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu = T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu,
  };
  LIVEMAP_vSetHooks(&table);
}

}  // namespace

void WIRING_vInstall() {
  wire_runtime();
  wire_board();
  wire_vendorkit();
  wire_ui();
  wire_navdata();
  wire_sonar();
  wire_nmea();
  wire_card();
  wire_unit();
  wire_sonarview();
  wire_nav();
  wire_inlinetest();
  wire_accessory();
  wire_chart();
  wire_chartoverlay();
  wire_navmanager();
  wire_livemap();
}

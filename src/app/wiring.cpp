// The one place that connects the areas upward. Each area calls up only
// through its hook table (src/<area>/<area>_hooks.h); here each table is
// filled, entry by entry, with the function of the area above that serves
// it, or with the area's default where that subsystem is not built yet
// (under a "Not built" line). A subsystem that lands replaces its entries'
// defaults here; it never edits a lower area's defaults.
#include "app/wiring.h"

#include "app/app_main.h"
#include "app/roster.h"
#include "board/board_hooks.h"
#include "board/h_backlight.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "navdata/navdata_hooks.h"
#include "navdata/u_convert.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea_device.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_ports.h"
#include "runtime/runtime_hooks.h"
#include "sonar/s_depthalarm.h"
#include "sonar/s_detect.h"
#include "sonar/s_synthsim.h"
#include "sonar/sonar_hooks.h"
#include "sonar/t_n_ping_imaging.h"
#include "ui/ui_hooks.h"
#include "unit/t_info.h"
#include "unit/t_startup.h"
#include "unit/t_info_layers.h"
#include "unit/unit_hooks.h"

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

// ---- board: graphics, the chart task, unit conversion ----
COLOR* color_table() { return gCOLOR_pcolColorTable; }
void icon_palette(COLOR* palette) { G_ICON_vSetIconPalette(palette); }

void wire_board() {
  const BOARD_HOOKS& d = BOARD_defaultHooks();
  static const BOARD_HOOKS table = {
      .pcolColorTable = color_table,
      .vSetIconPalette = icon_palette,
      .vChartCacheInit = d.vChartCacheInit,      // not built: the chart task's cache
      .vInitImageToolkit = d.vInitImageToolkit,  // not built: the 3-D chart view
      .dSpeedToInternal = U_CONVERT_dKnotsToInternalSpeed,
  };
  BOARD_vSetHooks(&table);
}

// ---- ui: readouts, navigation, unit conversion, capture
// review, chart engine, start-up task, store demo ----
void wire_ui() {
  const UI_HOOKS& d = UI_defaultHooks();
  static const UI_HOOKS table = {
      // The readouts (info task).
      .T_INFO_u32XOrigin = T_INFO_u32XOrigin,
      .T_INFO_bFCIDNonZero = T_INFO_bFCIDNonZero,
      // Not built: the navigation task and its manager window.
      .T_NAV_bIsMyInstrumentView = d.T_NAV_bIsMyInstrumentView,
      .T_NAV_bIsMyBirdsEyeCursorView = d.T_NAV_bIsMyBirdsEyeCursorView,
      .T_NAV_vUnRegisterSnapshotPreviewLayer = d.T_NAV_vUnRegisterSnapshotPreviewLayer,
      .T_NAV_vClearGoToMenu = d.T_NAV_vClearGoToMenu,
      .T_NAV_pcCopyRoute = d.T_NAV_pcCopyRoute,
      .T_NAV_pcCopyWaypoint = d.T_NAV_pcCopyWaypoint,
      .T_NAV_vGoToWaypointInMenu = d.T_NAV_vGoToWaypointInMenu,
      .T_NAV_bGPSDetected = d.T_NAV_bGPSDetected,
      .T_NAV_GROUP_vShutdown = d.T_NAV_GROUP_vShutdown,
      // The unit-conversion tables.
      .dConvertFromInternal = dConvertFromInternal,
      .dConvertToInternal = dConvertToInternal,
      // Not built: the capture review.
      .T_VIEW_vStopPlayback = d.T_VIEW_vStopPlayback,
      .T_VIEW_vResetViewScreenshot = d.T_VIEW_vResetViewScreenshot,
      // Not built: the chart engine.
      .U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber = d.U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber,
      .U_CHART_GENERIC_u32GetUpdateMapdataPercent = d.U_CHART_GENERIC_u32GetUpdateMapdataPercent,
      // The start-up task's quick set-up.
      .T_STARTUP_vRemoveQuickConfigMenu = T_STARTUP_vRemoveQuickConfigMenu,
      // Not built: the store demo.
      .T_POS_vUserActivity = d.T_POS_vUserActivity,
  };
  UI_vSetHooks(&table);
}

// ---- navdata: the navigation task, the group manager, the AIS pool and the
// data spaces' garbage collection (none built yet) ----
void wire_navdata() {
  const NAVDATA_HOOKS& d = NAVDATA_defaultHooks();
  static const NAVDATA_HOOKS table = {
      // Not built: the navigation task.
      .updateCursorWaypoint = d.updateCursorWaypoint,
      .unregisterLastWaypointMenu = d.unregisterLastWaypointMenu,
      .removeTargetNow = d.removeTargetNow,
      .removeGridNow = d.removeGridNow,
      .updateCursorToWaypointMenuRegistration = d.updateCursorToWaypointMenuRegistration,
      .unregisterLastSavedRouteMenu = d.unregisterLastSavedRouteMenu,
      .getCurrentRoute = d.getCurrentRoute,
      // Not built: the group manager.
      .defaultWaypointName = d.defaultWaypointName,
      .defaultWaypointNameForUnicode = d.defaultWaypointNameForUnicode,
      .findWaypoint = d.findWaypoint,
      // Not built: the AIS target pool.
      .scanAisPoints = d.scanAisPoints,
      .aisTargetPosition = d.aisTargetPosition,
      // Not built: the data spaces' garbage collection.
      .collectSpaceGarbage = d.collectSpaceGarbage,
  };
  NAVDATA_vSetHooks(&table);
}

// ---- sonar: history, card, live depth mapping, depth alarm, readouts,
// start-up task, simulator, imaging cycles and the sonar's own
// stages not built yet ----
// The sonar views register the readouts' instrument layer with their
// overlays.
DRAW_FUNCTION* sonar_view_readouts() { return &T_INFO_vDrawInfoLayer_Instrumentation_SonarView; }

void wire_sonar() {
  const SONAR_HOOKS& d = SONAR_defaultHooks();
  static const SONAR_HOOKS table = {
      // Not built: the sonar history.
      .historyPresent = d.historyPresent,
      .publishSelectedTransducer = d.publishSelectedTransducer,
      .selectPingMode = d.selectPingMode,
      .prepareForPlayback = d.prepareForPlayback,
      .setReverseScroll = d.setReverseScroll,
      .lookupColumnPingTimeStamps = d.lookupColumnPingTimeStamps,
      .displayedLowerRangeInFeet = d.displayedLowerRangeInFeet,
      .lowerRangeForDisplay = d.lowerRangeForDisplay,
      .compositeDIMode = d.compositeDIMode,
      .historyDrawFunction = d.historyDrawFunction,
      .historyMenuAction = d.historyMenuAction,
      .addColumns = d.addColumns,
      // Not built: the card's recordings and playback.
      .openSonarFiles = d.openSonarFiles,
      .saveRawData = d.saveRawData,
      .closeSonarFiles = d.closeSonarFiles,
      .drawErrorMessage = d.drawErrorMessage,
      .closePlaybackFiles = d.closePlaybackFiles,
      .readPing = d.readPing,
      .seekPings = d.seekPings,
      .cleanupDatabaseAfterPlayback = d.cleanupDatabaseAfterPlayback,
      // Not built: live depth mapping.
      .btUpdate = d.btUpdate,
      .invalidBtData = d.invalidBtData,
      .setBtGain = d.setBtGain,
      .getBottomHardness = d.getBottomHardness,
      .getVegetation = d.getVegetation,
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

void wire_unit() {
  const UNIT_HOOKS& d = UNIT_defaultHooks();
  static const UNIT_HOOKS table = {
      // ---- Readouts (info task) ----
      // Not built: the countdown timer alarm.
      .T_ALARM_vCheckTimer = d.T_ALARM_vCheckTimer,
      // Not built: the navigation task (no waypoint: the empty name).
      .T_NAV_vCopyWaypointName = d.T_NAV_vCopyWaypointName,
      // ---- Tones and alarms ----
      // Not built: the alarm task's countdown timer (sensors work).
      .alarmTimerMenuAction = d.alarmTimerMenuAction,
      .alarmTimerSetupOpen = d.alarmTimerSetupOpen,
      .alarmTimerHandleKey = d.alarmTimerHandleKey,
      .alarmTimerLoad = d.alarmTimerLoad,
      .alarmTimerStop = d.alarmTimerStop,
      // ---- Start-up ----
      // The task roster.
      .startTask = start_task,
      // Not built: the sensors (ADC task).
      .startAdcTask = d.startAdcTask,
      // The sonar's transducer detection and the coprocessor link.
      .transducerConnected = S_DETECT_bTransducerConnected,
      .coprocInitialize = d.coprocInitialize,
      // Not built: the flash maintenance, the chart engine.
      .flashStateText = d.flashStateText,
      .chartDataNumber = d.chartDataNumber,
      .chartDataVersion = d.chartDataVersion,
      // ---- Instrument layers ----
      // Not built: the sonar history's cursor views and trolling probe.
      .T_N_HISTORY_bIsMyCursorView = d.T_N_HISTORY_bIsMyCursorView,
      .T_N_HISTORY_bIsVelmaroDataEnabled = d.T_N_HISTORY_bIsVelmaroDataEnabled,
      // Not built: the navigation task, its manager window and the charts.
      .T_NAV_bIsMyChartCursorView = d.T_NAV_bIsMyChartCursorView,
      .T_NAV_bIsMOBInProgress = d.T_NAV_bIsMOBInProgress,
      .T_NAV_pWaypointIcon = d.T_NAV_pWaypointIcon,
      .T_NAV_GROUP_bIsWPMWindowUp = d.T_NAV_GROUP_bIsWPMWindowUp,
      // Not built: the navigation overlay's readout renderers.
      .IBRF_vRenderTimeOnlyVexaInfoBox = d.IBRF_vRenderTimeOnlyVexaInfoBox,
      .IBRF_vAddAmPm = d.IBRF_vAddAmPm,
      // Not built: tides and astronomy.
      .ASTRO_bGetSunriseSunsetTimes = d.ASTRO_bGetSunriseSunsetTimes,
      .ASTRO_bGetNextMoonPhase = d.ASTRO_bGetNextMoonPhase,
      .ASTRO_bGetDateTomorrow = d.ASTRO_bGetDateTomorrow,
      // Not built: the chart task.
      .T_CHART_u32SourceMode = d.T_CHART_u32SourceMode,
      .T_CHART_vpAlloc = d.T_CHART_vpAlloc,
      .T_CHART_LAYER_vSetupDatabaseItems = d.T_CHART_LAYER_vSetupDatabaseItems,
  };
  UNIT_vSetHooks(&table);
}

// ---- nmea: receiver set-up, device sentences, the port state machine,
// AIS, the GPS diagnostic view and its readout layer, the remote control,
// the navigation task ----
void wire_nmea() {
  const NMEA_HOOKS& d = NMEA_defaultHooks();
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
      // Not built: the NMEA 0183 output.
      .handleTransmit = d.handleTransmit,
      // Not built: the AIS target pool.
      .aisInitStruct = d.aisInitStruct,
      .aisDecodeVDM = d.aisDecodeVDM,
      .aisCalculateCollisionValue = d.aisCalculateCollisionValue,
      // Not built: the GPS diagnostic view and the readouts (info task).
      .parseSatelliteDetails = d.parseSatelliteDetails,
      .diagnosticViewDraw = d.diagnosticViewDraw,
      .infoTrackChartDraw = d.infoTrackChartDraw,
      // Not built: the remote-control task.
      .postRemote = d.postRemote,
      // Not built: the navigation task.
      .setupAISMenuItems = d.setupAISMenuItems,
      .isMyChartView = d.isMyChartView,
      .isMyBirdsEyeView = d.isMyBirdsEyeView,
  };
  NMEA_vSetHooks(&table);
}

}  // namespace

void WIRING_vInstall() {
  wire_runtime();
  wire_board();
  wire_ui();
  wire_navdata();
  wire_sonar();
  wire_nmea();
  wire_unit();
}

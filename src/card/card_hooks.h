// The card area's calls up and across: into the card's own parts that are
// not built yet (the update check, the profile file) and the snapshot list, the
// sonar recorder, into the navigation data's card import and exports, the
// internal-flash image check of the unit area, live depth mapping, the chart
// engine's embedded data, the capture review of the view task, the
// navigation task (a recording's start mark, the chart views) and the sonar
// history (playback).
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from CARD_defaultHooks() and restore the
// defaults (CARD_vSetHooks(nullptr)) when they end.
#pragma once

#include "runtime/types.h"
#include "ui/u_capture.h"


struct CARD_HOOKS {
  // ---- The card's own parts not built yet ----
  // The profile check of a newly mounted card (read "profile.txt"; rewrite
  // or adopt it when the card is writable). Default: nothing read.
  void (*checkProfile)(U32 u32Slot);
  // T_MMC_vUpdateFlash: the software update check of a card slot (0, 1) or
  // of the download folder (device 10). Default: no update offered.
  void (*updateFlash)(U32 u32Device);
  // T_MMC_vCloseSonarMMCFiles: stops a sonar recording. Default: nothing is
  // recorded, nothing to close.
  void (*closeSonarFiles)(BOOLEAN bRemove);
  // Marks the snapshot and recording list invalid after a card change or a
  // new capture (T_MMC_vInvalidateThumbNailList in the unit). Default:
  // nothing (no list is kept).
  void (*invalidateThumbnails)();

  // ---- Unit: the internal-flash image ----
  // U_MOVINAND_bUpdateMoviNAND: the internal-flash image check of a newly
  // inserted card. Default: FALSE (no image).
  BOOLEAN (*updateMoviNAND)(U32 u32Slot);

  // ---- Live depth mapping ----
  // U_LIVEMAPPER_bCloseLog: closes the active depth log. Default: FALSE (no
  // log open).
  BOOLEAN (*closeLiveMapLog)();

  // ---- Navigation data on the card ----
  // T_NAV_DATA_vExportAllTracksWaypointsRoutes: exports everything to the
  // card and clears "CSNE" when done. Default: nothing exported, one log
  // line, "CSNE" cleared (no export runs).
  void (*exportAllNavData)();
  // T_NAV_DATA_vExportSelectedTracksWaypointsRoutes. Default: nothing
  // exported, one log line.
  void (*exportSelectedNavData)();
  // T_NAV_DATA_vImportFromMMC: asks and imports a card's navigation data.
  // Default: nothing imported, one log line.
  void (*importNavData)(U32 u32Slot);

  // ---- Chart engine ----
  // U_CHART_GENERIC_u32UpdateTovrineEmbeddedData: replaces the in-house
  // chart data from a folder. Runs in a child process: it must not take a
  // lock or log. Default: 0 (no engine: nothing replaced).
  U32 (*updateTovrineEmbeddedData)(const char* pcFolder);

  // ---- Capture review (view task) ----
  // T_VIEW_vSetSRViewState. Default: SR_VIEW_THUMBNAILS ends a recording
  // ("CSRE" FALSE) and nothing is shown; other states nothing.
  void (*setSRViewState)(SR_VIEW_STATE eState);
  // The image browser's completion calls. Default: nothing (no browser).
  void (*snapshotSaveComplete)();
  void (*recordingSaveComplete)();
  void (*deleteComplete)();
  void (*deleteAllComplete)();

  // ---- Navigation task ----
  // T_NAV_vHandleNamedMarkWithIcon: a named waypoint with the icon at the
  // cursor or boat position (a recording's start mark); reports its position
  // and whether it was made (either output may be null). Default: no mark
  // (valid FALSE, one log line).
  void (*handleNamedMarkWithIcon)(const char acName[12], U8 u8Icon, POINT* pPosition, BOOLEAN* pbValid);
  // T_NAV_bIsMyChartView / T_NAV_bIsMyBirdsEyeView (view, or -3 for the
  // current one): playback then asks the view for a redraw of the boat.
  // Default: FALSE (no chart views).
  BOOLEAN (*isMyChartView)(S32 s32View);
  BOOLEAN (*isMyBirdsEyeView)(S32 s32View);
  // T_NAV_vHandleMark: a plain waypoint at the boat or cursor position (a
  // screen dump without a card). Default: no mark, one log line.
  void (*handleMark)();
  // The position (Mercator metres) of the waypoint of this index
  // (T_NAV_pGetWaypoint); FALSE when there is none. Default: FALSE (no
  // waypoints).
  BOOLEAN (*getWaypointPosition)(U32 u32Index, POINT* pPosition);

  // ---- Sonar history (playback) ----
  // T_N_HISTORY_vPrepareForPlayback: clears the history before playback
  // starts over. Default: nothing kept, nothing to clear.
  void (*historyPrepareForPlayback)();
  // T_N_HISTORY_vLookupColumnPingTimeStamps: per beam the ping time stamp of
  // the oldest (or next) column. Default: all 0 (no columns are kept).
  void (*historyLookupColumnPingTimeStamps)(BOOLEAN bReverse, U32 au32Stamps[5]);
  // T_NAV_ALARM_vSetNavUIRawNote: shows a ready-made text (in the current
  // language's form) as a navigation note. Default: one log line of the text.
  void (*setNavUIRawNote)(const char* pcText);
};

// The table in force (never null).
const CARD_HOOKS& CARD_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void CARD_vSetHooks(const CARD_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const CARD_HOOKS& CARD_defaultHooks();

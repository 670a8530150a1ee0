// The navigation task's calls into its own later parts (the database-change
// handler, the defaults, receiver detection, the go-to menus, route travel
// and the route hot menus: the unit wires them, the task's tests double them)
// and into the subsystems above it (lake-chart library, live depth mapping,
// navigation manager window, edit dialogs, the card task's snapshot list, the
// view task's capture review, the chart task and its panes, the chart
// settings menus, the vector engine, the fishing-spot overlay).
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NAV_defaultHooks() and restore the
// defaults (NAV_vSetHooks(nullptr)) when they end.
#pragma once

#include "graphics/g_bmp.h"
#include "navdata/nav_records.h"
#include "navdata/nv_math.h"
#include "nav/t_nav_alarm.h"
#include "runtime/h_database.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// The menu actions of later navigation parts (the go-to menu's entries,
// route travel, the cursor waypoint's edit and delete), served through
// `menuAction`. Cancel, skip and "Reset XTE" are active navigation's own
// and called directly; so are the hot menu's Go To, Target and Grid.
enum NAV_MENU_ACTION : U32 {
  NAV_GOTO_POSITION = 1,       // T_NAV_vGoToWaypointInMenu
  NAV_FORWARD_FROM_POINT = 2,  // T_NAV_vForwardFromPoint0..4
  NAV_REVERSE_FROM_POINT = 3,  // T_NAV_vReverseFromPoint0..4
  NAV_TRAVEL_FORWARD = 4,      // T_NAV_vTravelForwardRoute0..4
  NAV_TRAVEL_REVERSE = 5,      // T_NAV_vTravelReverseRoute0..4
  NAV_GOTO_NAV_DATA = 6,       // T_NAV_vHandleGoTo_NavData
  // The cursor waypoint's hot menu.
  NAV_EDIT_CURSOR_WAYPOINT = 7,    // T_NAV_vEditCursorWaypoint
  NAV_DELETE_CURSOR_WAYPOINT = 8,  // T_NAV_vDeleteCursorWaypoint
};

// The chart settings menus and live-map menus the navigation task asks the
// overlay's chart settings to build, take down or default, served through
// `chartSettings` (argument: what each names, else 0).
enum NAV_CHART_SETTINGS : U32 {
  NAV_CS_RAW_OR_MAP_DATA = 1,                // T_NAV_vRawOrMapData
  NAV_CS_CHART_OBJECT_DEFAULTS = 2,          // T_NAV_vSetChartObjectDefaults (force)
  NAV_CS_CONTOUR_LINES_DEFAULTS = 3,         // T_NAV_vSetDepthContourLinesDefaults (force)
  NAV_CS_DATA_SOURCE_DEFAULTS = 4,           // T_NAV_vSetDepthDataSourceDefaults (force)
  NAV_CS_SETUP_QV_CHART_MENUS = 5,           // T_NAV_vSetupQVChartMenus (enable)
  NAV_CS_SETUP_SHOALCRAFT_MENUS = 6,         // T_NAV_vSetupShoalcraftMenus (enable)
  NAV_CS_UPDATE_CHART_MENU = 7,              // T_NAV_vUpdateChartMenu
  NAV_CS_CHART_STYLE_MENUS = 8,              // T_NAV_vSetupChartStyleDependentMenus
  NAV_CS_SETUP_DEPTH_HIGHLIGHT_MENUS = 9,    // T_NAV_vSetupDepthHighlightMenus (on)
  NAV_CS_SHOW_DEPTH_HIGHLIGHT_MENUS = 10,    // T_NAV_vShowDepthHighlightMenus (range k)
  NAV_CS_HIDE_DEPTH_HIGHLIGHT_MENUS = 11,    // range k's colour, minimum and maximum taken down
  NAV_CS_SHOW_DEPTH_PALETTE_MENUS = 12,      // T_NAV_vShowDepthPaletteMenus (show)
  NAV_CS_SHOW_CONTOUR_LINES_MENUS = 13,      // T_NAV_vShowContourLinesMenus (show)
  NAV_CS_EDGE_MARK_SOURCE_MENUS = 14,        // T_NAV_vSetupEdgeMarkSourceMenus (on)
  NAV_CS_MWL_BOTTOM_OPTIONS_MENU = 15,       // T_NAV_vMWLBottomOptionsMenu
  NAV_CS_MWL_CONTOUR_INTERVALS_MENU = 16,    // T_NAV_vMWLContourIntervalsMenu
  NAV_CS_RESET_BASE_OVERLAY = 17,            // T_NAV_vResetBaseOverlaySelections
  NAV_CS_LOAD_CFS_LAKELIST = 18,             // T_NAV_vLoadCfsLakelist (bit 0, bit 1: fishing-data cards)
  NAV_CS_MWL_SAVE_LOCATIONS = 19,            // T_NAV_vAddMWLSaveLocationsMenu (bit 0, bit 1: slots)
  NAV_CS_MWL_FLOATING_MENUS = 20,            // T_NAV_vRegisterMWLFloatingMenus
  NAV_CS_MWL_RIGHT_CHART_FLOATING_MENUS = 21,  // T_NAV_vRegisterMWLRighChartFloatingMenus
  NAV_CS_SELECT_LAKE_LIST = 22,              // T_NAV_vSelectLakeListToCursorTo
  // Shown (argument 1) or taken down (0):
  NAV_CS_HIGHLIGHT_RANGE_SLIDERS = 23,     // floating "Highlight 1 Min" (873, SCRD), "Highlight 1 Max" (874, SCRQ)
  NAV_CS_SAFETY_DEPTH_SLIDER = 24,         // floating safety-depth slider (877, SCOZ)
  NAV_CS_BLUE_PALETTE = 25,                // "Blue Palette Colors" (305, SDZn of the preset)
  NAV_CS_RIGHT_TRANSPARENCY_SLIDER = 26,   // the right pane's floating "Transparency" (SART)
  NAV_CS_CHART_TAB_SAFETY_DEPTH = 27,      // safety-depth slider (308) on the chart tab
  NAV_CS_CHART_TAB_HIGHLIGHT_SLIDERS = 28,  // chart-tab sliders 311 (SM10) and 312 (SX10)
  // The chart-objects tab entries of one family, argument: the family's
  // letter ('A' navaid labels, light sectors and descriptions, 'G'
  // soundings filter, 'M' rock filter, 'W' POI labels) plus 256 when shown.
  NAV_CS_CHART_OBJECT_FAMILY = 29,
  // The live-map tab's bottom-type floating menus for a bottom type
  // (argument): "Bottom Type" (340, SABT), its transparency (341, SARV),
  // options (342).
  NAV_CS_BOTTOM_TYPE_MENUS = 30,
};

// Draw functions of the panes and boxes that belong to the areas above.
enum NAV_DRAW : U32 {
  NAV_DRAW_CHART = 1,          // T_CHART_vDrawChartView
  NAV_DRAW_CHART_3D = 2,       // T_CHART_3D_vDrawDirarova
  NAV_DRAW_PILOT_BOOK = 3,     // T_HTML_vDrawHtmlView
  NAV_DRAW_BIG_DIGITS = 4,     // T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews
  NAV_DRAW_BOX_POSITION = 5,   // IBRF_vRenderPositionInfoBox
  NAV_DRAW_BOX_TIME_DATE = 6,  // IBRF_vRenderTimeDateInfoBox
  NAV_DRAW_BOX_SUN = 7,        // IBRF_vRenderSunriseSunsetInfoBox
  NAV_DRAW_BOX_MOON = 8,       // IBRF_vRenderMoonPhaseInfoBox
  NAV_DRAW_BOX_TIME = 9,       // IBRF_vRenderTimeOnlyInfoBox
  NAV_DRAW_BOX_XTE_DTG = 10,   // IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox
  NAV_DRAW_BOX_TTG_SPEED = 11,  // IBRF_vRenderTimeToGoOverSpeedInfoBox
  NAV_DRAW_BOX_WPT_TTG = 12,   // IBRF_vRenderWayPointOverTimeToGoInfoBox
  NAV_DRAW_BOX_DTG_TTG = 13,   // IBRF_vRenderDistanceToGoOverTimeToGoInfoBox
  NAV_DRAW_BOX_DTG_ETA = 14,   // IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox
  NAV_DRAW_BOX_DTG_TTG_FINAL = 15,  // IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox
  NAV_DRAW_BOX_DTG_ETA_FINAL = 16,  // IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox
  NAV_DRAW_BOX_CMG_SMG = 17,   // IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox
  NAV_DRAW_BOX_TRK_CMG = 18,   // IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox
};
// The route slot of an action that has none.
inline constexpr U32 NAV_NO_ROUTE_SLOT = 0xFFFFFFFFu;

struct NAV_HOOKS {
  // ---- Menu actions of later navigation parts ----
  // One menu action (route slot 0..4 or NAV_NO_ROUTE_SLOT). Default: a bad
  // key click (the action cannot be taken yet).
  void (*menuAction)(NAV_MENU_ACTION eAction, U32 u32RouteSlot);

  // ---- The task's own later parts ----
  // T_NAV_vSetDefaultSettings(bFactory): the navigation settings' defaults
  // (priority 15 at start, 2 on a factory reset). Default: nothing written.
  void (*setDefaultSettings)(BOOLEAN bFactory);
  // T_NAV_vInitSimulation: starts the boat simulator. Default: nothing (no
  // simulator).
  void (*initSimulation)();
  // The simulator's aim-point index back to 0 and its square pattern on.
  // Default: nothing (no simulator).
  void (*restartSimulatorPattern)();
  // T_NAV_vHandleNewData: a database change notice. Default: nothing.
  void (*handleNewData)(const MESSAGE_NEW_DATA* pMsg);
  // T_NAV_vHandleKeys for the keys the confirmation queue and the snapshot
  // preview leave. Default: nothing (no key is used).
  void (*handleKeys)(const MSG_KEY_CHANGE* pMsg);
  // T_NAV_vHandleGPSDetected: a position receiver was found. Default:
  // nothing (receiver detection does nothing yet).
  void (*handleGPSDetected)();
  // The cursor stop: replays the last cursor key without a click when chart
  // snap is on. Default: nothing (no chart cursor).
  void (*cursorStop)();

  // ---- Active navigation's calls into parts still to come ----
  // The routes-under-cursor slot (0..4) whose menu shows saved route
  // s32Route, -1 when none. Default: -1 (no route menus are kept).
  S32 (*routesUnderCursorSlot)(S32 s32Route);
  // T_NAV_vUnregister_Routes_Under_Cursor_Menu(view, pane, slot).
  // Default: nothing (no route menus are kept).
  void (*unregisterRoutesUnderCursorMenu)(U32 u32View, U32 u32Split, S32 s32Slot);
  // T_NAV_vRegister_Routes_Under_Cursor_Menu(view, pane, slot, route).
  // Default: nothing (no route menus are kept).
  void (*registerRoutesUnderCursorMenu)(U32 u32View, U32 u32Split, U32 u32Slot, U32 u32Route);
  // T_NAV_vTravelRoute: the saved route travelled again from ptStart, in the
  // other direction. Default: one log line (no route travel: the boat keeps
  // steering to the last point).
  void (*travelRoute)(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart);

  // ---- Lake-chart library ----
  // ClSetUnitType: 0 feet, 1 metres, 2 fathoms. Default: nothing.
  void (*clSetUnitType)(U32 u32Type);
  // ---- Live depth mapping ----
  // U_SOCIALDATAMNG_s32ClearSocialData. Default: 0 (nothing to clear).
  S32 (*clearSocialData)();
  // T_MAPWEAVER_LIVE_vSetMWLSimulationPosition: the simulated live-mapping
  // track restarts at the position (degrees). Default: nothing (no live map).
  void (*setMWLSimulationPosition)(double dLat, double dLon);

  // ---- Navigation manager window ----
  // T_NAV_vHandleUpdateNAVUITimer: manager work at every tick. Default: nothing.
  void (*handleUpdateNAVUITimer)();
  // T_NAV_GROUP_vCheckWaypointInVisibleGroup. Default: nothing.
  void (*checkWaypointInVisibleGroup)();
  // T_NAV_GROUP_vShutdown. Default: nothing.
  void (*groupShutdown)();
  // T_NAV_GROUP_vWindowExist: 1 while the manager window is open. Default: 0.
  U32 (*groupWindowExist)();
  // T_NAV_GROUP_vRefreshDirectory. Default: nothing.
  void (*groupRefreshDirectory)();
  // T_NAV_GROUP_pGetDefaultRouteName: s = the first free route slot of the
  // shared side; "RT%03d" of s + 1 ("RT%02d" widened in the wide
  // languages), null when there is none. Default: exactly that, into a
  // buffer of the calling thread.
  char* (*defaultRouteName)();
  // ---- Edit dialogs ----
  // T_NAV_EDIT_vResetState. Default: nothing (no dialog is open).
  void (*editResetState)();
  // T_NAV_EDIT_vCurrentTrackAppearanceSetup: opens the current track's
  // appearance dialog; TRUE when it opened. Default: FALSE (no dialog).
  BOOLEAN (*currentTrackAppearanceSetup)();
  // T_NAV_EDIT_vTrackDefaultsSetup: opens the saved tracks' defaults dialog;
  // TRUE when it opened. Default: FALSE (no dialog).
  BOOLEAN (*trackDefaultsSetup)();

  // ---- Snapshots (card task, view task) ----
  // T_MMC_pFindThumbNailInListByLocation: the snapshot name of the thumbnail
  // at the waypoint, and whether it has the wrong size. Default: FALSE (no
  // snapshot list).
  BOOLEAN (*findThumbnail)(U16 u16Waypoint, char* pName, U32 u32Room, BOOLEAN* pbWrongSize);
  // T_VIEW_bRequestSnapshotImage: the full-screen image of a snapshot, a
  // bitmap with its display buffer the caller frees. Default: null.
  BITMAP* (*requestSnapshotImage)(const char* pName);
  // T_VIEW_vDrawSnapshotPreviewBorder. Default: nothing drawn.
  void (*drawSnapshotPreviewBorder)(BITMAP* pBitmap);

  // ---- Go-to, route and waypoint actions: manager and edit dialogs ----
  // T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup /
  // ..Route_Setup: the manager's editor on that waypoint or route; TRUE
  // when it opened. Default: FALSE (no manager window).
  BOOLEAN (*editSpecifiedWaypoint)(U16 u16Index);
  BOOLEAN (*editSpecifiedRoute)(U16 u16Index);
  // T_NAV_GROUP_vDeleteAllInstancesFromGroup(group, waypoint): every link
  // to the waypoint under the group removed. Default: one log line, the
  // links stay (no manager).
  void (*deleteAllInstancesFromGroup)(U16 u16Group, U16 u16Waypoint);
  // T_NAV_EDIT_bSelectTWRPointSetup: the point selection dialog with its
  // title and callback (networked points, track ends and the position
  // fly-out allowed); TRUE when it opened. Default: FALSE (no dialog).
  BOOLEAN (*selectTWRPointSetup)(const ARRAY_OF_STRING_PTRS* pTitle, void (*pfChosen)(ST_POINT_TYPE_INDEX* p));
  // T_NAV_vAisTargetListSetup: the AIS target list; TRUE when it opened.
  // Default: FALSE (no dialog).
  BOOLEAN (*aisTargetListSetup)();
  // T_NAV_EDIT_vAisLimitsSetUp: the AIS CPA/TCPA limits dialog. Default:
  // one log line, nothing opens.
  void (*aisLimitsSetup)();
  // ---- Keys and cursor: navigation parts still to come ----
  // T_NAV_vHandleGoTo_Common(bActiveCursor): the floating "Go To" menu.
  // Default: one log line, no menu opens.
  void (*goToCommon)(BOOLEAN bActiveCursor);
  // T_NAV_vActivateGoToMenu(n): "GoTo Menu" for the n routes under the
  // cursor. Default: one log line, no menu opens.
  void (*activateGoToMenu)(U32 u32RoutesUsingWP);
  // T_NAV_vHandleGoTo_GoToCursorPosition: a go-to to the cursor. Default:
  // one log line, no navigation starts.
  void (*goToCursorPosition)();
  // Whether the AIS menu entries are registered. Default: FALSE.
  BOOLEAN (*aisMenusRegistered)();

  // ---- Keys of the windows above: edit dialogs, manager, chart info ----
  // T_NAV_EDIT_bHandleKeys, T_NAV_GROUP_bHandleKeys, T_NAV_INFO_bHandleKeys:
  // TRUE when that window used the key. Default: FALSE (no such window).
  BOOLEAN (*editHandleKeys)(const MSG_KEY_CHANGE* pMsg);
  BOOLEAN (*groupHandleKeys)(const MSG_KEY_CHANGE* pMsg);
  BOOLEAN (*chartInfoHandleKeys)(const MSG_KEY_CHANGE* pMsg);
  // T_NAV_EDIT_bSelectWaypointSetup: the waypoint selection list under the
  // title, calling pfChosen with the waypoint chosen; FALSE when nothing can
  // be listed. Default: FALSE (no dialog).
  BOOLEAN (*selectWaypointSetup)(void (*pfChosen)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pTitle,
                                 BOOLEAN bNetworked);

  // ---- Navigation manager window: marks ----
  // T_NAV_GROUP_vSetWaypointVisible, T_NAV_GROUP_vSetCurrentHighlight.
  // Default: nothing (no manager lists).
  void (*setWaypointVisible)(U16 u16Index);
  void (*setCurrentHighlight)(U16 u16Id);
  // T_NAV_GROUP_vSelectWaypointIconForMark / ...ForVesselMark: the icon
  // chooser that then makes the mark. Default: one log line; no chooser, so
  // no mark.
  void (*selectWaypointIconForMark)();
  void (*selectWaypointIconForVesselMark)();

  // ---- Chart task: sources, info, rendering ----
  // U_CHART_GENERIC_bIsChartTovrine / ..Shoalcraft: that source is active.
  // Default: FALSE (no chart source).
  BOOLEAN (*isChartTovrine)();
  BOOLEAN (*isChartShoalcraft)();
  // T_CHART_INFO_vHandlePortInfoMenu, T_CHART_INFO_vRequest: the port and
  // info menu, or the chart-object information, at a point. Default: one
  // log line, nothing opens.
  void (*chartPortInfoMenu)(POINT ptMM, POSITION pos);
  void (*chartInfoRequest)(POINT ptMM, POSITION pos);
  // T_NAV_INFO_vSetup(bPhoto, bChart): the chart-object info window.
  // Default: nothing opens.
  void (*chartInfoSetup)(BOOLEAN bPhoto, BOOLEAN bChart);
  // T_CHART_vReRenderAll. Default: nothing (no chart image is kept).
  void (*chartReRenderAll)();

  // ---- Fishing-spot search ----
  // U_CFS_bIsCatchSignalCard(slot). Default: FALSE.
  BOOLEAN (*isCatchSignalCard)(U32 u32Slot);
  // U_CFS_bLoadLakeList(0, 1, or 2 for both slots). Default: FALSE.
  BOOLEAN (*loadCatchSignalLakeList)(U32 u32Slots);

  // ---- Live depth mapping ----
  // T_MAPWEAVER_LIVE_vIceModeRecord. Default: nothing recorded.
  void (*iceModeRecord)();

  // ---- Set-up, defaults and change handling: the areas above ----
  // One chart-settings or live-map menu call. Default: nothing (no chart
  // settings menus exist).
  void (*chartSettings)(NAV_CHART_SETTINGS eCall, S32 s32Arg);
  // T_NAV_vAdjustMaxRange (bMaximum) / T_NAV_vAdjustMinRange: keep the item
  // idCorrect one slider step above (below) fOther, writing it back.
  // Default: nothing corrected (no slider steps are known).
  void (*adjustRange)(BOOLEAN bMaximum, FOURCHARID idCorrect, float fOther);
  // The draw function of a pane or box of the areas above. Default: the
  // chart and 3-D panes are painted blank (the views still exist in the
  // rotation);
  // every other: null (no such box).
  DRAW_FUNCTION* (*drawFunction)(NAV_DRAW eDraw);
  // T_NAV_EDIT_vReset, T_NAV_GROUP_vReset, T_NAV_INFO_vReset (priority).
  // Default: nothing (no dialogs, manager or info window).
  void (*editReset)(U32 u32Priority);
  void (*groupReset)(U32 u32Priority);
  void (*chartInfoReset)(U32 u32Priority);
  // T_NAV_GROUP_vHandleNewData: the manager's note of a new waypoint.
  // Default: nothing.
  void (*groupHandleNewData)();
  // T_NAV_GROUP_vSetup, T_NAV_GROUP_vWaypointSettings_Setup: the manager
  // window, the waypoint settings; TRUE when it opened. Default: FALSE.
  BOOLEAN (*groupSetup)();
  BOOLEAN (*waypointSettingsSetup)();
  // T_CHART_bQVVectorCardAvailable / ..QVLegacyCardAvailable: an in-house
  // vector (legacy) chart card is present. Default: FALSE.
  BOOLEAN (*qvVectorCardAvailable)();
  BOOLEAN (*qvLegacyCardAvailable)();
  // T_CHART_vCallRegisterMapPickerMenuItem. Default: nothing.
  void (*registerMapPickerMenuItem)();
  // T_CHART_SELECT_bIsLayerListUp. Default: FALSE.
  BOOLEAN (*chartSelectUp)();
  // T_CHART_SELECT_vCleanUp. Default: nothing.
  void (*chartSelectCleanUp)();
  // U_CHART_GENERIC_vSetupMapPicker(slot 0 eligible, slot 1 eligible,
  // chosen 0, chosen 1, fishing-spot card 0, 1). Default: nothing chosen.
  void (*setupMapPicker)(BOOLEAN b0, BOOLEAN b1, BOOLEAN* pChosen0, BOOLEAN* pChosen1, BOOLEAN* pCfs0,
                         BOOLEAN* pCfs1);
  // U_CHART_GENERIC_vAddCard(card type, slot). Default: nothing.
  void (*addChartCard)(S32 s32Type, U32 u32Slot);
  // T_CHART_vResetLayerIndices. Default: nothing.
  void (*resetLayerIndices)();
  // U_CHART_GENERIC_u32GetGroupingFromIndex. Default: 0.
  U32 (*groupingFromIndex)(U32 u32Index);
  // U_CHART_GENERIC_bLoadSCLakeList, then ..nLakeListGetNumberOfRecords:
  // the lake-chart lake list's records. Default: 0 (no list).
  S32 (*lakeListRecords)();
  // vSetDepthHighlight1..4 of the vector chart engine. Default: nothing.
  void (*setDepthHighlight)(U32 u32Range, BOOLEAN bOn);
  // The live map regenerated (U_MAPGENERATOR_bSetMwlUpdated), first with
  // the four overlay images' sequence numbers at 0 when bRedraw. Default:
  // nothing (no live map).
  void (*liveMapRegenerate)(BOOLEAN bRedraw);
  // The fishing-spot overlay's menu state reset, its search result cleared
  // and the search marked (un)available. Default: nothing.
  void (*catchSignalReset)(BOOLEAN bAvailable);
};

const NAV_HOOKS& NAV_hooks();
void NAV_vSetHooks(const NAV_HOOKS* pHooks);
const NAV_HOOKS& NAV_defaultHooks();

// The navigation task's calls into the parts of navigation that are not built
// yet (the database-change handler, the defaults, receiver detection, the
// go-to menus, route travel and the route hot menus) and
// into the subsystems above it (lake-chart library, live depth mapping,
// navigation manager window, edit dialogs, the card task's snapshot list, the
// view task's capture review).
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
// The route slot of an action that has none.
inline constexpr U32 NAV_NO_ROUTE_SLOT = 0xFFFFFFFFu;

struct NAV_HOOKS {
  // ---- Menu actions of later navigation parts ----
  // One menu action (route slot 0..4 or NAV_NO_ROUTE_SLOT). Default: a bad
  // key click (the action cannot be taken yet).
  void (*menuAction)(NAV_MENU_ACTION eAction, U32 u32RouteSlot);

  // ---- Navigation parts still to come ----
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
};

const NAV_HOOKS& NAV_hooks();
void NAV_vSetHooks(const NAV_HOOKS* pHooks);
const NAV_HOOKS& NAV_defaultHooks();

// The navigation task's calls into the parts of navigation that are not built
// yet (the database-change handler, keys and the cursor, the simulator, the
// defaults, receiver detection, active navigation and arrival, man-overboard
// navigation, the target pattern's removal) and into the subsystems above it (lake-chart library, live depth mapping, navigation
// manager window, edit dialogs, the card task's snapshot list, the view
// task's capture review).
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NAV_defaultHooks() and restore the
// defaults (NAV_vSetHooks(nullptr)) when they end.
#pragma once

#include "graphics/g_bmp.h"
#include "nav/t_nav_alarm.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"

// The menu actions of later navigation parts (Chart Info, the go-to menu's
// entries, route travel), served through `menuAction`.
enum NAV_MENU_ACTION : U32 {
  NAV_CHART_INFO = 0,          // T_NAV_vHandleInfo
  NAV_GOTO_POSITION = 1,       // T_NAV_vGoToWaypointInMenu
  NAV_FORWARD_FROM_POINT = 2,  // T_NAV_vForwardFromPoint0..4
  NAV_REVERSE_FROM_POINT = 3,  // T_NAV_vReverseFromPoint0..4
  NAV_TRAVEL_FORWARD = 4,      // T_NAV_vTravelForwardRoute0..4
  NAV_TRAVEL_REVERSE = 5,      // T_NAV_vTravelReverseRoute0..4
  NAV_GOTO_NAV_DATA = 6,       // T_NAV_vHandleGoTo_NavData
  NAV_CANCEL_NAVIGATION = 7,   // T_NAV_vCancelNavigation
  NAV_SKIP_NEXT_WAYPOINT = 8,  // T_NAV_vSkipNextWaypoint
  NAV_RESET_XTE = 9,           // T_NAV_vResetXTE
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
  // T_NAV_vUpdateBoatPosition: moves the simulated boat by one tick and
  // publishes its position. Default: nothing (no simulator; the boat stays).
  void (*updateBoatPosition)();
  // T_NAV_vOnArrival: steers to the next point of the route or ends the
  // navigation, then runs pfComplete. Default: runs pfComplete only (the
  // alarm ends; there is no route to follow).
  void (*onArrival)(void (*pfComplete)());
  // T_NAV_vUpdateCursorDistAndBearing: the cursor's distance and bearing
  // from the boat. Default: nothing (no chart cursor).
  void (*updateCursorDistAndBearing)(POINT ptBoat, POINT ptCursor);
  // The cursor stop: replays the last cursor key without a click when chart
  // snap is on. Default: nothing (no chart cursor).
  void (*cursorStop)();
  // T_NAV_vEndNavigationNow: ends any navigation. Default: nothing (the
  // unit does not navigate).
  void (*endNavigationNow)();
  // T_NAV_vStartMOBNavigation: steers to the man-overboard waypoint.
  // Default: nothing.
  void (*startMOBNavigation)();
  // T_NAV_vRemoveTarget: the "Remove Target" hot action. Default: nothing.
  void (*removeTarget)();
  // T_NAV_vRemoveGridNow: removes the grid pattern and its hot menus.
  // Default: "IGWP" = 0xFFFF, nothing else (no grid is drawn).
  void (*removeGridNow)();

  // ---- Lake-chart library ----
  // ClSetUnitType: 0 feet, 1 metres, 2 fathoms. Default: nothing.
  void (*clSetUnitType)(U32 u32Type);
  // ---- Live depth mapping ----
  // U_SOCIALDATAMNG_s32ClearSocialData. Default: 0 (nothing to clear).
  S32 (*clearSocialData)();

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
};

const NAV_HOOKS& NAV_hooks();
void NAV_vSetHooks(const NAV_HOOKS* pHooks);
const NAV_HOOKS& NAV_defaultHooks();

// The navigation task (NAVTASK, 16): its start-up, the wait loop, the mailbox
// commands, run-system, the position reset, the man-overboard start; the busy
// notices and snapshot preview; export, delete-all and the flash wipe.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/h_database.h"
#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// The 17 navigation panes (view and pane pairs) over which the navigation
// hot menus are registered and removed, in registration order.
struct NAV_PANE {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
};
extern const NAV_PANE g_T_NAV_aNavViews[17];

// The wait list, zero-terminated.
extern const SEMA g_T_NAV_waitList[8];

void T_NAV_vMain();
void T_NAV_vInit();
// One wake-up of the loop by `fired`.
void T_NAV_vHandle(SEMA fired);
// One message of the mailbox, handled and released.
void T_NAV_vHandleMessage(MSGHEADER* pMsg);
void T_NAV_vHandleRunSystem();
void T_NAV_vHandleShutdown();
// Keys for the navigation task: the snapshot preview first, then the
// confirmation queue, then the key handling of the chart.
void T_NAV_vHandleKeys(const MSG_KEY_CHANGE* pMsg);

// Man overboard.
void T_NAV_vStartMOB();
void T_NAV_vCreateMOBName(char* pName);
U16 T_NAV_u16MOBWaypoint();
void T_NAV_vSetMOBWaypoint(U16 u16Index);

// The task's records (callers hold RES_NAV_DATA while they read through them).
TRACK* T_NAV_pGetCurrentTrackPtr();
ROUTE* T_NAV_pGetCurrentRoute();
// Removes the hot menu "Reverse" of the route travelled from every
// navigation pane.
void T_NAV_vUnregister_Current_Traveling_Route_Menu();
// "Reverse" is registered (cleared by the removal above).
BOOLEAN T_NAV_bCurrentActiveRouteMenuCreated();
void T_NAV_vSetCurrentActiveRouteMenuCreated();
// The task's copies of the live map's display settings (transparencies kept
// as 100 - setting): one updated from a change notice (other items are left
// alone), one read (the item's factory value until the task fetched it);
// FALSE for an item not kept.
void T_NAV_vCacheLiveMapSetting(FOURCHARID id, DB_DATA_TYPE value);
BOOLEAN T_NAV_bLiveMapSetting(FOURCHARID id, DB_DATA_TYPE* pValue);
// The task's copy of "SICE" (ice-fishing mode).
BOOLEAN T_NAV_bInIceMode();
void T_NAV_vActivateUpdateHideStatus();
BOOLEAN T_NAV_bUpdateHideStatusPending();
// The waypoint-visibility timer, when it runs: its remaining ticks.
bool T_NAV_bHideStatusTimerRemaining(TICKS* pRemaining);

// Busy notices and the snapshot preview.
void T_NAV_vStartBusy();
void T_NAV_vStopBusy();
BOOLEAN T_NAV_bIsBusyNotice();
void T_NAV_vSetBusyNotice(BOOLEAN bBusy);
void T_NAV_vRefreshBusy();
void T_NAV_vStartFormatBusy();
void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vViewSnapshot();
void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vUnRegisterSnapshotPreviewLayer();
BOOLEAN T_NAV_bSnapshotPreviewShown();
// The waypoint whose snapshot the preview shows (the cursor waypoint).
void T_NAV_vSetSnapshotWaypoint(U16 u16Waypoint);

// Export, delete-all and the flash wipe.
void T_NAV_vExportAllNavData();
void T_NAV_vDoExportAllNavData();
void T_NAV_vExportSelectNavData();
void T_NAV_vDeleteAllNavData();
void T_NAV_vDoDeleteAllNavData();
void T_NAV_vWipeNav();
BOOLEAN T_NAV_bWipeFlash();

void T_NAV_vResetForTests();

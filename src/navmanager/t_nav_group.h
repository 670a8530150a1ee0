// The navigation manager window: the full-screen browser of the navigation
// store's group tree (groups, waypoints, routes and tracks), opened from the
// main menu's "Waypoints, Routes, Tracks".
//
// It has no task of its own: every entry runs in the navigation task
// (mailbox 16) except the layer function, which the view task calls with
// RES_NAV_DATA held for the whole frame. The navigation task holds the same
// (recursive) mutex while the entries below change the list, so that a
// frame never sees a list half rebuilt.
#pragma once

#include "graphics/g_bmp.h"
#include "navdata/nav_records.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// ---- Life cycle, modes and notes ----
void T_NAV_GROUP_vSetup();
void T_NAV_GROUP_vReset(U32 u32Priority);
void T_NAV_GROUP_vShutdown();
BOOLEAN T_NAV_GROUP_bIsWPMWindowUp();
BOOLEAN T_NAV_GROUP_vWindowExist();
BOOLEAN T_NAV_GROUP_vKeepInputStateMode();
void T_NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
void T_NAV_vHandleUpdateNAVUITimer();
// The text is not copied: it must outlive the note.
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pString, U32 u32Countdown);
void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const char* pString, U32 u32Countdown);
void T_NAV_GROUP_vSwitchToBrowseMode();
void T_NAV_GROUP_vReturnToBrowseState();
void T_NAV_GROUP_vRemoveItemConfirm();
void T_NAV_GROUP_vDiscardChangesConfirm();
void T_NAV_vCheckShowItemExist(U16 u16Id);
BOOLEAN T_NAV_GROUP_vNavGroup();

// ---- The list: groups, routes, paths, sorts, distances, selection ----
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16GroupId, U16 u16ChildToHighlight);
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16RouteId, U16 u16ChildToHighlight);
void T_NAV_GROUP_vOpenDirectory(U32 u32Unused);
void T_NAV_GROUP_vGetRootPath();
void T_NAV_GROUP_vRefreshData();
void T_NAV_GROUP_vRefreshDirectory();
void T_NAV_GROUP_vUpdateDefaultGroup();
void T_NAV_GROUP_vSetAsDefaultGroup(U32 u32Unused);
void T_NAV_GROUP_vSetCurrentHighlight(U16 u16Id);
void T_NAV_GROUP_vSelectItem(U32 u32Unused);
void T_NAV_GROUP_vSetDirectoryForRender();
// Distance from the boat in the user's distance unit ("SUDS").
void T_NAV_GROUP_vCalDistance(POINT pt, double* pdDistance);
void T_NAV_GROUP_vCalGroupDistance(U16 u16GroupId, double* pdDistance);

// ---- Drawing and the chart preview ----
void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow);
void T_NAV_GROUP_vComputeChartScale();

// ---- Keys (navigation task) ----
// TRUE when the manager used the key; FALSE lets the navigation task handle it.
BOOLEAN T_NAV_GROUP_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
// The low selection bar's keys; always TRUE.
BOOLEAN T_NAV_GROUP_bLowSelectionBarHandleKeys(U32 u32Key, const CURSOR_POSITION* pCursor);
// The confirmations' relay (message-box task): runs the pending yes or no
// action under RES_NAV_DATA and clears it.
void T_NAV_GROUP_vNavConfYes();
void T_NAV_GROUP_vNavConfNo();

// ---- Hand-over to navigation: the menus' actions on the highlighted row ----
void T_NAV_GROUP_vWaypointGoTo(U32 u32Unused);
void T_NAV_GROUP_vWaypointCursorTo(U32 u32Unused);
void T_NAV_GROUP_vWaypointTarget(U32 u32Unused);
void T_NAV_GROUP_vWaypointGrid(U32 u32Unused);
void T_NAV_GROUP_vTravelRouteForward(U32 u32Unused);
void T_NAV_GROUP_vTravelRouteReverse(U32 u32Unused);

// ---- Waypoint settings and the icon pickers of MARK ----
// The "Waypoint Settings" entry of the navigation menus.
void T_NAV_GROUP_vWaypointSettings_Setup();
// MARK with "New Waypoint Icon" on "Select": the icon first, then the mark
// at the position MARK was pressed (cursor or boat; the boat for a vessel
// mark). Nothing opens when there is no position.
void T_NAV_GROUP_vSelectWaypointIconForMark();
void T_NAV_GROUP_vSelectWaypointIconForVesselMark();
// The layer of these windows while the manager is not open: the pop-ups only.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow);

// ---- The visible-waypoint table ----
// Rebuilds the table from the root (navigation task, on its hide-status timer).
void T_NAV_GROUP_vCheckWaypointInVisibleGroup();
// Scans one group and what it reaches.
void T_NAV_GROUP_vCheckWPVisible(U16 uidGroup);
// A new mark is visible at once; indexes of 3000 or more are ignored.
void T_NAV_GROUP_vSetWaypointVisible(S32 nIndex);
// FALSE for an index of 3000 or more, and before the first rebuild.
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32Index);

// ---- Route editing's delete ----
// "Delete" in route editing: the highlighted point's first occurrence leaves
// the browsed route; the row that took its place is highlighted.
void T_NAV_GROUP_vRouteEditDelete(U32 u32Unused);

// ---- Deletes and export ----
// A delete removes links: the item leaves the group or route it is deleted
// in, and the collection removes what nothing links any more. The menu
// actions (the argument is unused) run in the navigation task; the actions
// behind a confirmation run in the message-box task, the single deletes'
// and the multiple selection's through the relay (under RES_NAV_DATA).
// They act on the item highlighted when they run.
void T_NAV_GROUP_vDeleteWaypointEX(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteWaypoint();
void T_NAV_GROUP_vDeleteRouteEX(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteRoute();
void T_NAV_GROUP_vDeleteTrackEX(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteTrack();
void T_NAV_GROUP_vDeleteGroupEX(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteGroup();
// "All Instances": every link to the item, in every group and route.
void T_NAV_GROUP_vDeleteAllInstancesWaypoint(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm();
void T_NAV_GROUP_vDeleteAllInstancesRoute(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm();
void T_NAV_GROUP_vDeleteAllInstancesTrack(U32 u32Unused = 0);
// Every link to the item (not a group) in the group's subtree; saved routes
// lose every point equal to it.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupID, U16 itemID);
// The multiple selection: the done action of the purpose delete (its "No"
// returns to the selection), and the multi-select options menu's immediate
// delete.
void T_NAV_GROUP_vDeleteSelectedConfirm(U32 u32Unused = 0);
void T_NAV_GROUP_vDeleteSelectedItemsEx();
void T_NAV_GROUP_vCancelDeleteSelectedItemsEx();
void T_NAV_GROUP_vDeleteSelectedItems(U32 u32Unused = 0);
// "Select All and. . .": the navigation task's delete-all and export-all;
// "Delete All Shared Data" does nothing.
void T_NAV_GROUP_vSelectAllAndDelete(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectAllAndExport(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectAllAndDeleteShared(U32 u32Unused = 0);
// The export of the selection: confirmation, hand-over to the card task
// ("No" returns to the selection).
void T_NAV_GROUP_vExportSelectedItems(U32 u32Unused = 0);
void T_NAV_GROUP_vDoExportSelectedItems();
void T_NAV_GROUP_vCancelExportSelectedItems();
// The card task's read of the handed-over selection: the count (at most
// 3000) and the ids in selection order, holes (0xFFFF) included; the
// hand-over is cleared. Returns the record.
struct SELECT_EXPORT_DATA;
SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* ExportNavData);

// ---- Item dialogs: new and edit (menu actions; the argument is unused) ----
// Each opens its edit window over the manager for the highlighted item (or
// a new one in the current group), or reports why not with the bad click.
void T_NAV_GROUP_vNewGroup(U32 u32Unused = 0);
void T_NAV_GROUP_vEditGroup(U32 u32Unused = 0);
void T_NAV_GROUP_vNewWaypoint(U32 u32Unused = 0);
void T_NAV_GROUP_vEditWaypoint(U32 u32Unused = 0);
void T_NAV_GROUP_vNewRoute(U32 u32Unused = 0);
void T_NAV_GROUP_vEditRoute(U32 u32Unused = 0);
void T_NAV_GROUP_vEditTrack(U32 u32Unused = 0);
// The chart's hot menus: the Edit Waypoint or Edit Route window without the
// manager; TRUE when it opened.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16Index);
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16Index);
// Automatic names: "WP013" (advancing "SWID"), its wide digits, "RT004" of
// the first free route slot (null when none), and the group counter "SGID"
// grown by one. The texts are static.
char* T_NAV_GROUP_pGetDefaultWaypointName();
char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE();
char* T_NAV_GROUP_pGetDefaultRouteName();
void T_NAV_GROUP_vUpdateGroupNameCounter();

// ---- Route information: "Info" on a highlighted route ----
// Opens the window over the manager (navigation task); a row that is not a
// route opens a window that draws nothing and only closes.
void T_NAV_GROUP_vRouteInfo(U32 u32Unused = 0);

// ---- Route editing in the manager (menu actions; the argument is unused) ----
// "Add/Remove": the route edit mode on the highlighted route.
void T_NAV_GROUP_vAddRemoveRoute(U32 u32Unused = 0);
// "Reorder": the reorder mode on the browsed route.
void T_NAV_GROUP_vRouteEditReorder(U32 u32Unused = 0);
// One step of the point at Index of the browsed route, up or down; the list
// is rebuilt in place (the caller moves the highlight with the point).
void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 Index, BOOLEAN IsUp);

// ---- Save as: a copy of the highlighted waypoint, route or track ----
void T_NAV_GROUP_vSaveAsWaypoint(U32 u32Unused = 0);
void T_NAV_GROUP_vSaveAsRoute(U32 u32Unused = 0);
void T_NAV_GROUP_vSaveAsTrack(U32 u32Unused = 0);

// ---- Multiple selection (menu actions; the argument is unused) ----
// Each start empties the selection and enters the multi-select mode for one
// purpose: the low bar names the action, the instruction reads "Select items
// to <action>", and the low bar's done action is the purpose's.
void T_NAV_GROUP_vSelectMultipleAndDelete(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndExport(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndDuplicate(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndMove(U32 u32Unused = 0);
// Share starts only in the root or a shared group or route, lock only in the
// root, a locked container or none; otherwise a note and no selection.
void T_NAV_GROUP_vSelectMultipleAndShare(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndLock(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndShow(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndHide(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(U32 u32Unused = 0);

// ---- Sharing and locking ----
// Every selected item to the shared (locked) side; the root opens after.
void T_NAV_GROUP_vShareSelectedItems(U32 u32Unused = 0);
void T_NAV_GROUP_vNoShareSelectedItems(U32 u32Unused = 0);
// One item linked in one parent to the side bDestNotShared: 1 when done or
// nothing to do, -1 when the store had no room for the copy.
S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 uId, U16 uParentGpIndex, BOOLEAN bDestNotShared);
// Everything linked directly in the root to one side.
void T_NAV_GROUP_vSelectAllAndShare(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectAllAndLock(U32 u32Unused = 0);

// ---- Visibility ----
void T_NAV_GROUP_vSelectAllAndHide(U32 u32Unused = 0);
void T_NAV_GROUP_vSelectAllAndShow(U32 u32Unused = 0);
// Sets (clears) the hide flag of one item; 0xFFFF only refreshes.
void T_NAV_GROUP_vHideOneItem(U16 slotIndex);
void T_NAV_GROUP_vShowOneItem(U16 slotIndex);
void T_NAV_GROUP_vHideSelectedItems(U32 u32Unused = 0);
void T_NAV_GROUP_vShowSelectedItems(U32 u32Unused = 0);

// ---- Icons of a selection ----
// "Set Icon": the icon of the selected waypoints and groups.
void T_NAV_GROUP_vSetIconOfSelectedItems(U32 u32Unused = 0);
void T_NAV_GROUP_vDoSetIconOfSelectedItems(void* pData, U32 u32Index);
// "New Waypoint Icon": the icon of the selected waypoints; its cancel keeps
// the selection running.
void T_NAV_GROUP_vSetWaypointIconForSelectedItems(U32 u32Unused = 0);
void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U32 u32Index);
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U32 u32Unused = 0);

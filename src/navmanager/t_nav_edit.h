// The navigation edit layer: the small modal dialogs drawn over whatever view
// is up (pick lists of waypoints, routes, tracks, points and lakes, the
// editors, the AIS limits and the AIS target list). At most one is open; which
// one is the single state NAV_EDIT_STATE. Opening, keys and closing run in the
// navigation task (mailbox 16), drawing in the view task through the layer
// NAV_EDIT_LAYER (304). Every dialog's state is guarded by RES_NAV_EDIT
// (recursive, task-owned); the lock is taken before RES_NAV_DATA, RES_AIS_DATA
// and RES_CHART_GENERIC, never after them.
//
// This header is what the rest of the unit calls. The dialogs' own records and
// the operations the dialog files share are in navmanager/t_nav_edit_priv.h.
#pragma once

#include "graphics/g_bmp.h"
#include "navmanager/navmanager_hooks.h"
#include "navdata/nav_records.h"
#include "nmea/ais/ais_types.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// The open dialog.
enum NAV_EDIT_STATE : U32 {
  NAV_EDIT_NONE = 0,
  NAV_EDIT_SELECT_TRACK = 1,
  NAV_EDIT_CURRENT_TRACK_APPEARANCE = 2,
  NAV_EDIT_TRACK = 3,
  NAV_EDIT_TRACK_DEFAULT = 4,
  NAV_EDIT_SELECT_WAYPOINT = 5,  // also both lake lists
  NAV_EDIT_WAYPOINT = 6,
  NAV_EDIT_SELECT_ROUTE = 7,
  NAV_EDIT_ROUTE = 8,
  NAV_EDIT_ROUTE_INFO = 9,
  NAV_EDIT_AIS_CPA_LIMIT = 10,
  NAV_AIS_LIST = 11,
  NAV_EDIT_SELECT_TWR_POINT = 12,
  NAV_EDIT_SELECT_TWR_POINT_ACTION = 13,  // the point action menu: nothing enters it
};
inline constexpr U32 NAV_EDIT_STATE_COUNT = 14;

// Keys of the navigation task: TRUE when the open dialog took the key; FALSE
// with no dialog open, and for MENU, VIEW and POWER (which the rest of the
// navigation task then handles while the dialog stays open). A taken key
// requests a redraw.
BOOLEAN T_NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg);
// The draw function of NAV_EDIT_LAYER: the open dialog under RES_NAV_EDIT.
// Its window argument is not used.
void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Closes the open dialog: state NAV_EDIT_NONE, the keys (all but POWER) given
// back and the layer removed. No click, no callback, no lock: other tasks call
// it when the data a dialog shows may change. Nothing happens when no dialog
// is open.
void T_NAV_EDIT_vResetState();
// Under RES_NAV_EDIT: closes any dialog and writes the waypoint sort order
// 'SNWS' back to 0 (by name) with the caller's priority.
void T_NAV_EDIT_vReset(U32 u32Priority);
// Leaves the point action menu (back to the saved state) and clears the saved
// state. The menu is never entered, so this only clears.
void T_NAV_EDIT_vResetState_PointAction();
// The open dialog (a snapshot: another task may close it at any moment).
NAV_EDIT_STATE T_NAV_EDIT_eState();

// ---- Opening (the pick lists) ----
// The waypoint list; pSelect gets the chosen waypoint. FALSE (nothing opens)
// when there is no waypoint to list.
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                        const ARRAY_OF_STRING_PTRS* pTitle, BOOLEAN bDisplayNetworkedWaypoints);
// The point list (waypoints and routes); opens even when empty; TRUE when the
// list has entries.
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(void (*pSelect)(ST_POINT_TYPE_INDEX* pPoint),
                                        const ARRAY_OF_STRING_PTRS* pConfirmation, const ARRAY_OF_STRING_PTRS* pTitle,
                                        BOOLEAN bDisplayNetworkedpoints, BOOLEAN bIncludeIwkrStartEnd,
                                        BOOLEAN bAllowFlyoutPositionMenu);
// The route list (with the "Direction" row when bAskDirection); opens only
// when there is a route.
BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, void (*pSelect)(U32 nIndex, BOOLEAN bReverse),
                                     const ARRAY_OF_STRING_PTRS* pConfirmation, const ARRAY_OF_STRING_PTRS* pTitle);
// The track list; opens only when there is a saved track.
BOOLEAN T_NAV_EDIT_bSelectTrackSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                     const ARRAY_OF_STRING_PTRS* pTitle);
// The lake lists of the lake-chart card and of a fishing-data card; TRUE when
// one of the letter pages has lakes.
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                        const ARRAY_OF_STRING_PTRS* pTitle);
BOOLEAN T_NAV_EDIT_bSelectCGLakeListSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                          const ARRAY_OF_STRING_PTRS* pTitle);
// Position (Mercator metres) and fitting chart scale step of a lake-chart lake.
void T_NAV_vCopyLakeListPoint(U32 nIndex, POINT* ppt, S32* nChartScale);

// ---- The waypoint editor ----
// Opens the editor on waypoint slot nIndex (its name, position and icon, with
// a Save row). pSave gets the slot after a save, pCancel after a cancel;
// either may be null. Nothing reaches the store before a save.
void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, void (*pSave)(U32 nIndex), void (*pCancel)(U32 nIndex),
                                   const ARRAY_OF_STRING_PTRS* pTitle);

// ---- The route editor and the route information ----
// The route editor on route slot nIndex: its name and its points, built from
// every stored waypoint, on a private copy written back only by Save. pSave
// gets the index after a successful save, pCancel when the editor closes
// without saving (either may be null; neither runs when another task closes
// the editor).
void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, void (*pSave)(U32 nIndex), void (*pCancel)(U32 nIndex),
                                const ARRAY_OF_STRING_PTRS* pTitle);
// The route information of route slot nIndex: its points with the bearing and
// distance of every leg under a row for the boat, its date and point count.
void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, const ARRAY_OF_STRING_PTRS* pTitle);

// ---- AIS ----
// The CPA and TCPA limits editor.
void T_NAV_EDIT_vAisLimitsSetUp();
// The target list; FALSE when AIS is off or no target is known.
BOOLEAN T_NAV_vAisTargetListSetup();
// The NMEA task removed the target nMMSI at pool index nIndex.
void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex);
// Moves the chart cursor onto a target of the pool. Entered with RES_AIS_DATA
// held (the target lives in the pool) and releases it on every path; gives
// its own click (bad when the cursor cannot move).
void T_NAV_vCursorToAisPoint(ais_DeviceInfo* pAisInfo);

// ---- The track dialogs ----
// The track editor on saved track nIndex under the title pTitle: name,
// visibility, style and colour, written to the store on Save. pSave and
// pCancel (either may be null) get the index after a save or a cancel.
void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, void (*pSave)(U32 nIndex), void (*pCancel)(U32 nIndex),
                                const ARRAY_OF_STRING_PTRS* pTitle);
// The appearance of the track being recorded ('SCTV', 'SNCP', 'SNCC').
void T_NAV_EDIT_vCurrentTrackAppearanceSetup();
// The appearance given to new tracks ('SNDV', 'SNDS', 'SNRC', 'SNDC').
void T_NAV_EDIT_vTrackDefaultsSetup();
// The track dialogs' side of the edit layer's editor hooks (with
// RES_NAV_EDIT held): one of their operations by the key map's id, FALSE for
// an id that is no track operation; the renderer of a track dialog state
// (NAV_EDIT_CURRENT_TRACK_APPEARANCE, NAV_EDIT_TRACK, NAV_EDIT_TRACK_DEFAULT),
// nothing for another state.
BOOLEAN T_NAV_EDIT_bTrackOperation(NAV_EDIT_EDITOR_OP eOp);
void T_NAV_EDIT_vTrackRender(U32 u32State, BITMAP* pBitmap);

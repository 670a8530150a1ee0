// The navigation edit layer's own state, shared by its dialog files: the
// record of every dialog, the file-level state guarded by RES_NAV_EDIT, the
// opening and click helpers, and the key, draw and action operations that the
// dispatcher (t_nav_edit.cpp) and the key maps (t_nav_edit_keys.cpp) call.
//
// Who defines what:
//   t_nav_edit.cpp       the state, opening, both resets, clicks, the
//                        dispatcher and the render dispatch;
//   t_nav_edit_keys.cpp  the key maps of the lists, the track and waypoint
//                        editors and the route information (the *HandleKeys
//                        below but the AIS ones);
//   the pick lists       setups, renderers, select and cancel actions, the
//                        lake pages and comparators;
//   the AIS dialogs      setups, renderers, their key maps, the digit moves,
//                        save and cancel, the target list's upkeep;
//   the waypoint editor  t_nav_edit_waypoint*.cpp: its setup, actions,
//                        save, cancel and renderer, called directly;
//   the editors          (route, track) are reached through the
//                        hooks of navmanager/navmanager_hooks.h, which the
//                        unit's wiring fills with the built ones;
//   t_nav_edit_track*.cpp the track editor and the two track appearance
//                        dialogs: setups, value steps, saves, drawing.
#pragma once

#include <atomic>

#include "navdata/nav_records.h"
#include "navdata/t_nav_sort.h"
#include "navdata/u_nav.h"
#include "navmanager/t_nav_edit.h"
#include "nmea/ais/ais_types.h"
#include "runtime/h_database.h"
#include "ui/t_messagebox.h"

// ---- Records ----

// The sort orders of the waypoint and point lists ('SNWS').
inline constexpr U32 NAV_EDIT_SORT_CHOICES = 7;

// Pages of the lake lists.
enum NAV_LAKELIST_SORT_ORDER : U32 {
  NAV_LAKELIST_SORT_BY_A_F = 0,
  NAV_LAKELIST_SORT_BY_G_L = 1,
  NAV_LAKELIST_SORT_BY_M_R = 2,
  NAV_LAKELIST_SORT_BY_S_Z = 3,
  NAV_LAKELIST_SORT_BY_HI_DEF = 4,
};

// Rows visible in the panels (waypoint, point, lake and track lists) and in
// the route list.
inline constexpr S32 NAV_EDIT_PANEL_ROWS = 6;
inline constexpr S32 NAV_EDIT_ROUTE_ROWS = 8;

// Entries of the shared sorted waypoint buffer (one per waypoint slot).
inline constexpr U32 NAV_EDIT_SORTED_WAYPOINTS = 3000;

// The waypoint list, also both lake lists (s_WptSel). nPosition -1 is the
// "Sort By" (or page) row.
struct NAV_EDIT_WPT_SEL {
  S32 nPosition;
  S32 nTop;
  const U16* au16SortedIndexes;  // s_au16SortedIndexes
  U32 nCount;
  NAV_WPT_SORT_ORDER eSortBy;
  NAV_LAKELIST_SORT_ORDER eSortByLakeList;
  NAV_FORMAT_ENUM ePosFormat;
  U32 nLang;
  void (*pSelect)(U32 nIndex);                // may be null
  const ARRAY_OF_STRING_PTRS* pConfirmation;  // null: no confirmation
};

// The point list (s_TwrPointSel); nPosition -1 is the "Sort By" row.
struct NAV_EDIT_TWR_POINT_SEL {
  S32 nPosition;
  S32 nTop;
  const ST_POINT_TYPE_INDEX* atSortedList;  // s_aRerservedBuffer2
  U32 nCount;
  NAV_WPT_SORT_ORDER eSortBy;
  NAV_LAKELIST_SORT_ORDER eSortByLakeList;
  NAV_FORMAT_ENUM ePosFormat;
  U32 nLang;
  void (*pSelect)(ST_POINT_TYPE_INDEX* pPoint);  // may be null
  const ARRAY_OF_STRING_PTRS* pConfirmation;
  BOOLEAN bAllowFlyoutPositionMenu;
};

// The route list (s_RteSel); nPosition -1 is the "Direction" row, present
// with bAskDirection.
struct NAV_EDIT_RTE_SEL {
  S32 nPosition;
  S32 nTop;
  U16 au16SortedIndexes[NAV_ROUTES];
  U32 nCount;
  U32 nLang;
  BOOLEAN bAskDirection;
  BOOLEAN bReverse;
  void (*pSelect)(U32 nIndex, BOOLEAN bReverse);
  const ARRAY_OF_STRING_PTRS* pConfirmation;
};

// The track list (s_TrkSel).
struct NAV_EDIT_TRK_SEL {
  S32 nPosition;
  S32 nTop;
  U16 au16SortedIndexes[NAV_TRACKS];
  U32 nCount;
  U32 nLang;
  void (*pSelect)(U32 nIndex);
  const ARRAY_OF_STRING_PTRS* pConfirmation;
};

// The three track dialogs' rows and value states.
enum TRK_EDIT_STATE : U32 {
  TRK_EDIT_NONE = 0,
  TRK_EDIT_NAME = 1,
  TRK_EDIT_NAME_VALUE = 2,
  TRK_EDIT_VISIBILITY = 3,
  TRK_EDIT_VISIBILITY_VALUE = 4,
  TRK_EDIT_STYLE = 5,
  TRK_EDIT_STYLE_VALUE = 6,
  TRK_EDIT_COLOR = 7,
  TRK_EDIT_COLOR_VALUE = 8,
  TRK_EDIT_SAVE = 9,
};

// The track editor and both track appearance dialogs (s_TrkEdit).
struct NAV_EDIT_TRK_EDIT {
  TRK_EDIT_STATE eState;
  S32 nPosition;
  U32 nIndex;
  char sName[20];
  U16 u16Count;
  U32 u32DateTime;
  U32 nLang;
  void (*pSave)(U32 nIndex);
  void (*pCancel)(U32 nIndex);
  BOOLEAN bDirty;
  BOOLEAN bVisible;
  U32 u32Style;  // 0 to 3; 1 to 3 have a colour
  U32 u32ActualColor;
  U32 u32ColorSetting;
  BOOLEAN bVisibleDirty;
  BOOLEAN bColorDirty;
  BOOLEAN bStyleDirty;
  BOOLEAN bUseRandomColor;
};

// The waypoint editor's rows and value states.
enum WPT_EDIT_STATE : U32 {
  WPT_EDIT_NONE = 0,
  WPT_EDIT_NAME = 1,
  WPT_EDIT_NAME_VALUE = 2,
  WPT_EDIT_LAT = 3,
  WPT_EDIT_LAT_VALUE = 4,
  WPT_EDIT_LON = 5,
  WPT_EDIT_LON_VALUE = 6,
  WPT_EDIT_ICON = 7,
  WPT_EDIT_ICON_VALUE = 8,
  WPT_EDIT_SAVE = 9,
  WPT_EDIT_STATE_COUNT = 10,
};

// The waypoint editor (s_WptEdit).
struct NAV_EDIT_WPT_EDIT {
  WPT_EDIT_STATE eState;
  S32 nPosition;
  U32 nIndex;
  WAYPOINT Waypoint;
  char sLat[32];
  char sLon[32];
  NAV_FORMAT_ENUM ePosFormat;
  U32 nLang;
  void (*pSave)(U32 nIndex);
  void (*pCancel)(U32 nIndex);
  BOOLEAN bLatDirty;
  BOOLEAN bLonDirty;
  BOOLEAN bDirty;
};

// The route editor's fields.
enum RTE_EDIT_STATE : U32 {
  RTE_EDIT_NONE = 0,
  RTE_EDIT_NAME = 1,
  RTE_EDIT_NAME_VALUE = 2,
  RTE_EDIT_WPTS = 3,
  RTE_EDIT_WPTS_ALL = 4,
  RTE_EDIT_WPTS_RTE = 5,
  RTE_EDIT_MENU_UP = 6,
  RTE_EDIT_MENU_DOWN = 7,
  RTE_EDIT_MENU_DEL = 8,
  RTE_EDIT_SAVE = 9,
};

// The route editor (s_RteEdit).
struct NAV_EDIT_RTE_EDIT {
  S32 nPosition;
  S32 nTop;
  const U16* au16SortedIndexes;  // s_au16SortedIndexes
  RTE_EDIT_STATE eState;
  U32 nCount;
  NAV_WPT_SORT_ORDER eSortBy;
  S32 nRtePosition;
  S32 nRteTop;
  U32 nIndex;
  ROUTE Route;
  U32 nLang;
  void (*pSave)(U32 nIndex);
  void (*pCancel)(U32 nIndex);
  BOOLEAN bDirty;
};

// The route information window (s_RteInfo); nRteTop -1: the boat row on top.
struct NAV_EDIT_RTE_INFO {
  S32 nRteTop;
  U32 nIndex;
  ROUTE Route;
  U32 nLang;
  UNIT_TYPE unitsBRG;
  UNIT_TYPE unitsDTG;
  double fBRG[NAV_ROUTE_POINTS];
  double fDTG[NAV_ROUTE_POINTS];
};

// The AIS limits editor's rows and value states.
enum AIS_EDIT_STATE : U32 {
  AIS_EDIT_NONE = 0,
  AIS_EDIT_CPA = 1,
  AIS_EDIT_CPA_VALUE = 2,
  AIS_EDIT_TCPA = 3,
  AIS_EDIT_TCPA_VALUE = 4,
  AIS_EDIT_SAVE = 5,
};

// The AIS limits editor (s_AisEdit).
struct NAV_EDIT_AIS_EDIT {
  AIS_EDIT_STATE eState;
  S32 nPosition;  // byte index of the edited character (steps of 2 when wide)
  U32 nLang;
  char sCPA[16];   // "00.50NM"
  char sTCPA[12];  // "05:03"
  float fCPA;      // nautical miles
  U32 nTCPA;       // seconds
  BOOLEAN bCPADirty;
  BOOLEAN bTCPADirty;
};

// The AIS target list (s_AisList), over the NMEA task's pool (sorted by
// MMSI). Its fields are guarded by RES_AIS_DATA, not RES_NAV_EDIT: the NMEA
// task reports a dropped target while it holds the pool alone.
struct NAV_EDIT_AIS_LIST {
  S32 nSelIndex;  // selected pool index
  ULONG nMMSI;    // the selected target's MMSI, 0: none
  U32 nLang;
  S32 nStartIndex;  // pool index of the first visible row
};

// ---- File-level state (guarded by RES_NAV_EDIT but s_AisList) ----

// The open dialog. Atomic: T_NAV_EDIT_vResetState writes it from other tasks
// without the lock.
extern std::atomic<NAV_EDIT_STATE> s_eNavEditState;
// The state the point action menu returns to; always 0.
extern NAV_EDIT_STATE s_eNavEditStateSaved;
// The open dialog's title, read in the dialog's language.
extern const ARRAY_OF_STRING_PTRS* s_pNavEditTitle;

extern NAV_EDIT_TRK_SEL s_TrkSel;
extern NAV_EDIT_TRK_EDIT s_TrkEdit;
extern NAV_EDIT_WPT_SEL s_WptSel;
extern NAV_EDIT_WPT_EDIT s_WptEdit;
extern NAV_EDIT_RTE_SEL s_RteSel;
extern NAV_EDIT_RTE_EDIT s_RteEdit;
extern NAV_EDIT_RTE_INFO s_RteInfo;
extern NAV_EDIT_AIS_EDIT s_AisEdit;
extern NAV_EDIT_AIS_LIST s_AisList;
extern NAV_EDIT_TWR_POINT_SEL s_TwrPointSel;
extern NAV_EDIT_TWR_POINT_SEL s_TwrPointSelAction;
// The waypoint list shows the lake-chart list / the fishing-data lake list.
extern BOOLEAN s_bLakeListMode;
extern BOOLEAN s_bCGLakeListMode;
// Sorted waypoint indexes shared by the waypoint list and the route editor.
extern U16 s_au16SortedIndexes[NAV_EDIT_SORTED_WAYPOINTS];
// The point list's sorted points: room for every point the store can list.
extern ST_POINT_TYPE_INDEX s_aRerservedBuffer2[NAV_SORTED_POINTS_MAX];
// Width in pixels of the point panel between drawings.
extern U32 u32GotoMenuWidth;
// The waypoint editor's next-state table, [state][N, E, S, W]; 0: stay.
extern WPT_EDIT_STATE s_aeNextState[WPT_EDIT_STATE_COUNT][4];

// ---- Opening and clicks (t_nav_edit.cpp) ----

// The common part of every opening, with RES_NAV_EDIT held by the caller:
// the title and state set, the keys claimed twice on the navigation mailbox
// (all keys but the cursor; the cursor in four directions, repeating and
// accelerating) and the layer registered over every view with pDraw (the
// dispatcher T_NAV_EDIT_vRender for all but the AIS target list).
void T_NAV_EDIT_vOpen(NAV_EDIT_STATE eState, const ARRAY_OF_STRING_PTRS* pTitle, DRAW_FUNCTION* pDraw);
void T_NAV_EDIT_vGoodClick();
void T_NAV_EDIT_vBadClick();
// The good click on the first event of a press only (held keys step silently).
void T_NAV_EDIT_vClickOnFirst(const MSG_KEY_CHANGE* pMsg);
// "Save Changes?" or a caller's question over the open dialog, in the current
// language, with a good click; the dialog stays open under it.
void T_NAV_EDIT_vConfirm(const ARRAY_OF_STRING_PTRS* pText, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes);

// ---- Key maps, called by the dispatcher under RES_NAV_EDIT ----
namespace nav_edit {
enum DIRECTION : U32 { DIR_N = 0, DIR_E = 1, DIR_S = 2, DIR_W = 3, DIR_NONE = 4 };
// The four directions the dialogs use; the diagonals and every key but the
// cursor give DIR_NONE (they do nothing).
DIRECTION direction(const MSG_KEY_CHANGE* pMsg);
}  // namespace nav_edit

// Each takes EXIT and the cursor (directions other than N, E, S and W do
// nothing); the dispatcher decides about the other keys.
void T_NAV_vSelectTrackHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vCurrentTrackAppearanceHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vEditTrackHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vTrackDefaultsHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vSelectWaypointHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vEditWaypointHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vSelectRouteHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vRouteInfoHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vSelectTwrPointHandleKeys(MSG_KEY_CHANGE* pMsg);
// Also takes INFO (the check key) in its value states.
BOOLEAN T_NAV_EDIT_bEditAisCPALimitsHandleKeys(MSG_KEY_CHANGE* pMsg);
// Takes every key; the cursor keys under RES_AIS_DATA.
BOOLEAN T_NAV_EDIT_bEditAisListHandleKeys(MSG_KEY_CHANGE* pMsg);

// ---- The route editor and the route information (t_nav_edit_route*.cpp) ----
// The editor's keys (EXIT and the cursor): TRUE when it took the key.
BOOLEAN T_NAV_vEditRouteHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vEditRouteRender(BITMAP* pBitmap);
// Save: the working copy written to its slot and the editor closed; a refused
// write keeps the editor open with a bad click. Cancel: closed unsaved. Both
// are also the answers of the editor's questions and work when the editor
// was closed meanwhile (the callback runs, the click is given).
void T_NAV_vERSave();
void T_NAV_vERCancel();
void T_NAV_vRouteInfoRender(BITMAP* pBitmap);
// The points a route names: its stored count, at most the 50 places of the
// record (a damaged count never reads past them).
U32 T_NAV_EDIT_u32RoutePoints(const ROUTE& route);

// ---- The pick lists ----
void T_NAV_vSelectWaypointRender(BITMAP* pBitmap);  // also the lake lists
void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap);
void T_NAV_vSelectRouteRender(BITMAP* pBitmap);
void T_NAV_vSelectTrackRender(BITMAP* pBitmap);
// Renderers draw with RES_NAV_EDIT held by the dispatcher.
// Confirmation actions (and the choice without confirmation): the select
// ones close the list and call its callback (a good click without one); the
// cancel ones close the list with a good click.
void T_NAV_vSWSelect();
void T_NAV_vSWCancel();
void T_NAV_vSelectTWRPoint();
void T_NAV_vSRSelect();
void T_NAV_vSRCancel();
void T_NAV_vSTSelect();
void T_NAV_vSTCancel();
// One lake page into pu16Indexes (room NAV_EDIT_SORTED_WAYPOINTS), its
// count through pu32Count; u32Type 0 the lake-chart list, 1 the fishing-data
// list.
void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U32* pu32Count, U16* pu16Indexes, U32 u32Type);

// ---- The waypoint editor (RES_NAV_EDIT held but for the confirmation's
// yes and no, which the message-box task calls) ----
// The steps of the value states, on s_WptEdit: TRUE when taken, FALSE when
// refused (only the longitude's Right and Left refuse, on a longitude that
// cannot leave its value). No click: the key map gives it.
BOOLEAN T_NAV_bEWNameUp();
BOOLEAN T_NAV_bEWNameDown();
BOOLEAN T_NAV_bEWNameLeft();
BOOLEAN T_NAV_bEWNameRight();
BOOLEAN T_NAV_bEWLatUp();
BOOLEAN T_NAV_bEWLatDown();
BOOLEAN T_NAV_bEWLatLeft();
BOOLEAN T_NAV_bEWLatRight();
BOOLEAN T_NAV_bEWLonUp();
BOOLEAN T_NAV_bEWLonDown();
BOOLEAN T_NAV_bEWLonLeft();
BOOLEAN T_NAV_bEWLonRight();
BOOLEAN T_NAV_bEWIconUp();
BOOLEAN T_NAV_bEWIconDown();
// Save by the cursor: T_NAV_vEWSaveCommon, TRUE.
BOOLEAN T_NAV_bEWSave();
// Writes the edited waypoint, closes the editor when still open and calls
// pSave (no click).
void T_NAV_vEWSaveCommon();
// The confirmation's yes (save, good click) and no (nothing written, closed
// when open, pCancel called, good click); the no is also EXIT of an
// unchanged editor.
void T_NAV_vEWSave();
void T_NAV_vEWCancel();
// The name ended: its trailing blanks removed.
void T_NAV_vEWEndName();
// A changed longitude must read as -180 to 180 to leave its value: FALSE
// (with "Invalid Longitude" shown) when it does not. An unchanged one passes.
BOOLEAN T_NAV_bEWCheckLongitude();
void T_NAV_vEditWaypointRender(BITMAP* pBitmap);
// The waypoint editor's actions, [state][N, E, S, W]; null: none.
extern BOOLEAN (*const s_apAction[WPT_EDIT_STATE_COUNT][4])();

// ---- The AIS dialogs ----
void T_NAV_vAisLimitsRender(BITMAP* pBitmap);
// Digit editing of the CPA (AIS_EDIT_CPA_VALUE) or TCPA (AIS_EDIT_TCPA_VALUE).
// No click: the key map gives the first-press click.
void T_NAV_vAisLimitsUp(AIS_EDIT_STATE state);
void T_NAV_vAisLimitsDown(AIS_EDIT_STATE state);
void T_NAV_vAisLimitsLeft(AIS_EDIT_STATE state);
void T_NAV_vAisLimitsRight(AIS_EDIT_STATE state);
// The check key: commit one value (the key map moves on and clicks).
void T_NAV_EDIT_vAisLimitsSaveCPAUsingCheckKey();
void T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey();
// The save confirmation's yes and no.
void T_NAV_vAisLimitsSave();
void T_NAV_vAisLimitsCancel();
// The target list's layer function (registered directly on the layer; takes
// RES_NAV_EDIT itself).
void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// ---- The track dialogs (t_nav_edit_track.cpp, t_nav_edit_track_draw.cpp) ----
// Their value steps, each on s_TrkEdit with RES_NAV_EDIT held; the steps of
// visibility, style and colour click themselves (bad when refused), the name
// steps leave the click to the key map.
void T_NAV_vETNameUp();
void T_NAV_vETNameDown();
void T_NAV_vETNameLeft();
void T_NAV_vETNameRight();
void T_NAV_vETVisibilityUp();
void T_NAV_vETVisibilityDown();
void T_NAV_vETStyleUp();
void T_NAV_vETStyleDown();
void T_NAV_vETColorUp();
void T_NAV_vETColorDown();
void T_NAV_vEDTVisibilityUp();
void T_NAV_vEDTVisibilityDown();
void T_NAV_vEDTColorUp();
void T_NAV_vEDTColorDown();
// Saves of the track editor, the current track and the default track, and
// the cancel of all three: both the confirmation's answers and the Save
// row's action; each closes its dialog when still open and clicks.
void T_NAV_vETSave();
void T_NAV_vECTSave();
void T_NAV_vEDTSave();
void T_NAV_vETCancel();
// The three renderers, with RES_NAV_EDIT held.
void T_NAV_vEditTrackRender(BITMAP* pBitmap);
void T_NAV_vCurrentTrackAppearanceRender(BITMAP* pBitmap);
void T_NAV_vTrackDefaultsRender(BITMAP* pBitmap);
// The style sample of the track editor: the vendor kit draws the mark of
// u32Style (0 to 3) from (436, 247) to (660, 247) into the bitmap.
void T_NAV_EDIT_vDrawTrackStyleSample(BITMAP* pBitmap, U32 u32Style);

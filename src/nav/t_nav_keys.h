// The navigation task's keys and the chart cursor: key dispatch (EXIT while
// the cursor is up, the cursor pad, ZOOM IN/OUT, MARK, GOTO, INFO), the cursor
// step on the chart and bird's-eye panes, the snap onto waypoints, the
// cursor waypoint and its hot menu, the map offset, the chart info menu and
// the predicates that tell the navigation views and panes.
//
// Everything runs in the navigation task's thread except the view
// predicates and T_NAV_fDistanceBetweenPoints, which only read the database
// and any task may call.
#pragma once

#include "nav/t_nav.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// ---- Navigation panes ----
// The 17 navigation panes in which the hot menus are registered and removed
// (g_T_NAV_aNavViews).
inline constexpr U32 NAV_VIEW_PANES = 17;
const NAV_PANE* T_NAV_pNavViews();
// The 14 chart panes.
inline constexpr U32 NAV_CHART_PANES = 14;
const NAV_PANE* T_NAV_pChartViews();

// ---- View predicates (UNKNOWN_VIEW / UNKNOWN_SPLIT: the current one) ----
BOOLEAN T_NAV_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView);  // in the current pane
BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);  // in the current pane
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyChartPlusChartView(LAYER_ID eView);
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsMyInstrumentView(LAYER_ID eView);

// ---- Keys ----
// Every key-change message of the navigation mailbox that the confirmation
// queue left.
void T_NAV_vHandleKeyChange(const MSG_KEY_CHANGE* pMsg);
// The silent snap pass on SEMA_CURSOR_STOP: replays the last cursor key
// release when the snap is armed and no cursor key is held.
void T_NAV_vCursorStop();
// The tick's zoom-hold test: a ZOOM key pressed more than 1799 ms ago turns
// into continuous zoom ("KZHD" TRUE) and its release then makes no step.
void T_NAV_vCheckZoomKeyHold();

// The boat position ("ILAT", "ILON") when both are there and valid.
bool nav_boat_fix(POINT* pt);

// ---- Cursor ----
void T_NAV_vHandleCursor(CURSOR_POSITION eCursor, S32 nCount, KEY_STATE eState);
void T_NAV_vMakeCursorActive();
void T_NAV_vMakeCursorInactive();
// "ICWP" and the hot menus that depend on the waypoint under the cursor.
void T_NAV_vUpdateCursorWaypoint(U32 nCursorWaypoint);
void T_NAV_vCursorToWaypoint(U32 nIndex);
// "Go To" of the cursor waypoint's hot menu: navigation to "ICWP" (0xFFFF
// when unreadable, which fails), its click, the view update, one more good
// click.
void T_NAV_vGoToCursorWaypoint();
void T_NAV_vSelectWaypointToCursorTo();
// "ICBH" (rhumb bearing) and "ICBD" (rhumb distance, internal units).
void T_NAV_vUpdateCursorDistAndBearing(const POINT* pptBoatMM, const POINT* pptCursorMM);
// The rhumb-line distance of two Mercator points in internal distance
// units; any task.
float T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB);

// ---- Map offset ----
void T_NAV_vSetMapOffset();
void T_NAV_vClearMapOffset();
// "Set Map Offset" or "Clear Map Offset" on the Chart tab, by "SCOT"/"SCON".
void T_NAV_vRegisterSetOrClearMapOffsetMenuItem();

// ---- INFO ----
void T_NAV_vHandleInfo();
void T_NAV_vSetupChartInfo();

// ---- State shared with the go-to menus ----
// The floating "Go To" menu is open: set by the menu that opens it, cleared
// by the menu framework when it closes its menus.
void T_NAV_vSetGoToMenu(BOOLEAN bOpen);
void T_NAV_vClearGoToMenu();
BOOLEAN T_NAV_bGoToMenu();
// The pane of the last GOTO key was a sonar cursor pane.
BOOLEAN T_NAV_bSonarCursorView();
// The saved routes through the cursor waypoint, -1 in empty slots.
inline constexpr U32 NAV_ROUTES_UNDER_CURSOR = 5;
S32* T_NAV_ps32RoutesUnderCursor();

// The snapshot found at the cursor waypoint (its name), and whether its
// thumbnail layer waits for the next view pass.
BOOLEAN T_NAV_bCursorSnapshot(char* pName, U32 u32Room);
BOOLEAN T_NAV_bRegisterThumbnailLayerPending();
// Takes the pending registration: TRUE (and the flag cleared in the same
// step) when the thumbnail layer waited, so one pane registers it once.
BOOLEAN T_NAV_bTakeRegisterThumbnailLayerPending();

// A fishing-spot card is in use (its search available).
BOOLEAN T_NAV_bCatchSignalCardInUse();
void T_NAV_vSetCatchSignalCardInUse(BOOLEAN bInUse);
// The card in slot 0 or 1 carries a live-map grid ("ScMaster/mwgrddef.bin").
BOOLEAN T_NAV_bLiveMapCard(U32 u32Slot);

void T_NAV_vResetKeysForTests();

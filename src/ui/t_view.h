// The view task (VIEWTASK 5, entry T_VIEW_vMain, mailbox M_VIEW published as
// "TVUE"): everything the unit shows is composed here.
//
// Other tasks register draw functions (layers, ui/u_view.h) and signal
// SEMA_VIEW_UPDATE when their picture changed. The task keeps the layers in
// one list sorted by id: a layer without a parent is a view (one the user can
// select), several registrations of one view id are the panes of a split
// view, and a layer for one view or for every view is an overlay drawn on
// top. A refresh takes a free display page, lets the current view's panes and
// then the matching overlays draw into it, and shows it.
//
// Refresh scheduling: normal requests merge into at most one refresh per
// 100 ms; T_VIEW_vUpdateView and T_VIEW_vRequestExpeditedViewUpdate cancel a
// running refresh and ask for one at once. A cancelled refresh is not shown.
// While a screenshot is saved the display is frozen; only the alarm and card
// message layers are drawn over the frozen picture, every 500 ms.
//
// View selection (next, previous, by name; the view-key task) is in
// t_view_select.cpp and ui/t_viewkey.h.
//
// Threads: the list is changed only by the view task, under RES_VIEW_LIST;
// readers in other threads take the same mutex. The refresh flags below are
// atomics, written by other threads and read by renderers while the view
// task draws.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_active_menu.h"
#include "ui/u_view.h"

// Views named by the view task and the view selection.
inline constexpr LAYER_ID VIEW_FALLBACK = CHART_PLUS_2D_VIEW_PRIORITY;  // 52

// Refresh limit of normal requests, and the frozen display's period.
inline constexpr TICKS T_VIEW_REFRESH_MS = 100;
inline constexpr TICKS T_VIEW_FROZEN_REFRESH_MS = 500;

// Colour-table entries of the composition.
inline constexpr U32 T_VIEW_NO_VIEW_COLOR = 34;
inline constexpr U32 T_VIEW_DIM_COLOR = 131;
inline constexpr U8 T_VIEW_DIM_ALPHA = 0x33;

// Data-box option ("SDBO").
enum DATA_BOX_OPTION : U32 {
  DATA_BOXES_OFF = 0,
  DATA_BOXES_OVERLAY = 1,
  DATA_BOXES_ON = 2,
};

// One registered layer or pane. Blocks of message memory.
struct LAYER_ITEM {
  LAYER_ID layer;
  LAYER_ID where_used;  // USED_BY_NONE: a view; USED_BY_ALL or a view's id: an overlay
  DRAW_FUNCTION* pDrawFunction;
  FOURCHARID fcidDisplay;  // the view's visible/hidden item, 0 when none
  BOOLEAN bDefault;
  BOOLEAN bCurrentDisplayMode;          // only views with TRUE can be shown
  const ARRAY_OF_STRING_PTRS* pString;  // the view's name, from the text of fcidDisplay
  const ARRAY_OF_STRING_PTRS* pPlaybackString;
  const ARRAY_OF_STRING_PTRS* pSimString;
  const ARRAY_OF_STRING_PTRS* pPOSString;
  U32 user;
  LAYER_ITEM* next;    // the next list member
  LAYER_ITEM* pSplit;  // the next pane of the same view
  FOURCHARID fcidSplitControl;
  S32 s32SplitPercentage;
  SPLIT_WINDOW_TYPE eSplit;
  BOOLEAN bHorizontalSplit;
};

// ---- The task ----
// The entry: T_VIEW_vInit, then the wait loop until T_VIEW_vRequestStop.
void T_VIEW_vMain();
// The start: database items, "TVUE", the view-update timer.
void T_VIEW_vInit();
// One turn of the loop for the semaphore that fired.
void T_VIEW_vHandle(SEMA fired);
// The semaphores the task waits on, zero-terminated, in order.
const SEMA* T_VIEW_psWaitList();
// Asks the task's loop to end at its next turn (tests; the unit never stops it).
void T_VIEW_vRequestStop();

// ---- Offered to other tasks (run in the caller's thread) ----
void T_VIEW_vUpdateView(LAYER_ID eLayer);
void T_VIEW_vRequestExpeditedViewUpdate();
BOOLEAN T_VIEW_bViewUpdateCancelled();
BOOLEAN T_VIEW_bViewChangedWhileRendering();
S32 T_VIEW_s32RefreshesSinceLastRequest();
S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);
S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);
void T_VIEW_vDrawPaneHighlight(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The highlight frame's bands inside a pane's edges: the left 8 columns, the
// right 9, the top 9 rows and the bottom 10.
inline constexpr S32 T_VIEW_HIGHLIGHT_LEFT = 8;
inline constexpr S32 T_VIEW_HIGHLIGHT_RIGHT = 9;
inline constexpr S32 T_VIEW_HIGHLIGHT_TOP = 9;
inline constexpr S32 T_VIEW_HIGHLIGHT_BOTTOM = 10;
// TRUE for a pane's draw function (in the view task's thread) when the pane
// gets the highlight frame once drawn: the active pane of a split view under
// its express menu. Its labels can keep inside the frame.
BOOLEAN T_VIEW_bPaneGetsHighlight(const WINDOW_SPECIFICATION* psWindowSpec);
void T_VIEW_vDrawArrow(BITMAP* pBitmap, SPLIT_WINDOW_TYPE eDirection, POINT* pAnchor);
// Freezes the display on the shown picture, or (when frozen) does nothing;
// SEMA_VIEW_RELEASE_BITMAP ends the freeze.
void T_VIEW_vToggleDisplayUpdateFreeze();
// The same, giving the frozen page (the picture shown when called); null when
// the display is already frozen or no page is free.
BITMAP* T_VIEW_pFreezeDisplay();

// ---- View selection (t_view_select.cpp) ----
void T_VIEW_vSetBackgroundLayer(LAYER_ID layer);
void T_VIEW_vSetNextBackgroundLayer();
void T_VIEWKEY_vSetBackgroundLayer(LAYER_ID layer);
void T_VIEWKEY_vSetPriorBackgroundLayer();
BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID TargeLayer);
// The view chosen and left by the unit itself because its layer was not, or
// no longer, registered (the unit returns to it when it registers);
// NO_VIEW_PRIORITY when the current view is the chosen one.
LAYER_ID T_VIEW_eWantedView();
LAYER_ID T_VIEW_GetSelectableView(const char* selectableView);

// ---- Parts of the task used by its own modules and by tests ----
// Inserts a layer or pane built from the message; TRUE when accepted.
BOOLEAN T_VIEW_bInsertLayer(MSG_REGISTER_LAYER* pMsg);
// Removes (layer, location); TRUE when something was removed.
BOOLEAN T_VIEW_bRemoveLayer(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation);
// One refresh into a free page (nothing when none is free).
void T_VIEW_vHandleRefreshDisplay();
// Window set-up of one item before its draw call.
void T_VIEW_vSetupWindow(const BITMAP* pBitmap, const LAYER_ITEM* pItem);
// The first visible list member of the current view, or null.
LAYER_ITEM* T_VIEW_pLayerLocateBackgroundLayer();
// The head of the list (read it in the view task, or under RES_VIEW_LIST).
LAYER_ITEM* T_VIEW_pHead();
// The view task's window record.
const WINDOW_SPECIFICATION* T_VIEW_psWindowSpec();
// The current view as the task holds it.
LAYER_ID T_VIEW_eCurrentLayer();
// Tests: an empty list and every flag back to its start.
void T_VIEW_vResetForTests();

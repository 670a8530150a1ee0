// The keys of the sonar views and the sonar cursor: which keys the history
// task holds in which view and pane, what the cursor pad, ZOOM IN/OUT, INFO
// and EXIT do there, and the readouts under the cursor (depth, position,
// distance and bearing).
//
// Everything here runs in the history task, except the menu action
// T_N_HISTORY_vShowCursor (menu task), which only sets flags, claims EXIT and
// wakes the history task. The view predicates are read by the view task and
// the instrument layers as well; they keep no state.
#pragma once

#include <atomic>

#include "runtime/types.h"
#include "ui/u_view.h"

// Key bits the sonar views use.
inline constexpr U32 HISTORY_KEY_EXIT = 8;
inline constexpr U32 HISTORY_KEY_CURSOR = 16;
inline constexpr U32 HISTORY_KEY_ZOOM_IN = 32;
inline constexpr U32 HISTORY_KEY_ZOOM_OUT = 64;
inline constexpr U32 HISTORY_KEY_ZOOM = 96;
inline constexpr U32 HISTORY_KEY_INFO = 512;
// The view or split of the view task at the moment of the call.
inline constexpr LAYER_ID HISTORY_VIEW_CURRENT = static_cast<LAYER_ID>(-3);
inline constexpr SPLIT_WINDOW_TYPE HISTORY_SPLIT_CURRENT = static_cast<SPLIT_WINDOW_TYPE>(-3);
// Ticks the flasher's cursor data stay shown after the flasher cursor stops.
inline constexpr U32 FLASHER_CURSOR_DATA_TICKS = 5000;

// ---- Key claims ----
extern BOOLEAN s_bZoomKeysRegistered;
extern BOOLEAN s_bInfoKeyRegistered;
extern BOOLEAN s_bCursorKeysRegistered;

// ---- Sonar cursor ----
extern POINT s_CurrentCursorPosition;  // screen pixels, y up
extern BOOLEAN bCursorDataValid;       // "ICCV"
extern U32 s_u32OldPlaybackMode;       // the playback mode restored when the cursor goes

// ---- Ice flasher cursor and zoom (drawn by the circular flasher) ----
extern std::atomic<BOOLEAN> s_bFlasherCurorOn;
extern std::atomic<U16> s_u16FlasherCursorPos;      // 1..1022
extern std::atomic<U16> s_u8FlasherCursorPressed;   // 5 after south, 1 after north, else 0
extern std::atomic<U8> s_u8cursor_counter;
extern std::atomic<BOOLEAN> s_bShowCursorData;
extern std::atomic<BOOLEAN> s_bFlasherZoomOn;
extern std::atomic<U8> s_zoomFlasherLevel;
extern std::atomic<U8> s_u8FlasherZoomPos;          // 0..10

// ---- View predicates (HISTORY_VIEW_CURRENT / HISTORY_SPLIT_CURRENT: the
// view task's current view and pane) ----
BOOLEAN T_N_HISTORY_bIs2DZoomKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIs2DCheckKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIs2DiewWithoutSplit(LAYER_ID eView);
BOOLEAN bVerticalScrollingWindow(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The flasher views: 68, and 66, 67, 74 in the left pane.
BOOLEAN T_N_HISTORY_bIsFlasherView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);

// Claims or gives back the zoom, INFO and cursor keys for a view and pane.
void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// A view or pane change: the cursor goes (if shown), then the key claims.
void T_N_HISTORY_vViewKeysChanged(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The key handler of CMD_ID_KEY_CHANGE (a MSG_KEY_CHANGE).
void T_N_HISTORY_vHandleKeyChange(const void* pKeyChange);

// Shows the cursor: places it, claims EXIT, publishes "ICAC" and pauses a
// playback ("CPSP" 6, the mode before kept).
void T_N_HISTORY_vSetCursorActive();
// A draw has put the pane of `eView` into CursorWindow. A cursor key that
// came before the view's first picture waits for this: the history task is
// woken to show the cursor then.
void T_N_HISTORY_vCursorWindowDrawn(LAYER_ID eView);
// The history task's check of such a waiting key, at each wake-up: the
// cursor is shown once the view it was pressed in has been drawn; a key
// whose view was left meanwhile is dropped.
void T_N_HISTORY_vShowPendingCursor();
// Menu action "show cursor".
void T_N_HISTORY_vShowCursor();
// Removes the cursor: gives EXIT back, restores the playback mode,
// publishes "ICAC" FALSE.
void T_N_HISTORY_vDeactivateCursor();
// Publishes "ICCD", the depth under the cursor.
void vUpdateCursorDepthHorizScroll();
// Publishes the cursor position and the column under it (position, depth,
// distance and bearing); s32RightPixel is the screen column of the newest one.
void vUpdateSonarCursorPositionHorizScroll(S32 s32RightPixel);

// TRUE while the flasher's cursor is shown.
BOOLEAN T_N_HISTORY_bFlasherCursorOn();
// The flasher's part of a factory reset: zoom off, cursor data off, cursor
// position and pressed state cleared, cursor off, zoom position 10.
void T_N_HISTORY_vResetFlasher();

// Tests: the key and cursor state back to its start.
void T_N_HISTORY_vResetKeysForTests();

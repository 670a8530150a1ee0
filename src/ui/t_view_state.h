// The view task's own state, shared by its modules (t_view*.cpp) and no one
// else.
#pragma once

#include <atomic>

#include "ui/t_view.h"

namespace t_view {

// The layer list, sorted by id; changed only by the view task, under
// RES_VIEW_LIST. Readers in other threads take RES_VIEW_LIST.
extern LAYER_ITEM* s_playerHeadPointer;

// The window record every draw function receives; written by the view task.
extern WINDOW_SPECIFICATION s_windowSpec;

// The current view: written by any thread that changes the view
// (T_VIEW_vUpdateView) and copied into s_windowSpec by the refresh.
extern std::atomic<S32> s_currentLayer;

// 0 idle, 1 requested, 2 in progress.
enum : U32 { EXPEDITE_IDLE = 0, EXPEDITE_REQUESTED = 1, EXPEDITE_RUNNING = 2 };
extern std::atomic<U32> s_eExpeditedViewUpdateState;
extern std::atomic<BOOLEAN> s_bViewUpdateCancelled;
extern std::atomic<BOOLEAN> s_bViewChanged;
// TRUE while an own write of "CVEW" has not come back as a change notice.
extern std::atomic<BOOLEAN> s_bLocalViewUpdate;
extern std::atomic<S32> s_s32RefreshesSinceLastRequest;
extern std::atomic<U32> s_eDataBoxOption;
// Task priorities; 101 until the run command sets them.
extern std::atomic<U32> s_priorityHigh;
extern std::atomic<U32> s_priorityNormal;
inline constexpr U32 PRIORITY_UNSET = 101;

// A view change by another task is about to be asked for: the refresh running
// now draws the old view and is cancelled. Marked before the change's request
// is made, so the refresh that request starts (it clears both flags) is not
// cancelled as well.
inline void mark_view_changing() {
  s_bViewChanged.store(TRUE);
  s_bViewUpdateCancelled.store(TRUE);
}

// The view the next-view step would select now (RES_VIEW_LIST taken inside).
LAYER_ID next_selectable_view();

// The view the user (or the restore at start) chose and the unit left by
// itself because that view was not, or no longer, registered: the unit goes
// back to it when its layer registers, and the shutdown saves it.
// NO_VIEW_PRIORITY when none. Written under RES_VIEW_LIST.
extern std::atomic<S32> s_wantedView;

// Moves to the next view because the current one cannot be shown (not
// registered, or its layer goes), remembering it as the wanted view when it
// is gone from the list. RES_VIEW_LIST taken inside.
void move_off_current(bool gone);

// Called for a view just registered (RES_VIEW_LIST held): when it is the
// wanted view and may be shown, it becomes the current view again.
void return_to_wanted(const LAYER_ITEM* item);

// TRUE while the unit starts ("CCST" is STATE_STARTUP or cannot be read).
bool unit_starting();

// A view the unit may move to by itself. The capture review is entered by
// the user. The start-up screens are gone back to while the unit starts (a
// restore of the defaults then names a view not yet registered), not once
// it runs: the run command restores the saved view before its owner has
// registered it, while the start-up screens are being removed, and the unit
// waits for the views rather than going back to a screen about to go.
bool moved_to_by_itself(LAYER_ID layer);

// Called for a view just registered (RES_VIEW_LIST held), after
// return_to_wanted: once the unit runs, a current view that is not in the
// list (restored before its owner registered it) is left for the first
// view it may show as soon as one registers, with the view left
// remembered as the wanted view. The views other tasks register then give
// the same views in the order they register, whenever the refreshes come:
// the receiver's detection registers its diagnostic view before the
// navigation task registers the chart views, and the unit goes to the
// first and comes back to a restored chart view with the second.
void leave_awaited_view(const LAYER_ITEM* item);

// Raises or lowers the view task's priority (nothing while unset).
void set_priority(U32 priority);

}  // namespace t_view

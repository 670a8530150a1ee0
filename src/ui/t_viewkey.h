// The view-key task (VIEWKEYTASK 6, entry T_VIEWKEY_vMain, mailbox M_VIEWKEY
// published as "TVKY"): owns the VIEW and EXIT keys outside menus.
//
// VIEW steps to the next visible view at its release, EXIT back to the
// previous one, and holding VIEW for one second opens the view-select menu;
// the release of that long press steps no view. At the first run
// command the view saved at the last shutdown ("SVEW") is shown (view 52 in
// the point-of-sale state); at shutdown the current view is saved.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"

// The hold time of VIEW that opens the view-select menu.
inline constexpr TICKS T_VIEWKEY_HOLD_MS = 1000;

// The entry: T_VIEWKEY_vStart, then the wait loop until T_VIEWKEY_vRequestStop.
void T_VIEWKEY_vMain();
// Hold timer and "TVKY".
void T_VIEWKEY_vStart();
// One turn of the loop for the semaphore that fired.
void T_VIEWKEY_vHandle(SEMA fired);
const SEMA* T_VIEWKEY_psWaitList();
// Asks the loop to end at its next turn (tests; the unit never stops it).
void T_VIEWKEY_vRequestStop();
// Tests: back to the state before the first start.
void T_VIEWKEY_vResetForTests();

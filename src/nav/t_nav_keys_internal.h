// What the key dispatch and the cursor step share inside the navigation
// task, and their resets for tests.
#pragma once

#include "runtime/types.h"

// A good click is owed for the current cursor key action.
void T_NAV_vSetCursorKeyBeep(BOOLEAN bBeep);

void T_NAV_vResetCursorForTests();

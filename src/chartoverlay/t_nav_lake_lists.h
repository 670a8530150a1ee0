// The lake lists that move the chart cursor to a lake: the lake list of a
// lake-chart card (the choice puts the cursor on the lake and zooms to it)
// and the lake list of a fishing-data card (the choice opens that lake's
// fishing-data menu); the "Lake List" item of the "QV Chart" tab and the
// loader of the fishing-data list.
//
// The callbacks run in the navigation task when the dialog or the menu calls
// them; every database write is a single item write.
#pragma once

#include "runtime/types.h"

// Menu action "Lake List": the lake-chart list dialog, or "Lake List Empty"
// and the bad key click.
void T_NAV_vSelectLakeListToCursorTo();
// The dialog's choice: the cursor on lake nIndex, the zoom to its scale.
// Without the boat's position or heading the bad key click, nothing moved.
void T_NAV_vCursorToLakeList(U32 nIndex);
// "Lake List" registered with the lake-chart source in effect and a lake
// list that has records, removed with the source in effect and none.
void T_NAV_vRegisterLakeList();
// The loaded fishing-data lake's menu when the list holds it, else the
// fishing-data list dialog.
void T_NAV_vSelectCGLake();
void T_NAV_vSelectCGLakeListToCursorTo();
// The fishing-data dialog's choice: that lake's menu.
void T_NAV_vCursorToCGLakeList(S32 s32Index);
// u32CfsCardIn[0], [1]: 1 when slot 1, slot 2 holds a fishing-data card.
// Reads the list from the second slot when the first has none, from both
// when both have one, else from the first.
void T_NAV_vLoadCfsLakelist(U32* u32CfsCardIn);

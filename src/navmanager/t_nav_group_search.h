// The manager's search: the five "Search By" dialogs (name, date, distance,
// icon, icon category), the walk of the whole group tree that lists every
// group, route, track and waypoint meeting the criterion in one flat list,
// and the actions of that list ("Jump To", "Delete") and its end.
//
// The menu callbacks, the list's actions and its end run in the navigation
// task; the confirmed delete runs in the message-box task through the
// manager's confirmation relay, with RES_NAV_DATA held. Each entry takes
// RES_NAV_DATA (recursive) around the state it changes.
#pragma once

#include "navmanager/t_nav_group_priv.h"
#include "runtime/types.h"

enum ICONCATEGORY_MENU : U32 {
  ICONCATEGORY_DEFAULT = 0,  // "All"
  ICONCATEGORY_ENVIRONMENT = 1,
  ICONCATEGORY_FISH = 2,
  ICONCATEGORY_RECREATION = 3,
  ICONCATEGORY_NAVIGATION = 4,
  ICONCATEGORY_SUPPLIES = 5,
  ICONCATEGORY_ALERTS = 6,
  ICONCATEGORY_GEOMETRY = 7,
  ICONCATEGORY_ICE = 8,
};

// A date text of eight characters in the wide form (eight units) and its end.
inline constexpr U32 SEARCH_DATE_BYTES = 18;
// A name of 20 bytes (a route's or a track's) and the two-byte end.
inline constexpr U32 SEARCH_NAME_BYTES = 22;

// One record for the entered criterion, a dialog's working copy and the
// candidate under test.
struct SEARCHBYMODE {
  U8 u8Status;          // not used by the search
  double fDistance;     // candidate: distance from the boat, nautical miles
  double fDistanceMin;  // criterion: lower limit, nautical miles
  double fDistanceMax;  // criterion: upper limit, nautical miles
  U8 u8Icon;            // candidate: waypoint icon, or 200 group, 201 route, 202 track; criterion: the icon
  U16 u16Depth;         // not used by the search
  char sDateTime[SEARCH_DATE_BYTES];  // the date text in the language's form
  POINT pt;                           // not used by the search
  char sName[SEARCH_NAME_BYTES];      // candidate: the name; criterion: the part of a name
  U8 u8IconCategory;                  // criterion: an ICONCATEGORY_MENU value
};

// ---- The "Search By" entries of the browse options menu (argument unused) ----
void T_NAV_GROUP_vSearchByName(U32 u32Unused = 0);
void T_NAV_GROUP_vSearchByDate(U32 u32Unused = 0);
void T_NAV_GROUP_vSearchByDistance(U32 u32Unused = 0);
void T_NAV_GROUP_vSearchByIcon(U32 u32Unused = 0);
void T_NAV_GROUP_vSearchByIconCategory(U32 u32Unused = 0);

// The dialogs' check: the edited values into the working record; always TRUE.
BOOLEAN T_NAV_GROUP_bUpdateSearch(POPUP_EDIT_WINDOW* pEditWin);
// The dialogs' save: takes over the criterion (nIndex a SEARCHBY_MENU_MODE),
// walks the tree from the root and enters the search mode.
void T_NAV_GROUP_vSearchData(void* pData, U32 nIndex);
// Walks the group and everything below it, appending the matches; the
// parent is the group's own parent (0xFFFF for the root). Each group is
// entered and each body read at most once per walk, so a damaged tree
// (loops, a group inside itself) ends; the list ends at 3100 entries.
void T_NAV_GROUP_vRecursionGetData(U16 indexGroup, U16 u16Parentindex, SEARCHBY_MENU_MODE ByMode);
// TRUE when the candidate (a SEARCHBYMODE) meets the last criterion.
BOOLEAN T_NAV_GROUP_vComparionData(void* pData, SEARCHBY_MENU_MODE ByMode);

// ---- The options of the search mode and its end ----
// Opens the highlighted result's parent group or route with it highlighted.
void T_NAV_GROUP_vSearchJumpTo(U32 u32Unused = 0);
// Asks "Confirm deletion"; "Yes" runs T_NAV_GROUP_vSearchDelete.
void T_NAV_GROUP_vSearchDeleteEX(U32 u32Unused = 0);
// Removes the highlighted result's link from the parent it was found in
// (refused for a waypoint of the navigated route found through a group);
// the entry leaves the list in every case.
void T_NAV_GROUP_vSearchDelete();
// Leaves the search mode for the root group.
void T_NAV_GROUP_vExitSearch();

namespace t_nav_group {

extern SEARCHBYMODE s_pSearchByMode;
extern ICONCATEGORY_MENU s_SearchbyIconCategoryFlag;

// The bad clicks a narrow "mm/dd/yy" text earns: two for a month outside 1
// to 12 (or a text that does not read as three numbers), one for a day
// outside the month's length (years 2000 to 2099), none for a date.
U32 u32DateBadClicks(const char* pNarrowDate);

// The search's state back to a fresh start (tests).
void vResetSearchForTests();

}  // namespace t_nav_group

// Marks: the MARK key and the ice-mode mark menu, the general mark at the
// boat, the chart cursor or the sonar cursor, the mark at a position found
// beforehand, the mark at the boat, and the live map's ice-hole mark.
#include "nav/t_nav_marks.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "nav/nav_hooks.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "sonarview/t_n_history_keys.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// In centimetres this is 65535, the largest value a U16 holds, so capping here keeps the
// conversion in depth_cm from overflowing.
constexpr float kMaxDepthMetres = 655.35f;

// TRUE from the moment T_NAV_vHandleMarkKey has registered the ice-mode menu until something takes
// it down. T_NAV_vRemoveMarkMenu acts only when it finds TRUE here.
std::atomic<BOOLEAN> s_bMarkMenu{FALSE};

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Reads a switch by its four-letter id. The result of the fetch is ignored and the local starts as
// FALSE; a non-zero value is normalised to TRUE.
BOOLEAN setting(const char (&id)[5]) {
  BOOLEAN on = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC(id), &on, nullptr, nullptr);
  return on != FALSE ? TRUE : FALSE;
}

// Metres as stored centimetres: at most 655.35 m; a missing, invalid or
// negative depth is 0.
U16 depth_cm(float metres) {
  // Written as a negated test so that NaN, which compares false with everything, also ends as 0.
  if (!(metres > 0.0f)) return 0;
  if (metres > kMaxDepthMetres) metres = kMaxDepthMetres;
  // Rounded, not truncated: 0.29 m as a float lies just below 0.29, and truncation would store 28
  // cm instead of 29.
  return static_cast<U16>(std::lrint(static_cast<double>(metres) * 100.0));
}

U16 boat_depth_cm() {
  float metres = 0.0f;
  BOOLEAN valid = FALSE;
  // A depth that is present but flagged invalid counts as none, so 0 stands for "no depth" in the
  // record.
  if (H_DATABASE_bFetchFloat(FOURCC("IDEP"), &metres, &valid, nullptr) == FALSE || valid == FALSE) return 0;
  return depth_cm(metres);
}

// The icon falls back to 0 when "SWDI" is absent or invalid. The ice mode change in
// t_nav_new_data.cpp writes this item, so plain marks follow the mode.
U8 default_icon() {
  U32 icon = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("SWDI"), &icon, &valid, nullptr) == FALSE || valid == FALSE) return 0;
  return static_cast<U8>(icon);
}

void remove_mark_menu_entries() {
  for (MENU_TITLE entry : {&Waypoint, &At_Vessel, &HoldFast, &Record_Iwaker, &Stop_Iwaker_Record}) {
    U_MENU_bUnregisterFloatingMenuItem(&Mark, entry);
  }
  U_MENU_bUnregisterFloatingMenu(&Mark);
}

// The mark's point and depth by the cursor state; FALSE (with its click)
// when there is none.
bool mark_position(POINT* pt, U16* depth) {
  if (setting("ICAC") != FALSE) {
    // The chart view is asked first; a position taken there carries no depth, so 0 is stored.
    if (T_NAV_bIsMyChartCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE) {
      // A failure of the second fetch can leave y already written, so callers must drop the point
      // when the result is false.
      if (H_DATABASE_bFetchS32(FOURCC("ICLT"), &pt->y, nullptr, nullptr) == FALSE ||
          H_DATABASE_bFetchS32(FOURCC("ICLN"), &pt->x, nullptr, nullptr) == FALSE) {
        click(false);
        return false;
      }
      *depth = 0;
      return true;
    }
    float metres = 0.0f;
    if (T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, HISTORY_SPLIT_CURRENT) != FALSE && setting("ICLV") != FALSE &&
        H_DATABASE_bFetchS32(FOURCC("ICLT"), &pt->y, nullptr, nullptr) != FALSE &&
        H_DATABASE_bFetchS32(FOURCC("ICLN"), &pt->x, nullptr, nullptr) != FALSE &&
        H_DATABASE_bFetchFloat(FOURCC("ICDP"), &metres, nullptr, nullptr) != FALSE) {
      *depth = depth_cm(metres);
      return true;
    }
    // An active cursor that belongs to neither view, or lacks one of its values, refuses the mark;
    // it does not fall back to the boat.
    click(false);
    return false;
  }
  if (!nav_boat_fix(pt)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return false;
  }
  *depth = boat_depth_cm();
  return true;
}

// Steps 3 to 6 of a mark at `pt`: one waypoint per point, named, linked into
// the default group and announced.
void make_mark(const char* sName, bool wideCopy, U8 u8Icon, POINT pt, U16 depth) {
  const NAV_HOOKS& hooks = NAV_hooks();
  char name[32] = {};
  // Searching before adding is what keeps a repeated press at one point from filling the table.
  // 0xFFFF means nothing was found; a hit is announced with the good click and nothing is added.
  const U16 existing = T_NAV_nFindWaypointAtPosition(pt, FALSE);
  if (existing != 0xFFFF) {
    T_NAV_vCopyWaypointName(existing, name, sizeof name);
    T_NAV_vSetNavUINote(&Waypoint_Already_Exists, name, TRUE);
    click(true);
    return;
  }
  WAYPOINT record{};
  // Fetched before the record is filled because the not-shared flag is derived from the group the
  // waypoint will be linked to.
  const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  WAYPOINT_vSetStatus(record, NAV_SLOT_WAYPOINT);
  WAYPOINT_vSetHide(record, FALSE);
  WAYPOINT_vSetWpNotShared(record, T_NAV_bIsNotSharedLinkEX(nullptr, group));
  record.u8Icon = u8Icon;
  record.u16Depth = depth;
  record.u32DateTime = 0;
  record.pt = pt;
  // Without a name the field stays all zero, and the name to announce is read back from the table
  // after the add.
  if (sName != nullptr) {
    if (wideCopy) {
      U_WSTRING_vw_strncpy(record.sName, sName, NAV_WAYPOINT_NAME_BYTES - 1, FALSE);
      record.sName[NAV_WAYPOINT_NAME_BYTES - 1] = 0;
      // A two-byte string ends with two zero bytes, so the byte before the last must be cleared as
      // well when the text was cut.
      if (U_WSTRING_bIsUnicodeLanguage() != FALSE) record.sName[NAV_WAYPOINT_NAME_BYTES - 2] = 0;
    } else {
      // strncpy writes no terminator when the source fills the field, hence the explicit zero
      // after it.
      std::strncpy(record.sName, sName, NAV_WAYPOINT_NAME_BYTES - 1);
      record.sName[NAV_WAYPOINT_NAME_BYTES - 1] = 0;
    }
  }
  const U16 index = T_NAV_nAddWaypoint(&record, FALSE);
  // Leaves before the group link and the highlight, which both need a real index.
  if (index == 0xFFFF) {
    T_NAV_vSetNavUIError(&No_Waypoints);
    click(false);
    return;
  }
  hooks.setWaypointVisible(index);
  T_NAV_GROUP_DATA_bAddLink(group, index);
  hooks.setCurrentHighlight(index);
  T_NAV_vCopyWaypointName(index, name, sizeof name);
  T_NAV_vSetNavUINote(&Waypoint_Created, name, TRUE);
  // The counterpart is cursor_inactive in t_nav_new_data.cpp, which sets the cursor waypoint back
  // to 0xFFFF.
  if (setting("ICAC") != FALSE) T_NAV_vUpdateCursorWaypoint(index);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  click(true);
}

// A mark with the default icon, "CLWC" published for the call.
void default_mark() {
  // The two switch calls must stay paired. The mark between them handles its failures by returning
  // normally, so the second call is reached on failure too.
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  T_NAV_vHandleNamedMarkWithIcon(nullptr, default_icon(), nullptr, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

}  // namespace

// Demands a boat fix first, even for a mark at the cursor. Without a cursor, ice mode opens the
// menu and otherwise the mark is made at once; with an active cursor the menu is not offered and
// T_NAV_vHandleMarkPreCheck runs directly.
void T_NAV_vHandleMarkKey() {
  POINT boat{};
  if (!nav_boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return;
  }
  const BOOLEAN active = setting("ICAC");
  // Clearing the flag first makes the T_NAV_vRemoveMarkMenu call inside T_NAV_vHandleMarkPreCheck
  // do nothing on the direct paths below.
  s_bMarkMenu.store(FALSE);
  const BOOLEAN ice = setting("SICE");
  if (active == FALSE && ice != FALSE) {
    U_MENU_bRegisterFloatingMenu(&Mark, T_NAV_vHandleMarkPreCheck, nullptr, FALSE, nullptr);
    U_MENU_bRegisterFloatingActionMenu(&Mark, &Waypoint, nullptr, MENU_MARK_WAYPOINT, T_NAV_vHandleMarkPreCheck, FALSE,
                                       M_BASIC);
    U_MENU_bRegisterFloatingActionMenu(&Mark, &Mapweaver_Live, nullptr, MENU_MARK_MWLIVE_ICE,
                                       T_NAV_vHandleMarkMWLiveIce, FALSE, M_BASIC);
    // Set before the menu is activated, so a choice made from it finds the flag and takes the menu
    // down.
    s_bMarkMenu.store(TRUE);
    U_MENU_ActivateFloatingMenu(&Mark);
    return;
  }
  if (active == FALSE) {
    // Needed here because the flag was cleared above, and the pre-check would therefore not
    // unregister leftover entries.
    remove_mark_menu_entries();
    T_NAV_vHandleMarkPreCheck();
    s_bMarkMenu.store(FALSE);
    return;
  }
  T_NAV_vHandleMarkPreCheck();
  if (s_bMarkMenu.load() != FALSE) {
    U_MENU_ActivateFloatingMenu(&Mark);
  } else {
    remove_mark_menu_entries();
  }
}

void T_NAV_vHandleMarkPreCheck() {
  T_NAV_vRemoveMarkMenu();
  POINT boat{};
  // The fix is only a precondition. The point is not passed on; default_mark works out the
  // position again and may use the cursor.
  if (!nav_boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return;
  }
  // With "STOS" on, the icon choice takes over and no mark is made in this call.
  if (setting("STOS") != FALSE) {
    NAV_hooks().selectWaypointIconForMark();
    return;
  }
  default_mark();
}

void T_NAV_vBTRemoteHandleMarkPreCheck() { T_NAV_vHandleMarkPreCheck(); }

// Skips the menu removal, the fix check and the icon choice of T_NAV_vHandleMarkPreCheck, so a
// mark at an active cursor needs no boat fix here.
void T_NAV_vHandleMark() { default_mark(); }

void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid) {
  if (bMarkValid != nullptr) *bMarkValid = FALSE;
  POINT pt{};
  U16 depth = 0;
  if (!mark_position(&pt, &depth)) return;
  // TRUE says that a position was found, not that a waypoint was made: the table may still be full
  // or the point already taken.
  if (bMarkValid != nullptr) *bMarkValid = TRUE;
  if (ptMark != nullptr) *ptMark = pt;
  make_mark(sWaypointName, true, u8Icon, pt, depth);
}

void T_NAV_vHandleNamedMark(const char* sWaypointName) {
  T_NAV_vHandleNamedMarkWithIcon(sWaypointName, 0, nullptr, nullptr);
}

BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark, BOOLEAN bVesselPosition) {
  if (ptMark == nullptr) return FALSE;
  BOOLEAN active = FALSE;
  const bool known = H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr) != FALSE;
  // An unreadable cursor state is treated like an inactive cursor, and bVesselPosition forces the
  // boat whatever the cursor does.
  if (bVesselPosition != FALSE || !known || active == FALSE) {
    if (nav_boat_fix(ptMark)) return TRUE;
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return FALSE;
  }
  const bool chart = T_NAV_bIsMyChartCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE;
  const bool sonar =
      T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, HISTORY_SPLIT_CURRENT) != FALSE && setting("ICLV") != FALSE;
  // Both coordinates go into a local first, so a half-read cursor position never reaches the
  // caller's point.
  POINT pt{};
  if ((chart || sonar) && H_DATABASE_bFetchS32(FOURCC("ICLT"), &pt.y, nullptr, nullptr) != FALSE &&
      H_DATABASE_bFetchS32(FOURCC("ICLN"), &pt.x, nullptr, nullptr) != FALSE) {
    *ptMark = pt;
    return TRUE;
  }
  click(false);
  return FALSE;
}

// Pairs with T_NAV_vGetPosBeforeMark, which fills ptMark. The name is copied as plain bytes here,
// not through the wide-string routine used by T_NAV_vHandleNamedMarkWithIcon.
void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid) {
  if (ptMark == nullptr) {
    if (bMarkValid != nullptr) *bMarkValid = FALSE;
    click(false);
    return;
  }
  if (bMarkValid != nullptr) *bMarkValid = TRUE;
  // The cursor state is read anew at this moment, not remembered from the call that found the
  // position.
  const U16 depth = setting("ICAC") != FALSE ? 0 : boat_depth_cm();
  make_mark(sWaypointName, false, u8Icon, *ptMark, depth);
}

// Marks the boat's position even while a cursor is active. The icon choice comes before the fix
// check, so with "STOS" on no fix is tested here.
void T_NAV_vHandleMarkAtPosition() {
  T_NAV_vRemoveMarkMenu();
  if (setting("STOS") != FALSE) {
    NAV_hooks().selectWaypointIconForVesselMark();
    return;
  }
  POINT boat{};
  if (!nav_boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return;
  }
  const U16 depth = setting("ICAC") != FALSE ? 0 : boat_depth_cm();
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  make_mark(nullptr, false, default_icon(), boat, depth);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

void T_NAV_vHandleMarkMWLiveIce() {
  T_NAV_vRemoveMarkMenu();
  NAV_hooks().iceModeRecord();
  T_NAV_vSetNavUINote(&MW_Live_Recorded, nullptr, FALSE);
  click(true);
}

void T_NAV_vBTRemoteHandleMarkMWLiveIce() {
  // The mark menu offers this action only while the cursor is inactive; the remote call has no
  // menu in front of it and makes the same test itself.
  if (setting("ICAC") != FALSE) {
    click(false);
    return;
  }
  T_NAV_vHandleMarkMWLiveIce();
}

void T_NAV_vRemoveMarkMenu() {
  // The exchange tests and clears in one step, so of two overlapping calls only one removes the
  // menu.
  if (s_bMarkMenu.exchange(FALSE) == FALSE) return;
  T_MENU_vRemoveMenus();
  remove_mark_menu_entries();
}

BOOLEAN T_NAV_bMarkMenuOpen() { return s_bMarkMenu.load(); }

void T_NAV_vResetMarksForTests() { s_bMarkMenu.store(FALSE); }

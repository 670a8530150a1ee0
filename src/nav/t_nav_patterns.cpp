// The target and grid patterns and their removal entries.
#include "nav/t_nav_patterns.h"

#include "assets/images.h"
#include "nav/t_nav.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// Puts a search pattern on a waypoint or takes it away, keeping the database item and the removal
// entries in the navigation panes in step. The public functions choose which pattern record is set
// and which one must give way, and pass both to set; the removal functions go straight to clear.
// An item holding 0xFFFF means no pattern, and set reads the other item to decide between clearing
// it and clicking.
constexpr U32 kNone = 0xFFFF;

struct PATTERN {
  FOURCHARID item;
  MENU_TITLE entry;
  const ICON* icon;
  MENU_PRIORITY priority;
  MENU_FUNCTION action;
};

// Built on first use and shared by reference; the entry's action, T_NAV_vRemoveTarget, comes back
// to this record to clear it.
const PATTERN& target() {
  static const PATTERN p{FOURCC("ITWP"), &Remove_Target, &RemoveTarg_icon, MENU_REMOVE_TARGET, T_NAV_vRemoveTarget};
  return p;
}
const PATTERN& grid() {
  static const PATTERN p{FOURCC("IGWP"), &Remove_Grid, &RemoveGrid_icon, MENU_REMOVE_GRID, T_NAV_vRemoveGrid};
  return p;
}

// Entries are taken out by title, view and split, so these must stay the same as those set
// registers.
void clear(const PATTERN& p) {
  H_DATABASE_bUpdateValueU32(p.item, kNone, P_NORMAL);
  for (const NAV_PANE& pane : g_T_NAV_aNavViews) U_MENU_bUnregisterHotMenuItem(p.entry, pane.view, pane.split);
}

// This pattern on the waypoint; the other one goes, or a good click when
// there was none.
void set(const PATTERN& p, const PATTERN& other, U32 nIndex) {
  H_DATABASE_bUpdateEverythingU32(p.item, nIndex, P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
  for (const NAV_PANE& pane : g_T_NAV_aNavViews) {
    U_MENU_bRegisterHotActionMenu(p.entry, p.icon, p.priority, p.action, FALSE, M_BASIC, pane.view, pane.split);
  }
  // A failed fetch and a stored 0xFFFF both count as absent and end in the click; replacing the
  // other pattern gives no click here.
  U32 shown = kNone;
  if (H_DATABASE_bFetchU32(other.item, &shown, nullptr, nullptr) != FALSE && shown != kNone) {
    clear(other);
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
}

// The parameter type takes an array of exactly five characters, that is a four-character id and
// its terminator.
U32 item_or_none(const char (&id)[5]) {
  U32 v = kNone;
  if (H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) == FALSE) return kNone;
  return v;
}

}  // namespace

void T_NAV_vTargetWaypoint(U32 nIndex) { set(target(), grid(), nIndex); }
void T_NAV_vAddWaypointTarget(U32 nIndex) { set(target(), grid(), nIndex); }
void T_NAV_vTargetCursorWaypoint() { set(target(), grid(), item_or_none("ICWP")); }
void T_NAV_vTargetLastWaypoint() { set(target(), grid(), item_or_none("CLWC")); }
void T_NAV_vGridWaypoint(U32 nIndex) { set(grid(), target(), nIndex); }
void T_NAV_vAddWaypointGrid(U32 nIndex) { set(grid(), target(), nIndex); }
void T_NAV_vGridCursorWaypoint() { set(grid(), target(), item_or_none("ICWP")); }
void T_NAV_vGridLastWaypoint() { set(grid(), target(), item_or_none("CLWC")); }

void T_NAV_vRemoveTarget() {
  clear(target());
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void T_NAV_vRemoveGrid() {
  clear(grid());
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void T_NAV_vRemoveTargetNow() { clear(target()); }
void T_NAV_vRemoveGridNow() { clear(grid()); }

// The route editor of the navigation edit layer: its opening, its keys, the
// name steps, the point list built from every stored waypoint, the point
// menu (up, down, delete) and the save and cancel that end it. It works on a
// private copy of the route (s_RteEdit.Route) that reaches the store only
// through T_NAV_bSaveRoute. Everything runs in the navigation task under
// RES_NAV_EDIT.
#include <algorithm>
#include <cstring>

#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_sort.h"
#include "navdata/t_nav_twr.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_route_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"

namespace {

using nav_edit::DIR_E;
using nav_edit::DIR_N;
using nav_edit::DIR_NONE;
using nav_edit::DIR_S;
using nav_edit::DIR_W;
using nav_edit::DIRECTION;
using nav_edit_route::NAME_FORM;
using nav_edit_route::name_char;
using nav_edit_route::name_form;

NAV_EDIT_RTE_EDIT& e() { return s_RteEdit; }

// Goes through the clamped count, so an index below it stays inside anWaypoint.
U32 points() { return T_NAV_EDIT_u32RoutePoints(s_RteEdit.Route); }
// Gives -1 for an empty route, so tests such as p < last_point() fail and row_down refuses to move
// without a case of their own.
S32 last_point() { return static_cast<S32>(points()) - 1; }

bool editor_open() { return s_eNavEditState.load() == NAV_EDIT_ROUTE; }

void to(RTE_EDIT_STATE eState) { e().eState = eState; }

void to_with_click(RTE_EDIT_STATE eState) {
  to(eState);
  T_NAV_EDIT_vGoodClick();
}

// Back to the "Waypoints" row: both lists start from their tops again.
void to_waypoints_row() {
  e().nPosition = 0;
  e().nTop = 0;
  e().nRtePosition = 0;
  e().nRteTop = 0;
  to_with_click(RTE_EDIT_WPTS);
}

// ---- The name ----

void put_char(S32 p, U16 c, const NAME_FORM& f) {
  // p is a byte offset into the name, not a character number; wide characters take two bytes, high
  // byte first.
  char* name = e().Route.sName;
  // Must be read before the write below, which replaces the old end mark.
  const bool wasEnd = name_char(name, p, f) == 0;
  if (f.bWide) {
    name[p] = static_cast<char>(c >> 8);
    name[p + 1] = static_cast<char>(c & 0xFF);
  } else {
    name[p] = static_cast<char>(c);
  }
  // A character written over the end: the name ends after it.
  const S32 next = p + f.s32Step;
  // With a step of 1, writing 'C' at offset 2 of "AB" also puts a zero at offset 3. Writing a zero
  // needs no second one, and the room check keeps the end mark inside the field, so a name may
  // fill it with no end mark.
  if (wasEnd && c != 0 && next + f.s32Step <= static_cast<S32>(NAV_ROUTE_NAME_BYTES)) {
    for (S32 i = 0; i < f.s32Step; ++i) name[next + i] = 0;
  }
}

U16 blank(const NAME_FORM& f) { return f.bWide ? 0x0020 : static_cast<U16>(' '); }

// Replaces the character under the cursor with its neighbour in the alphabet of the editor's
// language; the cursor stays where it is.
void name_step(bool bUp) {
  const NAME_FORM f = name_form(e().nLang);
  const S32 p = e().nPosition;
  const U16 now = name_char(e().Route.sName, p, f);
  U16 next = 0;
  if (f.bWide) {
    next = bUp ? T_NAV_u16NextWCharInAlphabet(e().nLang, now) : T_NAV_u16PrevWCharInAlphabet(e().nLang, now);
  } else {
    const char c = static_cast<char>(now);
    // The cast to U8 stops a char above 0x7F from being sign-extended into a wrong U16 value.
    next = static_cast<U8>(bUp ? T_NAV_cNextCharInAlphabet(e().nLang, c) : T_NAV_cPrevCharInAlphabet(e().nLang, c));
  }
  if (next == 0) return;  // an empty alphabet offers nothing
  put_char(p, next, f);
  e().bDirty = TRUE;
}

void name_right() {
  const NAME_FORM f = name_form(e().nLang);
  // An empty name grows by a blank where the cursor stands, so the name never
  // holds a gap before the next position.
  if (name_char(e().Route.sName, e().nPosition, f) == 0) put_char(e().nPosition, blank(f), f);
  const S32 p = e().nPosition + f.s32Step;
  // Past the last character position the cursor leaves the name for the Save row, and nPosition
  // goes back to 0 because the waypoint list uses it as well.
  if (p > f.s32Last) {
    e().nPosition = 0;
    to(RTE_EDIT_SAVE);
    return;
  }
  e().nPosition = p;
  // The new position gets a blank at once, since the drawing stops at the first zero and would
  // show no box for the cursor.
  if (name_char(e().Route.sName, p, f) == 0) put_char(p, blank(f), f);
}

// Moves the cursor left and takes back a blank that name_right added. For "AB" with a step of 1,
// going right from offset 1 makes "AB " with the cursor at 2; going left finds a blank with the
// end behind it, cuts it off and returns to 1. A blank inside the name stays.
void name_left() {
  const NAME_FORM f = name_form(e().nLang);
  const S32 p = e().nPosition;
  const U16 c = name_char(e().Route.sName, p, f);
  const bool space = c == 0x0020 || (f.bWide && c == 0x3000);
  if (space && name_char(e().Route.sName, p + f.s32Step, f) == 0) put_char(p, 0, f);
  e().nPosition = p - f.s32Step;
  // Left of the first character the editor returns to the name row; the offset must not stay
  // negative.
  if (e().nPosition < 0) {
    e().nPosition = 0;
    to(RTE_EDIT_NAME);
  }
}

// ---- The lists ----

void row_up(S32& nRow, S32& nTop, const MSG_KEY_CHANGE* pMsg) {
  // nRow and nTop refer to the fields of whichever list has the cursor, so both lists share this
  // code.
  if (nRow <= 0) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  --nRow;
  // The window scrolls only when the selection leaves it at the top: row 3 with top 3 becomes row
  // 2 with top 2.
  if (nRow < nTop) --nTop;
  T_NAV_EDIT_vClickOnFirst(pMsg);
}

// nLast is the last valid row; an empty list passes -1 and ends in the bad click.
void row_down(S32& nRow, S32& nTop, S32 nLast, const MSG_KEY_CHANGE* pMsg) {
  if (nRow >= nLast) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  ++nRow;
  // The last visible row is nTop + NAV_EDIT_ROUTE_ROWS - 1; one step beyond it moves the window by
  // one.
  if (nRow > nTop + NAV_EDIT_ROUTE_ROWS - 1) ++nTop;
  T_NAV_EDIT_vClickOnFirst(pMsg);
}

// The selected waypoint of the all-waypoints list onto the end of the route.
void append_point() {
  const U32 n = points();
  const S32 at = e().nPosition;
  // The count is held to the size of the index array, the same limit all_list_key and the drawing
  // use.
  const U32 count = std::min<U32>(e().nCount, NAV_EDIT_SORTED_WAYPOINTS);
  if (n >= NAV_ROUTE_POINTS || e().au16SortedIndexes == nullptr || at < 0 || static_cast<U32>(at) >= count) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  const U16 waypoint = e().au16SortedIndexes[at];
  // The same waypoint may not follow itself when appended, but it can be added again after a
  // different one.
  if (n > 0 && e().Route.anWaypoint[n - 1] == waypoint) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  e().Route.anWaypoint[n] = waypoint;
  ROUTE_vSetCount(e().Route, n + 1);
  e().bDirty = TRUE;
  e().nRtePosition = static_cast<S32>(n);
  // Scrolls so that the new point is the bottom visible row once the list is full. If eight rows
  // were shown, a tenth point (n = 9) would give top 2 and rows 2 to 9.
  e().nRteTop = e().nRtePosition < NAV_EDIT_ROUTE_ROWS - 1 ? 0 : static_cast<S32>(n + 1) - NAV_EDIT_ROUTE_ROWS;
  // The cursor moves to the route list, while nPosition and nTop keep the place in the full list
  // for the next addition.
  to_with_click(RTE_EDIT_WPTS_RTE);
}

// The first entry of the point menu for the selected point.
RTE_EDIT_STATE first_menu_entry() {
  const S32 p = e().nRtePosition;
  // Up needs a point before this one and Down a point after it; a route with one point has
  // neither, so its menu opens on Delete.
  if (p > 0) return RTE_EDIT_MENU_UP;
  if (p < last_point()) return RTE_EDIT_MENU_DOWN;
  return RTE_EDIT_MENU_DEL;
}

void swap_points(S32 a, S32 b) { std::swap(e().Route.anWaypoint[a], e().Route.anWaypoint[b]); }

void move_point_up() {
  // A reference to the selection itself: changing p below makes the selection follow the moved
  // point.
  S32& p = e().nRtePosition;
  if (p <= 0 || p > last_point()) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  swap_points(p, p - 1);
  e().bDirty = TRUE;
  --p;
  e().nRteTop = std::min(e().nRteTop, p);
  // The first point has no Up entry, so the menu cursor passes to Down. Down exists here because a
  // swap needs at least two points.
  if (p == 0) to(RTE_EDIT_MENU_DOWN);
  T_NAV_EDIT_vGoodClick();
}

void move_point_down() {
  S32& p = e().nRtePosition;
  if (p < 0 || p >= last_point()) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  swap_points(p, p + 1);
  e().bDirty = TRUE;
  ++p;
  if (p > e().nRteTop + NAV_EDIT_ROUTE_ROWS - 1) ++e().nRteTop;
  // Mirrors move_point_up: the last point has no Down entry, and Up is certain to exist after the
  // swap.
  if (p == last_point()) to(RTE_EDIT_MENU_UP);
  T_NAV_EDIT_vGoodClick();
}

void delete_point() {
  const U32 n = points();
  S32& p = e().nRtePosition;
  if (p < 0 || static_cast<U32>(p) >= n) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  U16* pts = e().Route.anWaypoint;
  // Closes the gap by moving the points behind p. With n = 5 and p = 1, three entries move from
  // places 2-4 to 1-3; for the last point the length is 0.
  std::memmove(&pts[p], &pts[p + 1], (n - 1 - static_cast<U32>(p)) * sizeof pts[0]);
  pts[n - 1] = 0;
  ROUTE_vSetCount(e().Route, n - 1);
  e().bDirty = TRUE;
  if (n - 1 == 0) {
    // With no point left the route list has no row to select, so the cursor goes to the list of
    // all waypoints.
    to(RTE_EDIT_WPTS_ALL);
  } else {
    // n is still the old count, so n - 2 is the new last index: deleting point 4 of five selects
    // point 3. The menu stays on Delete, so the key can be used again.
    p = std::min(p, static_cast<S32>(n) - 2);
    e().nRteTop = std::min(e().nRteTop, p);
  }
  T_NAV_EDIT_vGoodClick();
}

void save_key() {
  // An unchanged route closes through the cancel path: nothing is stored and the caller gets
  // pCancel, not pSave.
  if (e().bDirty == FALSE) {
    T_NAV_vERCancel();
  } else if (points() > 1) {
    T_NAV_vERSave();
  } else {
    // A changed route needs two points to be saved; with fewer the editor stays open and shows a
    // note.
    T_NAV_vSetNavUINote(&Cant_Save_Incomplete_Route, nullptr, FALSE);
    T_NAV_EDIT_vBadClick();
  }
}

// EXIT on a row: the questions of a changed route, else closed unsaved.
void exit_row() {
  if (e().bDirty == FALSE) {
    T_NAV_vERCancel();
  } else if (points() < 2) {
    T_NAV_EDIT_vConfirm(&Discard_Incomplete_Route, nullptr, T_NAV_vERCancel);
  } else {
    T_NAV_EDIT_vConfirm(&Save_Changes, T_NAV_vERCancel, T_NAV_vERSave);
  }
}

// Goes back one level at a time: point menu to route list, either list to the "Waypoints" row,
// name value to name row. Only the three outer rows lead to closing the editor.
void exit_key() {
  switch (e().eState) {
    case RTE_EDIT_NAME:
    case RTE_EDIT_WPTS:
    case RTE_EDIT_SAVE:
      exit_row();
      break;
    case RTE_EDIT_NAME_VALUE:
      e().nPosition = 0;
      to_with_click(RTE_EDIT_NAME);
      break;
    case RTE_EDIT_WPTS_ALL:
    case RTE_EDIT_WPTS_RTE:
      to_waypoints_row();
      break;
    case RTE_EDIT_MENU_UP:
    case RTE_EDIT_MENU_DOWN:
    case RTE_EDIT_MENU_DEL:
      to_with_click(RTE_EDIT_WPTS_RTE);
      break;
    default:
      if (editor_open()) T_NAV_EDIT_vResetState();
      break;
  }
}

void name_row_key(DIRECTION d) {
  if (d == DIR_E) {
    // nPosition is a byte offset while the name is edited and a row number in the list of all
    // waypoints. It is set to 0 when passing between the two, or one meaning would be taken for
    // the other.
    e().nPosition = 0;
    to_with_click(RTE_EDIT_NAME_VALUE);
  } else if (d == DIR_S) {
    e().nPosition = 0;
    to_with_click(RTE_EDIT_WPTS);
  } else {
    T_NAV_EDIT_vGoodClick();
  }
}

void name_value_key(DIRECTION d, const MSG_KEY_CHANGE* pMsg) {
  if (d == DIR_N || d == DIR_S) {
    name_step(d == DIR_N);
  } else if (d == DIR_E) {
    name_right();
  } else {
    name_left();
  }
  T_NAV_EDIT_vClickOnFirst(pMsg);
}

void waypoints_row_key(DIRECTION d) {
  e().nPosition = 0;
  if (d == DIR_E) {
    e().nTop = 0;
    e().nRtePosition = 0;
    e().nRteTop = 0;
    // An empty route has no row to select, so the cursor starts in the full list instead.
    to_with_click(points() == 0 ? RTE_EDIT_WPTS_ALL : RTE_EDIT_WPTS_RTE);
  } else {
    to_with_click(d == DIR_S ? RTE_EDIT_SAVE : RTE_EDIT_NAME);
  }
}

void all_list_key(DIRECTION d, const MSG_KEY_CHANGE* pMsg) {
  switch (d) {
    case DIR_N:
      row_up(e().nPosition, e().nTop, pMsg);
      break;
    case DIR_S:
      row_down(e().nPosition, e().nTop, static_cast<S32>(std::min<U32>(e().nCount, NAV_EDIT_SORTED_WAYPOINTS)) - 1,
               pMsg);
      break;
    case DIR_E:
      append_point();
      break;
    default:
      to_waypoints_row();
      break;
  }
}

void route_list_key(DIRECTION d, const MSG_KEY_CHANGE* pMsg) {
  switch (d) {
    case DIR_N:
      row_up(e().nRtePosition, e().nRteTop, pMsg);
      break;
    case DIR_S:
      row_down(e().nRtePosition, e().nRteTop, last_point(), pMsg);
      break;
    case DIR_E:
      // Without this test first_menu_entry would offer Delete for a point that does not exist.
      if (points() == 0) {
        T_NAV_EDIT_vBadClick();
      } else {
        to_with_click(first_menu_entry());
      }
      break;
    default:
      // Unlike EXIT, which resets both lists, going left keeps the row and scroll position of
      // each.
      to_with_click(RTE_EDIT_WPTS_ALL);
      break;
  }
}

void menu_key(DIRECTION d) {
  const S32 p = e().nRtePosition;
  // These two tests match the entries draw_point_menu shows. The state must never name an entry
  // that is not drawn, so the steps below skip a missing Up or Down.
  const bool hasUp = p > 0;
  const bool hasDown = p < last_point();
  if (d == DIR_W) {
    to_with_click(RTE_EDIT_WPTS_RTE);
    return;
  }
  switch (e().eState) {
    case RTE_EDIT_MENU_UP:
      if (d == DIR_N) T_NAV_EDIT_vBadClick();
      if (d == DIR_E) move_point_up();
      if (d == DIR_S) to_with_click(hasDown ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_DEL);
      break;
    case RTE_EDIT_MENU_DOWN:
      if (d == DIR_N) {
        if (hasUp) {
          to_with_click(RTE_EDIT_MENU_UP);
        } else {
          T_NAV_EDIT_vBadClick();
        }
      }
      if (d == DIR_E) move_point_down();
      if (d == DIR_S) to_with_click(RTE_EDIT_MENU_DEL);
      break;
    default:  // RTE_EDIT_MENU_DEL
      if (d == DIR_N) {
        if (hasDown) {
          to_with_click(RTE_EDIT_MENU_DOWN);
        } else if (hasUp) {
          to_with_click(RTE_EDIT_MENU_UP);
        } else {
          T_NAV_EDIT_vBadClick();
        }
      }
      if (d == DIR_E) delete_point();
      if (d == DIR_S) T_NAV_EDIT_vBadClick();
      break;
  }
}

void save_row_key(DIRECTION d) {
  if (d == DIR_E) {
    save_key();
  } else if (d == DIR_S) {
    T_NAV_EDIT_vGoodClick();
  } else {
    to_with_click(RTE_EDIT_WPTS);
  }
}

void cursor_key(const MSG_KEY_CHANGE* pMsg) {
  const DIRECTION d = nav_edit::direction(pMsg);
  // The handlers take their last else or default branch as a remaining direction; without this
  // return, a key with no direction would, for example, step the name cursor left.
  if (d == DIR_NONE) return;
  switch (e().eState) {
    case RTE_EDIT_NAME:
      name_row_key(d);
      break;
    case RTE_EDIT_NAME_VALUE:
      name_value_key(d, pMsg);
      break;
    case RTE_EDIT_WPTS:
      waypoints_row_key(d);
      break;
    case RTE_EDIT_WPTS_ALL:
      all_list_key(d, pMsg);
      break;
    case RTE_EDIT_WPTS_RTE:
      route_list_key(d, pMsg);
      break;
    case RTE_EDIT_MENU_UP:
    case RTE_EDIT_MENU_DOWN:
    case RTE_EDIT_MENU_DEL:
      menu_key(d);
      break;
    case RTE_EDIT_SAVE:
      save_row_key(d);
      break;
    default:
      break;
  }
}

}  // namespace

// Limits the stored count to the places in anWaypoint; the editor and the drawing both index the
// points by this result.
U32 T_NAV_EDIT_u32RoutePoints(const ROUTE& route) { return std::min<U32>(ROUTE_nCount(route), NAV_ROUTE_POINTS); }

void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, void (*pSave)(U32 nIndex), void (*pCancel)(U32 nIndex),
                                const ARRAY_OF_STRING_PTRS* pTitle) {
  MutexGuard lock(RES_NAV_EDIT);
  NAV_EDIT_RTE_EDIT& r = s_RteEdit;
  r.nPosition = 0;
  r.eState = RTE_EDIT_NAME;
  r.nTop = 0;
  U32 order = NAV_WPT_SORT_BY_NAME;
  // A failed read falls back to sorting by name, and the next line limits a stored number that is
  // too large before it becomes an enum value.
  if (H_DATABASE_bFetchU32(FOURCC("SNWS"), &order, nullptr, nullptr) == FALSE) order = NAV_WPT_SORT_BY_NAME;
  r.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(std::min<U32>(order, NAV_WPT_SORT_BY_WAYPOINTS));
  r.nCount = 0;
  // Points at the static array that the next call fills; the editor does not own or free it.
  r.au16SortedIndexes = s_au16SortedIndexes;
  T_NAV_vGetSortedWaypoints(r.eSortBy, &r.nCount, s_au16SortedIndexes, FALSE, TRUE);
  r.nRtePosition = 0;
  r.nRteTop = 0;
  // The language is fixed for the whole edit, because it decides whether the bytes of the name are
  // read as narrow or wide characters.
  r.nLang = nCurrentLanguage();
  r.nIndex = nIndex;
  // A slot the store does not have leaves an empty route, never an earlier one.
  r.Route = ROUTE{};
  T_NAV_vCopyRoute(nIndex, &r.Route);
  // A damaged count never walks past the record's 50 places.
  ROUTE_vSetCount(r.Route, T_NAV_EDIT_u32RoutePoints(r.Route));
  if (name_form(r.nLang).bWide) {
    // The store shows byte names widened in these languages; so is the copy.
    T_NAV_vWidenNameField(r.Route.sName, NAV_ROUTE_NAME_BYTES);
  } else {
    // Makes sure that a narrow name filling the whole field still has an end.
    r.Route.sName[NAV_ROUTE_NAME_BYTES - 1] = 0;
  }
  r.pSave = pSave;
  r.pCancel = pCancel;
  // Set after the copy has been adjusted, so limiting the count or widening the name does not
  // count as a change by the user.
  r.bDirty = FALSE;
  // Opened last, when the record that the drawing reads is complete.
  T_NAV_EDIT_vOpen(NAV_EDIT_ROUTE, pTitle, T_NAV_EDIT_vRender);
}

// TRUE means the key was used. A cursor key counts as used even when it has no direction; keys
// other than EXIT and the cursor are left to the caller.
BOOLEAN T_NAV_vEditRouteHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  MutexGuard lock(RES_NAV_EDIT);
  if (pMsg->key == KEY_BIT_EXIT) {
    exit_key();
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  cursor_key(pMsg);
  return TRUE;
}

void T_NAV_vERSave() {
  // save_key can arrive here with RES_NAV_EDIT already held by the key handler, so the lock has to
  // allow the same task to take it again.
  MutexGuard lock(RES_NAV_EDIT);
  // If the store refuses the route, the function returns before closing anything, and the edited
  // copy and bDirty remain as they were.
  if (T_NAV_bSaveRoute(s_RteEdit.nIndex, &s_RteEdit.Route, FALSE) == FALSE) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  // Closed before the callback runs: if pSave opened this editor again, a later reset would close
  // the new one. The callback runs with RES_NAV_EDIT held.
  if (editor_open()) T_NAV_EDIT_vResetState();
  if (s_RteEdit.pSave != nullptr) s_RteEdit.pSave(s_RteEdit.nIndex);
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vERCancel() {
  MutexGuard lock(RES_NAV_EDIT);
  // Nothing has to be undone in the store, since the edits exist only in the copy. The order of
  // closing and callback is the same as in T_NAV_vERSave.
  if (editor_open()) T_NAV_EDIT_vResetState();
  if (s_RteEdit.pCancel != nullptr) s_RteEdit.pCancel(s_RteEdit.nIndex);
  T_NAV_EDIT_vGoodClick();
}

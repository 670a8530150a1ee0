// Active navigation: start, go-to, re-plan, arrival, skip, the turn-around,
// the ends of navigation, the save question and saving the route.
#include "nav/t_nav_active.h"

#include <atomic>
#include <cstring>

#include "assets/images.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_tick.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_messagebox.h"
#include "ui/u_active_menu.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

// Runs a navigation from its first leg to its end over one route record, the drawn line and a set
// of database items. A start writes the boat's origin as entry 0 and the destination as entry 1,
// and later points are appended. Arrival, skipping and store changes then keep "INIP" (entry
// steered to, 0 when not navigating), "IOWP" and "IDWP" in step with that record. Ending may first
// put a save question, so the completion callback is parked in a static until
// T_NAV_vEndNavigationNow takes it. Route and line belong under RES_NAV_DATA, which several
// functions take again while holding it, so the mutex must be re-entrant.
extern TIMER_INFO* g_T_NAV_clkAutoZoom;

namespace {

// Marks "no waypoint" and "no route" alike. It lies above the slot range that exists() and
// point_of() accept, so it can be passed to them.
constexpr U16 kNone = 0xFFFF;
// Signed, so that it compares directly with indexes that may be -1.
constexpr S32 kMaxPoints = NAV_ROUTE_POINTS;
constexpr U8 kBeginIcon = 23;
constexpr U32 kNameChars = 11;
constexpr TICKS kAutoZoomMs = 5000;

// The line followed, guarded by RES_NAV_DATA.
POINT s_ptRoutePoint[NAV_ROUTE_POINTS];
// Number of points in the drawn line. It can differ from the route's count, because
// T_NAV_vResetXTE inserts boat positions that are no route entries.
S32 s_nRoutePointUsed = 0;
// Index in the drawn line of the point steered to. A fresh line of origin and destination has used
// 2 and target 1; -1 holds only until a line is first set up.
S32 s_nRoutePointTarget = -1;
// Start of the current leg after a re-plan. It replaces the previous waypoint in bearings while
// s_bRecalculate is TRUE.
POINT s_ptRecalculateOrigin{};
WAYPOINT s_RouteStartWaypoint{};

// Flags set from several tasks (menu, message box, alarm, navigation).
std::atomic<BOOLEAN> s_bRecalculate{FALSE};
// Slot of the waypoint where the travel began, -1 for none. Users take it with exchange(-1), so
// the temporary waypoint is deleted once only.
std::atomic<S16> s_s16RouteStartWPIndex{-1};
// Callback waiting for the end of navigation. It has to outlive the call that set it, since the
// user may answer the save question much later.
std::atomic<NAV_COMPLETE_FUNCTION> s_pEndNavigationComplete{nullptr};
// Saved route that a save replaces, and that the end deletes when s_bUnifiedTempRoute is set;
// kNone when there is none.
std::atomic<U16> s_s16UnifiedRouteSave{kNone};
std::atomic<BOOLEAN> s_bUnifiedTempRoute{FALSE};
// Set when a point is appended to a running route; T_NAV_vSaveChangedRouteAndEndNav asks about
// saving only if it is set.
std::atomic<BOOLEAN> s_bCurrentRouteHasChanged{FALSE};
// The route given to T_NAV_vSetTravelledRoute, not the working record that route() returns. The
// end of navigation sets it back to null.
std::atomic<ROUTE*> s_pCurrentRoute{nullptr};
std::atomic<BOOLEAN> s_bCurrentRouteIsInReverse{FALSE};
std::atomic<BOOLEAN> s_bShortenedRoute{FALSE};
std::atomic<BOOLEAN> s_bInitialTravelBackwards{FALSE};
std::atomic<S32> s_s32MiddleWPIndex{-1};
// Route travel began past the route's first point: the overlay draws the
// current leg from the start of the line.
std::atomic<BOOLEAN> s_bStartedRouteInMiddle{FALSE};

// Entry 0 is the point the travel started from and entries 1 to count - 1 are the points to visit,
// so a saved route of two points appears here with a count of 3.
ROUTE& route() { return *T_NAV_pGetCurrentRoute(); }
// Signed, so that count() - 1 is -1 for an empty route instead of wrapping to a huge value in the
// comparisons with the last entry.
S32 count() { return static_cast<S32>(ROUTE_nCount(route())); }
void set_count(S32 n) { ROUTE_vSetCount(route(), static_cast<U32>(n)); }

const char* phrase(const ARRAY_OF_STRING_PTRS& table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }
void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The array type accepts only four-letter identifiers (four characters and the terminator);
// another length does not compile.
bool fetch_u32(const char (&id)[5], U32* v, BOOLEAN* valid = nullptr) {
  return H_DATABASE_bFetchU32(FOURCC(id), v, valid, nullptr) != FALSE;
}
bool fetch_s32(const char (&id)[5], S32* v, BOOLEAN* valid = nullptr) {
  return H_DATABASE_bFetchS32(FOURCC(id), v, valid, nullptr) != FALSE;
}
void put_u32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_waypoint(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
}
void put_heading(double v) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ITRK"), static_cast<float>(v), P_NORMAL, D_HEADING, nullptr,
                                    DB_NEVER_EXPIRES);
}
void put_bool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// Gives `absent` whenever the fetch fails, even if the failed call had touched v.
U32 fetch_or(const char (&id)[5], U32 absent) {
  U32 v = absent;
  return fetch_u32(id, &v) ? v : absent;
}

// "CCST" readable and not point of sale: the save question may be asked.
bool may_ask() {
  U32 state = 0;
  return fetch_u32("CCST", &state) && state != STATE_POINT_OF_SALE;
}
// Point of sale counts as simulated here, while may_ask() excludes it. An unreadable state counts
// as not simulated.
bool simulated() {
  U32 state = 0;
  return fetch_u32("CCST", &state) && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE);
}

// The point of a waypoint slot; (0, 0) when the slot holds none.
POINT point_of(U32 index) {
  // The range check comes first because callers pass kNone and raw database values. Test with
  // exists() where (0, 0) must be told from a real position.
  if (index >= NAV_WAYPOINT_SLOTS) return POINT{0, 0};
  const WAYPOINT& w = T_NAV_pWaypointTable()[index];
  return NAV_SLOT_bIsWaypoint(w.u8StatusBits) != FALSE ? w.pt : POINT{0, 0};
}
bool exists(U32 index) {
  return index < NAV_WAYPOINT_SLOTS && NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[index].u8StatusBits) != FALSE;
}
double bearing(POINT from, POINT to) {
  DOUBLE b = 0;
  nv_RouteAngle(&from, &to, &b);
  return b;
}

void append_point(POINT p) {
  // A full line drops the point without telling the caller; the route entry itself is unaffected.
  if (s_nRoutePointUsed >= kMaxPoints) return;
  s_ptRoutePoint[s_nRoutePointUsed++] = p;
}

void note_waypoint(const ARRAY_OF_STRING_PTRS& text, U32 index) {
  char name[2 * NAV_WAYPOINT_NAME_BYTES + 4] = {};
  T_NAV_vCopyWaypointName(index, name, sizeof name);
  T_NAV_vSetNavUINote(&text, name, TRUE);
}

// The name "START" in the current language's kind of text, at most 11
// characters: narrow bytes in a narrow language, wide units in a wide one.
void start_name(char* field) {
  // Clearing the whole field first supplies the terminator for either kind of text and leaves no
  // stray bytes behind a short name.
  std::memset(field, 0, NAV_WAYPOINT_NAME_BYTES);
  const char* text = phrase(START_UC);
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    // Counts bytes in steps of two, so a unit is never split. A wide text of five units stops at n
    // = 10; a long one stops at 22 bytes or earlier, where the field must keep its last two bytes
    // for the terminator.
    U32 n = 0;
    while (n + 1 < 2 * kNameChars && n + 2 < NAV_WAYPOINT_NAME_BYTES && (text[n] != 0 || text[n + 1] != 0)) n += 2;
    std::memcpy(field, text, n);
  } else {
    std::memcpy(field, text, strnlen(text, kNameChars));
  }
}

void remove_track_menus_unless_recording() {
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    if (T_NAV_bTrackEnabled() != FALSE) continue;
    U_MENU_bUnregisterHotMenuItem(&Clear_Current_Track, p.view, p.split);
    U_MENU_bUnregisterHotMenuItem(&Save_Current_Track, p.view, p.split);
  }
}

void ask_save() {
  // Both answers end the navigation, one directly and one after saving. Each passes through
  // T_NAV_vEndNavigationNow, which runs the callback stored beforehand.
  T_MESSAGEBOX_vSetupConfMessageWithTitle(phrase(Save_Current_Route), T_NAV_vEndNavigationOnly,
                                          T_NAV_vSaveRouteAndEndNavigation, TRUE, 0);
}

// Ends at once, or asks first when the route has more than two points and
// the state allows the question (RES_NAV_DATA held or not).
void end_or_ask(NAV_COMPLETE_FUNCTION pComplete, bool mayAsk) {
  // Stored before the question or the end, because both paths fetch it from here. A null also
  // replaces any callback left from an earlier request.
  s_pEndNavigationComplete.store(pComplete);
  S32 c = 0;
  {
    // The lock covers just the read of the count; the end takes it again for itself.
    MutexGuard lock(RES_NAV_DATA);
    c = count();
  }
  // A count of 2 is the origin and one destination, a plain go-to with nothing worth saving. From
  // 3 on there are at least two points to keep, so the question makes sense.
  if (mayAsk && c > 2 && may_ask()) {
    ask_save();
  } else {
    T_NAV_vEndNavigationNow();
  }
}

// Removes entry n of the route (the later ones move down).
void remove_entry(S32 n) {
  const S32 c = count();
  if (n < 0 || n >= c) return;
  // With entries 7, 3, 9 and n = 1 the result is 7, 9, 0 and a count of 2. "INIP" is left alone;
  // the caller must decide whether it still names the right entry.
  for (S32 i = n; i + 1 < c; ++i) route().anWaypoint[i] = route().anWaypoint[i + 1];
  route().anWaypoint[c - 1] = 0;
  set_count(c - 1);
}

// The skipped point's place in the drawn line becomes the re-planned origin.
void mark_skip_in_line() {
  if (s_nRoutePointTarget < 0 || s_nRoutePointTarget >= kMaxPoints) return;
  // Overwrites instead of removing, so the number of drawn points stays the same. With the line A,
  // B, C, target 1 and the boat at P, skipping B gives A, P, C and target 2. T_NAV_vRecalculate
  // has to run first, as it supplies P.
  s_ptRoutePoint[s_nRoutePointTarget] = s_ptRecalculateOrigin;
  ++s_nRoutePointTarget;
}

// The pane of the route menus under the cursor.
void cursor_pane(U32* view, U32* split) {
  const U32 v = fetch_or("CVEW", 0);
  *view = v;
  *split = (v == CHART_VIEW_PRIORITY || v == CHART_ICE_VIEW_PRIORITY) ? static_cast<U32>(SPLIT_FULL_WINDOW)
                                                                       : fetch_or("CVAS", 0);
}

}  // namespace

// ---- Starting and extending ----

BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, const POINT* ptOrigin) {
  if (ptOrigin == nullptr) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  // 1.
  BOOLEAN sars = FALSE;
  const bool haveSars = H_DATABASE_bFetchBoolean(FOURCC("SARS"), &sars, nullptr, nullptr) != FALSE;
  // FALSE only if "SARS" can be read and is TRUE; an unreadable item gives TRUE.
  put_bool("IAZR", haveSars && sars != FALSE ? FALSE : TRUE);
  // 2.
  U32 when = 0;
  BOOLEAN valid = FALSE;
  // Time 0 stands for "unknown"; a time that reads but is not valid is treated the same way.
  route().u32DateTime = fetch_u32("IDTM", &when, &valid) && valid != FALSE ? when : 0;
  // 3.
  const U16 depth = T_NAV_u16GetDepth();
  // A waypoint already at this position is reused, so that repeated starts from one place do not
  // fill the table with temporary ones.
  U16 origin = T_NAV_nFindWaypointAtPosition(*ptOrigin, TRUE);
  if (origin == kNone) {
    WAYPOINT start{};
    // The temporary status lets T_NAV_vEndNavigationNow delete this waypoint again when the route
    // ends.
    start.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_TEMPORARY_WAYPOINT, FALSE, FALSE);
    start.u8Icon = 0;
    start.u32DateTime = 0;
    start.pt = *ptOrigin;
    start.u16Depth = depth;
    start_name(start.sName);
    origin = T_NAV_nAddWaypoint(&start, TRUE);
  }
  // 4.
  if (s_s16RouteStartWPIndex.load() == -1) {
    // Done only while no start is recorded, so a further start during the same travel keeps the
    // first one. "BEGIN" exists in this static copy only; the table entry is named by
    // start_name().
    s_RouteStartWaypoint = WAYPOINT{};
    s_RouteStartWaypoint.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_TEMPORARY_WAYPOINT, FALSE, FALSE);
    s_RouteStartWaypoint.u8Icon = kBeginIcon;
    s_RouteStartWaypoint.pt = *ptOrigin;
    s_RouteStartWaypoint.u16Depth = depth;
    std::memcpy(s_RouteStartWaypoint.sName, "BEGIN", 5);
    // A failed add leaves the index at -1, so the next attempt records its start anew.
    s_s16RouteStartWPIndex.store(origin == kNone ? S16{-1} : static_cast<S16>(origin));
  }
  // 5.
  if (origin == kNone) {
    // Leaves before the route, the line and "INIP" are touched, so a full waypoint table cannot
    // produce a half-started navigation.
    T_NAV_vSetNavUIError(&No_Waypoints);
    return FALSE;
  }
  // 6.
  if (exists(nIndex)) note_waypoint(Navigation_Started, nIndex);
  // 7.
  const POINT destination = point_of(nIndex);
  // Record and line are rebuilt side by side: entry 0 and line point 0 are the origin, entry 1 and
  // line point 1 the destination, which is why the target is 1.
  set_count(1);
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
  route().anWaypoint[0] = origin;
  append_point(point_of(origin));
  set_count(2);
  route().anWaypoint[1] = static_cast<U16>(nIndex);
  append_point(destination);
  // 8.-10.
  put_u32("INIP", 1);
  if (simulated()) put_bool("CMWL", FALSE);
  put_bool("IARO", FALSE);
  put_bool("IARA", TRUE);
  // 11.
  put_waypoint("IOWP", origin);
  T_NAV_vSetMadeGoodOrigin(point_of(origin), route().u32DateTime);
  T_NAV_vSetNavStartTime(route().u32DateTime);
  T_NAV_vResetDistanceRun();
  // 12.-13.
  put_waypoint("IDWP", nIndex);
  put_heading(bearing(*ptOrigin, destination));
  // 14.-15.
  remove_track_menus_unless_recording();
  U_MENU_bRegisterHotActionMenu(&Cancel_Navigation, &CancelNav_icon, MENU_CANCEL_NAV, T_NAV_vCancelNavigation, TRUE,
                                M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  return TRUE;
}

BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex) {
  S32 x = 0;
  S32 y = 0;
  BOOLEAN vx = FALSE;
  BOOLEAN vy = FALSE;
  // Both coordinates must be read and be valid. Otherwise the user is told that a fix is required
  // and the route stays as it was.
  if (!fetch_s32("ILAT", &y, &vy) || !fetch_s32("ILON", &x, &vx) || vx == FALSE || vy == FALSE) {
    T_NAV_vSetNavUIError(&Fix_Required);
    return FALSE;
  }
  const POINT boat{x, y};
  return T_NAV_bStartRouteWithWayptOrigin(nIndex, &boat);
}

BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex) {
  // 1.
  U32 state = 0;
  if (fetch_u32("CCST", &state) && state == STATE_PLAYBACK) return FALSE;
  // 2.
  MutexGuard lock(RES_NAV_DATA);
  if (nIndex == kNone) return FALSE;
  // 3.
  const S32 c = count();
  // With nothing travelled yet, the waypoint becomes the destination of a new navigation that
  // starts at the boat.
  if (c == 0) return T_NAV_bStartCurrentRouteWithWaypt(nIndex);
  // 4.
  if (c == 2) {
    for (const NAV_PANE& p : g_T_NAV_aNavViews) {
      U_MENU_bRegisterHotActionMenu(&Save_Current_Route, &Save_icon, MENU_SAVE_CROUTE, T_NAV_vSaveCurrentRoute, TRUE,
                                    M_BASIC, p.view, p.split);
    }
  }
  // 5.
  if (route().anWaypoint[c - 1] == nIndex) {
    note_waypoint(Waypoint_Already_In_Route, nIndex);
    return TRUE;
  }
  // 6.
  if (c >= kMaxPoints) {
    T_NAV_vSetNavUIError(&Max_Waypoints_in_Route);
    return FALSE;
  }
  // 7.
  route().anWaypoint[c] = static_cast<U16>(nIndex);
  set_count(c + 1);
  append_point(point_of(nIndex));
  note_waypoint(Waypoint_Added, nIndex);
  s_bCurrentRouteHasChanged.store(TRUE);
  return TRUE;
}

// ---- Along the route ----

void T_NAV_vRecalculate() {
  U32 nip = 0;
  if (!fetch_u32("INIP", &nip) || nip == 0) return;
  MutexGuard lock(RES_NAV_DATA);
  BOOLEAN vx = FALSE;
  BOOLEAN vy = FALSE;
  // Read straight into the origin: a position that reads but is not valid
  // still replaces it.
  const bool x = fetch_s32("ILON", &s_ptRecalculateOrigin.x, &vx);
  const bool y = fetch_s32("ILAT", &s_ptRecalculateOrigin.y, &vy);
  if (!x || !y || vx == FALSE || vy == FALSE) return;
  // From here the leg runs from the boat's position instead of the previous waypoint. Arrival at
  // the next point ends that state.
  s_bRecalculate.store(TRUE);
  // The bound protects the array from an "INIP" out of range; point_of() then turns kNone into (0,
  // 0).
  const U32 to = nip < NAV_ROUTE_POINTS ? route().anWaypoint[nip] : kNone;
  H_DATABASE_bUpdateValueFloat(FOURCC("ITRK"), static_cast<float>(bearing(s_ptRecalculateOrigin, point_of(to))),
                               P_NORMAL);
}

void T_NAV_vResetXTE() {
  U_MENU_vClearMenus();
  {
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_vRecalculate();
    // The target must lie inside the line: before the first navigation it
    // is -1 and names no place to insert at.
    if (s_nRoutePointUsed < kMaxPoints && s_nRoutePointTarget >= 0 && s_nRoutePointTarget <= s_nRoutePointUsed) {
      // Moves the tail from the back, so no point is overwritten before it is copied. With A, B,
      // C, target 1 and the boat at P, the line becomes A, P, B, C with used 4 and target 2, still
      // pointing at B.
      for (S32 i = s_nRoutePointUsed; i > s_nRoutePointTarget; --i) s_ptRoutePoint[i] = s_ptRoutePoint[i - 1];
      s_ptRoutePoint[s_nRoutePointTarget] = s_ptRecalculateOrigin;
      ++s_nRoutePointUsed;
      if (s_nRoutePointTarget != kMaxPoints) ++s_nRoutePointTarget;
    }
  }
  click(true);
}

void T_NAV_vOnArrival(NAV_COMPLETE_FUNCTION pComplete) {
  MutexGuard lock(RES_NAV_DATA);
  U32 nip = 0;
  const bool have = fetch_u32("INIP", &nip);
  const S32 c = count();
  const S32 n = static_cast<S32>(nip);
  // True while another entry follows. With origin, A, B the count is 3: at "INIP" 1, 1 < 2 moves
  // on to B; at "INIP" 2 the test fails and the travel ends.
  if (have && nip > 0 && nip < NAV_ROUTE_POINTS && n < c - 1) {
    // 1.-7. On to the next point.
    put_u32("INIP", nip + 1);
    ++s_nRoutePointTarget;
    // The waypoint just reached becomes the origin of the new leg. n still holds the old "INIP",
    // so n is the point reached and n + 1 the next one.
    put_waypoint("IOWP", route().anWaypoint[n]);
    S32 x = 0;
    S32 y = 0;
    fetch_s32("ILAT", &y);
    fetch_s32("ILON", &x);
    // Made-good values count from where the boat really is, which may be some way off the waypoint
    // when arrival is reported.
    T_NAV_vSetMadeGoodOrigin(POINT{x, y}, fetch_or("IDTM", 0));
    put_waypoint("IDWP", route().anWaypoint[n + 1]);
    put_heading(bearing(point_of(route().anWaypoint[n]), point_of(route().anWaypoint[n + 1])));
    // On an intermediate point the callback runs at once, with the mutex held. At the last point
    // it waits for the end of navigation instead.
    if (pComplete != nullptr) pComplete();
    put_bool("IARO", FALSE);
  } else {
    end_or_ask(pComplete, c > 2);
    T_NAV_vRestoreAutoZoom();
  }
  // The next leg starts at a waypoint again, so an earlier re-planned origin must no longer be
  // used for bearings.
  s_bRecalculate.store(FALSE);
}

void T_NAV_vSkipCurrentRouteWaypoint() {
  U32 nip = 0;
  if (!fetch_u32("INIP", &nip) || nip == 0) return;
  MutexGuard lock(RES_NAV_DATA);
  const S32 c = count();
  // An "INIP" beyond the array becomes kMaxPoints, which is never below the count, so the check
  // after the last-point case returns without indexing.
  const S32 n = nip < NAV_ROUTE_POINTS ? static_cast<S32>(nip) : kMaxPoints;
  if (n == c - 1) {
    end_or_ask(nullptr, true);
    T_NAV_vRestoreAutoZoom();
    s_bRecalculate.store(FALSE);
    return;
  }
  if (n >= c) return;
  const U16 skipped = route().anWaypoint[n];
  // A cursor waypoint naming the slot just deleted would refer to an empty slot, so it is
  // released.
  if (T_NAV_bDeleteTemporaryWaypoint(skipped) != FALSE && fetch_or("ICWP", kNone) == skipped) {
    T_NAV_vUpdateCursorWaypoint(kNone);
  }
  remove_entry(n);
  // "INIP" keeps its value because the next entry has moved into place n: origin, A, B with "INIP"
  // 1 becomes origin, B, and entry 1 is now B.
  put_waypoint("IDWP", route().anWaypoint[n]);
  T_NAV_vRecalculate();
  mark_skip_in_line();
}

void T_NAV_vSkipNextWaypoint() {
  U32 nip = 0;
  if (!fetch_u32("INIP", &nip) || nip == 0) {
    click(false);
    return;
  }
  T_MENU_vRemoveMenus();
  T_NAV_vSkipCurrentRouteWaypoint();
  click(true);
}

void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx) {
  U32 nip = 0;
  if (!fetch_u32("INIP", &nip) || nip == 0) return;
  MutexGuard lock(RES_NAV_DATA);
  const S32 c = count();
  const S32 n = nip < NAV_ROUTE_POINTS ? static_cast<S32>(nip) : kMaxPoints;
  // At the last point the saved route is travelled again from the boat's position, with the
  // direction flag opposite to the present one. Elsewhere the entry is dropped as in
  // T_NAV_vSkipCurrentRouteWaypoint, but its waypoint is not deleted.
  if (n == c - 1) {
    S32 x = 0;
    S32 y = 0;
    fetch_s32("ILAT", &y);
    fetch_s32("ILON", &x);
    POINT start{x, y};
    ROUTE* saved = T_NAV_pGetRoute(u16RteNdx);
    if (saved == nullptr) return;
    // The point where the boat is now is not visited twice.
    if (s_bCurrentRouteIsInReverse.load() != FALSE) {
      NAV_hooks().travelRoute(saved, u16RteNdx, 2, FALSE, &start);
    } else {
      // An empty route gives 0, since subtracting 1 from an unsigned 0 would wrap. Five points
      // give 4.
      const U32 last = ROUTE_nCount(*saved) == 0 ? 0 : ROUTE_nCount(*saved) - 1;
      NAV_hooks().travelRoute(saved, u16RteNdx, static_cast<U16>(last), TRUE, &start);
    }
    return;
  }
  if (n >= c) return;
  remove_entry(n);
  put_waypoint("IDWP", route().anWaypoint[n]);
  T_NAV_vRecalculate();
  mark_skip_in_line();
}

// ---- Ending ----

void T_NAV_vSetEndNavigationComplete(NAV_COMPLETE_FUNCTION pComplete) { s_pEndNavigationComplete.store(pComplete); }

void T_NAV_vEndNavigationNow() {
  // The one place where navigation really ends, reached at once or from either answer to the save
  // question. The old "INIP" is kept in nip before it is zeroed, because the route cleanup depends
  // on whether navigation was running.
  const NAV_HOOKS& hooks = NAV_hooks();
  // 1.
  T_MESSAGEBOX_vRemoveAllMatching(phrase(Save_Current_Route));
  // The overlays read the route under the mutex: held for the whole end.
  MutexGuard lock(RES_NAV_DATA);
  // 2.
  const U32 nip = fetch_or("INIP", 0);
  put_u32("INIP", 0);
  // 3.
  if (simulated()) {
    float lat = 0.0f;
    float lon = 0.0f;
    H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr);
    H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr);
    hooks.setMWLSimulationPosition(lat, lon);
  }
  // 4.
  S32 travelled = 0;
  fetch_s32("CCRT", &travelled);
  // -1 means that no saved route is being travelled. The old value is still needed to renew that
  // route's entry in the menu under the cursor.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CCRT"), -1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (travelled >= 0) {
    const U32 cursor = fetch_or("ICWP", kNone);
    U32 view = 0;
    U32 split = 0;
    cursor_pane(&view, &split);
    const S32 slot = hooks.routesUnderCursorSlot(travelled);
    // A slot outside 0 to 4 means the route has no entry to renew. Without a cursor waypoint the
    // entry is removed and not put back.
    if (slot >= 0 && slot < 5) {
      hooks.unregisterRoutesUnderCursorMenu(view, split, slot);
      if (cursor != kNone) {
        log_me("[%d]%s: register route index \n", __LINE__, "T_NAV_vEndNavigationNow");
        hooks.registerRoutesUnderCursorMenu(view, split, static_cast<U32>(slot), static_cast<U32>(travelled));
      }
    }
  }
  // 5.
  if (nip != 0) {
    U_MENU_bUnregisterHotMenuItem(&Cancel_Navigation, USED_BY_ALL, SPLIT_FULL_WINDOW);
    for (const NAV_PANE& p : g_T_NAV_aNavViews) {
      // While a man-overboard waypoint is set, these two menu items stay registered.
      if (T_NAV_u16GetMOBWaypoint() == kNone) {
        U_MENU_bUnregisterHotMenuItem(&Skip_Next_Waypoint, p.view, p.split);
        U_MENU_bUnregisterHotMenuItem(&Save_Current_Route, p.view, p.split);
      }
      if (T_NAV_bTrackEnabled() != FALSE) {
        U_MENU_bRegisterHotActionMenu(&Clear_Current_Track, &clear_icon, MENU_CLEAR_CTRACK, T_NAV_vClearCurrentTrack,
                                      TRUE, M_BASIC, p.view, p.split);
        U_MENU_bRegisterHotActionMenu(&Save_Current_Track, &Save_icon, MENU_SAVE_CTRACK, T_NAV_vSaveCurrentTrack,
                                      TRUE, M_BASIC, p.view, p.split);
      }
    }
    const U32 cursor = fetch_or("ICWP", kNone);
    const U32 target = fetch_or("ITWP", kNone);
    const U32 grid = fetch_or("IGWP", kNone);
    for (S32 i = 0; i < count() && i < kMaxPoints; ++i) {
      const U16 w = route().anWaypoint[i];
      // Only temporary waypoints are deleted; permanent ones return FALSE and leave cursor, target
      // and grid untouched. The loop includes entry 0, the start point.
      if (w == kNone || T_NAV_bDeleteTemporaryWaypoint(w) == FALSE) continue;
      if (w == cursor) T_NAV_vUpdateCursorWaypoint(kNone);
      if (w == target) {
        T_NAV_vRemoveTargetNow();
      } else if (w == grid) {
        T_NAV_vRemoveGridNow();
      }
    }
    set_count(0);
    std::memset(route().sName, 0, sizeof route().sName);
    s_nRoutePointTarget = 1;
    route().u32DateTime = 0;
    s_nRoutePointUsed = 0;
  }
  // 6. Taken, so that a later end never runs it a second time.
  if (NAV_COMPLETE_FUNCTION complete = s_pEndNavigationComplete.exchange(nullptr)) {
    complete();
    s_s32MiddleWPIndex.store(-1);
    s_bShortenedRoute.store(FALSE);
    s_bInitialTravelBackwards.store(FALSE);
    const S16 start = s_s16RouteStartWPIndex.exchange(-1);
    if (start >= 0) T_NAV_bDeleteTemporaryWaypoint(static_cast<U32>(start));
  }
  // 7.
  std::memset(&route(), 0, sizeof(ROUTE));
  // Must follow the clearing of the record, which would otherwise wipe this mark.
  ROUTE_vSetRtNotShared(route(), TRUE);
  s_pCurrentRoute.store(nullptr);
  s_bCurrentRouteIsInReverse.store(FALSE);
  s_bStartedRouteInMiddle.store(FALSE);
  T_NAV_vUnregister_Current_Traveling_Route_Menu();
  put_bool("CCNC", FALSE);
  // 8.
  const U16 unified = s_s16UnifiedRouteSave.exchange(kNone);
  // After a successful save through T_NAV_vSaveCurrentRoute the index is already kNone, so nothing
  // is deleted here a second time.
  if (unified != kNone && s_bUnifiedTempRoute.load() != FALSE) {
    if (const ROUTE* saved = T_NAV_pGetRoute(unified)) {
      const U32 n = ROUTE_nCount(*saved);
      // The waypoints go before the route, because their list is read from the route's own record.
      for (U32 i = 0; i < n && i < NAV_ROUTE_POINTS; ++i) T_NAV_bDeleteTemporaryWaypoint(saved->anWaypoint[i]);
    }
    T_NAV_bDeleteRoute(unified, TRUE);
  }
}

void T_NAV_vEndNavigationOnly() {
  T_NAV_vEndNavigationNow();
  click(true);
}

void T_NAV_vSaveRouteAndEndNavigation() {
  // Saving has to come first, as the end empties the route. It also makes the visited points
  // permanent, so the end's removal of temporary waypoints spares them and takes only the start
  // point.
  T_NAV_vSaveCurrentRoute();
  T_NAV_vEndNavigationNow();
  click(true);
}

void T_NAV_vRestoreAutoZoom() {
  // Arms the timer with the auto-zoom semaphore; if the timer does not exist, nothing is started.
  if (g_T_NAV_clkAutoZoom != nullptr) L_TIMER_Start(g_T_NAV_clkAutoZoom, kAutoZoomMs, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
}

void T_NAV_vCancelNavigation() {
  // The express menu is left open; other menus are closed before a question may appear.
  if (fetch_or("CMNU", 0) != EXPRESS_MENU) T_MENU_vRemoveMenus();
  S32 c = 0;
  {
    MutexGuard lock(RES_NAV_DATA);
    c = count();
  }
  end_or_ask(nullptr, c > 2);
  T_NAV_vRestoreAutoZoom();
  // Reset here as well, because this path passes no callback and T_NAV_vEndNavigationNow resets
  // the travel state only after running one.
  s_bRecalculate.store(FALSE);
  s_bShortenedRoute.store(FALSE);
  s_s32MiddleWPIndex.store(-1);
  s_bInitialTravelBackwards.store(FALSE);
  // At once, also while the question is open: the start point is never
  // part of a saved route.
  const S16 start = s_s16RouteStartWPIndex.exchange(-1);
  if (start >= 0) T_NAV_bDeleteTemporaryWaypoint(static_cast<U32>(start));
  click(true);
}

void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, NAV_COMPLETE_FUNCTION pComplete) {
  // With a question open this returns while navigation is still running; pComplete runs only once
  // the end has taken place, so callers must not assume it is over.
  end_or_ask(pComplete, bStopNavConfirm != FALSE);
  T_NAV_vRestoreAutoZoom();
}

void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETE_FUNCTION pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute) {
  // Both values must be stored before end_or_ask(), which may end the navigation immediately and
  // then reads them to remove the temporary saved route.
  s_bUnifiedTempRoute.store(bTempRoute);
  s_s16UnifiedRouteSave.store(u16SaveIndex);
  end_or_ask(pComplete, bConfirm != FALSE && s_bCurrentRouteHasChanged.load() != FALSE);
  T_NAV_vRestoreAutoZoom();
}

void T_NAV_vSaveCurrentRoute() {
  MutexGuard lock(RES_NAV_DATA);
  const S32 c = count();
  if (c == 0) {
    click(true);
    return;
  }
  ROUTE saved{};
  const U16 replaced = s_s16UnifiedRouteSave.load();
  // Without a route to replace, a new default name is needed; otherwise name and time of the
  // working route are kept.
  if (replaced == kNone) {
    const char* name = NAV_hooks().defaultRouteName();
    if (name == nullptr) {
      T_NAV_vSetNavUIError(&No_Routes);
      click(false);
      return;
    }
    // Copied whole units only and widened in a scratch: the name field
    // holds 20 bytes, whatever the name's kind.
    char scratch[1024] = {};
    std::memcpy(scratch, name, strnlen(name, NAV_ROUTE_NAME_BYTES));
    if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
      U32 n = 0;
      while (n + 1 < NAV_ROUTE_NAME_BYTES && (name[n] != 0 || name[n + 1] != 0)) n += 2;
      std::memset(scratch, 0, sizeof scratch);
      std::memcpy(scratch, name, n);
    }
    // Copies all but the last two bytes, which stay zero from the initialisation and so end both
    // narrow and wide text.
    std::memcpy(saved.sName, scratch, NAV_ROUTE_NAME_BYTES - 2);
    U_WSTRING_vReplaceNarrowWithWide(scratch);
    std::memset(route().sName, 0, sizeof route().sName);
    std::memcpy(route().sName, scratch, NAV_ROUTE_NAME_BYTES - 2);
  } else {
    std::memcpy(saved.sName, route().sName, sizeof saved.sName);
    saved.u32DateTime = route().u32DateTime;
  }
  // The points without the origin, made permanent.
  for (S32 i = 1; i < c && i < kMaxPoints; ++i) {
    // Shifts by one to leave out the origin: origin, A, B is saved as A, B with a count of 2.
    saved.anWaypoint[i - 1] = route().anWaypoint[i];
    T_NAV_vMakeWaypointPermanent(route().anWaypoint[i]);
  }
  ROUTE_vSetCount(saved, static_cast<U32>(c - 1));
  const U16 index = T_NAV_nAddRoute(&saved);
  T_NAV_vActivateUpdateHideStatus();
  if (index == kNone) {
    T_NAV_vSetNavUIError(&No_Routes);
    click(false);
  } else {
    // A new route is linked to the default group as soon as it has an index.
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), NAV_ITEM_uidRoute(index));
    char name[NAV_ROUTE_NAME_BYTES + 2] = {};
    std::memcpy(name, saved.sName, NAV_ROUTE_NAME_BYTES);
    T_NAV_vSetNavUINote(&Route_Saved, name, FALSE);
    click(true);
  }
  if (replaced != kNone) {
    T_NAV_bDeleteRoute(replaced, FALSE);
    s_s16UnifiedRouteSave.store(kNone);
  }
}

// ---- Keeping the route consistent with the store ----

void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex) {
  MutexGuard lock(RES_NAV_DATA);
  const S32 c = count();
  S32 at = -1;
  // Starts at 1 because the origin is not a point to visit. Only the first occurrence is removed
  // per call.
  for (S32 i = 1; i < c && i < kMaxPoints; ++i) {
    if (route().anWaypoint[i] == uCheckWptIndex) {
      at = i;
      break;
    }
  }
  if (at < 0) return;
  remove_entry(at);
  // The points steered to and from follow the entries that moved.
  U32 nip = 0;
  if (!fetch_u32("INIP", &nip) || nip == 0 || nip >= NAV_ROUTE_POINTS) return;
  const S32 n = static_cast<S32>(nip);
  // A point already passed was removed, so the entry steered to moved down by one. With origin, A,
  // B, C and "INIP" 3, removing A gives origin, B, C: "INIP" becomes 2, still C, and the leg's
  // origin is entry 1, B. Since at is at least 1, n - 2 cannot be negative.
  if (at < n) {
    put_u32("INIP", nip - 1);
    put_waypoint("IOWP", route().anWaypoint[n - 2]);
  } else if (at == n) {
    // The removed point was the last, so there is nothing left to steer to. Navigation ends with
    // neither question nor callback. An entry beyond n needs no change to the leg.
    if (n >= count()) {
      s_pEndNavigationComplete.store(nullptr);
      T_NAV_vEndNavigationNow();
      return;
    }
    const U16 next = route().anWaypoint[n];
    put_waypoint("IDWP", next);
    const POINT from = s_bRecalculate.load() != FALSE ? s_ptRecalculateOrigin : point_of(route().anWaypoint[n - 1]);
    put_heading(bearing(from, point_of(next)));
  }
}

void T_NAV_vUpdateCurrentRoute(const ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  const S32 c = count();
  // The working route has the origin in front, so it must be exactly one longer than the saved
  // one; otherwise the two cannot be matched entry by entry and nothing changes.
  if (c != static_cast<S32>(ROUTE_nCount(*pRoute)) + 1) return;
  route().u32DateTime = pRoute->u32DateTime;
  for (S32 i = 1; i < c && i < kMaxPoints; ++i) {
    // Applied to the old waypoint before its entry is overwritten; afterwards its index would be
    // lost.
    T_NAV_bClearTemporaryWaypoint(route().anWaypoint[i]);
    route().anWaypoint[i] = pRoute->anWaypoint[i - 1];
  }
}

BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId) {
  MutexGuard lock(RES_NAV_DATA);
  const ROUTE* saved = T_NAV_pGetRoute(u32RteId);
  if (saved == nullptr) return FALSE;
  const U32 n = ROUTE_nCount(*saved);
  for (U32 i = 0; i < n && i < NAV_ROUTE_POINTS; ++i) {
    // One shared waypoint is enough for TRUE; the saved route need not be the one being travelled.
    if (T_NAV_bWaypointUsedInRoute(saved->anWaypoint[i], &route()) != FALSE) return TRUE;
  }
  return FALSE;
}

// ---- State ----

const POINT* T_NAV_pRoutePoints() { return s_ptRoutePoint; }
void T_NAV_vSetRouteLine(POINT ptFrom, POINT ptTo) {
  // Takes no lock itself, so the caller should hold RES_NAV_DATA. Target 1 names ptTo.
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
  append_point(ptFrom);
  append_point(ptTo);
}
// Read together with the target and the points under one hold of RES_NAV_DATA; separate holds
// could mix two states of the line.
S32 T_NAV_nRoutePointUsed() { return s_nRoutePointUsed; }
S32 T_NAV_nRoutePointTarget() { return s_nRoutePointTarget; }
BOOLEAN T_NAV_bRecalculate() { return s_bRecalculate.load(); }
POINT T_NAV_ptRecalculateOrigin() { return s_ptRecalculateOrigin; }
S16 T_NAV_s16RouteStartWPIndex() { return s_s16RouteStartWPIndex.load(); }
const WAYPOINT* T_NAV_pRouteStartWaypoint() { return &s_RouteStartWaypoint; }
BOOLEAN T_NAV_bCurrentRouteHasChanged() { return s_bCurrentRouteHasChanged.load(); }
U16 T_NAV_u16UnifiedRouteSave() { return s_s16UnifiedRouteSave.load(); }
ROUTE* T_NAV_pTravelledRoute() { return s_pCurrentRoute.load(); }
BOOLEAN T_NAV_bCurrentRouteIsInReverse() { return s_bCurrentRouteIsInReverse.load(); }
void T_NAV_vSetTravelledRoute(ROUTE* pRoute, BOOLEAN bReverse) {
  // Two separate stores: a reader on another task can see the new pointer with the old direction
  // unless both sides hold a common lock.
  s_pCurrentRoute.store(pRoute);
  s_bCurrentRouteIsInReverse.store(bReverse);
}
NAV_TRAVEL_STATE T_NAV_travelState() {
  // Each member is loaded on its own, so the result is a consistent set only if no other task is
  // setting the state meanwhile.
  return {s_bShortenedRoute.load(), s_bInitialTravelBackwards.load(), s_s32MiddleWPIndex.load()};
}
void T_NAV_vSetTravelState(const NAV_TRAVEL_STATE& state) {
  s_bShortenedRoute.store(state.bShortenedRoute);
  s_bInitialTravelBackwards.store(state.bInitialTravelBackwards);
  s_s32MiddleWPIndex.store(state.s32MiddleWPIndex);
}

void T_NAV_vResetRouteLine() {
  // Target 1 with no points is the state just before a new origin and destination are appended.
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
}
void T_NAV_vSetRoutePointTarget(S32 nTarget) { s_nRoutePointTarget = nTarget; }
void T_NAV_vSetRouteStartWPIndex(S16 s16Index) { s_s16RouteStartWPIndex.store(s16Index); }
void T_NAV_vSetCurrentRouteHasChanged(BOOLEAN bChanged) { s_bCurrentRouteHasChanged.store(bChanged); }
void T_NAV_vSetUnifiedRouteSave(U16 u16Index) { s_s16UnifiedRouteSave.store(u16Index); }
void T_NAV_vSetRecalculate(BOOLEAN bRecalculate) { s_bRecalculate.store(bRecalculate); }
BOOLEAN T_NAV_bStartedRouteInMiddle() { return s_bStartedRouteInMiddle.load(); }
void T_NAV_vSetStartedRouteInMiddle(BOOLEAN bInMiddle) { s_bStartedRouteInMiddle.store(bInMiddle); }

void T_NAV_vResetActiveForTests() {
  std::memset(s_ptRoutePoint, 0, sizeof s_ptRoutePoint);
  s_nRoutePointUsed = 0;
  // Back to -1, the value before the first navigation, where T_NAV_vResetXTE inserts nothing;
  // T_NAV_vResetRouteLine sets 1 instead.
  s_nRoutePointTarget = -1;
  s_ptRecalculateOrigin = POINT{};
  s_RouteStartWaypoint = WAYPOINT{};
  s_bRecalculate.store(FALSE);
  s_s16RouteStartWPIndex.store(-1);
  s_pEndNavigationComplete.store(nullptr);
  s_s16UnifiedRouteSave.store(kNone);
  s_bUnifiedTempRoute.store(FALSE);
  s_bCurrentRouteHasChanged.store(FALSE);
  s_pCurrentRoute.store(nullptr);
  s_bCurrentRouteIsInReverse.store(FALSE);
  s_bShortenedRoute.store(FALSE);
  s_bInitialTravelBackwards.store(FALSE);
  s_s32MiddleWPIndex.store(-1);
  s_bStartedRouteInMiddle.store(FALSE);
}

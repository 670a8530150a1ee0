// Route travel: building the route navigated from a saved route, the
// from-point and reversal rules, and the entries of the route menus.
#include "nav/t_nav_route_travel.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"

namespace {

// Turns a stored route into the current route and starts travel along it, forwards or backwards,
// from an end, from the cursor waypoint or from a given position. Menu functions fetch a route
// index from the database and reach T_NAV_vTravelSavedRoute, which looks up the record and has
// T_NAV_vTravelMemoryRoute add its points; T_NAV_vTravelRoute does its own build. From-point
// travel and turning round must leave their notes (travel state, s_s16RouteWPCount, s_bReverse)
// before they start the build, which reads them to choose the points and the target. Route records
// are read and built under RES_NAV_DATA.
constexpr U16 kNone = 0xFFFF;

// Points of the saved route plus one, noted by from-point travel; a later build with fewer points
// may be marked as shortened. The initial -1 is below every count, so nothing is marked before a
// value has been noted.
std::atomic<S16> s_s16RouteWPCount{-1};
// Set by T_NAV_vReverseRoute just before it rebuilds; the build reads it to tell a turn-round from
// a fresh start, and clears it.
std::atomic<BOOLEAN> s_bReverse{FALSE};

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

U32 fetch_or(FOURCHARID id, U32 absent) {
  U32 v = absent;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE ? v : absent;
}

ROUTE& current() { return *T_NAV_pGetCurrentRoute(); }
U32 current_count() { return ROUTE_nCount(current()); }

// The end every build starts with: no question, no completion.
void end_quietly() {
  T_NAV_vSetEndNavigationComplete(nullptr);
  T_NAV_vEndNavigationNow();
  T_NAV_vRestoreAutoZoom();
}

void note_travel(const ROUTE& r, BOOLEAN bReverse) {
  // The zeroed spare bytes terminate a name that fills all NAV_ROUTE_NAME_BYTES.
  char name[NAV_ROUTE_NAME_BYTES + 2] = {};
  std::memcpy(name, r.sName, NAV_ROUTE_NAME_BYTES);
  T_NAV_vSetNavUINote(bReverse != FALSE ? &Traveling_Route_In_Reverse : &Traveling_Route, name, FALSE);
}

// Adds the saved route's points at the positions, in order; stops at the
// first refusal. TRUE when every add succeeded.
bool add_positions(const ROUTE& r, S32 from, S32 to, S32 step) {
  // Both ends are included and the sign of step picks the test: from 4 to 2 with step -1 adds 4,
  // 3, 2. The index is signed so that a run down to 0 can end at -1.
  for (S32 i = from; step > 0 ? i <= to : i >= to; i += step) {
    if (T_NAV_bWaypointToCurrentRoute(r.anWaypoint[i]) == FALSE) return false;
    log_me("[%d]%s: add WP %d to route\n", __LINE__, "T_NAV_vTravelMemoryRoute", static_cast<int>(i));
  }
  return true;
}

// Adds the waypoint kept by T_NAV_vReverseRoute as the place where travel began. A negative index
// means none was kept, and that counts as a failed add.
bool add_start_waypoint() {
  const S16 start = T_NAV_s16RouteStartWPIndex();
  return start >= 0 && T_NAV_bWaypointToCurrentRoute(static_cast<U32>(start)) != FALSE;
}

void log_slot_travel(U32 u32Slot, U32 u32Route, const char* what, BOOLEAN bReverse) {
  const FOURCHARID id = T_NAV_idRouteSlot(u32Slot);
  // The id is printed a character at a time, lowest byte first. The format passed in must take the
  // line, the function name, four characters, the route number and the direction, in that order.
  log_me(what, __LINE__, "T_NAV_vTravelRoute", static_cast<char>(id), static_cast<char>(id >> 8),
         static_cast<char>(id >> 16), static_cast<char>(id >> 24), static_cast<int>(u32Route),
         bReverse != FALSE ? "reverse" : "forward");
}

// Slot and direction are template arguments, so the menu functions below need no parameters of
// their own.
template <U32 N, BOOLEAN R>
void travel_slot() {
  const U32 route = fetch_or(T_NAV_idRouteSlot(N), kNone);
  log_slot_travel(N, route, "[%d]%s: (%c%c%c%c) travel route %d %s\n", R);
  T_NAV_vTravelSavedRoute(route, 0, R);
}

}  // namespace

FOURCHARID T_NAV_idRouteSlot(U32 u32Slot) {
  char id[5] = {};
  // The remainder keeps the number to one digit, so the id is always four characters and fits with
  // its terminator: slot 3 gives "IRT3", slot 12 would give "IRT2".
  std::snprintf(id, sizeof id, "%s%d", "IRT", static_cast<int>(u32Slot % 10));
  return MAKE_FOURCHARID(id[0], id[1], id[2], id[3]);
}

// ---- 1. A saved route ----

void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
  // Navigation is ended before the lookup, so an index without a record gives a bad click and
  // still leaves the old travel ended.
  end_quietly();
  T_NAV_vUnregister_Current_Traveling_Route_Menu();
  BOOLEAN failed = TRUE;
  {
    // Held over both lookup and build, so the record cannot change under another holder of the
    // mutex. The build takes RES_NAV_DATA again in the same thread, so the mutex must allow nested
    // locking.
    MutexGuard lock(RES_NAV_DATA);
    ROUTE* saved = T_NAV_pGetRoute(nIndex);
    if (saved == nullptr) {
      click(false);
      return;
    }
    failed = T_NAV_vTravelMemoryRoute(saved, u32StartAt, bReverse);
  }
  // The build returns TRUE for failure. "CCRT", which T_NAV_vReverseRoute later reads to find the
  // route to turn round, is written just for a complete build.
  if (failed == FALSE) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("CCRT"), static_cast<S32>(nIndex), P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  }
  click(failed == FALSE);
}

void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
  T_NAV_vTravelSavedRoute(nIndex, u32StartAt, bReverse);
}

// ---- 2. A route record ----

BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE* pRoute, U32 u32StartAt, BOOLEAN bReverse) {
  // Returns FALSE when every point was added and TRUE on failure. This first copy of the state
  // serves the log line.
  NAV_TRAVEL_STATE state = T_NAV_travelState();
  log_me("[%d]%s: start from waypoint %d in list, s_s32MiddleWPIndex = %d, s_bReverse = %d, bReverse = %d, initial "
         "travel backwards = %d\n",
         __LINE__, "T_NAV_vTravelMemoryRoute", static_cast<int>(u32StartAt), static_cast<int>(state.s32MiddleWPIndex),
         static_cast<int>(s_bReverse.load()), static_cast<int>(bReverse),
         static_cast<int>(state.bInitialTravelBackwards));
  end_quietly();
  T_NAV_vUnregister_Current_Traveling_Route_Menu();
  // The ends above leave the from-point state alone.
  state = T_NAV_travelState();
  // The mark left by an earlier shortened build is used up here: the start moves on by one, so 2
  // becomes 3, and the flag is written back as FALSE so that it counts once.
  if (state.bShortenedRoute != FALSE && state.bInitialTravelBackwards == FALSE) {
    log_me("[%d]%s: shortened route, increment start\n", __LINE__, "T_NAV_vTravelMemoryRoute");
    state.bShortenedRoute = FALSE;
    T_NAV_vSetTravelState(state);
    ++u32StartAt;
  }
  BOOLEAN result = TRUE;
  MutexGuard lock(RES_NAV_DATA);
  // A null or empty record, or one with more than NAV_ROUTE_POINTS points, skips the build and
  // returns TRUE; the old navigation has already been ended by then.
  const S32 n = pRoute == nullptr ? 0 : static_cast<S32>(ROUTE_nCount(*pRoute));
  if (n > 0 && n <= static_cast<S32>(NAV_ROUTE_POINTS)) {
    // The copy brings over the name and other fields, then the count goes to 0 because the points
    // are added again one by one in travel order. The points are still read from pRoute, so it
    // must not be the current route itself.
    current() = *pRoute;
    ROUTE_vSetCount(current(), 0);
    T_NAV_vResetRouteLine();
    T_NAV_vSetTravelledRoute(pRoute, bReverse);
    T_NAV_vSetUnifiedRouteSave(kNone);
    const S32 m = state.s32MiddleWPIndex;
    const bool reversal = s_bReverse.load() != FALSE;
    const bool backwards = state.bInitialTravelBackwards != FALSE;
    bool ok = true;
    if (bReverse != FALSE) {
      // Backwards, the whole route is used unless this is a turn-round of travel that set out
      // forwards from a middle point.
      if (m == -1 || !reversal || backwards) {
        ok = add_positions(*pRoute, n - 1, 0, -1);
      } else {
        // Back to the point where travel joined the route, then on to where it began: with 5
        // points and m = 2 the order is 4, 3, 2, start waypoint.
        ok = add_positions(*pRoute, n - 1, m, -1) && add_start_waypoint();
      }
    } else if (m >= 0 && reversal && backwards) {
      // The mirror case, turning forwards after setting out backwards from a middle point: m = 2
      // gives 0, 1, 2, start waypoint. The limit n - 1 keeps the index inside a route that has
      // fewer points than m.
      ok = add_positions(*pRoute, 0, m < n ? m : n - 1, 1) && add_start_waypoint();
    } else {
      ok = add_positions(*pRoute, 0, n - 1, 1);
    }
    // A refused point makes the result TRUE, but the steps below still run on the points added so
    // far.
    result = ok ? FALSE : TRUE;
    note_travel(*pRoute, bReverse);
    const U32 c = current_count();
    // A start of 0 sets no target here and leaves the route as built.
    if (u32StartAt != 0 && c > 0) {
      if (static_cast<S32>(c) < s_s16RouteWPCount.load()) {
        log_me("[%d]%s: shortened route = TRUE\n", __LINE__, "T_NAV_vTravelMemoryRoute");
        // The state is written back as a whole, so it is read afresh to keep changes made since
        // the last copy.
        state = T_NAV_travelState();
        state.bShortenedRoute = TRUE;
        T_NAV_vSetTravelState(state);
      }
      // Converts the start, a position in the saved route, to a position in the route just built.
      // With n = 5 and a start of 1, forwards gives 2 and backwards gives 4.
      const S32 t = bReverse != FALSE ? n - static_cast<S32>(u32StartAt) : static_cast<S32>(u32StartAt) + 1;
      // A target beyond the points built stays at the last one.
      const S32 target = t < 1 ? 1 : (t >= static_cast<S32>(c) ? static_cast<S32>(c) - 1 : t);
      if (target >= 1) {
        // The target and both items are set before the recalculation, which is asked for last.
        // "INIP" is also what T_NAV_vReverseRoute reads as the current stop.
        T_NAV_vSetRoutePointTarget(target);
        H_DATABASE_bUpdateEverythingU32(FOURCC("INIP"), static_cast<U32>(target), P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FOURCC("IDWP"), current().anWaypoint[target], P_NORMAL, D_WAYPOINT, nullptr,
                                        DB_NEVER_EXPIRES);
        T_NAV_vRecalculate();
        // Past the first point of the line: the legs before it are not travelled.
        if (target > 1) T_NAV_vSetStartedRouteInMiddle(TRUE);
      }
      log_me("[%d]%s: start %d, %d of %d points, target %d\n", __LINE__, "T_NAV_vTravelMemoryRoute",
             static_cast<int>(u32StartAt), static_cast<int>(c), static_cast<int>(n), static_cast<int>(target));
    }
  }
  T_NAV_vSetCurrentRouteHasChanged(FALSE);
  // Reached also when nothing was built, so the next build is not taken for a turn-round by
  // mistake.
  s_bReverse.store(FALSE);
  return result;
}

// ---- 3. From the cursor waypoint ----

void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse) {
  // An unreadable cursor, a slot above 4 or a waypoint that is not on the route ends in a plain
  // return, with no click and with the present navigation untouched.
  const U32 cursor = fetch_or(FOURCC("ICWP"), kNone);
  const U32 route = u32Index < 5 ? fetch_or(T_NAV_idRouteSlot(u32Index), kNone) : kNone;
  log_slot_travel(u32Index, route, "[%d]%s: (%c%c%c%c) travel route %d (partial) %s\n", bReverse);
  S32 s = -1;
  S32 n = 0;
  {
    MutexGuard lock(RES_NAV_DATA);
    const ROUTE* saved = T_NAV_pGetRoute(route);
    if (saved == nullptr || cursor == kNone) return;
    n = static_cast<S32>(ROUTE_nCount(*saved));
    // The first match wins, so a waypoint that occurs twice on the route is joined at its earlier
    // position.
    for (S32 i = 0; i < n && i < static_cast<S32>(NAV_ROUTE_POINTS); ++i) {
      if (saved->anWaypoint[i] == cursor) {
        s = i;
        break;
      }
    }
  }
  if (s < 0) return;
  log_me("[%d]%s: cursored waypoint is %d of %d\n", __LINE__, "T_NAV_vTravelCursoredRouteFromPoint",
         static_cast<int>(s + 1), static_cast<int>(n));
  NAV_TRAVEL_STATE state = T_NAV_travelState();
  // The state and the count must be in place before T_NAV_vTravelSavedRoute runs, since the build
  // reads them. They also stay for a later turn-round, which needs the joining point.
  state.s32MiddleWPIndex = s;
  if (bReverse != FALSE) state.bInitialTravelBackwards = TRUE;
  T_NAV_vSetTravelState(state);
  s_s16RouteWPCount.store(static_cast<S16>(n + 1));
  T_NAV_vTravelSavedRoute(route, static_cast<U32>(s), bReverse);
}

// ---- 4. Turning round ----

void T_NAV_vReverseRoute() {
  S32 r = -1;
  // Without a saved route in "CCRT" there is nothing to rebuild from, so the call does nothing.
  if (H_DATABASE_bFetchS32(FOURCC("CCRT"), &r, nullptr, nullptr) == FALSE || r < 0) return;
  const U32 stop = fetch_or(FOURCC("INIP"), 0);
  U32 c = 0;
  {
    MutexGuard lock(RES_NAV_DATA);
    // The start of the present travel is stored as a waypoint before the rebuild ends that travel,
    // so that the new route can finish there. A refused add, kNone, is kept as -1.
    WAYPOINT begin = *T_NAV_pRouteStartWaypoint();
    const U16 index = T_NAV_nAddWaypoint(&begin, TRUE);
    s_bReverse.store(TRUE);
    T_NAV_vSetRouteStartWPIndex(index == kNone ? S16{-1} : static_cast<S16>(index));
    char name[NAV_WAYPOINT_NAME_BYTES + 1] = {};
    std::memcpy(name, begin.sName, NAV_WAYPOINT_NAME_BYTES);
    log_me("[%d]%s: current stop = %d, start WP index = %d, WP name = %s\n", __LINE__, "T_NAV_vReverseRoute",
           static_cast<int>(stop), static_cast<int>(static_cast<S16>(index)), name);
    // Taken now because the rebuild empties the current route.
    c = current_count();
  }
  // A stop below 2 ends navigation instead of rebuilding; this test also keeps stop - 2 below from
  // wrapping round. No build will run, so s_bReverse is cleared here.
  if (stop < 2) {
    end_quietly();
    T_NAV_vSetRecalculate(FALSE);
    s_bReverse.store(FALSE);
    // Nothing is travelled back to: "BEGIN" is not kept in the table.
    const S16 start = T_NAV_s16RouteStartWPIndex();
    T_NAV_vSetRouteStartWPIndex(-1);
    if (start >= 0) T_NAV_bDeleteTemporaryWaypoint(static_cast<U32>(start));
    return;
  }
  if (T_NAV_bCurrentRouteIsInReverse() != FALSE) {
    log_me("[%d]%s: currently going reverse, forward to wp index = %d, total WP = %d\n", __LINE__,
           "T_NAV_vReverseRoute", static_cast<int>(c - stop), static_cast<int>(c));
    // Counted from the other end: with 6 points in the current route and stop 4, the start is 2,
    // and the build then aims at 2 + 1 = 3.
    T_NAV_vTravelSavedRoute(static_cast<U32>(r), c - stop, FALSE);
  } else {
    log_me("[%d]%s: currently going reverse, forward to wp index = %d, total WP = %d\n", __LINE__,
           "T_NAV_vReverseRoute", static_cast<int>(stop - 2), static_cast<int>(c));
    // With stop 4 the start is 2; for a saved route of 5 points the build then aims at 5 - 2 = 3.
    T_NAV_vTravelSavedRoute(static_cast<U32>(r), stop - 2, TRUE);
  }
}

// ---- 5. From a start position ----

void T_NAV_vTravelRoute(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart) {
  if (pRoute == nullptr) return;
  // Copied before anything is ended or emptied, so the points stay readable even if pRoute is the
  // current route.
  const ROUTE copy = *pRoute;
  end_quietly();
  MutexGuard lock(RES_NAV_DATA);
  current() = copy;
  ROUTE_vSetCount(current(), 0);
  ROUTE* saved = nullptr;
  // With kNone the route has no saved record: "CCRT" is left as it is and a null travelled route
  // is passed on.
  if (u16RouteNdx != kNone) {
    saved = T_NAV_pGetRoute(u16RouteNdx);
    H_DATABASE_bUpdateEverythingS32(FOURCC("CCRT"), u16RouteNdx, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  T_NAV_vSetTravelledRoute(saved, bReverse);
  T_NAV_vSetUnifiedRouteSave(kNone);
  T_NAV_vResetRouteLine();
  // A zero in either coordinate counts as no start position.
  const bool usable = ptStart != nullptr && ptStart->x != 0 && ptStart->y != 0;
  const S32 n = static_cast<S32>(ROUTE_nCount(copy));
  bool first = true;
  // Adds one position of the copy, the first with the given origin if that is usable. FALSE, for a
  // position out of range or a refused add, ends the loops below.
  auto add = [&](S32 i) {
    if (i < 0 || i >= n || i >= static_cast<S32>(NAV_ROUTE_POINTS)) return false;
    const U16 w = copy.anWaypoint[i];
    const BOOLEAN ok =
        first && usable ? T_NAV_bStartRouteWithWayptOrigin(w, ptStart) : T_NAV_bWaypointToCurrentRoute(w);
    first = false;
    return ok != FALSE;
  };
  if (bReverse != FALSE) {
    // u16StartNdx counts from 1. Backwards, 4 adds positions 3, 2, 1, 0, while 0 and 1 mean the
    // far end of the route.
    S32 start = u16StartNdx;
    if (u16StartNdx < 2) start = saved != nullptr ? static_cast<S32>(ROUTE_nCount(*saved)) : n;
    for (S32 i = start - 1; i >= 0; --i)
      if (!add(i)) break;
  } else {
    // Forwards, 0 and 1 both begin at position 0, and 3 begins at position 2.
    for (S32 i = u16StartNdx == 0 ? 0 : u16StartNdx - 1; i < n; ++i)
      if (!add(i)) break;
  }
  note_travel(copy, bReverse);
  T_NAV_vSetCurrentRouteHasChanged(FALSE);
}

// ---- The menu entries ----

void T_NAV_vTravelForward() { T_NAV_vTravelSavedRoute(fetch_or(FOURCC("CLRT"), kNone), 0, FALSE); }
void T_NAV_vTravelReverse() { T_NAV_vTravelSavedRoute(fetch_or(FOURCC("CLRT"), kNone), 0, TRUE); }

void T_NAV_vForwardFromPoint0() { T_NAV_vTravelCursoredRouteFromPoint(0, FALSE); }
void T_NAV_vForwardFromPoint1() { T_NAV_vTravelCursoredRouteFromPoint(1, FALSE); }
void T_NAV_vForwardFromPoint2() { T_NAV_vTravelCursoredRouteFromPoint(2, FALSE); }
void T_NAV_vForwardFromPoint3() { T_NAV_vTravelCursoredRouteFromPoint(3, FALSE); }
void T_NAV_vForwardFromPoint4() { T_NAV_vTravelCursoredRouteFromPoint(4, FALSE); }
void T_NAV_vReverseFromPoint0() { T_NAV_vTravelCursoredRouteFromPoint(0, TRUE); }
void T_NAV_vReverseFromPoint1() { T_NAV_vTravelCursoredRouteFromPoint(1, TRUE); }
void T_NAV_vReverseFromPoint2() { T_NAV_vTravelCursoredRouteFromPoint(2, TRUE); }
void T_NAV_vReverseFromPoint3() { T_NAV_vTravelCursoredRouteFromPoint(3, TRUE); }
void T_NAV_vReverseFromPoint4() { T_NAV_vTravelCursoredRouteFromPoint(4, TRUE); }
void T_NAV_vTravelForwardRoute0() { travel_slot<0, FALSE>(); }
void T_NAV_vTravelForwardRoute1() { travel_slot<1, FALSE>(); }
void T_NAV_vTravelForwardRoute2() { travel_slot<2, FALSE>(); }
void T_NAV_vTravelForwardRoute3() { travel_slot<3, FALSE>(); }
void T_NAV_vTravelForwardRoute4() { travel_slot<4, FALSE>(); }
void T_NAV_vTravelReverseRoute0() { travel_slot<0, TRUE>(); }
void T_NAV_vTravelReverseRoute1() { travel_slot<1, TRUE>(); }
void T_NAV_vTravelReverseRoute2() { travel_slot<2, TRUE>(); }
void T_NAV_vTravelReverseRoute3() { travel_slot<3, TRUE>(); }
void T_NAV_vTravelReverseRoute4() { travel_slot<4, TRUE>(); }

namespace {
// The order must follow aGoToRouteChoices: from-point forwards and backwards, then whole route
// forwards and backwards. A title and its function are matched by position alone.
const MENU_FUNCTION aGoToRouteFunctions0[] = {T_NAV_vForwardFromPoint0, T_NAV_vReverseFromPoint0,
                                              T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0};
const MENU_FUNCTION aGoToRouteFunctions1[] = {T_NAV_vForwardFromPoint1, T_NAV_vReverseFromPoint1,
                                              T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1};
const MENU_FUNCTION aGoToRouteFunctions2[] = {T_NAV_vForwardFromPoint2, T_NAV_vReverseFromPoint2,
                                              T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2};
const MENU_FUNCTION aGoToRouteFunctions3[] = {T_NAV_vForwardFromPoint3, T_NAV_vReverseFromPoint3,
                                              T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3};
const MENU_FUNCTION aGoToRouteFunctions4[] = {T_NAV_vForwardFromPoint4, T_NAV_vReverseFromPoint4,
                                              T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4};
}  // namespace

const MENU_TITLE aGoToRouteChoices[4] = {&Forward_from_Point, &Reverse_from_Point, &Travel_Forward, &Travel_Reverse};
// Must stay equal to the first two titles above, because the navigation menu shares the same
// function rows.
const MENU_TITLE aGoToRouteNavChoices[2] = {&Forward_from_Point, &Reverse_from_Point};
// The from-point tables are the first two entries of the four.
const MENU_FUNCTION* const aGoToRouteFunctions[5] = {aGoToRouteFunctions0, aGoToRouteFunctions1, aGoToRouteFunctions2,
                                                     aGoToRouteFunctions3, aGoToRouteFunctions4};
const MENU_FUNCTION* const aGoToRouteNavFunctions[5] = {aGoToRouteFunctions0, aGoToRouteFunctions1,
                                                        aGoToRouteFunctions2, aGoToRouteFunctions3,
                                                        aGoToRouteFunctions4};

S16 T_NAV_s16RouteWPCount() { return s_s16RouteWPCount.load(); }
BOOLEAN T_NAV_bReverseBuild() { return s_bReverse.load(); }
// Puts back the two initial values; the travel state with the middle point is held elsewhere and
// is not reset here.
void T_NAV_vResetRouteTravelForTests() {
  s_s16RouteWPCount.store(-1);
  s_bReverse.store(FALSE);
}

// Sorted waypoint lists and selectable points (navdata/t_nav_sort.h).
#include "navdata/t_nav_sort.h"

#include <cstdlib>
#include <cstring>

#include "navdata/nv_math.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

using namespace nav_store_util;

namespace {

// Distance cache of one distance sort, per slot, in nautical miles; -1.0
// not yet computed (RES_NAV_DATA).
double s_adDistance[NAV_WAYPOINT_SLOTS];
// The boat's position for the current distance sort, in metric coordinates and in degrees.
// T_NAV_vPrepareDistanceSort sets both together, and they must stay in step because distance_to
// uses one for the bearing and the other for the distance.
POINT s_ptBoatMM{};
POSITION s_posBoat{};

// Room for the 20-byte route name: T_NAV_vGetTwrPointName keeps up to 22 bytes of wide text or 23
// of narrow text, so no route name is cut before it is compared.
constexpr U32 kNameBuffer = 24;

WAYPOINT* table() { return T_NAV_pWaypointTable(); }
ROUTE* routes() { return T_NAV_pRouteTable(); }

// Copies a name field into a buffer that ends in two zero bytes.
template <U32 N>
struct Bounded {
  char text[N + 2] = {};
  // Reads exactly N bytes, so the field must be at least that long; the zeros of the initializer
  // stay behind it as terminator.
  explicit Bounded(const char* field) { std::memcpy(text, field, N); }
};

// Compares instead of subtracting, since the difference of two unsigned values has no usable sign.
int by_index(U32 a, U32 b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Names compare wide-aware: in a wide language as units, else as bytes.
int compare_names(const char* a, const char* b) {
  const S32 d = U_WSTRING_s32w_strncmp(a, b, 0);
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Newest first, without the 32-bit subtraction that wraps past 2^31 s.
int newest_first(U32 d1, U32 d2) { return d1 > d2 ? -1 : (d1 < d2 ? 1 : 0); }

// Takes the bearing from the metric points first, because nv_CalcDistance needs it along with the
// two positions in degrees.
double distance_to(const POINT& pt) {
  DOUBLE bearing = 0;
  nv_RouteAngle(&s_ptBoatMM, &pt, &bearing);
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  DOUBLE dist = 0;
  nv_CalcDistance(&s_posBoat, &pos, bearing, &dist);
  return dist;
}

// Fills the cache on first use, so each waypoint is computed once however often the sort compares
// it. T_NAV_vPrepareDistanceSort must have run before: a static array starts as zeros, which would
// pass for known distances of 0.
double waypoint_distance(U16 slot) {
  if (slot >= NAV_WAYPOINT_SLOTS) return -1.0;
  if (s_adDistance[slot] < 0) s_adDistance[slot] = distance_to(table()[slot].pt);
  return s_adDistance[slot];
}

// Nearer first; a point without a distance (negative) after all others.
int nearer_first(double d1, double d2) {
  // Needed because -1.0 would otherwise sort as the nearest: for 3.0 against -1.0 the result is -1
  // and the real distance comes first.
  const bool none1 = d1 < 0;
  const bool none2 = d2 < 0;
  if (none1 != none2) return none1 ? 1 : -1;
  return d1 < d2 ? -1 : (d1 > d2 ? 1 : 0);
}

U16 waypoint_of(const void* p) { return *static_cast<const U16*>(p); }
const ST_POINT_TYPE_INDEX& point_of(const void* p) { return *static_cast<const ST_POINT_TYPE_INDEX*>(p); }

// The waypoint a route entry stands for: its last point for "to end", its
// first otherwise; 0xFFFF when it has no such point or it names no slot.
U16 route_point(const ST_POINT_TYPE_INDEX& e) {
  const U16 r = POINT_INDEX_nIndex(e);
  if (r >= NAV_ROUTES) return 0xFFFF;
  const ROUTE& route = routes()[r];
  U32 n = ROUTE_nCount(route);
  // Clamped before n - 1 is used as an index into anWaypoint.
  if (n > NAV_ROUTE_POINTS) n = NAV_ROUTE_POINTS;
  if (n == 0) return 0xFFFF;
  const U16 id = POINT_INDEX_nRouteStartEnd(e) == NAV_ROUTE_TO_END ? route.anWaypoint[n - 1] : route.anWaypoint[0];
  return NAV_ITEM_bIsWaypoint(id) ? NAV_ITEM_u16WaypointIndex(id) : static_cast<U16>(0xFFFF);
}

// Entries without a date, of unknown type or with an index out of range give 0 and so sort as the
// oldest.
U32 point_date(const ST_POINT_TYPE_INDEX& e) {
  const U16 i = POINT_INDEX_nIndex(e);
  if (POINT_INDEX_nType(e) == NAV_POINT_WAYPOINT) return i < NAV_WAYPOINT_SLOTS ? table()[i].u32DateTime : 0;
  if (POINT_INDEX_nType(e) == NAV_POINT_ROUTE) return i < NAV_ROUTES ? routes()[i].u32DateTime : 0;
  return 0;
}

// The order of entries with equal keys: type, index, then start before end.
int entry_order(const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b) {
  if (POINT_INDEX_nType(a) != POINT_INDEX_nType(b)) return POINT_INDEX_nType(a) < POINT_INDEX_nType(b) ? -1 : 1;
  const int i = by_index(POINT_INDEX_nIndex(a), POINT_INDEX_nIndex(b));
  if (i != 0) return i;
  return by_index(POINT_INDEX_nRouteStartEnd(a), POINT_INDEX_nRouteStartEnd(b));
}

// The first and last point of one route: the first point first.
bool same_route(const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b, int* pResult) {
  // Returns false unless both entries belong to one route, and then leaves *pResult untouched, so
  // the caller goes on to its own key.
  if (POINT_INDEX_nType(a) != NAV_POINT_ROUTE || POINT_INDEX_nType(b) != NAV_POINT_ROUTE ||
      POINT_INDEX_nIndex(a) != POINT_INDEX_nIndex(b))
    return false;
  *pResult = by_index(POINT_INDEX_nRouteStartEnd(a) == NAV_ROUTE_TO_START ? 0 : 1,
                      POINT_INDEX_nRouteStartEnd(b) == NAV_ROUTE_TO_START ? 0 : 1);
  // Reached when neither entry or both are the start, such as when an entry is compared with
  // itself.
  if (*pResult == 0) *pResult = entry_order(a, b);
  return true;
}

// A route with only a date is listed too, although it has no point to measure a distance to.
bool route_used(const ROUTE& r) { return ROUTE_nCount(r) != 0 || r.u32DateTime != 0; }

using Comparator = int (*)(const void*, const void*);

}  // namespace

// Run before every distance sort with RES_NAV_DATA held, as the cache and the boat position are
// shared by all sorts.
void T_NAV_vPrepareDistanceSort() {
  // Distances of an earlier sort belong to an earlier boat position, so all are dropped.
  for (double& d : s_adDistance) d = -1.0;
  S32 y = 0;
  S32 x = 0;
  s_ptBoatMM = POINT{0, 0};
  s_posBoat = POSITION{0, 0};
  // Both coordinates are needed; if either cannot be fetched, the position stays 0, 0 and
  // distances are measured from there.
  if (fetch_s32(NAV_ITEM_BOAT_Y, &y) && fetch_s32(NAV_ITEM_BOAT_X, &x)) {
    s_ptBoatMM = POINT{x, y};
    nv_MeterToDegr(&s_ptBoatMM, &s_posBoat);
  }
}

// ---- Comparators ----

int T_NAV_nCompareWaypointsByName(const void* pW1, const void* pW2) {
  const U16 a = waypoint_of(pW1);
  const U16 b = waypoint_of(pW2);
  // A number beyond the table has no name to read. Falling back to the index puts it after every
  // valid slot.
  if (a >= NAV_WAYPOINT_SLOTS || b >= NAV_WAYPOINT_SLOTS) return by_index(a, b);
  const Bounded<NAV_WAYPOINT_NAME_BYTES> na(table()[a].sName);
  const Bounded<NAV_WAYPOINT_NAME_BYTES> nb(table()[b].sName);
  const int c = compare_names(na.text, nb.text);
  // qsort does not keep the order of equal elements, so the index decides and the list comes out
  // the same each time.
  return c != 0 ? c : by_index(a, b);
}

int T_NAV_nCompareWaypointsByTime(const void* pW1, const void* pW2) {
  const U16 a = waypoint_of(pW1);
  const U16 b = waypoint_of(pW2);
  if (a >= NAV_WAYPOINT_SLOTS || b >= NAV_WAYPOINT_SLOTS) return by_index(a, b);
  // Dates are compared as unsigned values; a waypoint dated 200 comes before one dated 100, and
  // date 0 comes last.
  const int c = newest_first(table()[a].u32DateTime, table()[b].u32DateTime);
  return c != 0 ? c : by_index(a, b);
}

int T_NAV_nCompareWaypointsByDistance(const void* pW1, const void* pW2) {
  const U16 a = waypoint_of(pW1);
  const U16 b = waypoint_of(pW2);
  // Slots out of range get -1.0 from waypoint_distance and end up at the back. The distances come
  // from the cache, so the sort must be prepared first.
  const int c = nearer_first(waypoint_distance(a), waypoint_distance(b));
  return c != 0 ? c : by_index(a, b);
}

int T_NAV_nCompareTwrPointsByName(const void* pTwr1, const void* pTwr2) {
  const ST_POINT_TYPE_INDEX& a = point_of(pTwr1);
  const ST_POINT_TYPE_INDEX& b = point_of(pTwr2);
  int result = 0;
  // Both ends of a route carry the same name, so start before end is settled here without building
  // the names.
  if (same_route(a, b, &result)) return result;
  char na[kNameBuffer + 2] = {};
  char nb[kNameBuffer + 2] = {};
  // Built without the start or end suffix, so that the translated text does not influence the
  // order.
  T_NAV_vGetTwrPointName(&a, na, kNameBuffer, FALSE);
  T_NAV_vGetTwrPointName(&b, nb, kNameBuffer, FALSE);
  const int c = compare_names(na, nb);
  return c != 0 ? c : entry_order(a, b);
}

int T_NAV_nCompareTwrPointsByTime(const void* pTwr1, const void* pTwr2) {
  const ST_POINT_TYPE_INDEX& a = point_of(pTwr1);
  const ST_POINT_TYPE_INDEX& b = point_of(pTwr2);
  int result = 0;
  // Both ends of a route share one date, so their order is settled before the dates are read.
  if (same_route(a, b, &result)) return result;
  const int c = newest_first(point_date(a), point_date(b));
  return c != 0 ? c : entry_order(a, b);
}

int T_NAV_nCompareTwrPointsByDistance(const void* pTwr1, const void* pTwr2) {
  const ST_POINT_TYPE_INDEX& a = point_of(pTwr1);
  const ST_POINT_TYPE_INDEX& b = point_of(pTwr2);
  int result = 0;
  if (same_route(a, b, &result)) return result;
  const int c = nearer_first(T_NAV_dGetTwrPointDistance(&a), T_NAV_dGetTwrPointDistance(&b));
  return c != 0 ? c : entry_order(a, b);
}

// Also the sort order of T_NAV_vGetRoutes, which passes an array of U16 slot numbers; the element
// type here has to match.
int T_NAV_nCompareRouteNames(const void* pT1, const void* pT2) {
  const U16 a = *static_cast<const U16*>(pT1);
  const U16 b = *static_cast<const U16*>(pT2);
  if (a >= NAV_ROUTES || b >= NAV_ROUTES) return by_index(a, b);
  const Bounded<NAV_ROUTE_NAME_BYTES> na(routes()[a].sName);
  const Bounded<NAV_ROUTE_NAME_BYTES> nb(routes()[b].sName);
  const int c = compare_names(na.text, nb.text);
  return c != 0 ? c : by_index(a, b);
}

// ---- Accessors ----

void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* ptTwr, char* pBuf, int nBufLen, BOOLEAN bIncludeStartEnd) {
  // Writes the name of a waypoint or route, for a route with the start or end text on request, cut
  // to the caller's buffer. nBufLen counts bytes, also for wide text.
  if (pBuf == nullptr || nBufLen <= 0) return;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // Cleared before anything else is checked, so each later early return leaves an empty string,
  // and the text copied at the end finds its terminator already in place.
  std::memset(pBuf, 0, static_cast<size_t>(nBufLen));
  if (ptTwr == nullptr) return;
  // Built in a buffer of its own, then cut to the caller's.
  char name[96] = {};
  const U16 index = POINT_INDEX_nIndex(*ptTwr);
  const U8 type = POINT_INDEX_nType(*ptTwr);
  if (type == NAV_POINT_WAYPOINT) {
    if (index >= NAV_WAYPOINT_SLOTS) return;
    const Bounded<NAV_WAYPOINT_NAME_BYTES> field(table()[index].sName);
    U_WSTRING_vw_strncpy(name, field.text, NAV_WAYPOINT_NAME_BYTES, FALSE);
  } else if (type == NAV_POINT_ROUTE) {
    if (index >= NAV_ROUTES) return;
    const Bounded<NAV_ROUTE_NAME_BYTES> field(routes()[index].sName);
    U_WSTRING_vw_strncpy(name, field.text, NAV_ROUTE_NAME_BYTES, FALSE);
    if (bIncludeStartEnd) {
      const U8 se = POINT_INDEX_nRouteStartEnd(*ptTwr);
      const U32 lang = nCurrentLanguage();
      // A whole-route entry has an empty suffix, yet the space is still appended to its name.
      const char* suffix = se == NAV_ROUTE_TO_START ? to_start[lang] : (se == NAV_ROUTE_TO_END ? to_end[lang] : "");
      if (wide) {
        U_WSTRING_vAscii2UnicodeCat(name, " ", 4);
        if (suffix[0] != 0) U_WSTRING_vAscii2UnicodeCat(name, suffix, 60);
      } else {
        std::strncat(name, " ", 2);
        // The limit leaves one byte for the terminator strncat adds: after a 20-byte name and the
        // space, 96 - 21 - 1 = 74 bytes remain.
        std::strncat(name, suffix, sizeof(name) - std::strlen(name) - 1);
      }
    }
  } else {
    log_me("WRONG TWR nType: %d\n", type);
    return;
  }
  U32 len = wide ? U_WSTRING_u32w_strlen(name, TRUE) : static_cast<U32>(std::strlen(name));
  // Keeps back the terminator, two bytes for wide text and one for narrow.
  const U32 room = static_cast<U32>(nBufLen) - (wide ? 2u : 1u);
  // A one-byte buffer in a wide language makes the unsigned subtraction wrap; read as signed it is
  // -1, and the buffer stays empty.
  if (static_cast<S32>(room) < 0) return;
  // Wide text is cut to an even number of bytes so that no character is split: nBufLen 25 leaves
  // room for 23, of which 22 are used.
  if (len > room) len = wide ? (room & ~1u) : room;
  std::memcpy(pBuf, name, len);
}

// Either output may be null. On a bad type or index the outputs are not written, so the caller
// should set them beforehand.
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* ptTwr, U32* pu32DateTime, POINT* pptTWR) {
  if (ptTwr == nullptr) return;
  const U16 index = POINT_INDEX_nIndex(*ptTwr);
  if (POINT_INDEX_nType(*ptTwr) == NAV_POINT_WAYPOINT) {
    if (index >= NAV_WAYPOINT_SLOTS) return;
    if (pu32DateTime != nullptr) *pu32DateTime = table()[index].u32DateTime;
    if (pptTWR != nullptr) *pptTWR = table()[index].pt;
    return;
  }
  if (POINT_INDEX_nType(*ptTwr) != NAV_POINT_ROUTE || index >= NAV_ROUTES) return;
  // Changes the table: the route's name and, further down, that of its point are widened in place.
  T_NAV_vWidenNameField(routes()[index].sName, NAV_ROUTE_NAME_BYTES);
  if (pu32DateTime != nullptr) *pu32DateTime = routes()[index].u32DateTime;
  const U16 slot = route_point(*ptTwr);
  // The date has been given by now; a route without a usable point leaves only *pptTWR untouched.
  if (slot == 0xFFFF) return;
  T_NAV_vWidenNameField(table()[slot].sName, NAV_WAYPOINT_NAME_BYTES);
  if (pptTWR != nullptr) *pptTWR = table()[slot].pt;
}

// -1.0 means no distance and is sorted last by nearer_first. The boat position must have been set
// by T_NAV_vPrepareDistanceSort.
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pTwr) {
  if (pTwr == nullptr) return -1.0;
  if (POINT_INDEX_nType(*pTwr) == NAV_POINT_WAYPOINT) return waypoint_distance(POINT_INDEX_nIndex(*pTwr));
  if (POINT_INDEX_nType(*pTwr) != NAV_POINT_ROUTE) return -1.0;
  const U16 slot = route_point(*pTwr);
  if (slot == 0xFFFF) return -1.0;
  // Not taken from the cache, so a route's distance is computed again at each comparison.
  return distance_to(table()[slot].pt);
}

// ---- List builders ----

void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, U16* pu16Indexes,
                               BOOLEAN bIncludeTempWaypoints, BOOLEAN /*bIncludeNonLocalWaypoints*/) {
  // Man-overboard waypoints come first, then the others, each part sorted by itself. pu16Indexes
  // needs room for NAV_WAYPOINT_SLOTS entries, since every slot may be listed.
  if (pnCount == nullptr || pu16Indexes == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  U32 nMob = 0;
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (WAYPOINT_u8Status(table()[i]) == NAV_SLOT_MOB_WAYPOINT) pu16Indexes[nMob++] = i;
  U32 n = nMob;
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    const U8 k = WAYPOINT_u8Status(table()[i]);
    if (k == NAV_SLOT_WAYPOINT || (k == NAV_SLOT_TEMPORARY_WAYPOINT && bIncludeTempWaypoints)) pu16Indexes[n++] = i;
  }
  // Name order also serves every sort order not named below.
  Comparator cmp = T_NAV_nCompareWaypointsByName;
  if (eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
    T_NAV_vPrepareDistanceSort();
    cmp = T_NAV_nCompareWaypointsByDistance;
  } else if (eSortBy == NAV_WPT_SORT_BY_TIME) {
    cmp = T_NAV_nCompareWaypointsByTime;
  }
  // With 2 entries in the first part and 7 in all, this sorts places 0 and 1, and the next call
  // places 2 to 6.
  std::qsort(pu16Indexes, nMob, sizeof(U16), cmp);
  std::qsort(pu16Indexes + nMob, n - nMob, sizeof(U16), cmp);
  *pnCount = n;
}

void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, ST_POINT_TYPE_INDEX* patSortedList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN /*bIncludeNonLocalWaypoints*/,
                                BOOLEAN /*bIhelmoConnected*/, BOOLEAN bInclIwkrStartEnd) {
  // eSortBy both selects the entries and orders them: the ordinary orders list waypoints and
  // routes, the others just one kind.
  if (pnCount == nullptr || patSortedList == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  // Relies on the enumeration: every value up to NAV_WPT_SORT_BY_DISTANCE must be an ordinary
  // order, so a new filter value belongs after it.
  const bool ordinarySorts = eSortBy <= NAV_WPT_SORT_BY_DISTANCE;
  const bool anyWaypoints = ordinarySorts || eSortBy == NAV_WPT_SORT_BY_WAYPOINTS;
  const bool holdfasts = eSortBy == NAV_WPT_SORT_BY_HOLDFASTS;
  const bool withRoutes = ordinarySorts || eSortBy == NAV_WPT_SORT_BY_ROUTES;
  U32 n = 0;
  auto push = [&](ST_POINT_TYPE_INDEX e) {
    // Entries beyond the capacity are dropped without notice. Routes are added last, so they are
    // the first to be lost.
    if (n < NAV_SORTED_POINTS_MAX) patSortedList[n++] = e;
  };
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS && anyWaypoints; ++i) {
    const WAYPOINT& w = table()[i];
    if (WAYPOINT_u8Status(w) != NAV_SLOT_MOB_WAYPOINT) continue;
    if (eSortBy == NAV_WPT_SORT_BY_WAYPOINTS && w.u8Icon == IHELMO_HOLDFAST_ICON) continue;
    push(POINT_INDEX_make(NAV_POINT_WAYPOINT, i, 0, 0));
  }
  // End of the first part. It is 0 for the holdfast and route lists, which skip the loop above.
  const U32 nMob = n;
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS && (anyWaypoints || holdfasts); ++i) {
    const WAYPOINT& w = table()[i];
    const U8 k = WAYPOINT_u8Status(w);
    if (k != NAV_SLOT_WAYPOINT && !(k == NAV_SLOT_TEMPORARY_WAYPOINT && bIncludeTempWaypoints)) continue;
    // Holdfasts are told from other waypoints by their icon alone; the ordinary orders list both.
    if (holdfasts && w.u8Icon != IHELMO_HOLDFAST_ICON) continue;
    if (eSortBy == NAV_WPT_SORT_BY_WAYPOINTS && w.u8Icon == IHELMO_HOLDFAST_ICON) continue;
    push(POINT_INDEX_make(NAV_POINT_WAYPOINT, i, 0, 0));
  }
  for (U16 r = 0; r < NAV_ROUTES && withRoutes; ++r) {
    if (!route_used(routes()[r])) continue;
    // Start and end become two selectable entries of the same route, so one route can take two
    // places in the list.
    if (bInclIwkrStartEnd) {
      push(POINT_INDEX_make(NAV_POINT_ROUTE, r, NAV_ROUTE_TO_START, 0));
      push(POINT_INDEX_make(NAV_POINT_ROUTE, r, NAV_ROUTE_TO_END, 0));
    } else {
      push(POINT_INDEX_make(NAV_POINT_ROUTE, r, NAV_ROUTE_WHOLE, 0));
    }
  }
  // The filter orders have no key of their own and are sorted by name.
  Comparator cmp = T_NAV_nCompareTwrPointsByName;
  if (eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
    // Prepared here, after the list is built and still under the lock, so that all comparisons use
    // one boat position.
    T_NAV_vPrepareDistanceSort();
    cmp = T_NAV_nCompareTwrPointsByDistance;
  } else if (eSortBy == NAV_WPT_SORT_BY_TIME) {
    cmp = T_NAV_nCompareTwrPointsByTime;
  }
  // Sorted apart from the rest, so that no name, date or distance can move another entry ahead of
  // the man-overboard waypoints.
  std::qsort(patSortedList, nMob, sizeof(ST_POINT_TYPE_INDEX), cmp);
  std::qsort(patSortedList + nMob, n - nMob, sizeof(ST_POINT_TYPE_INDEX), cmp);
  *pnCount = n;
}

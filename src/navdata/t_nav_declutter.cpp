// The waypoint declutter tables (navdata/t_nav_declutter.h).
#include "navdata/t_nav_declutter.h"

#include <algorithm>

#include "navdata/nav_icons.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

using namespace nav_store_state;
using namespace nav_store_util;

namespace {

S32 s_bDeclutterWaypoints[NAV_WAYPOINT_SLOTS];
S32 s_bDeclutterWaypointsLeft[NAV_WAYPOINT_SLOTS];

constexpr S64 kHalfCircumference = 20038300;
constexpr S64 kCircumference = 40076600;

bool takes_part(U32 i) {
  if (static_cast<S32>(i) >= s_nMaxUsedWaypointIndex || i >= NAV_WAYPOINT_SLOTS) return false;
  const WAYPOINT& w = T_NAV_pWaypointTable()[i];
  return NAV_SLOT_bIsUsed(w.u8StatusBits) && !NAV_SLOT_bIsGroupSlot(w.u8StatusBits) && w.u32DateTime != 0;
}

// Pixels of a Mercator-metre offset at nPixelsPerMMM (2^-20 pixel units),
// rounded. Taken of the magnitude so that a pair measures the same from
// either end (the rounding of a negative product would differ by one).
S64 pixels(S64 metres, S64 perMMM) {
  const S64 m = metres < 0 ? -metres : metres;
  return (m * perMMM + 0x80000) >> 20;
}

void fill(S32* t) {
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) t[i] = NAV_DECLUTTER_NONE;
}

U32 scale_of(FOURCHARID id) {
  U32 s = 0;
  return fetch_u32(id, &s) ? s : 0;
}

struct Box {
  S64 perMMM;
  S64 clip;
  S64 w;
  S64 h;
};

bool box_of(U32 scale, Box* pBox) {
  if (scale < 1 || scale > 31) return false;
  pBox->perMMM = S64{1} << (32 - scale);
  pBox->clip = 0x32000000 / pBox->perMMM;
  pBox->w = T_NAV_TWR_u32DeclutterBoxWidth();
  pBox->h = T_NAV_TWR_u32DeclutterBoxHeight();
  return true;
}

// One pair: src and k, both taking part.
inline void pair(S32* t, U32 src, POINT ps, U32 k, POINT pk, const Box& b) {
  S64 dx = static_cast<S64>(pk.x) - ps.x;
  if (dx > kHalfCircumference) dx -= kCircumference;
  if (dx < -kHalfCircumference) dx += kCircumference;
  const S64 dy = static_cast<S64>(pk.y) - ps.y;
  if (!(-b.clip < dx && dx < b.clip && -b.clip < dy && dy < b.clip)) return;
  const S64 py = pixels(dy, b.perMMM);
  if (py >= b.h) return;
  if (pixels(dx, b.perMMM) < b.w) {
    t[k] = -1;
    t[src] = -1;
  }
  if (dx >= 0 && dx < t[src]) t[src] = static_cast<S32>(dx);
  if (dx <= 0 && -dx < t[k]) t[k] = static_cast<S32>(-dx);
}

// The largest offset m >= 0 of at most `clip` - 1 whose pixels(m) < box, or
// -1 when there is none.
S64 largest_within(S64 box, S64 perMMM, S64 clip) {
  const S64 lim = (box << 20) - 0x80000;  // pixels(m) < box  <=>  m x perMMM < lim
  if (lim <= 0) return -1;
  return std::min((lim - 1) / perMMM, clip - 1);
}

// One waypoint taking part, in the order of the sweep: by band of rows, then
// by x along the circle (u = x + half circumference, 0 .. circumference).
struct Entry {
  U32 band;  // (y - lowest y) / (band height): below 2^32
  S32 u;     // 0 .. circumference - 1
  S32 x;
  S32 y;
  U16 slot;
};

// Puts the entries in sweep order: by band, then by u, and among equals in
// the order they came (slot order). A stable radix sort of band x 2^26 + u,
// eight bits a pass, skipping a pass whose digit is the same in every key:
// linear in the count and free of the mispredicted branches of comparisons.
void sort_entries(Entry* e, U32 n) {
  static_assert(kCircumference <= (S64{1} << 26), "u takes 26 bits");
  static Entry s_other[NAV_WAYPOINT_SLOTS];
  const auto key = [](const Entry& x) { return (U64{x.band} << 26) | static_cast<U32>(x.u); };
  Entry* from = e;
  Entry* to = s_other;
  for (U32 shift = 0; shift < 64; shift += 8) {
    U32 count[257] = {};
    for (U32 i = 0; i < n; ++i) ++count[((key(from[i]) >> shift) & 0xFF) + 1];
    if (n == 0 || count[((key(from[0]) >> shift) & 0xFF) + 1] == n) continue;
    for (U32 d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (U32 i = 0; i < n; ++i) to[count[(key(from[i]) >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != e) std::copy(from, from + n, e);
}

// Every pair once, as T_NAV_TWR_vSetDeclutterFlag(i, i + 1) for each slot
// taking part does, over a compact list of the slots that take part; used
// when a waypoint lies off the Mercator plane (x beyond the date line), where
// distances along the circle do not hold.
void rescan_all_pairs(S32* t, const Box& b) {
  static U16 s_index[NAV_WAYPOINT_SLOTS];
  static POINT s_point[NAV_WAYPOINT_SLOTS];
  U32 n = 0;
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 i = 0; i < used && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    if (!takes_part(static_cast<U32>(i))) continue;
    s_index[n] = static_cast<U16>(i);
    s_point[n] = T_NAV_pWaypointTable()[i].pt;
    ++n;
  }
  for (U32 a = 0; a < n; ++a)
    for (U32 c = a + 1; c < n; ++c) pair(t, s_index[a], s_point[a], s_index[c], s_point[c], b);
}

// The same tables as every pair compared, from a sweep: a pair counts only
// when its rows overlap (|dy| <= band, the rows' pixels below the box
// height), so the waypoints are grouped in bands of rows that high and each
// is compared with those of its own band and the two beside it, in x order
// from its own x: for overlap the nearest on either side (|dx| <= hide), for
// the eastward distance the first to the east that counts.
void rescan(S32* t, U32 scale) {
  fill(t);
  Box b{};
  if (!box_of(scale, &b)) return;
  const S64 bandRows = largest_within(b.h, b.perMMM, b.clip);
  if (bandRows < 0) return;  // no two rows overlap
  const S64 hide = largest_within(b.w, b.perMMM, b.clip);

  static Entry s_entry[NAV_WAYPOINT_SLOTS];
  U32 n = 0;
  S64 yMin = 0;
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 i = 0; i < used && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    if (!takes_part(static_cast<U32>(i))) continue;
    const POINT pt = T_NAV_pWaypointTable()[i].pt;
    if (pt.x > kHalfCircumference || pt.x < -kHalfCircumference) {
      rescan_all_pairs(t, b);
      return;
    }
    // x = -half and x = +half are the one meridian, as the pair's wrap has it.
    S64 u = S64{pt.x} + kHalfCircumference;
    if (u == kCircumference) u = 0;
    s_entry[n] = Entry{0, static_cast<S32>(u), pt.x, pt.y, static_cast<U16>(i)};
    yMin = n == 0 ? pt.y : std::min<S64>(yMin, pt.y);
    ++n;
  }
  for (U32 i = 0; i < n; ++i) s_entry[i].band = static_cast<U32>((S64{s_entry[i].y} - yMin) / (bandRows + 1));
  sort_entries(s_entry, n);
  // The spans of the bands, in band order.
  struct Span {
    U32 band;
    U32 begin, end;
  };
  static Span s_span[NAV_WAYPOINT_SLOTS];
  static U32 s_spanOf[NAV_WAYPOINT_SLOTS];
  U32 spans = 0;
  for (U32 i = 0; i < n; ++i) {
    if (spans == 0 || s_span[spans - 1].band != s_entry[i].band) s_span[spans++] = Span{s_entry[i].band, i, i};
    s_span[spans - 1].end = i + 1;
    s_spanOf[i] = spans - 1;
  }

  const auto rows_overlap = [&](const Entry& p, const Entry& q) {
    const S64 dy = S64{q.y} - p.y;
    return dy <= bandRows && dy >= -bandRows;
  };
  // Where each waypoint's x falls in its own band and the bands beside it:
  // the waypoints come in x order within a band, so each position only moves
  // on, from the band's start, as long as the band stays the same.
  struct Cursor {
    U32 span = ~0u;
    U32 at = 0;
  };
  Cursor cursors[3];
  const auto position = [&](Cursor& cur, U32 span, S32 u) {
    if (cur.span != span) cur = Cursor{span, 0};
    const Entry* first = s_entry + s_span[span].begin;
    const U32 size = s_span[span].end - s_span[span].begin;
    while (cur.at < size && first[cur.at].u < u) ++cur.at;
    return cur.at;
  };
  for (U32 i = 0; i < n; ++i) {
    const Entry& me = s_entry[i];
    const U32 own = s_spanOf[i];
    U32 near[3];
    U32 nearAt[3];
    U32 nearCount = 0;
    if (own > 0 && s_span[own - 1].band + 1 == me.band) {
      nearAt[nearCount] = position(cursors[0], own - 1, me.u);
      near[nearCount++] = own - 1;
    }
    nearAt[nearCount] = position(cursors[1], own, me.u);
    near[nearCount++] = own;
    if (own + 1 < spans && s_span[own + 1].band == me.band + 1u) {
      nearAt[nearCount] = position(cursors[2], own + 1, me.u);
      near[nearCount++] = own + 1;
    }

    // Overlap: any other waypoint within `hide` along the circle whose rows overlap.
    bool hidden = false;
    for (U32 k = 0; k < nearCount && !hidden && hide >= 0; ++k) {
      const Span& sp = s_span[near[k]];
      const U32 size = sp.end - sp.begin;
      const Entry* first = s_entry + sp.begin;
      const U32 at = nearAt[k];
      // Eastward (and at the same x), then westward, each at most once round.
      for (U32 step = 0; step < size && !hidden; ++step) {
        const Entry& q = first[(at + step) % size];
        S64 c = S64{q.u} - me.u;
        if (c < 0) c += kCircumference;
        if (c > hide && kCircumference - c > hide) break;
        if (q.slot != me.slot && rows_overlap(me, q)) hidden = true;
      }
      for (U32 step = 1; step <= size && !hidden; ++step) {
        const Entry& q = first[(at + size - step) % size];
        S64 c = S64{me.u} - q.u;
        if (c < 0) c += kCircumference;
        if (c > hide && kCircumference - c > hide) break;
        if (q.slot != me.slot && rows_overlap(me, q)) hidden = true;
      }
    }
    if (hidden) {
      t[me.slot] = -1;
      continue;
    }
    // The nearest waypoint to the east (dx >= 0 as the pair wraps it, below
    // the clip) whose rows overlap.
    S64 best = NAV_DECLUTTER_NONE;
    for (U32 k = 0; k < nearCount; ++k) {
      const Span& sp = s_span[near[k]];
      const U32 size = sp.end - sp.begin;
      const Entry* first = s_entry + sp.begin;
      const U32 at = nearAt[k];
      for (U32 step = 0; step < size; ++step) {
        const Entry& q = first[(at + step) % size];
        S64 c = S64{q.u} - me.u;
        if (c < 0) c += kCircumference;
        if (c >= best || c >= b.clip || c > kHalfCircumference) break;
        if (q.slot == me.slot || !rows_overlap(me, q)) continue;
        // The pair's own wrap of the raw difference (a half circumference
        // east one way round is west the other).
        S64 dx = S64{q.x} - me.x;
        if (dx > kHalfCircumference) dx -= kCircumference;
        if (dx < -kHalfCircumference) dx += kCircumference;
        if (dx < 0) continue;
        best = dx;
        break;
      }
    }
    t[me.slot] = static_cast<S32>(best);
  }
}

// Before the first scan no waypoint has a neighbour.
const bool s_bFilled = [] {
  fill(s_bDeclutterWaypoints);
  fill(s_bDeclutterWaypointsLeft);
  return true;
}();

}  // namespace

U32 T_NAV_TWR_u32DeclutterBoxWidth() {
  return static_cast<U32>(1.5 * G_ICON_u32GetWidth(g_NAV_Icons_Large[WAYPOINT1_ICON]));
}
U32 T_NAV_TWR_u32DeclutterBoxHeight() {
  return static_cast<U32>(1.5 * G_ICON_u32GetHeight(g_NAV_Icons_Large[WAYPOINT1_ICON]));
}

void T_NAV_TWR_vSetDeclutterFlag(U32 nSrcIdx, U32 nCompareIdx, U32 nChartScale, S32* s32DeclutterTable) {
  // No scale known (the chart task sets it) or one the shift cannot make:
  // nothing can be said to overlap.
  Box b{};
  if (s32DeclutterTable == nullptr || !box_of(nChartScale, &b)) return;
  if (!takes_part(nSrcIdx)) return;
  const WAYPOINT* table = T_NAV_pWaypointTable();
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 k = static_cast<S32>(nCompareIdx); k < used && k < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++k) {
    if (static_cast<U32>(k) == nSrcIdx || !takes_part(static_cast<U32>(k))) continue;
    pair(s32DeclutterTable, nSrcIdx, table[nSrcIdx].pt, static_cast<U32>(k), table[k].pt, b);
  }
}

void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable) {
  MutexGuard lock(RES_NAV_DATA);
  if (s_bTemporarilyDisableDeclutterScan.load() != 0) return;
  if (eTable != DCLTR_TABLE_LEFT) rescan(s_bDeclutterWaypoints, scale_of(NAV_ITEM_SCALE_RIGHT));
  if (eTable != DCLTR_TABLE_RIGHT) rescan(s_bDeclutterWaypointsLeft, scale_of(NAV_ITEM_SCALE_LEFT));
}

void T_NAV_TWR_vDeclutterWaypointsAdd(U32 nAddIndex) {
  if (nAddIndex >= NAV_WAYPOINT_SLOTS) return;
  MutexGuard lock(RES_NAV_DATA);
  // The slot's own entry is recomputed whole by the comparisons below; what
  // a freed slot left behind must not hide the new waypoint.
  s_bDeclutterWaypoints[nAddIndex] = NAV_DECLUTTER_NONE;
  s_bDeclutterWaypointsLeft[nAddIndex] = NAV_DECLUTTER_NONE;
  T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, scale_of(NAV_ITEM_SCALE_RIGHT), s_bDeclutterWaypoints);
  T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, scale_of(NAV_ITEM_SCALE_LEFT), s_bDeclutterWaypointsLeft);
}

void T_NAV_TWR_vInitialScan() { T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH); }

void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable) {
  s_bTemporarilyDisableDeclutterScan.store(bDisable ? 1 : 0);
}

S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane) {
  return bLeftPane ? s_bDeclutterWaypointsLeft : s_bDeclutterWaypoints;
}

// The waypoint declutter tables (navdata/t_nav_declutter.h).
#include "navdata/t_nav_declutter.h"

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

// Every pair once, as T_NAV_TWR_vSetDeclutterFlag(i, i + 1) for each slot
// taking part does, over a compact list of the slots that take part.
void rescan(S32* t, U32 scale) {
  fill(t);
  Box b{};
  if (!box_of(scale, &b)) return;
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

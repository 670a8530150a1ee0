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

void rescan(S32* t, U32 scale) {
  fill(t);
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 i = 0; i < used && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i)
    if (takes_part(static_cast<U32>(i))) T_NAV_TWR_vSetDeclutterFlag(static_cast<U32>(i), i + 1, scale, t);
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
  if (s32DeclutterTable == nullptr || nChartScale < 1 || nChartScale > 31) return;
  if (!takes_part(nSrcIdx)) return;
  const S64 perMMM = S64{1} << (32 - nChartScale);
  const S64 clip = 0x32000000 / perMMM;
  const S64 boxW = T_NAV_TWR_u32DeclutterBoxWidth();
  const S64 boxH = T_NAV_TWR_u32DeclutterBoxHeight();
  const WAYPOINT* table = T_NAV_pWaypointTable();
  const POINT src = table[nSrcIdx].pt;
  S32* t = s32DeclutterTable;
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 k = static_cast<S32>(nCompareIdx); k < used && k < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++k) {
    if (static_cast<U32>(k) == nSrcIdx || !takes_part(static_cast<U32>(k))) continue;
    S64 dx = static_cast<S64>(table[k].pt.x) - src.x;
    if (dx > kHalfCircumference) dx -= kCircumference;
    if (dx < -kHalfCircumference) dx += kCircumference;
    const S64 dy = static_cast<S64>(table[k].pt.y) - src.y;
    if (!(-clip < dx && dx < clip && -clip < dy && dy < clip)) continue;
    const S64 px = pixels(dx, perMMM);
    const S64 py = pixels(dy, perMMM);
    if (py >= boxH) continue;
    if (px < boxW) {
      t[k] = -1;
      t[nSrcIdx] = -1;
    }
    if (dx >= 0 && dx < t[nSrcIdx]) t[nSrcIdx] = static_cast<S32>(dx);
    if (dx <= 0 && -dx < t[k]) t[k] = static_cast<S32>(-dx);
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

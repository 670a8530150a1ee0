#include "chartoverlay/t_nav_proximity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navdata/nav_records.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/u_wstring.h"

namespace {

// The candidate list of one overlay drawing, guarded by RES_NAV_DATA.
std::array<U16, T_NAV_PROXIMITY_CANDIDATES> s_ProxTable;
U32 s_u32WPPCount = 0;

constexpr U16 kProxFreeEntry = 0xFFFF;
// Text colours: entry 40 under palette 2, else entry 35.
constexpr U32 kProxTextEntry = 35;
constexpr U32 kProxTextEntryPalette2 = 40;
// Feet per metre of the statute-mile unit's near test, and the nautical-mile
// (feet) unit's near test (its feet show below about 265 m).
constexpr double kProxFeetPerMetre = 3.2808333290409095;
constexpr double kProxNmFtNearFactor = 3.775515267229085;
// A flag text: "%.2fkm" of any distance fits, widened.
constexpr size_t kProxTextBytes = 64;
constexpr double kProxPi = 3.14159265358979323846;

int prox_compare(float x, float y) {
  if (x == y) return 0;
  return x > y ? 1 : -1;
}

bool prox_cursor_active() {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &b, nullptr, nullptr) != FALSE && b != FALSE;
}

S32 prox_width(const ICON& icon) { return static_cast<S32>(G_ICON_u32GetWidth(&icon)); }
S32 prox_height(const ICON& icon) { return static_cast<S32>(G_ICON_u32GetHeight(&icon)); }

// N body pieces side by side from S.
void prox_bodies(BITMAP* pBitmap, POINT S, S32 n, S32 mw) {
  for (S32 i = 0; i < n; ++i) {
    const POINT at{S.x + i * mw, S.y};
    G_ICON_vPutKept(pBitmap, &PBox_Middle, &at);
  }
}

void prox_turned(BITMAP* pBitmap, const ICON& icon, POINT at) {
  const POINT centre{0, 0};
  G_ICON_vPutRotatedAngle(pBitmap, &icon, &at, &centre, kProxPi);
}

}  // namespace

int T_NAV_iProximitySortBoat(const void* X, const void* Y) {
  return prox_compare(static_cast<const WP_NODE*>(X)->fDistToBoat, static_cast<const WP_NODE*>(Y)->fDistToBoat);
}

int T_NAV_iProximitySortCenter(const void* X, const void* Y) {
  return prox_compare(static_cast<const WP_NODE*>(X)->fDistToCenter, static_cast<const WP_NODE*>(Y)->fDistToCenter);
}

void T_NAV_vClearProximityList() {
  s_ProxTable.fill(kProxFreeEntry);
  s_u32WPPCount = 0;
}

BOOLEAN T_NAV_bAddProximityCandidate(U16 nIndex) {
  if (s_u32WPPCount >= T_NAV_PROXIMITY_CANDIDATES) return FALSE;
  s_ProxTable[s_u32WPPCount++] = nIndex;
  return TRUE;
}

U32 T_NAV_u32GetProximityCount() { return s_u32WPPCount; }

U16 T_NAV_u16GetProximityEntry(U32 i) { return i < T_NAV_PROXIMITY_CANDIDATES ? s_ProxTable[i] : kProxFreeEntry; }

namespace {
// The distance from ptFrom, whose degrees `from` are, to ptTo.
float prox_distance(POINT ptFrom, const POSITION& from, POINT ptTo) {
  double course = 0.0;
  nv_RouteAngle(&ptFrom, &ptTo, &course);
  POSITION to{};
  nv_MeterToDegr(&ptTo, &to);
  double nm = 0.0;
  nv_CalcDistance(&from, &to, course, &nm);
  return static_cast<float>(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES));
}

// A point whose distance and course the conversions take as they are.
bool prox_in_range(POINT pt) {
  const S64 y = std::llabs(S64{pt.y});
  return y <= NV_Y_LIMIT_BEARING && y <= NV_Y_AT_MAX_LATITUDE && std::llabs(S64{pt.x}) <= NV_X_LIMIT;
}

// Off the east-west directions a candidate's distance is its latitude
// difference over the course's cosine, never less than the difference: one
// above row yHi or below row yLo (Mercator metres) is at least `metres` away
// and cannot be nearer than the farthest flag kept. Near east or west the
// distance goes by the longitude instead, and those candidates are measured.
struct ProxBand {
  S64 yLo = 0, yHi = 0;
};

// The first row from which (upwards, or downwards) every latitude is at
// least as far north (or south) as `lat`; beyond the last row none is.
S64 prox_row_beyond(double lat, bool north) {
  constexpr S64 kNever = S64{1} << 40;
  if (north ? lat >= NV_MAX_LATITUDE : lat <= -NV_MAX_LATITUDE) return north ? kNever : -kNever;
  const POSITION at{std::clamp(lat, -NV_MAX_LATITUDE, NV_MAX_LATITUDE), 0.0};
  POINT row{};
  nv_DegrToMeter(&at, &row);
  // Two metres on (a ten-thousandth of a second of latitude, far more than
  // the conversions' rounding), then as far as the conversion back agrees.
  S64 y = S64{row.y} + (north ? 2 : -2);
  for (S64 step = 1; step < (S64{1} << 24); step *= 2, y += north ? step : -step) {
    if (std::llabs(y) > NV_Y_AT_MAX_LATITUDE) return north ? kNever : -kNever;
    const POINT pt{0, static_cast<S32>(y)};
    POSITION back{};
    nv_MeterToDegr(&pt, &back);
    if (north ? back.lat >= lat : back.lat <= lat) return y;
  }
  return north ? kNever : -kNever;
}

ProxBand prox_band(const POSITION& from, float fMetres) {
  // The latitude difference of the distance, a millionth more: the
  // conversions and the distance's rounding to single precision lose less.
  const double nm = dConvertFromInternal(fMetres, D_DISTANCE, U_NAUT_MILES) * (1.0 + 1e-6);
  const double dlat = nm / 60.0;
  return ProxBand{prox_row_beyond(from.lat - dlat, false), prox_row_beyond(from.lat + dlat, true)};
}

// Whether the candidate at ptTo is surely at least as far from ptFrom as the
// band's distance (both points in range).
bool prox_beyond(const ProxBand& band, POINT ptFrom, POINT ptTo) {
  if (S64{ptTo.y} > band.yLo && S64{ptTo.y} < band.yHi) return false;
  if (!prox_in_range(ptTo)) return false;
  S64 dx = S64{ptTo.x} - ptFrom.x;
  if (std::llabs(dx) > NV_X_LIMIT) dx = dx > 0 ? dx - NV_X_WRAP : dx + NV_X_WRAP;
  const S64 dy = S64{ptTo.y} - ptFrom.y;
  // More than 5.5 degrees off east and west (the distance turns to the
  // longitude within 5): tan 5.5 degrees is 0.09629.
  return std::fabs(static_cast<double>(dy)) > 0.0963 * std::fabs(static_cast<double>(dx));
}
}  // namespace

float T_NAV_fProximityDistance(POINT ptFrom, POINT ptTo) {
  POSITION from{};
  nv_MeterToDegr(&ptFrom, &from);
  return prox_distance(ptFrom, from, ptTo);
}

void T_NAV_vFormatProximityDistance(float fMetres, char* pText, U32 nSize) {
  if (pText == nullptr || nSize == 0) return;
  const double d = fMetres;
  U32 unit = 0;
  H_DATABASE_bFetchU32(FOURCC("SUDS"), &unit, nullptr, nullptr);
  const auto put = [&](const char* format, UNIT_TYPE to) {
    std::snprintf(pText, nSize, format, dConvertFromInternal(d, D_DISTANCE, to));
  };
  switch (unit) {
    case U_STAT_MILES:
      if (d * kProxFeetPerMetre < 1000.0) {
        put("%3.0fft", U_FEET);
      } else {
        put("%.2fsm", U_STAT_MILES);
      }
      break;
    case U_KM:
      if (d < 1000.0) {
        put("%3.0fm", U_METRES);
      } else {
        put("%.2fkm", U_KM);
      }
      break;
    case U_NAUT_MILES_M:
      if (d < 1000.0) {
        put("%3.0fm", U_METRES);
      } else {
        put("%.2fnm", U_NAUT_MILES);
      }
      break;
    case U_NAUT_MILES_FT:
      if (d * kProxNmFtNearFactor < 1000.0) {
        put("%3.0fft", U_FEET);
      } else {
        put("%.2fnm", U_NAUT_MILES);
      }
      break;
    default:
      put("%.2fkm", U_KM);
      break;
  }
}

void T_NAV_vRenderProximityFlags(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || s_u32WPPCount == 0) return;
  const U32 count = std::min(s_u32WPPCount, T_NAV_PROXIMITY_CANDIDATES);
  auto* nodes = static_cast<WP_NODE*>(H_MEMORY_pvMalloc(count * static_cast<U32>(sizeof(WP_NODE))));
  const bool cursor = prox_cursor_active();
  // Only the distance the flags sort by and show is measured.
  const POINT from = cursor ? pNVI->ptCenterMM : pNVI->ptBoatMM;
  POSITION fromDegrees{};  // the same for every candidate
  nv_MeterToDegr(&from, &fromDegrees);
  // The nearest flags in the order of a stable sort: by distance, then by
  // their place in the list; the rest is not drawn. Once as many are kept
  // as get flags, a candidate beyond the band of the farthest kept is not
  // measured (it would not be kept).
  std::array<U32, T_NAV_PROXIMITY_FLAGS> nearest{};
  U32 kept = 0;
  U32 n = 0;
  bool unordered = false;
  auto gather = [&](bool reject) {
    const bool banded = reject && prox_in_range(from);
    ProxBand band{};
    kept = 0;
    n = 0;
    for (U32 i = 0; i < count; ++i) {
      // A slot freed since it was listed has no place to flag.
      const WAYPOINT* w = T_NAV_pGetWaypoint(s_ProxTable[i]);
      if (w == nullptr) continue;
      if (banded && kept == T_NAV_PROXIMITY_FLAGS && prox_beyond(band, from, w->pt)) continue;
      const float d = prox_distance(from, fromDegrees, w->pt);
      unordered = unordered || std::isnan(d);
      nodes[n] = WP_NODE{d, d, w->pt};
      if (!unordered) {
        U32 at = kept;
        while (at > 0 && d < nodes[nearest[at - 1]].fDistToBoat) --at;
        if (at < T_NAV_PROXIMITY_FLAGS) {
          if (kept < T_NAV_PROXIMITY_FLAGS) ++kept;
          for (U32 j = kept - 1; j > at; --j) nearest[j] = nearest[j - 1];
          nearest[at] = n;
          if (banded && kept == T_NAV_PROXIMITY_FLAGS) band = prox_band(fromDegrees, nodes[nearest[kept - 1]].fDistToBoat);
        }
      }
      ++n;
    }
  };
  gather(true);
  // A distance that is no number leaves the order to the sort as it stands,
  // of every candidate.
  if (unordered) gather(false);
  if (unordered) {
    std::qsort(nodes, n, sizeof(WP_NODE), cursor ? T_NAV_iProximitySortCenter : T_NAV_iProximitySortBoat);
  } else {
    std::array<WP_NODE, T_NAV_PROXIMITY_FLAGS> chosen{};
    for (U32 j = 0; j < kept; ++j) chosen[j] = nodes[nearest[j]];
    std::copy(chosen.begin(), chosen.begin() + kept, nodes);
  }
  s_u32WPPCount = std::min(n, T_NAV_PROXIMITY_FLAGS);
  // Farthest first, so that nearer flags lie on top.
  for (U32 i = s_u32WPPCount; i-- > 0;) {
    S64 dx = S64{nodes[i].ptWyptMM.x} - pNVI->ptCenterMM.x;
    if (dx > NV_X_LIMIT) {
      dx -= NV_X_WRAP;
    } else if (dx < -NV_X_LIMIT) {
      dx += NV_X_WRAP;
    }
    POINT pt{static_cast<S32>(dx), nodes[i].ptWyptMM.y - pNVI->ptCenterMM.y};
    U_NAV_vConvertMMToPixel(&pt, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    T_NAV_vDrawProximityFlag(pNVI, &pt, cursor ? nodes[i].fDistToCenter : nodes[i].fDistToBoat);
  }
  H_MEMORY_vFree(nodes);
}

void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT* pt, float WP_Dist) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pt == nullptr) return;
  BITMAP* bitmap = pNVI->pBitmap;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* font = wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  char text[kProxTextBytes] = {};
  T_NAV_vFormatProximityDistance(WP_Dist, text, kProxTextBytes / 2);
  U_WSTRING_vReplaceNarrowWithWide(text);
  const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));

  const S32 rw = prox_width(PBox_R), rh = prox_height(PBox_R);
  const S32 ew = prox_width(PBox_End_R), eh = prox_height(PBox_End_R);
  const S32 mw = std::max(1, prox_width(PBox_Middle));
  const S32 B = tw - 15;
  const S32 T = rw + ew + B;
  const S32 N = B > 0 ? (B + mw - 1) / mw : 0;

  const bool cursor = prox_cursor_active();
  const S32 left = bitmap->s32ClipLeft, right = bitmap->s32ClipRight, bottom = bitmap->s32ClipBottom;
  const S32 top = cursor ? T_NAV_PROXIMITY_CURSOR_TOP : bitmap->s32ClipTop;
  U32 palette = 0;
  H_DATABASE_bFetchU32(FOURCC("SPAL"), &palette, nullptr, nullptr);
  const COLOR colour = gCOLOR_pcolColorTable[palette == 2 ? kProxTextEntryPalette2 : kProxTextEntry];

  const bool overTop = rh + pt->y > top;
  const bool overRight = pt->x + T > right;
  POINT anchor{};
  if (!overTop && !overRight) {
    // Up and to the right.
    if (!(pt->y >= bottom && pt->y + rh <= top && pt->x >= left && pt->x + rh <= right)) return;
    G_ICON_vPutKept(bitmap, &PBox_R, pt);
    const POINT S{pt->x + rw - 1, pt->y + rh - eh};
    prox_bodies(bitmap, S, N, mw);
    const POINT end{S.x + N * mw, S.y};
    G_ICON_vPutKept(bitmap, &PBox_End_R, &end);
    anchor = POINT{pt->x + rw - 9, pt->y + rh - eh + 13};
  } else if (overTop && !overRight) {
    // Hanging down and to the right.
    pt->x += rw;
    if (!(pt->y - rh >= bottom && pt->y <= top && pt->x >= left && pt->x + rh <= right)) return;
    prox_turned(bitmap, PBox_L, *pt);
    const POINT S{pt->x + 1, pt->y - rh + 1};
    prox_bodies(bitmap, S, N, mw);
    const POINT end{S.x + N * mw, S.y};
    G_ICON_vPutKept(bitmap, &PBox_End_R, &end);
    anchor = POINT{pt->x - 6, pt->y - rh + 15};
  } else if (overTop) {
    // Hanging down and to the left.
    if (!(pt->y - rh >= bottom && pt->y <= top && pt->x - T >= left && pt->x <= right)) return;
    prox_turned(bitmap, PBox_R, *pt);
    const POINT end{pt->x - ew - rw - B + 1, pt->y - rh + 1};
    G_ICON_vPutKept(bitmap, &PBox_End_L, &end);
    const POINT S{pt->x - rw - B + 1, pt->y - rh + 1};
    prox_bodies(bitmap, S, N, mw);
    anchor = POINT{S.x - 3, pt->y - rh + 12};
  } else {
    // Up and to the left.
    pt->x = pt->x - rw + 2;
    if (!(pt->y >= bottom && pt->y + rh <= top && pt->x - T >= left && pt->x <= right)) return;
    G_ICON_vPutKept(bitmap, &PBox_L, pt);
    const POINT end{pt->x - B - ew, pt->y + rh - eh};
    G_ICON_vPutKept(bitmap, &PBox_End_L, &end);
    const POINT S{pt->x - B, pt->y + rh - eh};
    prox_bodies(bitmap, S, N, mw);
    anchor = POINT{S.x - 5, pt->y + rh - eh + 13};
  }
  G_STRING_vPut(bitmap, colour, &anchor, font, reinterpret_cast<const BYTE*>(text));
}

// The route information of the navigation edit layer: the route's points,
// each followed by the bearing and distance of the leg to the next, under a
// row for the boat with the leg to the first point, and a footer with the
// route's creation time and point count. The legs are computed once when the
// window opens; only the boat's leg is computed at every drawing. It never
// writes to the store.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_route_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group_priv.h"
#include "graphics/g_box.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace {

using nav_edit_route::rounded;
using nav_edit_route::rounded_fill;
using nav_edit_route::waypoint;
using t_nav_edit_lists::b17;
using t_nav_edit_lists::colour;
using t_nav_edit_lists::kTextRoom;
using t_nav_edit_lists::phrase;
using t_nav_edit_lists::vAppend;
using t_nav_edit_lists::vAppendAscii;
using t_nav_group::u32TextWidth;
using t_nav_group::vText;

constexpr S32 kRows = 8;
// A leg whose start or end waypoint is missing has no figures.
constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

S32 tw(const char* s) { return static_cast<S32>(u32TextWidth(b17(), s)); }

// A phrase in the window's language (empty for a table without it).
const char* text(MENU_TITLE table) {
  const char* t = phrase(table, s_RteInfo.nLang);
  // Two zero bytes: empty in the narrow and the wide text form.
  return t != nullptr ? t : "\0";
}


// A bearing in the window's unit: magnetic when asked for and the variation
// is known.
double shown_bearing(double bearing) {
  float variation = 0.0f;
  if (s_RteInfo.unitsBRG == U_DEG_MAGNETIC &&
      H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) != FALSE) {
    return static_cast<float>(std::fmod(bearing + 360.0 - variation, 360.0));
  }
  return bearing;
}

// Bearing and distance (internal unit) of the leg from a to b, with the
// position of a in degrees.
void leg(const POINT& a, const POSITION& from, const POINT& b, double* pBearing, double* pDistance) {
  double bearing = 0.0;
  nv_RouteAngle(&a, &b, &bearing);
  POSITION to{};
  nv_MeterToDegr(&b, &to);
  double nm = 0.0;
  nv_CalcDistance(&from, &to, bearing, &nm);
  *pBearing = shown_bearing(bearing);
  *pDistance = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

// The boat in Mercator metres and degrees when its position fix is valid.
bool boat(POINT* pMm, POSITION* pDeg) {
  S32 lat = 0;
  S32 lon = 0;
  float latDeg = 0.0f;
  float lonDeg = 0.0f;
  BOOLEAN valid[4] = {FALSE, FALSE, FALSE, FALSE};
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, &valid[0], nullptr) == FALSE || valid[0] == FALSE) return false;
  if (H_DATABASE_bFetchS32(FOURCC("ILON"), &lon, &valid[1], nullptr) == FALSE || valid[1] == FALSE) return false;
  if (H_DATABASE_bFetchFloat(FOURCC("ILTD"), &latDeg, &valid[2], nullptr) == FALSE || valid[2] == FALSE) return false;
  if (H_DATABASE_bFetchFloat(FOURCC("ILND"), &lonDeg, &valid[3], nullptr) == FALSE || valid[3] == FALSE) return false;
  *pMm = POINT{lon, lat};
  *pDeg = POSITION{latDeg, lonDeg};
  return true;
}

// The figures of a leg on one line: the distance and its unit ending at
// x 595, the bearing and its unit ending at x 665.
void draw_figures(BITMAP* b, S32 y, double bearing, double distance) {
  if (std::isnan(bearing) || std::isnan(distance)) return;
  const U32 lang = s_RteInfo.nLang;
  UNIT_TYPE unit = s_RteInfo.unitsDTG;
  char value[kTextRoom] = {};
  T_INFO_vFormatDistance(distance, &unit, value);
  char line[kTextRoom] = {};
  vAppend(line, sizeof line, value);
  vAppend(line, sizeof line, H_DATABASE_pcUnitsString(unit, lang));
  vText(b, 595 - tw(line), y, b17(), line, 131);

  char degrees[kTextRoom] = {};
  std::snprintf(degrees, 16, "%03.0f", bearing);
  U_WSTRING_vReplaceNarrowWithWide(degrees);
  std::memset(line, 0, sizeof line);
  vAppend(line, sizeof line, degrees);
  vAppend(line, sizeof line, H_DATABASE_pcUnitsString(s_RteInfo.unitsBRG, lang));
  vText(b, 665 - tw(line), y, b17(), line, 131);
}

void draw_boat_row(BITMAP* b, S32 y) {
  vText(b, 296, y, b17(), text(&Current_Position), 131);
  POINT at{};
  POSITION deg{};
  if (!boat(&at, &deg) || T_NAV_EDIT_u32RoutePoints(s_RteInfo.Route) == 0) return;
  const WAYPOINT* first = waypoint(s_RteInfo.Route.anWaypoint[0]);
  if (first == nullptr) return;
  double bearing = 0.0;
  double distance = 0.0;
  leg(at, deg, first->pt, &bearing, &distance);
  draw_figures(b, y, bearing, distance);
}

void draw_title(BITMAP* b) {
  char title[kTextRoom] = {};
  vAppend(title, sizeof title, text(s_pNavEditTitle));
  vAppendAscii(title, sizeof title, U_WSTRING_bIsUnicodeLanguage() != FALSE ? ":" : ": ");
  char name[NAV_ROUTE_NAME_BYTES + 2] = {};
  std::memcpy(name, s_RteInfo.Route.sName, NAV_ROUTE_NAME_BYTES);
  vAppend(title, sizeof title, name);
  T_NAV_vDrawTitleBoxString(b, reinterpret_cast<const BYTE*>(title));
}

void draw_footer(BITMAP* b) {
  rounded_fill(b, 128, 289, 7, 382, 78, 6);
  rounded(b, 131, 290, 8, 380, 76, 5);
  rounded(b, 131, 291, 9, 378, 74, 3);
  char time[kTextRoom] = {};
  char date[kTextRoom] = {};
  T_INFO_vFormatTime(static_cast<time_t>(s_RteInfo.Route.u32DateTime), TRUE, TRUE, time, date, nullptr);
  // At most 80 characters on the first line.
  char line[kTextRoom] = {};
  const U32 room = U_WSTRING_bIsUnicodeLanguage() != FALSE ? 2 * 80 + 2 : 80 + 1;
  vAppend(line, room, text(&Wpm_Created));
  vAppendAscii(line, room, U_WSTRING_bIsUnicodeLanguage() != FALSE ? ":" : ": ");
  vAppend(line, room, time);
  vText(b, 310, 22, b17(), line, 131);
  const S32 end = 310 + tw(line);
  vText(b, end + (670 - end) / 2 - tw(date) / 2, 22, b17(), date, 131);

  char count[kTextRoom] = {};
  char number[16];
  std::snprintf(number, sizeof number, "%d ", static_cast<int>(T_NAV_EDIT_u32RoutePoints(s_RteInfo.Route)));
  vAppendAscii(count, sizeof count, number);
  vAppend(count, sizeof count, text(&Waypoints));
  vText(b, 310, 52, b17(), count, 131);
}

}  // namespace

void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, const ARRAY_OF_STRING_PTRS* pTitle) {
  MutexGuard lock(RES_NAV_EDIT);
  NAV_EDIT_RTE_INFO& r = s_RteInfo;
  r.nRteTop = -1;
  r.nLang = nCurrentLanguage();
  r.nIndex = nIndex;
  r.Route = ROUTE{};
  T_NAV_vCopyRoute(nIndex, &r.Route);
  // A damaged count never reads past the record's 50 places.
  ROUTE_vSetCount(r.Route, T_NAV_EDIT_u32RoutePoints(r.Route));
  T_NAV_vWidenNameField(r.Route.sName, NAV_ROUTE_NAME_BYTES);
  r.unitsBRG = H_DATABASE_CurrentUnits(D_HEADING);
  r.unitsDTG = H_DATABASE_CurrentUnits(D_DISTANCE);
  for (U32 k = 0; k < NAV_ROUTE_POINTS; ++k) r.fBRG[k] = r.fDTG[k] = kNoFigure;
  {
    MutexGuard data(RES_NAV_DATA);
    const U32 n = T_NAV_EDIT_u32RoutePoints(r.Route);
    for (U32 k = 0; k + 1 < n; ++k) {
      const WAYPOINT* a = waypoint(r.Route.anWaypoint[k]);
      const WAYPOINT* b = waypoint(r.Route.anWaypoint[k + 1]);
      if (a == nullptr || b == nullptr) continue;
      POSITION from{};
      nv_MeterToDegr(&a->pt, &from);
      leg(a->pt, from, b->pt, &r.fBRG[k], &r.fDTG[k]);
    }
  }
  T_NAV_EDIT_vOpen(NAV_EDIT_ROUTE_INFO, pTitle, T_NAV_EDIT_vRender);
}

void T_NAV_vRouteInfoRender(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  const NAV_EDIT_RTE_INFO& r = s_RteInfo;
  const S32 n = static_cast<S32>(T_NAV_EDIT_u32RoutePoints(r.Route));
  draw_title(pBitmap);
  rounded(pBitmap, 128, 289, 109, 382, 263, 4);
  rounded(pBitmap, 131, 290, 110, 380, 261, 4);
  rounded(pBitmap, 131, 291, 111, 378, 259, 2);
  rounded_fill(pBitmap, 129, 292, 112, 376, 257, 2);
  const POINT mark{669, 110};
  T_NAV_vDrawScrollTab(pBitmap, &mark, 40, r.nRteTop != -1 ? TRUE : FALSE, r.nRteTop + kRows < n ? TRUE : FALSE);
  {
    MutexGuard data(RES_NAV_DATA);
    for (S32 row = 0; row < kRows; ++row) {
      const S32 k = r.nRteTop + row;
      if (k >= n) break;
      const S32 y = 340 - 32 * row;
      if (k < 0) {
        draw_boat_row(pBitmap, y);
        continue;
      }
      if (const WAYPOINT* w = waypoint(r.Route.anWaypoint[k])) {
        // Room for the name widened in place.
        char name[kTextRoom] = {};
        std::memcpy(name, w->sName, NAV_WAYPOINT_NAME_BYTES);
        POINT at{296, y};
        T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, colour(131), &at, b17(), reinterpret_cast<BYTE*>(name));
      }
      if (row != kRows - 1 && k != n - 1) draw_figures(pBitmap, y - 16, r.fBRG[k], r.fDTG[k]);
    }
  }
  draw_footer(pBitmap);
}

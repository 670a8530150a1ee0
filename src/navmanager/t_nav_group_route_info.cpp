// The route information window: "Info" on a highlighted route opens a pop-up
// over the manager listing the route's points, each with the bearing and
// distance of the leg that arrives at it (the first from the boat), and
// below it a footer with the route's creation time and its point count.
//
// Opening runs in the navigation task under RES_NAV_EDIT; the drawing runs in
// the view task under RES_NAV_DATA (held by the manager's layer) and
// recomputes the legs while the boat's position is known.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_fonts.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace t_nav_group {

// The single window object, reused by each opening. s_pPopupWindow is left pointing at its parent
// member after the opening returns, so it needs static lifetime.
POPUP_EDIT_WINDOW RouteEditWin{};
U16 s_u16CurrentGroupIDForRouteInfo = kNone;
// The route's point count plus one, so readers subtract one: a route of 4 points stores 5. Zero
// until a route has been opened.
U16 s_u16ListCountForRouteInfo = 0;
U16 s_u16ShowItemsCountForRouteInfo = 0;
// Index in the route of the point on the top row; scrolling changes it by one.
U16 s_u16FirstShowItemIndexInListForRouteInfo = 0;
// Row within the visible page, not a point index: the highlighted point is the first shown index
// plus this.
U16 s_u16HighlightIndexForRouteInfo = 0;
// Entry k, here and in the distance array, is the leg from point k to point k + 1. The leg from
// the boat to point 0 has no entry; it is worked out while drawing.
std::array<double, kRouteInfoLegs> s_fBRGArray{};
std::array<double, kRouteInfoLegs> s_fDTGArray{};
// Follows the width last drawn, which a long route name can push above kRouteInfoWidth.
U32 s_u32RouteInfoWidth = kRouteInfoWidth;
POINT ptFooterSize{static_cast<S32>(kRouteInfoWidth), 102};

namespace {

constexpr S32 kHeight = 460;
constexpr S32 kRowHeight = 39;
constexpr U16 kMaxRows = 6;
constexpr S32 kStrip = 24;

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

bool unicode() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* regular() { return unicode() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
// The Unicode face serves as both regular and bold, so in those languages the title has the same
// weight as the rows.
const FONT_DEF* bold() { return unicode() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
S32 tw(const FONT_DEF* f, const char* s) { return static_cast<S32>(u32TextWidth(f, s)); }

// The route shown, null when the id is not a route or its slot is free.
const ROUTE* shown_route(U16 id) {
  if (bIsRoute(id) == FALSE) return nullptr;
  // The index is checked against NAV_ROUTES before the store is asked, and the free-slot test
  // comes last because it needs the record.
  const U32 index = u32RouteIndex(id);
  if (index >= NAV_ROUTES) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(index);
  return r != nullptr && ROUTE_bIsFree(*r) == FALSE ? r : nullptr;
}

// A stored count may exceed the route's 50 places: at most 50 are read.
U16 point_count(const ROUTE& r) { return static_cast<U16>(std::min<U32>(ROUTE_nCount(r), NAV_ROUTE_POINTS)); }

// The caller keeps k below point_count; it is not checked here. Null means the id is not a
// waypoint or its slot does not hold one, so each caller tests the result before using its
// position.
const WAYPOINT* point(const ROUTE& r, U16 k) {
  const U16 id = r.anWaypoint[k];
  if (bIsWaypoint(id) == FALSE) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  return w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits) != FALSE ? w : nullptr;
}

// Bearing (degrees, magnetic when the heading unit asks for it and the
// variation is known) and distance (internal unit) from a to b.
void leg(const POINT& a, const POINT& b, double* pBearing, double* pDistance) {
  double bearing = 0.0;
  nv_RouteAngle(&a, &b, &bearing);
  POSITION from{};
  POSITION to{};
  // The inputs are Mercator metres, while the distance calculation takes positions in degrees and
  // the bearing found above.
  nv_MeterToDegr(&a, &from);
  nv_MeterToDegr(&b, &to);
  double nm = 0.0;
  nv_CalcDistance(&from, &to, bearing, &nm);
  float variation = 0.0f;
  // The variation comes off only after the distance is computed, because that calculation uses the
  // uncorrected bearing.
  if (H_DATABASE_CurrentUnits(D_HEADING) == U_DEG_MAGNETIC &&
      H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) != FALSE) {
    // Adding 360 first keeps the result from going negative: bearing 5 with variation 10 gives
    // 355, and 350 with variation -15 gives 725, which wraps to 5.
    bearing = static_cast<float>(std::fmod(bearing + 360.0 - variation, 360.0));
  }
  *pBearing = bearing;
  *pDistance = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

// Legs k = 0 .. n - 2 into the arrays; a leg whose start or end point is
// missing keeps its previous figures.
void compute_legs(const ROUTE& r) {
  const U16 n = point_count(r);
  // Writing the bound as k + 1 < n makes routes of no or one point do nothing; n - 1 in its place
  // would be -1 for an empty route.
  for (U16 k = 0; k + 1 < n; ++k) {
    const WAYPOINT* start = point(r, k);
    const WAYPOINT* end = point(r, static_cast<U16>(k + 1));
    if (start == nullptr || end == nullptr) continue;
    leg(start->pt, end->pt, &s_fBRGArray[k], &s_fDTGArray[k]);
  }
}

// The boat in Mercator metres when its position is known.
bool boat_position(POINT* pBoat) {
  S32 lat = 0;
  S32 lon = 0;
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  // Both the fetch and its valid flag must succeed. On any failure the function returns before
  // writing pBoat.
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, &latValid, nullptr) == FALSE || latValid == FALSE) return false;
  if (H_DATABASE_bFetchS32(FOURCC("ILON"), &lon, &lonValid, nullptr) == FALSE || lonValid == FALSE) return false;
  float deg = 0.0f;
  BOOLEAN valid = FALSE;
  // The degree values are fetched only for their valid flags; the numbers are dropped and the
  // point is built from ILAT and ILON.
  if (H_DATABASE_bFetchFloat(FOURCC("ILTD"), &deg, &valid, nullptr) == FALSE || valid == FALSE) return false;
  if (H_DATABASE_bFetchFloat(FOURCC("ILND"), &deg, &valid, nullptr) == FALSE || valid == FALSE) return false;
  *pBoat = POINT{lon, lat};
  return true;
}

// Rows the page can fill from a given first point. With 8 points, first 0 or 2 gives 6 and first 3
// would give 5; a first at or past the end gives 0, which also keeps the unsigned subtraction from
// wrapping.
U16 rows_from(U16 first) {
  const U16 points = s_u16ListCountForRouteInfo > 0 ? static_cast<U16>(s_u16ListCountForRouteInfo - 1) : 0;
  return first < points ? std::min<U16>(kMaxRows, static_cast<U16>(points - first)) : 0;
}

// A text in the language's form.
void language_text(char* pDest, U32 room, const char* pText) {
  // The text helper appends, so the buffer must be emptied first. The footer relies on this when
  // it reuses its line buffer, which still holds the point count.
  std::memset(pDest, 0, room);
  vAppendText(pDest, room, pText);
}

// The row's figures: distance and unit ending at X + w - 80, bearing and
// unit ending at X + w - 10, both in the accent colour.
void draw_figures(BITMAP* b, S32 X, S32 w, S32 baseline, double bearing, double distance) {
  // The formatter receives the unit by address, so the unit's label is looked up only after that
  // call, from the same variable.
  UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DISTANCE);
  char value[64] = {};
  T_INFO_vFormatDistance(distance, &unit, value);
  char text[128] = {};
  vAppendRawText(text, sizeof text, value);
  vAppendText(text, sizeof text, H_DATABASE_pcUnitsString(unit, nCurrentLanguage()));
  // Subtracting the text width right-aligns the figures, so they line up in a column whatever
  // their length.
  vText(b, X + w - 80 - tw(regular(), text), baseline, regular(), text, 241);
  char degrees[16];
  std::snprintf(degrees, sizeof degrees, "%03.0f", bearing);
  char heading[64] = {};
  vAppendText(heading, sizeof heading, degrees);
  vAppendText(heading, sizeof heading, H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), nCurrentLanguage()));
  vText(b, X + w - 10 - tw(regular(), heading), baseline, regular(), heading, 241);
}

// Y is the bottom edge of the main window, and y grows upwards. The footer hangs below it, from Y
// - 101 to Y, sharing the border line at Y; its w must be the window's, so that the sides meet.
void draw_footer(BITMAP* b, const ROUTE& r, S32 X, S32 Y, S32 w) {
  vBox(b, 32, X, Y - 101, w + 2, 102, false);
  vBox(b, 236, X + 1, Y - 100, w, 100, false);
  vBox(b, 239, X + 2, Y - 100, w - 1, 99, false);
  vBox(b, 238, X + 2, Y - 99, w - 2, 98, true);
  char count[16];
  std::snprintf(count, sizeof count, "%d ", static_cast<int>(point_count(r)));
  char line[128] = {};
  vAppendText(line, sizeof line, count);
  vAppendText(line, sizeof line, pcPhrase(&Waypoints));
  vText(b, X + 11, Y - 26, regular(), line, 35);
  char time[64] = {};
  char date[64] = {};
  // One call fills both buffers: the time goes on the "created" line and the date on a line of its
  // own beneath.
  T_INFO_vFormatTime(static_cast<time_t>(r.u32DateTime), TRUE, TRUE, time, date, nullptr);
  language_text(line, sizeof line, pcPhrase(&Wpm_Created));
  vAppendText(line, sizeof line, ": ");
  vAppendRawText(line, sizeof line, time);
  vText(b, X + 11, Y - 58, regular(), line, 35);
  vText(b, X + 11, Y - 90, regular(), date, 35);
}

}  // namespace

void vResetRouteInfoForTests() {
  RouteEditWin = POPUP_EDIT_WINDOW{};
  s_u16CurrentGroupIDForRouteInfo = kNone;
  s_u16ListCountForRouteInfo = s_u16ShowItemsCountForRouteInfo = 0;
  s_u16FirstShowItemIndexInListForRouteInfo = s_u16HighlightIndexForRouteInfo = 0;
  s_fBRGArray.fill(0.0);
  s_fDTGArray.fill(0.0);
  s_u32RouteInfoWidth = kRouteInfoWidth;
  ptFooterSize = POINT{static_cast<S32>(kRouteInfoWidth), 102};
}

}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vRouteInfo(U32) {
  // Starts as "no item" so that the highlighted id can be read under the lock and used after the
  // lock is released.
  U16 id = kNone;
  {
    MutexGuard lock(RES_NAV_DATA);
    id = u16HighlightedId();
  }
  {
    // A row that is not a route must not show the route of an earlier opening.
    MutexGuard lock(RES_NAV_DATA);
    s_u16CurrentGroupIDForRouteInfo = kNone;
  }
  if (bIsRoute(id) != FALSE && u32RouteIndex(id) < NAV_ROUTES) {
    // This lock ends with the block, so RES_NAV_DATA below is taken without RES_NAV_EDIT still
    // held by this function.
    MutexGuard edit(RES_NAV_EDIT);
    if (const ROUTE* r = shown_route(id)) {
      const U16 n = point_count(*r);
      s_u16CurrentGroupIDForRouteInfo = id;
      s_u16ListCountForRouteInfo = static_cast<U16>(n + 1);
      // Equals rows_from(0), matching the first index and highlight, which are both set back to
      // the top below. The three must change together, or the highlight could fall outside the
      // page.
      s_u16ShowItemsCountForRouteInfo = std::min<U16>(n, kMaxRows);
      s_u16HighlightIndexForRouteInfo = 0;
      s_u16FirstShowItemIndexInListForRouteInfo = 0;
      // Fills the leg arrays before the first drawing, which shows them as they are when the
      // boat's position is unknown.
      compute_legs(*r);
    }
  }
  MutexGuard lock(RES_NAV_DATA);
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  // Starting from an empty window drops whatever an earlier opening left in the fields not set
  // below.
  RouteEditWin = POPUP_EDIT_WINDOW{};
  RouteEditWin.parent.strTitle = &Show_Route_Info;
  RouteEditWin.parent.bActive = TRUE;
  RouteEditWin.parent.nWidth = static_cast<S32>(kRouteInfoWidth);
  RouteEditWin.parent.nHeight = kHeight;
  RouteEditWin.parent.ptAnchor = {x0 + (800 - static_cast<S32>(kRouteInfoWidth) - x0) / 2, (480 - kHeight) / 2};
  RouteEditWin.parent.pDrawFunc = T_NAV_GROUP_vRouteInfoWindowDraw;
  RouteEditWin.parent.pKeyHandleFunc = T_NAV_GROUP_vRouteInfoHandleKeys;
  RouteEditWin.bDirty = FALSE;
  RouteEditWin.u32Index = kNone;
  // Published last, once title, handlers and size are filled in, and under RES_NAV_DATA, which the
  // drawing also holds; it cannot meet a half-built window.
  s_pPopupWindow = &RouteEditWin.parent;
}

void t_nav_group::T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW*, BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  // Looked up again at each drawing, since the route may have been deleted while the window is
  // open. Then nothing is drawn, but the window stays until EXIT.
  const ROUTE* r = shown_route(s_u16CurrentGroupIDForRouteInfo);
  if (r == nullptr) return;

  char title[160] = {};
  vAppendText(title, sizeof title, pcPhrase(&Route_Info));
  vAppendText(title, sizeof title, ": ");
  char name[48];
  vItemName(s_u16CurrentGroupIDForRouteInfo, name, sizeof name);
  vAppendRawText(title, sizeof title, name);
  // The window widens for a long title, with 25 pixels over the text for the margins, and never
  // gets narrower than kRouteInfoWidth.
  const S32 w = std::max<S32>(static_cast<S32>(kRouteInfoWidth), tw(bold(), title) + 25);
  s_u32RouteInfoWidth = static_cast<U32>(w);
  ptFooterSize.x = w;

  const U16 s = s_u16ShowItemsCountForRouteInfo;
  const U16 f = s_u16FirstShowItemIndexInListForRouteInfo;
  const S32 c = s_u16ListCountForRouteInfo;
  // With 8 points and 6 rows, first 0 gives 6 < 8, so more lie below; at first 2 it is 8 < 8, so
  // only the upward marker remains.
  const bool below = s + f < c - 1;
  const bool above = f > 0;
  const bool strip = below || above;
  // Six rows give 6 * 39 + 80 = 314, or 338 with the strip. Y is then 142, and the strip's line at
  // Y + 25 = 167 falls exactly on the lower edge of the sixth row.
  const S32 body = std::min<U16>(s, kMaxRows) * kRowHeight + 80;
  const S32 h = body + (strip ? kStrip : 0);
  const S32 Y = 480 - h;
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the window in the area right of x0; the -1 leaves room for the border. With x0 100 and
  // w 400, X is 249 and the inside starts at 250, 150 pixels from either side.
  const S32 X = x0 + (800 - w - x0) / 2 - 1;

  // Frame and title bar.
  vBox(pBitmap, 32, X, Y, w + 2, h, false);
  vBox(pBitmap, 237, X + 1, Y + 1, w, 439 - Y, true);
  if (point_count(*r) > 0) vHLine(pBitmap, 239, X + 1, X + w, Y + 1);
  vBox(pBitmap, 238, X + 1, 441, w, 38, true);
  vHLine(pBitmap, 32, X + 1, X + w, 440);
  vHLine(pBitmap, 236, X + 1, X + w, 439);
  vBox(pBitmap, 236, X + 1, 441, w, 38, false);
  vBox(pBitmap, 239, X + 2, 442, w - 2, 36, false);
  vBox(pBitmap, 238, X + 3, 443, w - 4, 34, false);
  vText(pBitmap, X + 11, 452, bold(), title, 35);

  if (strip) {
    vHLine(pBitmap, 236, X + 11, X + w - 10, Y + 25);
    const ICON* marker = above && below ? &QV_Druve_Footer_Both : above ? &QV_Druve_Footer_Up : &QV_Druve_Footer_Down;
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(marker));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(marker));
    vIcon(pBitmap, marker, X + 1 + (w - iw) / 2, Y + 1 + (kStrip - ih) / 2);
  }

  const U16 highlight = s_u16HighlightIndexForRouteInfo;
  for (U16 i = 0; i < kMaxRows && f + i < c - 1; ++i) {
    // Top edge of row i, counted downwards from the title: 401 for row 0 and 206 for row 5.
    const S32 T = 401 - kRowHeight * i;
    const U16 p = static_cast<U16>(f + i);
    if (i == highlight) {
      vBox(pBitmap, 241, X + 1, T - 39, w, 39, false);
      vBox(pBitmap, 241, X + 2, T - 38, w - 2, 37, false);
      vBox(pBitmap, 241, X + 3, T - 37, w - 4, 35, false);
    }
    // The line is left out under the highlighted row, where it would be drawn over the lower edge
    // of the highlight box: the next row's T equals this row's T - 39.
    if (i != highlight + 1) vHLine(pBitmap, 236, X + 11, X + w - 10, T);
    const S32 baseline = T - 26;
    char pointName[48];
    vItemName(r->anWaypoint[p], pointName, sizeof pointName);
    vText(pBitmap, X + 11, baseline, regular(), pointName, 35);
    if (p == 0) {
      char label[64];
      language_text(label, sizeof label, pcPhrase(&Current_Position));
      // Sits above row 0, in the gap under the title bar, as the starting place of the first leg.
      // It disappears once the list is scrolled.
      vText(pBitmap, X + 11, T + 13, regular(), label, 35);
      POINT boat{};
      if (boat_position(&boat)) {
        // Must run before the rows below read the arrays. It is reached only while point 0 is on
        // the page, so a scrolled list shows the figures last computed.
        compute_legs(*r);
        if (const WAYPOINT* first = point(*r, 0)) {
          double bearing = 0.0;
          double distance = 0.0;
          leg(boat, first->pt, &bearing, &distance);
          draw_figures(pBitmap, X, w, baseline, bearing, distance);
        }
      }
    } else {
      // The leg arriving at point p has index p - 1: the row of point 3 shows entry 2, from point
      // 2 to point 3.
      draw_figures(pBitmap, X, w, baseline, s_fBRGArray[p - 1], s_fDTGArray[p - 1]);
    }
  }

  draw_footer(pBitmap, *r, X, Y, w);
}

// Every path returns TRUE, also for keys that do nothing here. The lock keeps the drawing from
// seeing a new first index with the old row count.
BOOLEAN t_nav_group::T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW*, const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return TRUE;
  MutexGuard lock(RES_NAV_DATA);
  // References to the shared state, so the changes below take effect at the next drawing without
  // being copied back.
  U16& h = s_u16HighlightIndexForRouteInfo;
  U16& f = s_u16FirstShowItemIndexInListForRouteInfo;
  U16& s = s_u16ShowItemsCountForRouteInfo;
  const S32 points = static_cast<S32>(s_u16ListCountForRouteInfo) - 1;
  if (pMsg->key == KEY_BIT_EXIT) {
    // Both are needed to leave: the pop-up is detached and input goes back to the manager's list.
    s_pPopupWindow = nullptr;
    s_InputState = STATE_ITEM_LIST;
    good();
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) {
    bad();
    return TRUE;
  }
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // The highlight moves first and the page scrolls only at its edge, with the highlight
      // staying on the top row.
      if (h > 0) {
        --h;
        good();
      } else if (f > 0) {
        --f;
        s = rows_from(f);
        good();
      } else {
        bad();
      }
      break;
    case CURSOR_SOUTH:
      if (s > 0 && h < s - 1) {
        ++h;
        good();
      } else if (f + s < points) {
        ++f;
        s = rows_from(f);
        good();
      } else {
        bad();
      }
      break;
    case CURSOR_EAST:
    case CURSOR_WEST:
      bad();
      break;
    default:
      break;
  }
  return TRUE;
}

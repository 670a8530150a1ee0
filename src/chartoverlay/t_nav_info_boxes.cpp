/*
 * Draws the data boxes of the chart pane (position, clock, sun, moon, navigation values,
 * waypoints) and builds the AM/PM markers that go with times. A caller looks up a renderer by its
 * NAV_DRAW value, or calls it directly, with the box's lower-left corner; y grows upward from
 * there. A renderer checks its pointers, fetches current values from H_DATABASE by four-character
 * id, paints the bar where it uses one, and then puts dividers, icons and texts on top, so the bar
 * has to come first. Texts laid out here go through put_text, while live values are left to
 * T_INFO_nDrawInfoBox. The mutable state kept between calls is the text probe.
 */
#include "chartoverlay/t_nav_info_boxes.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "nav/t_nav.h"
#include "navdata/nav_icons.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info_layers.h"

namespace {

// Null means nobody is listening. It is atomic so that it can be swapped while another thread is
// drawing.
std::atomic<T_NAV_INFOBOX_TEXT_PROBE> s_probe{nullptr};

// Texts built here: at most 40 characters, wide in the Unicode languages.
constexpr U32 kTextBytes = 2 * 40 + 2;
// Waypoint names are cut to this many bytes (terminator included).
constexpr U32 kNameLimit = 8;

constexpr S32 kW = T_NAV_INFOBOX_WIDTH;
constexpr S32 kH = T_NAV_INFOBOX_HEIGHT;

// Gives colour 0 while the table is not set up; the mask keeps the index within 0 to 255.
COLOR entry(U32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n & 0xFF] : 0; }
const FONT_DEF* bold(U32 size) { return T_INFO_pFont(size); }
const BYTE* bytes(const char* t) { return reinterpret_cast<const BYTE*>(t); }
U32 text_width(const FONT_DEF* f, const char* t) { return G_STRING_u32GetWidth(f, bytes(t)); }

// A language number outside the table falls back to the first phrase instead of reading past the
// end.
const char* phrase_of(const ARRAY_OF_STRING_PTRS& p, U32 nLang) { return p[nLang < LANGUAGE_COUNT ? nLang : 0]; }

// An ASCII text in the language's form.
void to_lang(char* dest, const char* ascii) { U_WSTRING_vAscii2Unicode(dest, ascii, 0, FALSE); }

// Draws a text in entry 35 and moves the anchor to its end.
void put_text(BITMAP* b, const char* t, const FONT_DEF* f, POINT* at) {
  const COLOR c = entry(T_NAV_INFOBOX_TEXT_ENTRY);
  // The pointer is loaded once, so the test and the call use the same probe. It has to run before
  // G_STRING_vPut, which moves the anchor; afterwards it would report the end of the text.
  if (T_NAV_INFOBOX_TEXT_PROBE probe = s_probe.load()) probe(t, f, at->x, at->y, c);
  G_STRING_vPut(b, c, at, f, bytes(t));
}
// The left edge of a text centred in a span; a text at least as wide as the
// span starts at the span's left edge instead of wrapping out of sight.
S32 centred_x(S32 left, S32 span, U32 width) {
  // With a span of 120 a text 50 wide starts at left + 35, and one 130 wide starts at left. The
  // comparison is made in 64 bits because width is unsigned and span is signed.
  return static_cast<S64>(width) >= span ? left : left + (span - static_cast<S32>(width)) / 2;
}
void put_centred(BITMAP* b, const char* t, const FONT_DEF* f, S32 left, S32 span, S32 y) {
  POINT at{centred_x(left, span, text_width(f, t)), y};
  put_text(b, t, f, &at);
}
void put_right(BITMAP* b, const char* t, const FONT_DEF* f, S32 right, S32 y) {
  // Only the right edge is fixed: a longer text starts further left, with no limit at the box's
  // edge. Callers pass short texts, such as names cut to kNameLimit.
  POINT at{right - static_cast<S32>(text_width(f, t)), y};
  put_text(b, t, f, &at);
}

void divider(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  // Widths may be computed from icon sizes. A negative one would become a huge unsigned number in
  // the casts below, so empty and negative sizes draw nothing.
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDrawFilled(b, entry(T_NAV_INFOBOX_DIVIDER_ENTRY), &at, static_cast<U32>(w), static_cast<U32>(h));
}
// The two-pixel divider from x + 4 to x + 155 at a height.
void wide_divider(BITMAP* b, S32 x, S32 y) { divider(b, x + 4, y, 152, 2); }

void background(BITMAP* b, S32 x, S32 y) {
  T_INFO_vDrawInfoBar(b, kW, kH, x, y, IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR);
}

void put_icon(BITMAP* b, const ICON* icon, S32 x, S32 y) {
  const POINT at{x, y};
  G_ICON_vPut(b, icon, &at);
}
S32 icon_w(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetWidth(icon)); }
S32 icon_h(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetHeight(icon)); }
// Gives null for a number beyond the icon table; callers test the result before they measure or
// draw the icon.
const ICON* large_icon(U8 u8Icon) { return u8Icon < NAV_ICON_COUNT ? g_NAV_Icons_Large[u8Icon] : nullptr; }

bool navigating() { return T_INFO_bFCIDNonZero(FOURCC("INIP")) != FALSE; }

// True only if the time can be read and is also flagged valid. On false the caller must not use
// *pnTime.
bool valid_time(U32* pnTime) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC("IDTM"), pnTime, &valid, nullptr) != FALSE && valid != FALSE;
}

// A UTC time as the user's clock shows it, broken down: "SLTZ" minutes and
// an hour more with "SDST", only when both are readable.
struct tm clock_time(time_t nTime) {
  S32 zone = 0;
  U32 dst = 0;
  if (H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr) != FALSE &&
      H_DATABASE_bFetchU32(FOURCC("SDST"), &dst, nullptr, nullptr) != FALSE) {
    // With SLTZ at -300 and SDST set the shift is -18000 + 3600 = -14400 seconds, four hours back.
    // The cast comes first so that the product is computed as time_t.
    nTime += static_cast<time_t>(60) * zone + (dst != 0 ? 3600 : 0);
  }
  struct tm t {};
  // The shift is already in nTime, so the UTC breakdown yields the user's clock fields.
  // localtime_r would add the system's own zone on top.
  gmtime_r(&nTime, &t);
  return t;
}

// The almanac's date and place: the boat and the UTC day of "IDTM" (read
// without a validity test, as the position box does not blank these).
struct AlmanacDay {
  double lat = 0.0;
  double lon = 0.0;
  struct tm day {};
};
AlmanacDay almanac_day() {
  float lat = 0.0f;
  float lon = 0.0f;
  U32 now = 0;
  // The results of these reads are ignored. The variables start at zero, so whatever a failed read
  // leaves untouched counts as latitude 0, longitude 0 or 1 January 1970.
  H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr);
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, nullptr, nullptr);
  AlmanacDay a;
  a.lat = lat;
  a.lon = lon;
  // gmtime_r needs a pointer to time_t, so the 32-bit seconds are widened into a variable of that
  // type first.
  const time_t t = now;
  gmtime_r(&t, &a.day);
  return a;
}
struct SunTimes {
  S32 riseHour = 0, riseMinute = 0, setHour = 0, setMinute = 0, nextRiseHour = 0, nextRiseMinute = 0;
};
// Fills s from the almanac hook; on false the callers draw nothing. struct tm counts years from
// 1900 and months from 0, hence the + 1900 and + 1.
bool sun_times(const AlmanacDay& a, SunTimes* s) {
  return CHARTOVERLAY_hooks().ASTRO_bGetSunriseSunsetTimes(
             a.lat, a.lon, a.day.tm_year + 1900, a.day.tm_mon + 1, a.day.tm_mday, 0.0, &s->riseHour, &s->riseMinute,
             &s->setHour, &s->setMinute, &s->nextRiseHour, &s->nextRiseMinute) != FALSE;
}

// One almanac event (UTC hour and minute of the day) as value and unit,
// right-aligned to x + 155.
void sun_event(BITMAP* b, const AlmanacDay& a, S32 hour, S32 minute, S32 x, S32 y) {
  struct tm e = a.day;
  e.tm_hour = hour;
  e.tm_min = minute;
  e.tm_sec = 0;
  // timegm reads the fields as UTC, matching the almanac's hours, and carries overflow: hour 24
  // becomes hour 0 of the next day.
  const time_t when = timegm(&e);
  char value[kTextBytes] = {};
  T_INFO_vFormatTime(when, FALSE, FALSE, value, nullptr, nullptr);
  char unit[T_NAV_INFOBOX_UNIT_TEXT_BYTES + 2] = {};
  const struct tm shown = clock_time(when);
  // The marker must come from the shifted clock time, not the UTC hour: 23:00 UTC at SLTZ -300 is
  // 18:00 and so PM, while 02:00 UTC is 21:00 the evening before, also PM.
  IBRF_vAddAmPm(unit, &shown);
  const FONT_DEF* f26 = bold(26);
  const FONT_DEF* f16 = bold(16);
  // Both widths are needed before anything is drawn, because value and unit share one anchor. With
  // 60 and 20 pixels the value starts at x + 75, put_text moves the anchor to x + 135, and the
  // unit ends at x + 155.
  const S32 w = static_cast<S32>(text_width(f26, value) + text_width(f16, unit));
  POINT at{x + 155 - w, y};
  put_text(b, value, f26, &at);
  put_text(b, unit, f16, &at);
}

// The three-row boxes: the next waypoint ("IDWP") or the route's last one.
void three_row(BITMAP* b, POINT* ppt, U32 nLang, bool bFinal, FOURCHARID top, FOURCHARID bottom) {
  char name[kTextBytes] = {};
  U8 icon = 0;
  bool named = false;
  if (navigating()) {
    U32 index = 0;
    bool have = false;
    if (bFinal) {
      // The lock covers fetching the route pointer, its count and the index. Only the index, a
      // plain number, leaves this block, so the lock is already released when the name and icon
      // are looked up.
      MutexGuard lock(RES_NAV_DATA);
      const ROUTE* route = T_NAV_pGetCurrentRoute();
      const U32 n = route != nullptr ? ROUTE_nCount(*route) : 0;
      // A route without points (or a count beyond the table) names none.
      if (n > 0 && n <= NAV_ROUTE_POINTS) {
        // The last point sits at n - 1: a route of 5 points gives anWaypoint[4]. The test above
        // also keeps n = 0 from wrapping round to a huge index.
        index = route->anWaypoint[n - 1];
        have = true;
      }
    } else {
      have = H_DATABASE_bFetchU32(FOURCC("IDWP"), &index, nullptr, nullptr) != FALSE;
    }
    if (have) {
      T_NAV_vCopyWaypointName(index, name, kNameLimit);
      icon = T_NAV_u8GetWaypointIcon(index);
      named = true;
    }
  }
  // Reached when not navigating, when the route names no point, or when IDWP cannot be read. The
  // icon number is then still 0, so the first large icon stands beside the dashes.
  if (!named) to_lang(name, "---");
  const ARRAY_OF_STRING_PTRS& label = bFinal ? END : NEXT;
  // The END or NEXT label follows nCurrentLanguage(), while the two value rows use the nLang
  // passed in.
  IBRF_vRender3RowWaypointInfoBox955(b, ppt, nLang, phrase_of(label, nCurrentLanguage()), name, top, bottom, icon);
}

bool usable(const BITMAP* b, const POINT* ppt) { return b != nullptr && ppt != nullptr; }

}  // namespace

// ---- The boxes ----
const std::array<T_NAV_INFOBOX_ENTRY, T_NAV_INFOBOX_COUNT> T_NAV_INFOBOX_aBoxes = {{
    {NAV_DRAW_BOX_POSITION, FOURCC("BPOS"), &Info_Position, IBRF_vRenderPositionInfoBox},
    {NAV_DRAW_BOX_TIME_DATE, FOURCC("BTIM"), &Info_Time_Date, IBRF_vRenderTimeDateInfoBox},
    {NAV_DRAW_BOX_TIME, FOURCC("BTMO"), &Info_Time, IBRF_vRenderTimeOnlyInfoBox},
    {NAV_DRAW_BOX_SUN, FOURCC("BSUN"), &Info_Sunrise_Sunset, IBRF_vRenderSunriseSunsetInfoBox},
    {NAV_DRAW_BOX_MOON, FOURCC("BMPH"), &Info_Moon_Phase, IBRF_vRenderMoonPhaseInfoBox},
    {NAV_DRAW_BOX_XTE_DTG, FOURCC("QCTD"), &Info_XTE_Over_Distance, IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox},
    {NAV_DRAW_BOX_TTG_SPEED, FOURCC("QTSP"), &Info_TTG_Over_Speed, IBRF_vRenderTimeToGoOverSpeedInfoBox},
    {NAV_DRAW_BOX_CMG_SMG, FOURCC("QCOS"), &Info_CMGOverSMG, IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox},
    {NAV_DRAW_BOX_TRK_CMG, FOURCC("QTOC"), &Info_TRKOverCMG, IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox},
    {NAV_DRAW_BOX_WPT_TTG, FOURCC("QWTG"), &Info_WTG, IBRF_vRenderWayPointOverTimeToGoInfoBox},
    {NAV_DRAW_BOX_DTG_TTG, FOURCC("QDTG"), &Info_WPTnextDTGOverTTG, IBRF_vRenderDistanceToGoOverTimeToGoInfoBox},
    {NAV_DRAW_BOX_DTG_ETA, FOURCC("QETA"), &Info_WPTnextDTGOverETA,
     IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox},
    {NAV_DRAW_BOX_DTG_TTG_FINAL, FOURCC("QDTF"), &Info_WPTendDTGOverTTG,
     IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox},
    {NAV_DRAW_BOX_DTG_ETA_FINAL, FOURCC("QETF"), &Info_WPTendDTGOverETA,
     IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox},
}};

// Searches the table from the top and returns the first match. Values without a box give null, so
// the result must be tested before it is called.
INFO_BOX_RENDERING_FUNCTION T_NAV_INFOBOX_pfnRenderer(NAV_DRAW eDraw) {
  for (const T_NAV_INFOBOX_ENTRY& e : T_NAV_INFOBOX_aBoxes) {
    if (e.eDraw == eDraw) return e.pfnRender;
  }
  return nullptr;
}

void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  if (!usable(pBitmap, ppt)) return;
  // Only asks whether a latitude can be read at all, before anything is painted. Without one the
  // pane stays untouched instead of showing an empty bar.
  if (H_DATABASE_bFetchFloat(FOURCC("ILTD"), nullptr, nullptr, nullptr) == FALSE) return;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  // The starting value serves as the default format if the setting SIPF cannot be read.
  U32 format = F_DD_MM_MMM;
  H_DATABASE_bFetchU32(FOURCC("SIPF"), &format, nullptr, nullptr);
  const FONT_DEF* f16 = bold(16);
  // A coordinate that cannot be read stops the box; an invalid one blinks
  // with the readouts (shown only in the blink's on phase).
  const auto shown = [](FOURCHARID id, float* v) {
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchFloat(id, v, &valid, nullptr) == FALSE) return false;
    return valid != FALSE || T_INFO_bBlinkState() != FALSE;
  };
  float lat = 0.0f;
  // The bar is already painted here. Returning leaves out the longitude too, so in the blink's off
  // phase an invalid latitude leaves the bar empty.
  if (!shown(FOURCC("ILTD"), &lat)) return;
  char text[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, lat, text, static_cast<NAV_FORMAT_ENUM>(format), nLang, IPS_SPACE);
  put_centred(pBitmap, text, f16, x, kW, y + 55);
  float lon = 0.0f;
  if (!shown(FOURCC("ILND"), &lon)) return;
  char text2[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(D_POSITION_LON, lon, text2, static_cast<NAV_FORMAT_ENUM>(format), nLang, IPS_SPACE);
  // The anchor is a text's lower edge, so subtracting the height puts the longitude's top at y +
  // 47, eight pixels below the latitude. A font 14 high gives y + 33.
  put_centred(pBitmap, text2, f16, x, kW, y + 47 - static_cast<S32>(G_STRING_u32GetHeight(f16)));
}

void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
  if (!usable(pBitmap, ppt)) return;
  U32 now = 0;
  // Without a valid time nothing is drawn, not even the bar.
  if (!valid_time(&now)) return;
  char time[kTextBytes] = {};
  char date[kTextBytes] = {};
  BOOLEAN blink = FALSE;
  T_INFO_vFormatTime(now, TRUE, TRUE, time, date, &blink);
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  divider(pBitmap, x + 18, y + 46, 120, 2);
  const FONT_DEF* f17 = bold(17);
  put_centred(pBitmap, time, f17, x, kW, y + 63);
  put_centred(pBitmap, date, f17, x, kW, y + 15);
}

void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  if (!usable(pBitmap, ppt)) return;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  char text[kTextBytes] = {};
  U32 now = 0;
  // The bar is painted only behind a valid time. Otherwise the dashes go straight onto the bitmap,
  // and the label below is drawn in both cases.
  if (valid_time(&now)) {
    T_INFO_vFormatTime(now, FALSE, TRUE, text, nullptr, nullptr);
    background(pBitmap, x, y);
  } else {
    to_lang(text, "---");
  }
  put_centred(pBitmap, text, bold(26), x, kW, y + 4);
  const FONT_DEF* f17 = bold(17);
  // Hangs the label from the top edge: with a core height of 12 its anchor is y + 85 and its top y
  // + 97.
  POINT at{x + 5, y + 97 - static_cast<S32>(G_FONTS_u32GetCoreHeight(f17))};
  put_text(pBitmap, phrase_of(Time, nLang), f17, &at);
}

void IBRF_vRenderSunriseSunsetInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
  if (!usable(pBitmap, ppt)) return;
  const AlmanacDay a = almanac_day();
  SunTimes s;
  // The almanac is asked before the bar is painted, so a failed calculation leaves the pane as it
  // was.
  if (!sun_times(a, &s)) return;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  const ICON* icon = &QV_Sunrise_Sunset_Icon;
  // The icon starts at x + 4, so + 8 leaves four pixels between it and the divider. An icon 50
  // wide gives a divider from x + 58, 98 long, ending at x + 156.
  const S32 left = x + icon_w(icon) + 8;
  divider(pBitmap, left, y + 48, x + 156 - left, 2);
  put_icon(pBitmap, icon, x + 4, y + (kH - icon_h(icon)) / 2);
  // Sunrise takes the upper half and sunset the lower, since y grows upward.
  sun_event(pBitmap, a, s.riseHour, s.riseMinute, x, y + 54);
  sun_event(pBitmap, a, s.setHour, s.setMinute, x, y + 4);
}

void IBRF_vRenderMoonPhaseInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
  if (!usable(pBitmap, ppt)) return;
  const AlmanacDay a = almanac_day();
  SunTimes s;
  // The sun times are not shown in this box; the call serves as a condition, and a failure here
  // ends the box before the phases are requested.
  if (!sun_times(a, &s)) return;
  struct MonthDay {
    S32 month = 0, day = 0;
  };
  MonthDay newMoon, fullMoon, firstQuarter, lastQuarter;
  // Without the phases' dates there is nothing to show (the cells would
  // otherwise show dates the almanac never gave).
  if (CHARTOVERLAY_hooks().ASTRO_bGetMoonPhaseDates(a.lat, a.lon, a.day.tm_year + 1900, a.day.tm_mon + 1, a.day.tm_mday,
                                                    0.0, &newMoon.month, &newMoon.day, &fullMoon.month, &fullMoon.day,
                                                    &firstQuarter.month, &firstQuarter.day, &lastQuarter.month,
                                                    &lastQuarter.day) == FALSE) {
    return;
  }
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  // This divider and the upright one below it form the cross that parts the four phase cells.
  wide_divider(pBitmap, x, y + 46);
  divider(pBitmap, x + 78, y + 2, 2, 89);
  struct Cell {
    const ICON* icon;
    S32 column;   // 0 left, 1 right
    S32 iconTop;  // the icon's top edge above y
    S32 dateY;
    MonthDay date;
  };
  // The hook returns new, full, first, last, but the cells run in phase order: new and first
  // quarter in the upper row, full and last quarter in the lower. Each date must stay paired with
  // its own icon.
  const Cell cells[] = {
      {&QV_Druve_9_Moon_Phase_Databox_New, 0, 91, 51, newMoon},
      {&QV_Druve_9_Moon_Phase_Databox_First, 1, 91, 51, firstQuarter},
      {&QV_Druve_9_Moon_Phase_Databox_Full, 0, 43, 2, fullMoon},
      {&QV_Druve_9_Moon_Phase_Databox_Third, 1, 43, 2, lastQuarter},
  };
  const FONT_DEF* f16 = bold(16);
  constexpr S32 kCol = T_NAV_INFOBOX_MOON_COLUMN;
  for (const Cell& c : cells) {
    const S32 left = x + kCol * c.column;
    // Centres the icon in its column and hangs it from iconTop: an icon 25 high in the upper row
    // is anchored at y + 66.
    put_icon(pBitmap, c.icon, left + (kCol - icon_w(c.icon)) / 2, y + c.iconTop - icon_h(c.icon));
    char ascii[32] = {};
    // Month comes before day, each padded to two digits: 7 March gives 03/07. Even two full-length
    // negative numbers need only 24 bytes, and the wide form of that still fits kTextBytes.
    std::snprintf(ascii, sizeof ascii, "%02d/%02d", static_cast<int>(c.date.month), static_cast<int>(c.date.day));
    char text[kTextBytes] = {};
    to_lang(text, ascii);
    put_centred(pBitmap, text, f16, left, kCol, y + c.dateY);
  }
}

// ---- Two values ----
void T_NAV_INFOBOX_vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper,
                                       FOURCHARID fcidLower) {
  // These pairs have meaning only under navigation, so otherwise the box is left out altogether,
  // with no bar and no dashes.
  if (!usable(pBitmap, ppt) || !navigating()) return;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  wide_divider(pBitmap, x, y + 48);
  const FONT_DEF* f26 = bold(26);
  const FONT_DEF* f14 = bold(14);
  // The upper value fills y + 50 to y + 94, the divider takes the rows y + 48 and y + 49, and the
  // lower value runs from y - 1 up to y + 48. Moving one of them means moving the others.
  T_INFO_nDrawInfoBox(pBitmap, kW, 44, x, y + 50, fcidUpper, f26, f14, IBS_NONE, JUSTIFY_LEFT, nLang);
  T_INFO_nDrawInfoBox(pBitmap, kW, 49, x, y - 1, fcidLower, f26, f14, IBS_NONE, JUSTIFY_LEFT, nLang);
}

void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, FOURCC("IXTE"), FOURCC("IDTG"));
}
void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, FOURCC("ITTG"), FOURCC("ISPD"));
}
void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, FOURCC("ICMG"), FOURCC("ISMG"));
}
void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, FOURCC("ITRK"), FOURCC("ICMG"));
}

// ---- Waypoint over time to go ----
void IBRF_vRenderWayPointOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  if (!usable(pBitmap, ppt)) return;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  char name[kTextBytes] = {};
  U32 index = 0;
  // Unlike the two-value boxes this one is still drawn without navigation, with dashes for the
  // name.
  if (navigating() && H_DATABASE_bFetchU32(FOURCC("IDWP"), &index, nullptr, nullptr) != FALSE) {
    T_NAV_vCopyWaypointName(index, name, kNameLimit);
  } else {
    to_lang(name, "---");
  }
  const FONT_DEF* f14 = bold(14);
  put_right(pBitmap, name, f14, x + 156, y + 98 - static_cast<S32>(G_STRING_u32GetHeight(f14)));
  // Always the first large icon, whatever the waypoint's own.
  if (const ICON* icon = large_icon(0)) put_icon(pBitmap, icon, x + 2, y + 71 - icon_h(icon) / 2);
  wide_divider(pBitmap, x, y + 48);
  T_INFO_nDrawInfoBox(pBitmap, 156, 49, x, y - 1, FOURCC("ITTG"), bold(32), f14, IBS_NONE, JUSTIFY_LEFT, nLang);
  // The caller's anchor is moved one box width on, so the next box can be drawn beside this one.
  // The other renderers here leave ppt unchanged, so a caller must not add the width again for
  // this box.
  if (eDirection == VIBD_RIGHT) ppt->x += kW;
}

// ---- Three rows ----
void IBRF_vRender3RowWaypointInfoBox955(BITMAP* pBitmap, POINT* ppt, U32 nLang, const char* pMiddleRowLabelText,
                                        const char* pWaypointName, FOURCHARID TopFcid, FOURCHARID BottomFcid,
                                        U8 u8Icon) {
  if (!usable(pBitmap, ppt)) return;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  background(pBitmap, x, y);
  // The two dividers cut the box into rows: the top value from y + 64, the label, name and icon
  // between y + 32 and y + 62, and the bottom value from y - 1 up to y + 30.
  divider(pBitmap, x + 2, y + 62, 154, 2);
  divider(pBitmap, x + 2, y + 30, 154, 2);
  const FONT_DEF* f26 = bold(26);
  const FONT_DEF* f14 = bold(14);
  T_INFO_nDrawInfoBox(pBitmap, kW, 30, x + 2, y + 64, TopFcid, f26, f14, IBS_NONE, JUSTIFY_LEFT, nLang);
  // Centred on y + 47, the middle of the row: an icon 20 high is anchored at y + 37. A number
  // without an icon leaves the place empty.
  if (const ICON* icon = large_icon(u8Icon)) put_icon(pBitmap, icon, x + 2, y + 47 - icon_h(icon) / 2);
  if (pMiddleRowLabelText != nullptr) {
    const FONT_DEF* f9 = bold(9);
    // The small label hangs from y + 64 and the name below stands on y + 36, so both share the row
    // at the right edge.
    put_right(pBitmap, pMiddleRowLabelText, f9, x + 156, y + 64 - static_cast<S32>(G_STRING_u32GetHeight(f9)));
  }
  if (pWaypointName != nullptr) put_right(pBitmap, pWaypointName, f14, x + 156, y + 36);
  T_INFO_nDrawInfoBox(pBitmap, kW, 31, x + 2, y - 1, BottomFcid, f26, f14, IBS_NONE, JUSTIFY_LEFT, nLang);
}

void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  // The first id fills the top row, so the time stands above the distance here, the reverse of
  // what the name suggests. The three renderers below order their rows the same way.
  three_row(pBitmap, ppt, nLang, false, FOURCC("ITTG"), FOURCC("IDTG"));
}
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  three_row(pBitmap, ppt, nLang, false, FOURCC("IETA"), FOURCC("IDTG"));
}
void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  three_row(pBitmap, ppt, nLang, true, FOURCC("ITTF"), FOURCC("IDTF"));
}
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION,
                                                                  U32 nLang) {
  three_row(pBitmap, ppt, nLang, true, FOURCC("IETF"), FOURCC("IDTF"));
}

// ---- For the readouts ----
void IBRF_vRenderTimeOnlyVexaInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, U32 u32Width, U32 u32Height) {
  if (!usable(pBitmap, ppt)) return;
  U32 now = 0;
  // Draws nothing without a valid time. The bar is not painted here either, so the background is
  // the caller's business.
  if (!valid_time(&now)) return;
  char text[kTextBytes] = {};
  T_INFO_vFormatTime(now, FALSE, FALSE, text, nullptr, nullptr);
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  put_centred(pBitmap, text, bold(100), x, static_cast<S32>(u32Width), y + 6);
  const FONT_DEF* f17 = bold(17);
  // The label hangs from one pixel above the given height: with a height of 120 and a core height
  // of 12 the anchor is y + 109.
  POINT at{x + 5, y + static_cast<S32>(u32Height) + 1 - static_cast<S32>(G_FONTS_u32GetCoreHeight(f17))};
  put_text(pBitmap, phrase_of(Time, nLang), f17, &at);
}

void IBRF_vAddAmPm(char* pUnitString, const struct tm* pLocalTime) {
  if (pUnitString == nullptr) return;
  // Cleared before the tests, so that each early return below leaves an empty text the caller can
  // still measure and append. The buffer must hold at least T_NAV_INFOBOX_UNIT_TEXT_BYTES.
  std::memset(pUnitString, 0, T_NAV_INFOBOX_UNIT_TEXT_BYTES);
  U32 format = 0;
  // No time, an unreadable format setting and the 24-hour format all end without a marker.
  if (pLocalTime == nullptr || H_DATABASE_bFetchU32(FOURCC("SITF"), &format, nullptr, nullptr) == FALSE ||
      format == F_24HOUR) {
    return;
  }
  // Noon counts as PM and midnight as AM: hour 12 gives PM, hours 0 and 11 give AM.
  const bool pm = pLocalTime->tm_hour > 11;
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    // At most 18 bytes, so that the cleared last unit always ends the text.
    U_WSTRING_vw_strncpy(pUnitString, phrase_of(pm ? Info_Pm : Info_Am, nCurrentLanguage()),
                         T_NAV_INFOBOX_UNIT_TEXT_BYTES - 2, TRUE);
  } else {
    // Three bytes: the two letters and the terminator.
    std::memcpy(pUnitString, pm ? "PM" : "AM", 3);
  }
}

// Appends the marker directly to the text, without a space. The text must already be terminated
// and in the current language's form, since its end is searched for here.
void IBRF_vAppendAmPmOfTime(char* sText, U32 u32MaxBytes, time_t nTime) {
  if (sText == nullptr) return;
  char marker[T_NAV_INFOBOX_UNIT_TEXT_BYTES + 2] = {};
  const struct tm shown = clock_time(nTime);
  IBRF_vAddAmPm(marker, &shown);
  // A wide text ends in a two-byte zero, a narrow one in a single byte.
  const U32 terminator = U_WSTRING_bIsUnicodeLanguage() != FALSE ? 2 : 1;
  const U32 have = U_WSTRING_u32w_strlen(sText, FALSE);
  const U32 add = U_WSTRING_u32w_strlen(marker, FALSE);
  // A marker that does not fit with its terminator is dropped whole, and the text stays as it was.
  // For 12:30 with PM that is 5 + 2 + 1 = 8, so a buffer of 8 is enough and one of 7 is not. The
  // 64-bit sum cannot wrap.
  if (add == 0 || static_cast<U64>(have) + add + terminator > u32MaxBytes) return;
  // The terminator comes along from marker, which was zero-filled and is two bytes longer than the
  // part IBRF_vAddAmPm writes to.
  std::memcpy(sText + have, marker, add + terminator);
}

// ---- The bird's-eye view's data boxes ----
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP* pBitmap,
                                                                 WINDOW_SPECIFICATION_POINTER psWindow) {
  // The big-digits views share the track chart view's data-box layer, so a change there shows in
  // both.
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, psWindow);
}

// Passing null takes the probe out again. It sees only texts drawn through put_text, not the
// values drawn by T_INFO_nDrawInfoBox.
void T_NAV_INFOBOX_vSetTextProbeForTests(T_NAV_INFOBOX_TEXT_PROBE probe) { s_probe.store(probe); }

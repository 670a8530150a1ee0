// The tide and current graphs of the chart information window: one local
// day of a station drawn into the window's 460 x 180 graph bitmap, with a
// marker at the present time of day. Two producers share the layout: the
// kit's stations (97 samples, one every 15 minutes, through the kit's day
// series) and the in-house engine's (240 samples, one every 6 minutes).
//
// Every caller holds RES_NAV_INFO (the nav task's day steps, the chart
// information task's set-up and redraw), so the view task never copies a
// half-drawn graph; the producers take it again (it is recursive), so that
// the sample buffers below, which are static, are never shared.
#include "chart/t_nav_info_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "chart/t_nav_info_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic_tovrine.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "unit/t_info.h"
#include "vendorkit/tc_tides.h"
#include "vendorkit/ut_time.h"

namespace {

constexpr S32 kWidth = static_cast<S32>(NAV_INFO_GRAPH_WIDTH);
constexpr S32 kDay = 86400;
// The day's x axis: 00:00 at 68, 24:00 at 452, a grid line every 6 hours.
constexpr S32 kLeft = 68;
constexpr S32 kRight = 452;
constexpr std::array<S32, 5> kHourLines = {68, 164, 260, 356, 452};

// Entries of the colour table.
constexpr U32 kBackgroundColor = 237;
constexpr U32 kMarkerColor = 241;
constexpr U32 kTextColor = 128;
constexpr U32 kGridColor = 131;

// Sample counts and steps (tenths of a pixel between two samples).
constexpr int kVendorSamples = 97;
constexpr S32 kVendorStepTenths = 40;
constexpr int kTovrineSamples = 240;
constexpr S32 kTovrineStepTenths = 16;
constexpr int kMostSamples = kTovrineSamples;

// What the kit's day series is asked for: 25 hours from 00:00, five points
// an hour.
constexpr SINT kVendorHours = 25;
constexpr SINT kVendorPointsPerHour = 5;

// Out-of-range limits: a sample beyond them is drawn as 0.
constexpr double kHeightLimit = 100.0;
constexpr double kSpeedLimit = 100.0;
// Slack water: a later sample slower than this with direction 0 keeps the
// direction curve where it was.
constexpr double kSlackSpeed = 0.2;

// The series as fetched (in metres and knots); each drawing converts its
// copy below to the user's units.
TIDE s_aTides[NAV_INFO_GRAPH_VENDOR_BUFFER];
CURRENT s_aCurrents[NAV_INFO_GRAPH_VENDOR_BUFFER];
TOVRINETIDE s_aTovrineTides[NAV_INFO_GRAPH_TOVRINE_BUFFER];
int s_nTideSize;
TOVRINECURRENT s_aTovrineCurrents[NAV_INFO_GRAPH_TOVRINE_BUFFER];
int s_nCurrentSize;

// One day of samples as the drawing takes them: heights, or speeds and
// directions, in the user's units after the conversion.
struct DAY_SAMPLES {
  int nCount;
  S32 nStepTenths;
  double adValue[kMostSamples];
  double adDirection[kMostSamples];
};
DAY_SAMPLES s_Day;

const NAV_INFO_GRAPH_SOURCES kKitAndEngine = {
    .vendorTides = tc_GetTidesByPortCode,
    .vendorCurrents = tc_GetCurrentsByPortCode,
    .tovrineTides = U_CHART_GENERIC_bGetTovrineTideInfo,
    .tovrineCurrents = U_CHART_GENERIC_bGetTovrineCurrentInfo,
};
const NAV_INFO_GRAPH_SOURCES* s_pSources = &kKitAndEngine;

COLOR entry(U32 index) { return gCOLOR_pcolColorTable[index]; }

bool wide() { return T_NAV_INFO_bWideText() != FALSE; }
const FONT_DEF* font14() { return T_NAV_INFO_pFont14(); }
const FONT_DEF* font17() { return T_NAV_INFO_pFont17(); }

const BYTE* bytes(const char* text) { return reinterpret_cast<const BYTE*>(text); }
S32 width_of(const FONT_DEF* font, const char* text) {
  return static_cast<S32>(G_STRING_u32GetWidth(font, bytes(text)));
}

void put_text(BITMAP* bmp, U32 color, S32 x, S32 y, const FONT_DEF* font, const char* text) {
  POINT at{x, y};
  G_STRING_vPut(bmp, entry(color), &at, font, bytes(text));
}

void line(BITMAP* bmp, U32 color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a{x0, y0};
  POINT b{x1, y1};
  G_LINE_vDraw(bmp, entry(color), &a, &b);
}

// A narrow text in the form the language draws (widened in the wide-text
// languages); out holds twice the text's bytes and two more.
void language_text(char* out, const char* ascii) {
  if (wide()) {
    U_WSTRING_vAscii2Unicode(out, ascii, 0, TRUE);
  } else {
    std::strcpy(out, ascii);
  }
}

// Bytes of a unit text (kUnitBytes - 2 of text and a zero unit) and of a
// value label: "%1d " of a long (at most 21 bytes) widened, then the unit.
constexpr size_t kUnitBytes = 84;
constexpr size_t kLabelBytes = 2 * 22 + kUnitBytes + 4;

// A value label: "%1d " of the value followed by the unit text (already in
// the language's form), in colour 128 with the 14-pixel face, its right end
// placed by its width in the 17-pixel face.
void value_label(BITMAP* bmp, const char* number, const char* unit, S32 y) {
  char text[kLabelBytes] = {};
  if (wide()) {
    U_WSTRING_vAscii2Unicode(text, number, 0, TRUE);
    U_WSTRING_vAscii2UnicodeCat(text, unit, 0);
  } else {
    std::snprintf(text, sizeof text, "%s%s", number, unit);
  }
  put_text(bmp, kTextColor, kLeft - width_of(font17(), text), y, font14(), text);
}

void int_label(BITMAP* bmp, long value, const char* unit, S32 y) {
  char number[24];
  std::snprintf(number, sizeof number, "%1ld ", value);
  value_label(bmp, number, unit, y);
}

// A unit's short text as the current graph shows it: in the window's
// language, cut to the buffer. A wide language's table may hold narrow
// texts: those stay narrow here and are widened with the label.
void unit_text(char* out, size_t outBytes, UNIT_TYPE unit, U32 nLang) {
  const char* text = H_DATABASE_pcUnitsString(unit, nLang);
  std::memset(out, 0, outBytes);
  if (text == nullptr) return;
  if (wide() && U_WSTRING_bIsWideText(text) != FALSE) {
    // The unit table holds its texts as narrow literals (the empty text
    // passes the wide-text test): a text's buffer is its own bytes. A table
    // of wide texts would have to give their sizes with them.
    const U32 bytes = static_cast<U32>(std::strlen(text)) + 1;
    const size_t n = std::min<size_t>(U_WSTRING_u32TextWideLength(text, bytes), outBytes - 2) & ~static_cast<size_t>(1);
    std::memcpy(out, text, n);
  } else {
    std::strncpy(out, text, outBytes - 2);
  }
}

bool twelve_hour() {
  U32 format = 0;
  return H_DATABASE_bFetchU32(FOURCC("SITF"), &format, nullptr, nullptr) == FALSE || format == F_12HOUR;
}

// The time of day in seconds (0 to 86399) of a UTC time at a local offset.
S64 time_of_day(S64 offset, S32 nGraphDate) {
  const S64 local = offset + nGraphDate;
  return ((local % kDay) + kDay) % kDay;
}

// 68 plus two pixels per 450 seconds of the local time of day.
S32 marker_x(S64 offset, S32 nGraphDate) { return static_cast<S32>(2 * (time_of_day(offset, nGraphDate) / 450 + 34)); }

S32 sample_x(int k, S32 nStepTenths) { return kLeft + k * nStepTenths / 10; }

// ---- The frame common to every graph ----
void draw_frame(BITMAP* bmp, S32 nGraphDate, bool tide) {
  const POINT origin{0, 0};
  G_BOX_vDrawFilled(bmp, entry(kBackgroundColor), &origin, NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT);

  // The local date between the two step arrows.
  char date[96] = {};
  T_INFO_vFormatTime(nGraphDate, FALSE, FALSE, nullptr, date, nullptr);
  const S32 w = width_of(font17(), date);
  put_text(bmp, kMarkerColor, (kWidth - w) / 2, 156, font17(), date);
  POINT previous{(kWidth - w) / 2 - 5 - static_cast<S32>(G_ICON_u32GetWidth(&previous_arrow_icon)), 152};
  G_ICON_vPut(bmp, &previous_arrow_icon, &previous);
  POINT next{w / 2 + 235, 152};
  G_ICON_vPut(bmp, &next_arrow_icon, &next);

  // The hours under (tide) or between (current) the panels.
  static const char* const kTwelve[5] = {"12AM", "6AM", "12PM", "6PM", "12AM"};
  static const char* const kTwentyFour[5] = {"0:00", "6:00", "12:00", "18:00", "0:00"};
  const char* const* hours = twelve_hour() ? kTwelve : kTwentyFour;
  const S32 y = tide ? 2 : 64;
  for (size_t i = 0; i < 5; ++i) {
    char text[16] = {};
    language_text(text, hours[i]);
    const S32 tw = width_of(font14(), text);
    S32 x = kHourLines[i] - tw / 2;
    if (i == 0) x = kLeft;
    if (i == 4) x = 454 - tw;
    put_text(bmp, kTextColor, x, y, font14(), text);
  }
}

// Two horizontal lines of a panel and its five hour lines.
void draw_panel_grid(BITMAP* bmp, S32 bottom, S32 top) {
  line(bmp, kGridColor, kLeft, bottom, kRight, bottom);
  line(bmp, kGridColor, kLeft, top, kRight, top);
  for (S32 x : kHourLines) line(bmp, kGridColor, x, bottom, x, top);
}

// A divisor of a scale that would be 0 (a flat day) counts as 1.
long safe_divisor(long d) { return d == 0 ? 1 : d; }

// ---- Tide graph ----
void draw_tide(BITMAP* bmp, DAY_SAMPLES& day) {
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  double max = -1000.0;
  double min = 1000.0;
  for (int k = 0; k < day.nCount; ++k) {
    double h = dConvertFromInternal(dConvertToInternal(day.adValue[k], D_DEPTH, U_METRES), D_DEPTH, unit);
    if (!(h >= -kHeightLimit && h <= kHeightLimit)) h = 0.0;
    day.adValue[k] = h;
    if (h > max) max = h;
    if (h < min) min = h;
  }
  long nMax = std::lrint(max + 0.5);
  if (nMax < 0) nMax = 0;
  long nMin = std::lrint(min - 0.5);
  if (nMin > 0) nMin = 0;
  const long range = safe_divisor(nMax - nMin);

  // The unit's short text of language 0, at most its first 4 bytes.
  char unit4[5] = {};
  if (const char* text = H_DATABASE_pcUnitsString(unit, 0); text != nullptr) std::strncpy(unit4, text, 4);
  char unitText[12] = {};
  language_text(unitText, unit4);
  int_label(bmp, nMin, unitText, 26);
  int_label(bmp, nMax, unitText, 130);

  draw_panel_grid(bmp, 26, 146);
  const S32 zero = nMin < 0 ? static_cast<S32>(26 + (-nMin * 120) / range) : 86;
  line(bmp, kGridColor, kLeft, zero, kRight, zero);

  POINT previous{};
  for (int k = 0; k < day.nCount; ++k) {
    const POINT p{sample_x(k, day.nStepTenths),
                  static_cast<S32>(
                      std::lrint((day.adValue[k] - static_cast<double>(nMin)) * 120.0 / static_cast<double>(range))) +
                      26};
    if (k > 0) line(bmp, kTextColor, previous.x, previous.y, p.x, p.y);
    previous = p;
  }
}

// ---- Current graph ----
// bAbsolute: the in-house engine's speeds carry the ebb as a sign; their
// size is drawn.
void draw_current(BITMAP* bmp, DAY_SAMPLES& day, U32 nLang, bool bAbsolute) {
  const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED);
  double max = -1000.0;
  for (int k = 0; k < day.nCount; ++k) {
    double s = dConvertFromInternal(dConvertToInternal(day.adValue[k], D_SPEED, U_KNOTS), D_SPEED, speedUnit);
    if (bAbsolute) s = std::fabs(s);
    const double d = day.adDirection[k];
    if (!(s >= 0.0 && s <= kSpeedLimit) || !(d >= 0.0 && d <= 360.0)) {
      s = 0.0;
      day.adDirection[k] = 0.0;
    }
    day.adValue[k] = s;
    if (s > max) max = s;
  }
  const long nMax = std::lrint(max + 0.5);
  const long scale = safe_divisor(nMax);

  char speedText[kUnitBytes] = {};
  unit_text(speedText, sizeof speedText, speedUnit, nLang);
  const UNIT_TYPE headingUnit = H_DATABASE_CurrentUnits(D_HEADING);
  char headingText[kUnitBytes] = {};
  unit_text(headingText, sizeof headingText, headingUnit, nLang);

  // Speed panel, y 82 to 142.
  int_label(bmp, 0, speedText, 82);
  int_label(bmp, nMax, speedText, 126);
  draw_panel_grid(bmp, 82, 142);
  POINT previous{};
  for (int k = 0; k < day.nCount; ++k) {
    const POINT p{sample_x(k, day.nStepTenths),
                  static_cast<S32>(std::lrint(day.adValue[k] * 60.0 / static_cast<double>(scale))) + 82};
    if (k > 0) line(bmp, kTextColor, previous.x, previous.y, p.x, p.y);
    previous = p;
  }

  // Direction panel, y 1 to 61, in degrees true or magnetic.
  value_label(bmp, "0 ", headingText, 1);
  value_label(bmp, "359 ", headingText, 45);
  draw_panel_grid(bmp, 1, 61);
  double variation = 0.0;
  if (headingUnit == U_DEG_MAGNETIC) {
    float v = 0.0f;
    if (H_DATABASE_bFetchFloat(FOURCC("IMGV"), &v, nullptr, nullptr) != FALSE && std::isfinite(v)) variation = v;
  }
  for (int k = 0; k < day.nCount; ++k) {
    double v = day.adDirection[k];
    if (headingUnit == U_DEG_MAGNETIC) v = std::fmod(v + 360.0 - variation, 360.0);
    S32 y = static_cast<S32>(std::lrint(v / 6.0)) + 1;
    // Slack water keeps the curve where it was instead of dropping to 0.
    if (k > 0 && day.adValue[k] < kSlackSpeed && day.adDirection[k] == 0.0) y = previous.y;
    const POINT p{sample_x(k, day.nStepTenths), y};
    if (k > 0) line(bmp, kTextColor, previous.x, previous.y, p.x, p.y);
    previous = p;
  }
}

void draw_marker(BITMAP* bmp, S64 offset, S32 nGraphDate, bool tide) {
  const S32 x = marker_x(offset, nGraphDate);
  if (tide) {
    line(bmp, kMarkerColor, x, 27, x, 145);
  } else {
    line(bmp, kMarkerColor, x, 83, x, 141);
    line(bmp, kMarkerColor, x, 2, x, 60);
  }
}

// The whole graph of a day's samples.
void draw_day(BITMAP* bmp, DAY_SAMPLES& day, S32 nGraphDate, S64 offset, bool tide, U32 nLang, bool bAbsolute) {
  draw_frame(bmp, nGraphDate, tide);
  if (tide) {
    draw_tide(bmp, day);
  } else {
    draw_current(bmp, day, nLang, bAbsolute);
  }
  draw_marker(bmp, offset, nGraphDate, tide);
}

// The kit's day series with the task's jump buffer armed: a chart-file read
// that fails inside the kit jumps back here and counts as a failed call.
// Nothing in this frame has a destructor.
// True when the call succeeded.
[[gnu::noinline]] bool fetch_vendor_series(const BPTABLE* pTable, SINT nSiteCode, UT_DATETIME datetime, bool tide) {
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return false;
  const ERRORCODE result =
      tide ? s_pSources->vendorTides(pTable, nSiteCode, datetime, kVendorHours, kVendorPointsPerHour, s_aTides)
           : s_pSources->vendorCurrents(pTable, nSiteCode, datetime, kVendorHours, kVendorPointsPerHour, s_aCurrents);
  return result == VENDOR_OK;
}

S64 tovrine_offset() {
  S32 zone = 0;
  U32 dst = 0;
  H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr);
  H_DATABASE_bFetchU32(FOURCC("SDST"), &dst, nullptr, nullptr);
  return static_cast<S64>(zone) * 60 + (dst != 0 ? 3600 : 0);
}

}  // namespace

// ---- The producers ----

BOOLEAN T_NAV_INFO_bDrawGraph() {
  NavInfoGuard lock;
  NAV_INFO_LINE_WINDOW& info = t_nav_info::s_Info;
  if (info.pGraphBitmap == nullptr) return FALSE;
  if (info.bHasBluePagesTable == FALSE) return FALSE;
  const SLONG offset = info.BluePagesTable.HarmonicInfoTable.LocalTimeOffset;
  // 00:00 of the local day; a time the kit cannot place has no day to draw.
  SLONG date = 0;
  SLONG time = 0;
  UT_DATETIME datetime{};
  if (ut_time2date(offset, &date, &time, static_cast<UINT32>(info.nGraphDate)) != 0) return FALSE;
  if (ut_mkdatetime(&datetime, date, 0) != 0) return FALSE;
  const bool tide = info.bGraphIsTideStation != FALSE;
  if (!fetch_vendor_series(&info.BluePagesTable, info.nSiteCode, datetime, tide)) return FALSE;

  s_Day.nCount = kVendorSamples;
  s_Day.nStepTenths = kVendorStepTenths;
  for (int k = 0; k < kVendorSamples; ++k) {
    if (tide) {
      s_Day.adValue[k] = s_aTides[k].Intensity;
    } else {
      s_Day.adValue[k] = s_aCurrents[k].Intensity;
      s_Day.adDirection[k] = s_aCurrents[k].Direction;
    }
  }
  draw_day(info.pGraphBitmap, s_Day, info.nGraphDate, offset, tide, info.nLang, false);
  return TRUE;
}

BOOLEAN T_NAV_INFO_bDrawTovrineGraph() {
  NavInfoGuard lock;
  NAV_INFO_TOVRINE_WINDOW& info = t_nav_info::s_TovrineInfo;
  if (info.pGraphBitmap == nullptr) return FALSE;
  const S64 offset = tovrine_offset();
  const S64 start = info.nGraphDate - time_of_day(offset, info.nGraphDate);
  const int from = static_cast<int>(start);
  const int to = static_cast<int>(start + kDay);
  const bool tide = info.bGraphIsTideStation != FALSE;
  int count = 0;
  if (tide) {
    s_nTideSize = 0;
    if (s_pSources->tovrineTides(from, to, s_aTovrineTides, &s_nTideSize) == FALSE) return FALSE;
    count = s_nTideSize;
  } else {
    s_nCurrentSize = 0;
    if (s_pSources->tovrineCurrents(0, from, to, s_aTovrineCurrents, &s_nCurrentSize) == FALSE) return FALSE;
    count = s_nCurrentSize;
  }
  if (count < kTovrineSamples) return FALSE;

  s_Day.nCount = kTovrineSamples;
  s_Day.nStepTenths = kTovrineStepTenths;
  for (int i = 0; i < kTovrineSamples; ++i) {
    if (tide) {
      s_Day.adValue[i] = s_aTovrineTides[i].fTideHight;
    } else {
      s_Day.adValue[i] = s_aTovrineCurrents[i].fCurrentSpeed;
      s_Day.adDirection[i] = s_aTovrineCurrents[i].fCurrentDirection;
    }
  }
  draw_day(info.pGraphBitmap, s_Day, info.nGraphDate, offset, tide, info.nLang, true);
  return TRUE;
}

void T_NAV_INFO_vRedrawGraph() {
  NavInfoGuard lock;
  using t_nav_info::s_Info;
  using t_nav_info::s_TovrineInfo;
  if (s_Info.bActive != FALSE && s_Info.bGraphPresent != FALSE) {
    s_Info.bRetrievingData = TRUE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_Info.bGraphPresent = T_NAV_INFO_bDrawGraph();
    s_Info.bRetrievingData = FALSE;
  }
  if (s_TovrineInfo.bActive != FALSE && s_TovrineInfo.bGraphPresent != FALSE) {
    s_TovrineInfo.bRetrievingData = TRUE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_TovrineInfo.bGraphPresent = T_NAV_INFO_bDrawTovrineGraph();
    s_TovrineInfo.bRetrievingData = FALSE;
  }
}

void T_NAV_INFO_vSetGraphSourcesForTests(const NAV_INFO_GRAPH_SOURCES* pSources) {
  NavInfoGuard lock;
  s_pSources = pSources != nullptr ? pSources : &kKitAndEngine;
}

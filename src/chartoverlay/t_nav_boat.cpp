/*
 * Draws the own boat on a chart pane and supplies the scale-bar lengths for the current distance
 * unit. The boat's chart position becomes an offset from the pane centre, and that decides the
 * path: far outside, at most a cursor line is drawn; inside, the cursor line, course projection,
 * icon and heading line follow in that order. Speed, heading source and display settings are read
 * from the database on each drawing. The kit's drawing tool and pen size are shared state, so code
 * that changes them puts them back. A separate routine draws the north arrow.
 */
#include "chartoverlay/t_nav_boat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "chart/t_chart_cards.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_line.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "ui/u_view.h"
#include "vendorkit/gr_graphics.h"

// Narrow in the 22 narrow languages, big-endian 16-bit units in the five
// Unicode ones.
#define NAV_UNIT_PHRASE(name, narrow, wide)                                                                 \
  const ARRAY_OF_STRING_PTRS name = {narrow, narrow, narrow, narrow, narrow, narrow, narrow, narrow, narrow, \
                                     narrow, narrow, narrow, narrow, narrow, narrow, narrow, narrow, narrow, \
                                     narrow, narrow, narrow, narrow, wide,   wide,   wide,   wide,   wide}

namespace nav_units {
NAV_UNIT_PHRASE(ft, "ft", "\0f\0t\0");
NAV_UNIT_PHRASE(sm, "sm", "\0s\0m\0");
NAV_UNIT_PHRASE(nm, "nm", "\0n\0m\0");
NAV_UNIT_PHRASE(m, "m", "\0m\0");
NAV_UNIT_PHRASE(km, "km", "\0k\0m\0");
NAV_UNIT_PHRASE(Unknown, "Unknown", "\0U\0n\0k\0n\0o\0w\0n\0");
}  // namespace nav_units

#undef NAV_UNIT_PHRASE

// Spacing of the course marks in statute miles, indexed directly by chart scale. Scales 8 to 14
// hold the seven distances in feet and scale 15 starts at half a mile. A new entry must keep the
// position of the others, because the scale is the index.
const std::array<float, 26> s_cfDistanceTable = {
    0.0f,        0.0f,        0.0f,        0.0f,        0.0f,   0.0f,         0.0f, 0.0f,
    // 15, 30, 60, 160, 330, 724 and 1550 feet
    15.0f / 5280, 30.0f / 5280, 60.0f / 5280, 160.0f / 5280, 330.0f / 5280, 724.0f / 5280, 1550.0f / 5280,
    0.5f,        1.0f,        2.0f,        4.0f,        8.0f,   15.0f,        30.0f, 60.0f,
    130.0f,      215.0f,      500.0f};

namespace {

using namespace nav_units;

// The metres value is the true length of the first label, not of the whole bar: "5", "10", "15" in
// km goes with 5000.
constexpr SCALE_BAR_LENGTHS row(const char* a, const char* b, const char* c, const ARRAY_OF_STRING_PTRS* units,
                                U32 metres) {
  return SCALE_BAR_LENGTHS{a, b, c, units, metres};
}

}  // namespace

// Rows run from the finest scale to the coarsest, and the row number is the scale less
// CHART_SCALE_FINEST. All four tables must keep the same row count and order, since one row number
// serves whichever table the unit selects. Here the labels change from m to km at the ninth row.
const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarKM = {
    row("5", "10", "15", &m, 5),           row("10", "20", "30", &m, 10),
    row("15", "30", "45", &m, 15),         row("25", "50", "75", &m, 25),
    row("50", "100", "150", &m, 50),       row("100", "200", "300", &m, 100),
    row("250", "500", "750", &m, 250),     row("500", "1000", "1500", &m, 500),
    row("1", "2", "3", &km, 1000),         row("2", "4", "6", &km, 2000),
    row("5", "10", "15", &km, 5000),       row("10", "20", "30", &km, 10000),
    row("15", "30", "45", &km, 15000),     row("25", "50", "75", &km, 25000),
    row("50", "100", "150", &km, 50000),   row("100", "200", "300", &km, 100000),
    row("250", "500", "750", &km, 250000), row("500", "1000", "1500", &km, 500000),
};

// Metres for the first seven rows, then nautical miles from a quarter mile: 0.25 x 1852 = 463.
const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarNM_M = {
    row("5", "10", "15", &m, 5),            row("10", "20", "30", &m, 10),
    row("15", "30", "45", &m, 15),          row("25", "50", "75", &m, 25),
    row("50", "100", "150", &m, 50),        row("100", "200", "300", &m, 100),
    row("250", "500", "750", &m, 250),      row("0.25", "0.5", "0.75", &nm, 463),
    row("0.5", "1", "1.5", &nm, 926),       row("1", "2", "3", &nm, 1852),
    row("2", "4", "6", &nm, 3704),          row("5", "10", "15", &nm, 9260),
    row("10", "20", "30", &nm, 18520),      row("15", "30", "45", &nm, 27780),
    row("25", "50", "75", &nm, 46300),      row("50", "100", "150", &nm, 92600),
    row("100", "200", "300", &nm, 185200),  row("250", "500", "750", &nm, 463000),
};

// The metre values of the feet rows are rounded to whole metres: 200 ft is 60.96 m and is stored
// as 61. From the eighth row on it matches the table above.
const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarNM_FT = {
    row("10", "20", "30", &ft, 3),          row("20", "40", "60", &ft, 6),
    row("50", "100", "150", &ft, 15),       row("100", "200", "300", &ft, 30),
    row("200", "400", "600", &ft, 61),      row("500", "1000", "1500", &ft, 152),
    row("1000", "2000", "3000", &ft, 305),  row("0.25", "0.5", "0.75", &nm, 463),
    row("0.5", "1", "1.5", &nm, 926),       row("1", "2", "3", &nm, 1852),
    row("2", "4", "6", &nm, 3704),          row("5", "10", "15", &nm, 9260),
    row("10", "20", "30", &nm, 18520),      row("15", "30", "45", &nm, 27780),
    row("25", "50", "75", &nm, 46300),      row("50", "100", "150", &nm, 92600),
    row("100", "200", "300", &nm, 185200),  row("250", "500", "750", &nm, 463000),
};

// The seven feet rows equal those of the nautical table; the statute-mile rows have their own
// steps, such as 20/40/60 and 150/300/450. Metres are rounded again: a quarter mile is 402.336 m,
// stored as 402.
const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarSM = {
    row("10", "20", "30", &ft, 3),          row("20", "40", "60", &ft, 6),
    row("50", "100", "150", &ft, 15),       row("100", "200", "300", &ft, 30),
    row("200", "400", "600", &ft, 61),      row("500", "1000", "1500", &ft, 152),
    row("1000", "2000", "3000", &ft, 305),  row("0.25", "0.5", "0.75", &sm, 402),
    row("0.5", "1", "1.5", &sm, 805),       row("1", "2", "3", &sm, 1609),
    row("2", "4", "6", &sm, 3219),          row("5", "10", "15", &sm, 8047),
    row("10", "20", "30", &sm, 16093),      row("20", "40", "60", &sm, 32187),
    row("50", "100", "150", &sm, 80467),    row("100", "200", "300", &sm, 160934),
    row("150", "300", "450", &sm, 241402),  row("250", "500", "750", &sm, 402336),
};

namespace {

// The heading line setting ("SNHL"), refreshed by every boat drawing; read
// from other threads through T_NAV_bHeadingLine.
std::atomic<BOOLEAN> s_bHeadingLine{FALSE};

constexpr S32 kMercatorHalfTurn = MERCATOR_HALF_TURN;
constexpr S32 kMercatorFullTurn = MERCATOR_FULL_TURN;
// The heading line's colour.
constexpr COLOR kHeadingLineColor = 0x9192;
// Statute miles to nautical miles.
constexpr double kStatuteToNautical = 0.86897624190065;
constexpr double kPi = 3.14159265358979323846;

// The id is a four-character literal plus its terminator, which the array type enforces at compile
// time. The fallback is returned whenever the fetch reports failure, whatever it may have left in
// v.
U32 fetch_u32(const char (&id)[5], U32 fallback) {
  U32 v = fallback;
  return H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
S32 fetch_s32(const char (&id)[5], S32 fallback) {
  S32 v = fallback;
  return H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
float fetch_float(const char (&id)[5], float fallback) {
  float v = fallback;
  return H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
BOOLEAN fetch_bool(const char (&id)[5], BOOLEAN fallback) {
  BOOLEAN v = fallback;
  return H_DATABASE_bFetchBoolean(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}

// Gives 0 while no colour table is set. The entry is not range-checked, so callers pass only
// indexes that the table has.
COLOR table_color(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }

// An offset from the pane centre, x taken the short way round the world.
POINT offset_from_centre(const NAV_VIEW_INFO* pNVI, POINT pt) {
  // Both positions must lie within one turn of the world, because a single correction is applied
  // below.
  POINT d{pt.x - pNVI->ptCenterMM.x, pt.y - pNVI->ptCenterMM.y};
  // With H as half a turn, a boat at H - 100 and a centre at -H + 200 differ by 2H - 300; taking
  // off the full turn leaves -300, a short step to the west across the date line.
  if (d.x > kMercatorHalfTurn) d.x -= kMercatorFullTurn;
  if (d.x < -kMercatorHalfTurn) d.x += kMercatorFullTurn;
  return d;
}

// Expects an offset from the pane centre, not a chart position, so offset_from_centre comes first.
// The conversion rewrites its argument, which is why the point is taken by value.
POINT to_pixel(const NAV_VIEW_INFO* pNVI, POINT offset) {
  U_NAV_vConvertMMToPixel(&offset, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return offset;
}

// (n x sin a + 0x8000) >> 16 with the integer sine of whole degrees.
S32 scaled_sin(S64 n, S32 degrees) { return static_cast<S32>((n * U_NAV_nIntSin(degrees) + 0x8000) >> 16); }
// The integer sine and cosine are scaled by 65536; adding 0x8000 before the shift rounds to the
// nearest pixel. The product is 64 bits wide so that long vectors do not overflow.
S32 scaled_cos(S64 n, S32 degrees) { return static_cast<S32>((n * U_NAV_nIntCos(degrees) + 0x8000) >> 16); }

// Measuring and drawing both take their font from here; if they differed, right-aligned labels
// would no longer end at their mark.
const FONT_DEF* font14() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// Ice-fishing mode ("SICE").
bool in_ice_mode() { return fetch_bool("SICE", FALSE) != FALSE; }

// Besides being drawn, this icon's height serves as the boat's length when the start of the course
// marks and of the heading line is worked out.
const ICON& stationary_icon() { return in_ice_mode() ? Ice_icon_stationary : boat_icon_stationary; }

// A text of the course marks: widened in a Unicode language, drawn in the
// text colour with the 14-point font when its anchor lies in the clip
// rectangle; `rightAligned` puts its end at x.
struct MARK_TEXT {
  // Twice the 32 bytes that are filled at first: 31 characters and a terminator still fit after
  // each has grown to two bytes.
  char text[64];
};

MARK_TEXT widened(const char* s) {
  MARK_TEXT t{};
  std::snprintf(t.text, 32, "%s", s);
  U_WSTRING_vReplaceNarrowWithWide(t.text);
  return t;
}

S32 text_width(const MARK_TEXT& t) {
  return static_cast<S32>(G_STRING_u32GetWidth(font14(), reinterpret_cast<const BYTE*>(t.text)));
}

void put_text(BITMAP* b, COLOR colour, S32 x, S32 y, const MARK_TEXT& t) {
  // Only the anchor point is tested, with the right and top edges excluded. A label whose anchor
  // is outside is dropped whole.
  if (x < b->s32ClipLeft || x >= b->s32ClipRight || y < b->s32ClipBottom || y >= b->s32ClipTop) return;
  POINT at{x, y};
  G_STRING_vPut(b, colour, &at, font14(), reinterpret_cast<const BYTE*>(t.text));
}

// The factor turns statute miles, the unit of the distance table, into the unit named by the text.
struct UNIT_CHOICE {
  const ARRAY_OF_STRING_PTRS* text;
  double factor;
};

// The unit of the mark labels by "SUDS"; `small` is a mark distance below
// half a mile.
UNIT_CHOICE mark_unit(bool small) {
  U32 suds = 0;
  BOOLEAN valid = FALSE;
  // Unlike the fetch helpers, this also asks for the valid flag. A missing or invalid setting
  // gives the text "Unknown" with factor 1, so the numbers remain statute miles.
  if (H_DATABASE_bFetchU32(FOURCC("SUDS"), &suds, &valid, nullptr) == FALSE || valid == FALSE) {
    return {&Unknown, 1.0};
  }
  switch (suds) {
    case 2:
      return small ? UNIT_CHOICE{&ft, 5280.0} : UNIT_CHOICE{&sm, 1.0};
    case 3:
    case U_NAUT_MILES_FT:
      return small ? UNIT_CHOICE{&ft, 5280.0} : UNIT_CHOICE{&nm, 0.8689763};
    case U_NAUT_MILES_M:
      return small ? UNIT_CHOICE{&m, 1609.3472} : UNIT_CHOICE{&nm, 0.8689763};
    case U_KM:
      return small ? UNIT_CHOICE{&m, 1609.3472} : UNIT_CHOICE{&km, 1.6093472};
    default:
      return {&Unknown, 1.0};
  }
}

// Marks are drawn for a boat off the screen only when its heading points
// into the view, between the bearings to two corners of the pane.
bool heading_points_into_view(const NAV_VIEW_INFO* pNVI) {
  const S64 dx = S64{pNVI->nPixelsPerMMM} * 400 / 1000;
  const S64 dy = S64{pNVI->nPixelsPerMMM} * 240 / 1000;
  const double h = pNVI->fBoatHeading;
  S64 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Each quadrant takes the two corners that bound the view for a boat approaching on that
  // heading. Going north-east these are the top left and the bottom right; p1 is the one met first
  // when turning clockwise.
  if (h <= 90) {
    x1 = -dx, y1 = dy, x2 = dx, y2 = -dy;
  } else if (h <= 180) {
    x1 = dx, y1 = dy, x2 = -dx, y2 = -dy;
  } else if (h < 270) {
    x1 = dx, y1 = -dy, x2 = -dx, y2 = dy;
  } else {
    x1 = -dx, y1 = -dy, x2 = dx, y2 = dy;
  }
  const POINT p1{static_cast<S32>(pNVI->ptCenterMM.x + x1), static_cast<S32>(pNVI->ptCenterMM.y + y1)};
  const POINT p2{static_cast<S32>(pNVI->ptCenterMM.x + x2), static_cast<S32>(pNVI->ptCenterMM.y + y2)};
  DOUBLE r1 = 0, r2 = 0;
  nv_RouteAngle(&pNVI->ptBoatMM, &p1, &r1);
  nv_RouteAngle(&pNVI->ptBoatMM, &p2, &r2);
  // When the second bearing is not the larger one, the sector crosses north and the test becomes
  // an either-or: between 350 and 20 degrees, a heading of 5 passes through h < r2.
  if (r2 > r1) return r1 < h && h < r2;
  return h > r1 || h < r2;
}

// The kit's pen line of width 2 from `from` to the point n/4 pixels along
// the heading a (whole degrees).
void kit_vector(NAV_VIEW_INFO* pNVI, COLOR colour, POINT from, POINT boat, S64 n, S32 a) {
  // The end point is measured from the boat even when the pen starts elsewhere, so a start ahead
  // of the icon does not lengthen the line. Example: n = 800 ends 200 pixels from the boat.
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, GR_DIRECT_COLOR | colour);
  gr_SetDrawingTool(gc, 1);
  gr_SetPixelSize(gc, 2);
  gr_SetAbsPenPos(gc, from.x, from.y);
  gr_DrawAbsLine(gc, boat.x + scaled_sin(n * 3, a) / 12, boat.y + scaled_cos(n * 3, a) / 12);
  // Back to tool 0 and size 1; the cursor line to a boat outside the pane sets neither and would
  // otherwise inherit the wide pen.
  gr_SetDrawingTool(gc, 0);
  gr_SetPixelSize(gc, 1);
}

// The COG/SOG marks: five distance marks along the heading with the time to
// reach each, and the projection line through them.
void render_cog_sog(NAV_VIEW_INFO* pNVI, POINT boat, float fRelHeading, float fSpeed, COLOR text, COLOR projection) {
  // The scale is about to index the distance table, so a scale outside it draws no marks.
  if (pNVI->nChartScale < 0 || pNVI->nChartScale >= static_cast<S32>(s_cfDistanceTable.size())) return;
  const double D = s_cfDistanceTable[static_cast<size_t>(pNVI->nChartScale)];
  if ((boat.x < 0 || boat.x > SCREEN_PIXELS_WIDE || boat.y < 0 || boat.y > SCREEN_PIXELS_HIGH) &&
      !heading_points_into_view(pNVI)) {
    return;
  }
  BITMAP* b = pNVI->pBitmap;
  const S32 B = static_cast<S32>(G_ICON_u32GetHeight(&stationary_icon()));
  const S32 a = static_cast<S32>(std::lrintf(fRelHeading));
  // The starting point lies one icon height ahead of the boat, so the line and the unit label stay
  // clear of the icon.
  const POINT W{boat.x + scaled_sin(B, a), boat.y + scaled_cos(B, a)};
  // The unit follows the spacing, not each mark's distance, so all marks share one unit. At 1550
  // feet the fourth mark reads 6200 ft although it is more than a mile away.
  const UNIT_CHOICE unit = mark_unit(D < 0.5);
  // The direction 90 degrees to the left of the course on the screen; s and c are its x and y
  // parts. Heading north on an unrotated chart gives s = -1, c = 0, so T1 is the right end of a
  // mark and T2 the left.
  const double g = (pNVI->fBoatHeading - 90.0) * kPi / 180.0 - pNVI->RotContext.AngleRad;
  const double s = std::sin(g), c = std::cos(g);
  // Heading south swaps the ends of the marks on the screen. This flag swaps the labels too, so
  // times stay on the right and distances on the left.
  const bool southbound = fetch_u32("SCOR", 0) == 0 && pNVI->fBoatHeading > 90 && pNVI->fBoatHeading < 270;
  const MARK_TEXT blank = widened(" ");
  const MARK_TEXT unitText = widened((*unit.text)[nCurrentLanguage() % LANGUAGE_COUNT]);

  for (int i = 0; i <= 4; ++i) {
    const double P = i * D;
    char buf[32];
    if (fSpeed > 0) {
      // Miles to metres, divided by metres per second, then to minutes: 1 mile at 5 m/s is
      // 1609.344 / 5 / 60, shown as "5.4". The speed test above keeps zero out of the division.
      const double t = P * 5280 * 0.3048 / fSpeed / 60;
      if (t < 1400) {
        std::snprintf(buf, sizeof buf, "%.1f", t);
      } else {
        std::snprintf(buf, sizeof buf, ">1 Day");
      }
    } else {
      std::snprintf(buf, sizeof buf, "%.1f", 0.0);
    }
    const MARK_TEXT timeText = widened(buf);

    // The first pass draws no mark across the course: it only puts the unit at the start of the
    // line, with a blank where the others have their time.
    if (i == 0) {
      const S32 t1x = static_cast<S32>(W.x - 18 * s), t1y = static_cast<S32>(W.y - 18 * c);
      const S32 t2x = static_cast<S32>(W.x + 18 * s), t2y = static_cast<S32>(W.y + 18 * c);
      const S32 w = text_width(unitText);
      if (southbound) {
        put_text(b, text, t2x, t2y - 9, blank);
        put_text(b, text, static_cast<S32>(W.x - 9 * s) - w, t1y - 9, unitText);
      } else {
        put_text(b, text, t1x, t1y - 9, blank);
        put_text(b, text, t2x - w, t2y - 9, unitText);
      }
      continue;
    }

    POINT M{};
    // The mark is placed on the chart from the true heading and then converted like any other
    // position, so it follows the projection and the rotation. The distance goes in as nautical
    // miles: 6 statute miles become about 5.21.
    nv_PolarToGeographic(pNVI->ptBoatMM,
                         POLAR{static_cast<FLOAT>(P * kStatuteToNautical), static_cast<FLOAT>(pNVI->fBoatHeading)}, &M);
    const POINT mp = to_pixel(pNVI, offset_from_centre(pNVI, M));
    POINT T1{static_cast<S32>(mp.x - 18 * s), static_cast<S32>(mp.y - 18 * c)};
    POINT T2{static_cast<S32>(mp.x + 18 * s), static_cast<S32>(mp.y + 18 * c)};
    if (i == 1) {
      const double d = std::hypot(static_cast<double>(mp.x - boat.x), static_cast<double>(mp.y - boat.y));
      // One line serves all four marks. With the first mark d pixels away, n = 16d gives a length
      // of 4d, which reaches the fourth: 50 pixels give n = 800 and a line of 200.
      kit_vector(pNVI, projection, W, boat, static_cast<S64>(d * 16), a);
    }
    G_LINE_vDraw(b, projection, &T1, &T2);
    // A second line, moved by one pixel at each end in opposite directions, thickens the mark.
    POINT U1{T1.x, T1.y - 1}, U2{T2.x, T2.y + 1};
    G_LINE_vDraw(b, projection, &U1, &U2);

    const double value = unit.factor * P;
    // One decimal below 10, whole numbers from there on: 0.87 is shown as "0.9", 60 as "60".
    std::snprintf(buf, sizeof buf, value < 10 ? "%.1f" : "%.0f", value);
    const MARK_TEXT distText = widened(buf);
    const S32 w = text_width(distText);
    if (southbound) {
      put_text(b, text, T2.x, T2.y - 9, timeText);
      put_text(b, text, T1.x - 2 - w, T1.y - 9, distText);
    } else {
      put_text(b, text, T1.x + 2, T1.y - 10, timeText);
      put_text(b, text, T2.x - w - 2, T2.y - 8, distText);
    }
  }
}

void render_projection(NAV_VIEW_INFO* pNVI, POINT boat, float fRelHeading, S32 step, float fSpeed, COLOR text) {
  // A missing setting counts as hidden, and any style without a case below draws nothing either.
  const U32 style = fetch_u32("SCCP", COURSE_PROJECTION_HIDDEN);
  const COLOR projection = table_color(39);
  BITMAP* b = pNVI->pBitmap;
  switch (style) {
    case COURSE_PROJECTION_STANDARD: {
      // Turns a compass step into an angle counted from east against the clock: step 0 (north)
      // gives 90 and an end point 175 pixels above the boat, step 9 (east) gives 0. Step 35 gives
      // -260, so negative angles reach the integer sine and cosine.
      const S32 angle = (9 - step) * 10;
      POINT E{boat.x + static_cast<S32>((175 * S64{U_NAV_nIntCos(angle)}) / 65536),
              boat.y + static_cast<S32>((175 * S64{U_NAV_nIntSin(angle)}) / 65536)};
      POINT from{boat.x - 1, boat.y};
      G_LINE_vDraw(b, projection, &from, &E);
      G_CIRCLE_vDrawFilled(b, projection, &E, 5);
      POINT from2 = boat;
      POINT E2{E.x + 1, E.y};
      // The same line one pixel to the right makes it two pixels wide; the disc is then drawn
      // again so that it covers the end of this line as well.
      G_LINE_vDraw(b, projection, &from2, &E2);
      G_CIRCLE_vDrawFilled(b, projection, &E, 5);
      break;
    }
    case COURSE_PROJECTION_SINGLE_VECTOR: {
      const S32 a = static_cast<S32>(std::lrintf(fRelHeading));
      const S32 width = b->s32ClipLeft == 0 ? pNVI->nWindowWidth - 160 : pNVI->nWindowWidth;
      // Ten times the smaller extent means 2.5 times that many pixels after the division by 4. An
      // 800 x 480 window with the clip starting at 0 gives min(640, 432) = 432 and a line of 1080
      // pixels, longer than the window's diagonal.
      const S64 N = S64{std::min(width, pNVI->nWindowHeight * 9 / 10)} * 10;
      kit_vector(pNVI, projection, boat, boat, N, a);
      break;
    }
    case COURSE_PROJECTION_COG_SOG:
      render_cog_sog(pNVI, boat, fRelHeading, fSpeed, text, projection);
      break;
    default:
      break;
  }
}

float relative_to_chart(float heading, S32 nChartRotation) {
  if (!std::isfinite(heading)) return 0.0f;  // a heading that is not a number counts as north
  if (nChartRotation == 0) return heading;
  // Adding 360 before the remainder keeps the result from going negative: heading 10 on a chart
  // turned by 30 gives 340.
  return static_cast<float>(std::fmod(static_cast<double>(heading) - nChartRotation + 360.0, 360.0));
}

// The icon step 0 to 35: the heading rounded to the nearest 10 degrees.
S32 icon_step(float heading) { return static_cast<S32>(std::fmod(static_cast<double>(heading) + 365.0, 360.0) * 0.1); }

}  // namespace

// The value of the last drawing that got as far as reading the setting. It is FALSE before that,
// and it does not change while the boat is outside the pane's extent.
BOOLEAN T_NAV_bHeadingLine() { return s_bHeadingLine.load(); }

void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI) {
  // The scale must be positive because it divides the clip extent below.
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE) return;
  BITMAP* b = pNVI->pBitmap;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const COLOR text = fetch_u32("SPAL", 0) == 1 ? table_color(32) : table_color(35);
  const POINT offset = offset_from_centre(pNVI, pNVI->ptBoatMM);
  // The extent in chart units shrinks as the scale grows; 0x32000000 is 800 x 2^20, so a scale of
  // 2^20 gives 800.
  const S32 L = 0x32000000 / pNVI->nPixelsPerMMM;

  if (offset.x <= -L || offset.x >= L || offset.y <= -L || offset.y >= L) {
    // Only the line from the cursor towards the boat, cut at the pane's edge.
    if (pNVI->bCursorActive == FALSE) return;
    POINT p0{0, 0}, p1 = offset;
    // Cut in chart units before the conversion, so that a boat half a world away does not produce
    // huge pixel coordinates.
    U_NAV_vClipLineToBox(&p0, &p1, -L, L);
    const POINT end = to_pixel(pNVI, p1);
    gr_SetColor(gc, GR_DIRECT_COLOR | text);
    gr_SetAbsPenPos(gc, pNVI->CenterOffset.x, pNVI->CenterOffset.y);
    gr_DrawAbsLine(gc, end.x, end.y);
    return;
  }

  const POINT boat = to_pixel(pNVI, offset);
  // Drawn before the icon, which then covers the end of the line at the boat.
  if (pNVI->bCursorActive != FALSE) {
    gr_SetColor(gc, GR_DIRECT_COLOR | text);
    gr_SetDrawingTool(gc, 1);
    gr_SetPixelSize(gc, 3);
    gr_SetAbsPenPos(gc, boat.x, boat.y);
    gr_DrawAbsLine(gc, pNVI->CenterOffset.x, pNVI->CenterOffset.y);
    gr_SetDrawingTool(gc, 0);
    gr_SetPixelSize(gc, 1);
  }

  const float fSpeed = fetch_float("ISOG", 0.0f);
  const U32 gpsType = fetch_u32("GPSC", 0);
  const float fSensorHeading = fetch_float("IHDC", 0.0f);
  // If the setting cannot be read, the last known value is kept instead of switching the line off.
  s_bHeadingLine.store(fetch_bool("SNHL", s_bHeadingLine.load()));
  const BOOLEAN connected = fetch_bool("IPCD", FALSE);
  // With either of these the icon can be turned by the heading sensor even when the boat lies
  // still.
  const bool sensor = gpsType == GPS_TYPE_COMPASS || connected != FALSE;
  const bool noFix = T_CHART_bGPSNoFix() != FALSE;

  // Too slow for a direction and no sensor: the icon stands upright, and the return skips both the
  // projection and the heading line.
  if (fSpeed < BOAT_STATIONARY_SPEED && !sensor) {
    const ICON* icon = noFix ? &boat_icon_no_gps : &stationary_icon();
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(icon)), h = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const POINT at{boat.x - w / 2 - 1, boat.y - h / 2};
    G_ICON_vPut(b, icon, &at);
    return;
  }

  const float fBoat = relative_to_chart(pNVI->fBoatHeading, pNVI->nChartRotation);
  const float fSensor = relative_to_chart(fSensorHeading, pNVI->nChartRotation);
  const S32 boatStep = icon_step(fBoat);
  const S32 sensorStep = icon_step(fSensor);

  // The projection follows the boat's heading while the icon may follow the sensor, so the two can
  // point different ways. Drawing it first leaves the icon on top.
  if (fSpeed >= BOAT_STATIONARY_SPEED) render_projection(pNVI, boat, fBoat, boatStep, fSpeed, text);

  const S32 step = sensor ? sensorStep : boatStep;
  // The turn is counted against the compass: step 9 (east) becomes 270 degrees, step 0 a full
  // turn.
  const double angle = (36 - step) * 10 * kPi / 180.0;
  if (noFix) {
    const POINT centre{static_cast<S32>(G_ICON_u32GetWidth(&boat_icon_no_gps)) / 2,
                       static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_no_gps)) / 2};
    G_ICON_vPutRotatedAngle(b, &boat_icon_no_gps, &boat, &centre, angle);
  } else {
    const bool ice = in_ice_mode();
    const IMAGE32* image = nullptr;
    // Scales up to 13 take the full-size image, 14 to 21 the medium one and coarser scales the
    // small one.
    if (pNVI->nChartScale <= 13) {
      image = ice ? &boat_icon_ice_0 : &boat_icon_0;
    } else if (pNVI->nChartScale <= 21) {
      image = ice ? &boat_icon_ice_0_medium : &boat_icon_0_medium;
    } else {
      image = ice ? &boat_icon_ice_0_small : &boat_icon_0_small;
    }
    const POINT centre{image->s32Width / 2, image->s32Height / 2};
    G_IMAGE32_vPutRotated(b, image, &boat, &centre, angle);
  }

  if (s_bHeadingLine.load() == 1 && sensor) {
    const S32 B = static_cast<S32>(G_ICON_u32GetHeight(&stationary_icon()));
    // The line uses whole degrees while the icon moves in steps of ten: at heading 47 the line
    // runs at 47 and the icon stands at 50.
    const S32 a = static_cast<S32>(std::lrintf(fSensor));
    POINT S{boat.x + scaled_sin(B / 2, a), boat.y + scaled_cos(B / 2, a)};
    // The line is as long as the distance from the boat to the corner at the screen's full width
    // and height. The squares are computed in 64 bits.
    const S64 D = static_cast<S64>(std::sqrt(static_cast<double>(S64{SCREEN_PIXELS_WIDE - boat.x} * (SCREEN_PIXELS_WIDE - boat.x) +
                                                                 S64{SCREEN_PIXELS_HIGH - boat.y} * (SCREEN_PIXELS_HIGH - boat.y))));
    POINT E{S.x + scaled_sin(D, a), S.y + scaled_cos(D, a)};
    G_LINE_vDraw(b, kHeadingLineColor, &S, &E);
    POINT S1{S.x, S.y - 1}, E1{E.x, E.y - 1};
    G_LINE_vDraw(b, kHeadingLineColor, &S1, &E1);
  }
}

void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  BITMAP* b = pNVI->pBitmap;
  const S32 boxW = static_cast<S32>(G_ICON_u32GetWidth(&NupBox)), boxH = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 arrowW = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
  const S32 arrowH = static_cast<S32>(G_ICON_u32GetHeight(&NupArrow));
  const S32 cvew = fetch_s32("CVEW", -2);
  // A stored view of -3 stands for the current view, which is then asked for; other values are
  // used as they are.
  const S32 view = cvew == -3 ? static_cast<S32>(U_VIEW_eCurrentView()) : cvew;
  POINT box{pNVI->nWindowWidth + b->s32ClipLeft - 10 - boxW - arrowW / 2, b->s32ClipBottom + 25};
  if (cvew == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY) box.x -= b->s32ClipLeft;
  if (view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY || view == CHART_INSTRUMENT_VIEW_PRIORITY) box.y += 86;
  G_ICON_vPut(b, &NupBox, &box);
  const POINT arrow{box.x + boxW - 4, box.y + 1 + boxH - arrowH / 2 + std::abs(boxH - arrowH) / 2};
  const POINT centre{arrowW / 2, arrowH / 2};
  // The pane's rotation is passed on unrounded, so the arrow is not tied to the ten-degree steps
  // of the boat icon.
  G_ICON_vPutRotatedAngle(b, &NupArrow, &arrow, &centre, pNVI->RotContext.AngleRad);
}

const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale) {
  // Callers have asked for scales outside the tables (the rings and grids
  // ask for two finer than the chart's): no row then.
  if (nChartScale < CHART_SCALE_FINEST || nChartScale > CHART_SCALE_COARSEST) return nullptr;
  const size_t row = static_cast<size_t>(nChartScale - CHART_SCALE_FINEST);
  switch (H_DATABASE_CurrentUnits(D_DISTANCE)) {
    case U_NAUT_MILES_FT:
      return &ScaleBarNM_FT[row];
    case U_NAUT_MILES_M:
      return &ScaleBarNM_M[row];
    case U_KM:
      return &ScaleBarKM[row];
    // Any unit without a case of its own falls back to statute miles and feet.
    default:
      return &ScaleBarSM[row];
  }
}

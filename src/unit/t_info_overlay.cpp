// Overlay stacks: in the readout mode "Overlay" the readouts are outlined
// values written onto the picture in the lower-left corner of the pane, in a
// fixed order that the user does not choose. Each stack moves an anchor up
// (down in the radar view) by a fixed step after every line it draws; a line
// whose value is missing or invalid is left out and the anchor stays.
#include <atomic>
#include <cmath>
#include <cstring>

#include "assets/images.h"
#include "navdata/u_convert.h"
#include "text/phrases.h"
#include "ui/t_view_capture.h"
#include "unit/t_info_draw.h"
#include "unit/unit_hooks.h"

using namespace t_info_draw;

namespace {

// Atomic because a test may set it while another thread draws. The drawing functions load it once
// into a local, so the pointer they test is the one they call.
std::atomic<T_INFO_TEXT_PROBE> s_probe{nullptr};

// Sizes of the stacks.
constexpr U32 kDepthSize = 62;
// These are nominal sizes for T_INFO_pFont. The anchor steps in the stacks are fixed numbers
// chosen separately, so a change of size here does not move the lines apart.
constexpr U32 kValueSize = 44;
constexpr U32 kTimeSize = 32;
constexpr U32 kSmallTenthsSize = 32;
constexpr U32 kUnitsSize = 21;

// Both members are finished colour values, not colour-table entries, and can go to the drawing
// calls as they are.
struct Colours {
  COLOR text;
  COLOR outline;
};

Colours stack_colours(LAYER_ID view) {
  U32 outline = 0;
  const U32 c = T_INFO_u32GetDataBoxOverlayColor(view, &outline);
  return {static_cast<COLOR>(c), static_cast<COLOR>(outline)};
}

// The live item a readout descriptor names ("BDEP" names "IDEP").
bool live_value(FOURCHARID descriptor, float* v) {
  // The stacks follow a descriptor to its live item instead of naming that item directly. The
  // descriptor must be of the type that names an item and must not be 0, and the live value must
  // be flagged valid; otherwise the line is left out.
  U32 live = 0;
  DB_ATTRIBUTES extra{};
  if (H_DATABASE_bFetchU32(descriptor, &live, nullptr, &extra) == FALSE) return false;
  if (extra.DataType != D_FCID || live == 0) return false;
  return float_valid(live, v);
}

// One line: the value's integer part, its tenths by "SFMT" (large: the value
// size; small: nSmallTenths; otherwise none), then the units.
void number_line(BITMAP* b, POINT at, const char* number, U32 valueSize, U32 smallTenths, const char* units,
                 const Colours& c) {
  // The anchor arrives by value. Its x advances from part to part within this line, while the
  // caller's anchor keeps the left margin for the next line.
  char integer[kTextBytes] = {};
  char tenths[kTextBytes] = {};
  const char* point = std::strchr(number, '.');
  // The number is plain ASCII and is cut at the point: "12.3" gives "12" and ".3". A text without
  // a point, such as "---" or a whole percentage, is taken entirely as the integer part.
  const size_t n = point != nullptr ? static_cast<size_t>(point - number) : std::strlen(number);
  char narrow[kTextBytes] = {};
  // The copy stops one byte short of the buffer, and the zeros from the initialisation end the
  // text.
  std::memcpy(narrow, number, n < sizeof narrow - 1 ? n : sizeof narrow - 1);
  to_lang(integer, narrow);
  text_outlined(b, integer, valueSize, &at, c.text, c.outline);
  if (point != nullptr) {
    const U32 format = setting(FOURCC("SFMT"), SMALL_TENTHS);
    to_lang(tenths, point);
    // Any other format draws neither, and the integer part is then cut rather than rounded: 12.9
    // shows as 12.
    if (format == LARGE_TENTHS) text_outlined(b, tenths, valueSize, &at, c.text, c.outline);
    if (format == SMALL_TENTHS) text_outlined(b, tenths, smallTenths, &at, c.text, c.outline);
  }
  if (units != nullptr) text_outlined(b, units, kUnitsSize, &at, c.text, c.outline);
}

// A fixed ASCII unit text in the language's form, kept per call.
struct Units {
  // The text is held inside the object, so returning it by value is sound. When get() is called on
  // a temporary, as in heading_line(), the pointer lasts until the end of that full expression,
  // which covers the drawing call.
  char text[kTextBytes] = {};
  const char* get() const { return text; }
};

Units fixed(const char* ascii) {
  Units u;
  to_lang(u.text, ascii);
  return u;
}

Units phrase_units(const ARRAY_OF_STRING_PTRS& p) {
  Units u;
  const char* s = phrase(p);
  // Phrases are stored in the language's form already, so they are copied and not converted as
  // fixed() does. A null phrase gives an empty unit text.
  if (s == nullptr) return u;
  if (wide()) {
    U_WSTRING_vw_strncpy(u.text, s, sizeof u.text - 2, TRUE);
  } else {
    std::snprintf(u.text, sizeof u.text, "%s", s);
  }
  return u;
}

// ---- Quantities in the user's units ----
bool temperature(FOURCHARID id, bool descriptor, double* v, Units* u) {
  // With descriptor set, the id names a readout descriptor and is followed to its live item;
  // without it, the id is the live item itself, as the trolling probe uses it. The outputs are
  // written only on success, which is why callers can reuse one pair of variables.
  float f = 0;
  if (!(descriptor ? live_value(id, &f) : float_valid(id, &f))) return false;
  // Any setting other than Fahrenheit, including a missing one, gives Celsius. The number and its
  // unit text come from the same decision, so they cannot disagree.
  const bool fahrenheit = setting(FOURCC("SUTE"), U_CELSIUS) == U_FAHRENHEIT;
  *v = dConvertFromInternal(f, D_TEMPERATURE, fahrenheit ? U_FAHRENHEIT : U_CELSIUS);
  *u = phrase_units(fahrenheit ? Degrees_F : Degrees_C);
  return true;
}

bool speed(FOURCHARID id, bool descriptor, double* v, Units* u) {
  float f = 0;
  if (!(descriptor ? live_value(id, &f) : float_valid(id, &f))) return false;
  const U32 s = setting(FOURCC("SUSP"), U_MPH);
  // A stored unit that is neither knots nor kph falls back to mph, so an unexpected setting still
  // gives a matching number and label.
  const UNIT_TYPE unit = s == U_KNOTS ? U_KNOTS : s == U_KPH ? U_KPH : U_MPH;
  *v = dConvertFromInternal(f, D_SPEED, unit);
  *u = fixed(unit == U_KNOTS ? "kts" : unit == U_KPH ? "kph" : "mph");
  return true;
}

bool depth(FOURCHARID id, bool descriptor, double* v, Units* u, bool radar) {
  float f = 0;
  if (!(descriptor ? live_value(id, &f) : float_valid(id, &f))) return false;
  const U32 s = setting(FOURCC("SUDP"), U_METRES);
  // Unknown settings fall back to metres. The radar flag changes only the label for fathoms, not
  // the conversion.
  const UNIT_TYPE unit = s == U_FEET ? U_FEET : s == U_FATHOMS ? U_FATHOMS : U_METRES;
  *v = dConvertFromInternal(f, D_DEPTH, unit);
  *u = fixed(unit == U_FEET ? "ft" : unit == U_FATHOMS ? (radar ? "Fathoms" : "fthm") : "m");
  return true;
}

bool distance_to_go(double* v, Units* u) {
  float f = 0;
  // The distance is read from its live item directly, without a descriptor. It is valid only if
  // the database says so, and callers ask for it only while navigating.
  if (!float_valid(FOURCC("IDTG"), &f)) return false;
  const U32 s = setting(FOURCC("SUDS"), U_STAT_MILES);
  const UNIT_TYPE unit = s == U_NAUT_MILES ? U_NAUT_MILES : s == U_KM ? U_KM : U_STAT_MILES;
  *v = dConvertFromInternal(f, D_DISTANCE, unit);
  *u = fixed(unit == U_NAUT_MILES ? "nm" : unit == U_KM ? "km" : "sm");
  return true;
}

void value_line(BITMAP* b, POINT at, double v, U32 size, const Units& u, const Colours& c) {
  char number[kTextBytes] = {};
  // One decimal is always printed here; whether it is shown, and how large, is decided in
  // number_line() by the user's setting. The rounding is done at this point, so 9.96 becomes
  // "10.0" before it is split.
  std::snprintf(number, sizeof number, "%0.1f", v);
  number_line(b, at, number, size, kSmallTenthsSize, u.get(), c);
}

// The course over ground, whole degrees; magnetic without a variation is
// "---".
bool heading_line(BITMAP* b, POINT at, const Colours& c) {
  float f = 0;
  if (!live_value(FOURCC("BHDG"), &f)) return false;
  double v = f;
  char number[kTextBytes] = {};
  if (setting(FOURCC("SUHD"), U_DEG_TRUE) == U_DEG_MAGNETIC) {
    float variation = 0;
    // Only a failed fetch counts as no variation, because the validity flag is not requested. The
    // dashes still make a line, so the function returns true and the caller moves its anchor.
    if (H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) == FALSE) {
      std::snprintf(number, sizeof number, "---");
    } else {
      // Adding 360 before the remainder keeps the result from going negative: a course of 5 with a
      // variation of 10 gives 355, and 350 with -15 gives 5.
      v = std::fmod(v + 360.0 - variation, 360.0);
    }
    // The dashes from above must not be overwritten, hence the test for an empty text. From 359.5
    // upwards rounding would print 360, so 0 is used instead.
    if (number[0] == '\0') std::snprintf(number, sizeof number, "%0.0f", v >= 359.5 ? 0.0 : v);
    number_line(b, at, number, kValueSize, kSmallTenthsSize, phrase_units(Degrees_M).get(), c);
    return true;
  }
  std::snprintf(number, sizeof number, "%0.0f", v >= 359.5 ? 0.0 : v);
  number_line(b, at, number, kValueSize, kSmallTenthsSize, phrase_units(Degrees_T).get(), c);
  return true;
}

bool clock_line(BITMAP* b, POINT at, U32 size, const Colours& c) {
  U32 t = 0;
  // A missing or invalid clock draws nothing and returns false, which leaves the caller's anchor
  // where it was.
  if (!u32_valid(FOURCC("IDTM"), &t)) return false;
  char clock[kTextBytes] = {};
  T_INFO_vFormatClock(static_cast<time_t>(t), clock);
  text_outlined(b, clock, size, &at, c.text, c.outline);
  return true;
}

S32 chirp_base(S32 base, S32 extra) {
  // The part of the label font's height beyond its ascender lifts the stack clear of the chirp
  // label. With a height of 20 and an ascender of 16, a base of 12 and an extra of 4 give 20.
  const FONT_DEF* f17 = T_INFO_pFont(17);
  return base + static_cast<S32>(G_FONTS_u32GetHeight(f17)) - static_cast<S32>(G_FONTS_u32GetAscenderHeight(f17)) +
         extra;
}

// The stacks start above the bars along the bottom edge (the man-overboard
// bar, the status message's banner), which would hide their lowest line, the
// clock.
S32 bar_height() { return static_cast<S32>(T_VIEW_u32BottomBarsHeight()); }

bool sonar_palette_dark(U32 lastDark) {
  // Palette 18 is left out on purpose of the ranges, and the caller sets the upper end: palette 20
  // counts for the stacks, which pass 22, but not for the probe readings, which pass 19. A missing
  // setting reads as 0 and gives false.
  const U32 p = setting(FOURCC("SSPL"), 0);
  return (p >= 8 && p <= 17) || (p >= 19 && p <= lastDark);
}

// The clock is left out in a few views, and in the chart views while
// navigating.
bool time_shown(LAYER_ID view, const S32 (&hidden)[3]) {
  if (among(view, hidden)) return false;
  // Outside the chart views navigation has no effect on the clock.
  return !(navigating() && among(view, kChartViews));
}

}  // namespace

// ---- Shared helpers ----
namespace t_info_draw {

U32 width(const char* txt, U32 size) {
  const FONT_DEF* f = T_INFO_pFont(size);
  // A missing font also measures 0, so callers can subtract the result without a test of their
  // own.
  if (f == nullptr || txt == nullptr) return 0;
  return G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(txt));
}

void text(BITMAP* b, const char* txt, U32 size, POINT* at, COLOR color) {
  const FONT_DEF* f = T_INFO_pFont(size);
  if (b == nullptr || f == nullptr || txt == nullptr || at == nullptr) return;
  // The report comes before the drawing because drawing moves the anchor; the probe thus sees
  // where the text starts.
  if (T_INFO_TEXT_PROBE p = s_probe.load()) p(txt, size, at->x, at->y, color);
  G_STRING_vPut(b, color, at, f, reinterpret_cast<const BYTE*>(txt));
}

void text_outlined(BITMAP* b, const char* txt, U32 size, POINT* at, COLOR color, COLOR outline) {
  const FONT_DEF* f = T_INFO_pFont(size);
  if (b == nullptr || f == nullptr || txt == nullptr || at == nullptr) return;
  // The outline colour is not passed to the probe, so a test sees the same kind of report for
  // outlined and plain texts.
  if (T_INFO_TEXT_PROBE p = s_probe.load()) p(txt, size, at->x, at->y, color);
  G_STRING_vPutWithOutline(b, color, at, f, reinterpret_cast<const BYTE*>(txt), outline);
}

}  // namespace t_info_draw

void T_INFO_vSetTextProbeForTests(T_INFO_TEXT_PROBE probe) { s_probe.store(probe); }

// ---- Colours ----
BOOLEAN T_INFO_bIsSonarPictureView(LAYER_ID eView) {
  // The common instrument body uses this list to choose a stack, and the ice stack uses it for the
  // moon line and the chirp label. A view added here changes all of these.
  static constexpr S32 kSonar[] = {21, 22, 24, 28, 29, 30, 32, 33, 38, 39, 52, 53, 54, 55, 59, 69, 70, 71, 72, 75};
  return among(eView, kSonar) ? TRUE : FALSE;
}

U32 T_INFO_u32GetDataBoxOverlayColor(LAYER_ID eView, U32* pu32ColorOutline) {
  static constexpr S32 k2D[] = {21, 26, 29, 31, 32, 33, 36, 39, 52, 69, 70, 72, 75};
  static constexpr S32 kSide[] = {24, 38, 54, 55};
  static constexpr S32 kDown[] = {28, 53};
  static constexpr S32 kChart[] = {40, 41, 42, 44, 46, 47, 48, 56, 57};
  // The plain pair is entry 32 for the text and entry 35 for the outline; swapped exchanges them.
  // A view in none of the lists keeps the plain pair.
  bool swapped = false;
  if (among(eView, k2D)) {
    swapped = sonar_palette_dark(22);
  } else if (among(eView, kSide)) {
    // In the side and down views, any scheme but 2 swaps the pair. A missing setting reads as 0
    // and therefore swaps as well.
    swapped = setting(FOURCC("SSSC"), 0) != 2;
  } else if (among(eView, kDown)) {
    swapped = setting(FOURCC("SDSC"), 0) != 2;
  } else if (among(eView, kChart)) {
    U32 palette = 0;
    const bool readable = H_DATABASE_bFetchU32(FOURCC("SPAL"), &palette, nullptr, nullptr) != FALSE;
    const U32 source = UNIT_hooks().T_CHART_u32SourceMode();
    // This branch returns a direct colour value instead of a table entry, so it has to store the
    // outline and leave early. If the palette cannot be read, is 1, or another chart source is in
    // use, the plain pair applies.
    if (readable && palette != 1 && (source == 0 || source == 4)) {
      if (pu32ColorOutline != nullptr) *pu32ColorOutline = entry(35);
      return 0x94B2;
    }
  } else if (eView == RADAR_VIEW_PRIORITY) {
    swapped = true;
  }
  if (pu32ColorOutline != nullptr) *pu32ColorOutline = entry(swapped ? 32 : 35);
  return entry(swapped ? 35 : 32);
}

U32 T_INFO_u32GetVelmaroOverlayColor(LAYER_ID eView, U32* pu32ColorOutline) {
  static constexpr S32 kViews[] = {21, 26, 29, 31, 52};
  // Fewer views and a shorter palette range apply than for the stacks, so the probe readings and a
  // stack in the same pane can differ in colour.
  const bool swapped = among(eView, kViews) && sonar_palette_dark(19);
  if (pu32ColorOutline != nullptr) *pu32ColorOutline = entry(swapped ? 32 : 35);
  return entry(swapped ? 35 : 32);
}

// ---- Stacks ----
void T_INFO_vDrawSonarDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  if (pBitmap == nullptr || T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  const Colours c = stack_colours(eView);
  // The start is 12, or higher with the chirp label on, plus the height of the bottom bars. With
  // neither, and every line present, the clock is at 12, temperature at 51, speed at 102 and depth
  // at 153. Without a temperature, speed drops to 51.
  POINT at{10, (T_INFO_bChirpLabelOn() != FALSE ? chirp_base(12, 4) : 12) + bar_height()};
  static constexpr S32 kNoClock[] = {36, 38, 39};
  if (time_shown(eView, kNoClock) && eView != 76 && eView != RADAR_VIEW_PRIORITY &&
      clock_line(pBitmap, at, kTimeSize, c)) {
    at.y += 39;
  }
  double v = 0;
  Units u;
  if (temperature(FOURCC("BTMP"), true, &v, &u)) {
    value_line(pBitmap, at, v, kValueSize, u, c);
    at.y += 51;
  }
  if (speed(FOURCC("BSPD"), true, &v, &u)) {
    value_line(pBitmap, at, v, kValueSize, u, c);
    at.y += 51;
  }
  // Depth is the last line and the largest, so no step has to follow it.
  if (depth(FOURCC("BDEP"), true, &v, &u, false)) value_line(pBitmap, at, v, kDepthSize, u, c);
}

namespace {

// The radar view's chart stack runs down from the top.
void radar_stack(BITMAP* b, const Colours& c) {
  const bool nav = navigating();
  // The stack starts lower when "ICAC" is valid and nonzero. From 408 with every line present,
  // depth is at 408, speed at 350 and the course at 292; then the distance follows at 233 while
  // navigating, or the clock at 246 otherwise.
  POINT at{10, nonzero_valid(FOURCC("ICAC")) ? 363 : 408};
  double v = 0;
  Units u;
  if (depth(FOURCC("BDEP"), true, &v, &u, true)) {
    value_line(b, at, v, kDepthSize, u, c);
    at.y -= 58;
  }
  if (speed(FOURCC("BSPD"), true, &v, &u)) {
    value_line(b, at, v, kValueSize, u, c);
    at.y -= 58;
  }
  if (heading_line(b, at, c)) at.y -= nav ? 59 : 46;
  if (nav && distance_to_go(&v, &u)) {
    value_line(b, at, v, kValueSize, u, c);
    at.y -= 83;
  }
  if (!nav) clock_line(b, at, kTimeSize, c);
}

}  // namespace

void T_INFO_vDrawChartDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  if (pBitmap == nullptr || T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  const Colours c = stack_colours(eView);
  // The radar stack hangs from the top, so it leaves before the bottom bars and the clock rules
  // are taken into account.
  if (eView == RADAR_VIEW_PRIORITY) {
    radar_stack(pBitmap, c);
    return;
  }
  // The instrument view starts the stack 86 pixels higher. With no bars, outside that view and not
  // navigating, a full stack has the clock at 13, the course at 53, speed at 105 and depth at 157.
  POINT at{10, (UI_hooks().T_NAV_bIsMyInstrumentView(eView) != FALSE ? 13 + 86 : 13) + bar_height()};
  static constexpr S32 kNoClock[] = {36, 38, 39};
  if (time_shown(eView, kNoClock) && clock_line(pBitmap, at, kTimeSize, c)) at.y += 40;
  double v = 0;
  Units u;
  // In the chart views the clock disappears while navigating, and this line then takes the lowest
  // place.
  if (navigating() && distance_to_go(&v, &u)) {
    value_line(pBitmap, at, v, kValueSize, u, c);
    at.y += 52;
  }
  if (heading_line(pBitmap, at, c)) at.y += 52;
  if (speed(FOURCC("BSPD"), true, &v, &u)) {
    value_line(pBitmap, at, v, kValueSize, u, c);
    at.y += 52;
  }
  if (depth(FOURCC("BDEP"), true, &v, &u, false)) value_line(pBitmap, at, v, kDepthSize, u, c);
}

namespace {

// Indexed by the phase number that the almanac returns, 0 to 8; sun_and_moon() checks the range
// before it uses the table.
const ICON* const kMoonPhases[9] = {&Moon_Phase_0_icon, &Moon_Phase_1_icon, &Moon_Phase_2_icon,
                                    &Moon_Phase_3_icon, &Moon_Phase_4_icon, &Moon_Phase_5_icon,
                                    &Moon_Phase_6_icon, &Moon_Phase_7_icon, &Moon_Phase_8_icon};

// Sun and moon lines of the ice stack; returns the anchor after them.
POINT sun_and_moon(BITMAP* b, POINT at, LAYER_ID view, const Colours& c) {
  U32 now = 0;
  float lat = 0;
  float lon = 0;
  // The time and both coordinates are needed for either line. If one is missing or invalid, the
  // anchor goes back unchanged and the clock takes the lowest place.
  if (!u32_valid(FOURCC("IDTM"), &now) || !float_valid(FOURCC("ILTD"), &lat) || !float_valid(FOURCC("ILND"), &lon)) {
    return at;
  }
  const UNIT_HOOKS& h = UNIT_hooks();
  const time_t day = static_cast<time_t>(now);
  time_t rise = 0;
  time_t set = 0;
  // Without today's sun times the moon line is dropped too, because this test comes before it.
  if (h.ASTRO_bGetSunriseSunsetTimes(lat, lon, day, &rise, &set) == FALSE) return at;
  if (T_INFO_bIsSonarPictureView(view) != FALSE) {
    U32 phase = 0;
    time_t date = 0;
    if (h.ASTRO_bGetNextMoonPhase(day, &phase, &date) != FALSE && phase < 9) {
      const ICON* icon = kMoonPhases[phase];
      put_icon(b, icon, at.x, at.y);
      struct tm parts {};
      // The phase's date is split up in UTC. The month counts from 0, hence the + 1: 7 March
      // prints as "03/07".
      gmtime_r(&date, &parts);
      char ascii[16] = {};
      std::snprintf(ascii, sizeof ascii, "%02d/%02d", parts.tm_mon + 1, parts.tm_mday);
      char d[kTextBytes] = {};
      to_lang(d, ascii);
      POINT t{at.x + icon->nWidth + 4, at.y};
      text_outlined(b, d, kTimeSize, &t, c.text, c.outline);
      at.y += 40;
    }
  }
  // The icon is matched to the text colour, so it follows the same palette decision as the lines
  // around it.
  const ICON* sun = c.text == entry(32) ? &QV_Sunrise_Sunset_Icon_Druve_9_White : &QV_Sunrise_Sunset_Icon_Druve_9;
  put_icon(b, sun, at.x, at.y);
  POINT t{at.x + sun->nWidth + 4, at.y};
  time_t next = 0;
  // The next event is shown, not both. With sunrise at 6:00 and sunset at 20:00, a time of 5:00
  // shows 6:00 and noon shows 20:00. At 21:30 the sunrise of the following day is looked up.
  if (day < rise) {
    next = rise;
  } else if (day < set) {
    next = set;
  } else {
    time_t tomorrow = 0;
    time_t rise2 = 0;
    time_t set2 = 0;
    if (h.ASTRO_bGetDateTomorrow(day, &tomorrow) != FALSE &&
        h.ASTRO_bGetSunriseSunsetTimes(lat, lon, tomorrow, &rise2, &set2) != FALSE) {
      next = rise2;
    }
  }
  // Zero marks that no time was found for tomorrow. Dashes are drawn then, and the line still
  // takes its step of 40.
  if (next == 0) {
    char dashes[kTextBytes] = {};
    to_lang(dashes, "----");
    text_outlined(b, dashes, kValueSize, &t, c.text, c.outline);
  } else {
    char clock[kTextBytes] = {};
    T_INFO_vFormatClock(next, clock);
    text_outlined(b, clock, kTimeSize, &t, c.text, c.outline);
    char ampm[kTextBytes] = {};
    h.IBRF_vAddAmPm(ampm, sizeof ampm, next);
    // The text continues on the same line because the clock has moved t to its end. Both bytes are
    // tested for the sake of the wide form.
    if (ampm[0] != '\0' || ampm[1] != '\0') text_outlined(b, ampm, kUnitsSize, &t, c.text, c.outline);
  }
  at.y += 40;
  return at;
}

}  // namespace

void T_INFO_vDrawIceDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  if (pBitmap == nullptr || T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  const Colours c = stack_colours(eView);
  POINT at{10, 13};
  // The chirp label matters only in sonar views here, and it replaces the start of 13 instead of
  // adding to it.
  if (T_INFO_bIsSonarPictureView(eView) != FALSE && T_INFO_bChirpLabelOn() != FALSE) at.y = chirp_base(0, 17);
  at.y += bar_height();
  at = sun_and_moon(pBitmap, at, eView, c);
  // The clock is drawn at the value size and without the view rules of the other stacks. With only
  // the sun line below and no bars, it is at 53, the battery at 110 and depth at 167.
  if (clock_line(pBitmap, at, kValueSize, c)) at.y += 57;
  // The battery's charge is a whole percentage.
  U32 live = 0;
  DB_ATTRIBUTES extra{};
  U32 battery = 0;
  // live_value() reads floats, so the descriptor is followed by hand here to read an integer. The
  // checks are the same: right type, nonzero name, valid value.
  if (H_DATABASE_bFetchU32(FOURCC("BBAT"), &live, nullptr, &extra) != FALSE && extra.DataType == D_FCID && live != 0 &&
      u32_valid(live, &battery)) {
    char number[kTextBytes] = {};
    std::snprintf(number, sizeof number, "%d", static_cast<int>(battery));
    number_line(pBitmap, at, number, kValueSize, kSmallTenthsSize, fixed("%").get(), c);
    at.y += 57;
  }
  double v = 0;
  Units u;
  if (depth(FOURCC("BDEP"), true, &v, &u, false)) value_line(pBitmap, at, v, kDepthSize, u, c);
}

// ---- Trolling probe ----
void T_INFO_vDrawVelmaroOverlay(BITMAP* pBitmap, LAYER_ID eView, DATA_BOX_OPTION eDataBoxOption) {
  if (pBitmap == nullptr) return;
  U32 outline = 0;
  const COLOR colour = static_cast<COLOR>(T_INFO_u32GetVelmaroOverlayColor(eView, &outline));
  const Colours c{colour, static_cast<COLOR>(outline)};
  // With the boxes on, the readings start at 178 to clear the 160-pixel column.
  const S32 x = eDataBoxOption == DATA_BOXES_ON ? 178 : 20;
  constexpr U32 kSize = 32;
  constexpr U32 kTenths = 21;
  const bool black = colour == entry(35);
  // A value that is not a number prints "-----" with its units.
  const auto line = [&](S32 y, bool ok, double v, const Units& u) {
    // Positions here are fixed, unlike in the stacks: a missing reading leaves a gap and the
    // others stay in place.
    if (!ok) return;
    char number[kTextBytes] = {};
    // A reading can be flagged valid and still be not a number, so this is tested separately. The
    // dash format simply ignores the value passed with it.
    std::snprintf(number, sizeof number, std::isnan(v) ? "-----" : "%0.1f", v);
    number_line(pBitmap, POINT{x, y}, number, kSize, kTenths, u.get(), c);
  };
  double v = 0;
  Units u;
  // These ids are live items, so the descriptor flag is false. The ok flag is renewed before each
  // call to line(), so the value and units kept from an earlier reading are never drawn for a
  // failed one.
  bool ok = speed(FOURCC("OFSS"), false, &v, &u);
  line(318, ok, v, u);
  ok = temperature(FOURCC("OFST"), false, &v, &u);
  line(353, ok, v, u);
  // Each icon sits above its own group of readings, here those at 318 and 353, and is drawn even
  // if the whole group is missing.
  put_icon(pBitmap,
           black ? &WSVGA_Dromel_Velmaro_Overlay_Surface_Icon_Black : &WSVGA_Dromel_Velmaro_Overlay_Surface_Icon_White,
           x, 391);
  ok = speed(FOURCC("OFPS"), false, &v, &u);
  line(437, ok, v, u);
  ok = depth(FOURCC("OFPD"), false, &v, &u, false);
  line(472, ok, v, u);
  ok = temperature(FOURCC("OFPT"), false, &v, &u);
  line(507, ok, v, u);
  put_icon(pBitmap,
           black ? &WSVGA_Dromel_Velmaro_Overlay_Probe_Icon_Black : &WSVGA_Dromel_Velmaro_Overlay_Probe_Icon_White, x,
           546);
}

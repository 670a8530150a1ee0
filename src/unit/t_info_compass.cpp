// The chart instrument view: a compass strip along the top that scrolls with
// the course over ground and carries the bearing needle, and a cross-track
// bar along the bottom that places the boat between the two off-course
// marks; then the common instrument body.
#include <atomic>
#include <cmath>

#include "assets/images.h"
#include "text/phrases.h"
#include "unit/t_info_draw.h"

using namespace t_info_draw;

namespace {

// The span and the X origin it was computed for (the view task's thread).
std::atomic<S32> s_nCompassSpan{0};
// -1 matches no origin, since those are 0 or more, so the first redraw computes the span.
std::atomic<S32> s_nLastInfoBoxWidth{-1};

// Pixels per degree are range / (2 * span), and both the ticks and the needle derive them that
// way, so the two stay aligned.
struct Strip {
  S32 x;        // origin
  S32 width;    // strip width
  S32 display;  // display width used for the span
  S32 range;    // pixel range for the degrees
  S32 centre;   // strip centre, relative to the origin
};

// Any nonzero origin gets the same strip beside the column. Its centre is 159 + 321 = 480 on
// screen; without a column it is 400.
Strip strip_for(U32 xo) {
  if (xo == 0) return {0, 800, 400, 800, 400};
  return {159, 642, 319, 638, 321};
}

// Degrees folded into -180..180.
double fold(double d) {
  // fmod leaves a value between -360 and 360, so a single turn added or taken away is enough: 350
  // becomes -10 and -340 becomes 20.
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

void centred_text(BITMAP* b, const char* t, U32 size, S32 cx, S32 y, S32 minX) {
  const S32 x = cx - static_cast<S32>(width(t, size)) / 2;
  // A label that would start left of the limit is left out whole, not clipped, so it can't run
  // into the readout column.
  if (x < minX) return;
  POINT at{x, y};
  text(b, t, size, &at, entry(35));
}

void ticks(BITMAP* b, const Strip& s, double heading, S32 span) {
  // Whole pixels per degree: 800 / 200 = 4 without a column, and 638 / 68 = 9 with it, where the
  // span is 34.
  const S32 ppd = s.range / (2 * span);
  const S32 h = static_cast<S32>(std::lround(heading)) % 360;
  S32 first = ((h - span) % 360 + 360) % 360;
  // Rounds up to the next multiple of 5. For heading 10 and span 34 the left end is 336, so the
  // first tick is 340. The result can be 360, which the modulo in the loop turns into 0.
  first = (first + 4) / 5 * 5;
  const S32 left = s.x;
  const S32 right = s.x + s.width;
  const ARRAY_OF_STRING_PTRS* const kCardinal[4] = {&Direction_N, &Direction_E, &Direction_S, &Direction_W};
  for (S32 k = 0; k <= 2 * span; k += 5) {
    const S32 deg = (first + k) % 360;
    // The unrounded heading is used here, so the strip moves by pixels between whole degrees.
    const S32 px = s.x + s.centre + static_cast<S32>(std::lround(fold(deg - heading) * ppd));
    if (fold(deg - heading) > span) break;
    S32 w = 4;
    S32 ht = 21;
    // Multiples of 90 are multiples of 30 too, so they are tested first. Their tick is short to
    // leave room for the letter above it, with the number higher still.
    if (deg % 90 == 0) {
      w = 6;
      ht = 21;
    } else if (deg % 30 == 0) {
      w = 6;
      ht = 45;
    } else if (deg % 10 == 0) {
      ht = 41;
    }
    S32 tx = px - w / 2;
    S32 tw = w;
    // Clipping on the left is needed because T_INFO_vDrawInfoBar counts a negative x from the
    // right edge. With left 0, a tick at -2 and 6 wide becomes 4 wide at 0.
    if (tx < left) {
      tw -= left - tx;
      tx = left;
    }
    if (tx + tw > right) tw = right - tx;
    if (tw > 0) T_INFO_vDrawInfoBar(b, tw, ht, tx, 399, IBS_ALWAYS_WHITE_BAR);
    if (deg % 30 == 0) {
      char ascii[8] = {};
      std::snprintf(ascii, sizeof ascii, "%03d", deg);
      char t[kTextBytes] = {};
      to_lang(t, ascii);
      centred_text(b, t, 17, px, 453, left);
    }
    // The degree picks the letter: 270 / 90 = 3, which is west.
    if (deg % 90 == 0) centred_text(b, phrase(*kCardinal[deg / 90]), 17, px, 428, left);
  }
}

void needle(BITMAP* b, const Strip& s, double heading, S32 span) {
  if (!navigating()) return;
  float bearing = 0;
  if (H_DATABASE_bFetchFloat(FOURCC("IBRG"), &bearing, nullptr, nullptr) == FALSE) return;
  const S32 ppd = s.range / (2 * span);
  const S32 w = Bearing_needle_icon.nWidth;
  const S32 cx = s.x + s.centre + static_cast<S32>(std::lround(fold(bearing - heading) * ppd));
  // The needle is hidden unless it stays one icon width clear of both ends. An icon 20 wide on the
  // 800 strip is shown for centres from 30 to 770.
  if (cx - w / 2 < s.x + w || cx + w / 2 > s.x + s.width - w) return;
  put_icon(b, &Bearing_needle_icon, cx - w / 2, 398);
}

// The cross-track bar along the bottom.
void cross_track(BITMAP* b, const Strip& s, U32 xo, U8 alpha, U32 nLang) {
  const FONT_DEF* f17 = T_INFO_pFont(17);
  // Measured once and passed as the minimum width of both limit boxes, so they match.
  const S32 limitWidth =
      T_INFO_nMeasureDigitsInfoBox(0, FOURCC("SNAO"), f17, f17, f17,
                                   static_cast<DIGITS_FORMAT>(setting(FOURCC("SFMT"), 1)), IBS_NONE, nLang) +
      1;
  T_INFO_vDrawInfoBar(b, s.width, 81, s.x, 0, IBS_DRUVE_DARK_GRAY_BAR);
  fill(b, 131, s.x, 78, s.width, 3);
  if (xo != 0) fill(b, 239, s.x, 0, 1, 81);
  const S32 redWidth = XTE_boat_red_icon.nWidth;
  if (navigating()) {
    float xte = 0;
    float off = 0;
    // The error must be valid, but the limit is a setting and only has to exist. Otherwise the bar
    // is drawn without the boat.
    if (float_valid(FOURCC("IXTE"), &xte) && H_DATABASE_bFetchFloat(FOURCC("SNAO"), &off, nullptr, nullptr) != FALSE) {
      const ICON* normal = T_INFO_bUseInvertedXTEBoatIcon() != FALSE ? &XTE_boat_inverted_icon : &XTE_boat_icon;
      const T_INFO_XTE_BOAT boat = T_INFO_sXteBoat(xte, off, s.width, normal->nWidth);
      const ICON* icon = boat.bRed != FALSE ? &XTE_boat_red_icon : normal;
      put_icon(b, icon, s.x + boat.nX, (80 - icon->nHeight) / 2);
    }
  }
  // The marks stand 75 pixels inside each end, the same 75 that T_INFO_sXteBoat scales by;
  // changing one alone would put the boat off its marks.
  const S32 leftMark = s.x + 75;
  const S32 rightMark = s.x + s.width - 75;
  T_INFO_vDrawInfoBar(b, 4, 20, leftMark - 2, 55, IBS_DRUVE_QUORVELLIN_YELLOW_BAR);
  T_INFO_vDrawInfoBar(b, 4, 20, leftMark - 2, 5, IBS_DRUVE_QUORVELLIN_YELLOW_BAR);
  // The limit boxes read this alpha when they are drawn, so it is set just before them and put
  // back at the end.
  T_INFO_vSetAlpha(51);
  // With a limit 40 wide and a red icon 20 wide the box starts at 71 without a column. The 260 is
  // the same 101 moved by the strip's origin of 159.
  const S32 box1 = (xo == 0 ? 101 : 260) - limitWidth / 2 - redWidth / 2;
  T_INFO_nDrawDigitsInfoBox(b, limitWidth, 26, box1, 27, FOURCC("SNAO"), f17, f17, f17,
                            IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR, JUSTIFY_RIGHT, nLang);
  for (S32 y : {5, 25, 45, 65}) T_INFO_vDrawInfoBar(b, 4, 10, s.x + s.centre - 2, y, IBS_DRUVE_LIGHT_GRAY_BAR);
  T_INFO_vDrawInfoBar(b, 4, 20, rightMark - 2, 55, IBS_DRUVE_QUORVELLIN_YELLOW_BAR);
  T_INFO_vDrawInfoBar(b, 4, 20, rightMark - 2, 5, IBS_DRUVE_QUORVELLIN_YELLOW_BAR);
  const S32 box2 = s.x + s.width - limitWidth / 2 - redWidth / 2 - 49;
  T_INFO_nDrawDigitsInfoBox(b, limitWidth, 26, box2, 27, FOURCC("SNAO"), f17, f17, f17,
                            IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR, JUSTIFY_RIGHT, nLang);
  T_INFO_vSetAlpha(alpha);
}

}  // namespace

// Takes the largest divisor from 100 down to 35, so 400 gives 100. 319 has none in that range and
// gets 34, as does a width of 0 or less.
S32 T_INFO_nCompassSpan(S32 nDisplayWidth) {
  if (nDisplayWidth > 0 && nDisplayWidth % 100 == 0) return 100;
  for (S32 d = 99; d >= 35; --d) {
    if (nDisplayWidth > 0 && nDisplayWidth % d == 0) return d;
  }
  return 34;
}

S32 T_INFO_nCompassSpanInForce() { return s_nCompassSpan.load(); }

// Returns the icon's left edge within the strip. Outside the limits the boat is pinned and red:
// for a strip of 800 and an icon of 40 at 17 or 742. An error that isn't a number goes to the left
// pin.
T_INFO_XTE_BOAT T_INFO_sXteBoat(double dXte, double dOffCourse, S32 nStripWidth, S32 nIconWidth) {
  const S32 centre = nStripWidth / 2;
  const S32 half = nIconWidth / 2;
  const S32 leftPin = 37 - half;
  const S32 rightPin = (2 * nStripWidth - 75) / 2 - half;
  const double limit = std::fabs(dOffCourse);
  // The limits first: with no off-course distance only an error of 0 stays
  // inside them, and nothing is divided by it.
  if (std::isnan(dXte) || dXte < -limit) return {leftPin, TRUE};
  if (dXte > limit) return {rightPin, TRUE};
  if (limit == 0.0) return {centre - half, FALSE};
  // For a strip of 800 and an icon of 40, an error of a fifth of the limit moves the boat 325 *
  // 0.2 = 65 pixels, to 445. At the full limit its centre sits on the mark at 725.
  const S32 offset = static_cast<S32>(std::lround((centre - 75) * dXte / limit));
  return {centre + offset - half, FALSE};
}

void T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView(BITMAP* pBitmap,
                                                               WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr) return;
  const U32 user = psWindowSpec != nullptr ? psWindowSpec->u32User : 0xFF;
  T_INFO_vSetAlpha(user);
  const U8 alpha = T_INFO_u8Alpha();
  const U32 xo = T_INFO_u32XOrigin();
  const Strip s = strip_for(xo);
  const U32 nLang = lang();

  T_INFO_vDrawInfoBar(pBitmap, s.width, 84, s.x, 396, IBS_DRUVE_DARK_GRAY_BAR);
  fill(pBitmap, 131, s.x, 395, s.width, 3);
  if (xo != 0) fill(pBitmap, 239, 159, 395, 1, 85);

  S32 span = s_nCompassSpan.load();
  // The span depends only on the strip's layout, so it is kept until the column's origin changes.
  if (static_cast<S32>(xo) != s_nLastInfoBoxWidth.load() || span == 0) {
    span = T_INFO_nCompassSpan(s.display);
    s_nCompassSpan.store(span);
    s_nLastInfoBoxWidth.store(static_cast<S32>(xo));
  }

  float raw = 0;
  BOOLEAN valid = FALSE;
  bool strip = H_DATABASE_bFetchFloat(FOURCC("IHDG"), &raw, &valid, nullptr) != FALSE && valid != FALSE;
  bool marks = true;
  double heading = raw;
  if (setting(FOURCC("SUHD"), U_DEG_TRUE) == U_DEG_MAGNETIC) {
    float variation = 0;
    // Without the variation no magnetic heading can be given, so both the strip and the red centre
    // mark are left out.
    if (H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) == FALSE) {
      strip = false;
      marks = false;
    } else {
      // The added turn keeps the result from going negative: 10 with a variation of 15 gives 355.
      heading = std::fmod(heading + 360.0 - variation, 360.0);
    }
  }
  if (strip) {
    ticks(pBitmap, s, heading, span);
    needle(pBitmap, s, heading, span);
  }
  // Drawn after the ticks so that it stays on top, and also when the heading is invalid and the
  // strip is empty.
  if (marks) T_INFO_vDrawInfoBar(pBitmap, 4, 41, s.x + s.centre - 2, 399, IBS_RED_BAR);

  cross_track(pBitmap, s, xo, alpha, nLang);
  // The common body draws with the window's own alpha, so it is set again after the bar changed
  // it.
  T_INFO_vSetAlpha(user);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec,
                                               navigating() ? fcidSelectionNavigation : fcidSelectionTrackChart, 5);
}

// Puts back the state before the first redraw, so the next one computes the span anew.
void T_INFO_vResetLayersForTests() {
  s_nCompassSpan.store(0);
  s_nLastInfoBoxWidth.store(-1);
}

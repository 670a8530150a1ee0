// The pictures of the circular flasher, drawn here once on first use: the
// frames of the full and the half view (clear exactly where the ring is
// drawn), the zoom arcs, the battery, gain and palette gauges (the palette
// gauges from the palettes themselves), the range-mode marks, the
// interference-rejection badges and the cone pictures.
//
// Each picture is a function of its pixel, turned into IMAGE32 records (rows
// from the bottom up) with runs for repeated pixels, so that the large,
// mostly flat frames stay small and are quick to draw.
#include <cmath>
#include <mutex>
#include <vector>

#include "sonar/s_palettes.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_zoomview.h"

// Builds the pictures in memory and hands them out through the ICON objects and pointer lists
// below. make_all gives make one pixel function per picture; make evaluates it over the whole
// area, encode packs the colours, and store keeps the bytes, so an ICON made here points into
// storage that lasts as long as the program. Until T_N_HISTORY_vMakeFlasherIcons has run, the
// lists hold null, so that call must come before any use of them. The pixel functions count x from
// the left and y from the bottom.
ICON Ice_Flasher_Full_Background, Ice_Flasher_Half_Background, Ice_Flasher_Zoom_Ring_0;
const ICON* s_pZoomArcIconList[11] = {};
const ICON* s_pZoomFlasherIconList480x800[4] = {};
const ICON* s_FlasherBattery[13] = {};
const ICON* s_pGainIconList[20] = {};
const ICON* s_pPaletteIconList[22] = {};
ICON Ice_Flasher_Range_Mode_Auto, Ice_Flasher_Range_Mode_Manual;
ICON Ice_Flasher_CHIRP_Icon_Half_1, Ice_Flasher_CHIRP_Icon_Half_2, Ice_Flasher_CHIRP_Icon_Half_3,
    Ice_Flasher_CHIRP_Icon_Half_4, Ice_Flasher_CHIRP_Icon_Half_5, Ice_Flasher_CHIRP_Icon_Half_6,
    Ice_Flasher_CHIRP_Icon_Half_Off;
ICON Ice_Flasher_CHIRP_Icon_Full_1, Ice_Flasher_CHIRP_Icon_Full_2, Ice_Flasher_CHIRP_Icon_Full_3,
    Ice_Flasher_CHIRP_Icon_Full_4, Ice_Flasher_CHIRP_Icon_Full_5, Ice_Flasher_CHIRP_Icon_Full_6,
    Ice_Flasher_CHIRP_Icon_Full_Off;
ICON Ice_Flasher_CHIRP_Icon_Full_Large, Ice_Flasher_CHIRP_Icon_Half_Small;
ICON Ice_Flasher_Cone_Angle_Wide, Ice_Flasher_Cone_Angle_Narrow, Ice_Flasher_Cone_Angle_Dual;
ICON Ice_Flasher_Half_Cone_Angle_Wide, Ice_Flasher_Half_Cone_Angle_Narrow, Ice_Flasher_Half_Cone_Angle_Dual;

namespace {

struct RGBA {
  U8 r, g, b, a;
  bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
constexpr RGBA kClear{0, 0, 0, 0};
constexpr RGBA rgb(U32 c) { return RGBA{static_cast<U8>(c >> 16), static_cast<U8>(c >> 8), static_cast<U8>(c), 255}; }
// Scaling by 255 / 31 and 255 / 63 stretches each field over the full byte: 31 becomes 255, and a
// red of 16 gives 16 * 255 / 31 = 131. A plain shift would stop full red at 248.
RGBA from565(COLOR c) {
  return RGBA{static_cast<U8>(((c >> 11) & 31) * 255 / 31), static_cast<U8>(((c >> 5) & 63) * 255 / 63),
              static_cast<U8>((c & 31) * 255 / 31), 255};
}

constexpr RGBA kPanel = rgb(0x11171C);
constexpr RGBA kDial = rgb(0x0B1822);
constexpr RGBA kDialLine = rgb(0x3B6076);
constexpr RGBA kBezel = rgb(0x5B6E7A);
constexpr RGBA kBox = rgb(0x2E3D48);
constexpr RGBA kInk = rgb(0xFFFFFF);
constexpr RGBA kGround = rgb(0x1C1C1C);
constexpr RGBA kGrey = rgb(0x4A4A4A);
constexpr RGBA kGreen = rgb(0x39D353);
constexpr RGBA kRed = rgb(0xE0402A);
constexpr RGBA kOrange = rgb(0xFF9A1E);
constexpr RGBA kCyan = rgb(0x5FC8FF);
constexpr RGBA kYellow = rgb(0xFFE000);

// Records of one picture: literals, and runs of the previous pixel.
std::vector<U8> encode(S32 w, S32 h, const std::vector<RGBA>& px) {
  // A record is four bytes: red, green, blue, alpha. A run has 0x5A first, alpha 0 last, and
  // between them the number of further copies, low byte first. Five equal pixels give the colour
  // and a run of 4. Runs end with their row, so a row starts with a literal.
  std::vector<U8> out;
  out.reserve(static_cast<size_t>(w) * 8);
  const auto push = [&](RGBA c) { out.insert(out.end(), {c.r, c.g, c.b, c.a}); };
  for (S32 y = 0; y < h; ++y) {
    S32 x = 0;
    while (x < w) {
      RGBA c = px[static_cast<size_t>(y) * w + x];
      if (c.a == 0) c = kClear;  // a literal may never read as a run
      push(c);
      S32 n = 1;
      while (x + n < w && n < 65535) {
        RGBA d = px[static_cast<size_t>(y) * w + x + n];
        // The pixel ahead needs the same reduction as c, or transparent pixels with differing
        // colour bytes would break a run.
        if (d.a == 0) d = kClear;
        if (!(d == c)) break;
        ++n;
      }
      // For two equal pixels a run saves nothing, as colour plus run also takes two records. x
      // then moves by one and the next turn writes the second pixel as a literal.
      if (n > 2) {
        push(RGBA{0x5A, static_cast<U8>((n - 1) & 0xFF), static_cast<U8>((n - 1) >> 8), 0});
        x += n;
      } else {
        x += 1;
      }
    }
  }
  return out;
}

// Storage of the records (never moved once made).
std::vector<std::vector<U8>>& store() {
  // make_all creates 92 pictures, so the 128 reserved places suffice and the outer vector does not
  // reallocate. Keep the reserve above the number of pictures when adding more.
  static std::vector<std::vector<U8>> s = [] {
    std::vector<std::vector<U8>> v;
    v.reserve(128);
    return v;
  }();
  return s;
}

template <class Shader>
void make(ICON& icon, S32 w, S32 h, Shader&& shade) {
  std::vector<RGBA> px(static_cast<size_t>(w) * h);
  for (S32 y = 0; y < h; ++y) {
    for (S32 x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = shade(x, y);
  }
  // Stored first, because the ICON must point at the kept bytes and not at the temporary encode
  // returns.
  store().push_back(encode(w, h, px));
  icon = ICON{store().back().data(), nullptr, w, h, ICON_PNG_IMAGE32};
}

// ---- A 5 x 7 pixel face for the marks on the badges ----
struct Glyph {
  char c;
  U8 rows[7];  // top row first, bit 4 the leftmost column
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
};
// TRUE where the text, scaled s times with its lower-left corner at (x0, y0), has ink.
bool ink(const char* text, S32 x0, S32 y0, S32 s, S32 x, S32 y) {
  for (S32 i = 0; text[i] != 0; ++i) {
    // A character cell is 6 * s wide: five glyph columns and a blank one. Glyph rows run downwards
    // but y runs upwards, hence 6 - gy / s: at s = 2, gy = 13 reads rows[0], and gx = 0 reads bit
    // 4. A character without an entry in kGlyphs leaves its cell blank.
    const S32 gx = (x - x0 - i * 6 * s);
    const S32 gy = (y - y0);
    if (gx < 0 || gx >= 5 * s || gy < 0 || gy >= 7 * s) continue;
    for (const Glyph& g : kGlyphs) {
      if (g.c != text[i]) continue;
      const U8 row = g.rows[6 - gy / s];
      if ((row >> (4 - gx / s)) & 1) return true;
    }
  }
  return false;
}

bool frame_edge(S32 x, S32 y, S32 w, S32 h) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; }

// ---- Frames ----
RGBA frame_pixel(S32 x, S32 y, S32 cx, S32 cy) {
  const S32 dx = x - cx;
  const S32 dy = y - cy;
  const S32 d2 = dx * dx + dy * dy;
  constexpr S32 ri = 182, ro = 235;
  // The ring goes first, since the bezel test below would otherwise paint it. The limits on dx and
  // dy keep its outermost points opaque: dx = 235, dy = 0 falls through to the bezel. The
  // remaining tests work outwards and depend on their order, each taking what the smaller radii
  // left.
  if (d2 >= ri * ri && d2 <= ro * ro && std::abs(dx) <= ro - 1 && std::abs(dy) <= ro - 1) return kClear;
  if (d2 < 178 * 178) return kDial;
  if (d2 < ri * ri) return kDialLine;
  if (d2 < 242 * 242) return kBezel;
  return kPanel;
}
bool box_line(S32 x, S32 y, S32 x0, S32 y0, S32 x1, S32 y1) {
  const bool inX = x >= x0 && x <= x1;
  const bool inY = y >= y0 && y <= y1;
  return (inY && (x == x0 || x == x1)) || (inX && (y == y0 || y == y1));
}

// ---- Gauges ----
RGBA battery_pixel(S32 x, S32 y, U32 level) {
  constexpr S32 w = 62;
  if (x >= w - 4 && y >= 8 && y <= 17) return kInk;  // the terminal
  if (x > w - 4) return kClear;
  if (box_line(x, y, 0, 2, w - 5, 23) || box_line(x, y, 1, 3, w - 6, 22)) return kInk;  // the case
  if (y < 5 || y > 20 || x < 4 || x > w - 8) return x < w - 4 && y > 2 && y < 23 ? kGround : kClear;
  // The charge field is x = 4 to 54, 51 columns for 12 levels: level 6 fills 6 * 51 / 12 = 25 and
  // level 12 all 51. Levels 1 and 2 are red, and level 0 leaves the field empty.
  const S32 filled = static_cast<S32>(level) * (w - 11) / 12;
  if (x - 4 < filled) return level <= 2 ? kRed : kGreen;
  return kGround;
}

RGBA gain_pixel(S32 x, S32 y, U32 gain) {
  constexpr S32 w = 40, h = 36;
  if (frame_edge(x, y, w, h)) return kInk;
  if (ink("G", 4, 22, 1, x, y)) return kInk;
  // Twenty steps of two pixels along a rising wedge.
  const S32 step = (x - 4) / 1;
  // The wedge is one row high at x = 4 and 14 rows at x = 35, where 31 * 14 / 32 = 13 puts the top
  // row at 17.
  if (x >= 4 && x < 4 + 32 && y >= 4 && y < 4 + 1 + (step * 14) / 32) {
    // The 32 columns are shared by gains 1 to 20, so a step adds one or two: gain 1 lights 1
    // column, gain 10 lights 16, gain 20 all 32.
    return (x - 4) < static_cast<S32>(gain) * 32 / 20 ? kCyan : kGrey;
  }
  return kGround;
}

RGBA palette_pixel(S32 x, S32 y, const COLOR* palette) {
  constexpr S32 s = 36;
  if (frame_edge(x, y, s, s)) return kInk;
  if (x < 4 || x >= s - 4 || y < 4 || y >= s - 4) return from565(palette[0]);
  // The echo colours from the weakest at the bottom to the strongest at the top.
  const S32 k = 1 + ((y - 4) * 30) / (s - 9);
  // The 28 inner rows spread over entries 1 to 31: y = 4 gives 1, y = 31 gives 1 + 27 * 30 / 27 =
  // 31. The palette must therefore hold at least 32 colours.
  return from565(palette[k > 31 ? 31 : k]);
}

// ---- Badges ----
RGBA range_pixel(S32 x, S32 y, bool automatic) {
  constexpr S32 w = 24, h = 20;
  if (frame_edge(x, y, w, h)) return kInk;
  if (ink(automatic ? "A" : "M", 7, 3, 2, x, y)) return automatic ? kGreen : kOrange;
  return kGround;
}

RGBA rejection_pixel(S32 x, S32 y, S32 w, S32 h, U32 level) {
  if (frame_edge(x, y, w, h)) return kInk;
  // Six bars share what the wave and margins leave: 5 columns each at w = 48, 8 at w = 64, the
  // last column of each being the gap.
  const S32 bw = (w - 14) / 6;
  const S32 i = (x - 12) / bw;
  // The x >= 12 test is needed because the division rounds towards zero: x = 11 would also give i
  // = 0 and widen the first bar.
  if (x >= 12 && i < 6 && (x - 12) % bw < bw - 1) {
    const S32 top = 3 + ((h - 6) * (i + 1)) / 6;
    // Just the bar whose number equals the level turns green; the lower ones stay grey.
    if (y >= 3 && y < top) return (level >= 1 && static_cast<S32>(level) == i + 1) ? kGreen : kGrey;
  }
  // A wave at the left.
  const double wave = static_cast<double>(h) / 2.0 + std::sin(static_cast<double>(x) * 1.2) * (h / 5.0);
  if (x >= 2 && x < 10 && std::abs(static_cast<double>(y) - wave) < 1.0) return kCyan;
  if (level == 0 && std::abs((x - 12) * (h - 6) - (y - 3) * (w - 14)) < w) return kRed;  // struck out
  return kGround;
}

RGBA chirp_badge_pixel(S32 x, S32 y, S32 w, S32 h, S32 scale) {
  if (frame_edge(x, y, w, h)) return kInk;
  // Five cells of 6 less the last blank column make 29, so the text is centred: at 64 x 40 and
  // scale 2 it starts at (3, 13).
  if (ink("CHIRP", (w - 29 * scale) / 2, (h - 7 * scale) / 2, scale, x, y)) return kCyan;
  return kGround;
}

// A cone from the transducer at the top centre, a degrees wide; dual: a
// narrow cone inside the wide one.
RGBA cone_pixel(S32 x, S32 y, S32 w, S32 h, double degrees, bool dual) {
  const double cx = (w - 1) / 2.0;
  const double down = static_cast<double>(h - 1 - y);
  const double side = std::abs(static_cast<double>(x) - cx);
  if (down < 3 && side < 4) return kInk;  // the transducer
  const double t = std::tan(degrees / 2.0 * 3.14159265358979323846 / 180.0) * down;
  // Tested before the outline, so the inner cone covers it. The 10 degrees are a half angle: the
  // inner cone is 20 degrees wide whatever the outer one is.
  if (dual && side <= std::tan(10.0 * 3.14159265358979323846 / 180.0) * down) return kOrange;
  // For the wide cone t grows by tan(23.1 degrees), about 0.43 pixels a row, so in the 50-pixel
  // picture its sides run off the edges some 57 rows down.
  if (side <= t && side >= t - 1.5) return kInk;
  if (side < t) return rgb(0x2F6F8F);
  return kClear;
}

void make_all() {
  make(Ice_Flasher_Full_Background, 800, 480, [](S32 x, S32 y) {
    if (box_line(x, y, 10, 120, 115, 350) || box_line(x, y, 688, 120, 790, 200)) return kBox;
    return frame_pixel(x, y, 400, 240);
  });
  make(Ice_Flasher_Half_Background, 496, 480, [](S32 x, S32 y) {
    if (x == 495) return kBox;
    return frame_pixel(x, y, 247, 240);
  });
  // Static, as are the arrays further down, because the published lists keep the addresses of
  // their elements.
  static ICON arcs[11];
  for (U32 p = 0; p <= 10; ++p) {
    ICON& icon = p == 0 ? Ice_Flasher_Zoom_Ring_0 : arcs[p];
    make(icon, 480, 480, [p](S32 x, S32 y) {
      const S32 dx = x - 240, dy = y - 240;
      const S32 d2 = dx * dx + dy * dy;
      if (d2 < 236 * 236 || d2 >= 240 * 240) return kClear;
      // Passing dx before dy makes the angle start at the top and grow clockwise; adding 360
      // brings the left half to 180 to 360. Each arc is a half circle starting at 18 * p degrees,
      // so p = 3 covers 54 to 234.
      double a = std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / 3.14159265358979323846;
      if (a < 0) a += 360.0;
      return (a >= 18.0 * p && a <= 18.0 * (p + 10)) ? kYellow : kClear;
    });
    s_pZoomArcIconList[p] = &icon;
  }
  for (U32 level = 0; level < 4; ++level) s_pZoomFlasherIconList480x800[level] = T_N_HISTORY_pZoomIcon(level);
  static ICON batteries[13];
  for (U32 n = 0; n < 13; ++n) {
    make(batteries[n], 62, 26, [n](S32 x, S32 y) { return battery_pixel(x, y, n); });
    s_FlasherBattery[n] = &batteries[n];
  }
  static ICON gains[20];
  for (U32 g = 0; g < 20; ++g) {
    // Entry g shows gain g + 1, so a reader of the list has to subtract one from the gain. The
    // palette list below is offset in the same way.
    make(gains[g], 40, 36, [g](S32 x, S32 y) { return gain_pixel(x, y, g + 1); });
    s_pGainIconList[g] = &gains[g];
  }
  static ICON palettes[22];
  for (U32 k = 0; k < 22; ++k) {
    const COLOR* palette = S_PALETTE_sSonarPalette(k + 1).pcolPalette;
    make(palettes[k], 36, 36, [palette](S32 x, S32 y) { return palette_pixel(x, y, palette); });
    s_pPaletteIconList[k] = &palettes[k];
  }
  make(Ice_Flasher_Range_Mode_Auto, 24, 20, [](S32 x, S32 y) { return range_pixel(x, y, true); });
  make(Ice_Flasher_Range_Mode_Manual, 24, 20, [](S32 x, S32 y) { return range_pixel(x, y, false); });
  // The Off picture stands first so that the index equals the rejection level in both lists.
  ICON* half[] = {&Ice_Flasher_CHIRP_Icon_Half_Off, &Ice_Flasher_CHIRP_Icon_Half_1, &Ice_Flasher_CHIRP_Icon_Half_2,
                  &Ice_Flasher_CHIRP_Icon_Half_3,   &Ice_Flasher_CHIRP_Icon_Half_4, &Ice_Flasher_CHIRP_Icon_Half_5,
                  &Ice_Flasher_CHIRP_Icon_Half_6};
  ICON* full[] = {&Ice_Flasher_CHIRP_Icon_Full_Off, &Ice_Flasher_CHIRP_Icon_Full_1, &Ice_Flasher_CHIRP_Icon_Full_2,
                  &Ice_Flasher_CHIRP_Icon_Full_3,   &Ice_Flasher_CHIRP_Icon_Full_4, &Ice_Flasher_CHIRP_Icon_Full_5,
                  &Ice_Flasher_CHIRP_Icon_Full_6};
  for (U32 level = 0; level <= 6; ++level) {
    make(*half[level], 48, 24, [level](S32 x, S32 y) { return rejection_pixel(x, y, 48, 24, level); });
    make(*full[level], 64, 32, [level](S32 x, S32 y) { return rejection_pixel(x, y, 64, 32, level); });
  }
  make(Ice_Flasher_CHIRP_Icon_Full_Large, 64, 40, [](S32 x, S32 y) { return chirp_badge_pixel(x, y, 64, 40, 2); });
  make(Ice_Flasher_CHIRP_Icon_Half_Small, 40, 20, [](S32 x, S32 y) { return chirp_badge_pixel(x, y, 40, 20, 1); });
  struct Cone {
    ICON* icon;
    S32 w, h;
    double degrees;
    bool dual;
  };
  for (const Cone& c : {Cone{&Ice_Flasher_Cone_Angle_Wide, 50, 128, 21.0 * 2.2, false},
                        Cone{&Ice_Flasher_Cone_Angle_Narrow, 50, 128, 15.0, false},
                        Cone{&Ice_Flasher_Cone_Angle_Dual, 50, 128, 21.0 * 2.2, true},
                        Cone{&Ice_Flasher_Half_Cone_Angle_Wide, 28, 50, 21.0 * 2.2, false},
                        Cone{&Ice_Flasher_Half_Cone_Angle_Narrow, 28, 50, 15.0, false},
                        Cone{&Ice_Flasher_Half_Cone_Angle_Dual, 28, 50, 21.0 * 2.2, true}}) {
    make(*c.icon, c.w, c.h, [c](S32 x, S32 y) { return cone_pixel(x, y, c.w, c.h, c.degrees, c.dual); });
  }
}

// Later calls return at once, and a call made while another thread is still drawing waits until
// the pictures are complete.
std::once_flag s_made;

}  // namespace

void T_N_HISTORY_vMakeFlasherIcons() { std::call_once(s_made, make_all); }

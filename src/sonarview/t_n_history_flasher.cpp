// The circular flasher: the newest ping as a ring of 1024 coloured sectors
// around a dial, sample 0 at 12 o'clock running clockwise, with depth labels,
// an optional zoom that spreads a quarter of the range over half of the dial,
// a cursor line and the readouts of the full view; the dashboard follows
// (t_n_history_flasher_dash.cpp).
//
// The ring is rasterised one octant at a time with integer arithmetic: one
// square test per pixel, the sector found by walking the cotangent table
// (its index only grows along a row), eight pixels written per point.
#include "sonarview/t_n_history_flasher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/g_arc.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "sonar/s_grayscale.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_view.h"
#include "sonarview/t_n_history_zoomview.h"
#include "text/phrases.h"

namespace {

// Each redraw turns the newest samples into a coloured ring. The draw function copies the window
// range and the geometry under RES_S_INFO, fetches 1024 samples (or a finer set that is thinned
// out for the zoom), has them coloured, then paints ring, cursor line, frame, tick labels and
// readouts in that order and hands the same range to the dashboard. The set-up can run in another
// task, so FlasherDescriptor is touched only under the lock. The sample buffers and the cached
// zoom depths carry over between redraws and have no lock of their own.
constexpr const char* kSourceName = "t_n_history_flasher.cpp";

// cot(x) from series of sine and cosine, good to far below one part in 2^16
// of the table's smallest entry for the angles of the first octant.
constexpr long double series_cot(long double x) {
  long double s = 0, c = 0, ts = x, tc = 1;
  for (int n = 0; n < 30; ++n) {
    s += ts;
    c += tc;
    ts *= -x * x / static_cast<long double>((2 * n + 2) * (2 * n + 3));
    tc *= -x * x / static_cast<long double>((2 * n + 1) * (2 * n + 2));
  }
  return c / s;
}

struct TangentTable {
  S32 v[FLASHER_OCTANT_STEPS];
};
constexpr TangentTable make_tangents() {
  TangentTable t{};
  // The cotangent of 0 is infinite, so the largest S32 takes its place. The ring's search reads
  // from index 1 up, and the table still falls from start to end.
  t.v[0] = 0x7FFFFFFF;
  constexpr long double kPi = 3.14159265358979323846264338327950288L;
  for (U32 k = 1; k < FLASHER_OCTANT_STEPS; ++k) {
    // The ring compares these with (dy * 65536) / dx, which is also cut to a whole number, so
    // scale and rounding must stay the same on both sides.
    t.v[k] = static_cast<S32>(series_cot(static_cast<long double>(k) * 2.0L * kPi / 1024.0L) * 65536.0L);
  }
  return t;
}
constexpr TangentTable kTangents = make_tangents();
// cot(45 degrees) is 1: the last entry lies just above 65536.
static_assert(kTangents.v[127] > 65536 && kTangents.v[127] < 65536 + 2 * 804);
static_assert(kTangents.v[64] == 158217);  // cot(22.5 degrees) = 1 + sqrt(2)

// The cosines of the octant angles, for the A-scope bar test.
struct CosTable {
  float v[FLASHER_OCTANT_STEPS];
};
const CosTable& cosines() {
  static const CosTable t = [] {
    CosTable c{};
    for (U32 k = 0; k < FLASHER_OCTANT_STEPS; ++k) {
      c.v[k] = static_cast<float>(std::cos(static_cast<double>(k) * 2.0 * 3.14159265358979323846 / 1024.0));
    }
    return c;
  }();
  return t;
}

// Tick label anchors of the full view.
constexpr S32 kTickX[FLASHER_TICKS] = {400, 470, 518, 517, 473, 400, 328, 281, 282, 327};
// The pairs run clockwise from the top, with y growing upwards: entry 0 is (400, 358), above the
// centre at y = 240, and entry 5 is (400, 107), below it.
constexpr S32 kTickY[FLASHER_TICKS] = {358, 335, 275, 189, 130, 107, 130, 189, 275, 335};

// Working storage of the view task.
U8 u8RtsValues[FLASHER_SAMPLES];
U8 s_au8ZoomWhole[FLASHER_SAMPLES * 2];
COLOR s_FlasherColors[FLASHER_SAMPLES];
S32 s_FlasherColorRTSIndex[FLASHER_SAMPLES];
FLASHER_ASCOPE_POSITION s_aValidPosition[FLASHER_SAMPLES];
// The range, position and level that s_fZoomDepthValues was computed for. The start value -1
// matches no ordinary range or position, so the first zoomed redraw computes the values.
S32 s32PrevUpper = -1;
S32 s32PrevLower = -1;
S32 s32ZoomPos = -1;
S32 s32PrevZoomFlasherLevel = -1;

COLOR entry(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* regular14() { return wide() ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr; }
const FONT_DEF* bold(U32 size) {
  if (wide()) {
    switch (size) {
      case 14:
        return arialuni_size14_font_def_ptr;
      case 17:
        return arialuni_size17_font_def_ptr;
      default:
        return arialuni_size21_font_def_ptr;
    }
  }
  switch (size) {
    case 14:
      return myriad_pro_bold_size14_font_def_ptr;
    case 17:
      return myriad_pro_bold_size17_font_def_ptr;
    default:
      return myriad_pro_bold_size21_font_def_ptr;
  }
}

// A narrow text widened in place in the Unicode languages.
struct Text {
  char bytes[128] = {};
  explicit Text(const char* narrow) {
    // The limit of 60 leaves room for the text to double in place: 59 characters and the
    // terminator then take 120 of the 128 bytes. Longer texts are cut.
    std::snprintf(bytes, 60, "%s", narrow);
    if (wide()) U_WSTRING_vReplaceNarrowWithWide(bytes);
  }
  const BYTE* b() const { return reinterpret_cast<const BYTE*>(bytes); }
  S32 width(const FONT_DEF* f) const { return static_cast<S32>(G_STRING_u32GetWidth(f, b())); }
};
const char* phrase(const ARRAY_OF_STRING_PTRS& p) {
  const U32 language = nCurrentLanguage();
  const char* t = (!wide() && language < LANGUAGE_COUNT) ? p[language] : nullptr;
  return t != nullptr ? t : (p[0] != nullptr ? p[0] : "");
}
void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const Text& t) {
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, t.b());
}

U32 fetch_u32(FOURCHARID id, U32 absent) {
  U32 v = absent;
  if (H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) == FALSE) return absent;
  return v;
}

const char* unit_text(U32 u32DepthUnit) {
  return u32DepthUnit == U_METRES ? "m" : (u32DepthUnit == U_FEET ? "ft" : "fthm");
}

void fatal(const char* what, int line) {
  ERROR_error(kSourceName, line, what);
  U_RESET_vReset(FALSE, FALSE);
}

U32 zoom_factor() {
  const U32 level = s_zoomFlasherLevel.load();
  return u8ZoomFlasherTable[level < std::size(u8ZoomFlasherTable) ? level : 0];
}

// The readouts of the full view: caption, value and unit at the lower right.
void readout(BITMAP* b, const char* caption, const char* value, COLOR valueColour, const char* unit) {
  const Text c(caption), v(value), u(unit);
  put(b, entry(VIEW_ENTRY_WHITE), 775 - c.width(bold(14)), 443, bold(14), c);
  const S32 ux = 775 - u.width(bold(17));
  put(b, valueColour, ux, 417, bold(17), u);
  put(b, valueColour, ux - 2 - v.width(bold(21)), 417, bold(21), v);
}

}  // namespace

namespace {
// The descriptor before the first set-up.
constexpr CIRCULAR_FLASHER_DESCRIPTOR kUnsetDescriptor = {400, 240, {}, {115, 178, 235}, {4, 4, 4}};
}  // namespace
CIRCULAR_FLASHER_DESCRIPTOR FlasherDescriptor = kUnsetDescriptor;
const S32 (&fpTangentTable1024)[FLASHER_OCTANT_STEPS] = kTangents.v;
// A factor above 2 needs more than a new entry: s_au8ZoomWhole holds 2048 samples while
// T_N_HISTORY_vFlasherZoomSamples reads up to 1024 x z, and the 0.075 and 0.25 in the cursor depth
// and the zoom readout are the shares that belong to z = 2.
const U8 u8ZoomFlasherTable[1] = {2};
float s_fZoomDepthValues[20] = {};

void T_N_HISTORY_vCircularFlasherSetup(BOOLEAN bIceMode) {
  const bool full = U_VIEW_eCurrentView() == SONAR_FLASHER_ICE_PRIORITY;
  // The view task copies the descriptor under the same lock.
  MutexGuard lock(RES_S_INFO);
  FlasherDescriptor.CenterY = 240;
  FlasherDescriptor.CenterX = full ? 400 : (bIceMode ? 247 : 236);
  for (U32 k = 0; k < FLASHER_TICKS; ++k) {
    TICKMARK& t = FlasherDescriptor.TickMark[k];
    t.Start = POINT{kTickX[k] - (full ? 0 : 152), kTickY[k]};
    t.Finish = t.Start;
    t.Style = 0;
    t.Justification = 5;
  }
  FlasherDescriptor.au32CircleRadii[0] = 115;
  FlasherDescriptor.au32CircleRadii[1] = 178;
  FlasherDescriptor.au32CircleRadii[2] = 235;
  std::fill(std::begin(FlasherDescriptor.au8LineThickness), std::end(FlasherDescriptor.au8LineThickness), U8{4});
}

void T_N_HISTORY_vFlasherZoomSamples(const U8* pu8Whole, U32 u32Zoom, U32 u32Position, U8* pu8Dial) {
  if (pu8Whole == nullptr || pu8Dial == nullptr || u32Zoom == 0 || u32Position > 10) return;
  const U32 z = u32Zoom;
  // The fine half takes 512 neighbouring samples out of 1024 x z. The other 512 places must cover
  // the remaining 512 x (2z - 1) samples, hence this step: with z = 2 a quarter is shown in full
  // and one sample in three of the rest.
  const U32 step = 2 * z - 1;
  const U32 total = FLASHER_SAMPLES * z;
  // The first sample of the fine band. With z = 2, position 5 gives 2 x ((3 x 5 x 1024 / 4) / 10)
  // = 768, so 256 coarse, 512 fine and 256 coarse samples; position 10 gives 1536, and the band
  // ends exactly at 2048.
  const U32 S = z * (((step * u32Position * FLASHER_SAMPLES) / (2 * z)) / 10);
  U32 n = 0;
  // The limit on n is needed because S need not be a multiple of the step: with z = 2 at position
  // 1, S is 152 and the loops would yield 51 + 512 + 462 = 1025 samples.
  for (U32 i = 0; i < S && n < FLASHER_SAMPLES; i += step) pu8Dial[n++] = pu8Whole[i];
  for (U32 i = S; i < S + FLASHER_SAMPLES / 2 && i < total && n < FLASHER_SAMPLES; ++i) pu8Dial[n++] = pu8Whole[i];
  for (U32 i = S + FLASHER_SAMPLES / 2; i < total && n < FLASHER_SAMPLES; i += step) pu8Dial[n++] = pu8Whole[i];
  while (n < FLASHER_SAMPLES) pu8Dial[n++] = 0;
}

void T_N_HISTORY_vFlasherZoomDepthValues(U32 u32Upper, U32 u32Lower, U32 u32Zoom, U32 u32Position, float* pfValues) {
  if (pfValues == nullptr || u32Zoom == 0) return;
  const float U = static_cast<float>(u32Upper);
  const float R = static_cast<float>(static_cast<S32>(u32Lower) - static_cast<S32>(u32Upper));
  const float z2 = static_cast<float>(2 * u32Zoom);
  // The depth of half a tick step inside (fine) and outside (coarse) the zoomed band. Ten of each
  // make up the whole range: for 0 to 100 with z = 2 they are 2.5 and 7.5, so 25 + 75.
  const float fine = (R * 0.1f) / z2;
  const float coarse = (static_cast<float>(2 * u32Zoom - 1) * R * 0.1f) / z2;
  const S32 p = static_cast<S32>(u32Position);
  for (S32 i = 0; i < 20; ++i) {
    if (i < p) {
      pfValues[i] = U + static_cast<float>(i) * coarse;
    } else if (i <= p + 9) {
      pfValues[i] = U + static_cast<float>(p) * coarse + static_cast<float>(i - p) * fine;
    } else {
      // Ten fine and i - 10 coarse steps lie behind. With 0 to 100, z = 2 and position 3, entry 3
      // is 22.5, entry 12 is 45 and entry 13 is 25 + 3 x 7.5 = 47.5, so the scale has no jump.
      pfValues[i] = U + 10.0f * fine + static_cast<float>(i - 10) * coarse;
    }
  }
}

void T_N_HISTORY_vFlasherCursorStep() {
  if (!s_bFlasherCurorOn.load()) return;
  const U16 key = s_u8FlasherCursorPressed.load();
  if (key != 1 && key != 5) return;
  const U8 counter = s_u8cursor_counter.load();
  // The counter makes a held key speed up. From 0, ten redraws move by 1; the eleventh jumps by 10
  // and sets the counter back to 8, so from then on two single steps follow each jump, 12
  // positions in three redraws. The speed therefore depends on the redraw rate.
  U32 n = counter + 1u;
  U32 pos = s_u16FlasherCursorPos.load();
  if (key == 1 && pos > 0) {
    if (n < 11) {
      pos -= 1;
    } else {
      // Near the end the jump lands on 1, since pos is unsigned and pos - 10 would wrap. A single
      // step then reaches 0.
      pos = pos < 11 ? 1 : pos - 10;
      n = static_cast<U8>(counter - 2);
    }
  } else if (key == 5 && pos < 1022) {
    if (n <= 10) {
      pos += 1;
    } else {
      pos = pos >= 1013 ? 1023 : pos + 10;
      n = static_cast<U8>(counter - 2);
    }
  }
  s_u16FlasherCursorPos.store(static_cast<U16>(pos));
  s_u8cursor_counter.store(static_cast<U8>(n));
}

float T_N_HISTORY_fFlasherCursorDepth(U32 u32Upper, U32 u32Lower, BOOLEAN bZoom, U32 u32Position, U32 u32Cursor) {
  const float U = static_cast<float>(u32Upper);
  const float L = static_cast<float>(u32Lower);
  const float R = L - U;
  const float c = static_cast<float>(u32Cursor);
  if (!bZoom) return U + R * (c + 1.0f) / 1024.0f;
  const U32 p = std::min<U32>(u32Position, 10);
  const float fp = static_cast<float>(p);
  // Both mark the start of the fine half, zs rounded down and ze rounded up: 153 and 154 at
  // position 3. The 0.075 is a tenth of the three quarters outside the zoomed quarter. For 0 to
  // 100 at position 3, cursor 410 reads 22.5 + 25 x 256 / 512 = 35.
  const U32 zs = (p * 512) / 10;
  const U32 ze = 512 - ((10 - p) * 512) / 10;
  if (u32Cursor <= zs) {
    return ze == 0 ? U : U + (c / static_cast<float>(ze)) * 0.075f * R * fp;
  }
  if (u32Cursor <= zs + 511) return U + 0.075f * R * fp + 0.25f * R * (c - static_cast<float>(ze)) / 512.0f;
  const float d0 = U + 0.25f * R + 0.075f * R * fp;
  // At zoom position 10 this is 0, but there zs + 511 is 1023, so dial positions up to 1023 have
  // already returned above.
  const float rest = static_cast<float>(1024 - (ze + 512));
  return d0 + ((c - static_cast<float>(ze + 512)) / rest) * (L - d0);
}

void T_N_HISTORY_vDrawFlasherRing(BITMAP* pBitmap, S32 cx, S32 cy, U32 ri, U32 b, const COLOR* pColours,
                                  const FLASHER_ASCOPE_POSITION* pBars) {
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr || pColours == nullptr) return;
  const S32 ro = static_cast<S32>(ri + b);
  if (cx - ro < pBitmap->s32ClipLeft || cx + ro > pBitmap->s32ClipRight || cy - ro < pBitmap->s32ClipBottom ||
      cy + ro > pBitmap->s32ClipTop) {
    return;
  }
  COLOR* pixels = reinterpret_cast<COLOR*>(pBitmap->pBuffer);
  const S32 stride = static_cast<S32>(pBitmap->__u32PixelWidthOfBuffer);
  const S32 top = pBitmap->pixels_high_full_screen - 1;
  // Rows are stored from the top down while y counts upwards, hence top - y. Pixels are not tested
  // one by one, so the clip rectangle checked above must lie within the buffer.
  const auto at = [&](S32 x, S32 y) -> COLOR& { return pixels[static_cast<size_t>(top - y) * stride + x]; };
  const S32 ri2 = static_cast<S32>(ri * ri);
  const S32 ro2 = ro * ro;
  const CosTable* cosTable = pBars != nullptr ? &cosines() : nullptr;
  // A-scope style: the pixel's distance along its nearer axis against the bar.
  const auto inBar = [&](U32 sample, S32 along, U32 k) {
    if (cosTable == nullptr) return true;
    // along is r x cos(angle), so scaling the bar's radii by the cosine compares r without a
    // square root per pixel. One cosine, that of the sector's first edge, serves the whole sector.
    const float c = cosTable->v[k];
    const float d = static_cast<float>(along);
    return d >= c * static_cast<float>(pBars[sample].u16Inside) &&
           d <= c * static_cast<float>(pBars[sample].u16Outside);
  };
  const auto plot = [&](S32 x, S32 y, U32 sample, S32 along, U32 k) {
    if (inBar(sample, along, k)) at(x, y) = pColours[sample];
  };
  // In this octant dx is at most dy, so rows below ri / sqrt(2) lie wholly inside the inner
  // circle. For ri = 182 and an outer radius of 235 the rows 234 down to 128 are scanned.
  const S32 lowest = static_cast<S32>(std::sqrt(static_cast<double>(ri2) / 2.0));
  for (S32 dy = ro - 1; dy >= lowest; --dy) {
    U32 k = 0;
    const S32 dy2 = dy * dy;
    for (S32 dx = 0; dx <= dy; ++dx) {
      const S32 d2 = dx * dx + dy2;
      if (d2 > ro2) break;
      if (d2 < ri2) continue;
      if (dx == 0) {
        plot(cx, cy + dy, 0, dy, 0);
        plot(cx + dy, cy, 256, dy, 0);
        plot(cx, cy - dy, 512, dy, 0);
        plot(cx - dy, cy, 768, dy, 0);
        continue;
      }
      // q is the pixel's cotangent in the table's scale, and k stops at the last sector that
      // starts at or before its angle. For dx = 50 and dy = 200, q is 262144 (cotangent 4, about
      // 14.04 degrees) and k is 39; the eight writes use samples 39, 216, 295, 472, 551, 728, 807
      // and 984.
      const S32 q = (dy * 65536) / dx;
      while (k + 1 < FLASHER_OCTANT_STEPS && fpTangentTable1024[k + 1] >= q) ++k;
      plot(cx + dx, cy + dy, k, dy, k);
      // Each second octant is a mirror image, so its samples count backwards. On the diagonal dx
      // equals dy and the two writes of a quadrant meet on one pixel, where the later one stays.
      plot(cx + dy, cy + dx, 255 - k, dy, k);
      plot(cx + dy, cy - dx, 256 + k, dy, k);
      plot(cx + dx, cy - dy, 511 - k, dy, k);
      plot(cx - dx, cy - dy, 512 + k, dy, k);
      plot(cx - dy, cy - dx, 767 - k, dy, k);
      plot(cx - dy, cy + dx, 768 + k, dy, k);
      plot(cx - dx, cy + dy, 1023 - k, dy, k);
    }
  }
}

void T_N_HISTORY_vFlasherTickText(float fValue, BOOLEAN bZoom, char* pText, U32 u32Size) {
  if (pText == nullptr || u32Size == 0) return;
  const float limit = bZoom ? 99.95f : 999.95f;
  // The tenths digit is cut, not rounded: 22.5 gives 225 and prints as "22.5", 30.04 gives 300 and
  // prints as "30". From the limit on, one decimal would round up to 100.0 or 1000.0, so whole
  // numbers take over.
  const bool whole = static_cast<U32>(fValue * 10.0f) % 10 == 0;
  std::snprintf(pText, u32Size, (whole || fValue >= limit) ? "%1.0f" : "%1.1f", static_cast<double>(fValue));
}

BOOLEAN T_N_HISTORY_bFlasherTickAnchor(const TICKMARK& tick, S32 w, S32 h, POINT* pAt) {
  if (tick.Style == 2) return FALSE;
  if (tick.Style > 2) {
    fatal("Invalid tick style", __LINE__);
    return FALSE;
  }
  const S32 x = tick.Start.x;
  const S32 y = tick.Start.y;
  POINT p{};
  // y grows upwards, so 0 to 2 place the label below the point, 4 to 6 above it, 3 and 7 to its
  // left and right, and 8 centred on it. In case 5 a label of 21 x 10 at (400, 358) starts at
  // (390, 360).
  switch (tick.Justification) {
    case 0:
      p = {x + 1, y - h - 1};
      break;
    case 1:
      p = {x - (w - 1) / 2, y - h - 1};
      break;
    case 2:
      p = {x - w, y - h - 1};
      break;
    case 3:
      p = {x - w, y - h / 2};
      break;
    case 4:
      p = {x - w, y + 1};
      break;
    case 5:
      p = {x - (w - 1) / 2, y + 2};
      break;
    case 6:
      p = {x + 2, y + 1};
      break;
    case 7:
      p = {x + 2, y - h / 2};
      break;
    case 8:
      p = {x - (w - 1) / 2, y - h / 2};
      break;
    default:
      fatal("Invalid justification", __LINE__);
      return FALSE;
  }
  if (pAt != nullptr) *pAt = p;
  return TRUE;
}

void T_N_HISTORY_vDrawCircularFlasher(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr || !s_bFlasherICEOn.load()) return;
  T_N_HISTORY_vMakeFlasherIcons();
  const LAYER_ID layer = psWindowSpec->currentLayer;
  const bool full = layer == SONAR_FLASHER_ICE_PRIORITY;
  U32 U = 0, L = 0, upperSample = 0, lowerSample = 0;
  BEAM rtsBeam = BEAM_NONE;
  CIRCULAR_FLASHER_DESCRIPTOR d{};
  {
    MutexGuard lock(RES_S_INFO);
    // Called under the same lock as the copies, so that range, sample limits and beam belong to
    // one state of the window.
    vVerifyAndUpdateWindowSettings(layer);
    d = FlasherDescriptor;
    const SONAR_WINDOW& main = SonarViewInfo.Window[0];
    U = main.u32UpperDigits;
    L = main.u32LowerDigits;
    upperSample = main.u32UpperSample;
    lowerSample = main.u32LowerSample;
    rtsBeam = SonarViewInfo.RTSBeam;
  }
  const U32 depthUnit = fetch_u32(FOURCC("SUDP"), U_METRES);
  const U32 transducer = fetch_u32(FOURCC("SSTS"), 0);
  const U32 R = L > U ? L - U : 0;
  const U32 span = lowerSample > upperSample ? lowerSample - upperSample : 0;
  const bool zoom = s_bFlasherZoomOn.load() != FALSE;
  const U32 z = zoom_factor();
  const U32 p = s_u8FlasherZoomPos.load();
  const bool beamOk = rtsBeam < NUMBER_OF_BEAMS;

  // Samples.
  if (s_bEndFill.load() || !beamOk) {
    std::memset(u8RtsValues, 0, sizeof u8RtsValues);
  } else if (!zoom) {
    T_N_PROCESS_vGetRtsDataForDisplay(rtsBeam, u8RtsValues, upperSample, span, FLASHER_SAMPLES);
  } else if (p <= 10) {
    const U32 whole = std::min<U32>(FLASHER_SAMPLES * z, sizeof s_au8ZoomWhole);
    std::memset(s_au8ZoomWhole, 0, sizeof s_au8ZoomWhole);
    T_N_PROCESS_vGetRtsDataForDisplay(rtsBeam, s_au8ZoomWhole, upperSample, span, whole);
    T_N_HISTORY_vFlasherZoomSamples(s_au8ZoomWhole, z, p, u8RtsValues);
  }

  // Colours.
  S_GRAYSCALE_vCategorize(u8RtsValues, s_FlasherColors, s_FlasherColorRTSIndex, FLASHER_SAMPLES,
                          &StandardBeamGrayScaleTable, 0, beamOk ? s_sBeamInfo[rtsBeam].s8Gain : 0);

  // Background of the A-scope style.
  const bool ascope = s_u32RtsType == FLASHER_STYLE_ASCOPE;
  // With bars the ring writes only the pixels inside them, so the old picture must be cleared
  // first. The half view clears only up to its own right edge.
  if (ascope) {
    if (full) {
      G_BMP_vSet(pBitmap, BackGroundColor.load());
    } else {
      const POINT at{0, 0};
      const S32 right = std::max<S32>(psWindowSpec->drawWindow.s32ClipRight, 0);
      G_BOX_vDrawFilled(pBitmap, BackGroundColor.load(), &at, static_cast<U32>(right + 1), 480);
    }
  }

  // Called once per redraw, because each call with a held key moves the cursor and its counter.
  T_N_HISTORY_vFlasherCursorStep();

  const S32 cx = d.CenterX;
  const S32 cy = d.CenterY;
  const U32 ri = d.au32CircleRadii[1] + d.au8LineThickness[1];
  const U32 band = d.au32CircleRadii[2] > ri ? d.au32CircleRadii[2] - ri : 0;
  if (ascope) {
    for (U32 i = 0; i < FLASHER_SAMPLES; ++i) {
      FLASHER_ASCOPE_POSITION& bar = s_aValidPosition[i];
      if (s_FlasherColors[i] == FLASHER_CURSOR_COLOR) {
        bar = {static_cast<U16>(ri), static_cast<U16>(ri + band)};
      } else {
        const S32 index = std::clamp<S32>(s_FlasherColorRTSIndex[i], 0, 31);
        // The table gives lengths in 1/256 of the band, and the bar is centred in it: 128 gives
        // 128 x 53 / 256 = 26, from 182 + 13 = 195 to 221. Entries must not exceed 256, or band -
        // len would wrap.
        const U32 len = static_cast<U32>(s_s32ColorAScopeLength2D[index]) * band / 256;
        const U32 inside = ri + (band - len) / 2;
        bar = {static_cast<U16>(inside), static_cast<U16>(inside + len)};
      }
    }
  }
  T_N_HISTORY_vDrawFlasherRing(pBitmap, cx, cy, ri, band, s_FlasherColors, ascope ? s_aValidPosition : nullptr);

  // Cursor line: one arc per radius, about a degree wide.
  if (s_bFlasherCurorOn.load()) {
    // One sample is 360 / 1024 = 0.3515625 degrees. The dial runs clockwise from 12 o'clock, hence
    // 90 minus the position. The ends lie 1.5 samples to either side, and the added 360 keeps both
    // angles positive up to position 1023.
    const float a = 90.0f - static_cast<float>(s_u16FlasherCursorPos.load()) * 0.3515625f;
    POINT centre{cx, cy};
    for (U32 r = 181; r <= 239; ++r) {
      G_ARC_vDraw(pBitmap, FLASHER_CURSOR_COLOR, &centre, r, a + 359.47266f, a + 360.52734f);
    }
  }

  // Frame.
  const POINT origin{0, 0};
  // Must follow the ring and the cursor line: the line runs from radius 181 to 239, a little past
  // the band on both sides, and would otherwise cover the frame.
  G_ICON_vPut(pBitmap, full ? &Ice_Flasher_Full_Background : &Ice_Flasher_Half_Background, &origin);

  // Zoom depth values, kept until the range, level or position change.
  if (zoom &&
      (static_cast<S32>(U) != s32PrevUpper || static_cast<S32>(L) != s32PrevLower ||
       static_cast<S32>(p) != s32ZoomPos || static_cast<S32>(s_zoomFlasherLevel.load()) != s32PrevZoomFlasherLevel)) {
    T_N_HISTORY_vFlasherZoomDepthValues(U, L, z, std::min<U32>(p, 10), s_fZoomDepthValues);
    s32PrevUpper = static_cast<S32>(U);
    s32PrevLower = static_cast<S32>(L);
    s32ZoomPos = static_cast<S32>(p);
    s32PrevZoomFlasherLevel = static_cast<S32>(s_zoomFlasherLevel.load());
  }

  // Tick labels.
  const FONT_DEF* font = regular14();
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(font)) - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font)) -
                static_cast<S32>(G_FONTS_u32GetDescenderHeight(font));
  for (U32 k = 0; k < FLASHER_TICKS; ++k) {
    // The zoom values are half a tick apart, so label k takes entry 2k. Without zoom, a range of 0
    // to 25 gives tick 3 the value 7.5.
    const float v = zoom ? s_fZoomDepthValues[2 * k] : static_cast<float>(U) + static_cast<float>(k * R) * 0.1f;
    char value[24];
    T_N_HISTORY_vFlasherTickText(v, zoom ? TRUE : FALSE, value, sizeof value);
    const Text text(value);
    POINT at{};
    if (T_N_HISTORY_bFlasherTickAnchor(d.TickMark[k], text.width(font), h, &at)) {
      G_STRING_vPut(pBitmap, entry(VIEW_ENTRY_WHITE), &at, font, text.b());
    }
  }

  // Zoom icons.
  if (zoom) {
    const ICON* factor = s_pZoomFlasherIconList480x800[std::min<U32>(s_zoomFlasherLevel.load(), 3)];
    const POINT at{full ? 358 : 206, 379};
    G_ICON_vPut(pBitmap, factor, &at);
    if (p <= 10) {
      const POINT arc{cx - Ice_Flasher_Zoom_Ring_0.nHeight / 2, cy - Ice_Flasher_Zoom_Ring_0.nWidth / 2};
      G_ICON_vPut(pBitmap, s_pZoomArcIconList[p], &arc);
    }
  }

  // Readouts of the full view.
  if (full && (s_bShowCursorData.load() || zoom)) {
    char value[48];
    if (s_bShowCursorData.load()) {
      const float d = T_N_HISTORY_fFlasherCursorDepth(U, L, zoom ? TRUE : FALSE, p, s_u16FlasherCursorPos.load());
      std::snprintf(value, sizeof value, "%.1f", static_cast<double>(d));
      readout(pBitmap, phrase(Cursor_Caps), value, entry(241), unit_text(depthUnit));
    } else {
      const float fp = static_cast<float>(std::min<U32>(p, 10));
      // For 0 to 100 at position 3 this reads 22.5-47.5, matching entries 3 and 13 of the zoom
      // depth values.
      const float top = static_cast<float>(U) + 0.075f * static_cast<float>(R) * fp;
      std::snprintf(value, sizeof value, "%.1f-%.1f", static_cast<double>(top),
                    static_cast<double>(top + 0.25f * static_cast<float>(R)));
      readout(pBitmap, phrase(Zoom_Range_Caps), value, 0xFFE0, unit_text(depthUnit));
    }
  }

  T_N_HISTORY_vDrawFlasherDashboard(pBitmap, full ? TRUE : FALSE, U, L, depthUnit, transducer);
}

void T_N_HISTORY_vResetFlasherForTests() {
  // The keys go back to -1 along with the values, or the next zoomed redraw could take the zeros
  // for a valid cache.
  s32PrevUpper = s32PrevLower = s32ZoomPos = s32PrevZoomFlasherLevel = -1;
  std::fill(std::begin(s_fZoomDepthValues), std::end(s_fZoomDepthValues), 0.0f);
  std::memset(u8RtsValues, 0, sizeof u8RtsValues);
  MutexGuard lock(RES_S_INFO);
  FlasherDescriptor = kUnsetDescriptor;
}

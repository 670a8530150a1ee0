// Upright drawing of IMAGE32 and IMAGE pictures.
#include "graphics/g_image32.h"

#include <algorithm>
#include <cmath>

#include "graphics/g_icon.h"
#include "graphics/g_image32_records.h"
#include "graphics/g_pixel.h"

namespace {

using G_IMAGE32_RECORDS::RECORD;

// Shift-form blend of a record over a pixel (the record's alpha is 1..254).
inline COLOR blend_shift(const RECORD& s, COLOR d) {
  const U32 a = s.a;
  const U32 na = 255u - a;
  // The weights add up to 255 but the shift divides by 256, so a channel blended over its own
  // value drops one step unless it is 0: 31 over 31 gives 7905 >> 8 = 30.
  const U32 r = (a * (s.r >> 3) + na * ((d >> 11) & 0x1Fu)) >> 8;
  const U32 g = (a * (s.g >> 2) + na * ((d >> 5) & 0x3Fu)) >> 8;
  const U32 b = (a * (s.b >> 3) + na * (d & 0x1Fu)) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// Divide-form blend (alpha 1..254).
inline COLOR blend_divide(const RECORD& s, COLOR d) {
  const U32 a = s.a;
  const U32 na = 255u - a;
  // Dividing by the sum of the weights keeps a channel blended over its own value unchanged: 31
  // over 31 gives 7905 / 255 = 31. The result never exceeds the larger input, so no channel spills
  // into its neighbour's bits.
  const U32 r = (a * (s.r >> 3) + na * ((d >> 11) & 0x1Fu)) / 255u;
  const U32 g = (a * (s.g >> 2) + na * ((d >> 5) & 0x3Fu)) / 255u;
  const U32 b = (a * (s.b >> 3) + na * (d & 0x1Fu)) / 255u;
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// One pixel, clipped, divide form.
inline void put_divide(const BITMAP* pDest, PIXEL x, PIXEL y, const RECORD& s) {
  // The clip test comes before the address is formed, so a pixel outside is neither read nor
  // written.
  if (s.a == 0 || !G_PIXEL_bInClip(pDest, x, y)) return;
  COLOR* p = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y)) + x;
  *p = s.a == 255 ? G_IMAGE32_RECORDS::color(s) : blend_divide(s, *p);
}

// One pixel, clipped, shift form.
inline void put_shift_clipped(const BITMAP* pDest, PIXEL x, PIXEL y, const RECORD& s) {
  if (s.a == 0 || !G_PIXEL_bInClip(pDest, x, y)) return;
  COLOR* p = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y)) + x;
  *p = s.a == 255 ? G_IMAGE32_RECORDS::color(s) : blend_shift(s, *p);
}

// All or nothing: true when the whole w x h box lies in the clip. The clip edges are inclusive,
// hence the - 1: with a right edge of 799 a picture 10 wide fits at x = 790 but not at 791.
bool inside_clip(const BITMAP* pDest, const POINT* pt, S32 w, S32 h) {
  return pt->x >= pDest->s32ClipLeft && pt->x + w - 1 <= pDest->s32ClipRight && pt->y >= pDest->s32ClipBottom &&
         pt->y + h - 1 <= pDest->s32ClipTop;
}

// The two blends over a run of pixels of one record (alpha 1..254): the
// record's weighted channels once per run.
struct ShiftBlend {
  static COLOR opaque(const RECORD& s) { return G_IMAGE32_RECORDS::color(s); }
  static COLOR one(const RECORD& s, COLOR d) { return blend_shift(s, d); }
  static void run(const RECORD& s, COLOR* p, S32 n) {
    // The arithmetic must stay equal to blend_shift: a pixel with its own record goes through
    // one() and its repeats through run(), so a difference would show as a seam between them.
    const U32 na = 255u - s.a;
    const U32 wr = s.a * (s.r >> 3u);
    const U32 wg = s.a * (s.g >> 2u);
    const U32 wb = s.a * (s.b >> 3u);
    for (S32 i = 0; i < n; ++i) {
      const COLOR d = p[i];
      p[i] = static_cast<COLOR>((((wr + na * ((d >> 11) & 0x1Fu)) >> 8) << 11) |
                                (((wg + na * ((d >> 5) & 0x3Fu)) >> 8) << 5) | ((wb + na * (d & 0x1Fu)) >> 8));
    }
  }
};

// Same interface as ShiftBlend, so put_rows takes either as its template argument and the choice
// costs nothing per pixel.
struct DivideBlend {
  static COLOR opaque(const RECORD& s) { return G_IMAGE32_RECORDS::color(s); }
  static COLOR one(const RECORD& s, COLOR d) { return blend_divide(s, d); }
  static void run(const RECORD& s, COLOR* p, S32 n) {
    const U32 na = 255u - s.a;
    const U32 wr = s.a * (s.r >> 3u);
    const U32 wg = s.a * (s.g >> 2u);
    const U32 wb = s.a * (s.b >> 3u);
    for (S32 i = 0; i < n; ++i) {
      const COLOR d = p[i];
      p[i] = static_cast<COLOR>((((wr + na * ((d >> 11) & 0x1Fu)) / 255u) << 11) |
                                (((wg + na * ((d >> 5) & 0x3Fu)) / 255u) << 5) | ((wb + na * (d & 0x1Fu)) / 255u));
    }
  }
};

// The picture drawn row by row straight into the buffer: rows r0 .. r1 and
// columns [c0, c1) of the picture (the caller has clipped both to what may
// be written); every row is still read whole, the records being of varying
// length. Opaque runs are filled, translucent runs blended per run.
template <class Blend>
void put_rows(const BITMAP* pDest, const U8* p, S32 w, S32 h, POINT pt, S32 r0, S32 r1, S32 c0, S32 c1) {
  // Kept across rows, not reset at each row's start: a run code that opens a row repeats the last
  // record of the row before.
  RECORD prev{0, 0, 0, 255};
  const bool cols_on = c0 < c1;
  for (S32 r = 0; r < h; ++r) {
    // Column 0 of the page's row; picture column c is row[pt.x + c].
    COLOR* row = (cols_on && r >= r0 && r <= r1) ? G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, pt.y + r)) : nullptr;
    S32 c = 0;
    while (c < w) {
      if (G_IMAGE32_RECORDS::is_run(p)) {
        // A run is cut at the row's end and its excess dropped: with w = 10 and c = 7, a run of 5
        // ends at 10, and the next code belongs to the next row.
        const S32 end = std::min(w, c + G_IMAGE32_RECORDS::run_length(p));
        p += 4;
        if (row != nullptr && prev.a != 0) {
          // The overlap of two half-open spans: a run over columns 2 to 9 exclusive with c0 = 4
          // and c1 = 6 gives a = 4, b = 6, two pixels. Without overlap a >= b and nothing is
          // written.
          const S32 a = std::max(c, c0);
          const S32 b = std::min(end, c1);
          if (a < b) {
            if (prev.a == 255) {
              std::fill(row + pt.x + a, row + pt.x + b, Blend::opaque(prev));
            } else {
              Blend::run(prev, row + pt.x + a, b - a);
            }
          }
        }
        // Advances even when the run was not drawn; otherwise the column count would fall out of
        // step with the codes.
        c = end;
      } else {
        // Stored even when this pixel lies outside the bounds, because a following run that
        // reaches inside them repeats it.
        prev = G_IMAGE32_RECORDS::read(p);
        p += 4;
        if (row != nullptr && c >= c0 && c < c1 && prev.a != 0) {
          COLOR* d = row + pt.x + c;
          *d = prev.a == 255 ? Blend::opaque(prev) : Blend::one(prev, *d);
        }
        ++c;
      }
    }
  }
}

// The whole-picture draw with row and column bounds (inclusive), shift form,
// straight into the buffer: visibility was decided for the whole picture.
void put_shift_rows(BITMAP* pDest, const IMAGE32* pImage, const POINT* pt, S32 r0, S32 r1, S32 c0, S32 c1) {
  // Limits the rows and columns to the buffer, not to the clip rectangle. At pt.x = -3 the first
  // column becomes 3, so row[pt.x + c] starts at row[0]. The + 1 turns the inclusive last column
  // into the exclusive bound put_rows expects.
  put_rows<ShiftBlend>(pDest, static_cast<const U8*>(pImage->data), pImage->s32Width, pImage->s32Height, *pt,
                       std::max(r0, -pt->y), std::min(r1, pDest->pixels_high - 1 - pt->y), std::max(c0, -pt->x),
                       std::min(c1 + 1, pDest->pixels_wide - pt->x));
}

}  // namespace

// A picture that reaches even one pixel outside the clip is not drawn at all, whereas
// G_IMAGE32_vPutOld crops it.
void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
  const S32 w = pImage32->s32Width;
  const S32 h = pImage32->s32Height;
  if (w <= 0 || h <= 0 || !inside_clip(pDest, pptLowerLeft, w, h)) return;
  put_shift_rows(pDest, pImage32, pptLowerLeft, 0, h - 1, 0, w - 1);
}

void G_IMAGE32_vPutBitmap(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
  G_IMAGE32_vPut(pDest, pImage32, pptLowerLeft);
}

// For each selector 1 keeps the part from row or column 0 up to the middle, 2 the part from the
// middle on, and other values keep everything. Row 0 lies at the lower-left point. The middle line
// belongs to both parts: h = 10 gives rows 0..5 or 5..9.
void G_IMAGE32_vPut_Half(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U8 u8Top, U8 u8Left) {
  const S32 w = pImage32->s32Width;
  const S32 h = pImage32->s32Height;
  // The whole picture must fit the clip, even though only a part of it is drawn.
  if (w <= 0 || h <= 0 || !inside_clip(pDest, pptLowerLeft, w, h)) return;
  S32 r0 = 0, r1 = h - 1, c0 = 0, c1 = w - 1;
  if (u8Top == 1) r1 = h / 2;
  if (u8Top == 2) r0 = h / 2;
  if (u8Left == 1) c1 = w / 2;
  if (u8Left == 2) c0 = w / 2;
  put_shift_rows(pDest, pImage32, pptLowerLeft, r0, r1, c0, c1);
}

void G_IMAGE32_vPutOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptLowerLeft) {
  const S32 w = pImage32->nWidth;
  const S32 h = pImage32->nHeight;
  if (w <= 0 || h <= 0) return;
  // The clip rectangle in picture rows and columns (64-bit: any anchor).
  const POINT pt = *pptLowerLeft;
  const S64 r0 = std::max<S64>(0, S64{pDest->s32ClipBottom} - pt.y);
  const S64 r1 = std::min<S64>(h - 1, S64{pDest->s32ClipTop} - pt.y);
  const S64 c0 = std::max<S64>(0, S64{pDest->s32ClipLeft} - pt.x);
  // Exclusive, unlike r1: with the clip's right edge at 799, pt.x = 795 and w = 10 this gives 5,
  // so columns 0..4 land on x = 795..799.
  const S64 c1 = std::min<S64>(w, S64{pDest->s32ClipRight} - pt.x + 1);
  if (r0 > r1 || c0 >= c1) return;
  // After the test above, the bounds lie within 0..h - 1 and 0..w, so narrowing them to 32 bits
  // loses nothing.
  put_rows<DivideBlend>(pDest, static_cast<const U8*>(pImage32->pBitmap), w, h, pt, static_cast<S32>(r0),
                        static_cast<S32>(r1), static_cast<S32>(c0), static_cast<S32>(c1));
}

void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, float fwidthPercent,
                            float fHightPercent) {
  // The arguments are fractions, not percentages: 0.5 means half and 50 is clamped to 1. The clamp
  // also keeps the walk from reading more rows than the picture has.
  const float fw = std::clamp(fwidthPercent, 0.0f, 1.0f);
  const float fh = std::clamp(fHightPercent, 0.0f, 1.0f);
  // Truncated, so a part row is left out: 0.5 of 25 rows gives 12.
  const S32 rows = static_cast<S32>(fh * static_cast<float>(pImage32->s32Height));
  const S32 cols = static_cast<S32>(fw * static_cast<float>(pImage32->s32Width));
  if (rows < 1) return;
  const POINT pt = *pptLowerLeft;
  // Each row is read whole, only its first columns are drawn.
  G_IMAGE32_RECORDS::walk(static_cast<const U8*>(pImage32->data), pImage32->s32Width, rows,
                          [&](S32 c, S32 r, const RECORD& s, bool) {
                            if (c < cols) put_divide(pDest, pt.x + c, pt.y + r, s);
                          });
}

// Draws the wedge that opens straight down from the centre and grows clockwise with the angle in
// degrees, y counting up: 90 keeps the lower left quarter, 180 the left half, and 270 adds the
// upper right quarter.
void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, const POINT* pptCenter,
                         U32 u32RotatedAngle) {
  const double t = std::tan(static_cast<double>(u32RotatedAngle) * 0.017453292519943295);
  const bool low = u32RotatedAngle >= 1 && u32RotatedAngle <= 180;
  const POINT pt = *pptLowerLeft;
  const double cx = pptCenter->x;
  const double cy = pptCenter->y;
  G_IMAGE32_RECORDS::walk(static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
                          [&](S32 c, S32 r, const RECORD& s, bool bRun) {
                            const PIXEL x = pt.x + c;
                            const PIXEL y = pt.y + r;
                            // Pixels passed with bRun set skip the wedge test and are drawn at any
                            // angle.
                            if (!bRun) {
                              const bool on =
                                  low ? (x < cx && y < cy - (cx - x) / t) : (x <= cx || y >= cy + (x - cx) / t);
                              if (!on) return;
                            }
                            put_divide(pDest, x, y, s);
                          });
}

// ---- Circular sector ----

namespace {
// How a quadrant is treated: EMPTY draws nothing, START and FULL draw without a line test, and
// END, SAME_LOW and SAME_HIGH test each pixel against the end line.
enum tag_ePARTSTATUS : U32 { EMPTY = 0, START = 1, FULL = 2, END = 3, SAME_LOW = 4, SAME_HIGH = 5 };
enum tag_ePART : U32 { PART0 = 0, PART1 = 1, PART2 = 2, PART3 = 3 };

// State of the last sector drawn; the view task alone draws sectors.
U32 parts[4];
S32 x_start_test, y_start_test, x_end_test, y_end_test;
// Slope and intercept of the start line and the end line, each in the form y = k * x + b.
float s_ks, s_bs, s_ke, s_be;

// Whole quarter turns folded into 0..3: 450 degrees gives 5, then 1. Adding 4 before the second
// remainder keeps negative angles from giving a negative index into parts.
U32 quadrant_of(float fAngle) {
  const S64 q = static_cast<S64>(std::trunc(fAngle)) / 90;
  return static_cast<U32>(((q % 4) + 4) % 4);
}
}  // namespace

void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U32 u32Radius,
                             float fStartAngle, float fEndAngle, POINT* archor, S32 direction) {
  const U32 qs = quadrant_of(fStartAngle);
  const U32 qe = quadrant_of(fEndAngle);
  // The array outlives the call, so the previous sector's marks must be cleared first.
  for (U32& p : parts) p = EMPTY;
  if (qs == qe) {
    // Brings both angles into 0..360 before comparing them, so -30 becomes 330.
    const float s = std::fmod(std::fmod(fStartAngle, 360.0f) + 360.0f, 360.0f);
    const float e = std::fmod(std::fmod(fEndAngle, 360.0f) + 360.0f, 360.0f);
    parts[qs] = s < e ? SAME_LOW : SAME_HIGH;
  } else {
    parts[qs] = START;
    parts[qe] = END;
    // Marks the quadrants strictly between start and end, wrapping after 3: from 3 to 1 only
    // quadrant 0 becomes FULL.
    for (U32 q = (qs + 1) % 4; q != qe; q = (q + 1) % 4) parts[q] = FULL;
  }

  const double ax = archor->x;
  const double ay = archor->y;
  const double rad = static_cast<double>(u32Radius);
  x_start_test = static_cast<S32>(ax + rad * std::cos(fStartAngle * 0.017453));
  y_start_test = static_cast<S32>(ay + rad * std::sin(fStartAngle * 0.017453) * -direction);
  x_end_test = static_cast<S32>(ax + rad * std::cos(fEndAngle * 0.017453));
  y_end_test = static_cast<S32>(ay + rad * std::sin(fEndAngle * 0.017453) * -direction);
  if (std::abs(x_start_test - archor->x) <= 1) {
    s_ks = static_cast<float>(direction * 10000);
    s_bs = 0.0f;
  } else {
    s_ks = static_cast<float>(y_start_test - archor->y) / static_cast<float>(x_start_test - archor->x);
    s_bs = static_cast<float>(archor->y) - s_ks * static_cast<float>(archor->x);
  }
  // An end point in the anchor's own column would divide by zero below, so a steep fixed slope
  // takes its place.
  if (x_end_test == archor->x) {
    s_ke = static_cast<float>(direction * 10000);
    s_be = 0.0f;
  } else {
    s_ke = static_cast<float>(y_end_test - archor->y) / static_cast<float>(x_end_test - archor->x);
    // Chosen so that the line passes through the anchor: anchor (100, 100) and end point (150, 75)
    // give slope -0.5 and intercept 150.
    s_be = static_cast<float>(archor->y) - s_ke * static_cast<float>(archor->x);
  }
  const bool end_near = std::abs(x_end_test - archor->x) <= 2;

  const POINT pt = *pptLowerLeft;
  const POINT anchor = *archor;
  G_IMAGE32_RECORDS::walk(static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
                          [&](S32 c, S32 r, const RECORD& s, bool) {
                            const PIXEL x = pt.x + c;
                            const PIXEL y = pt.y + r;
                            // A fixed 800 x 480 bound that applies in addition to the clip test in
                            // put_shift_clipped.
                            if (x < 0 || x > 799 || y < 0 || y > 479) return;
                            const bool right = x > anchor.x;
                            bool above = y > anchor.y;
                            if (direction <= 0) above = !above;
                            const U32 q = right ? (above ? PART2 : PART1) : (above ? PART3 : PART0);
                            // With the end point within two columns of the anchor, pixels right of
                            // the anchor are dropped whatever their quadrant's mark.
                            if (right && end_near) return;
                            switch (parts[q]) {
                              case FULL:
                              case START:
                                break;
                              case EMPTY:
                                return;
                              default: {
                                // The signed height of the end line over the pixel, its sign
                                // flipped for a negative direction. With slope -0.5, intercept 150
                                // and direction 1, pixel (120, 80) gives 90 - 80 = 10, which the
                                // right-hand quadrants keep. Pixels exactly on the line are kept
                                // on both sides.
                                const float v = static_cast<float>(direction) *
                                                (s_be + static_cast<float>(x) * s_ke - static_cast<float>(y));
                                const bool on = (q == PART0 || q == PART3) ? v <= 0.0f : v >= 0.0f;
                                if (!on) return;
                              }
                            }
                            put_shift_clipped(pDest, x, y, s);
                          });
}

// ---- RGB565 run-length pictures ----

namespace {
// Walks the rows of an IMAGE's run-length data: f(c, r, colour) for each
// pixel of the first nRows rows.
template <class F>
void walk_image(const IMAGE* pImage, S32 nRows, F&& f) {
  const U16* p = pImage->data;
  const S32 w = pImage->s32Width;
  for (S32 r = 0; r < nRows; ++r) {
    // Reset for each row, unlike the record in put_rows, so a run that opens a row draws colour 0.
    COLOR last = 0;
    S32 c = 0;
    while (c < w) {
      const U16 word = *p++;
      // 0xFFFF marks a run and the next word counts further repeats: 0x001F, 0xFFFF, 4 makes five
      // pixels of 0x001F. The colour 0xFFFF therefore cannot stand as a pixel word of its own.
      if (word == 0xFFFF) {
        // The count word is consumed even when the run is cut at the row's end, which keeps p at
        // the next code.
        const S32 end = std::min<S32>(w, c + *p++);
        for (; c < end; ++c) f(c, r, last);
      } else {
        last = word;
        f(c++, r, last);
      }
    }
  }
}
}  // namespace

// These pictures carry no alpha: each pixel is handed on as a plain colour, with no blending.
void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft) {
  const POINT pt = *pptLowerLeft;
  walk_image(pImage, pImage->s32Height, [&](S32 c, S32 r, COLOR col) { G_PIXEL_vPut(pDest, pt.x + c, pt.y + r, col); });
}

void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                          float fHightPercent) {
  const float fw = std::clamp(fwidthPercent, 0.0f, 1.0f);
  const float fh = std::clamp(fHightPercent, 0.0f, 1.0f);
  const S32 rows = static_cast<S32>(fh * static_cast<float>(pImage->s32Height));
  const S32 cols = static_cast<S32>(fw * static_cast<float>(pImage->s32Width));
  if (rows < 1) return;
  const POINT pt = *pptLowerLeft;
  // Rows past the last wanted one are not decoded, but each wanted row is read to its end, since
  // its length in words is known only by decoding it.
  walk_image(pImage, rows, [&](S32 c, S32 r, COLOR col) {
    if (c < cols) G_PIXEL_vPut(pDest, pt.x + c, pt.y + r, col);
  });
}

// Reads the data as one word per pixel, pixel (c, r) at r * w + c, without run codes. The
// fractions are used unclamped, so callers must keep them within 0 to 1: 1.5 of a width of 10
// would take columns 10..14 from the next row.
void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                       float fHightPercent) {
  const S32 w = pImage->s32Width;
  const S32 rows = static_cast<S32>(fHightPercent * static_cast<float>(pImage->s32Height));
  const S32 cols = static_cast<S32>(fwidthPercent * static_cast<float>(w));
  for (S32 r = 0; r < rows; ++r)
    for (S32 c = 0; c < cols; ++c)
      G_PIXEL_vPut(pDest, pptLowerLeft->x + c, pptLowerLeft->y + r, pImage->data[r * w + c]);
}

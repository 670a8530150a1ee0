// The palette blits draw a row at a time (samples of a run, then one blend of
// the run). Each is compared here, pixel for pixel, with a plain walk that
// takes one destination pixel after the other and blends it on its own, over
// random pictures, palettes, opacities, angles, scales and clips; and the
// run blend with the one-pixel blend over every channel value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/g_pixel.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_blit_internal.h"
#include "livemap/u_mapgenerator.h"

namespace blit_rows_test {

using mwl_blit::BOX;
using mwl_blit::colorBlend;

// ---- The plain walks ----

void plain_put_index(COLOR* pPix, U32 i, U32 T) {
  // 256 stands for fully opaque, where the ready-made 565 entry replaces the pixel; below that the
  // three channel bytes are blended and the old pixel keeps a share of 256 - T. The caller has
  // checked that i is below 32, the size of the lookups.
  if (T == 256) {
    *pPix = s_MapWeaverNeonLookup[i];
  } else {
    *pPix = colorBlend(*pPix, s_MapWeaverNeonLookupRed[i], s_MapWeaverNeonLookupGreen[i], s_MapWeaverNeonLookupBlue[i],
                       256 - T);
  }
}

// Walks the box row by row with the source position in 16.16 fixed point: (sx0, sy0) belongs to
// the box's first pixel, (ax, ay) is added for a step to the right and (bx, by) for a step down.
// Unrotated pictures are sampled at the nearest pixel, rotated ones are interpolated between four.
void plain_depth_walk(BITMAP* pDest, const U8* pSrc, S32 w, S32 h, S32 tr, U32 T, bool bRotated, const BOX& box,
                      S64 sx0, S64 sy0, S64 ax, S64 ay, S64 bx, S64 by) {
  // A shift alone rounds down. Adding 32767, one less than half of 65536, rounds to the nearest
  // pixel with ties going down: 1.5 is 98304, plus 32767 is 131071, and shifted it is 1.
  if (!bRotated) {
    sx0 += 32767;
    sy0 += 32767;
  }
  for (S32 y = box.y0; y < box.y1; ++y, sx0 += bx, sy0 += by) {
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y));
    S64 sx = sx0;
    S64 sy = sy0;
    for (S32 x = box.x0; x < box.x1; ++x, sx += ax, sy += ay) {
      // The shift floors negative positions too: −0.5 becomes −1 and fails the range check, where
      // a division would give 0 and pass it.
      const S64 ix = sx >> 16;
      const S64 iy = sy >> 16;
      if (!bRotated) {
        if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
        const U32 i = pSrc[iy * w + ix];
        if (static_cast<S32>(i) == tr || i >= 32u) continue;
        plain_put_index(&row[x], i, T);
        continue;
      }
      // Interpolation reads the pixel to the right and the row below, so the last column and row
      // cannot start a cell; a picture one pixel wide or high draws nothing here.
      if (ix < 0 || ix >= w - 1 || iy < 0 || iy >= h - 1) continue;
      const U8* p = pSrc + iy * w + ix;
      const U32 ia = p[0], ib = p[1], ic = p[w], id = p[w + 1];
      const bool ta = static_cast<S32>(ia) == tr || ia >= 32u;
      const bool tb = static_cast<S32>(ib) == tr || ib >= 32u;
      const bool tc = static_cast<S32>(ic) == tr || ic >= 32u;
      const bool td = static_cast<S32>(id) == tr || id >= 32u;
      if (ta && tb && tc && td) continue;
      // Four equal corners take the table colour itself, with no rounding from interpolation. The
      // test has to come after the one above: once not all corners are transparent, equal ones are
      // known to be valid indices.
      if (ia == ib && ia == ic && ia == id) {
        plain_put_index(&row[x], ia, T);
        continue;
      }
      const U32 fx = static_cast<U32>(sx - (ix << 16));
      const U32 fy = static_cast<U32>(sy - (iy << 16));
      const U32 gx = 65536u - fx;
      const U32 gy = 65536u - fy;
      // The order and the two truncations are part of the result: first along both rows, then
      // between them. One combined step could round differently by a unit and break the
      // pixel-for-pixel comparison.
      auto lerp = [&](U32 a, U32 b, U32 c, U32 d) -> U32 {
        const U32 top = static_cast<U32>((static_cast<U64>(gx) * a + static_cast<U64>(fx) * b) >> 16);
        const U32 bottom = static_cast<U32>((static_cast<U64>(gx) * c + static_cast<U64>(fx) * d) >> 16);
        return static_cast<U32>((static_cast<U64>(gy) * top + static_cast<U64>(fy) * bottom) >> 16);
      };
      auto chan = [](const U8* lut, U32 i, bool t) -> U32 { return t ? 0u : lut[i]; };
      const U32 red = lerp(chan(s_MapWeaverNeonLookupRed, ia, ta), chan(s_MapWeaverNeonLookupRed, ib, tb),
                           chan(s_MapWeaverNeonLookupRed, ic, tc), chan(s_MapWeaverNeonLookupRed, id, td));
      const U32 green = lerp(chan(s_MapWeaverNeonLookupGreen, ia, ta), chan(s_MapWeaverNeonLookupGreen, ib, tb),
                             chan(s_MapWeaverNeonLookupGreen, ic, tc), chan(s_MapWeaverNeonLookupGreen, id, td));
      const U32 blue = lerp(chan(s_MapWeaverNeonLookupBlue, ia, ta), chan(s_MapWeaverNeonLookupBlue, ib, tb),
                            chan(s_MapWeaverNeonLookupBlue, ic, tc), chan(s_MapWeaverNeonLookupBlue, id, td));
      // A transparent corner adds no colour and no opacity. With T = 256, a point in the middle of
      // the cell and only corner a transparent, topA = 128 and bottomA = 256, so A = 192 and the
      // old pixel keeps a share of 64.
      const U32 wa = ta ? 0 : gx, wb = tb ? 0 : fx, wc = tc ? 0 : gx, wd = td ? 0 : fx;
      const U32 topA = static_cast<U32>((static_cast<U64>(T) * wa + static_cast<U64>(T) * wb) >> 16);
      const U32 bottomA = static_cast<U32>((static_cast<U64>(T) * wc + static_cast<U64>(T) * wd) >> 16);
      const U32 A = static_cast<U32>((static_cast<U64>(gy) * topA + static_cast<U64>(fy) * bottomA) >> 16);
      // Capped at 256, because 256 - A is unsigned and would wrap round to a huge weight above
      // that.
      row[x] = colorBlend(row[x], red, green, blue, 256 - std::min<U32>(A, 256));
    }
  }
}

// Converting a double beyond the integer's range is undefined in C++, so the value is clamped
// first. 4e15 is far below the S64 limit of about 9.2e18 and leaves room for the steps added along
// the walk.
S64 fixed(double d) { return static_cast<S64>(std::clamp(d * 65536.0, -4.0e15, 4.0e15)); }

// The overlay's depth blit, one pixel at a time.
void plain_depth_blit(BITMAP* pDest, const IMAGE32* img, double angle, int cl, int cb, int cw, int ch,
                      const MWL_OVERLAY* ov) {
  const U32 T = s_u16MapWeaverTransparency;
  if (T == 0) return;
  const double cxPic = ov->dScrCenterPixX;
  const double cyPic = ov->dScrCenterPixY;
  const S32 cx = cl + cw / 2;
  const S32 cy = cb + ch / 2;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double us[2] = {ov->s32FrameMinX - cxPic, ov->s32FrameMaxX - cxPic};
  // Frame Y counts upwards from the picture's bottom while picture rows count downwards, so the
  // frame's maximum gives the top row: s32FrameMaxY = MWL_PIC_SIZE is row 0.
  const double vs[2] = {MWL_PIC_SIZE - ov->s32FrameMaxY - cyPic, MWL_PIC_SIZE - ov->s32FrameMinY - cyPic};
  BOX box;
  if (!mwl_blit::bTurnedBox(pDest, cx, cy, c, s, us, vs, cl, cb, cw, ch, &box)) return;
  const double dx = box.x0 - cx;
  const double dy = box.y0 - cy;
  const S64 cosF = static_cast<S64>(c * 65536.0);
  const S64 sinF = static_cast<S64>(s * 65536.0);
  // Each destination pixel is taken back into the picture by the inverse turn. A step to the right
  // moves the source by (cos, −sin), a step down by (sin, cos): at a quarter turn, going right on
  // the screen climbs one picture row per pixel.
  plain_depth_walk(pDest, static_cast<const U8*>(img->data), img->s32Width, img->s32Height,
                   ov->s32MapWeaverTransparentColorIndex, T, std::fabs(angle) > 0.001, box,
                   fixed(cxPic + c * dx + s * dy), fixed(cyPic + c * dy - s * dx), cosF, -sinF, sinF, cosF);
}

// The anchored depth blit, one pixel at a time.
void plain_anchored_blit(BITMAP* pDest, const IMAGE32* img, const POINT& anchor, const POINT& centre, double angle,
                         int cl, int cb, int cw, int ch) {
  const U32 T = s_u16MapWeaverTransparency;
  if (T == 0) return;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const S64 cosF = std::clamp<S64>(static_cast<S64>(c * 65536.0), -65536, 65536);
  const S64 sinF = std::clamp<S64>(static_cast<S64>(s * 65536.0), -65536, 65536);
  const double us[2] = {-static_cast<double>(centre.x), static_cast<double>(img->s32Width) - centre.x};
  const double vs[2] = {-static_cast<double>(centre.y), static_cast<double>(img->s32Height) - centre.y};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // k & 1 picks the left or right edge and k >> 1 the top or bottom one, so k = 2 is the lower
  // left corner. The first corner starts the extremes, as the zeros they are declared with may lie
  // outside the turned picture.
  for (int k = 0; k < 4; ++k) {
    const double X = anchor.x + c * us[k & 1] - s * vs[k >> 1];
    const double Y = anchor.y + s * us[k & 1] + c * vs[k >> 1];
    minX = k == 0 ? X : std::min(minX, X);
    maxX = k == 0 ? X : std::max(maxX, X);
    minY = k == 0 ? Y : std::min(minY, Y);
    maxY = k == 0 ? Y : std::max(maxY, Y);
  }
  BOX box;
  // The bounds are widened by one to two pixels beyond floor and ceil. Too large a box does no
  // harm, since the walk skips positions outside the picture, whereas too small a one would cut
  // the edge.
  if (!mwl_blit::bClipBox(pDest, mwl_blit::s32ToPixel(std::floor(minX)) - 1, mwl_blit::s32ToPixel(std::ceil(maxX)) + 2,
                          mwl_blit::s32ToPixel(std::floor(minY)) - 1, mwl_blit::s32ToPixel(std::ceil(maxY)) + 2, cl, cb,
                          cw, ch, &box)) {
    return;
  }
  const double dx = box.x0 - anchor.x;
  const double dy = box.y0 - anchor.y;
  plain_depth_walk(pDest, static_cast<const U8*>(img->data), img->s32Width, img->s32Height,
                   U_MAPGENERATOR_s32GetMapWeaverTransparencyColorIndex(), T, std::fabs(angle) > 0.001, box,
                   fixed(centre.x + c * dx + s * dy), fixed(centre.y + c * dy - s * dx), cosF, -sinF, sinF, cosF);
}

S32 plain_smoothed_code(const U8* pSrc, S32 w, S32 h, S64 ix, S64 iy, U32 fx, U32 fy, U32 transparent) {
  // −1 means nothing to draw. Unlike in the depth walk, one transparent corner is enough to drop
  // the pixel, as a mix with the transparent code would name some unrelated colour.
  if (ix < 0 || ix >= w - 1 || iy < 0 || iy >= h - 1) return -1;
  const U8* p = pSrc + iy * w + ix;
  const U32 a = p[0], b = p[1], c = p[w], d = p[w + 1];
  if (a == transparent || b == transparent || c == transparent || d == transparent) return -1;
  const U64 gx = 65536u - fx;
  const U64 gy = 65536u - fy;
  // The sums carry 16 fraction bits. Shifting by 10 leaves 6 of them, the second weight adds 16,
  // and the final shift by 22 removes them together. 511 and 2097151 are one less than half of
  // 2^10 and 2^22, so both steps round to nearest with ties going down. Four codes of 80 give top
  // = 5120 and come back as 80.
  const U64 top = (gx * a + fx * b + 511) >> 10;
  const U64 bottom = (gx * c + fx * d + 511) >> 10;
  return static_cast<S32>((gy * top + 2097151u + fy * bottom) >> 22);
}

// The bottom-type blit, one pixel at a time.
void plain_bt_blit(BITMAP* pDest, const IMAGE32* img, double angle, int cl, int cb, int cw, int ch,
                   const BT_OVERLAY* bt) {
  const S32 w = img->s32Width;
  const S32 h = img->s32Height;
  const U32 T = bt->u16BTTransparency;
  if (T == 0) return;
  const double sc = bt->dScale;
  const double cxPic = bt->dScrCenterPixX;
  const double cyPic = bt->dScrCenterPixY;
  const bool bRotated = std::fabs(angle) > 0.001;
  const double c = std::cos(angle);
  // Under the threshold the sine is dropped, so the rows are walked exactly level; the depth walk
  // keeps its small sine and only changes the sampling.
  const double s = bRotated ? std::sin(angle) : 0.0;
  const S32 cx = cl + cw / 2;
  const S32 cy = cb + ch / 2;
  // dScale is picture pixels per screen pixel, so extents are divided by it: at 0.5 the 1023
  // pixels cover 2046 on the screen. The extent is that of a 1024 picture whatever the size of
  // img; for a smaller one the range checks in the walk do the limiting.
  const double us[2] = {(0 - cxPic) / sc, (1024 - 1 - cxPic) / sc};
  const double vs[2] = {(0 - cyPic) / sc, (1024 - 1 - cyPic) / sc};
  BOX box;
  if (!mwl_blit::bTurnedBox(pDest, cx, cy, c, s, us, vs, cl, cb, cw, ch, &box)) return;
  const double dx = box.x0 - cx;
  const double dy = box.y0 - cy;
  S64 sx0 = static_cast<S64>(std::clamp((cxPic + sc * (c * dx + s * dy)) * 65536.0, -4.0e15, 4.0e15));
  S64 sy0 = static_cast<S64>(std::clamp((cyPic + sc * (c * dy - s * dx)) * 65536.0, -4.0e15, 4.0e15));
  const S64 cosF = static_cast<S64>(c * 65536.0 * sc);
  const S64 sinF = static_cast<S64>(s * 65536.0 * sc);
  // Smoothing goes by the scale and not by the angle: an enlarged picture (below 1) is
  // interpolated, otherwise the nearest pixel is taken, with the same rounding offset as in the
  // depth walk.
  const bool bSmooth = sc < 1.0;
  if (!bSmooth) {
    sx0 += 32767;
    sy0 += 32767;
  }
  const U8* pSrc = static_cast<const U8*>(img->data);
  // A byte code stands for palette entry code / 8 - 2, so entry 29 as the transparent one is
  // searched for as (29 + 2) * 8 = 248. The comparison is with that exact byte; 249 would still be
  // drawn with entry 29.
  const U32 transparent = static_cast<U32>((bt->s32BTTransparentColorIndex + 2) * 8);
  for (S32 y = box.y0; y < box.y1; ++y, sx0 += sinF, sy0 += cosF) {
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y));
    S64 sx = sx0;
    S64 sy = sy0;
    for (S32 x = box.x0; x < box.x1; ++x, sx += cosF, sy -= sinF) {
      const S64 ix = sx >> 16;
      const S64 iy = sy >> 16;
      S32 code;
      if (bSmooth) {
        code = plain_smoothed_code(pSrc, w, h, ix, iy, static_cast<U32>(sx - (ix << 16)),
                                   static_cast<U32>(sy - (iy << 16)), transparent);
      } else {
        if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
        code = pSrc[iy * w + ix];
        if (static_cast<U32>(code) == transparent) continue;
      }
      // Drops the −1 of the smoothed sampler as well as codes below 16, for which code / 8 - 2
      // would be negative.
      if (code <= 15) continue;
      const Union_CLR& e = bt->BTColor[std::min(code / 8 - 2, MWL_PALETTE_SIZE - 1)];
      if (T == 256) {
        // Opaque pixels are packed to 565 by cutting off the low bits: 5 of red at the top, then 6
        // of green and 5 of blue. An opacity above 256, such as the 300 one test uses, takes the
        // blend below with a share of 0 for the old pixel.
        row[x] = static_cast<COLOR>(((e.r & 0xF8u) << 8) | ((e.g & 0xFCu) << 3) | (e.b >> 3));
      } else {
        row[x] = colorBlend(row[x], e.r, e.g, e.b, 256 - std::min<U32>(T, 256));
      }
    }
  }
}

// ---- Scenes ----

// A picture of patches (uniform neighbourhoods as a map has them), lines and
// single pixels of random values below `top`, and a share of the
// transparent value.
std::vector<U8> patchy_picture(std::mt19937& rng, S32 w, S32 h, U32 top, U32 transparent) {
  std::vector<U8> pic(static_cast<size_t>(w) * h);
  // Patches of 2 to 10 pixels a side give both the uniform cells that take the shortcut and the
  // borders that are interpolated. The spare columns and rows in the table below cover the patch
  // cut off at the edge.
  const S32 patch = 2 + static_cast<S32>(rng() % 9);
  std::vector<U8> colours(static_cast<size_t>((w / patch + 2) * (h / patch + 2)));
  for (U8& c : colours) c = static_cast<U8>(rng() % 5 == 0 ? transparent : rng() % top);
  for (S32 y = 0; y < h; ++y) {
    for (S32 x = 0; x < w; ++x) {
      U8 v = colours[static_cast<size_t>((y / patch) * (w / patch + 2) + x / patch)];
      if (rng() % 23 == 0) v = static_cast<U8>(rng() % 256);  // now and then any byte
      pic[static_cast<size_t>(y * w + x)] = v;
    }
  }
  return pic;
}

void random_chart(std::mt19937& rng, Canvas* c) {
  for (S32 y = 0; y < c->bmp.pixels_high; ++y) {
    COLOR* row = G_PIXEL_pcolRow(&c->bmp, G_PIXEL_s32Row(&c->bmp, y));
    for (S32 x = 0; x < c->bmp.pixels_wide; ++x) row[x] = static_cast<COLOR>(rng());
  }
}

// Both canvases pixel for pixel: the first differing pixel is named.
::testing::AssertionResult same_pixels(const Canvas& a, const Canvas& b) {
  for (S32 y = 0; y < a.bmp.pixels_high; ++y) {
    for (S32 x = 0; x < a.bmp.pixels_wide; ++x) {
      if (a.at(x, y) != b.at(x, y)) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": rows " << std::hex << a.at(x, y)
                                             << " one by one " << b.at(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

double random_angle(std::mt19937& rng) {
  switch (rng() % 6) {
    // Half of the cases draw from the full range of ±2π; the other half is shared between no turn,
    // angles too small to count as one, and the quarter turns, where sine or cosine is close to 0.
    case 0: return 0.0;
    case 1: return (static_cast<double>(rng() % 2000) - 1000.0) * 1e-6;  // under the threshold
    case 2: return M_PI / 2 * static_cast<double>(rng() % 5);
    default: return (static_cast<double>(rng() % 200000) / 100000.0 - 1.0) * 2.0 * M_PI;
  }
}

// The lookups are shared by the module: every test puts them back.
class BlitRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(lut_, s_MapWeaverNeonLookup, sizeof lut_);
    std::memcpy(r_, s_MapWeaverNeonLookupRed, sizeof r_);
    std::memcpy(g_, s_MapWeaverNeonLookupGreen, sizeof g_);
    std::memcpy(b_, s_MapWeaverNeonLookupBlue, sizeof b_);
    t_ = s_u16MapWeaverTransparency;
    transparentIndex_ = s32MapWeaverTransparentColorIndex;
  }
  void TearDown() override {
    std::memcpy(s_MapWeaverNeonLookup, lut_, sizeof lut_);
    std::memcpy(s_MapWeaverNeonLookupRed, r_, sizeof r_);
    std::memcpy(s_MapWeaverNeonLookupGreen, g_, sizeof g_);
    std::memcpy(s_MapWeaverNeonLookupBlue, b_, sizeof b_);
    s_u16MapWeaverTransparency = t_;
    s32MapWeaverTransparentColorIndex = transparentIndex_;
  }
  // A palette of random colours and alphas; entry 0's alpha (the opacity)
  // opaque, transparent or between.
  static void random_palette(std::mt19937& rng) {
    Union_CLR pal[MWL_PALETTE_SIZE];
    for (Union_CLR& c : pal) {
      c = Union_CLR{static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()),
                    static_cast<U8>(rng() % 3 == 0 ? 255 : rng())};
    }
    const U8 opacity[] = {255, 249, 248, 160, 100, 8};
    pal[0].a = opacity[rng() % 6];
    T_NAV_vUpdateMWLNeonColorPaletteVector(pal, 1 + static_cast<int>(rng() % 32));
  }

  U16 lut_[32]{};
  U8 r_[32]{}, g_[32]{}, b_[32]{};
  U16 t_ = 0;
  S32 transparentIndex_ = 0;
};

TEST_F(BlitRowsTest, TheOverlayDepthBlitMatchesThePlainWalk) {
  // The fixed seed makes a run repeatable: the scene number in a failure message leads back to the
  // same picture, palette and angle.
  std::mt19937 rng(20261219);
  auto ov = std::make_unique<MWL_OVERLAY>();
  for (int scene = 0; scene < 300; ++scene) {
    random_palette(rng);
    const S32 w = 1 + static_cast<S32>(rng() % 150);
    const S32 h = 1 + static_cast<S32>(rng() % 150);
    // In one scene of seven the transparent index runs from −4 to 35, so it can also lie outside
    // the lookups and match none of their entries.
    const S32 tr = scene % 7 == 0 ? static_cast<S32>(rng() % 40) - 4 : 31;
    // A top of 34 lets in the values 32 and 33, which have no lookup entry. A negative index
    // cannot be a byte, so the patches then get 31, an ordinary colour in that scene.
    std::vector<U8> pic = patchy_picture(rng, w, h, 34, static_cast<U32>(tr < 0 ? 31 : tr));
    const IMAGE32 img{pic.data(), nullptr, w, h, 0};
    ov->s32MapWeaverTransparentColorIndex = tr;
    ov->dScrCenterPixX = static_cast<double>(rng() % (10 * w + 1)) / 10.0;
    ov->dScrCenterPixY = static_cast<double>(rng() % (10 * h + 1)) / 10.0;
    ov->s32FrameMinX = static_cast<S32>(rng() % 5);
    ov->s32FrameMaxX = w - static_cast<S32>(rng() % 5);
    ov->s32FrameMinY = MWL_PIC_SIZE - h + static_cast<S32>(rng() % 5);
    ov->s32FrameMaxY = MWL_PIC_SIZE - static_cast<S32>(rng() % 5);
    const S32 cw = 20 + static_cast<S32>(rng() % 200);
    const S32 ch = 20 + static_cast<S32>(rng() % 150);
    const S32 cl = static_cast<S32>(rng() % 30);
    const S32 cb = static_cast<S32>(rng() % 30);
    const double angle = random_angle(rng);
    // The canvas is 40 pixels larger than the pane, whose offset stays below 30, so at least 11
    // pixels remain beyond the pane's far edges: drawing outside the clip there would be noticed.
    Canvas rows(static_cast<U32>(cw + 40), static_cast<U32>(ch + 40));
    random_chart(rng, &rows);
    Canvas plain(static_cast<U32>(cw + 40), static_cast<U32>(ch + 40));
    std::memcpy(plain.words.data(), rows.words.data(), rows.words.size() * sizeof(U32));
    vPutRotatedMWL_V2(&rows.bmp, &img, angle, cl, cb, cw, ch, ov.get());
    plain_depth_blit(&plain.bmp, &img, angle, cl, cb, cw, ch, ov.get());
    ASSERT_TRUE(same_pixels(rows, plain)) << "scene " << scene << " angle " << angle << " T "
                                          << s_u16MapWeaverTransparency << " picture " << w << "x" << h;
  }
}

TEST_F(BlitRowsTest, TheAnchoredDepthBlitMatchesThePlainWalk) {
  std::mt19937 rng(77);
  for (int scene = 0; scene < 200; ++scene) {
    random_palette(rng);
    const S32 w = 1 + static_cast<S32>(rng() % 120);
    const S32 h = 1 + static_cast<S32>(rng() % 120);
    s32MapWeaverTransparentColorIndex = static_cast<S32>(rng() % 33);
    std::vector<U8> pic = patchy_picture(rng, w, h, 33, static_cast<U32>(s32MapWeaverTransparentColorIndex));
    const IMAGE32 img{pic.data(), nullptr, w, h, 0};
    const POINT anchor{static_cast<S32>(rng() % 200) - 20, static_cast<S32>(rng() % 160) - 20};
    const POINT centre{static_cast<S32>(rng() % (w + 1)), static_cast<S32>(rng() % (h + 1))};
    const double angle = random_angle(rng);
    Canvas rows(180, 140);
    random_chart(rng, &rows);
    Canvas plain(180, 140);
    std::memcpy(plain.words.data(), rows.words.data(), rows.words.size() * sizeof(U32));
    vPutRotatedMWL(&rows.bmp, &img, &anchor, &centre, angle, 5, 3, 170, 130);
    plain_anchored_blit(&plain.bmp, &img, anchor, centre, angle, 5, 3, 170, 130);
    ASSERT_TRUE(same_pixels(rows, plain)) << "scene " << scene << " angle " << angle;
  }
}

TEST_F(BlitRowsTest, TheBottomTypeBlitMatchesThePlainWalk) {
  std::mt19937 rng(1024);
  auto bt = std::make_unique<BT_OVERLAY>();
  for (int scene = 0; scene < 60; ++scene) {
    for (Union_CLR& c : bt->BTColor) c = Union_CLR{static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()), 255};
    bt->bValidBT = TRUE;
    // 256 is opaque, 255 just not, 1 barely visible, and 300 lies over the limit and has to act
    // like full opacity.
    const U16 opacity[] = {256, 255, 180, 1, 300};
    bt->u16BTTransparency = opacity[rng() % 5];
    bt->s32BTTransparentColorIndex = static_cast<S32>(rng() % 32);
    const U32 transparent = static_cast<U32>((bt->s32BTTransparentColorIndex + 2) * 8);
    const S32 side = scene % 3 == 0 ? 1024 : 64 + static_cast<S32>(rng() % 200);
    std::vector<U8> pic = patchy_picture(rng, side, side, 256, transparent);
    const IMAGE32 img{pic.data(), nullptr, side, side, 0};
    // The scales stand on both sides of 1.0, where the sampling switches: 0.999 is still
    // interpolated, 1.0 already takes the nearest pixel.
    const double scales[] = {0.37, 0.5, 0.999, 1.0, 1.7, 3.2};
    bt->dScale = scales[rng() % 6];
    bt->dScrCenterPixX = static_cast<double>(rng() % (10 * side)) / 10.0;
    bt->dScrCenterPixY = static_cast<double>(rng() % (10 * side)) / 10.0;
    const double angle = random_angle(rng);
    Canvas rows(260, 150);
    random_chart(rng, &rows);
    Canvas plain(260, 150);
    std::memcpy(plain.words.data(), rows.words.data(), rows.words.size() * sizeof(U32));
    vPutRotatedBT(&rows.bmp, &img, angle, 7, 2, 250, 140, bt.get());
    plain_bt_blit(&plain.bmp, &img, angle, 7, 2, 250, 140, bt.get());
    ASSERT_TRUE(same_pixels(rows, plain)) << "scene " << scene << " angle " << angle << " scale " << bt->dScale
                                          << " T " << bt->u16BTTransparency;
  }
}

// ---- Samples kept between frames ----

// The stamp of a picture of generation g, its last write unknown.
MWL_PICTURE_STAMP stamp_of(U32 g) { return MWL_PICTURE_STAMP{g, 0, 0, 0, 0, 0}; }

// The chart of `from` into `to`, a canvas of the same size.
void same_chart(const Canvas& from, Canvas* to) {
  std::memcpy(to->words.data(), from.words.data(), from.words.size() * sizeof(U32));
}

// One depth blit's inputs.
struct DepthScene {
  std::vector<U8> pic;
  // img.data points into pic, so the bytes may be rewritten in place, but pic must not be
  // reallocated while img is in use.
  IMAGE32 img{};
  std::unique_ptr<MWL_OVERLAY> ov = std::make_unique<MWL_OVERLAY>();
  double angle = 0.0;
  S32 cl = 0, cb = 0, cw = 0, ch = 0;
  U32 generation = 1;
};

// Every frame of the kept blit, whether it samples again or blends the kept
// samples, draws what the blit without a memo draws over the same chart; a
// frame follows each change of one input the samples are taken from.
TEST_F(BlitRowsTest, TheKeptDepthBlitDrawsWhatTheUnkeptOneDrawsWhateverChanged) {
  std::mt19937 rng(179);
  using Change = void (*)(DepthScene&, std::mt19937&);
  // The changes add up: a frame is drawn after each one, on top of those before it and with the
  // same memo. The first entry meets an empty memo and fills it; the last repeats the frame before
  // it and so can use the kept samples.
  const struct {
    const char* what;
    Change change;
  } changes[] = {
      {"nothing (the kept samples)", [](DepthScene&, std::mt19937&) {}},
      {"the picture and its generation",
       [](DepthScene& s, std::mt19937& r) {
         for (U8& v : s.pic) v = static_cast<U8>(r() % 3 == 0 ? r() % 34 : v);
         // The generation has to move with the bytes, as it is by the stamp that the kept blit
         // learns of a new picture.
         ++s.generation;
       }},
      {"the palette", [](DepthScene&, std::mt19937& r) { random_palette(r); }},
      {"the angle", [](DepthScene& s, std::mt19937&) { s.angle += 0.01; }},
      {"the angle to none", [](DepthScene& s, std::mt19937&) { s.angle = 0.0; }},
      {"the pane's clip", [](DepthScene& s, std::mt19937&) { s.cl += 1; }},
      {"the picture point", [](DepthScene& s, std::mt19937&) { s.ov->dScrCenterPixX += 0.37; }},
      {"the drawn window", [](DepthScene& s, std::mt19937&) { s.ov->s32FrameMaxX -= 3; }},
      {"the transparent index", [](DepthScene& s, std::mt19937&) { s.ov->s32MapWeaverTransparentColorIndex = 3; }},
      {"nothing again", [](DepthScene&, std::mt19937&) {}},
  };
  for (int scene = 0; scene < 40; ++scene) {
    random_palette(rng);
    DepthScene s;
    const S32 w = 20 + static_cast<S32>(rng() % 150);
    const S32 h = 20 + static_cast<S32>(rng() % 150);
    s.pic = patchy_picture(rng, w, h, 34, 31);
    s.img = IMAGE32{s.pic.data(), nullptr, w, h, 0};
    s.ov->s32MapWeaverTransparentColorIndex = 31;
    s.ov->dScrCenterPixX = static_cast<double>(rng() % (10 * w + 1)) / 10.0;
    s.ov->dScrCenterPixY = static_cast<double>(rng() % (10 * h + 1)) / 10.0;
    s.ov->s32FrameMinX = 0;
    s.ov->s32FrameMaxX = w;
    s.ov->s32FrameMinY = MWL_PIC_SIZE - h;
    s.ov->s32FrameMaxY = MWL_PIC_SIZE;
    s.cw = 100 + static_cast<S32>(rng() % 200);
    s.ch = 60 + static_cast<S32>(rng() % 150);
    s.cl = static_cast<S32>(rng() % 20);
    s.cb = static_cast<S32>(rng() % 20);
    s.angle = scene % 4 == 0 ? 0.0 : (static_cast<double>(rng() % 200000) / 100000.0 - 1.0) * M_PI;
    MWL_BLIT_MEMO memo;
    for (const auto& c : changes) {
      c.change(s, rng);
      Canvas kept(static_cast<U32>(s.cw + 40), static_cast<U32>(s.ch + 40));
      random_chart(rng, &kept);  // a new chart under every frame
      Canvas unkept(static_cast<U32>(kept.bmp.pixels_wide), static_cast<U32>(kept.bmp.pixels_high));
      same_chart(kept, &unkept);
      vPutRotatedMWL_V2Kept(&kept.bmp, &s.img, s.angle, s.cl, s.cb, s.cw, s.ch, s.ov.get(), stamp_of(s.generation), &memo);
      vPutRotatedMWL_V2(&unkept.bmp, &s.img, s.angle, s.cl, s.cb, s.cw, s.ch, s.ov.get());
      ASSERT_TRUE(same_pixels(kept, unkept)) << "scene " << scene << " after a change of " << c.what;
    }
  }
}

// The generation names the picture's content: a frame of the same
// generation blends the samples kept, even when the bytes were changed
// behind its back; a new generation samples the new bytes.
TEST_F(BlitRowsTest, AFrameOfTheSameGenerationBlendsTheKeptSamples) {
  std::mt19937 rng(5);
  random_palette(rng);
  DepthScene s;
  s.pic = patchy_picture(rng, 120, 120, 22, 31);
  const std::vector<U8> before = s.pic;
  s.img = IMAGE32{s.pic.data(), nullptr, 120, 120, 0};
  s.ov->s32MapWeaverTransparentColorIndex = 31;
  s.ov->dScrCenterPixX = 60.3;
  s.ov->dScrCenterPixY = 59.8;
  s.ov->s32FrameMinX = 0;
  s.ov->s32FrameMaxX = 120;
  s.ov->s32FrameMinY = MWL_PIC_SIZE - 120;
  s.ov->s32FrameMaxY = MWL_PIC_SIZE;
  MWL_BLIT_MEMO memo;
  for (const double angle : {0.0, 0.5}) {
    SCOPED_TRACE(angle);
    Canvas first(160, 120);
    random_chart(rng, &first);
    vPutRotatedMWL_V2Kept(&first.bmp, &s.img, angle, 0, 0, 160, 120, s.ov.get(), stamp_of(s.generation), &memo);
    // Changes each byte, whatever its value: 5 becomes 6, 21 becomes 0 and the transparent 31
    // becomes 10. The generation is not raised, which is the case under test.
    for (U8& v : s.pic) v = static_cast<U8>((v + 1) % 22);
    Canvas kept(160, 120);
    random_chart(rng, &kept);
    Canvas old(static_cast<U32>(kept.bmp.pixels_wide), static_cast<U32>(kept.bmp.pixels_high));
    same_chart(kept, &old);
    Canvas fresh(static_cast<U32>(kept.bmp.pixels_wide), static_cast<U32>(kept.bmp.pixels_high));
    same_chart(kept, &fresh);
    vPutRotatedMWL_V2Kept(&kept.bmp, &s.img, angle, 0, 0, 160, 120, s.ov.get(), stamp_of(s.generation), &memo);
    vPutRotatedMWL_V2(&fresh.bmp, &s.img, angle, 0, 0, 160, 120, s.ov.get());
    std::vector<U8> now = s.pic;
    // An assignment from a vector of the same size reuses the buffer, so img.data stays valid; a
    // move would hand pic another buffer.
    s.pic = before;
    vPutRotatedMWL_V2(&old.bmp, &s.img, angle, 0, 0, 160, 120, s.ov.get());
    EXPECT_TRUE(same_pixels(kept, old));
    // Shows that the new bytes do make a visible difference; without it the check above could hold
    // for a picture that looks the same either way.
    EXPECT_FALSE(same_pixels(kept, fresh));
    s.pic = now;
    ++s.generation;
    Canvas next(static_cast<U32>(fresh.bmp.pixels_wide), static_cast<U32>(fresh.bmp.pixels_high));
    same_chart(fresh, &next);
    Canvas want(static_cast<U32>(fresh.bmp.pixels_wide), static_cast<U32>(fresh.bmp.pixels_high));
    same_chart(fresh, &want);
    vPutRotatedMWL_V2Kept(&next.bmp, &s.img, angle, 0, 0, 160, 120, s.ov.get(), stamp_of(s.generation), &memo);
    vPutRotatedMWL_V2(&want.bmp, &s.img, angle, 0, 0, 160, 120, s.ov.get());
    EXPECT_TRUE(same_pixels(next, want));
    s.pic = before;
    // The original bytes return for the next angle, and since that is another change of content it
    // takes another generation.
    ++s.generation;
  }
}

// One bottom-type blit's inputs.
struct BottomScene {
  std::vector<U8> pic;
  IMAGE32 img{};
  std::unique_ptr<BT_OVERLAY> bt = std::make_unique<BT_OVERLAY>();
  double angle = 0.0;
  U32 generation = 1;
};

TEST_F(BlitRowsTest, TheKeptBottomTypeBlitDrawsWhatTheUnkeptOneDrawsWhateverChanged) {
  std::mt19937 rng(1790);
  using Change = void (*)(BottomScene&, std::mt19937&);
  // Unlike for the depth blit, colours and opacity sit in the overlay here. The scale change
  // crosses 1.0 in either direction (1.0 to 0.6, 0.5 to 1.3), so the sampling switches between
  // nearest and interpolated while the memo still holds the other kind.
  const struct {
    const char* what;
    Change change;
  } changes[] = {
      {"nothing (the kept samples)", [](BottomScene&, std::mt19937&) {}},
      {"the picture and its generation",
       [](BottomScene& s, std::mt19937& r) {
         for (U8& v : s.pic) v = static_cast<U8>(r() % 3 == 0 ? r() : v);
         ++s.generation;
       }},
      {"a colour", [](BottomScene& s, std::mt19937&) { s.bt->BTColor[5].g ^= 0x40; }},
      {"the opacity", [](BottomScene& s, std::mt19937&) { s.bt->u16BTTransparency = 77; }},
      {"the transparent index", [](BottomScene& s, std::mt19937&) { s.bt->s32BTTransparentColorIndex = 7; }},
      {"the scale", [](BottomScene& s, std::mt19937&) { s.bt->dScale = s.bt->dScale < 1.0 ? 1.3 : 0.6; }},
      {"the picture point", [](BottomScene& s, std::mt19937&) { s.bt->dScrCenterPixY += 0.61; }},
      {"the angle", [](BottomScene& s, std::mt19937&) { s.angle += 0.02; }},
      {"nothing again", [](BottomScene&, std::mt19937&) {}},
  };
  for (int scene = 0; scene < 20; ++scene) {
    BottomScene s;
    for (Union_CLR& c : s.bt->BTColor) c = Union_CLR{static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()), 255};
    s.bt->bValidBT = TRUE;
    s.bt->u16BTTransparency = scene % 2 == 0 ? 256 : 180;
    s.bt->s32BTTransparentColorIndex = 29;
    const S32 side = 64 + static_cast<S32>(rng() % 200);
    // (29 + 2) * 8 = 248 is the byte for entry 29, the transparent index set above. Once a change
    // moves that index to 7, these patches are drawn and the byte 72 is the one left out.
    s.pic = patchy_picture(rng, side, side, 256, (29 + 2) * 8);
    s.img = IMAGE32{s.pic.data(), nullptr, side, side, 0};
    s.bt->dScale = scene % 3 == 0 ? 1.0 : 0.5;
    s.bt->dScrCenterPixX = static_cast<double>(rng() % (10 * side)) / 10.0;
    s.bt->dScrCenterPixY = static_cast<double>(rng() % (10 * side)) / 10.0;
    s.angle = (static_cast<double>(rng() % 200000) / 100000.0 - 1.0) * M_PI;
    MWL_BLIT_MEMO memo;
    for (const auto& c : changes) {
      c.change(s, rng);
      Canvas kept(260, 150);
      random_chart(rng, &kept);
      Canvas unkept(static_cast<U32>(kept.bmp.pixels_wide), static_cast<U32>(kept.bmp.pixels_high));
      same_chart(kept, &unkept);
      vPutRotatedBTKept(&kept.bmp, &s.img, s.angle, 7, 2, 250, 140, s.bt.get(), stamp_of(s.generation), &memo);
      vPutRotatedBT(&unkept.bmp, &s.img, s.angle, 7, 2, 250, 140, s.bt.get());
      ASSERT_TRUE(same_pixels(kept, unkept)) << "scene " << scene << " after a change of " << c.what;
    }
    // The same generation with other bytes: the kept samples are blended.
    const std::vector<U8> before = s.pic;
    // Adding 8 moves a code on by one palette entry, wrapping from 248 to 0, so the bytes change
    // while the generation stays.
    for (U8& v : s.pic) v = static_cast<U8>(v + 8);
    Canvas kept(260, 150);
    random_chart(rng, &kept);
    Canvas old(static_cast<U32>(kept.bmp.pixels_wide), static_cast<U32>(kept.bmp.pixels_high));
    same_chart(kept, &old);
    vPutRotatedBTKept(&kept.bmp, &s.img, s.angle, 7, 2, 250, 140, s.bt.get(), stamp_of(s.generation), &memo);
    s.pic = before;
    vPutRotatedBT(&old.bmp, &s.img, s.angle, 7, 2, 250, 140, s.bt.get());
    ASSERT_TRUE(same_pixels(kept, old)) << "scene " << scene;
  }
}

// A write of a known rectangle over the kept generation: only the runs that
// read it are sampled again, and every frame still draws what the unkept
// blit draws; rectangles at the picture's edges and inside, one pixel wide
// or larger, at angles that sample nearest and bilinear.
TEST_F(BlitRowsTest, AfterAWriteOfAKnownRectangleTheKeptBlitsDrawWhatTheUnkeptOnesDraw) {
  std::mt19937 rng(1791);
  for (int scene = 0; scene < 60; ++scene) {
    random_palette(rng);
    const S32 side = 40 + static_cast<S32>(rng() % 120);
    std::vector<U8> pic = patchy_picture(rng, side, side, 34, 31);
    const IMAGE32 img{pic.data(), nullptr, side, side, 0};
    auto ov = std::make_unique<MWL_OVERLAY>();
    ov->s32MapWeaverTransparentColorIndex = 31;
    ov->dScrCenterPixX = side / 2.0 + 0.3;
    ov->dScrCenterPixY = side / 2.0 - 0.2;
    ov->s32FrameMinX = 0;
    ov->s32FrameMaxX = side;
    ov->s32FrameMinY = MWL_PIC_SIZE - side;
    ov->s32FrameMaxY = MWL_PIC_SIZE;
    auto bt = std::make_unique<BT_OVERLAY>();
    for (Union_CLR& c : bt->BTColor) c = Union_CLR{static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()), 255};
    bt->bValidBT = TRUE;
    bt->u16BTTransparency = 180;
    bt->s32BTTransparentColorIndex = 29;
    bt->dScale = scene % 3 == 0 ? 1.0 : 0.5;
    bt->dScrCenterPixX = side / 2.0 + 0.1;
    bt->dScrCenterPixY = side / 2.0 + 0.4;
    const double angle = scene % 4 == 0 ? 0.0 : (static_cast<double>(rng() % 200000) / 100000.0 - 1.0) * M_PI;
    // One memo per blit, as the two take their samples by different rules; the stamp is shared,
    // because both read the same picture.
    MWL_BLIT_MEMO depthMemo, bottomMemo;
    MWL_PICTURE_STAMP stamp{1, 0, 0, 0, 0, 0};
    for (int write = 0; write < 6; ++write) {
      if (write > 0) {
        // A rectangle of the picture rewritten, its stamp as a writer sets it.
        const S32 x0 = write == 1 ? 0 : static_cast<S32>(rng() % side);
        const S32 y0 = write == 2 ? side - 1 : static_cast<S32>(rng() % side);
        const S32 x1 = std::min(side, x0 + 1 + static_cast<S32>(rng() % (write == 3 ? 1 : 20)));
        const S32 y1 = std::min(side, y0 + 1 + static_cast<S32>(rng() % 20));
        for (S32 y = y0; y < y1; ++y) {
          for (S32 x = x0; x < x1; ++x) pic[static_cast<size_t>(y * side + x)] = static_cast<U8>(rng() % 256);
        }
        // The stamp names the new generation, the one it was written over and the rectangle that
        // differs between them. A changed byte outside the rectangle would break what the stamp
        // promises, and old samples could be blended there.
        stamp = MWL_PICTURE_STAMP{stamp.u32Generation + 1, stamp.u32Generation, x0, x1, y0, y1};
      }
      Canvas kept(200, 150);
      random_chart(rng, &kept);
      Canvas unkept(200, 150);
      same_chart(kept, &unkept);
      // The order of the two blits has to be the same on both canvases, since the second blends
      // over what the first has drawn.
      vPutRotatedMWL_V2Kept(&kept.bmp, &img, angle, 0, 0, 200, 150, ov.get(), stamp, &depthMemo);
      vPutRotatedBTKept(&kept.bmp, &img, angle, 0, 0, 200, 150, bt.get(), stamp, &bottomMemo);
      vPutRotatedMWL_V2(&unkept.bmp, &img, angle, 0, 0, 200, 150, ov.get());
      vPutRotatedBT(&unkept.bmp, &img, angle, 0, 0, 200, 150, bt.get());
      ASSERT_TRUE(same_pixels(kept, unkept)) << "scene " << scene << " write " << write << " angle " << angle
                                             << " rectangle " << stamp.s32X0 << ".." << stamp.s32X1 << " x "
                                             << stamp.s32Y0 << ".." << stamp.s32Y1;
    }
  }
}

TEST(BlendRun, EveryPixelOfARunIsTheOnePixelBlend) {
  // Every 565 value against weights and bytes on and around their bounds.
  const U16 weights[] = {0, 1, 2, 127, 128, 255, 256};
  const U16 bytes[] = {0, 1, 7, 8, 127, 128, 247, 248, 254, 255};
  mwl_blit::ROW_RUN run{};
  std::vector<COLOR> row(mwl_blit::kRowRun);
  std::vector<COLOR> want(mwl_blit::kRowRun);
  std::mt19937 rng(3);
  // The blocks run through the 65536 pixel values; a value meets one random combination of bytes
  // and weight, not all of them.
  for (U32 d = 0; d < 65536; d += mwl_blit::kRowRun) {
    for (S32 j = 0; j < mwl_blit::kRowRun; ++j) {
      row[static_cast<size_t>(j)] = static_cast<COLOR>(d + static_cast<U32>(j));
      run.r[j] = bytes[rng() % 10];
      run.g[j] = bytes[rng() % 10];
      run.b[j] = bytes[rng() % 10];
      run.k[j] = weights[rng() % 7];
      // Has to be computed before vBlendRun, which writes its result over row.
      want[static_cast<size_t>(j)] = colorBlend(row[static_cast<size_t>(j)], run.r[j], run.g[j], run.b[j], run.k[j]);
    }
    mwl_blit::vBlendRun(row.data(), run, mwl_blit::kRowRun);
    ASSERT_EQ(row, want) << "from " << d;
  }
}

}  // namespace blit_rows_test

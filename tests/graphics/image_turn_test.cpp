// Turned RGBA pictures drawn by rows against the plain per-pixel walk they
// replace (kept here as the reference): random pictures of one and of many
// colours, random angles, anchors, centres and clip rectangles, at the
// bitmap's edges and far outside it, must give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "canvas.h"
#include "graphics/g_image32.h"
#include "graphics/g_image32_rotate.h"
#include "graphics/g_pixel.h"

namespace image_turn_test {

// The per-pixel walk: every pixel of the turned box sampled on its own.
S64 fixed16(double v) { return std::clamp<S64>(static_cast<S64>(v * 65536.0), -65536, 65536); }

// Finds the bounding box of the turned picture, maps each bitmap pixel in it back into the picture
// by the inverse turn, mixes the four nearest records weighted by distance and alpha, and blends
// the sum over the RGB565 pixel already there. Positions are 16.16 fixed point, so the code under
// test must match its truncation as well as its geometry.
void reference_put(BITMAP* pDest, const U8* data, S32 w, S32 h, const POINT* pptAnchor, const POINT* pptRotateCenter,
                   double dRotateAngle) {
  if (w <= 0 || h <= 0) return;
  const double s = std::sin(dRotateAngle);
  const double c = std::cos(dRotateAngle);
  const double ax = pptAnchor->x, ay = pptAnchor->y;
  const double cx = pptRotateCenter->x, cy = pptRotateCenter->y;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  // The corners are the outer edges w and h, not the last pixels w - 1 and h - 1.
  const double corners[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
  for (const auto& k : corners) {
    const double x = ax + c * (k[0] - cx) - s * (k[1] - cy);
    const double y = ay + s * (k[0] - cx) + c * (k[1] - cy);
    minx = std::min(minx, x);
    maxx = std::max(maxx, x);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
  }
  // Clamping happens while the value is still a double, since casting one beyond the range of S32
  // is undefined.
  const auto clampi = [](double v, S32 hi) { return static_cast<S32>(std::clamp<double>(std::trunc(v), 0.0, hi)); };
  // The box is half open and widened because mixing reaches one pixel past the picture: minx 10
  // and maxx 15 give columns 9 to 16.
  const S32 x0 = clampi(std::trunc(minx) - 1, pDest->pixels_wide);
  const S32 x1 = clampi(std::trunc(maxx) + 2, pDest->pixels_wide);
  const S32 y0 = clampi(std::trunc(miny) - 1, pDest->pixels_high);
  const S32 y1 = clampi(std::trunc(maxy) + 2, pDest->pixels_high);
  if (x0 >= x1 || y0 >= y1) return;
  // Truncation shows here: an angle of 1e-6 gives sin16 = 0 but cos16 = 65535, because its cosine
  // lies just below 1.
  const S64 sin16 = fixed16(s), cos16 = fixed16(c);
  const S64 cx16 = static_cast<S64>(pptRotateCenter->x) * 65536;
  const S64 cy16 = static_cast<S64>(pptRotateCenter->y) * 65536;
  const S64 maxsx = static_cast<S64>(w) * 65536 + 65535;
  const S64 maxsy = static_cast<S64>(h) * 65536 + 65535;
  for (S32 x = x0; x < x1; ++x) {
    const S64 dx = x - pptAnchor->x;
    for (S32 y = y0; y < y1; ++y) {
      const S64 dy = y - pptAnchor->y;
      // The turn by the negative angle, about the anchor in the bitmap and the centre in the
      // picture.
      const S64 sx = cx16 + cos16 * dx + sin16 * dy;
      const S64 sy = cy16 - sin16 * dx + cos16 * dy;
      if (sx < -65535 || sx > maxsx || sy < -65535 || sy > maxsy) continue;
      // The shift rounds down, not towards zero: sx = -65535 gives column -1, so column 0 is still
      // its right neighbour and fades in.
      const S64 xa = sx >> 16, ya = sy >> 16;
      // Weight of the left column in 256ths; the right one gets the rest. For sx = 81920 (1.25),
      // xa is 1 and wx is (131072 - 81920) >> 8 = 192, leaving 64. The four products add up to
      // 65536.
      const S64 wx = ((xa + 1) * 65536 - sx) >> 8;
      const S64 wy = ((ya + 1) * 65536 - sy) >> 8;
      const S64 px[4] = {xa, xa, xa + 1, xa + 1};
      const S64 py[4] = {ya, ya + 1, ya, ya + 1};
      const S64 wt[4] = {wx * wy, wx * (256 - wy), (256 - wx) * wy, (256 - wx) * (256 - wy)};
      S64 asum = 0, rsum = 0, gsum = 0, bsum = 0;
      for (int k = 0; k < 4; ++k) {
        // Neighbours outside the picture count as transparent, which softens its edges.
        if (px[k] < 0 || px[k] >= w || py[k] < 0 || py[k] >= h) continue;
        const U8* rec = data + (py[k] * w + px[k]) * 4;
        const S64 aw = rec[3] * wt[k];
        asum += aw;
        rsum += rec[0] * aw;
        gsum += rec[1] * aw;
        bsum += rec[2] * aw;
      }
      // A record of alpha 1 at full weight sums to exactly 0x10000 and so draws nothing.
      if (asum <= 0x10000) continue;
      S64 r, g, b;
      // From alpha 254 up the old pixel is ignored. The sums carry 16 bits of weight and 8 of
      // alpha, so red and blue drop 3 more bits (27) and green 2 more (26).
      if (asum >= 254LL * 65536) {
        r = rsum >> 27;
        g = gsum >> 26;
        b = bsum >> 27;
      } else {
        S64 or_ = 0, og = 0, ob = 0;
        // The old pixel is read only inside the clip rectangle; elsewhere it counts as 0.
        if (G_PIXEL_bInClip(pDest, x, y)) {
          const COLOR old = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y))[x];
          or_ = (old >> 11) & 0x1F;
          og = (old >> 5) & 0x3F;
          ob = old & 0x1F;
        }
        // What is left of full cover, 1 << 24. Black at alpha 128 over white leaves 8388608, and
        // 31 x 8388608 >> 24 = 15.
        const S64 k = (1LL << 24) - asum;
        r = (rsum / 8 + or_ * k) >> 24;
        g = (gsum / 4 + og * k) >> 24;
        b = (bsum / 8 + ob * k) >> 24;
      }
      G_PIXEL_vPut(pDest, x, y,
                   static_cast<COLOR>((std::min<S64>(r, 31) << 11) | (std::min<S64>(g, 63) << 5) | std::min<S64>(b, 31)));
    }
  }
}

// One random drawing; records holds w x h x 4 bytes, red, green, blue, alpha, and both ends of
// each clip range are inclusive.
struct Case {
  S32 w, h;
  std::vector<U8> records;
  POINT anchor, centre;
  double angle;
  S32 clip[4];  // left, right, bottom, top
};

constexpr S32 kW = 61, kH = 47;

// A picture with a transparent margin, faint and opaque records, of one
// colour (as a text's) or of many.
Case random_case(std::mt19937& rng, bool oneColour) {
  // Both ends are inclusive. Each call advances the shared generator, so adding or reordering
  // calls changes all later cases.
  const auto in = [&](S32 lo, S32 hi) { return std::uniform_int_distribution<S32>(lo, hi)(rng); };
  Case k{};
  k.w = in(1, 40);
  k.h = in(1, 40);
  k.records.assign(static_cast<size_t>(k.w * k.h * 4), 0);
  // Each upper bound is drawn from its lower one, so the filled rectangle holds at least one
  // record; the rest stays transparent.
  const S32 l = in(0, k.w - 1), r = in(l, k.w - 1), b = in(0, k.h - 1), t = in(b, k.h - 1);
  const U8 cr = static_cast<U8>(in(0, 255)), cg = static_cast<U8>(in(0, 255)), cb = static_cast<U8>(in(0, 255));
  for (S32 y = b; y <= t; ++y)
    for (S32 x = l; x <= r; ++x) {
      U8* p = &k.records[static_cast<size_t>((y * k.w + x) * 4)];
      // Of ten kinds, 0 to 2 are transparent, 3 and 4 opaque, 5 has alpha 1 or 2, around the
      // cutoff for drawing nothing, and 6 to 9 take any alpha.
      const S32 kind = in(0, 9);
      p[3] = static_cast<U8>(kind < 3 ? 0 : kind < 5 ? 255 : kind == 5 ? in(1, 2) : in(0, 255));
      p[0] = oneColour ? cr : static_cast<U8>(in(0, 255));
      p[1] = oneColour ? cg : static_cast<U8>(in(0, 255));
      p[2] = oneColour ? cb : static_cast<U8>(in(0, 255));
      if (p[3] == 0 && oneColour) p[0] = static_cast<U8>(in(0, 255));  // a transparent record's colour counts for nothing
    }
  static const double kAngles[] = {0.0, M_PI / 2, -M_PI / 2, M_PI, 1e-6, -1e-6, M_PI / 4, 7.0};
  // One case in four takes a listed angle, among them exact quarter turns and 7.0, which is more
  // than a full turn.
  k.angle = in(0, 3) == 0 ? kAngles[in(0, 7)] : std::uniform_real_distribution<double>(-4.0, 4.0)(rng);
  k.anchor = POINT{in(-30, kW + 30), in(-30, kH + 30)};
  k.centre = POINT{in(-10, k.w + 10), in(-10, k.h + 10)};
  switch (in(0, 3)) {
    case 0:  // the whole bitmap
      k.clip[0] = 0, k.clip[1] = kW - 1, k.clip[2] = 0, k.clip[3] = kH - 1;
      break;
    case 1:  // one pixel
      k.clip[0] = k.clip[1] = in(0, kW - 1), k.clip[2] = k.clip[3] = in(0, kH - 1);
      break;
    default: {
      const S32 cl = in(0, kW - 1), cb2 = in(0, kH - 1);
      k.clip[0] = cl, k.clip[1] = in(cl, kW - 1), k.clip[2] = cb2, k.clip[3] = in(cb2, kH - 1);
    }
  }
  return k;
}

// Random pixels rather than a flat colour, so that a wrong blend or a stray write is likely to
// show.
Canvas background(std::mt19937& rng) {
  Canvas c(kW, kH);
  for (S32 y = 0; y < kH; ++y)
    for (S32 x = 0; x < kW; ++x) G_PIXEL_pcolRow(&c.bmp, y)[x] = static_cast<COLOR>(rng());
  return c;
}

void set_clip(Canvas& c, const S32 (&clip)[4]) {
  c.bmp.s32ClipLeft = clip[0];
  c.bmp.s32ClipRight = clip[1];
  c.bmp.s32ClipBottom = clip[2];
  c.bmp.s32ClipTop = clip[3];
}

// Takes the whole bitmap, not just the clip rectangle, so writes outside the clip fail the
// comparison too.
std::vector<COLOR> pixels(const Canvas& c) {
  std::vector<COLOR> out;
  for (S32 y = 0; y < kH; ++y)
    for (S32 x = 0; x < kW; ++x) out.push_back(c.at(x, y));
  return out;
}

// Each case is drawn by the reference, directly, through a prepared picture, and, where it can be
// made, through a picture turned once and placed at two anchors.
TEST(ImageTurnRows, RowWalkGivesThePixelsOfThePerPixelWalk) {
  std::mt19937 rng(20261220);
  for (int i = 0; i < 3000; ++i) {
    const Case k = random_case(rng, i % 2 == 0);
    Canvas want = background(rng);
    Canvas got = want;
    // The copied bmp is bound to the copy's own words; otherwise it could still refer to the
    // pixels of want. The clip is set after this.
    G_BUFFERS_pCreateBitmap(kW, kH, &got.bmp, got.words.data());
    set_clip(want, k.clip);
    set_clip(got, k.clip);
    // Copied before anything is drawn, so all three canvases start from the same background.
    Canvas kept = got;
    G_BUFFERS_pCreateBitmap(kW, kH, &kept.bmp, kept.words.data());
    set_clip(kept, k.clip);
    reference_put(&want.bmp, k.records.data(), k.w, k.h, &k.anchor, &k.centre, k.angle);
    const IMAGE32 img{k.records.data(), nullptr, k.w, k.h, 0};
    G_IMAGE32_vPutRotated(&got.bmp, &img, &k.anchor, &k.centre, k.angle);
    G_IMAGE32_TURNABLE t;
    G_IMAGE32_vMakeTurnable(k.records.data(), k.w, k.h, &t);
    G_IMAGE32_vPutTurnable(&kept.bmp, t, &k.anchor, &k.centre, k.angle);
    ASSERT_EQ(pixels(want), pixels(got)) << "case " << i << ": " << k.w << "x" << k.h << " at " << k.anchor.x << ","
                                         << k.anchor.y << " about " << k.centre.x << "," << k.centre.y << " by "
                                         << k.angle;
    ASSERT_EQ(pixels(want), pixels(kept)) << "case " << i;
    // Turned once, drawn at this anchor and at another one.
    G_IMAGE32_TURNED u;
    if (i % 2 == 0) {
      ASSERT_TRUE(t.au16Weighted.empty()) << "a picture of one colour keeps its alpha alone";
    }
    // A refusal skips the random draws below, so the cases that follow depend on which pictures
    // are turned.
    if (!G_IMAGE32_bMakeTurned(t, &k.centre, k.angle, &u)) {
      EXPECT_FALSE(t.au16Weighted.empty()) << "only pictures of many colours are not turned";
      continue;
    }
    const POINT other{std::uniform_int_distribution<S32>(-30, kW + 30)(rng),
                      std::uniform_int_distribution<S32>(-30, kH + 30)(rng)};
    // The turned picture was made without an anchor, so one copy must serve both places.
    for (const POINT at : {k.anchor, other}) {
      Canvas wantAt = background(rng);
      Canvas turned = wantAt;
      G_BUFFERS_pCreateBitmap(kW, kH, &turned.bmp, turned.words.data());
      set_clip(wantAt, k.clip);
      set_clip(turned, k.clip);
      reference_put(&wantAt.bmp, k.records.data(), k.w, k.h, &at, &k.centre, k.angle);
      G_IMAGE32_vPutTurned(&turned.bmp, t, u, &at);
      ASSERT_EQ(pixels(wantAt), pixels(turned)) << "case " << i << " turned, at " << at.x << "," << at.y;
    }
  }
}

// A large picture whose anchor lies far outside the bitmap: the turned box
// still meets it, and the rows and runs are found as near the anchor.
TEST(ImageTurnRows, FarAnchorsGiveThePixelsOfThePerPixelWalk) {
  std::mt19937 rng(7);
  const S32 w = 4000, h = 3;
  std::vector<U8> records(static_cast<size_t>(w * h * 4));
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<U8>(rng());
  for (const double angle : {0.0, 0.01, -0.013, M_PI / 2 + 0.002, 3.0}) {
    for (const POINT anchor : {POINT{-1990, 20}, POINT{2030, 30}, POINT{30, -1980}, POINT{25, 2010}}) {
      // Turning about the middle brings one end into view: at angle 0 the anchor x = -1990 spans
      // -3990 to 10. Pairs whose box misses the bitmap must leave the background untouched.
      const POINT centre{w / 2, 1};
      Canvas want = background(rng);
      Canvas got = want;
      G_BUFFERS_pCreateBitmap(kW, kH, &got.bmp, got.words.data());
      reference_put(&want.bmp, records.data(), w, h, &anchor, &centre, angle);
      const IMAGE32 img{records.data(), nullptr, w, h, 0};
      G_IMAGE32_vPutRotated(&got.bmp, &img, &anchor, &centre, angle);
      EXPECT_EQ(pixels(want), pixels(got)) << angle << " at " << anchor.x << "," << anchor.y;
    }
  }
}

TEST(ImageTurnRows, PreparedPictureKeepsOnlyItsInkWithABorder) {
  // 6 x 5, ink in columns 2 ... 3 and rows 1 ... 3, of one colour.
  std::vector<U8> records(6 * 5 * 4, 0);
  // Each alpha spells its row and column, 12 for row 1, column 2, so a misplaced record shows.
  for (S32 y = 1; y <= 3; ++y)
    for (S32 x = 2; x <= 3; ++x) {
      U8* p = &records[static_cast<size_t>((y * 6 + x) * 4)];
      p[0] = 10, p[1] = 20, p[2] = 30, p[3] = static_cast<U8>(y * 10 + x);
    }
  G_IMAGE32_TURNABLE t;
  G_IMAGE32_vMakeTurnable(records.data(), 6, 5, &t);
  EXPECT_EQ(2, t.s32InkLeft);
  EXPECT_EQ(1, t.s32InkBottom);
  EXPECT_EQ(2, t.s32InkWidth);
  EXPECT_EQ(3, t.s32InkHeight);
  // The 2 x 3 ink gains a border of one on every side, giving 4 x 5.
  ASSERT_EQ(4u * 5u, t.au8Alpha.size());
  EXPECT_TRUE(t.au16Weighted.empty());
  EXPECT_EQ(10, t.u8Red);
  EXPECT_EQ(30, t.u8Blue);
  // Ink record (x, y) moves to column x - 2 + 1 and row y - 1 + 1, so (2, 1) lands at column 1,
  // row 1.
  EXPECT_EQ(12, t.au8Alpha[1 * 4 + 1]);
  EXPECT_EQ(33, t.au8Alpha[3 * 4 + 2]);
  EXPECT_EQ(0, t.au8Alpha[4 * 4 + 2]);
  // A second colour makes it a picture of weighted channels.
  records[(2 * 6 + 3) * 4 + 1] = 21;
  // The same t is filled again, so the alpha bytes of the first picture must be gone afterwards.
  G_IMAGE32_vMakeTurnable(records.data(), 6, 5, &t);
  EXPECT_TRUE(t.au8Alpha.empty());
  ASSERT_EQ(4u * 5u * 4u, t.au16Weighted.size());
  // Record (3, 2) sits at column 2, row 2 of the bordered picture; entry 2 of its four is green
  // times alpha, 21 x 23 = 483.
  EXPECT_EQ(23 * 21, t.au16Weighted[(2 * 4 + 2) * 4 + 2]);
  // Wholly transparent: nothing kept, nothing drawn.
  std::fill(records.begin(), records.end(), 0);
  G_IMAGE32_vMakeTurnable(records.data(), 6, 5, &t);
  EXPECT_EQ(0, t.s32InkWidth);
  Canvas c(20, 20, 0x1234);
  const POINT at{5, 5}, centre{0, 0};
  G_IMAGE32_vPutTurnable(&c.bmp, t, &at, &centre, 0.5);
  EXPECT_TRUE(c.painted(0x1234).empty());
}

}  // namespace image_turn_test

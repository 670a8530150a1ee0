// The depth picture's resample and paint take a row at a time with the
// columns' cells worked out once and the colours of each depth value made
// once per paint. Both are compared here with a plain pass that works every
// pixel out on its own, over random grids, scales, windows and settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/h_database.h"

namespace overlay_rows_test {

using mapgenerator_detail::WINDOW;

constexpr S32 kGrid = MWSHMGRID_SIZE;
constexpr S32 kPic = MWL_PIC_SIZE;

// ---- The plain passes ----

S16 latest(S32 x, S32 y) {
  // Cells outside the grid read as -1, the same as "no data", so a position past an edge needs no
  // check of its own in the resample.
  if (x < 0 || y < 0 || x >= kGrid || y >= kGrid) return -1;
  return s16LatestMwlDepthBufferV2[y * kGrid + x];
}

// Maps each picture pixel to a grid position, base plus index times scale: base -100.0 and scale
// 0.5 put column 250 at 25.0, cell 25 with fraction 0. Only pixels inside the window are written.
void plain_resample(MWL_OVERLAY* p, const WINDOW& win) {
  const bool raw = MWShmGrid.bSurfaceIsRawData != FALSE;
  for (S32 py = win.py0; py < win.py1; ++py) {
    const double gy = p->dIGrid2BaseY + py * p->dScale;
    // The cast cuts toward zero, so -0.4 gives cell 0 with a fraction of -0.4. The results match
    // only if both passes split positions this way.
    const S32 iy = static_cast<S32>(gy);
    const double fy = gy - iy;
    S16* row = &p->s16DepthAfterResampleV2[py * kPic];
    for (S32 px = win.px0; px < win.px1; ++px) {
      const double gx = p->dIGrid2BaseX + px * p->dScale;
      const S32 ix = static_cast<S32>(gx);
      const double fx = gx - ix;
      if (raw) {
        // Raw data is copied from one cell without blending, so values below zero come through
        // unchanged.
        row[px] = latest(ix, iy);
        continue;
      }
      const S16 a = latest(ix, iy);
      const S16 b = latest(ix, iy + 1);
      const S16 c = latest(ix + 1, iy);
      const S16 d = latest(ix + 1, iy + 1);
      // One corner below zero voids the pixel, and not just a corner of -1: random_grid also
      // plants values down to -200.
      if (a < 0 || b < 0 || c < 0 || d < 0) {
        row[px] = -1;
      } else if (fx > fy) {
        // The cell is split along its a-d diagonal and this half blends a, c and d. With a=100,
        // c=200, d=300, fx=0.75 and fy=0.25 it gives 100+75+25=200. The other branch blends a, b
        // and d; on the diagonal both formulas give the same depth.
        row[px] = static_cast<S16>(a + (c - a) * fx + (d - c) * fy);
      } else {
        row[px] = static_cast<S16>(b + (a - b) * (1.0 - fy) + (d - b) * fx);
      }
    }
  }
}

// Spreads the depth range evenly over colour indices 0 to n-1, clamping outside it. With a range
// of 0 to 1000 and n=16, 500 gives 8 and 999 gives 15. The division is reached only when min <= v
// < max, so its divisor is always positive, and the product is taken in 64 bits so that it cannot
// overflow.
struct SHADER {
  S32 s32Min, s32Max, n;
  U8 operator()(S32 v) const {
    if (v < s32Min) return 0;
    if (v >= s32Max) return static_cast<U8>(n - 1);
    return static_cast<U8>(static_cast<S64>(v - s32Min) * n / (s32Max - s32Min));
  }
};

// The picture is stored bottom row first, so row 0 of the resampled depths lands in the last row
// of the buffer.
U8& out_byte(MWL_OVERLAY* p, S32 px, S32 py) { return p->ps32MapWeaverBuffer[(kPic - 1 - py) * kPic + px]; }

// Converts metres to units of 1/80 m: 1.5 gives 120. The cast cuts toward zero after the half is
// added, so -3.0 gives -239.
S32 grid_units(double dMetres) { return static_cast<S32>(0.5 + 80.0 * dMetres); }

// Takes one of three routes: raw shading, shading with highlights, or contours. It returns true
// and sets the three outputs only on the contour route; on the others they keep the caller's
// values. Pixels it skips keep their earlier byte.
bool plain_paint(MWL_OVERLAY* p, const WINDOW& win, double dOffset, S32* pLevCorr, S32* pLevCorr2, double* pSp) {
  const S32 n = p->s32MapWeaverTransparentColorIndex;
  if (n <= 0) return false;
  const SHADER shade{p->m_s32RangeMin, p->m_s32RangeMax, n};
  const S16* r = p->s16DepthAfterResampleV2;
  if (MWShmGrid.bSurfaceIsRawData) {
    for (S32 py = win.py0; py < win.py1; ++py) {
      for (S32 px = win.px0; px < win.px1; ++px) {
        const S16 v = r[py * kPic + px];
        // Only -1 is skipped here. The offset and the highlights play no part for a raw surface,
        // and other negative values are still shaded.
        if (v != -1) out_byte(p, px, py) = shade(v);
      }
    }
    return false;
  }
  const S32 nLevCorr = grid_units(dOffset);
  // The extra unit for metres goes into the contour threshold only, not into the corrected depth
  // that picks the colour.
  const S32 nLevCorr2 = nLevCorr + (p->u32CurrentDepthUnit == U_METRES ? 1 : 0);
  const double sp = 80.0 * p->m_dContourSpacingInUse;
  const bool hazardOn = p->m_bShallowWaterHighlightInUse != 0;
  const bool bandOn = p->m_bHighlightDepthInUse != 0;
  const U8 hazard = static_cast<U8>(p->s32MapWeaverHazardColorIndex);
  const U8 band = static_cast<U8>(p->s32MapWeaverHighlightColorIndex);
  const auto highlighted = [&](S32 cd, U8* pOut) {
    // The hazard test comes first, so a depth that also lies in the highlight band gets the hazard
    // colour. The band excludes both of its limits.
    if (hazardOn && cd < p->m_s32ShallowWaterHighlightMax) {
      *pOut = hazard;
      return true;
    }
    if (bandOn && p->m_s32HighlightDepthMin < cd && cd < p->m_s32HighlightDepthMax) {
      *pOut = band;
      return true;
    }
    return false;
  };
  // Written as a negation so that a NaN spacing takes this route too, as zero does. This keeps the
  // division by the spacing below from ever seeing zero.
  if (p->m_bContoursInUse == 0 || !(sp > 0.0)) {
    for (S32 py = win.py0; py < win.py1; ++py) {
      for (S32 px = win.px0; px < win.px1; ++px) {
        const S16 v = r[py * kPic + px];
        if (v == -1) continue;
        const S32 cd = v + nLevCorr;
        // A depth that the offset brings to zero or less is left unpainted: 200 with an offset of
        // -3.0 m becomes -39.
        if (cd <= 0) continue;
        U8 colour;
        if (!highlighted(cd, &colour)) colour = shade(cd);
        out_byte(p, px, py) = colour;
      }
    }
    return false;
  }
  const bool shading = p->m_s32MWLDepthShadingOnInUse != 0;
  const bool depthColouredLines = p->m_s32ContourLineColorInUse == 4;
  const U8 contour = static_cast<U8>(p->s32MapWeaverContourColorIndex);
  const U8 clear = static_cast<U8>(n);
  // The contour test reads the four neighbours, so the outermost pixels of the picture are left
  // out; row 0 would otherwise read before the array. Neighbours outside the window but inside the
  // picture are still read.
  for (S32 py = std::max(1, win.py0); py < std::min(kPic - 1, win.py1); ++py) {
    for (S32 px = std::max(1, win.px0); px < std::min(kPic - 1, win.px1); ++px) {
      const S32 k = py * kPic + px;
      const S16 v = r[k];
      if (v == -1) continue;
      const S32 cd = v + nLevCorr;
      if (cd <= 0) continue;
      // The next deeper contour, expressed as an uncorrected depth so that neighbours compare
      // directly. With sp=80, v=100 and a 0.1 m offset in metres, the corrections are 8 and 9, cd
      // is 108 and lev is 80+80-9=151. A neighbour of 152, which is 160 corrected or exactly 2 m,
      // puts this pixel on the line; in feet it takes 153.
      const S32 lev = static_cast<S32>(sp + static_cast<S32>(cd / sp) * sp - nLevCorr2);
      const bool onLine = r[k - 1] > lev || r[k + 1] > lev || r[k - kPic] > lev || r[k + kPic] > lev;
      U8 colour;
      // A line wins over the hazard and band colours. Off the line and with shading off, the pixel
      // is overwritten with index n rather than left alone.
      if (onLine) {
        colour = depthColouredLines ? shade(cd) : contour;
      } else if (!highlighted(cd, &colour)) {
        colour = shading ? shade(cd) : clear;
      }
      out_byte(p, px, py) = colour;
    }
  }
  *pLevCorr = nLevCorr;
  *pLevCorr2 = nLevCorr2;
  *pSp = sp;
  return true;
}

// ---- Scenes ----

// The latest depth buffer and the raw-surface flag belong to the module:
// they are put back after each test.
class OverlayRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.assign(std::begin(s16LatestMwlDepthBufferV2), std::end(s16LatestMwlDepthBufferV2));
    raw_ = MWShmGrid.bSurfaceIsRawData;
  }
  // Runs after a failed ASSERT as well, so a failing scene does not leave its grid or flag to
  // later tests.
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), std::begin(s16LatestMwlDepthBufferV2));
    MWShmGrid.bSurfaceIsRawData = raw_;
  }

  // A rolling bottom 0 … 2400 grid units with holes and a few negative and
  // steep cells.
  static void random_grid(std::mt19937& rng) {
    const double fx = 20.0 + rng() % 40, fy = 20.0 + rng() % 60;
    for (S32 y = 0; y < kGrid; ++y) {
      for (S32 x = 0; x < kGrid; ++x) {
        S32 v = static_cast<S32>(1200 + 1150 * std::sin(x / fx) * std::cos(y / fy));
        // Blanks whole blocks of 37 by 29 cells, the one at the origin among them. The stray
        // values, about one cell in 200, come afterwards and can fall inside a hole.
        if (((x / 37) * 5 + (y / 29) * 3) % 17 == 0) v = -1;
        if (rng() % 200 == 0) v = static_cast<S32>(rng() % 30000) - 200;
        s16LatestMwlDepthBufferV2[y * kGrid + x] = static_cast<S16>(v);
      }
    }
  }

  static void random_overlay(std::mt19937& rng, MWL_OVERLAY* p) {
    const double scales[] = {0.31, 0.5, 0.77, 1.0, 1.3, 2.5};
    p->dScale = scales[rng() % 6];
    p->dIGrid2BaseX = static_cast<double>(rng() % 12000) / 10.0 - 100.0;
    p->dIGrid2BaseY = static_cast<double>(rng() % 12000) / 10.0 - 100.0;
    // Runs from -1 to 31, so some scenes have no colours and must leave the picture untouched.
    p->s32MapWeaverTransparentColorIndex = static_cast<S32>(rng() % 33) - 1;
    p->m_s32RangeMin = static_cast<S32>(rng() % 800) - 100;
    // The maximum stays at least one above the minimum, so this range is never empty.
    p->m_s32RangeMax = p->m_s32RangeMin + 1 + static_cast<S32>(rng() % 3000);
    p->u32CurrentDepthUnit = rng() % 2 == 0 ? U_METRES : U_FEET;
    const double spacings[] = {0.0, 0.5, 1.0, 2.0, 5.0};
    p->m_dContourSpacingInUse = spacings[rng() % 5];
    p->m_bContoursInUse = static_cast<S32>(rng() % 4 != 0);
    p->m_bShallowWaterHighlightInUse = static_cast<S32>(rng() % 2);
    p->m_bHighlightDepthInUse = static_cast<S32>(rng() % 2);
    p->m_s32ShallowWaterHighlightMax = static_cast<S32>(rng() % 500);
    p->m_s32HighlightDepthMin = static_cast<S32>(rng() % 1500);
    p->m_s32HighlightDepthMax = p->m_s32HighlightDepthMin + static_cast<S32>(rng() % 600);
    p->m_s32MWLDepthShadingOnInUse = static_cast<S32>(rng() % 2);
    p->m_s32ContourLineColorInUse = rng() % 3 == 0 ? 4 : 1;
    p->s32MapWeaverHazardColorIndex = static_cast<S32>(rng() % 40);
    p->s32MapWeaverHighlightColorIndex = static_cast<S32>(rng() % 40);
    p->s32MapWeaverContourColorIndex = static_cast<S32>(rng() % 40);
  }

  // A window of the picture, now and then touching its edges or empty.
  static WINDOW random_window(std::mt19937& rng) {
    // Returns the low limit itself about one time in five, so windows often start at the picture's
    // edge, where the contour route has to step inward.
    auto edge = [&](S32 lo) { return rng() % 5 == 0 ? lo : lo + static_cast<S32>(rng() % 1200); };
    const S32 px0 = edge(0), py0 = edge(0);
    const S32 px1 = rng() % 6 == 0 ? kPic : std::min(kPic, px0 + static_cast<S32>(rng() % 260));
    const S32 py1 = rng() % 6 == 0 ? kPic : std::min(kPic, py0 + static_cast<S32>(rng() % 200));
    return WINDOW{px0, px1, py0, py1};
  }

  std::vector<S16> saved_;
  BOOLEAN raw_ = FALSE;
};

TEST_F(OverlayRowsTest, TheResampleAndThePaintMatchThePlainPasses) {
  // The fixed seed makes each run repeat the same scenes. Adding, removing or reordering a draw
  // changes the scenes that follow.
  std::mt19937 rng(1600);
  std::vector<U8> rowsPicture(MWL_PIC_BYTES), plainPicture(MWL_PIC_BYTES);
  auto rows = std::make_unique<MWL_OVERLAY>();
  auto plain = std::make_unique<MWL_OVERLAY>();
  for (int scene = 0; scene < 40; ++scene) {
    if (scene % 10 == 0) random_grid(rng);
    MWShmGrid.bSurfaceIsRawData = rng() % 5 == 0 ? TRUE : FALSE;
    random_overlay(rng, rows.get());
    const WINDOW win = random_window(rng);
    // The copy's earlier values around the window are what the contours
    // compare with at its edges.
    const U32 seed = static_cast<U32>(rng());
    for (U32 i = 0; i < static_cast<U32>(MWL_PIC_BYTES); ++i) {
      // Fills the whole copy with values from -1 to 2598, the unsigned product wrapping as
      // intended for a hash.
      rows->s16DepthAfterResampleV2[i] = static_cast<S16>(((i * 2654435761u + seed) >> 20) % 2600) - 1;
    }
    // No colour index drawn here exceeds 39, so 250 marks a byte that the paint did not touch.
    std::fill(rowsPicture.begin(), rowsPicture.end(), U8{250});
    rows->ps32MapWeaverBuffer = rowsPicture.data();
    *plain = *rows;
    // The structure copy also copied the picture pointer. Without this line both passes would
    // paint into one buffer and the comparison would prove nothing.
    plain->ps32MapWeaverBuffer = plainPicture.data();
    plainPicture = rowsPicture;

    mapgenerator_detail::resample_window(rows.get(), win);
    plain_resample(plain.get(), win);
    // Compares the whole array, not just the window, so a write outside the window fails as well.
    // The paint below reads these depths, so they must agree first.
    ASSERT_TRUE(std::equal(std::begin(rows->s16DepthAfterResampleV2), std::end(rows->s16DepthAfterResampleV2),
                           std::begin(plain->s16DepthAfterResampleV2)))
        << "resample, scene " << scene;

    const double dOffset = static_cast<double>(rng() % 100) / 10.0 - 3.0;
    // Both sides start from the same value, so a scene without contours also checks that
    // paint_window leaves its outputs alone.
    S32 levRows = -7, lev2Rows = -7, levPlain = -7, lev2Plain = -7;
    double spRows = -7.0, spPlain = -7.0;
    const bool linesRows = mapgenerator_detail::paint_window(rows.get(), win, dOffset, &levRows, &lev2Rows, &spRows);
    const bool linesPlain = plain_paint(plain.get(), win, dOffset, &levPlain, &lev2Plain, &spPlain);
    ASSERT_EQ(linesRows, linesPlain) << "scene " << scene;
    ASSERT_EQ(levRows, levPlain) << "scene " << scene;
    ASSERT_EQ(lev2Rows, lev2Plain) << "scene " << scene;
    ASSERT_EQ(spRows, spPlain) << "scene " << scene;
    const auto diff = std::mismatch(rowsPicture.begin(), rowsPicture.end(), plainPicture.begin());
    ASSERT_TRUE(diff.first == rowsPicture.end())
        << "paint, scene " << scene << ", byte " << (diff.first - rowsPicture.begin()) << ": " << int{*diff.first}
        << " against " << int{*diff.second};
  }
}

// A raw surface keeps the grid's values as they are, below zero as well: the
// paint's tables must reach every one of them, and -1 stays "no data".
TEST_F(OverlayRowsTest, ThePaintMatchesThePlainPassOverValuesBelowZero) {
  std::mt19937 rng(300);
  std::vector<U8> rowsPicture(MWL_PIC_BYTES), plainPicture(MWL_PIC_BYTES);
  auto rows = std::make_unique<MWL_OVERLAY>();
  auto plain = std::make_unique<MWL_OVERLAY>();
  for (int scene = 0; scene < 12; ++scene) {
    MWShmGrid.bSurfaceIsRawData = scene % 2 == 0 ? TRUE : FALSE;
    random_overlay(rng, rows.get());
    // Forces a usable colour count, so that no scene returns before painting.
    if (rows->s32MapWeaverTransparentColorIndex <= 0) rows->s32MapWeaverTransparentColorIndex = 17;
    // Moves the minimum to between -250 and -51 so that negative depths fall inside the shaded
    // range. The maximum keeps its earlier value, which can be as low as -99; should it end up
    // below the minimum, SHADER returns an end colour without dividing.
    rows->m_s32RangeMin = -250 + static_cast<S32>(rng() % 200);
    // The whole picture (its edges), then random windows.
    const WINDOW win = scene < 2 ? WINDOW{0, kPic, 0, kPic} : random_window(rng);
    const U32 seed = static_cast<U32>(rng());
    for (U32 i = 0; i < static_cast<U32>(MWL_PIC_BYTES); ++i) {
      const U32 h = (i * 2654435761u + seed) >> 18;
      // Depths are planted directly, with no resample: about one in five is -1 and the rest run
      // from -300 to 300.
      rows->s16DepthAfterResampleV2[i] = static_cast<S16>(h % 5 == 0 ? -1 : static_cast<S32>(h % 601) - 300);
    }
    std::fill(rowsPicture.begin(), rowsPicture.end(), U8{250});
    rows->ps32MapWeaverBuffer = rowsPicture.data();
    *plain = *rows;
    plain->ps32MapWeaverBuffer = plainPicture.data();
    plainPicture = rowsPicture;
    const double dOffset = static_cast<double>(rng() % 100) / 10.0 - 3.0;
    S32 lev = 0, lev2 = 0;
    double sp = 0.0;
    const bool linesRows = mapgenerator_detail::paint_window(rows.get(), win, dOffset, &lev, &lev2, &sp);
    const bool linesPlain = plain_paint(plain.get(), win, dOffset, &lev, &lev2, &sp);
    ASSERT_EQ(linesRows, linesPlain) << "scene " << scene;
    const auto diff = std::mismatch(rowsPicture.begin(), rowsPicture.end(), plainPicture.begin());
    ASSERT_TRUE(diff.first == rowsPicture.end())
        << "scene " << scene << ", byte " << (diff.first - rowsPicture.begin()) << ": " << int{*diff.first}
        << " against " << int{*diff.second};
  }
}

}  // namespace overlay_rows_test

// Display colours of the lake tiles: the palette conversion of a decoded
// tile by layer type and overlay, the depth symbols through the symbol
// table, and the depth colours with their highlight and shades.
#include <gtest/gtest.h>

#include "lakecard_tiles_env.h"

namespace {

using lakecard_tiles_test::CardGlobals;

// Arguments follow the structure's byte order, blue, green, red, so a depth symbol reads as
// quad(255, 128, symbol).
CL_RGBQUAD quad(int b, int g, int r, int res = 0) {
  return CL_RGBQUAD{static_cast<unsigned char>(b), static_cast<unsigned char>(g), static_cast<unsigned char>(r),
                    static_cast<unsigned char>(res)};
}

bool same(const CL_RGBQUAD& a, const CL_RGBQUAD& b) { return QuadValue(a) == QuadValue(b); }

// Takes the middle byte of a packed colour, the one that varies with depth together with the top
// byte.
int green_of(int color) { return (color >> 8) & 0xFF; }

// The symbol table and display options of these tests, put back afterwards.
class TileColors : public ::testing::Test {
 protected:
  // Sets a common starting point: 21 symbols without depths, no offset, no highlight and no hazard
  // shading. ShowContourLines is a mode, not an interval: with 6 the lines fall on multiples of 5,
  // with 1 on every depth, and 0 draws none.
  void SetUp() override {
    minsym = 0;
    maxsym = 20;
    for (int s = 0; s <= 20; ++s) {
      SymDep[s][0] = 0;
      SymDep[s][1] = 0;
    }
    DepthOffset = 0;
    ShowContourLines = 6;
    ShowDepthColors = 1;
    DepthFactor = 1;
    HighlightDepth = 0;
    HighlightDepthRange = 5;
    ShowHazardAreas = 0;
    HazardDepth = 5;
    g_eLayerType = 0;
    g_bRenderingOverlay = 0;
  }
  // Converts a palette of one entry in place. The parameter is a copy, so the tests can pass the
  // same input colour again after changing an option.
  CL_RGBQUAD convert(CL_RGBQUAD in) {
    ConvertQVlinColors(1, &in);
    return in;
  }
  // Being a member, this is constructed before SetUp writes the globals and destroyed after the
  // test has ended, an order that restoring them depends on.
  CardGlobals globals_;
};

TEST_F(TileColors, SymbolOfBlueAndGreenRed) {
  // blue 255, green 128, red 10: symbol 10.
  SymDep[10][0] = 12;
  // A second depth of 0 marks a single depth, so 12 and 0 are coloured as the band 12 to 12.
  SymDep[10][1] = 0;
  const CL_RGBQUAD got = convert(quad(255, 128, 10));
  EXPECT_TRUE(same(got, QuadOfColor(DepthColor(12, 12, 0, 5, 1))));
  EXPECT_FALSE(same(got, quad(0, 0, 0)));
  SymDep[10][0] = 10;
  EXPECT_TRUE(same(convert(quad(255, 128, 10)), quad(0, 0, 0))) << "10 is a multiple of 5: a contour line";
  EXPECT_TRUE(same(convert(quad(254, 128, 10)), quad(0, 0, 0))) << "blue 254 as well";
  // Outside minsym … maxsym: unchanged.
  EXPECT_TRUE(same(convert(quad(255, 128, 21)), quad(255, 128, 21)));
  EXPECT_TRUE(same(convert(quad(255, 127, 255)), quad(255, 127, 255)));
  // A lake level offset moves the contour off the multiple.
  DepthOffset = 1;
  // The test for a contour uses the shifted depth: 10 + 1 = 11 is no multiple of 5 and gets a fill
  // colour.
  EXPECT_TRUE(same(convert(quad(255, 128, 10)), QuadOfColor(DepthColor(11, 11, 0, 5, 1))));
}

// The options build up from step to step, so each expectation depends on the assignments above it,
// and moving a step changes what it tests.
TEST_F(TileColors, ContourDepthsWithAndWithoutLines) {
  SymDep[4][0] = 20;
  SymDep[4][1] = 0;
  const CL_RGBQUAD contour = quad(254, 128, 4);
  EXPECT_TRUE(same(convert(contour), quad(0, 0, 0)));
  HighlightDepth = 20;
  HighlightDepthRange = 0;
  // With a range of 0 the highlight still hits the exact depth 20, and it takes precedence over
  // the black line.
  EXPECT_TRUE(same(convert(contour), QuadOfColor(HighlightDepthColor)));
  HighlightDepth = 0;
  ShowContourLines = 1;
  EXPECT_TRUE(same(convert(contour), quad(0, 0, 0))) << "a line at every depth";
  ShowContourLines = 0;
  EXPECT_TRUE(same(convert(contour), QuadOfColor(DepthColor(20, 20, 0, 5, 1))));
  ShowHazardAreas = 1;
  HazardDepth = 21;
  // With the lines off, the depth is treated like an area: 20 < 21 makes it hazardous, while a
  // hazard depth of 20 does not, as the comparison is strict.
  EXPECT_TRUE(same(convert(contour), HazardDepthColor));
  HazardDepth = 20;
  EXPECT_TRUE(same(convert(contour), QuadOfColor(DepthColor(20, 20, 0, 5, 1)))) << "not below the safety depth";
  DepthOffset = -21;
  // 20 - 21 = -1 is dry. Hazard shading is still on and -1 is below 20 too, so the dry test has to
  // come first.
  EXPECT_TRUE(same(convert(contour), DepthOffsetColor));
  g_bRenderingOverlay = 1;
  g_eLayerType = 2;
  EXPECT_TRUE(same(convert(contour), TRANSPARENT_KEY));
  ShowContourLines = 6;
  EXPECT_TRUE(same(convert(contour), DepthOffsetColor)) << "with lines, dry stays dry on every layer";
}

// The shallow end of the band decides. With 10 to 20, a hazard depth of 11 shades it and 10 does
// not.
TEST_F(TileColors, DepthBandsDryHazardAndShade) {
  SymDep[2][0] = 10;
  SymDep[2][1] = 20;
  const CL_RGBQUAD band = quad(255, 128, 2);
  EXPECT_TRUE(same(convert(band), QuadOfColor(DepthColor(10, 20, 0, 5, 1))));
  ShowHazardAreas = 1;
  HazardDepth = 11;
  EXPECT_TRUE(same(convert(band), HazardDepthColor));
  HazardDepth = 10;
  EXPECT_TRUE(same(convert(band), QuadOfColor(DepthColor(10, 20, 0, 5, 1))));
  DepthOffset = -10;
  EXPECT_TRUE(same(convert(band), HazardDepthColor)) << "0 … 10 is below the safety depth";
  DepthOffset = -11;
  // The band is now -1 to 9. A shallow end below 0 is enough to make it dry, although the deep end
  // is still under water.
  EXPECT_TRUE(same(convert(band), DepthOffsetColor));
  g_bRenderingOverlay = 1;
  g_eLayerType = 2;
  EXPECT_TRUE(same(convert(band), TRANSPARENT_KEY));
}

TEST_F(TileColors, MarkersNoDataAndPlainColoursByLayer) {
  // On an overlay, layer type 1 keeps the coverage markers but makes no-data and plain colours
  // transparent, with one plain colour excepted. Layer type 2 makes the markers transparent as
  // well, and layer type 0 drops a colour whose reserved byte is 1.
  const struct {
    int layer;
    int overlay;
    CL_RGBQUAD in;
    CL_RGBQUAD out;
  } cases[] = {
      {0, 0, quad(0xF0, 0xF0, 0), StandardResColor},
      {0, 0, quad(0xFB, 0x80, 0), HiDefColor},
      {2, 0, quad(0xF0, 0xF0, 0), StandardResColor},
      {2, 1, quad(0xF0, 0xF0, 0), TRANSPARENT_KEY},
      {2, 1, quad(0xFB, 0x80, 0), TRANSPARENT_KEY},
      {1, 1, quad(0xF0, 0xF0, 0), StandardResColor},
      {0, 0, quad(255, 255, 255), quad(255, 255, 255)},  // no data
      {1, 1, quad(254, 255, 255), TRANSPARENT_KEY},
      {2, 1, quad(255, 255, 255), TRANSPARENT_KEY},
      {0, 1, quad(255, 255, 255), quad(255, 255, 255)},
      {0, 0, quad(10, 20, 30), quad(10, 20, 30)},         // a plain colour
      {1, 1, quad(10, 20, 30), TRANSPARENT_KEY},
      {1, 1, quad(82, 124, 255), quad(82, 124, 255)},
      {0, 1, quad(10, 20, 30, 1), TRANSPARENT_KEY},       // reserved 1 on an overlay
      {0, 0, quad(10, 20, 30, 1), quad(10, 20, 30, 1)},
      {3, 1, quad(10, 20, 30, 1), quad(10, 20, 30, 1)},   // layer type 3: nothing converted
      {3, 0, quad(0xF0, 0xF0, 0), quad(0xF0, 0xF0, 0)},
  };
  for (const auto& c : cases) {
    // The conversion takes the layer type and overlay flag from globals, so both are set before
    // each call.
    g_eLayerType = c.layer;
    g_bRenderingOverlay = c.overlay;
    const CL_RGBQUAD got = convert(c.in);
    EXPECT_TRUE(same(got, c.out)) << "layer " << c.layer << " overlay " << c.overlay << " in " << std::hex
                                  << QuadValue(c.in) << " got " << QuadValue(got);
  }
}

TEST_F(TileColors, LayerTypeThreeConvertsAWholePaletteNot) {
  g_eLayerType = 3;
  SymDep[1][0] = 5;
  SymDep[1][1] = 10;
  CL_RGBQUAD palette[4] = {quad(255, 128, 1), quad(0xF0, 0xF0, 0), quad(1, 2, 3), quad(255, 255, 255)};
  CL_RGBQUAD before[4];
  std::memcpy(before, palette, sizeof palette);
  // The return value is 1 for layer type 3 as well, so it does not tell whether anything was
  // converted; the byte comparison does.
  EXPECT_EQ(ConvertQVlinColors(4, palette), 1);
  EXPECT_EQ(std::memcmp(palette, before, sizeof palette), 0);
  g_eLayerType = 0;
  EXPECT_EQ(ConvertQVlinColors(2, palette), 1);
  EXPECT_FALSE(same(palette[0], before[0]));
  EXPECT_TRUE(same(palette[1], StandardResColor));
  EXPECT_TRUE(same(palette[2], before[2])) << "only the count given is converted";
}

TEST_F(TileColors, DepthFactorOneShadesThirtyOneAsSevenAndDeeperAsOne) {
  // For the small factors n used here, 255 & (254 × n - 1) equals 255 - 2 × n: depth 1 at factor 1
  // gives 255 - 8 = 247, depth 2 gives 239. A larger factor spreads the shades over more depth:
  // the floor of 1 is reached at 32 with factor 1, at 128 with factor 4. Depths below 0 shade like
  // 0.
  const struct {
    int factor, depth, green;
  } cases[] = {
      {1, 0, 255}, {1, 1, 255 & (254 * 4 - 1)},   {1, 2, 255 & (254 * 8 - 1)}, {1, 31, 7},  {1, 32, 1}, {1, 100, 1},
      {2, 1, 255 & (254 * 2 - 1)}, {3, 3, 255 & (254 * 6 - 1)}, {4, 3, 255 & (254 * 2 - 1)}, {4, 127, 3}, {4, 128, 1},
      {5, 9, 255 & (254 * 4 - 1)}, {7, 100, 255 & (254 * 24 - 1)}, {1, -3, 255},
  };
  for (const auto& c : cases) {
    DepthFactor = c.factor;
    const int color = DepthColor(c.depth, c.depth, 0, 5, 1);
    EXPECT_EQ(green_of(color), c.green) << "factor " << c.factor << " depth " << c.depth;
    // The top byte follows the green one and the low byte stays at 255, so a shade is fully
    // described by one number.
    EXPECT_EQ(color >> 16, c.green);
    EXPECT_EQ(color & 0xFF, 255);
    EXPECT_EQ(ColorOfDepth(c.depth), color);
  }
  // The mean of the band is shaded.
  DepthFactor = 1;
  // (30 + 33) / 2 is cut down to 31. The choice of depths matters, since rounding up to 32 would
  // give 1 instead of 7.
  EXPECT_EQ(DepthColor(30, 33, 0, 0, 1), DepthColor(31, 31, 0, 0, 1));
}

TEST_F(TileColors, PlainWaterAndTheHighlightBand) {
  EXPECT_EQ(DepthColor(10, 20, 0, 5, 0), 0xB4B4FF);
  // The band 0 to 0 lies within 0 ± 5 yet stays plain: a highlight depth of 0 means no highlight.
  EXPECT_EQ(DepthColor(0, 0, 0, 5, 0), 0xB4B4FF);
  // Highlight 20 ± 5: a band is highlighted when a < 25 and b > 15.
  const struct {
    int a, b, setting;
    bool highlighted;
  } cases[] = {
      {18, 22, 0, true}, {24, 30, 0, true}, {25, 30, 0, false}, {10, 16, 1, true},
      {10, 15, 1, false}, {20, 20, 1, true}, {0, 0, 0, false},
  };
  // Both limits are strict: 25 to 30 and 10 to 15 just touch the band 15 to 25 and are left out,
  // while 24 to 30 and 10 to 16 overlap it.
  for (const auto& c : cases) {
    const int color = DepthColor(c.a, c.b, 20, 5, c.setting);
    EXPECT_EQ(color == HighlightDepthColor, c.highlighted) << c.a << " " << c.b;
    if (!c.highlighted && c.setting == 0) {
      EXPECT_EQ(color, 0xB4B4FF);
    }
  }
  // Range 0: only with depth colours, and then the exact depth too.
  EXPECT_EQ(DepthColor(20, 20, 20, 0, 0), 0xB4B4FF);
  EXPECT_EQ(DepthColor(20, 20, 20, 0, 1), HighlightDepthColor);
  // 19 to 21 has 20 strictly inside. The band 20 to 21 in the next check only starts there, and it
  // is not a single depth, so it is not highlighted.
  EXPECT_EQ(DepthColor(19, 21, 20, 0, 1), HighlightDepthColor);
  EXPECT_NE(DepthColor(20, 21, 20, 0, 1), HighlightDepthColor);
  // An overlay of layer type 2 leaves water unpainted but keeps the highlight.
  g_bRenderingOverlay = 1;
  // DepthColor reads these globals itself, so they are set after the checks above, which expect
  // painted water.
  g_eLayerType = 2;
  EXPECT_EQ(DepthColor(10, 12, 0, 5, 1), 0xFF00FF);
  EXPECT_EQ(DepthColor(10, 12, 0, 5, 0), 0xFF00FF);
  EXPECT_EQ(DepthColor(18, 22, 20, 5, 0), HighlightDepthColor);
}

}  // namespace

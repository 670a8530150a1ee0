// Line, point and sounding geometries: the depth-filter test of contours, the
// two passes of a line with its pens, the contour switches and colours, the
// S-52 forms, the presentation form, render positions and label candidates.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/tovrine/duz_geometry_support.h"
#include "tests/tovrine/duz_render_draw_support.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzS52SymbologyAssets.h"

using namespace DuzLib;

namespace duz_line_geometry_test {
namespace {

using duz_test::CountOf;
using duz_test::GeometryAttr;
using duz_test::GeometryFeature;
using duz_test::kCasing;
using duz_test::kForeground;
using duz_test::kLineBoth;
using duz_test::kLineCasingOnly;
using duz_test::kLineForegroundOnly;

// Both colours are opaque, so a drawn pixel can be compared with them exactly.
constexpr QRgb kContourColour = 0xFF102030;
constexpr QRgb kBandColour = 0xFF40A060;

DuzDepth M(double meters) { return DuzDepth::FromMeters(meters); }

// The feature's own depth (a count of 0.1 mm).
GeometryAttr OwnDepth(DuzDepth d) {
  // The value is written as the depth's own integer, so the test depths reach the feature without
  // rounding through a float.
  return {duz_test::Attr(1, DuzAttributeFlag_DuzDepth, 4), duz_test::Bytes().i32(d.ToInt()).get()};
}
// The definition's depth attribute, metres in single precision.
GeometryAttr DepthAttr(float meters) {
  return {duz_test::Attr(1, DuzAttributeFlag_Depth, 4), duz_test::Bytes().f32(meters).get()};
}

// A line index of -1 means no line definition. The source id matters for ENC_LINE features, which
// count as contours when it is the DEPCNT object class; the default leaves the feature without
// that class.
DuzFeaturePtr Contour(Int32 type, DuzDepth depth, Int32 line = kLineForegroundOnly, UInt16 sourceId = 0xFFFF) {
  return GeometryFeature(type, line, -1, {OwnDepth(depth)}, sourceId);
}

// A horizontal line across the tile at row y (pixel centres at y + 0.5).
DuzChain Across(int y, qreal startOffset = 0, DuzChainFlags flags = DuzChainFlags_None) {
  // The span from x = 10 to 240 covers x = 100, the column most tests probe, and leaves the tile's
  // left and right edges free.
  return DuzChain(flags, {QPointF(10, y + 0.5), QPointF(240, y + 0.5)}, 0, 0, startOffset);
}

DuzLineGeometry LineOf(std::vector<DuzChain> chains) {
  return DuzLineGeometry(DuzGeometryType_Line, std::move(chains));
}

// The result is Render's own answer: false after a pass that is to be followed by another, true
// when the line is done. The tile shows what that one call drew.
struct Drawn {
  bool result;
  QImage tile;
};

// Each call gets a new tile, so the ink found on it comes from the one pass asked for and not from
// an earlier one.
Drawn DrawPass(const DuzLineGeometry& line, const DuzRenderAssetsPtr& assets, const DuzFeaturePtr& feature, int pass,
               double scale = 1.0) {
  Drawn d{false, duz_test::Tile(QImage::Format_ARGB32)};
  QPainter painter(&d.tile);
  d.result = line.Render(painter, scale, assets, feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), pass);
  return d;
}

// Counts the pixels that are not fully transparent. It relies on the tile starting out
// transparent, and gives 0 when nothing was drawn.
int Ink(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
  }
  return count;
}

// The S-52 shared assets are process-wide: emptied after each test here.
class LineGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_ = duz_test::StyleAssets();
    options_ = assets_->viewOptions();
    // Contour lines start switched on and in a known colour, so a test that wants them hidden or
    // coloured by depth changes just that setting.
    options_->enableContourLines();
    options_->setContourLinesColor(static_cast<int>(kContourColour));
    options_->setShallowWaterDepth(0.5);
  }
  void TearDown() override { DuzS52SymbologyAssets::instance()->clear(); }

  DuzRenderAssetsPtr assets_;
  DuzViewOptionsPtr options_;
};

}  // namespace

// ---- The depth-filter test ----

TEST_F(LineGeometryTest, ContourFiltersHoldTheDepthOnTheirBounds) {
  // Two ranges with a gap between them. A depth passes when either range holds it, ends included:
  // 10 and 20 are drawn, while 10.1, 15 and 19.9 fall into the gap.
  options_->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, DuzDepthRange(M(0), M(10)));
  options_->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, DuzDepthRange(M(20), M(30)));
  const struct {
    double meters;
    bool drawn;
  } cases[] = {{-0.5, false}, {0, true},     {10, true},  {10.1, false}, {15, false},
               {19.9, false}, {20, true},    {25, true},  {30, true},    {30.1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meters);
    EXPECT_EQ(shouldDrawContour(Contour(DuzFeatureTypes_ShoalcraftContour, M(c.meters)), options_), c.drawn);
  }
}

TEST_F(LineGeometryTest, ContourOfATypeWithoutFiltersIsDrawnUnlessNegative) {
  // Filters belong to a feature type, so this one says nothing about DEPCNT contours and 15 m
  // passes. The refusal of negative depths applies without any filter; 0 is not negative.
  options_->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, DuzDepthRange(M(0), M(10)));
  EXPECT_TRUE(shouldDrawContour(Contour(DuzFeatureTypes_ENC_DEPCNT, M(15)), options_));
  EXPECT_TRUE(shouldDrawContour(Contour(DuzFeatureTypes_ENC_DEPCNT, M(0)), options_));
  EXPECT_FALSE(shouldDrawContour(Contour(DuzFeatureTypes_ENC_DEPCNT, M(-0.5)), options_));
  EXPECT_TRUE(shouldDrawContour(GeometryFeature(DuzFeatureTypes_ENC_DEPCNT, -1, -1), options_))
      << "a contour without any depth passes";
}

TEST_F(LineGeometryTest, ContourFiltersTakeShallowDeepAndOffset) {
  options_->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, DuzDepthRange(M(0), M(10)));
  const auto band = [](double shallow, double deep) {
    return GeometryFeature(DuzFeatureTypes_ShoalcraftContour, -1, -1,
                           {duz_test::ShallowAttr(M(shallow)), duz_test::DeepAttr(M(deep))});
  };
  // One end inside a range is enough, and each end is tested by itself: 8 to 15 passes by its 8,
  // and 12 with 9 by its 9. With 12 and 15 both ends lie beyond 10 and the contour is refused, as
  // the test is about the ends alone.
  EXPECT_TRUE(shouldDrawContour(band(8, 15), options_)) << "shallow end in a range";
  EXPECT_TRUE(shouldDrawContour(band(12, 9), options_)) << "deep end in a range";
  EXPECT_FALSE(shouldDrawContour(band(12, 15), options_));

  // The definition's depth attribute (metres) comes before the own depth.
  const DuzFeaturePtr attr = GeometryFeature(DuzFeatureTypes_ShoalcraftContour, -1, -1, {DepthAttr(25.0f)});
  EXPECT_FALSE(shouldDrawContour(attr, options_));
  EXPECT_TRUE(shouldDrawContour(GeometryFeature(DuzFeatureTypes_ShoalcraftContour, -1, -1, {DepthAttr(5.0f)}),
                                options_));

  // The water-level offset is added before the test.
  const DuzFeaturePtr eight = Contour(DuzFeatureTypes_ShoalcraftContour, M(8));
  // The offset replaces the previous one and does not add to it. For the contour at 8 m: 8 + 3 =
  // 11 is past the range, 8 - 8.5 = -0.5 is negative, and 8 + 2 = 10 lies on the upper bound,
  // which still counts.
  options_->setOffsetMeters(3);
  EXPECT_FALSE(shouldDrawContour(eight, options_));
  options_->setOffsetMeters(-8.5);
  EXPECT_FALSE(shouldDrawContour(eight, options_)) << "negative once offset";
  options_->setOffsetMeters(2);
  EXPECT_TRUE(shouldDrawContour(eight, options_));
}

TEST_F(LineGeometryTest, ContourTestWithoutFeatureOrOptionsIsFalse) {
  // A missing feature or missing options refuse the contour, whereas a feature that merely has no
  // depth passes.
  EXPECT_FALSE(shouldDrawContour(DuzFeaturePtr(), options_));
  EXPECT_FALSE(shouldDrawContour(Contour(DuzFeatureTypes_ShoalcraftContour, M(1)), DuzViewOptionsPtr()));
}

// ---- Passes and pens ----

TEST_F(LineGeometryTest, NullAssetsOrFeatureDrawNothing) {
  const DuzLineGeometry line = LineOf({Across(20)});
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_General, kLineBoth, -1);
  // With nothing to draw from, the answer is true already in pass 0, so a caller that goes on
  // while it gets false stops at once.
  for (int pass : {0, 1}) {
    const Drawn a = DrawPass(line, DuzRenderAssetsPtr(), feature, pass);
    EXPECT_TRUE(a.result);
    EXPECT_EQ(Ink(a.tile), 0);
    const Drawn b = DrawPass(line, assets_, DuzFeaturePtr(), pass);
    EXPECT_TRUE(b.result);
    EXPECT_EQ(Ink(b.tile), 0);
  }
}

TEST_F(LineGeometryTest, PensFollowThePasses) {
  const DuzLineGeometry line = LineOf({Across(20)});
  // Pass 0 strokes the casing and pass 1 the foreground. Pass 0 answers false as soon as the
  // definition has any pen, even if that pass had no casing to stroke, because the foreground may
  // follow. A missing definition or a pass other than 0 and 1 is answered with true and no ink.
  const struct {
    Int32 lineIndex;
    int pass;
    bool result;
    QRgb colour;  // 0: nothing drawn
  } cases[] = {
      {kLineBoth, 0, false, kCasing},           {kLineBoth, 1, true, kForeground},
      {kLineCasingOnly, 0, false, kCasing},     {kLineCasingOnly, 1, true, 0},
      {kLineForegroundOnly, 0, false, 0},       {kLineForegroundOnly, 1, true, kForeground},
      {kLineBoth, 2, true, 0},                  {kLineBoth, -1, true, 0},
      {-1, 0, true, 0},                         {-1, 1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.lineIndex << " pass " << c.pass);
    const Drawn d = DrawPass(line, assets_, GeometryFeature(DuzFeatureTypes_General, c.lineIndex, -1), c.pass);
    EXPECT_EQ(d.result, c.result);
    if (c.colour == 0) {
      EXPECT_EQ(Ink(d.tile), 0);
    } else {
      EXPECT_EQ(d.tile.pixel(100, 20), c.colour);
      // If the two counts agree, each inked pixel has exactly the expected colour: the other pen
      // took no part and no blended edge pixels were left.
      EXPECT_EQ(Ink(d.tile), CountOf(d.tile, c.colour)) << "one colour only";
    }
  }
}

TEST_F(LineGeometryTest, LineWithoutAnyPenIsDoneInPassZero) {
  // A fourth definition with neither pen.
  assets_->presentation()->m_lineDefinitions->m_lineDefinitions.push_back(
      duz_test::StyleLineDefinition(-1, 0, -1, 0));
  // The new definition stands at index 3, behind the three the style has. With neither pen there
  // is nothing left for a second pass, so pass 0 answers true here, where a definition with just a
  // foreground pen answers false.
  const Drawn d = DrawPass(LineOf({Across(20)}), assets_, GeometryFeature(DuzFeatureTypes_General, 3, -1), 0);
  EXPECT_TRUE(d.result);
  EXPECT_EQ(Ink(d.tile), 0);
}

TEST_F(LineGeometryTest, MaskedChainsAreNotStrokedButSetTheDashPhase) {
  // The masked chain comes last on purpose: its phase of 1 has to replace the 3 of the chain
  // before it, which shows that the phase is set before the chain is skipped.
  const DuzLineGeometry line = LineOf({Across(20, 3), Across(60, 1, DuzChainFlags_Masked)});
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_General, kLineForegroundOnly, -1);
  // GetPen hands out the pen the assets keep and not a copy. The dash pattern set on it is used by
  // Render, and the offset Render leaves behind can be read back from it.
  const QPenPtr pen = assets_->GetPen(kLineForegroundOnly, 1.0f);
  ASSERT_FALSE(pen.isNull());
  pen->setDashPattern({4, 2});
  const Drawn d = DrawPass(line, assets_, feature, 1);
  EXPECT_TRUE(d.result);
  EXPECT_GT(CountOf(d.tile.copy(0, 18, 256, 5), kForeground), 0);
  // Rows 40 to 79 lie around the masked chain at row 60 and well clear of the visible one at row
  // 20.
  EXPECT_EQ(Ink(d.tile.copy(0, 40, 256, 40)), 0) << "the masked chain is not stroked";
  EXPECT_DOUBLE_EQ(assets_->GetPen(kLineForegroundOnly, 1.0f)->dashOffset(), 1.0)
      << "the assets' pen is left with the last chain's phase";
}

TEST_F(LineGeometryTest, EveryChainIsStrokedWithItsOwnDashPhase) {
  // A pattern of 4 on, 4 off: phase 0 starts with ink at x = 10, phase 4
  // starts with a gap there.
  const QPenPtr pen = assets_->GetPen(kLineForegroundOnly, 1.0f);
  pen->setDashPattern({4, 4});
  // At row 20 the first dash covers x = 10 to 14, so pixel 11 has ink. At row 40 the phase of 4
  // skips that dash; the gap takes its place up to x = 14, so pixel 11 is empty and pixel 15 lies
  // in the next dash.
  const DuzLineGeometry line = LineOf({Across(20, 0), Across(40, 4)});
  const Drawn d = DrawPass(line, assets_, GeometryFeature(DuzFeatureTypes_General, kLineForegroundOnly, -1), 1);
  EXPECT_EQ(d.tile.pixel(11, 20), kForeground);
  EXPECT_EQ(qAlpha(d.tile.pixel(11, 40)), 0);
  EXPECT_EQ(d.tile.pixel(15, 40), kForeground);
}

// ---- Contours ----

TEST_F(LineGeometryTest, HiddenContourLinesHideShoalcraftEncAndEncObjectContours) {
  options_->disableContourLines();
  const DuzLineGeometry line = LineOf({Across(20)});
  // The switch recognises a contour in three ways: by the Shoalcraft type, by the DEPCNT type, or
  // as an ENC line whose source id is the DEPCNT object class. The last two need no line
  // definition.
  const DuzFeaturePtr hidden[] = {
      Contour(DuzFeatureTypes_ShoalcraftContour, M(5), kLineBoth),
      Contour(DuzFeatureTypes_ENC_DEPCNT, M(5), -1),
      Contour(DuzFeatureTypes_ENC_LINE, M(5), -1, DuzEncObjl_DEPCNT),
  };
  for (const DuzFeaturePtr& f : hidden) {
    for (int pass : {0, 1}) {
      const Drawn d = DrawPass(line, assets_, f, pass);
      // A hidden contour answers true in pass 0 as well, so no second pass is asked for. A visible
      // one would answer false there.
      EXPECT_TRUE(d.result);
      EXPECT_EQ(Ink(d.tile), 0);
    }
  }
  // A depth contour (type 3) ignores the switch and takes the contour colour.
  const Drawn d = DrawPass(line, assets_, Contour(DuzFeatureTypes_DepthContour, M(5), kLineBoth), 1);
  EXPECT_TRUE(d.result);
  EXPECT_EQ(d.tile.pixel(100, 20), kContourColour);
}

TEST_F(LineGeometryTest, DepthFiltersDecideWhichContoursAreDrawn) {
  options_->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, DuzDepthRange(M(0), M(10)));
  options_->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, DuzDepthRange(M(20), M(30)));
  const DuzLineGeometry line = LineOf({Across(20)});
  // The depth of 15 m falls between the two ranges. A contour that is filtered out counts as done,
  // with true and no ink, just like a hidden one; 25 m lies in the second range.
  const Drawn at15 = DrawPass(line, assets_, Contour(DuzFeatureTypes_ShoalcraftContour, M(15)), 1);
  EXPECT_TRUE(at15.result);
  EXPECT_EQ(Ink(at15.tile), 0);
  const Drawn at25 = DrawPass(line, assets_, Contour(DuzFeatureTypes_ShoalcraftContour, M(25)), 1);
  EXPECT_TRUE(at25.result);
  EXPECT_EQ(at25.tile.pixel(100, 20), kContourColour);
  // Type 3 is not filtered here.
  const Drawn type3 = DrawPass(line, assets_, Contour(DuzFeatureTypes_DepthContour, M(-0.5)), 1);
  EXPECT_EQ(type3.tile.pixel(100, 20), kContourColour);
}

TEST_F(LineGeometryTest, ContourColoursByDepth) {
  options_->addDepthArea(DuzDepthRange(M(0), M(5)), QColor::fromRgba(kBandColour));
  options_->enableContourLinesColorByDepth();
  // The band's brush is checked first. If a line below has the wrong colour, the cause is then the
  // choice made for the line and not the lookup of the depth band.
  const QBrushPtr brush = assets_->GetDepthBrush(M(3), M(3), true);
  ASSERT_FALSE(brush.isNull());
  ASSERT_EQ(brush->color().rgba(), kBandColour);
  const DuzLineGeometry line = LineOf({Across(20)});

  const Drawn shoal = DrawPass(line, assets_, Contour(DuzFeatureTypes_ShoalcraftContour, M(3)), 1);
  EXPECT_EQ(shoal.tile.pixel(100, 20), kBandColour);
  const Drawn depth = DrawPass(line, assets_, Contour(DuzFeatureTypes_DepthContour, M(3)), 1);
  EXPECT_EQ(depth.tile.pixel(100, 20), kContourColour) << "type 3 keeps the fixed colour";
  // Shallow and deep together pick the band of the range.
  const Drawn band = DrawPass(line, assets_,
                              GeometryFeature(DuzFeatureTypes_ShoalcraftContour, kLineForegroundOnly, -1,
                                              {duz_test::ShallowAttr(M(1)), duz_test::DeepAttr(M(4))}),
                              1);
  // Both ends, 1 m and 4 m, lie within the band from 0 to 5 m.
  EXPECT_EQ(band.tile.pixel(100, 20), kBandColour);
  // No band for 7 m: the pen keeps its own colour, and the cached pen is untouched.
  const Drawn deep = DrawPass(line, assets_, Contour(DuzFeatureTypes_ShoalcraftContour, M(7)), 1);
  // The fallback is the foreground of the line definition, not the fixed contour colour, which
  // these contours take only while colouring by depth is off.
  EXPECT_EQ(deep.tile.pixel(100, 20), kForeground);
  EXPECT_EQ(assets_->GetPen(kLineForegroundOnly, 1.0f)->color().rgba(), kForeground);
}

TEST_F(LineGeometryTest, EncContoursAreStrokedInBothPasses) {
  // These contours have no line definition, and a general line without one draws nothing and is
  // done in pass 0. Contours of ENC data are stroked in the contour colour all the same, in pass 0
  // as well as in pass 1, with the usual answers of false and then true.
  const DuzLineGeometry line = LineOf({Across(20)});
  const DuzFeaturePtr encObject = Contour(DuzFeatureTypes_ENC_LINE, M(5), -1, DuzEncObjl_DEPCNT);
  const DuzFeaturePtr type17 = Contour(DuzFeatureTypes_ENC_DEPCNT, M(5), -1);
  for (const DuzFeaturePtr& f : {encObject, type17}) {
    const Drawn pass0 = DrawPass(line, assets_, f, 0);
    EXPECT_FALSE(pass0.result);
    EXPECT_EQ(pass0.tile.pixel(100, 20), kContourColour);
    const Drawn pass1 = DrawPass(line, assets_, f, 1);
    EXPECT_TRUE(pass1.result);
    EXPECT_EQ(pass1.tile.pixel(100, 20), kContourColour);
  }
}

TEST_F(LineGeometryTest, EncContourUnderColourByDepthTakesTheBand) {
  options_->addDepthArea(DuzDepthRange(M(0), M(5)), QColor::fromRgba(kBandColour));
  options_->enableContourLinesColorByDepth();
  // At 3 m the contour lies in the 0 to 5 m band, whose colour replaces the fixed one although the
  // feature has no line definition.
  const Drawn d = DrawPass(LineOf({Across(20)}), assets_, Contour(DuzFeatureTypes_ENC_DEPCNT, M(3), -1), 1);
  EXPECT_EQ(d.tile.pixel(100, 20), kBandColour);
}

// A text theme sizes texts only: its contours are drawn as the day theme's.
TEST_F(LineGeometryTest, TextThemeKeepsTheEncContourPen) {
  const Drawn day = DrawPass(LineOf({Across(20)}), assets_, Contour(DuzFeatureTypes_ENC_DEPCNT, M(3), -1), 0);
  // The shared assets are emptied between the two drawings, so that nothing kept from the day
  // theme can be used for the second one. Without this the comparison would prove little about the
  // text theme.
  DuzS52SymbologyAssets::instance()->clear();
  assets_->presentation()->m_themeType = DuzThemeType_Text;
  const Drawn d = DrawPass(LineOf({Across(20)}), assets_, Contour(DuzFeatureTypes_ENC_DEPCNT, M(3), -1), 0);
  EXPECT_FALSE(d.result);
  // The line is 230 pixels long. This bound makes sure that the comparison below is not between
  // two empty tiles.
  EXPECT_GT(Ink(d.tile), 200);
  EXPECT_EQ(d.tile, day.tile);
}

TEST_F(LineGeometryTest, HdBoundariesNeedFishingBoundariesAndHdSources) {
  const DuzLineGeometry line = LineOf({Across(20)});
  const DuzFeaturePtr hd = GeometryFeature(DuzFeatureTypes_InternalBoundary, kLineForegroundOnly, -1,
                                           {duz_test::DepthSourcesAttr(DuzDepthSource_HD)});
  // Both conditions must hold. The sources form a bit mask in which HD is the bit of value 2: with
  // fishing boundaries on, 2 and 3 show the line and 1 does not; with them off, even 3 hides it.
  const struct {
    bool fishing;
    Int32 sources;
    bool drawn;
  } cases[] = {{false, 3, false}, {true, 1, false}, {true, 2, true}, {true, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fishing << " " << c.sources);
    c.fishing ? options_->enableFishingBoundaries() : options_->disableFishingBoundaries();
    options_->setDepthSources(c.sources);
    const Drawn d = DrawPass(line, assets_, hd, 1);
    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.tile.pixel(100, 20), c.drawn ? kForeground : 0u);
  }
  // An internal boundary of ENC data is drawn whatever the switches say.
  options_->disableFishingBoundaries();
  const Drawn enc = DrawPass(line, assets_,
                             GeometryFeature(DuzFeatureTypes_InternalBoundary, kLineForegroundOnly, -1,
                                             {duz_test::DepthSourcesAttr(DuzDepthSource_ENC)}),
                             1);
  EXPECT_EQ(enc.tile.pixel(100, 20), kForeground);
}

// ---- The S-52 form ----

namespace {

// The S-52 form takes no pass number: one call draws the line completely and answers true.
Drawn DrawEnc(const DuzLineGeometry& line, const DuzEncRenderAssetsPtr& enc, const DuzFeaturePtr& feature,
              double scale = 1.0) {
  Drawn d{false, duz_test::Tile(QImage::Format_ARGB32)};
  QPainter painter(&d.tile);
  d.result = line.Render(painter, scale, enc, feature, DuzTileRenderAssetsPtr(), DuzContextPtr());
  return d;
}

// A plain block of one colour, so that any pixel of it identifies the symbol and its extent gives
// the place and size it was drawn at.
DuzQImagePtr Symbol(int width, int height, QRgb colour) {
  auto image = DuzQImagePtr::create(width, height, QImage::Format_ARGB32);
  image->fill(colour);
  return image;
}

// Rows of a column that hold the colour.
int RowsAt(const QImage& image, int x, QRgb colour) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) rows += image.pixel(x, y) == colour ? 1 : 0;
  return rows;
}

}  // namespace

TEST_F(LineGeometryTest, EncPenIsScaledForTheStrokeAndPutBack) {
  const auto pen = QPenPtr::create(QBrush(QColor::fromRgba(0xFF00FFFF)), 2.0);
  const auto enc = DuzEncRenderAssetsPtr::create(assets_, pen);
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_ENC_LINE, -1, -1);
  // The width of 2 times the scale of 3 makes 6 rows. The line lies at y = 100 and not on a pixel
  // centre, so that an even width covers whole rows, three on each side.
  const Drawn d = DrawEnc(LineOf({DuzChain(DuzChainFlags_None, {QPointF(10, 100), QPointF(240, 100)})}), enc,
                          feature, 3.0);
  EXPECT_TRUE(d.result);
  EXPECT_EQ(RowsAt(d.tile, 100, 0xFF00FFFF), 6);
  // The pen belongs to the assets and is used again for other lines. Left scaled, it would grow
  // with each stroke: 2, then 6, then 18.
  EXPECT_DOUBLE_EQ(pen->widthF(), 2.0);
}

TEST_F(LineGeometryTest, EncWithoutPenUsesTheChartLinePen) {
  // These assets hold a brush alone, so there is neither a pen nor a line image and the feature's
  // own line definition has to supply the pen.
  const auto enc = DuzEncRenderAssetsPtr::create(assets_, QBrushPtr::create(Qt::red));
  const DuzLineGeometry line = LineOf({Across(20)});
  const Drawn withLine = DrawEnc(line, enc, GeometryFeature(DuzFeatureTypes_ENC_LINE, kLineForegroundOnly, -1));
  EXPECT_TRUE(withLine.result);
  EXPECT_EQ(withLine.tile.pixel(100, 20), kForeground);
  // Neither a line definition nor a pen nor a line image: nothing.
  const Drawn none = DrawEnc(line, enc, GeometryFeature(DuzFeatureTypes_ENC_LINE, -1, -1));
  EXPECT_TRUE(none.result);
  EXPECT_EQ(Ink(none.tile), 0);
  // A line definition whose pen is missing: nothing.
  const Drawn missing = DrawEnc(line, enc, GeometryFeature(DuzFeatureTypes_ENC_LINE, kLineCasingOnly, -1));
  // This form takes just the foreground pen of a definition. One that has only a casing leaves the
  // tile empty, and the casing does not stand in.
  EXPECT_TRUE(missing.result);
  EXPECT_EQ(Ink(missing.tile), 0);
  EXPECT_TRUE(DrawEnc(line, DuzEncRenderAssetsPtr(), GeometryFeature(DuzFeatureTypes_ENC_LINE, 0, -1)).result);
  EXPECT_TRUE(DrawEnc(line, enc, DuzFeaturePtr()).result);
}

TEST_F(LineGeometryTest, EncLineImageDrawsSymbolsAndShortSegmentsInTheDefaultPen) {
  const QRgb symbolColour = 0xFFFF8000;
  const auto enc = DuzEncRenderAssetsPtr::create(assets_, Symbol(8, 4, symbolColour), DuzQImagePtr());
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_ENC_LINE, -1, -1);
  // A long segment takes symbols; a 4-unit one is a plain line in the
  // default (magenta, dashed) pen; a masked chain draws nothing.
  const DuzLineGeometry line = LineOf({
      DuzChain(DuzChainFlags_None, {QPointF(10, 50.5), QPointF(42, 50.5)}),
      DuzChain(DuzChainFlags_None, {QPointF(100, 100.5), QPointF(104, 100.5)}),
      DuzChain(DuzChainFlags_Masked, {QPointF(10, 150.5), QPointF(200, 150.5)}),
  });
  const Drawn d = DrawEnc(line, enc, feature);
  EXPECT_TRUE(d.result);
  EXPECT_EQ(d.tile.pixel(20, 50), symbolColour);
  // The segment is half as long as the symbol is wide. The probe lies one unit from its start,
  // within the first dash, because further along a dashed pen could leave a gap.
  EXPECT_EQ(d.tile.pixel(101, 100), qRgb(189, 62, 175));
  // Rows 130 to 169 surround the masked chain. Masking holds for symbols just as it does for
  // strokes.
  EXPECT_EQ(Ink(d.tile.copy(0, 130, 256, 40)), 0);

  // With a pen of its own the short segment takes that pen.
  const auto withPen = DuzEncRenderAssetsPtr::create(assets_, QPenPtr::create(QColor::fromRgba(0xFF00FFFF)),
                                                     QBrushPtr(), Symbol(8, 4, symbolColour), DuzQImagePtr());
  const Drawn p = DrawEnc(line, withPen, feature);
  EXPECT_EQ(p.tile.pixel(101, 100), 0xFF00FFFFu);
}

TEST_F(LineGeometryTest, EncLineImageOnAChainOfOnePointThrows) {
  const auto enc = DuzEncRenderAssetsPtr::create(assets_, Symbol(8, 4, 0xFFFF8000), DuzQImagePtr());
  // One point makes no segment along which symbols could be laid. This case throws, whereas the
  // search for render positions passes over such a chain without complaint.
  const DuzLineGeometry line = LineOf({DuzChain(DuzChainFlags_None, {QPointF(10, 10)})});
  QImage tile = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&tile);
  try {
    line.Render(painter, 1.0, enc, GeometryFeature(DuzFeatureTypes_ENC_LINE, -1, -1), DuzTileRenderAssetsPtr(),
                DuzContextPtr());
    FAIL() << "no exception";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Insufficient points");
  }
}

// ---- The presentation form ----

TEST_F(LineGeometryTest, PresentationFormFollowsThePasses) {
  // The form that takes a presentation directly answers like the one that takes assets: false
  // after pass 0, true after pass 1, and true at once when the line index is -1, the presentation
  // is null or the pass is past 1.
  const DuzPresentationPtr presentation = assets_->presentation();
  const DuzLineGeometry line = LineOf({Across(20)});
  const auto draw = [&](Int32 lineIndex, int pass, const DuzPresentationPtr& p) {
    Drawn d{false, duz_test::Tile(QImage::Format_ARGB32)};
    QPainter painter(&d.tile);
    d.result = line.Render(painter, 1.0, p, GeometryFeature(DuzFeatureTypes_General, lineIndex, -1), DuzContextPtr(),
                           pass);
    return d;
  };
  const Drawn casing = draw(kLineBoth, 0, presentation);
  EXPECT_FALSE(casing.result);
  EXPECT_EQ(casing.tile.pixel(100, 20), kCasing);
  const Drawn centre = draw(kLineBoth, 1, presentation);
  EXPECT_TRUE(centre.result);
  EXPECT_EQ(centre.tile.pixel(100, 20), kForeground);
  const Drawn noCasing = draw(kLineForegroundOnly, 0, presentation);
  EXPECT_FALSE(noCasing.result);
  // There is no casing to stroke, but the answer above is still false, since the foreground waits
  // for pass 1.
  EXPECT_EQ(Ink(noCasing.tile), 0);
  EXPECT_TRUE(draw(kLineCasingOnly, 1, presentation).result);
  EXPECT_TRUE(draw(kLineBoth, 2, presentation).result);
  EXPECT_TRUE(draw(-1, 0, presentation).result);
  EXPECT_TRUE(draw(kLineBoth, 0, DuzPresentationPtr()).result);
}

// ---- Render positions ----

TEST(DuzLineGeometryPositions, MiddleOfTheFirstUsableChain) {
  // The masked chain and the chain of one point are passed over. On the third chain the position
  // is the midpoint of the segment from (20, 10) to (40, 10): that is (30, 10) in tile units of
  // 256, or the sums 60 and 20 over 512. The segment is horizontal, so the angle is 0.
  DuzLineGeometry line(DuzGeometryType_Line,
                       {DuzChain(DuzChainFlags_Masked, {QPointF(0, 0), QPointF(50, 50)}),
                        DuzChain(DuzChainFlags_None, {QPointF(7, 7)}),
                        DuzChain(DuzChainFlags_None, {QPointF(0, 0), QPointF(10, 0), QPointF(20, 10),
                                                      QPointF(40, 10), QPointF(60, 0)})});
  ASSERT_EQ(line.GetRenderPositionCount(false), 1);
  const DuzRenderPosition p = line.GetRenderPosition(0);
  EXPECT_DOUBLE_EQ(p.m_location.x, 60.0 / 512.0);
  EXPECT_DOUBLE_EQ(p.m_location.y, 20.0 / 512.0);
  EXPECT_EQ(p.m_angleRad, 0.0f);
  EXPECT_EQ(line.GetRenderPositions().data(), line.GetRenderPositions().data()) << "made once, then shared";
  // An index past the end gives a zero position instead of failing, so callers tell it from a real
  // one by the count.
  const DuzRenderPosition outside = line.GetRenderPosition(1);
  EXPECT_EQ(outside.m_location.x, 0.0);
  EXPECT_EQ(outside.m_angleRad, 0.0f);
}

TEST(DuzLineGeometryPositions, ExtensionsMoveTheMiddle) {
  // The extension of 20 lengthens the line backwards from its first point, so it runs from x = -20
  // to 100. The middle moves from 50 to 40, and 40 / 256 is 80 / 512.
  DuzLineGeometry line(DuzGeometryType_Line, {DuzChain(DuzChainFlags_None, {QPointF(0, 10), QPointF(100, 10)}, 20, 0)});
  ASSERT_EQ(line.GetRenderPositionCount(true), 1);
  EXPECT_DOUBLE_EQ(line.GetRenderPosition(0).m_location.x, 80.0 / 512.0);
}

TEST(DuzLineGeometryPositions, AnglesAreFoldedUpright) {
  const double halfPi = 1.5707963267948966;
  // Angles are measured with y pointing up, so a segment that rises on the screen is positive. A
  // direction beyond a quarter turn is moved by pi to keep text upright: from (20, 20) to (10, 10)
  // it is 3/4 pi, which becomes -1/4 pi.
  const struct {
    QPointF p, q;
    float angle;
  } cases[] = {
      {{0, 10}, {10, 10}, 0.0f},
      {{20, 10}, {10, 10}, 0.0f},  // right to left: pi folded to exactly 0
      {{10, 20}, {20, 10}, static_cast<float>(std::atan2(10.0, 10.0))},
      {{20, 20}, {10, 10}, static_cast<float>(-std::atan2(10.0, 10.0))},
      // Vertical: the single-precision half pi lies just past the bound and folds.
      {{10, 0}, {10, 100}, static_cast<float>(-static_cast<double>(1.5707963705062866f) +
                                              static_cast<double>(3.1415927410125732f))},
      {{10, 100}, {10, 0}, static_cast<float>(static_cast<double>(1.5707963705062866f) -
                                              static_cast<double>(3.1415927410125732f))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y() << " -> " << c.q.x() << "," << c.q.y());
    DuzLineGeometry line(DuzGeometryType_Line, {DuzChain(DuzChainFlags_None, {c.p, c.q})});
    const float angle = line.GetRenderPosition(0).m_angleRad;
    EXPECT_FLOAT_EQ(angle, c.angle);
    // The bound as the single precision the positions carry.
    EXPECT_GE(angle, -static_cast<float>(halfPi));
    EXPECT_LE(angle, static_cast<float>(halfPi));
  }
}

TEST(DuzLineGeometryPositions, NoUsableChainNoPosition) {
  DuzLineGeometry line(DuzGeometryType_Line, {DuzChain(DuzChainFlags_Masked, {QPointF(0, 0), QPointF(9, 9)}),
                                              DuzChain(DuzChainFlags_None, {QPointF(1, 1)})});
  EXPECT_EQ(line.GetRenderPositionCount(true), 0);
  // The vector exists even if it holds nothing, so callers can loop over it without a null test.
  // Neither a masked chain nor a chain of one point gives a position.
  ASSERT_FALSE(line.GetRenderPositions().isNull());
  EXPECT_TRUE(line.GetRenderPositions()->empty());
  DuzLineGeometry empty(DuzGeometryType_Line, {});
  EXPECT_EQ(empty.GetRenderPositionCount(false), 0);
}

TEST(DuzLineGeometryPositions, PointsAndSoundingsGiveOneEach) {
  // Unlike a line, which gives one position in all, points give one each, in their own order.
  // Coordinates are divided by the tile size of 256, so 128 becomes 0.5 and the far edge becomes
  // 1.0.
  DuzPointGeometry points(DuzGeometryType_Point, {QPointF(0, 0), QPointF(128, 64), QPointF(256, 256)});
  ASSERT_EQ(points.GetRenderPositionCount(false), 3);
  EXPECT_DOUBLE_EQ(points.GetRenderPosition(1).m_location.x, 0.5);
  EXPECT_DOUBLE_EQ(points.GetRenderPosition(1).m_location.y, 0.25);
  EXPECT_DOUBLE_EQ(points.GetRenderPosition(2).m_location.x, 1.0);
  EXPECT_EQ(points.GetRenderPosition(2).m_angleRad, 0.0f);
  EXPECT_EQ(points.size(), 3u);
  EXPECT_EQ(points.at(1), QPointF(128, 64));

  DuzSoundingGeometry none(DuzGeometryType_Sounding, {});
  EXPECT_EQ(none.GetRenderPositionCount(false), 0);
  DuzSoundingGeometry two(DuzGeometryType_Sounding,
                          {DuzSounding(QPointF(64, 32), M(3)), DuzSounding(QPointF(192, 16), M(4))});
  ASSERT_EQ(two.GetRenderPositionCount(false), 2);
  // Soundings use the same division: 64 / 256 is 0.25 and 32 / 256 is 0.125.
  EXPECT_DOUBLE_EQ(two.GetRenderPosition(0).m_location.x, 0.25);
  EXPECT_DOUBLE_EQ(two.GetRenderPosition(0).m_location.y, 0.125);
  EXPECT_DOUBLE_EQ(two.GetRenderPosition(1).m_location.x, 0.75);
  EXPECT_EQ(two.GetSoundings().size(), 2u);
}

// ---- Label candidates ----

namespace {

// A chain of n points along y = 0 at x = 10 k: the anchor of segment k lies
// at x = (20 k + 10) / 512.
DuzChain PointRun(int n, DuzChainFlags flags = DuzChainFlags_None) {
  // Segment k runs from 10 k to 10 k + 10, so its midpoint is 10 k + 5; divided by 256 this is the
  // anchor given above.
  QVector<QPointF> points;
  for (int k = 0; k < n; ++k) points.append(QPointF(10.0 * k, 0));
  return DuzChain(flags, points);
}

std::vector<int> SegmentsOf(const DuzRenderPositionVectorPtr& positions) {
  std::vector<int> segments;
  for (const DuzRenderPosition& p : *positions) {
    // Turns an anchor back into its segment number: 110 / 512 gives (110 - 10) / 20 = 5. Rounding
    // takes up the small error of the floating-point division.
    segments.push_back(static_cast<int>(std::lround((p.m_location.x * 512.0 - 10.0) / 20.0)));
  }
  return segments;
}

}  // namespace

TEST(DuzLineGeometryCandidates, CountsOfPointsGiveTheirSegments) {
  // The first candidate is segment n / 2 in whole numbers: 4 for 9 points, 5 for 10. For 2 points
  // that would be segment 1, but the chain has only segment 0, so there is none. With 3 or 4
  // points the middle stands alone; in the longer runs here one segment before it and one after it
  // follow.
  const struct {
    int n;
    std::vector<int> segments;
  } cases[] = {{2, {}}, {3, {1}}, {4, {2}}, {5, {2, 1, 3}}, {6, {3, 2, 4}}, {8, {4, 3, 5}},
               {9, {4, 3, 5}}, {10, {5, 3, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    DuzLineGeometry line(DuzGeometryType_Line, {PointRun(c.n)});
    EXPECT_EQ(SegmentsOf(line.CreateContourLinePossibilities()), c.segments);
  }
}

TEST(DuzLineGeometryCandidates, LongestChainThenTheOneLongestBeforeIt) {
  // The second chain is the longest one met before the overall longest. Here 6 points come first
  // and are then passed by 10, so the candidates of the 10 are followed by those of the 6. The
  // masked run of 20 points counts for neither place.
  DuzLineGeometry rising(DuzGeometryType_Line, {PointRun(6), PointRun(20, DuzChainFlags_Masked), PointRun(10)});
  EXPECT_EQ(SegmentsOf(rising.CreateContourLinePossibilities()), (std::vector<int>{5, 3, 6, 3, 2, 4}));
  // A shorter chain after the longest never becomes the second.
  DuzLineGeometry falling(DuzGeometryType_Line, {PointRun(10), PointRun(6)});
  EXPECT_EQ(SegmentsOf(falling.CreateContourLinePossibilities()), (std::vector<int>{5, 3, 6}));
  DuzLineGeometry none(DuzGeometryType_Line, {PointRun(10, DuzChainFlags_Masked)});
  EXPECT_TRUE(none.CreateContourLinePossibilities()->empty());
}

TEST(DuzLineGeometryCandidates, SegmentOutsideTheChainAddsNothing) {
  // Three points make the segments 0 and 1, and the only chain has index 0. Any other segment or
  // chain index is ignored without an error, which is how a chain of two points ends up without
  // candidates.
  DuzLineGeometry line(DuzGeometryType_Line, {PointRun(3)});
  auto result = DuzRenderPositionVectorPtr::create();
  line.AddContourLinePossibility(0, 2, result);
  line.AddContourLinePossibility(0, -1, result);
  line.AddContourLinePossibility(1, 0, result);
  line.AddContourLinePossibilities(-1, result);
  EXPECT_TRUE(result->empty());
  // A valid segment is appended to the vector passed in, so several calls can collect into one
  // list.
  line.AddContourLinePossibility(0, 1, result);
  EXPECT_EQ(SegmentsOf(result), (std::vector<int>{1}));
}

// ---- Types, points and soundings ----

TEST(DuzLineGeometryTypes, TypeIsTheBasicTypeAndPredicatesAreFixed) {
  // The constructors are given special variants of the types, and Type() answers with the basic
  // type behind each.
  DuzLineGeometry line(static_cast<DuzGeometryType>(DuzGeometryType_VirtualLine63), {});
  DuzPointGeometry point(static_cast<DuzGeometryType>(DuzGeometryType_Point63), {});
  DuzSoundingGeometry sounding(static_cast<DuzGeometryType>(DuzGeometryType_VirtualSounding), {});
  EXPECT_EQ(line.Type(), DuzGeometryType_Line);
  EXPECT_EQ(point.Type(), DuzGeometryType_Point);
  EXPECT_EQ(sounding.Type(), DuzGeometryType_Sounding);
  EXPECT_EQ(std::vector<bool>({line.isPoint(), line.isLine(), line.isArea()}), std::vector<bool>({false, true, false}));
  EXPECT_EQ(std::vector<bool>({point.isPoint(), point.isLine(), point.isArea()}),
            std::vector<bool>({true, false, false}));
  // A sounding is neither point, line nor area, so code that branches on these three predicates
  // alone passes over it.
  EXPECT_EQ(std::vector<bool>({sounding.isPoint(), sounding.isLine(), sounding.isArea()}),
            std::vector<bool>({false, false, false}));
}

TEST_F(LineGeometryTest, PointsDrawOnlyAnEncAreaImage) {
  DuzPointGeometry point(DuzGeometryType_Point, {QPointF(30, 40), QPointF(100, 100)});
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_ENC_Point, -1, -1);
  QImage tile = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&tile);
  // Points can't be drawn with plain assets or with a presentation: both calls throw. They go
  // through one list so that the same checks serve both, and ADD_FAILURE, unlike FAIL, lets the
  // second call run after the first has failed.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { point.Render(painter, 1.0, assets_, feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), 0); },
           [&] { point.Render(painter, 1.0, assets_->presentation(), feature, DuzContextPtr(), 0); }}) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const DuzNotImplementedException& e) {
      EXPECT_STREQ(e.what(), "Not implemented for DuzPointGeometry::Render()");
    }
  }

  const auto enc = DuzEncRenderAssetsPtr::create(assets_, DuzQImagePtr(), Symbol(5, 3, 0xFF0080FF));
  EXPECT_TRUE(point.Render(painter, 1.0, enc, feature, DuzTileRenderAssetsPtr(), DuzContextPtr()));
  painter.end();
  // The image of 5 by 3 pixels has its top left corner at the first point and is not centred on
  // it. The second point, at (100, 100), gets no image; otherwise the box would reach that far.
  EXPECT_EQ(duz_test::BoxOf(tile, 0xFF0080FF), QRect(30, 40, 5, 3));

  QImage other = duz_test::Tile(QImage::Format_ARGB32);
  QPainter p2(&other);
  // No points, no feature, or assets without an area image: each is answered with true and leaves
  // the tile empty.
  DuzPointGeometry empty(DuzGeometryType_Point, {});
  EXPECT_TRUE(empty.Render(p2, 1.0, enc, feature, DuzTileRenderAssetsPtr(), DuzContextPtr()));
  EXPECT_TRUE(point.Render(p2, 1.0, enc, DuzFeaturePtr(), DuzTileRenderAssetsPtr(), DuzContextPtr()));
  EXPECT_TRUE(point.Render(p2, 1.0, DuzEncRenderAssetsPtr::create(assets_, QBrushPtr::create(Qt::red)), feature,
                           DuzTileRenderAssetsPtr(), DuzContextPtr()));
  p2.end();
  EXPECT_EQ(Ink(other), 0);
}

TEST_F(LineGeometryTest, SoundingsDrawNothingAndAnswerFalse) {
  DuzSoundingGeometry soundings(DuzGeometryType_Sounding, {DuzSounding(QPointF(30, 40), M(3))});
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_DepthSounding, kLineBoth, -1);
  QImage tile = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&tile);
  // These assets carry the area image that a point would draw, so the empty tile at the end shows
  // that soundings ignore even that.
  const auto enc = DuzEncRenderAssetsPtr::create(assets_, DuzQImagePtr(), Symbol(5, 3, 0xFF0080FF));
  // Soundings answer false in all three forms, in pass 1 too. Here false does not announce another
  // pass, and a loop that waited for true would not end.
  EXPECT_FALSE(soundings.Render(painter, 1.0, assets_, feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), 0));
  EXPECT_FALSE(soundings.Render(painter, 1.0, assets_, feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), 1));
  EXPECT_FALSE(soundings.Render(painter, 1.0, enc, feature, DuzTileRenderAssetsPtr(), DuzContextPtr()));
  EXPECT_FALSE(soundings.Render(painter, 1.0, assets_->presentation(), feature, DuzContextPtr(), 0));
  painter.end();
  EXPECT_EQ(Ink(tile), 0);
}

}  // namespace duz_line_geometry_test

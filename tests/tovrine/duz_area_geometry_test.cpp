// Area geometry: the fill by depth band (with its outline in the band's
// colour), feet cut to whole feet, land and background fills of depth areas,
// hidden sources, the two-pass outline and each chain's dash phase, the ENC
// fill, overlay, brush origin and outline (plain and symbol line), the
// presentation form, the label anchor at the outer ring's centroid, and the
// continuous depth colour.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

#include "tests/tovrine/duz_geometry_support.h"
#include "tovrine/DuzAreaGeometry.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeatureDefinition.h"

using namespace DuzLib;
using duz_test::Box;
using duz_test::CountOf;
using duz_test::DeepAttr;
using duz_test::DepthSourcesAttr;
using duz_test::GeometryFeature;
using duz_test::ShallowAttr;
using duz_test::Stored;

namespace {

// Opaque colours as 0xAARRGGBB. Tests on RGB16 tiles pass them through Stored with the tile's
// format before comparing, because that format keeps fewer bits per channel than these values
// have.
constexpr QRgb kBandCyan = 0xFF00FFFF;
constexpr QRgb kBandMagenta = 0xFFFF00FF;
constexpr QRgb kLand = 0xFFFFFFFF;
// Sizes in the style are pixels: at 1/256 a thickness of 3 is 3 units.
constexpr double kAreaScale = 1.0 / 256.0;
// The fill of Box(50, 50, 150, 150).
constexpr int kBoxPixels = 100 * 100;

DuzDepth AreaMeters(double m) { return DuzDepth::FromMeters(m); }
DuzDepth AreaFeet(double ft) { return DuzDepth::FromFeet(ft); }

// A square of 100 units with no hole. Its fill covers pixels 50 to 149 both ways, which gives the
// 10000 of kBoxPixels; a larger count in one colour therefore means an outline was drawn in it
// too.
DuzAreaGeometry BoxArea() { return DuzAreaGeometry(DuzGeometryType_Area, {Box(50, 50, 150, 150)}); }

// A depth area of the general depth-area type from shallow to deep.
DuzFeaturePtr DepthAreaFeature(DuzDepth shallow, DuzDepth deep, Int32 line = -1,
                               Int32 featureType = DuzFeatureTypes_DepthArea, UInt16 sourceId = 0xFFFF) {
  // With the default line of -1 the feature brings no line style, so an outline seen in these
  // tests comes from the depth band and not from the style.
  return GeometryFeature(featureType, line, duz_test::kStyleArea, {ShallowAttr(shallow), DeepAttr(deep)}, sourceId);
}

// What one Render call left behind. The result is true when the area is finished and false when it
// has to be rendered again with pass 1.
struct AreaDrawn {
  QImage tile;
  bool result;
};

// Renders a single pass into a fresh tile. The default RGB16 has no alpha, so untouched pixels
// read as opaque black and a count of 256 * 256 black pixels means nothing was drawn. On the
// ARGB32 tiles used further down, untouched pixels read as 0.
AreaDrawn DrawArea(const DuzAreaGeometry& area, const DuzRenderAssetsPtr& assets, const DuzFeaturePtr& feature,
               int pass, QImage::Format format = QImage::Format_RGB16) {
  AreaDrawn d{duz_test::Tile(format), false};
  QPainter painter(&d.tile);
  d.result = area.Render(painter, kAreaScale, assets, feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), pass);
  return d;
}

}  // namespace

// ---- Fill by depth band ----

TEST(DuzAreaGeometryFill, BandColourAndItsOutline) {
  struct Case {
    std::string name;
    double shallow, deep;
    bool outlined;
  };
  // One shading colour from -10 m to 10 m: the neighbouring bands of 2-4 m
  // (0-2 and 4-6) share its colour, so it is outlined in it; 0-2 m lies inside
  // the same colour too but starts at 0 and is not outlined.
  for (const Case& c : {Case{"2-4 m", 2, 4, true}, Case{"0-2 m", 0, 2, false}, Case{"9-10 m", 9, 10, false}}) {
    // The 9-10 m case has its neighbours at 8-9 and 10-11 m. The shading ends at 10, so the deeper
    // neighbour does not share the colour and no outline is expected.
    SCOPED_TRACE(c.name);
    DuzRenderAssetsPtr assets = duz_test::StyleAssets();
    assets->viewOptions()->addDepthAreaMeters(-10, 10, QColor(kBandCyan));
    const AreaDrawn d = DrawArea(BoxArea(), assets, DepthAreaFeature(AreaMeters(c.shallow), AreaMeters(c.deep)), 0);
    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.tile.pixel(100, 100), Stored(kBandCyan, QImage::Format_RGB16));
    EXPECT_EQ(d.tile.pixel(50, 50), Stored(kBandCyan, QImage::Format_RGB16));
    const int cyan = CountOf(d.tile, Stored(kBandCyan, QImage::Format_RGB16));
    if (c.outlined) {
      // The 1-unit outline adds a pixel border on at least two sides.
      EXPECT_GE(cyan, kBoxPixels + 2 * 100);
      // 102 x 102 is the box grown by one pixel on every side, 10404 pixels; the lower bound of
      // 10200 is the box plus two of its sides. The range leaves room for how the rasteriser
      // places a 1-unit pen that straddles the edge.
      EXPECT_LE(cyan, 102 * 102);
    } else {
      EXPECT_EQ(cyan, kBoxPixels);
    }
    // The band's brush takes the place of the fill from the area's style, so none of the style's
    // colour may show.
    EXPECT_EQ(CountOf(d.tile, Stored(duz_test::kAreaFill, QImage::Format_RGB16)), 0);
  }
}

// Calls Render directly instead of through DrawArea, because the pen and brush that Render leaves
// on the painter can be read only while the painter is still there.
TEST(DuzAreaGeometryFill, OutlinePenOfTheBand) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  assets->viewOptions()->addDepthAreaMeters(-10, 10, QColor(kBandCyan));
  QImage tile = duz_test::Tile();
  QPainter painter(&tile);
  const DuzAreaGeometry area = BoxArea();
  area.Render(painter, kAreaScale, assets, DepthAreaFeature(AreaMeters(2), AreaMeters(4)), {}, {}, 0);
  EXPECT_EQ(painter.pen().style(), Qt::SolidLine);
  EXPECT_DOUBLE_EQ(painter.pen().widthF(), 1.0);
  EXPECT_EQ(painter.pen().color().rgba(), kBandCyan);
  EXPECT_EQ(painter.pen().capStyle(), Qt::SquareCap);
  EXPECT_EQ(painter.pen().joinStyle(), Qt::BevelJoin);
  EXPECT_EQ(painter.brush().color().rgba(), kBandCyan);
  // Reuses the painter that still holds the solid cyan pen from the 2-4 m area. Render has to set
  // NoPen itself for 0-2 m, or the earlier outline would carry over to this area.
  area.Render(painter, kAreaScale, assets, DepthAreaFeature(AreaMeters(0), AreaMeters(2)), {}, {}, 0);
  EXPECT_EQ(painter.pen().style(), Qt::NoPen);
}

// The second ring spans 80 to 120, so pixel (100, 100) lies in the hole and stays black. The
// expected count is 180 * 180 - 40 * 40 = 30800. The feature has no depths, so the fill is the
// style's own.
TEST(DuzAreaGeometryFill, InnerRingsAreHoles) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  const DuzAreaGeometry area(DuzGeometryType_Area, {Box(20, 20, 200, 200), Box(80, 80, 120, 120)});
  const AreaDrawn d = DrawArea(area, assets, GeometryFeature(DuzFeatureTypes_DepthArea, -1, duz_test::kStyleArea), 0);
  const QRgb fill = Stored(duz_test::kAreaFill, QImage::Format_RGB16);
  EXPECT_EQ(d.tile.pixel(50, 50), fill);
  EXPECT_EQ(d.tile.pixel(100, 100), Stored(0xFF000000, QImage::Format_RGB16));
  EXPECT_EQ(CountOf(d.tile, fill), 180 * 180 - 40 * 40);
}

// 6.9 ft and 12.5 ft count as 7 and 13, the nearest whole feet, as the
// depth labels show them (a chart in feet keeps 7 ft as 2.1 m, 6.89 ft):
// the own band is looked up at 7 ft, the shallower at 1 and the deeper at
// 13, all magenta, so the area is magenta and outlined. Cut to 6 and 12 the
// own band would be cyan; uncut, 6.9 ft is cyan too, with no outline.
TEST(DuzAreaGeometryFill, FeetAreRoundedToWholeFeet) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  DuzViewOptionsPtr options = assets->viewOptions();
  options->setDepthUnitsFeet();
  // The three lookups land in three different magenta bands: 1 ft in the first, 7 ft in the third
  // and 13 ft in the fourth. The outline thus depends on equal colours, not on the neighbours
  // lying in the same band. The cyan band from 5.5 to 6.95 catches both 6 ft and 6.9 ft, so a
  // wrong rounding shows as cyan.
  options->addDepthAreaFeet(-10, 5.5, QColor(kBandMagenta));
  options->addDepthAreaFeet(5.5, 6.95, QColor(kBandCyan));
  options->addDepthAreaFeet(6.95, 12, QColor(kBandMagenta));
  options->addDepthAreaFeet(12, 14, QColor(kBandMagenta));
  options->addDepthAreaFeet(14, 100, QColor(kBandCyan));
  const AreaDrawn d = DrawArea(BoxArea(), assets, DepthAreaFeature(AreaFeet(6.9), AreaFeet(12.5)), 0);
  const int magenta = CountOf(d.tile, Stored(kBandMagenta, QImage::Format_RGB16));
  EXPECT_GE(magenta, kBoxPixels + 2 * 100);
  EXPECT_EQ(CountOf(d.tile, Stored(kBandCyan, QImage::Format_RGB16)), 0);

  // In metres the same depths are not rounded: cyan, not outlined.
  options->setDepthUnitsMeters();
  const AreaDrawn m = DrawArea(BoxArea(), assets, DepthAreaFeature(AreaFeet(6.9), AreaFeet(12.5)), 0);
  // Unrounded, the band is 5.6 ft deep, so its neighbours are looked up at 1.3 ft and 12.5 ft.
  // Both are magenta against the area's own cyan, hence the exact box count without an outline.
  EXPECT_EQ(CountOf(m.tile, Stored(kBandCyan, QImage::Format_RGB16)), kBoxPixels);
}

TEST(DuzAreaGeometryFill, OffsetMovesTheBands) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  DuzViewOptionsPtr options = assets->viewOptions();
  // The two bands meet at 3 m, between the stored depth of 2 m and the shifted depth of 3.5 m.
  // Without the offset the area would come out magenta.
  options->addDepthAreaMeters(-10, 3, QColor(kBandMagenta));
  options->addDepthAreaMeters(3, 10, QColor(kBandCyan));
  // 2 m plus an offset of 1.5 m is looked up at 3.5 m.
  options->setOffsetMeters(1.5);
  const AreaDrawn d = DrawArea(BoxArea(), assets, DepthAreaFeature(AreaMeters(2), AreaMeters(3)), 0);
  EXPECT_EQ(d.tile.pixel(100, 100), Stored(kBandCyan, QImage::Format_RGB16));
}

TEST(DuzAreaGeometryFill, NoBandFallsBackToTheBackground) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  const QRgb background = Stored(duz_test::kChartBackground, QImage::Format_RGB16);
  // No shading at all: the background brush, outlined in its colour.
  const AreaDrawn alone = DrawArea(BoxArea(), assets, DepthAreaFeature(AreaMeters(2), AreaMeters(4)), 0);
  // With no shading, the area and both neighbours fall back to the same background colour. That
  // counts as equal colours, so the outline is drawn just as for a shaded band.
  EXPECT_GE(CountOf(alone.tile, background), kBoxPixels + 2 * 100);
  // A neighbouring band shaded: the background brush without outline.
  assets->viewOptions()->addDepthAreaMeters(4, 6, QColor(kBandCyan));
  const AreaDrawn beside = DrawArea(BoxArea(), assets, DepthAreaFeature(AreaMeters(2), AreaMeters(4)), 0);
  // The deeper neighbour is looked up at 4 m, where the cyan band starts, and no longer matches
  // the area's background colour. One differing neighbour is enough to drop the outline.
  EXPECT_EQ(CountOf(beside.tile, background), kBoxPixels);
}

// Without depth attributes there is nothing to look up in the bands, so the brush of the area's
// style definition is used, with no outline of its own.
TEST(DuzAreaGeometryFill, DefinitionBrushWithoutDepths) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  const AreaDrawn d = DrawArea(BoxArea(), assets, GeometryFeature(DuzFeatureTypes_DepthArea, -1, duz_test::kStyleArea), 0);
  EXPECT_TRUE(d.result);
  EXPECT_EQ(CountOf(d.tile, Stored(duz_test::kAreaFill, QImage::Format_RGB16)), kBoxPixels);
  // No area definition: no fill; and pass 1 never fills.
  const AreaDrawn none = DrawArea(BoxArea(), assets, GeometryFeature(DuzFeatureTypes_DepthArea, -1, -1), 0);
  EXPECT_EQ(CountOf(none.tile, Stored(0xFF000000, QImage::Format_RGB16)), 256 * 256);
  const AreaDrawn pass1 =
      DrawArea(BoxArea(), assets, GeometryFeature(DuzFeatureTypes_DepthArea, -1, duz_test::kStyleArea), 1);
  EXPECT_EQ(CountOf(pass1.tile, Stored(0xFF000000, QImage::Format_RGB16)), 256 * 256);
}

// ENC depth areas while ENC depth sources are hidden: land when shallower
// than 0, else the chart background.
TEST(DuzAreaGeometryFill, EncDepthAreasWithEncHidden) {
  struct Case {
    std::string name;
    Int32 featureType;
    UInt16 sourceId;
    // Which depth sources are shown: in these tests 1 shows ENC alone, 2 shows HD alone and 0
    // shows neither.
    Int32 sources;
    double shallow;
    QRgb expected;
  };
  // A feature of type 16 is recognised by its type alone, an ENC_AREA feature by a source id that
  // names the DEPARE object class. The rows at 0 m and 0.5 m fix the bound: 0 itself is not land.
  // In the last two rows the rule does not apply, once because ENC is shown and once because the
  // type is not an ENC one, so the normal band colour is used.
  const std::vector<Case> cases = {
      {"type 16 at -1 m", DuzFeatureTypes_ENC_DEPARE, 0xFFFF, 2, -1, kLand},
      {"type 16 at 0 m", DuzFeatureTypes_ENC_DEPARE, 0xFFFF, 2, 0, duz_test::kChartBackground},
      {"DEPARE object at -1 m", DuzFeatureTypes_ENC_AREA, static_cast<UInt16>(DuzEncObjl_DEPARE), 0, -1, kLand},
      {"DEPARE object at 0.5 m", DuzFeatureTypes_ENC_AREA, static_cast<UInt16>(DuzEncObjl_DEPARE), 0, 0.5, duz_test::kChartBackground},
      {"ENC shown: the band", DuzFeatureTypes_ENC_DEPARE, 0xFFFF, 1, 0, kBandCyan},
      {"another type: the band", DuzFeatureTypes_DepthArea, 0xFFFF, 2, 0, kBandCyan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuzRenderAssetsPtr assets = duz_test::StyleAssets();
    DuzViewOptionsPtr options = assets->viewOptions();
    options->setDepthSources(c.sources);
    // The band starts at 0 m, so the rows at 0 and 0.5 m would be cyan if the hidden source were
    // ignored. That makes the background colour in those rows proof of the rule.
    options->addDepthAreaMeters(0, 10, QColor(kBandCyan));
    options->setLandaBrush(QBrushPtr::create(QColor(kLand), Qt::SolidPattern));
    const AreaDrawn d = DrawArea(
        BoxArea(), assets,
        DepthAreaFeature(AreaMeters(c.shallow), AreaMeters(c.shallow + 2), -1, c.featureType, c.sourceId), 0);
    EXPECT_EQ(d.tile.pixel(100, 100), Stored(c.expected, QImage::Format_RGB16));
  }
}

TEST(DuzAreaGeometryFill, HdAreas) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  DuzViewOptionsPtr options = assets->viewOptions();
  options->addDepthAreaMeters(-10, 10, QColor(kBandCyan));
  // The feature has a fill style and a line with both casing and foreground, so a tile left black
  // further down means that all of these were suppressed, not that there was nothing to draw.
  const DuzFeaturePtr hd = GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineBoth, duz_test::kStyleArea,
                                           {ShallowAttr(AreaMeters(2)), DeepAttr(AreaMeters(4)), DepthSourcesAttr(2)});
  // The source attribute of 2 is what makes the feature an HD one. If it were not recognised, the
  // checks below would test an ordinary depth area, so the test stops here.
  ASSERT_TRUE(hd->hasHDDepthSource());
  const QRgb black = Stored(0xFF000000, QImage::Format_RGB16);

  // HD hidden, ENC shown: nothing at all, done in every pass.
  options->setDepthSources(1);
  // A line with a foreground normally makes pass 0 return false. Here pass 0 must already return
  // true, because a hidden area has nothing left for pass 1.
  for (int pass : {0, 1}) {
    const AreaDrawn d = DrawArea(BoxArea(), assets, hd, pass);
    EXPECT_TRUE(d.result) << pass;
    EXPECT_EQ(CountOf(d.tile, black), 256 * 256) << pass;
  }
  // Both hidden: the chart background.
  options->setDepthSources(0);
  // Checks the middle of the box, away from the edges, because the line style may draw its casing
  // there in the same pass.
  EXPECT_EQ(DrawArea(BoxArea(), assets, hd, 0).tile.pixel(100, 100),
            Stored(duz_test::kChartBackground, QImage::Format_RGB16));
  // HD shown: its band.
  options->setDepthSources(2);
  EXPECT_EQ(DrawArea(BoxArea(), assets, hd, 0).tile.pixel(100, 100), Stored(kBandCyan, QImage::Format_RGB16));
}

// A missing feature or missing assets counts as finished: the result is true, so no second pass is
// asked for, and the tile stays untouched.
TEST(DuzAreaGeometryFill, NullFeatureOrAssetsDrawNothing) {
  const QRgb black = Stored(0xFF000000, QImage::Format_RGB16);
  const AreaDrawn noFeature = DrawArea(BoxArea(), duz_test::StyleAssets(), DuzFeaturePtr(), 0);
  EXPECT_TRUE(noFeature.result);
  EXPECT_EQ(CountOf(noFeature.tile, black), 256 * 256);
  const AreaDrawn noAssets =
      DrawArea(BoxArea(), DuzRenderAssetsPtr(), GeometryFeature(DuzFeatureTypes_DepthArea, 0, 0), 0);
  EXPECT_TRUE(noAssets.result);
  EXPECT_EQ(CountOf(noAssets.tile, black), 256 * 256);
}

// ---- Outline passes ----

TEST(DuzAreaGeometryOutline, CasingOnlyIsDoneInPassZero) {
  // The line has a casing but no foreground, so fill and casing together complete the area in pass
  // 0 and nothing remains for pass 1.
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  const DuzFeaturePtr feature =
      GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineCasingOnly, duz_test::kStyleArea);
  const AreaDrawn d = DrawArea(BoxArea(), assets, feature, 0);
  EXPECT_TRUE(d.result);
  const QRgb casing = Stored(duz_test::kCasing, QImage::Format_RGB16);
  EXPECT_EQ(d.tile.pixel(100, 100), Stored(duz_test::kAreaFill, QImage::Format_RGB16));
  // Pixel 150 is the first one past the fill, on the right here and at the bottom in the next
  // check. Casing there shows that the pen straddles the edge; 153 is already clear of it.
  EXPECT_EQ(d.tile.pixel(150, 100), casing);
  EXPECT_EQ(d.tile.pixel(100, 150), casing);
  EXPECT_EQ(d.tile.pixel(153, 100), Stored(0xFF000000, QImage::Format_RGB16));
}

TEST(DuzAreaGeometryOutline, ForegroundWaitsForPassOne) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  const DuzFeaturePtr feature = GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineBoth, duz_test::kStyleArea);
  const QRgb fill = Stored(duz_test::kAreaFill, QImage::Format_RGB16);
  const QRgb casing = Stored(duz_test::kCasing, QImage::Format_RGB16);
  const QRgb foreground = Stored(duz_test::kForeground, QImage::Format_RGB16);

  const AreaDrawn first = DrawArea(BoxArea(), assets, feature, 0);
  // False asks the caller to render again with pass 1. Fill and casing are on the tile by now, but
  // no foreground pixel.
  EXPECT_FALSE(first.result);
  EXPECT_GT(CountOf(first.tile, fill), 0);
  EXPECT_GT(CountOf(first.tile, casing), 0);
  EXPECT_EQ(CountOf(first.tile, foreground), 0);

  const AreaDrawn second = DrawArea(BoxArea(), assets, feature, 1);
  EXPECT_TRUE(second.result);
  // Pass 1 starts on a fresh tile, so the zero counts show that it repeats neither fill nor
  // casing. Repeating them would paint over whatever was drawn between the two passes.
  EXPECT_EQ(CountOf(second.tile, fill), 0);
  EXPECT_EQ(CountOf(second.tile, casing), 0);
  // The 1-pixel foreground around the 100 x 100 box.
  EXPECT_GE(CountOf(second.tile, foreground), 4 * 100);
  // A closed 1-pixel line around the box covers about 400 pixels; 408 allows for the corners. A
  // thicker line, or one stroked twice with a shift, would exceed it.
  EXPECT_LE(CountOf(second.tile, foreground), 4 * 102);

  // A foreground-only line without fill: pass 0 draws nothing and asks for pass 1.
  const AreaDrawn only = DrawArea(
      BoxArea(), assets, GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineForegroundOnly, -1), 0);
  EXPECT_FALSE(only.result);
  EXPECT_EQ(CountOf(only.tile, Stored(0xFF000000, QImage::Format_RGB16)), 256 * 256);
}

// Each chain of an outline is stroked with its own dash phase.
TEST(DuzAreaGeometryOutline, EveryChainKeepsItsDashPhase) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  // This is the pen object that Render strokes with, asked for at the same scale DrawArea uses.
  // The pattern set on it here therefore shows in the drawing, and the phase Render leaves on it
  // can be read at the end.
  const QPenPtr pen = assets->GetPen(duz_test::kLineForegroundOnly, static_cast<float>(kAreaScale));
  ASSERT_FALSE(pen.isNull());
  pen->setDashPattern({4, 4});
  // The last argument of each chain is its dash phase: 0, 4 and 2. The half in the y values
  // centres a 1-pixel line on one row, so 100.5 paints row 100. With 4 on and 4 off, a phase of 4
  // starts in the gap, which swaps dashes and gaps against the first chain.
  const DuzAreaGeometry area(
      DuzGeometryType_Area,
      {DuzRing({DuzChain(DuzChainFlags_None, {{20, 100.5}, {100, 100.5}}, 0, 0, 0),
                DuzChain(DuzChainFlags_None, {{20, 120.5}, {100, 120.5}}, 0, 0, 4),
                DuzChain(DuzChainFlags_Masked, {{20, 140.5}, {100, 140.5}}, 0, 0, 2)})});
  const AreaDrawn d = DrawArea(area, assets, GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineForegroundOnly, -1),
                           1, QImage::Format_ARGB32);
  EXPECT_TRUE(d.result);
  // Phase 0: on 20-23, off 24-27; phase 4: the reverse.
  EXPECT_EQ(d.tile.pixel(21, 100), duz_test::kForeground);
  EXPECT_EQ(qAlpha(d.tile.pixel(25, 100)), 0);
  EXPECT_EQ(qAlpha(d.tile.pixel(21, 120)), 0);
  EXPECT_EQ(d.tile.pixel(25, 120), duz_test::kForeground);
  // The masked chain is not drawn, but its phase is the pen's last.
  EXPECT_EQ(CountOf(d.tile.copy(0, 130, 256, 20), duz_test::kForeground), 0);
  EXPECT_DOUBLE_EQ(pen->dashOffset(), 2);
}

TEST(DuzAreaGeometryOutline, UseOffsetForChainsLeavesSolidPens) {
  // The two rings carry different phases, 1 and then -1, so the result shows which one is left on
  // the pen: the last one.
  const DuzAreaGeometry area(DuzGeometryType_Area,
                             {DuzRing({DuzChain(DuzChainFlags_None, {{0, 0}, {1, 1}}, 0, 0, 1)}),
                              DuzRing({DuzChain(DuzChainFlags_None, {{0, 0}, {1, 1}}, 0, 0, -1)})});
  auto solid = QPenPtr::create(Qt::red);
  area.useOffsetForChains(solid);
  // QPen::setDashOffset turns a solid pen into one with a custom dash pattern when the offset
  // changes. The style check therefore shows that the offset was not set on a solid pen at all.
  EXPECT_EQ(solid->style(), Qt::SolidLine);
  EXPECT_DOUBLE_EQ(solid->dashOffset(), 0);
  auto dashed = QPenPtr::create(Qt::red);
  dashed->setDashPattern({4, 2});
  area.useOffsetForChains(dashed);
  // The pattern 4 + 2 is 6 long, so a phase of -1 becomes -1 + 6 = 5, the same place in the
  // pattern but not negative.
  EXPECT_DOUBLE_EQ(dashed->dashOffset(), 5);  // the last ring's -1, moved by one pattern
  // A null pen has to be accepted without a crash; there is no result to compare.
  area.useOffsetForChains(QPenPtr());
}

// ---- ENC resources ----

namespace {

constexpr QRgb kEncBrush = 0xFFFF00FF;
constexpr QRgb kOverlay = 0xFFFFFFFF;

// Counterpart of DrawArea for the ENC form of Render, which takes no pass and draws fill and
// outline in one call. The default scale of 1.0 leaves an instruction's pen at its own width.
// Tests that use a line from the chart style pass kAreaScale instead, since those sizes are pixels
// at that scale.
AreaDrawn DrawEnc(const DuzAreaGeometry& area, const DuzEncRenderAssetsPtr& enc, const DuzFeaturePtr& feature,
              double scale = 1.0, DuzTileRenderAssetsPtr tile = {}) {
  AreaDrawn d{duz_test::Tile(QImage::Format_ARGB32), false};
  QPainter painter(&d.tile);
  d.result = area.Render(painter, scale, enc, feature, tile, DuzContextPtr());
  return d;
}

// The band from 0 to 10 m is added whatever the sources are. With ENC shown, an area at 2 m can
// turn cyan; with 0 the band must not be used for an ENC area.
DuzRenderAssetsPtr EncChartAssets(Int32 sources) {
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  assets->viewOptions()->setDepthSources(sources);
  assets->viewOptions()->addDepthAreaMeters(0, 10, QColor(kBandCyan));
  return assets;
}

}  // namespace

TEST(DuzAreaGeometryEnc, FillAndOverlay) {
  struct Case {
    std::string name;
    Int32 sources;
    bool overlay;
    bool deep;
    int cyan, magenta, white;  // -1: some, but not all
  };
  // The cyan count in the fourth row is exactly the box, although the neighbours 0-2 and 4-6 m lie
  // in the same shading. Unlike the fill by depth band in the chart form, the ENC fill gets no
  // outline in the band's colour.
  const std::vector<Case> cases = {
      {"ENC hidden: the instruction's brush", 0, false, true, 0, kBoxPixels, 0},
      {"ENC hidden: brush, then overlay", 0, true, true, 0, -1, -1},
      {"ENC shown: the depth band, then overlay", 1, true, true, -1, 0, -1},
      {"ENC shown, no overlay: the depth band", 1, false, true, kBoxPixels, 0, 0},
      // A shallow depth alone: the band, with the instruction's brush drawn over it.
      {"ENC shown, shallow only", 1, false, false, 0, kBoxPixels, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(c.sources),
                                             QBrushPtr::create(QColor(kEncBrush), Qt::SolidPattern));
    // Dense4Pattern leaves gaps between its dots, so the fill below stays visible and both colours
    // can be counted. A solid overlay would hide which fill was drawn first.
    if (c.overlay) enc->setOverlayBrush(QBrushPtr::create(QColor(kOverlay), Qt::Dense4Pattern));
    std::vector<duz_test::GeometryAttr> attrs = {ShallowAttr(AreaMeters(2))};
    // Both depths are needed for the band to replace the instruction's brush. With the shallow one
    // alone the brush covers the band completely, hence 0 cyan pixels in the last row.
    if (c.deep) attrs.push_back(DeepAttr(AreaMeters(4)));
    const AreaDrawn d = DrawEnc(BoxArea(), enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1, attrs));
    EXPECT_TRUE(d.result);
    // Compares one colour's count. An exact number must match; -1 stands for a pattern that covers
    // part of the box, so the count must lie strictly between 0 and 10000.
    const auto expect = [&](QRgb colour, int count) {
      const int got = CountOf(d.tile, colour);
      if (count < 0) {
        EXPECT_GT(got, 0) << std::hex << colour;
        EXPECT_LT(got, kBoxPixels) << std::hex << colour;
      } else {
        EXPECT_EQ(got, count) << std::hex << colour;
      }
    };
    expect(kBandCyan, c.cyan);
    expect(kEncBrush, c.magenta);
    expect(kOverlay, c.white);
  }
}

TEST(DuzAreaGeometryEnc, FillNeedsADefinitionOrABrush) {
  // The null pointer is typed as a pen to choose that overload of create, which leaves the assets
  // without a fill brush.
  auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), QPenPtr());
  enc->setOverlayBrush(QBrushPtr::create(QColor(kOverlay), Qt::SolidPattern));
  const AreaDrawn none = DrawEnc(BoxArea(), enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1));
  EXPECT_TRUE(none.result);
  EXPECT_EQ(CountOf(none.tile, 0u), 256 * 256);
  const AreaDrawn withDefinition =
      DrawEnc(BoxArea(), enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, duz_test::kStyleArea));
  // An overlay is not drawn on its own, as the empty tile above shows. Once the feature has an
  // area definition there is a fill to lie on, and the solid overlay then hides it completely.
  EXPECT_EQ(CountOf(withDefinition.tile, kOverlay), kBoxPixels);
}

TEST(DuzAreaGeometryEnc, BrushOriginFollowsTheTile) {
  struct Case {
    std::string name;
    int xOffset, yOffset;
    QRect box;
    QPointF translate;
    qreal brushScale;
    bool withTile;
    QPoint expected;
  };
  // The first row takes 300 % 8 = 4 and 20 % 6 = 2 and negates them, giving (-4, -2). A
  // translation of (10, 20) is subtracted: -4 - 10 = -14 and -2 - 20 = -22. A brush scaled by 2
  // doubles the offsets to (-8, -4). A box without width gives (0, 0), so the height of 6 is not
  // used by itself either.
  const std::vector<Case> cases = {
      {"remainder of the origin", 300, 20, QRect(0, 0, 8, 6), {0, 0}, 1, true, {-4, -2}},
      {"negative origin", -300, -20, QRect(0, 0, 8, 6), {0, 0}, 1, true, {4, 2}},
      {"less the painter's translation", 300, 20, QRect(0, 0, 8, 6), {10, 20}, 1, true, {-14, -22}},
      {"in the brush's space", 300, 20, QRect(0, 0, 8, 6), {0, 0}, 2, true, {-8, -4}},
      {"no tile assets", 300, 20, QRect(0, 0, 8, 6), {0, 0}, 1, false, {0, 0}},
      {"a box without width", 300, 20, QRect(0, 0, 0, 6), {0, 0}, 1, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto brush = QBrushPtr::create(QColor(kEncBrush), Qt::Dense4Pattern);
    brush->setTransform(QTransform::fromScale(c.brushScale, c.brushScale));
    auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), brush);
    enc->setViewBox(c.box);
    QImage tile = duz_test::Tile(QImage::Format_ARGB32);
    QPainter painter(&tile);
    painter.translate(c.translate);
    auto tileAssets = c.withTile ? DuzTileRenderAssetsPtr::create(c.xOffset, c.yOffset) : DuzTileRenderAssetsPtr();
    BoxArea().Render(painter, 1.0, enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1), tileAssets, {});
    // Read while the painter is still active, since Render leaves the origin set on it. The
    // painter's own translation was applied before the call, which is what the third row relies
    // on.
    EXPECT_EQ(painter.brushOrigin(), c.expected);
  }
}

TEST(DuzTileRenderAssets, OffsetsWithinABox) {
  const DuzTileRenderAssets tile(300, -20);
  EXPECT_EQ(tile.m_fudgeFactor, 1.0);
  // The offset is the negated remainder: 300 % 8 = 4 gives -4, and -20 % 6 = -2 gives 2. A box as
  // wide as the offset, 300, leaves no remainder. A width or height of 0 returns 0 instead of
  // dividing by it.
  EXPECT_EQ(tile.xOffset(QRect(0, 0, 8, 6)), -4);
  EXPECT_EQ(tile.yOffset(QRect(0, 0, 8, 6)), 2);
  EXPECT_EQ(tile.xOffset(QRect(0, 0, 300, 6)), 0);
  EXPECT_EQ(tile.xOffset(QRect(0, 0, 0, 6)), 0);
  EXPECT_EQ(tile.yOffset(QRect(0, 0, 8, 0)), 0);
}

TEST(DuzAreaGeometryEnc, InstructionPenScaledThenRestored) {
  auto pen = QPenPtr::create(QColor(duz_test::kForeground), 2.0);
  auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), pen);
  QImage tile = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&tile);
  EXPECT_TRUE(BoxArea().Render(painter, 1.5, enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1), {}, {}));
  // The painter keeps its own copy of the pen, at 2.0 * 1.5 = 3.0. The shared pen must be back at
  // 2.0 after the call; if it stayed scaled, the next render at this scale would draw it 4.5 wide.
  EXPECT_DOUBLE_EQ(painter.pen().widthF(), 3.0);
  EXPECT_DOUBLE_EQ(pen->widthF(), 2.0);
  painter.end();
  EXPECT_GT(CountOf(tile, duz_test::kForeground), 4 * 100);
}

TEST(DuzAreaGeometryEnc, ChartPenOrNone) {
  auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), QPenPtr());
  // The instruction has no pen, so the line definition of the feature supplies one from the chart
  // style. The second call has no line definition either, and the tile stays empty while the
  // result is still true.
  const AreaDrawn chartPen = DrawEnc(BoxArea(), enc,
                                 GeometryFeature(DuzFeatureTypes_ENC_AREA, duz_test::kLineForegroundOnly, -1),
                                 kAreaScale);
  EXPECT_TRUE(chartPen.result);
  EXPECT_GE(CountOf(chartPen.tile, duz_test::kForeground), 4 * 100);
  const AreaDrawn noPen = DrawEnc(BoxArea(), enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1), kAreaScale);
  EXPECT_TRUE(noPen.result);
  EXPECT_EQ(CountOf(noPen.tile, 0u), 256 * 256);
}

TEST(DuzAreaGeometryEnc, SymbolLineOrItsDefaultPen) {
  const QRgb kSymbol = 0xFF204080;
  const QRgb kDefault = qRgb(189, 62, 175);
  // The symbol is 8 pixels long and filled with one colour that nothing else here uses, so finding
  // that colour means at least one symbol was placed along the outline.
  auto symbol = DuzQImagePtr::create(8, 2, QImage::Format_ARGB32);
  symbol->fill(kSymbol);
  struct Case {
    std::string name;
    DuzQImagePtr image;
    qreal side;
    bool symbols, plain;
  };
  // Sides of 100 have room for the 8-pixel symbol, sides of 6 do not, and the line would vanish
  // without a pen to fall back on. An image without width can never fill a side, so it must lead
  // to the same default pen.
  const std::vector<Case> cases = {
      {"long sides: symbols", symbol, 100, true, false},
      {"sides under a symbol: the default pen", symbol, 6, false, true},
      {"image 0 px wide: the default pen", DuzQImagePtr::create(QImage()), 100, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), c.image, DuzQImagePtr());
    const DuzAreaGeometry area(DuzGeometryType_Area, {Box(50, 50, 50 + c.side, 50 + c.side)});
    const AreaDrawn d = DrawEnc(area, enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1));
    EXPECT_TRUE(d.result);
    // Compares presence and not a number of pixels, so the test does not depend on how many
    // symbols fit or how they are turned on the vertical sides.
    EXPECT_EQ(CountOf(d.tile, kSymbol) > 0, c.symbols);
    EXPECT_EQ(CountOf(d.tile, kDefault) > 0, c.plain);
  }
  // The instruction's pen replaces the default one.
  auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), QPenPtr::create(QColor(duz_test::kForeground), 1.0),
                                           QBrushPtr(), symbol, DuzQImagePtr());
  // Sides of 6 again, from 50 to 56, so no symbol fits and the fallback is taken. This time the
  // instruction brings its own pen, and the default colour must not appear.
  const AreaDrawn d = DrawEnc(DuzAreaGeometry(DuzGeometryType_Area, {Box(50, 50, 56, 56)}), enc,
                          GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1));
  EXPECT_GT(CountOf(d.tile, duz_test::kForeground), 0);
  EXPECT_EQ(CountOf(d.tile, kDefault), 0);
}

TEST(DuzAreaGeometryEnc, ShortChainsThrow) {
  auto symbol = DuzQImagePtr::create(8, 2, QImage::Format_ARGB32);
  auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), symbol, DuzQImagePtr());
  // A chain of a single point has no segment to place symbols along. The symbol image in the
  // assets is what sends Render into the symbol line code, where the exception comes from.
  const DuzAreaGeometry area(DuzGeometryType_Area, {DuzRing({DuzChain(DuzChainFlags_None, {{5, 5}})})});
  QImage tile = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&tile);
  try {
    area.Render(painter, 1.0, enc, GeometryFeature(DuzFeatureTypes_ENC_AREA, -1, -1), {}, {});
    // Reached only when Render returns normally; without it a missing exception would let the test
    // pass.
    ADD_FAILURE() << "no exception";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Insufficient points");
  }
}

TEST(DuzAreaGeometryEnc, NullFeatureOrAssetsDrawNothing) {
  auto enc = DuzEncRenderAssetsPtr::create(EncChartAssets(0), QBrushPtr::create(QColor(kEncBrush)));
  const AreaDrawn noFeature = DrawEnc(BoxArea(), enc, DuzFeaturePtr());
  EXPECT_TRUE(noFeature.result);
  EXPECT_EQ(CountOf(noFeature.tile, 0u), 256 * 256);
  const AreaDrawn noAssets = DrawEnc(BoxArea(), DuzEncRenderAssetsPtr(), GeometryFeature(DuzFeatureTypes_ENC_AREA, 0, 0));
  EXPECT_TRUE(noAssets.result);
  EXPECT_EQ(CountOf(noAssets.tile, 0u), 256 * 256);
}

// ---- Presentation form ----

TEST(DuzAreaGeometryPresentation, FillCasingAndForegroundAtOnce) {
  const DuzPresentationPtr presentation = duz_test::StylePresentation();
  // This form draws fill, casing and foreground whichever pass is given and returns true both
  // times. A caller that ran both passes would therefore draw the area twice, unlike with the
  // render assets form.
  for (int pass : {0, 1}) {
    QImage tile = duz_test::Tile(QImage::Format_ARGB32);
    QPainter painter(&tile);
    EXPECT_TRUE(BoxArea().Render(painter, kAreaScale, presentation,
                                 GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineBoth, duz_test::kStyleArea),
                                 DuzContextPtr(), pass));
    // Ends painting before the pixels are read, so that everything drawn has reached the image.
    painter.end();
    EXPECT_GT(CountOf(tile, duz_test::kAreaFill), 0) << pass;
    EXPECT_GT(CountOf(tile, duz_test::kCasing), 0) << pass;
    EXPECT_GT(CountOf(tile, duz_test::kForeground), 0) << pass;
  }
  QImage tile = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&tile);
  EXPECT_TRUE(BoxArea().Render(painter, kAreaScale, DuzPresentationPtr(),
                               GeometryFeature(DuzFeatureTypes_DepthArea, 0, 0), DuzContextPtr(), 0));
  painter.end();
  EXPECT_EQ(CountOf(tile, 0u), 256 * 256);
}

// ---- Type ----

TEST(DuzAreaGeometryType, BasicTypeAndPredicates) {
  // The four area types that can be passed in all come back as the basic area type, so callers can
  // compare Type() with one value.
  for (DuzGeometryType type : {DuzGeometryType_Area, DuzGeometryType_Area63, DuzGeometryType_VirtualArea,
                               DuzGeometryType_VirtualArea63}) {
    const DuzAreaGeometry area(type, {});
    EXPECT_EQ(area.Type(), DuzGeometryType_Area) << int(type);
    EXPECT_TRUE(area.isArea());
    EXPECT_FALSE(area.isLine());
    EXPECT_FALSE(area.isPoint());
  }
  EXPECT_EQ(BoxArea().rings().size(), 1u);
}

// ---- Label anchor ----

namespace {

// Starts at the origin, so the signed area is width * height and the centroid is at half of each.
// This keeps the expected numbers in the test below easy to follow.
DuzAreaGeometry Rectangle(qreal width, qreal height) {
  return DuzAreaGeometry(DuzGeometryType_Area, {Box(0, 0, width, height)});
}

}  // namespace

// Areas of more than half a tile (32768 square units) get their centroid.
TEST(DuzAreaGeometryPositions, HalfATileIsTheBound) {
  struct Case {
    qreal width;
    int count;
  };
  // With a height of 256 the areas are 32512, exactly 32768, 32770 and 51200. The second is on the
  // bound and still gets none; the third is just 2 square units above it and gets one.
  for (const Case c : {Case{127, 0}, Case{128, 0}, Case{128 + 1.0 / 128, 1}, Case{200, 1}}) {
    SCOPED_TRACE(c.width);
    DuzAreaGeometry area = Rectangle(c.width, 256);
    EXPECT_EQ(area.GetRenderPositionCount(false), c.count);
    // Asked a second time on purpose: the first call makes the list and the second must find it
    // unchanged, without adding another position.
    EXPECT_EQ(area.GetRenderPositionCount(false), c.count);
    if (c.count == 1) {
      const DuzRenderPosition p = area.GetRenderPosition(0);
      // Positions are fractions of a 256-unit tile. For a width of 200 the centroid is at x = 100,
      // stored as 100 / 256 = 0.390625; y is 128 / 256 = 0.5.
      EXPECT_NEAR(p.m_location.x, c.width / 2 / 256, 1e-6);
      EXPECT_NEAR(p.m_location.y, 0.5, 1e-6);
      EXPECT_EQ(p.m_angleRad, 0.0f);
    }
  }
}

TEST(DuzAreaGeometryPositions, SmallAreasOnlyWhenForcedAgain) {
  // An area of 40 x 80 = 3200 square units, far below the bound of 32768, with its centroid at
  // (30, 60).
  DuzAreaGeometry area(DuzGeometryType_Area, {Box(10, 20, 50, 100)});
  // Asked first with force, the list is made unforced.
  EXPECT_EQ(area.GetRenderPositionCount(true), 0);
  const DuzRenderPositionVectorPtr first = area.GetRenderPositions();
  EXPECT_TRUE(first->empty());
  // The list exists now and is empty, so this forced call adds the centroid. A caller that needs a
  // position for a small area has to have asked once before.
  EXPECT_EQ(area.GetRenderPositionCount(true), 1);
  const DuzRenderPosition p = area.GetRenderPosition(0);
  EXPECT_NEAR(p.m_location.x, 30.0 / 256, 1e-7);
  EXPECT_NEAR(p.m_location.y, 60.0 / 256, 1e-7);
  // Kept and shared from then on.
  EXPECT_EQ(area.GetRenderPositions(), area.GetRenderPositions());
  // The forced position stays in the list, so even an unforced call now reports it, and forcing
  // again does not add a second one.
  EXPECT_EQ(area.GetRenderPositionCount(false), 1);
  EXPECT_EQ(area.GetRenderPositionCount(true), 1);
}

TEST(DuzAreaGeometryPositions, OuterRingOnlyInItsStoredOrientation) {
  // AreaDrawn the other way round the area counts as negative: none until forced,
  // then still the centroid.
  DuzAreaGeometry reversed(DuzGeometryType_Area,
                           {duz_test::Ring({{0, 0}, {0, 200}, {200, 200}, {200, 0}})});
  // In this point order the signed area is -40000. Its size exceeds the bound, but the comparison
  // uses the sign, so no position is made.
  EXPECT_EQ(reversed.GetRenderPositionCount(false), 0);
  EXPECT_EQ(reversed.GetRenderPositionCount(true), 1);
  // The sign cancels out when the centroid is divided by the area, so the reversed ring still
  // gives the middle, (100, 100).
  EXPECT_NEAR(reversed.GetRenderPosition(0).m_location.x, 100.0 / 256, 1e-7);
  EXPECT_NEAR(reversed.GetRenderPosition(0).m_location.y, 100.0 / 256, 1e-7);
  // A small first ring decides even before a large second one.
  DuzAreaGeometry smallFirst(DuzGeometryType_Area, {Box(0, 0, 10, 10), Box(0, 0, 250, 250)});
  // The first ring covers 100 square units and decides alone; the second, with 62500, would have
  // passed the bound.
  EXPECT_EQ(smallFirst.GetRenderPositionCount(false), 0);
  // Masked chains and several chains count.
  DuzAreaGeometry chained(
      DuzGeometryType_Area,
      {DuzRing({DuzChain(DuzChainFlags_Masked, {{56, 0}, {256, 0}, {256, 200}}),
                DuzChain(DuzChainFlags_None, {{256, 200}, {56, 200}, {56, 0}})})});
  // The two chains join into one square of 200 x 200 from x = 56 to 256, an area of 40000 with its
  // centroid at (156, 100). Leaving out the masked chain would change the ring and so the result.
  ASSERT_EQ(chained.GetRenderPositionCount(false), 1);
  EXPECT_NEAR(chained.GetRenderPosition(0).m_location.x, 156.0 / 256, 1e-7);
  EXPECT_NEAR(chained.GetRenderPosition(0).m_location.y, 100.0 / 256, 1e-7);
}

TEST(DuzAreaGeometryPositions, NoRingsNoPosition) {
  DuzAreaGeometry area(DuzGeometryType_Area, {});
  EXPECT_EQ(area.GetRenderPositionCount(true), 0);
  // The second forced call is the one that would add a centroid for a small area. Without an outer
  // ring there is nothing to compute it from, so the list stays empty.
  EXPECT_EQ(area.GetRenderPositionCount(true), 0);
  EXPECT_TRUE(area.GetRenderPositions()->empty());
}

// A forced position of a ring that encloses nothing would divide by zero.
TEST(DuzAreaGeometryPositions, RingWithoutAreaGetsNoneEvenForced) {
  // Three ways to enclose nothing: a line there and back, a ring without chains, and a single
  // point. The signed area is 0 in each, and the centroid formula divides by it.
  for (const DuzRing& ring : {duz_test::Ring({{0, 0}, {100, 100}}), DuzRing(),
                              DuzRing({DuzChain(DuzChainFlags_None, {{5, 5}})})}) {
    DuzAreaGeometry area(DuzGeometryType_Area, {ring});
    EXPECT_EQ(area.GetRenderPositionCount(false), 0);
    EXPECT_EQ(area.GetRenderPositionCount(true), 0);
  }
}

// ---- Continuous depth colour ----

TEST(DuzAreaGeometryDepthColour, BetweenTheSettingsColours) {
  const DuzAreaGeometry area = BoxArea();
  struct Case {
    double feet;
    QColor expected;
  };
  // Defaults: 0 ft (255, 204, 153) to 10000 ft (255, 128, 0).
  for (const Case& c : {Case{-1, QColor(255, 204, 153)}, Case{0, QColor(255, 204, 153)},
                        Case{5000, QColor(255, 166, 77)}, Case{10000, QColor(255, 128, 0)},
                        Case{10001, QColor(255, 128, 0)}}) {
    SCOPED_TRACE(c.feet);
    EXPECT_EQ(area.depthToColor(AreaFeet(c.feet), DuzRenderAssetsPtr()), c.expected);
    // Missing assets and assets with untouched settings must agree, so the built-in defaults and
    // those of the settings are the same.
    EXPECT_EQ(area.depthToColor(AreaFeet(c.feet), duz_test::StyleAssets()), c.expected);
  }
  EXPECT_EQ(area.depthToColor(AreaFeet(5000), DuzRenderAssetsPtr()).alpha(), 255);
}

TEST(DuzAreaGeometryDepthColour, FromTheAssetsSettings) {
  const DuzAreaGeometry area = BoxArea();
  DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  // A reference into the settings that the assets hold, so the changes below take effect in the
  // next depthToColor call without building new assets.
  DuzSettings& settings = *assets->settings();
  settings.m_depthAreaMinimum = 10;
  settings.m_depthAreaMaximum = 20;
  settings.m_defaultDepthAreaMinimumColor = QColor(0, 0, 0);
  settings.m_defaultDepthAreaMaximumColor = QColor(200, 100, 50);
  EXPECT_EQ(area.depthToColor(AreaFeet(15), assets), QColor(100, 50, 25));
  // 12.5 ft is a quarter of the way from 10 to 20: 200 / 4 = 50, 100 / 4 = 25, and 50 / 4 = 12.5,
  // which rounds up to 13.
  EXPECT_EQ(area.depthToColor(AreaFeet(12.5), assets), QColor(50, 25, 13));
  // An unknown depth takes the shallow colour; an empty range splits at its depth.
  EXPECT_EQ(area.depthToColor(DuzDepth::InvalidDepth(), assets), QColor(0, 0, 0));
  // Minimum and maximum are now both 10, so there is no range to divide by. A depth of 10 takes
  // the shallow colour and anything deeper, such as 10.5, the deep one.
  settings.m_depthAreaMaximum = 10;
  EXPECT_EQ(area.depthToColor(AreaFeet(10), assets), QColor(0, 0, 0));
  EXPECT_EQ(area.depthToColor(AreaFeet(10.5), assets), QColor(200, 100, 50));
}

// The chart view: its frame transforms and outline, the level rule, tile
// placement, the tile filter (against a separating-axis overlap test of
// tile square and frame), the date line, native tiles and the regrouping of
// layered frame tiles.
#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "support/frame_tile_double.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzView.h"
#include "tovrine/WebMercator.h"

using DuzLib::DuzLayerTileId;
using DuzLib::DuzLocation;
using DuzLib::DuzMMPoint;
using DuzLib::DuzMMPointF;
using DuzLib::DuzPixelPointF;
using DuzLib::DuzRootPointF;
using DuzLib::DuzTileId;
using DuzLib::DuzView;
using DuzLib::WebMercator;

namespace {

// The length of the equator in metres on the Web Mercator sphere. Root coordinates run from 0 to 1
// across it, so dividing metres by this value gives a share of the world.
constexpr double kEc = 40075016.68557849;

// The centre is given in root coordinates and turned into metres from the middle of the map. Root
// y grows to the south and metres grow to the north, which is why the two subtractions run in
// opposite directions. A root x of 0.75 gives a quarter of the equator to the east.
DuzView FrameAt(double rootX, double rootY, double mmpp, double rotation = 0.0, int width = 1024, int height = 768) {
  DuzMMPointF centre{(rootX - 0.5) * kEc, (0.5 - rootY) * kEc};
  return DuzView(width, height, mmpp, rotation, centre, 192);
}

TEST(DuzViewTest, FrameAtTheOriginAtOneMetrePerPixel) {
  DuzMMPointF centre{0.0, 0.0};
  DuzView view(1024, 768, 1.0, 0.0, centre, 192);
  const auto& outline = view.RootCoverage();
  // The outline is a closed ring: four corners and then the first one again, so edges can be
  // walked as pairs of neighbours.
  ASSERT_EQ(outline.count(), 5);
  // Half of 1024 pixels at one metre each is 512 m, taken as a share of the world's width.
  const double dx = 512.0 / kEc;
  const double dy = 384.0 / kEc;
  const std::array<std::array<double, 2>, 5> expected = {
      {{0.5 - dx, 0.5 - dy}, {0.5 + dx, 0.5 - dy}, {0.5 + dx, 0.5 + dy}, {0.5 - dx, 0.5 + dy}, {0.5 - dx, 0.5 - dy}}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(outline[i].x(), expected[i][0], 1e-15) << i;
    EXPECT_NEAR(outline[i].y(), expected[i][1], 1e-15) << i;
  }
  EXPECT_EQ(view.MinRootX(), 0);
  EXPECT_EQ(view.MaxRootX(), 0);
  EXPECT_FALSE(view.DateLineCrossEtoW());
  EXPECT_FALSE(view.DateLineCrossWtoE());
  // At level 17 a tile is about 305.7 m wide, so 305.7 pixels here. Level 18 would give 152.9,
  // less than the minimum of 192.
  EXPECT_EQ(view.MaxLevel(), 17);
  EXPECT_TRUE(view.isInitialized());
  EXPECT_EQ(view.CenterRoot(), QPointF(0.5, 0.5));

  // The other two constructors reach the same frame.
  DuzMMPoint whole{0, 0};
  DuzView fromInts(1024, 768, 1.0, 0.0, whole, 192);
  DuzLocation origin{0.0, 0.0};
  DuzView fromLocation(1024, 768, 1.0, 0.0, origin, 192);
  // The constructors from whole metres and from a position must agree with the one from fractional
  // metres, in the level as well as the outline.
  for (DuzView* other : {&fromInts, &fromLocation}) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(other->RootCoverage()[i].x(), outline[i].x(), 1e-15);
      EXPECT_NEAR(other->RootCoverage()[i].y(), outline[i].y(), 1e-15);
    }
    EXPECT_EQ(other->MaxLevel(), 17);
  }
}

// Sizes and level start at -1 to mean unset, while scale and rotation start with usable values.
// With no outline yet, a tile query must answer false and the native tiles must be a null pointer,
// not an empty list.
TEST(DuzViewTest, FreshViewIsUnset) {
  DuzView view;
  EXPECT_FALSE(view.isInitialized());
  EXPECT_EQ(view.GetFrameWidth(), -1);
  EXPECT_EQ(view.GetFrameHeight(), -1);
  EXPECT_EQ(view.GetMinTileSize(), -1);
  EXPECT_EQ(view.MaxLevel(), -1);
  EXPECT_EQ(view.GetMMPerPixel(), 1.0);
  EXPECT_EQ(view.GetRotation(), 0.0);
  EXPECT_EQ(view.GetCenterPoint().x, 0.0);
  EXPECT_EQ(view.GetCenterPoint().y, 0.0);
  EXPECT_EQ(view.RootCoverage().count(), 0);
  EXPECT_FALSE(view.Includes(DuzTileId::Root()));
  EXPECT_TRUE(view.GetNativeTiles(DuzTileId::Root(), 2).isNull());

  // The system's set-up order.
  view.SetFrameSize(1024, 768);
  view.SetMinTileSize(192);
  EXPECT_TRUE(view.isInitialized());  // the starting scale of 1 gives the level
  EXPECT_EQ(view.MaxLevel(), 17);
  view.SetMMPerPixel(2.0);
  // Doubling the metres per pixel halves a tile's size on the frame, so the level drops by one,
  // and the next scale change brings it back.
  EXPECT_EQ(view.MaxLevel(), 16);
  view.SetMMPerPixel(1.0);
  EXPECT_TRUE(view.isInitialized());
  EXPECT_EQ(view.MaxLevel(), 17);
}

TEST(DuzViewTest, LevelRule) {
  // The level is the deepest one whose tiles still measure at least 192 pixels. At 10 m per pixel,
  // level 14 gives about 245 pixels and level 15 would give about 122.
  const std::array<std::pair<double, int>, 5> cases = {{{1.0, 17}, {0.5, 18}, {2.0, 16}, {10.0, 14}, {1000.0, 7}}};
  DuzView view = FrameAt(0.5, 0.5, 1.0);
  for (const auto& [mmpp, level] : cases) {
    view.SetMMPerPixel(mmpp);
    EXPECT_EQ(view.MaxLevel(), level) << mmpp;
    EXPECT_EQ(view.GetMMPerPixel(), mmpp);
  }
  for (int level = 0; level <= 30; ++level) {
    view.SetLevel(level);
    EXPECT_EQ(view.MaxLevel(), level);
    // Feeding the view its own scale must not change the level. SetLevel picks a tile side of 192
    // times the square root of 2, midway by ratio between 192 and 384, so rounding cannot tip it
    // into a neighbouring level.
    view.SetMMPerPixel(view.GetMMPerPixel());
    EXPECT_EQ(view.MaxLevel(), level) << level;
  }
  view.SetLevel(17);
  const QSizeF side = view.GetFrameTileSize(DuzTileId(65536, 65536, 17));
  EXPECT_NEAR(side.width(), 192.0 * std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(side.height(), 271.529, 1e-3);
  // Refused levels leave the view as it was.
  for (int bad : {-1, 31}) {
    view.SetLevel(bad);
    EXPECT_EQ(view.MaxLevel(), 17) << bad;
  }
  // A larger minimum tile size lowers the level without moving the frame.
  const double left = view.RootCoverage()[0].x();
  // Tiles of level 17 are about 271.5 pixels wide here, too small for 384. Level 16 doubles that
  // to about 543.
  view.SetMinTileSize(384);
  EXPECT_EQ(view.MaxLevel(), 16);
  EXPECT_EQ(view.RootCoverage()[0].x(), left);
  // A minimum of 0 is refused and the earlier 384 stays.
  view.SetMinTileSize(0);
  EXPECT_EQ(view.GetMinTileSize(), 384);
}

TEST(DuzViewTest, RefusedScalesKeepThePrevious) {
  DuzView view = FrameAt(0.5, 0.5, 2.0);
  const double left = view.RootCoverage()[0].x();
  // Zero, a negative number, NaN and infinity must leave the scale, the level and the outline as
  // they were.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    view.SetMMPerPixel(bad);
    EXPECT_EQ(view.GetMMPerPixel(), 2.0) << bad;
    EXPECT_EQ(view.MaxLevel(), 16) << bad;
    EXPECT_EQ(view.RootCoverage()[0].x(), left) << bad;
  }
  // This scale is accepted, but the level stops at 30; the tile size alone would allow 37.
  view.SetMMPerPixel(1e-6);
  EXPECT_EQ(view.MaxLevel(), 30);
  DuzMMPointF centre{0.0, 0.0};
  // A scale refused by the constructor leaves the starting scale of 1, and the frame is still
  // built from it.
  DuzView refusedAtStart(1024, 768, 0.0, 0.0, centre, 192);
  EXPECT_EQ(refusedAtStart.GetMMPerPixel(), 1.0);
  EXPECT_EQ(refusedAtStart.MaxLevel(), 17);
  EXPECT_EQ(refusedAtStart.RootCoverage().count(), 5);
}

// A frame half a world wide: its right edge at a chosen root x.
TEST(DuzViewTest, RootColumnsOfTheFrame) {
  // The numbers minRootX and maxRootX bound the world copies that the frame reaches, and the two
  // flags tell over which side it crosses the date line.
  struct Case {
    double maxX;
    int minRootX;
    int maxRootX;
    bool eToW;
    bool wToE;
  };
  // Past the right edge the upper bound becomes 2 and past the left edge the lower one becomes -1;
  // a frame inside the world has 0 for both. A right edge at exactly 1.0 does not cross yet, while
  // 1.0001 does.
  const Case cases[] = {
      {1.2, 0, 2, false, true}, {1.0, 0, 0, false, false}, {0.999, 0, 0, false, false},
      {0.2, -1, 0, true, false},  // smallest root x -0.3
      {1.0001, 0, 2, false, true},
  };
  for (const Case& c : cases) {
    // 1024 pixels at this scale make half a world, so the centre lies a quarter of a world left of
    // the wanted right edge. For 1.2 the frame runs from 0.7 to 1.2.
    const DuzView view = FrameAt(c.maxX - 0.25, 0.5, kEc / 2048.0);
    DuzView copy(view);
    EXPECT_EQ(copy.MinRootX(), c.minRootX) << c.maxX;
    EXPECT_EQ(copy.MaxRootX(), c.maxRootX) << c.maxX;
    EXPECT_EQ(copy.DateLineCrossEtoW(), c.eToW) << c.maxX;
    EXPECT_EQ(copy.DateLineCrossWtoE(), c.wToE) << c.maxX;
  }
}

TEST(DuzViewTest, SettersRebuildTheFrame) {
  DuzView view = FrameAt(0.5, 0.5, 1.0);
  // Latitude comes before longitude: 90 degrees east is root x 0.75, and 45 degrees north lies
  // above the middle. One degree along the equator is the 111319.49 m used below.
  view.SetCenterPoint(45.0, 90.0);
  EXPECT_NEAR(view.CenterRoot().x(), 0.75, 1e-7);
  EXPECT_LT(view.CenterRoot().y(), 0.5);
  EXPECT_NEAR(view.GetCenterPoint().x, 90.0 * 111319.49079327357, 1e-6);
  DuzMMPoint whole{1000, -2000};
  view.SetCenterPoint(whole);
  EXPECT_EQ(view.GetCenterPoint().y, -2000.0);
  view.SetRotation(0.25);
  // Rotate adds to the current angle, whereas SetRotation replaces it.
  view.Rotate(0.25);
  EXPECT_DOUBLE_EQ(view.GetRotation(), 0.5);
  view.SetFrameSize(200, 100);
  // The middle pixel of the resized frame must show the centre point whatever the rotation is, so
  // this checks that the new size and angle have reached the inverse transform.
  DuzPixelPointF middle{100.0, 50.0};
  const DuzLocation at = view.PixelToLocation(middle);
  EXPECT_NEAR(WebMercator::LonToX(at.lon, true), 1000.0, 1e-6);
  EXPECT_NEAR(WebMercator::LatToY(at.lat), -2000.0, 1e-6);
  // The copy keeps everything.
  const DuzView copy(view);
  EXPECT_EQ(copy.GetFrameWidth(), 200);
  EXPECT_EQ(copy.GetRotation(), 0.5);
  EXPECT_EQ(copy.RootCoverage().m_points, view.RootCoverage().m_points);
}

// North is up in both transforms: a position and its root point share a pixel.
TEST(DuzViewTest, PositionsAndRootPointsMeet) {
  for (double rotation : {0.0, 0.3, 2.5}) {
    DuzView view = FrameAt(0.52, 0.47, 3.0, rotation);
    // The frame is about 3 km wide and centred near 10.7 degrees north, so these places at 20
    // degrees lie far outside it. The transforms have to hold there too.
    for (const auto& [lat, lon] : std::array<std::pair<double, double>, 3>{{{20.2, 7.3}, {20.25, 7.1}, {20.1, 7.2}}}) {
      DuzLocation location{lat, lon};
      const DuzPixelPointF byLocation = view.LocationToPixel(location);
      DuzRootPointF root{WebMercator::EastToRootTile(WebMercator::LonToX(lon, true)),
                         WebMercator::NorthToRootTile(WebMercator::LatToY(lat))};
      const DuzPixelPointF byRoot = view.RootToPixel(root);
      EXPECT_NEAR(byLocation.x, byRoot.x, 1e-3) << rotation;
      EXPECT_NEAR(byLocation.y, byRoot.y, 1e-3) << rotation;
      DuzMMPointF mm{WebMercator::LonToX(lon, true), WebMercator::LatToY(lat)};
      const DuzPixelPointF byMM = view.MMToPixel(mm);
      EXPECT_NEAR(byMM.x, byRoot.x, 1e-3);
      EXPECT_NEAR(byMM.y, byRoot.y, 1e-3);
      // Going back from the pixel must give the position again, which checks the inverse against
      // the forward transform at the same rotation.
      const DuzLocation back = view.PixelToLocation(const_cast<DuzPixelPointF&>(byLocation));
      EXPECT_NEAR(back.lat, lat, 1e-9);
      EXPECT_NEAR(back.lon, lon, 1e-9);
    }
  }
  // Unturned, north of the centre is higher on the frame.
  DuzView view = FrameAt(0.5, 0.5, 1.0);
  DuzLocation north{0.001, 0.0};
  // Pixel y grows downwards, so north means a value below the middle row of 384, while east means
  // one above the middle column of 512.
  EXPECT_LT(view.LocationToPixel(north).y, 384.0);
  DuzLocation east{0.0, 0.001};
  EXPECT_GT(view.LocationToPixel(east).x, 512.0);
}

TEST(DuzViewTest, TileCornersInPixels) {
  const DuzView view = FrameAt(0.5, 0.5, 1.0);
  DuzView copy(view);
  // 65536 of 131072 tiles is exactly half, so the tile's top-left corner falls on the frame's
  // middle pixel and the others lie one tile side away.
  const auto tile = DuzLib::TileIdPtr::create(65536, 65536, 17);
  const double side = kEc / 131072.0;
  const DuzPixelPointF tl = copy.TopLeftPixel(tile);
  const DuzPixelPointF tr = copy.TopRightPixel(tile);
  const DuzPixelPointF bl = copy.BottomLeftPixel(tile);
  const DuzPixelPointF br = copy.BottomRightPixel(tile);
  EXPECT_NEAR(tl.x, 512.0, 1e-6);
  EXPECT_NEAR(tl.y, 384.0, 1e-6);
  EXPECT_NEAR(tr.x, 512.0 + side, 1e-6);
  EXPECT_NEAR(bl.y, 384.0 + side, 1e-6);
  EXPECT_NEAR(br.x, 512.0 + side, 1e-6);
  EXPECT_NEAR(br.y, 384.0 + side, 1e-6);
}

TEST(DuzViewTest, TilePlacementFollowsTheRotation) {
  for (double rotation : {0.0, 0.3, 2.5}) {
    DuzView view = FrameAt(0.5001, 0.4999, 1.0, rotation);
    // The set covers a tile at the deepest level, one a level higher, and one with a negative
    // column that lies in a world copy to the west.
    for (const DuzTileId& id : {DuzTileId(65540, 65530, 17), DuzTileId(32768, 32767, 16), DuzTileId(-3, 1, 2)}) {
      const double size = std::ldexp(1.0, id.GetLevel());
      // The corners run from top left through top right and bottom right to bottom left, in the
      // same order as the unit square below, because the loop pairs them by index.
      std::array<DuzRootPointF, 4> roots = {
          DuzRootPointF{id.GetX() / size, id.GetY() / size}, DuzRootPointF{(id.GetX() + 1) / size, id.GetY() / size},
          DuzRootPointF{(id.GetX() + 1) / size, (id.GetY() + 1) / size},
          DuzRootPointF{id.GetX() / size, (id.GetY() + 1) / size}};
      const std::array<QPointF, 4> unit = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)};
      const QTransform painter = view.QPainterTileToFrame(id);
      const QTransform painterByPtr = view.QPainterTileToFrame(DuzLib::TileIdPtr::create(id));
      const DuzPixelPointF a = view.RootToPixel(roots[0]);
      const DuzPixelPointF b = view.RootToPixel(roots[1]);
      // The length of the tile's top edge in pixels stays the same under rotation, so it serves as
      // the expected size in the remaining checks.
      const double side = std::hypot(b.x - a.x, b.y - a.y);
      // The tolerance grows with the tile. The level 2 tile is about ten million pixels wide at
      // this scale, so a fixed thousandth of a pixel would ask too much of it.
      const double tolerance = std::max(1e-3, side * 1e-6);
      for (int i = 0; i < 4; ++i) {
        const DuzPixelPointF expected = view.RootToPixel(roots[i]);
        const QPointF mapped = painter.map(unit[i]);
        EXPECT_NEAR(mapped.x(), expected.x, tolerance) << rotation << " " << id.ToString().toStdString() << " " << i;
        EXPECT_NEAR(mapped.y(), expected.y, tolerance) << rotation << " " << id.ToString().toStdString() << " " << i;
        EXPECT_EQ(painterByPtr.map(unit[i]), mapped);
      }
      // TileToFrame turns the square the other way about its top-left corner.
      for (const QTransform& other :
           {view.TileToFrame(id), view.TileToFrame(DuzLib::TileIdPtr::create(id)), view.TileToFrame(id, 256)}) {
        const QPointF corner = other.map(QPointF(1, 0));
        EXPECT_NEAR(corner.x(), a.x + side * std::cos(rotation), tolerance);
        EXPECT_NEAR(corner.y(), a.y + side * std::sin(rotation), tolerance);
      }
      // The scale factor is the inverse of the tile's side: it tells how much of the unit square
      // one frame pixel covers.
      EXPECT_NEAR(view.TileToFrameScaleFactor(id), 1.0 / side, 1e-6 / side);
      EXPECT_NEAR(view.TileToFrameScaleFactor(view.TileToFrame(id)), 1.0 / side, 1e-6 / side);
      EXPECT_NEAR(view.GetFrameTileSize(id).width(), side, tolerance);
      // This transform places the tile without turning it, so the bottom-right corner lies one
      // side to the right even when the frame is rotated.
      EXPECT_NEAR(view.getTileTransform(id).map(QPointF(1, 1)).x(), a.x + side, tolerance);
    }
  }
}

TEST(DuzViewTest, IncludesByLevel) {
  DuzView view = FrameAt(0.5, 0.5, 1.0);
  ASSERT_EQ(view.MaxLevel(), 17);
  EXPECT_TRUE(view.Includes(DuzTileId::Root()));
  EXPECT_TRUE(view.Includes(DuzTileId(65536, 65536, 17)));
  EXPECT_TRUE(view.Includes(DuzTileId(32768, 32768, 16)));
  // The tile starts at the middle of the frame like the one at level 17, so nothing but its level,
  // one past the deepest drawn, can refuse it.
  EXPECT_FALSE(view.Includes(DuzTileId(131072, 131072, 18)));

  // Without a minimum tile size there is no level limit.
  DuzView unlimited;
  unlimited.SetFrameSize(1024, 768);
  unlimited.SetMMPerPixel(1.0);
  // Here -1 means no limit. Read as a number it would refuse the root tile too.
  ASSERT_EQ(unlimited.MaxLevel(), -1);
  EXPECT_TRUE(unlimited.Includes(DuzTileId(1 << 24, 1 << 24, 25)));
  EXPECT_TRUE(unlimited.Includes(DuzTileId::Root()));
}

TEST(DuzViewTest, IncludesByPlace) {
  DuzView view = FrameAt(0.5, 0.5, 1.0);
  // Inside the frame: its top-left corner lies in the outline.
  EXPECT_TRUE(view.Includes(DuzTileId(65536, 65536, 17)));
  // The frame inside a large tile whose top-left corner is far outside.
  EXPECT_TRUE(view.Includes(DuzTileId(511, 511, 10)));
  // Wholly outside, beside and below.
  EXPECT_FALSE(view.Includes(DuzTileId(65540, 65536, 17)));
  // Four tiles below the middle is about 1223 pixels, well past the 384 that the frame reaches
  // downwards.
  EXPECT_FALSE(view.Includes(DuzTileId(65536, 65540, 17)));
  // This tile is the whole world copy to the west, which ends at root x 0, far from the frame in
  // the middle.
  EXPECT_FALSE(view.Includes(DuzTileId(-1, 0, 0)));

  // Turned 45 degrees the outline's box has empty corners: a tile there
  // passes the box test and is refused by the polygon tests.
  DuzView turned = FrameAt(0.5, 0.5, 1.0, M_PI / 4.0);
  // Turned by 45 degrees, the outline reaches (512 + 384) / sqrt(2), about 634 pixels, from the
  // centre along both axes.
  const double half = (512.0 + 384.0) / std::sqrt(2.0) / kEc;  // box half width
  const int level = 17;  // the deepest the frame draws
  const double size = std::ldexp(1.0, level);
  // 634 pixels is a little over two tiles, so this is the third tile from the middle, 65533. It
  // covers the corner of the box but stays clear of the turned outline.
  const int corner = static_cast<int>(std::floor((0.5 - half) * size));
  EXPECT_FALSE(turned.Includes(DuzTileId(corner, corner, level)));
  // A tile over the middle of an edge whose own top-left corner lies outside
  // the outline is found by the edge crossings.
  const auto& outline = turned.RootCoverage();
  // This counts the tiles that the corner test alone would not find, so that the check at the end
  // proves the edge crossings were put to use.
  int byEdges = 0;
  for (unsigned int i = 1; i < 5; ++i) {
    const double x = (outline[i - 1].x() + outline[i].x()) / 2.0;
    const double y = (outline[i - 1].y() + outline[i].y()) / 2.0;
    const DuzTileId over(static_cast<int>(std::floor(x * size)), static_cast<int>(std::floor(y * size)), level);
    EXPECT_TRUE(turned.Includes(over)) << i;
    const DuzLib::DuzVertex topLeft(over.GetX() / size, over.GetY() / size);
    if (!outline.containsPoint(topLeft, DuzLib::OddEvenFill)) ++byEdges;
  }
  EXPECT_GE(byEdges, 1);
}

// The separating axis test of two convex quadrilaterals, touching counted as
// overlap: an independent answer to whether a tile meets the frame.
bool Overlap(const std::vector<QPointF>& a, const std::vector<QPointF>& b) {
  for (const auto* poly : {&a, &b}) {
    for (std::size_t i = 0; i < poly->size(); ++i) {
      const QPointF p = (*poly)[i];
      const QPointF q = (*poly)[(i + 1) % poly->size()];
      const QPointF axis(q.y() - p.y(), p.x() - q.x());
      // The limits start far beyond the projections of root coordinates, so the first vertex
      // replaces both.
      double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
      for (const QPointF& v : a) {
        const double d = v.x() * axis.x() + v.y() * axis.y();
        minA = std::min(minA, d);
        maxA = std::max(maxA, d);
      }
      for (const QPointF& v : b) {
        const double d = v.x() * axis.x() + v.y() * axis.y();
        minB = std::min(minB, d);
        maxB = std::max(maxB, d);
      }
      // The strict comparison makes shapes that merely touch count as overlapping, which must
      // match the rule in Includes.
      if (maxA < minB || maxB < minA) return false;
    }
  }
  return true;
}

TEST(DuzViewTest, IncludesAgreesWithSeparatingAxes) {
  // The fixed seed makes the same tiles come up again, so a failure can be repeated.
  std::mt19937 random(11);
  for (double rotation : {0.0, 0.3, M_PI / 6.0, 2.5}) {
    DuzView view = FrameAt(0.5, 0.5, 1.0, rotation);
    std::vector<QPointF> frame;
    // The fifth outline point repeats the first and would add an edge of length zero, so it is
    // left out.
    for (int i = 0; i < 4; ++i) frame.emplace_back(view.RootCoverage()[i].x(), view.RootCoverage()[i].y());
    int included = 0;
    int refused = 0;
    // Level 17 is the deepest that this frame draws. Beyond it Includes refuses by level, which
    // the overlap test knows nothing about.
    for (int level : {15, 16, 17}) {
      const int size = 1 << level;
      const int centre = size / 2;
      // Twelve columns and rows around the middle reach about 1834 pixels each way at level 17.
      // That is wider than the frame, so tiles both inside and outside come up.
      std::uniform_int_distribution<int> near(centre - 6, centre + 5);
      for (int i = 0; i < 300; ++i) {
        const DuzTileId id(near(random), near(random), level);
        const std::vector<QPointF> tile = {
            QPointF(double(id.GetX()) / size, double(id.GetY()) / size),
            QPointF(double(id.GetX() + 1) / size, double(id.GetY()) / size),
            QPointF(double(id.GetX() + 1) / size, double(id.GetY() + 1) / size),
            QPointF(double(id.GetX()) / size, double(id.GetY() + 1) / size)};
        const bool expected = Overlap(frame, tile);
        EXPECT_EQ(view.Includes(id), expected) << rotation << " " << id.ToString().toStdString();
        (expected ? included : refused)++;
      }
    }
    // Agreement would mean little if nearly every tile had the same answer, so both outcomes must
    // occur often enough.
    EXPECT_GT(included, 20);
    EXPECT_GT(refused, 20);
  }
}

// Centred on 180 degrees, a quarter of a world wide and tall.
TEST(DuzViewTest, DateLine) {
  DuzLocation dateLine{0.0, 180.0};
  DuzView view(1024, 768, 9000.0, 0.0, dateLine, 192);
  EXPECT_TRUE(view.DateLineCrossWtoE());
  EXPECT_FALSE(view.DateLineCrossEtoW());
  EXPECT_NEAR(view.CenterRoot().x(), 1.0, 1e-7);
  const auto tiles = view.GetNativeTiles(DuzTileId::Root(), 3);
  ASSERT_FALSE(tiles.isNull());
  // The frame spans root x 0.885 to 1.115, which is columns 7 and 8 at eight tiles per world.
  // Column 8 belongs to the next world copy and is not wrapped to 0. The tiles come column by
  // column, with rows 3 and 4 in each.
  const std::vector<DuzTileId> expected = {DuzTileId(7, 3, 3), DuzTileId(7, 4, 3), DuzTileId(8, 3, 3),
                                           DuzTileId(8, 4, 3)};
  ASSERT_EQ(tiles->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*tiles)[i].GetX(), expected[i].GetX()) << i;
    EXPECT_EQ((*tiles)[i].GetY(), expected[i].GetY()) << i;
    EXPECT_EQ((*tiles)[i].GetLevel(), 3) << i;
  }
  // The western copy, mirrored.
  DuzLocation west{0.0, -180.0};
  DuzView westView(1024, 768, 9000.0, 0.0, west, 192);
  EXPECT_TRUE(westView.DateLineCrossEtoW());
  const auto westTiles = westView.GetNativeTiles(DuzTileId::Root(), 3);
  ASSERT_EQ(westTiles->size(), 4u);
  EXPECT_EQ((*westTiles)[0].GetX(), 0);
  // The column inside the world comes first here as well, and the western copy follows as -1, not
  // wrapped to 7.
  EXPECT_EQ((*westTiles)[2].GetX(), -1);
  EXPECT_EQ((*westTiles)[3].GetY(), 4);

  // Asking for the root's own level gives an empty list and not the null pointer of an unset view.
  EXPECT_TRUE(view.GetNativeTiles(DuzTileId::Root(), 0)->empty());

  // A position beyond the date line is drawn in the copy the frame shows.
  DuzLocation centre{0.0, 179.5};
  DuzView near(1024, 768, 1000.0, 0.0, centre, 192);
  ASSERT_TRUE(near.DateLineCrossWtoE());
  DuzLocation beyond{0.0, -179.0};
  const DuzPixelPointF pixel = near.LocationToPixel(beyond);
  EXPECT_GT(pixel.x, 512.0);
  // Longitude -179 is the same place as 181, which lies 1.5 degrees east of the centre, or about
  // 167 pixels. Without the shift to the next copy the place would land almost a whole world to
  // the left.
  EXPECT_NEAR(pixel.x, 512.0 + 1.5 * 111319.49079327357 / 1000.0, 1e-6);
  EXPECT_NEAR(pixel.y, 384.0, 1e-6);
  DuzLocation westCentre{0.0, -179.5};
  DuzView westNear(1024, 768, 1000.0, 0.0, westCentre, 192);
  ASSERT_TRUE(westNear.DateLineCrossEtoW());
  DuzLocation east{0.0, 179.0};
  // The mirror case: longitude 179 is taken as -181, 1.5 degrees west of this centre.
  EXPECT_NEAR(westNear.LocationToPixel(east).x, 512.0 - 1.5 * 111319.49079327357 / 1000.0, 1e-6);
}

TEST(DuzViewTest, MapLayeredFrameTiles) {
  using test_support::FrameTileDouble;
  const auto chart = test_support::NewFileDouble();
  const auto otherChart = test_support::NewFileDouble();
  const DuzTileId tile(3, 5, 4);
  const auto key = [](const DuzTileId& id, int layer) { return DuzLayerTileId{DuzLib::TileIdPtr::create(id), layer}; };
  const DuzLib::DuzFrameTilePtr first(new FrameTileDouble(tile, tile, chart, 0));
  const DuzLib::DuzFrameTilePtr second(new FrameTileDouble(tile, tile, chart, 1));
  const DuzLib::DuzFrameTilePtr foreign(new FrameTileDouble(tile, tile, otherChart, 1));
  // Column 19 is one world further east than column 3, since level 4 has 16 columns. The first
  // tile given is still the one in column 3, and that is where the grouping must put it.
  const DuzLib::DuzFrameTilePtr twin(new FrameTileDouble(tile, DuzTileId(3 + 16, 5, 4), chart, 2));
  const DuzLib::DuzFrameTilePtr elsewhere(new FrameTileDouble(DuzTileId(0, 0, 1), DuzTileId(0, 0, 1), chart, 0));

  // One map per layer goes in, and out comes one list per tile with its layers in order.
  std::vector<QMap<DuzLayerTileId, DuzLib::DuzFrameTilePtr>> layers(3);
  layers[0].insert(key(tile, 0), first);
  layers[0].insert(key(DuzTileId(0, 0, 1), 0), elsewhere);
  layers[1].insert(key(tile, 1), second);
  layers[2].insert(key(DuzTileId(3 + 16, 5, 4), 2), twin);
  auto grouped = DuzView::MapLayeredFrameTiles(layers);
  // Four frame tiles on two different tiles give two groups.
  ASSERT_EQ(grouped.size(), 2u);
  EXPECT_EQ(grouped.begin()->first.GetLevel(), 1);  // ordered by level first
  const auto& entry = grouped.at(tile);
  ASSERT_EQ(entry.size(), 3u);
  EXPECT_EQ(entry[0], first);
  EXPECT_EQ(entry[1], second);
  EXPECT_EQ(entry[2], twin);

  layers[1].clear();
  // This one sits on the same tile but comes from another chart, so it must not join the group
  // that the first layer began.
  layers[1].insert(key(tile, 1), foreign);
  layers[2].clear();
  layers[2].insert(key(tile, 2), DuzLib::DuzFrameTilePtr());  // nothing to group
  grouped = DuzView::MapLayeredFrameTiles(layers);
  // Neither the foreign tile nor the null pointer leaves a gap or an empty entry, so the group
  // holds the first layer alone.
  ASSERT_EQ(grouped.at(tile).size(), 1u);
  EXPECT_EQ(grouped.at(tile)[0], first);
  EXPECT_TRUE(DuzView::MapLayeredFrameTiles({}).empty());
}

TEST(DuzViewTest, DeclaredOperationsThrow) {
  DuzView view = FrameAt(0.5, 0.5, 1.0);
  DuzLib::DuzPixelPoint p{1, 2};
  DuzPixelPointF f{1.0, 2.0};
  DuzLocation l{0.0, 0.0};
  // The calls are wrapped in lambdas so that one loop can check them, and they refer to the local
  // values, which outlive the loop.
  const std::vector<std::function<void()>> calls = {
      [&] { view.Translate(p); },
      [&] { view.Translate(f); },
      [&] { view.PinchStart(p, p); },
      [&] { view.PixelCoverage(DuzTileId::Root()); },
      [&] { view.RemapPoints(f, f, f, f); },
      [&] { view.PinchGesture(p, l, p, l); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      // Coming back without an exception counts as a failure, and the index shows which call it
      // was.
      ADD_FAILURE() << i << " returned";
    } catch (const DuzLib::DuzNotImplementedException& e) {
      EXPECT_STREQ(e.what(), "Not implemented yet!") << i;
    }
  }
}

}  // namespace

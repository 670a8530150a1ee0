// The contour follower: its two object filters (which lines are depth
// contours of a range, how near a line comes and which vertex answers), the
// walk along one line held in memory (direction by the Reversed flag, the
// junction of chains, the closed chain, the join tolerance of chain ends, the
// dead end), and the whole follower over a chart of our chart writer whose
// contours cross tile edges: found by Create, walked from tile to tile and
// onto another feature of the same depth, reset, and bounded by depth range.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzContourFollower.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;

namespace duz_contour_follower_test {
namespace {

DuzGeometryPtr Line(std::vector<DuzChain> chains) {
  return DuzGeometryPtr(new DuzLineGeometry(DuzGeometryType_Line, std::move(chains)));
}

DuzChain Chain(QVector<QPointF> points, DuzChainFlags flags = DuzChainFlags_None) {
  return DuzChain(flags, std::move(points));
}

// A line object on tile (0, 0, 0), whose tile units are 1/256 root units.
DuzVectorObject ObjectOf(const DuzGeometryPtr& geometry) {
  DuzVectorObject object(DuzFeaturePtr(), VectorObjectStruct(), VectorTileHeaderStruct(), nullptr, nullptr, {}, {},
                         DuzFilePtr(), false);
  object.m_geometry = geometry;
  return object;
}

// ---- How near a line comes -------------------------------------------------------------

TEST(ContourLineFilterDistance, TheNearerVertexOfTheNearestSegmentAnswers) {
  ContourLineFilter filter(DuzDepthRange(), {}, DuzRenderAssetsPtr(), 0);
  const TileIdPtr tile = TileIdPtr::create(0, 0, 0);
  // Root (0, 0) to (1, 0) as chain 1, after a chain far away.
  const DuzVectorObject object =
      ObjectOf(Line({Chain({QPointF(0, 200), QPointF(10, 200)}), Chain({QPointF(0, 0), QPointF(256, 0)})}));
  const struct {
    QPointF origin;
    double incoming;
    bool found;
    QPointF closest;
    Int32 vertex;
    double distanceSqr;
  } cases[] = {
      {QPointF(0.4, 0.1), 0.02, true, QPointF(0, 0), 0, 0.01},
      {QPointF(0.5, 0.1), 0.02, true, QPointF(1, 0), 1, 0.01},
      // Nearer to the start: the segment's first vertex (i - 1). 0.125 and
      // its square are exact, so the bound below is exact too.
      {QPointF(0.4, 0.125), 0.02, true, QPointF(0, 0), 0, 0.015625},
      // Both ends equally far: the later vertex (i).
      {QPointF(0.5, 0.125), 0.02, true, QPointF(1, 0), 1, 0.015625},
      {QPointF(0.6, 0.125), 0.02, true, QPointF(1, 0), 1, 0.015625},
      // Only a distance strictly below the incoming one counts.
      {QPointF(0.5, 0.125), 0.015625, false, QPointF(-1, -1), -1, 0.015625},
      {QPointF(0.5, 0.125), std::nextafter(0.015625, 1.0), true, QPointF(1, 0), 1, 0.015625},
      // Beyond the segment's end the distance is to that end.
      {QPointF(1.3, 0.4), 0.5, true, QPointF(1, 0), 1, 0.25},
      // Not a number matches nothing.
      {QPointF(std::nan(""), 0.1), 1.0, false, QPointF(-1, -1), -1, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.origin.x()) + " " + std::to_string(c.incoming));
    QPointF closest(-1, -1);
    double distanceSqr = c.incoming;
    Int32 vertex = -1;
    Int32 chain = -1;
    Int32 ring = 77;
    EXPECT_EQ(filter.FindObjectDistance(tile, c.origin, object, closest, distanceSqr, vertex, chain, ring), c.found);
    EXPECT_EQ(closest, c.closest);
    EXPECT_EQ(vertex, c.vertex);
    EXPECT_EQ(chain, c.found ? 1 : -1);
    EXPECT_NEAR(distanceSqr, c.distanceSqr, 1e-7);
    EXPECT_EQ(ring, 77);
  }
}

TEST(ContourLineFilterDistance, RootPointsFollowTheTileAndOnlyLinesAnswer) {
  ContourLineFilter filter(DuzDepthRange(), {}, DuzRenderAssetsPtr(), 0);
  // Tile (3, 1, 2): root x 0.75 + p.x / 1024, y 0.25 + p.y / 1024.
  const TileIdPtr tile = TileIdPtr::create(3, 1, 2);
  const DuzVectorObject object = ObjectOf(Line({Chain({QPointF(0, 0), QPointF(128, 0), QPointF(128, 128)})}));
  QPointF closest;
  double distanceSqr = 1.0;
  Int32 vertex = -1;
  Int32 chain = -1;
  Int32 ring = -1;
  ASSERT_TRUE(filter.FindObjectDistance(tile, QPointF(0.90, 0.35), object, closest, distanceSqr, vertex, chain, ring));
  EXPECT_EQ(vertex, 2);
  EXPECT_EQ(chain, 0);
  EXPECT_EQ(closest, QPointF(static_cast<float>(0.875), static_cast<float>(0.375)));
  // The nearest segment is the vertical one at x 0.875, 0.025 away; its
  // lower end is the nearer.
  EXPECT_NEAR(distanceSqr, 0.025 * 0.025, 1e-9);

  // A point geometry, and an object without a geometry, answer false.
  const DuzVectorObject points = ObjectOf(DuzGeometryPtr(new DuzPointGeometry(DuzGeometryType_Point, {QPointF(0, 0)})));
  distanceSqr = 1.0;
  EXPECT_FALSE(filter.FindObjectDistance(tile, QPointF(0.75, 0.25), points, closest, distanceSqr, vertex, chain, ring));
  EXPECT_FALSE(filter.FindObjectDistance(tile, QPointF(0.75, 0.25), ObjectOf(DuzGeometryPtr()), closest, distanceSqr,
                                         vertex, chain, ring));
  EXPECT_EQ(distanceSqr, 1.0);
}

TEST(ContourNextContourFilter, TakesExactlyTheDepthAndKeepsItsFields) {
  const DuzDepth depth = DuzDepth::FromMeters(10);
  ContourNextContourFilter filter(42, 7, depth, DuzRenderAssetsPtr(), {DuzTileId(1, 2, 3)});
  EXPECT_EQ(filter.m_featureId, 42);
  EXPECT_EQ(filter.m_depth, depth);
  EXPECT_EQ(filter.m_level, 7);
  EXPECT_EQ(filter.m_depthRange.m_shallow, depth);
  EXPECT_EQ(filter.m_depthRange.m_deep, depth);
  ASSERT_EQ(filter.m_excludeTiles.size(), 1);
  EXPECT_EQ(filter.m_excludeTiles.at(0), DuzTileId(1, 2, 3));
}

// ---- The walk along one line in memory ---------------------------------------------------

// A follower standing on vertex `vertex` of chain `chain` of the line, on
// tile (0, 0, 0) (root = tile units / 256), without charts: a chain end
// without a continuation on the tile is a dead end.
class FollowerWalk : public ::testing::Test {
 protected:
  void Stand(std::vector<DuzChain> chains, int chain, int vertex) {
    follower_.m_currentTile = DuzTileId(0, 0, 0);
    follower_.m_currentContourGeometry = Line(std::move(chains));
    follower_.m_chainIndex = chain;
    follower_.m_vertexIndex = vertex;
    follower_.m_found = true;
  }
  // Steps and records where each one stands (chain, vertex, tile point).
  struct Step {
    int chain;
    int vertex;
    QPointF point;
    bool found;
  };
  std::vector<Step> Walk(bool forward, int steps) {
    std::vector<Step> out;
    for (int i = 0; i < steps; ++i) {
      const QPointF root = forward ? follower_.getNextPoint() : follower_.getPreviousPoint();
      out.push_back({follower_.m_chainIndex, follower_.m_vertexIndex, root * 256.0, follower_.m_found});
    }
    return out;
  }
  static std::vector<int> Vertices(const std::vector<Step>& steps) {
    std::vector<int> out;
    for (const Step& s : steps) out.push_back(s.vertex);
    return out;
  }
  static std::vector<int> Chains(const std::vector<Step>& steps) {
    std::vector<int> out;
    for (const Step& s : steps) out.push_back(s.chain);
    return out;
  }

  DuzContourFollower follower_;
};

const QVector<QPointF> kFour = {QPointF(10, 10), QPointF(20, 10), QPointF(30, 10), QPointF(40, 10)};

TEST_F(FollowerWalk, ForwardAlongAChainIncrementsAndAgainstAReversedOneDecrements) {
  Stand({Chain(kFour)}, 0, 1);
  EXPECT_EQ(Vertices(Walk(true, 2)), (std::vector<int>{2, 3}));
  EXPECT_EQ(Vertices(Walk(false, 3)), (std::vector<int>{2, 1, 0}));

  Stand({Chain(kFour, DuzChainFlags_Reversed)}, 0, 2);
  EXPECT_EQ(Vertices(Walk(true, 2)), (std::vector<int>{1, 0}));
  EXPECT_EQ(Vertices(Walk(false, 3)), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(follower_.m_found);
  // The points are the vertices in root coordinates.
  EXPECT_EQ(follower_.getCurrentPoint(), QPointF(40.0 / 256, 10.0 / 256));
}

TEST_F(FollowerWalk, AJunctionGivesTheSamePositionOnceMore) {
  Stand({Chain({QPointF(10, 10), QPointF(20, 10), QPointF(30, 10)}),
         Chain({QPointF(30, 10), QPointF(40, 10), QPointF(50, 10)})},
        0, 1);
  const std::vector<Step> steps = Walk(true, 4);
  EXPECT_EQ(Chains(steps), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(Vertices(steps), (std::vector<int>{2, 0, 1, 2}));
  EXPECT_EQ(steps[0].point, QPointF(30, 10));
  EXPECT_EQ(steps[1].point, QPointF(30, 10));
  EXPECT_EQ(steps[2].point, QPointF(40, 10));
  // Backward from the start of chain 1: the end of chain 0, then on.
  Stand({Chain({QPointF(10, 10), QPointF(20, 10), QPointF(30, 10)}),
         Chain({QPointF(30, 10), QPointF(40, 10), QPointF(50, 10)})},
        1, 0);
  const std::vector<Step> back = Walk(false, 2);
  EXPECT_EQ(Chains(back), (std::vector<int>{0, 0}));
  EXPECT_EQ(Vertices(back), (std::vector<int>{2, 1}));
  EXPECT_TRUE(follower_.m_found);
}

TEST_F(FollowerWalk, AClosedChainLoopsWithTheClosingPointTwice) {
  const QVector<QPointF> square = {QPointF(10, 10), QPointF(20, 10), QPointF(20, 20), QPointF(10, 20),
                                   QPointF(10, 10)};
  Stand({Chain(square)}, 0, 0);
  const std::vector<Step> steps = Walk(true, 10);
  EXPECT_EQ(Vertices(steps), (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(steps[3].point, QPointF(10, 10));
  EXPECT_EQ(steps[4].point, QPointF(10, 10));
  for (const Step& s : steps) EXPECT_TRUE(s.found);
  // The other way round as well.
  EXPECT_EQ(Vertices(Walk(false, 3)), (std::vector<int>{4, 3, 2}));
}

TEST_F(FollowerWalk, ChainEndsJoinWithinOneHundredThousandthOfATileUnit) {
  // Ends near 0, where single precision resolves far below the tolerance.
  const float tolerance = 1e-5f;
  const struct {
    float dx;
    float dy;
    bool joins;
  } cases[] = {
      {0, 0, true},
      {tolerance, 0, true},
      {0, tolerance, true},
      {tolerance, tolerance, true},
      {-tolerance, tolerance, true},
      {std::nextafter(tolerance, 1.0f), 0, false},
      {0, std::nextafter(tolerance, 1.0f), false},
      {2e-5f, 0, false},
      {std::nextafter(tolerance, 0.0f), std::nextafter(tolerance, 0.0f), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy));
    Stand({Chain({QPointF(0, 5), QPointF(0, 0)}), Chain({QPointF(c.dx, c.dy), QPointF(7, 0)})}, 0, 1);
    const std::vector<Step> steps = Walk(true, 1);
    EXPECT_EQ(steps[0].found, c.joins);
    EXPECT_EQ(steps[0].chain, c.joins ? 1 : 0);
    EXPECT_EQ(steps[0].vertex, c.joins ? 0 : 1);
  }
}

TEST_F(FollowerWalk, ADeadEndReturnsTheSamePointAndClearsFound) {
  Stand({Chain(kFour)}, 0, 2);
  const std::vector<Step> steps = Walk(true, 3);
  EXPECT_EQ(Vertices(steps), (std::vector<int>{3, 3, 3}));
  EXPECT_TRUE(steps[0].found);
  EXPECT_FALSE(steps[1].found);
  EXPECT_FALSE(steps[2].found);
  EXPECT_EQ(steps[1].point, QPointF(40, 10));
  EXPECT_EQ(steps[2].point, QPointF(40, 10));
  // The other way the walk goes on, but m_found stays as the dead end left it.
  EXPECT_EQ(Vertices(Walk(false, 1)), (std::vector<int>{2}));
  EXPECT_FALSE(follower_.m_found);
}

TEST_F(FollowerWalk, WithoutALineEveryPointIsTheRootCorner) {
  EXPECT_EQ(follower_.getCurrentPoint(), QPointF(0, 0));
  EXPECT_EQ(follower_.getNextPoint(), QPointF(0, 0));
  const DuzMMPointF corner = follower_.GetPreviousPoint();
  EXPECT_DOUBLE_EQ(corner.x, -WebMercator::halfEC);
  EXPECT_DOUBLE_EQ(corner.y, WebMercator::halfEC);
  // A point geometry is no line either; nothing moves.
  follower_.m_currentContourGeometry = DuzGeometryPtr(new DuzPointGeometry(DuzGeometryType_Point, {QPointF(1, 1)}));
  follower_.m_vertexIndex = 0;
  EXPECT_EQ(follower_.getNextPoint(), QPointF(0, 0));
  EXPECT_EQ(follower_.m_vertexIndex, 0);
  // A chain index outside the line is not followed.
  Stand({Chain(kFour)}, 3, 0);
  EXPECT_EQ(follower_.getNextPoint(), QPointF(0, 0));
  EXPECT_EQ(follower_.m_vertexIndex, 0);
}

// ---- The follower over a written chart ---------------------------------------------------

// Root coordinates at tile level 2: tile (x, y) spans [x / 4, (x + 1) / 4].
// Features (contours of feature type 5 unless said; depths in metres):
//  0  10 m from (0.40, 0.40) east across the tile edge x 0.5 to (0.60, 0.40),
//     then south to (0.60, 0.50), ending on the edge y 0.5;
//  1  10 m, another feature, from (0.60, 0.50) south to (0.60, 0.60);
//  2  12 m, also starting at (0.60, 0.50), to (0.66, 0.56);
//  3  12 m, two parts in tile (1, 1) meeting at (0.34, 0.30);
//  4  14 m, a closed square in tile (1, 1);
//  5  16 m, an ENC line of object class 43 (feature type 10);
//  6  16 m, a plain line (feature type 0) with a depth;
//  7  18 m in metres (a Depth attribute, no raw depth);
//  8  a contour without any depth;
//  9  and 10: 20 m, two parts in tile (1, 2) whose ends lie 0.99e-5 and
//     2e-5 tile units from the next part's start (on the tile's west edge).
const char* const kChart = R"PY(
import duzgen as D
from shapely.geometry import LineString, MultiLineString
T = 1.0 / 1024
def c(name, depth): return {"definition": name, "values": {"Depth": depth} if depth is not None else {}}
feats = [
  dict(c("contour", 10.0), root_shape=LineString([(0.40, 0.40), (0.45, 0.40), (0.55, 0.40), (0.60, 0.40), (0.60, 0.50)])),
  dict(c("contour", 10.0), root_shape=LineString([(0.60, 0.50), (0.60, 0.55), (0.60, 0.60)])),
  dict(c("contour", 12.0), root_shape=LineString([(0.60, 0.50), (0.63, 0.53), (0.66, 0.56)])),
  dict(c("contour", 12.0), root_shape=MultiLineString([[(0.30, 0.30), (0.32, 0.30), (0.34, 0.30)],
                                                     [(0.34, 0.30), (0.36, 0.30), (0.38, 0.30)]])),
  dict(c("contour", 14.0), root_shape=LineString([(0.30, 0.45), (0.32, 0.45), (0.32, 0.47), (0.30, 0.47), (0.30, 0.45)])),
  dict(c("enccontour", 16.0), root_shape=LineString([(0.30, 0.60), (0.35, 0.60)])),
  dict(c("plain", 16.0), root_shape=LineString([(0.30, 0.70), (0.35, 0.70)])),
  {"definition": "metres", "values": {"M": 18.0}, "root_shape": LineString([(0.30, 0.80), (0.35, 0.80)])},
  dict(c("nodepth", None), root_shape=LineString([(0.30, 0.90), (0.35, 0.90)])),
]
for k, (y, gap) in enumerate(((0.60, 0.99e-5), (0.70, 2e-5))):
  x0 = 0.25
  feats.append(dict(c("contour", 20.0), root_shape=MultiLineString([
    [(x0 + 20 * T, y + 10 * T), (x0, y)], [(x0 + gap * T, y), (x0 + 30 * T, y + 5 * T)]])))
desc = {"name": "contours", "family": "test", "header": {"TileSize": 256}, "levels": [0, 2], "encoding": "Delta32",
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "definitions": [
          {"name": "contour", "type": 5, "attributes": [{"name": "Depth", "flags": "DuzDepth"}]},
          {"name": "enccontour", "type": 10, "code": 43, "attributes": [{"name": "Depth", "flags": "DuzDepth"}]},
          {"name": "plain", "type": 0, "attributes": [{"name": "Depth", "flags": "DuzDepth"}]},
          {"name": "metres", "type": 5, "attributes": [{"name": "M", "flags": "Depth"}]},
          {"name": "nodepth", "type": 5}],
        "features": feats}
save(D.Builder(desc).build(), "contours.duz")
)PY";

constexpr double kT = 1.0 / 1024;  // one tile unit at level 2, in root units

DuzLocation LocationOf(double rootX, double rootY) {
  DuzLocation location{};
  WebMercator::RootToLatLon(rootX, rootY, location.lat, location.lon);
  return location;
}

QPointF RootOf(const DuzMMPointF& mm) {
  return QPointF(mm.x / WebMercator::ec + 0.5, 0.5 - mm.y / WebMercator::ec);
}

DuzDepthRange Range(double shallowMetres, double deepMetres) {
  return DuzDepthRange(DuzDepth::FromMeters(shallowMetres), DuzDepth::FromMeters(deepMetres));
}

class FollowerChart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_.Open(kChart);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  void SetUp() override {
    file_ = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("contours.duz"))));
    ASSERT_TRUE(file_);
    set_ = DuzFileWithBackground::Create();
    set_->AddFile(file_);
    assets_ = DuzRenderAssetsPtr::create(file_->GetPresentation(), DuzSettingsPtr::create(),
                                         QImage(1, 1, QImage::Format_RGB32));
    assets_->SetViewOptions(DuzViewOptionsPtr::create());
  }

  DuzContourFollowerPtr Create(double rootX, double rootY, double radius, DuzDepthRange range = DuzDepthRange()) {
    return DuzContourFollower::Create(set_, assets_, 2, LocationOf(rootX, rootY), 0, radius, range);
  }

  // The root points of `steps` steps, and whether each left m_found set.
  static std::vector<QPointF> Walk(DuzContourFollower& follower, bool forward, int steps,
                                   std::vector<bool>* found = nullptr) {
    std::vector<QPointF> out;
    for (int i = 0; i < steps; ++i) {
      out.push_back(RootOf(forward ? follower.GetNextPoint() : follower.GetPreviousPoint()));
      if (found != nullptr) found->push_back(follower.m_found);
    }
    return out;
  }

  static void ExpectNear(const std::vector<QPointF>& got, const std::vector<QPointF>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_NEAR(got[i].x(), want[i].x(), 1e-6);
      EXPECT_NEAR(got[i].y(), want[i].y(), 1e-6);
    }
  }

  static duz_test::SuiteCharts charts_;
  DuzFilePtr file_;
  DuzFileWithBackgroundPtr set_;
  DuzRenderAssetsPtr assets_;
};
duz_test::SuiteCharts FollowerChart::charts_;

TEST_F(FollowerChart, CreateStandsOnTheNearerVertexOfTheNearestContour) {
  // 0.01 east of the start of feature 0, 0.001 south of it.
  const DuzContourFollowerPtr follower = Create(0.41, 0.401, 0.005);
  ASSERT_TRUE(follower);
  ASSERT_TRUE(follower->m_found);
  EXPECT_EQ(follower->m_self.toStrongRef(), follower);
  EXPECT_EQ(follower->m_contourFeatureId, 0);
  EXPECT_EQ(follower->m_depth, DuzDepth::FromMeters(10));
  EXPECT_EQ(follower->m_currentTile, DuzTileId(1, 1, 2));
  EXPECT_EQ(follower->m_originalTile, DuzTileId(1, 1, 2));
  EXPECT_EQ(follower->m_chainIndex, 0);
  EXPECT_EQ(follower->m_vertexIndex, 0);
  EXPECT_EQ(follower->m_originalVertexIndex, 0);
  EXPECT_EQ(follower->m_originalGeometry, follower->m_currentContourGeometry);
  const QPointF start = RootOf(follower->m_startingPoint);
  EXPECT_NEAR(start.x(), 0.40, 1e-6);
  EXPECT_NEAR(start.y(), 0.40, 1e-6);
  EXPECT_EQ(follower->GetCurrentPoint().x, follower->m_startingPoint.x);
  EXPECT_EQ(follower->GetCurrentPoint().y, follower->m_startingPoint.y);
  // The centre is the location's root point.
  EXPECT_NEAR(follower->m_centerRoot.x(), 0.41, 1e-9);
  EXPECT_NEAR(follower->m_centerRoot.y(), 0.401, 1e-9);

  // Nearer to the second vertex of that segment: index 1.
  const DuzContourFollowerPtr second = Create(0.44, 0.401, 0.005);
  ASSERT_TRUE(second->m_found);
  EXPECT_EQ(second->m_vertexIndex, 1);
}

TEST_F(FollowerChart, NothingWithinTheRadiusLeavesTheFollowerUnpositioned) {
  // 0.004 from feature 0: a segment must pass strictly within the radius.
  const DuzContourFollowerPtr near = Create(0.42, 0.404, 0.0041);
  EXPECT_TRUE(near->m_found);
  const DuzContourFollowerPtr far = Create(0.42, 0.404, 0.0039);
  ASSERT_TRUE(far);
  EXPECT_FALSE(far->m_found);
  EXPECT_TRUE(far->m_depth.IsInvalid());
  EXPECT_TRUE(far->m_currentContourGeometry.isNull());
  EXPECT_DOUBLE_EQ(far->GetCurrentPoint().x, -WebMercator::halfEC);
}

TEST_F(FollowerChart, TheWalkCrossesTileEdgesAndGoesOnOntoAnotherFeatureOfTheSameDepth) {
  const DuzContourFollowerPtr follower = Create(0.41, 0.401, 0.005);
  ASSERT_TRUE(follower->m_found);
  std::vector<bool> found;
  const std::vector<QPointF> points = Walk(*follower, true, 10, &found);
  ExpectNear(points, {QPointF(0.45, 0.40), QPointF(0.50, 0.40),
                      // The edge: the same position again, on the next tile.
                      QPointF(0.50, 0.40), QPointF(0.55, 0.40), QPointF(0.60, 0.40), QPointF(0.60, 0.50),
                      // Onto feature 1 (10 m), not feature 2 (12 m), on tile (2, 2).
                      QPointF(0.60, 0.50), QPointF(0.60, 0.55), QPointF(0.60, 0.60),
                      // Its end is a dead end.
                      QPointF(0.60, 0.60)});
  EXPECT_EQ(found, (std::vector<bool>{true, true, true, true, true, true, true, true, true, false}));
  EXPECT_EQ(follower->m_currentTile, DuzTileId(2, 2, 2));
  EXPECT_EQ(follower->m_vertexIndex, 2);
  // The start fields stay.
  EXPECT_EQ(follower->m_originalTile, DuzTileId(1, 1, 2));
  EXPECT_EQ(follower->m_contourFeatureId, 0);

  // Back to the start, and from there the other way: a dead end at once.
  follower->ResetToStart();
  EXPECT_FALSE(follower->m_found);
  EXPECT_EQ(follower->GetCurrentPoint().x, follower->m_startingPoint.x);
  EXPECT_EQ(follower->GetCurrentPoint().y, follower->m_startingPoint.y);
  EXPECT_EQ(follower->m_currentTile, DuzTileId(1, 1, 2));
  ExpectNear(Walk(*follower, false, 1), {QPointF(0.40, 0.40)});
  EXPECT_FALSE(follower->m_found);

  // Backward from the far end the walk comes back across both edges.
  follower->ResetTo(LocationOf(0.601, 0.59));
  ASSERT_TRUE(follower->m_found);
  ExpectNear({RootOf(follower->GetCurrentPoint())}, {QPointF(0.60, 0.60)});
  found.clear();
  ExpectNear(Walk(*follower, false, 6, &found),
             {QPointF(0.60, 0.55), QPointF(0.60, 0.50), QPointF(0.60, 0.50), QPointF(0.60, 0.40), QPointF(0.55, 0.40),
              QPointF(0.50, 0.40)});
  EXPECT_EQ(found, (std::vector<bool>(6, true)));
}

TEST_F(FollowerChart, JunctionsAndClosedChainsOfAWrittenChart) {
  // Feature 3: two parts meeting at (0.34, 0.30).
  const DuzContourFollowerPtr junction = Create(0.321, 0.301, 0.005, Range(12, 12));
  ASSERT_TRUE(junction->m_found);
  EXPECT_EQ(junction->m_contourFeatureId, 3);
  ExpectNear(Walk(*junction, true, 4), {QPointF(0.34, 0.30), QPointF(0.34, 0.30), QPointF(0.36, 0.30),
                                        QPointF(0.38, 0.30)});
  EXPECT_EQ(junction->m_chainIndex, 1);
  EXPECT_EQ(junction->m_currentTile, DuzTileId(1, 1, 2));

  // Feature 4: the closed square, round and round.
  const DuzContourFollowerPtr square = Create(0.305, 0.451, 0.005, Range(14, 14));
  ASSERT_TRUE(square->m_found);
  EXPECT_EQ(square->m_contourFeatureId, 4);
  std::vector<QPointF> loop = {RootOf(square->GetCurrentPoint())};
  for (const QPointF& p : Walk(*square, true, 10)) loop.push_back(p);
  // Five steps go once round: the closing corner comes twice each time.
  for (std::size_t k = 0; k + 5 < loop.size(); ++k) {
    SCOPED_TRACE(k);
    const QPointF a = loop[k];
    const QPointF b = loop[k + 5];
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
  }
  int repeats = 0;
  for (std::size_t k = 1; k < loop.size(); ++k) repeats += loop[k] == loop[k - 1] ? 1 : 0;
  EXPECT_EQ(repeats, 2);
  EXPECT_TRUE(square->m_found);
}

TEST_F(FollowerChart, ChainEndsOfTheChartJoinWithinTheTolerance) {
  // Features 9 and 10: the gap 0.99e-5 joins, 2e-5 is a dead end.
  const struct {
    double y;
    bool joins;
  } cases[] = {{0.60, true}, {0.70, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    const DuzContourFollowerPtr follower = Create(0.25 + 19 * kT, c.y + 9.6 * kT, 3 * kT, Range(20, 20));
    ASSERT_TRUE(follower->m_found);
    ASSERT_EQ(follower->m_chainIndex, 0);
    ASSERT_EQ(follower->m_vertexIndex, 0);
    std::vector<bool> found;
    const std::vector<QPointF> points = Walk(*follower, true, 2, &found);
    EXPECT_EQ(found[1], c.joins);
    EXPECT_EQ(follower->m_chainIndex, c.joins ? 1 : 0);
    EXPECT_NEAR(points[1].x(), 0.25, 1e-7);
    EXPECT_NEAR(points[1].y(), c.y, 1e-7);
  }
}

TEST_F(FollowerChart, TheDepthRangeBoundsTheContoursFound) {
  const DuzDepth ten = DuzDepth::FromMeters(10);
  const DuzDepth invalid;
  const struct {
    DuzDepthRange range;
    bool found;
  } cases[] = {
      {DuzDepthRange(ten, ten), true},
      {DuzDepthRange(ten + 1, ten + 1), false},
      {DuzDepthRange(ten - 1, ten - 1), false},
      {DuzDepthRange(ten - 1, ten + 1), true},
      {DuzDepthRange(invalid, invalid), true},
      {DuzDepthRange(invalid, ten), true},
      {DuzDepthRange(invalid, ten - 1), false},
      {DuzDepthRange(ten, invalid), true},
      {DuzDepthRange(ten + 1, invalid), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.range.m_shallow.ToInt()) + " " + std::to_string(c.range.m_deep.ToInt()));
    const DuzContourFollowerPtr follower = Create(0.41, 0.401, 0.005, c.range);
    EXPECT_EQ(follower->m_found, c.found);
    EXPECT_EQ(follower->m_depthRange.m_shallow, c.range.m_shallow);
  }
  // An unbounded range takes every depth: the nearest contour wins.
  for (const auto& [x, y, feature, metres] : std::vector<std::tuple<double, double, int, double>>{
           {0.321, 0.301, 3, 12}, {0.301, 0.451, 4, 14}, {0.31, 0.801, 7, 18}}) {
    SCOPED_TRACE(feature);
    const DuzContourFollowerPtr follower = Create(x, y, 0.005);
    ASSERT_TRUE(follower->m_found);
    EXPECT_EQ(follower->m_contourFeatureId, feature);
    EXPECT_EQ(follower->m_depth, DuzDepth::FromMeters(metres));
  }
}

TEST_F(FollowerChart, OnlyDepthContoursWithADepthAreFollowed) {
  // The ENC line of class 43 is a contour without feature type 5.
  const DuzContourFollowerPtr enc = Create(0.31, 0.601, 0.005);
  ASSERT_TRUE(enc->m_found);
  EXPECT_EQ(enc->m_contourFeatureId, 5);
  EXPECT_EQ(enc->m_depth, DuzDepth::FromMeters(16));
  // A plain line with a depth is none, nor is a contour without a depth.
  EXPECT_FALSE(Create(0.31, 0.701, 0.005)->m_found);
  EXPECT_FALSE(Create(0.31, 0.901, 0.005)->m_found);
  // Hidden contour lines are not found.
  assets_->m_viewOptions->m_contourLinesVisible = false;
  EXPECT_FALSE(Create(0.41, 0.401, 0.005)->m_found);
}

TEST_F(FollowerChart, ResetToJumpsToTheFollowedDepthOnly) {
  const DuzContourFollowerPtr follower = Create(0.41, 0.401, 0.005);
  ASSERT_TRUE(follower->m_found);
  // Nearer to feature 2 (12 m) than to feature 1 (10 m): only 10 m counts.
  follower->ResetTo(LocationOf(0.604, 0.5035));
  ASSERT_TRUE(follower->m_found);
  EXPECT_EQ(follower->m_currentTile, DuzTileId(2, 2, 2));
  const QPointF p = RootOf(follower->GetCurrentPoint());
  EXPECT_NEAR(p.x(), 0.60, 1e-6);
  EXPECT_NEAR(p.y(), 0.50, 1e-6);
  // Nothing within the radius: m_found false, the position kept.
  follower->ResetTo(LocationOf(0.9, 0.9));
  EXPECT_FALSE(follower->m_found);
  const QPointF q = RootOf(follower->GetCurrentPoint());
  EXPECT_NEAR(q.x(), 0.60, 1e-6);
  EXPECT_NEAR(q.y(), 0.50, 1e-6);
  EXPECT_EQ(follower->m_originalTile, DuzTileId(1, 1, 2));
}

}  // namespace
}  // namespace duz_contour_follower_test

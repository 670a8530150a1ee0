// The search for chart objects near a point: its answers as a tile filter,
// its walk over the open charts (nearest tile first, each source tile once,
// the early stop at the result limit, limit 1 keeping the first nearest), the
// refinement on the deepest tile, the order and cut of what it found, and the
// icons taken from render items.
//
// The charts are written by our chart writer with points at known places
// around one centre; the test's own filter measures points in root units and
// records every call, so the walk shows in what it was asked.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFindObjects.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"

using namespace DuzLib;

namespace duz_find_objects_test {
namespace {

// One step of the charts' grid, in root units, and its square.
constexpr double kU = 1.0 / 256;
constexpr double kU2 = kU * kU;
// The search centre: pixel (112, 48) of the level-0 tile. It lies inside the
// tiles (0, 0, 1), (1, 0, 2) and (3, 1, 3).
const QPointF kCenter(112 * kU, 48 * kU);

// Each chart has one point feature per entry, feature k at the centre moved
// by the k-th offset (in grid steps), at every level of its range, and a
// layer chain naming its base layer (the set walks the layers a chart names).
const char* const kCharts = R"PY(
import duzgen as D
from shapely.geometry import Point
U = 1.0 / 256
CX, CY = 112 * U, 48 * U
def chart(name, levels, offsets):
    desc = {"name": name, "family": "test", "header": {"TileSize": 256}, "levels": levels,
            "encoding": "Delta32", "definitions": [{"name": "Spot", "type": 0}],
            "zorders": [{"name": "Base", "zorder": 0.0}],
            "features": [{"definition": "Spot", "root_shape": Point(CX + dx * U, CY + dy * U)}
                         for dx, dy in offsets]}
    b = D.Builder(desc)
    save(b.build(), name + ".duz")
    for (x, y, l) in sorted(b.tile_blocks):
        print("tile", name, x, y, l)
# Squared distances 9, 4, 4, 16, 1, 36 (the radius of the tests) and 64.
chart("spots", [0, 3], [(3, 0), (0, 2), (-2, 0), (0, -4), (1, 0), (6, 0), (0, 8)])
# Two points equally near, and a farther one.
chart("twins", [0, 2], [(0, 2), (2, 0), (0, 3)])
# One point in each of the level-2 tiles (1, 0), (2, 0), (1, 1) and (2, 1):
# squared distances 256, 324, 324 and 648.
chart("stops", [0, 2], [(0, -16), (18, 0), (0, 18), (18, 18)])
# The same places on a chart that ends at level 1.
chart("coarse", [0, 1], [(0, -16), (18, 0), (0, 18), (18, 18)])
# A plain point (feature 0) and a point drawn by S-52 instructions (1).
desc = {"name": "lights", "family": "test", "header": {"TileSize": 256}, "levels": [0, 2], "encoding": "Delta32",
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "definitions": [{"name": "Spot", "type": 0}, {"name": "Light", "type": 0, "s52": [["SY", "SY(LIGHTS1)"]]}],
        "features": [{"definition": "Spot", "root_shape": Point(CX + U, CY)},
                     {"definition": "Light", "root_shape": Point(CX + 2 * U, CY)}]}
save(D.Builder(desc).build(), "lights.duz")
)PY";

// Measures point objects in root units from the tile it is told, and
// records what the search asks of it.
class RecordingFilter : public DuzObjectFilterInterface {
 public:
  struct Filtering {
    DuzFile* file;
    int level;
    DuzContextPtr context;
    DuzRenderAssetsPtr renderAssets;
    std::size_t candidates;
  };

  std::vector<DuzVectorObject> SelectObjects(DuzVectorTilePtr tile, int level) override {
    selected.push_back(tile->TileId());
    selectLevels.push_back(level);
    return tile->SelectObjects(level, DuzGeometryType_Point, DuzEncObjl_None);
  }

  bool FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj, QPointF& closest,
                          double& distanceSqr, Int32& vertexIndexOut, Int32& chainIndexOut,
                          Int32& ringIndexOut) override {
    measuredOn.push_back(*ptileId);
    origins.push_back(origin);
    seeds.push_back(distanceSqr);
    const auto* points = dynamic_cast<const DuzPointGeometry*>(obj.m_geometry.data());
    if (points == nullptr) return false;
    const double n = std::ldexp(1.0, ptileId->GetLevel());
    bool hit = false;
    for (std::size_t i = 0; i < points->size(); ++i) {
      const QPointF p = points->at(static_cast<unsigned>(i));
      const QPointF root((ptileId->GetX() + p.x() / 256) / n, (ptileId->GetY() + p.y() / 256) / n);
      const double dx = root.x() - origin.x();
      const double dy = root.y() - origin.y();
      if (!(dx * dx + dy * dy < distanceSqr)) continue;
      distanceSqr = dx * dx + dy * dy;
      closest = root;
      vertexIndexOut = static_cast<Int32>(i);
      chainIndexOut = chain;
      ringIndexOut = ring;
      hit = true;
    }
    return hit;
  }

  void FilterObjects(DuzFilePtr duzFile, std::vector<DuzVectorObject>& objects, int level, DuzContextPtr context,
                     DuzRenderAssetsPtr renderAssets) override {
    filtered.push_back({duzFile.data(), level, context, renderAssets, objects.size()});
    std::erase_if(objects, [&](const DuzVectorObject& o) { return dropped.contains(o.m_objectStruct.FeatureId); });
  }

  // The source tiles handed to SelectObjects, and the level asked for.
  std::vector<DuzTileId> selected;
  std::vector<int> selectLevels;
  std::vector<Filtering> filtered;
  std::vector<DuzTileId> measuredOn;
  std::vector<QPointF> origins;
  std::vector<double> seeds;
  // Features that FilterObjects takes out.
  QSet<Int32> dropped;
  Int32 chain = 3;
  Int32 ring = 7;
};

// The search with its inner steps open and its icon fetches recorded.
class WatchedSearch : public DuzFindObjects {
 public:
  using DuzFindObjects::DuzFindObjects;
  using DuzFindObjects::findResult;
  using DuzFindObjects::sortResult;

  DuzQImagePtr IconOf(const DuzVectorObject& obj, DuzVectorTilePtr tile) {
    return DuzFindObjects::getIcon(obj, m_renderAssets, std::move(tile));
  }

  std::vector<Int32> iconsFetchedFor;

 protected:
  DuzQImagePtr getIcon(const DuzVectorObject& obj, DuzRenderAssetsPtr renderAssets, DuzVectorTilePtr tile) override {
    iconsFetchedFor.push_back(obj.m_objectStruct.FeatureId);
    return DuzFindObjects::getIcon(obj, renderAssets, tile);
  }
};

std::string Text(const DuzTileId& id) {
  std::ostringstream s;
  s << "(" << id.GetX() << "," << id.GetY() << "," << id.GetLevel() << ")";
  return s.str();
}
std::vector<std::string> Texts(const std::vector<DuzTileId>& ids) {
  std::vector<std::string> out;
  for (const DuzTileId& id : ids) out.push_back(Text(id));
  return out;
}

// The feature ids of the found objects, in their order.
std::vector<Int32> Features(const DuzFindObjects& search) {
  std::vector<Int32> out;
  for (const FoundObjectPtr& o : search.m_foundObjects) out.push_back(o->VectorObject.m_objectStruct.FeatureId);
  return out;
}
// Their squared distances in squared grid steps.
std::vector<double> Distances(const DuzFindObjects& search) {
  std::vector<double> out;
  for (const FoundObjectPtr& o : search.m_foundObjects) out.push_back(o->m_distanceSqr / kU2);
  return out;
}

// ---- The tile filter -----------------------------------------------------------------

DuzFindObjects Filter(double x, double radius, int level = 5, double y = 0.5) {
  return DuzFindObjects(QPointF(x, y), radius, level, 0, DuzFileWithBackgroundPtr(), DuzObjectFilterPtr(), 0,
                        DuzRenderAssetsPtr());
}

TEST(FindObjectsFilter, RootColumnsAndDateLineCrossings) {
  const struct {
    double x;
    double radius;
    double minRootX;
    double maxRootX;
    bool eastToWest;
    bool westToEast;
  } cases[] = {
      {0.999, 0.01, 0, 2, false, true},
      {0.005, 0.01, -1, 1, true, false},
      {0.5, 0.01, 0, 1, false, false},
      // The circle touching the meridian exactly does not cross it.
      {0.25, 0.25, 0, 1, false, false},
      {0.75, 0.25, 0, 1, false, false},
      {0.5, 0.75, -1, 2, true, true},
      {0.5, 0, 0, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " radius " + std::to_string(c.radius));
    DuzFindObjects f = Filter(c.x, c.radius);
    EXPECT_EQ(f.m_minRootX, c.minRootX);
    EXPECT_EQ(f.m_maxRootX, c.maxRootX);
    EXPECT_EQ(f.MinRootX(), static_cast<int>(c.minRootX));
    EXPECT_EQ(f.MaxRootX(), static_cast<int>(c.maxRootX));
    EXPECT_EQ(f.DateLineCrossEtoW(), c.eastToWest);
    EXPECT_EQ(f.DateLineCrossWtoE(), c.westToEast);
  }
}

TEST(FindObjectsFilter, ConstructionSetsTheSearchState) {
  const DuzFindObjects f = Filter(0.3, 0.125, 7, 0.2);
  // The centre is held in single precision, and widened from there.
  EXPECT_EQ(f.m_center.x(), static_cast<double>(0.3F));
  EXPECT_EQ(f.m_center.y(), static_cast<double>(0.2F));
  EXPECT_EQ(f.m_centerVertex.m_x, static_cast<double>(0.3F));
  EXPECT_EQ(f.m_centerVertex.m_y, static_cast<double>(0.2F));
  EXPECT_EQ(f.m_radius, 0.125);
  EXPECT_EQ(f.m_radiusSqr, 0.015625);
  EXPECT_EQ(f.m_minDistanceSqr, 0.015625);
  EXPECT_EQ(f.m_maxLevel, 7);
  EXPECT_TRUE(f.m_foundObjects.isEmpty());
  DuzFindObjects g = f;
  EXPECT_EQ(g.MaxLevel(), 7);
  EXPECT_EQ(g.CenterRoot(), f.m_center);
}

TEST(FindObjectsFilter, IncludesTilesWithinTheRadiusUpToTheLevel) {
  // Centre (0.375, 0.375): inside tile (1, 1, 2), whose square is
  // [0.25, 0.5] on both axes; tile (2, 1, 2) begins 0.125 east of it.
  const struct {
    double radius;
    int maxLevel;
    DuzTileId tile;
    bool included;
  } cases[] = {
      {0, 5, DuzTileId(1, 1, 2), true},
      {0, 5, DuzTileId(0, 0, 0), true},
      {0, 5, DuzTileId(2, 1, 2), false},
      // The nearest edge exactly at the radius, and the radius a little short.
      {0.125, 5, DuzTileId(2, 1, 2), true},
      {0.125 - 1e-9, 5, DuzTileId(2, 1, 2), false},
      {0.125 + 1e-9, 5, DuzTileId(2, 1, 2), true},
      // A corner: 0.125 along both axes.
      {0.125 * std::sqrt(2.0) + 1e-9, 5, DuzTileId(2, 2, 2), true},
      {0.125 * std::sqrt(2.0) - 1e-9, 5, DuzTileId(2, 2, 2), false},
      // A world copy is measured where it lies: tile (-1, 1, 2) ends at 0.
      {0.375, 5, DuzTileId(-1, 1, 2), true},
      {0.375 - 1e-9, 5, DuzTileId(-1, 1, 2), false},
      // The level limit, on it and one past it; -1 sets none.
      {0, 2, DuzTileId(1, 1, 2), true},
      {0, 1, DuzTileId(1, 1, 2), false},
      {0, 2, DuzTileId(5, 5, 4), false},
      {0, -1, DuzTileId(6, 6, 4), true},
      {0, -1, DuzTileId(3 << 20, 3 << 20, 23), true},
      {0, -1, DuzTileId(7, 7, 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.tile) + " radius " + std::to_string(c.radius) + " level " + std::to_string(c.maxLevel));
    DuzFindObjects f = Filter(0.375, c.radius, c.maxLevel, 0.375);
    EXPECT_EQ(f.Includes(c.tile), c.included);
  }
}

TEST(FindObjectsFilter, ANotANumberRadiusExcludesEveryTile) {
  DuzFindObjects f = Filter(0.5, std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(f.Includes(DuzTileId(0, 0, 0)));
  EXPECT_FALSE(f.Includes(DuzTileId(1, 1, 1)));
}

// ---- Order of found objects ----------------------------------------------------------

FoundObjectPtr At(double distanceSqr, const DuzVectorObject& object) {
  return FoundObjectPtr::create(object, 0, QPointF(), distanceSqr, DuzTileId(0, 0, 0), DuzFileWeakPtr(), DuzQImagePtr(),
                                0, 0, -1);
}

// ---- The search over written charts ---------------------------------------------------

class FindObjectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    tiles_ = new std::string(charts_->Write(kCharts, &ok));
    ASSERT_TRUE(ok) << *tiles_;
  }
  static void TearDownTestSuite() {
    delete charts_;
    charts_ = nullptr;
    delete tiles_;
    tiles_ = nullptr;
  }

  static DuzFilePtr Open(const std::string& name) {
    return DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file(name + ".duz"))));
  }
  static DuzRenderAssetsPtr AssetsOf(const DuzFilePtr& file) {
    auto assets = DuzRenderAssetsPtr::create(file->GetPresentation(), DuzSettingsPtr::create(),
                                             QImage(1, 1, QImage::Format_RGB32));
    assets->SetViewOptions(DuzViewOptionsPtr::create());
    return assets;
  }

  // A set of the chart alone, and the search over it.
  QSharedPointer<WatchedSearch> Search(const std::string& chart, double radius, int level, int limit) {
    file_ = Open(chart);
    EXPECT_TRUE(file_);
    set_ = DuzFileWithBackground::Create();
    set_->AddFile(file_);
    assets_ = AssetsOf(file_);
    return QSharedPointer<WatchedSearch>::create(kCenter, radius, level, 0, set_, filter_, limit, assets_);
  }

  // An object of the chart: the nearest one a search finds.
  DuzVectorObject AnyObject() {
    const auto search = Search("spots", 6 * kU, 2, 0);
    EXPECT_TRUE(search->Find(false));
    return search->m_foundObjects.front()->VectorObject;
  }

  inline static duz_test::ChartFolder* charts_ = nullptr;
  inline static std::string* tiles_ = nullptr;
  QSharedPointer<RecordingFilter> filter_ = QSharedPointer<RecordingFilter>::create();
  DuzFilePtr file_;
  DuzFileWithBackgroundPtr set_;
  DuzRenderAssetsPtr assets_;
};

TEST_F(FindObjectsTest, TheWriterPlacedTheTilesTheTestsCountOn) {
  for (const char* tile :
       {"tile spots 3 1 3", "tile spots 1 0 2", "tile stops 2 1 2", "tile coarse 1 0 1", "tile coarse 0 0 1"}) {
    EXPECT_NE(tiles_->find(tile), std::string::npos) << tile;
  }
  EXPECT_EQ(tiles_->find("tile coarse 1 0 2"), std::string::npos);
}

TEST_F(FindObjectsTest, WithoutALimitEveryPointInsideTheRadiusIsFoundSorted) {
  const auto search = Search("spots", 6 * kU, 2, 0);
  EXPECT_TRUE(search->Find(false));
  // Feature 5 lies exactly at the radius, feature 6 beyond it.
  ASSERT_EQ(search->m_foundObjects.size(), 5);
  EXPECT_EQ(Distances(*search), (std::vector<double>{1, 4, 4, 9, 16}));
  EXPECT_EQ(Features(*search).front(), 4);
  EXPECT_EQ(Features(*search).back(), 3);
  const QSet<Int32> equallyNear{Features(*search)[1], Features(*search)[2]};
  EXPECT_EQ(equallyNear, (QSet<Int32>{1, 2}));
  // One tile, measured from the search's own centre, each measure seeded
  // with the radius afresh.
  EXPECT_EQ(Texts(filter_->selected), (std::vector<std::string>{"(1,0,2)"}));
  EXPECT_EQ(filter_->selectLevels, (std::vector<int>{2}));
  ASSERT_EQ(filter_->seeds.size(), 7u);
  for (const double seed : filter_->seeds) EXPECT_EQ(seed, 36 * kU2);
  for (const QPointF& origin : filter_->origins) EXPECT_EQ(origin, kCenter);
  // Every object added fetches its icon.
  EXPECT_EQ(search->iconsFetchedFor, (std::vector<Int32>{0, 1, 2, 3, 4}));
  EXPECT_EQ(search->m_minDistanceSqr, kU2);
}

TEST_F(FindObjectsTest, APointExactlyAtTheRadiusIsNotFoundOneJustInsideIs) {
  const struct {
    double radius;
    std::size_t found;
  } cases[] = {{6 * kU, 5}, {6 * kU * (1 + 1e-12), 6}, {4 * kU, 4}, {4 * kU * (1 + 1e-12), 5},
               {kU, 0},     {kU * (1 + 1e-12), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius / kU));
    filter_ = QSharedPointer<RecordingFilter>::create();
    const auto search = Search("spots", c.radius, 2, 0);
    EXPECT_EQ(search->Find(false), c.found > 0);
    EXPECT_EQ(static_cast<std::size_t>(search->m_foundObjects.size()), c.found);
  }
}

TEST_F(FindObjectsTest, LimitOneKeepsTheNearestAndFetchesIconsOnlyWhenItChanges) {
  const auto search = Search("spots", 6 * kU, 2, 1);
  EXPECT_TRUE(search->Find(false));
  EXPECT_EQ(Features(*search), (std::vector<Int32>{4}));
  EXPECT_EQ(Distances(*search), (std::vector<double>{1}));
  // In tile order the nearest so far changes at features 0 (9), 1 (4) and
  // 4 (1); feature 2, as near as feature 1, and the farther 3 do not.
  EXPECT_EQ(search->iconsFetchedFor, (std::vector<Int32>{0, 1, 4}));
}

TEST_F(FindObjectsTest, LimitOneOfTwoEquallyNearKeepsTheFirstFound) {
  const auto search = Search("twins", 6 * kU, 2, 1);
  EXPECT_TRUE(search->Find(false));
  EXPECT_EQ(Features(*search), (std::vector<Int32>{0}));
  EXPECT_EQ(search->iconsFetchedFor, (std::vector<Int32>{0}));
}

TEST_F(FindObjectsTest, ALimitCollectsTheWholeFirstTileThenCutsToTheNearest) {
  const auto search = Search("spots", 6 * kU, 2, 3);
  EXPECT_TRUE(search->findResult());
  // The early stop is tested between tiles only: the tile's five are kept.
  EXPECT_EQ(search->m_foundObjects.size(), 5);
  search->sortResult();
  EXPECT_EQ(Distances(*search), (std::vector<double>{1, 4, 4}));
  EXPECT_EQ(Features(*search).front(), 4);
  // Find runs the same and ends at the same three.
  filter_ = QSharedPointer<RecordingFilter>::create();
  const auto again = Search("spots", 6 * kU, 2, 3);
  EXPECT_TRUE(again->Find(false));
  EXPECT_EQ(Distances(*again), (std::vector<double>{1, 4, 4}));
}

TEST_F(FindObjectsTest, AtTheLimitATileAsNearAsTheNearestIsSearchedAFartherOneEndsTheWalk) {
  // Tiles at squared distances 0, 256, 256 and 512; the nearest point of the
  // first tile lies at 256.
  const struct {
    int limit;
    std::vector<std::string> searched;
    std::vector<double> distances;
  } cases[] = {
      {1, {"(1,0,2)", "(1,1,2)", "(2,0,2)"}, {256}},
      {2, {"(1,0,2)", "(1,1,2)", "(2,0,2)"}, {256, 324}},
      {3, {"(1,0,2)", "(1,1,2)", "(2,0,2)"}, {256, 324, 324}},
      // Not reached: every tile within the radius is searched.
      {4, {"(1,0,2)", "(1,1,2)", "(2,0,2)", "(2,1,2)"}, {256, 324, 324}},
      {0, {"(1,0,2)", "(1,1,2)", "(2,0,2)", "(2,1,2)"}, {256, 324, 324}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    filter_ = QSharedPointer<RecordingFilter>::create();
    const auto search = Search("stops", 24 * kU, 2, c.limit);
    EXPECT_TRUE(search->Find(false));
    std::vector<std::string> searched = Texts(filter_->selected);
    ASSERT_FALSE(searched.empty());
    EXPECT_EQ(searched.front(), "(1,0,2)");
    // The two tiles as near as each other come in either order.
    std::sort(searched.begin(), searched.end());
    EXPECT_EQ(searched, c.searched);
    EXPECT_EQ(Distances(*search), c.distances);
  }
}

TEST_F(FindObjectsTest, ASourceTileReachedThroughSeveralFrameTilesIsSearchedOnce) {
  // The chart ends at level 1: the level-2 frame tiles (1, 0) and (1, 1) are
  // both drawn from (0, 0, 1), (2, 0) and (2, 1) from (1, 0, 1).
  const auto search = Search("coarse", 24 * kU, 2, 0);
  EXPECT_TRUE(search->Find(false));
  std::vector<std::string> searched = Texts(filter_->selected);
  std::sort(searched.begin(), searched.end());
  EXPECT_EQ(searched, (std::vector<std::string>{"(0,0,1)", "(1,0,1)"}));
  EXPECT_EQ(Distances(*search), (std::vector<double>{256, 324, 324}));
  // The filter hears the frame tile's level, the context the source tile's.
  ASSERT_EQ(filter_->filtered.size(), 2u);
  for (const RecordingFilter::Filtering& f : filter_->filtered) {
    EXPECT_EQ(f.level, 2);
    ASSERT_TRUE(f.context);
    EXPECT_EQ(f.context->m_level, 1);
    EXPECT_EQ(f.file, file_.data());
  }
  // Found objects name the source tile they were met in.
  for (const FoundObjectPtr& o : search->m_foundObjects) EXPECT_EQ(o->m_tileId.GetLevel(), 1);
}

TEST_F(FindObjectsTest, FilteredObjectsAreNotMeasured) {
  filter_->dropped = {4, 1};
  const auto search = Search("spots", 6 * kU, 2, 0);
  EXPECT_TRUE(search->Find(false));
  EXPECT_EQ(Distances(*search), (std::vector<double>{4, 9, 16}));
  EXPECT_EQ(Features(*search).front(), 2);
  EXPECT_EQ(filter_->measuredOn.size(), 5u);
  ASSERT_EQ(filter_->filtered.size(), 1u);
  EXPECT_EQ(filter_->filtered.front().candidates, 7u);
}

TEST_F(FindObjectsTest, NothingWithinTheRadiusFindsNothing) {
  const auto search = Search("spots", 0.5 * kU, 2, 0);
  EXPECT_FALSE(search->Find(true));
  EXPECT_TRUE(search->m_foundObjects.isEmpty());
  EXPECT_TRUE(search->iconsFetchedFor.empty());
}

TEST_F(FindObjectsTest, FindWithoutRefinementKeepsTheWalksTileAndNoRing) {
  const auto search = Search("spots", 6 * kU, 1, 0);
  EXPECT_TRUE(search->Find(false));
  ASSERT_EQ(search->m_foundObjects.size(), 5);
  for (const FoundObjectPtr& o : search->m_foundObjects) {
    EXPECT_EQ(Text(o->m_tileId), "(0,0,1)");
    EXPECT_EQ(o->m_ringIndex, -1);
    EXPECT_EQ(o->m_vertexIndex, 0);
    EXPECT_EQ(o->m_chainIndex, 3);
    EXPECT_EQ(o->m_layer, 0);
    EXPECT_EQ(o->m_duzFile.toStrongRef(), file_);
  }
}

TEST_F(FindObjectsTest, FindWithRefinementMovesEachObjectToTheDeepestTileAndKeepsItsDistance) {
  // The chart reaches level 3; objects met at the walk's level move there
  // with the refinement's indexes, and objects met at level 3 stay.
  const struct {
    int level;
    const char* tile;
    Int32 ring;
  } cases[] = {{1, "(3,1,3)", 7}, {2, "(3,1,3)", 7}, {3, "(3,1,3)", -1}, {0, "(3,1,3)", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    filter_ = QSharedPointer<RecordingFilter>::create();
    filter_->ring = 7;
    const auto plain = Search("spots", 6 * kU, c.level, 0);
    ASSERT_TRUE(plain->Find(false));
    filter_ = QSharedPointer<RecordingFilter>::create();
    const auto refined = Search("spots", 6 * kU, c.level, 0);
    ASSERT_TRUE(refined->Find(true));
    ASSERT_EQ(refined->m_foundObjects.size(), plain->m_foundObjects.size());
    std::map<Int32, FoundObjectPtr> before;
    for (const FoundObjectPtr& o : plain->m_foundObjects) before[o->VectorObject.m_objectStruct.FeatureId] = o;
    for (const FoundObjectPtr& o : refined->m_foundObjects) {
      const FoundObjectPtr& b = before.at(o->VectorObject.m_objectStruct.FeatureId);
      EXPECT_EQ(Text(o->m_tileId), c.tile);
      EXPECT_EQ(o->m_ringIndex, c.ring);
      EXPECT_EQ(o->m_distanceSqr, b->m_distanceSqr);
      EXPECT_EQ(o->m_location, b->m_location);
    }
    EXPECT_EQ(Distances(*refined), (std::vector<double>{1, 4, 4, 9, 16}));
  }
}

TEST_F(FindObjectsTest, TheRefinementMeasuresEachObjectOnlyOnTheDeepestTile) {
  const auto search = Search("spots", 6 * kU, 1, 0);
  ASSERT_TRUE(search->Find(true));
  // Five objects measured at the walk (seven candidates) and each refined on
  // the one deepest tile: its seven objects hold the feature once each.
  std::map<std::string, int> measures;
  for (const DuzTileId& id : filter_->measuredOn) ++measures[Text(id)];
  EXPECT_EQ(measures, (std::map<std::string, int>{{"(0,0,1)", 7}, {"(3,1,3)", 5}}));
}

TEST_F(FindObjectsTest, RenderAssetsOfAnotherPresentationAreAdaptedToTheChart) {
  const auto search = Search("spots", 6 * kU, 2, 0);
  const DuzFilePtr other = Open("twins");
  const DuzRenderAssetsPtr foreign = AssetsOf(other);
  foreign->m_settings->m_displayPixelsPerMeter = 4321;
  search->m_renderAssets = foreign;
  ASSERT_NE(foreign->m_presentation, file_->GetPresentation());
  EXPECT_TRUE(search->Find(false));
  ASSERT_EQ(filter_->filtered.size(), 1u);
  const RecordingFilter::Filtering& f = filter_->filtered.front();
  ASSERT_TRUE(f.renderAssets);
  EXPECT_NE(f.renderAssets, foreign);
  EXPECT_EQ(f.renderAssets->m_presentation, file_->GetPresentation());
  EXPECT_EQ(f.renderAssets->m_settings, foreign->m_settings);
  EXPECT_EQ(f.renderAssets->m_viewOptions, foreign->m_viewOptions);
  EXPECT_EQ(f.renderAssets->m_dpiImage.size(), foreign->m_dpiImage.size());
  EXPECT_EQ(f.context->m_presentation, file_->GetPresentation());
  EXPECT_EQ(f.context->m_viewOptions, foreign->m_viewOptions);
  EXPECT_EQ(f.context->m_settings, foreign->m_settings);
  // The chart's own render assets are used as they are.
  filter_ = QSharedPointer<RecordingFilter>::create();
  const auto own = Search("spots", 6 * kU, 2, 0);
  EXPECT_TRUE(own->Find(false));
  ASSERT_EQ(filter_->filtered.size(), 1u);
  EXPECT_EQ(filter_->filtered.front().renderAssets, assets_);
}

TEST_F(FindObjectsTest, ASearchWithoutRenderAssetsEndsWithTheContextsRefusal) {
  const auto search = Search("spots", 6 * kU, 2, 0);
  search->m_renderAssets.reset();
  EXPECT_EQ(duz_test::ThrownBy([&] { search->Find(false); }), "viewoptions cannot be null");
  EXPECT_TRUE(search->m_foundObjects.isEmpty());
}

TEST_F(FindObjectsTest, AtGivesTheFoundObjectsInOrder) {
  const auto search = Search("spots", 6 * kU, 2, 0);
  ASSERT_TRUE(search->Find(false));
  for (qsizetype i = 0; i < search->m_foundObjects.size(); ++i) {
    EXPECT_EQ(search->at(static_cast<std::size_t>(i)), search->m_foundObjects[i]);
  }
}

// ---- Sort order and icons ------------------------------------------------------------

TEST_F(FindObjectsTest, FoundObjectsByDistanceIsAStrictOrder) {
  const DuzVectorObject object = AnyObject();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double a;
    double b;
    bool less;
  } cases[] = {{1, 2, true},    {2, 1, false},   {2, 2, false},     {0, 0, false},
               {nan, 1, false}, {1, nan, false}, {nan, nan, false}, {-1, 0, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(foundObjectsByDistance(At(c.a, object), At(c.b, object)), c.less) << c.a << " " << c.b;
  }
}

TEST_F(FindObjectsTest, SortingWithANotANumberDistanceStaysInItsRange) {
  const DuzVectorObject object = AnyObject();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  WatchedSearch search(kCenter, kU, 2, 0, DuzFileWithBackgroundPtr(), filter_, 4, DuzRenderAssetsPtr());
  for (int i = 40; i > 0; --i) search.m_foundObjects.append(At(i % 7 == 0 ? nan : i, object));
  search.sortResult();
  ASSERT_EQ(search.m_foundObjects.size(), 4);
  for (const FoundObjectPtr& o : search.m_foundObjects) EXPECT_NE(o, nullptr);
}

TEST_F(FindObjectsTest, TheSortCutsOnlyAPositiveLimitBelowTheCount) {
  const DuzVectorObject object = AnyObject();
  const struct {
    int limit;
    std::vector<double> kept;
  } cases[] = {{0, {1, 2, 3}}, {2, {1, 2}}, {3, {1, 2, 3}}, {4, {1, 2, 3}}, {1, {1}}, {-1, {1, 2, 3}}};
  for (const auto& c : cases) {
    WatchedSearch search(kCenter, kU, 2, 0, DuzFileWithBackgroundPtr(), filter_, c.limit, DuzRenderAssetsPtr());
    for (const double d : {3.0, 1.0, 2.0}) search.m_foundObjects.append(At(d * kU2, object));
    search.sortResult();
    EXPECT_EQ(Distances(search), c.kept) << c.limit;
  }
}

// An item of the feature with the picture as its image (none when null).
DuzRenderItem Pictured(Int32 featureId, DuzQImagePtr picture, bool lightSector = false) {
  DuzRenderItem item(featureId, 0, DuzFeatureTypes_General);
  if (picture) {
    item.m_renderImageInfo = RenderImageInfoPtr::create();
    item.m_renderImageInfo->m_image = picture;
  }
  item.m_isLightSector = lightSector;
  return item;
}

DuzQImagePtr Picture(int width) { return DuzQImagePtr::create(width, 1, QImage::Format_ARGB32); }

TEST_F(FindObjectsTest, AnIconIsTheFirstOfTheFeaturesItemsThatHasOneLightSectorsPassedOver) {
  const DuzFilePtr file = Open("spots");
  const DuzRenderAssetsPtr assets = AssetsOf(file);
  const DuzQImagePtr sector = Picture(1), other = Picture(2), first = Picture(3), second = Picture(4);
  auto items = DuzRenderItemVectorPtr::create();
  items->push_back(Pictured(5, {}));
  items->push_back(Pictured(4, sector, true));
  items->push_back(Pictured(9, other));
  items->push_back(Pictured(4, {}));
  items->push_back(Pictured(4, first));
  items->push_back(Pictured(4, second));
  items->push_back(Pictured(6, sector, true));
  const struct {
    Int32 feature;
    DuzQImagePtr icon;
  } cases[] = {{4, first}, {9, other}, {5, {}}, {6, {}}, {7, {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(searchRenderItemsForFeatureId(items, c.feature, assets), c.icon) << c.feature;
  }
  EXPECT_EQ(searchRenderItemsForFeatureId(DuzRenderItemVectorPtr(), 4, assets), DuzQImagePtr());
  EXPECT_EQ(searchRenderItemsForFeatureId(DuzRenderItemVectorPtr::create(), 4, assets), DuzQImagePtr());
}

TEST_F(FindObjectsTest, AFeatureDrawnByInstructionsTakesItsIconFromTheTilesEncItems) {
  const auto search = Search("lights", 6 * kU, 2, 0);
  const DuzQuadTreeNodePtr node = file_->GetQuadTree()->getNode(DuzTileId(1, 0, 2), 0);
  ASSERT_TRUE(node);
  ASSERT_EQ(Text(node->getTileId()), "(1,0,2)");
  const DuzVectorTilePtr tile = DuzVectorTile::Create(
      node->getTileId(), 0, file_->m_pfileSource->GetBlock(node->getLayerOffset(0), DuzBlockId_ANY), file_, assets_, 0,
      true, DuzTileOptions_RenderItems);
  ASSERT_EQ(tile->m_objects.size(), 2u);
  const DuzVectorObject& spot = tile->m_objects[0];
  const DuzVectorObject& light = tile->m_objects[1];
  ASSERT_TRUE(spot.m_feature->getEncSymbology().empty());
  ASSERT_FALSE(light.m_feature->getEncSymbology().empty());

  const DuzQImagePtr spotPlain = Picture(1), spotEnc = Picture(2), lightPlain = Picture(3), lightEnc = Picture(4);
  if (!tile->m_renderItems) tile->m_renderItems = DuzRenderItemVectorPtr::create();
  tile->m_renderItems->clear();
  tile->m_renderItems->push_back(Pictured(0, spotPlain));
  tile->m_renderItems->push_back(Pictured(1, lightPlain));
  tile->m_encRenderItems = DuzRenderItemVectorPtr::create();
  tile->m_encRenderItems->push_back(Pictured(0, spotEnc));
  tile->m_encRenderItems->push_back(Pictured(1, lightEnc));
  EXPECT_EQ(search->IconOf(spot, tile), spotPlain);
  EXPECT_EQ(search->IconOf(light, tile), lightEnc);
  // Without an ENC item of its own the feature prepares its items and asks
  // them again; the plain items are not its.
  tile->m_encRenderItems->pop_back();
  EXPECT_EQ(search->IconOf(light, tile), DuzQImagePtr());
}

}  // namespace
}  // namespace duz_find_objects_test

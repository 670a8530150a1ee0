// The point query: its filter's selection, admission and distance test on
// tiles of our chart writer, the level and radius each query form searches
// with, what the query flags, category mask and feature types admit through
// the open-chart set, the result limit, and the class-wide default render
// assets (built from the set of the moment, released by every query, none
// for a set without charts).
//
// The query charts hold point features at known Web Mercator metres east of
// one centre, each named by its Name attribute; items are told apart by
// that name.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzQuery.h"
#include "tovrine/DuzVectorTile.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;
using duz_test::Q;

namespace duz_query_test {
namespace {

// The centre of every query chart, in Web Mercator metres.
constexpr double kCentreX = 1000000.0;
constexpr double kCentreY = 6000000.0;

const char* const kCharts = R"PY(
import duzgen
import tiles as TL

CX, CY = 1000000.0, 6000000.0
NAME = [{'name': 'Name', 'flags': 'Name'}]

def write(d):
    for n, data in duzgen.build(d).items():
        with open(os.path.join(out, n), 'wb') as f: f.write(data)

def at(east, north=0.0):
    return {'type': 'Point', 'crs': 'm', 'coordinates': [CX + east, CY + north]}

def chart(name, definitions, features, **more):
    # The layer chain names the base layer: the set walks the layers a chart names.
    d = {'name': name, 'family': 'card', 'levels': [0, 0], 'encoding': 'U32',
         'zorders': [{'name': 'Base', 'zorder': 0.0}],
         'definitions': [dict(df, attributes=NAME) for df in definitions],
         'features': [{'definition': df, 'values': {'Name': label}, 'geometry': g} for df, label, g in features]}
    d.update(more)
    write(d)

# Query flags of the definitions: 7 all three, 6 no chart information, 3 no
# cursor snap, 0 none. A depth sounding point is hidden while spot soundings
# are off. A line and an area run right over the centre.
chart('flags',
      [{'name': 'Plain', 'point': -1}, {'name': 'NoInfo', 'point': -1, 'query_flags': 6},
       {'name': 'NoSnap', 'point': -1, 'query_flags': 3}, {'name': 'NoFlags', 'point': -1, 'query_flags': 0},
       {'name': 'Sounding', 'type': 1, 'point': -1}, {'name': 'Cable', 'line': -1}, {'name': 'Zone', 'area': -1}],
      [('Plain', 'plain', at(1000)), ('NoInfo', 'noinfo', at(2000)), ('NoSnap', 'nosnap', at(3000)),
       ('NoFlags', 'noflags', at(4000)), ('Sounding', 'sounding', at(5000)),
       ('Cable', 'cable', {'type': 'LineString', 'crs': 'm', 'coordinates': [[CX - 800, CY - 100], [CX + 800, CY - 100]]}),
       ('Zone', 'zone', {'type': 'Polygon', 'crs': 'm', 'coordinates': [[[CX - 600, CY - 600], [CX + 600, CY - 600],
                                                                        [CX + 600, CY + 600], [CX - 600, CY + 600],
                                                                        [CX - 600, CY - 600]]]})])

# Display categories Rocks 1, Lights 2; find-nearest categories Buoys 1, Lights 2.
chart('categories',
      [{'name': 'Buoy', 'point': -1, 'find_nearest': ['Buoys'], 'categories': ['Lights']},
       {'name': 'Light', 'point': -1, 'find_nearest': ['Lights'], 'categories': ['Rocks']}],
      [('Buoy', 'buoy', at(1000)), ('Light', 'light', at(2000))],
      categories=['Rocks', 'Lights'], find_nearest_categories=['Buoys', 'Lights'])

chart('stations',
      [{'name': 'Plain', 'point': -1}, {'name': 'Tide', 'type': 7, 'point': -1},
       {'name': 'Current', 'type': 8, 'point': -1}, {'name': 'TideCurrent', 'type': 9, 'point': -1},
       {'name': 'Sounding', 'type': 1, 'point': -1}],
      [('Plain', 'plain', at(500)), ('Tide', 'tide', at(1000)), ('Sounding', 'sounding', at(1500)),
       ('Current', 'current', at(2000)), ('TideCurrent', 'tidecurrent', at(3000))])

# Shown from the level in the name; 'any' has no minimum level.
LEVELS = [0, 2, 3, 10, 11, 12, 13]
chart('levels', [{'name': 'Any', 'point': -1}] + [{'name': 'L%d' % m, 'point': -1, 'min_level': m} for m in LEVELS],
      [('Any', 'any', at(500))] + [('L%d' % m, 'l%d' % m, at(1000 * (i + 1))) for i, m in enumerate(LEVELS)])

# Two tiles of level 10 are 2 / 1024 root units = 78271.5 m.
chart('ring', [{'name': 'Plain', 'point': -1}, {'name': 'L10', 'point': -1, 'min_level': 10},
               {'name': 'L11', 'point': -1, 'min_level': 11}],
      [('L10', 'l10', at(1000)), ('L11', 'l11', at(1500)), ('Plain', 'inside', at(78000)),
       ('Plain', 'outside', at(78600))])

# Twelve points 1 km apart, listed farthest first.
chart('many', [{'name': 'Plain', 'point': -1}], [('Plain', 'p%02d' % k, at(1000 * k)) for k in range(12, 0, -1)])

# A point with three vertices (for the distance test's vertex index).
chart('multi', [{'name': 'Plain', 'point': -1}],
      [('Plain', 'multi', {'type': 'MultiPoint', 'crs': 'm', 'coordinates': [[CX + 3000, CY], [CX + 1000, CY],
                                                                             [CX, CY + 1200]]})])

# The filter's own tiles: one definition per feature, feature id = index.
T = ['', 'd0', 'd1', 'd2', 'd3']
# feature type, minimum level
DEFS = [(0, -1), (1, -1), (3, -1), (0, 4)]
defs = b''
for i, (t, level) in enumerate(DEFS):
    defs += R.feature_definition_header(name_index=T.index('d%d' % i), feature_type=t, point=-1, line=-1, area=-1,
                                        min_level=level, query_flags=7, zorder=1.0)
c = K.Chart(segment_size=1 << 22)
c.header_fields['TileSize'] = 256
c.add(3, R.dictionary_payload(T))
c.add(515, defs)
c.add(513, b''.join(R.feature_struct(k, 0) for k in range(len(DEFS))))
c.add(514, bytes(4))
save(c, 'objects.duz')
def point(f, at=(128.0, 128.0)):
    return TL.TileObject(f, R.POINT, [at])
line = TL.TileObject(0, R.LINE, [[(16.0, 16.0), (240.0, 16.0)]])
area = TL.TileObject(0, R.AREA, [[[(16.0, 16.0), (64.0, 16.0), (64.0, 64.0), (16.0, 16.0)]]])
sounding = TL.TileObject(1, R.SOUNDING, [(32.0, 32.0)], depths=[10000])
# General, sounding point, contour point (no query answers for it), a line,
# an area, a sounding, general shown from level 4, general again.
put('objects.bin', TL.encode_tile([point(0), point(1), point(2), line, area, sounding, point(3), point(0)], R.U16))
)PY";

// Root coordinates of Web Mercator metres.
QPointF Root(double x, double y) { return QPointF(x / WebMercator::ec + 0.5, 0.5 - y / WebMercator::ec); }

// Exact equality of both coordinates (QPointF's own == is fuzzy).
::testing::AssertionResult Exactly(QPointF got, QPointF want) {
  if (got.x() == want.x() && got.y() == want.y()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x() << ", " << got.y() << ") is not (" << want.x() << ", "
                                       << want.y() << ")";
}

class PointQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_.Open(kCharts);
  }
  static void TearDownTestSuite() { charts_.Close(); }
  // The class-wide default assets are a global: every test starts and ends
  // without them.
  void SetUp() override { DuzQuery::m_renderAssets.clear(); }
  void TearDown() override { DuzQuery::m_renderAssets.clear(); }

  static DuzFilePtr Open(const std::string& name) {
    return DuzFile::Create(DuzFileSourceFile::Create(Q(charts_->file(name + ".duz"))));
  }
  static DuzFileWithBackgroundPtr SetOf(const std::vector<std::string>& names) {
    const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
    for (const std::string& name : names) set->AddFile(Open(name));
    return set;
  }
  // Render assets of the set's last chart with spot soundings shown or not.
  static DuzRenderAssetsPtr Assets(const DuzFileWithBackgroundPtr& set, bool spotSoundings) {
    auto assets = DuzRenderAssetsPtr::create(set->GetPresentation(set->GetFileCount() - 1), set->GetDuzSettings(),
                                             QImage(1, 1, QImage::Format_RGB32));
    assets->m_viewOptions = DuzViewOptionsPtr::create();
    assets->m_viewOptions->SetSpotSounding(spotSoundings);
    return assets;
  }
  static DuzMMPointF Centre() { return DuzMMPointF{kCentreX, kCentreY}; }
  static DuzLocation CentreDegrees() { return DuzLocation{WebMercator::YToLat(kCentreY), WebMercator::XToLon(kCentreX)}; }

  static std::vector<std::string> Names(const DuzQueryItemsPtr& items) {
    std::vector<std::string> out;
    if (!items) return {"<null>"};
    for (const DuzQueryItem& item : *items) out.push_back(item.name.toStdString());
    return out;
  }

  // The filter's tile of the objects chart (level 0).
  static DuzVectorTilePtr ObjectsTile(const DuzFilePtr& file) {
    QFile f(Q(charts_->file("objects.bin")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const DuzBlockPtr block = DuzBlockPtr::create(f.readAll(), DuzBlockId_VectorTile, DuzBlockFlags_None, 0);
    return DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, block, file, true, DuzTileOptions_None);
  }

  inline static duz_test::SuiteCharts charts_;
};

// ---- The filter: selection --------------------------------------------------------------

TEST_F(PointQuery, OnlyQueryablePointObjectsShownAtTheLevelAreCandidates) {
  const DuzFilePtr file = Open("objects");
  const DuzVectorTilePtr tile = ObjectsTile(file);
  ASSERT_EQ(tile->m_objects.size(), 8U);
  DuzQuery::PointQueryFilter filter(DuzQueryFlags_All, 0, {});
  const auto ids = [](const std::vector<DuzVectorObject>& objects) {
    std::vector<Int32> out;
    for (const DuzVectorObject& o : objects) out.push_back(o.m_objectStruct.FeatureId);
    return out;
  };
  // The contour point, the line, the area and the sounding never; feature 3
  // from level 4 on.
  EXPECT_EQ(ids(filter.SelectObjects(tile, 0)), (std::vector<Int32>{0, 1, 0}));
  EXPECT_EQ(ids(filter.SelectObjects(tile, 3)), (std::vector<Int32>{0, 1, 0}));
  EXPECT_EQ(ids(filter.SelectObjects(tile, 4)), (std::vector<Int32>{0, 1, 3, 0}));
  EXPECT_TRUE(filter.SelectObjects(tile, -1).empty());
  EXPECT_TRUE(filter.SelectObjects(DuzVectorTilePtr(), 4).empty());
}

// ---- The filter: the distance test ------------------------------------------------------

// The point object of the objects tile, given the points.
DuzVectorObject PointObject(const DuzVectorTilePtr& tile, std::vector<QPointF> points) {
  DuzVectorObject object = tile->m_objects.front();
  object.m_geometry = DuzGeometryPtr(new DuzPointGeometry(DuzGeometryType_Point, std::move(points)));
  return object;
}

struct Measured {
  bool found;
  QPointF closest;
  double distanceSqr;
  Int32 vertex;
  Int32 chain;
  Int32 ring;
};

Measured Measure(const DuzVectorObject& object, DuzTileId tile, QPointF origin, double seed) {
  DuzQuery::PointQueryFilter filter(DuzQueryFlags_All, 0, {});
  Measured m{false, QPointF(-7, -7), seed, -5, -6, -8};
  m.found = filter.FindObjectDistance(TileIdPtr::create(tile), origin, object, m.closest, m.distanceSqr, m.vertex,
                                      m.chain, m.ring);
  return m;
}

TEST_F(PointQuery, TilePixelsBecomeRootCoordinatesOfTheTile) {
  const DuzFilePtr file = Open("objects");
  const DuzVectorTilePtr tile = ObjectsTile(file);
  const struct {
    DuzTileId tile;
    QPointF pixel;
    QPointF root;
  } cases[] = {
      {DuzTileId(0, 0, 0), QPointF(128, 128), QPointF(0.5, 0.5)},
      {DuzTileId(0, 0, 0), QPointF(0, 256), QPointF(0.0, 1.0)},
      {DuzTileId(3, 5, 3), QPointF(0, 0), QPointF(3.0 / 8, 5.0 / 8)},
      {DuzTileId(3, 5, 3), QPointF(256, 64), QPointF(4.0 / 8, 5.25 / 8)},
      {DuzTileId(-1, 0, 1), QPointF(128, 0), QPointF(-0.25, 0.0)},  // a world copy west
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile.ToString().toStdString());
    // From a far origin every point comes nearer than the seed.
    const Measured m = Measure(PointObject(tile, {c.pixel}), c.tile, QPointF(0.75, 0.125), 100.0);
    ASSERT_TRUE(m.found);
    EXPECT_TRUE(Exactly(m.closest, c.root));
    EXPECT_EQ(m.vertex, 0);
    EXPECT_EQ(m.distanceSqr, DuzQuery::distanceSqr(QPointF(0.75, 0.125), c.root));
  }
}

TEST_F(PointQuery, TheNearestVertexWinsAndOfEquallyNearOnesTheFirst) {
  const DuzFilePtr file = Open("objects");
  const DuzVectorTilePtr tile = ObjectsTile(file);
  // 1e-3 root units are 0.256 pixels of the level-0 tile: vertices at
  // squared distances 4e-6, 1e-6 and 1e-6 from the tile's centre.
  const QPointF origin(0.5, 0.5);
  const Measured m =
      Measure(PointObject(tile, {QPointF(128.512, 128), QPointF(128.256, 128), QPointF(128, 128.256)}),
              DuzTileId(0, 0, 0), origin, 1.0);
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.vertex, 1);
  EXPECT_NEAR(m.distanceSqr, 1e-6, 1e-10);
  EXPECT_TRUE(Exactly(m.closest, QPointF(static_cast<double>(128.256f * 0.00390625f), 0.5)));
  // The chain and ring indexes are never written.
  EXPECT_EQ(m.chain, -6);
  EXPECT_EQ(m.ring, -8);
}

TEST_F(PointQuery, AVertexExactlyAtTheSeedDistanceIsNotNearer) {
  const DuzFilePtr file = Open("objects");
  const DuzVectorTilePtr tile = ObjectsTile(file);
  const DuzVectorObject object = PointObject(tile, {QPointF(130, 127)});
  const QPointF origin(0.5, 0.5);
  const double d = Measure(object, DuzTileId(0, 0, 0), origin, 1.0).distanceSqr;
  ASSERT_GT(d, 0.0);
  EXPECT_FALSE(Measure(object, DuzTileId(0, 0, 0), origin, std::nextafter(d, 0.0)).found);
  const Measured on = Measure(object, DuzTileId(0, 0, 0), origin, d);
  EXPECT_FALSE(on.found);
  // Nothing is written when nothing came nearer.
  EXPECT_EQ(on.distanceSqr, d);
  EXPECT_TRUE(Exactly(on.closest, QPointF(-7, -7)));
  EXPECT_EQ(on.vertex, -5);
  const Measured beyond = Measure(object, DuzTileId(0, 0, 0), origin, std::nextafter(d, 1.0));
  EXPECT_TRUE(beyond.found);
  EXPECT_EQ(beyond.distanceSqr, d);
}

TEST_F(PointQuery, LinesAreasSoundingsAndEmptyPointsAreNeverNear) {
  const DuzFilePtr file = Open("objects");
  const DuzVectorTilePtr tile = ObjectsTile(file);
  std::vector<DuzVectorObject> objects;
  for (const DuzVectorObject& o : tile->m_objects) {
    if (o.m_geometry && o.m_geometry->Type() != DuzGeometryType_Point) objects.push_back(o);
  }
  ASSERT_EQ(objects.size(), 3U);  // the line, the area, the sounding
  objects.push_back(PointObject(tile, {}));
  // A geometry that says point but is no point geometry.
  DuzVectorObject virtualPoint = tile->m_objects.front();
  virtualPoint.m_geometry.reset();
  objects.push_back(virtualPoint);
  for (const DuzVectorObject& object : objects) {
    const Measured m = Measure(object, DuzTileId(0, 0, 0), QPointF(0.0625, 0.0625), 100.0);
    EXPECT_FALSE(m.found);
    EXPECT_EQ(m.distanceSqr, 100.0);
    EXPECT_TRUE(Exactly(m.closest, QPointF(-7, -7)));
    EXPECT_EQ(m.vertex, -5);
    EXPECT_EQ(m.chain, -6);
    EXPECT_EQ(m.ring, -8);
  }
}

TEST_F(PointQuery, TheSquaredDistanceTakesSinglePrecisionDifferences) {
  // 0.1 and 0.3 are not floats: the differences are those of their floats.
  const QPointF from(0.1, 0.3);
  const QPointF to(0.3, 0.1);
  const double dx = static_cast<double>(0.3f - 0.1f);
  const double dy = static_cast<double>(0.1f - 0.3f);
  EXPECT_EQ(DuzQuery::distanceSqr(from, to), dy * dy + dx * dx);
  EXPECT_NE(DuzQuery::distanceSqr(from, to), 0.08);
  EXPECT_EQ(DuzQuery::distanceSqr(to, from), DuzQuery::distanceSqr(from, to));
  EXPECT_EQ(DuzQuery::distanceSqr(from, from), 0.0);
}

// ---- The centre ----------------------------------------------------------------------

TEST_F(PointQuery, EveryFormOfTheCentreGivesTheSameSinglePrecisionRoot) {
  const DuzFileWithBackgroundPtr set = SetOf({});
  const QPointF root = Root(kCentreX, kCentreY);
  const QPointF rounded(static_cast<float>(root.x()), static_cast<float>(root.y()));
  ASSERT_NE(rounded.x(), root.x());  // the rounding is visible here
  const DuzLocation degrees = CentreDegrees();
  DuzQuery byMetres(0.01, 5, Centre(), 2, set, 3, DuzQueryFlags_ChartInfo, 0, {});
  DuzQuery byIntMetres(0.01, 5, DuzMMPoint{1000000, 6000000}, 2, set, 3, DuzQueryFlags_ChartInfo, 0, {});
  DuzQuery byLocation(0.01, 5, degrees, 2, set, 3, DuzQueryFlags_ChartInfo, 0, {});
  DuzQuery byDegrees(0.01, 5, degrees.lat, degrees.lon, 2, set, 3, DuzQueryFlags_ChartInfo, 0, {});
  DuzQuery byFilter(0.01, 5, degrees, 2, set, 3, DuzObjectFilterPtr());
  for (const DuzQuery* q : {&byMetres, &byIntMetres, &byLocation, &byDegrees, &byFilter}) {
    EXPECT_NEAR(q->m_centerRoot.x(), rounded.x(), 1e-15);
    EXPECT_NEAR(q->m_centerRoot.y(), rounded.y(), 1e-15);
    EXPECT_EQ(q->m_centerRootVertex.x(), q->m_centerRoot.x());
    EXPECT_EQ(q->m_centerRootVertex.y(), q->m_centerRoot.y());
    EXPECT_EQ(static_cast<double>(static_cast<float>(q->m_centerRoot.x())), q->m_centerRoot.x());
    EXPECT_EQ(q->m_radius, 0.01);
    EXPECT_EQ(q->m_radiusSqr, 0.01 * 0.01);
    EXPECT_EQ(q->m_minDistanceSqr, q->m_radiusSqr);
    EXPECT_EQ(q->m_level, 5);
    EXPECT_EQ(q->m_maxLevel, 5);
    EXPECT_EQ(q->m_layer, 2);
    EXPECT_EQ(q->m_resultItemsLimit, 3);
    EXPECT_EQ(q->m_duzFiles, set);
    EXPECT_TRUE(q->m_filter);
    EXPECT_FALSE(q->m_result);
  }
  // Metres are kept as given.
  EXPECT_EQ(byMetres.m_centerMM.x, kCentreX);
  EXPECT_EQ(byIntMetres.m_centerMM.y, kCentreY);
  // Longitudes are normalised: 360 degrees further east is the same place.
  DuzQuery wrapped(0.01, 5, degrees.lat, degrees.lon + 360.0, 2, set, 3, DuzQueryFlags_ChartInfo, 0, {});
  EXPECT_NEAR(wrapped.m_centerMM.x, byDegrees.m_centerMM.x, 1e-6);

  // The setters move the centre as the constructors place it.
  DuzQuery moved(0.01, 5, DuzMMPointF{0, 0}, 2, set, 3, DuzQueryFlags_ChartInfo, 0, {});
  EXPECT_TRUE(Exactly(moved.m_centerRoot, QPointF(0.5, 0.5)));
  moved.setCenterPoint(degrees);
  EXPECT_TRUE(Exactly(moved.m_centerRoot, byDegrees.m_centerRoot));
  moved.setCenterPoint(DuzMMPoint{0, 0});
  EXPECT_TRUE(Exactly(moved.m_centerRoot, QPointF(0.5, 0.5)));
  moved.setCenterPoint(Centre());
  EXPECT_TRUE(Exactly(moved.m_centerRoot, byMetres.m_centerRoot));
  moved.setCenterPoint(0.0, -90.0);
  EXPECT_TRUE(Exactly(moved.m_centerRoot, QPointF(0.25, 0.5)));
  moved.m_centerMM = DuzMMPointF{WebMercator::halfEC, -WebMercator::halfEC};
  moved.setCenterRoot();
  EXPECT_TRUE(Exactly(moved.m_centerRoot, QPointF(1.0, 1.0)));
  EXPECT_EQ(moved.m_centerRootVertex.x(), 1.0);
  EXPECT_EQ(moved.m_centerRootVertex.y(), 1.0);
}

TEST_F(PointQuery, TheFilterFormsAdmitWhatTheyAreGiven) {
  const DuzFileWithBackgroundPtr set = SetOf({});
  const DuzLocation degrees = CentreDegrees();
  DuzQuery own(0.01, 5, degrees, 0, set, 0, DuzQueryFlags_CursorSnap, 6U, {7, 9});
  const auto* filter = dynamic_cast<DuzQuery::PointQueryFilter*>(own.m_filter.data());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->m_queryFlags, DuzQueryFlags_CursorSnap);
  EXPECT_EQ(filter->m_categoryMask, 6U);
  EXPECT_EQ(filter->m_validFeatureTypes, (QSet<int>{7, 9}));

  // No filter: chart information, every category and type.
  DuzQuery byDefault(0.01, 5, degrees, 0, set, 0, DuzObjectFilterPtr());
  const auto* made = dynamic_cast<DuzQuery::PointQueryFilter*>(byDefault.m_filter.data());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_queryFlags, DuzQueryFlags_ChartInfo);
  EXPECT_EQ(made->m_categoryMask, 0U);
  EXPECT_TRUE(made->m_validFeatureTypes.isEmpty());

  const DuzObjectFilterPtr given(new DuzQuery::PointQueryFilter(DuzQueryFlags_None, 1U, {}));
  DuzQuery kept(0.01, 5, degrees, 0, set, 0, given);
  EXPECT_EQ(kept.m_filter, given);
}

// ---- Queries through the open-chart set ------------------------------------------------

TEST_F(PointQuery, FlagsDecideWhetherDefinitionsAndVisibilityAreAsked) {
  const DuzFileWithBackgroundPtr set = SetOf({"flags"});
  const DuzRenderAssetsPtr hiding = Assets(set, false);
  const DuzRenderAssetsPtr showing = Assets(set, true);
  DuzMMPointF centre = Centre();
  const struct {
    DuzQueryFlags flags;
    bool spotSoundings;
    std::vector<std::string> names;
  } cases[] = {
      // Neither the definitions' flags nor the visibility.
      {DuzQueryFlags_FindNearest, false, {"plain", "noinfo", "nosnap", "noflags", "sounding"}},
      // Only the visibility (the flags hold FindNearest).
      {DuzQueryFlags_All, false, {"plain", "noinfo", "nosnap", "noflags"}},
      {DuzQueryFlags_All, true, {"plain", "noinfo", "nosnap", "noflags", "sounding"}},
      // Definitions holding 4, shown.
      {DuzQueryFlags_CursorSnap, false, {"plain", "noinfo"}},
      {DuzQueryFlags_CursorSnap, true, {"plain", "noinfo", "sounding"}},
      // Definitions holding 1, shown.
      {DuzQueryFlags_ChartInfo, false, {"plain", "nosnap"}},
      {DuzQueryFlags_ChartInfo, true, {"plain", "nosnap", "sounding"}},
      {DuzQueryFlags_None, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags) * 10 + c.spotSoundings);
    // The line and the area over the centre are never among them.
    EXPECT_EQ(Names(set->Query(0.001, 12, centre, 0, 0, c.flags, 0, {}, c.spotSoundings ? showing : hiding)),
              c.names);
  }
}

TEST_F(PointQuery, TheCategoryMaskIsTestedAgainstFindNearestCategories) {
  const DuzFileWithBackgroundPtr set = SetOf({"categories"});
  DuzMMPointF centre = Centre();
  // The buoy is displayed as Lights (2) but found as Buoys (1); the light
  // the other way round.
  const struct {
    UInt32 mask;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"buoy", "light"}}, {1, {"buoy"}}, {2, {"light"}}, {3, {"buoy", "light"}}, {4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Names(set->Query(0.001, 12, centre, 0, 0, DuzQueryFlags_FindNearest, c.mask, {}, Assets(set, true))),
              c.names);
  }
}

TEST_F(PointQuery, FeatureTypesAndTheTideStationQueries) {
  const DuzFileWithBackgroundPtr set = SetOf({"stations"});
  DuzLocation location = CentreDegrees();
  const DuzRenderAssetsPtr assets = Assets(set, true);
  const std::vector<std::string> all = {"plain", "tide", "sounding", "current", "tidecurrent"};
  const std::vector<std::string> stations = {"tide", "current", "tidecurrent"};
  EXPECT_EQ(Names(set->Query(0.001, 12, location, 0, 0, DuzQueryFlags_FindNearest, 0, {}, assets)), all);
  EXPECT_EQ(Names(set->Query(0.001, 12, location, 0, 0, DuzQueryFlags_FindNearest, 0, {7, 8, 9}, assets)),
            stations);
  EXPECT_EQ(Names(set->Query(0.001, 12, location, 0, 0, DuzQueryFlags_FindNearest, 0, {1, 8}, assets)),
            (std::vector<std::string>{"sounding", "current"}));
  EXPECT_EQ(Names(set->QueryTideStations(0.001, 12, location, 0, 0, DuzQueryFlags_FindNearest, 0, assets)),
            stations);
  EXPECT_EQ(Names(set->QueryTideStations(0.001, location, 0, 0, DuzQueryFlags_FindNearest, 0, assets)), stations);
  // Their own limit and mask still apply.
  EXPECT_EQ(Names(set->QueryTideStations(0.001, 12, location, 0, 2, DuzQueryFlags_FindNearest, 0, assets)),
            (std::vector<std::string>{"tide", "current"}));
  EXPECT_EQ(Names(set->QueryTideStations(0.001, 12, location, 0, 0, DuzQueryFlags_FindNearest, 1, assets)),
            std::vector<std::string>{});
}

TEST_F(PointQuery, TheLevelDerivedFromTheRadiusDecidesWhatIsShown) {
  const DuzFileWithBackgroundPtr set = SetOf({"levels"});
  DuzLocation location = CentreDegrees();
  const DuzRenderAssetsPtr assets = Assets(set, true);
  // Radii that reach every point (8 km at most) from a few tiles; a radius
  // of a large part of the world walks its sub-tiles for minutes.
  const struct {
    double radius;
    int level;  // what 2.5 - log2(radius) truncates to
  } cases[] = {
      {1.0 / 256, 10}, {0.003, 10}, {0.001, 12}, {0.0009, 12}, {0.0005, 13},
  };
  const std::vector<std::pair<std::string, int>> shownFrom = {{"any", -1}, {"l0", 0},   {"l2", 2},   {"l3", 3},
                                                              {"l10", 10}, {"l11", 11}, {"l12", 12}, {"l13", 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    std::vector<std::string> expected;
    for (const auto& [name, from] : shownFrom) {
      if (from <= c.level) expected.push_back(name);
    }
    // By distance: any 500 m, then l0, l2, … 1 km apart.
    EXPECT_EQ(Names(DuzQuery::Query(c.radius, location, 0, set, 0, DuzQueryFlags_FindNearest, 0, {}, assets)),
              expected);
    // The level given explicitly answers the same.
    EXPECT_EQ(Names(DuzQuery::Query(c.radius, c.level, location, 0, set, 0, DuzQueryFlags_FindNearest, 0, {}, assets)),
              expected);
  }
  // A radius that is not a number reaches no tile; the list is not null.
  const DuzQueryItemsPtr items = DuzQuery::Query(std::numeric_limits<double>::quiet_NaN(), location, 0, set, 0,
                                                 DuzQueryFlags_FindNearest, 0, {}, assets);
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty());
}

// The rule alone, at the radii whose walk takes minutes: a radius of a large
// part of the world searches from a level above the root (nothing is shown
// there), none from a level below any tile.
TEST(PointQueryLevel, TheRadiusGivesTheLevel) {
  const struct {
    double radius;
    int level;
  } cases[] = {
      {0.001, 12}, {1.0, 2}, {16.0, -1}, {0.0, 32}, {-1.0, 32}, {std::numeric_limits<double>::quiet_NaN(), 32},
      // About the radius whose level is exactly 12, and truncation toward zero.
      {std::pow(2.0, -9.5), 12}, {std::pow(2.0, -9.5) * 1.0001, 11}, {std::pow(2.0, -9.5) * 0.9999, 12},
      {8.0, 0}, {std::pow(2.0, 3.5), -1}, {std::numeric_limits<double>::infinity(), INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(DuzQuery::LevelFromRadius(c.radius), c.level) << c.radius;
}

TEST_F(PointQuery, ATileRadiusIsCountedInTilesOfItsLevel) {
  const DuzFileWithBackgroundPtr set = SetOf({"ring"});
  DuzLocation location = CentreDegrees();
  const DuzRenderAssetsPtr assets = Assets(set, true);
  // 2 tiles of level 10 are 78271.5 m: 'inside' lies at 78000 m, 'outside'
  // at 78600 m; level 10 shows l10 and not l11.
  EXPECT_EQ(Names(set->Query(2, 10, location, 0, 0, DuzQueryFlags_FindNearest, 0, {}, assets)),
            (std::vector<std::string>{"l10", "inside"}));
  EXPECT_EQ(Names(DuzQuery::Query(2, 10, location, 0, set, 0, DuzQueryFlags_FindNearest, 0, {}, assets)),
            (std::vector<std::string>{"l10", "inside"}));
  // One tile of level 9 is the same radius.
  EXPECT_EQ(Names(set->Query(1, 9, location, 0, 0, DuzQueryFlags_FindNearest, 0, {}, assets)),
            (std::vector<std::string>{"inside"}));
  // A radius in root units (a double) 1 km beyond two tiles of level 10
  // reaches 'outside' too; the level still shows l10 and not l11.
  EXPECT_EQ(Names(set->Query(2.0 / 1024 + 1000.0 / WebMercator::ec, 10, location, 0, 0, DuzQueryFlags_FindNearest,
                             0, {}, assets)),
            (std::vector<std::string>{"l10", "inside", "outside"}));
}

TEST_F(PointQuery, TheResultLimitKeepsTheNearest) {
  const DuzFileWithBackgroundPtr set = SetOf({"many"});
  DuzMMPointF centre = Centre();
  const DuzRenderAssetsPtr assets = Assets(set, true);
  std::vector<std::string> all;
  for (int k = 1; k <= 12; ++k) all.push_back((k < 10 ? "p0" : "p") + std::to_string(k));
  const struct {
    int limit;
    std::size_t count;
  } cases[] = {{0, 12}, {1, 1}, {3, 3}, {10, 10}, {11, 11}, {12, 12}, {13, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const DuzQueryItemsPtr items = set->Query(0.001, 12, centre, 0, c.limit, DuzQueryFlags_All, 0, {}, assets);
    EXPECT_EQ(Names(items), std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.count)));
  }
}

TEST_F(PointQuery, AMultiPointIsFoundAtItsNearestVertex) {
  const DuzFileWithBackgroundPtr set = SetOf({"multi"});
  DuzMMPointF centre = Centre();
  const DuzQueryItemsPtr items = set->Query(0.001, 12, centre, 0, 0, DuzQueryFlags_All, 0, {}, Assets(set, true));
  ASSERT_EQ(Names(items), std::vector<std::string>{"multi"});
  // The vertices lie 3 km, 1 km and 1.2 km away: the second is reported.
  const DuzQueryItem& item = items->front();
  EXPECT_NEAR(item.longitude, WebMercator::XToLon(kCentreX + 1000.0), 1e-4);
  EXPECT_NEAR(item.latitude, WebMercator::YToLat(kCentreY), 1e-4);
}

TEST_F(PointQuery, TheRadiusIsARootDistanceAroundTheCentre) {
  const DuzFileWithBackgroundPtr set = SetOf({"many"});
  DuzMMPointF centre = Centre();
  const DuzRenderAssetsPtr assets = Assets(set, true);
  // p03 lies 3 km east; 1 m (4e-8 root units) is well above the points'
  // single precision there.
  const double k3 = 3000.0 / WebMercator::ec;
  const double step = 100.0 / WebMercator::ec;
  EXPECT_EQ(Names(set->Query(k3 + step, 12, centre, 0, 0, DuzQueryFlags_All, 0, {}, assets)).size(), 3U);
  EXPECT_EQ(Names(set->Query(k3 - step, 12, centre, 0, 0, DuzQueryFlags_All, 0, {}, assets)).size(), 2U);
  // From a centre 10 km west the points lie 11 km, 12 km, … away.
  DuzMMPointF west{kCentreX - 10000.0, kCentreY};
  EXPECT_EQ(Names(set->Query(11500.0 / WebMercator::ec, 12, west, 0, 0, DuzQueryFlags_All, 0, {}, assets)),
            (std::vector<std::string>{"p01"}));
  EXPECT_EQ(Names(set->Query(12500.0 / WebMercator::ec, 12, west, 0, 0, DuzQueryFlags_All, 0, {}, assets)),
            (std::vector<std::string>{"p01", "p02"}));
}

// ---- Result ----------------------------------------------------------------------------

TEST_F(PointQuery, ResultReusesItsVectorAndIsNeverNull) {
  const DuzFileWithBackgroundPtr set = SetOf({"many"});
  const DuzRenderAssetsPtr assets = Assets(set, true);
  DuzQuery query(0.001, 12, Centre(), 0, set, 2, DuzQueryFlags_All, 0, {});
  const DuzQueryItemsPtr first = query.Result(DuzQueryFlags_All, assets);
  EXPECT_EQ(Names(first), (std::vector<std::string>{"p01", "p02"}));
  query.m_resultItemsLimit = 1;
  const DuzQueryItemsPtr second = query.Result(DuzQueryFlags_All, assets);
  // The same vector, emptied and filled again: the earlier holder sees it.
  EXPECT_EQ(second, first);
  EXPECT_EQ(Names(first), std::vector<std::string>{"p01"});
  query.m_radius = 0.0;
  query.m_radiusSqr = 0.0;
  const DuzQueryItemsPtr none = query.Result(DuzQueryFlags_All, assets);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// ---- The default render assets ----------------------------------------------------------

TEST_F(PointQuery, DefaultAssetsComeFromTheLastChartAndTheSetsResolution) {
  const DuzFileWithBackgroundPtr set = SetOf({"flags", "categories"});
  const int standard = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
  for (const int pixelsPerMetre : {-1, 5000}) {
    SCOPED_TRACE(pixelsPerMetre);
    DuzQuery::m_renderAssets.clear();
    set->GetDuzSettings()->m_displayPixelsPerMeter = pixelsPerMetre;
    const DuzRenderAssetsPtr assets = DuzQuery::GetDefaultRenderAssets(set);
    ASSERT_TRUE(assets);
    EXPECT_EQ(assets, DuzQuery::m_renderAssets);
    EXPECT_EQ(assets->presentation(), set->GetPresentation(1));
    EXPECT_NE(assets->presentation(), set->GetPresentation(0));
    EXPECT_EQ(assets->settings(), set->GetDuzSettings());
    EXPECT_EQ(assets->getDpiImage().size(), QSize(1, 1));
    EXPECT_EQ(assets->getDpiImage().format(), QImage::Format_RGB32);
    const int expected = pixelsPerMetre == -1 ? standard : pixelsPerMetre;
    EXPECT_EQ(assets->getDpiImage().dotsPerMeterX(), expected);
    EXPECT_EQ(assets->getDpiImage().dotsPerMeterY(), expected);
    // Default display options.
    ASSERT_TRUE(assets->viewOptions());
    EXPECT_EQ(assets->viewOptions()->GetSpotSounding(), DuzViewOptions().GetSpotSounding());
    EXPECT_EQ(assets->viewOptions()->getDisplayCategories(), DuzViewOptions().getDisplayCategories());
    // Kept until a query ends: the argument is not read again.
    EXPECT_EQ(DuzQuery::GetDefaultRenderAssets(SetOf({"many"})), assets);
  }
  ASSERT_NE(standard, 5000);
}

TEST_F(PointQuery, EveryQueryEndsWithTheDefaultAssetsReleased) {
  const DuzFileWithBackgroundPtr set = SetOf({"many"});
  QWeakPointer<DuzRenderAssets> first = DuzQuery::GetDefaultRenderAssets(set).toWeakRef();
  ASSERT_TRUE(first.toStrongRef());
  DuzMMPointF centre = Centre();
  // Without assets of its own the set's query uses the kept ones.
  const DuzQueryItemsPtr items = set->Query(0.001, 12, centre, 0, 1, DuzQueryFlags_All, 0, {}, DuzRenderAssetsPtr());
  EXPECT_EQ(Names(items), std::vector<std::string>{"p01"});
  EXPECT_FALSE(DuzQuery::m_renderAssets);
  EXPECT_FALSE(first.toStrongRef());

  // A query with assets of its caller releases them too.
  const DuzRenderAssetsPtr kept = DuzQuery::GetDefaultRenderAssets(set);
  set->Query(0.001, 12, centre, 0, 1, DuzQueryFlags_All, 0, {}, Assets(set, true));
  EXPECT_FALSE(DuzQuery::m_renderAssets);
  EXPECT_NE(DuzQuery::GetDefaultRenderAssets(set), kept);

  // The next ones are built from the charts open then.
  DuzQuery::m_renderAssets.clear();
  { DuzQuery released(0.001, 12, Centre(), 0, set, 1, DuzQueryFlags_All, 0, {}); }
  set->AddFile(Open("flags"));
  const DuzRenderAssetsPtr later = DuzQuery::GetDefaultRenderAssets(set);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->presentation(), set->GetPresentation(1));
  { DuzQuery released(0.001, 12, Centre(), 0, set, 1, DuzQueryFlags_All, 0, {}); }
  EXPECT_FALSE(DuzQuery::m_renderAssets);
  // Its holder keeps it.
  EXPECT_EQ(later->presentation(), set->GetPresentation(1));
}

TEST_F(PointQuery, ASetWithoutChartsHasNoDefaultAssetsAndFindsNothing) {
  const DuzFileWithBackgroundPtr empty = SetOf({});
  EXPECT_FALSE(DuzQuery::GetDefaultRenderAssets(empty));
  EXPECT_FALSE(DuzQuery::GetDefaultRenderAssets(DuzFileWithBackgroundPtr()));
  EXPECT_FALSE(DuzQuery::m_renderAssets);
  DuzMMPointF centre = Centre();
  DuzLocation location = CentreDegrees();
  const std::vector<DuzQueryItemsPtr> results = {
      empty->Query(0.001, 12, centre, 0, 0, DuzQueryFlags_All, 0, {}, DuzRenderAssetsPtr()),
      empty->Query(0.001, 12, location, 0, 0, DuzQueryFlags_All, 0, {}, DuzRenderAssetsPtr()),
      empty->Query(2, 10, location, 0, 0, DuzQueryFlags_All, 0, {}, DuzRenderAssetsPtr()),
      empty->QueryTideStations(0.001, 12, location, 0, 0, DuzQueryFlags_All, 0, DuzRenderAssetsPtr()),
      empty->QueryTideStations(0.001, location, 0, 0, DuzQueryFlags_All, 0, DuzRenderAssetsPtr()),
      DuzQuery::Query(0.001, 12, location, 0, DuzFileWithBackgroundPtr(), 0, DuzObjectFilterPtr(),
                      DuzRenderAssetsPtr()),
  };
  for (const DuzQueryItemsPtr& items : results) {
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
  }
  // Render assets with an empty set search and find nothing.
  const DuzFileWithBackgroundPtr withCharts = SetOf({"many"});
  const DuzQueryItemsPtr searched =
      empty->Query(0.001, 12, centre, 0, 0, DuzQueryFlags_All, 0, {}, Assets(withCharts, true));
  ASSERT_TRUE(searched);
  EXPECT_TRUE(searched->empty());
}

}  // namespace
}  // namespace duz_query_test

// Picking the objects of a vector tile for a point query (by lists of
// geometry and feature types, and by geometry type and S-57 object class)
// and refining a found object to the nearest object of its feature. Tiles are
// payloads of our chart writer over a chart whose features each have a
// definition of their own; the distance measure is a filter of the test's own
// that measures in pixels of the tile and records its calls.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzObjectFilterInterface.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;

namespace duz_vector_tile_select_test {
namespace {

// Features 0 to 21 have a definition of that feature type, no S-52 record
// and no object class. The others:
enum Feature : int {
  kLevel4 = 22,          // general, minimum level 4
  kLights = 23,          // ENC (13) with an S-52 record, class LIGHTS
  kWrecks = 24,          // ENC (13) with an S-52 record, class WRECKS
  kLightsBare = 25,      // ENC (13), class LIGHTS, no S-52 record
  kGeneralS52 = 26,      // general (0) with an S-52 record, source id LIGHTS
  kEncPointLights = 27,  // ENC point (10) with an S-52 record, class LIGHTS
  kShoalcraftS52 = 28,   // shoalcraft contour (5) with an S-52 record, source id LIGHTS
};

const char* const kCharts = R"PY(
import tiles as TL
kLevel4, kLights, kWrecks, kLightsBare, kGeneralS52, kEncPointLights, kShoalcraftS52 = range(22, 29)
T = ['', 'LS(SOLD,1,CSTLN)'] + ['d%d' % i for i in range(29)]
# feature type, minimum level, S-52 records, source id
DEFS = [(t, -1, 0, 0xFFFF) for t in range(22)] + [
    (0, 4, 0, 0xFFFF), (13, -1, 1, 75), (13, -1, 1, 159), (13, -1, 0, 75), (0, -1, 1, 75), (10, -1, 1, 75),
    (5, -1, 1, 75)]
defs = b''
for i, (t, level, s52, source) in enumerate(DEFS):
    defs += R.feature_definition_header(name_index=T.index('d%d' % i), feature_type=t, point=-1, line=-1, area=-1,
                                        min_level=level, s52_count=s52, source_id=source, zorder=1.0)
    if s52:
        defs += R.s52_symbology(3, T.index('LS(SOLD,1,CSTLN)'))
c = K.Chart(segment_size=1 << 22)
c.header_fields['TileSize'] = 256
c.add(3, R.dictionary_payload(T))
c.add(515, defs)
c.add(513, b''.join(R.feature_struct(k, 0) for k in range(len(DEFS))))
c.add(514, bytes(4))
save(c, 'select.duz')

def point(f, at=(128.0, 128.0), hints=0):
    return TL.TileObject(f, R.POINT, [at], render_hints=hints)
def line(f, hints=0):
    return TL.TileObject(f, R.LINE, [[(16.0, 16.0), (240.0, 16.0)]], render_hints=hints)
def area(f, hints=0):
    return TL.TileObject(f, R.AREA, [[[(16.0, 16.0), (64.0, 16.0), (64.0, 64.0), (16.0, 16.0)]]],
                         render_hints=hints)
def sounding(f):
    return TL.TileObject(f, R.SOUNDING, [(32.0, 32.0)], depths=[10000])
def tile(name, objs):
    put(name, TL.encode_tile(objs, R.U16))

# One point of every feature type, feature id = type.
tile('types.bin', [point(t) for t in range(22)])
# Shown from: 3, 4, 4, 5 (0x40, no texts, is not a level bit), 0.
tile('levels.bin', [point(0, hints=3), point(kLevel4), point(kLevel4, hints=2), line(0, hints=0x45), line(3)])
tile('classes.bin', [point(kLights), point(kWrecks), point(kLightsBare), point(kGeneralS52),
                     point(kEncPointLights), point(kShoalcraftS52), point(0), line(kLights), line(5), line(3),
                     area(kLights), sounding(1)])
tile('mixed.bin', [point(0), line(3), area(2), sounding(1), line(0), point(3), point(0)])
tile('lines.bin', [point(0), line(3), line(kLights)])
# A point, then an area after it: the area is met second.
tile('area_late.bin', [point(0), area(0), point(0)])
tile('sounding.bin', [sounding(1)])
tile('area_deep.bin', [area(0, hints=3)])
# Feature 7 at pixels (100.9, 100), (100, 100.5), (100.3, 100), (100.6, 100);
# feature 8 right on (100, 100); feature 7 again as two points, the second
# at (100, 100.2); and feature 9 on the tile's top left corner.
tile('near.bin', [point(7, (100.9, 100.0)), point(7, (100.0, 100.5)), point(8, (100.0, 100.0)),
                  point(7, (100.3, 100.0)), point(7, (100.6, 100.0)),
                  TL.TileObject(7, R.POINT, [(150.0, 150.0), (100.0, 100.2)]), point(9, (0.0, 0.0))])
# The first object of feature 0 loses its geometry (type None).
p = bytearray(TL.encode_tile([point(0), point(0), line(0)], R.U16))
p[40 + 11] = 0
put('none.bin', bytes(p))
)PY";

class VectorTileSelectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_.Open(kCharts);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  void SetUp() override {
    file_ = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("select.duz"))));
    ASSERT_TRUE(file_);
  }

  DuzVectorTilePtr Load(const std::string& name, DuzTileId id = DuzTileId(0, 0, 0)) {
    QFile f(duz_test::Q(charts_->file(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const DuzBlockPtr block = DuzBlockPtr::create(f.readAll(), DuzBlockId_VectorTile, DuzBlockFlags_None, 0);
    return DuzVectorTile::Create(id, 0, block, file_, true, DuzTileOptions_None);
  }

  inline static duz_test::SuiteCharts charts_;
  DuzFilePtr file_;
};

// The feature ids of the objects, and whether each has a geometry of its
// own type ('p' point, 'l' line, 'a' area, 's' sounding, '-' none).
std::vector<Int32> Ids(const std::vector<DuzVectorObject>& objects) {
  std::vector<Int32> out;
  for (const DuzVectorObject& o : objects) out.push_back(o.m_objectStruct.FeatureId);
  return out;
}
char Kind(const DuzVectorObject& o) {
  if (!o.m_geometry) return '-';
  switch (o.m_geometry->Type()) {
    case DuzGeometryType_Point:
      return 'p';
    case DuzGeometryType_Line:
      return 'l';
    case DuzGeometryType_Area:
      return 'a';
    case DuzGeometryType_Sounding:
      return 's';
    default:
      return '?';
  }
}
std::string Kinds(const std::vector<DuzVectorObject>& objects) {
  std::string out;
  for (const DuzVectorObject& o : objects) out += Kind(o);
  return out;
}

// ---- Selection by lists --------------------------------------------------------------

TEST_F(VectorTileSelectTest, EmptyListsSelectEveryObjectInTileOrder) {
  const DuzVectorTilePtr tile = Load("mixed.bin");
  const std::vector<DuzVectorObject> all = tile->SelectObjects(0, std::vector<unsigned char>{}, std::vector<int>{});
  EXPECT_EQ(Ids(all), (std::vector<Int32>{0, 3, 2, 1, 0, 3, 0}));
  EXPECT_EQ(Kinds(all), "plaslpp");
  // Copies: the objects share the tile's geometries.
  ASSERT_EQ(all.size(), tile->m_objects.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].m_geometry, tile->m_objects[i].m_geometry);
}

TEST_F(VectorTileSelectTest, ListsAdmitOnlyTheirGeometryAndFeatureTypes) {
  const DuzVectorTilePtr tile = Load("mixed.bin");
  const struct {
    std::vector<unsigned char> geometry;
    std::vector<int> features;
    std::string kinds;
    std::vector<Int32> ids;
  } cases[] = {
      {{DuzGeometryType_Line}, {}, "ll", {3, 0}},
      {{DuzGeometryType_Point, DuzGeometryType_Area}, {}, "papp", {0, 2, 3, 0}},
      {{DuzGeometryType_Sounding}, {}, "s", {1}},
      {{}, {DuzFeatureTypes_DepthContour}, "lp", {3, 3}},
      {{}, {DuzFeatureTypes_General, DuzFeatureTypes_DepthArea}, "palp", {0, 2, 0, 0}},
      {{DuzGeometryType_Point}, {DuzFeatureTypes_DepthContour}, "p", {3}},
      {{DuzGeometryType_Line}, {DuzFeatureTypes_DepthSounding}, "", {}},
      {{}, {DuzFeatureTypes_TideStation}, "", {}},
      {{DuzGeometryType_VirtualPoint}, {}, "", {}},
  };
  for (const auto& c : cases) {
    const std::vector<DuzVectorObject> got = tile->SelectObjects(0, c.geometry, c.features);
    EXPECT_EQ(Kinds(got), c.kinds) << c.kinds;
    EXPECT_EQ(Ids(got), c.ids) << c.kinds;
  }
}

// Object k of levels.bin is shown from level kFrom[k].
constexpr int kFrom[] = {3, 4, 4, 5, 0};

TEST_F(VectorTileSelectTest, AnObjectIsSelectedOnlyFromItsLevelsOn) {
  const DuzVectorTilePtr tile = Load("levels.bin");
  ASSERT_EQ(tile->m_objects.size(), std::size(kFrom));
  for (int level = 0; level <= 6; ++level) {
    std::vector<Int32> expectedAll;
    std::vector<Int32> expectedPoints;
    std::vector<Int32> expectedLines;
    for (std::size_t k = 0; k < std::size(kFrom); ++k) {
      if (level < kFrom[k]) continue;
      const DuzVectorObject& o = tile->m_objects[k];
      expectedAll.push_back(o.m_objectStruct.FeatureId);
      (o.m_geometry->isPoint() ? expectedPoints : expectedLines).push_back(o.m_objectStruct.FeatureId);
    }
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_EQ(Ids(tile->SelectObjects(level, std::vector<unsigned char>{}, std::vector<int>{})), expectedAll);
    EXPECT_EQ(Ids(tile->SelectObjects(level, DuzGeometryType_Point, DuzEncObjl_None)), expectedPoints);
    EXPECT_EQ(Ids(tile->SelectObjects(level, DuzGeometryType_Line, DuzEncObjl_None)), expectedLines);
  }
  // The bounds themselves: level 2 shows only the unbounded line, level 5 all.
  EXPECT_EQ(Kinds(tile->SelectObjects(2, std::vector<unsigned char>{}, std::vector<int>{})), "l");
  EXPECT_EQ(Kinds(tile->SelectObjects(5, std::vector<unsigned char>{}, std::vector<int>{})), "pppll");
}

TEST_F(VectorTileSelectTest, AnObjectWithoutGeometryIsOnlyAnyTypesCandidate) {
  const DuzVectorTilePtr tile = Load("none.bin");
  ASSERT_EQ(Kinds(tile->m_objects), "-pl");
  EXPECT_EQ(Kinds(tile->SelectObjects(0, std::vector<unsigned char>{}, std::vector<int>{})), "-pl");
  EXPECT_EQ(Kinds(tile->SelectObjects(0, std::vector<unsigned char>{DuzGeometryType_Point}, std::vector<int>{})), "p");
  EXPECT_EQ(Kinds(tile->SelectObjects(0, DuzGeometryType_Point, DuzEncObjl_None)), "p");
  EXPECT_EQ(Kinds(tile->SelectObjects(0, DuzGeometryType_Line, DuzEncObjl_None)), "l");
}

// ---- Selection by object class -------------------------------------------------------

TEST_F(VectorTileSelectTest, AnyClassSelectsPointsOnlyOfTheQueryableFeatureTypes) {
  const DuzVectorTilePtr tile = Load("types.bin");
  ASSERT_EQ(tile->m_objects.size(), 22u);
  EXPECT_EQ(Ids(tile->SelectObjects(0, DuzGeometryType_Point, DuzEncObjl_None)),
            (std::vector<Int32>{DuzFeatureTypes_General, DuzFeatureTypes_DepthSounding, DuzFeatureTypes_TideStation,
                                DuzFeatureTypes_CurrentStation, DuzFeatureTypes_TideCurrentStation,
                                DuzFeatureTypes_ENC_Point, DuzFeatureTypes_ENC}));
  EXPECT_TRUE(tile->SelectObjects(0, DuzGeometryType_Line, DuzEncObjl_None).empty());
}

TEST_F(VectorTileSelectTest, AClassSelectsOnlyS52FeaturesOfThatClass) {
  const DuzVectorTilePtr tile = Load("classes.bin");
  const struct {
    DuzGeometryType type;
    DuzEncObjl objl;
    std::vector<Int32> ids;
  } cases[] = {
      // Plain features too; not the shoalcraft contour point (type 5).
      {DuzGeometryType_Point, DuzEncObjl_None, {kLights, kWrecks, kLightsBare, kGeneralS52, kEncPointLights, 0}},
      // Lines of any feature type.
      {DuzGeometryType_Line, DuzEncObjl_None, {kLights, 5, 3}},
      // Neither the ENC feature without an S-52 record, nor the plain ones
      // whose source id is the class, nor the shoalcraft contour point.
      {DuzGeometryType_Point, DuzEncObjl_LIGHTS, {kLights, kEncPointLights}},
      {DuzGeometryType_Point, DuzEncObjl_WRECKS, {kWrecks}},
      {DuzGeometryType_Line, DuzEncObjl_LIGHTS, {kLights}},
      {DuzGeometryType_Point, DuzEncObjl_DEPCNT, {}},
      // No area or sounding of the class WRECKS: nothing to refuse.
      {DuzGeometryType_Area, DuzEncObjl_WRECKS, {}},
      {DuzGeometryType_Sounding, DuzEncObjl_WRECKS, {}},
  };
  for (const auto& c : cases) {
    std::vector<DuzVectorObject> got;
    EXPECT_EQ(duz_test::KindThrownBy([&] { got = tile->SelectObjects(0, c.type, c.objl); }), "nothing")
        << int(c.type) << " " << c.objl;
    EXPECT_EQ(Ids(got), c.ids) << int(c.type) << " " << c.objl;
  }
}

TEST_F(VectorTileSelectTest, AreasAndSoundingsByClassAreRefusedAtTheirFirstMatch) {
  const std::string refused = "DuzNotImplementedException: Not implemented yet!";
  const struct {
    const char* tile;
    Int32 level;
    DuzGeometryType type;
    DuzEncObjl objl;
    bool refused;
  } cases[] = {
      {"classes.bin", 0, DuzGeometryType_Area, DuzEncObjl_None, true},
      {"classes.bin", 0, DuzGeometryType_Area, DuzEncObjl_LIGHTS, true},
      {"classes.bin", 0, DuzGeometryType_Sounding, DuzEncObjl_None, true},
      {"area_late.bin", 0, DuzGeometryType_Area, DuzEncObjl_None, true},
      {"sounding.bin", 0, DuzGeometryType_Sounding, DuzEncObjl_None, true},
      {"none.bin", 0, DuzGeometryType_None, DuzEncObjl_None, true},
      // Tiles without a matching object answer empty, without a line.
      {"lines.bin", 0, DuzGeometryType_Area, DuzEncObjl_None, false},
      {"mixed.bin", 0, DuzGeometryType_Area, DuzEncObjl_LIGHTS, false},
      {"lines.bin", 0, DuzGeometryType_Sounding, DuzEncObjl_None, false},
      {"levels.bin", 0, DuzGeometryType_None, DuzEncObjl_None, false},
      // The level is tested before the type: an area shown from level 3 is
      // met only from there.
      {"area_deep.bin", 2, DuzGeometryType_Area, DuzEncObjl_None, false},
      {"area_deep.bin", 3, DuzGeometryType_Area, DuzEncObjl_None, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tile) + " level " + std::to_string(c.level) + " type " + std::to_string(c.type));
    duz_test::QtMessages messages;
    const DuzVectorTilePtr tile = Load(c.tile);
    std::vector<DuzVectorObject> got{tile->m_objects.front()};
    EXPECT_EQ(duz_test::KindThrownBy([&] { got = tile->SelectObjects(c.level, c.type, c.objl); }),
              c.refused ? refused : "nothing");
    if (!c.refused) {
      EXPECT_TRUE(got.empty());
      EXPECT_TRUE(duz_test::QtMessages::Lines().empty());
      continue;
    }
    ASSERT_EQ(duz_test::QtMessages::Lines().size(), 1);
    const QString line = duz_test::QtMessages::Lines().front();
    EXPECT_TRUE(line.startsWith("SelectObjects Not Implemented.")) << line.toStdString();
    EXPECT_TRUE(line.contains("DuzVectorTileSelect.cpp")) << line.toStdString();
  }
}

// ---- Refining a location -------------------------------------------------------------

// The tile near.bin is loaded as: level 3, x 3, y 5. Its square in root
// coordinates is [3/8, 4/8] by [5/8, 6/8].
const DuzTileId kNearTile(3, 5, 3);
constexpr double kX0 = 3.0 / 8;
constexpr double kX1 = 4.0 / 8;
constexpr double kY0 = 5.0 / 8;
constexpr double kY1 = 6.0 / 8;

// Points compared exactly (QPointF's own comparison is fuzzy).
bool Same(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }

// A tile pixel of kNearTile in root coordinates.
QPointF Root(double px, double py) { return {(3 + px / 256) / 8, (5 + py / 256) / 8}; }

// Measures point objects in squared pixels of the tile it is given and
// records each call.
class PixelFilter : public DuzObjectFilterInterface {
 public:
  struct Call {
    TileIdPtr tileId;
    QPointF origin;
    Int32 featureId;
    double distanceIn;
    double distanceOut;
    bool hit;
    QPointF closestIn;
    QPointF closestOut;
  };

  std::vector<DuzVectorObject> SelectObjects(DuzVectorTilePtr tile, int level) override {
    return tile->SelectObjects(level, DuzGeometryType_Point, DuzEncObjl_None);
  }

  bool FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj, QPointF& closest,
                          double& distanceSqr, Int32& vertexIndexOut, Int32& chainIndexOut,
                          Int32& ringIndexOut) override {
    Call call{ptileId, origin, obj.m_objectStruct.FeatureId, distanceSqr, distanceSqr, false, closest, closest};
    const auto* points = dynamic_cast<const DuzPointGeometry*>(obj.m_geometry.data());
    const double n = std::ldexp(1.0, ptileId->GetLevel());
    const double pixels = 256 * n;
    for (std::size_t i = 0; points != nullptr && i < points->size(); ++i) {
      const QPointF p = points->at(static_cast<unsigned>(i));
      const QPointF root((ptileId->GetX() + p.x() / 256) / n, (ptileId->GetY() + p.y() / 256) / n);
      const double dx = (root.x() - origin.x()) * pixels;
      const double dy = (root.y() - origin.y()) * pixels;
      if (dx * dx + dy * dy >= distanceSqr) continue;
      distanceSqr = dx * dx + dy * dy;
      closest = root;
      vertexIndexOut = static_cast<Int32>(i);
      chainIndexOut = static_cast<Int32>(calls.size());
      ringIndexOut = obj.m_objectStruct.FeatureId;
      call.hit = true;
    }
    call.distanceOut = distanceSqr;
    call.closestOut = closest;
    calls.push_back(call);
    return call.hit;
  }

  // The search's own filtering; the tile never calls it.
  void FilterObjects(DuzFilePtr, std::vector<DuzVectorObject>&, int, DuzContextPtr, DuzRenderAssetsPtr) override {}

  std::vector<Call> calls;
};

struct Refinement {
  DuzVectorObject object;
  QPointF location;
  Int32 vertex = 42;
  Int32 chain = 43;
  Int32 ring = 44;
};

class RefineTest : public VectorTileSelectTest {
 protected:
  void SetUp() override {
    VectorTileSelectTest::SetUp();
    tile_ = Load("near.bin", kNearTile);
    ASSERT_EQ(Ids(tile_->m_objects), (std::vector<Int32>{7, 7, 8, 7, 7, 7, 9}));
    filter_ = QSharedPointer<PixelFilter>::create();
  }

  // Refines a copy of object `index` (with a transform of its own) at `location`.
  Refinement Start(std::size_t index, QPointF location) const {
    Refinement r{tile_->m_objects.at(index), location};
    r.object.m_transform = QTransform::fromTranslate(5, 5);
    return r;
  }
  bool Refine(Refinement& r, DuzObjectFilterPtr filter) const {
    return tile_->RefineObjectLocation(r.object, r.location, std::move(filter), r.vertex, r.chain, r.ring);
  }
  static void ExpectUntouched(const Refinement& r, const Refinement& before) {
    EXPECT_EQ(r.object.m_geometry, before.object.m_geometry);
    EXPECT_EQ(r.object.m_objectStruct.GeometryIndex, before.object.m_objectStruct.GeometryIndex);
    EXPECT_EQ(r.object.m_transform, before.object.m_transform);
    EXPECT_TRUE(Same(r.location, before.location));
    EXPECT_EQ(r.vertex, 42);
    EXPECT_EQ(r.chain, 43);
    EXPECT_EQ(r.ring, 44);
  }

  DuzVectorTilePtr tile_;
  QSharedPointer<PixelFilter> filter_;
};

TEST_F(RefineTest, TheLastOfSeveralNearerCandidatesOfTheFeatureWins) {
  const QPointF asked = Root(100, 100);
  Refinement r = Start(0, asked);
  ASSERT_TRUE(Refine(r, filter_));

  // Only feature 7, in tile order, each from the location asked about and
  // against the distance the previous one left.
  const std::vector<PixelFilter::Call>& calls = filter_->calls;
  ASSERT_EQ(calls.size(), 5u);
  const bool hits[] = {true, true, true, false, true};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(calls[i].featureId, 7);
    EXPECT_TRUE(Same(calls[i].origin, asked));
    EXPECT_EQ(calls[i].hit, hits[i]);
    EXPECT_EQ(calls[i].distanceIn, i == 0 ? 1.0 : calls[i - 1].distanceOut);
    ASSERT_TRUE(calls[i].tileId);
    EXPECT_EQ(*calls[i].tileId, kNearTile);
    // One shared copy of the tile's id for the whole refinement.
    EXPECT_EQ(calls[i].tileId, calls[0].tileId);
  }
  // The search starts from the closest point (0, 0); each call gets what
  // the one before left.
  EXPECT_TRUE(Same(calls[0].closestIn, QPointF(0, 0)));
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_TRUE(Same(calls[i].closestIn, calls[i - 1].closestOut));
  EXPECT_NE(calls[0].tileId.data(), &tile_->m_tileId);

  // The winner is the two-point object, by its second point.
  const DuzVectorObject& winner = tile_->m_objects[5];
  EXPECT_EQ(r.object.m_geometry, winner.m_geometry);
  EXPECT_EQ(r.object.m_feature, winner.m_feature);
  EXPECT_EQ(r.object.m_objectStruct.GeometryIndex, winner.m_objectStruct.GeometryIndex);
  EXPECT_EQ(r.object.m_objectStruct.Count, 2);
  EXPECT_TRUE(r.object.m_transform.isIdentity());
  EXPECT_TRUE(Same(r.location, calls[4].closestOut));
  // Within a hundredth of a pixel (the tile stores 16-bit vertices).
  EXPECT_NEAR(r.location.x(), Root(100, 100.2).x(), 0.01 / 2048);
  EXPECT_NEAR(r.location.y(), Root(100, 100.2).y(), 0.01 / 2048);
  EXPECT_EQ(r.vertex, 1);
  EXPECT_EQ(r.chain, 4);
  EXPECT_EQ(r.ring, 7);
}

TEST_F(RefineTest, NoCandidateNearerThanOneChangesNothing) {
  // More than a pixel from every point of feature 7.
  Refinement r = Start(0, Root(200, 40));
  const Refinement before = r;
  EXPECT_FALSE(Refine(r, filter_));
  EXPECT_EQ(filter_->calls.size(), 5u);
  for (const PixelFilter::Call& c : filter_->calls) EXPECT_EQ(c.distanceIn, 1.0);
  ExpectUntouched(r, before);

  // A feature with no object in the tile: nothing to measure.
  filter_->calls.clear();
  Refinement other = Start(0, Root(100, 100));
  other.object.m_objectStruct.FeatureId = 12;
  const Refinement otherBefore = other;
  EXPECT_FALSE(Refine(other, filter_));
  EXPECT_TRUE(filter_->calls.empty());
  ExpectUntouched(other, otherBefore);
  EXPECT_EQ(other.object.m_objectStruct.FeatureId, 12);
}

TEST_F(RefineTest, TheTilesBorderIsInsideAndAnythingBeyondItIsNot) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    QPointF at;
    bool inside;
  } cases[] = {
      {{kX0, kY0}, true},
      {{kX1, kY0}, true},
      {{kX0, kY1}, true},
      {{kX1, kY1}, true},
      {{std::nextafter(kX0, inf), 0.7}, true},
      {{std::nextafter(kX0, -inf), kY0}, false},
      {{std::nextafter(kX1, inf), kY0}, false},
      {{kX0, std::nextafter(kY0, -inf)}, false},
      {{kX0, std::nextafter(kY1, inf)}, false},
      {{std::nextafter(kX1, inf), std::nextafter(kY1, inf)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x()) + ", " + std::to_string(c.at.y()));
    filter_->calls.clear();
    // Feature 9 lies on the tile's top left corner.
    Refinement r = Start(6, c.at);
    const Refinement before = r;
    const bool found = Refine(r, filter_);
    EXPECT_EQ(filter_->calls.size(), c.inside ? 1u : 0u);
    if (!found) ExpectUntouched(r, before);
    EXPECT_EQ(found, Same(c.at, QPointF(kX0, kY0)));
  }
  Refinement corner = Start(6, {kX0, kY0});
  ASSERT_TRUE(Refine(corner, filter_));
  EXPECT_TRUE(Same(corner.location, QPointF(kX0, kY0)));
  EXPECT_EQ(corner.vertex, 0);
}

TEST_F(RefineTest, WithoutAFilterNothingIsMeasuredOrChanged) {
  Refinement r = Start(0, Root(100, 100));
  const Refinement before = r;
  EXPECT_FALSE(Refine(r, DuzObjectFilterPtr()));
  ExpectUntouched(r, before);
}

}  // namespace
}  // namespace duz_vector_tile_select_test

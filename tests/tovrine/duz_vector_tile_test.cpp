// The vector tile: creation and loading (z-order runs, filtered records,
// opaque and ENC blocks, the refusals), the chart's tile access, and drawing
// (whole, into a sub-tile, one z-order at a time, the passes over runs of one
// line definition, the settings that pass features over, the backgrounds and
// the debug displays). Tiles are payloads of our chart writer over a chart
// whose features each have a definition of their own; drawing is watched
// through geometries that record their calls.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;

namespace duz_vector_tile_test {
namespace {

// Definition k belongs to feature k; the tiles name features by these ids.
enum Feature : int {
  // The values are positions in the DEFS list of the script below, so the two must be changed
  // together. An entry inserted in the middle of one of them would give every later feature the
  // wrong z-order, type and categories.
  kZ1 = 0,            // z-order 1
  kZ2 = 1,            // z-order 2
  kZ3 = 2,            // z-order 3
  kZPoint1 = 3,       // z-order 0.1
  kSounding = 4,      // a depth sounding, z-order 5
  kContour = 5,       // a depth contour (drawn in pass 1), line definition 1
  kContourS52 = 6,    // the same with an S-52 record
  kCategorised = 7,   // category bit 1, line definition 0
  kBoundary = 8,      // an external boundary: shown only with the HD depth source
  kZ1Line1 = 9,       // z-order 1, line definition 1
};

// Object k of a tile is a horizontal line at y = 16 + 8k, from x = 16 to 240, and the objects keep
// the order of the id list, sorted or not: runs213.bin holds z-orders 2, 1, 3. The .bin files are
// bare payloads that the tests wrap in blocks themselves; they are not stored in tiles.duz, which
// gets no tile index. root63.bin is the u16.bin payload with its second byte set to 3, and
// truncated.bin is whole.bin without its last six bytes.
const char* const kCharts = R"PY(
import tiles as TL
T = ['', 'Ports'] + ['d%d' % i for i in range(10)] + ['LS(SOLD,1,CSTLN)']
# zorder, feature type, line definition, S-52 records, categories
DEFS = [(1.0, 0, 0, 0, 0), (2.0, 0, 0, 0, 0), (3.0, 0, 0, 0, 0), (0.1, 0, 0, 0, 0), (5.0, 1, 0, 0, 0),
        (1.0, 3, 1, 0, 0), (1.0, 3, 1, 1, 0), (1.0, 0, 0, 0, 1), (1.0, 19, 0, 0, 0), (1.0, 0, 1, 0, 0)]
defs = b''
for i, (z, t, line, s52, cats) in enumerate(DEFS):
    defs += R.feature_definition_header(name_index=T.index('d%d' % i), feature_type=t, point=-1, line=line,
                                        area=-1, s52_count=s52, categories=cats, zorder=z)
    if s52:
        defs += R.s52_symbology(3, T.index('LS(SOLD,1,CSTLN)'))
c = K.Chart(segment_size=1 << 22)
c.header_fields['TileSize'] = 256
c.add(3, R.dictionary_payload(T))
c.add(515, defs)
c.add(513, b''.join(R.feature_struct(k, 0) for k in range(len(DEFS))))
c.add(514, bytes(4))
c.add(517, R.categories_payload([T.index('Ports')]))
save(c, 'tiles.duz')

def tile(name, ids, encoding=R.U16):
    objs = [TL.TileObject(f, R.LINE, [[(16.0, 16.0 + 8 * k), (240.0, 16.0 + 8 * k)]]) for k, f in enumerate(ids)]
    payload = TL.encode_tile(objs, encoding)
    put(name, payload)
    return payload
tile('runs11223.bin', [0, 0, 1, 1, 2])
tile('runs213.bin', [1, 0, 2])
tile('single.bin', [2])
tile('empty.bin', [])
tile('filtered.bin', [4, 1, 2])
tile('z01.bin', [3])
tile('enc.bin', [5, 6])
tile('passes.bin', [0, 7])
tile('invisible.bin', [8, 0])
tile('definitions.bin', [0, 9])
p = bytearray(tile('u16.bin', [0, 1]))
p[1] = 3
put('root63.bin', bytes(p))
put('truncated.bin', tile('whole.bin', [0, 1])[:-6])
s = TL.encode_tile([TL.TileObject(4, R.SOUNDING, [(32.0, 32.0)], depths=[10000])], R.U16)
put('sounding.bin', s)
)PY";

// The files are written once for the whole suite and only read afterwards, while the chart is
// opened anew for each test, so nothing a test does to its features or presentation reaches the
// next one.
class VectorTileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();  // the tile-id display draws text
    charts_.Open(kCharts);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  void SetUp() override {
    // A tile refers to its chart through a weak pointer, so this member is what keeps the chart
    // alive while the tiles of a test are in use.
    file_ = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("tiles.duz"))));
    ASSERT_TRUE(file_);
  }

  // The function returns a value, so it can't use ASSERT. When the file can't be opened the test
  // is marked as failed but goes on with an empty array.
  static QByteArray Payload(const std::string& name) {
    QFile f(duz_test::Q(charts_->file(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
  }
  // The defaults make a plain vector tile block; a test passes another id or flags only where the
  // tile should take something from the block rather than from the payload.
  static DuzBlockPtr Block(const std::string& name, DuzBlockId id = DuzBlockId_VectorTile,
                           DuzBlockFlags flags = DuzBlockFlags_None) {
    return DuzBlockPtr::create(Payload(name), id, flags, 0);
  }

  // Render assets over the chart's presentation with their own view options
  // and settings.
  DuzRenderAssetsPtr Assets() {
    auto assets = DuzRenderAssetsPtr::create(file_->GetPresentation(), DuzSettingsPtr::create(), QImage());
    assets->SetViewOptions(DuzViewOptionsPtr::create());
    return assets;
  }

  // A null assets argument is replaced by fresh assets, so a tile made here has render assets in
  // any case. Tests that need a tile without them, or one whose creation throws, call
  // DuzVectorTile::Create directly.
  DuzVectorTilePtr Load(const std::string& name, DuzTileOptions options = DuzTileOptions_None,
                        DuzRenderAssetsPtr assets = {}, DuzTileId id = DuzTileId(0, 0, 0)) {
    if (!assets) assets = Assets();
    return DuzVectorTile::Create(id, 0, Block(name), file_, assets, 0, true, options);
  }

  inline static duz_test::SuiteCharts charts_;
  DuzFilePtr file_;
};

// The "nothing thrown" answer makes a missing exception show up as an ordinary string mismatch.
// Exceptions not derived from std::exception are not caught and end the test.
std::string ThrownBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "nothing thrown";
}

// A run as a half-open range of object indexes: {2.0, 2, 4} holds objects 2 and 3. The tile keeps
// iterators, which can't be written down in a table of expected values.
struct ZRun {
  double zOrder;
  long begin;
  long end;
  // Exact comparison of the doubles is intended: the z-orders are stored values, not results of
  // arithmetic, and a tolerance would hide the difference between 0.1 and 0.1f.
  bool operator==(const ZRun& o) const { return zOrder == o.zOrder && begin == o.begin && end == o.end; }
};

// The subtraction is valid only while the run iterators point into this tile's own m_objects, so
// anything that reallocates that vector after loading would break it.
std::vector<ZRun> Runs(const DuzVectorTile& tile) {
  std::vector<ZRun> out;
  for (const VectorTileZOrderTracker& r : tile.m_zOrders) {
    out.push_back({r.m_zOrder, r.m_begin - tile.m_objects.cbegin(), r.m_end - tile.m_objects.cbegin()});
  }
  return out;
}

// The order of the objects is kept, so a comparison checks the drawing order as well as which
// objects survived the load.
std::vector<Int32> FeatureIds(const std::vector<DuzVectorObject>& objects) {
  std::vector<Int32> out;
  for (const DuzVectorObject& o : objects) out.push_back(o.m_objectStruct.FeatureId);
  return out;
}

// ---- Loading -------------------------------------------------------------------------

TEST_F(VectorTileTest, ObjectsFormRunsOfRisingZOrder) {
  // A run opens only when an object's z-order is above that of the open run. Features 0, 0, 1, 1,
  // 2 have z-orders 1, 1, 2, 2, 3, which gives the ranges [0, 2), [2, 4) and [4, 5); in 2, 1, 3
  // the second object stays in the run of 2.
  const struct {
    const char* tile;
    std::vector<ZRun> runs;
  } cases[] = {
      {"runs11223.bin", {{1.0, 0, 2}, {2.0, 2, 4}, {3.0, 4, 5}}},
      // An object of lower z-order joins the open run.
      {"runs213.bin", {{2.0, 0, 2}, {3.0, 2, 3}}},
      {"single.bin", {{3.0, 0, 1}}},
      {"empty.bin", {}},
      // The run keeps the single-precision z-order, widened.
      {"z01.bin", {{static_cast<double>(0.1f), 0, 1}}},
  };
  for (const auto& c : cases) {
    const DuzVectorTilePtr tile = Load(c.tile);
    EXPECT_TRUE(tile->m_loaded) << c.tile;
    EXPECT_EQ(Runs(*tile), c.runs) << c.tile;
  }
}

TEST_F(VectorTileTest, AFilteredFirstRecordLeavesTheRunsToTheKeptObjects) {
  const DuzRenderAssetsPtr assets = Assets();
  // The view option alone drops nothing: the second load below uses the same assets without
  // DuzTileOptions_FilterObjects and keeps the sounding.
  assets->viewOptions()->SetSpotSounding(false);
  const DuzVectorTilePtr filtered = Load("filtered.bin", DuzTileOptions_FilterObjects, assets);
  EXPECT_EQ(FeatureIds(filtered->m_objects), (std::vector<Int32>{kZ2, kZ3}));
  // The dropped record has z-order 5, above both others. Had it opened a run before being dropped,
  // the kept objects would have joined it instead of forming runs of their own.
  EXPECT_EQ(Runs(*filtered), (std::vector<ZRun>{{2.0, 0, 1}, {3.0, 1, 2}}));

  // Unfiltered, the sounding of z-order 5 opens the only run.
  const DuzVectorTilePtr all = Load("filtered.bin", DuzTileOptions_None, assets);
  EXPECT_EQ(FeatureIds(all->m_objects), (std::vector<Int32>{kSounding, kZ2, kZ3}));
  EXPECT_EQ(Runs(*all), (std::vector<ZRun>{{5.0, 0, 3}}));
}

TEST_F(VectorTileTest, GetObjectsCopiesAllButTheTransformFormGivesNone) {
  const DuzVectorTilePtr tile = Load("runs11223.bin");
  EXPECT_EQ(FeatureIds(tile->GetObjects()), (std::vector<Int32>{kZ1, kZ1, kZ2, kZ2, kZ3}));
  EXPECT_TRUE(tile->GetObjects(QTransform::fromScale(2, 2)).empty());
  EXPECT_EQ(tile->getDecodeMSecs(), 0);
  EXPECT_FALSE(tile->isRaster());
}

TEST_F(VectorTileTest, ASecondLoadIsRefusedAndChangesNothing) {
  const DuzVectorTilePtr tile = Load("runs213.bin");
  EXPECT_EQ(ThrownBy([&] { tile->Load(DuzTileId(0, 0, 0), 0, Block("single.bin"), file_, DuzTileOptions_None); }),
            "Tile already loaded");
  // The refusal has to come before anything is cleared or appended, so the objects and runs are
  // still those of runs213.bin and not those of single.bin.
  EXPECT_EQ(FeatureIds(tile->m_objects), (std::vector<Int32>{kZ2, kZ1, kZ3}));
  EXPECT_EQ(Runs(*tile), (std::vector<ZRun>{{2.0, 0, 2}, {3.0, 2, 3}}));
}

TEST_F(VectorTileTest, AChartThatIsGoneIsRefused) {
  // The only strong reference ends with the inner scope, so the weak pointer has expired when the
  // tiles are created.
  DuzFileWeakPtr gone;
  {
    const DuzFilePtr file = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("tiles.duz"))));
    gone = file;
  }
  EXPECT_EQ(ThrownBy([&] { DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, Block("single.bin"), gone, true, 0); }),
            "file lost");
  // The form that takes no block looks for the chart as well, although it has no payload to read.
  EXPECT_EQ(ThrownBy([&] { DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, gone, 0, true); }), "file lost");
}

TEST_F(VectorTileTest, MalformedPayloadsAreRefusedBeforeAnyObject) {
  // A null block and an empty payload give the same message as a payload that was cut short, so a
  // caller can't tell these three apart by the text.
  const struct {
    DuzBlockPtr block;
    const char* message;
  } cases[] = {
      {Block("truncated.bin"), "Error decrypting Vector Tile Header"},
      {Block("root63.bin"), "Unsupported vertex encoding"},
      {DuzBlockPtr(), "Error decrypting Vector Tile Header"},
      {DuzBlockPtr::create(QByteArray(), DuzBlockId_VectorTile, DuzBlockFlags_None, 0),
       "Error decrypting Vector Tile Header"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThrownBy([&] { DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, c.block, file_, true, 0); }), c.message);
  }
  // The intact payloads they were made from load.
  EXPECT_EQ(Load("whole.bin")->m_objects.size(), 2u);
  EXPECT_EQ(Load("u16.bin")->m_objects.size(), 2u);
}

TEST_F(VectorTileTest, BlockFlagsMarkOpaqueAndEncTiles) {
  const DuzVectorTilePtr plain =
      DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, Block("empty.bin"), file_, true, DuzTileOptions_None);
  EXPECT_FALSE(plain->opaque());
  EXPECT_FALSE(plain->m_useEnc);
  // Both tiles have the same empty payload. The differences therefore come from the block: its id
  // says that the tile is ENC, its flag that it is opaque.
  const DuzVectorTilePtr marked = DuzVectorTile::Create(
      DuzTileId(0, 0, 0), 0, Block("empty.bin", DuzBlockId_EncTile, DuzBlockFlags_Opaque), file_, true, 0);
  EXPECT_TRUE(marked->opaque());
  EXPECT_TRUE(marked->m_useEnc);
}

TEST_F(VectorTileTest, LoadingTakesTheChartsTileSizeAndPixelOrigin) {
  // The offsets in the table are multiples of 256, so another tile size would make all of them
  // wrong; the test stops here in that case.
  ASSERT_EQ(file_->TileSize(), 256);
  const struct {
    DuzTileId id;
    int x;
    int y;
  } cases[] = {{DuzTileId(3, 5, 4), 768, 1280}, {DuzTileId(-13, 5, 4), 768, 1280}, {DuzTileId(0, 0, 0), 0, 0}};
  // Ids are given as x, y, level, and the origin is the tile position times the tile size: 3 * 256
  // = 768 and 5 * 256 = 1280. Level 4 is 16 tiles wide, so x = -13 is wrapped to -13 + 16 = 3 and
  // gets the same origin.
  for (const auto& c : cases) {
    const DuzVectorTilePtr tile = Load("single.bin", DuzTileOptions_None, {}, c.id);
    EXPECT_EQ(tile->m_tileSize, 256);
    ASSERT_TRUE(tile->m_tileRenderAssets);
    EXPECT_EQ(tile->m_tileRenderAssets->m_xOffset, c.x) << c.id.ToString().toStdString();
    EXPECT_EQ(tile->m_tileRenderAssets->m_yOffset, c.y);
    EXPECT_EQ(tile->m_tileRenderAssets->m_fudgeFactor, 1.0);
    EXPECT_EQ(tile->TileId(), c.id);
    EXPECT_TRUE(tile->m_presentation);
    EXPECT_TRUE(tile->m_duzSettings);
  }
}

TEST_F(VectorTileTest, WithoutRenderAssetsNoSoundingsAndEmptyItemLists) {
  // The option asks for render items, but this form of Create is given no render assets. The
  // object and its sounding geometry are loaded all the same.
  const DuzVectorTilePtr tile = DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, Block("sounding.bin"), file_, true,
                                                      DuzTileOptions_RenderItems);
  ASSERT_EQ(tile->m_objects.size(), 1u);
  ASSERT_TRUE(tile->m_objects[0].geometry());
  EXPECT_EQ(tile->m_objects[0].geometry()->Type(), DuzGeometryType_Sounding);
  // The lists exist even with nothing in them, so a caller can go through them without a null
  // check.
  ASSERT_TRUE(tile->GetRenderItems());
  EXPECT_TRUE(tile->GetRenderItems()->empty());
  ASSERT_TRUE(tile->GetEncRenderItems());
  EXPECT_TRUE(tile->GetEncRenderItems()->empty());
}

TEST_F(VectorTileTest, TheEmptyFormsLeaveTheTileUnloaded) {
  const DuzVectorTilePtr empty = DuzVectorTile::Create();
  EXPECT_FALSE(empty->m_loaded);
  // The weak reference to itself is set by the form without arguments too, not just by the forms
  // that load.
  EXPECT_EQ(empty->m_self.toStrongRef(), empty);
  EXPECT_EQ(empty->m_productFamily, DuzProductFamily_Test);

  const DuzVectorTilePtr unloaded = DuzVectorTile::Create(DuzTileId(1, 2, 3), 4, file_, 0, false);
  EXPECT_FALSE(unloaded->m_loaded);
  EXPECT_EQ(unloaded->m_layer, 4);
  EXPECT_EQ(unloaded->m_tileSize, 256);
  // Tile (1, 2) at 256 pixels a tile starts at (256, 512). The offsets depend on the id and the
  // chart's tile size, so they are there before any payload is.
  EXPECT_EQ(unloaded->m_tileRenderAssets->m_xOffset, 256);
  EXPECT_EQ(unloaded->m_tileRenderAssets->m_yOffset, 512);
  EXPECT_TRUE(unloaded->m_presentation);
  ASSERT_TRUE(unloaded->GetRenderItems());
  EXPECT_TRUE(unloaded->GetRenderItems()->empty());
  EXPECT_TRUE(unloaded->m_objects.empty());
}

// ---- Drawing -------------------------------------------------------------------------

// One call of a geometry's drawing.
struct DrawCall {
  // The index in the tile's m_objects, not the feature id; runs11223.bin, for one, has two objects
  // of feature 0.
  int object;
  int pass;
  double scaleFactor;
  // The painter's whole transform at the moment of the call, which lets a test map a point in tile
  // units to the image pixel it would land on.
  QTransform transform;
};

// A line geometry that records its drawing and answers `done` for a pass.
class RecordingGeometry : public DuzGeometryInterface {
 public:
  RecordingGeometry(int object, std::vector<DrawCall>* calls, bool doneAfterPass0)
      : object_(object), calls_(calls), doneAfterPass0_(doneAfterPass0) {}
  bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr, int pass) const override {
    calls_->push_back({object_, pass, scaleFactor, painter.transform()});
    // False asks for a further pass. Pass 0 answers false unless the constructor was told
    // otherwise, and later passes answer true, so an object asks for pass 1 at most.
    return pass > 0 || doneAfterPass0_;
  }
  // The ENC form leaves no record. A call that shows up in a test's list therefore came through
  // the form above.
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    return true;
  }
  DuzGeometryType Type() const override { return DuzGeometryType_Line; }
  bool isPoint() const override { return false; }
  bool isLine() const override { return true; }
  bool isArea() const override { return false; }
  // The position methods are there because the interface demands them; they report a geometry
  // without any render positions.
  DuzRenderPositionVectorPtr GetRenderPositions() override { return DuzRenderPositionVectorPtr::create(); }
  DuzRenderPosition GetRenderPosition(int) override { return {}; }
  int GetRenderPositionCount(bool) override { return 0; }

 private:
  int object_;
  // Not owned. The vector has to live as long as the tile is drawn, but it may be destroyed before
  // the tile, since this class doesn't touch it on destruction.
  std::vector<DrawCall>* calls_;
  bool doneAfterPass0_;
};

// Object k of the tile draws through a recording geometry as object k.
void Record(DuzVectorTile& tile, std::vector<DrawCall>* calls, bool doneAfterPass0 = false) {
  for (std::size_t k = 0; k < tile.m_objects.size(); ++k) {
    // The geometry is swapped after loading, so the z-order runs and the feature links still come
    // from the real payload and only the drawing is replaced.
    tile.m_objects[k].m_geometry = DuzGeometryPtr(new RecordingGeometry(static_cast<int>(k), calls, doneAfterPass0));
  }
}

// Drops the scale and the transform for the tests that care only about which objects were drawn,
// in which order and in which pass.
std::vector<std::pair<int, int>> ObjectsAndPasses(const std::vector<DrawCall>& calls) {
  std::vector<std::pair<int, int>> out;
  for (const DrawCall& c : calls) out.emplace_back(c.object, c.pass);
  return out;
}

QImage Canvas() {
  // The image is as large as a tile of the test chart, so under an identity transform one tile
  // unit is one pixel. White differs from the yellow background and from the colours of the test
  // pattern.
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

TEST_F(VectorTileTest, RenderZOrderFindsARunOnlyByItsSinglePrecisionZOrder) {
  const DuzVectorTilePtr tile = Load("z01.bin");
  std::vector<DrawCall> calls;
  Record(*tile, &calls);
  QImage image = Canvas();
  QPainter painter(&image);

  // The run's z-order is 0.1f widened to double, about 0.1000000015, and the search compares
  // exactly, so the double 0.1 misses it.
  tile->RenderZOrder(painter, 0, 1.0, 0.1, false, QTransform());
  EXPECT_TRUE(calls.empty()) << "0.1 as a double is no run's z-order";
  tile->RenderZOrder(painter, 0, 1.0, 2.0, false, QTransform());
  EXPECT_TRUE(calls.empty());

  // Callers should pass on the value they get from GetNextObjectZOrder rather than a literal: that
  // value is already widened from single precision and matches its run.
  const double next = tile->GetNextObjectZOrder(-100.0);
  EXPECT_EQ(next, static_cast<double>(0.1f));
  tile->RenderZOrder(painter, 0, 1.0, next, false, QTransform());
  EXPECT_FALSE(calls.empty());
  // At the highest z-order the argument comes back.
  EXPECT_EQ(tile->GetNextObjectZOrder(next), next);
}

TEST_F(VectorTileTest, NextZOrderWalksTheRunsUpward) {
  const DuzVectorTilePtr tile = Load("runs213.bin");
  std::vector<double> seen;
  // Above the highest run the function returns its argument, so the walk ends when the value stops
  // rising: -100 gives 2, 2 gives 3, and 3 gives 3 again.
  for (double z = tile->GetNextObjectZOrder(-100.0), previous = -100.0; z > previous;
       previous = z, z = tile->GetNextObjectZOrder(z)) {
    seen.push_back(z);
  }
  EXPECT_EQ(seen, (std::vector<double>{2.0, 3.0}));
  // The base answers from the objects: the z-order 1 object inside the first run counts there.
  EXPECT_EQ(tile->DuzBaseVectorTile::GetNextObjectZOrder(-100.0), 2.0);
  // The three answers fit a search in object order for the first z-order above the argument. The
  // objects have 2, 1, 3, so both -100 and 1.5 give 2, and 2 gives 3.
  EXPECT_EQ(tile->DuzBaseVectorTile::GetNextObjectZOrder(2.0), 3.0);
  EXPECT_EQ(tile->DuzBaseVectorTile::GetNextObjectZOrder(1.5), 2.0);
}

TEST_F(VectorTileTest, RenderZOrderDrawsOnlyThatRun) {
  const DuzVectorTilePtr tile = Load("runs11223.bin");
  std::vector<DrawCall> calls;
  // With geometries that are done after pass 0 each drawn object leaves a single call, so the list
  // of calls is the run itself: objects 2 and 3.
  Record(*tile, &calls, true);
  QImage image = Canvas();
  QPainter painter(&image);
  tile->RenderZOrder(painter, 0, 1.0, 2.0, false, QTransform::fromScale(0.5, 0.5));
  EXPECT_EQ(ObjectsAndPasses(calls), (std::vector<std::pair<int, int>>{{2, 0}, {3, 0}}));
  // The transform given is the painter's, and stays there.
  EXPECT_EQ(painter.transform(), QTransform::fromScale(0.5, 0.5));
}

TEST_F(VectorTileTest, DirectModeDrawsThroughTheGivenTransformInUnitsOfTheTile) {
  const DuzVectorTilePtr tile = Load("single.bin");
  std::vector<DrawCall> calls;
  Record(*tile, &calls, true);
  QImage image = Canvas();
  QPainter painter(&image);
  // The painter starts with a transform of its own to show that direct mode adds to it. The point
  // (256, 256) becomes (1, 1) in units of the tile, (128, 128) by the given scale, and (138, 148)
  // by this translation.
  painter.setTransform(QTransform::fromTranslate(10, 20));
  tile->RenderZOrder(painter, 0, 1.0, 3.0, true, QTransform::fromScale(128, 128));
  ASSERT_EQ(calls.size(), 1u);
  // 256 tile units are one unit of the given transform, then the painter's.
  EXPECT_EQ(calls[0].transform.map(QPointF(256, 256)), QPointF(138, 148));
}

TEST_F(VectorTileTest, RenderZOrderIntoATargetLeavesAMagnifiedTileOutInDirectMode) {
  const DuzVectorTilePtr tile = Load("single.bin");
  std::vector<DrawCall> calls;
  Record(*tile, &calls, true);
  QImage image = Canvas();
  QPainter painter(&image);
  const DuzTileId child(1, 0, 1);
  // The same child and the same scale of 2 are drawn further down without direct mode, so it is
  // the two together that leave the tile out.
  tile->RenderZOrder(painter, 1.0, 3.0, child, true, QTransform::fromScale(2, 2));
  EXPECT_TRUE(calls.empty());
  tile->RenderZOrder(painter, 1.0, 3.0, child, true, QTransform());
  ASSERT_EQ(calls.size(), 1u);
  // The target is one level finer than the tile, which halves the scale factor from 1.0 to 0.5.
  EXPECT_EQ(calls[0].scaleFactor, 0.5);
  calls.clear();
  tile->RenderZOrder(painter, 1.0, 3.0, child, false, QTransform::fromScale(2, 2));
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(VectorTileTest, RunsOfOneLineDefinitionGetTheirLaterPasses) {
  const struct {
    const char* tile;
    bool doneAfterPass0;
    // Pairs of object index and pass, in the order of the calls.
    std::vector<std::pair<int, int>> calls;
  } cases[] = {
      // Both objects need another pass: each drawn at once in pass 0, then
      // the run in passes 0 and 1.
      {"runs11223.bin", false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      // Done after pass 0: nothing more.
      {"runs11223.bin", true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // A new line definition finishes the run before it.
      {"definitions.bin", false, {{0, 0}, {0, 0}, {0, 1}, {1, 0}, {1, 0}, {1, 1}}},
  };
  for (const auto& c : cases) {
    const DuzVectorTilePtr tile = Load(c.tile);
    std::vector<DrawCall> calls;
    Record(*tile, &calls, c.doneAfterPass0);
    QImage image = Canvas();
    QPainter painter(&image);
    // The whole tile is given as one range, across its z-orders. The five objects of runs11223.bin
    // share line definition 0 and so go through the later passes together, although their z-orders
    // differ; in definitions.bin features 0 and 9 use definitions 0 and 1.
    tile->RenderObjectRange(painter, tile->m_objects.cbegin(), tile->m_objects.cend(), 0, 1.0);
    EXPECT_EQ(ObjectsAndPasses(calls), c.calls) << c.tile << " " << c.doneAfterPass0;
  }
}

TEST_F(VectorTileTest, HiddenAndInvisibleFeaturesStayOutOfTheLaterPasses) {
  const DuzRenderAssetsPtr assets = Assets();
  // Clearing the categories hides feature 7 of passes.bin, and leaving the HD source out hides
  // feature 8 of invisible.bin. The z-order 1 feature beside them has neither condition and
  // remains.
  assets->viewOptions()->setDisplayCategories(0);
  assets->viewOptions()->m_depthSources = DuzDepthSource_ENC;
  for (const char* name : {"passes.bin", "invisible.bin"}) {
    const DuzVectorTilePtr tile = Load(name, DuzTileOptions_None, assets);
    std::vector<DrawCall> calls;
    Record(*tile, &calls);
    QImage image = Canvas();
    QPainter painter(&image);
    tile->RenderObjectRange(painter, tile->m_objects.cbegin(), tile->m_objects.cend(), 0, 1.0);
    // The feature that stays is object 0 in passes.bin, with ids 0 and 7, and object 1 in
    // invisible.bin, with ids 8 and 0. Having it once before and once after the hidden one shows
    // that the position doesn't matter.
    const int shown = tile->m_objects[0].m_objectStruct.FeatureId == kZ1 ? 0 : 1;
    EXPECT_EQ(ObjectsAndPasses(calls), (std::vector<std::pair<int, int>>{{shown, 0}, {shown, 0}, {shown, 1}}))
        << name;
  }
  // Shown categories and the HD source let both through.
  const DuzRenderAssetsPtr open = Assets();
  open->viewOptions()->m_depthSources = DuzDepthSource_ENC | DuzDepthSource_HD;
  const DuzVectorTilePtr tile = Load("passes.bin", DuzTileOptions_None, open);
  std::vector<DrawCall> calls;
  // Done after pass 0, so each of the two objects that are let through appears just once.
  Record(*tile, &calls, true);
  QImage image = Canvas();
  QPainter painter(&image);
  tile->RenderObjectRange(painter, tile->m_objects.cbegin(), tile->m_objects.cend(), 0, 1.0);
  EXPECT_EQ(ObjectsAndPasses(calls), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
}

TEST_F(VectorTileTest, SettingsPassS52FeaturesAndTheOthersOver) {
  // Object 0 is a contour without S-52 records, object 1 one with; a
  // contour draws in pass 1 whenever it is drawn.
  const struct {
    bool renderEnc;
    bool renderScVector;
    std::vector<std::pair<int, int>> calls;
  } cases[] = {
      {true, true, {{0, 1}, {1, 1}}},
      {false, true, {{0, 1}}},
      {true, false, {{1, 1}}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    const DuzVectorTilePtr tile = Load("enc.bin");
    // The settings are replaced after loading, which works because they are looked at when
    // drawing; the tile gets its own object so that each case starts from the defaults.
    tile->m_duzSettings = DuzSettingsPtr::create();
    // This switch governs the features with S-52 records and the next one those without: with only
    // the first on, object 1 is drawn, with only the second, object 0.
    tile->m_duzSettings->m_renderEnc = c.renderEnc;
    tile->m_duzSettings->m_renderSCvector = c.renderScVector;
    std::vector<DrawCall> calls;
    Record(*tile, &calls);
    QImage image = Canvas();
    QPainter painter(&image);
    tile->RenderObjectRange(painter, tile->m_objects.cbegin(), tile->m_objects.cend(), 0, 1.0);
    EXPECT_EQ(ObjectsAndPasses(calls), c.calls) << c.renderEnc << c.renderScVector;
  }
}

TEST_F(VectorTileTest, RenderDrawsItsOwnIdAtTheScaleGivenAndAChildAtHalf) {
  const DuzVectorTilePtr tile = Load("single.bin");
  std::vector<DrawCall> calls;
  Record(*tile, &calls, true);
  QImage image = Canvas();
  QPainter painter(&image);  // the target's tile coordinates are the image's pixels

  // The target is the tile's own id, so nothing is scaled: the factor arrives as 3.0 and points
  // map to themselves.
  tile->Render(painter, 3.0, DuzTileId(0, 0, 0), false, true, false, QTransform());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].scaleFactor, 3.0);
  EXPECT_EQ(calls[0].transform.map(QPointF(256, 128)), QPointF(256, 128));

  calls.clear();
  tile->Render(painter, 3.0, DuzTileId(1, 0, 1), false, true, false, QTransform());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].scaleFactor, 1.5);
  // The east half of the tile, twice as large: its middle line is the
  // child's west edge, its east edge the child's.
  EXPECT_EQ(calls[0].transform.map(QPointF(128, 0)), QPointF(0, 0));
  // For this child x becomes 2x - 256 and y becomes 2y, so (256, 128) lands on (256, 256).
  EXPECT_EQ(calls[0].transform.map(QPointF(256, 128)), QPointF(256, 256));
  // The painter comes back as it was.
  EXPECT_EQ(painter.transform(), QTransform());

  // The tile's background covers the target.
  EXPECT_EQ(image.pixelColor(3, 3), QColor(255, 255, 0));
  EXPECT_EQ(image.pixelColor(252, 252), QColor(255, 255, 0));
}

TEST_F(VectorTileTest, ATargetOutsideTheTileIsRefusedWithNothingDrawn) {
  const DuzVectorTilePtr tile = Load("single.bin", DuzTileOptions_None, {}, DuzTileId(0, 0, 1));
  std::vector<DrawCall> calls;
  Record(*tile, &calls, true);
  QImage image = Canvas();
  QPainter painter(&image);
  // A transform other than the identity, so that a painter that was reset instead of left alone
  // would be noticed.
  painter.translate(3, 4);
  // In turn the tile's eastern neighbour, a child of that neighbour (2 and 1 halved give column 1,
  // row 0), and the tile's own parent. A target has to be at the tile's level or finer, and inside
  // it.
  for (const DuzTileId& target : {DuzTileId(1, 0, 1), DuzTileId(2, 1, 2), DuzTileId(0, 0, 0)}) {
    EXPECT_EQ(ThrownBy([&] { tile->Render(painter, 1.0, target, false, false, false, QTransform()); }),
              "Target tile is not a child of this tile!");
    EXPECT_EQ(ThrownBy([&] { tile->RenderZOrder(painter, 1.0, 3.0, target, false, QTransform()); }),
              "Target tile is not a child of this tile!");
  }
  EXPECT_TRUE(calls.empty());
  // The check comes before the painter is changed or the background is filled, so a caller that
  // catches the exception can go on with the same painter.
  EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
  painter.end();
  EXPECT_EQ(image, Canvas());
  // Its own quarter, and the same tile one world further, are targets.
  QPainter again(&image);
  // Column 1 and row 1 of level 2 halve to (0, 0) at level 1, which is this tile. In the next call
  // column 2 of level 1 wraps to 0, as that level is two tiles wide.
  tile->Render(again, 1.0, DuzTileId(1, 1, 2), false, true, false, QTransform());
  tile->Render(again, 1.0, DuzTileId(2, 0, 1), false, true, false, QTransform());
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(VectorTileTest, SubTileTransformsPlaceTheSourceInTheTarget) {
  const DuzVectorTilePtr tile = Load("single.bin");
  // A target n levels finer enlarges by 2^n and then moves by its position inside the source. For
  // the root and (3, 2, 2) the scale is 4, and (192, 128) becomes (768 - 3 * 256, 512 - 2 * 256) =
  // (0, 0). From source (1, 1, 1) the same target is the second column and first row of a doubled
  // tile, so (128, 0) maps to (0, 0).
  const struct {
    DuzTileId source;
    DuzTileId target;
    QPointF in;
    QPointF out;
  } cases[] = {
      {DuzTileId(0, 0, 0), DuzTileId(0, 0, 0), QPointF(17, 33), QPointF(17, 33)},
      {DuzTileId(0, 0, 0), DuzTileId(1, 0, 1), QPointF(128, 0), QPointF(0, 0)},
      {DuzTileId(0, 0, 0), DuzTileId(1, 1, 1), QPointF(256, 256), QPointF(256, 256)},
      {DuzTileId(1, 1, 1), DuzTileId(3, 2, 2), QPointF(128, 0), QPointF(0, 0)},
      {DuzTileId(0, 0, 0), DuzTileId(3, 2, 2), QPointF(192, 128), QPointF(0, 0)},
      // The source's other world copy lands on the same place.
      {DuzTileId(-1, 0, 0), DuzTileId(1, 0, 1), QPointF(128, 0), QPointF(0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tile->getSubTileTransform(QTransform(), c.source, c.target).map(c.in), c.out)
        << c.source.ToString().toStdString() << " " << c.target.ToString().toStdString();
  }
  // The form with one id takes the tile's own as the source. The given transform comes last: (128,
  // 0) goes to (0, 0) and then to (5, 0). Applied first, the shift would be doubled to 10.
  tile->m_tileId = DuzTileId(1, 1, 1);
  EXPECT_EQ(tile->getSubTileTransform(QTransform::fromTranslate(5, 0), DuzTileId(3, 2, 2)).map(QPointF(128, 0)),
            QPointF(5, 0));
}

TEST_F(VectorTileTest, BackgroundsFillTheTile) {
  const DuzVectorTilePtr tile = Load("empty.bin");
  // The chart's presentation has no background brush: yellow.
  QImage image = Canvas();
  {
    QPainter painter(&image);
    // The background functions fill the unit square, so the painter has to be scaled by the tile
    // size before they are called.
    painter.scale(256, 256);
    tile->renderBackground(painter, 1.0);
  }
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 0));
  EXPECT_EQ(image.pixelColor(255, 255), QColor(255, 255, 0));

  // The colours follow the parity of level and position: blue for even levels and red for odd
  // ones, with 64 where x + y is even and 128 where it is odd. The last case has a negative sum:
  // in C++ -1 % 2 is -1, so a comparison with 1 would take it for even.
  const struct {
    DuzTileId id;
    QColor colour;
  } cases[] = {
      {DuzTileId(0, 0, 0), QColor(64, 64, 255)},   {DuzTileId(1, 0, 2), QColor(128, 128, 255)},
      {DuzTileId(1, 1, 1), QColor(255, 64, 64)},   {DuzTileId(0, 1, 1), QColor(255, 128, 128)},
      {DuzTileId(-1, 0, 1), QColor(255, 128, 128)},
  };
  for (const auto& c : cases) {
    tile->m_tileId = c.id;
    QImage pattern = Canvas();
    {
      QPainter painter(&pattern);
      painter.scale(256, 256);
      tile->renderBackgroundTestPattern(painter, 1.0);
    }
    EXPECT_EQ(pattern.pixelColor(128, 128), c.colour) << c.id.ToString().toStdString();
    // The pattern has a black outline, seen here in the middle of the left edge.
    EXPECT_EQ(pattern.pixelColor(0, 128), QColor(Qt::black));
  }
}

TEST_F(VectorTileTest, TheZOrderIsKeptInSinglePrecision) {
  const DuzVectorTilePtr tile = Load("single.bin");
  EXPECT_EQ(tile->GetZOrder(), 0.0);
  // Single precision matches the z-orders of the runs, which are compared exactly; keeping the
  // double here would make 0.1 differ from a run's 0.1f.
  tile->SetZOrder(0.1);
  EXPECT_EQ(tile->GetZOrder(), static_cast<double>(0.1f));
  tile->SetNextObjectZOrder(2.3);
  EXPECT_EQ(tile->m_currentObjectZOrder, static_cast<double>(2.3f));
}

TEST_F(VectorTileTest, TheBoundaryAndTheTestPatternCoverTheTile) {
  const DuzVectorTilePtr tile = Load("empty.bin", DuzTileOptions_None, {}, DuzTileId(0, 0, 1));
  tile->m_duzSettings = DuzSettingsPtr::create();
  // Each call draws on a fresh canvas, so the three images can be compared without one showing
  // through the next. The settings are read again at every call.
  const auto draw = [&](bool debug) {
    QImage image = Canvas();
    QPainter painter(&image);
    tile->Render(painter, 1, 1.0, debug, true, false, QTransform());
    return image;
  };
  QImage plain = draw(false);
  // Taken before the boundary pen is switched on: the edge has the background's colour, so the
  // green found there later comes from the pen.
  EXPECT_EQ(plain.pixelColor(0, 128), QColor(255, 255, 0));
  QImage pattern = draw(true);
  // Tile (0, 0) of level 1 is on an odd level with an even sum of x and y, hence the darker red.
  EXPECT_EQ(pattern.pixelColor(128, 128), QColor(255, 64, 64));
  EXPECT_EQ(pattern.pixelColor(250, 250), QColor(255, 64, 64));

  tile->m_duzSettings->m_drawBoundaryPen = true;
  tile->m_duzSettings->m_boundaryPenColor = QColor(0, 200, 0);
  tile->m_duzSettings->m_boundaryPenThickness = 2.0f;
  QImage outlined = draw(false);
  EXPECT_EQ(outlined.pixelColor(0, 128), QColor(0, 200, 0));
  EXPECT_EQ(outlined.pixelColor(128, 0), QColor(0, 200, 0));
  EXPECT_EQ(outlined.pixelColor(255, 128), QColor(0, 200, 0));
  // The boundary is an outline only and leaves the background in the middle as it was.
  EXPECT_EQ(outlined.pixelColor(128, 128), QColor(255, 255, 0));
}

TEST_F(VectorTileTest, ContourLabelsFollowTheirFeatureFromTheirLevel) {
  const DuzVectorTilePtr tile = Load("enc.bin");
  std::vector<DrawCall> calls;
  // The recording geometries paint nothing and RenderObjectRange fills no background, so the only
  // thing that can colour the white canvas is the label.
  Record(*tile, &calls, true);
  auto info = RenderImageInfoPtr::create();
  info->m_width = 8;
  info->m_height = 8;
  // The offset of minus half the size centres the 8 by 8 image on its position.
  info->m_x = -4;
  info->m_y = -4;
  info->m_image = DuzQImagePtr::create(8, 8, QImage::Format_ARGB32);
  info->m_image->fill(QColor(200, 0, 0));
  DuzRenderItem label(kContour, 1.0, DuzFeatureTypes_DepthContour, file_, info, 0);
  // Positions are fractions of the tile: (0.25, 0.75) of 256 is pixel (64, 192), the one looked at
  // below. The centred image covers it with a few pixels to spare on each side.
  label.m_positions = DuzRenderPositionVectorPtr::create(1, DuzRenderPosition{DuzTilePointF{0.25, 0.75}, 0.0f});
  label.m_minLevel = 3;
  // The labels are kept by feature id and are drawn along with the objects of that feature, so the
  // key has to be that of a feature in enc.bin.
  tile->m_contourLabelRenderItems[kContour] = {label};
  for (int level : {2, 3}) {
    QImage image = Canvas();
    QPainter painter(&image);
    tile->RenderObjectRange(painter, tile->m_objects.cbegin(), tile->m_objects.cend(), level, 1.0);
    painter.end();
    // The minimum level is inclusive: with 3 the label is absent at level 2 and present at level
    // 3.
    EXPECT_EQ(image.pixelColor(64, 192), level >= 3 ? QColor(200, 0, 0) : QColor(Qt::white)) << level;
  }
}

// The image of the tile-id display as the test draws it itself.
QImage Expected(const QString& text, const QString& extra, QColor colour) {
  QImage image = Canvas();
  QPainter painter(&image);
  // The images are compared whole, so font, size, weight, pen and positions must all agree with
  // those of displayTileInfo; a change there has to be repeated here.
  QFont font(QStringLiteral("Arial"), 9);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QPen(QBrush(colour), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // The metrics are taken for the image, whose resolution decides the height of the text. The
  // first baseline is one line height down and the second two, both a quarter of a height from the
  // left.
  const qreal h = QFontMetricsF(font, &image).height();
  painter.drawText(QPointF(h / 4, h), text);
  // A null string, not just an empty one, means that there is no second line.
  if (!extra.isNull()) painter.drawText(QPointF(h / 4, 2 * h), extra);
  return image;
}

TEST_F(VectorTileTest, TileInfoShowsTheIdAndLoadTimesWhenTheSettingsAskForThem) {
  const DuzVectorTilePtr tile = Load("empty.bin");
  tile->m_duzSettings = DuzSettingsPtr::create();
  const auto draw = [&](const DuzTileId& target, bool hide) {
    QImage image = Canvas();
    QPainter painter(&image);
    // The painter is scaled to the unit square, yet the expected image is drawn without scaling:
    // the text must come out in pixels whatever scale the painter has.
    painter.scale(256, 256);
    tile->displayTileInfo(painter, 1.0, target, hide);
    return image;
  };
  const DuzTileId child(1, 0, 1);
  // This family gets no mark after the id; the chart card family at the end of the test gets an
  // asterisk.
  tile->m_productFamily = DuzProductFamily_InternalBaseMap;
  EXPECT_EQ(draw(child, false), Canvas()) << "off in the settings";

  tile->m_duzSettings->m_displayTileId = true;
  EXPECT_EQ(draw(child, true), Canvas()) << "hidden by the caller";
  // The text names the target being drawn, not the tile that supplies the data. It is blue when
  // the two differ and black when the tile draws its own id.
  EXPECT_EQ(draw(child, false), Expected(child.ToString(), QString(), Qt::blue));
  EXPECT_EQ(draw(DuzTileId(0, 0, 0), false), Expected(DuzTileId(0, 0, 0).ToString(), QString(), Qt::black));

  tile->m_duzSettings->m_displayRenderTime = true;
  EXPECT_EQ(draw(child, false), Expected(child.ToString(), "Load: 0 ms + 0 ms", Qt::blue));

  tile->m_productFamily = DuzProductFamily_ChartCard;
  EXPECT_EQ(draw(child, false), Expected(child.ToString() + "*", "Load: 0 ms + 0 ms", Qt::blue));
}

TEST_F(VectorTileTest, AnUnloadedTileDrawsOnlyItsBackground) {
  const DuzVectorTilePtr tile = DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, file_, 0, true);
  QImage image = Canvas();
  QPainter painter(&image);
  tile->Render(painter, 1.0, DuzTileId(1, 1, 1), false, false, false, QTransform());
  // An unloaded tile has no runs, so this finds nothing to draw; it must neither throw nor disturb
  // the background drawn before.
  tile->RenderZOrder(painter, 1.0, 1.0, DuzTileId(1, 1, 1), false, QTransform());
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 255, 0));
  EXPECT_EQ(image.pixelColor(250, 250), QColor(255, 255, 0));
}

// ---- The chart's tile access ---------------------------------------------------------

const char* const kIndexedChart = R"PY(
import duzgen
from shapely.geometry import LineString
line = LineString([(-1.5, 50.6), (-1.1, 50.8)])
desc = {"name": "indexed", "levels": [0, 4], "encoding": "U16",
        "definitions": [{"name": "shore", "line": 0, "zorder": 2.0}],
        "features": [{"definition": "shore", "root_shape": TL.to_root(line, "deg")}]}
duzgen.write_files(duzgen.build(desc), out)
x, y = TL.root_of_degrees(-1.3, 50.7)
print("x4", int(x * 16), "y4", int(y * 16))
)PY";

TEST_F(VectorTileTest, TheChartAnswersTheTileOfTheFinestNodeHoldingTheLayer) {
  bool ok = false;
  // The script prints the column and row that the test expects, so the projection isn't computed a
  // second time here. The point it uses is the middle of the line, and 16 is the number of tiles
  // across level 4.
  const auto printed = duz_test::Words(charts_->Write(std::string("import tiles as TL\n") + kIndexedChart, &ok));
  ASSERT_TRUE(ok);
  const int x = std::stoi(printed.at("x4"));
  const int y = std::stoi(printed.at("y4"));
  const DuzFilePtr chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("indexed.duz"))));
  ASSERT_TRUE(chart);

  // Asked for a finer tile, the chart answers the deepest one it holds.
  const DuzTilePtr tile = chart->GetVectorTile(DuzTileId(x * 4 + 1, y * 4 + 2, 6), 0);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->TileId(), DuzTileId(x, y, 4));
  const std::vector<DuzVectorObject> objects = tile->GetObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].feature()->zOrder(), 2.0f);
  EXPECT_EQ(tile->GetNextObjectZOrder(-100), 2.0);
  // The tile refers back to the very chart that was asked, weakly, so the caller has to keep the
  // chart alive.
  EXPECT_EQ(tile->file().toStrongRef(), chart);

  // A chart without an index has no tiles.
  EXPECT_FALSE(file_->GetVectorTile(DuzTileId(0, 0, 0), 0));
}

}  // namespace
}  // namespace duz_vector_tile_test

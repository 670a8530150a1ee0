// The composite tile and the tile factory: what one and several frame tiles
// take from their charts (times on the virtual clock), tiles read and made
// from their blocks or found in their frame tiles' ancestors, render items
// moved and clipped onto the square, the z-order map and the drawing order
// it gives across charts, drawing for a target, pre-rendering with ENC items,
// raster tiles' null item lists, and a load that fails half-way.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "support/duz_counting_source.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tests/tovrine/duz_thrown.h"
#include "tests/tovrine/duz_tile_stack.h"
#include "tovrine/DuzCompositeTile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzRasterTile.h"
#include "tovrine/DuzTileFactory.h"
#include "tovrine/DuzVectorTile.h"

namespace duz_composite_tile_test {
namespace {

using namespace DuzLib;
using duz_tile_stack::Charts;
using duz_tile_stack::HeldFrameTile;
using duz_tile_stack::Holding;
using duz_tile_stack::Item;
using duz_tile_stack::RecordingTile;
using Log = std::shared_ptr<std::vector<std::string>>;

// A chart source whose every block read takes 7 ms of the virtual clock.
class SlowSource : public test_support::DuzCountingSource {
 public:
  using DuzCountingSource::DuzCountingSource;
  // The clock is moved by hand, so a load timed around a read gives an exact figure however fast
  // the machine is: one block makes 7, one block from each of two charts makes 14.
  DuzBlockPtr GetBlock(Int64 offset, DuzBlockId blockId) override {
    svc_clock::advance_ms(7);
    return DuzCountingSource::GetBlock(offset, blockId);
  }
};

// The written charts are shared by the whole suite through a static pointer, while sources, chart
// objects and the assets map are built again for each test. Read counts and loaded tiles therefore
// do not carry over from one test to the next.
class CompositeTileTest : public ::testing::Test {
 protected:
  // The application object comes first because Qt wants one in place before fonts or pixmaps are
  // used. If the charts cannot be written, the failure carries what the writer printed.
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new Charts();
    ASSERT_TRUE(charts_->ok()) << charts_->printed();
  }
  static void TearDownTestSuite() {
    delete charts_;
    // The pointer is static and outlives the suite. Clearing it keeps a repeated run from finding
    // a dangling address before the set-up assigns a new one.
    charts_ = nullptr;
  }
  void SetUp() override {
    // The switch comes before any source exists, so the reads made further down already advance
    // the virtual clock and not a real one. TearDown must switch back, or the setting would
    // outlast the test.
    svc_clock::use_virtual();
    alphaSource_ = QSharedPointer<SlowSource>::create(
        DuzFileSourceFile::Create(duz_test::Q(charts_->path("alpha", "alpha.duz"))));
    betaSource_ = QSharedPointer<SlowSource>::create(
        DuzFileSourceFile::Create(duz_test::Q(charts_->path("beta", "beta.duz"))));
    alpha_ = DuzFile::Create(alphaSource_);
    beta_ = DuzFile::Create(betaSource_);
    ASSERT_TRUE(alpha_);
    ASSERT_TRUE(beta_);
    // What the charts read once for good (layers, presentation) is read
    // before the counts start.
    for (const DuzFilePtr& chart : {alpha_, beta_}) {
      chart->GetTileLayerCount();
      chart->GetPresentation();
    }
    // Zeroed after the warm-up reads above, so that the tests can state absolute numbers: an
    // untouched composite tile shows 0, and one loaded raster tile shows 1.
    alphaSource_->blockReads = 0;
    betaSource_->blockReads = 0;
    // Keyed by chart: a composite tile looks up the assets of each frame tile's chart here while
    // it loads. A chart without an entry makes the load throw std::out_of_range, which the
    // half-way failure test uses.
    assets_ = DuzRenderAssetsMapPtr::create();
    (*assets_)[alpha_] = Assets(alpha_);
    (*assets_)[beta_] = Assets(beta_);
  }
  void TearDown() override { svc_clock::use_real(); }

  static DuzRenderAssetsPtr Assets(const DuzFilePtr& chart) {
    auto assets = DuzRenderAssetsPtr::create(chart->GetPresentation(), DuzSettingsPtr::create(), QImage());
    assets->SetViewOptions(DuzViewOptionsPtr::create());
    return assets;
  }

  // The frame tile of a written tile, not loaded yet.
  QSharedPointer<HeldFrameTile> Written(const DuzFilePtr& chart, const std::string& name, int layer, int blockId,
                                        DuzTileId frame = DuzTileId()) {
    const duz_tile_stack::WrittenTile* t = charts_->Find(name, layer, blockId);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
    // function returns one. A missing tile comes back as a null pointer, so callers check the
    // result before they use it.
    EXPECT_NE(t, nullptr) << name << " layer " << layer;
    if (t == nullptr) return {};
    // A frame id with a negative level, which is what the default argument has, means that none
    // was given. The tile is then its own frame, and the transform from source to square is the
    // identity.
    return QSharedPointer<HeldFrameTile>::create(t->id, frame.GetLevel() < 0 ? t->id : frame, chart, t->offset,
                                                 layer);
  }

  static Charts* charts_;
  QSharedPointer<SlowSource> alphaSource_;
  QSharedPointer<SlowSource> betaSource_;
  DuzFilePtr alpha_;
  DuzFilePtr beta_;
  DuzRenderAssetsMapPtr assets_;
};
Charts* CompositeTileTest::charts_ = nullptr;

// Pins down that Create does no loading: the id comes from the first frame tile, while the tile
// size, product family and item list hold their starting values until items are asked for or the
// tile is pre-rendered.
TEST_F(CompositeTileTest, StartsUnloadedWithTheFirstFrameTilesId) {
  const auto frame = Written(alpha_, "alpha", 1, 256);
  ASSERT_TRUE(frame);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create({frame}, assets_, true);
  EXPECT_EQ(tile->m_self.toStrongRef(), tile);
  EXPECT_EQ(tile->TileId(), frame->getFrameTileId());
  EXPECT_FALSE(tile->m_loaded);
  EXPECT_TRUE(tile->m_isLeaf);
  EXPECT_EQ(tile->m_productFamily, DuzProductFamily_Test);
  EXPECT_EQ(tile->m_tileSize, 0);
  EXPECT_EQ(tile->GetZOrder(), 0);
  EXPECT_FALSE(tile->opaque());
  EXPECT_FALSE(tile->isRaster());
  EXPECT_TRUE(tile->file().isNull());
  EXPECT_TRUE(tile->GetObjects().empty());
  ASSERT_TRUE(tile->m_renderItems);
  EXPECT_TRUE(tile->m_renderItems->empty());
  ASSERT_EQ(tile->m_sourceTiles.size(), 1u);
  EXPECT_EQ(tile->m_sourceTiles[0].m_transform, QTransform());
  EXPECT_EQ(alphaSource_->blockReads, 0) << "construction read a block";
  // A new empty list each time.
  const DuzRenderItemVectorPtr enc = tile->GetEncRenderItems();
  ASSERT_TRUE(enc);
  EXPECT_TRUE(enc->empty());
  EXPECT_NE(enc, tile->GetEncRenderItems());
}

TEST_F(CompositeTileTest, OneFrameTileTakesItsChartsFactsAndAssignsTheTimes) {
  const auto frame = Written(alpha_, "alpha", 1, 256);
  ASSERT_TRUE(frame);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create({frame}, assets_, true);
  // A planted value that tells assigning from adding. The single block read takes 7 ms, so the
  // load must leave 7; adding to the old value would leave 1007.
  tile->m_loadMSecs = 1000;
  // The raster tile's null item list is taken as empty.
  const DuzRenderItemVectorPtr items = tile->GetRenderItems();
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty());
  EXPECT_TRUE(tile->m_loaded);
  EXPECT_EQ(tile->m_tileSize, 256);
  EXPECT_EQ(tile->m_presentation, alpha_->GetPresentation());
  EXPECT_EQ(tile->m_duzSettings, alphaSource_->GetDuzSettings());
  // The family was Test before the load, so this value comes from the chart. With several frame
  // tiles it stays Test, as the next test shows.
  EXPECT_EQ(tile->m_productFamily, DuzProductFamily_ChartCard);
  EXPECT_EQ(tile->m_loadMSecs, 7);
  EXPECT_EQ(alphaSource_->blockReads, 1);
  ASSERT_EQ(tile->m_renderTiles.size(), 1u);
  const DuzTilePtr raster = tile->m_renderTiles[0].m_tile;
  ASSERT_TRUE(raster);
  EXPECT_TRUE(raster->isRaster());
  // The frame tile's ancestor keeps the tile for the frame tiles of its source.
  EXPECT_TRUE(frame->sourceTileLoaded());
  EXPECT_EQ(frame->getTile(), raster);
  ASSERT_EQ(tile->m_zOrdersToTileMap.size(), 1u);
  EXPECT_EQ(tile->m_zOrdersToTileMap.begin()->first, 0.5f);
  // Loading again is not asked for: the items are the same list.
  EXPECT_EQ(tile->GetRenderItems(), items);
  // Still one read after two calls, so the second call was answered from the loaded state.
  EXPECT_EQ(alphaSource_->blockReads, 1);
}

TEST_F(CompositeTileTest, SeveralFrameTilesTakeTheFirstChartsFactsAndSumTheTimes) {
  struct Case {
    bool alphaFirst;
    int tileSize;
    Int64 loadMSecs;  // the first chart's settings switch the timing
  };
  // With alpha first its settings turn timing on, and the two reads of 7 ms add up to 14. With
  // beta first timing is off and the result is 0, which also shows that the planted 1000 does not
  // survive a load without timing.
  for (const Case c : {Case{true, 256, 14}, Case{false, 512, 0}}) {
    SCOPED_TRACE(c.alphaFirst);
    // The frame tiles are made anew in each round. A loaded tile stays with its frame tile's
    // ancestor, so reused ones would give the second round tiles that need no block read, and its
    // time of 0 would prove nothing about the settings.
    const auto a = Written(alpha_, "alpha", 1, 256);
    const auto b = Written(beta_, "beta", 1, 257);
    ASSERT_TRUE(a && b);
    const std::vector<DuzFrameTilePtr> frames = c.alphaFirst ? std::vector<DuzFrameTilePtr>{a, b}
                                                             : std::vector<DuzFrameTilePtr>{b, a};
    const DuzFilePtr first = c.alphaFirst ? alpha_ : beta_;
    const DuzCompositeTilePtr tile = DuzCompositeTile::Create(frames, assets_, true);
    tile->m_loadMSecs = 1000;
    tile->PreRender(tile->TileId(), 1.0);
    EXPECT_TRUE(tile->m_loaded);
    EXPECT_EQ(tile->m_tileSize, c.tileSize);
    EXPECT_EQ(tile->m_presentation, first->GetPresentation());
    EXPECT_EQ(tile->m_duzSettings, first->m_pfileSource->GetDuzSettings());
    EXPECT_EQ(tile->m_productFamily, DuzProductFamily_Test);
    EXPECT_EQ(tile->m_loadMSecs, c.loadMSecs);
    ASSERT_EQ(tile->m_renderTiles.size(), 2u);
    EXPECT_EQ(tile->m_renderTiles[0].m_tile, frames[0]->getTile());
    EXPECT_EQ(tile->m_renderTiles[1].m_tile, frames[1]->getTile());
    // Both pictures decoded by the pre-render pass, no item gathered.
    for (const DuzRenderTile& r : tile->m_renderTiles) {
      EXPECT_FALSE(qSharedPointerCast<DuzRasterTile>(r.m_tile)->m_image.isNull());
    }
    EXPECT_TRUE(tile->m_renderItems->empty());
    std::vector<float> zOrders;
    // The map is ordered by its key, so walking it gives ascending z-orders whichever chart came
    // first. Both rounds expect the same list.
    for (const auto& entry : tile->m_zOrdersToTileMap) zOrders.push_back(entry.first);
    EXPECT_EQ(zOrders, (std::vector<float>{0.5f, 0.7f}));
    EXPECT_TRUE(tile->GetRenderItems(TileIdPtr::create(tile->TileId()))->empty());
  }
}

TEST_F(CompositeTileTest, FactoryMakesRasterTilesOfRasterBlocksOnly) {
  const duz_tile_stack::WrittenTile* png = charts_->Find("alpha", 1, 256);
  const duz_tile_stack::WrittenTile* jpeg = charts_->Find("beta", 1, 257);
  const duz_tile_stack::WrittenTile* vector = charts_->Find("alpha", 0, 516);
  ASSERT_TRUE(png && jpeg && vector);
  struct Case {
    const duz_tile_stack::WrittenTile* written;
    DuzFilePtr chart;
    int blockId;
    bool raster;
    bool enc;
  };
  // The last two rows use the same written tile under two block ids, 516 and 531. Since the bytes
  // are identical, a difference in the resulting tile can come from the id alone.
  const Case cases[] = {{png, alpha_, 256, true, false},
                        {jpeg, beta_, 257, true, false},
                        {vector, alpha_, 516, false, false},
                        {vector, alpha_, 531, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockId);
    const DuzBlockPtr read = c.chart->m_pfileSource->GetBlock(c.written->offset, DuzBlockId_ANY);
    ASSERT_TRUE(read);
    // The bytes read from the chart are wrapped in a new block that carries the id of the case.
    // This lets a row present data under an id other than the one it was written with.
    const auto block = DuzBlockPtr::create(read->Data(), static_cast<DuzBlockId>(c.blockId), DuzBlockFlags_None, 0);
    const DuzTilePtr tile = DuzTileFactory::Create(c.written->id, c.written->layer, block, c.chart,
                                                   (*assets_)[c.chart], 0, DuzTileOptions_RenderItems, true);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->isRaster(), c.raster);
    EXPECT_EQ(tile->TileId(), c.written->id);
    const auto rasterTile = qSharedPointerDynamicCast<DuzRasterTile>(tile);
    const auto vectorTile = qSharedPointerDynamicCast<DuzVectorTile>(tile);
    EXPECT_EQ(!rasterTile.isNull(), c.raster);
    EXPECT_EQ(!vectorTile.isNull(), !c.raster);
    if (rasterTile) {
      // The tile holds a weak pointer to itself that has to be set after construction. The factory
      // must have done so, as a tile made without it could not hand out a shared pointer to
      // itself.
      EXPECT_EQ(rasterTile->m_self.toStrongRef(), rasterTile);
    }
    if (vectorTile) {
      EXPECT_EQ(vectorTile->m_useEnc, c.enc);
    }
  }
  // The written vector tile read by the composite tile itself.
  const auto frame = Written(alpha_, "alpha", 0, 516);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create({frame}, assets_, true);
  tile->GetRenderItems();
  ASSERT_EQ(tile->m_renderTiles.size(), 1u);
  EXPECT_FALSE(qSharedPointerDynamicCast<DuzVectorTile>(tile->m_renderTiles[0].m_tile).isNull());
  ASSERT_EQ(tile->m_zOrdersToTileMap.size(), 1u);
  EXPECT_EQ(tile->m_zOrdersToTileMap.begin()->first, 10.0f);
}

TEST_F(CompositeTileTest, ItemsOfACoarserSourceAreMovedAndClipped) {
  const Log log = std::make_shared<std::vector<std::string>>();
  // NaN compares false with everything, so a position holding it must fail the test for being
  // inside the square. A check written the other way round, as outside when below 0 or above 1,
  // would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    DuzTileId source;
    DuzTileId composite;
    std::vector<std::vector<std::pair<double, double>>> given;
    std::vector<std::vector<std::pair<double, double>>> kept;
  };
  // Traced for the first case: (0.5, 0.5) becomes (0, 0) and stays, as the edges belong to the
  // square, while its partner (0.25, 0.25) becomes (-0.5, -0.5) and goes. (0.25, 0.9) gives x
  // -0.5, so the whole item goes with its last position. (1, 1) stays (1, 1) and (0.75, 0.6)
  // becomes (0.5, 0.2). 0.499 gives -0.002, just outside.
  const Case cases[] = {
      // p -> 2p - 1: the source's south-east quarter is the square
      {DuzTileId(0, 0, 1),
       DuzTileId(1, 1, 2),
       {{{0.5, 0.5}, {0.25, 0.25}}, {{0.25, 0.9}}, {{1.0, 1.0}, {0.75, 0.6}}, {{nan, 0.7}}, {{0.499, 0.75}}},
       {{{0.0, 0.0}}, {{1.0, 1.0}, {0.5, 0.2}}}},
      // the same tile: clipped only
      {DuzTileId(0, 0, 1),
       DuzTileId(0, 0, 1),
       {{{0.5, 0.5}, {1.2, 0.5}}, {{0.0, 1.0}}, {{-0.01, 0.3}}},
       {{{0.5, 0.5}}, {{0.0, 1.0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.composite.ToString().toStdString());
    auto source = QSharedPointer<RecordingTile>::create("S", c.source, std::vector<double>{1.0}, log);
    source->items = DuzRenderItemVectorPtr::create();
    for (size_t i = 0; i < c.given.size(); ++i) source->items->push_back(Item(static_cast<Int32>(i), 1.0, c.given[i]));
    const DuzCompositeTilePtr tile =
        DuzCompositeTile::Create({Holding(source, c.source, c.composite, alpha_)}, assets_, true);
    const DuzRenderItemVectorPtr items = tile->GetRenderItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) {
      const DuzRenderItem& item = (*items)[i];
      ASSERT_TRUE(item.m_positions);
      ASSERT_EQ(item.m_positions->size(), c.kept[i].size()) << "item " << i;
      for (size_t k = 0; k < c.kept[i].size(); ++k) {
        // Compared with a tolerance of a few units in the last place, because 2 * 0.6 - 1 is not
        // exactly 0.2 in binary floating point.
        EXPECT_DOUBLE_EQ((*item.m_positions)[k].m_location.x, c.kept[i][k].first);
        EXPECT_DOUBLE_EQ((*item.m_positions)[k].m_location.y, c.kept[i][k].second);
        // The angle must come through unchanged: the transform scales and shifts positions and
        // does not turn the items.
        EXPECT_EQ((*item.m_positions)[k].m_angleRad, 0.25f);
      }
    }
    // The source tile's own items are untouched.
    EXPECT_EQ((*source->items)[0].m_positions->size(), c.given[0].size());
    EXPECT_EQ((*source->items)[0].m_positions->front().m_location.x, c.given[0].front().first);
  }
  // Gathering items must not draw. The log is shared with the recording tile, so a render call
  // would have left an entry in it.
  EXPECT_TRUE(log->empty());
}

TEST_F(CompositeTileTest, DrawsZOrderByZOrderAcrossCharts) {
  const Log log = std::make_shared<std::vector<std::string>>();
  const DuzTileId id(1, 0, 1);
  auto a = QSharedPointer<RecordingTile>::create("A", id, std::vector<double>{10, 20}, log);
  auto b = QSharedPointer<RecordingTile>::create("B", id, std::vector<double>{15}, log, true);
  auto c = QSharedPointer<RecordingTile>::create("C", id, std::vector<double>{15}, log);
  // Together with the next tile this probes the lower bound of -100. Both z-orders here, -150 and
  // -100, are left out, so this tile is never drawn; E loses its -100 and keeps 5. The bound
  // itself is thus excluded.
  auto low = QSharedPointer<RecordingTile>::create("D", id, std::vector<double>{-150, -100}, log);
  auto edge = QSharedPointer<RecordingTile>::create("E", id, std::vector<double>{-100, 5}, log);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create(
      {Holding(a, id, id, alpha_), Holding(b, id, id, beta_), Holding(c, id, id, alpha_), Holding(low, id, id, beta_),
       Holding(edge, id, id, alpha_)},
      assets_, true);
  tile->GetRenderItems();
  std::vector<float> zOrders;
  for (const auto& entry : tile->m_zOrdersToTileMap) zOrders.push_back(entry.first);
  EXPECT_EQ(zOrders, (std::vector<float>{5, 10, 15, 20}));
  // An opaque tile hides nothing beneath it.
  EXPECT_EQ(tile->m_minimumZOrder, -100.0f);

  QImage out(256, 256, QImage::Format_RGB32);
  {
    // The painter has a scope of its own so that it has finished with the image before the pixels
    // are read below.
    QPainter painter(&out);
    painter.scale(256, 256);  // the unit square is the whole image
    tile->Render(painter, 1, 1.0, false, true, false, QTransform());
    // The caller's transform must be back in place after drawing, although the tiles inside were
    // drawn under other transforms.
    EXPECT_EQ(painter.transform(), QTransform::fromScale(256, 256));
  }
  // Each tile starts from the composite tile's transform (the square scaled
  // by 1/256: tiles draw in 0..256), whatever the one before left behind.
  EXPECT_EQ(*log, (std::vector<std::string>{"E@5 1", "A@10 1", "B@15 1", "C@15 1", "A@20 1"}));
  // The background is drawn first: the presentation has no chart background
  // colour, so it is yellow.
  EXPECT_EQ(out.pixel(128, 128), qRgb(255, 255, 0));
}

TEST_F(CompositeTileTest, DrawsForItsOwnTileAndAnyInsideItOrInsideASource) {
  const Log log = std::make_shared<std::vector<std::string>>();
  const DuzTileId source(0, 0, 1);
  const DuzTileId id(1, 1, 2);
  auto coarse = QSharedPointer<RecordingTile>::create("S", source, std::vector<double>{1}, log);
  auto same = QSharedPointer<RecordingTile>::create("T", id, std::vector<double>{1}, log);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create(
      {Holding(same, id, id, alpha_), Holding(coarse, source, id, alpha_)}, assets_, true);
  const DuzCompositeTilePtr alone = DuzCompositeTile::Create({Holding(same, id, id, alpha_)}, assets_, true);
  tile->GetRenderItems();
  alone->GetRenderItems();
  // Handed over after the load, so the composite tile has to pass the object on to the tiles it
  // already holds. The pointer checks at the end of the test confirm that both received this very
  // object.
  const auto handed = DuzTileRenderAssetsPtr::create(3, 4, 1.0);
  tile->SetDuzTileRenderAssets(handed);
  struct Case {
    DuzCompositeTilePtr tile;
    DuzTileId target;
    bool accepted;
  };
  // Tile (2, 3, 3) halves to (1, 1, 2) and so lies inside the composite tile, while (4, 0, 3)
  // leads up to (1, 0, 1) and does not. The parent (0, 0, 1) is accepted for the first tile
  // because of its coarser source and refused for the one that lacks such a source.
  const Case cases[] = {
      {tile, id, true},
      {tile, DuzTileId(2, 3, 3), true},
      {tile, DuzTileId(0, 0, 1), true},  // the parent, inside the coarser source
      {tile, DuzTileId(0, 0, 0), false},
      {tile, DuzTileId(1, 0, 1), false},
      {tile, DuzTileId(4, 0, 3), false},
      {alone, DuzTileId(0, 0, 1), false},
  };
  QImage out(16, 16, QImage::Format_RGB32);
  QPainter painter(&out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.ToString().toStdString());
    log->clear();
    const auto draw = [&] { c.tile->Render(painter, 1.0, c.target, false, false, false, QTransform()); };
    EXPECT_EQ(duz_test::KindThrownBy(draw),
              c.accepted ? "nothing" : "DuzException: Target tile is not a child of this tile!");
    if (!c.accepted) {
      // A refused target must be noticed before drawing begins, so that no tile has been painted
      // when the exception leaves Render.
      EXPECT_TRUE(log->empty());
      continue;
    }
    // Each tile drawn through its own transform, its tile information hidden.
    EXPECT_EQ(*log, (std::vector<std::string>{"T target 1 0 0 hidden", "S target 2 -1 -1 hidden"}));
  }
  EXPECT_EQ(same->tileRenderAssets, handed);
  EXPECT_EQ(coarse->tileRenderAssets, handed);
  EXPECT_EQ(duz_test::KindThrownBy([&] { tile->RenderZOrder(painter, 2, 1.0, 1.0, false, QTransform()); }),
            "DuzNotImplementedException: DuzCompositeTile::RenderZOrder not implemented yet");
  EXPECT_EQ(duz_test::KindThrownBy([&] { tile->RenderZOrder(painter, 1.0, 1.0, id, false, QTransform()); }),
            "DuzNotImplementedException: DuzCompositeTile::RenderZOrder not implemented yet");
}

TEST_F(CompositeTileTest, UnloadedTileDrawsItsBackgroundOnly) {
  const Log log = std::make_shared<std::vector<std::string>>();
  const DuzTileId id(1, 0, 1);
  auto inner = QSharedPointer<RecordingTile>::create("A", id, std::vector<double>{1}, log);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create({Holding(inner, id, id, alpha_)}, assets_, true);
  QImage out(8, 8, QImage::Format_RGB32);
  // Filled with black first, so that the yellow found afterwards must have been painted by Render.
  out.fill(Qt::black);
  {
    QPainter painter(&out);
    painter.scale(8, 8);
    tile->Render(painter, 1.0, id, false, true, false, QTransform());
  }
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(out.pixel(4, 4), qRgb(255, 255, 0));
  // Render does not load on demand. Whoever wants the content drawn has to call GetRenderItems or
  // PreRender beforehand.
  EXPECT_FALSE(tile->m_loaded);
}

TEST_F(CompositeTileTest, PreRenderGathersEncItemsThatTouchTheSquare) {
  const Log log = std::make_shared<std::vector<std::string>>();
  const DuzTileId source(0, 0, 1);
  const DuzTileId id(1, 1, 2);
  auto inner = QSharedPointer<RecordingTile>::create("S", source, std::vector<double>{1}, log);
  inner->encItems = DuzRenderItemVectorPtr::create();
  inner->encItems->push_back(Item(1, 5.0, {{0.5, 0.5}}));                // -> (0, 0)
  inner->encItems->push_back(Item(2, 1.0, {{0.25, 0.25}}));              // -> (-0.5, -0.5): dropped
  // Becomes (-0.8, -0.8) and (0.5, 0.5). One position inside is enough to keep the whole item, and
  // the outside one stays with it, unlike the clipping of ordinary items.
  inner->encItems->push_back(Item(3, 3.0, {{0.1, 0.1}, {0.75, 0.75}}));  // one position inside
  auto raster = QSharedPointer<RecordingTile>::create("R", id, std::vector<double>{2}, log);  // null lists
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create(
      {Holding(inner, source, id, alpha_), Holding(raster, id, id, alpha_)}, assets_, true);
  tile->PreRender(id, 1.0);
  EXPECT_EQ(inner->preRenders, 1);
  EXPECT_EQ(raster->preRenders, 1);
  // Asking after the pre-render returns the ENC items gathered there. They come out by z-order, 3
  // before 5, although the item with 5 was added first.
  const DuzRenderItemVectorPtr items = tile->GetRenderItems();
  ASSERT_EQ(items->size(), 2u);
  // Sorted by z-order; every position moved, none clipped.
  EXPECT_EQ((*items)[0].m_featureId, 3);
  ASSERT_EQ((*items)[0].m_positions->size(), 2u);
  EXPECT_DOUBLE_EQ((*items)[0].m_positions->at(0).m_location.x, -0.8);
  EXPECT_DOUBLE_EQ((*items)[0].m_positions->at(1).m_location.y, 0.5);
  EXPECT_EQ((*items)[1].m_featureId, 1);
  EXPECT_DOUBLE_EQ((*items)[1].m_positions->at(0).m_location.x, 0.0);
  // The inner tile's items keep their places.
  EXPECT_DOUBLE_EQ(inner->encItems->at(0).m_positions->at(0).m_location.x, 0.5);
}

TEST_F(CompositeTileTest, ItemsForATargetComeFromEveryTileInLoadOrder) {
  const Log log = std::make_shared<std::vector<std::string>>();
  const DuzTileId id(1, 0, 1);
  auto first = QSharedPointer<RecordingTile>::create("A", id, std::vector<double>{1}, log);
  auto second = QSharedPointer<RecordingTile>::create("B", id, std::vector<double>{1}, log);
  // Its list for a target stays null. It sits between the two filled tiles, so the loop has to
  // step over it and still reach the last one.
  auto none = QSharedPointer<RecordingTile>::create("C", id, std::vector<double>{1}, log);
  first->targetItems = DuzRenderItemVectorPtr::create();
  // Position (5, 5) lies far outside the square and z-order 9 is the highest of the three.
  // Clipping would drop this item and sorting would move it to the end, so finding it first rules
  // out both.
  first->targetItems->push_back(Item(7, 9.0, {{5.0, 5.0}}));
  second->targetItems = DuzRenderItemVectorPtr::create();
  second->targetItems->push_back(Item(8, 1.0, {{0.5, 0.5}}));
  second->targetItems->push_back(Item(9, 4.0, {{0.5, 0.5}}));
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create(
      {Holding(first, id, id, alpha_), Holding(none, id, id, alpha_), Holding(second, id, id, alpha_)}, assets_,
      true);
  const DuzRenderItemVectorPtr items = tile->GetRenderItems(TileIdPtr::create(2, 0, 2));
  EXPECT_TRUE(tile->m_loaded);
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].m_featureId, 7);  // neither clipped nor sorted
  EXPECT_EQ((*items)[1].m_featureId, 8);
  EXPECT_EQ((*items)[2].m_featureId, 9);
}

TEST_F(CompositeTileTest, AddedEncItemsAreSortedByGrouping) {
  const DuzTileId id(1, 0, 1);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create(
      {Holding(QSharedPointer<RecordingTile>::create("A", id, std::vector<double>{1},
                                                     std::make_shared<std::vector<std::string>>()),
               id, id, alpha_)},
      assets_, true);
  // Added as 5, 1, 3 with one and the same z-order, so the expected 1, 3, 5 can come from the text
  // grouping alone. The tile is never loaded here: the item list exists from construction.
  for (const byte grouping : {byte{5}, byte{1}, byte{3}}) {
    DuzRenderItem item = Item(grouping, 1.0, {{0.5, 0.5}});
    item.m_textGrouping = grouping;
    tile->AddEncRenderItem(item, DuzFeaturePtr());
  }
  std::vector<int> order;
  for (const DuzRenderItem& item : *tile->m_renderItems) order.push_back(item.m_textGrouping);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 5}));
}

TEST_F(CompositeTileTest, LoadFailingHalfWayLeavesNothingAndLoadsAgainLater) {
  const auto a = Written(alpha_, "alpha", 1, 256);
  const auto b = Written(beta_, "beta", 1, 257);
  ASSERT_TRUE(a && b);
  // Takes away the assets of the second chart, so the load fails after the first frame tile has
  // been dealt with.
  assets_->erase(beta_);
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create({a, b}, assets_, true);
  bool outOfRange = false;
  try {
    tile->GetRenderItems();
  } catch (const std::out_of_range&) {
    outOfRange = true;
  }
  EXPECT_TRUE(outOfRange);
  EXPECT_FALSE(tile->m_loaded);
  EXPECT_TRUE(tile->m_renderTiles.empty());
  EXPECT_TRUE(tile->m_zOrdersToTileMap.empty());
  EXPECT_TRUE(tile->m_renderItems->empty());
  // The first tile was made and waits in its ancestor.
  ASSERT_TRUE(a->sourceTileLoaded());
  // Kept for comparison: the later load must take up this same object and not decode alpha's tile
  // a second time.
  const DuzTilePtr made = a->getTile();

  (*assets_)[beta_] = Assets(beta_);
  tile->GetRenderItems();
  EXPECT_TRUE(tile->m_loaded);
  ASSERT_EQ(tile->m_renderTiles.size(), 2u);
  EXPECT_EQ(tile->m_renderTiles[0].m_tile, made);
  EXPECT_EQ(tile->m_zOrdersToTileMap.size(), 2u);
  EXPECT_EQ(alphaSource_->blockReads, 1) << "the decoded tile was read again";
  // One read in the failed load and one in the repeated one. Beta's block was read before the
  // missing assets stopped the load, and no tile was left in its ancestor to reuse.
  EXPECT_EQ(betaSource_->blockReads, 2);

  // A chart that is gone.
  const auto lost = QSharedPointer<HeldFrameTile>::create(DuzTileId(1, 0, 1), DuzTileId(1, 0, 1), DuzFileWeakPtr(),
                                                          0, 1);
  const DuzCompositeTilePtr orphan = DuzCompositeTile::Create({lost}, assets_, true);
  EXPECT_EQ(duz_test::KindThrownBy([&] { orphan->PreRender(DuzTileId(1, 0, 1), 1.0); }), "DuzException: file lost");
  // As with the missing assets, a load that throws leaves the tile marked as not loaded.
  EXPECT_FALSE(orphan->m_loaded);
}

}  // namespace
}  // namespace duz_composite_tile_test

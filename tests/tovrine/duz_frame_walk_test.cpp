// The frame's resumable tile walk: the order in which tiles go to the tile
// callback (nearest first, cached tiles ahead), the progress it reports, a
// stop and the resumption after it, the guard against a second render, the
// options that empty the caches, a render levels above the view's own, the
// selection kept or rebuilt, and a whole frame drawn twice and across the
// date line.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "runtime/svc_clock.h"
#include "support/frame_tile_double.h"
#include "support/duz_tile_double.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzContourInterval.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFrame.h"

namespace duz_frame_walk_test {
namespace {

using namespace DuzLib;
using duz_frame_support::FrameCharts;
using duz_frame_support::PaintingCallback;
using duz_frame_support::RecordingProgress;

// ---- The walk over a selection made by hand ----------------------------------------

// Keeps every tile id and render info; false at call number stopAt.
class CountingCallback : public DuzTileCallbackInterface {
 public:
  // The tile is recorded before the answer is worked out, so the tile refused at stopAt is in ids
  // and infos as well: with stopAt 3, both lists hold three entries although the walk counts two
  // tiles as done.
  bool TileCallback(TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo) override {
    ++calls;
    ids.push_back(*tileId);
    infos.push_back(renderInfo);
    return !(stopAt != 0 && calls == stopAt);
  }
  // Runs on over several walks, since nothing sets it back; a test that walks twice clears ids
  // instead and looks at those.
  int calls = 0;
  // Counted from one, the first call being 1; zero stands for no stop at all.
  int stopAt = 0;
  std::vector<DuzTileId> ids;
  std::vector<DuzTileRenderInfoPtr> infos;
};

// Writes the selection straight into the frame's own maps, so that the order, the counts and the
// stop can be tested without a chart set, a view or an image.
class HandMadeWalk : public ::testing::Test {
 protected:
  // Ids (k, 0, 10) at squared distances k, each with one frame tile (two for
  // the first), their chart a stand-in.
  void Select(int count) {
    // The walk needs both maps: m_cachedTilesByDistance gives the order, as a multimap runs by
    // rising key, and m_cachedLayerFrameTiles gives the frame tiles of each id. With distance k as
    // the key, id k comes at place k.
    for (int k = 0; k < count; ++k) {
      const DuzTileId id(k, 0, 10);
      frame_.m_cachedTilesByDistance.insert(static_cast<float>(k), id);
      std::vector<DuzFrameTilePtr> tiles{QSharedPointer<test_support::FrameTileDouble>::create(id, id, chart_)};
      // The second frame tile under id 0 lets a test see that the walk takes the front one and
      // calls back once for the id.
      if (k == 0) tiles.push_back(QSharedPointer<test_support::FrameTileDouble>::create(id, id, chart_, 1));
      frame_.m_cachedLayerFrameTiles[id] = tiles;
    }
  }
  // A picture of one pixel will do, because the callback here paints nothing: having the id as a
  // key in m_cachedTileImages is what moves a tile to the front of the walk.
  void Cache(const DuzTileId& id) {
    frame_.m_cachedTileImages.insert(id, new QSharedPointer<QImage>(QSharedPointer<QImage>::create(1, 1, QImage::Format_RGB16)));
  }
  // Calls ResumeRender directly and not RenderTiles, so the maps are walked as the test filled
  // them. The options are null, which the walk has to accept.
  bool Walk() { return frame_.ResumeRender(DuzViewOptionsPtr(), callback_, progress_, 256); }

  DuzFrame frame_;
  QSharedPointer<DuzFile> chart_ = test_support::NewFileDouble();
  QSharedPointer<CountingCallback> callback_ = QSharedPointer<CountingCallback>::create();
  QSharedPointer<RecordingProgress> progress_ = QSharedPointer<RecordingProgress>::create();
};

// With no tiles, a share of done over total would be 0 / 0; the one report must show a plain 0
// percent, and the walk still counts as a success.
TEST_F(HandMadeWalk, EmptySelectionReportsOnceAndSucceeds) {
  EXPECT_TRUE(Walk());
  EXPECT_EQ(callback_->calls, 0);
  ASSERT_EQ(progress_->seen.size(), 1u);
  EXPECT_EQ(progress_->seen[0].tileCount, 0);
  EXPECT_EQ(progress_->seen[0].tileIndex, 0);
  EXPECT_EQ(progress_->seen[0].cachedCount, 0);
  EXPECT_FLOAT_EQ(progress_->seen[0].percentage, 0.0f);
}

// Each of the 20 tiles is worth 100 / 20 = 5 percent. Report k comes before tile k, so report 7
// shows index 7 and 35 percent, and the closing report shows index 20 and 100 percent.
TEST_F(HandMadeWalk, TwentyTilesAddFiveEachNearestFirst) {
  Select(20);
  EXPECT_TRUE(Walk());
  ASSERT_EQ(callback_->calls, 20);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(callback_->ids[static_cast<size_t>(k)], DuzTileId(k, 0, 10));
  // Before every tile and once after the last.
  ASSERT_EQ(progress_->seen.size(), 21u);
  for (size_t k = 0; k < progress_->seen.size(); ++k) {
    EXPECT_EQ(progress_->seen[k].tileIndex, static_cast<int>(k));
    EXPECT_EQ(progress_->seen[k].tileCount, 20);
    EXPECT_FLOAT_EQ(progress_->seen[k].percentage, 5.0f * static_cast<float>(k));
  }
  // The index ends as the number of tiles done, one past the last tile's place of 19.
  EXPECT_EQ(progress_->m_tileIndex, 20);
}

// The index moves on only after the callback has returned true. The refused third tile is
// therefore reported as index 2 before its call and never counted, and the closing report is left
// out.
TEST_F(HandMadeWalk, FalseAtTheThirdTileStopsWithTwoDone) {
  Select(6);
  callback_->stopAt = 3;
  EXPECT_FALSE(Walk());
  EXPECT_EQ(callback_->calls, 3);
  EXPECT_EQ(progress_->m_tileIndex, 2);
  // No progress after the stop.
  ASSERT_EQ(progress_->seen.size(), 3u);
  EXPECT_EQ(progress_->seen.back().tileIndex, 2);
}

// Two runs by distance, one after the other: first the cached ids 1, 3, 5, then the others 0, 2,
// 4, 6, 7. Id 0 is the nearest of them all and still comes fourth.
TEST_F(HandMadeWalk, CachedTilesGoFirstInTheirOrder) {
  Select(8);
  for (int k : {1, 3, 5}) Cache(DuzTileId(k, 0, 10));
  EXPECT_TRUE(Walk());
  const std::vector<int> expected = {1, 3, 5, 0, 2, 4, 6, 7};
  ASSERT_EQ(callback_->ids.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(callback_->ids[k], DuzTileId(expected[k], 0, 10));
  EXPECT_EQ(progress_->m_cachedCount, 3);
  EXPECT_EQ(progress_->seen.front().cachedCount, 3);
  // Cached across the date line: the twin of id 2 in the western copy is id 2.
  callback_->ids.clear();
  // Level 10 is 1024 tiles wide, so x = 2 - 1024 = -1022 is column 2 one world further west. The
  // cached ids are now 1, 2, 3 and 5, which puts id 2 at place 1 and pushes id 0 to place 4. The
  // id handed out is the one in the selection, not the key in the cache.
  Cache(DuzTileId(2 - 1024, 0, 10));
  EXPECT_TRUE(Walk());
  EXPECT_EQ(progress_->m_cachedCount, 4);
  EXPECT_EQ(callback_->ids[1], DuzTileId(2, 0, 10));
  EXPECT_EQ(callback_->ids[4], DuzTileId(0, 0, 10));
}

// Id 1 has an empty list and id 2 has no entry at all; the walk must bear both. They still move
// the index on, because otherwise it would end at 2 of 4 and the progress would stay at 50
// percent.
TEST_F(HandMadeWalk, AnIdWithoutFrameTilesIsCountedNotHandedOut) {
  Select(4);
  frame_.m_cachedLayerFrameTiles[DuzTileId(1, 0, 10)].clear();
  frame_.m_cachedLayerFrameTiles.erase(DuzTileId(2, 0, 10));
  EXPECT_TRUE(Walk());
  EXPECT_EQ(callback_->ids, (std::vector<DuzTileId>{DuzTileId(0, 0, 10), DuzTileId(3, 0, 10)}));
  EXPECT_EQ(progress_->m_tileIndex, 4);
  EXPECT_FLOAT_EQ(progress_->m_percentageComplete, 100.0f);
}

TEST_F(HandMadeWalk, TheFirstFrameTileStandsForItsIdWithLayerAndOffsetZero) {
  Select(1);
  EXPECT_TRUE(Walk());
  // Id 0 holds two frame tiles, yet one info arrives: the callback is called once for an id, not
  // once for each of its frame tiles.
  ASSERT_EQ(callback_->infos.size(), 1u);
  const DuzTileRenderInfoPtr& info = callback_->infos[0];
  ASSERT_TRUE(info);
  const DuzFrameTilePtr first = frame_.m_cachedLayerFrameTiles.at(DuzTileId(0, 0, 10)).front();
  EXPECT_EQ(info->frameTilePtr(), first);
  EXPECT_EQ(info->layer(), 0);
  EXPECT_EQ(info->blockOffset(), 0);
}

// Both processors turn their calls into calls of the same callback and differ in what they put
// into the render info. The single-layer one passes on its own layer and the block offset; the
// composite one reports layer 0 and offset 0, even when ProcessTile is given 4096.
TEST(TileProcessors, EachHandsItsRenderInfo) {
  const auto callback = QSharedPointer<CountingCallback>::create();
  const auto chart = test_support::NewFileDouble();
  const DuzTileId id(5, 6, 7);
  const auto tile = QSharedPointer<test_support::FrameTileDouble>::create(id, id, chart, 2);

  TileRenderTileProcessor single(nullptr, DuzFileWithBackgroundPtr(), callback, 2);
  EXPECT_TRUE(single.ProcessRenderTile(tile));
  // ProcessTile has only an id to go by, so the info carries the given offset 4096 and a null
  // frame tile. The layer stays the 2 from the constructor; the last argument, 3, does not show up
  // as the layer.
  EXPECT_TRUE(single.ProcessTile(TileIdPtr::create(id), 4096, 3));
  CompositeTileRenderProcessor composite(nullptr, DuzFileWithBackgroundPtr(), callback);
  EXPECT_TRUE(composite.ProcessTile(TileIdPtr::create(id), 4096, 3));
  // An empty list is a success without a callback, which is why four calls leave just three infos.
  EXPECT_TRUE(composite.ProcessRenderTiles({}));
  ASSERT_EQ(callback->infos.size(), 3u);
  // The frame tile's offset for the processor's layer (the double's 1000 + layer).
  EXPECT_EQ(callback->infos[0]->layer(), 2);
  EXPECT_EQ(callback->infos[0]->blockOffset(), 1002);
  EXPECT_EQ(callback->infos[0]->frameTilePtr(), tile);
  EXPECT_EQ(callback->infos[1]->layer(), 2);
  EXPECT_EQ(callback->infos[1]->blockOffset(), 4096);
  EXPECT_TRUE(callback->infos[1]->frameTilePtr().isNull());
  EXPECT_EQ(callback->infos[2]->layer(), 0);
  EXPECT_EQ(callback->infos[2]->blockOffset(), 0);
  EXPECT_TRUE(callback->infos[2]->frameTilePtr().isNull());
  for (const DuzTileId& handed : callback->ids) EXPECT_EQ(handed, id);
}

// The bool beside an id says whether it has been drawn. Adding an id that is already held must not
// set it back to false, a new id starts as false, and a null frame tile in the list is passed
// over.
TEST(FrameSelection, AddTileKeepsTheStateOfAnIdHeld) {
  DuzFrame frame;
  const auto chart = test_support::NewFileDouble();
  const DuzTileId a(1, 2, 3);
  const DuzTileId b(2, 2, 3);
  frame.m_tilesInFrame.insert(a, true);
  frame.AddTiles({QSharedPointer<test_support::FrameTileDouble>::create(a, a, chart),
                  QSharedPointer<test_support::FrameTileDouble>::create(b, b, chart), DuzFrameTilePtr()});
  EXPECT_TRUE(frame.m_tilesInFrame.value(a));
  ASSERT_TRUE(frame.m_tilesInFrame.contains(b));
  EXPECT_FALSE(frame.m_tilesInFrame.value(b));
  QHash<DuzTileId, bool> other;
  // With a hash of its own to fill, AddTile looks only at that hash: a starts as false there
  // although the frame's own selection holds it as true.
  frame.AddTile(QSharedPointer<test_support::FrameTileDouble>::create(a, a, chart), other);
  EXPECT_EQ(other.size(), 1);
  EXPECT_FALSE(other.value(a));
  // GetTiles follows the order of m_cachedFrameTiles and leaves out null entries, so b, null, a
  // becomes b, a.
  frame.m_cachedFrameTiles = {QSharedPointer<test_support::FrameTileDouble>::create(b, b, chart), DuzFrameTilePtr(),
                              QSharedPointer<test_support::FrameTileDouble>::create(a, a, chart)};
  EXPECT_EQ(*frame.GetTiles(), (std::vector<DuzTileId>{b, a}));
}

// ---- Renders of a chart ----------------------------------------------------------------

class ChartWalk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    ASSERT_TRUE(FrameCharts::Get().ok()) << FrameCharts::Get().printed();
  }
  // The frame works on the same view object as view_, so a test that moves the centre of view_
  // moves what the frame shows without calling SetView.
  void SetUp() override {
    set_ = FrameCharts::Get().Set("frame");
    view_ = duz_frame_support::ViewAt(50.5, 10.4, 8);
    frame_ = duz_frame_support::NewFrame(set_, view_);
    options_ = DuzViewOptionsPtr::create();
  }
  // Runs for each test, also after a failed ASSERT. One test switches to the virtual clock, and
  // without this step the tests after it would go on with a clock that stands still.
  void TearDown() override { svc_clock::use_real(); }

  // A callback gathers calls and ids and keeps its stopAt, so a test takes a new one for each
  // render it wants to count by itself.
  QSharedPointer<PaintingCallback> Callback() { return QSharedPointer<PaintingCallback>::create(*frame_, options_); }
  // An overrideLevel of -1 leaves the level to the view; any other value given here is the level
  // whose tiles are selected and walked.
  bool Render(const QSharedPointer<PaintingCallback>& callback, const QSharedPointer<RecordingProgress>& progress,
              int overrideLevel = -1) {
    return frame_->RenderTiles(options_, callback, progress, 256, 0, overrideLevel);
  }
  // Takes the ids whether drawn or not. A sorted set makes two selections comparable, whatever
  // order the hash gives them in.
  std::set<DuzTileId> Selected() const {
    std::set<DuzTileId> ids;
    for (auto it = frame_->m_tilesInFrame.cbegin(); it != frame_->m_tilesInFrame.cend(); ++it) ids.insert(it.key());
    return ids;
  }

  DuzFileWithBackgroundPtr set_;
  DuzViewPtr view_;
  std::unique_ptr<DuzFrame> frame_;
  DuzViewOptionsPtr options_;
};

TEST_F(ChartWalk, AViewOffTheChartSelectsNothing) {
  frame_->SetView(duz_frame_support::ViewAt(0.0, -30.0, 8));
  const auto progress = QSharedPointer<RecordingProgress>::create();
  const auto callback = Callback();
  EXPECT_TRUE(Render(callback, progress));
  EXPECT_EQ(callback->calls, 0);
  ASSERT_EQ(progress->seen.size(), 1u);
  EXPECT_EQ(progress->seen[0].tileCount, 0);
  EXPECT_FLOAT_EQ(progress->seen[0].percentage, 0.0f);
}

TEST_F(ChartWalk, AStoppedRenderResumesWithItsDrawnTilesFirst) {
  const auto first = Callback();
  first->stopAt = 3;
  const auto progress = QSharedPointer<RecordingProgress>::create();
  EXPECT_FALSE(Render(first, progress));
  EXPECT_EQ(progress->m_tileIndex, 2);
  ASSERT_GT(progress->m_tileCount, 6);
  EXPECT_EQ(progress->m_cachedCount, 0);
  // m_renderTileIds takes up a tile when it is drawn, not when it comes from the cache. It stands
  // at 2 here and reaches the full count after the resumed render, which draws only the rest.
  EXPECT_EQ(frame_->m_renderTileIds->size(), 2u);
  EXPECT_FALSE(frame_->m_rendering);

  // The two drawn tiles are now in the image cache, so this walk starts with them and then goes on
  // with the tile at which the first one was stopped.
  const auto second = Callback();
  EXPECT_TRUE(Render(second, progress));
  EXPECT_EQ(progress->m_cachedCount, 2);
  ASSERT_EQ(static_cast<int>(second->ids.size()), progress->m_tileCount);
  EXPECT_EQ(second->ids[0], first->ids[0]);
  EXPECT_EQ(second->ids[1], first->ids[1]);
  // The rest in the order the first render had begun: the third next.
  EXPECT_EQ(second->ids[2], first->ids[2]);
  EXPECT_EQ(static_cast<int>(frame_->m_renderTileIds->size()), progress->m_tileCount);
  // Once a walk has run to its end, each id of the selection is marked as drawn.
  for (auto it = frame_->m_tilesInFrame.cbegin(); it != frame_->m_tilesInFrame.cend(); ++it) {
    EXPECT_TRUE(it.value()) << it.key().ToString().toStdString();
  }
}

// Compares a frame painted from scratch with one painted from cached tile images alone; the pixels
// must be equal, while m_renderTileIds shows that no tile was drawn a second time.
TEST_F(ChartWalk, ASecondRenderTakesEveryTileFromTheCacheAndDrawsTheSameFrame) {
  const auto progress = QSharedPointer<RecordingProgress>::create();
  ASSERT_TRUE(Render(Callback(), progress));
  const int count = progress->m_tileCount;
  ASSERT_GT(count, 6);
  const QImage first = frame_->m_image->copy();
  EXPECT_FALSE(frame_->HasViewChanged());

  // The frame gets another image to paint into, so the comparison below is about what the second
  // render painted and not about the pixels left by the first.
  frame_->SetImage(DuzQImagePtr::create(1024, 768, QImage::Format_RGB16));
  ASSERT_TRUE(Render(Callback(), progress));
  EXPECT_EQ(progress->m_cachedCount, count);
  EXPECT_EQ(progress->m_tileCount, count);
  EXPECT_EQ(static_cast<int>(frame_->m_renderTileIds->size()), count);  // nothing drawn again
  EXPECT_EQ(*frame_->m_image, first);
  EXPECT_EQ(frame_->GetRenderedTiles().size(), count);

  // The island and the sea lie where the view puts them.
  DuzLocation island{50.5, 10.4};
  DuzLocation sea{50.0, 10.4};
  const DuzPixelPointF onIsland = view_->LocationToPixel(island);
  const DuzPixelPointF onSea = view_->LocationToPixel(sea);
  // Reads the stored 16 bits of a pixel. RGB16 keeps 5, 6 and 5 bits of the colours, so the
  // expected colours go through ToRgb565 too; compared at 8 bits a channel they could differ by
  // the rounding.
  const auto raw = [&](const DuzPixelPointF& p) {
    return reinterpret_cast<const quint16*>(first.constScanLine(static_cast<int>(p.y)))[static_cast<int>(p.x)];
  };
  EXPECT_EQ(raw(onIsland), DuzFrame::ToRgb565(duz_frame_support::kLand.rgba()));
  EXPECT_EQ(raw(onSea), DuzFrame::ToRgb565(duz_frame_support::kSea.rgba()));
}

TEST_F(ChartWalk, AViewOnTheDateLineDrawsLandOnBothSides) {
  const DuzViewPtr view = duz_frame_support::ViewAt(-16.5, 180.0, 8);
  // The test is worth something only if the frame really spans the line, so this is asserted
  // before anything is drawn.
  ASSERT_TRUE(view->DateLineCrossEtoW() || view->DateLineCrossWtoE());
  frame_->SetView(view);
  frame_->SetImage(DuzQImagePtr::create(1024, 768, QImage::Format_RGB16));
  ASSERT_TRUE(Render(Callback(), QSharedPointer<RecordingProgress>::create()));
  duz_test::KeepPicture(*frame_->m_image, "frame_date_line.png");
  const uint land = DuzFrame::ToRgb565(duz_frame_support::kLand.rgba());
  const uint sea = DuzFrame::ToRgb565(duz_frame_support::kSea.rgba());
  struct Place {
    double lat, lon;
    uint expected;
  };
  // The longitudes 179.8 and -179.8 are 359.6 apart as numbers but only 0.4 degrees apart on the
  // ground, 0.2 on each side of the centre. LocationToPixel has to place both inside the frame.
  for (const Place& p : {Place{-16.5, 179.8, land}, Place{-16.5, -179.8, land}, Place{-17.5, 179.8, sea},
                         Place{-17.5, -179.8, sea}}) {
    DuzLocation location{p.lat, p.lon};
    const DuzPixelPointF px = view->LocationToPixel(location);
    SCOPED_TRACE(std::to_string(p.lon) + " at " + std::to_string(px.x) + "," + std::to_string(px.y));
    // Has to hold before the pixel is read: the scan line and the index into it are taken from px
    // directly, and a point outside 1024 x 768 would read beyond the image.
    ASSERT_TRUE(px.x >= 0 && px.x < 1024 && px.y >= 0 && px.y < 768);
    const quint16 raw =
        reinterpret_cast<const quint16*>(frame_->m_image->constScanLine(static_cast<int>(px.y)))[static_cast<int>(px.x)];
    EXPECT_EQ(raw, p.expected);
  }
  // A tile reached across the line is its wrapped twin: each id once.
  EXPECT_EQ(static_cast<int>(Selected().size()), frame_->m_tilesInFrame.size());
}

TEST_F(ChartWalk, ASecondRenderWhileOneRunsIsRefusedAfterItsFirstSteps) {
  svc_clock::use_virtual();
  // Starts another render of the same frame from inside the tile callback, while the outer render
  // holds m_rendering, and notes the frame's state right after the inner call returns.
  class Reentering : public PaintingCallback {
   public:
    using PaintingCallback::PaintingCallback;
    bool TileCallback(TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo) override {
      if (frame && !tried) {
        // Set before the inner call, so the attempt is made once, at the first tile, and the later
        // tiles are painted as usual.
        tried = true;
        // The virtual clock moves only here, so a start time of exactly before + 250 can come from
        // the inner call alone. The tile size 512 marks that call in the same way, as the outer
        // one uses 256.
        svc_clock::advance_ms(250);
        inner = frame->RenderTiles(options, QSharedPointer<PaintingCallback>::create(*frame, options),
                                   QSharedPointer<RecordingProgress>::create(), 512, 0, -1);
        sizeAfter = frame->m_tileSize;
        startAfter = frame->m_lastTileRenderStartTimeMSec;
        renderingAfter = frame->m_rendering;
      }
      return PaintingCallback::TileCallback(tileId, renderInfo);
    }
    DuzFrame* frame = nullptr;
    DuzViewOptionsPtr options;
    bool tried = false;
    // Starts as true so that the later check for false proves an answer from the inner call.
    bool inner = true;
    int sizeAfter = 0;
    Int64 startAfter = 0;
    bool renderingAfter = false;
  };
  const auto callback = QSharedPointer<Reentering>::create(*frame_, options_);
  callback->frame = frame_.get();
  callback->options = options_;
  const Int64 before = GetCurrentTimeMSec();
  EXPECT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  EXPECT_TRUE(callback->tried);
  EXPECT_FALSE(callback->inner);
  // The refused call has already stored its tile size and its start time when it meets the guard,
  // so both values are left behind in the frame while the outer render goes on.
  EXPECT_EQ(callback->sizeAfter, 512);
  EXPECT_EQ(callback->startAfter, before + 250);
  EXPECT_TRUE(callback->renderingAfter);  // the refused call left the guard to its owner
  EXPECT_FALSE(frame_->m_rendering);
  // Free again: the next render runs.
  EXPECT_TRUE(Render(Callback(), QSharedPointer<RecordingProgress>::create()));
}

TEST_F(ChartWalk, AnExceptionEndsTheRenderAndReleasesTheGuard) {
  // RenderTiles catches the DuzException itself and answers false. The guard must be given back on
  // this way out too, or each later render of the frame would be refused.
  class Throwing : public DuzTileCallbackInterface {
   public:
    bool TileCallback(TileIdPtr, DuzTileRenderInfoPtr) override { throw DuzException("Target tile is not a child of this tile!"); }
  };
  EXPECT_FALSE(frame_->RenderTiles(options_, QSharedPointer<Throwing>::create(),
                                   QSharedPointer<RecordingProgress>::create(), 256, 0, -1));
  EXPECT_FALSE(frame_->m_rendering);
  // Without a progress object the layered walk cannot report: refused.
  EXPECT_FALSE(frame_->RenderTiles(options_, Callback(), DuzRenderProgressCallbackPtr(), 256, 0, -1));
  EXPECT_FALSE(frame_->m_rendering);
  EXPECT_TRUE(Render(Callback(), QSharedPointer<RecordingProgress>::create()));
}

TEST_F(ChartWalk, OptionsThatChangeTheChartEmptyTheCachesOthersKeepThem) {
  const auto progress = QSharedPointer<RecordingProgress>::create();
  ASSERT_TRUE(Render(Callback(), progress));
  const int count = progress->m_tileCount;
  EXPECT_EQ(frame_->m_cachedTileImages.size(), count);

  // A change the chart does not show: everything from the caches.
  options_->m_gpsDateTime = DuzDateTime(1767225600000ll);
  // NeedsChartUpdate compares the options of the last render with those of now. This works only
  // because the frame holds a copy: options_ is changed in place, and a shared pointer to it would
  // be compared with itself and never differ.
  ASSERT_FALSE(frame_->m_previousOptions->NeedsChartUpdate(*options_));
  ASSERT_TRUE(Render(Callback(), progress));
  EXPECT_EQ(progress->m_cachedCount, count);
  EXPECT_EQ(static_cast<int>(frame_->m_renderTileIds->size()), count);

  // Depth units do: the caches are emptied and every tile drawn again.
  options_->setDepthUnitsFeet();
  ASSERT_TRUE(frame_->m_previousOptions->NeedsChartUpdate(*options_));
  ASSERT_TRUE(Render(Callback(), progress));
  // The count of tiles stays the same but none comes from the cache: the selection does not depend
  // on the units, the pictures do.
  EXPECT_EQ(progress->m_cachedCount, 0);
  EXPECT_EQ(progress->m_tileCount, count);
  EXPECT_EQ(static_cast<int>(frame_->m_renderTileIds->size()), count);  // counted again from the Clear
  EXPECT_EQ(frame_->m_cachedTileImages.size(), count);
  // The frame keeps a copy of its own.
  EXPECT_NE(frame_->m_previousOptions, options_);
  EXPECT_EQ(frame_->m_previousOptions->depthUnits(), DuzDepthUnits_Feet);
  // Every chart's drawing assets carry the caller's very options.
  ASSERT_TRUE(frame_->m_renderAssets);
  for (const auto& [chart, assets] : *frame_->m_renderAssets) EXPECT_EQ(assets->viewOptions(), options_);
}

// Three levels up, one tile covers 2 * 2 * 2 = 8 times the width, so the same ground fits into
// 1024 / 8 = 128 by 768 / 8 = 96 pixels. The selection has to be made with that smaller frame.
TEST_F(ChartWalk, ARenderThreeLevelsUpWalksAnEighthOfTheFrame) {
  const int maxLevel = view_->MaxLevel();
  ASSERT_EQ(maxLevel, 8);
  const auto callback = Callback();
  // Only the ids matter in this test, so nothing is painted.
  callback->draw = false;
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create(), maxLevel - 3));

  // Works out the expected ids directly from the chart set. The changes go into a copy of the
  // view, since view_ is the frame's own and must keep its size and level for the render that
  // follows.
  const auto selectionOf = [&](int width, int height) {
    auto filter = DuzViewPtr::create(*view_);
    filter->SetFrameSize(width, height);
    filter->SetLevel(maxLevel - 3);
    QMultiMap<float, DuzTileId> distances;
    std::set<DuzTileId> ids;
    for (const auto& [id, tiles] : set_->GetFrameTiles(filter, distances)) ids.insert(id);
    return ids;
  };
  const std::set<DuzTileId> eighth = selectionOf(1024 / 8, 768 / 8);
  ASSERT_FALSE(eighth.empty());
  EXPECT_EQ(Selected(), eighth);
  // Rules out a selection made with the full frame size at the lower level, which would reach over
  // 8 times the width and height of the ground in view.
  EXPECT_NE(Selected(), selectionOf(1024, 768));
  for (const DuzTileId& id : Selected()) EXPECT_EQ(id.GetLevel(), maxLevel - 3);
  // The render at the view's own level sees new ids and selects again.
  EXPECT_TRUE(frame_->HasViewChanged());
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  for (const DuzTileId& id : Selected()) EXPECT_EQ(id.GetLevel(), maxLevel);
}

TEST_F(ChartWalk, ASmallMoveKeepsTheSelectionAClearRebuildsIt) {
  const auto progress = QSharedPointer<RecordingProgress>::create();
  ASSERT_TRUE(Render(Callback(), progress));
  const std::set<DuzTileId> before = Selected();
  const QMultiMap<float, DuzTileId> order = frame_->m_cachedTilesByDistance;
  const QList<DuzTileId> composites = frame_->m_cachedCompositeTiles.keys();

  // One pixel to the east: the same native tiles.
  DuzMMPointF centre = view_->GetCenterPoint();
  // One pixel in map units brings no other native tile into the frame. HasViewChanged goes by the
  // tile ids and not by the centre, so it stays false and the selection is kept as it is.
  centre.x += view_->GetMMPerPixel();
  view_->SetCenterPoint(centre);
  ASSERT_FALSE(frame_->HasViewChanged());
  ASSERT_TRUE(Render(Callback(), progress));
  EXPECT_EQ(Selected(), before);
  EXPECT_EQ(frame_->m_cachedTilesByDistance, order);  // the old distances, kept
  EXPECT_EQ(frame_->m_cachedCompositeTiles.keys(), composites);

  // After a Clear nothing is held: the selection is made again, unforced.
  frame_->Clear();
  EXPECT_TRUE(frame_->m_tilesInFrame.isEmpty());
  EXPECT_TRUE(frame_->m_cachedCompositeTiles.isEmpty());
  EXPECT_EQ(frame_->m_cachedTileImages.size(), 0);
  // The view has not moved since the last render; the emptied selection alone makes this true, and
  // that is what leads the next render to select again.
  EXPECT_TRUE(frame_->HasViewChanged());
  ASSERT_TRUE(Render(Callback(), progress));
  EXPECT_EQ(Selected(), before);
  EXPECT_NE(frame_->m_cachedTilesByDistance, order);  // measured from the moved centre
  EXPECT_EQ(progress->m_cachedCount, 0);

  // Far away: other ids; the composite tiles no longer covered go, the
  // tile caches stay.
  const int cached = frame_->m_cachedTileImages.size();
  frame_->SetView(duz_frame_support::ViewAt(47.0, 16.0, 8));
  ASSERT_TRUE(frame_->HasViewChanged());
  const auto callback = Callback();
  callback->draw = false;
  ASSERT_TRUE(Render(callback, progress));
  // A composite tile may stay only while its id is in the new selection, whereas the tile images
  // outlive the move and are there if the view comes back.
  for (const DuzTileId& id : frame_->m_cachedCompositeTiles.keys()) EXPECT_TRUE(Selected().count(id)) << id.ToString().toStdString();
  EXPECT_EQ(frame_->m_cachedTileImages.size(), cached);
}

// Follows the checker from the options to the charts: a render with options builds one, keeps it
// in the frame and hands the same object to the presentation. As each such render replaces it, a
// pointer kept from an earlier one is out of date.
TEST_F(ChartWalk, EveryRenderWithOptionsGivesTheChartsANewContourChecker) {
  const DuzPresentationPtr presentation = set_->GetPresentation(0);
  ASSERT_TRUE(presentation->m_contourIntervals);
  const DuzDepth five = DuzDepth::FromMeters(5.0);
  const auto callback = Callback();
  callback->draw = false;
  options_->SetContourIntervalInMeters(1.0);
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  const DuzContourIntervalSetCheckerPtr first = frame_->m_contourIntervalChecker;
  ASSERT_TRUE(first);
  EXPECT_EQ(presentation->m_contourIntervalChecker, first);
  // A depth of 5 m is a multiple of the 1 m interval, so its contour is drawn; with the interval
  // of 10 m set further down it is not.
  EXPECT_TRUE(first->shouldDrawContour(five, 8));

  // The same options again: a checker of their own all the same.
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  EXPECT_NE(frame_->m_contourIntervalChecker, first);
  EXPECT_EQ(presentation->m_contourIntervalChecker, frame_->m_contourIntervalChecker);

  // Ten metres: the caches are emptied, and the interval the assets' options
  // hold becomes their previous one; 5 m is no longer drawn.
  options_->SetContourIntervalInMeters(10.0);
  // Setting the interval changes m_contourInterval only. The previous one catches up during the
  // render, so the two must differ here for the check after it to mean anything.
  ASSERT_NE(options_->m_previousContourInterval, options_->m_contourInterval);
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  EXPECT_EQ(options_->m_previousContourInterval, DuzDepth::FromMeters(10.0));
  EXPECT_FALSE(frame_->m_contourIntervalChecker->shouldDrawContour(five, 8));
  EXPECT_EQ(presentation->m_contourIntervalChecker, frame_->m_contourIntervalChecker);

  // A render without options leaves the checker alone.
  const DuzContourIntervalSetCheckerPtr kept = frame_->m_contourIntervalChecker;
  ASSERT_TRUE(frame_->RenderTiles(DuzViewOptionsPtr(), callback, QSharedPointer<RecordingProgress>::create(), 256, 0, -1));
  EXPECT_EQ(frame_->m_contourIntervalChecker, kept);
}

// Without interval sets in the presentation there is nothing to build a checker from. Frame and
// presentation both stay without one, and the previous interval is not moved on, although the
// changed interval is rendered.
TEST_F(ChartWalk, ChartsWithoutIntervalSetsGetNoChecker) {
  set_ = FrameCharts::Get().Set("clear");
  // The frame from SetUp was built on the other chart set, so a new one has to be made after set_
  // is exchanged.
  frame_ = duz_frame_support::NewFrame(set_, view_);
  ASSERT_FALSE(set_->GetPresentation(0)->m_contourIntervals);
  const auto callback = Callback();
  callback->draw = false;
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  options_->SetContourIntervalInMeters(10.0);
  const DuzDepth previous = options_->m_previousContourInterval;
  ASSERT_TRUE(Render(callback, QSharedPointer<RecordingProgress>::create()));
  EXPECT_FALSE(frame_->m_contourIntervalChecker);
  EXPECT_FALSE(set_->GetPresentation(0)->m_contourIntervalChecker);
  EXPECT_EQ(options_->m_previousContourInterval, previous);
}

// This overload takes a layer and no progress object. It calls back once for each entry of
// m_cachedFrameTiles, in the order of that list, and leaves the selection in a state that
// HasViewChanged accepts as current.
TEST_F(ChartWalk, SingleLayerRenderOfTheFirstChart) {
  const auto callback = Callback();
  callback->draw = false;
  ASSERT_TRUE(frame_->RenderTiles(options_, 0, callback, 256, 0));
  ASSERT_FALSE(frame_->m_cachedFrameTiles.empty());
  EXPECT_EQ(callback->calls, static_cast<int>(frame_->m_cachedFrameTiles.size()));
  for (size_t k = 0; k < callback->ids.size(); ++k) {
    EXPECT_EQ(callback->ids[k], frame_->m_cachedFrameTiles[k]->getFrameTileId());
  }
  EXPECT_EQ(frame_->GetTiles()->size(), frame_->m_cachedFrameTiles.size());
  EXPECT_FALSE(frame_->HasViewChanged());
  // A stop at the second tile.
  const auto stopping = Callback();
  stopping->draw = false;
  stopping->stopAt = 2;
  // A stop makes this overload answer false as well, with no third call and with the guard
  // released.
  EXPECT_FALSE(frame_->RenderTiles(options_, 0, stopping, 256, 1));
  EXPECT_EQ(stopping->calls, 2);
  EXPECT_FALSE(frame_->m_rendering);
}

}  // namespace
}  // namespace duz_frame_walk_test

// Drawing one tile of the frame: the tile-image and tile caches (off, exact
// hits, ancestors up to the limit, a half-evicted entry, the least recently
// used going first), a newly drawn RGB16 image filled with the chart's
// background and the land brush handed to the options, the debug overlay of
// duz.ini, the scale of a tile drawn larger than the frame's tile size, and
// the single-tile form beside the composite one.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "support/duz_tile_double.h"
#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/TileRenderInfo.h"

namespace duz_frame_render_test {
namespace {

using namespace DuzLib;
using duz_frame_support::FrameCharts;
using duz_frame_support::PaintingCallback;
using duz_frame_support::RecordingProgress;

quint16 Raw(const QImage& image, int x, int y) { return reinterpret_cast<const quint16*>(image.constScanLine(y))[x]; }

// The bounding box of the pixels of one raw value.
QRect BoxOf(const QImage& image, quint16 value) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (Raw(image, x, y) == value) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

class TileRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    ASSERT_TRUE(FrameCharts::Get().ok()) << FrameCharts::Get().printed();
  }
  void TearDown() override { svc_clock::use_real(); }

  // A frame over the chart whose selection is made (nothing drawn) for a
  // view of the island at the level; id_ is the island's tile there.
  void Prepare(const std::string& chart, int level, int width = 1024, int height = 768) {
    set_ = FrameCharts::Get().Set(chart);
    view_ = duz_frame_support::ViewAt(50.5, 10.4, level, width, height);
    frame_ = duz_frame_support::NewFrame(set_, view_);
    options_ = DuzViewOptionsPtr::create();
    const auto callback = QSharedPointer<PaintingCallback>::create(*frame_, options_);
    callback->draw = false;
    ASSERT_TRUE(frame_->RenderTiles(options_, callback, QSharedPointer<RecordingProgress>::create(), 256, 0, -1));
    DuzLocation island{50.5, 10.4};
    const QPointF root = island.ToRoot();
    const int n = 1 << level;
    id_ = DuzTileId(static_cast<int>(root.x() * n), static_cast<int>(root.y() * n), level);
    std::string selected;
    for (const auto& [id, tiles] : frame_->m_cachedLayerFrameTiles) selected += id.ToString().toStdString() + " ";
    ASSERT_TRUE(frame_->m_cachedLayerFrameTiles.count(id_)) << id_.ToString().toStdString() << " of " << selected;
  }
  DuzTileRenderInfoPtr InfoOf(const DuzTileId& id) {
    return DuzTileRenderInfoPtr(new TileRenderInfo(0, 0, frame_->m_cachedLayerFrameTiles.at(id).front()));
  }
  DuzQImagePtr Draw(const DuzTileId& id, DuzTilePtr& rendered, bool useCache = true, int tileSize = 256,
                    int oversampleLimit = 0, bool useLayers = true) {
    return frame_->RenderTile(options_, TileIdPtr::create(id), InfoOf(id), rendered, useLayers, useCache, tileSize,
                              oversampleLimit);
  }
  // A stand-in image and tile in both caches under the id.
  void CacheStandIn(const DuzTileId& id, DuzQImagePtr& image, DuzTilePtr& tile) {
    image = DuzQImagePtr::create(1, 1, QImage::Format_RGB16);
    tile = test_support::NewTileDouble();
    frame_->m_cachedTileImages.insert(id, new QSharedPointer<QImage>(image), 1);
    frame_->m_cachedTiles.insert(id, new QSharedPointer<DuzTileInterface>(tile), 1);
  }

  DuzFileWithBackgroundPtr set_;
  DuzViewPtr view_;
  std::unique_ptr<DuzFrame> frame_;
  DuzViewOptionsPtr options_;
  DuzTileId id_;
};

TEST_F(TileRender, CacheOffIsNeitherReadNorWritten) {
  Prepare("frame", 5);
  DuzQImagePtr standIn;
  DuzTilePtr standInTile;
  CacheStandIn(id_, standIn, standInTile);
  DuzTilePtr rendered;
  const DuzQImagePtr image = Draw(id_, rendered, false);
  ASSERT_TRUE(image);
  EXPECT_NE(image, standIn);
  EXPECT_NE(rendered, standInTile);
  EXPECT_EQ(image->size(), QSize(256, 256));
  EXPECT_EQ(image->format(), QImage::Format_RGB16);
  EXPECT_EQ(frame_->m_cachedTileImages.size(), 1);
  EXPECT_EQ(*frame_->m_cachedTileImages.object(id_), standIn);
  // Drawn each time.
  Draw(id_, rendered, false);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 2u);
  EXPECT_EQ(frame_->m_cachedTiles.size(), 1);
}

TEST_F(TileRender, ExactHitComesFromTheCachesAndIsListedForTheTextPass) {
  Prepare("frame", 5);
  DuzTilePtr first;
  const DuzQImagePtr drawn = Draw(id_, first);
  ASSERT_TRUE(drawn);
  ASSERT_TRUE(first);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 1u);
  EXPECT_TRUE(frame_->m_tilesInFrame.value(id_));
  EXPECT_TRUE(frame_->m_renderItems.contains(id_));
  EXPECT_EQ(frame_->m_cachedCompositeTiles.value(id_), first);
  EXPECT_EQ(first->TileId(), id_);

  frame_->m_cachedCompositeTiles.clear();
  DuzTilePtr again;
  EXPECT_EQ(Draw(id_, again), drawn);
  EXPECT_EQ(again, first);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 1u);
  EXPECT_EQ(frame_->m_cachedCompositeTiles.value(id_), first);
  EXPECT_EQ(frame_->m_lastTileRendered, id_);
}

TEST_F(TileRender, CachedAncestorsUpToTheLimitNearestFirst) {
  Prepare("frame", 5);
  struct Case {
    std::vector<int> cachedUp;  // levels above the tile with a cached image and tile
    int limit;
    int hitUp;  // 0: drawn anew
  };
  const Case cases[] = {
      {{2}, 3, 2},     // the grandparent
      {{1, 2}, 3, 1},  // the nearer first
      {{3}, 3, 3},     // the limit reached
      {{4}, 3, 0},     // one beyond it
      {{1}, 0, 0},     // no oversampling
      {{2}, 1, 0},
      {{2}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + " hit " + std::to_string(c.hitUp));
    frame_->m_cachedTileImages.clear();
    frame_->m_cachedTiles.clear();
    frame_->m_cachedCompositeTiles.clear();
    std::map<int, std::pair<DuzQImagePtr, DuzTilePtr>> standIns;
    for (int up : c.cachedUp) {
      DuzTileId ancestor = id_;
      for (int k = 0; k < up; ++k) ancestor = ancestor.Parent();
      CacheStandIn(ancestor, standIns[up].first, standIns[up].second);
    }
    DuzTilePtr rendered;
    const size_t drawnBefore = frame_->m_renderTileIds->size();
    const DuzQImagePtr image = Draw(id_, rendered, true, 256, c.limit);
    if (c.hitUp > 0) {
      EXPECT_EQ(image, standIns[c.hitUp].first);
      EXPECT_EQ(rendered, standIns[c.hitUp].second);
      EXPECT_EQ(frame_->m_renderTileIds->size(), drawnBefore);
      EXPECT_FALSE(frame_->m_cachedCompositeTiles.contains(id_));
    } else {
      ASSERT_TRUE(image);
      EXPECT_EQ(image->width(), 256);
      EXPECT_EQ(rendered->TileId(), id_);
      EXPECT_EQ(frame_->m_renderTileIds->size(), drawnBefore + 1);
    }
    EXPECT_EQ(frame_->m_lastTileRendered, id_);
  }
}

TEST_F(TileRender, AtLevelZeroNoAncestorIsLookedFor) {
  // The root's frame tiles, selected through a filter of level 0.
  Prepare("frame", 5);
  const DuzTileId root = DuzTileId::Root();
  QMultiMap<float, DuzTileId> distances;
  frame_->m_cachedLayerFrameTiles = set_->GetFrameTiles(
      QSharedPointer<test_support::TileFilterDouble>::create(QRectF(0, 0, 1, 1), 0, QPointF(0.5, 0.5)), distances);
  ASSERT_TRUE(frame_->m_cachedLayerFrameTiles.count(root));
  // A stand-in under the root's parent id (level -1) is never reached.
  DuzQImagePtr standIn;
  DuzTilePtr standInTile;
  CacheStandIn(root.Parent(), standIn, standInTile);
  DuzTilePtr rendered;
  const DuzQImagePtr image = Draw(root, rendered, true, 256, 3);
  EXPECT_NE(image, standIn);
  EXPECT_EQ(rendered->TileId(), root);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 1u);
}

TEST_F(TileRender, AnImageWhoseTileWasEvictedIsNoHit) {
  Prepare("frame", 5);
  DuzTilePtr first;
  const DuzQImagePtr drawn = Draw(id_, first);
  frame_->m_cachedTiles.remove(id_);
  DuzTilePtr second;
  const DuzQImagePtr again = Draw(id_, second);
  EXPECT_NE(again, drawn);
  EXPECT_NE(second, first);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 2u);
  EXPECT_EQ(*frame_->m_cachedTileImages.object(id_), again);
  EXPECT_EQ(*frame_->m_cachedTiles.object(id_), second);
  // The other way round too.
  frame_->m_cachedTileImages.remove(id_);
  DuzTilePtr third;
  Draw(id_, third);
  EXPECT_NE(third, second);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 3u);
}

TEST_F(TileRender, TheHundredAndFirstTileEvictsTheLeastRecentlyUsed) {
  Prepare("frame", 5);
  std::vector<DuzTileId> standIns;
  for (int k = 0; k < 100; ++k) {
    standIns.emplace_back(k, 3, 20);
    DuzQImagePtr image;
    DuzTilePtr tile;
    CacheStandIn(standIns.back(), image, tile);
  }
  // A hit on the oldest makes it the most recent: the second oldest goes.
  DuzTilePtr rendered;
  frame_->RenderTile(options_, TileIdPtr::create(standIns[0]), InfoOf(id_), rendered, true, true, 256, 0);
  EXPECT_EQ(frame_->m_renderTileIds->size(), 0u);
  Draw(id_, rendered);
  EXPECT_EQ(frame_->m_cachedTileImages.size(), 100);
  EXPECT_EQ(frame_->m_cachedTiles.size(), 100);
  EXPECT_TRUE(frame_->m_cachedTileImages.contains(standIns[0]));
  EXPECT_TRUE(frame_->m_cachedTiles.contains(standIns[0]));
  EXPECT_FALSE(frame_->m_cachedTileImages.contains(standIns[1]));
  EXPECT_FALSE(frame_->m_cachedTiles.contains(standIns[1]));
  EXPECT_TRUE(frame_->m_cachedTileImages.contains(standIns[2]));
  EXPECT_TRUE(frame_->m_cachedTileImages.contains(id_));
}

TEST_F(TileRender, TheOverlayNeedsBothFlagsAndCountsItsTiles) {
  struct Case {
    bool tileId;
    bool renderTime;
  };
  const QFont font = [] {
    QFont f(QStringLiteral("Arial"), 9);
    f.setWeight(QFont::Bold);
    return f;
  }();
  const qreal h = QFontMetricsF(font).height();
  // Black pixels in the band above a baseline, where the overlay writes.
  const auto blackIn = [&](const QImage& image, qreal baseline) {
    int count = 0;
    for (int y = static_cast<int>(baseline - h); y <= static_cast<int>(baseline); ++y) {
      for (int x = 0; x < 200; ++x) count += Raw(image, x, y) == 0 ? 1 : 0;
    }
    return count;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.tileId) + " " + std::to_string(c.renderTime));
    Prepare("frame", 5);
    const DuzSettingsPtr settings = set_->GetFile(0)->m_pfileSource->GetDuzSettings();
    settings->m_displayTileId = c.tileId;
    settings->m_displayRenderTime = c.renderTime;
    duz_test::QtMessages messages;
    DuzTilePtr rendered;
    const DuzQImagePtr image = Draw(id_, rendered);
    const bool overlay = c.tileId && c.renderTime;
    EXPECT_EQ(frame_->m_tileRenderCount, overlay ? 1 : 0);
    EXPECT_EQ(blackIn(*image, 3 * h) > 0, overlay);
    EXPECT_EQ(blackIn(*image, 4 * h) > 0, overlay);
    // No line per drawn tile: the render diagnostics are off by default.
    EXPECT_TRUE(duz_test::QtMessages::Lines().isEmpty()) << duz_test::QtMessages::Lines().join('|').toStdString();
    if (overlay) {
      const DuzTileId next(id_.GetX() + 1, id_.GetY(), id_.GetLevel());
      ASSERT_TRUE(frame_->m_cachedLayerFrameTiles.count(next));
      Draw(next, rendered);
      EXPECT_EQ(frame_->m_tileRenderCount, 2);
      // A hit draws nothing and counts nothing.
      Draw(next, rendered);
      EXPECT_EQ(frame_->m_tileRenderCount, 2);
    }
  }
}

TEST_F(TileRender, BackgroundOfTheChartOrBlackWhenTransparent) {
  struct Case {
    const char* chart;
    quint16 corner;  // far from every feature of the tile
  };
  const Case cases[] = {
      {"frame", static_cast<quint16>(DuzFrame::ToRgb565(qRgb(10, 20, 30)))},
      // Black at alpha 0: the fill is black, and the tile's background brush,
      // transparent, leaves it.
      {"clear", 0x0000},
      // No background colour named: the fill is black, and the tile paints
      // its own yellow over it.
      {"plain", 0xFFE0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chart);
    Prepare(c.chart, 5);
    DuzTilePtr rendered;
    const DuzQImagePtr image = Draw(id_, rendered);
    // The tile's west edge lies west of the chart's sea.
    EXPECT_EQ(Raw(*image, 3, 3), c.corner);
    EXPECT_EQ(Raw(*image, 3, 252), c.corner);
    // The land brush of the chart's LANDA colour went into the options.
    ASSERT_TRUE(options_->landaBrush());
    EXPECT_EQ(options_->landaBrush()->color(), duz_frame_support::kLand);
  }
}

TEST_F(TileRender, WithoutAFrameTileNothingIsDrawnAndTheBrushStays) {
  Prepare("frame", 5);
  DuzTilePtr rendered;
  const auto info = DuzTileRenderInfoPtr(new TileRenderInfo(0, 0, DuzFrameTilePtr()));
  EXPECT_EQ(duz_test::ThrownBy([&] {
              frame_->RenderTile(options_, TileIdPtr::create(id_), info, rendered, true, true, 256, 0);
            }),
            "!tileToRender.isNull()");
  EXPECT_TRUE(options_->landaBrush().isNull());
  EXPECT_EQ(frame_->m_cachedTileImages.size(), 0);
  // A tile size of 0 in the frame is refused before anything is made.
  frame_->m_tileSize = 0;
  EXPECT_EQ(duz_test::ThrownBy([&] { Draw(id_, rendered); }), "m_tileSize != 0");
}

TEST_F(TileRender, TwiceTheTileSizeDrawsAtTwiceTheScale) {
  Prepare("frame", 8);
  const quint16 land = static_cast<quint16>(DuzFrame::ToRgb565(duz_frame_support::kLand.rgba()));
  DuzTilePtr rendered;
  const DuzQImagePtr normal = Draw(id_, rendered, false, 256);
  const DuzQImagePtr large = Draw(id_, rendered, false, 512);
  ASSERT_EQ(large->size(), QSize(512, 512));
  EXPECT_EQ(frame_->m_tileSize, 256);
  const QRect small = BoxOf(*normal, land);
  const QRect big = BoxOf(*large, land);
  ASSERT_GT(small.width(), 20);
  EXPECT_NEAR(big.left(), 2 * small.left(), 2);
  EXPECT_NEAR(big.top(), 2 * small.top(), 2);
  EXPECT_NEAR(big.right(), 2 * small.right() + 1, 2);
  EXPECT_NEAR(big.bottom(), 2 * small.bottom() + 1, 2);
}

TEST_F(TileRender, ADeepTileWhosePixelOriginPassesTheIntRangeDraws) {
  // At level 24 the island's tile lies about 2^23 tiles east: its origin,
  // 256 pixels a tile, is beyond 2^31 (where int arithmetic overflowed).
  Prepare("deep", 24);
  ASSERT_GT(static_cast<double>(id_.GetX()) * 256, 2147483647.0);
  DuzTilePtr rendered;
  const DuzQImagePtr image = Draw(id_, rendered);
  ASSERT_TRUE(image);
  // The whole tile lies inside the island.
  const quint16 land = static_cast<quint16>(DuzFrame::ToRgb565(duz_frame_support::kLand.rgba()));
  EXPECT_EQ(Raw(*image, 0, 0), land);
  EXPECT_EQ(Raw(*image, 128, 128), land);
  EXPECT_EQ(Raw(*image, 255, 255), land);
}

TEST_F(TileRender, TheSingleTileFormDrawsWhatTheCompositeDoes) {
  Prepare("frame", 8);
  DuzTilePtr composite;
  DuzTilePtr single;
  const DuzQImagePtr layered = Draw(id_, composite, false, 256, 0, true);
  const DuzQImagePtr alone = Draw(id_, single, false, 256, 0, false);
  ASSERT_TRUE(single);
  EXPECT_NE(single, composite);
  EXPECT_TRUE(*alone == *layered);
  // The frame tile keeps the vector tile it loaded.
  const DuzFrameTilePtr frameTile = frame_->m_cachedLayerFrameTiles.at(id_).front();
  EXPECT_TRUE(frameTile->sourceTileLoaded());
}

}  // namespace
}  // namespace duz_frame_render_test

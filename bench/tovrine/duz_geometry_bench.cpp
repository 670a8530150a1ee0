// Drawing one vector tile's geometry as the tile renderer does (compare with
// the page memcpy of this program, BM_MemcpyPage of
// bench/support/page_memcpy.cpp): 2,000 objects of a 256 x 256 RGB16 tile,
// 1,000 areas and 1,000 lines interleaved, each called in pass 0 (fills and
// casings) and then, since some want it, in pass 1 (foreground pens). Half
// the areas are depth areas filled by their depth band, the rest take their
// area definition's brush; outlines and lines alternate between a casing, a
// foreground pen and both. The time is reported per object as well.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <vector>

#include "tests/tovrine/duz_geometry_support.h"
#include "tovrine/DuzAreaGeometry.h"
#include "tovrine/DuzLineGeometry.h"

namespace {

using namespace DuzLib;

constexpr int kAreas = 1000;
constexpr int kLines = 1000;

struct TileObject {
  DuzGeometryPtr geometry;
  DuzFeaturePtr feature;
};

std::vector<TileObject> TileObjects() {
  const std::vector<DuzFeaturePtr> features = {
      duz_test::GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineCasingOnly, duz_test::kStyleArea,
                                {duz_test::ShallowAttr(DuzDepth::FromMeters(2)),
                                 duz_test::DeepAttr(DuzDepth::FromMeters(4))}),
      duz_test::GeometryFeature(DuzFeatureTypes_DepthArea, duz_test::kLineBoth, duz_test::kStyleArea,
                                {duz_test::ShallowAttr(DuzDepth::FromMeters(6)),
                                 duz_test::DeepAttr(DuzDepth::FromMeters(9))}),
      duz_test::GeometryFeature(DuzFeatureTypes_General, duz_test::kLineForegroundOnly, duz_test::kStyleArea),
      duz_test::GeometryFeature(DuzFeatureTypes_General, duz_test::kLineBoth, duz_test::kStyleArea),
  };
  const std::vector<DuzFeaturePtr> lineFeatures = {
      duz_test::GeometryFeature(DuzFeatureTypes_General, duz_test::kLineCasingOnly, -1),
      duz_test::GeometryFeature(DuzFeatureTypes_General, duz_test::kLineBoth, -1),
      duz_test::GeometryFeature(DuzFeatureTypes_General, duz_test::kLineForegroundOnly, -1),
  };
  std::vector<TileObject> objects;
  for (int k = 0; k < kAreas + kLines; ++k) {
    if (k % 2 == 1) {
      // Zig-zag lines of five segments, 20 to 100 units long.
      const qreal x = (k * 41) % 200, y = (k * 29) % 240, step = 4 + (k * 3) % 16;
      QVector<QPointF> points;
      for (int i = 0; i < 6; ++i) points.append({x + i * step, y + (i % 2) * step});
      objects.push_back({DuzGeometryPtr(new DuzLineGeometry(DuzGeometryType_Line,
                                                            {DuzChain(DuzChainFlags_None, points)})),
                         lineFeatures[static_cast<size_t>(k / 2) % lineFeatures.size()]});
      continue;
    }
    // Irregular hexagons of 10 to 60 units spread over the tile, a few with a hole.
    const qreal x = (k * 37) % 230, y = (k * 53) % 230, s = 10 + (k * 7) % 50;
    std::vector<DuzRing> rings = {duz_test::Ring(
        {{x, y + s / 2}, {x + s / 3, y}, {x + s, y + s / 5}, {x + s, y + s}, {x + s / 2, y + s * 0.8}, {x, y + s}})};
    if (k % 5 == 0) rings.push_back(duz_test::Box(x + s * 0.4, y + s * 0.4, x + s * 0.6, y + s * 0.6));
    objects.push_back({DuzGeometryPtr(new DuzAreaGeometry(DuzGeometryType_Area, std::move(rings))),
                       features[static_cast<size_t>(k / 2) % features.size()]});
  }
  return objects;
}

void DrawRun(QPainter& painter, const std::vector<TileObject>& objects, const DuzRenderAssetsPtr& assets) {
  constexpr double scale = 1.0 / 256.0;
  bool done = true;
  for (const TileObject& o : objects) {
    done = o.geometry->Render(painter, scale, assets, o.feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), 0) && done;
  }
  if (done) return;
  for (const TileObject& o : objects) {
    o.geometry->Render(painter, scale, assets, o.feature, DuzTileRenderAssetsPtr(), DuzContextPtr(), 1);
  }
}

void BM_DrawTileGeometryBothPasses(benchmark::State& state) {
  const DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  assets->viewOptions()->addDepthAreaMeters(0, 5, QColor(0, 120, 200));
  assets->viewOptions()->addDepthAreaMeters(5, 20, QColor(120, 200, 240));
  const std::vector<TileObject> objects = TileObjects();
  QImage tile(256, 256, QImage::Format_RGB16);
  for (auto _ : state) {
    tile.fill(Qt::black);
    QPainter painter(&tile);
    DrawRun(painter, objects, assets);
    painter.end();
    benchmark::DoNotOptimize(tile.constBits());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
  state.counters["seconds_per_object"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(objects.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_DrawTileGeometryBothPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

// Speed of one composite tile from two charts (compare with the page memcpy
// of this program): its blocks read and decoded, the pre-render pass and the
// drawing z-order by z-order into a 256 x 256 picture, about 1,000 features
// in all. Each chart's tile holds 500 objects (a third points, a third lines
// of five vertices, a third areas of one six-vertex ring) of four z-orders,
// the second chart's between the first one's, so the drawing interleaves
// them. The charts are made by our chart writer (tools/duzgen) before the
// first run; every iteration starts from new frame tiles, so nothing decoded
// is reused. One iteration is one tile.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tovrine/duz_bench_writer.h"
#include "tests/support/frame_tile_double.h"
#include "tovrine/DuzCompositeTile.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"

namespace {

using namespace DuzLib;

const char* const kWriter = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import container as K
import records as R
import tiles as T
out = sys.argv[2]
N = 500
for name, base in (('first', 1.0), ('second', 1.5)):
    texts = [''] + ['d%d' % i for i in range(4)]
    defs = b''.join(R.feature_definition_header(name_index=texts.index('d%d' % i), feature_type=0, point=-1,
                                                line=-1, area=-1, zorder=base + i) for i in range(4))
    c = K.Chart(segment_size=1 << 22)
    c.header_fields['TileSize'] = 256
    c.add(3, R.dictionary_payload(texts))
    c.add(515, defs)
    c.add(513, b''.join(R.feature_struct(k % 4, 0) for k in range(N)))
    c.add(514, bytes(4))
    objs = []
    for k in range(N):
        x, y = (k * 37) % 230 + 3.0, (k * 53) % 230 + 3.0
        if k % 3 == 0:
            objs.append(T.TileObject(k, R.POINT, [(x, y)]))
        elif k % 3 == 1:
            objs.append(T.TileObject(k, R.LINE, [[(x + 4 * i, y + (i % 2) * 4) for i in range(5)]]))
        else:
            ring = [(x, y), (x + 10, y), (x + 20, y + 10), (x + 10, y + 20), (x, y + 20), (x, y)]
            objs.append(T.TileObject(k, R.AREA, [[ring]]))
    tile = c.add(516, T.encode_tile(objs, R.U16), chain=None)
    for n, data in c.files(name + '.duz').items():
        with open(os.path.join(out, n), 'wb') as f:
            f.write(data)
    with open(os.path.join(out, name + '.offset'), 'w') as f:
        f.write(str(tile.offset))
)PY";

// The two charts in a folder of their own, removed when the program ends.
class TwoCharts {
 public:
  TwoCharts() {
    m_folder = duz_bench::WriteCharts("duz_composite_tile", kWriter);
    m_assets = DuzRenderAssetsMapPtr::create();
    for (const char* name : {"first", "second"}) {
      const DuzFilePtr file =
          DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(m_folder + "/" + name + ".duz")));
      if (!file) std::abort();
      QFile offset(QString::fromStdString(m_folder + "/" + name + ".offset"));
      if (!offset.open(QIODevice::ReadOnly)) std::abort();
      m_files.push_back(file);
      m_offsets.push_back(offset.readAll().toLongLong());
      auto assets = DuzRenderAssetsPtr::create(file->GetPresentation(), DuzSettingsPtr::create(), QImage());
      assets->SetViewOptions(DuzViewOptionsPtr::create());
      (*m_assets)[file] = assets;
    }
  }
  ~TwoCharts() {
    m_assets.reset();
    m_files.clear();
    std::filesystem::remove_all(m_folder);
  }

  // New frame tiles of the root tile, one per chart, nothing loaded.
  std::vector<DuzFrameTilePtr> frameTiles() const {
    std::vector<DuzFrameTilePtr> frames;
    for (size_t i = 0; i < m_files.size(); ++i) {
      frames.push_back(QSharedPointer<test_support::HeldFrameTile>::create(DuzTileId::Root(), DuzTileId::Root(),
                                                                           m_files[i], m_offsets[i], 0));
    }
    return frames;
  }
  DuzRenderAssetsMapPtr assets() const { return m_assets; }

 private:
  std::string m_folder;
  std::vector<DuzFilePtr> m_files;
  std::vector<Int64> m_offsets;
  DuzRenderAssetsMapPtr m_assets;
};

const TwoCharts& Charts() {
  static TwoCharts charts;
  return charts;
}

void BM_CompositeTileLoadPreRenderDraw(benchmark::State& state) {
  const TwoCharts& charts = Charts();
  QImage picture(256, 256, QImage::Format_RGB16);
  auto one = [&] {
    const DuzCompositeTilePtr tile = DuzCompositeTile::Create(charts.frameTiles(), charts.assets(), true);
    tile->PreRender(DuzTileId::Root(), 1.0);
    QPainter painter(&picture);
    painter.scale(256, 256);
    tile->Render(painter, 0, 1.0, false, true, false, QTransform::fromScale(1, 1));
    return tile;
  };
  const DuzCompositeTilePtr first = one();
  size_t objects = 0;
  for (const DuzRenderTile& r : first->m_renderTiles) objects += r.m_tile->GetObjects().size();
  if (first->m_renderTiles.size() != 2 || objects != 1000 || first->m_zOrdersToTileMap.size() != 8) {
    state.SkipWithError("the composite tile does not hold its two tiles of 500 objects at eight z-orders");
    return;
  }
  for (auto _ : state) {
    const DuzCompositeTilePtr tile = one();
    benchmark::DoNotOptimize(tile.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CompositeTileLoadPreRenderDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

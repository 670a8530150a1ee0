// Speed of loading one vector tile (compare with the page memcpy of this
// program): Create of a tile of 2,000 objects from its block payload, once
// per vertex encoding, with render items built as the frame renderer asks.
// The tile's objects are a third points, a third lines of five vertices and
// a third areas of one six-vertex ring, spread over the tile; their features
// (eight definitions, one feature record per object) live in a chart made
// by our chart writer (tools/duzgen) before the first run, and are in the
// chart's feature cache after the first Create, as they are while a view
// is panned. One iteration is one tile.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/tovrine/duz_bench_writer.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzVectorTile.h"

namespace {

using namespace DuzLib;

const char* const kWriter = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import container as K
import records as R
import tiles as T
out = sys.argv[2]
N = 2000
texts = [''] + ['d%d' % i for i in range(8)]
defs = b''.join(R.feature_definition_header(name_index=texts.index('d%d' % i), feature_type=0, point=-1, line=-1,
                                            area=-1, zorder=float(1 + i % 4)) for i in range(8))
c = K.Chart(segment_size=1 << 22)
c.add(3, R.dictionary_payload(texts))
c.add(515, defs)
c.add(513, b''.join(R.feature_struct(k % 8, 0) for k in range(N)))
c.add(514, bytes(4))
for n, data in c.files('tiles.duz').items():
    with open(os.path.join(out, n), 'wb') as f:
        f.write(data)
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
for name, code in R.ENCODINGS.items():
    if code == R.ROOT63:
        continue
    with open(os.path.join(out, name + '.bin'), 'wb') as f:
        f.write(T.encode_tile(objs, code))
)PY";

// The chart and the tile payloads in a folder of their own, removed when the
// program ends.
class TileChart {
 public:
  TileChart() {
    m_folder = duz_bench::WriteCharts("duz_vector_tile", kWriter);
    m_file = DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(m_folder + "/tiles.duz")));
    if (!m_file) std::abort();
    m_assets = DuzRenderAssetsPtr::create(m_file->GetPresentation(), DuzSettingsPtr::create(), QImage());
    m_assets->SetViewOptions(DuzViewOptionsPtr::create());
  }
  ~TileChart() {
    m_file.reset();
    std::filesystem::remove_all(m_folder);
  }
  DuzFilePtr file() const { return m_file; }
  DuzRenderAssetsPtr assets() const { return m_assets; }
  QByteArray payload(const char* encoding) const {
    QFile f(QString::fromStdString(m_folder + "/" + encoding + ".bin"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  std::string m_folder;
  DuzFilePtr m_file;
  DuzRenderAssetsPtr m_assets;
};

const TileChart& Chart() {
  static TileChart chart;
  return chart;
}

void BM_VectorTileCreate(benchmark::State& state, const char* encoding) {
  const TileChart& chart = Chart();
  const QByteArray payload = chart.payload(encoding);
  if (payload.isEmpty()) {
    state.SkipWithError("no tile payload");
    return;
  }
  const auto block = DuzBlockPtr::create(payload, DuzBlockId_VectorTile, DuzBlockFlags_None, 0);
  auto create = [&] {
    return DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, block, chart.file(), chart.assets(), 0, true,
                                 DuzTileOptions_RenderItems);
  };
  if (create()->GetObjects().size() != 2000) {
    state.SkipWithError("the tile does not hold its 2,000 objects");
    return;
  }
  for (auto _ : state) {
    const DuzVectorTilePtr tile = create();
    benchmark::DoNotOptimize(tile.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_VectorTileCreate, U8, "U8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VectorTileCreate, U16, "U16")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VectorTileCreate, U32, "U32")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VectorTileCreate, Delta8, "Delta8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VectorTileCreate, Delta16, "Delta16")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VectorTileCreate, Delta32, "Delta32")->Unit(benchmark::kMicrosecond);

}  // namespace

// Speed of the view's tile test (compare with the page memcpy of this
// program): Includes over every node a walk to level 17 asks about, for a
// 1024 x 768 frame at 1 m per pixel turned 30 degrees, one call per
// iteration, so the time per iteration is the time of one call. The nodes
// are the included tiles and the children refused beside them, in walk order.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tovrine/DuzView.h"

namespace {

void Walk(DuzLib::DuzView& view, const DuzLib::DuzTileId& tile, std::vector<DuzLib::DuzTileId>& nodes) {
  nodes.push_back(tile);
  if (!view.Includes(tile) || tile.GetLevel() >= view.MaxLevel()) return;
  for (int quadrant = 0; quadrant < 4; ++quadrant) Walk(view, tile.Child(quadrant), nodes);
}

void BM_ViewIncludesWalk(benchmark::State& state) {
  DuzLib::DuzMMPointF centre{1234.5, -678.9};
  DuzLib::DuzView view(1024, 768, 1.0, M_PI / 6.0, centre, 192);
  std::vector<DuzLib::DuzTileId> nodes;
  Walk(view, DuzLib::DuzTileId::Root(), nodes);
  std::size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.Includes(nodes[index]));
    index = index + 1 == nodes.size() ? 0 : index + 1;
  }
  state.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_ViewIncludesWalk);

}  // namespace

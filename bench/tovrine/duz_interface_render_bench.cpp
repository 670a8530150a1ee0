// Speed of a chart pane's frame through the engine interface (compare with
// the page memcpy of this program): vRenderDuzChart into a 1024 x 768 RGB565
// buffer on a dense chart, the demo card of our chart writer
// (tools/duzgen/demo.py's card: the Solent and the Isle of Wight from GSHHG's
// high-resolution coast, depth areas, contours and S-57 objects) with its
// soundings on a 96 x 48 grid over the sea and its layer from level 0, in
// view whole at 65 Web Mercator metres per pixel; metres, depth shading, the chart-source layer's order of
// calls, the service layer's real clock.
// - BM_InterfaceCold: the first render after vInitDuzChart (fast, as every
//   first render is: a new frame with empty tile caches, within the budget).
//   Counters: the tiles of the frame, those drawn, the percentage.
// - BM_InterfaceCached: a GPS time 360 s later each frame: every tile from
//   the cache, painted again, then the texts, icons and soundings.
// - BM_InterfaceReused: the view and options unchanged: the stored image
//   copied into the buffer.
// - BM_FastRenderInBudget: first renders of a new frame as above, counting
//   the tiles one draws within its budget (min(400 ms, 15 ms x tiles)).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tovrine/duz_bench_writer.h"
#include "bench/tovrine/duz_pane_frames.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

namespace {

using duz_pane_frames::Complete;
using duz_pane_frames::Frame;
using duz_pane_frames::kHeight;
using duz_pane_frames::kWidth;
using duz_pane_frames::NewBuffer;
constexpr double kLat = 50.70;
constexpr double kLon = -1.30;
constexpr double kMercatorMetresPerPixel = 65.0;

// The demo card with thousands of soundings: a grid over every depth area,
// each the middle of its area's range with a tenth-metre ripple; the
// interface's day theme beside the card's own.
const char* const kWriter = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import demo, duzgen
import tiles as T
from shapely.geometry import Point, MultiPoint
from shapely.prepared import prep
card = demo.card_description()
# Its layer from level 0: frame tiles are selected from the root down through
# nodes that hold the layer.
card['levels'] = [0, 12]
for layer in card['layers']:
    layer['levels'] = [0, 12]
areas = [(f['values']['DRVAL1'], f['values']['DRVAL2'], prep(f['root_shape']))
         for f in card['features'] if f['definition'] == 'DEPARE']
w, s, e, n = demo.CARD_AREA
pts, depths = [], []
for i in range(96):
    for j in range(48):
        p = T.to_root(Point(w + (i + 0.5) * (e - w) / 96, s + (j + 0.5) * (n - s) / 48), 'deg')
        for shallow, deep, region in areas:
            if region.contains(p):
                pts.append(p)
                depths.append(round(max(0.0, (shallow + deep) / 2) + 0.1 * ((i * 7 + j * 3) % 10), 1))
                break
for f in card['features']:
    if f['definition'] == 'SOUNDG':
        f['root_shape'] = MultiPoint(pts)
        f['depths'] = depths
themes = card['presentation']['themes']
themes['Small-Icons_Small-Text_Day_USA'] = themes['Day']
duzgen.write_files(duzgen.build(card), sys.argv[2])
print(len(pts), 'soundings')
)PY";

// The card in a folder of its own (removed when the program ends), opened
// through the interface as the chart-source layer opens it.
class Card {
 public:
  Card() {
    m_folder = duz_bench::WriteCharts("duz_interface", kWriter);
    vInitQt();
    Restart();
    const U8 zeros[16] = {};
    vAddMapFilePath(m_folder.c_str(), zeros);
    vUpdateDuzChartSource();
    if (!m_pDuzFileWithBackground || m_pDuzFileWithBackground->GetFileCount() != 1) std::abort();
  }
  ~Card() { std::filesystem::remove_all(m_folder); }

  // vInitDuzChart and the settings of every frame; the open-chart set stays.
  static void Restart() {
    vInitDuzChart();
    SetViewSize(kWidth, kHeight);
    Settings();
  }
  static void Settings() {
    vSetDepthUnit(Duz_Meter);
    vSetDisplaySpotSoundings(TRUE);
    vSetDepthShading(TRUE);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetDepthHighlight(FALSE);
    SetViewPosition(kLat, kLon);
    SetViewRotation(0.0);
    SetViewScale(kMercatorMetresPerPixel * DuzLib::WebMercator::MetersPerMercatorMeter(kLat));
  }

 private:
  std::string m_folder;
};

Card& TheCard() {
  static Card card;
  return card;
}

// Tiles of the last render of pane 0, how many it drew, and how complete it is.
void CountTiles(benchmark::State& state) {
  duz_pane_frames::CountTiles(state);
  state.counters["percent"] = m_renderStateMap[0].s32RenderingPercentage;
}

void BM_InterfaceCold(benchmark::State& state) {
  TheCard();
  std::vector<quint16> buffer = NewBuffer();
  for (auto _ : state) {
    state.PauseTiming();
    Card::Restart();
    state.ResumeTiming();
    if (Frame(buffer) != 0) {
      state.SkipWithError("the render was refused");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  CountTiles(state);
}
BENCHMARK(BM_InterfaceCold)->Unit(benchmark::kMillisecond);

void BM_InterfaceCached(benchmark::State& state) {
  TheCard();
  Card::Restart();
  if (duz_pane_frames::CachedFrames(state)) CountTiles(state);
}
BENCHMARK(BM_InterfaceCached)->Unit(benchmark::kMillisecond);

void BM_InterfaceReused(benchmark::State& state) {
  TheCard();
  Card::Restart();
  std::vector<quint16> buffer = NewBuffer();
  if (!Complete(buffer)) {
    state.SkipWithError("the view did not complete");
    return;
  }
  for (auto _ : state) {
    if (Frame(buffer) != 0) {
      state.SkipWithError("the render was refused");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  CountTiles(state);
}
BENCHMARK(BM_InterfaceReused)->Unit(benchmark::kMicrosecond);

void BM_FastRenderInBudget(benchmark::State& state) {
  TheCard();
  std::vector<quint16> buffer = NewBuffer();
  double drawn = 0;
  double tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Card::Restart();
    state.ResumeTiming();
    SetFastRendering(TRUE);
    vSetDuzViews();
    vRenderDuzChart(kWidth, kHeight, buffer.data(), 0);
    const DuzRenderState& s = m_renderStateMap[0];
    const int n = s.renderProgress ? s.renderProgress->m_tileCount : 0;
    tiles += n;
    drawn += s.previousRenderedTileCount == 0 ? n : s.previousRenderedTileCount;
  }
  state.counters["tiles"] = tiles / static_cast<double>(state.iterations());
  state.counters["drawn"] = drawn / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FastRenderInBudget)->Unit(benchmark::kMillisecond);

}  // namespace

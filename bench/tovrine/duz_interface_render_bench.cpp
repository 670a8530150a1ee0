// Speed of a chart pane's frame through the engine interface (compare with
// the page memcpy of this program): vRenderDuzChart into a 1024 x 768 RGB565
// buffer on a dense chart, the demo card of our chart writer
// (tools/duzgen/demo.py's card: the Solent and the Isle of Wight from GSHHG's
// high-resolution coast, depth areas, contours and S-57 objects) with its
// soundings on a 96 x 48 grid over the sea and its layer from level 0, in
// view whole at 65 Web Mercator metres per pixel; metres, depth shading, the
// chart's navigation depths, every sounding, the chart-source layer's order
// of calls, the service layer's real clock. Each benchmark first checks that
// the complete frame shows the card (FrameLacks) and is timed in real time:
// the interface draws on a thread of Qt's pool.
// - BM_InterfaceCold: the first render after vInitDuzChart (fast, as every
//   first render is: a new frame with empty tile caches, within the budget).
//   Counters: the tiles of the frame, those drawn, the percentage.
// - BM_InterfaceCached: a GPS time 360 s later each frame: every tile found
//   in the cache by the walk; the card shows no tide or current station, the
//   only items drawn with the time, so the kept picture is copied.
// - BM_InterfaceComplete: from vInitDuzChart to the complete picture: the
//   first (fast) frame's tiles, then the frames until the view is full, its
//   texts, icons and soundings drawn.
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
// interface's day theme beside the card's own. What the engine needs to draw
// the card's S-57 objects: ENC feature types on its definitions (the card
// leaves them general: no object class, so no conditional drawing), an ENC
// SVG dictionary with a symbol for each buoy the card's table names, no block
// compression (the engine reads the colour names in place), a background
// colour and a text style for the soundings; its layer from level 0, where frame tiles are selected from the
// root down through nodes that hold the layer.
const char* const kWriter = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import demo, duzgen, s52symbols
import tiles as T
from shapely.geometry import Point, MultiPoint
from shapely.prepared import prep
card = demo.card_description()
card['levels'] = [0, 12]
for layer in card['layers']:
    layer['levels'] = [0, 12]
card['block_form'] = {}
card['presentation']['enc_dictionaries'] = {'svg': ['symbols', 'lines', 'patterns']}
card['presentation']['vector_options'] = {'background': 'DEPDW', 'sounding_text': 0, 'default_text': 0}
card['presentation']['texts'] = {'Day': [{'font': 3, 'colour': 'SNDG2'}]}
kinds = {'DEPARE': 16, 'DEPCNT': 17, 'SOUNDG': 18}
for d in card['definitions']:
    d['type'] = kinds.get(d['name'], 10 if 'point' in d else 11 if 'line' in d else 12)
# The buoys: a red can (port hand) and a north cardinal's black-over-yellow pillar.
buoys = [('BOYLAT13', s52symbols.svg(20, 20, '<path d="M6 16 L6 6 L14 6 L14 16 Z" fill="#f15469" stroke="#070707" '
                                              'stroke-width="1"/>')),
         ('BOYCAR01', s52symbols.svg(20, 20, '<path d="M7 16 L8 4 L12 4 L13 16 Z" fill="#f4da48" stroke="#070707" '
                                              'stroke-width="1"/><path d="M8 4 L12 4 L12.5 10 L7.5 10 Z" '
                                              'fill="#070707"/>'))]
for block in card['presentation']['enc_svg']:
    if block['kind'] == 'symbols':
        block['records'] += [{'name': n, 'svg': v, 'pivot': list(s52symbols.SYMBOL_PIVOT), 'box': [0, 0, 20, 20],
                              'spacing': [0, 0]} for n, v in buoys]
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
    vSetContourLines(TRUE);
    vSetDepthShading(TRUE);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetDepthHighlight(FALSE);
    vSetNavigationDataSource(TRUE);
    vSetTovrineSoundingFilter(FALSE);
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

// Empty when the complete frame of the view shows the card: its land and
// coastline, each depth band in its shading colour, the soundings' figures,
// the red of the port buoy and of the light's flare, the light's red and
// green sectors; and its contours and soundings drawn (the frame changes
// where each is switched off). Else what it lacks. Found once; the settings
// are those of every frame again after it.
const std::string& FrameLacks() {
  static const std::string lacks = [] {
    TheCard();
    std::vector<quint16> full = NewBuffer();
    Card::Restart();
    if (!Complete(full)) return std::string("a complete view");
    std::string out = duz_pane_frames::Lacks(full.data(), full.size(),
                                             {{"land", 0xC9B97A, 10000},
                                              {"the coastline", 0x525A5C, 500},
                                              {"the 0-2 m band", 0xAF4B00, 1000},
                                              {"the 2-5 m band", 0xFFAF00, 1000},
                                              {"the 5-10 m band", 0x64FF96, 1000},
                                              {"the 10-20 m band", 0x0032AF, 1000},
                                              {"the soundings' figures", 0x070707, 10000},
                                              {"the buoy's and the flare's red", 0xF15469, 20},
                                              {"the light's red sector", 0xFF0000, 50},
                                              {"the light's green sector", 0x00FF00, 50}});
    const auto without = [&](const char* what, void (*off)(BOOLEAN), int pixels) {
      std::vector<quint16> frame = NewBuffer();
      Card::Restart();
      off(FALSE);
      const int changed = Complete(frame) ? duz_pane_frames::Differing(full, frame) : 0;
      if (changed >= pixels) return;
      if (!out.empty()) out += ", ";
      out += std::string(what) + " (" + std::to_string(changed) + " pixels)";
    };
    without("the contours", vSetContourLines, 1000);
    without("the soundings", vSetDisplaySpotSoundings, 10000);
    Card::Restart();
    return out;
  }();
  return lacks;
}

// False with the benchmark skipped when the frame lacks something.
bool ShowsTheCard(benchmark::State& state) {
  if (FrameLacks().empty()) return true;
  state.SkipWithError(("the frame lacks " + FrameLacks()).c_str());
  return false;
}

// Tiles of the last render of pane 0, how many it drew, and how complete it is.
void CountTiles(benchmark::State& state) {
  duz_pane_frames::CountTiles(state);
  state.counters["percent"] = m_renderStateMap[0].s32RenderingPercentage;
}

// Times `draw` from a restarted card, one frame an iteration; `draw` false
// skips the benchmark with `refused`.
template <typename Draw>
void FromRestart(benchmark::State& state, Draw draw, const char* refused) {
  if (!ShowsTheCard(state)) return;
  std::vector<quint16> buffer = NewBuffer();
  for (auto _ : state) {
    state.PauseTiming();
    Card::Restart();
    state.ResumeTiming();
    if (!draw(buffer)) {
      state.SkipWithError(refused);
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  CountTiles(state);
}

void BM_InterfaceCold(benchmark::State& state) {
  FromRestart(state, [](std::vector<quint16>& buffer) { return Frame(buffer) == 0; }, "the render was refused");
}
BENCHMARK(BM_InterfaceCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterfaceCached(benchmark::State& state) {
  if (!ShowsTheCard(state)) return;
  Card::Restart();
  if (duz_pane_frames::CachedFrames(state)) CountTiles(state);
}
BENCHMARK(BM_InterfaceCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterfaceComplete(benchmark::State& state) {
  FromRestart(state, [](std::vector<quint16>& buffer) { return Complete(buffer); }, "the view did not complete");
}
BENCHMARK(BM_InterfaceComplete)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterfaceReused(benchmark::State& state) {
  if (!ShowsTheCard(state)) return;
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
BENCHMARK(BM_InterfaceReused)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FastRenderInBudget(benchmark::State& state) {
  if (!ShowsTheCard(state)) return;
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
BENCHMARK(BM_FastRenderInBudget)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Speed of a chart pane's frame of converted ENC cells through the engine
// interface (compare with the page memcpy of this program, and with the demo
// card's figures of duz_interface_render_bench.cpp): vRenderDuzChart into a
// 1024 x 768 RGB565 buffer on the IHO S-58 approach and harbour cells that
// our converter (tools/enc) reads without a report, made into one chart, in
// view at the harbour cell AA500015 at 5 ground metres a pixel; metres,
// depth shading, navigation depths, every sounding, the chart-source layer's
// order of calls, the service layer's real clock. The cells are found beside
// the checkout (../shared/enc/s58) or under TORVEX_SHARED_DIR; without them
// both figures are skipped. Each first checks that the complete frame shows
// the cells (FrameLacks) and is timed in real time: the interface draws on a
// thread of Qt's pool.
// - BM_EncFrameCold: the first render after vInitDuzChart (a new frame with
//   empty tile caches). Counters: the tiles of the frame, those drawn.
// - BM_EncFrameCached: a GPS time 360 s later each frame: every tile from the
//   cache, painted again, then the texts, symbols and soundings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tovrine/duz_bench_writer.h"
#include "bench/tovrine/duz_pane_frames.h"
#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

namespace {

using duz_pane_frames::CountTiles;
using duz_pane_frames::Frame;
using duz_pane_frames::kHeight;
using duz_pane_frames::kWidth;
using duz_pane_frames::NewBuffer;

// Writes enc/cells.duz, or the word "absent" into absent.txt; the middle of
// AA500015 into middle.txt.
const char* const kWriter = R"PY(
import os, sys
sys.path.insert(0, os.path.join(sys.argv[1], '..', 'enc'))
sys.path.insert(0, sys.argv[1])
out = sys.argv[2]
import testdata
shared = testdata.s58_folder()
if shared is None:
    open(os.path.join(out, 'absent.txt'), 'w').write('absent')
    sys.exit(0)
import duzgen, enc2duz, s57cell
from shapely import wkb
names = ['AA400002', 'AA400003', 'AA400004', 'AA400005', 'AA400011', 'AA400013', 'AA400014', 'AA400015',
         'AA400016', 'AA500002', 'AA500008', 'AA500009', 'AA500011', 'AA500012', 'AA500013', 'AA500014',
         'AA500015', 'AA500018']
cells = [s57cell.read(testdata.cell_path(shared, n)) for n in names]
desc, report = enc2duz.convert(cells, 'cells')
os.makedirs(os.path.join(out, 'enc'))
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'enc'))
harbour = cells[names.index('AA500015')]
cover = [wkb.loads(f.geometry) for f in harbour.features if f.acronym == 'M_COVR' and f.geometry]
c = cover[0].centroid
open(os.path.join(out, 'middle.txt'), 'w').write('%.7f %.7f' % (c.y, c.x))
)PY";

class Cells {
 public:
  Cells() {
    m_folder = duz_bench::WriteCharts("duz_enc_frame", kWriter);
    if (std::filesystem::exists(m_folder + "/absent.txt")) return;
    std::ifstream(m_folder + "/middle.txt") >> m_lat >> m_lon;
    vInitQt();
    vInitDuzChart();
    // The chart store holds this folder alone while the set is made, and
    // nothing after: the demo card's figures of this program make their own.
    DuzLib::DuzChartStore::instance()->clear();
    const U8 zeros[16] = {};
    vAddMapFilePath((m_folder + "/enc").c_str(), zeros);
    vUpdateDuzChartSource();
    DuzLib::DuzChartStore::instance()->clear();
    m_set = m_pDuzFileWithBackground;
    if (!m_set || m_set->GetFileCount() != 1) std::abort();
    m_present = true;
  }
  ~Cells() { std::filesystem::remove_all(m_folder); }

  bool present() const { return m_present; }

  void Restart() const {
    m_pDuzFileWithBackground = m_set;
    vInitDuzChart();
    SetViewSize(kWidth, kHeight);
    vSetDepthUnit(Duz_Meter);
    vSetDisplaySpotSoundings(TRUE);
    vSetDepthShading(TRUE);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetDepthHighlight(FALSE);
    vSetNavigationDataSource(TRUE);
    vSetFishingDataSource(FALSE);
    vSetTovrineSoundingFilter(FALSE);
    SetViewPosition(m_lat, m_lon);
    SetViewRotation(0.0);
    SetViewScale(5.0);
  }

 private:
  std::string m_folder;
  DuzLib::DuzFileWithBackgroundPtr m_set;
  double m_lat = 0;
  double m_lon = 0;
  bool m_present = false;
};

Cells& TheCells() {
  static Cells cells;
  return cells;
}

// Empty when the complete frame shows the cells: land, the depth areas of
// 0-2, 2-5, 5-10 m and deeper in their shading colours, the soundings' and
// the lights' texts, and the soundings drawn (the frame changes where they
// are switched off); else what it lacks. Found once; the settings are those
// of every frame again after it.
const std::string& FrameLacks() {
  static const std::string lacks = [] {
    const Cells& cells = TheCells();
    std::vector<quint16> full = NewBuffer();
    cells.Restart();
    if (!duz_pane_frames::Complete(full)) return std::string("a complete view");
    std::string out = duz_pane_frames::Lacks(full.data(), full.size(),
                                             {{"land", 0xC9B97A, 10000},
                                              {"the 0-2 m areas", 0xAF4B00, 10000},
                                              {"the 2-5 m areas", 0xFFAF00, 10000},
                                              {"the 5-10 m areas", 0x64FF96, 10000},
                                              {"the deeper areas", 0x0032AF, 10000},
                                              {"the soundings' and lights' texts", 0x070707, 1000}});
    std::vector<quint16> without = NewBuffer();
    cells.Restart();
    vSetDisplaySpotSoundings(FALSE);
    const int changed = duz_pane_frames::Complete(without) ? duz_pane_frames::Differing(full, without) : 0;
    if (changed < 1000) out += std::string(out.empty() ? "" : ", ") + "the soundings (" + std::to_string(changed) + " pixels)";
    cells.Restart();
    return out;
  }();
  return lacks;
}

// False with the benchmark skipped when the cells are absent or the frame
// lacks something.
bool ShowsTheCells(benchmark::State& state) {
  if (!TheCells().present()) {
    state.SkipWithError("the S-58 test cells are not beside the checkout");
    return false;
  }
  if (FrameLacks().empty()) return true;
  state.SkipWithError(("the frame lacks " + FrameLacks()).c_str());
  return false;
}

void BM_EncFrameCold(benchmark::State& state) {
  if (!ShowsTheCells(state)) return;
  const Cells& cells = TheCells();
  std::vector<quint16> buffer = NewBuffer();
  for (auto _ : state) {
    state.PauseTiming();
    cells.Restart();
    state.ResumeTiming();
    if (Frame(buffer) != 0) {
      state.SkipWithError("the render was refused");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  CountTiles(state);
}
BENCHMARK(BM_EncFrameCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncFrameCached(benchmark::State& state) {
  if (!ShowsTheCells(state)) return;
  const Cells& cells = TheCells();
  cells.Restart();
  if (duz_pane_frames::CachedFrames(state)) CountTiles(state);
}
BENCHMARK(BM_EncFrameCached)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Speed of a follow-the-contour pick through the engine interface (compare
// with the page memcpy of this program): on the harbour chart of the frame's
// tests (tests/tovrine/duz_main_road_chart.h, written by our chart writer
// before the first run), opened as the chart-source layer opens it, at the
// road's view (3 Web Mercator metres per pixel), one bInitFtc on the 5 m
// contour ring (written as a contour of the kind the follower takes,
// feature type 5, where the road draws it as type 3) (the follower's search, the collection both ways and the
// highlight contours at offset 0), then one vGetFTCContour forwards at an
// offset of 10 m (the path walked, moved, cleaned and resampled).
// Counters: the points of the left, right and path lists.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/tovrine/duz_bench_writer.h"
#include "tests/tovrine/duz_main_road_chart.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

namespace {

namespace road = duz_main_road;
using DuzLib::WebMercator;

// The road's script with its contour definition of feature type 5.
std::string Script() {
  std::string script = road::kScript;
  const std::string from = "{'name': 'Contour', 'type': 3,";
  const std::size_t at = script.find(from);
  if (at == std::string::npos) std::abort();
  script.replace(at, from.size(), "{'name': 'Contour', 'type': 5,");
  return script;
}

class Harbour {
 public:
  Harbour() {
    m_folder = duz_bench::WriteCharts("duz_ftc", Script().c_str());
    vInitQt();
    vInitDuzChart();
    SetViewSize(road::kWidth, road::kHeight);
    const U8 zeros[16] = {};
    vAddMapFilePath((m_folder + "/main_road").c_str(), zeros);
    vUpdateDuzChartSource();
    if (!m_pDuzFileWithBackground || m_pDuzFileWithBackground->GetFileCount() != 1) std::abort();
    const double lat = WebMercator::YToLat(road::kCentreY);
    SetViewPosition(lat, WebMercator::XToLon(road::kCentreX));
    SetViewRotation(0.0);
    SetViewScale(road::kMetresPerPixel * WebMercator::MetersPerMercatorMeter(lat));
    vSetDuzViews();
  }
  ~Harbour() {
    vClearFtc();
    std::filesystem::remove_all(m_folder);
  }

 private:
  std::string m_folder;
};

Harbour& TheHarbour() {
  static Harbour harbour;
  return harbour;
}

void BM_FtcPickAndPath(benchmark::State& state) {
  TheHarbour();
  // On the contour ring, east of the island, 2 m outside it.
  const DuzLib::DuzMMPointF at = road::At(road::kIslandX + road::kContourRadius + 2.0, road::kIslandY);
  const double lat = WebMercator::YToLat(at.y);
  const double lon = WebMercator::XToLon(at.x);
  for (auto _ : state) {
    if (bInitFtc(lat, lon, 5.0) != TRUE) {
      state.SkipWithError("no contour picked");
      return;
    }
    vGetFTCContour(1, lat, lon, 10.0);
    benchmark::DoNotOptimize(s32GetFTCContourPointCount());
  }
  state.counters["left"] = s32GetLeftContourPointCount();
  state.counters["right"] = s32GetRightContourPointCount();
  state.counters["path"] = s32GetFTCContourPointCount();
}
BENCHMARK(BM_FtcPickAndPath)->Unit(benchmark::kMillisecond);

}  // namespace

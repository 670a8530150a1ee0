// Speed of one cursor query (compare with the page memcpy of this program):
// the open-chart set's find-nearest query, limit ten, over the demo card
// chart of our chart writer (tools/duzgen/demo.py's card, the Solent and the
// Isle of Wight, its layer from level 0, made once before the first query;
// its definitions do not carry the chart-information flag), around the
// middle of the card with a radius that reaches every point object of it.
// Each query finds its tiles, loads them with their render items, filters
// and measures the points, refines them on the deepest tiles and builds the
// items; without render assets of its own it also builds the default ones,
// which every query releases again. The counter "items" is what one query
// returned (the card holds nine point objects, so nine of the ten).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "duz_bench_writer.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzQuery.h"

namespace {

using namespace DuzLib;

// Text measurement needs a GUI application; the offscreen platform serves.
void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "tovrine_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* const app = new QGuiApplication(argc, argv);
  (void)app;
}

// The demo card written with its layer from level 0: frame tiles are selected
// from the root down through nodes that hold the layer.
const char* const kWriter = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import demo, duzgen
card = demo.card_description()
card['levels'] = [0, 12]
for layer in card['layers']:
    layer['levels'] = [0, 12]
duzgen.write_files(duzgen.build(card), sys.argv[2])
)PY";

// The card chart in a folder of its own, removed when the program ends.
class CardChart {
 public:
  CardChart() {
    EnsureGuiApplication();
    m_folder = duz_bench::WriteCharts("duz_query", kWriter);
    m_set = DuzFileWithBackground::Create();
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
      if (entry.path().extension() == ".duz") {
        m_set->AddFile(DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(entry.path().string()))));
      }
    }
  }
  ~CardChart() {
    m_set.reset();
    std::filesystem::remove_all(m_folder);
  }
  DuzFileWithBackgroundPtr set() const { return m_set; }

 private:
  std::string m_folder;
  DuzFileWithBackgroundPtr m_set;
};

DuzFileWithBackgroundPtr Card() {
  static CardChart chart;
  return chart.set();
}

void BM_CursorQueryOfTenOnTheCard(benchmark::State& state) {
  const DuzFileWithBackgroundPtr set = Card();
  // The card spans 1.60 W to 1.00 W: 0.0017 root units; the radius reaches
  // from the middle to every corner. The layer is the card's ENC layer.
  DuzLocation middle{50.70, -1.30};
  const int layer = set->GetLayerIndex(QStringLiteral("ENC"));
  std::size_t items = 0;
  for (auto _ : state) {
    const DuzQueryItemsPtr result =
        set->Query(0.0015, 11, middle, layer, 10, DuzQueryFlags_FindNearest, 0, {}, DuzRenderAssetsPtr());
    items = result->size();
    benchmark::DoNotOptimize(result.data());
  }
  if (items == 0) state.SkipWithError("the query found nothing on the card");
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CursorQueryOfTenOnTheCard)->Unit(benchmark::kMicrosecond);

}  // namespace

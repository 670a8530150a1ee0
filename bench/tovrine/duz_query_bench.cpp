// Speed of one cursor query (compare with the page memcpy of this program):
// the chart-information query of the open-chart set, limit ten, over the
// demo card chart of our chart writer (tools/duzgen/demo.py card, the Solent
// and the Isle of Wight, made once before the first query), around the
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

// The card chart in a folder of its own, removed when the program ends.
class CardChart {
 public:
  CardChart() {
    EnsureGuiApplication();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/duz_query_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_folder = pattern;
    const std::string command = "/usr/bin/python3 '" TORVEX_SOURCE_PATH "/tools/duzgen/demo.py' card '" +
                                m_folder + "' > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    m_set = DuzFileWithBackground::Create();
    m_set->AddFile(DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(m_folder + "/solent.duz"))));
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
        set->Query(0.0015, 11, middle, layer, 10, DuzQueryFlags_ChartInfo, 0, {}, DuzRenderAssetsPtr());
    items = result->size();
    benchmark::DoNotOptimize(result.data());
  }
  if (items == 0) state.SkipWithError("the query found nothing on the card");
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CursorQueryOfTenOnTheCard)->Unit(benchmark::kMicrosecond);

}  // namespace

// Speed of a chart's frame tile selection (compare with the page memcpy of
// this program): the world basemap of our chart writer (tools/duzgen/demo.py
// world, made once before the first selection, about 40 s) seen through an
// 800 x 480 view centred on the date line at 17 S, at levels 4 and 8, one
// selection per iteration (the root and its repeat beyond the date line).
// At level 8 the basemap's coarser tiles are cut into sub-tiles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzView.h"

#include "../support/source_dir.h"

namespace {

// The world chart in a folder of its own, removed when the program ends.
class WorldChart {
 public:
  WorldChart() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/duz_frame_tiles_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_folder = pattern;
    const std::string command = std::string("/usr/bin/python3 '") + TORVEX_SOURCE_DIR +
                                "/tools/duzgen/demo.py' world '" + m_folder + "' > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    m_file = DuzLib::DuzFile::Create(
        DuzLib::DuzFileSourceFile::Create(QString::fromStdString(m_folder + "/world.duz")));
    if (!m_file || !m_file->GetQuadTree()) std::abort();
  }
  ~WorldChart() {
    m_file.reset();
    std::filesystem::remove_all(m_folder);
  }
  DuzLib::DuzFilePtr file() const { return m_file; }

 private:
  std::string m_folder;
  DuzLib::DuzFilePtr m_file;
};

DuzLib::DuzFilePtr World() {
  static WorldChart chart;
  return chart.file();
}

void BM_FrameTilesAcrossTheDateLine(benchmark::State& state) {
  const DuzLib::DuzFilePtr file = World();
  auto view = QSharedPointer<DuzLib::DuzView>::create();
  view->SetFrameSize(800, 480);
  view->SetMinTileSize(256);
  view->SetCenterPoint(-17.0, 180.0);
  view->SetLevel(static_cast<int>(state.range(0)));
  if (view->MaxLevel() != state.range(0) || !(view->DateLineCrossEtoW() || view->DateLineCrossWtoE())) {
    state.SkipWithError("the view does not cross the date line at its level");
    return;
  }
  std::size_t tiles = 0;
  for (auto _ : state) {
    const auto selection = file->GetFrameTiles(view, 0);
    tiles = selection.size();
    benchmark::DoNotOptimize(selection.data());
  }
  state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_FrameTilesAcrossTheDateLine)->Arg(4)->Arg(8);

}  // namespace

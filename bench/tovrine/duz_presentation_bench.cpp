// Speed of a presentation's theme selection (compare with the page memcpy
// of this program), on a chart of our chart writer (made once before the
// first run) with Day and Night themes of 64 colours, 40 icons of 16 x 16 in
// a PNG atlas, 30 text styles and point, line and area symbol tables of 100
// symbols each:
// - selecting the selected theme, as before every render: the name is
//   resolved and the background brush made again, nothing is read;
// - one theme switch per iteration (Day, Night, Day, ...): the colour table,
//   icon table and atlas (decoded), text styles and three symbol tables are
//   read from the file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzPresentation.h"

#include "../support/source_dir.h"

namespace {

const char kWriter[] = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import duzgen
colours = ['C%02d' % i for i in range(64)]
def theme(k):
    return {c: [(i * 3 + k * 50) % 256, (i * 7) % 256, (i * 11 + k) % 256] for i, c in enumerate(colours)}
themes = ['Day', 'Night']
d = {'name': 'themes', 'presentation': {
    'colours': colours,
    'themes': {t: theme(k) for k, t in enumerate(themes)},
    'icon_tables': [{'theme': t, 'uuid': True, 'icons': [{'size': [16, 16]} for _ in range(40)]} for t in themes],
    'texts': {t: [{'font': i % 30, 'colour': colours[i], 'outline': colours[i + 1], 'outline_thickness': 1}
                  for i in range(30)] for t in themes},
    'vector_options': {'background': 'C05', 'sounding_text': 0},
    'vector_symbols': [{'theme': t, 'kind': kind, 'records': [{'name': 'S%s%03d' % (kind, i), 'svg': 'V%03d' % i}
                                                                for i in range(100)]}
                       for t in themes for kind in ('point', 'line', 'area')]}}
duzgen.write_files(duzgen.build(d), sys.argv[2])
)PY";

// The chart in a folder of its own, removed when the program ends.
class ThemeChart {
 public:
  ThemeChart() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/duz_presentation_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_folder = pattern;
    const std::string script = m_folder + "/writer.py";
    std::ofstream(script) << kWriter;
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + TORVEX_SOURCE_DIR + "/tools/duzgen' '" + m_folder + "' > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    m_source = DuzLib::DuzFileSourceFile::Create(QString::fromStdString(m_folder + "/themes.duz"));
  }
  ~ThemeChart() {
    m_source.reset();
    std::filesystem::remove_all(m_folder);
  }

  // A presentation after the walk of the chain: Day selected.
  DuzLib::DuzPresentationPtr Walk() const {
    DuzLib::DuzFileHeaderStruct header;
    m_source->GetFileHeader(&header, 272);
    m_source->SetLanguage(header.DictionaryOffset, DuzLib::DictionaryLanguage_Any);
    auto presentation = DuzLib::DuzPresentationPtr::create(m_source->GetDictionary());
    m_source->GetBlocks(header.PresentationOffset, presentation);
    return presentation;
  }
  DuzLib::DuzFileSourcePtr source() const { return m_source; }

 private:
  std::string m_folder;
  DuzLib::DuzFileSourcePtr m_source;
};

const ThemeChart& Chart() {
  static ThemeChart chart;
  return chart;
}

void BM_SelectTheSelectedTheme(benchmark::State& state) {
  const DuzLib::DuzPresentationPtr presentation = Chart().Walk();
  const QString request = QStringLiteral("Small-Icons_Normal-Text_Day");
  presentation->SelectTheme(request, Chart().source());
  for (auto _ : state) {
    benchmark::DoNotOptimize(presentation->SelectTheme(request, Chart().source()));
  }
  if (presentation->m_themeChanged || presentation->m_themeType != DuzLib::DuzThemeType_Day) {
    state.SkipWithError("the request did not stay on the day theme");
  }
}
BENCHMARK(BM_SelectTheSelectedTheme);

void BM_SwitchTheme(benchmark::State& state) {
  const DuzLib::DuzPresentationPtr presentation = Chart().Walk();
  const QString requests[2] = {QStringLiteral("Small-Icons_Normal-Text_Night"),
                               QStringLiteral("Small-Icons_Normal-Text_Day")};
  int next = 0;
  for (auto _ : state) {
    presentation->SelectTheme(requests[next], Chart().source());
    next ^= 1;
  }
  if (!presentation->m_iconTextureMap || presentation->m_iconTextureMap->isNull()) {
    state.SkipWithError("the theme's atlas was not read");
  }
}
BENCHMARK(BM_SwitchTheme);

}  // namespace

// The engine interface's lifecycle: the one offscreen Qt application, engine
// start and restart, the open-chart set built from the first and the last
// catalogued chart, close, the chart file checks and version records, and
// the renders refused before the engine is ready.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tovrine/DuzFileSourceFile.h"

namespace duz_interface_lifecycle_test {
namespace {

using namespace duz_interface_support;
using DuzLib::DuzChartStore;
using duz_test::Q;

// Passed as the card bytes beside each folder;
// AFolderWithoutCardBytesIsCataloguedLikeTheInternalOne passes null instead and expects the same
// three charts.
constexpr U8 kZeros[16] = {};

// ---- Qt ----------------------------------------------------------------------------------

TEST(InterfaceQt, TheFirstCallMakesTheOneOffscreenApplicationAndTextDrawsInAnotherThread) {
  InterfaceGuard guard;
  // Taken before vInitQt runs, because Qt allows one application object per process and the
  // expected outcome depends on whether the test program already made one.
  QCoreApplication* const before = QCoreApplication::instance();
  // An earlier test may have left this at 1; zero makes the next call take the first-call path
  // even when an application already exists.
  s32InitQt = 0;
  vInitQt();
  EXPECT_EQ(s32InitQt, 1);
  QCoreApplication* const made = QCoreApplication::instance();
  ASSERT_NE(made, nullptr);
  // A bare QCoreApplication would pass the null check above, yet fonts and text drawing need a
  // QGuiApplication.
  ASSERT_NE(qobject_cast<QGuiApplication*>(made), nullptr);
  if (before == nullptr) {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  } else {
    EXPECT_EQ(made, before);  // the test's own application is used, not a second one
  }
  vInitQt();
  EXPECT_EQ(QCoreApplication::instance(), made);
  EXPECT_EQ(s32InitQt, 1);

  // Fonts and painting work outside the thread that made the application.
  int inked = -1;
  // Capturing inked by reference is sound because the join below comes before both the read and
  // the end of its lifetime. It starts at -1 and is set to 0 just before counting, so a thread
  // that never reached the count would fail the final check.
  std::thread painter([&inked] {
    QImage image(160, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      // The inner block ends the painter before the pixels are read; a QPainter still active on
      // the image could hold drawing back.
      QPainter p(&image);
      QFont font;
      font.setPixelSize(24);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(QRect(0, 0, 160, 40), Qt::AlignCenter, QStringLiteral("Torvex"));
    }
    inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Both sides are full ARGB values with opaque alpha, so the grey edge pixels of smoothed
        // letters count as ink too.
        if (image.pixel(x, y) != QColor(Qt::white).rgb()) ++inked;
      }
    }
  });
  painter.join();
  // The image has 160 x 40 = 6400 pixels. A modest bound proves that glyphs were drawn without
  // depending on the font found on the machine.
  EXPECT_GT(inked, 50);
}

TEST(InterfaceQt, BeforeQtARenderReturnsZeroAndLeavesTheBufferUntouched) {
  InterfaceGuard guard;
  s32InitQt = 0;
  // 16 x 8 = 128 pixels of 16 bits, filled with a recognisable pattern so that a stray write shows
  // up in the comparison.
  std::vector<quint16> buffer(16 * 8, 0xABCD);
  // 0 is the answer while Qt is not started; the refusals in
  // RendersThatCannotRunReportWhyAndTouchNothing answer 1, so a caller can tell the two apart.
  EXPECT_EQ(vRenderDuzChart(16, 8, buffer.data(), 0), 0);
  EXPECT_EQ(buffer, std::vector<quint16>(16 * 8, 0xABCD));
  // The refusal comes before a state is made for the requested index, so the map gains no entry.
  EXPECT_TRUE(m_renderStateMap.empty());
}

// ---- Engine and charts -------------------------------------------------------------------

class InterfaceLifecycle : public ::testing::Test {
 protected:
  // The charts are written once for the whole suite, since that runs the external chart writer.
  // Its output is kept so that a failure can be explained later, in SetUp.
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(charts_->Write(
        RoadCharts("three", "[('a', None, None), ('b', None, None), ('c', None, None)]"), &ok));
    // The second set is skipped when the first failed, which leaves ok false and the first
    // failure's output as the message.
    if (ok) {
      *printed_ += charts_->Write(
          RoadCharts("versions",
                     "[('v5120', {'BuildNumber': 5120, 'PartNumberMajor': 7, 'PartNumberMinor': 3}, ''),"
                     " ('vtext', {'BuildNumber': 5120, 'PartNumberMajor': 8, 'PartNumberMinor': 1}, 'B-77'),"
                     " ('vlong', {'BuildNumber': 1, 'PartNumberMajor': 9, 'PartNumberMinor': 0}, 'L' * 150)]"),
          &ok);
    }
    ok_ = ok;
  }
  // Clearing the pointers after the delete leaves nothing dangling if the suite is set up again in
  // the same process, as a repeated run does.
  static void TearDownTestSuite() {
    delete charts_;
    delete printed_;
    charts_ = nullptr;
    printed_ = nullptr;
  }

  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
    // charts that were not written.
    ASSERT_TRUE(ok_) << *printed_;
    vInitQt();
  }

  static std::string Folder(const std::string& name) { return charts_->file(name); }
  // A new folder of this test holding copies of the named charts of "three".
  static std::string CopyOf(const std::string& folder, const std::vector<std::string>& names) {
    const std::string path = charts_->file(folder);
    // Made even when no names are given: the tests of an empty catalogue rely on getting a folder
    // that exists and holds nothing.
    EXPECT_TRUE(QDir().mkpath(Q(path)));
    for (const std::string& n : names) {
      // QFile::copy refuses to overwrite, so each test needs a folder name of its own. Working on
      // copies lets a test delete a chart without harming "three", which the other tests share.
      EXPECT_TRUE(QFile::copy(Q(charts_->file("three/" + n)), Q(path + "/" + n)));
    }
    return path;
  }
  // The file names of the open charts, in set order.
  static std::vector<QString> OpenNames() {
    // The set is dereferenced unchecked; callers first assert that m_pDuzFileWithBackground is
    // there.
    std::vector<QString> names;
    for (const DuzLib::DuzFilePtr& file : m_pDuzFileWithBackground->m_duzFiles) {
      names.push_back(file->m_pfileSource->GetFilename());
    }
    return names;
  }

  InterfaceGuard guard_;
  static duz_test::ChartFolder* charts_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* InterfaceLifecycle::charts_ = nullptr;
std::string* InterfaceLifecycle::printed_ = nullptr;
bool InterfaceLifecycle::ok_ = false;

TEST_F(InterfaceLifecycle, InitStartsTheEngineWithANewViewOfTheStoredSize) {
  // Set before the start, so the new view has to pick up the stored size rather than a default
  // one.
  SetViewSize(800, 600);
  vInitDuzChart();
  EXPECT_EQ(s32InitDuzChart, 1);
  ASSERT_TRUE(m_viewOptions);
  ASSERT_TRUE(m_pDuzView);
  EXPECT_EQ(m_pDuzView->GetFrameWidth(), 800);
  EXPECT_EQ(m_pDuzView->GetFrameHeight(), 600);
  EXPECT_EQ(m_pDuzView->GetMinTileSize(), 192);
  EXPECT_EQ(DuzChartStore::instance()->chartFileCount(), 0);
  EXPECT_FALSE(m_DepthShadingMw1Day.isEmpty());  // the palettes are filled

  // A view size set with a view in place reaches the view at once.
  SetViewSize(1024, 768);
  EXPECT_EQ(m_pDuzView->GetFrameWidth(), 1024);
  EXPECT_EQ(m_pDuzView->GetFrameHeight(), 768);
}

TEST_F(InterfaceLifecycle, ASecondInitDropsTheRenderStatesAndKeepsTheOpenSet) {
  vInitDuzChart();
  vAddMapFilePath(Folder("three").c_str(), kZeros);
  vUpdateDuzChartSource();
  // Holding the old set, options and view keeps them alive across the second start. A new object
  // therefore cannot land at a freed address and make the inequality checks below fail by chance.
  const DuzLib::DuzFileWithBackgroundPtr set = m_pDuzFileWithBackground;
  const DuzLib::DuzViewOptionsPtr options = m_viewOptions;
  const DuzLib::DuzViewPtr view = m_pDuzView;
  // Asking for the progress of an index is enough to create its state, so two entries exist
  // without anything being rendered.
  GetRenderingPercentage(0);
  GetRenderingPercentage(1);
  ASSERT_EQ(m_renderStateMap.size(), 2u);

  vInitDuzChart();
  EXPECT_TRUE(m_renderStateMap.empty());
  EXPECT_EQ(m_pDuzFileWithBackground, set);
  EXPECT_NE(m_viewOptions, options);
  EXPECT_NE(m_pDuzView, view);
  // The size survives the restart in the interface's variables, and the replacement view is built
  // from it.
  EXPECT_EQ(m_pDuzView->GetFrameWidth(), m_s32ViewWidth);
  EXPECT_EQ(m_pDuzView->GetFrameHeight(), m_s32ViewHeight);
  EXPECT_EQ(DuzChartStore::instance()->chartFileCount(), 0);  // the catalogue starts again
}

TEST_F(InterfaceLifecycle, TheSetHoldsTheFirstAndTheLastCataloguedChart) {
  const struct {
    const char* folder;
    std::vector<std::string> charts;
    size_t open;
  } cases[] = {
      {"set_three", {"a.duz", "b.duz", "c.duz"}, 2},
      {"set_two", {"a.duz", "b.duz"}, 2},
      {"set_one", {"a.duz"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Each start empties the catalogue, so the charts of the previous case do not count in this
    // one.
    vInitDuzChart();
    vAddMapFilePath(CopyOf(c.folder, c.charts).c_str(), kZeros);
    // The expected names come from the catalogue and not from the case's list, because first and
    // last are meant in catalogue order.
    const std::vector<QString> catalogued = DuzChartStore::instance()->chartFilenames();
    ASSERT_EQ(catalogued.size(), c.charts.size());
    vUpdateDuzChartSource();
    ASSERT_TRUE(m_pDuzFileWithBackground);
    const std::vector<QString> open = OpenNames();
    // Of three charts the middle one stays closed, two are both opened, and a single chart, being
    // first and last at once, is opened once rather than twice.
    ASSERT_EQ(open.size(), c.open);
    EXPECT_EQ(open.front(), catalogued.front());
    EXPECT_EQ(open.back(), catalogued.back());
    // The display resolution of the set and of every chart in it.
    EXPECT_EQ(m_pDuzFileWithBackground->GetDisplayPixelsPerMeter(), 4634);
    for (const DuzLib::DuzFilePtr& file : m_pDuzFileWithBackground->m_duzFiles) {
      EXPECT_EQ(file->m_pfileSource->GetDuzSettings()->m_displayPixelsPerMeter, 4634);
    }
    // The query assets are those of the first chart's presentation.
    ASSERT_TRUE(m_pRenderAssets);
    EXPECT_EQ(m_pRenderAssets->m_presentation, m_pDuzFileWithBackground->GetPresentation(0));
  }
}

TEST_F(InterfaceLifecycle, AnEmptyCatalogueGivesAnEmptySetAndKeepsTheQueryAssets) {
  vInitDuzChart();
  vAddMapFilePath(Folder("three").c_str(), kZeros);
  vUpdateDuzChartSource();
  const DuzLib::DuzRenderAssetsPtr assets = m_pRenderAssets;
  const DuzLib::DuzFileWithBackgroundPtr before = m_pDuzFileWithBackground;
  ASSERT_TRUE(assets);

  // The restart empties the catalogue but keeps the old set, so it is the update below that has to
  // replace the set with an empty one.
  vInitDuzChart();
  vAddMapFilePath(CopyOf("empty", {}).c_str(), kZeros);
  vUpdateDuzChartSource();
  ASSERT_TRUE(m_pDuzFileWithBackground);
  EXPECT_NE(m_pDuzFileWithBackground, before);
  EXPECT_EQ(m_pDuzFileWithBackground->GetFileCount(), 0);
  // With no first chart to take a presentation from, the assets of the earlier chart stay in
  // place.
  EXPECT_EQ(m_pRenderAssets, assets);
}

TEST_F(InterfaceLifecycle, AChartThatCannotBeOpenedIsLeftOutOfTheSet) {
  // The catalogue lists the three charts; one of them is gone when the set
  // is built. Without the last the set keeps the first; without the first
  // (which would end the caller's task with the exception) it keeps the last.
  const struct {
    const char* folder;
    size_t removed;  // index in catalogue order
    size_t kept;
  } cases[] = {{"gone_last", 2, 0}, {"gone_first", 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    vInitDuzChart();
    vAddMapFilePath(CopyOf(c.folder, {"a.duz", "b.duz", "c.duz"}).c_str(), kZeros);
    const std::vector<QString> catalogued = DuzChartStore::instance()->chartFilenames();
    ASSERT_EQ(catalogued.size(), 3u);
    // The order matters: the chart is deleted after cataloguing and before the set is built, so
    // the catalogue still names a file that can no longer be opened.
    ASSERT_TRUE(QFile::remove(catalogued[c.removed]));
    vUpdateDuzChartSource();
    ASSERT_TRUE(m_pDuzFileWithBackground);
    const std::vector<QString> open = OpenNames();
    // The middle chart is still on disk but does not step in. In "gone_first" index 0 is removed
    // and index 2 alone is opened.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front(), catalogued[c.kept]);
    EXPECT_EQ(m_pDuzFileWithBackground->GetDisplayPixelsPerMeter(), 4634);
    EXPECT_TRUE(m_pRenderAssets);
  }
}

TEST_F(InterfaceLifecycle, SearchAssetsWithoutAChartInTheSetAreTheDefaultOnes) {
  vInitDuzChart();
  vAddMapFilePath(CopyOf("assets_empty", {}).c_str(), kZeros);
  vUpdateDuzChartSource();
  ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 0);
  // Charts catalogued after the set was built: the set has no presentation
  // to give yet.
  vAddMapFilePath(Folder("three").c_str(), kZeros);
  ASSERT_EQ(DuzChartStore::instance()->chartFileCount(), 3);
  const DuzLib::DuzRenderAssetsPtr before = m_pRenderAssets;
  vUpdateSearchViewAssets();
  ASSERT_TRUE(m_pRenderAssets);
  // Called directly, the update replaces the assets even though the set is empty, unlike
  // vUpdateDuzChartSource, which keeps them when the catalogue is empty.
  EXPECT_NE(m_pRenderAssets, before);
  EXPECT_FALSE(m_pRenderAssets->m_presentation);

  // Without a set there are no names to take: the default assets.
  m_pDuzFileWithBackground.reset();
  vUpdateSearchViewAssets();
  ASSERT_TRUE(m_pRenderAssets);
  EXPECT_FALSE(m_pRenderAssets->m_presentation);
}

TEST_F(InterfaceLifecycle, CloseReleasesTheViewAndTheRenderStatesOnly) {
  vInitDuzChart();
  vAddMapFilePath(Folder("three").c_str(), kZeros);
  vUpdateDuzChartSource();
  const DuzLib::DuzFileWithBackgroundPtr set = m_pDuzFileWithBackground;
  const DuzLib::DuzViewOptionsPtr options = m_viewOptions;
  // A copy by value, so the comparison after closing would notice the palette being emptied.
  const MWL_COLOR_PALETTE palette = m_DepthShadingMw1Day;
  GetRenderingPercentage(0);

  vCloseDuzChart();
  EXPECT_FALSE(m_pDuzView);
  EXPECT_TRUE(m_renderStateMap.empty());
  EXPECT_EQ(m_pDuzFileWithBackground, set);
  EXPECT_EQ(m_viewOptions, options);
  EXPECT_EQ(m_DepthShadingMw1Day, palette);
  // The catalogue survives the close as well; it is the next vInitDuzChart that empties it.
  EXPECT_EQ(DuzChartStore::instance()->chartFileCount(), 3);

  // Again with no view: only the states go.
  GetRenderingPercentage(1);
  // Closing twice is allowed: the missing view is tolerated, and a state created since the first
  // close is still dropped.
  vCloseDuzChart();
  EXPECT_FALSE(m_pDuzView);
  EXPECT_TRUE(m_renderStateMap.empty());
  EXPECT_EQ(m_pDuzFileWithBackground, set);
}

TEST_F(InterfaceLifecycle, FileChecksAndVersionRecords) {
  const std::string notAChart = charts_->file("not_a_chart.duz");
  {
    // The inner block closes the file, which flushes the text to disk before the checks read it.
    // The name ends in .duz, so the file has to be rejected by its content.
    QFile text(Q(notAChart));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a chart\n");
  }
  // With an empty text, build number 5120 is shown as "5.120", the thousands before the point; a
  // text such as "B-77" is shown as it stands, while the numeric field keeps 5120. The text of 150
  // letters is cut to 99, which leaves room for the terminator. An unreadable or missing file
  // yields zeros.
  const struct {
    std::string path;
    int valid;
    int major, minor, build;
    std::string text;
  } cases[] = {
      {Folder("versions/v5120.duz"), 1, 7, 3, 5120, "5.120"},
      {Folder("versions/vtext.duz"), 1, 8, 1, 5120, "B-77"},
      {Folder("versions/vlong.duz"), 1, 9, 0, 1, std::string(99, 'L')},
      {notAChart, 0, 0, 0, 0, ""},
      {Folder("versions/missing.duz"), 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(s32CheckDuzFile(c.path.c_str()), c.valid);
    DuzMapDataInfo info;
    std::memset(&info, 0x5A, sizeof info);
    info = rGetVersions(c.path.c_str());
    EXPECT_EQ(info.s32PartMajor, c.major);
    EXPECT_EQ(info.s32PartMinor, c.minor);
    EXPECT_EQ(info.s32BuildVersion1000, c.build);
    if (c.valid) {
      EXPECT_EQ(std::string(info.buildNumber), c.text);
      // Checked for short texts too: the last byte of the array is zero whatever the length, so
      // the field can be read as a C string.
      EXPECT_EQ(info.buildNumber[sizeof info.buildNumber - 1], '\0');
    }
  }
  EXPECT_EQ(s32CheckDuzFile(nullptr), 0);
  const DuzMapDataInfo none = rGetVersions(nullptr);
  EXPECT_EQ(none.s32PartMajor, 0);
  EXPECT_EQ(none.s32BuildVersion1000, 0);
}

TEST_F(InterfaceLifecycle, MapInfoAnswersForCataloguedFileNames) {
  vInitDuzChart();
  vAddMapFilePath(Folder("three").c_str(), kZeros);
  const std::vector<QString> names = DuzChartStore::instance()->chartFilenames();
  ASSERT_EQ(names.size(), 3u);
  // The UTF-8 temporary lives until the end of the full expression, so the pointer stays valid
  // during the call.
  for (const QString& name : names) EXPECT_EQ(bGetmapInfo(name.toUtf8().constData()), TRUE);
  EXPECT_EQ(bGetmapInfo(Folder("versions/v5120.duz").c_str()), FALSE);  // a chart, but not catalogued
  EXPECT_EQ(bGetmapInfo(nullptr), FALSE);
}

TEST_F(InterfaceLifecycle, AFolderWithoutCardBytesIsCataloguedLikeTheInternalOne) {
  vInitDuzChart();
  vAddMapFilePath(Folder("three").c_str(), nullptr);
  EXPECT_EQ(DuzChartStore::instance()->chartFileCount(), 3);
  vAddMapFilePath(nullptr, kZeros);
  // The null path adds no mount point; the one counted is the folder added before it.
  EXPECT_EQ(DuzChartStore::instance()->mountPointCount(), 1);
}

TEST_F(InterfaceLifecycle, RendersThatCannotRunReportWhyAndTouchNothing) {
  std::vector<quint16> buffer(64 * 32, 0x1234);
  const std::vector<quint16> untouched = buffer;

  // No open-chart set: before any chart was loaded.
  vInitDuzChart();
  // The restart keeps an open set left by an earlier test, so it has to be dropped by hand to
  // reach this case.
  m_pDuzFileWithBackground.reset();
  EXPECT_EQ(vRenderDuzChart(64, 32, buffer.data(), 0), 1);
  EXPECT_EQ(buffer, untouched);
  EXPECT_EQ(GetRenderingPercentage(0), 0);
  EXPECT_FALSE(m_renderStateMap[0].frame);  // the state is not stored

  // No view: after the chart source closed.
  vAddMapFilePath(Folder("three").c_str(), kZeros);
  vUpdateDuzChartSource();
  // Closing releases the view but keeps the set just built, so the missing view alone is what
  // refuses the next render.
  vCloseDuzChart();
  EXPECT_EQ(vRenderDuzChart(64, 32, buffer.data(), 0), 1);
  EXPECT_EQ(buffer, untouched);
  EXPECT_EQ(GetRenderingPercentage(0), 0);

  // No buffer to draw into.
  vInitDuzChart();
  // The restart has made a new view and the set is still open, which leaves the null buffer as the
  // reason for the refusal.
  EXPECT_EQ(vRenderDuzChart(64, 32, nullptr, 0), 1);
  // A width of zero is refused in the same way although the buffer is valid.
  EXPECT_EQ(vRenderDuzChart(0, 32, buffer.data(), 0), 1);
  EXPECT_EQ(buffer, untouched);
}

}  // namespace
}  // namespace duz_interface_lifecycle_test

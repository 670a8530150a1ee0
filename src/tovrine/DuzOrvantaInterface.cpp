// The engine interface's lifecycle: Qt start-up, engine start, chart
// folders, the open-chart set, close, file checks and the version record.
#include "tovrine/DuzOrvantaInterface.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

using namespace DuzLib;

// ---- Engine objects ----
DuzViewOptionsPtr m_viewOptions;
DuzViewPtr m_pDuzView;
DuzFileWithBackgroundPtr m_pDuzFileWithBackground;
DuzRenderAssetsPtr m_pRenderAssets;
std::map<int, DuzRenderState> m_renderStateMap;
QHash<QString, QSharedPointer<DuzChartInfo>> m_chartInfo;

// ---- Start flags ----
int s32InitQt = 0;
int s32InitDuzChart = 0;

namespace {

// The chart files are named by 8-bit paths in the system's encoding (UTF-8).
QString PathOf(const char* path) { return QString::fromUtf8(path); }

// Opens one chart file of the catalogue and adds it to the set.
void AddChart(const DuzFileWithBackgroundPtr& set, const QString& name) {
  std::printf("create map file %s\n", name.toUtf8().constData());
  const DuzFileSourcePtr source = DuzFileSourceFile::Create(name);
  set->AddFile(DuzFile::Create(source));
}

}  // namespace

void vInitQt() {
  if (s32InitQt != 0) return;
  // Fonts and painting need a QGuiApplication. The process has one at most:
  // one made before (a test's, say) is used as it is.
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 3;
    static char name[] = "torvex";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    // Lives to the end of the process: Qt's own statics outlive any owner.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)app;
  } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    std::printf("vInitQt: the application is not a QGuiApplication; text and icons may not draw\n");
  }
  s32InitQt = 1;
}

void vInitDuzChart() {
  m_pDuzView.reset();
  m_renderStateMap.clear();
  m_viewOptions = DuzViewOptionsPtr::create();
  m_pDuzView = DuzViewPtr::create();
  m_pDuzView->SetFrameSize(m_s32ViewWidth, m_s32ViewHeight);
  m_pDuzView->SetMinTileSize(192);
  DuzChartStore::instance()->clear();
  vInitColorPalette();
  s32InitDuzChart = 1;
}

void vAddMapFilePath(const char* cMapPath, const U8* pMapFileCid) {
  if (cMapPath == nullptr) {
    std::printf("vAddMapFilePath: no folder\n");
    return;
  }
  // No card bytes given: the zeros of the internal folder.
  const QByteArray cid = pMapFileCid != nullptr
                             ? QByteArray(reinterpret_cast<const char*>(pMapFileCid), 16)
                             : QByteArray(16, '\0');
  DuzChartStore::instance()->add(DuzMountPoint(PathOf(cMapPath), cid));
}

void vUpdateDuzChartSource() {
  m_pDuzFileWithBackground = DuzFileWithBackground::Create();
  const std::vector<QString> names = DuzChartStore::instance()->chartFilenames();
  if (names.empty()) return;

  // A first chart that cannot be opened leaves the set without it rather
  // than ending the caller's task with the exception.
  try {
    AddChart(m_pDuzFileWithBackground, names.front());
  } catch (const std::exception& e) {
    std::printf("vUpdateDuzChartSource: %s not opened: %s\n", names.front().toUtf8().constData(), e.what());
  }
  if (names.size() >= 2) {
    try {
      AddChart(m_pDuzFileWithBackground, names.back());
    } catch (const std::exception&) {
      // The set keeps the first chart.
    }
  }
  m_pDuzFileWithBackground->SetDisplayPixelsPerMeter(4634);
  vUpdateSearchViewAssets();
}

void vUpdateSearchViewAssets() {
  m_pRenderAssets.reset();
  std::vector<QString> names;
  if (m_pDuzFileWithBackground) names = DuzChartStore::instance()->chartFilenames();
  QImage dpiImage(1, 1, QImage::Format_RGB32);
  dpiImage.setDotsPerMeterX(1);
  dpiImage.setDotsPerMeterY(1);
  // The catalogue may name charts the set could not open (or not yet hold):
  // without a chart in the set there is no presentation to take.
  if (names.empty() || m_pDuzFileWithBackground->GetFileCount() == 0) {
    m_pRenderAssets = DuzRenderAssetsPtr::create();
    return;
  }
  m_pRenderAssets = DuzRenderAssetsPtr::create(m_pDuzFileWithBackground->GetPresentation(0),
                                               m_pDuzFileWithBackground->GetDuzSettings(), dpiImage);
}

void vCloseDuzChart() {
  m_pDuzView.reset();
  m_renderStateMap.clear();
}

int s32CheckDuzFile(const char* pFileName) {
  if (pFileName == nullptr) return 0;
  return DuzFileSourceFile::IsValid(PathOf(pFileName)) ? 1 : 0;
}

DuzMapDataInfo rGetVersions(const char* cMapPath) {
  DuzMapDataInfo info;
  std::memset(&info, 0, sizeof info);
  if (cMapPath == nullptr || !DuzFileSourceFile::IsValid(PathOf(cMapPath))) return info;
  try {
    const QSharedPointer<DuzFileSourceFile> source = DuzFileSourceFile::Create(PathOf(cMapPath));
    // The build number text is an entry of the chart's dictionary, which a
    // new source has not selected yet.
    DuzFileHeaderStruct header{};
    DuzFile::getHeaderAndDictionary(source, header);
    info.s32BuildVersion1000 = static_cast<int>(source->BuildNumberTimes1000());
    info.s32PartMajor = static_cast<int>(source->PartNumberMajor());
    info.s32PartMinor = static_cast<int>(source->PartNumberMinor());
    const QString text = source->BuildNumber();
    if (!text.isEmpty()) {
      const QByteArray latin1 = text.toLatin1();
      const size_t n = std::min<size_t>(static_cast<size_t>(latin1.size()), sizeof info.buildNumber - 1);
      std::memcpy(info.buildNumber, latin1.constData(), n);
    } else {
      const float version = static_cast<float>(info.s32BuildVersion1000) * 0.001f;
      std::snprintf(info.buildNumber, sizeof info.buildNumber, "%1.3f", static_cast<double>(version));
    }
  } catch (const std::exception& e) {
    // Accepted by the check but unreadable after all: no version.
    std::printf("rGetVersions: %s: %s\n", cMapPath, e.what());
    std::memset(&info, 0, sizeof info);
  }
  return info;
}

BOOLEAN bGetmapInfo(const char* cMapPath) {
  if (cMapPath == nullptr) return FALSE;
  return DuzChartStore::instance()->chartInfo(PathOf(cMapPath)) ? TRUE : FALSE;
}

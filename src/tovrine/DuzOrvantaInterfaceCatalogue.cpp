// Chart catalogue information: the feature and find-nearest categories of
// the last open chart, the tile layer names of an open chart, and the family,
// version and part name of a catalogued chart file.
#include "tovrine/DuzOrvantaInterface.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <exception>

#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

using namespace DuzLib;

namespace {

// One buffer per text function.
char s_cFeatureCategoryName[TOVRINE_INFO_TEXT_BYTES];
char s_cFindNearestCategoryName[TOVRINE_INFO_TEXT_BYTES];
char s_cLayerNames[TOVRINE_INFO_TEXT_BYTES];
char s_cChartVersion[TOVRINE_INFO_TEXT_BYTES];
char s_cChartPartName[TOVRINE_INFO_TEXT_BYTES];

// Zero-fills the buffer and writes the text as plain 8-bit characters, cut
// at 255 so that a zero ends it.
char* Text(char* buffer, const QString& text) {
  std::memset(buffer, 0, TOVRINE_INFO_TEXT_BYTES);
  const QByteArray bytes = text.toLatin1();
  const size_t length = static_cast<size_t>(bytes.size()) < static_cast<size_t>(TOVRINE_CATALOGUE_TEXT_MAX)
                            ? static_cast<size_t>(bytes.size())
                            : static_cast<size_t>(TOVRINE_CATALOGUE_TEXT_MAX);
  std::memcpy(buffer, bytes.constData(), length);
  return buffer;
}

// The last chart of the open-chart set (the detail chart when two are open),
// or null without a set or without charts.
DuzFilePtr LastChart() {
  const DuzFileWithBackgroundPtr set = m_pDuzFileWithBackground;
  if (!set || set->GetFileCount() == 0) return {};
  return set->GetFile(set->GetFileCount() - 1);
}

// That chart's categories of the kind; null with no categories.
DuzFeatureCategoriesPtr Categories(bool findNearest) {
  const DuzFilePtr chart = LastChart();
  if (!chart) return {};
  try {
    return findNearest ? chart->GetFindNearestCategories() : chart->GetFeatureCategories();
  } catch (const std::exception& e) {
    std::printf("chart categories not read: %s\n", e.what());
    return {};
  }
}

char* CategoryName(char* buffer, bool findNearest, S32 index) {
  const DuzFeatureCategoriesPtr categories = Categories(findNearest);
  // An index past the names gives the empty text, as the other errors do.
  if (!categories || index < 0 || index >= categories->Count()) return Text(buffer, QString());
  return Text(buffer, categories->at(index));
}

U32 CategoryMask(S32 index) {
  if (!LastChart() || index < 0 || index > 31) return 0;
  return U32{1} << index;
}

U32 CategoryMaskByName(bool findNearest, const char* name) {
  if (name == nullptr) return 0;
  const DuzFeatureCategoriesPtr categories = Categories(findNearest);
  if (!categories) return 0;
  return categories->mask(QString::fromLatin1(name));
}

S32 CategoryCount(bool findNearest) {
  const DuzFeatureCategoriesPtr categories = Categories(findNearest);
  return categories ? categories->Count() : 0;
}

// The catalogue record of the file name through the cache m_chartInfo: a
// record once found stays; a name without one asks the catalogue again.
DuzChartInfoPtr ChartInfo(const char* pFileName) {
  if (pFileName == nullptr) return {};
  const QString name = QString::fromUtf8(pFileName);
  const auto cached = m_chartInfo.constFind(name);
  if (cached != m_chartInfo.constEnd() && !cached->isNull()) return *cached;
  m_chartInfo.insert(name, DuzChartStore::instance()->chartInfo(name));
  return m_chartInfo.value(name);
}

}  // namespace

// ---- Categories ----

char* pGetTovrineFeatureCategoryName(S32 index) { return CategoryName(s_cFeatureCategoryName, false, index); }
char* pGetTovrineFindNearestCategoryName(S32 index) { return CategoryName(s_cFindNearestCategoryName, true, index); }
U32 u32GetTovrineFeatureCategoryMask(S32 index) { return CategoryMask(index); }
U32 u32GetTovrineFindNearestCategoryMask(S32 index) { return CategoryMask(index); }
U32 u32GetTovrineFeatureCategoryMaskByName(const char* name) { return CategoryMaskByName(false, name); }
U32 u32GetTovrineFindNearestCategoryMaskByName(const char* name) { return CategoryMaskByName(true, name); }
S32 s32GetTovrineFeatureCategoryCount() { return CategoryCount(false); }
S32 s32GetTovrineFindNearestCategoryCount() { return CategoryCount(true); }

// ---- Chart files ----

char* pGetTovrineChartLayerNames(const char* pFileName) {
  const DuzFileWithBackgroundPtr set = m_pDuzFileWithBackground;
  if (pFileName == nullptr || !set) return Text(s_cLayerNames, QString());
  const QString name = QString::fromUtf8(pFileName);
  for (const DuzFilePtr& file : set->m_duzFiles) {
    if (!file || !file->m_pfileSource || file->m_pfileSource->GetFilename() != name) continue;
    QStringList names;
    for (const QString& layer : file->GetTileLayerNames()) names.append(layer);
    return Text(s_cLayerNames, names.join(QStringLiteral(", ")));
  }
  return Text(s_cLayerNames, QString());
}

U32 pGetTovrineChartFamily(const char* pFileName) {
  const DuzChartInfoPtr info = ChartInfo(pFileName);
  return info ? static_cast<U32>(info->productFamily()) : 0xFFFFFFFFu;
}

U32 pGetTovrineChartFamilyGroup(const char* pFileName) {
  const DuzChartInfoPtr info = ChartInfo(pFileName);
  return info ? static_cast<U32>(info->productFamily()) & static_cast<U32>(DuzProductFamily_GroupMask) : 0xFFFFFFFFu;
}

char* pGetTovrineChartVersion(const char* pFileName) {
  const DuzChartInfoPtr info = ChartInfo(pFileName);
  return Text(s_cChartVersion, info ? info->chartVersionNumber() : QString());
}

char* pGetTovrineChartPartName(const char* pFileName) {
  const DuzChartInfoPtr info = ChartInfo(pFileName);
  return Text(s_cChartPartName, info ? info->partName() : QString());
}

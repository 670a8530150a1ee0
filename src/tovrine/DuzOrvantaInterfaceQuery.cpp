// Information at a position: the point search of the chart-information task,
// the getters of its items (position, icon copies, the text lines) and the
// tide or current station the search keeps for the 24-hour series.
#include "tovrine/DuzOrvantaInterface.h"

#include <QByteArray>
#include <QImage>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <exception>

#include "tovrine/DuzFile.h"
#include "tovrine/DuzFindObjects.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;

// ---- Point-query state ----
DuzQueryItemsPtr m_QueryResult;
ICON m_QueryIcons[TOVRINE_QUERY_ICON_SLOTS] = {};
int m_QueryIconIndex = 0;

// ---- The station kept by the search (m_tideStationMutex is the station
// readers' own, DuzTideStationReader.h) ----
DuzTideStationPtr currentTideStation;
DuzFeatureTypes eTideStationType = DuzFeatureTypes_Unknown;
int m_s32CurrentTideStationFileIndex = 0;
int m_s32CurrentTideStationIndex = 0;
QWeakPointer<DuzFileWithBackground> m_currentTideStationSet;

namespace {

// The circumference of the Web Mercator square in metres: one root unit.
constexpr double kRootMetres = 40075016.68557849;

// The text getters' own buffers.
char s_cFeatureType[TOVRINE_INFO_TEXT_BYTES];
char s_cName[TOVRINE_INFO_TEXT_BYTES];
char s_cDescription[TOVRINE_INFO_TEXT_BYTES];
char s_cAttrib[TOVRINE_INFO_TEXT_BYTES];
char s_cCredit[TOVRINE_INFO_TEXT_BYTES];

bool IsStation(DuzFeatureTypes type) {
  return type == DuzFeatureTypes_TideStation || type == DuzFeatureTypes_CurrentStation ||
         type == DuzFeatureTypes_TideCurrentStation;
}

// The item of the last search, or null for an index past its end.
const DuzQueryItem* ItemAt(U32 u32Index) {
  if (!m_QueryResult || u32Index >= m_QueryResult->size()) return nullptr;
  return &(*m_QueryResult)[u32Index];
}

// Clears the buffer and the length: the empty text.
char* Empty(char* buffer, U32* pu32Len) {
  std::memset(buffer, 0, TOVRINE_INFO_TEXT_BYTES);
  if (pu32Len != nullptr) *pu32Len = 0;
  return buffer;
}

// Writes the text as plain 8-bit characters (one byte each), whole while it
// is shorter than 255 characters, else its first 254; the length written
// goes to *pu32Len. The 8-bit form holds one byte per character whatever
// the interface language, so the cap bounds the bytes written.
char* Capped(char* buffer, const QString& text, U32* pu32Len) {
  const QByteArray bytes = text.toLatin1();
  const int length = bytes.size() < TOVRINE_INFO_TEXT_MAX + 1 ? static_cast<int>(bytes.size()) : TOVRINE_INFO_TEXT_MAX;
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(length));
  if (pu32Len != nullptr) *pu32Len = static_cast<U32>(length);
  return buffer;
}

void ReleaseIconSlot(ICON& slot) {
  delete[] static_cast<const U8*>(slot.pBitmap);
  slot.pBitmap = nullptr;
  slot.nWidth = 0;
  slot.nHeight = 0;
  slot.eCompression = ICON_PNG_IMAGE32;
}

}  // namespace

DuzTideStationPtr pFindTideStationOfObject(const DuzFileWithBackgroundPtr& set, int objectIndex, int* ps32FileIndex) {
  if (!set || objectIndex <= 0) return {};
  // The basemap is first in the list: the charts added last are tried first.
  for (int i = set->GetFileCount() - 1; i >= 0; --i) {
    const DuzFilePtr file = set->GetFile(i);
    if (!file || file->GetTideStationCount() <= objectIndex) continue;
    // A station record the chart cannot read is the chart's fault: no
    // station, and the caller's task goes on.
    try {
      const DuzTideStationPtr station = file->GetTideStation(objectIndex);
      if (ps32FileIndex != nullptr) *ps32FileIndex = i;
      return station;
    } catch (const std::exception& e) {
      std::printf("tide station %d of chart %d not read: %s\n", objectIndex, i, e.what());
      return {};
    }
  }
  return {};
}

// ---- The search ----

BOOLEAN bProximitySearch(double dLatitude, double dLongitude, double dRadiusInMeter, double dMMPerPixel,
                         int s32TimeZoneShiftInSeconds) {
  if (m_QueryResult) m_QueryResult->clear();
  m_QueryIconIndex = 0;
  for (ICON& slot : m_QueryIcons) ReleaseIconSlot(slot);
  {
    const std::lock_guard<std::mutex> lock(m_tideStationMutex);
    currentTideStation.reset();
    eTideStationType = DuzFeatureTypes_Unknown;
    m_currentTideStationSet.clear();
  }
  m_s32TimeZoneShiftinSeconds = s32TimeZoneShiftInSeconds;

  const DuzFileWithBackgroundPtr set = m_pDuzFileWithBackground;
  if (!set) return FALSE;
  // vCloseDuzChart releases the view but keeps the set: no view, no level.
  if (!m_pDuzView || !m_viewOptions) {
    std::printf("bProximitySearch: no view\n");
    return FALSE;
  }

  const double radius = dRadiusInMeter / (WebMercator::MetersPerMercatorMeter(dLatitude) * kRootMetres);
  m_pDuzView->SetMMPerPixel(dMMPerPixel);
  const int level = m_pDuzView->MaxLevel();

  // Icons are measured at scale 1.0 whatever the display uses; the render
  // path sets its sizes again before each frame.
  const bool symbolScaleWasOne = m_viewOptions->m_symbolScaleFactor == 1.0f;
  m_viewOptions->m_textScaleFactor = 1.0f;
  m_viewOptions->m_symbolScaleFactor = 1.0f;
  m_viewOptions->m_scaleFactorChanged = !symbolScaleWasOne;
  // A set rebuilt from an empty catalogue before any assets were built has
  // none: the query then builds its default ones.
  if (m_pRenderAssets) m_pRenderAssets->m_viewOptions = m_viewOptions;

  DuzLocation location{dLatitude, dLongitude};
  try {
    // Every layer of the charts: a chart may keep its objects in a layer of
    // its own rather than the base layer (ENC charts keep them in "ENC"),
    // and the cursor's information is about whatever is drawn there.
    m_QueryResult = set->Query(radius, level, location, DuzFindObjects::kEveryLayer, TOVRINE_QUERY_RESULT_LIMIT,
                               DuzQueryFlags_ChartInfo, 0, QSet<int>(), m_pRenderAssets);
  } catch (const std::exception& e) {
    // A chart that fails under the query (a damaged tile, a chart closed
    // under it) gives no items rather than ending the caller's task.
    std::printf("bProximitySearch: query failed: %s\n", e.what());
    if (m_QueryResult) m_QueryResult->clear();
    return FALSE;
  }
  const size_t count = m_QueryResult ? m_QueryResult->size() : 0;
  std::printf("bProximitySearch pos %f, %f, radius in meter %f, resolution %f result %zd\n", dLatitude, dLongitude,
              dRadiusInMeter, dMMPerPixel, count);
  if (count == 0) return FALSE;

  // The last station item in result order wins.
  DuzTideStationPtr station;
  DuzFeatureTypes type = DuzFeatureTypes_Unknown;
  int fileIndex = 0;
  int stationIndex = 0;
  // The charts' station readers and their caches are shared with the
  // navigation task's day series, which read them under the same lock.
  const std::lock_guard<std::mutex> readers(m_tideStationMutex);
  for (const DuzQueryItem& item : *m_QueryResult) {
    if (!IsStation(item.featureType) || item.objectIndex <= 0) continue;
    int foundIn = 0;
    const DuzTideStationPtr found = pFindTideStationOfObject(set, item.objectIndex, &foundIn);
    if (!found) continue;
    station = found;
    type = item.featureType;
    fileIndex = foundIn;
    stationIndex = item.objectIndex;
  }
  if (station) {
    currentTideStation = station;
    eTideStationType = type;
    m_s32CurrentTideStationFileIndex = fileIndex;
    m_s32CurrentTideStationIndex = stationIndex;
    m_currentTideStationSet = set;
  }
  return TRUE;
}

unsigned int u32GetQueryResultCount() { return m_QueryResult ? static_cast<unsigned int>(m_QueryResult->size()) : 0; }

// ---- Items and icons ----

ICON* pGetIcon(int s32IconIndex) {
  const DuzQueryItem* item = ItemAt(static_cast<U32>(s32IconIndex));
  if (item == nullptr || !item->icon) return nullptr;
  const QImage& image = *item->icon;
  if (image.width() < 1 || image.height() < 1) return nullptr;
  // Every slot handed out since the search: no room until the next one.
  if (m_QueryIconIndex < 0 || m_QueryIconIndex >= TOVRINE_QUERY_ICON_SLOTS) return nullptr;

  // Bottom row first, each pixel R, G, B, A in memory.
  QImage copy = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  copy = copy.mirrored(false, true).rgbSwapped();
  const int width = copy.width();
  const int height = copy.height();
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  U8* pixels = new U8[rowBytes * static_cast<size_t>(height)];
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + rowBytes * static_cast<size_t>(y), copy.constScanLine(y), rowBytes);

  ICON& slot = m_QueryIcons[m_QueryIconIndex++];
  delete[] static_cast<const U8*>(slot.pBitmap);
  slot.pBitmap = pixels;
  slot.nWidth = width;
  slot.nHeight = height;
  return &slot;
}

ICON* pGetTovrineInfoAtIndex(U32 u32Index, U32* u32AttribCnt, double* fLat, double* fLon) {
  const DuzQueryItem* item = ItemAt(u32Index);
  if (item == nullptr) return nullptr;
  if (fLat != nullptr) *fLat = item->latitude;
  if (fLon != nullptr) *fLon = item->longitude;
  const auto attributes = static_cast<U32>(item->attributes.size());
  if (u32AttribCnt != nullptr) *u32AttribCnt = attributes;
  std::printf("bGetTovrineInfoAtIndex index %d, lat %f, long %f, attibute count %d\n", static_cast<int>(u32Index),
              item->latitude, item->longitude, static_cast<int>(attributes));
  return pGetIcon(static_cast<int>(u32Index));
}

// ---- Text lines ----

char* bGetTovrineInfoFeatureType(U32 u32Index, U32* pu32Len) {
  char* buffer = Empty(s_cFeatureType, pu32Len);
  const DuzQueryItem* item = ItemAt(u32Index);
  if (item == nullptr) return buffer;
  const char* text = item->featureType == DuzFeatureTypes_TideStation      ? "TIDE STATION"
                     : item->featureType == DuzFeatureTypes_CurrentStation ? "CURRENT STATION"
                                                                           : nullptr;
  if (text == nullptr) return buffer;
  Capped(buffer, QString::fromLatin1(text), pu32Len);
  std::printf("FeatureType: %s\n", buffer);
  return buffer;
}

char* bGetTovrineInfoName(U32 u32Index, U32* pu32Len) {
  char* buffer = Empty(s_cName, pu32Len);
  const DuzQueryItem* item = ItemAt(u32Index);
  if (item == nullptr || item->name.isEmpty()) return buffer;
  const QString prefix = IsStation(item->featureType) ? QStringLiteral("Station ID: ") : QStringLiteral("Name: ");
  Capped(buffer, prefix + item->name, pu32Len);
  std::printf("name: %s\n", item->name.toLatin1().constData());
  return buffer;
}

char* bGetTovrineInfoDescription(U32 u32Index, U32* pu32Len) {
  char* buffer = Empty(s_cDescription, pu32Len);
  const DuzQueryItem* item = ItemAt(u32Index);
  if (item == nullptr || item->description.isEmpty()) return buffer;
  Capped(buffer, QStringLiteral("Description: ") + item->description, pu32Len);
  std::printf("description: %s\n", item->description.toLatin1().constData());
  return buffer;
}

char* bGetTovrineInfoAttrib(U32 u32Index, U32 u32AttribIndex, U32* pu32Len) {
  char* buffer = Empty(s_cAttrib, pu32Len);
  const DuzQueryItem* item = ItemAt(u32Index);
  if (item == nullptr || IsStation(item->featureType) || u32AttribIndex >= item->attributes.size()) return buffer;
  const DuzQueryItemAttribute& attribute = item->attributes[u32AttribIndex];
  // Title and value share the cap: a long title cannot run past the buffer.
  const QString line = attribute.title.isEmpty() ? attribute.description
                                                 : attribute.title + QStringLiteral(": ") + attribute.description;
  Capped(buffer, line, pu32Len);
  return buffer;
}

char* bGetTovrineInfoCredit(U32 u32Index, U32* pu32Len) {
  char* buffer = Empty(s_cCredit, pu32Len);
  const DuzQueryItem* item = ItemAt(u32Index);
  if (item == nullptr || item->dataCredit.isEmpty()) return buffer;
  Capped(buffer, item->dataCredit, pu32Len);
  std::printf("credit: %s\n", item->dataCredit.toLatin1().constData());
  return buffer;
}

// ---- The station ----

BOOLEAN bFindTideStation(BOOLEAN* bTide) {
  const std::lock_guard<std::mutex> lock(m_tideStationMutex);
  if (bTide != nullptr) {
    *bTide = eTideStationType == DuzFeatureTypes_TideStation || eTideStationType == DuzFeatureTypes_TideCurrentStation
                 ? TRUE
                 : FALSE;
  }
  return currentTideStation ? TRUE : FALSE;
}

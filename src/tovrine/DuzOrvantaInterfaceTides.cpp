// The tide and current lines of the chart-information window and the
// 24-hour series of its graph: the texts of a station item of the last
// search (the height now and today's high and low waters, or the current
// now, today's slack times and strongest ebb and flood), the five formatters
// that write one part-line each in local time and the user's units, and the
// series at 6-minute steps from the station the search kept.
//
// A chart's station reader and the stations it hands out take no lock, and
// the series run in the navigation task while the chart-information task
// searches and reads the texts: every use of a station here holds
// m_tideStationMutex from reading the station to its last prediction.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/DuzTideCurrentPredictor.h"
#include "tovrine/DuzTideExtremesPredictor.h"
#include "tovrine/DuzTideStation.h"

using namespace DuzLib;

namespace {

// The UTC text of an instant, "yyyy-MM-dd hh:mm:ss".
QByteArray UtcText(DuzDateTime t) { return t.toString().toLatin1(); }

// The instant as a UTC date-time moved by the time-zone shift of the last
// search: its fields are the local time.
QDateTime LocalDateTime(DuzDateTime t) {
  return QDateTime::fromMSecsSinceEpoch(t.MSecsSinceEpoch(), Qt::UTC).addSecs(m_s32TimeZoneShiftinSeconds);
}

// "hh:mm AP" of the local time: 12-hour clock, midnight is 12:00 AM.
QByteArray LocalClock(DuzDateTime t) { return LocalDateTime(t).toString(QStringLiteral("hh:mm AP")).toLatin1(); }

// Appends 8-bit text whatever the interface language (as the text getters
// of the search do), keeping the whole line within TOVRINE_INFO_TEXT_MAX
// characters of the 256-byte line it is written into; the length of the
// whole line.
int Append(char* pcTemp, const char* text) {
  const size_t used = std::strlen(pcTemp);
  const size_t room = used < static_cast<size_t>(TOVRINE_INFO_TEXT_MAX) ? TOVRINE_INFO_TEXT_MAX - used : 0;
  std::strncat(pcTemp, text, room);
  return static_cast<int>(std::strlen(pcTemp));
}

// The height in the user's depth unit: " 1.23m", " 4.05ft", " 0.67fa".
void AppendHeight(char* pcTemp, DuzHeight height) {
  char text[64];
  switch (m_eDepthUnit) {
    case Duz_Meter:
      std::snprintf(text, sizeof text, " %.2fm", height.Meters());
      break;
    case Duz_Fathom:
      std::snprintf(text, sizeof text, " %.2ffa", height.Fathoms());
      break;
    default:
      std::snprintf(text, sizeof text, " %.2fft", height.Feet());
      break;
  }
  Append(pcTemp, text);
}

// The speed in the user's speed unit, then the true direction:
// " 2.0kts 90 T", " 2.3mph 90 T", " 3.7kph 90 T".
void AppendSpeedAndDirection(char* pcTemp, float fSpeed, UInt16 u16Direction) {
  // A float can print some forty digits before its point.
  char text[96];
  const double knots = static_cast<double>(fSpeed);
  switch (m_eSpeedUnit) {
    case Duz_MilesPerHour:
      std::snprintf(text, sizeof text, " %.1fmph", knots * 1.15);
      break;
    case Duz_KilometersPerHour:
      std::snprintf(text, sizeof text, " %.1fkph", knots * 1.852);
      break;
    default:
      std::snprintf(text, sizeof text, " %.1fkts", knots);
      break;
  }
  Append(pcTemp, text);
  std::snprintf(text, sizeof text, " %d T", static_cast<int>(u16Direction));
  Append(pcTemp, text);
}

// The UTC instant of the last local midnight at or before the GPS time.
// The remainder is taken floored, so that a time before 1970 (no GPS time
// yet with a shift west of Greenwich) still goes back to its midnight.
DuzDateTime StartOfToday() {
  const Int64 g = m_s64GpsTimeInMSec.load();
  const Int64 local = g + static_cast<Int64>(m_s32TimeZoneShiftinSeconds) * 1000;
  Int64 sinceMidnight = local % TOVRINE_DAY_MSEC;
  if (sinceMidnight < 0) sinceMidnight += TOVRINE_DAY_MSEC;
  return DuzDateTime(g - sinceMidnight);
}

// The station of item u32Index of the last search, read afresh, when the
// item is of `type` (`*pbItem` FALSE when there is no such item of that
// type); null without such a station (a station the chart cannot build
// counts as none). The caller holds m_tideStationMutex.
DuzTideStationPtr StationOfItem(U32 u32Index, DuzFeatureTypes type, BOOLEAN* pbItem) {
  *pbItem = FALSE;
  const DuzQueryItemsPtr result = m_QueryResult;
  if (result.isNull() || u32Index >= result->size()) return {};
  const DuzQueryItem& item = result->at(u32Index);
  if (item.featureType != type) return {};
  *pbItem = TRUE;
  return pFindTideStationOfObject(m_pDuzFileWithBackground, item.objectIndex, nullptr);
}

// One line of an array: cleared, then formatted by `format`.
template <typename Format>
void FormatEntry(TOVRINEINFO& entry, Format format) {
  std::memset(entry.cTemp, 0, sizeof entry.cTemp);
  entry.s32InfoLength = format(entry.cTemp);
}

// The station the series work on, for the day from `start`: the kept station
// read anew with its predictions for the 24 hours from `start` when the set
// the search found it in is still the one in use and holds the chart at the
// kept position; the kept station as it is when the set has been rebuilt
// since (that chart's position may now name another chart). The refreshed
// station becomes the kept one. Null without a kept station. The caller
// holds m_tideStationMutex.
DuzTideStationPtr SeriesStation(Int64 start) {
  if (currentTideStation.isNull()) return {};
  const DuzFileWithBackgroundPtr set = m_currentTideStationSet.toStrongRef();
  const DuzFileWithBackgroundPtr inUse = m_pDuzFileWithBackground;
  if (set.isNull() || set != inUse) return currentTideStation;
  if (m_s32CurrentTideStationFileIndex < 0 || m_s32CurrentTideStationFileIndex >= set->GetFileCount()) {
    return currentTideStation;
  }
  const DuzFilePtr chart = set->GetFile(m_s32CurrentTideStationFileIndex);
  if (chart.isNull()) return currentTideStation;
  try {
    const DuzTideStationPtr fresh = chart->GetTideStation(m_s32CurrentTideStationIndex, DuzDateTime(start),
                                                          DuzTimeSpan(0), DuzTimeSpan(TOVRINE_DAY_MSEC));
    if (!fresh.isNull()) currentTideStation = fresh;
  } catch (const std::exception& e) {
    // The station read by the search stays.
    std::printf("tide station %d not read again: %s\n", m_s32CurrentTideStationIndex, e.what());
  }
  return currentTideStation;
}

// The start of a series in milliseconds: the caller's 32 bits are seconds
// read unsigned, good from 1970 to 2106.
Int64 SeriesStart(int s32StartDateTime) {
  return static_cast<Int64>(static_cast<U32>(s32StartDateTime)) * 1000;
}

}  // namespace

// ---- Formatters ----

int s32FormatTidenow(char* pcTemp, DuzDateTime tideTime, DuzHeight tideHeight) {
  if (pcTemp == nullptr) return 0;
  Append(pcTemp, "Now: ");
  Append(pcTemp, LocalClock(tideTime).constData());
  AppendHeight(pcTemp, tideHeight);
  const int length = static_cast<int>(std::strlen(pcTemp));
  std::printf("tide now %s,  %d\n", pcTemp, length);
  std::printf("tide now %s,\n", UtcText(tideTime).constData());
  std::printf("tide shift %s,\n",
              LocalDateTime(tideTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1().constData());
  return length;
}

int s32FormatTideExtreme(char* pcTemp, DuzDateTime tideTime, DuzHeight tideHeight, BOOLEAN bLow) {
  if (pcTemp == nullptr) return 0;
  Append(pcTemp, bLow ? "Low Tide: " : "High Tide: ");
  Append(pcTemp, LocalClock(tideTime).constData());
  AppendHeight(pcTemp, tideHeight);
  const int length = static_cast<int>(std::strlen(pcTemp));
  std::printf("tide extreme %s,  %d\n", pcTemp, length);
  return length;
}

int s32FormatCurrentnow(char* pcTemp, DuzDateTime tideTime, float fSpeed, UInt16 u16Direction) {
  if (pcTemp == nullptr) return 0;
  Append(pcTemp, "Now: ");
  Append(pcTemp, LocalClock(tideTime).constData());
  AppendSpeedAndDirection(pcTemp, fSpeed, u16Direction);
  const int length = static_cast<int>(std::strlen(pcTemp));
  std::printf("current now %s,  %d, real speed %f\n", pcTemp, length, static_cast<double>(fSpeed));
  return length;
}

int s32FormatCurrentEbbFlood(char* pcTemp, DuzDateTime tideTime, float fSpeed, UInt16 u16Direction, BOOLEAN bEbb) {
  if (pcTemp == nullptr) return 0;
  Append(pcTemp, bEbb ? "Ebb Max: " : "Flood Max: ");
  Append(pcTemp, LocalClock(tideTime).constData());
  AppendSpeedAndDirection(pcTemp, fSpeed, u16Direction);
  const int length = static_cast<int>(std::strlen(pcTemp));
  std::printf("current ebb flood  %s,  %d\n", pcTemp, length);
  return length;
}

int s32FormatCurrentSlack(char* pcTemp, DuzDateTime tideTime) {
  if (pcTemp == nullptr) return 0;
  // Every slack of the day joins one line: the label only before the first.
  if (pcTemp[0] == '\0') Append(pcTemp, "Slack: ");
  Append(pcTemp, " ");
  Append(pcTemp, LocalClock(tideTime).constData());
  const int length = static_cast<int>(std::strlen(pcTemp));
  std::printf("current slack %s,  %d\n", pcTemp, length);
  return length;
}

// ---- Texts of a station item ----

BOOLEAN bGetTovrineInfoTide(U32 u32Index, TOVRINEINFO* tideinfoNow, TOVRINEINFO* tideinfoHighLow, U32* pu32InfoNum) {
  if (tideinfoNow == nullptr || tideinfoHighLow == nullptr || pu32InfoNum == nullptr) return FALSE;
  *pu32InfoNum = 0;
  tideinfoNow->s32InfoLength = 0;

  std::lock_guard<std::mutex> lock(m_tideStationMutex);
  BOOLEAN bItem = FALSE;
  const DuzTideStationPtr station = StationOfItem(u32Index, DuzFeatureTypes_TideStation, &bItem);
  if (!bItem) return TRUE;

  const DuzDateTime now(m_s64GpsTimeInMSec.load());
  std::printf("current tide time %s \n", UtcText(now).constData());
  if (station.isNull()) return FALSE;

  std::memset(tideinfoNow->cTemp, 0, sizeof tideinfoNow->cTemp);
  DuzHeight heightDelta(0);
  DuzDateTime timeDelta(0);
  DuzHeight high;
  DuzHeight low;
  const DuzHeight hnow = station->GetTidePredictionValues(now, heightDelta, timeDelta, high, low);
  tideinfoNow->s32InfoLength = s32FormatTidenow(tideinfoNow->cTemp, now, hnow);

  const DuzDateTime today = StartOfToday();
  std::printf("DuzTimeToday tide time %s \n", UtcText(today).constData());

  const DuzTideExtremesPredictorPtr extremes = station->m_tideExtremesPredictor;
  if (extremes.isNull()) {
    std::printf("no valid tide extreme predictor\n");
    return FALSE;
  }
  DuzTideExtremesPrediction current = extremes->GetFirstAfter(today);
  if (!current.m_isValid || (current.m_dateTime - today).Milliseconds() >= TOVRINE_DAY_MSEC) {
    std::printf("no valid extreme tide for now\n");
    return FALSE;
  }
  DuzTideExtremesPrediction next = extremes->GetNext();
  // High or low follows from the heights, not from the predictor's own flag:
  // lower than the next extreme is a low water; the last one is compared
  // with the height now.
  const auto formatCurrent = [&](U32 entry) {
    const BOOLEAN bLow = next.m_isValid ? current.m_height.Meters() < next.m_height.Meters()
                                        : current.m_height.Meters() < hnow.Meters();
    FormatEntry(tideinfoHighLow[entry], [&](char* text) {
      return s32FormatTideExtreme(text, current.m_dateTime, current.m_height, bLow);
    });
  };
  formatCurrent(0);
  *pu32InfoNum = 1;
  while (*pu32InfoNum < TOVRINE_TIDE_EXTREMES_MAX) {
    // The invalid prediction after the last extreme carries time 0, which
    // lies within a day of a clock that has no GPS time yet.
    if (!next.m_isValid) break;
    const Int64 fromToday = (next.m_dateTime - today).Milliseconds();
    if (fromToday > TOVRINE_DAY_MSEC || fromToday < -TOVRINE_DAY_MSEC) break;
    current = next;
    next = extremes->GetNext();
    formatCurrent(*pu32InfoNum);
    ++*pu32InfoNum;
  }
  return TRUE;
}

BOOLEAN bGetTovrineInfoCurrent(U32 u32Index, TOVRINEINFO* currentinfoNow, TOVRINEINFO* currentinfoSlack,
                               TOVRINEINFO* currentinfoEbbFlood, U32* pu32InfoNum) {
  if (currentinfoNow == nullptr || currentinfoSlack == nullptr || currentinfoEbbFlood == nullptr ||
      pu32InfoNum == nullptr) {
    return FALSE;
  }
  *pu32InfoNum = 0;
  currentinfoNow->s32InfoLength = 0;
  currentinfoSlack->s32InfoLength = 0;

  std::lock_guard<std::mutex> lock(m_tideStationMutex);
  BOOLEAN bItem = FALSE;
  const DuzTideStationPtr station = StationOfItem(u32Index, DuzFeatureTypes_CurrentStation, &bItem);
  if (!bItem) return TRUE;

  const DuzDateTime now(m_s64GpsTimeInMSec.load());
  std::printf("current current time %s \n", UtcText(now).constData());
  if (station.isNull()) return FALSE;

  float knots = 0.0f;
  float knotsHigh = 0.0f;
  UInt16 direction = 0;
  station->GetCurrentPredictionValues(now, knots, knotsHigh, direction);
  std::memset(currentinfoNow->cTemp, 0, sizeof currentinfoNow->cTemp);
  currentinfoNow->s32InfoLength = s32FormatCurrentnow(currentinfoNow->cTemp, now, knots, direction);

  const DuzTideCurrentPredictorPtr currents = station->m_tideCurrentPredictor;
  if (currents.isNull()) {
    std::printf("no valid current predictor\n");
    return FALSE;
  }
  const DuzDateTime today = StartOfToday();
  DuzTideCurrentPrediction event = currents->GetFirstAfter(today);
  if (!event.m_isValid || (event.m_dateTime - today).Milliseconds() >= TOVRINE_DAY_MSEC) {
    std::printf("no valid currentor now\n");
    return FALSE;
  }

  std::memset(currentinfoSlack->cTemp, 0, sizeof currentinfoSlack->cTemp);
  for (U32 examined = 0; examined < TOVRINE_CURRENT_EVENTS_MAX; ++examined) {
    if (examined > 0) {
      event = currents->GetNext();
      const Int64 fromToday = (event.m_dateTime - today).Milliseconds();
      if (!event.m_isValid || fromToday >= TOVRINE_DAY_MSEC || fromToday <= -TOVRINE_DAY_MSEC) break;
    }
    switch (event.m_flags) {
      case DuzTideCurrentFlags_Slack:
        currentinfoSlack->s32InfoLength = s32FormatCurrentSlack(currentinfoSlack->cTemp, event.m_dateTime);
        break;
      case DuzTideCurrentFlags_Ebb:
      case DuzTideCurrentFlags_Flood: {
        const BOOLEAN bEbb = event.m_flags == DuzTideCurrentFlags_Ebb ? TRUE : FALSE;
        FormatEntry(currentinfoEbbFlood[*pu32InfoNum], [&](char* text) {
          return s32FormatCurrentEbbFlood(text, event.m_dateTime, event.m_knots, currents->GetDirection(event), bEbb);
        });
        ++*pu32InfoNum;
        break;
      }
      default:
        break;
    }
  }
  return TRUE;
}

// ---- 24-hour series ----

BOOLEAN bGetTovrineTideInfo(int s32StartDateTime, int /*s32EndDateTime*/, TOVRINETIDE* tides, int* ps32TideSize) {
  std::lock_guard<std::mutex> lock(m_tideStationMutex);
  if (currentTideStation.isNull()) {
    std::printf("invalid tide station pointer\n");
    return FALSE;
  }
  if (tides == nullptr || ps32TideSize == nullptr) return FALSE;
  const Int64 start = SeriesStart(s32StartDateTime);
  const DuzTideStationPtr station = SeriesStation(start);
  const std::vector<DuzHeight> heights = station->GetTidePredictionRange(
      DuzDateTime(start), DuzDateTime(start + TOVRINE_DAY_MSEC), DuzTimeSpan(TOVRINE_SERIES_STEP_MSEC));
  *ps32TideSize = 0;
  // A day holds 241 steps, both ends included; the caller's array is sized for them.
  const size_t count = std::min(heights.size(), static_cast<size_t>(TOVRINE_SERIES_DAY_VALUES));
  for (size_t i = 0; i < count; ++i) {
    tides[*ps32TideSize].fTideHight = static_cast<float>(heights[i].Meters());
    ++*ps32TideSize;
    const DuzDateTime at(start + static_cast<Int64>(i) * TOVRINE_SERIES_STEP_MSEC);
    std::printf("bGetTovrineTideInfo tide time %s , height %f\n", UtcText(at).constData(), heights[i].Meters());
  }
  return TRUE;
}

BOOLEAN bGetTovrineCurrentInfo(int s32StartDateTime, int /*s32EndDateTime*/, TOVRINECURRENT* currents,
                               int* ps32CurrentSize) {
  std::lock_guard<std::mutex> lock(m_tideStationMutex);
  if (currentTideStation.isNull()) {
    std::printf("invalid tide station pointer\n");
    return FALSE;
  }
  if (currents == nullptr || ps32CurrentSize == nullptr) return FALSE;
  const Int64 start = SeriesStart(s32StartDateTime);
  const DuzTideStationPtr station = SeriesStation(start);
  std::vector<UInt16> directions;
  const std::vector<float> speeds =
      station->GetCurrentPredictionRange(DuzDateTime(start), DuzDateTime(start + TOVRINE_DAY_MSEC),
                                         DuzTimeSpan(TOVRINE_SERIES_STEP_MSEC), directions);
  *ps32CurrentSize = 0;
  const size_t count =
      std::min({speeds.size(), directions.size(), static_cast<size_t>(TOVRINE_SERIES_DAY_VALUES)});
  for (size_t i = 0; i < count; ++i) {
    currents[*ps32CurrentSize].fCurrentSpeed = speeds[i];
    currents[*ps32CurrentSize].fCurrentDirection = static_cast<float>(directions[i]);
    ++*ps32CurrentSize;
    const DuzDateTime at(start + static_cast<Int64>(i) * TOVRINE_SERIES_STEP_MSEC);
    std::printf("bGetTovrineCurrentInfo current time %s , speed %f, direction %d\n", UtcText(at).constData(),
                static_cast<double>(speeds[i]), static_cast<int>(directions[i]));
  }
  return TRUE;
}

// The tide chain's station block with its two dictionaries. Bytes 0-1 and
// 2-3 give the lengths of the station payload and of the text dictionary;
// the binary dictionary takes the rest, bytes 4-11 the instant asked about.
// Every station is read whole and windowed and asked every question; only
// the engine's exceptions may leave, and the answers keep their shapes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzTideStationReader.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {

using duz_fuzz::dropQtMessages;
using duz_fuzz::tide;

constexpr int kMostStations = 16;
constexpr Int64 kDay = 86400000;
constexpr Int64 kSixMinutes = 360000;


DuzDictionaryPtr dictionaryOf(const QByteArray& bytes) {
  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return QSharedPointer<DuzDictionaryReader>::create(buffer, 0);
}

void query(DuzTideStation& s, DuzDateTime at) {
  DuzHeight delta(0), high, low;
  DuzDateTime until(0);
  const DuzHeight h = s.GetTidePredictionValues(at, delta, until, high, low);
  FUZZ_CHECK(h.IsInvalid() || until.MSecsSinceEpoch() > 0);
  int direction = 9;
  s.GetTideHeightAndDirection(at, direction);
  FUZZ_CHECK(direction >= -1 && direction <= 1);
  float knots = 0, strongest = 0;
  UInt16 bearing = 0;
  s.GetCurrentPredictionValues(at, knots, strongest, bearing);
  s.GetCurrentSpeedAndDirection(at, bearing);
  const std::vector<DuzHeight> heights = s.GetTidePredictionRange(at, at + kDay, DuzTimeSpan(kSixMinutes));
  FUZZ_CHECK(heights.size() <= 241);
  std::vector<UInt16> directions;
  const std::vector<float> speeds = s.GetCurrentPredictionRange(at, at + kDay, DuzTimeSpan(kSixMinutes), directions);
  FUZZ_CHECK(speeds.size() <= 241 && speeds.size() == directions.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    qInstallMessageHandler(dropQtMessages);
    return true;
  }();
  (void)quiet;
  if (size < 12) return 0;
  const std::size_t stationBytes = data[0] | (data[1] << 8);
  const std::size_t textBytes = data[2] | (data[3] << 8);
  Int64 when = 0;
  std::memcpy(&when, data + 4, 8);
  const char* rest = reinterpret_cast<const char*>(data + 12);
  const std::size_t left = size - 12;
  if (stationBytes + textBytes > left) return 0;
  const QByteArray stations(rest, static_cast<qsizetype>(stationBytes));
  const QByteArray texts(rest + stationBytes, static_cast<qsizetype>(textBytes));
  const QByteArray blobs(rest + stationBytes + textBytes, static_cast<qsizetype>(left - stationBytes - textBytes));

  const DuzTideStationReaderPtr reader = DuzTideStationReader::Create();
  tide([&] { reader->ProcessStations(stations, dictionaryOf(texts), dictionaryOf(blobs)); });
  FUZZ_CHECK(reader->m_count >= 0);
  const int count = reader->m_count < kMostStations ? reader->m_count : kMostStations;
  for (int i = -1; i <= count; ++i) {
    tide([&] {
      const DuzTideStationPtr whole = reader->ReadTideStation(i);
      FUZZ_CHECK(i >= 0 && i < reader->m_count && whole);
      DuzDateTime at(when);
      if (whole->m_tideIntervalPredictor) at = whole->m_tideIntervalPredictor->FirstPredictionDateTime() + kDay;
      query(*whole, at);
      const DuzTideStationPtr windowed = reader->ReadTideStation(i, at, DuzTimeSpan(kDay), DuzTimeSpan(kDay));
      FUZZ_CHECK(windowed);
      query(*windowed, at);
      query(*windowed, DuzDateTime(when));
      FUZZ_CHECK(reader->CachedCost() <= DuzTideStationReader::kCacheCost);
    });
  }
  return 0;
}

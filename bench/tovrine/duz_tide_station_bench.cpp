// Building a windowed tide station and asking it for a day of heights at
// 6-minute steps, as the chart's tide graph does (compare with the page
// memcpy of this program, BM_MemcpyPage of bench/support/page_memcpy.cpp):
// a station of 120 days of 6-minute heights and of currents every 3 hours,
// its blobs in a dictionary read from memory, cut to the 28 days either side
// of a day in the middle that the station reader builds for such a request.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>
#include <QtEndian>

#include <cmath>
#include <vector>

#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzTideStation.h"

namespace {

using namespace DuzLib;

constexpr Int64 kSixMinutes = 360000;
constexpr Int64 kDay = 86400000;
constexpr Int64 kStart = 1762732800000;  // 2025-11-10 00:00 UTC
constexpr int kDays = 120;

template <typename T>
void Put(QByteArray& out, T value) {
  char raw[sizeof(T)];
  qToLittleEndian<T>(value, raw);
  out.append(raw, sizeof(T));
}

// A semidiurnal tide of 1 m amplitude every 6 minutes, steps of 1 mm.
QByteArray Heights() {
  QByteArray b;
  Put<quint16>(b, 48);
  Put<quint16>(b, DuzTideEncoding_Interval001);
  Put<quint32>(b, 0);
  Put<qint64>(b, kStart);
  Put<qint32>(b, 10000);  // start height
  Put<qint32>(b, 10);     // 1 mm per step unit
  Put<qint32>(b, 0);
  Put<qint32>(b, 0);
  Put<qint64>(b, kSixMinutes);
  Put<qint32>(b, 0);
  Put<qint32>(b, static_cast<qint32>(0x80000000u));
  int previous = 1000;
  b.append('\0');
  for (int k = 1; k <= kDays * 240; ++k) {
    const int mm = static_cast<int>(std::lround(1000 + 1000 * std::cos(k * 2 * M_PI / 124.2)));
    b.append(static_cast<char>(mm - previous));
    previous = mm;
  }
  return b;
}

// Flood, slack, ebb, slack every 3 hours.
QByteArray Currents() {
  QByteArray b;
  Put<quint16>(b, 48);
  Put<quint16>(b, DuzTideEncoding_Current001);
  Put<quint32>(b, 0);
  Put<qint64>(b, kStart);
  Put<qint32>(b, 0);
  Put<qint32>(b, 10);     // tenths of a knot
  Put<qint32>(b, 60000);  // minutes
  Put<quint16>(b, 90);
  Put<quint16>(b, 270);
  b.append(QByteArray(16, '\0'));
  const qint8 speeds[] = {20, 0, -25, 0};
  for (int k = 0; k < kDays * 8; ++k) {
    Put<qint16>(b, k == 0 ? 0 : 180);
    b.append(static_cast<char>(speeds[k % 4]));
    b.append('\0');
  }
  return b;
}

QSharedPointer<QBuffer> Dictionary(const std::vector<QByteArray>& entries) {
  QByteArray bytes(32, '\0');
  qToLittleEndian<qint32>(static_cast<qint32>(entries.size()), bytes.data() + 16);
  quint32 offset = 0;
  Put<quint32>(bytes, 0);
  for (const QByteArray& e : entries) Put<quint32>(bytes, offset += static_cast<quint32>(e.size()));
  for (const QByteArray& e : entries) bytes.append(e);
  auto device = QSharedPointer<QBuffer>::create();
  device->setData(bytes);
  device->open(QIODevice::ReadOnly);
  return device;
}

void BM_TideStationWindowedDay(benchmark::State& state) {
  const DuzDictionaryPtr texts =
      QSharedPointer<DuzDictionaryReader>::create(Dictionary({"8723214", "Virginia Key"}), 0);
  const DuzDictionaryPtr blobs = QSharedPointer<DuzDictionaryReader>::create(Dictionary({Heights(), Currents()}), 0);
  DuzTideStationStruct record;
  record.StructSize = 64;
  record.IdStrIndex = 0;
  record.NameStrIndex = 1;
  record.IntervalPredictionsIndex = 0;
  record.CurrentPredictionsIndex = 1;
  const DuzDateTime at(kStart + kDays / 2 * kDay);
  const DuzTimeSpan floor(28 * kDay);
  std::size_t heights = 0;
  for (auto _ : state) {
    DuzTideStation station(record, texts, blobs, at, floor, floor);
    const std::vector<DuzHeight> day = station.GetTidePredictionRange(at, at + kDay, DuzTimeSpan(kSixMinutes));
    heights = day.size();
    benchmark::DoNotOptimize(day.data());
  }
  if (heights != 241) state.SkipWithError("a day at 6-minute steps is not 241 heights");
}
BENCHMARK(BM_TideStationWindowedDay);

}  // namespace

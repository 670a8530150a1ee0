// Stations for the tide station and reader tests: a dictionary of raw blobs,
// station records, and the series blobs the tests build (heights at a fixed
// step, high and low waters, current events).
#pragma once

#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzTideStation.h"
#include "tovrine/DuzTideStructs.h"

#include "duz_tide_blobs.h"

#include <QByteArray>
#include <QMap>
#include <QSharedPointer>

#include <cstdint>
#include <utility>
#include <vector>

namespace duz_tide_test {

constexpr std::int64_t kTideHour = 3600000;
constexpr std::int64_t kTideDay = 24 * kTideHour;
constexpr std::int64_t kTideSixMinutes = 360000;
// 2025-11-10 00:00 UTC.
constexpr std::int64_t kTideMidnight = 1762732800000;

// Entries by index, texts and blobs alike, handed out byte for byte.
class BlobDictionary : public DuzLib::DuzDictionaryInterface {
 public:
  QString Lookup(DuzLib::Int32 index) override { return QString::fromUtf8(entries_.value(index)); }
  DuzLib::Int32 Count() override { return static_cast<DuzLib::Int32>(entries_.size()); }
  DuzLib::DictionaryLanguage Language() override { return DuzLib::DictionaryLanguage_Unknown; }
  QByteArray GetBytes(DuzLib::Int32 index) override {
    ++reads;
    return entries_.value(index);
  }
  // The index the entry got.
  DuzLib::UInt32 Add(const QByteArray& entry) {
    const auto index = static_cast<DuzLib::UInt32>(entries_.size());
    entries_.insert(static_cast<DuzLib::Int32>(index), entry);
    return index;
  }

  int reads = 0;

 private:
  QMap<DuzLib::Int32, QByteArray> entries_;
};

// A record naming no texts and no series, at 25.5 N 80.25 W.
inline DuzLib::DuzTideStationStruct StationRecord() {
  DuzLib::DuzTideStationStruct s;
  s.StructSize = 64;
  s.Latitude = 25.5;
  s.Longitude = -80.25;
  return s;
}

// A station record's 64 bytes, cut or grown to `size` (StructSize `declared`).
inline QByteArray RecordBytes(const DuzLib::DuzTideStationStruct& r, int size, DuzLib::Int32 declared) {
  Bytes b;
  b.i32(declared).u32(r.IdStrIndex).u32(r.NameStrIndex).u32(r.ReferenceIdStrIndex).f64(r.Latitude).f64(r.Longitude);
  b.u16(r.Flags).u16(0).u32(r.DatumIndex).u32(r.IntervalPredictionsIndex).u32(r.ExtremePredictionsIndex);
  b.u32(r.CurrentPredictionsIndex).u32(r.MoonEventsIndex).u32(r.SunEventsIndex).zeros(4);
  QByteArray out = b.get();
  if (size < out.size()) return out.left(size);
  return out + QByteArray(size - out.size(), '\x55');
}

// Heights (0.1 mm) every `step` ms from `start`; the last sample is the
// closing one a forward walk does not reach.
inline QByteArray StationIntervalBlob(std::int64_t start, std::int64_t step, const std::vector<std::int32_t>& heights,
                               std::int32_t factor = 10) {
  TideHeader h;
  h.encoding = DuzLib::DuzTideEncoding_Interval001;
  h.start = start;
  h.startHeight = heights.empty() ? 0 : heights.front();
  h.heightFactor = factor;
  h.interval = step;
  h.mllw = static_cast<std::int32_t>(0x80000000u);
  Bytes b = h.bytes();
  b.i8(0);
  for (std::size_t k = 1; k < heights.size(); ++k) {
    b.i8(static_cast<std::int8_t>((heights[k] - heights[k - 1]) / factor));
  }
  return b.get();
}

// High and low waters: (time, height) pairs, the first a low, steps in
// minutes and 0.1 mm; record 0 is the step from an extreme before.
inline QByteArray StationExtremesBlob(const std::vector<std::pair<std::int64_t, std::int32_t>>& extremes) {
  TideHeader h;
  h.encoding = DuzLib::DuzTideEncoding_Extremes001;
  h.start = extremes.front().first;
  h.startHeight = extremes.front().second;
  h.heightFactor = 1;
  h.intervalFactor = 60000;
  h.mllw = static_cast<std::int32_t>(0x80000000u);
  Bytes b = h.bytes();
  b.i16(360).i16(0);
  for (std::size_t k = 1; k < extremes.size(); ++k) {
    b.i16(static_cast<std::int16_t>((extremes[k].first - extremes[k - 1].first) / 60000));
    b.i16(static_cast<std::int16_t>(extremes[k].second - extremes[k - 1].second));
  }
  return b.get();
}

// Current events: (minutes after `start` of the event before, signed speed
// in tenths of a knot), flood `flood` degrees (90 unless given) and ebb 270.
inline QByteArray StationCurrentBlob(std::int64_t start, const std::vector<std::pair<std::int16_t, std::int8_t>>& events,
                              std::uint16_t encoding = DuzLib::DuzTideEncoding_Current001, std::uint16_t flood = 90) {
  CurrentHeader h;
  h.encoding = encoding;
  h.flood = flood;
  h.start = start;
  Bytes b = h.bytes();
  for (const auto& [minutes, speed] : events) b.i16(minutes).i8(speed).u8(0);
  return b.get();
}

// Sun or moon events every 12 h from `start`, `count` records (the first
// sets the running gap, the rest keep it).
inline QByteArray StationRiseSetBlob(std::int64_t start, int count) {
  MoonSunHeader h;
  h.start = start;
  h.deltaFactor = 60000;
  Bytes b = h.bytes();
  for (int k = 0; k < count; ++k) b.u16(k == 0 ? 720 : 0);  // the gap runs on
  return b.get();
}

}  // namespace duz_tide_test

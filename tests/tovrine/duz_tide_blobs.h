// Prediction blobs of the tide chain built byte by byte for the predictor
// tests: the three headers with the fields a test sets, then the records.
#pragma once

#include "tovrine/DuzException.h"
#include "tovrine/DuzTideStructs.h"

#include "duz_bytes.h"
#include "duz_chart_writer.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace duz_tide_test {

using duz_test::Bytes;

struct TideHeader {
  std::uint16_t headerSize = 48;
  std::uint16_t encoding = DuzLib::DuzTideEncoding_Extremes001;
  std::uint32_t flags = 0;
  std::int64_t start = 0;
  std::int32_t startHeight = 0;
  std::int32_t heightFactor = 1;
  std::int64_t interval = 0;
  std::int32_t intervalFactor = 1;
  std::int32_t mllw = 0;

  Bytes bytes() const {
    Bytes b;
    b.u16(headerSize).u16(encoding).u32(flags).i64(start).i32(startHeight).i32(heightFactor).i32(0).zeros(4);
    b.i64(interval).i32(intervalFactor).i32(mllw);
    if (headerSize > 48) b.zeros(headerSize - 48);
    return b;
  }
};

struct CurrentHeader {
  std::uint16_t headerSize = 48;
  std::uint16_t encoding = DuzLib::DuzTideEncoding_Current001;
  std::uint32_t flags = 0;
  std::int64_t start = 0;
  std::int32_t depth = 0;
  std::int32_t speedFactor = 10;
  std::int32_t intervalFactor = 60000;
  std::uint16_t flood = 90;
  std::uint16_t ebb = 270;

  Bytes bytes() const {
    Bytes b;
    b.u16(headerSize).u16(encoding).u32(flags).i64(start).i32(depth).i32(speedFactor).i32(intervalFactor);
    b.u16(flood).u16(ebb).i64(0).i16(0).zeros(6);
    return b;
  }
};

struct MoonSunHeader {
  std::uint16_t headerSize = 32;
  std::uint16_t encoding = DuzLib::DuzTideEncoding_RiseSet001;
  std::uint32_t flags = DuzLib::DuzTidePredictionsFlags_FirstRise;
  std::int64_t start = 0;
  std::int64_t positiveDeltaFactor = 0;
  std::int32_t deltaFactor = 1000;

  Bytes bytes() const {
    Bytes b;
    b.u16(headerSize).u16(encoding).u32(flags).i64(start).i64(positiveDeltaFactor).i32(deltaFactor).zeros(4);
    return b;
  }
};

// The message of the DuzTideCurrentException f throws, or what else happened.
template <typename F>
std::string TideThrownBy(F f) {
  try {
    f();
  } catch (const DuzLib::DuzTideCurrentException& e) {
    return std::string("tide: ") + e.what();
  } catch (const DuzLib::DuzException& e) {
    return std::string("engine: ") + e.what();
  }
  return "(nothing thrown)";
}

// The bytes zlib.compress of python3 gives for `payload`, after a 4-byte
// big-endian length: the framing the chart file's writer puts on a blob.
inline QByteArray PythonCompressed(const QByteArray& payload) {
  duz_test::ChartFolder folder;
  bool ok = false;
  const std::string hex = folder.Write(
      "d = bytes.fromhex('" + payload.toHex().toStdString() +
          "')\nprint((len(d).to_bytes(4, 'big') + zlib.compress(d)).hex())\n",
      &ok);
  if (!ok) return {};
  return QByteArray::fromHex(QByteArray::fromStdString(hex).trimmed());
}

}  // namespace duz_tide_test

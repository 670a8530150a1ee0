// Writes the payload of a contour interval block (781) for the tests: sets of
// zoom levels with their depth ranges, in metres, at chosen record sizes.
#pragma once

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <climits>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzBlock.h"

namespace duz_test {

// Metres as a raw depth count (0.1 mm).
inline std::int32_t DepthCount(double meters) { return static_cast<std::int32_t>(std::lround(meters * 10000.0)); }

// A count written as the number of records given.
constexpr std::int32_t kAsGiven = INT32_MIN;

struct ContourRange {
  std::int32_t minDepth;
  std::int32_t maxDepth;
  std::int32_t interval;
};

struct ContourSet {
  std::int32_t minLevel;
  std::int32_t maxLevel;
  std::int32_t shallowDepth;
  std::vector<ContourRange> ranges;
  std::uint8_t units = 1;
  // The count written; kAsGiven writes the number of ranges.
  std::int32_t count = kAsGiven;
};

// A range in metres.
inline ContourRange MetersRange(double minDepth, double maxDepth, double interval) {
  return {DepthCount(minDepth), DepthCount(maxDepth), DepthCount(interval)};
}

// The payload. Records stored larger than defined are padded with 0xEE
// bytes, records stored smaller are cut; setCount kAsGiven writes the number
// of sets.
inline QByteArray ContourPayload(const std::vector<ContourSet>& sets, std::int32_t setHeaderSize = 20,
                                 std::int32_t recordSize = 12, std::int32_t setCount = kAsGiven) {
  const auto fit = [](Bytes bytes, std::int32_t size) {
    QByteArray out = bytes.get();
    if (size <= 0) return QByteArray();
    if (out.size() > size) out.truncate(size);
    while (out.size() < size) out.append(static_cast<char>(0xEE));
    return out;
  };
  Bytes out;
  out.i32(16).i32(setHeaderSize).i32(recordSize).i32(setCount == kAsGiven ? static_cast<std::int32_t>(sets.size()) : setCount);
  for (const ContourSet& set : sets) {
    Bytes header;
    header.u8(set.units).zeros(3).i32(set.minLevel).i32(set.maxLevel).i32(set.shallowDepth);
    header.i32(set.count == kAsGiven ? static_cast<std::int32_t>(set.ranges.size()) : set.count);
    out.raw(fit(header, setHeaderSize));
    for (const ContourRange& range : set.ranges) {
      out.raw(fit(Bytes().i32(range.minDepth).i32(range.maxDepth).i32(range.interval), recordSize));
    }
  }
  return out.get();
}

inline DuzLib::DuzBlockPtr ContourBlock(const QByteArray& payload,
                                        DuzLib::DuzBlockId id = DuzLib::DuzBlockId_ContourIntervals) {
  return DuzLib::DuzBlockPtr::create(payload, id, DuzLib::DuzBlockFlags_None, -1);
}

}  // namespace duz_test

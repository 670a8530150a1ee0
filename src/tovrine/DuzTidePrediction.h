// What every tide, current, sun and moon series shares: the abstract event
// and series, the payload a prediction blob carries after its header, and
// the wrapping arithmetic the coded records are applied with.
//
// A series is walked one event at a time (GetFirst, GetFirstAfter, GetNext
// and, where the class can, GetPrevious); a step past either end answers the
// invalid prediction, never an exception. The objects take no lock: one
// caller walks a series at a time.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzTypes.h"

#include <QByteArray>

namespace DuzLib {

// One predicted event, a value copied by the predictors.
class DuzTidePrediction {
 public:
  virtual DuzDateTime GetDateTime() const = 0;
  virtual ~DuzTidePrediction() = default;

 protected:
  DuzTidePrediction() = default;
  DuzTidePrediction(const DuzTidePrediction&) = default;
  DuzTidePrediction& operator=(const DuzTidePrediction&) = default;
};

// One series of events.
class DuzTidePredictor {
 public:
  virtual DuzDateTime FirstPredictionDateTime() = 0;
  virtual DuzDateTime LastPredictionDateTime() = 0;
  virtual Int32 PredictionCount() = 0;
  virtual ~DuzTidePredictor() = default;

 protected:
  DuzTidePredictor() = default;
  DuzTidePredictor(const DuzTidePredictor&) = default;
  DuzTidePredictor& operator=(const DuzTidePredictor&) = default;
};

namespace DuzTideMath {

// a x b as the 32-bit signed product the records are scaled with: it wraps
// instead of overflowing (32767 x 100000 is -1018267296).
constexpr Int32 Product32(Int32 a, Int32 b) {
  return static_cast<Int32>(static_cast<UInt32>(a) * static_cast<UInt32>(b));
}

// 64-bit sums and products that wrap instead of overflowing.
constexpr Int64 Add64(Int64 a, Int64 b) {
  return static_cast<Int64>(static_cast<UInt64>(a) + static_cast<UInt64>(b));
}
constexpr Int64 Sub64(Int64 a, Int64 b) {
  return static_cast<Int64>(static_cast<UInt64>(a) - static_cast<UInt64>(b));
}
constexpr Int64 Product64(Int64 a, Int64 b) {
  return static_cast<Int64>(static_cast<UInt64>(a) * static_cast<UInt64>(b));
}

static_assert(Product32(32767, 100000) == -1018267296);

}  // namespace DuzTideMath

// The records of a blob: its bytes from `headerSize` to the end, expanded
// when `flags` holds DuzTidePredictionsFlags_qCompressed (a 32-bit
// big-endian length, then a zlib stream). A stream that does not expand, or
// one announcing more than DuzMaxExpandedBlockSize, gives no records.
QByteArray DuzTidePayload(const QByteArray& blob, UInt16 headerSize, UInt32 flags);

// A compressed payload expanded; empty when it does not expand.
QByteArray DuzTideUncompress(const QByteArray& compressed);

}  // namespace DuzLib

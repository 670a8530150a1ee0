/*
 * Walks through a series of tidal current predictions in which each record holds a speed and the
 * interval since the record before it. Times are therefore known only by stepping from a known
 * one, and m_previousPrediction with m_previousPredictionIndex forms the cursor that GetNext,
 * GetPrevious and GetFirstAfter share and move. When a step passes straight between ebb and flood,
 * a slack record is inserted into m_currentData, so walking changes the data, the count and later
 * indexes. One instance thus serves one walk at a time.
 */
#include "tovrine/DuzTideCurrentPredictor.h"

#include "tovrine/DuzException.h"

#include <cmath>

namespace DuzLib {

namespace {

// Decode treats this speed as slack, just like 0, and InsertSlack writes it into the records it
// makes.
constexpr sbyte kSlackSpeed = 63;
constexpr int kRecordSize = sizeof(DuzTideCurrent001Prediction);

// True only for a direct change between ebb and flood. Both speeds are then non-zero, so the
// interpolation never divides by zero, and an inserted slack stops the same turn from being found
// again.
bool Turns(DuzTideCurrentFlags from, DuzTideCurrentFlags to) {
  return (from == DuzTideCurrentFlags_Ebb && to == DuzTideCurrentFlags_Flood) ||
         (from == DuzTideCurrentFlags_Flood && to == DuzTideCurrentFlags_Ebb);
}

}  // namespace

DuzTideCurrentPredictorPtr DuzTideCurrentPredictor::Create(const QByteArray& blob) {
  if (blob.isEmpty()) return {};
  DuzTideCurrentPredictorPtr p(new DuzTideCurrentPredictor(blob));
  // Can only be set here, once a shared pointer owns the object.
  p->m_self = p;
  return p;
}

DuzTideCurrentPredictorPtr DuzTideCurrentPredictor::Create(const QByteArray& blob, DuzDateTime dateTime,
                                                           DuzTimeSpan before, DuzTimeSpan after) {
  if (blob.isEmpty()) return {};
  DuzTideCurrentPredictorPtr p(new DuzTideCurrentPredictor(blob, dateTime, before, after));
  p->m_self = p;
  return p;
}

DuzTideCurrentPredictor::DuzTideCurrentPredictor() = default;

DuzTideCurrentPredictor::DuzTideCurrentPredictor(const QByteArray& blob) {
  m_header = DuzCurrentPredictionHeaderStruct(blob, sizeof(DuzCurrentPredictionHeaderStruct));
  m_firstPredictionDateTime = m_header.StartDateTime.ToDuzDateTime();
  m_depth = m_header.Depth.ToDuzDepth();
  if (m_header.Encoding != DuzTideEncoding_Current001) throw DuzException("can't understand encoding");
  decodeCurrent001(blob);
  if (m_predictionCount > 0) {
    // Record 0 lies at the header's start time, so its own interval is not used.
    m_firstPredictionSpeed = Record(0).Speed;
    m_previousPrediction = Decode(m_firstPredictionSpeed, m_firstPredictionDateTime);
    m_previousPredictionIndex = 0;
  }
}

DuzTideCurrentPredictor::DuzTideCurrentPredictor(const QByteArray& blob, DuzDateTime dateTime, DuzTimeSpan before,
                                                 DuzTimeSpan after)
    : DuzTideCurrentPredictor(blob) {
  // Going one past the window's start and then one back finds the prediction from which the window
  // begins. If the start lies before the data, both calls return invalid predictions and nothing
  // is cut from the front.
  GetFirstAfter(dateTime - before);
  const DuzTideCurrentPrediction p = GetPrevious();
  if (p.m_isValid) {
    const Int32 index = m_previousPredictionIndex;
    m_currentData = m_currentData.mid(static_cast<qsizetype>(index) * kRecordSize);
    m_predictionCount -= index;
    // The cursor still describes the same prediction, now record 0. Its old interval can stay,
    // because intervals are read from record 1 on.
    m_previousPredictionIndex = 0;
    m_firstPredictionDateTime = p.m_dateTime;
    m_firstPredictionSpeed = Record(0).Speed;
  }
  // This search moves the cursor towards the window's end, so a forward walk must begin with
  // GetFirst. If the data ends first, the tail is kept whole.
  const DuzTideCurrentPrediction q = GetFirstAfter(dateTime + after);
  if (q.m_isValid) {
    m_lastPredictionDateTime = q.m_dateTime;
    m_lastPredictionCalculated = true;
    m_predictionCount = m_previousPredictionIndex + 1;
    m_currentData.truncate(static_cast<qsizetype>(m_predictionCount) * kRecordSize);
  }
}

void DuzTideCurrentPredictor::decodeCurrent001(const QByteArray& blob) {
  m_currentData = DuzTidePayload(blob, m_header.HeaderSize, m_header.Flags);
  m_predictionCount = static_cast<Int32>(m_currentData.size() / kRecordSize);
  // Drops an incomplete last record, keeping the byte count in step with m_predictionCount.
  m_currentData.truncate(static_cast<qsizetype>(m_predictionCount) * kRecordSize);
}

DuzTideCurrentPrediction DuzTideCurrentPredictor::Decode(sbyte speed, DuzDateTime at) const {
  DuzTideCurrentPrediction p;
  p.m_isValid = true;
  p.m_dateTime = at;
  if (speed == 0 || speed == kSlackSpeed) {
    p.m_flags = DuzTideCurrentFlags_Slack;
    return p;
  }
  // The sign carries the direction and the magnitude the speed: -25 with a SpeedFactor of 10 is an
  // ebb of 2.5 knots. Negation happens in int, so -128 becomes 128 and still fits a byte.
  p.m_speed = static_cast<byte>(speed < 0 ? -speed : speed);
  // A factor of 0 would divide by zero: such a series has no speeds in knots.
  p.m_knots = m_header.SpeedFactor == 0 ? 0.0f
                                        : static_cast<float>(p.m_speed) / static_cast<float>(m_header.SpeedFactor);
  p.m_flags = speed > 0 ? DuzTideCurrentFlags_Flood : DuzTideCurrentFlags_Ebb;
  return p;
}

DuzTideCurrent001Prediction DuzTideCurrentPredictor::Record(Int32 index) const {
  DuzTideCurrent001Prediction r;
  r.Read(m_currentData, index);
  return r;
}

void DuzTideCurrentPredictor::SetInterval(Int32 index, Int16 interval) {
  const qsizetype at = static_cast<qsizetype>(index) * kRecordSize;
  // Low byte first: 300 is stored as 0x2C, 0x01. InsertSlack writes the same layout.
  m_currentData[at] = static_cast<char>(static_cast<UInt16>(interval) & 0xFF);
  m_currentData[at + 1] = static_cast<char>(static_cast<UInt16>(interval) >> 8);
}

// Records from index on move up by one; the cursor is not adjusted, so callers must set it
// themselves.
void DuzTideCurrentPredictor::InsertSlack(Int32 index, Int16 interval) {
  const char record[kRecordSize] = {static_cast<char>(static_cast<UInt16>(interval) & 0xFF),
                                    static_cast<char>(static_cast<UInt16>(interval) >> 8),
                                    static_cast<char>(kSlackSpeed), 0};
  m_currentData.insert(static_cast<qsizetype>(index) * kRecordSize, record, kRecordSize);
  ++m_predictionCount;
}

Int64 DuzTideCurrentPredictor::StepOf(Int16 interval) const {
  return DuzTideMath::Product32(interval, m_header.IntervalFactor);
}

DuzDateTime DuzTideCurrentPredictor::LastPredictionDateTime() {
  // The cached time survives later slack insertions, since they split an interval without changing
  // the total.
  if (!m_lastPredictionCalculated) {
    DuzDateTime t = m_firstPredictionDateTime;
    for (Int32 i = 1; i < m_predictionCount; ++i) t = t + StepOf(Record(i).Interval);
    m_lastPredictionDateTime = t;
    m_lastPredictionCalculated = true;
  }
  return m_lastPredictionDateTime;
}

DuzTideCurrentPrediction DuzTideCurrentPredictor::GetFirst() {
  if (m_predictionCount <= 0) return {};
  m_previousPrediction = Decode(m_firstPredictionSpeed, m_firstPredictionDateTime);
  m_previousPredictionIndex = 0;
  return m_previousPrediction;
}

DuzTideCurrentPrediction DuzTideCurrentPredictor::GetNext() {
  const Int32 i = m_previousPredictionIndex;
  // At the last record the cursor stays put, so GetPrevious still works after the end is reached.
  if (i < 0 || i >= m_predictionCount - 1) return {};
  m_previousPredictionIndex = i + 1;
  const DuzTideCurrent001Prediction r = Record(i + 1);
  const DuzDateTime t = m_previousPrediction.m_dateTime;
  const DuzTideCurrentPrediction next = Decode(r.Speed, t + StepOf(r.Interval));
  if (Turns(m_previousPrediction.m_flags, next.m_flags)) {
    // The slack lies where the straight line between the two speeds crosses
    // zero; the new record keeps the rest of the interval.
    const float f = static_cast<float>(next.m_speed) / static_cast<float>(next.m_speed + m_previousPrediction.m_speed);
    // From speed 10 to an opposite 30 over an interval of 30, f is 0.75: the slack comes ceil(7.5)
    // = 8 after the earlier record and the later one keeps floor(22.5) = 22. Rounding one up and
    // the other down preserves the sum.
    const auto head = static_cast<Int16>(std::ceil((1.0f - f) * static_cast<float>(r.Interval)));
    // Must come before the insertion, which moves this record to i + 2.
    SetInterval(i + 1, static_cast<Int16>(std::floor(f * static_cast<float>(r.Interval))));
    InsertSlack(i + 1, head);
    m_previousPrediction = Decode(0, t + StepOf(head));
  } else {
    m_previousPrediction = next;
  }
  return m_previousPrediction;
}

DuzTideCurrentPrediction DuzTideCurrentPredictor::GetPrevious() {
  const Int32 i = m_previousPredictionIndex;
  if (i <= 0 || i >= m_predictionCount) return {};
  const Int16 interval = Record(i).Interval;
  m_previousPredictionIndex = i - 1;
  const DuzDateTime t = m_previousPrediction.m_dateTime;
  const DuzTideCurrentPrediction earlier = Decode(Record(i - 1).Speed, t - StepOf(interval));
  if (Turns(m_previousPrediction.m_flags, earlier.m_flags)) {
    const float f =
        static_cast<float>(m_previousPrediction.m_speed) / static_cast<float>(earlier.m_speed + m_previousPrediction.m_speed);
    // As in GetNext, f is the later record's share of the two speeds, so a turn gets its slack at
    // the same place from either direction.
    const auto tail = static_cast<Int16>(std::floor(f * static_cast<float>(interval)));
    SetInterval(i, tail);
    InsertSlack(i, static_cast<Int16>(std::ceil((1.0f - f) * static_cast<float>(interval))));
    // The slack now occupies index i and the record just left is at i + 1, so the cursor goes back
    // up from i - 1.
    m_previousPredictionIndex = i;
    m_previousPrediction = Decode(0, t - StepOf(tail));
  } else {
    m_previousPrediction = earlier;
  }
  return m_previousPrediction;
}

DuzTideCurrentPrediction DuzTideCurrentPredictor::GetFirstAfter(DuzDateTime when) {
  // A time before the series gives an invalid prediction, not the first one, and leaves the cursor
  // alone.
  if (when < m_firstPredictionDateTime || m_predictionCount <= 0) return {};
  DuzTideCurrentPrediction p = m_previousPrediction.m_isValid ? m_previousPrediction : GetFirst();
  // Searches resume at the cursor, not at the start, so nearby times take few steps. Running off
  // the end returns an invalid prediction with the cursor on the last record.
  if (when >= p.m_dateTime) {
    while (p.m_isValid && p.m_dateTime <= when) p = GetNext();
    return p;
  }
  while (p.m_dateTime >= when && m_previousPredictionIndex > 0) p = GetPrevious();
  return GetNext();
}

UInt16 DuzTideCurrentPredictor::GetDirection(const DuzTideCurrentPrediction& prediction) const {
  if ((prediction.m_flags & DuzTideCurrentFlags_Ebb) != 0) return m_header.EbbDirection;
  if ((prediction.m_flags & DuzTideCurrentFlags_Flood) != 0) return m_header.FloodDirection;
  // Stands for no direction, when neither the ebb nor the flood bit is set.
  return 0xFFFF;
}

}  // namespace DuzLib

#include "tovrine/DuzTideIntervalPredictor.h"

#include "tovrine/DuzException.h"

#include <algorithm>
#include <limits>

namespace DuzLib {

namespace {

// (a - b) clamped to the 64-bit range instead of wrapping.
Int64 ClampedDifference(Int64 a, Int64 b) {
  Int64 d = 0;
  if (__builtin_sub_overflow(a, b, &d)) return a < b ? std::numeric_limits<Int64>::min() : std::numeric_limits<Int64>::max();
  return d;
}

}  // namespace

DuzTideIntervalPredictorPtr DuzTideIntervalPredictor::Create(const QByteArray& blob) {
  if (blob.isEmpty()) return {};
  DuzTideIntervalPredictorPtr p(new DuzTideIntervalPredictor(blob));
  p->m_self = p;
  return p;
}

DuzTideIntervalPredictorPtr DuzTideIntervalPredictor::Create(const QByteArray& blob, DuzDateTime dateTime,
                                                             DuzTimeSpan before, DuzTimeSpan after) {
  if (blob.isEmpty()) return {};
  DuzTideIntervalPredictorPtr p(new DuzTideIntervalPredictor(blob, dateTime, before, after));
  p->m_self = p;
  return p;
}

void DuzTideIntervalPredictor::ReadHeader(const QByteArray& blob) {
  m_header = DuzTidePredictionHeaderStruct(blob, sizeof(DuzTidePredictionHeaderStruct));
  m_firstPredictionDateTime = m_header.StartDateTime.ToDuzDateTime();
  m_firstPredictionHeight = m_header.StartHeight.ToDuzHeight();
  m_interval = m_header.Interval.ToDuzTimeSpan();
  m_heightFactor = m_header.HeightFactor;
  m_mllwDatumOffset = m_header.MllwDatumOffset.ToDuzHeight();
  if (m_header.Encoding != DuzTideEncoding_Interval001) throw DuzException("can't understand encoding");
  // Samples a step of no time apart (or going back) place no time on a
  // sample; the series is unusable and the station does without it.
  if (m_interval.Milliseconds() <= 0) throw DuzTideCurrentException("Error reading tide prediction header struct.");
}

DuzTideIntervalPredictor::DuzTideIntervalPredictor(const QByteArray& blob) {
  ReadHeader(blob);
  decodeInterval001(blob);
}

DuzTideIntervalPredictor::DuzTideIntervalPredictor(const QByteArray& blob, DuzDateTime dateTime, DuzTimeSpan before,
                                                   DuzTimeSpan after) {
  ReadHeader(blob);
  const DuzDateTime start = dateTime - before;
  const DuzDateTime end = dateTime + after;
  if (start < 0 || start < m_firstPredictionDateTime) {
    decodeInterval001(blob);
  } else {
    const Int64 n = ClampedDifference(end.MSecsSinceEpoch(), m_firstPredictionDateTime.MSecsSinceEpoch()) /
                    m_interval.Milliseconds();
    if (n < std::numeric_limits<Int64>::max() - 2 && n + 2 < 1) {
      decodeInterval001(blob);
    } else {
      decodeInterval001(blob, n > std::numeric_limits<Int64>::max() - 2 ? n : n + 2);
    }
  }

  const DuzTideIntervalPrediction p = GetFirstAfter(start);
  if (!p.m_isValid || p.m_dateTime > end) {
    m_empty = true;
    m_deltaData.clear();
    SetCount(0);
    m_previousPrediction = {};
    m_previousPredictionIndex = -1;
    return;
  }
  // A first sample at or after the window start that is sample 0 has no
  // sample before it in the series: the series stays as it is, aligned.
  if (m_previousPredictionIndex < 2) return;
  GetPrevious();
  const Int32 index = m_previousPredictionIndex;
  m_firstPredictionDateTime = m_previousPrediction.m_dateTime;
  m_firstPredictionHeight = m_previousPrediction.m_height;
  m_mllwDatumOffset = DuzHeight();  // the height already holds it
  // Byte 0 of what is kept is the step into the new sample 0.
  m_deltaData = m_deltaData.mid(index - 1);
  SetCount(static_cast<Int32>(m_deltaData.size()));
  m_previousPredictionIndex = 1;  // standing on the new sample 0
}

void DuzTideIntervalPredictor::SetCount(Int32 count) {
  m_predictionCount = count;
  m_lastPredictionDateTime =
      m_firstPredictionDateTime + DuzTideMath::Product64(static_cast<Int64>(count), m_interval.Milliseconds());
}

void DuzTideIntervalPredictor::decodeInterval001(const QByteArray& blob) {
  m_deltaData = DuzTidePayload(blob, m_header.HeaderSize, m_header.Flags);
  SetCount(static_cast<Int32>(std::min<qsizetype>(m_deltaData.size(), std::numeric_limits<Int32>::max())));
}

void DuzTideIntervalPredictor::decodeInterval001(const QByteArray& blob, Int64 readLimit) {
  // The limit counts bytes of the expanded payload, which may outgrow the blob.
  const qsizetype limit = static_cast<qsizetype>(std::max<Int64>(readLimit, 0));
  if ((m_header.Flags & DuzTidePredictionsFlags_qCompressed) != 0) {
    m_deltaData = DuzTidePayload(blob, m_header.HeaderSize, m_header.Flags).left(limit);
  } else if (m_header.HeaderSize < blob.size()) {
    m_deltaData = blob.mid(m_header.HeaderSize, limit);
  } else {
    m_deltaData.clear();
  }
  SetCount(static_cast<Int32>(std::min<qsizetype>(m_deltaData.size(), std::numeric_limits<Int32>::max())));
}

DuzHeight DuzTideIntervalPredictor::deltaAt(Int32 index) const {
  const auto d = static_cast<sbyte>(m_deltaData.at(index));
  return DuzHeight(DuzTideMath::Product32(m_heightFactor, d));
}

DuzTideIntervalPrediction DuzTideIntervalPredictor::GetFirst() {
  if (m_empty) return {};
  DuzTideIntervalPrediction p;
  p.m_isValid = true;
  p.m_dateTime = m_firstPredictionDateTime;
  p.m_height = m_mllwDatumOffset.IsValid() ? m_firstPredictionHeight + m_mllwDatumOffset : m_firstPredictionHeight;
  m_previousPrediction = p;
  m_previousPredictionIndex = 1;
  return p;
}

DuzTideIntervalPrediction DuzTideIntervalPredictor::GetNext() {
  const Int32 i = m_previousPredictionIndex;
  if (i < 0 || i >= m_predictionCount - 1) return {};
  m_previousPrediction.m_dateTime = m_previousPrediction.m_dateTime + m_interval;
  m_previousPrediction.m_height = m_previousPrediction.m_height + deltaAt(i);
  m_previousPrediction.m_isValid = true;
  m_previousPredictionIndex = i + 1;
  return m_previousPrediction;
}

DuzTideIntervalPrediction DuzTideIntervalPredictor::GetPrevious() {
  const Int32 i = m_previousPredictionIndex;
  // Stepping back applies byte i - 1, which a header-only blob lacks.
  if (i <= 0 || i - 1 >= m_predictionCount) return {};
  m_previousPredictionIndex = i - 1;
  m_previousPrediction.m_dateTime = m_previousPrediction.m_dateTime - m_interval;
  m_previousPrediction.m_height = m_previousPrediction.m_height - deltaAt(i - 1);
  m_previousPrediction.m_isValid = true;
  return m_previousPrediction;
}

DuzTideIntervalPrediction DuzTideIntervalPredictor::GetFirstAfter(DuzDateTime when) {
  if (m_empty) return {};
  // The number of intervals from sample 0 to `when`, rounded up; figures
  // beyond 64 bits are held at its ends rather than wrapped.
  const Int64 span = m_interval.Milliseconds();
  const Int64 d = ClampedDifference(when.MSecsSinceEpoch(), m_firstPredictionDateTime.MSecsSinceEpoch());
  const Int64 numerator = d > std::numeric_limits<Int64>::max() - (span - 1) ? std::numeric_limits<Int64>::max()
                                                                               : d + (span - 1);
  const Int64 q = numerator / span;
  if (q >= static_cast<Int64>(m_predictionCount) - 1) {
    m_previousPredictionIndex = m_predictionCount;
    return {};
  }
  // Sample 0 for any time more than an interval before it (q + 1 <= 0,
  // compared before it is narrowed to the sample count's width).
  const Int32 limit = q + 1 > 0 ? static_cast<Int32>(q + 1) : (m_predictionCount > 0 ? 1 : m_predictionCount);
  DuzTideIntervalPrediction p = GetFirst();
  for (Int32 k = 1; k < limit; ++k) {
    p.m_dateTime = p.m_dateTime + m_interval;
    p.m_height = p.m_height + deltaAt(k);
  }
  p.m_isValid = true;
  m_previousPrediction = p;
  m_previousPredictionIndex = limit;
  return p;
}

}  // namespace DuzLib

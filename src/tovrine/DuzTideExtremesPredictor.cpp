/*
 * Decodes a blob of high and low waters and walks them one at a time. A record holds only the
 * steps from the extreme before it, so a position is reached by applying records in turn to a
 * stored extreme, starting from the header's extreme 0. The walking methods share that stored
 * extreme and the index of the next record to apply, so GetFirst or GetFirstAfter has to run
 * before GetNext or GetPrevious answers anything.
 */
#include "tovrine/DuzTideExtremesPredictor.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {
constexpr int kRecordSize = sizeof(DuzTideExtremes001Prediction);
}  // namespace

DuzTideExtremesPredictorPtr DuzTideExtremesPredictor::Create(const QByteArray& blob) {
  if (blob.isEmpty()) return {};
  DuzTideExtremesPredictorPtr p(new DuzTideExtremesPredictor(blob));
  p->m_self = p;
  return p;
}

DuzTideExtremesPredictor::DuzTideExtremesPredictor(const QByteArray& rawData) {
  m_header = DuzTidePredictionHeaderStruct(rawData, sizeof(DuzTidePredictionHeaderStruct));
  m_firstPredictionDateTime = m_header.StartDateTime.ToDuzDateTime();
  m_firstPredictionHeight = m_header.StartHeight.ToDuzHeight();
  m_intervalFactor = m_header.IntervalFactor;
  m_heightFactor = m_header.HeightFactor;
  m_mllwDatumOffset = m_header.MllwDatumOffset.ToDuzHeight();
  if (m_header.Encoding != DuzTideEncoding_Extremes001) throw DuzException("can't understand encoding");
  decodeExtremes001(rawData);
}

void DuzTideExtremesPredictor::decodeExtremes001(const QByteArray& rawData) {
  m_extremeData = DuzTidePayload(rawData, m_header.HeaderSize, m_header.Flags);
  // The integer division drops an incomplete record at the end of the payload.
  m_predictionCount = static_cast<Int32>(m_extremeData.size() / kRecordSize);
}

// Going back subtracts what going forward with the same record added. The index is not checked
// here; callers keep it within 0 to m_predictionCount - 1.
void DuzTideExtremesPredictor::Apply(Int32 index, int direction) {
  DuzTideExtremes001Prediction r;
  r.Read(m_extremeData, index);
  // The product wraps at 32 bits before it is widened for the time.
  const Int64 step = DuzTideMath::Product32(r.Interval, m_intervalFactor);
  const Int32 rise = DuzTideMath::Product32(r.HeightDelta, m_heightFactor);
  DuzTideExtremesPrediction& p = m_previousPrediction;
  if (direction > 0) {
    p.m_dateTime = p.m_dateTime + step;
    p.m_height = p.m_height + rise;
  } else {
    p.m_dateTime = p.m_dateTime - step;
    p.m_height = p.m_height - rise;
  }
  p.m_isHigh = !p.m_isHigh;
  p.m_isValid = true;
}

DuzDateTime DuzTideExtremesPredictor::LastPredictionDateTime() {
  if (!m_lastPredictionCalculated) {
    DuzDateTime t = m_firstPredictionDateTime;
    // Record 0 leads into extreme 0, whose time the header gives, so the sum starts at record 1.
    // It runs on a local time and leaves the walk where it stands.
    for (Int32 i = 1; i < m_predictionCount; ++i) {
      DuzTideExtremes001Prediction r;
      r.Read(m_extremeData, i);
      t = t + static_cast<Int64>(DuzTideMath::Product32(r.Interval, m_intervalFactor));
    }
    m_lastPredictionDateTime = t;
    m_lastPredictionCalculated = true;
  }
  return m_lastPredictionDateTime;
}

DuzTideExtremesPrediction DuzTideExtremesPredictor::GetFirst() {
  DuzTideExtremesPrediction p;
  p.m_isValid = true;
  p.m_dateTime = m_firstPredictionDateTime;
  // The offset is added once, here; later extremes inherit it through the steps.
  p.m_height = m_mllwDatumOffset.IsValid() ? m_firstPredictionHeight + m_mllwDatumOffset : m_firstPredictionHeight;
  p.m_isHigh = (m_header.Flags & DuzTidePredictionsFlags_FirstHigh) != 0;
  m_previousPrediction = p;
  m_previousPredictionIndex = 1;
  return p;
}

DuzTideExtremesPrediction DuzTideExtremesPredictor::GetNext() {
  const Int32 i = m_previousPredictionIndex;
  if (i < 0 || i >= m_predictionCount) return {};
  Apply(i, +1);
  m_previousPredictionIndex = i + 1;
  return m_previousPrediction;
}

DuzTideExtremesPrediction DuzTideExtremesPredictor::GetPrevious() {
  const Int32 i = m_previousPredictionIndex;
  // Stepping back applies record i - 1, which a header-only blob lacks.
  if (i <= 0 || i - 1 >= m_predictionCount) return {};
  m_previousPredictionIndex = i - 1;
  // On extreme 2 the index is 3: record 2 is undone and the index becomes 2, as it must be on
  // extreme 1.
  Apply(i - 1, -1);
  return m_previousPrediction;
}

DuzTideExtremesPrediction DuzTideExtremesPredictor::GetFirstAfter(DuzDateTime when) {
  const DuzTideExtremesPrediction first = GetFirst();
  if (first.m_dateTime >= when) return m_predictionCount > 1 ? first : DuzTideExtremesPrediction();
  if (m_predictionCount <= 1) return {};
  for (;;) {
    const Int32 i = m_previousPredictionIndex;
    Apply(i, +1);
    m_previousPredictionIndex = i + 1;
    if (m_previousPrediction.m_dateTime >= when) {
      // With three records, reaching extreme 2 makes the index 3, so it is withheld here, although
      // GetNext from extreme 1 does answer it.
      return m_previousPredictionIndex < m_predictionCount ? m_previousPrediction : DuzTideExtremesPrediction();
    }
    if (m_previousPredictionIndex >= m_predictionCount) return {};
  }
}

}  // namespace DuzLib

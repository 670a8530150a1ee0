#include "tovrine/DuzMoonPhasePredictor.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

DuzMoonPhasePredictorPtr DuzMoonPhasePredictor::Create() {
  DuzMoonPhasePredictorPtr p(new DuzMoonPhasePredictor());
  p->m_self = p;
  return p;
}

bool DuzMoonPhasePredictor::CheckBlockId(DuzBlockId blockId) { return blockId == DuzBlockId_MoonPhaseTable; }

bool DuzMoonPhasePredictor::ProcessBlock(DuzBlockPtr block, Int64 /*offset*/, DuzFileSourcePtr /*fileSource*/) {
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  const DuzMoonSunEventsHeaderStruct header(DuzDevicePtr(buffer), sizeof(DuzMoonSunEventsHeaderStruct));
  if (header.Encoding != DuzTideEncoding_MoonPhase001) throw DuzException("can't understand encoding");
  m_header = header;
  m_firstPredictionDateTime = m_header.StartDateTime.ToDuzDateTime();
  m_positiveDeltaFactor = m_header.PositiveDeltaFactor.ToDuzTimeSpan();
  m_deltaFactor = m_header.DeltaFactor;
  decodeMoonPhase001(*buffer);
  // A walk begun on the series replaced must begin again.
  m_previousPrediction = {};
  m_previousPredictionIndex = -1;
  m_lastPredictionCalculated = false;
  return true;
}

void DuzMoonPhasePredictor::decodeMoonPhase001(QIODevice& buffer) {
  m_moonPhaseData = buffer.readAll();
  if ((m_header.Flags & DuzTidePredictionsFlags_qCompressed) != 0) m_moonPhaseData = DuzTideUncompress(m_moonPhaseData);
  m_predictionCount =
      static_cast<Int32>(m_moonPhaseData.size() / static_cast<qsizetype>(sizeof(DuzMoonPhase001Prediction)));
}

DuzDateTime DuzMoonPhasePredictor::LastPredictionDateTime() {
  if (!m_lastPredictionCalculated) {
    m_lastPredictionDateTime = DuzMoonSunSeries::Last(m_moonPhaseData, m_predictionCount, m_firstPredictionDateTime,
                                                      m_deltaFactor, m_positiveDeltaFactor, false);
    m_lastPredictionCalculated = true;
  }
  return m_lastPredictionDateTime;
}

DuzMoonSunPrediction DuzMoonPhasePredictor::GetFirst() {
  const UInt32 flags = m_header.Flags;
  DuzMoonSunEventFlags kind = DuzMoonSunEventFlags_None;
  if ((flags & DuzTidePredictionsFlags_FirstNew) != 0) {
    kind = DuzMoonSunEventFlags_New;
  } else if ((flags & DuzTidePredictionsFlags_FirstFirstQuarter) != 0) {
    kind = DuzMoonSunEventFlags_FirstQuarter;
  } else if ((flags & DuzTidePredictionsFlags_FirstFull) != 0) {
    kind = DuzMoonSunEventFlags_Full;
  } else if ((flags & DuzTidePredictionsFlags_FirstThirdQuarter) != 0) {
    kind = DuzMoonSunEventFlags_ThirdQuarter;
  } else {
    throw DuzException("no first phase for moon?");
  }
  m_cumulativeInterval = DuzTimeSpan(0);
  m_previousPrediction.m_isValid = true;
  m_previousPrediction.m_dateTime = m_firstPredictionDateTime;
  m_previousPrediction.m_flags = kind;
  m_previousPredictionIndex = 0;
  return m_previousPrediction;
}

DuzMoonSunPrediction DuzMoonPhasePredictor::GetNext() {
  const Int32 i = m_previousPredictionIndex;
  if (i < 0 || i >= m_predictionCount) {
    m_previousPrediction = {};
    return m_previousPrediction;
  }
  DuzMoonSunEventFlags next = DuzMoonSunEventFlags_None;
  switch (m_previousPrediction.m_flags) {
    case DuzMoonSunEventFlags_New: next = DuzMoonSunEventFlags_FirstQuarter; break;
    case DuzMoonSunEventFlags_FirstQuarter: next = DuzMoonSunEventFlags_Full; break;
    case DuzMoonSunEventFlags_Full: next = DuzMoonSunEventFlags_ThirdQuarter; break;
    case DuzMoonSunEventFlags_ThirdQuarter: next = DuzMoonSunEventFlags_New; break;
    default: throw DuzException("can't figure out next moon phase");
  }
  DuzMoonPhase001Prediction r;
  r.Read(m_moonPhaseData, i);
  m_previousPrediction.m_dateTime = DuzMoonSunSeries::Next(m_previousPrediction.m_dateTime, m_cumulativeInterval,
                                                           r.Interval, m_deltaFactor, m_positiveDeltaFactor, false);
  m_previousPrediction.m_flags = next;
  m_previousPrediction.m_isValid = true;
  m_previousPredictionIndex = i + 1;
  return m_previousPrediction;
}

DuzMoonSunPrediction DuzMoonPhasePredictor::GetFirstAfter(DuzDateTime when) {
  GetFirst();
  while (m_previousPrediction.m_isValid && m_previousPrediction.m_dateTime < when) GetNext();
  return m_previousPrediction;
}

}  // namespace DuzLib

#include "tovrine/DuzMoonSunPredictor.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

namespace DuzMoonSunSeries {

namespace {
constexpr Int64 kDay = 86400000;
constexpr Int64 kNoonNextDay = 129600000;  // 36 h after a day's 00:00 UTC
}  // namespace

DuzDateTime Next(DuzDateTime current, DuzTimeSpan& running, UInt16 interval, Int32 deltaFactor,
                 DuzTimeSpan positiveDeltaFactor, bool riseSet) {
  if (riseSet && interval == kNoEventDay) {
    const Int64 t = current.MSecsSinceEpoch();
    const Int64 day = t / kDay - (t % kDay < 0 ? 1 : 0);  // the UTC date, also before 1970
    const DuzDateTime noon(DuzTideMath::Add64(DuzTideMath::Product64(day, kDay), kNoonNextDay));
    running = noon - current;
    return noon;
  }
  const Int64 step = DuzTideMath::Product32(deltaFactor, interval);
  running = running + DuzTimeSpan(step) - positiveDeltaFactor;
  return current + running;
}

DuzDateTime Last(const QByteArray& records, Int32 count, DuzDateTime first, Int32 deltaFactor,
                 DuzTimeSpan positiveDeltaFactor, bool riseSet) {
  DuzTimeSpan running(0);
  DuzDateTime t = first;
  for (Int32 i = 0; i < count; ++i) {
    DuzMoonSun001Prediction r;
    r.Read(records, i);
    t = Next(t, running, r.Interval, deltaFactor, positiveDeltaFactor, riseSet);
  }
  return t;
}

}  // namespace DuzMoonSunSeries

DuzMoonSunPredictorPtr DuzMoonSunPredictor::Create(const QByteArray& blob) {
  if (blob.isEmpty()) return {};
  DuzMoonSunPredictorPtr p(new DuzMoonSunPredictor(blob));
  p->m_self = p;
  return p;
}

DuzMoonSunPredictor::DuzMoonSunPredictor(const QByteArray& blob) {
  m_header = DuzMoonSunEventsHeaderStruct(blob, sizeof(DuzMoonSunEventsHeaderStruct));
  m_firstPredictionDateTime = m_header.StartDateTime.ToDuzDateTime();
  m_positiveDeltaFactor = m_header.PositiveDeltaFactor.ToDuzTimeSpan();
  m_deltaFactor = m_header.DeltaFactor;
  if (m_header.Encoding != DuzTideEncoding_RiseSet001) throw DuzException("can't understand encoding");
  decodeRiseSet001(blob);
}

void DuzMoonSunPredictor::decodeRiseSet001(const QByteArray& blob) {
  m_sunData = DuzTidePayload(blob, m_header.HeaderSize, m_header.Flags);
  m_predictionCount = static_cast<Int32>(m_sunData.size() / static_cast<qsizetype>(sizeof(DuzMoonSun001Prediction)));
}

DuzDateTime DuzMoonSunPredictor::LastPredictionDateTime() {
  if (!m_lastPredictionCalculated) {
    m_lastPredictionDateTime = DuzMoonSunSeries::Last(m_sunData, m_predictionCount, m_firstPredictionDateTime,
                                                      m_deltaFactor, m_positiveDeltaFactor, true);
    m_lastPredictionCalculated = true;
  }
  return m_lastPredictionDateTime;
}

DuzMoonSunPrediction DuzMoonSunPredictor::GetFirst() {
  const UInt32 flags = m_header.Flags;
  DuzMoonSunEventFlags kind = DuzMoonSunEventFlags_None;
  if ((flags & DuzTidePredictionsFlags_FirstRise) != 0) {
    kind = DuzMoonSunEventFlags_Rise;
  } else if ((flags & DuzTidePredictionsFlags_FirstSet) != 0) {
    kind = DuzMoonSunEventFlags_Set;
  } else if ((flags & DuzTidePredictionsFlags_FirstUp) != 0) {
    kind = DuzMoonSunEventFlags_AlwaysUp;
  } else if ((flags & DuzTidePredictionsFlags_FirstDown) != 0) {
    kind = DuzMoonSunEventFlags_AlwaysDown;
  } else {
    throw DuzException("no first flag for sun?");
  }
  m_cumulativeInterval = DuzTimeSpan(0);
  m_previousPrediction.m_isValid = true;
  m_previousPrediction.m_dateTime = m_firstPredictionDateTime;
  m_previousPrediction.m_flags = kind;
  m_previousPredictionIndex = 0;
  return m_previousPrediction;
}

DuzMoonSunPrediction DuzMoonSunPredictor::GetNext() {
  const Int32 i = m_previousPredictionIndex;
  if (i < 0 || i >= m_predictionCount) {
    m_previousPrediction = {};
    return m_previousPrediction;
  }
  DuzMoonSun001Prediction r;
  r.Read(m_sunData, i);
  const bool up = (m_previousPrediction.m_flags & (DuzMoonSunEventFlags_Rise | DuzMoonSunEventFlags_AlwaysUp)) != 0;
  m_previousPrediction.m_dateTime = DuzMoonSunSeries::Next(m_previousPrediction.m_dateTime, m_cumulativeInterval,
                                                           r.Interval, m_deltaFactor, m_positiveDeltaFactor, true);
  if (r.Interval == DuzMoonSunSeries::kNoEventDay) {
    m_previousPrediction.m_flags = up ? DuzMoonSunEventFlags_AlwaysUp : DuzMoonSunEventFlags_AlwaysDown;
  } else {
    m_previousPrediction.m_flags = up ? DuzMoonSunEventFlags_Set : DuzMoonSunEventFlags_Rise;
  }
  m_previousPrediction.m_isValid = true;
  m_previousPredictionIndex = i + 1;
  return m_previousPrediction;
}

DuzMoonSunPrediction DuzMoonSunPredictor::GetFirstAfter(DuzDateTime when) {
  GetFirst();
  while (m_previousPrediction.m_isValid && m_previousPrediction.m_dateTime < when) GetNext();
  return m_previousPrediction;
}

}  // namespace DuzLib

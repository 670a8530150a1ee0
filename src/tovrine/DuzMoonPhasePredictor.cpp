/*
 * Decodes a block of moon phases and walks through them one at a time. ProcessBlock keeps the
 * header's start time and delta terms and unpacks the records; GetFirst then stands on event 0 and
 * GetNext moves on by one record. DuzMoonSunSeries works out the times, and the phase is added
 * here. The position lives in members that GetFirst, GetNext and GetFirstAfter share, so two
 * interleaved walks on one predictor disturb each other.
 */
#include "tovrine/DuzMoonPhasePredictor.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {

// The earlier row wins when several flags are set: new and full together start at New.
constexpr DuzMoonSunSeries::FirstKinds kFirstPhase{{
    {DuzTidePredictionsFlags_FirstNew, DuzMoonSunEventFlags_New},
    {DuzTidePredictionsFlags_FirstFirstQuarter, DuzMoonSunEventFlags_FirstQuarter},
    {DuzTidePredictionsFlags_FirstFull, DuzMoonSunEventFlags_Full},
    {DuzTidePredictionsFlags_FirstThirdQuarter, DuzMoonSunEventFlags_ThirdQuarter},
}};

}  // namespace

DuzMoonPhasePredictorPtr DuzMoonPhasePredictor::Create() {
  DuzMoonPhasePredictorPtr p(new DuzMoonPhasePredictor());
  // A weak pointer, so the object does not keep itself alive.
  p->m_self = p;
  return p;
}

bool DuzMoonPhasePredictor::CheckBlockId(DuzBlockId blockId) { return blockId == DuzBlockId_MoonPhaseTable; }

bool DuzMoonPhasePredictor::ProcessBlock(DuzBlockPtr block, Int64 /*offset*/, DuzFileSourcePtr /*fileSource*/) {
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  // Reading the header leaves the buffer behind it, where decodeMoonPhase001 takes up the rest.
  const DuzMoonSunEventsHeaderStruct header(DuzDevicePtr(buffer), sizeof(DuzMoonSunEventsHeaderStruct));
  if (header.Encoding != DuzTideEncoding_MoonPhase001) throw DuzException("can't understand encoding");
  m_header = header;
  m_firstPredictionDateTime = m_header.StartDateTime.ToDuzDateTime();
  m_positiveDeltaFactor = m_header.PositiveDeltaFactor.ToDuzTimeSpan();
  m_deltaFactor = m_header.DeltaFactor;
  decodeMoonPhase001(*buffer);
  // A walk begun on the series replaced must begin again.
  m_previousPrediction = {};
  // At -1 GetNext answers the invalid prediction until GetFirst has run. The cached last time goes
  // too, as it came from the old records.
  m_previousPredictionIndex = -1;
  m_lastPredictionCalculated = false;
  return true;
}

void DuzMoonPhasePredictor::decodeMoonPhase001(QIODevice& buffer) {
  m_moonPhaseData = buffer.readAll();
  if ((m_header.Flags & DuzTidePredictionsFlags_qCompressed) != 0) m_moonPhaseData = DuzTideUncompress(m_moonPhaseData);
  // Counted on the unpacked bytes; the division drops an incomplete record at the end. Event 0 is
  // not counted, so 24 records make 25 events.
  m_predictionCount =
      static_cast<Int32>(m_moonPhaseData.size() / static_cast<qsizetype>(sizeof(DuzMoonPhase001Prediction)));
}

DuzDateTime DuzMoonPhasePredictor::LastPredictionDateTime() {
  // Finding the last time runs through the whole series, so it is done once per block taken in.
  if (!m_lastPredictionCalculated) {
    m_lastPredictionDateTime = DuzMoonSunSeries::Last(m_moonPhaseData, m_predictionCount, m_firstPredictionDateTime,
                                                      m_deltaFactor, m_positiveDeltaFactor, false);
    m_lastPredictionCalculated = true;
  }
  return m_lastPredictionDateTime;
}

DuzMoonSunPrediction DuzMoonPhasePredictor::GetFirst() {
  if (!DuzMoonSunSeries::Begin({m_previousPrediction, m_cumulativeInterval, m_previousPredictionIndex}, m_header.Flags,
                               kFirstPhase, m_firstPredictionDateTime)) {
    throw DuzException("no first phase for moon?");
  }
  return m_previousPrediction;
}

DuzMoonSunPrediction DuzMoonPhasePredictor::GetNext() {
  const DuzMoonSunEventFlags from = m_previousPrediction.m_flags;
  UInt16 interval = 0;
  // The false makes 0xFFFF an ordinary interval, since phases know no day without an event.
  if (DuzMoonSunSeries::Step({m_previousPrediction, m_cumulativeInterval, m_previousPredictionIndex}, m_moonPhaseData,
                             m_predictionCount, m_deltaFactor, m_positiveDeltaFactor, false, interval)) {
    // Runs only when a record was left to step over; past the end the prediction stays invalid,
    // without a phase.
    switch (from) {
      case DuzMoonSunEventFlags_New: m_previousPrediction.m_flags = DuzMoonSunEventFlags_FirstQuarter; break;
      case DuzMoonSunEventFlags_FirstQuarter: m_previousPrediction.m_flags = DuzMoonSunEventFlags_Full; break;
      case DuzMoonSunEventFlags_Full: m_previousPrediction.m_flags = DuzMoonSunEventFlags_ThirdQuarter; break;
      case DuzMoonSunEventFlags_ThirdQuarter: m_previousPrediction.m_flags = DuzMoonSunEventFlags_New; break;
      default: throw DuzException("can't figure out next moon phase");
    }
  }
  return m_previousPrediction;
}

// Starts again from event 0 on each call and so moves the shared position. When no event reaches
// `when`, the walk runs off the end and the answer is invalid.
DuzMoonSunPrediction DuzMoonPhasePredictor::GetFirstAfter(DuzDateTime when) {
  GetFirst();
  while (m_previousPrediction.m_isValid && m_previousPrediction.m_dateTime < when) GetNext();
  return m_previousPrediction;
}

}  // namespace DuzLib

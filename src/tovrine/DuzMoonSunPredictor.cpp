/*
 * Turns series of interval records into event times, for the moon phases as well as the rise and
 * set events decoded here. Next works out a single step; Last repeats it over the records without
 * a walk, while Begin and Step move a Walk that refers to the predictor's own members. Step sets
 * time and validity, and the caller then sets the kind. A predictor needs GetFirst or
 * GetFirstAfter before GetNext, which answers an invalid prediction until then.
 */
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
    // Division rounds toward zero, so a negative remainder takes one more day off: t = -1 gives 0
    // - 1 = -1, while t = -86400000 gives -1 with no remainder and stays.
    const Int64 day = t / kDay - (t % kDay < 0 ? 1 : 0);  // the UTC date, also before 1970
    const DuzDateTime noon(DuzTideMath::Add64(DuzTideMath::Product64(day, kDay), kNoonNextDay));
    // The gap to noon becomes the interval the next record changes. From 18:00 it is 18 hours; a
    // second such day in a row makes it 24.
    running = noon - current;
    return noon;
  }
  // The record changes the interval, not the time. Subtracting positiveDeltaFactor lets an
  // unsigned record shorten it: with running 1000, factor 10 and 50 to subtract, record 7 gives
  // 1020 and record 3 gives 980.
  const Int64 step = DuzTideMath::Product32(deltaFactor, interval);
  running = running + DuzTimeSpan(step) - positiveDeltaFactor;
  return current + running;
}

// Starts from a zero interval as Begin does and steps through Next as Step does, so it agrees with
// a walk to the last event. Without records it is `first`.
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

// The const covers the references in the Walk, not the members behind them, which are written
// here.
bool Begin(const Walk& walk, UInt32 flags, const FirstKinds& kinds, DuzDateTime first) {
  for (const FirstKind& k : kinds) {
    if ((flags & k.flag) == 0) continue;
    // From zero, the first record has to bring the whole interval between events 0 and 1.
    walk.running = DuzTimeSpan(0);
    walk.at.m_isValid = true;
    walk.at.m_dateTime = first;
    walk.at.m_flags = k.kind;
    walk.index = 0;
    return true;
  }
  return false;
}

bool Step(const Walk& walk, const QByteArray& records, Int32 count, Int32 deltaFactor, DuzTimeSpan positiveDeltaFactor,
          bool riseSet, UInt16& interval) {
  const Int32 i = walk.index;
  // Record i leads from event i to event i + 1, so three records allow steps from 0, 1 and 2. The
  // index stays put on failure, and further calls fail as well.
  if (i < 0 || i >= count) {
    walk.at = {};
    return false;
  }
  DuzMoonSun001Prediction r;
  r.Read(records, i);
  interval = r.Interval;
  walk.at.m_dateTime = Next(walk.at.m_dateTime, walk.running, interval, deltaFactor, positiveDeltaFactor, riseSet);
  walk.at.m_isValid = true;
  walk.index = i + 1;
  return true;
}

}  // namespace DuzMoonSunSeries

namespace {

// Tested from the top, so a rise flag wins over the others.
constexpr DuzMoonSunSeries::FirstKinds kFirstRiseSet{{
    {DuzTidePredictionsFlags_FirstRise, DuzMoonSunEventFlags_Rise},
    {DuzTidePredictionsFlags_FirstSet, DuzMoonSunEventFlags_Set},
    {DuzTidePredictionsFlags_FirstUp, DuzMoonSunEventFlags_AlwaysUp},
    {DuzTidePredictionsFlags_FirstDown, DuzMoonSunEventFlags_AlwaysDown},
}};

}  // namespace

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
  // Needs m_header filled in first: its size and flags are passed on to get the records.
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
  if (!DuzMoonSunSeries::Begin({m_previousPrediction, m_cumulativeInterval, m_previousPredictionIndex}, m_header.Flags,
                               kFirstRiseSet, m_firstPredictionDateTime)) {
    throw DuzException("no first flag for sun?");
  }
  return m_previousPrediction;
}

DuzMoonSunPrediction DuzMoonSunPredictor::GetNext() {
  // Whether the body is up after the event being left, which decides what can follow.
  const bool up = (m_previousPrediction.m_flags & (DuzMoonSunEventFlags_Rise | DuzMoonSunEventFlags_AlwaysUp)) != 0;
  UInt16 interval = 0;
  if (DuzMoonSunSeries::Step({m_previousPrediction, m_cumulativeInterval, m_previousPredictionIndex}, m_sunData,
                             m_predictionCount, m_deltaFactor, m_positiveDeltaFactor, true, interval)) {
    // After Rise, a record 0xFFFF gives AlwaysUp, another one AlwaysUp again, and an ordinary
    // record then gives Set.
    if (interval == DuzMoonSunSeries::kNoEventDay) {
      m_previousPrediction.m_flags = up ? DuzMoonSunEventFlags_AlwaysUp : DuzMoonSunEventFlags_AlwaysDown;
    } else {
      m_previousPrediction.m_flags = up ? DuzMoonSunEventFlags_Set : DuzMoonSunEventFlags_Rise;
    }
  }
  return m_previousPrediction;
}

// Begins again at event 0 each time, dropping the position of a walk under way; a time after the
// last event gives an invalid prediction.
DuzMoonSunPrediction DuzMoonSunPredictor::GetFirstAfter(DuzDateTime when) {
  GetFirst();
  while (m_previousPrediction.m_isValid && m_previousPrediction.m_dateTime < when) GetNext();
  return m_previousPrediction;
}

}  // namespace DuzLib

// A station's sunrise and sunset, or moonrise and moonset (RiseSet001): event
// 0 from the header, then one record per event that changes the running
// interval between events. A record of 0xFFFF is a day without the event:
// the next one lies at 12:00 UTC of the following day, always up or always
// down.
#pragma once

#include "tovrine/DuzTidePrediction.h"
#include "tovrine/DuzTideStructs.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QWeakPointer>

#include <array>

namespace DuzLib {

enum DuzMoonSunEventFlags {
  DuzMoonSunEventFlags_None = 0,
  DuzMoonSunEventFlags_Set = 1,
  DuzMoonSunEventFlags_Rise = 2,
  DuzMoonSunEventFlags_AlwaysUp = 4,
  DuzMoonSunEventFlags_AlwaysDown = 8,
  DuzMoonSunEventFlags_New = 16,
  DuzMoonSunEventFlags_FirstQuarter = 32,
  DuzMoonSunEventFlags_Full = 64,
  DuzMoonSunEventFlags_ThirdQuarter = 128,
};

class DuzMoonSunPrediction : public DuzTidePrediction {
 public:
  DuzMoonSunPrediction() = default;
  DuzMoonSunPrediction(const DuzMoonSunPrediction&) = default;
  DuzMoonSunPrediction& operator=(const DuzMoonSunPrediction&) = default;
  DuzDateTime GetDateTime() const override { return m_dateTime; }

  bool m_isValid = false;
  DuzDateTime m_dateTime;
  DuzMoonSunEventFlags m_flags = DuzMoonSunEventFlags_None;
};

// The time rules both event series share.
namespace DuzMoonSunSeries {

// 0xFFFF in a rise and set series: no event that day.
inline constexpr UInt16 kNoEventDay = 0xFFFF;

// The time of the event after the one at `current` that record `interval`
// leads to; `running` is the interval between events, updated.
DuzDateTime Next(DuzDateTime current, DuzTimeSpan& running, UInt16 interval, Int32 deltaFactor,
                 DuzTimeSpan positiveDeltaFactor, bool riseSet);

// The time of the last event of `count` records from event 0 at `first`.
DuzDateTime Last(const QByteArray& records, Int32 count, DuzDateTime first, Int32 deltaFactor,
                 DuzTimeSpan positiveDeltaFactor, bool riseSet);

// Which header flag names which kind of event 0, in the order they are tested.
struct FirstKind {
  UInt32 flag;
  DuzMoonSunEventFlags kind;
};
using FirstKinds = std::array<FirstKind, 4>;

// The walking position of either series, over its predictor's members.
struct Walk {
  DuzMoonSunPrediction& at;  // the event handed out last
  DuzTimeSpan& running;      // the interval between it and the one before
  Int32& index;              // its number; -1 before the walk begins
};

// Stands the walk on event 0, of the kind the first of `kinds` set in
// `flags` names; false, and nothing changed, when none is set.
bool Begin(const Walk& walk, UInt32 flags, const FirstKinds& kinds, DuzDateTime first);

// Moves the walk to the next event's time by its record (left in
// `interval`); the kind is the caller's. Past the end (or before the walk
// begins) the invalid prediction is stored and false answered.
bool Step(const Walk& walk, const QByteArray& records, Int32 count, Int32 deltaFactor, DuzTimeSpan positiveDeltaFactor,
          bool riseSet, UInt16& interval);

}  // namespace DuzMoonSunSeries

class DuzMoonSunPredictor;
using DuzMoonSunPredictorPtr = QSharedPointer<DuzMoonSunPredictor>;

class DuzMoonSunPredictor : public DuzTidePredictor {
 public:
  // Null for an empty blob. Throw DuzTideCurrentException "Error reading
  // sun/moon header struct." for a blob shorter than 32 bytes and
  // DuzException "can't understand encoding" for any encoding but RiseSet001.
  static DuzMoonSunPredictorPtr Create(const QByteArray& blob);

  DuzMoonSunPredictor() = default;
  explicit DuzMoonSunPredictor(const QByteArray& blob);

  DuzDateTime FirstPredictionDateTime() override { return m_firstPredictionDateTime; }
  DuzDateTime LastPredictionDateTime() override;
  Int32 PredictionCount() override { return m_predictionCount; }

  // Event 0 of the kind the header's first flag names; throws DuzException
  // "no first flag for sun?" without one.
  DuzMoonSunPrediction GetFirst();
  // The first event at or after `when` (event 0 for an earlier time).
  DuzMoonSunPrediction GetFirstAfter(DuzDateTime when);
  DuzMoonSunPrediction GetNext();

  const DuzMoonSunEventsHeaderStruct& Header() const { return m_header; }

 private:
  void decodeRiseSet001(const QByteArray& blob);

  QWeakPointer<DuzMoonSunPredictor> m_self;
  DuzMoonSunEventsHeaderStruct m_header{};
  QByteArray m_sunData;
  Int32 m_predictionCount = 0;
  DuzDateTime m_firstPredictionDateTime;
  DuzTimeSpan m_positiveDeltaFactor{DuzTimeSpan::invalidValue};
  Int32 m_deltaFactor = 0;
  DuzTimeSpan m_cumulativeInterval{DuzTimeSpan::invalidValue};
  DuzMoonSunPrediction m_previousPrediction;
  // The current event's number; -1 until the walk begins.
  Int32 m_previousPredictionIndex = -1;
  DuzDateTime m_lastPredictionDateTime;
  bool m_lastPredictionCalculated = false;
};

}  // namespace DuzLib

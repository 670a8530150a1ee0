// The tidal current series of a station (Current001): a flood, slack or ebb
// event per record. The walk repairs the series as it goes: where the current
// turns from flood to ebb or back without a slack between, the slack is found
// by straight-line interpolation of the two speeds and inserted into the
// records, so every later walk sees it too.
#pragma once

#include "tovrine/DuzTidePrediction.h"
#include "tovrine/DuzTideStructs.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QWeakPointer>

namespace DuzLib {

enum DuzTideCurrentFlags {
  DuzTideCurrentFlags_None = 0,
  DuzTideCurrentFlags_Flood = 1,
  DuzTideCurrentFlags_Slack = 2,
  DuzTideCurrentFlags_Ebb = 4,
};

class DuzTideCurrentPrediction : public DuzTidePrediction {
 public:
  DuzTideCurrentPrediction() = default;
  DuzTideCurrentPrediction(const DuzTideCurrentPrediction&) = default;
  DuzTideCurrentPrediction& operator=(const DuzTideCurrentPrediction&) = default;
  DuzDateTime GetDateTime() const override { return m_dateTime; }

  bool m_isValid = false;
  DuzDateTime m_dateTime;
  byte m_speed = 0;     // absolute speed in record units, 0 for a slack
  float m_knots = 0;    // m_speed / SpeedFactor
  DuzTideCurrentFlags m_flags = DuzTideCurrentFlags_None;
};

class DuzTideCurrentPredictor;
using DuzTideCurrentPredictorPtr = QSharedPointer<DuzTideCurrentPredictor>;

class DuzTideCurrentPredictor : public DuzTidePredictor {
 public:
  // Null for an empty blob. Throw DuzTideCurrentException for a blob shorter
  // than its header and DuzException "can't understand encoding" for any
  // encoding but Current001.
  static DuzTideCurrentPredictorPtr Create(const QByteArray& blob);
  // The series cut to the window: from the last event at or before
  // dateTime - before to the first event after dateTime + after.
  static DuzTideCurrentPredictorPtr Create(const QByteArray& blob, DuzDateTime dateTime, DuzTimeSpan before,
                                           DuzTimeSpan after);

  DuzTideCurrentPredictor();
  explicit DuzTideCurrentPredictor(const QByteArray& blob);
  DuzTideCurrentPredictor(const QByteArray& blob, DuzDateTime dateTime, DuzTimeSpan before, DuzTimeSpan after);

  DuzDateTime FirstPredictionDateTime() override { return m_firstPredictionDateTime; }
  // Event 0's time plus the steps of records 1 to count - 1, once.
  DuzDateTime LastPredictionDateTime() override;
  Int32 PredictionCount() override { return m_predictionCount; }

  // A series without records answers the invalid prediction to all four.
  DuzTideCurrentPrediction GetFirst();
  DuzTideCurrentPrediction GetNext();
  DuzTideCurrentPrediction GetPrevious();
  // The first event later than `when` when walking forward; walking back,
  // the first at or after it (record 1 when the walk back reaches record 0).
  // Before event 0, or past the last event, the invalid prediction.
  DuzTideCurrentPrediction GetFirstAfter(DuzDateTime when);

  // EbbDirection for an ebb, FloodDirection for a flood, else 0xFFFF.
  UInt16 GetDirection(const DuzTideCurrentPrediction& prediction) const;

  const DuzCurrentPredictionHeaderStruct& Header() const { return m_header; }
  DuzDepth Depth() const { return m_depth; }

 private:
  void decodeCurrent001(const QByteArray& blob);
  DuzTideCurrentPrediction Decode(sbyte speed, DuzDateTime at) const;
  DuzTideCurrent001Prediction Record(Int32 index) const;
  void SetInterval(Int32 index, Int16 interval);
  void InsertSlack(Int32 index, Int16 interval);
  Int64 StepOf(Int16 interval) const;

  QWeakPointer<DuzTideCurrentPredictor> m_self;
  DuzCurrentPredictionHeaderStruct m_header{};
  QByteArray m_currentData;
  Int32 m_predictionCount = 0;
  DuzDateTime m_firstPredictionDateTime;
  sbyte m_firstPredictionSpeed = 0;
  DuzDepth m_depth;
  DuzDateTime m_lastPredictionDateTime;
  bool m_lastPredictionCalculated = false;
  DuzTideCurrentPrediction m_previousPrediction;
  Int32 m_previousPredictionIndex = 0;
};

}  // namespace DuzLib

// A station's tide heights at a fixed time step (Interval001): sample 0 from
// the header, then one signed height step per payload byte, optionally cut
// down to a time window.
#pragma once

#include "tovrine/DuzTidePrediction.h"
#include "tovrine/DuzTideStructs.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QWeakPointer>

namespace DuzLib {

class DuzTideIntervalPrediction : public DuzTidePrediction {
 public:
  DuzTideIntervalPrediction() = default;
  DuzTideIntervalPrediction(const DuzTideIntervalPrediction&) = default;
  DuzTideIntervalPrediction& operator=(const DuzTideIntervalPrediction&) = default;
  DuzDateTime GetDateTime() const override { return m_dateTime; }

  bool m_isValid = false;
  DuzDateTime m_dateTime;
  DuzHeight m_height;  // 0.1 mm
};

class DuzTideIntervalPredictor;
using DuzTideIntervalPredictorPtr = QSharedPointer<DuzTideIntervalPredictor>;

class DuzTideIntervalPredictor : public DuzTidePredictor {
 public:
  // Null for an empty blob. Throw DuzTideCurrentException "Error reading tide
  // prediction header struct." for a blob shorter than 48 bytes or a header
  // Interval of 0 ms or less, and DuzException "can't understand encoding"
  // for any encoding but Interval001.
  static DuzTideIntervalPredictorPtr Create(const QByteArray& blob);
  // The samples from the last one before dateTime - before to the last one
  // at or before dateTime + after. A window starting at or before sample 0
  // keeps sample 0 first; a window holding no sample leaves no samples.
  static DuzTideIntervalPredictorPtr Create(const QByteArray& blob, DuzDateTime dateTime, DuzTimeSpan before,
                                            DuzTimeSpan after);

  DuzTideIntervalPredictor() = default;
  explicit DuzTideIntervalPredictor(const QByteArray& blob);
  DuzTideIntervalPredictor(const QByteArray& blob, DuzDateTime dateTime, DuzTimeSpan before, DuzTimeSpan after);

  DuzDateTime FirstPredictionDateTime() override { return m_firstPredictionDateTime; }
  // Sample 0's time plus PredictionCount intervals.
  DuzDateTime LastPredictionDateTime() override { return m_lastPredictionDateTime; }
  Int32 PredictionCount() override { return m_predictionCount; }

  // Sample 0, whatever the count (the invalid prediction for a window that
  // held no sample).
  DuzTideIntervalPrediction GetFirst();
  // The first sample at or after `when`, sample 0 for any earlier time; the
  // forward walk reaches samples 0 to PredictionCount - 2.
  DuzTideIntervalPrediction GetFirstAfter(DuzDateTime when);
  DuzTideIntervalPrediction GetNext();
  // From sample 0 this steps back by payload byte 0, when there is one.
  DuzTideIntervalPrediction GetPrevious();

  // The height step of payload byte `index`.
  DuzHeight deltaAt(Int32 index) const;

  const DuzTidePredictionHeaderStruct& Header() const { return m_header; }
  DuzHeight MllwDatumOffset() const { return m_mllwDatumOffset; }

 private:
  void ReadHeader(const QByteArray& blob);
  void decodeInterval001(const QByteArray& blob);
  void decodeInterval001(const QByteArray& blob, Int64 readLimit);
  void SetCount(Int32 count);

  QWeakPointer<DuzTideIntervalPredictor> m_self;
  DuzTidePredictionHeaderStruct m_header{};
  QByteArray m_deltaData;
  Int32 m_predictionCount = 0;
  DuzHeight m_mllwDatumOffset;
  DuzDateTime m_firstPredictionDateTime;
  DuzDateTime m_lastPredictionDateTime;
  DuzHeight m_firstPredictionHeight;
  int m_heightFactor = 0;
  DuzTimeSpan m_interval{DuzTimeSpan::invalidValue};
  DuzTideIntervalPrediction m_previousPrediction;
  // k + 1 while on sample k; -1 until the walk begins.
  Int32 m_previousPredictionIndex = -1;
  // The window held no sample: every walk answers the invalid prediction.
  bool m_empty = false;
};

}  // namespace DuzLib

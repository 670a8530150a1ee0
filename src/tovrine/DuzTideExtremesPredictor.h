// The high and low waters of a station (Extremes001): extreme 0 from the
// header, then one time and height step per record, highs and lows taking
// turns.
#pragma once

#include "tovrine/DuzTidePrediction.h"
#include "tovrine/DuzTideStructs.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QWeakPointer>

namespace DuzLib {

class DuzTideExtremesPrediction : public DuzTidePrediction {
 public:
  DuzTideExtremesPrediction() = default;
  DuzTideExtremesPrediction(const DuzTideExtremesPrediction&) = default;
  DuzTideExtremesPrediction& operator=(const DuzTideExtremesPrediction&) = default;
  DuzDateTime GetDateTime() const override { return m_dateTime; }

  bool m_isValid = false;
  DuzDateTime m_dateTime;
  DuzHeight m_height;  // 0.1 mm
  bool m_isHigh = false;
};

class DuzTideExtremesPredictor;
using DuzTideExtremesPredictorPtr = QSharedPointer<DuzTideExtremesPredictor>;

class DuzTideExtremesPredictor : public DuzTidePredictor {
 public:
  // Null for an empty blob. Throw DuzTideCurrentException "Error reading tide
  // prediction header struct." for a blob shorter than 48 bytes and
  // DuzException "can't understand encoding" for any encoding but Extremes001.
  static DuzTideExtremesPredictorPtr Create(const QByteArray& blob);

  DuzTideExtremesPredictor() = default;
  explicit DuzTideExtremesPredictor(const QByteArray& rawData);

  DuzDateTime FirstPredictionDateTime() override { return m_firstPredictionDateTime; }
  DuzDateTime LastPredictionDateTime() override;
  Int32 PredictionCount() override { return m_predictionCount; }

  // Extreme 0, whatever the count.
  DuzTideExtremesPrediction GetFirst();
  // The first extreme at or after `when`, extreme 0 for an earlier time; the
  // last extreme is never answered (the invalid prediction instead).
  DuzTideExtremesPrediction GetFirstAfter(DuzDateTime when);
  DuzTideExtremesPrediction GetNext();
  // From extreme 0 this steps back by record 0 to an extreme before the
  // series, when there is a record 0.
  DuzTideExtremesPrediction GetPrevious();

  const DuzTidePredictionHeaderStruct& Header() const { return m_header; }

 private:
  void decodeExtremes001(const QByteArray& rawData);
  // Applies record i to the stored extreme, forward (+1) or back (-1).
  void Apply(Int32 index, int direction);

  QWeakPointer<DuzTideExtremesPredictor> m_self;
  DuzTidePredictionHeaderStruct m_header{};
  QByteArray m_extremeData;
  Int32 m_predictionCount = 0;
  Int32 m_heightFactor = 0;
  Int32 m_intervalFactor = 0;
  DuzHeight m_mllwDatumOffset;
  DuzDateTime m_firstPredictionDateTime;
  DuzHeight m_firstPredictionHeight;
  DuzDateTime m_lastPredictionDateTime;
  bool m_lastPredictionCalculated = false;
  DuzTideExtremesPrediction m_previousPrediction;
  // The record the next forward step applies: k + 1 while on extreme k (0 on
  // the extreme before the series); -1 until the walk begins, so that
  // neither step moves before it has.
  Int32 m_previousPredictionIndex = -1;
};

}  // namespace DuzLib

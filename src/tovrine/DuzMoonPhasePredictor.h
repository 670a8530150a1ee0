// The moon phases of a chart file (MoonPhase001, block 2307): event 0 from
// the header, then one record per phase that changes the running interval
// between phases; New, FirstQuarter, Full and ThirdQuarter take turns. The
// predictor is created empty and filled by the walk of the file's tide chain.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzMoonSunPredictor.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QWeakPointer>

namespace DuzLib {

class DuzMoonPhasePredictor;
using DuzMoonPhasePredictorPtr = QSharedPointer<DuzMoonPhasePredictor>;

class DuzMoonPhasePredictor : public DuzTidePredictor, public DuzBlockProcessorInterface {
 public:
  // Empty: no records, a header without flags.
  static DuzMoonPhasePredictorPtr Create();

  DuzMoonPhasePredictor() = default;

  DuzDateTime FirstPredictionDateTime() override { return m_firstPredictionDateTime; }
  DuzDateTime LastPredictionDateTime() override;
  Int32 PredictionCount() override { return m_predictionCount; }

  // True for block 2307 only.
  bool CheckBlockId(DuzBlockId blockId) override;
  // Takes the block's series in place of any before it; always true. Throws
  // DuzTideCurrentException "Error reading sun/moon header struct." for a
  // block shorter than 32 bytes and DuzException "can't understand encoding"
  // for any encoding but MoonPhase001 (the series held stays then).
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) override;

  // Event 0; throws DuzException "no first phase for moon?" when the header
  // names no first phase (as for a chart without block 2307).
  DuzMoonSunPrediction GetFirst();
  DuzMoonSunPrediction GetFirstAfter(DuzDateTime when);
  DuzMoonSunPrediction GetNext();

  const DuzMoonSunEventsHeaderStruct& Header() const { return m_header; }

 private:
  void decodeMoonPhase001(QIODevice& buffer);

  QWeakPointer<DuzMoonPhasePredictor> m_self;
  DuzMoonSunEventsHeaderStruct m_header{};
  QByteArray m_moonPhaseData;
  Int32 m_predictionCount = 0;
  DuzDateTime m_firstPredictionDateTime;
  DuzTimeSpan m_positiveDeltaFactor{DuzTimeSpan::invalidValue};
  Int32 m_deltaFactor = 0;
  DuzTimeSpan m_cumulativeInterval{DuzTimeSpan::invalidValue};
  DuzMoonSunPrediction m_previousPrediction;
  Int32 m_previousPredictionIndex = -1;  // -1 until the walk begins
  DuzDateTime m_lastPredictionDateTime;
  bool m_lastPredictionCalculated = false;
};

}  // namespace DuzLib

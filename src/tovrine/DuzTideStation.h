// One tide or current station of a chart file: its texts, its position and
// up to five series (fixed-interval heights, high and low waters, currents,
// sunrise and sunset, moonrise and moonset), with the questions the engine
// asks about it. Every answer is interpolated between two stored points
// with a half-cosine curve.
//
// A station takes no lock: each query moves the walking position of the
// series it uses, so one caller queries a station at a time.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzMoonSunPredictor.h"
#include "tovrine/DuzTideCurrentPredictor.h"
#include "tovrine/DuzTideExtremesPredictor.h"
#include "tovrine/DuzTideIntervalPredictor.h"
#include "tovrine/DuzTideStructs.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <vector>

namespace DuzLib {

// One datum of a station: its name, what it is and its height.
struct DuzTideDatum {
  QString name;
  QString description;
  float height = 0;
};

// The datum set of a station; stations read from a chart file carry none.
class DuzTideStationDatum {
 public:
  QString m_orthometricDatum;
  QVector<DuzTideDatum> m_datums;
};
using DuzTideStationDatumPtr = QSharedPointer<DuzTideStationDatum>;

// The kind of a station. The station record does not carry it (the kind
// follows from which series are present), so it stays Unknown.
enum DuzTideStationType : byte {
  DuzTideStationType_Unknown = 0,
};

class DuzTideStation;
using DuzTideStationPtr = QSharedPointer<DuzTideStation>;

class DuzTideStation {
 public:
  // The span the point queries look either side of their time: 12 h.
  static constexpr Int64 kQueryWindow = 43200000;

  DuzTideStation() = default;
  // The station of `station` with its complete series. A series whose blob
  // is too short for its header (DuzTideCurrentException) is left out; a
  // blob of an encoding its series does not read throws DuzException "can't
  // understand encoding". Null dictionaries leave texts empty and no series.
  DuzTideStation(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary,
                 const DuzDictionaryPtr& binaryDictionary);
  // The same, with the fixed-interval and current series cut to the window
  // from dateTime - before to dateTime + after.
  DuzTideStation(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary,
                 const DuzDictionaryPtr& binaryDictionary, DuzDateTime dateTime, DuzTimeSpan before,
                 DuzTimeSpan after);

  // The height at `dateTime` between the last point at or before it and the
  // first after it, both within 12 h: `heightDelta` the rise (positive) or
  // fall still to come until the later point, `timeDelta` the ms until it.
  // Every point within 12 h either side widens `high` and `low` (an invalid
  // height takes the first point). Without such a pair (or without a tide
  // series) the invalid height, `heightDelta` and `timeDelta` untouched.
  DuzHeight GetTidePredictionValues(DuzDateTime dateTime, DuzHeight& heightDelta, DuzDateTime& timeDelta,
                                    DuzHeight& high, DuzHeight& low);
  // The height at `dateTime`; `direction` 1 while rising, -1 while falling
  // faster than the window's range would be covered in 24 h, else 0.
  DuzHeight GetTideHeightAndDirection(DuzDateTime dateTime, int& direction);
  // The next current event (invalid without one within 12 h, or without a
  // current series: outputs untouched then). `knots` the interpolated speed
  // at `dateTime`, `knotsHigh` the strongest within 12 h either side,
  // `direction` the next event's (the earlier one's when the next is a slack).
  DuzTideCurrentPrediction GetCurrentPredictionValues(DuzDateTime dateTime, float& knots, float& knotsHigh,
                                                      UInt16& direction);
  // The speed of the next event in knots, -1.0 (and `direction` untouched)
  // without a current series.
  float GetCurrentSpeedAndDirection(DuzDateTime dateTime, UInt16& direction);
  // Heights from startDate to endDate (both included) every `interval`.
  // Empty without a tide series, or when startDate is not before endDate or
  // the interval is not positive.
  std::vector<DuzHeight> GetTidePredictionRange(DuzDateTime startDate, DuzDateTime endDate, DuzTimeSpan interval);
  // Speeds in knots the same way, with each step's direction in `directions`.
  std::vector<float> GetCurrentPredictionRange(DuzDateTime startDate, DuzDateTime endDate, DuzTimeSpan interval,
                                               std::vector<UInt16>& directions);

  QString m_id;
  QString m_name;
  QString m_referenceID;
  DuzLocation m_location{0, 0};
  DuzTideStationType m_type = DuzTideStationType_Unknown;
  DuzTideStationDatumPtr m_datum;
  DuzTideIntervalPredictorPtr m_tideIntervalPredictor;
  DuzTideExtremesPredictorPtr m_tideExtremesPredictor;
  DuzTideCurrentPredictorPtr m_tideCurrentPredictor;
  DuzMoonSunPredictorPtr m_sunPredictor;
  DuzMoonSunPredictorPtr m_moonPredictor;

 private:
  struct Window {
    DuzDateTime at;
    DuzTimeSpan before;
    DuzTimeSpan after;
  };
  // The texts, the position and the series; `window` null for complete series.
  void Build(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary,
             const DuzDictionaryPtr& binaryDictionary, const Window* window);
  void ReadTexts(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary);
};

// The half-cosine between an earlier point (tE, yE) and a later one (tL, yL)
// at t: yL at tL, yE at tE, flat at both ends.
double DuzHalfCosine(Int64 tE, double yE, Int64 tL, double yL, Int64 t);

}  // namespace DuzLib

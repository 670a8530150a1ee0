/*
 * Loads a station's tide, current, sun and moon series from dictionary blobs and answers heights,
 * current speeds and directions for a moment or a stepped range. A query finds the events either
 * side of the wanted time and joins them with half a cosine wave, flat at both events and steepest
 * midway. Heights come from the interval series when there is one, otherwise from the extremes.
 * Queries move the walking position inside the shared predictors, so each begins with its own
 * GetFirstAfter, and two queries on one station must not overlap.
 */
#include "tovrine/DuzTideStation.h"

#include <algorithm>
#include <cmath>

namespace DuzLib {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr UInt32 kNone = 0xFFFFFFFF;
constexpr UInt16 kNoDirection = 0xFFFF;
// Steps reserved ahead at most: a caller's span far longer than the series
// must not allocate for steps the walk will never reach.
constexpr Int64 kMostReserved = 1 << 16;

// A missing index or dictionary gives an empty blob, for which the tide and current Create
// functions answer null, so the series is simply absent.
QByteArray BlobOf(const DuzDictionaryPtr& dictionary, UInt32 index) {
  if (index == kNone || dictionary.isNull()) return {};
  return dictionary->GetBytes(index);
}

DuzHeight FromMillimeters(double mm) {
  DuzHeight h;
  h.setMillimeters(mm);
  return h;
}

// The points either side of a time within the query window, and the
// extremes of every point in it.
template <typename Prediction>
struct Pair {
  Prediction earlier;
  Prediction later;
  bool haveEarlier = false;
  bool haveLater = false;
};

// Walks the events from dateTime - kQueryWindow up to, but not including, dateTime + kQueryWindow.
// The last event at or before dateTime becomes the earlier point and the first one after it the
// later. Either can be missing near the ends of a series, which the two flags report.
template <typename Predictor, typename Prediction>
Pair<Prediction> HeightsAround(Predictor& series, DuzDateTime dateTime, DuzHeight& high, DuzHeight& low) {
  Pair<Prediction> pair;
  const DuzDateTime end = dateTime + DuzTideStation::kQueryWindow;
  for (Prediction p = series.GetFirstAfter(dateTime - DuzTideStation::kQueryWindow); p.m_isValid && p.m_dateTime < end;
       p = series.GetNext()) {
    // An invalid high or low is replaced by the first height met; a valid one passed in by the
    // caller is only widened.
    if (high.IsInvalid() || p.m_height > high) high = p.m_height;
    if (low.IsInvalid() || p.m_height < low) low = p.m_height;
    // Once the later point is known the walk goes on for the sake of high and low alone.
    if (pair.haveLater) continue;
    if (dateTime >= p.m_dateTime) {
      pair.earlier = p;
      pair.haveEarlier = true;
    } else {
      pair.later = p;
      pair.haveLater = true;
    }
  }
  return pair;
}

// Gives the height at dateTime, with heightDelta as the rise still to come before the later point
// and timeDelta as the time left until it. Both keep the caller's values when a point is missing
// on either side.
template <typename Predictor, typename Prediction>
DuzHeight HeightAt(Predictor& series, DuzDateTime dateTime, DuzHeight& heightDelta, DuzDateTime& timeDelta,
                   DuzHeight& high, DuzHeight& low) {
  const Pair<Prediction> pair = HeightsAround<Predictor, Prediction>(series, dateTime, high, low);
  if (!pair.haveEarlier || !pair.haveLater) return DuzHeight::InvalidHeight();
  const double delta = (pair.later.m_height - pair.earlier.m_height).Millimeters();
  timeDelta = DuzDateTime((pair.later.m_dateTime - dateTime).Milliseconds());
  const double span = static_cast<double>((pair.later.m_dateTime - pair.earlier.m_dateTime).Milliseconds());
  // The phase runs from a quarter turn at the earlier point down to minus a quarter turn at the
  // later. Between 1000 mm and 3000 mm, midway gives phase 0, a heightDelta of 1000 mm and a
  // height of 2000 mm. The span can't be zero, since earlier <= dateTime < later.
  const double phi = kPi * static_cast<double>(timeDelta.MSecsSinceEpoch()) / span - kHalfPi;
  heightDelta = FromMillimeters(delta * 0.5 + std::sin(phi) * delta * 0.5);
  return pair.later.m_height - heightDelta;
}

// The half-cosine height between b (earlier) and a (later) at t: a's height
// plus the offset, rounded to 0.1 mm.
template <typename Prediction>
DuzHeight HeightBetween(const Prediction& b, const Prediction& a, DuzDateTime t) {
  // Points that share a time would make the curve divide by zero, so the later height stands for
  // both.
  if (a.m_dateTime <= b.m_dateTime) return a.m_height;
  const double a_mm = a.m_height.Millimeters();
  const double offset = DuzHalfCosine(b.m_dateTime.MSecsSinceEpoch(), b.m_height.Millimeters(),
                                      a.m_dateTime.MSecsSinceEpoch(), a_mm, t.MSecsSinceEpoch()) -
                        a_mm;
  return a.m_height + FromMillimeters(offset);
}

// The positive interval matters to what follows: Reserved divides by it, and the range loops would
// not advance without it.
bool RangeAllowed(DuzDateTime startDate, DuzDateTime endDate, DuzTimeSpan interval) {
  return startDate < endDate && interval.Milliseconds() > 0;
}

// The range walks end at endDate: true when the step after t lies past it
// (or past the end of time).
bool LastStep(DuzDateTime t, DuzDateTime endDate, DuzTimeSpan interval) {
  // The loops ensure t <= endDate, so the unsigned difference is the true distance even where a
  // signed one would overflow. Room equal to the interval is not the last step: one more value
  // falls exactly on endDate.
  const UInt64 room = static_cast<UInt64>(endDate.MSecsSinceEpoch()) - static_cast<UInt64>(t.MSecsSinceEpoch());
  return room < static_cast<UInt64>(interval.Milliseconds());
}

std::size_t Reserved(DuzDateTime startDate, DuzDateTime endDate, DuzTimeSpan interval) {
  const Int64 steps = (endDate - startDate).Milliseconds() / interval.Milliseconds();
  // The extra one is for the value at startDate: an hour in steps of six minutes is 10 steps and
  // 11 values.
  return static_cast<std::size_t>(std::clamp<Int64>(steps, 0, kMostReserved) + 1);
}

// Samples the height curve from startDate to endDate, both included when the steps land on them.
// The result ends early where the series runs out, and is empty when there is no point on both
// sides of startDate, so callers can't assume a fixed number of values.
template <typename Predictor, typename Prediction>
std::vector<DuzHeight> HeightRange(Predictor& series, DuzDateTime startDate, DuzDateTime endDate,
                                   DuzTimeSpan interval, bool skipFlat) {
  std::vector<DuzHeight> heights;
  heights.reserve(Reserved(startDate, endDate, interval));
  Prediction a = series.GetFirstAfter(startDate);
  Prediction b = series.GetPrevious();
  // GetPrevious left the walk on b; this step returns it to a, so that the next GetNext gives the
  // point after a.
  series.GetNext();
  for (DuzDateTime t = startDate; a.m_isValid && b.m_isValid && t <= endDate; t = t + interval) {
    heights.push_back(HeightBetween(b, a, t));
    if (LastStep(t, endDate, interval)) break;
    // A step longer than the samples' moves past several of them.
    while (a.m_isValid && t + interval > a.m_dateTime) {
      // A step landing exactly on a keeps the pair, as the curve gives a's own height there. With
      // skipFlat, points as high as b are passed over, and the curve runs from b to the next
      // different height in one piece.
      b = a;
      a = series.GetNext();
      while (skipFlat && a.m_isValid && a.m_height == b.m_height) a = series.GetNext();
    }
  }
  return heights;
}

// A slack has no direction of its own, so callers look to the neighbouring event for one.
bool Moving(const DuzTideCurrentPrediction& p) {
  return (p.m_flags & (DuzTideCurrentFlags_Flood | DuzTideCurrentFlags_Ebb)) != 0;
}

}  // namespace

// Gives yE at tE and yL at tL. With 1000 and 3000, a quarter of the way gives about 1293 rather
// than the 1500 of a straight line. tE and tL must differ; callers check that first.
double DuzHalfCosine(Int64 tE, double yE, Int64 tL, double yL, Int64 t) {
  const double phi = kPi * static_cast<double>(DuzTideMath::Sub64(tL, t)) /
                         static_cast<double>(DuzTideMath::Sub64(tL, tE)) -
                     kHalfPi;
  return yL + (yE - yL) * (1.0 + std::sin(phi)) / 2.0;
}

void DuzTideStation::ReadTexts(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary) {
  if (stringDictionary.isNull()) return;
  m_id = stringDictionary->GetText(station.IdStrIndex);
  m_name = stringDictionary->GetText(station.NameStrIndex);
  if (station.ReferenceIdStrIndex != kNone) m_referenceID = stringDictionary->GetText(station.ReferenceIdStrIndex);
}

DuzTideStation::DuzTideStation(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary,
                               const DuzDictionaryPtr& binaryDictionary) {
  Build(station, stringDictionary, binaryDictionary, nullptr);
}

DuzTideStation::DuzTideStation(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary,
                               const DuzDictionaryPtr& binaryDictionary, DuzDateTime dateTime, DuzTimeSpan before,
                               DuzTimeSpan after) {
  // The window lives on the stack, which is enough because Build uses the pointer only during the
  // call.
  const Window window{dateTime, before, after};
  Build(station, stringDictionary, binaryDictionary, &window);
}

void DuzTideStation::Build(const DuzTideStationStruct& station, const DuzDictionaryPtr& stringDictionary,
                           const DuzDictionaryPtr& binaryDictionary, const Window* window) {
  ReadTexts(station, stringDictionary);
  m_location = {station.Latitude, station.Longitude};
  // Each series in turn; one whose blob is too short for its header is left out.
  const auto series = [&](UInt32 index, auto create) -> decltype(create(QByteArray())) {
    if (index == kNone) return {};
    try {
      // The handler below takes DuzTideCurrentException alone. An unknown encoding is thrown as
      // DuzException and leaves Build, so the station's construction fails instead of going on
      // without that series.
      return create(BlobOf(binaryDictionary, index));
    } catch (const DuzTideCurrentException&) {
      return {};
    }
  };
  m_tideIntervalPredictor = series(station.IntervalPredictionsIndex, [&](const QByteArray& blob) {
    return window == nullptr ? DuzTideIntervalPredictor::Create(blob)
                             : DuzTideIntervalPredictor::Create(blob, window->at, window->before, window->after);
  });
  // Extremes, sun and moon events are loaded whole even when a window is given; only the interval
  // and current series are cut to it.
  m_tideExtremesPredictor = series(station.ExtremePredictionsIndex,
                                   [](const QByteArray& blob) { return DuzTideExtremesPredictor::Create(blob); });
  m_tideCurrentPredictor = series(station.CurrentPredictionsIndex, [&](const QByteArray& blob) {
    return window == nullptr ? DuzTideCurrentPredictor::Create(blob)
                             : DuzTideCurrentPredictor::Create(blob, window->at, window->before, window->after);
  });
  const auto riseSet = [](const QByteArray& blob) { return DuzMoonSunPredictor::Create(blob); };
  m_sunPredictor = series(station.SunEventsIndex, riseSet);
  m_moonPredictor = series(station.MoonEventsIndex, riseSet);
}

DuzHeight DuzTideStation::GetTidePredictionValues(DuzDateTime dateTime, DuzHeight& heightDelta,
                                                  DuzDateTime& timeDelta, DuzHeight& high, DuzHeight& low) {
  // The choice depends on which series exists, not on whether it has an answer: the extremes are
  // not tried when the interval series gives an invalid height.
  if (m_tideIntervalPredictor) {
    return HeightAt<DuzTideIntervalPredictor, DuzTideIntervalPrediction>(*m_tideIntervalPredictor, dateTime,
                                                                         heightDelta, timeDelta, high, low);
  }
  if (m_tideExtremesPredictor) {
    return HeightAt<DuzTideExtremesPredictor, DuzTideExtremesPrediction>(*m_tideExtremesPredictor, dateTime,
                                                                         heightDelta, timeDelta, high, low);
  }
  return DuzHeight::InvalidHeight();
}

DuzHeight DuzTideStation::GetTideHeightAndDirection(DuzDateTime dateTime, int& direction) {
  DuzHeight heightDelta(0);
  DuzDateTime timeDelta(0);
  DuzHeight high;
  DuzHeight low;
  const DuzHeight height = GetTidePredictionValues(dateTime, heightDelta, timeDelta, high, low);
  direction = 0;
  const double range = (high - low).Millimeters();
  // The test is written as a negation so that a range that is not a number ends here too, before
  // it is used as a divisor.
  if (height.IsInvalid() || timeDelta.MSecsSinceEpoch() <= 0 || !(range > 0)) return height;
  // The divisor is the rate at which the window's range would be covered in 24 h.
  const double rate = (heightDelta.Millimeters() / static_cast<double>(timeDelta.MSecsSinceEpoch())) /
                      (range * 1.1574074074074074e-08);
  // With a range of 2000 mm, a rise of 100 mm over the next hour gives a rate of 1.2 and direction
  // 1, while 50 mm gives 0.6 and counts as standing still.
  if (rate > 1.0) direction = 1;
  if (rate < -1.0) direction = -1;
  return height;
}

// Returns the next event after dateTime, while knots holds the speed at dateTime itself and
// knotsHigh the strongest speed in the window. Without a later event, knots and direction keep the
// caller's values.
DuzTideCurrentPrediction DuzTideStation::GetCurrentPredictionValues(DuzDateTime dateTime, float& knots,
                                                                   float& knotsHigh, UInt16& direction) {
  if (!m_tideCurrentPredictor) return {};
  DuzTideCurrentPredictor& series = *m_tideCurrentPredictor;
  const DuzDateTime end = dateTime + kQueryWindow;
  DuzTideCurrentPrediction earlier;
  DuzTideCurrentPrediction later;
  float strongest = 0;
  for (DuzTideCurrentPrediction p = series.GetFirstAfter(dateTime - kQueryWindow);
       p.m_isValid && p.m_dateTime < end; p = series.GetNext()) {
    strongest = std::max(strongest, std::fabs(p.m_knots));
    if (later.m_isValid) continue;
    if (dateTime >= p.m_dateTime) {
      earlier = p;
    } else {
      later = p;
      // These stand as they are when the window has no earlier event to interpolate from.
      knots = later.m_knots;
      direction = series.GetDirection(later);
    }
  }
  knotsHigh = strongest;
  if (!later.m_isValid) return later;
  if (earlier.m_isValid) {
    const double span = static_cast<double>((later.m_dateTime - earlier.m_dateTime).Milliseconds());
    const double phi =
        kPi * static_cast<double>((later.m_dateTime - dateTime).Milliseconds()) / span - kHalfPi;
    const double d = (static_cast<double>(earlier.m_knots) - later.m_knots) * 0.5;
    // Midway between 2 knots and a slack, d is 1 and the sine 0, which gives 1 knot.
    knots = static_cast<float>(later.m_knots + d + std::sin(phi) * d);
    if (direction == kNoDirection) direction = series.GetDirection(earlier);
  }
  return later;
}

// The speed is that of the next event, not one interpolated for dateTime. Without a current series
// it is -1, which can't be confused with the 0 of a slack, and direction is left alone.
float DuzTideStation::GetCurrentSpeedAndDirection(DuzDateTime dateTime, UInt16& direction) {
  if (!m_tideCurrentPredictor) return -1.0f;
  DuzTideCurrentPredictor& series = *m_tideCurrentPredictor;
  const DuzTideCurrentPrediction p = series.GetFirstAfter(dateTime);
  const DuzTideCurrentPrediction q = series.GetPrevious();
  direction = series.GetDirection(p);
  if (direction == kNoDirection && q.m_isValid) direction = series.GetDirection(q);
  // m_knots is the event's absolute speed over the series' SpeedFactor.
  return p.m_knots;
}

std::vector<DuzHeight> DuzTideStation::GetTidePredictionRange(DuzDateTime startDate, DuzDateTime endDate,
                                                               DuzTimeSpan interval) {
  if (!RangeAllowed(startDate, endDate, interval)) return {};
  if (m_tideIntervalPredictor) {
    return HeightRange<DuzTideIntervalPredictor, DuzTideIntervalPrediction>(*m_tideIntervalPredictor, startDate,
                                                                            endDate, interval, true);
  }
  if (m_tideExtremesPredictor) {
    return HeightRange<DuzTideExtremesPredictor, DuzTideExtremesPrediction>(*m_tideExtremesPredictor, startDate,
                                                                            endDate, interval, false);
  }
  return {};
}

std::vector<float> DuzTideStation::GetCurrentPredictionRange(DuzDateTime startDate, DuzDateTime endDate,
                                                             DuzTimeSpan interval, std::vector<UInt16>& directions) {
  // Cleared before the checks, so that an empty result never comes with directions from an earlier
  // call.
  directions.clear();
  if (!RangeAllowed(startDate, endDate, interval) || !m_tideCurrentPredictor) return {};
  DuzTideCurrentPredictor& series = *m_tideCurrentPredictor;
  std::vector<float> speeds;
  speeds.reserve(Reserved(startDate, endDate, interval));
  directions.reserve(speeds.capacity());
  DuzTideCurrentPrediction a = series.GetFirstAfter(startDate);
  DuzTideCurrentPrediction b = series.GetPrevious();
  series.GetNext();
  for (DuzDateTime t = startDate; a.m_isValid && b.m_isValid && t <= endDate; t = t + interval) {
    double value = a.m_knots;
    if (a.m_dateTime > b.m_dateTime) {
      value = DuzHalfCosine(b.m_dateTime.MSecsSinceEpoch(), std::fabs(b.m_knots), a.m_dateTime.MSecsSinceEpoch(),
                            std::fabs(a.m_knots), t.MSecsSinceEpoch());
    }
    speeds.push_back(static_cast<float>(value));
    // Pushed together with the speed, so entry i of both lists belongs to the same time. On the
    // way to a slack the direction is that of the event before it.
    directions.push_back(series.GetDirection(Moving(a) ? a : b));
    if (LastStep(t, endDate, interval)) break;
    // Advances the pair as HeightRange does, but an event is passed over only when both its speed
    // and its flags equal those of b: a flood and an ebb of equal speed stay separate.
    while (a.m_isValid && t + interval > a.m_dateTime) {
      b = a;
      a = series.GetNext();
      while (a.m_isValid && a.m_speed == b.m_speed && a.m_flags == b.m_flags) a = series.GetNext();
    }
  }
  return speeds;
}

}  // namespace DuzLib

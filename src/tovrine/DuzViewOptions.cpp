/*
 * Stores what a chart shows and in which colours, and answers from it which brush a depth range
 * gets, whether a feature is hidden, and whether two sets of options differ. Lengths arrive in raw
 * units, feet or metres and pass through one conversion to raw depth units before they are stored.
 * Depth areas and highlights are ordered lists in which the first match wins, so the order of the
 * add calls shapes the result. The comparisons go field by field, in one group for the chart and
 * one for the items drawn on it, and only the latter can take the time into account.
 */
#include "tovrine/DuzViewOptions.h"

#include "tovrine/DuzException.h"

#include <cmath>

namespace DuzLib {

namespace {

// A length in a unit of `unitsPer` raw units, rounded to the nearest raw
// unit; NaN and infinity are no depth.
DuzDepth depthOf(double v, Int32 unitsPer) {
  // Tested first because these values have no integer to round to. The setters therefore store an
  // invalid depth for them instead of throwing.
  if (!std::isfinite(v)) return DuzDepth::InvalidDepth();
  return DuzDepth(static_cast<int>(DuzCount::Write(v, unitsPer)));
}

constexpr Int32 kRaw = 1;
constexpr Int32 kFeet = DuzDepth::UnitsPerFoot;
constexpr Int32 kMeters = DuzDepth::UnitsPerMeter;

QColor rgba(byte r, byte g, byte b, byte a) { return QColor(r, g, b, a); }

// Creates a brush of its own for the entry; getBrush later hands out this same pointer.
DuzDepthRangeShading shading(const DuzDepthRange& range, const QColor& color) {
  return DuzDepthRangeShading(range, QBrushPtr::create(color, Qt::SolidPattern));
}

// The ends are converted separately and not put in order. A NaN at one end makes only that end
// invalid.
DuzDepthRange rangeOf(double shallow, double deep, Int32 unitsPer) {
  return DuzDepthRange(depthOf(shallow, unitsPer), depthOf(deep, unitsPer));
}

// Open towards the deep side: the range runs from the given depth to the greatest one there is.
DuzDepthRange rangeFrom(double shallow, Int32 unitsPer) {
  return DuzDepthRange(depthOf(shallow, unitsPer), DuzDepth::MaxDepth());
}

void add(DuzDepthRangeShadings& list, const DuzDepthRange& range, const QColor& color) {
  list.m_shadings.push_back(shading(range, color));
}

void set(DuzDepthRangeShadings& list, int index, const DuzDepthRange& range, const QColor& color) {
  // Only existing entries can be replaced. With three entries, index 3 throws just as -1 does, and
  // the list stays as it was.
  if (index < 0 || static_cast<std::size_t>(index) >= list.m_shadings.size()) throw DuzException("Out of range");
  list.m_shadings[static_cast<std::size_t>(index)] = shading(range, color);
}

// Order counts: the same ranges added in a different order compare as different.
bool sameRanges(const QList<DuzDepthRange>& a, const QList<DuzDepthRange>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].m_shallow != b[i].m_shallow || a[i].m_deep != b[i].m_deep) return false;
  }
  return true;
}

template <typename Key>
bool sameFilters(const QHash<Key, QList<DuzDepthRange>>& a, const QHash<Key, QList<DuzDepthRange>>& b) {
  // With equal sizes, finding every key of one side in the other proves that the key sets match,
  // so no second pass is needed. A key with an empty list still counts as a key and differs from a
  // missing one.
  if (a.size() != b.size()) return false;
  for (auto it = a.cbegin(); it != a.cend(); ++it) {
    const auto other = b.constFind(it.key());
    if (other == b.cend() || !sameRanges(it.value(), other.value())) return false;
  }
  return true;
}

// Brushes compared by their colour; a missing brush only equals another missing one.
bool sameBrushColor(const QBrushPtr& a, const QBrushPtr& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a->color() == b->color();
}

// The fields texts, symbols and labels depend on, and the time unless left out.
bool renderItemFieldsDiffer(const DuzViewOptions& a, const DuzViewOptions& b, bool withTime) {
  // Contour, depth area, highlight and shallow-water settings are not compared here. A change to
  // those alone shows up in ChartFieldsDiffer only.
  return (withTime && a.m_gpsDateTime != b.m_gpsDateTime) || a.m_spotSoundingVisible != b.m_spotSoundingVisible || a.m_tideStationsVisible != b.m_tideStationsVisible ||
         a.m_detailedTideStations != b.m_detailedTideStations || !sameFilters(a.m_depthFilters, b.m_depthFilters) ||
         !sameFilters(a.m_encDepthFilters, b.m_encDepthFilters) || a.m_hazardTypes != b.m_hazardTypes ||
         a.m_hazardCategories != b.m_hazardCategories || a.m_displayCategories != b.m_displayCategories ||
         a.m_offset != b.m_offset || a.m_depthUnits != b.m_depthUnits || a.m_speedUnits != b.m_speedUnits ||
         a.m_safetyDepth != b.m_safetyDepth || a.m_symbolHighlight != b.m_symbolHighlight ||
         a.m_lightSectorText != b.m_lightSectorText || a.m_lightSectors != b.m_lightSectors ||
         a.m_navaidLabels != b.m_navaidLabels || a.m_textScaleFactor != b.m_textScaleFactor ||
         a.m_symbolScaleFactor != b.m_symbolScaleFactor ||
         a.m_natureOfSeabed != b.m_natureOfSeabed || a.m_pointsOfInterest != b.m_pointsOfInterest ||
         a.m_pointsOfInterestLabels != b.m_pointsOfInterestLabels ||
         a.m_satelliteDerivedData != b.m_satelliteDerivedData || a.m_fishingBoundary != b.m_fishingBoundary ||
         a.m_depthSources != b.m_depthSources || a.m_forceHazards != b.m_forceHazards;
}

}  // namespace

// Sets the brush at once so that the shallow-water case in getBrush has a colour to return before
// setShallowWaterColor is called.
DuzViewOptions::DuzViewOptions() : m_shallowWaterBrush(QBrushPtr::create(QColor(Qt::red), Qt::SolidPattern)) {}

void DuzViewOptions::SetContourIntervalInMeters(double meters) {
  // Must come before the new value is stored. Just one step is remembered, so setting the same
  // interval twice makes previous and current equal.
  m_previousContourInterval = m_contourInterval;
  m_contourInterval = depthOf(meters, kMeters);
}

void DuzViewOptions::SetContourIntervalInFeet(double feet) {
  m_previousContourInterval = m_contourInterval;
  m_contourInterval = depthOf(feet, kFeet);
}

void DuzViewOptions::setSafetyDepth(double meters) { m_safetyDepth = depthOf(meters, kMeters); }
void DuzViewOptions::setShallowWaterDepth(double meters) { m_shallowWaterDepth = depthOf(meters, kMeters); }

void DuzViewOptions::setShallowWaterColor(int rgb) {
  // A new brush is created instead of recolouring the old one, so a brush already handed out by
  // getBrush keeps its colour. QColor ignores the alpha bits of a QRgb, which makes the result
  // opaque.
  m_shallowWaterBrush = QBrushPtr::create(QColor(static_cast<QRgb>(rgb)), Qt::SolidPattern);
}

void DuzViewOptions::setContourLinesColor(int rgb) { m_contourLinesColor = QColor(static_cast<QRgb>(rgb)); }

// The three offset setters write the same field, so the last call wins whatever its unit. NaN
// leaves an invalid depth, the same state that clear() sets.
void DuzViewOptions::setOffset(double units) { m_offset = depthOf(units, kRaw); }
void DuzViewOptions::setOffsetFeet(double feet) { m_offset = depthOf(feet, kFeet); }
void DuzViewOptions::setOffsetMeters(double meters) { m_offset = depthOf(meters, kMeters); }

// ---- Filters ----

void DuzViewOptions::addDepthFilter(int featureType, const DuzDepthRange& range) {
  // The index operator creates an empty list for a type seen for the first time. Ranges add up
  // over calls, and duplicates are kept.
  m_depthFilters[featureType].append(range);
}

void DuzViewOptions::addEncDepthFilter(DuzEncObjl objectClass, const DuzDepthRange& range) {
  m_encDepthFilters[objectClass].append(range);
}

QList<DuzDepthRange> DuzViewOptions::getDepthFilters(int featureType) const {
  // A missing type yields an empty list and is not inserted, so a reader cannot tell a type never
  // filtered from one whose ranges were cleared.
  return m_depthFilters.value(featureType);
}

QList<DuzDepthRange> DuzViewOptions::getEncDepthFilters(DuzEncObjl objectClass) const {
  return m_encDepthFilters.value(objectClass);
}

void DuzViewOptions::clearDepthFilters(int featureType) {
  const auto it = m_depthFilters.find(featureType);
  // Looked up with find, so clearing an unknown type adds no key. A known type keeps its key with
  // an empty list, which sameFilters tells apart from no key.
  if (it != m_depthFilters.end()) it->clear();
}

void DuzViewOptions::clearEncDepthFilters(DuzEncObjl objectClass) {
  const auto it = m_encDepthFilters.find(objectClass);
  if (it != m_encDepthFilters.end()) it->clear();
}

// ---- Depth areas and highlights ----

void DuzViewOptions::addDepthArea(double shallow, double deep, const QColor& color) {
  // New areas go to the end of the list, and getBrush takes the first that matches. Where areas
  // overlap, the one added earlier therefore sets the colour.
  add(m_depthAreas, rangeOf(shallow, deep, kRaw), color);
}
void DuzViewOptions::addDepthArea(double shallow, double deep, byte r, byte g, byte b, byte a) {
  add(m_depthAreas, rangeOf(shallow, deep, kRaw), rgba(r, g, b, a));
}
void DuzViewOptions::addDepthArea(const DuzDepthRange& range, const QColor& color) { add(m_depthAreas, range, color); }
void DuzViewOptions::addDepthAreaFeet(double shallow, double deep, const QColor& color) {
  add(m_depthAreas, rangeOf(shallow, deep, kFeet), color);
}
void DuzViewOptions::addDepthAreaFeet(double shallow, double deep, byte r, byte g, byte b, byte a) {
  add(m_depthAreas, rangeOf(shallow, deep, kFeet), rgba(r, g, b, a));
}
void DuzViewOptions::addDepthAreaMeters(double shallow, double deep, const QColor& color) {
  add(m_depthAreas, rangeOf(shallow, deep, kMeters), color);
}
void DuzViewOptions::addDepthAreaMeters(double shallow, double deep, byte r, byte g, byte b, byte a) {
  add(m_depthAreas, rangeOf(shallow, deep, kMeters), rgba(r, g, b, a));
}
// Takes no deep end, which suits the last band of a scale: from 50 metres it covers everything
// deeper up to the greatest depth.
void DuzViewOptions::addDepthAreaMeters(double shallow, byte r, byte g, byte b, byte a) {
  add(m_depthAreas, rangeFrom(shallow, kMeters), rgba(r, g, b, a));
}

// Highlights are kept apart from the depth areas and looked up before them, so where both match a
// range the highlight gives the colour.
void DuzViewOptions::addDepthHighlight(double shallow, double deep, const QColor& color) {
  add(m_depthHighlights, rangeOf(shallow, deep, kRaw), color);
}
void DuzViewOptions::addDepthHighlight(double shallow, double deep, byte r, byte g, byte b, byte a) {
  add(m_depthHighlights, rangeOf(shallow, deep, kRaw), rgba(r, g, b, a));
}
void DuzViewOptions::addDepthHighlight(const DuzDepthRange& range, const QColor& color) {
  add(m_depthHighlights, range, color);
}
void DuzViewOptions::addDepthHighlightFeet(double shallow, double deep, const QColor& color) {
  add(m_depthHighlights, rangeOf(shallow, deep, kFeet), color);
}
void DuzViewOptions::addDepthHighlightFeet(double shallow, double deep, byte r, byte g, byte b, byte a) {
  add(m_depthHighlights, rangeOf(shallow, deep, kFeet), rgba(r, g, b, a));
}
void DuzViewOptions::addDepthHighlightMeters(double shallow, double deep, const QColor& color) {
  add(m_depthHighlights, rangeOf(shallow, deep, kMeters), color);
}
void DuzViewOptions::addDepthHighlightMeters(double shallow, double deep, byte r, byte g, byte b, byte a) {
  add(m_depthHighlights, rangeOf(shallow, deep, kMeters), rgba(r, g, b, a));
}
void DuzViewOptions::addDepthHighlightMeters(double shallow, byte r, byte g, byte b, byte a) {
  add(m_depthHighlights, rangeFrom(shallow, kMeters), rgba(r, g, b, a));
}

// The new entry takes the old one's position and with it its rank in the first-match search. The
// index refers to the order of the add calls, and one outside the list throws DuzException.
void DuzViewOptions::setDepthArea(int index, const DuzDepthRange& range, const QColor& color) {
  set(m_depthAreas, index, range, color);
}
void DuzViewOptions::setDepthAreaFeet(int index, double shallow, double deep, const QColor& color) {
  set(m_depthAreas, index, rangeOf(shallow, deep, kFeet), color);
}
void DuzViewOptions::setDepthAreaFeet(int index, double shallow, double deep, byte r, byte g, byte b, byte a) {
  set(m_depthAreas, index, rangeOf(shallow, deep, kFeet), rgba(r, g, b, a));
}
void DuzViewOptions::setDepthAreaMeters(int index, double shallow, double deep, const QColor& color) {
  set(m_depthAreas, index, rangeOf(shallow, deep, kMeters), color);
}
void DuzViewOptions::setDepthAreaMeters(int index, double shallow, double deep, byte r, byte g, byte b, byte a) {
  set(m_depthAreas, index, rangeOf(shallow, deep, kMeters), rgba(r, g, b, a));
}
void DuzViewOptions::setDepthHighlight(int index, const DuzDepthRange& range, const QColor& color) {
  set(m_depthHighlights, index, range, color);
}
void DuzViewOptions::setDepthHighlightFeet(int index, double shallow, double deep, const QColor& color) {
  set(m_depthHighlights, index, rangeOf(shallow, deep, kFeet), color);
}
void DuzViewOptions::setDepthHighlightFeet(int index, double shallow, double deep, byte r, byte g, byte b, byte a) {
  set(m_depthHighlights, index, rangeOf(shallow, deep, kFeet), rgba(r, g, b, a));
}
void DuzViewOptions::setDepthHighlightMeters(int index, double shallow, double deep, const QColor& color) {
  set(m_depthHighlights, index, rangeOf(shallow, deep, kMeters), color);
}
void DuzViewOptions::setDepthHighlightMeters(int index, double shallow, double deep, byte r, byte g, byte b, byte a) {
  set(m_depthHighlights, index, rangeOf(shallow, deep, kMeters), rgba(r, g, b, a));
}

// Depth filters, hazard settings, units and contour settings are not reset by the statements here;
// the offset becomes invalid rather than zero.
void DuzViewOptions::clear() {
  clearDepthAreas();
  clearDepthHighlights();
  m_spotSoundingVisible = false;
  m_offset = DuzDepth::InvalidDepth();
}

// ---- Queries ----

QBrushPtr DuzViewOptions::getBrush(const DuzDepth& shallow, const DuzDepth& deep, bool checkAll) const {
  // Raw signed comparisons: no depth counts as shallower than any depth.
  if ((m_shallowWaterHighlight || checkAll) &&
      (shallow.ToInt() < m_shallowWaterDepth.ToInt() || m_shallowWaterDepth.ToInt() >= deep.ToInt())) {
    // With a limit of 5, a range 3 to 10 matches because its shallow end is below the limit, while
    // 5 to 10 does not. The second comparison adds the flat range 5 to 5, whose shallow end is not
    // below the limit but whose deep end does not pass it.
    return m_shallowWaterBrush;
  }
  // Comes after the shallow-water test, so that brush wins where both apply. This step has no
  // switch of its own and ignores checkAll; without a land brush the search simply goes on.
  if (shallow.ToInt() < 0 && m_landaBrush) return m_landaBrush;
  if (m_useDepthHighlights || checkAll) {
    // The four tests together find an overlap of the queried range with the highlight. For a
    // highlight 10 to 20, the query 15 to 30 matches by its shallow end, 5 to 15 by its deep end
    // and 5 to 30 by enclosing it. Ranges that only touch, such as 5 to 10 or 20 to 30, do not
    // match.
    for (const DuzDepthRangeShading& h : m_depthHighlights.m_shadings) {
      const DuzDepth& s = h.m_range.m_shallow;
      const DuzDepth& d = h.m_range.m_deep;
      const bool inside = h.m_range.contains(shallow) && h.m_range.contains(deep);
      const bool fromAbove = s <= shallow && d > shallow;
      const bool fromBelow = d >= deep && s < deep;
      const bool within = shallow.ToInt() <= s.ToInt() && d <= deep;
      if (inside || fromAbove || fromBelow || within) return h.m_brush;
    }
  }
  if (m_useDepthAreas || checkAll) {
    for (const DuzDepthRangeShading& a : m_depthAreas.m_shadings) {
      // Only the shallow end of the query decides, and the deep end of an area is excluded. With
      // areas 0 to 5 and 5 to 10, a shallow end of 5 falls in the second, so adjoining areas need
      // no gap and leave no tie.
      if (a.m_range.m_shallow <= shallow && shallow.ToInt() < a.m_range.m_deep.ToInt()) return a.m_brush;
    }
  }
  // A null brush tells the caller that no enabled rule covers this range.
  return QBrushPtr();
}

// True means the feature is to be left out. A null definition is not filtered.
bool DuzViewOptions::filterFeature(const DuzFeatureDefinition* featureDefinition) const {
  if (featureDefinition == nullptr) return false;
  const DuzFeatureTypes type = featureDefinition->featureType();
  // The two hazard tests come before the switch so that a hazard stays visible even when its kind
  // is turned off: a sounding listed in m_hazardTypes is kept although m_spotSoundingVisible is
  // false.
  if (m_hazardTypes.contains(type)) return false;
  // Both values are bit masks, and one shared bit is enough: a mask of 6 matches categories 2,
  // since 6 & 2 is 2.
  if ((m_hazardCategories & featureDefinition->categories()) != 0) return false;
  switch (type) {
    case DuzFeatureTypes_DepthSounding:
    case DuzFeatureTypes_ENC_SOUNDG:
      return !m_spotSoundingVisible;
    case DuzFeatureTypes_ShoalcraftContour:
    case DuzFeatureTypes_ShoalcraftDepthArea:
      return !hdDepthSourcesVisible();
    case DuzFeatureTypes_TideStation:
    case DuzFeatureTypes_CurrentStation:
      return !m_tideStationsVisible;
    case DuzFeatureTypes_ENC_DEPARE:
    case DuzFeatureTypes_ENC_DEPCNT:
      return !encDepthSourcesVisible();
    // Types without a visibility switch above are kept.
    default:
      return false;
  }
}

// Covers each field the timeless item comparison looks at, plus contours, depth areas, highlights
// and shallow water. A field added to renderItemFieldsDiffer belongs here too if that relation is
// to hold. The time is left out, so a moving clock alone does not count as a chart change.
bool DuzViewOptions::ChartFieldsDiffer(const DuzViewOptions& o) const {
  return m_spotSoundingVisible != o.m_spotSoundingVisible || m_contourLinesVisible != o.m_contourLinesVisible ||
         m_contourInterval != o.m_contourInterval || m_tideStationsVisible != o.m_tideStationsVisible ||
         m_detailedTideStations != o.m_detailedTideStations || m_useDepthAreas != o.m_useDepthAreas ||
         m_depthAreas != o.m_depthAreas || m_useDepthHighlights != o.m_useDepthHighlights ||
         m_depthHighlights != o.m_depthHighlights || !sameFilters(m_depthFilters, o.m_depthFilters) ||
         !sameFilters(m_encDepthFilters, o.m_encDepthFilters) || m_hazardTypes != o.m_hazardTypes ||
         m_hazardCategories != o.m_hazardCategories || m_displayCategories != o.m_displayCategories ||
         m_offset != o.m_offset || m_depthUnits != o.m_depthUnits || m_speedUnits != o.m_speedUnits ||
         m_shallowWaterHighlight != o.m_shallowWaterHighlight || m_shallowWaterDepth != o.m_shallowWaterDepth ||
         !sameBrushColor(m_shallowWaterBrush, o.m_shallowWaterBrush) || m_safetyDepth != o.m_safetyDepth ||
         m_symbolHighlight != o.m_symbolHighlight || m_lightSectorText != o.m_lightSectorText ||
         m_lightSectors != o.m_lightSectors || m_navaidLabels != o.m_navaidLabels ||
         m_textScaleFactor != o.m_textScaleFactor || m_symbolScaleFactor != o.m_symbolScaleFactor ||
         m_natureOfSeabed != o.m_natureOfSeabed || m_pointsOfInterest != o.m_pointsOfInterest ||
         m_pointsOfInterestLabels != o.m_pointsOfInterestLabels ||
         m_satelliteDerivedData != o.m_satelliteDerivedData || m_fishingBoundary != o.m_fishingBoundary ||
         m_contourLinesColor != o.m_contourLinesColor || m_contourLinesColorByDepth != o.m_contourLinesColorByDepth ||
         m_depthSources != o.m_depthSources || m_forceHazards != o.m_forceHazards;
}

// Reload and update give the same answer for the same pair of options, so a caller cannot use them
// to tell a small change from a large one.
bool DuzViewOptions::NeedsChartReload(const DuzViewOptions& other) const { return ChartFieldsDiffer(other); }
bool DuzViewOptions::NeedsChartUpdate(const DuzViewOptions& other) const { return ChartFieldsDiffer(other); }
// Includes the time, so two sets of options that differ only in m_gpsDateTime give true here and
// false from NeedsTimelessItemsUpdate.
bool DuzViewOptions::NeedsRenderItemsUpdate(const DuzViewOptions& other) const {
  return renderItemFieldsDiffer(*this, other, true);
}
// Suits items whose look does not depend on the time: they can stay as they are while only the
// clock advances.
bool DuzViewOptions::NeedsTimelessItemsUpdate(const DuzViewOptions& other) const {
  return renderItemFieldsDiffer(*this, other, false);
}

}  // namespace DuzLib

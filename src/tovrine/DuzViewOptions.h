// The display options one view of the vector charts is drawn under: which
// kinds of features show, units, safety and shallow-water depths, the
// water-level offset, depth-area shading and depth highlights with their
// brushes, depth filters, forced hazards, scale factors and the time of the
// tide and current stations. The C interface owns one set and changes it
// between renders; three change tests tell the renderer which of its caches
// a change spoils. No lock: written and read on the one render path.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzTypes.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>

namespace DuzLib {

class DuzViewOptions {
 public:
  DuzViewOptions();
  DuzViewOptions(const DuzViewOptions& other) = default;
  DuzViewOptions& operator=(const DuzViewOptions& other) = default;
  ~DuzViewOptions() = default;

  // ---- Simple switches and values ----
  void enableSpotSoundings() { m_spotSoundingVisible = true; }
  void disableSpotSoundings() { m_spotSoundingVisible = false; }
  void SetSpotSounding(bool visible) { m_spotSoundingVisible = visible; }
  bool GetSpotSounding() const { return m_spotSoundingVisible; }

  void enableContourLines() { m_contourLinesVisible = true; }
  void disableContourLines() { m_contourLinesVisible = false; }
  void SetContourLinesVisibility(bool visible) { m_contourLinesVisible = visible; }
  bool GetContourLinesVisibility() const { return m_contourLinesVisible; }

  DuzDepth ContourInterval() const { return m_contourInterval; }
  double GetContourIntervalInMeters() const { return m_contourInterval.Meters(); }
  // Both keep the interval they replace as the previous one.
  void SetContourIntervalInMeters(double meters);
  void SetContourIntervalInFeet(double feet);
  void resetPreviousContourInterval() { m_previousContourInterval = m_contourInterval; }

  void enableDepthShading() { m_useDepthAreas = true; }
  void disableDepthShading() { m_useDepthAreas = false; }
  bool depthShading() const { return m_useDepthAreas; }

  void enableDepthHighlights() { m_useDepthHighlights = true; }
  void disableDepthHighlights() { m_useDepthHighlights = false; }
  bool depthHighlights() const { return m_useDepthHighlights; }

  void setDepthUnitsFeet() { m_depthUnits = DuzDepthUnits_Feet; }
  void setDepthUnitsMeters() { m_depthUnits = DuzDepthUnits_Meters; }
  void setDepthUnitsFathoms() { m_depthUnits = DuzDepthUnits_Fathoms; }
  DuzDepthUnits depthUnits() const { return m_depthUnits; }

  void setSpeedUnits(DuzSpeedUnits units) { m_speedUnits = units; }
  void setSpeedUnitsMPH() { m_speedUnits = DuzSpeedUnits_MilesPerHour; }
  void setSpeedUnitsKPH() { m_speedUnits = DuzSpeedUnits_KilometersPerHour; }
  void setSpeedUnitsKnots() { m_speedUnits = DuzSpeedUnits_Knots; }
  DuzSpeedUnits speedUnits() const { return m_speedUnits; }

  void setSafetyDepth(double meters);
  DuzDepth safetyDepth() const { return m_safetyDepth; }
  void setShallowWaterDepth(double meters);
  DuzDepth shallowWaterDepth() const { return m_shallowWaterDepth; }
  void enableShallowWaterHighlight() { m_shallowWaterHighlight = true; }
  void disableShallowWaterHighlight() { m_shallowWaterHighlight = false; }
  bool shallowWaterHighlight() const { return m_shallowWaterHighlight; }
  // A new solid brush of the colour packed as 0xAARRGGBB; always opaque.
  void setShallowWaterColor(int rgb);

  void enableSymbolHighlight() { m_symbolHighlight = true; }
  void disableSymbolHighlight() { m_symbolHighlight = false; }
  bool symbolHighlightEnabled() const { return m_symbolHighlight; }
  void enableLightSectorText() { m_lightSectorText = true; }
  void disableLightSectorText() { m_lightSectorText = false; }
  bool lightSectorTextEnabled() const { return m_lightSectorText; }
  void enableLightSectors() { m_lightSectors = true; }
  void disableLightSectors() { m_lightSectors = false; }
  bool lightSectorsVisible() const { return m_lightSectors; }
  void enableNavaidLabels() { m_navaidLabels = true; }
  void disableNavaidLabels() { m_navaidLabels = false; }
  bool navaidLabelsVisible() const { return m_navaidLabels; }
  void enableNatureOfSeabed() { m_natureOfSeabed = true; }
  void disableNatureOfSeabed() { m_natureOfSeabed = false; }
  bool natureOfSeabedEnabled() const { return m_natureOfSeabed; }

  void setTextScaleFactor(float factor) { m_textScaleFactor = factor; }
  float textScaleFactor() const { return m_textScaleFactor; }
  void setSymbolScaleFactor(float factor) { m_symbolScaleFactor = factor; }
  float symbolScaleFactor() const { return m_symbolScaleFactor; }
  bool scaleFactorChanged() const { return m_scaleFactorChanged; }
  void resetScaleFactorChanged() { m_scaleFactorChanged = false; }

  // Milliseconds since 1970-01-01 00:00 UTC.
  void setGpsTime(Int64 msecSinceEpoch) { m_gpsDateTime = DuzDateTime(msecSinceEpoch); }
  DuzDateTime gpsDateTime() const { return m_gpsDateTime; }

  void enableTideStations() { m_tideStationsVisible = true; }
  void disableTideStations() { m_tideStationsVisible = false; }
  bool tideStationsVisible() const { return m_tideStationsVisible; }
  void enableDetailedTideStations() { m_detailedTideStations = true; }
  void disableDetailedTideStations() { m_detailedTideStations = false; }
  bool detailedTideStations() const { return m_detailedTideStations; }

  void setDisplayCategories(UInt32 categories) { m_displayCategories = categories; }
  void addDisplayCategories(UInt32 categories) { m_displayCategories |= categories; }
  void removeDisplayCategories(UInt32 categories) { m_displayCategories &= ~categories; }
  UInt32 getDisplayCategories() const { return m_displayCategories; }

  void enableSatelliteDerivedData() { m_satelliteDerivedData = true; }
  void disableSatelliteDerivedData() { m_satelliteDerivedData = false; }
  bool useSatelliteDerivedData() const { return m_satelliteDerivedData; }
  void enableFishingBoundaries() { m_fishingBoundary = true; }
  void disableFishingBoundaries() { m_fishingBoundary = false; }
  bool useFishingBoundaries() const { return m_fishingBoundary; }

  // Packed 0xAARRGGBB as for setShallowWaterColor.
  void setContourLinesColor(int rgb);
  QColor contourLinesColor() const { return m_contourLinesColor; }
  void enableContourLinesColorByDepth() { m_contourLinesColorByDepth = true; }
  void disableContourLinesColorByDepth() { m_contourLinesColorByDepth = false; }
  bool contourLinesColorByDepth() const { return m_contourLinesColorByDepth; }

  // Bit value 1: the navigation (ENC) source; 2: the high-definition source.
  void addDepthSource(Int32 sources) { m_depthSources |= sources; }
  void removeDepthSource(Int32 sources) { m_depthSources &= ~sources; }
  void setDepthSources(Int32 sources) { m_depthSources = sources; }
  Int32 getDepthSources() const { return m_depthSources; }
  bool encDepthSourcesVisible() const { return (m_depthSources & 1) != 0; }
  bool hdDepthSourcesVisible() const { return (m_depthSources & 2) != 0; }

  void enableForcedHazards() { m_forceHazards = true; }
  void disableFrocedHazards() { m_forceHazards = false; }
  bool forcedHazards() const { return m_forceHazards; }

  void enablePointsOfInterest() { m_pointsOfInterest = true; }
  void disablePointsOfInterest() { m_pointsOfInterest = false; }
  bool pointsOfInterestVisible() const { return m_pointsOfInterest; }
  void enablePointsOfInterestLabels() { m_pointsOfInterestLabels = true; }
  void disablePointsOfInterestLabels() { m_pointsOfInterestLabels = false; }
  bool pointsOfInterestLabelsVisible() const { return m_pointsOfInterestLabels; }

  void setLandaBrush(QBrushPtr brush) { m_landaBrush = brush; }
  QBrushPtr landaBrush() const { return m_landaBrush; }

  // ---- Water-level offset: NaN or infinity give no depth ----
  DuzDepth offset() const { return m_offset; }
  double offsetFeet() const { return m_offset.Feet(); }
  double offsetMeters() const { return m_offset.Meters(); }
  // In raw units (0.1 mm), rounded.
  void setOffset(double units);
  void setOffsetFeet(double feet);
  void setOffsetMeters(double meters);

  // ---- Depth filters and hazards ----
  void addDepthFilter(int featureType, const DuzDepthRange& range);
  void addEncDepthFilter(DuzEncObjl objectClass, const DuzDepthRange& range);
  QList<DuzDepthRange> getDepthFilters(int featureType) const;
  QList<DuzDepthRange> getEncDepthFilters(DuzEncObjl objectClass) const;
  void clearDepthFilters(int featureType);
  void clearEncDepthFilters(DuzEncObjl objectClass);
  void addHazardType(int featureType) { m_hazardTypes.insert(featureType); }
  void removeHazardType(int featureType) { m_hazardTypes.remove(featureType); }
  QSet<int> getHazardTypes() const { return m_hazardTypes; }
  void clearHazardTypes() { m_hazardTypes.clear(); }
  void addHazardCategory(UInt32 categories) { m_hazardCategories |= categories; }
  void removeHazardCategory(UInt32 categories) { m_hazardCategories &= ~categories; }
  UInt32 getHazardCategories() const { return m_hazardCategories; }
  void clearHazardCategories() { m_hazardCategories = 0; }

  // ---- Depth areas and highlights ----
  // Each entry gets a new solid brush of its colour. Unsuffixed depths are
  // raw units (0.1 mm); one depth alone is the shallow end, the deep end
  // being DuzDepth::maxDepthValue. The set members throw "Out of range" for
  // an index outside the list and leave it unchanged.
  void addDepthArea(double shallow, double deep, const QColor& color);
  void addDepthArea(double shallow, double deep, byte r, byte g, byte b, byte a);
  void addDepthArea(const DuzDepthRange& range, const QColor& color);
  void addDepthAreaFeet(double shallow, double deep, const QColor& color);
  void addDepthAreaFeet(double shallow, double deep, byte r, byte g, byte b, byte a);
  void addDepthAreaMeters(double shallow, double deep, const QColor& color);
  void addDepthAreaMeters(double shallow, double deep, byte r, byte g, byte b, byte a);
  void addDepthAreaMeters(double shallow, byte r, byte g, byte b, byte a);
  void addDepthHighlight(double shallow, double deep, const QColor& color);
  void addDepthHighlight(double shallow, double deep, byte r, byte g, byte b, byte a);
  void addDepthHighlight(const DuzDepthRange& range, const QColor& color);
  void addDepthHighlightFeet(double shallow, double deep, const QColor& color);
  void addDepthHighlightFeet(double shallow, double deep, byte r, byte g, byte b, byte a);
  void addDepthHighlightMeters(double shallow, double deep, const QColor& color);
  void addDepthHighlightMeters(double shallow, double deep, byte r, byte g, byte b, byte a);
  void addDepthHighlightMeters(double shallow, byte r, byte g, byte b, byte a);
  void setDepthArea(int index, const DuzDepthRange& range, const QColor& color);
  void setDepthAreaFeet(int index, double shallow, double deep, const QColor& color);
  void setDepthAreaFeet(int index, double shallow, double deep, byte r, byte g, byte b, byte a);
  void setDepthAreaMeters(int index, double shallow, double deep, const QColor& color);
  void setDepthAreaMeters(int index, double shallow, double deep, byte r, byte g, byte b, byte a);
  void setDepthHighlight(int index, const DuzDepthRange& range, const QColor& color);
  void setDepthHighlightFeet(int index, double shallow, double deep, const QColor& color);
  void setDepthHighlightFeet(int index, double shallow, double deep, byte r, byte g, byte b, byte a);
  void setDepthHighlightMeters(int index, double shallow, double deep, const QColor& color);
  void setDepthHighlightMeters(int index, double shallow, double deep, byte r, byte g, byte b, byte a);
  void clearDepthAreas() { m_depthAreas.m_shadings.clear(); }
  void clearDepthHighlights() { m_depthHighlights.m_shadings.clear(); }
  // Empties both lists, hides spot soundings and makes the offset no depth.
  void clear();

  // ---- Queries of the renderer ----
  // The brush a depth area from `shallow` to `deep` is painted with, or null.
  QBrushPtr getBrush(const DuzDepth& shallow, const DuzDepth& deep, bool checkAll) const;
  // True when features of the definition are left out of the view.
  bool filterFeature(const DuzFeatureDefinition* featureDefinition) const;
  // True when `other` differs in a field the test covers.
  bool NeedsChartReload(const DuzViewOptions& other) const;
  bool NeedsChartUpdate(const DuzViewOptions& other) const;
  bool NeedsRenderItemsUpdate(const DuzViewOptions& other) const;
  // The same without the GPS time: only tide and current stations show it.
  bool NeedsTimelessItemsUpdate(const DuzViewOptions& other) const;

  bool m_spotSoundingVisible = true;
  bool m_contourLinesVisible = true;
  DuzDepth m_contourInterval{DuzDepth::UnitsPerFoot};
  DuzDepth m_previousContourInterval;
  bool m_tideStationsVisible = true;
  bool m_detailedTideStations = true;
  bool m_useDepthAreas = false;
  DuzDepthRangeShadings m_depthAreas;
  bool m_useDepthHighlights = false;
  DuzDepthRangeShadings m_depthHighlights;
  QHash<int, QList<DuzDepthRange>> m_depthFilters;
  QHash<DuzEncObjl, QList<DuzDepthRange>> m_encDepthFilters;
  QSet<int> m_hazardTypes;
  UInt32 m_hazardCategories = 0;
  UInt32 m_displayCategories = 0xFFFFFFFF;
  DuzDepth m_offset{0};
  DuzDepthUnits m_depthUnits = DuzDepthUnits_Meters;
  DuzSpeedUnits m_speedUnits = DuzSpeedUnits_MilesPerHour;
  bool m_shallowWaterHighlight = false;
  DuzDepth m_shallowWaterDepth{0};
  QBrushPtr m_shallowWaterBrush;
  QBrushPtr m_landaBrush;
  DuzDepth m_safetyDepth{0};
  bool m_symbolHighlight = false;
  bool m_lightSectorText = true;
  bool m_lightSectors = true;
  bool m_navaidLabels = true;
  float m_textScaleFactor = 1.0f;
  float m_symbolScaleFactor = 1.0f;
  bool m_scaleFactorChanged = false;
  DuzDateTime m_gpsDateTime{0};
  bool m_natureOfSeabed = false;
  bool m_pointsOfInterest = true;
  bool m_pointsOfInterestLabels = true;
  bool m_satelliteDerivedData = true;
  bool m_fishingBoundary = false;
  QColor m_contourLinesColor{0, 45, 100, 255};
  bool m_contourLinesColorByDepth = false;
  Int32 m_depthSources = 0;
  bool m_forceHazards = false;

 private:
  bool ChartFieldsDiffer(const DuzViewOptions& other) const;
};
using DuzViewOptionsPtr = QSharedPointer<DuzLib::DuzViewOptions>;

}  // namespace DuzLib

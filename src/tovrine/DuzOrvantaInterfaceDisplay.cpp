// The engine interface's display settings: the theme (text and symbol size,
// day or night, U.S. or international symbols), the depth and speed units,
// the display switches, the contour lines and the three depth filters.
//
// Almost every setter writes one field of the shared view options, which the
// next render or query reads; the theme, unit and filter variables defined
// here belong to this unit and outlive vInitDuzChart. The setters need the
// view options that vInitDuzChart creates. No lock: the chart-source layer
// calls them under its own mutex before each frame.
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFeatureDefinition.h"

using namespace DuzLib;

// ---- Theme and units ----
BOOLEAN m_bTextSize = FALSE;
BOOLEAN m_bIconSize = FALSE;
BOOLEAN m_bNightMode = FALSE;
BOOLEAN m_bInternational = FALSE;
Duz_Unit m_eDepthUnit = Duz_Feet;
Duz_Speed_Unit m_eSpeedUnit = Duz_MilesPerHour;
int m_s32TimeZoneShiftinSeconds = 0;

// ---- Depth filters (metres) ----
BOOLEAN m_bSoundingFilter = TRUE;
double m_dSoundingFilterRange = 10.0;
BOOLEAN m_bRockFilter = TRUE;
double m_dRockFilterRange = 10.0;
BOOLEAN m_bContourLinesFilter = TRUE;
double m_dContourLinesMinRange = 0;
double m_dContourLinesMaxRange = 0;

namespace {

// The scale factor of a large text or symbol; any value but exactly 1 is small.
constexpr float kLargeScale = 1.35f;

float scaleOf(BOOLEAN bLarge) { return bLarge == 1 ? kLargeScale : 1.0f; }

void setSymbolScale(float fScale) {
  m_viewOptions->m_scaleFactorChanged = fScale != m_viewOptions->m_symbolScaleFactor;
  m_viewOptions->m_symbolScaleFactor = fScale;
}

void setCategories(BOOLEAN bEnable, UInt32 categories) {
  if (bEnable != 0) {
    m_viewOptions->addDisplayCategories(categories);
  } else {
    m_viewOptions->removeDisplayCategories(categories);
  }
}

void setDepthSources(BOOLEAN bEnable, Int32 sources) {
  if (bEnable != 0) {
    m_viewOptions->addDepthSource(sources);
  } else {
    m_viewOptions->removeDepthSource(sources);
  }
}

DuzDepthRange metres(double shallow, double deep) {
  return DuzDepthRange(DuzDepth::FromMeters(shallow), DuzDepth::FromMeters(deep));
}

}  // namespace

// ---- Theme ----

void vSetTextSize(BOOLEAN bLargeText) {
  m_bTextSize = bLargeText;
  m_viewOptions->m_textScaleFactor = scaleOf(bLargeText);
}

void vSetIconSize(BOOLEAN bLargeIcon) {
  m_bIconSize = bLargeIcon;
  setSymbolScale(scaleOf(bLargeIcon));
}

void vSetSymbolScale(float fScale) { setSymbolScale(fScale); }

void vSetTextScale(float fScale) { m_viewOptions->m_textScaleFactor = fScale; }

// Night mode and the symbol set change every tile: each view starts again
// with a new frame and empty caches.
void vSetNightMode(BOOLEAN bNightMode) {
  if (bNightMode == m_bNightMode) return;
  m_bNightMode = bNightMode;
  m_renderStateMap.clear();
}

void vSetInternational(BOOLEAN bInternational) {
  if (bInternational == m_bInternational) return;
  m_bInternational = bInternational;
  m_renderStateMap.clear();
}

QString rGetThemeString() {
  QString theme = m_bIconSize ? "Large-Icons" : "Small-Icons";
  theme += m_bTextSize ? "_Large-Text" : "_Small-Text";
  theme += m_bNightMode ? "_Night" : "_Day";
  theme += m_bInternational ? "_International" : "_USA";
  return theme;
}

// ---- Units and time ----

void vSetDepthUnit(Duz_Unit eDepthUnit) {
  m_eDepthUnit = eDepthUnit;
  switch (eDepthUnit) {
    case Duz_Feet:
      m_viewOptions->setDepthUnitsFeet();
      break;
    case Duz_Meter:
      m_viewOptions->setDepthUnitsMeters();
      break;
    case Duz_Fathom:
      m_viewOptions->setDepthUnitsFathoms();
      break;
    default:
      break;
  }
}

void vSetSpeedUnit(Duz_Speed_Unit eSpeedUnit) {
  m_eSpeedUnit = eSpeedUnit;
  const int value = static_cast<int>(eSpeedUnit);
  if (value >= DuzSpeedUnits_MilesPerHour && value <= DuzSpeedUnits_Knots) {
    m_viewOptions->setSpeedUnits(static_cast<DuzSpeedUnits>(value));
  }
}

void vSetGpsDateTime(S64 sMsecSinceEpoch) { m_viewOptions->setGpsTime(sMsecSinceEpoch); }

// ---- Display switches ----

void vSetDisplayCategory(BOOLEAN bEnable, U32 category) { setCategories(bEnable, category); }
void vSetDisplayPorts(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Ports); }
void vSetDisplayNaturalWaterFeature(BOOLEAN bEnable) {
  setCategories(bEnable, DuzTarrowFeatureCategories_NaturalFeaturesWater);
}
void vSetDisplayNaturalObject(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_NauticalObjects); }
void vSetDisplayFishingObject(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_FishingObjects); }
void vSetDisplayShoreLine(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_ShorelineObjects); }
void vSetDisplayWreck(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Wrecks); }
void vSetDisplayOilGasArea(BOOLEAN bEnable) {
  setCategories(bEnable, DuzTarrowFeatureCategories_OilGasProductionAreas);
}
void vSetDisplayRoads(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Roads); }
void vSetDisplayCautionAndRouting(BOOLEAN bEnable) {
  setCategories(bEnable, DuzTarrowFeatureCategories_CautionRoutingData);
}
void vSetDisplayNavAid(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Navaids); }
void vSetDisplayAncorage(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Anchorage); }
void vSetDisplayObstruction(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Obstructions); }
void vSetDisplayNaturalLandFeature(BOOLEAN bEnable) {
  setCategories(bEnable, DuzTarrowFeatureCategories_NaturalFeaturesLand);
}
void vSetDisplayRock(BOOLEAN bEnable) { setCategories(bEnable, DuzTarrowFeatureCategories_Rocks); }

void vSetDisplayNavAidLabel(BOOLEAN bEnable) { m_viewOptions->m_navaidLabels = bEnable != 0; }
void vSetDisplayTideCurrent(BOOLEAN bEnable) { m_viewOptions->m_tideStationsVisible = bEnable != 0; }
void vSetDetailedTideStations(BOOLEAN bEnable) { m_viewOptions->m_detailedTideStations = bEnable != 0; }
void vSetDisplaySpotSoundings(BOOLEAN bEnable) { m_viewOptions->m_spotSoundingVisible = bEnable != 0; }
void vSetDisplayLightSectors(BOOLEAN bEnable) { m_viewOptions->m_lightSectors = bEnable != 0; }

void vSetDisplayLightSectorText(BOOLEAN bEnable) {
  if (bEnable != 0) {
    m_viewOptions->enableLightSectorText();
  } else {
    m_viewOptions->disableLightSectorText();
  }
}

// The seabed's own flag, not the category bit of the same name.
void vSetDisplayNatureOfSeabed(BOOLEAN bEnable) {
  if (bEnable != 0) {
    m_viewOptions->enableNatureOfSeabed();
  } else {
    m_viewOptions->disableNatureOfSeabed();
  }
}

void vSetDisplayPointsOfInterest(BOOLEAN bEnable) { m_viewOptions->m_pointsOfInterest = bEnable != 0; }
void vSetDisplayPointsOfInterestLabels(BOOLEAN bEnable) { m_viewOptions->m_pointsOfInterestLabels = bEnable != 0; }
void vSetHDBoundaries(BOOLEAN bEnable) { m_viewOptions->m_fishingBoundary = bEnable != 0; }
void vSetContourLines(BOOLEAN bEnable) { m_viewOptions->m_contourLinesVisible = bEnable != 0; }
void vSetContourLinesColorByDepth(BOOLEAN bEnable) { m_viewOptions->m_contourLinesColorByDepth = bEnable != 0; }
void vSetNavigationDataSource(BOOLEAN bEnable) { setDepthSources(bEnable, DuzDepthSource_ENC); }
void vSetFishingDataSource(BOOLEAN bEnable) { setDepthSources(bEnable, DuzDepthSource_HD); }
void vSetDepthSource(BOOLEAN bEnable, S32 sourceId) { setDepthSources(bEnable, sourceId); }

// ---- Contour lines ----

// The interval it replaces becomes the previous one.
void vSetContourLinesInterval(double dIntervalMeter) { m_viewOptions->SetContourIntervalInMeters(dIntervalMeter); }

void vSetContourLinesColor(int s32RgbaColor) { m_viewOptions->setContourLinesColor(s32RgbaColor); }

// ---- Depth filters ----

void vSetTovrineSoundingFilter(BOOLEAN bEnable) { m_bSoundingFilter = bEnable; }
void vSetTovrineSoundingFilterRange(double dRangeinMeter) { m_dSoundingFilterRange = dRangeinMeter; }
void vSetTovrineRockFilter(BOOLEAN bEnable) { m_bRockFilter = bEnable; }
void vSetTovrineRockFilterRange(double dRangeinMeter) { m_dRockFilterRange = dRangeinMeter; }

// The contour filter reaches the view options at once.
void vSetContourLinesFilter(BOOLEAN bEnable) {
  m_bContourLinesFilter = bEnable;
  vUpdateContourLinesFilter();
}

void vSetContourLinesMinRange(double dRangeInMeter) {
  m_dContourLinesMinRange = dRangeInMeter;
  vUpdateContourLinesFilter();
}

void vSetContourLinesMaxRange(double dRangeInMeter) {
  m_dContourLinesMaxRange = dRangeInMeter;
  vUpdateContourLinesFilter();
}

// An empty list filters nothing: with the filter off every sounding is drawn.
void vUpdateSoundingFilter() {
  m_viewOptions->clearDepthFilters(DuzFeatureTypes_DepthSounding);
  m_viewOptions->clearDepthFilters(DuzFeatureTypes_ENC_SOUNDG);
  m_viewOptions->clearEncDepthFilters(DuzEncObjl_SOUNDG);
  if (m_bSoundingFilter == 0) return;
  const DuzDepthRange range = metres(0, m_dSoundingFilterRange);
  m_viewOptions->addDepthFilter(DuzFeatureTypes_DepthSounding, range);
  m_viewOptions->addDepthFilter(DuzFeatureTypes_ENC_SOUNDG, range);
  m_viewOptions->addEncDepthFilter(DuzEncObjl_SOUNDG, range);
}

void vUpdateRockFilter() {
  m_viewOptions->clearEncDepthFilters(DuzEncObjl_UWTROC);
  if (m_bRockFilter == 0) return;
  m_viewOptions->addEncDepthFilter(DuzEncObjl_UWTROC, metres(0, m_dRockFilterRange));
}

void vUpdateContourLinesFilter() {
  m_viewOptions->clearDepthFilters(DuzFeatureTypes_ENC_DEPCNT);
  m_viewOptions->clearDepthFilters(DuzFeatureTypes_ShoalcraftContour);
  if (m_bContourLinesFilter == 0) return;
  const DuzDepthRange range = metres(m_dContourLinesMinRange, m_dContourLinesMaxRange);
  m_viewOptions->addDepthFilter(DuzFeatureTypes_ENC_DEPCNT, range);
  m_viewOptions->addDepthFilter(DuzFeatureTypes_ShoalcraftContour, range);
}

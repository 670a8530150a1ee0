// The engine interface's display settings: the theme name and the render
// states a theme change drops, the text and symbol scales, the units, every
// display switch, the contour lines and the three depth filters (at the next
// render, or at once for the contour filter).
#include <gtest/gtest.h>

#include <QColor>

#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

namespace duz_interface_display_test {

using namespace DuzLib;
using duz_interface_support::InterfaceGuard;

class InterfaceDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    vInitQt();
    vInitDuzChart();
  }

  InterfaceGuard guard_;
};

// A list of ranges as raw depth counts (tenths of a millimetre).
std::vector<std::pair<int, int>> Raw(const QList<DuzDepthRange>& ranges) {
  std::vector<std::pair<int, int>> out;
  for (const DuzDepthRange& r : ranges) out.emplace_back(r.m_shallow.ToInt(), r.m_deep.ToInt());
  return out;
}

using Ranges = std::vector<std::pair<int, int>>;
constexpr int kMetre = DuzDepth::UnitsPerMeter;

TEST_F(InterfaceDisplay, ThemeNameJoinsTheFourSwitches) {
  struct Case {
    BOOLEAN icon, text, night, international;
    const char* name;
  };
  const Case cases[] = {
      {FALSE, FALSE, FALSE, FALSE, "Small-Icons_Small-Text_Day_USA"},
      {TRUE, TRUE, TRUE, TRUE, "Large-Icons_Large-Text_Night_International"},
      {FALSE, TRUE, FALSE, FALSE, "Small-Icons_Large-Text_Day_USA"},
      {TRUE, FALSE, FALSE, FALSE, "Large-Icons_Small-Text_Day_USA"},
      {FALSE, FALSE, TRUE, FALSE, "Small-Icons_Small-Text_Night_USA"},
      {FALSE, FALSE, FALSE, TRUE, "Small-Icons_Small-Text_Day_International"},
  };
  for (const Case& c : cases) {
    vSetIconSize(c.icon);
    vSetTextSize(c.text);
    vSetNightMode(c.night);
    vSetInternational(c.international);
    EXPECT_EQ(rGetThemeString().toStdString(), c.name);
  }
}

// Night mode and the symbol set drop every view's render state when they
// change, and only then.
TEST_F(InterfaceDisplay, AChangedNightModeOrSymbolSetDropsTheRenderStates) {
  using Setter = void (*)(BOOLEAN);
  for (Setter set : {&vSetNightMode, &vSetInternational}) {
    set(FALSE);
    GetRenderingPercentage(0);
    GetRenderingPercentage(1);
    ASSERT_EQ(m_renderStateMap.size(), 2u);
    set(FALSE);
    EXPECT_EQ(m_renderStateMap.size(), 2u) << "the same value keeps them";
    set(TRUE);
    EXPECT_TRUE(m_renderStateMap.empty()) << "another value drops them";
    GetRenderingPercentage(0);
    set(TRUE);
    EXPECT_EQ(m_renderStateMap.size(), 1u);
    set(FALSE);
    EXPECT_TRUE(m_renderStateMap.empty());
  }
  EXPECT_EQ(m_bNightMode, FALSE);
  EXPECT_EQ(m_bInternational, FALSE);
}

// Only exactly 1 is large; the text size leaves the scale-changed flag alone.
TEST_F(InterfaceDisplay, TextSizeScalesTextsOnlyForExactlyOne) {
  struct Case {
    BOOLEAN value;
    float factor;
  };
  for (const Case c : {Case{1, 1.35f}, Case{0, 1.0f}, Case{2, 1.0f}, Case{255, 1.0f}}) {
    m_viewOptions->m_scaleFactorChanged = true;
    vSetTextSize(c.value);
    EXPECT_EQ(m_bTextSize, c.value);
    EXPECT_EQ(m_viewOptions->m_textScaleFactor, c.factor) << int(c.value);
    EXPECT_TRUE(m_viewOptions->m_scaleFactorChanged);
  }
  vSetTextScale(0.75f);
  EXPECT_EQ(m_viewOptions->m_textScaleFactor, 0.75f);
}

// The scale-changed flag says whether this call changed the symbol factor:
// a second equal call clears a pending change.
TEST_F(InterfaceDisplay, IconSizeMarksAChangedScaleAndAnUnchangedCallClearsIt) {
  vSetIconSize(TRUE);
  EXPECT_EQ(m_viewOptions->m_symbolScaleFactor, 1.35f);
  EXPECT_TRUE(m_viewOptions->m_scaleFactorChanged);
  vSetIconSize(TRUE);
  EXPECT_EQ(m_viewOptions->m_symbolScaleFactor, 1.35f);
  EXPECT_FALSE(m_viewOptions->m_scaleFactorChanged);
  vSetIconSize(2);
  EXPECT_EQ(m_bIconSize, 2);
  EXPECT_EQ(m_viewOptions->m_symbolScaleFactor, 1.0f);
  EXPECT_TRUE(m_viewOptions->m_scaleFactorChanged);

  vSetSymbolScale(1.0f);
  EXPECT_FALSE(m_viewOptions->m_scaleFactorChanged);
  vSetSymbolScale(2.5f);
  EXPECT_EQ(m_viewOptions->m_symbolScaleFactor, 2.5f);
  EXPECT_TRUE(m_viewOptions->m_scaleFactorChanged);
}

TEST_F(InterfaceDisplay, UnitsOutsideTheirRangeAreOnlyStored) {
  struct Case {
    int value;
    DuzDepthUnits depth;
    DuzSpeedUnits speed;
  };
  const Case cases[] = {
      {0, DuzDepthUnits_Feet, DuzSpeedUnits_MilesPerHour},
      {1, DuzDepthUnits_Meters, DuzSpeedUnits_KilometersPerHour},
      {2, DuzDepthUnits_Fathoms, DuzSpeedUnits_Knots},
      // 3 and -1: the view options keep what the case before set.
      {3, DuzDepthUnits_Fathoms, DuzSpeedUnits_Knots},
      {-1, DuzDepthUnits_Fathoms, DuzSpeedUnits_Knots},
  };
  for (const Case& c : cases) {
    vSetDepthUnit(static_cast<Duz_Unit>(c.value));
    vSetSpeedUnit(static_cast<Duz_Speed_Unit>(c.value));
    EXPECT_EQ(static_cast<int>(m_eDepthUnit), c.value);
    EXPECT_EQ(static_cast<int>(m_eSpeedUnit), c.value);
    EXPECT_EQ(m_viewOptions->m_depthUnits, c.depth) << c.value;
    EXPECT_EQ(m_viewOptions->m_speedUnits, c.speed) << c.value;
  }
}

// Straight into the view options: no 359 s threshold, the stored time unchanged.
TEST_F(InterfaceDisplay, GpsDateTimeGoesStraightIntoTheViewOptions) {
  m_s64GpsTimeInMSec.store(700000);
  vSetGpsDateTime(1000);
  EXPECT_EQ(m_viewOptions->m_gpsDateTime.MSecsSinceEpoch(), 1000);
  vSetGpsDateTime(-5);
  EXPECT_EQ(m_viewOptions->m_gpsDateTime.MSecsSinceEpoch(), -5);
  EXPECT_EQ(m_s64GpsTimeInMSec.load(), 700000);
}

// Each category switch sets or clears its bit and no other.
TEST_F(InterfaceDisplay, CategorySwitchesSetAndClearTheirOwnBit) {
  struct Case {
    void (*set)(BOOLEAN);
    UInt32 bit;
  };
  const Case cases[] = {
      {vSetDisplayPorts, DuzTarrowFeatureCategories_Ports},
      {vSetDisplayNaturalWaterFeature, DuzTarrowFeatureCategories_NaturalFeaturesWater},
      {vSetDisplayNaturalObject, DuzTarrowFeatureCategories_NauticalObjects},
      {vSetDisplayFishingObject, DuzTarrowFeatureCategories_FishingObjects},
      {vSetDisplayShoreLine, DuzTarrowFeatureCategories_ShorelineObjects},
      {vSetDisplayWreck, DuzTarrowFeatureCategories_Wrecks},
      {vSetDisplayOilGasArea, DuzTarrowFeatureCategories_OilGasProductionAreas},
      {vSetDisplayRoads, DuzTarrowFeatureCategories_Roads},
      {vSetDisplayCautionAndRouting, DuzTarrowFeatureCategories_CautionRoutingData},
      {vSetDisplayNavAid, DuzTarrowFeatureCategories_Navaids},
      {vSetDisplayAncorage, DuzTarrowFeatureCategories_Anchorage},
      {vSetDisplayObstruction, DuzTarrowFeatureCategories_Obstructions},
      {vSetDisplayNaturalLandFeature, DuzTarrowFeatureCategories_NaturalFeaturesLand},
      {vSetDisplayRock, DuzTarrowFeatureCategories_Rocks},
  };
  for (const Case& c : cases) {
    m_viewOptions->m_displayCategories = 0xFFFFFFFF;
    c.set(FALSE);
    EXPECT_EQ(m_viewOptions->m_displayCategories, 0xFFFFFFFF & ~c.bit) << std::hex << c.bit;
    m_viewOptions->m_displayCategories = 0;
    c.set(2);  // any value but 0 is on
    EXPECT_EQ(m_viewOptions->m_displayCategories, c.bit) << std::hex << c.bit;
  }
  m_viewOptions->m_displayCategories = 0x1;
  vSetDisplayCategory(TRUE, 0x8006);
  EXPECT_EQ(m_viewOptions->m_displayCategories, 0x8007u);
  vSetDisplayCategory(FALSE, 0x0003);
  EXPECT_EQ(m_viewOptions->m_displayCategories, 0x8004u);
}

// Each flag switch stores TRUE or FALSE in its own field.
TEST_F(InterfaceDisplay, FlagSwitchesSetTheirOwnField) {
  struct Case {
    void (*set)(BOOLEAN);
    bool DuzViewOptions::*field;
  };
  const Case cases[] = {
      {vSetDisplayNavAidLabel, &DuzViewOptions::m_navaidLabels},
      {vSetDisplayTideCurrent, &DuzViewOptions::m_tideStationsVisible},
      {vSetDetailedTideStations, &DuzViewOptions::m_detailedTideStations},
      {vSetDisplaySpotSoundings, &DuzViewOptions::m_spotSoundingVisible},
      {vSetDisplayLightSectors, &DuzViewOptions::m_lightSectors},
      {vSetDisplayLightSectorText, &DuzViewOptions::m_lightSectorText},
      {vSetDisplayNatureOfSeabed, &DuzViewOptions::m_natureOfSeabed},
      {vSetDisplayPointsOfInterest, &DuzViewOptions::m_pointsOfInterest},
      {vSetDisplayPointsOfInterestLabels, &DuzViewOptions::m_pointsOfInterestLabels},
      {vSetHDBoundaries, &DuzViewOptions::m_fishingBoundary},
      {vSetContourLines, &DuzViewOptions::m_contourLinesVisible},
      {vSetContourLinesColorByDepth, &DuzViewOptions::m_contourLinesColorByDepth},
  };
  for (const Case& c : cases) {
    const DuzViewOptions before = *m_viewOptions;
    c.set(FALSE);
    EXPECT_FALSE((*m_viewOptions).*c.field);
    c.set(2);
    EXPECT_TRUE((*m_viewOptions).*c.field);
    c.set(TRUE);
    EXPECT_TRUE((*m_viewOptions).*c.field);
    // Nothing else moved: with the field put back the records agree.
    DuzViewOptions after = *m_viewOptions;
    after.*c.field = before.*c.field;
    EXPECT_FALSE(after.NeedsChartUpdate(before));
    EXPECT_FALSE(after.NeedsRenderItemsUpdate(before));
  }
  // The seabed switch is the seabed's own flag, not the category bit.
  m_viewOptions->m_displayCategories = 0;
  vSetDisplayNatureOfSeabed(TRUE);
  EXPECT_EQ(m_viewOptions->m_displayCategories, 0u);
}

TEST_F(InterfaceDisplay, DepthSourceSwitchesSetTheirBits) {
  m_viewOptions->m_depthSources = 0;
  vSetNavigationDataSource(TRUE);
  EXPECT_EQ(m_viewOptions->m_depthSources, DuzDepthSource_ENC);
  vSetFishingDataSource(TRUE);
  EXPECT_EQ(m_viewOptions->m_depthSources, DuzDepthSource_ENC | DuzDepthSource_HD);
  vSetNavigationDataSource(FALSE);
  EXPECT_EQ(m_viewOptions->m_depthSources, DuzDepthSource_HD);
  vSetDepthSource(TRUE, 5);
  EXPECT_EQ(m_viewOptions->m_depthSources, 7);
  vSetDepthSource(FALSE, 3);
  EXPECT_EQ(m_viewOptions->m_depthSources, 4);
}

TEST_F(InterfaceDisplay, ContourIntervalKeepsTheOldOneAndTheColourIsOpaque) {
  const DuzDepth first = m_viewOptions->m_contourInterval;
  vSetContourLinesInterval(5.0);
  EXPECT_EQ(m_viewOptions->m_contourInterval.ToInt(), 5 * kMetre);
  EXPECT_EQ(m_viewOptions->m_previousContourInterval, first);
  vSetContourLinesInterval(2.5);
  EXPECT_EQ(m_viewOptions->m_contourInterval.ToInt(), 25000);
  EXPECT_EQ(m_viewOptions->m_previousContourInterval.ToInt(), 5 * kMetre);

  vSetContourLinesColor(0x123456);
  EXPECT_EQ(m_viewOptions->m_contourLinesColor, QColor(0x12, 0x34, 0x56, 255));
  vSetContourLinesColor(0x00ABCDEF);  // no alpha in the value: still opaque
  EXPECT_EQ(m_viewOptions->m_contourLinesColor, QColor(0xAB, 0xCD, 0xEF, 255));
}

// The sounding and rock filters are stored and reach the view options when
// the render rebuilds them; an empty list filters nothing.
TEST_F(InterfaceDisplay, SoundingAndRockFiltersReachTheViewOptionsWhenRebuilt) {
  vSetTovrineSoundingFilterRange(20.0);
  vSetTovrineRockFilterRange(7.5);
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_DepthSounding).isEmpty()) << "not before the rebuild";
  vUpdateSoundingFilter();
  vUpdateRockFilter();
  const Ranges sounding = {{0, 20 * kMetre}};
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_DepthSounding)), sounding);
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_SOUNDG)), sounding);
  EXPECT_EQ(Raw(m_viewOptions->getEncDepthFilters(DuzEncObjl_SOUNDG)), sounding);
  EXPECT_EQ(Raw(m_viewOptions->getEncDepthFilters(DuzEncObjl_UWTROC)), (Ranges{{0, 75000}}));
  // A second rebuild replaces, never appends.
  vUpdateSoundingFilter();
  vUpdateRockFilter();
  EXPECT_EQ(Raw(m_viewOptions->getEncDepthFilters(DuzEncObjl_SOUNDG)), sounding);
  EXPECT_EQ(m_viewOptions->getEncDepthFilters(DuzEncObjl_UWTROC).size(), 1);

  vSetTovrineSoundingFilter(FALSE);
  vSetTovrineRockFilter(FALSE);
  vUpdateSoundingFilter();
  vUpdateRockFilter();
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_DepthSounding).isEmpty());
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_SOUNDG).isEmpty());
  EXPECT_TRUE(m_viewOptions->getEncDepthFilters(DuzEncObjl_SOUNDG).isEmpty());
  EXPECT_TRUE(m_viewOptions->getEncDepthFilters(DuzEncObjl_UWTROC).isEmpty());
}

// The engine's own defaults: soundings and rocks down to 10 m, rebuilt by
// the render itself (here of an empty chart set, the background alone).
TEST_F(InterfaceDisplay, TheSoundingFilterOffEmptiesItsListsAtTheNextRender) {
  vUpdateDuzChartSource();  // an empty catalogue: an empty set
  SetViewSize(64, 32);
  vSetDuzViews();
  std::vector<quint16> buffer(64 * 32, 0);
  ASSERT_EQ(vRenderDuzChart(64, 32, buffer.data(), 0), 0);
  const Ranges tenMetres = {{0, 10 * kMetre}};
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_DepthSounding)), tenMetres);
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_SOUNDG)), tenMetres);
  EXPECT_EQ(Raw(m_viewOptions->getEncDepthFilters(DuzEncObjl_SOUNDG)), tenMetres);
  EXPECT_EQ(Raw(m_viewOptions->getEncDepthFilters(DuzEncObjl_UWTROC)), tenMetres);

  vSetTovrineSoundingFilter(FALSE);
  EXPECT_EQ(m_viewOptions->getDepthFilters(DuzFeatureTypes_DepthSounding).size(), 1) << "stored only";
  ASSERT_EQ(vRenderDuzChart(64, 32, buffer.data(), 0), 0);
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_DepthSounding).isEmpty());
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_SOUNDG).isEmpty());
  EXPECT_TRUE(m_viewOptions->getEncDepthFilters(DuzEncObjl_SOUNDG).isEmpty());
  EXPECT_EQ(Raw(m_viewOptions->getEncDepthFilters(DuzEncObjl_UWTROC)), tenMetres) << "the rock filter stays";
}

// The contour filter reaches the view options at once, through its setters
// alone: new view options carry none.
TEST_F(InterfaceDisplay, TheContourFilterTakesEffectAtOnce) {
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_DEPCNT).isEmpty());
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ShoalcraftContour).isEmpty());
  vSetContourLinesMaxRange(30.0);
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_DEPCNT)), (Ranges{{0, 30 * kMetre}}));
  vSetContourLinesMinRange(2.0);
  const Ranges range = {{2 * kMetre, 30 * kMetre}};
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_DEPCNT)), range);
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_ShoalcraftContour)), range);

  vSetContourLinesFilter(FALSE);
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_DEPCNT).isEmpty());
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ShoalcraftContour).isEmpty());
  vSetContourLinesMinRange(4.0);
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_DEPCNT).isEmpty()) << "off stays off";
  vSetContourLinesFilter(TRUE);
  EXPECT_EQ(Raw(m_viewOptions->getDepthFilters(DuzFeatureTypes_ShoalcraftContour)),
            (Ranges{{4 * kMetre, 30 * kMetre}}));

  // The variables outlive a restart; the new view options start without the filter.
  vInitDuzChart();
  EXPECT_TRUE(m_viewOptions->getDepthFilters(DuzFeatureTypes_ENC_DEPCNT).isEmpty());
  EXPECT_EQ(m_dContourLinesMinRange, 4.0);
  EXPECT_EQ(m_dContourLinesMaxRange, 30.0);
}

}  // namespace duz_interface_display_test

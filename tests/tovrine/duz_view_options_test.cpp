// The options a view is drawn under: defaults, the brush of a depth area
// (shallow water, drying areas, highlights, depth areas), which features are
// filtered out, the depth-area and highlight family, the offset forms and
// the three change tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzViewOptions.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::OpenBuffer;
using duz_test::ThrownBy;

namespace {

// A depth counts ten-thousandths of a metre, so M(30) reads back as 300000 and M(1.9999) lies one
// unit below M(2). The bound checks below depend on that step.
DuzDepth M(double meters) { return DuzDepth::FromMeters(meters); }

// A definition of the feature type and category bits.
DuzFeatureDefinitionPtr DefinitionOf(Int32 featureType, UInt32 categories = 0) {
  // The values are written in the order in which the buffer is read, so moving or dropping a field
  // shifts those after it. By the widths in the writer names they add up to 72 bytes, the number
  // written first; the feature type starts at byte 16 and the category bits at byte 36.
  Bytes b;
  b.u16(72).u16(0).u32(0).u32(0).f32(0).i32(featureType).i32(-1).i32(-1).i32(-1);
  b.i8(0).i8(0).u8(0).u8(0).u32(categories).i32(-1).f32(0).i32(-1).i32(-1).i32(-1);
  b.u8(0).u8(0).u16(0).u32(0).u32(0);
  // The dictionary pointer is empty, since the filter tests below vary nothing but the feature
  // type and the category bits.
  return DuzFeatureDefinitionPtr::create(OpenBuffer(b.get()), DuzDictionaryPtr());
}

// A null brush becomes a default QColor, which is invalid and equals none of the colours expected
// below. A lookup without a match then fails the comparison instead of dereferencing null.
QColor ColorOf(const QBrushPtr& brush) { return brush ? brush->color() : QColor(); }

}  // namespace

// The later tests start from a default object and change a few settings, so a changed default can
// alter what those tests prove as well as this one.
TEST(DuzViewOptionsDefaults, AsBuilt) {
  const DuzViewOptions o;
  EXPECT_TRUE(o.GetSpotSounding());
  EXPECT_TRUE(o.GetContourLinesVisibility());
  // In ten-thousandths of a metre 3048 is one foot, the same number that addDepthAreaFeet stores
  // for a depth of 1.
  EXPECT_EQ(o.ContourInterval().ToInt(), 3048);
  // No interval has been replaced yet, so the previous one is invalid rather than 0. The interval
  // setters fill it in.
  EXPECT_TRUE(o.m_previousContourInterval.IsInvalid());
  EXPECT_TRUE(o.tideStationsVisible());
  EXPECT_TRUE(o.detailedTideStations());
  EXPECT_FALSE(o.depthShading());
  EXPECT_FALSE(o.depthHighlights());
  EXPECT_TRUE(o.m_depthAreas.m_shadings.empty());
  EXPECT_TRUE(o.getHazardTypes().isEmpty());
  EXPECT_EQ(o.getHazardCategories(), 0u);
  // The display mask starts with its 32 bits set and is narrowed by removing bits, whereas the
  // hazard mask above starts empty and is filled by adding them.
  EXPECT_EQ(o.getDisplayCategories(), 0xFFFFFFFFu);
  EXPECT_EQ(o.offset().ToInt(), 0);
  EXPECT_EQ(o.depthUnits(), DuzDepthUnits_Meters);
  EXPECT_EQ(o.speedUnits(), DuzSpeedUnits_MilesPerHour);
  EXPECT_FALSE(o.shallowWaterHighlight());
  EXPECT_EQ(o.shallowWaterDepth().ToInt(), 0);
  // A null brush has to stop the test here, because the next two lines dereference it.
  ASSERT_FALSE(o.m_shallowWaterBrush.isNull());
  EXPECT_EQ(o.m_shallowWaterBrush->color(), QColor(Qt::red));
  EXPECT_EQ(o.m_shallowWaterBrush->style(), Qt::SolidPattern);
  // Until a land brush is set, the drying rule of getBrush has nothing to hand out and such an
  // area gets null.
  EXPECT_TRUE(o.landaBrush().isNull());
  EXPECT_EQ(o.safetyDepth().ToInt(), 0);
  EXPECT_FALSE(o.symbolHighlightEnabled());
  EXPECT_TRUE(o.lightSectorTextEnabled());
  EXPECT_TRUE(o.lightSectorsVisible());
  EXPECT_TRUE(o.navaidLabelsVisible());
  EXPECT_EQ(o.textScaleFactor(), 1.0f);
  EXPECT_EQ(o.symbolScaleFactor(), 1.0f);
  EXPECT_FALSE(o.scaleFactorChanged());
  EXPECT_EQ(o.gpsDateTime().MSecsSinceEpoch(), 0);
  EXPECT_FALSE(o.natureOfSeabedEnabled());
  EXPECT_TRUE(o.pointsOfInterestVisible());
  EXPECT_TRUE(o.pointsOfInterestLabelsVisible());
  EXPECT_TRUE(o.useSatelliteDerivedData());
  EXPECT_FALSE(o.useFishingBoundaries());
  EXPECT_EQ(o.contourLinesColor(), QColor(0, 45, 100, 255));
  EXPECT_FALSE(o.contourLinesColorByDepth());
  EXPECT_EQ(o.getDepthSources(), 0);
  EXPECT_FALSE(o.forcedHazards());
}

// ---- getBrush ---------------------------------------------------------------------------------

TEST(DuzViewOptionsBrush, DefaultObjectOnlyWithCheckAllAndShallowOrDry) {
  const DuzViewOptions o;
  // The field red says whether the shallow-water brush is expected once the third argument of
  // getBrush is true.
  struct Case {
    DuzDepth shallow, deep;
    bool red;
  };
  // With the default shallow-water depth of 0, the brush applies when the shallow end is below 0
  // or the deep end is at or below 0. So 0 to 0 matches by its deep end, 0 to 1 misses by one
  // unit, and 1 m to 0 matches although its shallow end is deeper. A default-built shallow depth
  // matches too, which sets it apart from DuzDepth(0).
  const Case cases[] = {
      {DuzDepth(-1), M(5), true},
      {DuzDepth(), M(5), true},
      {DuzDepth(0), DuzDepth(0), true},
      {DuzDepth(0), DuzDepth(1), false},
      {DuzDepth(-5), DuzDepth(-1), true},
      {M(1), DuzDepth(0), true},
      {M(1), DuzDepth(-1), true},
      {DuzDepth(0), M(5), false},
      {M(1), M(5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shallow.ToInt()) + " " + std::to_string(c.deep.ToInt()));
    // With false, a rule counts only while its switch is on, and a default object has them off.
    // With true, on the next line, the rules are consulted whatever the switches say.
    EXPECT_TRUE(o.getBrush(c.shallow, c.deep, false).isNull());
    const QBrushPtr b = o.getBrush(c.shallow, c.deep, true);
    if (c.red) {
      // Shared pointers compare by address, so this demands the options' own brush object and not
      // merely another red one.
      EXPECT_EQ(b, o.m_shallowWaterBrush);
    } else {
      EXPECT_TRUE(b.isNull());
    }
  }
}

TEST(DuzViewOptionsBrush, ShallowWaterHighlight) {
  DuzViewOptions o;
  o.enableShallowWaterHighlight();
  // The argument is in metres, so the bound is stored as 20000 and the cases below can sit exactly
  // on it or one unit to either side.
  o.setShallowWaterDepth(2.0);
  EXPECT_EQ(o.getBrush(M(1), M(5), false), o.m_shallowWaterBrush);
  EXPECT_TRUE(o.getBrush(M(3), M(5), false).isNull());
  // On the bound: shallow exactly 2 m is not shallower; deep exactly 2 m is.
  EXPECT_TRUE(o.getBrush(M(2), M(5), false).isNull());
  // 1.9999 m is 19999, one unit short of the bound, and that is enough to match.
  EXPECT_EQ(o.getBrush(M(1.9999), M(5), false), o.m_shallowWaterBrush);
  EXPECT_EQ(o.getBrush(M(0.5), M(2), false), o.m_shallowWaterBrush);
  // Neither end qualifies: the shallow end equals the bound, and the deep end, 20001, is one unit
  // past it.
  EXPECT_TRUE(o.getBrush(M(2), M(2.0001), false).isNull());
  // A highlight or depth area still matches a deeper area.
  o.enableDepthShading();
  // An area from 3 m to 5 m fails the shallow-water rule, so the lookup goes on to the depth areas
  // although the highlight stays enabled.
  o.addDepthAreaMeters(3, 10, QColor(Qt::blue));
  EXPECT_EQ(ColorOf(o.getBrush(M(3), M(5), false)), QColor(Qt::blue));
}

TEST(DuzViewOptionsBrush, DryingAreaTakesTheLandBrush) {
  DuzViewOptions o;
  // The shallow end is above water, but no land brush has been set and the shallow-water highlight
  // is off, so the result is null.
  EXPECT_TRUE(o.getBrush(DuzDepth(-10), M(1), false).isNull());
  const QBrushPtr land = QBrushPtr::create(QColor(200, 180, 120));
  o.setLandaBrush(land);
  EXPECT_EQ(o.getBrush(DuzDepth(-10), M(1), false), land);
  // A default-built depth counts as drying, while a depth of exactly 0 on the next line does not.
  EXPECT_EQ(o.getBrush(DuzDepth(), M(1), false), land);
  EXPECT_TRUE(o.getBrush(DuzDepth(0), M(1), false).isNull());
  // The shallow-water rule comes first.
  EXPECT_EQ(o.getBrush(DuzDepth(-10), M(1), true), o.m_shallowWaterBrush);
}

// A highlight matches by overlap with open ends: the area must start above the highlight's deep
// end and finish below its shallow end. For 2 m to 4 m, an area of 1 m to 6 m spans it and
// matches, while 4 m to 6 m and 1 m to 2 m merely touch it and do not.
TEST(DuzViewOptionsBrush, HighlightRulesAndOrder) {
  DuzViewOptions o;
  o.enableDepthHighlights();
  o.addDepthHighlightMeters(2, 4, QColor(Qt::yellow));
  struct Case {
    double shallow, deep;
    bool match;
  };
  const Case cases[] = {
      {2.5, 3.5, true},  // inside
      {3, 6, true},      // from above
      {1, 3, true},      // from below
      {1, 6, true},      // spanning
      {5, 6, false},     {0.5, 1.5, false}, {4, 6, false}, {1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shallow) + "-" + std::to_string(c.deep));
    // Only the presence of a brush is compared here; its colour is checked further down, where a
    // second rule competes for the same area.
    EXPECT_EQ(o.getBrush(M(c.shallow), M(c.deep), false).isNull(), !c.match);
  }
  // Highlights before depth areas; off, the area answers; checkAll uses both.
  o.enableDepthShading();
  // This area covers 3 m to 6 m as well, so the colour returned below shows which of the two rules
  // answered.
  o.addDepthAreaMeters(0, 100, QColor(Qt::green));
  EXPECT_EQ(ColorOf(o.getBrush(M(3), M(6), false)), QColor(Qt::yellow));
  o.disableDepthHighlights();
  EXPECT_EQ(ColorOf(o.getBrush(M(3), M(6), false)), QColor(Qt::green));
  o.disableDepthShading();
  EXPECT_TRUE(o.getBrush(M(3), M(6), false).isNull());
  // With both switches off, true still finds the highlight first. The shallow-water rule stays out
  // of it because 3 m is not below the default bound of 0.
  EXPECT_EQ(ColorOf(o.getBrush(M(3), M(6), true)), QColor(Qt::yellow));
  // 50 m to 60 m misses the highlight of 2 m to 4 m, so the lookup falls through to the depth area
  // of 0 m to 100 m.
  EXPECT_EQ(ColorOf(o.getBrush(M(50), M(60), true)), QColor(Qt::green));
}

// Neighbouring areas share a bound, and the shallow end of the query decides between them. At
// exactly 2 m the deeper area answers, one unit less gives the shallower one, and 4 m is already
// past the last area.
TEST(DuzViewOptionsBrush, DepthAreasBoundaries) {
  DuzViewOptions o;
  o.enableDepthShading();
  o.addDepthAreaMeters(0, 2, QColor(Qt::cyan));
  o.addDepthAreaMeters(2, 4, QColor(Qt::blue));
  EXPECT_EQ(ColorOf(o.getBrush(M(2), M(3), false)), QColor(Qt::blue));
  EXPECT_EQ(ColorOf(o.getBrush(M(1.9999), M(3), false)), QColor(Qt::cyan));
  EXPECT_EQ(ColorOf(o.getBrush(M(0), M(3), false)), QColor(Qt::cyan));
  EXPECT_TRUE(o.getBrush(M(4), M(5), false).isNull());
  // The deep end of 5 m lies beyond both areas, yet a default-built shallow depth finds neither of
  // them, and no land brush is set.
  EXPECT_TRUE(o.getBrush(DuzDepth(), M(5), false).isNull());
  // The single-depth form reaches to the deepest depth.
  o.addDepthAreaMeters(4, 1, 2, 3, 255);
  // The list entry carries the largest depth value as its deep end, so this area has no practical
  // lower limit.
  EXPECT_EQ(o.m_depthAreas.m_shadings.back().m_range.m_deep.ToInt(), DuzDepth::maxDepthValue);
  // The first two areas end at 4 m, so a match at 9000 m can come from the open-ended one alone.
  EXPECT_EQ(ColorOf(o.getBrush(M(9000), M(9001), false)), QColor(1, 2, 3, 255));
}

// ---- filterFeature ------------------------------------------------------------------------------

TEST(DuzViewOptionsFilter, SoundingsHazardsAndSources) {
  DuzViewOptions o;
  const DuzFeatureDefinitionPtr sounding = DefinitionOf(DuzFeatureTypes_DepthSounding);
  // A true result means the feature is left out of the drawing, so false here says that soundings
  // are shown by default.
  EXPECT_FALSE(o.filterFeature(sounding.data()));
  o.disableSpotSoundings();
  EXPECT_TRUE(o.filterFeature(sounding.data()));
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_ENC_SOUNDG).data()));
  // A hazard type overrides the disabled sounding switch, but just for that type: the other
  // sounding type below stays filtered.
  o.addHazardType(DuzFeatureTypes_DepthSounding);
  EXPECT_FALSE(o.filterFeature(sounding.data()));
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_ENC_SOUNDG).data()));
  o.removeHazardType(DuzFeatureTypes_DepthSounding);
  EXPECT_TRUE(o.filterFeature(sounding.data()));
  // One shared bit is enough to count as a hazard. Categories 0x6 contain 0x4 and the sounding is
  // shown; 0x3 has no bit in common with it and the sounding stays filtered.
  o.addHazardCategory(0x4);
  EXPECT_FALSE(o.filterFeature(DefinitionOf(DuzFeatureTypes_DepthSounding, 0x6).data()));
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_DepthSounding, 0x3).data()));

  // The flag withoutSources is the expected filter result while no depth source is set, which is
  // the default.
  struct Case {
    Int32 type;
    bool withoutSources;
  };
  // Contours and depth areas of both families vanish without a depth source, while the last two
  // types do not depend on sources.
  const Case bySource[] = {{DuzFeatureTypes_ShoalcraftContour, true}, {DuzFeatureTypes_ShoalcraftDepthArea, true},
                           {DuzFeatureTypes_ENC_DEPARE, true},        {DuzFeatureTypes_ENC_DEPCNT, true},
                           {DuzFeatureTypes_TideCurrentStation, false}, {DuzFeatureTypes_General, false}};
  for (const Case& c : bySource) EXPECT_EQ(o.filterFeature(DefinitionOf(c.type).data()), c.withoutSources) << c.type;
  // Bit 2 lets the Shoalcraft types through and bit 1 the ENC types. Neither bit opens the other
  // family, as the pairs of checks here and below show.
  o.setDepthSources(2);
  EXPECT_FALSE(o.filterFeature(DefinitionOf(DuzFeatureTypes_ShoalcraftContour).data()));
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_ENC_DEPARE).data()));
  o.setDepthSources(1);
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_ShoalcraftDepthArea).data()));
  EXPECT_FALSE(o.filterFeature(DefinitionOf(DuzFeatureTypes_ENC_DEPCNT).data()));

  EXPECT_FALSE(o.filterFeature(DefinitionOf(DuzFeatureTypes_TideStation).data()));
  // The tide station switch also hides current stations, but the combined tide and current type
  // stays visible.
  o.disableTideStations();
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_TideStation).data()));
  EXPECT_TRUE(o.filterFeature(DefinitionOf(DuzFeatureTypes_CurrentStation).data()));
  EXPECT_FALSE(o.filterFeature(DefinitionOf(DuzFeatureTypes_TideCurrentStation).data()));
  // A null definition is accepted and counts as not filtered.
  EXPECT_FALSE(o.filterFeature(nullptr));
}

// ---- Depth areas and highlights ----------------------------------------------------------------

TEST(DuzViewOptionsFamily, UnitsColoursAndSetOutOfRange) {
  DuzViewOptions o;
  // The form without a unit takes ten-thousandths of a metre and rounds to the nearest whole one,
  // so 100.4 becomes 100 and 200.6 becomes 201.
  o.addDepthArea(100.4, 200.6, QColor(Qt::red));
  o.addDepthAreaFeet(1, 2, 10, 20, 30, 40);
  o.addDepthArea(DuzDepthRange(DuzDepth(5), DuzDepth(6)), QColor(Qt::green));
  // This refers to the member list itself, so the later checks through it see the replacements
  // made further down.
  const auto& a = o.m_depthAreas.m_shadings;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].m_range.m_shallow.ToInt(), 100);
  EXPECT_EQ(a[0].m_range.m_deep.ToInt(), 201);
  EXPECT_EQ(a[1].m_range.m_shallow.ToInt(), 3048);
  EXPECT_EQ(a[1].m_range.m_deep.ToInt(), 6096);
  EXPECT_EQ(a[1].m_brush->color(), QColor(10, 20, 30, 40));
  EXPECT_EQ(a[1].m_brush->style(), Qt::SolidPattern);

  const DuzDepthRangeShadings before = o.m_depthAreas;
  // With three entries, -1 lies just below the valid indexes and 3 just past them. The highlight
  // list is still empty, so there both are out of range as well.
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ThrownBy([&] { o.setDepthArea(index, DuzDepthRange(DuzDepth(1), DuzDepth(2)), QColor(Qt::blue)); }),
              "Out of range");
    EXPECT_EQ(ThrownBy([&] { o.setDepthAreaMeters(index, 1, 2, 1, 1, 1, 1); }), "Out of range");
    EXPECT_EQ(ThrownBy([&] { o.setDepthHighlightFeet(index, 1, 2, QColor(Qt::blue)); }), "Out of range");
    // A refused index must leave the list as it was, which means the index is checked before
    // anything is written.
    EXPECT_TRUE(o.m_depthAreas == before);
  }
  // The entry that held the raw depths 5 to 6 is replaced in place, so the list keeps its three
  // entries and 1 m is stored as 10000.
  o.setDepthAreaMeters(2, 1, 2, QColor(Qt::blue));
  EXPECT_EQ(a[2].m_range.m_shallow.ToInt(), 10000);
  EXPECT_EQ(a[2].m_brush->color(), QColor(Qt::blue));
  EXPECT_FALSE(o.m_depthAreas == before);

  o.addDepthHighlight(1, 2, 1, 2, 3, 4);
  // The colour getter supplies the red component, 255; this form takes one depth and then four
  // colour components.
  o.addDepthHighlightMeters(5, QColor(Qt::red).red(), 0, 0, 255);
  o.setDepthHighlight(0, DuzDepthRange(DuzDepth(7), DuzDepth(8)), QColor(Qt::white));
  // Replacing the entry made from a single depth also replaces its open deep end, which now reads
  // 30000 for 3 m.
  o.setDepthHighlightMeters(1, 1, 3, 9, 9, 9, 9);
  EXPECT_EQ(o.m_depthHighlights.m_shadings[0].m_range.m_deep.ToInt(), 8);
  EXPECT_EQ(o.m_depthHighlights.m_shadings[1].m_range.m_deep.ToInt(), 30000);
  o.clearDepthHighlights();
  EXPECT_TRUE(o.m_depthHighlights.m_shadings.empty());
  // Clearing the highlights must not touch the depth areas, which are kept in a list of their own.
  EXPECT_EQ(a.size(), 3u);
}

TEST(DuzViewOptionsFamily, ClearHidesSoundingsAndMakesTheOffsetNoDepth) {
  DuzViewOptions o;
  o.addDepthAreaMeters(0, 2, QColor(Qt::blue));
  o.addDepthHighlightMeters(0, 2, QColor(Qt::blue));
  o.setSafetyDepth(3);
  // Unlike a default object, a cleared one has soundings switched off and an invalid offset rather
  // than 0. The safety depth survives, so clearing is no way to get the defaults back.
  o.clear();
  EXPECT_FALSE(o.GetSpotSounding());
  EXPECT_TRUE(o.offset().IsInvalid());
  EXPECT_TRUE(o.m_depthAreas.m_shadings.empty());
  EXPECT_TRUE(o.m_depthHighlights.m_shadings.empty());
  EXPECT_EQ(o.safetyDepth().ToInt(), 30000);
}

// ---- Offsets, filters, simple values --------------------------------------------------------------

TEST(DuzViewOptionsValues, OffsetForms) {
  DuzViewOptions o;
  o.setOffsetMeters(1.5);
  EXPECT_EQ(o.offset().ToInt(), 15000);
  EXPECT_DOUBLE_EQ(o.offsetMeters(), 1.5);
  o.setOffsetFeet(-2);
  EXPECT_EQ(o.offset().ToInt(), -6096);
  EXPECT_NEAR(o.offsetFeet(), -2.0, 1e-12);
  o.setOffset(12.5);
  // The form without a unit rounds as well, and the half in 12.5 goes up to 13.
  EXPECT_EQ(o.offset().ToInt(), 13);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    o.setOffsetMeters(bad);
    EXPECT_TRUE(o.offset().IsInvalid());
    // Putting a valid offset back first proves that the next call makes it invalid by itself, and
    // that the state is not left over from the call in metres.
    o.setOffset(0);
    o.setOffset(bad);
    EXPECT_TRUE(o.offset().IsInvalid());
    o.setOffsetFeet(bad);
    EXPECT_TRUE(o.offset().IsInvalid());
  }
  // The last pass of the loop left the offset invalid, and read in metres that comes back as NaN,
  // not as a number.
  EXPECT_TRUE(std::isnan(o.offsetMeters()));
}

TEST(DuzViewOptionsValues, ContourIntervalKeepsThePrevious) {
  DuzViewOptions o;
  o.SetContourIntervalInMeters(5);
  EXPECT_EQ(o.ContourInterval().ToInt(), 50000);
  // Setting an interval first moves the current one aside, so the default of one foot turns up
  // here. Setting 10 feet next pushes 50000 into the same place, so one step of history is kept.
  EXPECT_EQ(o.m_previousContourInterval.ToInt(), 3048);
  o.SetContourIntervalInFeet(10);
  EXPECT_EQ(o.ContourInterval().ToInt(), 30480);
  EXPECT_EQ(o.m_previousContourInterval.ToInt(), 50000);
  EXPECT_DOUBLE_EQ(o.GetContourIntervalInMeters(), 3.048);
  // Resetting copies the current interval into the previous one and so marks the change as dealt
  // with. It does not bring back the invalid starting value.
  o.resetPreviousContourInterval();
  EXPECT_EQ(o.m_previousContourInterval.ToInt(), 30480);
}

TEST(DuzViewOptionsValues, FiltersMasksAndColours) {
  DuzViewOptions o;
  o.addDepthFilter(1, DuzDepthRange(DuzDepth(0), M(10)));
  // A second range under the same key is appended and does not replace the first.
  o.addDepthFilter(1, DuzDepthRange(M(20), M(30)));
  o.addEncDepthFilter(129, DuzDepthRange(DuzDepth(0), M(5)));
  EXPECT_EQ(o.getDepthFilters(1).size(), 2);
  EXPECT_EQ(o.getDepthFilters(1)[1].m_deep.ToInt(), 300000);
  EXPECT_TRUE(o.getDepthFilters(2).isEmpty());
  EXPECT_EQ(o.getEncDepthFilters(129).size(), 1);
  EXPECT_TRUE(o.getEncDepthFilters(153).isEmpty());
  o.clearDepthFilters(1);
  o.clearEncDepthFilters(129);
  // Clearing a key that was never added must do nothing, and the check on key 7 below makes sure
  // that no empty entry is created for it.
  o.clearDepthFilters(7);
  EXPECT_TRUE(o.getDepthFilters(1).isEmpty());
  EXPECT_TRUE(o.getEncDepthFilters(129).isEmpty());
  EXPECT_FALSE(o.m_depthFilters.contains(7));

  o.addHazardType(0);
  o.addHazardType(18);
  EXPECT_EQ(o.getHazardTypes(), (QSet<int>{0, 18}));
  o.clearHazardTypes();
  EXPECT_TRUE(o.getHazardTypes().isEmpty());
  o.addHazardCategory(0x5);
  // Removing clears the given bits and keeps the rest: 0x5 without 0x1 leaves 0x4.
  o.removeHazardCategory(0x1);
  EXPECT_EQ(o.getHazardCategories(), 0x4u);
  o.clearHazardCategories();
  EXPECT_EQ(o.getHazardCategories(), 0u);

  // Setting replaces the whole mask, adding sets bits and removing clears them: 0x0F with 0x30
  // gives 0x3F, and without 0x03 that leaves 0x3C.
  o.setDisplayCategories(0x0F);
  o.addDisplayCategories(0x30);
  o.removeDisplayCategories(0x03);
  EXPECT_EQ(o.getDisplayCategories(), 0x3Cu);
  o.addDepthSource(3);
  // The value 3 set both source bits; taking bit 1 away hides the ENC sources and leaves bit 2 for
  // the HD ones.
  o.removeDepthSource(1);
  EXPECT_FALSE(o.encDepthSourcesVisible());
  EXPECT_TRUE(o.hdDepthSourcesVisible());

  // The top byte, 0x10, is dropped and the brush comes out opaque. The cast is there because the
  // setter takes a signed int.
  o.setShallowWaterColor(static_cast<int>(0x10203040u));
  EXPECT_EQ(o.m_shallowWaterBrush->color(), QColor(0x20, 0x30, 0x40, 255));
  o.setContourLinesColor(static_cast<int>(0xFF112233u));
  EXPECT_EQ(o.contourLinesColor(), QColor(0x11, 0x22, 0x33));
  o.setSpeedUnits(DuzSpeedUnits_Knots);
  EXPECT_EQ(o.speedUnits(), DuzSpeedUnits_Knots);
  o.setDepthUnitsFathoms();
  EXPECT_EQ(o.depthUnits(), DuzDepthUnits_Fathoms);
}

// ---- Change tests -------------------------------------------------------------------------------

TEST(DuzViewOptionsChanges, TimeOnlyTouchesRenderItems) {
  const DuzViewOptions before;
  DuzViewOptions now = before;
  EXPECT_FALSE(now.NeedsChartUpdate(before));
  EXPECT_FALSE(now.NeedsRenderItemsUpdate(before));
  EXPECT_FALSE(now.NeedsChartReload(before));
  // The time matters to render items alone, so a moving clock must not cause a chart update or a
  // reload.
  now.setGpsTime(1700000000000LL);
  EXPECT_TRUE(now.NeedsRenderItemsUpdate(before));
  EXPECT_FALSE(now.NeedsChartUpdate(before));
  EXPECT_FALSE(now.NeedsChartReload(before));
}

TEST(DuzViewOptionsChanges, WhichTestSeesWhichField) {
  // The flag chart is the expected answer of both NeedsChartUpdate and NeedsChartReload, and items
  // that of NeedsRenderItemsUpdate. The lambdas capture nothing, so they convert to the plain
  // function pointer.
  struct Case {
    const char* what;
    void (*change)(DuzViewOptions&);
    bool chart;
    bool items;
  };
  // Depth colouring and contour settings concern the chart alone, while filters, units, offset and
  // text scale concern render items too. The last three rows change fields that none of the tests
  // look at, so a caller gets no signal for them.
  const Case cases[] = {
      {"spot soundings", [](DuzViewOptions& o) { o.disableSpotSoundings(); }, true, true},
      {"contour lines", [](DuzViewOptions& o) { o.disableContourLines(); }, true, false},
      {"interval", [](DuzViewOptions& o) { o.SetContourIntervalInMeters(2); }, true, false},
      {"shading", [](DuzViewOptions& o) { o.enableDepthShading(); }, true, false},
      {"areas", [](DuzViewOptions& o) { o.addDepthAreaMeters(0, 2, QColor(Qt::blue)); }, true, false},
      {"highlights", [](DuzViewOptions& o) { o.addDepthHighlightMeters(0, 2, QColor(Qt::blue)); }, true, false},
      {"filters", [](DuzViewOptions& o) { o.addDepthFilter(1, DuzDepthRange()); }, true, true},
      {"enc filters", [](DuzViewOptions& o) { o.addEncDepthFilter(129, DuzDepthRange()); }, true, true},
      {"hazard types", [](DuzViewOptions& o) { o.addHazardType(0); }, true, true},
      {"display categories", [](DuzViewOptions& o) { o.removeDisplayCategories(1); }, true, true},
      {"offset", [](DuzViewOptions& o) { o.setOffsetMeters(0.5); }, true, true},
      {"units", [](DuzViewOptions& o) { o.setDepthUnitsFeet(); }, true, true},
      {"shallow highlight", [](DuzViewOptions& o) { o.enableShallowWaterHighlight(); }, true, false},
      {"shallow depth", [](DuzViewOptions& o) { o.setShallowWaterDepth(2); }, true, false},
      {"shallow colour", [](DuzViewOptions& o) { o.setShallowWaterColor(static_cast<int>(0xFF0000FFu)); }, true, false},
      {"safety depth", [](DuzViewOptions& o) { o.setSafetyDepth(5); }, true, true},
      {"text scale", [](DuzViewOptions& o) { o.setTextScaleFactor(1.35f); }, true, true},
      {"contour colour", [](DuzViewOptions& o) { o.setContourLinesColor(0x123456); }, true, false},
      {"sources", [](DuzViewOptions& o) { o.addDepthSource(2); }, true, true},
      {"forced hazards", [](DuzViewOptions& o) { o.enableForcedHazards(); }, true, true},
      {"land brush", [](DuzViewOptions& o) { o.setLandaBrush(QBrushPtr::create(QColor(Qt::yellow))); }, false, false},
      {"scale changed", [](DuzViewOptions& o) { o.m_scaleFactorChanged = true; }, false, false},
      {"previous interval", [](DuzViewOptions& o) { o.m_previousContourInterval = DuzDepth(1); }, false, false},
  };
  const DuzViewOptions before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row keeps the changes apart, so a true result can come only from the
    // field named in the trace.
    DuzViewOptions now = before;
    c.change(now);
    EXPECT_EQ(now.NeedsChartUpdate(before), c.chart);
    EXPECT_EQ(now.NeedsChartReload(before), c.chart);
    EXPECT_EQ(now.NeedsRenderItemsUpdate(before), c.items);
  }
}

TEST(DuzViewOptionsChanges, SameColourOrSameBrushesAreNoChange) {
  const DuzViewOptions before;
  DuzViewOptions now = before;
  // The colour equals the default although the pointer differs, so brushes must be compared by
  // their contents and not by address.
  now.setShallowWaterColor(static_cast<int>(0xFFFF0000u));  // red again, a new brush
  EXPECT_FALSE(now.NeedsChartUpdate(before));
  DuzViewOptions a;
  DuzViewOptions b;
  a.addDepthAreaMeters(0, 2, QColor(Qt::blue));
  b.addDepthAreaMeters(0, 2, QColor(Qt::blue));
  EXPECT_FALSE(a.NeedsChartUpdate(b));
  // A copy shares the brushes of its lists.
  const DuzViewOptions copy = a;
  // The pointers are equal, so altering such a brush in place would show in both objects. The
  // setters tested above put in new entries instead.
  EXPECT_EQ(copy.m_depthAreas.m_shadings[0].m_brush, a.m_depthAreas.m_shadings[0].m_brush);
}

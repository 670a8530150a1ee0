// The engine interface's depth colouring: the fixed and computed palettes,
// the depth areas cut from the active one, the highlight colours by day and
// night, the four bands under the master switch (which reaches new view
// options), shallow water, safety depth, offset and the hazard switches.
#include <gtest/gtest.h>

#include <QColor>

#include <tuple>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

namespace duz_interface_palette_test {

using namespace DuzLib;
using duz_interface_support::InterfaceGuard;

class InterfacePalettes : public ::testing::Test {
 protected:
  void SetUp() override {
    vInitQt();
    vInitDuzChart();
    // The variables as the process starts: those of this unit outlive
    // vInitDuzChart, and an earlier test may have moved them.
    m_bNightMode = FALSE;
    m_bDepthShading = TRUE;
    m_s32DepthShadingColor = 0;
    m_dDepthShadingMinRangeinMeter = 0;
    m_dDepthShadingMaxRangeinMeter = 10.0;
    m_bDepthHighlight = TRUE;
    for (int i = 0; i < 4; ++i) {
      duz_interface_support::kBands[i]->store(TRUE);
      *duz_interface_support::kBandMin[i] = 0;
      *duz_interface_support::kBandMax[i] = 10.0;
      *duz_interface_support::kBandColor[i] = -1;
    }
    m_bShallowWaterHighlight = TRUE;
    m_dShallowWaterHighlightMaxRangeinMeter = 10.0;
    if (m_s32DepthShadingColorBlue != 20) vSetDepthShadingColorBlue(20);
  }

  InterfaceGuard guard_;
};

// One band of the view options as (shallow, deep) in raw depth counts
// (tenths of a millimetre) and its brush colour 0xAARRGGBB.
using Band = std::tuple<int, int, QRgb>;
using Bands = std::vector<Band>;

Bands BandsOf(const DuzDepthRangeShadings& list) {
  Bands out;
  for (const DuzDepthRangeShading& s : list.m_shadings) {
    out.emplace_back(s.m_range.m_shallow.ToInt(), s.m_range.m_deep.ToInt(), s.m_brush->color().rgba());
  }
  return out;
}

// A palette as a plain list: two empty QLists compare through a null
// pointer in Qt's own code, which the sanitizer stops.
std::vector<int> Colors(const MWL_COLOR_PALETTE& palette) { return {palette.begin(), palette.end()}; }

constexpr int kMetre = DuzDepth::UnitsPerMeter;
constexpr int kCm = DuzDepth::UnitsPerMeter / 100;
QRgb Opaque(int rgb) { return 0xFF000000u | static_cast<QRgb>(rgb); }

const MWL_COLOR_PALETTE kMw1Day = {0xAF4B00, 0xC86400, 0xE17D00, 0xFF9600, 0xFFAF00, 0xFFC800, 0xFFE100,
                                   0xFFFF00, 0xC8FF32, 0x96FF64, 0x64FF96, 0x32FFC8, 0x00FFFF, 0x00E1FF,
                                   0x00BEFF, 0x0096FF, 0x0073FF, 0x004BFF, 0x0032E1, 0x0032AF};
const MWL_COLOR_PALETTE kMw1Night = {0x713000, 0x824100, 0x925100, 0xA56100, 0xA57100, 0xA58200, 0xA59200,
                                     0xA5A500, 0x82A520, 0x61A541, 0x41A561, 0x20A582, 0x00A5A5, 0x0092A5,
                                     0x007BA5, 0x0061A5, 0x004AA5, 0x0030A5, 0x002092, 0x002071};
const MWL_COLOR_PALETTE kMw2Day = {0x00FFFF, 0x00DFFF, 0x00C9FF, 0x00B5D1, 0x009E93, 0x00AF7B, 0x00BE64,
                                   0x00CA49, 0x00D432, 0x5CDD10, 0x91E900, 0xC2F500, 0xFBFF00, 0xFFF900,
                                   0xFFE100, 0xFFC400, 0xFFA300, 0xFF8100, 0xF05700, 0xD01B00};
const MWL_COLOR_PALETTE kMw2Night = {0x00A5A5, 0x0090A5, 0x0082A5, 0x007587, 0x00665F, 0x00714F, 0x007B41,
                                     0x00832F, 0x008920, 0x3B8F0A, 0x5E9700, 0x7E9F00, 0xA3A500, 0xA5A100,
                                     0xA59200, 0xA57F00, 0xA56900, 0xA55300, 0x9C3800, 0x871100};
const MWL_COLOR_PALETTE kTraditionDay = {0x7BC1F1, 0x98D3EF, 0xB9E1DE, 0xD8F4E1};

TEST_F(InterfacePalettes, FixedPalettesHoldTheirTables) {
  EXPECT_EQ(Colors(m_DepthShadingMw1Day), Colors(kMw1Day));
  EXPECT_EQ(Colors(m_DepthShadingMw1Night), Colors(kMw1Night));
  EXPECT_EQ(Colors(m_DepthShadingMw2Day), Colors(kMw2Day));
  EXPECT_EQ(Colors(m_DepthShadingMw2Night), Colors(kMw2Night));
  EXPECT_EQ(Colors(m_DepthShadingTraditionDay), Colors(kTraditionDay));
  EXPECT_TRUE(m_DepthShadingTraditionNight.isEmpty());
  // Filled again, not appended, by a second start.
  vInitColorPalette();
  EXPECT_EQ(m_DepthShadingMw1Day.size(), 20);
  EXPECT_EQ(m_DepthShadingTraditionDay.size(), 4);
}

// Twenty colours from the start to the end colour; each channel rounded to
// the nearest integer of its linear value.
TEST_F(InterfacePalettes, BluePalettesRunFromTheirStartToTheirEndColour) {
  struct Case {
    const MWL_COLOR_PALETTE* palette;
    int first, middle, last;  // colours 0, 10 and 19
  };
  const Case cases[] = {
      {&m_DepthShadingBlueDay, 0xDCEBF7, 0x7DACD1, 0x2774AF},
      {&m_DepthShadingBlueNight, 0x8F99A1, 0x517088, 0x194B72},
      {&m_DepthShadingBlueInvertedDay, 0x2774AF, 0x86B3D5, 0xDCEBF7},
      {&m_DepthShadingBlueInvertedNight, 0x194B72, 0x57748B, 0x8F99A1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.palette->size(), 20);
    EXPECT_EQ(c.palette->at(0), c.first);
    EXPECT_EQ(c.palette->at(10), c.middle);
    EXPECT_EQ(c.palette->at(19), c.last);
  }
  // Colour 10 of 20 by hand: t = 10/19; red 10/19 x 39 + 0.5 + 9/19 x 220 = 125.2.
  EXPECT_EQ(m_DepthShadingBlueDay.at(10) >> 16, 125);
}

// A negative count is no colour, as 0; 1 gives the start colour; 2 the two ends.
TEST_F(InterfacePalettes, BlueCountsAtTheEdges) {
  struct Case {
    int count;
    MWL_COLOR_PALETTE day, invertedNight;
  };
  const Case cases[] = {
      {-1, {}, {}},
      {0, {}, {}},
      {1, {0xDCEBF7}, {0x194B72}},
      {2, {0xDCEBF7, 0x2774AF}, {0x194B72, 0x8F99A1}},
      {3, {0xDCEBF7, 0x82B0D3, 0x2774AF}, {0x194B72, 0x54728A, 0x8F99A1}},
  };
  for (const Case& c : cases) {
    vSetDepthShadingColorBlue(c.count);
    EXPECT_EQ(m_s32DepthShadingColorBlue, c.count);
    EXPECT_EQ(Colors(m_DepthShadingBlueDay), Colors(c.day)) << c.count;
    EXPECT_EQ(Colors(m_DepthShadingBlueInvertedNight), Colors(c.invertedNight)) << c.count;
    EXPECT_EQ(m_DepthShadingBlueNight.size(), c.day.size());
    EXPECT_EQ(m_DepthShadingBlueInvertedDay.size(), c.day.size());
  }
  // The same count computes nothing again.
  m_DepthShadingBlueDay.clear();
  vSetDepthShadingColorBlue(3);
  EXPECT_TRUE(m_DepthShadingBlueDay.isEmpty());
}

// The channels are summed in single precision, the 0.5 included: the counts
// where a double sum would round a channel one lower.
TEST_F(InterfacePalettes, BlueChannelsAreRoundedInSinglePrecision) {
  const struct {
    int count;
    const MWL_COLOR_PALETTE* palette;
    int index;
    int green;
  } cases[] = {
      {13, &m_DepthShadingBlueNight, 7, 108},        {13, &m_DepthShadingBlueNight, 11, 82},
      {13, &m_DepthShadingBlueInvertedNight, 11, 147}, {15, &m_DepthShadingBlueDay, 1, 227},
      {15, &m_DepthShadingBlueDay, 11, 142},         {29, &m_DepthShadingBlueNight, 21, 95},
  };
  for (const auto& c : cases) {
    vSetDepthShadingColorBlue(c.count);
    ASSERT_EQ(c.palette->size(), c.count);
    EXPECT_EQ((c.palette->at(c.index) >> 8) & 0xFF, c.green) << c.count << " " << c.index;
  }
}

// By default: twenty 0.5 m bands of the first live-map palette down to 10 m
// and its twentieth colour below.
TEST_F(InterfacePalettes, DefaultShadingIsTwentyHalfMetreBands) {
  vUpdateDepthShadingPalette();
  Bands expected;
  for (int i = 0; i < 20; ++i) expected.emplace_back(i * 50 * kCm, (i + 1) * 50 * kCm, Opaque(kMw1Day[i]));
  expected.emplace_back(10 * kMetre, 10000 * kMetre, Opaque(0x0032AF));
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthAreas), expected);
  EXPECT_EQ(Colors(m_ActiveDepthShadingColorPalette), Colors(kMw1Day));
  // Rebuilt, not appended, at the next render.
  vUpdateDepthShadingPalette();
  EXPECT_EQ(m_viewOptions->m_depthAreas.m_shadings.size(), 21u);
}

// min 2, max 12, four colours: one area above the bands in colour 0.
TEST_F(InterfacePalettes, FourColoursBetweenTwoAndTwelveMetres) {
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_TRADITION);
  vSetDepthShadingMinRange(2.0);
  vSetDepthShadingMaxRange(12.0);
  vUpdateDepthShadingPalette();
  const Bands expected = {
      {0, 2 * kMetre, Opaque(0x7BC1F1)},      {2 * kMetre, 45000, Opaque(0x7BC1F1)},
      {45000, 7 * kMetre, Opaque(0x98D3EF)},  {7 * kMetre, 95000, Opaque(0xB9E1DE)},
      {95000, 12 * kMetre, Opaque(0xD8F4E1)}, {12 * kMetre, 10000 * kMetre, Opaque(0xD8F4E1)},
  };
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthAreas), expected);
}

// The area above the bands only when min is above 0: on the bound and either side.
TEST_F(InterfacePalettes, AnAreaAboveTheBandsOnlyBelowAPositiveMinimum) {
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_TRADITION);
  vSetDepthShadingMaxRange(4.0);
  struct Case {
    double min;
    size_t areas;
    int firstShallow, secondShallow;
  };
  for (const Case c : {Case{0.0, 5, 0, 1 * kMetre}, Case{0.001, 6, 0, 10}, Case{-0.5, 5, -5000, 6250}}) {
    vSetDepthShadingMinRange(c.min);
    vUpdateDepthShadingPalette();
    const auto& areas = m_viewOptions->m_depthAreas.m_shadings;
    ASSERT_EQ(areas.size(), c.areas) << c.min;
    EXPECT_EQ(areas[0].m_range.m_shallow.ToInt(), c.firstShallow) << c.min;
    EXPECT_EQ(areas[1].m_range.m_shallow.ToInt(), c.secondShallow) << c.min;
    EXPECT_EQ(areas.back().m_range.m_shallow.ToInt(), 4 * kMetre);
  }
}

// The palette chosen by its number and the night mode; any other number is
// the first live-map palette.
TEST_F(InterfacePalettes, ActivePaletteByChoiceAndNightMode) {
  struct Case {
    int choice;
    BOOLEAN night;
    const MWL_COLOR_PALETTE* palette;
  };
  const Case cases[] = {
      {0, FALSE, &m_DepthShadingMw1Day},          {0, TRUE, &m_DepthShadingMw1Night},
      {1, FALSE, &m_DepthShadingMw1Day},          {1, TRUE, &m_DepthShadingMw1Night},
      {2, FALSE, &m_DepthShadingMw2Day},          {2, TRUE, &m_DepthShadingMw2Night},
      {3, FALSE, &m_DepthShadingTraditionDay},    {3, TRUE, &m_DepthShadingTraditionNight},
      {4, FALSE, &m_DepthShadingBlueDay},         {4, TRUE, &m_DepthShadingBlueNight},
      {5, FALSE, &m_DepthShadingBlueInvertedDay}, {5, TRUE, &m_DepthShadingBlueInvertedNight},
      {6, FALSE, &m_DepthShadingMw1Day},          {-1, TRUE, &m_DepthShadingMw1Night},
  };
  for (const Case& c : cases) {
    vSetDepthShadingColor(c.choice);
    m_bNightMode = c.night;
    vUpdateActiveDepthShadingColorPalette();
    EXPECT_EQ(Colors(m_ActiveDepthShadingColorPalette), Colors(*c.palette)) << c.choice << " night " << int(c.night);
  }
}

// An empty active palette (traditional at night, blue of no colours) gives
// no depth areas at all.
TEST_F(InterfacePalettes, AnEmptyPaletteGivesNoDepthAreas) {
  vUpdateDepthShadingPalette();
  ASSERT_FALSE(m_viewOptions->m_depthAreas.m_shadings.empty());
  vSetDepthShadingMinRange(2.0);
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_TRADITION);
  m_bNightMode = TRUE;
  vUpdateDepthShadingPalette();
  EXPECT_TRUE(m_viewOptions->m_depthAreas.m_shadings.empty());

  m_bNightMode = FALSE;
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_BLUE);
  vSetDepthShadingColorBlue(0);
  vUpdateDepthShadingPalette();
  EXPECT_TRUE(m_viewOptions->m_depthAreas.m_shadings.empty());

  // One blue colour: its start colour over the whole water.
  vSetDepthShadingColorBlue(1);
  vSetDepthShadingMinRange(0);
  vUpdateDepthShadingPalette();
  const Bands one = {{0, 10 * kMetre, Opaque(0xDCEBF7)}, {10 * kMetre, 10000 * kMetre, Opaque(0xDCEBF7)}};
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthAreas), one);
}

// Choosing the palette in use keeps the active one; another empties it
// until the next render refills it.
TEST_F(InterfacePalettes, ChoosingAnotherPaletteEmptiesTheActiveOne) {
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW2);
  vUpdateDepthShadingPalette();
  ASSERT_EQ(Colors(m_ActiveDepthShadingColorPalette), Colors(kMw2Day));
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW2);
  EXPECT_EQ(Colors(m_ActiveDepthShadingColorPalette), Colors(kMw2Day));
  vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
  EXPECT_EQ(m_s32DepthShadingColor, TOVRINE_DEPTH_SHADING_MW1);
  EXPECT_TRUE(m_ActiveDepthShadingColorPalette.isEmpty());
  vUpdateDepthShadingPalette();
  EXPECT_EQ(Colors(m_ActiveDepthShadingColorPalette), Colors(kMw1Day));
}

TEST_F(InterfacePalettes, ShadingSwitchSetsTheViewOptionsAndTheVariable) {
  vSetDepthShading(TRUE);
  EXPECT_TRUE(m_viewOptions->m_useDepthAreas);
  EXPECT_EQ(m_bDepthShading, TRUE);
  vSetDepthShading(FALSE);
  EXPECT_FALSE(m_viewOptions->m_useDepthAreas);
  EXPECT_EQ(m_bDepthShading, FALSE);
}

TEST_F(InterfacePalettes, HighlightColoursByDayAndNight) {
  struct Case {
    int color, day, night;
  };
  const Case cases[] = {
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR1, 0xEC0005, 0x990003},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR2, 0xF8B920, 0xA17815},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR3, 0x08F300, 0x059E00},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR4, 0x500097, 0x340062},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR5, 0xFF00FF, 0xA600A6},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR6, 0x0000FF, 0x0000A6},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR7, 0xFFFF00, 0xA6A600},
      {TOVRINE_DEPTH_HIGHLIGHT_COLOR8, 0x00FFFF, 0x00A6A6},
      // Outside the eight: drawn as the first.
      {-1, 0xEC0005, 0x990003},
      {0, 0xEC0005, 0x990003},
      {0x123456, 0xEC0005, 0x990003},
      {0xEC0004, 0xEC0005, 0x990003},
  };
  for (const Case& c : cases) {
    m_bNightMode = FALSE;
    EXPECT_EQ(s32GetDepthHightlightColor(c.color), c.day) << std::hex << c.color;
    m_bNightMode = TRUE;
    EXPECT_EQ(s32GetDepthHightlightColor(c.color), c.night) << std::hex << c.color;
  }
}

// Bands 1 to 4 in order, each when its switch and the master switch are on.
TEST_F(InterfacePalettes, HighlightBandsUnderTheMasterSwitch) {
  vUpdateDepthHighlightPalette();
  const Band initial{0, 10 * kMetre, Opaque(0xEC0005)};
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthHighlights), (Bands{initial, initial, initial, initial}));

  vSetDepthHighlight1(FALSE);
  vSetDepthHighlight3(FALSE);
  vSetDepthHighlight2Color(TOVRINE_DEPTH_HIGHLIGHT_COLOR3);
  vSetDepthHighlight2MinRange(2.0);
  vSetDepthHighlight2MaxRange(4.5);
  vSetDepthHighlight4Color(TOVRINE_DEPTH_HIGHLIGHT_COLOR8);
  vSetDepthHighlight4MinRange(20.0);
  vSetDepthHighlight4MaxRange(30.0);
  vUpdateDepthHighlightPalette();
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthHighlights),
            (Bands{{2 * kMetre, 45000, Opaque(0x08F300)}, {20 * kMetre, 30 * kMetre, Opaque(0x00FFFF)}}));
  m_bNightMode = TRUE;
  vUpdateDepthHighlightPalette();
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthHighlights),
            (Bands{{2 * kMetre, 45000, Opaque(0x059E00)}, {20 * kMetre, 30 * kMetre, Opaque(0x00A6A6)}}));

  // Master off: nothing, whatever the bands say.
  vSetDepthHighlight(FALSE);
  vUpdateDepthHighlightPalette();
  EXPECT_TRUE(m_viewOptions->m_depthHighlights.m_shadings.empty());

  // Each band's setters reach only that band.
  vSetDepthHighlight(TRUE);
  vSetDepthHighlight1(TRUE);
  vSetDepthHighlight3(TRUE);
  vSetDepthHighlight1MinRange(1.0);
  vSetDepthHighlight3MaxRange(3.0);
  vSetDepthHighlight1Color(TOVRINE_DEPTH_HIGHLIGHT_COLOR6);
  vSetDepthHighlight3Color(TOVRINE_DEPTH_HIGHLIGHT_COLOR7);
  vSetDepthHighlight2(FALSE);
  vSetDepthHighlight4(FALSE);
  m_bNightMode = FALSE;
  vUpdateDepthHighlightPalette();
  EXPECT_EQ(BandsOf(m_viewOptions->m_depthHighlights),
            (Bands{{1 * kMetre, 10 * kMetre, Opaque(0x0000FF)}, {0, 3 * kMetre, Opaque(0xFFFF00)}}));
}

// The four band switches store their byte, a value of 2 included.
TEST_F(InterfacePalettes, BandSwitchesStoreTheirByte) {
  void (*const set[4])(BOOLEAN) = {vSetDepthHighlight1, vSetDepthHighlight2, vSetDepthHighlight3, vSetDepthHighlight4};
  for (int i = 0; i < 4; ++i) {
    set[i](FALSE);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(duz_interface_support::kBands[j]->load(), j == i ? FALSE : TRUE) << i << " " << j;
    }
    set[i](2);
    EXPECT_EQ(duz_interface_support::kBands[i]->load(), 2);
    set[i](TRUE);
  }
}

// The master switch starts TRUE and outlives vInitDuzChart while new view
// options start with highlights off: a TRUE must still reach them.
TEST_F(InterfacePalettes, TheMasterSwitchReachesNewViewOptions) {
  ASSERT_EQ(m_bDepthHighlight, TRUE);
  ASSERT_FALSE(m_viewOptions->m_useDepthHighlights);
  vSetDepthHighlight(TRUE);
  EXPECT_TRUE(m_viewOptions->m_useDepthHighlights);
  vSetDepthHighlight(FALSE);
  EXPECT_FALSE(m_viewOptions->m_useDepthHighlights);
  EXPECT_EQ(m_bDepthHighlight, FALSE);
  vInitDuzChart();
  EXPECT_EQ(m_bDepthHighlight, FALSE) << "the variable outlives a restart";
  m_viewOptions->m_useDepthHighlights = true;
  vSetDepthHighlight(FALSE);
  EXPECT_FALSE(m_viewOptions->m_useDepthHighlights);
  vSetDepthHighlight(TRUE);
  EXPECT_TRUE(m_viewOptions->m_useDepthHighlights);
  EXPECT_EQ(m_bDepthHighlight, TRUE);
}

// Shallow water is highlighted only under the master switch as it stands
// when the shallow-water switch is set.
TEST_F(InterfacePalettes, ShallowWaterFollowsTheMasterSwitch) {
  vSetDepthHighlight(FALSE);
  vSetShallowWaterHighlight(TRUE);
  EXPECT_EQ(m_bShallowWaterHighlight, TRUE);
  EXPECT_FALSE(m_viewOptions->m_shallowWaterHighlight);
  vSetDepthHighlight(TRUE);
  EXPECT_FALSE(m_viewOptions->m_shallowWaterHighlight) << "read at the shallow-water call";
  vSetShallowWaterHighlight(TRUE);
  EXPECT_TRUE(m_viewOptions->m_shallowWaterHighlight);
  vSetShallowWaterHighlight(FALSE);
  EXPECT_EQ(m_bShallowWaterHighlight, FALSE);
  EXPECT_FALSE(m_viewOptions->m_shallowWaterHighlight);

  vSetShallowWaterDepth(3.5);
  EXPECT_EQ(m_dShallowWaterHighlightMaxRangeinMeter, 3.5);
  EXPECT_EQ(m_viewOptions->m_shallowWaterDepth.ToInt(), 35000);

  const QBrushPtr before = m_viewOptions->m_shallowWaterBrush;
  vSetShallowWaterColor(0x00FF8800);
  ASSERT_FALSE(m_viewOptions->m_shallowWaterBrush.isNull());
  EXPECT_NE(m_viewOptions->m_shallowWaterBrush, before) << "a new brush";
  EXPECT_EQ(m_viewOptions->m_shallowWaterBrush->color().rgba(), 0xFFFF8800u);
  EXPECT_EQ(m_viewOptions->m_shallowWaterBrush->style(), Qt::SolidPattern);
}

TEST_F(InterfacePalettes, SafetyOffsetAndHazards) {
  vSetSafeDepth(6.25);
  EXPECT_EQ(m_viewOptions->m_safetyDepth.ToInt(), 62500);
  vSetWaterLevelOffset(-0.5);
  EXPECT_EQ(m_viewOptions->m_offset.ToInt(), -5000);
  vSetAlwaysShowHazards(2);
  EXPECT_TRUE(m_viewOptions->m_forceHazards);
  vSetAlwaysShowHazards(FALSE);
  EXPECT_FALSE(m_viewOptions->m_forceHazards);

  m_viewOptions->m_hazardTypes = {DuzFeatureTypes_ENC_DEPCNT};
  vSetSymbolHighlight(TRUE);
  EXPECT_EQ(m_viewOptions->m_hazardTypes, (QSet<int>{DuzFeatureTypes_ENC_DEPCNT, DuzFeatureTypes_General}));
  EXPECT_TRUE(m_viewOptions->m_symbolHighlight);
  vSetSoundingHighlight(TRUE);
  EXPECT_EQ(m_viewOptions->m_hazardTypes, (QSet<int>{DuzFeatureTypes_ENC_DEPCNT, DuzFeatureTypes_General,
                                                     DuzFeatureTypes_DepthSounding, DuzFeatureTypes_ENC_SOUNDG}));
  vSetSymbolHighlight(FALSE);
  EXPECT_FALSE(m_viewOptions->m_symbolHighlight);
  EXPECT_EQ(m_viewOptions->m_hazardTypes,
            (QSet<int>{DuzFeatureTypes_ENC_DEPCNT, DuzFeatureTypes_DepthSounding, DuzFeatureTypes_ENC_SOUNDG}));
  vSetSoundingHighlight(FALSE);
  EXPECT_EQ(m_viewOptions->m_hazardTypes, (QSet<int>{DuzFeatureTypes_ENC_DEPCNT}));
}

}  // namespace duz_interface_palette_test

// Overlay stacks: nothing with boxes off, the number split into integer,
// tenths and units by the digits format, the anchor that stays where a line
// is missing, the colours by view and palette, the radar view's downward
// stack, the ice stack with the almanac, the magnetic heading without a
// variation and the trolling probe's lines.
#include <gtest/gtest.h>

#include <limits>

#include "layers_env.h"

namespace {

using layers_test::drawn;
using layers_test::id;
using layers_test::kBack;

class Overlay : public layers_test::LayersTest {};

TEST_F(Overlay, BoxesOffDrawNothing) {
  descriptors();
  live("IDEP", 12.3, D_DEPTH, U_METRES);
  live("ISPD", 4.0, D_SPEED, U_KNOTS);
  put_u32("IDTM", 1700000000, D_DATETIME);
  mode(DATA_BOXES_OFF);
  Canvas c(800, 480, kBack);
  for (S32 v : {21, 40, 160}) {
    view(v);
    T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, static_cast<LAYER_ID>(v));
    T_INFO_vDrawChartDataBoxOverlay(&c.bmp, static_cast<LAYER_ID>(v));
    T_INFO_vDrawIceDataBoxOverlay(&c.bmp, static_cast<LAYER_ID>(v));
  }
  EXPECT_TRUE(c.painted(kBack).empty());
  EXPECT_TRUE(drawn().empty());
  // The same stacks draw in overlay mode.
  mode(DATA_BOXES_OVERLAY);
  T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  EXPECT_FALSE(c.painted(kBack).empty());
}

TEST_F(Overlay, DepthSplitsIntoIntegerTenthsAndUnitsByTheDigitsFormat) {
  descriptors();
  live("IDEP", 12.3, D_DEPTH, U_METRES);
  mode(DATA_BOXES_OVERLAY);
  struct Case {
    U32 format;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {SMALL_TENTHS, {"12@62", ".3@32", "m@21"}},
      {LARGE_TENTHS, {"12@62", ".3@62", "m@21"}},
      {NO_TENTHS, {"12@62", "m@21"}},
      {DONT_FORCE, {"12@62", "m@21"}},
  };
  for (const Case& k : cases) {
    put_u32("SFMT", k.format);
    drawn().clear();
    Canvas c(800, 480, kBack);
    T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
    EXPECT_EQ(texts(), k.expected) << k.format;
    ASSERT_FALSE(drawn().empty());
    // One line from the anchor: each part starts where the one before ended.
    EXPECT_EQ(drawn()[0].x, 10);
    EXPECT_EQ(drawn()[0].y, 12);
    for (size_t i = 1; i < drawn().size(); ++i) {
      EXPECT_GT(drawn()[i].x, drawn()[i - 1].x) << k.format;
      EXPECT_EQ(drawn()[i].y, 12) << k.format;
    }
  }
  // Feet and fathoms in the stacks; "Fathoms" written out in the radar view.
  put_u32("SFMT", NO_TENTHS);
  put_u32("SUDP", U_FATHOMS);
  drawn().clear();
  Canvas c(800, 480, kBack);
  T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, RADAR_VIEW_PRIORITY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"6@62", "fthm@21", "6@62", "Fathoms@21"}));
}

TEST_F(Overlay, MissingLinesLeaveTheAnchorWhereItWas) {
  descriptors();
  live("IDEP", 12.3, D_DEPTH, U_METRES);
  live("ISPD", 4.5, D_SPEED, U_KNOTS);
  put_u32("SFMT", NO_TENTHS);
  mode(DATA_BOXES_OVERLAY);
  const auto ys = [] {
    std::vector<S32> out;
    for (const layers_test::Drawn& d : drawn()) {
      if (d.size != 21) out.push_back(d.y);
    }
    return out;
  };
  Canvas c(800, 480, kBack);
  // No clock, no temperature: speed on the start, depth one speed step up.
  T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(ys(), (std::vector<S32>{12, 63}));
  // Clock and temperature in: 39 and 51 up.
  live("ITMP", 20.0, D_TEMPERATURE, U_CELSIUS);
  put_u32("IDTM", 1700000000, D_DATETIME);
  drawn().clear();
  T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(ys(), (std::vector<S32>{12, 51, 102, 153}));
  // The chart stack: steps of 40 and 52 from 13, and its heading line.
  live("IHDG", 90.0, D_HEADING, U_DEG_TRUE);
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, CHART_VIEW_PRIORITY);
  EXPECT_EQ(ys(), (std::vector<S32>{13, 53, 105, 157}));
  // No clock in the views 36, 38 and 39.
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, static_cast<LAYER_ID>(38));
  EXPECT_EQ(ys(), (std::vector<S32>{13, 65, 117}));
  // The radar view runs down from 408, from 363 with the cursor up.
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, RADAR_VIEW_PRIORITY);
  EXPECT_EQ(ys(), (std::vector<S32>{408, 350, 292, 246}));
  put_u32("ICAC", 1);
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, RADAR_VIEW_PRIORITY);
  EXPECT_EQ(ys().front(), 363);
}

TEST_F(Overlay, ColoursByViewAndPalette) {
  const COLOR normal = entry(32);
  const COLOR swapped = entry(35);
  struct Case {
    S32 view;
    const char* item;  // the setting changed, or null
    U32 value;
    U32 chartSource;
    U32 text;
    COLOR outline;
  };
  const Case cases[] = {
      {21, "SSPL", 7, 0, normal, swapped},  {21, "SSPL", 8, 0, swapped, normal},   {21, "SSPL", 14, 0, swapped, normal},
      {21, "SSPL", 17, 0, swapped, normal}, {21, "SSPL", 18, 0, normal, swapped},  {21, "SSPL", 19, 0, swapped, normal},
      {75, "SSPL", 22, 0, swapped, normal}, {75, "SSPL", 23, 0, normal, swapped},  {24, "SSSC", 2, 0, normal, swapped},
      {24, "SSSC", 1, 0, swapped, normal},  {53, "SDSC", 2, 0, normal, swapped},   {28, "SDSC", 3, 0, swapped, normal},
      {40, "SPAL", 3, 0, 0x94B2, swapped},  {57, "SPAL", 2, 4, 0x94B2, swapped},   {40, "SPAL", 1, 0, normal, swapped},
      {40, "SPAL", 3, 2, normal, swapped},  {160, nullptr, 0, 0, swapped, normal}, {22, "SSPL", 14, 0, normal, swapped},
      {45, "SPAL", 3, 0, normal, swapped},
  };
  for (const Case& k : cases) {
    for (const char* s : {"SSPL", "SSSC", "SDSC", "SPAL"}) H_DATABASE_vDeleteEntry(id(s));
    if (k.item != nullptr) put_u32(k.item, k.value);
    static U32 source = 0;
    source = k.chartSource;
    unit.table.T_CHART_u32SourceMode = [] { return source; };
    unit.install();
    U32 outline = 0;
    EXPECT_EQ(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(k.view), &outline), k.text)
        << k.view << " " << k.value;
    EXPECT_EQ(outline, k.outline) << k.view << " " << k.value;
  }
  // A chart view whose palette cannot be read keeps the normal colours.
  H_DATABASE_vDeleteEntry(FOURCC("SPAL"));
  U32 outline = 0;
  EXPECT_EQ(T_INFO_u32GetDataBoxOverlayColor(CHART_VIEW_PRIORITY, &outline), normal);
  // The probe's own rule: only 21, 26, 29, 31, 52, up to palette 19.
  const Case probe[] = {{21, "SSPL", 19, 0, swapped, normal},
                        {52, "SSPL", 8, 0, swapped, normal},
                        {21, "SSPL", 20, 0, normal, swapped},
                        {24, "SSPL", 14, 0, normal, swapped}};
  for (const Case& k : probe) {
    put_u32(k.item, k.value);
    EXPECT_EQ(T_INFO_u32GetVelmaroOverlayColor(static_cast<LAYER_ID>(k.view), &outline), k.text) << k.view;
    EXPECT_EQ(outline, k.outline) << k.view;
  }
}

TEST_F(Overlay, SonarPaneWithADarkPaletteWritesWhiteOutlinedInBlack) {
  descriptors();
  live("IDEP", 12.3, D_DEPTH, U_METRES);
  put_u32("SSPL", 14);
  mode(DATA_BOXES_OVERLAY);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  ASSERT_FALSE(drawn().empty());
  for (const layers_test::Drawn& d : drawn()) EXPECT_EQ(d.color, entry(35)) << d.text;
  // Both colours reach the picture, nothing else but the glyphs' blends.
  EXPECT_GT(count(c, 0, 0, 300, 120, entry(35)), 50);
  EXPECT_GT(count(c, 0, 0, 300, 120, entry(32)), 50);
  // A chart pane with palette 3 and chart source 0 writes in 0x94B2.
  put_u32("SPAL", 3);
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, CHART_VIEW_PRIORITY);
  ASSERT_FALSE(drawn().empty());
  EXPECT_EQ(drawn()[0].color, 0x94B2);
}

TEST_F(Overlay, MagneticHeadingNeedsTheVariation) {
  descriptors();
  live("IHDG", 45.0, D_HEADING, U_DEG_TRUE);
  put_u32("SUHD", U_DEG_MAGNETIC);
  mode(DATA_BOXES_OVERLAY);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, CHART_VIEW_PRIORITY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"---@44", "\xB0M@21"}));
  put_float("IMGV", 50.0f, D_HEADING);
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, CHART_VIEW_PRIORITY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"355@44", "\xB0M@21"}));
  // True degrees from 359.5 up show as 0, without tenths whatever the format.
  put_u32("SUHD", U_DEG_TRUE);
  put_u32("SFMT", LARGE_TENTHS);
  live("IHDG", 359.6, D_HEADING, U_DEG_TRUE);
  drawn().clear();
  T_INFO_vDrawChartDataBoxOverlay(&c.bmp, CHART_VIEW_PRIORITY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"0@44", "\xB0T@21"}));
}

TEST_F(Overlay, IceStackWithTheAlmanacShowsMoonAndNextSunEvent) {
  descriptors();
  live("IDEP", 3.0, D_DEPTH, U_METRES);
  put_u32("IBAT", 87, D_PERCENT);
  const U32 now = 1700000000;  // 2023-11-14 22:13 UTC
  put_u32("IDTM", now, D_DATETIME);
  put_float("ILTD", 45.0f, D_POSITION_LAT);
  put_float("ILND", -93.0f, D_POSITION_LON);
  put_u32("SFMT", NO_TENTHS);
  mode(DATA_BOXES_OVERLAY);
  Canvas c(800, 480, kBack);
  // Without the almanac: time 44 at 13, battery 57 up, depth 57 up.
  T_INFO_vDrawIceDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  ASSERT_EQ(drawn().size(), 5u);
  EXPECT_EQ(drawn()[0].size, 44u);
  EXPECT_EQ(drawn()[0].y, 13);
  EXPECT_EQ(drawn()[1].text + drawn()[2].text, "87%");
  EXPECT_EQ(drawn()[1].y, 70);
  EXPECT_EQ(drawn()[3].y, 127);
  // With it: the moon line (its date) and the sun line, 40 up each.
  static time_t s_rise = 0;
  static time_t s_set = 0;
  unit.table.ASTRO_bGetSunriseSunsetTimes = [](double, double, time_t, time_t* r, time_t* s) {
    *r = s_rise;
    *s = s_set;
    return TRUE;
  };
  unit.table.ASTRO_bGetNextMoonPhase = [](time_t, U32* phase, time_t* date) {
    *phase = 4;
    *date = 1700870400;  // 2023-11-25
    return TRUE;
  };
  unit.table.ASTRO_bGetDateTomorrow = [](time_t, time_t*) { return FALSE; };
  unit.install();
  struct Case {
    time_t rise, set;
    const char* next;  // the clock text of the event shown, or the dashes
  };
  char later[64] = {};
  T_INFO_vFormatClock(now + 3600, later);
  const Case cases[] = {{now + 3600, now + 7200, later},    // before sunrise
                        {now - 3600, now + 3600, later},    // between: sunset
                        {now - 7200, now - 3600, "----"}};  // after, no tomorrow
  for (const Case& k : cases) {
    s_rise = k.rise;
    s_set = k.set;
    drawn().clear();
    T_INFO_vDrawIceDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
    ASSERT_GE(drawn().size(), 3u);
    EXPECT_EQ(drawn()[0].text, "11/25");
    EXPECT_EQ(drawn()[0].y, 13);
    EXPECT_EQ(drawn()[1].text, k.next);
    EXPECT_EQ(drawn()[1].y, 53);
    EXPECT_EQ(drawn()[1].size, std::string(k.next) == "----" ? 44u : 32u);
    EXPECT_EQ(drawn()[2].y, 93);  // the clock line follows
  }
  // A chart pane has no moon line.
  drawn().clear();
  T_INFO_vDrawIceDataBoxOverlay(&c.bmp, CHART_VIEW_PRIORITY);
  ASSERT_FALSE(drawn().empty());
  EXPECT_EQ(drawn()[0].y, 13);
  EXPECT_EQ(drawn()[1].y, 53);
}

TEST_F(Overlay, ProbeLinesAndTheValueThatIsNotANumber) {
  live("OFSS", 2.5, D_SPEED, U_KNOTS);
  put_float("OFPT", std::numeric_limits<float>::quiet_NaN(), D_TEMPERATURE);
  put_u32("SUTE", U_FAHRENHEIT);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawVelmaroOverlay(&c.bmp, SONAR_VIEW_PRIORITY, DATA_BOXES_OVERLAY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"2@32", ".5@21", "kts@21", "-----@32",
                                               "\xB0"
                                               "F@21"}));
  EXPECT_EQ(drawn()[0].x, 20);
  EXPECT_EQ(drawn()[0].y, 318);
  EXPECT_EQ(drawn()[3].x, 20);
  EXPECT_EQ(drawn()[3].y, 507);
  // With boxes on every line is 158 further right.
  drawn().clear();
  T_INFO_vDrawVelmaroOverlay(&c.bmp, SONAR_VIEW_PRIORITY, DATA_BOXES_ON);
  EXPECT_EQ(drawn()[0].x, 178);
  EXPECT_EQ(drawn()[3].x, 178);
}

}  // namespace

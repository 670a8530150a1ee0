// The circular flasher and its dashboard: the cotangent table, the ring's
// sectors against atan2, its radii and its clip, the A-scope bars, the zoom
// remapping and depth values, the cursor's held-key steps and depth, the tick
// texts and justifications (fatal ones included), the set-up, the battery,
// gain, palette and cone choices, the blinking depth and the clock's texts in
// two zones; and the drawing of the whole view.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "history_env.h"
#include "sonar/s_palettes.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_view.h"
#include "support/database_env.h"
#include "support/scoped_zone.h"
#include "unit/t_info.h"

namespace {

using history_test::HistoryEnv;
using history_test::set_u32;

// Checks the flasher at two levels. Its calculations (cotangent table, zoom remapping, depths,
// cursor steps, tick labels, icon choices and clock texts) are called directly with edge values,
// and its drawing goes to an 800 by 480 page whose pixels are probed or counted by colour. The
// drawing tests share the unit's global state, so the fixture resets flasher, keys and info state
// before and after each test. For the whole view the current view must be stored first, then the
// set-up run, then the drawing, because the set-up places the dial by the stored view.
constexpr COLOR kFlashPage = 0xFFFF;
// One bit away from the page colour, so white text can be counted on an empty page.
constexpr COLOR kFlashWhite = 0xFFDF;   // entry 35
constexpr COLOR kRed = 0xF801;     // entry 36
constexpr COLOR kOrange = 0xFC01;  // entry 241

class Flasher : public HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    // The dashboard writes its texts with this font engine. A failed assertion in SetUp makes the
    // framework skip the test body.
    ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
    page = G_BUFFERS_pCreateBitmap(800, 480, &pageHeader, pageBuffer.data());
    G_BMP_vSet(page, kFlashPage);
    gCOLOR_pcolColorTable[35] = kFlashWhite;
    gCOLOR_pcolColorTable[36] = kRed;
    gCOLOR_pcolColorTable[241] = kOrange;
    T_N_HISTORY_vResetFlasherForTests();
    T_N_HISTORY_vResetKeysForTests();
    T_INFO_vResetForTests();
    // Saved here because test bodies overwrite these globals, which outlive the fixture.
    savedDepth = s_fCurrentDepth;
    savedRejection = s_eInterferenceRejection;
    savedStyle = s_u32RtsType;
  }
  void TearDown() override {
    s_fCurrentDepth = savedDepth;
    s_eInterferenceRejection = savedRejection;
    s_u32RtsType = savedStyle;
    // Ice mode is turned off again, since the whole-view tests turn it on and the drawing depends
    // on it.
    s_bFlasherICEOn.store(FALSE);
    T_N_HISTORY_vResetFlasherForTests();
    T_N_HISTORY_vResetKeysForTests();
    T_INFO_vResetForTests();
    G_TRUETYPE_vResetForTests();
    HistoryEnv::TearDown();
  }
  // y counts from the bottom while the buffer starts with the top row, so row y lies at 479 - y.
  COLOR at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(page->pBuffer)[(479 - y) * 800 + x]; }
  // Pixels of a colour in a box (inclusive).
  int count(COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    int n = 0;
    for (S32 y = y0; y <= y1; ++y) {
      for (S32 x = x0; x <= x1; ++x) n += at(x, y) == c ? 1 : 0;
    }
    return n;
  }

  std::vector<U32> pageBuffer = std::vector<U32>(800 * 480 / 2);
  BITMAP pageHeader{};
  BITMAP* page = nullptr;
  float savedDepth = 0.0f;
  U32 savedRejection = 0, savedStyle = 0;
};

// ---- Cotangent table ----

TEST(FlasherTable, TheTangentTableIsTheTruncatedCotangentInSixteenSixteen) {
  // The cotangent of 0 is infinite, so entry 0 holds the largest S32 instead, and the loop starts
  // at 1 to avoid dividing by zero.
  EXPECT_EQ(fpTangentTable1024[0], 0x7FFFFFFF);
  for (U32 k = 1; k < FLASHER_OCTANT_STEPS; ++k) {
    const double cot = 1.0 / std::tan(static_cast<double>(k) * 2.0 * M_PI / 1024.0);
    // The cast cuts the fraction off instead of rounding. For k = 1 the cotangent is about 162.97,
    // which gives about 10.68 million in 16.16.
    EXPECT_EQ(fpTangentTable1024[k], static_cast<S32>(cot * 65536.0)) << k;
  }
}

// ---- Ring ----

// Sample i coloured i + 1: the colour of a ring pixel names its sample.
std::vector<COLOR> sample_colours() {
  std::vector<COLOR> c(FLASHER_SAMPLES);
  // The offset of 1 keeps sample 0 from being colour 0, and the highest value, 1024, stays far
  // from the page colour 0xFFFF.
  for (U32 i = 0; i < FLASHER_SAMPLES; ++i) c[i] = static_cast<COLOR>(i + 1);
  return c;
}

TEST_F(Flasher, EveryRingPixelTakesTheSampleOfItsAngleFromTwelveOclock) {
  const std::vector<COLOR> colours = sample_colours();
  constexpr S32 cx = 400, cy = 240, ri = 182, ro = 235;
  T_N_HISTORY_vDrawFlasherRing(page, cx, cy, ri, ro - ri, colours.data(), nullptr);
  // The quarters.
  EXPECT_EQ(at(cx, cy + 200), 1);
  // A quarter turn is 256 samples and the colours start at 1, so going clockwise the quarters read
  // 1, 257, 513 and 769.
  EXPECT_EQ(at(cx + 200, cy), 257);
  EXPECT_EQ(at(cx, cy - 200), 513);
  EXPECT_EQ(at(cx - 200, cy), 769);
  int checked = 0, boundary = 0;
  for (S32 dy = -ro; dy <= ro; ++dy) {
    for (S32 dx = -ro; dx <= ro; ++dx) {
      const S32 d2 = dx * dx + dy * dy;
      const COLOR c = at(cx + dx, cy + dy);
      // Both radii belong to the band, but the four points where the outer circle touches its
      // square, such as (235, 0), are left undrawn. The two strict comparisons exclude exactly
      // those.
      const bool inBand = d2 >= ri * ri && d2 <= ro * ro && std::abs(dx) < ro && std::abs(dy) < ro;
      if (!inBand) {
        ASSERT_EQ(c, kFlashPage) << dx << "," << dy;
        continue;
      }
      ASSERT_NE(c, kFlashPage) << dx << "," << dy;
      // The arguments are swapped against the usual order, so that the angle is 0 at twelve
      // o'clock and grows clockwise: dx = 200, dy = 0 gives 90 degrees and sample 256.
      double degrees = std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / M_PI;
      if (degrees < 0) degrees += 360.0;
      const double s = degrees / (360.0 / 1024.0);
      const double frac = s - std::floor(s);
      // The table is truncated, so a pixel within a hundredth of a sample from a boundary may fall
      // on either side. Such pixels are only counted.
      if (frac < 0.01 || frac > 0.99) {
        ++boundary;
        continue;
      }
      ASSERT_EQ(c - 1, static_cast<int>(std::floor(s))) << dx << "," << dy;
      ++checked;
    }
  }
  // The band's area is pi * (235 * 235 - 182 * 182), about 69400 pixels. The two limits make sure
  // that the loop compared nearly all of them and that the tolerance did not swallow the test.
  EXPECT_GT(checked, 60000);
  EXPECT_LT(boundary, checked / 20);
}

// The ring is drawn whole or not at all. Each failing case moves one edge of the clip inwards by a
// single pixel from the rectangle that just fits.
TEST_F(Flasher, ARingLeavingTheClipRectangleIsNotDrawnAtAll) {
  const std::vector<COLOR> colours = sample_colours();
  struct Case {
    PIXEL left, top, right, bottom;
    bool drawn;
  };
  // The square of +-235 about (400, 240): x 165..635, y 5..475.
  for (const Case& c : {Case{165, 475, 635, 5, true}, Case{166, 475, 635, 5, false}, Case{165, 474, 635, 5, false},
                        Case{165, 475, 634, 5, false}, Case{165, 475, 635, 6, false}, Case{0, 479, 799, 0, true}}) {
    G_BMP_vSet(page, kFlashPage);
    // All four edges are written in every round, since the page keeps the clip of the round
    // before.
    page->s32ClipLeft = c.left;
    page->s32ClipTop = c.top;
    page->s32ClipRight = c.right;
    page->s32ClipBottom = c.bottom;
    T_N_HISTORY_vDrawFlasherRing(page, 400, 240, 182, 53, colours.data(), nullptr);
    EXPECT_EQ(at(400, 440) != kFlashPage, c.drawn) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    // The probe above looks at one pixel; counting the whole page also rules out a partly drawn
    // ring.
    EXPECT_EQ(count(kFlashPage, 0, 0, 799, 479) == 800 * 480, !c.drawn);
  }
}

TEST_F(Flasher, AScopeBarsLimitTheRingAlongTheNearerAxis) {
  const std::vector<COLOR> colours = sample_colours();
  // Each entry holds the inner and outer radius of one sample's bar. 182 to 235 fills the band, so
  // just the two samples changed below are shortened.
  std::vector<FLASHER_ASCOPE_POSITION> bars(FLASHER_SAMPLES, FLASHER_ASCOPE_POSITION{182, 235});
  bars[0] = {190, 200};    // 12 o'clock
  bars[256] = {210, 220};  // 3 o'clock
  T_N_HISTORY_vDrawFlasherRing(page, 400, 240, 182, 53, colours.data(), bars.data());
  // The distances lie just outside and just on the ends of a bar, both ends being inclusive. The
  // added 20 moves the same four probes to the bar from 210 to 220.
  for (S32 d : {189, 190, 200, 201}) {
    EXPECT_EQ(at(400, 240 + d) != kFlashPage, d >= 190 && d <= 200) << d;
    EXPECT_EQ(at(400 + d + 20, 240) != kFlashPage, d + 20 >= 210 && d + 20 <= 220) << d;
  }
  // A full bar leaves its sample like the full style.
  EXPECT_EQ(at(400, 40), 513);
}

// ---- Zoom ----

TEST(FlasherZoom, TheZoomedBandTakesHalfTheDialAndTheRestIsCompressed) {
  std::vector<U8> whole(2048);
  // 251 shares no factor with the strides of 3 or the block sizes of 512, so a shifted or wrongly
  // spaced copy does not match by chance.
  for (U32 i = 0; i < whole.size(); ++i) whole[i] = static_cast<U8>(i % 251);
  struct Case {
    U32 p;
    U32 S;  // the first sample of the band
  };
  // The start of the band moves evenly with the position: (2048 - 512) * p / 10, so p = 5 gives
  // 768.
  for (const Case& c : {Case{0, 0}, Case{5, 768}, Case{10, 1536}}) {
    SCOPED_TRACE(c.p);
    std::vector<U8> dial(FLASHER_SAMPLES, 0xEE);
    T_N_HISTORY_vFlasherZoomSamples(whole.data(), 2, c.p, dial.data());
    // Outside the band one sample in three is kept. With S = 768, 256 dial samples come before the
    // band, 512 show it one to one, and the last 256 cover the 768 source samples left.
    const U32 before = c.S / 3;
    for (U32 j = 0; j < before; ++j) ASSERT_EQ(dial[j], whole[3 * j]) << j;
    for (U32 j = 0; j < 512; ++j) ASSERT_EQ(dial[before + j], whole[c.S + j]) << j;
    for (U32 j = before + 512; j < FLASHER_SAMPLES; ++j) {
      ASSERT_EQ(dial[j], whole[c.S + 512 + 3 * (j - before - 512)]) << j;
    }
  }
  // A position beyond 10 leaves the dial as it was.
  std::vector<U8> dial(FLASHER_SAMPLES, 0xEE);
  // Positions run from 0 to 10, so 11 is the first one refused.
  T_N_HISTORY_vFlasherZoomSamples(whole.data(), 2, 11, dial.data());
  EXPECT_EQ(dial[0], 0xEE);
  EXPECT_EQ(dial[1023], 0xEE);
}

TEST(FlasherZoom, DepthValuesAreFineOnTheZoomedHalfAndCoarseElsewhere) {
  float v[20];
  // Range 0..40: fine steps of 1, coarse steps of 3.
  T_N_HISTORY_vFlasherZoomDepthValues(0, 40, 2, 0, v);
  for (int i = 0; i <= 10 && i < 20; ++i) EXPECT_FLOAT_EQ(v[i], static_cast<float>(i)) << i;
  EXPECT_FLOAT_EQ(v[11], 13.0f);
  EXPECT_FLOAT_EQ(v[19], 37.0f);
  T_N_HISTORY_vFlasherZoomDepthValues(0, 40, 2, 10, v);
  EXPECT_FLOAT_EQ(v[9], 27.0f);
  EXPECT_FLOAT_EQ(v[10], 30.0f);  // the last quarter starts half-way round
  EXPECT_FLOAT_EQ(v[19], 39.0f);
  // A band in the middle joins its neighbours without a jump.
  T_N_HISTORY_vFlasherZoomDepthValues(10, 50, 2, 4, v);
  EXPECT_FLOAT_EQ(v[3], 19.0f);
  EXPECT_FLOAT_EQ(v[4], 22.0f);
  EXPECT_FLOAT_EQ(v[13], 31.0f);
  EXPECT_FLOAT_EQ(v[14], 32.0f);
  EXPECT_FLOAT_EQ(v[15], 35.0f);
}

TEST(FlasherZoom, TheCursorDepthFollowsTheDialWithAndWithoutZoom) {
  // Without zoom the depth belongs to the far end of the sample, (position + 1) / 1024 of the
  // range. Position 0 therefore gives 1 and position 1023 the full lower limit.
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 1024, FALSE, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(10, 1034, FALSE, 0, 1023), 1034.0f);
  // Zoom position 0: the band U .. U + R/4 on the first half.
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 40, TRUE, 0, 0), 0.0f);
  // With zoom nothing is added to the position: 256 is half of the band's 512 samples, hence half
  // of its depth of 10.
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 40, TRUE, 0, 256), 5.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 40, TRUE, 0, 512), 10.0f + 30.0f * 0.0f);
  // Past the band the other three quarters share 512 samples: 10 + 30 * 256 / 512 = 25.
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 40, TRUE, 0, 768), 25.0f);
  // Zoom position 10: the band lies on the second half.
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 40, TRUE, 10, 256), 15.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fFlasherCursorDepth(0, 40, TRUE, 10, 768), 35.0f);
}

// ---- Cursor held ----

TEST_F(Flasher, TheHeldCursorStepsOneTenTimesThenTenEveryThirdRedraw) {
  s_bFlasherCurorOn.store(TRUE);
  // Key value 5 moves the cursor deeper and 1 shallower; 0 means that no key is held.
  s_u8FlasherCursorPressed.store(5);
  std::vector<U32> seen;
  for (int i = 0; i < 17; ++i) {
    T_N_HISTORY_vFlasherCursorStep();
    seen.push_back(s_u16FlasherCursorPos.load());
  }
  // After ten single steps, calls 11, 14 and 17 jump by ten, and the two calls between the jumps
  // still move by one.
  EXPECT_EQ(seen, (std::vector<U32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21, 22, 32, 33, 34, 44}));
}

TEST_F(Flasher, HeldCursorBoundsAtBothEnds) {
  struct Case {
    U16 key, pos;
    U8 counter;
    U16 after;
  };
  // The counter selects the step: 0 gives a single step and 10 a jump of ten. The bounds differ
  // between the two, so 1022 stops a single step while a jump can end at 1023.
  for (const Case& c : {// Deeper: a step of 10 from 1013 or more ends at 1023.
                        Case{5, 1012, 10, 1022}, Case{5, 1013, 10, 1023}, Case{5, 1014, 10, 1023},
                        // A single step reaches 1022 and stops there.
                        Case{5, 1021, 0, 1022}, Case{5, 1022, 0, 1022}, Case{5, 1023, 0, 1023},
                        // Shallower: a step of 10 below 11 lands on 1.
                        Case{1, 10, 10, 1}, Case{1, 11, 10, 1}, Case{1, 12, 10, 2},
                        // Only single steps reach 0.
                        Case{1, 1, 0, 0}, Case{1, 0, 0, 0},
                        // No key held: nothing moves.
                        Case{0, 500, 0, 500}}) {
    s_bFlasherCurorOn.store(TRUE);
    s_u8FlasherCursorPressed.store(c.key);
    s_u16FlasherCursorPos.store(c.pos);
    // Stored anew for each case, so that the step size does not depend on the calls made before.
    s_u8cursor_counter.store(c.counter);
    T_N_HISTORY_vFlasherCursorStep();
    EXPECT_EQ(s_u16FlasherCursorPos.load(), c.after) << c.key << " " << c.pos << " " << int{c.counter};
  }
  // The cursor off: no movement.
  s_bFlasherCurorOn.store(FALSE);
  // The key is still held here, so the position may stay at 100 only because the cursor is off.
  s_u8FlasherCursorPressed.store(5);
  s_u16FlasherCursorPos.store(100);
  T_N_HISTORY_vFlasherCursorStep();
  EXPECT_EQ(s_u16FlasherCursorPos.load(), 100);
}

// ---- Ticks ----

TEST(FlasherTicks, TenthsOnlyWhenNotWholeAndBelowTheLimit) {
  struct Case {
    float v;
    BOOLEAN zoom;
    const char* text;
  };
  // Tenths disappear when the value is whole or when rounding reaches the limit, which is 1000
  // without zoom and 100 with it. That is why 99.96 reads 100 with zoom but 100.0 without.
  for (const Case& c : {Case{3.0f, FALSE, "3"}, Case{2.5f, FALSE, "2.5"}, Case{999.9f, FALSE, "999.9"},
                        Case{999.94f, FALSE, "999.9"}, Case{999.96f, FALSE, "1000"}, Case{99.94f, TRUE, "99.9"},
                        Case{99.96f, TRUE, "100"}, Case{99.96f, FALSE, "100.0"}}) {
    char text[24];
    T_N_HISTORY_vFlasherTickText(c.v, c.zoom, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.v;
  }
}

TEST(FlasherTicks, TheNineJustificationsPlaceTheLabel) {
  struct Case {
    U32 j;
    S32 x, y;
  };
  // Anchor (100, 200), text 21 x 10.
  for (const Case& c : {Case{0, 101, 189}, Case{1, 90, 189}, Case{2, 79, 189}, Case{3, 79, 195}, Case{4, 79, 201},
                        Case{5, 90, 202}, Case{6, 102, 201}, Case{7, 102, 195}, Case{8, 90, 195}}) {
    // The last two fields are the style and the justification. Width 21 is odd on purpose for the
    // centred cases: 21 / 2 drops to 10, so x becomes 100 - 10 = 90.
    TICKMARK t{{100, 200}, {100, 200}, 0, c.j};
    POINT p{};
    ASSERT_TRUE(T_N_HISTORY_bFlasherTickAnchor(t, 21, 10, &p)) << c.j;
    EXPECT_EQ(p.x, c.x) << c.j;
    EXPECT_EQ(p.y, c.y) << c.j;
  }
  // Style 2 has no label, so the result is false even with justification 99, which would be fatal
  // for style 0. No point is needed either.
  TICKMARK none{{100, 200}, {100, 200}, 2, 99};
  EXPECT_FALSE(T_N_HISTORY_bFlasherTickAnchor(none, 21, 10, nullptr));
}

// The tick is built in a function of its own because commas inside braces would split the
// arguments of the EXPECT_EXIT macro.
void anchor_of(U32 style, U32 justification) {
  TICKMARK t{{100, 200}, {100, 200}, style, justification};
  T_N_HISTORY_bFlasherTickAnchor(t, 10, 10, nullptr);
}

TEST(FlasherTicksDeathTest, AJustificationOutsideTheTableOrAnUnknownStyleIsFatal) {
  struct Case {
    U32 style, justification;
    const char* message;
  };
  // 0xFFFFFFFF is -1 when read as signed and would slip past a plain check against 9. The last
  // case has a valid justification, so only its style can be refused.
  for (const Case& c : {Case{0, 9, "Invalid justification"}, Case{1, 0xFFFFFFFFu, "Invalid justification"},
                        Case{3, 5, "Invalid tick style"}}) {
    db_test::DeathDir dir;
    // The statement runs in a child process, which sets up its own services and database. The
    // pattern is matched against stderr alone, so the child first sends its stdout there.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          test_support::init_service_tables();
          H_DATABASE_vInit();
          anchor_of(c.style, c.justification);
        },
        ::testing::ExitedWithCode(10), c.message);
    // The same message must also be in the fatal log, which the parent reads after the child has
    // ended.
    EXPECT_NE(dir.fatal_log().find(c.message), std::string::npos);
  }
}

// ---- Set-up ----

TEST_F(Flasher, TheSetUpCentresTheDialByView) {
  struct Case {
    S32 view;
    BOOLEAN ice;
    S32 cx, tick0x;
  };
  // In view 66 the centre depends on the ice flag but the ticks do not: tick 0 stays at x 248 for
  // both centres.
  for (const Case& c : {Case{68, TRUE, 400, 400}, Case{66, TRUE, 247, 248}, Case{66, FALSE, 236, 248}}) {
    // The set-up takes the view from the database, so the value has to be stored before the call.
    H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), c.view, P_NORMAL);
    T_N_HISTORY_vCircularFlasherSetup(c.ice);
    EXPECT_EQ(FlasherDescriptor.CenterX, c.cx) << c.view;
    EXPECT_EQ(FlasherDescriptor.CenterY, 240);
    EXPECT_EQ(FlasherDescriptor.TickMark[0].Start.x, c.tick0x);
    // Tick 0 lies 118 above the centre row, 240 + 118 = 358.
    EXPECT_EQ(FlasherDescriptor.TickMark[0].Start.y, 358);
    EXPECT_EQ(FlasherDescriptor.TickMark[2].Start.x, c.tick0x + 118);
    EXPECT_EQ(FlasherDescriptor.TickMark[5].Start.y, 107);
    for (const TICKMARK& t : FlasherDescriptor.TickMark) {
      EXPECT_EQ(t.Style, 0u);
      EXPECT_EQ(t.Justification, 5u);
      EXPECT_EQ(t.Finish.x, t.Start.x);
    }
  }
  // This gives the band from 182 to 235 that the ring tests above draw with.
  EXPECT_EQ(FlasherDescriptor.au32CircleRadii[1] + FlasherDescriptor.au8LineThickness[1], 182u);
  EXPECT_EQ(FlasherDescriptor.au32CircleRadii[2], 235u);
}

// ---- Dashboard choices ----

TEST(FlasherDashboard, BatteryIconsByPercentage) {
  struct Case {
    U32 percent, icon;
  };
  // The cases sit at the edges of the steps. Up to 20 percent a step is 5 wide, so 16 to 20 give
  // icon 4; above that it is 10 wide, so 90 gives 4 + 70 / 10 = 11.
  for (const Case& c :
       {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{6, 2}, Case{15, 3}, Case{16, 4}, Case{20, 4}, Case{21, 5}, Case{30, 5},
        Case{31, 6}, Case{90, 11}, Case{91, 12}, Case{95, 12}, Case{100, 12}}) {
    EXPECT_EQ(T_N_HISTORY_u32FlasherBatteryIcon(c.percent), c.icon) << c.percent;
  }
}

TEST(FlasherDashboard, GainIsClampedAndAnUnknownPaletteShowsPaletteOne) {
  T_N_HISTORY_vMakeFlasherIcons();
  EXPECT_EQ(T_N_HISTORY_pFlasherGainIcon(0), s_pGainIconList[0]);
  EXPECT_EQ(T_N_HISTORY_pFlasherGainIcon(1), s_pGainIconList[0]);
  EXPECT_EQ(T_N_HISTORY_pFlasherGainIcon(20), s_pGainIconList[19]);
  EXPECT_EQ(T_N_HISTORY_pFlasherGainIcon(21), s_pGainIconList[19]);
  // The largest U32 must clamp to the last icon, not be taken for a negative number and clamp to
  // the first.
  EXPECT_EQ(T_N_HISTORY_pFlasherGainIcon(0xFFFFFFFFu), s_pGainIconList[19]);
  EXPECT_EQ(T_N_HISTORY_pFlasherPaletteIcon(0), s_pPaletteIconList[0]);
  EXPECT_EQ(T_N_HISTORY_pFlasherPaletteIcon(1), s_pPaletteIconList[0]);
  EXPECT_EQ(T_N_HISTORY_pFlasherPaletteIcon(22), s_pPaletteIconList[21]);
  // Unlike the gain, a palette number past the end falls back to the first icon, not to the last.
  EXPECT_EQ(T_N_HISTORY_pFlasherPaletteIcon(23), s_pPaletteIconList[0]);
  // Without this the comparisons above would also hold between two null pointers.
  for (const ICON* i : s_pGainIconList) ASSERT_NE(i, nullptr);
}

TEST(FlasherDashboard, PaletteIconsShowTheirPalettesColours) {
  T_N_HISTORY_vMakeFlasherIcons();
  std::vector<U32> buffer(64 * 64 / 2);
  BITMAP header{};
  BITMAP* b = G_BUFFERS_pCreateBitmap(64, 64, &header, buffer.data());
  for (U32 k = 1; k <= 22; ++k) {
    G_BMP_vSet(b, 0x1234);
    const POINT origin{0, 0};
    // Palettes are numbered from 1 while the icon list starts at 0.
    G_ICON_vPut(b, s_pPaletteIconList[k - 1], &origin);
    const COLOR* palette = S_PALETTE_sSonarPalette(k).pcolPalette;
    const auto px = [&](S32 x, S32 y) { return reinterpret_cast<const COLOR*>(b->pBuffer)[(63 - y) * 64 + x]; };
    EXPECT_EQ(px(2, 2), palette[0]) << k;     // the border is the background
    EXPECT_EQ(px(18, 31), palette[31]) << k;  // the strongest echo at the top
    EXPECT_EQ(px(18, 4), palette[1]) << k;    // the weakest at the bottom
  }
}

TEST(FlasherDashboard, TheConeAngleByTransducerSelectionAndRejection) {
  T_N_HISTORY_vMakeFlasherIcons();
  struct Case {
    U32 transducer, rejection, cone, select;
    U32 angle;
    const ICON* icon;
  };
  for (const Case& c :
       {Case{27, 2, 0, 0, 21, &Ice_Flasher_Cone_Angle_Wide}, Case{27, 6, 0, 0, 21, &Ice_Flasher_Cone_Angle_Wide},
        Case{27, 3, 0, 0, 17, &Ice_Flasher_Cone_Angle_Narrow}, Case{27, 7, 0, 0, 0, nullptr},
        Case{27, 0, 2, 0, 15, &Ice_Flasher_Cone_Angle_Narrow}, Case{27, 0, 1, 0, 21, &Ice_Flasher_Cone_Angle_Wide},
        Case{1, 0, 0, 5, 60, &Ice_Flasher_Cone_Angle_Dual}, Case{1, 0, 0, 0, 60, &Ice_Flasher_Cone_Angle_Wide},
        Case{4, 0, 0, 5, 74, &Ice_Flasher_Cone_Angle_Dual}, Case{4, 0, 0, 1, 20, &Ice_Flasher_Cone_Angle_Narrow},
        Case{5, 0, 0, 0, 0, nullptr}, Case{5, 0, 0, 1, 0, nullptr}}) {
    // For transducer 27 a cone setting of 1 or 2 decides directly, and at 0 the rejection value
    // does. Transducers 1 and 4 go by the selection instead, with 5 giving the dual icon. A cone
    // that is not known is angle 0 with a null icon.
    const FLASHER_CONE got = T_N_HISTORY_sFlasherCone(c.transducer, c.rejection, c.cone, c.select, FALSE);
    EXPECT_EQ(got.u32Angle, c.angle) << c.transducer << " " << c.rejection << " " << c.select;
    EXPECT_EQ(got.pIcon, c.icon) << c.transducer << " " << c.rejection << " " << c.select;
  }
  // The last argument asks for the half view, which has its own icon for the same cone.
  EXPECT_EQ(T_N_HISTORY_sFlasherCone(1, 0, 0, 5, TRUE).pIcon, &Ice_Flasher_Half_Cone_Angle_Dual);
  // 60 degrees at 10 m: 2 x 10 x tan 30.
  EXPECT_NEAR(T_N_HISTORY_dFlasherCoverage(60, 10.0f, FALSE), 20.0 * std::tan(M_PI / 6.0), 1e-6);
  // TRUE gives the result in feet: about 11.55 m divided by 0.3048 is about 37.88.
  EXPECT_NEAR(T_N_HISTORY_dFlasherCoverage(60, 10.0f, TRUE), 20.0 * std::tan(M_PI / 6.0) / 0.3048, 1e-3);
}

// The clock in TZ=UTC and in another zone gives the same texts: the unit's
// own zone setting alone moves it.
TEST(FlasherClock, TimeAndDateByTheirFormatsInAnyHostZone) {
  // This test has no fixture, so it sets up the services and the database that hold the formats
  // itself.
  test_support::init_service_tables();
  H_DATABASE_vInit();
  // 2024-03-05 14:07:09 UTC.
  constexpr U32 kTime = 1709647629;
  struct Case {
    U32 itf, idf;
    S32 zone;
    U32 dst;
    const char *time, *ampm, *date;
  };
  for (const char* host : {"UTC", "America/New_York", "Asia/Kolkata"}) {
    const test_support::ScopedZone zone(host);
    // The zone is in minutes and daylight saving adds an hour: 14:07 with -300 and the flag gives
    // 10:07. The zones -900 and 600 cross midnight, so the date has to move as well.
    for (const Case& c :
         {Case{4, 1, 0, 0, "14:07", "", "05.03.24"}, Case{3, 2, 0, 0, "2:07", "PM", "24.03.05"},
          Case{0, 0, 0, 0, "2:07", "", "03/05/24"}, Case{4, 0, -300, 1, "10:07", "", "03/05/24"},
          Case{3, 1, -900, 0, "11:07", "PM", "04.03.24"}, Case{3, 1, 600, 0, "12:07", "AM", "06.03.24"}}) {
      H_DATABASE_bUpdateValueU32(FOURCC("SITF"), c.itf, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FOURCC("SIDF"), c.idf, P_NORMAL);
      H_DATABASE_bUpdateValueS32(FOURCC("SLTZ"), c.zone, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FOURCC("SDST"), c.dst, P_NORMAL);
      char time[32], ampm[32], date[32];
      ASSERT_TRUE(T_N_HISTORY_bFlasherClockTexts(kTime, time, ampm, date, 32));
      EXPECT_STREQ(time, c.time) << host << " " << c.itf << " " << c.zone;
      EXPECT_STREQ(ampm, c.ampm) << host << " " << c.itf << " " << c.zone;
      EXPECT_STREQ(date, c.date) << host << " " << c.idf << " " << c.zone;
    }
  }
  char time[32], ampm[32], date[32];
  // A time of 0 means that the clock is not set, and no texts are made.
  EXPECT_FALSE(T_N_HISTORY_bFlasherClockTexts(0, time, ampm, date, 32));
  test_support::end_virtual_clock();
}

// ---- Dashboard on the page ----

TEST_F(Flasher, HalfViewBatteryIsRedBelowTwentyOnePercent) {
  struct Case {
    U32 percent;
    bool red;
  };
  for (const Case& c : {Case{20, true}, Case{21, false}, Case{0, true}, Case{100, false}}) {
    G_BMP_vSet(page, kFlashPage);
    set_u32("IBAT", c.percent);
    T_N_HISTORY_vDrawFlasherDashboard(page, FALSE, 0, 20, U_FEET, 1);
    // The value ends at x 483, row 427 up.
    const int red = count(kRed, 400, 425, 483, 448);
    // Both colours are checked, so a value that is missing altogether cannot pass as not red.
    const int green = count(0x56E1, 400, 425, 483, 448);
    EXPECT_EQ(red > 0, c.red) << c.percent;
    EXPECT_EQ(green > 0, !c.red) << c.percent;
    // The caption above the value stays white whatever the percentage.
    EXPECT_GT(count(kFlashWhite, 400, 450, 483, 470), 0) << "caption";
  }
}

TEST_F(Flasher, AMissingDepthBlinksAndAPositiveOneStays) {
  struct Case {
    float depth;
    bool blinkOn;
    bool shown;
  };
  for (const Case& c : {Case{0.0f, false, false}, Case{0.0f, true, true}, Case{-1.0f, false, false},
                        Case{4.2f, false, true}, Case{4.2f, true, true}}) {
    T_INFO_vResetForTests();
    // One timer event after the reset turns the blink state on; the assertion below confirms it
    // before anything is drawn.
    if (c.blinkOn) T_INFO_vHandle(SEMA_TIMER_INFO);
    ASSERT_EQ(T_INFO_bBlinkState() != FALSE, c.blinkOn);
    s_fCurrentDepth = c.depth;
    G_BMP_vSet(page, kFlashPage);
    T_N_HISTORY_vDrawFlasherDashboard(page, TRUE, 0, 20, U_METRES, 1);
    // The big digits around x 400 from row 217 up (the range sits at 287..).
    EXPECT_EQ(count(kFlashWhite, 330, 217, 470, 280) > 0, c.shown) << c.depth << " " << c.blinkOn;
  }
}

TEST_F(Flasher, AClockOfZeroShowsNoTimeOrDate) {
  // The second round proves that the box is the right place to look: with a real time it does hold
  // white pixels.
  for (U32 seconds : {0u, 1709647629u}) {
    G_BMP_vSet(page, kFlashPage);
    set_u32("IDTM", seconds);
    set_u32("SITF", 4);
    T_N_HISTORY_vDrawFlasherDashboard(page, TRUE, 0, 20, U_METRES, 1);
    EXPECT_EQ(count(kFlashWhite, 20, 405, 200, 475) > 0, seconds != 0) << seconds;
  }
}

// ---- The whole view ----

TEST_F(Flasher, NothingIsDrawnOutsideIceMode) {
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_FLASHER_ICE_PRIORITY;
  // The order is left, top, right, bottom, and the top is 479 because y counts upwards.
  w.drawWindow = {0, 479, 799, 0};
  s_bFlasherICEOn.store(FALSE);
  T_N_HISTORY_vDrawCircularFlasher(page, &w);
  EXPECT_EQ(count(kFlashPage, 0, 0, 799, 479), 800 * 480);
}

TEST_F(Flasher, TheFullViewDrawsRingFrameCursorAndZoomRange) {
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), SONAR_FLASHER_ICE_PRIORITY, P_NORMAL);
  s_bFlasherICEOn.store(TRUE);
  T_N_HISTORY_vCircularFlasherSetup(TRUE);
  s_u32RtsType = 66;
  s_bEndFill.store(TRUE);  // all samples 0: one colour round the ring
  // Each level gets its own colour, so a sample shown at the wrong level becomes visible.
  for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(0x3000 + v);
  const U8 zero = 0;
  COLOR expected = 0;
  // The expected colour comes from the same categorizing call on a sample of 0, so the test does
  // not repeat the grey-scale mapping.
  S_GRAYSCALE_vCategorize(&zero, &expected, nullptr, 1, &StandardBeamGrayScaleTable, 0, 0);
  s_bFlasherCurorOn.store(TRUE);
  // Sample 256 is a quarter of the dial, which puts the cursor at three o'clock.
  s_u16FlasherCursorPos.store(256);
  s_bFlasherZoomOn.store(TRUE);
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_FLASHER_ICE_PRIORITY;
  w.drawWindow = {0, 479, 799, 0};
  T_N_HISTORY_vDrawCircularFlasher(page, &w);
  s_bEndFill.store(FALSE);
  EXPECT_EQ(at(400, 240 + 200), expected);  // 12 o'clock in the band
  EXPECT_EQ(at(400 - 200, 240), expected);
  // The cursor replaces the sample colour here, while the opposite side, checked above, still
  // shows it.
  EXPECT_EQ(at(400 + 200, 240), FLASHER_CURSOR_COLOR);  // the cursor at 3 o'clock
  EXPECT_NE(at(5, 5), kFlashPage);                           // the frame covers the rest
  EXPECT_NE(at(400, 240), kFlashPage);
  // The zoom range readout at the lower right in 0xFFE0.
  EXPECT_GT(count(0xFFE0, 650, 410, 775, 440), 0);
}

TEST_F(Flasher, TheHalfViewInTheAScopeStyleFillsItsPaneAndDrawsTheBarsOnly) {
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, P_NORMAL);
  s_bFlasherICEOn.store(TRUE);
  T_N_HISTORY_vCircularFlasherSetup(TRUE);
  // The probes below count from this centre, so a different one would make them meaningless.
  ASSERT_EQ(FlasherDescriptor.CenterX, 247);
  s_u32RtsType = FLASHER_STYLE_ASCOPE;
  constexpr COLOR kBg = 0x1111;
  BackGroundColor.store(kBg);
  s_bEndFill.store(TRUE);  // samples 0: bars of no length in the band's middle
  for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(0x3000 + v);
  const U8 zero = 0;
  COLOR expected = 0;
  S_GRAYSCALE_vCategorize(&zero, &expected, nullptr, 1, &StandardBeamGrayScaleTable, 0, 0);
  // If the two colours were equal, the checks could not tell a bar from the background.
  ASSERT_NE(expected, kBg);
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_2D_PLUS_FLASHER_ICE_PRIORITY;
  // The pane covers columns 0 to 495, which leaves 800 - 496 = 304 columns that must keep the page
  // colour.
  w.drawWindow = {0, 479, 495, 0};
  T_N_HISTORY_vDrawCircularFlasher(page, &w);
  s_bEndFill.store(FALSE);
  // The band's middle (182 + 53 / 2 = 208) carries the bar, the rest of the
  // band the background; right of the pane the page is untouched.
  EXPECT_EQ(at(247, 240 + 208), expected);
  // 200 and 220 both lie inside the band but off the bar of no length at 208, so the background
  // must show there.
  EXPECT_EQ(at(247, 240 + 200), kBg);
  EXPECT_EQ(at(247 + 220, 240), kBg);
  EXPECT_EQ(count(kFlashPage, 496, 0, 799, 479), 304 * 480);
  EXPECT_NE(at(5, 240), kFlashPage);
  EXPECT_NE(at(5, 240), kBg);  // the frame
}

}  // namespace

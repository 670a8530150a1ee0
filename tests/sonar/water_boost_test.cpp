// Water-column boost of the imaging beams and the step fit of the bottom.
#include <gtest/gtest.h>

#include <vector>

#include "sonar/t_n_process_boost.h"
#include "test_ping.h"

namespace {

class WaterBoost : public ::testing::Test {
 protected:
  void SetUp() override { g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH; }
};

// Water column of alternating 10 and 40 down to a hard bottom at `bottom`.
void paint(TestPing& p, U32 bottom) {
  for (U32 i = 0; i < p.d.u32NumberOfSamples; ++i) p.tvg[i] = i < bottom ? (i % 2 ? 40 : 10) : 200;
}

float metres_of(U32 samples) { return samples * 26.0f * SPEED_OF_SOUND_FRESH * 5e-7f; }

TEST_F(WaterBoost, StepFitFindsTheBottom) {
  std::vector<U8> p(2000, 20);
  std::fill(p.begin() + 600, p.end(), 180);
  EXPECT_EQ(u32RefineDepthEstimate2(p.data(), 2000, 620), 599u);  // the first of two equal fits
  EXPECT_EQ(u32RefineDepthEstimate2(p.data(), 2000, 24), 24u);
  EXPECT_EQ(u32RefineDepthEstimate2(p.data(), 2000, 2060), 2060u);  // nstart beyond N − 20
}

TEST_F(WaterBoost, DarkenTapersAndStopsAtZero) {
  TestPing p(BEAM_DOWN_IMAGING, 1000, 455000, 28);
  paint(p, 400);
  p.d.fDepthMetres = metres_of(400);
  const std::vector<U8> before(p.tvg.begin(), p.tvg.begin() + 1000);
  const U32 b = u32RefineDepthEstimate2(before.data(), 1000, 400);
  ASSERT_GE(b, 398u);
  ASSERT_LE(b, 400u);
  ASSERT_TRUE(bWaterColBoost(&p.d, p.tvg.data(), -1));
  for (U32 i = 0; i < 1000; ++i) {
    U32 expected = before[i];
    if (i < b - 5) {
      expected = before[i] > 25 ? before[i] - 25 : 0;
    } else if (i < b) {
      const U32 c2 = 25 * (b - i) / 5;
      expected = before[i] > c2 ? before[i] - c2 : 0;
    }
    ASSERT_EQ(p.tvg[i], expected) << i;
  }
  EXPECT_EQ(p.tvg[0], 0);
  EXPECT_EQ(p.tvg[1], 15);
  EXPECT_EQ(p.tvg[b + 1], 200);
}

TEST_F(WaterBoost, ShallowOrLevelZeroLeavesThePing) {
  for (const auto& [metres, level] : std::vector<std::pair<float, S32>>{{4.9f, -1}, {10.0f, 0}}) {
    TestPing p(BEAM_DOWN_IMAGING, 1000, 455000, 28);
    paint(p, 400);
    p.d.fDepthMetres = metres;
    const std::vector<U8> before(p.tvg.begin(), p.tvg.end());
    EXPECT_FALSE(bWaterColBoost(&p.d, p.tvg.data(), level));
    EXPECT_EQ(p.tvg, before);
  }
}

TEST_F(WaterBoost, BrightenOnlyWhatStandsOut) {
  // Shallow case (bottom within 140 samples, a longer sample period): one
  // threshold from the peak and mean of the lower water column.
  TestPing p(BEAM_DOWN_IMAGING, 1000, 455000, 28);
  p.d.u32SamplePeriodMicroSeconds = 60;
  const U32 bottom = 137;  // 6 m
  for (U32 i = 0; i < 1000; ++i) p.tvg[i] = i < bottom ? 20 : 200;
  p.tvg[70] = 100;  // below the threshold (26 + 136)
  p.tvg[75] = 170;
  p.tvg[80] = 230;
  p.d.fDepthMetres = 6.0f;
  ASSERT_TRUE(bWaterColBoost(&p.d, p.tvg.data(), 2));
  EXPECT_EQ(p.tvg[70], 100);
  EXPECT_EQ(p.tvg[75], 220);  // above the threshold: +50
  EXPECT_EQ(p.tvg[80], 255);  // saturates
  EXPECT_EQ(p.tvg[60], 20);   // background stays

  // Deep case: a running mean; an echo 35 above its neighbourhood is boosted.
  TestPing q(BEAM_DOWN_IMAGING, 3000, 455000, 28);
  for (U32 i = 0; i < 3000; ++i) q.tvg[i] = i < 1500 ? 30 : 200;
  q.tvg[800] = 90;
  q.tvg[900] = 60;
  q.d.fDepthMetres = metres_of(1500);
  ASSERT_TRUE(bWaterColBoost(&q.d, q.tvg.data(), 1));
  EXPECT_EQ(q.tvg[800], 115);
  EXPECT_EQ(q.tvg[900], 60);  // not 35 above the mean
  EXPECT_EQ(q.tvg[700], 30);
}

}  // namespace

// Sonar colour tables: the levels of the sonar scale against their formula,
// the clips by sensitivity and transducer, gamma, the side-scan scale and its
// tables, the white line, bottom black and the gain of the categorising.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/g_color.h"
#include "sonar/s_grayscale.h"
#include "sonar/sonar_states.h"
#include "fake_sonar_db.h"

namespace {

// Every colour-table entry holds its own index, so a colour names its entry.
class Grayscale : public ::testing::Test {
 protected:
  // The global colour table is saved before it is overwritten, because other code in the same
  // process reads it too. The two database items give each test a known start; a test that needs
  // another transducer or state sets it afterwards.
  void SetUp() override {
    std::copy(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES, saved.begin());
    for (U32 i = 0; i < COLOR_TABLE_ENTRIES; ++i) gCOLOR_pcolColorTable[i] = static_cast<COLOR>(i);
    db.install();
    db.set(FOURCC("SSTS"), 1);
    db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
    // The table holds only a pointer to its index output, so levels must live as long as table
    // does. Through it each rebuild shows both results: the colour in acColor and the bare level
    // in levels.
    table.ps32IndexTable = levels.data();
  }
  // Both the colour table and the fake database outlive the fixture, so they are put back here, or
  // the next test would start with index colours.
  void TearDown() override {
    std::copy(saved.begin(), saved.end(), gCOLOR_pcolColorTable);
    db.uninstall();
  }
  // The sonar scale's level of a sample value by its formula.
  static S32 level(S32 v, S32 lower, S32 upper, double gamma) {
    if (v < 3) return 0;
    // Gamma 20 makes the exponential 1, so the 32 levels spread exactly over the distance between
    // the clips. A width of 0 counts as 1, which keeps the division valid when the clips meet.
    const double k = std::exp((gamma - 20.0) * 0.1) * 32.0 / std::max(upper - lower, 1);
    // The centre is an integer division and lands on level 16. With clips 0 and 40 the step is
    // 0.8: sample 20 gives 16, sample 3 gives 2.4 and so 2, and sample 40 gives 32, clamped to 31.
    return std::clamp(static_cast<S32>(15.5 + (v - (upper + lower) / 2) * k + 0.5), 0, 31);
  }
  // Comparing colours directly with levels works only because SetUp made every colour its own
  // index and the sonar scale begins at entry 0. A failed ASSERT leaves just this helper, and the
  // calling test goes on, so the text in what tells which scale failed.
  void expect_scale(S32 lower, S32 upper, double gamma, const char* what) {
    for (S32 v = 0; v < 256; ++v) {
      ASSERT_EQ(levels[v], level(v, lower, upper, gamma)) << what << " at " << v;
      ASSERT_EQ(table.acColor[v], levels[v]) << what << " at " << v;
    }
  }

  std::array<COLOR, COLOR_TABLE_ENTRIES> saved{};
  std::array<S32, 256> levels{};
  GRAYSCALE_TABLE table{};
  FakeSonarDb& db = FakeSonarDb::instance();
};

TEST_F(Grayscale, SensitivitySetsTheClipsOfTheSonarScale) {
  struct Case {
    U8 transducer;
    U32 tvg;
    U8 sensitivity;
    S32 lower, upper;
  };
  // The rows cover the ends of the range and the neighbours of 20, where the lower clip has
  // reached 0. For transducer 15, STVG 1 lowers both clips by 20 (94 and 174 become 74 and 154),
  // and at sensitivity 20 the lower clip stays at 0 while the upper drops from 40 to 20.
  const Case cases[] = {
      {1, 1, 20, 0, 40},   {1, 1, 1, 94, 174},  {1, 1, 0, 98, 181},  {1, 1, 19, 4, 47},   {1, 1, 21, 0, 33},
      {11, 1, 1, 36, 124}, {11, 1, 20, 0, 100}, {15, 1, 1, 74, 154}, {15, 0, 1, 94, 174}, {15, 1, 20, 0, 20},
  };
  for (const Case& c : cases) {
    db.set(FOURCC("SSTS"), c.transducer);
    db.set(FOURCC("STVG"), c.tvg);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&table, c.sensitivity, 20, 10, POST_PROCESS_NONE, 0, 0);
    EXPECT_EQ(table.ePostProcessMode, POST_PROCESS_NONE);
    expect_scale(c.lower, c.upper, 20, "clips");
  }
  // Samples 0 to 2 are level 0 whatever the clips.
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&table, POST_PROCESS_NONE, 0, 1, 0);
  // Clips 0 and 1 give a step of 32 per sample value, so the formula alone would put sample 0 at
  // 16 and sample 1 at 31. A sum of 0 therefore shows that the cut below 3 comes first.
  EXPECT_EQ(levels[0] + levels[1] + levels[2], 0);
  EXPECT_EQ(levels[3], 31);
}

TEST_F(Grayscale, GammaThirtySteepensTheScaleByE) {
  S_GRAYSCALE_vCreateGrayScaleTableContrast(table.acColor, levels.data(), 0, 200, 30);
  expect_scale(0, 200, 30, "gamma 30");
  // Around the centre the step per sample value is e times that of gamma 20.
  const double k20 = 32.0 / 200.0;
  // 16 + 20 x 0.16 x 2.718 is 24.7, so level 24; at gamma 20 below it is 19.2, so level 19.
  EXPECT_EQ(levels[100 + 20], static_cast<S32>(16.0 + 20 * k20 * std::exp(1.0)));
  S_GRAYSCALE_vCreateGrayScaleTableContrast(table.acColor, levels.data(), 0, 200, 20);
  EXPECT_EQ(levels[100 + 20], static_cast<S32>(16.0 + 20 * k20));
}

// Sensitivities above 20 (ice mode adds 4) clamp both clips to 0; the scale
// then steps at once instead of dividing by zero.
TEST_F(Grayscale, ClipsThatMeetStillGiveAScale) {
  for (U8 s : {U8(30), U8(34), U8(60)}) {
    S_GRAYSCALE_vRecalulateGrayScaleTable(&table, s, 20, 10, POST_PROCESS_NONE, 0, 0);
    EXPECT_EQ(levels[2], 0) << int(s);
    EXPECT_EQ(levels[3], 31) << int(s);
    EXPECT_EQ(levels[255], 31) << int(s);
  }
  // Side scan at 1200 kHz with the second index out of range: clips 0 and 0.
  db.set(FOURCC("SSIF"), FOURCC("SSF1"));
  // Flag 4 with this frequency reads the clips by sensitivity and a second index, here 75. The
  // side-scan scale is inverted, so level 0 is the last entry and level 31 the first.
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, 10, 20, 10, POST_PROCESS_SIDESCAN, 75, 4);
  EXPECT_EQ(table.acColor[2], GRAYSCALE_SIDESCAN_LAST_ENTRY);
  EXPECT_EQ(table.acColor[3], GRAYSCALE_SIDESCAN_FIRST_ENTRY);
  EXPECT_EQ(table.acColor[255], GRAYSCALE_SIDESCAN_FIRST_ENTRY);
}

TEST_F(Grayscale, WhiteLinePaintsTheStrongSamplesWithLevelZero) {
  // Sensitivity 20 gives clips 0 and 40, so sample 199 is already at the top level and the change
  // at 200 can come only from the white line. The threshold itself belongs to the line.
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, 20, 20, 10, POST_PROCESS_WHITE_LINE, 200, 0);
  EXPECT_EQ(table.acColor[199], 31);
  EXPECT_EQ(levels[199], 31);
  for (S32 v : {200, 230, 255}) {
    EXPECT_EQ(table.acColor[v], GRAYSCALE_WHITE_LINE_ENTRY) << v;
    EXPECT_EQ(levels[v], 0) << v;
  }
  // The direct call takes the clips as they are and the white-line threshold as its last argument.
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&table, POST_PROCESS_WHITE_LINE, 10, 90, 128);
  EXPECT_EQ(table.acColor[127], level(127, 10, 90, 20));
  EXPECT_EQ(table.acColor[128], GRAYSCALE_WHITE_LINE_ENTRY);
}

TEST_F(Grayscale, SideScanRunsInvertedOverItsOwnEntries) {
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&table, POST_PROCESS_SIDESCAN, 40, 200, 0);
  EXPECT_EQ(table.ePostProcessMode, POST_PROCESS_SIDESCAN);
  const double k = 32.0 / 160.0;
  for (S32 v = 0; v < 256; ++v) {
    COLOR expected = GRAYSCALE_SIDESCAN_LAST_ENTRY;
    if (v >= 3) {
      // The result is left unclamped here and limited in the next step. With clips 40 and 200 the
      // step is 0.2: sample 120 gives 16 and entry 215, sample 40 gives 0 and entry 231, sample
      // 200 gives 32 and entry 200.
      const S32 b = static_cast<S32>(15.5 + (v - 120) * k + 0.5);
      expected = static_cast<COLOR>(b > 31 ? 200 : (b < 0 ? 231 : 200 + 31 - b));
    }
    ASSERT_EQ(table.acColor[v], expected) << v;
  }
}

TEST_F(Grayscale, SideScanClipsComeFromTheImagingTablesOfTheFrequency) {
  struct Case {
    U8 flags;
    FOURCHARID item;  // "SDIF" for 2 and 5, "SSIF" for 3 and 4
    FOURCHARID freq;
    U8 sensitivity;
    U8 lower, upper;
  };
  // At 455 and 800 kHz, flags 2 and 3 read the Gen2 tables at sensitivities 5 and 10, but the
  // plain table at 11. Flag 4 reads the plain table even at 3. At 1200 kHz, flag 3 uses the
  // one-dimensional table, and 4 and 5 the ones with a second index.
  const Case cases[] = {
      {3, FOURCC("SSIF"), FOURCC("SSF4"), 5, s_u8Sensitivity455KhzLE_Gen2[5], s_u8Sensitivity455KhzUE_Gen2[5]},
      {3, FOURCC("SSIF"), FOURCC("SSF4"), 11, s_u8Sensitivity455KhzLE[11], s_u8Sensitivity455KhzUE[11]},
      {2, FOURCC("SDIF"), FOURCC("SSF5"), 10, s_u8Sensitivity800KhzLE_Gen2[10], s_u8Sensitivity800KhzUE_Gen2[10]},
      {4, FOURCC("SSIF"), FOURCC("SSF5"), 3, s_u8Sensitivity800KhzLE[3], s_u8Sensitivity800KhzUE[3]},
      {3, FOURCC("SSIF"), FOURCC("SSF1"), 25, s_u8Sensitivity1200KhzLE[25], s_u8Sensitivity1200KhzUE[25]},
      {4, FOURCC("SSIF"), FOURCC("SSF1"), 7, s_u8SISensitivity1200KhzLE_DS[7][30],
       s_u8SISensitivity1200KhzUE_DS[7][30]},
      {5, FOURCC("SDIF"), FOURCC("SSF1"), 30, s_u8DISensitivity1200KhzLE_DS[30][30],
       s_u8DISensitivity1200KhzUE_DS[30][30]},
  };
  for (const Case& c : cases) {
    db.set(c.item, c.freq);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&table, c.sensitivity, 20, 10, POST_PROCESS_SIDESCAN, 30, c.flags);
    GRAYSCALE_TABLE direct{};
    // The expected colours come from the same builder fed with the clips directly, so the
    // comparison checks only which clips were chosen. The scale itself is checked against its
    // formula in the test above.
    S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&direct, POST_PROCESS_SIDESCAN, c.lower, c.upper, 0);
    EXPECT_TRUE(std::equal(std::begin(table.acColor), std::end(table.acColor), std::begin(direct.acColor)))
        << int(c.flags) << " " << int(c.sensitivity);
    // The item is removed so that the next case finds only its own frequency in the database.
    db.erase(c.item);
  }
  // In playback the recording's frequency chooses: above 900 kHz the 1200 kHz tables.
  db.set(FOURCC("CCST"), STATE_PLAYBACK);
  db.set(FOURCC("CPFS"), 950000);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, 12, 20, 10, POST_PROCESS_SIDESCAN, 30, 0);
  GRAYSCALE_TABLE direct{};
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&direct, POST_PROCESS_SIDESCAN, s_u8Sensitivity1200KhzLE[12],
                                              s_u8Sensitivity1200KhzUE[12], 0);
  EXPECT_TRUE(std::equal(std::begin(table.acColor), std::end(table.acColor), std::begin(direct.acColor)));
}

// Since all columns agree, the side-scan clip cases give the same colours whichever valid column
// is read. Giving the columns different values means changing this test as well.
TEST_F(Grayscale, TheTwoDimensionalTablesRepeatTheOneDimensionalClipInEveryColumn) {
  for (U32 s = 0; s < IMAGING_SENSITIVITIES; ++s) {
    for (U32 c = 0; c < IMAGING_1200KHZ_COLUMNS; ++c) {
      ASSERT_EQ(s_u8SISensitivity1200KhzLE_DS[s][c], s_u8Sensitivity1200KhzLE[s]);
      ASSERT_EQ(s_u8SISensitivity1200KhzUE_DS[s][c], s_u8Sensitivity1200KhzUE[s]);
      ASSERT_EQ(s_u8DISensitivity1200KhzLE_DS[s][c], s_u8Sensitivity1200KhzLE[s]);
      ASSERT_EQ(s_u8DISensitivity1200KhzUE_DS[s][c], s_u8Sensitivity1200KhzUE[s]);
    }
  }
}

TEST_F(Grayscale, SideScanSensitivityQueriesPickTheGeneration) {
  struct Case {
    FOURCHARID freq;
    U8 s;
    U32 gen;
    U8 upper, lower;
  };
  // Generation 1 reads the Gen3 tables and 2 the Gen2 tables, the latter only up to sensitivity
  // 10; 0 reads the plain ones. SSF1 has one table, also for generation 1, and SSF3 shares the 455
  // kHz tables with SSF4.
  const Case cases[] = {
      {FOURCC("SSF5"), 4, 1, s_u8Sensitivity800KhzUE_Gen3[4], s_u8Sensitivity800KhzLE_Gen3[4]},
      {FOURCC("SSF5"), 10, 2, s_u8Sensitivity800KhzUE_Gen2[10], s_u8Sensitivity800KhzLE_Gen2[10]},
      {FOURCC("SSF5"), 11, 2, s_u8Sensitivity800KhzUE[11], s_u8Sensitivity800KhzLE[11]},
      {FOURCC("SSF5"), 4, 0, s_u8Sensitivity800KhzUE[4], s_u8Sensitivity800KhzLE[4]},
      {FOURCC("SSF1"), 29, 1, s_u8Sensitivity1200KhzUE[29], s_u8Sensitivity1200KhzLE[29]},
      {FOURCC("SSF4"), 30, 1, s_u8Sensitivity455KhzUE_Gen3[30], s_u8Sensitivity455KhzLE_Gen3[30]},
      {FOURCC("SSF3"), 0, 2, s_u8Sensitivity455KhzUE_Gen2[0], s_u8Sensitivity455KhzLE_Gen2[0]},
      {FOURCC("SSF4"), 12, 0, 250, 73},
      // A sensitivity past the tables reads their last entry.
      {FOURCC("SSF4"), 200, 0, 100, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S_GRAYSCALE_pu8GetSSSensitivityUE(c.freq, c.s, c.gen), c.upper) << int(c.s);
    EXPECT_EQ(S_GRAYSCALE_pu8GetSSSensitivityLE(c.freq, c.s, c.gen), c.lower) << int(c.s);
  }
  // Most cases compare with the tables themselves and would follow an edit to them, so these
  // literals pin a few entries and a length.
  EXPECT_EQ(s_u8Sensitivity455KhzUE_Gen3[13], 244);
  EXPECT_EQ(s_u8Sensitivity800KhzLE_Gen2.size(), 30u);
  EXPECT_EQ(s_u8Sensitivity800KhzLE[11], 38);
}

TEST_F(Grayscale, BottomBlackPaintsFromTheBottomIndexOn) {
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&table, POST_PROCESS_BOTTOM_BLACK, 0, 255, 0);
  std::array<U8, 300> column{};
  column.fill(180);
  std::array<COLOR, 300> colours{};
  // 0xBEEF is no entry of the scale, so finding it later proves that a colour was not written.
  colours.fill(0xBEEF);
  S_GRAYSCALE_vCategorize(column.data(), colours.data(), nullptr, 300, &table, 100, 0);
  EXPECT_EQ(colours[99], table.acColor[180]);
  for (U32 i = 100; i < 300; ++i) ASSERT_EQ(colours[i], GRAYSCALE_BOTTOM_BLACK_ENTRY) << i;
  // With an index output only the index is written below the bottom (0).
  std::array<S32, 300> index{};
  // The fill of -1 is no level, which makes the 0 expected at the bottom a written value.
  index.fill(-1);
  colours.fill(0xBEEF);
  S_GRAYSCALE_vCategorize(column.data(), colours.data(), index.data(), 300, &table, 100, 0);
  EXPECT_EQ(index[99], levels[180]);
  EXPECT_EQ(index[100], 0);
  EXPECT_EQ(colours[100], 0xBEEF);
  // Other modes colour the whole column.
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&table, POST_PROCESS_NONE, 0, 255, 0);
  // The bottom index is still 100 here, but only the bottom-black mode acts on it.
  S_GRAYSCALE_vCategorize(column.data(), colours.data(), nullptr, 300, &table, 100, 0);
  EXPECT_EQ(colours[299], table.acColor[180]);
}

TEST_F(Grayscale, GainShiftsNonZeroSamplesWithinTheByte) {
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&table, POST_PROCESS_NONE, 0, 255, 0);
  // The samples sit at the edges of the byte: 246 + 10 is 256 and must stop at 255, 5 - 10 must
  // stop at 0, and a 0 stays 0 even with a positive gain.
  const std::array<U8, 6> column = {0, 250, 246, 5, 10, 100};
  struct Case {
    S8 gain;
    std::array<U8, 6> effective;
  };
  const Case cases[] = {{10, {0, 255, 255, 15, 20, 110}}, {-10, {0, 240, 236, 0, 0, 90}}, {0, column}};
  for (const Case& c : cases) {
    std::array<COLOR, 6> colours{};
    std::array<S32, 6> index{};
    S_GRAYSCALE_vCategorize(column.data(), colours.data(), index.data(), 6, &table, 0, c.gain);
    for (U32 i = 0; i < 6; ++i) {
      // The gain acts on the sample before the lookup, so colour and index move together. Sample
      // 100 is level 12 with no gain, 13 as 110 and 11 as 90.
      EXPECT_EQ(colours[i], table.acColor[c.effective[i]]) << int(c.gain) << " at " << i;
      EXPECT_EQ(index[i], levels[c.effective[i]]) << int(c.gain) << " at " << i;
    }
  }
}

}  // namespace

// The column path: a processed ping of a beam becomes the newest column of
// its windows. The frozen picture under the cursor, repeated and blank
// columns, the 2D composite, the bottom line, bottom-lock zoom, the rings'
// wrap, the temperature history, and the live picture against its redraw
// from the column stores with the simulated coprocessor's echoes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "graphics/g_bmp.h"
#include "history_env.h"
#include "runtime/system_states.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_process_acc.h"

namespace {

using history_test::HistoryEnv;
using history_test::pixel;

constexpr COLOR kBg = 0xFFFF;
constexpr COLOR kMarker = 0x5555;
constexpr COLOR kBlack = 0x0021;  // colour-table entry 32

COLOR colour_of(U32 v) { return v == 0 ? kBg : static_cast<COLOR>(0x1000 + v); }

class Columns : public HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    saved_speed = g_u32SpeedOfSoundInWater;
    g_u32SpeedOfSoundInWater = 1463;
    vInitializeAccumulators();
    T_N_HISTORY_vResetColumnPathForTests();
    BackGroundColor.store(kBg);
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = colour_of(v);
    StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
    gCOLOR_pcolColorTable[DEPTH_LINE_2D_ENTRY] = kBlack;
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    show(SONAR_VIEW_PRIORITY, BEAM_200KHZ);
  }
  void TearDown() override {
    T_N_PROCESS_vClearAllAccumulators();
    T_N_HISTORY_vResetColumnPathForTests();
    g_u32SpeedOfSoundInWater = saved_speed;
    HistoryEnv::TearDown();
  }
  // A view on a beam selection: windows of 0..480 samples, manual ranges
  // (the automatic range stays out of the way) and bitmaps full of the marker.
  static void show(LAYER_ID view, BEAM select) {
    s_beamSelect = select;
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(view);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      w.u32UpperSample = 0;
      w.u32LowerSample = 480;
      w.fUpperDisplayedMetres = 0.0f;
      w.fLowerDisplayedMetres = 10.0f;
      w.bManualDepthRange = TRUE;
      G_BMP_vSet(w.ScreenHistory.pBmp, kMarker);
      w.ScreenHistory.u16NextFreeColumn = 0;
    }
  }
  static SONAR_WINDOW& win(U32 i = 0) { return SonarViewInfo.Window[i]; }
  // One ping of the beam into its accumulator.
  static void place(BEAM beam, const std::vector<U8>& samples, float depth = 0.0f) {
    PING_DESCRIPTOR p{};
    p.u32NumberOfSamples = static_cast<U32>(samples.size());
    p.fDepthMetres = depth;
    p.bSimulated = TRUE;
    p.u32TimeStampMilliSeconds = 1000;
    p.u32PingIndex = 1;
    vPlaceInAccumulator(beam, &p, samples.data(), nullptr);
  }
  static void place(BEAM beam, U8 value, U32 n = 480, float depth = 0.0f) {
    place(beam, std::vector<U8>(n, value), depth);
  }
  // The metres of a whole number of samples at 1463 m/s.
  static float metres_of(U32 samples) { return static_cast<float>(samples) * 26.0f * 1463.0f / 2000000.0f; }

  U32 saved_speed = 0;
};

TEST_F(Columns, WithTheCursorActiveNothingIsAddedAndTheAccumulatorsEmpty) {
  place(BEAM_200KHZ, 50);
  s_bCursorActive.store(TRUE);
  T_N_HISTORY_vAddColumns(3, BEAM_200KHZ, 0);
  s_bCursorActive.store(FALSE);
  EXPECT_EQ(TSUStore[BEAM_200KHZ].u32NextFreeColumn, 0u);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 0);
  EXPECT_EQ(pixel(win(), 0, 100), kMarker);
  const RETURN_ACCUMULATOR& a = T_N_PROCESS_accumulator(BEAM_200KHZ);
  EXPECT_EQ(a.u32NumberOfSamples[0] + a.u32NumberOfSamples[1], 0u);
  // The next ping after the cursor is removed scrolls in.
  place(BEAM_200KHZ, 50);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(pixel(win(), 0, 100), colour_of(50));
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 1);
}

TEST_F(Columns, WithoutNewDataThePreviousColumnRepeatsAndPlaybackBlanksANonPingingBeam) {
  std::vector<U8> ramp(480);
  for (U32 i = 0; i < 480; ++i) ramp[i] = static_cast<U8>(1 + i % 200);
  place(BEAM_200KHZ, ramp);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  // No new ping: the column repeats (pinging or not, outside playback).
  s_sBeamInfo[BEAM_200KHZ].bPinging = FALSE;
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  for (U32 row = 0; row < 480; row += 7) {
    ASSERT_EQ(pixel(win(), 0, row), colour_of(ramp[row])) << row;
    ASSERT_EQ(pixel(win(), 1, row), pixel(win(), 0, row)) << row;
  }
  // The store column is kept as an empty one (no data of its own).
  EXPECT_EQ(TSUStore[BEAM_200KHZ].aTsuStore[1].u32SamplesInStore, 0u);
  // In playback, a beam that is not pinging gives an all-background column.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_PLAYBACK, P_NORMAL);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  for (U32 row = 0; row < 480; ++row) ASSERT_EQ(pixel(win(), 2, row), kBg) << row;
  // ... while a pinging one repeats its column there too.
  s_sBeamInfo[BEAM_200KHZ].bPinging = TRUE;
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(pixel(win(), 3, 10), kBg);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 4);
}

// Slot 5: beam 0's colours, overwritten by beam 1's wherever beam 1's depth
// lies above 220 m (sample 11567 at 1463 m/s).
TEST_F(Columns, TheCompositeShowsTheHighBeamAbove220MetresOverTheLowBeam) {
  show(SONAR_VIEW_PRIORITY, BEAM_COMPOSITE_2D);
  ASSERT_EQ(win().Beam, BEAM_COMPOSITE_2D);
  win().u32LowerSample = 24000;  // 0..about 440 m
  place(BEAM_LOW_FREQUENCY, 40, 24000);
  place(BEAM_200KHZ, 90, 24000);
  T_N_HISTORY_vAddColumns(1, BEAM_LOW_FREQUENCY, 0);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 0) << "the low beam does not advance the composite";
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 1);
  const U32 step = 24000u * 256u / 479u;
  U32 high = 0;
  for (U32 row = 0; row < 480; ++row) {
    const U32 depth = (row * step) >> 8;
    const COLOR want = depth < 11567 ? colour_of(90) : colour_of(40);
    ASSERT_EQ(pixel(win(), 0, row), want) << row;
    high += want == colour_of(90) ? 1 : 0;
  }
  EXPECT_EQ(high, 231u);  // rows 0..230 lie above 220 m
}

// The bottom line joins the previous column's bottom row, three pixels at
// least: rows [from, to] of the second column.
TEST_F(Columns, TheBottomLineJoinsThePreviousRow) {
  s_bDrawDepthLine.store(TRUE);
  struct Case {
    U32 first, second, from, to;
  };
  const Case cases[] = {{100, 120, 100, 120}, {120, 100, 100, 120}, {100, 100, 98, 100}, {100, 101, 99, 101}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.first) + " to " + std::to_string(c.second);
    T_N_HISTORY_vResetColumnPathForTests();
    show(SONAR_VIEW_PRIORITY, BEAM_200KHZ);
    place(BEAM_200KHZ, 10, 480, metres_of(c.first));
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
    place(BEAM_200KHZ, 10, 480, metres_of(c.second));
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
    for (U32 row = c.from - 3; row <= c.to + 3; ++row) {
      const bool line = row >= c.from && row <= c.to;
      ASSERT_EQ(pixel(win(), 1, row), line ? kBlack : colour_of(10)) << what << " row " << row;
    }
  }
}

TEST_F(Columns, ABottomAboveTheBottomLockBandLeavesItsShareOfTheZoomBlank) {
  show(SONAR_ZOOM_VIEW_PRIORITY, BEAM_200KHZ);
  ASSERT_EQ(s_sBeamInfo[BEAM_200KHZ].pZoom, &win(1));
  SonarViewInfo.bBottomLockZoom = TRUE;
  win(1).u32UpperSample = 200;                 // g: the band above the bottom
  win(1).u32LowerSample = 100;                 // h: the band below
  place(BEAM_200KHZ, 77, 480, metres_of(50));  // s = 50 samples
  ASSERT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 50u);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  SonarViewInfo.bBottomLockZoom = FALSE;
  // 480 x (200 - 50) / (200 + 100) = 240 rows of sample 0.
  EXPECT_EQ(pixel(win(1), 0, 0), kBg);
  EXPECT_EQ(pixel(win(1), 0, 239), kBg);
  EXPECT_EQ(pixel(win(1), 0, 240), colour_of(77));
  EXPECT_EQ(pixel(win(1), 0, 479), colour_of(77));
  // The main window shows the ping from the surface.
  EXPECT_EQ(pixel(win(0), 0, 0), colour_of(77));
}

TEST_F(Columns, TheStoreWrapsAt820AndTheRingAt800) {
  TSUStore[BEAM_200KHZ].u32NextFreeColumn = 819;
  win().ScreenHistory.u16NextFreeColumn = 799;
  place(BEAM_200KHZ, 33);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(TSUStore[BEAM_200KHZ].u32NextFreeColumn, 0u);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 0);
  EXPECT_EQ(pixel(win(), 799, 5), colour_of(33));
  EXPECT_EQ(pixel(win(), 800, 5), kMarker) << "the buffer's columns beyond the ring stay unused";
  EXPECT_EQ(TSUStore[BEAM_200KHZ].aTsuStore[819].u8SampleFactor, 1);
  place(BEAM_200KHZ, 34);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(TSUStore[BEAM_200KHZ].u32NextFreeColumn, 1u);
  EXPECT_EQ(pixel(win(), 0, 5), colour_of(34));
}

// Reverse playback: the store column that enters at the picture's far edge
// (800 columns behind the store's newest) is drawn, the rings run backwards
// and the boat follows the recording.
TEST_F(Columns, ReversePlaybackDrawsTheColumnEnteringAtTheFarEdge) {
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_PLAYBACK, P_NORMAL);
  s_bReverseScroll.store(TRUE);
  s_sBeamInfo[BEAM_200KHZ].bPinging = TRUE;
  FULL_SCREEN_TSU& store = TSUStore[BEAM_200KHZ];
  store.u32NextFreeColumn = 30;
  store.u32ColumnsInUse = 500;
  TSU_STORE_COLUMN& entering = store.aTsuStore[(29 + 20) % 820];
  entering.u8SampleFactor = 1;
  entering.u32SamplesInStore = 480;
  std::memset(entering.au8Data, 66, 480);
  TSU_STORE_COLUMN& newest = store.aTsuStore[28];
  newest.Location = SONAR_PING_LOCATION{TRUE, -1234, 5678};
  win().ScreenHistory.u16NextFreeColumn = 10;
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  s_bReverseScroll.store(FALSE);
  EXPECT_EQ(store.u32NextFreeColumn, 29u);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 9);
  EXPECT_EQ(pixel(win(), 10, 0), colour_of(66));
  EXPECT_EQ(pixel(win(), 10, 479), colour_of(66));
  S32 lat = 0;
  S32 lon = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchS32(FOURCC("ILON"), &lon, nullptr, nullptr));
  EXPECT_EQ(lat, 5678);
  EXPECT_EQ(lon, -1234);
}

TEST_F(Columns, BeamsOutsideTheRealOnesAreSkipped) {
  place(BEAM_200KHZ, 33);
  T_N_HISTORY_vAddColumns(2, 7, 0);
  EXPECT_EQ(win().ScreenHistory.u16NextFreeColumn, 0);
  EXPECT_EQ(pixel(win(), 0, 5), kMarker);
}

// One temperature reading per column scrolled into the main window: none
// for a call of 0 columns, none for a beam the main window does not show.
TEST_F(Columns, TheTemperatureHistoryKeepsStepWithTheMainWindow) {
  H_DATABASE_bUpdateValueFloat(FOURCC("ITMP"), 20.0f, P_NORMAL);
  T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
  EXPECT_FLOAT_EQ(fMinTemperatureReading, 15.0f);
  EXPECT_FLOAT_EQ(fMaxTemperatureReading, 25.0f);
  EXPECT_TRUE(std::all_of(std::begin(fTemperatureReading), std::end(fTemperatureReading),
                          [](float r) { return r == TEMPERATURE_NO_READING; }));
  T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
  EXPECT_EQ(fTemperatureReading[0], TEMPERATURE_NO_READING);
  place(BEAM_200KHZ, 10);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(fTemperatureReading[0], 20.0f);
  EXPECT_EQ(fTemperatureReading[1], TEMPERATURE_NO_READING);
  EXPECT_FLOAT_EQ(fMinTemperatureReading, 20.0f);
  H_DATABASE_bUpdateValueFloat(FOURCC("ITMP"), 21.0f, P_NORMAL);
  place(BEAM_LOW_FREQUENCY, 10);
  T_N_HISTORY_vAddColumns(1, BEAM_LOW_FREQUENCY, 0);
  EXPECT_EQ(fTemperatureReading[0], 20.0f) << "beam 0 scrolls no column of the main window";
  T_N_HISTORY_vAddColumns(2, BEAM_200KHZ, 0);
  EXPECT_EQ(fTemperatureReading[0], 21.0f);
  EXPECT_EQ(fTemperatureReading[1], 21.0f);
  EXPECT_EQ(fTemperatureReading[2], 20.0f);
  EXPECT_FLOAT_EQ(fMaxTemperatureReading, 21.0f);
}

// ---- Live picture against the redraw ----

class LiveAgainstRedraw : public Columns {
 protected:
  void SetUp() override {
    Columns::SetUp();
    board::set_sonar_port(&board::sim_dsp());
    board::sim_dsp().reset(3);
    board::sim_dsp().set_pacing(false);
    board::sim_dsp().set_bottom(12.0f);
    H_COPROC_vInitialize();
  }
  void TearDown() override {
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    Columns::TearDown();
  }
  // One echo of the simulated coprocessor, 2,000 samples (one stored sample
  // per sample, so the zoom's resampling from the accumulator and the
  // redraw's from the store read the same data).
  std::vector<U8> echo() {
    MULTI_TX tx{};
    S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, 20, 2000, 200, 200, TXPOWER_MED, 0, 0, 83, 83, TXPOWER_MED, 0, 0,
                                                 0, 0, TXPOWER_AUTO, 0, 0, 0, 0, TXPOWER_AUTO, BOTH, 1, 0, 2);
    S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
    H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
    const S32 got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    PING_DESCRIPTOR p{};
    p.pu8RawSonarData = raw.data();
    p.pu8TvgdData = tvgd.data();
    U8 noise[NOISE_SAMPLES_PER_PING] = {};
    BOOLEAN txFail = FALSE;
    EXPECT_TRUE(T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, &p, noise, &txFail));
    return std::vector<U8>(raw.begin(), raw.begin() + std::min<U32>(p.u32NumberOfSamples, 2000));
  }
  // 300 pings of the given beams, then every window re-rendered; the
  // newest 300 columns must be the same pixel for pixel.
  void run(LAYER_ID view, BEAM select, std::initializer_list<BEAM> beams) {
    show(view, select);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      w.u32UpperSample = 100;
      w.u32LowerSample = 1900;
    }
    for (U32 n = 0; n < 300; ++n) {
      const std::vector<U8> e = echo();
      ASSERT_GE(e.size(), 1900u);
      for (BEAM b : beams) {
        std::vector<U8> s = e;
        if (b == BEAM_LOW_FREQUENCY) {
          for (U8& v : s) v = static_cast<U8>(v / 2 + 3);
        }
        place(b, s, 8.0f + static_cast<float>(n % 40) / 10.0f);
        T_N_HISTORY_vAddColumns(1, b, 0);
      }
    }
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      if (w.Beam == BEAM_NONE) continue;
      const BITMAP* b = w.ScreenHistory.pBmp;
      const COLOR* px = reinterpret_cast<const COLOR*>(b->pBuffer);
      const std::vector<COLOR> live(px, px + b->__u32PixelWidthOfBuffer * 480);
      G_BMP_vSet(w.ScreenHistory.pBmp, kMarker);
      vTotalScreenUpdate(&w, 480, 300, POST_PROCESS_NONE, FALSE);
      U32 differing = 0;
      U32 checked = 0;
      for (U32 h = 0; h < 300; ++h) {
        for (U32 row = 0; row < 480; ++row) {
          const size_t i = static_cast<size_t>(row) * b->__u32PixelWidthOfBuffer + h;
          differing += px[i] != live[i] ? 1 : 0;
          ++checked;
        }
      }
      EXPECT_EQ(differing, 0u) << "view " << view << " beam " << static_cast<int>(w.Beam);
      EXPECT_EQ(checked, 300u * 480u);
      // The picture is not one colour: the echoes made it.
      EXPECT_NE(live[0 * b->__u32PixelWidthOfBuffer + 5], live[479 * b->__u32PixelWidthOfBuffer + 5]);
    }
  }

  std::vector<U8> raw = std::vector<U8>(MAX_SAMPLES_PER_PING);
  std::vector<U8> tvgd = std::vector<U8>(MAX_SAMPLES_PER_PING);
};

TEST_F(LiveAgainstRedraw, TheSingleBeamViewRedrawsAsItWasDrawn) {
  ASSERT_NO_FATAL_FAILURE(run(SONAR_VIEW_PRIORITY, BEAM_200KHZ, {BEAM_200KHZ}));
}

TEST_F(LiveAgainstRedraw, TheZoomViewRedrawsBothWindowsAsTheyWereDrawn) {
  ASSERT_NO_FATAL_FAILURE(run(SONAR_ZOOM_VIEW_PRIORITY, BEAM_200KHZ, {BEAM_200KHZ}));
}

TEST_F(LiveAgainstRedraw, TheCompositeRedrawsAsItWasDrawn) {
  ASSERT_NO_FATAL_FAILURE(run(SONAR_VIEW_PRIORITY, BEAM_COMPOSITE_2D, {BEAM_LOW_FREQUENCY, BEAM_200KHZ}));
}

}  // namespace

// The choice of the unit's depth among the beams and its publication.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/svc_clock.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_types.h"
#include "sonar/t_n_process_bestdepth.h"
#include "fake_sonar_db.h"

namespace {

class BestDepth : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    T_N_PROCESS_vInitBestDepth();
    T_N_PROCESS_vSetBestDepthSettings(BEST_DEPTH_SETTINGS{});
    SONAR_vSetHooks(nullptr);
  }
  void TearDown() override {
    SONAR_vSetHooks(nullptr);
    db.uninstall();
  }
  void water(U32 type) {
    BEST_DEPTH_SETTINGS s = T_N_PROCESS_sBestDepthSettings();
    s.db_u32WaterType = type;
    T_N_PROCESS_vSetBestDepthSettings(s);
  }
  FakeSonarDb& db = FakeSonarDb::instance();
};

TEST_F(BestDepth, NeitherBeamProven) {
  struct Case {
    U32 water;
    float f200, fLF;
    float chosen;
  };
  const Case cases[] = {
      {WATER_FRESH, 200.0f, 210.0f, 210.0f},  // 200 kHz beyond 175 m
      {WATER_FRESH, 20.0f, 21.0f, 20.0f},
      {WATER_SALT_DEEP, 100.0f, 105.0f, 100.0f},  // within 10 %
      {WATER_SALT_DEEP, 100.0f, 160.0f, 160.0f},
      {WATER_SALT_DEEP, 100.0f, 120.0f, 100.0f},  // neither close nor beyond 150
      {WATER_FRESH, 0.0f, 120.0f, 0.0f},          // low frequency alone must be beyond 150 m
      {WATER_SALT_DEEP, 0.0f, 120.0f, 120.0f},
      {WATER_FRESH, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    T_N_PROCESS_vInitBestDepth();
    water(c.water);
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(c.f200, c.fLF, 0.0f), c.chosen)
        << c.water << " " << c.f200 << " " << c.fLF;
  }
}

TEST_F(BestDepth, ShortTransmitAtMostSixMetres) {
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(7.0f, 0.0f, 6.0f), 6.0f);
  T_N_PROCESS_vInitBestDepth();
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(7.0f, 0.0f, 6.1f), 7.0f) << i;

  // Once the 200 kHz beam has proved itself, the short transmit needs more
  // than five valid pings of its own.
  T_N_PROCESS_vInitBestDepth();
  for (int i = 0; i < 6; ++i) T_N_PROCESS_fSelectBestDepthInMeters(7.0f, 0.0f, 0.0f);
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(7.0f, 0.0f, 5.0f), 7.0f) << i;
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(7.0f, 0.0f, 5.0f), 5.0f);
}

TEST_F(BestDepth, ProvenBeamsAndLosingThem) {
  // A proven 200 kHz depth of 20 m against a low frequency of 21 m.
  for (int i = 0; i < 6; ++i) T_N_PROCESS_fSelectBestDepthInMeters(20.0f, 21.0f, 0.0f);
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(20.0f, 21.0f, 0.0f), 20.0f);
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 7u);
  // The 200 kHz beam lost for eight pings: the low frequency (beyond 150 m) alone.
  for (int i = 0; i < 8; ++i) T_N_PROCESS_fSelectBestDepthInMeters(0.0f, 160.0f, 0.0f);
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(0.0f, 160.0f, 0.0f), 160.0f);
  // Preset for the low-frequency beam: one more good ping and it is proven.
  T_N_PROCESS_vInitBestDepth();
  T_N_PROCESS_vPresetLowFrequencyBeam();
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(30.0f, 200.0f, 0.0f), 200.0f);
}

TEST_F(BestDepth, DownImagingModels) {
  struct Case {
    U32 water;
    float lower;
    float f200, f455;
    float chosen;
  };
  const Case cases[] = {
      {WATER_FRESH, 0.0f, 3.0f, 2.5f, 2.5f},          {WATER_FRESH, 0.0f, 40.0f, 35.0f, 40.0f},
      {WATER_SALT_DEEP, 0.0f, 100.0f, 95.0f, 100.0f}, {WATER_SALT_DEEP, 400.0f, 100.0f, 80.0f, 80.0f},
      {WATER_SALT_DEEP, 0.0f, 100.0f, 80.0f, 100.0f}, {WATER_FRESH, 0.0f, 0.0f, 12.0f, 12.0f},
  };
  for (const Case& c : cases) {
    BEST_DEPTH_SETTINGS s{};
    s.db_u32WaterType = c.water;
    s.s_fLowerDepth = c.lower;
    T_N_PROCESS_vSetBestDepthSettings(s);
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMetersDIModels(c.f200, c.f455), c.chosen);
  }
}

TEST_F(BestDepth, FromTheBeamItems) {
  db.set_float(FOURCC("IDE2"), 12.5f);
  db.set_float(FOURCC("IDE8"), 13.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 12.5f);  // 200 kHz selected: the low frequency is not asked
  // An expired item is no depth.
  db.set_valid(FOURCC("IDE2"), false);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 0.0f);
  // Beam 0 selected: the low frequency alone, which in fresh water must be beyond 150 m.
  BEST_DEPTH_SETTINGS s{};
  s.s_BeamSelected = 0;
  T_N_PROCESS_vSetBestDepthSettings(s);
  db.set_float(FOURCC("IDE8"), 180.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 180.0f);
  // With 2D CHIRP on (the default) the selection is a band: the high band is
  // the 200 kHz beam, the low and medium bands the low-frequency beam.
  db.set_float(FOURCC("IDE2"), 12.5f);
  s.s_BeamSelected = 13;
  T_N_PROCESS_vSetBestDepthSettings(s);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 12.5f);
  s.s_BeamSelected = 11;
  T_N_PROCESS_vSetBestDepthSettings(s);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 180.0f);
  // The two-frequency transducers read the low frequency alone.
  s.s_u32Selected2DTransducer = 19;
  db.set_float(FOURCC("IDE8"), 13.0f);
  T_N_PROCESS_vSetBestDepthSettings(s);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 13.0f);
  // A down-imaging model in shallow water trusts the down-imaging beam.
  s = BEST_DEPTH_SETTINGS{};
  s.s_u32Selected2DTransducer = 28;
  s.s_u32DigitalDepthSource = 0;
  s.s_u32SystemState = 3;
  T_N_PROCESS_vSetBestDepthSettings(s);
  db.set_float(FOURCC("IDE2"), 3.0f);
  db.set_float(FOURCC("IDE4"), 2.5f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 2.5f);
  // ... but not in the simulator, where the 200 kHz flag stays (2.5 < 30: still down imaging).
  s.s_u32SystemState = STATE_SIMULATION;
  T_N_PROCESS_vSetBestDepthSettings(s);
  db.set_float(FOURCC("IDE4"), 0.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 3.0f);
}

TEST_F(BestDepth, HistoryQuestionLeavesTheCountersAlone) {
  // What the view thread asks, however often, must not move the process task's choice.
  const auto run = [](int redrawsPerPing) {
    T_N_PROCESS_vInitBestDepth();
    float last = 0.0f;
    for (int ping = 0; ping < 12; ++ping) {
      for (int r = 0; r < redrawsPerPing; ++r) T_N_PROCESS_u32SelectBestDepthInSamples(0, 5000);
      last = T_N_PROCESS_fSelectBestDepthInMeters(ping < 6 ? 0.0f : 20.0f, ping < 6 ? 160.0f : 21.0f, 0.0f);
    }
    return std::make_pair(last, T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt);
  };
  EXPECT_EQ(run(0), run(7));
  // The answer in samples: 200 kHz 500 samples = 9.5 m; back in samples.
  T_N_PROCESS_vInitBestDepth();
  EXPECT_EQ(T_N_PROCESS_u32SelectBestDepthInSamples(500, 0), 500u);
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 0u);
}

TEST_F(BestDepth, HistoryQuestionFromAnotherThreadIsGuarded) {
  std::atomic<bool> stop{false};
  std::thread view([&] {
    while (!stop.load()) T_N_PROCESS_u32SelectBestDepthInSamples(400, 8000);
  });
  for (int i = 0; i < 2000; ++i) T_N_PROCESS_fSelectBestDepthInMeters(10.0f, 0.0f, 0.0f);
  stop = true;
  view.join();
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 2000u);
}

class DepthPublication : public BestDepth {
 protected:
  void SetUp() override {
    BestDepth::SetUp();
    svc_clock::use_virtual();
  }
  void TearDown() override {
    svc_clock::use_real();
    BestDepth::TearDown();
  }
};

TEST_F(DepthPublication, RateAndItems) {
  T_N_PROCESS_vUpdateDepthInDatabase(8.5f);
  ASSERT_EQ(db.writes_of(FOURCC("IDEP")).size(), 1u);
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("IDEP")), 8.5f);
  EXPECT_EQ(db.item(FOURCC("IDEP")).timeout, 6u);
  EXPECT_EQ(db.item(FOURCC("IDEP")).type, static_cast<U32>(D_DEPTH));
  EXPECT_EQ(db.item(FOURCC("IDEP")).text, "Depth");      // its text table names it
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("ITWE")), -1.0f);  // no hardness estimate yet
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("ITVE")), -1.0f);
  EXPECT_EQ(db.item(FOURCC("ITWE")).timeout, 3000u);
  EXPECT_FLOAT_EQ(T_N_PROCESS_fCurrentDepth(), 8.5f);

  svc_clock::advance_ms(250);
  T_N_PROCESS_vUpdateDepthInDatabase(9.0f);  // 250 ms: dropped
  EXPECT_EQ(db.writes_of(FOURCC("IDEP")).size(), 1u);
  svc_clock::advance_ms(1);
  T_N_PROCESS_vUpdateDepthInDatabase(9.0f);
  EXPECT_EQ(db.writes_of(FOURCC("IDEP")).size(), 2u);
  // No depth publishes nothing (the item then times out).
  svc_clock::advance_ms(300);
  T_N_PROCESS_vUpdateDepthInDatabase(0.0f);
  EXPECT_EQ(db.writes_of(FOURCC("IDEP")).size(), 2u);
}

BOOLEAN hardness(double* v) {
  *v = 0.75;
  return TRUE;
}
float s_alarmDepth = 0.0f;
void alarm(U32, float depth, float) { s_alarmDepth = depth; }

TEST_F(DepthPublication, PlaybackNeverTimesOutAndHooksAreAsked) {
  BEST_DEPTH_SETTINGS s{};
  s.s_u32SystemState = STATE_PLAYBACK;
  T_N_PROCESS_vSetBestDepthSettings(s);
  T_N_PROCESS_vUpdateDepthInDatabase(4.0f);
  EXPECT_EQ(db.item(FOURCC("IDEP")).timeout, DB_NEVER_EXPIRES);
  EXPECT_EQ(db.item(FOURCC("IDEP")).text, "Depth");
  EXPECT_FALSE(db.has(FOURCC("ITWE")));

  SONAR_HOOKS hooks = SONAR_defaultHooks();
  hooks.getBottomHardness = hardness;
  hooks.getVegetation = hardness;
  hooks.compareDepthAgainstAlarm = alarm;
  SONAR_vSetHooks(&hooks);
  s.s_u32SystemState = 3;
  T_N_PROCESS_vSetBestDepthSettings(s);
  svc_clock::advance_ms(300);
  T_N_PROCESS_vUpdateDepthInDatabase(5.0f);
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("ITWE")), 0.75f);
  EXPECT_FLOAT_EQ(s_alarmDepth, 5.0f);
}

}  // namespace

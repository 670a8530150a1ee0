// Depth to ping and depth to listen.
#include <gtest/gtest.h>

#include "fake_sonar_db.h"
#include "sonar/sonar_hooks.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"

namespace {

// Checks how far the sonar pings and how long it listens, using a fake database and replaced
// history hooks. A test stores a depth as "IDEP", adjusts the live settings and calls
// fLocalFindDepthToPing, which returns the ping depth and writes the listening depth through its
// pointer. Successive calls step through these sixteen factors, so an expected listening depth
// depends on how many calls came before it in the test. The later tests cover the ice clamp, the
// automatic range limit and the choice of beam.
constexpr float kFactors[16] = {1.294f, 1.345f, 1.385f, 1.228f, 1.263f, 1.338f, 1.322f, 1.279f,
                                1.326f, 1.307f, 1.221f, 1.245f, 1.398f, 1.251f, 1.273f, 1.306f};

// A global because the hook that reads it is a plain function without a context argument. SetUp
// does not reset it, so a test that relies on the range must set it first.
float g_lowerRange = 0.0f;
U32 feet() { return 0; }
float lower() { return g_lowerRange; }
BOOLEAN composite() { return FALSE; }
// The defaults with the history's answers replaced.
const SONAR_HOOKS& history_hooks() {
  // Static, so the address given to SONAR_vSetHooks stays valid after this function returns.
  static const SONAR_HOOKS table = [] {
    SONAR_HOOKS h = SONAR_defaultHooks();
    h.displayedLowerRangeInFeet = feet;
    h.lowerRangeForDisplay = lower;
    h.compositeDIMode = composite;
    return h;
  }();
  return table;
}

class DepthToPing : public ::testing::Test {
 protected:
  // The resets come before the settings, so they cannot undo them. They also put the factor
  // sequence and the downward search back to their start, which lets each test count its pings
  // from zero.
  void SetUp() override {
    db.install();
    SONAR_vSetHooks(&history_hooks());
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vResetDepthForTests();
    U_PING_vResetForTests();
    s.s_u32DepthUnits = U_FEET;
    s.s_db_TransducerSelect = 1;
    s.s_ChirpSettings.bLocalChirpOn = FALSE;
    U_PING_vSetBeamSelected(1);
  }
  void TearDown() override {
    SONAR_vSetHooks(nullptr);
    db.uninstall();
  }
  void depth(float metres) { db.set_float(FOURCC("IDEP"), metres); }
  FakeSonarDb& db = FakeSonarDb::instance();
  // A reference to the settings the sonar code itself uses, so a write through it takes effect at
  // the next call.
  PING_SETTINGS& s = T_N_PING_sSettings();
};

TEST_F(DepthToPing, ShallowValidDepthUsesTenMetresAndOnePlusTheFactor) {
  depth(5.0f);
  float listen = 0.0f;
  // A depth under 10 m is counted as 10 m here, and the ping reaches a quarter beyond it: 10 ×
  // 1.25 = 12.5. The listening depth is 10 × 2.294 = 22.94 m.
  EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 12.5f);
  EXPECT_FLOAT_EQ(listen, 10.0f * (1.0f + kFactors[0]));
  EXPECT_FLOAT_EQ(U_PING_fGetCurrentDepth(), 5.0f);
}

TEST_F(DepthToPing, ValidHundredMetres) {
  depth(100.0f);
  s.s_fMaximumDepth = 0.0f;  // automatic: the transducer's 200 m
  for (int i = 0; i < 16; ++i) {
    float listen = 0.0f;
    EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 125.0f);
    EXPECT_GE(listen, 122.1f);
    EXPECT_LE(listen, 139.8f);
    // At this depth the factor stands alone, without the added one: the first ping listens to
    // 129.4 m. The bounds above are the smallest and largest factors, 1.221 and 1.398, times 100.
    EXPECT_FLOAT_EQ(listen, 100.0f * kFactors[i]);
  }
}

TEST_F(DepthToPing, NoDepthSearchesDownwardFromSixtyMetres) {
  db.set_float(FOURCC("CSLD"), 30.0f);
  U_PING_vSetDepthKnownCnt(9);
  // The search starts at 60 m and goes 5 m deeper with each ping, and the quarter is added on top:
  // 60 × 1.25 = 75, then 65 × 1.25 = 81.25, up to 80 × 1.25 = 100.
  const float expected[] = {75.0f, 81.25f, 87.5f, 93.75f, 100.0f};
  for (int i = 0; i < 5; ++i) {
    float listen = 0.0f;
    EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), expected[i]) << i;
    EXPECT_EQ(U_PING_u32GetDepthKnownCnt(), i < 3 ? 9u : 0u) << i;  // reset on the fourth
  }
  // ... until the maximum depth caps it.
  for (int i = 0; i < 40; ++i) {
    float listen = 0.0f;
    const float ping = fLocalFindDepthToPing(&listen);
    EXPECT_LE(ping, 200.0f);
    EXPECT_LE(listen, 200.0f);
  }
  // An invalid depth counts as none.
  T_N_PING_vResetDepthForTests();
  depth(40.0f);
  // A valid 40 m would give a ping depth of 50 m, so the 75 m expected below shows that the search
  // began again instead.
  db.set_valid(FOURCC("IDEP"), false);
  float listen = 0.0f;
  EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 75.0f);
}

TEST_F(DepthToPing, MaximumDepthCapsBoth) {
  s.s_fMaximumDepth = 30.0f;
  // Zero stands for no depth at all and removes the database entry. At 25 m the cap already
  // matters, since 25 × 1.25 = 31.25 is over 30.
  for (float d : {5.0f, 25.0f, 100.0f, 0.0f}) {
    if (d > 0.0f) {
      depth(d);
    } else {
      db.erase(FOURCC("IDEP"));
    }
    for (int i = 0; i < 4; ++i) {
      float listen = 0.0f;
      EXPECT_LE(fLocalFindDepthToPing(&listen), 30.0f);
      EXPECT_LE(listen, 30.0f);
    }
  }
  // Below 2 ft it counts as automatic.
  s.s_fMaximumDepth = 0.5f;
  EXPECT_FLOAT_EQ(T_N_PING_fMaximumDepth(), 200.0f);
  s.s_u32DepthUnits = U_METRES;
  EXPECT_FLOAT_EQ(T_N_PING_fMaximumDepth(), 200.0f);
  // In metres the automatic limit is 1 m, so 1.2 is kept as a real maximum while 0.5 was not.
  s.s_fMaximumDepth = 1.2f;
  EXPECT_FLOAT_EQ(T_N_PING_fMaximumDepth(), 1.2f);
}

TEST_F(DepthToPing, FactorSequenceRestartsAfterSixteenPings) {
  depth(100.0f);
  float first[16];
  // Only the listening depths are kept, because the ping depth does not vary with the factor.
  for (float& f : first) fLocalFindDepthToPing(&f);
  for (int i = 0; i < 16; ++i) {
    float listen = 0.0f;
    fLocalFindDepthToPing(&listen);
    EXPECT_FLOAT_EQ(listen, first[i]);
  }
}

TEST_F(DepthToPing, ListeningRangeRules) {
  depth(20.0f);
  struct Case {
    BOOLEAN chirp;
    U32 type;
    BEAM beam;
    S32 view;
    float add;  // listening range = 20 × (factor + add)
  } cases[] = {
      {FALSE, 0, 1, 0, 1.0f},   {FALSE, 0, 0, 0, 1.55f}, {FALSE, 0, 5, 0, 1.55f}, {FALSE, 0, 1, 33, 1.55f},
      {FALSE, 0, 1, 72, 1.55f}, {TRUE, 12, 1, 0, 1.55f}, {TRUE, 13, 0, 0, 1.0f},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Every row writes all four inputs, so nothing carries over from the row before. The last two
    // rows show the chirp type outweighing the beam: type 12 gets the larger addition on beam 1,
    // type 13 the smaller on beam 0.
    s.s_ChirpSettings.bLocalChirpOn = c.chirp;
    s.s_ChirpSettings.u32ChirpType = c.type;
    U_PING_vSetBeamSelected(c.beam);
    U_PING_vSetCurrentView(c.view);
    float listen = 0.0f;
    fLocalFindDepthToPing(&listen);
    // The factor moves on with each row, so the second row expects 20 × (1.345 + 1.55) = 57.9 m.
    EXPECT_FLOAT_EQ(listen, 20.0f * (kFactors[i % 16] + c.add)) << i;
    ++i;
  }
}

TEST_F(DepthToPing, IceTransducerInIceMode) {
  s.s_bFlasherICEOn = TRUE;
  s.s_db_TransducerSelect = 27;
  depth(2.0f);
  db.set_float(FOURCC("CSLD"), 1.5f);
  float listen = 0.0f;
  // The 10 m minimum does not apply here: 2 × 1.25 = 2.5, and the listening depth is 2 × 1.594 =
  // 3.188 m.
  EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 2.5f);
  EXPECT_FLOAT_EQ(listen, 2.0f * (kFactors[0] + 0.3f));
}

TEST_F(DepthToPing, DeepWaterUsesTheFullRangeUntilFiveValidDepths) {
  U_PING_vSetDeepWaterMode(TRUE);
  depth(8.0f);
  // The depth is stored once, so it is the calls that find it valid that are counted, not new
  // database writes. The fifth call ends the mode itself and already uses the normal rule, with 8
  // m counted as 10.
  for (int i = 0; i < 4; ++i) {
    float listen = 0.0f;
    EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 200.0f) << i;
    EXPECT_FLOAT_EQ(listen, 200.0f);
  }
  float listen = 0.0f;
  EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 12.5f);  // the fifth valid depth
  EXPECT_FALSE(U_PING_bGetDeepWaterMode());
}

TEST_F(DepthToPing, IceClampToTheDisplayedRange) {
  s.s_bFlasherICEOn = TRUE;
  depth(6.0f);
  g_lowerRange = 10.0f;
  float ping = 40.0f, listen = 50.0f;
  // Both depths are changed in place, down to the displayed lower range plus 2 m: 10 + 2 = 12.
  T_N_PING_vModifyPingDepth(&ping, &listen);
  EXPECT_FLOAT_EQ(ping, 12.0f);
  EXPECT_FLOAT_EQ(listen, 12.0f);
  // Not in ice mode, or no valid depth: nothing happens.
  s.s_bFlasherICEOn = FALSE;
  ping = 40.0f, listen = 50.0f;
  T_N_PING_vModifyPingDepth(&ping, &listen);
  EXPECT_FLOAT_EQ(ping, 40.0f);
  s.s_bFlasherICEOn = TRUE;
  db.set_valid(FOURCC("IDEP"), false);
  T_N_PING_vModifyPingDepth(&ping, &listen);
  EXPECT_FLOAT_EQ(ping, 40.0f);
  // A set maximum depth only clamps when the range is below it less 2 m.
  db.set_valid(FOURCC("IDEP"), true);
  // 11 − 2 = 9 is not above the range of 10, so the depths stay as they are. With 13 the limit is
  // 11 and the clamp applies.
  s.s_fMaximumDepth = 11.0f;
  T_N_PING_vModifyPingDepth(&ping, &listen);
  EXPECT_FLOAT_EQ(ping, 40.0f);
  s.s_fMaximumDepth = 13.0f;
  T_N_PING_vModifyPingDepth(&ping, &listen);
  EXPECT_FLOAT_EQ(ping, 12.0f);
}

// The depth is given in metres but compared in the user's unit, with limits of 2 ft, 1 m and 1
// fathom (1.8288 m). A value exactly on the limit is not automatic, and unit 5 gives FALSE even
// for zero.
TEST_F(DepthToPing, AutomaticDepthRangeByUnit) {
  EXPECT_TRUE(T_N_PING_bAutoDepthRange(0.6f, U_FEET));    // 1.97 ft
  EXPECT_FALSE(T_N_PING_bAutoDepthRange(0.62f, U_FEET));  // 2.03 ft
  EXPECT_TRUE(T_N_PING_bAutoDepthRange(0.99f, U_METRES));
  EXPECT_FALSE(T_N_PING_bAutoDepthRange(1.0f, U_METRES));
  EXPECT_TRUE(T_N_PING_bAutoDepthRange(1.8f, U_FATHOMS));
  EXPECT_FALSE(T_N_PING_bAutoDepthRange(1.9f, U_FATHOMS));
  EXPECT_FALSE(T_N_PING_bAutoDepthRange(0.0f, 5));
}

TEST_F(DepthToPing, BeamUsed) {
  s.s_bSingleChannelPing = TRUE;
  // Single channel pinging wins over the second argument: 300 is refused here, though 250 is
  // enough in the last check.
  EXPECT_FALSE(T_N_PING_bIsBeamUsed(33, 300.0f));
  s.s_bSingleChannelPing = FALSE;
  U_PING_vSetBeamSelected(2);
  EXPECT_TRUE(T_N_PING_bIsBeamUsed(0, 10.0f));
  U_PING_vSetBeamSelected(1);
  // The baseline for the two checks after it: with beam 1 selected, changing either 0 to 72 or 10
  // to 250 turns the answer to TRUE.
  EXPECT_FALSE(T_N_PING_bIsBeamUsed(0, 10.0f));
  EXPECT_TRUE(T_N_PING_bIsBeamUsed(72, 10.0f));
  EXPECT_TRUE(T_N_PING_bIsBeamUsed(0, 250.0f));
}

}  // namespace

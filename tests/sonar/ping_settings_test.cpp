// The ping task's settings: registration, change handling, CHIRP bands,
// limits and bandwidth codes.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "fake_sonar_db.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"
#include "runtime/svc_clock.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"

namespace {

// Calls the settings code directly, with no mailbox or ping task: vRegisterDatabaseItems fills the
// fake database and the ping task's copies, and T_N_PING_vSettingsNewData plays the change notice
// of one item. Tests then compare the two sides, the items in db and the copies in s. Nothing
// delivers a notice by itself here, so a value the code writes back reaches the copy only when the
// test hands it in again. SetUp resets the settings and the U_PING state, which outlive a single
// test.
class PingSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    T_N_PING_vResetSettingsForTests();
    U_PING_vResetForTests();
  }
  void TearDown() override { db.uninstall(); }
  FakeSonarDb& db = FakeSonarDb::instance();
  // A reference to the live settings, so a test both sets preconditions through it and sees
  // changes at once.
  PING_SETTINGS& s = T_N_PING_sSettings();
};

TEST_F(PingSettings, RegistrationWritesDefaultsAndReadsTheCopies) {
  // The transducer is set before registration, which picks its presets by it.
  db.set(FOURCC("SSTS"), 1);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(db.get(FOURCC("CSFL")), 83u);
  EXPECT_EQ(db.get(FOURCC("CSF2")), 200u);
  EXPECT_EQ(db.item(FOURCC("CSFL")).priority, 15u);
  EXPECT_EQ(db.get(FOURCC("SUDP")), U_FEET);
  EXPECT_EQ(db.item(FOURCC("SUDP")).priority, 16u);
  EXPECT_EQ(db.item(FOURCC("CSPD")).text, "Ping Depth");
  EXPECT_EQ(db.item(FOURCC("SCFE")).text, "2D CHIRP Mode");
  EXPECT_EQ(db.get(FOURCC("SRPS")), 11u);
  EXPECT_EQ(db.get(FOURCC("TPNG")), M_PING);
  EXPECT_EQ(db.get(FOURCC("SCHL")), 175u);
  EXPECT_EQ(db.get(FOURCC("YCF4")), 200u);
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("SC1L")), 1.15f);
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("YM1U")), 1.175f);
  EXPECT_EQ(s.s_ChirpSettings.u32ChirpType, 15u);  // not the item's 13
  EXPECT_EQ(s.s_ChirpSettings.u32HighFreqUpperLimit, 225u);
  // The 1200 kHz items are floats in megahertz and the copies whole kilohertz: 1.15 becomes 1150
  // and 1.175 becomes 1175.
  EXPECT_EQ(s.s_ChirpSettings.ImagingDI.u32Imaging1200kHzLowLimit, 1150u);
  EXPECT_EQ(s.s_ChirpSettings.Imaging360.u32Imaging1200kHzUpperLimit, 1175u);
  EXPECT_TRUE(s.s_ChirpSettings.bLocalChirpOn);
  EXPECT_TRUE(s.s_bGainView);       // "STVG" missing counts as on
  EXPECT_EQ(s.s_u8NoiseFilter, 2);  // "SSNF" missing: the copy stays at menu value 0
  EXPECT_TRUE(db.subscribed(FOURCC("SSNF")));
  EXPECT_TRUE(db.subscribed(FOURCC("CVEW")));
  EXPECT_FALSE(db.subscribed(FOURCC("ITXD")));
  EXPECT_EQ(db.send_all_calls(), 1);
}

TEST_F(PingSettings, PersistedValuesWinUnlessFactoryDefaultsAreForced) {
  db.set(FOURCC("CSFL"), 50, 2);
  db.set(FOURCC("SCLL"), 45, 2);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(db.get(FOURCC("CSFL")), 50u);
  EXPECT_EQ(s.s_ChirpSettings.u32LowFreqLowLimit, 45u);

  // Makes the two-second sleep of the forced path cost no real time.
  svc_clock::use_virtual();
  std::atomic<bool> done{false};
  // Needs its own thread, since the sleep ends only when the test moves the clock.
  std::thread t([&] {
    vRegisterDatabaseItems(TRUE);
    done = true;
  });
  // Forcing sleeps 2 s before writing anything.
  test_support::settle(20);
  EXPECT_FALSE(done.load());
  // The old value has to survive until the sleep is over.
  EXPECT_EQ(db.get(FOURCC("CSFL")), 50u);
  EXPECT_TRUE(test_clock::advance_through_deadlines(done, 4000));
  // Joined before the results are read, so that no write is still under way.
  t.join();
  EXPECT_EQ(db.get(FOURCC("CSFL")), 83u);
  EXPECT_EQ(s.s_ChirpSettings.u32LowFreqLowLimit, 40u);
  // TearDown of this fixture does not touch the clock, so the test returns to real time itself.
  svc_clock::use_real();
}

TEST_F(PingSettings, ConeTransducersTakeTheirHighBandPresets) {
  db.set(FOURCC("SSTS"), 29);
  db.set(FOURCC("SICA"), 1);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(db.get(FOURCC("SCHL")), 140u);  // "SCF3"
  EXPECT_EQ(db.get(FOURCC("SCHU")), 200u);  // "SCF4"
  EXPECT_EQ(db.get(FOURCC("CSF2")), 170u);  // cone 1

  // "SICR" at 2 wins over "SICA", which is still 1. The band left by the first registration is
  // overwritten, unlike ordinary defaults, which yield to a value already there.
  db.set(FOURCC("SICR"), 2);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(db.get(FOURCC("SCHL")), 135u);
  EXPECT_EQ(db.get(FOURCC("SCHU")), 175u);
}

TEST_F(PingSettings, Transducer27OutsideIceModeIsNoConeTransducer) {
  db.set(FOURCC("SSTS"), 27);
  db.set(FOURCC("SICA"), 1);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(db.get(FOURCC("CSF2")), 200u);
  // Turning local chirp off would let a cone transducer take its cone's frequency; 27 outside ice
  // mode keeps 200.
  T_N_PING_vSettingsNewData(FOURCC("SCFE"), FALSE);
  EXPECT_EQ(db.get(FOURCC("CSF2")), 200u);
  // In ice mode it is one: with local chirp off the cone decides.
  s.s_bFlasherICEOn = TRUE;
  T_N_PING_vSettingsNewData(FOURCC("SICA"), 1);
  EXPECT_EQ(db.get(FOURCC("CSF2")), 170u);
  // With local chirp on again the cone no longer decides and "CSF2" returns to 200.
  T_N_PING_vSettingsNewData(FOURCC("SCFE"), TRUE);
  EXPECT_EQ(db.get(FOURCC("CSF2")), 200u);
}

TEST_F(PingSettings, LimitsOutsideTheTransducersRangeAreWrittenBack) {
  s.s_db_TransducerSelect = 1;
  // 260 is above transducer 1's upper limit of 225, so 225 goes back to the database while the
  // copy keeps 260 for now.
  T_N_PING_vSettingsNewData(FOURCC("SCHU"), 260);
  ASSERT_EQ(db.writes_of(FOURCC("SCHU")).size(), 1u);
  EXPECT_EQ(db.get(FOURCC("SCHU")), 225u);
  EXPECT_EQ(db.item(FOURCC("SCHU")).priority, 2u);
  EXPECT_EQ(s.s_ChirpSettings.u32HighFreqUpperLimit, 260u);  // the notice of the write-back corrects it
  // Plays the notice that the write-back would cause.
  T_N_PING_vSettingsNewData(FOURCC("SCHU"), 225);
  EXPECT_EQ(s.s_ChirpSettings.u32HighFreqUpperLimit, 225u);
  // A value in range is not written again; otherwise each write-back would cause another notice
  // without end.
  EXPECT_EQ(db.writes_of(FOURCC("SCHU")).size(), 1u);

  s.s_db_TransducerSelect = 3;  // no limits
  T_N_PING_vSettingsNewData(FOURCC("SCHU"), 260);
  EXPECT_EQ(db.writes_of(FOURCC("SCHU")).size(), 1u);
  EXPECT_EQ(s.s_ChirpSettings.u32HighFreqUpperLimit, 260u);
}

TEST_F(PingSettings, ModifyLimitsTable) {
  // Lower limits are raised and upper ones cut to the transducer's range: for transducer 1, 150
  // becomes 175 and 190 stays. Values pass unchanged where no limit applies, as with transducer 3,
  // "SCTU", or "SCLL" on transducer 1, though transducer 4 raises the same 10 to 40.
  struct Case {
    U32 t;
    FOURCHARID id;
    U32 in, out;
  } cases[] = {
      {1, FOURCC("SCHL"), 150, 175}, {1, FOURCC("SCHL"), 190, 190},  {15, FOURCC("SCHL"), 180, 185},
      {4, FOURCC("SCHU"), 230, 220}, {22, FOURCC("SCHU"), 300, 250}, {1, FOURCC("SCML"), 60, 75},
      {1, FOURCC("SCMU"), 120, 95},  {1, FOURCC("SCLL"), 10, 10},    {4, FOURCC("SCLL"), 10, 40},
      {23, FOURCC("SCLU"), 90, 75},  {23, FOURCC("SCMU"), 200, 155}, {20, FOURCC("SCML"), 50, 75},
      {3, FOURCC("SCHU"), 260, 260}, {1, FOURCC("SCTU"), 999, 999},
  };
  for (const auto& c : cases) {
    s.s_db_TransducerSelect = c.t;
    EXPECT_EQ(T_N_PING_u32ModifyLimits(c.id, c.in), c.out) << "t " << c.t << " in " << c.in;
  }
}

TEST_F(PingSettings, HighBandLimitsOfTheIceTransducerFollowRejectionThenCone) {
  s.s_db_TransducerSelect = 27;
  // A rejection of 3 sets the lower limit to 220 by itself; only at 0 does the cone angle count,
  // and cone 2 gives 170.
  s.s_u32InterferenceRejection = 3;
  EXPECT_EQ(T_N_PING_u32GetChirpHighFreqLowerLimit(), 220u);
  EXPECT_EQ(T_N_PING_u32GetChirpHighFreqUpperLimit(), 250u);
  s.s_u32InterferenceRejection = 0;
  s.s_u32ConeAngle = 2;
  EXPECT_EQ(T_N_PING_u32GetChirpHighFreqLowerLimit(), 170u);
  EXPECT_EQ(T_N_PING_u32GetChirpHighFreqUpperLimit(), 250u);
  s.s_db_TransducerSelect = 3;
  // Zero stands for "no limit" and not for a limit of 0 kHz.
  EXPECT_EQ(T_N_PING_u32GetChirpHighFreqUpperLimit(), 0u);
}

TEST_F(PingSettings, NoiseFilterLevels) {
  const U32 menu[] = {0, 25, 75, 50, 100, 60, 1, 200};
  // The menu values are codes, not a rising scale: 75 gives level 2 but 50 gives 1. Values outside
  // the known five, such as 60 or 200, give 0.
  const U8 level[] = {2, 2, 2, 1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < std::size(menu); ++i) {
    T_N_PING_vSettingsNewData(FOURCC("SSNF"), menu[i]);
    EXPECT_EQ(s.s_u8NoiseFilter, level[i]) << menu[i];
  }
}

TEST_F(PingSettings, LowFrequencyBandwidthCode) {
  db.set(FOURCC("SSW1"), 0);
  db.set(FOURCC("CSFL"), 50);
  // At 50 kHz with automatic range off the depth range decides: 400 gives code 2 and 350 gives 3.
  db.set_float(FOURCC("CSLD"), 400.0f);
  s.s_bAutoDepthRange = FALSE;
  EXPECT_EQ(u8FetchBandwidth(0), 2);
  db.set_float(FOURCC("CSLD"), 350.0f);
  EXPECT_EQ(u8FetchBandwidth(0), 3);
  s.s_bAutoDepthRange = TRUE;
  EXPECT_EQ(u8FetchBandwidth(0), 3);
  // At 83 kHz gain view gives code 1, and ice mode then takes precedence over it with 2.
  db.set(FOURCC("CSFL"), 83);
  s.s_bGainView = TRUE;
  EXPECT_EQ(u8FetchBandwidth(0), 1);
  s.s_bFlasherICEOn = TRUE;
  EXPECT_EQ(u8FetchBandwidth(0), 2);
  // A width chosen in "SSW1" overrides the automatic choice, ice mode included.
  db.set(FOURCC("SSW1"), 1);
  EXPECT_EQ(u8FetchBandwidth(0), 1);
}

TEST_F(PingSettings, HighFrequencyAndOtherBandwidthCodes) {
  s.s_bGainView = TRUE;
  EXPECT_EQ(u8FetchBandwidth(1), 3);
  s.s_bGainView = FALSE;
  EXPECT_EQ(u8FetchBandwidth(1), 1);
  // As on the low channel, a nonzero item wins over the choice by gain view.
  db.set(FOURCC("SSW2"), 2);
  EXPECT_EQ(u8FetchBandwidth(1), 2);
  EXPECT_EQ(u8FetchBandwidth(2), 3);
}

TEST_F(PingSettings, CombinedTransducerSelection) {
  db.set(FOURCC("SSTS"), 1);
  // 4 is no combined selection and must leave "SSTS" alone; 2 and 3 select transducers 29 and 30.
  T_N_PING_vSettingsNewData(FOURCC("SSCS"), 4);
  EXPECT_EQ(db.get(FOURCC("SSTS")), 1u);
  T_N_PING_vSettingsNewData(FOURCC("SSCS"), 2);
  EXPECT_EQ(db.get(FOURCC("SSTS")), 29u);
  T_N_PING_vSettingsNewData(FOURCC("SSCS"), 3);
  EXPECT_EQ(db.get(FOURCC("SSTS")), 30u);
}

TEST_F(PingSettings, ChirpBandSelection) {
  ChirpInfo& c = s.s_ChirpSettings;
  // Clears every band first, so a case that picked one not set below would show zeros.
  c = ChirpInfo{};
  c.u32LowFreqLowLimit = 40, c.u32LowFreqUpperLimit = 60;
  c.u32MedFreqLowLimit = 75, c.u32MedFreqUpperLimit = 95;
  c.u32HighFreqLowLimit = 175, c.u32HighFreqUpperLimit = 225;
  c.u32High455FreqLowLimit = 440, c.u32High455FreqUpperLimit = 490;
  struct Case {
    U32 t;
    BOOLEAN chirp;
    U32 type;
    U32 sh, eh, sl, el;
    BOOLEAN single;
  } cases[] = {
      {1, TRUE, 15, 175, 225, 75, 95, FALSE},  {4, TRUE, 15, 175, 225, 40, 60, FALSE},
      {4, TRUE, 14, 75, 95, 40, 60, FALSE},    {15, TRUE, 14, 175, 225, 440, 490, FALSE},
      {19, TRUE, 15, 40, 60, 40, 60, TRUE},    {20, TRUE, 15, 75, 95, 75, 95, TRUE},
      {1, FALSE, 15, 200, 200, 83, 83, FALSE}, {19, FALSE, 15, 83, 83, 83, 83, TRUE},
  };
  for (const auto& k : cases) {
    s.s_db_TransducerSelect = k.t;
    c.bLocalChirpOn = k.chirp;
    c.u32ChirpType = k.type;
    // The four values go in as the plain frequencies and come out as bands. With chirp off they
    // stay 200 and 83, except that transducer 19, which pings on a single channel, gets 83 in the
    // high pair too. With chirp on, type 14 moves transducer 4's high pair from 175-225 to 75-95.
    U32 sh = 200, eh = 200, sl = 83, el = 83;
    T_N_PING_vSetChirpSettings(&sh, &eh, &sl, &el);
    EXPECT_EQ(sh, k.sh) << "t " << k.t;
    EXPECT_EQ(eh, k.eh) << "t " << k.t;
    EXPECT_EQ(sl, k.sl) << "t " << k.t;
    EXPECT_EQ(el, k.el) << "t " << k.t;
    EXPECT_EQ(s.s_bSingleChannelPing, k.single) << "t " << k.t;
  }
}

TEST_F(PingSettings, DeepWaterModeFromWaterTypeBeamAndView) {
  // A count other than zero, so that the reset by deep water mode can be seen.
  U_PING_vSetDepthKnownCnt(7);
  T_N_PING_vSettingsNewData(FOURCC("SSWA"), 0);
  EXPECT_FALSE(U_PING_bGetDeepWaterMode());
  // 0x10001 masked to its low 16 bits is 1.
  T_N_PING_vSettingsNewData(FOURCC("SSWA"), 0x10001);  // low 16 bits: salt deep
  EXPECT_TRUE(U_PING_bGetDeepWaterMode());
  EXPECT_EQ(U_PING_u32GetDepthKnownCnt(), 0u);

  // Cleared by hand before each trigger, so that the next TRUE can come only from the change under
  // test.
  U_PING_vSetDeepWaterMode(FALSE);
  s.s_ChirpSettings.bLocalChirpOn = FALSE;
  T_N_PING_vSettingsNewData(FOURCC("SSSV"), 0);
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 0);
  EXPECT_TRUE(U_PING_bGetDeepWaterMode());

  U_PING_vSetDeepWaterMode(FALSE);
  T_N_PING_vSettingsNewData(FOURCC("SSSV"), 1);
  T_N_PING_vSettingsNewData(FOURCC("CVEW"), 33);
  EXPECT_EQ(U_PING_layeridGetCurrentView(), 33);
  EXPECT_TRUE(U_PING_bGetDeepWaterMode());

  // With local chirp on the beam follows the chirp type, not "SSSV".
  s.s_ChirpSettings.u32ChirpType = 12;
  T_N_PING_vSettingsNewData(FOURCC("SCFE"), TRUE);
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 12);
  T_N_PING_vSettingsNewData(FOURCC("SSSV"), 1);
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 12);
}

TEST_F(PingSettings, MaximumDepthAndAutomaticRangeItems) {
  // Item values travel as 32-bit words, so a float goes in as its bit pattern. 0.5 is less than 2
  // ft, about 0.61 m, and counts as no maximum.
  T_N_PING_vSettingsNewData(FOURCC("SSMD"), sonar_svc::float_bits(0.5f));  // below 2 ft
  EXPECT_FLOAT_EQ(s.s_fMaximumDepth, 0.0f);
  T_N_PING_vSettingsNewData(FOURCC("SSMD"), sonar_svc::float_bits(30.0f));
  EXPECT_FLOAT_EQ(s.s_fMaximumDepth, 30.0f);
  // The unit is set before each "SSLD" notice: 0.5 with feet turns automatic range on, 1.5 with
  // metres turns it off.
  s.s_u32DepthUnits = U_FEET;
  T_N_PING_vSettingsNewData(FOURCC("SSLD"), sonar_svc::float_bits(0.5f));
  EXPECT_TRUE(s.s_bAutoDepthRange);
  s.s_u32DepthUnits = U_METRES;
  T_N_PING_vSettingsNewData(FOURCC("SSLD"), sonar_svc::float_bits(1.5f));
  EXPECT_FALSE(s.s_bAutoDepthRange);
  T_N_PING_vSettingsNewData(FOURCC("CLDC"), TRUE);
  // "CLDC" acts as a one-time command: the code sets the item back to 0 after taking it.
  EXPECT_EQ(db.get(FOURCC("CLDC")), 0u);
  T_N_PING_vSettingsNewData(FOURCC("SC1U"), sonar_svc::float_bits(1.2f));
  // The same conversion as at registration: 1.2 MHz becomes 1200 kHz.
  EXPECT_EQ(s.s_ChirpSettings.ImagingDI.u32Imaging1200kHzUpperLimit, 1200u);
}

}  // namespace

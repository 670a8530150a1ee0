// The ping settings and the analog inputs against the system database itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <atomic>
#include <ctime>
#include <thread>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_database.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

// Runs the ping settings against the live system database on the virtual clock. The database, the
// settings and the M_PING mailbox outlive a test, so SetUp and TearDown both put shared state
// back.
class SettingsInDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_DATABASE_vInit();
    sonar_svc::set_db_ops(nullptr);  // the product's table: the system database
    T_N_PING_vResetSettingsForTests();
    U_PING_vResetForTests();
  }
  void TearDown() override {
    // Notices still queued for the ping task would otherwise turn up in the next test that drains
    // this mailbox.
    db_test::drain(M_PING);
    H_DATABASE_vInit();
    svc_clock::use_real();
  }
  static U32 u32(const char (&name)[5]) {
    // The fetch result is ignored, so the odd start value makes an item that was never filled in
    // fail the comparison instead of passing as a plausible zero.
    U32 v = 0xDEADBEEFu;
    H_DATABASE_bFetchU32(FOURCC(name), &v, nullptr, nullptr);
    return v;
  }
};

TEST_F(SettingsInDatabase, RegistrationCreatesItemsKeepsPersistedValuesAndAnnouncesThem) {
  // These writes have to come before the registration: they stand for values already in the
  // database when the defaults arrive.
  H_DATABASE_bUpdateValueU32(FOURCC("SSTS"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SCLL"), 45, P_NVR);  // persisted earlier
  H_DATABASE_bUpdateValueU32(FOURCC("SSNF"), 50, P_NVR);
  vRegisterDatabaseItems(FALSE);

  EXPECT_EQ(u32("CSFL"), 83u);
  EXPECT_EQ(u32("SCLL"), 45u);  // the weak default did not replace it
  EXPECT_EQ(u32("TPNG"), static_cast<U32>(M_PING));
  DB_ATTRIBUTES extra{};
  float ping = -1.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("CSPD"), &ping, nullptr, &extra));
  EXPECT_EQ(extra.DataType, D_DEPTH);
  ASSERT_NE(extra.ppcText, nullptr);
  EXPECT_STREQ(extra.ppcText[0], "Ping Depth");
  float mhz = 0.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("SC1L"), &mhz, nullptr, &extra));
  EXPECT_EQ(extra.DataType, D_FREQUENCY_MHZ);
  EXPECT_FLOAT_EQ(mhz, 1.15f);

  PING_SETTINGS& s = T_N_PING_sSettings();
  // The persisted 45 must reach the ping task's own settings as well as stay in the database; the
  // reference shows the live structure, not a copy.
  EXPECT_EQ(s.s_ChirpSettings.u32LowFreqLowLimit, 45u);
  EXPECT_EQ(s.s_u8NoiseFilter, 1);  // "SSNF" 50

  // Every subscribed item reached the ping task's mailbox once at the end.
  const auto notices = db_test::drain(M_PING);
  auto has = [&](FOURCHARID id) {
    return std::any_of(notices.begin(), notices.end(), [&](const db_test::Notice& n) { return n.id == id; });
  };
  EXPECT_TRUE(has(FOURCC("SSNF")));
  EXPECT_TRUE(has(FOURCC("SCHU")));
  EXPECT_TRUE(has(FOURCC("SSTS")));
  EXPECT_FALSE(has(FOURCC("CSFL")));  // created, not subscribed

  // Forcing the factory defaults overrides the persisted value.
  std::atomic<bool> done{false};
  // The forced registration waits on the virtual clock, which moves only when a test advances it.
  // It therefore runs on its own thread while this one steps through the deadlines until done is
  // set.
  std::thread forced([&] {
    vRegisterDatabaseItems(TRUE);
    done = true;
  });
  EXPECT_TRUE(test_clock::advance_through_deadlines(done, 4000));
  forced.join();
  EXPECT_EQ(u32("SCLL"), 40u);
}

TEST_F(SettingsInDatabase, ClampedLimitIsWrittenBackWithTheStrongPriority) {
  PING_SETTINGS& s = T_N_PING_sSettings();
  s.s_db_TransducerSelect = 1;
  H_DATABASE_bUpdateValueU32(FOURCC("SCHU"), 260, P_DEFAULT_SETTING);
  // The handler is called directly instead of through the mailbox. With transducer selection 1 it
  // clamps 260 to 225 and writes that back, so the database and the settings agree.
  T_N_PING_vSettingsNewData(FOURCC("SCHU"), 260);
  EXPECT_EQ(u32("SCHU"), 225u);
  // Now owned at priority 2: a default-priority writer cannot move it.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FOURCC("SCHU"), 230, P_DEFAULT_SETTING));
  // The losing write still returned TRUE, so only reading the value back shows that 225 held
  // against 230.
  EXPECT_EQ(u32("SCHU"), 225u);
}

TEST_F(SettingsInDatabase, AnalogInputsArePublishedWithTheirTimeOut) {
  board::SimDsp& sim = board::sim_dsp();
  // The simulator must be the sonar port before H_COPROC_vInitialize runs, and it is detached only
  // after the closing reset.
  board::set_sonar_port(&sim);
  H_COPROC_vResetForTests();
  sim.reset(2);
  sim.set_adc(0, 0x0C80);
  testing::internal::CaptureStdout();
  H_COPROC_vInitialize();
  testing::internal::GetCapturedStdout();
  H_COPROC_vReadAdcInputs();
  U32 v = 0;
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES extra{};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("AD05"), &v, &valid, &extra));
  // The raw reading is published shifted left by four bits: 0x0C80 (3200) becomes 0xC800 (51200).
  EXPECT_EQ(v, 0x0C80u << 4);
  EXPECT_TRUE(valid);
  EXPECT_EQ(extra.u32TimeOut, 4000u);
  EXPECT_EQ(extra.DataType, D_UNKNOWN);
  H_COPROC_vResetForTests();
  board::set_sonar_port(nullptr);
}

}  // namespace

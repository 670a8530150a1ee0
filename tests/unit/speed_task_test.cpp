// The speed task: the two-reading arming of the water speed, the
// calibration, the trip log from the paddle wheel or the GPS speed, the
// demonstration speed, playback, the first-speed menus and readout offer,
// the trip-log reset and the trip-log data box.
#include <gtest/gtest.h>

#include "board/h_speed.h"
#include "board/sim_speed.h"
#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "ui/u_menu_priority.h"
#include "unit/t_speed.h"
#include "unit/u_info.h"
#include "sensor_env.h"

namespace {

using sensor_test::get_float;

// Runs the speed task without a thread of its own. SetUp starts it in the normal run state and
// gives the run command, without which the timer publishes no speed. The tests then step the
// virtual clock and call the handler themselves.
class SpeedTask : public sensor_test::Sensors {
 protected:
  void SetUp() override {
    sensor_test::Sensors::SetUp();
    T_SPEED_vResetForTests();
    H_SPEED_vResetForTests();
    U_INFO_vResetForTests();
    sim_speed::set_boat_speed_knots(0.0);
    for (FOURCHARID id : fcidWindow)
      H_DATABASE_bUpdateEverythingU32(id, 0, P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
    sensor_test::set_u32(FOURCC("CCST"), STATE_NORMAL_RUN);
    T_SPEED_vStart();
    command(CMD_ID_RUN_SYSTEM);
  }
  void TearDown() override {
    T_SPEED_vResetForTests();
    H_SPEED_vResetForTests();
    U_INFO_vResetForTests();
    sim_speed::set_boat_speed_knots(0.0);
    unit_test::take_all(M_SPEED);
    sensor_test::Sensors::TearDown();
  }
  // Sends the message and handles it at once on the test's thread, so its effect is complete when
  // this returns.
  void command(CMD_ID cmd) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(M_SPEED, &msg->msghdr, NORMAL_PRIORITY);
    T_SPEED_vHandle(SEMA_MBOX_SPEED);
  }
  // One second of the boat at a speed, then the poll timer's step.
  void second(double knots, U32 ms = 1000) {
    // The order matters: the boat's speed is set first, so that the time then advanced passes at
    // that speed, and the handler measures last. It is called with the timer bit directly.
    sim_speed::set_boat_speed_knots(knots);
    svc_clock::advance_ms(ms);
    T_SPEED_vHandle(SEMA_TIMER_SPEED);
  }
  static void gps(float speed) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ISOG"), speed, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  }
};

// The first call starts the measurement and the second gives a valid reading, which only arms the
// water speed. Each 60 then disarms it, so no two valid readings follow one another until the two
// calls after the loop.
TEST_F(SpeedTask, OneIsolatedReadingNeverPublishesTheWaterSpeed) {
  // The wheel's first call only starts the measurement; 60 kn is implausible.
  const double pattern[] = {5.0, 5.0, 60.0, 5.0, 60.0, 5.0, 60.0};
  for (double knots : pattern) {
    second(knots);
    EXPECT_FALSE(sensor_test::exists(FOURCC("ISTW"))) << knots;
  }
  second(5.0);
  second(5.0);  // the second consecutive reading
  EXPECT_NEAR(get_float(FOURCC("ISTW")), 5.0f, 0.2f);
  EXPECT_EQ(unit_test::get("BSTW"), FOURCC("ISTW"));
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetch(FOURCC("ISTW"), nullptr, nullptr, &a));
  // The time-out is in seconds, so a published water speed soon lapses when the readings stop.
  EXPECT_EQ(a.u32TimeOut, 4u);
}

TEST_F(SpeedTask, CalibrationScalesTheReading) {
  // 50 pulses a second: the same reading every second.
  const float knots = H_SPEED_fCalculateSpeed(1000.0f, 50.0f);
  // Three seconds are needed: the first starts the measurement, the second arms and the third
  // publishes.
  second(knots);
  second(knots);
  second(knots);
  const float plain = get_float(FOURCC("ISTW"));
  ASSERT_FLOAT_EQ(plain, knots);
  const struct {
    S32 percent;
    float want;
  } cases[] = {{10, plain * 1.1f}, {-20, plain * 0.8f}, {20, plain * 1.2f}, {0, plain}};
  // Each percentage applies to the uncalibrated reading and not to the last result: -20 after 10
  // gives 0.8 of the plain speed, not 0.88.
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueS32(FOURCC("SCAS"), c.percent, P_NORMAL);
    // The write of SCAS reaches the task as a notice in its mailbox, which has to be handled
    // before the next reading can use the new percentage.
    T_SPEED_vHandle(SEMA_MBOX_SPEED);
    second(knots);
    EXPECT_FLOAT_EQ(get_float(FOURCC("ISTW")), c.want) << c.percent;
  }
}

TEST_F(SpeedTask, FirstSpeedBringsTheMenusTheBoxesAndTheOffer) {
  // Drops the menu lines registered during set-up, so the next call returns only those brought by
  // the first speed.
  sensor_test::menu_lines();
  second(5.0);  // the wheel's first call: no reading
  second(5.0);  // a reading: the speed is there, the water speed only armed
  EXPECT_EQ(sensor_test::menu_lines(), (std::vector<U32>{MENU_UNITS_SPEED, MENU_UNITS_DISTANCE, MENU_RESET_TRIP_LOG}));
  EXPECT_EQ(unit_test::get("BSPD"), FOURCC("ISPD"));
  void* renderer = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FOURCC("BTLX"), &renderer, nullptr, nullptr));
  EXPECT_EQ(renderer, reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox));
  EXPECT_EQ(unit_test::get("SIS4"), FOURCC("BSPD"));
  EXPECT_EQ(unit_test::get("SFSP"), static_cast<U32>(TRUE));
  EXPECT_EQ(unit_test::get("STLT"), 0u);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITLS")), 0.0f);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISTW")));
  second(5.0);  // the water speed's first publication
  EXPECT_EQ(sensor_test::menu_lines(), std::vector<U32>{MENU_SPEED_CALIBRATION});
  // The trip log started at 0 with the first speed one second earlier, so it now holds one second.
  EXPECT_EQ(unit_test::get("STLT"), 1u);
  second(5.0);
  EXPECT_TRUE(sensor_test::menu_lines().empty());  // once only
  // An offer already accepted is not made again in a later run.
  EXPECT_EQ(U_INFO_u32Requests(), 1u);
}

TEST_F(SpeedTask, TripLogAdvancesWithTheGpsSpeedWithoutAPaddleWheel) {
  gps(2.0f);
  second(0.0);  // first speed: the trip log starts
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISTW")));
  EXPECT_FLOAT_EQ(get_float(FOURCC("ISPD")), 2.0f);
  // At a speed of 2, 2.5 seconds add a distance of 5. The time is kept as 2 whole seconds and 500
  // ticks of a millisecond carried over.
  second(0.0, 2500);
  EXPECT_FLOAT_EQ(T_SPEED_fTripDistance(), 5.0f);
  EXPECT_EQ(T_SPEED_u32TripSeconds(), 2u);
  EXPECT_EQ(T_SPEED_u32ExcessTicks(), 500u);
  EXPECT_FLOAT_EQ(get_float(FOURCC("STLD")), 5.0f);
  EXPECT_EQ(unit_test::get("STLT"), 2u);
  // The average counts the carried ticks as well; with the whole seconds alone it would be 5 / 2 =
  // 2.5.
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITLS")), 2.0f);  // 5 / 2.5 s
  // The 500 ticks carried over and these 500 make one more full second, so the count goes to 3 and
  // the carry returns to 0.
  second(0.0, 500);
  EXPECT_EQ(T_SPEED_u32TripSeconds(), 3u);
  EXPECT_EQ(T_SPEED_u32ExcessTicks(), 0u);
  EXPECT_FLOAT_EQ(get_float(FOURCC("STLD")), 6.0f);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISTW")));
}

TEST_F(SpeedTask, TripLogResetAndTheClick) {
  gps(2.0f);
  second(0.0);
  second(0.0, 3000);
  ASSERT_EQ(unit_test::get("STLT"), 3u);
  T_SPEED_vResetTripLog();
  EXPECT_FLOAT_EQ(get_float(FOURCC("STLD")), 0.0f);
  EXPECT_EQ(unit_test::get("STLT"), 0u);
  EXPECT_TRUE(unit_test::signalled(SEMA_KEYCLICK_GOOD));
  // The reset does not stop the log. The GPS speed still stands, so the next second counts from
  // zero: a distance of 2 in 1 second.
  second(0.0, 1000);
  EXPECT_FLOAT_EQ(get_float(FOURCC("STLD")), 2.0f);
  EXPECT_EQ(unit_test::get("STLT"), 1u);
}

TEST_F(SpeedTask, DemonstrationSpeedStaysBetweenFourAndNineNine) {
  sensor_test::set_u32(FOURCC("CCST"), STATE_POINT_OF_SALE);
  T_SPEED_vHandle(SEMA_MBOX_SPEED);
  float lowest = 100.0f;
  float highest = 0.0f;
  // The bounds are checked at each step. The lowest and highest values then show that the speed
  // really moves through the range, which a constant value would not.
  for (int i = 0; i < 300; ++i) {
    second(0.0);
    const float v = T_SPEED_fDemoSpeed();
    ASSERT_GE(v, 4.0f) << i;
    ASSERT_LE(v, 9.9f) << i;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_LT(lowest, 5.0f);  // it wanders
  EXPECT_GT(highest, 8.0f);
  // The boat stands still here, so the published water speed comes from the demonstration and not
  // from the wheel.
  EXPECT_FLOAT_EQ(get_float(FOURCC("ISTW")), T_SPEED_fDemoSpeed());
  // The demonstration always offers the readout.
  EXPECT_EQ(unit_test::get("SIS4"), FOURCC("BSPD"));
}

TEST_F(SpeedTask, NothingIsPublishedInPlayback) {
  sensor_test::set_u32(FOURCC("CCST"), STATE_PLAYBACK);
  gps(3.0f);
  // Both sources would otherwise give a speed: the GPS item is set, and the wheel would publish
  // from the third second on.
  for (int i = 0; i < 4; ++i) second(5.0);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISTW")));
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISPD")));
  EXPECT_FALSE(sensor_test::exists(FOURCC("STLT")));
}

TEST_F(SpeedTask, BeforeTheRunCommandOnlyTheInlineTestPolls) {
  // Starts the task again without the run command that SetUp gives.
  T_SPEED_vResetForTests();
  H_SPEED_vResetForTests();
  T_SPEED_vStart();
  gps(3.0f);
  second(5.0);
  second(5.0);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISPD")));
  sensor_test::set_u32(FOURCC("CCST"), STATE_INLINE_TEST);
  second(5.0);  // the wheel's first call
  // Two seconds are enough here, where the normal run needs three, because the arming reading is
  // skipped.
  second(5.0);  // every reading counts as the second one
  EXPECT_NEAR(get_float(FOURCC("ISTW")), 5.0f, 0.2f);
}

TEST_F(SpeedTask, AfterShutdownTheTimerIsGoneAndMessagesAreOnlyReleased) {
  command(CMD_ID_SHUTDOWN);
  gps(3.0f);
  // The helper still calls the handler with the timer bit, so this also shows that such a call
  // publishes nothing after the shutdown.
  second(5.0);
  second(5.0);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ISPD")));
}

TEST(TripLogBox, ShownDistanceSwitchesToTheSmallUnit) {
  test_support::init_service_tables();
  U_CONVERT_vInitialiseConversionUtility();
  const struct {
    double metres;
    UNIT_TYPE units;
    double shown;
  } cases[] = {
      {1000.0, U_KM, 1.0},                           // on the bound: kilometres
      {999.0, U_KM, 999.0},                          // below 1 km: metres
      {0.11 * 1609.344, U_STAT_MILES, 0.11},         // from 0.1: miles
      {0.09 * 1609.344, U_STAT_MILES, 0.09 * 5280},  // below: feet
      {0.09 * 1852.0, U_NAUT_MILES_M, 0.09 * 1852},
      {0.09 * 1852.0, U_NAUT_MILES_FT, 0.09 * 6076.1},
      {5.0 * 1852.0, U_NAUT_MILES_FT, 5.0},
  };
  for (const auto& c : cases) {
    // The tolerance is a thousandth of the expected value, since factors such as 6076.1 feet are
    // rounded. The 0.09 nautical miles give about 546.8 feet.
    EXPECT_NEAR(IBRF_dTripLogShownDistance(c.metres, c.units), c.shown, 1e-3 * c.shown) << c.metres << " " << c.units;
  }
  test_support::end_virtual_clock();
}

TEST(TripLogBox, DrawsOnlyWithASpeed) {
  test_support::init_service_tables();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  COLOR_vResetForTests();
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  Canvas c(200, 120);
  POINT at{10, 10};
  // The database is still empty, so there is no ISPD and the box must leave the canvas untouched.
  IBRF_vRenderTripLogInfoBox(&c.bmp, &at, VIBD_DOWN, 0);
  EXPECT_TRUE(c.painted().empty());
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISPD"), 2.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("STLD"), 5000.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so hours, minutes and seconds are all other
  // than zero.
  H_DATABASE_bUpdateEverythingU32(FOURCC("STLT"), 3725, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  IBRF_vRenderTripLogInfoBox(&c.bmp, &at, VIBD_DOWN, 0);
  const PointSet painted = c.painted();
  // Stops the test when nothing was drawn, because the loop over the points would then pass
  // without checking anything.
  ASSERT_FALSE(painted.empty());
  // Everything inside the 158 x 94 box at the corner.
  for (const auto& p : painted) {
    EXPECT_GE(p.first, 10);
    EXPECT_LT(p.first, 10 + 158);
    EXPECT_GE(p.second, 10);
    EXPECT_LT(p.second, 10 + 94);
  }
  G_TRUETYPE_vResetForTests();
  COLOR_vResetForTests();
  test_support::end_virtual_clock();
}

}  // namespace

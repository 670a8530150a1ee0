// The wiring hands the unit-conversion functions to the callers below the
// navigation data: the menus' two conversions and the paddle-wheel speed's
// knots-to-internal converter.
#include <gtest/gtest.h>

#include "app/start.h"
#include "app/wiring.h"
#include "board/board_hooks.h"
#include "board/h_speed.h"
#include "board/sim_speed.h"
#include "navdata/u_convert.h"
#include "runtime/runtime_hooks.h"
#include "runtime/svc_clock.h"
#include "sonar/sonar_hooks.h"
#include "sonarview/sonarview_hooks.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/ui_hooks.h"

namespace {

class ConversionHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Virtual time and a zeroed simulator are in place before H_SPEED_vInit, so the speed module
    // starts without real time or an earlier test's count.
    test_support::init_service_tables();
    svc_clock::use_virtual();
    H_SPEED_vResetForTests();
    sim_speed::set_boat_speed_knots(0);
    sim_speed::set_count(0);
    H_SPEED_vInit();
  }
  void TearDown() override {
    // The hooks outlive a test. Taking them out lets the next one start unwired, which the first
    // check of the menu test depends on.
    RUNTIME_vSetHooks(nullptr);
    BOARD_vSetHooks(nullptr);
    UI_vSetHooks(nullptr);
    SONAR_vSetHooks(nullptr);
    SONARVIEW_vSetHooks(nullptr);
    H_SPEED_vResetForTests();
    svc_clock::use_real();
  }
  test_support::TempRoot root_;
};

TEST_F(ConversionHooksTest, MenusConvertIntoTheUsersUnits) {
  EXPECT_EQ(UI_hooks().dConvertFromInternal(3.0, D_DEPTH, U_FEET), 3.0) << "before the wiring: unchanged";
  WIRING_vInstall();
  START_vInitConversion();
  // A fathom is 1.8288 m, so 3 m gives 1.6404. The other direction turns 10 knots into 5.144456
  // m/s.
  EXPECT_NEAR(UI_hooks().dConvertFromInternal(3.0, D_DEPTH, U_FATHOMS), 1.6404, 5e-5);
  EXPECT_NEAR(UI_hooks().dConvertToInternal(10.0, D_SPEED, U_KNOTS), 5.144456, 1e-6);
}

TEST_F(ConversionHooksTest, PaddleWheelSpeedArrivesInMetresPerSecond) {
  WIRING_vInstall();
  START_vInitConversion();
  float speed = 0;
  // The measure needs a starting point; the next call then sees 1000 ms of virtual time.
  H_SPEED_bGetSpeed(&speed);  // primes the measure
  svc_clock::advance_ms(1000);
  sim_speed::set_count(150);  // 150 Hz: 28.78 knots
  EXPECT_EQ(H_SPEED_bGetSpeed(&speed), TRUE);
  // The calculation yields knots, so 28.78 times 0.5144456 gives about 14.81 m/s.
  EXPECT_NEAR(speed, H_SPEED_fCalculateSpeed(1000, 150) * 0.5144456, 1e-3);
}

}  // namespace

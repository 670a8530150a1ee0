// The sweep motor's state: set-up position by the sectors of a turn, the
// direction turns, the full sweep after a sweep area.
#include <gtest/gtest.h>

#include "sonar/h_ppi_motor.h"
#include "fake_sonar_db.h"
#include "support/svc_fixture.h"

namespace {

class PpiMotor : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    H_PPI_MOTOR_vResetForTests();
  }
  void TearDown() override {
    H_PPI_MOTOR_vResetForTests();
    db.uninstall();
    test_support::end_virtual_clock();
  }
  FakeSonarDb& db = FakeSonarDb::instance();
};

TEST_F(PpiMotor, SetUpPositionFollowsTheSectorsOfATurn) {
  struct Case {
    U32 sectors;
    S32 position;
  };
  // Both set-up positions are 3/8 of a turn: 2400 of 6400 and 1200 of 3200. Exactly 3200 sectors
  // picks 1200; one more or one less falls to 2400, while the edges and the range follow the given
  // count.
  for (const Case c : {Case{6400, 2400}, Case{3200, 1200}, Case{3199, 2400}, Case{3201, 2400}}) {
    // The count goes in first because the set-up derives the edges and the range from it.
    H_PPI_MOTOR_vSetMaxPPISectors(c.sectors);
    H_PPI_MOTOR_vInitialize();
    const PPI_MOTOR_STATE s = H_PPI_MOTOR_sState();
    EXPECT_EQ(s.s32CurrentPPIPosition, c.position) << c.sectors;
    EXPECT_EQ(s.u32Edge1, 0u);
    EXPECT_EQ(s.u32Edge2, c.sectors);
    EXPECT_EQ(s.u32TotalRange, c.sectors);
    EXPECT_TRUE(s.bInitialized);
    EXPECT_TRUE(s.bRotatingClockwise);
  }
}

TEST_F(PpiMotor, SetUpTakesTheStepFactorAndTheSidePositionNestsItsLock) {
  db.set(FOURCC("SSPS"), 7);
  // Called without a set-up before it: the move runs the set-up itself, which reads SSPS, so the
  // item must be in the database by now.
  H_PPI_MOTOR_vMoveToSidePosition();
  const PPI_MOTOR_STATE s = H_PPI_MOTOR_sState();
  EXPECT_EQ(s.u32StepFactor, 7u);
  EXPECT_EQ(s.s32CurrentPPIPosition, 1200);
  EXPECT_TRUE(s.bInitialized);
}

TEST_F(PpiMotor, SweepAreaStartTwiceRestoresTheDirection) {
  for (BOOLEAN start : {FALSE, TRUE}) {
    H_PPI_MOTOR_vTurningDirection(start);
    // A start turns the direction over, so two of them cancel out; both starting directions are
    // tried.
    H_PPI_MOTOR_vSweepAreaStart();
    EXPECT_EQ(H_PPI_MOTOR_bIsTurningClockwise(), start ? FALSE : TRUE);
    H_PPI_MOTOR_vSweepAreaStart();
    EXPECT_EQ(H_PPI_MOTOR_bIsTurningClockwise(), start);
  }
}

TEST_F(PpiMotor, SweepAreaThenFullSweep) {
  H_PPI_MOTOR_vSetSweepArea(-400, 800);
  PPI_MOTOR_STATE s = H_PPI_MOTOR_sState();
  EXPECT_TRUE(s.bSweepAreaOn);
  EXPECT_EQ(s.s32SweepAreaStart, -400);
  EXPECT_EQ(s.s32SweepAreaRange, 800);
  // Setting an area also moves the position to its start and leaves the direction anticlockwise.
  EXPECT_EQ(s.s32CurrentPPIPosition, -400);
  EXPECT_FALSE(s.bRotatingClockwise);

  H_PPI_MOTOR_vReturnFullSweep();
  s = H_PPI_MOTOR_sState();
  EXPECT_FALSE(s.bSweepAreaOn);
  EXPECT_EQ(s.s32SweepAreaStart, -1800);
  EXPECT_EQ(s.s32SweepAreaRange, 0);
  EXPECT_EQ(s.s32SweepStep, 0);
  EXPECT_EQ(s.u32CurrentRotationCount, 0u);
  EXPECT_TRUE(s.bRotatingClockwise);
  EXPECT_EQ(s.s32CurrentPPIPosition, 1200);
}

TEST_F(PpiMotor, NoMotorMovesAndTheSweepingFlagIsKept) {
  BOOLEAN clockwise = TRUE;
  EXPECT_EQ(H_PPI_MOTOR_s32Step(100, &clockwise), 0);
  H_PPI_MOTOR_vSetPositionAndLimit(10, 20);
  // No set-up ran in this test, so the position is still the 0 of the reset; the 10 is not taken.
  EXPECT_EQ(H_PPI_MOTOR_sState().s32CurrentPPIPosition, 0);
  EXPECT_TRUE(H_PPI_MOTOR_sState().bIsSweeping);
  H_PPI_MOTOR_vStartSweeping(FALSE);
  EXPECT_FALSE(H_PPI_MOTOR_sState().bIsSweeping);
}

}  // namespace

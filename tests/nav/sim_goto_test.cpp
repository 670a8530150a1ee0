// A go-to sailed by the boat simulator on the navigation task's own thread
// and the virtual clock: run-system starts the simulated boat (heading east,
// its square aiming north), a go-to to a waypoint 300 m south of it turns the
// boat south; every tick writes bearing and distance, the distance falls, one
// arrival alarm reaches the alarm task and five ticks later navigation ends.
#include <cmath>

#include "active_env.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_sim.h"

namespace nav_test {
namespace {

class NavSimGoTo : public NavTaskTest {
 protected:
  void SetUp() override {
    NavTaskTest::SetUp();
    hooks_.table.initSimulation = T_NAV_vInitSimulation;
    hooks_.table.restartSimulatorPattern = T_NAV_vRestartSimulatorPattern;
    hooks_.install();
  }
  void after_task() override { set_u32("CCST", STATE_NORMAL_RUN); }
  static POINT boat_point() { return POINT{get_s32("ILON"), get_s32("ILAT")}; }
  // The difference of two headings in -180 .. 180.
  static double heading_error(double to, double from) {
    double e = std::fmod(to - from + 540.0, 360.0) - 180.0;
    return e;
  }
};

TEST_F(NavSimGoTo, TheSimulatedBoatTurnsToTheWaypointArrivesAndNavigationEnds) {
  set_u32("CCST", STATE_SIMULATION);
  remove("ILAT");
  remove("ILON");
  set_float("SNAO", 0.0f, D_DISTANCE);
  set_float("SNAA", 10.0f, D_DISTANCE);
  set_bool("SNCM", FALSE);

  ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
  started_ = true;
  ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV) == NAVTASK; }));
  // Run-system in the task's thread starts the simulated boat.
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(L_MBOX_Send(M_NAV, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
  ASSERT_TRUE(test_support::eventually([] { return get_u32("IDTM") == NAV_SIM_START_TIME; }));
  ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV) == NAVTASK; }));
  const POINT start = boat_point();
  ASSERT_EQ(start.x, -9346567);
  ASSERT_DOUBLE_EQ(T_NAV_SIM_state().dHeadingDegrees, 90.0) << "the boat starts heading east";

  // WP001 300 m south of the boat (a Mercator metre is shorter there).
  S32 dy = 300;
  while (true) {
    const POINT p{start.x, start.y - dy};
    if (T_NAV_fDistanceBetweenPoints(&start, &p) >= 300.0f) break;
    ++dy;
  }
  const POINT destination{start.x, start.y - dy};
  {
    WAYPOINT& w = T_NAV_pWaypointTable()[1];
    w = WAYPOINT{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    w.pt = destination;
    std::memcpy(w.sName, "WP001", 5);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  // The cursor stays at the start: its distance marks each whole tick.
  set_bool("ICAC", TRUE);
  set_s32("ICLT", start.y);
  set_s32("ICLN", start.x);
  ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(1), TRUE);
  ASSERT_EQ(get_u32("INIP"), 1u);
  alarms();
  clear_all();
  L_SEMA_Signal(SEMA_GPS_DETECTED);
  // The task starts its one-second timer on that signal; the first tick's
  // second counts from then.
  ASSERT_TRUE(test_support::eventually([] { return T_NAV_pTickTimer() != nullptr; }));

  std::vector<Alarm> seen;
  float firstDtg = -1.0f;
  float previous = 0.0f;
  double firstError = 0.0;
  int onCourseTick = -1;
  int arrivalTick = -1;
  int endTick = -1;
  POINT last = start;
  for (int tick = 1; tick <= 400 && endTick < 0; ++tick) {
    SCOPED_TRACE(tick);
    H_DATABASE_vDeleteEntry(FOURCC("IBRG"));
    H_DATABASE_vDeleteEntry(FOURCC("IDTG"));
    const U32 nip = get_u32("INIP");
    const U32 time = get_u32("IDTM");
    one_tick();
    // Every tick is one simulator step: the time one second on, the boat moved.
    EXPECT_EQ(get_u32("IDTM"), time + 1);
    const POINT now = boat_point();
    EXPECT_TRUE(now.x != last.x || now.y != last.y);
    last = now;
    if (nip != 0) {
      ASSERT_TRUE(has("IBRG"));
      ASSERT_TRUE(has("IDTG"));
      const float dtg = get_float("IDTG");
      const double error = heading_error(get_float("IBRG"), get_float("IHDG"));
      if (tick == 1) {
        firstDtg = dtg;
        firstError = error;
      } else if (onCourseTick > 0 && arrivalTick < 0) {
        EXPECT_LT(dtg, previous) << "closing on the waypoint";
      }
      if (onCourseTick < 0 && std::fabs(error) < 10.0) onCourseTick = tick;
      previous = dtg;
    }
    for (const Alarm& a : alarms()) {
      if (a.priority == NAV_ARRIVAL_ALARM && a.cmd == CMD_ID_SET_ALARM && arrivalTick < 0) arrivalTick = tick;
      if (a.priority == NAV_ARRIVAL_ALARM) seen.push_back(a);
    }
    if (get_u32("INIP") == 0) endTick = tick;
  }
  EXPECT_NEAR(firstDtg, 300.0f, 3.0f);
  EXPECT_GT(std::fabs(firstError), 60.0) << "the boat started well off the bearing";
  ASSERT_GT(onCourseTick, 1) << "the boat turned to the waypoint";
  EXPECT_LT(onCourseTick, 40);
  ASSERT_GT(arrivalTick, onCourseTick);
  // 290 m to the arrival circle at 2.5 m/s, with the turn first.
  EXPECT_GE(arrivalTick, 116);
  EXPECT_LE(arrivalTick, 160);
  EXPECT_LT(previous, 10.0f + 2.5f * 6.0f);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, CMD_ID_SET_ALARM);
  EXPECT_EQ(seen[0].text, "Arrival Alarm");
  EXPECT_EQ(seen[1].cmd, CMD_ID_CLEAR_ALARM);
  EXPECT_EQ(endTick, arrivalTick + 5);
  EXPECT_EQ(get_u32("INIP"), 0u);
  // Without navigation the next step takes up the square course again.
  EXPECT_EQ(T_NAV_SIM_state().bSimulatingSquare, FALSE);
  one_tick();
  EXPECT_EQ(T_NAV_SIM_state().bSimulatingSquare, TRUE);
}

}  // namespace
}  // namespace nav_test

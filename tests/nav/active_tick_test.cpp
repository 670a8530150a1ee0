// A go-to sailed through the navigation task's own thread on the virtual
// clock: the boat runs at 2 m/s straight to WP001 300 m away; every tick
// writes bearing and distance; inside the arrival distance one arrival alarm
// reaches the alarm task, and five ticks later its clear and the end of the
// navigation.
#include "active_env.h"

namespace nav_test {
namespace {

using NavThroughTheTick = NavTaskTest;

TEST_F(NavThroughTheTick, AGoToArrivesAndEnds) {
  const POINT origin = at(0.01, 10.0);
  // Near the equator a Mercator metre is a metre to within 1e-8.
  const POINT destination{origin.x, origin.y + 300};
  boat(origin);
  set_float("ISOG", 2.0f, D_SPEED);
  set_float("IHDG", 0.0f, D_HEADING);
  set_float("SNAO", 0.0f, D_DISTANCE);
  set_float("SNAA", 10.0f, D_DISTANCE);
  set_bool("SNCM", FALSE);
  set_u32("IDTM", 1750000000u);
  set_bool("ICAC", TRUE);
  set_s32("ICLT", origin.y);
  set_s32("ICLN", origin.x);

  ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
  started_ = true;
  // The task's start-up reads the store from the flash: the waypoint goes
  // in once it waits.
  ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV) == NAVTASK; }));
  {
  WAYPOINT& w = T_NAV_pWaypointTable()[1];
  w = WAYPOINT{};
  w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
  w.pt = destination;
  std::memcpy(w.sName, "WP001", 5);
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(1), TRUE);
  const U16 start = T_NAV_pGetCurrentRoute()->anWaypoint[0];
  ASSERT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[start]), NAV_SLOT_TEMPORARY_WAYPOINT);
  alarms();
  clear_all();
  L_SEMA_Signal(SEMA_GPS_DETECTED);
  // The task starts its one-second timer on that signal; the first tick's
  // second counts from then.
  ASSERT_TRUE(test_support::eventually([] { return T_NAV_pTickTimer() != nullptr; }));

  std::vector<Alarm> seen;
  float previous = 300.0f;
  int arrivalTick = -1;
  int endTick = -1;
  for (int tick = 1; tick <= 160 && endTick < 0; ++tick) {
    SCOPED_TRACE(tick);
    H_DATABASE_vDeleteEntry(FOURCC("IBRG"));
    H_DATABASE_vDeleteEntry(FOURCC("IDTG"));
    const U32 nip = get_u32("INIP");
    one_tick();
    if (nip != 0) {
      ASSERT_TRUE(has("IBRG"));
      ASSERT_TRUE(has("IDTG"));
      const float dtg = get_float("IDTG");
      // Ahead of the boat until it has sailed the 300 m.
      if (tick <= 150) {
        if (tick > 1) {
          EXPECT_NEAR(previous - dtg, 2.0f, 0.05f);
        }
        EXPECT_NEAR(get_float("IBRG"), 0.0f, 0.01f);
      }
      previous = dtg;
    }
    for (const Alarm& a : alarms()) {
      if (a.priority == NAV_ARRIVAL_ALARM && a.cmd == CMD_ID_SET_ALARM) arrivalTick = tick;
      if (a.priority == NAV_ARRIVAL_ALARM) seen.push_back(a);
    }
    if (get_u32("INIP") == 0) endTick = tick;
    // The boat sails 2 m north by the next tick.
    const S32 y = get_s32("ILAT");
    boat(POINT{origin.x, y + 2});
  }
  ASSERT_GT(arrivalTick, 0);
  // 300 m at 2 m a tick: 300 - 2 (tick - 1) below 10 m from tick 147 on.
  EXPECT_EQ(arrivalTick, 147);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, CMD_ID_SET_ALARM);
  EXPECT_EQ(seen[0].text, "Arrival Alarm");
  EXPECT_EQ(seen[1].cmd, CMD_ID_CLEAR_ALARM);
  EXPECT_EQ(endTick, arrivalTick + 5);
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[start]), NAV_SLOT_FREE) << "START deleted";
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[1]), NAV_SLOT_WAYPOINT);
  int cancelRemoved = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM &&
        reinterpret_cast<const MSG_REMOVE_MENU*>(msg)->pMenuName == &Cancel_Navigation) {
      ++cancelRemoved;
    }
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_EQ(cancelRemoved, 1);
  EXPECT_EQ(T_NAV_ALARM_state().bArrivalActive, FALSE) << "the completion ran inside the end";
}

}  // namespace
}  // namespace nav_test

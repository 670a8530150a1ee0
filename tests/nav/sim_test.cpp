// The boat simulator: its start and the receiver items it publishes, one
// second of time a step, the square course, the wrap at 180 degrees, the
// steering link, navigation, the start point from the cursor, the tick's
// conditions, and the distance run against GeographicLib's geodesic.
#include <cmath>
#include <sstream>

#include "cursor_env.h"
#include "nav/t_nav_tick.h"
#include "navdata/oracle.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/l_timer.h"

namespace nav_test {
namespace {

// Each test begins in the simulation state with no stored position and starts the boat itself,
// directly or through run-system, so it can first set the clock or the start point SNLT and SNLN.
class NavSim : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    set_u32("CCST", STATE_SIMULATION);
    remove("ILAT");
    remove("ILON");
  }
  // One step after `ms` milliseconds.
  static void step_after(U32 ms = 1000) {
    // The step is called directly, past the tick and its conditions. The task's mailbox is emptied
    // afterwards, so that notices do not pile up over long runs.
    svc_clock::advance_ms(ms);
    T_NAV_vUpdateBoatPosition();
    drain(M_NAV);
  }
  // x is the longitude and y the latitude, both in whole Mercator units.
  static POINT boat() { return POINT{get_s32("ILON"), get_s32("ILAT")}; }
};

TEST_F(NavSim, StartPublishesTheReceiverItemsAtTheDefaultPoint) {
  set_u32("IDTM", 1700000000);
  T_NAV_vInitSimulation();
  const struct {
    const char* id;
    U32 value;
  } words[] = {{"IPFI", 2},          {"ISA1", 2793097220u}, {"ISA2", 2785918727u}, {"ISA3", 2789681948u},
               {"ISA4", 2826151448u}, {"ISA5", 2770016276u}, {"ISA6", 596710921u},  {"ISA7", 2677966853u},
               {"ISA8", 2820610u},   {"ISA9", 2829007624u}, {"IGSM", 3},           {"CGPS", 7},
               {"IDTM", 1565800200u}};
  // get_u32 takes a reference to an array of five characters, four letters and the terminator. The
  // table keeps only pointers, so the cast restores that type; it holds only while every id is a
  // literal of exactly four letters.
  for (const auto& w : words) EXPECT_EQ(get_u32(*reinterpret_cast<const char(*)[5]>(w.id)), w.value) << w.id;
  EXPECT_FLOAT_EQ(get_float("IHDP"), 1.0f);
  EXPECT_FLOAT_EQ(get_float("IEPE"), 5.3f);
  EXPECT_FLOAT_EQ(get_float("IALT"), 330.0f);
  EXPECT_FLOAT_EQ(get_float("IHDG"), 0.0f);
  EXPECT_FLOAT_EQ(get_float("ISOG"), 0.0f);
  EXPECT_EQ(boat().x, -9346567);
  EXPECT_EQ(boat().y, 4048494);
  EXPECT_EQ(cursor_point().x, -9346567);
  EXPECT_EQ(cursor_point().y, 4048494);
  EXPECT_NEAR(get_float("ILTD"), 34.325, 1e-5);
  EXPECT_NEAR(get_float("ILND"), -83.958333, 1e-5);
  EXPECT_NEAR(get_float("ICTD"), 34.325, 1e-5);
  // The variation there in 2023 (the time read before the start's own).
  EXPECT_NEAR(get_float("IMGV"), -5.5, 1.0);
  DB_ATTRIBUTES attributes{};
  U32 v = 0;
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &v, nullptr, &attributes);
  EXPECT_EQ(attributes.DataType, D_DATETIME);
  const NAV_SIM_STATE s = T_NAV_SIM_state();
  EXPECT_DOUBLE_EQ(s.dHeadingDegrees, 90.0);
  EXPECT_FLOAT_EQ(s.fSpeedMetresPerSecond, 0.0f);
  EXPECT_FLOAT_EQ(s.fTurnGain, 0.2f);
  EXPECT_EQ(s.ptAim.x, -9346567);
  // The aim lies due north while the boat heads east, so the first leg begins with a turn of 90
  // degrees.
  EXPECT_EQ(s.ptAim.y, 4048494 + 1000);
}

// The hook's lambda captures nothing and hands the position over through these statics. They stand
// outside the test because a local class may not have static data members.
struct LiveMap {
  static inline double lat = 0, lon = 0;
};

TEST_F(NavSim, StartPointFromTheSettingAndTheLiveMapToldInDegrees) {
  hooks_.table.setMWLSimulationPosition = [](double lat, double lon) {
    LiveMap::lat = lat;
    LiveMap::lon = lon;
  };
  set_s32("SNLT", 5000000);
  set_s32("SNLN", 1000000);
  T_NAV_vInitSimulation();
  EXPECT_EQ(boat().x, 1000000);
  EXPECT_EQ(boat().y, 5000000);
  POSITION pos{};
  const POINT pt{1000000, 5000000};
  // The expected degrees come from converting the same point, so exact equality can be asked here;
  // the literal 34.325 further down needs a tolerance.
  nv_MeterToDegr(&pt, &pos);
  EXPECT_DOUBLE_EQ(LiveMap::lat, pos.lat);
  EXPECT_DOUBLE_EQ(LiveMap::lon, pos.lon);
  // Only one of the two: the default point.
  remove("SNLN");
  // SNLT still holds 5000000 here, yet the latitude must come out as the default: a half-set start
  // point is dropped whole, not mixed with the default.
  T_NAV_vInitSimulation();
  EXPECT_EQ(boat().x, -9346567);
  EXPECT_NEAR(LiveMap::lat, 34.325, 1e-9);
}

TEST_F(NavSim, EveryStepAddsOneSecondWhateverTheTimeBetween) {
  T_NAV_vInitSimulation();
  U32 expected = NAV_SIM_START_TIME;
  // The gaps include 0 ms and a whole minute. Each must add exactly one second, so six steps end
  // at the start time plus 6.
  for (U32 ms : {1000u, 0u, 3000u, 1u, 250u, 60000u}) {
    SCOPED_TRACE(ms);
    step_after(ms);
    EXPECT_EQ(get_u32("IDTM"), ++expected);
  }
}

TEST_F(NavSim, FirstStepRunsOneTickAtTwoAndAHalfMetresASecond) {
  T_NAV_vInitSimulation();
  step_after(1000);
  const NAV_SIM_STATE s = T_NAV_SIM_state();
  // East at 90 degrees: 2.5 m scaled to Mercator metres at 34.3 N.
  const double k = U_NAV_u16ScalingMMPerKm(4048494) / 1024.0;
  EXPECT_NEAR(s.dX - (-9346567.0), 2.5 * k, 1e-6);
  // The move uses the heading from before the step. The boat therefore goes due east and its
  // northing stays, although the heading already reads 80 afterwards.
  EXPECT_NEAR(s.dY - 4048494.0, 0.0, 1e-6);
  EXPECT_EQ(boat().x, -9346567 + static_cast<S32>(std::lrint(2.5 * k)));
  // Steered north by the most the rudder gives: 2.5 * 0.2 * -20.
  EXPECT_NEAR(s.dHeadingDegrees, 80.0, 1e-4);
  EXPECT_FLOAT_EQ(get_float("IHDG"), static_cast<float>(s.dHeadingDegrees));
  EXPECT_FLOAT_EQ(get_float("ISOG"), 2.5f);
}

TEST_F(NavSim, SquareCourseAdvancesWithinFifteenUnitsOfEachAim) {
  T_NAV_vInitSimulation();
  const POINT start = T_NAV_SIM_state().ptStart;
  // The corners run anticlockwise and are indexed by u32Step: north, north-west, west, then the
  // start point itself.
  const POINT aims[4] = {{start.x, start.y + 1000},
                         {start.x - 1000, start.y + 1000},
                         {start.x - 1000, start.y},
                         {start.x, start.y}};
  U32 legs = 0;
  U32 last = 0;
  // Five legs are about 5000 units at some 3 units a tick, near 1650 ticks before the turns, so
  // 3000 leaves room and still ends a run that never reaches a corner.
  for (int tick = 0; tick < 3000 && legs < 5; ++tick) {
    const NAV_SIM_STATE before = T_NAV_SIM_state();
    // The distance is taken from where the boat stood before the step to the aim it had then;
    // after the step ptAim is already the next corner.
    const POINT at{static_cast<S32>(std::lrint(before.dX)), static_cast<S32>(std::lrint(before.dY))};
    step_after(1000);
    const NAV_SIM_STATE after = T_NAV_SIM_state();
    if (after.u32Step == last) continue;
    SCOPED_TRACE(tick);
    // The steps seen are 1, 2, 3, 0, 1. Ending on 1 rather than 0 makes the restart of the pattern
    // below visible.
    EXPECT_EQ(after.u32Step, (last + 1) % 4);
    EXPECT_LT(T_NAV_fDistanceBetweenPoints(&at, &before.ptAim), 15.0f);
    EXPECT_EQ(after.ptAim.x, aims[after.u32Step].x);
    EXPECT_EQ(after.ptAim.y, aims[after.u32Step].y);
    last = after.u32Step;
    ++legs;
  }
  EXPECT_EQ(legs, 5u) << "round the square and into its first leg again";
  T_NAV_vRestartSimulatorPattern();
  EXPECT_EQ(T_NAV_SIM_state().u32Step, 0u);
}

TEST_F(NavSim, CrossingLongitude180WrapsTheBoat) {
  set_s32("SNLT", 0);
  // One unit short of the line, and on the equator a metre is one unit, so a single step of 2.5 m
  // crosses it.
  set_s32("SNLN", NV_X_LIMIT - 1);
  T_NAV_vInitSimulation();
  step_after(1000);  // heading 90 at the start: east across the line
  EXPECT_LT(boat().x, 0);
  // Some 2.5 m east on the equator, wrapped by 40076600.
  EXPECT_GE(boat().x + NV_X_WRAP - (NV_X_LIMIT - 1), 2);
  // Adding the wrap back undoes the jump and leaves the distance run, 2.5 units, which may be
  // stored as 2 or 3 after rounding.
  EXPECT_LE(boat().x + NV_X_WRAP - (NV_X_LIMIT - 1), 3);
  EXPECT_NEAR(get_float("ILND"), -180.0, 1e-4);
}

TEST_F(NavSim, SteeringLinkTakesItsThrustAndPublishesItsHeading) {
  T_NAV_vInitSimulation();
  set_bool("SINE", TRUE);
  set_bool("IPRP", TRUE);
  set_float("IPPT", 50.0f);
  step_after(1000);
  EXPECT_FLOAT_EQ(get_float("ISOG"), 6.7056f);
  const NAV_SIM_STATE s = T_NAV_SIM_state();
  EXPECT_FLOAT_EQ(s.fTurnGain, 0.8f);
  // IPMH carries the heading in tenths of a degree, cut and not rounded: 74.59 degrees gives 745.
  EXPECT_EQ(get_s32("IPMH"), static_cast<S32>(s.dHeadingDegrees * 10.0));
  set_bool("IPRP", FALSE);
  step_after(1000);
  EXPECT_FLOAT_EQ(get_float("ISOG"), 0.0f) << "the propeller stopped";
  set_bool("IPRP", TRUE);
  // A NaN compares false with every bound, so a range check alone can let it through into the
  // speed and from there into the position.
  set_float("IPPT", std::nanf(""));
  step_after(1000);
  EXPECT_FLOAT_EQ(get_float("ISOG"), 0.0f) << "a thrust that is no number moves nothing";
  // The link off: the square's speed and gain again, and its leg resumed
  // (the start's own leg: nothing was saved before the link came on).
  set_bool("SINE", FALSE);
  step_after(1000);
  const NAV_SIM_STATE off = T_NAV_SIM_state();
  EXPECT_FLOAT_EQ(off.fTurnGain, 0.2f);
  EXPECT_FLOAT_EQ(off.fSpeedLimitMetresPerSecond, 2.5f);
  EXPECT_EQ(off.ptAim.x, off.ptStart.x);
  EXPECT_EQ(off.ptAim.y, off.ptStart.y + 1000);
  EXPECT_EQ(off.u32Step, 0u);
}

TEST_F(NavSim, NavigatingHeadsForTheDestination) {
  T_NAV_vInitSimulation();
  const U16 wp = add_waypoint(POINT{kBoat.x + 300, kBoat.y});
  // Both items are written by hand, without a go-to: INIP tells the step that navigation runs, and
  // IDWP which waypoint to aim at.
  set_u32("INIP", 1);
  set_u32("IDWP", wp);
  step_after(1000);
  NAV_SIM_STATE s = T_NAV_SIM_state();
  EXPECT_FALSE(s.bSimulatingSquare);
  EXPECT_EQ(s.ptAim.x, kBoat.x + 300);
  EXPECT_EQ(s.ptAim.y, kBoat.y);
  for (int i = 0; i < 30; ++i) step_after(1000);
  // 31 steps are at most 77.5 m, about 94 units, so the boat passes 50 but stays well short of the
  // waypoint at 300.
  EXPECT_GT(boat().x, kBoat.x + 50) << "run east toward it";
  EXPECT_NEAR(boat().y, kBoat.y, 40);
  set_u32("INIP", 0);
  step_after(1000);
  s = T_NAV_SIM_state();
  EXPECT_TRUE(s.bSimulatingSquare) << "the square resumes";
}

TEST_F(NavSim, TheTickStepsOnlyWithAPositionInSimulationOrPointOfSale) {
  T_NAV_vInitSimulation();
  const struct {
    U32 state;
    BOOLEAN ice;
    bool zero;
    bool steps;
  } cases[] = {{STATE_SIMULATION, FALSE, false, true},   {STATE_POINT_OF_SALE, FALSE, false, true},
               {STATE_NORMAL_RUN, FALSE, false, false},  {STATE_PLAYBACK, FALSE, false, false},
               {STATE_SIMULATION, FALSE, true, false}};
  // Ice mode, which the task reads at its start, is the sampling tests' case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    set_u32("CCST", c.state);
    set_bool("SICE", c.ice);
    if (c.zero) set_s32("ILAT", 0);
    // Each step adds exactly one second, so IDTM serves as the step counter. It is read anew for
    // each case.
    const U32 before = get_u32("IDTM");
    svc_clock::advance_ms(1000);
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(get_u32("IDTM"), before + (c.steps ? 1 : 0));
    // A latitude of 0 counts as no position. The boat is started again so that the checks after
    // the loop have one.
    if (c.zero) T_NAV_vInitSimulation();
  }
  // Without a readable speed, heading or time the step is skipped.
  set_u32("CCST", STATE_SIMULATION);
  set_bool("SICE", FALSE);
  remove("ISOG");
  const POINT at = boat();
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(boat().x, at.x);
}

TEST_F(NavSim, SimulationPositionComesFromTheActiveCursor) {
  T_NAV_vInitSimulation();
  // Reading the clicks also empties them; this call discards earlier ones, so that each later
  // check sees one answer only, "b" for refused or "g" for accepted.
  clicks();
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(last_note(),
            "Exit menu mode and move the cursor to the position where you would like the simulation to begin, then "
            "select \"Set Simulation Position\" again.");
  EXPECT_FALSE(has("SNLT"));
  // Raised without a position: answered the same, no reset.
  set_bool("ICAC", TRUE);
  remove("ICLT");
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(clicks(), "b");
  EXPECT_FALSE(has("SNLT"));
  set_cursor(POINT{kBoat.x + 777, kBoat.y - 555});
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(get_s32("SNLT"), kBoat.y - 555);
  EXPECT_EQ(get_s32("SNLN"), kBoat.x + 777);
  EXPECT_EQ(boat().x, kBoat.x + 777) << "restarted there in simulation";
  // In normal run only the setting changes.
  set_u32("CCST", STATE_NORMAL_RUN);
  set_cursor(POINT{kBoat.x + 1, kBoat.y + 1});
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(get_s32("SNLN"), kBoat.x + 1);
  // The boat keeps the position of the previous restart, since outside simulation nothing starts
  // it again.
  EXPECT_EQ(boat().x, kBoat.x + 777);
}

// The task's own wake-ups on the virtual clock: run-system starts the boat,
// the one-second timer moves it.
TEST_F(NavSim, RunSystemAndTheTickMoveTheBoat) {
  hooks_.table.initSimulation = T_NAV_vInitSimulation;
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(L_MBOX_Send(M_NAV, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
  T_NAV_vHandle(SEMA_MBOX_NAV);
  ASSERT_EQ(get_u32("IDTM"), NAV_SIM_START_TIME);
  // The test owns this timer and must release it. It signals after one second and then every
  // second, and the test's own thread handles the signal in place of the task.
  TIMER_INFO* tick = L_TIMER_Start(nullptr, 1000, 1000, SEMA_TIMER_NAV);
  ASSERT_NE(tick, nullptr);
  set_cursor(POINT{kBoat.x, kBoat.y + 500});
  for (U32 n = 1; n <= 3; ++n) {
    svc_clock::advance_ms(1000);
    // The signal may arrive a little after the clock is moved. Waiting for it each round keeps one
    // signal to one handled tick.
    ASSERT_TRUE(test_support::eventually([] { return took_signal(SEMA_TIMER_NAV); }));
    T_NAV_vHandle(SEMA_TIMER_NAV);
    drain(M_NAV);
    EXPECT_EQ(get_u32("IDTM"), NAV_SIM_START_TIME + n);
  }
  L_TIMER_Release(tick);
  EXPECT_GT(boat().x, kBoat.x);
  // The cursor's distance and bearing follow the boat.
  const POINT b = boat();
  const POINT c{kBoat.x, kBoat.y + 500};
  // The expected distance is worked out from the boat's present point, so a value left from before
  // the last move would fail.
  EXPECT_FLOAT_EQ(get_float("ICBD"), T_NAV_fDistanceBetweenPoints(&b, &c));
}

// 60 one-second steps at 2.5 m/s are 150 m on the ellipsoid.
TEST_F(NavSim, SixtyStepsRunOneHundredFiftyMetresByTheGeodesic) {
  NAVDATA_REQUIRE_PROGRAM("GeodSolve", "geographiclib-tools");
  for (const bool fromSetting : {false, true}) {
    SCOPED_TRACE(fromSetting);
    if (fromSetting) {
      set_s32("SNLT", -6000000);  // about 47 S
      set_s32("SNLN", 15000000);
    } else {
      remove("SNLT");
    }
    T_NAV_vInitSimulation();
    std::vector<POSITION> track;
    auto record = [&track] {
      const POINT pt = boat();
      POSITION pos{};
      // A failed assertion leaves only this lambda, not the test; the point is then missing and
      // the count of 60 lines below catches it.
      ASSERT_TRUE(NV_bSucceeded(nv_MeterToDegr(&pt, &pos)));
      track.push_back(pos);
    };
    // The start is recorded too: 61 points make 60 segments.
    record();
    for (int i = 0; i < 60; ++i) {
      step_after(1000);
      record();
    }
    std::ostringstream in;
    // The stream's default of six digits would give 34.3250, steps of about 11 m and coarser than
    // the 2.5 m being measured.
    in.precision(12);
    for (size_t i = 1; i < track.size(); ++i) {
      in << track[i - 1].lat << " " << track[i - 1].lon << " " << track[i].lat << " " << track[i].lon << "\n";
    }
    const auto out = navdata_test::run_program({"GeodSolve", "-i", "-p", "9"}, in.str());
    ASSERT_TRUE(out.has_value());
    double total = 0.0;
    size_t lines = 0;
    for (const auto& fields : navdata_test::split_lines(*out)) {
      ASSERT_EQ(fields.size(), 3u);
      // For each pair of points GeodSolve -i prints the two azimuths and then the distance in
      // metres, the third field.
      total += std::stod(fields[2]);
      ++lines;
    }
    EXPECT_EQ(lines, 60u);
    // The segments are summed because the boat turns on the way, which makes the straight line
    // from first to last point shorter. The 1 percent allows for positions rounded to whole units.
    EXPECT_NEAR(total, 150.0, 1.5);
  }
}

}  // namespace
}  // namespace nav_test

// The navigation tick's gate and its readouts: the example leg at 45° N, the
// bounds of the time to go and of the passed test, continuous navigation at
// the final point, off course, speed made good, the distance run, drift, and
// bearing and distance against GeographicLib's RhumbSolve.
#include <random>

#include "navdata/oracle.h"
#include "tick_env.h"

namespace nav_test {
namespace {

// Runs the navigation tick against hand-placed boats and legs and checks the database items and
// alarm messages it leaves. A typical test calls start(), writes the leg and the boat's position
// as items, moves the virtual clock where time matters, calls T_NAV_vHandleUpdateTimer and reads
// the results back. Because leg() also writes speed, heading, limits and flags, a test that wants
// other values sets them after it. State carries over from tick to tick, so the table-driven tests
// reset or overwrite what the next case depends on.
class NavTick : public TickTest {};


// A position counts as usable only if both items exist, neither is 0 and neither has expired. In
// the last case the items are written with a timeout of 1 s and the tick comes 1810 ms later (10 +
// 1800), so the values are still good but too old.
TEST_F(NavTick, WithoutAUsablePositionOnlyTheZoomHoldRuns) {
  struct Case {
    const char* what;
    bool write;
    S32 lat, lon;
    U32 timeout;  // seconds; the position is read 2 s later
  };
  const POINT p = at(45.0, 10.0);
  const Case cases[] = {
      {"no position items", false, 0, 0, DB_NEVER_EXPIRES},
      {"latitude 0", true, 0, p.x, DB_NEVER_EXPIRES},
      {"longitude 0", true, p.y, 0, DB_NEVER_EXPIRES},
      {"expired position", true, p.y, p.x, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_vResetForTests();
    start();
    H_DATABASE_vDeleteEntry(FOURCC("ILAT"));
    H_DATABASE_vDeleteEntry(FOURCC("ILON"));
    if (c.write) {
      H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), c.lat, P_NORMAL, D_UNKNOWN, nullptr, c.timeout);
      H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), c.lon, P_NORMAL, D_UNKNOWN, nullptr, c.timeout);
    }
    // The fix, the leg and the cursor items are all valid, so the position is the only thing that
    // can hold the tick back.
    set_u32("SNTI", 1);
    fix();
    leg(at(44.9, 10.0), at(45.1, 10.0));
    set_bool("ICAC", TRUE);
    set_s32("ICLT", p.y);
    set_s32("ICLN", p.x);
    // With ICBD deleted beforehand, finding it after the tick would mean the tick had got as far
    // as the cursor distance.
    H_DATABASE_vDeleteEntry(FOURCC("ICBD"));
    T_NAV_vSetNavUINote(&Track_cleared, nullptr, FALSE);
    // Called to discard the messages so far, the note's own among them; the trace read after the
    // tick then holds only what the tick sent.
    alarms();
    const S32 countdown = T_NAV_ALARM_state().nUINoteCountdown;
    svc_clock::advance_ms(10);  // a stamp of 0 means no press
    zoom_key(KEY_DOWN);
    set_bool("KZHD", FALSE);
    svc_clock::advance_ms(1800);
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(get_bool("KZHD"), TRUE) << "the zoom hold runs first";
    EXPECT_EQ(points(), 0);
    EXPECT_EQ(T_NAV_nTrackTickCounter(), 0);
    EXPECT_FALSE(has("IBRG"));
    EXPECT_EQ(alarm_trace(), "") << "no alarm call";
    EXPECT_EQ(T_NAV_ALARM_state().nUINoteCountdown, countdown) << "the note keeps its countdown";
    EXPECT_FALSE(has("ICBD")) << "no cursor distance";
  }
}

// The bound is strict: after 1799 ms KZHD stays FALSE, after 1800 ms it turns TRUE. KZHD is put
// back to FALSE and the key released in each round, so the second press is timed from its own
// stamp and not from the first one.
TEST_F(NavTick, TheZoomHoldNeedsMoreThan1799Milliseconds) {
  start();
  svc_clock::advance_ms(10);  // a stamp of 0 means no press
  for (const U64 wait : {1799ull, 1800ull}) {
    SCOPED_TRACE(wait);
    set_bool("KZHD", FALSE);
    zoom_key(KEY_DOWN);
    svc_clock::advance_ms(wait);
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(get_bool("KZHD"), wait > 1799 ? TRUE : FALSE);
    zoom_key(KEY_UP);
  }
}

// The figures follow from the geometry. The bearing is 360 - atan(100/1000) = 354.29°. The
// straight line is sqrt(100² + 1000²) = 1005 Mercator metres, and at 45° N a Mercator metre is
// about 0.708 m on the ground, which gives 711.7 m to go and 70.8 m of cross-track error.
TEST_F(NavTick, TheExampleLegAt45North) {
  start();
  // The boat at 45° N, 100 Mercator metres east of the leg and 1000 south
  // of the destination.
  const POINT boatAt = at(45.0, 10.0);
  const POINT destination{boatAt.x - 100, boatAt.y + 1000};
  leg(POINT{destination.x, destination.y - 3000}, destination);
  boat(boatAt);
  T_NAV_vHandleUpdateTimer();
  EXPECT_NEAR(get_float("IBRG"), 354.29f, 0.005f);
  EXPECT_NEAR(get_float("IDTG"), 711.7f, 0.05f);
  EXPECT_NEAR(get_float("IXTE"), 70.8f, 0.05f);
  EXPECT_GT(get_float("IXTE"), 0.0f) << "east of a northbound leg is positive";
  // Heading north at 5 m/s: closing at 5 cos(5.71°).
  EXPECT_NEAR(get_float("IDCV"), 5.0f * std::cos(5.7106 * 0.017453292519943295), 1e-3);
  // Here 711.7 m at 4.975 m/s rounds to 143 s. The expectation is built from the items read back,
  // so it checks the rounding and not the distance again.
  EXPECT_EQ(get_s32("ITTG"), static_cast<S32>(std::lround(get_float("IDTG") / get_float("IDCV"))));
  EXPECT_EQ(get_bool("IACE"), FALSE);
  EXPECT_EQ(get_bool("IPPD"), FALSE);
  EXPECT_FLOAT_EQ(get_float("IDTF"), get_float("IDTG")) << "the destination is the final point";
}

// Without a positive closing speed there is no time to go: the durations become -1 and the arrival
// times 0xFFFFFFFF, so neither can be mistaken for a real value. When closing, each arrival time
// is IDTM plus its duration.
TEST_F(NavTick, NotClosingGivesNoTimesToGo) {
  start();
  const POINT origin = at(30.0, -80.0);
  const POINT destination{origin.x, origin.y + 5000};
  struct Case {
    const char* what;
    float sog, hdg;
    bool closing;
  };
  const Case cases[] = {
      {"heading away", 5.0f, 180.0f, false},
      {"stopped", 0.0f, 0.0f, false},
      {"heading there", 5.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    leg(origin, destination);
    // Speed and heading come after leg(), which writes 5 m/s due north and would undo the case's
    // values.
    set_float("ISOG", c.sog, D_SPEED);
    set_float("IHDG", c.hdg, D_HEADING);
    set_u32("IDTM", 1750000000u);
    boat(POINT{origin.x, origin.y + 1000});
    T_NAV_vHandleUpdateTimer();
    if (c.closing) {
      EXPECT_GT(get_s32("ITTG"), 0);
      EXPECT_GT(get_s32("ITTF"), 0);
      EXPECT_EQ(get_u32("IETA"), 1750000000u + static_cast<U32>(get_s32("ITTG")));
      EXPECT_EQ(get_u32("IETF"), 1750000000u + static_cast<U32>(get_s32("ITTF")));
    } else {
      EXPECT_LE(get_float("IDCV"), 0.0f);
      EXPECT_EQ(get_s32("ITTG"), -1);
      EXPECT_EQ(get_s32("ITTF"), -1);
      EXPECT_EQ(get_u32("IETA"), 0xFFFFFFFFu);
      EXPECT_EQ(get_u32("IETF"), 0xFFFFFFFFu);
    }
  }
}

// The limit applies to the rounded result: 99 h 59 min is 359940 s, so 359939.4 gives 359939,
// while 359939.5 rounds up to 359940 and is refused with -1. A result of 0 is valid and differs
// from -1. 1e300 / 1e-300 overflows to infinity and 100 / 1e-9 exceeds an S32, so both must be
// refused before the conversion to an integer.
TEST(NavTimeToGo, RoundedBelow99Hours59Minutes) {
  struct Case {
    double distance, speed;
    S32 expected;
  };
  const Case cases[] = {
      {359939.4, 1.0, 359939},  {359939.5, 1.0, -1}, {359938.5, 1.0, 359939}, {359940.0, 1.0, -1},
      {100.0, 1e-9, -1},        {100.0, 0.0, -1},     {100.0, -2.0, -1},       {0.4, 1.0, 0},
      {1000.0, 4.0, 250},       {1e300, 1e-300, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_NAV_s32TimeToGo(c.distance, c.speed), c.expected) << c.distance << " / " << c.speed;
  }
}

// The destination counts as passed when the desired track and the bearing to it differ by 90° or
// more. With the bearing at 90°, a track of 179.99 differs by 89.99 and is not passed, 180 differs
// by exactly 90 and is; on the other side 0 gives -90, which is 270 and passed, and 0.01 gives
// 270.01 and is not.
TEST_F(NavTick, ADestinationAbeamOrBehindIsPassed) {
  start();
  // The destination due east of the boat: the bearing is exactly 90°.
  const POINT boatAt = at(20.0, 40.0);
  const POINT destination{boatAt.x + 2000, boatAt.y};
  struct Case {
    float trk;
    BOOLEAN passed;
  };
  // w = trk - 90: passed from 90 to 270 inclusive.
  const Case cases[] = {{179.99f, FALSE}, {180.0f, TRUE}, {180.01f, TRUE}, {359.99f, TRUE},
                        {0.0f, TRUE},     {0.01f, FALSE}, {90.0f, FALSE},  {270.0f, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trk);
    leg(POINT{boatAt.x - 5000, boatAt.y}, destination, c.trk);
    boat(boatAt);
    T_NAV_vHandleUpdateTimer();
    // The bearing must be exactly 90 and not merely near it, because the cases at 180 and 0 sit
    // right on the bounds; ASSERT ends the test if that does not hold.
    ASSERT_EQ(get_float("IBRG"), 90.0f);
    EXPECT_EQ(get_bool("IPPD"), c.passed);
  }
}

// An SNAO of 0 switches the check off before any distance is looked at. The last two boats lie on
// the leg's own line, so their cross-track error is 0 and only the distance behind the origin can
// decide.
TEST_F(NavTick, OffCourseIsDecidedInItsOrder) {
  start();
  const POINT origin = at(10.0, 10.0);
  const POINT destination{origin.x, origin.y + 20000};
  struct Case {
    const char* what;
    float snao;
    POINT boatAt;
    bool offCourse;
  };
  const Case cases[] = {
      {"SNAO 0: never, even far off the leg", 0.0f, {origin.x + 5000, origin.y + 5000}, false},
      {"cross-track error beyond SNAO", 100.0f, {origin.x + 200, origin.y + 5000}, true},
      {"cross-track error within SNAO", 100.0f, {origin.x + 50, origin.y + 5000}, false},
      {"more than SNAO behind the origin", 100.0f, {origin.x, origin.y - 200}, true},
      {"within SNAO behind the origin", 100.0f, {origin.x, origin.y - 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The alarm state outlives a tick, so it is reset to keep an alarm of one case from affecting
    // the next.
    T_NAV_ALARM_vResetForTests();
    leg(origin, destination);
    set_float("SNAO", c.snao, D_DISTANCE);
    boat(c.boatAt);
    const std::string trace = tick_alarms();
    EXPECT_EQ(trace.find("set 7") != std::string::npos, c.offCourse) << trace;
  }
}

// One run in four steps that build on each other, so nothing is reset between them. At 50° N a
// Mercator metre is roughly 0.64 m: 5 is about 3 m, inside SNAA (10 m); 60 is about 39 m, inside
// SNAO (100 m); 500 is about 320 m, outside SNAA; 200 is about 129 m, beyond SNAO.
TEST_F(NavTick, ContinuousNavigationPastTheFinalPoint) {
  start();
  const POINT origin = at(50.0, 0.5);
  const POINT destination{origin.x, origin.y + 4000};
  leg(origin, destination);
  set_bool("SNCM", TRUE);
  // The figures of before stay untouched (written, they would be the
  // opposite here).
  set_bool("IACE", FALSE);
  set_bool("IPPD", TRUE);
  // Inside the arrival distance of the final point.
  boat(POINT{destination.x, destination.y - 5});
  std::string trace = tick_alarms();
  EXPECT_EQ(get_bool("CCNC"), TRUE);
  EXPECT_EQ(get_bool("IACE"), FALSE);
  EXPECT_EQ(get_bool("IPPD"), TRUE);
  EXPECT_EQ(trace.find("set 9"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("set 10"), std::string::npos) << trace;
  // Past it, within SNAO: continuation stays, no alarm.
  boat(POINT{destination.x, destination.y + 60});
  trace = tick_alarms();
  EXPECT_EQ(get_bool("CCNC"), TRUE);
  EXPECT_EQ(trace, "");
  // Back before it and outside the arrival distance: CCNC stays TRUE.
  boat(POINT{destination.x, destination.y - 500});
  tick_alarms();
  EXPECT_EQ(get_bool("CCNC"), TRUE);
  // More than SNAO beyond the final point: off course.
  boat(POINT{destination.x, destination.y + 200});
  trace = tick_alarms();
  EXPECT_NE(trace.find("set 7"), std::string::npos) << trace;
  EXPECT_EQ(get_bool("IACE"), FALSE);
}

// INIP comes from the database and can hold any U32. At 51 the origin entry would be 50, one past
// the table, and 0xFFFFFFFF is the largest value possible. Bearing and distance still work because
// they come from IDWP, and IDTF equals IDTG because no further legs are added.
TEST_F(NavTick, ARouteIndexBeyondTheRouteIsNeverUsedAsAnIndex) {
  start();
  const POINT origin = at(12.0, 12.0);
  const POINT destination{origin.x, origin.y + 3000};
  // 50: its origin entry 49 is the last of the route's table.
  for (const U32 nip : {50u, 51u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(nip);
    leg(origin, destination);
    set_u32("INIP", nip);
    // Removed in each round, so that its presence afterwards shows this tick wrote it.
    H_DATABASE_vDeleteEntry(FOURCC("ICMG"));
    boat(POINT{origin.x, origin.y + 1000});
    T_NAV_vHandleUpdateTimer();
    // The readouts of waypoint IDWP; no route sum beyond the table.
    EXPECT_NEAR(get_float("IBRG"), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(get_float("IDTF"), get_float("IDTG"));
    EXPECT_EQ(has("ICMG"), nip == 50u);
  }
}

// The same boat and leg as the first step of the continuous case, but with SNCM left FALSE by
// leg(): now IACE is set, alarm 10 is raised and CCNC stays FALSE.
TEST_F(NavTick, WithoutContinuousNavigationTheArrivalIsRaised) {
  start();
  const POINT origin = at(50.0, 0.5);
  const POINT destination{origin.x, origin.y + 4000};
  leg(origin, destination);
  boat(POINT{destination.x, destination.y - 5});
  const std::string trace = tick_alarms();
  EXPECT_EQ(get_bool("IACE"), TRUE);
  EXPECT_EQ(get_bool("CCNC"), FALSE);
  EXPECT_NE(trace.find("set 10"), std::string::npos) << trace;
}

// Both bounds are strict and both must be exceeded: 100 m in exactly 5 s shows nothing, nor does 4
// m in 100 s, while 100 m in 6 s gives about 100.5 / 6 = 16.75 m/s.
TEST_F(NavTick, SpeedMadeGoodOnlyAboveFiveMetresAndFiveSeconds) {
  start();
  const POINT origin = at(0.5, 0.5);
  const POINT destination{origin.x, origin.y + 10000};
  struct Case {
    S32 north;  // Mercator metres made good from the origin
    U32 seconds;
    bool shown;
  };
  // Near the equator a Mercator metre is about 1.005 m.
  const Case cases[] = {{100, 5, false}, {100, 6, true}, {4, 100, false}, {6, 100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.north) + " m in " + std::to_string(c.seconds) + " s");
    leg(origin, destination);
    T_NAV_vSetMadeGoodOrigin(origin, 1000);
    // Cleared in each case so that the tick latches the case's own IDTM and IETM comes out as 0; a
    // start time left by the case before would give another elapsed time.
    T_NAV_vSetNavStartTime(0);
    set_u32("IDTM", 1000 + c.seconds);
    // A stale value is planted, so the cases that show nothing also prove that the tick removes
    // the old item.
    set_float("ISMG", 99.0f);
    boat(POINT{origin.x, origin.y + c.north});
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(has("ISMG"), c.shown);
    if (c.shown) {
      const float made = c.north * 1.005f / static_cast<float>(c.seconds);
      EXPECT_NEAR(get_float("ISMG"), made, made * 0.02f);
    }
    EXPECT_EQ(get_s32("IETM"), 0) << "the first navigating tick latches the start time";
  }
}

TEST_F(NavTick, TheDistanceRunStartsAtTheFirstNavigatingTick) {
  start();
  const POINT origin = at(0.2, 0.2);
  leg(origin, POINT{origin.x, origin.y + 10000});
  boat(origin);
  T_NAV_vHandleUpdateTimer();
  EXPECT_FALSE(has("IDST")) << "the first tick only keeps the position";
  const POINT moved{origin.x, origin.y + 30};
  boat(moved);
  T_NAV_vHandleUpdateTimer();
  ASSERT_TRUE(has("IDST"));
  const float first = T_NAV_fDistanceBetweenPoints(&origin, &moved);
  EXPECT_NEAR(first, 30.15f, 0.1f);
  EXPECT_FLOAT_EQ(get_float("IDST"), first);
  boat(POINT{origin.x + 40, origin.y + 30});
  T_NAV_vHandleUpdateTimer();
  EXPECT_NEAR(get_float("IDST"), first + 39.93f, 0.1f);
  // Navigation ends: the next one starts from zero again.
  set_u32("INIP", 0);
  // This tick with INIP 0 is what lets the navigation end; setting the item to 0 and back to 1
  // without a tick between would go unnoticed.
  T_NAV_vHandleUpdateTimer();
  set_u32("INIP", 1);
  H_DATABASE_vDeleteEntry(FOURCC("IDST"));
  T_NAV_vHandleUpdateTimer();
  EXPECT_FALSE(has("IDST"));
}

// A CNDA of 0 or below switches the drift alarm off, even 500 away from the anchor point. At 20 m,
// 15 away is inside and 25 away outside. No leg is written, so the alarm does not depend on one.
TEST_F(NavTick, DriftFromTheAnchorPoint) {
  start();
  const POINT anchor = at(0.3, 0.3);
  set_s32("IDLT", anchor.y);
  set_s32("IDLN", anchor.x);
  struct Case {
    float cnda;
    S32 away;
    bool drift;
  };
  const Case cases[] = {{0.0f, 500, false}, {-5.0f, 500, false}, {20.0f, 15, false}, {20.0f, 25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cnda) + " / " + std::to_string(c.away));
    T_NAV_ALARM_vResetForTests();
    set_float("CNDA", c.cnda, D_DISTANCE);
    boat(POINT{anchor.x + c.away, anchor.y});
    const std::string trace = tick_alarms();
    EXPECT_EQ(trace.find("set 12") != std::string::npos, c.drift) << trace;
  }
}

// Checks the tick's bearing and distance against an independent solver on 60 pairs. The generator
// has a fixed seed, so a failing pair can be reproduced. The lines are collected first and solved
// in one run of the program.
TEST_F(NavTick, BearingAndDistanceAgreeWithRhumbSolve) {
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  start();
  std::mt19937 rng(5612);
  std::uniform_real_distribution<double> lat(-70.0, 70.0);
  std::uniform_real_distribution<double> lon(-179.0, 179.0);
  std::uniform_real_distribution<double> step(-0.5, 0.5);
  struct Pair {
    POINT boat, destination;
    float brg, dtg;
  };
  std::vector<Pair> pairs;
  std::string input;
  char line[160];
  while (pairs.size() < 60) {
    const POINT b = at(lat(rng), lon(rng));
    const POINT d{b.x + static_cast<S32>(step(rng) * 100000), b.y + static_cast<S32>(step(rng) * 100000)};
    if (std::abs(d.x - b.x) + std::abs(d.y - b.y) < 5000) continue;  // keep metre rounding out of the bearing
    leg(b, d);
    boat(b);
    T_NAV_vHandleUpdateTimer();
    pairs.push_back({b, d, get_float("IBRG"), get_float("IDTG")});
    POSITION pb{};
    POSITION pd{};
    // The solver gets the degrees converted back from the whole-metre points, not the random
    // degrees, so both sides measure between the same two places.
    nv_MeterToDegr(&b, &pb);
    nv_MeterToDegr(&d, &pd);
    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", pb.lat, pb.lon, pd.lat, pd.lon);
    input += line;
  }
  const auto out = navdata_test::run_program({"RhumbSolve", "-i", "-p", "6"}, input);
  ASSERT_TRUE(out.has_value()) << "RhumbSolve did not run";
  const auto rows = navdata_test::split_lines(*out);
  // Row i must belong to pair i, so a missing or extra line has to end the test before the loop
  // indexes both lists.
  ASSERT_EQ(rows.size(), pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    ASSERT_GE(rows[i].size(), 2u);
    const double azimuth = nv_RoundTo360(std::stod(rows[i][0]));
    const double metres = std::stod(rows[i][1]);
    // The difference goes through nv_Coangle because near north a plain subtraction would put
    // 359.999 and 0.001 almost 360 apart.
    EXPECT_LT(std::fabs(nv_Coangle(pairs[i].brg - azimuth)), 0.01) << i << ": " << pairs[i].brg << " vs " << azimuth;
    EXPECT_NEAR(pairs[i].dtg, metres, metres * 0.01) << i;
  }
}

}  // namespace
}  // namespace nav_test

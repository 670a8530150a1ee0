// Collision values and the CPA alarm: CPA in nautical miles and TCPA in
// minutes against a flat relative-motion solution computed by python at test
// time, the cases where nothing approaches, the alarm limits ('SCPA' nautical
// miles, 'STCP' seconds) and the alternative computation.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ais_env.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

constexpr double kKnot = 1852.0 / 3600.0;  // internal speed unit: metres per second
constexpr double kLat = 45.0, kLon = -10.0;

struct Motion {
  double north_nm, east_nm;  // from the own position
  double course, knots;
};

class AisCollision : public ais_test::AisFixture {
 protected:
  void SetUp() override {
    AisFixture::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
  }
  static void own(double course, double knots, double lat = kLat, double lon = kLon) {
    const POSITION p{lat, lon};
    POINT mm{};
    ASSERT_EQ(nv_DegrToMeter(&p, &mm), NV_OK);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), mm.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), mm.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ISOG"), static_cast<float>(knots * kKnot), P_NORMAL, D_SPEED, nullptr,
                                      DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), static_cast<float>(course), P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  }
  static POSITION offset(const Motion& m) {
    return POSITION{kLat + m.north_nm / 60.0, kLon + m.east_nm / (60.0 * std::cos(kLat * M_PI / 180.0))};
  }
  // A target with a position, speed and course into the task's pool.
  static void add(ULONG mmsi, const Motion& m) {
    aisTargetINFO t{};
    t.validTarget = TRUE;
    t.MMSI = mmsi;
    const POSITION p = offset(m);
    t.Latitude = p.lat;
    t.Longitude = p.lon;
    t.Cog = m.course;
    t.Sog = m.knots;
    t.validityFlag[MMSI_FLAG_INDEX] = t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    t.validityFlag[SOG_FLAG_INDEX] = t.validityFlag[COG_FLAG_INDEX] = TRUE;
    ASSERT_EQ(ais_InsertTarget(T_NMEA_pAisPool(), &t, 0), AIS_OK);
  }
  static aisTargetINFO& target(ULONG mmsi) {
    const int i = T_NMEA_s32GetAisIndex(mmsi);
    EXPECT_GE(i, 0);
    return T_NMEA_pAisPool()->TargetStruct[i < 0 ? 0 : i].aisInfo;
  }
  static void recompute() {
    MutexGuard guard(RES_AIS_DATA);
    T_NMEA_vAisCalculateCollisionValue();
  }
};

// TCPA (minutes) and CPA (nautical miles) of a flat relative-motion solution,
// by python; false when it cannot be run.
bool flat_solution(double ownCourse, double ownKnots, const Motion& m, double* tcpa, double* cpa) {
  char args[256];
  std::snprintf(args, sizeof args, "%.6f %.6f %.6f %.6f %.6f %.6f", ownCourse, ownKnots, m.north_nm, m.east_nm,
                m.course, m.knots);
  const std::string script =
      "import math,sys\n"
      "oc,os_,n,e,tc,ts=map(float,sys.argv[1:])\n"
      "vx=ts*math.sin(math.radians(tc))-os_*math.sin(math.radians(oc))\n"
      "vy=ts*math.cos(math.radians(tc))-os_*math.cos(math.radians(oc))\n"
      "a=vx*vx+vy*vy\n"
      "t=max(0.0,-(e*vx+n*vy)/a) if a>0 else 0.0\n"
      "print(t*60.0, math.hypot(e+vx*t,n+vy*t))\n";
  const std::vector<std::string> out =
      ais_test::run_lines("/usr/bin/python3 -c '" + script + "' " + args);
  return out.size() == 1 && std::sscanf(out[0].c_str(), "%lf %lf", tcpa, cpa) == 2;
}

TEST_F(AisCollision, CrossingAndHeadOnAgreeWithTheFlatSolution) {
  struct Case {
    double course, knots;
    Motion target;
  };
  const std::vector<Case> cases = {
      {0, 10, {5, 0, 180, 10}},      // head-on
      {0, 10, {3, 3, 270, 10}},      // crossing, collision course
      {90, 12, {4, 1, 180, 8}},      // crossing, passing ahead
      {45, 15, {1.5, 1.6, 45, 5}},   // overtaking a slower vessel
      {30, 9, {-2, 5, 300, 14}},     // crossing from abaft the beam
      {0, 12, {40, 0.3, 180, 12}},   // head-on 40 nm away: 100 minutes, beyond 32767 m
      {200, 6, {-6, -2.2, 10, 11}},  // crossing on the southern side
  };
  own(0, 0);
  ULONG mmsi = 100;
  for (const Case& c : cases) add(++mmsi, c.target);
  mmsi = 100;
  for (const Case& c : cases) {
    own(c.course, c.knots);
    recompute();
    double tcpa = 0, cpa = 0;
    ASSERT_TRUE(flat_solution(c.course, c.knots, c.target, &tcpa, &cpa));
    const aisTargetINFO& t = target(++mmsi);
    SCOPED_TRACE(mmsi);
    ASSERT_GT(tcpa, 0.0);
    EXPECT_NEAR(t.TCPA, tcpa, 0.02 * tcpa);
    EXPECT_NEAR(t.CPA, cpa, 0.05);
  }
}

TEST_F(AisCollision, NothingApproachingGivesTheDistanceNow) {
  struct Case {
    const char* what;
    double course, knots;
    Motion target;
  };
  const std::vector<Case> cases = {
      {"own speed 0.2 kn", 0, 0.2, {1, 0, 180, 10}},
      {"own speed 0.25 kn", 0, 0.25, {0, 2, 270, 10}},
      {"parallel at equal speed", 90, 10, {1, 1, 90, 10}},
      {"moving away", 0, 5, {2, 0, 0, 15}},
      {"left behind", 0, 15, {-2, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    ais_InitStruct(T_NMEA_pAisPool());
    add(7, c.target);
    own(c.course, c.knots);
    recompute();
    SCOPED_TRACE(c.what);
    const double present = std::hypot(c.target.north_nm, c.target.east_nm);
    EXPECT_EQ(target(7).TCPA, 0.0);
    EXPECT_NEAR(target(7).CPA, present, 0.01);  // nautical miles, not scaled by 0.8689
  }
  // Just above 0.25 kn the own motion counts.
  ais_InitStruct(T_NMEA_pAisPool());
  add(7, {1, 0, 180, 10});
  own(0, 0.3);
  recompute();
  EXPECT_GT(target(7).TCPA, 5.0);
  EXPECT_LT(target(7).CPA, 0.05);
}

TEST_F(AisCollision, WithoutOwnDataTheValuesStay) {
  add(7, {1, 0, 180, 10});
  target(7).CPA = 12.5;
  target(7).TCPA = 3.0;
  for (const char* missing : {"ILAT", "ILON", "ISOG", "IHDG"}) {
    own(0, 10);
    H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(missing[0], missing[1], missing[2], missing[3]));
    recompute();
    EXPECT_EQ(target(7).CPA, 12.5) << missing;
    EXPECT_EQ(target(7).TCPA, 3.0) << missing;
  }
  // 'IHDC' replaces the heading: heading 180 would mean moving away.
  own(180, 10);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDC"), 0.f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  recompute();
  EXPECT_NEAR(target(7).TCPA, 3.0, 0.06);
}

TEST_F(AisCollision, AnOwnSpeedOrHeadingThatIsNoNumberOrNoBoatsCountsAsMissing) {
  // Found by fuzzing: a speed of 1e30 made the velocities infinite and their
  // conversion to integers undefined.
  add(7, {1, 0, 180, 10});
  struct Case {
    float knots, heading;
    bool computed;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {999.99f, 0.f, true},   {1000.01f, 0.f, false}, {-1000.01f, 0.f, false}, {1e30f, 0.f, false},
      {inf, 0.f, false},      {nan, 0.f, false},      {10.f, inf, false},      {10.f, nan, false},
      {10.f, 1e30f, true},
  };
  for (const Case& c : cases) {
    target(7).CPA = 12.5;
    target(7).TCPA = 3.0;
    own(0, 10);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ISOG"), static_cast<float>(c.knots * kKnot), P_NORMAL, D_SPEED, nullptr,
                                      DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), c.heading, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    recompute();
    EXPECT_TRUE(std::isfinite(target(7).CPA) && std::isfinite(target(7).TCPA)) << c.knots << " kn, " << c.heading;
    EXPECT_EQ(target(7).CPA != 12.5 || target(7).TCPA != 3.0, c.computed) << c.knots << " kn, " << c.heading;
  }
}

class AisAlarm : public AisCollision {
 protected:
  static void limits(float scpa, U32 stcpSeconds) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("SCPA"), scpa, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("STCP"), stcpSeconds, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static BOOLEAN alarm(ULONG mmsi) {
    MutexGuard guard(RES_AIS_DATA);
    return T_NMEA_bAisHasAlarm(&T_NMEA_pAisPool()->TargetStruct[T_NMEA_s32GetAisIndex(mmsi)]);
  }
};

TEST_F(AisAlarm, WithinTheLimitNowWhateverTheCourse) {
  own(0, 0);
  add(1, {0.5, 0, 0, 20});  // moving away
  add(2, {1.2, 0, 0, 20});
  limits(1.0f, 300);
  recompute();
  EXPECT_TRUE(alarm(1));
  EXPECT_FALSE(alarm(2));
}

TEST_F(AisAlarm, TheTimeLimitInSecondsAndTheProjectionsBeyondIt) {
  // Head-on, closing at 20 kn from 1.667 nm: the closest approach in 5 minutes.
  own(0, 10);
  add(3, {5.0 / 3.0, 0, 180, 10});
  struct Case {
    float scpa;
    U32 stcp;
    BOOLEAN expected;
  };
  const std::vector<Case> cases = {
      {1.0f, 301, TRUE}, {1.0f, 300, TRUE},  // TCPA within the limit
      {1.0f, 240, TRUE},                     // 4 minutes on: 0.333 nm apart, within 1.0
      {0.3f, 300, TRUE}, {0.3f, 299, TRUE},  // 299 s on: 0.006 nm apart
      {0.3f, 240, FALSE},                    // 4 minutes on: 0.333 nm apart, beyond 0.3
  };
  for (const Case& c : cases) {
    target(3).CPA = 0.1;
    target(3).TCPA = 5.0;
    limits(c.scpa, c.stcp);
    EXPECT_EQ(alarm(3), c.expected) << c.scpa << " nm, " << c.stcp << " s";
  }
  // The CPA beyond the limit, or nothing approaching: no alarm.
  limits(1.0f, 600);
  target(3).CPA = 1.01;
  EXPECT_FALSE(alarm(3));
  target(3).CPA = 0.1;
  target(3).TCPA = 0.0;
  EXPECT_FALSE(alarm(3));
  // Recomputed: the values of the geometry give the same answers.
  recompute();
  EXPECT_NEAR(target(3).TCPA, 5.0, 0.1);
  limits(0.3f, 360);
  EXPECT_TRUE(alarm(3));
}

TEST_F(AisAlarm, UnsetLimitsOrNoOwnPositionRaiseNothing) {
  own(0, 0);
  add(4, {0.2, 0, 0, 0});
  limits(1.0f, 300);
  EXPECT_TRUE(alarm(4));
  H_DATABASE_vDeleteEntry(FOURCC("SCPA"));
  EXPECT_FALSE(alarm(4));
  limits(1.0f, 300);
  H_DATABASE_vDeleteEntry(FOURCC("STCP"));
  EXPECT_FALSE(alarm(4));
  limits(1.0f, 300);
  H_DATABASE_vDeleteEntry(FOURCC("ILON"));
  EXPECT_FALSE(alarm(4));
  // A target at the own position is not within the limit "now".
  own(0, 0);
  ais_InitStruct(T_NMEA_pAisPool());
  add(5, {0, 0, 0, 0});
  recompute();
  EXPECT_FALSE(alarm(5));
}

TEST_F(AisCollision, TheAlternativeComputation) {
  // Own vessel stopped; a target 1 nm north coming south at 10 kn, another moving away.
  static ais_DeviceInfo entries[3] = {};
  const auto fill = [](ais_DeviceInfo& e, double north, double course) {
    e.aisInfo.validTarget = TRUE;
    const POSITION p = offset({north, 0, course, 10});
    e.aisInfo.Latitude = p.lat;
    e.aisInfo.Longitude = p.lon;
    e.aisInfo.Cog = course;
    e.aisInfo.Sog = 10;
  };
  fill(entries[0], 1, 180);
  fill(entries[1], 1, 0);
  EXPECT_EQ(ais_Calculate_CollisionValue(0, 0, kLat, kLon, entries, 3), NV_OK);
  EXPECT_NEAR(entries[0].aisInfo.TCPA, 6.0, 0.05);
  EXPECT_NEAR(entries[0].aisInfo.CPA, 0.0, 0.01);
  EXPECT_EQ(entries[1].aisInfo.TCPA, 0.0);
  EXPECT_NEAR(entries[1].aisInfo.CPA, 1.0, 0.01);
  // The walk ends at the count given even when every entry is a target.
  entries[2] = entries[1];
  entries[2].aisInfo.CPA = 99.0;
  EXPECT_EQ(ais_Calculate_CollisionValue(0, 0, kLat, kLon, entries, 2), NV_OK);
  EXPECT_EQ(entries[2].aisInfo.CPA, 99.0);
}

}  // namespace

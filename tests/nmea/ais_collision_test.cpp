// Collision values and the CPA alarm: CPA in nautical miles and TCPA in
// minutes against a flat relative-motion solution computed by python at test
// time, the cases where nothing approaches, the alarm limits ('SCPA' nautical
// miles, 'STCP' seconds) and the alternative computation.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ais_env.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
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


// The distance as the collision values took it before they used the scale
// table: both points to latitude and longitude, the bearing between them and
// the rhumb-line distance for it.
bool reference_distance_nm(const POINT& a, const POINT& b, double* nm) {
  *nm = 0.0;
  POSITION pa{}, pb{};
  if (!NV_bSucceeded(nv_MeterToDegr(&a, &pa)) || !NV_bSucceeded(nv_MeterToDegr(&b, &pb))) return false;
  double bearing = 0.0;
  const ERRORCODE angle = nv_RouteAngle(&a, &b, &bearing);
  if (angle == NV_WARN_SAME_POINT) return true;
  if (!NV_bSucceeded(angle)) return false;
  return NV_bSucceeded(nv_CalcDistance(&pa, &pb, bearing, nm));
}

// The future point of the collision values: `minutes` on along `heading`.
POINT moved(const POINT& from, double minutes, double knots, S32 heading) {
  const auto d = static_cast<std::int64_t>(std::trunc(minutes * knots * 30.866666666666667)) *
                 U_NAV_u16ScalingMMPerKm(from.y) / 1024;
  return POINT{static_cast<S32>(from.x + ((static_cast<std::int64_t>(U_NAV_nIntSin(heading)) * d) >> 16)),
               static_cast<S32>(from.y + ((static_cast<std::int64_t>(U_NAV_nIntCos(heading)) * d) >> 16))};
}

// A full pool of 150 targets at every latitude the plane holds (both
// hemispheres, across the date line, 0.1 to 40 nm away) against the
// floating-point distance: CPA within the scale table's tolerance (0.2 % and
// 0.001 nm up to 600 nm, 10 % for the few meeting points thousands of miles
// away); after one target moved, after the own ship moved, and with a value
// written over in between.
TEST_F(AisCollision, AFullPoolAgreesWithTheFloatingPointDistanceWithinTheTable) {
  struct Place {
    double lat, lon;
  };
  const Place places[] = {{0.0, 0.0}, {12.5, 179.95}, {-33.9, 18.4}, {45.0, -10.0}, {60.2, 24.9}, {-71.0, -60.0},
                          {78.5, 15.0}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.lat);
    ais_InitStruct(T_NMEA_pAisPool());
    own(30.0, 12.0, place.lat, place.lon);
    const double cosLat = std::cos(place.lat * M_PI / 180.0);
    for (ULONG i = 0; i < AIS_MAX_TARGETS; ++i) {
      const double range = 0.1 + 40.0 * static_cast<double>((i * 37) % 101) / 100.0;
      const double angle = static_cast<double>(i) * 2.4;
      aisTargetINFO t{};
      t.validTarget = TRUE;
      t.MMSI = 1000 + i;
      t.Latitude = place.lat + range * std::cos(angle) / 60.0;
      double lon = place.lon + range * std::sin(angle) / (60.0 * cosLat);
      if (lon > 180.0) lon -= 360.0;
      t.Longitude = lon;
      t.Sog = static_cast<double>(i % 23);
      t.Cog = static_cast<double>((i * 53) % 360);
      ASSERT_EQ(ais_InsertTarget(T_NMEA_pAisPool(), &t, 0), AIS_OK);
    }
    const auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      S32 ownY = 0, ownX = 0;
      float sog = 0.f, heading = 0.f;
      H_DATABASE_bFetchS32(FOURCC("ILAT"), &ownY, nullptr, nullptr);
      H_DATABASE_bFetchS32(FOURCC("ILON"), &ownX, nullptr, nullptr);
      H_DATABASE_bFetchFloat(FOURCC("ISOG"), &sog, nullptr, nullptr);
      H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, nullptr, nullptr);
      const POINT ownPt{ownX, ownY};
      const double knots = static_cast<float>(dConvertFromInternal(sog, D_SPEED, U_KNOTS));
      const S32 hO = static_cast<S32>(std::lround(std::fmod(heading, 360.0)));
      int approaching = 0, far = 0;
      for (UINT i = 0; i < T_NMEA_u32GetAisNumOfTargets(); ++i) {
        const aisTargetINFO& t = T_NMEA_pAisPool()->TargetStruct[i].aisInfo;
        const POSITION p{t.Latitude, t.Longitude};
        POINT tp{};
        ASSERT_EQ(nv_DegrToMeter(&p, &tp), NV_OK);
        double want = 0.0;
        if (t.TCPA > 0.0) {
          ++approaching;
          const POINT a = moved(ownPt, t.TCPA, knots, hO);
          const POINT b = moved(tp, t.TCPA, t.Sog, static_cast<S32>(std::lround(std::fmod(t.Cog, 360.0))));
          // A meeting point beyond the plane: the present distance stands.
          if (!reference_distance_nm(a, b, &want)) {
            ASSERT_TRUE(reference_distance_nm(ownPt, tp, &want));
          }
        } else {
          ASSERT_TRUE(reference_distance_nm(ownPt, tp, &want));
        }
        // Lines that cross much of the globe (closest approaches days away
        // on nearly parallel courses) drift further from the conversions.
        const double tolerance = want <= 600.0 ? 0.002 * want + 0.001 : 0.1 * want;
        EXPECT_NEAR(t.CPA, want, tolerance) << "MMSI " << t.MMSI;
        far += want > 600.0;
      }
      EXPECT_GT(approaching, 20);
      EXPECT_LT(far, 20);
    };
    recompute();
    check("first");
    // One target moves, another has its value written over: the same values
    // as a fresh computation.
    aisTargetINFO& moving = T_NMEA_pAisPool()->TargetStruct[75].aisInfo;
    moving.Latitude += 0.01;
    const double before = T_NMEA_pAisPool()->TargetStruct[20].aisInfo.CPA;
    T_NMEA_pAisPool()->TargetStruct[20].aisInfo.CPA = 999.0;
    recompute();
    check("one target moved");
    EXPECT_EQ(T_NMEA_pAisPool()->TargetStruct[20].aisInfo.CPA, before);
    // The own ship moves: every value follows.
    own(200.0, 7.0, place.lat + 0.02, place.lon);
    recompute();
    check("own ship moved");
  }
}

}  // namespace

// The Mercator-metre math against the host's geodesy programs: PROJ's cct
// (the same sphere and latitude factor written as a pipeline) for the
// conversions, GeographicLib's RhumbSolve (WGS-84) for the bearing and
// distance sequence every part of the unit uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "navdata/nv_math.h"
#include "oracle.h"

namespace {

using navdata_test::run_program;
using navdata_test::split_lines;

TEST(NvOracle, ForwardConversionAgreesWithProjWithinOneMetre) {
  NAVDATA_REQUIRE_PROGRAM("cct", "proj-bin");
  std::vector<POSITION> grid;
  // Up to 79.89°, within the plane the unit moves its own points in.
  for (double lat = -79.89; lat <= 79.89 + 1e-9; lat += 79.89 / 20) {
    for (double lon = -180.0; lon <= 180.0 + 1e-9; lon += 7.5) grid.push_back({lat, lon});
  }
  std::string input;
  char line[96];
  for (const POSITION& p : grid) {
    std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", p.lon, p.lat);  // longitude first; height and time 0
    input += line;
  }
  const auto out = run_program({"cct", "-d", "4", "+proj=pipeline", "+step", "+proj=geoc", "+a=6378388",
                                "+es=0.0067188444694", "+step", "+proj=merc", "+R=6378388"},
                               input);
  ASSERT_TRUE(out.has_value()) << "cct did not run";
  const auto rows = split_lines(*out);
  ASSERT_EQ(rows.size(), grid.size());
  for (size_t i = 0; i < grid.size(); ++i) {
    ASSERT_GE(rows[i].size(), 2u) << i;
    const double x = std::stod(rows[i][0]);
    const double y = std::stod(rows[i][1]);
    POINT pt{};
    ASSERT_EQ(nv_DegrToMeter(&grid[i], &pt), NV_OK);
    EXPECT_NEAR(pt.x, x, 1.0) << grid[i].lat << "," << grid[i].lon;
    EXPECT_NEAR(pt.y, y, 1.0) << grid[i].lat << "," << grid[i].lon;
    POSITION back{};
    ASSERT_EQ(nv_MeterToDegr(&pt, &back), NV_OK) << grid[i].lat << "," << grid[i].lon;
    EXPECT_NEAR(back.lat, grid[i].lat, 1e-5);
    EXPECT_NEAR(back.lon, grid[i].lon, 1e-5);
  }
}

TEST(NvOracle, BearingAndDistanceSequenceAgreesWithRhumbSolve) {
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  struct Pair {
    POSITION a, b;
  };
  std::vector<Pair> pairs = {
      {{10.0, 179.0}, {11.0, -179.5}},    // east across the 180° meridian
      {{-20.0, -179.8}, {-21.5, 178.9}},  // west across it
      {{45.0, 10.0}, {45.0, 12.0}},       // due east: the longitude formula
      {{60.0, -5.0}, {60.05, -9.0}},      // near west
      {{0.0, 0.0}, {3.0, 0.0}},           // due north
  };
  std::mt19937 rng(20261212);
  std::uniform_real_distribution<double> lat(-70.0, 70.0);
  std::uniform_real_distribution<double> lon(-180.0, 180.0);
  std::uniform_real_distribution<double> step(-3.0, 3.0);
  while (pairs.size() < 200) {
    const POSITION a{lat(rng), lon(rng)};
    const double dlat = step(rng);
    const double dlon = step(rng);
    if (std::fabs(dlat) < 0.3 && std::fabs(dlon) < 0.3) continue;  // keep metre rounding out of the bearing
    pairs.push_back({a, {a.lat + dlat, nv_Coangle(a.lon + dlon)}});
  }
  std::string input;
  char line[128];
  for (const Pair& p : pairs) {
    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", p.a.lat, p.a.lon, p.b.lat, p.b.lon);
    input += line;
  }
  const auto out = run_program({"RhumbSolve", "-i", "-p", "6"}, input);
  ASSERT_TRUE(out.has_value()) << "RhumbSolve did not run";
  const auto rows = split_lines(*out);
  ASSERT_EQ(rows.size(), pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    ASSERT_GE(rows[i].size(), 2u) << i;
    const double azimuth = nv_RoundTo360(std::stod(rows[i][0]));
    const double metres = std::stod(rows[i][1]);
    // The unit's sequence: bearing in the plane, both points back to degrees,
    // the rhumb distance along that bearing.
    POINT p{};
    POINT q{};
    ASSERT_EQ(nv_DegrToMeter(&pairs[i].a, &p), NV_OK);
    ASSERT_EQ(nv_DegrToMeter(&pairs[i].b, &q), NV_OK);
    double bearing = 0.0;
    ASSERT_EQ(nv_RouteAngle(&p, &q, &bearing), NV_OK);
    POSITION pd{};
    POSITION qd{};
    ASSERT_EQ(nv_MeterToDegr(&p, &pd), NV_OK);
    ASSERT_EQ(nv_MeterToDegr(&q, &qd), NV_OK);
    double nm = 0.0;
    ASSERT_EQ(nv_CalcDistance(&pd, &qd, bearing, &nm), NV_OK);
    const std::string where = std::to_string(pairs[i].a.lat) + "," + std::to_string(pairs[i].a.lon) + " -> " +
                              std::to_string(pairs[i].b.lat) + "," + std::to_string(pairs[i].b.lon);
    EXPECT_LT(std::fabs(nv_Coangle(bearing - azimuth)), 0.01) << where << ": " << bearing << " vs " << azimuth;
    EXPECT_NEAR(nm * 1852.0, metres, metres * 0.01) << where;
  }
}

}  // namespace

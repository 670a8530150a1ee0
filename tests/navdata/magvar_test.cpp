// Magnetic variation on WMM2020: the generated tables, the clamping of the
// date to the model's five years, the poles, and the geomagnetism package's
// own computation (run with node) as an oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "navdata/magvar.h"
#include "oracle.h"
#include "support/test_paths.h"

namespace {

using navdata_test::run_program;
using navdata_test::split_lines;

constexpr U32 kJan2017 = 1483228800;  // 2017-01-01 00:00 UTC
constexpr U32 kJan2020 = 1577836800;  // 2020-01-01 00:00 UTC
constexpr U32 kJun2025 = 1748736000;  // 2025-06-01 00:00 UTC
constexpr U32 kJan2030 = 1893456000;  // 2030-01-01 00:00 UTC

TEST(MagVar, TablesHoldSinglePrecisionCoefficientsTimesSchmidtFactors) {
  EXPECT_EQ(wmm2020.c[0][1], -29404.5);                          // g(1,0)
  EXPECT_EQ(wmm2020.c[1][1], static_cast<double>(-1450.7f));     // g(1,1)
  EXPECT_NEAR(wmm2020.c[1][1], -1450.7, 1e-4);
  EXPECT_EQ(wmm2020.c[1][0], 4652.89990234375);                  // h(1,1)
  EXPECT_EQ(wmm2020.c[0][2], -3750.0);                           // g(2,0) × 1.5
  EXPECT_EQ(wmm2020.c[0][3], 3409.7500610351562);                // g(3,0) × 2.5
  EXPECT_EQ(wmm2020.c[0][0], 0.0);
  // g(2,1) = 2982.0 times √3 (the factor of n = 2, m = 1: 1.5 × √(4/3)).
  EXPECT_DOUBLE_EQ(wmm2020.c[1][2], 2982.0 * 1.5 * std::sqrt(4.0 / 3.0));
  // The secular variation of g(1,0) is 6.7 nT a year.
  EXPECT_EQ(wmm2020.cd[0][1], static_cast<double>(6.7f));
}

TEST(MagVar, DatesAreClampedToTheModelsFiveYears) {
  for (const auto& [lat, lon] : {std::pair{45.0, -93.0}, std::pair{-33.9, 18.4}, std::pair{60.0, 150.0}}) {
    EXPECT_EQ(dMagneticVariation(0, lat, lon, kJan2017), dMagneticVariation(0, lat, lon, kJan2020)) << lat;
    EXPECT_EQ(dMagneticVariation(0, lat, lon, kJan2030), dMagneticVariation(0, lat, lon, kJun2025)) << lat;
    EXPECT_NE(dMagneticVariation(0, lat, lon, kJan2020), dMagneticVariation(0, lat, lon, kJun2025)) << lat;
  }
}

TEST(MagVar, PolesGiveFiniteValues) {
  for (const double lat : {90.0, -90.0, 89.9999999, -89.9999999}) {
    for (const double lon : {0.0, 45.0, -120.0}) {
      const double v = dMagneticVariation(0, lat, lon, kJan2020);
      EXPECT_TRUE(std::isfinite(v)) << lat << "," << lon;
      EXPECT_LE(std::abs(v), 180.0) << lat << "," << lon;
    }
  }
}

TEST(MagVar, AltitudeIsInKilometres) {
  // A hundred kilometres up changes the value a little, a hundred metres
  // hardly at all.
  const double ground = dMagneticVariation(0, 45.0, -93.0, kJan2020);
  EXPECT_NEAR(dMagneticVariation(0.1, 45.0, -93.0, kJan2020), ground, 0.001);
  EXPECT_GT(std::abs(dMagneticVariation(100, 45.0, -93.0, kJan2020) - ground), 0.005);
}

TEST(MagVar, AgreesWithTheGeomagnetismPackage) {
  NAVDATA_REQUIRE_PROGRAM("node", "nodejs");
  const std::string dir = TORVEX_GEOMAGNETISM_DIR;
  // Reads "latitude longitude milliseconds" lines and prints the package's
  // declination for each, on its WMM2020 model.
  const std::string script =
      "const dir = process.argv[1];"
      "const Model = require(dir + '/lib/model.js');"
      "const base = new Model(require(dir + '/data/wmm-2020.json'));"
      "const lines = require('fs').readFileSync(0, 'utf8').trim().split('\\n');"
      "const out = lines.map(l => { const [lat, lon, ms] = l.split(' ').map(Number);"
      "  return base.getTimedModel(new Date(ms), true).point([lat, lon]).decl.toFixed(10); });"
      "console.log(out.join('\\n'));";
  struct Case {
    double lat;
    double lon;
    U32 time;
  };
  std::vector<Case> cases;
  // 2020-02-01, 2021-07-01, 2022-11-15, 2024-06-01.
  const U32 times[] = {1580515200, 1625097600, 1668470400, 1717200000};
  for (double lat = -55; lat <= 55; lat += 10) {
    for (double lon = -180; lon < 180; lon += 30) {
      for (const U32 t : times) cases.push_back({lat, lon, t});
    }
  }
  std::string input;
  char line[96];
  for (const Case& c : cases) {
    std::snprintf(line, sizeof line, "%.6f %.6f %llu\n", c.lat, c.lon, static_cast<unsigned long long>(c.time) * 1000);
    input += line;
  }
  const auto out = run_program({"node", "-e", script, dir}, input);
  ASSERT_TRUE(out.has_value()) << "node did not run the package in " << dir << " (scripts/deps.sh installs it)";
  const auto rows = split_lines(*out);
  ASSERT_EQ(rows.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 1u) << i;
    const Case& c = cases[i];
    EXPECT_NEAR(dMagneticVariation(0, c.lat, c.lon, c.time), std::stod(rows[i][0]), 0.01)
        << c.lat << "," << c.lon << " at " << c.time;
  }
}

}  // namespace

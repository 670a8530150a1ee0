// Follow the contour: the path object's geometry (headings, great-circle
// steps, offsetting, knots, crossings, resampling) as tables of exact cases,
// and the object over a real contour follower on charts of our chart writer:
// collecting both ways, rings, thinning, the walk budgets, the path and its
// options. Two oracles: shapely measures the highlight contours of a circle,
// GeographicLib's GeodSolve the great-circle steps.
//
// The charts hold their contours in one tile of level 12 near the world's
// north-west corner (about 84.7 degrees north), where the follower's single
// precision root points still resolve a few centimetres.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzChartFtc.h"
#include "tovrine/DuzContourFollower.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzViewOptions.h"
#include "tovrine/WebMercator.h"

namespace duz_chart_ftc_test {
namespace {

using namespace DuzLib;
using Tovrine::DuzChartContour;
using Tovrine::DuzChartFtc;
using Tovrine::DuzChartFtcPoint;

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2;

DuzMMPointF P(double x, double y) { return DuzMMPointF{x, y}; }

DuzChartContour Unmoved(const std::vector<DuzMMPointF>& points) {
  DuzChartContour out;
  for (const DuzMMPointF& p : points) DuzChartFtc::vAddOriginalPoint(out, p);
  return out;
}

// A contour whose points are already moved (offsetPoint given).
DuzChartContour Moved(const std::vector<DuzMMPointF>& points) {
  DuzChartContour out;
  for (const DuzMMPointF& p : points) out.append(DuzChartFtcPoint{p, p, Tovrine::KIMFTCOFFSETPOINT});
  return out;
}

double Distance(DuzMMPointF a, DuzMMPointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string Text(const DuzChartContour& c) {
  std::ostringstream s;
  for (const DuzChartFtcPoint& p : c)
    s << "(" << p.offsetPoint.x << "," << p.offsetPoint.y << " t" << p.ePointType << ") ";
  return s.str();
}

// What a function writes to standard output.
template <typename F>
std::string Printed(F f) {
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

bool HaveProgram(const std::string& name) {
  std::string out;
  return test_support::command_output("command -v " + name + " >/dev/null 2>&1 && echo yes", &out) == 0 &&
         out.find("yes") != std::string::npos;
}

bool HaveShapely() {
  std::string out;
  return test_support::command_output("/usr/bin/python3 -c 'import shapely' 2>/dev/null", &out) == 0;
}

// GeodSolve's inverse distances on the sphere of 6371000 m, one per row
// "lat1 lon1 lat2 lon2"; empty when it could not run.
std::vector<double> GeodSolveDistances(const std::vector<std::vector<double>>& rows) {
  duz_test::ChartFolder folder;
  const std::string in = folder.file("pairs.txt");
  {
    std::ofstream f(in);
    f.precision(17);
    for (const auto& r : rows) f << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << '\n';
  }
  std::string out;
  if (test_support::command_output("GeodSolve -i -e 6371000 0 -p 9 < '" + in + "'", &out) != 0) return {};
  std::vector<double> distances;
  std::istringstream lines(out);
  double azi1 = 0;
  double azi2 = 0;
  double s12 = 0;
  while (lines >> azi1 >> azi2 >> s12) distances.push_back(s12);
  return distances;
}

// ---- Headings, signs, sideways points ------------------------------------------------

TEST(DuzChartFtcTest, HeadingsRunCounterClockwiseFromEastInZeroToTwoPi) {
  struct Case {
    DuzMMPointF to;
    double heading;
  };
  const Case cases[] = {{P(1, 0), 0.0},          {P(0, 1), kHalfPi},      {P(-1, 0), kPi},
                        {P(0, -1), 3 * kHalfPi}, {P(1, -1), 7 * kPi / 4}, {P(0, 0), 0.0}};
  for (const Case& c : cases) EXPECT_NEAR(DuzChartFtc::dGetHeading(P(0, 0), c.to), c.heading, 1e-15) << c.to.x;

  EXPECT_EQ(DuzChartFtc::dRoundHeading(0.0), 0.0);
  EXPECT_NEAR(DuzChartFtc::dRoundHeading(-kHalfPi), 3 * kHalfPi, 1e-15);
  EXPECT_NEAR(DuzChartFtc::dRoundHeading(2 * kPi + 1.0), 1.0, 1e-14);
  EXPECT_NEAR(DuzChartFtc::dRoundHeading(-4 * kPi - 1.0), 2 * kPi - 1.0, 1e-14);

  // Later minus earlier, wrapped into [-pi, pi]; pi itself stays.
  EXPECT_NEAR(DuzChartFtc::dDeltaHeading(0.1, 6.2), 6.2 - 0.1 - 2 * kPi, 1e-15);
  EXPECT_NEAR(DuzChartFtc::dDeltaHeading(6.2, 0.1), 0.1 - 6.2 + 2 * kPi, 1e-15);
  EXPECT_EQ(DuzChartFtc::dDeltaHeading(0.0, kPi), kPi);
  EXPECT_EQ(DuzChartFtc::dDeltaHeading(kPi, 0.0), -kPi);
  EXPECT_NEAR(DuzChartFtc::dDeltaHeading(0.0, kPi + 1e-9), -kPi + 1e-9, 1e-15);

  const double values[] = {-1e-300, -0.0, 0.0, 2.0};
  const int signs[] = {-1, 1, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DuzChartFtc::s32GetSign(&values[i]), signs[i]) << values[i];

  // A positive offset along the normal (heading - pi/2) lies to the right.
  const DuzMMPointF right = DuzChartFtc::dGetOffsetPoint(P(10, 20), 0.0 - kHalfPi, 5.0);
  EXPECT_NEAR(right.x, 10.0, 1e-12);
  EXPECT_NEAR(right.y, 15.0, 1e-12);
  EXPECT_DOUBLE_EQ(DuzChartFtc::dGetDistanceBetweenPoints(P(0, 0), P(3, 4)), 5.0);
}

// ---- Great-circle steps ---------------------------------------------------------------

TEST(DuzChartFtcTest, GreatCircleIsZeroOnlyWithinAHundredMillionthOfADegree) {
  struct Case {
    double dLat;
    double dLon;
    bool zero;
  };
  const Case cases[] = {{0.0, 0.0, true},      {0.99e-8, 0.99e-8, true}, {1.01e-8, 0.0, false},
                        {0.0, 1.01e-8, false}, {0.0, 1e-6, false},       {1e-6, 0.0, false}};
  for (const Case& c : cases) {
    const double d = DuzChartFtc::dCalCulatedOffsetInMetertance(10.0, 20.0, 10.0 + c.dLat, 20.0 + c.dLon);
    EXPECT_FALSE(std::isnan(d)) << c.dLat << " " << c.dLon;
    if (c.zero) {
      EXPECT_EQ(d, 0.0) << c.dLat << " " << c.dLon;
    } else {
      EXPECT_GT(d, 0.0) << c.dLat << " " << c.dLon;
    }
  }
  // A quarter of the meridian.
  EXPECT_NEAR(DuzChartFtc::dCalCulatedOffsetInMetertance(0, 0, 90, 0), 6371000.0 * kHalfPi, 1e-6);
  EXPECT_NEAR(DuzChartFtc::dCalCulatedOffsetInMetertance(0, 0, 0, 180), 6371000.0 * kPi, 1e-6);
}

TEST(DuzChartFtcTest, CloseFixesWhoseRoundedCosinePassesOneGiveNoNaN) {
  // Find fixes of one latitude a little apart in longitude whose cosine
  // rounds above 1: acos of it unclamped would be NaN.
  const double k = 0.017453292519943295;
  int found = 0;
  for (int i = 1; i < 4000 && found < 5; ++i) {
    const double lat = i * 0.0437;
    const double dLon = 1.5e-8;
    const double phi = lat * k;
    const double c = std::sin(phi) * std::sin(phi) + std::cos(phi) * std::cos(phi) * std::cos(dLon * k);
    if (!(c > 1.0)) continue;
    ++found;
    const double d = DuzChartFtc::dCalCulatedOffsetInMetertance(lat, 3.0, lat, 3.0 + dLon);
    EXPECT_FALSE(std::isnan(d)) << lat;
    EXPECT_GE(d, 0.0) << lat;
    // The true distance is about 1.7 mm times cos(lat); the clamp gives 0.
    EXPECT_LT(d, 0.01) << lat;
  }
  EXPECT_GT(found, 0) << "no latitude rounds the cosine above 1 here";
}

TEST(DuzChartFtcTest, StepLengthsAgreeWithGeodSolveOnTheSphere) {
  if (!HaveProgram("GeodSolve")) GTEST_SKIP() << "oracle GeodSolve is missing: install geographiclib-tools";
  std::mt19937 random(124);
  std::uniform_real_distribution<double> lat(-84.0, 84.0);
  std::uniform_real_distribution<double> lon(-179.0, 179.0);
  std::uniform_real_distribution<double> length(1.0, 100.0);
  std::uniform_real_distribution<double> azimuth(0.0, 2 * kPi);
  std::vector<std::vector<double>> rows;
  const double degreesPerMetre = 1.0 / (6371000.0 * 0.017453292519943295);
  for (int i = 0; i < 400; ++i) {
    const double a = lat(random);
    const double b = lon(random);
    // Steps of 1 m and 100 m exactly among them, then lengths between.
    const double s = i == 0 ? 1.0 : i == 1 ? 100.0 : length(random);
    const double az = azimuth(random);
    rows.push_back({a, b, a + s * std::cos(az) * degreesPerMetre,
                    b + s * std::sin(az) * degreesPerMetre / std::cos(a * 0.017453292519943295)});
  }
  const std::vector<double> oracle = GeodSolveDistances(rows);
  ASSERT_EQ(oracle.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    EXPECT_NEAR(DuzChartFtc::dCalCulatedOffsetInMetertance(r[0], r[1], r[2], r[3]), oracle[i], 0.01) << i;
    EXPECT_GE(oracle[i], 0.99);
    EXPECT_LE(oracle[i], 100.01);
  }
}

// ---- Offsetting and knots -------------------------------------------------------------

TEST(DuzChartFtcTest, StraightContourMovesOnePointPerVertexAndHasNoKnots) {
  const DuzChartContour line = Unmoved({P(0, 0), P(50, 0), P(100, 0), P(150, 0), P(200, 0)});
  struct Case {
    double d;
    double y;
    std::vector<int> types;
  };
  // Eastwards: +10 is the right side (south); the first point is the moved
  // vertex, the last the moved segment end. A positive offset runs outside
  // of the straight "bend" (no turn counts as a left turn), so its middle
  // points are segment ends; a negative one gives bisector points.
  const Case cases[] = {{10.0, -10.0, {1, 2, 2, 2, 2}}, {-10.0, 10.0, {1, 1, 1, 1, 2}}};
  for (const Case& c : cases) {
    DuzChartContour out;
    DuzChartFtc::vOffsetContour(line, out, c.d);
    ASSERT_EQ(out.size(), line.size()) << Text(out);
    for (int i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].offsetPoint.x, 50.0 * i, 1e-9) << i;
      EXPECT_NEAR(out[i].offsetPoint.y, c.y, 1e-9) << i;
      EXPECT_EQ(out[i].originalPoint.x, 50.0 * i);
      EXPECT_EQ(out[i].ePointType, c.types[static_cast<std::size_t>(i)]) << i;
    }
    // Knot removal hands such a line back unchanged.
    DuzChartContour again;
    DuzChartFtc::vRemoveContourKnots(out, again, c.d, 55);
    ASSERT_EQ(again.size(), out.size());
    for (int i = 0; i < out.size(); ++i) {
      EXPECT_EQ(again[i].offsetPoint.x, out[i].offsetPoint.x);
      EXPECT_EQ(again[i].offsetPoint.y, out[i].offsetPoint.y);
      EXPECT_EQ(again[i].ePointType, out[i].ePointType);
    }
  }
}

TEST(DuzChartFtcTest, OffsetBelowOneHundredthCopiesTheContour) {
  const DuzChartContour line = Unmoved({P(0, 0), P(50, 0), P(50, 50)});
  struct Case {
    double d;
    bool copied;
  };
  const Case cases[] = {{0.0, true}, {0.0099, true}, {-0.0099, true}, {0.01, false}, {-0.01, false}, {0.0101, false}};
  for (const Case& c : cases) {
    // The copy replaces what the output held; a moved contour is appended.
    DuzChartContour out = Unmoved({P(-7, -7)});
    DuzChartFtc::vOffsetContour(line, out, c.d);
    if (c.copied) {
      ASSERT_EQ(out.size(), 3) << c.d;
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].ePointType, Tovrine::KIMFTCORIGINALPOINT);
        EXPECT_EQ(out[i].offsetPoint.x, line[i].originalPoint.x);
        EXPECT_EQ(out[i].offsetPoint.y, line[i].originalPoint.y);
      }
    } else {
      ASSERT_GE(out.size(), 2) << c.d;
      EXPECT_EQ(out[0].offsetPoint.x, -7.0) << c.d;
      EXPECT_EQ(out[1].ePointType, Tovrine::KIMFTCOFFSETORIGINALPOINT) << c.d;
    }
  }
  // Nothing in, nothing out, whatever the offset.
  DuzChartContour out = Unmoved({P(1, 1)});
  DuzChartFtc::vOffsetContour(DuzChartContour(), out, 0.0);
  EXPECT_EQ(out.size(), 1);
}

TEST(DuzChartFtcTest, TwoVerticesGiveNoMovedContour) {
  for (double d : {5.0, -5.0, 0.02}) {
    DuzChartContour out;
    DuzChartFtc::vOffsetContour(Unmoved({P(0, 0), P(100, 30)}), out, d);
    EXPECT_TRUE(out.isEmpty()) << d << " " << Text(out);
    DuzChartFtc::vOffsetContour(Unmoved({P(0, 0)}), out, d);
    EXPECT_TRUE(out.isEmpty()) << d;
  }
  // Knot removal needs three points.
  DuzChartContour out;
  DuzChartFtc::vRemoveContourKnots(Moved({P(0, 0), P(1, 0)}), out, 1.0, 20);
  EXPECT_TRUE(out.isEmpty());
}

TEST(DuzChartFtcTest, BendGetsThreePointsOutsideAndOneBisectorPointInside) {
  // East, then a left turn of 90 degrees to the north.
  const DuzChartContour bend = Unmoved({P(0, 0), P(100, 0), P(100, 100)});
  const double r = 10.0 / std::sqrt(2.0);
  struct Case {
    double d;
    std::vector<DuzMMPointF> points;
    std::vector<int> types;
  };
  const Case cases[] = {
      // Right side (outside of a left turn): round the corner at 10.
      {10.0, {P(0, -10), P(100, -10), P(100 + r, -r), P(110, 0), P(110, 100)}, {1, 2, 1, 2, 2}},
      // Left side (inside): the bisector point at 10, not the mitre.
      {-10.0, {P(0, 10), P(100 - r, r), P(90, 100)}, {1, 1, 2}},
  };
  for (const Case& c : cases) {
    DuzChartContour out;
    DuzChartFtc::vOffsetContour(bend, out, c.d);
    ASSERT_EQ(out.size(), static_cast<int>(c.points.size())) << c.d << " " << Text(out);
    for (int i = 0; i < out.size(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_NEAR(out[i].offsetPoint.x, c.points[k].x, 1e-9) << c.d << " " << i;
      EXPECT_NEAR(out[i].offsetPoint.y, c.points[k].y, 1e-9) << c.d << " " << i;
      EXPECT_EQ(out[i].ePointType, c.types[k]) << c.d << " " << i;
    }
  }
}

TEST(DuzChartFtcTest, KnotIsCutAtItsCrossing) {
  // East along y = 0, up, back west and down through the first stretch, then
  // east again: the fourth segment crosses the second at (15, 0).
  const DuzChartContour knotted = Moved({P(0, 0), P(10, 0), P(20, 0), P(20, 10), P(15, 10), P(15, -10), P(40, -10)});
  struct Case {
    double offset;
    std::vector<DuzMMPointF> points;
  };
  const Case cases[] = {
      // The turn at the crossing (-90 degrees) against a positive offset: on
      // along the crossing segment.
      {5.0, {P(0, 0), P(10, 0), P(15, 0), P(15, -10), P(40, -10)}},
      // With it: the start of the crossing segment is taken instead.
      {-5.0, {P(0, 0), P(10, 0), P(15, 0), P(15, 10), P(40, -10)}},
  };
  for (const Case& c : cases) {
    DuzChartContour out;
    DuzChartFtc::vRemoveContourKnots(knotted, out, c.offset, 35);
    ASSERT_EQ(out.size(), static_cast<int>(c.points.size())) << Text(out);
    for (int i = 0; i < out.size(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_NEAR(out[i].offsetPoint.x, c.points[k].x, 1e-9) << c.offset << " " << i;
      EXPECT_NEAR(out[i].offsetPoint.y, c.points[k].y, 1e-9) << c.offset << " " << i;
      EXPECT_EQ(out[i].ePointType, i == 2 ? Tovrine::KIMFTCKNOTPOINT : Tovrine::KIMFTCOFFSETPOINT) << i;
    }
  }
  // A range too short to reach the crossing segment leaves the knot.
  DuzChartContour out;
  DuzChartFtc::vRemoveContourKnots(knotted, out, 5.0, 2);
  EXPECT_EQ(out.size(), knotted.size()) << Text(out);
}

TEST(DuzChartFtcTest, OffsetIntoANotchLosesItsKnot) {
  // East, a step of 3 down, east again. Moved 10 to the right (south), the
  // first moved leg and the moved step cross: the moved point of the step's
  // top corner, (90, -3), lies on the wrong side and is cut away.
  const DuzChartContour notch = Unmoved({P(0, 0), P(100, 0), P(100, -3), P(200, -3)});
  DuzChartContour out;
  const std::string printed = Printed([&] { DuzChartFtc::vOffsetContour(notch, out, 10.0); });
  EXPECT_NE(printed.find("before remove knots 6, after 5"), std::string::npos) << printed;
  ASSERT_EQ(out.size(), 5) << Text(out);
  const double r = 10.0 / std::sqrt(2.0);
  // The knot point lies on the first moved leg, from (0, -10) to (100 - r, -r).
  EXPECT_EQ(out[1].ePointType, Tovrine::KIMFTCKNOTPOINT);
  const DuzMMPointF a = P(0, -10);
  const DuzMMPointF b = P(100 - r, -r);
  const double cross = (b.x - a.x) * (out[1].offsetPoint.y - a.y) - (b.y - a.y) * (out[1].offsetPoint.x - a.x);
  EXPECT_NEAR(cross / Distance(a, b), 0.0, 1e-9);
  EXPECT_GT(out[1].offsetPoint.x, 90.0);
  EXPECT_LT(out[1].offsetPoint.x, 100.0 - r);
  const std::vector<DuzMMPointF> rest = {P(0, -10), P(0, 0), P(100 - r, -3 - r), P(100, -13), P(200, -13)};
  for (int i : {0, 2, 3, 4}) {
    EXPECT_NEAR(out[i].offsetPoint.x, rest[static_cast<std::size_t>(i)].x, 1e-9) << i;
    EXPECT_NEAR(out[i].offsetPoint.y, rest[static_cast<std::size_t>(i)].y, 1e-9) << i;
  }
  for (const DuzChartFtcPoint& p : out) EXPECT_LT(p.offsetPoint.y, -5.0) << Text(out);
}

// ---- Crossings ------------------------------------------------------------------------

TEST(DuzChartFtcTest, SegmentCrossingTable) {
  struct Case {
    const char* name;
    DuzMMPointF a, b, c, d;
    bool crosses;
    bool pointWritten;
    DuzMMPointF at;
  };
  const Case cases[] = {
      {"shared end", P(0, 0), P(1, 0), P(1, 0), P(1, 1), true, true, P(1, 0)},
      {"x", P(0, 0), P(2, 2), P(0, 2), P(2, 0), true, true, P(1, 1)},
      {"t on the far end", P(0, 0), P(4, 0), P(4, -1), P(4, 3), true, true, P(4, 0)},
      {"just short", P(0, 0), P(3.999, 0), P(4, -1), P(4, 3), false, true, P(4, 0)},
      {"lines meet off the segments", P(0, 0), P(1, 0), P(5, 1), P(6, 3), false, true, P(4.5, 0)},
      {"from line vertical", P(2, -1), P(2, 5), P(0, 0), P(4, 0), true, true, P(2, 0)},
      {"parallel", P(0, 0), P(1, 0), P(0, 1), P(1, 1), false, false, P(0, 0)},
      {"opposite", P(0, 0), P(1, 0), P(1, 1), P(0, 1), false, false, P(0, 0)},
      {"same line", P(0, 0), P(2, 0), P(1, 0), P(3, 0), false, false, P(0, 0)},
  };
  for (const Case& c : cases) {
    DuzMMPointF at{-99, -99};
    const bool crosses = DuzChartFtc::bIsLineIntersect(c.a, c.b, DuzChartFtc::dGetHeading(c.a, c.b), c.c, c.d,
                                                       DuzChartFtc::dGetHeading(c.c, c.d), &at);
    EXPECT_EQ(crosses, c.crosses) << c.name;
    if (c.pointWritten) {
      EXPECT_NEAR(at.x, c.at.x, 1e-9) << c.name;
      EXPECT_NEAR(at.y, c.at.y, 1e-9) << c.name;
    } else {
      EXPECT_EQ(at.x, -99.0) << c.name;
    }
  }
}

TEST(DuzChartFtcTest, TwoVerticalSegmentsApartDoNotCross) {
  // Both headings within 1e-7 of north by their cosines, yet 1.2e-7 apart:
  // neither parallel by the heading test nor meeting anywhere.
  const double from = kHalfPi - 0.6e-7;
  const double to = kHalfPi + 0.6e-7;
  DuzMMPointF at{-99, -99};
  bool crosses = true;
  const std::string printed =
      Printed([&] { crosses = DuzChartFtc::bIsLineIntersect(P(0, 0), P(0, 10), from, P(5, 0), P(5, 10), to, &at); });
  EXPECT_FALSE(crosses);
  EXPECT_EQ(at.x, -99.0);
  EXPECT_NE(printed.find("intersect calculation wrong"), std::string::npos) << printed;
  // On one x they overlap without one crossing point: no crossing, no line.
  const std::string quiet =
      Printed([&] { crosses = DuzChartFtc::bIsLineIntersect(P(0, 0), P(0, 10), from, P(0, 5), P(0, 15), to, &at); });
  EXPECT_FALSE(crosses);
  EXPECT_EQ(quiet.find("intersect calculation wrong"), std::string::npos) << quiet;
}

// ---- Adding points and resampling -----------------------------------------------------

TEST(DuzChartFtcTest, PointsWithinTwoTenthsOfTheLastAreDropped) {
  struct Case {
    DuzMMPointF p;
    bool added;
  };
  const Case cases[] = {{P(0.2, 0.2), false},   {P(-0.2, -0.2), false},  {P(0.2, 0.2001), true},
                        {P(0.2001, 0.0), true}, {P(0.0, -0.2001), true}, {P(0.0, 0.0), false}};
  for (const Case& c : cases) {
    DuzChartContour contour;
    DuzChartFtc::vAddOffsetContourPoint(P(9, 9), P(0, 0), contour, Tovrine::KIMFTCOFFSETPOINT);
    ASSERT_EQ(contour.size(), 1);
    DuzChartFtc::vAddOffsetContourPoint(P(9, 9), c.p, contour, Tovrine::KIMFTCKNOTPOINT);
    EXPECT_EQ(contour.size(), c.added ? 2 : 1) << c.p.x << " " << c.p.y;
    if (c.added) {
      EXPECT_EQ(contour[1].originalPoint.x, 9.0);
      EXPECT_EQ(contour[1].ePointType, Tovrine::KIMFTCKNOTPOINT);
    }
  }
}

TEST(DuzChartFtcTest, ResamplingPlacesPointsEveryEightMetresUpToSixty) {
  struct Case {
    double length;
    int points;
  };
  // A straight run: points at 0, 8, 16, ...; the last input point itself is
  // not appended unless a new point lands on it.
  const Case cases[] = {{15.9, 2}, {16.0, 3}, {16.1, 3}, {100.0, 13}, {463.9, 58}, {464.0, 60}, {5000.0, 60}};
  for (const Case& c : cases) {
    DuzChartContour in = Moved({P(0, 0), P(c.length, 0)});
    DuzChartContour out;
    DuzChartFtc::vReSampleToOriginalSpacing(in, out, 8.0);
    ASSERT_EQ(out.size(), c.points) << c.length << " " << Text(out);
    EXPECT_EQ(out[0].ePointType, Tovrine::KIMFTCOFFSETPOINT);
    const int spaced = std::min<int>(static_cast<int>(out.size()), 59);
    for (int i = 1; i < spaced; ++i) {
      EXPECT_NEAR(out[i].offsetPoint.x, 8.0 * i, 1e-9) << c.length << " " << i;
      EXPECT_EQ(out[i].ePointType, Tovrine::KIMFTCSMOOTHPOINT);
    }
  }
  // Round a corner: past (16, 0) the rest of the spacing, 8 - 4, is laid off
  // on the next segment in the ratio of the distances from the last new
  // point, (8 - 4) / (|(16, 0) - (20, 30)| - 4); then every 8 again.
  DuzChartContour corner = Moved({P(0, 0), P(20, 0), P(20, 30)});
  DuzChartContour out;
  DuzChartFtc::vReSampleToOriginalSpacing(corner, out, 8.0);
  ASSERT_EQ(out.size(), 7) << Text(out);
  const double turn = 30.0 * 4.0 / (std::hypot(4.0, 30.0) - 4.0);
  const std::vector<DuzMMPointF> expected = {P(0, 0),         P(8, 0),          P(16, 0),        P(20, turn),
                                             P(20, turn + 8), P(20, turn + 16), P(20, turn + 24)};
  for (int i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(out[i].offsetPoint.x, expected[static_cast<std::size_t>(i)].x, 1e-9) << i;
    EXPECT_NEAR(out[i].offsetPoint.y, expected[static_cast<std::size_t>(i)].y, 1e-9) << i;
  }
  // The points laid on the second segment derive from its first vertex.
  EXPECT_EQ(out[3].originalPoint.x, 20.0);
  EXPECT_EQ(out[3].originalPoint.y, 0.0);
  // Empty in, nothing; one point, that point; a spacing too small to get on
  // ends without hanging.
  DuzChartContour none;
  DuzChartFtc::vReSampleToOriginalSpacing(none, out = {}, 8.0);
  EXPECT_TRUE(out.isEmpty());
  DuzChartContour one = Moved({P(3, 4)});
  DuzChartFtc::vReSampleToOriginalSpacing(one, out, 8.0);
  EXPECT_EQ(out.size(), 1);
  DuzChartContour tiny = Moved({P(0, 0), P(10, 0)});
  out.clear();
  DuzChartFtc::vReSampleToOriginalSpacing(tiny, out, 0.1);
  EXPECT_EQ(out.size(), 1);
}

TEST(DuzChartFtcTest, WithoutAFollowerNothingIsCollectedOrWalked) {
  DuzChartFtc ftc{DuzContourFollowerPtr()};
  EXPECT_EQ(ftc.dGetContourDepth(), 0.0);
  EXPECT_TRUE(ftc.m_OriginalContourLeft.isEmpty());
  EXPECT_TRUE(ftc.m_OriginalContourRight.isEmpty());
  EXPECT_EQ(ftc.m_s32FtcDirection, 1);
  EXPECT_FALSE(ftc.m_bIsRing);
  EXPECT_FALSE(ftc.m_bIsLoop);
  EXPECT_EQ(ftc.m_dRingdOffsetInMetertance, 0.0);
  ftc.vUpdateHighlightContour(10.0);
  EXPECT_TRUE(ftc.rGetHighlightContourLeft().isEmpty());
  EXPECT_TRUE(ftc.rGetHighlightContourRight().isEmpty());
  // Option 5 before any walk offsets the empty picked contour: no path.
  EXPECT_TRUE(ftc.rGetFTCContour(5, 0, 0, 10.0).isEmpty());
  EXPECT_TRUE(ftc.rGetFTCContour(1, 0, 0, 10.0).isEmpty());
  int keep = -1;
  ftc.vFindExtendPoint(10, 10, keep);
  EXPECT_EQ(keep, 0);
}

// ---- Over a contour follower ----------------------------------------------------------

constexpr double kEc = 40075016.68557849;
// The middle of tile (40, 40) of level 12, in Web Mercator metres.
const double kCx = (40.5 / 4096 - 0.5) * kEc;
const double kCy = (0.5 - 40.5 / 4096) * kEc;
// Great-circle metres (sphere of 6371000 m) per Web Mercator metre there.
const double kGround = std::cos(WebMercator::YToLat(kCy) * WebMercator::degreesToRadians) * 6371000.0 / WebMercator::er;

struct Line {
  double depthMetres;
  std::vector<DuzMMPointF> points;  // Web Mercator metres from the tile's middle
  int splitAt = 0;                  // above 0: two chains meeting at this vertex
};

std::vector<DuzMMPointF> Circle(double radius, DuzMMPointF centre) {
  std::vector<DuzMMPointF> out;
  for (int k = 0; k <= 36; ++k) {
    const double a = k % 36 * 10.0 * WebMercator::degreesToRadians;
    out.push_back(P(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)));
  }
  return out;
}

// Legs of the given ground lengths turning 90 degrees left and right in turn.
std::vector<DuzMMPointF> Zigzag(DuzMMPointF start, const std::vector<double>& groundLengths) {
  std::vector<DuzMMPointF> out{start};
  for (std::size_t i = 0; i < groundLengths.size(); ++i) {
    const double a = (i % 2 == 0 ? 45.0 : -45.0) * WebMercator::degreesToRadians;
    const double m = groundLengths[i] / kGround;
    out.push_back(P(out.back().x + m * std::cos(a), out.back().y + m * std::sin(a)));
  }
  return out;
}

class DuzChartFtcContourTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  // Writes a chart of these contours and opens it.
  void Chart(const std::vector<Line>& lines) {
    std::ostringstream py;
    py.precision(17);
    py << "import duzgen\n"
          "cx, cy = "
       << kCx << ", " << kCy << "\nlines = [";
    for (const Line& l : lines) {
      py << "(" << l.depthMetres << ", " << l.splitAt << ", [";
      for (const DuzMMPointF& p : l.points) py << "(" << p.x << ", " << p.y << "),";
      py << "]),";
    }
    const std::string name = "ftc" + std::to_string(++charted_);
    py << "]\n"
          "desc = {'name': '"
       << name
       << "', 'family': 'test', 'header': {'TileSize': 256},\n"
          "        'levels': [0, 12], 'encoding': 'Delta32', 'zorders': [{'name': 'Base', 'zorder': 0.0}],\n"
          "        'definitions': [{'name': 'contour', 'type': 5,\n"
          "                         'attributes': [{'name': 'Depth', 'flags': 'DuzDepth'}]}]}\n"
          "def geometry(split, pts):\n"
          "    c = [[cx + x, cy + y] for x, y in pts]\n"
          "    if split <= 0: return {'type': 'LineString', 'crs': 'm', 'coordinates': c}\n"
          "    return {'type': 'MultiLineString', 'crs': 'm', 'coordinates': [c[:split + 1], c[split:]]}\n"
          "desc['features'] = [{'definition': 'contour', 'values': {'Depth': d}, 'geometry': geometry(s, pts)}\n"
          "                    for d, s, pts in lines]\n"
          "duzgen.write_files(duzgen.build(desc), out)\n";
    bool ok = false;
    const std::string printed = charts_.Write(py.str(), &ok);
    ASSERT_TRUE(ok) << printed;
    chart_ = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_.file(name + ".duz"))));
    ASSERT_TRUE(chart_);
    set_ = DuzFileWithBackground::Create();
    set_->AddFile(chart_);
    assets_ = DuzRenderAssetsPtr::create(chart_->GetPresentation(), DuzSettingsPtr::create(),
                                         QImage(1, 1, QImage::Format_RGB32));
    assets_->SetViewOptions(DuzViewOptionsPtr::create());
  }

  // A follower on the contour nearest to a point given from the tile's
  // middle, searched within `radius` Web Mercator metres.
  DuzContourFollowerPtr Follower(DuzMMPointF at, double radius = 50.0) {
    const DuzLocation location = Location(at);
    return DuzContourFollower::Create(set_, assets_, 12, location, 0, radius / kEc, DuzDepthRange());
  }

  static DuzLocation Location(DuzMMPointF at) {
    return DuzLocation{WebMercator::YToLat(kCy + at.y), WebMercator::XToLon(kCx + at.x)};
  }
  static DuzMMPointF Absolute(DuzMMPointF at) { return P(kCx + at.x, kCy + at.y); }

  // The index of the listed vertex within 0.1 m of p (-1 when none).
  static int VertexOf(const std::vector<DuzMMPointF>& vertices, DuzMMPointF p) {
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      if (Distance(Absolute(vertices[i]), p) < 0.1) return static_cast<int>(i);
    }
    return -1;
  }
  static std::vector<int> VerticesOf(const std::vector<DuzMMPointF>& vertices, const DuzChartContour& c) {
    std::vector<int> out;
    for (const DuzChartFtcPoint& p : c) out.push_back(VertexOf(vertices, p.originalPoint));
    return out;
  }
  static double Ground(DuzMMPointF a, DuzMMPointF b) {
    return DuzChartFtc::dCalCulatedOffsetInMetertance(WebMercator::YToLat(a.y), WebMercator::XToLon(a.x),
                                                      WebMercator::YToLat(b.y), WebMercator::XToLon(b.x));
  }

  // Builds the object, keeping its diagnostic lines.
  std::unique_ptr<DuzChartFtc> Make(const DuzContourFollowerPtr& follower) {
    std::unique_ptr<DuzChartFtc> ftc;
    printed_ = Printed([&] { ftc = std::make_unique<DuzChartFtc>(follower); });
    return ftc;
  }

  duz_test::ChartFolder charts_;
  DuzFilePtr chart_;
  DuzFileWithBackgroundPtr set_;
  DuzRenderAssetsPtr assets_;
  std::string printed_;
  int charted_ = 0;
};

TEST_F(DuzChartFtcContourTest, ClosedContourShorterThan800mIsALoopAndARingSplitInHalves) {
  const std::vector<DuzMMPointF> ring = Circle(1000.0, P(0, 0));
  ASSERT_LT(36 * 2 * 1000.0 * std::sin(5.0 * WebMercator::degreesToRadians) * kGround, 800.0);
  Chart({{10.0, ring}});
  const DuzContourFollowerPtr follower = Follower(ring[0]);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  EXPECT_TRUE(ftc->m_bIsLoop);
  EXPECT_TRUE(ftc->m_bIsRing);
  EXPECT_NE(printed_.find("Its a ring! need split"), std::string::npos);
  EXPECT_NE(printed_.find(std::string(52, '*') + "\n"), std::string::npos);
  // Backwards: 0, 35, 34, ... 1; forwards 0, 1, ... 35. Every vertex once.
  std::vector<int> left;
  std::vector<int> right;
  for (int k = 0; k < 36; ++k) {
    left.push_back(k == 0 ? 0 : 36 - k);
    right.push_back(k);
  }
  EXPECT_EQ(VerticesOf(ring, ftc->m_OriginalContourLeft), left);
  EXPECT_EQ(VerticesOf(ring, ftc->m_OriginalContourRight), right);
  ASSERT_EQ(ftc->m_OriginalContourdOffsetInMetertanceLeft.size(), 36);
  EXPECT_EQ(ftc->m_OriginalContourdOffsetInMetertanceLeft[0], 0.0);
  double leftLength = 0.0;
  for (double d : ftc->m_OriginalContourdOffsetInMetertanceLeft) leftLength += d;
  // The ring was found at the forward walk's first step.
  ASSERT_EQ(ftc->m_OriginalContourdOffsetInMetertanceRight.size(), 36);
  EXPECT_NEAR(ftc->m_dRingdOffsetInMetertance, leftLength + ftc->m_OriginalContourdOffsetInMetertanceRight[1], 1e-9);
  // The follower is back on its start.
  EXPECT_EQ(follower->GetCurrentPoint().x, follower->m_startingPoint.x);
  EXPECT_EQ(follower->GetCurrentPoint().y, follower->m_startingPoint.y);

  // Each highlight contour is about half of the ring from the picked vertex,
  // the two going opposite ways: points are taken until their steps pass
  // half the ring length, that point included.
  ftc->vUpdateHighlightContour(0.0);
  const double half = ftc->m_dRingdOffsetInMetertance / 2;
  struct Side {
    const DuzChartContour& highlight;
    const std::vector<int>& order;
    const Tovrine::DuzChartContourdOffsetInMetertance& steps;
  };
  const Side sides[] = {{ftc->rGetHighlightContourLeft(), left, ftc->m_OriginalContourdOffsetInMetertanceLeft},
                        {ftc->rGetHighlightContourRight(), right, ftc->m_OriginalContourdOffsetInMetertanceRight}};
  for (const Side& side : sides) {
    const int n = side.highlight.size();
    ASSERT_GE(n, 18);
    ASSERT_LE(n, 21);
    ASSERT_LE(n, side.steps.size());
    EXPECT_EQ(VerticesOf(ring, side.highlight), std::vector<int>(side.order.begin(), side.order.begin() + n));
    double taken = 0.0;
    for (int i = 0; i + 1 < n; ++i) taken += side.steps[i];
    EXPECT_LE(taken, half);
    EXPECT_GT(taken + side.steps[n - 1], half);
    for (const DuzChartFtcPoint& p : side.highlight) EXPECT_EQ(p.ePointType, Tovrine::KIMFTCORIGINALPOINT);
  }

  // The depth is the follower's, in feet.
  EXPECT_EQ(ftc->dGetContourDepth(), follower->m_depth.Feet());
  follower->m_depth = DuzDepth::FromMeters(10.0);
  EXPECT_NEAR(ftc->dGetContourDepth(), 10.0 / 0.3048, 1e-6);
}

TEST_F(DuzChartFtcContourTest, HighlightContoursOfACircleLieAtTheOffsetByShapely) {
  if (!HaveShapely()) GTEST_SKIP() << "oracle shapely is missing: install python3-shapely";
  const std::vector<DuzMMPointF> ring = Circle(1000.0, P(0, 0));
  Chart({{10.0, ring}});
  const DuzContourFollowerPtr follower = Follower(ring[9]);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  ASSERT_TRUE(ftc->m_bIsRing);
  // Each highlight contour is measured from the half of the ring it moves
  // (the first 20 collected points of its side).
  std::ostringstream input;
  input.precision(17);
  std::vector<double> offsets;
  for (double d : {20.0, -20.0, 55.0, -55.0, 0.5}) {
    ftc->vUpdateHighlightContour(d);
    const DuzChartContour* sides[] = {&ftc->m_OriginalContourLeft, &ftc->m_OriginalContourRight};
    const DuzChartContour* highlights[] = {&ftc->rGetHighlightContourLeft(), &ftc->rGetHighlightContourRight()};
    for (int side = 0; side < 2; ++side) {
      ASSERT_GE(sides[side]->size(), 20);
      input << "line";
      for (int k = 0; k < 20; ++k)
        input << ' ' << (*sides[side])[k].originalPoint.x << ' ' << (*sides[side])[k].originalPoint.y;
      input << '\n';
      ASSERT_GT(highlights[side]->size(), 10) << d;
      for (const DuzChartFtcPoint& p : *highlights[side]) {
        input << p.offsetPoint.x << ' ' << p.offsetPoint.y << '\n';
        offsets.push_back(d);
      }
    }
  }
  duz_test::ChartFolder folder;
  std::ofstream(folder.file("points.txt")) << input.str();
  std::ofstream(folder.file("oracle.py")) << "import sys\nfrom shapely.geometry import LineString, Point\n"
                                             "line = None\n"
                                             "for r in open(sys.argv[1]).read().split('\\n'):\n"
                                             "    if r.startswith('line'):\n"
                                             "        v = [float(t) for t in r.split()[1:]]\n"
                                             "        line = LineString(list(zip(v[0::2], v[1::2])))\n"
                                             "    elif r.strip():\n"
                                             "        x, y = map(float, r.split())\n"
                                             "        print(repr(line.distance(Point(x, y))))\n";
  std::string out;
  ASSERT_EQ(test_support::command_output(
                "/usr/bin/python3 '" + folder.file("oracle.py") + "' '" + folder.file("points.txt") + "'", &out),
            0)
      << out;
  std::istringstream distances(out);
  std::size_t i = 0;
  double distance = 0.0;
  while (distances >> distance) {
    ASSERT_LT(i, offsets.size());
    const double d = std::fabs(offsets[i]);
    EXPECT_GE(distance, 0.99 * d) << i << " offset " << offsets[i];
    EXPECT_LE(distance, d + 0.01) << i << " offset " << offsets[i];
    ++i;
  }
  EXPECT_EQ(i, offsets.size());
}

TEST_F(DuzChartFtcContourTest, CollectedStepLengthsAgreeWithGeodSolve) {
  if (!HaveProgram("GeodSolve")) GTEST_SKIP() << "oracle GeodSolve is missing: install geographiclib-tools";
  const std::vector<double> legs = {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 1.5, 30.0, 75.0};
  const std::vector<DuzMMPointF> zigzag = Zigzag(P(-3000, 0), legs);
  Chart({{5.0, zigzag}});
  const DuzContourFollowerPtr follower = Follower(zigzag[0], 5.0);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  const DuzChartContour& right = ftc->m_OriginalContourRight;
  ASSERT_EQ(right.size(), static_cast<int>(zigzag.size())) << printed_;
  EXPECT_EQ(ftc->m_OriginalContourLeft.size(), 1);
  EXPECT_NE(printed_.find("can't find points"), std::string::npos);
  std::vector<std::vector<double>> rows;
  for (int i = 1; i < right.size(); ++i) {
    const DuzMMPointF a = right[i - 1].originalPoint;
    const DuzMMPointF b = right[i].originalPoint;
    rows.push_back(
        {WebMercator::YToLat(a.y), WebMercator::XToLon(a.x), WebMercator::YToLat(b.y), WebMercator::XToLon(b.x)});
  }
  const std::vector<double> oracle = GeodSolveDistances(rows);
  ASSERT_EQ(oracle.size(), rows.size());
  for (std::size_t i = 0; i < oracle.size(); ++i) {
    EXPECT_NEAR(ftc->m_OriginalContourdOffsetInMetertanceRight[static_cast<int>(i) + 1], oracle[i], 0.01) << i;
    EXPECT_NEAR(oracle[i], legs[i], 0.01) << i;
  }
}

TEST_F(DuzChartFtcContourTest, StraightRunsAreThinnedButNeverMoreThanFiveInARow) {
  std::vector<DuzMMPointF> straight;
  for (int i = 0; i < 20; ++i) straight.push_back(P(-2000 + 100.0 * i, 0));
  Chart({{5.0, straight}});
  const DuzContourFollowerPtr follower = Follower(straight[0], 5.0);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  EXPECT_EQ(VerticesOf(straight, ftc->m_OriginalContourRight), (std::vector<int>{0, 1, 7, 13, 19}));
  EXPECT_EQ(VerticesOf(straight, ftc->m_OriginalContourLeft), (std::vector<int>{0}));
  EXPECT_NE(printed_.find("filter point"), std::string::npos);
  // A skipped vertex's length is not lost: the accepted step spans it.
  ASSERT_EQ(ftc->m_OriginalContourdOffsetInMetertanceRight.size(), 5);
  EXPECT_NEAR(ftc->m_OriginalContourdOffsetInMetertanceRight[2], 600.0 * kGround, 0.01);
  EXPECT_FALSE(ftc->m_bIsLoop);
  EXPECT_FALSE(ftc->m_bIsRing);

  // The path thins the same way; offset 0 copies, resampled every 8.
  const DuzChartContour& path = ftc->rGetFTCContour(1, 0, 0, 0.0);
  EXPECT_EQ(VerticesOf(straight, ftc->m_PickedFTCContour), (std::vector<int>{0, 1, 7, 13, 19}));
  ASSERT_EQ(path.size(), 60);
  for (int i = 1; i < 59; ++i) EXPECT_NEAR(Distance(path[i - 1].offsetPoint, path[i].offsetPoint), 8.0, 1e-6);
  // That walk ran into the contour's end; the walk back is a walk of its own.
  EXPECT_FALSE(follower->m_found);
  ftc->rGetFTCContour(2, 0, 0, 0.0);
  EXPECT_EQ(VerticesOf(straight, ftc->m_PickedFTCContour), (std::vector<int>{19, 18, 12, 6, 0}));
}

TEST_F(DuzChartFtcContourTest, AJunctionsRepeatedPositionIsNoStep) {
  // Westwards in two chains meeting at vertex 3: the follower hands that
  // position out twice. Taken twice, the step of no length would have the
  // heading east and put a point of the moved line on the wrong side.
  std::vector<DuzMMPointF> zigzag = Zigzag(P(0, 0), std::vector<double>(6, 20.0));
  for (DuzMMPointF& p : zigzag) p.x = -p.x;
  Chart({{5.0, zigzag, 3}});
  const DuzContourFollowerPtr follower = Follower(zigzag[0], 5.0);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  EXPECT_EQ(VerticesOf(zigzag, ftc->m_OriginalContourRight), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  for (int i = 1; i < ftc->m_OriginalContourdOffsetInMetertanceRight.size(); ++i)
    EXPECT_NEAR(ftc->m_OriginalContourdOffsetInMetertanceRight[i], 20.0, 0.01) << i;
  // Moved 10 to the right of the way west: every point north of its vertex's
  // legs, none south.
  ftc->vUpdateHighlightContour(10.0);
  const DuzChartContour& right = ftc->rGetHighlightContourRight();
  ASSERT_GE(right.size(), 7);
  for (const DuzChartFtcPoint& p : right) EXPECT_GT(p.offsetPoint.y, p.originalPoint.y + 5.0) << Text(right);
  // The path walks through it the same way.
  ftc->rGetFTCContour(1, 0, 0, 0.0);
  EXPECT_EQ(VerticesOf(zigzag, ftc->m_PickedFTCContour), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(DuzChartFtcContourTest, TurnsBelowFiveDegreesAreThinned) {
  struct Case {
    double turnDegrees;
    std::vector<int> right;
  };
  const Case cases[] = {{4.9, {0, 1, 3}}, {5.1, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    const double a = c.turnDegrees * WebMercator::degreesToRadians;
    const std::vector<DuzMMPointF> line = {P(0, 0), P(300, 0), P(300 + 300 * std::cos(a), 300 * std::sin(a)),
                                           P(300 + 300 * std::cos(a), 600)};
    Chart({{5.0, line}});
    const auto ftc = Make(Follower(line[0], 5.0));
    EXPECT_EQ(VerticesOf(line, ftc->m_OriginalContourRight), c.right) << c.turnDegrees;
  }
}

TEST_F(DuzChartFtcContourTest, EachSideStopsBefore800mAndThePathBefore450m) {
  struct Case {
    double leg;     // ground metres
    int lastRight;  // the last vertex collected forwards
  };
  // 40 legs just under and just over 800 m.
  const Case cases[] = {{799.5 / 40, 40}, {800.5 / 40, 39}};
  for (const Case& c : cases) {
    const std::vector<DuzMMPointF> zigzag = Zigzag(P(-4000, -50), std::vector<double>(45, c.leg));
    Chart({{5.0, zigzag}});
    const DuzContourFollowerPtr follower = Follower(zigzag[0], 5.0);
    ASSERT_TRUE(follower->m_found);
    const auto ftc = Make(follower);
    const DuzChartContour& right = ftc->m_OriginalContourRight;
    ASSERT_EQ(VertexOf(zigzag, right.last().originalPoint), c.lastRight) << c.leg;
    EXPECT_EQ(right.size(), c.lastRight + 1);
    double sum = 0.0;
    for (double d : ftc->m_OriginalContourdOffsetInMetertanceRight) sum += d;
    EXPECT_LE(sum, 800.0);
    EXPECT_NEAR(sum, c.lastRight * c.leg, 0.05);
    EXPECT_GT(sum + Ground(right.last().originalPoint, Absolute(zigzag[static_cast<std::size_t>(c.lastRight) + 1])),
              800.0);
    // The left walk met the contour's end at once.
    EXPECT_EQ(ftc->m_OriginalContourLeft.size(), 1);

    // The path from the start, forwards: 22 legs fit in 450 m, 23 do not.
    const DuzChartContour& path = ftc->rGetFTCContour(1, 0, 0, 12.0);
    EXPECT_EQ(ftc->m_PickedFTCContour.size(), 23);
    EXPECT_EQ(ftc->m_s32LastFtcDirection, 1);
    // The start, 22 vertices taken and the one that broke the budget.
    EXPECT_EQ(ftc->m_s32TraveldContourPoints, 24);
    // 60 points at most, 8 apart along the legs (closer across a bend).
    ASSERT_EQ(path.size(), 60);
    int even = 0;
    for (int i = 1; i < 59; ++i) {
      const double step = Distance(path[i - 1].offsetPoint, path[i].offsetPoint);
      EXPECT_LE(step, 8.0 + 1e-6) << i;
      EXPECT_GT(step, 0.2) << i;
      even += std::fabs(step - 8.0) < 1e-6 ? 1 : 0;
    }
    EXPECT_GT(even, 40);
  }
}

TEST_F(DuzChartFtcContourTest, PathOptionsTurnRestartAndExtend) {
  const std::vector<double> legs(45, 20.0);
  const std::vector<DuzMMPointF> zigzag = Zigzag(P(-4000, -50), legs);
  Chart({{5.0, zigzag}});
  const DuzContourFollowerPtr follower = Follower(zigzag[30], 5.0);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  ASSERT_EQ(VertexOf(zigzag, follower->GetCurrentPoint()), 30);

  // Option 5 before any walk: nothing picked, no path.
  EXPECT_TRUE(ftc->rGetFTCContour(5, 0, 0, 10.0).isEmpty());

  // Backwards from 30.
  ftc->rGetFTCContour(2, 0, 0, 0.0);
  EXPECT_EQ(ftc->m_s32FtcDirection, -1);
  std::vector<int> back = VerticesOf(zigzag, ftc->m_PickedFTCContour);
  ASSERT_GE(back.size(), 3u);
  EXPECT_EQ(back[0], 30);
  EXPECT_EQ(back[1], 29);
  EXPECT_EQ(back[2], 28);

  // Option 4 turns round at a position: from vertex 10, forwards now.
  ftc->rGetFTCContour(4, Location(zigzag[10]).lat, Location(zigzag[10]).lon, 0.0);
  EXPECT_EQ(ftc->m_s32FtcDirection, 1);
  std::vector<int> turned = VerticesOf(zigzag, ftc->m_PickedFTCContour);
  ASSERT_GE(turned.size(), 3u);
  EXPECT_EQ(turned[0], 10);
  EXPECT_EQ(turned[1], 11);
  const int lastPicked = turned.back();

  // Extension ahead of picked point 5 (vertex 15): the points after it stay
  // in front, the walk goes on from where the follower stands.
  const int kept = static_cast<int>(turned.size()) - 6;
  int keep = -1;
  ftc->vFindExtendPoint(Location(zigzag[15]).lat, Location(zigzag[15]).lon, keep);
  EXPECT_EQ(keep, kept);
  ftc->rGetFTCContour(3, Location(zigzag[15]).lat, Location(zigzag[15]).lon, 0.0);
  std::vector<int> extended = VerticesOf(zigzag, ftc->m_PickedFTCContour);
  ASSERT_GT(extended.size(), static_cast<std::size_t>(kept));
  EXPECT_EQ(extended[0], 16);
  EXPECT_EQ(extended[static_cast<std::size_t>(kept) - 1], lastPicked);
  EXPECT_GT(extended[static_cast<std::size_t>(kept)], lastPicked);

  // Past the last picked point: nothing kept, a fresh start at the
  // follower's current vertex.
  const DuzMMPointF beyond = zigzag.back();
  keep = -1;
  ftc->vFindExtendPoint(Location(beyond).lat, Location(beyond).lon, keep);
  EXPECT_EQ(keep, 0);
  const DuzMMPointF current = follower->GetCurrentPoint();
  ftc->rGetFTCContour(6, Location(beyond).lat, Location(beyond).lon, 0.0);
  ASSERT_FALSE(ftc->m_PickedFTCContour.isEmpty());
  EXPECT_EQ(ftc->m_PickedFTCContour[0].originalPoint.x, current.x);
  EXPECT_EQ(ftc->m_PickedFTCContour[0].originalPoint.y, current.y);

  // Option 5 offsets the last picked contour again: the first path point is
  // its first point moved by 10 to the right of the way it runs.
  const DuzChartContour picked = ftc->m_PickedFTCContour;
  const DuzChartContour& again = ftc->rGetFTCContour(5, 0, 0, 10.0);
  ASSERT_FALSE(again.isEmpty());
  EXPECT_EQ(ftc->m_PickedFTCContour.size(), picked.size());
  const double h = DuzChartFtc::dGetHeading(picked[0].originalPoint, picked[1].originalPoint);
  const DuzMMPointF expected = DuzChartFtc::dGetOffsetPoint(picked[0].originalPoint, h - kHalfPi, 10.0);
  EXPECT_NEAR(again[0].offsetPoint.x, expected.x, 1e-6);
  EXPECT_NEAR(again[0].offsetPoint.y, expected.y, 1e-6);

  // Turning round at a position with no contour near: the follower says so
  // and the walk takes nothing beyond its current vertex.
  ftc->rGetFTCContour(4, Location(P(0, 3000)).lat, Location(P(0, 3000)).lon, 0.0);
  EXPECT_FALSE(follower->m_found);
  EXPECT_EQ(ftc->m_PickedFTCContour.size(), 1);
}

TEST_F(DuzChartFtcContourTest, TwoVertexContourHasNoMovedHighlight) {
  const std::vector<DuzMMPointF> line = {P(0, 0), P(400, 100)};
  Chart({{5.0, line}});
  const DuzContourFollowerPtr follower = Follower(line[0], 5.0);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  EXPECT_EQ(VerticesOf(line, ftc->m_OriginalContourRight), (std::vector<int>{0, 1}));
  ftc->vUpdateHighlightContour(10.0);
  EXPECT_TRUE(ftc->rGetHighlightContourLeft().isEmpty());
  EXPECT_TRUE(ftc->rGetHighlightContourRight().isEmpty());
  // Unmoved, the highlight is the collected contour itself.
  ftc->vUpdateHighlightContour(0.0);
  EXPECT_EQ(VerticesOf(line, ftc->rGetHighlightContourRight()), (std::vector<int>{0, 1}));
  EXPECT_EQ(VerticesOf(line, ftc->rGetHighlightContourLeft()), (std::vector<int>{0}));
}

TEST_F(DuzChartFtcContourTest, PathThatClosesOnARingStopsAtItsFirstPoint) {
  const std::vector<DuzMMPointF> ring = Circle(400.0, P(0, 0));
  Chart({{10.0, ring}});
  const DuzContourFollowerPtr follower = Follower(ring[0]);
  ASSERT_TRUE(follower->m_found);
  const auto ftc = Make(follower);
  ftc->rGetFTCContour(1, 0, 0, 0.0);
  std::vector<int> all;
  for (int k = 0; k < 36; ++k) all.push_back(k);
  EXPECT_EQ(VerticesOf(ring, ftc->m_PickedFTCContour), all);
  // Backwards from the start, the other way round.
  ftc->rGetFTCContour(2, 0, 0, 0.0);
  std::vector<int> back = VerticesOf(ring, ftc->m_PickedFTCContour);
  ASSERT_EQ(back.size(), 36u);
  EXPECT_EQ(back[1], 35);
}

}  // namespace
}  // namespace duz_chart_ftc_test

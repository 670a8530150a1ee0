// Tie-point transforms: the similarity of one tie point, the three-point
// solve, their inverses, and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tovrine/Transform.h"

using DuzLib::KPoint;
using DuzLib::TiePoint;
using DuzLib::Transform;

namespace {

TEST(TransformTest, SimilarityOfOneTiePoint) {
  // The tie point sends source (512, 384) to destination (0, 0), and scale 2 stretches distances
  // from there: x = 513 lies one unit to the right and lands at (513 - 512) * 2 = 2.
  const Transform t(TiePoint(512, 384, 0, 0), 0.0, 2.0);
  const KPoint centre = t.ToDest(512, 384);
  EXPECT_EQ(centre.X, 0.0);
  EXPECT_EQ(centre.Y, 0.0);
  const KPoint right = t.ToDest(KPoint(513, 384));
  EXPECT_EQ(right.X, 2.0);
  EXPECT_EQ(right.Y, 0.0);
  const KPoint back = t.ToSource(KPoint::New(2.0, 0.0));
  EXPECT_DOUBLE_EQ(back.X, 513.0);
  EXPECT_DOUBLE_EQ(back.Y, 384.0);

  // A positive angle turns the X axis towards the Y axis: (1, 0) goes to (cos, sin) = (0, 1). The
  // cosine of the double nearest to a quarter turn is not quite zero, hence the tolerance.
  const Transform quarter(TiePoint(0, 0, 0, 0), M_PI / 2.0, 1.0);
  const KPoint turned = quarter.ToDest(1.0, 0.0);
  EXPECT_NEAR(turned.X, 0.0, 1e-15);
  EXPECT_NEAR(turned.Y, 1.0, 1e-15);
}

// Random similarities: the inverse undoes the forward map.
TEST(TransformTest, InverseUndoesForward) {
  // A fixed seed repeats the same numbers on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
  // The range goes a little past a full turn, about 6.28, both ways.
  std::uniform_real_distribution<double> angle(-7.0, 7.0);
  // The scale stays well above zero, as a zero scale would have no inverse.
  std::uniform_real_distribution<double> scale(1e-3, 1e3);
  for (int i = 0; i < 200; ++i) {
    // The order in which the arguments draw their numbers is up to the compiler. That does no
    // harm, because whatever lands in each place still makes a valid similarity.
    const Transform t(TiePoint(coordinate(random), coordinate(random), coordinate(random), coordinate(random)),
                      angle(random), scale(random));
    const KPoint p = KPoint::New(coordinate(random), coordinate(random));
    const KPoint back = t.ToSource(t.ToDest(p));
    // The smallest scale is the hardest case: doubles near 1e4 are about 2e-12 apart, and dividing
    // by 1e-3 on the way back makes that about 2e-9, well inside the tolerance.
    EXPECT_NEAR(back.X, p.X, 1e-6);
    EXPECT_NEAR(back.Y, p.Y, 1e-6);
  }
}

TEST(TransformTest, ThreeTiePoints) {
  // The coefficients can be read off the points with X = A*x + B*y + C. The origin gives C = 10
  // and 20; a step along x adds 2 to X and nothing to Y; a step along y adds 3 to Y and nothing to
  // X.
  const Transform t(KPoint(0, 0), KPoint(1, 0), KPoint(0, 1), KPoint(10, 20), KPoint(12, 20), KPoint(10, 23));
  EXPECT_DOUBLE_EQ(t.forwardParams.X.A, 2.0);
  EXPECT_DOUBLE_EQ(t.forwardParams.X.B, 0.0);
  EXPECT_DOUBLE_EQ(t.forwardParams.X.C, 10.0);
  EXPECT_DOUBLE_EQ(t.forwardParams.Y.A, 0.0);
  EXPECT_DOUBLE_EQ(t.forwardParams.Y.B, 3.0);
  EXPECT_DOUBLE_EQ(t.forwardParams.Y.C, 20.0);
  // Backwards, (12 - 10) / 2 = 1 and (23 - 20) / 3 = 1.
  const KPoint back = t.ToSource(KPoint(12, 23));
  EXPECT_DOUBLE_EQ(back.X, 1.0);
  EXPECT_DOUBLE_EQ(back.Y, 1.0);

  // Each branch of the solve: general position, points 1 and 3 on one
  // vertical or on one horizontal line (in the sources, and in the
  // destinations for the inverse).
  const auto affine = [](double x, double y) { return KPoint::New(0.5 * x - 1.5 * y + 7.0, 2.0 * x + 0.25 * y - 3.0); };
  // Each output depends on one input, so equal y stays equal: y = 3 gives -8 for points 1 and 3,
  // and the inverse meets the horizontal case too. Under `affine` the same points end at different
  // heights.
  const auto shear = [](double x, double y) { return KPoint::New(2.0 * x + 7.0, -3.0 * y + 1.0); };
  // The lambdas capture nothing, which lets them convert to the plain function pointer `map`. The
  // three points of a case must not lie on one line, or they would not fix a transform.
  const struct {
    const char* what;
    KPoint p1, p2, p3;
    KPoint (*map)(double, double);
  } cases[] = {
      {"general", KPoint(1, 2), KPoint(4, -1), KPoint(-3, 5), affine},
      {"x1 == x3", KPoint(2, 1), KPoint(5, 4), KPoint(2, -6), affine},
      {"y1 == y3", KPoint(1, 3), KPoint(-2, 7), KPoint(6, 3), affine},
      {"y1 == y3 both ways", KPoint(1, 3), KPoint(-2, 7), KPoint(6, 3), shear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Transform h(c.p1, c.p2, c.p3, c.map(c.p1.X, c.p1.Y), c.map(c.p2.X, c.p2.Y), c.map(c.p3.X, c.p3.Y));
    // A point outside the tie points tests the solved coefficients themselves. `affine` sends it
    // to (42, 12), `shear` to (27, 61).
    const KPoint mapped = h.ToDest(10.0, -20.0);
    const KPoint expected = c.map(10.0, -20.0);
    EXPECT_NEAR(mapped.X, expected.X, 1e-9);
    EXPECT_NEAR(mapped.Y, expected.Y, 1e-9);
    const KPoint inverse = h.ToSource(expected);
    EXPECT_NEAR(inverse.X, 10.0, 1e-9);
    EXPECT_NEAR(inverse.Y, -20.0, 1e-9);
  }
}

TEST(TransformTest, RootTransformIsTheFramesPixelToRoot) {
  const Transform t = Transform::RootTransform(1024, 768, 0.0, 0.0, 0.0, 1.0);
  const KPoint centre = t.ToDest(512, 384);
  EXPECT_DOUBLE_EQ(centre.X, 0.5);
  EXPECT_DOUBLE_EQ(centre.Y, 0.5);
  // The right edge is 512 pixels from the centre. At scale 1 that is 512 metres, here divided by
  // the equator's length to give a share of the world's width. The lower edge adds to Y in the
  // same way, so Y grows downwards.
  EXPECT_DOUBLE_EQ(t.ToDest(1024, 384).X, 0.5 + 512.0 / 40075016.68557849);
  EXPECT_DOUBLE_EQ(t.ToDest(512, 768).Y, 0.5 + 384.0 / 40075016.68557849);
}

TEST(TransformTest, TextForms) {
  EXPECT_EQ(KPoint::New(1.0, 2.5).ToString(), QStringLiteral("(1, 2.5)"));
  EXPECT_EQ(KPoint::New(-0.125, 1e20).ToString(), QStringLiteral("(-0.125, 1e+20)"));
  EXPECT_EQ(TiePoint(1, 2, 3, 4).ToString(), QStringLiteral("[(1, 2), (3, 4)]"));
  EXPECT_EQ(TiePoint::New(KPoint(1, 2), KPoint(3, 4)).ToString(), QStringLiteral("[(1, 2), (3, 4)]"));
  const QPointF q = KPoint::New(1.5, -2.0).ToQPointF();
  EXPECT_EQ(q, QPointF(1.5, -2.0));
  const DuzLib::DuzVertex v = KPoint::New(1.5, -2.0).ToDuzVertex();
  EXPECT_TRUE(v.Equals(1.5, -2.0));
}

}  // namespace

// The overlap checkers that declutter drawn texts: touching and overlapping
// rectangles, the one-per-tile and one-per-frame texts of the unrotated
// checker, the bounding box of the rotated one (in single precision), and
// what Clear forgets.
#include <gtest/gtest.h>

#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <string>

#include "tovrine/DuzFrame.h"
#include "tovrine/DuzTextPlotInterface.h"

using namespace DuzLib;

namespace {

// An unrotated checker that remembers no texts, and a rotated one whose box
// holds every rectangle of these tests: both judge by overlap alone.
DuzOverlapCheckCallbackPtr OverlapOnlyUnrotated() {
  // A new unrotated checker has its frame scope on, which refuses a repeated text wherever it
  // lies. Both scopes are switched off here so that a verdict can only come from the rectangles.
  auto checker = QSharedPointer<DuzFrame::RectangleOverlapChecker>::create();
  checker->m_onePerTile = false;
  checker->m_onePerFrame = false;
  return checker;
}

// The box runs from -1000 to 1000 both ways, while the rectangles the shared tests use stay
// between 0 and 105. Containment, which this checker also demands, therefore never decides a
// verdict in them.
DuzOverlapCheckCallbackPtr OverlapOnlyRotated() {
  return QSharedPointer<DuzFrame::RotatedRectangleOverlapChecker>::create(QRectF(-1000, -1000, 2000, 2000));
}

// The table holds makers, not checkers, so every case can start from an empty one. The name only
// goes into the trace of a failure.
const struct {
  const char* name;
  std::function<DuzOverlapCheckCallbackPtr()> make;
} kCheckers[] = {{"unrotated", OverlapOnlyUnrotated}, {"rotated", OverlapOnlyRotated}};

TEST(DuzOverlapCheckers, TouchingIsAdmittedAndAnyOverlapRefused) {
  const QRectF taken(10, 10, 20, 20);  // x 10..30, y 10..30
  const struct {
    const char* what;
    QRectF rect;
    bool admitted;
  } cases[] = {
      {"touching the right edge", QRectF(30, 15, 5, 5), true},
      {"touching the left edge", QRectF(5, 15, 5, 5), true},
      {"touching the top edge", QRectF(15, 5, 5, 5), true},
      {"touching the bottom edge", QRectF(15, 30, 5, 5), true},
      {"touching a corner", QRectF(30, 30, 5, 5), true},
      {"apart", QRectF(100, 100, 5, 5), true},
      {"empty, inside", QRectF(15, 15, 0, 5), true},
      {"over the right edge by a sliver", QRectF(29.99, 15, 5, 5), false},
      {"over a corner by one pixel", QRectF(29, 29, 5, 5), false},
      {"inside", QRectF(12, 12, 2, 2), false},
      {"covering it", QRectF(0, 0, 50, 50), false},
      {"the same", taken, false},
  };
  // Edges are exclusive: x 30..35 beside 10..30 shares no area and is admitted, while a start at
  // 29.99 shares 0.01 and is refused. The rectangle of width 0 lies inside the taken one but
  // covers no area, so it overlaps nothing.
  for (const auto& checker : kCheckers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(checker.name) + ": " + c.what);
      const DuzOverlapCheckCallbackPtr check = checker.make();
      ASSERT_TRUE(check->CheckAndAdd("taken", taken));
      // Check and CheckAndAdd must agree on the same rectangle. The order matters: CheckAndAdd
      // records what it admits, so a Check after it would meet its own rectangle.
      EXPECT_EQ(check->Check("other", c.rect), c.admitted);
      EXPECT_EQ(check->CheckAndAdd("other", c.rect), c.admitted);
    }
  }
}

TEST(DuzOverlapCheckers, ARefusedRectangleIsNotRecordedAndCheckAloneRecordsNothing) {
  for (const auto& checker : kCheckers) {
    SCOPED_TRACE(checker.name);
    const DuzOverlapCheckCallbackPtr check = checker.make();
    EXPECT_TRUE(check->Check("a", QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(check->CheckAndAdd("b", QRectF(0, 0, 10, 10)));  // Check left nothing behind
    // This one covers x 5..15 and collides with "b" at 0..10. The next, at 10..20, only touches
    // "b" but would share 10..15 with this one, so its admission shows that the refusal left no
    // trace.
    EXPECT_FALSE(check->CheckAndAdd("c", QRectF(5, 0, 10, 10)));
    // Had the refused rectangle been taken, this one would overlap it.
    EXPECT_TRUE(check->CheckAndAdd("d", QRectF(10, 0, 10, 10)));
    // Add gives no verdict, so its effect is shown by a later refusal: 55..56 lies within 50..60
    // on both axes.
    check->Add("e", QRectF(50, 50, 10, 10));
    EXPECT_FALSE(check->Check("f", QRectF(55, 55, 1, 1)));
  }
}

TEST(DuzOverlapCheckers, ClearForgetsTheRectangles) {
  for (const auto& checker : kCheckers) {
    SCOPED_TRACE(checker.name);
    const DuzOverlapCheckCallbackPtr check = checker.make();
    ASSERT_TRUE(check->CheckAndAdd("a", QRectF(0, 0, 10, 10)));
    ASSERT_FALSE(check->CheckAndAdd("b", QRectF(5, 5, 10, 10)));
    check->Clear();
    // The same text and rectangle as the refused call, so the only thing that changed in between
    // is Clear.
    EXPECT_TRUE(check->CheckAndAdd("b", QRectF(5, 5, 10, 10)));
  }
}

TEST(DuzRectangleOverlapChecker, StartsEmptyWithOneTextPerFrame) {
  const DuzFrame::RectangleOverlapChecker checker;
  EXPECT_TRUE(checker.m_occupied.isEmpty());
  EXPECT_EQ(checker.m_tileBoundary, QRectF(0, 0, 0, 0));
  // isNull looks only at width and height, both zero; the comparison above also pins the position
  // to the origin.
  EXPECT_TRUE(checker.m_tileBoundary.isNull());
  EXPECT_TRUE(checker.m_frameBoundary.isNull());
  EXPECT_TRUE(checker.m_tileStrings.isEmpty());
  EXPECT_TRUE(checker.m_frameStrings.isEmpty());
  EXPECT_FALSE(checker.m_onePerTile);
  EXPECT_TRUE(checker.m_onePerFrame);
}

TEST(DuzRectangleOverlapChecker, ByDefaultARepeatedTextIsRefusedAnywhereAlsoAfterClear) {
  DuzFrame::RectangleOverlapChecker checker;
  ASSERT_TRUE(checker.CheckAndAdd("Buoy 7", QRectF(0, 0, 10, 10)));
  // The place is far from the first rectangle, so only the text can cause the refusal. "Buoy 8"
  // then gets the very same place, which shows that the refused call did not occupy it.
  EXPECT_FALSE(checker.CheckAndAdd("Buoy 7", QRectF(500, 500, 10, 10)));
  EXPECT_TRUE(checker.CheckAndAdd("Buoy 8", QRectF(500, 500, 10, 10)));
  ASSERT_TRUE(checker.CheckAndAdd("", QRectF(100, 0, 10, 10)));
  EXPECT_FALSE(checker.Check("", QRectF(200, 0, 10, 10)));  // an empty text is a text like any other
  checker.Clear();
  EXPECT_TRUE(checker.m_occupied.isEmpty());
  // No rectangle is left after Clear, so this refusal and the next come from the remembered texts.
  // "Buoy 9" is admitted at the same place, which proves that the place itself was free.
  EXPECT_FALSE(checker.CheckAndAdd("Buoy 7", QRectF(0, 0, 10, 10)));
  EXPECT_FALSE(checker.CheckAndAdd("Buoy 8", QRectF(0, 0, 10, 10)));
  EXPECT_TRUE(checker.CheckAndAdd("Buoy 9", QRectF(0, 0, 10, 10)));
  EXPECT_TRUE(checker.m_tileStrings.isEmpty());  // the tile scope was off
}

TEST(DuzRectangleOverlapChecker, TheOnePerFlagsDecideWhichTextsAreRememberedAndRefused) {
  const struct {
    bool perTile, perFrame;
    bool repeatAdmitted;
    int tileStrings, frameStrings;
  } cases[] = {
      {false, false, true, 0, 0},
      {true, false, false, 1, 0},
      {false, true, false, 0, 1},
      {true, true, false, 1, 1},
  };
  // The two rectangles, x 0..10 and 20..30, are apart, so the verdict on the repeat rests on the
  // flags alone. One set flag is enough to refuse it, and each flag fills only its own set of
  // texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "per tile " << c.perTile << ", per frame " << c.perFrame);
    DuzFrame::RectangleOverlapChecker checker;
    checker.m_onePerTile = c.perTile;
    checker.m_onePerFrame = c.perFrame;
    ASSERT_TRUE(checker.CheckAndAdd("Rock", QRectF(0, 0, 10, 10)));
    EXPECT_EQ(checker.CheckAndAdd("Rock", QRectF(20, 0, 10, 10)), c.repeatAdmitted);
    EXPECT_EQ(checker.m_tileStrings.size(), c.tileStrings);
    EXPECT_EQ(checker.m_frameStrings.size(), c.frameStrings);
  }
}

TEST(DuzRectangleOverlapChecker, OnlyTextsAddedWhileAFlagWasSetAreRefused) {
  DuzFrame::RectangleOverlapChecker checker;
  // The tile scope is off from the start, so with this both are off and the first "Wreck" is
  // placed without being remembered. Setting the flags later does not make up for that: the second
  // one is admitted, and only the third is refused.
  checker.m_onePerFrame = false;
  ASSERT_TRUE(checker.CheckAndAdd("Wreck", QRectF(0, 0, 10, 10)));
  checker.m_onePerFrame = true;
  checker.m_onePerTile = true;
  EXPECT_TRUE(checker.CheckAndAdd("Wreck", QRectF(20, 0, 10, 10)));  // recorded now
  EXPECT_FALSE(checker.CheckAndAdd("Wreck", QRectF(40, 0, 10, 10)));
  // Only the tile scope on: the frame's record of the text does not count.
  checker.m_onePerFrame = false;
  // Only the tile's set is emptied; the frame's still holds "Wreck" from the second call.
  checker.m_tileStrings.clear();
  EXPECT_TRUE(checker.Check("Wreck", QRectF(60, 0, 10, 10)));
}

TEST(DuzRectangleOverlapChecker, TheBoundariesAreNotConsulted) {
  DuzFrame::RectangleOverlapChecker checker;
  checker.m_tileBoundary = QRectF(0, 0, 256, 256);
  checker.m_frameBoundary = QRectF(0, 0, 800, 480);
  // The rectangle lies wholly outside both boundaries and is still admitted. The rotated checker
  // differs here: it refuses what leaves its box.
  EXPECT_TRUE(checker.CheckAndAdd("far out", QRectF(-5000, 9000, 40, 12)));
}

TEST(DuzRotatedRectangleOverlapChecker, ARectangleMustLieInsideTheBoxWhateverTheText) {
  const QRectF box(10, 20, 100, 50);  // x 10..110, y 20..70
  const struct {
    const char* what;
    QRectF rect;
    bool admitted;
  } cases[] = {
      {"the box itself", box, true},
      {"inside", QRectF(11, 21, 98, 48), true},
      {"on the left and top edges", QRectF(10, 20, 1, 1), true},
      {"on the right and bottom edges", QRectF(109, 69, 1, 1), true},
      {"past the left edge", QRectF(9, 20, 101, 50), false},
      {"past the top edge", QRectF(10, 19, 100, 51), false},
      {"past the right edge", QRectF(10, 20, 101, 50), false},
      {"past the bottom edge", QRectF(10, 20, 100, 51), false},
      {"outside", QRectF(200, 200, 5, 5), false},
  };
  // A null text and a real one must give the same verdicts, since containment depends on the
  // rectangle alone.
  for (const QString& text : {QString(), QString("Light")}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what + (" with \"" + text.toStdString() + "\""));
      // A fresh checker for each case: the box itself is admitted first and would otherwise
      // overlap every later rectangle inside it.
      DuzFrame::RotatedRectangleOverlapChecker checker(box);
      EXPECT_EQ(checker.CheckAndAdd(text, c.rect), c.admitted);
      // The box's edges belong to it: 109 + 1 = 110 and 69 + 1 = 70 are still inside. A rectangle
      // that leaves the box is not recorded either.
      EXPECT_EQ(checker.m_occupied.size(), c.admitted ? 1 : 0);
    }
  }
}

TEST(DuzRotatedRectangleOverlapChecker, ContainmentIsTestedInSinglePrecision) {
  const QRectF box(0, 0, 100, 100);
  // One checker serves all four calls because Check records nothing; with CheckAndAdd the first
  // rectangle would block the second.
  DuzFrame::RotatedRectangleOverlapChecker checker(box);
  // Past the right edge by less than a float resolves at 100: inside.
  EXPECT_TRUE(checker.Check("a", QRectF(0, 0, 100 + 1e-9, 100)));
  // Left of the left edge by less than a float holds: at the edge.
  EXPECT_TRUE(checker.Check("a", QRectF(-1e-50, 0, 100, 100)));
  // Past it by a step a float holds (its spacing at 100 is 2^-17).
  EXPECT_FALSE(checker.Check("a", QRectF(0, 0, 100 + 1.0 / 65536, 100)));
  // Close to zero a float holds far finer steps than at 100, so this small step past the top edge
  // survives the conversion and counts as outside.
  EXPECT_FALSE(checker.Check("a", QRectF(0, -1.0 / 65536, 100, 100)));
}

TEST(DuzRotatedRectangleOverlapChecker, RepeatedTextsAreAdmittedAndEveryTextIsRecorded) {
  DuzFrame::RotatedRectangleOverlapChecker checker(QRectF(0, 0, 256, 256));
  EXPECT_TRUE(checker.m_undoChartRotation.isIdentity());
  EXPECT_TRUE(checker.CheckAndAdd("10", QRectF(0, 0, 20, 10)));
  // The same text is admitted at x 30..50, clear of the first at 0..20. This checker records texts
  // but does not refuse by them, unlike a new unrotated one.
  EXPECT_TRUE(checker.CheckAndAdd("10", QRectF(30, 0, 20, 10)));
  EXPECT_TRUE(checker.CheckAndAdd("20", QRectF(60, 0, 20, 10)));
  checker.Clear();
  EXPECT_TRUE(checker.m_occupied.isEmpty());
  EXPECT_TRUE(checker.CheckAndAdd("10", QRectF(0, 0, 20, 10)));
  const QSet<QString> both{"10", "20"};
  // "20" was added only before Clear, so finding it here shows that Clear drops the rectangles and
  // keeps both sets of texts. "10" was admitted three times and appears once, as a set holds no
  // duplicates.
  EXPECT_EQ(checker.m_tileStrings, both);
  EXPECT_EQ(checker.m_frameStrings, both);
}

}  // namespace

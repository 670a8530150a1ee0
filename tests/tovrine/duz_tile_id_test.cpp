// Tile ids: world copies and normalisation, equality, order and hashing,
// parents, children and relative ids, the transforms from an ancestor into a
// descendant, the coordinate conversions (pyproj the oracle of the metres),
// the texts, and the iteration and inclusion of tile ranges.
#include <gtest/gtest.h>

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QTransform>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/command_output.h"
#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzCoverage.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzTileId.h"

using namespace DuzLib;

namespace duz_tile_id_test {

// Prints the stored column, not the normalised one, so expected texts can tell world copies apart
// where operator== cannot.
std::string Text(const DuzTileId& id) { return id.ToString().toStdString(); }

TEST(DuzTileIdTest, DefaultIsInvalidAndRootIsLevelZero) {
  const DuzTileId none;
  EXPECT_EQ(none.GetX(), 0);
  EXPECT_EQ(none.GetY(), 0);
  EXPECT_EQ(none.GetLevel(), -1);
  EXPECT_EQ(Text(none), "(0, 0) [-1]");
  EXPECT_EQ(Text(DuzTileId::Root()), "(0, 0) [0]");
  EXPECT_EQ(Text(DuzTileId(-1, 3, 2)), "(-1, 3) [2]");
  EXPECT_EQ(DuzTileId(-1, 3, 2).ToStringNormalized().toStdString(), "(3, 3) [2]");
  // Climbing ends here: the root's parent is the invalid id, and the invalid id is its own parent,
  // so the level does not drop below -1.
  EXPECT_EQ(Text(DuzTileId::Root().Parent()), "(0, 0) [-1]");
  EXPECT_EQ(Text(none.Parent()), "(0, 0) [-1]");
}

TEST(DuzTileIdTest, NormalisedCoordinates) {
  const struct {
    int coord;
    int level;
    int expected;
  } cases[] = {
      {-1, 2, 3}, {-4, 2, 0}, {5, 2, 1}, {3, 2, 3}, {4, 2, 0}, {-5, 2, 3}, {0, 0, 0}, {-7, 0, 0}, {7, 0, 0},
      {(1 << 30) - 1, 30, (1 << 30) - 1}, {1 << 30, 30, 0}, {-1, 30, (1 << 30) - 1}, {-(1 << 30), 30, 0},
  };
  // The result is the remainder of division by 2^level, made non-negative: -5 at level 2 gives -5
  // + 8 = 3, where C++'s % would give -1. Level 0 has a single column, so 7 and -7 both give 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.coord) + " at " + std::to_string(c.level));
    EXPECT_EQ(DuzTileId::normalizedCoord(c.coord, c.level), c.expected);
    EXPECT_EQ(DuzTileId(c.coord, 0, c.level).GetX(true), c.expected);
    EXPECT_EQ(DuzTileId(c.coord, 0, c.level).GetX(false), c.coord);
  }
}

TEST(DuzTileIdTest, EqualityAcrossWorldCopies) {
  const struct {
    DuzTileId a;
    DuzTileId b;
    bool equal;
  } cases[] = {
      {{-1, 0, 1}, {1, 0, 1}, true},  {{-1, 0, 1}, {1, 0, 2}, false}, {{3, 0, 1}, {1, 0, 1}, true},
      {{1, 0, 1}, {1, 1, 1}, false},  {{0, 0, 1}, {1, 0, 1}, false},  {{-3, 2, 2}, {5, 2, 2}, true},
      {{0, 0, 0}, {-1, 0, 0}, true},  {{0, 0, -1}, {0, 0, -1}, true}, {{0, 0, -1}, {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.a) + " vs " + Text(c.b));
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    // Hash containers need equal ids to have equal hashes, and ordered ones need neither to sort
    // before the other. A hash over the stored column could part two copies of one tile.
    if (c.equal) {
      EXPECT_EQ(c.a.Hash(), c.b.Hash());
      EXPECT_EQ(qHash(c.a), qHash(c.b));
      EXPECT_FALSE(c.a < c.b);
      EXPECT_FALSE(c.b < c.a);
    } else {
      EXPECT_NE(c.a < c.b, c.b < c.a);
    }
  }
}

TEST(DuzTileIdTest, OneTileInTwoWorldCopiesIsOneKey) {
  std::map<DuzTileId, int> ordered;
  QHash<DuzTileId, int> hashed;
  std::unordered_map<DuzTileId, int> unordered;
  ordered[DuzTileId(-1, 0, 1)] = 1;
  ordered[DuzTileId(1, 0, 1)] = 2;
  hashed[DuzTileId(-1, 0, 1)] = 1;
  hashed[DuzTileId(1, 0, 1)] = 2;
  unordered[DuzTileId(-1, 0, 1)] = 1;
  unordered[DuzTileId(1, 0, 1)] = 2;
  EXPECT_EQ(ordered.size(), 1U);
  EXPECT_EQ(hashed.size(), 1);
  EXPECT_EQ(unordered.size(), 1U);
  EXPECT_EQ(ordered.at(DuzTileId(3, 0, 1)), 2);
  EXPECT_EQ(hashed.value(DuzTileId(3, 0, 1)), 2);
  // The hash is (y << 16) ^ (normalised x << 8) ^ level.
  EXPECT_EQ(DuzTileId(-1, 5, 3).Hash(), (5U << 16) ^ (7U << 8) ^ 3U);
  EXPECT_EQ(DuzTileId(1, 0, 2).Hash(), (0U << 16) ^ (1U << 8) ^ 2U);
}

TEST(DuzTileIdTest, OrderIsLevelThenNormalisedXThenY) {
  // (-1, 0, 1) stands between (0, 1, 1) and (1, 1, 1) because its column counts as 1; by its
  // stored column it would come first in its level.
  const std::vector<DuzTileId> sorted = {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {-1, 0, 1}, {1, 1, 1},
                                         {0, 0, 2}, {3, 0, 2}};
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    SCOPED_TRACE(Text(sorted[i]) + " < " + Text(sorted[i + 1]));
    EXPECT_TRUE(sorted[i] < sorted[i + 1]);
    EXPECT_FALSE(sorted[i + 1] < sorted[i]);
  }
}

TEST(DuzTileIdTest, EqualsWithAndWithoutNormalising) {
  const DuzTileId id(-1, 2, 2);
  EXPECT_TRUE(id.Equals(3, 2, 2, true));
  EXPECT_FALSE(id.Equals(3, 2, 2, false));
  EXPECT_TRUE(id.Equals(-1, 2, 2, false));
  // With the flag set both sides are reduced: the id's -1 and the argument's -5 each become 3.
  // Without it the stored columns are compared.
  EXPECT_TRUE(id.Equals(-5, 2, 2, true));
  EXPECT_FALSE(id.Equals(3, 1, 2, true));
  EXPECT_FALSE(id.Equals(3, 2, 3, true));
}

TEST(DuzTileIdTest, ParentChildAndRelativeIds) {
  // Parent normalises the column before halving: -1 at level 3 becomes 7, and 7 / 2 gives 3. The
  // result therefore lies in copy 0, whatever copy the tile was in.
  EXPECT_EQ(Text(DuzTileId(-1, 5, 3).Parent()), "(3, 2) [2]");
  // The row is halved as it stands, rounding down: -1 gives -1, not 0.
  EXPECT_EQ(Text(DuzTileId(5, -1, 3).Parent()), "(2, -1) [2]");
  EXPECT_EQ(Text(DuzTileId(1, 1, 1).Parent()), "(0, 0) [0]");
  // Child, unlike Parent, keeps the world copy: column 2 * -1 + 1 = -1, row 2 * 0 + 1 = 1.
  EXPECT_EQ(Text(DuzTileId(-1, 0, 1).Child(3)), "(-1, 1) [2]");
  const struct {
    Quadrant q;
    const char* child;
  } children[] = {{DuzQuandrant_TopLeft, "(2, 4) [2]"},
                  {DuzQuandrant_TopRight, "(3, 4) [2]"},
                  {DuzQuandrant_BottomLeft, "(2, 5) [2]"},
                  {DuzQuandrant_BottomRight, "(3, 5) [2]"}};
  for (const auto& c : children) {
    const DuzTileId child = DuzTileId(1, 2, 1).Child(c.q);
    EXPECT_EQ(Text(child), c.child);
    EXPECT_EQ(child.Parent(), DuzTileId(1, 2, 1));
  }
  // RelativeTileId drops that many levels from the top and gives the tile's position inside the
  // ancestor that then acts as root. For 1 the ancestor is (1, 0, 1), whose tiles at level 3 start
  // at column 4, row 0: 5 - 4 = 1 and 3 - 0 = 3, at level 3 - 1 = 2.
  EXPECT_EQ(Text(*DuzTileId(5, 3, 3).RelativeTileId(1)), "(1, 3) [2]");
  EXPECT_EQ(Text(*DuzTileId(5, 3, 3).RelativeTileId(3)), "(0, 0) [0]");
  EXPECT_EQ(Text(*DuzTileId(5, 3, 3).RelativeTileId(0)), "(5, 3) [3]");
  EXPECT_EQ(duz_test::ThrownBy([] { DuzTileId(5, 3, 3).RelativeTileId(4); }), "Invalid level adjustment");
}

TEST(DuzTileIdTest, RootQuadrant) {
  const struct {
    DuzTileId id;
    Quadrant q;
  } cases[] = {{{5, 3, 3}, 1}, {{0, 0, 1}, 0}, {{1, 0, 1}, 1}, {{0, 1, 1}, 2}, {{1, 1, 1}, 3}, {{7, 7, 3}, 3},
               {{2, 6, 3}, 2}};
  // The quadrant is that of the ancestor at level 1: (5, 3, 3) shifted by 2 is (1, 0), quadrant 1;
  // (2, 6, 3) is (0, 1), quadrant 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.id));
    EXPECT_EQ(c.id.GetRootQuadrant(), c.q);
  }
  EXPECT_EQ(duz_test::ThrownBy([] { DuzTileId::Root().GetRootQuadrant(); }), "Cannot find quadrant of root tile");
  EXPECT_EQ(duz_test::ThrownBy([] { DuzTileId().GetRootQuadrant(); }), "Cannot find quadrant of root tile");
}

TEST(DuzTileIdTest, IsChild) {
  const DuzTileId tile(1, 0, 1);
  // The argument is the descendant, and a tile counts as its own child. Columns are normalised
  // before shifting: (-5, 1, 2) has column 3, and 3 >> 1 = 1 with row 1 >> 1 = 0 is this tile.
  EXPECT_TRUE(tile.isChild(tile));
  EXPECT_TRUE(tile.isChild(DuzTileId(-1, 0, 1)));
  EXPECT_TRUE(tile.isChild(DuzTileId(3, 1, 2)));
  EXPECT_TRUE(tile.isChild(DuzTileId(-5, 1, 2)));
  EXPECT_TRUE(tile.isChild(DuzTileId(7, 3, 3)));
  EXPECT_FALSE(tile.isChild(DuzTileId(1, 1, 2)));
  EXPECT_FALSE(tile.isChild(DuzTileId(3, 2, 2)));
  EXPECT_FALSE(tile.isChild(tile.Parent()));
  EXPECT_TRUE(DuzTileId::Root().isChild(DuzTileId(-9, 1, 4)));
}

// Where the transform sends a point, as a pair of doubles.
std::pair<double, double> Sent(const QTransform& t, double x, double y) {
  const QPointF p = t.map(QPointF(x, y));
  return {p.x(), p.y()};
}

TEST(DuzTileIdTest, TransformIntoDescendants) {
  const DuzTileId from(1, 0, 1);
  for (const auto& [a, b] : {std::pair{DuzTileId(1, 0, 1), DuzTileId(2, 1, 2)},
                             std::pair{DuzTileId(-1, 0, 1), DuzTileId(-2, 1, 2)},
                             std::pair{DuzTileId(1, 0, 1), DuzTileId(-2, 1, 2)}}) {
    SCOPED_TRACE(Text(a) + " -> " + Text(b));
    const QTransform t = a.GetTransform(b);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{1.0, 1.0}, std::pair{0.25, 0.75}}) {
      // Unit coordinates of the ancestor become those of the descendant: scale by 2, then subtract
      // the descendant's place among the ancestor's tiles, (2 - 2 * 1, 1 - 2 * 0) = (0, 1). The
      // inputs are exact binary fractions, so exact comparison holds.
      EXPECT_EQ(Sent(t, x, y), std::make_pair(2 * x, 2 * y - 1));
    }
    const QTransform pixels = a.GetTransform(b, 256);
    EXPECT_EQ(Sent(pixels, 256, 256), std::make_pair(512.0, 256.0));
    EXPECT_EQ(Sent(pixels, 0, 128), std::make_pair(0.0, 0.0));
  }
  // Two levels down: (1, 0, 1) -> (7, 2, 3) maps p to 4p + (4 - 7, 0 - 2).
  EXPECT_EQ(Sent(from.GetTransform(DuzTileId(7, 2, 3)), 1, 1), std::make_pair(1.0, 2.0));
  EXPECT_EQ(Sent(from.GetTransform(DuzTileId(7, 2, 3)), 0.75, 0.5), std::make_pair(0.0, 0.0));
  // A tile that is not strictly below gives the identity, be it the same tile, the parent or
  // another branch. The result does not tell a caller which of these it was.
  for (const DuzTileId& other : {from, from.Parent(), DuzTileId(0, 0, 2), DuzTileId(3, 2, 2), DuzTileId(0, 0, 1)}) {
    SCOPED_TRACE(Text(other));
    EXPECT_TRUE(from.GetTransform(other).isIdentity());
    EXPECT_TRUE(from.GetTransform(other, 256).isIdentity());
  }
}

TEST(DuzTileIdTest, CornersAndTileCoordinates) {
  EXPECT_EQ(DuzTileId(1, 1, 1).ToTile(QPointF(0.5, 0.5)), QPointF(0, 0));
  EXPECT_EQ(DuzTileId(0, 0, 1).ToTile(QPointF(0.5, 0.5)), QPointF(256, 256));
  // ToTile normalises the column, so copy -1 answers like (1, 1, 1): 0.75 * 512 - 256 = 128. The
  // corners below keep the stored column and put the same tile at -0.5.
  EXPECT_EQ(DuzTileId(-1, 1, 1).ToTile(QPointF(0.75, 0.75)), QPointF(128, 128));
  EXPECT_EQ(DuzTileId(-1, 1, 1).TopLeft(), QPointF(-0.5, 0.5));
  EXPECT_EQ(DuzTileId(-1, 1, 1).BottomRight(), QPointF(0, 1));
  EXPECT_EQ(DuzTileId(3, 1, 2).TopLeft(), QPointF(0.75, 0.25));
  EXPECT_EQ(DuzTileId(3, 1, 2).BottomRight(), QPointF(1, 0.5));
}

TEST(DuzTileIdTest, SquaredDistances) {
  const DuzTileId tile(1, 1, 2);  // x 0.25..0.5, y 0.25..0.5
  const struct {
    QPointF p;
    double d;
  } cases[] = {
      {{0.3, 0.3}, 0.0},      {{0.25, 0.5}, 0.0},       {{0.5, 0.375}, 0.0},  {{0.0, 0.375}, 0.0625},
      {{0.75, 0.375}, 0.0625}, {{0.375, 0.0}, 0.0625}, {{0.375, 1.0}, 0.25}, {{0.0, 0.0}, 0.125},
      {{0.75, 0.75}, 0.125},
  };
  // The distance goes to the nearest point of the tile's square, 0 inside and on the edges. From
  // (0.375, 1.0) only y counts, 0.5 squared = 0.25; from (0, 0) both do, 0.0625 + 0.0625 = 0.125.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x()) + "," + std::to_string(c.p.y()));
    EXPECT_DOUBLE_EQ(tile.DistanceSqr(c.p), c.d);
  }
  for (const QPointF& p : {QPointF(0, 0), QPointF(1, 1), QPointF(0.5, 0.2), QPointF(1, 0)}) {
    EXPECT_EQ(DuzTileId::Root().DistanceSqr(p), 0.0);
  }
  // A tile of world copy -1 lies left of 0.
  EXPECT_DOUBLE_EQ(DuzTileId(-1, 0, 1).DistanceSqr(QPointF(0.25, 0.25)), 0.0625);
  auto filter = QSharedPointer<test_support::TileFilterDouble>::create(QRectF(0, 0, 1, 1), 3, QPointF(0.75, 0.375));
  EXPECT_DOUBLE_EQ(tile.DistanceSqrCenter(filter), 0.0625);
  // Differences in single precision: 0.1 as a float.
  const double f = static_cast<float>(0.1);
  // Only the differences are rounded to float; squares and sum are in double. The expected value
  // is built the same way, since plain doubles would fail the exact comparison.
  EXPECT_EQ(DuzTileId::RootDistanceSqr(QPointF(0, 0), QPointF(0.1, 0.1)), 2 * f * f);
  EXPECT_DOUBLE_EQ(DuzTileId::RootDistanceSqr(QPointF(0.5, 0.25), QPointF(0.25, 0.5)), 0.125);
}

TEST(DuzTileIdTest, MetresOfTileUnits) {
  // Unit coordinates grow east and south, metres east and north, so y changes sign between the
  // two. The bound is pi * 6378137, half the equator of the web Mercator sphere.
  const DuzMMPointF nw = DuzTileId::Root().LocationToMM({0, 0});
  const DuzMMPointF se = DuzTileId::Root().LocationToMM({1, 1});
  EXPECT_DOUBLE_EQ(nw.x, -20037508.342789244);
  EXPECT_DOUBLE_EQ(nw.y, 20037508.342789244);
  EXPECT_DOUBLE_EQ(se.x, 20037508.342789244);
  EXPECT_DOUBLE_EQ(se.y, -20037508.342789244);
  const DuzMMPointF centre = DuzTileId(1, 1, 1).LocationToMM({0, 0});
  EXPECT_NEAR(centre.x, 0.0, 1e-8);
  EXPECT_NEAR(centre.y, 0.0, 1e-8);
  // A tile of world copy -1 lies a whole equator west.
  EXPECT_DOUBLE_EQ(DuzTileId(-1, 0, 0).LocationToMM({0.5, 0.5}).x, -40075016.68557849);
}

TEST(DuzTileIdTest, GeographicalCoverageIsNotAvailable) {
  std::string message;
  try {
    DuzTileId(1, 1, 1).GeographicalCoverage();
  } catch (const DuzNotImplementedException& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "Not implemented yet!");
}

bool PyprojPresent() {
  std::string out;
  return test_support::command_output("/usr/bin/python3 -c 'import pyproj' 2>/dev/null", &out) == 0;
}

// The corners of random tiles to level 20 in metres, turned into degrees by
// pyproj, land on the tile's column and the inverse Mercator of its row.
TEST(DuzTileIdTest, MetresAgreeWithPyproj) {
  if (!PyprojPresent()) GTEST_SKIP() << "oracle pyproj is missing: install the Debian package python3-pyproj";
  // A fixed seed with % instead of a distribution, whose results vary between standard libraries:
  // a failing tile comes back on the next run.
  std::mt19937 random(20260102);
  struct Corner {
    double x;  // the column of the corner at its level, fractions included
    double y;
    int level;
    DuzMMPointF mm;
  };
  std::vector<Corner> corners;
  std::ostringstream input;
  // 17 significant digits carry a double through text unchanged; the default 6 would write
  // 20037508.34 as 2.00375e+07, 8 metres off.
  input.precision(17);
  for (int i = 0; i < 400; ++i) {
    const int level = static_cast<int>(random() % 21);
    const int size = 1 << level;
    const int x = static_cast<int>(random() % static_cast<unsigned>(size));
    const int y = static_cast<int>(random() % static_cast<unsigned>(size));
    for (const auto& [ux, uy] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
      const DuzMMPointF mm = DuzTileId(x, y, level).LocationToMM({ux, uy});
      corners.push_back({x + ux, y + uy, level, mm});
      input << mm.x << ' ' << mm.y << '\n';
    }
  }
  duz_test::ChartFolder folder;
  const std::string in = folder.file("metres.txt");
  {
    // The inner block closes the file, which flushes it, before Python reads it.
    std::ofstream f(in);
    f << input.str();
  }
  std::string out;
  // always_xy puts longitude first, where EPSG:4326 itself has latitude first. The script uses
  // single quotes only, as the shell gets it inside double ones.
  const std::string script =
      "import sys\nfrom pyproj import Transformer\n"
      "t = Transformer.from_crs('EPSG:3857', 'EPSG:4326', always_xy=True)\n"
      "for line in open(sys.argv[1]):\n"
      "    x, y = map(float, line.split())\n"
      "    lon, lat = t.transform(x, y)\n"
      "    print(repr(lon), repr(lat))\n";
  ASSERT_EQ(test_support::command_output("/usr/bin/python3 -c \"" + script + "\" '" + in + "'", &out), 0);
  std::istringstream lines(out);
  for (const Corner& c : corners) {
    double lon = 0;
    double lat = 0;
    ASSERT_TRUE(lines >> lon >> lat);
    const double n = std::ldexp(1.0, c.level);
    const double expectedLon = c.x / n * 360.0 - 180.0;
    // At row 0 the argument of sinh is pi and the result 85.0511 degrees, the northern edge of the
    // square map; the middle row gives 0.
    const double expectedLat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * c.y / n))) * 180.0 / M_PI;
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " at " + std::to_string(c.level));
    EXPECT_NEAR(lon, expectedLon, 1e-9);
    EXPECT_NEAR(lat, expectedLat, 1e-9);
  }
}

// ---- Ranges --------------------------------------------------------------------------

// A range completed by the three operations it leaves to a derived filter.
class WholeRange : public DuzTileRange {
 public:
  using DuzTileRange::DuzTileRange;
  bool DateLineCrossEtoW() const override { return false; }
  bool DateLineCrossWtoE() const override { return false; }
  QPointF CenterRoot() override { return QPointF(0.5, 0.5); }
};

TEST(DuzTileRangeTest, IteratesRowByRow) {
  const WholeRange range(0, 0, 1, 1, 1);
  std::vector<std::string> seen;
  // Two ends: the invalid id that Next gives after the last tile, and the count, which stops the
  // loop if Next never gets there.
  for (DuzTileId id = range.First(); id.GetLevel() >= 0 && seen.size() < 10; id = range.Next(id)) {
    seen.push_back(Text(id));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"(0, 0) [1]", "(1, 0) [1]", "(0, 1) [1]", "(1, 1) [1]"}));
  EXPECT_EQ(Text(range.Next(range.Last())), "(0, 0) [-1]");
  EXPECT_EQ(Text(range.First()), "(0, 0) [1]");
  EXPECT_EQ(Text(range.Last()), "(1, 1) [1]");
  const WholeRange wide(2, 5, 4, 6, 3);
  EXPECT_EQ(Text(wide.Next(DuzTileId(4, 5, 3))), "(2, 6) [3]");
  // Next normalises the column it is given: -5 is 3 at level 3, so 4 follows; -4 is 4, the last
  // column of the last row, so nothing follows.
  EXPECT_EQ(Text(wide.Next(DuzTileId(-5, 5, 3))), "(4, 5) [3]");
  EXPECT_EQ(Text(wide.Next(DuzTileId(-4, 6, 3))), "(0, 0) [-1]");
}

TEST(DuzTileRangeTest, IncludesTilesAndTheirAncestorsOnly) {
  WholeRange range(2, 3, 5, 4, 3);  // columns 2..5, rows 3..4 at level 3
  EXPECT_EQ(range.MaxLevel(), 3);
  EXPECT_EQ(range.MinX(), 2);
  EXPECT_EQ(range.MaxY(), 4);
  const struct {
    DuzTileId id;
    bool included;
  } cases[] = {
      {{2, 3, 3}, true},  {{5, 4, 3}, true},   {{1, 3, 3}, false}, {{6, 3, 3}, false}, {{2, 2, 3}, false},
      {{2, 5, 3}, false}, {{-6, 3, 3}, true},  {{13, 4, 3}, true}, {{0, 1, 2}, false}, {{1, 1, 2}, true},
      {{2, 2, 2}, true},  {{3, 2, 2}, false},  {{0, 0, 1}, true},  {{1, 0, 1}, true},  {{0, 1, 1}, true},  {{0, 2, 1}, false}, {{1, 3, 2}, false},
      {{0, 0, 0}, true},  {{-1, 0, 0}, true},  {{4, 6, 4}, false}, {{5, 7, 4}, false}, {{0, 0, -1}, false},
  };
  // For a tile above level 3 the range's bounds are shifted by the level difference: at level 2
  // they are columns 1..2 and rows 1..2, so (1, 1, 2) is in and (0, 1, 2) is out. Deeper tiles are
  // refused: (4, 6, 4) is out although its parent (2, 3, 3) is in.
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.id));
    EXPECT_EQ(range.Includes(c.id), c.included);
  }
}

TEST(DuzTileRangeTest, RootColumnsAreTheColumnsShiftedByTheLevel) {
  WholeRange inside(2, 0, 5, 1, 3);
  EXPECT_EQ(inside.MinRootX(), 0);
  EXPECT_EQ(inside.MaxRootX(), 0);
  // The shift rounds down: -3 >> 3 is -1, where -3 / 8 would give 0 and lose the western copy.
  WholeRange across(-3, 0, 9, 1, 3);
  EXPECT_EQ(across.MinRootX(), -1);
  EXPECT_EQ(across.MaxRootX(), 1);
  WholeRange edge(-8, 0, 8, 0, 3);
  EXPECT_EQ(edge.MinRootX(), -1);
  EXPECT_EQ(edge.MaxRootX(), 1);
  WholeRange justIn(-1, 0, 7, 0, 3);
  EXPECT_EQ(justIn.MinRootX(), -1);
  EXPECT_EQ(justIn.MaxRootX(), 0);
}

}  // namespace duz_tile_id_test

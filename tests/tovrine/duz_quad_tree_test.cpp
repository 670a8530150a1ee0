// The file quad tree on charts of our chart writer: frame tile selection
// with its sub-tiles and shared ancestors, the internal-basemap rule, world
// copies beyond the date line, the tile lookups, the point descent and its
// bounds, node collection, the level-30 bound on a node that names itself,
// damaged nodes, the tile id order and the file source's quad-tree lookup.
#include <gtest/gtest.h>

#include <QMap>
#include <QRectF>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/duz_tile_double.h"
#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzQuadTree.h"

using namespace DuzLib;
using test_support::TileFilterDouble;

namespace duz_quad_tree_test {

// One stored tree, written into a chart of each family:
//   root (0, 0, 0): layer 1 at 100, layer 2 at 200; children A, B, none, C
//   A (0, 0, 1): layer 1 at 110, a leaf
//   B (1, 0, 1): layer 2 at 120 only, a leaf
//   C (1, 1, 1): layer 1 at 130; child D in quadrant 0
//   D (2, 2, 2): layer 1 at 140, a leaf
// `loop.duz`: root (layer 1) whose child 0 is N, and N names itself as its
// child 0. `short.duz`: a root whose child 1 lies past the payload's end.
const char* const kCharts =
    "def tree(nodes, order):\n"
    "    pos, at = {}, 0\n"
    "    for n in order:\n"
    "        pos[n] = at\n"
    "        at += 20 + 8 * len(nodes[n][1])\n"
    "    out = b''\n"
    "    for n in order:\n"
    "        kids, keys = nodes[n]\n"
    "        out += R.quad_tree_node([pos[k] if isinstance(k, str) else k for k in kids], keys)\n"
    "    return out\n"
    "T = {'root': (['A', 'B', -1, 'C'], [(1, 100), (2, 200)]), 'A': ([-1] * 4, [(1, 110)]),\n"
    "     'B': ([-1] * 4, [(2, 120)]), 'C': (['D', -1, -1, -1], [(1, 130)]), 'D': ([-1] * 4, [(1, 140)])}\n"
    "main = tree(T, ['root', 'A', 'B', 'C', 'D'])\n"
    "def chart(name, family, payload, **form):\n"
    "    c = K.Chart(segment_size=1 << 20, header_fields={'ProductFamily': family})\n"
    "    c.add(3, R.dictionary_payload(['', 'x']))\n"
    "    c.add(1, bytes(4), chain='tiles')\n"
    "    c.add(6, payload, **form)\n"
    "    save(c, name)\n"
    "chart('basemap.duz', 0, main)\n"
    "chart('card.duz', 0x00030001, main, uuid='12345678-1234-1234-1234-123456789abc')\n"
    "chart('family.duz', 0x00050000, main)\n"
    "chart('loop.duz', 0, R.quad_tree_node([28, -1, -1, -1], [(1, 1)]) + R.quad_tree_node([28, -1, -1, -1], [(1, 2)]))\n"
    "chart('short.duz', 0, R.quad_tree_node([-1, 400, -1, 28], [(1, 1)]) + R.quad_tree_node([-1] * 4, [(1, 2)]))\n"
    "c = K.Chart(segment_size=1 << 20)\n"
    "c.add(3, R.dictionary_payload(['', 'x']))\n"
    "c.add(4, bytes(32))\n"
    "save(c, 'noquad.duz')\n";

class QuadTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_.Open(kCharts);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  // The chart and its file quad tree.
  struct Chart {
    DuzFilePtr file;
    QSharedPointer<DuzQuadTree> tree;
  };
  static Chart Open(const std::string& name) {
    const DuzFilePtr file = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file(name))));
    return {file, file->GetQuadTree().dynamicCast<DuzQuadTree>()};
  }
  static QSharedPointer<TileFilterDouble> Filter(QRectF rect, int maxLevel, QPointF centre = QPointF(0.5, 0.5),
                                                 bool etow = false, bool wtoe = false) {
    return QSharedPointer<TileFilterDouble>::create(rect, maxLevel, centre, etow, wtoe);
  }
  static QSharedPointer<TileFilterDouble> World(int maxLevel) { return Filter(QRectF(0, 0, 1, 1), maxLevel); }

  static duz_test::SuiteCharts charts_;
};
duz_test::SuiteCharts QuadTree::charts_;

std::string Text(const DuzTileId& id) { return id.ToString().toStdString(); }

// (frame tile id as stored, source tile id as stored, load flag) of each frame tile, sorted.
using Row = std::tuple<std::string, std::string, bool>;
std::set<Row> Rows(const std::vector<DuzFrameTilePtr>& tiles) {
  std::set<Row> out;
  for (const auto& t : tiles) out.insert({Text(t->getFrameTileId()), Text(t->getSourceTileId()), t->loadTile()});
  return out;
}

TEST_F(QuadTree, MaximumLevelZeroGivesTheRoot) {
  const Chart chart = Open("card.duz");
  ASSERT_TRUE(chart.tree);
  // A maximum level below 0 (the filter still takes the root).
  struct BelowZero : TileFilterDouble {
    BelowZero() : TileFilterDouble(QRectF(0, 0, 1, 1), 0, QPointF(0.5, 0.5)) {}
    int MaxLevel() override { return -1; }
  };
  const std::vector<DuzTileFilterPtr> filters = {World(0), QSharedPointer<BelowZero>::create()};
  for (const auto& filter : filters) {
    const auto tiles = chart.tree->GetFrameTiles(filter, 1);
    ASSERT_EQ(tiles.size(), 1U);
    EXPECT_EQ(tiles[0]->getFrameTileId(), DuzTileId::Root());
    EXPECT_EQ(tiles[0]->getSourceTileId(), DuzTileId::Root());
    EXPECT_FALSE(tiles[0]->isSubtile());
    EXPECT_TRUE(tiles[0]->loadTile());
    EXPECT_FALSE(tiles[0]->isLeaf());
    EXPECT_EQ(tiles[0]->getOffset(), 100);
    EXPECT_EQ(tiles[0]->getOffset(2), 200);
    EXPECT_EQ(tiles[0]->layer(), 1);
    EXPECT_EQ(tiles[0]->getFile().toStrongRef(), chart.file);
    EXPECT_TRUE(tiles[0]->getAncestor());
    EXPECT_FALSE(tiles[0]->sourceTileLoaded());
    EXPECT_EQ(tiles[0]->ToString().toStdString(), "[(0, 0) [0],(0, 0) [0]]");
  }
  // A layer the root lacks, or a root the filter leaves out: nothing.
  EXPECT_TRUE(chart.tree->GetFrameTiles(World(2), 3).empty());
  EXPECT_TRUE(chart.tree->GetFrameTiles(Filter(QRectF(2, 0, 1, 1), 2), 1).empty());
}

TEST_F(QuadTree, LeafAboveTheMaximumLevelIsCutIntoSubTiles) {
  const Chart chart = Open("card.duz");
  // A's area only: its quarter at level 3 holds 4 x 4 tiles.
  const auto tiles = chart.tree->GetFrameTiles(Filter(QRectF(0, 0, 0.5, 0.5), 3, QPointF(0.1, 0.1)), 1);
  ASSERT_EQ(tiles.size(), 16U);
  std::set<std::string> frames;
  for (const auto& t : tiles) {
    frames.insert(Text(t->getFrameTileId()));
    EXPECT_EQ(t->getFrameTileId().GetLevel(), 3);
    EXPECT_EQ(t->getSourceTileId(), DuzTileId(0, 0, 1));
    EXPECT_EQ(t->getOffset(), 110);
    EXPECT_FALSE(t->loadTile());
    EXPECT_TRUE(t->isSubtile());
    EXPECT_TRUE(t->isLeaf());
    EXPECT_EQ(t->getAncestor(), tiles[0]->getAncestor());
    EXPECT_FLOAT_EQ(t->getDistanceSqr(), static_cast<float>(t->getFrameTileId().DistanceSqr(QPointF(0.1, 0.1))));
  }
  EXPECT_EQ(frames.size(), 16U);
  // Nearest first: the tile holding the centre.
  EXPECT_EQ(tiles[0]->getFrameTileId(), DuzTileId(0, 0, 3));
  for (std::size_t i = 1; i < tiles.size(); ++i) EXPECT_LE(tiles[i - 1]->getDistanceSqr(), tiles[i]->getDistanceSqr());
  // One decoded source serves all of them.
  tiles[5]->setTile(test_support::NewTileDouble());
  for (const auto& t : tiles) EXPECT_TRUE(t->sourceTileLoaded());
}

TEST_F(QuadTree, MissingQuadrantsAreDrawnFromTheParentOnTheBasemapOnly) {
  // Quadrant 1's child lacks layer 1 (load true from the parent), quadrant 2
  // has no child (load false).
  const std::set<Row> basemap = {
      {"(0, 0) [1]", "(0, 0) [1]", true},
      {"(1, 0) [1]", "(0, 0) [0]", true},
      {"(0, 1) [1]", "(0, 0) [0]", false},
      {"(1, 1) [1]", "(1, 1) [1]", true},
  };
  const std::set<Row> card = {{"(0, 0) [1]", "(0, 0) [1]", true}, {"(1, 1) [1]", "(1, 1) [1]", true}};
  const auto baseTiles = Open("basemap.duz").tree->GetFrameTiles(World(1), 1);
  EXPECT_EQ(Rows(baseTiles), basemap);
  EXPECT_EQ(Rows(Open("card.duz").tree->GetFrameTiles(World(1), 1)), card);
  // The family's low 16 bits decide.
  EXPECT_EQ(Rows(Open("family.duz").tree->GetFrameTiles(World(1), 1)), basemap);

  // The two cut from the root share one ancestor; the others have their own.
  std::map<std::string, DuzCommonAncestorPtr> ancestors;
  for (const auto& t : baseTiles) ancestors[Text(t->getFrameTileId())] = t->getAncestor();
  EXPECT_EQ(ancestors["(1, 0) [1]"], ancestors["(0, 1) [1]"]);
  EXPECT_NE(ancestors["(0, 0) [1]"], ancestors["(1, 0) [1]"]);
  EXPECT_NE(ancestors["(0, 0) [1]"], ancestors["(1, 1) [1]"]);
}

TEST_F(QuadTree, DeeperLevelsFollowTheStoredChildren) {
  // Level 2 over C's area: D is its own source; C's other quadrants have no
  // child and C is no leaf, so only the basemap cuts them from C.
  const auto filter = Filter(QRectF(0.5, 0.5, 0.5, 0.5), 2, QPointF(0.6, 0.6));
  const std::set<Row> card = {{"(2, 2) [2]", "(2, 2) [2]", true}};
  const std::set<Row> basemap = {{"(2, 2) [2]", "(2, 2) [2]", true},
                                 {"(3, 2) [2]", "(1, 1) [1]", false},
                                 {"(2, 3) [2]", "(1, 1) [1]", false},
                                 {"(3, 3) [2]", "(1, 1) [1]", false}};
  EXPECT_EQ(Rows(Open("card.duz").tree->GetFrameTiles(filter, 1)), card);
  EXPECT_EQ(Rows(Open("basemap.duz").tree->GetFrameTiles(filter, 1)), basemap);
  // Layer 2 is only at the root and B.
  const std::set<Row> layer2 = {{"(1, 0) [1]", "(1, 0) [1]", true}};
  EXPECT_EQ(Rows(Open("card.duz").tree->GetFrameTiles(World(1), 2)), layer2);
}

TEST_F(QuadTree, WorldCopiesShiftEveryIdByOneTurn) {
  const Chart chart = Open("basemap.duz");
  const auto filter = Filter(QRectF(-1, 0, 3, 1), 1, QPointF(0.25, 0.25));
  DuzTileId home = DuzTileId::Root();
  const auto native = chart.tree->GetFrameTiles(filter, 1, home);
  ASSERT_EQ(native.size(), 4U);
  for (const int turn : {-1, 1}) {
    DuzTileId root(turn, 0, 0);
    const auto copy = chart.tree->GetFrameTiles(filter, 1, root);
    std::set<Row> shifted;
    for (const auto& t : native) {
      const DuzTileId f = t->getFrameTileId();
      const DuzTileId s = t->getSourceTileId();
      shifted.insert({Text(DuzTileId(f.GetX() + turn * (1 << f.GetLevel()), f.GetY(), f.GetLevel())),
                      Text(DuzTileId(s.GetX() + turn * (1 << s.GetLevel()), s.GetY(), s.GetLevel())), t->loadTile()});
    }
    EXPECT_EQ(Rows(copy), shifted) << turn;
    for (const auto& t : copy) {
      EXPECT_FLOAT_EQ(t->getDistanceSqr(), static_cast<float>(t->getFrameTileId().DistanceSqr(QPointF(0.25, 0.25))));
      // The same tile in another world copy is not a sub-tile.
      EXPECT_EQ(t->isSubtile(), !(t->getSourceTileId().GetLevel() == 1));
    }
  }
}

TEST_F(QuadTree, OneRepeatAcrossTheDateLine) {
  const Chart chart = Open("card.duz");
  const QRectF wide(-1, 0, 3, 1);
  const struct {
    bool etow, wtoe;
    std::set<int> copies;
  } cases[] = {{false, false, {0}}, {true, false, {0, -1}}, {false, true, {0, 1}}, {true, true, {0, -1}}};
  for (const auto& c : cases) {
    const auto tiles = chart.tree->GetFrameTiles(Filter(wide, 1, QPointF(0.5, 0.5), c.etow, c.wtoe), 1, {});
    std::set<int> copies;
    for (const auto& t : tiles) copies.insert(t->getFrameTileId().GetX() >> 1);
    EXPECT_EQ(copies, c.copies);
    EXPECT_EQ(tiles.size(), 2 * c.copies.size());
    for (std::size_t i = 1; i < tiles.size(); ++i) {
      EXPECT_LE(tiles[i - 1]->getDistanceSqr(), tiles[i]->getDistanceSqr());
    }
  }
}

TEST_F(QuadTree, PointDescent) {
  const Chart chart = Open("card.duz");
  const auto path = [&](double x, double y, int layer) {
    std::vector<std::string> out;
    for (const auto& n : chart.tree->getNodesToLeaf({x, y}, layer)) out.push_back(Text(n->getTileId()));
    return out;
  };
  using V = std::vector<std::string>;
  // On the root's centre lines: left and up.
  EXPECT_EQ(path(0.5, 0.5, 1), (V{"(0, 0) [0]", "(0, 0) [1]"}));
  EXPECT_EQ(path(0.5000001, 0.5, 1), (V{"(0, 0) [0]"}));  // B lacks layer 1
  EXPECT_EQ(path(0.5000001, 0.5, 2), (V{"(0, 0) [0]", "(1, 0) [1]"}));
  EXPECT_EQ(path(0.5, 0.5000001, 1), (V{"(0, 0) [0]"}));  // no child 2
  EXPECT_EQ(path(0.75, 0.75, 1), (V{"(0, 0) [0]", "(1, 1) [1]", "(2, 2) [2]"}));
  // The edges of the root are inside.
  EXPECT_EQ(path(0.0, 0.0, 1), (V{"(0, 0) [0]", "(0, 0) [1]"}));
  EXPECT_EQ(path(1.0, 1.0, 1), (V{"(0, 0) [0]", "(1, 1) [1]"}));
  // The root is taken whatever its layers.
  EXPECT_EQ(path(0.2, 0.2, 9), (V{"(0, 0) [0]"}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& p : std::vector<DuzTilePointF>{{-1e-9, 0.5}, {0.5, 1.0000001}, {nan, 0.5}, {0.5, nan}}) {
    EXPECT_TRUE(chart.tree->getNodesToLeaf(p, 1).isEmpty());
    EXPECT_TRUE(chart.tree->getLeafNode(p, 1).isNull());
  }
  EXPECT_EQ(chart.tree->getLeafNode({0.75, 0.75}, 1)->getTileId(), DuzTileId(2, 2, 2));
  EXPECT_EQ(chart.tree->getLeafNode({0.75, 0.75}, 1)->getLayerOffset(1), 140);
}

TEST_F(QuadTree, TileLookups) {
  const Chart chart = Open("card.duz");
  const auto byLayer = [&](DuzTileId id, int layer) {
    const DuzQuadTreeNodePtr n = chart.tree->getNode(id, layer);
    return n ? Text(n->getTileId()) : std::string("null");
  };
  EXPECT_EQ(byLayer(DuzTileId(5, 5, 3), 1), "(2, 2) [2]");
  EXPECT_EQ(byLayer(DuzTileId(5, 5, 3), 2), "(0, 0) [0]");
  EXPECT_EQ(byLayer(DuzTileId(5, 5, 3), 3), "null");
  EXPECT_EQ(byLayer(DuzTileId(2, 2, 2), 1), "(2, 2) [2]");
  EXPECT_EQ(byLayer(DuzTileId(1, 1, 1), 1), "(1, 1) [1]");
  EXPECT_EQ(byLayer(DuzTileId(0, 0, 0), 1), "(0, 0) [0]");
  EXPECT_EQ(byLayer(DuzTileId(3, 0, 2), 2), "(1, 0) [1]");
  // A tile of the western copy: the same node, its id in that copy.
  EXPECT_EQ(byLayer(DuzTileId(-3, 5, 3), 1), "(-2, 2) [2]");
  // Levels a tile id cannot hold.
  EXPECT_EQ(byLayer(DuzTileId(0, 0, 31), 1), "null");
  EXPECT_EQ(byLayer(DuzTileId(0, 0, -1), 1), "null");

  // Without a layer: the deepest stored node, with all its keys.
  DuzTileId underB(3, 1, 2);
  const DuzQuadTreeNodePtr b = chart.tree->getNode(underB);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->getTileId(), DuzTileId(1, 0, 1));
  EXPECT_TRUE(b->containsLayer(2));
  EXPECT_FALSE(b->containsLayer(1));
  EXPECT_EQ(b->getLayerOffset(2), 120);
  DuzTileId deep(5, 5, 3);
  EXPECT_EQ(chart.tree->getNode(deep)->getLayerOffset(1), 140);
  DuzTileId root = DuzTileId::Root();
  EXPECT_EQ(chart.tree->getNode(root)->getLayerOffset(2), 200);
  DuzTileId tooDeep(0, 0, 31);
  EXPECT_TRUE(chart.tree->getNode(tooDeep).isNull());
}

TEST_F(QuadTree, NodeCollection) {
  const Chart chart = Open("card.duz");
  const auto collect = [&](QSharedPointer<TileFilterDouble> filter, int layer) {
    DuzTileId root = DuzTileId::Root();
    std::multiset<std::string> out;
    for (const auto& n : chart.tree->GetNodes(filter, layer, root)) out.insert(Text(n->getTileId()));
    return out;
  };
  using S = std::multiset<std::string>;
  // A gives itself (no child); B lacks layer 1, so the root is appended and
  // its visit ends there (C is never reached).
  EXPECT_EQ(collect(World(3), 1), (S{"(0, 0) [1]", "(0, 0) [0]"}));
  // Over C's quarter only: C's child D, then C for its missing quadrants.
  EXPECT_EQ(collect(Filter(QRectF(0.5, 0.5, 0.5, 0.5), 3), 1), (S{"(2, 2) [2]", "(1, 1) [1]"}));
  EXPECT_TRUE(collect(World(3), 7).empty());
  EXPECT_TRUE(collect(Filter(QRectF(3, 0, 1, 1), 3), 1).empty());
  // Nearest first, with distances measured to the filter's centre.
  DuzTileId root = DuzTileId::Root();
  const auto nodes = chart.tree->GetNodes(Filter(QRectF(0.5, 0.5, 0.5, 0.5), 3, QPointF(0.9, 0.9)), 1, root);
  ASSERT_EQ(nodes.size(), 2U);
  EXPECT_EQ(nodes[0]->getTileId(), DuzTileId(1, 1, 1));
  EXPECT_FLOAT_EQ(nodes[1]->getDistanceSqr(), static_cast<float>(DuzTileId(2, 2, 2).DistanceSqr(QPointF(0.9, 0.9))));
}

TEST_F(QuadTree, ANodeNamingItselfStopsAtLevelThirty) {
  const Chart chart = Open("loop.duz");
  ASSERT_TRUE(chart.tree);
  const auto path = chart.tree->getNodesToLeaf({0.0, 0.0}, 1);
  ASSERT_EQ(path.size(), 31);
  EXPECT_EQ(path.back()->getTileId(), DuzTileId(0, 0, 30));
  EXPECT_EQ(chart.tree->getLeafNode({0.0, 0.0}, 1)->getTileId(), DuzTileId(0, 0, 30));
  EXPECT_EQ(chart.tree->getNode(DuzTileId(0, 0, 30), 1)->getTileId(), DuzTileId(0, 0, 30));
  DuzTileId root = DuzTileId::Root();
  const auto nodes = chart.tree->GetNodes(Filter(QRectF(0, 0, 5e-10, 5e-10), 40), 1, root);
  ASSERT_EQ(nodes.size(), 1U);
  EXPECT_EQ(nodes[0]->getTileId(), DuzTileId(0, 0, 30));
  const auto tiles = chart.tree->GetFrameTiles(Filter(QRectF(0, 0, 5e-10, 5e-10), 40), 1);
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(tiles[0]->getFrameTileId(), DuzTileId(0, 0, 30));
}

TEST_F(QuadTree, ANodePastThePayloadFailsTheQueryAndFreesTheTree) {
  const Chart chart = Open("short.duz");
  ASSERT_TRUE(chart.tree);
  EXPECT_EQ(duz_test::ThrownBy([&] { chart.tree->GetFrameTiles(World(1), 1); }), "Error reading quad tree node");
  DuzTileId right(1, 0, 1);
  EXPECT_EQ(duz_test::ThrownBy([&] { chart.tree->getNode(right); }), "Error reading quad tree node header");
  EXPECT_EQ(duz_test::ThrownBy([&] { chart.tree->getNode(right, 1); }), "Error reading quad tree node");
  // The lock went with the exception: the other branch still answers.
  EXPECT_EQ(chart.tree->getLeafNode({0.9, 0.9}, 1)->getLayerOffset(1), 2);
}

TEST_F(QuadTree, QueriesFromSeveralThreadsAgree) {
  const Chart chart = Open("basemap.duz");
  const auto expected = Rows(chart.tree->GetFrameTiles(World(3), 1));
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 50; ++n) {
        if (Rows(chart.tree->GetFrameTiles(World(3), 1)) != expected) ++failures[static_cast<std::size_t>(i)];
        if (chart.tree->getLeafNode({0.75, 0.75}, 1)->getTileId() != DuzTileId(2, 2, 2)) {
          ++failures[static_cast<std::size_t>(i)];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_FALSE(expected.empty());
}

TEST(TileIdOrder, WorldCopiesShareOneEntry) {
  QMap<DuzTileId, int> map;
  map.insert(DuzTileId(5, 3, 3), 1);
  map.insert(DuzTileId(-3, 3, 3), 2);
  ASSERT_EQ(map.size(), 1);
  EXPECT_EQ(map.first(), 2);
  EXPECT_TRUE(DuzTileId(0, 0, 1) < DuzTileId(0, 0, 2));
  EXPECT_TRUE(DuzTileId(0, 0, 1) < DuzTileId(1, 0, 1));
  EXPECT_FALSE(DuzTileId(1, 0, 1) < DuzTileId(0, 0, 1));
  EXPECT_TRUE(DuzTileId(0, 1, 1) < DuzTileId(1, 0, 1));
  map.insert(DuzTileId(0, 0, 2), 3);
  map.insert(DuzTileId(1, 0, 1), 4);
  map.insert(DuzTileId(0, 0, 1), 5);
  std::vector<int> order;
  for (const int v : map) order.push_back(v);
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2}));
}

TEST_F(QuadTree, FileSourceFindsTheQuadTreeBlock) {
  const auto source = DuzFileSourceFile::Create(duz_test::Q(charts_->file("card.duz")));
  DuzFileHeaderStruct header;
  source->GetFileHeader(&header, 272);
  // Behind a block of another id, and behind a header carrying a UUID.
  const auto tree = source->GetQuadTree({}, header.TileOffset).dynamicCast<DuzQuadTree>();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->m_rootPosition % (1 << 20), (header.TileOffset % (1 << 20)) + 16 + 4 + 32);
  DuzTileId root = DuzTileId::Root();
  EXPECT_EQ(tree->getNode(root)->getLayerOffset(1), 100);
  EXPECT_TRUE(source->GetQuadTree({}, 0).isNull());
  EXPECT_TRUE(source->GetQuadTree({}, -5).isNull());

  const auto other = DuzFileSourceFile::Create(duz_test::Q(charts_->file("noquad.duz")));
  other->GetFileHeader(&header, 272);
  ASSERT_GT(header.TileOffset, 0);
  EXPECT_TRUE(other->GetQuadTree({}, header.TileOffset).isNull());
}

}  // namespace duz_quad_tree_test

// The tile-index tree on charts of our chart writer: node blocks and their
// tile pointers, the descent to a tile and to a point, frame tiles with
// their shared ancestors, node collection, a node that names itself as its
// child, damaged nodes, and the file source's tile-index lookup.
#include <gtest/gtest.h>

#include <QRectF>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/duz_tile_double.h"
#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzTileIndexQuadTree.h"

using namespace DuzLib;
using test_support::TileFilterDouble;

namespace duz_tile_index_test {

std::string Text(const DuzTileId& id) { return id.ToString().toStdString(); }

// The charts of these tests, one file:
//   tree A (root `a`): root (0, 0, 0) with layers 1 and 2, children n0, n1,
//     none, n3; n0 (0, 0, 1) with layers 1 and 2 and one child n03 (1, 1, 2),
//     a leaf stored under block id 5 with layer 1; n1 (1, 0, 1) a node block
//     without children, layer 1; n3 (1, 1, 1) without children, layer 2 only.
//   tree B (root `b`): a leaf root with layer 1.
//   tree C (root `c`): a root that names itself as its child in quadrant 0.
//   tree D (root `d`): a root whose child in quadrant 0 is a node block of 40
//     bytes; `n32` a node block of exactly 32 bytes.
const char* const kTrees =
    "c = K.Chart(segment_size=1 << 20)\n"
    "def node(children, ptrs, block_id=4):\n"
    "    return c.add(block_id, R.tile_index_node(children, ptrs, with_children=block_id == 4), chain=None).offset\n"
    "n03 = node(None, [(1, 9, 3003)], block_id=5)\n"
    "n0 = node([0, 0, 0, n03], [(1, 0, 3000), (2, 0, 3100)])\n"
    "n1 = node([0, 0, 0, 0], [(1, 0, 3010)])\n"
    "n3 = node([0, 0, 0, 0], [(2, 0, 3030)])\n"
    "a = node([n0, n1, 0, n3], [(1, 0, 1000), (2, 0, 2000)])\n"
    "b = node([0, 0, 0, 0], [(1, 0, 1000)])\n"
    "loop = c.add(4, R.tile_index_node([0, 0, 0, 0], [(1, 0, 5)]), chain=None)\n"
    "loop.payload = loop.stored = R.tile_index_node([loop.offset, 0, 0, 0], [(1, 0, 5)])\n"
    "bad = c.add(4, R.tile_index_node([0, 0, 0, 0], []) + bytes(8), chain=None).offset\n"
    "n32 = c.add(4, R.tile_index_node([7, 0, -1, 9], []), chain=None).offset\n"
    "d = node([bad, 0, 0, 0], [(1, 0, 1000)])\n"
    "save(c, 'trees.duz')\n"
    "for k, v in [('n03', n03), ('n0', n0), ('n1', n1), ('n3', n3), ('a', a), ('b', b), ('c', loop.offset),"
    " ('bad', bad), ('n32', n32), ('d', d)]: print(k, v)\n";

// The chart is written once for the suite and its node offsets are kept by name; each test then
// opens its own source on it, so nothing a source holds passes from one test to the next.
class TileIndexTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new duz_test::ChartFolder();
    bool ok = false;
    offsets_ = new std::map<std::string, std::string>(duz_test::Words(folder_->Write(kTrees, &ok)));
    ASSERT_TRUE(ok);
  }
  static void TearDownTestSuite() {
    delete offsets_;
    offsets_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(offsets_, nullptr);
    source_ = DuzFileSourceFile::Create(duz_test::Q(folder_->file("trees.duz")));
    ASSERT_FALSE(source_.isNull());
  }

  static Int64 At(const std::string& name) { return duz_test::At(*offsets_, name); }
  DuzTileIndexQuadTree Tree(const std::string& root) { return DuzTileIndexQuadTree(source_, At(root), {}); }
  // Covers world copy 0 whole. The centre does not choose tiles here, it sets the distances by
  // which results are sorted.
  static QSharedPointer<TileFilterDouble> Everything(int maxLevel, QPointF centre = QPointF(0.5, 0.5)) {
    return QSharedPointer<TileFilterDouble>::create(QRectF(0, 0, 1, 1), maxLevel, centre);
  }

  static duz_test::ChartFolder* folder_;
  static std::map<std::string, std::string>* offsets_;
  DuzFileSourceFilePtr source_;
};

duz_test::ChartFolder* TileIndexTree::folder_ = nullptr;
std::map<std::string, std::string>* TileIndexTree::offsets_ = nullptr;

// A block held in memory, so decoding can be tested byte by byte without a chart.
DuzBlockPtr BlockOf(const QByteArray& payload, DuzBlockId id) {
  return QSharedPointer<DuzBlock>::create(payload, id, DuzBlockFlags_None, 0);
}

// Writes each value in little-endian order over the given number of bytes: {0xAB, 4} becomes AB 00
// 00 00. Cast to unsigned, -1 becomes eight FF bytes, which read back as the signed offset -1.
QByteArray Le(const std::vector<std::pair<UInt64, int>>& fields) {
  QByteArray out;
  for (const auto& [value, width] : fields) {
    for (int i = 0; i < width; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  return out;
}

TEST(DuzTileIndexTest, DecodesNodeBlocks) {
  // The layout under test: four 8-byte child offsets (top left, top right, bottom left, bottom
  // right), then 16-byte tile pointers of layer id (4), flags (4) and offset (8).
  const QByteArray children = Le({{7, 8}, {0, 8}, {static_cast<UInt64>(-1), 8}, {9, 8}});
  const QByteArray pointer1 = Le({{1, 4}, {0xAB, 4}, {100, 8}});
  const QByteArray pointer2 = Le({{2, 4}, {0, 4}, {200, 8}});
  const QByteArray pointer1Again = Le({{1, 4}, {0, 4}, {300, 8}});

  const DuzTileIndex bare(BlockOf(children, DuzBlockId_TileIndex));
  EXPECT_EQ(bare.TopLeft(), 7);
  EXPECT_EQ(bare.TopRight(), 0);
  EXPECT_EQ(bare.BottomLeft(), -1);
  EXPECT_EQ(bare.BottomRight(), 9);
  EXPECT_EQ(bare.Child(4), 0);
  EXPECT_TRUE(bare.tiles.empty());
  EXPECT_FALSE(bare.IsLeaf());
  EXPECT_TRUE(bare.HasSomeChildren());
  // Both 0 and -1 stand for no child, so 7 and 9 make some children but not all.
  EXPECT_FALSE(bare.HasAllChildren());

  const DuzTileIndex full(BlockOf(children + pointer1 + pointer2 + pointer1Again, DuzBlockId_TileIndex));
  // Pointers are kept by layer id, and a later one replaces an earlier: three pointers give two
  // entries, and layer 1 ends at 300, not 100.
  EXPECT_EQ(full.tiles.size(), 2U);
  EXPECT_EQ(full.GetOffset(1), 300);
  EXPECT_EQ(full.GetOffset(2), 200);
  // GetOffset throws for an absent layer and leaves the node alone, while TilePointer below adds
  // an empty pointer for it, so that ContainsLayer(5) turns from false to true merely by asking.
  EXPECT_THROW(full.GetOffset(3), std::out_of_range);

  // Another block id: no child list, every byte tile pointers.
  DuzTileIndex leaf(BlockOf(pointer1 + pointer2, DuzBlockId_VectorTile));
  EXPECT_TRUE(leaf.IsLeaf());
  EXPECT_FALSE(leaf.HasSomeChildren());
  EXPECT_EQ(leaf.TilePointer(1).Flags, 0xABU);
  EXPECT_EQ(leaf.GetOffset(2), 200);
  EXPECT_FALSE(leaf.ContainsLayer(5));
  EXPECT_EQ(leaf.TilePointer(5).Offset, 0);
  EXPECT_TRUE(leaf.ContainsLayer(5));

  // What follows the child list must be whole 16-byte pointers, so 8 spare bytes or a pointer of
  // 15 are refused; a child list cut to 31 bytes fails earlier, with its own message.
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzTileIndex(BlockOf(children + Le({{1, 8}}), DuzBlockId_TileIndex)); }),
            "Error decoding tile pointer");
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzTileIndex(BlockOf(pointer1.left(15), DuzBlockId_VectorTile)); }),
            "Error decoding tile pointer");
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzTileIndex(BlockOf(children.left(31), DuzBlockId_TileIndex)); }),
            "Error decoding tile index");

  DuzTileIndex all;
  EXPECT_TRUE(all.IsLeaf());
  for (Quadrant q = 0; q < 4; ++q) all.children[q] = q + 1;
  EXPECT_TRUE(all.HasAllChildren());
  // A null block leaves the object as it was, so the children set by hand survive.
  all.init(DuzBlockPtr());
  EXPECT_TRUE(all.HasAllChildren());
  TilePointerStruct p;
  p.LayerId = 4;
  p.Offset = 44;
  all.add(p);
  p.Offset = 45;
  all.add(p);
  EXPECT_EQ(all.GetOffset(4), 45);
}

TEST_F(TileIndexTree, NodeBlocksOfTheChart) {
  auto tree = Tree("a");
  // getNode by offset takes the id and the distance from the caller and stores them unchecked: (1,
  // 2, 3) is no position of n32, which hangs in none of the trees.
  DuzTileId id(1, 2, 3);
  const DuzQuadTreeNodePtr n32 = tree.getNode(At("n32"), id, 0.75F);
  EXPECT_EQ(n32->getChildOffset(0), 7);
  EXPECT_EQ(n32->getChildOffset(3), 9);
  EXPECT_FALSE(n32->hasChild(2));
  EXPECT_FALSE(n32->containsLayer(0));
  EXPECT_EQ(n32->getTileId(), id);
  EXPECT_EQ(n32->getDistanceSqr(), 0.75F);
  EXPECT_TRUE(n32->getTile().isNull());
  EXPECT_EQ(duz_test::ThrownBy([&] { tree.getNode(At("bad"), id, 0.0F); }), "Error decoding tile pointer");
  const DuzQuadTreeNodePtr leaf = tree.getNode(At("n03"), id, 0.0F);
  // n03 lies under block id 5, so it is read without a child list. The tree learns this from the
  // block, as the caller passes only an offset.
  EXPECT_TRUE(leaf->isLeaf());
  EXPECT_EQ(leaf->getLayerOffset(1), 3003);
  const DuzTilePtr tile = test_support::NewTileDouble();
  leaf->setTile(tile);
  EXPECT_EQ(leaf->getTile(), tile);
}

TEST_F(TileIndexTree, MaximumLevelZeroGivesTheRootItself) {
  auto tree = Tree("a");
  // At maximum level 0 the walk ends at the root even though it has children, so the frame tile is
  // its own source and no subtile.
  const auto tiles = tree.GetFrameTiles(Everything(0), 1);
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(Text(tiles[0]->getFrameTileId()), "(0, 0) [0]");
  EXPECT_FALSE(tiles[0]->isSubtile());
  EXPECT_TRUE(tiles[0]->loadTile());
  EXPECT_FALSE(tiles[0]->isLeaf());
  // Without an argument getOffset answers for the layer the frame was asked for, 1; the node's
  // other layers stay reachable by id.
  EXPECT_EQ(tiles[0]->getOffset(), 1000);
  EXPECT_EQ(tiles[0]->getOffset(2), 2000);
  EXPECT_EQ(tiles[0]->ToString().toStdString(), "(0, 0) [0]");
  EXPECT_FALSE(tiles[0]->getAncestor().isNull());
  EXPECT_EQ(tiles[0]->layer(), 1);
  EXPECT_TRUE(tree.GetFrameTiles(Everything(0), 7).empty());
  auto none = QSharedPointer<TileFilterDouble>::create(QRectF(2, 0, 1, 1), 3, QPointF(0.5, 0.5));
  EXPECT_TRUE(tree.GetFrameTiles(none, 1).empty());
}

TEST_F(TileIndexTree, LeafRootGivesSixteenSubTilesSharingAnAncestorPerQuadrant) {
  auto tree = Tree("b");
  // The root has no children, so its tile fills the whole of level 2: 4 * 4 = 16 frame tiles, four
  // in each quadrant.
  const auto tiles = tree.GetFrameTiles(Everything(2, QPointF(0.1, 0.3)), 1);
  ASSERT_EQ(tiles.size(), 16U);
  std::map<int, std::set<DuzCommonAncestor*>> ancestors;
  std::set<DuzTileId> ids;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const auto& t = tiles[i];
    EXPECT_EQ(t->getFrameTileId().GetLevel(), 2);
    EXPECT_EQ(t->getSourceTileId(), DuzTileId::Root());
    EXPECT_TRUE(t->isSubtile());
    EXPECT_TRUE(t->loadTile());
    EXPECT_FALSE(t->sourceTileLoaded());
    EXPECT_EQ(t->getDistanceSqr(), static_cast<float>(t->getFrameTileId().DistanceSqr(QPointF(0.1, 0.3))));
    if (i > 0) {
      EXPECT_LE(tiles[i - 1]->getDistanceSqr(), t->getDistanceSqr());
    }
    // Collecting raw pointers shows identity: one element per set means that the four frame tiles
    // of a quadrant hold the same ancestor object, not equal copies.
    ancestors[t->getFrameTileId().GetRootQuadrant()].insert(t->getAncestor().data());
    ids.insert(t->getFrameTileId());
  }
  EXPECT_EQ(ids.size(), 16U);
  std::set<DuzCommonAncestor*> all;
  for (const auto& [quadrant, shared] : ancestors) {
    SCOPED_TRACE(quadrant);
    EXPECT_EQ(shared.size(), 1U);
    all.insert(*shared.begin());
  }
  EXPECT_EQ(all.size(), 4U);

  // Loading the tile for one frame tile loads it for its quadrant's four.
  const auto chosen =
      std::find_if(tiles.begin(), tiles.end(), [](const auto& t) { return t->getFrameTileId() == DuzTileId(3, 0, 2); });
  ASSERT_NE(chosen, tiles.end());
  const DuzTilePtr tile = test_support::NewTileDouble();
  (*chosen)->setTile(tile);
  int loaded = 0;
  for (const auto& t : tiles) {
    // (3, 0, 2) lies in columns 2..3 and rows 0..1, the top right quadrant. The other twelve frame
    // tiles have the same source yet stay unloaded, as their ancestors are different objects.
    const bool inQuadrant = t->getFrameTileId().GetRootQuadrant() == DuzQuandrant_TopRight;
    EXPECT_EQ(t->sourceTileLoaded(), inQuadrant) << Text(t->getFrameTileId());
    if (inQuadrant) {
      EXPECT_EQ(t->getTile(), tile);
    }
    loaded += t->sourceTileLoaded() ? 1 : 0;
  }
  EXPECT_EQ(loaded, 4);
  (*chosen)->removeAncestor();
  // Detached from its ancestor, a frame tile no longer sees the shared tile, and a tile set
  // afterwards is what it returns.
  EXPECT_FALSE((*chosen)->sourceTileLoaded());
  (*chosen)->setTile(test_support::NewTileDouble());
  EXPECT_NE((*chosen)->getTile(), tile);
}

// The frame tile of each id: its source and whether its ancestor is shared.
struct Expected {
  const char* frame;
  const char* source;
  Int64 offset;
};

void ExpectFrameTiles(const std::vector<DuzFrameTilePtr>& tiles, const std::vector<Expected>& expected) {
  ASSERT_EQ(tiles.size(), expected.size());
  std::map<std::string, DuzFrameTilePtr> byId;
  // A map by id makes the order irrelevant. Equal sizes with each expected id present also rule
  // out duplicates, since a repeated frame tile would leave another id missing. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  for (const auto& t : tiles) byId[Text(t->getFrameTileId())] = t;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.frame);
    ASSERT_EQ(byId.count(e.frame), 1U);
    const DuzFrameTilePtr& t = byId.at(e.frame);
    EXPECT_EQ(Text(t->getSourceTileId()), e.source);
    EXPECT_EQ(t->getOffset(), e.offset);
    EXPECT_EQ(t->isSubtile(), std::string(e.frame) != e.source);
  }
}

TEST_F(TileIndexTree, FrameTilesFollowChildrenThatHoldTheLayer) {
  auto tree = Tree("a");
  // A quadrant goes to its child when that exists and holds the layer; otherwise the node itself
  // fills it. Here n0 fills three tiles and n03 one, n1 fills four, and the root eight: quadrant 2
  // has no child and n3 has no layer 1.
  const auto layer1 = tree.GetFrameTiles(Everything(2), 1);
  ExpectFrameTiles(layer1, {{"(0, 0) [2]", "(0, 0) [1]", 3000}, {"(1, 0) [2]", "(0, 0) [1]", 3000},
                            {"(0, 1) [2]", "(0, 0) [1]", 3000}, {"(1, 1) [2]", "(1, 1) [2]", 3003},
                            {"(2, 0) [2]", "(1, 0) [1]", 3010}, {"(3, 0) [2]", "(1, 0) [1]", 3010},
                            {"(2, 1) [2]", "(1, 0) [1]", 3010}, {"(3, 1) [2]", "(1, 0) [1]", 3010},
                            {"(0, 2) [2]", "(0, 0) [0]", 1000}, {"(1, 2) [2]", "(0, 0) [0]", 1000},
                            {"(0, 3) [2]", "(0, 0) [0]", 1000}, {"(1, 3) [2]", "(0, 0) [0]", 1000},
                            {"(2, 2) [2]", "(0, 0) [0]", 1000}, {"(3, 2) [2]", "(0, 0) [0]", 1000},
                            {"(2, 3) [2]", "(0, 0) [0]", 1000}, {"(3, 3) [2]", "(0, 0) [0]", 1000}});
  // One ancestor per quadrant a node fills: n0's three, n03's own, n1's
  // four, and the root's two quadrants (no child, a child without the layer).
  std::set<DuzCommonAncestor*> ancestors;
  for (const auto& t : layer1) ancestors.insert(t->getAncestor().data());
  // Sixteen frame tiles on ten ancestors: the root's two serve four tiles each and the other eight
  // serve one, as a quadrant of n0 or n1 is already a single level 2 tile.
  EXPECT_EQ(ancestors.size(), 3U + 1U + 4U + 2U);

  // The same tree for layer 2: n03 lacks it, so n0 fills all four of its tiles; n1 lacks it too,
  // so the root steps in for quadrant 1 as well as 2.
  const auto layer2 = tree.GetFrameTiles(Everything(2), 2);
  ExpectFrameTiles(layer2, {{"(0, 0) [2]", "(0, 0) [1]", 3100}, {"(1, 0) [2]", "(0, 0) [1]", 3100},
                            {"(0, 1) [2]", "(0, 0) [1]", 3100}, {"(1, 1) [2]", "(0, 0) [1]", 3100},
                            {"(2, 0) [2]", "(0, 0) [0]", 2000}, {"(3, 0) [2]", "(0, 0) [0]", 2000},
                            {"(2, 1) [2]", "(0, 0) [0]", 2000}, {"(3, 1) [2]", "(0, 0) [0]", 2000},
                            {"(0, 2) [2]", "(0, 0) [0]", 2000}, {"(1, 2) [2]", "(0, 0) [0]", 2000},
                            {"(0, 3) [2]", "(0, 0) [0]", 2000}, {"(1, 3) [2]", "(0, 0) [0]", 2000},
                            {"(2, 2) [2]", "(1, 1) [1]", 3030}, {"(3, 2) [2]", "(1, 1) [1]", 3030},
                            {"(2, 3) [2]", "(1, 1) [1]", 3030}, {"(3, 3) [2]", "(1, 1) [1]", 3030}});

  // Only the quadrants the filter includes are visited.
  auto corner = QSharedPointer<TileFilterDouble>::create(QRectF(0, 0, 0.4, 0.4), 2, QPointF(0, 0));
  ExpectFrameTiles(tree.GetFrameTiles(corner, 1), {{"(0, 0) [2]", "(0, 0) [1]", 3000},
                                                   {"(1, 0) [2]", "(0, 0) [1]", 3000},
                                                   {"(0, 1) [2]", "(0, 0) [1]", 3000},
                                                   {"(1, 1) [2]", "(1, 1) [2]", 3003}});
  for (const DuzTileId& asked : corner->asked) EXPECT_LE(asked.GetLevel(), 2);
}

TEST_F(TileIndexTree, RootOfAnotherWorldCopyKeepsItsColumns) {
  auto tree = Tree("a");
  auto west = QSharedPointer<TileFilterDouble>::create(QRectF(-1, 0, 1, 1), 1, QPointF(-0.9, 0.1), true);
  // Child columns are computed from the root id passed in, 2 * -1 = -2 and 2 * -1 + 1 = -1, and
  // not folded back to 0 and 1. The node offsets are the same as in copy 0.
  DuzTileId root(-1, 0, 0);
  const auto tiles = tree.GetFrameTiles(west, 1, root);
  ExpectFrameTiles(tiles, {{"(-2, 0) [1]", "(-2, 0) [1]", 3000},
                           {"(-1, 0) [1]", "(-1, 0) [1]", 3010},
                           {"(-2, 1) [1]", "(-1, 0) [0]", 1000},
                           {"(-1, 1) [1]", "(-1, 0) [0]", 1000}});
  EXPECT_EQ(Text(tiles.front()->getFrameTileId()), "(-2, 0) [1]");
  // (-2, 0) at level 1 spans x from -1 to -0.5 and holds the centre (-0.9, 0.1): its distance is
  // 0, so it comes first.
  EXPECT_EQ(tiles.front()->getDistanceSqr(), 0.0F);
  // The root of copy 0 lies outside this filter.
  EXPECT_TRUE(tree.GetFrameTiles(west, 1).empty());
}

TEST_F(TileIndexTree, DescentToATile) {
  auto tree = Tree("a");
  const struct {
    DuzTileId tile;
    const char* any;
    const char* layer1;
    const char* layer2;
  } cases[] = {
      {{3, 3, 3}, "(1, 1) [2]", "(1, 1) [2]", "(0, 0) [1]"},  // below the leaf n03
      {{1, 1, 2}, "(1, 1) [2]", "(1, 1) [2]", "(0, 0) [1]"},  {{0, 0, 0}, "(0, 0) [0]", "(0, 0) [0]", "(0, 0) [0]"},
      {{1, 0, 1}, "(1, 0) [1]", "(1, 0) [1]", "(0, 0) [0]"},  {{3, 2, 2}, "(1, 1) [1]", "(0, 0) [0]", "(1, 1) [1]"},
      {{0, 3, 2}, "(0, 0) [0]", "(0, 0) [0]", "(0, 0) [0]"},  {{-5, 3, 3}, "(-3, 1) [2]", "(-3, 1) [2]", "(-2, 0) [1]"},
  };
  // The descent returns the last node it can reach towards the tile. With a layer it stops before
  // a child that lacks it: for (3, 3, 3) and layer 2 that is n0, not n03. (-5, 3, 3) takes the
  // same branch, and the ids returned keep its world copy: -5 >> 1 = -3, -3 >> 1 = -2.
  for (auto c : cases) {
    SCOPED_TRACE(Text(c.tile));
    EXPECT_EQ(Text(tree.getNode(c.tile)->getTileId()), c.any);
    EXPECT_EQ(Text(tree.getNode(c.tile, 1)->getTileId()), c.layer1);
    EXPECT_EQ(Text(tree.getNode(c.tile, 2)->getTileId()), c.layer2);
    EXPECT_TRUE(tree.getNode(c.tile, 9).isNull());
  }
  DuzTileId none;
  EXPECT_TRUE(tree.getNode(none).isNull());
}

TEST_F(TileIndexTree, DescentToAPoint) {
  auto tree = Tree("a");
  const struct {
    DuzTilePointF p;
    int layer;
    std::vector<std::string> path;
  } cases[] = {
      {{0.3, 0.3}, 1, {"(0, 0) [0]", "(0, 0) [1]", "(1, 1) [2]"}},
      {{0.5, 0.5}, 1, {"(0, 0) [0]", "(0, 0) [1]", "(1, 1) [2]"}},  // centre lines go west and north
      {{0.0, 0.0}, 1, {"(0, 0) [0]", "(0, 0) [1]"}},
      {{0.3, 0.3}, 2, {"(0, 0) [0]", "(0, 0) [1]"}},
      {{1.0, 1.0}, 2, {"(0, 0) [0]", "(1, 1) [1]"}},
      {{1.0, 1.0}, 1, {"(0, 0) [0]"}},
      {{0.75, 0.25}, 1, {"(0, 0) [0]", "(1, 0) [1]"}},
      {{1.0001, 0.5}, 1, {}},
      {{0.5, -0.0001}, 1, {}},
      {{0.3, 0.3}, 9, {}},
  };
  // The path runs from the root down, each node holding the layer, and ends where the next
  // quadrant has no such child. The outer edges belong to the tree: (1, 1) is found, while 1.0001
  // gives an empty path.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y) + " layer " + std::to_string(c.layer));
    std::vector<std::string> path;
    for (const auto& node : tree.getNodesToLeaf(c.p, c.layer)) path.push_back(Text(node->getTileId()));
    EXPECT_EQ(path, c.path);
    const DuzQuadTreeNodePtr leaf = tree.getLeafNode(c.p, c.layer);
    EXPECT_EQ(leaf.isNull(), c.path.empty());
    if (!leaf.isNull()) {
      EXPECT_EQ(Text(leaf->getTileId()), c.path.back());
    }
  }
}

TEST_F(TileIndexTree, NodeCollectionStopsAtTheFirstQuadrantWithoutAUsableChild) {
  auto tree = Tree("a");
  const auto Ids = [](const std::vector<DuzQuadTreeNodePtr>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(Text(n->getTileId()));
    return out;
  };
  // n0 and n1 are recorded first; the root is recorded at quadrant 2 (no
  // child) and quadrant 3 is never visited. Nearest first from (0.9, 0.9).
  DuzTileId root = DuzTileId::Root();
  // n03 is absent although it holds layer 1: n0 has no child in its quadrant 0, so it is recorded
  // and left before quadrant 3 is reached.
  const auto nodes = tree.GetNodes(Everything(3, QPointF(0.9, 0.9)), 1, root);
  EXPECT_EQ(Ids(nodes), (std::vector<std::string>{"(0, 0) [0]", "(1, 0) [1]", "(0, 0) [1]"}));
  // n1 covers x 0.5..1 and y 0..0.5, so (0.9, 0.9) is 0.4 away in y alone, 0.16; n0 is 0.4 away
  // both ways, 0.32; the root holds the point, 0.
  EXPECT_FLOAT_EQ(nodes[1]->getDistanceSqr(), 0.16F);
  EXPECT_FLOAT_EQ(nodes[2]->getDistanceSqr(), 0.32F);
  // At maximum level 1 the children are recorded where they stand.
  EXPECT_EQ(Ids(tree.GetNodes(Everything(1, QPointF(0.9, 0.9)), 1, root)),
            (std::vector<std::string>{"(0, 0) [0]", "(1, 0) [1]", "(0, 0) [1]"}));
  // Nodes at equal distances come in either order: compared as sets.
  const auto Set = [&Ids](const std::vector<DuzQuadTreeNodePtr>& nodes) {
    const std::vector<std::string> ids = Ids(nodes);
    return std::multiset<std::string>(ids.begin(), ids.end());
  };
  // The east half: n1, then the root at the child that lacks the layer.
  auto east = QSharedPointer<TileFilterDouble>::create(QRectF(0.6, 0, 0.4, 1), 3, QPointF(0.9, 0.1));
  EXPECT_EQ(Set(tree.GetNodes(east, 1, root)), (std::multiset<std::string>{"(0, 0) [0]", "(1, 0) [1]"}));
  // Layer 2: n0 stops at its child lacking it; n1 lacks it, so the root is
  // recorded at quadrant 1.
  EXPECT_EQ(Set(tree.GetNodes(Everything(3, QPointF(0.1, 0.1)), 2, root)),
            (std::multiset<std::string>{"(0, 0) [0]", "(0, 0) [1]"}));
  EXPECT_TRUE(tree.GetNodes(Everything(3), 9, root).empty());
  auto away = QSharedPointer<TileFilterDouble>::create(QRectF(3, 0, 1, 1), 3, QPointF(0, 0));
  EXPECT_TRUE(tree.GetNodes(away, 1, root).empty());
}

TEST_F(TileIndexTree, NodeNamingItselfAsItsChildEndsAtLevelThirty) {
  auto tree = Tree("c");
  const auto path = tree.getNodesToLeaf({0.0, 0.0}, 1);
  // Nothing in the chart ends this descent, as the node leads to itself; the level limit does.
  // Counting level 0 as well makes one node more than the limit.
  ASSERT_EQ(path.size(), DuzTileMaxLevel + 1);
  for (int level = 0; level <= DuzTileMaxLevel; ++level) {
    EXPECT_EQ(path[level]->getTileId(), DuzTileId(0, 0, level));
  }
  // 1e-12 is less than the width of a tile at level 30, about 9.3e-10, so the point stays in
  // column 0 all the way down.
  EXPECT_EQ(tree.getLeafNode({1e-12, 0.0}, 1)->getTileId(), DuzTileId(0, 0, DuzTileMaxLevel));
  // A point of another quadrant meets no child.
  EXPECT_EQ(tree.getNodesToLeaf({0.9, 0.1}, 1).size(), 1);
  // The traversals by filter stop at the filter's maximum level.
  EXPECT_EQ(tree.GetFrameTiles(Everything(3), 1).size(), 64U);
}

TEST_F(TileIndexTree, DamagedChildReachesTheCaller) {
  // The root of d decodes and only its child in quadrant 0 does not, so the error arises on
  // reading that child. It passes through all three walks below as it is, instead of turning into
  // a missing tile.
  auto tree = Tree("d");
  EXPECT_EQ(duz_test::ThrownBy([&] { tree.GetFrameTiles(Everything(2), 1); }), "Error decoding tile pointer");
  DuzTileId root = DuzTileId::Root();
  EXPECT_EQ(duz_test::ThrownBy([&] { tree.GetNodes(Everything(2), 1, root); }), "Error decoding tile pointer");
  EXPECT_EQ(duz_test::ThrownBy([&] { tree.getLeafNode({0.1, 0.1}, 1); }), "Error decoding tile pointer");
  // Away from the damaged quadrant the walks succeed.
  EXPECT_EQ(tree.getLeafNode({0.9, 0.9}, 1)->getTileId(), DuzTileId::Root());
  auto east = QSharedPointer<TileFilterDouble>::create(QRectF(0.6, 0, 0.4, 1), 1, QPointF(0.9, 0.1));
  // The filter leaves out the west half, so the damaged child is not read; the root fills the two
  // east tiles of level 1.
  EXPECT_EQ(tree.GetFrameTiles(east, 1).size(), 2U);
}

// The tree keeps no state: the drawing and the query threads walk it at once
// and each sees what a walk alone sees.
TEST_F(TileIndexTree, TwoThreadsWalkOneTree) {
  auto tree = Tree("a");
  const auto Frames = [&tree] {
    std::multiset<std::string> out;
    for (const auto& t : tree.GetFrameTiles(Everything(3, QPointF(0.2, 0.7)), 1)) {
      out.insert(Text(t->getFrameTileId()) + " from " + Text(t->getSourceTileId()));
    }
    return out;
  };
  // Taken before the threads start, as the measure for what they see; level 3 has 4^3 = 64 tiles.
  const std::multiset<std::string> alone = Frames();
  ASSERT_EQ(alone.size(), 64U);
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // t is captured by value because the loop variable changes and ends while the thread runs. The
    // tree, the expected set and the counter are shared by reference and outlive the threads
    // through the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        if (t == 0 && Frames() != alone) ++differing;
        if (t == 1 && tree.getLeafNode({0.3, 0.3}, 1)->getTileId() != DuzTileId(1, 1, 2)) ++differing;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
}

TEST_F(TileIndexTree, FileSourceLooksUpTheNodeOfATile) {
  const Int64 a = At("a");
  const struct {
    DuzTileId tile;
    int layer;
    Int64 expected;
  } cases[] = {
      {{0, 0, 0}, 1, a},           {{1, 1, 2}, 1, At("n03")}, {{0, 0, 1}, 2, At("n0")}, {{1, 0, 1}, 1, At("n1")},
      {{3, 3, 2}, 1, 0},           {{3, 3, 2}, 2, 0},        {{2, 0, 2}, 1, 0},        {{1, 1, 1}, 2, At("n3")},
      {{1, 1, 1}, 1, At("n3")},    {{0, 0, 1}, 9, 0},        {{1, 0, 1}, 1, At("n1")},
      // Columns of another world copy name no quadrant of the root: no node.
      {{-1, 0, 1}, 1, 0},          {{9, 0, 2}, 1, 0},
  };
  // The lookup wants the exact tile and gives 0 when the path breaks off, where getNode falls back
  // to an ancestor: (2, 0, 2) ends at n1 and gives 0. The layer is asked of the nodes passed on
  // the way, not of the one found: (1, 1, 1) with layer 1 gives n3, which lacks it, but layer 9
  // fails at the root.
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.tile) + " layer " + std::to_string(c.layer));
    EXPECT_EQ(source_->tileIndex(c.tile, c.layer, a), c.expected);
  }
  // A root offset of zero or below means no tree, and 0 comes back.
  EXPECT_EQ(source_->tileIndex(DuzTileId(1, 1, 2), 1, 0), 0);
  EXPECT_EQ(source_->tileIndex(DuzTileId(1, 1, 2), 1, -5), 0);
  EXPECT_EQ(source_->tileIndex(DuzTileId(0, 0, 0), 1, 77), 77);
  EXPECT_EQ(duz_test::ThrownBy([&] { source_->tileIndex(DuzTileId(), 1, a); }), "Cannot find quadrant of root tile");

  using TileIdIndex = DuzFileSourceFile::TileIdIndex;
  const auto near = QSharedPointer<TileIdIndex>::create(source_->GetBlock(a, DuzBlockId_TileIndex), DuzTileId(), 0.5);
  const auto far = QSharedPointer<TileIdIndex>::create(source_->GetBlock(At("n0"), DuzBlockId_TileIndex),
                                                       DuzTileId(0, 0, 1), 2.0);
  EXPECT_TRUE(DuzFileSourceFile::compareTileIdIndex(near, far));
  EXPECT_FALSE(DuzFileSourceFile::compareTileIdIndex(far, near));
  // Equal distances compare false, as std::sort requires of its ordering.
  EXPECT_FALSE(DuzFileSourceFile::compareTileIdIndex(near, near));
  EXPECT_EQ(far->GetTileId(), DuzTileId(0, 0, 1));
  EXPECT_EQ(far->GetOffset(2), 3100);
  EXPECT_EQ(near->Child(1), At("n1"));
}

}  // namespace duz_tile_index_test

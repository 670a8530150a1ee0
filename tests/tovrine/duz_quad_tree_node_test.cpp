// Nodes of the quad-tree block read from a file: the header and its keys,
// layers from the keys' top bits, children, the refusals of short nodes, and
// the frame tiles drawn from such nodes.
#include <gtest/gtest.h>

#include <QFile>
#include <QSharedPointer>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/duz_tile_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzQuadTreeNode.h"

using namespace DuzLib;

namespace duz_quad_tree_node_test {

// Little-endian bytes of a node: four children, the key count, the reserved
// field and the keys.
std::string NodeBytes(const std::vector<Int32>& children, UInt16 count, const std::vector<UInt64>& keys) {
  // Four children, the count and the reserved field take 4 * 4 + 2 + 2 = 20 bytes, and each key
  // adds 8, so a node with two keys is 36 bytes long.
  std::string out;
  const auto put = [&out](UInt64 v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  for (const Int32 c : children) put(static_cast<UInt32>(c), 4);
  // The count is written as passed, not taken from keys.size(). Callers keep the two equal, since
  // a larger count makes the node ask for keys the file does not hold.
  put(count, 2);
  // A non-zero filler, so that a test can tell a reserved field read from the file from one left
  // at zero.
  put(0xBEEF, 2);
  for (const UInt64 k : keys) put(k, 8);
  return out;
}

// The layer takes the top 16 bits and the offset the low 48: Key(3, 4660) is 0x0003000000001234.
// An offset of 2^48 or more would spill into the layer.
UInt64 Key(UInt64 layer, UInt64 offset) { return (layer << 48) | offset; }

class QuadTreeNodeFile : public ::testing::Test {
 protected:
  // A file holding `bytes` after `lead` bytes, open and positioned at them.
  QSharedPointer<QFile> Open(const std::string& bytes, int lead = 0) {
    // The counter gives each file its own name, because one test may open several and must not
    // overwrite an earlier one.
    const std::string path = folder_.file("node" + std::to_string(files_++));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before QFile opens it.
    std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(lead), 'x') << bytes;
    auto file = QSharedPointer<QFile>::create(duz_test::Q(path));
    EXPECT_TRUE(file->open(QIODevice::ReadOnly));
    file->seek(lead);
    return file;
  }

  duz_test::ChartFolder folder_;
  int files_ = 0;
};

TEST_F(QuadTreeNodeFile, NodeWithoutLayers) {
  const DuzQuadTreeNode node(Open(NodeBytes({0, -1, 0, -1}, 0, {})), DuzTileId(1, 0, 1), 0.25F);
  EXPECT_TRUE(node.isLeaf());
  for (Quadrant q = 0; q < 4; ++q) EXPECT_FALSE(node.hasChild(q));
  for (const int layer : {0, 1, 3, 65535, -1}) EXPECT_FALSE(node.containsLayer(layer));
  // A missing layer throws instead of returning 0, since 0 is an offset a key can hold.
  EXPECT_EQ(duz_test::ThrownBy([&] { node.getLayerOffset(0); }), "Layer does not exist!");
  EXPECT_EQ(node.getTileId(), DuzTileId(1, 0, 1));
  EXPECT_EQ(node.getTileIdPtr()->ToString().toStdString(), "(1, 0) [1]");
  EXPECT_EQ(node.getDistanceSqr(), 0.25F);
  EXPECT_EQ(node.m_header.reserved, 0xBEEF);
  EXPECT_TRUE(node.getTile().isNull());
}

TEST_F(QuadTreeNodeFile, ChildrenAboveZeroOnly) {
  // Zero and negative offsets both mean no child, and one positive offset is enough to make the
  // node no leaf. The smallest Int32 is spelled as a subtraction because 2147483648 does not fit
  // an int.
  const struct {
    std::vector<Int32> children;
    bool leaf;
  } cases[] = {
      {{0, 0, 0, 0}, true},         {{-1, -1, -1, -1}, true}, {{0, -1, -7, -2147483647 - 1}, true},
      {{1, 0, 0, 0}, false},        {{0, 0, 0, 20}, false},   {{2147483647, -1, 0, 0}, false},
  };
  for (const auto& c : cases) {
    const DuzQuadTreeNode node(Open(NodeBytes(c.children, 0, {})), DuzTileId::Root(), 0.0F);
    EXPECT_EQ(node.isLeaf(), c.leaf);
    for (Quadrant q = 0; q < 4; ++q) {
      // The offset comes back as stored, negative values included; only hasChild and isLeaf
      // interpret its sign.
      EXPECT_EQ(node.getChildOffset(q), Int64{c.children[static_cast<std::size_t>(q)]});
      EXPECT_EQ(node.hasChild(q), c.children[static_cast<std::size_t>(q)] > 0);
    }
    // Quadrants outside 0 to 3 yield 0, the same answer as an empty quadrant.
    EXPECT_EQ(node.getChildOffset(4), 0);
    EXPECT_EQ(node.getChildOffset(-1), 0);
  }
}

TEST_F(QuadTreeNodeFile, KeysGiveLayerAndOffset) {
  const DuzQuadTreeNode node(
      Open(NodeBytes({0, 0, 0, 0}, 4, {Key(3, 4660), Key(0xFFFF, 0xFFFFFFFFFFFFull), Key(0, 0), Key(7, 1)})),
      DuzTileId::Root(), 0.0F);
  EXPECT_TRUE(node.containsLayer(3));
  EXPECT_EQ(node.getLayerOffset(3), 4660);
  EXPECT_TRUE(node.containsLayer(65535));
  // Cut to 16 bits, -1 would become 65535, a layer this node has, so the lookup must compare the
  // full int.
  EXPECT_FALSE(node.containsLayer(-1));
  // All 48 offset bits are set; the result must be neither cut to 32 bits nor sign-extended.
  EXPECT_EQ(node.getLayerOffset(65535), 0xFFFFFFFFFFFFll);
  EXPECT_EQ(node.getLayerOffset(0), 0);
  EXPECT_EQ(node.getLayerOffset(7), 1);
  EXPECT_EQ(node.m_keys.size(), 4U);
}

TEST_F(QuadTreeNodeFile, RepeatedLayerKeepsItsLastKey) {
  const DuzQuadTreeNode node(Open(NodeBytes({0, 0, 0, 0}, 3, {Key(2, 100), Key(5, 7), Key(2, 200)})),
                             DuzTileId::Root(), 0.0F);
  EXPECT_EQ(node.getLayerOffset(2), 200);
  // Three keys are read but two entries remain, so the header's count can exceed the size of
  // m_keys.
  EXPECT_EQ(node.m_keys.size(), 2U);
}

TEST_F(QuadTreeNodeFile, HeaderConstructorReadsExactlyTheKeys) {
  DuzQuadTreeNodeHeader header;
  header.children[1] = 40;
  header.layerCount = 2;
  // Two keys, then bytes that must stay unread.
  std::string keys;
  for (const UInt64 k : {Key(1, 10), Key(4, 20)}) {
    for (int i = 0; i < 8; ++i) keys.push_back(static_cast<char>((k >> (8 * i)) & 0xFF));
  }
  // The five lead bytes prove that the constructor reads from the file's current position and does
  // not seek to the start.
  const auto file = Open(keys + "tail", 5);
  const DuzQuadTreeNode node(header, file, DuzTileId(2, 1, 2));
  // Two keys of 8 bytes move the position from 5 to 21, leaving the four bytes of "tail".
  EXPECT_EQ(file->pos(), 5 + 16);
  EXPECT_EQ(node.getLayerOffset(1), 10);
  EXPECT_EQ(node.getLayerOffset(4), 20);
  EXPECT_EQ(node.getChildOffset(1), 40);
  EXPECT_EQ(node.getDistanceSqr(), 0.0F);
  EXPECT_EQ(node.getTileId(), DuzTileId(2, 1, 2));
}

TEST_F(QuadTreeNodeFile, ShortNodesAreRefused) {
  // The node is 36 bytes: 19 bytes cut the header one short, and 35 keep the header and first key
  // but cut the last byte of the second.
  const std::string whole = NodeBytes({1, 2, 3, 4}, 2, {Key(1, 1), Key(2, 2)});
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzQuadTreeNode(Open(whole.substr(0, 19)), DuzTileId::Root(), 0.0F); }),
            "Error reading quad tree node");
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzQuadTreeNode(Open(""), DuzTileId::Root(), 0.0F); }),
            "Error reading quad tree node");
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzQuadTreeNode(Open(whole.substr(0, 35)), DuzTileId::Root(), 0.0F); }),
            "Error reading tile key");
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzQuadTreeNode(Open(whole), DuzTileId::Root(), 0.0F); }), "(nothing thrown)");
  // Read reports a header it cannot read instead of throwing.
  DuzQuadTreeNodeHeader header;
  // A default header announces no keys, so an empty file is enough for this constructor.
  DuzQuadTreeNode node(header, Open(""), DuzTileId::Root());
  EXPECT_FALSE(node.Read(Open(whole.substr(0, 10))));
  // The same object can be read again after a failed Read, and then holds the new header and keys.
  EXPECT_TRUE(node.Read(Open(whole)));
  EXPECT_EQ(node.getLayerOffset(2), 2);
  EXPECT_EQ(node.getChildOffset(3), 4);
}

// A node of the tile with the keys, read from no file.
DuzQuadTreeNodePtr NodeOf(const DuzTileId& id, const std::vector<UInt64>& keys) {
  const DuzQuadTreeNodeHeader header;
  auto node = QSharedPointer<DuzQuadTreeNode>::create(header, QSharedPointer<QFile>(), id);
  for (const UInt64 k : keys) {
    DuzQuadTreeTileKey key;
    key.key = k;
    // Entries must be filed under the key's own LayerId, since lookups go by layer.
    node->m_keys[key.LayerId()] = key;
  }
  return node;
}

TEST_F(QuadTreeNodeFile, FrameTiles) {
  const DuzQuadTreeNodePtr source = NodeOf(DuzTileId(1, 0, 1), {Key(1, 111), Key(2, 222)});
  auto ancestor = DuzCommonAncestorPtr::create();
  // Tile (2, 1) at level 2 lies in the source (1, 0) at level 1, as halving gives 2 / 2 = 1 and 1
  // / 2 = 0 rounded down.
  DuzQuadTreeFrameTile sub(DuzFileWeakPtr(), source, ancestor, DuzTileId(2, 1, 2), 0.5F, false, 1);
  EXPECT_EQ(sub.ToString().toStdString(), "[(1, 0) [1],(2, 1) [2]]");
  EXPECT_TRUE(sub.isSubtile());
  EXPECT_TRUE(sub.isLeaf());
  EXPECT_FALSE(sub.loadTile());
  EXPECT_EQ(sub.getDistanceSqr(), 0.5F);
  // Without an argument getOffset uses the frame tile's current layer, here 1; setLayer below
  // changes that answer to 222.
  EXPECT_EQ(sub.getOffset(), 111);
  EXPECT_EQ(sub.getOffset(2), 222);
  sub.setLayer(2);
  EXPECT_EQ(sub.layer(), 2);
  EXPECT_EQ(sub.getOffset(), 222);
  EXPECT_EQ(sub.getSourceTileId(), DuzTileId(1, 0, 1));
  EXPECT_EQ(sub.getSourceTileIdPtr(), source->getTileIdPtr());
  EXPECT_EQ(sub.getFrameTileId(), DuzTileId(2, 1, 2));
  EXPECT_TRUE(sub.getFile().isNull());
  EXPECT_EQ(duz_test::ThrownBy([&] { sub.getOffset(9); }), "Layer does not exist!");

  // The same tile in another world copy is no sub-tile.
  const DuzQuadTreeFrameTile same(DuzFileWeakPtr(), source, ancestor, DuzTileId(-1, 0, 1), 0.0F, true, 1);
  // Level 1 is two tiles wide, so x = -1 is x = 1 one turn to the west.
  EXPECT_FALSE(same.isSubtile());
  EXPECT_EQ(same.ToString().toStdString(), "[(1, 0) [1],(-1, 0) [1]]");

  // Frame tiles sharing an ancestor share the loaded tile.
  EXPECT_FALSE(sub.sourceTileLoaded());
  EXPECT_FALSE(same.sourceTileLoaded());
  const DuzTilePtr tile = test_support::NewTileDouble();
  // The tile goes into the shared ancestor, which is why the other frame tile sees it without a
  // call of its own.
  sub.setTile(tile);
  EXPECT_TRUE(same.sourceTileLoaded());
  EXPECT_EQ(same.getTile(), tile);
  // This drops only this frame tile's link; the ancestor and its tile live on for the other one.
  sub.removeAncestor();
  EXPECT_FALSE(sub.sourceTileLoaded());
  EXPECT_TRUE(sub.getTile().isNull());
  EXPECT_TRUE(sub.getAncestor().isNull());
  EXPECT_EQ(same.getTile(), tile);
  // Without an ancestor, setTile makes one of its own.
  const DuzTilePtr other = test_support::NewTileDouble();
  sub.setTile(other);
  EXPECT_FALSE(sub.getAncestor().isNull());
  EXPECT_NE(sub.getAncestor(), ancestor);
  EXPECT_EQ(sub.getTile(), other);
  EXPECT_EQ(same.getTile(), tile);
  // Rejoining the shared ancestor replaces the private one, so the tile seen is again the first
  // and no longer the one set last.
  sub.setAncestor(ancestor);
  EXPECT_EQ(sub.getTile(), tile);
}

}  // namespace duz_quad_tree_node_test

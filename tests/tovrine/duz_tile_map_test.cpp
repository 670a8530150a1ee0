// The tile coverage map: the side rule, adding and removing cells and tiles,
// lookups, the node stream in both forms, and refused input.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

#include <random>
#include <string>
#include <vector>

#include "tovrine/DuzException.h"
#include "tovrine/DuzTileMap.h"

using namespace DuzLib;

namespace duz_tile_map_test {

// Gives the message of the DuzException that f throws, or an empty string when f returns normally,
// so comparing with a non-empty text also proves that something was thrown. Exceptions of
// unrelated types pass through and fail the test.
template <typename F>
std::string errorOf(F f) {
  try {
    f();
  } catch (const DuzException& e) {
    return e.what();
  }
  return "";
}

QByteArray le32(int v) {
  QByteArray b(4, '\0');
  // Lowest byte first: 5 becomes 05 00 00 00. The cast to unsigned keeps the shift well defined
  // for negative values, so -1 becomes four FF bytes.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
  return b;
}

// Twelve bytes in the fixed order width, height, depth, with no check, so tests can also build
// headers the map must refuse.
QByteArray header(int width, int height, int depth) { return le32(width) + le32(height) + le32(depth); }

DuzQBufferPtr bufferOf(const QByteArray& bytes) {
  auto b = DuzQBufferPtr::create();
  b->setData(bytes);
  return b;
}

// The node stream of a tree as the map writes it.
QByteArray streamOf(DuzTileMap& map) {
  // Starts null, so CopyToBuffer creates the buffer itself. The 24 bytes skipped below are the
  // 12-byte header and 12 reserved bytes; an empty map therefore yields an empty result.
  DuzQBufferPtr out;
  int offset = 0;
  map.CopyToBuffer(out, offset);
  return out->data().mid(24);
}


TEST(DuzTileMap, SideRule) {
  struct Case {
    int width, height, depth;
  };
  // The depth is the smallest d for which 2^d is at least the longer side: 5x3 needs 8, so depth
  // 3, and 9x1 needs 16, so depth 4. Both sides then become 2^d, which makes the grid square. A
  // 0x0 request still gives one cell.
  const std::vector<Case> cases = {{5, 3, 3}, {1, 1, 0}, {0, 0, 0}, {2, 1, 1}, {3, 4, 2},
                                   {4, 5, 3}, {8, 8, 3}, {9, 1, 4}, {1 << 30, 1, 30}};
  for (const auto& c : cases) {
    const DuzTileMap map(c.width, c.height);
    EXPECT_EQ(map.m_depth, c.depth) << c.width << "x" << c.height;
    EXPECT_EQ(map.m_width, 1 << c.depth);
    EXPECT_EQ(map.m_height, 1 << c.depth);
    EXPECT_EQ(map.CountNodes(), 0);
  }
  // The one-argument constructor takes a depth, not a side: 0 means a single cell. Depth 30 is the
  // limit, since 1 << 31 does not fit a 32-bit signed int; a side of 2^30 + 1 would need depth 31
  // and is refused too.
  const DuzTileMap zero(0);
  EXPECT_EQ(zero.m_width, 1);
  EXPECT_EQ(zero.m_height, 1);
  EXPECT_EQ(DuzTileMap(30).m_width, 1 << 30);
  EXPECT_EQ(errorOf([] { (void)DuzTileMap(-1); }), "invalid depth");
  EXPECT_EQ(errorOf([] { (void)DuzTileMap(31); }), "invalid depth");
  EXPECT_EQ(errorOf([] { (void)DuzTileMap((1 << 30) + 1, 1); }), "invalid depth");
}

TEST(DuzTileMap, AddBuildsThePathAndItsStream) {
  DuzTileMap map(2);
  map.Add(3, 2);
  EXPECT_EQ(map.CountNodes(), 3);
  // One flags byte per node, with bit i set when child i exists. On the 4x4 grid (3, 2) lies in
  // the right and lower half, child 3, hence 08; the remaining (1, 0) is child 1, hence 02; the
  // cell has no children, hence 00. The explicit length keeps the zero byte in the array.
  EXPECT_EQ(streamOf(map), QByteArray("\x08\x02\x00", 3));
  ASSERT_TRUE(map.m_root->BR());
  EXPECT_TRUE(map.m_root->BR()->m_children[1]);
  EXPECT_TRUE(map.ContainsNode(3, 2));
  EXPECT_FALSE(map.ContainsNode(2, 2));
  // At level 1 a tile spans 2x2 cells, so (1, 1) covers x and y from 2 to 3 and holds the added
  // cell, while (0, 1) covers x from 0 to 1 and holds nothing.
  EXPECT_TRUE(map.ContainsNode(1, 1, 1));
  EXPECT_FALSE(map.ContainsNode(0, 1, 1));

  const DuzTileNode before = *map.m_root;
  map.Add(3, 2);  // again: nothing changes
  EXPECT_EQ(map.CountNodes(), 3);
  EXPECT_TRUE(*map.m_root == before);
}

TEST(DuzTileMap, FourCoveredChildrenMergeAndCoarseTilesSwallowFinerOnes) {
  DuzTileMap map(2);
  map.Add(0, 0);
  map.Add(1, 0);
  map.Add(0, 1);
  // The root, one quadrant and three cells.
  EXPECT_EQ(map.CountNodes(), 5);
  map.Add(1, 1);  // the quadrant is whole: its four cells merge
  EXPECT_EQ(map.CountNodes(), 2);
  // Full coverage is stored as a node without children, so the merged quadrant keeps its place
  // under the root and loses its four cells.
  EXPECT_TRUE(map.m_root->m_children[0]->IsFull());

  DuzTileMap coarse(2);
  coarse.Add(3, 3);
  coarse.Add(2, 3);
  // Before this call there are four nodes: the root, quadrant 3 and two cells. Afterwards quadrant
  // 3 is a leaf, which leaves two.
  coarse.Add(1, 1, 1);  // the level-1 tile drops its finer nodes
  EXPECT_EQ(coarse.CountNodes(), 2);
  EXPECT_EQ(streamOf(coarse), QByteArray("\x08\x00", 2));
  coarse.Add(0, 0, 0);  // the whole grid
  EXPECT_EQ(coarse.CountNodes(), 1);
  EXPECT_TRUE(coarse.ContainsNode(0, 0, 0));
}

TEST(DuzTileMap, AddOfADeeperLevelDeepensTheMap) {
  DuzTileMap map(2);
  // Level 3 exceeds the depth of 2, so the grid grows to 8x8 instead of the call being refused.
  // The path is the root plus one node on each of levels 1 to 3, four in all.
  map.Add(1, 1, 3);
  EXPECT_EQ(map.m_depth, 3);
  EXPECT_EQ(map.m_width, 8);
  EXPECT_EQ(map.m_height, 8);
  // Without a level the lookup uses the current depth, now 3, so this asks for the same cell as
  // the next line.
  EXPECT_TRUE(map.ContainsNode(1, 1));
  EXPECT_TRUE(map.ContainsNode(1, 1, 3));
  EXPECT_EQ(map.CountNodes(), 4);
}

TEST(DuzTileMap, CoordinatesOutsideTheGridAreRefused) {
  DuzTileMap map(2);
  map.Add(0, 0);
  struct Case {
    int x, y, level;  // level -1: the full-depth call
  };
  // A level L has 2^L tiles per side, so (2, 0) is outside level 1 and (1, 0) outside level 0.
  // Level 31 is refused even by Add, which otherwise deepens the map for a larger level.
  const std::vector<Case> refused = {{4, 0, -1}, {0, 4, -1}, {-1, 0, -1}, {0, -1, -1}, {-1, 0, 1},
                                     {2, 0, 1},  {0, 2, 1},  {0, 0, -2},  {1, 0, 0},   {0, 0, 31}};
  for (const auto& c : refused) {
    const auto call = [&](auto f) { return errorOf(f); };
    if (c.level == -1) {
      EXPECT_EQ(call([&] { map.ContainsNode(c.x, c.y); }), "coordinate error") << c.x << "," << c.y;
      EXPECT_EQ(call([&] { map.GetNode(c.x, c.y); }), "coordinate error");
      EXPECT_EQ(call([&] { map.Add(c.x, c.y); }), "coordinate error");
      EXPECT_EQ(call([&] { map.Remove(c.x, c.y); }), "coordinate error");
    } else {
      // The value -1 already selects the calls without a level, so -2 stands in the table for a
      // real level of -1.
      const int level = c.level == -2 ? -1 : c.level;
      EXPECT_EQ(call([&] { map.ContainsNode(c.x, c.y, level); }), "coordinate error") << c.x << "," << c.y;
      EXPECT_EQ(call([&] { map.GetNode(c.x, c.y, level); }), "coordinate error");
      EXPECT_EQ(call([&] { map.Add(c.x, c.y, level); }), "coordinate error");
      EXPECT_EQ(call([&] { map.Remove(c.x, c.y, level); }), "coordinate error");
    }
  }
  // On the bounds: the last cell and the last tile of a level are inside.
  EXPECT_NO_THROW(map.ContainsNode(3, 3));
  EXPECT_NO_THROW(map.ContainsNode(1, 1, 1));
  // Still the root, quadrant and cell of (0, 0): the refused Add and Remove calls left the tree as
  // it was.
  EXPECT_EQ(map.CountNodes(), 3);
}

TEST(DuzTileMap, LookupsOnEmptyAndFilledMaps) {
  DuzTileMap map(2);
  // With no root yet, valid coordinates give false or a null pointer, not an exception.
  EXPECT_FALSE(map.ContainsNode(0, 0, 0));
  EXPECT_TRUE(map.GetNode(0, 0, 0).isNull());
  EXPECT_TRUE(map.GetNode(1, 1).isNull());
  map.Add(2, 1);
  EXPECT_TRUE(map.ContainsNode(0, 0, 0));
  // Compares pointers: GetNode hands out the node held by the tree, not a copy. Cell (2, 1) is
  // reached through child 1, right half and upper half, and then child 2, since (0, 1) remains
  // inside that quadrant.
  EXPECT_EQ(map.GetNode(0, 0, 0), map.m_root);
  EXPECT_EQ(map.GetNode(1, 0, 1), map.m_root->m_children[1]);
  EXPECT_EQ(map.GetNode(2, 1), map.m_root->m_children[1]->m_children[2]);
  EXPECT_TRUE(map.GetNode(2, 1, 2)->IsFull());
  EXPECT_TRUE(map.GetNode(0, 0, 1).isNull());
  EXPECT_TRUE(map.GetNode(3, 1).isNull());
}

TEST(DuzTileMap, NodeCallsRefuseABadDepth) {
  DuzTileNode node(1, 1, 2);
  EXPECT_EQ(errorOf([&] { node.ContainsNode(0, 0, -1); }), "invalid depth");
  EXPECT_EQ(errorOf([&] { node.GetNode(0, 0, -1); }), "invalid depth");
  EXPECT_EQ(errorOf([&] { node.Remove(0, 0, -1); }), "invalid depth");
  EXPECT_EQ(errorOf([&] { node.ContainsNode(0, 0, 31); }), "invalid depth");
  // At depth 0 the node's own GetNode gives null, whereas the map answers GetNode(0, 0, 0) with
  // m_root.
  EXPECT_TRUE(node.GetNode(0, 0, 0).isNull());
  int cx = -1;
  int cy = -1;
  // The index is the x half plus twice the y half. At depth 2 the half side is 2, so (3, 2) gives
  // 1 + 2 = 3, and cx, cy receive the position within that child, (1, 0).
  EXPECT_EQ(DuzTileNode::getChildIndex(3, 2, 2, cx, cy), 3);
  EXPECT_EQ(cx, 1);
  EXPECT_EQ(cy, 0);
  EXPECT_EQ(DuzTileNode::getChildIndex(1, 0, 1, cx, cy), 1);
  EXPECT_EQ(DuzTileNode::getChildIndex(0, 1, 1, cx, cy), 2);
}

TEST(DuzTileMap, RemovingTheOnlyCellKeepsTheRoot) {
  DuzTileMap map(2);
  map.Add(3, 2);
  map.Remove(3, 2);
  ASSERT_TRUE(map.m_root);
  // The quadrant goes together with its last cell, but the root stays. Being childless it reports
  // IsFull, so this state differs from an empty map, which has no root and counts 0.
  EXPECT_TRUE(map.m_root->IsFull());
  EXPECT_EQ(map.CountNodes(), 1);

  DuzTileMap two(2);
  two.Add(0, 0);
  two.Add(1, 0);
  two.Remove(0, 0);
  // Four nodes before the removal. The quadrant stays because it still holds (1, 0).
  EXPECT_EQ(two.CountNodes(), 3);
  EXPECT_FALSE(two.ContainsNode(0, 0));
  EXPECT_TRUE(two.ContainsNode(1, 0));
  two.Remove(3, 3);  // not there: nothing changes
  EXPECT_EQ(two.CountNodes(), 3);
  // Level 0 names the root itself, so this call does empty the map.
  two.Remove(0, 0, 0);
  EXPECT_EQ(two.CountNodes(), 0);
  two.Remove(0, 0);  // an empty map has nothing to remove
  EXPECT_EQ(two.CountNodes(), 0);

  // On depth 0 the cell and the root are the same node, so removing the cell leaves no nodes,
  // unlike the depth 2 case above.
  DuzTileMap one(0);
  one.Add(0, 0);
  EXPECT_EQ(one.CountNodes(), 1);
  one.Remove(0, 0);
  EXPECT_EQ(one.CountNodes(), 0);
}

TEST(DuzTileMap, SameAdditionsInAnyOrderGiveEqualTrees) {
  std::mt19937 rng(104);
  std::vector<std::pair<int, int>> cells;
  // Draws may repeat a cell; that is harmless, because adding a covered cell changes nothing.
  for (int i = 0; i < 40; ++i) cells.emplace_back(static_cast<int>(rng() % 16), static_cast<int>(rng() % 16));
  DuzTileMap a(4);
  for (const auto& [x, y] : cells) a.Add(x, y);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(cells.begin(), cells.end(), rng);
    DuzTileMap b(4);
    for (const auto& [x, y] : cells) b.Add(x, y);
    EXPECT_TRUE(*a.m_root == *b.m_root);
  }
  DuzTileMap c(4);
  for (const auto& [x, y] : cells) c.Add(x, y);
  int x = 0;
  int y = 0;
  while (c.ContainsNode(x, y)) ++x;
  // The loop above stops at the first uncovered cell of row 0, so this adds real coverage. The
  // comparison is then made both ways, so that an extra node counts whichever side holds it.
  c.Add(x, y);
  EXPECT_FALSE(*a.m_root == *c.m_root);
  EXPECT_FALSE(*c.m_root == *a.m_root);
}

TEST(DuzTileMap, ReadsTheBufferForm) {
  // Header, 12 reserved bytes (not read), then the stream of (3, 2) on depth 2.
  const QByteArray bytes = QByteArray("xx", 2) + header(4, 3, 1) + QByteArray(12, '\x7f') + QByteArray("\x08\x02\x00", 3);
  // The depth used is the larger of the header's depth and the one the sides require: the header
  // says 1, but a side of 4 needs 2. Reading starts at offset 2, past the two leading bytes.
  DuzTileMap map(bufferOf(bytes), 2);
  EXPECT_EQ(map.m_depth, 2);
  EXPECT_EQ(map.m_width, 4);
  EXPECT_EQ(map.CountNodes(), 3);
  EXPECT_TRUE(map.ContainsNode(3, 2));

  // Fewer than 13 bytes after the header: an empty map.
  EXPECT_EQ(DuzTileMap(bufferOf(header(2, 2, 1) + QByteArray(12, '\0')), 0).CountNodes(), 0);
  EXPECT_EQ(DuzTileMap(bufferOf(header(2, 2, 1) + QByteArray(12, '\x0f')), 0).CountNodes(), 0);
  // The thirteenth byte is the root's flags byte, and 0 there means a root without children. An
  // empty map is thus marked by the absence of a node byte, not by a zero one.
  EXPECT_EQ(DuzTileMap(bufferOf(header(2, 2, 1) + QByteArray(13, '\0')), 0).CountNodes(), 1);

  // A stream cut short: the missing flags bytes count as 0.
  DuzTileMap cut(bufferOf(header(4, 4, 2) + QByteArray(12, '\0') + QByteArray("\x09", 1)), 0);
  // 09 announces children 0 and 3, whose own bytes are missing. Both are read as leaves, which
  // with the root makes three nodes.
  EXPECT_EQ(cut.CountNodes(), 3);
}

TEST(DuzTileMap, ReadsTheByteArrayForm) {
  const QByteArray bytes = QByteArray("z", 1) + header(4, 4, 2) + QByteArray("\x08\x02\x00", 3) + "tail";
  int offset = 1;
  // In this form the nodes follow the header directly, with no reserved bytes. The offset moves
  // past the header and the node bytes used, and leaves "tail" unread.
  DuzTileMap map(bytes, &offset);
  EXPECT_EQ(offset, 1 + 12 + 3);
  EXPECT_EQ(map.CountNodes(), 3);
  EXPECT_TRUE(map.ContainsNode(3, 2));

  int end = 0;
  const QByteArray bare = header(4, 4, 2);
  EXPECT_EQ(DuzTileMap(bare, &end).CountNodes(), 0);
  EXPECT_EQ(end, 12);

  int node = 0;
  // A node can be read without a header, given the depth below it. 01 announces child 0, 00 ends
  // it, and 05 is not consumed, so the offset stops at 2.
  const DuzTileNode alone(QByteArray("\x01\x00\x05", 3), &node, 1);
  EXPECT_EQ(node, 2);
  EXPECT_EQ(alone.CountNodes(), 2);
}

TEST(DuzTileMap, RefusesBadHeadersAndStreamsBelowTheCells) {
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // The bad headers, apart from the short one, are followed by a valid one-node stream, so only
  // the header can be the cause. In the stream cases a flags byte asks for a child beneath the
  // cells: with depth 1, 01 leads down to a cell and 02 there is refused. The long run is likewise
  // stopped by the depth limit, not by its end.
  const std::vector<Case> refused = {
      {"short header", QByteArray(11, '\0')},
      {"side above 2^30", header((1 << 30) + 1, 1, 0) + QByteArray(13, '\0')},
      {"height above 2^30", header(1, (1 << 30) + 1, 0) + QByteArray(13, '\0')},
      {"negative depth", header(1, 1, -1) + QByteArray(13, '\0')},
      {"depth 31", header(1, 1, 31) + QByteArray(13, '\0')},
      {"child below depth 0", header(1, 1, 0) + QByteArray(12, '\0') + QByteArray("\x01\x00", 2)},
      {"stream deeper than depth 1", header(2, 2, 1) + QByteArray(12, '\0') + QByteArray("\x01\x02\x00", 3)},
      {"long run of 0x01", header(1 << 30, 1, 30) + QByteArray(12, '\0') + QByteArray(200000, '\x01')},
  };
  for (const auto& c : refused) {
    // Bad values read from data are reported as "bad buffer", while the same values passed to the
    // size constructors give "invalid depth".
    EXPECT_EQ(errorOf([&] { (void)DuzTileMap(bufferOf(c.bytes), 0); }), "bad buffer") << c.what;
  }
  int offset = 0;
  EXPECT_EQ(errorOf([&] { (void)DuzTileMap(QByteArray(11, '\0'), &offset); }), "bad buffer");
  offset = 0;
  // 02 comes right after the header here and asks for a child of the only cell.
  EXPECT_EQ(errorOf([&] { (void)DuzTileMap(header(1, 1, 0) + QByteArray("\x02\x00", 2), &offset); }), "bad buffer");
  EXPECT_EQ(errorOf([&] { (void)DuzTileMap(bufferOf(header(1, 1, 0)), -1); }), "bad buffer");

  // On the bounds: a side of exactly 2^30 and depth 30 are read.
  const DuzTileMap big(bufferOf(header(1 << 30, 1 << 30, 0) + QByteArray(12, '\0') + QByteArray(1, '\0')), 0);
  // The header's depth was 0; the sides of 2^30 raise it to 30.
  EXPECT_EQ(big.m_depth, 30);
  const DuzTileMap deep(bufferOf(header(1, 1, 30) + QByteArray(12, '\0')), 0);
  EXPECT_EQ(deep.m_width, 1 << 30);
  // A full path of 30 levels is exactly deep enough.
  const DuzTileMap path(bufferOf(header(1, 1, 30) + QByteArray(12, '\0') + QByteArray(30, '\x01') + '\0'), 0);
  // Thirty bytes of 01 lead down one level each and the final 00 is the cell: the root plus 30
  // nodes.
  EXPECT_EQ(path.CountNodes(), 31);
}

TEST(DuzTileMap, CopyToBufferReadsBack) {
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    const int depth = static_cast<int>(rng() % 7);
    DuzTileMap map(depth);
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      // Never above the map's depth, so Add does not deepen the map; the coordinates below stay
      // within the 2^level tiles of that level.
      const int level = static_cast<int>(rng() % (depth + 1));
      map.Add(static_cast<int>(rng() % (1u << level)), static_cast<int>(rng() % (1u << level)), level);
    }
    DuzQBufferPtr out;
    // With a null buffer the incoming offset is ignored: the new buffer is filled from 0, and the
    // offset comes back as the written size, 24 bytes plus one per node.
    int offset = 99;
    map.CopyToBuffer(out, offset);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->isOpen());
    EXPECT_EQ(offset, 24 + map.CountNodes());
    EXPECT_EQ(out->data().size(), offset);
    const DuzTileMap back(out, 0);
    EXPECT_EQ(back.m_depth, map.m_depth);
    EXPECT_EQ(back.m_width, map.m_width);
    EXPECT_EQ(back.CountNodes(), map.CountNodes());
    // When n is 0 nothing was added and there is no root to compare.
    if (map.m_root) {
      ASSERT_TRUE(back.m_root);
      EXPECT_TRUE(*back.m_root == *map.m_root);
    }
  }
}

TEST(DuzTileMap, CopyToBufferIntoAnExistingBuffer) {
  DuzTileMap map(2);
  map.Add(3, 2);
  const int size = 24 + 3;
  // One byte short of offset + the written size is refused; exactly enough is written.
  auto small = bufferOf(QByteArray(4 + size - 1, '\x55'));
  int offset = 4;
  EXPECT_EQ(errorOf([&] { map.CopyToBuffer(small, offset); }), "Buffer too small");
  // A refused write leaves the caller's offset where it was.
  EXPECT_EQ(offset, 4);
  auto exact = bufferOf(QByteArray(4 + size, '\x55'));
  map.CopyToBuffer(exact, offset);
  EXPECT_EQ(offset, 4 + size);
  EXPECT_EQ(exact->data().left(4), QByteArray(4, '\x55'));
  EXPECT_EQ(exact->data().mid(4, 12), header(4, 4, 2));
  // Reads from 4, where the map begins; the offset variable has already moved to its end.
  const DuzTileMap back(exact, 4);
  EXPECT_TRUE(*back.m_root == *map.m_root);

  // Even an empty map takes the 24 fixed bytes. With no node byte after them, it reads back as
  // empty.
  DuzTileMap empty(1);
  auto room = bufferOf(QByteArray(24, '\x55'));
  int at = 0;
  empty.CopyToBuffer(room, at);
  EXPECT_EQ(at, 24);
  EXPECT_EQ(DuzTileMap(room, 0).CountNodes(), 0);
}

TEST(DuzTileMap, CopyToAByteArrayIsNotAvailable) {
  DuzTileMap map(1);
  QByteArray bytes;
  int offset = 0;
  // Caught by hand because errorOf would not show which exception type was thrown; the ADD_FAILURE
  // line turns a normal return into a failure.
  try {
    map.CopyToBuffer(bytes, &offset);
    ADD_FAILURE() << "no exception";
  } catch (const DuzNotImplementedException& e) {
    EXPECT_STREQ(e.what(), "Not implemented yet!");
  }
}

TEST(DuzTileMap, HeaderReaders) {
  const QByteArray bytes = QByteArray("ab", 2) + header(7, 9, 3);
  int offset = 2;
  const DuzTileMapHeader fromBuffer(bufferOf(bytes), &offset);
  EXPECT_EQ(offset, 14);
  // The header keeps the sides as stored. Rounding up to a power of two is left to the map, which
  // would need depth 4 for a height of 9.
  EXPECT_EQ(fromBuffer.m_width, 7);
  EXPECT_EQ(fromBuffer.m_height, 9);
  EXPECT_EQ(fromBuffer.m_depth, 3);
  offset = 2;
  const DuzTileMapHeader fromArray(bytes, &offset);
  EXPECT_EQ(offset, 14);
  EXPECT_EQ(fromArray.m_height, 9);
  // Of the 14 bytes only 11 remain from here, one short of a header, so the read is refused and
  // the offset does not move.
  offset = 3;
  EXPECT_EQ(errorOf([&] { (void)DuzTileMapHeader(bytes, &offset); }), "bad buffer");
  EXPECT_EQ(offset, 3);
  const DuzTileMapHeader sides(5, 6);
  EXPECT_EQ(sides.m_width, 5);
  EXPECT_EQ(sides.m_height, 6);
}

}  // namespace duz_tile_map_test

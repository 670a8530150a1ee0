// Tile coverage map: which cells of a 2^depth x 2^depth grid are covered, kept
// as a quad tree and stored as one flags byte per node (bit q set when child q
// is present, children following depth first in quadrant order). A node at
// tree level L stands for the tile of level L holding its cells; a node above
// the cells without children counts as wholly covered.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>

#include <array>

namespace DuzLib {

using DuzQBufferPtr = QSharedPointer<QBuffer>;

class DuzTileNode;
using DuzTileNodePtr = QSharedPointer<DuzTileNode>;

// The deepest tree a map holds: sides stay within a positive int.
constexpr int kDuzTileMapMaxDepth = 30;

class DuzTileNode {
 public:
  // The single path from a node of `depth` down to cell (x, y).
  DuzTileNode(int x, int y, int depth);
  // Reads a node stream at `offset`, which ends after the last byte read.
  // `depth` is the node's depth: a stream going below depth 0 is refused
  // with "bad buffer". A flags byte past the end counts as 0.
  DuzTileNode(DuzQBufferPtr buffer, int& offset, int depth = kDuzTileMapMaxDepth);
  DuzTileNode(QByteArray const& buffer, int* offset, int depth = kDuzTileMapMaxDepth);

  void Add(int x, int y, int depth);
  // True when this node is left without children and its parent drops it.
  bool Remove(int x, int y, int depth);
  bool ContainsNode(int x, int y, int depth);
  DuzTileNodePtr GetNode(int x, int y, int depth);
  int CountNodes() const;
  bool IsFull() const;
  DuzTileNodePtr BR() const { return m_children[3]; }
  static int getChildIndex(int x, int y, int depth, int& childX, int& childY);
  bool operator==(DuzTileNode const& other) const;
  void CopyToBuffer(DuzQBufferPtr buffer, int& offset);

  // Quadrants: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  std::array<DuzTileNodePtr, 4> m_children;

 private:
  DuzTileNode() = default;
  void read(QByteArray const& data, int& offset, int depth);
};

class DuzTileMapHeader {
 public:
  // Read the 12 header bytes at *offset (advanced by 12). A short buffer, a
  // side above 2^30 or a depth outside 0 to 30 is refused with "bad buffer".
  DuzTileMapHeader(DuzQBufferPtr buffer, int* offset);
  DuzTileMapHeader(QByteArray const& buffer, int* offset);
  DuzTileMapHeader(int width, int height) : m_width(width), m_height(height) {}

  int m_width = 0;
  int m_height = 0;
  int m_depth = 0;

 private:
  void read(QByteArray const& data, int* offset);
};

class DuzTileMap {
 public:
  explicit DuzTileMap(int depth);
  DuzTileMap(int width, int height);
  // Buffer form: header at offset, 12 reserved bytes, then the node stream.
  DuzTileMap(DuzQBufferPtr buffer, int offset);
  // Byte-array form: the node stream follows the header directly.
  DuzTileMap(QByteArray const& buffer, int* offset);

  void init();
  void Add(int x, int y);
  void Add(int x, int y, int level);
  void Remove(int x, int y);
  void Remove(int x, int y, int level);
  bool ContainsNode(int x, int y);
  bool ContainsNode(int x, int y, int level);
  DuzTileNodePtr GetNode(int x, int y);
  DuzTileNodePtr GetNode(int x, int y, int level);
  int CountNodes() const;
  // Writes width, height, depth, 12 reserved zero bytes and the node stream;
  // an empty pointer gets a new buffer written from offset 0.
  void CopyToBuffer(DuzQBufferPtr& buffer, int& offset);
  [[noreturn]] void CopyToBuffer(QByteArray& buffer, int* offset);

  int m_width = 0;
  int m_height = 0;
  int m_depth = 0;
  DuzTileNodePtr m_root;

 private:
  void checkCell(int x, int y) const;
  static void checkTile(int x, int y, int level);
};

}  // namespace DuzLib

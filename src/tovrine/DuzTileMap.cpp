/*
 * Keeps the coverage of a square grid as a quad tree and moves it to and from a byte stream. Each
 * step down the tree takes one bit of x and one of y, highest first, to pick a quadrant; the map
 * checks coordinates and level, then hands the work to the root, which recurses. A null root means
 * nothing is covered, while a node without children means everything below it is, and adding and
 * merging lean on that difference. The reading constructors call init before they read the root,
 * since init clears it.
 */
#include "tovrine/DuzTileMap.h"

#include <QDebug>

#include <algorithm>
#include <cstdint>

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {

constexpr int kHeaderBytes = 12;
// The buffer form keeps 12 reserved bytes between the header and the stream.
constexpr int kReservedBytes = 12;
constexpr std::int64_t kMaxSide = std::int64_t{1} << kDuzTileMapMaxDepth;

void checkNodeDepth(int depth) {
  if (depth < 0 || depth > kDuzTileMapMaxDepth) throw DuzException("invalid depth");
}

// The depth from `depth` up whose side reaches max(width, height); callers
// have bounded the sides and the starting depth.
int sideDepth(int width, int height, int depth) {
  // A starting depth that is already large enough is kept. Sides 5 and 3 from depth 0 give 3, as 8
  // is the first power of two to reach 5; from depth 4 they give 4.
  const std::int64_t side = std::max(width, height);
  while ((std::int64_t{1} << depth) < side) ++depth;
  return depth;
}

// Stores the low byte first, the order in which the header is read back: 1024 becomes 0, 4, 0, 0.
// The array must already reach at + 4.
void putInt32(QByteArray& data, int at, int value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// The buffer's bytes, grown when `at` lies at or past its end.
void putByte(QByteArray& data, int at, char value) {
  if (at >= data.size()) data.resize(at + 1);
  data[at] = value;
}

}  // namespace

// --- DuzTileNode -----------------------------------------------------------

DuzTileNode::DuzTileNode(int x, int y, int depth) {
  checkNodeDepth(depth);
  // The recursion ends here: the childless node at depth 0 stands for the covered cell, and each
  // node above it has exactly one child.
  if (depth == 0) return;
  int cx = 0;
  int cy = 0;
  const int q = getChildIndex(x, y, depth, cx, cy);
  m_children[q] = DuzTileNodePtr::create(cx, cy, depth - 1);
}

DuzTileNode::DuzTileNode(DuzQBufferPtr buffer, int& offset, int depth) {
  if (buffer.isNull()) throw DuzException("bad buffer");
  read(buffer->data(), offset, depth);
}

DuzTileNode::DuzTileNode(QByteArray const& buffer, int* offset, int depth) {
  if (offset == nullptr) throw DuzException("bad buffer");
  read(buffer, *offset, depth);
}

// Takes one flags byte, then reads the whole subtree of a present child before the next one. Flags
// 9 means children 0 and 3, and the byte of child 3 comes after everything below child 0. The
// offset moves on even past the end, so a stream cut short yields childless nodes and an offset
// beyond the data. Nodes are kept as stored, without merging.
void DuzTileNode::read(QByteArray const& data, int& offset, int depth) {
  unsigned flags = 0;
  if (offset >= 0 && offset < data.size()) flags = static_cast<unsigned char>(data[offset]);
  ++offset;
  if ((flags & 0x0Fu) == 0) return;
  // One recursion per level: a stream claiming children below the cells
  // would otherwise descend as deep as its run of flags bytes.
  if (depth <= 0) throw DuzException("bad buffer");
  for (int q = 0; q < 4; ++q) {
    if ((flags & (1u << q)) == 0) continue;
    // QSharedPointer's create cannot reach the private default constructor, so the node is made
    // with new.
    auto child = DuzTileNodePtr(new DuzTileNode());
    child->read(data, offset, depth - 1);
    m_children[q] = child;
  }
}

// Bit depth - 1 of x and y picks the quadrant, and the lower bits become the coordinates inside
// it. At depth 3, b is 4, so x 5 and y 2 give child 1 with childX 1 and childY 2. At the depth
// limit of 30 the sum before the shift reaches at most 3 * 2^29, which still fits an int.
int DuzTileNode::getChildIndex(int x, int y, int depth, int& childX, int& childY) {
  checkNodeDepth(depth);
  if (depth == 0) throw DuzException("invalid depth");
  const int b = 1 << (depth - 1);
  childX = x & (b - 1);
  childY = y & (b - 1);
  return ((x & b) + 2 * (y & b)) >> (depth - 1);
}

bool DuzTileNode::IsFull() const {
  return std::none_of(m_children.begin(), m_children.end(), [](const DuzTileNodePtr& c) { return !c.isNull(); });
}

void DuzTileNode::Add(int x, int y, int depth) {
  checkNodeDepth(depth);
  if (depth == 0) {
    // The tile itself is now covered, so the finer nodes below it are dropped.
    m_children = {};
    return;
  }
  // Without this return a full node would gain a single child and shrink to that child's coverage.
  if (IsFull()) return;  // already wholly covered
  int cx = 0;
  int cy = 0;
  const int q = getChildIndex(x, y, depth, cx, cy);
  if (m_children[q]) m_children[q]->Add(cx, cy, depth - 1);
  else m_children[q] = DuzTileNodePtr::create(cx, cy, depth - 1);
  // Four childless children cover the same cells as this node without any, so they collapse into
  // it, and the returning recursion repeats the test one level up. On a 2 x 2 map the fourth cell
  // takes the tree from 4 nodes to 1.
  const bool merge = std::all_of(m_children.begin(), m_children.end(),
                                 [](const DuzTileNodePtr& c) { return !c.isNull() && c->IsFull(); });
  if (merge) m_children = {};
}

bool DuzTileNode::Remove(int x, int y, int depth) {
  checkNodeDepth(depth);
  if (depth == 0) return true;
  int cx = 0;
  int cy = 0;
  const int q = getChildIndex(x, y, depth, cx, cy);
  if (!m_children[q] || !m_children[q]->Remove(cx, cy, depth - 1)) return false;
  // A child left without children would count as wholly covered, so it is dropped as soon as it
  // reports true. IsFull only tests for the absence of children; here that means nothing is left.
  m_children[q].reset();
  return IsFull();
}

bool DuzTileNode::ContainsNode(int x, int y, int depth) {
  checkNodeDepth(depth);
  if (depth == 0) return true;
  int cx = 0;
  int cy = 0;
  const int q = getChildIndex(x, y, depth, cx, cy);
  return m_children[q] && m_children[q]->ContainsNode(cx, cy, depth - 1);
}

// A node has no shared pointer to itself, so depth 0 gives null and the parent returns its child
// at depth 1; the map answers for the root. A missing child on the way gives null too.
DuzTileNodePtr DuzTileNode::GetNode(int x, int y, int depth) {
  checkNodeDepth(depth);
  if (depth == 0) return {};
  int cx = 0;
  int cy = 0;
  const int q = getChildIndex(x, y, depth, cx, cy);
  if (depth == 1 || !m_children[q]) return m_children[q];
  return m_children[q]->GetNode(cx, cy, depth - 1);
}

int DuzTileNode::CountNodes() const {
  int n = 1;
  for (const auto& c : m_children)
    if (c) n += c->CountNodes();
  return n;
}

// Compares the shape of the trees, not their coverage: a childless node differs from one with four
// childless children.
bool DuzTileNode::operator==(DuzTileNode const& other) const {
  for (int q = 0; q < 4; ++q) {
    const auto& a = m_children[q];
    const auto& b = other.m_children[q];
    if (a.isNull() != b.isNull()) return false;
    if (a && !(*a == *b)) return false;
  }
  return true;
}

// Writes a node before its children, in the order read takes them back, and leaves offset after
// the last byte. It works on the byte array directly, so the buffer's open state and position play
// no part.
void DuzTileNode::CopyToBuffer(DuzQBufferPtr buffer, int& offset) {
  if (buffer.isNull() || offset < 0) throw DuzException("bad buffer");
  unsigned flags = 0;
  for (int q = 0; q < 4; ++q)
    if (m_children[q]) flags |= 1u << q;
  putByte(buffer->buffer(), offset, static_cast<char>(flags));
  ++offset;
  for (const auto& c : m_children)
    if (c) c->CopyToBuffer(buffer, offset);
}

// --- DuzTileMapHeader --------------------------------------------------------

DuzTileMapHeader::DuzTileMapHeader(DuzQBufferPtr buffer, int* offset) {
  // A closed buffer is opened and stays open, which the map's constructor needs for its seek
  // afterwards.
  if (buffer.isNull() || (!buffer->isOpen() && !buffer->open(QIODevice::ReadOnly))) throw DuzException("bad buffer");
  read(buffer->data(), offset);
}

DuzTileMapHeader::DuzTileMapHeader(QByteArray const& buffer, int* offset) { read(buffer, offset); }

void DuzTileMapHeader::read(QByteArray const& data, int* offset) {
  // The sum is taken in 64 bits so that an offset near the int limit cannot wrap and pass the
  // check.
  if (offset == nullptr || *offset < 0 || std::int64_t{*offset} + kHeaderBytes > data.size())
    throw DuzException("bad buffer");
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + *offset;
  m_width = static_cast<Int32>(static_cast<UInt32>(ByteOrder::LoadLittle(p, 4)));
  m_height = static_cast<Int32>(static_cast<UInt32>(ByteOrder::LoadLittle(p + 4, 4)));
  m_depth = static_cast<Int32>(static_cast<UInt32>(ByteOrder::LoadLittle(p + 8, 4)));
  // Bounded so that the side rule ends and 2^depth stays an int.
  if (m_width > kMaxSide || m_height > kMaxSide || m_depth < 0 || m_depth > kDuzTileMapMaxDepth)
    throw DuzException("bad buffer");
  *offset += kHeaderBytes;
}

// --- DuzTileMap --------------------------------------------------------------

DuzTileMap::DuzTileMap(int depth) : m_depth(depth) {
  if (depth < 0 || depth > kDuzTileMapMaxDepth) throw DuzException("invalid depth");
  m_width = 1 << depth;
  m_height = m_width;
}

DuzTileMap::DuzTileMap(int width, int height) : m_width(width), m_height(height) {
  // init shifts 1 by the depth it finds, so larger sides must be refused before it runs.
  if (width > kMaxSide || height > kMaxSide) throw DuzException("invalid depth");
  init();
}

DuzTileMap::DuzTileMap(DuzQBufferPtr buffer, int offset) {
  int at = offset;
  const DuzTileMapHeader header(buffer, &at);
  m_width = header.m_width;
  m_height = header.m_height;
  m_depth = header.m_depth;
  init();
  const std::int64_t stream = std::int64_t{offset} + kHeaderBytes + kReservedBytes;
  // The buffer is left just after the last byte read, for a reader of
  // records that follow the map.
  qint64 end = std::int64_t{offset} + kHeaderBytes;
  if (stream < buffer->data().size()) {
    int pos = static_cast<int>(stream);
    m_root = DuzTileNodePtr::create(buffer, pos, m_depth);
    end = pos;
  }
  // A stream cut short leaves pos past the data, hence the limit.
  buffer->seek(std::min<qint64>(end, buffer->data().size()));
}

DuzTileMap::DuzTileMap(QByteArray const& buffer, int* offset) {
  const DuzTileMapHeader header(buffer, offset);
  m_width = header.m_width;
  m_height = header.m_height;
  m_depth = header.m_depth;
  init();
  // No byte after the header means an empty map; a single zero byte means a wholly covered one.
  if (*offset < buffer.size()) m_root = DuzTileNodePtr::create(buffer, offset, m_depth);
}

// Makes the map square with a power-of-two side, so 5 x 3 becomes 8 x 8, and empties it. The
// current depth is the lower bound, so another call does not lower it but does drop the coverage.
void DuzTileMap::init() {
  m_depth = sideDepth(m_width, m_height, std::max(m_depth, 0));
  m_width = 1 << m_depth;
  m_height = m_width;
  m_root.reset();
}

void DuzTileMap::checkCell(int x, int y) const {
  if (x < 0 || x >= m_width || y < 0 || y >= m_height || m_depth < 0) throw DuzException("coordinate error");
}

// The bounds come from level and not from the map, so a level deeper than the map's own depth
// passes.
void DuzTileMap::checkTile(int x, int y, int level) {
  if (level < 0 || level > kDuzTileMapMaxDepth) throw DuzException("coordinate error");
  const int side = 1 << level;
  if (x < 0 || x >= side || y < 0 || y >= side) throw DuzException("coordinate error");
}

void DuzTileMap::Add(int x, int y) {
  checkCell(x, y);
  if (m_root) m_root->Add(x, y, m_depth);
  else m_root = DuzTileNodePtr::create(x, y, m_depth);
}

void DuzTileMap::Add(int x, int y, int level) {
  checkTile(x, y, level);
  // Nodes are addressed from the root, so a finer grid leaves the existing ones valid. Adding at
  // level 3 to a 4 x 4 map makes it 8 x 8, and calls without a level then address the finer cells.
  if (level > m_depth) {
    m_depth = level;
    m_width = 1 << level;
    m_height = m_width;
  }
  if (m_root) m_root->Add(x, y, level);
  else m_root = DuzTileNodePtr::create(x, y, level);
}

void DuzTileMap::Remove(int x, int y) {
  checkCell(x, y);
  if (!m_root) return;
  // A node cannot drop itself, so a root that is the removed cell is reset here.
  if (m_depth == 0) m_root.reset();
  else m_root->Remove(x, y, m_depth);
}

void DuzTileMap::Remove(int x, int y, int level) {
  checkTile(x, y, level);
  if (!m_root) return;
  if (level == 0) m_root.reset();
  else m_root->Remove(x, y, level);
}

bool DuzTileMap::ContainsNode(int x, int y) {
  checkCell(x, y);
  return m_root && m_root->ContainsNode(x, y, m_depth);
}

bool DuzTileMap::ContainsNode(int x, int y, int level) {
  checkTile(x, y, level);
  return m_root && m_root->ContainsNode(x, y, level);
}

DuzTileNodePtr DuzTileMap::GetNode(int x, int y) {
  checkCell(x, y);
  if (!m_root || m_depth == 0) return m_root;
  return m_root->GetNode(x, y, m_depth);
}

DuzTileNodePtr DuzTileMap::GetNode(int x, int y, int level) {
  checkTile(x, y, level);
  if (!m_root || level == 0) return m_root;
  return m_root->GetNode(x, y, level);
}

int DuzTileMap::CountNodes() const { return m_root ? m_root->CountNodes() : 0; }

void DuzTileMap::CopyToBuffer(DuzQBufferPtr& buffer, int& offset) {
  // Each node writes one byte, so five nodes need 12 + 12 + 5 = 29.
  const std::int64_t size = std::int64_t{kHeaderBytes} + kReservedBytes + CountNodes();
  // A new buffer is grown to fit below; a given one must already hold the whole record from offset
  // on, or nothing is written.
  if (buffer.isNull()) {
    buffer = DuzQBufferPtr::create();
    buffer->open(QIODevice::WriteOnly);
    offset = 0;
  } else if (offset < 0 || std::int64_t{offset} + size > buffer->data().size()) {
    throw DuzException("Buffer too small");
  }
  QByteArray& data = buffer->buffer();
  if (std::int64_t{offset} + size > data.size()) data.resize(static_cast<int>(offset + size));
  putInt32(data, offset, m_width);
  putInt32(data, offset + 4, m_height);
  putInt32(data, offset + 8, m_depth);
  offset += kHeaderBytes;
  for (int i = 0; i < kReservedBytes; ++i) data[offset + i] = '\0';
  offset += kReservedBytes;
  if (m_root) m_root->CopyToBuffer(buffer, offset);
  // This closes a caller's buffer too, so it has to be opened again before device reads; the
  // header's buffer constructor does that itself.
  buffer->close();
}

void DuzTileMap::CopyToBuffer(QByteArray& buffer, int* offset) {
  (void)buffer;
  (void)offset;
  qDebug() << "CopyToBuffer"
           << "Not Implemented." << __FILE__ << __LINE__;
  throw DuzNotImplementedException("Not implemented yet!");
}

}  // namespace DuzLib

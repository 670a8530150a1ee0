/*
 * Walks the stored tree from its root to answer three kinds of question: which node lies on the
 * way to a tile or point, which frame tiles cover a filter, and which nodes do. The walks share
 * one step: pick a quadrant, take its child offset, seek there and read the next node under the id
 * of that child. Frame selection goes through selectFrom into getFrameTiles, which reads nodes,
 * and getSubTiles, which cuts tiles from a node already read. The public queries take the lock and
 * the private helpers rely on it, because each read moves the one file handle.
 */
#include "tovrine/DuzQuadTree.h"

#include "tovrine/DuzFile.h"
#include "tovrine/DuzPointDescent.h"

#include <algorithm>

namespace DuzLib {

namespace {

constexpr Int64 kNodeHeaderSize = 20;

// The quadrant of the target below a node `below` levels above the level
// just under it.
Quadrant QuadrantToward(const DuzTileId& target, int below) {
  // The bit at position d of y gives the row and that of x the column. For a level 3 target whose
  // y is 2 and GetX(true) is 5, `below` runs 2, 1, 0 and the quadrants are 1, 2, 1. The cap keeps
  // the shift count below 32.
  const int d = std::min(below, 31);
  return 2 * ((target.GetY() >> d) & 1) + ((target.GetX(true) >> d) & 1);
}

// Checked before a level is used as a shift count, where a negative or too large value would be
// undefined.
bool LevelHeld(int level) { return level >= 0 && level <= DuzTileMaxLevel; }

}  // namespace

// The position is read from the member, since the parameter has been moved from by then. This
// relies on m_filePtr being declared before m_rootPosition.
DuzQuadTree::DuzQuadTree(DuzFileWeakPtr duzFile, DuzQFilePtr filePtr)
    : m_file(std::move(duzFile)), m_filePtr(std::move(filePtr)), m_rootPosition(m_filePtr->pos()) {}

DuzQuadTreeNodePtr DuzQuadTree::getNode(Int64 offset, DuzTileId tileId, float distance) {
  m_filePtr->seek(m_rootPosition + offset);
  return QSharedPointer<DuzQuadTreeNode>::create(m_filePtr, tileId, distance);
}

// The file is held weakly, so a chart already released answers false. Product families that differ
// only above the low 16 bits compare as equal.
bool DuzQuadTree::internalBaseMap() const {
  const DuzFilePtr file = m_file.toStrongRef();
  if (file.isNull() || file->m_pfileSource.isNull()) return false;
  return (static_cast<UInt32>(file->m_pfileSource->ProductFamily()) & 0xFFFFU) ==
         static_cast<UInt32>(DuzProductFamily_InternalBaseMap);
}

// ---- Tile lookup ----------------------------------------------------------------------

DuzQuadTreeNodePtr DuzQuadTree::getNode(DuzTileId& tileId) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  const int level = tileId.GetLevel();
  if (!LevelHeld(level)) return {};
  // Shifting out all levels leaves the root the tile belongs to: 0 for a tile inside the world,
  // but 1 for x = 9 at level 3, a world copy. The ids built on the way down then stay in that
  // copy.
  DuzTileId current(tileId.GetX() >> level, tileId.GetY() >> level, 0);
  m_filePtr->seek(m_rootPosition);
  DuzQuadTreeNodeHeader header(m_filePtr, kNodeHeaderSize);
  while (level - current.GetLevel() > 0) {
    const Quadrant q = QuadrantToward(tileId, level - current.GetLevel() - 1);
    // Offset 0 is the root itself, so a child offset below 1 means there is no child.
    if (header.children[q] < 1) break;
    m_filePtr->seek(m_rootPosition + header.children[q]);
    header = DuzQuadTreeNodeHeader(m_filePtr, kNodeHeaderSize);
    // Moves together with the header, so the node made after the loop carries the id of the header
    // it was read from.
    current = current.Child(q);
  }
  // The keys follow the last header read, where the handle stands.
  return QSharedPointer<DuzQuadTreeNode>::create(header, m_filePtr, current);
}

DuzQuadTreeNodePtr DuzQuadTree::getNode(DuzTileId tileId, int layer) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  const int level = tileId.GetLevel();
  if (!LevelHeld(level)) return {};
  DuzTileId current(tileId.GetX() >> level, tileId.GetY() >> level, 0);
  DuzQuadTreeNodePtr node = getNode(0, current, 0.0F);
  if (!node->containsLayer(layer)) return {};
  while (level - current.GetLevel() > 0) {
    const Quadrant q = QuadrantToward(tileId, level - current.GetLevel() - 1);
    if (!node->hasChild(q)) break;
    const DuzTileId child = current.Child(q);
    // The child has to be read before its layers are known. It replaces `node` only after the test
    // below, so a child without the layer ends the walk at its parent.
    const DuzQuadTreeNodePtr next = getNode(node->getChildOffset(q), child, 0.0F);
    if (!next->containsLayer(layer)) break;
    node = next;
    current = child;
  }
  return node;
}

// ---- Point descent --------------------------------------------------------------------

QVector<DuzQuadTreeNodePtr> DuzQuadTree::descend(DuzTilePointF location, int layer, bool keepPath) {
  if (!DuzPointInTile(location, DuzTileId::Root())) return {};
  // The root is taken whatever its layers.
  return DuzDescendToPoint(getNode(0, DuzTileId::Root(), 0.0F), location, layer, keepPath,
                           [this](const DuzQuadTreeNodePtr& node, Quadrant q, const DuzTileId& child) {
                             // Runs under the lock taken by getLeafNode or getNodesToLeaf, and
                             // must not take it again.
                             return getNode(node->getChildOffset(q), child, 0.0F);
                           });
}

DuzQuadTreeNodePtr DuzQuadTree::getLeafNode(DuzTilePointF location, int layer) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  // Without the kept path only the end of the descent matters, and it is the last element.
  const QVector<DuzQuadTreeNodePtr> path = descend(location, layer, false);
  return path.isEmpty() ? DuzQuadTreeNodePtr() : path.back();
}

QVector<DuzQuadTreeNodePtr> DuzQuadTree::getNodesToLeaf(DuzTilePointF location, int layer) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  return descend(location, layer, true);
}

// ---- Frame tile selection -------------------------------------------------------------

void DuzQuadTree::selectFrom(const DuzTileFilterPtr& tileFilter, int layerId, const DuzTileId& root,
                             std::vector<DuzFrameTilePtr>& frameTiles) {
  if (!tileFilter->Includes(root)) return;
  // Tile ids end at level 30.
  Selection selection{tileFilter, layerId, std::min(tileFilter->MaxLevel(), DuzTileMaxLevel), internalBaseMap(),
                      frameTiles};
  // Offset 0 is read whatever the root id, so a world copy is served from the same stored nodes
  // under shifted ids.
  getFrameTiles(selection, getNode(0, root, 0.0F));
}

void DuzQuadTree::getFrameTiles(Selection& selection, const DuzQuadTreeNodePtr& node) {
  const DuzTileId id = node->getTileId();
  if (!selection.filter->Includes(id)) return;
  if (!node->containsLayer(selection.layerId)) {
    // A chart or layer that starts below this level (a chart of one level
    // deep down) holds no data here: its tiles are in the children.
    if (id.GetLevel() >= selection.maxLevel) return;
    // Nothing is drawn through here, as this node has no data of the layer to cut sub-tiles from.
    for (Quadrant q = 0; q < 4; ++q) {
      const DuzTileId c = id.Child(q);
      const Int64 off = node->getChildOffset(q);
      if (off > 0 && selection.filter->Includes(c)) getFrameTiles(selection, getNode(off, c, 0.0F));
    }
    return;
  }
  if (id.GetLevel() >= selection.maxLevel) {
    // A tile at the maximum level is drawn from its own node, so it gets an ancestor object shared
    // with no other tile.
    const auto distance = static_cast<float>(id.DistanceSqr(selection.filter->CenterRoot()));
    selection.frameTiles.push_back(QSharedPointer<DuzQuadTreeFrameTile>::create(
        m_file, node, DuzCommonAncestorPtr::create(), id, distance, true, selection.layerId));
    return;
  }
  // Sub-tiles cut in this call share one ancestor: the source is decoded once.
  const DuzCommonAncestorPtr ancestor = DuzCommonAncestorPtr::create();
  for (Quadrant q = 0; q < 4; ++q) {
    const DuzTileId c = id.Child(q);
    if (!selection.filter->Includes(c)) continue;
    const Int64 off = node->getChildOffset(q);
    if (off > 0) {
      const DuzQuadTreeNodePtr child = getNode(off, c, 0.0F);
      if (child->containsLayer(selection.layerId)) {
        getFrameTiles(selection, child);
        // The child has taken over this quadrant; going on would also cut sub-tiles of the parent
        // over it.
        continue;
      }
    }
    // The child is absent or lacks the layer: a leaf is drawn through; a
    // node with children only by the internal basemap.
    if (node->isLeaf() || selection.internalBaseMap) getSubTiles(selection, node, ancestor, c, off > 0);
  }
}

// Splits the quadrant down to the maximum level without reading the file; the tiles all refer to
// the same ancestor node. A quadrant at level 5 with a maximum of 7 yields up to 16 tiles, fewer
// where the filter leaves some out.
void DuzQuadTree::getSubTiles(Selection& selection, const DuzQuadTreeNodePtr& ancestorNode,
                              const DuzCommonAncestorPtr& ancestor, const DuzTileId& tileId, bool loadSubTileData) {
  if (tileId.GetLevel() >= selection.maxLevel) {
    const auto distance = static_cast<float>(tileId.DistanceSqrCenter(selection.filter));
    selection.frameTiles.push_back(QSharedPointer<DuzQuadTreeFrameTile>::create(
        m_file, ancestorNode, ancestor, tileId, distance, loadSubTileData, selection.layerId));
    return;
  }
  for (Quadrant q = 0; q < 4; ++q) {
    const DuzTileId child = tileId.Child(q);
    if (selection.filter->Includes(child)) getSubTiles(selection, ancestorNode, ancestor, child, loadSubTileData);
  }
}

std::vector<DuzFrameTilePtr> DuzQuadTree::GetFrameTiles(DuzTileFilterPtr tileFilter, int layerId, DuzTileId& root) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  std::vector<DuzFrameTilePtr> frameTiles;
  selectFrom(tileFilter, layerId, root, frameTiles);
  std::sort(frameTiles.begin(), frameTiles.end(), compareFrameTileDistance);
  return frameTiles;
}

std::vector<DuzFrameTilePtr> DuzQuadTree::GetFrameTiles(DuzTileFilterPtr tileFilter, int layerId) {
  DuzTileId root = DuzTileId::Root();
  // Takes no lock of its own: the overload called here does, and the mutex is not recursive.
  return GetFrameTiles(std::move(tileFilter), layerId, root);
}

std::vector<DuzFrameTilePtr> DuzQuadTree::GetFrameTiles(DuzTileFilterPtr tileFilter, int layerId,
                                                        std::vector<DuzTileId> /*nativeTiles*/) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  std::vector<DuzFrameTilePtr> frameTiles;
  selectFrom(tileFilter, layerId, DuzTileId::Root(), frameTiles);
  // The world copy is appended to the same list before sorting, so tiles from both sides of the
  // date line are ordered together by distance.
  if (tileFilter->DateLineCrossEtoW()) {
    selectFrom(tileFilter, layerId, DuzTileId(-1, 0, 0), frameTiles);
  } else if (tileFilter->DateLineCrossWtoE()) {
    selectFrom(tileFilter, layerId, DuzTileId(1, 0, 0), frameTiles);
  }
  std::sort(frameTiles.begin(), frameTiles.end(), compareFrameTileDistance);
  return frameTiles;
}

// ---- Node collection ------------------------------------------------------------------

void DuzQuadTree::getNodes(const DuzTileFilterPtr& tileFilter, int layerId, const DuzQuadTreeNodePtr& node,
                           std::vector<DuzQuadTreeNodePtr>& nodes) {
  const DuzTileId id = node->getTileId();
  if (!tileFilter->Includes(id) || !node->containsLayer(layerId)) return;
  // Tile ids end at level 30: a deeper child is no tile.
  if (id.GetLevel() >= DuzTileMaxLevel) {
    nodes.push_back(node);
    return;
  }
  for (Quadrant q = 0; q < 4; ++q) {
    const DuzTileId c = id.Child(q);
    if (!tileFilter->Includes(c)) continue;
    const Int64 off = node->getChildOffset(q);
    if (off <= 0) {
      // One included quadrant without a usable child is enough to take this node, once, for the
      // quadrants still to come. Nodes already collected from earlier quadrants stay in the list.
      nodes.push_back(node);
      return;
    }
    // The distance is given at reading because GetNodes sorts by it; the tile and point lookups
    // pass 0.
    const DuzQuadTreeNodePtr child = getNode(off, c, static_cast<float>(c.DistanceSqrCenter(tileFilter)));
    if (!child->containsLayer(layerId)) {
      nodes.push_back(node);
      return;
    }
    getNodes(tileFilter, layerId, child, nodes);
  }
}

std::vector<DuzQuadTreeNodePtr> DuzQuadTree::GetNodes(DuzTileFilterPtr tileFilter, int layerId, DuzTileId& root) {
  const std::lock_guard<std::mutex> lock(m_fileMutex);
  std::vector<DuzQuadTreeNodePtr> nodes;
  if (!tileFilter->Includes(root)) return nodes;
  getNodes(tileFilter, layerId, getNode(0, root, static_cast<float>(root.DistanceSqrCenter(tileFilter))), nodes);
  std::sort(nodes.begin(), nodes.end(), compareNodeDistance);
  return nodes;
}

}  // namespace DuzLib

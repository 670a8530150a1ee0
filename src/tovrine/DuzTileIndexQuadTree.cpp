/*
 * Searches the tile-index quadtree of a file, fetching each node by its block offset as the search
 * reaches it. A filter search runs through Walk, which gathers frame tiles or nodes that are then
 * sorted by distance; the other searches descend toward one tile or one point. In the filter and
 * tile searches a child without the wanted layer counts as absent, and the last node above it that
 * has the layer stands in.
 */
#include "tovrine/DuzTileIndexQuadTree.h"

#include "tovrine/DuzPointDescent.h"

#include <algorithm>

namespace DuzLib {

namespace {

// NaN fails both comparisons and so counts as outside.
bool InsideRoot(double v) { return v >= 0.0 && v <= 1.0; }

}  // namespace

// One traversal of a filter: what it asks for and what it has found.
struct DuzTileIndexQuadTree::Walk {
  // The tree and filter are borrowed from the calling GetFrameTiles or GetNodes, so a Walk must
  // not outlive that call.
  DuzTileIndexQuadTree& tree;
  const DuzTileFilterPtr& filter;
  int layer;
  // Filled by Collect and SubTiles; Visit fills nodes instead, so one of the two lists stays empty
  // in each walk.
  std::vector<DuzFrameTilePtr> frameTiles;
  std::vector<DuzQuadTreeNodePtr> nodes;

  void EmitFrameTile(const DuzQuadTreeNodePtr& node, const DuzCommonAncestorPtr& ancestor, const DuzTileId& id) {
    const auto distance = static_cast<float>(id.DistanceSqr(filter->CenterRoot()));
    frameTiles.push_back(
        QSharedPointer<DuzTileIndexFrameTile>::create(node, ancestor, id, distance, tree.m_file, true, layer));
  }

  // Covers the wanted area with frame tiles at the filter's MaxLevel. Where the tree ends early,
  // the quadrant is still split down to that level: with MaxLevel 5, a level 3 node lacking a
  // child yields up to four level 5 tiles there, drawn from that node and sharing one ancestor
  // object.
  void Collect(const DuzQuadTreeNodePtr& node, DuzTileId id) {
    if (!filter->Includes(id) || !node->containsLayer(layer)) return;
    if (id.GetLevel() >= filter->MaxLevel()) {
      EmitFrameTile(node, DuzCommonAncestorPtr::create(), id);
      return;
    }
    for (Quadrant q = 0; q < 4; ++q) {
      DuzTileId child = id.Child(q);
      if (!filter->Includes(child)) continue;
      if (node->hasChild(q)) {
        // The node's distance can stay 0 because EmitFrameTile works out each frame tile's own.
        const DuzQuadTreeNodePtr next = tree.getNode(node->getChildOffset(q), child, 0.0F);
        if (next->containsLayer(layer)) {
          Collect(next, child);
          continue;
        }
      }
      SubTiles(node, child, DuzCommonAncestorPtr::create());
    }
  }

  // Frame tiles below `tile` drawn from `node`, all sharing one ancestor.
  void SubTiles(const DuzQuadTreeNodePtr& node, const DuzTileId& tile, const DuzCommonAncestorPtr& ancestor) {
    // Equality is enough to end the recursion: Collect calls this only from above MaxLevel, so the
    // first tile is at that level or shallower.
    if (tile.GetLevel() == filter->MaxLevel()) {
      EmitFrameTile(node, ancestor, tile);
      return;
    }
    for (Quadrant q = 0; q < 4; ++q) {
      const DuzTileId child = tile.Child(q);
      if (filter->Includes(child)) SubTiles(node, child, ancestor);
    }
  }

  void Visit(const DuzQuadTreeNodePtr& node, DuzTileId id) {
    if (!filter->Includes(id) || !node->containsLayer(layer)) return;
    if (id.GetLevel() >= filter->MaxLevel()) {
      nodes.push_back(node);
      return;
    }
    for (Quadrant q = 0; q < 4; ++q) {
      DuzTileId child = id.Child(q);
      if (!filter->Includes(child)) continue;
      // The node stands in for the missing quadrant and is added once, as the loop ends here.
      // Nodes found in earlier quadrants stay in the list beside it.
      if (!node->hasChild(q)) {
        nodes.push_back(node);
        return;
      }
      // Unlike in Collect, the nodes themselves are the result here, so each carries its real
      // distance.
      const auto distance = static_cast<float>(child.DistanceSqrCenter(filter));
      const DuzQuadTreeNodePtr next = tree.getNode(node->getChildOffset(q), child, distance);
      if (!next->containsLayer(layer)) {
        nodes.push_back(node);
        return;
      }
      Visit(next, child);
    }
  }
};

DuzQuadTreeNodePtr DuzTileIndexQuadTree::getNode(Int64 offset, DuzTileId& tileId, float distanceSqr) {
  // Any block id is accepted because a child offset may lead to a block of bare tile pointers,
  // which decodes as a leaf.
  const DuzBlockPtr block = m_duzFileSource->GetBlock(offset, DuzBlockId_ANY);
  return QSharedPointer<DuzTileIndexNode>::create(block, tileId, distanceSqr);
}

// Returns the node of the tile or, where the tree or the layer ends sooner, of its deepest
// reachable ancestor. A null layer skips the layer checks; the result is null for an invalid level
// or a root without the layer.
DuzQuadTreeNodePtr DuzTileIndexQuadTree::DescendToTile(const DuzTileId& tileId, const int* layer) {
  const int level = tileId.GetLevel();
  if (level < 0 || level > DuzTileMaxLevel) return {};
  // The root of the tile's own world copy.
  DuzTileId current(tileId.GetX() >> level, tileId.GetY() >> level, 0);
  DuzQuadTreeNodePtr node = getNode(m_rootOffset, current, 0.0F);
  if (layer != nullptr && !node->containsLayer(*layer)) return {};
  const int x = tileId.GetX(true);
  const int y = tileId.GetY();
  while (current.GetLevel() < level) {
    const int bit = level - current.GetLevel() - 1;
    // Reads the coordinates from the top bit down: (5, 2) at level 3 passes through quadrants 1, 2
    // and 1. x is wrapped for this, while current keeps the world copy.
    const Quadrant q = ((x >> bit) & 1) + 2 * ((y >> bit) & 1);
    if (!node->hasChild(q)) break;
    DuzTileId child = current.Child(q);
    const DuzQuadTreeNodePtr next = getNode(node->getChildOffset(q), child, 0.0F);
    if (layer != nullptr && !next->containsLayer(*layer)) break;
    node = next;
    current = child;
  }
  return node;
}

DuzQuadTreeNodePtr DuzTileIndexQuadTree::getNode(DuzTileId& tileId) { return DescendToTile(tileId, nullptr); }

DuzQuadTreeNodePtr DuzTileIndexQuadTree::getNode(DuzTileId tileId, int layer) { return DescendToTile(tileId, &layer); }

QVector<DuzQuadTreeNodePtr> DuzTileIndexQuadTree::DescendToPoint(DuzTilePointF p, int layer, bool keepPath) {
  if (!InsideRoot(p.x) || !InsideRoot(p.y)) return {};
  DuzTileId id = DuzTileId::Root();
  const DuzQuadTreeNodePtr node = getNode(m_rootOffset, id, 0.0F);
  if (!node->containsLayer(layer)) return {};
  return DuzDescendToPoint(node, p, layer, keepPath,
                           [this](const DuzQuadTreeNodePtr& from, Quadrant q, DuzTileId child) {
                             return getNode(from->getChildOffset(q), child, 0.0F);
                           });
}

DuzQuadTreeNodePtr DuzTileIndexQuadTree::getLeafNode(DuzTilePointF location, int layer) {
  const QVector<DuzQuadTreeNodePtr> path = DescendToPoint(location, layer, false);
  // The path is empty for a point outside the root square or a root without the layer.
  return path.isEmpty() ? DuzQuadTreeNodePtr() : path.back();
}

QVector<DuzQuadTreeNodePtr> DuzTileIndexQuadTree::getNodesToLeaf(DuzTilePointF location, int layer) {
  return DescendToPoint(location, layer, true);
}

std::vector<DuzFrameTilePtr> DuzTileIndexQuadTree::GetFrameTiles(DuzTileFilterPtr filter, int layerId,
                                                                  DuzTileId& root) {
  Walk walk{*this, filter, layerId, {}, {}};
  // Tested before getNode so that an unwanted root costs no block fetch.
  if (!filter->Includes(root)) return {};
  walk.Collect(getNode(m_rootOffset, root, 0.0F), root);
  std::sort(walk.frameTiles.begin(), walk.frameTiles.end(), CompareFrameTileDistance);
  // A member of a local is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(walk.frameTiles);
}

std::vector<DuzFrameTilePtr> DuzTileIndexQuadTree::GetFrameTiles(DuzTileFilterPtr filter, int layerId) {
  DuzTileId root = DuzTileId::Root();
  return GetFrameTiles(std::move(filter), layerId, root);
}

std::vector<DuzQuadTreeNodePtr> DuzTileIndexQuadTree::GetNodes(DuzTileFilterPtr filter, int layerId,
                                                               DuzTileId& root) {
  Walk walk{*this, filter, layerId, {}, {}};
  if (!filter->Includes(root)) return {};
  // The root needs its distance too, since Visit may add the root node itself.
  const auto distance = static_cast<float>(root.DistanceSqr(filter->CenterRoot()));
  walk.Visit(getNode(m_rootOffset, root, distance), root);
  std::sort(walk.nodes.begin(), walk.nodes.end(), CompareNodeDistance);
  return std::move(walk.nodes);
}

DuzTileIndexFrameTile::~DuzTileIndexFrameTile() { m_file.clear(); }

}  // namespace DuzLib

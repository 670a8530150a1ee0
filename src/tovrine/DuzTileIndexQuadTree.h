// The tile-index tree: a chart's spatial index as a tree of node blocks read
// through the chart's file source, and the frame tiles it hands out. The tree
// keeps no nodes and no mutable state: every operation reads the nodes it
// visits again, so several threads may walk it at once (the file source
// serialises the reads).
#pragma once

#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzFrameTileBase.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzTileIndex.h"

namespace DuzLib {

class DuzTileIndexQuadTree : public DuzQuadTreeInterface {
 public:
  DuzTileIndexQuadTree(DuzFileSourcePtr fileSource, Int64 rootOffset, DuzFileWeakPtr file)
      : m_duzFileSource(std::move(fileSource)), m_rootOffset(rootOffset), m_file(std::move(file)) {}

  // The node block at offset (any block id), with a copy of the id, the
  // distance and no tile.
  DuzQuadTreeNodePtr getNode(Int64 offset, DuzTileId& tileId, float distanceSqr);

  DuzQuadTreeNodePtr getNode(DuzTileId& tileId) override;
  DuzQuadTreeNodePtr getNode(DuzTileId tileId, int layer) override;
  // The point descent stops at level 30, the deepest a tile id holds, so a
  // node block that names itself as its child ends the walk.
  DuzQuadTreeNodePtr getLeafNode(DuzTilePointF location, int layer) override;
  QVector<DuzQuadTreeNodePtr> getNodesToLeaf(DuzTilePointF location, int layer) override;
  std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr filter, int layerId, DuzTileId& root) override;
  std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr filter, int layerId) override;
  std::vector<DuzQuadTreeNodePtr> GetNodes(DuzTileFilterPtr filter, int layerId, DuzTileId& root) override;

  static bool CompareFrameTileDistance(const DuzFrameTilePtr& left, const DuzFrameTilePtr& right) {
    return left->getDistanceSqr() < right->getDistanceSqr();
  }
  static bool CompareNodeDistance(const DuzQuadTreeNodePtr& left, const DuzQuadTreeNodePtr& right) {
    return left->getDistanceSqr() < right->getDistanceSqr();
  }

  DuzFileSourcePtr m_duzFileSource;
  Int64 m_rootOffset;
  DuzFileWeakPtr m_file;

 private:
  struct Walk;
  // The point descent: every node from the root down, empty for a point
  // outside the root or a layer the root lacks.
  QVector<DuzQuadTreeNodePtr> DescendToPoint(DuzTilePointF location, int layer, bool keepPath);
  // The descent towards a tile; with a layer, it stops before a child that
  // lacks it.
  DuzQuadTreeNodePtr DescendToTile(const DuzTileId& tileId, const int* layer);
};

// A frame tile of the tile-index tree.
class DuzTileIndexFrameTile : public DuzFrameTileBase {
 public:
  DuzTileIndexFrameTile(DuzQuadTreeNodePtr node, DuzCommonAncestorPtr const& ancestor, DuzTileId frameTileId,
                        float distanceSqr, DuzFileWeakPtr file, bool loadTile, int layer)
      : DuzFrameTileBase(std::move(file), std::move(node), ancestor, frameTileId, distanceSqr, loadTile, layer) {}
  // Lets go of the chart file first.
  ~DuzTileIndexFrameTile() override;

  // The tile-index tree does not tell its frame tiles' sources apart.
  bool isLeaf() const override { return false; }
  QString ToString() const override { return m_frameTileId->ToString(); }
};

}  // namespace DuzLib

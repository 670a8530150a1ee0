// The tile-index tree: a chart's spatial index as a tree of node blocks read
// through the chart's file source, and the frame tiles it hands out. The tree
// keeps no nodes and no mutable state: every operation reads the nodes it
// visits again, so several threads may walk it at once (the file source
// serialises the reads).
#pragma once

#include "tovrine/DuzFileSource.h"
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
class DuzTileIndexFrameTile : public DuzFrameTileInterface {
 public:
  DuzTileIndexFrameTile(DuzQuadTreeNodePtr node, DuzCommonAncestorPtr const& ancestor, DuzTileId frameTileId,
                        float distanceSqr, DuzFileWeakPtr file, bool loadTile, int layer)
      : m_file(std::move(file)),
        m_node(std::move(node)),
        m_ancestor(ancestor),
        m_frameTileId(TileIdPtr::create(frameTileId)),
        m_distanceSqr(distanceSqr),
        m_loadTile(loadTile),
        m_layer(layer) {}
  ~DuzTileIndexFrameTile() override;

  DuzTileId getFrameTileId() const override { return *m_frameTileId; }
  TileIdPtr getFrameTileIdPtr() const override { return m_frameTileId; }
  DuzTileId getSourceTileId() const override { return m_node->getTileId(); }
  TileIdPtr getSourceTileIdPtr() const override { return m_node->getTileIdPtr(); }
  Int64 getOffset(int layer) const override { return m_node->getLayerOffset(layer); }
  Int64 getOffset() const override { return m_node->getLayerOffset(m_layer); }
  DuzTilePtr getTile() const override { return DuzCommonAncestor::TileOf(m_ancestor); }
  DuzFileWeakPtr getFile() const override { return m_file; }
  void setTile(DuzTilePtr tile) override { DuzCommonAncestor::Store(m_ancestor, std::move(tile)); }
  bool sourceTileLoaded() const override { return !DuzCommonAncestor::TileOf(m_ancestor).isNull(); }
  bool loadTile() const override { return m_loadTile; }
  bool isSubtile() const override { return !(*m_frameTileId == m_node->getTileId()); }
  // The tile-index tree does not tell its frame tiles' sources apart.
  bool isLeaf() const override { return false; }
  DuzCommonAncestorPtr getAncestor() const override { return m_ancestor; }
  void setAncestor(DuzCommonAncestorPtr ancestor) override { m_ancestor = std::move(ancestor); }
  void removeAncestor() override { m_ancestor.reset(); }
  int layer() const override { return m_layer; }
  void setLayer(int layer) override { m_layer = layer; }
  float getDistanceSqr() const override { return m_distanceSqr; }
  QString ToString() const override { return m_frameTileId->ToString(); }

  DuzFileWeakPtr m_file;
  DuzQuadTreeNodePtr m_node;
  DuzCommonAncestorPtr m_ancestor;
  TileIdPtr m_frameTileId;
  float m_distanceSqr;
  bool m_loadTile;
  int m_layer;
};

}  // namespace DuzLib

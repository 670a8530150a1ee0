// What the frame tiles of the two indexes share: the chart file, the source
// node, the common ancestor holding the loaded source tile, the frame tile,
// its distance, the load flag and the layer, and every operation over them.
// Each index's frame tile adds what it alone decides: whether the source is
// a leaf and its text.
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"

#include <utility>

namespace DuzLib {

class DuzFrameTileBase : public DuzFrameTileInterface {
 public:
  DuzFrameTileBase(DuzFileWeakPtr file, DuzQuadTreeNodePtr node, DuzCommonAncestorPtr ancestor,
                   const DuzTileId& frameTileId, float distanceSqr, bool loadTile, int layer)
      : m_file(std::move(file)),
        m_node(std::move(node)),
        m_ancestor(std::move(ancestor)),
        m_frameTileId(TileIdPtr::create(frameTileId)),
        m_distanceSqr(distanceSqr),
        m_loadTile(loadTile),
        m_layer(layer) {}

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
  // The same tile in two world copies is no sub-tile.
  bool isSubtile() const override { return !(*m_frameTileId == m_node->getTileId()); }
  DuzCommonAncestorPtr getAncestor() const override { return m_ancestor; }
  void setAncestor(DuzCommonAncestorPtr ancestor) override { m_ancestor = std::move(ancestor); }
  void removeAncestor() override { m_ancestor.reset(); }
  int layer() const override { return m_layer; }
  void setLayer(int layer) override { m_layer = layer; }
  float getDistanceSqr() const override { return m_distanceSqr; }

  DuzFileWeakPtr m_file;
  DuzQuadTreeNodePtr m_node;
  DuzCommonAncestorPtr m_ancestor;
  TileIdPtr m_frameTileId;
  float m_distanceSqr;
  bool m_loadTile;
  int m_layer;
};

}  // namespace DuzLib

// What the engine sees of a chart's spatial index, whichever of the two a
// chart carries (the tile-index tree of blocks 4, or the quad tree of block
// 6): the tree, its nodes, the frame tiles a view is drawn from, and the
// common ancestor that lets the frame tiles drawn from one node share the
// node's loaded tile.
#pragma once

#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWeakPointer>

#include <utility>
#include <vector>

namespace DuzLib {

class DuzTileInterface;
using DuzTilePtr = QSharedPointer<DuzTileInterface>;
class DuzFile;
using DuzFilePtr = QSharedPointer<DuzFile>;
using DuzFileWeakPtr = QWeakPointer<DuzFile>;

// One node of an index: its children, its tiles by layer, and a tile its
// user attaches.
class DuzQuadTreeNodeInterface {
 public:
  virtual bool hasChild(Quadrant quadrant) const = 0;
  virtual bool isLeaf() const = 0;
  // Where the child is stored (the meaning is the index's).
  virtual Int64 getChildOffset(Quadrant quadrant) const = 0;
  virtual bool containsLayer(Int32 layer) const = 0;
  virtual DuzTileId getTileId() const = 0;
  virtual TileIdPtr getTileIdPtr() const = 0;
  // File offset of the node's tile block of the layer.
  virtual Int64 getLayerOffset(Int32 layer) const = 0;
  virtual DuzTilePtr getTile() const = 0;
  virtual void setTile(DuzTilePtr tile) = 0;
  virtual float getDistanceSqr() const = 0;
  virtual ~DuzQuadTreeNodeInterface() = default;
};
using DuzQuadTreeNodePtr = QSharedPointer<DuzQuadTreeNodeInterface>;

// The loaded source tile shared by the frame tiles drawn from one node.
struct DuzCommonAncestor {
  // The ancestor's tile; empty without an ancestor.
  static DuzTilePtr TileOf(const QSharedPointer<DuzCommonAncestor>& ancestor) {
    return ancestor ? ancestor->m_tile : DuzTilePtr();
  }
  // Stores the tile in the ancestor, giving the holder a new one first when
  // it has none.
  static void Store(QSharedPointer<DuzCommonAncestor>& ancestor, DuzTilePtr tile) {
    if (!ancestor) ancestor = QSharedPointer<DuzCommonAncestor>::create();
    ancestor->m_tile = std::move(tile);
  }

  DuzTilePtr m_tile;
};
using DuzCommonAncestorPtr = QSharedPointer<DuzCommonAncestor>;

// One tile of a view to be drawn, and the node whose tile data fills it.
class DuzFrameTileInterface {
 public:
  virtual DuzTileId getFrameTileId() const = 0;
  virtual TileIdPtr getFrameTileIdPtr() const = 0;
  virtual DuzTileId getSourceTileId() const = 0;
  virtual TileIdPtr getSourceTileIdPtr() const = 0;
  virtual Int64 getOffset(int layer) const = 0;
  virtual Int64 getOffset() const = 0;
  // The loaded source tile; empty without an ancestor or before loading.
  virtual DuzTilePtr getTile() const = 0;
  virtual DuzFileWeakPtr getFile() const = 0;
  // Stores the loaded source tile in the common ancestor, making one first
  // when there is none.
  virtual void setTile(DuzTilePtr tile) = 0;
  virtual bool sourceTileLoaded() const = 0;
  virtual bool loadTile() const = 0;
  virtual bool isSubtile() const = 0;
  virtual bool isLeaf() const = 0;
  virtual DuzCommonAncestorPtr getAncestor() const = 0;
  virtual void setAncestor(DuzCommonAncestorPtr ancestor) = 0;
  virtual void removeAncestor() = 0;
  virtual int layer() const = 0;
  virtual void setLayer(int layer) = 0;
  virtual float getDistanceSqr() const = 0;
  virtual QString ToString() const = 0;
  virtual ~DuzFrameTileInterface() = default;
};
using DuzFrameTilePtr = QSharedPointer<DuzFrameTileInterface>;

// A chart's spatial index.
class DuzQuadTreeInterface {
 public:
  // The node of the tile, or its deepest stored ancestor.
  virtual DuzQuadTreeNodePtr getNode(DuzTileId& tileId) = 0;
  // The deepest node on the tile's path holding the layer.
  virtual DuzQuadTreeNodePtr getNode(DuzTileId tileId, int layer) = 0;
  // The deepest node holding the layer whose tile contains a root point.
  virtual DuzQuadTreeNodePtr getLeafNode(DuzTilePointF location, int layer) = 0;
  // Every node of that path, root first.
  virtual QVector<DuzQuadTreeNodePtr> getNodesToLeaf(DuzTilePointF location, int layer) = 0;
  // The frame tiles of a layer that the filter wants, nearest first.
  virtual std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr filter, int layerId, DuzTileId& root) = 0;
  virtual std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr filter, int layerId) = 0;
  // The deepest nodes holding the layer that the filter wants, nearest first.
  virtual std::vector<DuzQuadTreeNodePtr> GetNodes(DuzTileFilterPtr filter, int layerId, DuzTileId& root) = 0;
  virtual ~DuzQuadTreeInterface() = default;
};
using DuzQuadTreePtr = QSharedPointer<DuzQuadTreeInterface>;

}  // namespace DuzLib

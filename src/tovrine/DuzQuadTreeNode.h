// A node of the quad-tree block (id 6), read straight from the chart file,
// and the frame tiles drawn from such nodes. On disk a node is four Int32
// child offsets (relative to the root node's position; 0 or less: none), a
// UInt16 key count and a reserved UInt16, then that many UInt64 tile keys
// (layer in bits 48-63, tile block offset in bits 0-47), little-endian.
#pragma once

#include "tovrine/DuzFrameTileBase.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QFile>
#include <QSharedPointer>

#include <map>

namespace DuzLib {

class DuzQuadTreeNode : public DuzQuadTreeNodeInterface {
 public:
  // Reads the node where the file stands. Throws "Error reading quad tree
  // node" when the header cannot be read, "Error reading tile key" for a key
  // cut short.
  DuzQuadTreeNode(QSharedPointer<QFile> file, DuzTileId tileId, float distanceSqr);
  // Takes a header already read and reads only its keys, from where the
  // file stands; distance 0.
  DuzQuadTreeNode(DuzQuadTreeNodeHeader const& header, QSharedPointer<QFile> const& file, DuzTileId const& tileId);

  // The header (its on-disk size is 20), then the keys; false when the
  // header cannot be read.
  bool Read(QSharedPointer<QFile> file);

  bool hasChild(Quadrant quadrant) const override { return getChildOffset(quadrant) > 0; }
  bool isLeaf() const override;
  // The child's position relative to the root node; 0 for a number outside 0..3.
  Int64 getChildOffset(Quadrant quadrant) const override;
  bool containsLayer(Int32 layerId) const override { return m_keys.count(layerId) != 0; }
  DuzTileId getTileId() const override { return *m_tileId; }
  TileIdPtr getTileIdPtr() const override { return m_tileId; }
  // The low 48 bits of the layer's key; throws "Layer does not exist!".
  Int64 getLayerOffset(Int32 layerId) const override;
  DuzTilePtr getTile() const override { return m_tile; }
  void setTile(DuzTilePtr tile) override { m_tile = std::move(tile); }
  float getDistanceSqr() const override { return m_distanceSqr; }

  DuzQuadTreeNodeHeader m_header;
  // One key per layer; a layer repeated in the file keeps its last key.
  std::map<int, DuzQuadTreeTileKey> m_keys;
  TileIdPtr m_tileId;
  DuzTilePtr m_tile;
  float m_distanceSqr = 0.0F;

 private:
  void ReadKeys(const QSharedPointer<QFile>& file);
};

// A frame tile of the file quad tree.
class DuzQuadTreeFrameTile : public DuzFrameTileBase {
 public:
  DuzQuadTreeFrameTile(DuzFileWeakPtr file, DuzQuadTreeNodePtr const& node, DuzCommonAncestorPtr const& ancestor,
                       DuzTileId frameTileId, float distanceSqr, bool loadTile, int layer)
      : DuzFrameTileBase(std::move(file), node, ancestor, frameTileId, distanceSqr, loadTile, layer) {}

  bool isLeaf() const override { return m_node->isLeaf(); }
  // "[source,frame]" of the two ids' texts.
  QString ToString() const override;
};

}  // namespace DuzLib

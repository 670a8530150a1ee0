// A node of the tile-index tree (blocks of id 4): four absolute child
// offsets, then 16-byte tile pointers, one per layer, to the end of the
// payload. A node read at a child offset whose block has another id carries
// no child list: its whole payload is tile pointers and it is a leaf.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"

#include <map>

namespace DuzLib {

// One decoded node.
class DuzTileIndex {
 public:
  DuzTileIndex() = default;
  explicit DuzTileIndex(const DuzBlockPtr& block) { init(block); }

  // Decodes a block into this node; a null block leaves it empty. Throws
  // "Error decoding tile index" for a node block shorter than its child
  // list and "Error decoding tile pointer" for a pointer cut short.
  void init(const DuzBlockPtr& block);

  // The child offset of a quadrant; 0 (none) for a number outside 0..3.
  Int64 Child(Quadrant quadrant) const;
  Int64 TopLeft() const { return children[DuzQuandrant_TopLeft]; }
  Int64 TopRight() const { return children[DuzQuandrant_TopRight]; }
  Int64 BottomLeft() const { return children[DuzQuandrant_BottomLeft]; }
  Int64 BottomRight() const { return children[DuzQuandrant_BottomRight]; }
  bool IsLeaf() const;
  bool HasSomeChildren() const;
  bool HasAllChildren() const;

  bool ContainsLayer(Int32 layerId) const { return tiles.count(layerId) != 0; }
  // The layer's tile block offset; a missing layer throws std::out_of_range.
  Int64 GetOffset(Int32 layerId) const { return tiles.at(layerId).Offset; }
  // A copy of the layer's pointer; a missing layer is stored as an all-zero
  // pointer first.
  TilePointerStruct TilePointer(Int32 layerId) { return tiles[layerId]; }
  // Stores the pointer under its layer, replacing one there.
  void add(const TilePointerStruct& pointer) { tiles[pointer.LayerId] = pointer; }

  Int64 children[4] = {0, 0, 0, 0};
  std::map<int, TilePointerStruct> tiles;
};

// A node of the tree as the engine sees it.
class DuzTileIndexNode : public DuzTileIndex, public DuzQuadTreeNodeInterface {
 public:
  DuzTileIndexNode(const DuzBlockPtr& block, const DuzTileId& tileId, float distanceSqr)
      : DuzTileIndex(block), m_tileId(TileIdPtr::create(tileId)), m_distanceSqr(distanceSqr) {}

  bool hasChild(Quadrant quadrant) const override { return Child(quadrant) > 0; }
  bool isLeaf() const override { return IsLeaf(); }
  Int64 getChildOffset(Quadrant quadrant) const override { return Child(quadrant); }
  bool containsLayer(Int32 layer) const override { return ContainsLayer(layer); }
  DuzTileId getTileId() const override { return *m_tileId; }
  TileIdPtr getTileIdPtr() const override { return m_tileId; }
  Int64 getLayerOffset(Int32 layer) const override { return GetOffset(layer); }
  DuzTilePtr getTile() const override { return m_tile; }
  void setTile(DuzTilePtr tile) override { m_tile = std::move(tile); }
  float getDistanceSqr() const override { return m_distanceSqr; }

  TileIdPtr m_tileId;
  DuzTilePtr m_tile;
  float m_distanceSqr = 0.0F;
};

}  // namespace DuzLib

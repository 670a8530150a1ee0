// What travels with one tile through the render road: the chart layer, the
// file offset of the tile's data block and, when there is one, the frame
// tile it stands for. Never changed after construction.
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzTypes.h"

#include <QSharedPointer>
#include <QString>

namespace DuzLib {

class DuzTileRenderInfoInterface {
 public:
  virtual QString ToString() const = 0;
  virtual int layer() const = 0;
  virtual Int64 blockOffset() const = 0;
  virtual DuzFrameTilePtr frameTilePtr() const = 0;
  virtual ~DuzTileRenderInfoInterface() = default;
};

using DuzTileRenderInfoPtr = QSharedPointer<DuzTileRenderInfoInterface>;

class TileRenderInfo : public DuzTileRenderInfoInterface {
 public:
  TileRenderInfo(int layer, Int64 blockOffset, DuzFrameTilePtr frameTile);
  // Layer 0, offset 0.
  explicit TileRenderInfo(DuzFrameTilePtr frameTile);

  // "No Frame Tile. Layer: 3 | Offset: 4096" without a frame tile, else
  // "Frame Tile source id: (x, y) [level] | Frame tile id: (x, y) [level] |
  // Layer: 2 | Offset: 1234 |".
  QString ToString() const override;
  int layer() const override { return m_layer; }
  Int64 blockOffset() const override { return m_blockOffset; }
  // A reference of its own: it outlives the render info.
  DuzFrameTilePtr frameTilePtr() const override { return m_frameTile; }
  bool isFrameTileSet() const { return !m_frameTile.isNull(); }
  // The same facts as one debug message.
  void DebugDisplay() const;

 private:
  int m_layer;
  Int64 m_blockOffset;
  DuzFrameTilePtr m_frameTile;
};

}  // namespace DuzLib

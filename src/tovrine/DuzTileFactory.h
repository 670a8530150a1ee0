// Makes the tile of a tile block: a raster tile for a block whose id has
// the raster bit (0x100: 256 PNG, 257 JPEG), a vector tile for any other
// (516 vector, 531 ENC). The tiles' own exceptions pass.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzTileInterface.h"

namespace DuzLib {

class DuzTileFactory {
 public:
  static DuzTilePtr Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                           DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, DuzTileOptions loadOptions,
                           bool isLeaf);
  // Whether a block id names a raster tile.
  static bool isRasterBlock(UInt16 blockId) { return (blockId & DuzBlockId_RasterBlock) != 0; }
};

}  // namespace DuzLib

#include "tovrine/DuzTileFactory.h"

#include "tovrine/DuzRasterTile.h"
#include "tovrine/DuzVectorTile.h"

#include <utility>

namespace DuzLib {

DuzTilePtr DuzTileFactory::Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                                  DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, DuzTileOptions loadOptions,
                                  bool isLeaf) {
  // A missing block goes to the vector tile, which refuses it as a payload
  // no header fits.
  if (block && isRasterBlock(block->Header().CompactBlockHeader.BlockId)) {
    return DuzRasterTile::Create(tileId, layer, std::move(block), std::move(duzFile), std::move(renderAssets),
                                 loadTimeNSec, isLeaf);
  }
  return DuzVectorTile::Create(tileId, layer, std::move(block), std::move(duzFile), std::move(renderAssets),
                               loadTimeNSec, isLeaf, loadOptions);
}

}  // namespace DuzLib

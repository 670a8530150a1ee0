/*
 * Decodes a tile-index block into child offsets and per-layer tile pointers, and answers which
 * children exist; an offset of zero or less counts as no child.
 */
#include "tovrine/DuzTileIndex.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

// Nothing is cleared first, so pointers join those already held, and a later pointer for the same
// layer wins.
void DuzTileIndex::init(const DuzBlockPtr& block) {
  if (!block) return;
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  const DuzDevicePtr device = buffer;
  if (block->Header().CompactBlockHeader.BlockId == DuzBlockId_TileIndex) {
    DuzTileIndexStruct list;
    if (!ReadFixed(list, device)) throw DuzException("Error decoding tile index");
    for (int q = 0; q < 4; ++q) children[q] = list.children[q];
  }
  while (!buffer->atEnd()) add(TilePointerStruct(device));
}

Int64 DuzTileIndex::Child(Quadrant quadrant) const {
  return quadrant >= 0 && quadrant < 4 ? children[quadrant] : 0;
}

bool DuzTileIndex::IsLeaf() const { return !HasSomeChildren(); }

bool DuzTileIndex::HasSomeChildren() const {
  for (const Int64 child : children) {
    if (child > 0) return true;
  }
  return false;
}

bool DuzTileIndex::HasAllChildren() const {
  for (const Int64 child : children) {
    if (child <= 0) return false;
  }
  return true;
}

}  // namespace DuzLib

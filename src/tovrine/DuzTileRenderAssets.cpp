/*
 * Turns a tile's pixel origin into pattern phases: origin 70 with a 32-wide box gives -6.
 */
#include "tovrine/DuzTileRenderAssets.h"

namespace DuzLib {

int DuzTileRenderAssets::xOffset(const QRect& box) const {
  if (box.width() <= 0) return 0;
  return -(m_xOffset % box.width());
}

int DuzTileRenderAssets::yOffset(const QRect& box) const {
  if (box.height() <= 0) return 0;
  return -(m_yOffset % box.height());
}

}  // namespace DuzLib

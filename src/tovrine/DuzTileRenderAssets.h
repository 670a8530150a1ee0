// What one tile hands to its geometries besides the chart's drawing assets:
// the tile's pixel origin in the frame, so that pattern fills line up across
// tiles, and a fudge factor (1.0 for vector tiles).
#pragma once

#include <QRect>
#include <QSharedPointer>

namespace DuzLib {

struct DuzTileRenderAssets {
  DuzTileRenderAssets() = default;
  DuzTileRenderAssets(int xOffset, int yOffset, qreal fudgeFactor = 1.0)
      : m_xOffset(xOffset), m_yOffset(yOffset), m_fudgeFactor(fudgeFactor) {}

  // The pattern phase of a box: the negated remainder of the tile's origin
  // divided by the box's width (height), with the sign of the origin. 0 for a
  // box without width (height).
  int xOffset(const QRect& box) const;
  int yOffset(const QRect& box) const;

  int m_xOffset = 0;
  int m_yOffset = 0;
  qreal m_fudgeFactor = 1.0;
};
using DuzTileRenderAssetsPtr = QSharedPointer<DuzLib::DuzTileRenderAssets>;

}  // namespace DuzLib

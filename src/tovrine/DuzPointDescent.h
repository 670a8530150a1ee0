// The descent of a spatial index toward a point in root coordinates, which
// both indexes share: from the root node into the quadrant that holds the
// point while that child exists and holds the layer, down to level 30 at
// most (the deepest a tile id holds), so a node that names itself as its
// child ends the walk.
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"

#include <cmath>

namespace DuzLib {

// The point lies in the tile: both bounds included; NaN lies outside.
inline bool DuzPointInTile(DuzTilePointF p, const DuzTileId& id) {
  const double side = std::ldexp(1.0, id.GetLevel());
  const double x = id.GetX();
  const double y = id.GetY();
  return x / side <= p.x && p.x <= (x + 1.0) / side && y / side <= p.y && p.y <= (y + 1.0) / side;
}

// The quadrant of the tile holding the point; a point on a centre line goes
// to the lower-numbered side (west, north).
inline Quadrant DuzPointQuadrant(DuzTilePointF p, const DuzTileId& id) {
  const double side = std::ldexp(1.0, id.GetLevel());
  const double cx = ((id.GetX() + (id.GetX() + 1.0)) / side) * 0.5;
  const double cy = ((id.GetY() + (id.GetY() + 1.0)) / side) * 0.5;
  return (p.y > cy ? 2 : 0) + (p.x > cx ? 1 : 0);
}

// The nodes from `root` (the root tile's node, taken as it is) down; with
// keepPath false only the last. readChild(node, q, childId) reads child q.
template <typename ReadChild>
QVector<DuzQuadTreeNodePtr> DuzDescendToPoint(DuzQuadTreeNodePtr node, DuzTilePointF p, int layer, bool keepPath,
                                              ReadChild readChild) {
  QVector<DuzQuadTreeNodePtr> path{node};
  DuzTileId id = node->getTileId();
  while (id.GetLevel() < DuzTileMaxLevel) {
    const Quadrant q = DuzPointQuadrant(p, id);
    if (!node->hasChild(q)) break;
    const DuzTileId child = id.Child(q);
    const DuzQuadTreeNodePtr next = readChild(node, q, child);
    if (!next->containsLayer(layer)) break;
    node = next;
    id = child;
    if (keepPath) {
      path.push_back(node);
    } else {
      path.back() = node;
    }
  }
  return path;
}

}  // namespace DuzLib

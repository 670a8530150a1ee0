// The key of the per-layer maps of frame tiles: a tile id and a layer,
// ordered by tile id (level, wrapped x, y), then by layer.
#pragma once

#include "tovrine/DuzTileId.h"

namespace DuzLib {

struct DuzLayerTileId {
  TileIdPtr m_tileId;
  int m_layer = 0;

  bool operator<(const DuzLayerTileId& other) const {
    if (*m_tileId < *other.m_tileId) return true;
    if (*other.m_tileId < *m_tileId) return false;
    return m_layer < other.m_layer;
  }
};

}  // namespace DuzLib

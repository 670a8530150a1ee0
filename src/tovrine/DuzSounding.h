// One decoded sounding of a vector tile: its position in tile coordinates and
// its depth as stored.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzTileStructs.h"

#include <QBuffer>
#include <QPointF>
#include <QSharedPointer>

namespace DuzLib {

using DuzQBufferPtr = QSharedPointer<QBuffer>;

class DuzSounding {
 public:
  DuzSounding() = default;
  DuzSounding(QPointF position, DuzDepth depth) : m_position(position), m_depth(depth) {}
  // One record where the buffer stands, in the width of the tile's vertex
  // encoding; a null or closed buffer throws DuzException "Error reading
  // Sounding", a short one the record's own message.
  DuzSounding(const DuzQBufferPtr& buffer, const VectorTileHeaderStruct& tileHeader, qreal TileVertexRange);

  // False for a null or closed buffer; an encoding the engine does not read
  // (Root63, above 6) throws DuzNotImplementedException "Unsupported vertex
  // encoding".
  bool Read(const DuzQBufferPtr& buffer, const VectorTileHeaderStruct& tileHeader, qreal TileVertexRange);
  // One Sounding8, Sounding16 or Sounding32 (a short read throws "Unable to
  // decode Sounding8" and its siblings); the position is the stored value
  // scaled onto 0..TileVertexRange in single precision.
  bool Read8(const DuzQBufferPtr& buffer, qreal TileVertexRange);
  bool Read16(const DuzQBufferPtr& buffer, qreal TileVertexRange);
  bool Read32(const DuzQBufferPtr& buffer, qreal TileVertexRange);

  QPointF m_position{0.0, 0.0};
  DuzDepth m_depth;
};

}  // namespace DuzLib

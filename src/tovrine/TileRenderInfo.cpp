/*
 * Builds the record from its three parts and writes it out as text or as a debug message, in a
 * shorter form when no frame tile is held.
 */
#include "tovrine/TileRenderInfo.h"

#include <QDebug>

#include <utility>

namespace DuzLib {

TileRenderInfo::TileRenderInfo(int layer, Int64 blockOffset, DuzFrameTilePtr frameTile)
    : m_layer(layer), m_blockOffset(blockOffset), m_frameTile(std::move(frameTile)) {}

TileRenderInfo::TileRenderInfo(DuzFrameTilePtr frameTile) : TileRenderInfo(0, 0, std::move(frameTile)) {}

QString TileRenderInfo::ToString() const {
  const qlonglong offset = m_blockOffset;
  // Has to come first, since the longer text reads both ids through the frame tile.
  if (m_frameTile.isNull()) {
    return QStringLiteral("No Frame Tile. Layer: %1 | Offset: %2").arg(m_layer).arg(offset);
  }
  // Each arg call fills the lowest-numbered marker still left, so the calls must keep the order of
  // the markers.
  return QStringLiteral("Frame Tile source id: %1 | Frame tile id: %2 | Layer: %3 | Offset: %4 |")
      .arg(m_frameTile->getSourceTileIdPtr()->ToString())
      .arg(m_frameTile->getFrameTileIdPtr()->ToString())
      .arg(m_layer)
      .arg(offset);
}

void TileRenderInfo::DebugDisplay() const {
  const qlonglong offset = m_blockOffset;
  // The same split as in ToString, but the message is streamed piece by piece, so a change of
  // wording has to be made in both.
  if (m_frameTile.isNull()) {
    qDebug() << "No Frame Tile. layer: " << m_layer << " offset: " << offset;
    return;
  }
  qDebug() << "Frame Tile source id: " << m_frameTile->getSourceTileIdPtr()->ToString() << "Frame tile id"
           << m_frameTile->getFrameTileIdPtr()->ToString() << "layer: " << m_layer << " offset: " << offset;
}

}  // namespace DuzLib

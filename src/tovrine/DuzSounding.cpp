/*
 * Reads one sounding record from an open buffer and turns it into a position and a depth. Read
 * picks the record width from the tile header's vertex encoding; the reader for that width scales
 * the stored vertex by the tile range and takes the depth over without that scaling. The
 * constructor runs the same path and turns a false result into an exception.
 */
#include "tovrine/DuzSounding.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {

QPointF scaled(float x, float y, float perUnit, qreal range) {
  const float r = static_cast<float>(range);
  return QPointF(static_cast<double>(x * perUnit * r), static_cast<double>(y * perUnit * r));
}

}  // namespace

DuzSounding::DuzSounding(const DuzQBufferPtr& buffer, const VectorTileHeaderStruct& tileHeader, qreal TileVertexRange) {
  if (!Read(buffer, tileHeader, TileVertexRange)) throw DuzException("Error reading Sounding");
}

bool DuzSounding::Read(const DuzQBufferPtr& buffer, const VectorTileHeaderStruct& tileHeader, qreal TileVertexRange) {
  if (!buffer || !buffer->isOpen()) return false;
  switch (tileHeader.m_vertexEncoding) {
    case DuzVertexEncoding_U8:
    // The delta encodings share the plain reader of their width: the vertex is used as stored,
    // with no earlier one added.
    case DuzVertexEncoding_Delta8:
      return Read8(buffer, TileVertexRange);
    case DuzVertexEncoding_U16:
    case DuzVertexEncoding_Delta16:
      return Read16(buffer, TileVertexRange);
    case DuzVertexEncoding_U32:
    case DuzVertexEncoding_Delta32:
      return Read32(buffer, TileVertexRange);
    default:
      throw DuzNotImplementedException("Unsupported vertex encoding");
  }
}

bool DuzSounding::Read8(const DuzQBufferPtr& buffer, qreal TileVertexRange) {
  // The record is read whole before a member is written, so a short buffer throws and leaves
  // position and depth untouched.
  const Sounding8 record(buffer);
  const Int32 depth = record.Depth;
  m_position = scaled(record.Vertex.X, record.Vertex.Y, 0.003921569f, TileVertexRange);
  m_depth = DuzDepth(depth);
  return true;
}

bool DuzSounding::Read16(const DuzQBufferPtr& buffer, qreal TileVertexRange) {
  const Sounding16 record(buffer);
  m_position = scaled(record.Vertex.X, record.Vertex.Y, 1.5259022e-05f, TileVertexRange);
  m_depth = record.Depth;
  return true;
}

bool DuzSounding::Read32(const DuzQBufferPtr& buffer, qreal TileVertexRange) {
  const Sounding32 record(buffer);
  constexpr float kTwoToMinus32 = 2.3283064365386963e-10f;
  // A stored 4294967295 rounds to 2^32 as a float, so it lands exactly on the range.
  m_position = scaled(static_cast<float>(record.Vertex.X), static_cast<float>(record.Vertex.Y), kTwoToMinus32,
                      TileVertexRange);
  m_depth = record.Depth;
  return true;
}

}  // namespace DuzLib

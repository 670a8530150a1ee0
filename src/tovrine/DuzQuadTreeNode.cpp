/*
 * Turns the bytes at a chart file's current position into one node of the quad tree: the fixed
 * header first, then as many keys as that header counts, filed by layer in a map that the lookups
 * consult without going back to the file.
 */
#include "tovrine/DuzQuadTreeNode.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {

constexpr Int64 kNodeHeaderSize = 20;

}  // namespace

DuzQuadTreeNode::DuzQuadTreeNode(QSharedPointer<QFile> file, DuzTileId tileId, float distanceSqr)
    : m_tileId(TileIdPtr::create(tileId)), m_distanceSqr(distanceSqr) {
  if (!Read(std::move(file))) throw DuzException("Error reading quad tree node");
}

DuzQuadTreeNode::DuzQuadTreeNode(DuzQuadTreeNodeHeader const& header, QSharedPointer<QFile> const& file,
                                 DuzTileId const& tileId)
    : m_header(header), m_tileId(TileIdPtr::create(tileId)) {
  ReadKeys(file);
}

bool DuzQuadTreeNode::Read(QSharedPointer<QFile> file) {
  if (!m_header.Read(file, kNodeHeaderSize)) return false;
  ReadKeys(file);
  return true;
}

void DuzQuadTreeNode::ReadKeys(const QSharedPointer<QFile>& file) {
  const DuzDevicePtr device = file;
  // Emptied first, so that calling Read again on the same node keeps no layer of the earlier
  // contents.
  m_keys.clear();
  for (int i = 0; i < m_header.layerCount; ++i) {
    // Building a key takes its bytes from the device, so the file must stand just behind the
    // header when this loop starts.
    const DuzQuadTreeTileKey key(device);
    m_keys[key.LayerId()] = key;
  }
}

bool DuzQuadTreeNode::isLeaf() const {
  for (const Int32 child : m_header.children) {
    if (child >= 1) return false;
  }
  return true;
}

Int64 DuzQuadTreeNode::getChildOffset(Quadrant quadrant) const {
  return quadrant >= 0 && quadrant < 4 ? Int64{m_header.children[quadrant]} : 0;
}

Int64 DuzQuadTreeNode::getLayerOffset(Int32 layerId) const {
  const auto found = m_keys.find(layerId);
  if (found == m_keys.end()) throw DuzException("Layer does not exist!");
  return found->second.Offset();
}

QString DuzQuadTreeFrameTile::ToString() const {
  return QStringLiteral("[%1,%2]").arg(m_node->getTileId().ToString(), m_frameTileId->ToString());
}

}  // namespace DuzLib

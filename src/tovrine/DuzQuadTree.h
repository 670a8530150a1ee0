// The file quad tree: a chart's spatial index stored in its quad-tree block
// (id 6), read on demand through a file handle of its own. The payload holds
// the nodes; the root node starts at the first payload byte (the root
// position) and every child offset counts from there.
//
// The handle is positioned by every read, so each public operation holds
// m_fileMutex (not recursive) for its whole run; the filter's Includes,
// MaxLevel and CenterRoot run under it and must not call back into the tree.
// Nothing is cached: each query reads the nodes it visits.
//
// Every descent stops at level 30, the deepest a tile id holds, so a node
// that names itself (or an ancestor) as its child ends the walk.
#pragma once

#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzQuadTreeNode.h"

#include <mutex>
#include <vector>

namespace DuzLib {

class DuzQuadTree : public DuzQuadTreeInterface {
 public:
  // Takes the handle's current position as the root position.
  DuzQuadTree(DuzFileWeakPtr duzFile, DuzQFilePtr filePtr);

  // The deepest stored node on the path to the tile, whatever its layers;
  // null for a level outside 0..30.
  DuzQuadTreeNodePtr getNode(DuzTileId& tileId) override;
  // The deepest node on the path to the tile that holds the layer; null when
  // the root lacks it or the level lies outside 0..30.
  DuzQuadTreeNodePtr getNode(DuzTileId tileId, int layer) override;
  // The last node of the descent to a root point; null outside the root.
  DuzQuadTreeNodePtr getLeafNode(DuzTilePointF location, int layer) override;
  // Every node of that descent, root first; empty outside the root.
  QVector<DuzQuadTreeNodePtr> getNodesToLeaf(DuzTilePointF location, int layer) override;
  // The frame tiles of a layer from the given root id (x other than 0: a
  // world copy beyond the date line), nearest first.
  std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr tileFilter, int layerId, DuzTileId& root) override;
  // The same from root (0, 0, 0).
  std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr tileFilter, int layerId) override;
  // From root (0, 0, 0) and then from one world copy: west when the filter
  // crosses the date line eastward-to-west, else east when it crosses the
  // other way. `nativeTiles` is not used.
  std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr tileFilter, int layerId,
                                             std::vector<DuzTileId> nativeTiles);
  // The deepest nodes holding the layer on every branch the filter includes,
  // nearest first.
  std::vector<DuzQuadTreeNodePtr> GetNodes(DuzTileFilterPtr tileFilter, int layerId, DuzTileId& root) override;

  static bool compareFrameTileDistance(const DuzFrameTilePtr& a, const DuzFrameTilePtr& b) {
    return a->getDistanceSqr() < b->getDistanceSqr();
  }
  static bool compareNodeDistance(const DuzQuadTreeNodePtr& a, const DuzQuadTreeNodePtr& b) {
    return a->getDistanceSqr() < b->getDistanceSqr();
  }

  DuzFileWeakPtr m_file;
  DuzQFilePtr m_filePtr;
  qint64 m_rootPosition;
  std::mutex m_fileMutex;

 private:
  // What one frame selection asks and decides once.
  struct Selection {
    const DuzTileFilterPtr& filter;
    int layerId;
    int maxLevel;
    bool internalBaseMap;
    std::vector<DuzFrameTilePtr>& frameTiles;
  };

  // The node at root position + offset, read with that id and distance.
  // The caller holds the lock.
  DuzQuadTreeNodePtr getNode(Int64 offset, DuzTileId tileId, float distance);
  // The descent to a root point, root first. The caller holds the lock.
  QVector<DuzQuadTreeNodePtr> descend(DuzTilePointF location, int layer, bool keepPath);
  // Frame tile selection from one root id into `frameTiles`, unsorted.
  // The caller holds the lock.
  void selectFrom(const DuzTileFilterPtr& tileFilter, int layerId, const DuzTileId& root,
                  std::vector<DuzFrameTilePtr>& frameTiles);
  void getFrameTiles(Selection& selection, const DuzQuadTreeNodePtr& node);
  void getSubTiles(Selection& selection, const DuzQuadTreeNodePtr& ancestorNode,
                   const DuzCommonAncestorPtr& ancestor, const DuzTileId& tileId, bool loadSubTileData);
  void getNodes(const DuzTileFilterPtr& tileFilter, int layerId, const DuzQuadTreeNodePtr& node,
                std::vector<DuzQuadTreeNodePtr>& nodes);
  // The chart is the internal basemap (product family's low 16 bits 0).
  bool internalBaseMap() const;
};
using DuzFileQuadTreePtr = QSharedPointer<DuzQuadTree>;

}  // namespace DuzLib

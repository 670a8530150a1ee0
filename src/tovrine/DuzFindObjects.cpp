#include "tovrine/DuzFindObjects.h"

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzLayers.h"

#include <QMultiMap>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace DuzLib {

namespace {

// The centre is held as the target holds a QPointF: in single precision.
QPointF singlePrecision(QPointF point) { return QPointF(static_cast<float>(point.x()), static_cast<float>(point.y())); }

// The chart's layer of that index holds pictures, no objects: its tile
// blocks are no vector tiles. (The layer's raster bit is no test: an ENC
// layer, type 3, carries it too.)
bool isRasterLayer(const DuzFile& file, int layer) {
  for (const DuzLayerInfoPtr& info : file.m_layers.m_layers) {
    if (info && info->index() == layer) return info->layerType() == DuzLayerType_Raster;
  }
  return false;
}

}  // namespace

// ---- The found object ----------------------------------------------------------------

DuzFoundObject::DuzFoundObject(const DuzVectorObject& object, int layer, QPointF location, double distanceSqr,
                               const DuzTileId& tileId, DuzFileWeakPtr duzFile, DuzQImagePtr icon, Int32 vertexIndex,
                               Int32 chainIndex, Int32 ringIndex)
    : m_location(location),
      m_tileId(tileId),
      m_layer(layer),
      m_duzFile(std::move(duzFile)),
      m_vertexIndex(vertexIndex),
      m_chainIndex(chainIndex),
      m_ringIndex(ringIndex),
      m_icon(std::move(icon)),
      m_distanceSqr(distanceSqr),
      VectorObject(object) {}

void DuzFoundObject::SetGeometryIndices(Int32 vertexIndex, Int32 chainIndex, Int32 ringIndex) {
  m_vertexIndex = vertexIndex;
  m_chainIndex = chainIndex;
  m_ringIndex = ringIndex;
}

// ---- Construction and the tile filter ------------------------------------------------

DuzFindObjects::DuzFindObjects(QPointF center, double radius, int level, int layer, DuzFileWithBackgroundPtr file,
                               DuzObjectFilterPtr filter, int resultsLimit, DuzRenderAssetsPtr renderAssets)
    : m_radius(radius),
      m_radiusSqr(radius * radius),
      m_minDistanceSqr(radius * radius),
      m_file(std::move(file)),
      m_layer(layer),
      m_filter(std::move(filter)),
      m_resultsLimit(resultsLimit),
      m_maxLevel(level),
      m_renderAssets(std::move(renderAssets)) {
  setCenterPoint(center);
}

DuzFindObjects::~DuzFindObjects() { m_foundObjects.clear(); }

void DuzFindObjects::setCenterPoint(QPointF center) {
  m_center = singlePrecision(center);
  m_centerVertex = DuzVertex(m_center);
  m_minRootX = std::floor(m_center.x() - m_radius);
  m_maxRootX = std::ceil(m_center.x() + m_radius);
}

bool DuzFindObjects::Includes(DuzTileId tileId) {
  if (m_maxLevel >= 0 && tileId.GetLevel() > m_maxLevel) return false;
  // A NaN distance fails the comparison and leaves the tile out.
  return tileId.DistanceSqr(m_center) <= m_radiusSqr;
}

int DuzFindObjects::MinRootX() { return static_cast<int>(m_minRootX); }

bool DuzFindObjects::DateLineCrossEtoW() const { return m_minRootX < 0; }

int DuzFindObjects::MaxRootX() { return static_cast<int>(m_maxRootX); }

bool DuzFindObjects::DateLineCrossWtoE() const { return m_maxRootX > 1; }

int DuzFindObjects::MaxLevel() { return m_maxLevel; }

QPointF DuzFindObjects::CenterRoot() { return m_center; }

FoundObjectPtr DuzFindObjects::at(std::size_t index) const { return m_foundObjects.at(static_cast<qsizetype>(index)); }

// ---- The search ----------------------------------------------------------------------

bool DuzFindObjects::Find(bool findDeepest) {
  const bool found = findResult();
  if (found && findDeepest) {
    std::map<std::pair<DuzTileId, int>, DuzVectorTilePtr> tileCache;
    // A snapshot: the refinement changes the objects, never the list.
    const QVector<FoundObjectPtr> snapshot = m_foundObjects;
    for (const FoundObjectPtr& object : snapshot) refine(object, tileCache);
  }
  sortResult();
  return !m_foundObjects.isEmpty();
}

bool DuzFindObjects::findResult() {
  // The walk sees the search as it stands now.
  const DuzTileFilterPtr tileFilter(new DuzFindObjects(*this));
  QMultiMap<float, DuzTileId> tileDistanceMap;
  const std::map<DuzTileId, std::vector<DuzFrameTilePtr>> frameTiles =
      m_file->GetFrameTiles(tileFilter, tileDistanceMap);

  // Source tiles searched in this walk, by layer: frame tiles drawn from one
  // source tile load it once.
  std::set<std::pair<DuzTileId, int>> handled;
  bool stop = false;
  for (auto entry = tileDistanceMap.cbegin(); entry != tileDistanceMap.cend() && !stop; ++entry) {
    const auto group = frameTiles.find(entry.value());
    if (group == frameTiles.end()) continue;
    for (const DuzFrameTilePtr& frameTile : group->second) {
      // The walk yields the frame tiles of every layer of the charts; a tile
      // is read in its own layer only (another layer's node may not hold
      // that one).
      if (frameTile.isNull() || !searchesLayer(frameTile->layer())) continue;
      const int layer = frameTile->layer();
      const TileIdPtr sourceTileId = frameTile->getSourceTileIdPtr();
      if (!handled.insert({*sourceTileId, layer}).second) continue;

      // Enough found, and this tile lies beyond the nearest of them.
      if (m_resultsLimit != 0 && m_foundObjects.size() >= m_resultsLimit &&
          static_cast<double>(frameTile->getDistanceSqr()) > m_minDistanceSqr) {
        stop = true;
        break;
      }

      // The open-chart set holds the charts of a walk; one closed meanwhile
      // has nothing left to read.
      const DuzFilePtr file = frameTile->getFile().toStrongRef();
      if (file.isNull()) continue;
      // The search of every layer reads the layers that hold objects.
      if (m_layer == kEveryLayer && isRasterLayer(*file, layer)) continue;

      const DuzRenderAssetsPtr renderAssets = renderAssetsFor(file);
      const DuzVectorTilePtr tile = loadTile(*sourceTileId, layer, frameTile->getOffset(layer), file, renderAssets);
      std::vector<DuzVectorObject> candidates = m_filter->SelectObjects(tile, m_maxLevel);
      const DuzPresentationPtr presentation = file->GetPresentation();
      const DuzContextPtr context = DuzContextPtr::create(
          presentation, renderAssets.isNull() ? DuzViewOptionsPtr() : renderAssets->m_viewOptions,
          renderAssets.isNull() ? DuzSettingsPtr() : renderAssets->m_settings, sourceTileId->GetLevel());
      m_filter->FilterObjects(file, candidates, frameTile->getFrameTileId().GetLevel(), context, renderAssets);
      for (const DuzVectorObject& candidate : candidates) {
        measure(candidate, layer, sourceTileId, file, renderAssets, tile);
      }
    }
  }
  return !m_foundObjects.isEmpty();
}

void DuzFindObjects::measure(const DuzVectorObject& candidate, int layer, const TileIdPtr& sourceTileId,
                             const DuzFilePtr& file, const DuzRenderAssetsPtr& renderAssets,
                             const DuzVectorTilePtr& tile) {
  // Each candidate must come nearer than the radius itself.
  double distanceSqr = m_radiusSqr;
  QPointF closest;
  Int32 vertexIndex = -1;
  Int32 chainIndex = -1;
  Int32 ringIndex = -1;
  if (!m_filter->FindObjectDistance(sourceTileId, m_center, candidate, closest, distanceSqr, vertexIndex, chainIndex,
                                    ringIndex)) {
    return;
  }
  if (m_resultsLimit != 1) {
    const DuzQImagePtr icon = getIcon(candidate, renderAssets, tile);
    m_foundObjects.append(FoundObjectPtr::create(candidate, layer, closest, distanceSqr, *sourceTileId,
                                                 file.toWeakRef(), icon, vertexIndex, chainIndex, -1));
    if (distanceSqr < m_minDistanceSqr) m_minDistanceSqr = distanceSqr;
    return;
  }
  // Limit 1 keeps the single nearest: an equally near later object does not
  // replace the first, and only a new nearest object fetches its icon.
  if (!(distanceSqr < m_minDistanceSqr)) return;
  const DuzQImagePtr icon = getIcon(candidate, renderAssets, tile);
  m_foundObjects.clear();
  m_foundObjects.append(FoundObjectPtr::create(candidate, layer, closest, distanceSqr, *sourceTileId, file.toWeakRef(),
                                               icon, vertexIndex, chainIndex, -1));
  m_minDistanceSqr = distanceSqr;
}

void DuzFindObjects::sortResult() {
  // A stable sort: a filter's NaN distance must not take the sort out of its
  // range, which an introsort over an inconsistent order may do.
  std::stable_sort(m_foundObjects.begin(), m_foundObjects.end(), foundObjectsByDistance);
  if (m_resultsLimit > 0 && m_resultsLimit < m_foundObjects.size()) {
    m_foundObjects.erase(m_foundObjects.begin() + m_resultsLimit, m_foundObjects.end());
  }
}

void DuzFindObjects::refine(const FoundObjectPtr& found,
                            std::map<std::pair<DuzTileId, int>, DuzVectorTilePtr>& tileCache) {
  const DuzFilePtr file = found->m_duzFile.toStrongRef();
  if (file.isNull()) return;
  const DuzQuadTreePtr quadTree = file->GetQuadTree();
  if (quadTree.isNull()) return;
  const QVector<DuzQuadTreeNodePtr> nodes =
      quadTree->getNodesToLeaf(DuzTilePointF{found->m_location.x(), found->m_location.y()}, found->m_layer);
  // From the leaf up: the deepest tile below the search's levels and below
  // the tile the object was met in that the filter can measure it on.
  for (qsizetype i = nodes.size() - 1; i >= 0; --i) {
    const DuzTileId tileId = nodes.at(i)->getTileId();
    const int level = tileId.GetLevel();
    if (level <= m_maxLevel || level <= found->m_tileId.GetLevel()) break;
    const std::pair<DuzTileId, int> key{tileId, found->m_layer};
    const auto cached = tileCache.find(key);
    DuzVectorTilePtr tile = cached != tileCache.end() ? cached->second : DuzVectorTilePtr();
    if (tile.isNull()) {
      tile = loadTile(tileId, found->m_layer, nodes.at(i)->getLayerOffset(found->m_layer), file, renderAssetsFor(file));
      tileCache.emplace(key, tile);
    }
    DuzVectorObject object = found->VectorObject;
    QPointF location = found->m_location;
    Int32 vertexIndex = -1;
    Int32 chainIndex = -1;
    Int32 ringIndex = -1;
    if (!tile->RefineObjectLocation(object, location, m_filter, vertexIndex, chainIndex, ringIndex)) continue;
    // The distance stays the search's: the sort orders by it.
    found->m_tileId = tileId;
    found->m_location = location;
    found->m_vertexIndex = vertexIndex;
    found->m_chainIndex = chainIndex;
    found->m_ringIndex = ringIndex;
    found->VectorObject = object;
    break;
  }
}

// ---- Tiles, render assets and icons --------------------------------------------------

DuzRenderAssetsPtr DuzFindObjects::renderAssetsFor(const DuzFilePtr& file) const {
  if (m_renderAssets.isNull()) return m_renderAssets;
  const DuzPresentationPtr presentation = file->GetPresentation();
  if (m_renderAssets->m_presentation == presentation) return m_renderAssets;
  const DuzRenderAssetsPtr adapted =
      DuzRenderAssetsPtr::create(presentation, m_renderAssets->m_settings, m_renderAssets->m_dpiImage.copy());
  adapted->SetViewOptions(m_renderAssets->m_viewOptions);
  return adapted;
}

DuzVectorTilePtr DuzFindObjects::loadTile(const DuzTileId& tileId, int layer, Int64 offset, const DuzFilePtr& file,
                                          const DuzRenderAssetsPtr& renderAssets) const {
  const DuzBlockPtr block = file->m_pfileSource->GetBlock(offset, DuzBlockId_ANY);
  return DuzVectorTile::Create(tileId, layer, block, file.toWeakRef(), renderAssets, 0, true,
                               DuzTileOptions_RenderItems);
}

DuzQImagePtr DuzFindObjects::getIcon(const DuzVectorObject& obj, DuzRenderAssetsPtr renderAssets,
                                     DuzVectorTilePtr tile) {
  const Int32 featureId = obj.m_objectStruct.FeatureId;
  if (obj.m_feature.isNull() || obj.m_feature->getEncSymbology().empty()) {
    return searchRenderItemsForFeatureId(tile->GetRenderItems(), featureId, renderAssets);
  }
  const DuzQImagePtr icon = searchRenderItemsForFeatureId(tile->GetEncRenderItems(), featureId, renderAssets);
  if (!icon.isNull()) return icon;
  // The feature's ENC items are prepared only when the tile lacks its icon.
  obj.m_feature->PreRender(featureId, renderAssets, obj.m_geometry, tile, QTransform(), 1.0);
  return searchRenderItemsForFeatureId(tile->GetEncRenderItems(), featureId, renderAssets);
}

bool foundObjectsByDistance(const FoundObjectPtr& a, const FoundObjectPtr& b) {
  return a->m_distanceSqr < b->m_distanceSqr;
}

DuzQImagePtr searchRenderItemsForFeatureId(DuzRenderItemVectorPtr renderItems, Int32 featureId,
                                           DuzRenderAssetsPtr renderAssets) {
  if (renderItems.isNull()) return {};
  for (DuzRenderItem& item : *renderItems) {
    if (item.m_featureId != featureId || item.m_isLightSector) continue;
    DuzQImagePtr icon = item.GetIcon(renderAssets, 0, 16);
    if (!icon.isNull()) return icon;
  }
  return {};
}

}  // namespace DuzLib

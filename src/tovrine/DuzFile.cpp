/*
 * Opens a chart over a file source and gives access to its presentation, features, tide stations,
 * tiles and layers. The file header is read first, because its offsets lead to the block chains of
 * the other parts, and the dictionary follows, because the presentation and the categories are
 * built over it. The quad tree and the tide readers are fetched on opening, while feature tables,
 * categories and layers are loaded at their first request and then kept in members. Layer settings
 * are changed in a working set that can be rebuilt from the layers as read.
 */
#include "tovrine/DuzFile.h"

#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzTideStationReader.h"
#include "tovrine/DuzTileIndexQuadTree.h"
#include "tovrine/DuzVectorTile.h"

namespace DuzLib {

namespace {

constexpr int kFileHeaderSize = 272;

}  // namespace

// Both Create overloads start here, so that m_self is set before GetQuadTree or GetVectorTile
// passes it on to the trees and tiles they make.
DuzFilePtr DuzFile::Make() {
  DuzFilePtr file(new DuzFile());
  file->m_self = file;
  return file;
}

// A chart without a source: it gets a presentation at once, and its feature tables, quad tree and
// tiles are answered as null.
DuzFilePtr DuzFile::Create() {
  DuzFilePtr file = Make();
  file->init();
  return file;
}

void DuzFile::init() { m_presentation = DuzPresentationPtr::create(m_dictionary); }

DuzFilePtr DuzFile::Create(DuzFileSourcePtr fileSource) {
  DuzFilePtr file = Make();
  file->m_pfileSource = std::move(fileSource);
  // Without a source the file is returned bare, with no presentation yet; GetPresentation makes an
  // empty one when first asked.
  if (file->m_pfileSource.isNull()) return file;
  DuzFileSource& source = *file->m_pfileSource;
  // The dictionary exists before anything is built over it.
  file->m_dictionary = getHeaderAndDictionary(file->m_pfileSource, file->m_fileHeader);
  // The configured theme loads the presentation before anything is drawn;
  // a theme whose blocks are missing keeps the chart from opening.
  if (const DuzSettingsPtr settings = source.GetDuzSettings(); settings && !settings->m_defaultTheme.isNull()) {
    // This calls GetPresentation, which builds over m_dictionary, hence the dictionary step before
    // it. Without settings or a default theme, the presentation blocks are read at first use
    // instead.
    file->SelectTheme(settings->m_defaultTheme);
  }
  // GetQuadTree does not store what it finds; this assignment does. If it found no tree, each
  // later call searches again.
  file->m_quadTree = file->GetQuadTree();
  file->m_tideStationReader = source.GetTideStationReader(file->m_fileHeader.TidesAndCurrentsOffset);
  file->m_moonPhasePredictor = source.GetMoonPhases(file->m_fileHeader.TidesAndCurrentsOffset);
  return file;
}

DuzFileHeaderPtr DuzFile::getFileHeader(const QString& duzFileName) {
  // Only the header is read here, so this is cheaper than getChartInfo, which also needs the
  // dictionary. A null result means the source could not be created.
  const DuzFileSourcePtr source = DuzFileSourceFile::Create(duzFileName);
  if (source.isNull()) return {};
  auto header = DuzFileHeaderPtr::create();
  source->GetFileHeader(header.data(), kFileHeaderSize);
  return header;
}

DuzDictionaryPtr DuzFile::getHeaderAndDictionary(DuzFileSourcePtr fileSource, DuzFileHeaderStruct& fileHeader) {
  if (fileSource.isNull()) return {};
  // The order is fixed: the header supplies DictionaryOffset, SetLanguage uses it, and only then
  // is the dictionary asked for. With a null source the caller's header is left as it was.
  fileSource->GetFileHeader(&fileHeader, kFileHeaderSize);
  fileSource->SetLanguage(fileHeader.DictionaryOffset, DictionaryLanguage_Any);
  return fileSource->GetDictionary();
}

DuzChartInfoPtr DuzFile::getChartInfo(const QString& duzFileName) {
  const DuzFileSourcePtr source = DuzFileSourceFile::Create(duzFileName);
  if (source.isNull()) return {};
  DuzFileHeaderStruct header{};
  const DuzDictionaryPtr dictionary = getHeaderAndDictionary(source, header);
  if (dictionary.isNull()) return {};
  // The revision is stored as a dictionary index, which is why a missing dictionary ends the call
  // above. The minor version is padded to three digits: major 7 and minor 5 give "7.005".
  return DuzChartInfoPtr::create(
      duzFileName, source->PartNumber(), dictionary->Lookup(static_cast<Int32>(header.EngineeringRevIndex)),
      QString::asprintf("%d.%3.3d", static_cast<int>(header.SoftwareVersionMajor),
                        static_cast<int>(header.SoftwareVersionMinor)),
      static_cast<DuzProductFamily>(header.ProductFamily), source->CreationTime().ToDuzDateTime(),
      source->ModificationTime().ToDuzDateTime(), source->CardType(), source->ChartName(), source->PartName(),
      source->BuildNumber(), source->ChartDataSize());
}

DuzQuadTreePtr DuzFile::GetQuadTree() {
  if (!m_quadTree.isNull()) return m_quadTree;
  if (m_pfileSource.isNull()) return {};
  Int64 offset = m_fileHeader.TileOffset;
  if (const DuzQuadTreePtr tree = m_pfileSource->GetQuadTree(m_self, offset)) return tree;
  // The source's search has walked the chain and refused one that loops.
  while (offset > 0) {
    // Reached only when the source returned no tree. Each header names the next one: if the block
    // at 4096 is no tile index and its NextBlockOffset is 8192, the search goes on there, and an
    // offset of 0 ends it with a null tree.
    const DuzBlockHeaderStruct header = m_pfileSource->GetBlockHeader(offset, DuzBlockId_ANY);
    if (header.CompactBlockHeader.BlockId == DuzBlockId_TileIndex) {
      return QSharedPointer<DuzTileIndexQuadTree>::create(m_pfileSource, offset, m_self);
    }
    offset = header.NextBlockOffset;
  }
  return {};
}

// ---- Presentation -------------------------------------------------------------------

DuzPresentationPtr DuzFile::GetPresentation() {
  if (m_presentation) return m_presentation;
  // Kept before its blocks are read: after a failure the partly filled
  // presentation stays and is not read again.
  m_presentation = DuzPresentationPtr::create(m_dictionary);
  // The presentation itself is handed over to receive the blocks of its chain. Without a source it
  // simply stays empty.
  if (m_pfileSource) m_pfileSource->GetBlocks(m_fileHeader.PresentationOffset, m_presentation);
  return m_presentation;
}

bool DuzFile::SelectTheme(const QString& themeName) {
  // The presentation was made over the dictionary alone, so the source is passed along with each
  // call that may need it, here and for the icons below.
  return GetPresentation()->SelectTheme(themeName, m_pfileSource);
}

DuzQImagePtr DuzFile::GetIconImage(QUuid uuid, Int32 index) {
  return GetPresentation()->GetIconImage(m_pfileSource, uuid, index);
}

TextureInfoStruct DuzFile::GetIcon(QUuid uuid, Int32 index) {
  return GetPresentation()->GetIcon(m_pfileSource, uuid, index);
}

// ---- Features ----------------------------------------------------------------

DuzFeatureTablePtr DuzFile::GetFeatureTable() {
  // Without a source the member is still null, so this one return covers both the finished table
  // and the missing one.
  if (m_featureTable || !m_pfileSource) return m_featureTable;
  // The dictionary of ENC acronyms belongs to the presentation, so the first request for a feature
  // table may load the presentation blocks too, and their errors surface here.
  const DuzDictionaryPtr encDictionary = GetPresentation()->m_encAttributeAcronymDictionary;
  // Kept only once made, so that a failure is tried again at the next call.
  m_featureTable = m_pfileSource->GetFeatureTable(m_fileHeader.FeatureOffset, encDictionary);
  return m_featureTable;
}

DuzFeatureTablePtr DuzFile::GetEncFeatureTable() {
  if (m_encFeatureTable || !m_pfileSource) return m_encFeatureTable;
  // The ENC blocks are looked for from the same FeatureOffset as the chart's own, but with the
  // chart's m_dictionary in place of the acronym dictionary. As above, only a table that was made
  // is kept.
  m_encFeatureTable = m_pfileSource->GetEncFeatureTable(m_fileHeader.FeatureOffset, m_dictionary);
  return m_encFeatureTable;
}

DuzFeatureCategoriesPtr DuzFile::loadCategories(DuzFeatureCategoriesPtr& member, DuzBlockId blockId) {
  // The member comes in by reference, so this one routine fills either category list; the block id
  // passed with it tells the new object which blocks to take. After a failed read, later calls
  // return the list as far as it was filled.
  if (member) return member;
  // Kept before the blocks are read, as the presentation is.
  member = DuzFeatureCategoriesPtr::create(blockId, m_dictionary);
  if (m_pfileSource) m_pfileSource->GetBlocks(m_fileHeader.FeatureOffset, member);
  return member;
}

DuzFeatureCategoriesPtr DuzFile::GetFeatureCategories() {
  return loadCategories(m_featureCategories, DuzBlockId_FeatureCategories);
}

DuzFeatureCategoriesPtr DuzFile::GetFindNearestCategories() {
  return loadCategories(m_findNearestCategories, DuzBlockId_FindNearestCategories);
}

UInt32 DuzFile::GetFeatureCategoryMaskByCategories(DuzTarrowFeatureCategories categories) {
  return GetFeatureCategories()->maskByCategories(categories);
}

DuzFeaturePtr DuzFile::GetFeature(int index, bool onlyCached) {
  const DuzFeatureTablePtr table = GetFeatureTable();
  // The ENC table is asked, with the same index, only after a null answer or when there is no
  // chart table; an exception from the chart table goes straight to the caller. With onlyCached
  // set, null may just mean that the chart feature has not been decoded yet.
  DuzFeaturePtr feature = table ? table->getFeature(index, onlyCached) : DuzFeaturePtr();
  return feature ? feature : GetEncFeature(index, onlyCached);
}

DuzFeaturePtr DuzFile::GetEncFeature(int index, bool onlyCached) {
  const DuzFeatureTablePtr table = GetEncFeatureTable();
  return table ? table->getFeature(index, onlyCached) : DuzFeaturePtr();
}

void DuzFile::LoadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                               std::vector<VectorObjectStruct>& filteredObjects, const DuzViewOptions* viewOptions) {
  // Without a table nothing is appended, so the caller sees none of the objects as accepted. The
  // three variants below behave the same way.
  if (const DuzFeatureTablePtr table = GetFeatureTable()) {
    table->loadFeatureCache(objects, objectCount, filteredObjects, viewOptions);
  }
}

void DuzFile::LoadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                               std::vector<VectorObjectStruct>& filteredObjects, const DuzFeatureStruct* featureTable,
                               const QByteArray& attributeBuffer, const DuzViewOptions* viewOptions) {
  if (const DuzFeatureTablePtr table = GetFeatureTable()) {
    table->loadFeatureCache(objects, objectCount, filteredObjects, featureTable, attributeBuffer, viewOptions);
  }
}

void DuzFile::LoadEncFeatureCache(const VectorObjectStruct* objects, int objectCount,
                                  std::vector<VectorObjectStruct>& filteredObjects,
                                  const DuzViewOptions* viewOptions) {
  // Unlike GetFeature, the cache loaders do not fall back from one table to the other: the caller
  // has to know which kind of objects the tile holds.
  if (const DuzFeatureTablePtr table = GetEncFeatureTable()) {
    table->loadFeatureCache(objects, objectCount, filteredObjects, viewOptions);
  }
}

void DuzFile::LoadEncFeatureCache(const VectorObjectStruct* objects, int objectCount,
                                  std::vector<VectorObjectStruct>& filteredObjects,
                                  const DuzFeatureStruct* featureTable, const QByteArray& attributeBuffer,
                                  const DuzViewOptions* viewOptions) {
  if (const DuzFeatureTablePtr table = GetEncFeatureTable()) {
    table->loadFeatureCache(objects, objectCount, filteredObjects, featureTable, attributeBuffer, viewOptions);
  }
}

// ---- ----------------------------------------------------------------------------

// A chart without tides (no reader: a version before 8) has no stations:
// every index is out of range, as the reader says of its own.
int DuzFile::GetTideStationCount() const { return m_tideStationReader ? m_tideStationReader->m_count : 0; }

QSharedPointer<DuzTideStation> DuzFile::GetTideStation(int index) const {
  if (!m_tideStationReader) throw DuzTideCurrentException("Station index out of range.");
  return m_tideStationReader->ReadTideStation(index);
}

QSharedPointer<DuzTideStation> DuzFile::GetTideStation(int index, DuzDateTime dateTime, DuzTimeSpan before,
                                                       DuzTimeSpan after) const {
  // The test comes before the reader is used, so a chart without tides reports the same error for
  // a time span as for a plain index.
  if (!m_tideStationReader) throw DuzTideCurrentException("Station index out of range.");
  return m_tideStationReader->ReadTideStation(index, dateTime, before, after);
}

// ---- Tiles ----------------------------------------------------------------------------

DuzTilePtr DuzFile::GetVectorTile(DuzTileId tileId, int layer) {
  const DuzQuadTreePtr tree = GetQuadTree();
  if (tree.isNull() || m_pfileSource.isNull()) return {};
  const DuzQuadTreeNodePtr node = tree->getNode(tileId, layer);
  if (node.isNull()) return {};
  // The tree gives only the position of the tile's data for this layer; the block is read here.
  // The tile takes its id from the node found, not from the request.
  const DuzBlockPtr block = m_pfileSource->GetBlock(node->getLayerOffset(layer), DuzBlockId_ANY);
  return DuzVectorTile::Create(node->getTileId(), layer, block, m_self, node->isLeaf(), DuzTileOptions_RenderItems);
}

std::vector<DuzFrameTilePtr> DuzFile::GetFrameTiles(DuzTileFilterPtr tileFilter, int layer) {
  const DuzQuadTreePtr tree = GetQuadTree();
  if (tree.isNull()) return {};
  DuzTileId root = DuzTileId::Root();
  std::vector<DuzFrameTilePtr> result = tree->GetFrameTiles(tileFilter, layer, root);
  // Runs the same search again under another root and adds its tiles after those already found.
  const auto append = [&](DuzTileId repeat) {
    const std::vector<DuzFrameTilePtr> more = tree->GetFrameTiles(tileFilter, layer, repeat);
    result.insert(result.end(), more.begin(), more.end());
  };
  // A view across the date line needs the tiles of the neighbouring repeat of the world as well.
  // The two tests are independent, so with both true the result holds the tiles of the root, then
  // of -1, then of 1.
  if (tileFilter->DateLineCrossEtoW()) append(DuzTileId(-1, 0, 0));
  if (tileFilter->DateLineCrossWtoE()) append(DuzTileId(1, 0, 0));
  return result;
}

std::vector<QMap<DuzLayerTileId, DuzFrameTilePtr>> DuzFile::GetLayeredFrameTiles(
    DuzTileFilterPtr tileFilter, QMultiMap<float, DuzTileId>& tilesDistanceMap) {
  ensureLayers();
  std::vector<QMap<DuzLayerTileId, DuzFrameTilePtr>> result;
  for (const DuzLayerInfoPtr& layer : m_layers.m_layers) {
    // Disabled layers are left out here only; GetFrameTiles and GetVectorTile answer for whatever
    // layer index they are given.
    if (!layer->enabled()) continue;
    QMap<DuzLayerTileId, DuzFrameTilePtr> tiles;
    for (const DuzFrameTilePtr& tile : GetFrameTiles(tileFilter, layer->index())) {
      if (tile.isNull()) continue;
      tiles.insert(DuzLayerTileId{tile->getFrameTileIdPtr(), layer->index()}, tile);
      const float distance = tile->getDistanceSqr();
      const DuzTileId id = tile->getFrameTileId();
      // The map is shared by all layers and is not cleared here. A tile found in two layers at a
      // distance of 4.0 is entered once, while two different tiles at 4.0 are both kept. Iterating
      // a QMultiMap goes by ascending key, so nearer tiles come first.
      if (!tilesDistanceMap.contains(distance, id)) tilesDistanceMap.insert(distance, id);
    }
    // Layers without tiles are skipped, so a position in the result is not a layer index; the
    // index has to be taken from the map's keys.
    if (!tiles.isEmpty()) result.push_back(tiles);
  }
  return result;
}

// ---- Layers ---------------------------------------------------------------------------

void DuzFile::loadLayerInfo() {
  // m_fileLayers keeps the layers as read from the chart, and m_layers is the working set that the
  // setters below change.
  m_fileLayers = DuzFileLayers(m_fileHeader.InfoOffset, m_pfileSource);
  m_layers = DuzTileLayers(m_fileLayers);
}

void DuzFile::ensureLayers() {
  // An empty list stands for "not loaded yet", so a chart that really has no layers is read again
  // at each call.
  if (m_layers.m_layers.isEmpty()) loadLayerInfo();
}

void DuzFile::resetTileLayers() {
  ensureLayers();
  // Drops the changes made through the setters by rebuilding the working set from m_fileLayers,
  // without reading the chart again.
  m_layers = DuzTileLayers(m_fileLayers);
}

DuzFileLayers DuzFile::GetTileLayers() {
  ensureLayers();
  // This is the working set, with the changes made so far, rather than the layers as read.
  return m_layers;
}

std::vector<QString> DuzFile::GetTileLayerNames() {
  ensureLayers();
  return m_layers.names();
}

int DuzFile::GetTileLayerCount() {
  ensureLayers();
  // Disabled layers are counted too, since disabling a layer does not take it out of the list.
  return static_cast<int>(m_layers.m_layers.size());
}

int DuzFile::GetLayerIndex(const QString& name) {
  ensureLayers();
  return m_layers.index(name);
}

float DuzFile::GetLayerZOrder(const QString& name) {
  ensureLayers();
  return m_layers.zOrder(name);
}

float DuzFile::GetLayerZOrder(int index) {
  ensureLayers();
  return m_layers.zOrder(index);
}

void DuzFile::setZOrder(const QString& name, float zOrder) {
  // The layers must be loaded before a change is made. Otherwise the change would meet an empty
  // list, and the later load would replace m_layers. The same holds for each setter below.
  ensureLayers();
  m_layers.setZOrder(name, zOrder);
}

void DuzFile::setZOrder(int index, float zOrder) {
  ensureLayers();
  m_layers.setZOrder(index, zOrder);
}

void DuzFile::setLayersEnabled() {
  ensureLayers();
  m_layers.setEnabledAll();
}

void DuzFile::setLayerEnabled(const QString& name) {
  ensureLayers();
  m_layers.setEnabled(name, true);
}

void DuzFile::setLayerEnabled(int index) {
  ensureLayers();
  m_layers.setEnabled(index, true);
}

void DuzFile::setLayerDisabled(const QString& name) {
  // The layer keeps its place and index in the list; GetLayeredFrameTiles passes over it until it
  // is enabled again or the layers are reset.
  ensureLayers();
  m_layers.setEnabled(name, false);
}

void DuzFile::setLayerDisabled(int index) {
  ensureLayers();
  m_layers.setEnabled(index, false);
}

bool DuzFile::layerEnabled(int index) {
  // Even a plain query may read the layer information from the chart if it is the first call that
  // needs it, which is why this method is not const.
  ensureLayers();
  return m_layers.enabled(index);
}

}  // namespace DuzLib

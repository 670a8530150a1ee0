/*
 * Loads a vector tile: it reads the header, checks the tables, decodes points and soundings, lets
 * the file cache the features, and then builds the objects, their z-order runs and the render
 * items. The order matters, because each object is built from the decoded lists and a cached
 * feature, and the runs hold iterators into the finished object list. The file is kept through a
 * weak pointer and locked when needed, with "file lost" thrown once it is gone. The Create
 * functions give each new tile a pointer to itself after construction.
 */
#include "tovrine/DuzVectorTile.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"

#include <QByteArray>

#include <utility>

namespace DuzLib {

namespace {

// The placer of a tile whose items are not built yet, in the settings'
// defaults; every building of the items makes it anew.
DuzContourLabel defaultContourLabel() {
  const DuzSettings defaults;
  return DuzContourLabel(defaults.m_contourGridSize, defaults.m_contourGridDeadspace,
                         defaults.m_contourChainsPerFeature, defaults.m_contourLabelsPerChain,
                         defaults.m_contourDistanceBetween, defaults.m_contourOverzoomLevels);
}

DuzFilePtr strongFile(const DuzFileWeakPtr& duzFile) {
  DuzFilePtr file = duzFile.toStrongRef();
  if (file.isNull()) throw DuzException("file lost");
  return file;
}

// The pixel origin of a tile in its level's grid (index × tile size), for
// area patterns to line up across tiles. Past level 23 with 256-pixel tiles
// the product leaves the int range: it is taken in 64 bits and wrapped
// (modulo 2^32), which keeps the phase of every pattern whose side is a
// power of two, as the frame's own origin does.
int PixelOrigin(int index, int tileSize) {
  // Index 8388608 with 256-pixel tiles gives 2147483648, which comes out as -2147483648 and is
  // still a multiple of 64 for a 64-pixel pattern. A plain int product would overflow, which is
  // undefined.
  return static_cast<int>(static_cast<UInt32>(static_cast<Int64>(index) * tileSize));
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------

DuzVectorTile::DuzVectorTile() : m_contourLabel(defaultContourLabel()) {}

DuzVectorTile::DuzVectorTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile, bool isLeaf,
                             DuzTileOptions loadOptions)
    : DuzBaseVectorTile(tileId, duzFile, 0.0, isLeaf), m_layer(layer), m_contourLabel(defaultContourLabel()) {
  // Called only for its exception, so a lost file is reported before the block is looked at.
  strongFile(duzFile);
  Load(tileId, layer, std::move(block), std::move(duzFile), loadOptions);
}

DuzVectorTile::DuzVectorTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                             DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, bool isLeaf,
                             DuzTileOptions loadOptions)
    : DuzBaseVectorTile(tileId, duzFile, std::move(renderAssets), loadTimeNSec, 0.0, isLeaf),
      m_layer(layer),
      m_contourLabel(defaultContourLabel()) {
  strongFile(duzFile);
  Load(tileId, layer, std::move(block), std::move(duzFile), loadOptions);
}

DuzVectorTile::~DuzVectorTile() = default;

DuzVectorTilePtr DuzVectorTile::Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                                       bool isLeaf, DuzTileOptions loadOptions) {
  // The load runs inside the constructor, before a shared pointer to the tile exists, so Load
  // cannot rely on what SetSelf provides.
  DuzVectorTilePtr tile(new DuzVectorTile(tileId, layer, std::move(block), std::move(duzFile), isLeaf, loadOptions));
  tile->SetSelf(tile);
  return tile;
}

DuzVectorTilePtr DuzVectorTile::Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                                       DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, bool isLeaf,
                                       DuzTileOptions loadOptions) {
  DuzVectorTilePtr tile(new DuzVectorTile(tileId, layer, std::move(block), std::move(duzFile), std::move(renderAssets),
                                          loadTimeNSec, isLeaf, loadOptions));
  tile->SetSelf(tile);
  return tile;
}

DuzVectorTilePtr DuzVectorTile::Create() {
  DuzVectorTilePtr tile(new DuzVectorTile());
  tile->SetSelf(tile);
  return tile;
}

DuzVectorTilePtr DuzVectorTile::Create(DuzTileId tileId, int layer, DuzFileWeakPtr duzFile, Int64 offset, bool isLeaf) {
  DuzVectorTilePtr tile(new DuzVectorTile());
  tile->SetSelf(tile);
  // This path does not go through Load, so the fields that the other constructors and Load would
  // fill are set by hand. The tile gets no objects and is not marked as loaded.
  tile->m_tileId = tileId;
  tile->m_layer = layer;
  tile->m_isLeaf = isLeaf;
  tile->m_duzFile = duzFile;
  const DuzFilePtr file = strongFile(duzFile);
  tile->m_tileSize = file->TileSize();
  tile->m_tileRenderAssets = DuzTileRenderAssetsPtr::create(PixelOrigin(tileId.GetX(true), tile->m_tileSize),
                                                             PixelOrigin(tileId.GetY(), tile->m_tileSize), 1.0);
  tile->m_presentation = file->GetPresentation();
  if (file->m_pfileSource) {
    tile->m_duzSettings = file->m_pfileSource->GetDuzSettings();
    file->m_pfileSource->GetBlock(offset, DuzBlockId_ANY);
  }
  tile->createRenderItems(false);
  return tile;
}

// ---- Loading -------------------------------------------------------------------------

void DuzVectorTile::Load(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                         DuzTileOptions loadOptions) {
  // A missing block reads as an empty payload, which no header fits.
  if (block.isNull()) block = DuzBlockPtr::create();
  // The block's header is visible only in this overload, so the ENC and opaque flags must be taken
  // before the buffer is passed on.
  if (block->Header().CompactBlockHeader.BlockId == DuzBlockId_EncTile) m_useEnc = true;
  m_opaque = (block->Header().CompactBlockHeader.Flags & DuzBlockFlags_Opaque) != 0;
  Load(tileId, layer, block->Buffer(), std::move(duzFile), loadOptions);
}

void DuzVectorTile::Load(DuzTileId /*tileId*/, int /*layer*/, DuzQBufferPtr buffer, DuzFileWeakPtr a_duzFile,
                         DuzTileOptions loadOptions) {
  // A second load would append to m_objects, and growing that list would invalidate the iterators
  // held by the z-order runs.
  if (m_loaded) throw DuzException("Tile already loaded");
  const DuzFilePtr file = strongFile(a_duzFile);

  m_tileSize = file->TileSize();
  if (file->m_pfileSource) m_productFamily = file->m_pfileSource->ProductFamily();
  // The origin comes from m_tileId, as this overload ignores its tile id parameter.
  m_tileRenderAssets = DuzTileRenderAssetsPtr::create(PixelOrigin(m_tileId.GetX(true), m_tileSize),
                                                       PixelOrigin(m_tileId.GetY(), m_tileSize), 1.0);

  ReadHeader(buffer);
  // Every table must lie inside the payload before anything is read from it.
  CheckTables(buffer->size());
  // Points into the buffer's own bytes, so the buffer must stay alive and unchanged until the last
  // object is built.
  const char* payload = buffer->data().constData();

  std::vector<QPointF> points;
  decodePoints(payload + m_header.m_vertexTableOffset, points);

  const DuzViewOptionsPtr options = viewOptions();
  std::vector<DuzSounding> soundings;
  // Otherwise the list stays empty, and sounding objects are built with a geometry that holds no
  // soundings.
  if (renderItems(loadOptions) && options && (options->m_spotSoundingVisible || options->m_forceHazards)) {
    decodeSoundings(buffer, soundings);
  }

  const Int64 objectCount = ObjectCount(m_header);
  std::vector<VectorObjectStruct> records;
  records.reserve(static_cast<size_t>(objectCount));
  for (Int64 i = 0; i < objectCount; ++i) {
    records.push_back(LoadRecord<VectorObjectStruct>(payload + m_header.m_objectTableOffset, i));
  }
  m_objects.reserve(static_cast<size_t>(objectCount));
  std::vector<VectorObjectStruct> filtered;
  filtered.reserve(static_cast<size_t>(objectCount));

  const bool filterObjects = (loadOptions & DuzTileOptions_FilterObjects) != 0;
  // The filter is also null when filtering was asked for but the tile has no view options.
  const DuzViewOptions* filter = filterObjects ? options.data() : nullptr;
  if (HasOwnFeatureTable(m_header)) {
    std::vector<DuzFeatureStruct> features;
    features.reserve(static_cast<size_t>(objectCount));
    for (Int64 i = 0; i < objectCount; ++i) {
      features.push_back(LoadRecord<DuzFeatureStruct>(payload + m_header.m_featureTableOffset, i));
    }
    // The attribute table is bounded by the end of the tables: an offset of 400 and an end of 460
    // give 60 bytes.
    const QByteArray attributes(payload + m_header.m_attributeValueTableOffset,
                                m_header.m_endOfTablesOffset - m_header.m_attributeValueTableOffset);
    if (m_useEnc) {
      file->LoadEncFeatureCache(records.data(), static_cast<int>(objectCount), filtered, features.data(),
                                attributes, filter);
    } else {
      file->LoadFeatureCache(records.data(), static_cast<int>(objectCount), filtered, features.data(), attributes,
                             filter);
    }
  } else if (m_useEnc) {
    // An ENC tile's objects name ENC features: they are cached where
    // GetEncFeature looks for them below.
    file->LoadEncFeatureCache(records.data(), static_cast<int>(objectCount), filtered, filter);
  } else {
    file->LoadFeatureCache(records.data(), static_cast<int>(objectCount), filtered, filter);
  }

  const auto* rings = reinterpret_cast<const RingStruct*>(payload + m_header.m_ringTableOffset);
  const auto* chains = reinterpret_cast<const ChainStruct*>(payload + m_header.m_chainTableOffset);
  for (const VectorObjectStruct& record : filtered) {
    const DuzFeaturePtr feature = m_useEnc ? file->GetEncFeature(record.FeatureId, filterObjects)
                                           : file->GetFeature(record.FeatureId, filterObjects);
    // A record whose feature cannot be found is dropped, so m_objects may end up shorter than
    // filtered.
    if (feature.isNull()) continue;
    m_objects.emplace_back(feature, record, m_header, rings, chains, points, soundings, file, m_useEnc);
  }
  // The runs are made once every object has its place: their iterators then
  // stay valid for the tile's life.
  for (auto object = m_objects.cbegin(); object != m_objects.cend(); ++object) TrackZOrder(object);
  // A run is closed by the start of the next one, so the last run has to be closed here.
  if (!m_zOrders.empty()) m_zOrders.back().m_end = m_objects.cend();

  m_presentation = file->GetPresentation();
  m_duzSettings = file->m_pfileSource ? file->m_pfileSource->GetDuzSettings() : DuzSettingsPtr::create();

  // Items need the view options of render assets: a tile without them has
  // empty item lists.
  createRenderItems(renderItems(loadOptions) && !options.isNull());
  // Set last, so a load that threw part-way does not count as done.
  m_loaded = true;
}

// Splits the objects into half-open runs: z-orders 1, 1, 3, 3 give one run over the first two
// objects and one over the last two. Objects must come in ascending z-order for each run to hold a
// single value.
void DuzVectorTile::TrackZOrder(std::vector<DuzVectorObject>::const_iterator object) {
  const double zOrder = object->feature()->definition()->zorder();
  if (m_zOrders.empty()) {
    m_zOrders.push_back({zOrder, object, object});
    return;
  }
  VectorTileZOrderTracker& open = m_zOrders.back();
  // An equal or lower z-order stays in the open run, so 1, 3, 2 puts the last object into the run
  // of 3.
  if (zOrder > open.m_zOrder) {
    open.m_end = object;
    // The end is provisional and equals the start until the next run or the end of Load sets it.
    m_zOrders.push_back({zOrder, object, object});
  }
}

std::vector<DuzVectorObject> DuzVectorTile::GetObjects(QTransform /*transform*/) const { return {}; }

DuzViewOptionsPtr DuzVectorTile::viewOptions() const {
  // A null result makes Load skip the soundings, the object filter and the render items.
  return m_renderAssets ? m_renderAssets->viewOptions() : DuzViewOptionsPtr();
}

}  // namespace DuzLib

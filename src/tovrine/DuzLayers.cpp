/*
 * Decodes a chart's layer blocks into shared DuzLayerInfo objects and answers lookups on them by
 * key or index. The DuzFileLayers constructor drives the reading: dictionary first, then the layer
 * records, then the z-order list. The records come one after another from a single buffer, whose
 * position is the only link between them, so each must consume exactly its own bytes.
 * DuzTileLayers keys the same objects anew by name, and its setters write into them. Nothing is
 * cached: lookups and sorts read the current fields on each call.
 */
#include "tovrine/DuzLayers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSource.h"

namespace DuzLib {

// --- DuzLayerInfo -------------------------------------------------------------

DuzLayerInfo::DuzLayerInfo()
    : m_id(QStringLiteral("BASE_LAYER")), m_name(QStringLiteral("Base Layer")), m_layerType(DuzLayerType_Vector) {}

DuzLayerInfo::DuzLayerInfo(QSharedPointer<QBuffer> buffer, DuzDictionaryPtr dictionary) {
  DuzLayerInfoHeader header;
  if (buffer.isNull() || !header.Read(buffer)) return;
  // The coverage map starts right where the header ended, so it must be built before anything else
  // moves the buffer.
  if (header.TileCoverageSize > 0)
    m_tileCoverage = DuzTileMapPtr::create(buffer, static_cast<int>(buffer->pos()));
  m_revision = header.Revision;
  m_flags = header.Flags;
  m_uuid = header.UUID;
  if (dictionary) {
    m_id = dictionary->Lookup(static_cast<Int32>(header.LayerIdIndex));
    m_version = dictionary->Lookup(static_cast<Int32>(header.LayerVersionIndex));
    m_name = dictionary->Lookup(static_cast<Int32>(header.NameIndex));
    m_description = dictionary->Lookup(static_cast<Int32>(header.DescriptionIndex));
  }
  m_layerType = static_cast<DuzLayerType>(header.LayerType);
  m_zorder = header.ZOrder;
  m_layerZOrders = header.LayerZOrders;
  m_zoomRangeMin = header.ZoomRangeMin;
  m_zoomRangeMax = header.ZoomRangeMax;
  m_defaultZOrderNameIndex = header.DefaultZOrderNameIndex;
  // Provisional: this is the id's dictionary index, which DuzFileLayers replaces with the record's
  // position in the block.
  m_index = static_cast<int>(header.LayerIdIndex);
}

// --- DuzLayerZOrderEntry ------------------------------------------------------

void DuzLayerZOrderEntry::fill(const char* bytes, int count) {
  // Zeroed first, so a short entry decodes as if padded with zeros: 6 bytes give the whole name
  // index, the low half of the description index, and 0 for the rest.
  unsigned char raw[kStoredSize] = {};
  std::memcpy(raw, bytes, static_cast<std::size_t>(std::clamp(count, 0, kStoredSize)));
  m_nameIndex = static_cast<UInt32>(ByteOrder::LoadLittle(raw, 4));
  m_descriptionIndex = static_cast<UInt32>(ByteOrder::LoadLittle(raw + 4, 4));
  m_zOrder = std::bit_cast<float>(static_cast<UInt32>(ByteOrder::LoadLittle(raw + 8, 4)));
  // Narrowed to 32 unsigned bits before turning signed, so the bytes FF FF FF FF give -1.
  m_zOrderId = static_cast<Int32>(static_cast<UInt32>(ByteOrder::LoadLittle(raw + 12, 4)));
}

DuzLayerZOrderEntry::DuzLayerZOrderEntry(QSharedPointer<QBuffer> buffer, int size) {
  if (buffer.isNull() || size < 0) throw DuzException("Size mismatch in DuzLayerZOrderEntry");
  // Takes all `size` bytes even when the entry uses only 16, which leaves the buffer at the next
  // entry.
  const QByteArray bytes = buffer->read(size);
  if (bytes.size() < size) throw DuzException("Size mismatch in DuzLayerZOrderEntry");
  fill(bytes.constData(), static_cast<int>(bytes.size()));
}

DuzLayerZOrderEntry::DuzLayerZOrderEntry(const QByteArray& buffer, int* offset) {
  if (offset == nullptr || *offset < 0 || *offset >= buffer.size()) return;
  // With 20 bytes and an offset of 16, count is 4: only the name index is filled and the offset
  // becomes 20.
  const int count = static_cast<int>(std::min<qsizetype>(kStoredSize, buffer.size() - *offset));
  fill(buffer.constData() + *offset, count);
  *offset += count;
}

// --- DuzLayerZOrders ----------------------------------------------------------

DuzLayerZOrders::DuzLayerZOrders(DuzBlockPtr block, DuzDictionaryPtr dictionary) : m_dictionary(std::move(dictionary)) {
  if (block.isNull() || block->Header().CompactBlockHeader.BlockId != DuzBlockId_LayerZOrders)
    throw DuzException("Not a layer z-orders block!");
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  if (buffer.isNull() || buffer->size() == 0) return;
  buffer->seek(0);
  DuzLayerZOrderHeaderStruct header;
  if (!header.Read(buffer)) return;
  // Widened before multiplying, so a product beyond int does not wrap. A 16-byte header with 3
  // entries of 20 bytes needs 76.
  const qint64 needed = qint64{header.DuzLayerZOrderHeaderSize} +
                        qint64{header.Count} * qint64{header.DuzLayerZOrderEntrySize};
  if (buffer->size() < needed) throw DuzException("Buffer size is invalid!");
  // Entries start at the header size the block declares, which need not be where Read stopped.
  buffer->seek(header.DuzLayerZOrderHeaderSize);
  m_entries.reserve(header.Count);
  for (int i = 0; i < header.Count; ++i) m_entries.emplace_back(buffer, header.DuzLayerZOrderEntrySize);
}

// --- DuzFileLayers ------------------------------------------------------------

DuzFileLayers::DuzFileLayers(Int64 offset, DuzFileSourcePtr fileSource) {
  if (offset <= 0 || fileSource.isNull()) return;
  const auto base = DuzLayerInfoPtr::create();
  // Inserted before any reading, so the set has a base layer even when the reads below fail. A
  // record with the same id replaces it.
  m_layers.insert(base->m_id, base);
  try {
    const DuzDictionaryPtr dictionary =
        fileSource->GetDictionary(offset, DuzBlockId_LayerInfoDictionary, DictionaryLanguage_Any);
    // Without a dictionary every record's id would be empty and all would fall on one key.
    if (dictionary.isNull()) return;
    const DuzBlockPtr block = fileSource->GetBlock(offset, DuzBlockId_LayerInfo);
    if (block.isNull() || block->Header().CompactBlockHeader.DataSize <= 0) return;
    const QSharedPointer<QBuffer> buffer = block->Buffer();
    if (buffer && buffer->size() > 0) {
      buffer->seek(0);
      int n = 0;
      while (!buffer->atEnd()) {
        const qint64 before = buffer->pos();
        const auto layer = DuzLayerInfoPtr::create(buffer, dictionary);
        // Records count from 1, leaving 0 to the built-in base layer. A repeated id replaces the
        // earlier layer but still uses up a number: ids A, B, A leave B with 2 and A with 3.
        layer->setIndex(++n);
        m_layers.insert(layer->m_id, layer);
        // A header that cannot be read moves nothing: the record ends the block.
        if (buffer->pos() == before) break;
      }
    }
    const DuzBlockPtr zOrders = fileSource->GetBlock(offset, DuzBlockId_LayerZOrders);
    // If this constructor throws, the assignment never happens and the list stays empty beside the
    // layers already read.
    if (zOrders && zOrders->Header().CompactBlockHeader.DataSize > 0) m_layerZOrders = DuzLayerZOrders(zOrders, dictionary);
  } catch (const DuzException&) {
    // The layers read so far stay.
  }
}

DuzLayerInfoPtr DuzFileLayers::byIndex(int index) const {
  for (const auto& layer : m_layers)
    if (layer->m_index == index) return layer;
  return {};
}

int DuzFileLayers::index(const QString& key) const {
  const auto it = m_layers.constFind(key);
  return it == m_layers.constEnd() ? -1 : (*it)->m_index;
}

float DuzFileLayers::zOrder(const QString& key) const {
  const auto it = m_layers.constFind(key);
  return it == m_layers.constEnd() ? -1.0f : (*it)->m_zorder;
}

// An unknown index gives 0, which looks the same as a layer at z-order 0; the overload by key
// gives -1 instead.
float DuzFileLayers::zOrder(int index) const {
  const DuzLayerInfoPtr layer = byIndex(index);
  return layer ? layer->m_zorder : 0.0f;
}

// Yields the highest z-order among the raster layers, never below 0: rasters at -2 and 5 with a
// vector layer at 9 give 5.
float DuzFileLayers::MinimumZOrder() const {
  float z = 0.0f;
  for (const auto& layer : m_layers)
    if (layer->isTypeRaster()) z = std::max(z, layer->m_zorder);
  return z;
}

std::vector<QString> DuzFileLayers::names() const {
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(m_layers.size()));
  for (auto it = m_layers.constBegin(); it != m_layers.constEnd(); ++it) keys.push_back(it.key());
  return keys;
}

std::vector<DuzLayerInfoPtr> DuzFileLayers::zOrderSorted() const {
  std::vector<DuzLayerInfoPtr> layers(m_layers.constBegin(), m_layers.constEnd());
  // Compares the layers themselves, since the pointers' own order is by address. Being stable, it
  // keeps equal z-orders in key order.
  if (layers.size() > 1)
    std::stable_sort(layers.begin(), layers.end(), [](const DuzLayerInfoPtr& a, const DuzLayerInfoPtr& b) { return *a < *b; });
  return layers;
}

DuzLayerInfoPtr DuzFileLayers::baseLayer() const { return m_layers.value(QStringLiteral("BASE_LAYER")); }

// No separators are put between the fields: the base layer alone gives "Layer:Base
// LayerIndex:0Z-Order0" and a line break.
QString DuzFileLayers::ToString() const {
  QString text;
  for (const auto& layer : m_layers)
    text += QStringLiteral("Layer:") + layer->m_name + QStringLiteral("Index:") + QString::number(layer->m_index) +
            QStringLiteral("Z-Order") + QString::number(layer->m_zorder, 'g', 6) + QStringLiteral("\n");
  return text;
}

// --- DuzTileLayers ------------------------------------------------------------

DuzTileLayers::DuzTileLayers(DuzFileLayers fileLayers) {
  // Only the layers are taken over; m_layerZOrders stays empty in this set.
  for (const auto& layer : fileLayers.m_layers) m_layers.insert(layer->m_name, layer);
}

// An index no layer has counts as disabled.
bool DuzTileLayers::enabled(int index) const {
  const DuzLayerInfoPtr layer = byIndex(index);
  return layer && layer->m_enabled;
}

bool DuzTileLayers::enabled(const QString& name) const {
  const DuzLayerInfoPtr layer = m_layers.value(name);
  return layer && layer->m_enabled;
}

void DuzTileLayers::setEnabled(int index, bool enabled) {
  if (const DuzLayerInfoPtr layer = byIndex(index)) layer->m_enabled = enabled;
}

void DuzTileLayers::setEnabled(const QString& name, bool enabled) {
  // value() gives a null pointer for an unknown name and adds no entry, so such a call changes
  // nothing.
  if (const DuzLayerInfoPtr layer = m_layers.value(name)) layer->m_enabled = enabled;
}

void DuzTileLayers::setEnabledAll() {
  for (const auto& layer : m_layers) layer->m_enabled = true;
}

// Map order is by name and does not change; the new value shows the next time zOrderSorted or
// MinimumZOrder runs.
void DuzTileLayers::setZOrder(int index, float zOrder) {
  if (const DuzLayerInfoPtr layer = byIndex(index)) layer->m_zorder = zOrder;
}

void DuzTileLayers::setZOrder(const QString& name, float zOrder) {
  if (const DuzLayerInfoPtr layer = m_layers.value(name)) layer->m_zorder = zOrder;
}

}  // namespace DuzLib

// A chart's layers: the layer records of its layer-info block (each with its
// tile coverage), the named z-order list, the set as read (keyed by id) and
// the working set (keyed by name) whose enable flags and z-orders the system
// changes. The layer objects are shared between the sets and their copies:
// a change through one is seen through all.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <vector>

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzTileMap.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"

namespace DuzLib {

using DuzTileMapPtr = QSharedPointer<DuzTileMap>;

class DuzLayerInfo {
 public:
  // The base layer.
  DuzLayerInfo();
  // One layer record at the buffer's position, its coverage map included;
  // the buffer is left after the record. A header that cannot be read leaves
  // empty texts, zero values and the type Unknown.
  DuzLayerInfo(QSharedPointer<QBuffer> buffer, DuzDictionaryPtr dictionary);

  const QString& id() const { return m_id; }
  const QString& version() const { return m_version; }
  const QString& name() const { return m_name; }
  const QString& description() const { return m_description; }
  const Guid& uuid() const { return m_uuid; }
  float zorder() const { return m_zorder; }
  void setZOrder(float zOrder) { m_zorder = zOrder; }
  DuzLayerInfoFlags flags() const { return m_flags; }
  byte revision() const { return m_revision; }
  DuzTileMapPtr tileCoverage() const { return m_tileCoverage; }
  int index() const { return m_index; }
  void setIndex(int index) { m_index = index; }
  DuzLayerType layerType() const { return m_layerType; }
  bool isTypeRaster() const { return (m_layerType & 2) != 0; }
  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  bool operator<(const DuzLayerInfo& other) const { return m_zorder < other.m_zorder; }

  QString m_id;
  QString m_version;
  QString m_name;
  QString m_description;
  Guid m_uuid{};
  float m_zorder = 0.0f;
  DuzLayerInfoFlags m_flags = 0;
  byte m_revision = 0;
  DuzTileMapPtr m_tileCoverage;
  int m_index = 0;
  DuzLayerType m_layerType = DuzLayerType_Unknown;
  UInt32 m_layerZOrders = 0;
  byte m_zoomRangeMin = 0;
  byte m_zoomRangeMax = 0;
  UInt32 m_defaultZOrderNameIndex = 0;
  bool m_enabled = true;
};
using DuzLayerInfoPtr = QSharedPointer<DuzLayerInfo>;
using DuzLayerInfoMap = QMap<QString, DuzLayerInfoPtr>;

// One entry of the named z-order list, 16 bytes as stored.
class DuzLayerZOrderEntry {
 public:
  static constexpr int kStoredSize = 16;
  DuzLayerZOrderEntry() = default;
  // Reads `size` bytes at the buffer's position: the first 16 fill the entry
  // (fields the bytes do not reach stay 0), the rest are skipped. Fewer bytes
  // than `size` throw "Size mismatch in DuzLayerZOrderEntry".
  DuzLayerZOrderEntry(QSharedPointer<QBuffer> buffer, int size);
  // The 16 bytes at *offset (fewer when the array ends), *offset advanced.
  DuzLayerZOrderEntry(const QByteArray& buffer, int* offset);

  UInt32 m_nameIndex = 0;
  UInt32 m_descriptionIndex = 0;
  float m_zOrder = 0.0f;
  Int32 m_zOrderId = 0;

 private:
  void fill(const char* bytes, int count);
};

class DuzLayerZOrders {
 public:
  DuzLayerZOrders() = default;
  // Reads the z-order block; throws "Not a layer z-orders block!",
  // "Buffer size is invalid!" or "Size mismatch in DuzLayerZOrderEntry".
  DuzLayerZOrders(DuzBlockPtr block, DuzDictionaryPtr dictionary);

  std::vector<DuzLayerZOrderEntry> m_entries;
  DuzDictionaryPtr m_dictionary;
};

class DuzFileSource;
using DuzFileSourcePtr = QSharedPointer<DuzFileSource>;

class DuzFileLayers {
 public:
  DuzFileLayers() = default;
  // The layers of the block chain at `offset`, keyed by id; nothing for an
  // offset of 0 or less. A failed read keeps the layers read before it.
  DuzFileLayers(Int64 offset, DuzFileSourcePtr fileSource);

  int index(const QString& key) const;
  float zOrder(const QString& key) const;
  float zOrder(int index) const;
  float MinimumZOrder() const;
  std::vector<QString> names() const;
  std::vector<DuzLayerInfoPtr> zOrderSorted() const;
  DuzLayerInfoPtr baseLayer() const;
  QString ToString() const;

  DuzLayerInfoMap m_layers;
  DuzLayerZOrders m_layerZOrders;

 protected:
  // The first layer, in key order, of that index; null when none has it.
  DuzLayerInfoPtr byIndex(int index) const;
};

class DuzTileLayers : public DuzFileLayers {
 public:
  DuzTileLayers() = default;
  // The same layer objects keyed by name; of two with one name the one whose
  // id sorts last stays.
  explicit DuzTileLayers(DuzFileLayers fileLayers);

  bool enabled(int index) const;
  bool enabled(const QString& name) const;
  void setEnabled(int index, bool enabled);
  void setEnabled(const QString& name, bool enabled);
  void setEnabledAll();
  void setZOrder(int index, float zOrder);
  void setZOrder(const QString& name, float zOrder);
};

}  // namespace DuzLib

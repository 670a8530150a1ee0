// Feature tables: a feature index turned into a decoded feature. A chart's
// feature chain holds three blocks for this: the table block (513, one
// 8-byte record per feature), the values block (514, every feature's
// attribute value bytes) and the definitions block (515); the ENC chain has
// the same roles in 529, 530 and 528. The definitions are read into memory
// by the chain walk; the two large blocks stay on disk and are read one
// record and one feature's values at a time, through two handles of the
// table's own. Decoded features are kept in a cache of 8192, the least
// recently used going first; a feature a caller holds stays valid when the
// cache lets it go.
//
// One table is used by the render task and the query tasks at once: its
// mutex guards the cache, both handles (a seek and its read stay together)
// and feature decoding.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QByteArray>
#include <QCache>
#include <QDataStream>
#include <QFile>
#include <QSharedPointer>

#include <mutex>
#include <vector>

namespace DuzLib {

class DuzFeature;
using DuzFeaturePtr = QSharedPointer<DuzFeature>;
class DuzViewOptions;
using DuzQFilePtr = QSharedPointer<QFile>;

class DuzFeatureTableInterface : public DuzBlockProcessorInterface {
 public:
  bool CheckBlockId(DuzBlockId blockId) override = 0;
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, QSharedPointer<DuzFileSource> fileSource) override = 0;
  ~DuzFeatureTableInterface() override = default;
  virtual DuzFeaturePtr getFeature(int index, bool onlyCached) = 0;
  virtual void loadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                                std::vector<VectorObjectStruct>& filteredObjects,
                                const DuzViewOptions* viewOptions) = 0;
  virtual void loadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                                std::vector<VectorObjectStruct>& filteredObjects, const DuzFeatureStruct* featureTable,
                                const QByteArray& attributeBuffer, const DuzViewOptions* viewOptions) = 0;
  virtual int count() = 0;
};
using DuzFeatureTablePtr = QSharedPointer<DuzFeatureTableInterface>;

// What the cache owns: one reference to a feature.
class CachedFeature {
 public:
  explicit CachedFeature(DuzFeaturePtr feature) : m_feature(std::move(feature)) {}
  DuzFeaturePtr m_feature;
};

class DuzFeatureDefinitionTable : public DuzFeatureTableInterface {
 public:
  // The most features the cache holds.
  static constexpr int kCacheSize = 8192;

  // Both handles open and standing at the block header of the table block
  // and of the values block; the headers are read from them (blockHeaderSize
  // is not used). Throws "Error reading block header", "Compressed feature
  // tables and attribute values are not supported" and "Invalid feature
  // table block" (a table size that is not a multiple of 8).
  DuzFeatureDefinitionTable(DuzDictionaryPtr dictionary, DuzQFilePtr featureTableFile, DuzQFilePtr featureValuesFile,
                            Int64 blockHeaderSize, DuzDictionaryPtr encDictionary);
  DuzFeatureDefinitionTable(const DuzFeatureDefinitionTable&) = delete;
  DuzFeatureDefinitionTable& operator=(const DuzFeatureDefinitionTable&) = delete;
  // Closes both handles.
  ~DuzFeatureDefinitionTable() override;

  // The definitions block 515 only.
  bool CheckBlockId(DuzBlockId blockId) override { return blockId == DuzBlockId_FeatureDefinitions; }
  // Decodes the definitions of block 515 (appended after those of an
  // earlier one); any other block is passed over. Answers true; a
  // definition that cannot be read throws its own error.
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, QSharedPointer<DuzFileSource> fileSource) override;

  // The feature of the table's index-th record, cached or decoded; null when
  // it is not cached and onlyCached is set. Throws "VectorSourceIndex out of
  // range!" for an index outside 0 .. count() - 1 or a record naming no
  // definition, and what the feature's decoding throws.
  DuzFeaturePtr getFeature(int index, bool onlyCached) override;
  // Makes sure the features of a tile's objects (keyed by FeatureId) are
  // decoded and cached, and appends the objects whose feature exists and
  // passes the view options to filteredObjects, in order. An object whose
  // feature is cached already is kept without testing the options again.
  // A decoding error leaves with the objects appended so far.
  void loadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                        std::vector<VectorObjectStruct>& filteredObjects, const DuzViewOptions* viewOptions) override;
  // The same for a tile carrying its own feature records (record i for
  // object i) and value bytes.
  void loadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                        std::vector<VectorObjectStruct>& filteredObjects, const DuzFeatureStruct* featureTable,
                        const QByteArray& attributeBuffer, const DuzViewOptions* viewOptions) override;
  int count() override { return m_count; }

  // The definitions read so far; only read after the chain walk.
  int definitionCount() const { return static_cast<int>(m_featureDefinitions.size()); }

  bool decodeFeatureDefinitions(DuzBlockPtr block);
  bool decodeEncFeatureDefinitions(DuzBlockPtr block);

 protected:
  // Decoding from the table and values blocks, and from a tile's own record
  // and value bytes. Both run with m_mutex held.
  DuzFeaturePtr _getFeature(int index, const DuzViewOptions* viewOptions);
  DuzFeaturePtr _getFeature(int index, DuzFeatureStruct featureStruct, QDataStream& attributeStream,
                            const DuzViewOptions* viewOptions);

 private:
  // Definition d of a record, or "VectorSourceIndex out of range!".
  DuzFeatureDefinitionPtr definitionOf(const DuzFeatureStruct& featureStruct) const;
  static bool filteredOut(const DuzFeatureDefinitionPtr& definition, const DuzViewOptions* viewOptions);
  // Caches the feature under the index and answers the cache's copy.
  DuzFeaturePtr cache(int index, const DuzFeaturePtr& feature);

  DuzDictionaryPtr m_dictionary;
  std::vector<DuzFeatureDefinitionPtr> m_featureDefinitions;
  int m_count = 0;
  DuzQFilePtr m_featureTableFilePtr;   // guarded by m_mutex
  DuzQFilePtr m_featureValuesFilePtr;  // guarded by m_mutex
  Int64 m_featureTablePos = 0;
  Int64 m_featureValuesPos = 0;
  QCache<int, CachedFeature> m_featureCache;  // guarded by m_mutex
  DuzDictionaryPtr m_encDictionary;
  std::mutex m_mutex;
};

// The ENC table: the same table over blocks 529 and 530, whose definitions
// come from block 528 with their names in the ENC dictionary.
class DuzEncFeatureDefinitionTable : public DuzFeatureDefinitionTable {
 public:
  using DuzFeatureDefinitionTable::DuzFeatureDefinitionTable;
  ~DuzEncFeatureDefinitionTable() override = default;

  bool CheckBlockId(DuzBlockId blockId) override { return blockId == DuzBlockId_EncFeatureDefinitions; }
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, QSharedPointer<DuzFileSource> fileSource) override;
};

}  // namespace DuzLib

/*
 * Finds the definition behind a feature record, fetches the attribute values and builds the
 * feature from both. Construction reads the two block headers and notes where each payload begins;
 * ProcessBlock must then fill the definition list before a feature is looked up, since a record
 * names its definition by position in that list. The public lookups take the mutex once and call
 * the _getFeature overloads, which do not lock, because std::mutex cannot be taken twice by one
 * thread. Both overloads resolve the definition, apply the view options, obtain the values and
 * store the result in the shared cache.
 */
#include "tovrine/DuzFeatureTable.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzViewOptions.h"

#include <QBuffer>
#include <QDebug>

namespace DuzLib {

namespace {

// The low 24 bits of a record's first field name its definition.
constexpr UInt32 kDefinitionIndexMask = 0x00FFFFFF;

}  // namespace

DuzFeatureDefinitionTable::DuzFeatureDefinitionTable(DuzDictionaryPtr dictionary, DuzQFilePtr featureTableFile,
                                                     DuzQFilePtr featureValuesFile, Int64,
                                                     DuzDictionaryPtr encDictionary)
    : m_dictionary(std::move(dictionary)),
      m_featureTableFilePtr(std::move(featureTableFile)),
      m_featureValuesFilePtr(std::move(featureValuesFile)),
      m_featureCache(kCacheSize),
      m_encDictionary(std::move(encDictionary)) {
  const DuzBlockHeaderStruct tableHeader(m_featureTableFilePtr);
  const DuzBlockHeaderStruct valuesHeader(m_featureValuesFilePtr);
  // Reading the headers above moved each handle on to its payload, so these positions must be
  // taken before anything else moves the handles. Record and value offsets are added to them
  // later.
  m_featureTablePos = m_featureTableFilePtr->pos();
  m_featureValuesPos = m_featureValuesFilePtr->pos();
  // Both payloads are read in place, record by record.
  if (((tableHeader.CompactBlockHeader.Flags | valuesHeader.CompactBlockHeader.Flags) & DuzBlockFlags_Compressed) != 0) {
    throw DuzException("Compressed feature tables and attribute values are not supported");
  }
  const Int32 dataSize = tableHeader.CompactBlockHeader.DataSize;
  // Each record takes 8 bytes: a DataSize of 24 gives 3 records, while 20 is refused. A size of -8
  // passes this test and is turned into a count of 0 below.
  if (dataSize % 8 != 0) throw DuzException("Invalid feature table block");
  // A negative size leaves no record to read.
  m_count = dataSize > 0 ? dataSize / 8 : 0;
}

DuzFeatureDefinitionTable::~DuzFeatureDefinitionTable() {
  // The files are closed even if someone else still shares the handles; resetting the pointers
  // alone would only drop this table's references.
  if (m_featureTableFilePtr) m_featureTableFilePtr->close();
  if (m_featureValuesFilePtr) m_featureValuesFilePtr->close();
  m_featureTableFilePtr.reset();
  m_featureValuesFilePtr.reset();
}

bool DuzFeatureDefinitionTable::ProcessBlock(DuzBlockPtr block, Int64, QSharedPointer<DuzFileSource>) {
  if (!block || block->Header().CompactBlockHeader.BlockId != DuzBlockId_FeatureDefinitions) return true;
  return decodeFeatureDefinitions(block);
}

// Only the block id and the decoder differ from the base class. The definitions go into the same
// list, so the inherited lookups work unchanged.
bool DuzEncFeatureDefinitionTable::ProcessBlock(DuzBlockPtr block, Int64, QSharedPointer<DuzFileSource>) {
  if (!block || block->Header().CompactBlockHeader.BlockId != DuzBlockId_EncFeatureDefinitions) return true;
  return decodeEncFeatureDefinitions(block);
}

// A definition always consumes at least its two-byte size field (a smaller
// HeaderSize is refused by the definition), so the loops end.
bool DuzFeatureDefinitionTable::decodeFeatureDefinitions(DuzBlockPtr block) {
  // Records refer to definitions by position, so they must be appended in the order they are read.
  // If one throws, those before it stay in the list.
  const DuzQBufferPtr buffer = block->Buffer();
  while (!buffer->atEnd()) m_featureDefinitions.push_back(DuzFeatureDefinitionPtr::create(buffer, m_dictionary));
  return true;
}

bool DuzFeatureDefinitionTable::decodeEncFeatureDefinitions(DuzBlockPtr block) {
  const DuzQBufferPtr buffer = block->Buffer();
  while (!buffer->atEnd()) {
    m_featureDefinitions.push_back(DuzFeatureDefinitionPtr(new DuzEncFeatureDefinition(buffer, m_encDictionary)));
  }
  return true;
}

// With onlyCached set, an index that is not cached answers null before the range check, so even an
// index outside the table does not throw. The shared pointer is copied while the lock is held, and
// object() also marks the entry as recently used.
DuzFeaturePtr DuzFeatureDefinitionTable::getFeature(int index, bool onlyCached) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (CachedFeature* hit = m_featureCache.object(index)) return hit->m_feature;
  if (onlyCached) return {};
  return _getFeature(index, nullptr);
}

void DuzFeatureDefinitionTable::loadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                                                 std::vector<VectorObjectStruct>& filteredObjects,
                                                 const DuzViewOptions* viewOptions) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Two objects with the same FeatureId are both kept: the first decodes the feature, the second
  // finds it cached. A feature the options reject is not cached, so it is tested again for its
  // next object.
  for (int i = 0; i < objectCount; ++i) {
    const VectorObjectStruct& object = objects[i];
    // contains() leaves the recency order alone.
    if (m_featureCache.contains(object.FeatureId) || _getFeature(object.FeatureId, viewOptions)) {
      filteredObjects.push_back(object);
    }
  }
}

void DuzFeatureDefinitionTable::loadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                                                 std::vector<VectorObjectStruct>& filteredObjects,
                                                 const DuzFeatureStruct* featureTable,
                                                 const QByteArray& attributeBuffer,
                                                 const DuzViewOptions* viewOptions) {
  // The featureTable array needs at least objectCount entries, as record i is read for object i
  // unless its feature is cached. FeatureId is the cache key here too, so features from a tile's
  // own records and from the table block serve each other's lookups.
  const std::lock_guard<std::mutex> lock(m_mutex);
  QDataStream attributeStream(attributeBuffer);
  for (int i = 0; i < objectCount; ++i) {
    const VectorObjectStruct& object = objects[i];
    if (m_featureCache.contains(object.FeatureId) ||
        _getFeature(object.FeatureId, featureTable[i], attributeStream, viewOptions)) {
      filteredObjects.push_back(object);
    }
  }
}

DuzFeatureDefinitionPtr DuzFeatureDefinitionTable::definitionOf(const DuzFeatureStruct& featureStruct) const {
  // The top 8 bits are dropped: 0x05000002 selects definition 2.
  const UInt32 d = featureStruct.m_vectorSourceIndex & kDefinitionIndexMask;
  if (d >= m_featureDefinitions.size()) throw DuzException("VectorSourceIndex out of range!");
  return m_featureDefinitions[d];
}

bool DuzFeatureDefinitionTable::filteredOut(const DuzFeatureDefinitionPtr& definition,
                                            const DuzViewOptions* viewOptions) {
  // Without view options nothing is filtered; getFeature relies on this by passing null.
  return viewOptions != nullptr && viewOptions->filterFeature(definition.data());
}

DuzFeaturePtr DuzFeatureDefinitionTable::cache(int index, const DuzFeaturePtr& feature) {
  auto* entry = new CachedFeature(feature);
  // The cache takes ownership of the entry and replaces an older one under the same index. Each
  // entry costs 1, so the cache's limit is a number of features, not of bytes.
  m_featureCache.insert(index, entry, 1);
  return feature;
}

DuzFeaturePtr DuzFeatureDefinitionTable::_getFeature(int index, const DuzViewOptions* viewOptions) {
  // The index comes from tiles on the card: a record beyond the table block
  // would be whatever bytes follow it, so it is refused before anything is
  // read.
  if (index < 0 || index >= m_count) {
    qDebug() << "Index:" << index << "count():" << m_count;
    throw DuzException("VectorSourceIndex out of range!");
  }
  DuzFeatureStruct featureStruct;  // 0xFFFFFFFF in both fields
  // Record 3 starts 24 bytes into the payload. The range check above keeps the product within 32
  // bits.
  const UInt32 indexOffset = static_cast<UInt32>(index) * 8u;
  if (m_featureTableFilePtr && m_featureTableFilePtr->seek(m_featureTablePos + indexOffset)) {
    // A short read leaves the preset in what it did not reach.
    featureStruct.Read(m_featureTableFilePtr);
  }
  // If nothing could be read, the preset gives 0x00FFFFFF here, which is beyond any list shorter
  // than that. This test only logs the details; definitionOf repeats it and throws.
  const UInt32 d = featureStruct.m_vectorSourceIndex & kDefinitionIndexMask;
  if (d >= m_featureDefinitions.size()) {
    qDebug() << "indexOffset:" << indexOffset << "m_featureTableFilePtr.isNull()"
             << (m_featureTableFilePtr.isNull() ? "true" : "false");
    qDebug() << "Index:" << index << "VectorSourceIndex:" << d
             << "m_featureDefinitions.size():" << m_featureDefinitions.size();
  }
  const DuzFeatureDefinitionPtr definition = definitionOf(featureStruct);
  // Filtering comes before the values are read, so a rejected feature costs no access to the
  // values file.
  if (filteredOut(definition, viewOptions)) return {};
  QByteArray values;
  // Values stay empty when the definition has no attributes or the seek fails, and may be shorter
  // than attributesSize() near the end of the file; the feature is created from whatever was read.
  if (definition->hasAttributes() && m_featureValuesFilePtr &&
      m_featureValuesFilePtr->seek(m_featureValuesPos + featureStruct.m_attributeOffset)) {
    values = m_featureValuesFilePtr->read(definition->attributesSize());
  }
  return cache(index, DuzFeature::Create(definition, values, m_dictionary, m_encDictionary));
}

DuzFeaturePtr DuzFeatureDefinitionTable::_getFeature(int index, DuzFeatureStruct featureStruct,
                                                     QDataStream& attributeStream,
                                                     const DuzViewOptions* viewOptions) {
  const DuzFeatureDefinitionPtr definition = definitionOf(featureStruct);
  if (filteredOut(definition, viewOptions)) return {};
  // One stream serves all objects of the tile, so it is moved to this feature's values first;
  // otherwise it would go on from where the previous feature stopped.
  if (attributeStream.device() != nullptr) attributeStream.device()->seek(featureStruct.m_attributeOffset);
  return cache(index, DuzFeature::Create(definition, attributeStream, m_dictionary, m_encDictionary));
}

}  // namespace DuzLib

/*
 * Loads a feature definition from a buffer and later uses its attribute records as the layout for
 * decoding the values of single features. The constructor reads header, attribute records and S-52
 * records in that order, each read starting where the last one stopped. Names are looked up only
 * when asked for, under a mutex, while decoding also updates the depth attribute index kept in the
 * definition.
 */
#include "tovrine/DuzFeatureDefinition.h"

#include "tovrine/DuzException.h"

namespace DuzLib {

DuzFeatureDefinitionHeaderStruct DuzFeatureDefinition::ReadHeader(const DuzQBufferPtr& buffer) {
  return DuzFeatureDefinitionHeaderStruct(DuzDevicePtr(buffer));
}

DuzFeatureDefinition::DuzFeatureDefinition(DuzQBufferPtr buffer, DuzDictionaryPtr dictionary)
    : m_definition(ReadHeader(buffer)) {
  // A header shorter than its own size field would be read again and again
  // at the same place by the definitions loop.
  if (m_definition.HeaderSize < 2) throw DuzException("Invalid feature definition");
  if (m_definition.AttributesSize % 8 != 0) throw DuzException("Invalid feature definition");
  const DuzDevicePtr device(buffer);
  const int attributeCount = m_definition.AttributesSize / 8;
  m_attributes.reserve(static_cast<std::size_t>(attributeCount));
  // The order read here is the order in which decodeAttributes expects the values; an
  // AttributesSize of 24 gives 3 records.
  for (int i = 0; i < attributeCount; ++i) m_attributes.emplace_back(device);
  m_s52Symbology.reserve(m_definition.S52SymbologyCount);
  for (int i = 0; i < m_definition.S52SymbologyCount; ++i) m_s52Symbology.emplace_back(buffer);
  m_dictionary = dictionary;
}

// Adds up the sizes of the attribute values, unlike the header's AttributesSize, which counts the
// bytes of the records describing them.
UInt16 DuzFeatureDefinition::attributesSize() const {
  UInt16 sum = 0;
  for (const DuzAttributeStruct& a : m_attributes) sum = static_cast<UInt16>(sum + a.ValueSize);
  return sum;
}

// The text is one of the two name members, so it must be filled before the check below. A lookup
// that gives an empty text is tried again on the next call, as the dictionary is then still held.
void DuzFeatureDefinition::Resolve(QString& text, Int32 index) {
  if (m_dictionary && text.isEmpty()) text = m_dictionary->Lookup(index);
  if (!m_name.isEmpty() && !m_featureName.isEmpty()) m_dictionary.reset();
}

QString DuzFeatureDefinition::name() {
  const std::lock_guard<std::mutex> lock(m_nameMutex);
  Resolve(m_name, static_cast<Int32>(m_definition.NameIndex));
  return m_name;
}

QString DuzFeatureDefinition::featureName() {
  const std::lock_guard<std::mutex> lock(m_nameMutex);
  Resolve(m_featureName, m_definition.FeatureNameIndex);
  return m_featureName;
}

DuzS52SymbologyStruct DuzFeatureDefinition::S52SymbologyStruct(uint index) const {
  // The index is unsigned, so a caller's -1 arrives as a huge value and is refused too.
  if (index >= m_s52Symbology.size()) throw DuzException("Index out of range");
  return m_s52Symbology[index];
}

std::vector<DuzAttributePtr> DuzFeatureDefinition::decodeAttributes(QDataStream& attributeStream,
                                                                     DuzDictionaryPtr dictionary,
                                                                     DuzDictionaryPtr encDictionary) {
  // Cleared first, so that a decode without a depth attribute leaves -1 rather than the index of
  // an earlier feature.
  m_depthAttributeIndex = -1;
  std::vector<DuzAttributePtr> attributes;
  attributes.reserve(m_attributes.size());
  for (std::size_t i = 0; i < m_attributes.size(); ++i) {
    DuzAttributePtr attribute = DuzAttributeFactory::Create(m_attributes[i], attributeStream, dictionary, encDictionary);
    if (attribute->flags() == DuzAttributeFlag_Depth) m_depthAttributeIndex = static_cast<Int32>(i);
    attributes.push_back(attribute);
  }
  return attributes;
}

std::vector<DuzAttributePtr> DuzFeatureDefinition::decodeAttributes(const QByteArray& byteArray,
                                                                     DuzDictionaryPtr dictionary,
                                                                     DuzDictionaryPtr encDictionary) {
  if (m_attributes.empty()) {
    // This path skips the stream overload, so it has to clear the index itself.
    m_depthAttributeIndex = -1;
    return {};
  }
  QDataStream stream(byteArray);
  return decodeAttributes(stream, dictionary, encDictionary);
}

}  // namespace DuzLib

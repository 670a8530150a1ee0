/*
 * Translates between a fixed set of 16 category bits and the bits a chart assigns by the order of
 * names in its own block. ProcessBlock has to run first: it turns each 4-byte index into a name
 * through the dictionary and fills the tables that the lookups read. Before that, and for a name
 * or category the block lacks, the table lookups give 0 or an empty text.
 */
#include "tovrine/DuzFeatureCategories.h"

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzException.h"

namespace DuzLib {

const char* const DuzTarrowFeatureCategoryTexts[DuzTarrowFeatureCategoryCount] = {
    "Ports",
    "POIs",
    "Natural Features (Water)",
    "Nautical Objects",
    "Fishing Objects",
    "Shoreline Objects",
    "Wrecks",
    "Oil/Gas Production Areas",
    "Roads",
    "Caution and Routing Data",
    "Navaids",
    "Anchorage",
    "Obstructions",
    "Nature of Seabed",
    "Natural Features (Land)",
    "Rocks",
};

DuzFeatureCategories::DuzFeatureCategories(DuzBlockId blockType, DuzDictionaryPtr dictionary)
    : m_dictionary(std::move(dictionary)), m_blockType(blockType) {}

bool DuzFeatureCategories::ProcessBlock(DuzBlockPtr block, Int64, DuzFileSourcePtr) {
  if (!block || block->Header().CompactBlockHeader.BlockId != m_blockType) {
    throw DuzException("Incorrect category block");
  }
  // The names of the first block stand; a second one would renumber nothing
  // and its dictionary is gone.
  if (m_read) return true;
  m_read = true;
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  for (int bit = 0; bit < DuzTarrowFeatureCategoryCount; ++bit) m_categoryToMask[1u << bit] = 0;
  UInt32 runningMask = 1;
  char raw[4];
  while (buffer->read(raw, 4) == 4) {
    const auto index = static_cast<Int32>(ByteOrder::LoadLittle(reinterpret_cast<const unsigned char*>(raw), 4));
    const QString name = m_dictionary ? m_dictionary->Lookup(index) : QString();
    m_categoryNames.append(name);
    // A repeated name keeps its last bit here, while m_categoryNames lists it each time.
    m_nameToMask[name] = runningMask;
    for (int bit = 0; bit < DuzTarrowFeatureCategoryCount; ++bit) {
      // With a block of Roads then Ports, fixed bit 256 maps to 1 and fixed bit 1 to 2, so
      // maskByCategories(257) gives 3.
      if (name == QLatin1String(DuzTarrowFeatureCategoryTexts[bit])) m_categoryToMask[1u << bit] = runningMask;
    }
    runningMask <<= 1;  // 0 after the 32nd name, and it stays 0
  }
  m_dictionary.reset();
  return true;
}

UInt32 DuzFeatureCategories::maskByCategories(DuzTarrowFeatureCategories categories) const {
  UInt32 result = 0;
  for (int bit = 0; bit < DuzTarrowFeatureCategoryCount; ++bit) {
    const unsigned int fixed = 1u << bit;
    if ((categories & fixed) != 0) result |= m_categoryToMask.value(fixed, 0);
  }
  return result;
}

QString DuzFeatureCategories::at(int index) const {
  if (index < 0 || index >= m_categoryNames.size()) return {};
  return m_categoryNames[index];
}

UInt32 DuzFeatureCategories::mask(int index) const {
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so those indexes
  // are answered first.
  if (index < 0 || index > 31) return 0;
  return UInt32{1} << index;
}

UInt32 DuzFeatureCategories::mask(const QString& name) const { return m_nameToMask.value(name, 0); }

}  // namespace DuzLib

/*
 * Collects the symbol records of one colour palette from one or more blocks into a map by name
 * index, with a hash from name to index beside it. Add fills both. A lookup by index goes straight
 * to the map, while one by name passes through the hash first. The two can disagree, because a
 * palette change empties the map and leaves the hash, so each name lookup has to allow for a
 * missing record.
 */
#include "tovrine/DuzEncSvgDefinition.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSource.h"

#include <QBuffer>

#include <cmath>
#include <limits>

namespace DuzLib {

void DuzEncSvgDefinition::Add(DuzBlockPtr block, DuzBlockId blockId, QSharedPointer<DuzFileSource> /*fileSource*/,
                              EncColorPaletteId colourPalette, DuzDictionaryPtr dictionary) {
  if (!checkBlockId(block, blockId)) throw DuzException("This block is not the block you are looking for...");
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  const EncSvgSymbolTableStruct header(buffer);  // leaves the buffer where the records start
  if (colourPalette != m_currentColourPalette) {
    m_symbolTable.clear();  // the names stay: they still resolve to their indices
    m_currentColourPalette = colourPalette;
  }
  if (header.EncColorPalette != colourPalette) return;
  while (!buffer->atEnd()) {
    const EncSvgSymbolStruct record(buffer);
    // The record has already been read from the buffer, so skipping a duplicate leaves the buffer
    // at the next record.
    if (m_symbolTable.count(record.NameIndex) != 0) continue;
    m_symbolTable.emplace(record.NameIndex, record);
    if (dictionary) m_symbolNameToIndexTable[dictionary->Lookup(static_cast<Int32>(record.NameIndex))] = record.NameIndex;
  }
}

const EncSvgSymbolStruct& DuzEncSvgDefinition::Record(UInt32 nameIndex, const char* missing) const {
  const auto it = m_symbolTable.find(nameIndex);
  if (it == m_symbolTable.end()) throw DuzException(missing);
  return it->second;
}

// Returns a copy because the default record made for a missing entry is a temporary that no
// reference could outlive.
EncSvgSymbolStruct DuzEncSvgDefinition::RecordOfName(const QString& name, const char* unknown) const {
  const auto named = m_symbolNameToIndexTable.constFind(name);
  if (named == m_symbolNameToIndexTable.constEnd()) throw DuzException(unknown);
  // A palette change can have taken the record while the name stayed.
  const auto it = m_symbolTable.find(named.value());
  return it == m_symbolTable.end() ? EncSvgSymbolStruct{} : it->second;
}

// Example: -7 × 0.5 × 1 is -3.5 and gives -3. The cut to 16 bits wraps: 30000 × 1.5 × 1 is 45000
// and gives -20536. A saturated product therefore ends as -1 at the upper limit and 0 at the lower
// one.
Int16 DuzEncSvgDefinition::Scale(Int16 value, float first, float second) {
  // Each product is rounded to single precision before the next.
  const float product = first * static_cast<float>(value);
  const float result = product * second;
  Int32 whole = 0;
  if (std::isnan(result)) {
    whole = 0;
  } else if (result >= 2147483648.0f) {
    whole = std::numeric_limits<Int32>::max();
  } else if (result <= -2147483648.0f) {
    whole = std::numeric_limits<Int32>::min();
  } else {
    whole = static_cast<Int32>(result);  // truncates toward zero
  }
  return static_cast<Int16>(static_cast<UInt16>(static_cast<UInt32>(whole) & 0xFFFFu));
}

Int16 DuzEncSvgDefinition::scale(Int16 value, float scaleFactor, float encScaleFactor) const {
  return Scale(value, scaleFactor, encScaleFactor);
}

// An index found here can lack a record after a palette change; looking that index up then throws,
// where the lookup by name gives defaults.
UInt32 DuzEncSvgDefinition::GetIndex(const QString& name) const {
  return m_symbolNameToIndexTable.value(name, 0xFFFFFFFFu);
}

EncSvgSymbolStruct DuzEncSvgDefinition::GetSymbolStruct(UInt32 nameIndex) const {
  return Record(nameIndex, "Invalid index!");
}

EncSvgSymbolStruct DuzEncSvgDefinition::GetSymbolStruct(const QString& name) const {
  return RecordOfName(name, "Invalid name");
}

QList<unsigned int> DuzEncSvgDefinition::NameIndices() const {
  QList<unsigned int> indices;
  indices.reserve(static_cast<qsizetype>(m_symbolTable.size()));
  for (const auto& entry : m_symbolTable) indices.append(entry.first);
  return indices;
}

QString DuzEncSvgDefinition::toString() const {
  return QStringLiteral("DuzEncSvgDefinition:=> size=%1").arg(static_cast<qulonglong>(m_symbolTable.size()));
}

bool DuzEncSvgDefinition::checkBlockId(DuzBlockPtr block, DuzBlockId blockId) const {
  return block && block->Header().CompactBlockHeader.BlockId == blockId;
}

}  // namespace DuzLib

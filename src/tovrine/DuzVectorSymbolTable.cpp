/*
 * Reads symbol tables that lead from a name, or its index in the dictionary, to an SVG index, and
 * keeps one table per symbol kind. A table fills its two maps while it is constructed; the set
 * then places it by the kind in its header and passes lookups by name on to it.
 */
#include "tovrine/DuzVectorSymbolTable.h"

#include "tovrine/DuzStyleBlockReading.h"

#include <QDebug>

namespace DuzLib {

namespace {
constexpr std::size_t kSymbolKinds = 3;  // point, line, area
}  // namespace

DuzVectorSymbolRecord::DuzVectorSymbolRecord(QSharedPointer<QIODevice> device, Int32 recordSize) {
  const DuzVectorSymbolRecordStruct record(device, recordSize);
  m_nameIndex = record.NameIndex;
  m_svgIndex = record.SvgIndex;
}

DuzVectorSymbolTable::DuzVectorSymbolTable(DuzBlockPtr block, DuzDictionaryPtr dictionary) {
  const QSharedPointer<QBuffer> buffer =
      StyleBlock::Open(block, DuzBlockId_VectorSymbolTable, "Not a vector symbol table block");
  m_header = DuzVectorSymbolTableHeaderStruct(buffer);
  // The records start where HeaderSize says, not where the header struct ends, so a longer
  // declared header is skipped over.
  if (!StyleBlock::SeekWithin(*buffer, m_header.HeaderSize)) {
    throw DuzException("Error reading DuzVectorSymbolTableHeaderStruct");
  }
  // Records of no size might never move the buffer to its end, and the loop below would not stop.
  if (m_header.RecordSize == 0) throw DuzException("Error in DuzVectorSymbol");
  while (!buffer->atEnd()) {
    // With a RecordSize of 8 and 20 bytes left, two records are read and the remaining 4 bytes
    // throw.
    if (!StyleBlock::Remains(*buffer, m_header.RecordSize)) throw DuzException("Error reading vector symbol record");
    const DuzVectorSymbolRecord record(buffer, m_header.RecordSize);
    m_nameIndexToSvgIndexTable[record.m_nameIndex] = record.m_svgIndex;
    if (dictionary) m_nameToSvgIndexTable[dictionary->Lookup(static_cast<Int32>(record.m_nameIndex))] = record.m_svgIndex;
  }
}

UInt32 DuzVectorSymbolTable::GetSvgIndex(UInt32 nameIndex) const {
  const auto it = m_nameIndexToSvgIndexTable.find(nameIndex);
  if (it != m_nameIndexToSvgIndexTable.end()) return it->second;
  qDebug() << "GetSvgIndex"
           << "Couldn't find nameIndex" << QString::number(nameIndex);
  // A stored index of 0 looks the same to the caller as a miss.
  return 0;
}

UInt32 DuzVectorSymbolTable::GetSvgIndex(const QString& name) const {
  const auto it = m_nameToSvgIndexTable.constFind(name);
  if (it != m_nameToSvgIndexTable.constEnd()) return it.value();
  qDebug() << "GetSvgIndex"
           << "Type:" << static_cast<int>(m_header.VectorSymbolType) << "Couldn't find name:" << name;
  return 0;
}

DuzVectorSymbolTables::DuzVectorSymbolTables() : m_tables(kSymbolKinds) {}

void DuzVectorSymbolTables::Add(DuzVectorSymbolTablePtr table) {
  if (!table) return;
  if (m_tables.empty()) m_tables.resize(kSymbolKinds);
  const byte type = table->m_header.VectorSymbolType;
  if (type < DuzVectorSymbolType_Point || type > DuzVectorSymbolType_Area) {
    throw DuzException("Unknown vector symbol type!");
  }
  // Kinds count from 1 and slots from 0, so an area table, kind 3, goes to slot 2.
  m_tables[type - 1u] = std::move(table);
}

void DuzVectorSymbolTables::Add(DuzBlockPtr block, DuzDictionaryPtr dictionary) {
  Add(DuzVectorSymbolTablePtr::create(std::move(block), std::move(dictionary)));
}

UInt32 DuzVectorSymbolTables::GetSvgIndex(byte type, const QString& name) const {
  // Kind 0 wraps to a slot far past the three.
  const DuzVectorSymbolTablePtr& table = m_tables.at(static_cast<std::size_t>(type) - 1u);
  if (!table) throw DuzException("There are no vector symbols present!");
  return table->GetSvgIndex(name);
}

}  // namespace DuzLib

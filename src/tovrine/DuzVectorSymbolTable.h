// The vector symbol tables (block 779): for one theme and one kind of symbol
// (point, line or area), which SVG document each symbol name stands for; and
// the set of the selected theme's three tables, one per kind.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzPresentationStructs.h"

#include <QHash>
#include <QIODevice>
#include <QSharedPointer>
#include <QString>

#include <map>
#include <vector>

namespace DuzLib {

// One record of a table: a symbol's name index and its SVG index.
class DuzVectorSymbolRecord {
 public:
  DuzVectorSymbolRecord() = default;
  // Reads a DuzVectorSymbolRecordStruct where the device stands, at the
  // declared size; throws "Error reading vector symbol record".
  DuzVectorSymbolRecord(QSharedPointer<QIODevice> device, Int32 recordSize);

  UInt32 m_nameIndex = 0;
  UInt32 m_svgIndex = 0;
};

class DuzVectorSymbolTable {
 public:
  // Names the symbols through `dictionary` (none: the table answers by name
  // index only). Throws "Not a vector symbol table block", "Error reading
  // DuzVectorSymbolTableHeaderStruct" (also for a header that lies past the
  // payload), "Error in DuzVectorSymbol" for a RecordSize of 0 and "Error
  // reading vector symbol record" when the last record is short. A later
  // record of the same name index or name wins.
  DuzVectorSymbolTable(DuzBlockPtr block, DuzDictionaryPtr dictionary);

  // The SVG index of a symbol, or 0 (after a debug line) for one the table
  // does not hold.
  UInt32 GetSvgIndex(UInt32 nameIndex) const;
  UInt32 GetSvgIndex(const QString& name) const;

  DuzVectorSymbolTableHeaderStruct m_header{};
  std::map<UInt32, UInt32> m_nameIndexToSvgIndexTable;
  QHash<QString, UInt32> m_nameToSvgIndexTable;
};
using DuzVectorSymbolTablePtr = QSharedPointer<DuzVectorSymbolTable>;

class DuzVectorSymbolTables {
 public:
  DuzVectorSymbolTables();

  // Into the slot of the table's kind, replacing the one there; a kind other
  // than point, line or area throws "Unknown vector symbol type!". An empty
  // pointer adds nothing.
  void Add(DuzVectorSymbolTablePtr table);
  void Add(DuzBlockPtr block, DuzDictionaryPtr dictionary);

  // Asks the table of kind `type` (1 point, 2 line, 3 area) for `name`. A
  // kind outside 1..3 throws std::out_of_range, an empty slot "There are no
  // vector symbols present!".
  UInt32 GetSvgIndex(byte type, const QString& name) const;

  std::vector<DuzVectorSymbolTablePtr> m_tables;
};
using DuzVectorSymbolTablesPtr = QSharedPointer<DuzVectorSymbolTables>;

}  // namespace DuzLib

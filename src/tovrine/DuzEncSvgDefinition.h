// The ENC SVG symbol sets (blocks 785 point symbols, 786 complex line styles,
// 787 area fill patterns): for one colour palette, where each S-52 symbol's
// SVG document is, how it is scaled, where its pivot and bounding box lie and
// how far apart its repetitions go. Looked up by the symbol's name index or by
// its name; the scaled lookups apply the record's scale and the caller's.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzTypes.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <map>

namespace DuzLib {

class DuzFileSource;

class DuzEncSvgDefinition {
 public:
  DuzEncSvgDefinition() = default;

  // Adds the records of one block of id `blockId`. A palette other than the
  // one the set holds empties the records first (the names stay); a block of
  // another palette than `colourPalette` then adds nothing. The first record
  // of a name index wins; `dictionary` names the symbols (none: by name index
  // only). `fileSource` is not read. Throws "This block is not the block you
  // are looking for...", "Error reading ENC SVG symbol table" and "Error
  // reading ENC SVG symbol information" (a record cut short).
  void Add(DuzBlockPtr block, DuzBlockId blockId, QSharedPointer<DuzFileSource> fileSource,
           EncColorPaletteId colourPalette, DuzDictionaryPtr dictionary);

  // Field lookups. By name index: "Name index not found!" for one the set
  // does not hold. By name: "Name not found!" for an unknown name; the
  // record's defaults for a known name whose record the palette lacks.
  UInt32 SvgIndex(UInt32 nameIndex) const { return Record(nameIndex).SvgIndex; }
  UInt32 SvgIndex(const QString& name) const { return RecordOfName(name).SvgIndex; }
  EncSvgSymbolFlags Flags(UInt32 nameIndex) const { return Record(nameIndex).Flags; }
  EncSvgSymbolFlags Flags(const QString& name) const { return RecordOfName(name).Flags; }
  float ScaleFactor(UInt32 nameIndex) const { return Record(nameIndex).ScaleFactor; }
  float ScaleFactor(const QString& name) const { return RecordOfName(name).ScaleFactor; }

  // The Int16 fields, each by name index, by name and scaled: the value × the
  // record's ScaleFactor × `encScaleFactor` (see scale()).
#define DUZ_ENC_SVG_INT16_FIELD(F)                                                          \
  Int16 F(UInt32 nameIndex) const { return Record(nameIndex).F; }                          \
  Int16 F(const QString& name) const { return RecordOfName(name).F; }                      \
  Int16 F(UInt32 nameIndex, float encScaleFactor) const {                                   \
    return Scaled<&EncSvgSymbolStruct::F>(nameIndex, encScaleFactor);                       \
  }
  DUZ_ENC_SVG_INT16_FIELD(PivotX)
  DUZ_ENC_SVG_INT16_FIELD(PivotY)
  DUZ_ENC_SVG_INT16_FIELD(BoundingBoxX)
  DUZ_ENC_SVG_INT16_FIELD(BoundingBoxY)
  DUZ_ENC_SVG_INT16_FIELD(BoundingBoxWidth)
  DUZ_ENC_SVG_INT16_FIELD(BoundingBoxHeight)
  DUZ_ENC_SVG_INT16_FIELD(MinimumSpacingDistance)
  DUZ_ENC_SVG_INT16_FIELD(MaximumSpacingDistance)
#undef DUZ_ENC_SVG_INT16_FIELD

  // (Int16)(Int32)(scaleFactor × value × encScaleFactor), multiplied in single
  // precision in that order and truncated toward zero. A product outside the
  // Int32 range saturates and NaN gives 0, as the unit's processor converts
  // (a bare C++ cast would be undefined); the Int32 is then cut to 16 bits.
  Int16 scale(Int16 value, float scaleFactor, float encScaleFactor) const;

  // The name index of a name, or 0xFFFFFFFF for an unknown one.
  UInt32 GetIndex(const QString& name) const;
  // The whole record. Throw "Invalid index!" and "Invalid name"; a known name
  // whose record the palette lacks gives the defaults.
  EncSvgSymbolStruct GetSymbolStruct(UInt32 nameIndex) const;
  EncSvgSymbolStruct GetSymbolStruct(const QString& name) const;
  // The name indices held, ascending.
  QList<unsigned int> NameIndices() const;
  // "DuzEncSvgDefinition:=> size=<records>".
  QString toString() const;
  bool checkBlockId(DuzBlockPtr block, DuzBlockId blockId) const;

  std::map<UInt32, EncSvgSymbolStruct> m_symbolTable;
  QHash<QString, UInt32> m_symbolNameToIndexTable;
  EncColorPaletteId m_currentColourPalette = 255;

 private:
  const EncSvgSymbolStruct& Record(UInt32 nameIndex, const char* missing = "Name index not found!") const;
  EncSvgSymbolStruct RecordOfName(const QString& name, const char* unknown = "Name not found!") const;
  template <Int16 EncSvgSymbolStruct::*Field>
  Int16 Scaled(UInt32 nameIndex, float encScaleFactor) const {
    const EncSvgSymbolStruct& record = Record(nameIndex);
    return Scale(record.*Field, record.ScaleFactor, encScaleFactor);
  }
  static Int16 Scale(Int16 value, float first, float second);
};
using DuzEncSvgDefinitionPtr = QSharedPointer<DuzEncSvgDefinition>;

}  // namespace DuzLib

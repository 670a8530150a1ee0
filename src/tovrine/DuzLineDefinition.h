// The line definitions of a chart (block 772): foreground and casing colour,
// width and dash pattern, label style, display name and native level of each
// kind of line, by position; and the pens they make.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzLinePattern.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"

#include <vector>

namespace DuzLib {

class DuzLineDefinition {
 public:
  // Records of DefinitionSize bytes from offset 8 to the payload's end.
  // Throws "Not a line definition block", the header's reading text (also
  // for a DefinitionSize of 0 or less) and "Error reading Line Definition."
  // when the last record is short.
  static std::vector<DuzLineDefinitionStruct> Create(DuzBlockPtr block);
  explicit DuzLineDefinition(DuzBlockPtr block);

  Int32 Count() const { return static_cast<Int32>(m_lineDefinitions.size()); }
  // Outside 0..Count()-1 throws std::out_of_range.
  DuzLineDefinitionStruct operator[](int index) const { return m_lineDefinitions.at(static_cast<std::size_t>(index)); }

  // Outside 0..Count()-1 these throw "Index is out of bounds.".
  DuzLineDefinitionStruct at(int index) const;
  bool HasText(int index) const { return at(index).HasText(); }
  bool HasBackground(int index) const { return at(index).HasBackground(); }
  bool HasDisplayName(int index) const { return at(index).HasDisplayName(); }
  bool HasNativeLevel(int index) const { return at(index).HasNativeLevel(); }
  byte NativeLevel(int index) const { return at(index).NativeLevel; }
  UInt32 NameIndex(int index) const { return at(index).NameIndex; }

  // A new pen of the line's foreground (casing). A bad index throws "Index is
  // out of bounds."; a record without a foreground (casing), no colour table
  // or a colour the table does not hold gives an empty pointer. Thickness 1
  // is a cosmetic pen (one device pixel at any scale), any other thickness
  // thickness × 256 × scaleFactor wide; solid with round joins and square
  // caps unless the attached patterns put a dash pattern on it.
  QPenPtr GetPen(int index, DuzColorTablePtr colorTablePtr, qreal scaleFactor) const;
  QPenPtr GetBackgroundPen(int index, DuzColorTablePtr colorTablePtr, qreal scaleFactor) const;

  void DebugDisplay() const;
  static void DebugDisplay(const std::vector<DuzLineDefinitionStruct>& definitions);

  std::vector<DuzLineDefinitionStruct> m_lineDefinitions;
  // The chart's dash patterns, set by the presentation once it has read them;
  // pens made before are solid.
  DuzLinePatternInterfacePtr m_linePatternDefinitions;
};
using DuzLineDefinitionPtr = QSharedPointer<DuzLineDefinition>;

}  // namespace DuzLib

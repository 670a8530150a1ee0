// The area definitions of a chart (block 773): the label's text style, the
// fill colour and the display name of each kind of area, by position.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"

#include <vector>

namespace DuzLib {

class DuzAreaDefinition {
 public:
  // Throws "Not a area definition block", the header's and the records'
  // reading texts; a DefinitionSize of 0 or less is refused with the header's.
  static std::vector<DuzAreaDefinitionStruct> Create(DuzBlockPtr block);
  explicit DuzAreaDefinition(DuzBlockPtr block);

  Int32 Count() const { return static_cast<Int32>(m_areaDefinitions.size()); }
  // Outside 0..Count()-1 throws "Index is out of range.".
  DuzAreaDefinitionStruct at(int index) const;
  DuzAreaDefinitionStruct operator[](int index) const { return at(index); }

  // The caller keeps the index in 0..Count()-1.
  bool HasText(int index) const { return m_areaDefinitions[static_cast<std::size_t>(index)].HasText(); }
  bool HasDisplayName(int index) const {
    return m_areaDefinitions[static_cast<std::size_t>(index)].HasDisplayName();
  }

  // A new solid brush of the area's fill colour. A bad index throws "Index is
  // out of range."; no colour table, or a colour it does not hold, gives an
  // empty pointer.
  QBrushPtr GetBrush(int areaIndex, DuzColorTablePtr colorTable) const;

  static void DebugDisplay(const std::vector<DuzAreaDefinitionStruct>& definitions);
  void DebugDisplay() const;

  std::vector<DuzAreaDefinitionStruct> m_areaDefinitions;
};
using DuzAreaDefinitionPtr = QSharedPointer<DuzAreaDefinition>;

}  // namespace DuzLib

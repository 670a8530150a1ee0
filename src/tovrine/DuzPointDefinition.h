// The point definitions of a chart (block 771): the label's text style, the
// icon or vector symbol, the orientation and behaviour flags and the display
// name of each kind of point, by position.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzPresentationStructs.h"

#include <QSharedPointer>

#include <vector>

namespace DuzLib {

class DuzPointDefinition {
 public:
  // Throws "Not a point definition block", the header's and the records'
  // reading texts; a DefinitionSize of 0 or less is refused with the header's.
  static std::vector<DuzPointDefinitionStruct> Create(DuzBlockPtr block);
  explicit DuzPointDefinition(DuzBlockPtr block);

  Int32 Count() const { return static_cast<Int32>(m_pointDefinitions.size()); }
  // Outside 0..Count()-1 throws "Index is out of bounds.".
  DuzPointDefinitionStruct at(int index) const;
  DuzPointDefinitionStruct operator[](int index) const { return at(index); }

  // The caller keeps the index in 0..Count()-1.
  bool HasIcon(int index) const { return m_pointDefinitions[static_cast<std::size_t>(index)].HasIcon(); }
  bool HasDisplayName(int index) const {
    return m_pointDefinitions[static_cast<std::size_t>(index)].HasDisplayName();
  }
  bool HasText(int index) const { return m_pointDefinitions[static_cast<std::size_t>(index)].HasText(); }
  bool LinkTextAndIcon(int index) const {
    return m_pointDefinitions[static_cast<std::size_t>(index)].LinkTextAndIcon();
  }

  void DebugDisplay() const;
  static void DebugDisplay(const std::vector<DuzPointDefinitionStruct>& definitions);

  std::vector<DuzPointDefinitionStruct> m_pointDefinitions;
};
using DuzPointDefinitionPtr = QSharedPointer<DuzPointDefinition>;

}  // namespace DuzLib

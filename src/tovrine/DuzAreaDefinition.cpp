/*
 * Reads a chart's area definitions from its block once, at construction, and answers lookups by
 * position from that vector. GetBrush joins a definition's colour index with the colour table.
 */
#include "tovrine/DuzAreaDefinition.h"

#include "tovrine/DuzStyleBlockReading.h"

namespace DuzLib {

std::vector<DuzAreaDefinitionStruct> DuzAreaDefinition::Create(DuzBlockPtr block) {
  return StyleBlock::ReadDefinitionTable<DuzAreaDefinitionBlockHeaderStruct, DuzAreaDefinitionStruct>(
      block, DuzBlockId_AreaDefinitions, "Not a area definition block",
      "Error reading Area Definition Block Header.");
}

DuzAreaDefinition::DuzAreaDefinition(DuzBlockPtr block) : m_areaDefinitions(Create(std::move(block))) {}

DuzAreaDefinitionStruct DuzAreaDefinition::at(int index) const {
  if (index < 0 || index >= Count()) throw DuzException("Index is out of range.");
  return m_areaDefinitions[static_cast<std::size_t>(index)];
}

QBrushPtr DuzAreaDefinition::GetBrush(int areaIndex, DuzColorTablePtr colorTable) const {
  // Looked up first, so a bad index throws even when there is no colour table.
  const DuzAreaDefinitionStruct area = at(areaIndex);
  if (!colorTable) return {};
  const QColor* color = colorTable->Color(area.ColorIndex);
  if (color == nullptr) return {};
  // The brush holds its own copy of the colour and no longer depends on the table.
  return QBrushPtr::create(*color, Qt::SolidPattern);
}

void DuzAreaDefinition::DebugDisplay(const std::vector<DuzAreaDefinitionStruct>& /*definitions*/) {}

void DuzAreaDefinition::DebugDisplay() const {}

}  // namespace DuzLib

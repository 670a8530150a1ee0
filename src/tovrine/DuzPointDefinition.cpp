/*
 * Reads a point definition block whole into a vector on construction, through StyleBlock's table
 * template, and answers later lookups by position from that vector.
 */
#include "tovrine/DuzPointDefinition.h"

#include "tovrine/DuzStyleBlockReading.h"

namespace DuzLib {

std::vector<DuzPointDefinitionStruct> DuzPointDefinition::Create(DuzBlockPtr block) {
  return StyleBlock::ReadDefinitionTable<DuzPointDefinitionBlockHeaderStruct, DuzPointDefinitionStruct>(
      block, DuzBlockId_PointDefinitions, "Not a point definition block",
      "Error reading Point Definition Block Header.");
}

DuzPointDefinition::DuzPointDefinition(DuzBlockPtr block) : m_pointDefinitions(Create(std::move(block))) {}

DuzPointDefinitionStruct DuzPointDefinition::at(int index) const {
  // Checked before the cast to size_t, which would turn -1 into a huge index past the vector's
  // end.
  if (index < 0 || index >= Count()) throw DuzException("Index is out of bounds.");
  return m_pointDefinitions[static_cast<std::size_t>(index)];
}

void DuzPointDefinition::DebugDisplay() const {}

void DuzPointDefinition::DebugDisplay(const std::vector<DuzPointDefinitionStruct>& /*definitions*/) {}

}  // namespace DuzLib

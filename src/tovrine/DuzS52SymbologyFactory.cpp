// A record to a new instruction object: the command picks the class, the
// chart's dictionary gives the text the object is parsed from.
#include "tovrine/DuzS52SymbologyFactory.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyCS.h"
#include "tovrine/DuzS52SymbologyDraw.h"
#include "tovrine/DuzS52SymbologyText.h"

namespace DuzLib {

DuzS52SymbologyPtr DuzS52SymbologyFactory::Create(DuzS52SymbologyStruct symbologyStruct,
                                                  DuzRenderAssetsPtr renderAssets) {
  const byte command = symbologyStruct.Command;
  switch (command) {
    case DuzS52SymbologyCommand_AC:
    case DuzS52SymbologyCommand_AP:
    case DuzS52SymbologyCommand_LS:
    case DuzS52SymbologyCommand_LC:
    case DuzS52SymbologyCommand_SY:
    case DuzS52SymbologyCommand_TE:
    case DuzS52SymbologyCommand_TX:
    case DuzS52SymbologyCommand_CS:
      break;
    default:
      return {};
  }

  if (renderAssets.isNull() || renderAssets->m_presentation.isNull() ||
      renderAssets->m_presentation->m_dictionary.isNull()) {
    throw DuzException("Object is not initialized yet!");
  }
  // A negative index (above 2^31 - 1 unsigned) gives the empty text.
  const QString instruction =
      renderAssets->m_presentation->m_dictionary->Lookup(static_cast<Int32>(symbologyStruct.InstructionIndex));
  if (command == DuzS52SymbologyCommand_TE || command == DuzS52SymbologyCommand_TX) {
    return CreateS52TextInstruction(command, instruction, renderAssets);
  }
  if (command == DuzS52SymbologyCommand_CS) return CreateS52ConditionalInstruction(command, instruction, renderAssets);
  return CreateS52DrawInstruction(command, instruction, renderAssets);
}

}  // namespace DuzLib

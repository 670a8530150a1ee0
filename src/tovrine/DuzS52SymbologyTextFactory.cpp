// The factory's construction of the text instructions: TE for command 6, TX
// for command 7, nothing for any other. Constructor errors reach the caller.
#include "tovrine/DuzS52SymbologyText.h"

namespace DuzLib {

DuzS52SymbologyPtr CreateS52TextInstruction(byte command, const QString& instruction,
                                            DuzRenderAssetsPtr renderAssets) {
  switch (command) {
    case DuzS52SymbologyCommand_TE:
      return DuzS52SymbologyPtr(new DuzS52SymbologyTE(instruction, renderAssets));
    case DuzS52SymbologyCommand_TX:
      return DuzS52SymbologyPtr(new DuzS52SymbologyTX(instruction, renderAssets));
    default:
      return {};
  }
}

}  // namespace DuzLib

// The factory's construction of the area, line and symbol instructions.
#include "tovrine/DuzS52SymbologyDraw.h"

namespace DuzLib {

// Picks the class by command and constructs it from the text, wrapping the new object in its
// pointer at once so that ownership passes to the caller. An unhandled command is not an error
// here, so callers must test for an empty result as well as handle exceptions.
DuzS52SymbologyPtr CreateS52DrawInstruction(byte command, const QString& instruction,
                                            DuzRenderAssetsPtr renderAssets) {
  switch (command) {
    case DuzS52SymbologyType_AC:
      return DuzS52SymbologyPtr(new DuzS52SymbologyAC(instruction, renderAssets));
    case DuzS52SymbologyType_AP:
      return DuzS52SymbologyPtr(new DuzS52SymbologyAP(instruction, renderAssets));
    case DuzS52SymbologyType_LS:
      return DuzS52SymbologyPtr(new DuzS52SymbologyLS(instruction, renderAssets));
    case DuzS52SymbologyType_LC:
      return DuzS52SymbologyPtr(new DuzS52SymbologyLC(instruction, renderAssets));
    case DuzS52SymbologyType_SY:
      return DuzS52SymbologyPtr(new DuzS52SymbologySY(instruction, renderAssets));
    default:
      return {};
  }
}

}  // namespace DuzLib

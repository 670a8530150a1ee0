// The factory's construction of the text instructions. Those classes are not
// in this engine yet: no object is made, so the store keeps an empty entry
// and the feature passes the record over.
#include "tovrine/DuzS52SymbologyText.h"

namespace DuzLib {

DuzS52SymbologyPtr CreateS52TextInstruction(byte /*command*/, const QString& /*instruction*/,
                                            DuzRenderAssetsPtr /*renderAssets*/) {
  return {};
}

}  // namespace DuzLib

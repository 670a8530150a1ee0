// Turns an S-52 instruction record of a feature definition into a new
// instruction object, parsed from the record's text in the chart's
// dictionary. The store (DuzS52SymbologyStore.h) calls it once per chart and
// instruction; no one else needs to.
#pragma once

#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzS52Symbology.h"

namespace DuzLib {

class DuzS52SymbologyFactory {
 public:
  // Commands 1 to 8 give a new object of their class, built from the
  // dictionary text of InstructionIndex in the render assets' presentation;
  // any other command an empty pointer. Constructor errors (DuzException)
  // reach the caller. Throws "Object is not initialized yet!" when a command
  // that makes an object comes without render assets or presentation.
  static DuzS52SymbologyPtr Create(DuzS52SymbologyStruct symbologyStruct, DuzRenderAssetsPtr renderAssets);
};

}  // namespace DuzLib

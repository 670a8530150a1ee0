// A stand-in for a loaded chart tile in the index tests: a distinct, non-null
// tile pointer that is never looked into (the tile class itself is not
// needed to hand tiles between frame tiles and their common ancestor).
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"

namespace test_support {

inline DuzLib::DuzTilePtr NewTileDouble() {
  auto* raw = new char(0);
  return DuzLib::DuzTilePtr(reinterpret_cast<DuzLib::DuzTileInterface*>(raw),
                            [raw](DuzLib::DuzTileInterface*) { delete raw; });
}

}  // namespace test_support

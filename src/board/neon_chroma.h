// Chroma-key copy of 16-bit pixel rows, the board's vector helper.
#pragma once

#include "runtime/types.h"

// In `dst`, every pixel equal to `key` takes the pixel at the same place in
// `src`. Rows are processed in groups of 16 pixels: a count that is not a
// multiple of 16 is processed up to the next multiple, so both rows must hold
// that many pixels. A count of 0 or less processes nothing.
void Neon_ChromaBlit16(COLOR* dst, const COLOR* src, int count, COLOR key);

// The sonar history's per-beam store of display columns: the reduced copy of
// every column on the screen, kept so that the picture can be redrawn at
// other ranges and so that the bottom-lock drawing knows each column's
// bottom. The history writes it; the bottom-lock fish drawing reads it.
#pragma once

#include "runtime/types.h"
#include "sonar/s_tsu.h"

// Columns of the history window.
inline constexpr U32 SONAR_HISTORY_COLUMNS = 820;

struct FULL_SCREEN_TSU {
  U32 u32NextFreeColumn;  // the store index the next column takes, 0 to 819
  U32 u32ColumnsInUse;
  TSU_STORE_COLUMN aTsuStore[SONAR_HISTORY_COLUMNS];
};

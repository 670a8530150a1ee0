// Where the fishing-data lake list is read from: the first slot, the second,
// or both.
#pragma once

#include "runtime/types.h"

enum CFS_CARD_LOCATION : U32 { CFS_MMC0 = 0, CFS_MMC1 = 1, CFS_BOTH = 2 };

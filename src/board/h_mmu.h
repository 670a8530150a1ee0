// Memory-map facade: the board runs under Linux, which owns the memory map,
// so the set-up calls do nothing; the "non-cached" work buffers of the
// coprocessor set-up and the flash maintenance are ordinary heap blocks.
#pragma once

#include "runtime/types.h"

void H_MMU_vInit(void);
void H_MMU_vSetMTT(U32 u32VirtualAddrStart, U32 u32VirtualAddrEnd, U32 u32PhysicalAddrStart, U32 u32Attributes);
void H_MMU_vDisableAll(void);
// A heap block of u32Size bytes (null when none); freed with free().
U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size);

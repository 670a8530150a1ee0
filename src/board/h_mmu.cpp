/*
 * Serves work buffers straight from malloc, so their contents start out uninitialised.
 */
#include "board/h_mmu.h"

#include <cstdlib>

void H_MMU_vInit(void) {}
void H_MMU_vSetMTT(U32, U32, U32, U32) {}
void H_MMU_vDisableAll(void) {}

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size) {
  if (u32Size == 0) return nullptr;
  return static_cast<U32*>(std::malloc(u32Size));
}

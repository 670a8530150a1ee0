/*
 * Filters a range request and passes it to one of two area drivers; nothing here keeps state.
 */
#include "board/h_cache.h"

void H_CACHE_vEnable(BOOLEAN) {}
void H_CACHE_vFlush(void) {}
void H_CACHE_vReinstateCacheableArea(NON_CACHEABLE_AREA) {}

void H_CACHE_vSetNonCacheableArea(NON_CACHEABLE_AREA area_num, void* pvAddress, U32 u32Size) {
  if (pvAddress == nullptr || u32Size == 0) return;
  // The end is inclusive: 16 bytes at 0x1000 end at 0x100F. The zero-size return above keeps the
  // subtraction from wrapping.
  void* end = static_cast<U8*>(pvAddress) + (u32Size - 1);
  if (area_num == SONAR_AREA) DD_CACHE_vSetNonCacheableArea0(pvAddress, end);
  if (area_num == ASSIGNABLE_AREA) DD_CACHE_vSetNonCacheableArea1(pvAddress, end);
}

void DD_CACHE_vSetNonCacheableArea0(void*, void*) {}
void DD_CACHE_vSetNonCacheableArea1(void*, void*) {}
void DD_CACHE_vResetNonCacheableArea0(void) {}
void DD_CACHE_vResetNonCacheableArea1(void) {}
void DD_CACHE_vFlush(void) {}
void DD_CACHE_vEnable(void) {}
void DD_CACHE_vDisable(void) {}

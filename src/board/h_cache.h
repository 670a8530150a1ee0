// Cache facade and drivers: the board's caches need no handling from the
// application, so every call does nothing. Kept so that the coprocessor
// set-up reads as it does on boards that need it.
#pragma once

#include "runtime/types.h"

enum NON_CACHEABLE_AREA : U8 {
  SONAR_AREA = 1,
  ASSIGNABLE_AREA = 2,
};

void H_CACHE_vEnable(BOOLEAN bState);
void H_CACHE_vFlush(void);
void H_CACHE_vReinstateCacheableArea(NON_CACHEABLE_AREA area_num);
// Passes the range pvAddress .. pvAddress + u32Size - 1 to the area's driver.
void H_CACHE_vSetNonCacheableArea(NON_CACHEABLE_AREA area_num, void* pvAddress, U32 u32Size);

void DD_CACHE_vSetNonCacheableArea0(void* pvStart, void* pvEnd);
void DD_CACHE_vSetNonCacheableArea1(void* pvStart, void* pvEnd);
void DD_CACHE_vResetNonCacheableArea0(void);
void DD_CACHE_vResetNonCacheableArea1(void);
void DD_CACHE_vFlush(void);
void DD_CACHE_vEnable(void);
void DD_CACHE_vDisable(void);

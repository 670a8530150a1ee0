// What the in-house engine source's two files share (u_chart_generic_tovrine
// and its update): the map-data records, the 100-byte path fields and the
// state of the basemap update. Nothing outside the two includes it.
#pragma once

#include <atomic>

#include "runtime/types.h"
#include "tovrine/DuzOrvantaInterface.h"

namespace tovrine_source {

// Every recorded path and name is a field of this many bytes.
inline constexpr size_t kPathBytes = 100;
inline constexpr char kUpdateFolder[] = "/mnt/mmc_ext4/";

extern std::atomic<BOOLEAN> s_bHasInternalBasemap;
extern std::atomic<BOOLEAN> s_bHasDetailmapInSlot1;
extern std::atomic<BOOLEAN> s_bHasDetailmapInSlot2;
extern std::atomic<BOOLEAN> s_bHasBasemapInSlot1;
extern std::atomic<BOOLEAN> s_bHasBasemapInSlot2;
extern std::atomic<BOOLEAN> s_bHasBasemapInUpdatePath;
extern std::atomic<BOOLEAN> bHasTovrineSdCard;
extern std::atomic<BOOLEAN> bAddMapData;

extern DuzMapDataInfo s_InternalBasemapDataInfo;
extern DuzMapDataInfo s_Slot1BasemapDataInfo;
extern DuzMapDataInfo s_Slot2BasemapDataInfo;
extern DuzMapDataInfo s_Slot1DetailDataInfo;
extern DuzMapDataInfo s_Slot2DetailDataInfo;
extern DuzMapDataInfo s_UpdateBasemapDataInfo;

extern char s_InternalBasemapPath[kPathBytes];
extern char s_Slot1BasemapPath[kPathBytes];
extern char s_Slot2BasemapPath[kPathBytes];
extern char s_Slot1DetailPath[kPathBytes];
extern char s_Slot2DetailPath[kPathBytes];
extern char s_UpdateBasemapPath[kPathBytes];
extern char s_Slot1BasemapName[kPathBytes];
extern char s_Slot2BasemapName[kPathBytes];
extern char s_UpdateBasemapName[kPathBytes];

// Formats two texts into a path field; false (the entry is passed over) when
// the result does not fit.
bool compose(char (&out)[kPathBytes], const char* format, const char* a, const char* b);

// A console line written straight to standard output, without stdio's lock
// (safe in a forked child).
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An update is under way (bUpdatingData, in the shared mapping).
bool tovrine_updating();
// Tests: progress 0, no update under way, no observer.
void tovrine_reset_update_for_tests();

}  // namespace tovrine_source

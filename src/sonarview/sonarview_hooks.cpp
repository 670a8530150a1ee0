/*
 * Keeps one atomic pointer to the table of hooks in force, starting at a table of do-nothing
 * stubs, so calls work before anything is installed. A caller receives a reference to the table
 * itself, and a later installation does not alter a reference already held.
 */
#include "sonarview/sonarview_hooks.h"

#include <atomic>

namespace {

void no_ping_mode_change() {}
void no_keys(LAYER_ID, SPLIT_WINDOW_TYPE) {}
void no_flasher(BOOLEAN) {}
BOOLEAN no_flasher_cursor() { return FALSE; }
void no_cursor() {}
void no_card() {}
void no_key(const void*) {}
BOOLEAN no_view(LAYER_ID) { return FALSE; }
U32 no_device(U32) { return 0; }
BOOLEAN never_connected(U32) { return FALSE; }
FOURCHARID no_item(U32, FOURCHARID) { return 0; }
void no_distance_and_bearing(const POINT*, const POINT*) {}

// Every member needs an entry: one left out would be a null pointer, and SONARVIEW_hooks() hands
// the table out without checking its members.
constexpr SONARVIEW_HOOKS kDefaults = {
    .selectPingMode = no_ping_mode_change,
    .checkKeysForView = no_keys,
    .circularFlasherSetup = no_flasher,
    .flasherCursorOn = no_flasher_cursor,
    .recomputeCursorDepth = no_cursor,
    .setEndFillDone = no_card,
    .handleKey = no_key,
    .resetFlasher = no_cursor,
    .isMyChartView = no_view,
    .isMyBirdsEyeView = no_view,
    .controlProfileDeviceId = no_device,
    .controlProfileDeviceConnected = never_connected,
    .controlProfileMappedItem = no_item,
    .updateCursorDistAndBearing = no_distance_and_bearing,
};

std::atomic<const SONARVIEW_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const SONARVIEW_HOOKS& SONARVIEW_hooks() { return *s_hooks.load(); }
void SONARVIEW_vSetHooks(const SONARVIEW_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const SONARVIEW_HOOKS& SONARVIEW_defaultHooks() { return kDefaults; }

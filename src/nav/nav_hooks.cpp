#include "nav/nav_hooks.h"

#include <atomic>

#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"

namespace {

void refused_action(NAV_MENU_ACTION, U32) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

void no_defaults(BOOLEAN) {}
void nothing() {}
void no_new_data(const MESSAGE_NEW_DATA*) {}
void no_keys(const MSG_KEY_CHANGE*) {}
void no_grid() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("IGWP"), 0xFFFF, P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
}
void arrival_done(void (*pfComplete)()) {
  if (pfComplete != nullptr) pfComplete();
}
void no_cursor(POINT, POINT) {}
BOOLEAN no_dialog() { return FALSE; }
void no_unit_type(U32) {}
S32 no_social_data() { return 0; }
U32 no_window() { return 0; }
BOOLEAN no_thumbnail(U16, char*, U32, BOOLEAN*) { return FALSE; }
BITMAP* no_image(const char*) { return nullptr; }
void no_border(BITMAP*) {}

constexpr NAV_HOOKS kDefaults = {
    .menuAction = refused_action,
    .setDefaultSettings = no_defaults,
    .initSimulation = nothing,
    .restartSimulatorPattern = nothing,
    .handleNewData = no_new_data,
    .handleKeys = no_keys,
    .handleGPSDetected = nothing,
    .updateBoatPosition = nothing,
    .onArrival = arrival_done,
    .updateCursorDistAndBearing = no_cursor,
    .cursorStop = nothing,
    .endNavigationNow = nothing,
    .startMOBNavigation = nothing,
    .removeTarget = nothing,
    .removeGridNow = no_grid,
    .clSetUnitType = no_unit_type,
    .clearSocialData = no_social_data,
    .handleUpdateNAVUITimer = nothing,
    .checkWaypointInVisibleGroup = nothing,
    .groupShutdown = nothing,
    .groupWindowExist = no_window,
    .groupRefreshDirectory = nothing,
    .editResetState = nothing,
    .currentTrackAppearanceSetup = no_dialog,
    .trackDefaultsSetup = no_dialog,
    .findThumbnail = no_thumbnail,
    .requestSnapshotImage = no_image,
    .drawSnapshotPreviewBorder = no_border,
};

std::atomic<const NAV_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const NAV_HOOKS& NAV_hooks() { return *s_hooks.load(); }
void NAV_vSetHooks(const NAV_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const NAV_HOOKS& NAV_defaultHooks() { return kDefaults; }

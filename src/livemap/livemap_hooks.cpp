#include "livemap/livemap_hooks.h"

#include <atomic>

namespace {

void no_menu() {}
void no_manager(S32) {}
S32 no_tiles() { return 0; }
void no_flags() {}
BOOLEAN no_card_known() { return FALSE; }
S32 no_tile_walk(double, double, double, double) { return 0; }
BOOLEAN no_next_tile(double*, double*, float*, float*, S32*, S32, BOOLEAN) { return FALSE; }
void no_flag(BOOLEAN) {}
S32 no_count() { return 0; }
const char* no_folder() { return ""; }

const LIVEMAP_HOOKS kDefaults = {
    .T_NAV_vUpdateMapweaver_Live_LayerMenu = no_menu,
    .T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu = no_menu,
    .U_SOCIALDATAMNG_vSetCardFolders = no_manager,
    .U_SOCIALDATAMNG_s32ScanSocialData = no_tiles,
    .U_SOCIALDATAMNG_s32ClearSocialData = no_tiles,
    .U_SOCIALDATAMNG_vResetInventory = no_flags,
    .U_SOCIALDATAMNG_bHasMWSocialData = no_card_known,
    .U_SOCIALDATAMNG_s32EnumerateTiles = no_tile_walk,
    .U_SOCIALDATAMNG_bLoadNextTileFile = no_next_tile,
    .U_SOCIALDATAMNG_vSetUseSocialData = no_flag,
    .U_SOCIALDATAMNG_vSetDisplaySocialFrames = no_flag,
    .U_SOCIALDATAMNG_vResetSLCount = no_flags,
    .U_SOCIALDATAMNG_s32GetSLCount = no_count,
    .U_SOCIALDATAMNG_pcGetBasePath = no_folder,
};

std::atomic<const LIVEMAP_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const LIVEMAP_HOOKS& LIVEMAP_hooks() { return *s_hooks.load(); }
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks() { return kDefaults; }

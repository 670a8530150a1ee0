#include "livemap/livemap_hooks.h"

#include <atomic>

namespace {

void no_menu() {}
void no_manager(S32) {}
S32 no_tiles() { return 0; }
void no_flags() {}
BOOLEAN no_card_data(const char*, S32) { return FALSE; }
BOOLEAN no_card_known() { return FALSE; }

const LIVEMAP_HOOKS kDefaults = {
    .T_NAV_vUpdateMapweaver_Live_LayerMenu = no_menu,
    .T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu = no_menu,
    .U_SOCIALDATAMNG_vSetCardFolders = no_manager,
    .U_SOCIALDATAMNG_s32ScanSocialData = no_tiles,
    .U_SOCIALDATAMNG_s32ClearSocialData = no_tiles,
    .U_SOCIALDATAMNG_vResetInventory = no_flags,
    .U_SHORELINEEXTRACTOR_bVerifyMWZeroCard = no_card_data,
    .U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard = no_card_known,
};

std::atomic<const LIVEMAP_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const LIVEMAP_HOOKS& LIVEMAP_hooks() { return *s_hooks.load(); }
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks() { return kDefaults; }

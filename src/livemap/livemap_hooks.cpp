#include "livemap/livemap_hooks.h"

#include <atomic>

namespace {

void no_menu() {}
BOOLEAN no_card_data(const char*, S32) { return FALSE; }
BOOLEAN no_card_known() { return FALSE; }
BOOLEAN no_shoreline(double, double, double, double) { return FALSE; }
S32 no_shoreline_points(double*, double*, float*, float*, S32, S32) { return 0; }

const LIVEMAP_HOOKS kDefaults = {
    .T_NAV_vUpdateMapweaver_Live_LayerMenu = no_menu,
    .T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu = no_menu,
    .U_SHORELINEEXTRACTOR_bVerifyMWZeroCard = no_card_data,
    .U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard = no_card_known,
    .U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable = no_card_known,
    .U_SHORELINEEXTRACTOR_bPrepareSLTiling = no_shoreline,
    .U_SHORELINEEXTRACTOR_s32GetSL = no_shoreline_points,
};

std::atomic<const LIVEMAP_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const LIVEMAP_HOOKS& LIVEMAP_hooks() { return *s_hooks.load(); }
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks() { return kDefaults; }

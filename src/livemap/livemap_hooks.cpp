/*
 * Keeps the hook table in force behind an atomic pointer that starts at do-nothing defaults, so it
 * is never null.
 */
#include "livemap/livemap_hooks.h"

#include <atomic>

namespace {

void no_menu() {}

const LIVEMAP_HOOKS kDefaults = {
    .T_NAV_vUpdateMapweaver_Live_LayerMenu = no_menu,
    .T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu = no_menu,
};

std::atomic<const LIVEMAP_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// A reference kept across a later install still names the older table.
const LIVEMAP_HOOKS& LIVEMAP_hooks() { return *s_hooks.load(); }
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks() { return kDefaults; }

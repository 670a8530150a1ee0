/*
 * Keeps one atomic pointer to the hook table in force and sends the three chart calls through it.
 * The pointer is loaded afresh for each call, so a newly installed table takes effect from the
 * next one.
 */
#include "accessory/accessory_hooks.h"

#include <atomic>

#include "runtime/l_utils.h"

namespace {

BOOLEAN vendor_chart() { return FALSE; }
void declutter_logged() { log_me("chart declutter asked for: no chart task"); }

constexpr ACCESSORY_HOOKS kDefaults = {
    .isChartShoalcraft = vendor_chart,
    .isChartTovrine = vendor_chart,
    .chartDeclutter = declutter_logged,
};

std::atomic<const ACCESSORY_HOOKS*> s_pHooks{&kDefaults};

}  // namespace

const ACCESSORY_HOOKS& ACCESSORY_hooks() { return *s_pHooks.load(); }
// Only the pointer is stored, so the caller's table must outlive its use.
void ACCESSORY_vSetHooks(const ACCESSORY_HOOKS* pHooks) { s_pHooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const ACCESSORY_HOOKS& ACCESSORY_defaultHooks() { return kDefaults; }

BOOLEAN ACCESSORY_bIsChartShoalcraft() { return ACCESSORY_hooks().isChartShoalcraft(); }
BOOLEAN ACCESSORY_bIsChartTovrine() { return ACCESSORY_hooks().isChartTovrine(); }
void ACCESSORY_vChartDeclutter() { ACCESSORY_hooks().chartDeclutter(); }

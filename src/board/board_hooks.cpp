/*
 * Keeps one atomic pointer to the table in force, which starts at kDefaults, so BOARD_hooks() has
 * a table to return even before one is installed.
 */
#include "board/board_hooks.h"

#include <atomic>

#include "runtime/l_utils.h"

namespace {

COLOR* no_color_table() { return nullptr; }
void no_icon_palette(COLOR*) { log_me("platform: icon palette not set (no icons yet)"); }
void no_chart_cache() { log_me("platform: no chart cache yet"); }
void no_vendor_kit(const COLOR*) { log_me("platform: no chart vendor's kit, its set-up skipped"); }
void no_image_toolkit() { log_me("platform: no 3-D image toolkit yet"); }
double knots_unchanged(double knots) { return knots; }

constexpr BOARD_HOOKS kDefaults = {
    .pcolColorTable = no_color_table,
    .vSetIconPalette = no_icon_palette,
    .vChartCacheInit = no_chart_cache,
    .vVendorSetup = no_vendor_kit,
    .vInitImageToolkit = no_image_toolkit,
    .dSpeedToInternal = knots_unchanged,
};

std::atomic<const BOARD_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const BOARD_HOOKS& BOARD_hooks() { return *s_hooks.load(); }
// Swaps only the pointer: a caller that still holds the reference from BOARD_hooks() goes on with
// the earlier table.
void BOARD_vSetHooks(const BOARD_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const BOARD_HOOKS& BOARD_defaultHooks() { return kDefaults; }

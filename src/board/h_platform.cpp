/*
 * Runs the set-up steps in a fixed order, mostly through hooks, fetching the colour table anew for
 * each palette step.
 */
#include "board/h_platform.h"

#include "board/board_hooks.h"
#include "board/dd_sd.h"
#include "runtime/l_utils.h"

namespace {

constexpr int kIconPaletteStart = 80;
constexpr int kChartPaletteStart = 148;

COLOR* color_table() { return BOARD_hooks().pcolColorTable(); }

}  // namespace

void H_PLATFORM_vVendorSetup(void) {
  COLOR* table = color_table();
  // Null is tested before the offset is added, so the hook receives a plain null.
  BOARD_hooks().vVendorSetup(table != nullptr ? table + kChartPaletteStart : nullptr);
}

void H_PLATFORM_vSetup(void) {
  COLOR* table = color_table();
  if (table != nullptr) {
    BOARD_hooks().vSetIconPalette(table + kIconPaletteStart);
  } else {
    log_me("platform: icon palette not set (no colour table yet)");
  }
  DD_SD_vInit();
  BOARD_hooks().vChartCacheInit();
  H_PLATFORM_vVendorSetup();
  BOARD_hooks().vInitImageToolkit();
}

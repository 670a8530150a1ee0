#include "board/h_platform.h"

#include "board/board_hooks.h"
#include "board/dd_sd.h"
#include "board/vendor_kit.h"
#include "runtime/l_utils.h"

namespace {

constexpr int kIconPaletteStart = 80;
constexpr int kChartPaletteStart = 148;

// The kit keeps pointers to its fonts: they live as long as the process.
FONT s_fonts[VENDOR_FONT_SLOTS];

using FONT_INIT = void (*)(FONT*);
constexpr FONT_INIT kFontInits[VENDOR_FONT_SLOTS] = {
    fnt_INIT_Vendor06x09,       fnt_INIT_Vendor06x11,       fnt_INIT_Vendor09x15,
    fnt_INIT_Vendor12x17_OldEy, fnt_INIT_Vendor12x21_OldEy, fnt_INIT_Vendor18x29_OldEy,
};

COLOR* color_table() { return BOARD_hooks().pcolColorTable(); }

}  // namespace

void H_PLATFORM_vVendorSetup(void) {
  if (COLOR* table = color_table()) {
    gr_SetColorPalette(table + kChartPaletteStart);
  } else {
    log_me("platform: no colour table yet, chart palette not set");
  }
  for (int i = 0; i < VENDOR_FONT_SLOTS; ++i) {
    kFontInits[i](&s_fonts[i]);
    gr_AddFont(i, &s_fonts[i]);
  }
  plt_InstallPatternsAndBitmaps();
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

/*
 * Takes in the palette, fonts, patterns and bitmaps of the kit and keeps a record of what was
 * registered. VENDOR_KIT_vSetup drives the start: palette first, then the six fonts into their
 * slots, then the kit's own images. The gr_ calls check their arguments, then update the shared
 * record under one mutex; bitmap pixels go on to a separate store. Palette and fonts are held by
 * pointer, so their owners must keep them alive. The functions in vendor_kit copy out, clear or
 * steer that state.
 */
#include "vendorkit/vendor_kit.h"

#include <mutex>

#include "runtime/l_utils.h"
#include "vendorkit/gr_raster.h"
#include "vendorkit/kit_fonts.h"

namespace {

// Guards s_record.
std::mutex s_mutex;
vendor_kit::RECORD s_record;
// The bitmap id that gr_InitBitmap refuses; fail_bitmap sets it and reset puts this value back.
U32 s_failBitmap = 0xFFFFFFFFu;

void fill(FONT* font, const char* name, U16 width, U16 height, const U8* glyphs) {
  if (font == nullptr) return;
  *font = FONT{name, width, height, glyphs};
}

}  // namespace

ERRORCODE gr_SetColorPalette(const COLOR* palette) {
  if (palette == nullptr) return VENDOR_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_record.palette = palette;
  return VENDOR_OK;
}

ERRORCODE gr_AddFont(int index, const FONT* font) {
  if (index < 0 || index >= VENDOR_FONT_SLOTS || font == nullptr) return VENDOR_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_record.fonts[static_cast<size_t>(index)] = font;
  // Counts calls, not filled slots: registering a slot again replaces its font and still adds one.
  ++s_record.fonts_added;
  return VENDOR_OK;
}

void fnt_INIT_Vendor06x09(FONT* font) { fill(font, "Vendor06x09", 6, 9, g_KIT_FONT_Vendor06x09); }
void fnt_INIT_Vendor06x11(FONT* font) { fill(font, "Vendor06x11", 6, 11, g_KIT_FONT_Vendor06x11); }
void fnt_INIT_Vendor09x15(FONT* font) { fill(font, "Vendor09x15", 9, 15, g_KIT_FONT_Vendor09x15); }
void fnt_INIT_Vendor12x17_OldEy(FONT* font) { fill(font, "Vendor12x17_OldEy", 12, 17, g_KIT_FONT_Vendor12x17_OldEy); }
void fnt_INIT_Vendor12x21_OldEy(FONT* font) { fill(font, "Vendor12x21_OldEy", 12, 21, g_KIT_FONT_Vendor12x21_OldEy); }
void fnt_INIT_Vendor18x29_OldEy(FONT* font) { fill(font, "Vendor18x29_OldEy", 18, 29, g_KIT_FONT_Vendor18x29_OldEy); }

void VENDOR_KIT_vSetup(const COLOR* pChartPalette) {
  // The kit keeps pointers to its fonts: they live as long as the process.
  static FONT s_fonts[VENDOR_FONT_SLOTS];
  using FONT_INIT = void (*)(FONT*);
  // The position here is the slot number passed to gr_AddFont, so reordering the list changes
  // which font an index selects.
  static constexpr FONT_INIT kFontInits[VENDOR_FONT_SLOTS] = {
      fnt_INIT_Vendor06x09,       fnt_INIT_Vendor06x11,       fnt_INIT_Vendor09x15,
      fnt_INIT_Vendor12x17_OldEy, fnt_INIT_Vendor12x21_OldEy, fnt_INIT_Vendor18x29_OldEy,
  };
  if (pChartPalette != nullptr) {
    gr_SetColorPalette(pChartPalette);
  } else {
    log_me("vendor kit: no colour table, chart palette not set");
  }
  for (int i = 0; i < VENDOR_FONT_SLOTS; ++i) {
    kFontInits[i](&s_fonts[i]);
    gr_AddFont(i, &s_fonts[i]);
  }
  plt_InstallPatternsAndBitmaps();
}

ERRORCODE plt_InstallPatternsAndBitmaps(void) {
  // Runs before the lock is taken: the mutex is not recursive, so reaching gr_InitBitmap from
  // there with it held would deadlock.
  vendor_kit::install_own_bitmaps();
  std::lock_guard<std::mutex> lock(s_mutex);
  ++s_record.patterns_installed;
  return VENDOR_OK;
}

ERRORCODE gr_InitPattern(U32 id, U32 u32Width, U32 u32Height, U32 u32RowBits, const U8* pData, U32 u32Bytes) {
  if (pData == nullptr || u32Width == 0 || u32Height == 0 || u32Bytes == 0) return VENDOR_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(s_mutex);
  // Only the sizes are recorded; pData is checked for null but neither read nor kept here.
  s_record.images.push_back({true, id, u32Width, u32Height, u32RowBits, u32Bytes});
  return VENDOR_OK;
}

ERRORCODE gr_InitBitmap(U32 id, U32 u32Width, U32 u32Height, const U8* pData) {
  if (pData == nullptr || u32Width == 0 || u32Height == 0) return VENDOR_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(s_mutex);
  // The size assumes 4 bits a pixel with rows rounded up to whole bytes: 5 by 2 pixels take 3
  // bytes a row, 6 in all. The entry is added before the refusals below, so a bitmap that fails is
  // still in the record.
  s_record.images.push_back({false, id, u32Width, u32Height, 0, (u32Width * 4 + 7) / 8 * u32Height});
  if (id == s_failBitmap) return VENDOR_ERR_ARGUMENT;
  return vendor_kit::store_bitmap(id, u32Width, u32Height, pData) ? VENDOR_OK : VENDOR_ERR_ARGUMENT;
}

namespace vendor_kit {

RECORD record() {
  std::lock_guard<std::mutex> lock(s_mutex);
  // The copy is made while the lock is held, so the caller gets a snapshot that later
  // registrations do not change.
  return s_record;
}

void reset() {
  forget_bitmaps();
  std::lock_guard<std::mutex> lock(s_mutex);
  s_record = RECORD{};
  s_failBitmap = 0xFFFFFFFFu;
}

const COLOR* palette() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_record.palette;
}

void fail_bitmap(U32 id) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_failBitmap = id;
}

}  // namespace vendor_kit

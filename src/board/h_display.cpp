#include "board/h_display.h"

#include "board/dd_lcd.h"
#include "board/sim_fb.h"

void H_DISPLAY_vInitScreen(MBOX /*mailbox*/) {
  DD_LCD_vInit();
  DD_LCD_vDisplayPowerOn();
}

U32* H_DISPLAY_pu32GetDisplayBuffer() { return DD_LCD_pu32GetDisplayBuffer(); }

void H_DISPLAY_vFreeDisplayBuffer(U32* pu32Buffer) { DD_LCD_vFreeDisplayBuffer(pu32Buffer); }

void H_DISPLAY_vDisplayBitmap(const BITMAP* pBitmap) { DD_LCD_vDisplayScreen(pBitmap->pBuffer); }

SCREEN_BUFFER* H_DISPLAY_psbGetFrameBufferPointer() {
  return reinterpret_cast<SCREEN_BUFFER*>(DD_LCD_pu32GetFrameBufferPointer());
}

void H_DISPLAY_vScreenDump(SCREEN_BUFFER* psbBuffer) { DD_LCD_vScreenDump(psbBuffer->au32Words); }

void H_DISPLAY_vPowerDown() {
  // The simulated panel's screen PNG keeps the last lit picture.
  SIM_FB_vPanelPowersDown();
  DD_LCD_vCLS();
  DD_LCD_vDisplayOff();
  DD_LCD_vDisplayPowerOff();
  DD_LCD_vLCDPowerOff();
}

void H_DISPLAY_vShowFirstScreen() {
  H_DISPLAY_vInitScreen(0);
  U32* page = H_DISPLAY_pu32GetDisplayBuffer();
  if (page == nullptr) return;  // no display device: nothing to show
  DD_UTIL_MemsetProxy(page, 0, DD_LCD_SCREEN_BYTES, __FILE__, __LINE__);
  // A full-screen bitmap over the page, as the view task will show its screens.
  BITMAP screen{};
  screen.pBuffer = page;
  screen.pixels_wide = screen.pixels_wide_full_screen = SCREEN_PIXELS_WIDE;
  screen.pixels_high = screen.pixels_high_full_screen = SCREEN_PIXELS_HIGH;
  screen.__u32PixelWidthOfBuffer = SCREEN_PIXELS_WIDE;
  screen.__u32PixelHeightOfBuffer = SCREEN_PIXELS_HIGH;
  H_DISPLAY_vDisplayBitmap(&screen);
}

// Display facade: the only calls through which the rest of the unit uses
// the screen (page manager: board/dd_lcd.h).
//
// A BITMAP shown through the facade covers the whole screen: its pixel buffer
// is a page from H_DISPLAY_pu32GetDisplayBuffer or a foreign buffer of at
// least 768,000 bytes laid out like a page.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

// One screen viewed as 32-bit words (800 x 480 x 2 bytes).
struct SCREEN_BUFFER {
  U32 au32Words[192000];
};
static_assert(sizeof(SCREEN_BUFFER) == 768000);

// Opens the display (DD_LCD_vInit) and powers the panel on. The mailbox is
// not used.
void H_DISPLAY_vInitScreen(MBOX mailbox);
// An idle page, or nullptr when none is idle (the caller skips its drawing).
U32* H_DISPLAY_pu32GetDisplayBuffer();
void H_DISPLAY_vFreeDisplayBuffer(U32* pu32Buffer);
// Shows the bitmap's pixel buffer.
void H_DISPLAY_vDisplayBitmap(const BITMAP* pBitmap);
// The page on the screen; nullptr before the first show.
SCREEN_BUFFER* H_DISPLAY_psbGetFrameBufferPointer();
// Copies the page on the screen into the caller's buffer (nothing before the first show).
void H_DISPLAY_vScreenDump(SCREEN_BUFFER* psbBuffer);
// Clears the four pages to black, shows page 0 and powers the panel off.
void H_DISPLAY_vPowerDown();

// The first screen, until the view task draws the screens: opens the display
// (H_DISPLAY_vInitScreen), clears page 0 to black and shows it. The process
// entry calls it once at start.
void H_DISPLAY_vShowFirstScreen();

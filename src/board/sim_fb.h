// The simulated frame buffer of the board: what "/dev/fb0" is on a machine
// without the unit's display controller.
//
// It holds the device's memory (800 x 1920 RGB565: four pages of 800 x 480,
// 1,600 bytes a row) and answers the requests the device layer makes
// (screen information, pan, wait for vertical sync, the OMAP colour key)
// through the table g_fbDeviceSimulated of board/fb_device.h.
//
// The panel shows the 800 x 480 area at the current pan offsets. Vertical
// sync comes at SIM_FB_PANEL_HZ on the application clock (runtime/svc_clock.h).
//
// Window: when a display is available the panel appears in an SDL2 window,
// scaled up by the largest integer factor that fits the desktop (or
// TORVEX_SCALE). The panel looks at the shown page at every vertical sync and
// presents it only when it changed or the window must be repainted (exposed,
// shown, restored, resized), so a still screen costs next to nothing.
// Closing the window (SDL's quit event, the desktop's close button) calls the
// close hook once: the unit powers off as the power key does. A lost X display
// counts as a closed window: the panel thread stops for good (no exit() runs
// under the tasks) and the close hook powers the unit off. Without a display
// (or with TORVEX_HEADLESS=1) the unit runs headless. SDL's own handlers of
// SIGTERM and SIGINT are not installed: those signals keep their meaning.
//
// Screen PNG: SIM_FB_bWritePng writes what the panel shows at any moment.
// With TORVEX_SCREEN_PNG=<file> the panel keeps that file current while the
// process runs (rewritten within SIM_FB_PNG_PERIOD_MS of every change, at most
// that often) and writes it once more when the process ends through exit().
// The unit's own exits end the process at once (_Exit), so the file is then
// the picture of at most SIM_FB_PNG_PERIOD_MS before the end.
#pragma once

#include "runtime/types.h"

inline constexpr U32 SIM_FB_PANEL_HZ = 60;
inline constexpr U32 SIM_FB_PNG_PERIOD_MS = 100;
inline constexpr U32 SIM_FB_LINE_BYTES = 1600;
inline constexpr U32 SIM_FB_VIRTUAL_ROWS = 1920;

struct SIM_FB_STATE {
  BOOLEAN bOpen;    // opened at least once
  BOOLEAN bWindow;  // the panel is shown in a window
  U32 u32XOffset;   // pan offsets in force
  U32 u32YOffset;
  U32 u32Pans;        // pan requests served
  U32 u32VSyncWaits;  // vertical-sync waits served
  U32 u32TransKey;    // colour key as last set
  U8 u8KeyType;
  U32 u32PngWrites;  // screen PNGs written
  U32 u32PngPans;    // pans served before the last PNG was taken
  U32 u32Presents;   // pictures presented on the window
};

void SIM_FB_vGetState(SIM_FB_STATE* pState);

// The first pixel of what the panel shows (rows SIM_FB_LINE_BYTES apart);
// nullptr before the device was first opened.
const COLOR* SIM_FB_pcolShown();

// Writes what the panel shows to pcPath as a PNG (board/png_write.h).
// FALSE before the device was first opened or when the file cannot be written.
BOOLEAN SIM_FB_bWritePng(const char* pcPath);

// Key events of the window go to this function (the key driver installs it);
// u32Key is the SDL key code. Without one they are dropped.
void SIM_FB_vSetKeyHook(void (*pfnKey)(U32 u32Key, BOOLEAN bDown));

// What closing the window does, called once on the panel thread (the first
// close, or the loss of the display); null: nothing but a log line.
void SIM_FB_vSetCloseHook(void (*pfnClosed)());

// Reads a window scale of TORVEX_SCALE: one digit 1 to 8, nothing else.
// FALSE (and *pu32Scale untouched) otherwise.
BOOLEAN SIM_FB_bReadScale(const char* pcText, U32* pu32Scale);

// The panel powers down: the screen PNG (TORVEX_SCREEN_PNG) is not rewritten
// from now on, so it keeps the last picture of the lit panel, the one the
// user saw (a dark panel has no picture to capture). The window and
// SIM_FB_pcolShown still follow the pages.
void SIM_FB_vPanelPowersDown();

// Tests: zero the memory, counters and pan of the simulated device (the
// panel lit again).
void SIM_FB_vResetForTests();

// Page manager of the display: the four full-screen pages of the frame
// buffer and which of them is idle, taken by a task or on the screen.
//
// A task takes an idle page, draws a whole screen into it and shows it: the
// device pans to that page and the call waits for vertical sync, so the
// picture changes in one step. The page that was on the screen becomes idle.
// Pages are named by their pixel pointer; any other pointer is a foreign
// buffer, whose pixels are copied into the page on the screen.
//
// The page table is guarded by a lock (g_displayBuffersMutex), so two tasks
// can never be handed the same page; shows are serialised by a second lock
// taken first (g_displayShowMutex), so the page marked as shown is always the
// one the device shows, and taking or giving back a page never waits for a
// vertical sync.
#pragma once

#include <atomic>
#include <mutex>

#include "board/omapfb.h"
#include "runtime/types.h"

enum DISPLAY_BUFFER_STATUS {
  BUFFER_IS_ON_DISPLAY = 1,
  BUFFER_IS_IDLE = 2,
  BUFFER_IS_ALLOCATED = 3,
  BUFFER_IS_WAITING_TO_BE_DISPLAYED = 4,  // declared; nothing sets it
};

struct DISPLAY_BUF {
  osal_buf_t buf;
  int bufferStatus;  // a DISPLAY_BUFFER_STATUS, or 0 before a successful start
};

// Bytes of one screen: 800 x 480 RGB565.
inline constexpr U32 DD_LCD_SCREEN_BYTES = 768000;

extern omapfb_osal_surface_t g_lcdSurface;
extern DISPLAY_BUF g_displayBuffers[OMAPFB_PAGES];  // guarded by g_displayBuffersMutex
extern std::mutex g_displayBuffersMutex;
extern std::mutex g_displayShowMutex;  // taken before g_displayBuffersMutex
// 1 once the device is open and mapped, 0 before that or after a failed start.
extern std::atomic<int> frame_buffer_fd;

void DD_LCD_vInit();
U32* DD_LCD_pu32GetDisplayBuffer();
void DD_LCD_vFreeDisplayBuffer(U32* pu32Buffer);
void DD_LCD_vDisplayScreen(U32* pu32ScreenBuffer);
U32* DD_LCD_pu32GetFrameBufferPointer();
void DD_LCD_vScreenDump(U32* pu32Buffer);
void DD_LCD_vCLS();

// Panel controls: calls that exist and do nothing on this board.
void DD_LCD_vSetupPins();
void DD_LCD_vDisplayPowerOff();
void DD_LCD_vDisplayPowerOn();
void DD_LCD_vLCDPowerOff();
void DD_LCD_vLCDPowerOn();
void DD_LCD_vEnable();
void DD_LCD_vDisable();
void DD_LCD_vDisplayOff();
void DD_LCD_vDisplayOn();
void DD_LCD_vSetVCom(float fDutyCycle);

// Memory helpers for graphics code. The file name and line number are
// accepted and ignored.
void* DD_UTIL_MemcpyProxy(void* dest, const void* src, size_t n, const char* szFile, int lineNo);
void* DD_UTIL_MemsetProxy(void* s, int c, size_t n, const char* szFile, int lineNo);
// The fast forward block copy for bulk moves (the ranges must not overlap).
void* DD_UTIL_FastMemcpyProxy(void* dest, const void* src, size_t n);

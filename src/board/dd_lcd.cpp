#include "board/dd_lcd.h"

#include <sys/wait.h>

#include <cstring>

#include "runtime/dd_util.h"

omapfb_osal_surface_t g_lcdSurface{};
DISPLAY_BUF g_displayBuffers[OMAPFB_PAGES]{};
std::mutex g_displayBuffersMutex;
std::mutex g_displayShowMutex;
std::atomic<int> frame_buffer_fd{0};

namespace {

constexpr int kColorKey = 0x8401;
// The colour each page is cleared to.
constexpr COLOR kClearColors[OMAPFB_PAGES] = {0x0000, 0x0000, 0x0000, 0x0000};

// Index of the page whose pointer is p, or -1. Caller holds g_displayBuffersMutex.
int page_of(const U32* p) {
  for (int k = 0; k < OMAPFB_PAGES; ++k) {
    if (p != nullptr && g_displayBuffers[k].buf.buffer == p) return k;
  }
  return -1;
}

// Index of the first page on display, or -1. Caller holds g_displayBuffersMutex.
int page_on_display() {
  for (int k = 0; k < OMAPFB_PAGES; ++k) {
    if (g_displayBuffers[k].bufferStatus == BUFFER_IS_ON_DISPLAY) return k;
  }
  return -1;
}

}  // namespace

void DD_LCD_vInit() {
  std::lock_guard<std::mutex> show(g_displayShowMutex);
  {
    std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
    frame_buffer_fd.store(0);
    for (DISPLAY_BUF& b : g_displayBuffers) b = DISPLAY_BUF{};
  }
  if (omapfb_open(&g_lcdSurface) != 0) return;
  if (omapfb_start(&g_lcdSurface) != 0) {
    omapfb_close(&g_lcdSurface);
    return;
  }
  omapfb_set_chromakey(&g_lcdSurface, kColorKey);
  std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
  frame_buffer_fd.store(1);
  for (DISPLAY_BUF& b : g_displayBuffers) {
    b.bufferStatus = BUFFER_IS_IDLE;
    omapfb_getpbuff(&g_lcdSurface, &b.buf);
  }
}

U32* DD_LCD_pu32GetDisplayBuffer() {
  std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
  for (DISPLAY_BUF& b : g_displayBuffers) {
    if (b.bufferStatus == BUFFER_IS_IDLE) {
      b.bufferStatus = BUFFER_IS_ALLOCATED;
      return b.buf.buffer;
    }
  }
  return nullptr;
}

void DD_LCD_vFreeDisplayBuffer(U32* pu32Buffer) {
  std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
  for (DISPLAY_BUF& b : g_displayBuffers) {
    if (pu32Buffer != nullptr && b.buf.buffer == pu32Buffer) b.bufferStatus = BUFFER_IS_IDLE;
  }
}

void DD_LCD_vDisplayScreen(U32* pu32ScreenBuffer) {
  {
    std::lock_guard<std::mutex> show(g_displayShowMutex);
    if (frame_buffer_fd.load() == 1) {
      osal_buf_t toShow{};
      bool pan = false;
      {
        std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
        const int k = page_of(pu32ScreenBuffer);
        if (k >= 0) {
          if (g_displayBuffers[k].bufferStatus != BUFFER_IS_ON_DISPLAY) {
            const int shown = page_on_display();
            if (shown >= 0) g_displayBuffers[shown].bufferStatus = BUFFER_IS_IDLE;
            g_displayBuffers[k].bufferStatus = BUFFER_IS_ON_DISPLAY;
            toShow = g_displayBuffers[k].buf;
            pan = true;
          }
        } else if (pu32ScreenBuffer != nullptr) {
          // A foreign buffer: copied into the page on the screen; no pan, no
          // vertical sync, and not shown at all before the first page was.
          const int shown = page_on_display();
          if (shown >= 0) {
            DD_UTIL_FastMemcpyProxy(g_displayBuffers[shown].buf.buffer, pu32ScreenBuffer,
                                    static_cast<size_t>(g_lcdSurface.s.displaySize));
          }
        }
      }
      // The pan and its vertical-sync wait hold only the show lock.
      if (pan) omapfb_putpbuff(&g_lcdSurface, &toShow);
    }
  }
  // Reap one ended child process that the program started and did not wait for.
  (void)waitpid(-1, nullptr, WNOHANG);
}

U32* DD_LCD_pu32GetFrameBufferPointer() {
  std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
  const int k = page_on_display();
  return k >= 0 ? g_displayBuffers[k].buf.buffer : nullptr;
}

void DD_LCD_vScreenDump(U32* pu32Buffer) {
  std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
  const int k = page_on_display();
  if (k < 0 || pu32Buffer == nullptr) return;
  DD_UTIL_FastMemcpyProxy(pu32Buffer, g_displayBuffers[k].buf.buffer, DD_LCD_SCREEN_BYTES);
}

void DD_LCD_vCLS() {
  U32* first = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
    // Without a device there are no pages to clear.
    if (frame_buffer_fd.load() != 1) return;
    const int pixels = g_lcdSurface.s.displaySize / 2;
    for (int k = 0; k < OMAPFB_PAGES; ++k) {
      COLOR* p = reinterpret_cast<COLOR*>(g_displayBuffers[k].buf.buffer);
      for (int i = 0; i < pixels; ++i) p[i] = kClearColors[k];
    }
    first = g_displayBuffers[0].buf.buffer;
  }
  DD_LCD_vDisplayScreen(first);
}

void DD_LCD_vSetupPins() {}
void DD_LCD_vDisplayPowerOff() {}
void DD_LCD_vDisplayPowerOn() {}
void DD_LCD_vLCDPowerOff() {}
void DD_LCD_vLCDPowerOn() {}
void DD_LCD_vEnable() {}
void DD_LCD_vDisable() {}
void DD_LCD_vDisplayOff() {}
void DD_LCD_vDisplayOn() {}
void DD_LCD_vSetVCom(float /*fDutyCycle*/) {}

void* DD_UTIL_MemcpyProxy(void* dest, const void* src, size_t n, const char* /*szFile*/, int /*lineNo*/) {
  return std::memcpy(dest, src, n);
}

void* DD_UTIL_MemsetProxy(void* s, int c, size_t n, const char* /*szFile*/, int /*lineNo*/) {
  return std::memset(s, c, n);
}

void* DD_UTIL_FastMemcpyProxy(void* dest, const void* src, size_t n) {
  return DD_UTIL_Memcpy(dest, src, static_cast<int>(n));
}

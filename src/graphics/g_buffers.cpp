/*
 * Sets up BITMAP headers with their pixel buffers and releases them again. G_BUFFERS_pCreateBitmap
 * does the set-up for the full-screen creators too, which only fix the size. A pixel buffer made
 * here keeps the address of its block in the word before the first pixel, and
 * G_BUFFERS_vFreeBitmap reads that word back, so a bitmap laid over a caller's buffer must not go
 * there. A header created without a buffer goes back through
 * G_BUFFERS_vFreeFullScreenBitmapHeader, which leaves pBuffer alone.
 */
#include "graphics/g_buffers.h"

#include <cstdint>
#include <cstring>

#include "runtime/h_memory.h"

namespace {

constexpr uintptr_t kWord = sizeof(void*);

// Headers and pixel blocks come from message memory; a request it cannot
// serve in size is fatal there.
void* block_alloc(size_t bytes) { return H_MEMORY_pvMalloc(static_cast<U32>(bytes)); }
void block_free(void* block) { H_MEMORY_vFree(block); }

// Adding 1 and clearing the lowest bit turns 5 into 6 and leaves 6 at 6.
U32 round_even(U32 n) { return (n + 1u) & ~1u; }

}  // namespace

BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pBitmap, const U32* pu32Buffer) {
  if (pBitmap == nullptr) {
    pBitmap = static_cast<BITMAP*>(block_alloc(sizeof(BITMAP)));
    if (pBitmap == nullptr) return nullptr;
  }
  const S32 w = static_cast<S32>(u32Width);
  const S32 h = static_cast<S32>(u32Height);
  pBitmap->pixels_wide = w;
  pBitmap->pixels_high = h;
  pBitmap->pixels_wide_full_screen = w;
  pBitmap->pixels_high_full_screen = h;
  pBitmap->s32ClipLeft = 0;
  pBitmap->s32ClipBottom = 0;
  // Clip bounds are inclusive, so a width of 800 gives a right edge of 799.
  pBitmap->s32ClipRight = w - 1;
  pBitmap->s32ClipTop = h - 1;
  pBitmap->s32ClipLeft_full_screen = 0;
  pBitmap->s32ClipBottom_full_screen = 0;
  pBitmap->s32ClipRight_full_screen = w - 1;
  pBitmap->s32ClipTop_full_screen = h - 1;
  pBitmap->__u32PixelWidthOfBuffer = round_even(u32Width);
  pBitmap->__u32PixelHeightOfBuffer = round_even(u32Height);

  if (pu32Buffer != nullptr) {
    pBitmap->pBuffer = const_cast<U32*>(pu32Buffer);
    return pBitmap;
  }
  const size_t pixelBytes =
      static_cast<size_t>(pBitmap->__u32PixelWidthOfBuffer) * pBitmap->__u32PixelHeightOfBuffer * sizeof(COLOR);
  void* block = block_alloc(pixelBytes + 2 * kWord - 1);
  if (block == nullptr) {
    pBitmap->pBuffer = nullptr;
    return pBitmap;
  }
  const uintptr_t a = reinterpret_cast<uintptr_t>(block);
  // With 8-byte words a block at 1001 puts the pixels at (1001 + 15) rounded down to 1016 and the
  // address word at 1008, still inside the block. The 15 bytes skipped are exactly the extra ones
  // requested, so the last pixel fits as well.
  const uintptr_t pixels = (a + 2 * kWord - 1) & ~(kWord - 1);
  std::memcpy(reinterpret_cast<void*>(pixels - kWord), &block, kWord);
  pBitmap->pBuffer = reinterpret_cast<U32*>(pixels);
  return pBitmap;
}

void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  if (pBitmap->pBuffer != nullptr) {
    void* block = nullptr;
    std::memcpy(&block, reinterpret_cast<U8*>(pBitmap->pBuffer) - kWord, kWord);
    block_free(block);
  }
  block_free(pBitmap);
}

BITMAP* G_BUFFERS_pCreateFullScreenBitmap() {
  return G_BUFFERS_pCreateBitmap(SCREEN_PIXELS_WIDE, SCREEN_PIXELS_HIGH, nullptr, nullptr);
}

void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap) { G_BUFFERS_vFreeBitmap(pBitmap); }

BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader() {
  BITMAP* p = static_cast<BITMAP*>(block_alloc(sizeof(BITMAP)));
  if (p == nullptr) return nullptr;
  // Set up for 800 x 480 around a stand-in buffer, then left without one.
  static const U32 kNoBuffer = 0;
  // A non-null buffer argument keeps the call from allocating pixels; the address is dropped
  // straight afterwards.
  G_BUFFERS_pCreateBitmap(SCREEN_PIXELS_WIDE, SCREEN_PIXELS_HIGH, p, &kNoBuffer);
  p->pBuffer = nullptr;
  return p;
}

void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap) { block_free(pBitmap); }

// Creation and release of bitmaps and their pixel buffers.
//
// Headers and buffers made here are blocks of message memory
// (runtime/h_memory.h). A buffer is one block of
//   width x height x 2 + 2 x sizeof(void*) - 1
// bytes (buffer dimensions, rounded up to even). The pixels begin at the
// block address plus 2 x sizeof(void*) - 1, rounded down to a multiple of
// sizeof(void*), and the pointer-sized word just before the first pixel holds
// the block address, which the release frees. (On the 32-bit target this is
// the +7 bytes, 4-byte alignment and 32-bit address word of the unit; the
// 64-bit host keeps the same shape with pointer-sized words.)
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// Sets up a bitmap of the given size in pBitmap (or in a new header when
// pBitmap is nullptr) and returns the header. Both clip rectangles cover the
// whole bitmap; the buffer dimensions are the size rounded up to even. With
// pu32Buffer the bitmap uses that buffer (it stays the caller's); without, a
// buffer is made here, and pBuffer is nullptr when no block was obtained.
BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pBitmap, const U32* pu32Buffer);
// Frees the buffer block (when pBuffer is set), then the header. Only for
// bitmaps whose header and buffer both came from G_BUFFERS_pCreateBitmap.
void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap);
// A new header and buffer for 800 x 480.
BITMAP* G_BUFFERS_pCreateFullScreenBitmap();
void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap);
// A new 800 x 480 header without a buffer; the caller sets pBuffer,
// normally to a display page.
BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader();
void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap);

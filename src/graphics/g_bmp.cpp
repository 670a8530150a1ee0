/*
 * Fills a whole pixel buffer and copies blocks between bitmaps. The fill and the band copy work on
 * buffer rows directly; the other two copies deal with logical coordinates, one by translating
 * each row through G_PIXEL_s32Row and moving it whole, the other by handing single pixels to
 * G_PIXEL_vPut.
 */
#include "graphics/g_bmp.h"

#include <cstring>

#include "graphics/g_drawlog.h"
#include "graphics/g_pixel.h"
#include "graphics/span/g_span.h"
#include "runtime/dd_util.h"

void G_BMP_vSet(const BITMAP* pDest, const COLOR color) {
  const U32 pixels = pDest->__u32PixelWidthOfBuffer * pDest->__u32PixelHeightOfBuffer;
  if (DRAW_LOG_bOn() != FALSE) {
    BITMAP whole = *pDest;  // the whole buffer, whatever the clip
    whole.s32ClipLeft = 0;
    whole.s32ClipBottom = 0;
    whole.s32ClipRight = whole.pixels_wide - 1;
    whole.s32ClipTop = whole.pixels_high - 1;
    G_DRAWLOG_vFill(&whole, 0, 0, whole.pixels_wide - 1, whole.pixels_high - 1);
  }
  G_SPAN_vFill(reinterpret_cast<COLOR*>(pDest->pBuffer), pixels, color);
}

void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource, PIXEL pixDestination,
                       U32 u32Length) {
  // Columns and length are not checked here, and the source's height alone sets the row count, so
  // both bands must fit their rows and the destination needs at least as many rows.
  const size_t bytes = static_cast<size_t>(u32Length) * sizeof(COLOR);
  for (S32 r = 0; r < pbitmapSource->pixels_high_full_screen; ++r) {
    // Within one bitmap the two bands may overlap (the sonar view moves its
    // picture by one column): a copy that allows overlap.
    std::memmove(G_PIXEL_pcolRow(pbitmapDestination, r) + pixDestination, G_PIXEL_pcolRow(pbitmapSource, r) + pixSource,
                 bytes);
  }
}

void G_BMP_vPlaceLogicalOnLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest, const BITMAP* pSrcBitmap,
                                  const POINT* pLogicalSrc, U32 u32Width, U32 u32Height) {
  const size_t bytes = static_cast<size_t>(u32Width) * sizeof(COLOR);
  for (U32 k = 0; k < u32Height; ++k) {
    // Height 3 gives offsets 2, 1, 0, and both bitmaps translate the same offset, so the picture
    // stays upright.
    const PIXEL offset = static_cast<PIXEL>(u32Height - 1 - k);
    const COLOR* src =
        G_PIXEL_pcolRow(pSrcBitmap, G_PIXEL_s32Row(pSrcBitmap, pLogicalSrc->y + offset)) + pLogicalSrc->x;
    COLOR* dst = G_PIXEL_pcolRow(pDestBitmap, G_PIXEL_s32Row(pDestBitmap, pLogicalDest->y + offset)) + pLogicalDest->x;
    DD_UTIL_Memcpy(dst, src, static_cast<int>(bytes));
  }
}

void G_BMP_vCopyPhysicalToLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest, const BITMAP* pSrcBitmap,
                                  const POINT* pSrc, U32 u32Width, U32 u32Height, const COLOR colorTransparency) {
  // With the no-transparency value the comparison is switched off, so source pixels of that very
  // value are copied too.
  const bool keyed = colorTransparency != G_BMP_NO_TRANSPARENCY;
  for (U32 j = 0; j < u32Height; ++j) {
    // Physical rows count downwards and logical rows upwards: with height 3 and pSrc->y 10, row 12
    // goes to the lowest logical row and row 10 to the highest.
    const COLOR* src = G_PIXEL_pcolRow(pSrcBitmap, pSrc->y + static_cast<S32>(u32Height - 1 - j)) + pSrc->x;
    const PIXEL y = pLogicalDest->y + static_cast<PIXEL>(j);
    for (U32 i = 0; i < u32Width; ++i) {
      if (keyed && src[i] == colorTransparency) continue;
      G_PIXEL_vPut(pDestBitmap, pLogicalDest->x + static_cast<PIXEL>(i), y, src[i]);
    }
  }
}

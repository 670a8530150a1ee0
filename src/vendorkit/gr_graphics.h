// The kit's raster drawing into an RGB565 bitmap: the graphics context, its
// colour, pen, patterns and bitmaps, and the rotation context.
//
// Coordinates are pixels with y up: (0, 0) is the bitmap's bottom-left pixel.
// Colours are kit colour indexes into the palette handed over at set-up
// (gr_SetColorPalette), or, with bit 31 set, a direct RGB565 value in the low
// 16 bits. Every call returns VENDOR_OK or an error whose top four bits are 0;
// drawing outside the clip area is cut, never an error.
#pragma once

#include "runtime/types.h"
#include "vendorkit/vendor_kit.h"
#include "vendorkit/vendor_kit_geometry.h"

// Results beside VENDOR_OK and VENDOR_ERR_ARGUMENT (vendor_kit.h) and
// VENDOR_ERR_UNAVAILABLE (vendorkit_hooks.h).
inline constexpr ERRORCODE VENDOR_ERR_OVERFLOW = 0x00000003u;  // more than the memory given holds
inline constexpr ERRORCODE VENDOR_ERR_FORMAT = 0x00000004u;    // a chart file breaks its format
inline constexpr ERRORCODE VENDOR_ERR_NO_MAP = 0x00000005u;    // the context has no map (or zoom)
inline constexpr ERRORCODE VENDOR_ERR_NOT_FOUND = 0x00000006u; // no such language, text or map
// Stopped by the caller's checkpoint or cancel test (the chart code's own stop code).
inline constexpr ERRORCODE VENDOR_STOPPED = 0x00008100u;
// Not an error: nothing more to walk (no further layer or feature).
inline constexpr ERRORCODE VENDOR_END = 0x10000001u;

inline constexpr U32 GR_DIRECT_COLOR = 0x80000000u;
// The palette's length: entries 148 to 255 of the colour table.
inline constexpr U32 GR_PALETTE_ENTRIES = 108;
// Line pattern 49: short dashes.
inline constexpr U32 GR_PATTERN_DASHED = 49;
// Largest pen (pixel size) the kit draws.
inline constexpr SINT GR_MAX_PIXEL_SIZE = 16;

struct GR_CONTEXT {
  COLOR* pixels = nullptr;  // row 0 is the top row of the bitmap
  SINT width = 0;
  SINT height = 0;
  // Clip area, inclusive, y up.
  SINT clipLeft = 0, clipBottom = 0, clipRight = -1, clipTop = -1;
  U32 color = 0;     // as set
  COLOR rgb = 0;     // what the colour draws
  SINT penX = 0, penY = 0;
  SINT tool = 0;       // 0: one-pixel pen; 1: the pen of the pixel size
  SINT pixelSize = 1;
  U32 patternType = 0;
  U32 patternIndex = 0;
  BOOLEAN patternOn = FALSE;
  U32 patternPhase = 0;  // steps drawn since the pattern was reset
  SINT zoomX = 1, zoomY = 1;
  SINT direction = 0;
  U32 transpValue = 0, transpMask = 0xF;  // a bitmap pixel v is left out when (v & mask) == value
};

ERRORCODE gr_InitGC(GR_CONTEXT* gc, SINT width, SINT height, COLOR* pixels);
// Drawing is cut to width x height pixels from (left, bottom), within the bitmap.
ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT left, SINT bottom, SINT width, SINT height);
ERRORCODE gr_SetColor(GR_CONTEXT* gc, U32 color);
// The RGB565 value a colour draws, VENDOR_ERR_ARGUMENT for an index beyond
// the palette or with no palette.
ERRORCODE gr_ResolveColor(U32 color, COLOR* rgb);
ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, SINT tool);
ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size);
ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, U32 type);
ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, U32 index);
ERRORCODE gr_ResetPattern(GR_CONTEXT* gc);
ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, U32 on);
// Moves the pen; draws nothing.
ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y);
// Draws from the pen to (x, y), both ends included; the pen follows.
ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, SINT zoomX, SINT zoomY);
ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, SINT direction);
ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, U32 value, U32 mask);
// Prints bitmap `type` with its bottom-left pixel at the pen, at the bitmap
// zoom; pixel values are kit colour indexes. VENDOR_ERR_ARGUMENT for a bitmap
// that was never installed.
ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, U32 type, U32 flags);

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* rc);
// Sets the rotation in degrees: cosine and sine times 1024, rounded.
ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* rc, double degrees);

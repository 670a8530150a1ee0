// The drawing surface of the unit: an RGB565 pixel buffer with a clip
// rectangle and the y axis pointing up.
//
// The type sits at the bottom of the house because two layers share it: the
// graphics library draws into bitmaps, and the display facade of the board
// shows a bitmap whose buffer is a display page. The operations on bitmaps
// are the graphics library's (graphics/g_buffers.h, g_pixel.h, g_bmp.h).
#pragma once

#include "runtime/types.h"

// Two coordinate systems address a bitmap:
//  - logical (x, y): x counts columns from the left, y counts rows from the
//    bottom; every clipped operation uses them. Logical (x, y) is buffer row
//    pixels_high_full_screen - 1 - y.
//  - physical (x, row): row counted from the top of the buffer; the direct
//    pixel calls and the block copies use them, with no clip.
// All four clip bounds are inclusive; top is the largest y.
typedef struct tag_BITMAP {
  U32* pBuffer;  // first pixel; rows of __u32PixelWidthOfBuffer COLORs, top row first
  S32 pixels_wide;
  S32 pixels_high;
  PIXEL s32ClipLeft;
  PIXEL s32ClipTop;
  PIXEL s32ClipRight;
  PIXEL s32ClipBottom;
  S32 pixels_wide_full_screen;  // the picture held by the buffer
  S32 pixels_high_full_screen;  // fixes the logical row mapping
  // Second clip rectangle, used by the patterned line. A pane cut out of a
  // bitmap copies the header and sets both rectangles.
  PIXEL s32ClipLeft_full_screen;
  PIXEL s32ClipTop_full_screen;
  PIXEL s32ClipRight_full_screen;
  PIXEL s32ClipBottom_full_screen;
  U32 __u32PixelWidthOfBuffer;   // row stride in pixels; always even
  U32 __u32PixelHeightOfBuffer;  // rows in the buffer; always even
} BITMAP;

// The screen of the unit.
inline constexpr S32 SCREEN_PIXELS_WIDE = 800;
inline constexpr S32 SCREEN_PIXELS_HIGH = 480;

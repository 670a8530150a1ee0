// Writes an RGB565 picture as a PNG file (8-bit RGB, no interlace).
#pragma once

#include "runtime/types.h"

// Writes nWidth x nHeight pixels, rows u32StrideBytes apart, top row first,
// to pcPath. Each 5- or 6-bit channel is widened to 8 bits by repeating its
// top bits (0x1F -> 0xFF, 0x10 -> 0x84). The file is written beside the
// target under a name of its own and renamed over it, so a reader never
// sees half a picture and writers of one file at once each succeed.
// FALSE (and a log line) when the file cannot be written.
BOOLEAN PNG_bWriteRgb565(const char* pcPath, const COLOR* pcolPixels, U32 u32Width, U32 u32Height, U32 u32StrideBytes);

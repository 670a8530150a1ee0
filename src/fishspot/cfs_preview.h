// The lake's preview picture on screen: the engine's RGBA buffer (read from
// "preview.bmp" by CFishSearch::bLoadBmpFile) drawn at a corner or centred in
// a 150 x 150 box.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// The side of the box a small preview is centred in.
inline constexpr S32 CFS_PREVIEW_BOX = 150;

// Draws the preview with its lower-left corner at `pt`, or, when both sides
// are CFS_PREVIEW_BOX or less, centred in the box whose lower-left corner is
// `pt`. The last picture read is drawn (nothing before the first).
extern "C" void Cfs_vRenderPreview(BITMAP* pBitmap, POINT pt);

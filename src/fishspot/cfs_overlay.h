// The search result drawn into a chart image: close in (scale level 12 or
// finer) every marked cell as a solid magenta square, further out one
// fishing-spot icon for each screen box of about 32 pixels holding a marked
// cell. Positions go from UTM to degrees, to Mercator metres, to pixels with
// the chart's rotation.
#pragma once

#include "chart/nav_view_info.h"
#include "graphics/g_image32.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

// Squares above this many pixels on a cell are not drawn.
inline constexpr int CFS_MAX_CELL_PIXELS = 99;
// The square of a cell of v pixels is this many times v pixels on a side.
inline constexpr int CFS_SQUARE_SCALE = 4;
// The square's pixels: as large as the largest square, so no square reads past them.
inline constexpr int CFS_SQUARE_SIDE = CFS_SQUARE_SCALE * CFS_MAX_CELL_PIXELS;
// Above this scale level icons are drawn instead of squares.
inline constexpr S32 CFS_SQUARE_MAX_SCALE = 12;
// The icon boxes' side in pixels.
inline constexpr int CFS_ICON_BOX_PIXELS = 32;
// Half the world in Mercator metres, and the whole of it.
inline constexpr S32 CFS_HALF_WORLD_MM = 20038300;
inline constexpr S32 CFS_WORLD_MM = 40076600;

// Opaque magenta RGBA records (R 255, G 0, B 255, A 255), rows from the bottom.
extern U8 pRedSquare[CFS_SQUARE_SIDE * CFS_SQUARE_SIDE * 4];
// The cell square: pRedSquare, width and height set per drawing.
extern IMAGE32 sTestCfs;

extern "C" {

// Draws the loaded lake's search result into pBitmap, a chart image centred on
// (ChartRelativeCenterXMM, ChartRelativeCenterYMM) whose extents are the other
// four (Mercator metres). 1 when the lake lies in the extents (drawn, or
// nothing to draw at this scale) with *ps32SequenceNo set to the result's
// sequence number; 0, the number left alone, when nothing was drawn: no
// finished search with a result, a lake outside the extents, a lake without a
// UTM zone.
int T_Cfs_vRenderCfsOverlay(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, int ChartRelativeCenterXMM,
                            int ChartRelativeCenterYMM, int ChartLeftXMM, int ChartBottomYMM, int ChartRightXMM,
                            int ChartTopYMM, int* ps32SequenceNo);

}  // extern "C"

// A point in metres relative to the view centre to pixels, in place: scaled
// down 16 times first when nPixelsPerMMM (12.20 fixed point) exceeds 65536,
// rotated when a context is given, then rounded half up and moved by the offset.
void U_NAV_vConvertMMToPixelCfsRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, S32 nPixelsPerMMM,
                                        int offsetX, int offsetY);

// Draws an uncoded RGBA image turned by dRotateAngle radians about its point
// pptRotateCenter, which lands on pptAnchor, with bilinear sampling in 16.16
// and 8-bit fixed point; writes go through the clip rectangle.
void G_IMAGE32_vPutRotatedCfs(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle);

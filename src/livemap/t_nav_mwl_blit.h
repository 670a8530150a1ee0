// The live-map pictures on a chart pane (view thread): Mercator metres to
// image pixels, the depth colour lookups, the rotated palette blits of the
// depth and bottom-type pictures, the depth labels and the colour bar.
//
// t_nav_mwl_blit.cpp: conversions, lookups and the depth blits.
// t_nav_mwl_blit_bt.cpp: the bottom-type blit.
// t_nav_mwl_label.cpp: the depth labels and the colour bar.
#pragma once

#include "chart/nav_view_info.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

// ---- Mercator metres to image pixels ----
// pPoint holds Mercator metres relative to the image centre; it becomes image
// pixels (offset added), rounding halves up. nPixelsPerMMM is pixels per 2^20
// metres; above 65536 the point is scaled by 16 first so nothing overflows.
void U_NAV_vConvertMMToPixelMWL(POINT* pPoint, S32 nPixelsPerMMM, int offsetX, int offsetY);
// The same with the chart rotation applied (no rotation for a null context).
void U_NAV_vConvertMMToPixelMWLRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, S32 nPixelsPerMMM,
                                        int offsetX, int offsetY);

// ---- Depth colour lookups (shared by both panes; rebuilt before each depth blit) ----
extern U16 s_MapWeaverNeonLookup[MWL_PALETTE_SIZE];  // RGB565 of each entry
extern U8 s_MapWeaverNeonLookupRed[MWL_PALETTE_SIZE];  // premultiplied by the entry's alpha
extern U8 s_MapWeaverNeonLookupGreen[MWL_PALETTE_SIZE];
extern U8 s_MapWeaverNeonLookupBlue[MWL_PALETTE_SIZE];
extern U16 s_u16MapWeaverTransparency;  // global opacity 0..256 (from entry 0's alpha)
// Builds the lookups from a colour table of s32ValidColorNum entries (32 when
// that is outside 1..32).
void T_NAV_vUpdateMWLNeonColorPaletteVector(Union_CLR* pMWLPalette, int s32ValidColorNum);

// ---- Blits ----
// The angle is in radians, positive turns the picture counter-clockwise on
// the y-up image. The clip values give the pane's part of the image.
//
// The depth picture (one palette index a pixel, already at screen scale):
// the picture point (dScrCenterPixX, dScrCenterPixY) lands on the pane centre;
// bilinear when rotated, nearest otherwise.
void vPutRotatedMWL_V2(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                       int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight,
                       MWL_OVERLAY* pMwlOverlay);
// The bottom-type picture (one code a grid cell), rotated and scaled by the
// record's dScale (grid cells per pixel); codes interpolated when a cell
// covers more than one pixel.
void vPutRotatedBT(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                   int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight, BT_OVERLAY* pBtOverlay);
// The same two blits keeping their samples in pMemo (t_nav_mwl_blit_internal.h)
// for the next frame: a call whose picture, view and colours are those the
// memo was filled from only blends the kept samples onto the pane again.
// The picture's content is named by its stamp's generation, which its writer
// changes at every write; after a write of a known rectangle over the kept
// generation only the runs that read the rectangle are sampled again. The
// result is pixel for pixel that of the calls above.
struct MWL_BLIT_MEMO;
void vPutRotatedMWL_V2Kept(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                           int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight,
                           MWL_OVERLAY* pMwlOverlay, const MWL_PICTURE_STAMP& stamp, MWL_BLIT_MEMO* pMemo);
void vPutRotatedBTKept(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                       int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight,
                       BT_OVERLAY* pBtOverlay, const MWL_PICTURE_STAMP& stamp, MWL_BLIT_MEMO* pMemo);
// The older depth blit: the picture placed at pptAnchor and turned about the
// picture point pptRotateCenter; transparent index from the map generator.
void vPutRotatedMWL(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor, const POINT* pptRotateCenter,
                    double dRotateAngle, int s32ScreenClipXLeft, int s32ScreenClipYBottom, int s32ScreenClipWidth,
                    int s32ScreenClipHeight);

// ---- Depth labels and colour bar ----
// The depth numbers of the pane's contour labels, written into pBitmap
// (the pane's chart image copy); dScale is pixels per grid cell.
void T_NAV_vRenderMWLLabel(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, MWL_OVERLAY* pMwlOverlay, int ChartRelativeCenterX,
                           int ChartRelativeCenterY, int s32ScreenClipXLeft, int s32ScreenClipYBottom,
                           int s32ScreenClipWidth, int s32ScreenClipHeight, double dScale);
// The legend of the pane's overlay in its lower-right corner of pNVI->pBitmap.
void T_NAV_vRenderMWLColorBar(NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane);

// The colour bar images (generated from the palettes they show).
extern const ICON* const g_MWL_Hardness_Palette[6];
extern const ICON* const g_MWL_Vegetaion_Palette[7];
// The image the bar shows: bar mode 1 depth (by depth palette value), 2
// bottom type (bBTKind 1 hardness, else vegetation, by its palette value).
// NULL where a palette value has no image (hardness outside 1..6,
// vegetation outside 1..7).
const ICON* T_NAV_pMWLColorBarImage(U32 u32Mode, U32 u32DepthPalette, U32 u32BTType, U32 u32BHPalette,
                                    U32 u32VegPalette);
// The base line of the bar and how far left of the usual X0 it moves (the
// placement table): view priority, pane and north-up indicator.
struct MWL_COLORBAR_PLACE {
  S32 s32BaseY;
  S32 s32ShiftLeft;
};
MWL_COLORBAR_PLACE T_NAV_sMWLColorBarPlace(U32 u32ViewPriority, BOOLEAN bRightPane, BOOLEAN bNorthUp);

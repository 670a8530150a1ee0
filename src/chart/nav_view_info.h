// NAV_VIEW_INFO: the description of one chart view, handed to every chart
// overlay (navigation overlay, live map, fishing spots) and filled by the
// chart pane, the chart task's render and the perspective views.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/vendor_kit_geometry.h"

typedef struct tag_NAV_VIEW_INFO {
  BITMAP* pBitmap;           // the picture the view is drawn into
  GR_CONTEXT GrContext;      // the kit's raster context over pBitmap
  POINT ptBoatMM;            // boat position, Mercator metres
  float fBoatHeading;        // boat heading, degrees
  POINT ptCenterMM;          // the point the view is centred on
  POINT CenterOffset;        // the pixel where ptCenterMM is drawn
  POINT ptOffsetCenterMM;    // ptCenterMM moved by the user's map offset
  POINT ptCenterRel;         // pixel of ptOffsetCenterMM in the chart image or map view
  float fHeading;            // the heading shown (boat or cursor)
  S32 nChartRotation;        // whole degrees 0 to 359
  GP_ROTCONTEXT RotContext;  // the kit's rotation for nChartRotation
  S32 nWindowWidth;          // pane width, pixels
  S32 nWindowHeight;         // pane (bitmap) height, pixels
  S32 nChartScale;           // scale step, 8 (finest) to 25
  S32 nPixelsPerMMM;         // pixels per 2^20 Mercator metres
  // ---- Perspective views ----
  S32 nEyeOffsetMM;          // eye offset E, Mercator metres
  S32 nHorizonMM;            // four eye offsets
  POINT ptDataOrigin;        // origin of the 3-D dataset
  S32 nNumTiles;             // visible 3-D tiles
  S32 nClipBottom;           // distance ahead of the bottom screen row
  S32 nClipLeftBottom;       // x at the bottom row, left and right
  S32 nClipRightBottom;
  S32 nClipLeftHorizon;      // x at the horizon row, left and right
  S32 nClipRightHorizon;
  U32 u32VerticalExaggeration;
  BOOLEAN bDirarovaRender;   // TRUE in the 3-D overlay, FALSE for the highway view
  // ----
  BOOLEAN bCursorActive;     // the view follows the cursor
  BOOLEAN bOldEyes;          // the enlarged chart: vendor distances doubled
} NAV_VIEW_INFO;

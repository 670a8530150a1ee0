// The zoom view, the 2D pane of the chart-plus-2D splits and the panes
// beside the ice flasher (view task).
#pragma once

#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// Columns of the zoom view for an unzoomed width c and a strip width w.
struct ZOOM_LAYOUT {
  S32 s32Unzoomed;       // c (0 in the flasher's zoom pane)
  S32 s32Strip;          // w
  S32 s32U;              // the unzoomed part with its strip: c + w - 3 (c without a strip)
  S32 s32ZoomRight;      // the zoom history's last column, 796 - U - w
  S32 s32UnzoomedLeft;   // 800 - U
  S32 s32UnzoomedRight;  // 799 - w
  S32 s32LabelRight;     // the zoom window's label edge, 799 - U - (w + 1 with a strip)
};
ZOOM_LAYOUT T_N_HISTORY_sZoomLayout(LAYER_ID layer, U32 u32UnZoomedWidth, U32 u32StripWidth);

// The zoomed band on the unzoomed picture, rows from the bottom (y up).
struct ZOOM_BOX {
  S32 s32Y;
  S32 s32Height;
  BOOLEAN bShown;  // the band starts above the main lower edge and has rows on the picture
};
ZOOM_BOX T_N_HISTORY_sZoomBox(U32 u32MainUpperDigits, U32 u32MainLowerDigits, U32 u32ZoomUpperDigits,
                              U32 u32ZoomLowerDigits);

// The bottom-lock bracket: lower edge Yb, upper edge Yt and the bottom's row
// Ym, in signed rows (they may lie off the picture when the bottom is
// outside the main range).
struct ZOOM_BRACKET {
  S32 s32Yb;
  S32 s32Yt;
  S32 s32Ym;
  BOOLEAN bVisible;  // some of the band lies on rows 0..479
};
ZOOM_BRACKET T_N_HISTORY_sZoomBracket(U32 u32MainUpperSample, U32 u32MainLowerSample, U32 u32Bottom, U32 u32Above,
                                      U32 u32Below);

// The downrigger items of a chart-plus-2D view (weight marker when
// bWeight, else probe); 0 for the views without downrigger marks.
FOURCHARID T_N_HISTORY_u32SplitDromelItem(LAYER_ID view, BOOLEAN bWeight);

// Layer functions.
void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawZoomSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The zoom factor icons of the flasher's zoom pane (Ice_Flasher_Zoom_Icon_2x,
// _4x, _6x, _8x by "SSZL"; levels beyond 3 show the 8x icon).
const ICON* T_N_HISTORY_pZoomIcon(U32 u32ZoomLevel);

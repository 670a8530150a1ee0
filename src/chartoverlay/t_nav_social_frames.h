// Two small pieces of the chart overlay: the frames of the live map's shared
// tiles for the area in view, and the preview of the screen snapshot taken at
// the waypoint under the cursor (its 200 x 120 thumbnail in a framed box
// beside the waypoint, a layer of its own that the view task draws).
//
// The preview's state is guarded by RES_NAV_DATA: the overlay writes it, the
// preview layer reads it, both in the view task's thread.
#pragma once

#include "chart/nav_view_info.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_capture.h"
#include "ui/u_view.h"

// The kit colour index of the tile frames.
inline constexpr U32 T_NAV_SOCIAL_FRAME_COLOR = 9;
// Flag bits of a shared tile.
inline constexpr U32 T_NAV_TILE_LAST = 1u << 0;
inline constexpr U32 T_NAV_TILE_DRAW = 1u << 1;
inline constexpr U32 T_NAV_TILE_LEFT_EDGE = 1u << 2;
inline constexpr U32 T_NAV_TILE_TOP_EDGE = 1u << 3;
// The preview box: outer size, and the thumbnail's place in it.
inline constexpr S32 T_NAV_PREVIEW_BOX_WIDTH = 214;
inline constexpr S32 T_NAV_PREVIEW_BOX_HEIGHT = 134;
inline constexpr S32 T_NAV_PREVIEW_IMAGE_WIDTH = 200;
inline constexpr S32 T_NAV_PREVIEW_IMAGE_HEIGHT = 120;
inline constexpr S32 T_NAV_PREVIEW_IMAGE_INSET = 7;
// Colour table entries of the preview: the frame and the connector.
inline constexpr U32 T_NAV_PREVIEW_FRAME_ENTRY = 128;
inline constexpr U32 T_NAV_PREVIEW_RIM_ENTRY = 131;

// The preview's view values: those of the pane that last drew the cursor.
extern NAV_VIEW_INFO s_SnapshotNVI;
// The loaded thumbnail of the snapshot under the cursor, or null.
extern THUMBNAIL_HEADER_TYPE* s_pSnapshotThumbnailPreview;

// The shared-tile frames of the main pane's setting ("SACE", bLeftPane TRUE)
// or the right pane's ("SARE"). Nothing unless the setting is on and the live
// map shows frames at this scale. Called with RES_NAV_DATA held.
void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane);

// The draw function of SNAPSHOT_THUMBNAIL_LAYER: the framed thumbnail next to
// the snapshot's waypoint, placed with s_SnapshotNVI, and a connector line to
// the waypoint. Nothing when no preview is loaded. psWindowSpec is not used.
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// ---- The overlay's hand-over (its last step, in the pane that shows the cursor) ----
// Brings the preview in line with the navigation task's cursor: loads the
// thumbnail of the snapshot the cursor rests on when it changed, drops it
// when there is none (or it cannot be shown). TRUE when a preview is loaded.
BOOLEAN T_NAV_bRefreshSnapshotPreview();
// Copies the pane's rotation, centre offset, centre, scale and kit context
// into s_SnapshotNVI (and clears its bOldEyes).
void T_NAV_vCopySnapshotNVI(const NAV_VIEW_INFO* pNVI);
// The whole hand-over: when a preview is loaded, refresh s_SnapshotNVI from
// the pane and register the preview layer in the current view if the
// navigation task's registration is pending (once per cursor waypoint).
void T_NAV_vHandOverSnapshotPreview(NAV_VIEW_INFO* pNVI);

// Tests: the preview as if loaded from a thumbnail (null: none), the name it
// was loaded from forgotten; and everything back to its start.
void T_NAV_vSetSnapshotPreviewForTests(const THUMBNAIL_DATA_FILE* pThumbnail);
void T_NAV_vResetSnapshotPreviewForTests();

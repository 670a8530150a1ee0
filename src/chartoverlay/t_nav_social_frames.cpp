#include "chartoverlay/t_nav_social_frames.h"

#include <algorithm>
#include <cstring>

#include "assets/images.h"
#include "card/t_mmc_snapshot.h"
#include "chart/chart_types.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "nav/t_nav_keys.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_file.h"
#include "vendorkit/gr_graphics.h"

NAV_VIEW_INFO s_SnapshotNVI{};
THUMBNAIL_HEADER_TYPE* s_pSnapshotThumbnailPreview = nullptr;

namespace {

// The preview's view in which the box sits to the upper right of the
// waypoint (the chart beside the sonar and its instruments).
constexpr LAYER_ID kSocialPreviewUpperRightView = CHART_PLUS_SI_VIEW_PRIORITY;
// Half the preview box: how far it reaches each side of its anchor.
constexpr S32 kSocialPreviewHalfWidth = T_NAV_PREVIEW_BOX_WIDTH / 2;

// The loaded thumbnail and the snapshot name it came from (guarded by
// RES_NAV_DATA).
THUMBNAIL_HEADER_TYPE s_SocialPreviewRecord{};
THUMBNAIL_DATA_FILE s_SocialPreviewData{};
char s_acSocialPreviewName[U_FILE_NAME_SIZE] = {};

S64 social_wrap_x(S64 dx) {
  if (dx > MERCATOR_HALF_TURN) dx -= MERCATOR_FULL_TURN;
  if (dx < -MERCATOR_HALF_TURN) dx += MERCATOR_FULL_TURN;
  return dx;
}

// A Mercator point as a pane pixel of the view.
POINT social_pixel(POINT mm, const NAV_VIEW_INFO& view) {
  POINT p{static_cast<S32>(social_wrap_x(S64{mm.x} - view.ptCenterMM.x)),
          static_cast<S32>(S64{mm.y} - view.ptCenterMM.y)};
  U_NAV_vConvertMMToPixel(&p, &view.RotContext, view.CenterOffset, view.nPixelsPerMMM);
  return p;
}

POINT social_corner(double lat, double lon, const NAV_VIEW_INFO& view) {
  const POSITION pos{lat, lon};
  POINT mm{};
  nv_DegrToMeter(&pos, &mm);
  return social_pixel(mm, view);
}

// The pane's frame setting: SACE for the main pane, SARE for the right one.
bool social_frames_on(BOOLEAN bLeftPane) {
  U32 on = 0;
  const FOURCHARID item = bLeftPane != FALSE ? FOURCC("SACE") : FOURCC("SARE");
  return H_DATABASE_bFetchU32(item, &on, nullptr, nullptr) != FALSE && on != 0;
}

COLOR social_entry(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }

void social_box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
  const POINT at{x, y};
  G_BOX_vDrawFilled(b, social_entry(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// The thumbnail, row 0 lowest, with its lower-left corner at logical (x, y):
// straight into the buffer, skipping what falls outside it.
void social_copy_thumbnail(BITMAP* b, const THUMBNAIL_DATA_FILE& t, S32 x, S32 y) {
  if (b->pBuffer == nullptr) return;
  auto* pixels = reinterpret_cast<COLOR*>(b->pBuffer);
  const S64 stride = b->__u32PixelWidthOfBuffer;
  const S64 columns = std::min<S64>(b->pixels_wide_full_screen, stride);
  const S64 rows = std::min<S64>(b->pixels_high_full_screen, b->__u32PixelHeightOfBuffer);
  for (S32 i = 0; i < T_NAV_PREVIEW_IMAGE_HEIGHT; ++i) {
    const S64 row = S64{b->pixels_high_full_screen} - y - i - 1;
    if (row < 0 || row >= rows) continue;
    for (S32 c = 0; c < T_NAV_PREVIEW_IMAGE_WIDTH; ++c) {
      const S64 col = S64{x} + c;
      if (col < 0 || col >= columns) continue;
      pixels[row * stride + col] = t.ImageData[static_cast<size_t>(i * T_NAV_PREVIEW_IMAGE_WIDTH + c)];
    }
  }
}

}  // namespace

void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  if (!social_frames_on(bLeftPane)) return;
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  if (hooks.U_SOCIALDATAMNG_bDisplayChartTiles(pNVI->nPixelsPerMMM) == FALSE) return;

  // The area in view: the centre plus and minus half the larger side.
  const S64 side = std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high);
  const S64 half = ((side << 20) / pNVI->nPixelsPerMMM) / 2;
  // Held within the world's Mercator bounds, where degrees exist.
  auto within = [](S64 v, S64 limit) { return static_cast<S32>(std::clamp(v, -limit, limit)); };
  const POINT lowerLeftMM{within(S64{pNVI->ptCenterMM.x} - half, MERCATOR_HALF_TURN),
                          within(S64{pNVI->ptCenterMM.y} - half, MERCATOR_Y_LIMIT)};
  const POINT upperRightMM{within(S64{pNVI->ptCenterMM.x} + half, MERCATOR_HALF_TURN),
                           within(S64{pNVI->ptCenterMM.y} + half, MERCATOR_Y_LIMIT)};
  POSITION lowerLeft{};
  POSITION upperRight{};
  nv_MeterToDegr(&lowerLeftMM, &lowerLeft);
  nv_MeterToDegr(&upperRightMM, &upperRight);
  const S32 count =
      hooks.U_SOCIALDATAMNG_s32EnumerateChartTiles(lowerLeft.lat, upperRight.lat, lowerLeft.lon, upperRight.lon);
  if (count <= 0) return;

  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetDrawingTool(gc, 0);
  gr_SetPixelSize(gc, 1);
  gr_SetColor(gc, T_NAV_SOCIAL_FRAME_COLOR);
  U32 flags = 0;
  // The store marks its last tile; a store that never does still ends after
  // the count it reported.
  S32 fetched = 0;
  do {
    ++fetched;
    double latMin = 0.0, latMax = 0.0, lonMin = 0.0, lonMax = 0.0;
    flags = hooks.U_SOCIALDATAMNG_u32GetNextChartTile(&latMin, &latMax, &lonMin, &lonMax);
    if ((flags & T_NAV_TILE_DRAW) == 0) continue;
    const POINT tl = social_corner(latMax, lonMin, *pNVI);
    const POINT tr = social_corner(latMax, lonMax, *pNVI);
    const POINT br = social_corner(latMin, lonMax, *pNVI);
    const POINT bl = social_corner(latMin, lonMin, *pNVI);
    // A tile draws its left and top edges only when asked: its neighbour
    // to the left or above has drawn them as its right or bottom edge.
    if ((flags & T_NAV_TILE_TOP_EDGE) != 0) {
      gr_SetAbsPenPos(gc, tl.x, tl.y);
      gr_DrawAbsLine(gc, tr.x, tr.y);
    } else {
      gr_SetAbsPenPos(gc, tr.x, tr.y);
    }
    gr_DrawAbsLine(gc, br.x, br.y);
    gr_DrawAbsLine(gc, bl.x, bl.y);
    if ((flags & T_NAV_TILE_LEFT_EDGE) != 0) gr_DrawAbsLine(gc, tl.x, tl.y);
  } while ((flags & T_NAV_TILE_LAST) == 0 && fetched < count);
  gr_SetPatternStatus(gc, FALSE);
  gr_SetDrawingTool(gc, 0);
  gr_SetPixelSize(gc, 1);
}

void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER /*psWindowSpec*/) {
  if (pBitmap == nullptr) return;
  POINT p{};
  POINT s{};
  {
    MutexGuard lock(RES_NAV_DATA);
    const THUMBNAIL_HEADER_TYPE* preview = s_pSnapshotThumbnailPreview;
    if (preview == nullptr || preview->snapshot == nullptr || s_SnapshotNVI.nPixelsPerMMM <= 0) return;
    // Half the cursor's mark on a waypoint stays clear of the waypoint.
    const S32 q = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon)) / 2;
    const THUMBNAIL_WAYPOINT& at = preview->snapshot->Image_Waypoint;
    p = social_pixel(POINT{at.s32X, at.s32Y}, s_SnapshotNVI);
    POINT a{};
    if (U_VIEW_eCurrentView() == kSocialPreviewUpperRightView) {
      a = POINT{p.x + q + kSocialPreviewHalfWidth, p.y + q + 67};
      s = POINT{p.x + q + 1, p.y};
    } else {
      a = p;
      if (S64{p.x} + kSocialPreviewHalfWidth > pBitmap->s32ClipRight) a.x = pBitmap->s32ClipRight - kSocialPreviewHalfWidth;
      s = POINT{p.x, p.y + 1 - q};
    }
    const POINT b{a.x - kSocialPreviewHalfWidth, a.y - q - T_NAV_PREVIEW_BOX_HEIGHT};
    social_box(pBitmap, T_NAV_PREVIEW_FRAME_ENTRY, b.x, b.y, T_NAV_PREVIEW_BOX_WIDTH, T_NAV_PREVIEW_BOX_HEIGHT);
    social_box(pBitmap, T_NAV_PREVIEW_RIM_ENTRY, b.x + 1, b.y + 1, T_NAV_PREVIEW_BOX_WIDTH - 2,
               T_NAV_PREVIEW_BOX_HEIGHT - 2);
    social_box(pBitmap, T_NAV_PREVIEW_FRAME_ENTRY, b.x + 6, b.y + 6, T_NAV_PREVIEW_IMAGE_WIDTH + 2,
               T_NAV_PREVIEW_IMAGE_HEIGHT + 2);
    social_copy_thumbnail(pBitmap, *preview->snapshot, b.x + T_NAV_PREVIEW_IMAGE_INSET,
                          b.y + T_NAV_PREVIEW_IMAGE_INSET);
  }
  GR_CONTEXT* gc = &s_SnapshotNVI.GrContext;
  gr_SetDrawingTool(gc, 1);
  gr_SetPixelSize(gc, 2);
  gr_SetColor(gc, GR_DIRECT_COLOR | social_entry(T_NAV_PREVIEW_RIM_ENTRY));
  gr_SetAbsPenPos(gc, s.x, s.y);
  gr_DrawAbsLine(gc, p.x, p.y);
}

BOOLEAN T_NAV_bRefreshSnapshotPreview() {
  char name[U_FILE_NAME_SIZE] = {};
  const bool present = T_NAV_bCursorSnapshot(name, sizeof name) != FALSE;
  {
    MutexGuard lock(RES_NAV_DATA);
    if (!present) {
      s_pSnapshotThumbnailPreview = nullptr;
      s_acSocialPreviewName[0] = 0;
      return FALSE;
    }
    if (std::strncmp(name, s_acSocialPreviewName, sizeof name) == 0) {
      return s_pSnapshotThumbnailPreview != nullptr ? TRUE : FALSE;
    }
  }
  // The file is read outside the navigation lock (the card's calls take
  // their own), into a staging record that only the view task, the one
  // caller, touches. The load releases its name as message memory.
  static THUMBNAIL_DATA_FILE s_SocialStagingData;
  THUMBNAIL_HEADER_TYPE loaded{};
  loaded.snapshot = &s_SocialStagingData;
  auto* owned = static_cast<char*>(H_MEMORY_pvCalloc(1, U_FILE_NAME_SIZE));
  if (owned == nullptr) return FALSE;
  std::memcpy(owned, name, sizeof name);
  T_MMC_vLoad_Snapshot_Thumbnail(owned, &loaded);

  MutexGuard lock(RES_NAV_DATA);
  std::memcpy(s_acSocialPreviewName, name, sizeof name);
  s_pSnapshotThumbnailPreview = nullptr;
  // A thumbnail of the wrong size is not shown (and not read again for the
  // same snapshot).
  if (loaded.bWrongSizeThumbnail != FALSE) return FALSE;
  s_SocialPreviewData = s_SocialStagingData;
  s_SocialPreviewRecord = loaded;
  s_SocialPreviewRecord.snapshot = &s_SocialPreviewData;
  std::memcpy(s_SocialPreviewRecord.sName, name, sizeof s_SocialPreviewRecord.sName);
  s_pSnapshotThumbnailPreview = &s_SocialPreviewRecord;
  return TRUE;
}

void T_NAV_vCopySnapshotNVI(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  s_SnapshotNVI.bOldEyes = 0;
  s_SnapshotNVI.RotContext = pNVI->RotContext;
  s_SnapshotNVI.CenterOffset = pNVI->CenterOffset;
  s_SnapshotNVI.ptCenterMM = pNVI->ptCenterMM;
  s_SnapshotNVI.nPixelsPerMMM = pNVI->nPixelsPerMMM;
  s_SnapshotNVI.GrContext = pNVI->GrContext;
}

void T_NAV_vHandOverSnapshotPreview(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  if (T_NAV_bRefreshSnapshotPreview() == FALSE) return;
  T_NAV_vCopySnapshotNVI(pNVI);
  if (T_NAV_bTakeRegisterThumbnailLayerPending() != FALSE) {
    U_VIEW_bRegisterLayer(T_NAV_vDrawPreviewThumbnail, SNAPSHOT_THUMBNAIL_LAYER, U_VIEW_eCurrentView(), 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
  }
}

void T_NAV_vSetSnapshotPreviewForTests(const THUMBNAIL_DATA_FILE* pThumbnail) {
  MutexGuard lock(RES_NAV_DATA);
  s_acSocialPreviewName[0] = 0;
  if (pThumbnail == nullptr) {
    s_pSnapshotThumbnailPreview = nullptr;
    return;
  }
  s_SocialPreviewRecord = THUMBNAIL_HEADER_TYPE{};
  s_SocialPreviewData = *pThumbnail;
  s_SocialPreviewRecord.snapshot = &s_SocialPreviewData;
  s_pSnapshotThumbnailPreview = &s_SocialPreviewRecord;
}

void T_NAV_vResetSnapshotPreviewForTests() {
  MutexGuard lock(RES_NAV_DATA);
  s_pSnapshotThumbnailPreview = nullptr;
  s_acSocialPreviewName[0] = 0;
  s_SocialPreviewRecord = THUMBNAIL_HEADER_TYPE{};
  s_SocialPreviewData = THUMBNAIL_DATA_FILE{};
  s_SnapshotNVI = NAV_VIEW_INFO{};
}

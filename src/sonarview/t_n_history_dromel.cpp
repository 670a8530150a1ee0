// Downrigger marks on the 2D views: the downriggers of the accessory link
// take the real-time strip's place, one 33-pixel column each, with each
// weight's depth marked by its icon and a line from the left edge while the
// weight moves.
#include <algorithm>
#include <cmath>

#include "assets/images.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history_view.h"
#include "ui/ui_hooks.h"

const U32 s_u32DromelRtsWidth[DROMEL_DEVICES] = {36, 69, 102, 135};

namespace {

// The depth rings of the weights (view task), kept between redraws.
float s_fDepthHistory[DROMEL_DEVICES][DROMEL_DEPTH_RING];
U32 s_u32FirstDepthEntry[DROMEL_DEVICES];
U32 s_u32NextDepthEntry[DROMEL_DEVICES];
BOOLEAN s_bDrawMovingLine[DROMEL_DEVICES];

// A change of at least 0.1 m moves a weight (the float rounding of a
// tenth is forgiven).
constexpr double kMoveMetres = 0.1 - 1e-4;
// Redraws without a change after which a weight stops moving.
constexpr U32 kStillEntries = 9;

BOOLEAN item_on(FOURCHARID id) {
  if (id == 0) return FALSE;
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return (H_DATABASE_bFetchU32(id, &v, &valid, nullptr) && valid && v != 0) ? TRUE : FALSE;
}

// Records the weight's depth in its ring; TRUE while it is moving.
BOOLEAN track(U32 k, float depth) {
  float* ring = s_fDepthHistory[k];
  U32& first = s_u32FirstDepthEntry[k];
  U32& next = s_u32NextDepthEntry[k];
  const float last = ring[first];
  const U32 written = next;
  ring[written] = depth;
  next = (next + 1) % DROMEL_DEPTH_RING;
  if (std::fabs(static_cast<double>(depth) - static_cast<double>(last)) >= kMoveMetres) {
    first = written;
    s_bDrawMovingLine[k] = TRUE;
  } else if ((written + DROMEL_DEPTH_RING - first) % DROMEL_DEPTH_RING == kStillEntries) {
    s_bDrawMovingLine[k] = FALSE;
    first = written;
  }
  return s_bDrawMovingLine[k];
}

void row(BITMAP* b, COLOR c, S32 x1, S32 y) {
  POINT p{0, y}, q{x1, y};
  G_LINE_vDraw(b, c, &p, &q);
}

}  // namespace

void T_N_HISTORY_vScanDromels(DROMEL_DISPLAY* pDromelControl, FOURCHARID cwId, FOURCHARID vmId) {
  if (pDromelControl == nullptr) return;
  DROMEL_DISPLAY& d = *pDromelControl;
  std::fill(std::begin(d.fDepth), std::end(d.fDepth), 0.0f);
  d.u32Number = 0;
  const SONARVIEW_HOOKS& hooks = SONARVIEW_hooks();
  for (U32 k = 0; k < DROMEL_DEVICES; ++k) {
    const U32 id = hooks.controlProfileDeviceId(k + 1);
    d.bConnected[k] = hooks.controlProfileDeviceConnected(id);
    if (!d.bConnected[k]) continue;
    const FOURCHARID item = hooks.controlProfileMappedItem(id, FOURCC("RDLC"));
    float depth = 0.0f;
    BOOLEAN valid = FALSE;
    if (item != 0 && H_DATABASE_bFetchFloat(item, &depth, &valid, nullptr) && valid) d.fDepth[k] = depth;
    ++d.u32Number;
  }
  d.bCwEnable = item_on(cwId);
  d.bVmEnable = item_on(vmId);
}

void vDrawDromelWeight(BITMAP* pBitmap, const DROMEL_DISPLAY* pDromel, U32 u32RightPixel, float fUpperMetres,
                       float fLowerMetres) {
  if (pBitmap == nullptr || pDromel == nullptr || !pDromel->bCwEnable) return;
  U32 outline = gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[VIEW_ENTRY_WHITE] : 0;
  U32 cvew = 0;
  H_DATABASE_bFetchU32(FOURCC("CVEW"), &cvew, nullptr, nullptr);
  const COLOR overlay =
      static_cast<COLOR>(UI_hooks().T_INFO_u32GetVelmaroOverlayColor(static_cast<LAYER_ID>(cvew), &outline));
  static const ICON* const kIcons[DROMEL_DEVICES] = {&WSVGA_Dromel_Depth_Indicator_1, &WSVGA_Dromel_Depth_Indicator_2,
                                                     &WSVGA_Dromel_Depth_Indicator_3, &WSVGA_Dromel_Depth_Indicator_4};
  const float span = fLowerMetres - fUpperMetres;
  U32 c = 0;
  for (U32 k = 0; k < DROMEL_DEVICES; ++k) {
    if (!pDromel->bConnected[k]) continue;
    const float depth = pDromel->fDepth[k];
    const S32 x = static_cast<S32>(u32RightPixel) - static_cast<S32>(s_u32DromelRtsWidth[c]) + 3;
    const float fraction = span > 0.0f ? (depth - fUpperMetres) / span : 0.0f;
    const S32 y = static_cast<S32>(480.0f * (1.0f - fraction) - 11.0f);
    const POINT at{x, y};
    G_ICON_vPut(pBitmap, kIcons[k], &at);
    if (track(k, depth)) {
      row(pBitmap, static_cast<COLOR>(outline), x, y + 10);
      row(pBitmap, overlay, x, y + 11);
      row(pBitmap, overlay, x, y + 12);
      row(pBitmap, static_cast<COLOR>(outline), x, y + 13);
    }
    ++c;
  }
}

void T_N_HISTORY_vResetDromelsForTests() {
  for (U32 k = 0; k < DROMEL_DEVICES; ++k) {
    std::fill(std::begin(s_fDepthHistory[k]), std::end(s_fDepthHistory[k]), 0.0f);
    s_u32FirstDepthEntry[k] = s_u32NextDepthEntry[k] = 0;
    s_bDrawMovingLine[k] = FALSE;
  }
}

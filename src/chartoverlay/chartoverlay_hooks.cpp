#include "chartoverlay/chartoverlay_hooks.h"

#include <atomic>

#include "graphics/g_fonts.h"

namespace {

BOOLEAN no_3d_frame(NAV_VIEW_INFO*, tsDisplay*) { return FALSE; }
void point_as_is(POINT*, S32, POINT*, POINT*, tsDisplay*) {}
BOOLEAN not_in_3d_view(const POINT*, U32, NAV_VIEW_INFO*) { return FALSE; }
BOOLEAN nothing_in_3d_view(POINT*, POINT*, GP_ROTCONTEXT*, NAV_VIEW_INFO*) { return FALSE; }

// A name as plain text, drawn whole or not at all inside the clip rectangle.
void plain_name(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, BYTE* pString) {
  if (pDest == nullptr || pAnchor == nullptr || pFont == nullptr || pString == nullptr) return;
  pAnchor->y += 3;
  if (pAnchor->x < pDest->s32ClipLeft || pAnchor->x > pDest->s32ClipRight || pAnchor->y < pDest->s32ClipBottom ||
      pAnchor->y > pDest->s32ClipTop) {
    return;
  }
  const U32 width = G_STRING_u32GetWidth(pFont, pString);
  if (static_cast<S64>(pAnchor->x) + width > pDest->s32ClipRight) return;
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, pString);
}
U32 plain_width(const FONT_DEF* pFont, const BYTE* pString) {
  return pFont != nullptr ? G_STRING_u32GetWidth(pFont, pString) : 0;
}
U32 unknown_fixed_name_width(const FONT_DEF*, U16) { return 2; }

const CHARTOVERLAY_HOOKS kDefaults = {
    .T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = no_3d_frame,
    .T_CHART_3D_vProjectPoint = point_as_is,
    .T_CHART_3D_bIn3DView = not_in_3d_view,
    .T_CHART_3D_bClipLineTo3DView = nothing_in_3d_view,
    .T_NAV_EDIT_vRenderWyptRteTrkName = plain_name,
    .T_NAV_EDIT_u32GetWidthWaypointName = plain_width,
    .T_NAV_EDIT_u32GetWidthChineseWypt = unknown_fixed_name_width,
};

std::atomic<const CHARTOVERLAY_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const CHARTOVERLAY_HOOKS& CHARTOVERLAY_hooks() { return *s_hooks.load(); }
void CHARTOVERLAY_vSetHooks(const CHARTOVERLAY_HOOKS* pHooks) {
  s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults);
}
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_defaultHooks() { return kDefaults; }

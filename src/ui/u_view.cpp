#include "ui/u_view.h"

#include "runtime/h_database.h"
#include "runtime/h_memory.h"

namespace {

constexpr PRIORITY kViewMessagePriority = 3;

// The view task's mailbox, when it is published and valid.
bool view_mailbox(MBOX* mbox) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("TVUE"), &value, &valid, nullptr) == FALSE || valid == FALSE) return false;
  *mbox = static_cast<MBOX>(value);
  return true;
}

BOOLEAN post_register(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                      FOURCHARID fcidControl, BOOLEAN bDefaultState, const ARRAY_OF_STRING_PTRS* pPlaybackString,
                      const ARRAY_OF_STRING_PTRS* pSimString, const ARRAY_OF_STRING_PTRS* pPOSString,
                      SPLIT_WINDOW_TYPE eLocation, FOURCHARID fcidSplitControl, BOOLEAN bHorizontalSplit) {
  MBOX mbox = 0;
  if (!view_mailbox(&mbox)) return FALSE;
  auto* msg = static_cast<MSG_REGISTER_LAYER*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_LAYER)));
  *msg = MSG_REGISTER_LAYER{};
  msg->header.Cmd = CMD_ID_REGISTER_LAYER;
  msg->layer = layer;
  msg->where_used = layerWhereUsed;
  msg->pDrawFunction = pfnDraw;
  msg->fcidDisplayFlag = fcidControl;
  msg->bDisplay = bDefaultState;
  msg->user = u32User;
  msg->pPlaybackString = pPlaybackString;
  msg->pSimString = pSimString;
  msg->pPOSString = pPOSString;
  msg->eLocation = eLocation;
  msg->fcidSplitControl = fcidSplitControl;
  msg->bHorizontalSplit = bHorizontalSplit;
  // The post's result is not examined: a refused post leaves nothing to undo
  // but the block.
  if (L_MBOX_Send(mbox, &msg->header.msghdr, kViewMessagePriority, 0) != 0) H_MEMORY_vFree(msg);
  return TRUE;
}

BOOLEAN post_unregister(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  MBOX mbox = 0;
  if (!view_mailbox(&mbox)) return FALSE;
  auto* msg = static_cast<MSG_UNREGISTER_LAYER*>(H_MEMORY_pvMalloc(sizeof(MSG_UNREGISTER_LAYER)));
  *msg = MSG_UNREGISTER_LAYER{};
  msg->header.Cmd = CMD_ID_UNREGISTER_LAYER;
  msg->layer = layer;
  msg->eLocation = eLocation;
  if (L_MBOX_Send(mbox, &msg->header.msghdr, kViewMessagePriority, 0) != 0) H_MEMORY_vFree(msg);
  return TRUE;
}

}  // namespace

BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                              FOURCHARID fcidControl, BOOLEAN bDefaultState,
                              const ARRAY_OF_STRING_PTRS* pPlaybackString, const ARRAY_OF_STRING_PTRS* pSimString,
                              const ARRAY_OF_STRING_PTRS* pPOSString) {
  return post_register(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                       pSimString, pPOSString, SPLIT_FULL_WINDOW, 0, FALSE);
}

BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                   U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                   const ARRAY_OF_STRING_PTRS* pPlaybackString, const ARRAY_OF_STRING_PTRS* pSimString,
                                   const ARRAY_OF_STRING_PTRS* pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl) {
  return post_register(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                       pSimString, pPOSString, eLocation, fcidSplitControl, FALSE);
}

BOOLEAN U_VIEW_bRegisterLayerSplitHorizontal(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                             U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                             const ARRAY_OF_STRING_PTRS* pPlaybackString,
                                             const ARRAY_OF_STRING_PTRS* pSimString, const ARRAY_OF_STRING_PTRS* pPOSString,
                                             SPLIT_WINDOW_TYPE eLocation, FOURCHARID fcidSplitControl) {
  return post_register(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                       pSimString, pPOSString, eLocation, fcidSplitControl, TRUE);
}

BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) { return post_unregister(layer, SPLIT_FULL_WINDOW); }

BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  return post_unregister(layer, eLocation);
}

LAYER_ID U_VIEW_eCurrentView() {
  S32 value = 0;
  if (H_DATABASE_bFetchS32(FOURCC("CVEW"), &value, nullptr, nullptr) == FALSE) return NO_VIEW_PRIORITY;
  return static_cast<LAYER_ID>(value);
}

SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit() {
  S32 value = 0;
  if (H_DATABASE_bFetchS32(FOURCC("CVAS"), &value, nullptr, nullptr) == FALSE) return NO_SPLIT_WINDOW;
  return static_cast<SPLIT_WINDOW_TYPE>(value);
}

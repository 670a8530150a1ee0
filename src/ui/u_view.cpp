/*
 * Passes requests about view layers to the task whose mailbox is published as "TVUE", and reads
 * the current view and pane from the database. The register calls differ only in the location,
 * split item and direction they hand to post_register; the unregister calls share post_unregister
 * in the same way. No layer list is kept here, so a result of TRUE tells that a message was sent,
 * not that the layer is already in place.
 */
#include "ui/u_view.h"

#include "runtime/h_database.h"
#include "runtime/h_memory.h"

namespace {

constexpr PRIORITY kViewMessagePriority = 3;

// The message carries the addresses of the draw function and the three text tables, not copies of
// the texts, so they must stay valid after this call returns.
BOOLEAN post_register(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                      FOURCHARID fcidControl, BOOLEAN bDefaultState, const ARRAY_OF_STRING_PTRS* pPlaybackString,
                      const ARRAY_OF_STRING_PTRS* pSimString, const ARRAY_OF_STRING_PTRS* pPOSString,
                      SPLIT_WINDOW_TYPE eLocation, FOURCHARID fcidSplitControl, BOOLEAN bHorizontalSplit) {
  MBOX mbox = 0;
  // The mailbox is looked up before the message is created, so a failed lookup returns with
  // nothing to release.
  if (!H_DATABASE_bFetchMailbox(FOURCC("TVUE"), &mbox)) return FALSE;
  auto* msg = H_MEMORY_pNewMessage<MSG_REGISTER_LAYER>(CMD_ID_REGISTER_LAYER);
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
  // From here on the message belongs to the mail system: it is neither touched nor freed after
  // sending.
  H_MEMORY_eSendMail(mbox, &msg->header.msghdr, kViewMessagePriority);
  return TRUE;
}

// A registration is named by its layer and location together, so eLocation must be the one given
// when registering.
BOOLEAN post_unregister(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  MBOX mbox = 0;
  if (!H_DATABASE_bFetchMailbox(FOURCC("TVUE"), &mbox)) return FALSE;
  auto* msg = H_MEMORY_pNewMessage<MSG_UNREGISTER_LAYER>(CMD_ID_UNREGISTER_LAYER);
  msg->layer = layer;
  msg->eLocation = eLocation;
  H_MEMORY_eSendMail(mbox, &msg->header.msghdr, kViewMessagePriority);
  return TRUE;
}

}  // namespace

BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                              FOURCHARID fcidControl, BOOLEAN bDefaultState,
                              const ARRAY_OF_STRING_PTRS* pPlaybackString, const ARRAY_OF_STRING_PTRS* pSimString,
                              const ARRAY_OF_STRING_PTRS* pPOSString) {
  // A layer without a split takes the full window, with 0 as its split item.
  return post_register(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString, pSimString,
                       pPOSString, SPLIT_FULL_WINDOW, 0, FALSE);
}

BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                   const ARRAY_OF_STRING_PTRS* pPlaybackString, const ARRAY_OF_STRING_PTRS* pSimString,
                                   const ARRAY_OF_STRING_PTRS* pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl) {
  return post_register(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString, pSimString,
                       pPOSString, eLocation, fcidSplitControl, FALSE);
}

BOOLEAN U_VIEW_bRegisterLayerSplitHorizontal(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                             U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                             const ARRAY_OF_STRING_PTRS* pPlaybackString,
                                             const ARRAY_OF_STRING_PTRS* pSimString,
                                             const ARRAY_OF_STRING_PTRS* pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                             FOURCHARID fcidSplitControl) {
  return post_register(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString, pSimString,
                       pPOSString, eLocation, fcidSplitControl, TRUE);
}

// Sends the same location as U_VIEW_bRegisterLayer; a layer registered for a pane goes through
// U_VIEW_bUnRegisterLayerSplit instead.
BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) { return post_unregister(layer, SPLIT_FULL_WINDOW); }

BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  return post_unregister(layer, eLocation);
}

LAYER_ID U_VIEW_eCurrentView() {
  S32 value = 0;
  // A failed fetch gives NO_VIEW_PRIORITY, so callers can tell it from a stored view number.
  if (H_DATABASE_bFetchS32(FOURCC("CVEW"), &value, nullptr, nullptr) == FALSE) return NO_VIEW_PRIORITY;
  return static_cast<LAYER_ID>(value);
}

// Reads the item that the "Active Pane" menu selector is registered on. Choosing "Right" there
// stands for the value 3, which comes back here as SPLIT_RIGHT_WINDOW; a stacked split uses the
// same value for "Lower".
SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit() {
  S32 value = 0;
  if (H_DATABASE_bFetchS32(FOURCC("CVAS"), &value, nullptr, nullptr) == FALSE) return NO_SPLIT_WINDOW;
  return static_cast<SPLIT_WINDOW_TYPE>(value);
}

// The anchor protocol's pending requests, handlers and senders (version 1):
// the 32-entry registry with its 20-tick time-out, the transmit callback, the
// unit's own description, the handler of every method 0 to 26 and message
// type, and the commands. All of it is the shared layer's, run on this
// version's link: the tick calls back kinds 0 to 6 only, clear-all frees
// every entry, and the error line prints 32 bits of the parameter mask.
#include "accessory/u_bluetooth_brask.h"

namespace {
braskCallbackEntry s_braskCallbackTable[U_BLUETOOTH_BRASK_CALLBACK_ENTRIES];
}  // namespace

namespace u_bluetooth_brask {
anchor_layer::Link s_link =
    anchor_layer::make_link("brask", s_braskCallbackTable, U_BLUETOOTH_BRASK_CALLBACK_ENTRIES,
                            U_BLUETOOTH_BRASK_TIMEOUT_TICKS, braskCallbackTypeDeviceInfo, false, false, 1);
}  // namespace u_bluetooth_brask

using u_bluetooth_brask::s_link;

ANCHOR_DEFINE_COMMON_OPERATIONS(U_BLUETOOTH_BRASK, u_bluetooth_brask::kTables, s_link)

// ---- Registry ----

int U_BLUETOOTH_BRASK_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                   braskCallbackType eCallbackType, void* pfCallback, void* pParam,
                                   BOOLEAN bOneTimeCallback) {
  return anchor_layer::add(s_link, pBraskAddress, u32MsgId, eBraskMethod, eCallbackType, pfCallback, pParam, 0,
                           bOneTimeCallback);
}

int U_BLUETOOTH_BRASK_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                      void** ppfCallback, void** ppParam) {
  return anchor_layer::lookup(s_link, pBraskAddress, u32MsgId, eCallbackType, ppfCallback, ppParam, nullptr);
}

int U_BLUETOOTH_BRASK_nRemoveCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType) {
  return anchor_layer::remove(s_link, pBraskAddress, u32MsgId, eCallbackType, 0);
}

const braskCallbackEntry* U_BLUETOOTH_BRASK_pEntryForTests(int i) {
  return i >= 0 && i < U_BLUETOOTH_BRASK_CALLBACK_ENTRIES ? &s_braskCallbackTable[i] : nullptr;
}

// ---- Handlers ----

namespace {

// Commands from a peer: only "getDeviceInfo" and "authChallenge" are served.
template <braskMethod M>
int command(braskMessage*) {
  return -1;
}
template <>
int command<braskMethodGetDeviceInfo>(braskMessage* m) {
  return anchor_layer::answer_device_info(s_link, m);
}
template <>
int command<braskMethodAuthChallenge>(braskMessage* m) {
  return anchor_layer::answer_challenge(s_link, m);
}

// Responses go to the request's callback; two kinds of request take a
// series of answers, ended by NoMoreDevices or UpdateComplete.
template <braskMethod M>
int response(braskMessage* m, braskCallbackType kind) {
  return anchor_layer::respond(s_link, m, kind, false);
}
template <>
int response<braskMethodGetDeviceInfo>(braskMessage* m, braskCallbackType kind) {
  return anchor_layer::respond_series(s_link, m, kind, braskResultNoMoreDevices);
}
template <>
int response<braskMethodStartSwUpdate>(braskMessage* m, braskCallbackType kind) {
  return anchor_layer::respond_series(s_link, m, kind, braskResultUpdateComplete);
}

}  // namespace

#define U_BLUETOOTH_BRASK_DEFINE_PLAIN(name, kind)                                                                    \
  int U_BLUETOOTH_BRASK_nHandle##name##Cmd(braskMessage* pBraskMsg) { return command<braskMethod##name>(pBraskMsg); } \
  int U_BLUETOOTH_BRASK_nHandle##name##Rsp(braskMessage* pBraskMsg) {                                                 \
    return response<braskMethod##name>(pBraskMsg, braskCallbackType##kind);                                           \
  }
#define U_BLUETOOTH_BRASK_DEFINE_NOTIFY(name, kind)                                 \
  U_BLUETOOTH_BRASK_DEFINE_PLAIN(name, kind)                                        \
  int U_BLUETOOTH_BRASK_nHandle##name##Notify(braskMessage* pBraskMsg) {            \
    return anchor_layer::respond(s_link, pBraskMsg, braskCallbackType##kind, true); \
  }
U_BLUETOOTH_BRASK_METHODS(U_BLUETOOTH_BRASK_DEFINE_PLAIN, U_BLUETOOTH_BRASK_DEFINE_NOTIFY)
#undef U_BLUETOOTH_BRASK_DEFINE_NOTIFY
#undef U_BLUETOOTH_BRASK_DEFINE_PLAIN

// ---- Senders ----

ANCHOR_DEFINE_COMMON_SENDERS(U_BLUETOOTH_BRASK, s_link)

int U_BLUETOOTH_BRASK_nDeployBrask(braskAddressPtr pDestAddress, braskTargetType eTarget,
                                   braskResultCallback pfCallback, void* pParam) {
  return ANCHOR_SEND_WITH(s_link, braskMethodDeployBrask, braskParamMaskTarget | braskParamMaskHeld,
                          braskCallbackTypeResult, anchor_layer::kOneTime, p.eTarget = eTarget);
}

int U_BLUETOOTH_BRASK_nRetractBrask(braskAddressPtr pDestAddress, braskTargetType eTarget,
                                    braskResultCallback pfCallback, void* pParam) {
  return ANCHOR_SEND_WITH(s_link, braskMethodRetractBrask, braskParamMaskTarget | braskParamMaskHeld,
                          braskCallbackTypeResult, anchor_layer::kOneTime, p.eTarget = eTarget);
}

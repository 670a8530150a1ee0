// The anchor protocol's commands (version 2): one sender per method the
// unit sends. Each builds the command, registers the caller's callback and
// hands the command to the transmit callback.
#include <cstring>

#include "accessory/anchorlayer_senders.h"
#include "accessory/u_bluetooth_anchor.h"
#include "runtime/l_utils.h"

using anchor_layer::fn;
using anchor_layer::kOneTime;
using anchor_layer::kPersistent;
using u_bluetooth_anchor::s_link;

namespace {

// For commands without parameters: there is neither a mask nor a fill function to pass. The
// callers in this file all ask for a one-time callback, as they expect a single reply.
int simple(braskAddress* dest, braskMethod method, braskCallbackType kind, void* pf, void* par, BOOLEAN oneTime) {
  return anchor_layer::send_simple(s_link, dest, method, kind, pf, par, oneTime);
}

// One call both starts and stops a subscription, depending on `bEnable`. There is no one-time
// choice to make, unlike in the other two helpers. `extra` adds parameter bits to the command: the
// speed and sensitivity methods pass 0, and the database item passes the fcid bit.
int subscribe(braskAddress* dest, braskMethod method, braskCallbackType kind, BOOLEAN bEnable, void* pf, void* par,
              FOURCHARID fcid, braskParamMask extra) {
  return anchor_layer::send_subscribe(s_link, dest, method, kind, bEnable, pf, par, fcid, extra);
}

// `mask` states which parameters the command carries and `fill` writes them, so the two must name
// the same fields: a field written without its bit is not announced, and a bit without a write
// announces a value nobody set. The lambdas below capture their caller's arguments by reference,
// so `fill` must run before the sender returns and must not be stored for later.
template <typename Fill>
int with_params(braskAddress* dest, braskMethod method, braskParamMask mask, braskCallbackType kind, void* pf,
                void* par, FOURCHARID fcid, BOOLEAN oneTime, Fill fill) {
  return anchor_layer::send_with(s_link, dest, method, mask, kind, pf, par, fcid, oneTime, fill);
}

}  // namespace

// ---- Anchor speed ----
int U_BLUETOOTH_ANCHOR_nSetAnchorSpeed(braskAddressPtr pDestAddress, braskSpeedType eSpeed,
                                       braskResultCallback pfCallback, void* pParam) {
  // `fn` turns the typed callback into the untyped pointer the registry keeps. From then on only
  // the callback type tells how to call it, so `braskCallbackTypeResult` must go with a
  // `braskResultCallback`; the compiler cannot catch a wrong pair.
  return with_params(pDestAddress, braskMethodSetAnchorSpeed, braskParamMaskSpeed, braskCallbackTypeResult,
                     fn(pfCallback), pParam, 0, kOneTime, [&](braskParams& p) { p.eSpeed = eSpeed; });
}
int U_BLUETOOTH_ANCHOR_nGetAnchorSpeed(braskAddressPtr pDestAddress, braskSpeedCallback pfCallback, void* pParam) {
  // The reply brings the speed itself, so the type is `braskCallbackTypeSpeed`, the one
  // `U_BLUETOOTH_ANCHOR_nHandleGetAnchorSpeedRsp` looks up.
  return simple(pDestAddress, braskMethodGetAnchorSpeed, braskCallbackTypeSpeed, fn(pfCallback), pParam, kOneTime);
}
int U_BLUETOOTH_ANCHOR_nNotifyAnchorSpeed(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskSpeedCallback pfCallback,
                                          void* pParam) {
  // The two closing zeros mean no fcid and no additional parameter bits.
  return subscribe(pDestAddress, braskMethodNotifyAnchorSpeed, braskCallbackTypeSpeed, bEnable, fn(pfCallback),
                   pParam, 0, 0);
}

// ---- The integer values: speeds and sensitivities ----
#define BRASK_INT_GROUP(Name)                                                                                       \
  int U_BLUETOOTH_ANCHOR_nSet##Name(braskAddressPtr pDestAddress, int n##Name, braskResultCallback pfCallback,      \
                                    void* pParam) {                                                                 \
    return with_params(pDestAddress, braskMethodSet##Name, braskParamMask##Name, braskCallbackTypeResult,           \
                       fn(pfCallback), pParam, 0, kOneTime, [&](braskParams& p) { p.n##Name = n##Name; });          \
  }                                                                                                                 \
  int U_BLUETOOTH_ANCHOR_nGet##Name(braskAddressPtr pDestAddress, brask##Name##Callback pfCallback, void* pParam) { \
    return simple(pDestAddress, braskMethodGet##Name, braskCallbackType##Name, fn(pfCallback), pParam, kOneTime);   \
  }                                                                                                                 \
  int U_BLUETOOTH_ANCHOR_nNotify##Name(braskAddressPtr pDestAddress, BOOLEAN bEnable,                               \
                                       brask##Name##Callback pfCallback, void* pParam) {                            \
    return subscribe(pDestAddress, braskMethodNotify##Name, braskCallbackType##Name, bEnable, fn(pfCallback),       \
                     pParam, 0, 0);                                                                                 \
  }
// Each line defines a Set, a Get and a Notify sender. MediumSpeed, for example, gives
// `U_BLUETOOTH_ANCHOR_nSetMediumSpeed`, which writes `p.nMediumSpeed` under
// `braskParamMaskMediumSpeed`. A new name therefore needs its three method values, mask, callback
// type, callback typedef and `n`-prefixed field, all spelled alike. The integers are passed on
// without a range check here.
BRASK_INT_GROUP(MediumSpeed)
BRASK_INT_GROUP(LowSpeed)
BRASK_INT_GROUP(HighSpeed)
BRASK_INT_GROUP(DeploySensitivity)
BRASK_INT_GROUP(DeploySensitivityRight)
BRASK_INT_GROUP(StowSensitivity)
BRASK_INT_GROUP(StowSensitivityRight)
#undef BRASK_INT_GROUP

// ---- Active anchoring ----
int U_BLUETOOTH_ANCHOR_nSetActiveAnchoring(braskAddressPtr pDestAddress, braskActiveAnchoringType eActiveAnchoring,
                                           braskResultCallback pfCallback, void* pParam) {
  // Written out rather than made by the integer macro, because the value is an enum and its field
  // starts with `e`, not `n`.
  return with_params(pDestAddress, braskMethodSetActiveAnchoring, braskParamMaskActiveAnchoring,
                     braskCallbackTypeResult, fn(pfCallback), pParam, 0, kOneTime,
                     [&](braskParams& p) { p.eActiveAnchoring = eActiveAnchoring; });
}
int U_BLUETOOTH_ANCHOR_nGetActiveAnchoring(braskAddressPtr pDestAddress, braskActiveAnchoringCallback pfCallback,
                                           void* pParam) {
  return simple(pDestAddress, braskMethodGetActiveAnchoring, braskCallbackTypeActiveAnchoring, fn(pfCallback), pParam,
                kOneTime);
}
int U_BLUETOOTH_ANCHOR_nNotifyActiveAnchoring(braskAddressPtr pDestAddress, BOOLEAN bEnable,
                                              braskActiveAnchoringCallback pfCallback, void* pParam) {
  // Uses the same callback type as the Get above, so both take a `braskActiveAnchoringCallback`.
  return subscribe(pDestAddress, braskMethodNotifyActiveAnchoring, braskCallbackTypeActiveAnchoring, bEnable,
                   fn(pfCallback), pParam, 0, 0);
}

// ---- Database items ----
int U_BLUETOOTH_ANCHOR_nSetDatabaseItem(braskAddressPtr pDestAddress, FOURCHARID fcid, U32 u32Value,
                                        braskResultCallback pfCallback, void* pParam) {
  // The command carries two parameters, hence two mask bits. The fcid is also handed over as a
  // separate argument, so that the pending entry records which item the reply belongs to.
  return with_params(pDestAddress, braskMethodSetDatabaseItem, braskParamMaskFcid | braskParamMaskValue,
                     braskCallbackTypeResult, fn(pfCallback), pParam, fcid, kOneTime, [&](braskParams& p) {
                       p.fcid = fcid;
                       // The parameter field is signed, so values above 0x7FFFFFFF travel as
                       // negative numbers: 0xFFFFFFFF becomes -1. The 32 bits stay the same, and a
                       // reader that wants the unsigned value has to cast back.
                       p.nValue = static_cast<S32>(u32Value);
                     });
}
int U_BLUETOOTH_ANCHOR_nGetDatabaseItem(braskAddressPtr pDestAddress, FOURCHARID fcid, braskFcidCallback pfCallback,
                                        void* pParam) {
  // The fcid appears twice on purpose: once for the registry entry and once, through the lambda,
  // in the command. Dropping the second would send a request that names no item.
  return with_params(pDestAddress, braskMethodGetDatabaseItem, braskParamMaskFcid, braskCallbackTypeFcid,
                     fn(pfCallback), pParam, fcid, kOneTime, [&](braskParams& p) { p.fcid = fcid; });
}
int U_BLUETOOTH_ANCHOR_nNotifyDatabaseItem(braskAddressPtr pDestAddress, FOURCHARID fcid, BOOLEAN bEnable,
                                           braskFcidCallback pfCallback, void* pParam) {
  // The one subscription here that concerns a particular item. It has no fill function, so the
  // fcid goes to the shared layer as an argument, and the mask bit marks it as part of the
  // command.
  return subscribe(pDestAddress, braskMethodNotifyDatabaseItem, braskCallbackTypeFcid, bEnable, fn(pfCallback), pParam,
                   fcid, braskParamMaskFcid);
}

// ---- Other commands ----
int U_BLUETOOTH_ANCHOR_nDeployBrask(braskAddressPtr pDestAddress, braskTargetType eTarget, BOOLEAN bHeld,
                                    braskResultCallback pfCallback, void* pParam) {
  // Target and held state are both sent in every deploy command, even when `bHeld` is false,
  // because the mask does not depend on the values.
  return with_params(pDestAddress, braskMethodDeployBrask, braskParamMaskTarget | braskParamMaskHeld,
                     braskCallbackTypeResult, fn(pfCallback), pParam, 0, kOneTime, [&](braskParams& p) {
                       p.eTarget = eTarget;
                       p.bHeld = bHeld;
                     });
}
int U_BLUETOOTH_ANCHOR_nRetractBrask(braskAddressPtr pDestAddress, braskTargetType eTarget, BOOLEAN bHeld,
                                     braskResultCallback pfCallback, void* pParam) {
  // Mirrors the deploy command: same parameters and callback type, only the method differs. A
  // change to the parameter set of one usually has to be made in the other.
  return with_params(pDestAddress, braskMethodRetractBrask, braskParamMaskTarget | braskParamMaskHeld,
                     braskCallbackTypeResult, fn(pfCallback), pParam, 0, kOneTime, [&](braskParams& p) {
                       p.eTarget = eTarget;
                       p.bHeld = bHeld;
                     });
}
int U_BLUETOOTH_nConnectToFactoryTest(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam) {
  // Although the function name has a shorter prefix than its neighbours, the command goes out on
  // the same anchor link.
  return simple(pDestAddress, braskMethodConnectToFactoryTest, braskCallbackTypeResult, fn(pfCallback), pParam,
                kOneTime);
}
int U_BLUETOOTH_ANCHOR_nGetLogCount(braskAddressPtr pDestAddress, braskLogCountCallback pfCallback, void* pParam) {
  return simple(pDestAddress, braskMethodGetLogCount, braskCallbackTypeLogCount, fn(pfCallback), pParam, kOneTime);
}
int U_BLUETOOTH_ANCHOR_nReadLog(braskAddressPtr pDestAddress, int nLogIndex, braskReadLogCallback pfCallback,
                                void* pParam) {
  // The callback is persistent because one read is answered in several pieces. A one-time entry
  // would be used up by the first, and the rest would find no callback.
  // `U_BLUETOOTH_ANCHOR_nHandleReadLogRsp` removes the entry at the first result other than
  // Success.
  return with_params(pDestAddress, braskMethodReadLog, braskParamMaskLogIndex, braskCallbackTypeReadLog,
                     fn(pfCallback), pParam, 0, kPersistent, [&](braskParams& p) { p.nLogIndex = nLogIndex; });
}
int U_BLUETOOTH_ANCHOR_nEraseLogs(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam) {
  // The caller learns only the result code, as with the other commands that return no value.
  return simple(pDestAddress, braskMethodEraseLogs, braskCallbackTypeResult, fn(pfCallback), pParam, kOneTime);
}
int U_BLUETOOTH_ANCHOR_nResetFactoryDefaults(braskAddressPtr pDestAddress, braskResultCallback pfCallback,
                                             void* pParam) {
  return simple(pDestAddress, braskMethodResetFactoryDefaults, braskCallbackTypeResult, fn(pfCallback), pParam,
                kOneTime);
}

// ---- Notifications: declared for the owner of the link, not sent ----
int U_BLUETOOTH_ANCHOR_nNotify(braskAddressPtr, braskNotifyCallbackSet*, void*) { return -1; }
// This and the senders below ignore their arguments and return -1, the same value the handlers
// give for a refused command, so a caller can tell that nothing went out.
int U_BLUETOOTH_ANCHOR_nSendAnchorSpeedNotification(braskAddressPtr, braskSpeedType) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendMediumSpeedNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendLowSpeedNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendHighSpeedNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendDeploySensitivityNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendDeploySensitivityRightNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendStowSensitivityNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendStowSensitivityRightNotification(braskAddressPtr, int) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendActiveAnchoringNotification(braskAddressPtr, braskActiveAnchoringType) { return -1; }
int U_BLUETOOTH_ANCHOR_nSendDatabaseItemNotification(braskAddressPtr, FOURCHARID, U32) { return -1; }

// Handlers such as the one for SetBraskMode have no sender written out above. This macro takes the
// same name prefix and link as the code above, so what it defines shares the registry with the
// rest.
ANCHOR_DEFINE_COMMON_SENDERS(U_BLUETOOTH_ANCHOR, s_link)

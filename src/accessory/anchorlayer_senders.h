// The commands both anchor protocol versions send alike, written once for a
// version's prefix and link: ANCHOR_DECLARE_COMMON_SENDERS(P) declares and
// ANCHOR_DEFINE_COMMON_SENDERS(P, link) defines
//   P_nSetBraskMode, P_nGetBraskMode, P_nNotifyBraskMode, P_nPauseBrask,
//   P_nGetBraskState, P_nNotifyBraskState, P_nGetBraskDepth, P_nNotifyBraskDepth,
//   P_nSetBraskLeds, P_nGetBraskLeds, P_nNotifyBraskLeds, P_nCycleBraskLeds,
//   P_nSetAccessoryPower, P_nGetAccessoryPower, P_nNotifyAccessoryPower,
//   P_nPairingEvent, P_nSetBraskDesignation, P_nReverseBraskDesignation,
//   P_nSetManualMode, P_nForgetDevice, P_nGetDeviceInfo, P_nStartSwUpdate,
//   P_nQueryPort, P_nDisconnectPort, P_nSendAuthenticationCommand
// and the five notification senders the unit never uses (-1, nothing sent):
//   P_nSendBraskModeNotification … P_nSendAccessoryPowerNotification.
// Each sender takes the next id of the link, registers the callback and
// returns the transmit callback's result (-1 without one).
#pragma once

#include "accessory/anchorlayer.h"

using braskAddressPtr = braskAddress*;

// Expands to prototypes only, so a header can use it without any link object in scope. P is pasted
// in front of each name: with a prefix Foo, the first line declares Foo_nSetBraskMode. The last
// prototype brings its own semicolon. A signature changed here must change in
// ANCHOR_DEFINE_COMMON_SENDERS too: differing parameter types would make the definition a separate
// overload and leave the declared one undefined, which shows up only at link time. Comments inside
// the list must be block comments, because the backslashes join the lines before comments are
// removed and a // would swallow all that follows.
#define ANCHOR_DECLARE_COMMON_SENDERS(P)                                                                               \
  int P##_nSetBraskMode(braskAddressPtr pDestAddress, braskModeType eMode, braskResultCallback pfCallback,             \
                        void* pParam);                                                                                 \
  int P##_nGetBraskMode(braskAddressPtr pDestAddress, braskModeCallback pfCallback, void* pParam);                     \
  int P##_nNotifyBraskMode(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskModeCallback pfCallback, void* pParam); \
  int P##_nPauseBrask(braskAddressPtr pDestAddress, braskTargetType eTarget, braskResultCallback pfCallback,           \
                      void* pParam);                                                                                   \
  int P##_nGetBraskState(braskAddressPtr pDestAddress, braskStateCallback pfCallback, void* pParam);                   \
  int P##_nNotifyBraskState(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskStateCallback pfCallback,              \
                            void* pParam);                                                                             \
  int P##_nGetBraskDepth(braskAddressPtr pDestAddress, braskDepthCallback pfCallback, void* pParam);                   \
  int P##_nNotifyBraskDepth(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskDepthCallback pfCallback,              \
                            void* pParam);                                                                             \
  int P##_nSetBraskLeds(braskAddressPtr pDestAddress, braskLedType eLedType, braskIntensityType eLedIntensity,         \
                        braskResultCallback pfCallback, void* pParam);                                                 \
  int P##_nGetBraskLeds(braskAddressPtr pDestAddress, braskLedsCallback pfCallback, void* pParam);                     \
  int P##_nNotifyBraskLeds(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskLedsCallback pfCallback, void* pParam); \
  int P##_nCycleBraskLeds(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam);                 \
  int P##_nSetAccessoryPower(braskAddressPtr pDestAddress, braskTargetType eTarget, braskPowerType eAccessoryPower,    \
                             braskResultCallback pfCallback, void* pParam);                                            \
  int P##_nGetAccessoryPower(braskAddressPtr pDestAddress, braskAccessoryPowerCallback pfCallback, void* pParam);      \
  int P##_nNotifyAccessoryPower(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskAccessoryPowerCallback pfCallback, \
                                void* pParam);                                                                         \
  int P##_nPairingEvent(braskAddressPtr pDestAddress, braskPairingEvent ePairingEvent, braskResultCallback pfCallback, \
                        void* pParam);                                                                                 \
  int P##_nSetBraskDesignation(braskAddressPtr pDestAddress, braskDesignationType eBraskDesignation,                   \
                               braskResultCallback pfCallback, void* pParam);                                          \
  int P##_nReverseBraskDesignation(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam);        \
  int P##_nSetManualMode(braskAddressPtr pDestAddress, braskTargetType eTarget, BOOLEAN bEnable,                       \
                         braskResultCallback pfCallback, void* pParam);                                                \
  int P##_nForgetDevice(braskAddressPtr pDestAddress, BD_ADDR_t* pBdMacAddress, braskResultCallback pfCallback,        \
                        void* pParam);                                                                                 \
  int P##_nGetDeviceInfo(braskAddressPtr pDestAddress, braskDeviceInfoCallback pfCallback, void* pParam);              \
  int P##_nStartSwUpdate(braskAddressPtr pDestAddress, braskSwUpdateCallback pfCallback, int numBytes, void* pParam);  \
  int P##_nQueryPort(braskAddressPtr pDestAddress, int nPort, braskDeviceInfoCallback pfCallback, void* pParam);       \
  int P##_nDisconnectPort(braskAddressPtr pDestAddress, int nPort, braskDeviceInfoCallback pfCallback, void* pParam);  \
  int P##_nSendAuthenticationCommand(braskAddressPtr pDestAddress, braskAuthenticationCallback pfCallback, int key,    \
                                     U64 challenge, void* pParam);                                                     \
  int P##_nSendBraskModeNotification(braskAddressPtr pExceptAddress, braskModeType eMode);                             \
  int P##_nSendBraskStateNotification(braskAddressPtr pExceptAddress, braskStateType eLeftState,                       \
                                      braskStateType eRightState);                                                     \
  int P##_nSendBraskDepthNotification(braskAddressPtr pExceptAddress, int nLeftDepth, int nRightDepth);                \
  int P##_nSendBraskLedsNotification(braskAddressPtr pExceptAddress, braskLedType eLedType,                            \
                                     braskIntensityType eLedIntensity, braskIntensityType ePanelIntensity);            \
  int P##_nSendAccessoryPowerNotification(braskAddressPtr pExceptAddress, braskPowerType eLeftAccessoryPower,          \
                                          braskPowerType eRightAccessoryPower);

// A command with one parameter, filled by `fill` from the sender's arguments.
#define ANCHOR_SEND_WITH(link, method, mask, kind, oneTime, fill)                                                   \
  anchor_layer::send_with(link, pDestAddress, method, mask, kind, anchor_layer::fn(pfCallback), pParam, 0, oneTime, \
                          [&](braskParams& p) { fill; })
// For commands that carry no parameter of their own, so there is neither mask nor fill. The macro
// picks up pDestAddress, pfCallback and pParam by name from the function around it; a sender that
// spells one of them differently does not compile. The kind has to match the type of pfCallback,
// since both are handed over separately: P_nGetBraskDepth pairs a braskDepthCallback with
// braskCallbackTypeDepth. The caller chooses oneTime: P_nGetDeviceInfo passes kPersistent, the
// other users here pass kOneTime.
#define ANCHOR_SEND_SIMPLE(link, method, kind, oneTime) \
  anchor_layer::send_simple(link, pDestAddress, method, kind, anchor_layer::fn(pfCallback), pParam, oneTime)
// Besides pDestAddress, pfCallback and pParam this needs a bEnable in the surrounding function.
// Switching a notification on and switching it off are the same method and go through the same
// call; only the value of bEnable differs, so P_nNotifyBraskLeds with bEnable false still sends
// braskMethodNotifyBraskLeds. There is no oneTime argument to choose, unlike in the two macros
// above. Each kind used with it equals that of the matching Get sender, so one callback function
// can take both the answer to P_nGetBraskMode and the reports of P_nNotifyBraskMode.
#define ANCHOR_SUBSCRIBE(link, method, kind) \
  anchor_layer::send_subscribe(link, pDestAddress, method, kind, bEnable, anchor_layer::fn(pfCallback), pParam, 0, 0)

// Expand this once per prefix, in a source file: the functions are not inline, so a second
// expansion would define them twice. Each mask must name exactly the fields its fill assigns;
// P_nSetManualMode sets eTarget and bEnable and passes both bits. Fills of two assignments stand
// in parentheses, as otherwise the preprocessor would split them at the comma and count seven
// arguments for a six-parameter macro. The fill lambda captures the sender's arguments by
// reference, so it may run only before the sender returns. P_nForgetDevice turns a null address
// into a zero one; P_nStartSwUpdate registers a persistent callback.
#define ANCHOR_DEFINE_COMMON_SENDERS(P, link)                                                                          \
  int P##_nSetBraskMode(braskAddressPtr pDestAddress, braskModeType eMode, braskResultCallback pfCallback,             \
                        void* pParam) {                                                                                \
    return ANCHOR_SEND_WITH(link, braskMethodSetBraskMode, braskParamMaskMode, braskCallbackTypeResult,                \
                            anchor_layer::kOneTime, p.eMode = eMode);                                                  \
  }                                                                                                                    \
  int P##_nGetBraskMode(braskAddressPtr pDestAddress, braskModeCallback pfCallback, void* pParam) {                    \
    return ANCHOR_SEND_SIMPLE(link, braskMethodGetBraskMode, braskCallbackTypeMode, anchor_layer::kOneTime);           \
  }                                                                                                                    \
  int P##_nNotifyBraskMode(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskModeCallback pfCallback,                \
                           void* pParam) {                                                                             \
    return ANCHOR_SUBSCRIBE(link, braskMethodNotifyBraskMode, braskCallbackTypeMode);                                  \
  }                                                                                                                    \
  int P##_nPauseBrask(braskAddressPtr pDestAddress, braskTargetType eTarget, braskResultCallback pfCallback,           \
                      void* pParam) {                                                                                  \
    return ANCHOR_SEND_WITH(link, braskMethodPauseBrask, braskParamMaskTarget, braskCallbackTypeResult,                \
                            anchor_layer::kOneTime, p.eTarget = eTarget);                                              \
  }                                                                                                                    \
  int P##_nGetBraskState(braskAddressPtr pDestAddress, braskStateCallback pfCallback, void* pParam) {                  \
    return ANCHOR_SEND_SIMPLE(link, braskMethodGetBraskState, braskCallbackTypeState, anchor_layer::kOneTime);         \
  }                                                                                                                    \
  int P##_nNotifyBraskState(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskStateCallback pfCallback,              \
                            void* pParam) {                                                                            \
    return ANCHOR_SUBSCRIBE(link, braskMethodNotifyBraskState, braskCallbackTypeState);                                \
  }                                                                                                                    \
  int P##_nGetBraskDepth(braskAddressPtr pDestAddress, braskDepthCallback pfCallback, void* pParam) {                  \
    return ANCHOR_SEND_SIMPLE(link, braskMethodGetBraskDepth, braskCallbackTypeDepth, anchor_layer::kOneTime);         \
  }                                                                                                                    \
  int P##_nNotifyBraskDepth(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskDepthCallback pfCallback,              \
                            void* pParam) {                                                                            \
    return ANCHOR_SUBSCRIBE(link, braskMethodNotifyBraskDepth, braskCallbackTypeDepth);                                \
  }                                                                                                                    \
  int P##_nSetBraskLeds(braskAddressPtr pDestAddress, braskLedType eLedType, braskIntensityType eLedIntensity,         \
                        braskResultCallback pfCallback, void* pParam) {                                                \
    return ANCHOR_SEND_WITH(link, braskMethodSetBraskLeds, braskParamMaskLedType | braskParamMaskLedIntensity,         \
                            braskCallbackTypeResult, anchor_layer::kOneTime,                                           \
                            (p.eLedType = eLedType, p.eLedIntensity = eLedIntensity));                                 \
  }                                                                                                                    \
  int P##_nGetBraskLeds(braskAddressPtr pDestAddress, braskLedsCallback pfCallback, void* pParam) {                    \
    return ANCHOR_SEND_SIMPLE(link, braskMethodGetBraskLeds, braskCallbackTypeLeds, anchor_layer::kOneTime);           \
  }                                                                                                                    \
  int P##_nNotifyBraskLeds(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskLedsCallback pfCallback,                \
                           void* pParam) {                                                                             \
    return ANCHOR_SUBSCRIBE(link, braskMethodNotifyBraskLeds, braskCallbackTypeLeds);                                  \
  }                                                                                                                    \
  int P##_nCycleBraskLeds(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam) {                \
    return ANCHOR_SEND_SIMPLE(link, braskMethodCycleBraskLeds, braskCallbackTypeResult, anchor_layer::kOneTime);       \
  }                                                                                                                    \
  int P##_nSetAccessoryPower(braskAddressPtr pDestAddress, braskTargetType eTarget, braskPowerType eAccessoryPower,    \
                             braskResultCallback pfCallback, void* pParam) {                                           \
    return ANCHOR_SEND_WITH(link, braskMethodSetAccessoryPower, braskParamMaskTarget | braskParamMaskAccessoryPower,   \
                            braskCallbackTypeResult, anchor_layer::kOneTime,                                           \
                            (p.eTarget = eTarget, p.eAccessoryPower = eAccessoryPower));                               \
  }                                                                                                                    \
  int P##_nGetAccessoryPower(braskAddressPtr pDestAddress, braskAccessoryPowerCallback pfCallback, void* pParam) {     \
    return ANCHOR_SEND_SIMPLE(link, braskMethodGetAccessoryPower, braskCallbackTypeAccessoryPower,                     \
                              anchor_layer::kOneTime);                                                                 \
  }                                                                                                                    \
  int P##_nNotifyAccessoryPower(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskAccessoryPowerCallback pfCallback, \
                                void* pParam) {                                                                        \
    return ANCHOR_SUBSCRIBE(link, braskMethodNotifyAccessoryPower, braskCallbackTypeAccessoryPower);                   \
  }                                                                                                                    \
  int P##_nPairingEvent(braskAddressPtr pDestAddress, braskPairingEvent ePairingEvent, braskResultCallback pfCallback, \
                        void* pParam) {                                                                                \
    return ANCHOR_SEND_WITH(link, braskMethodPairingEvent, braskParamMaskPairingEvent, braskCallbackTypeResult,        \
                            anchor_layer::kOneTime, p.ePairingEvent = ePairingEvent);                                  \
  }                                                                                                                    \
  int P##_nSetBraskDesignation(braskAddressPtr pDestAddress, braskDesignationType eBraskDesignation,                   \
                               braskResultCallback pfCallback, void* pParam) {                                         \
    return ANCHOR_SEND_WITH(link, braskMethodSetBraskDesignation, braskParamMaskDesignation, braskCallbackTypeResult,  \
                            anchor_layer::kOneTime, p.eDesignation = eBraskDesignation);                               \
  }                                                                                                                    \
  int P##_nReverseBraskDesignation(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam) {       \
    return ANCHOR_SEND_SIMPLE(link, braskMethodReverseBraskDesignation, braskCallbackTypeResult,                       \
                              anchor_layer::kOneTime);                                                                 \
  }                                                                                                                    \
  int P##_nSetManualMode(braskAddressPtr pDestAddress, braskTargetType eTarget, BOOLEAN bEnable,                       \
                         braskResultCallback pfCallback, void* pParam) {                                               \
    return ANCHOR_SEND_WITH(link, braskMethodSetManualMode, braskParamMaskTarget | braskParamMaskEnable,               \
                            braskCallbackTypeResult, anchor_layer::kOneTime,                                           \
                            (p.eTarget = eTarget, p.bEnable = bEnable));                                               \
  }                                                                                                                    \
  int P##_nForgetDevice(braskAddressPtr pDestAddress, BD_ADDR_t* pBdMacAddress, braskResultCallback pfCallback,        \
                        void* pParam) {                                                                                \
    return ANCHOR_SEND_WITH(link, braskMethodForgetDevice, braskParamMaskMacAddress, braskCallbackTypeResult,          \
                            anchor_layer::kOneTime,                                                                    \
                            p.tBdMacAddress = pBdMacAddress != nullptr ? *pBdMacAddress : BD_ADDR_t{});                \
  }                                                                                                                    \
  int P##_nGetDeviceInfo(braskAddressPtr pDestAddress, braskDeviceInfoCallback pfCallback, void* pParam) {             \
    return ANCHOR_SEND_SIMPLE(link, braskMethodGetDeviceInfo, braskCallbackTypeDeviceInfo, anchor_layer::kPersistent); \
  }                                                                                                                    \
  int P##_nStartSwUpdate(braskAddressPtr pDestAddress, braskSwUpdateCallback pfCallback, int numBytes, void* pParam) { \
    return ANCHOR_SEND_WITH(link, braskMethodStartSwUpdate, braskParamMaskNumBytes, braskCallbackTypeSwUpdate,         \
                            anchor_layer::kPersistent, p.nNumBytes = numBytes);                                        \
  }                                                                                                                    \
  int P##_nQueryPort(braskAddressPtr pDestAddress, int nPort, braskDeviceInfoCallback pfCallback, void* pParam) {      \
    return ANCHOR_SEND_WITH(link, braskMethodQueryPort, braskParamMaskPort, braskCallbackTypeDeviceInfo,               \
                            anchor_layer::kOneTime, p.nPort = nPort);                                                  \
  }                                                                                                                    \
  int P##_nDisconnectPort(braskAddressPtr pDestAddress, int nPort, braskDeviceInfoCallback pfCallback, void* pParam) { \
    return ANCHOR_SEND_WITH(link, braskMethodDisconnectPort, braskParamMaskPort, braskCallbackTypeDeviceInfo,          \
                            anchor_layer::kOneTime, p.nPort = nPort);                                                  \
  }                                                                                                                    \
  /* One-time: the answer ends the request, so challenges never fill the registry. */                                  \
  int P##_nSendAuthenticationCommand(braskAddressPtr pDestAddress, braskAuthenticationCallback pfCallback, int key,    \
                                     U64 challenge, void* pParam) {                                                    \
    return ANCHOR_SEND_WITH(link, braskMethodAuthChallenge, braskParamMaskEncryptionKey | braskParamMaskData,          \
                            braskCallbackTypeAuthentication, anchor_layer::kOneTime,                                   \
                            (p.nKey = key, p.u64AuthData = challenge));                                                \
  }                                                                                                                    \
  /* The unit is never the anchor: it has nothing of its own to notify. */                                             \
  int P##_nSendBraskModeNotification(braskAddressPtr, braskModeType) { return -1; }                                    \
  int P##_nSendBraskStateNotification(braskAddressPtr, braskStateType, braskStateType) { return -1; }                  \
  int P##_nSendBraskDepthNotification(braskAddressPtr, int, int) { return -1; }                                        \
  int P##_nSendBraskLedsNotification(braskAddressPtr, braskLedType, braskIntensityType, braskIntensityType) {          \
    return -1;                                                                                                         \
  }                                                                                                                    \
  int P##_nSendAccessoryPowerNotification(braskAddressPtr, braskPowerType, braskPowerType) { return -1; }

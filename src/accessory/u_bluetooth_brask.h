// The shallow-water anchor protocol, version 1: the older, smaller form of
// the protocol (27 methods, 26 parameters, "apiver" 1) on the same message
// shape, records and enumerations as version 2, with tables, a registry of
// 32 pending requests (20 ticks each) and an id counter of its own.
//
// The module is transport-free, like version 2: the owner of the link frames
// the received bytes (bCompleteBraskMessage), parses the object copied out as
// zero-terminated text and executes it when the parse gave 0; the messages
// the module sends go to the transmit callback (nSetBraskControlMsgCallback),
// which composes them (nComposeBraskMessage). A version 1 message owns
// nothing: there is nothing to release. Everything runs in the one thread
// that owns the link; the composer's temporary file is version 2's too, so
// the two versions never compose at the same time.
#pragma once

#include "accessory/anchorlayer.h"
#include "accessory/anchorlayer_ops.h"
#include "accessory/anchorlayer_senders.h"
#include "accessory/anchortypes.h"
#include "accessory/u_json_decoder.h"

// ---- Catalogue ----
// The methods of version 1 in number order with their callback kind:
// PLAIN(name, kind) for a method without notifications, NOTIFY(name, kind)
// for one with them.
#define U_BLUETOOTH_BRASK_METHODS(PLAIN, NOTIFY)                                                                 \
  PLAIN(SetBraskMode, Result)                                                                                    \
  PLAIN(GetBraskMode, Mode)                                                                                      \
  NOTIFY(NotifyBraskMode, Mode) PLAIN(DeployBrask, Result) PLAIN(RetractBrask, Result) PLAIN(PauseBrask, Result) \
      PLAIN(GetBraskState, State) NOTIFY(NotifyBraskState, State) PLAIN(GetBraskDepth, Depth)                    \
          NOTIFY(NotifyBraskDepth, Depth) PLAIN(SetBraskLeds, Result) PLAIN(GetBraskLeds, Leds)                  \
              NOTIFY(NotifyBraskLeds, Leds) PLAIN(CycleBraskLeds, Result) PLAIN(SetAccessoryPower, Result)       \
                  PLAIN(GetAccessoryPower, AccessoryPower) NOTIFY(NotifyAccessoryPower, AccessoryPower)          \
                      PLAIN(PairingEvent, Result) PLAIN(SetBraskDesignation, Result)                             \
                          PLAIN(ReverseBraskDesignation, Result) PLAIN(SetManualMode, Result)                    \
                              PLAIN(ForgetDevice, Result) PLAIN(GetDeviceInfo, DeviceInfo)                       \
                                  PLAIN(StartSwUpdate, SwUpdate) PLAIN(QueryPort, DeviceInfo)                    \
                                      PLAIN(DisconnectPort, DeviceInfo) PLAIN(AuthChallenge, Authentication)

namespace u_bluetooth_brask {

using anchor_layer::braskHeaderEntry;
using anchor_layer::braskParamEntry;
using anchor_layer::NameRow;

inline constexpr int kMethods = 27;     // methods 0 to 26
inline constexpr int kMethodRows = 28;  // with the "Unknown" row
inline constexpr int kParamRows = 26;   // bits 0 to 25
inline constexpr braskParamMask kParamBits = (1ull << kParamRows) - 1;

extern const braskHeaderEntry (&s_braskHeaderTable)[8];
// The header keys, message types, targets, designations, LEDs, intensities,
// power states and pairing events are version 2's rows.
extern const NameRow<braskMsgType> (&s_braskMsgTable)[5];
extern const NameRow<braskResultCode> s_braskResultCodeTable[9];
extern const NameRow<braskMethod> s_braskMethodTable[kMethodRows];
extern const braskParamEntry s_braskParamTable[kParamRows];
extern const NameRow<braskModeType> s_braskModeTable[4];
extern const NameRow<braskTargetType> (&s_braskTargetTable)[4];
extern const NameRow<braskDesignationType> (&s_braskDesignationTable)[4];
extern const NameRow<braskStateType> s_braskStateTable[10];
extern const NameRow<braskLedType> (&s_braskLedTable)[5];
extern const NameRow<braskIntensityType> (&s_braskIntensityTable)[5];
extern const NameRow<braskPowerType> (&s_braskPowerTable)[3];
extern const NameRow<braskPeerType> s_braskPeerTable[12];
extern const NameRow<braskPairingEvent> (&s_braskPairingEventTable)[5];

// Expected parameters of each method, in the order Cmd, Rsp, Notify, Nak;
// rows 27 to 61 are empty.
extern const braskParamMask (&s_braskExpectedParamMask)[braskMethodCount][braskMsgCount];
// The handler of each method 0 to 26 and message type.
extern const braskMethodFunc s_braskExecuteMethod[kMethods][braskMsgCount];

// This version's table set and link for the shared layer.
extern const anchor_layer::Tables kTables;
extern anchor_layer::Link s_link;

}  // namespace u_bluetooth_brask

// ---- Message layer ----
ANCHOR_DECLARE_COMMON_OPERATIONS(U_BLUETOOTH_BRASK)
// The first complete object of the received bytes, exactly as version 2 frames.
BOOLEAN U_BLUETOOTH_BRASK_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex,
                                                int* pnMessageSize);
// The parameters of `params` checked against those the method and type expect.
int U_BLUETOOTH_BRASK_nParseBraskParams(JSON_decoder params, braskMethod eMethod, braskMsgType eType,
                                        braskParams* pParams);
// Reads "A1:B2:C3:D4:E5:F6" into pAddr (BD_ADDR5 first); 0, or -1 with the
// bytes cleared. The all-zero text stays zero.
int U_BLUETOOTH_BRASK_nParseMacAddress(const char* pcText, BD_ADDR_t* pAddr);

// ---- Registry ----
inline constexpr int U_BLUETOOTH_BRASK_CALLBACK_ENTRIES = 32;
inline constexpr U32 U_BLUETOOTH_BRASK_TIMEOUT_TICKS = 20;

int U_BLUETOOTH_BRASK_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                   braskCallbackType eCallbackType, void* pfCallback, void* pParam,
                                   BOOLEAN bOneTimeCallback);
int U_BLUETOOTH_BRASK_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                      void** ppfCallback, void** ppParam);
// Releases the first matching entry; 0 when one was released, -1 when none.
int U_BLUETOOTH_BRASK_nRemoveCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType);
// Tests only: a read-only view of the registry's entry i (0 to 31).
const braskCallbackEntry* U_BLUETOOTH_BRASK_pEntryForTests(int i);

// ---- Handlers, named by method and message type ----
#define U_BLUETOOTH_BRASK_DECLARE_PLAIN(name, kind)                  \
  int U_BLUETOOTH_BRASK_nHandle##name##Cmd(braskMessage* pBraskMsg); \
  int U_BLUETOOTH_BRASK_nHandle##name##Rsp(braskMessage* pBraskMsg);
#define U_BLUETOOTH_BRASK_DECLARE_NOTIFY(name, kind) \
  U_BLUETOOTH_BRASK_DECLARE_PLAIN(name, kind)        \
  int U_BLUETOOTH_BRASK_nHandle##name##Notify(braskMessage* pBraskMsg);
U_BLUETOOTH_BRASK_METHODS(U_BLUETOOTH_BRASK_DECLARE_PLAIN, U_BLUETOOTH_BRASK_DECLARE_NOTIFY)
#undef U_BLUETOOTH_BRASK_DECLARE_NOTIFY
#undef U_BLUETOOTH_BRASK_DECLARE_PLAIN

// ---- Senders ----
ANCHOR_DECLARE_COMMON_SENDERS(U_BLUETOOTH_BRASK)
// "target" and the mask bit 34, which carries no value in version 1.
int U_BLUETOOTH_BRASK_nDeployBrask(braskAddressPtr pDestAddress, braskTargetType eTarget,
                                   braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nRetractBrask(braskAddressPtr pDestAddress, braskTargetType eTarget,
                                    braskResultCallback pfCallback, void* pParam);

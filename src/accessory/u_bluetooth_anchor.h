// The shallow-water anchor protocol, version 2: JSON messages between the
// head unit and a Brask anchor over a Bluetooth link.
//
// The module is transport-free. The owner of the link feeds it what it
// receives and transmits what it composes:
//   receive:  bCompleteBraskMessage finds one object in the received bytes;
//             the owner copies it out as zero-terminated text, clears a
//             braskMessage (vInitBraskMessage), parses it, executes it when
//             the parse gave 0, releases it (vFreeBraskMessage) and drops
//             the consumed bytes;
//   send:     a sender or a handler hands a braskMessage to the transmit
//             callback (nSetBraskControlMsgCallback), which composes it
//             (nComposeBraskMessage) and sends the text;
//   time:     vTimerTick once per tick; a request waits 60 ticks for its answer.
// Everything runs in the one thread that owns the link: nothing is locked.
#pragma once

#include "accessory/anchorlayer.h"
#include "accessory/anchorlayer_ops.h"
#include "accessory/anchorlayer_senders.h"
#include "accessory/anchortypes.h"
#include "accessory/u_json_decoder.h"

// ---- Catalogue ----
namespace u_bluetooth_anchor {

using anchor_layer::braskHeaderEntry;
using anchor_layer::braskParamEntry;
using anchor_layer::lookup_name;
using anchor_layer::lookup_value;
using anchor_layer::NameRow;

// No address: the mark of a free registry slot.
inline constexpr BD_ADDR_t s_tBdZeroAddress{};
inline constexpr braskAddress s_sZeroAddress{};

inline constexpr int kHeaderRows = 8;
inline constexpr int kParamRows = 41;
inline constexpr int kMethodRows = 63;

extern const braskHeaderEntry s_braskHeaderTable[kHeaderRows];
extern const NameRow<braskMsgType> s_braskMsgTable[5];
extern const NameRow<braskResultCode> s_braskResultCodeTable[11];
extern const NameRow<braskMethod> s_braskMethodTable[kMethodRows];
extern const braskParamEntry s_braskParamTable[kParamRows];
extern const NameRow<braskModeType> s_braskModeTable[6];
extern const NameRow<braskTargetType> s_braskTargetTable[4];
extern const NameRow<braskDesignationType> s_braskDesignationTable[4];
extern const NameRow<braskStateType> s_braskStateTable[11];
extern const NameRow<braskLedType> s_braskLedTable[5];
extern const NameRow<braskIntensityType> s_braskIntensityTable[5];
extern const NameRow<braskPowerType> s_braskPowerTable[3];
extern const NameRow<braskSpeedType> s_braskSpeedTable[4];
extern const NameRow<braskActiveAnchoringType> s_braskActiveAnchoringTable[4];
extern const NameRow<braskPairingEvent> s_braskPairingEventTable[5];
extern const NameRow<braskPeerType> s_braskPeerTable[13];

// Expected parameters of each method, in the order Cmd, Rsp, Notify, Nak.
extern const braskParamMask s_braskExpectedParamMask[braskMethodCount][braskMsgCount];
// The handler of each method and message type.
extern const braskMethodFunc s_braskExecuteMethod[braskMethodCount][braskMsgCount];

// This version's table set and link for the shared layer.
extern const anchor_layer::Tables kTables;
extern anchor_layer::Link s_link;

}  // namespace u_bluetooth_anchor

#define BRASK_LOOKUP_PAIR(Ending, Type, table)                                                      \
  inline Type U_BLUETOOTH_ANCHOR_eParseBrask##Ending(const char* pcName) {                          \
    return u_bluetooth_anchor::lookup_name(u_bluetooth_anchor::table, pcName);                      \
  }                                                                                                 \
  inline const char* U_BLUETOOTH_ANCHOR_pcComposeBrask##Ending(Type eValue) {                       \
    return u_bluetooth_anchor::lookup_value(u_bluetooth_anchor::table, eValue);                     \
  }
BRASK_LOOKUP_PAIR(Msg, braskMsgType, s_braskMsgTable)
BRASK_LOOKUP_PAIR(ResultCode, braskResultCode, s_braskResultCodeTable)
BRASK_LOOKUP_PAIR(Method, braskMethod, s_braskMethodTable)
BRASK_LOOKUP_PAIR(Mode, braskModeType, s_braskModeTable)
BRASK_LOOKUP_PAIR(Target, braskTargetType, s_braskTargetTable)
BRASK_LOOKUP_PAIR(Designation, braskDesignationType, s_braskDesignationTable)
BRASK_LOOKUP_PAIR(State, braskStateType, s_braskStateTable)
BRASK_LOOKUP_PAIR(Led, braskLedType, s_braskLedTable)
BRASK_LOOKUP_PAIR(Intensity, braskIntensityType, s_braskIntensityTable)
BRASK_LOOKUP_PAIR(Power, braskPowerType, s_braskPowerTable)
BRASK_LOOKUP_PAIR(Speed, braskSpeedType, s_braskSpeedTable)
BRASK_LOOKUP_PAIR(ActiveAnchoring, braskActiveAnchoringType, s_braskActiveAnchoringTable)
BRASK_LOOKUP_PAIR(Peer, braskPeerType, s_braskPeerTable)
BRASK_LOOKUP_PAIR(PairingEvent, braskPairingEvent, s_braskPairingEventTable)
#undef BRASK_LOOKUP_PAIR

// The parameter table by name: the parameter's mask bit, 0 for no row.
braskParamMask U_BLUETOOTH_ANCHOR_eParseBraskParam(const char* pcName);
// The parameter's name by its mask bit, null for no row.
const char* U_BLUETOOTH_ANCHOR_pcComposeBraskParam(braskParamMask eParam);

// ---- Message layer ----
ANCHOR_DECLARE_COMMON_OPERATIONS(U_BLUETOOTH_ANCHOR)
inline constexpr const char* BRASK_JSON_FILE = "/tmp/torvex/bt_brask_JSON_file.txt";
inline constexpr int BRASK_TRANSFER_TEXT_MAX = 1024;  // joined "transferData" characters
inline constexpr int BRASK_TRANSFER_PIECE = 128;      // characters per composed piece

// The first complete object of the received bytes: TRUE with its start and
// size; FALSE when there is none yet (start at its "{", or 0 without one).
BOOLEAN U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex,
                                                 int* pnMessageSize);
// The parameters of `params` checked against those the method and type expect.
int U_BLUETOOTH_ANCHOR_nParseBraskParams(JSON_decoder params, braskMethod eMethod, braskMsgType eType,
                                         braskParams* pParams, braskAddress* pSrcAddress);
// Reads "A1:B2:C3:D4:E5:F6" into pAddr (BD_ADDR5 first); 0, or -1 with the
// bytes cleared. The all-zero text gives the source address.
int U_BLUETOOTH_ANCHOR_nParseMacAddress(const char* pcText, BD_ADDR_t* pAddr, const braskAddress* pSrcAddress);
void U_BLUETOOTH_ANCHOR_vInitBraskMessage(braskMessage* pBraskMsg);
void U_BLUETOOTH_ANCHOR_vFreeBraskMessage(braskMessage* pBraskMsg);
U32 U_BLUETOOTH_ANCHOR_u32GetAnchorType(void);
// Decoded transfer-data blocks attached to messages and not yet released.
S32 U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(void);

// ---- Registry ----
inline constexpr int BRASK_CALLBACK_ENTRIES = 64;
inline constexpr U32 BRASK_TIMEOUT_TICKS = 60;

int U_BLUETOOTH_ANCHOR_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                    braskCallbackType eCallbackType, void* pfCallback, void* pParam, FOURCHARID fcid,
                                    BOOLEAN bOneTimeCallback);
int U_BLUETOOTH_ANCHOR_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                       void** ppfCallback, void** ppParam, FOURCHARID* pfcid);
// Releases the first matching entry (id 0 matches any id); 0 when one was
// released, -1 when none matched.
int U_BLUETOOTH_ANCHOR_nRemoveCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                       FOURCHARID fcid);
// Hands a message to the transmit callback: its value, or -1 without one.
int U_BLUETOOTH_ANCHOR_nTransmit(braskMessage* pBraskMsg);
// Tests only: a read-only view of the registry's entry i (0 to 63).
const braskCallbackEntry* U_BLUETOOTH_ANCHOR_pEntryForTests(int i);

// Handlers, named by method and message type.
#define BRASK_DECLARE_HANDLERS(name, text)                        \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Cmd(braskMessage* pBraskMsg); \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Rsp(braskMessage* pBraskMsg);
BRASK_METHOD_LIST(BRASK_DECLARE_HANDLERS)
#undef BRASK_DECLARE_HANDLERS
// The methods with notifications.
#define BRASK_NOTIFY_LIST(X) \
  X(NotifyBraskMode)         \
  X(NotifyBraskState)        \
  X(NotifyBraskDepth)        \
  X(NotifyBraskLeds)         \
  X(NotifyAccessoryPower)    \
  X(NotifyAnchorSpeed)       \
  X(NotifyMediumSpeed)       \
  X(NotifyLowSpeed)          \
  X(NotifyHighSpeed)         \
  X(NotifyDeploySensitivity) \
  X(NotifyDeploySensitivityRight) \
  X(NotifyStowSensitivity)   \
  X(NotifyStowSensitivityRight) \
  X(NotifyActiveAnchoring)   \
  X(NotifyDatabaseItem)
#define BRASK_DECLARE_NOTIFY(name) int U_BLUETOOTH_ANCHOR_nHandle##name##Notify(braskMessage* pBraskMsg);
BRASK_NOTIFY_LIST(BRASK_DECLARE_NOTIFY)
#undef BRASK_DECLARE_NOTIFY

// ---- Senders ----
struct tag_braskNotifyCallbackSet {
  braskModeCallback pfModeCallback;
  braskStateCallback pfStateCallback;
  braskDepthCallback pfDepthCallback;
  braskLedsCallback pfLedsCallback;
  braskAccessoryPowerCallback pfAccessoryPowerCallback;
  braskSpeedCallback pfSpeedCallback;
  braskMediumSpeedCallback pfMediumSpeedCallback;
  braskLowSpeedCallback pfLowSpeedCallback;
  braskHighSpeedCallback pfHighSpeedCallback;
  braskDeploySensitivityCallback pfDeploySensitivityCallback;
  braskDeploySensitivityRightCallback pfDeploySensitivityRightCallback;
  braskStowSensitivityCallback pfStowSensitivityCallback;
  braskStowSensitivityRightCallback pfStowSensitivityRightCallback;
  braskActiveAnchoringCallback pfActiveAnchoringCallback;
};
using braskNotifyCallbackSet = tag_braskNotifyCallbackSet;

ANCHOR_DECLARE_COMMON_SENDERS(U_BLUETOOTH_ANCHOR)
int U_BLUETOOTH_ANCHOR_nSetAnchorSpeed(braskAddressPtr pDestAddress, braskSpeedType eSpeed,
                                       braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nGetAnchorSpeed(braskAddressPtr pDestAddress, braskSpeedCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nNotifyAnchorSpeed(braskAddressPtr pDestAddress, BOOLEAN bEnable, braskSpeedCallback pfCallback,
                                          void* pParam);
#define BRASK_DECLARE_INT_GROUP(Name)                                                                          \
  int U_BLUETOOTH_ANCHOR_nSet##Name(braskAddressPtr pDestAddress, int n##Name, braskResultCallback pfCallback,  \
                                    void* pParam);                                                            \
  int U_BLUETOOTH_ANCHOR_nGet##Name(braskAddressPtr pDestAddress, brask##Name##Callback pfCallback, void* pParam); \
  int U_BLUETOOTH_ANCHOR_nNotify##Name(braskAddressPtr pDestAddress, BOOLEAN bEnable,                          \
                                       brask##Name##Callback pfCallback, void* pParam);
BRASK_DECLARE_INT_GROUP(MediumSpeed)
BRASK_DECLARE_INT_GROUP(LowSpeed)
BRASK_DECLARE_INT_GROUP(HighSpeed)
BRASK_DECLARE_INT_GROUP(DeploySensitivity)
BRASK_DECLARE_INT_GROUP(DeploySensitivityRight)
BRASK_DECLARE_INT_GROUP(StowSensitivity)
BRASK_DECLARE_INT_GROUP(StowSensitivityRight)
#undef BRASK_DECLARE_INT_GROUP
int U_BLUETOOTH_ANCHOR_nSetActiveAnchoring(braskAddressPtr pDestAddress, braskActiveAnchoringType eActiveAnchoring,
                                           braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nGetActiveAnchoring(braskAddressPtr pDestAddress, braskActiveAnchoringCallback pfCallback,
                                           void* pParam);
int U_BLUETOOTH_ANCHOR_nNotifyActiveAnchoring(braskAddressPtr pDestAddress, BOOLEAN bEnable,
                                              braskActiveAnchoringCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nSetDatabaseItem(braskAddressPtr pDestAddress, FOURCHARID fcid, U32 u32Value,
                                        braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nGetDatabaseItem(braskAddressPtr pDestAddress, FOURCHARID fcid, braskFcidCallback pfCallback,
                                        void* pParam);
int U_BLUETOOTH_ANCHOR_nNotifyDatabaseItem(braskAddressPtr pDestAddress, FOURCHARID fcid, BOOLEAN bEnable,
                                           braskFcidCallback pfCallback, void* pParam);

int U_BLUETOOTH_ANCHOR_nDeployBrask(braskAddressPtr pDestAddress, braskTargetType eTarget, BOOLEAN bHeld,
                                    braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nRetractBrask(braskAddressPtr pDestAddress, braskTargetType eTarget, BOOLEAN bHeld,
                                     braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_nConnectToFactoryTest(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nGetLogCount(braskAddressPtr pDestAddress, braskLogCountCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nReadLog(braskAddressPtr pDestAddress, int nLogIndex, braskReadLogCallback pfCallback,
                                void* pParam);
int U_BLUETOOTH_ANCHOR_nEraseLogs(braskAddressPtr pDestAddress, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_ANCHOR_nResetFactoryDefaults(braskAddressPtr pDestAddress, braskResultCallback pfCallback,
                                             void* pParam);

// Declared for the owner of the link; they send nothing and return -1.
int U_BLUETOOTH_ANCHOR_nNotify(braskAddressPtr pDestAddress, braskNotifyCallbackSet* pCallbackSet, void* pParam);
int U_BLUETOOTH_ANCHOR_nSendAnchorSpeedNotification(braskAddressPtr pExceptAddress, braskSpeedType eSpeed);
int U_BLUETOOTH_ANCHOR_nSendMediumSpeedNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendLowSpeedNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendHighSpeedNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendDeploySensitivityNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendDeploySensitivityRightNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendStowSensitivityNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendStowSensitivityRightNotification(braskAddressPtr pExceptAddress, int nValue);
int U_BLUETOOTH_ANCHOR_nSendActiveAnchoringNotification(braskAddressPtr pExceptAddress,
                                                        braskActiveAnchoringType eActiveAnchoring);
int U_BLUETOOTH_ANCHOR_nSendDatabaseItemNotification(braskAddressPtr pExceptAddress, FOURCHARID fcid, U32 u32Value);

// The head unit's side of the downrigger network: the state of its relation
// to the network's master downrigger (13 states driven by 26 events), the
// receive path into the downrigger protocol, the subscriptions, the commands
// the user interface sends with their preconditions, the held manual up and
// down, the map between the network's items and the head unit's own items,
// and the queries the sonar view asks.
//
// The profile has an owner (the networking task holding the Bluetooth link):
// the profile raises an event by calling the owner's event callback, and the
// owner hands each event back, with those it observes on the link, to
// U_ZENLITH_CONTROL_PROFILE_vHandleEvent; the owner also calls
// U_ZENLITH_CONTROL_PROFILE_vHandleTimer periodically. Everything runs in
// the owner's thread except the three queries of the sonar view
// (bDeviceConnected, eGetDeviceIdFromLabel, fcidGetMappedControlHeadDbItem),
// which read only atomic words.
//
// Files: the link and its commands (u_zenlith_control_profile.cpp), the
// database map (u_zenlith_control_profile_map.cpp).
#pragma once

#include "accessory/u_bluetooth_json.h"
#include "runtime/h_database.h"
#include "runtime/types.h"

enum ZenlithControlState : S32 {
  ZenlithControlStateUninitialized = 0,
  ZenlithControlStateUnpaired = 1,
  ZenlithControlStateClient = 2,
  ZenlithControlStatePairingScanning = 3,
  ZenlithControlStatePairingFound = 4,
  ZenlithControlStatePairingConnecting = 5,
  ZenlithControlStatePairedDisconnected = 6,
  ZenlithControlStateConnecting = 7,
  ZenlithControlStateConnected = 8,
  ZenlithControlStateAuthorized = 9,
  ZenlithControlStateSoftwareUpdate = 10,
  ZenlithControlStateSoftwareUpdateSuccess = 11,
  ZenlithControlStateSoftwareUpdateFailure = 12,
};

enum ZenlithEvent : S32 {
  ZenlithEventInitUnpaired = 0,
  ZenlithEventInitPaired = 1,
  ZenlithEventConnectAsClient = 2,
  ZenlithEventConnectAsClientFailed = 3,
  ZenlithEventDisconnectAsClient = 4,
  ZenlithEventDisconnectAsClientFailed = 5,
  ZenlithEventStartScan = 6,
  ZenlithEventScanError = 7,
  ZenlithEventScanStopped = 8,
  ZenlithEventScanFound = 9,
  ZenlithEventConnectToMaster = 10,
  ZenlithEventConnectionFailed = 11,
  ZenlithEventConnected = 12,
  ZenlithEventAuthorized = 13,
  ZenlithEventData = 14,
  ZenlithEventDisconnected = 15,
  ZenlithEventForgotten = 16,
  ZenlithEventManualUpDown = 17,
  ZenlithEventCycleMode = 18,
  ZenlithEventBottomTracking = 19,
  ZenlithEventOpMode = 20,
  ZenlithEventDeviceInfo = 21,
  ZenlithEventLabelChanged = 22,
  ZenlithEventSoftwareUpdate = 23,
  ZenlithEventSoftwareUpdateSuccess = 24,
  ZenlithEventSoftwareUpdateFailure = 25,
};

struct ZenlithEventScanFoundParams {
  BD_ADDR_t bdAddress;
};
struct ZenlithEventDataParams {
  const U8* pcData;
  S32 nSize;
};
// One pointer, read as the member that fits the event; the events the
// profile raises itself carry none.
union ZenlithEventParams {
  const ZenlithEventScanFoundParams* pScanFoundParams;
  const ZenlithEventDataParams* pDataParams;
  const void* pVoidParams;
};
inline ZenlithEventParams ZenlithNoParams() {
  ZenlithEventParams p;
  p.pVoidParams = nullptr;
  return p;
}

enum ZenlithOpMode : S32 {
  ZenlithOpModeNone = 0,
  ZenlithOpModeHome = 1,
  ZenlithOpModeDeployed = 2,
  ZenlithOpModeShortStop = 3,
  ZenlithOpModeManualUp = 4,
  ZenlithOpModeManualDown = 5,
  ZenlithOpModeAutoUp = 6,
  ZenlithOpModeCycleUp = 7,
  ZenlithOpModeCyclePause = 8,
  ZenlithOpModeCycleDown = 9,
  ZenlithOpModeBottomTrackingUp = 10,
  ZenlithOpModeBottomTrackingDown = 11,
  ZenlithOpModeBottomTrackingStay = 12,
  ZenlithOpModePresetDepthUp = 13,
  ZenlithOpModePresetDepthDown = 14,
};

enum ZenlithDbType : S32 {
  ZenlithDbTypeMasterStatus = 0,
  ZenlithDbTypeClientStatus = 1,
  ZenlithDbTypeMasterSetting = 2,
  ZenlithDbTypeClientSetting = 3,
  ZenlithDbTypeGlobalSetting = 4,
  ZenlithDbTypeControllerDisabledSetting = 5,
};

enum ZenlithDeviceLabel : S32 {
  ZenlithDeviceLabel_All = 48,
  ZenlithDeviceLabel_1 = 49,
  ZenlithDeviceLabel_2 = 50,
  ZenlithDeviceLabel_3 = 51,
  ZenlithDeviceLabel_4 = 52,
};

// One row of the map: the network's id, the head unit's item for
// downriggers 1 to 4 (one id four times for items that exist once), the
// row's type and the kind of the head unit's item.
struct ZenlithDatabaseItemMap {
  FOURCHARID fcidZenlith;
  FOURCHARID fcidControlHead[4];
  ZenlithDbType eZenlithDbType;
  DATA_TYPE eDataType;
};
inline constexpr int ZENLITH_MAP_ROWS = 45;
extern const ZenlithDatabaseItemMap s_ZenlithDatabaseItemMap[ZENLITH_MAP_ROWS];

// The position of an iteration over the head unit's items of the map.
struct NetworkDbItemState {
  S32 nRow;
  S32 nColumn;
};

using ZenlithEventCallback = void (*)(ZenlithEvent eEvent, ZenlithEventParams params);
using ZenlithNetworkingCommandCallback = S32 (*)(jsonMethod eMethod, jsonDeviceId eDeviceId,
                                                 jsonDepthPreset eDepthPreset, BOOLEAN bFlag);
using ZenlithNetworkingDeviceInfoCallback = void (*)(const jsonDeviceInfo* pDeviceInfo);
using ZenlithSoftwareUpdateCallback = BOOLEAN (*)(U8* pu8Buffer, S32 nBufferSize, S32 nNumBytes,
                                                  jsonResultCode eResult);
// The owner's writer of a composed text to the link (the zero-terminated
// text and its length).
using ZenlithLinkWriter = void (*)(const char* pcText, S32 nLength);

inline constexpr int ZENLITH_BUFFER_BYTES = 4096;
inline constexpr int ZENLITH_SW_UPDATE_BYTES = 512;
inline constexpr int ZENLITH_DEVICES = 4;

// ---------------------------------------------------------------------------
// Start and set-up
// ---------------------------------------------------------------------------

// 0, or -1 when the state is not Uninitialized. Raises InitPaired (a master
// address stored in 'SBO1'/'SBO2') or InitUnpaired when there is a callback.
S32 U_ZENLITH_CONTROL_PROFILE_nInit(const BD_ADDR_t* pBdAddress, const char* pcDeviceName,
                                    const char* pcSerialNumber, S32 nSoftwareVersion,
                                    ZenlithEventCallback pfCallback);
void U_ZENLITH_CONTROL_PROFILE_vSetNetworkingCallbacks(ZenlithNetworkingCommandCallback pfCommandCallback,
                                                       ZenlithNetworkingDeviceInfoCallback pfDeviceInfoCallback);
S32 U_ZENLITH_CONTROL_PROFILE_nSetDeviceInfo(const jsonDeviceInfo* pDeviceInfo);
// Where the composed texts go (null: nowhere; they stay in the transmit
// buffer only).
void U_ZENLITH_CONTROL_PROFILE_vSetLinkWriter(ZenlithLinkWriter pfWriter);
// The last composed text (zero-terminated).
const char* U_ZENLITH_CONTROL_PROFILE_pcGetTxText();
// Everything back to its start (Uninitialized, no callbacks, empty buffers,
// labels, modes and holds cleared). For the owner's restart and for tests;
// the protocol's own tables are reset by U_BLUETOOTH_JSON_vReset.
void U_ZENLITH_CONTROL_PROFILE_vReset();

// For tests: puts a raw state word in place (also one no event leads to).
void U_ZENLITH_CONTROL_PROFILE_vForceStateForTests(S32 nState);

// ---------------------------------------------------------------------------
// Link control
// ---------------------------------------------------------------------------

void U_ZENLITH_CONTROL_PROFILE_vScan();
void U_ZENLITH_CONTROL_PROFILE_vConnect();
void U_ZENLITH_CONTROL_PROFILE_vConnectNetworkClient();
void U_ZENLITH_CONTROL_PROFILE_vDisconnectNetworkClient();
void U_ZENLITH_CONTROL_PROFILE_vForgetMaster();
void U_ZENLITH_CONTROL_PROFILE_vDisconnect();
void U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEvent eZenlithEvent, ZenlithEventParams pParams);
void U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
void U_ZENLITH_CONTROL_PROFILE_vHandleTimer();
// The receive step of a Data event.
void U_ZENLITH_CONTROL_PROFILE_vHandleData(const U8* pcData, S32 nSize);
// The receive buffer's fill level.
S32 U_ZENLITH_CONTROL_PROFILE_nRxBufferFill();

// ---------------------------------------------------------------------------
// Callbacks handed to the message layer
// ---------------------------------------------------------------------------

S32 U_ZENLITH_CONTROL_PROFILE_nTxMessageCallback(jsonMessage* pMessage, void* pParam);
S32 U_ZENLITH_CONTROL_PROFILE_nResultCallback(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                              jsonMethod eMethod, jsonResultCode eResult, void* pParam);
S32 U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCallback(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId,
                                                      jsonMsgType eMsgType, jsonMethod eMethod,
                                                      jsonResultCode eResult, S32 nNumBytes, void* pParam);
S32 U_ZENLITH_CONTROL_PROFILE_nDeviceInfoCallback(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                                  jsonMethod eMethod, jsonResultCode eResult,
                                                  const jsonDeviceInfo* pDeviceInfo, void* pParam);
S32 U_ZENLITH_CONTROL_PROFILE_nDbItemsCallback(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                               jsonMethod eMethod, jsonResultCode eResult,
                                               const jsonDbItemArray* pDbItemArray, void* pParam);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

ZenlithControlState U_ZENLITH_CONTROL_PROFILE_eGetControlState();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bUninitialized();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bUnpaired();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bClientMode();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bPairingScanning();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bPairingFound();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bPairingConnecting();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bPairing();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bPaired();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bConnecting();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bConnected();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bAuthorized();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bReadyForCommand();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bUpdatingSoftware();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bSoftwareUpdateSuccess();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bSoftwareUpdateFailure();
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bSoftwareUpdateComplete();
// Any thread: the state and the connected flags of downriggers 1 to 4, as
// the owner's thread last left the device table.
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualUp(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualDown(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bActive(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bCycleMode(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bBottomTracking(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceId eDeviceId);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualDownHeld(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nGetBdAddress(BD_ADDR_t* pBdAddress);
U64 U_ZENLITH_CONTROL_PROFILE_u64GetAdress();
U32 U_ZENLITH_CONTROL_PROFILE_u32GetControllerVersion();
S32 U_ZENLITH_CONTROL_PROFILE_nGetDeviceInfoArray(jsonDeviceInfoArray* pDeviceInfoArray);

// ---------------------------------------------------------------------------
// Commands: -1 when refused; otherwise the sender's (or the networking
// callback's) result.
// ---------------------------------------------------------------------------

S32 U_ZENLITH_CONTROL_PROFILE_nSetWaterZeroCommand(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nAutoUpCommand(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(jsonDeviceId eDeviceId, BOOLEAN bPress);
S32 U_ZENLITH_CONTROL_PROFILE_nManualDownCommand(jsonDeviceId eDeviceId, BOOLEAN bPress);
S32 U_ZENLITH_CONTROL_PROFILE_nCycleModeCommand(jsonDeviceId eDeviceId, BOOLEAN bEnable);
S32 U_ZENLITH_CONTROL_PROFILE_nBottomTrackingCommand(jsonDeviceId eDeviceId, BOOLEAN bEnable);
S32 U_ZENLITH_CONTROL_PROFILE_nPowerOffCommand(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nRestoreDefaultsCommand(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nGoToDepthPresetCommand(jsonDeviceId eDeviceId, jsonDepthPreset eDepthPreset);
S32 U_ZENLITH_CONTROL_PROFILE_nIdentifyDownriggerCommand(jsonDeviceId eDeviceId);
S32 U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCommand(S32 nVersion, S32 nNumBytes,
                                                     ZenlithSoftwareUpdateCallback pfCallback);
void U_ZENLITH_CONTROL_PROFILE_vStopManualUpDown();

// ---------------------------------------------------------------------------
// The database map
// ---------------------------------------------------------------------------

FOURCHARID U_ZENLITH_CONTROL_PROFILE_fcidGetMappedControlHeadDbItem(FOURCHARID fcidZenlith, jsonDeviceId eDeviceId);
jsonDeviceId U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel(S32 eDeviceLabel);
FOURCHARID U_ZENLITH_CONTROL_PROFILE_fcidGetDownriggerLabel(jsonDeviceId eDeviceId);
FOURCHARID U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(NetworkDbItemState* pState);
void U_ZENLITH_CONTROL_PROFILE_vRegisterNetworkDatabaseItems(MBOX mbox, BOOLEAN bNetworkMaster, BOOLEAN bRegister);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bIsSendableNetworkSetting(BOOLEAN bNetworkMaster, FOURCHARID fcid);
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(MBOX mbox, BOOLEAN bNetworkMaster, FOURCHARID fcid,
                                                             U32 u32Value);
void U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(FOURCHARID fcid, U32 u32Value);
// Creates the head unit's items of the map and subscribes M_BTNC to the
// settings (the last step of the start).
void U_ZENLITH_CONTROL_PROFILE_vCreateDatabaseItems();
// TRUE while the downriggers use their own transducer ('STXS' not zero).
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bUseDromelTransducer();

// Internal to the module's files.
void U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEvent eEvent);
const BD_ADDR_t* U_ZENLITH_CONTROL_PROFILE_pMaster();
void U_ZENLITH_CONTROL_PROFILE_vSetOpMode(jsonDeviceId eDeviceId, U32 u32Mode);
void U_ZENLITH_CONTROL_PROFILE_vResetMap();

// The downrigger protocol: JSON messages between the head unit (device
// "controlHead") and a network of downriggers, a trolling probe and phones,
// reached through one Bluetooth link to the downrigger that is the network's
// master.
//
// The layer has no transport of its own: outgoing messages leave through one
// transmit callback set by the link's owner, received text is framed
// (U_BLUETOOTH_JSON_bCompleteMessage), parsed (U_BLUETOOTH_JSON_nParseMessage)
// and executed (U_BLUETOOTH_JSON_nExecuteMessage) by that owner, and commands
// waiting for their answer sit in a registry whose time-outs the owner's
// timer tick counts down. Operations return 0 for success and -1 for failure.
//
// None of it is locked: everything runs in the owner's thread.
//
// Files: the vocabulary (u_bluetooth_json_catalogue.cpp), the message layer
// (u_bluetooth_json.cpp), the device table, handlers and senders
// (u_bluetooth_json_devices.cpp).
#pragma once

#include <initializer_list>

#include "accessory/bd_addr.h"
#include "runtime/types.h"

// TRUE for no address or the all-zero one. The all-zero address marks a free
// slot of every table and, as a selector of the removal operations, matches
// every address.
inline BOOLEAN U_BLUETOOTH_JSON_bIsZeroAddress(const BD_ADDR_t* p) {
  return (p == nullptr || (p->BD_ADDR0 | p->BD_ADDR1 | p->BD_ADDR2 | p->BD_ADDR3 | p->BD_ADDR4 | p->BD_ADDR5) == 0)
             ? TRUE
             : FALSE;
}

// TRUE when all six bytes are equal.
inline BOOLEAN U_BLUETOOTH_JSON_bSameAddress(const BD_ADDR_t& a, const BD_ADDR_t& b) {
  return (a.BD_ADDR0 == b.BD_ADDR0 && a.BD_ADDR1 == b.BD_ADDR1 && a.BD_ADDR2 == b.BD_ADDR2 &&
          a.BD_ADDR3 == b.BD_ADDR3 && a.BD_ADDR4 == b.BD_ADDR4 && a.BD_ADDR5 == b.BD_ADDR5)
             ? TRUE
             : FALSE;
}

// ---------------------------------------------------------------------------
// Vocabulary
// ---------------------------------------------------------------------------

enum jsonMsgType : S32 {
  jsonMsgUnknown = -1,
  jsonMsgCommand = 0,
  jsonMsgResponse = 1,
  jsonMsgNotify = 2,
  jsonMsgNak = 3,
  jsonMsgCount = 4,
};

enum jsonResultCode : S32 {
  jsonResultUnknown = -1,
  jsonResultOk = 0,
  jsonResultMore = 1,
  jsonResultComplete = 2,
  jsonResultTimeout = 3,
  jsonResultFailure = 4,
};

enum jsonMethod : S32 {
  jsonMethodUnknown = -1,
  jsonMethodNotifyDeviceInfo = 0,
  jsonMethodNotifyDbItems = 1,
  jsonMethodSetDbItem = 2,
  jsonMethodSetWaterZero = 3,
  jsonMethodAutoUp = 4,
  jsonMethodManualUp = 5,
  jsonMethodManualDown = 6,
  jsonMethodCycleMode = 7,
  jsonMethodBottomTracking = 8,
  jsonMethodPowerOff = 9,
  jsonMethodRestoreDefaults = 10,
  jsonMethodSoftwareUpdate = 11,
  jsonMethodAuthChallenge = 12,
  jsonMethodForgetPairing = 13,
  jsonMethodGoToDepthPreset = 14,
  jsonMethodInlineTestMode = 15,
  jsonMethodIdentifyDownrigger = 16,
  jsonMethodCount = 17,
};

// Header keys: a key's bit is set in eHeaderMask when it was parsed or is to
// be composed.
enum jsonHeaderMask : U32 {
  jsonHeaderMaskUnknown = 0,
  jsonHeaderMaskApiVer = 1,
  jsonHeaderMaskId = 2,
  jsonHeaderMaskType = 4,
  jsonHeaderMaskMethod = 8,
  jsonHeaderMaskResult = 16,
  jsonHeaderMaskParams = 32,
  jsonHeaderMaskCommon = 15,     // apiver, id, type, method
  jsonHeaderMaskCommand = 47,    // common and params
  jsonHeaderMaskResponse = 63,   // common, result and params
  jsonHeaderMaskNotify = 47,
  jsonHeaderMaskNak = 15,
};

// Parameter bits of eParamMask, and the expected masks of each method and
// message type (-1: the method has no such message type).
enum jsonParamMask : S32 {
  jsonParamMaskError = -1,
  jsonParamMaskNull = 0,
  jsonParamMaskUnknown = 0,
  jsonParamMaskEnable = 1,
  jsonParamMaskConnected = 2,
  jsonParamMaskVersion = 4,
  jsonParamMaskValue = 8,
  jsonParamMaskAuthKey = 16,
  jsonParamMaskNumBytes = 32,
  jsonParamMaskFcid = 64,
  jsonParamMaskDeviceId = 128,
  jsonParamMaskAuthData = 256,
  jsonParamMaskAddress = 512,
  jsonParamMaskName = 1024,
  jsonParamMaskSerial = 2048,
  jsonParamMaskDbItemArray = 4096,
  jsonParamMaskDepthPreset = 8192,
  jsonParamMaskDbItemArrayElement = 200,  // deviceId, fcid, value

  jsonParamMaskNak = 0,
  jsonParamMaskNotifyDeviceInfoCommand = 1,
  jsonParamMaskNotifyDeviceInfoReponse = 3718,
  jsonParamMaskNotifyDeviceInfoNotify = 3718,
  jsonParamMaskNotifyDbItemsCommand = 1,
  jsonParamMaskNotifyDbItemsResponse = 4096,
  jsonParamMaskNotifyDbItemsNotify = 4096,
  jsonParamMaskSetDbItemCommand = 200,
  jsonParamMaskSetDbItemResponse = 0,
  jsonParamMaskSetWaterZeroCommand = 128,
  jsonParamMaskSetWaterZeroResponse = 0,
  jsonParamMaskAutoUpCommand = 128,
  jsonParamMaskAutoUpResponse = 0,
  jsonParamMaskManualUpCommand = 129,
  jsonParamMaskManualUpResponse = 0,
  jsonParamMaskManualDownCommand = 129,
  jsonParamMaskManualDownResponse = 0,
  jsonParamMaskCycleModeCommand = 129,
  jsonParamMaskCycleModeResponse = 0,
  jsonParamMaskBottomTrackingCommand = 129,
  jsonParamMaskBottomTrackingResponse = 0,
  jsonParamMaskPowerOffCommand = 128,
  jsonParamMaskPowerOffResponse = 0,
  jsonParamMaskRestoreDefaultsCommand = 128,
  jsonParamMaskRestoreDefaultsResponse = 0,
  jsonParamMaskSoftwareUpdateCommand = 36,
  jsonParamMaskSoftwareUpdateResponse = 32,
  jsonParamMaskAuthChallengeCommand = 404,
  jsonParamMaskAuthChallengeResponse = 260,
  jsonParamMaskForgetPairingCommand = 512,
  jsonParamMaskForgetPairingResponse = 0,
  jsonParamMaskGoToDepthPresetCommand = 8320,
  jsonParamMaskGoToDepthPresetResponse = 0,
  jsonParamMaskInlineTestModeCommand = 0,
  jsonParamMaskInlineTestModeResponse = 0,
  jsonParamMaskIdentifyDownriggerCommand = 128,
  jsonParamMaskIdentifyDownriggerResponse = 0,
};

enum jsonDeviceId : S32 {
  jsonDeviceIdUnknown = -1,
  jsonDeviceIdDownriggerAll = 0,
  jsonDeviceIdDownrigger1 = 1,
  jsonDeviceIdDownrigger2 = 2,
  jsonDeviceIdDownrigger3 = 3,
  jsonDeviceIdDownrigger4 = 4,
  jsonDeviceIdVelmaro = 5,
  jsonDeviceIdPhone = 6,
  jsonDeviceIdIphone = 7,
  jsonDeviceIdAndroid = 8,
  jsonDeviceIdTest = 9,
  jsonDeviceIdControlHead = 10,
  jsonDeviceIdCount = 11,
  jsonDeviceIdDeleted = 86,  // a deleted device-table entry; outside the table's 0 to 10
};

enum jsonDepthPreset : S32 {
  jsonDepthPresetUnknown = -1,
  jsonDepthPresetRecall = 0,
  jsonDepthPreset1 = 1,
  jsonDepthPreset2 = 2,
  jsonDepthPreset3 = 3,
  jsonDepthPreset4 = 4,
  jsonDepthPreset5 = 5,
  jsonDepthPresetCount = 6,
};

enum jsonDbItemGroup : S32 {
  jsonDbItemGroupUnknown = -1,
  jsonDbItemGroupMasterStatus = 0,
  jsonDbItemGroupClientStatus = 1,
  jsonDbItemGroupMasterSettings = 2,
  jsonDbItemGroupClientSettings = 3,
  jsonDbItemGroupSharedSettings = 4,
};

// Name tables: rows {value, name}; row 0 is "unknown".
struct jsonMsgTypeEntry {
  jsonMsgType eValue;
  const char* pcName;
};
struct jsonMethodEntry {
  jsonMethod eValue;
  const char* pcName;
};
struct jsonResultCodeEntry {
  jsonResultCode eValue;
  const char* pcName;
};
struct jsonParamMaskEntry {
  U32 u32Bit;
  const char* pcName;
};
struct jsonDeviceIdEntry {
  jsonDeviceId eValue;
  const char* pcName;
};
struct jsonDepthPresetEntry {
  jsonDepthPreset eValue;
  const char* pcName;
};
struct jsonHeaderEntry {
  U32 u32Bit;
  const char* pcName;
};
struct jsonValidDbItemEntry {
  FOURCHARID fcid;
  jsonDbItemGroup eDbItemGroup;
};

inline constexpr int JSON_MSG_TYPE_ROWS = 5;
inline constexpr int JSON_RESULT_CODE_ROWS = 6;
inline constexpr int JSON_METHOD_ROWS = 18;
inline constexpr int JSON_PARAM_ROWS = 15;
inline constexpr int JSON_DEVICE_ID_ROWS = 13;
inline constexpr int JSON_DEPTH_PRESET_ROWS = 7;
inline constexpr int JSON_HEADER_ROWS = 7;
inline constexpr int JSON_VALID_DB_ITEMS = 59;

extern const jsonMsgTypeEntry s_jsonMsgTypeTable[JSON_MSG_TYPE_ROWS];
extern const jsonResultCodeEntry s_jsonResultCodeTable[JSON_RESULT_CODE_ROWS];
extern const jsonMethodEntry s_jsonMethodTable[JSON_METHOD_ROWS];
extern const jsonParamMaskEntry s_jsonParamTable[JSON_PARAM_ROWS];
extern const jsonDeviceIdEntry s_jsonDeviceIdTable[JSON_DEVICE_ID_ROWS];
extern const jsonDepthPresetEntry s_jsonDepthPresetTable[JSON_DEPTH_PRESET_ROWS];
extern const jsonHeaderEntry s_jsonHeaderTable[JSON_HEADER_ROWS];
// Expected header mask by message type.
extern const U32 s_jsonExpectedHeaderMask[jsonMsgCount];
// Expected parameter mask by method and message type; -1: no such message.
extern const S32 s_jsonExpectedParamMask[jsonMethodCount][jsonMsgCount];
extern const jsonValidDbItemEntry s_jsonValidDbItemTable[JSON_VALID_DB_ITEMS];

// Lookups by name: TRUE and the row's value when a row carries exactly that
// name (case-sensitive, whole text); FALSE and the value untouched otherwise.
BOOLEAN U_BLUETOOTH_JSON_bParseMsgType(const char* pcName, jsonMsgType* peValue);
BOOLEAN U_BLUETOOTH_JSON_bParseResultCode(const char* pcName, jsonResultCode* peValue);
BOOLEAN U_BLUETOOTH_JSON_bParseMethod(const char* pcName, jsonMethod* peValue);
BOOLEAN U_BLUETOOTH_JSON_bParseParam(const char* pcName, U32* pu32Bit);
BOOLEAN U_BLUETOOTH_JSON_bParseDeviceId(const char* pcName, jsonDeviceId* peValue);
BOOLEAN U_BLUETOOTH_JSON_bParseDepthPreset(const char* pcName, jsonDepthPreset* peValue);
BOOLEAN U_BLUETOOTH_JSON_bParseHeader(const char* pcName, U32* pu32Bit);
// Lookups by value: the row's name, or null when no row carries the value.
const char* U_BLUETOOTH_JSON_pcComposeMsgType(jsonMsgType eValue);
const char* U_BLUETOOTH_JSON_pcComposeResultCode(jsonResultCode eValue);
const char* U_BLUETOOTH_JSON_pcComposeMethod(jsonMethod eValue);
const char* U_BLUETOOTH_JSON_pcComposeParam(U32 u32Bit);
const char* U_BLUETOOTH_JSON_pcComposeDeviceId(jsonDeviceId eValue);
const char* U_BLUETOOTH_JSON_pcComposeDepthPreset(jsonDepthPreset eValue);
const char* U_BLUETOOTH_JSON_pcComposeHeader(U32 u32Bit);
// The expected parameter mask of (method, type): 0 for method -1 or a nak,
// -1 for a type the method does not have or values out of range.
S32 U_BLUETOOTH_JSON_nExpectedParamMask(jsonMethod eMethod, jsonMsgType eMsgType);
// The group of an item id; jsonDbItemGroupUnknown when it is in no row.
jsonDbItemGroup U_BLUETOOTH_JSON_eDbItemGroup(FOURCHARID fcid);

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

inline constexpr int JSON_TEXT_BYTES = 17;  // at most 16 characters and the zero
inline constexpr int JSON_DB_ITEMS = 8;

struct jsonDbItem {
  jsonDeviceId eDeviceId;
  FOURCHARID fcid;
  U32 u32Value;
};

struct jsonDbItemArray {
  S32 nSize;
  jsonDbItem aDbItems[JSON_DB_ITEMS];
};

struct jsonParams {
  U32 eParamMask;  // jsonParamMask bits of the parameters present
  BOOLEAN bEnable;
  BOOLEAN bConnected;
  S32 nVersion;
  S32 nAuthKey;
  S32 nNumBytes;
  U32 u32Value;  // a float item's value travels as its IEEE-754 single bits
  FOURCHARID fcid;
  jsonDeviceId eDeviceId;
  jsonDepthPreset eDepthPreset;
  U64 u64AuthData;
  BD_ADDR_t bdAddress;
  char cName[JSON_TEXT_BYTES];
  char cSerial[JSON_TEXT_BYTES];
  jsonDbItemArray sDbItemArray;
};

// One device's description.
struct jsonDeviceInfo {
  BD_ADDR_t bdAddress;
  jsonDeviceId eDeviceId;
  char cName[JSON_TEXT_BYTES];
  char cSerial[JSON_TEXT_BYTES];
  S32 nVersion;
  BOOLEAN bConnected;
};

// Callbacks of an answered (or timed-out) command: the answer's source, id,
// type, method and result first, the caller's parameter last.
using jsonResultCallback = S32 (*)(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                   jsonMethod eMethod, jsonResultCode eResult, void* pParam);
using jsonDeviceInfoCallback = S32 (*)(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                       jsonMethod eMethod, jsonResultCode eResult, const jsonDeviceInfo* pDeviceInfo,
                                       void* pParam);
using jsonDbItemArrayCallback = S32 (*)(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                        jsonMethod eMethod, jsonResultCode eResult,
                                        const jsonDbItemArray* pDbItemArray, void* pParam);
using jsonSoftwareUpdateCallback = S32 (*)(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                           jsonMethod eMethod, jsonResultCode eResult, S32 nNumBytes, void* pParam);
using jsonAuthChallengeCallback = S32 (*)(const BD_ADDR_t* pBdSrcAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                          jsonMethod eMethod, jsonResultCode eResult, S32 nVersion,
                                          U64 u64AuthData, void* pParam);
using jsonGenericCallback = void (*)();

// One pointer, read as the member that fits the method.
union jsonCallbackUnion {
  jsonResultCallback pfResultCallback;
  jsonDeviceInfoCallback pfDeviceInfoCallback;
  jsonDbItemArrayCallback pfDbItemArrayCallback;
  jsonSoftwareUpdateCallback pfSoftwareUpdateCallback;
  jsonAuthChallengeCallback pfAuthChallengeCallback;
  jsonGenericCallback pfGenericCallback;
};

inline jsonCallbackUnion jsonNoCallback() {
  jsonCallbackUnion u;
  u.pfGenericCallback = nullptr;
  return u;
}

// One message in memory.
struct jsonMessage {
  BD_ADDR_t bdAddress;  // destination of a message to send, source of a received one
  U32 eHeaderMask;      // jsonHeaderMask bits
  U32 u32ApiVer;        // always 3
  U32 u32MsgId;
  jsonMsgType eMsgType;  // -1: absent or not recognised
  jsonMethod eMethod;
  jsonResultCode eResult;
  jsonParams sParams;
  jsonCallbackUnion pfCallback;
  void* pParam;
};

// One command waiting for its answer; an all-zero address marks a free slot.
struct jsonCallbackEntry {
  BD_ADDR_t bdAddress;
  U32 u32MsgId;
  jsonMethod eMethod;
  jsonCallbackUnion pfCallback;
  void* pParam;
  U32 u32TimeoutTicks;  // timer ticks left; 0: no time-out running
};

inline constexpr int JSON_CALLBACK_ENTRIES = 32;
inline constexpr U32 JSON_TIMEOUT_TICKS = 12;
inline constexpr U32 JSON_FIRST_MSG_ID = 1001;
inline constexpr U32 JSON_API_VERSION = 3;

using jsonTxMessageCallback = S32 (*)(jsonMessage* pMessage, void* pParam);
using jsonMethodFunc = S32 (*)(jsonMessage* pMessage);

// Module state (the link owner's thread only).
extern jsonCallbackEntry s_jsonMessageCallbackTable[JSON_CALLBACK_ENTRIES];
extern U32 s_u32NextMsgId;

// ---------------------------------------------------------------------------
// Message layer
// ---------------------------------------------------------------------------

// Clears the record; type, method and result become -1.
void U_BLUETOOTH_JSON_vInitJsonMessage(jsonMessage* pMessage);

// One (parameter bit, value) pair of U_BLUETOOTH_JSON_pPopulateMessage, typed
// by its constructor so that every value is read at its own width: numbers
// (enable, connected, version, value, authKey, numBytes, fcid, deviceId,
// depthPreset), a 64-bit number (authData), an address, a text (name,
// serial) or an item array (copied whole). A bit 0 ends the list.
struct jsonParamValue {
  enum Form : U8 { Number, Number64, Address, Text, DbItemArray };
  U32 u32Bit;
  Form eForm;
  S64 s64Number;
  BD_ADDR_t bdAddress;
  const char* pcText;
  const jsonDbItemArray* pDbItemArray;

  jsonParamValue(U32 bit, S32 value)
      : u32Bit(bit), eForm(Number), s64Number(value), bdAddress{}, pcText(nullptr), pDbItemArray(nullptr) {}
  jsonParamValue(U32 bit, U32 value)
      : u32Bit(bit), eForm(Number), s64Number(value), bdAddress{}, pcText(nullptr), pDbItemArray(nullptr) {}
  jsonParamValue(U32 bit, U64 value)
      : u32Bit(bit),
        eForm(Number64),
        s64Number(static_cast<S64>(value)),
        bdAddress{},
        pcText(nullptr),
        pDbItemArray(nullptr) {}
  jsonParamValue(U32 bit, const BD_ADDR_t& address)
      : u32Bit(bit), eForm(Address), s64Number(0), bdAddress(address), pcText(nullptr), pDbItemArray(nullptr) {}
  jsonParamValue(U32 bit, const char* text)
      : u32Bit(bit), eForm(Text), s64Number(0), bdAddress{}, pcText(text), pDbItemArray(nullptr) {}
  jsonParamValue(U32 bit, const jsonDbItemArray* array)
      : u32Bit(bit), eForm(DbItemArray), s64Number(0), bdAddress{}, pcText(nullptr), pDbItemArray(array) {}
};

// Builds a message on the general heap (the send step frees it). A given id
// of 0 takes the next id of the counter. A bit that names no parameter still
// sets its bit. A parameter mask that differs from the expected one of
// (method, type) is written to the log; the message is returned all the
// same. Null without memory.
jsonMessage* U_BLUETOOTH_JSON_pPopulateMessage(const BD_ADDR_t* pBdAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                               jsonMethod eMethod, jsonResultCode eResult,
                                               jsonCallbackUnion pfCallback, void* pParam,
                                               std::initializer_list<jsonParamValue> params);

// The send step: hands the message to the transmit callback; a command sent
// (result 0) is registered for its answer with 12 ticks. A full registry, or
// a command to no address (it could never be matched), gives -1. The message
// is freed in every case. A null message: "<pcCaller>: Tried to send NULL
// message" and -1.
S32 U_BLUETOOTH_JSON_nSendMessage(jsonMessage* pMessage, const char* pcCaller);

// Installs the transmit callback and its parameter (null: the default that
// only logs); 0.
S32 U_BLUETOOTH_JSON_nSetTxMessageCallback(jsonTxMessageCallback pfCallback, void* pParam);
// The default transmit callback: logs "Tx Message Callback Not Set" and
// returns 0, so the message counts as sent.
S32 U_BLUETOOTH_JSON_nTxMessageCallbackNotSet(jsonMessage* pMessage, void* pParam);

// Framing: the first "{" of the nDataSize bytes starts a message that ends
// at the "}" closing it (braces inside strings count like any other).
// TRUE with start and size when complete; FALSE with size 0 otherwise (the
// start is still reported, 0 when there is no "{").
BOOLEAN U_BLUETOOTH_JSON_bCompleteMessage(const U8* pu8Data, S32 nDataSize, S32* pnStartIndex, S32* pnMessageSize);

// Parses one framed message (zero-terminated text; nDataSize is not
// consulted) from pSrcAddress into *pMessage. 0 parsed; -1 refused, and a
// nak has then been sent to the source.
S32 U_BLUETOOTH_JSON_nParseMessage(const BD_ADDR_t* pSrcAddress, const U8* pu8Data, S32 nDataSize,
                                   jsonMessage* pMessage);

// Runs the handler of the message's method and type: its result; 0 for a
// nak or a method of -1 (only logged); -1 for values out of range.
S32 U_BLUETOOTH_JSON_nExecuteMessage(jsonMessage* pMessage);

// Writes the message as JSON text with its terminating zero into the
// buffer: the text's length. -1 when the buffer is missing or the text and
// its zero do not fit (nothing is written then), 0 when the writer could not
// be opened.
S32 U_BLUETOOTH_JSON_nComposeMessage(const jsonMessage* pMessage, U8* pu8Buffer, S32 nBufferSize);

// Frees every registry entry in use whose address equals pBdAddress (all
// zero: any), id equals u32MsgId (0: any) and method equals eMethod (-1:
// any); the number freed.
S32 U_BLUETOOTH_JSON_nRemoveMessageCallback(const BD_ADDR_t* pBdAddress, U32 u32MsgId, jsonMethod eMethod);

// Runs the callback an answer carries with the data its method asks for:
// -1 for no message, 0 without a callback, else the callback's result.
S32 T_BLUETOOTH_JSON_nExecuteCallback(jsonMessage* pResponse);

// Answer handlers: match the answer to its registry entry and run its
// callback; 0.
S32 U_BLUETOOTH_JSON_nHandleResponse(jsonMessage* pResponse);
S32 U_BLUETOOTH_JSON_nHandleSoftwareUpdateResponse(jsonMessage* pResponse);
// Log "<name>: msg id = <id>"; 0.
S32 U_BLUETOOTH_JSON_nHandleError(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleNak(jsonMessage* pMessage);

// One timer tick: one pending device description to each subscriber, then
// the time-outs of the registry.
void U_BLUETOOTH_JSON_vTimerTick();

// Everything back to its start: empty registry, tables and subscriptions,
// mirror values 2147483647, the counter at 1001, the default transmit
// callback. For the link's owner at start and for tests.
void U_BLUETOOTH_JSON_vReset();

// The handler table, by method and message type.
extern const jsonMethodFunc s_jsonExecuteMethod[jsonMethodCount][jsonMsgCount];

// Internal to the module's files: finds the registry entry of an answer,
// copies its callback into it and sets its time-out (12 ticks again for a
// softwareUpdate answered "ok", else stopped); the entry's index or -1 after
// the log line naming the handler.
S32 U_BLUETOOTH_JSON_nMatchResponse(jsonMessage* pResponse, const char* pcHandler, int nLine);

// ---------------------------------------------------------------------------
// Devices, subscriptions, mirrors, handlers and senders
// ---------------------------------------------------------------------------

struct jsonDeviceInfoEntry {
  jsonDeviceInfo sDeviceInfo;
  U32 u32NotifyMask;  // bit n: still to be sent to the subscriber of device id n
};

struct jsonDeviceInfoArray {
  S32 nSize;
  jsonDeviceInfo aDeviceInfo[jsonDeviceIdCount];
};

struct jsonNotificationEntry {
  BD_ADDR_t bdAddress;  // all zero: free
  U32 u32MsgId;         // the subscribing command's id, carried by the notifications
  jsonMethod eMethod;
};

struct jsonDbItemInfoEntry {
  FOURCHARID fcid;
  U32 u32Value;  // 2147483647 until a value arrives
  U32 u32NotifyMask;
};

inline constexpr int JSON_NOTIFICATION_ENTRIES = 32;
inline constexpr U32 JSON_NO_DB_VALUE = 2147483647u;
inline constexpr int JSON_MASTER_STATUS_ITEMS = 15;
inline constexpr int JSON_CLIENT_STATUS_ITEMS = 10;
inline constexpr int JSON_MASTER_SETTINGS_ITEMS = 4;
inline constexpr int JSON_CLIENT_SETTINGS_ITEMS = 20;
inline constexpr int JSON_SHARED_SETTINGS_ITEMS = 10;
inline constexpr int JSON_CLIENT_ROWS = 4;  // downriggers 1 to 4

extern jsonDeviceInfoEntry s_jsonDeviceInfoTable[jsonDeviceIdCount];
extern jsonNotificationEntry s_jsonNotificationTable[JSON_NOTIFICATION_ENTRIES];
extern const BD_ADDR_t s_bdUnknownAddress;
extern jsonDbItemInfoEntry s_jsonMasterStatusTable[JSON_MASTER_STATUS_ITEMS];
extern jsonDbItemInfoEntry s_jsonClientStatusTable[JSON_CLIENT_ROWS][JSON_CLIENT_STATUS_ITEMS];
extern jsonDbItemInfoEntry s_jsonMasterSettingsTable[JSON_MASTER_SETTINGS_ITEMS];
extern jsonDbItemInfoEntry s_jsonClientSettingsTable[JSON_CLIENT_ROWS][JSON_CLIENT_SETTINGS_ITEMS];
extern jsonDbItemInfoEntry s_jsonSharedSettingsTable[JSON_SHARED_SETTINGS_ITEMS];

// Device table.
S32 U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceId eDeviceId, jsonDeviceInfo* pDeviceInfo);
// Finds the slot by pDeviceInfo->bdAddress (the first argument is not
// consulted) and copies its description over *pDeviceInfo.
S32 U_BLUETOOTH_JSON_nGetDeviceInfoByAddress(const BD_ADDR_t* pBdAddress, jsonDeviceInfo* pDeviceInfo);
S32 U_BLUETOOTH_JSON_nGetDeviceInfoArray(jsonDeviceInfoArray* pDeviceInfoArray);
S32 U_BLUETOOTH_JSON_nClearDeviceInfo();
S32 U_BLUETOOTH_JSON_nClearOtherDeviceInfo();
S32 U_BLUETOOTH_JSON_nDeleteOtherClientDeviceInfo();
S32 U_BLUETOOTH_JSON_nDeleteDeviceInfo(jsonDeviceId eDeviceId);
S32 U_BLUETOOTH_JSON_nSetDeviceInfo(const BD_ADDR_t* pBdAddress, jsonDeviceId eDeviceId, const char* pcName,
                                    const char* pcSerial, S32 nVersion, BOOLEAN bConnected,
                                    jsonDeviceId eSrcDeviceId, jsonDeviceId eLocalDeviceId);
S32 U_BLUETOOTH_JSON_nSetNewDeviceInfo(const BD_ADDR_t* pBdAddress, jsonDeviceId eDeviceId);
// Moves the device at the address to the slot of the id: the description is
// copied from the slot where the address was found (whatever id it carries,
// -1 or 86 included) and that slot emptied; an address in no slot gets an
// empty slot with the address and the id. No address: -1. Id 86: the slot
// holding the address forgets the device, -1.
S32 U_BLUETOOTH_JSON_nUpdateDeviceId(const BD_ADDR_t* pBdAddress, jsonDeviceId eDeviceId);
// Connected TRUE (FALSE) for the device at the address: no address is the
// head unit (slot 10); an address in no slot, or in a slot whose id is no
// slot of the table (-1, or 86 after a lost link), becomes downrigger 1 in an
// emptied slot 1. Disconnecting first removes the address's subscriptions
// and pending commands; without an address nothing is removed.
void U_BLUETOOTH_JSON_vConnect(const BD_ADDR_t* pBdAddress);
void U_BLUETOOTH_JSON_vDisconnect(const BD_ADDR_t* pBdAddress);

// Subscriptions. Removing frees every subscription of the address (all zero:
// any) and method (-1: any); a freed device-description subscription of a
// device whose id is 0 to 10 clears that id's pending bit in every slot.
S32 U_BLUETOOTH_JSON_nRemoveNotificationEntry(const BD_ADDR_t* pBdAddress, jsonMethod eMethod, U32 u32MsgId);
S32 U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(const BD_ADDR_t* pBdDestAddress, U32 u32MsgId,
                                                           BOOLEAN bNotification);
// The first half of the timer tick: one pending description per subscriber.
void U_BLUETOOTH_JSON_vSendPendingDeviceInfo();

// Handlers. The head unit answers operating commands with failure; a
// subscription from a source without an address, or to a full table, is
// answered failure with the empty description; a challenge with a key number
// outside 0 to 9 is answered failure with its version and authData 0 and
// changes no slot.
S32 U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleNotifyDbItemsCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleSetDbItemCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleSetWaterZeroCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleAutoUpCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleManualUpCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleManualDownCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleCycleModeCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleBottomTrackingCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandlePowerOffCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleRestoreDefaultsCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleSoftwareUpdateCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleAuthChallengeCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleForgetPairingCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleGoToDepthPresetCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleInlineTestModeCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleIdentifyDownriggerCommand(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoResponse(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoNotify(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleNotifyDbItemsResponse(jsonMessage* pMessage);
S32 U_BLUETOOTH_JSON_nHandleNotifyDbItemsNotify(jsonMessage* pMessage);

// Stores a received item into the mirror tables.
void U_BLUETOOTH_JSON_vUpdateDatabaseItemEx(const BD_ADDR_t* pBdSrcAddress, const jsonDbItem* pDbItem);
// Empties the device table, the subscriptions and the mirror tables.
void U_BLUETOOTH_JSON_vResetDevices();

// Senders: a command with a fresh id, result ok, the callback and its
// parameter; the send step's result.
S32 U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(const BD_ADDR_t* pBdDestAddress, BOOLEAN bEnable,
                                              jsonDeviceInfoCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nNotifyDbItemsCommand(const BD_ADDR_t* pBdDestAddress, BOOLEAN bEnable,
                                           jsonDbItemArrayCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nSetDbItemCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, FOURCHARID fcid,
                                       U32 u32Value, jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nSetWaterZeroCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                          jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nAutoUpCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                    jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nManualUpCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, BOOLEAN bPress,
                                      jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nManualDownCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, BOOLEAN bPress,
                                        jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nCycleModeCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, BOOLEAN bEnable,
                                       jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nBottomTrackingCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                            BOOLEAN bEnable, jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nPowerOffCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                      jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nRestoreDefaultsCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                             jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nSoftwareUpdateCommand(const BD_ADDR_t* pBdDestAddress, S32 nVersion, S32 nNumBytes,
                                            jsonSoftwareUpdateCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nForgetPairingCommand(const BD_ADDR_t* pBdDestAddress, const BD_ADDR_t* pBdAddressToForget,
                                           jsonResultCallback pfCallback, void* pParam);
S32 U_BLUETOOTH_JSON_nGoToDepthPresetCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                             jsonDepthPreset eDepthPreset, jsonResultCallback pfCallback,
                                             void* pParam);
S32 U_BLUETOOTH_JSON_nInlineTestModeCommand(const BD_ADDR_t* pBdDestAddress, jsonResultCallback pfCallback,
                                            void* pParam);
S32 U_BLUETOOTH_JSON_nIdentifyDownriggerCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                                jsonResultCallback pfCallback, void* pParam);
// A softwareUpdate response with the given id and result and numBytes.
S32 U_BLUETOOTH_JSON_nSoftwareUpdateProgress(const BD_ADDR_t* pBdAddress, U32 u32MsgId, jsonResultCode eResult,
                                             S32 nNumBytes);

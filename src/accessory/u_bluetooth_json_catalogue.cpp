// The downrigger protocol's vocabulary: names on the wire, expected
// parameters, the handler table and the items that may travel.
#include <cstring>

#include "accessory/u_bluetooth_json.h"

// Lookups in this and the other name tables go by searching, so row order is free, but the
// row-count constant must equal the number of rows written. Too many rows fail to compile, while
// too few leave zero-filled rows at the end that the searches still visit. The "unknown" row is an
// ordinary match: parsing the text "unknown" succeeds and yields jsonMsgUnknown.
const jsonMsgTypeEntry s_jsonMsgTypeTable[JSON_MSG_TYPE_ROWS] = {
    {jsonMsgUnknown, "unknown"}, {jsonMsgCommand, "command"}, {jsonMsgResponse, "response"},
    {jsonMsgNotify, "notify"},   {jsonMsgNak, "nak"},
};

// These strings are compared byte for byte with what the peer sends, so changing a spelling or its
// case changes the protocol for both parsing and composing.
const jsonResultCodeEntry s_jsonResultCodeTable[JSON_RESULT_CODE_ROWS] = {
    {jsonResultUnknown, "unknown"},   {jsonResultOk, "ok"},           {jsonResultMore, "more"},
    {jsonResultComplete, "complete"}, {jsonResultTimeout, "timeout"}, {jsonResultFailure, "failure"},
};

// Apart from "unknown", the rows follow the same order as s_jsonExpectedParamMask and
// s_jsonExecuteMethod. Those two are laid out by method position and have no row for unknown, so a
// new method needs a name here plus a row at its enum position in both. A row slipped in at the
// wrong place there would pair a method with another method's parameters or handler.
const jsonMethodEntry s_jsonMethodTable[JSON_METHOD_ROWS] = {
    {jsonMethodUnknown, "unknown"},
    {jsonMethodNotifyDeviceInfo, "notifyDeviceInfo"},
    {jsonMethodNotifyDbItems, "notifyDbItems"},
    {jsonMethodSetDbItem, "setDbItem"},
    {jsonMethodSetWaterZero, "setWaterZero"},
    {jsonMethodAutoUp, "autoUp"},
    {jsonMethodManualUp, "manualUp"},
    {jsonMethodManualDown, "manualDown"},
    {jsonMethodCycleMode, "cycleMode"},
    {jsonMethodBottomTracking, "bottomTracking"},
    {jsonMethodPowerOff, "powerOff"},
    {jsonMethodRestoreDefaults, "restoreDefaults"},
    {jsonMethodSoftwareUpdate, "softwareUpdate"},
    {jsonMethodAuthChallenge, "authChallenge"},
    {jsonMethodForgetPairing, "forgetPairing"},
    {jsonMethodGoToDepthPreset, "goToDepthPreset"},
    {jsonMethodInlineTestMode, "inlineTestMode"},
    {jsonMethodIdentifyDownrigger, "identifyDownrigger"},
};

// Pairs a parameter name with a mask bit instead of an enum value, so the bits of several
// parameters can be combined and held against the masks in s_jsonExpectedParamMask.
const jsonParamMaskEntry s_jsonParamTable[JSON_PARAM_ROWS] = {
    {jsonParamMaskUnknown, "unknown"},     {jsonParamMaskEnable, "enable"},
    {jsonParamMaskConnected, "connected"}, {jsonParamMaskVersion, "version"},
    {jsonParamMaskValue, "value"},         {jsonParamMaskAuthKey, "authKey"},
    {jsonParamMaskNumBytes, "numBytes"},   {jsonParamMaskFcid, "fcid"},
    {jsonParamMaskDeviceId, "deviceId"},   {jsonParamMaskAuthData, "authData"},
    {jsonParamMaskAddress, "address"},     {jsonParamMaskName, "name"},
    {jsonParamMaskSerial, "serial"},       {jsonParamMaskDbItemArray, "dbItemArray"},
    {jsonParamMaskDepthPreset, "depthPreset"},
};

// Matching is case-sensitive and the spellings are not uniform: "iPhone" is found, "iphone" is
// not.
const jsonDeviceIdEntry s_jsonDeviceIdTable[JSON_DEVICE_ID_ROWS] = {
    {jsonDeviceIdUnknown, "unknown"},
    {jsonDeviceIdDownriggerAll, "downriggerAll"},
    {jsonDeviceIdDownrigger1, "downrigger1"},
    {jsonDeviceIdDownrigger2, "downrigger2"},
    {jsonDeviceIdDownrigger3, "downrigger3"},
    {jsonDeviceIdDownrigger4, "downrigger4"},
    {jsonDeviceIdVelmaro, "velmaro"},
    {jsonDeviceIdPhone, "phone"},
    {jsonDeviceIdIphone, "iPhone"},
    {jsonDeviceIdAndroid, "android"},
    {jsonDeviceIdTest, "test"},
    {jsonDeviceIdControlHead, "controlHead"},
    {jsonDeviceIdDeleted, "deleted"},
};

// "recall" shares the value space with the numbered presets, so code that takes a jsonDepthPreset
// must allow for it as well as for 1 to 5. "preset3" yields jsonDepthPreset3, while "preset6"
// matches nothing.
const jsonDepthPresetEntry s_jsonDepthPresetTable[JSON_DEPTH_PRESET_ROWS] = {
    {jsonDepthPresetUnknown, "unknown"}, {jsonDepthPresetRecall, "recall"}, {jsonDepthPreset1, "preset1"},
    {jsonDepthPreset2, "preset2"},       {jsonDepthPreset3, "preset3"},     {jsonDepthPreset4, "preset4"},
    {jsonDepthPreset5, "preset5"},
};

// Like the parameter table, this gives one mask value per name, here for the top-level fields of a
// message.
const jsonHeaderEntry s_jsonHeaderTable[JSON_HEADER_ROWS] = {
    {jsonHeaderMaskUnknown, "unknown"}, {jsonHeaderMaskApiVer, "apiver"}, {jsonHeaderMaskId, "id"},
    {jsonHeaderMaskType, "type"},       {jsonHeaderMaskMethod, "method"}, {jsonHeaderMaskResult, "result"},
    {jsonHeaderMaskParams, "params"},
};

// Laid out by message type in the order command, response, notify, nak, the same order as the
// columns of the two tables below. There is no entry for jsonMsgUnknown, so a message type has to
// be checked against jsonMsgCount before it is used as an index.
const U32 s_jsonExpectedHeaderMask[jsonMsgCount] = {
    jsonHeaderMaskCommand,
    jsonHeaderMaskResponse,
    jsonHeaderMaskNotify,
    jsonHeaderMaskNak,
};

// Columns: command, response, notify, nak.
const S32 s_jsonExpectedParamMask[jsonMethodCount][jsonMsgCount] = {
    {jsonParamMaskNotifyDeviceInfoCommand, jsonParamMaskNotifyDeviceInfoReponse, jsonParamMaskNotifyDeviceInfoNotify,
     jsonParamMaskNak},
    {jsonParamMaskNotifyDbItemsCommand, jsonParamMaskNotifyDbItemsResponse, jsonParamMaskNotifyDbItemsNotify,
     jsonParamMaskNak},
    {jsonParamMaskSetDbItemCommand, jsonParamMaskSetDbItemResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskSetWaterZeroCommand, jsonParamMaskSetWaterZeroResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskAutoUpCommand, jsonParamMaskAutoUpResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskManualUpCommand, jsonParamMaskManualUpResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskManualDownCommand, jsonParamMaskManualDownResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskCycleModeCommand, jsonParamMaskCycleModeResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskBottomTrackingCommand, jsonParamMaskBottomTrackingResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskPowerOffCommand, jsonParamMaskPowerOffResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskRestoreDefaultsCommand, jsonParamMaskRestoreDefaultsResponse, jsonParamMaskError,
     jsonParamMaskNak},
    {jsonParamMaskSoftwareUpdateCommand, jsonParamMaskSoftwareUpdateResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskAuthChallengeCommand, jsonParamMaskAuthChallengeResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskForgetPairingCommand, jsonParamMaskForgetPairingResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskGoToDepthPresetCommand, jsonParamMaskGoToDepthPresetResponse, jsonParamMaskError,
     jsonParamMaskNak},
    {jsonParamMaskInlineTestModeCommand, jsonParamMaskInlineTestModeResponse, jsonParamMaskError, jsonParamMaskNak},
    {jsonParamMaskIdentifyDownriggerCommand, jsonParamMaskIdentifyDownriggerResponse, jsonParamMaskError,
     jsonParamMaskNak},
};

// Columns: command, response, notify, nak.
const jsonMethodFunc s_jsonExecuteMethod[jsonMethodCount][jsonMsgCount] = {
    {U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoCommand, U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoResponse,
     U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoNotify, U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleNotifyDbItemsCommand, U_BLUETOOTH_JSON_nHandleNotifyDbItemsResponse,
     U_BLUETOOTH_JSON_nHandleNotifyDbItemsNotify, U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleSetDbItemCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleSetWaterZeroCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleAutoUpCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleManualUpCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleManualDownCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleCycleModeCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleBottomTrackingCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandlePowerOffCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleRestoreDefaultsCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleSoftwareUpdateCommand, U_BLUETOOTH_JSON_nHandleSoftwareUpdateResponse,
     U_BLUETOOTH_JSON_nHandleError, U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleAuthChallengeCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleForgetPairingCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleGoToDepthPresetCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleInlineTestModeCommand, U_BLUETOOTH_JSON_nHandleResponse, U_BLUETOOTH_JSON_nHandleError,
     U_BLUETOOTH_JSON_nHandleNak},
    {U_BLUETOOTH_JSON_nHandleIdentifyDownriggerCommand, U_BLUETOOTH_JSON_nHandleResponse,
     U_BLUETOOTH_JSON_nHandleError, U_BLUETOOTH_JSON_nHandleNak},
};

namespace {

// Taking the name as a reference to an array of five chars makes the compiler enforce the length:
// four characters plus the terminator. A literal such as "SD1" or "SD100" does not compile. Being
// constexpr, it lets the table be built from constants instead of by code at start-up.
constexpr jsonValidDbItemEntry row(const char (&name)[5], jsonDbItemGroup group) {
  // Only the first four characters go into the id and the terminator is dropped, so "IDEP" is
  // packed from 'I', 'D', 'E' and 'P' in that order.
  return {MAKE_FOURCHARID(name[0], name[1], name[2], name[3]), group};
}

// In these aliases the last letter tells status (S) from settings (T), and the first tells master
// (M), client (C) or shared (S). kMS and kMT differ by one letter but put an item in different
// groups.
constexpr jsonDbItemGroup kMS = jsonDbItemGroupMasterStatus;
constexpr jsonDbItemGroup kCS = jsonDbItemGroupClientStatus;
constexpr jsonDbItemGroup kMT = jsonDbItemGroupMasterSettings;
constexpr jsonDbItemGroup kCT = jsonDbItemGroupClientSettings;
constexpr jsonDbItemGroup kST = jsonDbItemGroupSharedSettings;

}  // namespace

// Holds 59 items: 15 master status, 10 client status, 4 master settings, 20 client settings and 10
// shared settings. Each id may appear only once, since the lookup stops at the first match and a
// second row with another group would never be seen. JSON_VALID_DB_ITEMS has to change together
// with the rows, because a zero-filled spare row would match an id of zero.
const jsonValidDbItemEntry s_jsonValidDbItemTable[JSON_VALID_DB_ITEMS] = {
    row("IDEP", kMS), row("RFH1", kMS), row("RFH2", kMS), row("RFH3", kMS), row("RFH4", kMS), row("RFH5", kMS),
    row("SFBT", kMS), row("SFCO", kMS), row("SPBT", kMS), row("STCO", kMS), row("ITXD", kMS), row("RMSD", kMS),
    row("SSEN", kMS), row("SCBT", kMS), row("STXS", kMS),
    row("RDLC", kCS), row("RDRM", kCS), row("IVLT", kCS), row("IBAT", kCS), row("IACL", kCS), row("IADC", kCS),
    row("IADM", kCS), row("IADP", kCS), row("IALV", kCS), row("IASR", kCS),
    row("SDPO", kMT), row("SSWA", kMT), row("SSRW", kMT), row("SSDL", kMT),
    row("SD1I", kCT), row("SD1U", kCT), row("SD1F", kCT), row("SD1R", kCT), row("SD1C", kCT), row("SD1P", kCT),
    row("SD10", kCT), row("SD11", kCT), row("SD12", kCT), row("SD13", kCT), row("SD14", kCT), row("SD15", kCT),
    row("SDCD", kCT), row("SDCT", kCT), row("SDCR", kCT), row("SDCU", kCT), row("SDCF", kCT), row("SDTD", kCT),
    row("SDTS", kCT), row("RDTD", kCT),
    row("SLNG", kST), row("SUTE", kST), row("SUDP", kST), row("SUSP", kST), row("SBAK", kST), row("SCCP", kST),
    row("SBL1", kST), row("SBL2", kST), row("SBL3", kST), row("SBL4", kST),
};

namespace {

// Linear search shared by the enum tables; it works for any row type with pcName and eValue
// members. The first match wins. On failure *out is left untouched, so the caller must test the
// result before reading the value.
template <class Row, class Value>
BOOLEAN find_by_name(const Row* rows, int count, const char* name, Value* out) {
  // strcmp has undefined behaviour on a null pointer, so a missing name is reported as not found
  // before the loop.
  if (name == nullptr) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(rows[i].pcName, name) == 0) {
      // A caller that only wants to know whether the name exists may pass null for out.
      if (out != nullptr) *out = rows[i].eValue;
      return TRUE;
    }
  }
  return FALSE;
}

// Reverse of find_by_name. The returned text lives in static storage, so the caller must not free
// it and may keep the pointer.
template <class Row, class Value>
const char* find_by_value(const Row* rows, int count, Value value) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].eValue == value) return rows[i].pcName;
  }
  // A value without a row gives null, not "unknown"; that text comes back only for the enum's own
  // unknown value. Callers need to check before using the result as a string.
  return nullptr;
}

// Same search and same failure rules as find_by_name, but it reads the u32Bit member, which the
// parameter and header rows have in place of eValue.
template <class Row>
BOOLEAN find_bit_by_name(const Row* rows, int count, const char* name, U32* out) {
  if (name == nullptr) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(rows[i].pcName, name) == 0) {
      if (out != nullptr) *out = rows[i].u32Bit;
      return TRUE;
    }
  }
  return FALSE;
}

template <class Row>
const char* find_by_bit(const Row* rows, int count, U32 bit) {
  for (int i = 0; i < count; ++i) {
    // The whole value is compared, not tested for overlap, so a mask combining several parameters
    // has to be split and looked up one bit at a time.
    if (rows[i].u32Bit == bit) return rows[i].pcName;
  }
  return nullptr;
}

}  // namespace

// TRUE means the name is in the table, not that the type can be acted on: "unknown" also returns
// TRUE. The other parse functions share this, except that a name's absence always gives FALSE.
BOOLEAN U_BLUETOOTH_JSON_bParseMsgType(const char* pcName, jsonMsgType* peValue) {
  return find_by_name(s_jsonMsgTypeTable, JSON_MSG_TYPE_ROWS, pcName, peValue);
}
BOOLEAN U_BLUETOOTH_JSON_bParseResultCode(const char* pcName, jsonResultCode* peValue) {
  return find_by_name(s_jsonResultCodeTable, JSON_RESULT_CODE_ROWS, pcName, peValue);
}
BOOLEAN U_BLUETOOTH_JSON_bParseMethod(const char* pcName, jsonMethod* peValue) {
  return find_by_name(s_jsonMethodTable, JSON_METHOD_ROWS, pcName, peValue);
}
BOOLEAN U_BLUETOOTH_JSON_bParseParam(const char* pcName, U32* pu32Bit) {
  return find_bit_by_name(s_jsonParamTable, JSON_PARAM_ROWS, pcName, pu32Bit);
}
BOOLEAN U_BLUETOOTH_JSON_bParseDeviceId(const char* pcName, jsonDeviceId* peValue) {
  return find_by_name(s_jsonDeviceIdTable, JSON_DEVICE_ID_ROWS, pcName, peValue);
}
BOOLEAN U_BLUETOOTH_JSON_bParseDepthPreset(const char* pcName, jsonDepthPreset* peValue) {
  return find_by_name(s_jsonDepthPresetTable, JSON_DEPTH_PRESET_ROWS, pcName, peValue);
}
// The bit comes from the same set as s_jsonExpectedHeaderMask, so a caller can OR together the
// bits of the fields it finds and compare the sum with the entry for the message type.
BOOLEAN U_BLUETOOTH_JSON_bParseHeader(const char* pcName, U32* pu32Bit) {
  return find_bit_by_name(s_jsonHeaderTable, JSON_HEADER_ROWS, pcName, pu32Bit);
}

const char* U_BLUETOOTH_JSON_pcComposeMsgType(jsonMsgType eValue) {
  return find_by_value(s_jsonMsgTypeTable, JSON_MSG_TYPE_ROWS, eValue);
}
const char* U_BLUETOOTH_JSON_pcComposeResultCode(jsonResultCode eValue) {
  return find_by_value(s_jsonResultCodeTable, JSON_RESULT_CODE_ROWS, eValue);
}
const char* U_BLUETOOTH_JSON_pcComposeMethod(jsonMethod eValue) {
  return find_by_value(s_jsonMethodTable, JSON_METHOD_ROWS, eValue);
}
// Expects a single table bit; a combined mask such as an entry of s_jsonExpectedParamMask is not
// broken down into names.
const char* U_BLUETOOTH_JSON_pcComposeParam(U32 u32Bit) { return find_by_bit(s_jsonParamTable, JSON_PARAM_ROWS, u32Bit); }
const char* U_BLUETOOTH_JSON_pcComposeDeviceId(jsonDeviceId eValue) {
  return find_by_value(s_jsonDeviceIdTable, JSON_DEVICE_ID_ROWS, eValue);
}
const char* U_BLUETOOTH_JSON_pcComposeDepthPreset(jsonDepthPreset eValue) {
  return find_by_value(s_jsonDepthPresetTable, JSON_DEPTH_PRESET_ROWS, eValue);
}
const char* U_BLUETOOTH_JSON_pcComposeHeader(U32 u32Bit) {
  return find_by_bit(s_jsonHeaderTable, JSON_HEADER_ROWS, u32Bit);
}

// Separates two special answers: jsonParamMaskNull where no method-specific parameters are looked
// up, and jsonParamMaskError where the combination is not valid. Callers should test for the error
// value before treating the result as a set of bits.
S32 U_BLUETOOTH_JSON_nExpectedParamMask(jsonMethod eMethod, jsonMsgType eMsgType) {
  // Comes first so that a bad message type is an error even when the method is unknown, and so
  // that the column index below is in range.
  if (eMsgType < 0 || eMsgType >= jsonMsgCount) return jsonParamMaskError;
  // Has to precede the method range check, so that an unknown method gets the null mask whatever
  // its enum value is. A nak also gets it for any method, even one out of range.
  if (eMethod == jsonMethodUnknown || eMsgType == jsonMsgNak) return jsonParamMaskNull;
  if (eMethod < 0 || eMethod >= jsonMethodCount) return jsonParamMaskError;
  // Both indexes are in range by now. The table itself can still hold the error mask: setDbItem
  // with notify returns jsonParamMaskError, because only notifyDeviceInfo and notifyDbItems have a
  // notify form.
  return s_jsonExpectedParamMask[eMethod][eMsgType];
}

// Serves as a membership test as well as a group lookup, since an id absent from the table comes
// back as jsonDbItemGroupUnknown. For example, the id built from "SLNG" gives the shared settings
// group.
jsonDbItemGroup U_BLUETOOTH_JSON_eDbItemGroup(FOURCHARID fcid) {
  for (const jsonValidDbItemEntry& e : s_jsonValidDbItemTable) {
    if (e.fcid == fcid) return e.eDbItemGroup;
  }
  return jsonDbItemGroupUnknown;
}

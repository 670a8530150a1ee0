// The anchor protocol's vocabulary (version 1): the name tables, the
// parameters each method expects per message type, and the handler of each
// method and message type. Tables that version 1 holds exactly as version 2
// are version 2's rows under version 1's names.
#include "accessory/u_bluetooth_anchor.h"
#include "accessory/u_bluetooth_brask.h"

namespace u_bluetooth_brask {

namespace v2 = u_bluetooth_anchor;

// These references bind to version 2's arrays themselves and copy nothing, so a row changed there
// changes here too. The array size is part of each reference's type: a table that grows in version
// 2 no longer compiles here until the size is adapted in this file and in the header.
const braskHeaderEntry (&s_braskHeaderTable)[8] = v2::s_braskHeaderTable;
const NameRow<braskMsgType> (&s_braskMsgTable)[5] = v2::s_braskMsgTable;
const NameRow<braskTargetType> (&s_braskTargetTable)[4] = v2::s_braskTargetTable;
const NameRow<braskDesignationType> (&s_braskDesignationTable)[4] = v2::s_braskDesignationTable;
const NameRow<braskLedType> (&s_braskLedTable)[5] = v2::s_braskLedTable;
const NameRow<braskIntensityType> (&s_braskIntensityTable)[5] = v2::s_braskIntensityTable;
const NameRow<braskPowerType> (&s_braskPowerTable)[3] = v2::s_braskPowerTable;
const NameRow<braskPairingEvent> (&s_braskPairingEventTable)[5] = v2::s_braskPairingEventTable;

// No "braskResultTransferComplete" or "braskResultBusy".
const NameRow<braskResultCode> s_braskResultCodeTable[9] = {
#define U_BLUETOOTH_BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_RESULT_ROWS(U_BLUETOOTH_BRASK_NAME_ROW)
#undef U_BLUETOOTH_BRASK_NAME_ROW
};

// No "braskModeAutoBottom" or "braskModeCheck".
const NameRow<braskModeType> s_braskModeTable[4] = {
#define U_BLUETOOTH_BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_MODE_ROWS(U_BLUETOOTH_BRASK_NAME_ROW)
#undef U_BLUETOOTH_BRASK_NAME_ROW
};

// No "braskStateDeployingBreak".
const NameRow<braskStateType> s_braskStateTable[10] = {
#define U_BLUETOOTH_BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_STATE_ROWS(U_BLUETOOTH_BRASK_NAME_ROW)
#undef U_BLUETOOTH_BRASK_NAME_ROW
};

// Not in value order, and no "braskPeerTypeMolven".
const NameRow<braskPeerType> s_braskPeerTable[12] = {
#define U_BLUETOOTH_BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_PEER_ROWS(U_BLUETOOTH_BRASK_NAME_ROW)
#undef U_BLUETOOTH_BRASK_NAME_ROW
};

// The "Unknown" row comes first, so method n stands in row n + 1: deployBrask is method 3 and row
// 4. That row is also why the size is kMethodRows (28) and not kMethods (27).
const NameRow<braskMethod> s_braskMethodTable[kMethodRows] = {
    {braskMethodUnknown, "braskMethodUnknown"},
    {braskMethodSetBraskMode, "setBraskMode"},
    {braskMethodGetBraskMode, "getBraskMode"},
    {braskMethodNotifyBraskMode, "notifyBraskMode"},
    {braskMethodDeployBrask, "deployBrask"},
    {braskMethodRetractBrask, "retractBrask"},
    {braskMethodPauseBrask, "pauseBrask"},
    {braskMethodGetBraskState, "getBraskState"},
    {braskMethodNotifyBraskState, "notifyBraskState"},
    {braskMethodGetBraskDepth, "getBraskDepth"},
    {braskMethodNotifyBraskDepth, "notifyBraskDepth"},
    {braskMethodSetBraskLeds, "setBraskLeds"},
    {braskMethodGetBraskLeds, "getBraskLeds"},
    {braskMethodNotifyBraskLeds, "notifyBraskLeds"},
    {braskMethodCycleBraskLeds, "cycleBraskLeds"},
    {braskMethodSetAccessoryPower, "setAccessoryPower"},
    {braskMethodGetAccessoryPower, "getAccessoryPower"},
    {braskMethodNotifyAccessoryPower, "notifyAccessoryPower"},
    {braskMethodPairingEvent, "pairingEvent"},
    {braskMethodSetBraskDesignation, "setBraskDesignation"},
    {braskMethodReverseBraskDesignation, "reverseBraskDesignation"},
    {braskMethodSetManualMode, "setManualMode"},
    {braskMethodForgetDevice, "forgetDevice"},
    {braskMethodGetDeviceInfo, "getDeviceInfo"},
    {braskMethodStartSwUpdate, "startSwUpdate"},
    {braskMethodQueryPort, "queryPort"},
    {braskMethodDisconnectPort, "disconnectPort"},
    {braskMethodAuthChallenge, "authChallenge"},
};

// Row n holds bit n.
const braskParamEntry s_braskParamTable[kParamRows] = {
#define U_BLUETOOTH_BRASK_PARAM_ROW(name, text) {braskParamMask##name, text},
    BRASK_COMMON_PARAM_LIST(U_BLUETOOTH_BRASK_PARAM_ROW)
#undef U_BLUETOOTH_BRASK_PARAM_ROW
};

namespace {

// A plain array cannot be returned by value from a function; wrapped in a struct it can, which
// lets kExpected be const and still be filled by a loop.
struct ExpectedRows {
  braskParamMask rows[braskMethodCount][braskMsgCount];
};

// Methods 0 to 26 expect what they expect in version 2 (deploying and
// retracting with bit 34, which no version 1 parameter sets); the rest nothing.
ExpectedRows expected_rows() {
  // The empty braces zero the whole array, so the rows from kMethods on stay 0 although the loop
  // never reaches them.
  ExpectedRows e{};
  for (int method = 0; method < kMethods; ++method) {
    for (int type = 0; type < braskMsgCount; ++type) e.rows[method][type] = v2::s_braskExpectedParamMask[method][type];
  }
  return e;
}

// This is filled by a function call that reads a table of another source file. The order in which
// files run such initializers is not fixed, so version 2's table has to be constant data that
// needs no code to fill it.
const ExpectedRows kExpected = expected_rows();

}  // namespace

// Binding the reference needs only the address of kExpected, so kTables can take this table
// whichever file is initialized first.
const braskParamMask (&s_braskExpectedParamMask)[braskMethodCount][braskMsgCount] = kExpected.rows;

// The four columns follow the message types: Cmd, Rsp, Notify, Nak. A plain method has no
// notification, so its third column leads to the error handler.
#define U_BLUETOOTH_BRASK_ROW_PLAIN(name, kind)                                                                \
  {U_BLUETOOTH_BRASK_nHandle##name##Cmd, U_BLUETOOTH_BRASK_nHandle##name##Rsp, U_BLUETOOTH_BRASK_nHandleError, \
   U_BLUETOOTH_BRASK_nHandleNak},
// The same columns, with the method's own notification handler in the third.
#define U_BLUETOOTH_BRASK_ROW_NOTIFY(name, kind)                               \
  {U_BLUETOOTH_BRASK_nHandle##name##Cmd, U_BLUETOOTH_BRASK_nHandle##name##Rsp, \
   U_BLUETOOTH_BRASK_nHandle##name##Notify, U_BLUETOOTH_BRASK_nHandleNak},
// The row index is the method number, so the catalogue list must stay in number order. Its third
// entry, NotifyBraskMode, fills row 2, and column 2 of that row is its Notify handler. An entry
// inserted in the middle would shift the handlers of all later methods.
const braskMethodFunc s_braskExecuteMethod[kMethods][braskMsgCount] = {
    U_BLUETOOTH_BRASK_METHODS(U_BLUETOOTH_BRASK_ROW_PLAIN, U_BLUETOOTH_BRASK_ROW_NOTIFY)};
#undef U_BLUETOOTH_BRASK_ROW_NOTIFY
#undef U_BLUETOOTH_BRASK_ROW_PLAIN

}  // namespace u_bluetooth_brask

// The anchor protocol's vocabulary (version 2): the name tables, the
// parameters each method expects per message type, and the handler of each
// method and message type.
#include <cstring>

#include "accessory/u_bluetooth_anchor.h"

namespace u_bluetooth_anchor {

// Pairs each header mask bit with the key that stands for it in a message. A const object at
// namespace scope is private to its source file by default; the extern declarations in the
// included header are what make this table and the ones below visible to the message layer's
// kTables. The header also fixes the bounds, so a row too many does not compile, while a row too
// few compiles and leaves a zeroed row at the end. Change kHeaderRows together with the rows.
const braskHeaderEntry s_braskHeaderTable[kHeaderRows] = {
    {braskHeaderMaskApiVer, "apiver"}, {braskHeaderMaskMsgId, "id"},      {braskHeaderMaskMsgType, "type"},
    {braskHeaderMaskMethod, "method"}, {braskHeaderMaskResult, "result"}, {braskHeaderMaskInput, "input"},
    {braskHeaderMaskOutput, "output"}, {braskHeaderMaskNotify, "notify"},
};

// The spelling of the message types, used in both directions: eParseBraskMsg turns a text into the
// value and pcComposeBraskMsg turns the value into the text. The four rows after the unknown one
// correspond to the four columns of the expected-parameter and handler tables, Cmd, Rsp, Notify
// and Nak. The unknown type has a name here but no column there, so it must not be used as a
// column index.
const NameRow<braskMsgType> s_braskMsgTable[5] = {
    {braskMsgUnknown, "braskMsgUnknown"}, {braskMsgCmd, "braskMsgCmd"}, {braskMsgRsp, "braskMsgRsp"},
    {braskMsgNotify, "braskMsgNotify"},   {braskMsgNak, "braskMsgNak"},
};

// The shared rows come first, then the two codes written out here. BRASK_NAME_ROW ends in a comma,
// so the expanded list can be followed directly by further rows, and it is undefined right after
// use because the mode, state and peer tables define it again. With a bound of 11 the shared list
// has room for nine rows; a code added to BRASK_COMMON_RESULT_ROWS means raising the bound here
// and in the header.
const NameRow<braskResultCode> s_braskResultCodeTable[11] = {
#define BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_RESULT_ROWS(BRASK_NAME_ROW)
#undef BRASK_NAME_ROW
    {braskResultTransferComplete, "braskResultTransferComplete"},
    {braskResultBusy, "braskResultBusy"},
};

// BRASK_METHOD_LIST drives this table and also the Cmd and Rsp handler declarations in the header,
// so one new entry there creates a name row and two declarations at once. It does not create the
// matching rows in the expected-parameter and handler tables, which are written by hand, nor a
// Notify declaration, which comes from BRASK_NOTIFY_LIST. The 63 rows are the unknown method plus
// the 62 methods that the expected-parameter table numbers 0 to 61, so kMethodRows grows with the
// list.
const NameRow<braskMethod> s_braskMethodTable[kMethodRows] = {
    {braskMethodUnknown, "braskMethodUnknown"},
#define BRASK_METHOD_ROW(name, text) {braskMethod##name, text},
    BRASK_METHOD_LIST(BRASK_METHOD_ROW)
#undef BRASK_METHOD_ROW
};

// Each row ties a parameter's key in the JSON text to one bit, and the expected-parameter table
// combines these bits with |: braskParamMaskTarget | braskParamMaskHeld describes a deployBrask
// command that carries target and held. The 26 shared parameters and the 15 listed here make 41,
// more separate bits than a 32-bit integer can hold, so a mask has to keep the full width of
// braskParamMask wherever it is stored or passed. kParamRows is also handed over as paramCount in
// kTables and must follow any change here.
const braskParamEntry s_braskParamTable[kParamRows] = {
#define BRASK_PARAM_ROW(name, text) {braskParamMask##name, text},
    BRASK_COMMON_PARAM_LIST(BRASK_PARAM_ROW)
#undef BRASK_PARAM_ROW
    {braskParamMaskSpeed, "speed"},
    {braskParamMaskMediumSpeed, "mediumSpeed"},
    {braskParamMaskActiveAnchoring, "activeAnchoring"},
    {braskParamMaskLogCount, "logCount"},
    {braskParamMaskLogIndex, "logIndex"},
    {braskParamMaskTransferData, "transferData"},
    {braskParamMaskFcid, "fcid"},
    {braskParamMaskValue, "value"},
    {braskParamMaskHeld, "held"},
    {braskParamMaskLowSpeed, "lowSpeed"},
    {braskParamMaskHighSpeed, "highSpeed"},
    {braskParamMaskDeploySensitivity, "deploySensitivity"},
    {braskParamMaskDeploySensitivityRight, "deploySensitivityRight"},
    {braskParamMaskStowSensitivity, "stowSensitivity"},
    {braskParamMaskStowSensitivityRight, "stowSensitivityRight"},
};

// Values of the mode parameter, which setBraskMode sends in its command and getBraskMode gets back
// in its response, while notifyBraskMode carries it in both the response and the notification.
// Four shared rows are followed by the two written out here. The text equals the enumerator's name
// but is a separate literal: renaming the enumerator leaves the protocol unchanged, whereas
// editing the literal changes what the peer has to send.
const NameRow<braskModeType> s_braskModeTable[6] = {
#define BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_MODE_ROWS(BRASK_NAME_ROW)
#undef BRASK_NAME_ROW
    {braskModeAutoBottom, "braskModeAutoBottom"},
    {braskModeCheck, "braskModeCheck"},
};

// Tells which side a command acts on. The target parameter is expected in the commands of
// deployBrask, retractBrask, pauseBrask, setAccessoryPower and setManualMode, and in no response
// or notification; for the first two it travels with held. Because the unknown value has a row,
// the text braskTargetUnknown is itself a known name, so a target that was found in the table is
// not necessarily a usable side.
const NameRow<braskTargetType> s_braskTargetTable[4] = {
    {braskTargetUnknown, "braskTargetUnknown"},
    {braskTargetLeft, "braskTargetLeft"},
    {braskTargetRight, "braskTargetRight"},
    {braskTargetAll, "braskTargetAll"},
};

// Not interchangeable with the target table, although left and right occur in both: this one has
// peripheral where a target has all. setBraskDesignation sends a designation in its command, and
// the responses of getDeviceInfo, queryPort and disconnectPort return one among eight parameters.
// The two enumerations are separate types and their texts differ in the prefix, so the text
// braskTargetLeft has no row here.
const NameRow<braskDesignationType> s_braskDesignationTable[4] = {
    {braskDesignationUnknown, "braskDesignationUnknown"},
    {braskDesignationLeft, "braskDesignationLeft"},
    {braskDesignationRight, "braskDesignationRight"},
    {braskDesignationPeripheral, "braskDesignationPeripheral"},
};

// State names for the left and right state parameters. Both are expected together in the responses
// of getBraskState and notifyBraskState and in the notification of the latter, so one message
// reports two names drawn from this table. Ten shared rows precede the single state added here,
// which makes the bound of 11. No command carries a state: a peer can ask for it or subscribe to
// it, but has no method that sets it.
const NameRow<braskStateType> s_braskStateTable[11] = {
#define BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_STATE_ROWS(BRASK_NAME_ROW)
#undef BRASK_NAME_ROW
    {braskStateDeployingBreak, "braskStateDeployingBreak"},
};

// Names for the LED type. A setBraskLeds command expects the type with one intensity, whereas the
// response of getBraskLeds and both the response and the notification of notifyBraskLeds expect
// the panel intensity as a third parameter. The set and report masks therefore differ and cannot
// be copied from one another. cycleBraskLeds expects no parameters at all, so none of these names
// appears in it.
const NameRow<braskLedType> s_braskLedTable[5] = {
    {braskLedUnknown, "braskLedUnknown"}, {braskLedOff, "braskLedOff"},     {braskLedWork, "braskLedWork"},
    {braskLedAccent, "braskLedAccent"},   {braskLedPanel, "braskLedPanel"},
};

// kTables has this one intensity table and no separate one for the panel. Off is a level here and
// also a type in the LED table above; the prefixes keep the two apart in a message, where
// braskLedOff is a type and braskIntensityOff is a level. A setBraskLeds command expects one name
// from each table.
const NameRow<braskIntensityType> s_braskIntensityTable[5] = {
    {braskIntensityUnknown, "braskIntensityUnknown"}, {braskIntensityOff, "braskIntensityOff"},
    {braskIntensityLow, "braskIntensityLow"},         {braskIntensityMedium, "braskIntensityMedium"},
    {braskIntensityHigh, "braskIntensityHigh"},
};

// Unknown is a value of its own beside off, so code that tests a power value has three cases and
// not a plain yes or no. setAccessoryPower sends one power value together with a target, while
// getAccessoryPower and notifyAccessoryPower report the left and the right side as two separate
// parameters and name no target.
const NameRow<braskPowerType> s_braskPowerTable[3] = {
    {braskPowerUnknown, "braskPowerUnknown"}, {braskPowerOff, "braskPowerOff"}, {braskPowerOn, "braskPowerOn"},
};

// The names for the speed parameter, which picks one of three steps. It is distinct from the
// lowSpeed, mediumSpeed and highSpeed parameters: the sender nSetAnchorSpeed takes a
// braskSpeedType, but nSetLowSpeed, nSetMediumSpeed and nSetHighSpeed take an int. A
// setAnchorSpeed command for the middle step thus uses the braskSpeedMedium row, while a
// setMediumSpeed command uses no row of this table.
const NameRow<braskSpeedType> s_braskSpeedTable[4] = {
    {braskSpeedUnknown, "braskSpeedUnknown"},
    {braskSpeedLow, "braskSpeedLow"},
    {braskSpeedMedium, "braskSpeedMedium"},
    {braskSpeedHigh, "braskSpeedHigh"},
};

// Besides off and on there is disabled, a third known setting, so a value that is not off is not
// necessarily on. The value is sent by setActiveAnchoring and returned by getActiveAnchoring and
// notifyActiveAnchoring. The setter and the callbacks' methods share this one parameter, so code
// on either end has to cope with all the rows.
const NameRow<braskActiveAnchoringType> s_braskActiveAnchoringTable[4] = {
    {braskActiveAnchoringUnknown, "braskActiveAnchoringUnknown"},
    {braskActiveAnchoringOff, "braskActiveAnchoringOff"},
    {braskActiveAnchoringOn, "braskActiveAnchoringOn"},
    {braskActiveAnchoringDisabled, "braskActiveAnchoringDisabled"},
};

// Texts for the only parameter of the pairingEvent command. The method's response expects no
// parameters and it has no notification, so an event travels one way and is merely acknowledged.
// Pairing over classic Bluetooth and over Low Energy are two separate events; code that waits for
// a pairing to end has to handle both, as well as the timeout.
const NameRow<braskPairingEvent> s_braskPairingEventTable[5] = {
    {braskPairingEventUnknown, "braskPairingEventUnknown"},
    {braskPairingEventEnter, "braskPairingEventEnter"},
    {braskPairingEventPairedClassic, "braskPairingEventPairedClassic"},
    {braskPairingEventPairedLowEnergy, "braskPairingEventPairedLowEnergy"},
    {braskPairingEventTimeout, "braskPairingEventTimeout"},
};

// Not in value order: every lookup goes by name or by value.
const NameRow<braskPeerType> s_braskPeerTable[13] = {
#define BRASK_NAME_ROW(value, text) {value, text},
    BRASK_COMMON_PEER_ROWS(BRASK_NAME_ROW)
#undef BRASK_NAME_ROW
    {braskPeerTypeMolven, "braskPeerTypeMolven"},
};

// All ones in the Notify column: the method has no notifications.
const braskParamMask s_braskExpectedParamMask[braskMethodCount][braskMsgCount] = {
    /* 0 setBraskMode */ {braskParamMaskMode, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 1 getBraskMode */ {braskParamMaskNone, braskParamMaskMode, braskParamMaskNotUsed, braskParamMaskNone},
    /* 2 notifyBraskMode */ {braskParamMaskEnable, braskParamMaskMode, braskParamMaskMode, braskParamMaskNone},
    /* 3 deployBrask */ {braskParamMaskTarget | braskParamMaskHeld, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 4 retractBrask */ {braskParamMaskTarget | braskParamMaskHeld, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 5 pauseBrask */ {braskParamMaskTarget, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 6 getBraskState */ {braskParamMaskNone, braskParamMaskLeftState | braskParamMaskRightState, braskParamMaskNotUsed, braskParamMaskNone},
    /* 7 notifyBraskState */ {braskParamMaskEnable, braskParamMaskLeftState | braskParamMaskRightState, braskParamMaskLeftState | braskParamMaskRightState, braskParamMaskNone},
    /* 8 getBraskDepth */ {braskParamMaskNone, braskParamMaskLeftDepth | braskParamMaskRightDepth, braskParamMaskNotUsed, braskParamMaskNone},
    /* 9 notifyBraskDepth */ {braskParamMaskEnable, braskParamMaskLeftDepth | braskParamMaskRightDepth, braskParamMaskLeftDepth | braskParamMaskRightDepth, braskParamMaskNone},
    /* 10 setBraskLeds */ {braskParamMaskLedType | braskParamMaskLedIntensity, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 11 getBraskLeds */ {braskParamMaskNone, braskParamMaskLedType | braskParamMaskLedIntensity | braskParamMaskPanelIntensity, braskParamMaskNotUsed, braskParamMaskNone},
    /* 12 notifyBraskLeds */ {braskParamMaskEnable, braskParamMaskLedType | braskParamMaskLedIntensity | braskParamMaskPanelIntensity, braskParamMaskLedType | braskParamMaskLedIntensity | braskParamMaskPanelIntensity, braskParamMaskNone},
    /* 13 cycleBraskLeds */ {braskParamMaskNone, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 14 setAccessoryPower */ {braskParamMaskAccessoryPower | braskParamMaskTarget, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 15 getAccessoryPower */ {braskParamMaskNone, braskParamMaskLeftAccessoryPower | braskParamMaskRightAccessoryPower, braskParamMaskNotUsed, braskParamMaskNone},
    /* 16 notifyAccessoryPower */ {braskParamMaskEnable, braskParamMaskLeftAccessoryPower | braskParamMaskRightAccessoryPower, braskParamMaskLeftAccessoryPower | braskParamMaskRightAccessoryPower, braskParamMaskNone},
    /* 17 pairingEvent */ {braskParamMaskPairingEvent, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 18 setBraskDesignation */ {braskParamMaskDesignation, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 19 reverseBraskDesignation */ {braskParamMaskNone, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 20 setManualMode */ {braskParamMaskEnable | braskParamMaskTarget, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 21 forgetDevice */ {braskParamMaskMacAddress, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 22 getDeviceInfo */ {braskParamMaskNone, braskParamMaskDesignation | braskParamMaskMacAddress | braskParamMaskPeerType | braskParamMaskDeviceName | braskParamMaskVersion | braskParamMaskConnected | braskParamMaskBattery | braskParamMaskSerialNumber, braskParamMaskNotUsed, braskParamMaskNone},
    /* 23 startSwUpdate */ {braskParamMaskNumBytes, braskParamMaskNumBytes, braskParamMaskNotUsed, braskParamMaskNone},
    /* 24 queryPort */ {braskParamMaskPort, braskParamMaskDesignation | braskParamMaskMacAddress | braskParamMaskPeerType | braskParamMaskDeviceName | braskParamMaskVersion | braskParamMaskConnected | braskParamMaskBattery | braskParamMaskSerialNumber, braskParamMaskNotUsed, braskParamMaskNone},
    /* 25 disconnectPort */ {braskParamMaskPort, braskParamMaskDesignation | braskParamMaskMacAddress | braskParamMaskPeerType | braskParamMaskDeviceName | braskParamMaskVersion | braskParamMaskConnected | braskParamMaskBattery | braskParamMaskSerialNumber, braskParamMaskNotUsed, braskParamMaskNone},
    /* 26 authChallenge */ {braskParamMaskEncryptionKey | braskParamMaskData, braskParamMaskData, braskParamMaskNotUsed, braskParamMaskNone},
    /* 27 connectToFactoryTest */ {braskParamMaskNone, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 28 setAnchorSpeed */ {braskParamMaskSpeed, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 29 getAnchorSpeed */ {braskParamMaskNone, braskParamMaskSpeed, braskParamMaskNotUsed, braskParamMaskNone},
    /* 30 notifyAnchorSpeed */ {braskParamMaskEnable, braskParamMaskSpeed, braskParamMaskSpeed, braskParamMaskNone},
    /* 31 setMediumSpeed */ {braskParamMaskMediumSpeed, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 32 getMediumSpeed */ {braskParamMaskNone, braskParamMaskMediumSpeed, braskParamMaskNotUsed, braskParamMaskNone},
    /* 33 notifyMediumSpeed */ {braskParamMaskEnable, braskParamMaskMediumSpeed, braskParamMaskMediumSpeed, braskParamMaskNone},
    /* 34 setLowSpeed */ {braskParamMaskLowSpeed, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 35 getLowSpeed */ {braskParamMaskNone, braskParamMaskLowSpeed, braskParamMaskNotUsed, braskParamMaskNone},
    /* 36 notifyLowSpeed */ {braskParamMaskEnable, braskParamMaskLowSpeed, braskParamMaskLowSpeed, braskParamMaskNone},
    /* 37 setHighSpeed */ {braskParamMaskHighSpeed, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 38 getHighSpeed */ {braskParamMaskNone, braskParamMaskHighSpeed, braskParamMaskNotUsed, braskParamMaskNone},
    /* 39 notifyHighSpeed */ {braskParamMaskEnable, braskParamMaskHighSpeed, braskParamMaskHighSpeed, braskParamMaskNone},
    /* 40 setDeploySensitivity */ {braskParamMaskDeploySensitivity, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 41 getDeploySensitivity */ {braskParamMaskNone, braskParamMaskDeploySensitivity, braskParamMaskNotUsed, braskParamMaskNone},
    /* 42 notifyDeploySensitivity */ {braskParamMaskEnable, braskParamMaskDeploySensitivity, braskParamMaskDeploySensitivity, braskParamMaskNone},
    /* 43 setDeploySensitivityRight */ {braskParamMaskDeploySensitivityRight, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 44 getDeploySensitivityRight */ {braskParamMaskNone, braskParamMaskDeploySensitivityRight, braskParamMaskNotUsed, braskParamMaskNone},
    /* 45 notifyDeploySensitivityRight */ {braskParamMaskEnable, braskParamMaskDeploySensitivityRight, braskParamMaskDeploySensitivityRight, braskParamMaskNone},
    /* 46 setStowSensitivity */ {braskParamMaskStowSensitivity, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 47 getStowSensitivity */ {braskParamMaskNone, braskParamMaskStowSensitivity, braskParamMaskNotUsed, braskParamMaskNone},
    /* 48 notifyStowSensitivity */ {braskParamMaskEnable, braskParamMaskStowSensitivity, braskParamMaskStowSensitivity, braskParamMaskNone},
    /* 49 setStowSensitivityRight */ {braskParamMaskStowSensitivityRight, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 50 getStowSensitivityRight */ {braskParamMaskNone, braskParamMaskStowSensitivityRight, braskParamMaskNotUsed, braskParamMaskNone},
    /* 51 notifyStowSensitivityRight */ {braskParamMaskEnable, braskParamMaskStowSensitivityRight, braskParamMaskStowSensitivityRight, braskParamMaskNone},
    /* 52 setActiveAnchoring */ {braskParamMaskActiveAnchoring, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 53 getActiveAnchoring */ {braskParamMaskNone, braskParamMaskActiveAnchoring, braskParamMaskNotUsed, braskParamMaskNone},
    /* 54 notifyActiveAnchoring */ {braskParamMaskEnable, braskParamMaskActiveAnchoring, braskParamMaskActiveAnchoring, braskParamMaskNone},
    /* 55 getLogCount */ {braskParamMaskNone, braskParamMaskLogCount, braskParamMaskNotUsed, braskParamMaskNone},
    /* 56 readLog */ {braskParamMaskLogIndex, braskParamMaskMacAddress | braskParamMaskTransferData, braskParamMaskNotUsed, braskParamMaskNone},
    /* 57 eraseLogs */ {braskParamMaskNone, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 58 setDatabaseItem */ {braskParamMaskFcid | braskParamMaskValue, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
    /* 59 getDatabaseItem */ {braskParamMaskFcid, braskParamMaskValue, braskParamMaskNotUsed, braskParamMaskNone},
    /* 60 notifyDatabaseItem */ {braskParamMaskEnable | braskParamMaskFcid, braskParamMaskValue, braskParamMaskValue, braskParamMaskNone},
    /* 61 resetFactoryDefaults */ {braskParamMaskNone, braskParamMaskNone, braskParamMaskNotUsed, braskParamMaskNone},
};

// Indexed by method number and then by message type, so a row's position is its only link to a
// method: row n must serve the same method as row n of the expected-parameter table, and inserting
// a row in the middle of either one shifts everything after it. Row 30, notifyAnchorSpeed, has a
// Notify handler here and the speed bit in its Notify mask there. The 15 methods in
// BRASK_NOTIFY_LIST fill that column; the other 47 have nHandleError in it, matching
// braskParamMaskNotUsed. One nHandleNak serves every row.
const braskMethodFunc s_braskExecuteMethod[braskMethodCount][braskMsgCount] = {
    {U_BLUETOOTH_ANCHOR_nHandleSetBraskModeCmd, U_BLUETOOTH_ANCHOR_nHandleSetBraskModeRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetBraskModeCmd, U_BLUETOOTH_ANCHOR_nHandleGetBraskModeRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyBraskModeCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskModeRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskModeNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleDeployBraskCmd, U_BLUETOOTH_ANCHOR_nHandleDeployBraskRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleRetractBraskCmd, U_BLUETOOTH_ANCHOR_nHandleRetractBraskRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandlePauseBraskCmd, U_BLUETOOTH_ANCHOR_nHandlePauseBraskRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetBraskStateCmd, U_BLUETOOTH_ANCHOR_nHandleGetBraskStateRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyBraskStateCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskStateRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskStateNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetBraskDepthCmd, U_BLUETOOTH_ANCHOR_nHandleGetBraskDepthRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyBraskDepthCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskDepthRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskDepthNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetBraskLedsCmd, U_BLUETOOTH_ANCHOR_nHandleSetBraskLedsRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetBraskLedsCmd, U_BLUETOOTH_ANCHOR_nHandleGetBraskLedsRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyBraskLedsCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskLedsRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyBraskLedsNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleCycleBraskLedsCmd, U_BLUETOOTH_ANCHOR_nHandleCycleBraskLedsRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetAccessoryPowerCmd, U_BLUETOOTH_ANCHOR_nHandleSetAccessoryPowerRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetAccessoryPowerCmd, U_BLUETOOTH_ANCHOR_nHandleGetAccessoryPowerRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyAccessoryPowerCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyAccessoryPowerRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyAccessoryPowerNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandlePairingEventCmd, U_BLUETOOTH_ANCHOR_nHandlePairingEventRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetBraskDesignationCmd, U_BLUETOOTH_ANCHOR_nHandleSetBraskDesignationRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleReverseBraskDesignationCmd, U_BLUETOOTH_ANCHOR_nHandleReverseBraskDesignationRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetManualModeCmd, U_BLUETOOTH_ANCHOR_nHandleSetManualModeRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleForgetDeviceCmd, U_BLUETOOTH_ANCHOR_nHandleForgetDeviceRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetDeviceInfoCmd, U_BLUETOOTH_ANCHOR_nHandleGetDeviceInfoRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleStartSwUpdateCmd, U_BLUETOOTH_ANCHOR_nHandleStartSwUpdateRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleQueryPortCmd, U_BLUETOOTH_ANCHOR_nHandleQueryPortRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleDisconnectPortCmd, U_BLUETOOTH_ANCHOR_nHandleDisconnectPortRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleAuthChallengeCmd, U_BLUETOOTH_ANCHOR_nHandleAuthChallengeRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleConnectToFactoryTestCmd, U_BLUETOOTH_ANCHOR_nHandleConnectToFactoryTestRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetAnchorSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleSetAnchorSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetAnchorSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleGetAnchorSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyAnchorSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyAnchorSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyAnchorSpeedNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetMediumSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleSetMediumSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetMediumSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleGetMediumSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyMediumSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyMediumSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyMediumSpeedNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetLowSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleSetLowSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetLowSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleGetLowSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyLowSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyLowSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyLowSpeedNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetHighSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleSetHighSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetHighSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleGetHighSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyHighSpeedCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyHighSpeedRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyHighSpeedNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetDeploySensitivityCmd, U_BLUETOOTH_ANCHOR_nHandleSetDeploySensitivityRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetDeploySensitivityCmd, U_BLUETOOTH_ANCHOR_nHandleGetDeploySensitivityRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyDeploySensitivityCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyDeploySensitivityRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyDeploySensitivityNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetDeploySensitivityRightCmd, U_BLUETOOTH_ANCHOR_nHandleSetDeploySensitivityRightRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetDeploySensitivityRightCmd, U_BLUETOOTH_ANCHOR_nHandleGetDeploySensitivityRightRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyDeploySensitivityRightCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyDeploySensitivityRightRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyDeploySensitivityRightNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetStowSensitivityCmd, U_BLUETOOTH_ANCHOR_nHandleSetStowSensitivityRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetStowSensitivityCmd, U_BLUETOOTH_ANCHOR_nHandleGetStowSensitivityRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyStowSensitivityCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyStowSensitivityRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyStowSensitivityNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetStowSensitivityRightCmd, U_BLUETOOTH_ANCHOR_nHandleSetStowSensitivityRightRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetStowSensitivityRightCmd, U_BLUETOOTH_ANCHOR_nHandleGetStowSensitivityRightRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyStowSensitivityRightCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyStowSensitivityRightRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyStowSensitivityRightNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetActiveAnchoringCmd, U_BLUETOOTH_ANCHOR_nHandleSetActiveAnchoringRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetActiveAnchoringCmd, U_BLUETOOTH_ANCHOR_nHandleGetActiveAnchoringRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyActiveAnchoringCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyActiveAnchoringRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyActiveAnchoringNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetLogCountCmd, U_BLUETOOTH_ANCHOR_nHandleGetLogCountRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleReadLogCmd, U_BLUETOOTH_ANCHOR_nHandleReadLogRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleEraseLogsCmd, U_BLUETOOTH_ANCHOR_nHandleEraseLogsRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleSetDatabaseItemCmd, U_BLUETOOTH_ANCHOR_nHandleSetDatabaseItemRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleGetDatabaseItemCmd, U_BLUETOOTH_ANCHOR_nHandleGetDatabaseItemRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleNotifyDatabaseItemCmd, U_BLUETOOTH_ANCHOR_nHandleNotifyDatabaseItemRsp, U_BLUETOOTH_ANCHOR_nHandleNotifyDatabaseItemNotify, U_BLUETOOTH_ANCHOR_nHandleNak},
    {U_BLUETOOTH_ANCHOR_nHandleResetFactoryDefaultsCmd, U_BLUETOOTH_ANCHOR_nHandleResetFactoryDefaultsRsp, U_BLUETOOTH_ANCHOR_nHandleError, U_BLUETOOTH_ANCHOR_nHandleNak},
};

}  // namespace u_bluetooth_anchor

// Stands apart from the functions made by BRASK_LOOKUP_PAIR because parameter rows are
// braskParamEntry and not NameRow. It goes through kTables, which supplies the table together with
// its row count. The name fcid gives braskParamMaskFcid. A result of 0 has no bit set, so
// combining it into a mask would hide that the name was not recognised; test for it first.
braskParamMask U_BLUETOOTH_ANCHOR_eParseBraskParam(const char* pcName) {
  return anchor_layer::param_bit(u_bluetooth_anchor::kTables, pcName);
}

// The reverse lookup works on one bit at a time: braskParamMaskHeld gives held, while the names in
// a combined mask, such as target with held, have to be fetched bit by bit. A value without a row
// has no name, so callers must check for null before using the result as text.
const char* U_BLUETOOTH_ANCHOR_pcComposeBraskParam(braskParamMask eParam) {
  return anchor_layer::param_name(u_bluetooth_anchor::kTables, eParam);
}

// The shared vocabulary of the shallow-water anchor protocols: addresses,
// the in-memory message, its parameters, the enumerations whose names are
// the texts on the wire, the callback kinds with their callback shapes and
// the pending-request record. Every protocol version builds on this header
// and keeps its own tables and state.
#pragma once

#include <cstdint>

#include "accessory/bd_addr.h"
#include "runtime/types.h"

// ---- Addresses ----

// Where a message goes to or comes from; all zero stands for no address.
struct braskAddress {
  BD_ADDR_t addr;
  // The channel is part of the identity: the same device address on channels 1 and 2 gives two
  // different addresses, so two links to one device can be held apart.
  S32 nChannel;
};

// Goes through the six address bytes and then the channel one by one instead of comparing raw
// memory, so padding between the members cannot make two equal addresses differ. A field added to
// braskAddress takes part in the comparison only once it is named here, and the zero test below
// depends on it too.
inline bool braskAddressEqual(const braskAddress& a, const braskAddress& b) {
  return a.addr.BD_ADDR0 == b.addr.BD_ADDR0 && a.addr.BD_ADDR1 == b.addr.BD_ADDR1 &&
         a.addr.BD_ADDR2 == b.addr.BD_ADDR2 && a.addr.BD_ADDR3 == b.addr.BD_ADDR3 &&
         a.addr.BD_ADDR4 == b.addr.BD_ADDR4 && a.addr.BD_ADDR5 == b.addr.BD_ADDR5 && a.nChannel == b.nChannel;
}

// Compares with a value-initialised address, whose bytes and channel are all 0. The channel counts
// as well: a zero device address with channel 1 is not zero. This is the test that matches the
// rule for a free braskCallbackEntry.
inline bool braskAddressIsZero(const braskAddress& a) { return braskAddressEqual(a, braskAddress{}); }

// ---- Anchor kind (the 'SATL' setting) ----
enum ANCHOR_TYPE : U32 { ANCHOR_UNKNONW = 0, ANCHOR_BRASK = 1, ANCHOR_MOLVEN = 2, ANCHOR_TYPE_NUM = 3 };

// ---- Header keys ----
enum braskHeaderMask : U32 {
  // The keys from ApiVer to Notify are single bits, so a set of header keys is their sum and can
  // be tested with a bitwise and. The names after them are ready-made sets, not further keys.
  braskHeaderMaskUnknown = 0,
  braskHeaderMaskApiVer = 1,
  braskHeaderMaskMsgId = 2,
  braskHeaderMaskMsgType = 4,
  braskHeaderMaskMethod = 8,
  braskHeaderMaskResult = 16,
  braskHeaderMaskInput = 32,
  braskHeaderMaskOutput = 64,
  braskHeaderMaskNotify = 128,
  // ApiVer, MsgId, MsgType and Method together: 1 + 2 + 4 + 8 = 15. The command, response and
  // notification sets below each contain these four, so a change here has to be carried into their
  // numbers by hand.
  braskHeaderMaskCommon = 15,
  // The common keys plus Input: 15 + 32 = 47.
  braskHeaderMaskCmd = 47,
  // The common keys plus Result and Output: 15 + 16 + 64 = 95. Of the ready-made sets this is the
  // one that includes the Result key.
  braskHeaderMaskRsp = 95,
  // The common keys plus Notify: 15 + 128 = 143.
  braskHeaderMaskNotification = 143,
  // Equal to braskHeaderMaskCommon, with no Result and no body key. The mask alone therefore
  // cannot tell a nak from a header that holds just the common keys; the message type has to. The
  // two names also cannot both be case labels in one switch.
  braskHeaderMaskNak = 15,
};

// ---- Message types and results ----
enum braskMsgType : int {
  // Unknown is -1 here and in the other enumerations of protocol values, which leaves 0 for the
  // first real value. Check for it before using such a value as an array index.
  braskMsgUnknown = -1,
  braskMsgCmd = 0,
  braskMsgRsp = 1,
  braskMsgNotify = 2,
  braskMsgNak = 3,
  // One more than the last type, so it fits as an array size or an upper bound, with valid types
  // running from 0 to 3. It is not a type itself.
  braskMsgCount = 4,
};

enum braskResultCode : int {
  braskResultUnknown = -1,
  braskResultSuccess = 0,
  braskResultNoMoreDevices = 1,
  braskResultUpdateComplete = 2,
  braskResultFailure = 3,
  braskResultInvalidHeader = 4,
  braskResultInvalidMethod = 5,
  braskResultInvalidParameter = 6,
  braskResultTimeout = 7,
  // This value and braskResultBusy have no row in BRASK_COMMON_RESULT_ROWS, which ends at
  // braskResultTimeout. A table built from the common rows alone has no text for them.
  braskResultTransferComplete = 8,
  braskResultBusy = 9,
  braskResultCount = 10,
};

// ---- Methods: X(enumerator ending, wire text), in number order ----
#define BRASK_METHOD_LIST(X)                                                                              \
  X(SetBraskMode, "setBraskMode")                                                                         \
  X(GetBraskMode, "getBraskMode")                                                                         \
  X(NotifyBraskMode, "notifyBraskMode")                                                                   \
  X(DeployBrask, "deployBrask")                                                                           \
  X(RetractBrask, "retractBrask")                                                                         \
  X(PauseBrask, "pauseBrask")                                                                             \
  X(GetBraskState, "getBraskState")                                                                       \
  X(NotifyBraskState, "notifyBraskState")                                                                 \
  X(GetBraskDepth, "getBraskDepth")                                                                       \
  X(NotifyBraskDepth, "notifyBraskDepth")                                                                 \
  X(SetBraskLeds, "setBraskLeds")                                                                         \
  X(GetBraskLeds, "getBraskLeds")                                                                         \
  X(NotifyBraskLeds, "notifyBraskLeds")                                                                   \
  X(CycleBraskLeds, "cycleBraskLeds")                                                                     \
  X(SetAccessoryPower, "setAccessoryPower")                                                               \
  X(GetAccessoryPower, "getAccessoryPower")                                                               \
  X(NotifyAccessoryPower, "notifyAccessoryPower")                                                         \
  X(PairingEvent, "pairingEvent")                                                                         \
  X(SetBraskDesignation, "setBraskDesignation")                                                           \
  X(ReverseBraskDesignation, "reverseBraskDesignation")                                                   \
  X(SetManualMode, "setManualMode")                                                                       \
  X(ForgetDevice, "forgetDevice")                                                                         \
  X(GetDeviceInfo, "getDeviceInfo")                                                                       \
  X(StartSwUpdate, "startSwUpdate")                                                                       \
  X(QueryPort, "queryPort")                                                                               \
  X(DisconnectPort, "disconnectPort")                                                                     \
  X(AuthChallenge, "authChallenge")                                                                       \
  X(ConnectToFactoryTest, "connectToFactoryTest")                                                         \
  X(SetAnchorSpeed, "setAnchorSpeed")                                                                     \
  X(GetAnchorSpeed, "getAnchorSpeed")                                                                     \
  X(NotifyAnchorSpeed, "notifyAnchorSpeed")                                                               \
  X(SetMediumSpeed, "setMediumSpeed")                                                                     \
  X(GetMediumSpeed, "getMediumSpeed")                                                                     \
  X(NotifyMediumSpeed, "notifyMediumSpeed")                                                               \
  X(SetLowSpeed, "setLowSpeed")                                                                           \
  X(GetLowSpeed, "getLowSpeed")                                                                           \
  X(NotifyLowSpeed, "notifyLowSpeed")                                                                     \
  X(SetHighSpeed, "setHighSpeed")                                                                         \
  X(GetHighSpeed, "getHighSpeed")                                                                         \
  X(NotifyHighSpeed, "notifyHighSpeed")                                                                   \
  X(SetDeploySensitivity, "setDeploySensitivity")                                                         \
  X(GetDeploySensitivity, "getDeploySensitivity")                                                         \
  X(NotifyDeploySensitivity, "notifyDeploySensitivity")                                                   \
  X(SetDeploySensitivityRight, "setDeploySensitivityRight")                                               \
  X(GetDeploySensitivityRight, "getDeploySensitivityRight")                                               \
  X(NotifyDeploySensitivityRight, "notifyDeploySensitivityRight")                                         \
  X(SetStowSensitivity, "setStowSensitivity")                                                             \
  X(GetStowSensitivity, "getStowSensitivity")                                                             \
  X(NotifyStowSensitivity, "notifyStowSensitivity")                                                       \
  X(SetStowSensitivityRight, "setStowSensitivityRight")                                                   \
  X(GetStowSensitivityRight, "getStowSensitivityRight")                                                   \
  X(NotifyStowSensitivityRight, "notifyStowSensitivityRight")                                             \
  X(SetActiveAnchoring, "setActiveAnchoring")                                                             \
  X(GetActiveAnchoring, "getActiveAnchoring")                                                             \
  X(NotifyActiveAnchoring, "notifyActiveAnchoring")                                                       \
  X(GetLogCount, "getLogCount")                                                                           \
  X(ReadLog, "readLog")                                                                                   \
  X(EraseLogs, "eraseLogs")                                                                               \
  X(SetDatabaseItem, "setDatabaseItem")                                                                   \
  X(GetDatabaseItem, "getDatabaseItem")                                                                   \
  X(NotifyDatabaseItem, "notifyDatabaseItem")                                                             \
  X(ResetFactoryDefaults, "resetFactoryDefaults")

enum braskMethod : int {
  // The list starts right after this -1, so its first row becomes 0 without an explicit number.
  // Removing the initialiser would move every method up by one and fail the asserts below.
  braskMethodUnknown = -1,
// Turns each row into one enumerator and drops the text: X(DeployBrask, "deployBrask"), the fourth
// row, becomes braskMethodDeployBrask with value 3. Expanding the same list with a macro that
// keeps the text gives a name table in the same order, so a method number can index it.
#define BRASK_METHOD_ENUMERATOR(name, text) braskMethod##name,
  BRASK_METHOD_LIST(BRASK_METHOD_ENUMERATOR)
#undef BRASK_METHOD_ENUMERATOR
  braskMethodCount
};
// Pins the numbers that follow from row order. A row inserted before AuthChallenge would push it
// from 26 to 27 and stop the build. Swapping two rows that are not pinned leaves these asserts
// true, so the order of the others has to be kept by hand.
static_assert(braskMethodSetBraskMode == 0 && braskMethodAuthChallenge == 26 && braskMethodReadLog == 56);
// Ties the last row to the count: numbering from 0 to 61 gives 62 methods. A row appended at the
// end also fails here, which is the reminder to update whatever is kept per method.
static_assert(braskMethodResetFactoryDefaults == 61 && braskMethodCount == 62);

// ---- Parameters: one bit each ----
using braskParamMask = U64;
// The 1ull matters: shifting a plain 32-bit int by 32 or more is undefined, and bits up to 40 are
// in use. Masks combine with a bitwise or, for example left and right depth as 2 | 4 = 6.
inline constexpr braskParamMask braskParamMaskEnable = 1ull << 0;
inline constexpr braskParamMask braskParamMaskLeftDepth = 1ull << 1;
inline constexpr braskParamMask braskParamMaskRightDepth = 1ull << 2;
inline constexpr braskParamMask braskParamMaskAccessoryPower = 1ull << 3;
inline constexpr braskParamMask braskParamMaskLeftAccessoryPower = 1ull << 4;
inline constexpr braskParamMask braskParamMaskRightAccessoryPower = 1ull << 5;
inline constexpr braskParamMask braskParamMaskMode = 1ull << 6;
inline constexpr braskParamMask braskParamMaskTarget = 1ull << 7;
inline constexpr braskParamMask braskParamMaskDesignation = 1ull << 8;
inline constexpr braskParamMask braskParamMaskLeftState = 1ull << 9;
inline constexpr braskParamMask braskParamMaskRightState = 1ull << 10;
inline constexpr braskParamMask braskParamMaskLedType = 1ull << 11;
inline constexpr braskParamMask braskParamMaskLedIntensity = 1ull << 12;
inline constexpr braskParamMask braskParamMaskPanelIntensity = 1ull << 13;
inline constexpr braskParamMask braskParamMaskMacAddress = 1ull << 14;
inline constexpr braskParamMask braskParamMaskPeerType = 1ull << 15;
inline constexpr braskParamMask braskParamMaskDeviceName = 1ull << 16;
inline constexpr braskParamMask braskParamMaskVersion = 1ull << 17;
inline constexpr braskParamMask braskParamMaskNumBytes = 1ull << 18;
inline constexpr braskParamMask braskParamMaskConnected = 1ull << 19;
inline constexpr braskParamMask braskParamMaskBattery = 1ull << 20;
inline constexpr braskParamMask braskParamMaskSerialNumber = 1ull << 21;
inline constexpr braskParamMask braskParamMaskPairingEvent = 1ull << 22;
inline constexpr braskParamMask braskParamMaskPort = 1ull << 23;
inline constexpr braskParamMask braskParamMaskEncryptionKey = 1ull << 24;
// The last bit covered by BRASK_COMMON_PARAM_LIST. The list's rows stand in bit order from 0, so
// row n belongs to 1ull << n, and a row inserted in the middle would shift every later name onto
// the wrong bit.
inline constexpr braskParamMask braskParamMaskData = 1ull << 25;
// From here on the parameters have no row in BRASK_COMMON_PARAM_LIST, so code that handles them
// needs their names from elsewhere.
inline constexpr braskParamMask braskParamMaskSpeed = 1ull << 26;
inline constexpr braskParamMask braskParamMaskMediumSpeed = 1ull << 27;
inline constexpr braskParamMask braskParamMaskActiveAnchoring = 1ull << 28;
inline constexpr braskParamMask braskParamMaskLogCount = 1ull << 29;
inline constexpr braskParamMask braskParamMaskLogIndex = 1ull << 30;
inline constexpr braskParamMask braskParamMaskTransferData = 1ull << 31;
// The first bit above the low 32. A mask kept in a U32 or an int loses this parameter and all
// those after it without an error, so hold masks in braskParamMask.
inline constexpr braskParamMask braskParamMaskFcid = 1ull << 32;
inline constexpr braskParamMask braskParamMaskValue = 1ull << 33;
inline constexpr braskParamMask braskParamMaskHeld = 1ull << 34;
inline constexpr braskParamMask braskParamMaskLowSpeed = 1ull << 35;
inline constexpr braskParamMask braskParamMaskHighSpeed = 1ull << 36;
// The order here is deploy, stow, deploy right, stow right, whereas the methods and the callback
// kinds go deploy, deploy right, stow, stow right. Never derive one from another by a fixed
// offset: stow is bit 38 here but callback kind 15, and deploy right is bit 39 but kind 14.
inline constexpr braskParamMask braskParamMaskDeploySensitivity = 1ull << 37;
inline constexpr braskParamMask braskParamMaskStowSensitivity = 1ull << 38;
inline constexpr braskParamMask braskParamMaskDeploySensitivityRight = 1ull << 39;
inline constexpr braskParamMask braskParamMaskStowSensitivityRight = 1ull << 40;
// The parameters both protocol versions have, bits 0 to 25 in bit order:
// X(mask ending, wire name).
#define BRASK_COMMON_PARAM_LIST(X)                                                                              \
  X(Enable, "enable") X(LeftDepth, "leftDepth") X(RightDepth, "rightDepth") X(AccessoryPower, "accessoryPower") \
  X(LeftAccessoryPower, "leftAccessoryPower") X(RightAccessoryPower, "rightAccessoryPower") X(Mode, "mode")      \
  X(Target, "target") X(Designation, "designation") X(LeftState, "leftState") X(RightState, "rightState")       \
  X(LedType, "ledType") X(LedIntensity, "ledIntensity") X(PanelIntensity, "panelIntensity")                     \
  X(MacAddress, "macAddress") X(PeerType, "peerType") X(DeviceName, "deviceName") X(Version, "version")         \
  X(NumBytes, "numBytes") X(Connected, "connected") X(Battery, "battery") X(SerialNumber, "serialNumber")       \
  X(PairingEvent, "pairingEvent") X(Port, "port") X(EncryptionKey, "encryptionKey") X(Data, "data")
// An empty set, for a message without parameters. It is a legitimate value and differs from
// braskParamMaskNotUsed, whose 64 set bits include bits 41 to 63 that no parameter owns, so no
// combination of the named parameters can equal that marker.
inline constexpr braskParamMask braskParamMaskNone = 0;
// A method and type that do not exist.
inline constexpr braskParamMask braskParamMaskNotUsed = ~0ull;

// ---- Value tables' enumerations ----
enum braskModeType : int {
  braskModeUnknown = -1,
  braskModeStandard = 0,
  braskModeRoughWater = 1,
  braskModeSoftBottom = 2,
  braskModeAutoBottom = 3,
  braskModeCheck = 4,
  // Has the same value as braskModeCountPro, so a switch cannot name both as cases.
  braskModeCount = 5,
  braskModeCountPro = 5,
  // Used as an upper bound, this admits modes 0 to 3 and leaves out braskModeCheck, which is 4.
  // That works only while braskModeCheck stays the last mode.
  braskModeCountStandard = 4,
};

enum braskTargetType : int {
  braskTargetUnknown = -1,
  braskTargetLeft = 0,
  braskTargetRight = 1,
  // A value of its own, not a combination of bits: left is 0 and right is 1, so or-ing them gives
  // 1, which is right again. Code that acts on both sides must test for this value explicitly.
  braskTargetAll = 2,
  braskTargetCount = 3,
};

enum braskDesignationType : int {
  braskDesignationUnknown = -1,
  braskDesignationLeft = 0,
  braskDesignationRight = 1,
  // Left and right have the same numbers as in braskTargetType, but 2 means peripheral here and
  // all there, so a cast between the two types holds only for 0 and 1.
  braskDesignationPeripheral = 2,
};

enum braskStateType : int {
  braskStateUnknown = -1,
  braskStateHome = 0,
  braskStateDeploying = 1,
  braskStatePausedDeploying = 2,
  braskStateDeployed = 3,
  braskStateRetracting = 4,
  braskStatePausedRetracting = 5,
  braskStateStop = 6,
  braskStateManual = 7,
  braskStateNotAvailable = 8,
  // Numbered after braskStateNotAvailable, away from the other deploying states, so a range check
  // from braskStateDeploying to braskStateDeployed misses it. It also has no row in
  // BRASK_COMMON_STATE_ROWS.
  braskStateDeployingBreak = 9,
  braskStateCount = 10,
};

enum braskLedType : int { braskLedUnknown = -1, braskLedOff = 0, braskLedWork = 1, braskLedAccent = 2, braskLedPanel = 3 };

enum braskIntensityType : int {
  // The levels rise with their numbers from off to high, so they can be compared by size. There is
  // no count enumerator; the upper limit for a check is braskIntensityHigh.
  braskIntensityUnknown = -1,
  braskIntensityOff = 0,
  braskIntensityLow = 1,
  braskIntensityMedium = 2,
  braskIntensityHigh = 3,
};

enum braskPowerType : int { braskPowerUnknown = -1, braskPowerOff = 0, braskPowerOn = 1, braskPowerCount = 2 };

enum braskSpeedType : int {
  braskSpeedUnknown = -1,
  // Levels rather than measured speeds. The separate low, medium and high speed parameters are
  // plain S32 numbers with their own fields and callback kinds, and must not be mixed with these
  // values.
  braskSpeedLow = 0,
  braskSpeedMedium = 1,
  braskSpeedHigh = 2,
  braskSpeedCount = 3,
};

enum braskActiveAnchoringType : int {
  braskActiveAnchoringUnknown = -1,
  braskActiveAnchoringOff = 0,
  braskActiveAnchoringOn = 1,
  // A third state, distinct from off. Testing the value as a boolean would count disabled, and
  // unknown with its -1, as on, so compare with braskActiveAnchoringOn.
  braskActiveAnchoringDisabled = 2,
  braskActiveAnchoringCount = 3,
};

enum braskPairingEvent : int {
  braskPairingEventUnknown = -1,
  braskPairingEventEnter = 0,
  braskPairingEventPairedClassic = 1,
  braskPairingEventPairedLowEnergy = 2,
  braskPairingEventTimeout = 3,
};

enum braskPeerType : int {
  braskPeerTypeUnknown = -1,
  braskPeerTypeClassic = 0,
  braskPeerTypeDruve = 1,
  braskPeerTypePyrel = 2,
  braskPeerTypeIphone = 3,
  braskPeerTypeAndroid = 4,
  braskPeerTypeIhelmo = 5,
  braskPeerTypeRemote = 6,
  braskPeerTypeFootswitch = 7,
  braskPeerTypeHandheld = 8,
  braskPeerTypeBrask = 9,
  braskPeerTypeFactoryTest = 10,
  // Has no row in BRASK_COMMON_PEER_ROWS, so a table made from the common rows alone cannot name
  // this peer.
  braskPeerTypeMolven = 11,
  braskPeerTypeCount = 12,
};

// Constants for the owner of a link; no operation of the protocol uses them.
enum braskNotificationMask : U32 {
  // These bits are unrelated to braskParamMask even where the names agree: mode is 1 here but 1ull
  // << 6, or 64, as a parameter, and 64 here is medium speed.
  braskNotificationMaskNone = 0,
  braskNotificationMaskMode = 1,
  braskNotificationMaskState = 2,
  braskNotificationMaskDepth = 4,
  braskNotificationMaskLeds = 8,
  braskNotificationMaskAcessoryPower = 16,
  braskNotificationMaskSpeed = 32,
  braskNotificationMaskMediumSpeed = 64,
  braskNotificationMaskActiveAnchoring = 128,
  braskNotificationMaskLowBattery = 256,
  braskNotificationMaskLowSpeed = 512,
  braskNotificationMaskHighSpeed = 1024,
  braskNotificationMaskDeploySensitivity = 2048,
  braskNotificationMaskStowSensitivity = 4096,
  braskNotificationMaskDeploySensitivityRight = 8192,
  braskNotificationMaskStowSensitivityRight = 16384,
  // Mode, state, depth, LEDs and accessory power: 1 + 2 + 4 + 8 + 16 = 31.
  braskNotificationMaskAllBrask = 31,
  // All fifteen bits would be 32767; taking away depth (4) and LEDs (8) leaves 32755. A new
  // notification bit has to be added to this number by hand.
  braskNotificationMaskAllMolven = 32755,
};

// The rows of the result, mode, state and peer tables both protocol versions
// have, in table order: X(value, wire name). Version 2 adds rows after them.
#define BRASK_COMMON_RESULT_ROWS(X)                                                                                   \
  X(braskResultUnknown, "braskResultUnknown") X(braskResultSuccess, "braskResultSuccess")                             \
  X(braskResultNoMoreDevices, "braskResultNoMoreDevices") X(braskResultUpdateComplete, "braskResultUpdateComplete")   \
  X(braskResultFailure, "braskResultFailure") X(braskResultInvalidHeader, "braskResultInvalidHeader")                 \
  X(braskResultInvalidMethod, "braskResultInvalidMethod")                                                             \
  X(braskResultInvalidParameter, "braskResultInvalidParameter") X(braskResultTimeout, "braskResultTimeout")
// Stops at braskModeSoftBottom, so braskModeAutoBottom and braskModeCheck are not among the common
// rows. The unknown row comes first, which puts mode m at row m + 1 and not at row m.
#define BRASK_COMMON_MODE_ROWS(X)                                                                                     \
  X(braskModeUnknown, "braskModeUnknown") X(braskModeStandard, "braskModeStandard")                                   \
  X(braskModeRoughWater, "braskModeRoughWater") X(braskModeSoftBottom, "braskModeSoftBottom")
// Here too the unknown row shifts the index by one: braskStateDeployed, value 3, stands at row 4
// when counted from 0.
#define BRASK_COMMON_STATE_ROWS(X)                                                                                    \
  X(braskStateUnknown, "braskStateUnknown") X(braskStateHome, "braskStateHome")                                       \
  X(braskStateDeploying, "braskStateDeploying") X(braskStatePausedDeploying, "braskStatePausedDeploying")             \
  X(braskStateDeployed, "braskStateDeployed") X(braskStateRetracting, "braskStateRetracting")                         \
  X(braskStatePausedRetracting, "braskStatePausedRetracting") X(braskStateStop, "braskStateStop")                     \
  X(braskStateManual, "braskStateManual") X(braskStateNotAvailable, "braskStateNotAvailable")
// These rows are not in number order, so look a peer up by its value and never by position.
// Counting rows from 0, braskPeerTypeBrask, value 9, stands at row 5, and braskPeerTypeAndroid,
// value 4, at row 7.
#define BRASK_COMMON_PEER_ROWS(X)                                                                                     \
  X(braskPeerTypeUnknown, "braskPeerTypeUnknown") X(braskPeerTypeClassic, "braskPeerTypeClassic")                     \
  X(braskPeerTypeDruve, "braskPeerTypeDruve") X(braskPeerTypePyrel, "braskPeerTypePyrel")                             \
  X(braskPeerTypeIphone, "braskPeerTypeIphone") X(braskPeerTypeBrask, "braskPeerTypeBrask")                           \
  X(braskPeerTypeIhelmo, "braskPeerTypeIhelmo") X(braskPeerTypeAndroid, "braskPeerTypeAndroid")                       \
  X(braskPeerTypeRemote, "braskPeerTypeRemote") X(braskPeerTypeFootswitch, "braskPeerTypeFootswitch")                 \
  X(braskPeerTypeHandheld, "braskPeerTypeHandheld") X(braskPeerTypeFactoryTest, "braskPeerTypeFactoryTest")

// ---- Records ----
inline constexpr int BRASK_DEVICE_NAME_CHARS = 32;
// Counts characters without the terminator, like the device name limit. The arrays add 1 for it,
// so a serial number of 16 characters fills indexes 0 to 15 and the zero goes to index 16.
inline constexpr int BRASK_SERIAL_NUMBER_CHARS = 16;

// One flat record with room for every parameter, whichever method it belongs to. Nothing here sets
// initial values, and filling it with zeros does not mean unknown: 0 is braskModeStandard,
// braskPowerOff, braskTargetLeft and braskStateHome. Fields that should read as unknown must be
// set to -1 explicitly.
struct braskParams {
  // The record of which parameters are present. A field cannot show this by itself, since a left
  // depth of 0 looks the same as one that was never given; keep the bits in step with the fields
  // when filling either.
  braskParamMask eBraskParamMask;
  S32 nLeftDepth;
  S32 nRightDepth;
  S32 nNumBytes;
  S32 nVersion;
  S32 nBattery;
  S32 nPort;
  S32 nKey;
  S32 nMediumSpeed;
  S32 nLowSpeed;
  S32 nHighSpeed;
  S32 nDeploySensitivity;
  S32 nDeploySensitivityRight;
  S32 nStowSensitivity;
  S32 nStowSensitivityRight;
  S32 nLogCount;
  S32 nLogIndex;
  S32 nValue;
  U64 u64AuthData;
  braskPowerType eAccessoryPower;
  braskPowerType eLeftAccessoryPower;
  braskPowerType eRightAccessoryPower;
  braskModeType eMode;
  braskTargetType eTarget;
  braskDesignationType eDesignation;
  braskStateType eLeftState;
  braskStateType eRightState;
  braskLedType eLedType;
  braskIntensityType eLedIntensity;
  braskIntensityType ePanelIntensity;
  braskSpeedType eSpeed;
  braskActiveAnchoringType eActiveAnchoring;
  BD_ADDR_t tBdMacAddress;
  braskPeerType ePeerType;
  braskPairingEvent ePairingEvent;
  // Has no bit of its own in braskParamMask, so eBraskParamMask cannot say whether it was set.
  braskNotificationMask eNotificationMask;
  // Holds at most 32 characters plus the terminating zero at index 32. Longer names must be cut
  // before copying, or they run into cSerialNumber.
  char cDeviceName[BRASK_DEVICE_NAME_CHARS + 1];
  char cSerialNumber[BRASK_SERIAL_NUMBER_CHARS + 1];
  // A plain pointer with its length in nTransferSize. Copying the parameters or the whole message
  // copies the pointer and not the bytes, so both copies refer to one buffer, which must stay
  // alive as long as either is used. Nothing in this record frees it.
  U8* pu8TransferData;
  S32 nTransferSize;
  BOOLEAN bEnable;
  BOOLEAN bConnected;
  BOOLEAN bHeld;
  FOURCHARID fcid;
};

// Serves commands, responses, notifications and naks alike; eMsgType tells them apart and
// eBraskHeaderMask holds the header keys. The parameters are stored by value, so a copy of the
// message is independent of the original except for what its pointers refer to.
struct braskMessage {
  braskAddress sBraskAddress;
  braskPeerType eBraskPeerType;
  braskHeaderMask eBraskHeaderMask;
  U32 u32ApiVer;
  U32 u32MsgId;
  braskMsgType eMsgType;
  braskMethod eBraskMethod;
  // Belongs to the Result key, which the command and notification sets lack. Since 0 means
  // success, a zero-filled message looks successful, so look at the header mask or the type before
  // relying on this value.
  braskResultCode eBraskResult;
  braskParams sBraskParams;
  // Untyped so that one field can hold any of the callback shapes declared below. It must be cast
  // back to exactly the type it was stored from before the call; calling through another function
  // type is undefined behaviour.
  void* pfCallback;
  // The caller's own pointer, which every callback shape takes as its last argument. The message
  // does not own it, so what it points to has to live until the callback has run.
  void* pParam;
};

struct braskDeviceInfo {
  BD_ADDR_t tBdMacAddress;
  braskPeerType ePeerType;
  char cDeviceName[BRASK_DEVICE_NAME_CHARS + 1];
  char cSerialNumber[BRASK_SERIAL_NUMBER_CHARS + 1];
  // An integer with three implied decimals: version 1.25 is stored as 1250. The fields of this
  // record stand in the order of the braskDeviceInfoCallback arguments, where version and battery
  // are neighbouring S32 values, so exchanging them would still compile.
  S32 nSoftwareVersion;  // times 1000
  S32 nBattery;
  BOOLEAN bConnected;
  braskDesignationType eDesignation;
};

// The handler of one method and message type.
using braskMethodFunc = int (*)(braskMessage*);
// The transmit hook: composes the message and sends it to its address.
using braskControlMsgCallback = int (*)(braskMessage*, void*);

// ---- Callback kinds ----
enum braskCallbackType : int {
  braskCallbackTypeUnknown = -1,
  // The plain shape, with no values between the result and the caller's parameter. It is also what
  // a zero-filled entry holds, so the kind cannot show whether an entry is in use.
  braskCallbackTypeResult = 0,
  braskCallbackTypeMode = 1,
  braskCallbackTypeState = 2,
  braskCallbackTypeDepth = 3,
  braskCallbackTypeLeds = 4,
  braskCallbackTypeAccessoryPower = 5,
  braskCallbackTypeDeviceInfo = 6,
  braskCallbackTypeSwUpdate = 7,
  braskCallbackTypeAuthentication = 8,
  braskCallbackTypeSpeed = 9,
  // Kinds 10 to 16 all take a single S32, as do the software update and log count kinds, so their
  // callback types are identical to the compiler. A mix-up among them gives no error; this number
  // is the only thing that keeps them apart.
  braskCallbackTypeMediumSpeed = 10,
  braskCallbackTypeLowSpeed = 11,
  braskCallbackTypeHighSpeed = 12,
  braskCallbackTypeDeploySensitivity = 13,
  braskCallbackTypeDeploySensitivityRight = 14,
  braskCallbackTypeStowSensitivity = 15,
  braskCallbackTypeStowSensitivityRight = 16,
  braskCallbackTypeActiveAnchoring = 17,
  braskCallbackTypeLogCount = 18,
  braskCallbackTypeReadLog = 19,
  braskCallbackTypeFcid = 20,
};

// Every callback: source address, message id, type, method, result, the
// kind's values, the caller's parameter.
#define BRASK_CALLBACK_HEAD braskAddress*, U32, braskMsgType, braskMethod, braskResultCode
using braskResultCallback = int (*)(BRASK_CALLBACK_HEAD, void*);
using braskModeCallback = int (*)(BRASK_CALLBACK_HEAD, braskModeType, void*);
using braskStateCallback = int (*)(BRASK_CALLBACK_HEAD, braskStateType, braskStateType, void*);
using braskDepthCallback = int (*)(BRASK_CALLBACK_HEAD, S32, S32, void*);
using braskLedsCallback = int (*)(BRASK_CALLBACK_HEAD, braskLedType, braskIntensityType, braskIntensityType, void*);
using braskAccessoryPowerCallback = int (*)(BRASK_CALLBACK_HEAD, braskPowerType, braskPowerType, void*);
using braskDeviceInfoCallback = int (*)(BRASK_CALLBACK_HEAD, BD_ADDR_t*, braskPeerType, char*, char*, S32, S32, BOOLEAN,
                                        braskDesignationType, void*);
using braskSwUpdateCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskAuthenticationCallback = int (*)(BRASK_CALLBACK_HEAD, U64, void*);
using braskSpeedCallback = int (*)(BRASK_CALLBACK_HEAD, braskSpeedType, void*);
using braskMediumSpeedCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskLowSpeedCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskHighSpeedCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskDeploySensitivityCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskDeploySensitivityRightCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskStowSensitivityCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskStowSensitivityRightCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskActiveAnchoringCallback = int (*)(BRASK_CALLBACK_HEAD, braskActiveAnchoringType, void*);
using braskLogCountCallback = int (*)(BRASK_CALLBACK_HEAD, S32, void*);
using braskReadLogCallback = int (*)(BRASK_CALLBACK_HEAD, BD_ADDR_t*, U8*, S32, void*);
using braskFcidCallback = int (*)(BRASK_CALLBACK_HEAD, FOURCHARID, U32, void*);
#undef BRASK_CALLBACK_HEAD

// One pending request; free when its address is all zero.
struct braskCallbackEntry {
  // Doubles as the in-use mark. Clearing both the device address and the channel releases the
  // entry, and a request stored with a zero address would count as free and could be overwritten.
  braskAddress sBraskAddress;
  U32 u32MsgId;
  braskMethod eBraskMethod;
  // Tells which callback shape pfCallback was stored from and so which cast to apply before
  // calling it. Set the two together: a kind that does not fit the pointer leads to a call with
  // the wrong arguments.
  braskCallbackType eCallbackType;
  void* pfCallback;
  void* pParam;
  BOOLEAN bOneTimeCallback;
  // Because 0 is reserved, a tick value that is computed must not be allowed to come out as 0, or
  // the request would wait forever and keep its entry.
  U32 u32TimeoutTicks;  // 0: never times out
  FOURCHARID fcid;
};

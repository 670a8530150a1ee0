// The anchor protocol's pending requests (version 2): the 64-entry callback
// registry with its time-out tick, the transmit callback, the unit's own
// device description, and the handlers of every method and message type.
// The registry and the shared handlers are the shared layer's, run on this
// version's link.
#include "accessory/anchorlayer.h"
#include "accessory/u_bluetooth_anchor.h"

namespace {
// One table serves the whole link: `s_link` holds a pointer to it, so the registry calls, the
// handlers and the senders all work on the same entries. It has static storage and starts zeroed.
// The name is local to this file; outside code reaches an entry through the link or through
// `U_BLUETOOTH_ANCHOR_pEntryForTests`.
braskCallbackEntry s_braskCallbackTable[BRASK_CALLBACK_ENTRIES];
}  // namespace

namespace u_bluetooth_anchor {
// The table and its length are passed separately, so they must change together, or the shared
// layer would walk past the end or miss entries. Unlike the table, the link sits in a named
// namespace, because the senders file uses it too: a request sent there must be found by the
// handlers here.
anchor_layer::Link s_link = anchor_layer::make_link("anchor", s_braskCallbackTable, BRASK_CALLBACK_ENTRIES, BRASK_TIMEOUT_TICKS,
                                                   braskCallbackTypeFcid, true, true, 2);
}  // namespace u_bluetooth_anchor

using u_bluetooth_anchor::s_link;

// The first argument is the prefix of the generated names. The `using` declaration for `s_link`
// has to stand before this line and before every wrapper below that names the link.
ANCHOR_DEFINE_COMMON_OPERATIONS(U_BLUETOOTH_ANCHOR, u_bluetooth_anchor::kTables, s_link)

// ---- Registry ----

int U_BLUETOOTH_ANCHOR_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                    braskCallbackType eCallbackType, void* pfCallback, void* pParam, FOURCHARID fcid,
                                    BOOLEAN bOneTimeCallback) {
  // The entry goes into the same link the response handlers search, so the address, message id and
  // callback type given here must be the ones the reply will carry. The result is passed back
  // unchanged.
  return anchor_layer::add(s_link, pBraskAddress, u32MsgId, eBraskMethod, eCallbackType, pfCallback, pParam, fcid,
                           bOneTimeCallback);
}

int U_BLUETOOTH_ANCHOR_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                       void** ppfCallback, void** ppParam, FOURCHARID* pfcid) {
  // The search key is address, message id and callback type; the callback, its parameter and the
  // fcid come back through the pointers. A return of 0 means an entry was found, and
  // `U_BLUETOOTH_ANCHOR_nHandleReadLogRsp` treats any other value as no match.
  return anchor_layer::lookup(s_link, pBraskAddress, u32MsgId, eCallbackType, ppfCallback, ppParam, pfcid);
}

int U_BLUETOOTH_ANCHOR_nRemoveCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                       FOURCHARID fcid) {
  // Here the fcid is an input, while the lookup hands it out. Requests that concern no database
  // item are registered with 0, and 0 is what must be given to remove them.
  return anchor_layer::remove(s_link, pBraskAddress, u32MsgId, eCallbackType, fcid);
}

int U_BLUETOOTH_ANCHOR_nTransmit(braskMessage* pBraskMsg) { return anchor_layer::transmit(s_link, pBraskMsg); }

// Gives a read-only view of the live entry, not a copy, so later registry calls show through the
// pointer. With 64 entries, indexes 0 to 63 are valid, while -1 and 64 both give null.
const braskCallbackEntry* U_BLUETOOTH_ANCHOR_pEntryForTests(int i) {
  return i >= 0 && i < BRASK_CALLBACK_ENTRIES ? &s_braskCallbackTable[i] : nullptr;
}

namespace {
// The `notify` flag is all that separates a notification from a response on this path; the macros
// below fix it, so handlers choose only the callback type.
int respond(braskMessage* m, braskCallbackType kind, bool notify) { return anchor_layer::respond(s_link, m, kind, notify); }
}  // namespace

// ---- Handlers ----

// Commands from a peer: only "getDeviceInfo" and "authChallenge" are served.
#define BRASK_REFUSED_COMMAND(name) \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Cmd(braskMessage*) { return -1; }
// `kind` must equal the callback type the matching sender registers, since it is part of the
// lookup key. GetMediumSpeed, for example, uses `braskCallbackTypeMediumSpeed` on both sides; a
// mismatch would leave the reply without its callback.
#define BRASK_RESPONSE(name, kind) \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Rsp(braskMessage* pBraskMsg) { return respond(pBraskMsg, kind, false); }
// A Notify method gets this handler as well as a response handler, both with the same `kind`,
// because a subscription registers under a single callback type.
#define BRASK_NOTIFICATION(name, kind) \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Notify(braskMessage* pBraskMsg) { return respond(pBraskMsg, kind, true); }
// A method whose commands are refused and whose responses go to `kind`.
#define BRASK_METHOD(name, kind) BRASK_REFUSED_COMMAND(name) BRASK_RESPONSE(name, kind)
// The same with notifications.
#define BRASK_NOTIFY_METHOD(name, kind) BRASK_METHOD(name, kind) BRASK_NOTIFICATION(name, kind)

// Setters and actions answer with a bare result, getters with the type of their value.
// AuthChallenge has only its response here, ReadLog and StartSwUpdate only their refused commands,
// and GetDeviceInfo is absent: their other handlers are written out below, and listing them in
// full here would define the same function twice.
BRASK_METHOD(SetBraskMode, braskCallbackTypeResult)
BRASK_METHOD(GetBraskMode, braskCallbackTypeMode)
BRASK_NOTIFY_METHOD(NotifyBraskMode, braskCallbackTypeMode)
BRASK_METHOD(DeployBrask, braskCallbackTypeResult)
BRASK_METHOD(RetractBrask, braskCallbackTypeResult)
BRASK_METHOD(PauseBrask, braskCallbackTypeResult)
BRASK_METHOD(GetBraskState, braskCallbackTypeState)
BRASK_NOTIFY_METHOD(NotifyBraskState, braskCallbackTypeState)
BRASK_METHOD(GetBraskDepth, braskCallbackTypeDepth)
BRASK_NOTIFY_METHOD(NotifyBraskDepth, braskCallbackTypeDepth)
BRASK_METHOD(SetBraskLeds, braskCallbackTypeResult)
BRASK_METHOD(GetBraskLeds, braskCallbackTypeLeds)
BRASK_NOTIFY_METHOD(NotifyBraskLeds, braskCallbackTypeLeds)
BRASK_METHOD(CycleBraskLeds, braskCallbackTypeResult)
BRASK_METHOD(SetAccessoryPower, braskCallbackTypeResult)
BRASK_METHOD(GetAccessoryPower, braskCallbackTypeAccessoryPower)
BRASK_NOTIFY_METHOD(NotifyAccessoryPower, braskCallbackTypeAccessoryPower)
BRASK_METHOD(PairingEvent, braskCallbackTypeResult)
BRASK_METHOD(SetBraskDesignation, braskCallbackTypeResult)
BRASK_METHOD(ReverseBraskDesignation, braskCallbackTypeResult)
BRASK_METHOD(SetManualMode, braskCallbackTypeResult)
BRASK_METHOD(ForgetDevice, braskCallbackTypeResult)
BRASK_METHOD(QueryPort, braskCallbackTypeDeviceInfo)
BRASK_METHOD(DisconnectPort, braskCallbackTypeDeviceInfo)
BRASK_RESPONSE(AuthChallenge, braskCallbackTypeAuthentication)
BRASK_METHOD(ConnectToFactoryTest, braskCallbackTypeResult)
BRASK_METHOD(SetAnchorSpeed, braskCallbackTypeResult)
BRASK_METHOD(GetAnchorSpeed, braskCallbackTypeSpeed)
BRASK_NOTIFY_METHOD(NotifyAnchorSpeed, braskCallbackTypeSpeed)
BRASK_METHOD(SetMediumSpeed, braskCallbackTypeResult)
BRASK_METHOD(GetMediumSpeed, braskCallbackTypeMediumSpeed)
BRASK_NOTIFY_METHOD(NotifyMediumSpeed, braskCallbackTypeMediumSpeed)
BRASK_METHOD(SetLowSpeed, braskCallbackTypeResult)
BRASK_METHOD(GetLowSpeed, braskCallbackTypeLowSpeed)
BRASK_NOTIFY_METHOD(NotifyLowSpeed, braskCallbackTypeLowSpeed)
BRASK_METHOD(SetHighSpeed, braskCallbackTypeResult)
BRASK_METHOD(GetHighSpeed, braskCallbackTypeHighSpeed)
BRASK_NOTIFY_METHOD(NotifyHighSpeed, braskCallbackTypeHighSpeed)
BRASK_METHOD(SetDeploySensitivity, braskCallbackTypeResult)
BRASK_METHOD(GetDeploySensitivity, braskCallbackTypeDeploySensitivity)
BRASK_NOTIFY_METHOD(NotifyDeploySensitivity, braskCallbackTypeDeploySensitivity)
BRASK_METHOD(SetDeploySensitivityRight, braskCallbackTypeResult)
BRASK_METHOD(GetDeploySensitivityRight, braskCallbackTypeDeploySensitivityRight)
BRASK_NOTIFY_METHOD(NotifyDeploySensitivityRight, braskCallbackTypeDeploySensitivityRight)
BRASK_METHOD(SetStowSensitivity, braskCallbackTypeResult)
BRASK_METHOD(GetStowSensitivity, braskCallbackTypeStowSensitivity)
BRASK_NOTIFY_METHOD(NotifyStowSensitivity, braskCallbackTypeStowSensitivity)
BRASK_METHOD(SetStowSensitivityRight, braskCallbackTypeResult)
BRASK_METHOD(GetStowSensitivityRight, braskCallbackTypeStowSensitivityRight)
BRASK_NOTIFY_METHOD(NotifyStowSensitivityRight, braskCallbackTypeStowSensitivityRight)
BRASK_METHOD(SetActiveAnchoring, braskCallbackTypeResult)
BRASK_METHOD(GetActiveAnchoring, braskCallbackTypeActiveAnchoring)
BRASK_NOTIFY_METHOD(NotifyActiveAnchoring, braskCallbackTypeActiveAnchoring)
BRASK_METHOD(GetLogCount, braskCallbackTypeLogCount)
BRASK_REFUSED_COMMAND(ReadLog)
BRASK_METHOD(EraseLogs, braskCallbackTypeResult)
BRASK_METHOD(SetDatabaseItem, braskCallbackTypeResult)
BRASK_METHOD(GetDatabaseItem, braskCallbackTypeFcid)
BRASK_NOTIFY_METHOD(NotifyDatabaseItem, braskCallbackTypeFcid)
BRASK_METHOD(ResetFactoryDefaults, braskCallbackTypeResult)
BRASK_REFUSED_COMMAND(StartSwUpdate)

// A series of device descriptions ends with NoMoreDevices.
int U_BLUETOOTH_ANCHOR_nHandleGetDeviceInfoRsp(braskMessage* pBraskMsg) {
  // One request draws several responses, so the plain `respond` does not fit. The last argument
  // names the result that closes the series.
  return anchor_layer::respond_series(s_link, pBraskMsg, braskCallbackTypeDeviceInfo, braskResultNoMoreDevices);
}

// An update's progress reports end with UpdateComplete.
int U_BLUETOOTH_ANCHOR_nHandleStartSwUpdateRsp(braskMessage* pBraskMsg) {
  // Works like the device series with another closing result. ReadLog cannot share this call,
  // because its rule is the reverse: one result continues the series and all others end it.
  return anchor_layer::respond_series(s_link, pBraskMsg, braskCallbackTypeSwUpdate, braskResultUpdateComplete);
}

// Every Success is one piece of the log; any other result ends the read.
int U_BLUETOOTH_ANCHOR_nHandleReadLogRsp(braskMessage* pBraskMsg) {
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  // A piece that matches no pending read is rejected with -1 before anything is delivered or
  // removed.
  if (anchor_layer::lookup(s_link, &pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, braskCallbackTypeReadLog, &pf, &par,
                           &fcid) != 0) {
    return -1;
  }
  int result = 0;
  // An entry may have been registered without a callback. The piece then counts as handled with
  // result 0, and the clean-up below still runs.
  if (pf != nullptr) {
    result = anchor_layer::deliver_message(pf, braskCallbackTypeReadLog, pBraskMsg, pBraskMsg->eBraskResult, fcid, par);
  }
  // The entry has to survive each Success, or the next piece would find nothing. For Success,
  // Success and then another result, the callback runs three times and the entry goes after the
  // third. The closing message is therefore delivered too. The fcid 0 matches what
  // `U_BLUETOOTH_ANCHOR_nReadLog` registers.
  if (pBraskMsg->eBraskResult != braskResultSuccess) {
    anchor_layer::remove(s_link, &pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, braskCallbackTypeReadLog, 0);
  }
  // This is the outcome of the delivery; the outcome of the removal is not reported.
  return result;
}

int U_BLUETOOTH_ANCHOR_nHandleGetDeviceInfoCmd(braskMessage* pBraskMsg) {
  // No registry entry is involved on this side: the peer asks and the unit answers over the same
  // link.
  return anchor_layer::answer_device_info(s_link, pBraskMsg);
}

int U_BLUETOOTH_ANCHOR_nHandleAuthChallengeCmd(braskMessage* pBraskMsg) {
  return anchor_layer::answer_challenge(s_link, pBraskMsg);
}

// The downrigger control profile: its state machine, the receive path, the
// callbacks handed to the message layer, link control, the timer with held
// manual up and down, the commands and the queries.
#include "accessory/u_zenlith_control_profile.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

namespace {

// Read by the sonar view's thread: single atomic words.
std::atomic<S32> s_eZenlithControlState{ZenlithControlStateUninitialized};
// Indexed by the device id itself, 1 to ZENLITH_DEVICES, so slot 0 is spare; the mode and held
// arrays below use id - 1 instead.
std::atomic<BOOLEAN> s_abZenlithConnected[ZENLITH_DEVICES + 1];

// The master every command is sent to. Loaded from the database at init, set by a scan find and
// zeroed by Forget; a lost link keeps it, so PairedDisconnected still knows whom to reconnect to.
BD_ADDR_t s_bdZenlithAddress{};
jsonDeviceInfo s_LocalDeviceInfo{};
// The mode last reported through vSetOpMode. It is not cleared when the link drops, so in_modes
// checks the control state before trusting it.
ZenlithOpMode s_eZenlithOpMode[ZENLITH_DEVICES]{};
// Set once a press is accepted and cleared by an accepted release, by a report of another mode or
// by vReset. While one is set and the link is authorized, vHandleTimer repeats the press.
BOOLEAN s_bZenlithManualUpPressed[ZENLITH_DEVICES]{};
BOOLEAN s_bZenlithManualDownPressed[ZENLITH_DEVICES]{};

// Receives the events this module raises. Raising alone does not move the state machine: that
// happens when the event is passed to vHandleEvent.
ZenlithEventCallback s_pfZenlithEventCallback = nullptr;
ZenlithNetworkingCommandCallback s_pfZenlithNetworkingCommandCallback = nullptr;
ZenlithNetworkingDeviceInfoCallback s_pfZenlithNetworkingDeviceInfoCallback = nullptr;
ZenlithLinkWriter s_pfZenlithLinkWriter = nullptr;

// One byte longer than the usable size, so that the terminating 0 fits behind the largest fill,
// ZENLITH_BUFFER_BYTES - 1.
U8 s_ZenlithRxBuffer[ZENLITH_BUFFER_BYTES + 1];
S32 s_iRxBufferOffset = 0;
// Holds the unread rest while it is moved to the front of the receive buffer.
U8 s_ZenlithTempBuffer[ZENLITH_BUFFER_BYTES];
U8 s_ZenlithTxBuffer[ZENLITH_BUFFER_BYTES];
// Lent to the software update callback together with its size; the callback gets this same storage
// every time.
U8 s_ZenlithSwUpdateBuffer[ZENLITH_SW_UPDATE_BYTES];

ZenlithControlState state() { return static_cast<ZenlithControlState>(s_eZenlithControlState.load()); }
void set_state(ZenlithControlState s) { s_eZenlithControlState.store(s); }

// Guards the arrays: an id that passes can be used as id - 1. DownriggerAll fails here, as it
// names no single slot.
bool downrigger(jsonDeviceId id) { return id >= jsonDeviceIdDownrigger1 && id <= jsonDeviceIdDownrigger4; }
// For commands that may address all downriggers at once as well as one of them.
bool any_id(jsonDeviceId id) { return id >= jsonDeviceIdDownriggerAll && id <= jsonDeviceIdDownrigger4; }
// Relies on the order of the enum: Authorized and the three software update states lie above
// Connected, so commands still go to the master during and after an update.
bool authorized() { return state() > ZenlithControlStateConnected; }

// Packs an event into the void* that the message layer hands back with a result; nResultCallback
// unpacks it. Null means "no event" there, so an event of value 0 could not be carried this way.
void* event_param(ZenlithEvent e) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(e)); }

// The connected flags of downriggers 1 to 4 as the device table holds them,
// copied for the sonar view's thread after every step of the owner that can
// change the table.
void refresh_connected() {
  for (int id = 1; id <= ZENLITH_DEVICES; ++id) {
    jsonDeviceInfo info{};
    // A failed lookup counts as not connected, so a device missing from the table clears its flag
    // instead of keeping the old one.
    const bool on = U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(static_cast<jsonDeviceId>(id), &info) == 0 &&
                    info.bConnected;
    s_abZenlithConnected[id].store(on ? TRUE : FALSE);
  }
}

// SBO1 holds address bytes 4 and 5, SBO2 bytes 0 to 3, lowest byte first. For bytes 0 to 5 of 11
// 22 33 44 55 66 (hex), SBO1 is 0x6655 and SBO2 is 0x44332211. nInit unpacks in the same layout,
// so both places must change together.
void store_address(U32 sbo1, U32 sbo2) {
  H_DATABASE_bUpdateValueU32(FOURCC("SBO1"), sbo1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SBO2"), sbo2, P_NORMAL);
}

// Clears the address in memory and in the database. Without the second step the next nInit would
// load the old master again and raise InitPaired.
void forget_master() {
  s_bdZenlithAddress = BD_ADDR_t{};
  store_address(0, 0);
}

// Drops the link in the message layer and the information on other devices, but keeps the master's
// address for a later reconnect.
void link_lost() {
  U_BLUETOOTH_JSON_vDisconnect(&s_bdZenlithAddress);
  U_BLUETOOTH_JSON_nClearOtherDeviceInfo();
}

// Writes the current master to the database, which is what makes a pairing outlast this run;
// called once the pairing connection has succeeded.
void update_mac_address() {
  log_me("%s [%d]", "U_ZENLITH_CONTROL_PROFILE_vUpdateMacAddress", __LINE__);
  const BD_ADDR_t& a = s_bdZenlithAddress;
  store_address(static_cast<U32>(a.BD_ADDR4) | (static_cast<U32>(a.BD_ADDR5) << 8),
                static_cast<U32>(a.BD_ADDR0) | (static_cast<U32>(a.BD_ADDR1) << 8) |
                    (static_cast<U32>(a.BD_ADDR2) << 16) | (static_cast<U32>(a.BD_ADDR3) << 24));
}

// Logs an event that has no row for the current state; the state stays as it is. The line argument
// is the caller's, not this function's.
void bad_event(ZenlithControlState s, ZenlithEvent e, int line) {
  log_me("[%d]%s: state = %d, event = %d\n", line, "U_ZENLITH_CONTROL_PROFILE_vBadEventInState", static_cast<int>(s),
         static_cast<int>(e));
}

// The data of a Data event, refused when it names no bytes.
void receive(ZenlithEventParams p) {
  const ZenlithEventDataParams* d = p.pDataParams;
  if (d == nullptr || d->pcData == nullptr || d->nSize <= 0) {
    log_me("U_ZENLITH_CONTROL_PROFILE_vHandleEvent: data event without bytes ignored\n");
    return;
  }
  U_ZENLITH_CONTROL_PROFILE_vHandleData(d->pcData, d->nSize);
}

// The side effect of a transition. vHandleEvent runs it before the new state is stored; None marks
// rows that only move the state or merely accept the event.
enum Action { None, Receive, Found, Pair, Forget, Reconnect, Lost, ClearOthers };

struct Transition {
  ZenlithControlState eState;
  ZenlithEvent eEvent;
  ZenlithControlState eNext;
  Action eAction;
};

// Lies outside the range of states vHandleEvent accepts, so it cannot be mistaken for a real next
// state.
constexpr ZenlithControlState kSame = static_cast<ZenlithControlState>(-1);

// One row for each accepted pair of state and event; other pairs are logged and dropped. First
// pairing runs Unpaired, PairingScanning, PairingFound, PairingConnecting, Connected; a known
// master goes from PairedDisconnected through Connecting to Connected. Rows with kSame and None,
// such as OpMode in Authorized, change nothing but keep a normal event from being logged as bad.
const Transition kTransitions[] = {
    {ZenlithControlStateUninitialized, ZenlithEventInitUnpaired, ZenlithControlStateUnpaired, None},
    {ZenlithControlStateUninitialized, ZenlithEventInitPaired, ZenlithControlStatePairedDisconnected, None},
    {ZenlithControlStateUnpaired, ZenlithEventConnectAsClient, ZenlithControlStateClient, None},
    {ZenlithControlStateUnpaired, ZenlithEventStartScan, ZenlithControlStatePairingScanning, None},
    {ZenlithControlStateClient, ZenlithEventOpMode, kSame, None},
    {ZenlithControlStateClient, ZenlithEventLabelChanged, kSame, None},
    {ZenlithControlStateClient, ZenlithEventDisconnectAsClient, ZenlithControlStateUnpaired, ClearOthers},
    {ZenlithControlStatePairingScanning, ZenlithEventScanError, ZenlithControlStateUnpaired, None},
    {ZenlithControlStatePairingScanning, ZenlithEventScanStopped, ZenlithControlStateUnpaired, None},
    {ZenlithControlStatePairingScanning, ZenlithEventScanFound, ZenlithControlStatePairingFound, Found},
    {ZenlithControlStatePairingFound, ZenlithEventConnectToMaster, ZenlithControlStatePairingConnecting, None},
    {ZenlithControlStatePairingConnecting, ZenlithEventConnectionFailed, ZenlithControlStateUnpaired, None},
    {ZenlithControlStatePairingConnecting, ZenlithEventConnected, ZenlithControlStateConnected, Pair},
    {ZenlithControlStatePairedDisconnected, ZenlithEventConnectToMaster, ZenlithControlStateConnecting, None},
    {ZenlithControlStatePairedDisconnected, ZenlithEventForgotten, ZenlithControlStateUnpaired, Forget},
    {ZenlithControlStateConnecting, ZenlithEventConnected, ZenlithControlStateConnected, Reconnect},
    {ZenlithControlStateConnecting, ZenlithEventConnectionFailed, ZenlithControlStatePairedDisconnected, None},
    {ZenlithControlStateConnecting, ZenlithEventForgotten, ZenlithControlStateUnpaired, Forget},
    {ZenlithControlStateConnected, ZenlithEventData, kSame, Receive},
    {ZenlithControlStateConnected, ZenlithEventAuthorized, ZenlithControlStateAuthorized, None},
    {ZenlithControlStateConnected, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected, Lost},
    {ZenlithControlStateAuthorized, ZenlithEventData, kSame, Receive},
    {ZenlithControlStateAuthorized, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected, Lost},
    {ZenlithControlStateAuthorized, ZenlithEventManualUpDown, kSame, None},
    {ZenlithControlStateAuthorized, ZenlithEventCycleMode, kSame, None},
    {ZenlithControlStateAuthorized, ZenlithEventBottomTracking, kSame, None},
    {ZenlithControlStateAuthorized, ZenlithEventOpMode, kSame, None},
    {ZenlithControlStateAuthorized, ZenlithEventDeviceInfo, kSame, None},
    {ZenlithControlStateAuthorized, ZenlithEventLabelChanged, kSame, None},
    {ZenlithControlStateAuthorized, ZenlithEventSoftwareUpdate, ZenlithControlStateSoftwareUpdate, None},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventData, kSame, Receive},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected, Lost},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventSoftwareUpdateSuccess, ZenlithControlStateSoftwareUpdateSuccess,
     None},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventSoftwareUpdateFailure, ZenlithControlStateSoftwareUpdateFailure,
     None},
    {ZenlithControlStateSoftwareUpdateSuccess, ZenlithEventData, kSame, Receive},
    {ZenlithControlStateSoftwareUpdateSuccess, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected, Lost},
    {ZenlithControlStateSoftwareUpdateFailure, ZenlithEventData, kSame, Receive},
    {ZenlithControlStateSoftwareUpdateFailure, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected, Lost},
};

// The common route of a command: to the master from Authorized on, through
// the networking callback in Client, refused otherwise.
template <typename Send>
S32 route(jsonMethod eMethod, jsonDeviceId eDeviceId, jsonDepthPreset ePreset, BOOLEAN bFlag, Send send) {
  // The send functor runs at most once and before route returns, so the callers' lambdas may
  // capture their locals by reference.
  if (authorized()) return send();
  if (state() == ZenlithControlStateClient) {
    // A client has no link of its own to the master, so without a networking callback there is no
    // way to deliver the command. The callback's return value otherwise becomes the command's
    // result, and no result event is raised from here.
    if (s_pfZenlithNetworkingCommandCallback == nullptr) return -1;
    return s_pfZenlithNetworkingCommandCallback(eMethod, eDeviceId, ePreset, bFlag);
  }
  return -1;
}

// Shared by manual up and down. A press of up on downrigger 2 uses slot 1 of the up array; if the
// command is accepted the slot becomes TRUE and the timer repeats the press until a release or a
// mode report clears it.
S32 manual(jsonDeviceId id, BOOLEAN bPress, bool up) {
  if (!downrigger(id) || !U_ZENLITH_CONTROL_PROFILE_bReadyForCommand()) return -1;
  BOOLEAN& held = up ? s_bZenlithManualUpPressed[id - 1] : s_bZenlithManualDownPressed[id - 1];
  // A release is sent only for a recorded press. A repeated press is let through.
  if (!bPress && !held) return -1;
  const S32 rc = route(up ? jsonMethodManualUp : jsonMethodManualDown, id, jsonDepthPresetRecall, bPress, [&] {
    return up ? U_BLUETOOTH_JSON_nManualUpCommand(&s_bdZenlithAddress, id, bPress,
                                                  U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                                  event_param(ZenlithEventManualUpDown))
              : U_BLUETOOTH_JSON_nManualDownCommand(&s_bdZenlithAddress, id, bPress,
                                                    U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                                    event_param(ZenlithEventManualUpDown));
  });
  // A refused command leaves the flag alone: a failed press is not repeated by the timer, and a
  // failed release stays held and can be tried again.
  if (rc == 0) held = bPress ? TRUE : FALSE;
  return rc;
}

// Tests the last reported mode against an inclusive range, so the callers depend on the order of
// ZenlithOpMode. False when commands are not possible, which hides modes left over from an earlier
// link.
bool in_modes(jsonDeviceId id, ZenlithOpMode lo, ZenlithOpMode hi) {
  if (!downrigger(id) || !U_ZENLITH_CONTROL_PROFILE_bReadyForCommand()) return false;
  const ZenlithOpMode m = s_eZenlithOpMode[id - 1];
  return m >= lo && m <= hi;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and set-up
// ---------------------------------------------------------------------------

S32 U_ZENLITH_CONTROL_PROFILE_nInit(const BD_ADDR_t* pBdAddress, const char* pcDeviceName,
                                    const char* pcSerialNumber, S32 nSoftwareVersion,
                                    ZenlithEventCallback pfCallback) {
  // A second init is refused once the state has left Uninitialized; vReset makes it possible
  // again.
  if (state() != ZenlithControlStateUninitialized) return -1;
  s_bdZenlithAddress = BD_ADDR_t{};
  s_LocalDeviceInfo = jsonDeviceInfo{};
  if (pBdAddress != nullptr) s_LocalDeviceInfo.bdAddress = *pBdAddress;
  // The structure was zeroed above and at most JSON_TEXT_BYTES - 1 characters are copied, so a
  // name that is too long is cut and still ends in 0. The same holds for the serial number.
  if (pcDeviceName != nullptr) std::strncpy(s_LocalDeviceInfo.cName, pcDeviceName, JSON_TEXT_BYTES - 1);
  if (pcSerialNumber != nullptr) std::strncpy(s_LocalDeviceInfo.cSerial, pcSerialNumber, JSON_TEXT_BYTES - 1);
  s_LocalDeviceInfo.nVersion = nSoftwareVersion;
  s_LocalDeviceInfo.eDeviceId = jsonDeviceIdControlHead;
  s_LocalDeviceInfo.bConnected = TRUE;
  s_pfZenlithEventCallback = pfCallback;
  // From here on, messages the layer wants to send are composed and written by nTxMessageCallback.
  U_BLUETOOTH_JSON_nSetTxMessageCallback(U_ZENLITH_CONTROL_PROFILE_nTxMessageCallback, nullptr);
  U_BLUETOOTH_JSON_nSetDeviceInfo(&s_LocalDeviceInfo.bdAddress, jsonDeviceIdControlHead, s_LocalDeviceInfo.cName,
                                  s_LocalDeviceInfo.cSerial, nSoftwareVersion, TRUE, jsonDeviceIdControlHead,
                                  jsonDeviceIdControlHead);
  U32 sbo1 = 0;
  U32 sbo2 = 0;
  BOOLEAN valid1 = FALSE;
  BOOLEAN valid2 = FALSE;
  // Both halves must be present and valid. If either is missing the address stays zero and the
  // unit starts as unpaired, rather than with half an address.
  if (H_DATABASE_bFetchU32(FOURCC("SBO1"), &sbo1, &valid1, nullptr) &&
      H_DATABASE_bFetchU32(FOURCC("SBO2"), &sbo2, &valid2, nullptr) && valid1 && valid2) {
    // The inverse of store_address: SBO2 of 0x44332211 gives bytes 0 to 3 as 11 22 33 44 (hex).
    s_bdZenlithAddress.BD_ADDR0 = static_cast<U8>(sbo2);
    s_bdZenlithAddress.BD_ADDR1 = static_cast<U8>(sbo2 >> 8);
    s_bdZenlithAddress.BD_ADDR2 = static_cast<U8>(sbo2 >> 16);
    s_bdZenlithAddress.BD_ADDR3 = static_cast<U8>(sbo2 >> 24);
    s_bdZenlithAddress.BD_ADDR4 = static_cast<U8>(sbo1);
    s_bdZenlithAddress.BD_ADDR5 = static_cast<U8>(sbo1 >> 8);
  }
  U_ZENLITH_CONTROL_PROFILE_vCreateDatabaseItems();
  refresh_connected();
  // The state is still Uninitialized here. It moves on when the raised event reaches vHandleEvent;
  // without a callback the caller has to pass an init event itself.
  if (s_pfZenlithEventCallback != nullptr) {
    U_ZENLITH_CONTROL_PROFILE_vRaise(U_BLUETOOTH_JSON_bIsZeroAddress(&s_bdZenlithAddress) ? ZenlithEventInitUnpaired
                                                                                         : ZenlithEventInitPaired);
  }
  return 0;
}

void U_ZENLITH_CONTROL_PROFILE_vSetNetworkingCallbacks(ZenlithNetworkingCommandCallback pfCommandCallback,
                                                       ZenlithNetworkingDeviceInfoCallback pfDeviceInfoCallback) {
  // Either may be null: commands in Client are then refused with -1, and device information is not
  // passed on.
  s_pfZenlithNetworkingCommandCallback = pfCommandCallback;
  s_pfZenlithNetworkingDeviceInfoCallback = pfDeviceInfoCallback;
}

S32 U_ZENLITH_CONTROL_PROFILE_nSetDeviceInfo(const jsonDeviceInfo* pDeviceInfo) {
  if (pDeviceInfo == nullptr) return -1;
  const S32 rc = U_BLUETOOTH_JSON_nSetDeviceInfo(&pDeviceInfo->bdAddress, pDeviceInfo->eDeviceId,
                                                 pDeviceInfo->cName, pDeviceInfo->cSerial, pDeviceInfo->nVersion,
                                                 pDeviceInfo->bConnected, jsonDeviceIdDownrigger1,
                                                 jsonDeviceIdControlHead);
  // Copies the change to the connected flags at once instead of leaving it to the next timer call.
  refresh_connected();
  return rc;
}

// With a null writer messages are still composed and can be read through pcGetTxText, but go
// nowhere.
void U_ZENLITH_CONTROL_PROFILE_vSetLinkWriter(ZenlithLinkWriter pfWriter) { s_pfZenlithLinkWriter = pfWriter; }

// Points into the shared transmit buffer, so the text changes with the next composed message; copy
// it if it must last.
const char* U_ZENLITH_CONTROL_PROFILE_pcGetTxText() { return reinterpret_cast<const char*>(s_ZenlithTxBuffer); }

// Returns the module to its state before nInit. SBO1 and SBO2 are not touched, so a following
// nInit finds the stored master again. The callbacks are dropped too and have to be set anew.
void U_ZENLITH_CONTROL_PROFILE_vReset() {
  set_state(ZenlithControlStateUninitialized);
  for (auto& c : s_abZenlithConnected) c.store(FALSE);
  s_bdZenlithAddress = BD_ADDR_t{};
  s_LocalDeviceInfo = jsonDeviceInfo{};
  for (int i = 0; i < ZENLITH_DEVICES; ++i) {
    s_eZenlithOpMode[i] = ZenlithOpModeNone;
    s_bZenlithManualUpPressed[i] = FALSE;
    s_bZenlithManualDownPressed[i] = FALSE;
  }
  s_pfZenlithEventCallback = nullptr;
  s_pfZenlithNetworkingCommandCallback = nullptr;
  s_pfZenlithNetworkingDeviceInfoCallback = nullptr;
  s_pfZenlithLinkWriter = nullptr;
  s_iRxBufferOffset = 0;
  s_ZenlithRxBuffer[0] = 0;
  s_ZenlithTxBuffer[0] = 0;
  U_ZENLITH_CONTROL_PROFILE_vResetMap();
}

// Stores the number unchecked and runs no transition action; vHandleEvent ignores events while the
// value is outside the known states.
void U_ZENLITH_CONTROL_PROFILE_vForceStateForTests(S32 nState) { s_eZenlithControlState.store(nState); }

// ---------------------------------------------------------------------------
// Module-internal helpers shared with the map
// ---------------------------------------------------------------------------

void U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEvent eEvent) {
  // The callback runs before this returns and may call vHandleEvent, so a caller must not assume
  // that the state is unchanged afterwards. Events raised here carry no parameters; without a
  // callback they are dropped.
  if (s_pfZenlithEventCallback != nullptr) s_pfZenlithEventCallback(eEvent, ZenlithNoParams());
}

// Gives the live address, not a copy: its contents change with a scan find, Forget and vReset.
const BD_ADDR_t* U_ZENLITH_CONTROL_PROFILE_pMaster() { return &s_bdZenlithAddress; }

// Records a reported mode and ends holds that no longer match it. If downrigger 3 is held up (slot
// 2) and reports any mode but ManualUp, the flag clears and the timer stops repeating the press;
// no release command is sent.
void U_ZENLITH_CONTROL_PROFILE_vSetOpMode(jsonDeviceId eDeviceId, U32 u32Mode) {
  if (!downrigger(eDeviceId)) return;
  const int k = eDeviceId - 1;
  s_eZenlithOpMode[k] = static_cast<ZenlithOpMode>(u32Mode);
  log_me("Downrigger #%d: mode = %d\n", static_cast<int>(eDeviceId), static_cast<int>(u32Mode));
  if (s_bZenlithManualUpPressed[k] && u32Mode != ZenlithOpModeManualUp) {
    s_bZenlithManualUpPressed[k] = FALSE;
    log_me("Manual Up Stopped\n");
  }
  if (s_bZenlithManualDownPressed[k] && u32Mode != ZenlithOpModeManualDown) {
    s_bZenlithManualDownPressed[k] = FALSE;
    log_me("Manual Down Stopped\n");
  }
  // Raised last, so that a handler querying the module sees the new mode and the corrected held
  // flags. It is raised even if the mode did not change.
  U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventOpMode);
}

// ---------------------------------------------------------------------------
// Link control
// ---------------------------------------------------------------------------

void U_ZENLITH_CONTROL_PROFILE_vScan() {
  // Only asks for a scan: the owner does the scanning and passes the event on. ScanError has a row
  // in PairingScanning, so calling this during a scan and passing the event on ends that state and
  // returns to Unpaired.
  U_ZENLITH_CONTROL_PROFILE_vRaise(state() == ZenlithControlStateUnpaired ? ZenlithEventStartScan
                                                                          : ZenlithEventScanError);
}

void U_ZENLITH_CONTROL_PROFILE_vConnect() {
  // Read once, so both comparisons below see the same state. In PairingConnecting or Connecting
  // this raises ConnectionFailed, which has a row there and falls back to Unpaired or
  // PairedDisconnected when passed on.
  const ZenlithControlState s = state();
  U_ZENLITH_CONTROL_PROFILE_vRaise(
      (s == ZenlithControlStatePairingFound || s == ZenlithControlStatePairedDisconnected) ? ZenlithEventConnectToMaster
                                                                                            : ZenlithEventConnectionFailed);
}

void U_ZENLITH_CONTROL_PROFILE_vConnectNetworkClient() {
  // ConnectAsClientFailed has no row in the table: it informs the owner, and passing it to
  // vHandleEvent is merely logged.
  U_ZENLITH_CONTROL_PROFILE_vRaise(state() == ZenlithControlStateUnpaired ? ZenlithEventConnectAsClient
                                                                          : ZenlithEventConnectAsClientFailed);
}

void U_ZENLITH_CONTROL_PROFILE_vDisconnectNetworkClient() {
  U_ZENLITH_CONTROL_PROFILE_vRaise(state() == ZenlithControlStateClient ? ZenlithEventDisconnectAsClient
                                                                        : ZenlithEventDisconnectAsClientFailed);
}

void U_ZENLITH_CONTROL_PROFILE_vForgetMaster() {
  const ZenlithControlState s = state();
  // Exactly the states that have a Forgotten row. In the others nothing is raised, so a connected
  // master must be disconnected before it can be forgotten.
  if (s == ZenlithControlStatePairedDisconnected || s == ZenlithControlStateConnecting) {
    U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventForgotten);
  }
}

void U_ZENLITH_CONTROL_PROFILE_vDisconnect() {}

void U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEvent eZenlithEvent, ZenlithEventParams pParams) {
  const ZenlithControlState s = state();
  // Covers values set by vForceStateForTests that match no state; the event is dropped without a
  // log entry.
  if (s < ZenlithControlStateUninitialized || s > ZenlithControlStateSoftwareUpdateFailure) return;
  const Transition* hit = nullptr;
  for (const Transition& t : kTransitions) {
    if (t.eState == s && t.eEvent == eZenlithEvent) {
      hit = &t;
      break;
    }
  }
  if (hit == nullptr) {
    bad_event(s, eZenlithEvent, __LINE__);
    return;
  }
  // The action comes before the state change, so code it calls still sees the old state.
  switch (hit->eAction) {
    case Found:
      // The owner's find must name the address it found.
      if (pParams.pScanFoundParams == nullptr || U_BLUETOOTH_JSON_bIsZeroAddress(&pParams.pScanFoundParams->bdAddress)) {
        log_me("U_ZENLITH_CONTROL_PROFILE_vHandleEvent: scan found without an address ignored\n");
        // Leaves before the state change, so the machine stays in PairingScanning and a later find
        // can still succeed.
        return;
      }
      // Kept in memory only for now. The database is written by Pair once the connection stands,
      // so a failed attempt stores nothing.
      s_bdZenlithAddress = pParams.pScanFoundParams->bdAddress;
      break;
    case Pair:
      update_mac_address();
      break;
    case Forget:
      forget_master();
      break;
    case Reconnect:
      // The address is already in the database from the first pairing, so only the message layer
      // needs to be told.
      U_BLUETOOTH_JSON_vConnect(&s_bdZenlithAddress);
      break;
    case Lost:
      link_lost();
      break;
    case ClearOthers:
      U_BLUETOOTH_JSON_nClearOtherDeviceInfo();
      break;
    case Receive:
      receive(pParams);
      break;
    case None:
      break;
  }
  // Rows with kSame must not store the state read at the top. Handling Data can answer a challenge
  // and raise Authorized; if the owner passes that on at once, a nested call has already set
  // Authorized, and storing Connected here would undo it.
  if (hit->eNext != kSame) set_state(hit->eNext);
  refresh_connected();
}

// Collects received chunks until whole messages are present, then parses and executes them one by
// one. A message may be split over several calls, and one call may bring several messages; an
// incomplete tail waits for the next call.
void U_ZENLITH_CONTROL_PROFILE_vHandleData(const U8* pcData, S32 nSize) {
  if (pcData == nullptr || nSize < 0) return;
  // Strictly less, so that the fill never exceeds ZENLITH_BUFFER_BYTES - 1 and the terminator
  // below stays inside the buffer.
  if (s_iRxBufferOffset + nSize < ZENLITH_BUFFER_BYTES) {
    std::memcpy(s_ZenlithRxBuffer + s_iRxBufferOffset, pcData, static_cast<size_t>(nSize));
    s_iRxBufferOffset += nSize;
  } else if (nSize < ZENLITH_BUFFER_BYTES) {
    // The chunk does not fit behind the waiting bytes but fits alone: the unfinished message is
    // given up and collection restarts with the new chunk.
    std::memcpy(s_ZenlithRxBuffer, pcData, static_cast<size_t>(nSize));
    s_iRxBufferOffset = nSize;
  } else {
    // A chunk too large even for the empty buffer is dropped together with everything that was
    // waiting.
    s_iRxBufferOffset = 0;
  }
  s_ZenlithRxBuffer[s_iRxBufferOffset] = 0;

  S32 start = 0;
  S32 size = 0;
  while (s_iRxBufferOffset > 0 &&
         U_BLUETOOTH_JSON_bCompleteMessage(s_ZenlithRxBuffer, s_iRxBufferOffset, &start, &size)) {
    const S32 end = start + size;
    // The message is terminated in place for the parser. The byte overwritten may be the first of
    // the next message, so it is saved here and put back before the rest is moved; otherwise that
    // message would lose its "{".
    const U8 kept = s_ZenlithRxBuffer[end];
    s_ZenlithRxBuffer[end] = 0;
    jsonMessage message;
    const S32 parsed =
        U_BLUETOOTH_JSON_nParseMessage(&s_bdZenlithAddress, s_ZenlithRxBuffer + start, size, &message);
    s_ZenlithRxBuffer[end] = kept;
    // A message that does not parse is skipped, not kept: it is removed below like the others, so
    // it cannot block those behind it.
    if (parsed == 0) U_BLUETOOTH_JSON_nExecuteMessage(&message);
    // The bytes before the message's "{" go with it.
    const S32 rest = s_iRxBufferOffset - end;
    // Goes through the second buffer because source and target can overlap, which memcpy does not
    // allow. With a fill of 120, start 5 and size 75, end is 80 and the 40 bytes from 80 to 119
    // move to the front.
    std::memcpy(s_ZenlithTempBuffer, s_ZenlithRxBuffer + end, static_cast<size_t>(rest));
    std::memcpy(s_ZenlithRxBuffer, s_ZenlithTempBuffer, static_cast<size_t>(rest));
    s_iRxBufferOffset = rest;
    s_ZenlithRxBuffer[s_iRxBufferOffset] = 0;
  }
}

// The number of bytes still waiting for the end of their message.
S32 U_ZENLITH_CONTROL_PROFILE_nRxBufferFill() { return s_iRxBufferOffset; }

void U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications() {
  // The requests go straight to the master, so Client is excluded as well as a link that is not
  // yet authorized.
  if (!authorized()) return;
  U_BLUETOOTH_JSON_nNotifyDbItemsCommand(&s_bdZenlithAddress, TRUE, U_ZENLITH_CONTROL_PROFILE_nDbItemsCallback,
                                         nullptr);
  U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(&s_bdZenlithAddress, TRUE, U_ZENLITH_CONTROL_PROFILE_nDeviceInfoCallback,
                                            nullptr);
}

// To be called periodically by the owner: it keeps held movements going and drives the message
// layer's own timing.
void U_ZENLITH_CONTROL_PROFILE_vHandleTimer() {
  if (authorized()) {
    for (int id = 1; id <= ZENLITH_DEVICES; ++id) {
      const jsonDeviceId e = static_cast<jsonDeviceId>(id);
      // Up wins if both directions are held. The null parameter keeps these repeats from raising a
      // ManualUpDown event each time, unlike the first press.
      if (s_bZenlithManualUpPressed[id - 1]) {
        U_BLUETOOTH_JSON_nManualUpCommand(&s_bdZenlithAddress, e, TRUE, U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                          nullptr);
      } else if (s_bZenlithManualDownPressed[id - 1]) {
        U_BLUETOOTH_JSON_nManualDownCommand(&s_bdZenlithAddress, e, TRUE, U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                            nullptr);
      }
    }
  }
  // Runs in every state, not just when authorized.
  U_BLUETOOTH_JSON_vTimerTick();
  refresh_connected();
}

// ---------------------------------------------------------------------------
// Callbacks handed to the message layer
// ---------------------------------------------------------------------------

S32 U_ZENLITH_CONTROL_PROFILE_nTxMessageCallback(jsonMessage* pMessage, void*) {
  const S32 n = pMessage == nullptr ? -1
                                    : U_BLUETOOTH_JSON_nComposeMessage(pMessage, s_ZenlithTxBuffer, ZENLITH_BUFFER_BYTES);
  // A null message ends here too, so the reads of pMessage below are reached only with a real one.
  // The failure is just logged; the return value is 0 either way.
  if (n < 1) {
    log_me("Failed to compose JSON message.\r\n");
    return 0;
  }
  s_ZenlithTxBuffer[n] = 0;
  // The length excludes the terminating 0.
  if (s_pfZenlithLinkWriter != nullptr) s_pfZenlithLinkWriter(reinterpret_cast<const char*>(s_ZenlithTxBuffer), n);
  // Only a challenge answered "ok" authorizes the link; a "failure" answer
  // (a key the head unit does not hold) leaves it Connected.
  if (pMessage->eMsgType == jsonMsgResponse && pMessage->eMethod == jsonMethodAuthChallenge &&
      pMessage->eResult == jsonResultOk && state() == ZenlithControlStateConnected) {
    // Comes after the write, so the answer has been handed to the link writer before the owner
    // learns of the authorization and starts sending commands.
    U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventAuthorized);
  }
  return 0;
}

S32 U_ZENLITH_CONTROL_PROFILE_nResultCallback(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode,
                                              void* pParam) {
  // Unpacks what event_param stored. The result code is not looked at, so the event means that an
  // answer came, not that the command succeeded.
  if (pParam != nullptr && s_pfZenlithEventCallback != nullptr) {
    U_ZENLITH_CONTROL_PROFILE_vRaise(static_cast<ZenlithEvent>(reinterpret_cast<std::intptr_t>(pParam)));
  }
  return 0;
}

S32 U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCallback(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod,
                                                      jsonResultCode eResult, S32 nNumBytes, void* pParam) {
  // The parameter is the caller's function pointer, passed through the message layer by
  // nSoftwareUpdateCommand.
  auto pf = reinterpret_cast<ZenlithSoftwareUpdateCallback>(pParam);
  // Called before the state events below, so the caller sees the final result first. It gets the
  // shared buffer, its full size and the byte count of this answer.
  if (pf != nullptr) pf(s_ZenlithSwUpdateBuffer, ZENLITH_SW_UPDATE_BYTES, nNumBytes, eResult);
  // Ok means that the update is still running and raises nothing; Complete ends it as a success,
  // and any other result as a failure.
  if (eResult == jsonResultComplete) {
    U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventSoftwareUpdateSuccess);
  } else if (eResult != jsonResultOk) {
    U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventSoftwareUpdateFailure);
  }
  return 0;
}

S32 U_ZENLITH_CONTROL_PROFILE_nDeviceInfoCallback(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode,
                                                  const jsonDeviceInfo* pDeviceInfo, void*) {
  if (pDeviceInfo != nullptr) {
    const BD_ADDR_t& a = pDeviceInfo->bdAddress;
    // The address is printed from byte 5 down to byte 0, the reverse of the order in the
    // structure.
    log_me("%d, %16s, %16s, %02X:%02X:%02X:%02X:%02X:%02X, %d, %u\n", static_cast<int>(pDeviceInfo->eDeviceId),
           pDeviceInfo->cName, pDeviceInfo->cSerial, a.BD_ADDR5, a.BD_ADDR4, a.BD_ADDR3, a.BD_ADDR2, a.BD_ADDR1,
           a.BD_ADDR0, static_cast<int>(pDeviceInfo->nVersion), static_cast<unsigned>(pDeviceInfo->bConnected));
    U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventDeviceInfo);
    // The pointer is passed on as received, after the owner's event.
    if (s_pfZenlithNetworkingDeviceInfoCallback != nullptr) s_pfZenlithNetworkingDeviceInfoCallback(pDeviceInfo);
  }
  log_me("device info callback\n");
  return 0;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

ZenlithControlState U_ZENLITH_CONTROL_PROFILE_eGetControlState() { return state(); }

// Each query loads the state once, so a range test such as bPairing cannot mix two values when
// another thread changes it in between.
#define ZENLITH_STATE_TEST(name, expr)                 \
  BOOLEAN U_ZENLITH_CONTROL_PROFILE_##name() {         \
    const S32 s = s_eZenlithControlState.load();       \
    return (expr) ? TRUE : FALSE;                      \
  }
// The numbers are the values of ZenlithControlState and rely on its order: a state inserted in the
// middle shifts the tests after it. State 9, for example, makes bPaired, bConnected, bAuthorized
// and bReadyForCommand TRUE, while state 2 is ready for commands without being paired.
ZENLITH_STATE_TEST(bUninitialized, s == 0)
ZENLITH_STATE_TEST(bUnpaired, s == 1)
ZENLITH_STATE_TEST(bClientMode, s == 2)
ZENLITH_STATE_TEST(bPairingScanning, s == 3)
ZENLITH_STATE_TEST(bPairingFound, s == 4)
ZENLITH_STATE_TEST(bPairingConnecting, s == 5)
ZENLITH_STATE_TEST(bPairing, s >= 3 && s <= 5)
ZENLITH_STATE_TEST(bPaired, s > 5)
ZENLITH_STATE_TEST(bConnecting, s == 7)
ZENLITH_STATE_TEST(bConnected, s > 7)
ZENLITH_STATE_TEST(bAuthorized, s > 8)
ZENLITH_STATE_TEST(bReadyForCommand, s == 2 || s > 8)
ZENLITH_STATE_TEST(bUpdatingSoftware, s == 10)
ZENLITH_STATE_TEST(bSoftwareUpdateSuccess, s == 11)
ZENLITH_STATE_TEST(bSoftwareUpdateFailure, s == 12)
ZENLITH_STATE_TEST(bSoftwareUpdateComplete, s == 11 || s == 12)
#undef ZENLITH_STATE_TEST

BOOLEAN U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceId eDeviceId) {
  // Uses just the atomic state and flags, not the device table, so the sonar view's thread can
  // ask. The id is checked before it is used as an index; DownriggerAll gives FALSE.
  if (!U_ZENLITH_CONTROL_PROFILE_bReadyForCommand() || !downrigger(eDeviceId)) return FALSE;
  return s_abZenlithConnected[eDeviceId].load();
}

BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualUp(jsonDeviceId id) {
  // Reports what the downrigger says it is doing; whether the user holds the button is answered by
  // bManualUpHeld.
  return in_modes(id, ZenlithOpModeManualUp, ZenlithOpModeManualUp) ? TRUE : FALSE;
}
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualDown(jsonDeviceId id) {
  return in_modes(id, ZenlithOpModeManualDown, ZenlithOpModeManualDown) ? TRUE : FALSE;
}
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bActive(jsonDeviceId id) {
  // Spans every mode from ManualUp to PresetDepthDown in enum order, so a new mode placed between
  // them counts as active.
  return in_modes(id, ZenlithOpModeManualUp, ZenlithOpModePresetDepthDown) ? TRUE : FALSE;
}
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bCycleMode(jsonDeviceId id) {
  return in_modes(id, ZenlithOpModeCycleUp, ZenlithOpModeCycleDown) ? TRUE : FALSE;
}
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bBottomTracking(jsonDeviceId id) {
  return in_modes(id, ZenlithOpModeBottomTrackingUp, ZenlithOpModeBottomTrackingStay) ? TRUE : FALSE;
}

BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceId id) {
  // Not tied to the control state, unlike the mode queries. For DownriggerAll the answer is
  // whether at least one is held.
  if (downrigger(id)) return s_bZenlithManualUpPressed[id - 1];
  if (id != jsonDeviceIdDownriggerAll) return FALSE;
  for (BOOLEAN b : s_bZenlithManualUpPressed)
    if (b) return TRUE;
  return FALSE;
}
BOOLEAN U_ZENLITH_CONTROL_PROFILE_bManualDownHeld(jsonDeviceId id) {
  if (downrigger(id)) return s_bZenlithManualDownPressed[id - 1];
  if (id != jsonDeviceIdDownriggerAll) return FALSE;
  for (BOOLEAN b : s_bZenlithManualDownPressed)
    if (b) return TRUE;
  return FALSE;
}

S32 U_ZENLITH_CONTROL_PROFILE_nGetBdAddress(BD_ADDR_t* pBdAddress) {
  // Succeeds without a master too and then gives the zero address.
  if (pBdAddress == nullptr) return -1;
  *pBdAddress = s_bdZenlithAddress;
  return 0;
}

U64 U_ZENLITH_CONTROL_PROFILE_u64GetAdress() {
  const BD_ADDR_t& a = s_bdZenlithAddress;
  // Each byte is widened before the shift: as a plain int, a shift by 24 could reach the sign bit
  // and one by 32 would exceed the type. Bytes 0 to 5 of 11 22 33 44 55 66 (hex) give
  // 0x665544332211.
  const U64 low = static_cast<U64>(a.BD_ADDR0) | (static_cast<U64>(a.BD_ADDR1) << 8) |
                  (static_cast<U64>(a.BD_ADDR2) << 16) | (static_cast<U64>(a.BD_ADDR3) << 24);
  return low | (static_cast<U64>(a.BD_ADDR4) << 32) | (static_cast<U64>(a.BD_ADDR5) << 40);
}

U32 U_ZENLITH_CONTROL_PROFILE_u32GetControllerVersion() {
  if (!U_ZENLITH_CONTROL_PROFILE_bReadyForCommand()) return 0;
  jsonDeviceInfo info{};
  // Downrigger 1 stands for the controller. An unknown or disconnected one gives 0, the same as
  // when commands are not possible.
  if (U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceIdDownrigger1, &info) != 0 || !info.bConnected) return 0;
  return static_cast<U32>(info.nVersion);
}

S32 U_ZENLITH_CONTROL_PROFILE_nGetDeviceInfoArray(jsonDeviceInfoArray* pDeviceInfoArray) {
  return U_BLUETOOTH_JSON_nGetDeviceInfoArray(pDeviceInfoArray);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

S32 U_ZENLITH_CONTROL_PROFILE_nSetWaterZeroCommand(jsonDeviceId id) {
  // Checked before routing, so a bad id reaches neither the master nor the networking callback.
  if (!any_id(id)) return -1;
  // The preset and the flag just fill the networking callback's arguments for a method that needs
  // neither. The null parameter further down means that the answer raises no event.
  return route(jsonMethodSetWaterZero, id, jsonDepthPresetRecall, FALSE, [&] {
    return U_BLUETOOTH_JSON_nSetWaterZeroCommand(&s_bdZenlithAddress, id, U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                                 nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nAutoUpCommand(jsonDeviceId id) {
  if (!any_id(id)) return -1;
  return route(jsonMethodAutoUp, id, jsonDepthPresetRecall, FALSE, [&] {
    return U_BLUETOOTH_JSON_nAutoUpCommand(&s_bdZenlithAddress, id, U_ZENLITH_CONTROL_PROFILE_nResultCallback, nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(jsonDeviceId id, BOOLEAN bPress) { return manual(id, bPress, true); }
S32 U_ZENLITH_CONTROL_PROFILE_nManualDownCommand(jsonDeviceId id, BOOLEAN bPress) { return manual(id, bPress, false); }

S32 U_ZENLITH_CONTROL_PROFILE_nCycleModeCommand(jsonDeviceId id, BOOLEAN bEnable) {
  if (!downrigger(id) || !U_ZENLITH_CONTROL_PROFILE_bReadyForCommand()) return -1;
  // Refuses a request for what is already so: enabling while the reported mode is CycleUp compares
  // true with true and returns -1. Comparing with FALSE first makes any non-zero value count as
  // TRUE. Because the reported mode decides, a second enable sent before the report arrives is
  // still let through.
  if ((bEnable != FALSE) == (U_ZENLITH_CONTROL_PROFILE_bCycleMode(id) != FALSE)) return -1;
  return route(jsonMethodCycleMode, id, jsonDepthPresetRecall, bEnable, [&] {
    return U_BLUETOOTH_JSON_nCycleModeCommand(&s_bdZenlithAddress, id, bEnable,
                                              U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                              event_param(ZenlithEventCycleMode));
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nBottomTrackingCommand(jsonDeviceId id, BOOLEAN bEnable) {
  if (!downrigger(id) || !U_ZENLITH_CONTROL_PROFILE_bReadyForCommand()) return -1;
  // The same rule as for cycle mode, judged by the reported bottom tracking modes.
  if ((bEnable != FALSE) == (U_ZENLITH_CONTROL_PROFILE_bBottomTracking(id) != FALSE)) return -1;
  return route(jsonMethodBottomTracking, id, jsonDepthPresetRecall, bEnable, [&] {
    return U_BLUETOOTH_JSON_nBottomTrackingCommand(&s_bdZenlithAddress, id, bEnable,
                                                   U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                                   event_param(ZenlithEventBottomTracking));
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nPowerOffCommand(jsonDeviceId id) {
  if (!any_id(id)) return -1;
  return route(jsonMethodPowerOff, id, jsonDepthPresetRecall, FALSE, [&] {
    return U_BLUETOOTH_JSON_nPowerOffCommand(&s_bdZenlithAddress, id, U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                             nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nRestoreDefaultsCommand(jsonDeviceId id) {
  if (!any_id(id)) return -1;
  return route(jsonMethodRestoreDefaults, id, jsonDepthPresetRecall, FALSE, [&] {
    return U_BLUETOOTH_JSON_nRestoreDefaultsCommand(&s_bdZenlithAddress, id, U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                                    nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(jsonDeviceId id) {
  // The range ends at jsonDeviceIdAndroid rather than Downrigger4, as pairings of other devices
  // can be forgotten too.
  if (id < jsonDeviceIdDownriggerAll || id > jsonDeviceIdAndroid) return -1;
  jsonDeviceInfo info{};
  // The command names the device by address, so the id is looked up in the device table first. An
  // unknown id is refused in Client as well, although the networking callback gets just the id.
  if (U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(id, &info) != 0) return -1;
  return route(jsonMethodForgetPairing, id, jsonDepthPresetRecall, FALSE, [&] {
    return U_BLUETOOTH_JSON_nForgetPairingCommand(&s_bdZenlithAddress, &info.bdAddress,
                                                  U_ZENLITH_CONTROL_PROFILE_nResultCallback, nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nGoToDepthPresetCommand(jsonDeviceId id, jsonDepthPreset ePreset) {
  // A preset belongs to one downrigger, so DownriggerAll is refused. The preset itself is passed
  // on unchecked.
  if (!downrigger(id)) return -1;
  return route(jsonMethodGoToDepthPreset, id, ePreset, FALSE, [&] {
    return U_BLUETOOTH_JSON_nGoToDepthPresetCommand(&s_bdZenlithAddress, id, ePreset,
                                                    U_ZENLITH_CONTROL_PROFILE_nResultCallback, nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nIdentifyDownriggerCommand(jsonDeviceId id) {
  if (!any_id(id)) return -1;
  return route(jsonMethodIdentifyDownrigger, id, jsonDepthPresetRecall, FALSE, [&] {
    return U_BLUETOOTH_JSON_nIdentifyDownriggerCommand(&s_bdZenlithAddress, id,
                                                       U_ZENLITH_CONTROL_PROFILE_nResultCallback, nullptr);
  });
}

S32 U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCommand(S32 nVersion, S32 nNumBytes,
                                                     ZenlithSoftwareUpdateCallback pfCallback) {
  // Does not use route: an update needs the direct link, so a client is refused even with a
  // networking callback.
  if (!authorized()) return -1;
  const S32 rc = U_BLUETOOTH_JSON_nSoftwareUpdateCommand(&s_bdZenlithAddress, nVersion, nNumBytes,
                                                         U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCallback,
                                                         reinterpret_cast<void*>(pfCallback));
  if (rc != 0) return rc;
  // Raised after the command was accepted, so a refused update leaves the state at Authorized.
  U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventSoftwareUpdate);
  return 0;
}

void U_ZENLITH_CONTROL_PROFILE_vStopManualUpDown() {
  // When commands are not possible the held flags are left as they are.
  if (!U_ZENLITH_CONTROL_PROFILE_bReadyForCommand()) return;
  for (int id = 1; id <= ZENLITH_DEVICES; ++id) {
    const jsonDeviceId e = static_cast<jsonDeviceId>(id);
    const bool up = s_bZenlithManualUpPressed[id - 1] != FALSE;
    if (!up && !s_bZenlithManualDownPressed[id - 1]) continue;
    // Stays -1 in Client without a networking callback, so the hold is not cleared when nobody was
    // told to stop.
    S32 rc = -1;
    if (state() == ZenlithControlStateClient) {
      if (s_pfZenlithNetworkingCommandCallback != nullptr) {
        rc = s_pfZenlithNetworkingCommandCallback(up ? jsonMethodManualUp : jsonMethodManualDown, e,
                                                  jsonDepthPresetRecall, FALSE);
      }
    } else if (up) {
      rc = U_BLUETOOTH_JSON_nManualUpCommand(&s_bdZenlithAddress, e, FALSE, U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                             event_param(ZenlithEventManualUpDown));
    } else {
      rc = U_BLUETOOTH_JSON_nManualDownCommand(&s_bdZenlithAddress, e, FALSE,
                                               U_ZENLITH_CONTROL_PROFILE_nResultCallback,
                                               event_param(ZenlithEventManualUpDown));
    }
    // Cleared only if the stop was accepted; otherwise the flag remains and a later call tries
    // again.
    if (rc == 0) (up ? s_bZenlithManualUpPressed : s_bZenlithManualDownPressed)[id - 1] = FALSE;
  }
}

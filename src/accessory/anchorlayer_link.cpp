// The anchor protocols' pending requests, driven by a version's link: the
// callback registry with its time-out tick, the transmit callback, the
// unit's own device description, the handlers both versions share and the
// steps every sender takes.
#include <cstdio>
#include <cstring>

#include "accessory/anchorlayer.h"
#include "accessory/u_authentication.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

namespace anchor_layer {

namespace {

// The address alone decides whether a slot is free; the other fields of a released entry keep
// their old values, so test this before comparing anything else.
bool is_free(const braskCallbackEntry& e) { return braskAddressIsZero(e.sBraskAddress); }

void release(braskCallbackEntry& e) { e.sBraskAddress = braskAddress{}; }

// Calls a callback of the given kind with the values of `p`; `mac` and
// `data` are the pointers handed on (null after a time-out).
int deliver(void* pf, braskCallbackType kind, braskAddress* src, U32 id, braskMsgType type, braskMethod method,
            braskResultCode result, braskParams* p, BD_ADDR_t* mac, U8* data, FOURCHARID fcid, void* par) {
  // The registered kind picks the function type that `pf` is cast to, so a callback must be
  // registered under the kind that matches its signature. `pf` is not tested for null here; the
  // handlers and the tick do that before they call. An unlisted kind gives -1 and calls nothing.
  switch (kind) {
    case braskCallbackTypeResult:
      return reinterpret_cast<braskResultCallback>(pf)(src, id, type, method, result, par);
    case braskCallbackTypeMode:
      return reinterpret_cast<braskModeCallback>(pf)(src, id, type, method, result, p->eMode, par);
    case braskCallbackTypeState:
      return reinterpret_cast<braskStateCallback>(pf)(src, id, type, method, result, p->eLeftState, p->eRightState,
                                                      par);
    case braskCallbackTypeDepth:
      return reinterpret_cast<braskDepthCallback>(pf)(src, id, type, method, result, p->nLeftDepth, p->nRightDepth,
                                                      par);
    case braskCallbackTypeLeds:
      return reinterpret_cast<braskLedsCallback>(pf)(src, id, type, method, result, p->eLedType, p->eLedIntensity,
                                                     p->ePanelIntensity, par);
    case braskCallbackTypeAccessoryPower:
      return reinterpret_cast<braskAccessoryPowerCallback>(pf)(src, id, type, method, result, p->eLeftAccessoryPower,
                                                               p->eRightAccessoryPower, par);
    case braskCallbackTypeDeviceInfo:
      return reinterpret_cast<braskDeviceInfoCallback>(pf)(src, id, type, method, result, mac, p->ePeerType,
                                                           p->cDeviceName, p->cSerialNumber, p->nVersion, p->nBattery,
                                                           p->bConnected, p->eDesignation, par);
    case braskCallbackTypeSwUpdate:
      return reinterpret_cast<braskSwUpdateCallback>(pf)(src, id, type, method, result, p->nNumBytes, par);
    case braskCallbackTypeAuthentication:
      return reinterpret_cast<braskAuthenticationCallback>(pf)(src, id, type, method, result, p->u64AuthData, par);
    case braskCallbackTypeSpeed:
      return reinterpret_cast<braskSpeedCallback>(pf)(src, id, type, method, result, p->eSpeed, par);
    case braskCallbackTypeMediumSpeed:
      return reinterpret_cast<braskMediumSpeedCallback>(pf)(src, id, type, method, result, p->nMediumSpeed, par);
    case braskCallbackTypeLowSpeed:
      return reinterpret_cast<braskLowSpeedCallback>(pf)(src, id, type, method, result, p->nLowSpeed, par);
    case braskCallbackTypeHighSpeed:
      return reinterpret_cast<braskHighSpeedCallback>(pf)(src, id, type, method, result, p->nHighSpeed, par);
    case braskCallbackTypeDeploySensitivity:
      return reinterpret_cast<braskDeploySensitivityCallback>(pf)(src, id, type, method, result,
                                                                  p->nDeploySensitivity, par);
    case braskCallbackTypeDeploySensitivityRight:
      return reinterpret_cast<braskDeploySensitivityRightCallback>(pf)(src, id, type, method, result,
                                                                       p->nDeploySensitivityRight, par);
    case braskCallbackTypeStowSensitivity:
      return reinterpret_cast<braskStowSensitivityCallback>(pf)(src, id, type, method, result, p->nStowSensitivity,
                                                                par);
    case braskCallbackTypeStowSensitivityRight:
      return reinterpret_cast<braskStowSensitivityRightCallback>(pf)(src, id, type, method, result,
                                                                     p->nStowSensitivityRight, par);
    case braskCallbackTypeActiveAnchoring:
      return reinterpret_cast<braskActiveAnchoringCallback>(pf)(src, id, type, method, result, p->eActiveAnchoring,
                                                                par);
    case braskCallbackTypeLogCount:
      return reinterpret_cast<braskLogCountCallback>(pf)(src, id, type, method, result, p->nLogCount, par);
    case braskCallbackTypeReadLog:
      // `data` is the message's own pointer, not a copy, so a callback that needs the bytes after
      // release_message must copy them. After a time-out it is null and the size is 0.
      return reinterpret_cast<braskReadLogCallback>(pf)(src, id, type, method, result, mac, data, p->nTransferSize,
                                                        par);
    case braskCallbackTypeFcid:
      // The item code comes from the registry entry, as the caller gave it when subscribing, and
      // not from the message; only the value is the message's.
      return reinterpret_cast<braskFcidCallback>(pf)(src, id, type, method, result, fcid,
                                                     static_cast<U32>(p->nValue), par);
    default:
      return -1;
  }
}

// The values a timed-out request is called back with.
braskParams timeout_values() {
  // Fields not set below stay zero, so depths, numeric speeds, counts and the battery read 0 after
  // a time-out. Only the result tells such a 0 from a reported one.
  braskParams p{};
  p.eMode = braskModeUnknown;
  p.eLeftState = p.eRightState = braskStateUnknown;
  p.eLedType = braskLedUnknown;
  p.eLedIntensity = p.ePanelIntensity = braskIntensityUnknown;
  p.eLeftAccessoryPower = p.eRightAccessoryPower = braskPowerUnknown;
  p.ePeerType = braskPeerTypeUnknown;
  p.eDesignation = braskDesignationUnknown;
  p.eSpeed = braskSpeedUnknown;
  p.eActiveAnchoring = braskActiveAnchoringUnknown;
  p.bConnected = FALSE;
  return p;
}

// The response header every answer of the unit carries.
void start_response(const Link& l, braskMessage* out, const braskMessage* command, braskMethod method,
                    braskResultCode result) {
  // Callers pass an uninitialized message, so everything is zeroed first; parameters must
  // therefore be filled in after this call. Of the command only the address and id are read, which
  // lets device_info_rsp pass one that holds nothing else.
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  out->sBraskAddress = command->sBraskAddress;
  out->eBraskPeerType = braskPeerTypeBrask;
  out->eBraskHeaderMask = braskHeaderMaskRsp;
  out->u32ApiVer = l.apiVer;
  // The id is echoed because a requester finds its pending entry by address, id and kind; a fresh
  // id would match nothing.
  out->u32MsgId = command->u32MsgId;
  out->eMsgType = braskMsgRsp;
  out->eBraskMethod = method;
  out->eBraskResult = result;
}

// Copies at most `chars` characters and then the terminator, so `out` needs room for chars + 1.
// With chars = 4, "anchor" becomes "anch". A null text gives an empty one.
void copy_text(char* out, const char* text, size_t chars) {
  size_t n = 0;
  if (text != nullptr) {
    while (n < chars && text[n] != '\0') ++n;
    std::memcpy(out, text, n);
  }
  out[n] = '\0';
}

}  // namespace

// The address and data pointers handed on point into `m`, so they are good only as long as the
// message is. The address pointer is never null here, unlike after a time-out.
int deliver_message(void* pf, braskCallbackType kind, braskMessage* m, braskResultCode result, FOURCHARID fcid,
                    void* par) {
  braskParams* p = &m->sBraskParams;
  return deliver(pf, kind, &m->sBraskAddress, m->u32MsgId, m->eMsgType, m->eBraskMethod, result, p,
                 &p->tBdMacAddress, p->pu8TransferData, fcid, par);
}

// ---- Registry ----

void reset(Link& l) {
  // Pending requests are dropped without a call to their callbacks. The id counter is left alone,
  // so a late answer to a request from before the reset does not match a newer one.
  for (int i = 0; i < l.entryCount; ++i) l.entries[i] = braskCallbackEntry{};
  l.pfBraskControlMsgCallback = nullptr;
  l.pvBraskControlMsgParam = nullptr;
  l.DeviceInfo = kFirstDeviceInfo;
}

// Address, id, method and kind together identify a request. Adding the same four again refreshes
// that entry in place, with new callback, parameter, item code and countdown, instead of taking a
// second slot. Returns -1 only without an address or when no slot is free.
int add(Link& l, braskAddress* a, U32 id, braskMethod method, braskCallbackType kind, void* pf, void* par,
        FOURCHARID fcid, BOOLEAN oneTime) {
  // The zero address marks a free slot: a request to it could never be found.
  if (a == nullptr || braskAddressIsZero(*a)) {
    log_me("%s: a request without an address is not registered", l.logName);
    return -1;
  }
  braskCallbackEntry* free_entry = nullptr;
  for (int i = 0; i < l.entryCount; ++i) {
    braskCallbackEntry& e = l.entries[i];
    if (is_free(e)) {
      // The first free slot is only remembered, and the scan goes on: slots are freed in any
      // order, so a matching entry may lie behind a gap and must be found before a new one is
      // made.
      if (free_entry == nullptr) free_entry = &e;
      continue;
    }
    if (braskAddressEqual(e.sBraskAddress, *a) && e.u32MsgId == id && e.eBraskMethod == method &&
        e.eCallbackType == kind) {
      e.pfCallback = pf;
      e.pParam = par;
      e.bOneTimeCallback = oneTime;
      e.fcid = fcid;
      e.u32TimeoutTicks = l.timeoutTicks;
      return 0;
    }
  }
  if (free_entry == nullptr) return -1;
  *free_entry = braskCallbackEntry{*a, id, method, kind, pf, par, oneTime, l.timeoutTicks, fcid};
  return 0;
}

// Finds the callback for an incoming message and also updates the entry, so call it once per
// message. The method is not compared. A one-time entry is already free when this returns, which
// is why the callback, its parameter and the item code are copied out first.
int lookup(Link& l, braskAddress* a, U32 id, braskCallbackType kind, void** ppf, void** ppar, FOURCHARID* pfcid) {
  if (a == nullptr) return -1;
  for (int i = 0; i < l.entryCount; ++i) {
    braskCallbackEntry& e = l.entries[i];
    if (is_free(e) || !braskAddressEqual(e.sBraskAddress, *a) || e.u32MsgId != id || e.eCallbackType != kind) {
      continue;
    }
    if (ppf != nullptr) *ppf = e.pfCallback;
    if (ppar != nullptr) *ppar = e.pParam;
    if (pfcid != nullptr) *pfcid = e.fcid;
    if (!e.bOneTimeCallback) {
      // A persistent entry of these three kinds may get several responses, so each one restarts
      // the countdown. For other kinds the first answer sets it to 0, which tick() skips, and the
      // subscription then stays until it is removed.
      const bool series = kind == braskCallbackTypeDeviceInfo || kind == braskCallbackTypeSwUpdate ||
                          kind == braskCallbackTypeReadLog;
      e.u32TimeoutTicks = series ? l.timeoutTicks : 0;
    } else {
      remove(l, a, id, kind, e.fcid);
    }
    return 0;
  }
  return -1;
}

// Frees the first match only and returns -1 when there is none, so a caller can repeat it until
// nothing is left.
int remove(Link& l, braskAddress* a, U32 id, braskCallbackType kind, FOURCHARID fcid) {
  if (a == nullptr) return -1;
  for (int i = 0; i < l.entryCount; ++i) {
    braskCallbackEntry& e = l.entries[i];
    if (is_free(e) || !braskAddressEqual(e.sBraskAddress, *a)) continue;
    // Id 0 matches any id; the counter starts at 1001, so it does not clash with the first ids
    // given out. The item code must match exactly, with 0 for requests that have none.
    if ((id == 0 || e.u32MsgId == id) && e.eCallbackType == kind && e.fcid == fcid) {
      release(e);
      return 0;
    }
  }
  return -1;
}

// Without clearConsultsAddress every entry is freed whatever `a` is, even null. With it, a null
// address frees nothing. No callback is called for the entries dropped.
int clear_all(Link& l, braskAddress* a) {
  if (l.clearConsultsAddress && a == nullptr) return 0;
  for (int i = 0; i < l.entryCount; ++i) {
    braskCallbackEntry& e = l.entries[i];
    // `*a` is read only when the flag is set, and the test above has then ruled out null.
    if (!l.clearConsultsAddress || (!is_free(e) && braskAddressEqual(e.sBraskAddress, *a))) release(e);
  }
  return 0;
}

void tick(Link& l) {
  for (int i = 0; i < l.entryCount; ++i) {
    braskCallbackEntry& e = l.entries[i];
    // A countdown of 0 means no time-out, not one that is due. Skipping it also keeps the unsigned
    // decrement below from wrapping round.
    if (is_free(e) || e.u32TimeoutTicks == 0) continue;
    // An entry armed with 3 goes to 2, then 1, and is called back on the third tick.
    if (--e.u32TimeoutTicks > 0) continue;
    // The callback may use the registry: work from a copy.
    braskCallbackEntry copy = e;
    // Kinds beyond lastTimedOut get no call, but their entry is still removed below.
    if (copy.pfCallback != nullptr && copy.eCallbackType >= braskCallbackTypeResult &&
        copy.eCallbackType <= l.lastTimedOut) {
      braskParams values = timeout_values();
      deliver(copy.pfCallback, copy.eCallbackType, &copy.sBraskAddress, copy.u32MsgId, braskMsgRsp,
              copy.eBraskMethod, braskResultTimeout, &values, nullptr, nullptr, copy.fcid, copy.pParam);
    }
    // Freed with or without a callback, so an unanswered request never holds its slot for good.
    remove(l, &copy.sBraskAddress, copy.u32MsgId, copy.eCallbackType, copy.fcid);
  }
}

// The message usually lives on the sender's stack, so the transmit callback must use or copy it
// before it returns. Its return value becomes the sender's.
int transmit(Link& l, braskMessage* m) {
  if (l.pfBraskControlMsgCallback == nullptr) return -1;
  return l.pfBraskControlMsgCallback(m, l.pvBraskControlMsgParam);
}

int set_device_info(Link& l, BD_ADDR_t* mac, braskPeerType peer, const char* name, const char* serial,
                    int versionX1000) {
  braskDeviceInfo& d = l.DeviceInfo;
  // Every call replaces the whole record: a null address becomes the zero address, and battery,
  // connection and designation go back to their starting values.
  d.tBdMacAddress = mac != nullptr ? *mac : BD_ADDR_t{};
  d.ePeerType = peer;
  copy_text(d.cDeviceName, name, BRASK_DEVICE_NAME_CHARS);
  copy_text(d.cSerialNumber, serial, BRASK_SERIAL_NUMBER_CHARS);
  d.nSoftwareVersion = versionX1000;
  d.nBattery = 0;
  d.bConnected = TRUE;
  d.eDesignation = braskDesignationPeripheral;
  return 0;
}

int device_info_rsp(Link& l, braskAddress* dest, U32 id, braskResultCode result, BD_ADDR_t* mac, braskPeerType peer,
                    const char* name, const char* serial, int version, int battery, BOOLEAN connected,
                    braskDesignationType designation) {
  braskMessage command{};
  // A null destination is not refused; the response then goes to the transmit callback with the
  // zero address.
  if (dest != nullptr) command.sBraskAddress = *dest;
  command.u32MsgId = id;
  braskMessage out;
  start_response(l, &out, &command, braskMethodGetDeviceInfo, result);
  braskParams& p = out.sBraskParams;
  // All eight parameters are marked as present whatever was passed, so a null address or name goes
  // out as a zero or empty value and is not left out.
  p.eBraskParamMask = braskParamMaskDesignation | braskParamMaskMacAddress | braskParamMaskPeerType |
                      braskParamMaskDeviceName | braskParamMaskVersion | braskParamMaskConnected |
                      braskParamMaskBattery | braskParamMaskSerialNumber;
  if (mac != nullptr) p.tBdMacAddress = *mac;
  p.ePeerType = peer;
  copy_text(p.cDeviceName, name, BRASK_DEVICE_NAME_CHARS);
  copy_text(p.cSerialNumber, serial, BRASK_SERIAL_NUMBER_CHARS);
  p.nVersion = version;
  p.nBattery = battery;
  p.bConnected = connected;
  p.eDesignation = designation;
  return transmit(l, &out);
}

// ---- Handlers ----

// A response or notification: the entry of its address, id and kind gets
// the message's values.
int respond(Link& l, braskMessage* m, braskCallbackType kind, bool notify) {
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  // A one-time entry is freed by this lookup, before its callback runs, so the callback can send a
  // new request into the same slot. With nothing pending the result is -1; a pending entry without
  // a callback gives 0.
  if (lookup(l, &m->sBraskAddress, m->u32MsgId, kind, &pf, &par, &fcid) != 0) return -1;
  if (pf == nullptr) return 0;
  // A notification is reported as a success whatever its result field holds; a response passes on
  // its own result.
  return deliver_message(pf, kind, m, notify ? braskResultSuccess : m->eBraskResult, fcid, par);
}

// A response that may be one of a series: `last` ends the request before
// the callback is called.
int respond_series(Link& l, braskMessage* m, braskCallbackType kind, braskResultCode last) {
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  if (lookup(l, &m->sBraskAddress, m->u32MsgId, kind, &pf, &par, &fcid) != 0) return -1;
  // The lookup has just restarted the countdown of a persistent series, so the last response has
  // to free the entry itself. For a one-time entry this normally finds nothing, and the result is
  // ignored. Item code 0 matches requests registered without one.
  if (m->eBraskResult == last) remove(l, &m->sBraskAddress, m->u32MsgId, kind, 0);
  if (pf == nullptr) return 0;
  return deliver_message(pf, kind, m, m->eBraskResult, fcid, par);
}

// Only logs and returns -1. No entry is touched, so a request that ends up here stays pending
// until it times out.
int handle_error(const Link& l, const char* name, braskMessage* m) {
  // The short form cuts the mask to its low 32 bits: with only bit 32 set it prints 0x00000000,
  // where the long form prints 0x0000000100000000.
  if (l.errorMask64) {
    log_me("%s: msgid = %d, type = %d, method = %d, header = 0x%08x, param mask = 0x%016llx", name,
           static_cast<int>(m->u32MsgId), static_cast<int>(m->eMsgType), static_cast<int>(m->eBraskMethod),
           static_cast<unsigned>(m->eBraskHeaderMask), static_cast<unsigned long long>(m->sBraskParams.eBraskParamMask));
  } else {
    log_me("%s: msgid = %d, type = %d, method = %d, header = 0x%08x, param mask = 0x%08x", name,
           static_cast<int>(m->u32MsgId), static_cast<int>(m->eMsgType), static_cast<int>(m->eBraskMethod),
           static_cast<unsigned>(m->eBraskHeaderMask), static_cast<unsigned>(m->sBraskParams.eBraskParamMask));
  }
  return -1;
}

int handle_nak(Link& l, braskMessage* m) {
  // Indexed by the method's value, so the rows must stay in the order of braskMethod: method 1
  // gives the mode kind, method 8 the depth kind. The kind has to be the one the request was
  // registered with, or the lookup misses it.
  static constexpr braskCallbackType kKinds[26] = {
      braskCallbackTypeResult,         braskCallbackTypeMode,           braskCallbackTypeMode,
      braskCallbackTypeResult,         braskCallbackTypeResult,         braskCallbackTypeResult,
      braskCallbackTypeState,          braskCallbackTypeState,          braskCallbackTypeDepth,
      braskCallbackTypeDepth,          braskCallbackTypeResult,         braskCallbackTypeLeds,
      braskCallbackTypeLeds,           braskCallbackTypeResult,         braskCallbackTypeResult,
      braskCallbackTypeAccessoryPower, braskCallbackTypeAccessoryPower, braskCallbackTypeResult,
      braskCallbackTypeResult,         braskCallbackTypeResult,         braskCallbackTypeResult,
      braskCallbackTypeResult,         braskCallbackTypeDeviceInfo,     braskCallbackTypeSwUpdate,
      braskCallbackTypeDeviceInfo,     braskCallbackTypeDeviceInfo,
  };
  const int method = m->eBraskMethod;
  const braskCallbackType kind = method >= 0 && method < 26 ? kKinds[method] : braskCallbackTypeUnknown;
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  // The lookup comes first on purpose of its effect: even for a software update, which gets no
  // callback here, a one-time entry is freed and a persistent one has its countdown restarted. A
  // refusal that matches no request returns 0, not -1.
  if (lookup(l, &m->sBraskAddress, m->u32MsgId, kind, &pf, &par, &fcid) != 0 || pf == nullptr ||
      kind == braskCallbackTypeUnknown || kind == braskCallbackTypeSwUpdate) {
    return 0;
  }
  return deliver_message(pf, kind, m, m->eBraskResult, fcid, par);
}

// A peer asks for the unit's description: the one record, marked the last.
int answer_device_info(Link& l, braskMessage* command) {
  braskDeviceInfo& d = l.DeviceInfo;
  // The outcome of the transmit is not passed on; the command counts as handled either way.
  device_info_rsp(l, &command->sBraskAddress, command->u32MsgId, braskResultNoMoreDevices, &d.tBdMacAddress,
                  d.ePeerType, d.cDeviceName, d.cSerialNumber, d.nSoftwareVersion, d.nBattery, d.bConnected,
                  d.eDesignation);
  return 0;
}

// A peer's challenge: answered with the value deciphered by the named key.
int answer_challenge(Link& l, braskMessage* command) {
  const U64 challenge = command->sBraskParams.u64AuthData;
  // Converts one 64-bit value and returns a block that this function owns: it is copied into the
  // answer and then freed. On null no answer is sent, so the peer is left to its own time-out.
  U64* plain = U_AUTHENTICATION_ullConvertToPlaintext(command->sBraskParams.nKey, 1, &challenge);
  if (plain == nullptr) {
    log_me("%s: challenge with key %d not answered", l.logName, static_cast<int>(command->sBraskParams.nKey));
    return -1;
  }
  braskMessage out;
  start_response(l, &out, command, braskMethodAuthChallenge, braskResultSuccess);
  // Must follow start_response, which sets the peer type to the unit's own.
  out.eBraskPeerType = braskPeerTypeClassic;  // the answer names no peer kind
  out.sBraskParams.eBraskParamMask = braskParamMaskData;
  out.sBraskParams.u64AuthData = *plain;
  H_MEMORY_vFree(plain);
  return transmit(l, &out);
}

// ---- Senders ----

void start_command(Link& l, braskMessage& m, braskAddress* dest, braskMethod method, braskParamMask mask) {
  // `dest` must not be null, which the senders check first. Only the header and the mask are
  // written, so `m` must arrive zeroed.
  m.sBraskAddress = *dest;
  m.eBraskPeerType = braskPeerTypeBrask;
  m.eBraskHeaderMask = braskHeaderMaskCmd;
  m.u32ApiVer = l.apiVer;
  // The id is used up here, even if the message is never transmitted: the first command gets 1001,
  // the next 1002.
  m.u32MsgId = l.u32NextMsgId++;
  m.eMsgType = braskMsgCmd;
  m.eBraskMethod = method;
  m.sBraskParams.eBraskParamMask = mask;
}

int finish_command(Link& l, braskMessage& m, braskCallbackType kind, void* pf, void* par, FOURCHARID fcid,
                   BOOLEAN oneTime) {
  m.pfCallback = pf;
  m.pParam = par;
  // Registered before transmitting, so an answer that arrives while the transmit callback is still
  // running finds its entry. If transmitting fails the entry stays, and the caller can get -1 now
  // and a time-out callback later.
  add(l, &m.sBraskAddress, m.u32MsgId, m.eBraskMethod, kind, pf, par, fcid, oneTime);
  return transmit(l, &m);
}

int send_simple(Link& l, braskAddress* dest, braskMethod method, braskCallbackType kind, void* pf, void* par,
                BOOLEAN oneTime) {
  if (dest == nullptr) return -1;
  braskMessage m{};
  start_command(l, m, dest, method, braskParamMaskNone);
  // Registered with item code 0, which is also what respond_series passes when it removes an
  // entry.
  return finish_command(l, m, kind, pf, par, 0, oneTime);
}

int send_subscribe(Link& l, braskAddress* dest, braskMethod method, braskCallbackType kind, BOOLEAN enable, void* pf,
                   void* par, FOURCHARID fcid, braskParamMask extra) {
  if (dest == nullptr) return -1;
  braskMessage m{};
  start_command(l, m, dest, method, braskParamMaskEnable | extra);
  m.sBraskParams.bEnable = enable;
  m.sBraskParams.fcid = fcid;
  if (!enable) {
    // Each pass frees one entry, whatever its id: with three subscriptions the fourth call returns
    // -1 and ends the loop. The method is not compared, so a pending one-time request of the same
    // kind and item goes too. This must run before finish_command, or it would remove the entry of
    // this very command.
    while (remove(l, dest, 0, kind, fcid) == 0) {
    }
  }
  // A subscription still starts with a countdown, so one that is never answered times out. The
  // one-time entry of a disabling command lasts just until its answer.
  return finish_command(l, m, kind, pf, par, fcid, enable ? kPersistent : kOneTime);
}

}  // namespace anchor_layer

// The anchor protocol's pending requests (version 2): the 64-entry callback
// registry with its time-out tick, the transmit callback, the unit's own
// device description, and the handlers of every method and message type.
#include <cstdio>
#include <cstring>

#include "accessory/u_authentication.h"
#include "accessory/u_bluetooth_anchor.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

namespace {

braskCallbackEntry s_braskCallbackTable[BRASK_CALLBACK_ENTRIES];
braskControlMsgCallback s_pfBraskControlMsgCallback = nullptr;
void* s_pvBraskControlMsgParam = nullptr;

constexpr braskDeviceInfo kFirstDeviceInfo = {BD_ADDR_t{}, braskPeerTypeDruve, "", "", 0, 0, TRUE,
                                              braskDesignationPeripheral};
braskDeviceInfo s_DeviceInfo = kFirstDeviceInfo;

bool is_free(const braskCallbackEntry& e) { return braskAddressIsZero(e.sBraskAddress); }

void release(braskCallbackEntry& e) { e.sBraskAddress = braskAddress{}; }

// Calls a callback of the given kind with the values of `p`; `mac` and
// `data` are the pointers handed on (null after a time-out).
int deliver(void* pf, braskCallbackType kind, braskAddress* src, U32 id, braskMsgType type, braskMethod method,
            braskResultCode result, braskParams* p, BD_ADDR_t* mac, U8* data, FOURCHARID fcid, void* par) {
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
      return reinterpret_cast<braskReadLogCallback>(pf)(src, id, type, method, result, mac, data, p->nTransferSize,
                                                        par);
    case braskCallbackTypeFcid:
      return reinterpret_cast<braskFcidCallback>(pf)(src, id, type, method, result, fcid,
                                                     static_cast<U32>(p->nValue), par);
    default:
      return -1;
  }
}

// The values a timed-out request is called back with.
braskParams timeout_values() {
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

// A response or notification: the entry of its address, id and kind gets
// the message's values.
int respond(braskMessage* m, braskCallbackType kind, bool notify) {
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  if (U_BLUETOOTH_ANCHOR_nLookupCallback(&m->sBraskAddress, m->u32MsgId, kind, &pf, &par, &fcid) != 0) return -1;
  if (pf == nullptr) return 0;
  braskParams* p = &m->sBraskParams;
  return deliver(pf, kind, &m->sBraskAddress, m->u32MsgId, m->eMsgType, m->eBraskMethod,
                 notify ? braskResultSuccess : m->eBraskResult, p, &p->tBdMacAddress, p->pu8TransferData, fcid, par);
}

// A response that may be one of a series: `last` ends the request before
// the callback is called.
int respond_series(braskMessage* m, braskCallbackType kind, braskResultCode last) {
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  if (U_BLUETOOTH_ANCHOR_nLookupCallback(&m->sBraskAddress, m->u32MsgId, kind, &pf, &par, &fcid) != 0) return -1;
  if (m->eBraskResult == last) U_BLUETOOTH_ANCHOR_nRemoveCallback(&m->sBraskAddress, m->u32MsgId, kind, 0);
  if (pf == nullptr) return 0;
  braskParams* p = &m->sBraskParams;
  return deliver(pf, kind, &m->sBraskAddress, m->u32MsgId, m->eMsgType, m->eBraskMethod, m->eBraskResult, p,
                 &p->tBdMacAddress, p->pu8TransferData, fcid, par);
}

int transmit(braskMessage* m) {
  if (s_pfBraskControlMsgCallback == nullptr) return -1;
  return s_pfBraskControlMsgCallback(m, s_pvBraskControlMsgParam);
}

// The response header every answer of the unit carries.
void start_response(braskMessage* out, const braskMessage* command, braskMethod method, braskResultCode result) {
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(out);
  out->sBraskAddress = command->sBraskAddress;
  out->eBraskPeerType = braskPeerTypeBrask;
  out->eBraskHeaderMask = braskHeaderMaskRsp;
  out->u32ApiVer = 2;
  out->u32MsgId = command->u32MsgId;
  out->eMsgType = braskMsgRsp;
  out->eBraskMethod = method;
  out->eBraskResult = result;
}

void copy_text(char* out, const char* text, size_t chars) {
  size_t n = 0;
  if (text != nullptr) {
    while (n < chars && text[n] != '\0') ++n;
    std::memcpy(out, text, n);
  }
  out[n] = '\0';
}

}  // namespace

// ---- Registry ----

int U_BLUETOOTH_ANCHOR_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                    braskCallbackType eCallbackType, void* pfCallback, void* pParam, FOURCHARID fcid,
                                    BOOLEAN bOneTimeCallback) {
  // The zero address marks a free slot: a request to it could never be found.
  if (pBraskAddress == nullptr || braskAddressIsZero(*pBraskAddress)) {
    log_me("anchor: a request without an address is not registered");
    return -1;
  }
  braskCallbackEntry* free_entry = nullptr;
  for (braskCallbackEntry& e : s_braskCallbackTable) {
    if (is_free(e)) {
      if (free_entry == nullptr) free_entry = &e;
      continue;
    }
    if (braskAddressEqual(e.sBraskAddress, *pBraskAddress) && e.u32MsgId == u32MsgId &&
        e.eBraskMethod == eBraskMethod && e.eCallbackType == eCallbackType) {
      e.pfCallback = pfCallback;
      e.pParam = pParam;
      e.bOneTimeCallback = bOneTimeCallback;
      e.fcid = fcid;
      e.u32TimeoutTicks = BRASK_TIMEOUT_TICKS;
      return 0;
    }
  }
  if (free_entry == nullptr) return -1;
  *free_entry = braskCallbackEntry{*pBraskAddress, u32MsgId, eBraskMethod, eCallbackType, pfCallback, pParam,
                                   bOneTimeCallback, BRASK_TIMEOUT_TICKS, fcid};
  return 0;
}

int U_BLUETOOTH_ANCHOR_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                       void** ppfCallback, void** ppParam, FOURCHARID* pfcid) {
  if (pBraskAddress == nullptr) return -1;
  for (braskCallbackEntry& e : s_braskCallbackTable) {
    if (is_free(e) || !braskAddressEqual(e.sBraskAddress, *pBraskAddress) || e.u32MsgId != u32MsgId ||
        e.eCallbackType != eCallbackType) {
      continue;
    }
    if (ppfCallback != nullptr) *ppfCallback = e.pfCallback;
    if (ppParam != nullptr) *ppParam = e.pParam;
    if (pfcid != nullptr) *pfcid = e.fcid;
    if (!e.bOneTimeCallback) {
      const bool series = eCallbackType == braskCallbackTypeDeviceInfo || eCallbackType == braskCallbackTypeSwUpdate ||
                          eCallbackType == braskCallbackTypeReadLog;
      e.u32TimeoutTicks = series ? BRASK_TIMEOUT_TICKS : 0;
    } else {
      U_BLUETOOTH_ANCHOR_nRemoveCallback(pBraskAddress, u32MsgId, eCallbackType, e.fcid);
    }
    return 0;
  }
  return -1;
}

int U_BLUETOOTH_ANCHOR_nRemoveCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                       FOURCHARID fcid) {
  if (pBraskAddress == nullptr) return -1;
  for (braskCallbackEntry& e : s_braskCallbackTable) {
    if (is_free(e) || !braskAddressEqual(e.sBraskAddress, *pBraskAddress)) continue;
    if ((u32MsgId == 0 || e.u32MsgId == u32MsgId) && e.eCallbackType == eCallbackType && e.fcid == fcid) {
      release(e);
      return 0;
    }
  }
  return -1;
}

int U_BLUETOOTH_ANCHOR_nClearAllCallbacks(braskAddress* pBraskAddress) {
  if (pBraskAddress == nullptr) return 0;
  for (braskCallbackEntry& e : s_braskCallbackTable) {
    if (!is_free(e) && braskAddressEqual(e.sBraskAddress, *pBraskAddress)) release(e);
  }
  return 0;
}

void U_BLUETOOTH_ANCHOR_vTimerTick(void) {
  for (braskCallbackEntry& e : s_braskCallbackTable) {
    if (is_free(e) || e.u32TimeoutTicks == 0) continue;
    if (--e.u32TimeoutTicks > 0) continue;
    // The callback may use the registry: work from a copy.
    braskCallbackEntry copy = e;
    if (copy.pfCallback != nullptr && copy.eCallbackType >= braskCallbackTypeResult &&
        copy.eCallbackType <= braskCallbackTypeFcid) {
      braskParams values = timeout_values();
      deliver(copy.pfCallback, copy.eCallbackType, &copy.sBraskAddress, copy.u32MsgId, braskMsgRsp,
              copy.eBraskMethod, braskResultTimeout, &values, nullptr, nullptr, copy.fcid, copy.pParam);
    }
    // Freed with or without a callback, so an unanswered request never holds its slot for good.
    U_BLUETOOTH_ANCHOR_nRemoveCallback(&copy.sBraskAddress, copy.u32MsgId, copy.eCallbackType, copy.fcid);
  }
}

int U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(braskControlMsgCallback pfCallback, void* pParam) {
  s_pfBraskControlMsgCallback = pfCallback;
  s_pvBraskControlMsgParam = pParam;
  return 0;
}

int U_BLUETOOTH_ANCHOR_nTransmit(braskMessage* pBraskMsg) { return transmit(pBraskMsg); }

int U_BLUETOOTH_ANCHOR_nSetDeviceInfo(BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pcDeviceName,
                                      const char* pcSerialNumber, int nSoftwareVersionX1000) {
  s_DeviceInfo.tBdMacAddress = pBdMacAddress != nullptr ? *pBdMacAddress : BD_ADDR_t{};
  s_DeviceInfo.ePeerType = ePeerType;
  copy_text(s_DeviceInfo.cDeviceName, pcDeviceName, BRASK_DEVICE_NAME_CHARS);
  copy_text(s_DeviceInfo.cSerialNumber, pcSerialNumber, BRASK_SERIAL_NUMBER_CHARS);
  s_DeviceInfo.nSoftwareVersion = nSoftwareVersionX1000;
  s_DeviceInfo.nBattery = 0;
  s_DeviceInfo.bConnected = TRUE;
  s_DeviceInfo.eDesignation = braskDesignationPeripheral;
  return 0;
}

int U_BLUETOOTH_ANCHOR_nGetDeviceInfoRsp(braskAddress* pDestAddress, U32 u32MsgId, braskResultCode eResult,
                                         BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pDeviceName,
                                         const char* pSerialNumber, int nSoftwareVersion, int nBattery,
                                         BOOLEAN bConnected, braskDesignationType eDesignation) {
  braskMessage command{};
  if (pDestAddress != nullptr) command.sBraskAddress = *pDestAddress;
  command.u32MsgId = u32MsgId;
  braskMessage out;
  start_response(&out, &command, braskMethodGetDeviceInfo, eResult);
  braskParams& p = out.sBraskParams;
  p.eBraskParamMask = braskParamMaskDesignation | braskParamMaskMacAddress | braskParamMaskPeerType |
                      braskParamMaskDeviceName | braskParamMaskVersion | braskParamMaskConnected |
                      braskParamMaskBattery | braskParamMaskSerialNumber;
  if (pBdMacAddress != nullptr) p.tBdMacAddress = *pBdMacAddress;
  p.ePeerType = ePeerType;
  copy_text(p.cDeviceName, pDeviceName, BRASK_DEVICE_NAME_CHARS);
  copy_text(p.cSerialNumber, pSerialNumber, BRASK_SERIAL_NUMBER_CHARS);
  p.nVersion = nSoftwareVersion;
  p.nBattery = nBattery;
  p.bConnected = bConnected;
  p.eDesignation = eDesignation;
  return transmit(&out);
}

const braskCallbackEntry* U_BLUETOOTH_ANCHOR_pEntryForTests(int i) {
  return i >= 0 && i < BRASK_CALLBACK_ENTRIES ? &s_braskCallbackTable[i] : nullptr;
}

void U_BLUETOOTH_ANCHOR_vResetForTests(void) {
  for (braskCallbackEntry& e : s_braskCallbackTable) e = braskCallbackEntry{};
  s_pfBraskControlMsgCallback = nullptr;
  s_pvBraskControlMsgParam = nullptr;
  s_DeviceInfo = kFirstDeviceInfo;
}

// ---- Handlers ----

int U_BLUETOOTH_ANCHOR_nHandleError(braskMessage* pBraskMsg) {
  log_me("%s: msgid = %d, type = %d, method = %d, header = 0x%08x, param mask = 0x%016llx",
         "U_BLUETOOTH_ANCHOR_nHandleError", static_cast<int>(pBraskMsg->u32MsgId),
         static_cast<int>(pBraskMsg->eMsgType), static_cast<int>(pBraskMsg->eBraskMethod),
         static_cast<unsigned>(pBraskMsg->eBraskHeaderMask),
         static_cast<unsigned long long>(pBraskMsg->sBraskParams.eBraskParamMask));
  return -1;
}

int U_BLUETOOTH_ANCHOR_nHandleNak(braskMessage* pBraskMsg) {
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
  const int method = pBraskMsg->eBraskMethod;
  const braskCallbackType kind = method >= 0 && method < 26 ? kKinds[method] : braskCallbackTypeUnknown;
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  if (U_BLUETOOTH_ANCHOR_nLookupCallback(&pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, kind, &pf, &par, &fcid) !=
          0 ||
      pf == nullptr || kind == braskCallbackTypeUnknown || kind == braskCallbackTypeSwUpdate) {
    return 0;
  }
  braskParams* p = &pBraskMsg->sBraskParams;
  return deliver(pf, kind, &pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, pBraskMsg->eMsgType,
                 pBraskMsg->eBraskMethod, pBraskMsg->eBraskResult, p, &p->tBdMacAddress, p->pu8TransferData, fcid, par);
}

// Commands from a peer: only "getDeviceInfo" and "authChallenge" are served.
#define BRASK_REFUSED_COMMAND(name) \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Cmd(braskMessage*) { return -1; }
#define BRASK_RESPONSE(name, kind) \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Rsp(braskMessage* pBraskMsg) { return respond(pBraskMsg, kind, false); }
#define BRASK_NOTIFICATION(name, kind) \
  int U_BLUETOOTH_ANCHOR_nHandle##name##Notify(braskMessage* pBraskMsg) { return respond(pBraskMsg, kind, true); }
// A method whose commands are refused and whose responses go to `kind`.
#define BRASK_METHOD(name, kind) BRASK_REFUSED_COMMAND(name) BRASK_RESPONSE(name, kind)
// The same with notifications.
#define BRASK_NOTIFY_METHOD(name, kind) BRASK_METHOD(name, kind) BRASK_NOTIFICATION(name, kind)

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
  return respond_series(pBraskMsg, braskCallbackTypeDeviceInfo, braskResultNoMoreDevices);
}

// An update's progress reports end with UpdateComplete.
int U_BLUETOOTH_ANCHOR_nHandleStartSwUpdateRsp(braskMessage* pBraskMsg) {
  return respond_series(pBraskMsg, braskCallbackTypeSwUpdate, braskResultUpdateComplete);
}

// Every Success is one piece of the log; any other result ends the read.
int U_BLUETOOTH_ANCHOR_nHandleReadLogRsp(braskMessage* pBraskMsg) {
  void* pf = nullptr;
  void* par = nullptr;
  FOURCHARID fcid = 0;
  if (U_BLUETOOTH_ANCHOR_nLookupCallback(&pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, braskCallbackTypeReadLog, &pf,
                                         &par, &fcid) != 0) {
    return -1;
  }
  int result = 0;
  if (pf != nullptr) {
    braskParams* p = &pBraskMsg->sBraskParams;
    result = deliver(pf, braskCallbackTypeReadLog, &pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId,
                     pBraskMsg->eMsgType, pBraskMsg->eBraskMethod, pBraskMsg->eBraskResult, p, &p->tBdMacAddress,
                     p->pu8TransferData, fcid, par);
  }
  if (pBraskMsg->eBraskResult != braskResultSuccess) {
    U_BLUETOOTH_ANCHOR_nRemoveCallback(&pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, braskCallbackTypeReadLog, 0);
  }
  return result;
}

// A peer asks for the unit's description: the one record, marked the last.
int U_BLUETOOTH_ANCHOR_nHandleGetDeviceInfoCmd(braskMessage* pBraskMsg) {
  U_BLUETOOTH_ANCHOR_nGetDeviceInfoRsp(&pBraskMsg->sBraskAddress, pBraskMsg->u32MsgId, braskResultNoMoreDevices,
                                       &s_DeviceInfo.tBdMacAddress, s_DeviceInfo.ePeerType, s_DeviceInfo.cDeviceName,
                                       s_DeviceInfo.cSerialNumber, s_DeviceInfo.nSoftwareVersion,
                                       s_DeviceInfo.nBattery, s_DeviceInfo.bConnected, s_DeviceInfo.eDesignation);
  return 0;
}

// A peer's challenge: answered with the value deciphered by the named key.
int U_BLUETOOTH_ANCHOR_nHandleAuthChallengeCmd(braskMessage* pBraskMsg) {
  const U64 challenge = pBraskMsg->sBraskParams.u64AuthData;
  U64* plain = U_AUTHENTICATION_ullConvertToPlaintext(pBraskMsg->sBraskParams.nKey, 1, &challenge);
  if (plain == nullptr) {
    log_me("anchor: challenge with key %d not answered", static_cast<int>(pBraskMsg->sBraskParams.nKey));
    return -1;
  }
  braskMessage out;
  start_response(&out, pBraskMsg, braskMethodAuthChallenge, braskResultSuccess);
  out.eBraskPeerType = braskPeerTypeClassic;  // the answer names no peer kind
  out.sBraskParams.eBraskParamMask = braskParamMaskData;
  out.sBraskParams.u64AuthData = *plain;
  H_MEMORY_vFree(plain);
  return transmit(&out);
}

// The anchor protocol's receive path, version 1: the input is the received
// byte stream. Its first complete object is framed, parsed and, when valid,
// executed against a registry holding a request of every callback kind for
// the source address (ids 1 to 9, recording callbacks that check what they
// are handed). A parsed message is composed and the text parsed again: it
// must come back with the same header and parameters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "accessory/u_bluetooth_brask.h"
#include "fuzz_env.h"

namespace {

braskAddress s_src = {BD_ADDR_t{1, 2, 3, 4, 5, 6}, 1};

void check_head(braskAddress* src, braskResultCode result) {
  FUZZ_CHECK(src != nullptr);
  // Version 1 knows no result above Timeout.
  FUZZ_CHECK(result >= braskResultUnknown && result <= braskResultTimeout);
}

#define HEAD braskAddress *src, U32, braskMsgType, braskMethod, braskResultCode r
template <typename... Values>
int on_values(HEAD, Values..., void*) {
  check_head(src, r);
  return 0;
}
int on_mode(HEAD, braskModeType mode, void*) {
  check_head(src, r);
  FUZZ_CHECK(mode >= braskModeUnknown && mode <= braskModeSoftBottom);
  return 0;
}
int on_info(HEAD, BD_ADDR_t* mac, braskPeerType peer, char* name, char* serial, S32, S32, BOOLEAN, braskDesignationType,
            void*) {
  check_head(src, r);
  FUZZ_CHECK(peer != braskPeerTypeMolven);
  FUZZ_CHECK(std::strlen(name) <= 32 && std::strlen(serial) <= 16);
  FUZZ_CHECK(mac != nullptr);
  return 0;
}
#undef HEAD

void* callback_of(int kind) {
  switch (kind) {
    case braskCallbackTypeResult:
      return anchor_layer::fn(on_values<>);
    case braskCallbackTypeMode:
      return anchor_layer::fn(on_mode);
    case braskCallbackTypeState:
      return anchor_layer::fn(on_values<braskStateType, braskStateType>);
    case braskCallbackTypeDepth:
      return anchor_layer::fn(on_values<S32, S32>);
    case braskCallbackTypeLeds:
      return anchor_layer::fn(on_values<braskLedType, braskIntensityType, braskIntensityType>);
    case braskCallbackTypeAccessoryPower:
      return anchor_layer::fn(on_values<braskPowerType, braskPowerType>);
    case braskCallbackTypeDeviceInfo:
      return anchor_layer::fn(on_info);
    case braskCallbackTypeAuthentication:
      return anchor_layer::fn(on_values<U64>);
    default:
      return anchor_layer::fn(on_values<S32>);
  }
}

// The unit's own answers are composed and read back like everything else.
int transmit(braskMessage* m, void*) {
  static U8 buffer[4096];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buffer, sizeof buffer - 1);
  FUZZ_CHECK(n > 0);
  buffer[n] = 0;
  FUZZ_CHECK(m->u32ApiVer == 1);
  braskMessage back{};
  FUZZ_CHECK(U_BLUETOOTH_BRASK_nParseBraskMessage(&m->sBraskAddress, buffer, n, &back) == 0);
  return 0;
}

bool has_backslash(const char* text) { return std::strchr(text, '\\') != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  // The composer's temporary file lives under a root of the run's own.
  fuzz_env::use_temp_root({"/tmp", "/tmp/torvex"}, {"/tmp/torvex/bt_brask_JSON_file.txt"});
  // The composer's length lines would drown the run's output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(transmit, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  int start = 0;
  int length = 0;
  if (!U_BLUETOOTH_BRASK_bCompleteBraskMessage(data, static_cast<int>(size), &start, &length)) {
    FUZZ_CHECK(length == 0);
    return 0;
  }
  FUZZ_CHECK(start >= 0 && length >= 2 && static_cast<size_t>(start + length) <= size);
  std::vector<U8> object(data + start, data + start + length);
  object.push_back(0);

  // A registry with a request of every kind, one-time and persistent alike.
  U_BLUETOOTH_BRASK_nClearAllCallbacks(&s_src);
  for (int kind = braskCallbackTypeResult; kind <= braskCallbackTypeAuthentication; ++kind) {
    U_BLUETOOTH_BRASK_nAddCallback(&s_src, static_cast<U32>(kind + 1), braskMethodSetBraskMode,
                                   static_cast<braskCallbackType>(kind), callback_of(kind), nullptr,
                                   static_cast<BOOLEAN>(kind & 1));
  }

  braskMessage m{};
  if (U_BLUETOOTH_BRASK_nParseBraskMessage(&s_src, object.data(), length, &m) != 0) return 0;
  FUZZ_CHECK(m.u32ApiVer == 1);
  FUZZ_CHECK(m.eBraskMethod >= 0 && m.eBraskMethod < u_bluetooth_brask::kMethods);
  FUZZ_CHECK((m.sBraskParams.eBraskParamMask & ~u_bluetooth_brask::kParamBits) == 0);
  U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m);
  U_BLUETOOTH_BRASK_vTimerTick();
  static U8 buffer[4096];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buffer, sizeof buffer - 1);
  FUZZ_CHECK(n > 0);
  buffer[n] = 0;
  braskMessage again{};
  const int reparsed = U_BLUETOOTH_BRASK_nParseBraskMessage(&s_src, buffer, n, &again);
  // Escapes stay as written when read, so a text with a backslash grows
  // when written again and may no longer fit its field.
  if (!has_backslash(m.sBraskParams.cDeviceName) && !has_backslash(m.sBraskParams.cSerialNumber)) {
    FUZZ_CHECK(reparsed == 0);
    FUZZ_CHECK(again.eBraskHeaderMask == m.eBraskHeaderMask && again.u32MsgId == m.u32MsgId);
    FUZZ_CHECK(again.eBraskMethod == m.eBraskMethod && again.eMsgType == m.eMsgType);
    if (m.eMsgType != braskMsgNak) FUZZ_CHECK(again.sBraskParams.eBraskParamMask == m.sBraskParams.eBraskParamMask);
  }
  return 0;
}

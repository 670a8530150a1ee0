// The anchor protocol's receive path: the input is the received byte
// stream. Its first complete object is framed, parsed and, when valid,
// executed against a registry holding a request of every callback kind for
// the source address (ids 1 to 21, recording callbacks that check what they
// are handed). A parsed message is composed and the text parsed again: it
// must come back with the same header and parameters.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "accessory/u_bluetooth_anchor.h"
#include "fuzz_env.h"
#include "runtime/path_map.h"

namespace {

braskAddress s_src = {BD_ADDR_t{1, 2, 3, 4, 5, 6}, 1};
int s_calls = 0;

void check_head(braskAddress* src, braskResultCode result) {
  FUZZ_CHECK(src != nullptr);
  FUZZ_CHECK(result >= braskResultUnknown && result < braskResultCount);
  ++s_calls;
}

#define HEAD braskAddress *src, U32, braskMsgType, braskMethod, braskResultCode r
// A callback of exactly the kind's type, whatever its values.
template <typename... Values>
int on_values(HEAD, Values..., void*) {
  check_head(src, r);
  return 0;
}
int on_info(HEAD, BD_ADDR_t* mac, braskPeerType, char* name, char* serial, S32, S32, BOOLEAN, braskDesignationType,
            void*) {
  check_head(src, r);
  FUZZ_CHECK(std::strlen(name) <= 32 && std::strlen(serial) <= 16);
  if (mac != nullptr) s_calls += mac->BD_ADDR0 & 1;
  return 0;
}
int on_log(HEAD, BD_ADDR_t*, U8* data, S32 n, void*) {
  check_head(src, r);
  FUZZ_CHECK(n >= 0 && n <= 768);
  FUZZ_CHECK(n == 0 || data != nullptr);
  U32 sum = 0;
  for (S32 i = 0; i < n; ++i) sum += data[i];
  return static_cast<int>(sum & 1);
}
#undef HEAD

void* as_pointer(auto f) { return reinterpret_cast<void*>(f); }

void* callback_of(int kind) {
  switch (kind) {
    case braskCallbackTypeResult: return as_pointer(on_values<>);
    case braskCallbackTypeMode: return as_pointer(on_values<braskModeType>);
    case braskCallbackTypeState: return as_pointer(on_values<braskStateType, braskStateType>);
    case braskCallbackTypeDepth: return as_pointer(on_values<S32, S32>);
    case braskCallbackTypeLeds: return as_pointer(on_values<braskLedType, braskIntensityType, braskIntensityType>);
    case braskCallbackTypeAccessoryPower: return as_pointer(on_values<braskPowerType, braskPowerType>);
    case braskCallbackTypeDeviceInfo: return as_pointer(on_info);
    case braskCallbackTypeAuthentication: return as_pointer(on_values<U64>);
    case braskCallbackTypeSpeed: return as_pointer(on_values<braskSpeedType>);
    case braskCallbackTypeActiveAnchoring: return as_pointer(on_values<braskActiveAnchoringType>);
    case braskCallbackTypeReadLog: return as_pointer(on_log);
    case braskCallbackTypeFcid: return as_pointer(on_values<FOURCHARID, U32>);
    default: return as_pointer(on_values<S32>);
  }
}

// The unit's own answers are composed and read back like everything else.
int transmit(braskMessage* m, void*) {
  static U8 buffer[8192];
  const int n = U_BLUETOOTH_ANCHOR_nComposeBraskMessage(m, buffer, sizeof buffer - 1);
  FUZZ_CHECK(n > 0);
  buffer[n] = 0;
  braskMessage back;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&back);
  FUZZ_CHECK(U_BLUETOOTH_ANCHOR_nParseBraskMessage(&m->sBraskAddress, buffer, n, &back) == 0);
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&back);
  return 0;
}

bool has_backslash(const char* text) { return std::strchr(text, '\\') != nullptr; }

std::string s_folder;

// The run's root goes with the run.
void remove_root() {
  std::remove(path_map::map(BRASK_JSON_FILE).c_str());
  rmdir(path_map::map("/tmp/torvex").c_str());
  rmdir(path_map::map("/tmp").c_str());
  rmdir(s_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  // The composer's temporary file lives under a root of the run's own.
  s_folder = fuzz_env::make_temp_folder("anchor_fuzz_");
  setenv("TORVEX_ROOT", s_folder.c_str(), 1);
  path_map::reset_for_tests();
  const std::string tmp = path_map::map("/tmp");
  const std::string torvex = path_map::map("/tmp/torvex");
  mkdir(tmp.c_str(), 0755);
  mkdir(torvex.c_str(), 0755);
  std::atexit(remove_root);
  U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(transmit, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  int start = 0;
  int length = 0;
  if (!U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(data, static_cast<int>(size), &start, &length)) {
    FUZZ_CHECK(length == 0 && start >= 0 && (size == 0 || static_cast<size_t>(start) <= size));
    return 0;
  }
  FUZZ_CHECK(start >= 0 && length >= 2 && static_cast<size_t>(start + length) <= size);
  FUZZ_CHECK(data[start] == '{' && data[start + length - 1] == '}');
  std::vector<U8> object(data + start, data + start + length);
  object.push_back(0);

  // A registry with a request of every kind, one-time and persistent alike.
  U_BLUETOOTH_ANCHOR_nClearAllCallbacks(&s_src);
  for (int kind = braskCallbackTypeResult; kind <= braskCallbackTypeFcid; ++kind) {
    U_BLUETOOTH_ANCHOR_nAddCallback(&s_src, static_cast<U32>(kind + 1), braskMethodSetBraskMode,
                                    static_cast<braskCallbackType>(kind), callback_of(kind), nullptr,
                                    FOURCC("SATL"), static_cast<BOOLEAN>(kind & 1));
  }

  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  const int parsed = U_BLUETOOTH_ANCHOR_nParseBraskMessage(&s_src, object.data(), length, &m);
  if (parsed == 0) {
    U_BLUETOOTH_ANCHOR_nExecuteBraskMessage(&m);
    U_BLUETOOTH_ANCHOR_vTimerTick();
    static U8 buffer[8192];
    const int n = U_BLUETOOTH_ANCHOR_nComposeBraskMessage(&m, buffer, sizeof buffer - 1);
    FUZZ_CHECK(n > 0);
    buffer[n] = 0;
    braskMessage again;
    U_BLUETOOTH_ANCHOR_vInitBraskMessage(&again);
    const int reparsed = U_BLUETOOTH_ANCHOR_nParseBraskMessage(&s_src, buffer, n, &again);
    // Escapes stay as written when read, so a text with a backslash grows
    // when written again and may no longer fit its field.
    const braskParams& p = m.sBraskParams;
    const char fcid[5] = {static_cast<char>(p.fcid), static_cast<char>(p.fcid >> 8), static_cast<char>(p.fcid >> 16),
                          static_cast<char>(p.fcid >> 24), 0};
    const bool escaped = has_backslash(p.cDeviceName) || has_backslash(p.cSerialNumber) || has_backslash(fcid);
    if (!escaped) {
      FUZZ_CHECK(reparsed == 0);
      FUZZ_CHECK(again.eBraskHeaderMask == m.eBraskHeaderMask && again.u32MsgId == m.u32MsgId);
      FUZZ_CHECK(again.eBraskMethod == m.eBraskMethod && again.eMsgType == m.eMsgType);
      if (m.eMsgType != braskMsgNak) FUZZ_CHECK(again.sBraskParams.eBraskParamMask == p.eBraskParamMask);
      FUZZ_CHECK(again.sBraskParams.nTransferSize == p.nTransferSize);
    }
    U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&again);
  }
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);
  FUZZ_CHECK(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets() == 0);
  return 0;
}

// The downrigger control profile's receive path in Authorized: the input is
// cut into chunks (two length bytes before each), each handed over as a Data
// event, the events the profile raises handed back as its owner would, and a
// timer call between chunks. Every text sent must be one the JSON reader
// takes; the receive buffer never holds 4096 bytes or more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "accessory/u_bluetooth_json.h"
#include "accessory/u_json_decoder.h"
#include "accessory/u_zenlith_control_profile.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"

namespace {

const BD_ADDR_t kMaster = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
const BD_ADDR_t kHead = {0x0A, 0x00, 0x00, 0x00, 0x00, 0x30};

std::vector<ZenlithEvent> s_queue;

void on_event(ZenlithEvent e, ZenlithEventParams) { s_queue.push_back(e); }

void on_write(const char* text, S32 n) {
  FUZZ_CHECK(n > 0 && n < ZENLITH_BUFFER_BYTES);
  FUZZ_CHECK(std::strlen(text) == static_cast<size_t>(n));
  std::vector<char> copy(text, text + n + 1);
  JSON_decoder tree = new_JSON_decoder(copy.data());
  FUZZ_CHECK(tree != nullptr);
  JSON_decoder_done(tree);
}

void drain() {
  for (size_t i = 0; i < s_queue.size() && i < 256; ++i) U_ZENLITH_CONTROL_PROFILE_vHandleEvent(s_queue[i], ZenlithNoParams());
  s_queue.clear();
}

void event(ZenlithEvent e, ZenlithEventParams p = ZenlithNoParams()) {
  U_ZENLITH_CONTROL_PROFILE_vHandleEvent(e, p);
  drain();
}

void authorize() {
  U_BLUETOOTH_JSON_vReset();
  U_ZENLITH_CONTROL_PROFILE_vReset();
  s_queue.clear();
  U_ZENLITH_CONTROL_PROFILE_nInit(&kHead, "head", "H1", 1, on_event);
  U_ZENLITH_CONTROL_PROFILE_vSetLinkWriter(on_write);
  drain();
  event(ZenlithEventStartScan);
  ZenlithEventScanFoundParams found{kMaster};
  ZenlithEventParams p;
  p.pScanFoundParams = &found;
  event(ZenlithEventScanFound, p);
  event(ZenlithEventConnectToMaster);
  event(ZenlithEventConnected);
  event(ZenlithEventAuthorized);
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
  FUZZ_CHECK(U_ZENLITH_CONTROL_PROFILE_eGetControlState() == ZenlithControlStateAuthorized);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  authorize();
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t want = (static_cast<size_t>(data[at]) << 8 | data[at + 1]) % 4200;
    at += 2;
    const size_t n = want < size - at ? want : size - at;
    const std::vector<U8> chunk(data + at, data + at + n);
    at += n;
    ZenlithEventDataParams d{chunk.empty() ? nullptr : chunk.data(), static_cast<S32>(n)};
    ZenlithEventParams p;
    p.pDataParams = &d;
    event(ZenlithEventData, p);
    const S32 fill = U_ZENLITH_CONTROL_PROFILE_nRxBufferFill();
    FUZZ_CHECK(fill >= 0 && fill < ZENLITH_BUFFER_BYTES);
    const ZenlithControlState s = U_ZENLITH_CONTROL_PROFILE_eGetControlState();
    FUZZ_CHECK(s >= ZenlithControlStateAuthorized && s <= ZenlithControlStateSoftwareUpdateFailure);
    U_ZENLITH_CONTROL_PROFILE_vHandleTimer();
    drain();
  }
  U_ZENLITH_CONTROL_PROFILE_vReset();
  U_BLUETOOTH_JSON_vReset();
  return 0;
}

// The downrigger protocol's receive path: the input is the byte stream of
// the link, framed message by message, each parsed and (when it parsed)
// executed over a table that holds devices, a subscription and commands
// waiting for their answer; a timer tick follows every message. Everything
// sent goes through a transmit callback that composes it, and must be a
// text the JSON reader takes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "accessory/u_bluetooth_json.h"
#include "accessory/u_json_decoder.h"
#include "fuzz_env.h"

namespace {

const BD_ADDR_t kMaster = {0x01, 0x00, 0x00, 0x00, 0x00, 0x10};
const BD_ADDR_t kPhone = {0x06, 0x00, 0x00, 0x00, 0x00, 0x20};
const BD_ADDR_t kHead = {0x0A, 0x00, 0x00, 0x00, 0x00, 0x30};

// Runs on across inputs and is never set back, so only the difference between two readings means
// anything.
int s_sent = 0;

// Composes each outgoing message and reads it back. The length must stay below the buffer size, so
// 4095 is the largest that passes and leaves room for the closing zero; the strlen comparison also
// rules out a zero byte inside the text.
S32 transmit(jsonMessage* m, void*) {
  static U8 text[4096];
  const S32 n = U_BLUETOOTH_JSON_nComposeMessage(m, text, static_cast<S32>(sizeof text));
  FUZZ_CHECK(n > 0 && n < static_cast<S32>(sizeof text));
  FUZZ_CHECK(text[n] == 0 && std::strlen(reinterpret_cast<char*>(text)) == static_cast<size_t>(n));
  JSON_decoder tree = new_JSON_decoder(reinterpret_cast<char*>(text));
  FUZZ_CHECK(tree != nullptr);
  JSON_decoder_done(tree);
  ++s_sent;
  return 0;
}

S32 on_result(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode, void*) { return 0; }
S32 on_info(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode, const jsonDeviceInfo* d, void*) {
  // A result may come without device info, so null is accepted; a name that is present must end
  // within its own field.
  if (d != nullptr) FUZZ_CHECK(std::memchr(d->cName, 0, sizeof d->cName) != nullptr);
  return 0;
}
S32 on_items(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode, const jsonDbItemArray* a, void*) {
  if (a != nullptr) FUZZ_CHECK(a->nSize >= 0 && a->nSize <= JSON_DB_ITEMS);
  return 0;
}
S32 on_update(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode, S32, void*) { return 0; }

// Brings the tables to the same state before every input. The reset comes first, and the transmit
// callback is in place before the connect and the commands, so that what they send is composed and
// checked too.
void set_up() {
  U_BLUETOOTH_JSON_vReset();
  U_BLUETOOTH_JSON_nSetTxMessageCallback(transmit, nullptr);
  U_BLUETOOTH_JSON_nSetDeviceInfo(&kHead, jsonDeviceIdControlHead, "head", "H1", 1, TRUE, jsonDeviceIdControlHead,
                                  jsonDeviceIdControlHead);
  U_BLUETOOTH_JSON_vConnect(&kMaster);
  U_BLUETOOTH_JSON_nSetDeviceInfo(&kPhone, jsonDeviceIdPhone, "phone", "P1", 2, TRUE, jsonDeviceIdUnknown,
                                  jsonDeviceIdControlHead);
  // Commands waiting for their answer: ids 1001 to 1005.
  U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(&kMaster, TRUE, on_info, nullptr);
  U_BLUETOOTH_JSON_nNotifyDbItemsCommand(&kMaster, TRUE, on_items, nullptr);
  U_BLUETOOTH_JSON_nAutoUpCommand(&kMaster, jsonDeviceIdDownrigger1, on_result, nullptr);
  U_BLUETOOTH_JSON_nSoftwareUpdateCommand(&kMaster, 3, 4096, on_update, nullptr);
  U_BLUETOOTH_JSON_nSetDbItemCommand(&kMaster, jsonDeviceIdDownrigger2, FOURCC("SD1I"), 5, on_result, nullptr);
}

void check_tables() {
  for (const jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) {
    const int id = e.sDeviceInfo.eDeviceId;
    FUZZ_CHECK((id >= -1 && id <= 10) || id == jsonDeviceIdDeleted);
    FUZZ_CHECK(std::memchr(e.sDeviceInfo.cName, 0, sizeof e.sDeviceInfo.cName) != nullptr);
    FUZZ_CHECK(std::memchr(e.sDeviceInfo.cSerial, 0, sizeof e.sDeviceInfo.cSerial) != nullptr);
  }
  // The ticks left may never exceed the starting value; an unsigned count taken below zero would
  // wrap to a huge number and fail here.
  for (const jsonCallbackEntry& e : s_jsonMessageCallbackTable) FUZZ_CHECK(e.u32TimeoutTicks <= JSON_TIMEOUT_TICKS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up();
  std::vector<U8> stream(data, data + size);
  std::vector<char> text;
  int messages = 0;
  while (!stream.empty() && messages < 64) {
    // Both start at -1 so that a framing call that leaves either one unset fails the range check
    // below, which applies to incomplete messages as well.
    S32 start = -1;
    S32 length = -1;
    const BOOLEAN complete =
        U_BLUETOOTH_JSON_bCompleteMessage(stream.data(), static_cast<S32>(stream.size()), &start, &length);
    FUZZ_CHECK(start >= 0 && length >= 0 && static_cast<size_t>(start) + static_cast<size_t>(length) <= stream.size());
    // No more bytes will arrive for this input, so an unfinished message ends the run.
    if (!complete) break;
    FUZZ_CHECK(stream[static_cast<size_t>(start)] == '{' && stream[static_cast<size_t>(start + length - 1)] == '}');
    // The parser gets a copy closed by a zero instead of the bytes of the next message; the length
    // passed on leaves that zero out.
    text.assign(stream.begin() + start, stream.begin() + start + length);
    text.push_back('\0');
    // Messages come from the master, every fourth from the phone.
    const BD_ADDR_t& source = (messages % 4 == 3) ? kPhone : kMaster;
    jsonMessage m;
    // Read before the parse because a refused message is answered from within it: with 12 sent
    // before, the count must be exactly 13 afterwards.
    const int before = s_sent;
    if (U_BLUETOOTH_JSON_nParseMessage(&source, reinterpret_cast<const U8*>(text.data()), length, &m) == 0) {
      FUZZ_CHECK(m.sParams.sDbItemArray.nSize >= 0 && m.sParams.sDbItemArray.nSize <= JSON_DB_ITEMS);
      FUZZ_CHECK(std::memchr(m.sParams.cName, 0, sizeof m.sParams.cName) != nullptr);
      U_BLUETOOTH_JSON_nExecuteMessage(&m);
    } else {
      FUZZ_CHECK(s_sent == before + 1);  // the nak
    }
    U_BLUETOOTH_JSON_vTimerTick();
    check_tables();
    // Drops the message together with any bytes skipped ahead of it: a start of 3 and a length of
    // 20 remove 23 bytes.
    stream.erase(stream.begin(), stream.begin() + start + length);
    ++messages;
  }
  U_BLUETOOTH_JSON_vReset();
  return 0;
}

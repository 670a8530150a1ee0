// XMODEM receiving: the line's characters, with 0xFF 0x00 standing for the
// character 0xFF and 0xFF with any other byte for a time-out. The first byte
// picks the room of the buffer and whether blocks go to a callback.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_env.h"
#include "runtime/u_xmodem_rx.h"

namespace {

constexpr S32 kRooms[8] = {0, 1, 127, 128, 1024, 1151, 2048, 3200};

struct Sink {
  U32 blocks = 0;
  bool ended = false;
};

void on_block(U32 count, U8* data, void* param) {
  auto* sink = static_cast<Sink*>(param);
  if (count == 0) {
    sink->ended = true;
    return;
  }
  FUZZ_CHECK(count == 128 || count == 1024);
  FUZZ_CHECK(data != nullptr);
  ++sink->blocks;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  const U8 mode = in.byte();
  const bool callback = (mode & 0x08) != 0;
  // With a callback the buffer is one 1024-byte block that every block passes through.
  const S32 room = callback ? XMODEM_BLOCK_1K : kRooms[mode & 7];
  std::vector<U8> buffer(static_cast<size_t>(room));
  Sink sink;
  XMODEM_RX rx;
  U64 now = 0;
  XMODEM_RX_STEP step = U_XMODEM_RX_sStart(&rx, buffer.data(), room, callback ? on_block : nullptr, &sink, now);
  // Past the input the line stays silent: every wait times out until the end.
  for (int silent = 0; !step.bDone && silent < 400;) {
    FUZZ_CHECK(step.u8ReplyCount <= sizeof step.au8Reply);
    if (in.empty()) {
      now += step.u32WaitMs;
      step = U_XMODEM_RX_sTimeout(&rx, now);
      ++silent;
      continue;
    }
    U8 c = in.byte();
    if (c == 0xFF) {
      if (in.byte() != 0) {
        now += step.u32WaitMs;
        step = U_XMODEM_RX_sTimeout(&rx, now);
        continue;
      }
    }
    now += 1;
    step = U_XMODEM_RX_sChar(&rx, c, now);
  }
  FUZZ_CHECK(step.bDone);
  FUZZ_CHECK(step.bResult == FALSE || step.bResult == TRUE);
  if (!callback) FUZZ_CHECK(rx.u32Received <= static_cast<U32>(room));
  if (callback) FUZZ_CHECK(rx.u32Received == 0 || rx.u32Received == 128 || rx.u32Received == 1024);
  // A finished transfer stays finished.
  FUZZ_CHECK(U_XMODEM_RX_sChar(&rx, 0x02, now).bDone);
  return 0;
}

// XMODEM receiving through U_XMODEM_bReceive, the wrapper that serves the
// receiver's state machine over channel 0's queues: a peer thread of the
// harness puts the input into the receive queue and takes the answers from
// the transmit queue; once the input is all read, the line falls silent and
// the peer moves the virtual clock on until the transfer ends.
//
// Input: byte 0 as the xmodem target's (bits 0-2 the room of the buffer,
// bit 3 blocks to a callback), the rest is what the PC sends.
//
// The property: the wrapper ends as the state machine does over the same
// characters followed by silence (the same result and byte count, the same
// blocks to the callback), and with a callback calls it once more with
// count 0 at the end.
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "fuzz_env.h"
#include "runtime/u_xmodem.h"
#include "runtime/u_xmodem_rx.h"

namespace {

constexpr S32 kRooms[8] = {0, 1, 127, 128, 1024, 1151, 2048, 3200};

struct Sink {
  U32 blocks = 0;
  U32 ends = 0;
  U32 lastCount = 0;
};

void on_block(U32 count, U8* data, void* param) {
  auto* sink = static_cast<Sink*>(param);
  if (count == 0) {
    FUZZ_CHECK(data == nullptr);
    ++sink->ends;
    return;
  }
  FUZZ_CHECK(sink->ends == 0);
  ++sink->blocks;
  sink->lastCount = count;
}

// The peer's job: the bytes to send; `done` once the receiver returned.
std::atomic<const std::vector<U8>*> s_job{nullptr};
std::atomic<bool> s_done{false};
std::atomic<bool> s_idle{true};

void pause_real() {
  timespec ts{0, 200000};
  nanosleep(&ts, nullptr);
}

void peer() {
  for (;;) {
    const std::vector<U8>* job = s_job.load();
    if (job == nullptr) {
      U8 b = 0;
      while (L_QUEUE_Get(Q_TRANSMIT_UART0, &b) == 0) {
      }
      pause_real();
      continue;
    }
    s_idle.store(false);
    size_t next = 0;
    while (!s_done.load()) {
      U8 b = 0;
      while (L_QUEUE_Get(Q_TRANSMIT_UART0, &b) == 0) {
      }
      if (next < job->size()) {
        const U16 e = (*job)[next];
        if (L_QUEUE_Put(Q_RECEIVE_UART0, &e) == 0) {
          ++next;
          continue;
        }
      } else if (L_QUEUE_Inquire(Q_RECEIVE_UART0) == 0) {
        // All read: silence, in steps longer than any of the receiver's waits.
        pause_real();
        if (!s_done.load()) svc_clock::advance_ms(10000);
      }
      pause_real();
    }
    s_job.store(nullptr);
    s_idle.store(true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  std::thread(peer).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const U8 mode = data[0];
  const bool callback = (mode & 0x08) != 0;
  const S32 room = callback ? XMODEM_BLOCK_1K : kRooms[mode & 7];
  const std::vector<U8> line(data + 1, data + size);

  // The state machine over the same characters, then silence.
  std::vector<U8> pureBuffer(static_cast<size_t>(room) + 1);
  Sink pureSink;
  XMODEM_RX rx;
  U64 now = 0;
  XMODEM_RX_STEP step =
      U_XMODEM_RX_sStart(&rx, pureBuffer.data(), room, callback ? on_block : nullptr, &pureSink, now);
  for (size_t i = 0; i < line.size() && !step.bDone; ++i) step = U_XMODEM_RX_sChar(&rx, line[i], now);
  for (int silent = 0; !step.bDone && silent < 1000; ++silent) {
    now += step.u32WaitMs;
    step = U_XMODEM_RX_sTimeout(&rx, now);
  }
  FUZZ_CHECK(step.bDone);

  // The wrapper over the line.
  L_QUEUE_Purge(Q_RECEIVE_UART0);
  std::vector<U8> buffer(static_cast<size_t>(room) + 1);
  Sink sink;
  S32 got = room;
  s_done.store(false);
  s_job.store(&line);
  const BOOLEAN result = U_XMODEM_bReceive(0, buffer.data(), &got, callback ? on_block : nullptr, &sink);
  s_done.store(true);
  while (s_job.load() != nullptr || !s_idle.load()) pause_real();
  L_QUEUE_Purge(Q_RECEIVE_UART0);

  FUZZ_CHECK(result == step.bResult);
  FUZZ_CHECK(got == static_cast<S32>(rx.u32Received));
  FUZZ_CHECK(got >= 0 && got <= room);
  if (callback) {
    FUZZ_CHECK(sink.ends == 1);
    FUZZ_CHECK(sink.blocks == pureSink.blocks);
  } else {
    FUZZ_CHECK(sink.ends == 0);
    for (S32 i = 0; i < got; ++i) FUZZ_CHECK(buffer[static_cast<size_t>(i)] == pureBuffer[static_cast<size_t>(i)]);
  }
  return 0;
}

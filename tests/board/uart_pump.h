// Moves bytes between a serial channel and its queues, as the serial-port
// task does for its clients: received bytes from the channel's ring into the
// receive queue (16-bit elements), bytes of the transmit queue to the
// channel. The serial-port task itself belongs to another subsystem; tests
// and benchmarks of the XMODEM link run this in its place.
#pragma once

#include <atomic>
#include <thread>

#include "runtime/types.h"

namespace test_support {

class UartPump {
 public:
  explicit UartPump(U8 port);
  ~UartPump();
  UartPump(const UartPump&) = delete;
  UartPump& operator=(const UartPump&) = delete;

 private:
  void run();
  U8 port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace test_support

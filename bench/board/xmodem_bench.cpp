// XMODEM-1K throughput over the simulated board's serial line at 115200 baud,
// as a fraction of the line's raw rate (11,520 bytes/s: ten bits a byte).
//
// The unit's channel 0 runs through the driver, the queues and the queue pump;
// lrzsz (rx or sx) is the PC on the peer side. The line is paced at the
// programmed speed by the simulated board, so the figure shows what the
// protocol and the unit's handling cost against a real line: block framing
// (1029 bytes on the wire for 1024) and the wait for each ACK. lrzsz's rx
// waits a second of its own after the EOT (for a repeated one) before it
// acknowledges; that second is part of every unit-to-PC transfer, so the
// larger transfer shows the rate of the blocks themselves better.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "board/dd_uart.h"
#include "board/h_uart.h"
#include "board/sim_serial.h"
#include "peer_process.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/u_xmodem.h"
#include "support/temp_root.h"
#include "uart_pump.h"

namespace {

constexpr double kRawBytesPerSecond = 115200.0 / 10.0;

struct Line {
  Line() {
    static std::once_flag once;  // the service tables the line needs, on the real clock
    std::call_once(once, [] {
      MUTEX_Init();
      SEMA_Init();
      MEM_Init();
      QUEUE_Init();
    });
    H_UART_u32Setup(0, 115200, FALSE);
    H_UART_vSetMode(0, UART_FULL_DUPLEX);
    pump = std::make_unique<test_support::UartPump>(0);
  }
  ~Line() {
    pump.reset();
    DD_UART_vKill(0);
    sim_serial::shutdown();
  }
  std::unique_ptr<test_support::PeerProcess> peer(const std::vector<std::string>& args,
                                                  test_support::PeerProcess::Link link) {
    return std::make_unique<test_support::PeerProcess>(sim_serial::peer_path(0), args, root.path(),
                                                       root.path() + "/lrzsz.log", link);
  }
  test_support::TempRoot root;
  std::unique_ptr<test_support::UartPump> pump;
};

void report(benchmark::State& state, double bytes, double seconds) {
  state.counters["payload_Bps"] = bytes / seconds;
  state.counters["fraction_of_line"] = bytes / seconds / kRawBytesPerSecond;
}

void BM_XmodemUnitToPc(benchmark::State& state) {
  Line line;
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<U8> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<U8>(i * 131 + 17);
  double bytes = 0, seconds = 0;
  for (auto _ : state) {
    auto rx = line.peer({"rx", "-c", "-q", "received.bin"}, test_support::PeerProcess::Link::kPipes);
    const auto t0 = std::chrono::steady_clock::now();
    const BOOLEAN ok = U_XMODEM_bTransmit(0, data.data(), static_cast<S32>(size), nullptr, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rx->wait();
    if (!ok) state.SkipWithError("transfer failed");
    state.SetIterationTime(s);
    bytes += static_cast<double>(size);
    seconds += s;
  }
  report(state, bytes, seconds);
}

void BM_XmodemPcToUnit(benchmark::State& state) {
  Line line;
  const size_t size = static_cast<size_t>(state.range(0));
  {
    std::ofstream out(line.root.path() + "/send.bin", std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 3));
  }
  std::vector<U8> buffer(size + 1024);
  double bytes = 0, seconds = 0;
  for (auto _ : state) {
    auto sx = line.peer({"sx", "-k", "-q", "send.bin"}, test_support::PeerProcess::Link::kTerminal);
    S32 room = static_cast<S32>(buffer.size());
    const auto t0 = std::chrono::steady_clock::now();
    const BOOLEAN ok = U_XMODEM_bReceive(0, buffer.data(), &room, nullptr, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sx->wait();
    if (!ok) state.SkipWithError("transfer failed");
    state.SetIterationTime(s);
    bytes += static_cast<double>(size);
    seconds += s;
  }
  report(state, bytes, seconds);
}

BENCHMARK(BM_XmodemUnitToPc)->Arg(64 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmodemUnitToPc)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XmodemPcToUnit)->Arg(64 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmodemPcToUnit)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

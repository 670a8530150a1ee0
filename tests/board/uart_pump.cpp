/*
 * The constructor empties both queues of a channel, ties a semaphore to the transmit queue and
 * starts a thread. That thread drains the driver's ring into the receive queue, sends what the
 * transmit queue holds, then sleeps until a semaphore wakes it or 20 ms pass. The destructor sets
 * the stop flag, signals the thread and joins it before untying the semaphore.
 */
#include "uart_pump.h"

#include "board/dd_uart.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"

namespace test_support {
namespace {

struct Channel {
  QUEUE transmit;
  QUEUE receive;
  SEMA received;
  SEMA queued;
};
constexpr Channel kChannels[3] = {
    {Q_TRANSMIT_UART0, Q_RECEIVE_UART0, SEMA_RECEIVE_RDY_UART0, SEMA_QUEUE_TX0},
    {Q_TRANSMIT_UART1, Q_RECEIVE_UART1, SEMA_RECEIVE_RDY_UART1, SEMA_QUEUE_TX1},
    {Q_TRANSMIT_UART2, Q_RECEIVE_UART2, SEMA_RECEIVE_RDY_UART2, SEMA_QUEUE_TX2},
};

}  // namespace

UartPump::UartPump(U8 port) : port_(port) {
  L_QUEUE_Purge(kChannels[port].transmit);
  L_QUEUE_Purge(kChannels[port].receive);
  L_QUEUE_DefineSema(kChannels[port].transmit, kChannels[port].queued, QNE);
  thread_ = std::thread([this] { run(); });
}

UartPump::~UartPump() {
  stop_ = true;
  L_SEMA_Signal(kChannels[port_].queued);
  thread_.join();
  L_QUEUE_DefineSema(kChannels[port_].transmit, 0, QNE);
}

void UartPump::run() {
  const Channel& ch = kChannels[port_];
  // The 0 ends the list.
  const SEMA list[] = {ch.received, ch.queued, 0};
  while (!stop_) {
    while (DD_UART_bRxCharAvail(port_)) {
      const U16 element = DD_UART_u8Getch(port_);
      L_QUEUE_PutWaitTicks(ch.receive, &element, 1000);
    }
    U8 byte = 0;
    while (L_QUEUE_Get(ch.transmit, &byte) == 0) DD_UART_vSendByte(port_, byte);
    // An absolute monotonic time, so it is recomputed on each pass.
    const U64 deadline = svc_clock::mono_ns() + 20ull * 1000000ull;
    SEMA_WaitInternal(list, &deadline);
  }
}

}  // namespace test_support

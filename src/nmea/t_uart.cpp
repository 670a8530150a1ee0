/*
 * Moves bytes between three UART channels and their queues, and decides which task owns each
 * channel. T_UART_vStart must run first; after it, T_UART_vServeOneEvent waits on a list of
 * semaphores and dispatches one event per call. Received bytes are queued only while a channel has
 * an owner, or when the first character of a line matches a registered claim, which makes the
 * claimant the owner. Other tasks ask for channels, rates and shutdown by mailbox message.
 * Everything received before the start-up timer fires is thrown away.
 */
#include "nmea/t_uart.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "board/dd_uart.h"
#include "runtime/h_tick.h"
#include "board/h_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_uart";

// The state of one channel. Written by the serial-port task only; the
// scalars are atomic because other threads read them (T_UART_bChannelIsOwned,
// T_UART_sChannelView); the claim list is the task's alone.
struct CHANNEL_CONTROL {
  std::atomic<TASK> taskOwner;
  std::atomic<U32> u32CharacterTime;
  std::atomic<U32> u32CurrentBaudrate;
  CONDITIONAL_CHANNEL_LOCK* pConditionalList;
  std::atomic<BOOLEAN> bFindInitialCR;
  std::atomic<BOOLEAN> bLastCharCR;
  const BOOLEAN bHalfDuplex;
  const U32 u32InitialBaudRate;
  const QUEUE queueTransmit;
  const QUEUE queueReceive;
  const SEMA semaTransmit;
  const SEMA semaReceive;
};

// The third value, the current rate, must equal the eighth, the initial rate. T_UART_vStart
// programs the hardware from the initial rate alone, and a current rate that differed would make
// serve_change_baud_rate skip a change that is needed.
CHANNEL_CONTROL s_sControl[UART_CHANNEL_COUNT] = {
    {{0}, 0, 4800, nullptr, TRUE, FALSE, FALSE, 4800, Q_TRANSMIT_UART0, Q_RECEIVE_UART0, SEMA_QUEUE_TX0, SEMA_QUEUE_RX0},
    {{0}, 0, 38400, nullptr, TRUE, FALSE, FALSE, 38400, Q_TRANSMIT_UART1, Q_RECEIVE_UART1, SEMA_QUEUE_TX1,
     SEMA_QUEUE_RX1},
    {{0}, 0, 38400, nullptr, TRUE, FALSE, FALSE, 38400, Q_TRANSMIT_UART2, Q_RECEIVE_UART2, SEMA_QUEUE_TX2,
     SEMA_QUEUE_RX2},
};

// Claims registered per channel, for readers on other threads.
std::atomic<U32> s_aClaimCount[UART_CHANNEL_COUNT] = {};

std::atomic<BOOLEAN> s_bInitPeriod{TRUE};
std::atomic<BOOLEAN> s_bShutdown{FALSE};
// Null when no timer is running; T_UART_vStart relies on this to start only one.
TIMER_INFO* s_pInitTimer = nullptr;

// The closing 0 ends the list. A semaphore added here also needs a case in T_UART_vServeOneEvent,
// or its event is consumed without effect.
const SEMA s_aWaitList[] = {
    SEMA_RECEIVE_RDY_UART0,  SEMA_RECEIVE_RDY_UART1, SEMA_RECEIVE_RDY_UART2,   SEMA_TRANSMIT_RDY_UART0,
    SEMA_TRANSMIT_RDY_UART1, SEMA_TRANSMIT_RDY_UART2, SEMA_QUEUE_TX0,          SEMA_QUEUE_TX1,
    SEMA_QUEUE_TX2,          SEMA_HDTX0_COMPLETE,     SEMA_HDTX1_COMPLETE,     SEMA_HDTX2_COMPLETE,
    SEMA_FINE_TIMER0,        SEMA_FINE_TIMER1,        SEMA_FINE_TIMER2,        SEMA_MBOX_COM1A,
    SEMA_RECEIVE_ERROR,      SEMA_UART1_RECEIVE_ERROR, SEMA_UART2_RECEIVE_ERROR, SEMA_TIMER_UART_INIT,
    0,
};

void turnaround_check(U8 u8Port);

// Compares the whole 16-bit element, so a character that carries a driver error flag in its upper
// bits is no line end.
bool is_line_end(U16 c) { return c == 13 || c == 10; }

void put_received(CHANNEL_CONTROL& ch, U16 c) {
  // A full receive queue loses the byte; the channel state advances as if
  // it had been queued.
  L_QUEUE_Put(ch.queueReceive, &c);
}

// The fine-timer callback takes no argument, so each channel has its own wrapper.
void turnaround0() { T_UART_vHandleLineTurnAround(0); }
void turnaround1() { T_UART_vHandleLineTurnAround(1); }
void turnaround2() { T_UART_vHandleLineTurnAround(2); }
constexpr FINE_TIMER_FUNCTION kTurnaround[UART_CHANNEL_COUNT] = {turnaround0, turnaround1, turnaround2};

// Arms the fine timer for the time to send what is pending plus one tick.
void arm_turnaround(U8 u8Port) {
  CHANNEL_CONTROL& ch = s_sControl[u8Port];
  // The inquiry can return a negative error code, which counts as an empty queue.
  const ERC queued = L_QUEUE_Inquire(ch.queueTransmit);
  const U32 count = static_cast<U32>(queued > 0 ? queued : 0) + DD_UART_u32FetchTxCount(u8Port);
  // Multiplying before dividing keeps the precision: a character time of 1000 with 3 characters
  // pending gives 3000 / 200 + 1 = 16. The added tick makes up for the division rounding down and
  // keeps the time above 0.
  const U32 fine = ch.u32CharacterTime.load() * count / 200 + 1;
  H_TICK_vSetFineTimer(u8Port, fine, kTurnaround[u8Port]);
}

void turnaround_check(U8 u8Port) {
  CHANNEL_CONTROL& ch = s_sControl[u8Port];
  if (ch.bHalfDuplex == FALSE) return;
  // The line may turn to receive only when the queue and the shifter are both empty; turning
  // earlier would cut off the last characters. Until then the timer is armed again and this check
  // repeats.
  if (DD_UART_bIsTxShifterEmpty(u8Port) != FALSE && L_QUEUE_Inquire(ch.queueTransmit) == 0) {
    H_UART_vSetMode(u8Port, UART_HALF_DUPLEX_RECEIVE);
  } else {
    arm_turnaround(u8Port);
  }
}

void receive_error(U8 u8Port) {
  if (DD_UART_u8GetRxStatus(u8Port) == 0) return;
  CHANNEL_CONTROL& ch = s_sControl[u8Port];
  // The port is set up again at its current rate, not the initial one, so a rate change made by a
  // task survives a receive error.
  ch.u32CharacterTime = H_UART_u32Setup(u8Port, ch.u32CurrentBaudrate, ch.bHalfDuplex);
  if (ch.bHalfDuplex == FALSE) H_UART_vSetMode(u8Port, UART_FULL_DUPLEX);
  L_QUEUE_Purge(ch.queueReceive);
  L_QUEUE_Purge(ch.queueTransmit);
  // An owned channel, too, now skips to the next line end, because the purge may have removed the
  // beginning of a line.
  ch.bFindInitialCR = TRUE;
  ch.bLastCharCR = FALSE;
}

void end_discard_period() {
  // From here on T_UART_vHandleReceive looks at the bytes instead of discarding them.
  s_bInitPeriod.store(FALSE);
  if (s_pInitTimer != nullptr) {
    L_TIMER_Stop(s_pInitTimer);
    L_TIMER_Release(s_pInitTimer);
    s_pInitTimer = nullptr;
  }
}

void serve_change_baud_rate(MSG_CHANGE_BAUD_RATE* m, TASK sender) {
  if (m->uart >= UART_CHANNEL_COUNT) {
    m->flag = FALSE;
    return;
  }
  CHANNEL_CONTROL& ch = s_sControl[m->uart];
  const TASK owner = ch.taskOwner.load();
  // A channel without an owner can be changed by any task, an owned one only by its owner.
  if (owner != 0 && owner != sender) {
    m->flag = FALSE;
    return;
  }
  m->flag = TRUE;
  // A request for the present rate is answered TRUE without touching the hardware.
  if (m->baud_rate != ch.u32CurrentBaudrate) {
    ch.u32CurrentBaudrate = m->baud_rate;
    ch.u32CharacterTime = H_UART_u32SetBaudRate(m->uart, m->baud_rate);
  }
}

void serve_disconnect(MSG_DISCONNECT* m, TASK sender) {
  if (m->channel >= UART_CHANNEL_COUNT) return;
  CHANNEL_CONTROL& ch = s_sControl[m->channel];
  // A request from a task that does not own the channel is dropped without an answer.
  if (ch.taskOwner.load() != sender) return;
  // The flag is an input here, unlike in the other messages: set, it leaves the channel at 4800
  // instead of its initial rate.
  const U32 rate = m->flag != FALSE ? 4800u : ch.u32InitialBaudRate;
  ch.u32CurrentBaudrate = rate;
  ch.u32CharacterTime = H_UART_u32SetBaudRate(m->channel, rate);
  // Claims stay registered, so a later trigger character can hand the channel to a claimant again.
  ch.taskOwner.store(0);
  ch.bFindInitialCR = TRUE;
  ch.bLastCharCR = FALSE;
}

void serve_capture(MSG_CAPTURE_CHANNEL* m, TASK sender) {
  if (m->uart >= UART_CHANNEL_COUNT) {
    m->flag = FALSE;
    return;
  }
  CHANNEL_CONTROL& ch = s_sControl[m->uart];
  const TASK owner = ch.taskOwner.load();
  const bool claims = ch.pConditionalList != nullptr;
  // Semaphore 0 asks for the channel at once and -1 takes it from whoever owns it; another value
  // registers a claim that waits for a trigger character.
  if (m->semaphore == 0 || m->semaphore == -1) {
    // A plain request succeeds on a free channel, or again for its present owner as long as no
    // claims are registered.
    const bool accept = m->semaphore == -1 || owner == 0 || (owner == sender && !claims);
    m->flag = accept ? TRUE : FALSE;
    if (accept) {
      ch.taskOwner.store(sender);
      // A direct owner gets bytes immediately, even from the middle of a line.
      ch.bFindInitialCR = FALSE;
    }
    return;
  }
  // An owner on a channel without claims captured it directly, so a claim is refused. Where claims
  // exist, more may be added even while one of them holds the channel.
  if (owner != 0 && !claims) {
    m->flag = FALSE;
    return;
  }
  auto* lock = static_cast<CONDITIONAL_CHANNEL_LOCK*>(H_MEMORY_pvMalloc(sizeof(CONDITIONAL_CHANNEL_LOCK)));
  lock->cTriggerCharacter = m->byteMatchCharacter;
  lock->semaNotify = m->semaphore;
  lock->taskOwner = sender;
  // New claims go to the front, so of two with the same trigger character the later one is found
  // first. An entry lives until shutdown or the test reset frees it.
  lock->pNext = ch.pConditionalList;
  ch.pConditionalList = lock;
  s_aClaimCount[m->uart].fetch_add(1);
  m->flag = TRUE;
}

void serve_shutdown() {
  for (U8 port = 0; port < UART_CHANNEL_COUNT; ++port) {
    CHANNEL_CONTROL& ch = s_sControl[port];
    // The timer is stopped before the port is shut down, so that no line turnaround comes due
    // afterwards.
    H_TICK_vSetFineTimer(port, 0, nullptr);
    H_UART_vShutdown(port);
    ch.taskOwner.store(0);
    while (ch.pConditionalList != nullptr) {
      CONDITIONAL_CHANNEL_LOCK* next = ch.pConditionalList->pNext;
      H_MEMORY_vFree(ch.pConditionalList);
      ch.pConditionalList = next;
    }
    s_aClaimCount[port].store(0);
  }
  // From now on T_UART_vHandleTransmit only empties the queues.
  s_bShutdown.store(TRUE);
}

std::atomic<bool> s_bStopRequested{false};
std::atomic<bool> s_bRunning{false};

}  // namespace

QUEUE T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx) {
  if (u8Channel >= UART_CHANNEL_COUNT) return -1;
  return bTxNotRx != FALSE ? s_sControl[u8Channel].queueTransmit : s_sControl[u8Channel].queueReceive;
}

BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel) {
  if (u8Channel >= UART_CHANNEL_COUNT) return FALSE;
  return s_sControl[u8Channel].taskOwner.load() != 0 ? TRUE : FALSE;
}

void T_UART_vHandleReceive(U8 u8Port) {
  if (u8Port >= UART_CHANNEL_COUNT) return;
  CHANNEL_CONTROL& ch = s_sControl[u8Port];
  if (s_bInitPeriod.load() != FALSE) {
    while (DD_UART_bRxCharAvail(u8Port) != FALSE) H_UART_u16FetchRx(u8Port);
    return;
  }
  // Listening may begin in mid-line, so bytes are dropped up to the first CR or LF. If they run
  // out first, the flag stays set and the next call goes on searching.
  if (ch.bFindInitialCR != FALSE) {
    while (true) {
      if (DD_UART_bRxCharAvail(u8Port) == FALSE) return;
      if (is_line_end(H_UART_u16FetchRx(u8Port))) break;
    }
    ch.bFindInitialCR = FALSE;
    ch.bLastCharCR = TRUE;
  }
  while (DD_UART_bRxCharAvail(u8Port) != FALSE) {
    const U16 c = H_UART_u16FetchRx(u8Port);
    if (ch.taskOwner.load() != 0) {
      put_received(ch, c);
    } else if (ch.bLastCharCR != FALSE) {
      // Only the character right after a line end is compared with the claims. In CR LF '$' the LF
      // matches nothing but counts as a line end itself, so a claim on '$' still takes the
      // channel; other lines pass unqueued.
      for (CONDITIONAL_CHANNEL_LOCK* p = ch.pConditionalList; p != nullptr; p = p->pNext) {
        if (p->cTriggerCharacter != c) continue;
        // The trigger is queued and the channel handed over before the
        // claimant is woken: on threads that are not scheduled in strict
        // priority order the claimant may run at once and read its queue.
        put_received(ch, c);
        ch.taskOwner.store(p->taskOwner);
        L_SEMA_Signal(p->semaNotify);
        break;
      }
    }
    ch.bLastCharCR = is_line_end(c) ? TRUE : FALSE;
  }
}

void T_UART_vHandleTransmit(U8 u8Port) {
  if (u8Port >= UART_CHANNEL_COUNT) return;
  CHANNEL_CONTROL& ch = s_sControl[u8Port];
  if (s_bShutdown.load() != FALSE) {
    L_QUEUE_Purge(ch.queueTransmit);
    L_QUEUE_Purge(ch.queueReceive);
    return;
  }
  // Returning here keeps a half-duplex line from being switched to transmit with nothing to send.
  if (L_QUEUE_Inquire(ch.queueTransmit) <= 0) return;
  if (ch.bHalfDuplex != FALSE) H_UART_vSetMode(u8Port, UART_HALF_DUPLEX_TRANSMIT);
  // Sends until the hardware buffer or the queue gives out; what is left goes with the next
  // transmit-ready event.
  while (DD_UART_bTxBufferEmpty(u8Port) != FALSE) {
    U8 b = 0;
    if (L_QUEUE_Get(ch.queueTransmit, &b) != 0) break;
    H_UART_vPutChar(u8Port, b);
  }
}

void T_UART_vHandleLineTurnAround(U8 u8Port) {
  if (u8Port < UART_CHANNEL_COUNT) turnaround_check(u8Port);
}

void T_UART_vServeMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  const TASK sender = pMessage->msghdr.task;
  switch (pMessage->Cmd) {
    case CMD_ID_CHANGE_BAUD_RATE:
      // The casts rely on each message type starting with the same layout as GENERIC_MESSAGE.
      serve_change_baud_rate(reinterpret_cast<MSG_CHANGE_BAUD_RATE*>(pMessage), sender);
      break;
    case CMD_ID_DISCONNECT:
      serve_disconnect(reinterpret_cast<MSG_DISCONNECT*>(pMessage), sender);
      break;
    case CMD_ID_CAPTURE_CHANNEL:
      serve_capture(reinterpret_cast<MSG_CAPTURE_CHANNEL*>(pMessage), sender);
      break;
    case CMD_ID_SHUTDOWN:
      serve_shutdown();
      break;
    default:
      break;
  }
  // Answers are written into the message itself, so they must be complete before this call, and
  // the message is not to be touched after it.
  H_MEMORY_vDumpMail(&pMessage->msghdr);
}

void T_UART_vStart() {
  log_me("[%d]%s: LWP ID %ld", 175, "T_UART_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A result other than FALSE is taken to mean that 'TURT' was already registered, and the unit is
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES) !=
      FALSE) {
    ERROR_error(kSource, 360, "Somebody else registered the UART Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (U8 port = 0; port < UART_CHANNEL_COUNT; ++port) {
    CHANNEL_CONTROL& ch = s_sControl[port];
    L_QUEUE_DefineSema(ch.queueTransmit, ch.semaTransmit, QNE);
    L_QUEUE_DefineSema(ch.queueReceive, ch.semaReceive, QNE);
    ch.u32CharacterTime = H_UART_u32Setup(port, ch.u32InitialBaudRate, ch.bHalfDuplex);
    if (ch.bHalfDuplex == FALSE) H_UART_vSetMode(port, UART_FULL_DUPLEX);
    // Purged after the port is set up, so that nothing queued earlier is taken for new data.
    L_QUEUE_Purge(ch.queueReceive);
    L_QUEUE_Purge(ch.queueTransmit);
    ch.bFindInitialCR = TRUE;
  }
  if (s_pInitTimer == nullptr) {
    // When this timer signals, end_discard_period stops and releases it, which ends the discarding
    // of received bytes.
    s_pInitTimer = L_TIMER_Start(nullptr, UART_DISCARD_PERIOD_MS, 0, SEMA_TIMER_UART_INIT);
    if (s_pInitTimer == nullptr) {
      ERROR_error(kSource, 184, "No TImers");
      U_RESET_vReset(FALSE, FALSE);
    }
  }
}

void T_UART_vServeOneEvent() {
  const SEMA fired = L_SEMA_WaitMultiple(s_aWaitList);
  switch (fired) {
    case SEMA_RECEIVE_RDY_UART0: T_UART_vHandleReceive(0); break;
    case SEMA_RECEIVE_RDY_UART1: T_UART_vHandleReceive(1); break;
    case SEMA_RECEIVE_RDY_UART2: T_UART_vHandleReceive(2); break;
    // Both events lead to the same work: newly queued data starts a transmission and
    // transmit-ready continues it.
    case SEMA_TRANSMIT_RDY_UART0: case SEMA_QUEUE_TX0: T_UART_vHandleTransmit(0); break;
    case SEMA_TRANSMIT_RDY_UART1: case SEMA_QUEUE_TX1: T_UART_vHandleTransmit(1); break;
    case SEMA_TRANSMIT_RDY_UART2: case SEMA_QUEUE_TX2: T_UART_vHandleTransmit(2); break;
    case SEMA_HDTX0_COMPLETE: if (s_sControl[0].bHalfDuplex != FALSE) arm_turnaround(0); break;
    case SEMA_HDTX1_COMPLETE: if (s_sControl[1].bHalfDuplex != FALSE) arm_turnaround(1); break;
    case SEMA_HDTX2_COMPLETE: if (s_sControl[2].bHalfDuplex != FALSE) arm_turnaround(2); break;
    case SEMA_FINE_TIMER0: turnaround_check(0); break;
    case SEMA_FINE_TIMER1: turnaround_check(1); break;
    case SEMA_FINE_TIMER2: turnaround_check(2); break;
    case SEMA_MBOX_COM1A:
      // The mailbox is emptied completely, so messages that arrived together are served on one
      // wake-up. An empty mailbox does no harm, which T_UART_vRequestStop makes use of.
      for (MsgHeader* m = L_MBOX_Receive(M_COM1A); m != nullptr; m = L_MBOX_Receive(M_COM1A)) {
        T_UART_vServeMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
      }
      break;
    case SEMA_RECEIVE_ERROR: receive_error(0); break;
    case SEMA_UART1_RECEIVE_ERROR: receive_error(1); break;
    case SEMA_UART2_RECEIVE_ERROR: receive_error(2); break;
    case SEMA_TIMER_UART_INIT: end_discard_period(); break;
    default: break;
  }
}

void T_UART_vMain() {
  T_UART_vStart();
  s_bRunning.store(true);
  while (!s_bStopRequested.load()) T_UART_vServeOneEvent();
  s_bRunning.store(false);
}

UART_CHANNEL_VIEW T_UART_sChannelView(U8 u8Channel) {
  UART_CHANNEL_VIEW v{};
  if (u8Channel >= UART_CHANNEL_COUNT) return v;
  const CHANNEL_CONTROL& ch = s_sControl[u8Channel];
  // Each value is loaded on its own, so a view taken from another thread can combine values from
  // before and after a change.
  v.taskOwner = ch.taskOwner.load();
  v.u32CurrentBaudrate = ch.u32CurrentBaudrate;
  v.u32CharacterTime = ch.u32CharacterTime;
  v.u32Claims = s_aClaimCount[u8Channel].load();
  v.bFindInitialCR = ch.bFindInitialCR;
  v.bLastCharCR = ch.bLastCharCR;
  return v;
}

BOOLEAN T_UART_bInDiscardPeriod() { return s_bInitPeriod.load(); }
BOOLEAN T_UART_bShutDown() { return s_bShutdown.load(); }

void T_UART_vRequestStop() {
  s_bStopRequested.store(true);
  // The task may be blocked waiting for a semaphore and would otherwise notice the request only
  // after the next event.
  L_SEMA_Signal(SEMA_MBOX_COM1A);
}

bool T_UART_bRunning() { return s_bRunning.load(); }

// Resets this file's variables only; the hardware and the contents of the queues stay as they are.
void T_UART_vResetForTest() {
  for (std::atomic<U32>& n : s_aClaimCount) n.store(0);
  for (CHANNEL_CONTROL& ch : s_sControl) {
    ch.taskOwner.store(0);
    ch.u32CharacterTime = 0;
    ch.u32CurrentBaudrate = ch.u32InitialBaudRate;
    while (ch.pConditionalList != nullptr) {
      CONDITIONAL_CHANNEL_LOCK* next = ch.pConditionalList->pNext;
      H_MEMORY_vFree(ch.pConditionalList);
      ch.pConditionalList = next;
    }
    ch.bFindInitialCR = TRUE;
    ch.bLastCharCR = FALSE;
  }
  s_bInitPeriod.store(TRUE);
  s_bShutdown.store(FALSE);
  s_pInitTimer = nullptr;
  s_bStopRequested.store(false);
}

/*
 * Turns client calls into requests for the serial-port task. Each request call packs its arguments
 * in a local, and post() checks the channel, finds the mailbox, fills a new message and mails it,
 * so TRUE means posted, not carried out. Transmit data takes no message: its bytes go straight
 * into the channel's transmit queue.
 */
#include "nmea/u_uart.h"

#include "nmea/t_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_queue.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"

namespace {

// The serial-port task's mailbox when it is published and valid.
bool uart_mailbox(MBOX* mbox) {
  DB_DATA_TYPE v{};
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetch(FOURCC("TURT"), &v, &valid, nullptr) == FALSE || valid == FALSE) return false;
  *mbox = static_cast<MBOX>(v.u32Val);
  return true;
}

// The filler runs before post() returns, so ctx may point at the caller's locals. The channel is
// checked first, so a bad one costs neither a lookup nor a message block.
template <class T>
BOOLEAN post(U8 u8Port, CMD_ID cmd, void (*fill)(T*, const void*), const void* ctx) {
  if (u8Port >= UART_CHANNEL_COUNT) return FALSE;
  MBOX mbox = 0;
  if (!uart_mailbox(&mbox)) return FALSE;
  T* m = H_MEMORY_pNewMessage<T>(cmd);
  fill(m, ctx);
  H_MEMORY_eSendMail(mbox, &m->header.msghdr, NORMAL_PRIORITY);
  return TRUE;
}

struct Capture {
  U8 port;
  BYTE match;
  SEMA sema;
};

}  // namespace

BOOLEAN U_UART_bRegisterForChannel(U8 u8Port, BYTE byteMatchChar, SEMA semaphore) {
  const Capture c{u8Port, byteMatchChar, semaphore};
  return post<MSG_CAPTURE_CHANNEL>(
      u8Port, CMD_ID_CAPTURE_CHANNEL,
      [](MSG_CAPTURE_CHANNEL* m, const void* p) {
        const auto* c = static_cast<const Capture*>(p);
        m->uart = c->port;
        m->byteMatchCharacter = c->match;
        m->semaphore = c->sema;
      },
      &c);
}

BOOLEAN U_UART_bAllocateChannel(U8 u8Port) { return U_UART_bRegisterForChannel(u8Port, 0, 0); }

BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800) {
  const U8 args[2] = {u8Port, bForce4800};
  return post<MSG_DISCONNECT>(
      u8Port, CMD_ID_DISCONNECT,
      [](MSG_DISCONNECT* m, const void* p) {
        const auto* a = static_cast<const U8*>(p);
        m->channel = a[0];
        m->flag = a[1];
      },
      args);
}

BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  // The port is widened to share one array with the rate. Narrowing it in the filler loses
  // nothing, as post() has refused ports above 2 by then.
  const U32 args[2] = {u8Port, u32BaudRate};
  return post<MSG_CHANGE_BAUD_RATE>(
      u8Port, CMD_ID_CHANGE_BAUD_RATE,
      [](MSG_CHANGE_BAUD_RATE* m, const void* p) {
        const auto* a = static_cast<const U32*>(p);
        m->uart = static_cast<U8>(a[0]);
        m->baud_rate = a[1];
      },
      args);
}

BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize) {
  const QUEUE q = T_UART_nGetQueue(u8Port, TRUE);
  if (q == -1) return FALSE;
  if (pcData == nullptr || nSize <= 0) return TRUE;
  // Inside the serial-port task a blocking put on a full queue would wait forever, because that
  // same task is the one that empties it.
  const bool inside = L_TASK_GetID(0) == UARTTASK;
  for (int i = 0; i < nSize; ++i) {
    const U8 b = static_cast<U8>(pcData[i]);
    if (L_QUEUE_Put(q, &b) == 0) continue;
    if (inside) {
      // The serial-port task drains its own queue before it puts again.
      do {
        T_UART_vHandleTransmit(u8Port);
      } while (L_QUEUE_Put(q, &b) != 0);
    } else {
      // Wait for room: the serial-port task frees it as it sends. The bytes
      // keep their order and nothing is dropped.
      L_QUEUE_PutWait(q, &b);
    }
  }
  return TRUE;
}

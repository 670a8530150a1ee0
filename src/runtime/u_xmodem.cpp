/*
 * Runs XMODEM transfers over a channel's transmit and receive queues. Both directions are a loop
 * around a state machine: the machine returns a step, the loop carries out its sending, reading or
 * waiting and reports the outcome, which yields the next step. The port, buffer and callback of
 * the running transfer sit in file-level variables that the helpers read, so the entry points set
 * them under RES_XMODEM before the loop starts.
 */
#include "runtime/u_xmodem.h"

#include <array>

#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_crc16.h"
#include "runtime/u_xmodem_rx.h"
#include "runtime/u_xmodem_tx.h"

namespace {

constexpr U8 STX = 0x02;
constexpr U8 EOT = 0x04;
constexpr U8 CAN = 0x18;
constexpr U8 PAD = 0x1A;

constexpr U32 kCharTimeoutMs = 1000;  // one character, either way
constexpr int kCancelCount = 8;

struct QUEUE_PAIR {
  QUEUE transmit;
  QUEUE receive;
};
// Indexed by port number; the entry points check the port against its size before storing it, so
// the helpers index without a check.
constexpr std::array<QUEUE_PAIR, 3> s_queues = {{
    {Q_TRANSMIT_UART0, Q_RECEIVE_UART0},
    {Q_TRANSMIT_UART1, Q_RECEIVE_UART1},
    {Q_TRANSMIT_UART2, Q_RECEIVE_UART2},
}};

// The transfer in progress; guarded by RES_XMODEM.
U8 s_u8Port = 0;
U8* s_pu8Buffer = nullptr;
// Counts from the start of the current block, so it still includes the block being sent and drops
// only when the next one is asked for.
S32 s_s32BytesRemainingInBuffer = 0;
TRANSMIT_BLOCK_FUNCTION* s_pfnTransmitBlock = nullptr;
void* s_pParam = nullptr;

XMODEM_STAT U_XMODEM_eTransmitCharacter(U8 u8chr, U32 u32Timeout) {
  return L_QUEUE_PutWaitTicks(s_queues[s_u8Port].transmit, &u8chr, u32Timeout) == 0 ? XMODEM_OK : XMODEM_TIMEOUT;
}

XMODEM_STAT U_XMODEM_eReceiveCharacter(U8* pu8Chr, U32 u32Timeout) {
  U16 element = 0;
  if (L_QUEUE_GetWaitTicks(s_queues[s_u8Port].receive, &element, u32Timeout) != 0) return XMODEM_TIMEOUT;
  *pu8Chr = static_cast<U8>(element & 0xFF);
  return XMODEM_OK;
}

// Empties the receive queue without waiting, so that a stale reply isn't read as the answer to
// what is sent next. One CAN anywhere among the dropped bytes is enough to report an abort.
XMODEM_STAT U_XMODEM_eFlushRX(void) {
  XMODEM_STAT result = XMODEM_OK;
  U16 element = 0;
  while (L_QUEUE_Get(s_queues[s_u8Port].receive, &element) == 0) {
    if ((element & 0xFF) == CAN) result = XMODEM_ABORT;
  }
  return result;
}

void send_cancel() {
  for (int i = 0; i < kCancelCount; ++i) U_XMODEM_eTransmitCharacter(CAN, kCharTimeoutMs);
}

// One block's bytes: header, data, padding, CRC.
BOOLEAN U_XMODEM_bTxHeader(U8 u8Block) {
  // Block 1 goes out as 0x02 0x01 0xFE; the first byte that can't be queued stops the rest.
  return U_XMODEM_eTransmitCharacter(STX, kCharTimeoutMs) == XMODEM_OK &&
                 U_XMODEM_eTransmitCharacter(u8Block, kCharTimeoutMs) == XMODEM_OK &&
                 U_XMODEM_eTransmitCharacter(static_cast<U8>(~u8Block), kCharTimeoutMs) == XMODEM_OK
             ? TRUE
             : FALSE;
}

bool send_block(U8 u8Block, const U8* pu8Data, S32 s32Count) {
  if (!U_XMODEM_bTxHeader(u8Block)) return false;
  U16 crc = 0;
  // Runs over the full block whatever the count, and the padding enters the CRC too: 100 data
  // bytes are followed by 924 of PAD.
  for (S32 i = 0; i < XMODEM_BLOCK_1K; ++i) {
    const U8 b = i < s32Count ? pu8Data[i] : PAD;
    crc = U_CRC16_u16CrcByte(b, crc);
    if (U_XMODEM_eTransmitCharacter(b, kCharTimeoutMs) != XMODEM_OK) return false;
  }
  // The table CRC needs two zero bytes pushed through it to finish; they are not transmitted.
  crc = U_CRC16_u16CrcByte(0, crc);
  crc = U_CRC16_u16CrcByte(0, crc);
  return U_XMODEM_eTransmitCharacter(static_cast<U8>(crc >> 8), kCharTimeoutMs) == XMODEM_OK &&
         U_XMODEM_eTransmitCharacter(static_cast<U8>(crc & 0xFF), kCharTimeoutMs) == XMODEM_OK;
}

// The sender's rules live in the pure state machine; here the data, the
// line and the clock are served.
BOOLEAN U_XMODEM_bTransmitFile(void) {
  XMODEM_TX tx;
  XMODEM_TX_STEP step = U_XMODEM_TX_sStart(&tx);
  // Kept outside the loop because a repeated SEND_BLOCK step sends the same buffer and count
  // again; only NEXT_DATA changes them.
  S32 count = 0;
  bool first = true;
  for (;;) {
    switch (step.eDo) {
      case XMODEM_TX_READ: {
        U8 c = 0;
        step = U_XMODEM_eReceiveCharacter(&c, step.u32WaitMs) == XMODEM_OK ? U_XMODEM_TX_sChar(&tx, c)
                                                                          : U_XMODEM_TX_sTimeout(&tx);
        break;
      }
      case XMODEM_TX_NEXT_DATA: {
        bool more = true;
        if (s_pfnTransmitBlock != nullptr) {
          count = static_cast<S32>(s_pfnTransmitBlock(s_pu8Buffer, s_pParam));
          // Limits the count to what send_block reads. Unlike the plain buffer, a callback that
          // returns 0 at once gives no block at all.
          if (count > XMODEM_BLOCK_1K) count = XMODEM_BLOCK_1K;
          more = count > 0;
        } else {
          // Past the first block the buffer moves on by a block per ACK; a
          // buffer of no bytes still goes as one block of padding.
          if (!first) {
            s_s32BytesRemainingInBuffer -= XMODEM_BLOCK_1K;
            if (s_s32BytesRemainingInBuffer > 0) s_pu8Buffer += XMODEM_BLOCK_1K;
          }
          more = first || s_s32BytesRemainingInBuffer > 0;
          // A 2500-byte buffer gives counts of 1024, 1024 and 452; the next request brings the
          // remainder to -572, so there is no more data and the count is set to 0.
          count = s_s32BytesRemainingInBuffer < XMODEM_BLOCK_1K ? s_s32BytesRemainingInBuffer : XMODEM_BLOCK_1K;
          if (count < 0) count = 0;
        }
        first = false;
        step = U_XMODEM_TX_sData(&tx, more ? TRUE : FALSE);
        break;
      }
      case XMODEM_TX_SEND_BLOCK:
        if (U_XMODEM_eFlushRX() == XMODEM_ABORT) {
          step = U_XMODEM_TX_sCancel(&tx);
          break;
        }
        step = U_XMODEM_TX_sSent(&tx, send_block(step.u8Block, s_pu8Buffer, count) ? TRUE : FALSE);
        break;
      case XMODEM_TX_PAUSE:
        svc_clock::sleep_ms(step.u32WaitMs);
        step = U_XMODEM_TX_sPaused(&tx);
        break;
      case XMODEM_TX_SEND_EOT:
        if (U_XMODEM_eFlushRX() == XMODEM_ABORT) {
          step = U_XMODEM_TX_sCancel(&tx);
          break;
        }
        step = U_XMODEM_TX_sSent(&tx, U_XMODEM_eTransmitCharacter(EOT, kCharTimeoutMs) == XMODEM_OK ? TRUE : FALSE);
        break;
      case XMODEM_TX_DONE:
        return step.bResult;
    }
  }
}

}  // namespace

U16 U_XMODEM_u16Crc(const U8* data, S32 count) {
  U16 crc = 0;
  for (S32 i = 0; i < count; ++i) crc = U_CRC16_u16CrcByte(data[i], crc);
  crc = U_CRC16_u16CrcByte(0, crc);
  return U_CRC16_u16CrcByte(0, crc);
}

BOOLEAN U_XMODEM_bTransmit(U8 u8Port, BYTE* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam) {
  if (u8Port >= s_queues.size() || pcBuffer == nullptr) return FALSE;
  // Held for the whole transfer, so the block callback also runs under this mutex.
  MutexGuard lock(RES_XMODEM);
  s_u8Port = u8Port;
  s_pu8Buffer = pcBuffer;
  s_s32BytesRemainingInBuffer = s32SizeOfBufferBytes;
  s_pfnTransmitBlock = pfnBlock;
  s_pParam = pParam;
  const BOOLEAN result = U_XMODEM_bTransmitFile();
  s_pfnTransmitBlock = nullptr;
  return result;
}

BOOLEAN U_XMODEM_bReceive(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam) {
  if (u8Port >= s_queues.size() || pcBuffer == nullptr || ps32SizeOfBufferBytes == nullptr) {
    return FALSE;
  }
  U32 u32Received = 0;
  BOOLEAN result = FALSE;
  {
    MutexGuard lock(RES_XMODEM);
    s_u8Port = u8Port;
    // The receiver's rules live in the pure state machine; here only the line
    // and the clock are served.
    XMODEM_RX rx;
    XMODEM_RX_STEP step =
        U_XMODEM_RX_sStart(&rx, pcBuffer, *ps32SizeOfBufferBytes, pfnBlock, pParam, svc_clock::mono_ms());
    for (;;) {
      bool sent = true;
      for (U8 i = 0; i < step.u8ReplyCount; ++i) {
        if (U_XMODEM_eTransmitCharacter(step.au8Reply[i], kCharTimeoutMs) != XMODEM_OK) sent = false;
      }
      // Checked before the send result, so a final reply that could not be queued leaves the
      // machine's result as it is.
      if (step.bDone) break;
      // A lost reply ends the transfer only when the step marks it as required; otherwise the loop
      // goes on to wait for a character.
      if (!sent && step.bReplyRequired) {
        step.bResult = FALSE;
        break;
      }
      U8 c = 0;
      if (U_XMODEM_eReceiveCharacter(&c, step.u32WaitMs) == XMODEM_OK) {
        step = U_XMODEM_RX_sChar(&rx, c, svc_clock::mono_ms());
      } else {
        step = U_XMODEM_RX_sTimeout(&rx, svc_clock::mono_ms());
      }
    }
    result = step.bResult;
    u32Received = rx.u32Received;
  }
  *ps32SizeOfBufferBytes = static_cast<S32>(u32Received);
  // The closing call comes after the mutex is released, and after failed transfers too, but not
  // when the arguments were rejected above.
  if (pfnBlock != nullptr) pfnBlock(0, nullptr, pParam);
  return result;
}

// Uses the port stored last, which is port 0 before any transfer, and takes no mutex itself.
void U_XMODEM_vAbortReceive(void) { send_cancel(); }

/*
 * Turns each character or time-out of an XMODEM-CRC reception into the next answer and wait,
 * keeping everything it remembers in the caller's XMODEM_RX. U_XMODEM_RX_sStart has to come first,
 * because it sets the state that the other two entry points read. A block passes from open_block
 * through the number, complement, data and CRC phases to good_block or fault; a fault goes through
 * the purge and meets the good blocks again in between. Data bytes are stored before the CRC is
 * known, so a failed block leaves its bytes in the buffer until a resend overwrites them.
 */
#include "runtime/u_xmodem_rx.h"

#include "runtime/u_crc16.h"

namespace {

constexpr U8 SOH = 0x01;
constexpr U8 STX = 0x02;
constexpr U8 EOT = 0x04;
constexpr U8 ACK = 0x06;
constexpr U8 NAK = 0x15;
constexpr U8 CAN = 0x18;
constexpr U8 CRC_START = 'C';

constexpr U32 kCharTimeoutMs = 1000;    // one character
constexpr U32 kBetweenBlocksMs = 5000;  // the next block
constexpr U64 kStartPhaseLimitMs = 119999;
constexpr int kAnswerReads = 10;  // reads for the second EOT
constexpr U32 kMaxErrors = 10;    // faults in a row before cancelling
constexpr int kCancelCount = 8;
// A line that never falls quiet after a failed block: the NAK goes anyway
// after two 1K blocks' worth of skipped characters.
constexpr U32 kMaxPurged = 2 * static_cast<U32>(XMODEM_BLOCK_1K + 5);

XMODEM_RX_STEP wait(U32 ms) {
  XMODEM_RX_STEP s{};
  s.u32WaitMs = ms;
  return s;
}

XMODEM_RX_STEP reply(U8 c, U32 ms) {
  XMODEM_RX_STEP s = wait(ms);
  s.au8Reply[0] = c;
  s.u8ReplyCount = 1;
  return s;
}

// The result is reported only in the step that ends the transfer: any later call finds
// XMODEM_RX_DONE and gets bResult FALSE, even after a good end.
XMODEM_RX_STEP done(XMODEM_RX* rx, BOOLEAN result) {
  rx->ePhase = XMODEM_RX_DONE;
  XMODEM_RX_STEP s{};
  s.bDone = TRUE;
  s.bResult = result;
  return s;
}

// Eight CANs and the end, a failure.
XMODEM_RX_STEP cancel(XMODEM_RX* rx) {
  XMODEM_RX_STEP s = done(rx, FALSE);
  // au8Reply has exactly eight places, so kCancelCount cannot grow without the array.
  for (int i = 0; i < kCancelCount; ++i) s.au8Reply[i] = CAN;
  s.u8ReplyCount = kCancelCount;
  return s;
}

// Another "C" in the start phase, unless its time has run out.
XMODEM_RX_STEP start_again(XMODEM_RX* rx, U64 now) {
  // The difference is unsigned, so the caller's time must not run backwards. 119999 ms still earns
  // a "C"; 120000 ms ends the transfer.
  if (now - rx->u64StartMs > kStartPhaseLimitMs) return done(rx, FALSE);
  rx->ePhase = XMODEM_RX_START;
  XMODEM_RX_STEP s = reply(CRC_START, kCharTimeoutMs);
  s.bReplyRequired = TRUE;
  return s;
}

// Only the length comes from the lead character. The byte count and CRC are reset later, once the
// number and its complement have been accepted.
XMODEM_RX_STEP open_block(XMODEM_RX* rx, U8 lead) {
  rx->u32Length = lead == STX ? 1024 : 128;
  rx->bRepeat = false;
  rx->ePhase = XMODEM_RX_NUMBER;
  return wait(kCharTimeoutMs);
}

// The sender's first EOT: NAK, and up to ten reads for the second.
XMODEM_RX_STEP first_eot(XMODEM_RX* rx) {
  rx->ePhase = XMODEM_RX_EOT;
  rx->nEotReads = kAnswerReads;
  return reply(NAK, kCharTimeoutMs);
}

// Replaces whatever wait the step carried, which is why callers build their reply with 0.
XMODEM_RX_STEP between(XMODEM_RX* rx, XMODEM_RX_STEP s) {
  rx->ePhase = XMODEM_RX_BETWEEN;
  s.u32WaitMs = kBetweenBlocksMs;
  return s;
}

// A block that failed (time-out, bad number or CRC): cancel at the eleventh
// fault in a row, else skip the rest of the block until the line is quiet and
// NAK then.
XMODEM_RX_STEP fault(XMODEM_RX* rx) {
  if (++rx->u32Errors > kMaxErrors) return cancel(rx);
  rx->ePhase = XMODEM_RX_PURGE;
  rx->u32Purged = 0;
  return wait(kCharTimeoutMs);
}

XMODEM_RX_STEP purged(XMODEM_RX* rx) { return between(rx, reply(NAK, 0)); }

// A repeat means the sender missed the earlier ACK, so it is acknowledged again but neither
// delivered nor counted; otherwise its data would appear twice.
XMODEM_RX_STEP good_block(XMODEM_RX* rx) {
  if (!rx->bRepeat) {
    // Wraps from 255 to 0 as the block numbers on the line do, so a transfer may exceed 255
    // blocks.
    ++rx->u8Expected;
    rx->bAnyGood = true;
    if (rx->pfnBlock != nullptr) {
      // With a callback the buffer pointer and the room stay as they are, so the next block
      // overwrites this one: the callback has to finish with the data before it returns.
      rx->pfnBlock(rx->u32Length, rx->pu8Buffer, rx->pParam);
      rx->u32Received = rx->u32Length;
    } else {
      rx->pu8Buffer += rx->u32Length;
      rx->s32Room -= static_cast<S32>(rx->u32Length);
      rx->u32Received += rx->u32Length;
    }
  }
  // An intact repeat also breaks the run of faults.
  rx->u32Errors = 0;
  return between(rx, reply(ACK, 0));
}

}  // namespace

XMODEM_RX_STEP U_XMODEM_RX_sStart(XMODEM_RX* pRx, U8* pu8Buffer, S32 s32Size, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                                  void* pParam, U64 u64NowMs) {
  pRx->pu8Buffer = pu8Buffer;
  pRx->s32Room = s32Size;
  pRx->pfnBlock = pfnBlock;
  pRx->pParam = pParam;
  pRx->u64StartMs = u64NowMs;
  pRx->u32Received = 0;
  pRx->u8Expected = 1;
  pRx->bAnyGood = false;
  pRx->bRepeat = false;
  pRx->u32Errors = 0;
  pRx->u32Length = 128;
  pRx->u32Have = 0;
  pRx->u8Number = 0;
  pRx->u16Crc = 0;
  pRx->u8CrcHigh = 0;
  pRx->u32Purged = 0;
  pRx->nEotReads = 0;
  return start_again(pRx, u64NowMs);
}

XMODEM_RX_STEP U_XMODEM_RX_sChar(XMODEM_RX* pRx, U8 c, U64 u64NowMs) {
  XMODEM_RX* rx = pRx;
  switch (rx->ePhase) {
    case XMODEM_RX_START:
      // An EOT before any block is an empty transfer: it takes the same two-EOT exchange and can
      // end TRUE with u32Received at 0.
      if (c == EOT) return first_eot(rx);
      if (c == CAN) {
        rx->ePhase = XMODEM_RX_START_CAN;
        return wait(kCharTimeoutMs);
      }
      if (c == SOH || c == STX) {
        if (u64NowMs - rx->u64StartMs > kStartPhaseLimitMs) return done(rx, FALSE);
        return open_block(rx, c);
      }
      return start_again(rx, u64NowMs);
    case XMODEM_RX_START_CAN:
      if (c == CAN) return done(rx, FALSE);
      return start_again(rx, u64NowMs);
    case XMODEM_RX_NUMBER:
      rx->u8Number = c;
      rx->ePhase = XMODEM_RX_COMPLEMENT;
      return wait(kCharTimeoutMs);
    case XMODEM_RX_COMPLEMENT: {
      // The cast is needed because ~ works on an int: for number 0x01 it gives 0xFFFFFFFE, which
      // equals the received 0xFE only once cut to a byte.
      if (static_cast<U8>(~rx->u8Number) != c) return fault(rx);
      // bAnyGood keeps a first block numbered 0 from passing as a repeat while 1 is expected. The
      // cast covers the wrap: with 0 expected, 0 - 1 becomes 255, the last good number.
      rx->bRepeat = rx->bAnyGood && rx->u8Number == static_cast<U8>(rx->u8Expected - 1);
      if (rx->u8Number != rx->u8Expected && !rx->bRepeat) return fault(rx);
      // The sign is tested first, since a negative room would turn into a huge unsigned one. With
      // 1000 bytes left a 128-byte block passes and a 1024-byte block cancels; a repeat needs no
      // room.
      const bool room = rx->s32Room > 0 && static_cast<U32>(rx->s32Room) >= rx->u32Length;
      if (!rx->bRepeat && !room) return cancel(rx);
      rx->u32Have = 0;
      rx->u16Crc = 0;
      rx->ePhase = XMODEM_RX_DATA;
      return wait(kCharTimeoutMs);
    }
    case XMODEM_RX_DATA: {
      // A repeat must stay out of pu8Buffer: without a callback that already points past the good
      // block, and the room there was not checked for it.
      U8* dest = rx->bRepeat ? rx->au8Repeat : rx->pu8Buffer;
      dest[rx->u32Have++] = c;
      rx->u16Crc = U_CRC16_u16CrcByte(c, rx->u16Crc);
      if (rx->u32Have == rx->u32Length) rx->ePhase = XMODEM_RX_CRC_HIGH;
      return wait(kCharTimeoutMs);
    }
    case XMODEM_RX_CRC_HIGH:
      rx->u8CrcHigh = c;
      rx->ePhase = XMODEM_RX_CRC_LOW;
      return wait(kCharTimeoutMs);
    case XMODEM_RX_CRC_LOW: {
      // Two zero bytes follow the data through the CRC, in the place of the two CRC bytes, before
      // the comparison. The received CRC comes high byte first: 0x12, 0x34 is 0x1234.
      U16 crc = U_CRC16_u16CrcByte(0, rx->u16Crc);
      crc = U_CRC16_u16CrcByte(0, crc);
      if (static_cast<U16>((rx->u8CrcHigh << 8) | c) != crc) return fault(rx);
      return good_block(rx);
    }
    case XMODEM_RX_BETWEEN:
      if (c == SOH || c == STX) return open_block(rx, c);
      if (c == EOT) return first_eot(rx);
      if (c == CAN) rx->ePhase = XMODEM_RX_BETWEEN_CAN;
      // Each skipped character starts the 5 s afresh, so only real silence times this phase out.
      return wait(kBetweenBlocksMs);
    case XMODEM_RX_BETWEEN_CAN:
      if (c == CAN) return done(rx, FALSE);
      rx->ePhase = XMODEM_RX_BETWEEN;
      return wait(kBetweenBlocksMs);
    case XMODEM_RX_PURGE:
      if (++rx->u32Purged >= kMaxPurged) return purged(rx);
      return wait(kCharTimeoutMs);
    // Characters and time-outs draw on the same ten reads, so the tenth without an EOT cancels.
    // One CAN is enough here, where the earlier phases want two.
    case XMODEM_RX_EOT: {
      if (c == EOT) {
        XMODEM_RX_STEP s = done(rx, TRUE);
        s.au8Reply[0] = ACK;
        s.u8ReplyCount = 1;
        return s;
      }
      // No confirmed end: the transfer failed, whatever arrived before.
      if (c == CAN || --rx->nEotReads <= 0) return cancel(rx);
      return wait(kCharTimeoutMs);
    }
    case XMODEM_RX_DONE:
    default:
      return done(rx, FALSE);
  }
}

// Silence is judged by phase: inside a block it is a fault, during a purge it is the awaited sign
// to send the NAK, and between blocks it ends the transfer without any reply.
XMODEM_RX_STEP U_XMODEM_RX_sTimeout(XMODEM_RX* pRx, U64 u64NowMs) {
  XMODEM_RX* rx = pRx;
  switch (rx->ePhase) {
    case XMODEM_RX_START:
    case XMODEM_RX_START_CAN:
      return start_again(rx, u64NowMs);
    case XMODEM_RX_NUMBER:
    case XMODEM_RX_COMPLEMENT:
    case XMODEM_RX_DATA:
    case XMODEM_RX_CRC_HIGH:
    case XMODEM_RX_CRC_LOW:
      return fault(rx);
    case XMODEM_RX_BETWEEN:
      return done(rx, FALSE);
    case XMODEM_RX_BETWEEN_CAN:
      rx->ePhase = XMODEM_RX_BETWEEN;
      return wait(kBetweenBlocksMs);
    case XMODEM_RX_PURGE:
      return purged(rx);
    case XMODEM_RX_EOT:
      if (--rx->nEotReads <= 0) return cancel(rx);
      return wait(kCharTimeoutMs);
    case XMODEM_RX_DONE:
    default:
      return done(rx, FALSE);
  }
}

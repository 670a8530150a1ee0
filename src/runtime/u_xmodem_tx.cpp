/*
 * Chooses the sender's next action from the receiver's answers, with ePhase deciding what each
 * call means. After the opening "C", each block goes round through sData, sSent and then sChar or
 * sTimeout, with sPaused leading into a further attempt, until an ACK moves on to the next block.
 * sData(FALSE) leaves that loop for the closing EOT exchange. Every step is built from the
 * caller's XMODEM_TX, which must stay the same object from start to end.
 */
#include "runtime/u_xmodem_tx.h"

namespace {

constexpr U8 ACK = 0x06;
constexpr U8 NAK = 0x15;
constexpr U8 CAN = 0x18;
constexpr U8 CRC_START = 'C';

constexpr U32 kCharTimeoutMs = 1000;
constexpr U32 kStartTimeoutMs = 120000;
constexpr U32 kRetryPauseMs = 100;
constexpr int kBlockAttempts = 10;
constexpr int kAnswerReads = 10;

// Copies the block number and result out of the state, so both must be updated before this is
// called.
XMODEM_TX_STEP step(const XMODEM_TX* tx, XMODEM_TX_DO what, U32 waitMs = 0) {
  return XMODEM_TX_STEP{what, tx->u8Block, waitMs, tx->bResult};
}

XMODEM_TX_STEP done(XMODEM_TX* tx, BOOLEAN result) {
  tx->ePhase = XMODEM_TX_DONE_PHASE;
  tx->bResult = result;
  return step(tx, XMODEM_TX_DONE);
}

// Each attempt and each EOT gets a full set of ten reads; none carry over.
XMODEM_TX_STEP read(XMODEM_TX* tx, XMODEM_TX_PHASE phase) {
  tx->ePhase = phase;
  tx->nReads = kAnswerReads;
  return step(tx, XMODEM_TX_READ, kCharTimeoutMs);
}

// An attempt at the block failed: a pause before the next, or the end.
XMODEM_TX_STEP attempt_failed(XMODEM_TX* tx) {
  // nAttempt counts the attempt that just failed, so the tenth failure ends the transfer at once
  // and at most nine pauses occur per block.
  if (tx->nAttempt >= kBlockAttempts) return done(tx, FALSE);
  tx->ePhase = XMODEM_TX_PAUSING;
  return step(tx, XMODEM_TX_PAUSE, kRetryPauseMs);
}

// A read of an answer that brought no ACK (nor CAN): one read fewer.
XMODEM_TX_STEP read_used(XMODEM_TX* tx) {
  // From ten, nine failed reads still lead to another and the tenth does not. A NAK therefore does
  // not resend the block by itself: followed by silence, it costs nine more reads of up to 1 s
  // first. Running out fails only the attempt for a block, but the whole transfer for an EOT.
  if (--tx->nReads > 0) return step(tx, XMODEM_TX_READ, kCharTimeoutMs);
  if (tx->ePhase == XMODEM_TX_ANSWER) return attempt_failed(tx);
  return done(tx, FALSE);
}

}  // namespace

XMODEM_TX_STEP U_XMODEM_TX_sStart(XMODEM_TX* pTx) {
  *pTx = XMODEM_TX{XMODEM_TX_WAIT_C, 1, 0, 0, FALSE};
  return step(pTx, XMODEM_TX_READ, kStartTimeoutMs);
}

XMODEM_TX_STEP U_XMODEM_TX_sChar(XMODEM_TX* pTx, U8 u8Char) {
  switch (pTx->ePhase) {
    case XMODEM_TX_WAIT_C:
      if (u8Char != CRC_START) return step(pTx, XMODEM_TX_READ, kStartTimeoutMs);
      pTx->ePhase = XMODEM_TX_DATA;
      return step(pTx, XMODEM_TX_NEXT_DATA);
    case XMODEM_TX_ANSWER:
      if (u8Char == ACK) {
        // The number moves only on an ACK, so a resent block keeps its number and the receiver can
        // recognise it as a repeat. It wraps from 255 to 0.
        ++pTx->u8Block;
        pTx->ePhase = XMODEM_TX_DATA;
        return step(pTx, XMODEM_TX_NEXT_DATA);
      }
      if (u8Char == CAN) return done(pTx, FALSE);
      return read_used(pTx);
    case XMODEM_TX_EOT_ANSWER:
      if (u8Char == ACK) return done(pTx, TRUE);
      if (u8Char == CAN) return done(pTx, FALSE);
      if (u8Char != NAK) return read_used(pTx);
      // A NAK of the first EOT is the usual guard against a line glitch: EOT once more.
      pTx->ePhase = XMODEM_TX_EOT2;
      return step(pTx, XMODEM_TX_SEND_EOT);
    case XMODEM_TX_EOT2_ANSWER:
      if (u8Char == ACK) return done(pTx, TRUE);
      if (u8Char == CAN) return done(pTx, FALSE);
      // A NAK of the second EOT merely uses up a read, so EOT goes out twice at most.
      return read_used(pTx);
    default:
      // No character was asked for: a caller out of step ends the transfer.
      return done(pTx, pTx->ePhase == XMODEM_TX_DONE_PHASE ? pTx->bResult : FALSE);
  }
}

XMODEM_TX_STEP U_XMODEM_TX_sTimeout(XMODEM_TX* pTx) {
  switch (pTx->ePhase) {
    case XMODEM_TX_WAIT_C:
      return done(pTx, FALSE);
    case XMODEM_TX_ANSWER:
    case XMODEM_TX_EOT_ANSWER:
    case XMODEM_TX_EOT2_ANSWER:
      return read_used(pTx);
    default:
      return done(pTx, pTx->ePhase == XMODEM_TX_DONE_PHASE ? pTx->bResult : FALSE);
  }
}

XMODEM_TX_STEP U_XMODEM_TX_sData(XMODEM_TX* pTx, BOOLEAN bHaveData) {
  if (pTx->ePhase != XMODEM_TX_DATA) return done(pTx, pTx->ePhase == XMODEM_TX_DONE_PHASE ? pTx->bResult : FALSE);
  // With no data at the first request, EOT directly follows the "C".
  if (bHaveData == FALSE) {
    pTx->ePhase = XMODEM_TX_EOT;
    return step(pTx, XMODEM_TX_SEND_EOT);
  }
  pTx->nAttempt = 1;
  pTx->ePhase = XMODEM_TX_BLOCK;
  return step(pTx, XMODEM_TX_SEND_BLOCK);
}

XMODEM_TX_STEP U_XMODEM_TX_sSent(XMODEM_TX* pTx, BOOLEAN bOk) {
  switch (pTx->ePhase) {
    case XMODEM_TX_BLOCK:
      // A block that could not be sent counts as a failed attempt and is retried after the pause;
      // an EOT that could not be sent ends the transfer.
      return bOk != FALSE ? read(pTx, XMODEM_TX_ANSWER) : attempt_failed(pTx);
    case XMODEM_TX_EOT:
      return bOk != FALSE ? read(pTx, XMODEM_TX_EOT_ANSWER) : done(pTx, FALSE);
    case XMODEM_TX_EOT2:
      return bOk != FALSE ? read(pTx, XMODEM_TX_EOT2_ANSWER) : done(pTx, FALSE);
    default:
      return done(pTx, pTx->ePhase == XMODEM_TX_DONE_PHASE ? pTx->bResult : FALSE);
  }
}

XMODEM_TX_STEP U_XMODEM_TX_sPaused(XMODEM_TX* pTx) {
  if (pTx->ePhase != XMODEM_TX_PAUSING) return done(pTx, pTx->ePhase == XMODEM_TX_DONE_PHASE ? pTx->bResult : FALSE);
  // The retry goes straight to sending without a new XMODEM_TX_NEXT_DATA, so the caller must keep
  // the block's data until its ACK.
  ++pTx->nAttempt;
  pTx->ePhase = XMODEM_TX_BLOCK;
  return step(pTx, XMODEM_TX_SEND_BLOCK);
}

XMODEM_TX_STEP U_XMODEM_TX_sCancel(XMODEM_TX* pTx) { return done(pTx, FALSE); }

// The XMODEM sender's rules as a pure state machine: the receiver's answers
// and time-outs in, the sender's next deed out. It touches no queue, thread
// or clock and holds no data: U_XMODEM_bTransmit (runtime/u_xmodem.h) drives
// it over a channel's queues and supplies the blocks; tests and the fuzz
// target drive it with bytes. A call the last step did not ask for ends
// the transfer (FALSE; a finished one keeps its result).
//
// The rules are U_XMODEM_bTransmit's: everything but "C" is skipped for up
// to 120 s each; each block has up to 10 attempts, each a drain of the line
// (a CAN there cancels), the block, and up to 10 reads of up to 1 s: ACK
// accepts it, CAN cancels, any other character (NAK included) or a missed
// read uses one up; a failed attempt waits 100 ms before the next. The end
// is EOT and up to 10 reads: ACK ends well, CAN cancels, NAK has EOT sent
// once more and up to 10 reads for its ACK.
#pragma once

#include "runtime/types.h"

// What the caller does next.
enum XMODEM_TX_DO : U8 {
  XMODEM_TX_READ = 0,    // wait up to u32WaitMs for a character: sChar, else sTimeout
  XMODEM_TX_NEXT_DATA,   // the data of block u8Block: sData(TRUE) when there is some, else sData(FALSE)
  XMODEM_TX_SEND_BLOCK,  // drain the line (a CAN: sCancel), send block u8Block, then sSent
  XMODEM_TX_PAUSE,       // wait u32WaitMs, then sPaused
  XMODEM_TX_SEND_EOT,    // drain the line (a CAN: sCancel), send EOT, then sSent
  XMODEM_TX_DONE,        // the transfer ended with bResult
};

struct XMODEM_TX_STEP {
  XMODEM_TX_DO eDo;
  U8 u8Block;
  U32 u32WaitMs;
  BOOLEAN bResult;
};

enum XMODEM_TX_PHASE : U8 {
  XMODEM_TX_WAIT_C = 0,
  XMODEM_TX_DATA,         // awaiting sData
  XMODEM_TX_BLOCK,        // awaiting sSent of the block
  XMODEM_TX_ANSWER,       // reading the block's answer
  XMODEM_TX_PAUSING,      // awaiting sPaused
  XMODEM_TX_EOT,          // awaiting sSent of the first EOT
  XMODEM_TX_EOT_ANSWER,   // reading its answer
  XMODEM_TX_EOT2,         // awaiting sSent of the second EOT
  XMODEM_TX_EOT2_ANSWER,  // reading its answer
  XMODEM_TX_DONE_PHASE,
};

struct XMODEM_TX {
  XMODEM_TX_PHASE ePhase;
  U8 u8Block;    // number of the block in hand
  int nAttempt;  // attempts at it so far
  int nReads;    // reads left for the answer
  BOOLEAN bResult;
};

XMODEM_TX_STEP U_XMODEM_TX_sStart(XMODEM_TX* pTx);
// One character from the line.
XMODEM_TX_STEP U_XMODEM_TX_sChar(XMODEM_TX* pTx, U8 u8Char);
// The wait of the last step passed without a character.
XMODEM_TX_STEP U_XMODEM_TX_sTimeout(XMODEM_TX* pTx);
// The answer to XMODEM_TX_NEXT_DATA.
XMODEM_TX_STEP U_XMODEM_TX_sData(XMODEM_TX* pTx, BOOLEAN bHaveData);
// The block or EOT went out (FALSE: a character could not be queued).
XMODEM_TX_STEP U_XMODEM_TX_sSent(XMODEM_TX* pTx, BOOLEAN bOk);
// The pause after a failed attempt is over.
XMODEM_TX_STEP U_XMODEM_TX_sPaused(XMODEM_TX* pTx);
// A CAN was among the characters drained before a block or EOT.
XMODEM_TX_STEP U_XMODEM_TX_sCancel(XMODEM_TX* pTx);

// The XMODEM receiver as a pure state machine: characters and time-outs in,
// answers out. It touches no queue, thread or clock: the caller reads the
// line, tells it the time (milliseconds on any monotonic scale) and sends the
// answers it returns. U_XMODEM_bReceive (runtime/u_xmodem.h) drives it over a
// channel's queues; tests and the fuzz target drive it with bytes.
//
// The rules are the receiver's of U_XMODEM_bReceive: "C" until a block opens
// (at most 119999 ms); a block is number, complement, 128 (SOH) or 1024 (STX)
// data bytes and the CRC; a good block is acknowledged, a repeat of the last
// good one acknowledged and dropped, any other fault answered with NAK once
// the line has been quiet for 1 s (what is left of the failed block could
// otherwise open false blocks, each another fault), and the eleventh fault in
// a row cancels. Between blocks other characters are skipped for up to 5 s;
// the sender's EOT is answered with NAK and its second EOT with ACK. A block
// larger than the room left cancels.
#pragma once

#include "runtime/types.h"
#include "runtime/u_xmodem.h"

// What the caller does next: send `au8Reply[0 .. u8ReplyCount)`, then (unless
// bDone) wait up to u32WaitMs for the next character.
struct XMODEM_RX_STEP {
  U8 au8Reply[8];
  U8 u8ReplyCount;
  // A reply that cannot be sent ends the transfer (the start phase's "C").
  BOOLEAN bReplyRequired;
  BOOLEAN bDone;
  BOOLEAN bResult;  // when bDone: TRUE only for a confirmed end
  U32 u32WaitMs;
};

enum XMODEM_RX_PHASE : U8 {
  XMODEM_RX_START = 0,   // "C" sent, awaiting what opens a block
  XMODEM_RX_START_CAN,   // a CAN in the start phase: a second one aborts
  XMODEM_RX_NUMBER,      // the block number
  XMODEM_RX_COMPLEMENT,  // its ones' complement
  XMODEM_RX_DATA,        // the data bytes
  XMODEM_RX_CRC_HIGH,
  XMODEM_RX_CRC_LOW,
  XMODEM_RX_BETWEEN,      // awaiting the next block or the end
  XMODEM_RX_BETWEEN_CAN,  // a CAN between blocks: a second one aborts
  XMODEM_RX_PURGE,        // a block failed: the rest of it is skipped until the line is quiet
  XMODEM_RX_EOT,          // NAK sent for the first EOT, awaiting the second
  XMODEM_RX_DONE,
};

struct XMODEM_RX {
  XMODEM_RX_PHASE ePhase;
  U8* pu8Buffer;  // where the next good block goes
  S32 s32Room;    // bytes left in the buffer (the block buffer's size with a callback)
  RECEIVE_BLOCK_FUNCTION* pfnBlock;
  void* pParam;
  U64 u64StartMs;   // the start phase began
  U32 u32Received;  // bytes delivered (with a callback: the last block's length)
  U8 u8Expected;    // number of the next new block
  bool bAnyGood;    // a good block came: its repeat is accepted
  bool bRepeat;     // the block being read repeats the last good one
  U32 u32Errors;    // faults in a row
  U32 u32Length;    // 128 or 1024
  U32 u32Have;      // data bytes read of this block
  U8 u8Number;
  U16 u16Crc;
  U8 u8CrcHigh;
  U32 u32Purged;                  // characters skipped after a failed block
  int nEotReads;                  // reads left for the second EOT
  U8 au8Repeat[XMODEM_BLOCK_1K];  // where a repeated block's copy goes
};

// Begins a transfer into pu8Buffer (s32Size bytes; with pfnBlock, one block
// buffer of at least 1024 bytes that each good block passes through). The
// step sends the first "C".
XMODEM_RX_STEP U_XMODEM_RX_sStart(XMODEM_RX* pRx, U8* pu8Buffer, S32 s32Size, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                                  void* pParam, U64 u64NowMs);
// One character from the line.
XMODEM_RX_STEP U_XMODEM_RX_sChar(XMODEM_RX* pRx, U8 u8Char, U64 u64NowMs);
// The wait of the last step passed without a character.
XMODEM_RX_STEP U_XMODEM_RX_sTimeout(XMODEM_RX* pRx, U64 u64NowMs);

// XMODEM-1K with CRC-16 over the serial-port task's queues of a channel.
//
// The module never touches a UART: it puts bytes into the channel's transmit
// queue (1-byte elements) and takes them from its receive queue (16-bit
// elements, the character in the low byte); the serial-port task moves them.
// Blocks on the wire: STX, number, its ones' complement, 1024 data bytes (a
// short last block padded with 0x1A), CRC high, CRC low. The receiver starts
// with "C" and also accepts 128-byte SOH blocks. One transfer runs at a time,
// under RES_XMODEM.
#pragma once

#include "runtime/types.h"

inline constexpr S32 XMODEM_BLOCK_1K = 1024;

// Result of the steps of a transfer.
enum XMODEM_STAT : U8 {
  XMODEM_ABORT = 1,
  XMODEM_RETRY = 2,
  XMODEM_TIMEOUT = 3,
  XMODEM_STX = 4,
  XMODEM_SOH = 5,
  XMODEM_EOT = 6,
  XMODEM_CRC_ERROR = 7,
  XMODEM_OVERFLOW = 8,
  XMODEM_OK = 9,
};

// Fills `buffer` with the next piece of data (up to 1024 bytes) and returns
// its count; 0 when there is no more.
using TRANSMIT_BLOCK_FUNCTION = U32(U8* buffer, void* param);
// Takes one good block; called once more with count 0 and null at the end.
using RECEIVE_BLOCK_FUNCTION = void(U32 count, U8* data, void* param);

// Sends a buffer (no callback) or the blocks a callback fills into `pcBuffer`
// (at least 1024 bytes). TRUE when the receiver acknowledged the end.
BOOLEAN U_XMODEM_bTransmit(U8 u8Port, BYTE* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam);

// Receives into a buffer of `*ps32SizeOfBufferBytes` bytes, or block by block
// into a callback (the buffer then holds one 1024-byte block and is reused).
// On return `*ps32SizeOfBufferBytes` holds the bytes received (with a
// callback, the length of the last block delivered). TRUE only when the
// sender ended the transfer with EOT and the handshake completed.
BOOLEAN U_XMODEM_bReceive(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam);

// Sends CAN eight times on the channel of the current (or last) transfer.
void U_XMODEM_vAbortReceive(void);

// The CRC-16/XMODEM of `count` bytes (the table CRC over the data and two zero bytes).
U16 U_XMODEM_u16Crc(const U8* data, S32 count);

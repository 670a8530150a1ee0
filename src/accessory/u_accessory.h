// The wired accessory register bus, client side: Modbus-style request frames
// (function 3 reads consecutive 16-bit registers, function 16 writes them),
// handed to the accessory communication task (mailbox in item 'TACC') with a
// reply mailbox; 16-bit, 32-bit and float values in the frame's big-endian
// layout; the frame's longitudinal redundancy check; and a firmware download
// to an accessory as register writes driven by the replies.
//
// Write frame (message memory, 2 x count + 7 bytes): address, 16, first
// register (U16), count (U16), byte count, the values high byte first. A read
// request is the first six bytes with function 3; its buffer (2 x count + 7
// bytes) also receives the reply: address, function (bit 7 set: refused),
// byte count, the values from byte 3.
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

enum ACC_COMM_ERROR : U32 {
  ERROR_TIMEOUT = 1,
  ERROR_LRC = 2,
  ERROR_BAD_CHR = 3,
  ERROR_NO_TERMINATOR = 4,
  ERROR_OVERRUN_ON_INPUT = 5,
  ERROR_OVERRUN_ON_CONVERT = 6,
  ERROR_INTERNAL_ERROR = 7,
  ERROR_BAD_ID = 8,
  ERROR_NO_ERROR = 9,
  ERROR_NOT_SENT = 10,
};

enum DESTINATION_ENDIAN_MODE : U32 {
  DESTINATION_BIG_ENDIAN = 1,     // image words copied as stored
  DESTINATION_LITTLE_ENDIAN = 2,  // the two bytes of every image word swapped
};

enum I_STATUS : U32 {
  SENDING_SWITCH_TO_PROGRAM_MODE = 1,
  SENDING_RECORD_0 = 2,
  SENDING_DATA = 3,
  SENDING_LAST_RECORD = 4,
};

enum E_STATUS : U32 {
  DOWNLOAD_RUNNING = 1,
  DOWNLOAD_FAIL = 2,
  DOWNLOAD_SUCCESS = 3,
};

inline constexpr U8 ACC_FUNCTION_READ = 3;
inline constexpr U8 ACC_FUNCTION_WRITE = 16;
inline constexpr U8 ACC_FUNCTION_REFUSED = 0x80;
// The most registers one request moves (the byte count is one byte).
inline constexpr int ACC_MAX_REGISTERS = 127;
// The download's registers and block sizes.
inline constexpr U16 ACC_MODE_REGISTER = 5;
inline constexpr U16 ACC_PROGRAM_MODE = 2;
inline constexpr U16 ACC_DOWNLOAD_REGISTER = 0x0010;
inline constexpr U32 ACC_BLOCK0_BYTES = 60;
inline constexpr U32 ACC_BLOCK_BYTES = 64;
inline constexpr U16 ACC_LAST_BLOCK_FLAG = 0x8000;
inline constexpr U32 ACC_SWITCH_WAIT_MS = 2000;
inline constexpr U32 ACC_RETRY_WAIT_MS = 250;
inline constexpr U32 ACC_RETRIES = 2;
// How long a download waits for the communication task's mailbox.
inline constexpr U32 ACC_TACC_WAIT_MS = 5000;
inline constexpr U32 ACC_TACC_POLL_MS = 8;

// The request to the communication task; it fills `error` and posts the
// message back to `replyMailbox`.
struct MSG_SEND_2_ACCESSORY {
  GENERIC_MESSAGE header;  // CMD_ID_SEND_2_ACCESSORY
  U8* pu8Transmit;
  U32 u32TxCount;
  U8* pu8Receive;  // the same buffer as pu8Transmit
  U32 u32RxCount;
  ACC_COMM_ERROR error;
  MBOX replyMailbox;
  U32 private1;  // the caller's tags, returned with the reply
  U32 private2;
};

// A download in progress (message memory), kept by the host from the start
// to the step that ends it.
struct ACCESSORY_CODE_UPDATE {
  MBOX mboxAccComm;
  MBOX mboxHost;
  const U8* pu8CodeStart;
  const U8* pu8Current;  // start of the block in flight
  U32 u32FirstWord;
  U16 u16Sequence;
  I_STATUS eInternalStatus;
  U32 u32ImageSize;
  U32 u32BytesLeft;  // image bytes from pu8Current on
  U8 u8AccessoryAddress;
  U32 u32RetryCount;
  U32 u32LastTransmitSize;  // image bytes in the block in flight
  U32 u32ResponseCode1;
  DESTINATION_ENDIAN_MODE eEndian;
};

// The communication task's mailbox from 'TACC', looked for every 8 ms for at
// most `u32WaitMs` on the service clock; 0 when it did not appear.
MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(U32 u32WaitMs = ACC_TACC_WAIT_MS);

// A write frame for `nWriteRegisterCount` registers (1 to 127) with address,
// function 16, count and byte count filled; NULL (logged) for another count.
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 address);
// The frame's first register number.
void U_ACCESSORY_vSetStartRegister(U8* pu8Buffer, U16 u16StartRegister);

// Values into a write frame at byte 7 + 2 x index, most significant first.
void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value);
void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value);
void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, const float* pfValue);
// The same layouts read from a reply at byte 3 + 2 x index.
U16 U_ACCESSORY_vExtractRegister(const U8* pu8Buffer, int nRegisterIndex);
U32 U_ACCESSORY_vExtractRegister32(const U8* pu8Buffer, int nRegisterIndex);
float U_ACCESSORY_vExtractRegisterFloat(const U8* pu8Buffer, int nRegisterIndex);

// Copies nCount 16-bit words from pu8Source into a write frame from register
// index nStart on: as stored for a big-endian destination, each word's two
// bytes swapped for a little-endian one.
void U_ACCESSORY_vStuffBuffer(U8* pu8Dest, const U8* pu8Source, int nStart, int nCount, DESTINATION_ENDIAN_MODE eEndian);

// Wraps a write frame into MSG_SEND_2_ACCESSORY and posts it (priority 3).
// When the post is refused the frame and the message are freed (logged).
void U_ACCESSORY_vSendTransmitMessage(U8* pu8Buffer, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply);
// Builds a read request for nReadRegisterCount registers (1 to 127) and posts it.
void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination);
// Posts a message the caller filled: command, ERROR_NO_ERROR and the reply
// mailbox are set here.
void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply);
// TRUE when the reply carries ERROR_NO_ERROR and bit 7 of its function byte is clear.
BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg);
// Minus the 32-bit sum of the bytes; its low byte makes the bytes sum to 0
// modulo 256. 0 for no bytes.
U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length);

// Starts a download of an image of u32CodeSize bytes (even, at least 60):
// waits for 'TACC' (at most 5 s) and sends the switch to program mode. NULL
// (logged) for a missing, short or odd image or when 'TACC' did not appear.
// The image must stay until the download ends.
ACCESSORY_CODE_UPDATE* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, const U8* pu8Program, U32 u32CodeSize,
                                                       MBOX mboxHost, U32 u32FirstWord, U32 u32ResponseCode1,
                                                       DESTINATION_ENDIAN_MODE eEndian);
// Advances a download with one reply (its tag private1 is the download's):
// waits 2 s after the switch and 250 ms after a refused block on the service
// clock, sends the next block or the same again. Frees the reply and its
// buffer; on success or failure also the control block.
E_STATUS U_ACCESSORY_eProcessProgramming(ACCESSORY_CODE_UPDATE* psControlIn, MSG_SEND_2_ACCESSORY* pMsg);

// The block writes of a download.
void U_ACCESSORY_vSendBlock0(ACCESSORY_CODE_UPDATE* psControl);
void U_ACCESSORY_vSendCurrentBlock(ACCESSORY_CODE_UPDATE* psControl);
void U_ACCESSORY_vSendLastBlock(ACCESSORY_CODE_UPDATE* psControl);

// ---- The step without waits, sends or frees (tests, fuzzing) ----
enum ACC_SEND : U32 { ACC_SEND_NONE = 0, ACC_SEND_SWITCH, ACC_SEND_BLOCK0, ACC_SEND_DATA, ACC_SEND_LAST };
struct ACC_STEP {
  E_STATUS eStatus;
  U32 u32WaitMs;   // the wait first (also before a failure is reported)
  ACC_SEND eSend;  // what to send afterwards
};
// What one reply (good or not) does to the download: the control block is
// brought to its next state and the step says what to wait and send.
ACC_STEP U_ACCESSORY_sNextStep(ACCESSORY_CODE_UPDATE* psControl, BOOLEAN bGood);
// Fills a control block for an image as the start does (no wait, no send);
// FALSE for a missing, short or odd image.
BOOLEAN U_ACCESSORY_bPrepareDownload(ACCESSORY_CODE_UPDATE* psControl, U8 u8AccessoryAddress, const U8* pu8Program,
                                     U32 u32CodeSize, MBOX mboxAccComm, MBOX mboxHost, U32 u32FirstWord,
                                     U32 u32ResponseCode1, DESTINATION_ENDIAN_MODE eEndian);

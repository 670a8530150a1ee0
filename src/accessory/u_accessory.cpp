// The wired accessory register bus and its firmware download.
#include "accessory/u_accessory.h"

#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

constexpr PRIORITY kSendPriority = NORMAL_PRIORITY;
// The reply to a write echoes only these fields of the request, so its length does not depend on
// how many registers were written.
constexpr U32 kWriteReplyBytes = 6;  // address, function, first register, count

// Seven header bytes plus two for each register: 3 registers need 13 bytes. Read requests use the
// same size, which leaves room for their reply of 2 x count + 3 bytes.
U32 frame_bytes(int registers) { return static_cast<U32>(2 * registers + 7); }

void put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v & 0xFF);
}

U16 get16(const U8* p) { return static_cast<U16>((p[0] << 8) | p[1]); }

// Copying the bytes takes the float's bit pattern unchanged; a cast would convert the number
// instead, and reading it through a U32 pointer would break the aliasing rules.
U32 float_bits(float f) {
  U32 bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Posts a request, or frees it with its frame when the post is refused.
void post(MSG_SEND_2_ACCESSORY* msg, MBOX destination) {
  // Once the post succeeds, the message and its frame belong to the receiver and must not be
  // touched here again.
  const ERC erc = L_MBOX_Send(destination, &msg->header.msghdr, kSendPriority, 0);
  if (erc != 0) {
    log_me("ACCESSORY: request to mailbox %d refused (%d): dropped", static_cast<int>(destination),
           static_cast<int>(erc));
    // The frame goes first because its pointer is read out of the message.
    H_MEMORY_vFree(msg->pu8Transmit);
    H_MEMORY_vFree(msg);
  }
}

// A write frame of `registers` registers to `first` with the sequence word,
// then (block 0) the first word, then `bytes` image bytes from `image`.
U8* block_frame(const ACCESSORY_CODE_UPDATE* c, U16 sequence, bool first_word, const U8* image, U32 bytes) {
  // Expects an even byte count. Block 0 has 1 + 2 + 30 = 33 registers and a full data block 1 + 32
  // = 33, so both give a 73-byte frame.
  const int words = static_cast<int>(bytes / 2);
  const int registers = 1 + (first_word ? 2 : 0) + words;
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(registers, c->u8AccessoryAddress);
  if (frame == nullptr) return nullptr;
  U_ACCESSORY_vSetStartRegister(frame, ACC_DOWNLOAD_REGISTER);
  U_ACCESSORY_vInsertRegister(frame, 0, sequence);
  int index = 1;
  if (first_word) {
    // The high half goes first. For a little-endian accessory the halves were already exchanged
    // when the download was prepared.
    U_ACCESSORY_vInsertRegister(frame, 1, static_cast<U16>(c->u32FirstWord >> 16));
    U_ACCESSORY_vInsertRegister(frame, 2, static_cast<U16>(c->u32FirstWord & 0xFFFF));
    index = 3;
  }
  // The image words start behind the sequence word, at index 1, or at index 3 when the first word
  // sits between them.
  U_ACCESSORY_vStuffBuffer(frame, image, index, words, c->eEndian);
  return frame;
}

void send_frame(ACCESSORY_CODE_UPDATE* c, U8* frame) {
  // A frame that could not be built is skipped here, so the block senders can pass on their result
  // unchecked.
  if (frame == nullptr) return;
  U_ACCESSORY_vSendTransmitMessage(frame, c->u32ResponseCode1, 0, c->mboxAccComm, c->mboxHost);
}

// The switch is an ordinary one-register write of 9 bytes and carries neither a sequence word nor
// image data.
void send_switch(ACCESSORY_CODE_UPDATE* c) {
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(1, c->u8AccessoryAddress);
  if (frame == nullptr) return;
  U_ACCESSORY_vSetStartRegister(frame, ACC_MODE_REGISTER);
  U_ACCESSORY_vInsertRegister(frame, 0, ACC_PROGRAM_MODE);
  send_frame(c, frame);
}

// The block that follows a good one: the last one when at most 64 bytes remain.
ACC_SEND next_block(ACCESSORY_CODE_UPDATE* c) {
  // Expects u32BytesLeft to be already reduced by the acknowledged block. Exactly 64 bytes left go
  // out as the last block; 66 left make a full block and then a last one of 2 bytes.
  if (c->u32BytesLeft <= ACC_BLOCK_BYTES) {
    c->eInternalStatus = SENDING_LAST_RECORD;
    c->u32LastTransmitSize = c->u32BytesLeft;
    return ACC_SEND_LAST;
  }
  c->eInternalStatus = SENDING_DATA;
  c->u32LastTransmitSize = ACC_BLOCK_BYTES;
  return ACC_SEND_DATA;
}

// A bad reply leaves the state, sequence and image position alone, so the state by itself tells
// which sender rebuilds the identical block.
ACC_SEND same_block(const ACCESSORY_CODE_UPDATE* c) {
  switch (c->eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE: return ACC_SEND_SWITCH;
    case SENDING_RECORD_0: return ACC_SEND_BLOCK0;
    case SENDING_DATA: return ACC_SEND_DATA;
    case SENDING_LAST_RECORD: return ACC_SEND_LAST;
  }
  return ACC_SEND_NONE;
}

}  // namespace

MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(U32 u32WaitMs) {
  const U64 start = svc_clock::mono_ms();
  for (;;) {
    // The item is looked up before the time is checked, so a wait of 0 still makes one attempt. A
    // stored value of 0 counts as not there yet.
    U32 value = 0;
    if (H_DATABASE_bFetchU32(FOURCC("TACC"), &value, nullptr, nullptr) && value != 0) return static_cast<MBOX>(value);
    if (svc_clock::mono_ms() - start >= u32WaitMs) return 0;
    svc_clock::sleep_ms(ACC_TACC_POLL_MS);
  }
}

U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 address) {
  // The upper limit keeps the byte count within byte 6: 127 registers give 254, while 128 would
  // give 256 and be stored as 0.
  if (nWriteRegisterCount < 1 || nWriteRegisterCount > ACC_MAX_REGISTERS) {
    log_me("ACCESSORY: a write of %d registers (1 to %d): refused", nWriteRegisterCount, ACC_MAX_REGISTERS);
    return nullptr;
  }
  const U32 size = frame_bytes(nWriteRegisterCount);
  auto* frame = static_cast<U8*>(H_MEMORY_pvMalloc(size));
  // The start register and the values stay zero until the caller sets them. The caller owns the
  // frame until it hands it over for sending.
  std::memset(frame, 0, size);
  frame[0] = address;
  frame[1] = ACC_FUNCTION_WRITE;
  put16(frame + 4, static_cast<U16>(nWriteRegisterCount));
  frame[6] = static_cast<U8>(2 * nWriteRegisterCount);
  return frame;
}

void U_ACCESSORY_vSetStartRegister(U8* pu8Buffer, U16 u16StartRegister) { put16(pu8Buffer + 2, u16StartRegister); }

// The index counts from 0 and must stay below the count the frame was made for, since the frame's
// size is fixed by then.
void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value) {
  put16(pu8Buffer + 7 + 2 * nRegisterIndex, u16Value);
}

// Fills two registers, nRegisterIndex and the one after it, so the next free index is two higher.
void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value) {
  put16(pu8Buffer + 7 + 2 * nRegisterIndex, static_cast<U16>(u32Value >> 16));
  put16(pu8Buffer + 9 + 2 * nRegisterIndex, static_cast<U16>(u32Value & 0xFFFF));
}

void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, const float* pfValue) {
  U_ACCESSORY_vInsertRegister32(pu8Buffer, nRegisterIndex, float_bits(*pfValue));
}

// Reply values start at byte 3, after address, function and byte count, whereas those of a write
// frame start at byte 7. This offset therefore suits read replies only.
U16 U_ACCESSORY_vExtractRegister(const U8* pu8Buffer, int nRegisterIndex) {
  return get16(pu8Buffer + 3 + 2 * nRegisterIndex);
}

U32 U_ACCESSORY_vExtractRegister32(const U8* pu8Buffer, int nRegisterIndex) {
  // The widening to U32 comes before the shift because a U16 would be promoted to a signed int,
  // which a high half of 0x8000 or more would overflow.
  return (static_cast<U32>(get16(pu8Buffer + 3 + 2 * nRegisterIndex)) << 16) |
         get16(pu8Buffer + 5 + 2 * nRegisterIndex);
}

float U_ACCESSORY_vExtractRegisterFloat(const U8* pu8Buffer, int nRegisterIndex) {
  const U32 bits = U_ACCESSORY_vExtractRegister32(pu8Buffer, nRegisterIndex);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void U_ACCESSORY_vStuffBuffer(U8* pu8Dest, const U8* pu8Source, int nStart, int nCount,
                              DESTINATION_ENDIAN_MODE eEndian) {
  // nStart counts registers in the frame, not in the source: reading always begins at pu8Source,
  // which must hold 2 x nCount bytes.
  U8* out = pu8Dest + 7 + 2 * nStart;
  for (int i = 0; i < nCount; ++i) {
    const U8 a = pu8Source[2 * i];
    const U8 b = pu8Source[2 * i + 1];
    const bool swap = eEndian == DESTINATION_LITTLE_ENDIAN;
    // Stored bytes 12 34 go out as 34 12 for a little-endian destination and as 12 34 otherwise.
    out[2 * i] = swap ? b : a;
    out[2 * i + 1] = swap ? a : b;
  }
}

// Takes over the frame: after this call the caller must neither use nor free it, whether or not
// the post succeeds.
void U_ACCESSORY_vSendTransmitMessage(U8* pu8Buffer, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply) {
  if (pu8Buffer == nullptr) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_SEND_2_ACCESSORY>(CMD_ID_SEND_2_ACCESSORY);
  msg->pu8Transmit = pu8Buffer;
  // The reply shares the request's buffer, so there is one allocation to free. The smallest write
  // frame, 9 bytes, still holds the 6-byte reply.
  msg->pu8Receive = pu8Buffer;
  // The length comes from the frame's own byte count: one register gives 2 + 7 = 9 bytes.
  msg->u32TxCount = static_cast<U32>(pu8Buffer[6]) + 7;
  msg->u32RxCount = kWriteReplyBytes;
  msg->private1 = u32Response1;
  msg->private2 = u32Response2;
  U_ACCESSORY_vSend2Accessory(msg, mboxDestination, mboxReply);
}

void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination) {
  if (nReadRegisterCount < 1 || nReadRegisterCount > ACC_MAX_REGISTERS) {
    log_me("ACCESSORY: a read of %d registers (1 to %d): refused", nReadRegisterCount, ACC_MAX_REGISTERS);
    return;
  }
  // Sized for the reply rather than the request: reading 4 registers allocates 15 bytes, sends 6
  // and expects 11 back.
  const U32 size = frame_bytes(nReadRegisterCount);
  auto* frame = static_cast<U8*>(H_MEMORY_pvMalloc(size));
  std::memset(frame, 0, size);
  frame[0] = u8Destination;
  frame[1] = ACC_FUNCTION_READ;
  put16(frame + 2, u16StartRegister);
  put16(frame + 4, static_cast<U16>(nReadRegisterCount));
  auto* msg = H_MEMORY_pNewMessage<MSG_SEND_2_ACCESSORY>(CMD_ID_SEND_2_ACCESSORY);
  msg->pu8Transmit = frame;
  msg->pu8Receive = frame;
  msg->u32TxCount = 6;
  msg->u32RxCount = static_cast<U32>(2 * nReadRegisterCount + 3);
  msg->private1 = u32Response1;
  msg->private2 = u32Response2;
  U_ACCESSORY_vSend2Accessory(msg, mboxDestination, mboxReply);
}

void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply) {
  if (pMsg == nullptr) return;
  // These fields must be set before the post, because afterwards the message belongs to the
  // receiver. Resetting the error also keeps an old result out of a message that is sent again.
  pMsg->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  pMsg->error = ERROR_NO_ERROR;
  pMsg->replyMailbox = mboxReply;
  post(pMsg, mboxDestination);
}

BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg) {
  // ERROR_NO_ERROR is 9, not 0, so a message with a zeroed error field counts as failed. The
  // buffer is looked at only when the transfer itself succeeded.
  if (pMsg == nullptr || pMsg->error != ERROR_NO_ERROR || pMsg->pu8Receive == nullptr) return FALSE;
  // A refused write comes back with function 0x90, which is 16 with bit 7 set.
  return (pMsg->pu8Receive[1] & ACC_FUNCTION_REFUSED) == 0 ? TRUE : FALSE;
}

U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length) {
  U32 sum = 0;
  for (U32 i = 0; i < u32Length; ++i) sum += pu8Data[i];
  // Unsigned arithmetic wraps by definition. Bytes 1, 2, 3 sum to 6 and give 0xFFFFFFFA; its low
  // byte 0xFA added to 6 makes 256.
  return 0u - sum;
}

BOOLEAN U_ACCESSORY_bPrepareDownload(ACCESSORY_CODE_UPDATE* c, U8 u8AccessoryAddress, const U8* pu8Program,
                                     U32 u32CodeSize, MBOX mboxAccComm, MBOX mboxHost, U32 u32FirstWord,
                                     U32 u32ResponseCode1, DESTINATION_ENDIAN_MODE eEndian) {
  // Block 0 takes 60 image bytes unconditionally, hence the minimum, and the image travels as
  // 16-bit words, hence the even size. A refused image leaves the control block untouched.
  if (c == nullptr || pu8Program == nullptr || u32CodeSize < ACC_BLOCK0_BYTES || (u32CodeSize & 1u) != 0) {
    log_me("ACCESSORY: an image of %u bytes (even, at least %u): not downloaded", static_cast<unsigned>(u32CodeSize),
           static_cast<unsigned>(ACC_BLOCK0_BYTES));
    return FALSE;
  }
  *c = ACCESSORY_CODE_UPDATE{};
  c->mboxAccComm = mboxAccComm;
  c->mboxHost = mboxHost;
  c->pu8CodeStart = pu8Program;
  c->pu8Current = pu8Program;
  // Only the halves change places, not the bytes inside them: 0x12345678 becomes 0x56781234, so
  // the frame carries 0x5678 before 0x1234.
  c->u32FirstWord = eEndian == DESTINATION_LITTLE_ENDIAN ? (u32FirstWord << 16) | (u32FirstWord >> 16) : u32FirstWord;
  c->u16Sequence = 0;
  c->eInternalStatus = SENDING_SWITCH_TO_PROGRAM_MODE;
  c->u32ImageSize = u32CodeSize;
  c->u32BytesLeft = u32CodeSize;
  c->u8AccessoryAddress = u8AccessoryAddress;
  c->u32RetryCount = ACC_RETRIES;
  // Nothing of the image is in flight during the switch; the size is set when block 0 is chosen.
  c->u32LastTransmitSize = 0;
  c->u32ResponseCode1 = u32ResponseCode1;
  c->eEndian = eEndian;
  return TRUE;
}

ACCESSORY_CODE_UPDATE* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, const U8* pu8Program, U32 u32CodeSize,
                                                       MBOX mboxHost, U32 u32FirstWord, U32 u32ResponseCode1,
                                                       DESTINATION_ENDIAN_MODE eEndian) {
  // Checking the image in a local copy first means a bad one is refused without the wait for the
  // mailbox, and neither failure path has anything to free. The mailbox passed as 0 is filled in
  // once it is known.
  ACCESSORY_CODE_UPDATE prepared;
  if (!U_ACCESSORY_bPrepareDownload(&prepared, u8AccessoryAddress, pu8Program, u32CodeSize, 0, mboxHost, u32FirstWord,
                                    u32ResponseCode1, eEndian)) {
    return nullptr;
  }
  const MBOX comm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox(ACC_TACC_WAIT_MS);
  if (comm == 0) {
    log_me("ACCESSORY: no accessory communication task (TACC) after %u ms: download not started",
           static_cast<unsigned>(ACC_TACC_WAIT_MS));
    return nullptr;
  }
  prepared.mboxAccComm = comm;
  auto* c = static_cast<ACCESSORY_CODE_UPDATE*>(H_MEMORY_pvMalloc(sizeof(ACCESSORY_CODE_UPDATE)));
  *c = prepared;
  // Only the switch is sent here. The host must pass each reply to
  // U_ACCESSORY_eProcessProgramming, which sends everything that follows.
  send_switch(c);
  return c;
}

// A 200-byte image runs as the switch, block 0 with 60 bytes, two data blocks of 64 with sequences
// 1 and 2, and a last block of 12 with sequence word 0x8003. Every good reply before the last
// block restores the two retries, so a block is sent at most three times.
ACC_STEP U_ACCESSORY_sNextStep(ACCESSORY_CODE_UPDATE* c, BOOLEAN bGood) {
  ACC_STEP step{DOWNLOAD_RUNNING, 0, ACC_SEND_NONE};
  if (c == nullptr) return ACC_STEP{DOWNLOAD_FAIL, 0, ACC_SEND_NONE};
  switch (c->eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE:
    case SENDING_RECORD_0:
    case SENDING_DATA:
      if (bGood) {
        // The switch moved no image bytes, so it returns before the code below that advances the
        // sequence and position.
        if (c->eInternalStatus == SENDING_SWITCH_TO_PROGRAM_MODE) {
          // The accessory restarts into its loader.
          step.u32WaitMs = ACC_SWITCH_WAIT_MS;
          c->eInternalStatus = SENDING_RECORD_0;
          c->u16Sequence = 0;
          c->u32LastTransmitSize = ACC_BLOCK0_BYTES;
          c->u32RetryCount = ACC_RETRIES;
          step.eSend = ACC_SEND_BLOCK0;
          return step;
        }
        c->u16Sequence = static_cast<U16>(c->u16Sequence + 1);
        c->u32RetryCount = ACC_RETRIES;
        // The position must advance before next_block runs, as that reads u32BytesLeft and
        // overwrites u32LastTransmitSize with the size of the coming block.
        c->pu8Current += c->u32LastTransmitSize;
        c->u32BytesLeft -= c->u32LastTransmitSize;
        step.eSend = next_block(c);
        return step;
      }
      // Set ahead of the retry check, so the wait applies to the final failure in these states as
      // well as to a resend.
      step.u32WaitMs = ACC_RETRY_WAIT_MS;
      if (c->u32RetryCount == 0) {
        step.eStatus = DOWNLOAD_FAIL;
        return step;
      }
      --c->u32RetryCount;
      step.eSend = same_block(c);
      return step;
    case SENDING_LAST_RECORD:
      if (bGood) {
        step.eStatus = DOWNLOAD_SUCCESS;
        return step;
      }
      if (c->u32RetryCount == 0) {
        step.eStatus = DOWNLOAD_FAIL;
        return step;
      }
      --c->u32RetryCount;
      step.u32WaitMs = ACC_RETRY_WAIT_MS;
      step.eSend = ACC_SEND_LAST;
      return step;
  }
  // Reached only when the state holds none of the four known values.
  step.eStatus = DOWNLOAD_FAIL;
  return step;
}

void U_ACCESSORY_vSendBlock0(ACCESSORY_CODE_UPDATE* c) {
  if (c == nullptr) return;
  // Reads from the start of the image with a fixed sequence of 0, so a resend is identical.
  send_frame(c, block_frame(c, 0, true, c->pu8CodeStart, ACC_BLOCK0_BYTES));
}

void U_ACCESSORY_vSendCurrentBlock(ACCESSORY_CODE_UPDATE* c) {
  if (c == nullptr) return;
  send_frame(c, block_frame(c, c->u16Sequence, false, c->pu8Current, ACC_BLOCK_BYTES));
}

void U_ACCESSORY_vSendLastBlock(ACCESSORY_CODE_UPDATE* c) {
  if (c == nullptr) return;
  // The flag goes into the transmitted word only; u16Sequence keeps its plain value, so a resend
  // builds the same word.
  const U16 sequence = static_cast<U16>(c->u16Sequence | ACC_LAST_BLOCK_FLAG);
  // A 60-byte image is used up by block 0, leaving 0 bytes here; the frame then holds just the
  // flagged sequence word.
  send_frame(c, block_frame(c, sequence, false, c->pu8Current, c->u32BytesLeft));
}

E_STATUS U_ACCESSORY_eProcessProgramming(ACCESSORY_CODE_UPDATE* psControlIn, MSG_SEND_2_ACCESSORY* pMsg) {
  // The verdict has to be taken before the reply and its buffer are freed below. A null reply
  // counts as a bad one and uses up a retry.
  const BOOLEAN good = U_ACCESSORY_bTransmitGood(pMsg);
  if (pMsg != nullptr) {
    // Transmit and receive pointers name the same buffer, so this one free covers both.
    H_MEMORY_vFree(pMsg->pu8Transmit);
    H_MEMORY_vDumpMail(&pMsg->header.msghdr);
  }
  const ACC_STEP step = U_ACCESSORY_sNextStep(psControlIn, good);
  // Sleeps in the calling task, which handles nothing else meanwhile, for up to 2 seconds after
  // the switch.
  if (step.u32WaitMs != 0) svc_clock::sleep_ms(step.u32WaitMs);
  switch (step.eSend) {
    case ACC_SEND_SWITCH: send_switch(psControlIn); break;
    case ACC_SEND_BLOCK0: U_ACCESSORY_vSendBlock0(psControlIn); break;
    case ACC_SEND_DATA: U_ACCESSORY_vSendCurrentBlock(psControlIn); break;
    case ACC_SEND_LAST: U_ACCESSORY_vSendLastBlock(psControlIn); break;
    case ACC_SEND_NONE: break;
  }
  // The log line reads the control block, so it comes before the free. After any result other than
  // DOWNLOAD_RUNNING the host must drop its pointer.
  if (step.eStatus != DOWNLOAD_RUNNING) {
    log_me("ACCESSORY: download to %u %s", psControlIn != nullptr ? psControlIn->u8AccessoryAddress : 0u,
           step.eStatus == DOWNLOAD_SUCCESS ? "done" : "failed");
    H_MEMORY_vFree(psControlIn);
  }
  return step.eStatus;
}

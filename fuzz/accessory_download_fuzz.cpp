// The accessory firmware download driven by replies: the first bytes give
// the image size and the endian mode, then each byte is one reply (its error
// code and function byte). Every block the download writes is built and
// taken back from the communication mailbox; the download must stay inside
// its image and end within three tries of each block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "accessory/u_accessory.h"
#include "fuzz_env.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"

namespace {

constexpr MBOX kComm = M_ACC_COMM;
constexpr MBOX kHost = M_ACC_REPLY;

// Takes every request back; the frame lies within 2 x 33 + 7 bytes.
void drain() {
  while (MSGHEADER* h = L_MBOX_Receive(kComm)) {
    auto* msg = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
    FUZZ_CHECK(msg->u32TxCount >= 9 && msg->u32TxCount <= 2 * 33 + 7);
    FUZZ_CHECK(msg->pu8Transmit[1] == ACC_FUNCTION_WRITE);
    H_MEMORY_vFree(msg->pu8Transmit);
    H_MEMORY_vFree(msg);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  const U32 image_size = in.u16() % 1200;
  const DESTINATION_ENDIAN_MODE endian = (in.byte() & 1) ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN;
  std::vector<U8> image(image_size);
  for (U32 i = 0; i < image_size; ++i) image[i] = static_cast<U8>(i);
  ACCESSORY_CODE_UPDATE c;
  if (!U_ACCESSORY_bPrepareDownload(&c, 1, image.data(), image_size, kComm, kHost, 0x01020304u, 5, endian)) {
    FUZZ_CHECK(image_size < ACC_BLOCK0_BYTES || (image_size & 1) != 0);
    return 0;
  }
  const U32 blocks = 2 + (image_size - ACC_BLOCK0_BYTES + ACC_BLOCK_BYTES - 1) / ACC_BLOCK_BYTES + 1;
  U32 replies = 0;
  // One reply message, reused: its error code and function byte come from the input.
  U8 buffer[8] = {1, ACC_FUNCTION_WRITE};
  MSG_SEND_2_ACCESSORY reply{};
  reply.pu8Transmit = buffer;
  reply.pu8Receive = buffer;
  for (;;) {
    const U8 b = in.empty() ? 0 : in.byte();
    reply.error = static_cast<ACC_COMM_ERROR>(in.empty() ? ERROR_NO_ERROR : (b & 0x0F));
    buffer[1] = static_cast<U8>(ACC_FUNCTION_WRITE | (b & 0x80));
    const ACC_STEP step = U_ACCESSORY_sNextStep(&c, U_ACCESSORY_bTransmitGood(&reply));
    ++replies;
    FUZZ_CHECK(replies <= 3 * blocks);
    FUZZ_CHECK(c.pu8Current >= c.pu8CodeStart && c.pu8Current + c.u32BytesLeft == c.pu8CodeStart + c.u32ImageSize);
    FUZZ_CHECK(c.u32RetryCount <= ACC_RETRIES);
    switch (step.eSend) {
      case ACC_SEND_BLOCK0: U_ACCESSORY_vSendBlock0(&c); break;
      case ACC_SEND_DATA: U_ACCESSORY_vSendCurrentBlock(&c); break;
      case ACC_SEND_LAST:
        FUZZ_CHECK(c.u32BytesLeft <= ACC_BLOCK_BYTES);
        U_ACCESSORY_vSendLastBlock(&c);
        break;
      default: break;
    }
    drain();
    if (step.eStatus != DOWNLOAD_RUNNING) break;
  }
  return 0;
}

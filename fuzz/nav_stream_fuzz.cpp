// The receiving side of the PC link's record stream: bytes cut into blocks
// as the XMODEM receiver delivers them (1024 or 128 bytes, or any count up
// to 1024, chosen by byte 0), reassembled into records. Whatever arrives,
// the reassembly stays inside its record buffer, its position and
// expectation stay within a record, and every record handed on is exactly
// its type's and version's length and converts without reading past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_data_stream.h"

namespace {

void check_record(const U8* pRecord, U32 u32Bytes, void*) {
  FUZZ_CHECK(u32Bytes >= sizeof(NAV_DATA_STRUCTURE_HEADER));
  const U32 body = T_NAV_DATA_u32BodyBytes(pRecord[0], pRecord[1]);
  FUZZ_CHECK(body != 0 && u32Bytes == sizeof(NAV_DATA_STRUCTURE_HEADER) + body);
  // A copy of the exact length, so that a conversion reading past it is caught.
  std::vector<U8> copy(pRecord + sizeof(NAV_DATA_STRUCTURE_HEADER), pRecord + u32Bytes);
  NAV_DATA_STRUCTURE_HEADER h;
  std::memcpy(&h, pRecord, sizeof(h));
  T_NAV_DATA_vBigEndianToHost(&h, copy.data(), body);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  U32 block = 1024;
  switch (data[0] & 3) {
    case 0:
      block = 1024;
      break;
    case 1:
      block = 128;
      break;
    default:
      block = 1 + (data[0] >> 2) * 16;
      break;
  }
  std::vector<U8> buffer(NAV_DATA_TRACK_RECORD_BYTES);
  NAV_STREAM_RX rx{buffer.data(), 0, 0, 0};
  for (size_t at = 1; at < size; at += block) {
    const size_t n = size - at < block ? size - at : block;
    // Each block in a buffer of its own size: a read past the count is caught.
    std::vector<U8> seg(data + at, data + at + n);
    T_NAV_DATA_vStreamConsume(&rx, seg.data(), static_cast<U32>(seg.size()), check_record, nullptr);
    FUZZ_CHECK(rx.s32Position >= 0 && rx.s32Position <= static_cast<S32>(NAV_DATA_TRACK_RECORD_BYTES));
    FUZZ_CHECK(rx.s32Expecting >= -1);
    FUZZ_CHECK(rx.s32Position + (rx.s32Expecting > 0 ? rx.s32Expecting : 0) <=
               static_cast<S32>(NAV_DATA_TRACK_RECORD_BYTES));
  }
  return 0;
}

// The steering link's frame reader: the input is a received frame, deciphered
// in place with a fixed data key and handed to a payload type that copies up
// to 256 bytes. The first byte picks the length the link reports (the frame's
// own length, or one of the lengths around the bounds).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "accessory/u_ihcrypt.h"
#include "fuzz_env.h"

namespace {

struct Payload {
  int n;
  U8 data[256];
};

int payload_deserialize(void** pv, void* in, int* remaining, int* size, const G_DATA_TYPE*) {
  auto* p = static_cast<Payload*>(*pv);
  FUZZ_CHECK(*remaining >= 0);
  if (*remaining > static_cast<int>(sizeof p->data)) return -2;
  std::memcpy(p->data, in, static_cast<size_t>(*remaining));
  p->n = *remaining;
  *size = *remaining;
  return *remaining;
}

const G_DATA_TYPE kPayloadType = [] {
  G_DATA_TYPE t{};
  t.pfDeserialize = payload_deserialize;
  return t;
}();
const G_DATA_TYPE* const kInner[] = {&kPayloadType};
const G_DATA_TYPE kWrapper = [] {
  G_DATA_TYPE t{};
  t.DataTypes = kInner;
  return t;
}();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  const U8 key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  U_IHCRYPT_vSetDataKey(key);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The frame is exactly as long as the link says: a reader past it shows.
  std::vector<U8> frame(data + 1, data + size);
  int length = static_cast<int>(frame.size());
  const int lengths[] = {length, 0, 16, 31, 32, 33, 40, 48};
  const int told = lengths[data[0] % 8];
  if (told > length) return 0;
  Payload p{};
  void* pv = &p;
  int remaining = told;
  int got = 0;
  const int r = U_IHCRYPT_nGmsgDeserializer(&pv, frame.data(), &remaining, &got, &kWrapper);
  if (told < IHCRYPT_MIN_FRAME || told % IHCRYPT_BLOCK != 0) FUZZ_CHECK(r == -1);
  if (r >= 0) FUZZ_CHECK(r == p.n && r <= told - IHCRYPT_HEADER);
  return 0;
}

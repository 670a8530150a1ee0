// A saved track's body as the record stream converts it from the track's
// file, piece by piece: bytes 0-3 choose where a piece starts, bytes 4-7 its
// length (both may lie beyond the body), the rest is the file's track (cut
// short or zero-filled to the body's size). Whatever the file's count says,
// the conversion reads only the body, writes only the piece's bytes inside
// the body, and each piece is the same bytes as the whole body converted at
// once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_data.h"

namespace {

U32 word(const uint8_t* p) {
  U32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr U32 kBody = sizeof(TRACK);
  if (size < 8) return 0;
  const U32 offset = word(data) % (kBody + 16);
  const U32 bytes = word(data + 4) % (kBody + 16);
  // The track in a buffer of exactly its size: a read beyond it is caught.
  std::vector<U8> track(kBody, 0);
  std::memcpy(track.data(), data + 8, std::min<size_t>(size - 8, kBody));
  std::vector<U8> whole = track;
  T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_TRACK, whole.data());
  const U32 inBody = offset >= kBody ? 0 : std::min(bytes, kBody - offset);
  // The piece in a buffer of the bytes inside the body plus a guard.
  std::vector<U8> piece(inBody + 16, 0xA5);
  T_NAV_DATA_vTrackBodyBytes(piece.data(), track.data(), offset, bytes);
  FUZZ_CHECK(std::equal(piece.begin(), piece.begin() + inBody, whole.begin() + offset));
  FUZZ_CHECK(std::all_of(piece.begin() + inBody, piece.end(), [](U8 b) { return b == 0xA5; }));
  return 0;
}

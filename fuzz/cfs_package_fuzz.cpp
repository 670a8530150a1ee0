// A lake package "data.cg": any bytes as the 12-byte header and the zlib
// stream after it, inflated by the loader into an output capped at
// kOutputCap bytes. The loader answers only its result codes; what it wrote
// is always the start of the stream's inflate; it ends well exactly when the
// whole stream inflates within the cap, and fails on a write only when the
// inflate is longer; the loading percentage stays within 0 to 100 whatever
// the header's compressed size.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fuzz_env.h"

namespace {

constexpr std::size_t kOutputCap = 1 << 16;

// An output of at most kOutputCap bytes: a write past it is short.
struct CappedOutput {
  std::vector<unsigned char> bytes;
};

ssize_t capped_write(void* cookie, const char* data, size_t n) {
  auto* out = static_cast<CappedOutput*>(cookie);
  const std::size_t room = kOutputCap - out->bytes.size();
  const std::size_t take = n < room ? n : room;
  out->bytes.insert(out->bytes.end(), data, data + take);
  return take == 0 && n != 0 ? -1 : static_cast<ssize_t>(take);
}

// zlib's own inflate of the stream, up to a chunk and a byte past the cap:
// its bytes and whether the stream ended.
bool reference(const uint8_t* data, size_t size, std::vector<unsigned char>* out) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return false;
  out->resize(kOutputCap + CFS_INFLATE_CHUNK + 1);
  s.next_in = const_cast<uint8_t*>(data);
  s.avail_in = static_cast<uInt>(size);
  s.next_out = out->data();
  s.avail_out = static_cast<uInt>(out->size());
  const int r = inflate(&s, Z_FINISH);
  out->resize(s.total_out);
  inflateEnd(&s);
  return r == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFishSearch::COutputHeader header{};
  if (!CFS_bReadOutputHeader(data, size, &header)) {
    FUZZ_CHECK(size < CFS_OUTPUT_HEADER_BYTES);
    return 0;
  }
  const uint8_t* stream = data + CFS_OUTPUT_HEADER_BYTES;
  const size_t streamSize = size - CFS_OUTPUT_HEADER_BYTES;
  if (streamSize == 0) return 0;  // an empty memory stream cannot be opened

  CFishSearch* engine = CFishSearch::instance();
  engine->m_u32TotalPoints.store(header.compress_filesize);
  std::FILE* source = fmemopen(const_cast<uint8_t*>(stream), streamSize, "rb");
  CappedOutput out;
  std::FILE* dest = fopencookie(&out, "wb", cookie_io_functions_t{nullptr, capped_write, nullptr, nullptr});
  FUZZ_CHECK(source != nullptr && dest != nullptr);
  std::setvbuf(dest, nullptr, _IONBF, 0);
  const int ret = engine->s32DecodeLakeFile(source, dest);
  std::fclose(dest);
  std::fclose(source);

  FUZZ_CHECK(ret == Z_OK || ret == Z_ERRNO || ret == Z_DATA_ERROR);
  const int percentage = engine->m_LoadingPercentage.load();
  FUZZ_CHECK(percentage >= 0 && percentage <= 100);
  std::vector<unsigned char> want;
  const bool ended = reference(stream, streamSize, &want);
  FUZZ_CHECK(out.bytes.size() <= want.size());
  FUZZ_CHECK(std::equal(out.bytes.begin(), out.bytes.end(), want.begin()));
  FUZZ_CHECK((ret == Z_OK) == (ended && want.size() <= kOutputCap));
  // A write fails only past the cap; far enough past it one always does (the
  // output of the inflate call that finds damage is not written).
  if (ret == Z_ERRNO) FUZZ_CHECK(want.size() > kOutputCap);
  if (want.size() > kOutputCap + CFS_INFLATE_CHUNK) FUZZ_CHECK(ret == Z_ERRNO);
  if (ret == Z_OK) FUZZ_CHECK(out.bytes == want);
  return 0;
}

// A shared-tile package image through the check made before unpacking. The
// check never reads outside the image; an image it accepts has its end
// record exactly at the end (after its comment), and every name of its
// listing (walked again here, independently) is relative, free of ".."
// components, backslashes and zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "livemap/u_socialdatamng_internal.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

U32 le(const std::vector<U8>& b, size_t at, int n) {
  U32 v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<U32>(b[at + i]) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen needs a buffer
  std::vector<U8> image(data, data + size);
  std::FILE* fp = fmemopen(image.data(), image.size(), "rb");
  if (fp == nullptr) return 0;
  const bool safe = socialdatamng::zip_entries_safe(fp);
  std::fclose(fp);
  if (!safe) return 0;
  // Accepted: find the end record again and walk the listing.
  check(size >= 22);
  size_t end = size - 22;
  while (le(image, end, 4) != 0x06054B50u) {
    check(end > 0);
    --end;
  }
  check(end + 22 + le(image, end + 20, 2) == size);
  const size_t entries = le(image, end + 10, 2);
  size_t at = le(image, end + 16, 4);
  check(at + le(image, end + 12, 4) == end);
  for (size_t i = 0; i < entries; ++i) {
    check(at + 46 <= end && le(image, at, 4) == 0x02014B50u);
    const size_t n = le(image, at + 28, 2);
    check(at + 46 + n <= end);
    const std::string name(reinterpret_cast<const char*>(&image[at + 46]), n);
    check(!name.empty() && name[0] != '/' && name.find('\\') == std::string::npos &&
          name.find('\0') == std::string::npos);
    check(name != ".." && name.rfind("../", 0) != 0 && name.find("/../") == std::string::npos &&
          (name.size() < 3 || name.compare(name.size() - 3, 3, "/..") != 0));
    at += 46 + n + le(image, at + 30, 2) + le(image, at + 32, 2);
  }
  check(at == end);
  return 0;
}

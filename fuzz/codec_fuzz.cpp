// Base64, hexadecimal text and base-36 digits. Mode byte: 0 Base64 text,
// 1 Base64 of bytes, 2 hex text, 3 base-36 digits and numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "runtime/base64.h"
#include "runtime/dd_util.h"
#include "runtime/h_memory.h"
#include "runtime/u_hex.h"

namespace {

// The first input byte picks one of four round-trip tests, and the rest of the input is its data.
// Text or bytes are converted one way and back, and the result is compared with what went in.
// Buffers returned by the Base64 calls belong to the test and go back through H_MEMORY_vFree. This
// helper limits the comparison of re-encoded text to the 64 Base64 digits.
bool is_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

void base64_text(const std::string& text) {
  const BOOLEAN valid = BASE64_bIsBase64(text.c_str());
  // Starting at -1 makes a decoder that never sets the count fail the range check below.
  int count = -1;
  U8* bytes = BASE64_pu8Decode(text.c_str(), &count);
  FUZZ_CHECK(bytes != nullptr);
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= text.size());
  const size_t pad = text.find('=');
  // Standard padding: at most two "=", at the end only.
  const bool trailing_pad =
      pad == std::string::npos || (text.find_first_not_of('=', pad) == std::string::npos && text.size() - pad <= 2);
  if (valid != FALSE && trailing_pad && count > 0) {
    // A valid text decodes to bytes that encode back to it.
    char* again = BASE64_pcEncode(bytes, count);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(std::strlen(again) == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '=' || !is_alphabet(text[i])) continue;
      // The last character before padding may carry unused bits.
      if (i + 1 < text.size() && text[i + 1] == '=') continue;
      // In "QR==" the R is skipped: only its top two bits reach the single decoded byte, so
      // encoding that byte again gives "QQ==".
      FUZZ_CHECK(again[i] == text[i]);
    }
    H_MEMORY_vFree(again);
  }
  H_MEMORY_vFree(bytes);
}

void base64_bytes(const uint8_t* data, size_t size) {
  std::vector<U8> in(data, data + size);
  char* text = BASE64_pcEncode(in.data(), static_cast<int>(in.size()));
  if (size == 0) {
    FUZZ_CHECK(text == nullptr);
    return;
  }
  FUZZ_CHECK(text != nullptr);
  // Each started group of three bytes gives four characters: 1 byte gives 4, and 4 bytes give (4 +
  // 2) / 3 * 4 = 8.
  FUZZ_CHECK(std::strlen(text) == (size + 2) / 3 * 4);
  FUZZ_CHECK(BASE64_bIsBase64(text) == TRUE);
  int count = 0;
  U8* back = BASE64_pu8Decode(text, &count);
  FUZZ_CHECK(back != nullptr && count == static_cast<int>(size));
  FUZZ_CHECK(std::memcmp(back, in.data(), size) == 0);
  H_MEMORY_vFree(back);
  H_MEMORY_vFree(text);
}

void hex(const uint8_t* data, size_t size) {
  // An odd last byte is dropped: 5 bytes give a count of 2 and use 4 characters. An input below 2
  // bytes runs the converters with a count of 0.
  const U32 count = static_cast<U32>(size / 2);
  std::vector<U8> text(data, data + 2 * count);
  std::vector<U8> bytes(count);
  U_HEX_v2Hex(text.data(), bytes.data(), count);
  std::vector<U8> again(2 * count);
  U_HEX_v2ASCII(bytes.data(), again.data(), count);
  std::vector<U8> back(count);
  U_HEX_v2Hex(again.data(), back.data(), count);
  // The input need not be hex digits, so its text is not compared; only the bytes first read from
  // it must survive the trip through text and back.
  FUZZ_CHECK(back == bytes);
}

void base36(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const U32 v = DD_UTIL_XlatCapNumeric(static_cast<char>(data[i]));
    FUZZ_CHECK(v < 36);
    // Digit values 0 to 35 must come back unchanged after being formed into a character and read
    // again.
    FUZZ_CHECK(DD_UTIL_XlatCapNumeric(DD_UTIL_FormCapNumeric(v)) == v);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)atoh(text.c_str());
  if (size >= 5) {
    int value = 0;
    std::memcpy(&value, data, sizeof value);
    // The radix runs from 2 to 36: a byte of 34 gives 36, and 35 wraps to 2. The longest result, a
    // negative number in base 2, needs at most 34 characters with sign and terminator, within the
    // 40.
    const int radix = 2 + data[4] % 35;
    char out[40];
    itoa(value, out, radix);
    FUZZ_CHECK(std::strlen(out) < sizeof out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  switch (data[0] & 3) {
    case 0:
      // The input has no terminator, so the text is cut at its first zero byte or at n, which
      // keeps text.size() equal to the length the C string calls see.
      base64_text(std::string(reinterpret_cast<const char*>(rest), strnlen(reinterpret_cast<const char*>(rest), n)));
      break;
    case 1:
      base64_bytes(rest, n);
      break;
    case 2:
      hex(rest, n);
      break;
    default:
      base36(rest, n);
      break;
  }
  return 0;
}

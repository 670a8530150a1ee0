/*
 * Converts between bytes and Base64 text, three bytes to four characters at a time. Encoding
 * indexes the alphabet string, while decoding and validation share a reverse table built from that
 * same string at compile time, so the two directions cannot drift apart. Both conversions check
 * the size against the largest block before they allocate.
 */
#include "runtime/base64.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

namespace {

constexpr char s_cBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr U8 kPad = 64;    // "="
constexpr U8 kOther = 65;  // any character outside the alphabet

// Indexed by character: 0 to 63 for the alphabet, 64 for "=", 65 otherwise.
constexpr std::array<U8, 256> make_decode_table() {
  std::array<U8, 256> table{};
  for (auto& entry : table) {
    entry = kOther;
  }
  for (U8 i = 0; i < 64; ++i) {
    table[static_cast<U8>(s_cBase64Chars[i])] = i;
  }
  table[static_cast<U8>('=')] = kPad;
  return table;
}

constexpr std::array<U8, 256> s_u8Base64Decode = make_decode_table();

// The cast keeps a character above 127 from becoming a negative index where char is signed.
U8 decode_char(char c) { return s_u8Base64Decode[static_cast<U8>(c)]; }

}  // namespace

char* BASE64_pcEncode(U8* pu8Buffer, int nBufferLen) {
  if (pu8Buffer == nullptr || nBufferLen <= 0) {
    return nullptr;
  }
  const std::size_t len = static_cast<std::size_t>(nBufferLen);
  // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  // The terminator is counted separately.
  const std::size_t text_len = (len + 2) / 3 * 4;
  if (text_len + 1 > H_MEMORY_MAX_REQUEST) {
    log_me("BASE64: %d bytes too many to encode", nBufferLen);
    return nullptr;
  }
  auto* text = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(text_len + 1)));

  std::size_t out = 0;
  std::size_t in = 0;
  for (; in + 3 <= len; in += 3) {
    const U32 group =
        (static_cast<U32>(pu8Buffer[in]) << 16) | (static_cast<U32>(pu8Buffer[in + 1]) << 8) | pu8Buffer[in + 2];
    text[out++] = s_cBase64Chars[(group >> 18) & 0x3F];
    text[out++] = s_cBase64Chars[(group >> 12) & 0x3F];
    text[out++] = s_cBase64Chars[(group >> 6) & 0x3F];
    text[out++] = s_cBase64Chars[group & 0x3F];
  }
  // One leftover byte gives two characters and two give three, with the missing low bits as 0; "="
  // fills the rest. The single byte 0x4D gives 19 and 16, so "TQ==".
  const std::size_t rest = len - in;
  if (rest > 0) {
    U32 group = static_cast<U32>(pu8Buffer[in]) << 16;
    if (rest == 2) {
      group |= static_cast<U32>(pu8Buffer[in + 1]) << 8;
    }
    text[out++] = s_cBase64Chars[(group >> 18) & 0x3F];
    text[out++] = s_cBase64Chars[(group >> 12) & 0x3F];
    if (rest == 2) {
      text[out++] = s_cBase64Chars[(group >> 6) & 0x3F];
    }
  }
  while (out % 4 != 0) {
    text[out++] = '=';
  }
  text[out] = '\0';
  return text;
}

U8* BASE64_pu8Decode(const char* pcInput, int* pnBufferLen) {
  if (pcInput == nullptr) {
    if (pnBufferLen != nullptr) {
      *pnBufferLen = 0;
    }
    return nullptr;
  }
  const std::size_t len = std::strlen(pcInput);
  const std::size_t groups = (len + 3) / 4;
  // A text longer than the largest block can hold is refused here: asking the
  // memory facade for it would end the process, and texts come from peers.
  if (groups * 3 > H_MEMORY_MAX_REQUEST) {
    log_me("BASE64: text of %zu characters too long to decode", len);
    if (pnBufferLen != nullptr) {
      *pnBufferLen = 0;
    }
    return nullptr;
  }
  auto* bytes = static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(groups * 3)));

  // Starts at three bytes a group and shrinks for padded or short groups: 6 characters make 2
  // groups, 6 bytes reserved, and a final count of 4.
  std::size_t count = groups * 3;
  for (std::size_t g = 0; g < groups; ++g) {
    const char* group = pcInput + g * 4;
    const std::size_t avail = len - g * 4 < 4 ? len - g * 4 : 4;
    // A character past the end of the text is "missing" and counts as 0; its
    // group loses the bytes it would have carried, as with "=".
    std::array<U8, 4> v{};
    for (std::size_t k = 0; k < avail; ++k) {
      v[k] = decode_char(group[k]);
    }
    bytes[g * 3] = static_cast<U8>((v[0] << 2) | (v[1] >> 4));
    bytes[g * 3 + 1] = static_cast<U8>((v[1] << 4) | (v[2] >> 2));
    bytes[g * 3 + 2] = static_cast<U8>((v[2] << 6) | v[3]);

    // The first missing or "=" position decides the loss, so the tests must run from the second
    // character on. "TQ==" has "=" third and loses 2 of 3 bytes, leaving 0x4D.
    if (avail < 2 || v[1] == kPad) {
      count -= 3;
    } else if (avail < 3 || v[2] == kPad) {
      count -= 2;
    } else if (avail < 4 || v[3] == kPad) {
      count -= 1;
    }
  }
  if (pnBufferLen != nullptr) {
    *pnBufferLen = static_cast<int>(count);
  }
  return bytes;
}

BOOLEAN BASE64_bIsBase64(const char* pcInput) {
  if (pcInput == nullptr) {
    return FALSE;
  }
  const std::size_t len = std::strlen(pcInput);
  if (len % 4 != 0) {
    return FALSE;
  }
  for (std::size_t i = 0; i < len; ++i) {
    const U8 v = decode_char(pcInput[i]);
    if (v == kOther) {
      return FALSE;
    }
    // In a text of 8 characters "=" is refused at indices 0 to 4 and accepted from 5 on.
    if (v == kPad && i + 3 < len) {
      return FALSE;
    }
  }
  return TRUE;
}

// Code-page and wide-text conversion. Mode byte: bits 0-4 the language
// (0-26), bit 5 the wide flag of the wide-text helpers, bits 6-7 the limit.
// The text follows, ended in every buffer by two zero bytes as the toolkit's
// buffers are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "runtime/u_wstring.h"
#include "ui/u_unicode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const U8 mode = data[0];
  const U32 language = mode & 31;
  const BOOLEAN wide = (mode & 0x20) != 0 ? TRUE : FALSE;
  const U32 limits[4] = {0, 1, 16, 64};
  const U32 limit = limits[mode >> 6];
  const size_t n = size - 1;
  // The text and its two zero bytes in a block of exactly that size. A text
  // holding a zero byte can only be wide, and a wide text ends in a zero unit
  // at an even offset: one of odd length gets a third zero byte.
  std::vector<char> text(data + 1, data + size);
  if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr && text.size() % 2 != 0) text.push_back(0);
  text.push_back(0);
  text.push_back(0);

  // Code page to Unicode and back.
  std::vector<UCHAR16> units(n + 1);
  U_UNICODE_vFromQV(units.data(), text.data(), static_cast<int>(units.size()), language);
  size_t u = 0;
  while (u < units.size() && units[u] != 0) ++u;
  FUZZ_CHECK(u < units.size());
  std::vector<char> back(n + 8);
  U_UNICODE_vToQV(back.data(), units.data(), static_cast<int>(back.size()), language);
  FUZZ_CHECK(std::memchr(back.data(), 0, back.size()) != nullptr);

  // The wide-text helpers on a text of either kind.
  U_WSTRING_vSetUnicodeLanguageForTests(wide);
  // Room for the widened text, and for a bounded copy padded to its limit.
  const size_t out_size = std::max<size_t>(2 * n + 8, limit);
  std::vector<char> out(out_size, 0x55);
  (void)U_WSTRING_bIsWideText(text.data());
  U_WSTRING_vAscii2Unicode(out.data(), text.data(), limit, FALSE);
  std::vector<char> narrow(limit != 0 ? limit : n + 2, 0x55);
  U_WSTRING_vUnicode2Ascii(narrow.data(), text.data(), limit, FALSE);
  U_WSTRING_vNarrowWideText(narrow.data(), text.data(), static_cast<U32>(narrow.size()));
  FUZZ_CHECK(std::memchr(narrow.data(), 0, narrow.size()) != nullptr);
  if (wide != FALSE) {
    // A template of the text's own units with three narrow arguments.
    char a0[] = "12";
    char a1[] = "\xff\x41\x42";
    char* args[3] = {a0, a1, text.data()};
    std::vector<char> filled(out_size + 3 * 32 + 8, 0);
    std::vector<char> templ(text);
    templ.push_back(0);
    templ.push_back(0);
    if (U_WSTRING_bIsWideText(templ.data()) != FALSE && U_WSTRING_u32w_strlen(templ.data(), TRUE) <= n + 1) {
      U_WSTRING_vReplaceCrossHatchWithNString(templ.data(), filled.data(), args, 3, FALSE, (mode & 1) ? TRUE : FALSE);
    }
  }
  U_WSTRING_vSetUnicodeLanguageForTests(FALSE);
  return 0;
}

#include "runtime/u_wstring.h"

#include <atomic>
#include <cstring>

#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/version.h"

namespace {

// Written by the menu task, read by every drawing and measuring call.
std::atomic<BOOLEAN> bUnicodeLang{FALSE};

// Work area of U_WSTRING_vReplaceNarrowWithWide (callers are one drawing
// thread at a time, as for the dialogs).
char sTemp[1024];

bool wide(BOOLEAN bForceUnicode) { return bUnicodeLang.load() != FALSE || bForceUnicode != FALSE; }

U16 unit_at(const char* p) { return static_cast<U16>((static_cast<U8>(p[0]) << 8) | static_cast<U8>(p[1])); }

void put_unit(char* p, U16 u) {
  p[0] = static_cast<char>(u >> 8);
  p[1] = static_cast<char>(u & 0xFF);
}

U32 wide_len(const char* p) {
  U32 n = 0;
  while (p[n] != 0 || p[n + 1] != 0) n += 2;
  return n;
}

// The wide length of a text whose kind is not certain: one taken as wide by
// the wide-text test, which a narrow text can pass too, or a text of a wide
// language that fails it. Every buffer ends in two zero bytes, so the narrow
// reading may be read up to the byte after its terminator, never beyond. A
// narrow text of odd length ends inside a unit: a zero byte after its
// terminator is its second zero (or a wide ASCII unit that cannot be told
// from it) and ends the text there.
U32 tested_wide_len(const char* p) {
  const U32 narrow = static_cast<U32>(std::strlen(p));
  // Units before the terminator are not zero: their bytes are not.
  const U32 next = (narrow % 2 == 0) ? narrow + 2 : narrow + 1;  // the unit after the one holding it
  if (p[narrow + 1] == 0) return narrow % 2 == 0 ? narrow : narrow + 1;
  // A non-zero byte after the terminator: the text is wide, read on as wide.
  return next + wide_len(p + next);
}

// A tested text copied whole with its zero unit.
void copy_tested(char* pDest, const char* pSource) {
  const U32 n = tested_wide_len(pSource);
  std::memmove(pDest, pSource, n);
  put_unit(pDest + n, 0);
}

// Units narrowed (markers 0xFDD0-0xFDFF dropped, u < 0xFF the byte u, 0x3000
// a blank, 0xFF01-0xFF5E the ASCII character, anything else "_"), at most
// limit - 1 bytes of source when limit >= 2, then a zero byte.
void narrow_units(char* pASCII, const char* pUnicode, U32 u32MaxLen) {
  const U32 len = tested_wide_len(pUnicode);
  const U32 consumed = (u32MaxLen == 0 || len < u32MaxLen - 1) ? len : u32MaxLen - 1;
  U32 out = 0;
  for (U32 i = 0; i + 2 <= consumed; i += 2) {
    const U16 u = unit_at(pUnicode + i);
    if (u >= 0xFDD0 && u <= 0xFDFF) continue;  // in-text marker
    char c = '_';
    if (u < 0x00FF) {
      c = static_cast<char>(u);
    } else if (u == 0x3000) {
      c = ' ';
    } else if (u >= 0xFF01 && u <= 0xFF5E) {
      c = static_cast<char>(u - 0xFEE0);
    }
    pASCII[out++] = c;
  }
  pASCII[out] = 0;
}

bool is_kana_word_unit(U16 u) {
  return (u >= 0x3041 && u <= 0x30FF) || (u >= 0x3001 && u <= 0x3002) || (u >= 0xFF01 && u <= 0xFF5E);
}

// Widening of a narrow text into pDest: with bLimit at most u32MaxChars
// characters; the zero unit follows unless the limit was reached.
void widen_bytes(char* pDest, const char* pASCII, bool bLimit, U32 u32MaxChars) {
  U32 len = static_cast<U32>(std::strlen(pASCII));
  const bool limited = bLimit && len >= u32MaxChars;
  if (limited) len = u32MaxChars;
  for (U32 i = 0; i < len; ++i) put_unit(pDest + 2 * i, static_cast<U8>(pASCII[i]));
  if (!limited) put_unit(pDest + 2 * len, 0);
}

// A wide text copied whole with its zero unit.
void copy_wide(char* pDest, const char* pSource) {
  const U32 n = wide_len(pSource);
  std::memmove(pDest, pSource, n);
  put_unit(pDest + n, 0);
}

bool is_placeholder(U16 u, bool brace) {
  if (u == 0x0023 || u == 0xFF03) return true;
  return brace && (u == 0x007B || u == 0xFF5B);
}

}  // namespace

void U_WSTRING_vUpdateCurrentLanguage() {
  // The version record answers in the text form of the language from now on.
  VERSION_vSetUnicodeLanguageQuery(U_WSTRING_bIsUnicodeLanguage);
  const U32 lang = nCurrentLanguage();
  bUnicodeLang.store(lang >= LANGUAGE_JAPANESE && lang <= LANGUAGE_ENGLISH_UNICODE ? TRUE : FALSE);
}

BOOLEAN U_WSTRING_bIsUnicodeLanguage() { return bUnicodeLang.load(); }

void U_WSTRING_vSetUnicodeLanguageForTests(BOOLEAN bUnicode) { bUnicodeLang.store(bUnicode); }

void U_FONTS_vSelectFontSet(U32 /*lang*/) {}

U32 U_WSTRING_u32w_strlen(const char* pUniStr, BOOLEAN bForceUnicode) {
  if (!wide(bForceUnicode)) return static_cast<U32>(std::strlen(pUniStr));
  return wide_len(pUniStr);
}

void U_WSTRING_vw_strncpy(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (!wide(bForceUnicode)) {
    if (u32MaxLen == 0) {
      std::strcpy(pDest, pSource);
    } else {
      std::strncpy(pDest, pSource, u32MaxLen);
    }
    return;
  }
  const U32 len = wide_len(pSource);
  if (u32MaxLen == 0) {
    copy_wide(pDest, pSource);
    return;
  }
  const U32 n = (len < u32MaxLen ? len : u32MaxLen) & ~1u;
  std::memmove(pDest, pSource, n);
  if (n < u32MaxLen) put_unit(pDest + n, 0);
}

void U_WSTRING_vw_strncat(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (!wide(bForceUnicode)) {
    if (u32MaxLen == 0) {
      std::strcat(pDest, pSource);
    } else {
      std::strncat(pDest, pSource, u32MaxLen);
    }
    return;
  }
  char* end = pDest + wide_len(pDest);
  const U32 len = wide_len(pSource);
  if (u32MaxLen == 0) {
    std::memmove(end, pSource, len);
    put_unit(end + len, 0);
    return;
  }
  const U32 n = (len < u32MaxLen ? len : u32MaxLen) & ~1u;
  std::memmove(end, pSource, n);
  if (n < u32MaxLen) put_unit(end + n, 0);
}

S32 U_WSTRING_s32w_strncmp(const char* pSource1, const char* pSource2, U32 u32MaxLen) {
  if (bUnicodeLang.load() == FALSE) {
    return u32MaxLen == 0 ? std::strcmp(pSource1, pSource2) : std::strncmp(pSource1, pSource2, u32MaxLen);
  }
  const U32 l1 = wide_len(pSource1);
  const U32 l2 = wide_len(pSource2);
  const U32 lmax = l1 > l2 ? l1 : l2;
  U32 span = (u32MaxLen != 0 && u32MaxLen <= lmax) ? u32MaxLen : lmax;
  span &= ~1u;
  if (span < 2) return 0;
  // The span reaches at most the longer text's end; the shorter text's zero
  // unit differs from the longer's unit there, so nothing past it is read.
  for (U32 i = 0; i < span; i += 2) {
    const S32 d = static_cast<S32>(unit_at(pSource1 + i)) - static_cast<S32>(unit_at(pSource2 + i));
    if (d != 0) return d;
  }
  return 0;
}

char* U_WSTRING_pw_strchr(const char* pSource, S32 sChar) {
  if (bUnicodeLang.load() == FALSE) return const_cast<char*>(std::strchr(pSource, sChar));
  const U16 c = static_cast<U16>(sChar & 0xFFFF);
  for (const char* p = pSource;; p += 2) {
    const U16 u = unit_at(p);
    if (u == c) return const_cast<char*>(p);
    if (u == 0) return nullptr;
  }
}

char* U_WSTRING_pw_strstr(const char* pS1, const char* pS2) {
  if (bUnicodeLang.load() == FALSE) return const_cast<char*>(std::strstr(pS1, pS2));
  const U32 l2 = wide_len(pS2);
  if (l2 == 0) return const_cast<char*>(pS1);
  const U32 l1 = wide_len(pS1);
  if (l2 > l1) return nullptr;
  for (U32 off = 0; off + l2 <= l1; off += 2) {
    if (std::memcmp(pS1 + off, pS2, l2) == 0) return const_cast<char*>(pS1 + off);
  }
  return nullptr;
}

BOOLEAN U_WSTRING_bIsWideText(const char* pText) {
  const U8 b0 = static_cast<U8>(pText[0]);
  // A first byte 0 is the empty narrow text or the high byte of a wide ASCII
  // unit: only the second byte tells (see the header).
  if (b0 == 0) return TRUE;
  const U8 b1 = static_cast<U8>(pText[1]);
  const U16 u = static_cast<U16>((b0 << 8) | b1);
  // 0xFF00 is no character: a one-byte narrow text of 0xFF (page 0 "ÿ",
  // page 1 "я").
  if (u == 0xFF00) return FALSE;
  if (u <= 0x007F || u >= 0xFF00 || (u >= 0xFDD0 && u <= 0xFDFF)) return TRUE;
  if (u < 0x30A0 || u > 0x30FF) return FALSE;
  // "0" followed by a code-page byte 0xA0-0xFF reads as Katakana. b1 is not
  // 0, so pText[2] is in either reading; pText[3] only when pText[2] is not 0.
  if (pText[2] == 0 || pText[3] == 0) return FALSE;
  return is_kana_word_unit(unit_at(pText + 2)) ? TRUE : FALSE;
}

void U_WSTRING_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (!wide(bForceUnicode)) {
    if (u32MaxLen == 0) {
      std::strcpy(pUnicode, pASCII);
    } else {
      std::strncpy(pUnicode, pASCII, u32MaxLen);
    }
    return;
  }
  if (U_WSTRING_bIsWideText(pASCII)) {
    copy_tested(pUnicode, pASCII);
    return;
  }
  widen_bytes(pUnicode, pASCII, u32MaxLen != 0, u32MaxLen / 2);
}

void U_WSTRING_vUnicode2Ascii(char* pASCII, const char* pUnicode, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (!wide(bForceUnicode)) {
    if (u32MaxLen == 0) {
      std::strcpy(pASCII, pUnicode);
    } else {
      std::strncpy(pASCII, pUnicode, u32MaxLen);
    }
    return;
  }
  if (!U_WSTRING_bIsWideText(pUnicode)) {
    // Taken as narrow: copied, within the limit when there is one.
    if (u32MaxLen == 0) {
      std::strcpy(pASCII, pUnicode);
      return;
    }
    const size_t n = strnlen(pUnicode, u32MaxLen - 1);
    std::memmove(pASCII, pUnicode, n);
    pASCII[n] = 0;
    return;
  }
  narrow_units(pASCII, pUnicode, u32MaxLen);
}

U32 U_WSTRING_u32TextWideLength(const char* pText, U32 u32BufferBytes) {
  const U32 narrow = static_cast<U32>(strnlen(pText, u32BufferBytes));
  // No zero byte in the buffer: its whole units.
  if (narrow == u32BufferBytes) return u32BufferBytes & ~1u;
  // The byte after the zero byte tells a narrow text from a wide one; a
  // buffer that ends at the zero byte holds a narrow text.
  if (narrow + 1 == u32BufferBytes || pText[narrow + 1] == 0) return narrow % 2 == 0 ? narrow : narrow + 1;
  U32 n = (narrow % 2 == 0) ? narrow + 2 : narrow + 1;
  // A wide text that fills the buffer ends with its last whole unit.
  while (n + 1 < u32BufferBytes && (pText[n] != 0 || pText[n + 1] != 0)) n += 2;
  return n;
}

void U_WSTRING_vNarrowWideText(char* pASCII, const char* pUnicode, U32 u32MaxLen) {
  if (u32MaxLen < 2) {
    if (u32MaxLen == 1) pASCII[0] = 0;
    return;
  }
  narrow_units(pASCII, pUnicode, u32MaxLen);
}

void U_WSTRING_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen) {
  if (bUnicodeLang.load() == FALSE) {
    if (u32MaxLen == 0) {
      std::strcat(pUnicode, pASCII);
    } else {
      std::strncat(pUnicode, pASCII, u32MaxLen);
    }
    return;
  }
  char* end = pUnicode + wide_len(pUnicode);
  if (U_WSTRING_bIsWideText(pASCII)) {
    copy_tested(end, pASCII);
    return;
  }
  widen_bytes(end, pASCII, u32MaxLen != 0, u32MaxLen / 2);
}

void U_WSTRING_vReplaceCrossHatchWithWString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed) {
  const bool brace = bBraceBracketed != FALSE;
  int used = 0;
  const char* in = pUnicodeIn;
  char* out = pUnicodeOut;
  for (;;) {
    const U16 u = unit_at(in);
    if (u == 0) break;
    if (used >= nArgCount) {
      // The rest as it stands, spare placeholders included.
      copy_wide(out, in);
      return;
    }
    in += 2;
    if (!is_placeholder(u, brace)) {
      put_unit(out, u);
      out += 2;
      continue;
    }
    const char* arg = pArgStrings[used++];
    const U32 n = wide_len(arg);
    std::memmove(out, arg, n);
    out += n;
    if (bFixedWidth != FALSE) {
      // The next n/2 template units give way to the argument (never past the end).
      for (U32 k = 0; k < n / 2 && unit_at(in) != 0; ++k) in += 2;
    }
    if (brace) {
      for (;;) {
        const U16 c = unit_at(in);
        if (c == 0) break;
        in += 2;
        if (c == 0x007D || c == 0xFF5D) break;
      }
    }
  }
  put_unit(out, 0);
}

void U_WSTRING_vReplaceCrossHatchWithNString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed) {
  constexpr int kSlots = 10;
  constexpr U32 kSlotBytes = 32;
  char slots[kSlots][kSlotBytes] = {};
  char* args[kSlots] = {};
  if (nArgCount > kSlots) nArgCount = kSlots;
  if (nArgCount < 0) nArgCount = 0;
  for (int i = 0; i < nArgCount; ++i) {
    const char* a = pArgStrings[i];
    // At most 15 characters and the zero unit: the slot's last unit stays 0.
    // The arguments are narrow: an empty one is empty, its second byte is
    // not looked at.
    if (a[0] != 0 && U_WSTRING_bIsWideText(a)) {
      // Taken as wide, but read no further than its narrow terminator: an
      // argument ends in one zero byte, not two. A text of odd length ends
      // with the unit that holds its terminator.
      const U32 narrow = static_cast<U32>(std::strlen(a));
      const U32 len = (narrow + 1) & ~1u;
      std::memcpy(slots[i], a, len < kSlotBytes - 2 ? len : kSlotBytes - 2);
    } else {
      widen_bytes(slots[i], a, true, (kSlotBytes - 2) / 2);
    }
    args[i] = slots[i];
  }
  U_WSTRING_vReplaceCrossHatchWithWString(pUnicodeIn, pUnicodeOut, args, nArgCount, bFixedWidth, bBraceBracketed);
}

void U_WSTRING_vReplaceNarrowWithWide(char* pString) {
  if (bUnicodeLang.load() == FALSE || pString == nullptr) return;
  if (U_WSTRING_bIsWideText(pString)) return;  // already wide: unchanged
  std::memset(sTemp, 0, sizeof(sTemp));
  const std::size_t n = std::strlen(pString);
  std::memcpy(sTemp, pString, n < sizeof(sTemp) - 1 ? n : sizeof(sTemp) - 1);
  widen_bytes(pString, sTemp, false, 0);
}

BOOLEAN U_WSTRING_bIsStringNull(const char* pString) {
  if (bUnicodeLang.load() == FALSE) return pString[0] == 0 ? TRUE : FALSE;
  return (pString[0] == 0 && pString[1] == 0) ? TRUE : FALSE;
}

BOOLEAN U_WSTRING_bIsCharEqual(U16 u16Unicode, U16 u16Char) {
  return (u16Unicode == u16Char || u16Unicode == static_cast<U16>(u16Char + 0xFEE0)) ? TRUE : FALSE;
}

namespace {

// ASCII capitals to small letters; every other code as it stands.
U16 fold(U16 c) { return (c >= 'A' && c <= 'Z') ? static_cast<U16>(c + ('a' - 'A')) : c; }

}  // namespace

char* stristr(const char* pstrSource, const char* pStrTofind) {
  if (pStrTofind[0] == 0) return const_cast<char*>(pstrSource);
  const auto first = static_cast<U8>(pStrTofind[0]);
  const char upper = static_cast<char>(first >= 'a' && first <= 'z' ? first - ('a' - 'A') : first);
  const char lower = static_cast<char>(fold(first));
  const char* from = pstrSource;
  for (;;) {
    const char* u = std::strchr(from, upper);
    const char* l = std::strchr(from, lower);
    const char* at = u == nullptr ? l : (l == nullptr || u < l ? u : l);
    if (at == nullptr) return nullptr;
    U32 i = 1;
    while (pStrTofind[i] != 0 && at[i] != 0 &&
           ((static_cast<U8>(at[i]) ^ static_cast<U8>(pStrTofind[i])) & ~0x20u) == 0) {
      ++i;
    }
    if (pStrTofind[i] == 0) return const_cast<char*>(at);
    from = at + 1;
  }
}

char* U_WSTRING_pw_stristr(const char* pstrSource, const char* pStrTofind) {
  const U32 len = U_WSTRING_u32w_strlen(pStrTofind, FALSE);
  if (len == 0 || len > 12) return const_cast<char*>(pstrSource);
  if (bUnicodeLang.load() == FALSE) return stristr(pstrSource, pStrTofind);
  const U32 units = len / 2;
  const U32 textUnits = wide_len(pstrSource) / 2;
  for (U32 start = 0; start + units <= textUnits; ++start) {
    U32 k = 0;
    while (k < units && fold(unit_at(pstrSource + 2 * (start + k))) == fold(unit_at(pStrTofind + 2 * k))) ++k;
    if (k == units) return const_cast<char*>(pstrSource + 2 * start);
  }
  return nullptr;
}

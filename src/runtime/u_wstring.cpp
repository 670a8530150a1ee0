#include "runtime/u_wstring.h"

#include <atomic>
#include <cstring>

#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/version.h"

namespace {
// Written by the menu task, read by every drawing and measuring call.
std::atomic<BOOLEAN> bUnicodeLang{FALSE};
}  // namespace

void U_WSTRING_vUpdateCurrentLanguage() {
  // The version record answers in the text form of the language from now on.
  VERSION_vSetUnicodeLanguageQuery(U_WSTRING_bIsUnicodeLanguage);
  const U32 lang = nCurrentLanguage();
  bUnicodeLang.store(lang >= LANGUAGE_JAPANESE && lang <= LANGUAGE_ENGLISH_UNICODE ? TRUE : FALSE);
}

BOOLEAN U_WSTRING_bIsUnicodeLanguage() { return bUnicodeLang.load(); }

U32 U_WSTRING_u32w_strlen(const char* pUniStr, BOOLEAN bForceUnicode) {
  if (!bUnicodeLang.load() && !bForceUnicode) return static_cast<U32>(std::strlen(pUniStr));
  U32 n = 0;
  while (pUniStr[n] != 0 || pUniStr[n + 1] != 0) n += 2;
  return n;
}

// The unit's languages and the shape of its phrase tables.
//
// Every user-visible text is a phrase table: one text per LANGUAGE, indexed
// by the current language (nCurrentLanguage, runtime/l_utils.h). Texts of the
// narrow languages are zero-terminated bytes in the code page of the
// language's font set; texts of the five Unicode languages are big-endian
// 16-bit units ending in a zero unit. The tables themselves are generated
// from the phrase files under assets/text/ (text/phrases.h in the build tree).
#pragma once

#include "runtime/types.h"

enum LANGUAGE : U32 {
  LANGUAGE_ENGLISH = 0,
  LANGUAGE_DANISH = 1,
  LANGUAGE_DUTCH = 2,
  LANGUAGE_FINNISH = 3,
  LANGUAGE_FRENCH = 4,
  LANGUAGE_GERMAN = 5,
  LANGUAGE_GREEK = 6,
  LANGUAGE_HUNGARIAN = 7,
  LANGUAGE_ITALIAN = 8,
  LANGUAGE_NORWEGIAN = 9,
  LANGUAGE_POLISH = 10,
  LANGUAGE_PORTUGUESE = 11,
  LANGUAGE_SPANISH = 12,
  LANGUAGE_SWEDISH = 13,
  LANGUAGE_CZECH = 14,
  LANGUAGE_CROATIAN = 15,
  LANGUAGE_RUSSIAN = 16,
  LANGUAGE_BULGARIAN = 17,
  LANGUAGE_ESTONIAN = 18,
  LANGUAGE_LATVIAN = 19,
  LANGUAGE_LITHUANIAN = 20,
  LANGUAGE_TURKISH = 21,
  LANGUAGE_JAPANESE = 22,
  LANGUAGE_KOREAN = 23,
  LANGUAGE_CHINESE_SIMPLIFIED = 24,
  LANGUAGE_CHINESE_TRADITIONAL = 25,
  LANGUAGE_ENGLISH_UNICODE = 26,
  LANGUAGE_COUNT = 27,
};

typedef const char* const ARRAY_OF_STRING_PTRS[LANGUAGE_COUNT];

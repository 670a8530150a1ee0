// Test helper: makes the unit's current language (normally read from "SLNG")
// whatever a test says, for the text engine and the wide-text helpers.
#pragma once

#include <atomic>

#include "runtime/l_utils.h"
#include "runtime/types.h"
#include "runtime/u_wstring.h"

namespace language_env {

inline std::atomic<U32> g_language{0};

inline bool read_language(U32* value) {
  *value = g_language.load();
  return true;
}

// The current language for the engine (and the wide-text flag).
inline void set_language(U32 language) {
  g_language.store(language);
  L_UTILS_vSetLanguageReader(read_language);
  U_WSTRING_vUpdateCurrentLanguage();
}

}  // namespace language_env

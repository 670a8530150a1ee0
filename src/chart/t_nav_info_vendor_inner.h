// What the units of the vendor content share: the window's text form (narrow
// texts widened in the wide-text languages), new label blocks and the
// window's line entry.
#pragma once

#include <cstring>

#include "chart/t_nav_info_state.h"
#include "runtime/h_memory.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "runtime/u_wstring.h"

// The window's line entries (chart/t_nav_info.h declares them too; that
// header also brings the AIS records, whose UT_DATETIME is another record
// than the kit's date and time of the tide tables, so the tide unit cannot
// include both).
BOOLEAN T_NAV_INFO_bAddChartInfoLine(const char* sLineLeft, const char* sLine, BOOLEAN bMalloced, S32 nIndent);
BOOLEAN T_NAV_INFO_bLineExists(const char* sLine, S32 nIndent);
BOOLEAN T_NAV_INFO_bDrawGraph();

namespace nav_info_vendor {

inline bool wide() { return T_NAV_INFO_bWideText() != FALSE; }

// Appends one narrow character in the window's form (a big-endian unit in
// the wide-text languages) when it and the terminator fit in `cap` bytes.
inline bool put_char(char* out, U32* pUsed, U32 cap, char c) {
  const U32 unit = wide() ? 2 : 1;
  if (*pUsed + unit + unit > cap) return false;
  if (unit == 2) out[(*pUsed)++] = '\0';
  out[(*pUsed)++] = c;
  out[*pUsed] = '\0';
  if (unit == 2) out[*pUsed + 1] = '\0';
  return true;
}

// Appends a narrow text widened character by character, cut at `cap`.
inline void put_text(char* out, U32* pUsed, U32 cap, const char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (!put_char(out, pUsed, cap, *text)) return;
  }
}

// Appends a text already in the window's form (a phrase of the window's
// language), cut at `cap`.
inline void put_window_text(char* out, U32* pUsed, U32 cap, const char* text) {
  if (text == nullptr) return;
  if (!wide()) {
    put_text(out, pUsed, cap, text);
    return;
  }
  const U32 n = U_WSTRING_u32w_strlen(text, TRUE) & ~1u;
  for (U32 i = 0; i + 1 < n; i += 2) {
    if (*pUsed + 4 > cap) return;
    out[(*pUsed)++] = text[i];
    out[(*pUsed)++] = text[i + 1];
    out[*pUsed] = '\0';
    out[*pUsed + 1] = '\0';
  }
}

// A new line block (NAV_INFO_LINE_BLOCK_BYTES) holding a narrow text in the
// window's form; null without memory.
inline char* new_label(const char* narrow) {
  auto* block = static_cast<char*>(H_MEMORY_pvCalloc(1, NAV_INFO_LINE_BLOCK_BYTES));
  if (block == nullptr) return nullptr;
  U32 used = 0;
  put_text(block, &used, NAV_INFO_LINE_TEXT_BYTES + 2, narrow);
  return block;
}

// A new line block with a phrase of the window's language and a narrow tail.
inline char* new_phrase_label(const ARRAY_OF_STRING_PTRS& phrase, const char* tail) {
  auto* block = static_cast<char*>(H_MEMORY_pvCalloc(1, NAV_INFO_LINE_BLOCK_BYTES));
  if (block == nullptr) return nullptr;
  U32 used = 0;
  put_window_text(block, &used, NAV_INFO_LINE_TEXT_BYTES + 2, T_NAV_INFO_pcPhrase(phrase, t_nav_info::s_Info.nLang));
  put_text(block, &used, NAV_INFO_LINE_TEXT_BYTES + 2, tail);
  return block;
}

inline bool window_open() {
  NavInfoGuard guard;
  return t_nav_info::s_Info.bActive != FALSE;
}

// A line whose label is a new block (handed over) and whose text the window
// copies. FALSE when refused.
inline bool add_labelled(char* label, const char* text, S32 nIndent) {
  if (label == nullptr) return false;
  return T_NAV_INFO_bAddChartInfoLine(label, text, TRUE, nIndent) != FALSE;
}

}  // namespace nav_info_vendor

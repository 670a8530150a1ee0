// Text wrapping for the dialogs, message blocks and banners.
#include <cstring>

#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/language.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "ui/u_dialog.h"

namespace {

// The measuring view of a text: its characters and their widths. For 8-bit
// text one byte per character; for the wide English text the narrowed copy,
// while the lines point into the wide text (two bytes per character).
struct Measured {
  const char* narrow;  // characters to look at
  U32 length;          // characters
  U32 bytesPerChar;    // 1 or 2
  const FONT_DEF* font;
  U32 width(U32 i) const { return G_FONTS_u32GetWidth(font, static_cast<BYTE>(narrow[i])); }
};

void start_line(LINEOFTEXT* line, const char* at, BOOLEAN indent) {
  line->pcStartOfText = at;
  line->u8NumberOfCharsInLine = 0;
  line->u16WidthOfLine = 0;
  line->bIndent = indent;
}

// Width reduction of an ended line, never below 0.
void end_line(LINEOFTEXT* line, U32 less) {
  line->u16WidthOfLine = static_cast<U16>(line->u16WidthOfLine > less ? line->u16WidthOfLine - less : 0);
}

U16 wrap_words(const char* pText, const Measured& m, LINEOFTEXT* lines, U32 W, BOOLEAN indent) {
  const U32 less = m.bytesPerChar;  // 1 for 8-bit text, 2 for wide
  U32 pos = 0;
  U16 n = 0;
  start_line(&lines[0], pText, FALSE);
  U32 lineChars = 0;  // characters in the current line
  U32 lineWidth = 0;
  auto finish = [&](U32 nextPos) {
    lines[n].u8NumberOfCharsInLine = static_cast<U8>(lineChars * m.bytesPerChar);
    lines[n].u16WidthOfLine = static_cast<U16>(lineWidth);
    end_line(&lines[n], less);
    ++n;
    pos = nextPos;
    lineChars = 0;
    lineWidth = 0;
    if (n < U_DIALOG_MAX_LINES && pos < m.length) start_line(&lines[n], pText + pos * m.bytesPerChar, indent);
  };
  while (pos < m.length && n < U_DIALOG_MAX_LINES) {
    // The next word: its leading spaces, then up to the next space.
    U32 i = pos;
    U32 wordWidth = 0;
    bool cut = false;
    auto take = [&](U32 k) {
      wordWidth += m.width(k);
      if (wordWidth >= W) {
        // Keep the characters before the one that overflowed, less one more
        // (but at least one, so that the text always advances).
        const U32 accepted = k - pos;  // before character k
        U32 keep = accepted >= 2 ? accepted - 1 : 1;
        if (accepted == 0) keep = 1;
        i = pos + keep;
        wordWidth = W;
        cut = true;
        return false;
      }
      i = k + 1;
      return true;
    };
    bool go = true;
    for (U32 k = pos; go && k < m.length && m.narrow[k] == ' '; ++k) go = take(k);
    for (U32 k = i; go && k < m.length && m.narrow[k] != ' '; ++k) go = take(k);
    const U32 wordChars = i - pos;
    if (cut) {
      lineChars += wordChars;
      lineWidth += wordWidth;
      finish(i);
      continue;
    }
    if (lineChars > 0 && lineWidth + wordWidth > W) {
      U32 next = pos;
      while (next < m.length && m.narrow[next] == ' ') ++next;
      finish(next);
      continue;
    }
    lineChars += wordChars;
    lineWidth += wordWidth;
    if (lineChars >= 2 && m.narrow[i - 2] == '\\' && m.narrow[i - 1] == 'n') {
      lineChars -= 2;
      const U32 pair = m.width(i - 2) + m.width(i - 1);
      lineWidth = lineWidth > pair ? lineWidth - pair : 0;
      finish(i);
      continue;
    }
    pos = i;
    if (pos >= m.length) finish(pos);
  }
  return n;
}

// The most text the dialog's lines hold: each line counts its bytes in a
// U8, two per character.
constexpr U32 kLaidOutBytes = U_DIALOG_MAX_LINES * 254 + 2;

U16 wrap_characters(const char* pText, LINEOFTEXT* lines, const FONT_DEF* pFont, U32 W, BOOLEAN indent) {
  U16 n = 0;
  U32 off = 0;
  // A text that is narrow bytes after all ends with its own bytes. The
  // text comes without its size: it is read no further than the most that
  // the dialog's lines can hold.
  const U32 length = U_WSTRING_u32TextWideLength(pText, kLaidOutBytes);
  start_line(&lines[0], pText, FALSE);
  U32 lineBytes = 0;
  U32 lineWidth = 0;
  while (n < U_DIALOG_MAX_LINES) {
    const bool end = off >= length;
    char one[4] = {end ? char{0} : pText[off], end ? char{0} : pText[off + 1], 0, 0};
    const U32 w = end ? 0 : G_TRUETYPE_M_u32GetWidth(one, pFont);
    if (end || (lineBytes > 0 && lineWidth + w > W)) {
      lines[n].u8NumberOfCharsInLine = static_cast<U8>(lineBytes);
      lines[n].u16WidthOfLine = static_cast<U16>(lineWidth);
      end_line(&lines[n], 2);
      ++n;
      if (end) break;
      lineBytes = 0;
      lineWidth = 0;
      if (n < U_DIALOG_MAX_LINES) start_line(&lines[n], pText + off, indent);
      continue;
    }
    lineBytes += 2;
    lineWidth += w;
    off += 2;
  }
  return n;
}

}  // namespace

U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray, const FONT_DEF* pFont,
                                     U16 u16WidthInPixels, BOOLEAN bLeftJustifyIndent) {
  if (pChar == nullptr || pFont == nullptr) return 0;
  const bool unicode = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  if (unicode && nCurrentLanguage() != LANGUAGE_ENGLISH_UNICODE) {
    if (U_WSTRING_bIsStringNull(pChar) != FALSE) return 0;
    return wrap_characters(pChar, pLinesOfTextArray, pFont, u16WidthInPixels, bLeftJustifyIndent);
  }
  if (unicode) {
    // Wide English: measured on a narrowed copy, lines point into the wide text.
    if (U_WSTRING_bIsStringNull(pChar) != FALSE) return 0;
    char narrow[512];
    // Every text of this language is wide, whatever its first character:
    // narrowed unit by unit, so that a line never claims more than the text.
    U_WSTRING_vNarrowWideText(narrow, pChar, sizeof(narrow));
    const U32 length = static_cast<U32>(std::strlen(narrow));
    if (length == 0) return 0;
    const Measured m{narrow, length, 2, pFont};
    return wrap_words(pChar, m, pLinesOfTextArray, u16WidthInPixels, bLeftJustifyIndent);
  }
  const U32 length = static_cast<U32>(std::strlen(pChar));
  if (length == 0) return 0;
  const Measured m{pChar, length, 1, pFont};
  return wrap_words(pChar, m, pLinesOfTextArray, u16WidthInPixels, bLeftJustifyIndent);
}

U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont) {
  if (pString == nullptr || pFont == nullptr) return 0;
  U32 best = 0;
  for (const char* p = pString; *p != 0;) {
    while (*p == ' ') ++p;
    U32 w = 0;
    for (; *p != 0 && *p != ' '; ++p) w += G_FONTS_u32GetWidth(pFont, static_cast<BYTE>(*p));
    if (w > best) best = w;
  }
  return best;
}

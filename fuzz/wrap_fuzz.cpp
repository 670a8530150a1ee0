// Text wrapping for the dialogs and banners. Mode byte: bits 0-1 the language
// (English, English Unicode, Japanese, Russian), the next byte the width.
// The text follows, ended by two zero bytes as the toolkit's buffers are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/language.h"
#include "runtime/u_wstring.h"
#include "ui/u_dialog.h"

namespace {

std::atomic<U32> g_language{LANGUAGE_ENGLISH};

bool read_language(U32* value) {
  *value = g_language.load();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  // An international model: all three faces.
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
  L_UTILS_vSetLanguageReader(read_language);
  G_TRUETYPE_vResetForTests();
  if (G_TRUETYPE_bInit() == FALSE) {
    std::fprintf(stderr, "wrap_fuzz: the text engine did not start\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  constexpr U32 kLanguages[4] = {LANGUAGE_ENGLISH, LANGUAGE_ENGLISH_UNICODE, LANGUAGE_JAPANESE, LANGUAGE_RUSSIAN};
  const U32 language = kLanguages[data[0] & 3];
  g_language.store(language);
  U_WSTRING_vUpdateCurrentLanguage();
  const U16 width = static_cast<U16>(8 + data[1] * 2);
  // A text holding a zero byte can only be wide, and a wide text ends in a
  // zero unit at an even offset: one of odd length gets a third zero byte.
  std::vector<char> text(data + 2, data + size);
  if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr && text.size() % 2 != 0) text.push_back(0);
  text.push_back(0);
  text.push_back(0);
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, font, width, (data[0] & 4) ? TRUE : FALSE);
  FUZZ_CHECK(n <= U_DIALOG_MAX_LINES);
  // Every line lies within the text.
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  for (U16 i = 0; i < n; ++i) {
    FUZZ_CHECK(lines[i].pcStartOfText >= begin && lines[i].pcStartOfText <= end);
    FUZZ_CHECK(lines[i].pcStartOfText + lines[i].u8NumberOfCharsInLine <= end);
  }
  (void)U_DIALOG_u32GetMaxWordLength(text.data(), font);
  return 0;
}

// Set-up of the dialog, wrapping, wide-text and message-box tests: the service tables on the
// virtual clock, the database with an international model, the current
// language, the text engine, and a full-screen page to draw into.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/u_wstring.h"
#include "support/hook_double.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "ui/ui_hooks.h"

namespace dialog_test {

using language_env::set_language;

// Services, database, an international model (all three faces), the
// language, the engine.
inline bool start(U32 language = LANGUAGE_ENGLISH) {
  test_support::init_service_tables();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
  set_language(language);
  test_support::ui_hooks().fresh();
  COLOR_vResetForTests();
  G_TRUETYPE_vResetForTests();
  return G_TRUETYPE_bInit() != FALSE;
}

// What start() changed that outlives the test: the language back to English,
// the clock back to real time.
inline void stop() {
  test_support::ui_hooks().uninstall();
  set_language(LANGUAGE_ENGLISH);
  test_support::end_virtual_clock();
}

// A wide text: big-endian units and a zero unit.
inline std::string wide(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The screen: an 800 x 480 bitmap over the test's own buffer.
struct Screen {
  BITMAP bmp{};
  std::vector<U32> words;
  explicit Screen(COLOR background = 0) {
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, background);
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  // Pixels of colour c inside the rectangle (x, y, w, h), y up.
  int count(COLOR c, S32 x, S32 y, S32 w, S32 h) const {
    int n = 0;
    for (S32 j = y; j < y + h; ++j)
      for (S32 i = x; i < x + w; ++i)
        if (at(i, j) == c) ++n;
    return n;
  }
  int count_not(COLOR c, S32 x, S32 y, S32 w, S32 h) const { return w * h - count(c, x, y, w, h); }
};

inline COLOR table(U32 i) { return gCOLOR_pcolColorTable[i]; }

using test_support::took_signal;

}  // namespace dialog_test

// What the AIS dialogs' tests share: a key event, the clicks given since the
// last look, and pages drawn in colours that name their palette entries.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "runtime/types.h"
#include "support/svc_fixture.h"
#include "ui/u_keyboard.h"

namespace ais_dialogs_env {

inline constexpr S32 kW = 800;
inline constexpr S32 kH = 480;

inline MSG_KEY_CHANGE key(U32 bit, CURSOR_POSITION c = CURSOR_UP, U32 count = 1) {
  MSG_KEY_CHANGE m{};
  m.key = bit;
  m.state = KEY_DOWN;
  m.count = count;
  m.cursor = c;
  return m;
}

// Clears both clicks; "G" for a good click, "B" for a bad one, "" for none.
inline std::string clicks() {
  std::string s;
  if (test_support::took_signal(SEMA_KEYCLICK_GOOD)) s += "G";
  if (test_support::took_signal(SEMA_KEYCLICK_BAD)) s += "B";
  return s;
}

// The colour the tests give palette entry i.
inline COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
// A pixel of a page, bottom-up, and a block of them row by row.
inline COLOR at(const std::vector<COLOR>& px, S32 x, S32 y) { return px[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
inline std::vector<COLOR> region(const std::vector<COLOR>& px, S32 x, S32 y, S32 w, S32 h) {
  std::vector<COLOR> r;
  for (S32 yy = y; yy < y + h; ++yy)
    for (S32 xx = x; xx < x + w; ++xx) r.push_back(at(px, xx, yy));
  return r;
}

// Palette entry i drawn as entry(i) while the object lives; the palette
// back as it was at its end.
class NamedPalette {
 public:
  NamedPalette() : saved_(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256) {
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
  }
  ~NamedPalette() { std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable); }
  NamedPalette(const NamedPalette&) = delete;
  NamedPalette& operator=(const NamedPalette&) = delete;

 private:
  std::vector<COLOR> saved_;
};

}  // namespace ais_dialogs_env

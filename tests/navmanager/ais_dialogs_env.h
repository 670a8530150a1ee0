// What the AIS dialogs' tests share: a key event, the clicks given since the
// last look, and pages drawn in colours that name their palette entries.
#pragma once

#include <string>
#include <vector>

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

}  // namespace ais_dialogs_env

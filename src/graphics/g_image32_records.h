// Reading IMAGE32 records (shared by the upright and turned drawers and the
// rotated text): literal records, runs, and the walk over the rows.
#pragma once

#include <algorithm>

#include "runtime/types.h"

namespace G_IMAGE32_RECORDS {

struct RECORD {
  U8 r, g, b, a;
};

inline RECORD read(const U8* p) { return RECORD{p[0], p[1], p[2], p[3]}; }
// A run: red 0x5A with alpha 0.
inline bool is_run(const U8* p) { return p[0] == 0x5A && p[3] == 0; }
inline S32 run_length(const U8* p) { return static_cast<S32>(p[1]) | (static_cast<S32>(p[2]) << 8); }
// The record's colour in RGB565.
inline COLOR color(const RECORD& s) { return static_cast<COLOR>(((s.r >> 3) << 11) | ((s.g >> 2) << 5) | (s.b >> 3)); }

// Walks rows 0 .. h-1 of the records: f(column, row, record, bRun) for each
// pixel a record covers. A run whose previous pixel is transparent only
// advances; a run stops at its row's end (the excess is dropped).
template <class F>
void walk(const U8* p, S32 w, S32 h, F&& f) {
  RECORD prev{0, 0, 0, 255};
  for (S32 r = 0; r < h; ++r) {
    S32 c = 0;
    while (c < w) {
      if (is_run(p)) {
        const S32 end = std::min(w, c + run_length(p));
        p += 4;
        if (prev.a == 0) {
          c = end;
          continue;
        }
        for (; c < end; ++c) f(c, r, prev, true);
      } else {
        prev = read(p);
        p += 4;
        f(c++, r, prev, false);
      }
    }
  }
}

}  // namespace G_IMAGE32_RECORDS

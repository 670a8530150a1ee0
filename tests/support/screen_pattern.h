// Test helper: where a drawn pattern (a text's ink and the untouched pixels of its box) stands on a
// decoded 800 x 480 screen, with anchors counted bottom-up as the unit's drawing does (row 479 - y).
// End-to-end tests search whole screens for texts on every screen they wait on; the search is
// compiled optimised (tests/CMakeLists.txt), so such a wait costs the unit's time, not the test's.
#pragma once

#include <cstdint>
#include <vector>

#include "support/png_decode.h"

namespace test_support {

struct PatternPx {
  int dx, dy;
  std::uint32_t rgb;
};

// Whether every `ink` pixel stands at anchor (ax, ay) in its colour and no `clear` pixel does (a
// white text on a white area would match anywhere); false when either list is empty or a pixel
// falls off the screen.
bool pattern_at(const DecodedPng& img, const std::vector<PatternPx>& ink, const std::vector<PatternPx>& clear,
                int ax, int ay);

// The first anchor, rows y0..y1 bottom-up in turn and in each columns x0..x1 (both ends counted),
// where the pattern stands: true with it in *ax, *ay, or false.
bool find_pattern(const DecodedPng& img, const std::vector<PatternPx>& ink, const std::vector<PatternPx>& clear,
                  int x0, int y0, int x1, int y1, int* ax, int* ay);

}  // namespace test_support

// A test acts at the moment the frame loader asks whether an edge-mark card
// is present (inside the load set-up, after it lowered its cancel flag): the
// test program links with that question wrapped (tests/CMakeLists.txt), and
// livemap_test::g_onCardAsked, when set, runs before the real answer.
#include "livemap/u_shorelineextractor.h"

namespace livemap_test {
void (*g_onCardAsked)() = nullptr;
}  // namespace livemap_test

// The question itself, and the wrapper that the linker puts in its place.
BOOLEAN livemap_test_real_card_question() __asm__("__real__Z39U_SHORELINEEXTRACTOR_bEdgeMarkSLAviablev");
BOOLEAN livemap_test_card_question() __asm__("__wrap__Z39U_SHORELINEEXTRACTOR_bEdgeMarkSLAviablev");

BOOLEAN livemap_test_card_question() {
  if (livemap_test::g_onCardAsked != nullptr) livemap_test::g_onCardAsked();
  return livemap_test_real_card_question();
}

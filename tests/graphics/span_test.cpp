// The pixel spans: the blocked (vector-shaped) paths give exactly the
// single-pixel results at every alignment and length.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/span/g_span.h"

namespace {

// The blend rule written out independently of the library.
COLOR reference_blend(COLOR n, COLOR o, U8 a) {
  // Alpha is the weight of the old colour out of 256, and the fraction is dropped. New 31 over old
  // 0 at alpha 128 gives (31 * 128) >> 8 = 15. At 255 the new colour still has a weight of 1.
  auto ch = [a](U32 nv, U32 ov) { return (nv * (256 - a) + ov * a) >> 8; };
  const U32 r = ch(n >> 11, o >> 11);
  const U32 g = ch((n >> 5) & 63, (o >> 5) & 63);
  const U32 b = ch(n & 31, o & 31);
  return static_cast<COLOR>(a == 0 ? n : (r << 11) | (g << 5) | b);
}

U32 s_seed = 12345;
COLOR next_color() {
  s_seed = s_seed * 1103515245u + 12345u;
  // The low bits of such a generator repeat after few steps, so they are shifted out. The fixed
  // seed gives the same colours in each run of the test.
  return static_cast<COLOR>(s_seed >> 8);
}

TEST(Span, BlendMatchesThePixelRuleAtEveryAlignmentAndLength) {
  // The aligned start makes the offset alone decide the alignment. The longest span ends at 15 +
  // 41 = 56, which leaves untouched pixels behind it to check.
  alignas(16) COLOR buf[96];
  for (U8 alpha : {0, 1, 37, 128, 200, 255}) {
    for (U32 offset = 0; offset < 16; ++offset) {
      for (U32 count = 0; count <= 41; ++count) {
        std::vector<COLOR> before(96);
        for (COLOR& c : before) c = next_color();
        const COLOR color = next_color();
        std::copy(before.begin(), before.end(), buf);
        G_SPAN_vBlend(buf + offset, count, color, alpha);
        // Goes over the whole buffer, so a write before or after the span fails as well.
        for (U32 i = 0; i < 96; ++i) {
          const bool inside = i >= offset && i < offset + count;
          const COLOR want = inside ? reference_blend(color, before[i], alpha) : before[i];
          ASSERT_EQ(buf[i], want) << "alpha " << int(alpha) << " offset " << offset << " count " << count << " i " << i;
        }
      }
    }
  }
}

TEST(Span, FillWritesExactlyTheSpanAtEveryAlignment) {
  alignas(16) COLOR buf[40];
  for (U32 offset = 0; offset < 4; ++offset) {
    for (U32 count = 0; count <= 9; ++count) {
      std::fill(std::begin(buf), std::end(buf), 0x5555);
      G_SPAN_vFill(buf + offset, count, 0xA00A);
      for (U32 i = 0; i < 40; ++i) {
        const bool inside = i >= offset && i < offset + count;
        ASSERT_EQ(buf[i], inside ? 0xA00A : 0x5555) << offset << " " << count << " " << i;
      }
    }
  }
}

}  // namespace

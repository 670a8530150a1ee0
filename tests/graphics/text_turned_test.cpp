// The kept pictures of turned texts: a kept picture, and its kept turn at
// an angle, draw exactly what a freshly made one draws, a change of text, colour, font, code page or
// bitmap never draws the old one, the number kept stays within its bound,
// and a start of the engine drops them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "canvas.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "text_env.h"

namespace turned_text_test {

constexpr COLOR kWhite = 0xFFFF;

struct Turned {
  std::string text;
  COLOR colour;
  const FONT_DEF* font;
  int fontSet;
  U32 height;  // of the bitmap
  double angle;
};

class TurnedTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TRUE, restart()); }
  void TearDown() override { G_TRUETYPE_vSelectFontSet(0); }
  static BOOLEAN restart() { return text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH); }

  static std::vector<COLOR> draw(const Turned& t) {
    G_TRUETYPE_vSelectFontSet(t.fontSet);
    Canvas c(90, t.height, kWhite);
    POINT at{30, static_cast<S32>(t.height / 2)};
    const POINT centre{8, 6};
    G_TRUETYPE_M_vPutRotated(&c.bmp, t.text.c_str(), &at, t.colour, t.font, &centre, t.angle);
    std::vector<COLOR> out;
    for (S32 y = 0; y < c.bmp.pixels_high; ++y)
      for (S32 x = 0; x < c.bmp.pixels_wide; ++x) out.push_back(c.at(x, y));
    return out;
  }
  // The picture as a just started engine, with nothing kept, draws it.
  static std::vector<COLOR> fresh(const Turned& t) {
    EXPECT_EQ(TRUE, restart());
    EXPECT_EQ(0u, G_TRUETYPE_u32KeptRotatedTextsForTests());
    return draw(t);
  }
};

const FONT_DEF* bold(U32 size) { return &myriad_pro_fonts[0][size]; }

TEST_F(TurnedTextTest, AChangedTextNeverDrawsTheKeptOne) {
  const Turned base{"12", 0x0000, bold(14), 0, 60, 0.4};
  const struct {
    const char* what;
    Turned next;
  } kCases[] = {
      {"same text again", base},
      {"other colour", {"12", 0xF800, bold(14), 0, 60, 0.4}},
      {"other text", {"13", 0x0000, bold(14), 0, 60, 0.4}},
      {"longer text", {"123", 0x0000, bold(14), 0, 60, 0.4}},
      {"shorter text", {"1", 0x0000, bold(14), 0, 60, 0.4}},
      {"other size", {"12", 0x0000, bold(15), 0, 60, 0.4}},
      {"other style", {"12", 0x0000, &myriad_pro_fonts[1][14], 0, 60, 0.4}},
      {"other angle", {"12", 0x0000, bold(14), 0, 60, -1.2}},
      {"bitmap too low for the glyphs", {"12", 0x0000, bold(14), 0, 9, 0.0}},
  };
  for (const auto& k : kCases) {
    const std::vector<COLOR> want = fresh(k.next);
    ASSERT_EQ(TRUE, restart());
    // Made, then its turn seen, then its turn kept and drawn.
    for (int i = 0; i < 3; ++i) (void)draw(base);
    EXPECT_EQ(1u, G_TRUETYPE_u32KeptRotatedTextsForTests()) << k.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(want, draw(k.next)) << k.what << ", drawn " << i + 1 << " times";
  }
  // The code page: one byte, two glyphs.
  const Turned page0{"\xD0", 0x0000, bold(26), 0, 60, 0.3};
  Turned page1 = page0;
  page1.fontSet = 1;
  const std::vector<COLOR> want0 = fresh(page0), want1 = fresh(page1);
  ASSERT_NE(want0, want1);
  ASSERT_EQ(TRUE, restart());
  EXPECT_EQ(want0, draw(page0));
  EXPECT_EQ(want1, draw(page1));
  EXPECT_EQ(want0, draw(page0));
  // A low bitmap stops the text where a glyph would leave it: such a
  // picture is not kept, and the taller bitmap after it gets the whole text.
  const Turned low{"12", 0x0000, bold(14), 0, 9, 0.0};
  const Turned tall{"12", 0x0000, bold(14), 0, 60, 0.0};
  const std::vector<COLOR> wantTall = fresh(tall);
  ASSERT_EQ(TRUE, restart());
  (void)draw(low);
  EXPECT_EQ(0u, G_TRUETYPE_u32KeptRotatedTextsForTests());
  EXPECT_EQ(wantTall, draw(tall));
}

TEST_F(TurnedTextTest, KeptPicturesStayWithinTheirBound) {
  const auto text = [](U32 i) {
    char s[16];
    std::snprintf(s, sizeof s, "%u", i);
    return Turned{s, 0x0000, bold(14), 0, 40, 0.7};
  };
  const std::vector<COLOR> wantFirst = fresh(text(0));
  ASSERT_EQ(TRUE, restart());
  for (U32 i = 0; i < G_TRUETYPE_KEPT_ROTATED_TEXTS + 20; ++i) {
    (void)draw(text(i));
    const U32 kept = G_TRUETYPE_u32KeptRotatedTextsForTests();
    ASSERT_LE(kept, G_TRUETYPE_KEPT_ROTATED_TEXTS) << i;
    if (i < G_TRUETYPE_KEPT_ROTATED_TEXTS) {
      ASSERT_EQ(i + 1, kept) << "every text is kept up to the bound";
    }
    ASSERT_GE(kept, 1u);
  }
  // Dropped past the bound: made again, the same.
  EXPECT_EQ(wantFirst, draw(text(0)));
}

TEST_F(TurnedTextTest, AStartOfTheEngineDropsThem) {
  const Turned t{"25", 0x001F, bold(14), 0, 60, 0.2};
  const std::vector<COLOR> first = draw(t);
  EXPECT_EQ(1u, G_TRUETYPE_u32KeptRotatedTextsForTests());
  ASSERT_EQ(TRUE, restart());
  EXPECT_EQ(0u, G_TRUETYPE_u32KeptRotatedTextsForTests());
  EXPECT_EQ(first, draw(t));
  EXPECT_EQ(1u, G_TRUETYPE_u32KeptRotatedTextsForTests());
  // Reset with no start after it: nothing is drawn, nothing kept is used.
  G_TRUETYPE_vResetForTests();
  Canvas c(90, 60, kWhite);
  POINT at{30, 30};
  const POINT centre{8, 6};
  G_TRUETYPE_M_vPutRotated(&c.bmp, "25", &at, 0x001F, bold(14), &centre, 0.2);
  EXPECT_TRUE(c.painted(kWhite).empty());
  EXPECT_EQ(0u, G_TRUETYPE_u32KeptRotatedTextsForTests());
}

}  // namespace turned_text_test

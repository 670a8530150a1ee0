// The text engine and the font facade: font tables, layout, clipping, the
// code pages of the compiled-in faces, wide texts and waypoint prefixes,
// fixed-width numbers and rotated text, checked against FreeType's own
// rendering of the same faces.
#include <gtest/gtest.h>

#include <freetype/ftsnames.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>
#include <string>

#include "board/draw_log.h"
#include "canvas.h"
#include "fonts/code_pages.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "text/phrases.h"
#include "text_env.h"

namespace {

using text_test::ReferenceFace;
using text_test::wide;

constexpr COLOR kWhite = 0xFFFF;
constexpr COLOR kBlack = 0x0000;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH)); }
  void TearDown() override { text_test::set_language(LANGUAGE_ENGLISH); }

  // Draws a text and returns the anchor after it.
  static POINT put(Canvas& c, const char* text, const FONT_DEF* font, POINT at, COLOR color = kBlack) {
    G_TRUETYPE_M_vPut(&c.bmp, text, &at, color, font);
    return at;
  }
};

TEST_F(TextTest, FontTablesHoldTheNominalSizesAndFreeTypeMetrics) {
  EXPECT_EQ(219, s_s32Heights[161]);
  const S32 first[] = {0, 1, 2, 4, 5, 6, 8};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(first[i], s_s32Heights[i]) << i;
  for (int i = 0; i < G_TRUETYPE_SLOTS; ++i) {
    EXPECT_EQ(i * 60 / 44, s_s32Heights[i]);
    EXPECT_EQ(i, s_s32Sizes[i]);
  }
  // Slot 17 renders at 23 pixels per em; its metrics are FreeType's for that size.
  struct Row {
    const FONT_DEF* font;
    int face;
  } rows[] = {{&myriad_pro_fonts[0][17], 0}, {&myriad_pro_fonts[1][17], 1}, {&arialuni_fonts[0][17], 2}};
  for (const Row& r : rows) {
    ReferenceFace ref(r.face, 23);
    ASSERT_TRUE(ref.ok());
    EXPECT_EQ(17u, r.font->u32Height);
    EXPECT_EQ(static_cast<U32>(ref.face()->size->metrics.height / 64), r.font->u32Ascender) << r.face;
    EXPECT_EQ(static_cast<U32>(-(ref.face()->size->metrics.descender / 64)), r.font->u32Descender) << r.face;
    EXPECT_EQ(static_cast<U32>(ref.face()->size->metrics.max_advance / 64), r.font->u32MaxWidth) << r.face;
    EXPECT_EQ(0u, r.font->u32InterCharSpacing);
  }
}

TEST_F(TextTest, LineAndCoreHeightsOfSize17) {
  EXPECT_EQ(23u, G_FONTS_u32GetHeight(myriad_pro_bold_size17_font_def_ptr));
  EXPECT_EQ(23u, G_FONTS_u32GetCoreHeight(myriad_pro_bold_size17_font_def_ptr));
  text_test::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  EXPECT_EQ(26u, G_FONTS_u32GetHeight(arialuni_size17_font_def_ptr));
  EXPECT_EQ(26u, G_STRING_u32GetHeight(arialuni_size17_font_def_ptr));
  EXPECT_EQ(23u, G_FONTS_u32GetCoreHeight(arialuni_size17_font_def_ptr));
  EXPECT_EQ(arialuni_size17_font_def_ptr->u32Ascender - 26u,
            G_FONTS_u32GetAscenderHeight(arialuni_size17_font_def_ptr));
  EXPECT_EQ(0u, G_FONTS_u32GetHeight(nullptr));
  EXPECT_EQ(0u, G_FONTS_u32GetMaxWidth(nullptr));
  EXPECT_EQ(0u, G_FONTS_u32GetWidth(nullptr, 'A'));
}

TEST_F(TextTest, HandlesPointAtTheirSlots) {
  EXPECT_EQ(&arialuni_fonts[0][9], arialuni_size9_font_def_ptr);
  EXPECT_EQ(&arialuni_fonts[0][161], arialuni_size161_font_def_ptr);
  EXPECT_EQ(&myriad_pro_fonts[1][12], myriad_pro_size12_font_def_ptr);
  EXPECT_EQ(&myriad_pro_fonts[1][133], myriad_pro_size133_font_def_ptr);
  EXPECT_EQ(&myriad_pro_fonts[0][9], myriad_pro_bold_size9_font_def_ptr);
  EXPECT_EQ(&myriad_pro_fonts[0][76], myriad_pro_bold_size76_font_def_ptr);
}

TEST_F(TextTest, SpacesAdvanceHalfTheNominalSizeAndGlyphsTheirBitmapPlusGap) {
  Canvas c(200, 60, kWhite);
  const POINT end = put(c, "  ", &myriad_pro_fonts[0][20], {10, 20});
  EXPECT_EQ(30, end.x);
  EXPECT_TRUE(c.painted(kWhite).empty());
  EXPECT_EQ(20u, G_TRUETYPE_M_u32GetWidth("  ", &myriad_pro_fonts[0][20]));

  // One glyph at nominal size 64 (87 pixels per em): its bitmap width + 64/64 + 1.
  ReferenceFace ref(0, 87);
  ASSERT_TRUE(ref.ok());
  for (char ch : {'M', 'i', '0'}) {
    const char text[2] = {ch, 0};
    EXPECT_EQ(static_cast<U32>(ref.render(static_cast<U8>(ch)).width + 2),
              G_TRUETYPE_M_u32GetWidth(text, &myriad_pro_fonts[0][64]))
        << ch;
  }
}

// Every glyph of a line lands where FreeType's own metrics put it: its
// bitmap's columns from the pen, its top row `top` above the baseline, the
// pen moving by bitmap width + gap plus the face's kerning.
TEST_F(TextTest, GlyphBoxesOfALineMatchFreeTypesMetrics) {
  struct Case {
    int face;
    const FONT_DEF* font;
    const char* text;
  } cases[] = {{0, &myriad_pro_fonts[0][17], "AVATAR To Wave"},
               {1, &myriad_pro_fonts[1][26], "Tiefe 12.5 m"},
               {0, &myriad_pro_fonts[0][44], "LT yT"},
               // Beyond what FreeType's small bitmaps hold (top or advance over 127 pixels).
               {0, &myriad_pro_fonts[0][133], "W0g"},
               {2, &arialuni_fonts[0][161], "Ag8"}};
  for (const Case& k : cases) {
    const int pixels = s_s32Heights[k.font->u32Height];
    ReferenceFace ref(k.face, pixels);
    ASSERT_TRUE(ref.ok());
    Canvas c(800, 300, kWhite);
    const POINT anchor{5, 70};
    const POINT end = put(c, k.text, k.font, anchor);
    // Expected picture, glyph by glyph from FreeType: black text blended over
    // white by its coverage a, each 5-6-5 channel (255 - a) x max / 255.
    Canvas want(800, 300, kWhite);
    int pen = anchor.x;
    FT_UInt prev = 0;
    const int gap = static_cast<int>(k.font->u32Height / 64 + 1);
    for (const char* p = k.text; *p; ++p) {
      if (*p == ' ') {
        pen += static_cast<int>(k.font->u32Height / 2);
        prev = 0;
        continue;
      }
      const auto g = ref.render(static_cast<U8>(*p));
      if (prev != 0) pen += ref.kerning(prev, g.index);
      for (int r = 0; r < g.rows; ++r)
        for (int col = 0; col < g.width; ++col) {
          const U8 a = g.coverage[r * g.width + col];
          if (a == 0) continue;
          // Overlapping glyphs (kerned pairs) blend over each other.
          const PIXEL x = pen + col, y = anchor.y + g.top - 1 - r;
          const COLOR old = want.at(x, y);
          const U32 na = 255u - a;
          const COLOR v = static_cast<COLOR>(((na * ((old >> 11) & 31) / 255) << 11) |
                                             ((na * ((old >> 5) & 63) / 255) << 5) | (na * (old & 31) / 255));
          G_PIXEL_vPut(&want.bmp, x, y, v);
        }
      pen += g.width + gap;
      prev = g.index;
    }
    EXPECT_EQ(pen, end.x) << k.text;
    EXPECT_EQ(static_cast<U32>(pen - anchor.x), G_TRUETYPE_M_u32GetWidth(k.text, k.font)) << k.text;
    int mismatches = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 800; ++x) {
        const COLOR got = c.at(x, y), exp = want.at(x, y);
        const bool ok = got == exp;
        if (!ok && ++mismatches < 5) ADD_FAILURE() << x << "," << y << " got " << got << " want " << exp;
      }
    EXPECT_EQ(0, mismatches) << k.text;
  }
}

// A coloured text over a background of every colour, drawn once (laid out
// then) and again elsewhere in another colour (from the laid-out run): both
// give FreeType's glyphs blended channel by channel,
// (a t + (255 - a) d) / 255 rounded down, with its kerning and gaps.
TEST_F(TextTest, ATextDrawnAgainBlendsItsColourOverAnyBackgroundAsAtFirst) {
  struct Case {
    int face;
    const FONT_DEF* font;
    const char* text;
  } const cases[] = {{0, &myriad_pro_fonts[0][17], "WP0042 Avon"},
                     {1, &myriad_pro_fonts[1][26], "Tiefe 12.5 m"},
                     {0, &myriad_pro_fonts[0][133], "W0g"}};
  const auto background = [](PIXEL x, PIXEL y) { return static_cast<COLOR>((x * 2654435761u + y * 40503u) >> 7); };
  for (const Case& k : cases) {
    ReferenceFace ref(k.face, s_s32Heights[k.font->u32Height]);
    ASSERT_TRUE(ref.ok());
    Canvas c(1000, 300);
    for (PIXEL y = 0; y < 300; ++y)
      for (PIXEL x = 0; x < 1000; ++x) G_PIXEL_vPut(&c.bmp, x, y, background(x, y));
    Canvas want(1000, 300);
    for (PIXEL y = 0; y < 300; ++y)
      for (PIXEL x = 0; x < 1000; ++x) G_PIXEL_vPut(&want.bmp, x, y, background(x, y));
    int pen = 0;
    const auto expect_text = [&](POINT anchor, COLOR t) {
      pen = anchor.x;
      FT_UInt prev = 0;
      const int gap = static_cast<int>(k.font->u32Height / 64 + 1);
      for (const char* p = k.text; *p; ++p) {
        if (*p == ' ') {
          pen += static_cast<int>(k.font->u32Height / 2);
          prev = 0;
          continue;
        }
        const auto g = ref.render(static_cast<U8>(*p));
        if (prev != 0) pen += ref.kerning(prev, g.index);
        for (int r = 0; r < g.rows; ++r)
          for (int col = 0; col < g.width; ++col) {
            const U32 a = g.coverage[r * g.width + col], na = 255u - a;
            const PIXEL x = pen + col, y = anchor.y + g.top - 1 - r;
            ASSERT_TRUE(x >= 0 && x < 1000 && y >= 0 && y < 300) << k.text << " leaves the canvas";
            const COLOR d = want.at(x, y);
            const U32 red = (a * ((t >> 11) & 31) + na * ((d >> 11) & 31)) / 255;
            const U32 green = (a * ((t >> 5) & 63) + na * ((d >> 5) & 63)) / 255;
            const U32 blue = (a * (t & 31) + na * (d & 31)) / 255;
            G_PIXEL_vPut(&want.bmp, x, y, static_cast<COLOR>((red << 11) | (green << 5) | blue));
          }
        pen += g.width + gap;
        prev = g.index;
      }
    };
    G_TRUETYPE_vResetForTests();
    ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH));
    const struct {
      POINT anchor;
      COLOR colour;
    } draws[] = {{{7, 80}, 0xF81F}, {{300, 120}, 0x07E0}, {{401, 101}, 0x8C51}};
    for (const auto& d : draws) {
      expect_text(d.anchor, d.colour);
      EXPECT_EQ(pen, put(c, k.text, k.font, d.anchor, d.colour).x) << k.text;
    }
    int mismatches = 0;
    for (PIXEL y = 0; y < 300; ++y)
      for (PIXEL x = 0; x < 1000; ++x) {
        if (c.at(x, y) != want.at(x, y) && ++mismatches < 5)
          ADD_FAILURE() << k.text << " at " << x << "," << y << ": " << c.at(x, y) << " want " << want.at(x, y);
      }
    EXPECT_EQ(0, mismatches) << k.text;
  }
}

// Laid-out texts are kept within bounds: after many thousand distinct
// texts, the first is laid out again and draws as it did.
TEST_F(TextTest, TextsBeyondTheKeptOnesDrawAsTheyDidAtFirst) {
  const FONT_DEF* font = &myriad_pro_fonts[0][17];
  const auto picture = [&](const char* text) {
    Canvas c(200, 40, kWhite);
    POINT at{5, 12};
    G_TRUETYPE_M_vPut(&c.bmp, text, &at, 0x1234, font);
    return std::make_pair(c.painted(kWhite), at.x);
  };
  const auto first = picture("WP0001");
  const U32 width = G_TRUETYPE_M_u32GetWidth("WP0001", font);
  char name[16];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(name, sizeof name, "N%05d", i);
    ASSERT_GT(G_TRUETYPE_M_u32GetWidth(name, font), 0u);
  }
  EXPECT_EQ(first, picture("WP0001"));
  EXPECT_EQ(width, G_TRUETYPE_M_u32GetWidth("WP0001", font));
}

TEST_F(TextTest, KerningComesFromTheFacesKernTable) {
  for (int f = 0; f < 3; ++f) {
    FT_Face face = G_TRUETYPE_faceForTests(f);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(FT_HAS_KERNING(face)) << f;
  }
  // "AV" is kerned tighter than its two letters apart.
  const FONT_DEF* font = &myriad_pro_fonts[0][44];
  EXPECT_LT(G_TRUETYPE_M_u32GetWidth("AV", font),
            G_TRUETYPE_M_u32GetWidth("A", font) + G_TRUETYPE_M_u32GetWidth("V", font));
  // A space breaks kerning: "A V" is exactly A + space + V.
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth("A", font) + 22 + G_TRUETYPE_M_u32GetWidth("V", font),
            G_TRUETYPE_M_u32GetWidth("A V", font));
}

TEST_F(TextTest, AnchorOutsideTheClipRectangleDrawsNothingAndStays) {
  Canvas c(100, 40, kWhite);
  c.bmp.s32ClipRight = 60;
  POINT at{61, 10};
  G_TRUETYPE_M_vPut(&c.bmp, "Hi", &at, kBlack, &myriad_pro_fonts[0][17]);
  EXPECT_EQ(61, at.x);
  at = {-3, 10};
  c.bmp.s32ClipLeft = -10;
  G_TRUETYPE_M_vPut(&c.bmp, "Hi", &at, kBlack, &myriad_pro_fonts[0][17]);
  EXPECT_EQ(-3, at.x);
  EXPECT_TRUE(c.painted(kWhite).empty());
  // On the right bound itself the text starts.
  at = {60, 10};
  G_TRUETYPE_M_vPut(&c.bmp, "Hi", &at, kBlack, &myriad_pro_fonts[0][17]);
  EXPECT_GT(at.x, 60);
  EXPECT_FALSE(c.painted(kWhite).empty());
}

// Drawing waits for the engine's mutex while another thread holds it, and
// draws once it is free (it never runs beside the holder).
TEST_F(TextTest, DrawingWaitsForAnotherHolderOfTheEngine) {
  std::atomic<bool> holding{false}, release{false}, drawn{false};
  std::thread holder([&] {
    MutexGuard lock(RES_TRUETYPE_FONT);
    holding = true;
    while (!release) std::this_thread::yield();
  });
  ASSERT_TRUE(test_support::eventually([&] { return holding.load(); }));
  Canvas c(100, 40, kWhite);
  std::thread drawer([&] {
    POINT at{5, 10};
    G_TRUETYPE_M_vPut(&c.bmp, "Hi", &at, kBlack, &myriad_pro_fonts[0][17]);
    drawn = true;
  });
  EXPECT_TRUE(test_support::eventually([] { return MUTEX_u32Waiters(RES_TRUETYPE_FONT) == 1; }));
  EXPECT_FALSE(drawn.load());
  release = true;
  holder.join();
  drawer.join();
  EXPECT_TRUE(drawn.load());
  EXPECT_FALSE(c.painted(kWhite).empty());
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRUETYPE_FONT), 0);
}

TEST_F(TextTest, TextWiderThanTheBitmapIsCutWhileThePenAdvances) {
  const char* text = "WWWWWWWWWW";
  const FONT_DEF* font = &myriad_pro_fonts[0][26];
  Canvas c(100, 50, kWhite);
  const POINT end = put(c, text, font, {0, 10});
  EXPECT_EQ(static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, font)), end.x);
  EXPECT_GT(end.x, 100);
  bool last_column = false;
  for (const auto& p : c.painted(kWhite)) last_column |= p.first == 99;
  EXPECT_TRUE(last_column);
}

// Mended: text keeps to the clip rectangle (a pane of a split screen), not
// only to the bitmap.
TEST_F(TextTest, TextKeepsInsideTheClipRectangle) {
  const FONT_DEF* font = &myriad_pro_fonts[0][26];
  Canvas whole(300, 80, kWhite);
  put(whole, "Split Panes", font, {20, 30});
  struct Clip {
    S32 left, bottom, right, top;
  } clips[] = {{0, 0, 90, 79}, {20, 0, 150, 79}, {0, 35, 299, 79}, {0, 0, 299, 40}};
  for (const Clip& k : clips) {
    Canvas c(300, 80, kWhite);
    c.bmp.s32ClipLeft = k.left;
    c.bmp.s32ClipBottom = k.bottom;
    c.bmp.s32ClipRight = k.right;
    c.bmp.s32ClipTop = k.top;
    const POINT end = put(c, "Split Panes", font, {20, 30});
    // The pen ends where it does without the clip.
    EXPECT_EQ(static_cast<S32>(20 + G_TRUETYPE_M_u32GetWidth("Split Panes", font)), end.x);
    int inside = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 300; ++x) {
        const bool in = x >= k.left && x <= k.right && y >= k.bottom && y <= k.top;
        if (in) {
          EXPECT_EQ(whole.at(x, y), c.at(x, y)) << x << "," << y;
          inside += c.at(x, y) != kWhite;
        } else {
          EXPECT_EQ(kWhite, c.at(x, y)) << x << "," << y;
        }
      }
    EXPECT_GT(inside, 0);
  }
}

TEST_F(TextTest, AGlyphLeavingTheBitmapAtTheTopStopsTheText) {
  const FONT_DEF* font = &myriad_pro_fonts[0][17];
  ReferenceFace ref(0, 23);
  const auto l = ref.render('l');
  // The baseline so that 'l' reaches exactly the top row: it stops there.
  Canvas c(200, 40, kWhite);
  const PIXEL y = 40 - l.top;  // lowest row y + top - rows, top row y + top - 1 = 39
  POINT at{5, y};
  G_TRUETYPE_M_vPut(&c.bmp, "..l..", &at, kBlack, font);
  const U32 dots = G_TRUETYPE_M_u32GetWidth("..", font);
  EXPECT_EQ(static_cast<S32>(5 + dots), at.x);
  // One row lower it is drawn, and so is the rest.
  Canvas d(200, 40, kWhite);
  at = {5, y - 1};
  G_TRUETYPE_M_vPut(&d.bmp, "..l..", &at, kBlack, font);
  EXPECT_EQ(static_cast<S32>(5 + G_TRUETYPE_M_u32GetWidth("..l..", font)), at.x);
}

// The three faces carry the two code pages and the Unicode charmap, built
// from one table: every byte of each page reaches the glyph of its character.
TEST_F(TextTest, FacesCarryTheCodePagesOfTheSharedTable) {
  for (int f = 0; f < 3; ++f) {
    FT_Face face = G_TRUETYPE_faceForTests(f);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(3, face->num_charmaps) << f;
    EXPECT_EQ(1, face->charmaps[0]->platform_id);
    EXPECT_EQ(0, face->charmaps[0]->encoding_id);
    EXPECT_EQ(1, face->charmaps[1]->platform_id);
    EXPECT_EQ(3, face->charmaps[2]->platform_id);
    EXPECT_EQ(1, face->charmaps[2]->encoding_id);
    EXPECT_TRUE(FT_IS_SFNT(face));
    FT_CharMap unicode = face->charmaps[2];
    int checked = 0;
    for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex) {
      FT_Set_Charmap(face, unicode);
      const FT_UInt want = FT_Get_Char_Index(face, row.uniValue);
      for (int page = 0; page < 2; ++page) {
        if (row.charMap[page] == 0) continue;
        FT_Set_Charmap(face, face->charmaps[page]);
        EXPECT_EQ(want, FT_Get_Char_Index(face, row.charMap[page])) << f << " U+" << std::hex << row.uniValue;
        ++checked;
      }
    }
    FT_Set_Charmap(face, unicode);
    EXPECT_GT(checked, 400);
    // Every character of the pages has a glyph in the Latin faces.
    if (f < 2) {
      for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex)
        EXPECT_NE(0u, FT_Get_Char_Index(face, row.uniValue)) << f << " U+" << std::hex << row.uniValue;
    }
  }
}

TEST_F(TextTest, FontSetSelectsTheCodePageOfByteTexts) {
  const FONT_DEF* font = &myriad_pro_fonts[1][26];
  const char byte[] = "\xD0";  // page 0: U+00D0 (Eth); page 1: U+0420 (Cyrillic Er)
  const auto drawn = [&]() {
    Canvas c(60, 50, kWhite);
    POINT at{5, 15};
    G_TRUETYPE_M_vPut(&c.bmp, byte, &at, kBlack, font);
    return c.painted(kWhite);
  };
  G_TRUETYPE_vSelectFontSet(0);
  const auto eth = drawn();
  G_TRUETYPE_vSelectFontSet(1);
  const auto er = drawn();
  EXPECT_NE(eth, er);
  // Against the glyphs themselves: the Unicode charmap of the same face.
  ReferenceFace ref(1, s_s32Heights[26]);
  EXPECT_EQ(static_cast<int>(G_TRUETYPE_M_u32GetWidth(byte, font)), ref.render(0x0420).width + 1);
  G_TRUETYPE_vSelectFontSet(0);
  EXPECT_EQ(static_cast<int>(G_TRUETYPE_M_u32GetWidth(byte, font)), ref.render(0x00D0).width + 1);
  // Values other than 1 and 2 select page 0.
  G_TRUETYPE_vSelectFontSet(7);
  EXPECT_EQ(eth, drawn());
  // ASCII mode: the byte goes through the Latin bold face's Unicode charmap
  // whatever page is selected.
  G_TRUETYPE_vSetASCIIMode(TRUE);
  G_TRUETYPE_vSelectFontSet(1);
  const U32 ascii1 = G_TRUETYPE_M_u32GetWidth(byte, font);
  G_TRUETYPE_vSelectFontSet(0);
  EXPECT_EQ(ascii1, G_TRUETYPE_M_u32GetWidth(byte, font));
  G_TRUETYPE_vSetASCIIMode(FALSE);
}

TEST_F(TextTest, UnicodeLanguageDrawsWideTextsFromTheUnicodeFace) {
  text_test::set_language(LANGUAGE_JAPANESE);
  const FONT_DEF* font = &arialuni_fonts[0][26];
  const int pixels = s_s32Heights[26];
  ReferenceFace ref(2, pixels);
  ASSERT_TRUE(ref.ok());
  // The byte 0xE9 stands for U+00E9.
  Canvas c(80, 60, kWhite);
  POINT at{5, 20};
  G_FONTS_vPut(&c.bmp, kBlack, &at, font, 0xE9);
  const auto e = ref.render(0x00E9);
  ASSERT_GT(e.width, 0);
  EXPECT_EQ(5 + e.width + 1, at.x);
  EXPECT_EQ(static_cast<U32>(e.width + 1), G_FONTS_u32GetWidth(font, 0xE9));
  int full = 0;
  for (int r = 0; r < e.rows; ++r)
    for (int col = 0; col < e.width; ++col)
      if (e.coverage[r * e.width + col] == 255) {
        EXPECT_EQ(kBlack, c.at(5 + col, 20 + e.top - 1 - r));
        ++full;
      }
  EXPECT_GT(full, 5);
  // The ideographic space measures like a space; kana and ideographs come out.
  EXPECT_EQ(13u, G_TRUETYPE_M_u32GetWidth(wide(u"\u3000").c_str(), font));
  const std::string kana = wide(u"\u30B5\u30AB\u30CA\u9B5A");  // サカナ魚
  EXPECT_GT(G_TRUETYPE_M_u32GetWidth(kana.c_str(), font), 4u * 15u);
  for (char16_t u : std::u16string(u"\u30B5\u30AB\u30CA\u9B5A\uAC00\u0416"))
    EXPECT_NE(0u, FT_Get_Char_Index(G_TRUETYPE_faceForTests(2), u)) << std::hex << static_cast<int>(u);
}

TEST_F(TextTest, WaypointNamePrefixesDrawTheIconsName) {
  const FONT_DEF* font = &arialuni_fonts[0][17];
  for (U32 lang : {LANGUAGE_JAPANESE, LANGUAGE_ENGLISH_UNICODE}) {
    text_test::set_language(lang);
    const char* fish = Wypt_Fish[lang];
    const std::string only = wide(u"\uFDDC");
    Canvas got(300, 40, kWhite), want(300, 40, kWhite);
    POINT a{5, 12}, b{5, 12};
    G_STRING_vPut(&got.bmp, kBlack, &a, font, reinterpret_cast<const BYTE*>(only.c_str()));
    G_STRING_vPut(&want.bmp, kBlack, &b, font, reinterpret_cast<const BYTE*>(fish));
    EXPECT_EQ(want.painted(kWhite), got.painted(kWhite)) << lang;
    EXPECT_FALSE(got.painted(kWhite).empty());
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(fish)),
              G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(only.c_str())));
    // The buoy name, then the digits right after it; widths add up.
    const std::string buoy12 = wide(
        u"\uFDD5"
        u"12");
    const std::string digits = wide(u"12");
    EXPECT_EQ(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(Wypt_Buoy[lang])) +
                  G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(digits.c_str())),
              G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(buoy12.c_str())));
    // An unknown marker unit is dropped.
    const std::string dropped = wide(
        u"\uFDEE"
        u"12");
    Canvas d1(300, 40, kWhite), d2(300, 40, kWhite);
    POINT p1{5, 12}, p2{5, 12};
    G_STRING_vPut(&d1.bmp, kBlack, &p1, font, reinterpret_cast<const BYTE*>(dropped.c_str()));
    G_STRING_vPut(&d2.bmp, kBlack, &p2, font, reinterpret_cast<const BYTE*>(digits.c_str()));
    EXPECT_EQ(d2.painted(kWhite), d1.painted(kWhite));
    EXPECT_EQ(p2.x, p1.x);
  }
  // The English-Unicode fish name is "Fish".
  EXPECT_EQ(wide(u"Fish"), std::string(Wypt_Fish[LANGUAGE_ENGLISH_UNICODE], 10));
}

TEST_F(TextTest, PhraseTablesAreWrittenInTheirLanguagesCodePages) {
  EXPECT_STREQ("Fish", Wypt_Fish[LANGUAGE_ENGLISH]);
  EXPECT_STREQ("Fisch", Wypt_Fish[LANGUAGE_GERMAN]);
  EXPECT_STREQ("Poisson", Wypt_Fish[LANGUAGE_FRENCH]);
  EXPECT_STREQ("\xC0\xFD\xF0\xEE\xEF\xEE\xF0\xF2", Wypt_Airport[LANGUAGE_RUSSIAN]);  // Аэропорт in page 1
  EXPECT_STREQ("Zra\x90na luka", Wypt_Airport[LANGUAGE_CROATIAN]);                   // č in page 1
  EXPECT_STREQ("A\xE9roport", Wypt_Airport[LANGUAGE_FRENCH]);                        // é in page 0
  EXPECT_STREQ("Fish", Wypt_Fish[LANGUAGE_POLISH]);                                  // no text: English
}

// A start forgets the laid-out texts, the last one asked too: the start
// measures the digit 0 at the smallest bold size first, the text asked last
// before it here.
TEST_F(TextTest, AStartLaysOutAgainTheTextAskedLastBeforeIt) {
  const U32 before = G_TRUETYPE_M_u32GetWidth("0", &myriad_pro_fonts[0][1]);
  ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
  EXPECT_EQ(before, static_cast<U32>(s_s32FixedWidths[0][1]));
  EXPECT_EQ(before, G_TRUETYPE_M_u32GetWidth("0", &myriad_pro_fonts[0][1]));
  Canvas c(60, 60, kWhite);
  POINT at{5, 15};
  G_TRUETYPE_M_vPut(&c.bmp, "0", &at, kBlack, &myriad_pro_fonts[0][26]);
  EXPECT_FALSE(c.painted(kWhite).empty());
}

// Inside a batch the last width measured is kept (an outlined name is
// measured for each copy): the same text again gives it, and a text changed
// in the same buffer, another font or another code page is measured anew.
TEST_F(TextTest, InsideABatchTheLastWidthIsKeptAndAChangedTextFontOrFormMeasuredAgain) {
  const FONT_DEF* small = &myriad_pro_fonts[0][14];
  const FONT_DEF* large = &myriad_pro_fonts[1][26];
  const char byte[] = "\xD0";
  const auto width = [](const char* text, const FONT_DEF* font) { return G_TRUETYPE_M_u32GetWidth(text, font); };
  const U32 abc = width("ABC", small), abcLarge = width("ABC", large), ab = width("AB", small);
  const U32 abcd = width("ABCD", small), eth = width(byte, large);
  G_TRUETYPE_vSelectFontSet(1);
  const U32 er = width(byte, large);
  G_TRUETYPE_vSelectFontSet(0);
  ASSERT_NE(abc, ab);
  ASSERT_NE(abc, abcd);
  ASSERT_NE(abc, abcLarge);
  ASSERT_NE(eth, er);
  {
    const G_TRUETYPE_TEXT_BATCH batch;
    char text[8] = "ABC";
    EXPECT_EQ(abc, width(text, small));
    EXPECT_EQ(abc, width(text, small));
    text[2] = '\0';
    EXPECT_EQ(ab, width(text, small));
    std::strcpy(text, "ABCD");
    EXPECT_EQ(abcd, width(text, small));
    EXPECT_EQ(abcLarge, width("ABC", large));
    EXPECT_EQ(eth, width(byte, large));
    G_TRUETYPE_vSelectFontSet(1);
    EXPECT_EQ(er, width(byte, large));
    G_TRUETYPE_vSelectFontSet(0);
    EXPECT_EQ(eth, width(byte, large));
  }
  EXPECT_EQ(abc, width("ABC", small));
}

TEST_F(TextTest, OutlinedTextLeavesTheAnchorAtTheEndOfTheText) {
  const FONT_DEF* font = &myriad_pro_fonts[0][17];
  Canvas c(200, 40, kWhite);
  POINT at{10, 12};
  G_STRING_vPutWithOutline(&c.bmp, kBlack, &at, font, reinterpret_cast<const BYTE*>("Depth"), 0xF800);
  EXPECT_EQ(static_cast<S32>(10 + G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("Depth"))), at.x);
  // The outline colour shows around the black text.
  int red = 0, black = 0;
  for (const auto& p : c.painted(kWhite)) {
    red += c.at(p.first, p.second) == 0xF800;
    black += c.at(p.first, p.second) == kBlack;
  }
  EXPECT_GT(red, 20);
  EXPECT_GT(black, 20);
  EXPECT_EQ(0u, G_STRING_u32GetWidth(font, nullptr));
  EXPECT_EQ(0u, G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("")));
}

// Mended: FreeType 2.12's cache manager leaves its byte count uninitialised;
// on a used heap every new glyph then flushed the whole cache. The engine's
// FreeType memory is zero-filled, so a text drawn again is served from the
// cache without a single FreeType allocation.
TEST(TextCache, ATextDrawnAgainComesFromTheCacheOnADirtyHeap) {
  // Leave dirty blocks of the sizes FreeType's records take.
  std::vector<void*> blocks;
  for (size_t size = 16; size <= 2048; size += 8)
    for (int k = 0; k < 3; ++k) {
      void* p = std::malloc(size);
      std::memset(p, 0xA5, size);
      blocks.push_back(p);
    }
  for (void* p : blocks) std::free(p);
  ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH));
  const char* lines[] = {"Sonar Sensitivity Auto 12 dB", "Chart Orientation North Up", "Water Temperature 18.5 C"};
  Canvas c(400, 100, kWhite);
  const auto draw_all = [&] {
    for (int i = 0; i < 3; ++i) {
      POINT at{5, 10 + 25 * i};
      G_TRUETYPE_M_vPut(&c.bmp, lines[i], &at, kBlack, &myriad_pro_fonts[0][17]);
    }
  };
  draw_all();
  const U32 after_first = G_TRUETYPE_u32FreeTypeAllocationsForTests();
  draw_all();
  draw_all();
  EXPECT_EQ(after_first, G_TRUETYPE_u32FreeTypeAllocationsForTests());
}

// A second start (another language) closes the first one's library and
// caches: once released, FreeType holds no block.
TEST(TextCache, ASecondStartReleasesTheFirstOnesMemory) {
  G_TRUETYPE_vResetForTests();
  ASSERT_EQ(0, G_TRUETYPE_s32FreeTypeLiveBlocksForTests());
  ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH));
  const S32 one = G_TRUETYPE_s32FreeTypeLiveBlocksForTests();
  EXPECT_GT(one, 0);
  ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
  EXPECT_EQ(one, G_TRUETYPE_s32FreeTypeLiveBlocksForTests());
  G_TRUETYPE_vResetForTests();
  EXPECT_EQ(0, G_TRUETYPE_s32FreeTypeLiveBlocksForTests());
}

TEST(TextDeathTest, FontsPutWithoutAnchorIsFatal) {
  db_test::DeathDir dir;
  ASSERT_EXIT(
      {
        text_test::start_engine(text_test::kDomesticModel, LANGUAGE_ENGLISH);
        Canvas c(20, 20);
        G_FONTS_vPut(&c.bmp, 0, nullptr, &myriad_pro_fonts[0][17], 'A');
      },
      testing::ExitedWithCode(10), "");
  EXPECT_NE(std::string::npos, dir.fatal_log().find("G_FONTS_vPut received bad pointer"));
}

TEST(TextModels, DomesticModelLoadsOnlyTheLatinFaces) {
  ASSERT_EQ(TRUE, text_test::start_engine(text_test::kDomesticModel, LANGUAGE_ENGLISH));
  EXPECT_NE(nullptr, G_TRUETYPE_faceForTests(0));
  EXPECT_NE(nullptr, G_TRUETYPE_faceForTests(1));
  EXPECT_EQ(nullptr, G_TRUETYPE_faceForTests(2));
  EXPECT_EQ(0u, arialuni_fonts[0][17].u32Ascender);
  EXPECT_EQ(0, s_s32FixedWidths[2][20]);
  EXPECT_GT(s_s32FixedWidths[0][20], 0);
  // Width of the digit 0 per style and size; entry 0 and beyond 161 stay 0.
  EXPECT_EQ(static_cast<int>(G_TRUETYPE_M_u32GetWidth("0", &myriad_pro_fonts[1][33])), s_s32FixedWidths[1][33]);
  EXPECT_EQ(0, s_s32FixedWidths[0][0]);
  EXPECT_EQ(0, s_s32FixedWidths[0][162]);
  // A Unicode language on a model without the Unicode face draws and measures nothing.
  text_test::set_language(LANGUAGE_JAPANESE);
  Canvas c(100, 40, kWhite);
  POINT at{5, 10};
  const std::string text = wide(u"\u9B5A12");
  G_STRING_vPut(&c.bmp, kBlack, &at, arialuni_size17_font_def_ptr, reinterpret_cast<const BYTE*>(text.c_str()));
  EXPECT_EQ(5, at.x);
  EXPECT_TRUE(c.painted(kWhite).empty());
  EXPECT_EQ(0u, G_STRING_u32GetWidth(arialuni_size17_font_def_ptr, reinterpret_cast<const BYTE*>(text.c_str())));
  // Latin fonts in a Unicode language on such a model: the units find no glyph.
  EXPECT_EQ(0u, G_TRUETYPE_M_u32GetWidth(wide(u"12").c_str(), &myriad_pro_fonts[0][17]));
  text_test::set_language(LANGUAGE_ENGLISH);
}

TEST(TextModels, FaceRequesterRefusesAnUnknownFaceId) {
  ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH));
  int bogus = 0;
  FT_Face face = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, G_TRUETYPE_FaceRequester(&bogus, nullptr, nullptr, &face));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nullptr, face);
  EXPECT_NE(std::string::npos, out.find("Unknown face id: 0x")) << out;
}

// Mended: in a Unicode language the digit is measured as a wide text (the
// narrow "0" read as a wide text is the unit 0x3000, a space).
TEST(TextModels, FixedWidthsInAUnicodeLanguageMeasureTheWideDigit) {
  ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_KOREAN));
  const std::string zero = wide(u"0");
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(static_cast<int>(G_TRUETYPE_M_u32GetWidth(zero.c_str(), &arialuni_fonts[0][20])),
              s_s32FixedWidths[row][20]);
  EXPECT_NE(10, s_s32FixedWidths[0][20]);  // not the width of a space (20 / 2)
  text_test::set_language(LANGUAGE_ENGLISH);
}

TEST_F(TextTest, FixedWidthNumberAdvancesByTheDigitWidth) {
  const auto fw = [](int s) { return s_s32FixedWidths[0][s]; };
  ASSERT_GT(fw(20), 0);
  ASSERT_GT(fw(14), 0);
  // "12.5" at size 20: 1 and 2 advance FW(20), the point is drawn at 14 and
  // advances FW(14)/2, the 5 is drawn at 14.
  Canvas got(200, 50, kWhite), want(200, 50, kWhite);
  POINT at{10, 15};
  G_TRUETYPE_vPutNumWidthFixed(&got.bmp, "12.5", &at, kBlack, 20, 0);
  EXPECT_EQ(10, at.x);  // not moved
  const struct {
    const char* ch;
    int x;
    U32 size;
  } parts[] = {
      {"1", 10, 20}, {"2", 10 + fw(20), 20}, {".", 10 + 2 * fw(20), 14}, {"5", 10 + 2 * fw(20) + fw(14) / 2, 14}};
  for (const auto& p : parts) {
    POINT q{p.x, 15};
    G_TRUETYPE_vPut(&want.bmp, p.ch, &q, kBlack, p.size, 0);
    EXPECT_EQ(p.x, q.x);
  }
  EXPECT_EQ(want.painted(kWhite), got.painted(kWhite));
  EXPECT_EQ(static_cast<U32>(2 * fw(20) + fw(14) / 2 + fw(14)), G_TRUETYPE_u32GetWidthNumWidthFixed("12.5", 20, 0));
  // Minus, digit, slash, digit: four fixed advances.
  EXPECT_EQ(static_cast<U32>(4 * fw(20)), G_TRUETYPE_u32GetWidthNumWidthFixed("-3/4", 20, 0));
  // A letter advances by its own width, a space by half the size.
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("N", 20, 0) + 10 + fw(20), G_TRUETYPE_u32GetWidthNumWidthFixed("N 5", 20, 0));
  // After a letter the point is an ordinary character and the 5 keeps the full size.
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("f", 20, 0) + G_TRUETYPE_u32GetWidth("t", 20, 0) +
                G_TRUETYPE_u32GetWidth(".", 20, 0) + fw(20),
            G_TRUETYPE_u32GetWidthNumWidthFixed("ft.5", 20, 0));
  // The regular style uses its own row.
  EXPECT_EQ(static_cast<U32>(2 * s_s32FixedWidths[1][20]), G_TRUETYPE_u32GetWidthNumWidthFixed("00", 20, 1));
}

TEST_F(TextTest, TextBySizeAndStyle) {
  EXPECT_EQ(&myriad_pro_fonts[0][17], G_TRUETYPE_pFontOf(17, 0));
  EXPECT_EQ(&myriad_pro_fonts[1][17], G_TRUETYPE_pFontOf(17, 1));
  EXPECT_EQ(nullptr, G_TRUETYPE_pFontOf(0, 0));
  EXPECT_EQ(nullptr, G_TRUETYPE_pFontOf(162, 0));
  EXPECT_EQ(0u, G_TRUETYPE_u32GetWidth("abc", 200, 0));
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth("abc", &myriad_pro_fonts[1][21]), G_TRUETYPE_u32GetWidth("abc", 21, 1));
  Canvas c(100, 40, kWhite);
  POINT at{3, 10};
  G_TRUETYPE_vPut(&c.bmp, "abc", &at, kBlack, 17, 0);
  EXPECT_EQ(3, at.x);
  EXPECT_FALSE(c.painted(kWhite).empty());
  text_test::set_language(LANGUAGE_KOREAN);
  EXPECT_EQ(&arialuni_fonts[0][17], G_TRUETYPE_pFontOf(17, 1));
}

TEST_F(TextTest, RotatedTextAtAngleZeroStartsOnTheAnchor) {
  const FONT_DEF* font = &myriad_pro_fonts[0][26];
  Canvas turned(200, 80, kWhite), flat(200, 80, kWhite);
  POINT at{20, 30};
  const POINT centre{0, 0};
  G_TRUETYPE_M_vPutRotated(&turned.bmp, "Hello", &at, kBlack, font, &centre, 0.0);
  POINT at2{20, 30};
  G_TRUETYPE_M_vPut(&flat.bmp, "Hello", &at2, kBlack, font);
  // Fully covered pixels come out black in both, at the same places.
  PointSet solid_turned, solid_flat;
  for (const auto& p : turned.painted(kWhite))
    if (turned.at(p.first, p.second) == kBlack) solid_turned.insert(p);
  for (const auto& p : flat.painted(kWhite))
    if (flat.at(p.first, p.second) == kBlack) solid_flat.insert(p);
  EXPECT_GT(solid_flat.size(), 50u);
  EXPECT_EQ(solid_flat, solid_turned);

  // A quarter turn stands the text up: taller than wide, rising from the anchor.
  Canvas up(200, 200, kWhite);
  G_TRUETYPE_M_vPutRotated(&up.bmp, "Hello", &at, kBlack, font, &centre, 1.5707963267948966);
  int minx = 999, maxx = -1, miny = 999, maxy = -1;
  for (const auto& p : up.painted(kWhite)) {
    minx = std::min(minx, p.first);
    maxx = std::max(maxx, p.first);
    miny = std::min(miny, p.second);
    maxy = std::max(maxy, p.second);
  }
  EXPECT_GT(maxy - miny, 2 * (maxx - minx));
  EXPECT_GE(miny, 29);
  EXPECT_LE(maxx, 21);
}

TEST_F(TextTest, RotatedDepthDropsThePointAndUsesTheDecimalFont) {
  const FONT_DEF* font = &myriad_pro_fonts[0][26];
  const POINT centre{0, 0};
  const auto draw = [&](auto&& f) {
    Canvas c(200, 80, kWhite);
    f(c);
    return c.painted(kWhite);
  };
  const auto seven_point = draw([&](Canvas& c) {
    POINT at{10, 20};
    vDrawRotateDepth(&c.bmp, "7.", &at, kBlack, font, &myriad_pro_fonts[0][14], &centre, 0.0, 0, 0, FALSE, 0);
  });
  const auto seven = draw([&](Canvas& c) {
    POINT at{10, 20};
    vDrawRotateText(&c.bmp, "7", &at, kBlack, font, &centre, 0.0, 0, 0, FALSE, 0);
  });
  EXPECT_FALSE(seven.empty());
  EXPECT_EQ(seven, seven_point);
  // "12.5": the 5 is smaller and lower than the 2.
  const auto depth = draw([&](Canvas& c) {
    POINT at{10, 20};
    vDrawRotateDepth(&c.bmp, "12.5", &at, kBlack, font, &myriad_pro_fonts[0][14], &centre, 0.0, 0, 0, FALSE, 0);
  });
  const auto whole = draw([&](Canvas& c) {
    POINT at{10, 20};
    vDrawRotateText(&c.bmp, "12", &at, kBlack, font, &centre, 0.0, 0, 0, FALSE, 0);
  });
  int five_top = -1, twelve_top = -1, five_bottom = 999, twelve_bottom = 999;
  for (const auto& p : whole) {
    twelve_top = std::max(twelve_top, p.second);
    twelve_bottom = std::min(twelve_bottom, p.second);
  }
  for (const auto& p : depth)
    if (!whole.count(p)) {
      five_top = std::max(five_top, p.second);
      five_bottom = std::min(five_bottom, p.second);
    }
  EXPECT_LT(five_top, twelve_top);
  EXPECT_EQ(twelve_bottom - 6, five_bottom);
}

TEST_F(TextTest, RotatedTextOutlineAndBackground) {
  const FONT_DEF* font = &myriad_pro_fonts[0][17];
  const POINT centre{0, 0};
  Canvas c(200, 80, kWhite);
  POINT at{10, 20};
  vDrawRotateText(&c.bmp, "Ab", &at, kBlack, font, &centre, 0.0, 1, 0xF800, TRUE, 0x001F);
  // Colours pass through the 8-bit picture and the turned drawer: pure red
  // and blue come back as 0xF000 and 0x001E.
  int red = 0, blue = 0, black = 0;
  for (const auto& p : c.painted(kWhite)) {
    const COLOR v = c.at(p.first, p.second);
    red += v == 0xF000;
    blue += v == 0x001E;
    black += v == kBlack;
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(blue, 100);
  EXPECT_GT(black, 10);
  // The background box starts on picture row 32, two rows below the
  // baseline (row 34), so on the anchor's row; and its left column is x 10.
  EXPECT_EQ(0x001E, c.at(10, 20));
  EXPECT_EQ(kWhite, c.at(10, 19));
  EXPECT_EQ(kWhite, c.at(9, 25));
}

}  // namespace

// ---- Texts put together ----
// G_TRUETYPE_TEXT_BATCH (an outline's four copies and its fill blended in one
// pass) gives the pixels and anchors of the same puts drawn one after the
// other: inside the bitmap, at each edge of the bitmap and of the clip
// rectangle, with glyphs that overlap, with other texts between, beyond the
// puts one batch keeps, after the kept runs are forgotten, nested, and in a
// Unicode language.
namespace text_batch {

using text_test::wide;

struct Put {
  std::string text;
  const FONT_DEF* font;
  POINT at;
  COLOR colour;
};

constexpr S32 kW = 320, kH = 60;

void paint(Canvas& c) {
  for (PIXEL y = 0; y < kH; ++y)
    for (PIXEL x = 0; x < kW; ++x) G_PIXEL_vPut(&c.bmp, x, y, static_cast<COLOR>((x * 2654435761u + y * 40503u) >> 9));
}

struct Clip {
  S32 left, bottom, right, top;
};
constexpr Clip kWhole{0, 0, kW - 1, kH - 1};

// The puts drawn on a fresh canvas, in one batch or one after the other;
// the anchors after each put.
std::vector<POINT> draw(Canvas& c, const std::vector<Put>& puts, bool together, Clip clip = kWhole) {
  paint(c);
  c.bmp.s32ClipLeft = clip.left;
  c.bmp.s32ClipBottom = clip.bottom;
  c.bmp.s32ClipRight = clip.right;
  c.bmp.s32ClipTop = clip.top;
  std::vector<POINT> ends;
  std::optional<G_TRUETYPE_TEXT_BATCH> batch;
  if (together) batch.emplace();
  for (const Put& p : puts) {
    POINT at = p.at;
    G_TRUETYPE_M_vPut(&c.bmp, p.text.c_str(), &at, p.colour, p.font);
    ends.push_back(at);
  }
  batch.reset();
  return ends;
}

// A text with its one-pixel outline, as the overlay draws names.
std::vector<Put> outlined(const std::string& text, const FONT_DEF* font, POINT at, COLOR outline, COLOR fill) {
  std::vector<Put> puts;
  for (const auto& d : {POINT{-1, -1}, POINT{1, 1}, POINT{-1, 1}, POINT{1, -1}})
    puts.push_back(Put{text, font, POINT{at.x + d.x, at.y + d.y}, outline});
  puts.push_back(Put{text, font, at, fill});
  return puts;
}

int differences(const Canvas& a, const Canvas& b, const std::string& what) {
  int n = 0;
  for (PIXEL y = 0; y < kH; ++y)
    for (PIXEL x = 0; x < kW; ++x) {
      if (a.at(x, y) != b.at(x, y) && ++n <= 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << a.at(x, y) << " want " << b.at(x, y);
    }
  return n;
}

// Draws the puts both ways and expects the same pixels and anchors; the
// pixels that changed, so that a case can check it drew something.
int expect_same(const std::vector<Put>& puts, const std::string& what, Clip clip = kWhole) {
  Canvas apart(kW, kH), together(kW, kH), blank(kW, kH);
  const std::vector<POINT> want = draw(apart, puts, false, clip);
  const std::vector<POINT> got = draw(together, puts, true, clip);
  for (size_t i = 0; i < puts.size(); ++i) {
    EXPECT_EQ(want[i].x, got[i].x) << what << " put " << i;
    EXPECT_EQ(want[i].y, got[i].y) << what << " put " << i;
  }
  EXPECT_EQ(0, differences(together, apart, what));
  paint(blank);
  int changed = 0;
  for (PIXEL y = 0; y < kH; ++y)
    for (PIXEL x = 0; x < kW; ++x) changed += blank.at(x, y) != apart.at(x, y);
  return changed;
}

class TextBatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH)); }
  void TearDown() override { text_test::set_language(LANGUAGE_ENGLISH); }
  const FONT_DEF* f14 = &myriad_pro_fonts[0][14];
  const FONT_DEF* f26 = &myriad_pro_fonts[1][26];
};

TEST_F(TextBatch, AnOutlinedNameInsideTheBitmapIsTheFivePutsOneAfterTheOther) {
  struct Case {
    const char* text;
    COLOR outline, fill;
  } const cases[] = {{"WP0042", 0xF800, 0x001F}, {"Route 7", 0xFFFF, 0x0000}, {"gjq,.", 0x8C51, 0x8C51},
                     {"A", 0x07E0, 0xFFE0}};
  for (const Case& k : cases) {
    EXPECT_GT(expect_same(outlined(k.text, f14, {30, 30}, k.outline, k.fill), k.text), 20) << k.text;
    // The same name again elsewhere, over other pixels.
    EXPECT_GT(expect_same(outlined(k.text, f14, {101, 23}, k.outline, k.fill), k.text), 20) << k.text;
  }
}

// Each edge of the bitmap: a name whose outline copies reach it, touch it
// or pass it (a copy that leaves the bitmap at the top or bottom stops, one
// whose anchor leaves it at the side is not drawn).
TEST_F(TextBatch, NamesAtEveryEdgeOfTheBitmapAreTheirPutsOneAfterTheOther) {
  const std::string name = "WP0042";
  const S32 width = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(name.c_str(), f14));
  char what[64];
  std::vector<std::string> blank;  // the places where neither way drew anything
  for (S32 d = -2; d <= 2; ++d) {
    const POINT places[] = {{d, 30}, {kW - width + d, 30}, {40, 2 + d}, {40, 5 + d}, {40, kH - 14 + d}, {40, kH - 18 + d}};
    for (const POINT at : places) {
      std::snprintf(what, sizeof what, "at %d,%d", at.x, at.y);
      if (expect_same(outlined(name, f14, at, 0xF800, 0x001F), what) == 0) blank.emplace_back(what);
    }
  }
  // The fill's anchor off the left edge, and names wholly past the bottom.
  EXPECT_EQ((std::vector<std::string>{"at -2,30", "at 40," + std::to_string(kH - 13), "at 40," + std::to_string(kH - 12)}),
            blank);
}

TEST_F(TextBatch, NamesCutByTheClipRectangleAreTheirPutsOneAfterTheOther) {
  const Clip clips[] = {{35, 0, kW - 1, kH - 1}, {0, 0, 60, kH - 1}, {0, 27, kW - 1, kH - 1}, {0, 0, kW - 1, 33},
                        {31, 29, 70, 40}, {29, 0, kW - 1, kH - 1}};
  for (const Clip& k : clips) {
    const std::string what = "clip " + std::to_string(k.left) + "," + std::to_string(k.bottom) + "," +
                             std::to_string(k.right) + "," + std::to_string(k.top);
    // A clip whose left edge lies past every copy's anchor (the rightmost at 31) leaves nothing drawn.
    EXPECT_EQ(k.left > 31, expect_same(outlined("WP0042", f14, {30, 30}, 0xF800, 0x001F), what, k) == 0) << what;
  }
}

// Kerned pairs at larger sizes in both Latin faces (the pen steps back
// under the glyph before).
TEST_F(TextBatch, KernedPairsAreTheirPutsOneAfterTheOther) {
  for (const char* text : {"AVAVA", "Tyyy", "WAVE", "LT", "Yo"}) {
    EXPECT_GT(expect_same(outlined(text, f26, {10, 30}, 0xF800, 0x07FF), text), 50) << text;
    EXPECT_GT(expect_same(outlined(text, &myriad_pro_fonts[0][30], {10, 15}, 0x07FF, 0xF800), text), 50) << text;
  }
}

// Names whose copies together span 255 columns and more (the widest that
// is composed, and wider ones, drawn put after put).
TEST_F(TextBatch, NamesAsWideAsTheComposedBoxAndWiderAreTheirPutsOneAfterTheOther) {
  std::string name = "W";
  while (G_TRUETYPE_M_u32GetWidth((name + "W").c_str(), f14) < 250) name += "W";
  for (int more = 0; more < 4; ++more, name += "i") {
    const S32 width = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(name.c_str(), f14));
    EXPECT_GT(expect_same(outlined(name, f14, {20, 30}, 0xF800, 0x001F), name), 200) << width;
  }
  EXPECT_GT(static_cast<S32>(G_TRUETYPE_M_u32GetWidth(name.c_str(), f14)), 256);
}

TEST_F(TextBatch, OtherTextsBetweenAndMorePutsThanOneBatchKeepsKeepTheirOrder) {
  std::vector<Put> puts = outlined("WP0042", f14, {30, 30}, 0xF800, 0x001F);
  const std::vector<Put> other = outlined("WP0043", f14, {34, 28}, 0x07E0, 0xFFFF);
  puts.insert(puts.begin() + 2, other.begin(), other.end());
  puts.push_back(Put{"WP0042", f26, {32, 31}, 0x1234});
  EXPECT_GT(expect_same(puts, "interleaved"), 20);
  std::vector<Put> many;
  for (S32 i = 0; i < 19; ++i) many.push_back(Put{"Depth", f14, {20 + i % 3, 25 + i % 4}, static_cast<COLOR>(0x1111 * i)});
  EXPECT_GT(expect_same(many, "nineteen puts"), 20);
}

// The kept texts are laid out again when the runs were forgotten between
// the puts and the end of the batch (many other texts measured meanwhile).
TEST_F(TextBatch, RunsForgottenBeforeTheBatchEndsDrawTheSame) {
  const std::vector<Put> puts = outlined("WP0042", f14, {30, 30}, 0xF800, 0x001F);
  auto with_texts_between = [&](Canvas& c, bool together) {
    paint(c);
    std::optional<G_TRUETYPE_TEXT_BATCH> batch;
    if (together) batch.emplace();
    std::vector<POINT> ends;
    for (size_t i = 0; i < puts.size(); ++i) {
      POINT at = puts[i].at;
      G_TRUETYPE_M_vPut(&c.bmp, puts[i].text.c_str(), &at, puts[i].colour, puts[i].font);
      ends.push_back(at);
      if (i == 2) {
        char name[16];
        for (int n = 0; n < 9000; ++n) {
          std::snprintf(name, sizeof name, "N%05d", n);
          G_TRUETYPE_M_u32GetWidth(name, f14);
        }
      }
    }
    batch.reset();
    return ends;
  };
  Canvas apart(kW, kH), together(kW, kH);
  const auto want = with_texts_between(apart, false);
  const auto got = with_texts_between(together, true);
  for (size_t i = 0; i < puts.size(); ++i) EXPECT_EQ(want[i].x, got[i].x) << i;
  EXPECT_EQ(0, differences(together, apart, "forgotten"));
}

// The draw log records every put: once it is on, a put is drawn at once,
// after what the batch kept.
TEST_F(TextBatch, TheDrawLogComingOnMidwayDrawsWhatWasKeptFirst) {
  const std::vector<Put> puts = outlined("WP0042", f14, {30, 30}, 0xF800, 0x001F);
  Canvas apart(kW, kH), together(kW, kH);
  draw(apart, puts, false);
  paint(together);
  test_support::TempRoot dir(test_support::kFolderOnly);
  const std::string log = dir.path() + "/draw.log";
  {
    const G_TRUETYPE_TEXT_BATCH batch;
    for (size_t i = 0; i < puts.size(); ++i) {
      if (i == 2) DRAW_LOG_vSetPathForTests(log.c_str());
      POINT at = puts[i].at;
      G_TRUETYPE_M_vPut(&together.bmp, puts[i].text.c_str(), &at, puts[i].colour, puts[i].font);
    }
  }
  DRAW_LOG_vSetPathForTests(nullptr);
  EXPECT_EQ(0, differences(together, apart, "draw log"));
}

// Composites of many names stay within their bound (all are dropped past
// it), and a name composed again draws the same.
TEST_F(TextBatch, ManyNamesKeepTheCompositesWithinTheirBound) {
  Canvas c(kW, kH);
  char name[16];
  U32 most = 0;
  for (int i = 0; i < 1100; ++i) {
    std::snprintf(name, sizeof name, "WP%04d", i);
    draw(c, outlined(name, f14, {30, 30}, 0xF800, 0x001F), true);
    most = std::max(most, G_TRUETYPE_u32CompositeBytesForTests());
  }
  EXPECT_GT(most, 3u * 1024 * 1024);
  EXPECT_LE(most, 4u * 1024 * 1024 + 64 * 1024);
  expect_same(outlined("WP0000", f14, {30, 30}, 0xF800, 0x001F), "after the bound");
}

// Names drawn again and again (a pane's, frame after frame) keep their
// composites while texts drawn once pass by beyond the bound: the ones not
// drawn for longest go.
TEST_F(TextBatch, NamesDrawnAtEveryFrameStayComposedWhileTextsSeenOncePassTheBound) {
  Canvas c(kW, kH);
  char name[16];
  int once = 0;
  for (int frame = 0; frame < 12; ++frame) {
    for (int i = 0; i < 300; ++i) {
      std::snprintf(name, sizeof name, "PN%04d", i);
      draw(c, outlined(name, f14, {30, 30}, 0xF800, 0x001F), true);
    }
    for (int i = 0; i < 250; ++i, ++once) {
      std::snprintf(name, sizeof name, "RD%05d", once);
      draw(c, outlined(name, f14, {30, 30}, 0xF800, 0x001F), true);
    }
    for (int i = 0; i < 300; ++i) {
      std::snprintf(name, sizeof name, "PN%04d", i);
      ASSERT_EQ(TRUE, G_TRUETYPE_bComposedForTests(name, f14)) << name << " frame " << frame;
    }
    EXPECT_LE(G_TRUETYPE_u32CompositeBytesForTests(), 4u * 1024 * 1024 + 64 * 1024);
    // Once texts drawn once have gone undrawn long enough, the newest one
    // takes the place of the oldest.
    if (frame >= 7) {
      std::snprintf(name, sizeof name, "RD%05d", once - 1);
      EXPECT_EQ(TRUE, G_TRUETYPE_bComposedForTests(name, f14)) << name << " frame " << frame;
    }
  }
  // Past the bound: the first texts seen once are gone, the last are kept.
  EXPECT_GT(G_TRUETYPE_u32CompositeBytesForTests(), 3u * 1024 * 1024);
  EXPECT_EQ(FALSE, G_TRUETYPE_bComposedForTests("RD00000", f14));
  std::snprintf(name, sizeof name, "RD%05d", once - 1);
  EXPECT_EQ(TRUE, G_TRUETYPE_bComposedForTests(name, f14));
  expect_same(outlined("PN0000", f14, {30, 30}, 0xF800, 0x001F), "a kept name");
  expect_same(outlined("RD00000", f14, {30, 30}, 0xF800, 0x001F), "a name composed again");
}

// More names than the bound holds, drawn frame after frame: the ones kept
// stay kept and the others are drawn put after put, the same pixels, instead
// of every name made again at every frame.
TEST_F(TextBatch, APaneOfMoreNamesThanTheBoundHoldsKeepsTheOnesItHolds) {
  Canvas c(kW, kH);
  char name[16];
  constexpr int kNames = 1600;
  std::vector<BOOLEAN> kept(kNames, FALSE);
  for (int frame = 0; frame < 3; ++frame) {
    for (int i = 0; i < kNames; ++i) {
      std::snprintf(name, sizeof name, "WN%04d", i);
      // No name kept at the end of the frame before goes meanwhile.
      if (frame > 0) {
        ASSERT_EQ(kept[i], G_TRUETYPE_bComposedForTests(name, f14)) << name << " frame " << frame;
      }
      draw(c, outlined(name, f14, {30, 30}, 0xF800, 0x001F), true);
    }
    int held = 0;
    for (int i = 0; i < kNames; ++i) {
      std::snprintf(name, sizeof name, "WN%04d", i);
      const BOOLEAN now = G_TRUETYPE_bComposedForTests(name, f14);
      held += now != FALSE;
      if (frame > 0) {
        ASSERT_EQ(kept[i], now) << name << " frame " << frame;
      }
      kept[i] = now;
    }
    EXPECT_GT(held, kNames / 2);
    EXPECT_LT(held, kNames);
  }
  expect_same(outlined("WN0001", f14, {30, 30}, 0xF800, 0x001F), "a kept name");
  std::snprintf(name, sizeof name, "WN%04d", kNames - 1);
  expect_same(outlined(name, f14, {30, 30}, 0xF800, 0x001F), "a name drawn put after put");
}

// Copies put at once: the pixels and the anchors of the same puts one after
// the other, for one copy and more than one batch keeps, with copies whose
// anchors leave the clip rectangle or the bitmap, and in an open batch.
TEST_F(TextBatch, CopiesPutAtOnceAreTheirPutsOneAfterTheOther) {
  struct Case {
    const char* what;
    S32 copies;
    POINT at;
    Clip clip;
    bool inBatch;
  } const cases[] = {{"one", 1, {30, 30}, kWhole, false},          {"five", 5, {30, 30}, kWhole, false},
                     {"nine", 9, {30, 30}, kWhole, false},         {"left edge", 5, {0, 30}, kWhole, false},
                     {"right edge", 5, {kW - 44, 30}, kWhole, false}, {"top", 5, {40, kH - 14}, kWhole, false},
                     {"bottom", 5, {40, 3}, kWhole, false},        {"clip left", 5, {30, 30}, {30, 0, kW - 1, kH - 1}, false},
                     {"clip right", 5, {30, 30}, {0, 0, 60, kH - 1}, false}, {"in a batch", 5, {30, 30}, kWhole, true}};
  for (const Case& k : cases) {
    std::vector<Put> puts;
    std::vector<POINT> anchors;
    std::vector<COLOR> colours;
    for (S32 i = 0; i < k.copies; ++i) {
      const POINT at{k.at.x + (i % 3) - 1, k.at.y + (i % 2) * 2 - 1};
      const COLOR colour = static_cast<COLOR>(0xF800 + 0x0841 * i);
      puts.push_back(Put{"WP0042", f14, at, colour});
      anchors.push_back(at);
      colours.push_back(colour);
    }
    Canvas apart(kW, kH), together(kW, kH), blank(kW, kH);
    const std::vector<POINT> want = draw(apart, puts, false, k.clip);
    draw(together, {}, false, k.clip);
    {
      std::optional<G_TRUETYPE_TEXT_BATCH> batch;
      if (k.inBatch) batch.emplace();
      G_TRUETYPE_M_vPutCopies(&together.bmp, "WP0042", anchors.data(), colours.data(), static_cast<U32>(k.copies), f14);
    }
    for (S32 i = 0; i < k.copies; ++i) {
      EXPECT_EQ(want[i].x, anchors[i].x) << k.what << " copy " << i;
      EXPECT_EQ(want[i].y, anchors[i].y) << k.what << " copy " << i;
    }
    EXPECT_EQ(0, differences(together, apart, k.what));
    paint(blank);
    int changed = 0;
    for (PIXEL y = 0; y < kH; ++y)
      for (PIXEL x = 0; x < kW; ++x) changed += blank.at(x, y) != apart.at(x, y);
    EXPECT_GT(changed, 20) << k.what;
  }
}

TEST_F(TextBatch, NestedBatchesDrawWhenTheOutermostEnds) {
  Canvas apart(kW, kH), together(kW, kH), untouched(kW, kH);
  const std::vector<Put> puts = outlined("WP0042", f14, {30, 30}, 0xF800, 0x001F);
  draw(apart, puts, false);
  paint(together);
  paint(untouched);
  {
    const G_TRUETYPE_TEXT_BATCH outer;
    {
      const G_TRUETYPE_TEXT_BATCH inner;
      for (const Put& p : puts) {
        POINT at = p.at;
        G_TRUETYPE_M_vPut(&together.bmp, p.text.c_str(), &at, p.colour, p.font);
      }
    }
    EXPECT_EQ(0, differences(together, untouched, "before the outer end"));
  }
  EXPECT_EQ(0, differences(together, apart, "after the outer end"));
}

TEST_F(TextBatch, TheOutlineOfTheFontFacadeIsItsPutsOneAfterTheOther) {
  const BYTE* name = reinterpret_cast<const BYTE*>("WP0042");
  Canvas together(kW, kH), apart(kW, kH);
  paint(together);
  POINT at{30, 30};
  G_STRING_vPutWithOutline(&together.bmp, 0x001F, &at, f14, name, 0xF800);
  const std::vector<POINT> ends = draw(apart, outlined("WP0042", f14, {30, 30}, 0xF800, 0x001F), false);
  EXPECT_EQ(ends.back().x, at.x);
  EXPECT_EQ(0, differences(together, apart, "outline"));
}

TEST_F(TextBatch, WideTextsInAUnicodeLanguageAreTheirPutsOneAfterTheOther) {
  text_test::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  const FONT_DEF* font = &arialuni_fonts[0][14];
  EXPECT_GT(expect_same(outlined(wide(u"航点 12"), font, {30, 30}, 0xF800, 0x001F), "wide"), 20);
}

}  // namespace text_batch

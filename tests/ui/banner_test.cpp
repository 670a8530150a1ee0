// Message blocks, the alarm banner and the notification banners.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "support/hook_double.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "ui/u_dialog.h"
#include "ui/u_view.h"
#include "ui/ui_hooks.h"
#include "dialog_env.h"

namespace {

using dialog_test::Screen;
using dialog_test::table;

// Each test draws through a U_DIALOG call onto its own Screen, then checks the geometry kept
// behind U_DIALOG_pLastBanner and single pixels of the screen. The y axis runs upwards: row 0 is
// the bottom row of the 480, so a block anchored at its top reaches down to smaller y values. The
// environment starts in English for every test, and a test that changes the language does so
// itself.
class Banner : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, while TearDown still runs.
  void SetUp() override {
    // In this style gtest runs the binary again for a death test, and the child repeats that one
    // test from its start instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(dialog_test::start(LANGUAGE_ENGLISH));
  }
  // The hook table is taken out after every test, also after those that only wrote an entry and
  // did not call install themselves.
  void TearDown() override {
    test_support::ui_hooks().uninstall();
    dialog_test::stop();
  }
  // A font whose nominal size is 16 pixels.
  const FONT_DEF* font16() const { return myriad_pro_size16_font_def_ptr; }
};

TEST_F(Banner, ThreeLineBlockHeightAndPosition) {
  ASSERT_EQ(font16()->u32Height, 16u);
  // Lines are the face's own line spacing apart (more than its nominal 16).
  const S32 spacing = static_cast<S32>(U_DIALOG_u32LineSpacing(font16()));
  EXPECT_EQ(spacing, static_cast<S32>(font16()->u32Ascender));
  EXPECT_GT(spacing, 16);
  // The fourth argument of the draw call, 4, is the gap added to the face's spacing for each line.
  const S32 pitch = spacing + 4;
  // Three pitches plus 2 rows for the edges. With a spacing of 20, say, the pitch is 24 and the
  // block 3 * 24 + 2 = 74 rows.
  const S32 height = 3 * pitch + 2;
  Screen s;
  // The separator is a backslash followed by the letter n, two characters and not a newline byte.
  // The expected height of three lines holds only if the drawing code splits on it.
  const char* text = "ONE\\n TWO\\n THREE";
  const POINT anchor{100, 400};
  const COLOR bg = 0x001F;
  const U32 h = U_DIALOG_u32DrawMessageBlock(&s.bmp, text, font16(), 4, JUSTIFICATION_LEFT, JUSTIFICATION_TOP, &anchor,
                                             200, bg, 0xFFFF);
  EXPECT_EQ(h, static_cast<U32>(height));
  // With JUSTIFICATION_TOP the anchor is the block's highest row and counts as part of it, hence
  // the + 1: a block of 74 rows anchored at 400 covers rows 327 to 400.
  const S32 bottom = 400 - height + 1;
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, bottom);
  // The filled block: rows bottom..400, columns 100..299.
  EXPECT_EQ(s.at(100, bottom), bg);
  EXPECT_EQ(s.at(299, 400), bg);
  // Just below, above and right of the block the page still has its starting value 0, which pins
  // the edges to the exact pixel.
  EXPECT_EQ(s.at(100, bottom - 1), 0);
  EXPECT_EQ(s.at(100, 401), 0);
  EXPECT_EQ(s.at(300, 350), 0);
  // Line 0 at the top, two pitches above the last; the last line's baseline
  // leaves the face's depth below it inside the block.
  const S32 last = U_DIALOG_pLastBanner()->s32FirstBaseline - 2 * pitch;
  // One edge row, then the face's descender, then the baseline of the last line.
  EXPECT_EQ(last, bottom + 1 + static_cast<S32>(font16()->u32Descender));
  // Each band starts at a baseline and is 11 rows high. The limit is a loose 20 pixels, so the
  // test asks for ink at the right height without fixing the glyph shapes.
  EXPECT_GT(s.count_not(bg, 100, last + 2 * pitch, 60, 11), 20);
  EXPECT_GT(s.count_not(bg, 100, last, 80, 11), 20);
  // Bottom and centre anchors.
  const POINT low{100, 100};
  // Drawn over the first block, which does no harm because from here on only the recorded geometry
  // is read.
  U_DIALOG_u32DrawMessageBlock(&s.bmp, text, font16(), 4, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &low, 200, bg,
                               0xFFFF);
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, 100);
  U_DIALOG_u32DrawMessageBlock(&s.bmp, text, font16(), 4, JUSTIFICATION_RIGHT, JUSTIFICATION_CENTER, &low, 200, bg,
                               0xFFFF);
  // The halving is an integer division: a height of 71 puts the lower edge at 100 - 35 = 65.
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, 100 - height / 2);
}

// Every pixel of a wrapped block's text lies inside the block, in a Latin
// and in the wide-text languages (whose face reaches higher and lower).
TEST_F(Banner, WrappedBlockTextStaysInsideTheBlock) {
  for (U32 language : {static_cast<U32>(LANGUAGE_ENGLISH), static_cast<U32>(LANGUAGE_ENGLISH_UNICODE),
                       static_cast<U32>(LANGUAGE_JAPANESE)}) {
    SCOPED_TRACE(language);
    dialog_test::set_language(language);
    // Asked after the language is set, because the answer chooses both the face and the encoding
    // of the text.
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    const FONT_DEF* f = wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    // Capitals reach high and g, y, p, j and Q reach low, so ink would show at both edges if the
    // block were too small.
    const std::string narrow = "Gyp Qjg: the quick brown fox jumps over the lazy dog, 0123456789 Ag.";
    const std::string text =
        wide ? dialog_test::wide(u"\u6d77\u56fe Gyp Qjg: \u5feb\u901f\u7684\u72d0\u72f8 jumps over the lazy dog 0123456789 Ag.")
             : narrow;
    const COLOR bg = 0x001F;
    for (JUSTIFICATION j : {JUSTIFICATION_TOP, JUSTIFICATION_BOTTOM, JUSTIFICATION_CENTER}) {
      // A fresh screen for each justification; text left from the previous block would be counted
      // as ink outside this one.
      Screen s;
      const POINT anchor{200, 240};
      const U32 h = U_DIALOG_u32DrawMessageBlock(&s.bmp, text.c_str(), f, 2, JUSTIFICATION_CENTER, j, &anchor, 240,
                                                 bg, 0xFFFF);
      const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
      // Without wrapping the checks below would say nothing about the rows between lines, so the
      // test stops here.
      ASSERT_GE(b.u32Lines, 3u) << "wrapped";
      // The gap passed is 2 here, so each line takes its spacing + 2, and 2 more rows go to the
      // edges.
      EXPECT_EQ(h, b.u32Lines * (U_DIALOG_u32LineSpacing(f) + 2) + 2);
      // Nothing but the page outside the block's rectangle.
      EXPECT_EQ(s.count_not(0, 0, 0, 800, b.ptCorner.y), 0);
      // The rows above the block. With its corner at y 200 and 80 rows, that is row 280 and the
      // 200 rows from there to the top.
      EXPECT_EQ(s.count_not(0, 0, b.ptCorner.y + static_cast<S32>(h), 800, 480 - b.ptCorner.y - static_cast<S32>(h)),
                0);
      EXPECT_EQ(s.count_not(0, 0, 0, 200, 480), 0);
      // The top and bottom rows stay the block's background: no glyph
      // touches the edges.
      EXPECT_EQ(s.count_not(bg, 200, b.ptCorner.y, 240, 1), 0);
      EXPECT_EQ(s.count_not(bg, 200, b.ptCorner.y + static_cast<S32>(h) - 1, 240, 1), 0);
      // Guards the checks above, which an empty block would pass as well.
      EXPECT_GT(s.count_not(bg, 200, b.ptCorner.y, 240, static_cast<S32>(h)), 100) << "the text is drawn";
    }
  }
  dialog_test::set_language(LANGUAGE_ENGLISH);
}

// A notification that the banner face would wrap but the smaller face holds
// on one line is drawn on one line; one too long for that keeps wrapping.
TEST_F(Banner, NotificationTakesTheSmallerFaceOnlyToStayOnOneLine) {
  struct Case {
    // What T_INFO_u32XOrigin returns: the columns left of it belong to the readouts, and 800 -
    // origin remain for the banner.
    U32 origin;
    const char* text;
    U32 lines;  // 0: wrapped (two lines or more)
  };
  // Static because the hook is a plain function pointer: a lambda that captured a local could not
  // be converted to one.
  static U32 s_origin = 0;
  test_support::ui_hooks().table.T_INFO_u32XOrigin = [] { return s_origin; };
  test_support::ui_hooks().install();
  const Case cases[] = {
      {0, "Press and hold POWER to turn unit Off", 1},
      {300, "Press and hold POWER to turn unit Off", 1},
      {300, "Simulation", 1},
      {300,
       "This notice is far too long for one line of the banner even in the smaller face, so it wraps onto a "
       "second line",
       0},
  };
  // The POWER text comes twice, with 800 columns and then with 500, and has to stay on one line
  // both times.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Set before drawing, since the hook hands out whatever value stands here when it is called.
    s_origin = k.origin;
    Screen s;
    U_DIALOG_vDrawDialogGenericNotification(&s.bmp, k.text);
    const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
    if (k.lines == 0) {
      EXPECT_GE(b.u32Lines, 2u);
    } else {
      EXPECT_EQ(b.u32Lines, k.lines);
    }
    EXPECT_EQ(b.ptCorner.x, static_cast<S32>(k.origin));
    // One line takes 34 rows; several take 34 each and 12 more, so two lines give 80.
    EXPECT_EQ(b.u32Height, b.u32Lines == 1 ? 34u : b.u32Lines * 34 + 12);
    // The white text stays in the banner, right of the column.
    EXPECT_EQ(s.count(DIALOG_TEXT_WHITE, 0, 0, static_cast<S32>(k.origin), 480), 0);
    // The rows above the banner. With origin 0 the check before this one covers no columns, so
    // this one does the work there.
    EXPECT_EQ(s.count(DIALOG_TEXT_WHITE, 0, static_cast<S32>(b.u32Height), 800, 480 - static_cast<S32>(b.u32Height)),
              0);
    EXPECT_GT(s.count(DIALOG_TEXT_WHITE, static_cast<S32>(k.origin), 0, 800 - static_cast<S32>(k.origin),
                      static_cast<S32>(b.u32Height)),
              20);
  }
}

TEST_F(Banner, OutlinedBlockGetsTwoRoundedRectangles) {
  Screen s;
  const POINT anchor{100, 100};
  // The three colours at the end are the fill, the text and the outline.
  U_DIALOG_vDrawMessageBlockOutlined(&s.bmp, "NOTE", font16(), 4, JUSTIFICATION_LEFT, JUSTIFICATION_BOTTOM, &anchor,
                                     200, 0x001F, 0xFFFF, 0xF800);
  // Outer edge 2 left of the anchor, bottom at anchor y - 2, then one inside.
  EXPECT_EQ(s.at(98, 110), 0xF800);
  EXPECT_EQ(s.at(99, 110), 0xF800);
  EXPECT_EQ(s.at(150, 98), 0xF800);
  EXPECT_EQ(s.at(150, 99), 0xF800);
  EXPECT_EQ(s.at(97, 110), 0);
  EXPECT_EQ(s.at(150, 97), 0);
  // Around a block of one line (its line spacing + 4 + 2 rows): the top
  // edges at 98 + block + 4 - 1 and one below.
  const S32 block = static_cast<S32>(U_DIALOG_u32LineSpacing(font16())) + 4 + 2;
  const S32 top = 98 + block + 4 - 1;
  EXPECT_EQ(s.at(150, top), 0xF800);
  EXPECT_EQ(s.at(150, top - 1), 0xF800);
  EXPECT_EQ(s.at(150, top + 1), 0);
}

// Runs in the child of the death test. EXPECT_EXIT matches its pattern against standard error
// alone, so standard output is sent there first and the message is found on either stream.
void draw_with_box_justification(JUSTIFICATION j) {
  dup2(2, 1);
  Screen s;
  const POINT anchor{0, 100};
  U_DIALOG_u32DrawMessageBlock(&s.bmp, "x", myriad_pro_size16_font_def_ptr, 4, JUSTIFICATION_LEFT, j, &anchor, 100, 0,
                               0xFFFF);
}

// JUSTIFICATION_LEFT is no vertical position, and the drawing code must end the process with code
// 10 and name the reason. The child repeats this test from the top, so it passes through the lines
// that set the folder too.
TEST_F(Banner, InvalidBoxJustificationResetsTheUnit) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  setenv("TORVEX_CWD", dir.path().c_str(), 1);
  L_UTILS_vResetPathnameForTests();
  EXPECT_EXIT(draw_with_box_justification(JUSTIFICATION_LEFT), ::testing::ExitedWithCode(10),
              "Invalid box justification");
  unsetenv("TORVEX_CWD");
  L_UTILS_vResetPathnameForTests();
}

// Text from outside (a peer's message, a card's file name) only ever fills
// the text: whatever its bytes, the block is drawn and the unit stays up.
TEST_F(Banner, OutsideTextNeverReachesTheJustification) {
  std::string hostile;
  // 37 and 255 have no common factor, so any 255 steps in a row give each byte from 1 to 255 once:
  // 1, 38, 75 and so on. Zero never occurs, so c_str() is not cut short.
  for (int i = 0; i < 700; ++i) hostile.push_back(static_cast<char>(1 + (i * 37) % 255));
  hostile += "\\n\\n\\n";
  Screen s;
  for (JUSTIFICATION j : {JUSTIFICATION_TOP, JUSTIFICATION_BOTTOM, JUSTIFICATION_CENTER}) {
    const POINT anchor{20, 240};
    const U32 h = U_DIALOG_u32DrawMessageBlock(&s.bmp, hostile.c_str(), font16(), 2, JUSTIFICATION_CENTER, j, &anchor,
                                               300, 0x001F, 0xFFFF);
    // However much text arrives, the height stays within 20 lines. With a spacing of 20 that is 20
    // * 22 + 2 = 442 rows, still less than the screen.
    EXPECT_LE(h, 20u * (U_DIALOG_u32LineSpacing(font16()) + 2u) + 2u);
  }
}

TEST_F(Banner, OneLineAlarmSitsBelowTheTop) {
  Screen s;
  U_DIALOG_vDrawDialogAlarm(&s.bmp, "SHALLOW WATER");
  const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
  // The lower edge is at 445, and 34 rows from there end at 478, one row short of the top row 479.
  EXPECT_EQ(b.ptCorner.y, 480 - 35);
  EXPECT_EQ(b.u32Height, 34u);
  EXPECT_EQ(b.s32FirstBaseline, b.ptCorner.y + 11);
  EXPECT_EQ(s.at(400, 445), table(DIALOG_BLACK));
  EXPECT_EQ(s.at(10, 460), table(DIALOG_GOLD));
  EXPECT_EQ(s.at(0, 460), table(DIALOG_LIGHT_GOLD));
  EXPECT_EQ(s.at(799, 460), table(DIALOG_DARK_GOLD));
  // Black capitals on the gold from the baseline up.
  EXPECT_GT(s.count(table(DIALOG_BLACK), 300, 456, 200, 12), 30);
  // Rows 449 to 454 lie under the baseline at 456, where capitals leave no ink; a shifted baseline
  // would show up here.
  EXPECT_EQ(s.count(table(DIALOG_BLACK), 300, 449, 200, 6), 0);
}

// The conditions pile up in one test: first ICAC alone, then the instrument view, then the
// bird's-eye view on top of it, and last ICAC off with both hooks still true. The amounts kept
// free are 56, 143, 87 and 85 rows, so the bird's-eye answer wins over the instrument one.
TEST_F(Banner, AlarmLeavesRoomForTheCursorBox) {
  H_DATABASE_bUpdateValueU32(FOURCC("ICAC"), 1, P_NORMAL);
  Screen s;
  U_DIALOG_vDrawDialogAlarm(&s.bmp, "SHALLOW WATER");
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, 480 - 56 - 35);
  test_support::ui_hooks().table.T_NAV_bIsMyInstrumentView = [](LAYER_ID) { return BOOLEAN{TRUE}; };
  U_DIALOG_vDrawDialogAlarm(&s.bmp, "SHALLOW WATER");
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, 480 - 143 - 35);
  test_support::ui_hooks().table.T_NAV_bIsMyBirdsEyeCursorView = [](LAYER_ID) { return BOOLEAN{TRUE}; };
  U_DIALOG_vDrawDialogAlarm(&s.bmp, "SHALLOW WATER");
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, 480 - 87 - 35);
  H_DATABASE_bUpdateValueU32(FOURCC("ICAC"), 0, P_NORMAL);
  U_DIALOG_vDrawDialogAlarm(&s.bmp, "SHALLOW WATER");
  EXPECT_EQ(U_DIALOG_pLastBanner()->ptCorner.y, 480 - 85 - 35);
}

TEST_F(Banner, LongAlarmTakesSeveralLinesAndStaysRightOfTheReadouts) {
  test_support::ui_hooks().table.T_INFO_u32XOrigin = [] { return U32{160}; };
  std::string text;
  for (int i = 0; i < 30; ++i) text += "anchor ";
  Screen s;
  U_DIALOG_vDrawDialogAlarm(&s.bmp, text.c_str());
  const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
  ASSERT_GE(b.u32Lines, 2u);
  EXPECT_EQ(b.u32Height, b.u32Lines * 34 + 12);
  // 800 columns less the 160 of the readouts.
  EXPECT_EQ(b.u32Width, 640u);
  EXPECT_EQ(b.ptCorner.x, 160);
  EXPECT_EQ(s.count_not(0, 0, 0, 160, 480), 0);
}

TEST_F(Banner, NotificationAlongTheBottom) {
  Screen s;
  U_DIALOG_vDrawDialogGenericNotification(&s.bmp, "PAIRED WITH PHONE");
  const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
  EXPECT_EQ(b.ptCorner.y, 0);
  EXPECT_EQ(b.u32Height, 34u);
  EXPECT_EQ(s.at(400, 10), table(DIALOG_DARK_GREY));
  EXPECT_EQ(s.at(400, 0), table(DIALOG_SLATE));
  EXPECT_EQ(s.at(798, 10), table(DIALOG_SLATE));
  EXPECT_EQ(s.at(0, 10), table(DIALOG_GREY));
  // The black line at row 34 lies above the reported 34 rows, 0 to 33, so the banner paints one
  // row more than its u32Height.
  EXPECT_EQ(s.at(400, 34), table(DIALOG_BLACK));
  EXPECT_GT(s.count(0xFFFF, 250, 8, 300, 12), 20);
}

TEST_F(Banner, MissedCallIconLeftOfTheCentredText) {
  Screen s;
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(&s.bmp, "Missed call", ICON_MISSED_PHONE_CALL);
  const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
  const S32 tw = static_cast<S32>(
      G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, reinterpret_cast<const BYTE*>("Missed call")));
  // Where the text would start if it were centred alone. The icon and the text then move 5 columns
  // apart each way: a width of 100 gives start 350, text at 355 and the 24 wide icon at 321.
  const S32 start = (800 - tw) / 2;
  EXPECT_EQ(b.s32TextX, start + 5);
  EXPECT_EQ(b.s32IconX, start - 5 - 24);
  EXPECT_EQ(b.s32IconY, 30 - 1 - 24 - 2);
  // The red handset is there.
  EXPECT_GT(s.count_not(table(DIALOG_DARK_GREY), b.s32IconX, b.s32IconY, 24, 24), 100);
}

TEST_F(Banner, LongMessageIsCutWithDots) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "message ";
  Screen s;
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(&s.bmp, text.c_str(), ICON_NORMAL_MESSAGE);
  const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
  // A text too long to centre pins the icon to column 9; it ends at column 32 and the text starts
  // at 36.
  EXPECT_EQ(b.s32IconX, 9);
  EXPECT_EQ(b.s32TextX, 36);
  // The shown text is the longest start that is not wider than 800 - 51,
  // its last three characters replaced by dots.
  const FONT_DEF* f = myriad_pro_bold_size17_font_def_ptr;
  auto w = [f](const std::string& t) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(t.c_str())));
  };
  // Finds the cut independently of the drawing code, adding one character at a time until the next
  // would pass 749 columns.
  size_t n = 0;
  while (n < text.size() && w(text.substr(0, n + 1)) <= 800 - 51) ++n;
  std::string shown = text.substr(0, n);
  shown.replace(n - 3, 3, "...");
  // The reference is an empty notification with the expected text put on it by hand at the same
  // spot, so every pixel can be compared.
  Screen ref;
  U_DIALOG_vDrawDialogGenericNotification(&ref.bmp, "");
  POINT at{36, 8};
  G_STRING_vPut(&ref.bmp, 0xFFFF, &at, f, reinterpret_cast<const BYTE*>(shown.c_str()));
  int differ = 0;
  // Rows 2 to 31 and columns 36 to 797 keep the banner's edges and the icon out of the comparison;
  // the reference has no icon.
  for (S32 y = 2; y < 32; ++y)
    for (S32 x = 36; x < 798; ++x) differ += s.at(x, y) != ref.at(x, y);
  EXPECT_EQ(differ, 0) << shown;
}

TEST_F(Banner, WideMessageIsCutWithWideDots) {
  dialog_test::set_language(LANGUAGE_CHINESE_TRADITIONAL);
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"\u8A0A\u606F";
  const std::string w = dialog_test::wide(text);
  Screen s;
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(&s.bmp, w.data(), ICON_ATTACTMENT_MESSAGE);
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  auto width = [f](const std::u16string& t) {
    const std::string x = dialog_test::wide(t);
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(x.data())));
  };
  size_t n = 0;
  while (n < text.size() && width(text.substr(0, n + 1)) <= 800 - 51) ++n;
  // Three wide characters give way to three wide dots, so the length stays n. The dots are added
  // before the conversion, because the narrow ones would be in the wrong encoding.
  const std::string shown = dialog_test::wide(text.substr(0, n - 3) + u"...");
  Screen ref;
  // A null text must still give the bare banner that serves as background here.
  U_DIALOG_vDrawDialogGenericNotification(&ref.bmp, nullptr);
  POINT at{36, 8};
  G_STRING_vPut(&ref.bmp, 0xFFFF, &at, f, reinterpret_cast<const BYTE*>(shown.data()));
  int differ = 0;
  for (S32 y = 2; y < 32; ++y)
    for (S32 x = 36; x < 798; ++x) differ += s.at(x, y) != ref.at(x, y);
  EXPECT_EQ(differ, 0);
  dialog_test::set_language(LANGUAGE_ENGLISH);
}

}  // namespace

// Dialog boxes: heights, widths, placement, frame colours and text positions,
// read back from the drawn page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/g_fonts.h"
#include "text/phrases.h"
#include "support/hook_double.h"
#include "ui/u_dialog.h"
#include "ui/ui_hooks.h"
#include "dialog_env.h"

namespace {

using dialog_test::Screen;
using dialog_test::table;

// Fixture behind the dialog tests. A typical test wraps its text into lines, draws a box into a
// local Screen, then reads U_DIALOG_pLastGeometry() and checks pixels at offsets from that box.
// The geometry describes the latest draw only, so a test that draws again copies it first or reads
// it before the next draw. The y axis points up: ptBox is the bottom left corner and the title bar
// lies at the high rows.
class Dialog : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so no test draws without a working text
  // engine. TearDown still runs.
  void SetUp() override { ASSERT_TRUE(dialog_test::start(LANGUAGE_ENGLISH)); }
  void TearDown() override {
    test_support::ui_hooks().uninstall();
    // Needed after any test, since one switches the language to Japanese and the others expect
    // English.
    dialog_test::stop();
  }
  // Wrapping, drawing and the width sums share this font. Measuring with one font and drawing with
  // another would put the expected positions out.
  const FONT_DEF* font() const { return myriad_pro_size17_font_def_ptr; }
  // Lines of a text that has no descenders, wrapped wide.
  U16 wrap(const char* text, LINEOFTEXT* lines, U16 width = 326) {
    // The default width of 326 is the wrap width of a 420-wide box, 420 - 94.
    return U_DIALOG_u16ExtractTextIntoLines(text, lines, font(), width, FALSE);
  }
  // Pixels of the band [y0, y0 + h) inside the box's text area that differ
  // from the message area's dark grey.
  int ink(const Screen& s, const DIALOG_GEOMETRY& g, S32 y0, S32 h) {
    // Leaves out 9 columns at either side, so the frame is not counted as ink: a 300-wide box is
    // scanned over 282 columns. Anything that is not dark grey counts, so the band must also stay
    // clear of the frame's rows and the title bar.
    return s.count_not(table(DIALOG_DARK_GREY), g.ptBox.x + 9, y0, static_cast<S32>(g.u32Width) - 18, h);
  }
};

TEST_F(Dialog, TwoLinesWithoutTitleOrSoftKeys) {
  Screen s;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const char* a = "HELLO THERE";
  const char* b = "WIDE WORLD";
  // Both texts must wrap to exactly one line: the second goes into slot 1, and the draw below is
  // told there are 2 lines.
  ASSERT_EQ(wrap(a, lines), 1);
  ASSERT_EQ(wrap(b, lines + 1), 1);
  U_DIALOG_vDrawGenericDialog(&s.bmp, nullptr, lines, 300, font(), nullptr, nullptr, JUSTIFICATION_CENTER,
                              JUSTIFICATION_CENTER, FALSE, FALSE, 2, FALSE, 0, 0, 0);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  // The message area plus 16 rows of frame: 112 + 16 = 128. A title would add 39 more.
  EXPECT_EQ(g.u32Height, 128u);
  EXPECT_EQ(g.u32MessageHeight, 112u);
  EXPECT_EQ(g.u32TopGap, 21u);
  // With y up, the first line has the higher baseline: 76 against 42 for the second, a pitch of 34
  // rows.
  EXPECT_EQ(g.s32FirstBaseline, g.ptBox.y + 76);
  // Centred on the 800 x 480 screen.
  EXPECT_EQ(g.ptBox.x, 250);
  EXPECT_EQ(g.ptBox.y, (480 - 128) / 2);
  // The capitals stand on their baselines: ink just above each, none in the
  // rows just below.
  const S32 y = g.ptBox.y;
  // Rows y + 76 to y + 87 hold the capitals, and the next check covers y + 70 to y + 74. Letters
  // with descenders would put ink there, which is why the texts are in capitals.
  EXPECT_GT(ink(s, g, y + 76, 12), 40);
  EXPECT_EQ(ink(s, g, y + 70, 5), 0);
  EXPECT_GT(ink(s, g, y + 42, 12), 40);
  EXPECT_EQ(ink(s, g, y + 36, 5), 0);
  EXPECT_EQ(ink(s, g, y + 14, 20), 0) << "nothing below the second line";
}

TEST_F(Dialog, FrameColours) {
  Screen s;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  ASSERT_EQ(wrap("FRAME", lines), 1);
  // Bottom justification puts the box at row 0, so the offsets below are also screen rows.
  U_DIALOG_vDrawGenericDialog(&s.bmp, "Title", lines, 300, font(), nullptr, nullptr, JUSTIFICATION_CENTER,
                              JUSTIFICATION_BOTTOM, FALSE, FALSE, 1, FALSE, 0, 0, 0);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  const S32 x = g.ptBox.x;
  const S32 y = g.ptBox.y;
  const S32 h = static_cast<S32>(g.u32Height);
  EXPECT_EQ(y, 0);
  // Message area, frame and title: 112 + 16 + 39 = 167.
  EXPECT_EQ(h, 112 + 16 + 39);
  // Walks inwards through the left frame at row 50, which is clear of the title bar and of the
  // bottom frame.
  EXPECT_EQ(s.at(x, y + 50), table(DIALOG_BLACK));
  EXPECT_EQ(s.at(x + 1, y + 50), table(DIALOG_LIGHT_GOLD));
  EXPECT_EQ(s.at(x + 3, y + 50), table(DIALOG_GOLD));
  EXPECT_EQ(s.at(x + 5, y + 50), table(DIALOG_DARK_GOLD));
  EXPECT_EQ(s.at(x + 6, y + 50), table(DIALOG_BLACK));
  EXPECT_EQ(s.at(x + 7, y + 50), table(DIALOG_GREY));
  EXPECT_EQ(s.at(x + 20, y + 8), table(DIALOG_DARK_GREY));
  // The bottom edge is dark gold where the left edge, one pixel in, is light gold, so the two
  // sides must not be swapped.
  EXPECT_EQ(s.at(x + 20, y + 1), table(DIALOG_DARK_GOLD));
  EXPECT_EQ(s.at(x + 299, y + 50), table(DIALOG_BLACK));
  // The title bar (slate) with the title's ink in it, and the lines under it.
  EXPECT_EQ(s.at(x + 10, y + h - 10), table(DIALOG_SLATE));
  // With h = 167 these three rows are 122, 121 and 120. Row 120 is the first above the message
  // area, which takes 112 rows from row 8.
  EXPECT_EQ(s.at(x + 20, y + h - 45), table(DIALOG_NEAR_BLACK));
  EXPECT_EQ(s.at(x + 20, y + h - 46), table(DIALOG_BLACK));
  EXPECT_EQ(s.at(x + 20, y + h - 47), table(DIALOG_GREY));
  EXPECT_GT(s.count_not(table(DIALOG_SLATE), x + 100, y + h - 34, 100, 14), 30);
}

TEST_F(Dialog, OneLineConfirmationHeights) {
  Screen s;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  ASSERT_EQ(wrap("SAVE", lines), 1);
  U_DIALOG_vDrawGenericDialog(&s.bmp, nullptr, lines, 300, font(), "No", "Yes", JUSTIFICATION_CENTER,
                              JUSTIFICATION_CENTER, TRUE, FALSE, 1, FALSE, 0, 0, 0);
  // A single line with soft keys gets an 80-row message area, where the plain one-line box in
  // FrameColours gets 112.
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32MessageHeight, 80u);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32TopGap, 22u);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32Height, 96u);
  U_DIALOG_vDrawGenericDialog(&s.bmp, "Confirm:", lines, 300, font(), "No", "Yes", JUSTIFICATION_CENTER,
                              JUSTIFICATION_CENTER, TRUE, TRUE, 1, FALSE, 0, 0, 0);
  // 80 + 16 + 39 = 135: the title adds the same 39 rows as on a plain box.
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32Height, 135u);
}

TEST_F(Dialog, SoftKeyHintsSitInTheBottomCorners) {
  Screen s;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  ASSERT_EQ(wrap("SAVE", lines), 1);
  // Only the left label is given, so the right corner must stay empty.
  U_DIALOG_vDrawGenericDialog(&s.bmp, nullptr, lines, 400, font(), "No", nullptr, JUSTIFICATION_CENTER,
                              JUSTIFICATION_CENTER, TRUE, FALSE, 1, FALSE, 0, 0, 0);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  // The left arrow at (x + 10, y + 7), 24 x 24; no right arrow.
  EXPECT_GT(s.count_not(table(DIALOG_DARK_GREY), g.ptBox.x + 10, g.ptBox.y + 8, 24, 23), 200);
  // Mirror of the left arrow: 10 columns of margin and 24 of arrow make 34. Counting starts at y +
  // 8, one row above the arrow's bottom, because row y + 7 still belongs to the frame and would
  // count as ink.
  EXPECT_EQ(s.count_not(table(DIALOG_DARK_GREY), g.ptBox.x + 400 - 34, g.ptBox.y + 8, 24, 23), 0);
  // The label "No" at (x + 42, y + 15).
  EXPECT_GT(s.count_not(table(DIALOG_DARK_GREY), g.ptBox.x + 42, g.ptBox.y + 15, 24, 12), 20);
}

TEST_F(Dialog, FrontEndWidths) {
  Screen s;
  std::string text;
  // Adds words until the text, laid out on one line, is at least 499 wide. The width 0xFFFF is the
  // largest a U16 holds, so the measurement itself does not wrap. A text without a word, such as
  // the empty start, goes round again without being measured.
  while (U_DIALOG_u32GetMaxWordLength(text.c_str(), font()) == 0 || [&] {
    LINEOFTEXT l[U_DIALOG_MAX_LINES];
    return U_DIALOG_u16ExtractTextIntoLines(text.c_str(), l, font(), 0xFFFF, FALSE) == 1 &&
           l[0].u16WidthOfLine + 1 < 500;
  }()) {
    text += "depth ";
  }
  U_DIALOG_vDrawDialog(&s.bmp, text.c_str(), font(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32Width, 420u);
  // The box is 94 wider than its wrap width in both sizes: 420 - 326 and 670 - 576. With no text,
  // only the 94 is left.
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32WrapWidth, 326u);
  // A text of 12 lines or more at 326 gets a 670-wide box wrapped at 576.
  std::string longText;
  for (int i = 0; i < 140; ++i) longText += "sonar ";
  LINEOFTEXT l[U_DIALOG_MAX_LINES];
  // Makes sure the text really reaches the 12 lines that call for the wide box. Otherwise a font
  // change could make the checks below test the wrong case.
  ASSERT_GE(U_DIALOG_u16ExtractTextIntoLines(longText.c_str(), l, font(), 326, FALSE), 12);
  U_DIALOG_vDrawDialog(&s.bmp, longText.c_str(), font(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32Width, 670u);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32WrapWidth, 576u);
  // A titled confirmation is 420 wide whatever its text; no text gives 94.
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, "Confirm:", "OK", font(), "No", "Yes", JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32Width, 420u);
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, nullptr, nullptr, font(), "No", "Yes", JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->u32Width, 94u);
}

// A short text gets its own width + 94, and a single word that exactly fills
// that width stays whole on one line.
TEST_F(Dialog, ShortTextKeepsItsWordWhole) {
  Screen s;
  const char* word = "Calibrating";
  U_DIALOG_vDrawDialog(&s.bmp, word, font(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  U32 measured = 0;
  // Adds up the single character widths, so the wrap width is expected to match the word to the
  // pixel, with no slack. Treating an exact fit as too wide would split the word.
  for (const char* p = word; *p != 0; ++p) measured += G_FONTS_u32GetWidth(font(), static_cast<BYTE>(*p));
  EXPECT_EQ(g.u32Lines, 1u);
  EXPECT_EQ(g.u32WrapWidth, measured);
  EXPECT_EQ(g.u32Width, measured + 94);
}

TEST_F(Dialog, BoxesStayRightOfTheReadoutColumn) {
  // Reserves the left 160 columns, leaving 640 to centre in. TearDown removes the hook.
  test_support::ui_hooks().table.T_INFO_u32XOrigin = [] { return U32{160}; };
  Screen s;
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, "Warning", "Low battery", font(), "No", "Yes", JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  // 160 + 110 = 270.
  EXPECT_EQ(U_DIALOG_pLastGeometry()->ptBox.x, 160 + (640 - 420) / 2);
  EXPECT_EQ(s.count_not(0, 0, 0, 160, 480), 0) << "nothing drawn over the readouts";
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, "Warning", "Low battery", font(), "No", "Yes", JUSTIFICATION_CENTER,
                                  JUSTIFICATION_SCREEN_CENTER, TRUE, TRUE, FALSE, 0);
  // Screen centring ignores the reserved column: x is 190 rather than 270.
  EXPECT_EQ(U_DIALOG_pLastGeometry()->ptBox.x, (800 - 420) / 2);
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, "Warning", "Low battery", font(), "No", "Yes", JUSTIFICATION_CENTER,
                                  JUSTIFICATION_TOP, TRUE, TRUE, FALSE, 0);
  EXPECT_EQ(U_DIALOG_pLastGeometry()->ptBox.y + static_cast<S32>(U_DIALOG_pLastGeometry()->u32Height), 480);
}

TEST_F(Dialog, PopupCutsAWideTitleToSeventeenBytesAndDots) {
  const char* title = "Message from Harbour Master 123";  // 31 characters
  // The title must exceed 210 pixels, or the popup would have no reason to cut it.
  ASSERT_GT(G_STRING_u32GetWidth(myriad_pro_bold_size19_font_def_ptr, reinterpret_cast<const BYTE*>(title)), 210u);
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = wrap("ARRIVING AT NOON", lines);
  Screen popup;
  U_DIALOG_vDrawTextMsgPopup(&popup.bmp, title, lines, n, font(), 0, 1, FALSE);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  EXPECT_EQ(g.u32Width, 420u);
  EXPECT_EQ(s_ptPopupBox.x, g.ptBox.x);
  EXPECT_EQ(s_u32PopupBoxHeight, g.u32Height);
  EXPECT_FALSE(s_bIsPopupBox);
  // The title bar equals a frame drawn with the expected title.
  for (const char* expect : {"Message from Harb...", "Message from Harbour Master 123"}) {
    // The reference frame uses the popup's own position and heights, so within the compared window
    // only the title text can differ.
    Screen ref;
    U_DIALOG_vDrawBorderAndTitle(&ref.bmp, &g.ptBox, expect, JUSTIFICATION_CENTER, 420, g.u32Height, g.u32MessageHeight,
                                 FALSE);
    int differ = 0;
    for (S32 yy = g.ptBox.y + static_cast<S32>(g.u32Height) - 44; yy < g.ptBox.y + static_cast<S32>(g.u32Height) - 8;
         ++yy)
      for (S32 xx = g.ptBox.x + 60; xx < g.ptBox.x + 400; ++xx) differ += popup.at(xx, yy) != ref.at(xx, yy);
    // The cut title has 17 + 3 = 20 characters, the full one 31. The full title must differ, which
    // proves that the comparison can tell titles apart.
    if (std::strlen(expect) == 20) {
      EXPECT_EQ(differ, 0) << "title shown as " << expect;
    } else {
      EXPECT_GT(differ, 0);
    }
  }
}

TEST_F(Dialog, PopupRightSoftKeyOnlyWithMoreMessages) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = wrap("CALL ME", lines);
  Screen one;
  U_DIALOG_vDrawTextMsgPopup(&one.bmp, "Bob", lines, n, font(), 0, 1, FALSE);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  const COLOR bg = table(DIALOG_DARK_GREY);
  EXPECT_EQ(one.count_not(bg, g.ptBox.x + 420 - 34, g.ptBox.y + 8, 24, 23), 0);
  Screen three;
  // Same message, but 0 and 3 instead of 0 and 1: two more messages follow, hence the label "(2)
  // More".
  U_DIALOG_vDrawTextMsgPopup(&three.bmp, "Bob", lines, n, font(), 0, 3, FALSE);
  EXPECT_GT(three.count_not(bg, g.ptBox.x + 420 - 34, g.ptBox.y + 8, 24, 23), 200);
  // The label "(2) More" ends 42 pixels inside the box.
  Screen ref(bg);
  const char* label = "(2) More";
  const FONT_DEF* lf = myriad_pro_bold_size17_font_def_ptr;
  // The label is aligned to the right, so its start depends on its measured width.
  POINT at{g.ptBox.x + 420 - 42 - static_cast<S32>(G_STRING_u32GetWidth(lf, reinterpret_cast<const BYTE*>(label))),
           g.ptBox.y + 15};
  G_STRING_vPut(&ref.bmp, DIALOG_TEXT_WHITE, &at, lf, reinterpret_cast<const BYTE*>(label));
  int differ = 0;
  // Stops at x + 377, short of the right arrow at x + 386, which the reference does not contain.
  for (S32 yy = g.ptBox.y + 12; yy < g.ptBox.y + 32; ++yy)
    for (S32 xx = g.ptBox.x + 250; xx < g.ptBox.x + 420 - 42; ++xx) differ += three.at(xx, yy) != ref.at(xx, yy);
  EXPECT_EQ(differ, 0);
}

TEST_F(Dialog, LocalDialogInARightPaneEndsBeforeTheLimit) {
  const char* text = "The transducer in this pane is not connected to the unit";
  for (S32 clipLeft : {400, 500, 600}) {
    Screen s;
    U_DIALOG_vDrawLocalDialogWithConfirm(&s.bmp, nullptr, text, font(), "No", "Yes", JUSTIFICATION_CENTER,
                                         JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0, clipLeft, 800, nullptr, nullptr,
                                         nullptr);
    const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
    EXPECT_EQ(g.u32Width, 320u);
    EXPECT_LE(g.ptBox.x + static_cast<S32>(g.u32Width), 764) << clipLeft;
    // Columns 765 to 799 must stay untouched, whichever pane is used.
    EXPECT_EQ(s.count_not(0, 765, 0, 35, 480), 0) << clipLeft;
    if (clipLeft == 400) {
      // 400 + (400 - 320) / 2 = 440, which ends at 760.
      EXPECT_EQ(g.ptBox.x, 440);  // centred, already clear of the limit
    }
    if (clipLeft == 600) {
      // Centring in 600 to 800 would give x = 540 and end at 860, so the box moves left to 764 -
      // 320 = 444, beyond its own pane.
      EXPECT_EQ(g.ptBox.x, 444);  // moved to end at the limit
    }
  }
  Screen s;
  // In a left pane the box does not start left of 35.
  U_DIALOG_vDrawLocalDialogWithConfirm(&s.bmp, nullptr, text, font(), "No", "Yes", JUSTIFICATION_CENTER,
                                       JUSTIFICATION_TOP_CENTER, TRUE, TRUE, FALSE, 0, 0, 300, nullptr, nullptr,
                                       nullptr);
  // Centring 320 in a 300-wide pane would give x = -10.
  EXPECT_EQ(U_DIALOG_pLastGeometry()->ptBox.x, 35);
  // Top-centre: centred in the upper half.
  const DIALOG_GEOMETRY t = *U_DIALOG_pLastGeometry();
  EXPECT_EQ(t.ptBox.y, 240 + (240 - static_cast<S32>(t.u32Height)) / 2);
}

TEST_F(Dialog, UnicodeLanguageWrapsAndCutsWideTexts) {
  // SetUp started in English. The switch must come before the draws, which now take big-endian
  // two-byte units instead of single bytes.
  dialog_test::set_language(LANGUAGE_JAPANESE);
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  std::u16string body;
  for (int i = 0; i < 40; ++i) body += u"\u6C34\u6DF1";
  // Kept in a named string because the draw calls get a bare pointer into it. The text is 80
  // units, or 162 bytes with the closing zero unit.
  const std::string text = dialog_test::wide(body);
  const std::string title = dialog_test::wide(u"\u78BA\u8A8D");
  const std::string no = dialog_test::wide(u"\u3044\u3044\u3048");
  const std::string yes = dialog_test::wide(u"\u306F\u3044");
  Screen s;
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, title.data(), text.data(), f, no.data(), yes.data(), JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  EXPECT_EQ(g.u32Width, 420u);
  EXPECT_GE(g.u32Lines, 3u);
  // Starts two rows under the baseline, as these glyphs may reach below it, unlike the capitals
  // used elsewhere.
  EXPECT_GT(ink(s, g, g.s32FirstBaseline - 2, 16), 100);
  // A popup title wider than 210 pixels: its first 16 bytes (8 units) and
  // three wide full stops.
  std::u16string longTitle;
  for (int i = 0; i < 15; ++i) longTitle += u"\u30BD";
  const std::string wideTitle = dialog_test::wide(longTitle);
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, f, 326, FALSE);
  Screen popup;
  U_DIALOG_vDrawTextMsgPopup(&popup.bmp, wideTitle.data(), lines, n, f, 0, 1, FALSE);
  const DIALOG_GEOMETRY pg = *U_DIALOG_pLastGeometry();
  Screen ref;
  // A cut at 17 bytes, as for single-byte titles, would split a unit. 16 bytes keep 8 of the 15
  // units whole.
  const std::string expect = dialog_test::wide(longTitle.substr(0, 8) + u"...");
  U_DIALOG_vDrawBorderAndTitle(&ref.bmp, &pg.ptBox, expect.data(), JUSTIFICATION_CENTER, 420, pg.u32Height,
                               pg.u32MessageHeight, FALSE);
  int differ = 0;
  const S32 top = pg.ptBox.y + static_cast<S32>(pg.u32Height);
  // The same title bar window as in the single-byte popup test: 36 rows, and columns 60 to 399 of
  // the box.
  for (S32 yy = top - 44; yy < top - 8; ++yy)
    for (S32 xx = pg.ptBox.x + 60; xx < pg.ptBox.x + 400; ++xx) differ += popup.at(xx, yy) != ref.at(xx, yy);
  EXPECT_EQ(differ, 0);
}

}  // namespace

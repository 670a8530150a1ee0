// The card message layer: every status's text (with the phone-transfer
// variants and the end-fill percentage), its timing on the virtual clock,
// the status that stays until EXIT, the dialog as a PNG, the wide-text
// language, and the chart-vendor card notice's block.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "board/png_write.h"
#include "card_env.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "support/png_decode.h"
#include "ui/u_dialog.h"

namespace card_test {
namespace {

// Checks what the card's message dialog says, how it looks and how long it stays. A test sets a
// status, then either composes its text or draws it on an 800 by 480 page in memory and examines
// the pixels. Time comes from a virtual clock, and a finished message is only taken away by a
// drawing, so the tests advance the clock and draw again. The messages sent to the view and for
// the keys are read as short strings such as "+333" and "-333". The vendor card notice has its own
// drawing call and is measured by the colours of its block.
struct Screen {
  BITMAP bmp{};
  std::vector<U32> words;
  Screen() {
    // A pixel takes 16 bits, so two share a word: 800 * 480 / 2 is 192000 words, with two to
    // spare. The bitmap draws into this storage, so the vector must not be resized afterwards, and
    // a copied Screen would still draw into the first one's words.
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, 0);
  }
  // Callers count y from the bottom, as the box below does; the row helper turns it into the
  // bitmap's own row.
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  // The box {left, right, bottom, top} of the pixels of colour c; right is
  // -1 when there is none.
  std::array<S32, 4> extent_of(COLOR c) const {
    // Each side starts beyond the opposite edge, so the first hit sets all four: a single pixel at
    // (10, 20) gives {10, 10, 20, 20}.
    std::array<S32, 4> box{800, -1, 480, -1};
    for (S32 y = 0; y < 480; ++y) {
      for (S32 x = 0; x < 800; ++x) {
        if (at(x, y) != c) continue;
        box[0] = std::min(box[0], x);
        box[1] = std::max(box[1], x);
        box[2] = std::min(box[2], y);
        box[3] = std::max(box[3], y);
      }
    }
    return box;
  }
  // With colour 0, the value the page is cleared to, this counts what was drawn. Pixels drawn in
  // colour 0 itself do not count.
  int count_not(COLOR c) const {
    int n = 0;
    for (S32 y = 0; y < 480; ++y)
      for (S32 x = 0; x < 800; ++x) n += at(x, y) != c ? 1 : 0;
    return n;
  }
};

// Builds the expected wide text: two bytes a character, the zero high byte first, and two zero
// bytes as the end. "Hi" becomes 00 48 00 69 00 00. It serves plain ASCII only.
std::string wide(const char* ascii) {
  std::string out;
  for (const char* p = ascii; *p != '\0'; ++p) {
    out.push_back('\0');
    out.push_back(*p);
  }
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

std::string composed() {
  char text[512];
  // Filling the buffer first shows whether the call writes its own terminator. On a zeroed buffer,
  // a text left unwritten would pass as the empty one expected for unknown statuses.
  std::memset(text, 0x55, sizeof text);
  T_MMC_vComposeMessage(text, sizeof text);
  return text;
}

std::string composed_wide() {
  char text[512];
  std::memset(text, 0x55, sizeof text);
  T_MMC_vComposeMessage(text, sizeof text);
  // The end is a pair of zero bytes at an even offset. A single zero is just the high byte of an
  // ASCII character and would stop an ordinary string at once. The pair is included in the result,
  // as wide() includes it.
  size_t n = 0;
  while (n + 1 < sizeof text && (text[n] != '\0' || text[n + 1] != '\0')) n += 2;
  return std::string(text, n + 2);
}

class MessageLayer : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
    COLOR_vResetForTests();
    // Colours and fonts are reset so that each test starts from the same state. If the fonts
    // cannot be loaded, the ASSERT keeps the test's body from running.
    G_TRUETYPE_vResetForTests();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  }
};

TEST_F(MessageLayer, TextOfEveryStatus) {
  struct Case {
    SAVE_STATUS status;
    const char* name;
    // Rows done out of 480. The percentage is cut, not rounded: 479 * 100 / 480 is 99.8 and shows
    // as 99%.
    int rows;
    int phone;  // 0 none, 1 "DCIP", 2 "DLIP"
    const char* text;
  };
  const Case cases[] = {
      {SUCCESS, "S00001.PNG", 0, 0, "Successfully saved S00001.PNG"},
      {FAILURE, "S00001.PNG", 0, 0, "Failure Saving S00001.PNG"},
      {BUSY, "S00001.PNG", 240, 0, "Saving S00001.PNG: 50%"},
      {BUSY, "S00001.PNG", 479, 0, "Saving S00001.PNG: 99%"},
      {BUSY, "S00001.PNG", 480, 0, "Saving S00001.PNG: 100%"},
      {NO_MMC, "", 0, 0, "No writable MMC/SD card found"},
      {NO_MMC, "", 0, 1,
       "No writable MMC/SD card found.  Unit cannot write to an SD card with an active Tacklevue Transfer."},
      {NO_MMC, "", 0, 2,
       "No writable MMC/SD card found.  Unit cannot write to an SD card with an active Tacklevue Transfer."},
      {DELETING, "all images", 0, 0, "Deleting all images"},
      {DELETING, "all recordings", 0, 0, "Deleting all recordings"},
      {DELETING, "R00002", 0, 0, "Deleting R00002"},
      {DELETED, "all images", 0, 0, "Successfully deleted all images"},
      {DELETED, "all recordings", 0, 0, "Successfully deleted all recordings"},
      {DELETED, "S00003.PNG", 0, 0, "Successfully deleted S00003.PNG"},
      {VENDOR_WRITE_DISABLE, "", 0, 0, "Writing to vendor chart cards is not allowed"},
      {MMC_FULL, "", 0, 0, "Memory Card Full.  Recording has stopped."},
      {MMC_CREATE_ERROR, "", 0, 0, "Error creating file.  Recording has stopped."},
      {MMC_CREATE_ERROR, "", 0, 1,
       "Error creating file.  Recording has stopped.  Unit cannot write to an SD card with an active Tacklevue "
       "Transfer."},
      {MMC_WRITE_ERROR, "", 0, 0, "Error writing to MMC card.  Recording has stopped."},
      {MMC_FILE_TOO_BIG, "", 0, 0,
       "The sonar recording has reached maximum length and stopped. Start a new recording to continue."},
      {static_cast<SAVE_STATUS>(14), "", 0, 0, ""},
      {static_cast<SAVE_STATUS>(0), "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both items are removed so that the transfer of one case does not lengthen the text of the
    // next. Case 2 then sets "DCIP" to FALSE explicitly, to show that "DLIP" alone is enough.
    H_DATABASE_vDeleteEntry(FOURCC("DCIP"));
    H_DATABASE_vDeleteEntry(FOURCC("DLIP"));
    if (c.phone == 1) set_bool("DCIP", TRUE);
    if (c.phone == 2) {
      set_bool("DCIP", FALSE);
      set_bool("DLIP", TRUE);
    }
    T_MMC_vShowStatus(c.status, c.name);
    T_MMC_vSetLineCount(c.rows);
    EXPECT_EQ(composed(), c.text);
  }
}

TEST_F(MessageLayer, FileNameIsCutToItsTwentyFourCharacters) {
  // Of the 26 letters, Y and Z are lost.
  T_MMC_vShowStatus(SUCCESS, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(composed(), "Successfully saved ABCDEFGHIJKLMNOPQRSTUVWX");
  // A null name keeps the one shown.
  T_MMC_vShowStatus(FAILURE, nullptr);
  EXPECT_EQ(composed(), "Failure Saving ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST_F(MessageLayer, EndFillPercentageAndItsEnd) {
  struct Case {
    U32 columns;
    const char* text;
    SAVE_STATUS after;
  };
  // The counts fit a percentage of 818 columns, cut to a whole number: 409 gives 50, and 819, with
  // 100.1, still shows 100. The status is finished only past 818, not at it.
  const Case cases[] = {
      {409, "Acquiring : 50%", BUSY_ENDFILL},
      {818, "Acquiring : 100%", BUSY_ENDFILL},
      {819, "Acquiring : 100%", BUSY_ENDFILL_DONE},
  };
  for (const Case& c : cases) {
    set_u32("CTCU", c.columns);
    T_MMC_vShowStatus(BUSY_ENDFILL, "");
    EXPECT_EQ(composed(), c.text) << c.columns;
    EXPECT_EQ(T_MMC_eStatus(), c.after) << c.columns;
  }
}

TEST_F(MessageLayer, WideTextLanguageBuildsTheSameTextsWide) {
  language_env::set_language(LANGUAGE_ENGLISH_UNICODE);
  T_MMC_vShowStatus(BUSY, "S00001.PNG");
  T_MMC_vSetLineCount(240);
  EXPECT_EQ(composed_wide(), wide("Saving S00001.PNG: 50%"));
  set_bool("DCIP", TRUE);
  T_MMC_vShowStatus(NO_MMC, "");
  EXPECT_EQ(composed_wide(),
            wide("No writable MMC/SD card found.  Unit cannot write to an SD card with an active Tacklevue Transfer."));
  Screen s;
  T_MMC_vDrawMessage(&s.bmp, nullptr);
  // The limit asks for a real dialog and not a few stray pixels.
  EXPECT_GT(s.count_not(0), 1000) << "drawn with the wide-text face";
}

TEST_F(MessageLayer, BusyDialogAsPngAndItStays) {
  T_MMC_vShowStatus(BUSY, "S00001.PNG");
  T_MMC_vSetLineCount(240);
  // Reading the traffic also empties it. That is why an empty string further down means that
  // nothing was sent since this line.
  EXPECT_EQ(traffic(), "+333");
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  Screen s;
  T_MMC_vDrawMessage(&s.bmp, nullptr);
  const std::string png = host("/busy_dialog.png");
  // The page is handed over as 16-bit pixels, with 800 * 2 bytes to a row.
  ASSERT_EQ(PNG_bWriteRgb565(png.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 800 * 2), TRUE);
  // A copy for looking at is kept only when the environment names a folder.
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) fs::copy_file(png, std::string(dir) + "/card_busy.png", fs::copy_options::overwrite_existing);
  test_support::DecodedPng decoded;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(png, &decoded, &error)) << error;
  ASSERT_EQ(decoded.width, 800);
  // A centred dialog: the middle of the screen is drawn on, its corners are not.
  int drawn = 0;
  for (int y = 200; y < 280; ++y)
    for (int x = 250; x < 550; ++x) drawn += decoded.at(x, y) != 0 ? 1 : 0;
  EXPECT_GT(drawn, 5000);
  EXPECT_EQ(decoded.at(2, 2), 0u);
  EXPECT_EQ(decoded.at(797, 477), 0u);
  // Busy: held however long it is drawn.
  svc_clock::advance_ms(60000);
  // A fresh page, so that the comparison sees only what the second drawing puts there. After a
  // minute it must still match word for word.
  Screen later;
  T_MMC_vDrawMessage(&later.bmp, nullptr);
  EXPECT_EQ(T_MMC_bMessageRegistered(), TRUE);
  EXPECT_EQ(traffic(), "");
  EXPECT_EQ(later.words, s.words);
}

TEST_F(MessageLayer, FinishedStatusGoesAtTheFirstDrawThreeThousandTicksAfterItsFirst) {
  for (SAVE_STATUS status : {SUCCESS, FAILURE, DELETED, NO_MMC, MMC_FULL, BUSY_ENDFILL_DONE}) {
    SCOPED_TRACE(status);
    T_MMC_vShowStatus(BUSY, "S00001.PNG");
    traffic();
    Screen busy;
    T_MMC_vDrawMessage(&busy.bmp, nullptr);
    // Longer than the 3000 a finished status gets. If the time were counted from the busy dialog,
    // the first drawing of the new status would already find it expired.
    svc_clock::advance_ms(5000);  // busy time does not count
    T_MMC_vShowStatus(status, "S00001.PNG");
    Screen first;
    T_MMC_vDrawMessage(&first.bmp, nullptr);
    EXPECT_GT(first.count_not(0), 1000);
    // The time runs from the first drawing of the finished status: at 2999 it is still drawn, at
    // 3000 it is gone.
    svc_clock::advance_ms(2999);
    Screen still;
    T_MMC_vDrawMessage(&still.bmp, nullptr);
    EXPECT_GT(still.count_not(0), 1000);
    // Changing from busy to finished sent nothing either: the message was already registered and
    // is not registered again.
    EXPECT_EQ(traffic(), "");
    svc_clock::advance_ms(1);
    Screen gone;
    // This drawing finds the time over, so it draws nothing and itself takes the message off the
    // view.
    T_MMC_vDrawMessage(&gone.bmp, nullptr);
    EXPECT_EQ(gone.count_not(0), 0) << "nothing drawn";
    EXPECT_EQ(traffic(), "-333");
    EXPECT_EQ(T_MMC_bMessageRegistered(), FALSE);
    // Not registered: nothing drawn, nothing sent.
    T_MMC_vDrawMessage(&gone.bmp, nullptr);
    EXPECT_EQ(gone.count_not(0), 0);
    EXPECT_EQ(traffic(), "");
  }
}

TEST_F(MessageLayer, RecordingTooLongStaysUntilExit) {
  T_MMC_vShowStatus(MMC_FILE_TOO_BIG, "R00001");
  // Besides the message, this status claims a key, shown as "+K8", because only the user can end
  // it.
  EXPECT_EQ(traffic(), "+333+K8");
  // EXIT is claimed at the level of a view: a dialog box or a menu opened
  // over the message keeps its own EXIT.
  EXPECT_EQ(last_key_usage(), static_cast<U32>(REGISTER_VIEW));
  // Four drawings 10 seconds apart, each well past the 3000 after which other statuses go.
  for (int i = 0; i < 4; ++i) {
    Screen s;
    T_MMC_vDrawMessage(&s.bmp, nullptr);
    EXPECT_GT(s.count_not(0), 1000) << i;
    svc_clock::advance_ms(10000);
  }
  EXPECT_EQ(traffic(), "");
  EXPECT_EQ(T_MMC_bMessageRegistered(), TRUE);
  // The exit handler gives back both the message and the key.
  T_MMC_vHandleExitKey();
  EXPECT_EQ(traffic(), "-333-K8");
  EXPECT_EQ(T_MMC_bMessageRegistered(), FALSE);
}

TEST_F(MessageLayer, ErrorMessageOfTheRecorderOnlyWhenNothingIsShown) {
  T_MMC_vDrawErrorMessage();
  EXPECT_EQ(T_MMC_eStatus(), MMC_CREATE_ERROR);
  EXPECT_EQ(traffic(), "+333");
  // An ordinary status does replace the one shown; only the recorder's own call holds back.
  T_MMC_vShowStatus(MMC_WRITE_ERROR, "");
  traffic();
  T_MMC_vDrawErrorMessage();
  EXPECT_EQ(T_MMC_eStatus(), MMC_WRITE_ERROR) << "a status already shown is kept";
  EXPECT_EQ(traffic(), "");
}

TEST_F(MessageLayer, VendorNoticeIsACentredOutlinedBlock) {
  for (U32 language : {static_cast<U32>(LANGUAGE_ENGLISH), static_cast<U32>(LANGUAGE_ENGLISH_UNICODE)}) {
    SCOPED_TRACE(language);
    language_env::set_language(language);
    Screen s;
    T_MMC_vDrawCardWarningMessage(&s.bmp, nullptr);
    const COLOR background = gCOLOR_pcolColorTable[196];
    const auto [left, right, bottom, top] = s.extent_of(background);
    // This check has to come first. With no pixel found, the box is {800, -1, 480, -1}, whose
    // middle of 399.5 and 239.5 would pass both checks of the centre.
    ASSERT_GE(right, 0) << "the block's background is drawn";
    EXPECT_NEAR((left + right) / 2.0, 400.0, 4.0);
    EXPECT_NEAR((bottom + top) / 2.0, 240.0, 12.0);
    EXPECT_LT(right - left, 800);
  }
}

// The notice wraps in the wide-text languages; its text stays inside the
// block it is written on: outside the block only the page and the outline.
TEST_F(MessageLayer, VendorNoticeTextStaysInsideItsBlock) {
  for (U32 language : {static_cast<U32>(LANGUAGE_ENGLISH), static_cast<U32>(LANGUAGE_ENGLISH_UNICODE),
                       static_cast<U32>(LANGUAGE_CHINESE_SIMPLIFIED)}) {
    SCOPED_TRACE(language);
    language_env::set_language(language);
    Screen s;
    T_MMC_vDrawCardWarningMessage(&s.bmp, nullptr);
    const COLOR background = gCOLOR_pcolColorTable[196];
    const COLOR outline = gCOLOR_pcolColorTable[199];
    const auto [left, right, bottom, top] = s.extent_of(background);
    ASSERT_GE(right, 0);
    int outside = 0;
    for (S32 y = 0; y < 480; ++y) {
      for (S32 x = 0; x < 800; ++x) {
        // The bounds belong to the block. Beyond them, a pixel that is neither the cleared page
        // nor the outline's colour must be text that ran over.
        if (x >= left && x <= right && y >= bottom && y <= top) continue;
        const COLOR c = s.at(x, y);
        outside += c != 0 && c != outline ? 1 : 0;
      }
    }
    EXPECT_EQ(outside, 0) << "text pixels outside the block " << left << ".." << right << " x " << bottom << ".."
                          << top;
    // In the wide-text languages the block has to be higher than two line spacings, which shows
    // that the notice took more than one line.
    if (language != LANGUAGE_ENGLISH) {
      EXPECT_GT(top - bottom, 2 * static_cast<S32>(U_DIALOG_u32LineSpacing(arialuni_size17_font_def_ptr)))
          << "the notice wraps";
    }
    if (const char* keep = std::getenv("TORVEX_UI_PNG_DIR"); keep != nullptr && language == LANGUAGE_CHINESE_SIMPLIFIED) {
      const std::string path = std::string(keep) + "/vendor_notice_wide.png";
      PNG_bWriteRgb565(path.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 1600);
    }
  }
  // The loop ends on Chinese, so the language is set back to English.
  language_env::set_language(LANGUAGE_ENGLISH);
}

}  // namespace
}  // namespace card_test

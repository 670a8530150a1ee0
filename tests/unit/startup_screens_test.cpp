// The start-up screens: the owner text, the splash with and without the
// model, the burn-in banner text, System Status, and pictures of each
// screen (left in TORVEX_UI_PNG_DIR when set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/png_write.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/system_states.h"
#include "support/language_env.h"
#include "unit/startup_env.h"

namespace startup_test {
namespace {

// An 800 x 480 page of the test's own.
struct Screen {
  // The bitmap is set up on the memory of words, so that vector must not be resized while the page
  // is in use, and a copied Screen would still refer to the first one's pixels.
  BITMAP bmp{};
  std::vector<U32> words;
  Screen() {
    // A pixel takes 16 bits, so two fit in a word: 800 * 480 / 2 gives 192000 words, and two more
    // are added at the end.
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    // The tests that look for an untouched page count the pixels that differ from this 0.
    G_BMP_vSet(&bmp, 0);
  }
  // Takes y as the drawing code does, counted from the bottom of the page, and has G_PIXEL_s32Row
  // turn it into the row in memory.
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  // Counts the pixels of a rectangle that differ from c. The rectangle starts at x, y and grows to
  // the right and upwards; it is not clipped, so the caller has to keep it inside 800 x 480.
  int count_not(COLOR c, S32 x, S32 y, S32 w, S32 h) const {
    int n = 0;
    for (S32 j = y; j < y + h; ++j)
      for (S32 i = x; i < x + w; ++i) n += at(i, j) != c ? 1 : 0;
    return n;
  }
};

// The page as a PNG file (the ui tests' picture folder).
void save(const std::string& path, const Screen& s) {
  // The last argument is the length of a row in bytes. It comes from the buffer's own width, which
  // need not be the 800 visible pixels.
  PNG_bWriteRgb565(path.c_str(), reinterpret_cast<const COLOR*>(s.bmp.pBuffer), 800, 480,
                   s.bmp.__u32PixelWidthOfBuffer * sizeof(COLOR));
}

class StartupScreens : public Startup {
 protected:
  void SetUp() override {
    Startup::SetUp();
    language_env::set_language(LANGUAGE_ENGLISH);
    COLOR_vResetForTests();
    G_TRUETYPE_vResetForTests();
    // A failed ASSERT in SetUp makes the test framework skip the test body, so no screen is drawn
    // without its fonts. TearDown still runs.
    ASSERT_NE(G_TRUETYPE_bInit(), FALSE);
    ui.fresh();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the ui hooks first, then what the base fixture
    // installed.
    ui.uninstall();
    Startup::TearDown();
  }
  test_support::UiHookDouble ui;
};

// Puts brackets around the lines, so that an empty one stays visible: A, two separators and B give
// "[A][][B]". The number of lines goes to n.
std::string split(const std::string& text, U32* n) {
  // One byte longer than the owner text and zeroed, so a text that fills all its bytes still ends
  // in a zero here. Longer input is cut by the copy below.
  char buf[T_STARTUP_OWNER_BYTES + 1] = {};
  std::memcpy(buf, text.data(), std::min(text.size(), T_STARTUP_OWNER_BYTES));
  const char* lines[T_STARTUP_OWNER_LINES] = {};
  *n = T_STARTUP_u32SplitOwnerText(buf, lines);
  // Joined before the function returns, because the line pointers may point into buf.
  std::string joined;
  for (U32 i = 0; i < *n; ++i) joined += std::string("[") + lines[i] + "]";
  return joined;
}

TEST(StartupOwnerText, SplitsIntoAtMostFourLines) {
  // The literals are broken after the separators because a hex escape takes in the hex digits that
  // follow it: "\x03B" would be a single character.
  const struct {
    std::string text;
    U32 lines;
    const char* joined;
  } cases[] = {
      {"", 0, ""},
      {"A", 1, "[A]"},
      {"A\x03\x03"
       "B",
       3, "[A][][B]"},
      {"A\x03"
       "B\x03"
       "C\x03"
       "D",
       4, "[A][B][C][D]"},
      // More separators than four lines: the rest is not shown.
      {"A\x03"
       "B\x03"
       "C\x03"
       "D\x03"
       "E\x03\x03\x03",
       4, "[A][B][C][D]"},
      {std::string(30, '\x03'), 4, "[][][][]"},
  };
  for (const auto& c : cases) {
    U32 n = 0;
    EXPECT_EQ(split(c.text, &n), c.joined);
    EXPECT_EQ(n, c.lines);
  }
}

TEST(StartupOwnerText, StaysWithinItsBytesWithoutATerminator) {
  // 252 bytes of text and no zero: the last byte read is the 252nd.
  std::string text(T_STARTUP_OWNER_BYTES, 'x');
  // The separator at index 100 leaves 100 characters before it and 252 - 101 = 151 after it.
  text[100] = '\x03';
  U32 n = 0;
  const std::string joined = split(text, &n);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(joined, "[" + std::string(100, 'x') + "][" + std::string(151, 'x') + "]");
}

TEST(StartupBurnIn, TimeIsCappedAtNinetyNineHours) {
  const struct {
    // A negative time leaves the clock out of the text. 3661 s is one hour, one minute and one
    // second; 359999 s is 99:59:59, and from there on the text no longer changes.
    S64 seconds;
    const char* text;
  } cases[] = {
      {-1, "Burn-In MoviNAND Blank"},
      {0, "Burn-In MoviNAND Blank 00:00:00 "},
      {3661, "Burn-In MoviNAND Blank 01:01:01 "},
      {359998, "Burn-In MoviNAND Blank 99:59:58 "},
      {359999, "Burn-In MoviNAND Blank 99:59:59 "},
      {360000, "Burn-In MoviNAND Blank 99:59:59 "},  // 100 hours
  };
  for (const auto& c : cases) {
    char out[64];
    T_STARTUP_vFormatBurnIn(out, sizeof out, "MoviNAND Blank", c.seconds);
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
  char out[64];
  // The buffer could hold 63 characters, so the 55 are a limit of the formatter itself and not of
  // the size it was given.
  T_STARTUP_vFormatBurnIn(out, sizeof out, std::string(80, 'F').c_str(), 10);
  EXPECT_EQ(std::strlen(out), 55u);
}

TEST_F(StartupScreens, SplashShowsTheModelAndStartsTheCoprocessorOnlyFor594) {
  set(FOURCC("SLNG"), 0);
  // The two separators in a row leave an empty line between A and B.
  const char owner[] =
      "A\x03\x03"
      "B";
  // sizeof counts the closing zero of the literal, so the text is copied with its end.
  std::memcpy(T_STARTUP_state().personalString, owner, sizeof owner);
  set(FOURCC("SMDL"), 622);
  // Both models are drawn on pages of their own, so that the plain picture can serve as the
  // reference for the one with the banner.
  Screen other;
  T_STARTUP_vDisplaySplashScreen(&other.bmp, nullptr);
  EXPECT_EQ(g_coproc_calls.load(), 0);
  set(FOURCC("SMDL"), 594);
  Screen unit;
  T_STARTUP_vDisplaySplashScreen(&unit.bmp, nullptr);
  EXPECT_EQ(g_coproc_calls.load(), 1);
  // The other model: the picture alone, no banner plate, hint or owner text.
  const auto owner_pixels = [](const Screen& s) {
    int n = 0;
    // Looks from y 250 upwards, clear of the banner plate that ends at y 221, and counts exact
    // matches of the owner colour.
    for (S32 y = 250; y < 480; ++y)
      for (S32 x = 0; x < 800; ++x) n += s.at(x, y) == 0xE600 ? 1 : 0;
    return n;
  };
  // In the plain picture these two points have the same colour, which is what makes a difference
  // between them a sign of the plate.
  EXPECT_EQ(other.at(400, 190), other.at(5, 190));
  EXPECT_EQ(owner_pixels(other), 0);
  // The model: the banner plate below y 221, the hint at the bottom, and
  // the owner text A and B in the owner colour.
  EXPECT_NE(unit.at(400, 190), unit.at(5, 190));
  EXPECT_EQ(unit.at(400, 230), other.at(400, 230)) << "the plate's top is at y 221";
  EXPECT_NE(unit.at(400, 36), other.at(400, 36));
  EXPECT_GT(owner_pixels(unit), 20);
  // The picture is written for viewing when the variable is set; the checks do not depend on it.
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) {
    save(std::string(dir) + "/startup_splash.png", unit);
  }
}

TEST_F(StartupScreens, SplashIsGoneOnceStartedUnlessPointOfSale) {
  set(FOURCC("SLNG"), 0);
  // With the flag cleared the call must leave the page untouched, all 0.
  T_STARTUP_state().bDisplayFullSplashScreen.store(FALSE);
  Screen s;
  T_STARTUP_vDisplaySplashScreen(&s.bmp, nullptr);
  EXPECT_EQ(s.count_not(0, 0, 0, 800, 480), 0);
  // The flag is still FALSE here, so it is the state alone that brings the picture back.
  T_STARTUP_state().eState.store(STATE_POINT_OF_SALE);
  T_STARTUP_vDisplaySplashScreen(&s.bmp, nullptr);
  EXPECT_GT(s.count_not(0, 0, 0, 800, 480), 0);
}

TEST_F(StartupScreens, SystemStatusHasNineRowsEndingWithPassed) {
  set(FOURCC("SAGE"), 7 * 3600 + 5);
  set(FOURCC("SEDU"), 12);
  set(FOURCC("SEIU"), 3);
  set(FOURCC("SENU"), 456);
  STARTUP_STATUS_ROW rows[T_STARTUP_STATUS_ROWS];
  T_STARTUP_vStatusRows(rows);
  const char* labels[] = {"MAC Address",      "IP Address", "Total Time",    "Voltage",  "Quorvellin Basemap",
                          "Software Version", "Model",      "Serial Number", "Self Test"};
  for (U32 i = 0; i < T_STARTUP_STATUS_ROWS; ++i) EXPECT_STREQ(rows[i].label, labels[i]) << i;
  // 7 * 3600 + 5 seconds are shown as whole hours; the five seconds are dropped.
  EXPECT_STREQ(rows[2].value, "7 hrs");
  EXPECT_STREQ(rows[4].value, "----");
  EXPECT_STREQ(rows[6].value, "DRUVE 5 CHIRP DI GPS G2 INT");
  // The serial number is joined from three items with leading zeros: 12 becomes 00012, 3 becomes
  // 03 and 456 becomes 0456.
  EXPECT_STREQ(rows[7].value, "00012030456");
  EXPECT_STREQ(rows[8].value, "Passed");
  // With one of its three parts missing, the serial number is replaced by dashes as a whole rather
  // than shown in part.
  H_DATABASE_vDeleteEntry(FOURCC("SEDU"));
  T_STARTUP_vStatusRows(rows);
  EXPECT_STREQ(rows[7].value, "-----");
}

// Gives the panel a fixed left edge, so the pixel positions below do not depend on the real
// readout columns.
U32 x_origin_160() { return 160; }

TEST_F(StartupScreens, SystemStatusPanelStartsAtTheReadoutColumnsEdge) {
  ui.table.T_INFO_u32XOrigin = x_origin_160;
  ui.install();
  Screen s;
  T_STARTUP_vDrawSelfTestView(&s.bmp, nullptr);
  // The points at x 100 and 159 lie left of the origin and keep the background colour, while 165
  // is already inside the panel.
  EXPECT_EQ(s.at(100, 200), gCOLOR_pcolColorTable[238]);
  EXPECT_EQ(s.at(159, 200), gCOLOR_pcolColorTable[238]);
  EXPECT_NE(s.at(165, 200), gCOLOR_pcolColorTable[238]);
  // Each row's label starts at the origin + 21, rows 45 apart from y 27.
  for (U32 i = 0; i < T_STARTUP_STATUS_ROWS; ++i) {
    // The nine rows run from y 27 to 27 + 8 * 45 = 387.
    const S32 y = T_STARTUP_STATUS_FIRST_Y + static_cast<S32>(i) * T_STARTUP_STATUS_STEP_Y;
    // The colour at x 175, three pixels below the row, is taken as the panel's background. Other
    // colours must appear in the label's box from x 181, and none from x 161 to 179, so the label
    // neither is missing nor starts too early.
    EXPECT_GT(s.count_not(s.at(175, y - 3), 181, y, 60, 14), 0) << "row " << i;
    EXPECT_EQ(s.count_not(s.at(175, y - 3), 161, y, 19, 14), 0) << "row " << i;
  }
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) {
    save(std::string(dir) + "/startup_status.png", s);
  }
}

TEST_F(StartupScreens, OptionsDisclaimerAndBannersDraw) {
  Screen menu;
  // The line is set directly in the state; the menu need not be opened by a key to be drawn.
  T_STARTUP_state().s32MenuLine.store(1);
  T_STARTUP_vDisplayStartupMenu(&menu.bmp, nullptr);
  EXPECT_EQ(menu.at(5, 5), gCOLOR_pcolColorTable[77]);
  // The selected line (Simulator, y 193) is filled, the others not.
  EXPECT_EQ(menu.at(275, 193 + 45), gCOLOR_pcolColorTable[241]);
  EXPECT_NE(menu.at(275, 247 + 45), gCOLOR_pcolColorTable[241]);
  Screen disclaimer;
  T_STARTUP_state().eDisclaimerState.store(DISCLAIMER_ACTIVE);
  T_STARTUP_vDisplayDisclaimer(&disclaimer.bmp, nullptr);
  EXPECT_GT(disclaimer.count_not(gCOLOR_pcolColorTable[76], 20, 30, 760, 400), 1000);
  T_STARTUP_state().eDisclaimerState.store(DISCLAIMER_FINISHED);
  Screen finished;
  T_STARTUP_vDisplayDisclaimer(&finished.bmp, nullptr);
  // Once finished, the call still paints the background but no text: the whole page has the one
  // colour.
  EXPECT_EQ(finished.count_not(gCOLOR_pcolColorTable[76], 0, 0, 800, 480), 0);
  Screen burn;
  T_STARTUP_state().eState.store(STATE_BURN_IN);
  // In the burn-in state this call draws the burn-in banner. The check is merely that something
  // appears; its wording is covered by the formatter's test.
  T_STARTUP_vDrawTransducerNotDetected(&burn.bmp, nullptr);
  EXPECT_GT(burn.count_not(0, 0, 0, 800, 480), 0);
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) {
    save(std::string(dir) + "/startup_options.png", menu);
    save(std::string(dir) + "/startup_disclaimer.png", disclaimer);
  }
}

}  // namespace
}  // namespace startup_test

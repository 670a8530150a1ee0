// A dialog, the banners and a message box drawn on a page, written as PNG and
// read back with an independent decoder. With TORVEX_UI_PNG_DIR set the
// pictures are also left there to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/png_write.h"
#include "graphics/g_fonts.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "ui/t_messagebox.h"
#include "ui/u_dialog.h"
#include "dialog_env.h"

namespace {

using dialog_test::Screen;
using dialog_test::table;
using test_support::rgb565_to_rgb888;

// Draws on a screen in memory, sends the picture through the PNG writer and the test decoder, and
// checks single pixels of the result. An error in drawing, in colour conversion or in the order of
// rows thus shows up as a wrong colour at a known place.
class ScreensPng : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog_test::start(LANGUAGE_ENGLISH));
    T_MESSAGEBOX_vResetForTests();
  }
  void TearDown() override {
    T_MESSAGEBOX_vResetForTests();
    dialog_test::stop();
  }

  // Writes the screen, decodes it again, returns the picture.
  test_support::DecodedPng write_and_read(const Screen& s, const std::string& name) {
    const std::string path = dir_.path() + "/" + name;
    // A row is 1600 bytes: 800 pixels of two bytes each.
    EXPECT_TRUE(PNG_bWriteRgb565(path.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 1600));
    if (const char* keep = std::getenv("TORVEX_UI_PNG_DIR"); keep != nullptr) {
      const std::string kept = std::string(keep) + "/" + name;
      // An extra copy for the eye; its result is not checked, so a folder that cannot be written
      // does not fail the test.
      PNG_bWriteRgb565(kept.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 1600);
    }
    test_support::DecodedPng png;
    std::string error;
    EXPECT_TRUE(test_support::decode_png(path, &png, &error)) << error;
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 480);
    return png;
  }
  // Screen y counts up from the bottom while PNG rows count down from the top, so y 0 is row 479
  // and y 479 is row 0.
  static std::uint32_t at(const test_support::DecodedPng& p, int x, int y) { return p.at(x, 479 - y); }
  // Turns a palette index into the colour expected in the picture, going through the same 16-bit
  // form as the drawn pixels so that the rounding agrees.
  static std::uint32_t rgb(U32 index) { return rgb565_to_rgb888(table(index)); }

  test_support::TempRoot dir_{test_support::kFolderOnly};
};

TEST_F(ScreensPng, Dialog) {
  Screen s(0x4208);
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, "Confirm:", "Delete every waypoint of the group Lake Erie?",
                                  myriad_pro_size17_font_def_ptr, "No", "Yes", JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  // Copied after the draw, which sets it; the checks follow the box wherever it was placed.
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  const auto png = write_and_read(s, "dialog.png");
  const int x = g.ptBox.x;
  const int y = g.ptBox.y;
  const int h = static_cast<int>(g.u32Height);
  // Walks inward across the left edge: one pixel outside is still the page, then come the black
  // rim and the gold frame.
  EXPECT_EQ(at(png, x - 1, y + 40), rgb565_to_rgb888(0x4208));
  EXPECT_EQ(at(png, x, y + 40), rgb(DIALOG_BLACK));
  EXPECT_EQ(at(png, x + 3, y + 40), rgb(DIALOG_GOLD));
  EXPECT_EQ(at(png, x + 200, y + h - 12), rgb(DIALOG_SLATE));
  EXPECT_EQ(at(png, x + 30, y + 50), rgb(DIALOG_DARK_GREY));
  // White text somewhere on the first line.
  int white = 0;
  // The exact glyph shapes are left open. A strip of 326 by 12 pixels on the first baseline only
  // has to hold more than 30 pure white pixels.
  for (int xx = x + 47; xx < x + 373; ++xx)
    for (int yy = g.s32FirstBaseline; yy < g.s32FirstBaseline + 12; ++yy) white += at(png, xx, yy) == 0xFFFFFF;
  EXPECT_GT(white, 30);
}

TEST_F(ScreensPng, Banners) {
  Screen s(0x4208);
  U_DIALOG_vDrawDialogAlarm(&s.bmp, "SHALLOW WATER ALARM: 1.8 m");
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(&s.bmp, "Missed call from Harbour Master", ICON_MISSED_PHONE_CALL);
  const auto png = write_and_read(s, "banners.png");
  // The alarm covers the top 35 rows, 445 to 479, so row 444 is still page. The notification takes
  // rows 0 to 34 at the bottom, and row 35 is page again.
  EXPECT_EQ(at(png, 400, 445), rgb(DIALOG_BLACK));
  EXPECT_EQ(at(png, 10, 450), rgb(DIALOG_GOLD));
  EXPECT_EQ(at(png, 400, 444), rgb565_to_rgb888(0x4208));
  EXPECT_EQ(at(png, 5, 10), rgb(DIALOG_DARK_GREY));
  EXPECT_EQ(at(png, 400, 0), rgb(DIALOG_SLATE));
  EXPECT_EQ(at(png, 400, 35), rgb565_to_rgb888(0x4208));
  const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
  int red = 0;
  for (int xx = b.s32IconX; xx < b.s32IconX + 24; ++xx)
    for (int yy = b.s32IconY; yy < b.s32IconY + 24; ++yy)
      red += (at(png, xx, yy) >> 16) > 0xC0 && ((at(png, xx, yy) >> 8) & 0xFF) < 0x60;
  EXPECT_GT(red, 50) << "the red handset";
}

TEST_F(ScreensPng, MessageBox) {
  Screen s(0x4208);
  T_MESSAGEBOX_vSetupWarnMessageWithTitle("The card is full. Recording stops.", nullptr, nullptr, FALSE, 0);
  T_MESSAGEBOX_vSetupInfoMessage("Sonar recording saved", 0);
  WINDOW_SPECIFICATION window{};
  // One call draws both the box and the notification, although they wait in separate queues.
  T_MESSAGEBOX_vDrawMessageBoxLayer(&s.bmp, &window);
  const DIALOG_GEOMETRY g = *U_DIALOG_pLastGeometry();
  const auto png = write_and_read(s, "messagebox.png");
  EXPECT_EQ(g.u32Width, 420u);
  EXPECT_EQ(at(png, g.ptBox.x, g.ptBox.y + 20), rgb(DIALOG_BLACK));
  EXPECT_EQ(at(png, g.ptBox.x + 210, g.ptBox.y + static_cast<int>(g.u32Height) - 12), rgb(DIALOG_SLATE));
  // Only the right soft key (no left choice): its arrow is there, the left is not.
  auto arrow = [&](int x0) {
    int n = 0;
    for (int xx = x0; xx < x0 + 24; ++xx)
      for (int yy = g.ptBox.y + 8; yy < g.ptBox.y + 30; ++yy) n += at(png, xx, yy) != rgb(DIALOG_DARK_GREY);
    return n;
  };
  EXPECT_GT(arrow(g.ptBox.x + 420 - 34), 200);
  EXPECT_EQ(arrow(g.ptBox.x + 10), 0);
  // The notification along the bottom.
  EXPECT_EQ(at(png, 20, 10), rgb(DIALOG_DARK_GREY));
}

}  // namespace

// End to end: the sensors in System Status. The simulated board's supply
// input (0x874) reaches the battery task, and the System Status "Voltage"
// row reads "13.0 V"; VIEW steps to the "Accessory Test" view, where the
// transducer's thermistor (about 25 C) makes the "Temperature" row
// "CONNECTED" in colour-table entry 241. The texts are compared pixel for
// pixel with the same texts drawn here with the unit's own faces.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// A text as the unit draws it: right-aligned to end at `right`, baseline
// anchor y (up from the bottom), on a background entry, in a text entry.
struct Expected {
  Canvas canvas{800, 480};
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the box compared, screen rows (top down)
  Expected(const char* text, const FONT_DEF* font, int right, int y, U32 textEntry, U32 backEntry) {
    G_BMP_vSet(&canvas.bmp, gCOLOR_pcolColorTable[backEntry]);
    const int w = static_cast<int>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
    POINT at{right - w, y};
    G_STRING_vPut(&canvas.bmp, gCOLOR_pcolColorTable[textEntry], &at, font, reinterpret_cast<const BYTE*>(text));
    x0 = right - w - 2;
    x1 = right + 2;
    y0 = 479 - (y + 18);
    y1 = 479 - (y - 5);
  }
  // Pixels of the box that differ in the screen.
  int differences(const test_support::DecodedPng& img) const {
    int n = 0;
    for (int row = y0; row <= y1; ++row) {
      for (int x = x0; x <= x1; ++x) {
        n += img.at(x, row) != test_support::rgb565_to_rgb888(canvas.at(x, 479 - row)) ? 1 : 0;
      }
    }
    return n;
  }
  int text_pixels(U32 entry) const {
    int n = 0;
    for (int row = y0; row <= y1; ++row) {
      for (int x = x0; x <= x1; ++x) n += canvas.at(x, 479 - row) == gCOLOR_pcolColorTable[entry] ? 1 : 0;
    }
    return n;
  }
};

class SensorsScreen : public test_support::TextScreenTest {
 protected:
  void SetUp() override {
    TextScreenTest::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
  }
};

TEST_F(SensorsScreen, SystemStatusShowsTheVoltageAndTheAccessoryTestTheTemperatureSensor) {
  // The System Status row 3 ("Voltage"): value right-aligned at 779, bold 17.
  const Expected volts("13.0 V", myriad_pro_bold_size17_font_def_ptr, 779, 27 + 3 * 45, 241, 236);
  // The accessory rows from y 411 down by 38: Temperature is the fifth
  // (after GPS, Remote, Remote Dongle, Speed); state right-aligned at 788.
  const Expected connected("CONNECTED", myriad_pro_size17_font_def_ptr, 788, 411 - 4 * 38, 241, 236);
  ASSERT_GT(volts.text_pixels(241), 20);
  ASSERT_GT(connected.text_pixels(241), 20);

  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // The splash's start-up menu: MENU, down twice to "System Status", right;
  // VIEW once System Status shows. Each key waits for the screen before it.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_SPLASH_MS", "12000"},
                      {"TORVEX_WATCH", "IVLT,CVEW"}});
  torvex_test::UnitWait wait(unit, png);
  // The start-up task takes keys once it has chosen its start state.
  ASSERT_TRUE(wait.output("STARTUP: start state")) << unit.out();
  for (const char* key : {"menu", "down", "down"}) {
    ASSERT_TRUE(wait.until([](const std::string&, const test_support::DecodedPng& s) { return s.width == 800; }));
    const test_support::DecodedPng before = wait.screen();
    ASSERT_TRUE(pad.press(key)) << pad.error();
    EXPECT_TRUE(wait.screen_changes(before)) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(pad.press("right")) << pad.error();
  const auto reach = [&](const Expected& want, test_support::DecodedPng* last) {
    const bool reached = wait.until(
        [&](const std::string&, const test_support::DecodedPng& s) { return s.width == 800 && want.differences(s) == 0; },
        40s);
    *last = wait.screen();
    return reached;
  };
  test_support::DecodedPng status;
  EXPECT_TRUE(reach(volts, &status)) << (status.width == 800 ? volts.differences(status) : -1) << " pixels differ\n" << unit.out();
  EXPECT_TRUE(wait.output("watch CVEW = 151 (valid)", 30s)) << unit.out();
  EXPECT_TRUE(wait.output("watch IVLT = 12.9899998 (valid)", 30s)) << unit.out();

  // VIEW: System Status -> Accessory Test.
  ASSERT_TRUE(pad.press("view")) << pad.error();
  test_support::DecodedPng acc;
  EXPECT_TRUE(reach(connected, &acc)) << (acc.width == 800 ? connected.differences(acc) : -1) << " pixels differ\n" << unit.out();
  EXPECT_TRUE(wait.output("watch CVEW = 153 (valid)", 30s)) << unit.out();
  // GPS, Remote and Remote Dongle are not connected: no entry 241 at their
  // state texts.
  const std::uint32_t c241 = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[241]);
  int above = 0;
  for (int row = 479 - (411 + 18); row <= 479 - (411 - 2 * 38 - 5); ++row) {
    for (int x = 600; x <= 790; ++x) above += acc.at(x, row) == c241 ? 1 : 0;
  }
  EXPECT_EQ(above, 0);
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

}  // namespace

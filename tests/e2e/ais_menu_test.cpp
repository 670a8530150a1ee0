// End to end: the unit reads one AIS sentence on the external serial line
// (channel 2); the "Accessories" tab of the main menu then lists "AIS", and
// the screen shows the line.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/solid_pixels.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// A sentence with its checksum: the XOR of the characters between the
// leading '!' and the '*'.
std::string ais_sentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "!" + body + tail;
}

long long ais_menu_kind(const std::string& out) {
  const size_t at = out.rfind("watch CMNU = ");
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + 13);
}

using AisMenuE2e = test_support::TextScreenTest;

TEST_F(AisMenuE2e, OneAisSentenceBringsTheAisMenuIntoAccessories) {
  // "AIS" as the main menu draws a line: regular 17 in colour entry 35.
  const FONT_DEF* font = myriad_pro_size17_font_def_ptr;
  const BYTE* label = reinterpret_cast<const BYTE*>("AIS");
  const test_support::SolidPixels text = test_support::SolidPixels::of(
      [font, label](BITMAP* b, const POINT& at) {
        POINT p = at;
        G_STRING_vPut(b, gCOLOR_pcolColorTable[35], &p, font, label);
      },
      static_cast<int>(G_STRING_u32GetWidth(font, label)), 20);
  ASSERT_GT(text.px.size(), 20u);

  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_WATCH", "CMNU"}});
  torvex_test::UnitWait wait(unit, png);
  const int fd = test_support::open_serial_peer(root.path(), 2, 60s, [&unit] { unit.pump(10); });
  ASSERT_GE(fd, 0) << unit.out();

  // A normal start (in the simulator the NMEA task only counts the
  // sentences it reads).
  ASSERT_TRUE(wait.output("system started")) << unit.out();
  EXPECT_EQ(unit.out().find("AIS menu items registered"), std::string::npos);

  // One position report on the external line. The NMEA task purges the
  // line while it tries the line's rates, at moments a busy machine may
  // delay: the sentence goes again until the unit has taken it.
  const std::string sentence = ais_sentence("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0");
  bool taken = false;
  for (const auto end = unit.now() + 120s; !taken && unit.now() < end;) {
    ASSERT_EQ(test_support::write_serial_all(fd, sentence, 60s, [&unit] { unit.pump(10); }), 0);
    taken = unit.wait_for_output("T_NAV_vSetupAISMenuItems: AIS menu items registered", 2s);
  }
  ASSERT_TRUE(taken) << unit.out();
  EXPECT_EQ(unit.out().find("AIS menu items registered"), unit.out().rfind("AIS menu items registered"));

  // MENU opens the view's X-Press menu or, when it has no lines, the main
  // menu (3 in "CMNU"); MENU again from the X-Press menu the main menu.
  constexpr long long kMainMenu = 3;
  ASSERT_TRUE(wait.output("keyboard: M_MENU claims menu")) << unit.out();
  for (int i = 0; i < 4 && ais_menu_kind(unit.out()) != kMainMenu; ++i) {
    const size_t from = unit.out().size();
    ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
    if (unit.out().find("menu pressed, to M_ALARM", from) != std::string::npos) continue;
    ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
      return out.find("watch CMNU = ", from) != std::string::npos;
    })) << unit.out();
  }
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return ais_menu_kind(out) == kMainMenu && out.find("main menu: tab \"") != std::string::npos;
  })) << unit.out();
  for (int i = 0; i < 14 && unit.out().find("main menu: tab \"Accessories\" lists") == std::string::npos; ++i) {
    const size_t from = unit.out().size();
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
      return out.find("main menu: tab \"", from) != std::string::npos;
    })) << unit.out();
  }
  const std::vector<std::string> lines = test_support::main_menu_tab_lines(unit.out(), "Accessories");
  bool listed = false;
  for (const std::string& l : lines) listed = listed || l == "AIS";
  EXPECT_TRUE(listed) << unit.out();
  // The screen: the line drawn in the tab's window.
  EXPECT_TRUE(wait.until([&text](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && text.found_in(s, 10, 780, 10, 460);
  })) << "\"AIS\" not drawn\n"
      << unit.out();
  close(fd);
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace

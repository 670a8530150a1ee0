// End to end: the unit headless, its keys pressed as it takes them. VIEW and
// EXIT reach the view-key task, the power key held counts down and powers the
// unit down, and the screen PNG shows what the view task composed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include <chrono>
#include <cstdlib>
#include <string>

#include "graphics/g_color.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

bool in_order(const std::string& text, std::initializer_list<const char*> parts) {
  size_t at = 0;
  for (const char* part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += std::string(part).size();
  }
  return true;
}

TEST(ViewKeys, KeysStepViewsAndHoldingPowerShutsDown) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  ScopedEnv headless("TORVEX_HEADLESS", "1");
  ScopedEnv screen("TORVEX_SCREEN_PNG", png);
  // Without the ping task no sonar view is registered, and with the capture
  // review hidden ("SVCR" 0) the views stay empty.
  ScopedEnv hidden("TORVEX_NVR_SET", "SVCR=0");
  TorvexProcess unit(root.path(), {"task_rem", "12"});
  torvex_test::UnitWait wait(unit, "");
  // Each key once the one before it was handled, from when the view task
  // has moved to no view: VIEW, EXIT, then MENU opens the (empty) main menu
  // and the second EXIT closes it again. The power key held until the unit
  // says it shuts down.
  ASSERT_TRUE(wait.output("]T_VIEW_vSetNextBackgroundLayer: call T_VIEWKEY_vSetBackgroundLayer(-2)")) << unit.out();
  // The view-key task claims VIEW and EXIT once it has seen that move; a
  // press before its claim has no owner.
  ASSERT_TRUE(wait.output("keyboard: M_VIEWKEY claims exit view")) << unit.out();
  for (const char* key : {"view", "exit", "menu", "exit"}) {
    ASSERT_TRUE(wait.press_taken(pad, key)) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(wait.hold_until(pad, "power", "power key held: \"Shutting Down...\"")) << unit.out() << unit.err();
  EXPECT_EQ(10, unit.wait_exit(30s)) << unit.out();
  const std::string& out = unit.out();

  // The run command restores the view (no saved one: 52); nothing is
  // registered, so the view task moves to no view at its first refresh.
  EXPECT_TRUE(
      in_order(out, {" 6 VIEWKEYTASK [", "]T_VIEWKEY_vSetBackgroundLayer: update CVEW to 52\r\n", " 5 VIEWTASK [",
                     "]T_VIEW_vSetNextBackgroundLayer: call T_VIEWKEY_vSetBackgroundLayer(-2)"}))
      << out;
  // VIEW (at its release) and EXIT reach the view-key task.
  EXPECT_TRUE(
      in_order(out, {" 6 VIEWKEYTASK [", "]T_VIEW_vSetNextBackgroundLayer: call T_VIEWKEY_vSetBackgroundLayer(-2)",
                     " 6 VIEWKEYTASK [", "]T_VIEWKEY_vSetBackgroundLayer: update CVEW to -2"}))
      << out;
  // The countdown a second apart, then the shutdown walk and the power-down.
  EXPECT_TRUE(in_order(
      out,
      {" 8 KBDTASK power key held: \"Shutdown in 2 seconds\"", " 8 KBDTASK power key held: \"Shutdown in 1 seconds\"",
       " 8 KBDTASK power key held: \"Shutting Down...\"", " 8 KBDTASK keyboard: shutdown of the system",
       "exit from file ./Working/SOURCE/Platform/AM335X/dd_power line #88 status 10\r\n"}))
      << out;
  // The screen: the blank page of no view, colour-table entry 34, with the
  // keyboard task's "Shutting Down..." dialog centred on it (gold frame).
  test_support::DecodedPng picture;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(png, &picture, &error)) << error;
  ASSERT_EQ(800, picture.width);
  ASSERT_EQ(480, picture.height);
  const std::uint32_t blank = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[34]);
  const std::uint32_t gold = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[241]);
  int minX = 800, maxX = -1, minY = 480, maxY = -1, golden = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y) == blank) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      golden += picture.at(x, y) == gold ? 1 : 0;
    }
  }
  ASSERT_GE(maxX, 0) << "no dialog";
  EXPECT_LE(std::abs(minX + maxX - 799), 1);
  EXPECT_LE(std::abs(minY + maxY - 479), 1);
  EXPECT_LT(maxX - minX, 420);
  EXPECT_GT(golden, 300);
}

TEST(ViewKeys, FakeKeyOutsideTheContactsIsRefused) {
  test_support::TempRoot root{test_support::kFolderOnly};
  for (const char* n : {"13", "4294967295"}) {
    TorvexProcess unit(root.path(), {"fake_key", n});
    EXPECT_EQ(1, unit.wait_exit(10s));
    EXPECT_NE(std::string::npos, unit.out().find(std::string("invalid argument ") + n + "\r\n")) << unit.out();
  }
}

TEST(ViewKeys, FakeKeyPressesTheViewContactByItself) {
  test_support::TempRoot root{test_support::kFolderOnly};
  ScopedEnv headless("TORVEX_HEADLESS", "1");
  TorvexProcess unit(root.path(), {"fake_key", "3"});
  // Each press and release of the view contact steps to the next view.
  auto steps = [&unit] {
    size_t n = 0;
    for (size_t at = unit.out().find(" 6 VIEWKEYTASK ["); at != std::string::npos;
         at = unit.out().find(" 6 VIEWKEYTASK [", at + 1)) {
      if (unit.out().compare(unit.out().find(']', at) + 1, 30, "T_VIEW_vSetNextBackgroundLayer") == 0) ++n;
    }
    return n;
  };
  // A press and release every 350 ms; a loaded machine may start late.
  for (int i = 0; i < 300 && steps() < 3; ++i) unit.wait_for_output("\x01", 100ms);
  EXPECT_GE(steps(), 3u) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s));
}

}  // namespace

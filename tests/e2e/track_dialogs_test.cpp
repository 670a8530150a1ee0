// End to end: the two track appearance dialogs by keys. Started in its
// simulator, the unit's "Nav" tab opens "Saved Tracks Defaults": the panel
// "Default Track" with its three rows (Visibility, Style, Save: the start
// style has no colour) over the view. A style and a colour chosen and saved
// are written and are there after a restart. The "Current Track" menu's
// "Appearance", with the track hidden and saved, writes "SCTV" FALSE.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/menu_walk.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// A pixel of the screen by the unit's own coordinates (y up).
std::uint32_t px(const test_support::DecodedPng& s, int x, int y) { return s.at(x, 479 - y); }

// The appearance panel's body with three rows: it ends at y 184 (its
// outline), its fill runs from there up through the Save and Style rows,
// with the Style row's separator at 240 and the selected Visibility row's
// frame at 294. Column 590 lies inside the panel wherever the data boxes
// leave it.
bool three_row_panel(const test_support::DecodedPng& s) {
  if (s.width != 800) return false;
  const std::uint32_t body = px(s, 590, 200);
  return px(s, 590, 185) == body && px(s, 590, 230) == body && px(s, 590, 260) == body &&
         px(s, 590, 184) != body && px(s, 590, 240) != body && px(s, 590, 294) != body && px(s, 590, 130) != body;
}

class TrackDialogs : public ::testing::Test {
 protected:
  test_support::TempRoot root_{test_support::kFolderOnly};
};

TEST_F(TrackDialogs, DefaultsAreSavedAndKeptAndTheCurrentTrackIsHidden) {
  const std::string png = root_.path() + "/screen.png";
  {
    torvex_test::KeyPad pad(root_.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root_.path(), {"nodisclaimer", "quit_sec", "600"},
                       {{"TORVEX_HEADLESS", "1"},
                        {"TORVEX_SCREEN_PNG", png},
                        {"TORVEX_NVR_SET", "SENU=12345,SQCD=0"},
                        {"TORVEX_WATCH", "CMNU,SNDS,SNRC,SNDC,SCTV"}},
                       {}, TorvexProcess::Boot::kFresh);
    torvex_test::UnitWait wait(unit, png);
    ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
    ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();

    test_support::MenuWalk menu(
        [&unit]() -> const std::string& { return unit.out(); },
        [&wait, &pad](const std::string& key) {
          return key == "menu" ? wait.press_taken(pad, key) : wait.press_handled(pad, key, "M_MENU");
        },
        [&wait](const test_support::MenuWalk::Done& done) {
          return wait.until([&done](const std::string& out, const test_support::DecodedPng&) { return done(out); });
        });

    // "Nav", DOWN to "Saved Tracks Defaults", RIGHT runs it.
    ASSERT_TRUE(menu.to_tab("Nav")) << unit.out();
    const std::vector<std::string> lines = test_support::main_menu_lines(unit.out(), "tab", "Nav");
    const auto at = std::find(lines.begin(), lines.end(), "Saved Tracks Defaults");
    ASSERT_NE(at, lines.end()) << unit.out();
    for (auto l = lines.begin(); l <= at; ++l) ASSERT_TRUE(wait.press_handled(pad, "down", "M_MENU")) << unit.out();
    size_t from = unit.out().size();
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
      return out.find("keyboard: M_NAV claims cursor (dialog box", from) != std::string::npos;
    })) << unit.out();
    ASSERT_TRUE(wait.until([](const std::string&, const test_support::DecodedPng& s) { return three_row_panel(s); }))
        << unit.out();

    // DOWN to Style, RIGHT to the small dots (the Color row comes), DOWN to
    // Color, LEFT to Dark Red, DOWN to Save, RIGHT saves and closes (its
    // release goes to the main menu, back under the dialog).
    for (const char* key : {"down", "right", "down", "left", "down"}) {
      ASSERT_TRUE(wait.press_handled(pad, key, "M_NAV")) << key << "\n" << unit.out();
    }
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
      return test_support::watched_value(out, "SNDS") == 1 && test_support::watched_value(out, "SNRC") == 1 &&
             test_support::watched_value(out, "SNDC") == 1;
    })) << unit.out();

    // The main menu stays on "Saved Tracks Defaults": UP to "Current Track",
    // RIGHT unfolds its actions (the track is being recorded: Save, Clear,
    // Appearance, Stop Tracking), DOWN twice and RIGHT run "Appearance";
    // LEFT hides the track, DOWN goes to Save (no Style and Color rows while
    // hidden), RIGHT saves.
    const size_t current = static_cast<size_t>(std::find(lines.begin(), lines.end(), "Current Track") - lines.begin());
    ASSERT_LT(current, lines.size()) << unit.out();
    for (auto l = lines.begin() + static_cast<std::ptrdiff_t>(current); l != at; ++l) {
      ASSERT_TRUE(wait.press_handled(pad, "up", "M_MENU")) << unit.out();
    }
    for (const char* key : {"right", "down", "down"}) {
      ASSERT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
    }
    from = unit.out().size();
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
      return out.find("keyboard: M_NAV claims cursor (dialog box", from) != std::string::npos;
    })) << unit.out();
    for (const char* key : {"left", "down"}) {
      ASSERT_TRUE(wait.press_handled(pad, key, "M_NAV")) << key << "\n" << unit.out();
    }
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.output("watch SCTV = 0")) << unit.out();
    EXPECT_EQ(test_support::watched_value(unit.out(), "SCTV"), 0) << unit.out();

    unit.send_signal(SIGTERM);
    unit.wait_exit(30s);
    EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
  }
  // The restart loads what was saved.
  TorvexProcess unit(root_.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_NVR_SHOW", "SNDS,SNRC,SNDC"}});
  torvex_test::UnitWait wait(unit, {});
  for (const char* line : {"NVRAM test: SNDS = 1", "NVRAM test: SNRC = 1", "NVRAM test: SNDC = 1"}) {
    EXPECT_TRUE(wait.output(line)) << line << "\n" << unit.out();
  }
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace

// End to end: the GO-TO key in the running simulator, as a new user meets it.
// A short press opens the floating "Go To" menu; its "Nav Data" opens the
// point list "Select Point to Go To" once a waypoint is stored (before that
// the note "No Saved Waypoints Available" and the bad click). Held, the key
// starts man overboard, and the menu its press opened goes. Each step waits
// on the log's key lines, the watched items or the screen, never for a fixed
// time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "nav_manager_env.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace goto_key_e2e {
namespace {

using namespace nav_manager_env;

constexpr long long kFloatingMenu = 11;  // "CMNU" while the "Go To" menu shows
// The simulated buzzer's line for the second pulse of the bad click (its
// normal pitch); the good click is one pulse of 1010 Hz.
constexpr const char* kBadClick = "buzzer 990 Hz";

class GoToKey : public test_support::TextScreenTest {
 protected:
  // A fresh unit (no stored waypoints) started in the simulator, with
  // "CMNU" and "INIP" watched; true once the navigation task holds GO-TO.
  bool start() {
    root_ = std::make_unique<test_support::TempRoot>(test_support::kFolderOnly);
    png_ = root_->path() + "/screen.png";
    pad_ = std::make_unique<torvex_test::KeyPad>(root_->path());
    if (!pad_->ok()) {
      ADD_FAILURE() << pad_->error();
      return false;
    }
    std::vector<TorvexProcess::EnvChange> env = navwin_env(png_);
    for (TorvexProcess::EnvChange& e : env)
      if (e.name == "TORVEX_WATCH") e.value = "CMNU,INIP";
    unit_ = navwin_launch(root_->path(), env);
    wait_ = std::make_unique<torvex_test::UnitWait>(*unit_, png_);
    return wait_->start_in_simulator(*pad_) && wait_->output("keyboard: M_NAV claims goto", 120s);
  }
  // Until the last watched value of `item` is `value`.
  bool watched(const std::string& item, long long value, std::chrono::milliseconds limit = 60s) {
    return wait_->until(
        [&](const std::string& out, const test_support::DecodedPng&) { return navwin_watched(out, item) == value; },
        limit);
  }
  // Presses GO-TO; true once its menu shows ("CMNU") and holds the cursor
  // keys (the menu task claims them a moment after it sets "CMNU": a RIGHT
  // between the two goes to the view).
  bool go_to_menu_holds_the_keys() {
    const size_t before = unit_->out().size();
    return wait_->press_taken(*pad_, "goto") && watched("CMNU", kFloatingMenu) &&
           wait_->until([before](const std::string& out, const test_support::DecodedPng&) {
             return out.find("keyboard: M_MENU claims cursor", before) != std::string::npos;
           });
  }
  // Until the point list stands on the screen: its header "Go To" and its
  // "Sort By" row.
  bool point_list_shown() {
    const NavWinText title = NavWinText::of("Go To", true, 35);
    const NavWinText sortBy = NavWinText::of("Sort By", false, 35);
    return wait_->until(
        [&](const std::string&, const test_support::DecodedPng& s) {
          return s.width == 800 && shown_anywhere(title, s) && shown_anywhere(sortBy, s);
        },
        120s);
  }
  static bool shown_anywhere(const NavWinText& t, const test_support::DecodedPng& img) { return t.lowest(img) >= 0; }
  void stop() {
    unit_->send_signal(SIGTERM);
    EXPECT_EQ(2, unit_->wait_exit(30s)) << unit_->err();
    EXPECT_EQ(std::string::npos, unit_->err().find("Sanitizer")) << unit_->err();
  }

  std::unique_ptr<test_support::TempRoot> root_;
  std::string png_;
  std::unique_ptr<torvex_test::KeyPad> pad_;
  std::unique_ptr<TorvexProcess> unit_;
  std::unique_ptr<torvex_test::UnitWait> wait_;
};

// Short GO-TO with the cursor away and nothing navigated: "Go To" holds
// "Nav Data" alone, RIGHT chooses it. With no waypoint stored that is the
// note and the bad click; after MARK has stored one it is the point list,
// and no bad click.
TEST_F(GoToKey, NavDataOpensThePointListOnceAWaypointIsStored) {
  ASSERT_TRUE(start()) << unit_->out();

  ASSERT_TRUE(go_to_menu_holds_the_keys()) << unit_->out();
  ASSERT_TRUE(wait_->press_taken(*pad_, "right")) << unit_->out();
  ASSERT_TRUE(wait_->output(kBadClick)) << "no bad click without a waypoint\n" << unit_->out();

  // EXIT takes the note down, and the menu under it; then MARK stores a
  // waypoint at the boat.
  for (int i = 0; i < 3 && navwin_watched(unit_->out(), "CMNU") != 0; ++i) {
    ASSERT_TRUE(wait_->press_taken(*pad_, "exit")) << unit_->out();
  }
  ASSERT_TRUE(watched("CMNU", 0)) << unit_->out();
  const size_t marked = unit_->out().size();
  ASSERT_TRUE(wait_->press_taken(*pad_, "mark")) << unit_->out();
  // Its note takes the keys; EXIT acknowledges it (or, gone by itself
  // already, it leaves EXIT to the view).
  ASSERT_TRUE(wait_->until([marked](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_ALARM claims", marked) != std::string::npos;
  })) << unit_->out();
  ASSERT_TRUE(wait_->press_taken(*pad_, "exit")) << unit_->out();

  ASSERT_TRUE(go_to_menu_holds_the_keys()) << unit_->out();
  const size_t from = unit_->out().size();
  ASSERT_TRUE(wait_->press_taken(*pad_, "right")) << unit_->out();
  const bool shown = point_list_shown();
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    std::error_code ec;
    fs::copy_file(png_, std::string(dir) + "/goto_nav_data.png", fs::copy_options::overwrite_existing, ec);
  }
  ASSERT_TRUE(shown) << "no point list\n" << unit_->out();
  EXPECT_EQ(unit_->out().find(kBadClick, from), std::string::npos) << unit_->out();
  stop();
}

// GO-TO held: the press opens "Go To", the hold starts man overboard
// ("INIP" 1 towards the new waypoint), and the menu is gone from the screen
// ("CMNU" 0) without another key.
TEST_F(GoToKey, ManOverboardTakesTheGoToMenuItsPressOpenedAway) {
  ASSERT_TRUE(start()) << unit_->out();
  EXPECT_EQ(unit_->out().find("watch INIP = 1"), std::string::npos);
  ASSERT_TRUE(pad_->down("goto")) << pad_->error();
  const bool opened = watched("CMNU", kFloatingMenu);
  const bool mob = wait_->output("watch INIP = 1 (valid)", 120s);
  ASSERT_TRUE(pad_->up("goto")) << pad_->error();
  ASSERT_TRUE(opened) << "the press opened no menu\n" << unit_->out();
  ASSERT_TRUE(mob) << "no man overboard\n" << unit_->out();
  ASSERT_TRUE(wait_->output("keyboard: goto released, ")) << unit_->out();
  EXPECT_TRUE(watched("CMNU", 0, 30s)) << "the go-to menu stayed\n" << unit_->out();
  stop();
}

}  // namespace
}  // namespace goto_key_e2e

// End to end: the manager's search by keys, on the seeded store of the
// manager window's test. MARK makes "WP001" in "Home"; from the low bar the
// options menu's "Search By", "Name" opens "Search By Name"; RIGHT opens the
// character editor, UP steps the blank to "W", RIGHT and UP to "P", EXIT
// leaves the editor and "Enter" lists the one result with "Search Results"
// on the instruction line and "Done" on the low bar. The result's menu
// "Jump To" opens "Home" with "WP001" framed. Each step is waited for on the
// log's key lines and the screen, never for a fixed time.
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

namespace manager_search_e2e {
namespace {

using namespace nav_manager_env;

class ManagerSearch : public test_support::TextScreenTest {};

// The steps of the name editor's letters from a blank: "-", "/", "+", then "A" on.
int steps_to(char letter) { return 3 + (letter - 'A') + 1; }

TEST_F(ManagerSearch, SearchByNameListsTheMarkAndJumpsToIt) {
  test_support::TempRoot root{test_support::kFolderOnly};
  navwin_seed(root.path());
  if (HasFatalFailure()) return;
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", navwin_settings()},
                      {"TORVEX_WATCH", "CMNU"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  navwin_start_and_open(wait, pad, unit);
  if (HasFatalFailure()) return;

  const std::vector<NavWinText> first =
      mgrkeys_texts({"Bay Route", "Cove Route", "Creek Track", "Lakes", "MARINA01", "MARINA02"});
  int origin = -1;
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    for (const int x0 : {0, 160})
      if (mgrkeys_rows(img, MgrKeysLayout::at(x0), first, 0)) origin = x0;
    return origin >= 0;
  })) << unit.out();
  const MgrKeysLayout g = MgrKeysLayout::at(origin);
  auto press = [&](const char* key, int times) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(wait.press_taken(pad, key)) << key << " " << i << "\n" << unit.out();
  };

  // MARK: "WP001" in "Home", framed; EXIT acknowledges the navigation
  // task's note of the mark.
  const size_t marking = unit.out().size();
  press("mark", 1);
  if (HasFatalFailure()) return;
  const std::vector<NavWinText> marked = mgrkeys_texts({"MARINA15", "MARINA16", "WP001"});
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng& img) {
    return out.find("keyboard: M_ALARM claims", marking) != std::string::npos && mgrkeys_rows(img, g, marked, 2);
  })) << unit.out();
  press("exit", 1);

  // EXIT to the low bar, its options menu, "Search By" (third), "Name".
  press("exit", 1);
  press("right", 1);
  press("down", 2);
  press("right", 2);
  if (HasFatalFailure()) return;
  const int ax = origin + (800 - 410 - origin) / 2;
  const NavWinText title = NavWinText::of("Search By Name", true, 35);
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && title.near(img, ax + 10, (480 - 148) / 2 + 148 - 27, 1);
  })) << unit.out();

  // The editor on the name's first character, then "W" and "P".
  const NavWinText editorTitle = NavWinText::of("Name", true, 0, myriad_pro_bold_size19_font_def_ptr);
  const NavWinText pressToSave = NavWinText::of("Press", true, 35);
  auto editor_with = [&](const char* letter) {
    const NavWinText cursor = NavWinText::of(letter, false, 32);
    return wait.until([&](const std::string&, const test_support::DecodedPng& img) {
      return img.width == 800 && editorTitle.near(img, 400, 240, 240) && pressToSave.near(img, 400, 240, 240) &&
             (letter[0] == 0 || cursor.near(img, 400, 240, 240));
    });
  };
  press("right", 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(editor_with("")) << unit.out();
  press("up", steps_to('W'));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(editor_with("W")) << unit.out();
  press("right", 1);
  press("up", steps_to('P'));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(editor_with("P")) << unit.out();
  // EXIT closes the editor; DOWN to "Enter" and RIGHT runs the search.
  press("exit", 1);
  press("down", 1);
  press("right", 1);
  if (HasFatalFailure()) return;

  const NavWinText results = NavWinText::of("Search Results", true, 35);
  const NavWinText done = NavWinText::of("Done", false, 35);
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, mgrkeys_texts({"WP001"}), 0) && results.near(img, g.L + 10, 13, 1) &&
           done.near(img, g.L + 10, 363, 1);
  })) << unit.out();

  // The result's menu: "Jump To" opens "Home" with the mark framed.
  press("right", 2);
  if (HasFatalFailure()) return;
  const NavWinText options = NavWinText::of("Options", false, 35);
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, marked, 2) && options.near(img, g.L + 10, 363, 1) &&
           !results.near(img, g.L + 10, 13, 1);
  })) << unit.out();

  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
}  // namespace manager_search_e2e

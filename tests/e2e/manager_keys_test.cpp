// End to end: the navigation manager by keys, on the seeded store of the
// manager window's test ("Home" with "Lakes", two routes, a track and
// twenty waypoints). DOWN seven times scrolls the list by two rows with the
// frame on the last row and the thumb lower; UP past the list's top reaches the high bar, RIGHT
// sorts Z to A; a group's menu opens on RIGHT and "Open" lists it, LEFT comes
// back with it highlighted; MARK makes a waypoint listed and framed, "Created" in
// the item panel; EXIT
// from the low bar closes the manager; reopened, a
// waypoint's "Go To" closes the manager and starts navigation. Each step is
// waited for on the log's key lines and the screen, never for a fixed time.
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

namespace manager_keys_e2e {
namespace {

using namespace nav_manager_env;

// The top row (bottom-up) of the scroll thumb, or -1: the highest pixel of
// the thumb's colours (palette entries 240 to 242) in the track's column.
int mgrkeys_thumb_top(const test_support::DecodedPng& img, const MgrKeysLayout& g) {
  if (img.width != 800) return -1;
  const int x = g.x0 + g.H2 - 5;
  for (int y = 331; y >= 83; --y) {
    const std::uint32_t c = img.at(x, 479 - y);
    for (const U32 entry : {240U, 241U, 242U})
      if (c == test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[entry])) return y;
  }
  return -1;
}

class ManagerKeys : public test_support::TextScreenTest {};

TEST_F(ManagerKeys, BrowsesSortsOpensAGroupAndGoesToAWaypoint) {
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
                      {"TORVEX_WATCH", "CMNU,INIP"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  navwin_start_and_open(wait, pad, unit);
  if (HasFatalFailure()) return;

  // The first page, its first row framed, tells the origin.
  const std::vector<NavWinText> first =
      mgrkeys_texts({"Bay Route", "Cove Route", "Creek Track", "Lakes", "MARINA01", "MARINA02"});
  int origin = -1;
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    for (const int x0 : {0, 160})
      if (mgrkeys_rows(img, MgrKeysLayout::at(x0), first, 0)) origin = x0;
    return origin >= 0;
  })) << unit.out();
  const MgrKeysLayout g = MgrKeysLayout::at(origin);
  int thumbAtTop = -1;
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    thumbAtTop = mgrkeys_thumb_top(img, g);
    return thumbAtTop >= 0;
  })) << unit.out();
  auto press = [&](const char* key, int times) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(wait.press_taken(pad, key)) << key << " " << i << "\n" << unit.out();
  };

  // DOWN x7: five rows down the page, then the list scrolls by two and the
  // thumb moves down its track.
  press("down", 7);
  if (HasFatalFailure()) return;
  const std::vector<NavWinText> scrolled =
      mgrkeys_texts({"Creek Track", "Lakes", "MARINA01", "MARINA02", "MARINA03", "MARINA04"});
  int thumbScrolled = -1;
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    thumbScrolled = mgrkeys_thumb_top(img, g);
    return mgrkeys_rows(img, g, scrolled, 5) && thumbScrolled >= 0 && thumbScrolled < thumbAtTop;
  })) << "thumb top " << thumbAtTop << " then " << thumbScrolled << "\n" << unit.out();

  // UP x9: back up the page, the list back to its top, the low bar, the high
  // bar; RIGHT sorts Z to A.
  press("up", 9);
  press("right", 1);
  if (HasFatalFailure()) return;
  const NavWinText label = NavWinText::of("Z to A", true, 35);
  const std::vector<NavWinText> zToA =
      mgrkeys_texts({"MARINA16", "MARINA15", "MARINA14", "MARINA13", "MARINA12", "MARINA11"});
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, zToA, -1) && label.near(img, g.L + (g.H2 - label.width) / 2, 393, 1);
  })) << unit.out();

  // LEFT back to A to Z; DOWN to the low bar and into the list, DOWN x3 to
  // "Lakes"; RIGHT opens its menu by the row, "Open" highlighted.
  press("left", 1);
  press("down", 5);
  press("right", 1);
  if (HasFatalFailure()) return;
  const NavWinText open = NavWinText::of("Open", false, 35);
  const int menuX = g.L + g.w - 3, menuY = 42 + 289 - 41 * 3;
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && open.near(img, menuX + 10, menuY - 39 + 12, 1);
  })) << unit.out();

  // RIGHT on "Open" lists "Lakes"; LEFT returns to "Home" with "Lakes" framed.
  press("right", 1);
  if (HasFatalFailure()) return;
  const std::vector<NavWinText> lakes = mgrkeys_texts({"LAKE01", "LAKE02", "LAKE03", "LAKE04"});
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, lakes, 0);
  })) << unit.out();
  press("left", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, first, 3);
  })) << unit.out();

  // MARK (taken on its press while the manager is open) makes a waypoint at
  // the boat, "WP001": listed last, on the fourth page, framed.
  const size_t marking = unit.out().size();
  press("mark", 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait.until([marking](const std::string& out, const test_support::DecodedPng&) {
    return out.find("nav group: mark from the manager", marking) != std::string::npos;
  })) << unit.out();
  // The item panel beside it tells of the new waypoint: "Created" with its
  // time, and its name at the panel's right edge.
  const std::vector<NavWinText> marked = mgrkeys_texts({"MARINA15", "MARINA16", "WP001"});
  const NavWinText created = NavWinText::of("Created: ", false, 35);
  const NavWinText name = NavWinText::of("WP001", false, 241);
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, marked, 2) && created.near(img, g.x0 + g.H2 + 16, 82, 1) &&
           name.near(img, g.x0 + g.W - 15 - name.width, 244, 1);
  })) << unit.out();
  // The navigation task's note of the new mark takes the keys: EXIT
  // acknowledges it.
  ASSERT_TRUE(wait.until([marking](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_ALARM claims", marking) != std::string::npos;
  })) << unit.out();
  const size_t acknowledging = unit.out().size();
  press("exit", 1);
  if (HasFatalFailure()) return;
  ASSERT_NE(unit.out().find("keyboard: exit pressed, to M_ALARM", acknowledging), std::string::npos) << unit.out();

  // EXIT moves to the low bar and EXIT there closes the manager.
  press("exit", 1);
  const size_t closing = unit.out().size();
  press("exit", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait.until([closing](const std::string& out, const test_support::DecodedPng&) {
    return out.find("watch CMNU = 0", closing) != std::string::npos;
  })) << unit.out();

  // Opened again on "Home": DOWN x4 to "MARINA01", its menu, DOWN x6 to
  // "Go To", RIGHT: the manager closes and navigation starts.
  navwin_open(wait, pad, unit);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, first, 0);
  })) << unit.out();
  press("down", 4);
  press("right", 1);
  press("down", 6);
  const size_t before = unit.out().size();
  press("right", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait.until([before](const std::string& out, const test_support::DecodedPng&) {
    return out.find("watch CMNU = 0", before) != std::string::npos && navwin_watched(out, "INIP") > 0;
  })) << unit.out();

  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
}  // namespace manager_keys_e2e

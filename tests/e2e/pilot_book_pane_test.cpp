// End to end: a fresh root in simulation with a card holding a pilot book
// (written by the chart tools) in slot 1. The user turns the chart-and-pilot-
// book view on in the main menu's "Views" tab ("Chart/Pilot Book View") and
// steps to it with VIEW: the chart stays in the left pane and the right pane
// shows the index page with its "Pilot Book" title and the button bar whose
// three buttons are all unavailable on the top index. RIGHT moves the
// selection over the visible links (the highlight goes down a line), GO-TO
// follows the link to page 2 (previous, home and next available), DOWN
// scrolls it by 19 rows, RIGHT selects the previous-page button and GO-TO
// loads page 1 (no previous page), RIGHT then selects HOME, skipping the
// unavailable previous button, and GO-TO brings the index back as it was
// first shown. Each step is a key pressed once the unit has shown the last
// one, and each is proved by the log line of the page loaded and by pixels
// of the screen PNG. Every wait polls against a generous deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "runtime/h_database.h"
#include "support/frame_texts.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/solid_pixels.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/text_count.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using test_support::DecodedPng;
using torvex_test::TorvexProcess;

namespace {

// The right pane of the split view at its default 50 %, on the screen (rows
// from the top): its title above row 44, the page between the lines at rows
// 44 and 441, the button bar below, in thirds.
constexpr int kPaneLeft = 403;
constexpr int kPaneRight = 799;
constexpr int kTitleLine = 44;
constexpr int kPageTop = 50;
constexpr int kPageBottom = 436;
constexpr int kBarTop = 443;
// Page text and links lie right of the active-pane mark at the pane's top left
// and left of the scroll bar.
constexpr int kTextLeft = 450;
constexpr int kTextRight = 780;
constexpr int kScrollLeft = 790;

const std::uint32_t kPageBackground = test_support::rgb565_to_rgb888(0x3A08);

// An icon's pixels that do not depend on what lies beneath it.
test_support::SolidPixels solid_icon(const ICON* icon) {
  return test_support::SolidPixels::of([icon](BITMAP* b, const POINT& at) { G_ICON_vPut(b, icon, &at); },
                                       static_cast<int>(G_ICON_u32GetWidth(icon)),
                                       static_cast<int>(G_ICON_u32GetHeight(icon)));
}

// The three forms of the three buttons.
struct ButtonIcons {
  test_support::SolidPixels form[3][3];  // [previous, home, next][plain, sel, unavail]
};
enum Button { kPrevious, kHome, kNext };
enum Form { kPlain, kSel, kUnavail };

// Whether the button bar shows each button in its form: every icon in its
// third of the pane, centred on the bar (row 19 from the bottom).
bool buttons_are(const ButtonIcons& icons, const DecodedPng& img, Form previous, Form home, Form next) {
  const int third = (kPaneRight + 1 - kPaneLeft) / 3;
  const Form want[3] = {previous, home, next};
  for (int b = 0; b < 3; ++b) {
    const int x0 = kPaneLeft + b * third;
    if (!icons.form[b][want[b]].found_in(img, x0, x0 + third - 28, 0, 20)) return false;
  }
  return true;
}

// The share of the page background in the right pane's page area.
double page_share(const DecodedPng& img) {
  const int n = test_support::count_pixels(img, kTextLeft, kPageTop + 10, kTextRight, kPageBottom - 10,
                      [](std::uint32_t c) { return c == kPageBackground; });
  return static_cast<double>(n) / ((kTextRight - kTextLeft + 1) * (kPageBottom - 10 - kPageTop - 10 + 1));
}

// The rows of the page area that hold a highlighted link: a run of 40 pixels
// or more of one colour other than the page's background (the highlight's
// fill; glyphs never make such runs).
std::vector<int> highlight_rows(const DecodedPng& img) {
  std::vector<int> rows;
  for (int y = kPageTop; y <= kPageBottom; ++y) {
    int run = 0, best = 0;
    for (int x = kPaneLeft + 1; x < kScrollLeft; ++x) {
      const std::uint32_t c = img.at(x, y);
      run = c != kPageBackground && c == img.at(x - 1, y) ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= 40) rows.push_back(y);
  }
  return rows;
}

double mean(const std::vector<int>& v) {
  double s = 0;
  for (int x : v) s += x;
  return v.empty() ? -1 : s / static_cast<double>(v.size());
}

// The topmost row of the scroll bar's thumb (its light top edge), -1 without.
int thumb_top(const DecodedPng& img) {
  const std::uint32_t light = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[240]);
  for (int y = kTitleLine + 2; y < kBarTop; ++y) {
    if (test_support::count_pixels(img, kScrollLeft, y, kPaneRight, y, light) >= 5) return y;
  }
  return -1;
}

// The share of the text area whose pixels equal those `shift` rows further
// down in `before`: 1 when the page moved up by `shift` rows.
double moved_up_by(const DecodedPng& before, const DecodedPng& after, int shift) {
  int same = 0, all = 0;
  for (int y = kPageTop + 10; y + shift <= kPageBottom - 10; ++y) {
    for (int x = kTextLeft; x <= kTextRight; ++x) {
      same += after.at(x, y) == before.at(x, y + shift) ? 1 : 0;
      ++all;
    }
  }
  return all == 0 ? 0 : static_cast<double>(same) / all;
}

// How many pixels of the text area differ between two screens.
int differing(const DecodedPng& a, const DecodedPng& b) {
  int n = 0;
  for (int y = kPageTop; y <= kPageBottom; ++y) {
    for (int x = kTextLeft; x <= kTextRight; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
  }
  return n;
}

// The value of the last "watch ITEM = v" line, or -1.
long long watched(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + key.size());
}

// The lines the log says the main menu's tab `name` lists, at its last listing.
std::vector<std::string> tab_lines(const std::string& out, const std::string& name) {
  return test_support::main_menu_tab_lines(out, name);
}

class PilotBookPane : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
    COLOR_vResetForTests();
    const ICON* table[3][3] = {
        {&previous_arrow_icon, &previous_arrow_sel_icon, &previous_arrow_unavail_icon},
        {&Home_icon, &Home_sel_icon, &Home_unavail_icon},
        {&next_arrow_icon, &next_arrow_sel_icon, &next_arrow_unavail_icon},
    };
    for (int b = 0; b < 3; ++b) {
      for (int f = 0; f < 3; ++f) icons_.form[b][f] = solid_icon(table[b][f]);
    }
  }
  void TearDown() override {
    COLOR_vResetForTests();
    test_support::end_virtual_clock();
  }
  ButtonIcons icons_;
};

TEST_F(PilotBookPane, ShownByTheViewsTabAndVIEWItsKeysMoveTheSelectionAndFollowLinksAndButtons) {
  // The icons differ from each other, so that finding one proves its form.
  for (int b = 0; b < 3; ++b) {
    for (int f = 0; f < 3; ++f) ASSERT_GT(icons_.form[b][f].px.size(), 100u) << b << " " << f;
  }

  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string card = root.path() + "/cards/sd1";
  const std::string tool = std::string(test_support::source_dir()) + "/tools/charts/make_pilot_book.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + tool + "' '" + card + "' --pages 3").c_str()), 0);
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // The splash stays long enough for its MENU: the start-up options, down to
  // "Simulator", right chooses it. quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_SPLASH_MS", "12000"},
                      {"TORVEX_WATCH", "IPPB,SVCH,CVEW,CMNU"}});
  torvex_test::UnitWait wait(unit, png);
  const auto limit = 120s;
  // A key is taken when its owner has handled it (the key click is no sign:
  // none sounds over the start burst).
  torvex_test::UnitWait handled(unit, "");
  const auto taken = [&](const char* key) { return handled.press_taken(pad, key, limit); };
  ASSERT_TRUE(wait.until([](const std::string& out, const DecodedPng& s) {
    return out.find("keyboard: M_STARTUP claims") != std::string::npos && s.width == 800;
  }, limit)) << unit.out();
  for (const char* key : {"menu", "down"}) {
    ASSERT_TRUE(taken(key)) << key << unit.out();
  }
  ASSERT_TRUE(taken("right")) << "right" << unit.out();
  ASSERT_TRUE(wait.output("system started (state 4)", limit)) << unit.out();
  // The card's index found and loaded, the view registered, and the
  // simulated receiver's navigation set up (it claims keys of its own).
  ASSERT_TRUE(wait.output("watch IPPB = 1", limit)) << unit.out();
  ASSERT_TRUE(wait.output("pilot book page /mnt/mmc1/vendor/charts/pb/index.pbp loaded", limit)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver", limit)) << unit.out();

  // MENU: the view's X-Press menu, and MENU again the main menu (a view whose
  // X-Press menu has no lines yet opens the main menu at once); RIGHT on the
  // tab row until the "Views" tab is shown.
  constexpr long long kMainMenu = 3;
  ASSERT_TRUE(taken("menu")) << "menu" << unit.out();
  ASSERT_TRUE(wait.until([](const std::string& out, const DecodedPng&) { return watched(out, "CMNU") > 0; }, limit))
      << unit.out();
  if (watched(unit.out(), "CMNU") != kMainMenu) {
    ASSERT_TRUE(taken("menu")) << "menu" << unit.out();
  }
  ASSERT_TRUE(wait.until([](const std::string& out, const DecodedPng&) {
    return watched(out, "CMNU") == kMainMenu && out.find("main menu: tab \"") != std::string::npos;
  }, limit)) << unit.out();
  for (int i = 0; i < 6 && unit.out().find("main menu: tab \"Views\" lists") == std::string::npos; ++i) {
    const int tabs = test_support::occurrences(unit.out(), "main menu: tab \"");
    ASSERT_TRUE(taken("right")) << "right" << unit.out();
    ASSERT_TRUE(wait.until([tabs](const std::string& out, const DecodedPng&) {
      return test_support::occurrences(out, "main menu: tab \"") > tabs;
    }, limit)) << unit.out();
  }
  const std::vector<std::string> views = tab_lines(unit.out(), "Views");
  const auto line = std::find(views.begin(), views.end(), "Chart/Pilot Book View");
  ASSERT_NE(line, views.end()) << unit.out();
  // DOWN from the tab row to that line, RIGHT turns the view on.
  for (auto i = views.begin(); i <= line; ++i) {
    ASSERT_TRUE(taken("down")) << unit.out();
  }
  ASSERT_TRUE(taken("right")) << "right" << unit.out();
  ASSERT_TRUE(wait.output("watch SVCH = 1", limit)) << unit.out();
  // EXIT twice: from the line to the tab row, and out of the menus (the
  // menu task takes the keys in order). Then VIEW, one view at a time, until
  // the view is shown.
  ASSERT_TRUE(taken("exit")) << "exit" << unit.out();
  ASSERT_TRUE(taken("exit")) << "exit" << unit.out();
  ASSERT_TRUE(wait.until([](const std::string& out, const DecodedPng&) { return watched(out, "CMNU") == 0; }, limit))
      << unit.out();
  for (int i = 0; i < 16 && watched(unit.out(), "CVEW") != 50; ++i) {
    const int views_seen = test_support::occurrences(unit.out(), "watch CVEW = ");
    ASSERT_TRUE(taken("view")) << "view" << unit.out();
    ASSERT_TRUE(wait.until([views_seen](const std::string& out, const DecodedPng&) {
      return test_support::occurrences(out, "watch CVEW = ") > views_seen;
    }, limit)) << unit.out();
  }
  ASSERT_EQ(watched(unit.out(), "CVEW"), 50) << unit.out();
  ASSERT_TRUE(wait.output("keyboard: M_HTML claims cursor", limit)) << unit.out();

  // The index in the right pane: its title, the page, and the three buttons
  // unavailable; the chart (no page) in the left pane.
  const std::uint32_t title = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[35]);
  const auto index_shown = [&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && page_share(s) > 0.8 && buttons_are(icons_, s, kUnavail, kUnavail, kUnavail);
  };
  ASSERT_TRUE(wait.until(index_shown, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_index.png");
  const DecodedPng index = wait.screen();
  EXPECT_GT(test_support::count_pixels(index, kPaneLeft, 0, kPaneRight, kPageTop - 8, title), 100)
      << "the title \"Pilot Book\"";
  EXPECT_GT(test_support::count_pixels(index, kTextLeft, kPageTop, kTextRight, kPageBottom,
                  [](std::uint32_t c) { return c != kPageBackground; }), 500)
      << "the page's text";
  // The chart pane holds no page: at most the scale bar's label box, which
  // shares the page's colour (a page drawn there covered some 150,000 pixels).
  EXPECT_LT(test_support::count_pixels(index, 0, kPageTop, 390, kPageBottom, [](std::uint32_t c) { return c == kPageBackground; }), 2000)
      << "the chart pane holds no page";
  EXPECT_TRUE(highlight_rows(index).empty());
  // The page was loaded once: the pane is not reloaded at every refresh.
  EXPECT_EQ(test_support::occurrences(unit.out(), "pbp loaded"), 1) << unit.out();

  // RIGHT: the first link ("Harbour 1") highlighted; RIGHT again: the next
  // one, a line lower.
  ASSERT_TRUE(taken("right")) << "right" << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && !highlight_rows(s).empty();
  }, limit)) << unit.out();
  const std::vector<int> first = highlight_rows(wait.screen());
  test_support::keep_screen(png, "pilot_book_first_link.png");
  ASSERT_TRUE(taken("right")) << "right" << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const DecodedPng& s) {
    const std::vector<int> rows = highlight_rows(s);
    return s.width == 800 && !rows.empty() && mean(rows) > mean(first) + 10 &&
           buttons_are(icons_, s, kUnavail, kUnavail, kUnavail);
  }, limit)) << "the highlight moved down a line from row " << mean(first) << "\n" << unit.out();
  test_support::keep_screen(png, "pilot_book_second_link.png");
  const std::vector<int> second = highlight_rows(wait.screen());
  EXPECT_GT(second.front(), first.back()) << "one link highlighted at a time";

  // GO-TO follows it: page 2, with a page before and after it.
  ASSERT_TRUE(taken("goto")) << "goto" << unit.out();
  ASSERT_TRUE(wait.output("pilot book page /mnt/mmc1/vendor/charts/pb/2.pbp loaded", limit)) << unit.out();
  const auto page_two = [&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && buttons_are(icons_, s, kPlain, kPlain, kPlain) && highlight_rows(s).empty();
  };
  ASSERT_TRUE(wait.until(page_two, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_page_2.png");
  const DecodedPng two = wait.screen();
  EXPECT_GT(differing(index, two), 2000) << "another page";
  const int thumb = thumb_top(two);
  // Page 2 is longer than the pane: a thumb, at the top of its track (its
  // light top edge on bitmap row 430, screen row 49).
  EXPECT_EQ(thumb, 49);

  // DOWN scrolls it by 19 rows: the text moves up, the thumb down.
  ASSERT_TRUE(taken("down")) << "down" << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && thumb_top(s) > thumb && buttons_are(icons_, s, kPlain, kPlain, kPlain);
  }, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_page_2_scrolled.png");
  EXPECT_GT(moved_up_by(two, wait.screen(), 19), 0.97);

  // RIGHT: no link visible, so the previous-page button; GO-TO loads page 1,
  // which has no page before it.
  ASSERT_TRUE(taken("right")) << "right" << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && buttons_are(icons_, s, kSel, kPlain, kPlain);
  }, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_previous_selected.png");
  ASSERT_TRUE(taken("goto")) << "goto" << unit.out();
  ASSERT_TRUE(wait.output("pilot book page /mnt/mmc1/vendor/charts/pb/1.pbp loaded", limit)) << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && buttons_are(icons_, s, kUnavail, kPlain, kPlain);
  }, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_page_1.png");
  // Its heading "Harbour 1" in place of "Harbour 2".
  EXPECT_GT(differing(two, wait.screen()), 20) << "another page";

  // RIGHT passes the unavailable previous button to HOME; GO-TO brings the
  // index back as it was first shown.
  ASSERT_TRUE(taken("right")) << "right" << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const DecodedPng& s) {
    return s.width == 800 && buttons_are(icons_, s, kUnavail, kSel, kPlain);
  }, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_home_selected.png");
  const int loads = test_support::occurrences(unit.out(), "pilot book page /mnt/mmc1/vendor/charts/pb/index.pbp loaded");
  ASSERT_TRUE(taken("goto")) << "goto" << unit.out();
  ASSERT_TRUE(wait.until([loads](const std::string& out, const DecodedPng&) {
    return test_support::occurrences(out, "pilot book page /mnt/mmc1/vendor/charts/pb/index.pbp loaded") > loads;
  }, limit)) << unit.out();
  ASSERT_TRUE(wait.until(index_shown, limit)) << unit.out();
  test_support::keep_screen(png, "pilot_book_index_again.png");
  EXPECT_EQ(differing(index, wait.screen()), 0) << "the index as at first";

  // VIEW on: the next view has no page pane.
  const int views_seen = test_support::occurrences(unit.out(), "watch CVEW = ");
  ASSERT_TRUE(taken("view")) << "view" << unit.out();
  ASSERT_TRUE(wait.until([views_seen](const std::string& out, const DecodedPng&) {
    return test_support::occurrences(out, "watch CVEW = ") > views_seen;
  }, limit)) << unit.out();
  EXPECT_NE(watched(unit.out(), "CVEW"), 50);
  EXPECT_TRUE(wait.until([](const std::string&, const DecodedPng& s) { return s.width == 800 && page_share(s) < 0.05; },
                         limit))
      << "the page left with its view\n" << unit.out();
  EXPECT_EQ(unit.out().find("not loaded"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

}  // namespace

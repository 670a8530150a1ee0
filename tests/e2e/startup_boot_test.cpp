// End to end: a fresh unit boots through its splash, the start-up options
// (MENU), the disclaimer and the first-boot quick set-up; the next boot on
// the same root, its quick set-up done, reaches the views with EXIT and one
// key; with "nodisclaimer" no disclaimer shows. The screens met on the way
// are kept as PNGs in the test's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/text_count.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint32_t entry(unsigned i) { return test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[i]); }

enum class Shown { kOther, kSplash, kOptions, kDisclaimer };

int count_not(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) != rgb ? 1 : 0;
  return n;
}

// What a screen is, from a few pixels (rows from the top): the splash's sea
// below its hint; the options' background with the cursor-key picture and
// the title box; the disclaimer's background with "WARNING" at the top and
// no picture.
Shown classify(const test_support::DecodedPng& img) {
  if (img.width != 800 || img.height != 480) return Shown::kOther;
  if (img.at(5, 474) == test_support::rgb565_to_rgb888(0x110A) && img.at(795, 474) == img.at(5, 474)) {
    return Shown::kSplash;
  }
  const bool key_picture = img.at(213, 416) != img.at(5, 474);
  if (img.at(5, 474) == entry(77) && key_picture && img.at(300, 158) != entry(77)) return Shown::kOptions;
  if (img.at(5, 240) == entry(76) && !key_picture && count_not(img, 300, 50, 500, 85, entry(76)) > 100) {
    return Shown::kDisclaimer;
  }
  return Shown::kOther;
}

// A unit run that keeps every distinct screen it shows (shot_<n>.png in the
// root) while the test waits for each screen or log line before its next
// key, then ends it with the power key held until the unit shuts down.
struct BootRun {
  std::string out;
  int status = -1;
  std::vector<std::string> shots;
};
class KeptRun {
 public:
  KeptRun(const std::string& root, const std::vector<std::string>& args, std::vector<TorvexProcess::EnvChange> env)
      : root_(root), png_(fresh_png(root + "/screen.png")), pad_(root), unit_(root, args, with_png(std::move(env), png_), {},
                                                                    TorvexProcess::Boot::kFresh),
        wait_(unit_, png_) {}
  bool pad_ok() const { return pad_.ok(); }
  const std::string& pad_error() const { return pad_.error(); }
  TorvexProcess& unit() { return unit_; }
  const test_support::DecodedPng& screen() const { return wait_.screen(); }

  // Until the latest screen satisfies `ready` (kept on the way).
  bool screen(const std::function<bool(const test_support::DecodedPng&)>& ready) {
    return wait_.until([&](const std::string&, const test_support::DecodedPng& s) {
      keep();
      return s.width == 800 && ready(s);
    });
  }
  bool output(const std::string& text) {
    return wait_.until([&](const std::string& out, const test_support::DecodedPng&) {
      keep();
      return out.find(text) != std::string::npos;
    });
  }
  bool press(const std::string& key) { return pad_.press(key); }
  // Keeps no further screens: the views that follow change every frame, and
  // each kept shot is decoded again by the checks.
  void stop_keeping() { keeping_ = false; }
  // Holds the power key until the unit shuts down and waits for its end.
  BootRun power_down() {
    const bool down = wait_.hold_until(pad_, "power", "KBDTASK keyboard: shutdown of the system");
    keep();
    r_.status = unit_.wait_exit(30s);
    keep();
    r_.out = unit_.out();
    if (!down) r_.out += "\n(the power key held gave no shutdown)";
    return r_;
  }

 private:
  // The screen file of an earlier run on the same root is gone before this
  // run starts: its last screen must not be kept as this run's first.
  static std::string fresh_png(const std::string& png) {
    std::remove(png.c_str());
    return png;
  }
  static std::vector<TorvexProcess::EnvChange> with_png(std::vector<TorvexProcess::EnvChange> env,
                                                        const std::string& png) {
    env.push_back({"TORVEX_HEADLESS", "1"});
    env.push_back({"TORVEX_SCREEN_PNG", png});
    return env;
  }
  void keep() {
    if (!keeping_) return;
    const std::string now = read_file(png_);
    if (now.size() < 8 || now == last_) return;
    last_ = now;
    const std::string path = root_ + "/shot_" + std::to_string(r_.shots.size()) + ".png";
    std::ofstream(path, std::ios::binary) << now;
    r_.shots.push_back(path);
  }

  std::string root_;
  std::string png_;
  torvex_test::KeyPad pad_;
  TorvexProcess unit_;
  torvex_test::UnitWait wait_;
  std::string last_;
  bool keeping_ = true;
  BootRun r_;
};

// The last shot of that screen (it is complete by then: the splash, for
// one, gets its model banner once the model is known).
bool saw(const BootRun& r, Shown what, test_support::DecodedPng* img) {
  bool found = false;
  test_support::DecodedPng shot;
  for (const std::string& path : r.shots) {
    std::string error;
    if (test_support::decode_png(path, &shot, &error) && classify(shot) == what) {
      *img = shot;
      found = true;
    }
  }
  return found;
}

// Pixels of the dialog panels' grey (0x5ACB) in the middle of the screen:
// the quick set-up's panel over the views (the sonar view has none).
int panel_middle(const test_support::DecodedPng& img) {
  const std::uint32_t grey = test_support::rgb565_to_rgb888(0x5ACB);
  int panel = 0;
  for (int y = 100; y < 380; ++y)
    for (int x = 200; x < 600; ++x) panel += img.at(x, y) == grey ? 1 : 0;
  return panel;
}

TEST(StartupBoot, FreshUnitShowsSplashOptionsDisclaimerAndQuickSetUpThenBootsToTheViews) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // A unit with its serial number programmed (else it would enter burn-in)
  // and nothing else set. MENU on the splash, down to Simulator, right to
  // choose it, a key on the disclaimer; EXIT leaves the quick set-up and the
  // power key, held, powers the unit down (the settings are saved). Each key
  // waits for the screen it belongs to.
  BootRun first;
  {
    KeptRun run(root.path(), {}, {{"TORVEX_NVR_SET", "SENU=12345"}});
    ASSERT_TRUE(run.pad_ok()) << run.pad_error();
    // The splash is complete once its model banner's plate is on it.
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) {
      return classify(s) == Shown::kSplash && s.at(400, 479 - 200) != s.at(5, 479 - 200);
    })) << run.unit().out();
    ASSERT_TRUE(run.press("menu"));
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return classify(s) == Shown::kOptions; }))
        << run.unit().out();
    // Down moves the cursor: the options' picture changes, and it is still the options.
    const test_support::DecodedPng options = run.screen();
    ASSERT_TRUE(run.press("down"));
    ASSERT_TRUE(run.screen([&](const test_support::DecodedPng& s) {
      return classify(s) == Shown::kOptions && s.rgb != options.rgb;
    })) << run.unit().out();
    ASSERT_TRUE(run.press("right"));
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return classify(s) == Shown::kDisclaimer; }))
        << run.unit().out();
    ASSERT_TRUE(run.press("view"));
    ASSERT_TRUE(run.output("system started (state 4)")) << run.unit().out();
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return panel_middle(s) > 2000; }))
        << run.unit().out();
    run.stop_keeping();
    ASSERT_TRUE(run.press("exit"));
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return panel_middle(s) <= 2000; }))
        << run.unit().out();
    first = run.power_down();
  }
  EXPECT_EQ(first.status, 10) << first.out;
  EXPECT_EQ(1, test_support::occurrences(first.out, "system started (state 4)")) << first.out;
  test_support::DecodedPng img;
  ASSERT_TRUE(saw(first, Shown::kSplash, &img)) << first.out;
  // The hint block across the bottom, the banner's plate in the middle.
  EXPECT_NE(img.at(400, 479 - 38), img.at(5, 474));
  EXPECT_NE(img.at(400, 479 - 200), img.at(5, 479 - 200));
  ASSERT_TRUE(saw(first, Shown::kOptions, &img)) << first.out;
  EXPECT_EQ(img.at(100, 240), entry(77)) << "left of the option lines";
  EXPECT_NE(img.at(300, 479 - 193 - 20), entry(77)) << "the option lines";
  ASSERT_TRUE(saw(first, Shown::kDisclaimer, &img)) << first.out;
  EXPECT_EQ(img.at(15, 240), entry(76));
  EXPECT_GT(count_not(img, 20, 120, 780, 360, entry(76)), 2000) << "the two paragraphs";
  // After the disclaimer: the quick set-up over the views.
  bool after_disclaimer = false;
  bool quick = false;
  for (const std::string& path : first.shots) {
    std::string error;
    if (!test_support::decode_png(path, &img, &error)) continue;
    const Shown what = classify(img);
    if (what == Shown::kDisclaimer) after_disclaimer = true;
    if (after_disclaimer && what == Shown::kOther && panel_middle(img) > 2000) {
      quick = true;
      std::ofstream(root.path() + "/quick_setup.png", std::ios::binary) << read_file(path);
      break;
    }
  }
  EXPECT_TRUE(quick) << first.out;

  // The next boot on that root: EXIT leaves the splash, one key the
  // disclaimer, and the views follow without a quick set-up. The 2D sonar
  // view is the saved view: the first run, in the simulator, saved its
  // chart/sonar view, which this run without a transducer does not offer.
  // The views are up once a view's task holds the cursor keys; the
  // quick set-up would have claimed them for its menu before that.
  BootRun second;
  {
    KeptRun run(root.path(), {}, {{"TORVEX_NVR_SET", "SENU=12345,SVEW=21"}});
    ASSERT_TRUE(run.pad_ok()) << run.pad_error();
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return classify(s) == Shown::kSplash; }))
        << run.unit().out();
    ASSERT_TRUE(run.press("exit"));
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return classify(s) == Shown::kDisclaimer; }))
        << run.unit().out();
    ASSERT_TRUE(run.press("view"));
    ASSERT_TRUE(run.output("system started (state 3)")) << run.unit().out();
    ASSERT_TRUE(run.output(" claims cursor (view")) << run.unit().out();
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return classify(s) == Shown::kOther; }))
        << run.unit().out();
    EXPECT_EQ(panel_middle(run.screen()), 0) << "the views: no quick set-up\n" << run.unit().out();
    run.stop_keeping();
    second = run.power_down();
  }
  EXPECT_EQ(second.status, 10) << second.out;
  EXPECT_EQ(1, test_support::occurrences(second.out, "system started (state 3)")) << second.out;
  EXPECT_EQ(0, test_support::occurrences(second.out, "keyboard: M_MENU claims cursor")) << "no quick set-up menu\n" << second.out;
  EXPECT_TRUE(saw(second, Shown::kDisclaimer, &img));

  // With "nodisclaimer": EXIT on the splash starts the system at once.
  BootRun third;
  {
    KeptRun run(root.path(), {"nodisclaimer"}, {{"TORVEX_NVR_SET", "SENU=12345"}});
    ASSERT_TRUE(run.pad_ok()) << run.pad_error();
    ASSERT_TRUE(run.screen([](const test_support::DecodedPng& s) { return classify(s) == Shown::kSplash; }))
        << run.unit().out();
    ASSERT_TRUE(run.press("exit"));
    ASSERT_TRUE(run.output("system started (state 3)")) << run.unit().out();
    ASSERT_TRUE(run.output(" claims cursor (view")) << run.unit().out();
    third = run.power_down();
  }
  EXPECT_EQ(third.status, 10) << third.out;
  EXPECT_EQ(1, test_support::occurrences(third.out, "system started (state 3)")) << third.out;
  EXPECT_FALSE(saw(third, Shown::kDisclaimer, &img)) << third.out;
}

TEST(StartupBoot, TestsBootStraightToTheViewsByDefault) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // Once the last of the later tasks has started, the power key held shuts
  // the unit down.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}});
  torvex_test::UnitWait wait(unit, "");
  EXPECT_TRUE(wait.output("system started (state 3)")) << unit.out();
  ASSERT_TRUE(wait.output("starting task 72 ZENLITHNETWORKTASK")) << unit.out();
  EXPECT_TRUE(wait.hold_until(pad, "power", "KBDTASK keyboard: shutdown of the system")) << unit.out();
  EXPECT_EQ(unit.wait_exit(30s), 10);
  const std::string& out = unit.out();
  EXPECT_EQ(0, test_support::occurrences(out, "STARTUP: start state 2")) << "not burn-in";
  // The core tasks in their order, all before the first of the later tasks,
  // which Main starts only once the start-up task has set up.
  const char* order[] = {"starting task 18 STARTTASK",  "starting task 4 DISPTASK",
                         "starting task 5 VIEWTASK",    "starting task 7 ADCTASK",
                         "starting task 6 VIEWKEYTASK", "starting task 14 NVRTASK",
                         "starting task 8 KBDTASK",     "starting task 15 MENUTASK",
                         "STARTUP: start state 3",      "starting task 27 INLINETESTTASK",
                         "starting task 12 PINGTASK",   "starting task 72 ZENLITHNETWORKTASK"};
  size_t at = 0;
  for (const char* line : order) {
    const size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << out;
    at = found;
  }
}

}  // namespace

// End to end: a fresh unit boots through its splash, the start-up options
// (MENU), the disclaimer and the first-boot quick set-up; the next boot on
// the same root, its quick set-up done, reaches the views with EXIT and one
// key; with "nodisclaimer" no disclaimer shows. The screens met on the way
// are kept as PNGs in the test's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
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

// Runs the unit and keeps every distinct screen it shows (shot_<n>.png in
// the root) until it ends; the shots' paths.
struct BootRun {
  std::string out;
  int status = -1;
  std::vector<std::string> shots;
};
BootRun run_keeping_screens(const std::string& root, const std::vector<std::string>& args,
                            const std::vector<TorvexProcess::EnvChange>& env, TorvexProcess::Boot boot) {
  const std::string png = root + "/screen.png";
  std::vector<TorvexProcess::EnvChange> all = env;
  all.push_back({"TORVEX_HEADLESS", "1"});
  all.push_back({"TORVEX_SCREEN_PNG", png});
  TorvexProcess unit(root, args, all, {}, boot);
  BootRun r;
  std::string last;
  const auto keep = [&] {
    const std::string now = read_file(png);
    if (now.size() < 8 || now == last) return;
    last = now;
    const std::string path = root + "/shot_" + std::to_string(r.shots.size()) + ".png";
    std::ofstream(path, std::ios::binary) << now;
    r.shots.push_back(path);
  };
  const auto end = std::chrono::steady_clock::now() + 90s;
  // Until the process has ended (a zombie, or gone).
  const auto running = [&] {
    const std::string stat = read_file("/proc/" + std::to_string(unit.pid()) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  };
  while (std::chrono::steady_clock::now() < end && running()) {
    keep();
    unit.pump(50);
  }
  keep();
  r.status = unit.wait_exit(30s);
  r.out = unit.out();
  return r;
}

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
  // power key, held, powers the unit down (the settings are saved).
  const std::vector<TorvexProcess::EnvChange> env = {
      {"TORVEX_NVR_SET", "SENU=12345"},
      {"TORVEX_KEYS", "2500 menu 100; 4500 down 100; 5500 right 100; 8000 view 100; 12000 exit 100; 13500 power 4500"}};
  const BootRun first = run_keeping_screens(root.path(), {"quit_sec", "30"}, env, TorvexProcess::Boot::kFresh);
  EXPECT_EQ(first.status, 10) << first.out;
  EXPECT_EQ(1, count(first.out, "system started (state 4)")) << first.out;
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
  const BootRun second = run_keeping_screens(
      root.path(), {"quit_sec", "7"},
      {{"TORVEX_NVR_SET", "SENU=12345,SVEW=21"}, {"TORVEX_KEYS", "2000 exit 100; 3500 view 100"}},
      TorvexProcess::Boot::kFresh);
  EXPECT_EQ(second.status, 4) << second.out;
  EXPECT_EQ(1, count(second.out, "system started (state 3)")) << second.out;
  EXPECT_TRUE(saw(second, Shown::kDisclaimer, &img));
  ASSERT_FALSE(second.shots.empty());
  std::string error;
  ASSERT_TRUE(test_support::decode_png(second.shots.back(), &img, &error)) << error;
  EXPECT_EQ(panel_middle(img), 0) << "the views: no quick set-up";

  // With "nodisclaimer": EXIT on the splash starts the system at once.
  const BootRun third = run_keeping_screens(root.path(), {"nodisclaimer", "quit_sec", "5"},
                                            {{"TORVEX_NVR_SET", "SENU=12345"}, {"TORVEX_KEYS", "2000 exit 100"}},
                                            TorvexProcess::Boot::kFresh);
  EXPECT_EQ(1, count(third.out, "system started (state 3)")) << third.out;
  EXPECT_FALSE(saw(third, Shown::kDisclaimer, &img));
}

TEST(StartupBoot, TestsBootStraightToTheViewsByDefault) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // quit_sec leaves a loaded machine the time to start every later task.
  TorvexProcess unit(root.path(), {"quit_sec", "20"}, {{"TORVEX_HEADLESS", "1"}});
  EXPECT_TRUE(unit.wait_for_output("system started (state 3)", 30s)) << unit.out();
  EXPECT_EQ(unit.wait_exit(30s), 4);
  const std::string& out = unit.out();
  EXPECT_EQ(0, count(out, "STARTUP: start state 2")) << "not burn-in";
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

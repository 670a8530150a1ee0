// End to end: the two scripts a new user meets.
//  - scripts/run.sh on a fresh root programs a serial number once and boots
//    as an owner's unit does: splash, disclaimer, quick set-up and, by keys,
//    the 2D sonar view, with no burn-in; "--factory" boots the burn-in, and
//    no md5sum complaint reaches the terminal.
//  - scripts/screens.sh, run against the test build's torvex, writes every
//    screen of the guide, none of them blank.
// The keys go through the key device, a FIFO in the root, each pressed
// again when the unit shows no sign of having taken it.
#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The key device of a root, made before the unit starts and held open for
// writing for the whole run (the unit's reader ends when its writer goes).
class KeyDevice {
 public:
  explicit KeyDevice(const std::string& root) {
    const std::string dir = root + "/dev/input";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/event6";
    if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~KeyDevice() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // The contact pressed for 150 ms (held long enough for the keyboard
  // task's 25 ms poll, short of any long press), then released.
  void press(std::uint16_t code) {
    write_record(code, 1);
    std::this_thread::sleep_for(150ms);
    write_record(code, 0);
  }

 private:
  void write_record(std::uint16_t code, std::int32_t value) {
    input_event ev{};
    ev.type = EV_KEY;
    ev.code = code;
    ev.value = value;
    ASSERT_EQ(static_cast<ssize_t>(sizeof ev), write(fd_, &ev, sizeof ev));
  }
  int fd_ = -1;
};

constexpr std::uint16_t kExit = KEY_A;
constexpr std::uint16_t kView = KEY_ENTER;

const std::uint32_t kPanel = test_support::rgb565_to_rgb888(0x5ACB);  // the dialogs' and menus' grey

// Waits up to `limit` for `done`, keeping the unit's pipes drained.
bool wait_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    unit.pump(50);
  }
  return true;
}

// Presses `code` until `done` holds: a press the unit missed (a loaded
// machine) is pressed again after 10 s; gives up after `tries` presses.
bool press_until(TorvexProcess& unit, KeyDevice& keys, std::uint16_t code, const std::function<bool()>& done,
                 int tries = 4) {
  for (int i = 0; i < tries; ++i) {
    keys.press(code);
    if (wait_until(unit, done, 10s)) return true;
  }
  return false;
}

bool output_has(const TorvexProcess& unit, const std::string& text, size_t from = 0) {
  return unit.out().find(text, from) != std::string::npos;
}

bool screen(const std::string& png, test_support::DecodedPng* img) {
  std::string error;
  return test_support::decode_png(png, img, &error) && img->width == 800 && img->height == 480;
}

// The view of the last "watch CVEW" line, -1 before the first.
int last_view(const std::string& out) {
  const size_t at = out.rfind("watch CVEW = ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 13);
}

std::string script(const char* name) { return std::string(TORVEX_SOURCE_DIR) + "/scripts/" + name; }

// The basemap charts run.sh installs: an empty folder of the test's, so that
// the script generates no world pyramid into the checkout (minutes of work
// nothing here looks at).
std::string test_charts(const test_support::TempRoot& root) {
  const std::string charts = root.path() + "/charts";
  mkdir(charts.c_str(), 0700);
  return charts;
}

TEST(RunScript, AFreshRootBootsAsAnOwnersUnitToThe2DViewWithoutBurnIn) {
  test_support::TempRoot root{test_support::kFolderOnly};
  KeyDevice keys(root.path());
  ASSERT_TRUE(keys.ok());
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(TorvexProcess::Command{{script("run.sh")}}, root.path(),
                     {{"TORVEX_BIN", TORVEX_EXE},
                      {"TORVEX_CHARTS", test_charts(root)},
                      {"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_WATCH", "CVEW"},
                      {"TORVEX_CWD", "", true},
                      {"TORVEX_NVR_SET", "", true},
                      {"TORVEX_SPLASH_MS", "", true}});
  // The splash: EXIT leaves it for the disclaimer, and EXIT leaves that.
  ASSERT_TRUE(unit.wait_for_output("watch CVEW = 1 (valid)", 60s)) << unit.out() << unit.err();
  ASSERT_TRUE(press_until(unit, keys, kExit, [&] { return output_has(unit, "update CVEW to 4"); }))
      << unit.out();
  ASSERT_TRUE(press_until(unit, keys, kExit, [&] { return output_has(unit, "system started (state 3)"); }))
      << unit.out();
  // The first boot's quick set-up: its panel over the views; EXIT leaves it.
  test_support::DecodedPng img;
  const auto quick_setup = [&] {
    return screen(png, &img) && test_support::count_rgb(img, 200, 100, 599, 379, kPanel) > 2000;
  };
  ASSERT_TRUE(wait_until(unit, quick_setup, 60s)) << unit.out();
  ASSERT_TRUE(press_until(unit, keys, kExit, [&] { return screen(png, &img) && !quick_setup(); })) << unit.out();
  // VIEW steps round the views to the 2D sonar view.
  for (int i = 0; i < 8 && last_view(unit.out()) != 21; ++i) {
    const size_t before = unit.out().size();
    ASSERT_TRUE(press_until(unit, keys, kView, [&] { return output_has(unit, "watch CVEW = ", before); }))
        << unit.out();
  }
  EXPECT_EQ(21, last_view(unit.out())) << unit.out();
  // The picture of the 2D view: no panel left over it.
  ASSERT_TRUE(wait_until(
      unit, [&] { return screen(png, &img) && test_support::count_rgb(img, 0, 0, 799, 479, kPanel) < 500; }, 30s));
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(60s)) << unit.out();
  EXPECT_NE(unit.err().find("serial number programmed"), std::string::npos) << unit.err();
  EXPECT_EQ(unit.err().find("writing the world basemap"), std::string::npos) << unit.err();
  EXPECT_NE(unit.out().find("NVRAM test: SENU set to 1001"), std::string::npos);
  EXPECT_EQ(unit.out().find("STARTUP: start state 2"), std::string::npos) << "burn-in";
  EXPECT_EQ(unit.out().find("Burn-In"), std::string::npos);
  // The recorded scene was installed into this root: the simulator finds it.
  struct stat st {};
  EXPECT_EQ(0, stat((root.path() + "/usr/torvex/SONARSIM/200_83.SON").c_str(), &st));

  // A second run on this root boots as it is: no serial number programmed again.
  TorvexProcess again(TorvexProcess::Command{{script("run.sh"), "quit_sec", "3"}}, root.path(),
                      {{"TORVEX_BIN", TORVEX_EXE},
                      {"TORVEX_CHARTS", test_charts(root)}, {"TORVEX_HEADLESS", "1"}, {"TORVEX_CWD", "", true},
                       {"TORVEX_NVR_SET", "", true}});
  EXPECT_EQ(4, again.wait_exit(60s)) << again.out() << again.err();
  EXPECT_EQ(again.err().find("serial number programmed"), std::string::npos) << again.err();
  EXPECT_EQ(again.out().find("NVRAM test: SENU"), std::string::npos);
}

TEST(RunScript, FactoryBootsTheBurnInWithoutAnMd5sumComplaint) {
  test_support::TempRoot root{test_support::kFolderOnly};
  KeyDevice keys(root.path());
  ASSERT_TRUE(keys.ok());
  TorvexProcess unit(TorvexProcess::Command{{script("run.sh"), "--factory"}}, root.path(),
                     {{"TORVEX_BIN", TORVEX_EXE},
                      {"TORVEX_CHARTS", test_charts(root)},
                      {"TORVEX_HEADLESS", "1"},
                      {"TORVEX_WATCH", "CVEW"},
                      {"TORVEX_CWD", "", true},
                      {"TORVEX_NVR_SET", "", true},
                      {"TORVEX_SPLASH_MS", "", true}});
  ASSERT_TRUE(unit.wait_for_output("STARTUP: start state 2", 60s)) << unit.out() << unit.err();
  // Past the splash (and the disclaimer) the system starts in burn-in, where
  // the chart checksums are checked: a root without their list says so in
  // one line of the unit's.
  ASSERT_TRUE(unit.wait_for_output("watch CVEW = 1 (valid)", 60s)) << unit.out();
  ASSERT_TRUE(press_until(unit, keys, kExit, [&] { return output_has(unit, "system started (state 2)") ||
                                                          output_has(unit, "update CVEW to 4"); }))
      << unit.out();
  if (!output_has(unit, "system started (state 2)")) {
    ASSERT_TRUE(press_until(unit, keys, kExit, [&] { return output_has(unit, "system started (state 2)"); }))
        << unit.out();
  }
  EXPECT_TRUE(unit.wait_for_output("chart checksums: no list", 60s)) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(60s)) << unit.out();
  EXPECT_EQ(unit.err().find("md5sum"), std::string::npos) << unit.err();
  EXPECT_EQ(unit.err().find("serial number programmed"), std::string::npos) << unit.err();
}

// The screens the guide names, by the boot of the script that takes them.
struct Boots {
  const char* only;
  std::vector<std::string> screens;
};

void PrintTo(const Boots& boots, std::ostream* os) { *os << boots.only; }

class GuideScreens : public testing::TestWithParam<Boots> {};

TEST_P(GuideScreens, ScriptWritesEachScreenAndNoneIsBlank) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string folder = root.path() + "/screens";
  // The boots' roots go into the test's folder too (TMPDIR).
  TorvexProcess run(TorvexProcess::Command{{script("screens.sh"), "--torvex", TORVEX_EXE, "--only",
                                            GetParam().only, folder}},
                    root.path(), {{"TMPDIR", root.path()}});
  ASSERT_EQ(0, run.wait_exit(280s)) << run.out() << run.err();
  for (const std::string& name : GetParam().screens) {
    test_support::DecodedPng img;
    ASSERT_TRUE(screen(folder + "/" + name + ".png", &img)) << name << "\n" << run.err();
    // A blank page has one colour; every screen of the unit has text,
    // pictures or a sonar picture.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < img.height; y += 2)
      for (int x = 0; x < img.width; x += 2) colours.insert(img.at(x, y));
    EXPECT_GT(colours.size(), 4u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boots, GuideScreens,
    testing::Values(Boots{"owner",
                          {"splash", "startup-options", "disclaimer", "quick-setup", "sonar-2d", "sonar-cursor",
                           "sonar-zoom", "big-digits", "dual-beam", "xpress-menu", "main-menu", "main-menu-sonar",
                           "power-menu", "view-select", "capture-review"}},
                    Boots{"status,simulator,gps,ice",
                          {"system-status", "accessory-test", "depth-alarm", "man-overboard", "gps-view", "flasher",
                           "flasher-split"}}),
    [](const testing::TestParamInfo<Boots>& info) { return info.index == 0 ? "Owner" : "Others"; });

}  // namespace

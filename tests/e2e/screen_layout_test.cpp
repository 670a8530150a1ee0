// End to end: every view of the unit drawn right, alone and with a menu over
// it. The unit runs with its drawing log (TORVEX_DRAW_LOG) beside the screen
// PNG; keys go in as key events on the keypad's input device (a FIFO at the
// mapped /dev/input/event6), each pressed once the screen shows what the
// key before it did. On each view the layout checker (support/layout_check.h)
// looks at the settled screen, then at the power-key menu over it, then at
// the view's X-Press menu (MENU) over it.
//
// Each boot has the quick set-up done (the power-key menu is there): open
// water with every optional view switched on (the dual beam, the GPS
// diagnostic view fed by a receiver on its pseudo-terminal, System Status,
// the Accessory Test and, with a card in, the capture review), or ice mode;
// VIEW steps from the first view round to it again. A boot checks a few of
// the views it passes, so that each test stays well inside its time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/gpsd_oracle.h"
#include "support/key_pad.h"
#include "support/layout_check.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

// The keypad's keys by their names in the key script.
const std::string kPower = "power", kMenu = "menu", kExit = "exit", kView = "view";

constexpr int kPowerKeyMenuLayer = 343;
constexpr int kSimulationBarLayer = 345;
// The readouts' layers over the views (the man-overboard bar among them).
constexpr int kFirstReadoutLayer = 210, kLastReadoutLayer = 272;

bool has_layer(const test_support::DrawLog& log, const std::function<bool(int)>& which) {
  for (const auto& r : log.records) {
    if (which(r.layer)) return true;
  }
  return false;
}
bool power_menu_on(const test_support::DrawLog& log) {
  return has_layer(log, [](int l) { return l == kPowerKeyMenuLayer; });
}
bool other_menu_on(const test_support::DrawLog& log) {
  return has_layer(log, [](int l) { return test_support::covering_layer(l) && l != kPowerKeyMenuLayer; });
}
bool no_menu(const test_support::DrawLog& log) { return !power_menu_on(log) && !other_menu_on(log); }

// One unit run with its keypad, screen and drawing log.
class Unit {
 public:
  Unit(const std::vector<TorvexProcess::EnvChange>& extra, bool cardIn, const std::vector<std::string>& args = {},
       TorvexProcess::Boot boot = TorvexProcess::Boot::kViews) {
    if (cardIn) fs::create_directories(root_.path() + "/cards/sd0");
    EXPECT_TRUE(keys_.ok()) << keys_.error();
    std::vector<TorvexProcess::EnvChange> env = {{"TORVEX_HEADLESS", "1"},
                                                 {"TORVEX_SCREEN_PNG", png_},
                                                 {"TORVEX_DRAW_LOG", log_},
                                                 {"TORVEX_WATCH", "CVEW,CCST"}};
    env.insert(env.end(), extra.begin(), extra.end());
    unit_ = std::make_unique<TorvexProcess>(root_.path(), args, env, std::string{}, boot);
  }
  TorvexProcess& process() { return *unit_; }
  const std::string& root() const { return root_.path(); }
  // Waits until the unit runs: the system state out of the start-up (1) and
  // the sonar pinging. The views a transducer brings or takes away (the ice
  // views replace the chart and sonar view) change when the ping task has
  // found it, which can be seconds after the start on a loaded machine.
  bool running() {
    const auto until = unit_->now() + 90s;
    const std::string mark = "watch CCST = ";
    while (unit_->now() < until) {
      const std::string& out = unit_->out();
      const size_t at = out.rfind(mark);
      if (at != std::string::npos && out.compare(at + mark.size(), 2, "1 ") != 0 &&
          out.find("T_N_PING_vMain: running, state") != std::string::npos) {
        return true;
      }
      pump();
    }
    return false;
  }

  // Waits for a text in the unit's output.
  bool said(const std::string& text, std::chrono::milliseconds limit) {
    const auto until = unit_->now() + limit;
    while (unit_->out().find(text) == std::string::npos) {
      if (unit_->now() >= until) return false;
      pump();
    }
    return true;
  }

  // Runs between tries of every wait (a receiver's turn, say).
  void on_pump(std::function<void()> f) { extra_pump_ = std::move(f); }
  void pump() {
    if (extra_pump_) extra_pump_();
    unit_->pump(20);
  }

  // A press of 150 ms (its records stamped that far apart), then as long
  // again up, the unit's output read meanwhile.
  void press(const std::string& key) {
    EXPECT_TRUE(keys_.press_serving(key, [this] { pump(); })) << keys_.error();
  }
  // Holds `key` until a screen for which `ready` holds (a long press the
  // unit times itself); false when none came within `limit`.
  bool hold_until(const std::string& key, const std::function<bool(const test_support::DrawLog&)>& ready,
                  std::chrono::milliseconds limit) {
    EXPECT_TRUE(keys_.down(key)) << keys_.error();
    test_support::DecodedPng img;
    test_support::DrawLog log;
    const bool seen = screen(ready, &img, &log, limit);
    EXPECT_TRUE(keys_.up(key)) << keys_.error();
    return seen;
  }

  // The latest screen with its log for which `ready` holds, within `limit`.
  bool screen(const std::function<bool(const test_support::DrawLog&)>& ready, test_support::DecodedPng* img,
              test_support::DrawLog* log, std::chrono::milliseconds limit = 30s) {
    return test_support::grab_logged_screen(
        png_, log_, img, log, limit, [this] { pump(); }, ready, [this] { return unit_->now(); });
  }

  // Presses `code` until a screen for which `ready` holds (again when the
  // first press shows nothing within 15 s: a press the loaded unit missed).
  bool press_until(const std::string& key, const std::function<bool(const test_support::DrawLog&)>& ready) {
    test_support::DecodedPng img;
    test_support::DrawLog log;
    for (int attempt = 0; attempt < 3; ++attempt) {
      press(key);
      if (screen(ready, &img, &log, 15s)) return true;
    }
    return false;
  }

  // A settled screen of `view` with `ready` holding: the one on the screen a
  // second and a half after the first such. False (with what the screen
  // shows then in *why) when the screen has moved on.
  bool settled(int view, const std::function<bool(const test_support::DrawLog&)>& ready, test_support::DecodedPng* img,
               test_support::DrawLog* log, std::string* why = nullptr) {
    auto both = [&](const test_support::DrawLog& l) { return l.view == view && ready(l); };
    if (!screen(both, img, log)) return false;
    const auto until = unit_->now() + 1500ms;
    while (unit_->now() < until) pump();
    if (!screen([](const test_support::DrawLog&) { return true; }, img, log)) return false;
    if (both(*log)) return true;
    if (why != nullptr) *why = "the screen moved on to view " + std::to_string(log->view);
    return false;
  }

  // Keeps a copy of the screen for a person to look at (TORVEX_UI_PNG_DIR).
  void keep(const std::string& name) const {
    const char* dir = std::getenv("TORVEX_UI_PNG_DIR");
    if (dir == nullptr) return;
    std::error_code ec;
    fs::copy_file(png_ + ".grab.png", std::string(dir) + "/layout_" + name + ".png",
                  fs::copy_options::overwrite_existing, ec);
  }

 private:
  test_support::TempRoot root_{test_support::kFolderOnly};
  std::string png_ = root_.path() + "/screen.png";
  std::string log_ = root_.path() + "/draw.log";
  torvex_test::KeyPad keys_{root_.path()};
  std::unique_ptr<TorvexProcess> unit_;
  std::function<void()> extra_pump_;
};

std::string lines(const std::vector<std::string>& faults) {
  std::string out;
  for (size_t i = 0; i < faults.size() && i < 30; ++i) out += "  " + faults[i] + "\n";
  if (faults.size() > 30) out += "  ... " + std::to_string(faults.size() - 30) + " more\n";
  return out;
}

// What the checker found on one screen, by name ("151", "151+power", ...).
using Findings = std::map<std::string, std::vector<std::string>>;

// Checks the view on the screen now, then with the power-key menu, then
// with its X-Press menu, closing each with EXIT; ends on the view alone.
void check_view(Unit& u, int view, Findings* found) {
  test_support::DecodedPng img;
  test_support::DrawLog log;
  const std::string name = std::to_string(view);
  std::string why;
  ASSERT_TRUE(u.settled(view, no_menu, &img, &log, &why)) << "view " << view << " did not settle: " << why << "\n"
                                                          << u.process().out();
  (*found)[name] = test_support::layout_faults(log, img);
  u.keep(name);

  ASSERT_TRUE(u.press_until(kPower, [&](const test_support::DrawLog& l) { return l.view == view && power_menu_on(l); }))
      << "no power-key menu over view " << view << "\n"
      << u.process().out();
  ASSERT_TRUE(u.settled(view, power_menu_on, &img, &log, &why))
      << "the power-key menu over view " << view << " did not settle: " << why << "\n"
      << u.process().out();
  (*found)[name + "+power"] = test_support::layout_faults(log, img);
  u.keep(name + "_power");
  ASSERT_TRUE(u.press_until(kExit, [&](const test_support::DrawLog& l) { return l.view == view && no_menu(l); }))
      << "the power-key menu over view " << view << " did not close";

  // MENU opens the view's X-Press menu where it has one (else the main menu).
  ASSERT_TRUE(u.press_until(kMenu, [&](const test_support::DrawLog& l) { return l.view == view && other_menu_on(l); }))
      << "no menu over view " << view << "\n"
      << u.process().out();
  ASSERT_TRUE(u.settled(view, other_menu_on, &img, &log, &why))
      << "the menu over view " << view << " did not settle: " << why << "\n"
      << u.process().out();
  (*found)[name + "+menu"] = test_support::layout_faults(log, img);
  u.keep(name + "_menu");
  ASSERT_TRUE(u.press_until(kExit, [&](const test_support::DrawLog& l) { return l.view == view && no_menu(l); }))
      << "the menu over view " << view << " did not close";
}

// VIEW from the view on the screen round the views until one comes again;
// those in `checked` are checked on the way. Returns the views in the order
// seen.
std::vector<int> round_the_views(Unit& u, const std::set<int>& checked, Findings* found) {
  std::vector<int> seen;
  if (!u.running()) {
    ADD_FAILURE() << "the unit did not leave its start-up\n" << u.process().out();
    return seen;
  }
  test_support::DecodedPng first;
  test_support::DrawLog now;
  if (!u.screen([](const test_support::DrawLog& l) { return l.view > 9 && no_menu(l); }, &first, &now, 90s)) {
    ADD_FAILURE() << "no view came\n" << u.process().out();
    return seen;
  }
  // The first view that stays on the screen (the start-up passes some).
  int view = now.view;
  for (int i = 0; i < 10; ++i) {
    const auto until = u.process().now() + 2s;
    while (u.process().now() < until) u.pump();
    if (!u.screen([](const test_support::DrawLog& l) { return l.view > 9 && no_menu(l); }, &first, &now)) break;
    if (now.view == view) break;
    view = now.view;
  }
  while (std::find(seen.begin(), seen.end(), view) == seen.end() && seen.size() < 20) {
    seen.push_back(view);
    if (checked.count(view) != 0) check_view(u, view, found);
    if (::testing::Test::HasFatalFailure()) return seen;
    const int was = view;
    test_support::DecodedPng img;
    test_support::DrawLog log;
    if (!u.press_until(kView, [&](const test_support::DrawLog& l) { return l.view != was && no_menu(l); })) {
      ADD_FAILURE() << "VIEW did not leave view " << was << "\n" << u.process().out();
      return seen;
    }
    EXPECT_TRUE(u.screen([&](const test_support::DrawLog& l) { return l.view != was; }, &img, &log));
    view = log.view;
  }
  return seen;
}

// What keeps `found` from being a clean check of `views` (each alone, under
// the power-key menu and under its MENU menu): screens not checked and the
// faults of each screen; empty when all is clean.
std::string unclean(const Findings& found, const std::set<int>& views) {
  std::string why;
  for (int v : views) {
    for (const char* m : {"", "+power", "+menu"}) {
      if (found.count(std::to_string(v) + m) != 1u) why += std::to_string(v) + m + " was not checked\n";
    }
  }
  for (const auto& [name, faults] : found) {
    if (!faults.empty()) why += "screen " + name + ":\n" + lines(faults);
  }
  return why;
}

std::string order_of(const std::vector<int>& seen) {
  std::string order = "views seen:";
  for (int v : seen) order += " " + std::to_string(v);
  return order;
}

// One boot in open water with the optional views on ("SVSS" the dual beam,
// "SVGD" the GPS diagnostic view, "SVST" System Status, "SVAC" the
// Accessory Test; a card in for the capture review), with a receiver on the
// GPS line when `receiver`; the views of `checked` are checked. Each test
// checks a few views: a round of all would outlast a test's time.
void open_water_round(bool withReceiver, const std::set<int>& checked, Findings* found) {
  Unit u({{"TORVEX_NVR_SET", "SQCD=1,SVSS=1,SVGD=1,SVST=1,SVAC=1"}}, true);
  int fd = -1;
  std::unique_ptr<test_support::UbloxPeer> receiver;
  if (withReceiver) {
    const std::vector<std::string> epochs = test_support::generate_track("--epochs 1");
    ASSERT_EQ(epochs.size(), 1u);
    fd = test_support::open_serial_peer(u.root(), 1, 60s, [&u] { u.process().pump(5); });
    ASSERT_GE(fd, 0) << u.process().out() << u.process().err();
    receiver = std::make_unique<test_support::UbloxPeer>(fd, 9600);
    receiver->set_clock([&u] { return u.process().now(); });
    receiver->set_talk(epochs[0]);
    u.on_pump([&] { receiver->poll(true); });
    // The views change as the receiver is taken (the navigation's views
    // come back): the round starts after that.
    ASSERT_TRUE(u.said("navigation set up for the receiver", 90s)) << u.process().out();
  }
  const std::vector<int> seen = round_the_views(u, checked, found);
  std::printf("%s\n", order_of(seen).c_str());
  u.on_pump({});
  if (fd >= 0) ::close(fd);
}

// One boot in ice mode; the views of `checked` are checked.
void ice_round(const std::set<int>& checked, Findings* found) {
  // The unit starts on the ice-mode note (view 3); EXIT puts it away.
  Unit u({{"TORVEX_NVR_SET", "SQCD=1,SICE=1"}}, false);
  test_support::DecodedPng img;
  test_support::DrawLog log;
  ASSERT_TRUE(u.screen([](const test_support::DrawLog& l) { return l.view == 3; }, &img, &log, 60s))
      << u.process().out();
  ASSERT_TRUE(u.press_until(kExit, [](const test_support::DrawLog& l) { return l.view > 9 && no_menu(l); }));
  const std::vector<int> seen = round_the_views(u, checked, found);
  std::printf("%s\n", order_of(seen).c_str());
}

TEST(ScreenLayout, TheTwoDimensionalAndBigDigitsViewsAloneAndUnderTheirMenus) {
  Findings found;
  open_water_round(false, {21, 22}, &found);
  EXPECT_EQ(unclean(found, {21, 22}), "");
}

TEST(ScreenLayout, TheZoomAndDualBeamViewsAloneAndUnderTheirMenus) {
  Findings found;
  open_water_round(false, {32, 33}, &found);
  EXPECT_EQ(unclean(found, {32, 33}), "");
}

TEST(ScreenLayout, SystemStatusTheAccessoryTestAndTheCaptureReviewAloneAndUnderTheirMenus) {
  Findings found;
  open_water_round(false, {151, 153, 155}, &found);
  EXPECT_EQ(unclean(found, {151, 153, 155}), "");
}

TEST(ScreenLayout, TheChartViewsWithAReceiverAloneAndUnderTheirMenus) {
  Findings found;
  open_water_round(true, {40, 44}, &found);
  EXPECT_EQ(unclean(found, {40, 44}), "");
}

TEST(ScreenLayout, TheChartSplitViewsWithAReceiverAloneAndUnderTheirMenus) {
  Findings found;
  open_water_round(true, {46, 47, 52}, &found);
  EXPECT_EQ(unclean(found, {46, 47, 52}), "");
}

TEST(ScreenLayout, TheGpsDiagnosticViewWithAReceiverAloneAndUnderItsMenus) {
  Findings found;
  open_water_round(true, {152}, &found);
  EXPECT_EQ(unclean(found, {152}), "");
}

TEST(ScreenLayout, TheIceFlasherSplitViewsAloneAndUnderTheirMenus) {
  Findings found;
  ice_round({66, 67}, &found);
  EXPECT_EQ(unclean(found, {66, 67}), "");
}

TEST(ScreenLayout, TheIceZoomViewAloneAndUnderItsMenus) {
  Findings found;
  ice_round({70}, &found);
  EXPECT_EQ(unclean(found, {70}), "");
}

// The box of the first fill of a readout layer that holds the text `text`
// of that layer; false when there is none.
bool bar_of(const test_support::DrawLog& log, const std::string& text, test_support::DrawRecord* bar) {
  for (const auto& t : log.records) {
    if (t.kind != test_support::DrawRecord::kText || t.layer < kFirstReadoutLayer || t.layer > kLastReadoutLayer ||
        t.text != text) {
      continue;
    }
    for (const auto& f : log.records) {
      if (f.kind == test_support::DrawRecord::kFill && f.layer == t.layer && f.left <= t.left && f.top <= t.top &&
          f.right >= t.right && f.bottom >= t.bottom) {
        *bar = f;
        return true;
      }
    }
  }
  return false;
}

// The fills of `layer` that meet `box`, one line each.
std::vector<std::string> fills_over(const test_support::DrawLog& log, int layer, const test_support::DrawRecord& box) {
  std::vector<std::string> out;
  for (const auto& f : log.records) {
    if (f.kind != test_support::DrawRecord::kFill || f.layer != layer) continue;
    if (f.right < box.left || f.left > box.right || f.bottom < box.top || f.top > box.bottom) continue;
    out.push_back("a fill of layer " + std::to_string(layer) + " at (" + std::to_string(f.left) + "," +
                  std::to_string(f.top) + ")-(" + std::to_string(f.right) + "," + std::to_string(f.bottom) +
                  ") lies over the man-overboard bar");
  }
  return out;
}

// The full chart view's layer (its map and the navigation overlay on it) and
// the layer of its readouts: the man-overboard bar and the stack of values
// along the left edge.
constexpr int kChartViewLayer = 40, kChartReadoutLayer = 240;

// The faults less the chart's own texts under the readouts or the
// "Simulation" bar. The bars lie over the view's bottom edge, and the chart
// under them is the map: the navigation overlay's labels go wherever their
// objects lie (a target ring's number), and the north-arrow box with its
// orientation label sits 25 pixels above the pane's bottom, as on the unit,
// so the bars hide them as they hide the map. During man overboard the value
// stack gains the distance to go and stands above the bar, so it reaches the
// range-scale label at the left edge's middle and covers it: whether the
// checker finds the label cut by the stack or overlapping its digits
// depends on the values of the moment. Man overboard puts its waypoint
// where the boat is, its label beside it, and the boat's heading line runs
// through that label whenever the boat heads that way: the chart's own
// lines over the chart's own labels are its picture too.
std::vector<std::string> beside_chart_under_bars(std::vector<std::string> faults) {
  const std::string chart = "(layer " + std::to_string(kChartViewLayer) + ") at";
  const std::string own_line = "is crossed by a line of layer " + std::to_string(kChartViewLayer) + " ";
  std::erase_if(faults, [&chart, &own_line](const std::string& f) {
    if (f.find(chart) == std::string::npos) return false;
    if (f.rfind("text ", 0) == 0 && f.find(own_line) != std::string::npos) return true;
    for (int over : {kChartReadoutLayer, kSimulationBarLayer}) {
      if (f.rfind("text ", 0) == 0 &&
          f.find("is cut by a later fill of layer " + std::to_string(over) + " ") != std::string::npos) {
        return true;
      }
      if (f.rfind("texts ", 0) == 0 && f.find("(layer " + std::to_string(over) + ") at") != std::string::npos) {
        return true;
      }
    }
    return false;
  });
  return faults;
}

// The simulator (the start-up options' "Simulator") with its blinking
// "Simulation" bar over the full chart view, then man overboard (GO-TO held)
// with its bar along the bottom edge: the screens with the "Simulation" bar,
// and with the man-overboard bar both with the "Simulation" bar blinked on
// and off. The checker excuses neither bar but for the chart under them: the
// blinking bar hides none of the view's labels and readouts (the clock among
// them), and it stacks above the man-overboard bar, none of its fills over it.
TEST(ScreenLayout, TheManOverboardBarAndTheBlinkingSimulationBarInTheSimulator) {
  Unit u({{"TORVEX_NVR_SET", "SENU=12345,SQCD=0"}}, false, {"nodisclaimer"}, TorvexProcess::Boot::kFresh);
  // MENU on the splash opens the start-up options (view 2); DOWN to
  // "Simulator" (the options' picture changes), RIGHT chooses it, within the
  // five seconds after which the options choose "Normal" by themselves.
  ASSERT_TRUE(u.said("STARTUP: start state", 60s)) << u.process().out();
  test_support::DecodedPng img;
  test_support::DrawLog log;
  constexpr int kStartupOptions = 2;
  const auto options = [](const test_support::DrawLog& l) { return l.view == kStartupOptions; };
  ASSERT_TRUE(u.press_until("menu", options)) << "no start-up options\n" << u.process().out();
  ASSERT_TRUE(u.screen(options, &img, &log));
  const std::uint64_t before = log.checksum;
  u.press("down");
  ASSERT_TRUE(u.screen([&](const test_support::DrawLog& l) { return options(l) && l.checksum != before; }, &img, &log,
                       5s))
      << "DOWN changed nothing on the start-up options\n"
      << u.process().out();
  u.press("right");
  ASSERT_TRUE(u.said("system started (state 4)", 30s)) << u.process().out();
  ASSERT_TRUE(u.running()) << u.process().out();
  // The views change as the simulator's receiver is taken (the chart views
  // come back); then VIEW goes round to the full chart view, the one man
  // overboard opens, so that both bars are checked over the same view.
  ASSERT_TRUE(u.said("navigation set up for the receiver", 60s)) << u.process().out();
  ASSERT_TRUE(u.screen([](const test_support::DrawLog& l) { return l.view > 9 && no_menu(l); }, &img, &log, 60s))
      << u.process().out();
  for (int presses = 0; log.view != kChartViewLayer && presses < 20; ++presses) {
    const int was = log.view;
    ASSERT_TRUE(u.press_until(kView, [was](const test_support::DrawLog& l) { return l.view != was && no_menu(l); }))
        << "VIEW did not leave view " << was << "\n"
        << u.process().out();
    ASSERT_TRUE(u.screen([was](const test_support::DrawLog& l) { return l.view != was; }, &img, &log));
  }
  ASSERT_EQ(log.view, kChartViewLayer) << "VIEW did not reach the chart view\n" << u.process().out();

  Findings found;
  // The bar's layer draws only while the bar shows.
  const auto simulation = [](const test_support::DrawLog& l) {
    return has_layer(l, [](int layer) { return layer == kSimulationBarLayer; });
  };
  ASSERT_TRUE(u.screen([&](const test_support::DrawLog& l) { return l.view > 9 && simulation(l); }, &img, &log, 60s))
      << "no \"Simulation\" bar\n"
      << u.process().out();
  found["simulation"] = beside_chart_under_bars(test_support::layout_faults(log, img));
  u.keep("simulation");

  // The long GO-TO press starts man overboard: its bar comes.
  test_support::DrawRecord bar;
  const auto mob = [&bar](const test_support::DrawLog& l) { return bar_of(l, "MOB at:", &bar); };
  ASSERT_TRUE(u.hold_until("goto", mob, 30s)) << "no man-overboard bar\n" << u.process().out();
  ASSERT_TRUE(u.screen([&](const test_support::DrawLog& l) { return mob(l) && simulation(l); }, &img, &log))
      << "no man-overboard bar with the \"Simulation\" bar\n"
      << u.process().out();
  found["mob+simulation"] = beside_chart_under_bars(test_support::layout_faults(log, img));
  for (const std::string& f : fills_over(log, kSimulationBarLayer, bar)) found["mob+simulation"].push_back(f);
  u.keep("mob_simulation");
  ASSERT_TRUE(u.screen([&](const test_support::DrawLog& l) { return mob(l) && !simulation(l); }, &img, &log))
      << "the \"Simulation\" bar did not blink off over the man-overboard bar\n"
      << u.process().out();
  found["mob"] = beside_chart_under_bars(test_support::layout_faults(log, img));
  u.keep("mob");
  EXPECT_EQ(unclean(found, {}), "");
}

TEST(ScreenLayout, TheIceFlasherViewAloneAndUnderItsMenus) {
  Findings found;
  ice_round({68}, &found);
  EXPECT_EQ(unclean(found, {68}), "");
}

TEST(ScreenLayout, TheOtherIceViewsAloneAndUnderTheirMenus) {
  Findings found;
  ice_round({69, 71}, &found);
  EXPECT_EQ(unclean(found, {69, 71}), "");
}

}  // namespace

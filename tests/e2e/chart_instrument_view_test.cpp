// End to end: the chart instrument view and the destination's name. The
// unit started in its simulator marks "WP001" in the chart view and some
// 90 s later goes to it from the chart view's hot menu (EXIT closes the
// menu): with the readout column on ("SDBO" 2) the data boxes' destination
// tab names it ("WP001", drawn by the chart view's data-box layer, besides
// the overlay's own label). With the chart instrument view
// switched on ("SVIC"), VIEW reaches view 41, whose data-box layer frames the
// chart with the compass strip (degrees every 30, the points of the compass)
// along the top.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/frame_texts.h"
#include "support/key_pad.h"
#include "support/layout_check.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The data-box layers of the chart view (40) and of the chart instrument
// view (41).
constexpr int kChartDataBoxes = 240;
constexpr int kChartInstrumentDataBoxes = 252;

// A compass-strip label: three digits, a multiple of 30.
bool degrees_label(const std::string& s) {
  if (s.size() != 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::atoi(s.c_str()) % 30 == 0;
}

TEST(ChartInstrumentView, TheDestinationTabNamesTheWaypointAndView41DrawsTheCompassStrip) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  const std::string drawLog = root.path() + "/draw.log";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_DRAW_LOG", drawLog},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32,SNCS=13,SCOR=0,SVOS=0,SWDI=0,SVIC=1,SDBO=2"},
                      {"TORVEX_WATCH", "CLWC,INIP,CMNU"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 40")) << unit.out();

  // MARK, ninety seconds of the boat's travel (about as long to come back,
  // while the checks below need navigation), then "Go To" WP001 from the
  // hot menu.
  ASSERT_TRUE(wait.press_handled(pad, "mark", "M_NAV")) << unit.out();
  ASSERT_TRUE(wait.output("watch CLWC = ")) << unit.out();
  const auto marked = unit.now();
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng&) {
    return unit.now() - marked >= 90s;
  }, 180s)) << unit.out();
  for (const char* key : {"menu", "down", "down", "right", "down", "down", "right"}) {
    ASSERT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(unit.wait_for_output("watch INIP = 1 (valid)", 60s)) << unit.out();
  const auto menu_open = [](const std::string& out) {
    const size_t at = out.rfind("watch CMNU = ");
    return at != std::string::npos && out.compare(at, 22, "watch CMNU = 0 (valid)") != 0;
  };
  for (int i = 0; i < 4 && menu_open(unit.out()); ++i) {
    ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
  }
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) { return !menu_open(out); }))
      << unit.out();

  // The destination tab of the chart view's data boxes.
  test_support::DecodedPng img;
  test_support::DrawLog log;
  const bool named = test_support::grab_logged_screen(
      png, drawLog, &img, &log, 60s, [&] { unit.pump(20); }, [&log](const test_support::DrawLog& l) {
        log = l;
        return l.view == 40 && test_support::text_record(l, "WP001", [](const test_support::DrawRecord& r) {
                 return r.layer == kChartDataBoxes;
               }) != nullptr;
      },
      [&unit] { return unit.now(); });
  test_support::keep_screen(png, "chart_destination_tab.png");
  ASSERT_TRUE(named) << test_support::all_texts(log) << unit.out();

  // VIEW on to the chart instrument view; its compass strip along the top.
  for (int press = 0; press < 12 && unit.out().find("update CVEW to 41") == std::string::npos; ++press) {
    ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  }
  ASSERT_NE(unit.out().find("update CVEW to 41"), std::string::npos) << unit.out();
  const auto on_strip = [](const test_support::DrawRecord& r) {
    return r.layer == kChartInstrumentDataBoxes && r.bottom < 84;
  };
  const bool strip = test_support::grab_logged_screen(
      png, drawLog, &img, &log, 60s, [&] { unit.pump(20); }, [&](const test_support::DrawLog& l) {
        log = l;
        int labels = 0;
        for (const auto& r : l.records)
          if (r.kind == test_support::DrawRecord::kText && on_strip(r) && degrees_label(test_support::trimmed(r.text)))
            ++labels;
        return l.view == 41 && labels >= 2;
      },
      [&unit] { return unit.now(); });
  test_support::keep_screen(png, "chart_instrument_view.png");
  EXPECT_TRUE(strip) << test_support::all_texts(log) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace

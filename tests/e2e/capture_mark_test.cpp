// End to end: MARK while the capture review records. The unit started in its
// simulator (a position to mark at), with "Screen Snapshot Waypoint" on
// ("SCSC" 2: the capture review takes MARK), steps to view 155 and starts a
// recording from the view's X-Press menu (its start waypoint is named after
// the recording). MARK during the recording, away from that waypoint, is the
// navigation task's mark: a waypoint of the next automatic name, its banner
// ("Waypoint WP002 Created") over the capture review.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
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

TEST(CaptureMark, MarkWhileRecordingMakesTheNextWaypoint) {
  test_support::TempRoot root{test_support::kFolderOnly};
  std::filesystem::create_directories(root.path() + "/cards/sd0");
  const std::string png = root.path() + "/screen.png";
  const std::string drawLog = root.path() + "/draw.log";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_DRAW_LOG", drawLog},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SCSC=2"},
                      {"TORVEX_WATCH", "CSRE"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();

  // VIEW to the capture review, whose cursor keys are then the newest claim.
  for (int press = 0; press < 24 && unit.out().find("update CVEW to 155") == std::string::npos; ++press) {
    ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  }
  ASSERT_TRUE(wait.output("update CVEW to 155")) << unit.out();
  const size_t shown = unit.out().find("update CVEW to 155");
  ASSERT_TRUE(wait.until([shown](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_VIEW claims cursor", shown) != std::string::npos;
  })) << unit.out();

  // "Start Recording", the X-Press menu's first line; its start mark's note
  // takes the keys, EXIT acknowledges it.
  size_t from = unit.out().size();
  ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
  ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_MENU claims", from) != std::string::npos;
  })) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "right", "M_MENU")) << unit.out();
  ASSERT_TRUE(wait.output("watch CSRE = 1 (valid)")) << unit.out();
  ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_ALARM claims", from) != std::string::npos;
  })) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();

  // Twenty seconds of the boat's travel (a mark at the start waypoint's
  // place would find it there), then MARK while recording: the next
  // waypoint and its banner over view 155.
  const auto started = unit.now();
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng&) {
    return unit.now() - started >= 20s;
  }, 60s)) << unit.out();
  from = unit.out().size();
  ASSERT_TRUE(wait.press_taken(pad, "mark")) << unit.out();
  test_support::DecodedPng img;
  test_support::DrawLog log;
  std::set<std::string> seen;  // every text of the frames read, for a failure's message
  const bool banner = test_support::grab_logged_screen(
      png, drawLog, &img, &log, 90s, [&] { unit.pump(20); }, [&seen](const test_support::DrawLog& l) {
        for (const auto& r : l.records)
          if (r.kind == test_support::DrawRecord::kText) seen.insert(std::to_string(l.view) + ":" + r.text);
        if (l.view != 155) return false;
        for (const auto& r : l.records)
          if (r.kind == test_support::DrawRecord::kText && r.text.rfind("Waypoint WP", 0) == 0 &&
              r.text.size() > 8 && r.text.compare(r.text.size() - 8, 8, " Created") == 0)
            return true;
        return false;
      },
      [&unit] { return unit.now(); });
  test_support::keep_screen(png, "capture_mark_banner.png");
  std::string texts;
  for (const std::string& t : seen) texts += "[" + t + "]";
  EXPECT_TRUE(banner) << texts << "\n" << unit.out();
  EXPECT_EQ(unit.out().find("no navigation task", from), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace

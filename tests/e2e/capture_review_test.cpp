// End to end: the capture review through the running unit with a simulated
// card. View 155 (the saved view), "Start Recording" from its X-Press menu,
// a minute of sonar, "Stop Recording": the list shows the recording; a long
// MARK writes "S00001.PNG" holding the screen shown before the press; DOWN
// and RIGHT play the recording. And the store demo with a card script shows
// its first balloon.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "support/frame_texts.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

// The monotonic seconds of the first log line that contains `text`, or -1.
// The unit's log times are seconds of the monotonic clock, which the test
// reads as well.
double capture_time_of(const std::string& out, const std::string& text) {
  const size_t at = out.find(text);
  if (at == std::string::npos) return -1;
  const size_t begin = out.rfind('\n', at);
  double since_previous = 0, since_start = -1;
  std::istringstream fields(out.substr(begin == std::string::npos ? 0 : begin + 1));
  return fields >> since_previous >> since_start ? since_start : -1;
}
double capture_monotonic_now(const TorvexProcess& unit) {
  return std::chrono::duration<double>(unit.now().time_since_epoch()).count();
}

// From the 2D sonar view, once the sonar's task holds the cursor pad, VIEW
// three times (21, 22, 32) reaches view 155, whose cursor keys are then the
// newest claim (after the sonar view's). Each VIEW once the one before it
// was handled.
void to_capture_view(TorvexProcess& unit, torvex_test::KeyPad& pad, torvex_test::UnitWait& wait) {
  ASSERT_TRUE(wait.output("eCurrentView 21")) << unit.out() << unit.err();
  ASSERT_TRUE(wait.output("keyboard: M_HISTORY claims cursor")) << unit.out();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  }
  ASSERT_TRUE(wait.output("update CVEW to 155")) << unit.out();
  const size_t shown = unit.out().find("update CVEW to 155");
  ASSERT_TRUE(wait.until([shown](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_VIEW claims cursor", shown) != std::string::npos;
  })) << unit.out();
}

// The view's X-Press menu (MENU) and its first line (RIGHT): "Start
// Recording" or "Stop Recording"; the menu closes.
void first_xpress_line(TorvexProcess& unit, torvex_test::KeyPad& pad, torvex_test::UnitWait& wait) {
  const size_t from = unit.out().size();
  ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
  ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_MENU claims", from) != std::string::npos;
  })) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "right", "M_MENU")) << unit.out();
}

// Starts the recording; without a GPS fix its start mark shows "GPS Fix
// required for this operation" in an alarm box, which EXIT acknowledges once
// the alarm task holds the keys.
void start_recording(TorvexProcess& unit, torvex_test::KeyPad& pad, torvex_test::UnitWait& wait) {
  const size_t from = unit.out().size();
  ASSERT_NO_FATAL_FAILURE(first_xpress_line(unit, pad, wait));
  ASSERT_TRUE(wait.output("watch CSRE = 1 (valid)")) << unit.out();
  ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_ALARM claims", from) != std::string::npos;
  })) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
}

TEST(CaptureReviewRun, RecordAMinuteThenScreenshotAndPlayIt) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd0");
  const std::string png = root.path() + "/screen.png";
  // View 155 (the saved view): "Start Recording" from its X-Press menu,
  // some sixty seconds of the unit's time (the monotonic clock of its log),
  // then "Stop Recording", and the menu closes again. A long MARK saves the
  // screen; the list then starts at the new screenshot: DOWN and RIGHT play
  // the recording when it comes next, else show the screenshot, and LEFT,
  // DOWN, RIGHT (speed steps once playing) reach the recording. Each key
  // once the unit has handled the one before it; every wait allows a minute
  // or more (was 30-60 s), as the unit is seconds late on a loaded machine.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_WATCH", "CSRE,CCST"}});
  torvex_test::UnitWait wait(unit, png);
  ASSERT_NO_FATAL_FAILURE(to_capture_view(unit, pad, wait));
  ASSERT_NO_FATAL_FAILURE(start_recording(unit, pad, wait));
  const double started = capture_time_of(unit.out(), "watch CSRE = 1 (valid)");
  ASSERT_GT(started, 0) << unit.out();
  ASSERT_TRUE(wait.until([started, &unit](const std::string&, const test_support::DecodedPng&) {
    return capture_monotonic_now(unit) - started >= 62.0;
  }, 120s)) << unit.out();
  ASSERT_NO_FATAL_FAILURE(first_xpress_line(unit, pad, wait));
  ASSERT_TRUE(wait.output("watch CSRE = 0 (valid)", 120s)) << unit.out();
  // The recording's header is written as it closes.
  const std::string rec = root.path() + "/cards/sd0/RECORD/R00001.DAT";
  for (const auto end = unit.now() + 60s; !fs::exists(rec) && unit.now() < end;)
    unit.pump(100);
  EXPECT_TRUE(fs::exists(rec));
  // The list shows the recording at its top: the recording picture in the
  // top entry, the list's gold frame around it.
  test_support::DecodedPng before;
  EXPECT_TRUE(wait.until([](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && s.at(35, 479 - 324) != s.at(150, 479 - 200);
  })) << unit.out();
  // A long MARK, held until the screenshot's file appears: the screen is
  // taken until then, as the picture just before it is what it must hold.
  const std::string shot = root.path() + "/cards/sd0/SNAPSHOT/S00001.PNG";
  before = wait.screen();
  ASSERT_TRUE(pad.down("mark")) << pad.error();
  const bool saved_file = wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    if (fs::exists(shot)) return true;
    if (s.width == 800) before = s;
    return false;
  }, 180s);
  ASSERT_TRUE(pad.up("mark")) << pad.error();
  ASSERT_TRUE(saved_file) << unit.out();
  test_support::keep_screen(png, "capture_list_recording.png");
  // The file complete: it decodes whole.
  EXPECT_TRUE(wait.until([&shot](const std::string&, const test_support::DecodedPng&) {
    test_support::DecodedPng whole;
    std::string why;
    return test_support::decode_png(shot, &whole, &why) && whole.height == 480;
  })) << unit.out();
  test_support::DecodedPng saved;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(shot, &saved, &error)) << error;
  ASSERT_EQ(800, saved.width);
  ASSERT_EQ(480, saved.height);
  int same = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x)
      same += test_support::rgb888_to_rgb565(saved.at(x, y)) == test_support::rgb888_to_rgb565(before.at(x, y)) ? 1 : 0;
  EXPECT_GT(same, 800 * 480 * 98 / 100) << "the screenshot holds the screen shown before the press";
  // The recording plays (state 11).
  for (const char* key : {"down", "right", "left", "down", "right"}) {
    ASSERT_TRUE(wait.press_taken(pad, key)) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(wait.output("watch CCST = 11 (valid)")) << unit.out();
  EXPECT_TRUE(wait.output("capture review: playing ")) << unit.out();
  if (wait.screen_changes(wait.screen())) test_support::keep_screen(png, "capture_playback_run.png");
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
}

// A power cut while recording: the unit is killed (SIGKILL) 13 s into a
// recording. The header and the indexes were kept current, so at the next
// start the list shows the recording and RIGHT plays it.
TEST(CaptureReviewRun, ARecordingCutBySigkillPlaysAtTheNextStart) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd0");
  const std::string png = root.path() + "/screen.png";
  const std::string dat = root.path() + "/cards/sd0/RECORD/R00001.DAT";
  {
    // As above: VIEW three times to view 155, its X-Press menu's "Start
    // Recording", EXIT for the GPS notice.
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "CSRE"}});
    torvex_test::UnitWait wait(unit, "");
    ASSERT_NO_FATAL_FAILURE(to_capture_view(unit, pad, wait));
    ASSERT_NO_FATAL_FAILURE(start_recording(unit, pad, wait));
    for (const auto end = unit.now() + 13s; unit.now() < end;) unit.pump(100);
    ASSERT_EQ(unit.out().find("watch CSRE = 0", unit.out().find("watch CSRE = 1")), std::string::npos)
        << "the recording ran until the cut\n"
        << unit.out();
    unit.send_signal(SIGKILL);
    EXPECT_EQ(128 + SIGKILL, unit.wait_exit(30s));
  }
  ASSERT_EQ(fs::file_size(dat), 64u) << "the header was kept while recording";
  std::uintmax_t indexed = 0;
  for (const auto& f : fs::directory_iterator(root.path() + "/cards/sd0/RECORD/R00001")) {
    if (f.path().extension() == ".IDX") indexed += f.file_size();
  }
  EXPECT_GT(indexed, 0u) << "the indexes were kept while recording";
  {
    // The next start: VIEW three times to view 155, whose list holds the
    // recording alone; RIGHT plays it.
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {},
                       {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_WATCH", "CCST"}});
    torvex_test::UnitWait wait(unit, png);
    ASSERT_NO_FATAL_FAILURE(to_capture_view(unit, pad, wait));
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.output("capture review: playing ")) << unit.out() << unit.err();
    EXPECT_TRUE(unit.wait_for_output("watch CCST = 11 (valid)", 60s)) << unit.out();
    EXPECT_EQ(unit.out().find("is damaged"), std::string::npos) << unit.out();
    EXPECT_EQ(unit.out().find("cannot be played"), std::string::npos) << unit.out();
    unit.send_signal(SIGTERM);
    EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
  }
}

TEST(CaptureReviewRun, StoreDemoWithACardScriptShowsItsFirstBalloon) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd0");
  {
    std::FILE* f = std::fopen((root.path() + "/cards/sd0/POSDemo.txt").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("// a card's own demo\nCHAPTER MAIN\nBALLOON 200 150 360 2 \"Card Demo\"\nFirst balloon\nENDBALLOON\nWAIT 60\nENDCHAPTER\n",
               f);
    std::fclose(f);
  }
  const std::string png = root.path() + "/screen.png";
  // The point-of-sale state: the store demo runs (the preamble steps views
  // first, 10 s each).
  // No transducer answers (fake_transducer): the point-of-sale state.
  TorvexProcess unit(root.path(), {"fake_transducer"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png},
                                       {"TORVEX_WATCH", "CCST"}});
  ASSERT_TRUE(unit.wait_for_output("watch CCST = 6 (valid)", 60s)) << unit.out() << unit.err();
  // The balloon at the anchor (200, 150), width 360 + 36, height 2 x 34 +
  // 75: inside its black outline a gold band runs along the top and down
  // the left, in a colour the screen just above the balloon does not have.
  // The points keep off x = 400, where split views draw their divider (the
  // view the demo's preamble ends on varies with the start-up).
  const int top = 479 - (150 + 143 - 1);
  const int left = 200;
  test_support::DecodedPng img;
  bool shown = false;
  // Looked at once a second: a decode of the screen costs a busy machine's
  // core a good part of a second, and the unit needs it more.
  for (const auto end = unit.now() + 200s; !shown && unit.now() < end;) {
    unit.pump(1000);
    if (!test_support::grab_screen(png, &img)) continue;
    const std::uint32_t band = img.at(left + 100, top + 3);
    shown = band == img.at(left + 300, top + 3) && band == img.at(left + 3, top + 60) &&
            band == img.at(left + 3, top + 120) && band != img.at(left + 100, top - 2) &&
            band != img.at(left + 100, top + 10);
  }
  test_support::keep_screen(png, "store_demo_balloon.png");
  EXPECT_TRUE(shown) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
}

}  // namespace

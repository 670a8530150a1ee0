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
#include <string>
#include <thread>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

void keep(const std::string& png, const char* name) {
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    std::error_code ec;
    fs::copy_file(png, std::string(dir) + "/" + name, fs::copy_options::overwrite_existing, ec);
  }
}

TEST(CaptureReviewRun, RecordAMinuteThenScreenshotAndPlayIt) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd0");
  const std::string png = root.path() + "/screen.png";
  // From the 2D sonar view VIEW three times reaches view 155. MENU opens its X-Press menu,
  // RIGHT takes its first line ("Start Recording") and the menu closes; the
  // recording marks its start, which without a GPS fix shows "GPS Fix
  // required for this operation": EXIT acknowledges it. A minute later MENU
  // and RIGHT take "Stop Recording", and the menu closes again. A long MARK
  // saves the screen; the list then starts at the new screenshot: DOWN and
  // RIGHT play the recording when it comes next, else show the screenshot,
  // and LEFT, DOWN, RIGHT (speed steps once playing) reach the recording.
  // VIEW three times, once the sonar views are up: 21, 22, 32, then view 155, whose
  // cursor keys are then the newest claim (after the sonar view's).
  const std::string keys =
      "15000 view 100; 16500 view 100; 18000 view 100; "
      "20500 menu 100; 22000 right 100; 25000 exit 100; 84000 menu 100; 85500 right 100; "
      "92500 mark 2500; "
      "102500 down 100; 104000 right 100; 105500 left 100; 107000 down 100; 108500 right 100";
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_KEYS", keys},
                      {"TORVEX_WATCH", "CSRE,CCST"}});
  ASSERT_TRUE(unit.wait_for_output("update CVEW to 32", 60s)) << unit.out() << unit.err();
  for (int i = 0; i < 600 && unit.out().find("update CVEW to 155", unit.out().find("update CVEW to 32")) ==
                                 std::string::npos;
       ++i) {
    unit.pump(100);
  }
  ASSERT_TRUE(unit.wait_for_output("watch CSRE = 1 (valid)", 60s)) << unit.out();
  ASSERT_TRUE(unit.wait_for_output("watch CSRE = 0 (valid)", 120s)) << unit.out();
  // The recording's header is written as it closes.
  const std::string rec = root.path() + "/cards/sd0/RECORD/R00001.DAT";
  for (int i = 0; i < 300 && !fs::exists(rec); ++i) unit.pump(100);
  EXPECT_TRUE(fs::exists(rec));
  // The list shows the recording at its top: the recording picture in the
  // top entry, the list's gold frame around it.
  test_support::DecodedPng before;
  bool listed = false;
  for (const auto end = std::chrono::steady_clock::now() + 60s; !listed && std::chrono::steady_clock::now() < end;) {
    unit.pump(50);
    listed = test_support::grab_screen(png, &before) && before.at(35, 479 - 324) != before.at(150, 479 - 200);
  }
  // Just before the long MARK (at 92.5 s) the picture stays as it is: the
  // screen is taken until the screenshot's file appears (the deadline is a
  // generous bound of the key script's time, never a wait that must be long
  // enough).
  const std::string shot = root.path() + "/cards/sd0/SNAPSHOT/S00001.PNG";
  for (const auto end = std::chrono::steady_clock::now() + 180s; std::chrono::steady_clock::now() < end;) {
    unit.pump(10);
    if (unit.out().find("Successfully saved") != std::string::npos || fs::exists(shot)) break;
    if (test_support::grab_screen(png, &before)) keep(png, "capture_list_recording.png");
  }
  for (int i = 0; i < 300 && !fs::exists(shot); ++i) unit.pump(100);
  ASSERT_TRUE(fs::exists(shot)) << unit.out();
  for (int i = 0; i < 50; ++i) unit.pump(100);  // the file complete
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
  ASSERT_TRUE(unit.wait_for_output("watch CCST = 11 (valid)", 60s)) << unit.out();
  EXPECT_TRUE(unit.wait_for_output("capture review: playing ", 30s)) << unit.out();
  test_support::DecodedPng played;
  for (int i = 0; i < 50; ++i) unit.pump(100);
  if (test_support::grab_screen(png, &played)) keep(png, "capture_playback_run.png");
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
    const std::string keys =
        "15000 view 100; 16500 view 100; 18000 view 100; 20500 menu 100; 22000 right 100; 25000 exit 100";
    TorvexProcess unit(root.path(), {},
                       {{"TORVEX_HEADLESS", "1"}, {"TORVEX_KEYS", keys}, {"TORVEX_WATCH", "CSRE"}});
    ASSERT_TRUE(unit.wait_for_output("watch CSRE = 1 (valid)", 90s)) << unit.out() << unit.err();
    for (const auto end = std::chrono::steady_clock::now() + 13s; std::chrono::steady_clock::now() < end;) unit.pump(100);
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
    const std::string keys = "15000 view 100; 16500 view 100; 18000 view 100; 21000 right 100";
    TorvexProcess unit(root.path(), {},
                       {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_KEYS", keys},
                        {"TORVEX_WATCH", "CCST"}});
    ASSERT_TRUE(unit.wait_for_output("capture review: playing ", 90s)) << unit.out() << unit.err();
    EXPECT_TRUE(unit.wait_for_output("watch CCST = 11 (valid)", 30s)) << unit.out();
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
  for (const auto end = std::chrono::steady_clock::now() + 200s; !shown && std::chrono::steady_clock::now() < end;) {
    unit.pump(1000);
    if (!test_support::grab_screen(png, &img)) continue;
    const std::uint32_t band = img.at(left + 100, top + 3);
    shown = band == img.at(left + 300, top + 3) && band == img.at(left + 3, top + 60) &&
            band == img.at(left + 3, top + 120) && band != img.at(left + 100, top - 2) &&
            band != img.at(left + 100, top + 10);
  }
  keep(png, "store_demo_balloon.png");
  EXPECT_TRUE(shown) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
}

}  // namespace

// End to end: the navigation info boxes in the data-box column. The unit
// runs in its simulator with the readout column on ("SDBO" 2) and the
// second and third slots holding "Time+Date" ("BTIM") and "Position"
// ("BPOS") in decimal degrees; once the simulated receiver is set up, the
// screen shows the simulator's time and date in the second slot and its
// position in the third. The drawing log of the screen PNG names the texts
// and their boxes of ink; the PNG holds their pixels in the text colour.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "graphics/g_color.h"
#include "runtime/types.h"
#include "support/key_pad.h"
#include "support/layout_check.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The readout column's slots: 158 x 94, the top one at y 385, each next one
// 96 lower (y up); as screen rows from the top.
struct SlotRows {
  int top, bottom;
};
SlotRows slot_rows(int slot) {
  const int y = 385 - 96 * slot;
  return {479 - (y + 93), 479 - y};
}

bool in_slot(const test_support::DrawRecord& r, int slot) {
  const SlotRows s = slot_rows(slot);
  return r.left >= 0 && r.right < 158 && r.top >= s.top && r.bottom <= s.bottom;
}

// The slot's text records of a kind, as the screen's log has them.
const test_support::DrawRecord* find_text(const test_support::DrawLog& log, int slot,
                                          bool (*match)(const std::string&)) {
  for (const auto& r : log.records) {
    if (r.kind == test_support::DrawRecord::kText && in_slot(r, slot) && match(r.text)) return &r;
  }
  return nullptr;
}

bool digits_at(const std::string& s, std::initializer_list<size_t> at) {
  for (size_t i : at) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}
bool is_time(const std::string& s) {
  return s.size() == 8 && s[2] == ':' && s[5] == ':' && digits_at(s, {0, 1, 3, 4, 6, 7});
}
bool is_date(const std::string& s) {
  return s.size() == 8 && s[2] == '/' && s[5] == '/' && digits_at(s, {0, 1, 3, 4, 6, 7});
}
bool is_lat(const std::string& s) { return s.rfind("N 25", 0) == 0; }
bool is_lon(const std::string& s) { return s.rfind("W 80", 0) == 0 || s.rfind("W 080", 0) == 0; }

// The times the watch saw, formatted as the box shows them (24 hours, UTC).
std::set<std::string> watched_times(const std::string& out, std::set<std::string>* dates) {
  std::set<std::string> times;
  const std::string key = "watch IDTM = ";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const time_t t = static_cast<time_t>(std::atoll(out.c_str() + at + key.size()));
    struct tm parts {};
    gmtime_r(&t, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    times.insert(text);
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year % 100);
    dates->insert(text);
  }
  return times;
}

// Pixels of a colour in a record's box of ink.
int pixels_of(const test_support::DecodedPng& img, const test_support::DrawRecord& r, std::uint32_t rgb) {
  int n = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int x = r.left; x <= r.right; ++x) n += img.at(x, row) == rgb ? 1 : 0;
  }
  return n;
}

using InfoBoxesScreen = test_support::TextScreenTest;

TEST_F(InfoBoxesScreen, TimeDateAndPositionShowInTheDataBoxColumn) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  const std::string drawLog = root.path() + "/screen.log";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  const auto id = [](const char* s) {
    return std::to_string(static_cast<U32>(MAKE_FOURCHARID(s[0], s[1], s[2], s[3])));
  };
  const std::string settings =
      "SENU=12345,SQCD=0,SDBO=2,SIS2=" + id("BTIM") + ",SIS3=" + id("BPOS") + ",SITF=4,SIDF=0,SLTZ=0,SDST=0,SIPF=5";
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "300"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_DRAW_LOG", drawLog},
                      {"TORVEX_NVR_SET", settings},
                      {"TORVEX_WATCH", "IDTM"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();

  // Slot 1 (the second) shows time over date, slot 2 (the third) latitude
  // over longitude.
  test_support::DecodedPng img;
  test_support::DrawLog log;
  const bool shown = test_support::grab_logged_screen(
      png, drawLog, &img, &log, 90s, [&] { unit.pump(20); },
      [](const test_support::DrawLog& l) {
        return find_text(l, 1, is_time) != nullptr && find_text(l, 1, is_date) != nullptr &&
               find_text(l, 2, is_lat) != nullptr && find_text(l, 2, is_lon) != nullptr;
      },
      [&unit] { return unit.now(); });
  ASSERT_TRUE(shown) << unit.out();
  const auto* time = find_text(log, 1, is_time);
  const auto* date = find_text(log, 1, is_date);
  const auto* lat = find_text(log, 2, is_lat);
  const auto* lon = find_text(log, 2, is_lon);
  // Time above date, latitude above longitude.
  EXPECT_LT(time->bottom, date->top);
  EXPECT_LT(lat->bottom, lon->top);
  // The texts are the simulator's clock as the watch saw it.
  // (the watch line of the frame's time may still be on its way: read on
  // until it is there, or for ten seconds.)
  std::set<std::string> dates;
  std::set<std::string> times = watched_times(unit.out(), &dates);
  const auto until = unit.now() + 10s;
  while (times.count(time->text) == 0 && unit.now() < until) {
    unit.pump(50);
    times = watched_times(unit.out(), &dates);
  }
  EXPECT_EQ(times.count(time->text), 1u) << time->text << "\n" << unit.out();
  EXPECT_EQ(dates.count(date->text), 1u) << date->text << "\n" << unit.out();
  // Each text's ink is on the screen in the text colour.
  const std::uint32_t ink = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[35]);
  for (const auto* r : {time, date, lat, lon}) EXPECT_GT(pixels_of(img, *r, ink), 20) << r->text;
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

}  // namespace

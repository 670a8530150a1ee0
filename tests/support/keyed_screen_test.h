// The fixture of an end-to-end test that drives the unit by its keys and
// reads each frame it shows with the frame's drawing log: the unit, its key
// pad and waits, the last frame read, and the system menus' sideways
// hold-off.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_texts.h"
#include "support/key_pad.h"
#include "support/layout_check.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

namespace test_support {

class KeyedScreenTest : public ::testing::Test {
 protected:
  // Each wait's limit, on the unit's clock (simulated time: TorvexProcess).
  static constexpr std::chrono::milliseconds kLimit{60000};
  // A menu drops LEFT and RIGHT this long after it opened or stepped.
  static constexpr std::chrono::milliseconds kMenuSidewaysHoldOff{501};

  // The frame's screen and drawing log once `ready` accepts them.
  bool frame(const std::function<bool(const DrawLog&, const DecodedPng&)>& ready,
             std::chrono::milliseconds limit = kLimit) {
    return frame_until(png_, drawLog_, &img_, &log_, ready, limit, [this](int ms) { unit_->pump(ms); },
                       [this] { return unit_->now(); });
  }
  // A frame showing every one of `texts`.
  bool frame_with(const std::vector<std::string>& texts, std::chrono::milliseconds limit = kLimit) {
    return frame(
        [&texts](const DrawLog& l, const DecodedPng&) {
          for (const std::string& t : texts) {
            if (text_record(l, t) == nullptr) return false;
          }
          return true;
        },
        limit);
  }

  // Presses `key` and waits until its owner handled it.
  bool press(const char* key) {
    const bool taken = wait_->press_taken(*pad_, key, kLimit);
    if (std::strcmp(key, "up") == 0 || std::strcmp(key, "down") == 0) menuStepped_ = unit_->now();
    return taken;
  }
  // Picks the menu's line `index` (0 the first) once the menu shows: DOWN
  // to it and RIGHT, each sideways press after the menu's hold-off.
  bool pick(int index) {
    for (int i = 0; i < index; ++i) {
      if (!press("down")) return false;
    }
    unit_->sleep_until(menuStepped_ + kMenuSidewaysHoldOff);
    return press("right");
  }
  // Notes that a menu was seen open (its hold-off counts from then on).
  void menu_seen() { menuStepped_ = unit_->now(); }

  // Boots a fresh unit in the test's root and starts it in its simulator,
  // with the settings `nvr` ("SENU=12345,…"; decimal, a western longitude or
  // southern latitude with its '-') and the watched items `watch`; the screen and its drawing
  // log are written in the root. False, with the failure added, when the key
  // pad, the start or a setting failed. quit_sec only ends a unit the test
  // lost.
  bool start_unit(const std::string& nvr, const std::string& watch) {
    png_ = root_.path() + "/screen.png";
    drawLog_ = root_.path() + "/screen.log";
    pad_ = std::make_unique<torvex_test::KeyPad>(root_.path());
    if (!pad_->ok()) {
      ADD_FAILURE() << pad_->error();
      return false;
    }
    const std::vector<torvex_test::TorvexProcess::EnvChange> env = {{"TORVEX_HEADLESS", "1"},
                                                                    {"TORVEX_SCREEN_PNG", png_},
                                                                    {"TORVEX_DRAW_LOG", drawLog_},
                                                                    {"TORVEX_NVR_SET", nvr},
                                                                    {"TORVEX_WATCH", watch}};
    unit_ = std::make_unique<torvex_test::TorvexProcess>(
        root_.path(), std::vector<std::string>{"nodisclaimer", "quit_sec", "400"}, env, std::string{},
        torvex_test::TorvexProcess::Boot::kFresh);
    wait_ = std::make_unique<torvex_test::UnitWait>(*unit_, png_);
    if (!wait_->start_in_simulator(*pad_)) {
      ADD_FAILURE() << "not started in the simulator\n" << unit_->out();
      return false;
    }
    if (unit_->out().find("TORVEX_NVR_SET item") != std::string::npos) {
      ADD_FAILURE() << "a setting was refused\n" << unit_->out();
      return false;
    }
    return true;
  }

  TempRoot root_{kFolderOnly};
  std::string png_, drawLog_;
  std::unique_ptr<torvex_test::KeyPad> pad_;
  std::unique_ptr<torvex_test::TorvexProcess> unit_;
  std::unique_ptr<torvex_test::UnitWait> wait_;
  DecodedPng img_;
  DrawLog log_;
  std::chrono::steady_clock::time_point menuStepped_{};
};

}  // namespace test_support

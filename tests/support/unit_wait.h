// Waits on a running unit for what an end-to-end test needs to see before
// its next key: a condition on the unit's output and its latest screen (the
// PNG the unit rewrites), polled against a deadline while the unit's output
// is drained. The deadlines and the menus' hold-off count the unit's clock:
// simulated time when it runs so (TorvexProcess), where each look is taken
// while the unit stands, after a step of kStep.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/torvex_process.h"

namespace torvex_test {

class UnitWait {
 public:
  using Ready = std::function<bool(const std::string& out, const test_support::DecodedPng& screen)>;

  // `png`: the unit's TORVEX_SCREEN_PNG, or empty when the test reads no
  // screen.
  UnitWait(TorvexProcess& unit, std::string png) : unit_(unit), png_(std::move(png)) {}

  // Polls until `ready` holds for the output so far and the latest whole
  // screen; false when `limit` passed first. The screen read last stays in
  // screen().
  bool until(const Ready& ready, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return poll(ready, limit, true);
  }
  // Until the output holds `text` (the screen is not read).
  bool output(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return poll([&text](const std::string& out, const test_support::DecodedPng&) {
      return out.find(text) != std::string::npos;
    }, limit, false);
  }
  // Until the screen differs from `before` (a key's effect).
  bool screen_changes(const test_support::DecodedPng& before,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return until([&before](const std::string&, const test_support::DecodedPng& s) {
      return s.width == 800 && s.rgb != before.rgb;
    }, limit);
  }
  const test_support::DecodedPng& screen() const { return screen_; }

  // Presses `key` and waits until the task behind `mailbox` (its name in the
  // log, "M_MENU") has handled it and the screen has changed from the one
  // before the press: the keyboard task logged the press and the release of
  // this key, at least one of them went to `mailbox` and to nobody else, and
  // the owner logged that it was done with each event it was sent. Only
  // then are the claims the key made the owner post (a menu taking the
  // cursor keys) ahead of the next key; a changed screen alone is no sign
  // of it, as a scrolling view changes the screen by itself. False when the
  // key was not written or that did not all happen in `limit`. A test that
  // reads no screen waits for the handling alone.
  bool press_handled(KeyPad& pad, const std::string& key, const std::string& mailbox,
                     std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    if (!png_.empty() &&
        !until([](const std::string&, const test_support::DecodedPng& s) { return s.width == 800; }, limit)) {
      return false;
    }
    const test_support::DecodedPng before = screen_;
    const size_t from = unit_.out().size();
    // A menu drops LEFT and RIGHT for 501 ms after it opened or stepped up
    // or down (a user's sideways slip while scrolling): such a key waits out
    // the hold-off, counted from when this test saw the step handled, which
    // is after the unit took its time.
    wait_out_hold_off(key);
    if (!pad.press(key)) return false;
    const bool done = poll([&](const std::string& out, const test_support::DecodedPng& s) {
      return handled(out, from, key, mailbox) && (png_.empty() || (s.width == 800 && s.rgb != before.rgb));
    }, limit, !png_.empty());
    note_step(key, done);
    return done;
  }
  // Presses `key` and waits until the keyboard task has sent the press to
  // an owner, whoever it is, and that owner has handled it, and until the
  // release was dealt out too (the screen is not read); the menu's sideways
  // hold-off is waited out as above. A next press written before the unit
  // read this release could be taken for the same press.
  bool press_taken(KeyPad& pad, const std::string& key, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    wait_out_hold_off(key);
    const size_t from = unit_.out().size();
    if (!pad.press(key)) return false;
    const bool done = poll([&](const std::string& out, const test_support::DecodedPng&) {
      const std::string sent = "keyboard: " + key + " pressed, to ";
      const size_t at = out.find(sent, from);
      if (at == std::string::npos) return false;
      const size_t end = out.find_first_of("\r\n", at);
      if (end == std::string::npos) return false;
      const std::string owner = out.substr(at + sent.size(), end - at - sent.size());
      if (out.find(" " + owner + ": " + key + " pressed, handled", at) == std::string::npos) return false;
      return released(out, at, key);
    }, limit, false);
    note_step(key, done);
    return done;
  }
  // Starts a freshly booted unit in its simulator: the splash's MENU opens
  // the start-up options, DOWN steps to "Simulator" and RIGHT chooses it,
  // each key once the one before it was handled; true once the system has
  // started and RIGHT's release was dealt out. That release may reach a task
  // that claims the keys once the system runs, so its owner is not asked.
  bool start_in_simulator(KeyPad& pad, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    if (!output("keyboard: M_STARTUP claims menu", limit)) return false;
    for (const char* key : {"menu", "down"}) {
      if (!press_handled(pad, key, "M_STARTUP", limit)) return false;
    }
    wait_out_hold_off("right");
    const size_t from = unit_.out().size();
    if (!pad.press("right")) return false;
    return poll([from](const std::string& out, const test_support::DecodedPng&) {
      return out.find("keyboard: right pressed, to M_STARTUP", from) != std::string::npos &&
             out.find("system started (state 4)", from) != std::string::npos &&
             out.find("keyboard: cursor released", from) != std::string::npos;
    }, limit, false);
  }
  // Holds `key` down until the output holds `text` (a long press whose length
  // the unit measures and logs), then releases it.
  bool hold_until(KeyPad& pad, const std::string& key, const std::string& text,
                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    if (!pad.down(key)) return false;
    const bool seen = output(text, limit);
    return pad.up(key) && seen;
  }

 private:
  void wait_out_hold_off(const std::string& key) const {
    if ((key == "left" || key == "right") && stepped_) unit_.sleep_until(*stepped_ + kMenuSidewaysHoldOff);
  }
  // Whether the key lines after `from` show the release of `key` dealt out:
  // logged by the keyboard task and, when it was sent to an owner, handled
  // there. A cursor key is released as "cursor".
  static bool released(const std::string& out, size_t from, const std::string& key) {
    const bool cursor = key == "up" || key == "down" || key == "left" || key == "right";
    const std::string name = cursor ? "cursor" : key;
    const std::string head = "keyboard: " + name + " released, ";
    const size_t at = out.find(head, from);
    if (at == std::string::npos) return false;
    const size_t end = out.find_first_of("\r\n", at);
    if (end == std::string::npos) return false;
    const std::string where = out.substr(at + head.size(), end - at - head.size());
    if (where.rfind("to ", 0) != 0) return true;  // not for the owner, or no owner
    return out.find(" " + where.substr(3) + ": " + name + " released, handled", end) != std::string::npos;
  }

  void note_step(const std::string& key, bool handled) {
    if (handled && (key == "up" || key == "down" || key == "menu")) stepped_ = unit_.now();
  }

  // Whether the key lines after `from` show one press and release of `key`
  // sent to `mailbox` (at least one of the two) and nowhere else, and
  // handled there. A cursor key is pressed by its direction ("left") and
  // released as "cursor".
  static bool handled(const std::string& out, size_t from, const std::string& key, const std::string& mailbox) {
    static const char* const kDirections[] = {"up", "down", "left", "right"};
    bool cursor = false;
    for (const char* d : kDirections) cursor = cursor || key == d;
    const std::string events[2][2] = {{key, "pressed"}, {cursor ? "cursor" : key, "released"}};
    bool sent = false;
    for (const auto& event : events) {
      const std::string head = "keyboard: " + event[0] + " " + event[1] + ", ";
      const size_t at = out.find(head, from);
      if (at == std::string::npos) return false;
      const size_t end = out.find('\r', at);
      if (end == std::string::npos) return false;
      const std::string where = out.substr(at + head.size(), end - at - head.size());
      if (where == "to " + mailbox) {
        if (out.find(" " + mailbox + ": " + event[0] + " " + event[1] + ", handled\r", end) == std::string::npos) {
          return false;
        }
        sent = true;
      } else if (where.rfind("to ", 0) == 0) {
        return false;  // went to another owner: the next key would meet the wrong one
      }
    }
    return sent;
  }

  bool poll(const Ready& ready, std::chrono::milliseconds limit, bool read_screen) {
    const auto end = unit_.now() + limit;
    for (;;) {
      if (read_screen) read();
      if (ready(unit_.out(), screen_)) return true;
      if (unit_.now() >= end) return false;
      unit_.pump(kStep);
    }
  }
  // Decodes the screen when its file changed; a file caught half written
  // fails to decode and leaves the last screen.
  void read() {
    if (png_.empty()) return;
    std::ifstream in(png_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string now = bytes.str();
    if (now.size() < 8 || now == raw_) return;
    const std::string copy = png_ + ".wait.png";
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << now;
    test_support::DecodedPng img;
    std::string error;
    if (!test_support::decode_png(copy, &img, &error) || img.width != 800 || img.height != 480) return;
    raw_ = std::move(now);
    screen_ = std::move(img);
  }

  static constexpr std::chrono::milliseconds kMenuSidewaysHoldOff{501};
  // How far the unit runs between two looks (milliseconds).
  static constexpr int kStep = 20;

  TorvexProcess& unit_;
  std::optional<std::chrono::steady_clock::time_point> stepped_;
  std::string raw_;
  std::string png_;
  test_support::DecodedPng screen_;
};

}  // namespace torvex_test

// Presses the unit's keys when an end-to-end test has seen what it waits for
// (a log line, a screen), not at times fixed in advance: a key that comes
// before its screen is ready does something else, and on a loaded machine the
// screens come late.
//
// A named pipe in the test's root stands for the keypad's input device
// (<root>/dev/input/event6, which the unit's key reader opens at its start).
// Make the KeyPad before the unit starts; it holds the pipe open for writing
// and reading, so the unit's reader never meets its end, and the test writes
// the device's key-event records into it.
//
// The unit samples the contacts every 25 ms and keeps, by the records'
// stamps, every press of at least one sample that it reads late, and the
// release between two presses: press() writes a press of 150 ms (its two
// records stamped that far apart) and waits 300 ms before it returns. While
// a unit on simulated time runs on the pad's root, the records are stamped
// on its clock and the waits are its simulated time. Better
// still, a test waits between two keys for what the first one did. A hold whose length matters (the power key's countdown, a
// long press) is not timed here: down(), wait for the unit's own log line of
// the held key, then up().
//
// Header only: it uses the board area's key names and wiring, which the end-
// to-end tests link.
#pragma once

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "board/dd_keyboard.h"
#include "board/sim_keys.h"
#include "support/torvex_process.h"

namespace torvex_test {

class KeyPad {
 public:
  explicit KeyPad(const std::string& root) : root_(root) {
    const std::string dir = root + "/dev/input";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string dev = dir + "/event6";
    if (ec) {
      error_ = "no folder " + dir + ": " + ec.message();
      return;
    }
    // A pipe left by an earlier boot on the same root is taken again: its
    // unread records went with the last of its readers and writers.
    struct stat st {};
    const bool left = stat(dev.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (!left && mkfifo(dev.c_str(), 0600) != 0) {
      error_ = "no pipe " + dev + ": " + std::strerror(errno);
      return;
    }
    // Read and write: the open never waits for a reader, and the pipe keeps
    // a writer for as long as the test lives.
    fd_ = open(dev.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) error_ = "pipe " + dev + " not opened: " + std::strerror(errno);
  }
  ~KeyPad() {
    if (fd_ >= 0) close(fd_);
  }
  KeyPad(const KeyPad&) = delete;
  KeyPad& operator=(const KeyPad&) = delete;

  // True when the pipe is ready; else error() says why.
  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  // `key` is a name of the key script (power, menu, exit, view, up, down,
  // left, right, zoom_in, zoom_out, mark, goto, info). False, with error(),
  // for an unknown name or a record not written whole.
  bool down(const std::string& key) { return post(key, 1); }
  bool up(const std::string& key) { return post(key, 0); }
  // A press `hold_ms` milliseconds long, then up for as long before it
  // returns. The down and up records go in one write, stamped `hold_ms`
  // apart, as a keypad stamps a press of that length: the unit times a press
  // by its records' stamps, so a test kept waiting between the two (a loaded
  // machine) cannot stretch the press into a long one that repeats.
  bool press(const std::string& key, int hold_ms = kHoldMs) {
    if (!write_press(key, hold_ms)) return false;
    if (TorvexProcess* unit = simulated_unit()) {
      unit->sleep_for(std::chrono::milliseconds(2 * hold_ms));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * hold_ms));
    }
    return true;
  }
  // The same press without the wait after it, for a test that keeps a peer
  // or the unit's output served meanwhile. Never down(), a wait and up() for
  // a short press: a test thread kept waiting a second between the two
  // writes makes it a long press (VIEW held opens the view-select menu).
  bool write_press(const std::string& key, int hold_ms = kHoldMs) {
    input_event events[2] = {};
    if (!record(key, 1, &events[0]) || !record(key, 0, &events[1])) return false;
    timeval hold{hold_ms / 1000, (hold_ms % 1000) * 1000};
    timeradd(&events[0].time, &hold, &events[1].time);
    return put(key, events, sizeof events);
  }
  // write_press(), then `serve` run over and over (a peer's line, the unit's
  // output) until the press and as long up after it are over.
  template <typename Serve>
  bool press_serving(const std::string& key, Serve&& serve, int hold_ms = kHoldMs) {
    if (!write_press(key, hold_ms)) return false;
    TorvexProcess* unit = simulated_unit();
    const auto now = [unit] { return unit != nullptr ? unit->now() : std::chrono::steady_clock::now(); };
    const auto end = now() + std::chrono::milliseconds(2 * hold_ms);
    while (now() < end) {
      const auto before = now();
      serve();
      // A serve that let no time pass: the unit runs a little.
      if (unit != nullptr && now() == before) unit->pump(10);
    }
    return true;
  }
  static constexpr int kHoldMs = 150;

 private:
  // The unit on simulated time that runs on this pad's root, if any.
  TorvexProcess* simulated_unit() const {
    TorvexProcess* unit = TorvexProcess::on_root(root_);
    return unit != nullptr && unit->simulated() ? unit : nullptr;
  }
  // A key record stamped now (on the unit's clock when simulated), as the
  // kernel stamps a key event.
  bool record(const std::string& key, int value, input_event* ev) {
    DKEY_ID contact = DKEY_NUM_KEYS;
    if (SIM_KEYS_bContactOfName(key, &contact) == FALSE) {
      error_ = "no key \"" + key + "\"";
      return false;
    }
    *ev = input_event{};
    const TorvexProcess* unit = simulated_unit();
    if (unit != nullptr && unit->sim_ns() != 0) {
      ev->time.tv_sec = static_cast<time_t>(unit->sim_ns() / 1000000000u);
      ev->time.tv_usec = static_cast<suseconds_t>(unit->sim_ns() % 1000000000u / 1000u);
    } else {
      gettimeofday(&ev->time, nullptr);
    }
    ev->type = EV_KEY;
    ev->code = g_DD_KEYBOARD_au16InputCode[contact];
    ev->value = value;
    return true;
  }
  bool post(const std::string& key, int value) {
    input_event ev{};
    return record(key, value, &ev) && put(key, &ev, sizeof ev);
  }
  // Records far below the pipe's atomic size go in whole or not at all.
  bool put(const std::string& key, const void* bytes, size_t size) {
    if (fd_ < 0 || write(fd_, bytes, size) != static_cast<ssize_t>(size)) {
      error_ = "key \"" + key + "\" not written: " + (fd_ < 0 ? error_ : std::string(std::strerror(errno)));
      return false;
    }
    return true;
  }

  std::string root_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace torvex_test

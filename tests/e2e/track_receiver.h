// The receiver of the live-map end-to-end tests: a u-blox peer on the unit's
// channel 1 that talks the next epoch of a generated track once a second.
//
// Like a real receiver it is served whatever the test is doing: while the
// test waits for a key to be handled or for a screen, the unit still hears
// its epochs and the receiver still hears (and follows) the unit's rate
// change. Served only between a test's own steps, it fell silent through a
// menu walk, missed the unit's "$PUBX,41" (the line moves on to its new rate
// after waiting a while for a reader), and the unit lost its position for
// good. On simulated time the unit serves it (TorvexProcess::serve_peer):
// it takes its turn at every step of the unit's clock, whoever steps it, and
// its second between epochs is the unit's. In real time a thread of its own
// serves it on the real clock.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/serial_peer.h"
#include "support/step_until.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"

namespace torvex_test {

class TrackReceiver {
 public:
  std::vector<std::string> epochs;

  TrackReceiver() = default;
  TrackReceiver(const TrackReceiver&) = delete;
  TrackReceiver& operator=(const TrackReceiver&) = delete;
  ~TrackReceiver() { detach(); }

  // Opens the peer side of channel 1 under `root`, the unit served meanwhile,
  // and starts serving it; false when it does not come within a minute. A
  // receiver attached before (to a unit since ended) is let go first.
  bool attach(const std::string& root, TorvexProcess& unit) {
    detach();
    const int fd = test_support::open_serial_peer(
        root, 1, std::chrono::seconds(60), [&unit] { unit.pump(5); }, [&unit] { return unit.now(); });
    if (fd < 0) return false;
    fd_ = fd;
    peer_ = std::make_unique<test_support::UbloxPeer>(fd, 9600);
    if (unit.simulated()) {
      peer_->set_clock([&unit] { return unit.now(); });
      last_ = {};
      unit_ = &unit;
      root_ = root;
      unit.serve_peer([this] { turn(unit_->now()); });
      return true;
    }
    stop_.store(false);
    thread_ = std::thread([this] { run(); });
    return true;
  }
  // The test's step: the unit runs a little (on simulated time the
  // receiver takes its turns within it), its pipes are read.
  void serve(TorvexProcess& unit) { unit.pump(unit.simulated() ? 20 : 5); }
  bool serve_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit) {
    return test_support::step_until([&] { serve(unit); }, done, limit, [&unit] { return unit.now(); });
  }

 private:
  // One turn: the next epoch once a second has passed since the last, then
  // what arrived answered and the epoch talked.
  void turn(std::chrono::steady_clock::time_point now) {
    if (now - last_ >= std::chrono::seconds(1)) {
      peer_->set_talk(epochs[next_.fetch_add(1) % epochs.size()]);
      last_ = now;
    }
    peer_->poll(true);
  }
  // In real time, every few milliseconds (at once when the unit sent
  // something).
  void run() {
    last_ = std::chrono::steady_clock::time_point{};
    while (!stop_.load()) {
      turn(std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
        // The unit's side is gone (the unit ended): nothing to serve until
        // the next attach.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  void detach() {
    // The unit that serves it, while it still runs on its root (a unit
    // since ended has gone with its peer).
    if (unit_ != nullptr && TorvexProcess::on_root(root_) == unit_) unit_->serve_peer({});
    unit_ = nullptr;
    if (thread_.joinable()) {
      stop_.store(true);
      thread_.join();
    }
    peer_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  std::unique_ptr<test_support::UbloxPeer> peer_;
  TorvexProcess* unit_ = nullptr;  // the unit serving it on simulated time
  std::string root_;
  std::chrono::steady_clock::time_point last_{};  // when the epoch talked now began
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace torvex_test

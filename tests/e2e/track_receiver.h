// The receiver of the live-map end-to-end tests: a u-blox peer on the unit's
// channel 1 that talks the next epoch of a generated track once a second.
//
// Like a real receiver it is served on its own, from a thread of its own,
// whatever the test is doing: while the test waits for a key to be handled
// or for a screen, the unit still hears its epochs and the receiver still
// hears (and follows) the unit's rate change. Served only between a test's
// steps, it fell silent through a menu walk, missed the unit's "$PUBX,41"
// (the line moves on to its new rate after waiting a while for a reader),
// and the unit lost its position for good under load.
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
    const int fd = test_support::open_serial_peer(root, 1, std::chrono::seconds(60), [&unit] { unit.pump(5); });
    if (fd < 0) return false;
    fd_ = fd;
    peer_ = std::make_unique<test_support::UbloxPeer>(fd, 9600);
    stop_.store(false);
    thread_ = std::thread([this] { run(); });
    return true;
  }
  // The test's step: the receiver serves itself, the unit's pipes are read.
  void serve(TorvexProcess& unit) { unit.pump(5); }
  bool serve_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit) {
    return test_support::step_until([&] { serve(unit); }, done, limit);
  }

 private:
  // Every few milliseconds (at once when the unit sent something): answers
  // what arrived, talks the next epoch each second.
  void run() {
    auto last = std::chrono::steady_clock::time_point{};
    while (!stop_.load()) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= std::chrono::seconds(1)) {
        peer_->set_talk(epochs[next_.fetch_add(1) % epochs.size()]);
        last = now;
      }
      peer_->poll(true);
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
        // The unit's side is gone (the unit ended): nothing to serve until
        // the next attach.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  void detach() {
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
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace torvex_test

// The receiver of the live-map end-to-end tests: a u-blox peer on the unit's
// channel 1 that talks the next epoch of a generated track once a second.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/serial_peer.h"
#include "support/step_until.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"

namespace torvex_test {

class TrackReceiver {
 public:
  std::vector<std::string> epochs;

  // Opens the peer side of channel 1 under `root`, the unit served meanwhile;
  // false when it does not come within a minute.
  bool attach(const std::string& root, TorvexProcess& unit) {
    const int fd = test_support::open_serial_peer(root, 1, std::chrono::seconds(60), [&unit] { unit.pump(5); });
    if (fd < 0) return false;
    peer_ = std::make_unique<test_support::UbloxPeer>(fd, 9600);
    return true;
  }
  // The next epoch of the track each second.
  void serve(TorvexProcess& unit) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ >= std::chrono::seconds(1)) {
      peer_->set_talk(epochs[next_++ % epochs.size()]);
      last_ = now;
    }
    peer_->poll(true);
    unit.pump(5);
  }
  bool serve_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit) {
    return test_support::step_until([&] { serve(unit); }, done, limit);
  }

 private:
  std::unique_ptr<test_support::UbloxPeer> peer_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace torvex_test

// A scripted u-blox receiver on the peer side of a simulated serial line.
//
// It hears and talks only while the line runs at its own rate (the board's
// relay copies the unit's speed to the peer side, so the peer's own termios
// speed is the line's): bytes arriving at another rate are lost, as they
// would be on a real line. It answers "$PUBX,04" with a "$PUBX,04,..." line,
// follows "$PUBX,41" to a new rate, and while told to talk sends an RMC and a
// GGA sentence (no fix) four times a second. Everything heard at its own
// rate is kept, in order, for the test to read.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

class UbloxPeer {
 public:
  // `fd`: the open peer side of the line (raw mode); `baud`: its first rate.
  UbloxPeer(int fd, int baud);
  // The clock its four talks a second keep: the unit's on simulated time
  // (TorvexProcess::now), else the real clock.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // Reads what arrived, answers it, and sends its sentences when `talk`.
  void poll(bool talk);
  // What it sends when told to talk, in place of its RMC and GGA: whole
  // sentences (with checksums and CR LF).
  void set_talk(const std::string& sentences) { talk_ = sentences; }
  const std::string& heard() const { return heard_; }
  // Everything that arrived, at any rate.
  const std::string& arrived() const { return arrived_; }
  // Each read in turn, for a failure's message: the line's rate while its
  // bytes waited, then the bytes (all but printable ASCII shown as \xNN).
  const std::string& reads() const { return reads_; }
  int rate() const { return baud_; }
  // The time its last sentence left.
  std::chrono::steady_clock::time_point last_sent() const { return last_sent_; }
  // The line's present speed on the peer side (0 when unknown).
  int line_rate() const;

 private:
  void answer_lines();
  void send(const std::string& body);
  // Writes what waits, as much as the line takes now; true when all went.
  bool flush();

  int fd_;
  int baud_;
  std::string heard_;
  std::string talk_;
  std::string arrived_;
  std::string reads_;
  // Bytes written but not yet taken by the line: a receiver never cuts a
  // sentence, it sends the rest first.
  std::string pending_;
  size_t scanned_ = 0;  // heard_ up to here has been answered
  std::chrono::steady_clock::time_point now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }
  Clock clock_;
  std::chrono::steady_clock::time_point next_talk_{};
  std::chrono::steady_clock::time_point last_sent_{};
};

}  // namespace test_support

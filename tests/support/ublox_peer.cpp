#include "support/ublox_peer.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace test_support {

namespace {

int baud_of(speed_t s) {
  switch (s) {
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

}  // namespace

UbloxPeer::UbloxPeer(int fd, int baud) : fd_(fd), baud_(baud) {}

int UbloxPeer::line_rate() const {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return 0;
  return baud_of(cfgetispeed(&t));
}

void UbloxPeer::send(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  pending_ += "$" + body + tail;
  if (flush()) last_sent_ = now();
}

bool UbloxPeer::flush() {
  while (!pending_.empty()) {
    const ssize_t w = write(fd_, pending_.data(), pending_.size());
    if (w <= 0) return false;
    pending_.erase(0, static_cast<size_t>(w));
  }
  return true;
}

void UbloxPeer::answer_lines() {
  while (true) {
    const size_t start = heard_.find('$', scanned_);
    if (start == std::string::npos) {
      scanned_ = heard_.size();
      return;
    }
    const size_t end = heard_.find("\r\n", start);
    if (end == std::string::npos) {
      scanned_ = start;
      return;
    }
    const std::string line = heard_.substr(start, end - start);
    scanned_ = end + 2;
    if (line.rfind("$PUBX,04*", 0) == 0) {
      send("PUBX,04,073731.00,091202,113851.00,1196,15D,1930035,-2660.664,43");
    } else if (line.rfind("$PUBX,41,1,0007,0003,", 0) == 0) {
      const int rate = std::atoi(line.c_str() + 21);
      if (rate == 4800 || rate == 9600 || rate == 38400) baud_ = rate;
    }
  }
}

void UbloxPeer::poll(bool talk) {
  char buf[512];
  for (;;) {
    // Bytes waiting now were sent at the rate the line shows while they wait
    // (the line takes a new rate only once they are read): each read takes
    // those alone and judges them by that rate, and a rate change they ask
    // for is made before the next read, as a receiver makes it.
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting <= 0) break;
    const int rate = line_rate();
    const bool own = rate == baud_;
    const ssize_t n = read(fd_, buf, std::min(sizeof buf, static_cast<size_t>(waiting)));
    if (n <= 0) break;
    arrived_.append(buf, static_cast<size_t>(n));
    reads_ += " [" + std::to_string(rate) + (own ? "] " : ", not ours] ");
    for (ssize_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(buf[i]);
      char shown[8];
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        reads_ += static_cast<char>(c);
      } else {
        std::snprintf(shown, sizeof shown, "\\x%02X", c);
        reads_ += shown;
      }
    }
    if (own) heard_.append(buf, static_cast<size_t>(n));
    answer_lines();
  }
  // Bytes still waiting when the line has moved to another rate would
  // arrive as noise: they are lost, as on a real line.
  const bool at_own_rate = line_rate() == baud_;
  if (!at_own_rate) pending_.clear();
  const bool sent_all = flush();
  const auto now = this->now();
  // The next sentences go once the last have left whole.
  if (talk && sent_all && at_own_rate && now >= next_talk_) {
    if (!talk_.empty()) {
      pending_ = talk_;
      flush();
      last_sent_ = now;
    } else {
      send("GPRMC,120000.00,V,,,,,,,121226,,,N");
      send("GPGGA,120000.00,,,,,0,00,99.99,,,,,,");
    }
    next_talk_ = now + std::chrono::milliseconds(250);
  }
}

}  // namespace test_support

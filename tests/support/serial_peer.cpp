/*
 * Finds a channel's peer device in the unit's list file, opens it and writes to it without
 * blocking. The waiting functions poll in a loop and never sleep themselves: the caller's wait
 * callback sets the pace and must let the clock in use advance.
 */
#include "support/serial_peer.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>

namespace test_support {

namespace {

std::chrono::steady_clock::time_point clock_now(const PeerClock& now) {
  return now ? now() : std::chrono::steady_clock::now();
}

}  // namespace

std::string serial_peer_of(const std::string& root, int port) {
  std::ifstream in(root + "/uart_peers.txt");
  int p = -1;
  std::string unit, peer;
  // Reading stops at the first entry that does not parse, so later ones are not seen.
  while (in >> p >> unit >> peer) {
    if (p == port) return peer;
  }
  return "";
}

int open_serial_raw(const std::string& path) {
  // O_NOCTTY keeps the device from becoming the test's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

std::string wait_serial_peer(const std::string& root, int port, std::chrono::milliseconds limit,
                             const std::function<void()>& wait, const PeerClock& now) {
  const auto end = clock_now(now) + limit;
  for (;;) {
    std::string peer = serial_peer_of(root, port);
    // The look comes before the limit check, so even a zero limit gets one look.
    if (!peer.empty() || clock_now(now) >= end) return peer;
    wait();
  }
}

int open_serial_peer(const std::string& root, int port, std::chrono::milliseconds limit,
                     const std::function<void()>& wait, const PeerClock& now) {
  const auto end = clock_now(now) + limit;
  for (;;) {
    const std::string peer = serial_peer_of(root, port);
    if (!peer.empty()) {
      const int fd = open_serial_raw(peer);
      // A listed device that does not open yet is tried again until the limit.
      if (fd >= 0) return fd;
    }
    if (clock_now(now) >= end) return -1;
    wait();
  }
}

int write_serial_all(int fd, const std::string& bytes, std::chrono::milliseconds limit,
                     const std::function<void()>& wait, const PeerClock& now) {
  const auto end = clock_now(now) + limit;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A full buffer, an interrupted call and a write of 0 bytes are all retried.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return errno;
    if (clock_now(now) >= end) return EAGAIN;
    wait();
  }
  return 0;
}

}  // namespace test_support

#include "support/serial_peer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>

namespace test_support {

std::string serial_peer_of(const std::string& root, int port) {
  std::ifstream in(root + "/uart_peers.txt");
  int p = -1;
  std::string unit, peer;
  while (in >> p >> unit >> peer) {
    if (p == port) return peer;
  }
  return "";
}

int open_serial_raw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

}  // namespace test_support

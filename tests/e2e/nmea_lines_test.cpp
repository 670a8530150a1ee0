// End to end: the serial-port and NMEA tasks of a fresh unit on the
// simulated lines. After the run command the internal receiver's line and
// the external line each carry first the SiRF switch-to-NMEA frame.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// Drains what is waiting on fd and stops at the first read that returns zero or an error, so a
// quiet line, end of file and a failure all yield just the bytes gathered so far. The descriptor
// has to be non-blocking, or a quiet line would hold up the polling loop below.
std::string read_some(int fd) {
  std::string out;
  char buf[256];
  ssize_t n = 0;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(NmeaLines, EachReceiverLineFirstReadsTheSwitchToNmeaFrame) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}});
  const auto now = [&unit] { return unit.now(); };
  // Indexed by port number, so slot 0 stays unused.
  int fds[3] = {-1, -1, -1};
  for (int port : {1, 2}) {
    fds[port] = test_support::open_serial_peer(root.path(), port, 60s, [&unit] { unit.pump(5); }, now);
  }
  ASSERT_GE(fds[1], 0) << unit.out() << unit.err();
  ASSERT_GE(fds[2], 0) << unit.out() << unit.err();
  ASSERT_TRUE(unit.wait_for_output("system started", 60s)) << unit.out() << unit.err();
  // The explicit length keeps the embedded zeros; without it the string would end after A0 A2.
  // Bytes 00 18 give a 24-byte payload, whose sum is 0x0127: 4 + 24 + 2 + 2 = 32.
  const std::string frame("\xA0\xA2\x00\x18\x81\x02\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"
                          "\x00\x01\x00\x01\x00\x01\x00\x01\x00\x00\x96\x00\x01\x27\xB0\xB3",
                          32);
  std::string got[3];
  // Runs until both lines have 32 bytes, so a slow one does not cut the other short.
  for (const auto end = now() + 60s;
       (got[1].size() < 32 || got[2].size() < 32) && now() < end;) {
    for (int port : {1, 2}) got[port] += read_some(fds[port]);
    unit.pump(10);
  }
  for (int port : {1, 2}) {
    ASSERT_GE(got[port].size(), 32u) << "channel " << port;
    // Later output may follow the frame, so only the first 32 bytes count.
    EXPECT_EQ(got[port].substr(0, 32), frame) << "channel " << port;
    close(fds[port]);
  }
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace

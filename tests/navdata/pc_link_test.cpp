// The navigation record stream over the simulated serial line with lrzsz as
// the PC (a pump standing for the serial-port task): the store sent to "rx"
// and read back by the python reader, a stream file of our own writer
// received from "sx -k" (1024-byte blocks) and plain "sx" (128-byte blocks),
// and transfers broken off by the PC on either side.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "board/dd_uart.h"
#include "board/h_uart.h"
#include "board/sim_serial.h"
#include "nav_stream_env.h"
#include "navfiles_tool.h"
#include "peer_process.h"
#include "runtime/u_xmodem.h"
#include "support/nav_stream_json.h"
#include "uart_pump.h"

namespace {

using namespace nav_stream;

constexpr U8 STX = 0x02;
constexpr U8 ACK = 0x06;
constexpr U8 CAN = 0x18;

class PcLink : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    // The PC runs in real time: the unit's waits must too.
    test_support::end_virtual_clock();
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    ASSERT_EQ(H_UART_u32Setup(0, 115200, FALSE), 86u);
    H_UART_vSetMode(0, UART_FULL_DUPLEX);
    peer_ = sim_serial::peer_path(0);
    ASSERT_FALSE(peer_.empty());
    pump_ = std::make_unique<test_support::UartPump>(0);
  }
  void TearDown() override {
    pump_.reset();
    DD_UART_vKill(0);
    sim_serial::shutdown();
    StreamFixture::TearDown();
  }
  std::unique_ptr<test_support::PeerProcess> spawn(
      const std::vector<std::string>& args,
      test_support::PeerProcess::Link link = test_support::PeerProcess::Link::kPipes) {
    return std::make_unique<test_support::PeerProcess>(peer_, args, folder(), folder() + "/lrzsz.log", link);
  }
  std::string lrzsz_log() {
    const auto l = navfiles::read(folder() + "/lrzsz.log");
    return std::string(l.begin(), l.end());
  }
  // The peer end of the line, raw, for a PC played by hand.
  int open_peer() {
    const int fd = ::open(peer_.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return fd;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
  }
  // Waits up to `ms` real milliseconds for the byte; false when it did not come.
  static bool await(int fd, U8 wanted, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      U8 c = 0;
      if (::read(fd, &c, 1) == 1 && c == wanted) return true;
    }
    return false;
  }

  std::string peer_;
  std::unique_ptr<test_support::UartPump> pump_;
};

TEST_F(PcLink, TheStoreSentToRxDecodesIntoTheSameRecords) {
  // A store without saved tracks keeps the line time short; one track
  // record of 131080 bytes is covered by the stream tests.
  const U16 root = start();
  const U16 lake = group("LAKE", root);
  const U16 a = waypoint("PIKE", false, 1000);
  const U16 b = waypoint("MOB", false, 2000, NAV_SLOT_MOB_WAYPOINT);
  const U16 c = waypoint("SECRET", true, 3000);
  T_NAV_GROUP_DATA_bAddLink(lake, a);
  T_NAV_GROUP_DATA_bAddLink(root, b);
  T_NAV_GROUP_DATA_bAddLink(root, c);
  T_NAV_GROUP_DATA_bAddLink(lake, route("RUN", false, {a, b}));
  auto rx = spawn({"rx", "-c", "received.bin"});
  ASSERT_TRUE(rx->started());
  EXPECT_EQ(T_NAV_DATA_bSendToPC(0, TRUE), TRUE) << lrzsz_log();
  EXPECT_EQ(rx->wait(), 0) << lrzsz_log();
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(T_NAV_DATA_bFillBufferActive(), FALSE);
  std::vector<std::string> lines = read_with_python(folder() + "/received.bin");
  ASSERT_FALSE(lines.empty());
  // The padding of the last block reads as a record running past the end.
  EXPECT_EQ(lines.back().rfind("end short ", 0), 0u) << lines.back();
  lines.pop_back();
  EXPECT_EQ(lines, store_lines(true, true));
  const auto got = navfiles::read(folder() + "/received.bin");
  EXPECT_EQ(got.size() % 1024, 0u);
}


TEST_F(PcLink, AStreamFileFromSxLeavesTheStoreHoldingExactlyItsRecords) {
  // With 1024-byte blocks the stream carries a track (130 blocks on the
  // line); the 128-byte blocks carry the rest.
  for (const bool oneK : {true, false}) {
    const std::string file = folder() + "/send.bin";
    ASSERT_TRUE(navfiles::make(folder(), test_support::nav_stream_json(file, oneK, true)));
    std::vector<std::string> expected = read_with_python(file);
    ASSERT_EQ(expected.back(), "end eof 0");
    expected.pop_back();
    // Something of the unit's own that the received stream replaces.
    clear_all();
    T_NAV_GROUP_DATA_vResetForTests();
    fill_store();
    std::vector<std::string> args = {"sx"};
    if (oneK) args.push_back("-k");
    args.push_back("send.bin");
    auto sx = spawn(args, test_support::PeerProcess::Link::kTerminal);
    ASSERT_TRUE(sx->started());
    EXPECT_EQ(T_NAV_DATA_bReceiveFromPC(0), TRUE) << oneK;
    EXPECT_EQ(sx->wait(), 0) << lrzsz_log();
    EXPECT_TRUE(nav_lock_free());
    EXPECT_EQ(T_NAV_TWR_bGetMultiWaypointFlag(), FALSE);
    EXPECT_EQ(store_lines(true, true), expected) << (oneK ? "sx -k" : "sx");
  }
}

TEST_F(PcLink, AReceiveCancelledBeforeAnyRecordLeavesTheUnitsData) {
  fill_store();
  const std::vector<U8> before = snapshot();
  const int fd = open_peer();
  ASSERT_GE(fd, 0);
  std::thread pc([&] {
    await(fd, 'C', 5000);
    const U8 cancel[2] = {CAN, CAN};
    EXPECT_EQ(::write(fd, cancel, 2), 2);
  });
  EXPECT_EQ(T_NAV_DATA_bReceiveFromPC(0), FALSE);
  pc.join();
  ::close(fd);
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(waypoint_file(pike_));
}

TEST_F(PcLink, AReceiveCancelledAfterAFirstBlockKeepsWhatArrived) {
  fill_store();
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 77, 88, kNow, "ARRIVED");
  std::vector<U8> data = waypoint_record(40, w);
  data.resize(1024, 0);
  const int fd = open_peer();
  ASSERT_GE(fd, 0);
  std::thread pc([&] {
    await(fd, 'C', 5000);
    std::vector<U8> block = {STX, 1, 0xFE};
    block.insert(block.end(), data.begin(), data.end());
    const U16 crc = U_XMODEM_u16Crc(data.data(), 1024);
    block.push_back(static_cast<U8>(crc >> 8));
    block.push_back(static_cast<U8>(crc));
    EXPECT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    EXPECT_TRUE(await(fd, ACK, 5000));
    const U8 cancel[2] = {CAN, CAN};
    EXPECT_EQ(::write(fd, cancel, 2), 2);
  });
  EXPECT_EQ(T_NAV_DATA_bReceiveFromPC(0), FALSE);
  pc.join();
  ::close(fd);
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(slot_line(40, T_NAV_pWaypointTable()[40]), slot_line(40, w));
  EXPECT_EQ(kind(pike_), NAV_SLOT_FREE);
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[trackA_].u16Count, 0u);
}

TEST_F(PcLink, ASendCancelledByThePcEndsTheStream) {
  fill_store();
  const int fd = open_peer();
  ASSERT_GE(fd, 0);
  std::thread pc([&] {
    const U8 start = 'C';
    EXPECT_EQ(::write(fd, &start, 1), 1);
    // The first block opens: the PC breaks off.
    EXPECT_TRUE(await(fd, STX, 5000));
    const U8 cancel[2] = {CAN, CAN};
    EXPECT_EQ(::write(fd, cancel, 2), 2);
  });
  EXPECT_EQ(T_NAV_DATA_bSendToPC(0, TRUE), FALSE);
  pc.join();
  ::close(fd);
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(T_NAV_DATA_bFillBufferActive(), FALSE);
  EXPECT_EQ(T_NAV_DATA_eFillBufferState(), FBS_DONE);
}

}  // namespace

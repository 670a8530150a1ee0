// XMODEM-1K between the unit and lrzsz (the PC) over the simulated board's
// serial line at 115200 baud: the unit's channel 0 through the driver, the
// queues and a pump standing for the serial-port task; lrzsz on the peer side
// of the pseudo-terminal pair (see support/peer_process.h).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/dd_uart.h"
#include "board/h_uart.h"
#include "board/sim_serial.h"
#include "runtime/u_xmodem.h"
#include "peer_process.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "uart_pump.h"

namespace {

// The multiplication alone repeats every 256 bytes; the shifted index breaks that. Bytes 0 and
// 1024 become 7 and 15, so a repeated or swapped 1K block shows in the comparison.
std::vector<U8> pattern(size_t n) {
  std::vector<U8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<U8>((i * 31 + 7) ^ (i >> 7));
  return v;
}

std::vector<U8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class XmodemLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    // Ten bits per character at 115200 baud take 86.8 microseconds, cut to 86.
    ASSERT_EQ(H_UART_u32Setup(0, 115200, FALSE), 86u);
    // After setup the channel sends nothing until a mode allows it.
    H_UART_vSetMode(0, UART_FULL_DUPLEX);
    peer_ = sim_serial::peer_path(0);
    ASSERT_FALSE(peer_.empty());
    pump_ = std::make_unique<test_support::UartPump>(0);
  }
  void TearDown() override {
    // The pump's thread calls the driver, so it is joined before the channel is closed.
    pump_.reset();
    DD_UART_vKill(0);
    sim_serial::shutdown();
  }

  // Starts an lrzsz program on the peer side of the line.
  std::unique_ptr<test_support::PeerProcess> spawn(
      const std::vector<std::string>& args,
      test_support::PeerProcess::Link link = test_support::PeerProcess::Link::kPipes) {
    // File names in the arguments are relative to the temporary root, where the tests read and
    // write them.
    return std::make_unique<test_support::PeerProcess>(peer_, args, root_.path(), root_.path() + "/lrzsz.log", link);
  }

  std::string lrzsz_log() {
    const std::vector<U8> l = read_file(root_.path() + "/lrzsz.log");
    return std::string(l.begin(), l.end());
  }

  test_support::TempRoot root_;
  std::string peer_;
  std::unique_ptr<test_support::UartPump> pump_;
};

TEST_F(XmodemLinkTest, UnitSendsToRxAsThreeBlocksWithPadding) {
  std::vector<U8> data = pattern(2500);
  auto rx = spawn({"rx", "-c", "received.bin"});
  ASSERT_TRUE(rx->started());
  const BOOLEAN sent = U_XMODEM_bTransmit(0, data.data(), static_cast<S32>(data.size()), nullptr, nullptr);
  // The file is read only after rx has ended, when all of it is written.
  const int rx_status = rx->wait();
  EXPECT_EQ(sent, TRUE) << lrzsz_log();
  EXPECT_EQ(rx_status, 0) << lrzsz_log();
  const std::vector<U8> got = read_file(root_.path() + "/received.bin");
  // XMODEM carries no file length, so the receiver keeps the padding.
  ASSERT_EQ(got.size(), 3072u) << "1024 + 1024 + (452 + 572 padding)";
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 2500, got.end(), [](U8 b) { return b == 0x1A; }));
}

TEST_F(XmodemLinkTest, UnitReceivesFromSx) {
  const std::vector<U8> data = pattern(5000);
  {
    // The enclosing block closes the stream, which flushes the file before sx opens it.
    std::ofstream out(root_.path() + "/send.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // sx has the peer pseudo-terminal itself as its terminal.
  auto sx = spawn({"sx", "-k", "send.bin"}, test_support::PeerProcess::Link::kTerminal);
  ASSERT_TRUE(sx->started());
  std::vector<U8> buffer(8192);
  // Passes the buffer's capacity in and brings the received length, padding included, back.
  S32 size = static_cast<S32>(buffer.size());
  EXPECT_EQ(U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr), TRUE);
  EXPECT_EQ(sx->wait(), 0) << lrzsz_log();
  ASSERT_GE(size, 5000);
  // Padding is always shorter than one 1K block. With 5000 bytes, four blocks leave 904, and 120
  // bytes of padding make 5120. Both bounds also keep the ranges compared below inside the buffer.
  ASSERT_LE(size, 5000 + 1023);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 5000, buffer.begin() + size, [](U8 b) { return b == 0x1A; }));
}

}  // namespace

// XMODEM-1K between the unit and lrzsz (the PC) over the simulated board's
// serial line at 115200 baud: the unit's channel 0 through the driver, the
// queues and a pump standing for the serial-port task; lrzsz on the peer side.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/dd_uart.h"
#include "board/h_uart.h"
#include "board/sim_serial.h"
#include "runtime/u_xmodem.h"
#include "support/temp_root.h"
#include "support/uart_pump.h"

extern char** environ;

namespace {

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
    test_support::init_service_layer();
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
  }

  // Starts an lrzsz program with the peer side of the line as its terminal.
  pid_t spawn(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, peer_.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&fa, 0, 1);
    const std::string log = root_.path() + "/lrzsz.log";
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, root_.path().c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
  }

  int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  const pid_t rx = spawn({"rx", "-c", "received.bin"});
  ASSERT_GT(rx, 0);
  const BOOLEAN sent = U_XMODEM_bTransmit(0, data.data(), static_cast<S32>(data.size()), nullptr, nullptr);
  const int rx_status = wait_exit(rx);
  EXPECT_EQ(sent, TRUE) << lrzsz_log();
  EXPECT_EQ(rx_status, 0) << lrzsz_log();
  const std::vector<U8> got = read_file(root_.path() + "/received.bin");
  ASSERT_EQ(got.size(), 3072u) << "1024 + 1024 + (452 + 572 padding)";
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 2500, got.end(), [](U8 b) { return b == 0x1A; }));
}

TEST_F(XmodemLinkTest, UnitReceivesFromSx) {
  const std::vector<U8> data = pattern(5000);
  {
    std::ofstream out(root_.path() + "/send.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  const pid_t sx = spawn({"sx", "-k", "send.bin"});
  ASSERT_GT(sx, 0);
  std::vector<U8> buffer(8192);
  S32 size = static_cast<S32>(buffer.size());
  EXPECT_EQ(U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr), TRUE);
  EXPECT_EQ(wait_exit(sx), 0) << lrzsz_log();
  ASSERT_GE(size, 5000);
  ASSERT_LE(size, 5000 + 1023);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 5000, buffer.begin() + size, [](U8 b) { return b == 0x1A; }));
}

}  // namespace

// The serial driver and facade on the simulated board's pseudo-terminal lines.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/dd_uart.h"
#include "board/h_uart.h"
#include "board/sim_serial.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "support/command_output.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

using test_support::eventually;

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::init_service_tables(nullptr, test_support::Clock::AsIs); }

  void TearDown() override {
    if (peer_ >= 0) close(peer_);
    for (U8 p = 0; p < UART_CHANNELS; ++p) DD_UART_vKill(p);
    sim_serial::shutdown();
  }

  // Sets channel 0 up and opens the peer side of its line.
  void open_channel(U32 baud) {
    H_UART_u32Setup(0, baud, FALSE);
    ASSERT_GT(DD_UART_psInfo(0)->dev_handle, 0);
    const std::string peer = sim_serial::peer_path(0);
    ASSERT_FALSE(peer.empty());
    peer_ = open(peer.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer_, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(peer_, &t), 0);
    cfmakeraw(&t);
    tcsetattr(peer_, TCSANOW, &t);
  }

  void peer_write(const std::vector<U8>& bytes) {
    ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Bytes the peer receives within `ms` milliseconds.
  std::vector<U8> peer_read(int ms) {
    std::vector<U8> out;
    pollfd p{peer_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      U8 buf[256];
      const ssize_t n = read(peer_, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

  static U32 held(U8 port) {
    const UART_INFO* info = DD_UART_psInfo(port);
    return (info->putidx.load() - info->getidx.load()) & 0xFF;
  }

  test_support::TempRoot root_;
  int peer_ = -1;
};

TEST_F(UartTest, EmptyRingReadsFFAndNothingAvailable) {
  open_channel(9600);
  EXPECT_EQ(DD_UART_u8Getch(0), 0xFF);
  EXPECT_EQ(DD_UART_bRxCharAvail(0), FALSE);
  EXPECT_EQ(H_UART_u16FetchRx(0), 0x00FF);
}

TEST_F(UartTest, PeerByteArrivesInTheRingAndSignalsTheChannel) {
  open_channel(115200);
  L_SEMA_SetPending(SEMA_RECEIVE_RDY_UART0);
  peer_write({0xFF, 0x41});
  ASSERT_TRUE(eventually([] { return held(0) == 2; }, 3000));
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_RECEIVE_RDY_UART0, 1000), 0);
  // A received 0xFF is told from an empty ring only by the availability.
  EXPECT_EQ(DD_UART_bRxCharAvail(0), TRUE);
  EXPECT_EQ(DD_UART_u8Getch(0), 0xFF);
  EXPECT_EQ(DD_UART_u8Getch(0), 0x41);
  EXPECT_EQ(DD_UART_bRxCharAvail(0), FALSE);
}

TEST_F(UartTest, FullRingMakesTheReaderWaitAndLosesNothing) {
  open_channel(115200);
  std::vector<U8> sent(300);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<U8>(i * 7 + 3);
  peer_write(sent);
  ASSERT_TRUE(eventually([] { return held(0) == 255; }, 3000));
  usleep(50000);
  EXPECT_EQ(held(0), 255u) << "the reader must not overwrite unread bytes";
  std::vector<U8> got;
  ASSERT_TRUE(eventually(
      [&] {
        while (DD_UART_bRxCharAvail(0)) got.push_back(DD_UART_u8Getch(0));
        return got.size() >= sent.size();
      },
      3000));
  EXPECT_EQ(got, sent);
}

// stty's view of the peer side of channel 0.
std::string peer_stty() {
  const std::string cmd = "stty -a -F " + sim_serial::peer_path(0) + " 2>&1";
  std::string out;
  test_support::command_output(cmd, &out);
  return out;
}

TEST_F(UartTest, PeerSideShowsTheProgrammedSpeedAndRawMode) {
  H_UART_u32Setup(0, 4800, FALSE);
  std::string s;
  ASSERT_TRUE(eventually([&] { return (s = peer_stty()).find("speed 4800 baud") != std::string::npos; }, 3000)) << s;
  std::string words = " ";
  for (char c : s) words += (c == '\n' || c == ';') ? ' ' : c;
  words += ' ';
  for (const char* flag : {"-icanon", "-echo", "-isig", "-opost", "-icrnl", "-ixon", "cs8", "cread", "clocal"}) {
    EXPECT_NE(words.find(std::string(" ") + flag + " "), std::string::npos) << flag << " in " << s;
  }
  H_UART_u32SetBaudRate(0, 115200);
  EXPECT_TRUE(eventually([&] { return (s = peer_stty()).find("speed 115200 baud") != std::string::npos; }, 3000)) << s;
}

// The speed the peer side of channel 0 shows now.
speed_t peer_speed(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0 ? cfgetispeed(&t) : B0;
}

int unread(int fd) {
  int n = -1;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

TEST_F(UartTest, BytesSentBeforeASpeedChangeReachThePeerAtTheOldSpeed) {
  open_channel(9600);
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  ASSERT_TRUE(eventually([&] { return peer_speed(peer_) == B9600; }, 3000));
  // The peer reads something first: the line has a reader. It takes the
  // byte the moment the kernel passes it on, as a peer blocked in read()
  // would, often before anything could see the byte waiting unread: the
  // read is noticed all the same, so the change below waits for it patiently.
  DD_UART_vSendByte(0, '!');
  ASSERT_EQ(peer_read(500), std::vector<U8>{'!'});

  // Forty bytes (about 42 ms at 9600 baud), then at once a new speed: the
  // line carries them at the old one.
  const std::string sent = "$PUBX,41,1,0007,0003,38400,0*20\r\n......";
  for (char c : sent) DD_UART_vSendByte(0, static_cast<U8>(c));
  H_UART_u32SetBaudRate(0, 38400);
  EXPECT_TRUE(eventually([&] { return unread(peer_) == static_cast<int>(sent.size()); }, 1000))
      << unread(peer_) << " of " << sent.size() << " carried";

  // A reader that comes late still finds its side at the old speed while
  // the old bytes wait for it.
  usleep(300000);
  EXPECT_EQ(peer_speed(peer_), static_cast<speed_t>(B9600));
  const std::vector<U8> got = peer_read(200);
  EXPECT_EQ(std::string(got.begin(), got.end()), sent);
  EXPECT_TRUE(eventually([&] { return peer_speed(peer_) == B38400; }, 3000));
}

TEST_F(UartTest, ASpeedChangeDoesNotWaitForTheLineAndItsBytesKeepTheirPlace) {
  open_channel(300);
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  ASSERT_TRUE(eventually([&] { return peer_speed(peer_) == B300; }, 3000));

  // Sixty characters of ten bits at 300 baud are two seconds of line; the
  // change right after them returns at once, as a UART's does, while the
  // line still carries them.
  const std::string before(60, 'o');
  const std::string after = "new speed\r\n";
  const auto start = std::chrono::steady_clock::now();
  for (char c : before) DD_UART_vSendByte(0, static_cast<U8>(c));
  H_UART_u32SetBaudRate(0, 38400);
  EXPECT_LT(unread(peer_), 30) << "the change waited for the line";
  for (char c : after) DD_UART_vSendByte(0, static_cast<U8>(c));

  // The peer reads as the bytes come: the old ones arrive at the old speed,
  // with its side at that speed, and the new ones after them at the new.
  std::string got;
  auto old_done = start;
  const auto end = start + std::chrono::seconds(20);
  while (got.size() < before.size() + after.size() && std::chrono::steady_clock::now() < end) {
    pollfd p{peer_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[64];
    const ssize_t n = read(peer_, buf, sizeof buf);
    ASSERT_GT(n, 0);
    const size_t had = got.size();
    got.append(buf, static_cast<size_t>(n));
    if (had < before.size() && got.size() >= before.size()) old_done = std::chrono::steady_clock::now();
    if (got.size() < before.size()) {
      EXPECT_EQ(peer_speed(peer_), static_cast<speed_t>(B300)) << got.size() << " old bytes read";
    } else if (got.size() > before.size()) {
      EXPECT_EQ(peer_speed(peer_), static_cast<speed_t>(B38400)) << got.size() << " bytes read";
    }
  }
  EXPECT_EQ(got, before + after);
  EXPECT_GE(old_done - start, std::chrono::seconds(2)) << "the old bytes went faster than 300 baud";
}

// Keeps the calling thread, and the threads it starts while it lasts, on the
// core it runs on; puts back the cores it had when it ends.
class OneCore {
 public:
  OneCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    CPU_SET(cpu, &one);
    ok_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneCore() {
    if (ok_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;
  bool ok() const { return ok_; }

 private:
  cpu_set_t saved_{};
  bool ok_ = false;
};

TEST_F(UartTest, BytesSentRightAfterAChangeOnAnIdleLineGoAtTheNewSpeed) {
  // On one core the relay, woken by the change, mostly runs only once this
  // thread waits: by then the bytes sent after the change wait beside it.
  OneCore one_core;
  ASSERT_TRUE(one_core.ok());
  open_channel(300);
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  ASSERT_TRUE(eventually([&] { return peer_speed(peer_) == B300; }, 3000));
  struct Speed {
    U32 baud;
    speed_t code;
  };
  const Speed speeds[] = {{38400, B38400}, {300, B300}};
  for (int round = 0; round < 10; ++round) {
    const Speed& to = speeds[round % 2];
    H_UART_u32SetBaudRate(0, to.baud);
    const std::string text = "round " + std::to_string(round) + "\r\n";
    for (char c : text) DD_UART_vSendByte(0, static_cast<U8>(c));
    // Whenever bytes wait for the peer, its side shows the new speed.
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < text.size() && std::chrono::steady_clock::now() < end) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      EXPECT_EQ(peer_speed(peer_), to.code) << "round " << round << ", " << got.size() << " bytes read";
      char buf[64];
      const ssize_t n = read(peer_, buf, sizeof buf);
      ASSERT_GT(n, 0);
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, text);
  }
}

TEST_F(UartTest, CharacterTimesAndUnsupportedRates) {
  open_channel(4800);
  struct Case {
    U32 baud;
    U32 micros;
    speed_t line_after;  // the unit's line speed after the call
  };
  const Case cases[] = {
      {4800, 2083, B4800},   {9600, 1041, B9600},
      {38400, 260, B38400},  {14400, 694, B38400},  // not in the table: the line stays as it was
      {115200, 86, B115200}, {0, 0, B115200},       // 0: nothing changed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(H_UART_u32SetBaudRate(0, c.baud), c.micros) << c.baud;
    termios t{};
    ASSERT_EQ(tcgetattr(DD_UART_psInfo(0)->dev_handle, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.line_after) << c.baud;
    EXPECT_EQ(cfgetispeed(&t), c.line_after) << c.baud;
  }
  EXPECT_EQ(DD_UART_nBaudBits(14400), -1);
}

TEST_F(UartTest, SetupWithRateZeroKeepsTheSpeedAndReturnsZero) {
  H_UART_u32Setup(0, 2400, FALSE);
  DD_UART_vKill(0);
  EXPECT_EQ(H_UART_u32Setup(0, 0, FALSE), 0u);
  ASSERT_GT(DD_UART_psInfo(0)->dev_handle, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(DD_UART_psInfo(0)->dev_handle, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_lflag, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

TEST_F(UartTest, HalfDuplexReceiveAfterSetupSendsNothingUntilTheModeAllows) {
  open_channel(115200);
  DD_UART_vSendByte(0, 0x55);
  H_UART_vPutChar(0, 0x56);
  EXPECT_TRUE(peer_read(200).empty());
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  H_UART_vPutChar(0, 0x57);
  EXPECT_EQ(peer_read(300), std::vector<U8>{0x57});
  EXPECT_EQ(DD_UART_bTxComplete(0), TRUE);
  EXPECT_EQ(DD_UART_bIsTxShifterEmpty(0), TRUE);
  // Transmit on, receive off: bytes go out. (A pseudo-terminal keeps its
  // receiver on whatever CREAD says, so the receive side is not checked here.)
  H_UART_vSetMode(0, UART_HALF_DUPLEX_TRANSMIT);
  EXPECT_EQ(DD_UART_psInfo(0)->xmit_enable.load(), TRUE);
  H_UART_vPutChar(0, 0x58);
  EXPECT_EQ(peer_read(300), std::vector<U8>{0x58});
  H_UART_vSetMode(0, UART_OFF);
  H_UART_vPutChar(0, 0x59);
  H_UART_vSetMode(0, static_cast<UART_MODE>(9));  // not a mode: nothing changes
  H_UART_vPutChar(0, 0x5A);
  EXPECT_TRUE(peer_read(200).empty());
  EXPECT_EQ(DD_UART_psInfo(0)->xmit_enable.load(), FALSE);
}

TEST_F(UartTest, KillEndsTheReaderBeforeTheDescriptorGoesAndInitReopens) {
  open_channel(115200);
  ASSERT_NE(DD_UART_psInfo(0)->uart_read_thread, pthread_t{});
  DD_UART_vKill(0);
  EXPECT_EQ(DD_UART_psInfo(0)->uart_read_thread, pthread_t{});
  EXPECT_EQ(DD_UART_psInfo(0)->dev_handle, 0);
  EXPECT_EQ(DD_UART_bRxCharAvail(0), FALSE);
  // Bytes of a closed channel go nowhere; the channel comes back whole.
  DD_UART_vSendByte(0, 0x11);
  H_UART_u32Setup(0, 115200, FALSE);
  ASSERT_NE(DD_UART_psInfo(0)->uart_read_thread, pthread_t{});
  peer_write({0x42});
  ASSERT_TRUE(eventually([] { return DD_UART_bRxCharAvail(0) == TRUE; }, 3000));
  EXPECT_EQ(DD_UART_u8Getch(0), 0x42);
}

TEST_F(UartTest, ChannelsAboveTwoAreRefused) {
  H_UART_u32Setup(3, 9600, FALSE);
  EXPECT_EQ(DD_UART_psInfo(3), nullptr);
  EXPECT_EQ(DD_UART_u8Getch(3), 0xFF);
  EXPECT_EQ(DD_UART_bRxCharAvail(3), FALSE);
  EXPECT_EQ(DD_UART_u32FetchTxCount(3), 0u);
  EXPECT_EQ(DD_UART_bTxComplete(3), TRUE);
  EXPECT_EQ(DD_UART_bIsTxShifterEmpty(3), TRUE);
  DD_UART_vSendByte(3, 1);
  DD_UART_vKill(3);
  EXPECT_TRUE(sim_serial::peer_path(3).empty());
}

TEST_F(UartTest, LinesAreLoggedAndListedInTheRoot) {
  open_channel(9600);
  std::ifstream in(root_.host("/uart_peers.txt"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line.rfind("0 /dev/pts/", 0), 0u) << line;
  EXPECT_NE(line.find(sim_serial::peer_path(0)), std::string::npos) << line;
}

TEST_F(UartTest, ChannelFromTheEnvironmentIsOpenedDirectly) {
  // A pseudo-terminal of the test stands for a USB receiver given by path.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  setenv("TORVEX_UART1", slave.c_str(), 1);
  H_UART_u32Setup(1, 9600, FALSE);
  unsetenv("TORVEX_UART1");
  ASSERT_GT(DD_UART_psInfo(1)->dev_handle, 0);
  EXPECT_TRUE(sim_serial::peer_path(1).empty()) << "no relay for a given device";
  const U8 byte = 0x24;
  ASSERT_EQ(write(master, &byte, 1), 1);
  ASSERT_TRUE(eventually([] { return DD_UART_bRxCharAvail(1) == TRUE; }, 3000));
  EXPECT_EQ(DD_UART_u8Getch(1), 0x24);
  DD_UART_vKill(1);
  close(master);
}

}  // namespace

// XMODEM-1K transfers against a PC played by the test on channel 0's queues.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/l_queue.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_xmodem.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/virtual_drive.h"
#include "xmodem_blocks.h"

namespace {

using xmodem_test::block;
using xmodem_test::crc_xmodem;

using test_support::eventually;

using xmodem_test::ACK;
using xmodem_test::CAN;
using xmodem_test::EOT;
using xmodem_test::NAK;
using xmodem_test::SOH;
using xmodem_test::STX;

// The PC's side of channel 0: what it sends goes into the unit's receive
// queue, what the unit sends comes out of its transmit queue.
struct Pc {
  void send(std::vector<U8> bytes) {
    for (U8 b : bytes) {
      // The receive queue is fed from a 16-bit entry, while recv() takes single bytes from the
      // transmit queue.
      const U16 e = b;
      ASSERT_EQ(L_QUEUE_PutWaitTicks(Q_RECEIVE_UART0, &e, 5000), 0);
    }
  }
  void send(U8 b) { send(std::vector<U8>{b}); }
  // The next byte the unit sends, -1 when none comes within `ms` (real time).
  int recv(int ms = 5000) {
    // The limit runs on the steady clock and not on svc_clock, so it also expires while a test
    // holds the virtual clock still.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    U8 b = 0;
    while (L_QUEUE_Get(Q_TRANSMIT_UART0, &b) != 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return b;
  }
  // Stops at the first byte that does not come, so a silent unit costs one time limit rather than
  // one for each byte. Callers see it as a short result and check the size.
  std::vector<U8> recv_n(size_t n) {
    std::vector<U8> out;
    for (size_t i = 0; i < n; ++i) {
      const int b = recv();
      if (b < 0) break;
      out.push_back(static_cast<U8>(b));
    }
    return out;
  }
  // Waits for the receiver's "C" (skipping repeats of it).
  bool await_start() { return recv() == 'C'; }
};

// The i >> 8 term keeps the 256-byte cycle of i * 13 from repeating. With seed 5, byte 0 is 5 and
// byte 1024 is 9, so two 1K blocks of one pattern differ.
std::vector<U8> pc_pattern(size_t n, U8 seed) {
  std::vector<U8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<U8>(seed + i * 13 + (i >> 8));
  return v;
}

// Moves the virtual clock to the end of each wait of the unit's in turn
// until `done` holds (or `limit_ms` of virtual time have passed); returns the
// virtual milliseconds that passed. The unit meets every one of its waits
// however slowly a loaded machine runs it: a clock moved in steps of real
// time ran through its waits while it sat between them.
template <typename F>
U64 advance_until(F done, U64 limit_ms) {
  const U64 start = svc_clock::mono_ms();
  test_clock::advance_through_deadlines(done, limit_ms);
  return svc_clock::mono_ms() - start;
}

// The unit has put an answer into its transmit queue.
bool answered() { return L_QUEUE_Inquire(Q_TRANSMIT_UART0) > 0; }

// Runs a transfer in its own thread while the test's thread plays the PC. The two exchange the
// line's bytes through channel 0's two queues; `done_` lets the test watch for the end without
// blocking, and finish() joins the thread and hands over the result. A test that needs time to
// pass switches to the virtual clock before start(), so that the unit's waits are measured on it
// from the beginning.
class XmodemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    // Both queues start empty, so that bytes left over by an earlier transfer are not taken for
    // this one's.
    L_QUEUE_Purge(Q_TRANSMIT_UART0);
    L_QUEUE_Purge(Q_RECEIVE_UART0);
  }
  void TearDown() override {
    // A test that failed half way leaves the unit waiting on the virtual
    // clock: the clock moves until the transfer gives up, so that the
    // failure is reported rather than the join waiting for ever.
    if (unit_.joinable() && svc_clock::is_virtual()) test_clock::advance_through_deadlines(done_, 3600000);
    // A std::thread destroyed while still joinable ends the whole program, so the join happens
    // here even after a failed test.
    if (unit_.joinable()) unit_.join();
    // The real clock returns after the join, so the unit does not change clocks in the middle of a
    // wait.
    svc_clock::use_real();
  }
  // Runs `transfer` in the unit's own thread.
  void start(std::function<BOOLEAN()> transfer) {
    // Cleared before the thread exists, since a test may run several transfers in turn and the
    // last one left it true.
    done_ = false;
    unit_ = std::thread([this, transfer] {
      // The result is stored before the flag, so whoever sees `done_` set also finds the result in
      // place.
      result_ = transfer();
      done_ = true;
    });
  }
  BOOLEAN finish() {
    // After the join the buffers and sizes the transfer wrote can be read without a race. The
    // thread is also no longer joinable, so TearDown skips it and start() may assign a new one.
    unit_.join();
    return result_;
  }

  std::thread unit_;
  std::atomic<bool> done_{false};
  std::atomic<BOOLEAN> result_{FALSE};
  Pc pc_;
};

TEST_F(XmodemTest, BufferGoesAsThreeOneKilobyteBlocksThenEot) {
  std::vector<U8> data = pc_pattern(2500, 5);
  start([&] { return U_XMODEM_bTransmit(0, data.data(), static_cast<S32>(data.size()), nullptr, nullptr); });
  pc_.send('C');
  // 2500 bytes are 1024 + 1024 + 452. The third block still goes out at full size, with 572 bytes
  // of 0x1A behind the data.
  const size_t counts[] = {1024, 1024, 452};
  for (U8 n = 1; n <= 3; ++n) {
    const std::vector<U8> got = pc_.recv_n(1029);
    ASSERT_EQ(got.size(), 1029u);
    EXPECT_EQ(got[0], STX);
    EXPECT_EQ(got[1], n);
    EXPECT_EQ(got[2], static_cast<U8>(~n));
    const std::vector<U8> payload(got.begin() + 3, got.begin() + 1027);
    // The block numbers start at 1 and the offsets at 0: blocks 1, 2 and 3 begin at 0, 1024 and
    // 2048.
    const size_t from = (n - 1) * 1024u;
    const std::vector<U8> expected_data(data.begin() + static_cast<long>(from),
                                        data.begin() + static_cast<long>(from + counts[n - 1]));
    EXPECT_TRUE(std::equal(expected_data.begin(), expected_data.end(), payload.begin())) << int(n);
    for (size_t i = counts[n - 1]; i < 1024; ++i) ASSERT_EQ(payload[i], 0x1A) << "padding at " << i;
    // The CRC covers the padding as well as the data, and travels with its high byte first.
    EXPECT_EQ((got[1027] << 8) | got[1028], crc_xmodem(payload));
    pc_.send(ACK);
  }
  EXPECT_EQ(pc_.recv(), EOT);
  pc_.send(ACK);
  EXPECT_EQ(finish(), TRUE);
}

TEST_F(XmodemTest, EmptyBufferStillSendsOnePaddingBlock) {
  U8 byte = 0;
  // A size of 0 does not lead straight to EOT: one block made up of padding goes first, and it
  // needs its ACK like one with data.
  start([&] { return U_XMODEM_bTransmit(0, &byte, 0, nullptr, nullptr); });
  pc_.send({'x', 'C'});  // noise before the start is discarded
  const std::vector<U8> got = pc_.recv_n(1029);
  ASSERT_EQ(got.size(), 1029u);
  EXPECT_EQ(got[1], 1);
  EXPECT_TRUE(std::all_of(got.begin() + 3, got.begin() + 1027, [](U8 b) { return b == 0x1A; }));
  pc_.send(ACK);
  EXPECT_EQ(pc_.recv(), EOT);
  // A NAK of the first EOT is answered by a second one.
  pc_.send(NAK);
  EXPECT_EQ(pc_.recv(), EOT);
  pc_.send(ACK);
  EXPECT_EQ(finish(), TRUE);
}

// A block source for the transmitter. Each call hands out one byte, the number of blocks still to
// come, and returns the count of bytes written; a return of 0 ends the data. The counter lives in
// the object that `param` points to, as a static function has no object of its own.
struct Feeder {
  int blocks_left;
  static U32 next(U8* buffer, void* param) {
    auto* f = static_cast<Feeder*>(param);
    if (f->blocks_left == 0) return 0;
    --f->blocks_left;
    buffer[0] = static_cast<U8>(f->blocks_left);
    return 1;
  }
};

TEST_F(XmodemTest, BlockNumbersWrapSoThe256thIsZero) {
  // 257 blocks take the number past its wrap: block 255 carries 255, block 256 carries 0 and block
  // 257 carries 1 again.
  Feeder feeder{257};
  std::vector<U8> buffer(1024);
  // The size is 0 here, as the data comes from the callback; the buffer is the place where it puts
  // each block.
  start([&] { return U_XMODEM_bTransmit(0, buffer.data(), 0, Feeder::next, &feeder); });
  pc_.send('C');
  for (int n = 1; n <= 257; ++n) {
    const std::vector<U8> got = pc_.recv_n(1029);
    ASSERT_EQ(got.size(), 1029u);
    ASSERT_EQ(got[1], static_cast<U8>(n));
    ASSERT_EQ(got[2], static_cast<U8>(~n));
    if (n == 256) {
      EXPECT_EQ(got[1], 0);
      EXPECT_EQ(got[2], 0xFF);
    }
    // The feeder counts down before it writes, so block n holds 257 - n cut to a byte: 256 becomes
    // 0 in the first block, and block 256 holds 1.
    ASSERT_EQ(got[3], static_cast<U8>(257 - n));
    pc_.send(ACK);
  }
  EXPECT_EQ(pc_.recv(), EOT);
  pc_.send(ACK);
  EXPECT_EQ(finish(), TRUE);
}

// lrzsz's rx first waits a second for a repeated EOT, then acknowledges.
TEST_F(XmodemTest, EotAcknowledgedOnlyAfterASecondStillSucceeds) {
  svc_clock::use_virtual();
  U8 byte = 0x33;
  start([&] { return U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr); });
  pc_.send('C');
  ASSERT_EQ(pc_.recv_n(1029).size(), 1029u);
  pc_.send(ACK);
  EXPECT_EQ(pc_.recv(), EOT);
  // Three steps of 600 ms make 1800 ms, longer than the second such a receiver waits. The short
  // real sleep before each step gives the unit's thread time to reach its wait, so that the step
  // counts towards it.
  for (int s = 0; s < 3; ++s) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    svc_clock::advance_ms(600);
  }
  EXPECT_FALSE(done_.load());
  pc_.send(ACK);
  EXPECT_EQ(finish(), TRUE);
}

TEST_F(XmodemTest, EotNeverAnsweredGivesFalse) {
  svc_clock::use_virtual();
  U8 byte = 0x33;
  start([&] { return U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr); });
  pc_.send('C');
  ASSERT_EQ(pc_.recv_n(1029).size(), 1029u);
  pc_.send(ACK);
  EXPECT_EQ(pc_.recv(), EOT);
  // The 60000 ms are just the test's own limit. What is checked is that the unit goes on waiting
  // for at least 10 virtual seconds before it gives up.
  EXPECT_GE(advance_until([this] { return done_.load(); }, 60000), 10000u);
  EXPECT_EQ(finish(), FALSE);
}

TEST_F(XmodemTest, CanDuringABlockEndsTheTransmission) {
  std::vector<U8> data = pc_pattern(100, 1);
  start([&] { return U_XMODEM_bTransmit(0, data.data(), 100, nullptr, nullptr); });
  pc_.send('C');
  ASSERT_EQ(pc_.recv_n(1029).size(), 1029u);
  // One CAN in place of the ACK is enough to end a transmission, whereas the receiver's tests send
  // two before a block. The real clock is in use, so the end does not depend on a long time-out.
  pc_.send(CAN);
  EXPECT_EQ(finish(), FALSE);
}

TEST_F(XmodemTest, PcThatNeverSendsStartGivesUp120SecondsAfterItsLastCharacter) {
  svc_clock::use_virtual();
  U8 byte = 0;
  start([&] { return U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  svc_clock::advance_ms(50000);
  pc_.send('x');
  // The unit must have taken the 'x' before the clock moves on; otherwise the next step could
  // count towards the wait before that character.
  ASSERT_TRUE(eventually([] { return L_QUEUE_Inquire(Q_RECEIVE_UART0) == 0; }, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The clock now stands 169900 ms after the start but 119900 ms after the 'x'. A limit counted
  // from the start would have run out already, so this shows that a character, even a meaningless
  // one, starts it afresh.
  svc_clock::advance_ms(119900);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done_.load()) << "gave up before 120 s after the last character";
  advance_until([this] { return done_.load(); }, 60000);
  ASSERT_TRUE(eventually([this] { return done_.load(); }, 3000));
  EXPECT_EQ(finish(), FALSE);
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART0), 0) << "nothing sent without a start";
}

TEST_F(XmodemTest, NakIsNotAnsweredAtOnceButAfterTheTenReadsRunOut) {
  svc_clock::use_virtual();
  std::vector<U8> data = pc_pattern(10, 2);
  start([&] { return U_XMODEM_bTransmit(0, data.data(), 10, nullptr, nullptr); });
  pc_.send('C');
  ASSERT_EQ(pc_.recv_n(1029).size(), 1029u);
  pc_.send(NAK);
  // The NAK has to be out of the queue before the measurement starts, so that the time counted
  // below begins with the unit's next read.
  ASSERT_TRUE(eventually([] { return L_QUEUE_Inquire(Q_RECEIVE_UART0) == 0; }, 2000));
  // Nine more reads of one second each, then 100 ms, before the resend.
  const U64 waited = advance_until([] { return L_QUEUE_Inquire(Q_TRANSMIT_UART0) > 0; }, 60000);
  // Nine reads of 1000 ms and the pause of 100 ms make 9100 ms.
  EXPECT_GE(waited, 9100u) << "resent before its reads ran out";
  const std::vector<U8> again = pc_.recv_n(1029);
  ASSERT_EQ(again.size(), 1029u);
  // The resent block keeps its number, so a receiver that did get the first copy can recognise the
  // repeat.
  EXPECT_EQ(again[1], 1);
  pc_.send(ACK);
  EXPECT_EQ(pc_.recv(), EOT);
  pc_.send(ACK);
  EXPECT_EQ(finish(), TRUE);
}

// ---- Receiving ----

TEST_F(XmodemTest, ReceivesBlocksOfBothSizesIntoTheBuffer) {
  std::vector<U8> buffer(4096);
  // `size` works both ways: it gives the room in the buffer to the receiver, and holds the number
  // of bytes received once the transfer is over.
  S32 size = static_cast<S32>(buffer.size());
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
  ASSERT_TRUE(pc_.await_start());
  const std::vector<U8> a = pc_pattern(1024, 3), b = pc_pattern(128, 4);
  pc_.send(block(STX, 1, a));
  EXPECT_EQ(pc_.recv(), ACK);
  pc_.send(block(SOH, 2, b));
  EXPECT_EQ(pc_.recv(), ACK);
  // The first EOT is answered with NAK and just the second with ACK, so a single damaged character
  // that looks like EOT does not pass for the end of the file.
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), NAK);
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), ACK);
  EXPECT_EQ(finish(), TRUE);
  // 1024 + 128 = 1152: the short block follows the long one directly, without being filled up to
  // 1K.
  EXPECT_EQ(size, 1152);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), buffer.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer.begin() + 1024));
}

TEST_F(XmodemTest, RepeatedBlockAfterALostAckIsAcknowledgedAndDropped) {
  std::vector<U8> buffer(4096, 0);
  S32 size = static_cast<S32>(buffer.size());
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
  ASSERT_TRUE(pc_.await_start());
  const std::vector<U8> a = pc_pattern(1024, 7), b = pc_pattern(1024, 9);
  pc_.send(block(STX, 1, a));
  EXPECT_EQ(pc_.recv(), ACK);
  // The receiver awaits number 2 by now. It has to acknowledge the old number 1 again, or the
  // sender would keep repeating it, but must not store it: the final size is 2048 and not 3072.
  pc_.send(block(STX, 1, a));  // our ACK was lost on the way
  EXPECT_EQ(pc_.recv(), ACK);
  pc_.send(block(STX, 2, b));
  EXPECT_EQ(pc_.recv(), ACK);
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), NAK);
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), ACK);
  EXPECT_EQ(finish(), TRUE);
  EXPECT_EQ(size, 2048) << "the repeated copy must not be kept";
  EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer.begin() + 1024));
}

TEST_F(XmodemTest, BadCrcIsNakedOnceTheLineIsQuietAndTheEleventhErrorCancels) {
  svc_clock::use_virtual();
  std::vector<U8> buffer(2048);
  S32 size = static_cast<S32>(buffer.size());
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
  ASSERT_TRUE(pc_.await_start());
  const std::vector<U8> a = pc_pattern(1024, 1);
  for (int i = 1; i <= 10; ++i) {
    pc_.send(block(STX, 1, a, false));
    // The clock stops at the first answer, so the time returned is how long the unit held back its
    // NAK: at least one second of quiet line.
    EXPECT_GE(advance_until(answered, 10000), 1000u) << i;
    ASSERT_EQ(pc_.recv(), NAK) << i;
  }
  pc_.send(block(STX, 1, a, false));
  // The CANs are read without moving the clock, so this answer does not wait for a quiet line as
  // the NAKs did.
  EXPECT_EQ(pc_.recv_n(8), std::vector<U8>(8, CAN));
  EXPECT_EQ(finish(), FALSE);
  EXPECT_EQ(size, 0);
}

TEST_F(XmodemTest, TwoCansBeforeTheFirstBlockGiveFalseAndNothing) {
  std::vector<U8> buffer(1024);
  S32 size = static_cast<S32>(buffer.size());
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
  ASSERT_TRUE(pc_.await_start());
  pc_.send({CAN, CAN});
  EXPECT_EQ(finish(), FALSE);
  // The size went in as 1024. After a transfer without a good block it comes back as 0, so the
  // caller is not left with the buffer's room as a length.
  EXPECT_EQ(size, 0);
}

// A transfer that does not end with a confirmed EOT is a failure, whatever
// arrived before it.
TEST_F(XmodemTest, EndsWithoutAConfirmedEotAreFailures) {
  struct Case {
    const char* what;
    std::vector<U8> ending;
    bool cancels_back;  // the unit answers with eight CAN
  };
  const Case cases[] = {
      {"CAN CAN between blocks", {CAN, CAN}, false},
      {"CAN after the first EOT", {EOT, CAN}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so each pass clears the answers of the one before; a
    // leftover byte would be read in place of the 'C'.
    L_QUEUE_Purge(Q_TRANSMIT_UART0);
    std::vector<U8> buffer(2048);
    S32 size = static_cast<S32>(buffer.size());
    start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
    ASSERT_TRUE(pc_.await_start());
    pc_.send(block(STX, 1, pc_pattern(1024, 2)));
    ASSERT_EQ(pc_.recv(), ACK);
    pc_.send(c.ending);
    // The ending is sent in one go, but the NAK for its EOT still comes before the CANs and has to
    // be read first.
    if (c.ending[0] == EOT) {
      EXPECT_EQ(pc_.recv(), NAK);
    }
    if (c.cancels_back) {
      EXPECT_EQ(pc_.recv_n(8), std::vector<U8>(8, CAN));
    }
    EXPECT_EQ(finish(), FALSE);
    // The block acknowledged before the failure stays counted, so the size alone does not tell a
    // complete transfer from a broken one; the result does.
    EXPECT_EQ(size, 1024);
  }
}

TEST_F(XmodemTest, SecondEotNeverComingGivesFalseOnTheVirtualClock) {
  svc_clock::use_virtual();
  std::vector<U8> buffer(1024);
  S32 size = static_cast<S32>(buffer.size());
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
  ASSERT_TRUE(pc_.await_start());
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), NAK);
  // The wait for the second EOT lasts at least 10 virtual seconds. The clock is moved until the
  // transfer is over, and the eight CANs stay in the queue to be read afterwards.
  EXPECT_GE(advance_until([this] { return done_.load(); }, 60000), 10000u);
  EXPECT_EQ(pc_.recv_n(8), std::vector<U8>(8, CAN));
  EXPECT_EQ(finish(), FALSE);
}

// Collects what the receiver hands to its callback. A call with a count of 0 and no data marks the
// end and is counted apart from the blocks. Data is copied at once, because the receiver uses the
// same buffer for the next block.
struct Sink {
  std::vector<std::vector<U8>> blocks;
  int end_calls = 0;
  static void take(U32 count, U8* data, void* param) {
    auto* s = static_cast<Sink*>(param);
    if (count == 0) {
      EXPECT_EQ(data, nullptr);
      ++s->end_calls;
      return;
    }
    s->blocks.emplace_back(data, data + count);
  }
};

TEST_F(XmodemTest, CallbackGetsEachGoodBlockOnceThenTheEnd) {
  svc_clock::use_virtual();
  std::vector<U8> buffer(1024);
  S32 size = static_cast<S32>(buffer.size());
  Sink sink;
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, Sink::take, &sink); });
  ASSERT_TRUE(pc_.await_start());
  const std::vector<U8> a = pc_pattern(1024, 11), b = pc_pattern(128, 12), c = pc_pattern(1024, 13);
  pc_.send(block(STX, 1, a));
  EXPECT_EQ(pc_.recv(), ACK);
  // Block 2 comes first with a spoilt CRC. That copy must not reach the callback, so the sink ends
  // up with three blocks although four were sent.
  pc_.send(block(SOH, 2, b, false));
  // The NAK waits for a quiet line, which on the virtual clock does not come about by itself.
  advance_until(answered, 10000);
  EXPECT_EQ(pc_.recv(), NAK);
  pc_.send(block(SOH, 2, b));
  EXPECT_EQ(pc_.recv(), ACK);
  pc_.send(block(STX, 3, c));
  EXPECT_EQ(pc_.recv(), ACK);
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), NAK);
  pc_.send(EOT);
  EXPECT_EQ(pc_.recv(), ACK);
  EXPECT_EQ(finish(), TRUE);
  ASSERT_EQ(sink.blocks.size(), 3u);
  EXPECT_EQ(sink.blocks[0], a);
  EXPECT_EQ(sink.blocks[1], b);
  EXPECT_EQ(sink.blocks[2], c);
  EXPECT_EQ(sink.end_calls, 1);
  // With a callback the size is not a total: the three blocks add up to 2176 bytes, but 1024 is
  // reported.
  EXPECT_EQ(size, 1024) << "the length of the last block delivered";
}

TEST_F(XmodemTest, BlockLargerThanTheRoomLeftIsCancelled) {
  std::vector<U8> buffer(1500);
  S32 size = static_cast<S32>(buffer.size());
  start([&] { return U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr); });
  ASSERT_TRUE(pc_.await_start());
  pc_.send(block(STX, 1, pc_pattern(1024, 1)));
  ASSERT_EQ(pc_.recv(), ACK);
  // After the first block 1500 - 1024 = 476 bytes are left, too few for another 1K block. The
  // transfer is cancelled rather than the block cut, and the size stays at the 1024 bytes of the
  // first.
  pc_.send(block(STX, 2, pc_pattern(1024, 2)));
  EXPECT_EQ(pc_.recv_n(8), std::vector<U8>(8, CAN));
  EXPECT_EQ(finish(), FALSE);
  EXPECT_EQ(size, 1024);
}

TEST_F(XmodemTest, AbortSendsEightCans) {
  // No transfer is running here: the call itself puts the CANs into the transmit queue, from the
  // test's own thread. The read after them shows that there are exactly eight.
  U_XMODEM_vAbortReceive();
  EXPECT_EQ(pc_.recv_n(8), std::vector<U8>(8, CAN));
  EXPECT_EQ(pc_.recv(50), -1);
}

TEST(XmodemCrc, MatchesTheCheckValue) {
  // The digits 1 to 9 are the customary input for comparing CRC variants, and 0x31C3 is the known
  // result for CRC-16/XMODEM. Checking the tests' own bitwise version too ensures that the two do
  // not merely agree on a shared mistake.
  const std::vector<U8> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(U_XMODEM_u16Crc(check.data(), 9), 0x31C3);
  EXPECT_EQ(crc_xmodem(check), 0x31C3);
}

}  // namespace

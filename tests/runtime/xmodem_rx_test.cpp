// The XMODEM receiver's pure state machine, driven with characters and
// time-outs alone: no queue, thread or clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/u_xmodem_rx.h"
#include "xmodem_blocks.h"

namespace {

using xmodem_test::block;
using xmodem_test::crc_xmodem;

using xmodem_test::ACK;
using xmodem_test::CAN;
using xmodem_test::EOT;
using xmodem_test::NAK;
using xmodem_test::SOH;
using xmodem_test::STX;

// Since 256 * 13 is 0 modulo 256, the product alone would repeat after 256 bytes; the i >> 7 term
// shifts each stretch of 128. With seed 3, v[0] is 3 and v[256] is 5, so data stored at a wrong
// offset shows.
std::vector<U8> pattern(size_t n, U8 seed) {
  std::vector<U8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<U8>(seed + i * 13 + (i >> 7));
  return v;
}

// One transfer: feeds characters, collects every reply in order.
struct Session {
  XMODEM_RX rx{};
  XMODEM_RX_STEP step{};
  std::vector<U8> replies;
  U64 now = 0;
  // `step` keeps just the latest result, while `replies` grows over the whole transfer and so
  // shows the order of the answers.
  void take(const XMODEM_RX_STEP& s) {
    step = s;
    replies.insert(replies.end(), s.au8Reply, s.au8Reply + s.u8ReplyCount);
  }
  void start(U8* buffer, S32 size, RECEIVE_BLOCK_FUNCTION* fn = nullptr, void* param = nullptr) {
    take(U_XMODEM_RX_sStart(&rx, buffer, size, fn, param, now));
  }
  // Each character moves the time on by 1 ms. The check before it also fails a test that goes on
  // feeding a finished transfer, so the end must not come before the last character given.
  void send(const std::vector<U8>& bytes) {
    for (U8 b : bytes) {
      ASSERT_FALSE(step.bDone);
      take(U_XMODEM_RX_sChar(&rx, b, ++now));
    }
  }
  // The time jumps by exactly the wait the last step asked for, so the time-out comes at the
  // earliest moment it is due.
  void silence() {
    ASSERT_FALSE(step.bDone);
    now += step.u32WaitMs;
    take(U_XMODEM_RX_sTimeout(&rx, now));
  }
};

TEST(XmodemRx, ReceivesBothBlockSizesDropsARepeatAndEndsOnTheSecondEot) {
  const std::vector<U8> a = pattern(128, 3), b = pattern(1024, 9);
  // The buffer starts as zeros so that the check of the byte after the two blocks can tell whether
  // the repeat was written there.
  std::vector<U8> buffer(2048, 0);
  Session s;
  s.start(buffer.data(), static_cast<S32>(buffer.size()));
  EXPECT_TRUE(s.step.bReplyRequired);
  EXPECT_EQ(s.step.u32WaitMs, 1000u);
  s.send(block(SOH, 1, a));
  s.send(block(STX, 2, b));
  EXPECT_EQ(s.step.u32WaitMs, 5000u);  // between blocks
  s.send(block(STX, 2, b));            // the sender missed our ACK
  s.send({EOT});
  EXPECT_FALSE(s.step.bDone);
  s.send({EOT});
  ASSERT_TRUE(s.step.bDone);
  EXPECT_EQ(s.step.bResult, TRUE);
  // The 'C' comes from the start, the three ACKs answer block 1, block 2 and the repeat of block
  // 2, the NAK answers the first EOT and the last ACK the second.
  EXPECT_EQ(s.replies, (std::vector<U8>{'C', ACK, ACK, ACK, NAK, ACK}));
  EXPECT_EQ(s.rx.u32Received, 128u + 1024u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), buffer.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer.begin() + 128));
  EXPECT_EQ(buffer[128 + 1024], 0);  // the repeat went nowhere
}

TEST(XmodemRx, StartPhaseAsksAgainUntilItsLimit) {
  struct Case {
    U64 silent_ms;  // time of the last time-out
    bool done;
  } cases[] = {{119000, false}, {119999, false}, {120000, true}};
  for (const Case& c : cases) {
    std::vector<U8> buffer(128);
    Session s;
    s.start(buffer.data(), 128);
    // One time-out arrives directly at the chosen time, so the limit is shown to depend on the
    // time since the start at 0 and not on how many time-outs came before: 119999 ms still brings
    // another 'C', 120000 ms ends the transfer.
    s.now = c.silent_ms;
    s.take(U_XMODEM_RX_sTimeout(&s.rx, s.now));
    EXPECT_EQ(s.step.bDone != FALSE, c.done) << c.silent_ms;
    if (!c.done) {
      EXPECT_EQ(s.replies, (std::vector<U8>{'C', 'C'})) << c.silent_ms;
      EXPECT_TRUE(s.step.bReplyRequired);
    } else {
      EXPECT_EQ(s.step.bResult, FALSE);
    }
  }
}

TEST(XmodemRx, ABlockLargerThanTheRoomLeftCancels) {
  // Room for 127, 128 and 129 bytes against a 128-byte block.
  for (S32 room : {127, 128, 129}) {
    std::vector<U8> buffer(static_cast<size_t>(room));
    Session s;
    s.start(buffer.data(), room);
    const std::vector<U8> b = block(SOH, 1, pattern(128, 1));
    // Refused at the block number, before any data byte: only its head goes.
    s.send(room < 128 ? std::vector<U8>(b.begin(), b.begin() + 3) : b);
    // With room for 127 the transfer must end exactly at the third character, the complement: an
    // earlier end trips the check in send(), a later one the check here. Room for 128 is an exact
    // fit and is accepted.
    if (room < 128) {
      ASSERT_TRUE(s.step.bDone) << room;
      EXPECT_EQ(s.step.bResult, FALSE);
      EXPECT_EQ(s.replies, (std::vector<U8>{'C', CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN}));
    } else {
      EXPECT_FALSE(s.step.bDone) << room;
      EXPECT_EQ(s.replies.back(), ACK) << room;
      EXPECT_EQ(s.rx.u32Received, 128u);
    }
  }
}

TEST(XmodemRx, TheEleventhFaultInARowCancels) {
  std::vector<U8> buffer(1024);
  Session s;
  s.start(buffer.data(), 1024);
  for (int i = 1; i <= 10; ++i) {
    const size_t before = s.replies.size();
    // The number stays 1 throughout, as a block with a bad CRC is not accepted and the same one is
    // still awaited.
    s.send(block(SOH, 1, pattern(128, 2), false));
    ASSERT_FALSE(s.step.bDone) << i;
    EXPECT_EQ(s.replies.size(), before) << "no answer before the line is quiet " << i;
    s.silence();
    EXPECT_EQ(s.replies.back(), NAK) << i;
  }
  // The eleventh bad block is answered at once with eight CANs, without the silence that the ten
  // before it needed.
  s.send(block(SOH, 1, pattern(128, 2), false));
  ASSERT_TRUE(s.step.bDone);
  EXPECT_EQ(s.step.bResult, FALSE);
  EXPECT_EQ(std::count(s.replies.begin(), s.replies.end(), CAN), 8);
  EXPECT_EQ(s.rx.u32Received, 0u);
}

TEST(XmodemRx, FaultsAndEnds) {
  struct Case {
    const char* name;
    std::vector<int> line;  // characters; -1 a time-out
    BOOLEAN result;
    std::vector<U8> tail;  // the last replies
  } cases[] = {
      {"two CANs before a block", {CAN, CAN}, FALSE, {'C'}},
      {"one CAN and noise ask again", {CAN, 'x'}, FALSE, {'C', 'C'}},
      {"silence between blocks ends", {SOH, 1, 0xFE, -1, -1, -1}, FALSE, {NAK}},
      {"EOT not repeated cancels", {EOT, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, FALSE, {CAN}},
      {"EOT answered by CAN cancels", {EOT, CAN}, FALSE, {CAN}},
      {"an immediate end", {EOT, EOT}, TRUE, {NAK, ACK}},
  };
  // A row may list more time-outs than the receiver needs, because the loop stops at the end of
  // the transfer. The row sets an upper limit, not an exact count.
  for (const Case& c : cases) {
    std::vector<U8> buffer(128);
    Session s;
    s.start(buffer.data(), 128);
    for (int v : c.line) {
      if (s.step.bDone) break;
      if (v < 0) {
        s.silence();
      } else {
        s.send({static_cast<U8>(v)});
      }
    }
    // This row is the one that must leave the transfer open, so its `result` is not looked at.
    if (std::string(c.name) == "one CAN and noise ask again") {
      EXPECT_FALSE(s.step.bDone) << c.name;
    } else {
      ASSERT_TRUE(s.step.bDone) << c.name;
      EXPECT_EQ(s.step.bResult, c.result) << c.name;
    }
    ASSERT_GE(s.replies.size(), c.tail.size()) << c.name;
    // The comparison runs backwards from the last reply, so a row names just the end of the
    // replies. A tail of NAK alone therefore also shows that no CAN followed it.
    EXPECT_TRUE(std::equal(c.tail.rbegin(), c.tail.rend(), s.replies.rbegin())) << c.name;
  }
}

// A block cut short by a stall: the rest of it, arriving late, is full of
// bytes that look like block starts. They are skipped until the line is
// quiet; one NAK, and the block sent again is taken.
TEST(XmodemRx, TheRestOfAFailedBlockIsSkippedUntilTheLineIsQuiet) {
  const std::vector<U8> a = pattern(128, 5);
  std::vector<U8> b(1024);
  // The data is made of nothing but STX and SOH, so a receiver that looked for a block start in
  // the late rest would find one at once.
  for (size_t i = 0; i < b.size(); ++i) b[i] = i % 3 == 0 ? STX : SOH;
  std::vector<U8> buffer(2048, 0);
  Session s;
  s.start(buffer.data(), static_cast<S32>(buffer.size()));
  s.send(block(SOH, 1, a));
  const std::vector<U8> whole = block(STX, 2, b);
  // These 100 characters are the 3 of the head and 97 of data; the other 929 come after the stall.
  s.send(std::vector<U8>(whole.begin(), whole.begin() + 100));
  s.silence();  // the stall
  EXPECT_EQ(s.replies, (std::vector<U8>{'C', ACK}));
  s.send(std::vector<U8>(whole.begin() + 100, whole.end()));
  EXPECT_EQ(s.step.u32WaitMs, 1000u);
  EXPECT_EQ(s.replies, (std::vector<U8>{'C', ACK})) << "nothing answered while the rest comes";
  s.silence();
  s.send(whole);
  s.send({EOT, EOT});
  ASSERT_TRUE(s.step.bDone);
  EXPECT_EQ(s.step.bResult, TRUE);
  // The first NAK asks for the failed block once the line is quiet, the ACK after it takes the
  // block sent again, and the second NAK answers the first EOT.
  EXPECT_EQ(s.replies, (std::vector<U8>{'C', ACK, NAK, ACK, NAK, ACK}));
  EXPECT_EQ(s.rx.u32Received, 128u + 1024u);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer.begin() + 128));
}

// A line that never falls quiet after a failed block is answered with NAK
// after two 1K blocks' worth (2058 characters) of skipping.
TEST(XmodemRx, ALineThatNeverFallsQuietIsAnsweredAfterTwoBlocksWorth) {
  // A 1K block is 3 + 1024 + 2 = 1029 characters, and two make 2058. At 2057 the last reply is
  // still the 'C' of the start.
  for (size_t noise : {2057u, 2058u}) {
    std::vector<U8> buffer(1024);
    Session s;
    s.start(buffer.data(), 1024);
    s.send(block(SOH, 1, pattern(128, 6), false));
    s.send(std::vector<U8>(noise, 'x'));
    EXPECT_EQ(s.replies.back() == NAK, noise == 2058u) << noise;
    EXPECT_FALSE(s.step.bDone) << noise;
    if (noise == 2058u) {
      EXPECT_EQ(s.step.u32WaitMs, 5000u) << "awaiting the block again";
    }
  }
}

TEST(XmodemRx, ACallbackGetsEachBlockThroughOneBuffer) {
  struct Got {
    std::vector<std::vector<U8>> blocks;
  } got;
  // The data is copied because the next block is written over it. The lambda captures nothing,
  // which lets it pass as a plain function pointer; the collector travels in `param`.
  auto fn = [](U32 count, U8* data, void* param) { static_cast<Got*>(param)->blocks.emplace_back(data, data + count); };
  std::vector<U8> buffer(1024);
  Session s;
  s.start(buffer.data(), 1024, fn, &got);
  const std::vector<U8> a = pattern(1024, 4), b = pattern(128, 8);
  s.send(block(STX, 1, a));
  // Block 1 filled the 1024 bytes completely. Block 2 is taken all the same, as with a callback
  // each block starts again at the buffer's beginning.
  s.send(block(SOH, 2, b));
  s.send({EOT, EOT});
  ASSERT_TRUE(s.step.bDone);
  EXPECT_EQ(s.step.bResult, TRUE);
  ASSERT_EQ(got.blocks.size(), 2u);
  EXPECT_EQ(got.blocks[0], a);
  EXPECT_EQ(got.blocks[1], b);
  EXPECT_EQ(s.rx.u32Received, 128u);  // the last block's length
}

}  // namespace

// The XMODEM sender's pure state machine, driven with the receiver's answers
// and time-outs alone: no queue, thread or clock.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/u_xmodem_tx.h"
#include "xmodem_blocks.h"

namespace {

using xmodem_test::ACK;
using xmodem_test::CAN;
using xmodem_test::NAK;
constexpr int kTimeout = -1;

// One transfer of `blocks` blocks: the answers are fed to every read in
// order (past them, reads time out); the deeds come back as a text:
// 'B' and the block number for a block, 'P' a pause, 'E' an EOT.
struct SendSession {
  XMODEM_TX tx{};
  XMODEM_TX_STEP step{};
  std::string deeds;
  U32 lastWait = 0;

  BOOLEAN run(unsigned blocks, const std::vector<int>& answers, int failSend = 0) {
    step = U_XMODEM_TX_sStart(&tx);
    size_t next = 0;
    unsigned given = 0;
    int sends = 0;
    for (int n = 0; n < 10000 && step.eDo != XMODEM_TX_DONE; ++n) {
      switch (step.eDo) {
        case XMODEM_TX_READ: {
          lastWait = step.u32WaitMs;
          const int a = next < answers.size() ? answers[next++] : kTimeout;
          step = a == kTimeout ? U_XMODEM_TX_sTimeout(&tx) : U_XMODEM_TX_sChar(&tx, static_cast<U8>(a));
          break;
        }
        case XMODEM_TX_NEXT_DATA:
          step = U_XMODEM_TX_sData(&tx, given < blocks ? TRUE : FALSE);
          ++given;
          break;
        case XMODEM_TX_SEND_BLOCK:
          deeds += "B" + std::to_string(step.u8Block);
          step = U_XMODEM_TX_sSent(&tx, ++sends == failSend ? FALSE : TRUE);
          break;
        case XMODEM_TX_PAUSE:
          EXPECT_EQ(step.u32WaitMs, 100u);
          deeds += "P";
          step = U_XMODEM_TX_sPaused(&tx);
          break;
        case XMODEM_TX_SEND_EOT:
          deeds += "E";
          step = U_XMODEM_TX_sSent(&tx, TRUE);
          break;
        case XMODEM_TX_DONE:
          break;
      }
    }
    EXPECT_EQ(step.eDo, XMODEM_TX_DONE);
    return step.bResult;
  }
};

std::vector<int> times(int n, int answer) { return std::vector<int>(static_cast<size_t>(n), answer); }
std::vector<int> seq(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const std::vector<int>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(XmodemTx, AnswersAndTheirDeeds) {
  struct Case {
    const char* name;
    unsigned blocks;
    std::vector<int> answers;
    int failSend;
    BOOLEAN result;
    std::string deeds;
  };
  const std::vector<Case> cases = {
      {"two blocks", 2, {'C', ACK, ACK, ACK}, 0, TRUE, "B1B2E"},
      {"no data: only EOT", 0, {'C', ACK}, 0, TRUE, "E"},
      {"other characters before the C", 1, {'x', NAK, 'C', ACK, ACK}, 0, TRUE, "B1E"},
      // A NAK uses up a read only: the block goes again after ten.
      {"nine NAKs then ACK", 1, seq({{'C'}, times(9, NAK), {ACK, ACK}}), 0, TRUE, "B1E"},
      {"ten NAKs: again after a pause", 1, seq({{'C'}, times(10, NAK), {ACK, ACK}}), 0, TRUE, "B1PB1E"},
      {"ten misses: again after a pause", 1, seq({{'C'}, times(10, kTimeout), {ACK, ACK}}), 0, TRUE,
       "B1PB1E"},
      {"a failed send: again after a pause", 1, {'C', ACK, ACK}, 1, TRUE, "B1PB1E"},
      {"CAN as the answer", 1, {'C', NAK, CAN}, 0, FALSE, "B1"},
      {"EOT NAKed, then ACKed", 1, {'C', ACK, NAK, ACK}, 0, TRUE, "B1EE"},
      {"EOT NAKed, second EOT unanswered", 1, {'C', ACK, NAK}, 0, FALSE, "B1EE"},
      {"EOT never answered", 1, {'C', ACK}, 0, FALSE, "B1E"},
      {"no C at all", 1, {}, 0, FALSE, ""},
  };
  for (const Case& c : cases) {
    SendSession s;
    EXPECT_EQ(s.run(c.blocks, c.answers, c.failSend), c.result) << c.name;
    EXPECT_EQ(s.deeds, c.deeds) << c.name;
  }
}

TEST(XmodemTx, TenAttemptsAtMost) {
  SendSession s;
  std::vector<int> answers{'C'};
  for (int i = 0; i < 12; ++i) answers = seq({answers, times(10, NAK)});
  EXPECT_EQ(s.run(1, answers), FALSE);
  EXPECT_EQ(s.deeds, "B1PB1PB1PB1PB1PB1PB1PB1PB1PB1");
}

TEST(XmodemTx, TheWaitsAndTheBlockNumbersWrap) {
  SendSession s;
  std::vector<int> answers{'C'};
  answers = seq({answers, times(257, ACK)});
  EXPECT_EQ(s.run(256, answers), TRUE);
  ASSERT_GE(s.deeds.size(), 11u);
  EXPECT_EQ(s.deeds.substr(0, 4), "B1B2");
  EXPECT_EQ(s.deeds.substr(s.deeds.size() - 11), "B254B255B0E");
  // The first read waits for the "C" 120 s; every other read 1 s.
  XMODEM_TX tx{};
  EXPECT_EQ(U_XMODEM_TX_sStart(&tx).u32WaitMs, 120000u);
  EXPECT_EQ(s.lastWait, 1000u);
}

TEST(XmodemTx, ACallOutOfStepEndsTheTransfer) {
  XMODEM_TX tx{};
  U_XMODEM_TX_sStart(&tx);
  const XMODEM_TX_STEP s = U_XMODEM_TX_sSent(&tx, TRUE);  // nothing was to be sent
  EXPECT_EQ(s.eDo, XMODEM_TX_DONE);
  EXPECT_EQ(s.bResult, FALSE);
  EXPECT_EQ(U_XMODEM_TX_sChar(&tx, 'C').eDo, XMODEM_TX_DONE);
}

}  // namespace

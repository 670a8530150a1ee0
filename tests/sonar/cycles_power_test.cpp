// Automatic transmit cycles and transmit power from the depth to ping.
#include <gtest/gtest.h>

#include "fake_sonar_db.h"
#include "sonar/h_xmitpower.h"
#include "sonar/s_txcycles.h"

namespace {

// Checks two lookups that set a transmission: the number of cycles for a beam, transducer,
// frequency and depth, and the power level for a depth with or without ice. Both tests walk a
// table of inputs and expected results. The fixture installs the shared fake database before each
// test and uninstalls it afterwards.
class CyclesAndPower : public ::testing::Test {
 protected:
  void SetUp() override { FakeSonarDb::instance().install(); }
  void TearDown() override { FakeSonarDb::instance().uninstall(); }
};

struct CycleCase {
  BEAM beam;
  U32 transducer;
  U32 lfKHz;
  float depth;
  U8 cycles;
};

TEST_F(CyclesAndPower, CyclesByBeamTransducerAndDepth) {
  const CycleCase cases[] = {
      {1, 1, 83, 1.52f, 3},   {1, 1, 83, 10.0f, 4},    {1, 1, 83, 17.0f, 5},   {1, 1, 83, 100.0f, 32},
      {1, 1, 83, 200.0f, 50}, {1, 11, 83, 200.0f, 55}, {1, 11, 83, 1.0f, 8},   {1, 27, 83, 0.5f, 4},
      {1, 27, 83, 2.0f, 5},   {1, 27, 83, 6.0f, 7},    {1, 27, 83, 20.0f, 8},  {1, 27, 83, 30.0f, 9},
      {0, 1, 83, 60.0f, 8},   {0, 1, 83, 100.0f, 11},  {0, 1, 83, 400.0f, 20}, {0, 4, 50, 15.0f, 2},
      {0, 4, 50, 25.0f, 3},   {0, 4, 50, 60.0f, 7},    {0, 4, 50, 100.0f, 10}, {0, 4, 50, 600.0f, 50},
      {2, 9, 83, 100.0f, 32},  // the side channels ask with beam 2: the 200 kHz rule
  };
  for (const CycleCase& c : cases) {
    // The frequency is not an argument of the call, so the row's value has to be in the database
    // before the cycles are calculated.
    FakeSonarDb::instance().set(FOURCC("CSFL"), c.lfKHz);
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(c.beam, c.depth, 0, c.transducer), c.cycles)
        << "beam " << int(c.beam) << " t " << c.transducer << " at " << c.depth;
  }
}

// Each limit is tried from both sides, and both ends belong to medium: 15.0 and 55.0 m without
// ice, 3.048 and 18.288 m (10 and 60 ft) with it.
TEST_F(CyclesAndPower, PowerBoundaries) {
  struct Case {
    float depth;
    BOOLEAN ice;
    TXPOWER power;
  } cases[] = {
      {14.9f, FALSE, TXPOWER_LOW},  {15.0f, FALSE, TXPOWER_MED}, {55.0f, FALSE, TXPOWER_MED},
      {55.1f, FALSE, TXPOWER_HI},   {3.0f, TRUE, TXPOWER_LOW},   {3.048f, TRUE, TXPOWER_MED},
      {18.288f, TRUE, TXPOWER_MED}, {18.3f, TRUE, TXPOWER_HI},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(H_XMITPOWER_eSelectTransmitPower(c.depth, c.ice), c.power) << c.depth << " ice " << int(c.ice);
  }
}

}  // namespace

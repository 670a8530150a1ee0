// The bottom-type estimator: the runs of its two values (seeding, smoothing,
// validity from the 11th update, the end of a run), its windows' bounds, the
// gain and the water types; and every value of recorded pings against an
// oracle on numpy (estimator_oracle.py) worked out from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "livemap/u_sonarbottomtype.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

constexpr U32 kPeriod = 20;    // µs per sample
constexpr U32 kFresh = 1463;  // m/s

// A ping of N raw samples, all of one value unless filled otherwise.
struct Ping {
  // desc holds a raw pointer into this vector, so a test may overwrite values but must not resize
  // it. A copied Ping would still describe the original's samples.
  std::vector<U8> samples;
  PING_DESCRIPTOR desc{};
  explicit Ping(U32 n, U8 value = 100, U32 period = kPeriod) : samples(n, value) {
    desc.u32NumberOfSamples = n;
    desc.pu8RawSonarData = samples.data();
    desc.u32SamplePeriodMicroSeconds = period;
    desc.u32TransmitFrequencyHertz = 200000;
  }
};

// The sample index of a range, written out independently for the bounds.
U32 index_of(double twoWayMicros) { return (kPeriod / 2 + static_cast<U32>(twoWayMicros)) / kPeriod; }

// The estimator keeps its runs, counts and smoothed values behind free functions, so each test
// begins and ends with a reset. The speed of sound is a shared global too; the window indexes
// expected below depend on it, hence the save and restore.
class EstimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_speed_ = g_u32SpeedOfSoundInWater;
    g_u32SpeedOfSoundInWater = kFresh;
    U_SONARBOTTOMTYPE_vReset();
  }
  void TearDown() override {
    U_SONARBOTTOMTYPE_vReset();
    g_u32SpeedOfSoundInWater = saved_speed_;
  }
  // Returns the number whether or not it is valid. That is how the tests tell a running but still
  // unconfirmed value (positive, invalid) from no value at all (-1, invalid).
  static double hardness(BOOLEAN* valid = nullptr) {
    double v = 0;
    const BOOLEAN b = bGetBtBHValue(&v);
    if (valid != nullptr) *valid = b;
    return v;
  }
  static double vegetation(BOOLEAN* valid = nullptr) {
    double v = 0;
    const BOOLEAN b = bGetBtVegValue(&v);
    if (valid != nullptr) *valid = b;
    return v;
  }
  U32 saved_speed_ = 0;
};

TEST_F(EstimatorTest, StartsInvalid) {
  BOOLEAN valid = TRUE;
  EXPECT_EQ(hardness(&valid), -1.0);
  EXPECT_EQ(valid, FALSE);
  EXPECT_EQ(vegetation(&valid), -1.0);
  EXPECT_EQ(valid, FALSE);
}

// Fresh random samples per update keep the raw value changing; with a constant ping the smoothed
// value would stay at its seed and the inequality checks would fail.
TEST_F(EstimatorTest, TenUpdatesAreFilteredButInvalidTheEleventhIsValid) {
  Ping ping(1200);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(0, 255);
  double lastH = -1.0, lastV = -1.0;
  for (int update = 1; update <= 11; ++update) {
    SCOPED_TRACE(update);
    for (U8& s : ping.samples) s = static_cast<U8>(value(rng));
    BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
    BOOLEAN hv = FALSE, vv = FALSE;
    const double h = hardness(&hv);
    const double v = vegetation(&vv);
    EXPECT_GT(h, 0.0);
    EXPECT_GT(v, 0.0);
    EXPECT_NE(h, lastH);  // each update moves the smoothed value
    EXPECT_NE(v, lastV);
    EXPECT_EQ(hv, update == 11 ? TRUE : FALSE);
    EXPECT_EQ(vv, update == 11 ? TRUE : FALSE);
    lastH = h;
    lastV = v;
  }
}

// One update after a reset gives the raw value, since a run's first update is taken unsmoothed.
// Low then high in one run must give 0.88 of the old value plus 0.12 of the new: raw values of 1
// and 2 would make 1.12.
TEST_F(EstimatorTest, FirstUpdateSeedsTheLaterOnesSmooth) {
  Ping low(1200, 40), high(1200, 120);
  BTUpdate(&low.desc, 10.0F, WATER_FRESH);
  const double h1 = hardness(), v1 = vegetation();
  U_SONARBOTTOMTYPE_vReset();
  BTUpdate(&high.desc, 10.0F, WATER_FRESH);
  const double h2 = hardness(), v2 = vegetation();
  U_SONARBOTTOMTYPE_vReset();
  BTUpdate(&low.desc, 10.0F, WATER_FRESH);
  BTUpdate(&high.desc, 10.0F, WATER_FRESH);
  EXPECT_NEAR(hardness(), 0.88 * h1 + 0.12 * h2, 1e-12 * h2);
  EXPECT_NEAR(vegetation(), 0.88 * v1 + 0.12 * v2, 1e-12 * v2);
}

// After eleven updates have made both values valid, 21 calls without an update leave the hardness
// standing and the 22nd ends its run. The vegetation value comes through the same 22 calls
// unchanged and still valid.
TEST_F(EstimatorTest, PingsWithoutUpdateDropTheHardnessAtTheTwentySecond) {
  Ping ping(1200);
  for (int i = 0; i < 11; ++i) BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  const double v = vegetation();
  for (int ping_no = 1; ping_no <= 21; ++ping_no) InvalidBtData();
  BOOLEAN valid = FALSE;
  EXPECT_GT(hardness(&valid), 0.0);
  EXPECT_EQ(valid, TRUE);
  InvalidBtData();  // the 22nd
  EXPECT_EQ(hardness(&valid), -1.0);
  EXPECT_EQ(valid, FALSE);
  EXPECT_EQ(vegetation(&valid), v);
  EXPECT_EQ(valid, TRUE);
  // A new run needs eleven updates again.
  for (int i = 0; i < 10; ++i) BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  hardness(&valid);
  EXPECT_EQ(valid, FALSE);
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  hardness(&valid);
  EXPECT_EQ(valid, TRUE);
}

// There are 84 calls without an update in total, but never more than 21 in a row. A count that ran
// on across updates would reach 22 in the second round and drop the hardness.
TEST_F(EstimatorTest, AnUpdateRestartsTheCountOfPingsWithoutOne) {
  Ping ping(1200);
  for (int i = 0; i < 11; ++i) BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 21; ++i) InvalidBtData();
    BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  }
  for (int i = 0; i < 21; ++i) InvalidBtData();
  BOOLEAN valid = FALSE;
  hardness(&valid);
  EXPECT_EQ(valid, TRUE);
}

struct VegetationCase {
  float depth;
  bool vegetation;
};

// The limit is tested at float resolution: 1.0500001F is the next float above 1.05F and already
// gets a vegetation value. The hardness has no such limit, so its run carries on through the
// shallow ping.
TEST_F(EstimatorTest, NoVegetationAtOneMetreFiveOrLess) {
  const VegetationCase cases[] = {{1.0F, false}, {1.05F, false}, {1.0500001F, true}, {1.06F, true}, {2.0F, true}};
  for (const VegetationCase& c : cases) {
    SCOPED_TRACE(c.depth);
    U_SONARBOTTOMTYPE_vReset();
    Ping ping(1200);
    // A running vegetation value first: the shallow ping ends its run.
    for (int i = 0; i < 11; ++i) BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
    BTUpdate(&ping.desc, c.depth, WATER_FRESH);
    BOOLEAN hv = FALSE, vv = FALSE;
    EXPECT_GT(hardness(&hv), 0.0);
    EXPECT_EQ(hv, TRUE);
    const double v = vegetation(&vv);
    if (c.vegetation) {
      EXPECT_GE(v, 0.0);
      EXPECT_EQ(vv, TRUE);
    } else {
      EXPECT_EQ(v, -1.0);
      EXPECT_EQ(vv, FALSE);
    }
  }
}

struct WindowCase {
  const char* name;
  S64 extra;  // samples beyond the window's end index
  bool value;
};

// At 10 m the end index is (10 + 17771) / 20 = 889. The sum stops before it, yet that sample must
// exist: 890 samples give a value, 889 and 888 give -1. Eleven updates are run so that a good
// window also reaches validity.
TEST_F(EstimatorTest, HardnessWindowMustEndBeforeTheLastSample) {
  const float depth = 10.0F;
  const U32 end = index_of(2600000.0 * depth / kFresh);
  const WindowCase cases[] = {{"end index is the count", 0, false},
                              {"one sample more", 1, true},
                              {"one sample less", -1, false}};
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    U_SONARBOTTOMTYPE_vReset();
    Ping ping(static_cast<U32>(end + c.extra));
    for (int i = 0; i < 11; ++i) BTUpdate(&ping.desc, depth, WATER_FRESH);
    BOOLEAN hv = FALSE, vv = FALSE;
    const double h = hardness(&hv);
    EXPECT_EQ(hv, c.value ? TRUE : FALSE);
    EXPECT_EQ(h > 0.0, c.value);
    if (!c.value) {
      EXPECT_EQ(h, -1.0);
    }
    // The vegetation window, well inside, is computed either way.
    EXPECT_GT(vegetation(&vv), 0.0);
    EXPECT_EQ(vv, TRUE);
  }
}

TEST_F(EstimatorTest, VegetationWindowMustEndBeforeTheLastSample) {
  const float depth = 10.0F;
  // The window stops 0.15 m above the bottom: 9.85 m takes 13465 µs, which is index (10 + 13465) /
  // 20 = 673. So 673 samples fail and 674 pass, while the hardness window needs 890.
  const U32 end = index_of(2000000.0 * (static_cast<double>(depth) - 0.15) / kFresh);
  for (const S64 extra : {0, 1}) {
    SCOPED_TRACE(extra);
    U_SONARBOTTOMTYPE_vReset();
    Ping ping(static_cast<U32>(end + extra));
    BTUpdate(&ping.desc, depth, WATER_FRESH);
    EXPECT_EQ(vegetation() > 0.0, extra == 1);
    EXPECT_EQ(hardness(), -1.0);  // the hardness window ends far beyond
  }
}

// 700 samples lie between the two window ends at 10 m, 673 for vegetation and 889 for hardness, so
// the short ping breaks the hardness run but not the other.
TEST_F(EstimatorTest, WindowPastTheSamplesEndsARunningValue) {
  Ping ping(1200), shortPing(700);
  for (int i = 0; i < 11; ++i) BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  BTUpdate(&shortPing.desc, 10.0F, WATER_FRESH);
  BOOLEAN hv = TRUE;
  EXPECT_EQ(hardness(&hv), -1.0);
  EXPECT_EQ(hv, FALSE);
  // The next good ping seeds a new run instead of smoothing into -1.
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  const double seeded = hardness();
  U_SONARBOTTOMTYPE_vReset();
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  EXPECT_EQ(seeded, hardness());
}

TEST_F(EstimatorTest, EmptyWindowGivesZero) {
  // A bottom so shallow that both ends of the hardness window are sample 0.
  Ping ping(100);
  BTUpdate(&ping.desc, 0.001F, WATER_FRESH);
  EXPECT_EQ(hardness(), 0.0);
  EXPECT_EQ(vegetation(), -1.0);
}

TEST_F(EstimatorTest, GainIsATenthOfTheDecibelsAsAPowerOfTen) {
  Ping ping(1200);
  testing::internal::CaptureStdout();
  SetBTGain(0);
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  const double h0 = hardness(), v0 = vegetation();
  U_SONARBOTTOMTYPE_vReset();
  SetBTGain(-5);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "m_dBTGain 1.000000\nm_dBTGain 0.316228\n");
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  EXPECT_NEAR(hardness() / h0, std::pow(10.0, -0.5), 1e-12);
  EXPECT_NEAR(vegetation() / v0, std::pow(10.0, -0.5), 1e-12);
}

TEST_F(EstimatorTest, SaltWaterAddsTwiceTheRangeGain) {
  // 0.08 dB/m instead of 0.04: each sample's energy grows by 10^(0.004 · i · K),
  // so the window's ratio lies between its first and its last sample's.
  Ping ping(1200, 60);
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  const double hf = hardness(), vf = vegetation();
  // Metres of range per sample, half the two-way path: 20 µs · 1463 m/s · 5e-7 is about 0.01463.
  const double k = static_cast<double>(static_cast<float>(kPeriod) * static_cast<float>(kFresh) * 5e-7F);
  const U32 first = index_of(1940000.0 * 10.0 / kFresh), end = index_of(2600000.0 * 10.0 / kFresh);
  for (const WATER_TYPE salt : {WATER_TYPE{1}, WATER_TYPE{2}}) {
    SCOPED_TRACE(salt);
    U_SONARBOTTOMTYPE_vReset();
    BTUpdate(&ping.desc, 10.0F, salt);
    const double ratio = hardness() / hf;
    // The ratio is a mean of the per-sample factors weighted by energy, so it lies strictly
    // between those of samples 663 and 888, about 1.093 and 1.127.
    EXPECT_GT(ratio, std::pow(10.0, 0.004 * first * k));
    EXPECT_LT(ratio, std::pow(10.0, 0.004 * (end - 1) * k));
    EXPECT_GT(vegetation() / vf, 1.08);  // about 10 m of 0.04 dB/m: 10^0.04
    EXPECT_LT(vegetation() / vf, 1.10);
  }
}

TEST_F(EstimatorTest, ConstantSamplesGiveTheGeometricSum) {
  // With every sample at 0, A_i² = 10^(0.1 · i · a): a geometric series.
  Ping ping(1200, 0);
  BTUpdate(&ping.desc, 10.0F, WATER_FRESH);
  const double k = static_cast<double>(static_cast<float>(kPeriod) * static_cast<float>(kFresh) * 5e-7F);
  // The energy ratio of neighbouring samples, 0.04 dB/m over one sample's range: about 1.000135.
  // With first at 663 and end at 889 the sum covers 226 samples, and the expected hardness comes
  // to about 0.367.
  const double q = std::pow(10.0, 0.1 * 0.04 * k);
  const U32 first = index_of(1940000.0 * 10.0 / kFresh), end = index_of(2600000.0 * 10.0 / kFresh);
  const double sum = (std::pow(q, end) - std::pow(q, first)) / (q - 1.0);
  EXPECT_NEAR(hardness(), 0.1 * k * sum, 1e-9 * 0.1 * k * sum);
}

// ---- The numpy oracle ----

TEST_F(EstimatorTest, RecordedPingsAgreeWithTheNumpyOracle) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string path = folder.path() + "/pings.txt";
  std::ofstream out(path);
  std::mt19937 rng(1803);
  std::uniform_int_distribution<int> sample(0, 255);
  std::uniform_real_distribution<float> depth(0.3F, 40.0F);
  std::uniform_int_distribution<int> kind(0, 29);
  const U32 periods[] = {13, 20, 26, 40};
  const U32 speeds[] = {1463, 1500};
  char line[128];
  for (int event = 0; event < 600; ++event) {
    // Of the 30 equally likely draws, 0 changes the gain, 1 to 6 are pings without an update and
    // the rest are updates. 7 forces the vegetation limit 1.05F, which random depths would hardly
    // ever hit.
    const int k = kind(rng);
    if (k == 0) {
      const int db = static_cast<int>(rng() % 21) - 10;
      testing::internal::CaptureStdout();
      SetBTGain(db);
      testing::internal::GetCapturedStdout();
      out << "gain " << db << '\n';
    } else if (k <= 6) {
      InvalidBtData();
      out << "invalid\n";
    } else {
      const U32 period = periods[rng() % 4];
      const U32 speed = speeds[rng() % 2];
      const WATER_TYPE water = static_cast<WATER_TYPE>(rng() % 3);
      const float d = k == 7 ? 1.05F : depth(rng);
      g_u32SpeedOfSoundInWater = speed;
      // Mostly enough samples for both windows; sometimes cut short.
      const U32 needed = (period / 2 + static_cast<U32>(2600000.0 * d / speed)) / period;
      // needed is the hardness window's end index, so needed + 1 is the smallest count that gives
      // a value. Half of it plus one ends the hardness run.
      const U32 n = k == 8 ? needed / 2 + 1 : needed + 1 + rng() % 200;
      Ping ping(n, 0, period);
      for (U8& s : ping.samples) s = static_cast<U8>(sample(rng));
      BTUpdate(&ping.desc, d, water);
      // Nine significant digits bring a float back exactly, and the seventeen used for the results
      // do so for a double, so the text form costs no precision.
      std::snprintf(line, sizeof line, "update %u %u %u %.9g %u\n", n, period, speed, static_cast<double>(d),
                    static_cast<unsigned>(water));
      out << line;
      for (const U8 s : ping.samples) out << static_cast<int>(s) << ' ';
      out << '\n';
    }
    double h = 0, v = 0;
    const BOOLEAN hv = bGetBtBHValue(&h), vv = bGetBtVegValue(&v);
    std::snprintf(line, sizeof line, "got %.17g %d %.17g %d\n", h, static_cast<int>(hv), v, static_cast<int>(vv));
    out << line;
  }
  // Closed before the script starts, or the last lines could still sit in the stream's buffer.
  out.close();
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/livemap/estimator_oracle.py " + path + " 2>&1";
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  EXPECT_EQ(report, "");
}

}  // namespace

// The playback reader on recordings written by our own python writer:
// the slot choice and its delays, the fast and reverse modes, the blank
// pings, the end of a slot and of the recording, the tags a reader skips,
// the publication of position, heading, speed, time and transducer, the
// seek, the faults it mends (sample counts, beams past the pipeline's), and
// damaged or random recordings, a recording child killed at random moments,
// and a card pulled while playing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <sstream>

#include "navdata/nv_math.h"
#include "record_env.h"

namespace card_test {
namespace {

constexpr U32 kForward = 8;

struct Read {
  U32 result;
  BEAM beam;
  S32 delay;
  U32 stamp;
};

class Playback : public RecordTest {
 protected:
  // A recording "R00001" of the records given (JSON objects, see the writer).
  void write(const std::vector<std::string>& records, const std::string& name = "R00001") {
    std::ostringstream layout;
    layout << "{\"name\": \"" << name << "\", \"records\": [";
    for (size_t i = 0; i < records.size(); ++i) layout << (i ? ", " : "") << records[i];
    layout << "]}";
    python_write(record_folder(), layout.str());
  }
  static std::string rec_at(U32 slot, U32 time, const std::string& more = "") {
    return "{\"slot\": " + std::to_string(slot) + ", \"time\": " + std::to_string(time) +
           (more.empty() ? "" : ", " + more) + "}";
  }
  BOOLEAN open(const std::string& name = "R00001") {
    return T_MMC_bOpenPlaybackFile(rec(name + ".DAT").c_str(), TRUE);
  }
  Read read(U32 mode, BOOLEAN* seek = nullptr) {
    BOOLEAN none = FALSE;
    S32 delay = -7;
    out_.d.Beam = BEAM_NONE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&out_.d, &delay, mode, seek != nullptr ? seek : &none);
    return {r, out_.d.Beam, delay, out_.d.u32TimeStampMilliSeconds};
  }
  Ping out_;
};

TEST_F(Playback, TwoSlotsAlternateAtTheRecordedPace) {
  std::vector<std::string> records;
  for (U32 t = 0; t <= 600; t += 100) {
    if (t % 200 == 0) records.push_back(rec_at(0, t));
    records.push_back(rec_at(1, t));
  }
  write(records);
  ASSERT_TRUE(open());
  std::vector<Read> pings;
  std::vector<BEAM> ends;
  for (int i = 0; i < 40; ++i) {
    const Read r = read(kForward);
    if (r.result == MMC_READ_PING) pings.push_back(r);
    if (r.result == MMC_READ_END_OF_SLOT) ends.push_back(r.beam);
    if (r.result == MMC_READ_NOTHING) {
      EXPECT_EQ(r.delay, 300);
      break;
    }
  }
  ASSERT_EQ(pings.size(), 11u);  // every record, the last of each slot too
  U32 previous = 0;
  int perBeam[2] = {};
  for (const Read& r : pings) {
    EXPECT_GE(r.stamp, previous);
    EXPECT_EQ(r.delay, static_cast<S32>(r.stamp - previous)) << r.stamp;
    previous = r.stamp;
    ++perBeam[r.beam];
  }
  EXPECT_EQ(perBeam[0], 4);
  EXPECT_EQ(perBeam[1], 7);
  // Alternation: slot 0's pings fall between slot 1's.
  EXPECT_EQ(pings[0].beam, 0);
  EXPECT_EQ(pings[1].beam, 1);
  EXPECT_EQ(pings[2].beam, 1);
  EXPECT_EQ(pings[3].beam, 0);
  EXPECT_EQ(ends, (std::vector<BEAM>{0, 1}));
  EXPECT_EQ(get_u32("CPSP"), PLAYBACK_MODE_PAUSED);  // the end
  EXPECT_FALSE(out_.d.bReversePing);
}

TEST_F(Playback, FourTimesForwardKeepsEveryFourth) {
  std::vector<std::string> records;
  for (U32 t = 0; t < 2000; t += 100) records.push_back(rec_at(0, t));
  write(records);
  ASSERT_TRUE(open());
  std::vector<U32> kept;
  int dropped = 0;
  for (int i = 0; i < 16; ++i) {
    const Read r = read(PLAYBACK_MODE_4XFORWARD);
    if (r.result == MMC_READ_PING) {
      kept.push_back(r.stamp);
      EXPECT_EQ(r.delay, kept.size() == 1 ? 0 : 25);  // a quarter of the interval
    } else {
      EXPECT_EQ(r.result, MMC_READ_NOTHING);
      EXPECT_EQ(r.delay, 5);
      ++dropped;
    }
  }
  EXPECT_EQ(kept, (std::vector<U32>{0, 400, 800, 1200}));
  EXPECT_EQ(dropped, 12);
  // 2× reverse after a change of mode: the counts start over.
  const Read r = read(PLAYBACK_MODE_2XFORWARD);
  EXPECT_EQ(r.result, MMC_READ_PING);
  EXPECT_EQ(r.delay, 50);
  EXPECT_EQ(read(PLAYBACK_MODE_2XFORWARD).result, MMC_READ_NOTHING);
}

TEST_F(Playback, DelaysOfTheModesAsATable) {
  // One slot every 100 ms: the delay of the third read in each mode (the
  // first two read and position), and whether the 2× modes drop it.
  struct Case {
    U32 mode;
    U32 result;
    S32 delay;
  } cases[] = {
      {PLAYBACK_MODE_FORWARD_SLOW, MMC_READ_PING, 200}, {kForward, MMC_READ_PING, 100},
      {PLAYBACK_MODE_2XFORWARD, MMC_READ_PING, 50},     {PLAYBACK_MODE_REVERSE_SLOW, MMC_READ_PING, 200},
      {PLAYBACK_MODE_REVERSE, MMC_READ_PING, 100},      {PLAYBACK_MODE_2XREVERSE, MMC_READ_PING, 50},
      {PLAYBACK_MODE_END_FILL, MMC_READ_PING, 5},
  };
  std::vector<std::string> records;
  for (U32 t = 0; t < 3000; t += 100) records.push_back(rec_at(0, t));
  write(records);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(open());
    const bool reverse = c.mode <= PLAYBACK_MODE_REVERSE_SLOW || c.mode == PLAYBACK_MODE_END_FILL;
    if (reverse) {
      EXPECT_EQ(read(PLAYBACK_MODE_END).result, MMC_READ_NOTHING);
    } else {
      EXPECT_EQ(read(kForward).result, MMC_READ_PING);
    }
    const Read first = read(c.mode);
    EXPECT_EQ(first.result, c.result);
    if (c.mode == PLAYBACK_MODE_2XFORWARD || c.mode == PLAYBACK_MODE_2XREVERSE) {
      const Read dropped = read(c.mode);
      EXPECT_EQ(dropped.result, MMC_READ_NOTHING);
      EXPECT_EQ(dropped.delay, 5);
    }
    const Read r = read(c.mode);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.delay, c.delay);
    EXPECT_EQ(out_.d.bReversePing != FALSE, reverse);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  }
  // The end fill publishes nothing.
  H_DATABASE_vDeleteEntry(FOURCC("IDTM"));
  ASSERT_TRUE(open());
  read(PLAYBACK_MODE_END);
  EXPECT_EQ(read(PLAYBACK_MODE_END_FILL).result, MMC_READ_PING);
  EXPECT_EQ(get_u32("IDTM"), 0xDEADu);
  // The history's notice ends the end fill's status; so does closing.
  T_MMC_vShowStatus(BUSY_ENDFILL, nullptr);
  T_MMC_vSetEndFillDone();
  EXPECT_EQ(T_MMC_eStatus(), BUSY_ENDFILL_DONE);
  T_MMC_vShowStatus(BUSY_ENDFILL, nullptr);
  T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  EXPECT_EQ(T_MMC_eStatus(), BUSY_ENDFILL_DONE);
}

TEST_F(Playback, StatisticsWhilePlaying) {
  std::vector<std::string> records;
  for (U32 t = 0; t < 1000; t += 100) records.push_back(rec_at(0, t, "\"samples\": 33"));
  write(records);
  ASSERT_TRUE(open());
  set_u32("CSBP", 1);  // beam 0 pinging: the reference
  for (int i = 0; i < 4; ++i) ASSERT_EQ(read(kForward).result, MMC_READ_PING);
  EXPECT_EQ(get_u32("CRCP"), 100u);
  EXPECT_EQ(get_u32("CRAV"), 100u);
  EXPECT_EQ(get_u32("CRTS"), 300u);
  EXPECT_EQ(get_u32("CRPB"), 100u);  // one record of 100 bytes from the last
  EXPECT_EQ(get_u32("CRBS"), 300u);  // the offset of the record just read
  // A seek starts the statistics over: the first ping sets them.
  const S32 stamps[5] = {700, -1, -1, -1, -1};
  T_MMC_vSeekPingsInPlaybackFile(stamps);
  T_MMC_bOpenPlaybackFile(rec("R00001.DAT").c_str(), FALSE);
  ASSERT_EQ(read(kForward).stamp, 700u);
  EXPECT_EQ(get_u32("CRCP"), 0u);
  EXPECT_EQ(get_u32("CRTS"), 700u);
}

TEST_F(Playback, ReverseToTheFirstRecordGoesBlank) {
  struct Case {
    std::vector<U32> times;
    std::vector<S32> blanks;
  } cases[] = {
      {{0, 10, 20, 30, 40, 500, 600}, {10, 100, 100}},  // the mean of the first five intervals
      {{0, 10, 20, 30}, {10, 300, 300}},                // fewer than six records: 300 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.times.size());
    std::vector<std::string> records;
    for (U32 t : c.times) records.push_back(rec_at(0, t));
    fs::remove_all(record_folder());
    write(records);
    ASSERT_TRUE(open());
    T_MMC_vResetMessageForTests();
    const Read end = read(PLAYBACK_MODE_END);
    EXPECT_EQ(end.result, MMC_READ_NOTHING);
    EXPECT_EQ(end.delay, 50);
    EXPECT_EQ(get_u32("CPSP"), PLAYBACK_MODE_END_FILL);
    EXPECT_EQ(T_MMC_eStatus(), BUSY_ENDFILL);
    std::vector<U32> stamps;
    std::vector<S32> blanks;
    for (int i = 0; i < 20 && blanks.size() < 3; ++i) {
      const Read r = read(PLAYBACK_MODE_REVERSE);
      if (r.result == MMC_READ_PING) {
        stamps.push_back(r.stamp);
        EXPECT_TRUE(out_.d.bReversePing);
      }
      if (r.result == MMC_READ_BLANK) {
        blanks.push_back(r.delay);
        EXPECT_EQ(r.beam, 0);
      }
    }
    EXPECT_EQ(T_MMC_eStatus(), BUSY_ENDFILL_DONE);  // left the end fill
    std::vector<U32> expected(c.times.rbegin(), c.times.rend());
    EXPECT_EQ(stamps, expected);
    EXPECT_EQ(blanks, c.blanks);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  }
}

TEST_F(Playback, RecordFieldsAndSlots) {
  struct Case {
    std::string extra;
    U8 slot;
    U8 transducer;
    BEAM beam;
  } cases[] = {
      {"\"extra\": [[72, [153]]]", 1, 1, 1},  // tag 0x48 and its byte
      {"\"extra\": [[138, [1, 2, 3, 4]], [203, [1, 2, 3, 4, 5, 6, 7, 8]], [6, []]]", 0, 1, 0},
      {"", 3, 18, 4},
      {"", 3, 26, 3},
      {"", 2, 15, 0},
      {"", 4, 26, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra + " slot " + std::to_string(c.slot) + " transducer " + std::to_string(c.transducer));
    fs::remove_all(record_folder());
    write({rec_at(c.slot, 0,
                  (c.extra.empty() ? "" : c.extra + ", ") + "\"transducer\": " + std::to_string(c.transducer) +
                      ", \"samples\": 250, \"fill\": 77, \"cycles\": 9, \"power\": 4, \"frequency\": 83000, "
                      "\"period\": 52, \"noise\": 6, \"peak\": 11, \"index\": 42"),
           rec_at(c.slot, 100)});
    ASSERT_TRUE(open());
    const Read r = read(kForward);
    ASSERT_EQ(r.result, MMC_READ_PING);
    EXPECT_EQ(r.beam, c.beam);
    EXPECT_EQ(out_.d.u8Transducer, c.transducer);
    EXPECT_EQ(out_.d.u32NumberOfSamples, 250u);
    EXPECT_EQ(out_.d.pu8RawSonarData[0], 77);
    EXPECT_EQ(out_.d.pu8RawSonarData[249], 77);
    EXPECT_EQ(out_.d.u8TransmitCycles, 9);
    EXPECT_EQ(out_.d.u8TransmitPower, 4);
    EXPECT_EQ(out_.d.u32TransmitFrequencyHertz, 83000u);
    EXPECT_EQ(out_.d.u32SamplePeriodMicroSeconds, 52u);
    EXPECT_EQ(out_.d.u8NoiseLevel, 6);
    EXPECT_EQ(out_.d.u8PeakNoiseLevel, 11);
    EXPECT_EQ(out_.d.u32PingIndex, 42u);
    EXPECT_FALSE(out_.d.bSimulated);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  }
}

TEST_F(Playback, PublishesWhatWasRecorded) {
  set_u32("SSTS", 5);  // the connected transducer
  set_u32("CRST", 1000);
  const S32 latMM = 5002345, lonMM = -9312456;
  write({rec_at(0, 2500, "\"transducer\": 18, \"frequency\": 83000, \"heading\": 66770, \"speed\": 65586, "
                          "\"lat\": " + std::to_string(latMM) + ", \"lon\": " + std::to_string(lonMM)),
         rec_at(0, 2600, "\"transducer\": 18, \"frequency\": 83000, \"heading\": 1234, \"speed\": 50, "
                          "\"no_position\": true"),
         rec_at(1, 2700, "\"transducer\": 0, \"frequency\": 200000"),
         rec_at(0, 2800, "\"transducer\": 0, \"frequency\": 50000"), rec_at(0, 2900), rec_at(1, 3000)});
  ASSERT_TRUE(open());
  set_u32("SSTS", 9);  // changed meanwhile; closing restores the value at the open
  ASSERT_EQ(read(kForward).result, MMC_READ_PING);
  EXPECT_NEAR(get_float("IHDG"), 123.4f, 1e-4);  // 0x104D2
  EXPECT_NEAR(get_float("ISPD"), 5.0f, 1e-5);    // 0x10032
  EXPECT_NEAR(get_float("ISOG"), 5.0f, 1e-5);
  EXPECT_EQ(get_u32("IDTM"), 1002u);
  EXPECT_EQ(get_u32("CPTS"), 18u);
  EXPECT_EQ(get_u32("SSTS"), 18u);
  EXPECT_EQ(get_u32("CPFL"), 83000u);
  EXPECT_TRUE(out_.d.Location.bPositionValid);
  S32 v = 0;
  H_DATABASE_bFetchS32(FOURCC("ILAT"), &v, nullptr, nullptr);
  EXPECT_EQ(v, latMM);
  H_DATABASE_bFetchS32(FOURCC("ILON"), &v, nullptr, nullptr);
  EXPECT_EQ(v, lonMM);
  POINT pt{lonMM, latMM};
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  EXPECT_NEAR(get_float("ILTD"), pos.lat, 1e-4);
  EXPECT_NEAR(get_float("ILND"), pos.lon, 1e-4);

  // Invalid heading and speed words, no position: those items stay.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), 777, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  set_u32("CPFL", 1);  // the same frequency is not published again
  ASSERT_EQ(read(kForward).result, MMC_READ_PING);
  EXPECT_FALSE(out_.d.Location.bPositionValid);
  H_DATABASE_bFetchS32(FOURCC("ILAT"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 777);
  EXPECT_NEAR(get_float("IHDG"), 123.4f, 1e-4);
  EXPECT_NEAR(get_float("ISPD"), 5.0f, 1e-5);
  EXPECT_EQ(get_u32("CPFL"), 1u);
  // Transducer 0 stands for the connected one; beam 1 publishes "CPF2".
  ASSERT_EQ(read(kForward).result, MMC_READ_PING);
  EXPECT_EQ(get_u32("CPTS"), 5u);
  EXPECT_EQ(get_u32("CPF2"), 200000u);
  // The same transducer with a new frequency of the beam: "CPFL" again.
  ASSERT_EQ(read(kForward).result, MMC_READ_PING);
  EXPECT_EQ(get_u32("CPFL"), 50000u);
  // Closing restores "SSTS"; the cleanup deletes what playback wrote.
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(nullptr, FALSE));
  EXPECT_EQ(get_u32("SSTS"), 5u);
  T_MMC_vCleanupDatabaseAfterPlayback();
  for (FOURCHARID id : {FOURCC("ILAT"), FOURCC("ILON"), FOURCC("ILTD"), FOURCC("ILND"), FOURCC("IHDG"),
                         FOURCC("IDTM"), FOURCC("ISOG"), FOURCC("ISPD")}) {
    U32 x = 0;
    EXPECT_FALSE(H_DATABASE_bFetchU32(id, &x, nullptr, nullptr)) << id;
  }
}

TEST_F(Playback, SampleCountsAndBeamsPastThePipeline) {
  write({rec_at(0, 0, "\"samples\": 100000, \"fill\": 9"),       // more than a descriptor holds
         rec_at(0, 100, "\"beam_field\": 7"),                     // no such beam: corrupt
         rec_at(0, 200, "\"beam_field\": 5"),                     // neither
         rec_at(0, 300, "\"samples\": 89000, \"fill\": 3"),       // the bound
         rec_at(0, 400, "\"samples\": 10, \"claimed\": 89001"),   // claims one more than the bound, cut short
         rec_at(0, 500)});
  ASSERT_TRUE(open());
  std::vector<std::pair<U32, U32>> pings;  // stamp, samples
  for (int i = 0; i < 10; ++i) {
    const Read r = read(kForward);
    if (r.result == MMC_READ_PING) {
      pings.emplace_back(r.stamp, out_.d.u32NumberOfSamples);
      EXPECT_LT(out_.d.Beam, NUMBER_OF_BEAMS);
    }
  }
  EXPECT_EQ(pings, (std::vector<std::pair<U32, U32>>{{0, 89000}, {300, 89000}, {500, 100}}));
}

TEST_F(Playback, SeekBeginAndPauses) {
  std::vector<std::string> records;
  for (U32 t = 0; t <= 1000; t += 100) records.push_back(rec_at(0, t));
  for (U32 t = 50; t <= 1000; t += 100) records.push_back(rec_at(1, t));
  write(records);
  ASSERT_TRUE(open());
  ASSERT_EQ(read(kForward).stamp, 0u);
  // The caller waits for a seek: nothing until it is stored.
  BOOLEAN seek = TRUE;
  Read r = read(kForward, &seek);
  EXPECT_EQ(r.result, MMC_READ_NOTHING);
  EXPECT_EQ(r.delay, 100);
  const S32 stamps[5] = {600, 320, -1, 0, 0};
  T_MMC_vSeekPingsInPlaybackFile(stamps);
  r = read(kForward, &seek);
  EXPECT_FALSE(seek);
  EXPECT_EQ(r.result, MMC_READ_PING);
  EXPECT_EQ(r.beam, 0);  // slot 0's 600 is due at once, slot 1's 350 after 30 ms
  EXPECT_EQ(r.stamp, 600u);
  r = read(kForward);
  EXPECT_EQ(r.beam, 1);
  EXPECT_EQ(r.stamp, 350u);
  EXPECT_EQ(r.delay, 30);
  // Paused and stopped modes read nothing.
  for (U32 mode : {PLAYBACK_MODE_PAUSED, PLAYBACK_MODE_PAUSED_BEGIN, PLAYBACK_MODE_PAUSED_END, PLAYBACK_MODE_STOP}) {
    r = read(mode);
    EXPECT_EQ(r.result, MMC_READ_NOTHING) << mode;
    EXPECT_EQ(r.delay, 300) << mode;
  }
  // Back to the beginning: paused there, the history cleared.
  static std::atomic<int> prepared{0};
  prepared = 0;
  hooks_.table.historyPrepareForPlayback = [] { ++prepared; };
  r = read(PLAYBACK_MODE_BEGIN);
  EXPECT_EQ(r.result, MMC_READ_NOTHING);
  EXPECT_EQ(r.delay, 300);
  EXPECT_EQ(get_u32("CPSP"), PLAYBACK_MODE_PAUSED_BEGIN);
  EXPECT_EQ(prepared.load(), 1);
  EXPECT_EQ(read(kForward).stamp, 0u);
  // Open without opening: a reset only.
  EXPECT_FALSE(T_MMC_bOpenPlaybackFile(rec("R00001.DAT").c_str(), FALSE));
  // A recording without slot files does not open; closing then leaves the
  // transducer setting alone.
  T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  fs::create_directories(rec("R00009"));
  set_u32("SSTS", 33);
  EXPECT_FALSE(open("R00009"));
  set_u32("SSTS", 34);
  EXPECT_TRUE(T_MMC_bOpenPlaybackFile(nullptr, FALSE));
  EXPECT_EQ(get_u32("SSTS"), 34u);
}

TEST_F(Playback, DamagedRecordingsNeverCrashOrHang) {
  // Damage written by the python writer, then raw random bytes.
  const std::vector<std::vector<std::string>> damaged = {
      {rec_at(0, 0, "\"truncate\": 30"), rec_at(0, 100, "\"truncate\": 90")},
      {rec_at(0, 0, "\"offset\": 99999999"), rec_at(0, 100, "\"offset\": 4294967295"), rec_at(0, 200)},
      {rec_at(0, 0, "\"mark\": [192, 222, 171, 34]"), rec_at(0, 100, "\"mark\": [0, 0, 0, 0]"), rec_at(0, 200)},
      {rec_at(0, 0), rec_at(0, 0), rec_at(0, 0), rec_at(0, 0), rec_at(1, 0), rec_at(1, 0)},  // period 0
      {rec_at(0, 0, "\"samples\": 100000"), rec_at(0, 100, "\"samples\": 100000, \"truncate\": 50000")},
      {rec_at(0, 300), rec_at(0, 100), rec_at(0, 200)},  // time going back
      {rec_at(4, 0, "\"beam_field\": 7"), rec_at(4, 10, "\"beam_field\": 7")},
  };
  auto drain = [&](U32 mode) {
    for (int i = 0; i < 60; ++i) {
      const Read r = read(mode);
      ASSERT_TRUE(r.result == MMC_READ_NOTHING || r.result == MMC_READ_PING || r.result == MMC_READ_END_OF_SLOT ||
                  r.result == MMC_READ_BLANK);
      ASSERT_GE(r.delay, 0);
      ASSERT_LE(r.delay, 20000);
      if (r.result == MMC_READ_PING) {
        ASSERT_LE(out_.d.u32NumberOfSamples, MAX_SAMPLES_PER_PING);
      }
    }
  };
  const U32 modes[] = {kForward, PLAYBACK_MODE_4XFORWARD, PLAYBACK_MODE_END, PLAYBACK_MODE_REVERSE,
                       PLAYBACK_MODE_4XREVERSE, PLAYBACK_MODE_END_FILL, PLAYBACK_MODE_FORWARD_SLOW};
  for (size_t k = 0; k < damaged.size(); ++k) {
    SCOPED_TRACE(k);
    fs::remove_all(record_folder());
    write(damaged[k]);
    ASSERT_TRUE(open());
    for (U32 mode : modes) drain(mode);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  }
  std::mt19937 rng(4242);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(record_folder());
    fs::create_directories(rec("R00001"));
    for (const char* file : {"B000.SON", "B000.IDX", "B002.SON", "B002.IDX"}) {
      std::vector<U8> bytes(rng() % 700);
      for (U8& b : bytes) b = static_cast<U8>(rng());
      // Now and then a plausible index: small offsets.
      if (round % 3 == 0 && std::string(file).find("IDX") != std::string::npos) {
        for (size_t i = 4; i + 3 < bytes.size(); i += 8) bytes[i] = bytes[i + 1] = 0;
      }
      std::ofstream(rec(std::string("R00001/") + file), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(open());
    for (U32 mode : modes) drain(mode);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  }
}

TEST_F(Playback, CardPulledWhilePlaying) {
  std::vector<std::string> records;
  for (U32 t = 0; t < 2000; t += 100) records.push_back(rec_at(0, t));
  write(records);
  ASSERT_TRUE(open());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read(kForward).result, MMC_READ_PING);
  ASSERT_TRUE(remove(0));
  poll();
  for (int i = 0; i < 40; ++i) read(kForward);
  EXPECT_TRUE(T_MMC_bOpenPlaybackFile(nullptr, FALSE));
  EXPECT_FALSE(open());
}

// A recording child killed with SIGKILL at random moments: every record
// whose index entry reached the card plays.
TEST_F(Playback, PowerLossKeepsEveryIndexedRecord) {
  std::mt19937 rng(977);
  size_t total = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(record_folder());
    ASSERT_TRUE(open_recording());
    const std::string folder = T_MMC_pcRecordingPathForTests();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (U32 i = 0; i < 40000; ++i) {
        Ping p(static_cast<BEAM>(i % 3 == 2 ? 0 : 1), i * 20, 40 + (i * 37) % 600);
        T_MMC_vSaveRawDataToMMC(&p.d);
      }
      for (;;) pause();
    }
    // Killed at a random moment after the first block of index entries
    // reached the card (bounded in real time).
    for (int i = 0; i < 2000; ++i) {
      std::error_code ec;
      if (fs::file_size(folder + "/B001.IDX", ec) >= 4096 && !ec) break;
      usleep(5000);
    }
    usleep(static_cast<useconds_t>(rng() % 80000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    T_MMC_vCloseSonarMMCFiles(FALSE);  // the parent's copy holds no record
    size_t indexed = 0;
    for (const char* idx : {"/B000.IDX", "/B001.IDX"}) {
      std::error_code ec;
      const auto size = fs::file_size(folder + idx, ec);
      if (!ec) indexed += size / 8;
    }
    if (!open(fs::path(folder).filename().string())) {
      EXPECT_EQ(indexed, 0u);  // killed before its first ping
      continue;
    }
    size_t played = 0;
    int idle = 0;
    while (idle < 5) {
      const Read r = read(kForward);
      if (r.result == MMC_READ_PING) {
        ++played;
        idle = 0;
      } else if (r.result == MMC_READ_NOTHING) {
        ++idle;
      }
    }
    EXPECT_EQ(played, indexed);
    total += indexed;
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  }
  std::fprintf(stderr, "power loss: %zu indexed records played over the rounds\n", total);
  EXPECT_GT(total, 0u);
}

}  // namespace
}  // namespace card_test

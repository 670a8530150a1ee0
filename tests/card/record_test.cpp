// The sonar recording writer on the simulated card: the golden record byte
// by byte, the beam slots as a table, the recording numbers, the header and
// its mask bits, the header read, the full card and the length limit at
// their bounds, a short write in a child process, and the python reader's
// independent walk of a recording.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "record_env.h"

namespace card_test {
namespace {

std::string status_text() {
  char text[512] = {};
  T_MMC_vComposeMessage(text, sizeof text);
  return text;
}

TEST_F(RecordTest, GoldenRecordByteByByte) {
  set_float("IHDG", 123.4f);
  set_float("ISPD", 5.0f);
  set_float("IDEP", 8.5f);
  static std::string mark;
  hooks_.table.handleNamedMarkWithIcon = [](const char acName[12], U8 u8Icon, POINT*, BOOLEAN*) {
    mark = std::string(acName) + " " + std::to_string(u8Icon);
  };
  ASSERT_TRUE(open_recording());
  EXPECT_EQ(take_view_start(), std::vector<std::string>{"R00001"});
  EXPECT_EQ(mark, "R00001 28");
  Ping a(1, 5000, 300);
  a.d.bSimulated = TRUE;
  a.d.Location = {TRUE, 1000, 2000};
  a.d.u8NoiseLevel = 5;
  a.d.u8PeakNoiseLevel = 9;
  T_MMC_vSaveRawDataToMMC(&a.d);
  set_float("IHDG", 0.0f, false);  // heading gone: the word is 0
  Ping b(1, 5040, 300);
  T_MMC_vSaveRawDataToMMC(&b.d);
  const int lists = count_calls("thumbnails");
  T_MMC_vCloseSonarMMCFiles(FALSE);

  const std::vector<U8> son = read_bytes(rec("R00001/B001.SON"));
  ASSERT_EQ(son.size(), 2u * 367u);
  const std::vector<U8> golden = {
      0xC0, 0xDE, 0xAB, 0x20,                                      // mark, simulated
      0x80, 0x00, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00,  // index 0, time 0
      0x82, 0x00, 0x00, 0x03, 0xE8, 0x83, 0x00, 0x00, 0x07, 0xD0,  // longitude, latitude
      0x84, 0x00, 0x01, 0x04, 0xD2, 0x85, 0x00, 0x01, 0x00, 0x32,  // heading 123.4, speed 5.0
      0x87, 0x00, 0x00, 0x00, 0x55,                                // depth 8.5
      0x50, 0x01, 0x51, 0x01,                                      // slot 1, transducer 1
      0x92, 0x00, 0x03, 0x0D, 0x40,                                // 200 kHz
      0x53, 0x08, 0x54, 0x03,                                      // cycles, power
      0x95, 0x00, 0x00, 0x00, 0x1A,                                // 26 µs
      0x56, 0x05, 0x57, 0x09,                                      // noise, peak
      0xA0, 0x00, 0x00, 0x01, 0x2C,                                // 300 samples
      0x21};
  ASSERT_EQ(golden.size(), 67u);
  EXPECT_EQ(std::vector<U8>(son.begin(), son.begin() + 67), golden);
  for (size_t i = 0; i < 300; ++i) ASSERT_EQ(son[67 + i], static_cast<U8>(i)) << i;
  // The second record: live mark, index 1, time 40, heading invalid.
  EXPECT_EQ(son[367 + 3], 0x21);
  EXPECT_EQ(be32(son, 367 + 5), 1u);
  EXPECT_EQ(be32(son, 367 + 10), 40u);
  EXPECT_EQ(be32(son, 367 + 25), 0u);
  const std::vector<U8> idx = read_bytes(rec("R00001/B001.IDX"));
  ASSERT_EQ(idx.size(), 16u);
  EXPECT_EQ(be32(idx, 0), 0u);
  EXPECT_EQ(be32(idx, 4), 0u);
  EXPECT_EQ(be32(idx, 8), 40u);
  EXPECT_EQ(be32(idx, 12), 367u);
  EXPECT_EQ(count_calls("thumbnails"), lists + 1);  // the list is stale
}

TEST_F(RecordTest, AtMost89000SamplesRecordedTheCountMatching) {
  ASSERT_TRUE(open_recording());
  const U32 counts[] = {88999, 89000, 89001, 100000};
  for (U32 n : counts) {
    Ping p(1, 0, n);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::vector<U8> son = read_bytes(rec("R00001/B001.SON"));
  size_t at = 0;
  for (U32 n : counts) {
    const U32 kept = std::min<U32>(n, 89000);
    ASSERT_LE(at + 67 + kept, son.size()) << n;
    EXPECT_EQ(be32(son, at + 62), kept) << n;
    at += 67 + kept;
  }
  EXPECT_EQ(at, son.size());
  EXPECT_EQ(python_check(rec("R00001.DAT")), 0);
}

TEST_F(RecordTest, BeamSlotsAsATable) {
  struct Case {
    U8 transducer;
    BEAM beam;
    const char* file;
    U32 bit;
  } cases[] = {{15, 0, "B002", 2}, {15, 4, "B003", 3}, {18, 4, "B003", 3}, {26, 4, "B004", 4},
               {31, 4, "B004", 4}, {1, 1, "B001", 1},  {1, 0, "B000", 0}};
  U32 number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.transducer) + "/" + std::to_string(c.beam));
    ASSERT_TRUE(open_recording());
    ++number;
    Ping p(c.beam, 0, 10, c.transducer);
    T_MMC_vSaveRawDataToMMC(&p.d);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    char name[16];
    std::snprintf(name, sizeof name, "R%05u", number);
    EXPECT_TRUE(fs::exists(rec(std::string(name) + "/" + c.file + ".SON")));
    EXPECT_TRUE(fs::exists(rec(std::string(name) + "/" + c.file + ".IDX")));
    const std::vector<U8> dat = read_bytes(rec(std::string(name) + ".DAT"));
    ASSERT_EQ(dat.size(), 64u);
    EXPECT_EQ(be32(dat, 60) & 0x1F, 1u << c.bit);
  }
  // Beam 5 has no slot: the recording ends as a write error.
  set_bool("CSRE", TRUE);
  ASSERT_TRUE(open_recording());
  Ping bad(5, 0, 10);
  T_MMC_vSaveRawDataToMMC(&bad.d);
  EXPECT_FALSE(T_MMC_bRecordingOpen());
  EXPECT_EQ(T_MMC_eStatus(), MMC_WRITE_ERROR);
  EXPECT_EQ(status_text(), "Error writing to MMC card.  Recording has stopped.");
  EXPECT_EQ(get_u32("CSRE"), 0u);
}

TEST_F(RecordTest, RecordingNumbers) {
  // 99999 wraps to 1.
  set_u32("SFSR", 99999);
  ASSERT_TRUE(open_recording());
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_TRUE(fs::is_directory(rec("R00001")));
  EXPECT_EQ(get_u32("SFSR"), 1u);
  // 99998 is below the wrap: the next is 99999.
  set_u32("SFSR", 99998);
  ASSERT_TRUE(open_recording());
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_EQ(get_u32("SFSR"), 99999u);
  // 99990 with 99991 to 99999 taken: six digits, no wrap.
  for (int n = 99991; n <= 99998; ++n) fs::create_directories(rec("R" + std::to_string(n)));
  set_u32("SFSR", 99990);
  ASSERT_TRUE(open_recording());
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_TRUE(fs::is_directory(rec("R100000")));
  EXPECT_EQ(get_u32("SFSR"), 100000u);
  // 21 names taken: refused, "SFSR" the first tried; 20 taken: the 21st.
  for (int n = 101; n <= 121; ++n) fs::create_directories(rec("R00" + std::to_string(n)));
  set_u32("SFSR", 100);
  EXPECT_FALSE(open_recording());
  EXPECT_EQ(get_u32("SFSR"), 101u);
  fs::remove(rec("R00121"));
  set_u32("SFSR", 100);
  ASSERT_TRUE(open_recording());
  EXPECT_EQ(get_u32("SFSR"), 121u);
  T_MMC_vCloseSonarMMCFiles(FALSE);
}

TEST_F(RecordTest, StoppedBeforeTheFirstPing) {
  ASSERT_TRUE(open_recording());
  const int lists = count_calls("thumbnails");
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_TRUE(fs::is_regular_file(rec("R00001.DAT")));
  EXPECT_EQ(fs::file_size(rec("R00001.DAT")), 0u);
  EXPECT_TRUE(fs::is_empty(rec("R00001")));
  EXPECT_EQ(count_calls("thumbnails"), lists);  // nothing new to list
}

TEST_F(RecordTest, NearlyFullCardAtTheBound) {
  // 1 KB blocks: 200 KB free is refused (folder removed), 201 KB starts.
  struct Case {
    const char* space;
    bool starts;
  } cases[] = {{"1024 100000 200", false}, {"1024 100000 201", true}, {"512 100000 402", true}, {"512 100000 400", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    marker(card(0) + ".space", c.space);
    const BOOLEAN ok = open_recording();
    EXPECT_EQ(ok != FALSE, c.starts);
    const U32 n = get_u32("SFSR");
    char name[16];
    std::snprintf(name, sizeof name, "R%05u", n);
    EXPECT_EQ(fs::exists(rec(name)), c.starts);
    EXPECT_EQ(fs::exists(rec(std::string(name) + ".DAT")), c.starts);
    T_MMC_vCloseSonarMMCFiles(FALSE);
  }
  fs::remove(card(0) + ".space");
}

TEST_F(RecordTest, HeaderFieldsAndMaskBits) {
  set_u32("SSWA", 2);
  set_float("IVLT", 12.46f);
  set_float("ITMP", 21.5f);
  set_float("IBAR", 1013.4f);
  set_u32("SMDL", 812);
  set_u32("IDTM", 700000000);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), 5002345, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), -9312456, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  set_bool("SCFE", TRUE);
  set_u32("SCFT", 10);
  set_u32("SDIF", FOURCC("SDF1"));
  set_u32("SDF1", 812);
  set_bool("SCIE", TRUE);
  set_u32("SSIF", FOURCC("SSF1"));
  set_u32("SSF1", 1210);
  set_bool("SCJE", TRUE);
  // One record: first period 0.
  ASSERT_TRUE(open_recording());
  Ping one(0, 100, 50);
  T_MMC_vSaveRawDataToMMC(&one.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  std::vector<U8> dat = read_bytes(rec("R00001.DAT"));
  ASSERT_EQ(dat.size(), 64u);
  EXPECT_EQ(dat[0], 0xC1);
  EXPECT_EQ(dat[1], 2);
  EXPECT_EQ(dat[2], 125);
  EXPECT_EQ(dat[3], 1);
  EXPECT_EQ(be32(dat, 4), 812u);
  EXPECT_EQ(be32(dat, 8), 22u);
  EXPECT_EQ(be32(dat, 12), 1013u);
  EXPECT_EQ(be32(dat, 20), 700000000u);
  EXPECT_EQ(static_cast<S32>(be32(dat, 24)), -9312456);
  EXPECT_EQ(static_cast<S32>(be32(dat, 28)), 5002345);
  EXPECT_STREQ(reinterpret_cast<const char*>(dat.data() + 32), "R00001.SON");
  EXPECT_EQ(be32(dat, 44), 1u);
  EXPECT_EQ(be32(dat, 48), 0u);
  EXPECT_EQ(be32(dat, 52), 67u + 50u);
  EXPECT_EQ(be32(dat, 56), 0u);
  const U32 mask = be32(dat, 60);
  EXPECT_EQ(mask & 0x1F, 1u);
  EXPECT_EQ((mask >> 16) & 0xFF, 26u);
  EXPECT_EQ((mask >> 24) & 0xF, 11u);
  EXPECT_EQ((mask >> 28) & 0xF, 5u);
  // Two records: the first period is the second's time stamp.
  ASSERT_TRUE(open_recording());
  Ping a(0, 1000, 50), b(1, 1075, 60);
  T_MMC_vSaveRawDataToMMC(&a.d);
  T_MMC_vSaveRawDataToMMC(&b.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  dat = read_bytes(rec("R00002.DAT"));
  ASSERT_EQ(dat.size(), 64u);
  EXPECT_EQ(be32(dat, 44), 2u);
  EXPECT_EQ(be32(dat, 48), 75u);
  EXPECT_EQ(be32(dat, 52), 67u + 60u);
  EXPECT_EQ(be32(dat, 56), 75u);
  EXPECT_EQ(be32(dat, 60) & 0x1F, 3u);
  EXPECT_EQ(python_check(rec("R00002.DAT")), 0);

  // The header read of the card task.
  SONAR_RECORD_THUMB_HEADER header{};
  THUMBNAIL_HEADER_TYPE dest{};
  dest.recording = &header;
  auto* msg = H_MEMORY_pNewMessage<MSG_LOAD_THUMBNAIL>(CMD_ID_LOAD_RECORDING);
  const std::string name = rec("R00002.DAT");
  msg->pFilename = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(name.size() + 1)));
  std::memcpy(msg->pFilename, name.c_str(), name.size() + 1);
  msg->pThumbnailDestination = &dest;
  post(reinterpret_cast<MSGHEADER*>(msg));
  EXPECT_EQ(header.u8Version, 0xC1);
  EXPECT_EQ(header.u32NumberOfPings, 2u);
  EXPECT_EQ(header.u32FirstPingPeriodMs, 75u);
  EXPECT_EQ(header.u32ModelNumber, 812u);
  EXPECT_EQ(header.s32WaypointX, -9312456);
  EXPECT_STREQ(header.acWaypointName, "R00002.SON");
  EXPECT_GT(dest.u32CardSizeKB, 0u);
  // Frequency codes of the other values, without the extended flags.
  struct Code {
    U32 di, si, diCode, siCode;
  } codes[] = {{262, 262, 1, 1}, {1210, 1210, 4, 4}, {455, 455, 2, 2}};
  set_bool("SCIE", FALSE);
  set_bool("SCJE", FALSE);
  set_bool("SCFE", FALSE);
  U32 n = 3;
  for (const Code& c : codes) {
    set_u32("SDF1", c.di);
    set_u32("SSF1", c.si);
    ASSERT_TRUE(open_recording());
    T_MMC_vSaveRawDataToMMC(&one.d);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    char file[16];
    std::snprintf(file, sizeof file, "R%05u.DAT", n++);
    dat = read_bytes(rec(file));
    ASSERT_EQ(dat.size(), 64u);
    EXPECT_EQ((be32(dat, 60) >> 24) & 0xF, c.diCode) << c.di;
    EXPECT_EQ((be32(dat, 60) >> 28) & 0xF, c.siCode) << c.si;
    EXPECT_EQ((be32(dat, 60) >> 16) & 0xFF, 0u);
  }
}

TEST_F(RecordTest, FullCardEndsOnANonReferenceBeam) {
  // 400 KB free at the start, 1 KB blocks: stopped once 200 KB or less are
  // left, on a ping that is not of the reference beam.
  marker(card(0) + ".space", "1024 100000 400");
  set_bool("CSRE", TRUE);
  ASSERT_TRUE(open_recording());
  Ping big0(0, 0, 89000), big1(1, 0, 89000);
  T_MMC_vSaveRawDataToMMC(&big0.d);  // 87 KB written
  T_MMC_vSaveRawDataToMMC(&big1.d);  // 174 KB: 227 KB left
  EXPECT_NE(T_MMC_eStatus(), MMC_FULL);
  T_MMC_vSaveRawDataToMMC(&big0.d);  // 140 KB left, but the reference beam (0) is not tested
  EXPECT_NE(T_MMC_eStatus(), MMC_FULL);
  T_MMC_vSaveRawDataToMMC(&big1.d);
  EXPECT_EQ(T_MMC_eStatus(), MMC_FULL);
  EXPECT_EQ(status_text(), "Memory Card Full.  Recording has stopped.");
  EXPECT_EQ(get_u32("CSRE"), 0u);  // the capture review's default ends it
  T_MMC_vCloseSonarMMCFiles(FALSE);
  T_MMC_vResetMessageForTests();

  // A one-beam recording is never stopped by the test.
  ASSERT_TRUE(open_recording());
  for (int i = 0; i < 5; ++i) T_MMC_vSaveRawDataToMMC(&big0.d);
  EXPECT_NE(T_MMC_eStatus(), MMC_FULL);
  EXPECT_TRUE(T_MMC_bRecordingOpen());
  T_MMC_vCloseSonarMMCFiles(FALSE);
  fs::remove(card(0) + ".space");
}

TEST_F(RecordTest, LengthLimitAtTwoGigabytes) {
  // A record may start below 2^31 and not at it (sparse files: nothing of
  // that size is written).
  const S64 limit = S64{1} << 31;
  struct Case {
    S64 at;
    bool written;
  } cases[] = {{limit - 1, true}, {limit, false}, {limit + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    T_MMC_vResetMessageForTests();
    set_bool("CSRE", TRUE);
    ASSERT_TRUE(open_recording());
    const std::string folder = T_MMC_pcRecordingPathForTests();
    Ping p(1, 0, 10);
    T_MMC_vSaveRawDataToMMC(&p.d);
    ASSERT_TRUE(T_MMC_bSeekRecordSlotForTests(1, c.at));
    Ping q(1, 50, 10);
    T_MMC_vSaveRawDataToMMC(&q.d);
    EXPECT_EQ(T_MMC_bRecordingOpen() != FALSE, c.written);
    EXPECT_EQ(T_MMC_eStatus() == MMC_FILE_TOO_BIG, !c.written);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    const std::vector<U8> idx2 = read_bytes(folder + "/B001.IDX");
    ASSERT_EQ(idx2.size(), c.written ? 16u : 8u);
    if (c.written) {
      EXPECT_EQ(be32(idx2, 12), static_cast<U32>(c.at));
    }
    EXPECT_EQ(get_u32("CSRE"), c.written ? 1u : 0u);
    if (!c.written) {
      EXPECT_NE(traffic().find("+K"), std::string::npos);  // EXIT ends the message
    }
    fs::remove_all(folder);
  }
}

TEST_F(RecordTest, ShortWriteKeepsWhatWasWrittenAndPlays) {
  // A child records under a file-size limit: the record that does not fit
  // ends the recording as a write error; the header is still written.
  ASSERT_TRUE(open_recording());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &lim);
    for (U32 i = 0; i < 20 && T_MMC_bRecordingOpen(); ++i) {
      Ping p(1, i * 100, 1000);
      T_MMC_vSaveRawDataToMMC(&p.d);
    }
    _exit(T_MMC_eStatus() == MMC_WRITE_ERROR && !T_MMC_bRecordingOpen() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The parent's copy of the writer holds no record: its close writes nothing.
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::vector<U8> dat = read_bytes(rec("R00001.DAT"));
  ASSERT_EQ(dat.size(), 64u);
  // 3 records fit in 4000 bytes; the 4th, cut, is counted by the header as
  // it was built before its write (the index, which playback follows, has 3).
  EXPECT_EQ(be32(dat, 44), 4u);
  EXPECT_EQ(python_check(rec("R00001.DAT"), true), 0);
  EXPECT_EQ(python_check(rec("R00001.DAT")), 1) << "without the cut the reader finds the count one high";
  EXPECT_EQ(read_bytes(rec("R00001/B001.IDX")).size(), 3u * 8u);
  // It plays: three pings, then the end of the slot.
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(rec("R00001.DAT").c_str(), TRUE));
  Ping out;
  int pings = 0, ends = 0;
  for (int i = 0; i < 20; ++i) {
    S32 delay = 0;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&out.d, &delay, 8, &seek);
    if (r == MMC_READ_PING) {
      ++pings;
      EXPECT_EQ(out.d.u32NumberOfSamples, 1000u);
      EXPECT_EQ(out.d.u32TimeStampMilliSeconds, static_cast<U32>(pings - 1) * 100u);
    }
    if (r == MMC_READ_END_OF_SLOT) {
      ++ends;
      EXPECT_EQ(out.d.Beam, 1);
    }
  }
  EXPECT_EQ(pings, 3);
  EXPECT_EQ(ends, 1);
}

// The header's count, last size and beam mask take a record before its write:
// a record refused by the length limit or cut by the card's end is in them.
TEST_F(RecordTest, HeaderCountsTheRecordBeforeItsWrite) {
  {
    SCOPED_TRACE("length limit");
    ASSERT_TRUE(open_recording());
    const std::string folder = T_MMC_pcRecordingPathForTests();
    Ping p(1, 0, 10);
    T_MMC_vSaveRawDataToMMC(&p.d);
    ASSERT_TRUE(T_MMC_bSeekRecordSlotForTests(1, S64{1} << 31));
    Ping q(1, 50, 30);
    T_MMC_vSaveRawDataToMMC(&q.d);
    ASSERT_FALSE(T_MMC_bRecordingOpen());
    const std::vector<U8> dat = read_bytes(folder + ".DAT");
    ASSERT_EQ(dat.size(), 64u);
    EXPECT_EQ(be32(dat, 44), 2u);
    EXPECT_EQ(be32(dat, 48), 50u);
    EXPECT_EQ(be32(dat, 52), 67u + 30u);
    EXPECT_EQ(be32(dat, 60) & 0x1Fu, 0x02u);
    EXPECT_EQ(read_bytes(folder + "/B001.IDX").size(), 8u);
    fs::remove_all(folder);
    fs::remove(folder + ".DAT");
  }
  {
    SCOPED_TRACE("card's end");
    T_MMC_vResetMessageForTests();
    ASSERT_TRUE(open_recording());
    const std::string folder = T_MMC_pcRecordingPathForTests();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{4000, 4000};
      setrlimit(RLIMIT_FSIZE, &lim);
      Ping p(1, 0, 100);
      T_MMC_vSaveRawDataToMMC(&p.d);
      Ping big(2, 40, 5000);  // a new slot's first record, larger than a file may grow
      T_MMC_vSaveRawDataToMMC(&big.d);
      _exit(T_MMC_eStatus() == MMC_WRITE_ERROR && !T_MMC_bRecordingOpen() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    const std::vector<U8> dat = read_bytes(folder + ".DAT");
    ASSERT_EQ(dat.size(), 64u);
    EXPECT_EQ(be32(dat, 44), 2u);
    EXPECT_EQ(be32(dat, 52), 67u + 5000u);
    EXPECT_EQ(be32(dat, 60) & 0x1Fu, 0x06u);
    EXPECT_EQ(read_bytes(folder + "/B002.IDX").size(), 0u);
  }
}

TEST_F(RecordTest, PythonReaderWalksARecording) {
  ASSERT_TRUE(open_recording());
  // Three beams at their own paces, with varying sample counts.
  for (U32 t = 0; t < 3000; t += 50) {
    Ping p(static_cast<BEAM>((t / 50) % 3), t, 100 + t % 700, 1);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_EQ(python_check(rec("R00001.DAT")), 0);
  // The reader catches a damaged index.
  const std::string idx = rec("R00001/B000.IDX");
  std::vector<U8> bytes = read_bytes(idx);
  ASSERT_GE(bytes.size(), 16u);
  bytes[15] ^= 0x01;  // the second entry's offset
  FILE* f = std::fopen(idx.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(python_check(rec("R00001.DAT")), 1);
}

TEST_F(RecordTest, StatisticsWhileRecording) {
  ASSERT_TRUE(open_recording());
  // Beam 0 every 100 ms, beam 1 between.
  for (U32 i = 0; i < 6; ++i) {
    Ping p(static_cast<BEAM>(i % 2), 1000 + i * 50, 100);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  EXPECT_EQ(get_u32("CRCP"), 100u);
  EXPECT_EQ(get_u32("CRAV"), 100u);
  EXPECT_EQ(get_u32("CRTS"), 200u);
  EXPECT_EQ(get_u32("CRPB"), 2u * 167u);
  EXPECT_EQ(get_u32("CRBS"), 6u * 167u);
  EXPECT_EQ(T_MMC_u32LowBeamPinging(), 255u);  // "CSBP" not set
  set_u32("CSBP", 0x0C);
  EXPECT_EQ(T_MMC_u32LowBeamPinging(), 2u);
  set_u32("CSBP", 0x20);
  EXPECT_EQ(T_MMC_u32LowBeamPinging(), 255u);
}

TEST_F(RecordTest, CardRemovedWhileRecording) {
  ASSERT_TRUE(open_recording());
  Ping p(1, 0, 100);
  T_MMC_vSaveRawDataToMMC(&p.d);
  ASSERT_TRUE(remove(0));
  poll();
  for (U32 i = 1; i < 5; ++i) {
    p.d.u32TimeStampMilliSeconds = i * 10;
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_FALSE(T_MMC_bRecordingOpen());
  EXPECT_FALSE(open_recording());  // no card to take it
}

TEST_F(RecordTest, WaypointNameByLanguage) {
  struct Case {
    U32 language;
    const char* name;
    std::string expected;
  } cases[] = {
      {LANGUAGE_ENGLISH, "R00012", std::string("R00012\0\0\0\0\0\0", 12)},
      {LANGUAGE_KOREAN, "R00012", std::string("\xFD\xFF\0R\0" "0\0" "1\0" "2\0\0", 12)},
      {LANGUAGE_CHINESE_TRADITIONAL, "R7", std::string("\xFD\xFF\0R\0" "7\0\0\0\0\0\0", 12)},
      {LANGUAGE_JAPANESE, "R00012", std::string("\0R\0" "0\0" "0\0" "1\0" "2\0\0", 12)},
      {LANGUAGE_ENGLISH_UNICODE, "R100000", std::string("\0R\0" "0\0" "0\0" "0\0" "0\0\0", 12)},
  };
  for (const Case& c : cases) {
    language_env::set_language(c.language);
    char name[12];
    std::memset(name, 0x55, sizeof name);
    T_MMC_vHandleWaypointLanguage(name, c.name);
    EXPECT_EQ(std::string(name, 12), c.expected) << c.language;
  }
  language_env::set_language(LANGUAGE_ENGLISH);
}

}  // namespace
}  // namespace card_test

namespace card_test {
namespace {

// Plays the recording `dat` forwards: the pings read before the end.
int pings_played(const std::string& dat) {
  if (T_MMC_bOpenPlaybackFile(dat.c_str(), TRUE) == FALSE) return -1;
  Ping out;
  int pings = 0;
  for (int i = 0; i < 2000; ++i) {
    S32 delay = 0;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&out.d, &delay, 8, &seek);
    if (r == MMC_READ_PING) ++pings;
    if (r != MMC_READ_PING && r != MMC_READ_END_OF_SLOT) break;
  }
  T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  return pings;
}

// The header file's size and ping count (0 when it holds no header).
std::pair<size_t, U32> header_now(const std::string& dat) {
  const std::vector<U8> bytes = read_bytes(dat);
  return {bytes.size(), bytes.size() >= 48 ? be32(bytes, 44) : 0u};
}

}  // namespace

// While recording the header and the indexes reach the card with the first
// ping and then every 2 s of the unit's clock (not before), so what a power
// cut leaves is a sound recording up to the last of them; the close writes
// the header over the kept one.
TEST_F(RecordTest, HeaderAndIndexesAreKeptCurrentWhileRecording) {
  ASSERT_TRUE(open_recording());
  const std::string dat = rec("R00001.DAT");
  EXPECT_EQ(header_now(dat).first, 0u) << "empty until the first ping";
  U32 stamp = 0;
  auto ping = [&](U32 after_ms) {
    svc_clock::advance_ms(after_ms);
    stamp += after_ms;
    Ping p(1, stamp, 100);
    T_MMC_vSaveRawDataToMMC(&p.d);
  };
  ping(0);
  EXPECT_EQ(header_now(dat), std::make_pair(size_t{64}, 1u));
  EXPECT_EQ(read_bytes(rec("R00001/B001.IDX")).size(), 8u);
  EXPECT_EQ(python_check(dat), 0);
  ping(1000);
  ping(999);  // 1999 ms after the last keep: not yet
  EXPECT_EQ(header_now(dat), std::make_pair(size_t{64}, 1u));
  EXPECT_EQ(read_bytes(rec("R00001/B001.IDX")).size(), 8u);
  ping(1);  // 2000 ms: kept
  EXPECT_EQ(header_now(dat), std::make_pair(size_t{64}, 4u));
  EXPECT_EQ(read_bytes(rec("R00001/B001.IDX")).size(), 4u * 8u);
  EXPECT_EQ(python_check(dat), 0);
  // The indexes go on in whole blocks after a keep's partial one.
  for (int i = 0; i < 700; ++i) ping(10);  // 7 s more: three keeps
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_EQ(header_now(dat), std::make_pair(size_t{64}, 704u)) << "the close writes over the kept header";
  EXPECT_EQ(read_bytes(rec("R00001/B001.IDX")).size(), 704u * 8u);
  EXPECT_EQ(python_check(dat), 0);
  EXPECT_EQ(pings_played(dat), 704);
}

// A recording ended by a power cut (a child that stops without closing
// anything) plays up to its last keep: header, indexes and records agree.
TEST_F(RecordTest, ARecordingCutByAPowerLossPlaysUpToItsLastKeep) {
  ASSERT_TRUE(open_recording());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (U32 t = 0; t <= 5000; t += 100) {
      Ping p(static_cast<BEAM>((t / 100) % 2), t, 200);
      T_MMC_vSaveRawDataToMMC(&p.d);
      svc_clock::advance_ms(100);
    }
    _exit(0);  // nothing closed, nothing flushed: as a power cut
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Kept with the pings at 0, 2000 and 4000 ms: 41 pings.
  const std::string dat = rec("R00001.DAT");
  EXPECT_EQ(header_now(dat), std::make_pair(size_t{64}, 41u));
  EXPECT_EQ(python_check(dat), 0);
  EXPECT_EQ(pings_played(dat), 41);
  SONAR_RECORD_THUMB_HEADER header{};
  THUMBNAIL_HEADER_TYPE dest{};
  dest.recording = &header;
  EXPECT_EQ(T_MMC_bLoadRecordingHeader(dat.c_str(), &dest), TRUE);
  EXPECT_EQ(dest.bWrongSizeThumbnail, FALSE);
  EXPECT_EQ(header.u32TotalTimeMs, 4000u);
}

// A header that does not agree with its recording (random bytes among them)
// is one log line and listed as damaged: nothing of it shown, not played.
TEST_F(RecordTest, ADamagedHeaderIsListedAsDamaged) {
  ASSERT_TRUE(open_recording());
  for (U32 t = 0; t < 300; t += 100) {
    Ping p(0, t, 100);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::string dat = rec("R00001.DAT");
  const std::vector<U8> sound = read_bytes(dat);
  ASSERT_EQ(sound.size(), 64u);
  auto load = [&](THUMBNAIL_HEADER_TYPE* dest) { return T_MMC_bLoadRecordingHeader(dat.c_str(), dest); };
  SONAR_RECORD_THUMB_HEADER header{};
  THUMBNAIL_HEADER_TYPE dest{};
  dest.recording = &header;
  ASSERT_EQ(load(&dest), TRUE);
  EXPECT_EQ(dest.bWrongSizeThumbnail, FALSE);
  EXPECT_EQ(header.u32NumberOfPings, 3u);

  std::mt19937 rng(76);
  std::vector<U8> random(64);
  for (U8& b : random) b = static_cast<U8>(rng());
  std::vector<U8> longer = sound;
  longer.push_back(0);
  auto with = [&](size_t at, std::vector<U8> bytes) {
    std::vector<U8> h = sound;
    std::copy(bytes.begin(), bytes.end(), h.begin() + static_cast<long>(at));
    return h;
  };
  struct Case {
    const char* what;
    std::vector<U8> bytes;
  } cases[] = {
      {"random bytes", random},
      {"empty", {}},
      {"63 bytes", std::vector<U8>(sound.begin(), sound.end() - 1)},
      {"65 bytes", longer},
      {"version", with(0, {0xC2})},
      {"start flag", with(3, {2})},
      {"name", with(32, {'R', '0', '0', '0', '0', '2'})},
      {"pings past the index + 1", with(44, {0, 0, 0, 5})},
      {"no pings", with(44, {0, 0, 0, 0})},
      {"ping size", with(52, {0, 0, 0, 66})},
      {"first period past the length", with(56, {0, 0, 1, 0})},
      {"a beam without files", with(63, {0x03})},
      {"beam mask bits", with(62, {0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FILE* f = std::fopen(dat.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    header = SONAR_RECORD_THUMB_HEADER{};
    header.u32NumberOfPings = 99;
    dest.bWrongSizeThumbnail = FALSE;
    const int logged = log_->count("is damaged");
    EXPECT_EQ(load(&dest), FALSE);
    EXPECT_EQ(dest.bWrongSizeThumbnail, TRUE);
    EXPECT_EQ(header.u32NumberOfPings, 0u);
    EXPECT_EQ(header.acWaypointName[0], '\0');
    EXPECT_EQ(log_->count("is damaged"), logged + 1);
  }
  // One ping more than the indexes hold is the record whose write failed.
  FILE* f = std::fopen(dat.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::vector<U8> cut = with(44, {0, 0, 0, 4});
  std::fwrite(cut.data(), 1, cut.size(), f);
  std::fclose(f);
  dest.bWrongSizeThumbnail = FALSE;
  EXPECT_EQ(load(&dest), TRUE);
  EXPECT_EQ(dest.bWrongSizeThumbnail, FALSE);
}

}  // namespace card_test

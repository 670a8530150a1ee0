// The lake-chart card-file layer: the name key, the read cache's hits, its
// bounds and drops, the name table, positions of a buffered file, plain reads
// with the cache off, and the slowest-file ranking.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart_env.h"
#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

using lakechart_test::FileLayerState;
using lakechart_test::InstalledHeap;

// Bytes 0, 1, 2 … of a file, each its offset modulo 251.
std::vector<char> pattern(size_t n, int salt = 0) {
  std::vector<char> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i + static_cast<size_t>(salt)) % 251);
  return out;
}

void write_file(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A card folder with a heap, the cache reset, and READ_BUFFER_SIZE as given.
class CardFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    InitReadBuffer(1);
  }
  void TearDown() override { InitReadBuffer(1); }
  std::string file(const std::string& name, size_t bytes, int salt = 0) {
    std::string path = dir_.path() + "/" + name;
    write_file(path, pattern(bytes, salt));
    return path;
  }
  std::string missing(const std::string& name) const { return dir_.path() + "/" + name; }

  FileLayerState state_;
  InstalledHeap heap_{1200000};
  test_support::TempRoot dir_{test_support::kFolderOnly};
};

TEST(ClFileKey, LastSeparatorOnLowerCaseNoExtensionAtMostNine) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"/card/ScMaster/mn20A.bin", "/mn20a"},
      {"/card/ScMaster/MN20A.txt", "/mn20a"},
      {"C:\\Cards\\ScMaster\\Mn20A.BIN", "\\mn20a"},
      {"/mixed\\Dir/Name.bin", "\\dir/name"},  // a backslash first, wherever a slash is
      {"mn20A.bin", "mn20a"},
      {"/x/ABCDEFGH.bin", "/abcdefgh"},
      {"/x/ABCDEFGHI.bin", "/abcdefgh"},
      {"/x/a.b.c", "/a.b"},
      {"/x.y/name", "/name"},
      {"/x/", "/"},
  };
  for (const auto& c : cases) {
    char key[FILE_KEY_LENGTH];
    FileKeyOf(c.path, key);
    EXPECT_STREQ(c.key, key) << c.path;
  }
}

TEST_F(CardFiles, NamesThatShareAKeyShareASlot) {
  std::string bin = file("mn20A.bin", 300);
  std::string txt = file("MN20A.txt", 300, 7);
  FILE* f = db_fopen2(bin.data(), "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, CurrentOpenFile);
  EXPECT_EQ(300, FileLength[0]);
  db_fclose(f);
  EXPECT_EQ(-1, CurrentOpenFile);
  f = db_fopen2rb(txt.data());
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, NumOpenedFiles);
  EXPECT_EQ(0, CurrentOpenFile);
  EXPECT_STREQ("/mn20a", OpenedFiles[0]);
  db_fclose(f);
}

TEST_F(CardFiles, WithTheCacheOffEveryReadIsPlain) {
  READ_BUFFER_SIZE = 0;
  std::string path = file("plain.bin", 500);
  const int seeks = numseek;
  FILE* f = db_fopen2(path.data(), "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(-1, CurrentOpenFile);
  EXPECT_EQ(0, NumOpenedFiles);
  EXPECT_EQ(nullptr, pReadBuffer);
  const auto want = pattern(500);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(0, db_fseek(f, 100, SEEK_SET));
    char buf[100];
    ASSERT_EQ(100, db_fread(buf, 3, 100, f));
    EXPECT_EQ(0, std::memcmp(buf, want.data() + 100, 100));
    EXPECT_EQ(200, db_ftell(f));  // the stream's own position
  }
  EXPECT_EQ(seeks + 2, numseek);  // real seeks
  EXPECT_EQ(0, nInBuffer);
  EXPECT_EQ(0, actualRead);
  EXPECT_EQ(0, BufferedRead(nullptr, -2, 0, nullptr));  // nothing repeated
  db_fclose(f);
}

TEST_F(CardFiles, ARepeatedReadComesFromMemory) {
  std::string path = file("mn1A.bin", 1000);
  FILE* f = db_fopen2(path.data(), "rb");
  ASSERT_NE(nullptr, f);
  char first[100];
  ASSERT_EQ(100, db_fread(first, 1, 100, f));
  EXPECT_EQ(100, db_ftell(f));
  // The card's bytes change; the cache still holds the earlier ones.
  write_file(path, pattern(1000, 50));
  ASSERT_EQ(0, db_fseek(f, 0, SEEK_SET));
  char second[100];
  ASSERT_EQ(100, db_fread(second, 1, 100, f));
  EXPECT_EQ(0, std::memcmp(first, second, 100));
  EXPECT_EQ(0, std::memcmp(first, pattern(100).data(), 100));
  EXPECT_EQ(100, actualRead);
  EXPECT_EQ(1, nInBuffer);
  EXPECT_EQ(100, db_ftell(f));
  EXPECT_EQ(50, BufferedRead(f, -2, 0, nullptr));
  EXPECT_EQ(0, BufferedRead(f, -2, 0, nullptr));  // counting starts again
  // Another length at the same offset is another read.
  char other[50];
  ASSERT_EQ(0, db_fseek(f, 0, SEEK_SET));
  ASSERT_EQ(50, db_fread(other, 1, 50, f));
  EXPECT_EQ(150, actualRead);
  EXPECT_EQ(2, nInBuffer);
  db_fclose(f);
}

TEST_F(CardFiles, FillingTheBufferToItsSizeDropsTheCache) {
  const struct {
    int len;
    bool dropped;
  } cases[] = {{398, false}, {399, false}, {400, true}};
  for (const auto& c : cases) {
    InitReadBuffer(1);
    READ_BUFFER_SIZE = 1000;
    std::string path = file("fill.bin", 2000);
    FILE* f = db_fopen2(path.data(), "rb");
    ASSERT_NE(nullptr, f);
    std::vector<char> buf(1000);
    ASSERT_EQ(600, db_fread(buf.data(), 0, 600, f));
    ASSERT_EQ(600, ReadBufferLength);
    ASSERT_EQ(c.len, db_fread(buf.data(), 0, c.len, f));
    EXPECT_EQ(0, std::memcmp(buf.data(), pattern(600 + static_cast<size_t>(c.len)).data() + 600, static_cast<size_t>(c.len)));
    EXPECT_EQ(c.dropped ? 1 : 2, nInBuffer) << c.len;
    EXPECT_EQ(c.dropped ? c.len : 600 + c.len, ReadBufferLength) << c.len;
    EXPECT_EQ(600 + c.len, db_ftell(f)) << c.len;
    db_fclose(f);
  }
}

TEST_F(CardFiles, AReadLongerThanTheBufferIsReadPlainlyAndNotKept) {
  READ_BUFFER_SIZE = 1000;
  std::string path = file("long.bin", 3000);
  FILE* f = db_fopen2(path.data(), "rb");
  ASSERT_NE(nullptr, f);
  std::vector<char> buf(1001);
  ASSERT_EQ(100, db_fread(buf.data(), 0, 100, f));
  ASSERT_EQ(1001, db_fread(buf.data(), 0, 1001, f));
  EXPECT_EQ(0, std::memcmp(buf.data(), pattern(1101).data() + 100, 1001));
  EXPECT_EQ(1101, db_ftell(f));
  EXPECT_EQ(1, nInBuffer);
  EXPECT_EQ(100, ReadBufferLength);
  // Exactly the buffer's size still fits once the rest is dropped.
  ASSERT_EQ(1000, db_fread(buf.data(), 0, 1000, f));
  EXPECT_EQ(0, std::memcmp(buf.data(), pattern(2101).data() + 1101, 1000));
  EXPECT_EQ(1, nInBuffer);
  EXPECT_EQ(1000, ReadBufferLength);
  db_fclose(f);
}

TEST_F(CardFiles, ADropKeepsTheCurrentFileInSlotZero) {
  READ_BUFFER_SIZE = 1000;
  std::string a = file("aaa.bin", 2000);
  std::string b = file("bbb.bin", 2000, 9);
  std::vector<char> buf(1000);
  FILE* f = db_fopen2(a.data(), "rb");
  ASSERT_EQ(500, db_fread(buf.data(), 0, 500, f));
  db_fclose(f);
  f = db_fopen2(b.data(), "rb");
  ASSERT_EQ(1, CurrentOpenFile);
  ASSERT_EQ(0, db_fseek(f, 700, SEEK_SET));
  ASSERT_EQ(500, db_fread(buf.data(), 0, 500, f));  // 500 + 500: dropped first
  EXPECT_EQ(0, std::memcmp(buf.data(), pattern(1200, 9).data() + 700, 500));
  EXPECT_EQ(1, NumOpenedFiles);
  EXPECT_STREQ("/bbb", OpenedFiles[0]);
  EXPECT_EQ(0, CurrentOpenFile);
  EXPECT_EQ(2000, FileLength[0]);
  EXPECT_EQ(1200, db_ftell(f));
  // The kept read is served again from slot 0.
  ASSERT_EQ(0, db_fseek(f, 700, SEEK_SET));
  const int card = actualRead;
  ASSERT_EQ(500, db_fread(buf.data(), 0, 500, f));
  EXPECT_EQ(card, actualRead);
  db_fclose(f);
  f = db_fopen2(a.data(), "rb");
  EXPECT_EQ(1, CurrentOpenFile);
  db_fclose(f);
}

TEST_F(CardFiles, TheThirtyThirdNameRestartsTheTable) {
  std::vector<char> buf(10);
  for (int i = 0; i < 32; ++i) {
    std::string path = file("f" + std::to_string(i) + ".bin", 20);
    FILE* f = db_fopen2(path.data(), "rb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(i, CurrentOpenFile);
    ASSERT_EQ(10, db_fread(buf.data(), 0, 10, f));
    db_fclose(f);
  }
  ASSERT_EQ(32, NumOpenedFiles);
  ASSERT_EQ(32, nInBuffer);
  // A name already in the table does not restart it.
  std::string again = missing("f31.bin");
  FILE* f = db_fopen2(again.data(), "rb");
  EXPECT_EQ(31, CurrentOpenFile);
  db_fclose(f);
  std::string last = file("thirty3.bin", 20);
  f = db_fopen2(last.data(), "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, NumOpenedFiles);
  EXPECT_EQ(0, CurrentOpenFile);
  EXPECT_STREQ("/thirty3", OpenedFiles[0]);
  EXPECT_EQ(0, nInBuffer);
  EXPECT_EQ(0, ReadBufferLength);
  db_fclose(f);
}

TEST_F(CardFiles, SeekOnABufferedFileMovesOnlyItsPosition) {
  std::string path = file("seek.bin", 640);
  FILE* f = db_fopen2(path.data(), "rb");
  ASSERT_NE(nullptr, f);
  const int seeks = numseek;
  ASSERT_EQ(0, db_fseek(f, 123, SEEK_SET));
  EXPECT_EQ(123, db_ftell(f));
  EXPECT_EQ(0, db_fseek(f, 0, SEEK_CUR));
  EXPECT_EQ(123, db_ftell(f));
  EXPECT_EQ(0, db_fseek(f, 77, SEEK_CUR));  // other origins change nothing
  EXPECT_EQ(123, db_ftell(f));
  EXPECT_EQ(0, db_fseek(f, -40, SEEK_END));
  EXPECT_EQ(600, db_ftell(f));
  char buf[40];
  ASSERT_EQ(40, db_fread(buf, 2, 40, f));
  EXPECT_EQ(0, std::memcmp(buf, pattern(640).data() + 600, 40));
  ASSERT_EQ(0, db_fread(buf, 2, 40, f));  // at the end: nothing, nothing kept
  EXPECT_EQ(1, nInBuffer);
  EXPECT_EQ(seeks, numseek);
  db_fclose(f);
}

TEST_F(CardFiles, ANameThatFailedIsNotTriedAgainWhileItHoldsItsSlot) {
  std::string path = missing("gone.bin");
  const int opens = numopen;
  EXPECT_EQ(nullptr, db_fopen2(path.data(), "rb"));
  EXPECT_EQ(opens + 1, numopen);
  EXPECT_EQ(-1, FilePos[0]);
  EXPECT_EQ(-1, CurrentOpenFile);
  file("gone.bin", 10);
  EXPECT_EQ(nullptr, db_fopen2(path.data(), "rb"));
  EXPECT_EQ(opens + 1, numopen);  // not tried
  // A new card set-up frees the slot: now it opens.
  InitReadBuffer(1);
  FILE* f = db_fopen2(path.data(), "rb");
  EXPECT_NE(nullptr, f);
  EXPECT_EQ(opens + 2, numopen);
  db_fclose(f);
}

TEST_F(CardFiles, ClearingKeepsOneNameOrNone) {
  std::string a = file("one.bin", 100);
  std::string b = file("two.bin", 100);
  char buf[10];
  FILE* f = db_fopen2(a.data(), "rb");
  db_fread(buf, 0, 10, f);
  db_fclose(f);
  f = db_fopen2(b.data(), "rb");
  db_fread(buf, 0, 10, f);
  db_fread(buf, 0, 10, f);
  ClearReadBuffer(0, 1);
  EXPECT_EQ(0, nInBuffer);
  EXPECT_EQ(1, NumOpenedFiles);
  EXPECT_STREQ("/two", OpenedFiles[0]);
  EXPECT_EQ(0, CurrentOpenFile);
  EXPECT_EQ(20, db_ftell(f));
  // Released: reads go plainly to the file, at its position.
  ClearReadBuffer(1, -1);
  EXPECT_EQ(nullptr, pReadBuffer);
  EXPECT_EQ(nullptr, pReadBufferIndex);
  ASSERT_EQ(10, db_fread(buf, 0, 10, f));
  EXPECT_EQ(0, std::memcmp(buf, pattern(30).data() + 20, 10));
  EXPECT_EQ(30, db_ftell(f));
  db_fclose(f);
  ClearReadBuffer(0, -1);
  EXPECT_EQ(0, NumOpenedFiles);
}

TEST_F(CardFiles, ReadTwoFormsTellBytesFromNone) {
  std::string path = file("two.bin", 10);
  FILE* f = db_fopen2(path.data(), "rb");
  char buf[10];
  EXPECT_EQ(1, db_fread2(buf, 0, 10, f, 1));
  EXPECT_EQ(0, db_fread2(buf, 0, 10, f, 1));  // at the end
  std::rewind(f);
  EXPECT_EQ(1, db_fread2(buf, 0, 4, f, 0));
  EXPECT_EQ(0, db_fread2(buf, 0, 0, f, 0));
  db_fclose(f);
}

TEST(ClFileCache, NoRoomForTheCacheTurnsItOff) {
  FileLayerState state;
  InstalledHeap heap(30000);  // the index fits, a 1 MiB buffer does not
  ASSERT_TRUE(heap.installed());
  InitReadBuffer(1);
  const int free = ClFreeMemorySize();
  InitReadBuffer(0);
  EXPECT_EQ(0, READ_BUFFER_SIZE);
  EXPECT_EQ(nullptr, pReadBufferIndex);
  EXPECT_EQ(free, ClFreeMemorySize());
  READ_BUFFER_SIZE = 1048576;
  InitReadBuffer(1);
}

TEST(ClFileCache, BuffersOfAReleasedHeapAreNeverGivenBack) {
  FileLayerState state;
  std::vector<std::uint64_t> block(150000);
  ASSERT_EQ(1, ClSetHeap(block.data(), 1200000));
  InitReadBuffer(1);
  InitReadBuffer(0);
  ASSERT_NE(nullptr, pReadBuffer);
  void* back = nullptr;
  ClReleaseHeap(&back);
  // The same block again for the next card: its set-up resets the cache.
  ASSERT_EQ(1, ClSetHeap(block.data(), 1200000));
  InitReadBuffer(1);
  const auto blocks = lakechart_test::free_blocks();
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(150000u, blocks[0].size);
  EXPECT_EQ(0u, clheap::unNumAllocUnits);
  ClReleaseHeap(&back);
}

TEST(ClFileStats, SlowestFilesRankedWithTheFirstWinningATie) {
  const int savedCount = NumOpenedFiles;
  long long savedTimes[MAX_OPENED_FILES + 1];
  static_assert(sizeof savedTimes == sizeof filetim);
  std::memcpy(savedTimes, filetim, sizeof filetim);
  const struct {
    std::vector<int> times;
    std::vector<int> order;
  } cases[] = {
      {{5, 9, 1, 9, 0, 3, 7, 2, 8, 4}, {1, 3, 8, 6, 0, 9, 5, 7}},
      {{0, 0, 0}, {0, 1, 2, 3, 3, 3, 3, 3}},
      {{}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    NumOpenedFiles = static_cast<int>(c.times.size());
    for (size_t i = 0; i < c.times.size(); ++i) filetim[i] = c.times[i];
    SortFileTimes();
    for (int r = 0; r < SLOWEST_FILES; ++r) EXPECT_EQ(c.order[static_cast<size_t>(r)], ord[r]) << r;
    EXPECT_EQ(0, FileNotInOrd(c.order[0]));
  }
  EXPECT_EQ(1, FileNotInOrd(12));
  NumOpenedFiles = savedCount;
  std::memcpy(filetim, savedTimes, sizeof filetim);
}

// A card file whose every read takes 25 ms of the virtual clock.
struct SLOW_CARD {
  std::vector<char> bytes;
  long pos = 0;
};
ssize_t slow_read(void* cookie, char* out, size_t n) {
  auto* c = static_cast<SLOW_CARD*>(cookie);
  svc_clock::advance_ms(25);
  const size_t left = static_cast<size_t>(static_cast<long>(c->bytes.size()) - c->pos);
  const size_t k = n < left ? n : left;
  std::memcpy(out, c->bytes.data() + c->pos, k);
  c->pos += static_cast<long>(k);
  return static_cast<ssize_t>(k);
}
int slow_seek(void* cookie, off64_t* offset, int whence) {
  auto* c = static_cast<SLOW_CARD*>(cookie);
  const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? c->pos : static_cast<long>(c->bytes.size());
  c->pos = base + static_cast<long>(*offset);
  *offset = c->pos;
  return 0;
}

// The read statistics go on past 2 GiB: a unit reads its lake card for days
// without a render to start them again, and the per-file ones never start
// again. Each counter starts just below the 32-bit limit and one buffered
// read of 1000 bytes taking 25 ms (Dbug on) carries it past.
TEST_F(CardFiles, ReadStatisticsCountPastTwoGibibytes) {
  svc_clock::use_virtual();
  Dbug = 1;
  std::string path = file("big.bin", 4000);
  FILE* f = db_fopen2(path.data(), "rb");
  ASSERT_NE(nullptr, f);
  const int slot = CurrentOpenFile;
  ASSERT_GE(slot, 0);
  SLOW_CARD card{pattern(4000)};
  FILE* slow = fopencookie(&card, "rb", cookie_io_functions_t{slow_read, nullptr, slow_seek, nullptr});
  ASSERT_NE(nullptr, slow);
  const long long high = INT_MAX - 10;
  numreads = high;
  totread = high;
  totreadtime = high;
  actualRead = high;
  readloc[5] = high;
  readtim[5] = high;
  filecnt[slot] = high;
  filetim[slot] = high;
  BufferReadBytes = high;
  BufferRepeatBytes = high;
  std::vector<char> buf(1000);
  ASSERT_EQ(1000, db_fread(buf.data(), 5, 1000, slow));
  EXPECT_EQ(0, std::memcmp(buf.data(), card.bytes.data(), 1000));
  EXPECT_EQ(high + 1, numreads);
  EXPECT_EQ(high + 1000, totread);
  EXPECT_EQ(high + 1000, actualRead);
  EXPECT_EQ(high + 1, readloc[5]);
  EXPECT_EQ(high + 25, totreadtime);
  EXPECT_EQ(high + 25, readtim[5]);
  EXPECT_EQ(high + 1000, filecnt[slot]);
  EXPECT_EQ(high + 25, filetim[slot]);
  EXPECT_EQ(high + 1000, BufferReadBytes);
  // Of more than 2 GiB asked, all but the last 1000 bytes were repeats.
  EXPECT_EQ(99, BufferedRead(nullptr, -2, 0, nullptr));
  std::fclose(slow);
  db_fclose(f);
  filecnt[slot] = 0;
  filetim[slot] = 0;
  test_support::end_virtual_clock();
}

// The times are differences of the millisecond clock taken modulo 2^32, so a
// start read before the clock passed the largest int still gives the time
// since it (the clock stands at 0 here, Dbug off).
TEST(ClFileStats, ElapsedTicksAcrossTheClocksWrap) {
  FileLayerState state;
  Dbug = 0;
  EXPECT_EQ(0, GetClockTicksSince(0));
  EXPECT_EQ(10, GetClockTicksSince(-10));
  // 2^31 ms before: the difference itself wraps, without overflow.
  EXPECT_EQ(INT_MIN, GetClockTicksSince(INT_MIN));
}

TEST(ClFileStats, ClockTicksOnlyWhileDebugging) {
  FileLayerState state;
  Dbug = 0;
  EXPECT_EQ(0, GetClockTicks());
  Dbug = 1;
  const int now = static_cast<int>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
  const int ticks = GetClockTicks();
  EXPECT_GE(ticks, now);
  EXPECT_LE(ticks - now, 60000);
}

}  // namespace

// Block-buffered card files, the built-in picture and the file-name helpers.
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/h_memory.h"
#include "runtime/path_map.h"
#include "runtime/u_file.h"
#include "runtime/u_mmc.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

// The i * 7 part repeats every 256 bytes, so i >> 9 adds one more for each 512 bytes: the byte at
// 4096 is 8 higher than the one at 0. A block read from or written to the wrong place therefore
// shows up.
std::vector<U8> pattern(size_t n, U8 seed = 0) {
  std::vector<U8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<U8>(seed + i * 7 + (i >> 9));
  return v;
}

// Truncates and refills an existing file instead of replacing it, so a FILE already open on that
// path sees the new bytes. The seek test relies on this. The stream closes on return, which
// flushes the data.
void write_file(const std::string& path, const std::vector<U8>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Gives an empty vector when the file cannot be opened, so a missing file and an empty one look
// the same to the caller.
std::vector<U8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest builds a new fixture object for each test, so every test gets its own root_ and files
// cannot leak from one to the next. SetUp fills the service tables before the test body calls into
// the runtime.
class BufferedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::init_service_tables(nullptr, test_support::Clock::AsIs); }
  std::string file(const char* name) const { return root_.path() + "/" + name; }
  test_support::TempRoot root_;
  std::string name_of_card_file_;
};

// a.bin exists, so a null result can only come from the mode text. Case counts ("R" is refused)
// and so does a plus sign. The flags are bits: append gives 6, which is the write bit 2 plus 4.
TEST_F(BufferedFileTest, ModesOutsideTheTableAreRefused) {
  write_file(file("a.bin"), pattern(10));
  for (const char* mode : {"r+", "w+", "rw", "R", "", "a+"}) {
    EXPECT_EQ(U_MMC_psBufferedOpen(file("a.bin").c_str(), mode, nullptr, 0), nullptr) << mode;
  }
  EXPECT_EQ(U_MMC_u8GetModeFlags("rb"), 1);
  EXPECT_EQ(U_MMC_u8GetModeFlags("wb"), 2);
  EXPECT_EQ(U_MMC_u8GetModeFlags("ab"), 6);
  EXPECT_EQ(U_MMC_psBufferedOpen(file("missing.bin").c_str(), "rb", nullptr, 0), nullptr);
}

// A short read returns the number of bytes delivered and the next one returns 0, so the end of the
// file is not an error. Writing to an object opened for reading also returns 0, not -1.
TEST_F(BufferedFileTest, ReadPastTheEndGivesWhatThereIsThenZero) {
  write_file(file("five.bin"), {1, 2, 3, 4, 5});
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("five.bin").c_str(), "rb", nullptr, 0);
  ASSERT_NE(f, nullptr);
  U8 buf[10] = {};
  EXPECT_EQ(U_MMC_nBufferedRead(buf, 10, f), 5);
  EXPECT_EQ(std::vector<U8>(buf, buf + 5), (std::vector<U8>{1, 2, 3, 4, 5}));
  EXPECT_EQ(U_MMC_nBufferedRead(buf, 10, f), 0);
  EXPECT_EQ(U_MMC_nBufferedWrite(buf, 3, f), 0) << "not open for writing";
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
}

TEST_F(BufferedFileTest, WritesGoOutInWholeBlocksAndTheRestAtClose) {
  const std::vector<U8> data = pattern(10000, 3);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("out.bin").c_str(), "wb", nullptr, 0);
  ASSERT_NE(f, nullptr);
  // No buffer and a size of 0 were passed, so this is the default block size that the figures
  // below build on.
  EXPECT_EQ(f->numBufferSize, 4096);
  EXPECT_EQ(U_MMC_nBufferedWrite(data.data(), 10000, f), 10000);
  // Checked before the close: 10000 = 2 * 4096 + 1808, so two blocks are in the file and 1808
  // bytes wait in the buffer. The position counts both parts, 8192 + 1808.
  EXPECT_EQ(std::filesystem::file_size(file("out.bin")), 8192u) << "two blocks written at once";
  EXPECT_EQ(f->numCount, 1808) << "kept until close";
  EXPECT_EQ(U_MMC_nBufferedTell(f), 10000);
  EXPECT_EQ(U_MMC_nBufferedSeek(f, 0, 0), -1) << "writing objects do not seek";
  EXPECT_EQ(U_MMC_nBufferedWrite(data.data(), 0, f), 0);
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
  EXPECT_EQ(read_file(file("out.bin")), data);
}

TEST_F(BufferedFileTest, FailedBlockWriteIsReportedAndTheBlockKept) {
  // By default, crossing the file size limit raises SIGXFSZ and ends the process. With the signal
  // ignored, the write fails with an error instead, which is the case under test.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<U8> data = pattern(10000, 5);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("full.bin").c_str(), "wb", nullptr, 0);
  ASSERT_NE(f, nullptr);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered, so the process may raise it again without privileges. Block
  // one ends at 4096 and fits; block two would end at 8192, so just 1904 of its bytes go in below
  // 6000.
  rlimit small = old;
  small.rlim_cur = 6000;  // the second block only partly fits
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int written = U_MMC_nBufferedWrite(data.data(), 10000, f);
  // A card that stops taking blocks: the close cannot write what is held.
  const int close_full = U_MMC_nBufferedClose(f);
  // The limit holds for the whole process, so it is lifted before any check can leave the test
  // early and before the second close needs the room.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(written, -1) << "a block that did not reach the card is not written";
  EXPECT_EQ(close_full, -1);
  // The object stays with what did not reach the file; a later close writes it.
  ASSERT_NE(f->pcBuffer, nullptr);
  // With room again, the close writes the held second block whole from offset 4096, over the part
  // that got in before.
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
  // Two blocks are expected, not 10000 bytes: the write stopped with -1 at the second block, so
  // the last 1808 bytes were never taken into the buffer.
  const std::vector<U8> expect(data.begin(), data.begin() + 8192);
  EXPECT_EQ(read_file(file("full.bin")), expect);
}

TEST_F(BufferedFileTest, SeeksReadWholeAlignedBlocksAndStayInTheBufferWhenTheyCan) {
  const std::vector<U8> data = pattern(10000, 9);
  write_file(file("in.bin"), data);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("in.bin").c_str(), "rb", nullptr, 0);
  ASSERT_NE(f, nullptr);
  U8 b = 0;
  ASSERT_EQ(U_MMC_nBufferedSeek(f, 5000, 0), 0);
  // The position of the underlying FILE serves as a probe for file access. Offset 5000 lies in
  // block 1, and reading that block whole leaves the FILE at 8192, while the object itself reports
  // 5000.
  EXPECT_EQ(ftell(f->pFile), 8192) << "the block of 4096..8191 read whole";
  ASSERT_EQ(U_MMC_nBufferedRead(&b, 1, f), 1);
  EXPECT_EQ(b, data[5000]);
  EXPECT_EQ(U_MMC_nBufferedTell(f), 5001);

  // Change the file behind the object's back: a seek inside the held block
  // must not read the file, a seek to another block must.
  std::vector<U8> changed = data;
  // The complement differs from the original in every byte, so one byte read is enough to tell
  // whether it came from the buffer or from the file.
  for (U8& c : changed) c = static_cast<U8>(~c);
  write_file(file("in.bin"), changed);
  struct Case {
    int offset, origin;
    long expect_pos;
    bool old_data;  // served from the block held in the buffer
  };
  // Every row starts where the one before stopped, after its one-byte read, so the order matters.
  // The first leaves position 4097, and 4097 - 96 = 4001; that read leaves 4002, and 4002 + 100 =
  // 4102. Origin 2 counts from the end: 10000 - 1 = 9999.
  const Case cases[] = {
      {4096, 0, 4096, true},    // start of the held block: no file access
      {-96, 1, 4001, false},    // back into block 0: read from the file
      {100, 1, 4102, false},    // block 1 again, no longer held
      {-1, 2, 9999, false},     // from the end: the last, short block
      {-9000, 2, 1000, false},  // block 0
  };
  for (const Case& c : cases) {
    const long file_pos = ftell(f->pFile);
    ASSERT_EQ(U_MMC_nBufferedSeek(f, c.offset, c.origin), 0) << c.offset;
    if (c.old_data) {
      EXPECT_EQ(ftell(f->pFile), file_pos) << "a seek in the held block reads nothing";
    }
    ASSERT_EQ(U_MMC_nBufferedRead(&b, 1, f), 1);
    const size_t pos = static_cast<size_t>(c.expect_pos);
    EXPECT_EQ(b, c.old_data ? data[pos] : changed[pos]) << pos;
    EXPECT_EQ(U_MMC_nBufferedTell(f), c.expect_pos + 1);
    // The FILE may rest only on a block boundary or at the end of the data: reading the last
    // block, 8192 to 9999, leaves it at 10000.
    EXPECT_TRUE(ftell(f->pFile) % 4096 == 0 || ftell(f->pFile) == 10000) << "whole blocks only";
  }
  // Origins stop at 2, and a target before the start of the file is refused: the position is 1001
  // here, so -20000 would be negative.
  EXPECT_EQ(U_MMC_nBufferedSeek(f, 0, 3), -1);
  EXPECT_EQ(U_MMC_nBufferedSeek(f, -20000, 1), -1);
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
}

TEST_F(BufferedFileTest, ASeekThatFailsLeavesThePositionAndTheDataWhereTheyWere) {
  const std::vector<U8> data = pattern(10000, 3);
  write_file(file("in.bin"), data);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("in.bin").c_str(), "rb", nullptr, 0);
  ASSERT_NE(f, nullptr);
  U8 b = 0;
  ASSERT_EQ(U_MMC_nBufferedSeek(f, 5000, 0), 0);
  // Targets whose block holds no data fail and move nothing; the end of the
  // file itself lies in the last block and is found.
  struct Case {
    int offset, origin;
    bool found;
  } cases[] = {
      {12288, 0, false},                    // the first block past the data
      {20000, 0, false}, {4000, 2, false},  // 14000
      {2289, 1, true},                      // 5003 + 2289 = 7292
      {0, 2, true},                         // 10000
  };
  // Follows the position the object should have. The three failed seeks leave it alone, but the
  // read after each one moves it by a byte, from 5000 to 5003, which is where the relative seek
  // starts.
  long at = 5000;
  for (const Case& c : cases) {
    const long target = c.origin == 0 ? c.offset : c.origin == 1 ? at + c.offset : 10000 + c.offset;
    EXPECT_EQ(U_MMC_nBufferedSeek(f, c.offset, c.origin), c.found ? 0 : -1) << target;
    if (c.found) at = target;
    EXPECT_EQ(U_MMC_nBufferedTell(f), at) << target;
    // At exactly 10000 the seek succeeds but there is no byte to read, so the last row checks the
    // position alone.
    if (at < 10000) {
      ASSERT_EQ(U_MMC_nBufferedRead(&b, 1, f), 1) << target;
      EXPECT_EQ(b, data[static_cast<size_t>(at)]) << target;
      ++at;
    }
  }
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
}

// Opening loads the 5000 - 4096 = 904 bytes of the unfinished block, and the first flush must go
// back to offset 4096. Written at 5000 instead, those 904 bytes would stand in the file twice.
// With 3500 more, one block fills and 308 bytes wait for the close.
TEST_F(BufferedFileTest, AppendRewritesTheLastPartialBlockInPlace) {
  const std::vector<U8> first = pattern(5000, 1), more = pattern(3500, 2);
  write_file(file("log.bin"), first);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("log.bin").c_str(), "ab", nullptr, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->numCount, 904);
  EXPECT_EQ(U_MMC_nBufferedTell(f), 5000);
  EXPECT_EQ(U_MMC_nBufferedWrite(more.data(), static_cast<int>(more.size()), f), 3500);
  EXPECT_EQ(U_MMC_nBufferedTell(f), 8500);
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
  std::vector<U8> expect = first;
  expect.insert(expect.end(), more.begin(), more.end());
  EXPECT_EQ(read_file(file("log.bin")), expect);

  // Appending to a file that does not exist yet creates it.
  f = U_MMC_psBufferedOpen(file("new.bin").c_str(), "a", nullptr, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(U_MMC_nBufferedWrite(first.data(), 10, f), 10);
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
  EXPECT_EQ(read_file(file("new.bin")), std::vector<U8>(first.begin(), first.begin() + 10));
}

// The caller's size is used as given, even though 1000 is no power of two: 2500 bytes make two
// blocks at once and 500 at the close. The vector releases its own storage at the end of the test,
// so a close that freed it would free it twice.
TEST_F(BufferedFileTest, CallersBufferIsUsedAndNotFreed) {
  std::vector<char> mine(1000);
  const std::vector<U8> data = pattern(2500, 4);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(file("own.bin").c_str(), "wb", mine.data(), 1000);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->pcBuffer, mine.data());
  EXPECT_EQ(f->bAllocated, FALSE);
  EXPECT_EQ(U_MMC_nBufferedWrite(data.data(), 2500, f), 2500);
  EXPECT_EQ(std::filesystem::file_size(file("own.bin")), 2000u);
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
  EXPECT_EQ(read_file(file("own.bin")), data);
}

// Drives the command interface directly on a FILE the test opened. Its numCount counts the other
// way from the object written through U_MMC_nBufferedWrite: here it is the space left, there the
// bytes held.
TEST_F(BufferedFileTest, RoutineOnTheCallersFile) {
  const std::vector<U8> data = pattern(9000, 6);
  FILE* out = fopen(file("rec.bin").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  BUFFERED_IO_CONTROL io{};
  ASSERT_EQ(U_MMC_bBufferedIO(INITIALIZE_WRITE, &io, nullptr, 0, out), TRUE);
  EXPECT_EQ(io.numCount, 4096) << "free space";
  ASSERT_EQ(U_MMC_bBufferedIO(BUFFERED_WRITE, &io, reinterpret_cast<char*>(const_cast<U8*>(data.data())), 9000, out),
            TRUE);
  // Two full blocks went out and 9000 - 8192 = 808 bytes are held, which leaves 4096 - 808 = 3288
  // free.
  EXPECT_EQ(io.numCount, 4096 * 3 - 9000);
  ASSERT_EQ(U_MMC_bBufferedIO(CLOSE_WRITE, &io, nullptr, 0, out), TRUE);
  EXPECT_EQ(io.pcBuffer, nullptr);
  // The contents are compared straight after CLOSE_WRITE, so by then the 808 held bytes must have
  // reached the file itself and not just the FILE's own buffer.
  EXPECT_EQ(read_file(file("rec.bin")), data);

  FILE* in = fopen(file("rec.bin").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  BUFFERED_IO_CONTROL rd{};
  ASSERT_EQ(U_MMC_bBufferedIO(INITIALIZE_READ, &rd, nullptr, 0, in), TRUE);
  std::vector<char> got(9000);
  ASSERT_EQ(U_MMC_bBufferedIO(BUFFERED_READ, &rd, got.data(), 9000, in), TRUE);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<U8*>(got.data())));
  // A read that cannot be met in full gives FALSE here, where U_MMC_nBufferedRead would return a
  // count.
  EXPECT_EQ(U_MMC_bBufferedIO(BUFFERED_READ, &rd, got.data(), 1, in), FALSE) << "nothing left";
  EXPECT_EQ(U_MMC_bBufferedIO(CLOSE_READ, &rd, nullptr, 0, in), TRUE);

  // Opened with "wb+" so that the file is readable but has no data: initialising the read then
  // fails, yet closing the same control still succeeds.
  FILE* empty = fopen(file("empty.bin").c_str(), "wb+");
  BUFFERED_IO_CONTROL none{};
  EXPECT_EQ(U_MMC_bBufferedIO(INITIALIZE_READ, &none, nullptr, 0, empty), FALSE);
  EXPECT_EQ(U_MMC_bBufferedIO(CLOSE_READ, &none, nullptr, 0, empty), TRUE);
  BUFFERED_IO_CONTROL unset{};
  EXPECT_EQ(U_MMC_bBufferedIO(BUFFERED_WRITE, &unset, got.data(), 1, nullptr), FALSE) << "no buffer";
}

TEST_F(BufferedFileTest, RoutineReportsABlockTheFileDidNotTake) {
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<U8> data = pattern(9000, 8);
  FILE* out = fopen(file("cut.bin").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // Without stdio buffering, a block written reaches the size limit at once and the failure shows
  // in this very call. setvbuf has to come before any other operation on the stream.
  setvbuf(out, nullptr, _IONBF, 0);
  BUFFERED_IO_CONTROL io{};
  ASSERT_EQ(U_MMC_bBufferedIO(INITIALIZE_WRITE, &io, nullptr, 0, out), TRUE);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The first block fits below 5000; the second needs 8192, so only 904 of its bytes can be
  // written.
  small.rlim_cur = 5000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOLEAN ok =
      U_MMC_bBufferedIO(BUFFERED_WRITE, &io, reinterpret_cast<char*>(const_cast<U8*>(data.data())), 9000, out);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(ok, FALSE) << "a partly written block is a failed write";
  // Called to wind the control down; its result is not part of what this test checks.
  U_MMC_bBufferedIO(CLOSE_WRITE, &io, nullptr, 0, out);
}

// The folder and file are created in capitals and opened in small letters, so on a case-sensitive
// host the open succeeds only if each part of the name is matched against the directory.
TEST_F(BufferedFileTest, CardNamesMatchWithoutRegardToCase) {
  const std::string folder = root_.path() + "/mnt/mmc0/RECORD";
  std::filesystem::create_directories(folder);
  write_file(folder + "/R00001.DAT", {9, 8, 7});
  name_of_card_file_ = root_.path() + "/mnt/mmc0/record/r00001.dat";
  char* name = U_FILE_psComposeFileName(root_.path().c_str(), "/mnt/mmc0/record/r00001.dat");
  ASSERT_NE(name, nullptr);
  BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(name, "rb", nullptr, 0);
  // The composed name belongs to the caller and goes back before the first read, so the open
  // object must not keep using it.
  H_MEMORY_vFree(name);
  ASSERT_NE(f, nullptr);
  U8 buf[3];
  EXPECT_EQ(U_MMC_nBufferedRead(buf, 3, f), 3);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(U_MMC_nBufferedClose(f), 0);
  // A name from a card that does not fit is refused, not cut or overflowed.
  const std::string huge = root_.path() + "/mnt/mmc0/" + std::string(5000, 'd');
  EXPECT_EQ(U_MMC_psBufferedOpen(huge.c_str(), "rb", nullptr, 0), nullptr);
  char small[16];
  // The part from /mnt on alone is 27 characters, so 16 bytes cannot hold the resolved name and
  // the call has to say no.
  EXPECT_FALSE(U_FILE_bResolveCardName(name_of_card_file_.c_str(), small, sizeof small));
  // Outside the card slots names are the host's.
  write_file(root_.path() + "/usr/torvex/Upper.bin", {1});
  EXPECT_EQ(U_MMC_psBufferedOpen((root_.path() + "/usr/torvex/upper.bin").c_str(), "rb", nullptr, 0), nullptr);
}

TEST(BuiltinPicture, ReadsInChunksToItsFixedSizeAndIsAWholePng) {
  std::vector<U8> png;
  int pos = 0;
  int last = 0;
  U8 chunk[4096];
  // The caller holds the read position in pos and each call moves it on. The size 169495 is 41 *
  // 4096 + 1559, hence the short last chunk; the loop ends on the 0 that follows.
  for (int n; (n = U_MMC_nShoalcraftImageRead(chunk, 4096, &pos)) > 0;) {
    png.insert(png.end(), chunk, chunk + n);
    last = n;
  }
  EXPECT_EQ(last, 1559);
  EXPECT_EQ(pos, 169495);
  EXPECT_EQ(U_MMC_nShoalcraftImageRead(chunk, 4096, &pos), 0);
  int past = 169495 + 10;
  EXPECT_EQ(U_MMC_nShoalcraftImageRead(chunk, 4096, &past), 0);
  ASSERT_EQ(static_cast<int>(png.size()), U_MMC_nShoalcraftImageSize());
  ASSERT_EQ(png.size(), 169495u);

  // Walk the chunks: signature, IHDR 800 x 480 8-bit truecolour, CRCs, and
  // image data that inflates to 480 rows of 1 + 2400 bytes.
  const U8 sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_EQ(std::memcmp(png.data(), sig, 8), 0);
  auto be32 = [&](size_t at) {
    return (U32(png[at]) << 24) | (U32(png[at + 1]) << 16) | (U32(png[at + 2]) << 8) | png[at + 3];
  };
  std::vector<U8> idat;
  bool ended = false;
  // A chunk carries 12 bytes besides its data: length, type and CRC. The condition makes sure
  // those can be read, and the check on len below makes sure the data can, before any of it is
  // touched.
  for (size_t at = 8; at + 12 <= png.size();) {
    const U32 len = be32(at);
    ASSERT_LE(at + 12 + len, png.size());
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    // A PNG CRC covers the four type bytes and the data but not the length field, hence the start
    // at at + 4 and the count of 4 + len.
    const U32 crc = static_cast<U32>(crc32(0, &png[at + 4], 4 + len));
    EXPECT_EQ(crc, be32(at + 8 + len)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(be32(at + 8), 800u);
      EXPECT_EQ(be32(at + 12), 480u);
      EXPECT_EQ(png[at + 16], 8);
      EXPECT_EQ(png[at + 17], 2);
    }
    // The IDAT chunks of a PNG together form one zlib stream, so they are joined before inflating;
    // one alone need not be a complete stream.
    if (type == "IDAT") idat.insert(idat.end(), &png[at + 8], &png[at + 8 + len]);
    if (type == "IEND") {
      ended = true;
      EXPECT_EQ(at + 12, png.size());
    }
    at += 12 + len;
  }
  EXPECT_TRUE(ended);
  // One byte more than the image needs, so that a stream that inflates to too much is noticed and
  // not cut to the expected size. A row is one filter byte and 800 * 3 colour bytes.
  std::vector<U8> raw(480 * 2401 + 1);
  uLongf raw_len = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_len, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(raw_len, 480u * 2401u);
}

// ---- File names ----

class FileNameTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::init_service_tables(nullptr, test_support::Clock::AsIs); }
  // Copies the name and frees the original, so a check can use the call's result directly without
  // leaking it. A refusal becomes "<null>", which keeps it apart from an empty name.
  std::string take(char* name) {
    if (name == nullptr) return "<null>";
    std::string s = name;
    H_MEMORY_vFree(name);
    return s;
  }
  test_support::TempRoot root_;
};

TEST_F(FileNameTest, DeviceFoldersThroughTheMapping) {
  struct Case {
    const char* device;
    int unit;
    const char* unit_path;
  };
  const Case cases[] = {
      {"mvn", 0, "/usr/torvex/"}, {"mvn", 2, "/usr/torvex/data2/"}, {"mmc", 1, "/mnt/mmc1/"},
      {"mmc", 0, "/mnt/mmc0/"},   {"usb", 3, "/usr/torvex/usb3/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(take(U_FILE_psCreateDeviceName(c.device, c.unit)), root_.path() + c.unit_path) << c.device;
  }
  EXPECT_EQ(take(U_FILE_psCreateDeviceName(std::string(200, 'x').c_str(), 1)), "<null>");
  // On the unit (root "/") the names are the unit's own.
  unsetenv("TORVEX_ROOT");
  // Has to follow the removal of the variable: the lookups after it must resolve without the
  // temporary root, which the two bare unit paths below confirm.
  path_map::reset_for_tests();
  EXPECT_EQ(take(U_FILE_psCreateDeviceName("mvn", 2)), "/usr/torvex/data2/");
  EXPECT_EQ(take(U_FILE_psCreateDeviceName("mmc", 1)), "/mnt/mmc1/");
  root_.activate();
  EXPECT_EQ(take(U_FILE_psComposeFileName("/mnt/mmc0/", "R00001.DAT")), "/mnt/mmc0/R00001.DAT");
  // Ten characters of folder and 120 of name are too many; the join returns null and does not
  // shorten the name.
  EXPECT_EQ(take(U_FILE_psComposeFileName("/mnt/mmc0/", std::string(120, 'n').c_str())), "<null>");
}

TEST_F(FileNameTest, ExtensionsAreCheckedWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* ext;
    BOOLEAN expect;
  };
  // The dot is part of the match: "DAT" alone and "R00001XDAT" fail, while ".DAT" passes with
  // nothing before its dot. An empty extension matches no name.
  const Case cases[] = {
      {"R00001.DAT", "dat", TRUE},  {"r00001.dat", "DAT", TRUE}, {"DAT", "DAT", FALSE},   {".DAT", "DAT", TRUE},
      {"R00001XDAT", "DAT", FALSE}, {"R00001.DAT", "", FALSE},   {"A.PNG", "DAT", FALSE}, {"X.SL2", "sl2", TRUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U_FILE_bCheckExtension(c.name, c.ext), c.expect) << c.name << " " << c.ext;
  }
}

TEST_F(FileNameTest, ExtensionAddedOnlyWhenItFits) {
  char name[U_FILE_NAME_SIZE] = "R00001";
  U_FILE_vAddExtension(name, "DAT");
  EXPECT_STREQ(name, "R00001.DAT");
  char longname[U_FILE_NAME_SIZE];
  // Leaves U_FILE_NAME_SIZE - 3 characters. The dot, "DAT" and the terminator need five more
  // bytes, two beyond the array, so the name must come back unchanged.
  std::memset(longname, 'a', sizeof longname - 3);
  longname[sizeof longname - 3] = '\0';
  const std::string before = longname;
  U_FILE_vAddExtension(longname, "DAT");
  EXPECT_EQ(before, longname) << "no room: refused";
}

TEST_F(FileNameTest, ShortNamesAndDeviceParts) {
  char out[U_FILE_NAME_SIZE];
  U_FILE_vIsolateFileName("/mnt/mmc1/RECORD/R00001.DAT", out);
  EXPECT_STREQ(out, "R00001.DAT");
  U_FILE_vIsolateFileName("PLAIN.TXT", out);
  EXPECT_STREQ(out, "PLAIN.TXT");
  U_FILE_vIsolateFileName(("/x/" + std::string(300, 'z')).c_str(), out);
  EXPECT_EQ(std::strlen(out), U_FILE_NAME_SIZE - 1) << "cut to the block";

  struct Case {
    std::string in, out;
  };
  // A card path is cut after its slot folder, without a slash, and a path under /usr/torvex down
  // to "/". A leading test root survives the cut. Names that fit neither form, such as a slot
  // without a digit, stay as they are.
  const Case cases[] = {
      {"/usr/torvex/nav.dat", "/"},
      {"/mnt/mmc1/RECORD/R00001.DAT", "/mnt/mmc1"},
      {"/mnt/mmcX/none", "/mnt/mmcX/none"},
      {"relative/name", "relative/name"},
      {root_.path() + "/mnt/mmc0/A/B.DAT", root_.path() + "/mnt/mmc0"},
      {root_.path() + "/usr/torvex/data2/x", root_.path() + "/"},
  };
  for (const Case& c : cases) {
    char name[256];
    // The function shortens the name in place, so each row is first copied into a writable array.
    std::snprintf(name, sizeof name, "%s", c.in.c_str());
    U_FILE_vMarkDeviceName(name);
    EXPECT_EQ(std::string(name), c.out) << c.in;
  }
}

}  // namespace

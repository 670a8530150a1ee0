// Block partitions and the message memory facade.
#include <gtest/gtest.h>

#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_memory.h"
#include "runtime/l_mem.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

// Usable size and block count of each partition, ids 1 to 8.
struct PartitionRow {
  // Bytes a caller may fill. The block itself is larger, because its hidden header comes on top of
  // this.
  U32 usable;
  U32 count;
};
// Indexed by map - 1, with sizes rising from row to row. A request belongs to the first row that
// is not too small: 61 bytes pass over 60 and land in row 2 (340).
constexpr PartitionRow kRows[] = {{60, 4050},  {340, 1500}, {1024, 120},  {4096, 600},
                                  {8796, 250}, {16384, 15}, {131076, 10}, {819896, 8}};

// Opens the whole usable size of a block to AddressSanitizer, which lets a
// caller reach only the bytes it requested; for the tests of what realloc
// keeps, which is the usable contents. Nothing without the sanitizer.
U8* whole_usable(void* block) {
  // After a request of 40 bytes in partition 1, bytes 40 to 59 are still poisoned, and a test that
  // fills all 60 would be reported. The length comes from the block's own partition, not from the
  // request.
  ASAN_UNPOISON_MEMORY_REGION(block, H_MEMORY_u32UsableSize(H_MEMORY_GetMap(block)));
  return static_cast<U8*>(block);
}

// Records every partition's free count before a test and compares it afterwards, so a block left
// behind fails the test that took it. Tests that drain a partition keep its blocks in taken_, and
// whatever they give back themselves they must first remove from there.
class MemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    // The facade sets its partitions up at its first allocation.
    H_MEMORY_vFree(H_MEMORY_pvMalloc(1));
    // Read only after the warm-up allocation has been returned, so the counts describe full
    // partitions.
    for (MAP map = 1; map <= 8; ++map) available_[map - 1] = L_MEM_GetAvailable(map);
  }
  void TearDown() override {
    // These blocks were taken below the facade, so they go back through L_MEM_Free and not
    // H_MEMORY_vFree.
    for (auto& [map, block] : taken_) EXPECT_EQ(0, L_MEM_Free(map, block));
    taken_.clear();
    // Whatever a test took through the facade it gave back.
    for (MAP map = 1; map <= 8; ++map) EXPECT_EQ(available_[map - 1], L_MEM_GetAvailable(map)) << map;
  }
  // Takes every free block of `map` directly from the partition.
  void exhaust(MAP map) {
    while (void* block = L_MEM_Allocate(map)) taken_.emplace_back(map, block);
  }
  // Free counts at the start of the test, at index map - 1.
  ERC available_[8]{};
  // Blocks held directly from the partitions, in the order taken. Tests rely on back() being a
  // block of the partition exhausted last.
  std::vector<std::pair<MAP, void*>> taken_;
};

TEST_F(MemTest, PartitionsAreCreatedInOrderWithTheirCounts) {
  for (MAP map = 1; map <= 8; ++map) {
    const PartitionRow& row = kRows[map - 1];
    EXPECT_EQ(row.usable, H_MEMORY_u32UsableSize(map));
    EXPECT_EQ(static_cast<ERC>(row.count), L_MEM_GetAvailable(map)) << map;
    // A block holds the usable size behind a hidden header and keeps the
    // alignment of any struct.
    const ERC block = L_MEM_GetBlockSize(map);
    EXPECT_GE(block, static_cast<ERC>(row.usable + 4)) << map;
    EXPECT_EQ(0u, static_cast<U32>(block) % H_MEMORY_ALIGNMENT) << map;
  }
  // 0 and 9 are the ids just outside the range 1 to 8. Both give size 0.
  EXPECT_EQ(0u, H_MEMORY_u32UsableSize(0));
  EXPECT_EQ(0u, H_MEMORY_u32UsableSize(9));
}

TEST_F(MemTest, RequestIsServedByTheSmallestPartitionThatFits) {
  // Each partition is asked for its exact usable size and the next one for a single byte more: 340
  // stays in 2, 341 goes to 3. A request of 0 bytes still receives a real block from partition 1.
  const struct {
    U32 size;
    MAP map;
  } cases[] = {{0, 1},    {1, 1},    {60, 1},   {61, 2},    {340, 2},   {341, 3},    {1024, 3},   {1025, 4},  {4096, 4},
               {4097, 5}, {8796, 5}, {8797, 6}, {16384, 6}, {16385, 7}, {131076, 7}, {131077, 8}, {819896, 8}};
  for (const auto& c : cases) {
    void* p = H_MEMORY_pvMalloc(c.size);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.map, H_MEMORY_GetMap(p)) << c.size;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % H_MEMORY_ALIGNMENT) << c.size;
    H_MEMORY_vFree(p);
  }
}

TEST_F(MemTest, FullUsableSizeDoesNotTouchTheNextBlocksHeader) {
  for (MAP map = 1; map <= 8; ++map) {
    const U32 usable = kRows[map - 1].usable;
    // Blocks come lowest index first, so these two are neighbours.
    void* first = H_MEMORY_pvMalloc(usable);
    void* second = H_MEMORY_pvMalloc(usable);
    ASSERT_EQ(map, H_MEMORY_GetMap(first));
    ASSERT_EQ(map, H_MEMORY_GetMap(second));
    ASSERT_LT(first, second);
    // Writes up to the last usable byte of the lower block. If the usable size reached into the
    // neighbour's header, the 0xFF bytes would damage it and the partition id looked up for the
    // second block could change.
    std::memset(first, 0xFF, usable);
    EXPECT_EQ(map, H_MEMORY_GetMap(second)) << "usable size " << usable;
    H_MEMORY_vFree(second);
    H_MEMORY_vFree(first);
  }
}

TEST_F(MemTest, MessageStructsAreAlignedInTheirBlocks) {
  // The struct takes the alignment of its strictest member, here usually the long double, which
  // needs 16 bytes on common 64-bit platforms. A block aligned for the message header alone would
  // not be enough.
  struct WIDE_MESSAGE {
    GENERIC_MESSAGE msg;
    double dValue;
    U64 u64Stamp;
    long double ldValue;
  };
  auto* m = static_cast<WIDE_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(WIDE_MESSAGE)));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(m) % alignof(WIDE_MESSAGE));
  m->msg.Cmd = CMD_ID_NEW_DATA;
  m->dValue = 1.5;
  m->u64Stamp = 7;
  m->ldValue = 2.5L;
  EXPECT_EQ(1.5, m->dValue);
  H_MEMORY_vFree(m);
}

TEST_F(MemTest, ExhaustedPartitionFallsBackToTheNextLargerWithoutWaiting) {
  exhaust(1);
  // 20 bytes would fit partition 1, but it is empty, so both the waiting and the non-waiting call
  // move on to partition 2 instead of blocking.
  void* p = H_MEMORY_pvMalloc(20);
  EXPECT_EQ(2, H_MEMORY_GetMap(p));
  void* q = H_MEMORY_pvMallocNoWait(60);
  EXPECT_EQ(2, H_MEMORY_GetMap(q));
  H_MEMORY_vFree(q);
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, FallbackSkipsExhaustedLargerPartitionsToo) {
  exhaust(1);
  exhaust(2);
  exhaust(3);
  void* p = H_MEMORY_pvMalloc(10);
  EXPECT_EQ(4, H_MEMORY_GetMap(p));
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, NoWaitReturnsNullWhenEveryPartitionFromTheFittingOneUpIsExhausted) {
  exhaust(7);
  exhaust(8);
  // 16385 bytes fit only partitions 7 and 8, and 819896 bytes only partition 8, so neither request
  // has anywhere left to go.
  EXPECT_EQ(nullptr, H_MEMORY_pvMallocNoWait(16385));
  EXPECT_EQ(nullptr, H_MEMORY_pvMallocNoWait(819896));
  // Smaller requests still find room below.
  void* p = H_MEMORY_pvMallocNoWait(16384);
  EXPECT_EQ(6, H_MEMORY_GetMap(p));
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, MallocWaitsForABlockOfTheFittingPartition) {
  // Partition 7 is drained last on purpose: that puts one of its blocks at the back of taken_,
  // where the test picks it up later.
  exhaust(8);
  exhaust(7);
  std::atomic<bool> done{false};
  void* got = nullptr;
  std::thread waiter([&] {
    // 100000 bytes lie above 16384 and below 131076, so partition 7 fits. Partition 8 is empty as
    // well, which leaves no fallback, and the call has to wait.
    got = H_MEMORY_pvMalloc(100000);
    done = true;
  });
  test_support::settle(20);
  // A waiter that starts late is not done either, so a slow machine cannot make this check fail.
  EXPECT_FALSE(done.load());
  // A block of partition 7 comes back: the waiter takes it.
  auto [map, block] = taken_.back();
  ASSERT_EQ(7, map);
  // Removed before it is freed, because the waiter will own it next and TearDown must not give it
  // back a second time.
  taken_.pop_back();
  ASSERT_EQ(0, L_MEM_Free(map, block));
  waiter.join();
  // Reading got without a lock is fine here because join() orders the waiter's write before it.
  EXPECT_EQ(7, H_MEMORY_GetMap(got));
  H_MEMORY_vFree(got);
}

TEST_F(MemTest, CallocClearsTheBlock) {
  void* dirty = H_MEMORY_pvMalloc(300);
  std::memset(dirty, 0xA5, 300);
  H_MEMORY_vFree(dirty);
  // The lowest free block comes back: the one just dirtied.
  auto* p = static_cast<U8*>(H_MEMORY_pvCalloc(30, 10));
  // 30 * 10 is the same 300 bytes as before, so the same partition 2 block is expected. On any
  // other block the zeros could be there by chance and would prove nothing.
  ASSERT_EQ(dirty, p);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(0, p[i]) << i;
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, ReallocKeepsTheBlockWhenItsPartitionStillFits) {
  void* p = H_MEMORY_pvMalloc(40);
  // 40, 50 and 60 bytes all belong to partition 1, so the address must not change.
  EXPECT_EQ(p, H_MEMORY_pvRealloc(p, 50));
  EXPECT_EQ(p, H_MEMORY_pvRealloc(p, 60));
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, ReallocMovesAndCopiesTheSmallerUsableSize) {
  auto* p = whole_usable(H_MEMORY_pvMalloc(40));
  // The values run from 1 to 60, so no byte is zero and a cleared byte in the new block could not
  // pass for a copied one.
  for (int i = 0; i < 60; ++i) p[i] = static_cast<U8>(i + 1);
  // 100 bytes no longer fit 60, so the data moves to partition 2. The copy covers the smaller
  // usable size, min(60, 340) = 60, and not just the 40 bytes first requested.
  auto* q = whole_usable(H_MEMORY_pvRealloc(p, 100));
  ASSERT_NE(p, q);
  EXPECT_EQ(2, H_MEMORY_GetMap(q));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(i + 1, q[i]) << i;
  // The old block is free again.
  EXPECT_EQ(available_[0], L_MEM_GetAvailable(1));

  // Shrinking moves the data down and keeps only the new usable size.
  for (int i = 0; i < 340; ++i) q[i] = static_cast<U8>(i);
  // The way back to partition 1 copies min(340, 60) = 60 bytes, although only 10 were requested.
  auto* r = whole_usable(H_MEMORY_pvRealloc(q, 10));
  EXPECT_EQ(1, H_MEMORY_GetMap(r));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(static_cast<U8>(i), r[i]) << i;
  EXPECT_EQ(available_[1], L_MEM_GetAvailable(2));
  H_MEMORY_vFree(r);
}

TEST_F(MemTest, ReallocOfNullAllocates) {
  void* p = H_MEMORY_pvRealloc(nullptr, 500);
  EXPECT_EQ(3, H_MEMORY_GetMap(p));
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, ReallocOfABlockTakenFromALargerPartitionMovesItBack) {
  exhaust(1);
  // Partition 1 is empty, so this small request gets a partition 2 block, larger than it needs.
  void* p = H_MEMORY_pvMalloc(20);
  ASSERT_EQ(2, H_MEMORY_GetMap(p));
  std::strcpy(static_cast<char*>(p), "kept");
  // Room in partition 1 again: the fitting partition is not the block's own.
  auto [map, block] = taken_.back();
  taken_.pop_back();
  ASSERT_EQ(0, L_MEM_Free(map, block));
  // The size is unchanged, yet the block moves: realloc compares the block's partition with the
  // one that fits 20 bytes, which is 1 and has room again.
  void* q = H_MEMORY_pvRealloc(p, 20);
  EXPECT_EQ(1, H_MEMORY_GetMap(q));
  EXPECT_STREQ("kept", static_cast<char*>(q));
  H_MEMORY_vFree(q);
}

TEST_F(MemTest, FreeOfAnAddressThatIsNoBlockIsRefused) {
  int local = 0;
  H_MEMORY_vFree(&local);
  H_MEMORY_vFree(nullptr);
  void* p = H_MEMORY_pvMalloc(100);
  // One byte off: no block start, nothing is freed.
  H_MEMORY_vFree(static_cast<U8*>(p) + 1);
  // Only p itself is missing from partition 2, which shows that the call with the shifted address
  // released nothing.
  EXPECT_EQ(available_[1] - 1, L_MEM_GetAvailable(2));
  EXPECT_EQ(0, H_MEMORY_GetMap(static_cast<U8*>(p) + 1));
  // Unlike a null pointer, which makes realloc allocate, a foreign address gives null and no block
  // is taken.
  EXPECT_EQ(nullptr, H_MEMORY_pvRealloc(&local, 10));
  H_MEMORY_vFree(p);
}

TEST_F(MemTest, DumpMailWithoutAcknowledgementFreesTheBlock) {
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  // A sema of 0 is the case without acknowledgement, in which dumping the mail only returns its
  // block.
  msg->msghdr.sema = 0;
  EXPECT_EQ(available_[0] - 1, L_MEM_GetAvailable(1));
  H_MEMORY_vDumpMail(&msg->msghdr);
  EXPECT_EQ(available_[0], L_MEM_GetAvailable(1));
  H_MEMORY_vDumpMail(nullptr);
}

// ---- The partitions themselves ----

TEST_F(MemTest, AllocateTakesTheLowestFreeBlockAndFreeChecksTheAddress) {
  alignas(16) static U8 body[4 * 32];
  // The facade holds all eight slots.
  EXPECT_EQ(-lsMAP_NONE_AVAIL, L_MEM_Create(body, 32, 4));

  const MAP map = 1;
  const ERC size = L_MEM_GetBlockSize(map);
  // With nothing else taken, these are the first two blocks of the partition. The address checks
  // below depend on a being the very first.
  U8* a = static_cast<U8*>(L_MEM_Allocate(map));
  U8* b = static_cast<U8*>(L_MEM_Allocate(map));
  ASSERT_EQ(a + size, b);
  EXPECT_EQ(-lsMAP_CROSSED, L_MEM_Free(map, a + 1));
  EXPECT_EQ(-lsMAP_CROSSED, L_MEM_Free(map, a - size));                              // before the first block
  // 4050 is the block count of partition 1, so this address lies exactly on the block grid, one
  // past the end. Only a range check can refuse it, while a + 1 needs the alignment check.
  EXPECT_EQ(-lsMAP_CROSSED, L_MEM_Free(map, a + static_cast<size_t>(size) * 4050));  // past the last
  EXPECT_EQ(-lsMAP_CROSSED, L_MEM_Free(2, a));                                       // another partition's block
  EXPECT_EQ(0, L_MEM_Free(map, a));
  // b is still taken, but a is the lowest free block again and so comes back first.
  EXPECT_EQ(a, L_MEM_Allocate(map));
  EXPECT_EQ(0, L_MEM_Free(map, a));
  EXPECT_EQ(0, L_MEM_Free(map, b));
}

TEST_F(MemTest, InvalidIdsAndArguments) {
  alignas(16) static U8 body[64];
  const struct {
    U8* body;
    U32 size;
    U32 count;
  } bad[] = {{nullptr, 16, 4}, {body, 0, 4}, {body, 16, 0}};
  // Each row spoils one argument. All eight slots are in use here, so getting lsMAP_INVALID rather
  // than lsMAP_NONE_AVAIL also shows that the arguments are checked before a slot is looked for.
  for (const auto& c : bad) EXPECT_EQ(-lsMAP_INVALID, L_MEM_Create(c.body, c.size, c.count));
  for (MAP map : {0, -1, 9}) {
    EXPECT_EQ(nullptr, L_MEM_Allocate(map)) << map;
    // An invalid id must return at once even from the waiting forms, or the test would hang here.
    EXPECT_EQ(nullptr, L_MEM_AllocateWait(map)) << map;
    EXPECT_EQ(nullptr, L_MEM_AllocateWaitTicks(map, 10)) << map;
    EXPECT_EQ(-lsMAP_INVALID, L_MEM_Free(map, body)) << map;
    EXPECT_EQ(-lsMAP_INVALID, L_MEM_GetBlockSize(map)) << map;
  }
}

TEST_F(MemTest, TimedAllocateGivesUpOnTheVirtualClock) {
  svc_clock::use_virtual();
  exhaust(6);
  std::atomic<bool> done{false};
  U64 started = 0;
  U64 ended = 0;
  // Starts as a non-null value, so that a null result must have come from the call.
  void* got = reinterpret_cast<void*>(1);
  std::thread waiter([&] {
    // Both times are taken on the waiter's own thread, so the time needed to start it does not
    // count.
    started = svc_clock::mono_ns();
    got = L_MEM_AllocateWaitTicks(6, 100);
    ended = svc_clock::mono_ns();
    done = true;
  });
  ASSERT_TRUE(test_clock::advance_through_deadlines(done, 20000));
  waiter.join();
  EXPECT_EQ(nullptr, got);
  // 100 ticks must last at least 100 ms, given here in nanoseconds. The upper bound allows for the
  // steps in which the virtual clock is moved.
  EXPECT_GE(ended - started, 100u * 1000000u);
  EXPECT_LE(ended - started, (100u + test_clock::kLateSlackMs) * 1000000u);
  svc_clock::use_real();
}

TEST_F(MemTest, TimedAllocateTakesABlockFreedInTime) {
  svc_clock::use_virtual();
  exhaust(6);
  std::atomic<bool> done{false};
  void* got = nullptr;
  std::thread waiter([&] {
    // Nothing in this test advances the virtual clock, so it is the freed block and not the
    // one-second limit that lets the call return.
    got = L_MEM_AllocateWaitSeconds(6, 1);
    done = true;
  });
  test_support::settle(20);
  EXPECT_FALSE(done.load());
  auto [map, block] = taken_.back();
  taken_.pop_back();
  ASSERT_EQ(0, L_MEM_Free(map, block));
  ASSERT_TRUE(test_support::eventually([&] { return done.load(); }, 2000));
  waiter.join();
  EXPECT_EQ(block, got);
  // Handed back to taken_ so that TearDown frees it with the others.
  taken_.emplace_back(map, got);
  svc_clock::use_real();
}

TEST_F(MemTest, DebugListsPartitionsAndTakenBlocks) {
  // Holds the lowest block of partition 1 during the dump, which is why the output names blk #1
  // and one block fewer than available_[0].
  void* p = H_MEMORY_pvMalloc(10);
  ::testing::internal::CaptureStdout();
  L_MEM_Debug();
  const std::string out = ::testing::internal::GetCapturedStdout();
  H_MEMORY_vFree(p);
  EXPECT_NE(std::string::npos, out.find("memory block information (0 static 8 dynamic)")) << out;
  std::ostringstream line1;
  line1 << "  01 INVALID: available " << available_[0] - 1 << " size " << L_MEM_GetBlockSize(1)
        << " max 4050 mutex.lock 0";
  EXPECT_NE(std::string::npos, out.find(line1.str())) << out;
  EXPECT_NE(std::string::npos, out.find("  08 INVALID: available 8 size")) << out;
  // The test runs on a plain thread, which is shown as task 74, MAINTHREAD.
  EXPECT_NE(std::string::npos, out.find("    blk #1 owned by task #74 (MAINTHREAD)")) << out;
}

// ---- Fatal requests ----

class MemFatalTest : public ::testing::TestWithParam<int> {
 protected:
  // The death test's child runs this again: it takes over the folder the
  // parent made (inherited through the environment) so both see one log.
  void SetUp() override {
    // Only the child finds the variable set, because the parent removes it in TearDown after each
    // case.
    if (const char* inherited = std::getenv(kDirVariable)) {
      dir_ = inherited;
    } else {
      // A writable array, since mkdtemp replaces the X characters in place.
      char pattern[] = "/tmp/torvex_mem_XXXXXX";
      ASSERT_NE(nullptr, mkdtemp(pattern));
      dir_ = pattern;
      setenv(kDirVariable, dir_.c_str(), 1);
    }
    setenv("TORVEX_CWD", dir_.c_str(), 1);
  }
  void TearDown() override {
    // The log goes first because rmdir removes only an empty folder.
    std::remove((dir_ + "/FATAL.LOG").c_str());
    rmdir(dir_.c_str());
    unsetenv(kDirVariable);
  }
  static constexpr const char* kDirVariable = "TORVEX_MEM_TEST_DIR";
  // Gives an empty text when no log was written, so the search for the message then fails.
  std::string fatal_log() const {
    std::ifstream in(dir_ + "/FATAL.LOG");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_;
};

// Each case is a request above the largest usable size, made one way.
void fatal_request(int which) {
  // The child process needs its own service tables before it can allocate.
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  switch (which) {
    case 0:
      H_MEMORY_pvMalloc(819897);
      break;
    case 1:
      H_MEMORY_pvMallocNoWait(1000000);
      break;
    case 2:
      // 65536 * 65536 is 2^32, which becomes 0 in 32 bits. Without an overflow check this would be
      // served as a request for no bytes.
      H_MEMORY_pvCalloc(65536, 65536);
      break;  // the product overflows 32 bits
    case 3:
      // The inner allocation succeeds, so the fatal error has to come from realloc.
      H_MEMORY_pvRealloc(H_MEMORY_pvMalloc(10), 819897);
      break;
    case 4:
      H_MEMORY_pvMalloc(0xFFFFFFFFu);
      break;
  }
}

TEST_P(MemFatalTest, RequestAboveTheLargestPartitionIsFatal) {
  // This style starts the test program anew for the child, which is why SetUp runs in both
  // processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must exit with code 10. The empty pattern accepts whatever it prints, as the message
  // is looked up in the log file instead.
  EXPECT_EXIT(fatal_request(GetParam()), ::testing::ExitedWithCode(10), "");
  const std::string log = fatal_log();
  EXPECT_NE(std::string::npos,
            log.find("error: Requesting a partition that is too large in ./Working/SOURCE/h_memory at 520\n"))
      << log;
}

// Range(0, 5) yields 0 to 4, one for each case in fatal_request. A new case needs a higher upper
// bound.
INSTANTIATE_TEST_SUITE_P(Requests, MemFatalTest, ::testing::Range(0, 5));

// ---- Message memory under AddressSanitizer ----

#if defined(__SANITIZE_ADDRESS__)
#define MEM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer with a macro of its own and Clang through __has_feature, so both are
// asked.
#define MEM_TEST_ASAN 1
#endif
#endif
#ifdef MEM_TEST_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// One wrong access to a block of message memory, made in a fresh process.
struct BadAccess {
  const char* what;
  U32 request;
  // Signed, because one case reaches to -1, into the header. An offset equal to the request is the
  // first byte that was not asked for.
  long offset;  // from the address handed out
  bool after_free;
  bool realloc_to_request;  // allocated at 1 byte, then grown in place to `request`
};
// AddressSanitizer tracks memory in units of eight bytes. A request of 10 leaves the second unit
// partly open, so the access at offset 10 also checks that the partial unit is marked exactly.
constexpr BadAccess kBadAccesses[] = {
    {"one byte past a request inside its block", 10, 10, false, false},
    {"one byte past a message struct", sizeof(GENERIC_MESSAGE), sizeof(GENERIC_MESSAGE), false, false},
    {"one byte past a request of the full usable size (the next block's header)", 60, 60, false, false},
    {"one byte past a request of the second partition's usable size", 340, 340, false, false},
    {"one byte before the block (its header)", 10, -1, false, false},
    {"a read of a freed block", 10, 0, true, false},
    {"one byte past a request grown in place", 50, 50, false, true},
};

// googletest finds this overload by name and prints the case's text instead of the raw bytes of
// the struct.
void PrintTo(const BadAccess& c, std::ostream* os) { *os << c.what; }

void touch(const BadAccess& c) {
  // No fixture runs in this process, so the tasks and the partitions are set up here by hand.
  TASK_Init();
  MEM_Init();
  void* block = H_MEMORY_pvMalloc(c.realloc_to_request ? 1 : c.request);
  // 1 and 50 bytes both fit partition 1, so the block stays where it is and only the reachable
  // part may grow.
  if (c.realloc_to_request) block = H_MEMORY_pvRealloc(block, c.request);
  // volatile keeps the compiler from dropping an access whose result it considers unused.
  volatile U8* bytes = static_cast<volatile U8*>(block);
  if (c.after_free) {
    H_MEMORY_vFree(block);
    // The byte read goes into the exit code so that the read has a use. Either code means the
    // sanitizer did not stop it.
    std::exit(bytes[c.offset] == 0x5A ? 3 : 2);
  }
  bytes[c.offset] = 0x5A;
  std::exit(2);  // not reported
}

class MemPoisonTest : public ::testing::TestWithParam<BadAccess> {};

TEST_P(MemPoisonTest, AddressSanitizerReportsTheAccess) {
  if (!kAddressSanitizer) GTEST_SKIP() << "message memory is poisoned in AddressSanitizer builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 2 or 3 would count as a death as well, so it is the message that tells a report from
  // a missed access.
  EXPECT_DEATH(touch(GetParam()), "AddressSanitizer: use-after-poison") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Accesses, MemPoisonTest, ::testing::ValuesIn(kBadAccesses));

TEST(MemPoisonBounds, EveryRequestedByteIsReachableAndNothingAfterIt) {
  if (!kAddressSanitizer) GTEST_SKIP() << "message memory is poisoned in AddressSanitizer builds only";
  TASK_Init();
  MEM_Init();
  // The sizes sit around the eight-byte unit (7, 8, 9) and around the end of partition 1 (59, 60,
  // 61), and include none at all and the largest.
  for (U32 request : {0u, 1u, 7u, 8u, 9u, 59u, 60u, 61u, 1024u, 819896u}) {
    auto* p = static_cast<U8*>(H_MEMORY_pvMalloc(request));
    std::memset(p, 0xA5, request);  // reported if any requested byte were poisoned
#ifdef MEM_TEST_ASAN
    EXPECT_EQ(nullptr, __asan_region_is_poisoned(p, request)) << request;
    // The call returns the first poisoned address in the range. Getting p + request means that
    // everything before it is open and the very next byte is not.
    EXPECT_EQ(p + request, __asan_region_is_poisoned(p, request + 1)) << request;
    EXPECT_EQ(p - 1, __asan_region_is_poisoned(p - 1, 1)) << "header of " << request;
#endif
    H_MEMORY_vFree(p);
#ifdef MEM_TEST_ASAN
    // A request of 0 bytes never had an open byte, so finding it poisoned after the free would
    // show nothing.
    if (request > 0) {
      EXPECT_EQ(p, __asan_region_is_poisoned(p, 1)) << request;
    }
#endif
  }
}

TEST(MemInitTest, CreateBeforeInitHasNoMemory) {
  // Run anew in a child process, so the partitions made by other tests do not exist there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, in which nothing has made the slots yet.
  EXPECT_EXIT(
      {
        alignas(16) static U8 body[64];
        std::exit(L_MEM_Create(body, 16, 4) == -lsMAP_NO_MEMORY && L_MEM_Allocate(1) == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The lake-chart library's private heap: sizes in 8-byte units, next fit
// carved from the high end, merging on free, the list's shape under random
// use, a request no free block can meet, and the fatal ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "lakechart/cl_heap.h"
#include "lakechart_env.h"
#include "runtime/svc_clock.h"
#include "support/fatal_log.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace {

using lakechart_test::free_blocks;
using lakechart_test::InstalledHeap;

std::uint32_t units_of(const void* p) { return (static_cast<const clheap::Header*>(p) - 1)->size; }

TEST(ClHeap, InstallNeedsSixteenBytesAndKeepsTheFirstHeap) {
  {
    InstalledHeap h(15);
    EXPECT_FALSE(h.installed());
    EXPECT_EQ(nullptr, clheap::heap);
  }
  {
    InstalledHeap h(16);
    ASSERT_TRUE(h.installed());
    EXPECT_EQ(2u, clheap::heapSize);
    EXPECT_EQ(8, ClFreeMemorySize());
  }
  {
    InstalledHeap h(8000);
    ASSERT_TRUE(h.installed());
    EXPECT_EQ(1000u, clheap::heapSize);
    EXPECT_EQ(7992, ClFreeMemorySize());
    // A second block is refused and the first stays.
    std::vector<std::uint64_t> other(100);
    EXPECT_EQ(0, ClSetHeap(other.data(), 800));
    EXPECT_EQ(h.begin(), clheap::heap);
    EXPECT_EQ(1000u, clheap::heapSize);
  }
  std::vector<std::uint64_t> block(4);
  EXPECT_EQ(0, ClSetHeap(nullptr, 100));
  EXPECT_EQ(nullptr, clheap::heap);
  // Release gives the block back and forgets the heap.
  ASSERT_EQ(1, ClSetHeap(block.data(), 32));
  void* back = nullptr;
  EXPECT_EQ(1, ClReleaseHeap(&back));
  EXPECT_EQ(block.data(), back);
  EXPECT_EQ(nullptr, clheap::heap);
  EXPECT_EQ(0u, clheap::heapSize);
  EXPECT_EQ(1, ClReleaseHeap(&back));
  EXPECT_EQ(nullptr, back);
}

TEST(ClHeap, RequestsTakeWholeUnitsAndAHeader) {
  const struct {
    unsigned bytes;
    std::uint32_t units;
  } cases[] = {{1, 2}, {7, 2}, {8, 2}, {9, 3}, {16, 3}, {17, 4}, {7984, 999}};
  for (const auto& c : cases) {
    InstalledHeap h(8000);
    ASSERT_TRUE(h.installed());
    void* p = cl_malloc(c.bytes);
    ASSERT_NE(nullptr, p) << c.bytes;
    EXPECT_EQ(c.units, units_of(p)) << c.bytes;
    EXPECT_EQ(c.units, clheap::unNumAllocUnits) << c.bytes;
    EXPECT_EQ(static_cast<int>((1000 - c.units - 1) * 8), ClFreeMemorySize()) << c.bytes;
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 8) << c.bytes;
  }
}

TEST(ClHeap, ARequestLargerThanTheHeapIsNullWithoutALogLine) {
  InstalledHeap h(8000);
  ASSERT_TRUE(h.installed());
  test_support::LogCapture log;
  // 1000 units is the whole heap: 7992 bytes and a header.
  void* whole = cl_malloc(7992);
  ASSERT_NE(nullptr, whole);
  EXPECT_EQ(1000u, units_of(whole));
  EXPECT_TRUE(free_blocks().empty());
  cl_free(whole);
  EXPECT_EQ(nullptr, cl_malloc(7993));
  EXPECT_EQ(nullptr, cl_malloc(0xFFFFFFFFu));  // no wrap to a small request
  EXPECT_EQ(nullptr, lm_malloc(-1));
  EXPECT_EQ(0u, clheap::unNumAllocUnits);
  EXPECT_EQ(std::string::npos, log.text().find("free list"));
  EXPECT_TRUE(log.lines().empty());
}

TEST(ClHeap, ChkmallocIsTrueExactlyWhenTheUnitsFitTheHeap) {
  InstalledHeap h(8000);
  ASSERT_TRUE(h.installed());
  void* taken = cl_malloc(4000);  // free space plays no part
  ASSERT_NE(nullptr, taken);
  EXPECT_EQ(TRUE, cl_chkmalloc(7991));
  EXPECT_EQ(TRUE, cl_chkmalloc(7992));  // 999 + 1 = 1000 units
  EXPECT_EQ(FALSE, cl_chkmalloc(7993));
  EXPECT_EQ(FALSE, cl_chkmalloc(0xFFFFFFFFu));
}

TEST(ClHeap, TwoFreedBlocksMergeInEitherOrderAndTheNextComesFromTheTop) {
  for (const bool firstFirst : {true, false}) {
    InstalledHeap h(8000);
    ASSERT_TRUE(h.installed());
    void* a = cl_malloc(100);
    void* b = cl_malloc(200);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Carved from the high end: the first lies highest.
    EXPECT_EQ(h.begin() + 8000 - 8 * units_of(a) + 8, a);
    EXPECT_EQ(static_cast<unsigned char*>(a) - 8 * units_of(b), b);
    cl_free(firstFirst ? a : b);
    cl_free(firstFirst ? b : a);
    const auto blocks = free_blocks();
    ASSERT_EQ(1u, blocks.size()) << firstFirst;
    EXPECT_EQ(0u, blocks[0].offset);
    EXPECT_EQ(1000u, blocks[0].size);
    EXPECT_EQ(0u, clheap::unNumAllocUnits);
    void* c = cl_malloc(8);
    EXPECT_EQ(h.begin() + 8000 - 8, c) << firstFirst;
  }
}

TEST(ClHeap, AFreedBlockJoinsBothNeighbours) {
  InstalledHeap h(8000);
  ASSERT_TRUE(h.installed());
  void* top = cl_malloc(80);
  void* middle = cl_malloc(80);
  void* low = cl_malloc(80);
  void* guard = cl_malloc(80);
  ASSERT_NE(nullptr, guard);
  cl_free(top);
  cl_free(low);
  EXPECT_EQ(3u, free_blocks().size());  // the rest, low, top
  cl_free(middle);
  auto blocks = free_blocks();
  ASSERT_EQ(2u, blocks.size());
  EXPECT_EQ(33u, blocks[1].size);  // three blocks of 11 units
  // A block that is free already, on its own or merged into another, is left alone.
  cl_free(middle);
  cl_free(low);
  EXPECT_EQ(2u, free_blocks().size());
  EXPECT_EQ(11u, clheap::unNumAllocUnits);
  cl_free(guard);
  blocks = free_blocks();
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(1000u, blocks[0].size);
  EXPECT_EQ(0u, clheap::unNumAllocUnits);
}

// Random allocations and frees keep the list circular, in address order and
// merged, every block inside the heap, aligned and apart from the others,
// and the free size in step with the units.
TEST(ClHeap, RandomUseKeepsTheListSound) {
  constexpr unsigned kBytes = 64000;
  InstalledHeap h(kBytes);
  ASSERT_TRUE(h.installed());
  std::mt19937 rng(125);
  struct Block {
    unsigned char* p;
    unsigned bytes;
    std::uint32_t units;
  };
  std::vector<Block> live;
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || rng() % 5 < 3) {
      const unsigned bytes = 1 + rng() % (rng() % 8 == 0 ? 3000 : 200);
      const std::uint32_t units = (bytes + 7) / 8 + 1;
      // Only requests a free block can meet: a miss dumps and sleeps.
      const auto blocks = free_blocks();
      const bool fits = std::any_of(blocks.begin(), blocks.end(), [&](const auto& b) { return b.size >= units; });
      if (!fits) continue;
      auto* p = static_cast<unsigned char*>(cl_malloc(bytes));
      ASSERT_NE(nullptr, p);
      std::fill(p, p + bytes, static_cast<unsigned char>(step));
      live.push_back({p, bytes, units});
    } else {
      const size_t i = rng() % live.size();
      cl_free(live[i].p);
      live.erase(live.begin() + static_cast<long>(i));
    }
    const auto blocks = free_blocks();
    std::uint32_t freeUnits = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      freeUnits += blocks[i].size;
      ASSERT_LE(blocks[i].offset + blocks[i].size, clheap::heapSize);
      if (i > 0) {
        ASSERT_LT(blocks[i - 1].offset + blocks[i - 1].size, blocks[i].offset) << "unordered or touching at " << step;
      }
    }
    std::uint32_t usedUnits = 0;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
    for (const Block& b : live) {
      usedUnits += b.units;
      ASSERT_EQ(b.units, units_of(b.p));
      ASSERT_EQ(0u, reinterpret_cast<std::uintptr_t>(b.p) % 8);
      ASSERT_GE(b.p - 8, h.begin());
      ASSERT_LE(b.p + b.bytes, h.begin() + kBytes);
      spans.emplace_back(reinterpret_cast<std::uintptr_t>(b.p) - 8, reinterpret_cast<std::uintptr_t>(b.p) - 8 + 8 * b.units);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first) << "overlap at " << step;
    ASSERT_EQ(clheap::heapSize, freeUnits + usedUnits);
    ASSERT_EQ(usedUnits, clheap::unNumAllocUnits);
    ASSERT_EQ(static_cast<int>((clheap::heapSize - usedUnits - 1) * 8), ClFreeMemorySize());
    ASSERT_GE(clheap::ulMaxUnitsAllocated, usedUnits);
  }
  // Every block still holds what was written into it.
  for (const Block& b : live) {
    EXPECT_TRUE(std::all_of(b.p, b.p + b.bytes, [&](unsigned char c) { return c == b.p[0]; }));
  }
}

// Room in the heap but in no one block: the free list is dumped, one line
// says so, and the request fails without ending the unit.
TEST(ClHeap, ARequestNoFreeBlockMeetsIsNullAfterTheDump) {
  svc_clock::use_virtual();
  {
    InstalledHeap h(800);
    ASSERT_TRUE(h.installed());
    void* blocks[10];
    for (void*& b : blocks) b = cl_malloc(72);  // ten blocks of 10 units: 100 units taken
    ASSERT_TRUE(free_blocks().empty());         // none left at all
    for (int i = 0; i < 10; i += 2) cl_free(blocks[i]);
    // 50 units free in five blocks of 10: 11 units fit the heap, no block.
    ASSERT_EQ(TRUE, cl_chkmalloc(80));
    test_support::LogCapture log;
    std::atomic<bool> done{false};
    void* result = &done;
    std::thread asker([&] {
      result = cl_malloc(80);
      done = true;
    });
    // The dump sleeps 2 s on the unit's clock.
    U64 deadline = 0;
    EXPECT_TRUE(test_support::eventually([&] { return svc_clock::next_sleep_deadline(&deadline); }));
    EXPECT_FALSE(done.load());
    svc_clock::advance_ns(deadline - svc_clock::mono_ns());
    asker.join();
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(1, log.count("wrapped around free list"));
    // The log shows a tab as "\x09".
    EXPECT_EQ(1, log.count("Heap Size: 100 units\\x09800 bytes"));
    EXPECT_EQ(5, log.count("size:10 \\x09bytes:80"));
    EXPECT_EQ(1, log.count("Index:5 "));
    EXPECT_EQ(50u, clheap::unNumAllocUnits);
    // The unit goes on: a block that fits is still given.
    EXPECT_NE(nullptr, cl_malloc(72));
  }
  test_support::end_virtual_clock();
}

// ---- Fatal ends ----

enum class Misuse { MallocWithoutHeap, MallocZero, FreeWithoutHeap, FreeNull, FreeForeign };

void misuse(Misuse what) {
  dup2(2, 1);
  static std::uint64_t block[100];
  std::uint64_t other[4] = {};
  if (what != Misuse::MallocWithoutHeap && what != Misuse::FreeWithoutHeap) ClSetHeap(block, sizeof block);
  switch (what) {
    case Misuse::MallocWithoutHeap:
      cl_malloc(8);
      break;
    case Misuse::MallocZero:
      cl_malloc(0);
      break;
    case Misuse::FreeWithoutHeap:
      cl_free(other + 1);
      break;
    case Misuse::FreeNull:
      cl_free(nullptr);
      break;
    case Misuse::FreeForeign:
      cl_free(other + 1);
      break;
  }
}

TEST(ClHeapDeathTest, MisuseEndsTheUnitWithTheCheckInFatalLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    Misuse what;
    const char* line;
  } cases[] = {
      {Misuse::MallocWithoutHeap, "error: Heap ptr is NULL in ClMalloc.c at 574\n"},
      {Misuse::MallocZero, "error: request 0 bytes in ClMalloc.c at 582\n"},
      {Misuse::FreeWithoutHeap, "error: Heap ptr is NULL in ClMalloc.c at 700\n"},
      {Misuse::FreeNull, "error: ptr is NULL in ClMalloc.c at 707\n"},
      {Misuse::FreeForeign, "error: ptr not in heap in ClMalloc.c at 712\n"},
  };
  for (const auto& c : cases) {
    test_support::FatalLogFolder dir;
    EXPECT_EXIT(misuse(c.what), ::testing::ExitedWithCode(10), "");
    EXPECT_NE(std::string::npos, dir.log().find(c.line)) << c.line << dir.log();
  }
}

// A damaged free list is fatal after the dump; the dump's sleep runs on the
// virtual clock, moved on by a helper thread of the child.
enum class Damage { NextOutsideTheHeap, SizeBeyondTheHeap };

void damage_and_allocate(Damage what) {
  dup2(2, 1);
  svc_clock::use_virtual();
  std::thread([] {
    for (;;) {
      U64 deadline = 0;
      if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
        svc_clock::advance_ns(deadline - svc_clock::mono_ns());
      }
      std::this_thread::yield();
    }
  }).detach();
  static std::uint64_t block[100];
  ClSetHeap(block, sizeof block);
  void* low = cl_malloc(600);  // leaves the free block at offset 0 of 24 units
  (void)low;
  clheap::Header* first = clheap::at(0);
  if (what == Damage::NextOutsideTheHeap) {
    first->next = clheap::heapSize + 5;
    cl_malloc(8);  // the walk passes the head, the block, then the bad offset
    cl_malloc(400);
  } else {
    first->size = clheap::heapSize + 1;  // reaches past the heap's end
    cl_malloc(8);
  }
}

TEST(ClHeapDeathTest, ADamagedFreeListIsFatalAfterTheDump) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    Damage what;
    const char* line;
  } cases[] = {
      {Damage::NextOutsideTheHeap, "error: null ptr in free list in ClMalloc.c at 610\n"},
      {Damage::SizeBeyondTheHeap, "error: invalid ptr free list in ClMalloc.c at 633\n"},
  };
  for (const auto& c : cases) {
    test_support::FatalLogFolder dir;
    EXPECT_EXIT(damage_and_allocate(c.what), ::testing::ExitedWithCode(10), "Free List");
    EXPECT_NE(std::string::npos, dir.log().find(c.line)) << c.line << dir.log();
  }
}

}  // namespace

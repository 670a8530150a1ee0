// The chart-file block cache: reads across blocks, reads that cannot be
// served, closing, eviction, the file table and the file groups.
#include <filesystem>
#include <string>
#include <vector>

#include "chart_env.h"
#include "runtime/h_memory.h"

using chart_test::ChartCacheTest;
using chart_test::jumps;
using chart_test::mutex_free;
using chart_test::pattern;

namespace {

constexpr U32 kBlock = U_CHART_CACHE_BLOCK_SIZE;

U32 expected_le(U32 address, U32 size) {
  U32 v = 0;
  for (U32 i = 0; i < size; ++i) v |= static_cast<U32>(pattern(address + i)) << (8 * i);
  return v;
}

// One read of the table: its reader, where it starts and how many bytes it takes.
enum class Reader { Byte, Word, Long, Block, OldByte, OldWord, OldUDbl, OldSDbl, OldBlock };
struct ReadCase {
  Reader reader;
  U32 address;
  U32 size;
};

// Reads as the kit does, through the named reader; the value (the first four
// bytes little-endian for a block read) and the address after it.
struct ReadResult {
  U32 value = 0;
  U32 next = 0;
  bool block_matches = true;
};

ReadResult read(U32 id, const ReadCase& c) {
  ReadResult r;
  CHARTCONTEXT2 c2{static_cast<SINT>(id), c.address};
  CHART_CONTEXT c1{static_cast<SINT>(id), c.address};
  static UCHAR buffer[3 * kBlock];
  switch (c.reader) {
    case Reader::Byte: r.value = static_cast<U32>(ch2_ReadByte(&c2)); r.next = c2.Address; break;
    case Reader::Word: r.value = static_cast<U32>(ch2_ReadWord(&c2)); r.next = c2.Address; break;
    case Reader::Long: r.value = ch2_ReadLong(&c2); r.next = c2.Address; break;
    case Reader::OldByte: r.value = static_cast<U32>(ch_ReadByte(&c1)); r.next = c1.Address; break;
    case Reader::OldWord: r.value = static_cast<U32>(ch_ReadWord(&c1)); r.next = c1.Address; break;
    case Reader::OldUDbl: r.value = ch_GetChUDblWord(&c1); r.next = c1.Address; break;
    case Reader::OldSDbl: r.value = static_cast<U32>(ch_GetChSDblWord(&c1)); r.next = c1.Address; break;
    case Reader::Block:
    case Reader::OldBlock:
      if (c.reader == Reader::Block) {
        ch2_ReadBlock(buffer, static_cast<SINT>(c.size), &c2);
        r.next = c2.Address;
      } else {
        ch_ReadBlock(&c1, c.size, buffer);
        r.next = c1.Address;
      }
      for (U32 i = 0; i < c.size; ++i) {
        if (buffer[i] != pattern(c.address + i)) r.block_matches = false;
      }
      for (U32 i = 0; i < c.size && i < 4; ++i) r.value |= static_cast<U32>(buffer[i]) << (8 * i);
      break;
  }
  return r;
}

// Reads inside a file of three blocks and a half, at and around the block
// boundaries and its last byte.
TEST_F(ChartCacheTest, ReadersTakeLittleEndianValuesAcrossBlocks) {
  const U32 size = 3 * kBlock + kBlock / 2;
  chart_test::write_pattern_file(card_file("A.VC2"), size);
  const std::vector<ReadCase> cases = {
      {Reader::Byte, 0, 1},           {Reader::Byte, kBlock - 1, 1},    {Reader::Byte, kBlock, 1},
      {Reader::Byte, size - 1, 1},    {Reader::Word, kBlock - 2, 2},    {Reader::Word, kBlock - 1, 2},
      {Reader::Word, size - 2, 2},    {Reader::Long, kBlock - 4, 4},    {Reader::Long, kBlock - 3, 4},
      {Reader::Long, kBlock - 2, 4},  {Reader::Long, kBlock - 1, 4},    {Reader::Long, kBlock, 4},
      {Reader::Long, size - 4, 4},    {Reader::Block, 100, 4},          {Reader::Block, kBlock - 10, 2 * kBlock + 20},
      {Reader::Block, 0, 3 * kBlock}, {Reader::OldByte, 2 * kBlock - 1, 1}, {Reader::OldWord, 2 * kBlock - 1, 2},
      {Reader::OldUDbl, 2 * kBlock - 2, 4}, {Reader::OldSDbl, 2 * kBlock - 3, 4},
      {Reader::OldBlock, 2 * kBlock - 7, 14},
  };
  run_in(CHARTTASK, [&] {
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.VC2").c_str(), CHART_FILETYPE_VC2);
    ASSERT_EQ(id, 0u);
    for (const ReadCase& c : cases) {
      ReadResult r;
      const bool jumped = jumps([&] { r = read(id, c); });
      EXPECT_FALSE(jumped) << "at " << c.address;
      EXPECT_EQ(r.value, expected_le(c.address, c.size < 4 ? c.size : 4)) << "at " << c.address;
      EXPECT_EQ(r.next, c.address + c.size) << "at " << c.address;
      EXPECT_TRUE(r.block_matches) << "at " << c.address;
    }
  });
}

// A 32-bit read at 16382 takes two bytes of each block, and both stay cached:
// with the file cut to nothing both are still read.
TEST_F(ChartCacheTest, ReadAcrossABoundaryCachesBothBlocks) {
  chart_test::write_pattern_file(card_file("A.VC2"), 3 * kBlock);
  run_in(CHARTTASK, [&] {
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.VC2").c_str(), CHART_FILETYPE_VC2);
    CHARTCONTEXT2 c{static_cast<SINT>(id), kBlock - 2};
    U32 value = 0;
    EXPECT_FALSE(jumps([&] { value = ch2_ReadLong(&c); }));
    EXPECT_EQ(value, expected_le(kBlock - 2, 4));
    EXPECT_EQ(c.Address, kBlock + 2);
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(id, 0));
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(id, kBlock));
    EXPECT_FALSE(U_CHART_CACHE_bBlockCached(id, 2 * kBlock));
    EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), U_CHART_CACHE_BLOCKS - 2);

    chart_test::truncate_file(card_file("A.VC2"), 0);
    U32 first = 0, second = 0;
    CHARTCONTEXT2 a{static_cast<SINT>(id), 0};
    CHARTCONTEXT2 b{static_cast<SINT>(id), kBlock + kBlock - 1};
    EXPECT_FALSE(jumps([&] {
      first = ch2_ReadWord(&a);
      second = ch2_ReadByte(&b);
    }));
    EXPECT_EQ(first, expected_le(0, 2));
    EXPECT_EQ(second, pattern(2 * kBlock - 1));
    // The third block was never read: it comes from the file, which is empty now.
    CHARTCONTEXT2 third{static_cast<SINT>(id), 2 * kBlock};
    EXPECT_TRUE(jumps([&] { ch2_ReadByte(&third); }));
  });
}

// Reads at and past the end of the file (in its last block, and a block that
// starts past it) jump back with the lock free and lose no block.
TEST_F(ChartCacheTest, ReadBeyondTheEndJumpsWithTheMutexFree) {
  const U32 size = kBlock + 100;
  chart_test::write_pattern_file(card_file("A.VC2"), size);
  struct Case {
    U32 address;
    U32 size;
    bool jumps;
  };
  const Case cases[] = {
      {size - 1, 1, false}, {size, 1, true},  {size + 1, 1, true},          {size - 2, 2, false},
      {size - 1, 2, true},  {size - 4, 4, false}, {size - 3, 4, true},      {2 * kBlock, 1, true},
      {2 * kBlock - 1, 1, true}, {5 * kBlock, 4, true}, {kBlock - 50, 150, false}, {kBlock - 50, 151, true},
  };
  run_in(NAVTASK, [&] {
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.VC2").c_str(), CHART_FILETYPE_VC2);
    for (const Case& k : cases) {
      const U32 free_before = U_CHART_CACHE_u32FreeBlocks();
      CHARTCONTEXT2 c{static_cast<SINT>(id), k.address};
      bool jumped = false;
      if (k.size == 1) {
        jumped = jumps([&] { ch2_ReadByte(&c); });
      } else if (k.size == 2) {
        jumped = jumps([&] { ch2_ReadWord(&c); });
      } else if (k.size == 4) {
        jumped = jumps([&] { ch2_ReadLong(&c); });
      } else {
        static UCHAR buffer[512];
        jumped = jumps([&] { ch2_ReadBlock(buffer, static_cast<SINT>(k.size), &c); });
      }
      EXPECT_EQ(jumped, k.jumps) << "at " << k.address << " size " << k.size;
      EXPECT_TRUE(mutex_free()) << "at " << k.address;
      if (k.address >= 2 * kBlock) {
        EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), free_before) << "a failed load keeps no block, at " << k.address;
        EXPECT_FALSE(U_CHART_CACHE_bBlockCached(id, k.address));
      }
    }
    // The cache still serves the file after the failures.
    CHARTCONTEXT2 c{static_cast<SINT>(id), 10};
    U32 v = 0;
    EXPECT_FALSE(jumps([&] { v = ch2_ReadLong(&c); }));
    EXPECT_EQ(v, expected_le(10, 4));
  });
}

// Closing one file gives its blocks back and keeps another's; a read of the
// closed file jumps back.
TEST_F(ChartCacheTest, ClosingOneFileKeepsAnothersBlocks) {
  chart_test::write_pattern_file(card_file("A.VC2"), 2 * kBlock);
  chart_test::write_pattern_file(card_file("B.VC2"), 2 * kBlock);
  run_in(CHARTTASK, [&] {
    const U32 a = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.VC2").c_str(), CHART_FILETYPE_VC2);
    const U32 b = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("B.VC2").c_str(), CHART_FILETYPE_VC2);
    ASSERT_EQ(a, 0u);
    ASSERT_EQ(b, 1u);
    CHARTCONTEXT2 ca{static_cast<SINT>(a), kBlock - 1};
    CHARTCONTEXT2 cb{static_cast<SINT>(b), kBlock - 1};
    EXPECT_FALSE(jumps([&] {
      ch2_ReadWord(&ca);
      ch2_ReadWord(&cb);
    }));
    EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), U_CHART_CACHE_BLOCKS - 4);

    U_CHART_CACHE_vCloseChartFile(a);
    EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), U_CHART_CACHE_BLOCKS - 2);
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(b, 0));
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(b, kBlock));
    chart_test::truncate_file(card_file("B.VC2"), 0);
    U32 v = 0;
    CHARTCONTEXT2 again{static_cast<SINT>(b), kBlock - 1};
    EXPECT_FALSE(jumps([&] { v = ch2_ReadWord(&again); }));
    EXPECT_EQ(v, expected_le(kBlock - 1, 2));

    CHARTCONTEXT2 closed{static_cast<SINT>(a), 0};
    EXPECT_TRUE(jumps([&] { ch2_ReadByte(&closed); }));
    EXPECT_TRUE(mutex_free());

    // The entry is free again, and its old chains are gone.
    const U32 reopened = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.VC2").c_str(), CHART_FILETYPE_VC2);
    EXPECT_EQ(reopened, a);
    EXPECT_FALSE(U_CHART_CACHE_bBlockCached(reopened, 0));
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(reopened, 0), 0u);
  });
}

// With every block in use a miss evicts the block used longest ago and takes
// it out of its hash chain.
TEST_F(ChartCacheTest, FullCacheEvictsTheOldestAndUnhooksIt) {
  const U32 blocks = U_CHART_CACHE_BLOCKS + 1;
  const std::string path = card_file("BIG.VC2");
  {
    // Sparse, with each block's first four bytes its number.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::fstream out(path, std::ios::binary | std::ios::out | std::ios::trunc);
    for (U32 i = 0; i < blocks; ++i) {
      out.seekp(static_cast<std::streamoff>(i) * kBlock);
      const char bytes[4] = {static_cast<char>(i & 0xFF), static_cast<char>(i >> 8), 0, 0};
      out.write(bytes, 4);
    }
    out.seekp(static_cast<std::streamoff>(blocks) * kBlock - 1);
    out.put('\0');
  }
  run_in(CHARTTASK, [&] {
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_VC2);
    U32 numbers_wrong = 0;
    auto block_number = [&](U32 block) {
      CHARTCONTEXT2 c{static_cast<SINT>(id), block * kBlock};
      return ch2_ReadLong(&c);
    };
    EXPECT_FALSE(jumps([&] {
      for (U32 i = 0; i < U_CHART_CACHE_BLOCKS; ++i) {
        if (block_number(i) != i) ++numbers_wrong;
      }
      // Block 0 used again: block 1 is now the oldest.
      if (block_number(0) != 0) ++numbers_wrong;
    }));
    EXPECT_EQ(numbers_wrong, 0u);
    EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), 0u);
    // Blocks 1, 129, 257 ... share bucket 1; 0, 128 ... 2048 bucket 0.
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(id, 1), 16u);
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(id, 0), 16u);

    U32 last = 0;
    EXPECT_FALSE(jumps([&] { last = block_number(U_CHART_CACHE_BLOCKS); }));
    EXPECT_EQ(last, U_CHART_CACHE_BLOCKS);
    EXPECT_FALSE(U_CHART_CACHE_bBlockCached(id, 1 * kBlock));
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(id, 1), 15u);
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(id, 0), 17u);
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(id, 0));
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(id, 2 * kBlock));
    EXPECT_TRUE(U_CHART_CACHE_bBlockCached(id, U_CHART_CACHE_BLOCKS * kBlock));

    // The next miss takes block 2, the oldest now; block 129 of the chain
    // block 1 left still reads right.
    U32 again = 0, later = 0;
    EXPECT_FALSE(jumps([&] {
      again = block_number(1);
      later = block_number(129);
    }));
    EXPECT_EQ(again, 1u);
    EXPECT_EQ(later, 129u);
    EXPECT_FALSE(U_CHART_CACHE_bBlockCached(id, 2 * kBlock));
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(id, 1), 16u);
    EXPECT_EQ(U_CHART_CACHE_u32ChainLength(id, 2), 15u);
  });
}

// The 472 entries, the devices that open and those that do not.
TEST_F(ChartCacheTest, OpenGivesMinusOneForNand0NoFileAndA473rdFile) {
  chart_test::write_pattern_file(card_file("A.VC2"), 10);
  const std::string flash = root_.host("/usr/torvex/VENDOR/CHARTS/F.VC2");
  chart_test::write_pattern_file(flash, 10);
  const std::string a = card_file("A.VC2");
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_NAND0, a.c_str(), CHART_FILETYPE_VC2), U_CHART_CACHE_NO_FILE);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_NONE, a.c_str(), CHART_FILETYPE_VC2), U_CHART_CACHE_NO_FILE);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("NONE.VC2").c_str(), CHART_FILETYPE_VC2),
            U_CHART_CACHE_NO_FILE);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, nullptr, CHART_FILETYPE_VC2), U_CHART_CACHE_NO_FILE);

  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, flash.c_str(), CHART_FILETYPE_BP2), 0u);
  EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(0), 0);
  EXPECT_EQ(U_CHART_CACHE_eGetChartFileType(0), CHART_FILETYPE_BP2);
  for (U32 i = 1; i < U_CHART_CACHE_MAX_FILES; ++i) {
    ASSERT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, a.c_str(), CHART_FILETYPE_VC2), i);
  }
  EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(471), 1);
  char name[255] = {};
  EXPECT_EQ(U_CHART_CACHE_bGetChartFilename(471, name), TRUE);
  EXPECT_STREQ(name, "A.VC2");
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, a.c_str(), CHART_FILETYPE_VC2), U_CHART_CACHE_NO_FILE);
  U_CHART_CACHE_vCloseChartFile(200);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, a.c_str(), CHART_FILETYPE_VC2), 200u);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, a.c_str(), CHART_FILETYPE_VC2), U_CHART_CACHE_NO_FILE);

  // Ids outside the table are refused, not read.
  EXPECT_EQ(U_CHART_CACHE_eGetChartFileType(472), CHART_FILETYPE_UNKNOWN);
  EXPECT_EQ(U_CHART_CACHE_s32GetVC2ChartId(-1), -1);
  EXPECT_EQ(U_CHART_CACHE_bGetChartFilename(472, name), FALSE);
  U_CHART_CACHE_vCloseChartFile(472);
}

// Files of one name before the "." on a card make a group; photo files make
// the result TRUE; the flash and names without a "." stand alone.
TEST_F(ChartCacheTest, FileGroupsJoinCardFilesOfOneName) {
  struct File {
    const char* name;
    CHART_DEVICE device;
    CHART_FILETYPE type;
  };
  const File files[] = {
      {"EU01.VC2", DEVICE_MMC, CHART_FILETYPE_VC2}, {"EU01.BP2", DEVICE_MMC, CHART_FILETYPE_BP2},
      {"EU01.PP", DEVICE_MMC, CHART_FILETYPE_PP},   {"EU011.AP", DEVICE_MMC, CHART_FILETYPE_AP},
      {"EU01.PSG", DEVICE_MOVINAND, CHART_FILETYPE_PSG}, {"NODOT", DEVICE_MMC, CHART_FILETYPE_VC2},
  };
  EXPECT_EQ(U_CHART_CACHE_bSetupDirarovaCharts(), FALSE) << "nothing open";
  for (const File& f : files) {
    const std::string path =
        f.device == DEVICE_MMC ? card_file(f.name) : root_.host(std::string("/usr/torvex/") + f.name);
    chart_test::write_pattern_file(path, 4);
    ASSERT_NE(U_CHART_CACHE_u32OpenChartFile(f.device, path.c_str(), f.type), U_CHART_CACHE_NO_FILE) << f.name;
  }
  EXPECT_EQ(U_CHART_CACHE_bSetupDirarovaCharts(), TRUE);
  struct Group {
    S32 vc2, bp2, psg, pp, ap;
  };
  const Group expected[] = {
      {0, 1, -1, 2, -1}, {0, 1, -1, 2, -1}, {0, 1, -1, 2, -1}, {-1, -1, -1, -1, 3}, {4, -1, -1, -1, -1}, {5, -1, -1, -1, -1},
  };
  for (S32 i = 0; i < 6; ++i) {
    EXPECT_EQ(U_CHART_CACHE_s32GetVC2ChartId(i), expected[i].vc2) << files[i].name;
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(i), expected[i].bp2) << files[i].name;
    EXPECT_EQ(U_CHART_CACHE_s32GetPSGChartId(i), expected[i].psg) << files[i].name;
    EXPECT_EQ(U_CHART_CACHE_s32GetPPChartId(i), expected[i].pp) << files[i].name;
    EXPECT_EQ(U_CHART_CACHE_s32GetAPChartId(i), expected[i].ap) << files[i].name;
  }
  // Without photo files the result is FALSE; counting stops at the first free entry.
  U_CHART_CACHE_vCloseChartFile(3);
  EXPECT_EQ(U_CHART_CACHE_bSetupDirarovaCharts(), TRUE) << "entry 2 still a panoramic photo file";
  U_CHART_CACHE_vCloseChartFile(2);
  EXPECT_EQ(U_CHART_CACHE_bSetupDirarovaCharts(), FALSE);
}

// The photo name is built in the chart's card folder; the check opens it.
TEST_F(ChartCacheTest, AerialPhotoNameAndCheck) {
  chart_test::write_pattern_file(card_file("EU01.VC2"), 4);
  chart_test::write_pattern_file(card_file("TOPDOWN/P1.JPG"), 4);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("EU01.VC2").c_str(), CHART_FILETYPE_VC2);
  char* name = U_CHART_CACHE_pComposeAerialPhotoName(static_cast<S32>(id), "P1.JPG");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), card_file("TOPDOWN/P1.JPG"));
  H_MEMORY_vFree(name);
  char present[] = "P1.JPG";
  char absent[] = "P2.JPG";
  EXPECT_EQ(ap_CheckFile(static_cast<SINT>(id), present), 1);
  EXPECT_EQ(ap_CheckFile(static_cast<SINT>(id), absent), 0);
  EXPECT_EQ(ap_CheckFile(-1, present), 0);
  EXPECT_EQ(ap_CheckFile(472, present), 0);
}

// An arming nested in another gives the outer one's buffer back: a failure
// after the inner frame returned lands in the outer frame.
TEST_F(ChartCacheTest, NestedArmingGivesTheOuterBufferBack) {
  run_in(VIEWTASK, [&] {
    volatile int landed_inner = 0;
    volatile int landed_outer = 0;
    U_CHART_CACHE_JUMP_ARMING outer;
    if (setjmp(outer.buffer()) != 0) {
      landed_outer = landed_outer + 1;
    } else {
      if (jumps([] {
            CHARTCONTEXT2 closed{3, 0};
            ch2_ReadByte(&closed);
          })) {
        landed_inner = landed_inner + 1;
      }
      CHARTCONTEXT2 closed{3, 0};
      ch2_ReadByte(&closed);
    }
    EXPECT_EQ(landed_inner, 1);
    EXPECT_EQ(landed_outer, 1);
  });
}

// Every task of the jump-buffer table has a buffer of its own.
TEST_F(ChartCacheTest, EachChartReadingTaskHasItsOwnBuffer) {
  static jmp_buf* buffers[7];
  const TASK tasks[] = {CHARTTASK, CHARTINFOTASK, NAVTASK, VIEWTASK, HTMLTASK, CHART3DTASK, MENUTASK};
  for (int i = 0; i < 7; ++i) {
    run_in(tasks[i], [i] { buffers[i] = U_CHART_CACHE_pJumpBuffer(); });
  }
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(buffers[i], nullptr);
    for (int j = 0; j < i; ++j) EXPECT_NE(buffers[i], buffers[j]) << i << " " << j;
  }
}

}  // namespace

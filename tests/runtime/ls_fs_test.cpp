// File-system helpers: listings, attributes, sizes and the deferred sync.
#include "runtime/ls_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/virtual_drive.h"

namespace {

void write_file(const std::string& path, size_t bytes) {
  std::ofstream f(path, std::ios::binary);
  f << std::string(bytes, 'a');
}

TEST(LsFs, ListingGivesKindAndSizeOfEveryEntry) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  write_file(dir.path() + "/a.txt", 5);
  write_file(dir.path() + "/empty", 0);
  mkdir((dir.path() + "/sub").c_str(), 0755);

  TORVEX_DIR* d = FS_OpenDir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  std::map<std::string, std::pair<U8, U32>> seen;
  for (int pass = 0; pass < 2; ++pass) {
    seen.clear();
    while (TORVEX_DIRENT* e = FS_ReadDir(d)) {
      char name[256];
      FS_DirEnt2Name(e, name);
      U8 attr = 99;
      FS_DirEnt2Attr(e, &attr);
      seen[name] = {attr, FS_DirEnt2Size(e)};
      EXPECT_EQ(std::string(e->full_name), dir.path() + "/" + name);
    }
    // A second pass after a rewind sees the same.
    FS_RewindDir(d);
  }
  FS_CloseDir(d);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen["a.txt"], (std::pair<U8, U32>{0, 5}));
  EXPECT_EQ(seen["empty"], (std::pair<U8, U32>{0, 0}));
  EXPECT_EQ(seen["sub"].first, FS_ATTR_DIRECTORY);
}

TEST(LsFs, EmptyDirectoryAndMissingOnes) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  TORVEX_DIR* d = FS_OpenDir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FS_ReadDir(d), nullptr);
  FS_CloseDir(d);
  EXPECT_EQ(FS_OpenDir((dir.path() + "/none").c_str()), nullptr);
  EXPECT_EQ(FS_ReadDir(nullptr), nullptr);
  FS_CloseDir(nullptr);
  // A path that does not fit the record is refused.
  EXPECT_EQ(FS_OpenDir(std::string(300, 'x').c_str()), nullptr);
}

TEST(LsFs, EntryTooLongForTheRecordIsLeftOutAndTheRestListed) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  // Directory path + '/' + name does not fit the 256-byte full name.
  const std::string long_name(250, 'n');
  ASSERT_LT(dir.path().size() + 1 + 250, 4096u);
  write_file(dir.path() + "/" + long_name, 1);
  write_file(dir.path() + "/short", 2);
  TORVEX_DIR* d = FS_OpenDir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (TORVEX_DIRENT* e = FS_ReadDir(d)) {
    char name[256];
    FS_DirEnt2Name(e, name);
    names.push_back(name);
  }
  FS_CloseDir(d);
  EXPECT_EQ(names, std::vector<std::string>{"short"});
}

TEST(LsFs, EntryThatVanishesEndsTheListing) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  // A dangling link: listed by readdir, refused by stat.
  ASSERT_EQ(symlink((dir.path() + "/gone").c_str(), (dir.path() + "/link").c_str()), 0);
  TORVEX_DIR* d = FS_OpenDir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FS_ReadDir(d), nullptr);
  FS_CloseDir(d);
}

TEST(LsFs, FileAttributes) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  write_file(dir.path() + "/f", 3);
  EXPECT_EQ(FS_GetFileAttributes((dir.path() + "/missing").c_str()), FS_ATTR_NONE);
  EXPECT_EQ(FS_GetFileAttributes("/tmp"), FS_ATTR_DIRECTORY);
  EXPECT_EQ(FS_GetFileAttributes(dir.path().c_str()), FS_ATTR_DIRECTORY);
  EXPECT_EQ(FS_GetFileAttributes((dir.path() + "/f").c_str()), 0);
}

TEST(LsFs, FileSizeKeepsThePosition) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  write_file(dir.path() + "/f", 1000);
  FILE* f = std::fopen((dir.path() + "/f").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, 123, SEEK_SET), 0);
  EXPECT_EQ(FS_GetFileSize(f), 1000u);
  EXPECT_EQ(std::ftell(f), 123);
  std::fclose(f);
}

TEST(LsFs, FeofAtTheLastByteAndAtTheEnd) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  write_file(dir.path() + "/f", 4);
  FILE* f = std::fopen((dir.path() + "/f").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 3, SEEK_SET);
  EXPECT_EQ(LS_feof(f), 0);
  EXPECT_EQ(std::ftell(f), 3);
  EXPECT_EQ(std::fgetc(f), 'a');
  EXPECT_EQ(LS_feof(f), 1);
  std::fclose(f);
}

std::atomic<int> g_syncs{0};
std::atomic<U64> g_last_sync_ms{0};
void count_sync() {
  g_last_sync_ms = svc_clock::mono_ms();
  ++g_syncs;
}

TEST(LsFs, RemoveSyncsAtOnce) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  write_file(dir.path() + "/f", 1);
  LS_vSetSyncFunction(count_sync);
  g_syncs = 0;
  EXPECT_EQ(FS_Remove((dir.path() + "/f").c_str()), 0);
  EXPECT_EQ(g_syncs.load(), 1);
  EXPECT_EQ(FS_GetFileAttributes((dir.path() + "/f").c_str()), FS_ATTR_NONE);
  LS_vSetSyncFunction(nullptr);
}

// Moves the virtual clock from one wait of the sync thread's to the next
// until it has run `n` syncs; false after 20 s of virtual time. The thread
// wakes exactly at the end of each wait however slowly the machine runs it.
bool step_until_syncs(int n) {
  return test_clock::advance_through_deadlines([n] { return g_syncs.load() >= n; }, 20000);
}

TEST(LsFs, TenClosesWithinOneSecondCauseOneSync) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  svc_clock::use_virtual();
  LS_vSetSyncFunction(count_sync);
  g_syncs = 0;
  LS_sync_vInit();
  LS_sync_vInit();  // one thread only

  // A request is served (the thread may start after it).
  LS_sync();
  ASSERT_TRUE(step_until_syncs(1));
  const U64 first = g_last_sync_ms.load();

  // Ten closes within one second, during the pause after that sync.
  for (int i = 0; i < 10; ++i) {
    FILE* f = std::fopen((dir.path() + "/f" + std::to_string(i)).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LS_fclose(f), 0);
    svc_clock::advance_ms(90);
  }
  ASSERT_TRUE(step_until_syncs(2));
  // Syncs are at least five seconds apart.
  EXPECT_GE(g_last_sync_ms.load() - first, 5000u);
  EXPECT_LE(g_last_sync_ms.load() - first, 6500u);

  // Nothing more was asked: no more syncs, however long.
  for (int i = 0; i < 20; ++i) {
    svc_clock::advance_ms(1000);
    test_support::settle(3);
  }
  EXPECT_EQ(g_syncs.load(), 2);

  // Once idle, a request is again served within about a second.
  const U64 asked = svc_clock::mono_ms();
  LS_sync();
  ASSERT_TRUE(step_until_syncs(3));
  EXPECT_LE(g_last_sync_ms.load() - asked, 1500u);
  LS_vSetSyncFunction(nullptr);
  svc_clock::use_real();
}

}  // namespace

#include "runtime/h_memory.h"
#include "runtime/l_mem.h"
#include "runtime/u_utils.h"

namespace {

TEST(UUtils, StrdupCopiesIntoMessageMemory) {
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  for (const std::string& text : {std::string(), std::string("abc"), std::string(59, 'x'), std::string(60, 'y')}) {
    char* copy = U_UTILS_strdup(text.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), text);
    // Served by the partition that fits length + 1 bytes.
    EXPECT_EQ(H_MEMORY_GetMap(copy), text.size() + 1 <= 60 ? 1 : 2) << text.size();
    H_MEMORY_vFree(copy);
  }
  EXPECT_EQ(U_UTILS_strdup(nullptr), nullptr);
}

}  // namespace

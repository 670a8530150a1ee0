// Card devices on the simulated board: the card and folder choice as a table
// of cards, the space check at its bound, the volume figures in 64 bits, the
// slot queries, and the special mounts (a transferred tree copied or moved
// onto a card and compared by a script, the busy unmount, a mount that
// fails, a copy that fails, the chart-data remount).
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>

#include "card_env.h"
#include "runtime/h_memory.h"
#include "runtime/path_map.h"
#include "support/test_paths.h"

namespace card_test {
namespace {

// Cards report their state as bit flags, so comparing this text makes a failed check print hex
// instead of a raw character. The longest result, "0xFF", takes 5 of the 8 bytes with its
// terminator.
std::string flags_hex(U8 v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}

// The path a folder choice gives, relative to the root ("" for none); the
// block is freed.
std::string take(char* path) {
  if (path == nullptr) return "";
  std::string s = path;
  H_MEMORY_vFree(path);
  const std::string& root = path_map::root();
  // A path outside the root comes back whole, so a wrong choice shows up in the failed comparison
  // instead of being cut short.
  return s.compare(0, root.size(), root) == 0 ? s.substr(root.size()) : s;
}

// Runs the comparing script through the shell and hands back its exit status, where the tests take
// 0 as equal. A script ended by a signal gives -1, which can't be mistaken for a match. The paths
// stand in single quotes, so they must not contain one.
int compare_trees(const std::string& expected, const std::string& actual) {
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/card/compare_trees.py '" + expected + "' '" + actual + "'";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// One slot's card for a case.
struct SimulatedCard {
  // A slot left at the default is skipped by cards(), so SimulatedCard{} stands for an empty slot.
  bool present = false;
  std::vector<std::string> markers;
  std::vector<std::string> folders;
  std::string space;  // the space marker's text, or none
};

// Fixture for the device tests. cards() lays out both slots and lets the task's poll mount them,
// and clear() takes everything back, so that a test can run a whole table of card pairs within one
// fixture.
class CardDevices : public CardTest {
 protected:
  // The cards mounted by the card task's poll, as the unit would have them.
  void cards(const SimulatedCard& slot0, const SimulatedCard& slot1) {
    const SimulatedCard* wanted[2] = {&slot0, &slot1};
    for (int slot = 0; slot < 2; ++slot) {
      if (!wanted[slot]->present) continue;
      // Folders and the space marker are in place before the insert and the poll, so the first
      // mount already sees the card in its final state.
      for (const std::string& f : wanted[slot]->folders) fs::create_directories(card(slot) + "/" + f);
      if (!wanted[slot]->space.empty()) marker(card(slot) + ".space", wanted[slot]->space);
      // A failed ASSERT leaves this helper but not the calling test: start() and poll() are then
      // skipped and the test goes on with unmounted cards. Look at this failure first when later
      // checks fail too.
      ASSERT_TRUE(insert(slot, wanted[slot]->markers));
    }
    start();
    poll();
  }
  // Every card out, the task back to power-up.
  void clear() {
    // The task and device state is reset before the slots are unmounted and emptied. The order of
    // the table rows must not matter, so nothing a row has set may reach the next one.
    T_MMC_vResetForTests();
    T_MMC_vResetDevicesForTests();
    for (int slot = 0; slot < 2; ++slot) {
      DD_SD_vUmount(static_cast<U32>(slot));
      std::error_code ec;
      // The error_code overload keeps a marker that was not set for this card from throwing.
      for (const char* extra : {".readonly", ".nopart", ".busy", ".space"}) fs::remove(card(slot) + extra, ec);
      ASSERT_TRUE(remove(slot));
    }
    // While a special mount is in force this path is a symbolic link. remove_all deletes the link
    // itself and does not follow it into the card.
    fs::remove_all(host("/mnt/mmc_ext4"));
    traffic();
  }
};

// Each row mounts a pair of cards, asks for the SNAPSHOT folder and compares the path. The rows
// cover the order of preference: an existing folder beats a new one, a vendor card yields to an
// ordinary one, and a protected or full card drops out.
TEST_F(CardDevices, FolderChoiceByCards) {
  const char* snapshot[] = {"SNAPSHOT", nullptr};
  // File sizes in bytes, ended by 0. In blocks of 32768, 1152480 bytes fill 35 blocks and leave
  // 5600 bytes, so they take 36; 48032 bytes take 2. One further block makes the 39 that the cards
  // below are measured against.
  const U32 sizes[] = {1152480, 48032, 0};
  const SimulatedCard none{};
  const SimulatedCard writable{true, {}, {}, ""};
  const SimulatedCard with_snapshot{true, {}, {"SNAPSHOT"}, ""};
  const SimulatedCard protected_snapshot{true, {".readonly"}, {"SNAPSHOT"}, ""};
  const SimulatedCard vendor{true, {}, {"VENDOR"}, ""};
  const SimulatedCard vendor_snapshot{true, {}, {"VENDOR", "SNAPSHOT"}, ""};
  // 10 free blocks of 32768 bytes: the sizes need 1 + 36 + 2 = 39.
  const SimulatedCard free38{true, {}, {}, "32768 1000 38"};
  // Together with free38 this pins the comparison: exactly the needed number of free blocks is
  // enough, one less is not.
  const SimulatedCard free39{true, {}, {}, "32768 1000 39"};
  const SimulatedCard free10{true, {}, {}, "32768 1000 10"};
  struct Case {
    const char* what;
    SimulatedCard slot0, slot1;
    // False passes a null size list, which asks for a folder without the space check.
    bool sized;
    const char* expected;  // "" none
  };
  const Case cases[] = {
      {"two writable cards, only slot 1 with the folder", writable, with_snapshot, false, "/mnt/mmc1/SNAPSHOT"},
      {"two writable cards, neither with the folder: made on slot 0", writable, writable, false, "/mnt/mmc0/SNAPSHOT"},
      {"no card", none, none, false, ""},
      {"a write-protected card never", protected_snapshot, none, false, ""},
      {"10 free blocks, 39 needed", free10, none, true, ""},
      {"38 free blocks, 39 needed", free38, none, true, ""},
      {"39 free blocks, 39 needed", free39, none, true, "/mnt/mmc0/SNAPSHOT"},
      {"a full card is dropped for the other", free10, writable, true, "/mnt/mmc1/SNAPSHOT"},
      {"a vendor card alone with the folder (step 6)", vendor_snapshot, none, false, "/mnt/mmc0/SNAPSHOT"},
      {"a vendor card alone without it (step 7)", none, vendor, false, "/mnt/mmc1/SNAPSHOT"},
      {"a vendor card with the folder and a card of the unit's own", vendor_snapshot, writable, false,
       "/mnt/mmc1/SNAPSHOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cards(c.slot0, c.slot1);
    // BUSY is planted so that the SUCCESS below must come from the call itself. It is expected in
    // the rows without a folder too: finding no card is told by the null path, not by the status.
    T_MMC_vSetStatus(BUSY);
    EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(snapshot, c.sized ? sizes : nullptr)), c.expected);
    EXPECT_EQ(T_MMC_eStatus(), SUCCESS) << "set on entry";
    // The path alone would not show that a new folder was really made on the card.
    if (*c.expected != '\0') {
      EXPECT_TRUE(fs::is_directory(host(c.expected)));
    }
    // The first row leaves a SNAPSHOT folder on slot 1 and the second expects none there, so the
    // cards' contents have to go as well as the mounts.
    clear();
  }
}

// Slot 0 holds the second name and slot 1 the first. The answer on slot 0 shows that the full list
// of names is tried on one card before the next card is looked at.
TEST_F(CardDevices, FolderNamesAreTriedInOrderOnEachCard) {
  const char* names[] = {"SNAPSHOT", "SCREENS", nullptr};
  cards(SimulatedCard{true, {}, {"SCREENS"}, ""}, SimulatedCard{true, {}, {"SNAPSHOT"}, ""});
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(names, nullptr)), "/mnt/mmc0/SCREENS") << "slot 0 first";
  // The card's own letter case.
  const char* lower[] = {"screens", nullptr};
  // The lower-case request finds the folder, and the path returned has the spelling found on the
  // card.
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(lower, nullptr)), "/mnt/mmc0/SCREENS");
  // A list with nothing before its end marker gives no folder, although both cards are writable.
  const char* empty[] = {nullptr};
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(empty, nullptr)), "");
}

// The poll has already settled the vendor question (0x39), so the earlier state is set by hand.
// From 0x34 to 0x39 the call clears 0x04 and sets 0x08 and 0x01. 0x36 differs from 0x34 by bit
// 0x02 alone, and that bit is enough to refuse the card and leave its flags unchanged.
TEST_F(CardDevices, VendorCardNotAskedBecomesWritableAtStepEight) {
  cards(SimulatedCard{true, {}, {"VENDOR"}, ""}, SimulatedCard{});
  ASSERT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x39");
  // As before the question was settled: vendor, present, vendor-protected.
  T_MMC_vSetCardFlags(0, 0x34);
  const char* names[] = {"SNAPSHOT", nullptr};
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(names, nullptr)), "/mnt/mmc0/SNAPSHOT");
  // The mask drops the two top bits, so this check speaks for the lower six alone.
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0) & 0x3F), "0x39") << "write-enabled and asked, vendor protection off";
  EXPECT_EQ(T_MMC_bIsCardWriteable(0), TRUE);
  // Hardware-protected: never.
  T_MMC_vSetCardFlags(0, 0x36);
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(names, nullptr)), "");
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0) & 0x3F), "0x36");
}

// The same sizes as in the folder choice, asked of the check directly: 39 blocks of 32768 are
// needed, so 38 fail and 39 and 40 pass. A block size of 0 must be refused rather than divided by,
// and figures that can't be read count as no space.
TEST_F(CardDevices, SpaceCheckAtItsBound) {
  const U32 sizes[] = {1152480, 48032, 0};
  struct Case {
    const char* space;
    BOOLEAN fits;
  };
  const Case cases[] = {
      {"32768 1000 38", FALSE}, {"32768 1000 39", TRUE}, {"32768 1000 40", TRUE},
      {"0 1000 1000", FALSE},   {"1 1 x", FALSE},
  };
  for (const Case& c : cases) {
    cards(SimulatedCard{true, {}, {}, c.space}, SimulatedCard{});
    EXPECT_EQ(T_MMC_bDeviceSpaceCheck(0, sizes), c.fits) << c.space;
    clear();
  }
  // The last clear() has emptied both slots, so slot 0 is valid but holds no card here.
  EXPECT_EQ(T_MMC_bDeviceSpaceCheck(0, sizes), FALSE) << "no card";
  EXPECT_EQ(T_MMC_bDeviceSpaceCheck(7, sizes), FALSE) << "no such slot";
}

// The result is blocks times size over 1024, rounded down and capped at 4294967295. 3 x 1000 is
// 3000 bytes, so 2. The largest pair would wrap in 64 bits to a product of 1 byte and read as 0
// KB, so the cap has to be decided without relying on the wrapped product.
TEST_F(CardDevices, KilobytesInSixtyFourBitsCapped) {
  struct Case {
    U64 blocks, size;
    U32 kb;
  };
  const Case cases[] = {
      {1000, 32768, 32000},
      {10000000, 512, 5000000},        // 32-bit arithmetic gave 805,696
      {8388608, 512, 4194304},         // 4 GiB
      {1073741824, 4096, 4294967295u},  // 4 TiB: one past the cap
      {1073741823, 4096, 4294967292u},
      {~0ull, ~0ull, 4294967295u},
      {3, 1000, 2},
      {0, 4096, 0},
      // The cap's bound, 2^42 bytes, in either factor: on it, one byte under.
      {4294967296ull, 1024, 4294967295u},
      {4294967295ull, 1024, 4294967295u},
      {1, 4398046511104ull, 4294967295u},
      {1, 4398046511103ull, 4294967295u},
      {2, 2199023255551ull, 4294967295u},
      {4398046511103ull, 1, 4294967295u},
      {4397046511103ull, 1, 4293990733u},
  };
  for (const Case& c : cases) EXPECT_EQ(T_MMC_u32Kilobytes(c.blocks, c.size), c.kb) << c.blocks << " x " << c.size;
}

// The marker gives block size, total blocks and free blocks. The plain queries turn blocks into
// kilobytes, 2000 x 32768 / 1024 = 64000, while the raw ones hand back the block counts. The last
// row has counts beyond 32 bits, so the raw figures are capped as well.
TEST_F(CardDevices, VolumeFiguresOfTheFourQueries) {
  struct Case {
    const char* space;
    VOL_INFO kb;
    VOL_INFO raw;
  };
  const Case cases[] = {
      {"32768 2000 1000", {32768, 64000, 32000}, {32768, 2000, 1000}},
      {"512 20000000 10000000", {512, 10000000, 5000000}, {512, 20000000, 10000000}},
      {"4096 9000000000000 8000000000000", {4096, 0xFFFFFFFFu, 0xFFFFFFFFu}, {4096, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    cards(SimulatedCard{true, {}, {}, c.space}, SimulatedCard{});
    VOL_INFO v{};
    ASSERT_EQ(T_MMC_bGetVolumeInfoFromDeviceIndex(0, &v), TRUE);
    EXPECT_EQ(v.u32BytesPerBlock, c.kb.u32BytesPerBlock);
    EXPECT_EQ(v.u32TotalKB, c.kb.u32TotalKB);
    EXPECT_EQ(v.u32FreeKB, c.kb.u32FreeKB);
    VOL_INFO byName{};
    ASSERT_EQ(T_MMC_bGetVolumeInfoFromDeviceName(host("/mnt/mmc0").c_str(), &byName), TRUE);
    // Comparing the whole structure ties the query by name to the one by index, so the field
    // checks need not be repeated.
    EXPECT_EQ(std::memcmp(&v, &byName, sizeof v), 0);
    ASSERT_EQ(T_MMC_bGetRawVolumeInfoFromDeviceIndex(0, &v), TRUE);
    EXPECT_EQ(v.u32TotalKB, c.raw.u32TotalKB);
    EXPECT_EQ(v.u32FreeKB, c.raw.u32FreeKB);
    // Asked with a trailing slash this time, which must reach the same card as the name without
    // one.
    ASSERT_EQ(T_MMC_bGetRawVolumeInfoFromDeviceName(host("/mnt/mmc0/").c_str(), &byName), TRUE);
    EXPECT_EQ(std::memcmp(&v, &byName, sizeof v), 0);
    clear();
  }
  // A card without a marker: its host file system's figures.
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{});
  VOL_INFO v{};
  EXPECT_EQ(T_MMC_bGetVolumeInfoFromDeviceIndex(0, &v), TRUE);
  // The host's disk size is not known to the test, so these figures can only be checked for being
  // above zero.
  EXPECT_GT(v.u32BytesPerBlock, 0u);
  EXPECT_GT(v.u32TotalKB, 0u);
  clear();
  // Failed queries: zeros and FALSE.
  marker(card(0) + ".space", "32768 oops");
  for (int query = 0; query < 4; ++query) {
    // Filled with sevens, so that the zeros below show the failed query has written to the
    // structure and not left it as it was.
    VOL_INFO junk{7, 7, 7};
    BOOLEAN ok = TRUE;
    switch (query) {
      case 0: ok = T_MMC_bGetVolumeInfoFromDeviceIndex(1, &junk); break;
      case 1: ok = T_MMC_bGetVolumeInfoFromDeviceName(host("/nowhere").c_str(), &junk); break;
      case 2: ok = T_MMC_bGetRawVolumeInfoFromDeviceIndex(1, &junk); break;
      default: ok = T_MMC_bGetRawVolumeInfoFromDeviceName(nullptr, &junk); break;
    }
    EXPECT_EQ(ok, FALSE) << query;
    EXPECT_EQ(junk.u32BytesPerBlock + junk.u32TotalKB + junk.u32FreeKB, 0u) << query;
  }
  // No clear() follows this loop, so the marker is taken away by hand.
  fs::remove(card(0) + ".space");
}

// A writable card next to a protected one shows that the slots are told apart. -1 and 2 lie just
// outside the two slots and must answer FALSE. A picker answer of -1 means that no slot is being
// avoided.
TEST_F(CardDevices, SlotQueries) {
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{true, {".readonly"}, {}, ""});
  EXPECT_EQ(T_MMC_bIsCardWriteable(0), TRUE);
  EXPECT_EQ(T_MMC_bIsCardWriteable(1), FALSE);
  EXPECT_EQ(T_MMC_bIsCardWriteable(-1), FALSE);
  EXPECT_EQ(T_MMC_bIsCardWriteable(2), FALSE);
  EXPECT_EQ(T_MMC_eReadMMCCardType(0), SD_CARD_PRESENT);
  EXPECT_EQ(T_MMC_vFindMMCSlot(1), 1u);
  EXPECT_EQ(T_MMC_vMapPickerDevice(), -1);
}

// A received tree onto the card of slot 0, then the card back in use; the
// avoided slot after it.
TEST_F(CardDevices, TransferCopiesTheTreeRemovesTheSourceAndIsAvoidedUntilEnabled) {
  cards(SimulatedCard{true, {}, {"SNAPSHOT"}, ""}, SimulatedCard{true, {}, {}, ""});
  const std::string tree = host("/usr/torvex/download/TREE");
  const std::string reference = host("/reference/TREE");
  // The transfer deletes its source, so an identical second tree is kept aside to compare the card
  // with.
  for (const std::string& base : {tree, reference}) {
    file(base + "/a.txt", "alpha");
    // The length is given because the data starts with a zero byte; as a plain C string it would
    // be empty.
    file(base + "/sub/b.bin", std::string("\0\1\2\3", 4));
    file(base + "/sub/deep/c", "gamma");
  }
  const U64 ms = drive([] { T_MMC_vRemountForBT("/usr/torvex/download/", "TREE", 0, FALSE); });
  EXPECT_GE(ms, 1000u);
  EXPECT_EQ(compare_trees(reference, card(0) + "/TREE"), 0);
  EXPECT_FALSE(fs::exists(tree)) << "the source is removed once copied";
  // The value is the slot number plus one: 1 here for slot 0, and 2 in the update test for slot 1.
  // The next poll sets it back to 0.
  EXPECT_EQ(get_u32("CBMI"), 1u);
  EXPECT_EQ(T_MMC_vMapPickerDevice(), 0);
  EXPECT_EQ(T_MMC_bCardUnmounted(0), FALSE);
  EXPECT_TRUE(took_signal(SEMA_TIMER_MMC)) << "the card poll takes the card back";
  EXPECT_TRUE(log_->contains("path /usr/torvex/download/TREE, s32Device 0"));
  EXPECT_TRUE(log_->contains("mount vfat"));
  EXPECT_TRUE(log_->contains("vfat mount done"));
  EXPECT_TRUE(log_->contains("cCmd /bin/cp -R " + tree + " " + host("/mnt/mmc_ext4")));
  EXPECT_TRUE(log_->contains("cCmd /bin/rm -rf " + tree));
  // After the transfer the card is not yet in normal use. The signal checked above gets the poll
  // to run, and the poll brings the flags to 0x11.
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x06");
  poll();
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11");
  EXPECT_EQ(get_u32("CBMI"), 0u);
  // The avoided slot: slot 0's folder is passed over for a new one on slot 1.
  const char* names[] = {"SNAPSHOT", nullptr};
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(names, nullptr)), "/mnt/mmc1/SNAPSHOT");
  // The folder just made on slot 1 is removed, so that slot 0 is again the one card with it when
  // the choice is repeated.
  fs::remove(card(1) + "/SNAPSHOT");
  T_MMC_vEnableMMCWrite();
  EXPECT_EQ(T_MMC_vMapPickerDevice(), -1);
  EXPECT_EQ(take(T_MMC_pcDeviceMakeDirectory(names, nullptr)), "/mnt/mmc0/SNAPSHOT");
}

// The last argument selects the update form: the tree is moved with mv instead of copied and then
// deleted. Slot 1 is used here, so the slot-dependent results can be told from those of slot 0.
TEST_F(CardDevices, SoftwareUpdateTransferMovesTheTree) {
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{true, {}, {}, ""});
  const std::string tree = host("/usr/torvex/download/UPDATE");
  const std::string reference = host("/reference/UPDATE");
  for (const std::string& base : {tree, reference}) file(base + "/image.bin", "update");
  drive([] { T_MMC_vRemountForBT("/usr/torvex/download/", "UPDATE", 1, TRUE); });
  EXPECT_EQ(compare_trees(reference, card(1) + "/UPDATE"), 0);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(get_u32("CBMI"), 2u);
  EXPECT_EQ(T_MMC_vMapPickerDevice(), -1) << "an update does not make the slot avoided";
  EXPECT_TRUE(log_->contains("cCmd /bin/mv " + tree + " " + host("/mnt/mmc_ext4")));
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11") << "the other card stays in use";
}

// A special mount is made first, then the busy marker makes its unmount fail with error 16. After
// five tries the slot is handed back all the same; otherwise the poll would go on leaving the card
// alone.
TEST_F(CardDevices, BusyUnmountRetriesFiveTimesAndSignalsThePollAnyway) {
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{});
  BOOLEAN ok = FALSE;
  drive([&] { ok = T_MMC_bMountVFAT(0, FALSE); });
  ASSERT_EQ(ok, TRUE);
  EXPECT_TRUE(fs::is_symlink(host("/mnt/mmc_ext4")));
  EXPECT_EQ(T_MMC_bCardUnmounted(0), TRUE);
  poll();
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x06") << "the poll leaves the slot alone";
  marker(card(0) + ".busy");
  // Set just before the unmount, so that the signal found afterwards belongs to this call.
  L_SEMA_SetPending(SEMA_TIMER_MMC);
  const U64 ms = drive([] { T_MMC_vUnmountVFAT(0); });
  // Five failed tries have to take at least 5000 ms, so they are spaced out and not made in one
  // burst.
  EXPECT_GE(ms, 5000u);
  for (int retry = 5; retry >= 1; --retry) {
    EXPECT_EQ(log_->count("Unmounting /mnt/mmc_ext4, retry = " + std::to_string(retry) + ", result = -1, error = 16"),
              1)
        << retry;
  }
  EXPECT_EQ(T_MMC_bCardUnmounted(0), FALSE);
  EXPECT_TRUE(took_signal(SEMA_TIMER_MMC));
  // With the marker gone the next poll can take the card back, which shows that the failed unmount
  // has left no lasting state.
  fs::remove(card(0) + ".busy");
  poll();
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11");
  EXPECT_EQ(get_u32("CBMI"), 0u);
}

// The special mount fails: nothing is reported done, the card goes back to
// the poll, a transfer keeps its source.
TEST_F(CardDevices, FailedSpecialMountIsNotReportedDone) {
  // A card without a partition: its normal mount takes the whole device, the
  // special mount of the first partition fails.
  cards(SimulatedCard{true, {".nopart"}, {}, ""}, SimulatedCard{});
  ASSERT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11");
  // A known start value, so that the check after the failed mount can tell "unchanged" from "set".
  set_u32("CBMI", 0);
  L_SEMA_SetPending(SEMA_TIMER_MMC);
  // Starts as TRUE, so the FALSE below has to come from the mount call.
  BOOLEAN ok = TRUE;
  drive([&] { ok = T_MMC_bMountVFAT(0, FALSE); });
  EXPECT_EQ(ok, FALSE);
  EXPECT_EQ(get_u32("CBMI"), 0u) << "unchanged";
  EXPECT_EQ(T_MMC_bCardUnmounted(0), FALSE);
  EXPECT_TRUE(took_signal(SEMA_TIMER_MMC));
  EXPECT_FALSE(log_->contains("vfat mount done"));

  const std::string tree = host("/usr/torvex/download/KEEP");
  file(tree + "/a.txt", "alpha");
  // The failed mount has taken the card out of normal use. This poll restores it, so the transfer
  // below starts from the same state as the first attempt.
  poll();
  ASSERT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11");
  drive([] { T_MMC_vRemountForBT("/usr/torvex/download/", "KEEP", 0, FALSE); });
  EXPECT_TRUE(fs::exists(tree + "/a.txt")) << "nothing copied, nothing deleted";
  EXPECT_FALSE(fs::exists(card(0) + "/KEEP"));
  EXPECT_EQ(get_u32("CBMI"), 0u);
  EXPECT_EQ(T_MMC_vMapPickerDevice(), -1);
  // No shell command at all may be logged: a copy made without the mount would land in the bare
  // mount point, and the delete after it would lose the source.
  EXPECT_FALSE(log_->contains("cCmd"));
  poll();
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11") << "the card is back in use";
}

// Here the mount works and the copy itself fails, so the delete must depend on the result of cp. A
// failed transfer also leaves the slot available to the folder choice.
TEST_F(CardDevices, FailedCopyKeepsTheSource) {
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{});
  const std::string tree = host("/usr/torvex/download/TREE");
  file(tree + "/a.txt", "alpha");
  // A file where the copy needs a folder: cp fails.
  file(card(0) + "/TREE", "in the way");
  drive([] { T_MMC_vRemountForBT("/usr/torvex/download/", "TREE", 0, FALSE); });
  EXPECT_TRUE(fs::exists(tree + "/a.txt"));
  EXPECT_TRUE(log_->contains("the source is kept"));
  EXPECT_FALSE(log_->contains("cCmd /bin/rm"));
  EXPECT_EQ(T_MMC_vMapPickerDevice(), -1);
  EXPECT_EQ(T_MMC_bCardUnmounted(0), FALSE);
}

TEST_F(CardDevices, TransferPathsOutsideTheUnitAreRefused) {
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{});
  // Taken as a baseline, because cards() has already mounted the card once. Comparing with it at
  // the end shows that no refused request got as far as a mount.
  const int mounts = sim_card::mount_calls("/dev/mmcblk1p1");
  struct Case {
    const char* folder;
    const char* path;
  };
  // The four rows are a climb with "..", a folder that does not start with a slash, a path that
  // comes to the bare root, and a "." component in the middle.
  const Case cases[] = {{"/usr/torvex/download/", "../../../etc"}, {"usr/torvex/", "TREE"},
                        {"/", ""},                                {"/usr/torvex/download/", "a/./b"}};
  for (const Case& c : cases) {
    drive([&] { T_MMC_vRemountForBT(c.folder, c.path, 0, FALSE); });
    EXPECT_TRUE(log_->contains("refused")) << c.folder << c.path;
  }
  // The path is acceptable here and the slot is not: -1 and 2 are the nearest values outside 0 and
  // 1.
  drive([] { T_MMC_vRemountForBT("/usr/torvex/download/", "T", -1, FALSE); });
  drive([] { T_MMC_vRemountForBT("/usr/torvex/download/", "T", 2, FALSE); });
  EXPECT_EQ(sim_card::mount_calls("/dev/mmcblk1p1"), mounts) << "nothing mounted";
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11");
  struct PathCase {
    const char* path;
    BOOLEAN safe;
  };
  // A component is refused when it is exactly "." or "..". Dots inside a name, as in "/a..b/c",
  // are allowed, so a plain search for ".." would fail this table.
  const PathCase paths[] = {{"/usr/torvex/download/TREE", TRUE}, {"/a", TRUE},     {"/", FALSE},
                            {"", FALSE},                         {"a/b", FALSE},   {"/a/../b", FALSE},
                            {"/a/..", FALSE},                    {"/./a", FALSE},  {"/a..b/c", TRUE}};
  for (const PathCase& p : paths) EXPECT_EQ(T_MMC_bSafeTransferPath(p.path), p.safe) << p.path;
  EXPECT_EQ(T_MMC_bSafeTransferPath(nullptr), FALSE);
}

// The chart engine's data, replaced in a child from the card's special mount.
TEST_F(CardDevices, ChartDataRemountRunsTheEngineOnTheCardAndAnswersFalse) {
  // The hook runs in a child process, so a variable set here would not be seen by the test. The
  // file it leaves on the card is what carries the result back.
  hooks_.table.updateTovrineEmbeddedData = [](const char* folder) -> U32 {
    // In the child: no lock, no log; a marker file in the folder it was given
    // (a path of the unit).
    char path[512];
    // The name is appended with no separator, so this relies on the folder being passed with its
    // trailing slash.
    std::snprintf(path, sizeof path, "%sENGINE_RAN", path_map::map(folder).c_str());
    const int fd = ::open(path, O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
    return 1;
  };
  cards(SimulatedCard{true, {}, {}, ""}, SimulatedCard{});
  set_bool("CSRE", TRUE);
  BOOLEAN answer = TRUE;
  drive([&] { answer = T_MMC_bRemountForMapUpdate(0); });
  EXPECT_EQ(answer, FALSE);
  EXPECT_TRUE(fs::exists(card(0) + "/ENGINE_RAN")) << "the engine saw the card at the special mount point";
  EXPECT_EQ(count_calls("close 0"), 1) << "a recording is stopped first";
  BOOLEAN recording = TRUE;
  H_DATABASE_bFetchBoolean(FOURCC("CSRE"), &recording, nullptr, nullptr);
  EXPECT_EQ(recording, FALSE);
  EXPECT_EQ(get_u32("CBMI"), 1u);
  EXPECT_EQ(T_MMC_bCardUnmounted(0), FALSE);
  EXPECT_TRUE(took_signal(SEMA_TIMER_MMC));
  poll();
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11");
  // The second call checks that a slot below zero leaves the mounted card in normal use.
  drive([&] { answer = T_MMC_bRemountForMapUpdate(-1); });
  EXPECT_EQ(answer, FALSE);
  EXPECT_EQ(flags_hex(T_MMC_u8CardFlags(0)), "0x11") << "a negative slot: nothing mounted";
}

}  // namespace
}  // namespace card_test

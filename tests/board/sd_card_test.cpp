// The card slot driver on the simulated board's card folders. The driver's
// waits (mount and unmount retries, the hot-plug settling time) run on the
// virtual clock.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "board/dd_sd.h"
#include "board/sim_card.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/virtual_drive.h"

namespace fs = std::filesystem;

namespace {

using test_support::eventually;

class SdCardTest : public ::testing::Test {
 protected:
  // The program's shared root: the hot-plug thread watches its "/dev" for the
  // life of the process.
  static void SetUpTestSuite() { root_ = &test_support::shared_root(); }

  void SetUp() override {
    root_->activate();
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    log_ = std::make_unique<test_support::LogCapture>();
    DD_SD_vInit();
  }

  void TearDown() override {
    if (worker_.joinable()) worker_.join();
    sim_card::stop();
    std::error_code ec;
    for (const char* extra : {"", ".readonly", ".nopart", ".busy"}) {
      for (int slot = 0; slot < 2; ++slot) fs::remove_all(card(slot) + extra, ec);
    }
    for (int slot = 0; slot < 2; ++slot) fs::remove(root_->host("/mnt/mmc" + std::to_string(slot)), ec);
    log_.reset();
    svc_clock::use_real();
  }

  static std::string card(int slot) { return sim_card::card_folder(static_cast<U32>(slot)); }
  static void marker(const std::string& path) { std::ofstream(path).put('\n'); }

  // Inserts the card of `slot` and waits until the board shows its devices.
  void insert(int slot, bool partition = true) {
    fs::create_directories(card(slot));
    const std::string dev = root_->host("/dev/mmcblk" + std::to_string(slot + 1) + (partition ? "p1" : ""));
    ASSERT_TRUE(eventually([&] { return fs::exists(dev); }, 3000)) << dev;
  }

  // Runs `work` in a thread while the virtual clock moves on in small
  // steps; returns the virtual milliseconds it took. An advance that comes
  // while the worker is between waits is absorbed, so the result can exceed
  // the sum of its waits (on a loaded machine by much), never fall below it.
  U64 run_with_clock(std::function<void()> work) {
    std::atomic<bool> done{false};
    const U64 start = svc_clock::mono_ms();
    U64 finished = 0;
    worker_ = std::thread([&] {
      work();
      finished = svc_clock::mono_ms();
      done = true;
    });
    for (int steps = 0; !done && steps < 2000; ++steps) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      if (!done) svc_clock::advance_ms(100);
    }
    worker_.join();
    return finished - start;
  }

  // Moves the clock through the waits' deadlines (the hot-plug thread's 2 s
  // settle time among them, however late it began) until the card timer's
  // semaphore is signalled. Other threads' earlier deadlines may be passed on
  // the way before the settle time begins: twice the settle time at most.
  static bool settled_and_signalled() {
    return test_clock::advance_through_deadlines([] { return test_support::signalled(SEMA_TIMER_MMC); },
                                                 2 * kHotplugSettleMs);
  }
  static constexpr U64 kHotplugSettleMs = 2000;

  static test_support::TempRoot* root_;
  std::unique_ptr<test_support::LogCapture> log_;
  std::thread worker_;
};

test_support::TempRoot* SdCardTest::root_ = nullptr;

// First in the suite: the hot-plug thread has seen no card before it.
TEST_F(SdCardTest, InsertionAndRemovalGiveOneReportEach) {
  L_SEMA_SetPending(SEMA_TIMER_MMC);
  insert(0);
  ASSERT_TRUE(eventually([&] { return log_->count("KLV DD_SD inserting MMC 1") == 1; }, 3000)) << log_->text();
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_TIMER_MMC), -lsSEMA_PENDING) << "signalled only after 2 s";
  // The hot-plug thread logs before its settle time begins: the clock is moved
  // to that sleep's end once the thread sleeps, not 2 s on from whenever the
  // log line was read (a loaded machine starts the sleep later).
  ASSERT_TRUE(settled_and_signalled()) << log_->text();
  L_SEMA_SetPending(SEMA_TIMER_MMC);
  // The partition's creation repeats the mask: no second report.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  svc_clock::advance_ms(2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log_->count("KLV DD_SD inserting"), 1);

  // Block devices above 2 are not card slots.
  std::ofstream(root_->host("/dev/mmcblk3")).put('\0');
  fs::remove(root_->host("/dev/mmcblk3"));

  fs::remove_all(card(0));
  ASSERT_TRUE(eventually([&] { return log_->count("KLV DD_SD removing MMC 1") == 1; }, 3000)) << log_->text();
  ASSERT_TRUE(settled_and_signalled()) << log_->text();

  insert(1);
  ASSERT_TRUE(eventually([&] { return log_->count("KLV DD_SD inserting MMC 2") == 1; }, 3000)) << log_->text();
  svc_clock::advance_ms(2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log_->count("KLV DD_SD inserting"), 2);
  EXPECT_EQ(log_->count("KLV DD_SD removing"), 1);
  EXPECT_EQ(log_->count("MMC 3"), 0);
}

TEST_F(SdCardTest, WriteProtectedCardIsMountedReadOnlyAtTheFirstAttempt) {
  marker(card(0) + ".readonly");
  insert(0);
  std::ofstream(card(0) + "/CHART.DAT") << "x";
  EXPECT_EQ(DD_SD_bInitCard(0), TRUE) << "no retry wait: the clock never moved";
  EXPECT_EQ(sim_card::mount_calls("/dev/mmcblk1p1"), 2) << "read-write refused, read-only at once";
  EXPECT_EQ(DD_SD_psStatus(0)->bReadOnly, TRUE);
  EXPECT_EQ(DD_SD_bIsHardwareWriteEnabled(0), FALSE);
  EXPECT_EQ(DD_SD_eReadCardType(0), SD_CARD_PRESENT);
  EXPECT_EQ(DD_SD_psStatus(0)->nLogicalID, 1);
  EXPECT_STREQ(DD_SD_psStatus(0)->cFullName, "mmc0:0001");
  EXPECT_TRUE(fs::exists(root_->host("/mnt/mmc0/CHART.DAT"))) << "the card's files under its mount point";
  EXPECT_EQ(log_->count("klv mount failed"), 0);
  EXPECT_EQ(log_->count("type = SD"), 1);
}

TEST_F(SdCardTest, WritableCardIsMountedReadWrite) {
  insert(1);
  EXPECT_EQ(DD_SD_bInitCard(1), TRUE);
  EXPECT_EQ(DD_SD_bIsHardwareWriteEnabled(1), TRUE);
  EXPECT_EQ(DD_SD_psStatus(1)->nLogicalID, 2);
  EXPECT_STREQ(DD_SD_psStatus(1)->cDeviceName, "mmc2");
  DD_SD_vUmount(1);
  EXPECT_EQ(DD_SD_eReadCardType(1), NO_CARD_PRESENT);
  EXPECT_EQ(DD_SD_bIsHardwareWriteEnabled(1), FALSE);
  EXPECT_FALSE(fs::is_symlink(root_->host("/mnt/mmc1")));
}

TEST_F(SdCardTest, CardWithoutPartitionMountsAsTheWholeDeviceAfterThreeTries) {
  marker(card(0) + ".nopart");
  insert(0, false);
  BOOLEAN ok = FALSE;
  const U64 ms = run_with_clock([&] { ok = DD_SD_bInitCard(0); });
  EXPECT_EQ(ok, TRUE);
  EXPECT_GE(ms, 3000u) << "three partition attempts, one second each";
  EXPECT_EQ(sim_card::mount_calls("/dev/mmcblk1p1"), 3);
  EXPECT_EQ(sim_card::mount_calls("/dev/mmcblk1"), 1);
  EXPECT_EQ(DD_SD_bIsHardwareWriteEnabled(0), TRUE);
  EXPECT_EQ(log_->count("klv mount failed"), 0);
}

TEST_F(SdCardTest, CardThatNeverMountsFailsAfterSixAttempts) {
  insert(0);
  fs::remove_all(card(0));  // gone before the mount: every attempt fails
  BOOLEAN ok = TRUE;
  // The devices may still be shown for a moment: mount through the driver directly.
  const U64 ms = run_with_clock([&] { ok = DD_SD_bMount(1, 0); });
  EXPECT_EQ(ok, FALSE);
  EXPECT_GE(ms, 6000u);
  EXPECT_EQ(sim_card::mount_calls("/dev/mmcblk1p1"), 3);
  EXPECT_EQ(sim_card::mount_calls("/dev/mmcblk1"), 3);
  EXPECT_EQ(log_->count("klv mount failed"), 3);
}

TEST_F(SdCardTest, UnmountThatStaysBusyRetriesFiveTimesAndStillEmptiesTheSlot) {
  insert(0);
  ASSERT_EQ(DD_SD_bInitCard(0), TRUE);
  marker(card(0) + ".busy");
  const U64 ms = run_with_clock([] { DD_SD_vUmount(0); });
  EXPECT_GE(ms, 5000u) << "a wait after every busy attempt, the fifth too";
  EXPECT_EQ(log_->count("error = 16, "), 5) << "five busy attempts, no more";
  for (int retry = 5; retry >= 1; --retry) {
    EXPECT_EQ(log_->count("klv Unmounting /mnt/mmc0, retry = " + std::to_string(retry) + ", result = -1, error = 16"),
              1)
        << retry;
  }
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_EQ(DD_SD_psStatus(0)->bReadOnly, TRUE);
}

TEST_F(SdCardTest, FindDeviceMissesChangeNothing) {
  const std::string host = root_->host("/sys/class/mmc_host/mmc2");
  const SD_STATUS before = *DD_SD_psStatus(1);
  struct Case {
    const char* what;
    std::string make;  // folder made under the host
  };
  const Case cases[] = {
      {"no card entry", ""},
      {"card entry without block folder", "/mmc2:0007"},
      {"block folder without a device", "/mmc2:0007/block"},
      {"card entry name too long for the record", "/mmc2:0123456789abcdef/block/mmcblk2"},
  };
  for (const Case& c : cases) {
    fs::remove_all(host);
    fs::create_directories(host + c.make);
    EXPECT_EQ(DD_SD_vFindDevice(1), FALSE) << c.what;
    EXPECT_EQ(std::memcmp(&before, DD_SD_psStatus(1), sizeof before), 0) << c.what;
  }
  fs::remove_all(host);
  fs::create_directories(host + "/mmc2:0007/block/mmcblk2");
  EXPECT_EQ(DD_SD_bIsCardPresent(1), TRUE);
  EXPECT_STREQ(DD_SD_psStatus(1)->cFullName, "mmc2:0007");
  fs::remove_all(host);
  fs::create_directories(host);
}

TEST_F(SdCardTest, SlotNeverMountedIsUnmountedWithoutAnErrorLine) {
  // The set-up's DD_SD_vInit unmounted both slots, as every start does.
  EXPECT_EQ(log_->count("klv Unmounting"), 0) << log_->text();
  DD_SD_vUmount(1);
  EXPECT_EQ(log_->count("klv Unmounting"), 0);
  EXPECT_EQ(DD_SD_eReadCardType(1), NO_CARD_PRESENT);
  // The unmount of a mounted card is still logged.
  insert(0);
  ASSERT_EQ(DD_SD_bInitCard(0), TRUE);
  DD_SD_vUmount(0);
  EXPECT_EQ(log_->count("klv Unmounting /mnt/mmc0, retry = 5, result = 0, error = 0"), 1) << log_->text();
  EXPECT_EQ(log_->count("klv Unmounting"), 1);
}

TEST_F(SdCardTest, PlainFileOrDanglingLinkInTheCardsPlaceIsNoCard) {
  const std::string dev = root_->host("/dev/mmcblk1");
  const std::string line = "sim card: cards/sd0 is no folder: not a card";
  int refused = 0;
  for (const char* what : {"plain file", "dangling link"}) {
    if (std::string(what) == "plain file") {
      marker(card(0));
    } else {
      fs::create_directory_symlink(root_->host("/cards/gone"), card(0));
    }
    ++refused;
    ASSERT_TRUE(test_support::eventually([&] { return log_->count(line) == refused; }, 3000)) << what << log_->text();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(dev)) << what;
    EXPECT_EQ(log_->count("sim card: card in slot 0"), 0) << what;
    fs::remove(card(0));
  }
  // A link to a folder is a card.
  fs::create_directories(root_->host("/cards/elsewhere"));
  fs::create_directory_symlink(root_->host("/cards/elsewhere"), card(0));
  EXPECT_TRUE(test_support::eventually([&] { return fs::exists(dev); }, 3000));
  EXPECT_EQ(log_->count(line), 2);
  fs::remove(card(0));
  fs::remove_all(root_->host("/cards/elsewhere"));
  EXPECT_TRUE(test_support::eventually([&] { return !fs::exists(dev); }, 3000));
}

TEST_F(SdCardTest, PlainFileFoundAtStartIsNoCard) {
  sim_card::stop();
  marker(card(1));
  sim_card::start();
  EXPECT_EQ(log_->count("sim card: cards/sd1 is no folder: not a card"), 1) << log_->text();
  EXPECT_FALSE(fs::exists(root_->host("/dev/mmcblk2")));
  // Mounting finds no card either.
  std::ofstream(root_->host("/dev/mmcblk2p1")).put('\0');
  errno = 0;
  EXPECT_EQ(card_port::mount("/dev/mmcblk2p1", "/mnt/mmc1", "msdos", 0, "check=r"), -1);
  EXPECT_EQ(errno, ENXIO);
  fs::remove(root_->host("/dev/mmcblk2p1"));
}

}  // namespace

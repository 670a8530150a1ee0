#include "card_env.h"

#include <cstring>

#include "runtime/l_timer.h"
#include "runtime/path_map.h"

namespace card_test {

namespace {

void real_pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The board's devices of a slot: "/dev/mmcblkN" and its partition.
std::string device(int slot, bool partition) {
  return path_map::map("/dev/mmcblk" + std::to_string(slot + 1) + (partition ? "p1" : ""));
}

}  // namespace

namespace {
U32 g_lastKeyUsage = 0;
}

U32 last_key_usage() { return g_lastKeyUsage; }

std::string traffic() {
  std::string s;
  while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      s += "+" + std::to_string(reinterpret_cast<const MSG_REGISTER_LAYER*>(msg)->layer);
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      s += "-" + std::to_string(reinterpret_cast<const MSG_UNREGISTER_LAYER*>(msg)->layer);
    }
    H_MEMORY_vDumpMail(msg);
  }
  while (MSGHEADER* msg = L_MBOX_Receive(M_KEYB)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      s += "+K" + std::to_string(reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg)->keys);
      g_lastKeyUsage = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg)->usage;
    } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      s += "-K" + std::to_string(reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg)->keys);
    }
    H_MEMORY_vDumpMail(msg);
  }
  return s;
}

void CardTest::SetUp() {
  root_->activate();
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  svc_clock::use_virtual();
  H_DATABASE_vInit();
  const struct {
    MBOX m;
    SEMA s;
  } bindings[] = {{M_MMC, SEMA_MBOX_MMC}, {M_VIEW, SEMA_MBOX_VIEW}, {M_KEYB, SEMA_MBOX_KEYB}};
  for (const auto& b : bindings) L_MBOX_DefineSema(b.m, b.s);
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  {
    std::lock_guard<std::mutex> lock(g_callsMutex);
    g_calls.clear();
  }
  hooks_.fresh();
  CARD_HOOKS& t = hooks_.table;
  t.checkProfile = [](U32 s) { note("profile " + std::to_string(s)); };
  t.updateFlash = [](U32 d) { note("update " + std::to_string(d)); };
  t.closeSonarFiles = [](BOOLEAN b) { note(std::string("close ") + (b ? "1" : "0")); };
  t.invalidateThumbnails = [] { note("thumbnails"); };
  t.updateMoviNAND = [](U32 s) -> BOOLEAN {
    note("movinand " + std::to_string(s));
    return FALSE;
  };
  t.closeLiveMapLog = []() -> BOOLEAN {
    note("livemap");
    return FALSE;
  };
  t.importNavData = [](U32 s) { note("import " + std::to_string(s)); };
  log_ = std::make_unique<test_support::LogCapture>();
  settled_.clear();
  T_MMC_vResetForTests();
  T_MMC_vResetDevicesForTests();
  DD_SD_vInit();
}

void CardTest::TearDown() {
  // Cards out while the board still watches, each change settled: no
  // sleeper of the card driver outlives the test.
  for (int slot = 0; slot < 2; ++slot) EXPECT_TRUE(remove(slot)) << slot;
  T_MMC_vResetForTests();
  T_MMC_vResetDevicesForTests();
  sim_card::stop();
  std::error_code ec;
  for (const char* extra : {"", ".readonly", ".nopart", ".busy", ".space"}) {
    for (int slot = 0; slot < 2; ++slot) fs::remove_all(card(slot) + extra, ec);
  }
  for (const char* point : {"/mnt/mmc0", "/mnt/mmc1", "/mnt/mmc_ext4", "/usr/torvex/download"}) {
    fs::remove_all(host(point), ec);
    fs::remove(host(point), ec);
  }
  traffic();
  while (MSGHEADER* msg = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(msg);
  hooks_.uninstall();
  language_env::set_language(LANGUAGE_ENGLISH);
  log_.reset();
  test_support::end_virtual_clock();
}

bool CardTest::insert(int slot, const std::vector<std::string>& markers) {
  for (const std::string& m : markers) marker(card(slot) + m);
  fs::create_directories(card(slot));
  bool partition = true;
  for (const std::string& m : markers) partition = partition && m != ".nopart";
  // The board shows the card's sysfs entry first and its partition last.
  const std::string dev = device(slot, partition);
  const bool shown = test_support::eventually(
      [&] { return fs::exists(dev) && DD_SD_bIsCardPresent(static_cast<U32>(slot)) != FALSE; }, 5000);
  if (shown) settle_hotplug("KLV DD_SD inserting MMC " + std::to_string(slot + 1));
  return shown;
}

bool CardTest::remove(int slot) {
  if (!fs::exists(card(slot))) return true;
  std::error_code ec;
  fs::remove_all(card(slot), ec);
  // The board withdraws the devices first and the sysfs entry last: the
  // card poll asks the latter.
  const std::string dev = device(slot, false);
  const bool gone = test_support::eventually(
      [&] { return !fs::exists(dev) && DD_SD_bIsCardPresent(static_cast<U32>(slot)) == FALSE; }, 5000);
  if (gone) settle_hotplug("KLV DD_SD removing MMC " + std::to_string(slot + 1));
  return gone;
}

void CardTest::settle_hotplug(const std::string& line) {
  // The hot-plug thread logs each change once, sleeps 2 s on the clock,
  // then signals; it handles the changes one after the other. Only the test
  // moves the clock: every sleep met here is passed, until the change's line
  // has been seen, a sleep passed and its signal given. The captured log
  // may show the line only after the sleep that follows it has begun (or
  // been passed): a sleep passed before the line was seen counts too.
  int& settled = settled_[line];
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool seen = false;
  bool advanced = false;
  while (std::chrono::steady_clock::now() < limit) {
    seen = seen || log_->count(line) > settled;
    U64 deadline = 0;
    const bool sleeper = svc_clock::next_sleep_deadline(&deadline);
    if (seen && advanced && !sleeper && signalled(SEMA_TIMER_MMC)) {
      L_SEMA_SetPending(SEMA_TIMER_MMC);
      settled = log_->count(line);
      return;
    }
    if (sleeper) {
      if (deadline > svc_clock::mono_ns()) svc_clock::advance_ns(deadline - svc_clock::mono_ns());
      advanced = true;
    }
    real_pause_ms(1);
  }
  ADD_FAILURE() << "the card driver did not report \"" << line << "\" and signal within 5 real seconds";
}

U64 CardTest::drive(const std::function<void()>& work) {
  // The work runs in the test's thread (the owner of the task's timers); a
  // driver moves the virtual clock to each sleep deadline meanwhile.
  std::atomic<bool> done{false};
  std::atomic<bool> late{false};
  const U64 start = svc_clock::mono_ms();
  std::thread driver([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done.load()) {
      U64 deadline = 0;
      if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
        svc_clock::advance_ns(deadline - svc_clock::mono_ns());
      } else {
        real_pause_ms(1);
      }
      if (!late.load() && std::chrono::steady_clock::now() > limit) late = true;
    }
  });
  work();
  const U64 finished = svc_clock::mono_ms();
  done = true;
  driver.join();
  EXPECT_FALSE(late.load()) << "card work took more than 30 real seconds";
  return finished - start;
}

void CardTest::start(U32 state) {
  set_u32("CCST", state);
  T_MMC_vStart();
  traffic();
}

void CardTest::post(MSGHEADER* msg, PRIORITY priority) {
  L_SEMA_SetPending(SEMA_MBOX_MMC);
  H_MEMORY_eSendMail(M_MMC, msg, priority);
  L_SEMA_SetPending(SEMA_MBOX_MMC);
  handle(SEMA_MBOX_MMC);
}

}  // namespace card_test

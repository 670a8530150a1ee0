// Shared set-up of the live-mapping task's tests: a root of the test's own,
// the service tables on the virtual clock, the database empty, a receiver
// detected, the task started in the test's thread and driven tick by tick
// (its timers fire as the virtual clock passes them), the view task's mailbox
// read for the prompt layer, and simulated cards whose free space the test
// sets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/t_mmc.h"
#include "livemap/t_mapweaver_live.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "nav/t_nav_small.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/livemap_hook_double.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/t_messagebox.h"
#include "ui/u_view.h"

namespace mwl_task_test {

namespace fs = std::filesystem;

// One registration or removal of the prompt layer, as the view task got it.
struct LayerCall {
  bool registered;
  DRAW_FUNCTION* draw;
};

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    hooks_.install();
    svc_clock::set_wall_seconds(kWall);
    L_MBOX_DefineSema(M_MAPWEAVER_LIVE, SEMA_MBOX_MAPWEAVERLIVE);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_MESSAGEBOX_vResetForTests();
    T_MAPWEAVER_LIVE_vResetForTests();
    T_NAV_vSetGPSDetected(TRUE);
  }
  void TearDown() override {
    // The simulation track back at its start-up position.
    U_DATAFILEMNG_vSetSimulationPosition(34.10404, -84.20632);
    U_DATAFILEMNG_vExit();
    if (U_DATAFILEMNG_bGetSimulationMode() != FALSE) U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vSetCurrentDeviceNum(-1);
    T_NAV_vSetGPSDetected(FALSE);
    for (U32 slot : {0u, 1u}) T_MMC_vSetCardFlags(slot, 0);
    T_MESSAGEBOX_vResetForTests();
    T_MAPWEAVER_LIVE_vResetForTests();
    hooks_.uninstall();
    test_support::end_virtual_clock();
  }

  // The task started in this thread, its first mail served.
  void start() {
    T_MAPWEAVER_LIVE_vStart();
    serve();
  }
  // Serves every semaphore of the task that is signalled.
  static void serve() {
    for (int i = 0; i < 1000 && pending(); ++i) T_MAPWEAVER_LIVE_vServeOneEvent();
  }
  static bool pending() {
    for (SEMA s : {SEMA_MBOX_MAPWEAVERLIVE, SEMA_TIMER_MWL_UPDATE, SEMA_TIMER_MWL_MSG, SEMA_TIMER_MWL_SIM}) {
      if (test_support::signalled(s)) return true;
    }
    return false;
  }
  // Moves the virtual clock by `ms` in steps of 10 ms, serving what fell due
  // after each step once the timer thread delivered it.
  static void run_ms(U64 ms) {
    for (U64 t = 0; t < ms; t += 10) {
      svc_clock::advance_ms(10);
      const U64 now = svc_clock::mono_ns();
      EXPECT_TRUE(test_support::eventually([now] { return TIMER_bSettledAt(now) == TRUE; }, 10000))
          << "the timer thread did not deliver what fell due";
      serve();
    }
  }
  // Update ticks (the first comes 1000 ms after the start, then every 100 ms).
  static void ticks(U32 n) { run_ms(100ULL * n); }
  static void first_tick() { run_ms(1000); }
  // Ticks until the next sample intake has run (at most 30); the ticks taken.
  static U32 run_to_intake() {
    const MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
    for (U32 n = 1; n <= 30; ++n) {
      const U32 before = s.s_u32PosSimCnt;
      ticks(1);
      if (s.s_u32PosSimCnt != before && s.s_u32PosSimCnt % 10 == 0) return n;
    }
    ADD_FAILURE() << "no intake in 30 ticks";
    return 0;
  }

  // ---- Database ----
  static void set_float(const char (&id)[5], float v, U32 timeout = DB_NEVER_EXPIRES) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, timeout);
  }
  static void set_u32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FOURCC(id), v, P_NORMAL); }
  static U32 u32(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
  // The recording switch as the menu writes it, then the task's answer.
  static void record(bool on) {
    set_u32("CMWL", on ? 1 : 0);
    serve();
  }
  // A sounding and position as the sonar and the receiver publish them.
  static void sounding(float depth, float lat, float lon) {
    set_float("IDEP", depth);
    set_float("ILTD", lat);
    set_float("ILND", lon);
  }

  // ---- Prompts ----
  // The prompt layer's registrations and removals since the last call.
  static std::vector<LayerCall> layer_calls() {
    std::vector<LayerCall> out;
    while (MsgHeader* h = L_MBOX_Receive(M_VIEW)) {
      const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* l = reinterpret_cast<MSG_REGISTER_LAYER*>(h);
        if (l->layer == MMC_MAPWEAVER_LIVE_MESSAGE_LAYER) out.push_back({true, l->pDrawFunction});
      } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
        const auto* l = reinterpret_cast<MSG_UNREGISTER_LAYER*>(h);
        if (l->layer == MMC_MAPWEAVER_LIVE_MESSAGE_LAYER) out.push_back({false, nullptr});
      }
      H_MEMORY_vDumpMail(h);
    }
    return out;
  }
  static U32 prompt() { return T_MAPWEAVER_LIVE_state().s_eErrorMessage.load(); }
  // The statement of the first queued box ("" when none).
  static std::string head_box() {
    char text[1024];
    T_MESSAGEBOX_vCopyHeadStatement(text, sizeof text);
    return text;
  }

  // ---- Storage ----
  // A card in the slot, mounted, with `free_kb` kilobytes free.
  void card(U32 slot, U32 free_kb) const {
    const std::string folder = root_.host("/cards/sd" + std::to_string(slot));
    fs::create_directories(folder);
    std::ofstream(folder + ".space") << "1024 1000000 " << free_kb << "\n";
    const std::string mount = root_.host("/mnt/mmc" + std::to_string(slot));
    std::error_code ec;
    fs::remove_all(mount, ec);
    fs::create_directories(fs::path(mount).parent_path());
    fs::create_directory_symlink(folder, mount);
    T_MMC_vSetCardFlags(slot, MMC_FLAG_CARD_PRESENT | MMC_FLAG_WRITE_ENABLED);
  }
  std::string host(const std::string& unit) const { return root_.host(unit); }
  std::string internal() const { return host("/usr/torvex/mwdata"); }
  // The .mwu files of a folder, sorted.
  static std::vector<std::string> logs(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mwu") out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The internal store holding `seconds` of saved data by its own count.
  static void saved_seconds(S32 seconds) {
    DataFileMng.s32AddDataSize = (seconds - 1 - DataFileMng.s32ActiveLogIndex) * 20;
    ASSERT_EQ(U_DATAFILEMNG_s32GetSavedDataInSec(), seconds);
  }

  static constexpr S64 kWall = 1767225600;  // 2026-01-01 00:00 UTC
  test_support::TempRoot root_;
  test_support::LivemapHookDouble hooks_;
  test_support::LogCapture log_;
};

}  // namespace mwl_task_test

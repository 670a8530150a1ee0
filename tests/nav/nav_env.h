// Shared set-up of the navigation task's tests: the service tables on the
// virtual clock, a root of their own with the navigation folders, an empty
// store, the mailboxes the task posts to (view, keyboard, menu, alarm,
// card) bound and published, a double of the navigation hooks that records
// its calls, and a driver that moves the virtual clock to each sleep while
// the test's thread does the task's work.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vendorkit/vendor_kit.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_twr.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/database_env.h"
#include "support/hook_double.h"
#include "support/language_env.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "runtime/u_wstring.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

namespace nav_test {

using NavHookDouble = test_support::HookDouble<NAV_HOOKS, NAV_defaultHooks, NAV_vSetHooks>;

// What the hooks were asked, in order.
inline std::mutex g_callsMutex;
inline std::vector<std::string> g_calls;  // guarded by g_callsMutex
inline void note(const std::string& call) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_calls.push_back(call);
}
inline int count_calls(const std::string& call) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  int n = 0;
  for (const std::string& c : g_calls) n += c == call ? 1 : 0;
  return n;
}
inline std::vector<std::string> calls() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return g_calls;
}

using test_support::took_signal;

inline void set_u32(const char (&item)[5], U32 value, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(item), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
inline void set_s32(const char (&item)[5], S32 value) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void set_bool(const char (&item)[5], BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline U32 get_u32(const char (&item)[5], U32 absent = 0xDEADu) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
inline S32 get_s32(const char (&item)[5], S32 absent = -12345) {
  S32 v = absent;
  H_DATABASE_bFetchS32(FOURCC(item), &v, nullptr, nullptr);
  return v;
}

inline void set_float(const char (&item)[5], float value, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(item), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
inline float get_float(const char (&item)[5], float absent = -12345.0f) {
  float v = absent;
  H_DATABASE_bFetchFloat(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
inline bool has(const char (&item)[5]) {
  DB_DATA_TYPE v{};
  return H_DATABASE_bFetch(FOURCC(item), &v, nullptr, nullptr) != FALSE;
}

// Free blocks of message memory, all partitions.
inline S32 free_blocks() {
  // Message memory is laid out at its first use.
  H_MEMORY_vFree(H_MEMORY_pvMalloc(16));
  S32 n = 0;
  for (S32 map = 1; map <= nmaps + dnmaps; ++map) n += std::max<S32>(0, L_MEM_GetAvailable(static_cast<MAP>(map)));
  return n;
}

// The messages of a mailbox since the last look, released.
struct Posted {
  CMD_ID cmd;
  PRIORITY priority;
};
// A message to the alarm task: set (60) or clear (62), its alarm, and for a
// set its text, tones and cancel callback.
struct Alarm {
  CMD_ID cmd;
  PRIORITY mailboxPriority;
  ALARM_PRIORITY priority;
  std::string text;  // narrow text, or the wide bytes
  TONE_SEQUENCE initial;
  const TONE_BURST* initialTone;
  const TONE_BURST* reminderTone;
  ALARM_CALLBACK cancel;
  const char* pointer;
};

class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    language_env::set_language(LANGUAGE_ENGLISH);
    const struct {
      MBOX m;
      SEMA s;
      const char* id;
    } bindings[] = {{M_NAV, SEMA_MBOX_NAV, nullptr},     {M_VIEW, SEMA_MBOX_VIEW, "TVUE"},
                    {M_KEYB, SEMA_MBOX_KEYB, "TKBD"},    {M_MENU, SEMA_MBOX_MENU, "TMNU"},
                    {M_ALARM, SEMA_MBOX_ALARM, "TALR"},  {M_MMC, SEMA_MBOX_MMC, "TMMC"}};
    for (const auto& b : bindings) {
      L_MBOX_DefineSema(b.m, b.s);
      if (b.id != nullptr) {
        H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(b.id[0], b.id[1], b.id[2], b.id[3]), b.m, P_NORMAL, D_MAILBOX,
                                        nullptr, DB_NEVER_EXPIRES);
      }
    }
    set_u32("CCST", STATE_NORMAL_RUN);
    T_NAV_NVRAM_vInit();
    std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    {
      std::lock_guard<std::mutex> lock(g_callsMutex);
      g_calls.clear();
    }
    hooks_.fresh();
    NAV_HOOKS& t = hooks_.table;
    t.setDefaultSettings = [](BOOLEAN f) { note(f ? "defaults factory" : "defaults"); };
    t.initSimulation = [] { note("simulation"); };
    t.restartSimulatorPattern = [] { note("square"); };
    t.clSetUnitType = [](U32 u) { note("unit " + std::to_string(u)); };
    t.checkWaypointInVisibleGroup = [] { note("visibility"); };
    t.editResetState = [] { note("edit reset"); };
    t.groupShutdown = [] { note("group shutdown"); };
    t.handleKeys = [](const MSG_KEY_CHANGE* m) { note("key " + std::to_string(m->key)); };
    t.cursorStop = [] { note("cursor stop"); };
    log_ = std::make_unique<test_support::LogCapture>();
    vendor_kit::reset();
    T_NAV_vResetForTests();
    T_MESSAGEBOX_vResetForTests();
    for (SEMA s : {SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE}) L_SEMA_SetPending(s);
  }
  void TearDown() override {
    T_NAV_vResetForTests();
    T_MESSAGEBOX_vResetForTests();
    vendor_kit::reset();
    hooks_.uninstall();
    language_env::set_language(LANGUAGE_ENGLISH);
    log_.reset();
    std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }


 public:
  // The messages posted to `mbox` since the last look, released.
  static std::vector<Posted> drain(MBOX mbox) {
    std::vector<Posted> out;
    while (MSGHEADER* msg = L_MBOX_Receive(mbox)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      out.push_back(Posted{g->Cmd, msg->MsgPriority});
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  // The messages to the alarm task since the last look, released.
  static std::vector<Alarm> alarms() {
    std::vector<Alarm> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_ALARM)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      Alarm a{g->Cmd, msg->MsgPriority, NO_ALARM, {}, TONE_USE_CUSTOM, nullptr, nullptr, nullptr, nullptr};
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* m = reinterpret_cast<const ALARM_SET_MESSAGE*>(msg);
        a.priority = m->Priority;
        a.pointer = m->pMessageString;
        if (m->pMessageString != nullptr) {
          const char* t = m->pMessageString;
          size_t n = 0;
          if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
            while (t[n] != 0 || t[n + 1] != 0) n += 2;
          } else {
            n = std::strlen(t);
          }
          a.text.assign(t, n);
        }
        a.initial = m->InitialToneID;
        a.initialTone = m->pInitialCustomTone;
        a.reminderTone = m->pReminderCustomTone;
        a.cancel = m->pFunctionAlarmCancel;
      } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
        a.priority = reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(msg)->Priority;
      }
      out.push_back(a);
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  // "set 7", "clear 13", ... of the alarm messages since the last look.
  static std::string alarm_trace() {
    std::string s;
    for (const Alarm& a : alarms()) {
      if (!s.empty()) s += ", ";
      s += (a.cmd == CMD_ID_SET_ALARM ? "set " : "clear ") + std::to_string(a.priority);
    }
    return s;
  }
  // Layer traffic to the view task: "+319" registered, "-319" removed.
  static std::string layers() {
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
    return s;
  }
  // Menu lines registered since the last look: their priorities.
  static std::vector<MSG_ADD_MENU_ITEM> menus() {
    std::vector<MSG_ADD_MENU_ITEM> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) out.push_back(*reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg));
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  static void clear_all() {
    for (MBOX m : {M_NAV, M_VIEW, M_KEYB, M_MENU, M_ALARM, M_MMC}) drain(m);
  }

 protected:
  // Runs `work` while a driver moves the virtual clock to each sleep; the
  // virtual milliseconds it took.
  static U64 drive(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    const U64 start = svc_clock::mono_ms();
    std::thread driver([&] {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!done.load() && std::chrono::steady_clock::now() < limit) {
        U64 deadline = 0;
        if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
          svc_clock::advance_ns(deadline - svc_clock::mono_ns());
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    work();
    const U64 finished = svc_clock::mono_ms();
    done = true;
    driver.join();
    return finished - start;
  }

  // The task started, the start's messages taken.
  void start() {
    T_NAV_vInit();
    clear_all();
  }

  test_support::TempRoot root_;
  NavHookDouble hooks_;
  std::unique_ptr<test_support::LogCapture> log_;
};

}  // namespace nav_test

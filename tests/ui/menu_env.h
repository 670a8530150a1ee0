// Shared set-up of the menu tests: the service tables and the database on
// the virtual clock, the menu task's state empty, "TMNU" published (or not),
// phrase tables made on the fly, and a pump that hands the messages posted
// to the menu task's mailbox to its registration handlers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/database_env.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"

namespace menu_test {

// A phrase table with one English text in every language; its address is a
// title. Kept in a deque so that addresses stay put.
class Phrases {
 public:
  MENU_TITLE make(const std::string& english) {
    texts_.push_back(english);
    tables_.emplace_back();
    for (const char*& t : tables_.back()) t = texts_.back().c_str();
    return reinterpret_cast<MENU_TITLE>(tables_.back().data());
  }

 private:
  std::deque<std::string> texts_;
  std::deque<std::array<const char*, LANGUAGE_COUNT>> tables_;
};

inline void publish_menu_mailbox() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

inline void set_user_level(U32 level) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CUSR"), level, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Hands every message queued for the menu task to its handlers, as the
// task's loop does, and releases it. Returns how many there were.
inline int pump() {
  int n = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    T_MENU_bHandleRegistration(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
    ++n;
  }
  return n;
}

// The titles of a container list, in order.
inline std::vector<MENU_TITLE> titles(const MENU_ITEM* head) {
  std::vector<MENU_TITLE> out;
  for (const MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) out.push_back(p->pMenuTitle);
  return out;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_DATABASE_vInit();
    // The defaults in force; a test changes entries of peers_.table and
    // hooks_.table, which are installed.
    peers_.uninstall();
    peers_.install();
    hooks_.uninstall();
    hooks_.install();
    T_MENU_vResetState();
    set_user_level(M_BASIC);
  }
  void TearDown() override {
    pump();
    T_MENU_vResetState();
    H_DATABASE_vInit();
    peers_.uninstall();
    hooks_.uninstall();
    svc_clock::use_real();
  }
  Phrases phrases_;
  // The menu task's peers (not hooks, doubled the same way) and the ui
  // area's hooks.
  test_support::HookDouble<MENU_PEERS, T_MENU_defaultPeers, T_MENU_vSetPeers> peers_;
  test_support::UiHookDouble hooks_;
};

}  // namespace menu_test

// The fishing-spot task without its thread: the tests start it
// (T_CATCH_SIGNAL_vStart), hand it messages, open its menu the way the
// navigation task does, and read what it posted to the view and keyboard
// tasks' mailboxes, which nobody serves here. The lakes are packages of the
// generator on card 0 under a temporary root, listed in the fishing-data
// lake list directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal.h"
#include "fishspot/t_catch_signal_menu.h"
#include "fishspot/u_cfs.h"
#include "fishspot_env.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/fishspot_lake.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/t_messagebox.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace catch_signal_env {

inline U32 get(const char (&id)[5], U32 absent = 0xDEAD) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
inline U32 get_id(const char* id, U32 absent = 0xDEAD) {
  U32 v = absent;
  H_DATABASE_bFetchU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v, nullptr, nullptr);
  return v;
}
inline void set(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FOURCC(id), value, 2); }

// One lake of the card: folder, display name, depth of its first cell (the
// others 12 ft) and its species ("fish.xml"), as JSON.
struct Lake {
  std::string folder;
  std::string name;
  int deepest = 0;
  std::string species = "[]";
};

inline std::string lake_json(const Lake& l) {
  std::ostringstream j;
  j << R"({"name": ")" << l.folder << R"(", "display": ")" << l.name
    << R"(", "rows": 4, "cols": 5, "cell_size": 30, "xll": 376015, "yll": 5210015, "zone": 15, "cells": [)";
  for (int i = 0; i < 6; ++i)
    j << (i ? ", " : "") << R"({"pos": )" << i << R"(, "depth": )" << (i == 0 && l.deepest ? l.deepest : 12) << "}";
  j << R"(], "species": )" << l.species << "}";
  return j.str();
}

// A species with one season of the given times of day, each with one depth
// range 0 to 100 ft.
inline std::string species(const std::string& name, const std::string& season, const std::vector<std::string>& times) {
  std::string t;
  for (const std::string& d : times) {
    t += std::string(t.empty() ? "" : ", ") + R"({"name": ")" + d +
         R"(", "conditions": [{"name": "none", "strs": [{"text": "0,100,0,15,0,15,0,15,99,0,0,15"}]}]})";
  }
  return R"({"name": ")" + name + R"(", "seasons": [{"name": ")" + season + R"(", "times": [)" + t + "]}]}";
}

struct Layer {  // a layer registered (true) or removed (false)
  LAYER_ID layer;
  bool registered;
  DRAW_FUNCTION* draw;
  bool operator==(const Layer&) const = default;
};
struct Claim {  // keys registered
  U32 keys;
  bool repeat;
  bool operator==(const Claim&) const = default;
};

class CatchSignalTest : public ::testing::Test {
 public:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::Virtual);
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    L_MBOX_DefineSema(M_CATCH_SIGNAL, SEMA_MBOX_CATCHSIGNAL);
    language_env::set_language(0);
    T_MESSAGEBOX_vResetForTests();
    for (const auto& [id, mbox] : {std::pair{"TVUE", M_VIEW}, {"TKBD", M_KEYB}}) {
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), mbox, P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES);
    }
    T_CATCH_SIGNAL_vResetState();
  }
  void TearDown() override {
    T_CATCH_SIGNAL_vResetState();
    fishspot_test::reset_engine(*CFishSearch::instance());
    s_CFSLakeList.bIsLoaded = FALSE;
    s_CFSLakeList.u32NumRecords = 0;
    if (s_CFSLakeList.pRecord != nullptr) H_MEMORY_vFree(s_CFSLakeList.pRecord);
    s_CFSLakeList.pRecord = nullptr;
    pump_out();
    T_MESSAGEBOX_vResetForTests();
    test_support::end_virtual_clock();
  }

  // The lakes on card 0 and in the lake list, in this order; a lake whose
  // folder is "" is listed but has no package.
  void lakes(const std::vector<Lake>& list) {
    for (const Lake& l : list) {
      if (l.folder.empty()) continue;
      ASSERT_TRUE(fishspot_test::generate("package", lake_json(l), root_.host("/mnt/mmc0/lakes")));
    }
    auto* records =
        static_cast<CGLakeListItem*>(H_MEMORY_pvMalloc(static_cast<U32>(sizeof(CGLakeListItem) * list.size())));
    for (size_t i = 0; i < list.size(); ++i) {
      CGLakeListItem& r = records[i];
      std::memset(&r, 0, sizeof r);
      std::snprintf(r.cLakeName, sizeof r.cLakeName, "%s", list[i].name.c_str());
      std::snprintf(r.cPath, sizeof r.cPath, "/mnt/mmc0/lakes");
      std::snprintf(r.cLakeDir, sizeof r.cLakeDir, "%s", list[i].folder.empty() ? "Gone" : list[i].folder.c_str());
    }
    s_CFSLakeList.pRecord = records;
    s_CFSLakeList.u32NumRecords = static_cast<U32>(list.size());
    s_CFSLakeList.bIsLoaded = TRUE;
  }

  // The task's start-up and the notices it caused.
  void start() {
    T_CATCH_SIGNAL_vStart();
    pump();
    pump_out();
  }
  // Serves the task's mailbox until it is empty.
  void pump() {
    while (MsgHeader* m = L_MBOX_Receive(M_CATCH_SIGNAL)) {
      T_CATCH_SIGNAL_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
    }
  }
  // Opens the menu for lake `index`, as the navigation task does.
  void open(U32 index) {
    T_CATCH_SIGNAL_vSetupCatchSignalMenu(index);
    pump();
    pump_out();
  }
  void key(U32 bit, U32 count = 1) {
    auto* k = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    k->key = bit;
    k->state = KEY_DOWN;
    k->count = count;
    k->cursor = CURSOR_UP;
    T_CATCH_SIGNAL_vHandleMessage(&k->header);
    pump();
    pump_out();
  }
  // Reads the view and keyboard tasks' mailboxes into the records below.
  void pump_out() {
    for (MBOX mbox : {M_VIEW, M_KEYB}) {
      while (MsgHeader* h = L_MBOX_Receive(mbox)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        switch (g->Cmd) {
          case CMD_ID_REGISTER_LAYER: {
            const auto* l = reinterpret_cast<MSG_REGISTER_LAYER*>(h);
            layers.push_back({l->layer, true, l->pDrawFunction});
            break;
          }
          case CMD_ID_UNREGISTER_LAYER:
            layers.push_back({reinterpret_cast<MSG_UNREGISTER_LAYER*>(h)->layer, false, nullptr});
            break;
          case CMD_ID_REGISTER_FOR_KEYS: {
            const auto* k = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h);
            claims.push_back({k->keys, k->repeat != FALSE});
            break;
          }
          case CMD_ID_UNREGISTER_FOR_KEYS:
            releases.push_back(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h)->keys);
            break;
          default:
            break;
        }
        H_MEMORY_vDumpMail(h);
      }
    }
  }
  void clear() {
    pump_out();
    layers.clear();
    claims.clear();
    releases.clear();
  }
  // The English choice texts of a selector.
  static std::vector<std::string> choices(const CFS_menu_item* p) {
    std::vector<std::string> out;
    for (S16 i = 0; p != nullptr && i < p->s16NumChoices; ++i) out.emplace_back((*p->pChoices[i])[0]);
    return out;
  }
  static CFS_menu_item* species_item(CFS_PHRASE title) {
    return T_CATCH_SIGNAL_pFindItem(title, nullptr, CFS_TabIndex(CFS_TabTag::SPECIES));
  }

  test_support::TempRoot root_;
  std::vector<Layer> layers;
  std::vector<Claim> claims;
  std::vector<U32> releases;
};

}  // namespace catch_signal_env

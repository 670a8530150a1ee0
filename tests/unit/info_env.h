// Shared set-up of the readout tests: the service tables on the virtual
// clock, an empty database, the conversion tables, the colour table, the
// text engine and a language; the menu task's mailbox published so that the
// info task's registrations can be read back from it. Everything is put back
// on teardown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "ui/u_menu_msg.h"
#include "unit/t_info.h"
#include "unit/unit_hooks.h"

namespace info_test {

// One registration the info task posted to the menu task.
struct MenuRec {
  U32 cmd = 0;
  MENU_TITLE title = nullptr;
  MENU_TITLE tab = nullptr;
  MENU_TITLE subMenu = nullptr;
  MENU_USER_LEVEL level = M_BASIC;
  MENU_CONTROL control = M_SLIDER;
  MENU_PRIORITY priority = NO_PRIORITY;
  FOURCHARID item = 0;
  U32 count = 0;
  const MENU_TITLE* texts = nullptr;
  const U32* values = nullptr;
};

inline std::vector<MenuRec> drain_menus() {
  std::vector<MenuRec> out;
  while (MSGHEADER* m = L_MBOX_Receive(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
    MenuRec r;
    r.cmd = g->Cmd;
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* a = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(m);
      r.title = a->descriptor.pMenuName;
      r.tab = a->pTabName;
      r.subMenu = a->pSubMenuName;
      r.level = a->descriptor.menuUserLevel;
      r.control = a->descriptor.control;
      r.priority = a->descriptor.menuPriority;
      if (r.control == M_SELECTION_BOX) {
        r.item = a->descriptor.parameters.selector.FourCharId;
        r.count = a->descriptor.parameters.selector.numberSelections;
        r.texts = a->descriptor.parameters.selector.pSelectionList;
        r.values = a->descriptor.parameters.selector.pSelectionValueArray;
      }
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* a = reinterpret_cast<const MSG_REMOVE_MENU*>(m);
      r.title = a->pMenuName;
      r.tab = a->pTabName;
      r.subMenu = a->pSubMenuName;
    }
    out.push_back(r);
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

inline void drain(MBOX mbox) {
  while (MSGHEADER* m = L_MBOX_Receive(mbox)) H_MEMORY_vDumpMail(m);
}

inline FOURCHARID id(const std::string& s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

// A narrow text as the current language writes it (widened in the Unicode
// languages), for comparing with what the readouts produce.
inline std::string lang_text(const std::string& ascii) {
  if (!U_WSTRING_bIsUnicodeLanguage()) return ascii;
  std::string out;
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

// A text of the current language's form as a std::string (wide: to its zero
// unit).
inline std::string as_string(const char* text) {
  if (text == nullptr) return "(null)";
  if (!U_WSTRING_bIsUnicodeLanguage()) return text;
  return std::string(text, U_WSTRING_u32w_strlen(text, TRUE));
}

class InfoTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    COLOR_vResetForTests();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);  // an international model: every face
    set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    T_INFO_vResetForTests();
  }
  void TearDown() override {
    drain(M_INFO);
    drain(M_MENU);
    T_INFO_vResetForTests();
    UNIT_vSetHooks(nullptr);
    COLOR_vResetForTests();
    set_language(LANGUAGE_ENGLISH);
    SvcFixture::TearDown();
  }
  static void set_language(U32 lang) { language_env::set_language(lang); }
  static void publish_menu_task() {
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
  static void put_u32(const char* name, U32 v, DATA_TYPE type = D_UNKNOWN, const char* const* text = nullptr) {
    H_DATABASE_bUpdateEverythingU32(id(name), v, P_NORMAL, type, text, DB_NEVER_EXPIRES);
  }
  static void put_s32(const char* name, S32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingS32(id(name), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
  }
  static void put_float(const char* name, float v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingFloat(id(name), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
  }
  static void send(CMD_ID cmd) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(M_INFO, &msg->msghdr, NORMAL_PRIORITY);
    T_INFO_vHandle(SEMA_MBOX_INFO);
  }
};

}  // namespace info_test

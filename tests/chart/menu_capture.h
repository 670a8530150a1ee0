// What the chart's layer and source code posts to the menu task: the menu
// task's mailbox published in "TMNU" and the messages taken out of it in the
// order they were posted.
#pragma once

#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "ui/u_menu_msg.h"

namespace chart_test {

// One message to the menu task, in the fields the chart code fills.
struct MenuMessage {
  U32 cmd;
  MENU_TITLE title;      // the line (registrations and removals)
  MENU_TITLE tab;        // its tab, or null
  MENU_TITLE subMenu;    // its sub-menu, or null
  MENU_CONTROL control;  // registrations
  S32 priority;
  FOURCHARID fcid;  // selectors
  U32 choices;
  const MENU_TITLE* texts;
  const U32* values;
};

inline void publish_menu_mailbox() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

// Takes every message out of the menu task's mailbox.
inline std::vector<MenuMessage> take_menu_messages() {
  std::vector<MenuMessage> out;
  while (MSGHEADER* header = L_MBOX_Receive(M_MENU)) {
    const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(header);
    MenuMessage m{};
    m.cmd = generic->Cmd;
    if (m.cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* msg = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(header);
      m.title = msg->descriptor.pMenuName;
      m.tab = msg->pTabName;
      m.subMenu = msg->pSubMenuName;
      m.control = msg->descriptor.control;
      m.priority = msg->descriptor.menuPriority;
      if (m.control == M_SELECTION_BOX) {
        m.fcid = msg->descriptor.parameters.selector.FourCharId;
        m.choices = msg->descriptor.parameters.selector.numberSelections;
        m.texts = msg->descriptor.parameters.selector.pSelectionList;
        m.values = msg->descriptor.parameters.selector.pSelectionValueArray;
      }
    } else if (m.cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* msg = reinterpret_cast<const MSG_REMOVE_MENU*>(header);
      m.title = msg->pMenuName;
      m.tab = msg->pTabName;
      m.subMenu = msg->pSubMenuName;
    }
    out.push_back(m);
    H_MEMORY_vDumpMail(header);
  }
  return out;
}

}  // namespace chart_test

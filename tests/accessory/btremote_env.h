// The wireless remote's task without its thread: the tests hand it messages
// (T_BTREMOTE_vHandleMessage), run its timers on the virtual clock
// (T_BTREMOTE_vHandleTimer) and read what it posted from the mailboxes of the
// NMEA, view, view-key, menu, navigation and keyboard tasks, which nobody
// serves here.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessory/accessory_hooks.h"
#include "accessory/t_btremote.h"
#include "accessory/t_btremote_state.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "ui/t_keyboard.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

namespace btr_env {

// Recorded by drain() for each CMD_ID_BLUETOOTH_REMOTE_TX message. The defaulted comparison lets a
// test compare the whole commands vector, so a wrong priority or a surplus command fails as well.
struct Command {  // a 147 message to the NMEA task
  U32 type;
  U8 value;
  PRIORITY priority = 3;
  bool operator==(const Command&) const = default;
};
// mbox keeps the mailbox the event was found in, since the same key may be posted to several
// tasks.
struct Key {  // a key event posted to a task
  MBOX mbox;
  U32 key;
  KEY_STATE state;
  U32 count;
  U32 cursor;
  bool operator==(const Key&) const = default;
};
// parent is the submenu's name when the message has one, else the tab's name. context has a
// meaning only when control is M_CHECK_BOX; other lines store 0.
struct MenuLine {  // a line registered with the menu task
  MENU_TITLE title;
  MENU_TITLE parent;
  S32 priority;
  MENU_CONTROL control;
  U32 context;
};
// draw is nullptr in the record of a removal.
struct Layer {  // a layer registered (true) or removed (false)
  LAYER_ID layer;
  bool registered;
  DRAW_FUNCTION* draw;
};

// The reference to char[5] accepts only an array of four characters and the terminator, so an
// identifier of another length does not compile.
inline void set(const char (&id)[5], U32 value, U32 priority = P_NORMAL) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The result of the fetch is not looked at: v keeps the absent marker unless the fetch writes it.
// A test can therefore tell a stored 0 from an entry that does not exist.
inline U32 get(const char (&id)[5], U32 absent = 0xDEAD) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
using test_support::signalled;

class RemoteTest : public ::testing::Test {
 public:
  // The service tables and the virtual clock come first, because the database, the mailbox and the
  // task state are set up on top of them. One link test also calls this by hand to start afresh
  // for each of its cases.
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::Virtual);
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_BT_REMOTE, SEMA_MBOX_BTREMOTE);
    language_env::set_language(0);
    ACCESSORY_vSetHooks(nullptr);
    // The menu, view and keyboard tasks do not run here, so their mailbox numbers are entered by
    // hand. In the pair the literal has decayed to a pointer, hence the identifier is packed
    // character by character.
    for (const auto& [id, mbox] : {std::pair{"TMNU", M_MENU}, {"TVUE", M_VIEW}, {"TKBD", M_KEYB}}) {
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), mbox, P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES);
    }
    // The task's state is reached without an instance and outlives a test; without this reset, a
    // mode or timer pointer of the previous test would still be seen.
    btremote::reset_state();
  }
  void TearDown() override {
    // The timers are cancelled while the virtual clock is still in force, so that none is left
    // running for the next test.
    for (SEMA s : {SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB, SEMA_TIMER_BT_CONF, SEMA_TIMER_BT_BUTTON}) {
      T_BTREMOTE_vCancelTimer(s);
    }
    T_BTREMOTE_vClearVisualConfirmation();
    // Drained after the last call into the task, so anything that call posted is released here
    // too.
    drain();
    ACCESSORY_vSetHooks(nullptr);
    language_env::set_language(0);
    test_support::end_virtual_clock();
  }

  // The task's start-up and the notices it caused.
  void start(bool ice = false) {
    set("SICE", ice ? 1 : 0);
    // SICE is stored before this call so that start-up can see it. The records are filled but not
    // cleared afterwards: a test that wants only later messages calls clear() itself.
    T_BTREMOTE_vStart();
    pump();
    drain();
  }
  // Serves the task's mailbox (change notices) until it is empty.
  void pump() {
    while (MsgHeader* m = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
  }

  // Returns a new message with the receive command and the given type set. The helpers hand it to
  // the task's handler and do not free it afterwards.
  template <class T>
  static T* rx(REMOTE_MSG_TYPE type) {
    auto* m = H_MEMORY_pNewMessage<T>(CMD_ID_BLUETOOTH_REMOTE_RX);
    m->eMsgtype = type;
    return m;
  }
  // The message goes straight to the handler, not through the mailbox. pump() then serves the
  // change notices it caused, so the test sees the settled state.
  void generic(REMOTE_MSG_TYPE type, U8 value) {
    auto* m = rx<MSG_BLUETOOTH_REMOTE_GENERIC>(type);
    m->u8Value = value;
    T_BTREMOTE_vHandleMessage(&m->header);
    pump();
  }
  void hello() { generic(BLUETOOTH_TYPE_HELLO, 0); }
  void heartbeat(U8 percent) { generic(BLUETOOTH_TYPE_HB, percent); }
  void ack(U8 sum) { generic(BLUETOOTH_TYPE_ACK, sum); }
  void checksum(U8 sum) { generic(BLUETOOTH_TYPE_CHECKSUM, sum); }
  // Copies at most the size of au8Status and writes no terminator: "05" sets two bytes, "5" only
  // one, and the bytes after them stay as the allocation left them.
  void mode(const char* text) {
    auto* m = rx<MSG_BLUETOOTH_REMOTE_STATUS>(BLUETOOTH_TYPE_STATUS);
    m->eStatusType = REMOTE_STATUS_TYPE_OP_MODE;
    for (size_t i = 0; i < sizeof m->au8Status && text[i] != '\0'; ++i) m->au8Status[i] = static_cast<U8>(text[i]);
    T_BTREMOTE_vHandleMessage(&m->header);
    pump();
  }
  // A button event stamped with the virtual clock (or the given stamp).
  void button(U32 key, REMOTE_KEY_STATE st) { button_at(key, st, static_cast<U32>(svc_clock::mono_ms())); }
  // The key is a plain number cast to the enum, so a test can also send a code that has no name.
  // An explicit stamp lets an event look older than the virtual clock.
  void button_at(U32 key, REMOTE_KEY_STATE st, U32 stamp) {
    auto* m = rx<MSG_BLUETOOTH_REMOTE_BUTTON>(BLUETOOTH_TYPE_BUTTON);
    m->eRemoteKey = static_cast<REMOTE_KEY>(key);
    m->eRemoteKeyState = st;
    m->u32Timestamp = stamp;
    T_BTREMOTE_vHandleMessage(&m->header);
    pump();
  }
  // Hands the task a change notice without touching the database, so a later get() of the same
  // identifier does not show this value.
  void notice(const char (&id)[5], U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    // The block comes from a plain allocation, so the fields not set below would otherwise hold
    // leftovers.
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FOURCC(id);
    m->dbValue.u32Val = value;
    m->bValid = TRUE;
    T_BTREMOTE_vHandleMessage(&m->Header);
    pump();
  }
  void front_key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* k = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    k->key = key;
    k->state = KEY_DOWN;
    k->count = 1;
    k->cursor = cursor;
    T_BTREMOTE_vHandleMessage(&k->header);
    pump();
  }

  // Moves the virtual clock and serves every timer that fired.
  void advance(U64 ms) {
    svc_clock::advance_ms(ms);
    // Every expiry due by now signalled before the look below: the timer
    // thread may run late on a loaded machine.
    const U64 now = svc_clock::mono_ns();
    EXPECT_TRUE(test_support::eventually([now] { return TIMER_bSettledAt(now) == TRUE; }, 10000))
        << "the timer thread did not deliver what fell due";
    // Each semaphore is served at most once per call, in this fixed order. An advance of 45000 ms
    // across the 15 s heartbeat check thus runs that check once, at the end time, and not three
    // times.
    for (SEMA s : {SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB, SEMA_TIMER_BT_CONF}) {
      if (signalled(s)) {
        // Takes the signal without blocking; left in place, it would make the next advance() serve
        // the same expiry again.
        L_SEMA_WaitTicks(s, 0);
        T_BTREMOTE_vHandleTimer(s);
        pump();
      }
    }
  }

  // Reads every mailbox the task posts to into the records below.
  void drain() {
    while (MsgHeader* h = L_MBOX_Receive(M_NMEA)) {
      auto* m = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h);
      // Other commands to the NMEA task are freed without a record.
      if (m->header.Cmd == CMD_ID_BLUETOOTH_REMOTE_TX) commands.push_back({m->eMsgtype, m->u8Value, h->MsgPriority});
      H_MEMORY_vDumpMail(h);
    }
    // The mailboxes are emptied one after the other, so the records do not show the order of
    // posting between different tasks.
    for (MBOX mbox : {M_VIEWKEY, M_MENU, M_NAV, M_KEYB, M_VIEW}) {
      while (MsgHeader* h = L_MBOX_Receive(mbox)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        switch (g->Cmd) {
          case CMD_ID_KEY_CHANGE: {
            const auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(h);
            keys.push_back({mbox, k->key, k->state, k->count, static_cast<U32>(k->cursor)});
            break;
          }
          case CMD_ID_REGISTER_MENU_ITEM: {
            const auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
            lines.push_back({m->descriptor.pMenuName, m->pSubMenuName != nullptr ? m->pSubMenuName : m->pTabName,
                             m->descriptor.menuPriority, m->descriptor.control,
                             m->descriptor.control == M_CHECK_BOX ? m->descriptor.parameters.checkList.context : 0});
            break;
          }
          case CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU:
            activated.push_back(reinterpret_cast<MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(h)->pSingleCenteredMenuName);
            break;
          case CMD_ID_REGISTER_LAYER: {
            const auto* l = reinterpret_cast<MSG_REGISTER_LAYER*>(h);
            layers.push_back({l->layer, true, l->pDrawFunction});
            break;
          }
          case CMD_ID_UNREGISTER_LAYER:
            // Removals go into the same vector as registrations, so their relative order within a
            // mailbox stays visible.
            layers.push_back({reinterpret_cast<MSG_UNREGISTER_LAYER*>(h)->layer, false, nullptr});
            break;
          case CMD_ID_REGISTER_FOR_KEYS: claims.push_back(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h)->keys); break;
          case CMD_ID_UNREGISTER_FOR_KEYS: releases.push_back(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h)->keys); break;
          case CMD_ID_INITIATE_SHUTDOWN:
            power_offs.push_back(reinterpret_cast<MSG_INITIATE_SHUTDOWN*>(h)->bPowerOff != FALSE);
            break;
          default: other.push_back(g->Cmd); break;
        }
        H_MEMORY_vDumpMail(h);
      }
    }
  }
  // Drains first: messages still waiting would otherwise turn up in the records after the
  // clearing.
  void clear() {
    drain();
    commands.clear();
    keys.clear();
    lines.clear();
    activated.clear();
    layers.clear();
    claims.clear();
    releases.clear();
    power_offs.clear();
    other.clear();
  }
  // The check-box rows registered since the last clear(), in order.
  std::vector<U32> boxes() {
    drain();
    std::vector<U32> rows;
    for (const MenuLine& l : lines) {
      if (l.control == M_CHECK_BOX) rows.push_back(l.context);
    }
    return rows;
  }
  // Searches everything recorded since the last clear(), including messages still waiting in the
  // mailboxes.
  bool has_line(MENU_TITLE title, MENU_TITLE parent) {
    drain();
    for (const MenuLine& l : lines) {
      if (l.title == title && l.parent == parent) return true;
    }
    return false;
  }

  // These records grow with every drain() until clear() empties them.
  std::vector<Command> commands;
  std::vector<Key> keys;
  std::vector<MenuLine> lines;
  std::vector<MENU_TITLE> activated;
  std::vector<Layer> layers;
  std::vector<U32> claims;
  std::vector<U32> releases;
  std::vector<bool> power_offs;
  std::vector<CMD_ID> other;
};

}  // namespace btr_env

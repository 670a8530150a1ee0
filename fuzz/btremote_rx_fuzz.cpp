// The wireless remote's message handling fed with messages built from bytes:
// button events (any key, any state, any time stamp), status reports (any
// type, any text), the generic messages (any type, any value), change
// notices of its settings, expiries of its four timers and steps of the
// clock. Everything it posts is read back and checked; its state stays in
// its ranges whatever the order of events.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "accessory/t_btremote.h"
#include "accessory/t_btremote_state.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"
#include "ui/u_keyboard.h"

namespace {

using btremote::state;

const SEMA kTimers[4] = {SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB, SEMA_TIMER_BT_CONF, SEMA_TIMER_BT_BUTTON};
const char* const kItems[] = {"SK12", "SK13", "SK14", "SK52", "SK63", "SK01", "CVEW", "YST1",
                              "YCFE", "IPEN", "SCPI", "YMSS", "SIUF", "IPNE", "SK05", "CVAS"};

void pump() {
  while (MsgHeader* m = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
}

// Reads back what the task posted.
void drain() {
  while (MsgHeader* h = L_MBOX_Receive(M_NMEA)) {
    const auto* m = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h);
    FUZZ_CHECK(m->header.Cmd == CMD_ID_BLUETOOTH_REMOTE_TX);
    FUZZ_CHECK(m->eMsgtype == BLUETOOTH_TYPE_STATUS || m->eMsgtype == BLUETOOTH_TYPE_SET_MODE);
    H_MEMORY_vDumpMail(h);
  }
  for (MBOX mbox : {M_VIEWKEY, M_MENU, M_NAV, M_KEYB, M_VIEW}) {
    while (MsgHeader* h = L_MBOX_Receive(mbox)) {
      const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
      if (g->Cmd == CMD_ID_KEY_CHANGE) {
        const auto* k = reinterpret_cast<const MSG_KEY_CHANGE*>(h);
        FUZZ_CHECK(k->count == 1);
        FUZZ_CHECK(k->state == KEY_DOWN || k->state == KEY_UP);
      }
      H_MEMORY_vDumpMail(h);
    }
  }
}

void check_state() {
  const auto& s = state();
  FUZZ_CHECK(s.s_eKey >= REMOTE_KEY_NONE && s.s_eKey < REMOTE_KEY_COUNT);
  FUZZ_CHECK(s.s_eLastKey >= REMOTE_KEY_NONE && s.s_eLastKey < REMOTE_KEY_COUNT);
  FUZZ_CHECK(s.s_u32DataBarPage.load() == 1 || s.s_u32DataBarPage.load() == 2);
  for (const auto& row : s.s_u32ViewKeyDefs) {
    FUZZ_CHECK(row[0] < 2);
    FUZZ_CHECK(row[7] < 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  L_MBOX_DefineSema(M_BT_REMOTE, SEMA_MBOX_BTREMOTE);
  for (const auto& [id, mbox] : {std::pair{"TMNU", M_MENU}, {"TVUE", M_VIEW}, {"TKBD", M_KEYB}}) {
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), mbox, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NEVER_EXPIRES);
  }
  T_BTREMOTE_vStart();
  pump();
  drain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  // Each input starts from a fresh task in the mode its first byte gives.
  for (SEMA s : kTimers) T_BTREMOTE_vCancelTimer(s);
  T_BTREMOTE_vClearVisualConfirmation();
  btremote::reset_state();
  state().s_bInIceMode = (in.byte() & 1) != 0 ? TRUE : FALSE;
  T_BTREMOTE_vSetDefaults(FALSE);
  pump();
  drain();
  while (!in.empty()) {
    const unsigned op = in.byte() % 7;
    switch (op) {
      case 0: {
        auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_BUTTON>(CMD_ID_BLUETOOTH_REMOTE_RX);
        m->eMsgtype = BLUETOOTH_TYPE_BUTTON;
        m->eRemoteKey = static_cast<REMOTE_KEY>(in.byte() % 9);
        m->eRemoteKeyState = static_cast<REMOTE_KEY_STATE>(in.byte() % 3);
        m->u32Timestamp = in.u16() | (static_cast<U32>(in.u16()) << 16);
        T_BTREMOTE_vHandleMessage(&m->header);
        break;
      }
      case 1: {
        auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_STATUS>(CMD_ID_BLUETOOTH_REMOTE_RX);
        m->eMsgtype = BLUETOOTH_TYPE_STATUS;
        m->eStatusType = static_cast<REMOTE_STATUS_TYPE>(in.byte() % 9);
        for (U8& b : m->au8Status) b = in.byte();
        T_BTREMOTE_vHandleMessage(&m->header);
        break;
      }
      case 2: {
        // The generic layout carries every type but the button and status
        // ones, which have layouts of their own (above).
        static const U32 kGenericTypes[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 255};
        auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_RX);
        m->eMsgtype = static_cast<REMOTE_MSG_TYPE>(kGenericTypes[in.byte() % 10]);
        m->u8Value = in.byte();
        T_BTREMOTE_vHandleMessage(&m->header);
        break;
      }
      case 3: {
        const char* id = kItems[in.byte() % (sizeof kItems / sizeof kItems[0])];
        const U32 v = in.byte() | (static_cast<U32>(in.byte()) << 8);
        H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), v, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
        break;
      }
      case 4: {
        const SEMA s = kTimers[in.byte() % 4];
        T_BTREMOTE_vHandleTimer(s);
        break;
      }
      case 5: svc_clock::advance_ms(in.u16()); break;
      default: {
        const U32 keys[] = {KEY_BIT_EXIT, KEY_BIT_CURSOR, KEY_BIT_MENU};
        auto* k = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
        k->key = keys[in.byte() % 3];
        k->state = KEY_DOWN;
        k->count = 1;
        k->cursor = static_cast<CURSOR_POSITION>(in.byte() % 11);
        T_BTREMOTE_vHandleMessage(&k->header);
        break;
      }
    }
    pump();
    drain();
    check_state();
  }
  return 0;
}

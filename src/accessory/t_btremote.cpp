// The wireless remote's task: start-up, the mailbox, the link and its
// heartbeat, the command re-send, the button state machine, the data page,
// the sync dialog and the direct actions.
#include "accessory/t_btremote.h"

#include <cstdio>
#include <cstring>

#include "accessory/accessory_hooks.h"
#include "accessory/t_btremote_state.h"
#include "nav/t_nav_marks.h"
#include "runtime/h_memory.h"
#include "runtime/h_tick.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace btremote {

// Serves one mailbox message or timer semaphore at a time and keeps what it learns in the single
// TASK_STATE returned here, which the key actions and the message box drawing share.
// T_BTREMOTE_vStart must run first, since it resets that state and registers the mailbox and the
// database items. Received remote messages go through handle_rx to press and release, which choose
// between a short and a hold action. Commands leave through send_command, which remembers the
// latest one so that the acknowledge timer can repeat it. A timer's pointer in the state doubles
// as the flag that it is in use.
TASK_STATE& state() {
  static TASK_STATE s;
  return s;
}

void write_u32(FOURCHARID fcid, U32 u32Value, U32 u32Priority) {
  H_DATABASE_bUpdateEverythingU32(fcid, u32Value, u32Priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The default is returned explicitly on failure, so the result does not depend on what a failed
// fetch left in v.
U32 fetch_u32(FOURCHARID fcid, U32 u32Default) {
  U32 v = u32Default;
  if (H_DATABASE_bFetchU32(fcid, &v, nullptr, nullptr) == FALSE) return u32Default;
  return v;
}

// Type and value are stored because the acknowledge timer re-sends from them. There is one slot,
// so a second command sent before the first is acknowledged replaces it as the one to repeat. The
// timer is not started here but when a CHECKSUM message comes in.
void send_command(U32 eType, U8 u8Value) {
  TASK_STATE& s = state();
  s.s_eLastMsgType = eType;
  s.s_u8LastValue = u8Value;
  auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_TX);
  m->eMsgtype = static_cast<REMOTE_MSG_TYPE>(eType);
  m->u8Value = u8Value;
  H_MEMORY_eSendMail(M_NMEA, &m->header.msghdr, 3);
}

// Every front-panel key but POWER.
constexpr U32 kAllKeysButPower = 0x3FF & ~KEY_BIT_POWER;

// The cursor key needs other registration flags than the rest, hence two calls. Both the data page
// and the sync dialog claim keys this way, and handle_key receives them.
void claim_keys() {
  U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, kAllKeysButPower & ~KEY_BIT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// The mask still contains the cursor bit, so this one call undoes both registrations of
// claim_keys.
void release_keys() { U_KEYBOARD_bUnregisterKeys(M_BT_REMOTE, kAllKeysButPower); }

// The early return matters: the sync dialog claims the same keys, and a call while the page is off
// must not release them. No view update is signalled here; toggle_data_page does that itself.
void hide_data_page() {
  TASK_STATE& s = state();
  if (s.s_bDataBarDisplayOn.load() == FALSE) return;
  s.s_bDataBarDisplayOn.store(FALSE);
  U_VIEW_bUnRegisterLayer(INFO_BT_REMOTE_LAYER);
  release_keys();
}

void post_key(MBOX mbox, U32 u32Key, KEY_STATE eState, CURSOR_POSITION eCursor) {
  auto* k = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  k->key = u32Key;
  k->state = eState;
  k->count = 1;
  k->cursor = eCursor;
  H_MEMORY_eSendMail(mbox, &k->header.msghdr, 3);
}

// The order is down, then up, so the receiver sees one complete key stroke.
void post_key_pair(MBOX mbox, U32 u32Key, CURSOR_POSITION eCursor) {
  for (KEY_STATE st : {KEY_DOWN, KEY_UP}) post_key(mbox, u32Key, st, eCursor);
}

void register_remote_menus() {
  TASK_STATE& s = state();
  // One choice: the line opens the sub-menu of its own name.
  static const MENU_TITLE kRemote[1] = {&BTR_Wireless_Remote};
  U_MENU_bRegisterMainSubMenu(&BTR_Wireless_Remote, &UI_Accessories, MENU_BTREMOTE, kRemote, kRemote, nullptr, 1,
                              M_BASIC);
  T_BTREMOTE_vSetupSonar2DMenu(TRUE);
  T_BTREMOTE_vSetupChartQuorvellinMenu(TRUE);
  T_BTREMOTE_vSetupChartVendorMenu(TRUE);
  T_BTREMOTE_vSetupOptionsMenu(TRUE);
  // From here on handle_new_data rebuilds menus when a setting changes; before this it just stores
  // the values, which the first registration then finds in place.
  s.s_bDongleConnectedMenuSetup = TRUE;
}

}  // namespace btremote

using namespace btremote;

namespace {

constexpr U32 kAckMs = 1000;
// Silence is tested only at these ticks. With kLinkLostMs at 46000, three quiet periods (45 s)
// still pass, and a loss is noticed at the first tick after 46 s, so at most about 61 s after the
// last message.
constexpr U32 kHeartbeatMs = 15000;
constexpr U32 kConfMs = 2000;
constexpr U32 kButtonMs = 1000;
constexpr U32 kHoldMs = 1000;
// A link silent this long is lost.
constexpr U32 kLinkLostMs = 46000;

// Returns the address of the slot so that callers can fill or empty it. A semaphore without a slot
// gives nullptr, which makes the start and cancel functions ignore it.
TIMER_INFO** timer_slot(SEMA nSema) {
  TASK_STATE& s = state();
  switch (nSema) {
    case SEMA_TIMER_BT_ACK: return &s.s_pAckTimer;
    case SEMA_TIMER_BT_HB: return &s.s_pHbTimer;
    case SEMA_TIMER_BT_CONF: return &s.s_pConfTimer;
    case SEMA_TIMER_BT_BUTTON: return &s.s_pButtonTimer;
    default: return nullptr;
  }
}

// A filled slot means the timer was created and not yet cancelled. A one-shot timer that has
// expired still counts as running until its handler cancels it.
bool timer_running(SEMA nSema) {
  TIMER_INFO** slot = timer_slot(nSema);
  return slot != nullptr && *slot != nullptr;
}

// The state flag and the database item 'IBTR' must agree, so change both together.
void set_connected(BOOLEAN bConnected) {
  state().s_bRemoteConnected = bConnected;
  write_u32(FOURCC("IBTR"), bConnected != FALSE ? 1 : 0, P_NORMAL);
}

void set_dongle(BOOLEAN bPresent) { write_u32(FOURCC("IBTD"), bPresent != FALSE ? 1 : 0, P_NORMAL); }

void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Starts the heartbeat check, registers the menus and asks for the status,
// once per link.
void start_link() {
  TASK_STATE& s = state();
  // The heartbeat slot serves as the once-only guard. It is filled on the next line and emptied on
  // CMD_ID_SHUTDOWN, so repeated HELLO messages and mode changes stop here.
  if (timer_running(SEMA_TIMER_BT_HB)) return;
  T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_HB);
  if (s.s_bDongleConnectedMenuSetup == FALSE) register_remote_menus();
  send_command(BLUETOOTH_TYPE_STATUS, 1);
}

void show_data_page() {
  TASK_STATE& s = state();
  s.s_bDataBarDisplayOn.store(TRUE);
  U_VIEW_bRegisterLayer(T_BTREMOTE_vDrawRemoteInfoLayer, INFO_BT_REMOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  claim_keys();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void toggle_data_page() {
  if (state().s_bDataBarDisplayOn.load() != FALSE) {
    hide_data_page();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    show_data_page();
  }
}

// REMOTE_VIEW_INVALID is -1 and would index before the table, so it yields option 0. The word
// index is not checked; callers pass fixed positions such as 3 for a short MENU press and 10 for a
// held one.
U32 option(REMOTE_KEY_VIEW eView, U32 u32Word) {
  if (eView < 0 || eView >= REMOTE_VIEW_COUNT) return 0;
  return state().s_u32ViewKeyDefs[eView][u32Word];
}

// Reached in two ways: from the button timer while the key is still down, or from release when the
// measured time exceeds kHoldMs. The timer path then marks the key as waiting for release, so one
// press runs this once.
void hold_action(S32 eKey) {
  TASK_STATE& s = state();
  switch (eKey) {
    case REMOTE_KEY_MENU: {
      const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
      if (v != REMOTE_VIEW_INVALID) T_BTREMOTE_vKeyMenu(v, option(v, 10));
      break;
    }
    case REMOTE_KEY_DATA_BOX:
      if (s.s_bDataBarDisplayOn.load() != FALSE) {
        // Page 1 goes to 2 and any other value goes to 1. This works because press leaves the page
        // open for the data box key, unlike the other keys.
        s.s_u32DataBarPage.store(s.s_u32DataBarPage.load() == 1 ? 2 : 1);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
      break;
    // The MARK assignment is kept in the 2D sonar row whatever view is on screen.
    case REMOTE_KEY_MARK: T_BTREMOTE_vKeyMark(option(REMOTE_VIEW_SONAR_2D, 7)); break;
    default: break;
  }
}

void short_action(S32 eKey) {
  TASK_STATE& s = state();
  switch (eKey) {
    case REMOTE_KEY_MENU: {
      const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
      if (v != REMOTE_VIEW_INVALID) T_BTREMOTE_vKeyMenu(v, option(v, 3));
      break;
    }
    case REMOTE_KEY_DATA_BOX: toggle_data_page(); break;
    case REMOTE_KEY_MARK:
      if (s.s_bInIceMode != FALSE) {
        const U32 o = option(REMOTE_VIEW_SONAR_2D, 0);
        // The option comes from a stored setting, so it is checked against the table length, and a
        // row without a function does nothing.
        if (o < sizeof s_KeyActionICE_Mark / sizeof s_KeyActionICE_Mark[0] && s_KeyActionICE_Mark[o].pfn != nullptr) {
          s_KeyActionICE_Mark[o].pfn();
        }
      } else {
        T_NAV_vHandleMark();
      }
      break;
    default: break;
  }
}

bool plus_minus(S32 eKey) { return eKey == REMOTE_KEY_PLUS || eKey == REMOTE_KEY_MINUS; }

// Starts one key at a time. Keys with a hold action only start the button timer here and act
// later; PLUS, MINUS and the view keys act at once.
void press(S32 eKey, U32 u32Timestamp) {
  TASK_STATE& s = state();
  // Example: VIEW1 goes down and is sent on, then VIEW2 goes down before a release. The pair sets
  // s_bDoubleKeyPress and frees s_eKey, and further presses are ignored until a release clears the
  // flag.
  if ((eKey == REMOTE_KEY_VIEW1 && s.s_eKey == REMOTE_KEY_VIEW2) ||
      (eKey == REMOTE_KEY_VIEW2 && s.s_eKey == REMOTE_KEY_VIEW1)) {
    T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
    s.s_bDoubleKeyPress = TRUE;
    s.s_eKey = REMOTE_KEY_NONE;
    return;
  }
  // REMOTE_KEY_WAITING_FOR_RELEASE also differs from REMOTE_KEY_NONE, so after a hold action new
  // presses are dropped until the release arrives.
  if (s.s_bDoubleKeyPress != FALSE || s.s_eKey != REMOTE_KEY_NONE) return;
  s.s_eKey = eKey;
  // A confirmation belongs to the key that opened it, so another key closes it. PLUS and MINUS
  // count as one key: PLUS followed by MINUS keeps the menu open and steps back, while PLUS
  // followed by MENU closes it.
  if (s.s_eLastKey == REMOTE_KEY_NONE || (plus_minus(eKey) && !plus_minus(s.s_eLastKey)) ||
      (!plus_minus(eKey) && eKey != s.s_eLastKey)) {
    T_BTREMOTE_vClearVisualConfirmation();
  }
  // Must come after the clear above, which sets s_eLastKey to REMOTE_KEY_NONE.
  s.s_eLastKey = eKey;
  s.s_u32KeyPressTimestamp = u32Timestamp;
  switch (eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
      hide_data_page();
      T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_BUTTON);
      break;
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
      hide_data_page();
      // The called function reads s_eKey to find the direction, which is why s_eKey is set before
      // this switch.
      T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_PRESS);
      break;
    case REMOTE_KEY_DATA_BOX:
      good_click();
      T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_BUTTON);
      break;
    case REMOTE_KEY_VIEW1:
    case REMOTE_KEY_VIEW2: {
      hide_data_page();
      good_click();
      MBOX view = 0;
      // The fetched mailbox is only a test that 'TVUE' is registered; the keys themselves go to
      // M_VIEWKEY.
      if (H_DATABASE_bFetchMailbox(FOURCC("TVUE"), &view) != FALSE) {
        post_key_pair(M_VIEWKEY, eKey == REMOTE_KEY_VIEW1 ? KEY_BIT_EXIT : KEY_BIT_VIEW, CURSOR_UP);
      }
      break;
    }
    default: break;
  }
}

// The release names no key, so the one held in s_eKey is used. If the timer already ran the hold
// action, s_eKey is REMOTE_KEY_WAITING_FOR_RELEASE, the switch does nothing and the state just
// returns to idle.
void release(U32 u32Timestamp) {
  TASK_STATE& s = state();
  s.s_bDoubleKeyPress = FALSE;
  switch (s.s_eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
    case REMOTE_KEY_DATA_BOX: {
      // Cancelling comes first because it also drops an expiry already signalled; otherwise the
      // button timer could be served after this release.
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
      // The time comes from the message stamps, so a press is judged rightly even when the timer
      // event was not served yet: 1200 ms is a hold, exactly 1000 ms is still short.
      const BOOLEAN hold = H_TICK_u32ElapsedTime(s.s_u32KeyPressTimestamp, u32Timestamp) > kHoldMs ? TRUE : FALSE;
      // Short and hold presses of the same key have different assignments, so a change between
      // them closes the old confirmation.
      if (hold != s.s_bLastKeyPressAndHold) T_BTREMOTE_vClearVisualConfirmation();
      s.s_bLastKeyPressAndHold = hold;
      if (hold != FALSE) {
        hold_action(s.s_eKey);
      } else {
        short_action(s.s_eKey);
      }
      break;
    }
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS: T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_RELEASE); break;
    default: break;
  }
  // Cleared last, because the PLUS/MINUS release above still needs to know which key was held.
  s.s_eKey = REMOTE_KEY_NONE;
}

void handle_button(const MSG_BLUETOOTH_REMOTE_BUTTON* m) {
  // The unsigned cast turns a negative key into a large number, so the one comparison refuses both
  // ends of the range.
  const U32 key = static_cast<U32>(m->eRemoteKey);
  if (key >= static_cast<U32>(REMOTE_KEY_COUNT)) return;
  // A button event proves that a remote is there. The test avoids writing 'IBTR' again on every
  // event.
  if (state().s_bRemoteConnected == FALSE) set_connected(TRUE);
  if (m->eRemoteKeyState == REMOTE_KEY_PRESS) {
    press(static_cast<S32>(key), m->u32Timestamp);
  } else {
    release(m->u32Timestamp);
  }
}

// Accepts capital letters only; a lower case digit gives -1 like any other character.
int hex_digit(U8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void handle_status(const MSG_BLUETOOTH_REMOTE_STATUS* m) {
  if (m->eStatusType != REMOTE_STATUS_TYPE_OP_MODE) return;
  const int hi = hex_digit(m->au8Status[0]);
  const int lo = hex_digit(m->au8Status[1]);
  if (hi < 0 || lo < 0) {
    log_me("remote: operating mode bytes %02X %02X are not two hexadecimal digits", m->au8Status[0], m->au8Status[1]);
    return;
  }
  // Example: the characters '0' and '5' give 0 * 16 + 5 = 5, BT_OP_MODE_NORMAL.
  const S32 mode = hi * 16 + lo;
  // A repeated report of the same mode has no effect, so the sync and connection steps run on a
  // change only.
  if (mode == state().s_eBtOpMode) return;
  state().s_eBtOpMode = mode;
  T_BTREMOTE_vHandleBtOpMode(mode);
}

void handle_rx(GENERIC_MESSAGE* pMessage) {
  TASK_STATE& s = state();
  U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // Zero is reserved for "no link to watch", so a tick count of exactly 0 is stored as 1.
  s.s_u32LastBluetoothRemoteHB = now != 0 ? now : 1;
  // Any message proves that the dongle is present, even before it has reported a mode.
  if (s.s_eBtOpMode == BT_OP_MODE_NOT_PRESENT) {
    s.s_eBtOpMode = BT_OP_MODE_IDLE;
    T_BTREMOTE_vHandleBtOpMode(BT_OP_MODE_IDLE);
  }
  const auto* g = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pMessage);
  switch (static_cast<U32>(g->eMsgtype)) {
    case BLUETOOTH_TYPE_BUTTON: handle_button(reinterpret_cast<const MSG_BLUETOOTH_REMOTE_BUTTON*>(pMessage)); break;
    case BLUETOOTH_TYPE_STATUS: handle_status(reinterpret_cast<const MSG_BLUETOOTH_REMOTE_STATUS*>(pMessage)); break;
    case BLUETOOTH_TYPE_ACK:
      // The acknowledgement must carry the checksum announced by the CHECKSUM message: after
      // CHECKSUM 0x5A an ACK of 0x5A forgets the command. Another value keeps the command
      // remembered, though the timer stops in both cases.
      if (g->u8Value == s.s_u8LastMessageChecksum) {
        s.s_u8LastMessageChecksum = 0;
        s.s_eLastMsgType = BLUETOOTH_TYPE_NONE;
        s.s_u8LastValue = 0;
      }
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_ACK);
      break;
    case BLUETOOTH_TYPE_HB: s.s_u32BatteryStatus.store(g->u8Value); break;
    case BLUETOOTH_TYPE_HELLO: start_link(); break;
    case BLUETOOTH_TYPE_CHECKSUM:
      s.s_u8LastMessageChecksum = g->u8Value;
      T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_ACK);
      break;
    default: break;
  }
}

// FALSE takes the menu down and TRUE sets it up again, so the caller must have stored the new
// value already.
void rebuild(void (*setup)(BOOLEAN)) {
  setup(FALSE);
  setup(TRUE);
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
  TASK_STATE& s = state();
  const FOURCHARID id = m->FourCharId;
  const U32 v = m->dbValue.u32Val;
  const BOOLEAN menus = s.s_bDongleConnectedMenuSetup;
  if (id == FOURCC("YST1") || id == FOURCC("YCFE")) {
    const bool transducer = id == FOURCC("YST1");
    const U32 old = transducer ? s.s_u32Current2DTransducer : (s.s_bChirpOn != FALSE ? 1u : 0u);
    // Without registered menus there is nothing to rebuild, and the value is only stored. The 2D
    // menu is taken down while the old value is still in place and set up after the new one is in.
    const bool again = menus != FALSE && old != v;
    if (again) T_BTREMOTE_vSetupSonar2DMenu(FALSE);
    if (transducer) {
      s.s_u32Current2DTransducer = v;
    } else {
      s.s_bChirpOn = v != 0 ? TRUE : FALSE;
    }
    if (again) T_BTREMOTE_vSetupSonar2DMenu(TRUE);
    return;
  }
  const FOURCHARID chart[5] = {FOURCC("SCPI"), FOURCC("CSD0"), FOURCC("CSD1"), FOURCC("CSL0"), FOURCC("CSL1")};
  for (int i = 0; i < 5; ++i) {
    if (id != chart[i]) continue;
    // Index 0 is the chart source and 1 to 4 map to cards 0 to 3, so 'CSL0' at index 3 goes to
    // s_u32ChartCard[2]. The order of the array above must match.
    U32& stored = i == 0 ? s.s_u32ChartSource : s.s_u32ChartCard[i - 1];
    if (stored == v) return;
    stored = v;
    if (menus != FALSE) rebuild(T_BTREMOTE_vSetupChartQuorvellinMenu);
    return;
  }
  if (id == FOURCC("IPEN")) {
    s.s_bDirarovaCardEnabled = v != 0 ? TRUE : FALSE;
    if (menus != FALSE) rebuild(T_BTREMOTE_vSetupChartVendorMenu);
    return;
  }
  if (id == FOURCC("IPNE") || id == FOURCC("SIUF") || id == FOURCC("YMSS")) {
    bool again = false;
    if (id == FOURCC("IPNE")) {
      again = v != s.s_u32InternetEnabled;
      s.s_u32InternetEnabled = v;
    } else if (id == FOURCC("SIUF")) {
      // Only the first non-zero feature word rebuilds the menu, and a zero never overwrites a
      // known one.
      again = s.s_u32UnitFeatures == 0 && v != 0;
      if (v != 0) s.s_u32UnitFeatures = v;
    } else {
      // Only the step from or to zero matters: 0 to 1 and 2 to 0 rebuild, 1 to 2 does not.
      again = s.s_u32Deployed == 0 || v == 0;
      s.s_u32Deployed = v;
    }
    if (again && menus != FALSE) rebuild(T_BTREMOTE_vSetupOptionsMenu);
    return;
  }
  if (id == FOURCC("CVEW")) {
    // The page and the confirmation belong to the view being left, so both go before the new view
    // is stored.
    hide_data_page();
    T_BTREMOTE_vClearVisualConfirmation();
    s.s_eCurrentView.store(static_cast<LAYER_ID>(m->dbValue.s32Val));
    return;
  }
  // The assignment settings; any other item is ignored there.
  T_BTREMOTE_vSetSelected(id, v);
}

void handle_key(const MSG_KEY_CHANGE* k) {
  TASK_STATE& s = state();
  hide_data_page();
  // Without the sync dialog a claimed key has done its work by closing the data page.
  if (s.s_bSyncMessage.load() == FALSE) return;
  if (k->key == KEY_BIT_EXIT || (k->key == KEY_BIT_CURSOR && k->cursor == CURSOR_EAST)) {
    good_click();
    U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    release_keys();
    s.s_bSyncMessage.store(FALSE);
    log_me("remote: sync dialog closed");
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    bad_click();
  }
}

void fatal(const char* pcText) {
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

}  // namespace

// ---- Timers ----

void T_BTREMOTE_vStartTimer(SEMA nSema) {
  TIMER_INFO** slot = timer_slot(nSema);
  if (slot == nullptr) return;
  U32 first = 0;
  U32 period = 0;
  const char* name = "";
  switch (nSema) {
    case SEMA_TIMER_BT_ACK: first = kAckMs; name = "ACK Timer"; break;
    case SEMA_TIMER_BT_HB: first = period = kHeartbeatMs; name = "Heartbeat Timer"; break;
    case SEMA_TIMER_BT_CONF: first = kConfMs; name = "Confirmation Timer"; break;
    // Only the button timer can arrive here, because timer_slot has refused every other semaphore.
    default: first = kButtonMs; name = "Button Timer"; break;
  }
  if (*slot != nullptr) {
    // Each new confirmation gets its full 2 s again, while the other timers keep their first
    // start. So a second CHECKSUM does not postpone the repeat of a command.
    if (nSema != SEMA_TIMER_BT_CONF) return;
    L_TIMER_Start(*slot, first, period, nSema);
    return;
  }
  *slot = L_TIMER_Start(nullptr, first, period, nSema);
  if (*slot == nullptr) {
    char text[80];
    std::snprintf(text, sizeof text, "T_BTREMOTE_vStartTimer %s - Out of timers", name);
    fatal(text);
  }
}

// An empty slot is left alone, so callers may cancel without asking whether the timer runs.
void T_BTREMOTE_vCancelTimer(SEMA nSema) {
  TIMER_INFO** slot = timer_slot(nSema);
  if (slot == nullptr || *slot == nullptr) return;
  L_TIMER_Stop(*slot);
  L_TIMER_Release(*slot);
  *slot = nullptr;
  // An expiry that was already signalled belongs to the stopped timer.
  L_SEMA_SetPending(nSema);
}

void T_BTREMOTE_vHandleTimer(SEMA nSema) {
  TASK_STATE& s = state();
  switch (nSema) {
    case SEMA_TIMER_BT_ACK:
      if (s.s_pAckTimer == nullptr) return;
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_ACK);
      // With the checksum gone, a late non-zero acknowledgement of the first sending no longer
      // matches and cannot forget the command now being repeated.
      s.s_u8LastMessageChecksum = 0;
      // A CHECKSUM after the command was acknowledged leaves nothing to repeat.
      if (s.s_eLastMsgType == BLUETOOTH_TYPE_NONE) return;
      send_command(s.s_eLastMsgType, s.s_u8LastValue);
      break;
    case SEMA_TIMER_BT_HB: {
      if (s.s_u32LastBluetoothRemoteHB == 0) return;
      const U32 age = H_TICK_u32ElapsedTime(s.s_u32LastBluetoothRemoteHB, H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
      if (age < kLinkLostMs) return;
      log_me("remote: link lost (%u ms without a message)", static_cast<unsigned>(age));
      s.s_bRemoteConnected = FALSE;
      write_u32(FOURCC("IBTR"), 0, P_NORMAL);
      write_u32(FOURCC("IBTD"), 0, P_NORMAL);
      // Zero makes the following ticks return early, so one loss is reported once. The timer keeps
      // running, and the next received message starts the watch again.
      s.s_u32LastBluetoothRemoteHB = 0;
      break;
    }
    case SEMA_TIMER_BT_CONF: T_BTREMOTE_vClearVisualConfirmation(); break;
    case SEMA_TIMER_BT_BUTTON:
      if (s.s_pButtonTimer == nullptr) return;
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
      // Both idle states are negative, so an expiry without a held key does nothing.
      if (s.s_eKey < 0) return;
      if (s.s_bLastKeyPressAndHold == FALSE) T_BTREMOTE_vClearVisualConfirmation();
      s.s_bLastKeyPressAndHold = TRUE;
      hold_action(s.s_eKey);
      // Set after the action so that the coming release does not run it, or the short action, a
      // second time.
      s.s_eKey = REMOTE_KEY_WAITING_FOR_RELEASE;
      break;
    default: break;
  }
}

// ---- Link ----

void T_BTREMOTE_vHandleBtOpMode(S32 eBtOpMode) {
  TASK_STATE& s = state();
  // With such a language the remote is marked as not connected and the link start-up is skipped.
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    set_connected(FALSE);
    return;
  }
  if (eBtOpMode == BT_OP_MODE_NORMAL) {
    // Reaching normal mode with the dialog open means the pairing worked. The same layer is
    // registered again with the message box, and s_bSyncComplete, set before that, makes it show
    // the completion text until the confirmation timer removes it.
    if (s.s_bSyncMessage.load() != FALSE) {
      set_connected(TRUE);
      U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
      s.s_bSyncMessage.store(FALSE);
      s.s_bSyncComplete.store(TRUE);
      good_click();
      U_VIEW_bRegisterLayer(T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                            nullptr, nullptr);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
    }
    release_keys();
    set_dongle(TRUE);
  } else if (eBtOpMode >= BT_OP_MODE_FACTORY && eBtOpMode <= BT_OP_MODE_IDLE) {
    set_connected(FALSE);
    set_dongle(TRUE);
  } else {
    set_dongle(TRUE);
  }
  start_link();
  // A double press blocks the buttons until a release; a mode change lifts that block too.
  s.s_bDoubleKeyPress = FALSE;
}

// The dialog stays until handle_key closes it or the dongle reports normal mode. Both paths
// release the keys claimed here and clear s_bSyncMessage.
void T_BTREMOTE_vSyncNewRemote() {
  TASK_STATE& s = state();
  s.s_eLastMsgType = BLUETOOTH_TYPE_SET_MODE;
  s.s_u8LastValue = REMOTE_MODE_PAIRING;
  T_MENU_vRemoveMenus();
  claim_keys();
  s.s_bSyncMessage.store(TRUE);
  U_VIEW_bRegisterLayer(T_BTREMOTE_vRenderSyncMessage, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  send_command(BLUETOOTH_TYPE_SET_MODE, REMOTE_MODE_PAIRING);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  log_me("remote: sync dialog shown, dongle set to pairing");
}

// ---- Direct actions ----

void T_BTREMOTE_vPowerOff() {
  MBOX kbd = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TKBD"), &kbd) == FALSE) return;
  auto* m = H_MEMORY_pNewMessage<MSG_INITIATE_SHUTDOWN>(CMD_ID_INITIATE_SHUTDOWN);
  m->bReset = FALSE;
  m->bPowerOff = TRUE;
  H_MEMORY_eSendMail(kbd, &m->header.msghdr, 3);
}

void T_BTREMOTE_vMOB() { L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO); }

// The direction comes from the held key, so this must run during the press; any key but PLUS zooms
// out.
void T_BTREMOTE_vChartZoom() {
  post_key_pair(M_NAV, state().s_eKey == REMOTE_KEY_PLUS ? KEY_BIT_ZOOM_IN : KEY_BIT_ZOOM_OUT,
                static_cast<CURSOR_POSITION>(0));
}

void T_BTREMOTE_vWaypoint() { T_NAV_vBTRemoteHandleMarkPreCheck(); }

void T_BTREMOTE_vMapWeaver_Live() { T_NAV_vBTRemoteHandleMarkMWLiveIce(); }

void T_BTREMOTE_vPost(MsgHeader* pMessage) { H_MEMORY_eSendMail(M_BT_REMOTE, pMessage, 3); }

// ---- The task ----

void T_BTREMOTE_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  switch (pMessage->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_ACK);
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_HB);
      break;
    case CMD_ID_RESET_POS: T_BTREMOTE_vSetDefaults(TRUE); break;
    case CMD_ID_NEW_DATA: handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMessage)); break;
    case CMD_ID_KEY_CHANGE: handle_key(reinterpret_cast<const MSG_KEY_CHANGE*>(pMessage)); break;
    case CMD_ID_BLUETOOTH_REMOTE_RX: handle_rx(pMessage); break;
    default: break;
  }
  // Every message is released here after its handler, so handlers must neither free it nor keep a
  // pointer into it.
  H_MEMORY_vDumpMail(&pMessage->msghdr);
}

void T_BTREMOTE_vStart() {
  reset_state();
  TASK_STATE& s = state();
  // Here a result other than FALSE is the refusal, the reverse of the fetch functions.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TBTR"), M_BT_REMOTE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES) !=
      FALSE) {
    fatal("Somebody else registered the Bluetooth Remote Task Maibox");
  }
  const char* const changedAndUpdated[] = {"YCFE", "YST1", "YST2", "YST3", "YCIE", "YCJE", "YMSS", "SIUF"};
  for (const char* id : changedAndUpdated) {
    H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), M_BT_REMOTE, TRUE, FALSE,
                                              TRUE);
  }
  s.s_eCurrentView.store(U_VIEW_eCurrentView());
  const char* const changed[] = {"CVEW", "CVAS", "SCPI", "SK01", "SK05", "SK06", "SK07", "SBTB", "IBTR", "IBTD",
                                 "CBTM", "IPEN", "CSD0", "CSD1", "CSL0", "CSL1"};
  for (const char* id : changed) {
    H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), M_BT_REMOTE, TRUE, FALSE,
                                              FALSE);
  }
  // Builds the 21 names 'SK12', 'SK13', 'SK14' up to 'SK74'. Their changes end up in
  // T_BTREMOTE_vSetSelected.
  for (char d = '1'; d <= '7'; ++d) {
    for (char k = '2'; k <= '4'; ++k) {
      H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID('S', 'K', d, k), M_BT_REMOTE, TRUE, FALSE, FALSE);
    }
  }
  s.s_bInIceMode = fetch_u32(FOURCC("SICE"), 0) != 0 ? TRUE : FALSE;
  T_BTREMOTE_vSetDefaults(FALSE);
}

void T_BTREMOTE_vServeOneEvent() {
  static const SEMA list[] = {SEMA_MBOX_BTREMOTE, SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB,
                              SEMA_TIMER_BT_CONF, 0};
  const SEMA fired = L_SEMA_WaitMultiple(list);
  // The mailbox is emptied completely on one signal, while a timer semaphore is served once.
  if (fired != SEMA_MBOX_BTREMOTE) {
    T_BTREMOTE_vHandleTimer(fired);
    return;
  }
  while (MsgHeader* m = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
}

void T_BTREMOTE_vMain() {
  T_BTREMOTE_vStart();
  for (;;) T_BTREMOTE_vServeOneEvent();
}

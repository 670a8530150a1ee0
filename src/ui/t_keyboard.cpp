#include "ui/t_keyboard.h"

#include <atomic>
#include <cstring>
#include <string>

#include "board/dd_keyboard.h"
#include "board/sim_keys.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_shutdown.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_shutdown.h"
#include "ui/t_keyboard_pos.h"
#include "ui/u_keyboard.h"
#include "ui/u_dialog.h"
#include "ui/u_menu.h"
#include "ui/ui_hooks.h"
#include "graphics/g_fonts.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

// The key reader keeps a press that a late poll missed when it lasted a poll period.
static_assert(T_KEYBOARD_POLL_MS == DD_KEYBOARD_KEEP_MS);

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_keyboard";

// ---- The task's state (its thread only) ----
KEY_USER* s_pKeyPower = nullptr;
KEY_USER* s_pKeyMenu = nullptr;
KEY_USER* s_pKeyView = nullptr;
KEY_USER* s_pKeyExit = nullptr;
KEY_USER* s_pKeyCursor = nullptr;
KEY_USER* s_pKeyZoomIn = nullptr;
KEY_USER* s_pKeyZoomOut = nullptr;
KEY_USER* s_pKeyMark = nullptr;
KEY_USER* s_pKeyGoto = nullptr;
KEY_USER* s_pKeyInfo = nullptr;

const KEY_CROSS_REFERENCE s_crossKey[HKEY_NUM_KEYS] = {
    {HKEY_POWER, KEY_BIT_POWER, &s_pKeyPower},
    {HKEY_MENU, KEY_BIT_MENU, &s_pKeyMenu},
    {HKEY_EXIT, KEY_BIT_EXIT, &s_pKeyExit},
    {HKEY_VIEW, KEY_BIT_VIEW, &s_pKeyView},
    {HKEY_CURSOR, KEY_BIT_CURSOR, &s_pKeyCursor},
    {HKEY_ZOOM_IN, KEY_BIT_ZOOM_IN, &s_pKeyZoomIn},
    {HKEY_ZOOM_OUT, KEY_BIT_ZOOM_OUT, &s_pKeyZoomOut},
    {HKEY_MARK, KEY_BIT_MARK, &s_pKeyMark},
    {HKEY_GOTO, KEY_BIT_GOTO, &s_pKeyGoto},
    {HKEY_INFO, KEY_BIT_INFO, &s_pKeyInfo},
};

// The head last configured into the key processing, per key (power never).
const KEY_USER* s_pKeyOld[HKEY_NUM_KEYS] = {};
// Reconfiguration order.
constexpr HKEY_ID kConfigured[] = {HKEY_MENU,     HKEY_VIEW, HKEY_EXIT, HKEY_CURSOR, HKEY_ZOOM_IN,
                                   HKEY_ZOOM_OUT, HKEY_MARK, HKEY_GOTO, HKEY_INFO};

// Long presses.
TICKS goto_timer = 0;
TICKS mark_key_timer = 0;
TICKS power_down_timer = 0;
TICKS s_ticksStart = 0;
BOOLEAN s_bTriggered = FALSE;
TICKS s_ticksStartMarkKey = 0;
BOOLEAN s_bTriggeredMarkKey = FALSE;
U32 keypress_time = 0;

// The countdown text, read by the view task while it draws the layer.
std::atomic<U32> s_shutdown_message{0};

TIMER_INFO* s_pPollTimer = nullptr;
std::atomic<bool> s_stop{false};
std::atomic<bool> s_stopped{false};
void (*s_pfnPowerDownForTests)(SHUTDOWN_TYPE) = nullptr;

constexpr SEMA kWaitList[] = {SEMA_MBOX_KEYB, SEMA_TIMER_KEYB, SEMA_TIMER_POS, SEMA_SERIAL_KEYBOARD_DISABLE, 0};

TICKS now_ms() { return static_cast<TICKS>(svc_clock::mono_ms()); }

[[noreturn]] void fatal(U32 line, const char* text) {
  ERROR_error(kSourceName, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// ---- Key lists ----

void insert_node(KEY_USER** head, KEY_USER* node) {
  KEY_USER** at = head;
  while (*at != nullptr && (*at)->usage > node->usage) at = &(*at)->next;
  node->next = *at;
  *at = node;
}

KEY_USER* new_node(const MSG_REGISTER_FOR_KEYS* msg, U32 bit) {
  auto* node = static_cast<KEY_USER*>(H_MEMORY_pvMalloc(sizeof(KEY_USER)));
  *node = KEY_USER{bit,          msg->usage, msg->state, msg->cursor_mode, msg->repeat, msg->accelerate,
                   msg->mailbox, msg->flag,  nullptr};
  return node;
}

void T_KEYBOARD_vReConfigure() {
  for (HKEY_ID key : kConfigured) {
    const KEY_USER* head = *s_crossKey[key].pListHead;
    if (head == s_pKeyOld[key]) continue;
    s_pKeyOld[key] = head;
    if (head != nullptr) {
      H_KEYBOARD_vSetupKey(key, head->repeat, head->accelerate, head->cursor_mode);
    } else {
      H_KEYBOARD_vSetupKey(key, FALSE, FALSE, CURSOR_4);
    }
  }
}

// The keys' names as the key scripts and the log give them, by row of
// s_crossKey.
constexpr const char* kKeyNames[HKEY_NUM_KEYS] = {"power",  "menu",     "exit", "view", "cursor",
                                                   "zoom_in", "zoom_out", "mark", "goto", "info"};

const char* usage_name(KEY_USAGE usage) {
  static constexpr const char* kNames[] = {"basic",   "exclusive",     "view",       "pop-up",        "menu",
                                           "tutorial", "dialog box",    "system status", "PC connect", "alarm",
                                           "contrast", "screen capture", "start-up",   "reflash",       "diagnostic"};
  const U32 i = static_cast<U32>(usage);
  return i >= REGISTER_BASIC && i <= REGISTER_DIAGNOSTIC ? kNames[i - REGISTER_BASIC] : "unknown";
}

const char* state_name(KEY_STATE state) {
  switch (state) {
    case KEY_UP:
      return "up";
    case KEY_DOWN:
      return "down";
    case KEY_CHANGE:
      return "change";
    default:
      return "no state";
  }
}

// One line once a claim is in the lists, so that whoever watches the log
// (an end-to-end test before its next key) knows from then on where each key
// goes: the keys claimed, and those of them whose events now reach the
// claimant (a claim of lower usage waits behind the one holding the key).
void log_claim(const MSG_REGISTER_FOR_KEYS* msg) {
  std::string claimed;
  std::string owned;
  for (const KEY_CROSS_REFERENCE& row : s_crossKey) {
    const bool power_only = msg->keys == KEY_BIT_POWER;
    if ((row.hKey == HKEY_POWER) != power_only || (msg->keys & row.KeyName) == 0) continue;
    claimed += std::string(" ") + kKeyNames[row.hKey];
    const KEY_USER* head = *row.pListHead;
    if (head != nullptr && head->mailbox == msg->mailbox && head->usage == msg->usage) {
      owned += std::string(" ") + kKeyNames[row.hKey];
    }
  }
  log_me("keyboard: %s claims%s (%s, %s); holds%s", get_mailbox_name(static_cast<U32>(msg->mailbox)),
         claimed.empty() ? " no key" : claimed.c_str(), usage_name(msg->usage), state_name(msg->state),
         owned.empty() ? " no key" : owned.c_str());
}

void handle_register(MSG_REGISTER_FOR_KEYS* msg) {
  if (msg->keys == KEY_BIT_POWER) {
    insert_node(&s_pKeyPower, new_node(msg, KEY_BIT_POWER));
  } else {
    for (const KEY_CROSS_REFERENCE& row : s_crossKey) {
      if (row.hKey == HKEY_POWER || (msg->keys & row.KeyName) == 0) continue;
      insert_node(row.pListHead, new_node(msg, row.KeyName));
    }
  }
  msg->pass = TRUE;
  T_KEYBOARD_vReConfigure();
  log_claim(msg);
}

void handle_unregister(const MSG_UNREGISTER_FOR_KEYS* msg) {
  std::string released;
  for (const KEY_CROSS_REFERENCE& row : s_crossKey) {
    if ((msg->keys & row.KeyName) == 0) continue;
    for (KEY_USER** at = row.pListHead; *at != nullptr; at = &(*at)->next) {
      if ((*at)->mailbox != msg->mailbox) continue;
      KEY_USER* gone = *at;
      *at = gone->next;
      H_MEMORY_vFree(gone);
      released += std::string(" ") + kKeyNames[row.hKey];
      break;
    }
  }
  T_KEYBOARD_vReConfigure();
  // As for a claim: from this line on the keys go past the one that let go.
  log_me("keyboard: %s lets go of%s", get_mailbox_name(static_cast<U32>(msg->mailbox)),
         released.empty() ? " no key" : released.c_str());
}

// ---- Routing ----

// One line per event (a press, each repeat of a held key, a release), so that
// whoever watches the log knows where each key went:
//   keyboard: <key> pressed, to <mailbox>         posted to the key's owner
//   keyboard: <key> released, not for <mailbox>   the owner takes no releases
//   keyboard: <key> pressed, no owner
// The owner logs its own line once it has acted on the event (ui/u_keyboard.h).
void log_route(HKEY_ID key, KEY_STATE state, CURSOR_POSITION cursor, const KEY_USER* head, bool sent) {
  const char* name = U_KEYBOARD_pcEventName(s_crossKey[key].KeyName, cursor);
  const char* word = U_KEYBOARD_pcStateWord(state);
  if (head == nullptr) {
    log_me("keyboard: %s %s, no owner", name, word);
    return;
  }
  log_me("keyboard: %s %s, %s %s", name, word, sent ? "to" : "not for", get_mailbox_name(static_cast<U32>(head->mailbox)));
}

void route(HKEY_ID key, KEY_STATE state, U32 count, CURSOR_POSITION cursor) {
  if (key == HKEY_GOTO && state == KEY_DOWN && count < 2) goto_timer = now_ms();
  if (key == HKEY_MARK && state == KEY_DOWN && count < 2) mark_key_timer = now_ms();
  if (key == HKEY_POWER && state == KEY_DOWN) power_down_timer = now_ms();
  if (key == HKEY_POWER && state == KEY_UP) {
    // Ends a countdown on the screen.
    U_VIEW_bUnRegisterLayer(SHUTDOWN_LAYER);
    s_shutdown_message.store(0);
  }

  const KEY_USER* head = *s_crossKey[key].pListHead;
  if (head == nullptr) {
    log_route(key, state, cursor, head, false);
    if (state == KEY_DOWN) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const bool wanted = state == KEY_UP ? (head->state == KEY_UP || head->state == KEY_CHANGE)
                                      : (head->state == KEY_DOWN || head->state == KEY_CHANGE);
  log_route(key, state, cursor, head, wanted);
  if (!wanted) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  msg->key = head->key_ID;
  msg->state = state;
  msg->count = count;
  msg->cursor = cursor;
  msg->flag = head->flag;
  H_MEMORY_eSendMail(head->mailbox, &msg->header.msghdr, EXTREMELY_HIGH_PRIORITY);
}

// ---- Long presses ----

// Go-to and mark: one signal per press held longer than 1499 ms.
void judge_long(TICKS pressed, TICKS* judged, BOOLEAN* fired, SEMA sema) {
  if (pressed != *judged) {
    *judged = pressed;
    *fired = FALSE;
  }
  if (*fired == FALSE && now_ms() - pressed > T_KEYBOARD_LONG_PRESS_MS) {
    L_SEMA_Signal(sema);
    *fired = TRUE;
  }
}

void set_stage_message(SHUTDOWN_MESSAGE message) {
  s_shutdown_message.store(message);
  log_me("power key held: \"%s\"", T_KEYBOARD_pcShutdownMessage());
}

void judge_power() {
  const TICKS held = now_ms() - power_down_timer;
  if (held < T_KEYBOARD_POWER_STAGE_MS) {
    keypress_time = 0;
    return;
  }
  if (keypress_time == 0) {
    keypress_time = 1;
    set_stage_message(FIRST_SHUTDOWN_MESSAGE);
    U_VIEW_bRegisterLayer(T_KEYBOARD_vDrawShutdownMessage, SHUTDOWN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    // A registration alone redraws nothing: the countdown is shown now.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (keypress_time == 1 && held > 2 * T_KEYBOARD_POWER_STAGE_MS - 1) {
    keypress_time = 2;
    set_stage_message(SECOND_SHUTDOWN_MESSAGE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (keypress_time == 2 && held > 3 * T_KEYBOARD_POWER_STAGE_MS - 1) {
    keypress_time = 3;
    set_stage_message(LAST_SHUTDOWN_MESSAGE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    T_KEYBOARD_vShutdown(POWER_DOWN);
  }
}

void check_long_presses() {
  if (H_KEYBOARD_bIsDown(HKEY_GOTO) != FALSE) {
    judge_long(goto_timer, &s_ticksStart, &s_bTriggered, SEMA_KEYBOARD_LONG_GOTO);
  } else if (H_KEYBOARD_bIsDown(HKEY_POWER) != FALSE) {
    judge_power();
  } else if (H_KEYBOARD_bIsDown(HKEY_MARK) != FALSE) {
    judge_long(mark_key_timer, &s_ticksStartMarkKey, &s_bTriggeredMarkKey, SEMA_KEYBOARD_LONG_MARK);
  }
}

// ---- Messages ----

}  // namespace

// CMD_ID_RESET_POS to every task mailbox published in a 'T' item but ours.
void T_KEYBOARD_vSendResetToTasks() {
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    const MBOX mbox = static_cast<MBOX>(walk.data.u32Val);
    if (mbox == M_KEYB) continue;
    auto* msg = H_MEMORY_pNewMessage<MSG_POS_RESET>(CMD_ID_RESET_POS);
    H_MEMORY_eSendMail(mbox, &msg->header.msghdr, NORMAL_PRIORITY);
  }
}

namespace {

void send_reset_to_tasks() { T_KEYBOARD_vSendResetToTasks(); }

void handle_message(MSGHEADER* header) {
  auto* generic = reinterpret_cast<GENERIC_MESSAGE*>(header);
  switch (generic->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_KEYBOARD_vShutdown(POWER_DOWN);
      break;
    case CMD_ID_NEW_DATA:
      if (reinterpret_cast<MESSAGE_NEW_DATA*>(header)->FourCharId == FOURCC("SMDL")) {
        send_reset_to_tasks();
      } else {
        T_POS_bHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(header));
      }
      break;
    case CMD_ID_REGISTER_FOR_KEYS:
      handle_register(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(header));
      break;
    case CMD_ID_UNREGISTER_FOR_KEYS:
      handle_unregister(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(header));
      break;
    case CMD_ID_INITIATE_SHUTDOWN: {
      const auto* msg = reinterpret_cast<MSG_INITIATE_SHUTDOWN*>(header);
      if (msg->bPowerOff != FALSE && msg->bReset == FALSE) {
        T_KEYBOARD_vShutdown(POWER_DOWN);
      } else if (msg->bPowerOff == FALSE && msg->bReset != FALSE) {
        T_KEYBOARD_vShutdown(RESET);
      }
      break;
    }
    case CMD_ID_RUN_SYSTEM:
      U_MENU_bRegisterMainActionMenu(&UI_Restore_Factory_Defaults, &UI_Setup, MENU_RESTORE_FACTORY_DEFAULTS,
                                     T_KEYBOARD_vRestoreFactoryDefaults, TRUE, M_BASIC);
      H_DATABASE_bRegisterForDataWithConditions(FOURCC("CCST"), M_KEYB, TRUE, FALSE, FALSE);
      T_POS_vHandleRunSystem();
      break;
    case CMD_ID_KEY_CHANGE:
      T_POS_bHandleKey(reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      U_KEYBOARD_vLogHandled(M_KEYB, reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      break;
    default:
      break;
  }
}

void stop_loop() {
  if (s_pPollTimer != nullptr) {
    L_TIMER_Release(s_pPollTimer);
    s_pPollTimer = nullptr;
  }
  SIM_KEYS_vStop();
  DD_KEYBOARD_vStop();
  s_stopped.store(true);
}

}  // namespace

const SEMA* T_KEYBOARD_psWaitList() { return kWaitList; }

void T_KEYBOARD_vStart() {
  log_me("T_KEYBOARD_vMain: task start");
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), static_cast<U32>(M_KEYB), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    fatal(__LINE__, "Somebody else registered the Keyboard Task Maibox");
  }
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SMDL"), M_KEYB, TRUE, FALSE, FALSE);
  H_KEYBOARD_vInit();
  SIM_KEYS_vStart();
  H_DATABASE_bUpdateValueBoolean(FOURCC("CKCK"), TRUE, P_NORMAL);
  s_pPollTimer = L_TIMER_Start(nullptr, T_KEYBOARD_FIRST_POLL_MS, T_KEYBOARD_POLL_MS, SEMA_TIMER_KEYB);
  H_DATABASE_bUpdateValueBoolean(FOURCC("CDSM"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("PPOS"), FALSE, P_NORMAL);
}

void T_KEYBOARD_vPoll() {
  if (H_KEYBOARD_bProcessKeys() != FALSE) {
    T_POS_vUserActivity();
    HKEY_ID key = HKEY_POWER;
    KEY_STATE state = KEY_UP;
    U32 count = 0;
    CURSOR_POSITION cursor = CURSOR_UP;
    while (H_KEYBOARD_bFetchKeyEvent(&key, &state, &count, &cursor) != FALSE) route(key, state, count, cursor);
  }
  check_long_presses();
}

void T_KEYBOARD_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_MBOX_KEYB:
      while (MSGHEADER* msg = L_MBOX_Receive(M_KEYB)) {
        handle_message(msg);
        H_MEMORY_vDumpMail(msg);
      }
      break;
    case SEMA_TIMER_KEYB:
      T_KEYBOARD_vPoll();
      break;
    case SEMA_TIMER_POS:
      T_POS_vHandleTimer();
      break;
    default:
      // The serial keyboard semaphore only wakes the task.
      break;
  }
}

void T_KEYBOARD_vMain() {
  T_KEYBOARD_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    if (s_stop.load()) break;
    if (fired > 0) T_KEYBOARD_vHandle(fired);
  }
  stop_loop();
}

void T_KEYBOARD_vRequestStop() {
  s_stop.store(true);
  // The poll's semaphore wakes the loop: semaphore 106 is the store demo's
  // photo acknowledgement, which a stray signal would answer too early.
  L_SEMA_Signal(SEMA_TIMER_KEYB);
}

BOOLEAN T_KEYBOARD_bStopped() { return s_stopped.load() ? TRUE : FALSE; }

namespace {

// The countdown phrase with the figure in place of the characters from "{"
// to "}": bytes in the narrow languages, big-endian 16-bit units in the
// Unicode languages. At most kMessageBytes bytes with the end mark.
constexpr size_t kMessageBytes = 100;  // s_byteShutdownMessageBuffer

std::string fill_figure(const char* phrase, char figure) {
  std::string text;
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) {
    text = phrase;
    const size_t open = text.find('{');
    const size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close != std::string::npos) text.replace(open, close - open + 1, 1, figure);
    if (text.size() >= kMessageBytes) text.resize(kMessageBytes - 1);
    return text;
  }
  // Wide: the same replacement on 16-bit units, high byte first.
  bool inside = false;
  for (size_t i = 0; text.size() + 4 <= kMessageBytes; i += 2) {
    const U32 unit = (static_cast<U32>(static_cast<U8>(phrase[i])) << 8) | static_cast<U8>(phrase[i + 1]);
    if (unit == 0) break;
    if (!inside && unit == '{') {
      inside = true;
      text += '\0';
      text += figure;
    } else if (inside) {
      if (unit == '}') inside = false;
    } else {
      text += phrase[i];
      text += phrase[i + 1];
    }
  }
  text += '\0';  // the second byte of the end unit; std::string adds the first
  return text;
}

}  // namespace

const char* T_KEYBOARD_pcShutdownMessage() {
  // Built for the reader's own thread: the view task draws it while the
  // keyboard task moves on.
  static thread_local std::string text;
  const U32 language = nCurrentLanguage();
  switch (s_shutdown_message.load()) {
    case FIRST_SHUTDOWN_MESSAGE:
      text = fill_figure(UI_Shutdown_In_Seconds[language], '2');
      return text.c_str();
    case SECOND_SHUTDOWN_MESSAGE:
      text = fill_figure(UI_Shutdown_In_Seconds[language], '1');
      return text.c_str();
    case LAST_SHUTDOWN_MESSAGE:
      return UI_Shutting_Down[language];
    default:
      return "\0";  // empty in both forms
  }
}

void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  const char* text = T_KEYBOARD_pcShutdownMessage();
  if (text[0] == '\0' && text[1] == '\0') return;
  // Narrow or wide by the language, in the 17-pixel font (bold Latin face,
  // or the Unicode face), box and text centred.
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, text, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE eType) {
  log_me("keyboard: shutdown of the system");
  static const FOURCHARID kSpared[] = {FOURCC("TDSP"), FOURCC("TKBD"), FOURCC("TSND"), 0};
  U_SHUTDOWN_vShutdown(kSpared);

  U32 display = 0;
  if (H_DATABASE_bFetchU32(FOURCC("TDSP"), &display, nullptr, nullptr) != FALSE) {
    // From message memory: a display task that does not acknowledge in time
    // keeps the message, and its late release frees it.
    auto* msg = static_cast<MSG_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_SHUTDOWN)));
    *msg = MSG_SHUTDOWN{};
    msg->msg.Cmd = CMD_ID_SHUTDOWN;
    const ERC rc = L_MBOX_SendWaitTicks(static_cast<MBOX>(display), &msg->msg.msghdr, SHUTDOWN_PRIORITY,
                                        SEMA_SHUTDOWN_KEYB, T_KEYBOARD_DISPLAY_ACK_MS);
    if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(msg);
  }

  if (s_pfnPowerDownForTests != nullptr) {
    s_pfnPowerDownForTests(eType);
    return;
  }
  if (eType == RESET) U_RESET_vReset(TRUE, FALSE);
  for (U32 i = 0; i < T_KEYBOARD_POWER_HELD_CHECKS && H_KEYBOARD_bIsPowerPressed() != FALSE; ++i) {
    svc_clock::sleep_ms(T_KEYBOARD_POWER_HELD_CHECK_MS);
  }
  H_SHUTDOWN_vShutdown();
}

void T_KEYBOARD_vRestoreFactoryDefaults() {
  H_DATABASE_bUpdateValueBoolean(FOURCC("SDBV"), TRUE, P_NORMAL);
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FOURCC("SBAK"), ice != FALSE ? 7u : 10u, P_NORMAL);
  send_reset_to_tasks();
  H_DATABASE_bUpdateValueBoolean(FOURCC("SRDF"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SCDW"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SCIW"), FALSE, P_NORMAL);
  if (L_TASK_GetID(0) != STARTTASK) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

const KEY_USER* T_KEYBOARD_psKeyHead(HKEY_ID hKey) { return *s_crossKey[hKey].pListHead; }

U32 T_KEYBOARD_u32PowerStage() { return keypress_time; }

void T_KEYBOARD_vResetForTests() {
  for (const KEY_CROSS_REFERENCE& row : s_crossKey) {
    while (KEY_USER* node = *row.pListHead) {
      *row.pListHead = node->next;
      H_MEMORY_vFree(node);
    }
  }
  for (auto& old : s_pKeyOld) old = nullptr;
  goto_timer = mark_key_timer = power_down_timer = 0;
  s_ticksStart = s_ticksStartMarkKey = 0;
  s_bTriggered = s_bTriggeredMarkKey = FALSE;
  keypress_time = 0;
  s_shutdown_message.store(0);
  s_pPollTimer = nullptr;
  s_stop.store(false);
  s_stopped.store(false);
  s_pfnPowerDownForTests = nullptr;
}

void T_KEYBOARD_vSetPowerDownForTests(void (*pfnPowerDown)(SHUTDOWN_TYPE)) { s_pfnPowerDownForTests = pfnPowerDown; }

/*
 * Brings the screen up, then loops on three semaphores: a mailbox signal drains the mailbox and
 * sends each message to a handler by its command, while a timer signal retries start-up
 * registrations that failed. Key messages drive the power-key menu and standby; data messages
 * apply the system state and the brightness. The menu state sits in g_display under its mutex
 * because the view task's layer reads and corrects the same list. Some handlers call functions
 * that lock this mutex while they hold it, so its holder must be able to lock it again.
 * T_DISPLAY_vStart has to run before the loop, as it registers the power key.
 */
#include "ui/t_display.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "board/h_backlight.h"
#include "board/h_display.h"
#include "board/h_keyboard.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/t_display_state.h"
#include "ui/u_active_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace t_display {
STATE g_display;
}  // namespace t_display

using t_display::g_display;

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_display";

constexpr FOURCHARID kCCST = FOURCC("CCST");
constexpr FOURCHARID kSBAK = FOURCC("SBAK");
constexpr FOURCHARID kSPAL = FOURCC("SPAL");
constexpr FOURCHARID kSSEN = FOURCC("SSEN");
constexpr FOURCHARID kCSBM = FOURCC("CSBM");
constexpr FOURCHARID kCKCK = FOURCC("CKCK");

// The key groups the open menu (and standby) claims: every key but power,
// cursor and the zooms without repeat; the zooms and the cursor with it.
constexpr U32 kMenuKeys = 0x1FF8E;
constexpr U32 kZoomKeys = 0x60;
constexpr U32 kCursorKeys = 0x10;
// The union of the three groups above, 0x1FF8E | 0x60 | 0x10 = 0x1FFFE, so a single unregister
// gives back what claim_all_keys took in three calls. A change to one group has to be carried over
// here.
constexpr U32 kAllButPower = 0x1FFFE;

constexpr U32 kOnOffValues[] = {0, 1};            // s_aOnOffValues ("SSEN")
// The position in the array is the choice shown in the row, so the order has to match the value
// tables of the layer: choice 0 is palette 1 and choice 1 is palette 3.
constexpr U32 kBackgroundColorValues[] = {1, 3};  // s_aBackgroundColorValues ("SPAL")

// The zero ends the list for L_SEMA_WaitMultiple.
constexpr SEMA kWaitList[] = {SEMA_MBOX_DISPLAY, SEMA_TIMER_DISPLAY1, SEMA_TIMER_DISPLAY2, 0};

// Owned by the display task's thread.
U32 s_eCurrentState = STATE_STARTUP;
// Non-null exactly while the retry timer is in use; both registrations share it.
TIMER_INFO* s_pA2DTimer = nullptr;
bool s_bPowerKeyRegistered = false;
bool s_bStateSubscribed = false;
std::atomic<bool> s_stop{false};

bool point_of_sale() { return s_eCurrentState == STATE_POINT_OF_SALE; }

// True only when the item was found and is marked valid; on false the caller must supply its own
// default.
bool fetch_u32(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}

// A missing or invalid item counts as standby off, so keys are not swallowed before the item has a
// value.
bool standby_on() {
  BOOLEAN on = FALSE;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchBoolean(kCSBM, &on, &valid, nullptr) != FALSE && valid != FALSE && on != FALSE;
}

// The click of a handled press; in the store demo only the user's own
// presses click, so "CKCK" is raised before it.
void click(bool good) {
  if (point_of_sale()) H_DATABASE_bUpdateValueBoolean(kCKCK, TRUE, P_NORMAL);
  L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void claim_all_keys() {
  U_KEYBOARD_bRegisterKeys(M_DISPLAY, kMenuKeys, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  U_KEYBOARD_bRegisterKeys(M_DISPLAY, kZoomKeys, KEY_CHANGE, TRUE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  U_KEYBOARD_bRegisterKeys(M_DISPLAY, kCursorKeys, KEY_CHANGE, TRUE, FALSE, CURSOR_4, REGISTER_CONTRAST);
}

// Runs for the state found at the subscription and again for each later change. The store demo and
// the two test states force full brightness and the default palette through the database, which
// also shows night mode as off; the other states leave both settings as the user has them.
void apply_operating_mode(U32 state) {
  s_eCurrentState = state;
  switch (state) {
    case STATE_POINT_OF_SALE:
      H_DATABASE_bUpdateValueS32(kSBAK, DISPLAY_BACKLIGHT_MAX, P_NORMAL);
      H_DATABASE_bUpdateValueU32(kSPAL, DEFAULT_PALETTE, P_NORMAL);
      COLOR_vSetPOSPalette();
      break;
    case STATE_INLINE_TEST:
    case STATE_BURN_IN:
      H_DATABASE_bUpdateValueS32(kSBAK, DISPLAY_BACKLIGHT_MAX, P_NORMAL);
      H_DATABASE_bUpdateValueU32(kSPAL, DEFAULT_PALETTE, P_NORMAL);
      COLOR_vSetStandardPalette();
      break;
    default:
      COLOR_vSetStandardPalette();
      break;
  }
}

bool register_power_key() {
  return U_KEYBOARD_bRegisterKeys(M_DISPLAY, KEY_BIT_POWER, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST) !=
         FALSE;
}

// Fetches the state once after subscribing, so a state that was set before the subscription is
// applied too. An unreadable state is no failure: the task stays in STATE_STARTUP until a message
// brings one.
bool subscribe_state() {
  if (H_DATABASE_bRegisterForDataWithConditions(kCCST, M_DISPLAY, TRUE, FALSE, FALSE) == FALSE) return false;
  U32 state = 0;
  if (fetch_u32(kCCST, &state)) apply_operating_mode(state);
  return true;
}

void start_retry_timer() {
  // Both registrations can fail in the same start; the second call must not allocate another timer
  // and lose the first.
  if (s_pA2DTimer != nullptr) return;
  s_pA2DTimer = L_TIMER_Allocate();
  L_TIMER_Start(s_pA2DTimer, T_DISPLAY_RETRY_MS, T_DISPLAY_RETRY_MS, SEMA_TIMER_DISPLAY1);
}

void retry_registrations() {
  // A signal left over from the timer after its release ends here.
  if (s_pA2DTimer == nullptr) return;
  if (!s_bPowerKeyRegistered) s_bPowerKeyRegistered = register_power_key();
  if (!s_bStateSubscribed) s_bStateSubscribed = subscribe_state();
  // The timer goes only when both have succeeded. If the power key registers first, later ticks
  // retry just the subscription.
  if (s_bPowerKeyRegistered && s_bStateSubscribed) {
    L_TIMER_Stop(s_pA2DTimer);
    L_TIMER_Release(s_pA2DTimer);
    s_pA2DTimer = nullptr;
  }
}

// Closes the open menu: its keys (unless the caller keeps them) and layer
// given back, the brightness restored unless it was changed in the menu.
// Under the mutex.
void close_menu(bool keep_keys = false) {
  // Makes closing a closed menu do nothing, which the reset message and standby rely on, as they
  // call this without looking first.
  if (g_display.s_bContrastMenuDisplayed == FALSE) return;
  g_display.s_bContrastMenuDisplayed = FALSE;
  if (!keep_keys) U_KEYBOARD_bUnregisterKeys(M_DISPLAY, kAllButPower);
  // The cursor's first repeat goes back to the menu task's state.
  U32 menu = NO_MENU;
  H_DATABASE_bFetchU32(FOURCC("CMNU"), &menu, nullptr, nullptr);
  H_KEYBOARD_vSetCursorKeyMode(menu != NO_MENU ? HKEY_MENU : HKEY_VIEW);
  U_VIEW_bUnRegisterLayer(CONTRAST_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Goes back to the level saved when the power key was pressed. A change made on the brightness
  // row, or by the layer after a palette change, sets the flag and is kept.
  if (g_display.s_bBacklightChanged == FALSE) H_BACKLIGHT_vRestore();
}

void open_menu() {
  claim_all_keys();
  // A menu is open: the cursor repeats after 400 ms as in the menu task's
  // menus, so a press of an ordinary length steps one row.
  H_KEYBOARD_vSetCursorKeyMode(HKEY_MENU);
  // The layer is registered before the list is built. That works because the caller holds the
  // mutex and T_DISPLAY_vDrawLayer has to take it before it reads the list.
  U_VIEW_bRegisterLayer(T_DISPLAY_vDrawLayer, CONTRAST_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  g_display.s_u32MenuItemCount = t_display::build_rows(g_display.s_aMenuItemList);
  g_display.s_u32ActiveMenuIndex = 0;
  g_display.s_u32TopMenuIndex = 0;
  t_display::clamp_to_list();
  g_display.s_bContrastMenuDisplayed = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The index of a value among a box's values; `fallback` when it is not there.
U32 choice_of(U32 value, const U32 (&values)[2], U32 fallback) {
  for (U32 i = 0; i < 2; ++i) {
    if (values[i] == value) return i;
  }
  return fallback;
}

// Steps a two-choice box's item one choice; false at the end of the list.
bool step_choice(FOURCHARID id, const U32 (&values)[2], S32 step) {
  U32 value = 0;
  if (!fetch_u32(id, &value)) value = values[0];
  // A sonar value above 1 counts as "On", as the layer rewrites it.
  const U32 fallback = id == kSSEN && value > 1 ? 1 : 0;
  const S32 next = static_cast<S32>(choice_of(value, values, fallback)) + step;
  if (next < 0 || next > 1) return false;
  H_DATABASE_bUpdateValueU32(id, values[next], P_NORMAL);
  return true;
}

// North and south on the row list (under the mutex, list clamped).
void move_north() {
  const U32 count = g_display.s_u32MenuItemCount;
  if (g_display.s_u32ActiveMenuIndex == 0) {
    // Wraps from the first row to the last and scrolls so that the last row is the bottom one:
    // with 7 rows the highlight goes to 6 and the top to 1.
    g_display.s_u32ActiveMenuIndex = count - 1;
    g_display.s_u32TopMenuIndex = count > T_DISPLAY_VISIBLE_ROWS ? count - T_DISPLAY_VISIBLE_ROWS : 0;
  } else {
    // The window scrolls only when the highlight stands on its top row. The top cannot go below
    // zero, since the highlight is above zero here and equal to it.
    if (g_display.s_u32ActiveMenuIndex == g_display.s_u32TopMenuIndex) --g_display.s_u32TopMenuIndex;
    --g_display.s_u32ActiveMenuIndex;
  }
  t_display::clamp_to_list();
}

void move_south() {
  const U32 count = g_display.s_u32MenuItemCount;
  if (g_display.s_u32ActiveMenuIndex + 1 >= count) {
    g_display.s_u32ActiveMenuIndex = 0;
    g_display.s_u32TopMenuIndex = 0;
  } else {
    // Scrolls one row when the highlight stands on the last visible one; clamp_to_list then works
    // out the new bottom.
    if (g_display.s_u32ActiveMenuIndex == g_display.s_u32BottomMenuIndex) ++g_display.s_u32TopMenuIndex;
    ++g_display.s_u32ActiveMenuIndex;
  }
  t_display::clamp_to_list();
}

// East (+1) or west (-1) on the highlighted row; false when nothing was done.
bool act_on_row(S32 direction) {
  switch (g_display.s_eActiveMenuItem) {
    case PwrMnu_Sonar_Control:
      return step_choice(kSSEN, kOnOffValues, direction);
    case PwrMnu_Contrast_Adj:
      return step_choice(kSPAL, kBackgroundColorValues, direction);
    case PwrMnu_Backlight_Adj: {
      // Set even if the level cannot move any further, so a press on this row is enough to stop
      // close_menu from restoring the saved level.
      g_display.s_bBacklightChanged = TRUE;
      return H_BACKLIGHT_bChange(direction) != FALSE;
    }
    case PwrMnu_Standby:
      if (direction < 0) return false;
      // Closes the menu and takes the mutex again, although handle_cursor already holds it. East
      // alone enters standby.
      T_DISPLAY_vStandbyMode(TRUE);
      return true;
    case PwrMnu_Jig_Charge:
      if (direction > 0 || g_display.s_bJigChargeOn == FALSE) return false;
      T_DISPLAY_vJigChargeMode();
      return true;
    default:
      return false;
  }
}

void handle_cursor(const MSG_KEY_CHANGE* msg) {
  // Repeats pass as well as presses, so a held cursor keeps moving or stepping.
  if (msg->state == KEY_UP) return;
  bool done = false;
  {
    std::lock_guard lock(g_display.mutex);
    // The list may have changed since the last draw (a downrigger left, ice
    // mode ended): act on the list as it is now.
    g_display.s_u32MenuItemCount = t_display::build_rows(g_display.s_aMenuItemList);
    t_display::clamp_to_list();
    switch (msg->cursor) {
      case CURSOR_NORTH:
        move_north();
        done = true;
        break;
      case CURSOR_SOUTH:
        move_south();
        done = true;
        break;
      case CURSOR_EAST:
        done = act_on_row(1);
        break;
      case CURSOR_WEST:
        done = act_on_row(-1);
        break;
      default:
        break;
    }
  }
  click(done);
  if (done) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void handle_exit_or_power() {
  std::lock_guard lock(g_display.mutex);
  if (g_display.s_bJigChargeOn != FALSE) {
    // Exit ends jig charge; power only clicks.
    click(true);
    return;
  }
  // Leaving takes two presses from a lower row: with row 3 highlighted, the first returns to row 0
  // and the second closes the menu.
  if (g_display.s_u32ActiveMenuIndex != 0) {
    g_display.s_u32ActiveMenuIndex = 0;
    g_display.s_u32TopMenuIndex = 0;
    t_display::clamp_to_list();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    close_menu();
  }
  click(true);
}

// Sorts a key by mode, and the order of the checks matters: releases first, then standby, then the
// closed menu, then the open one. Standby has to come before the menu checks because it claims the
// same keys with no menu open, and a power key must then end standby instead of opening the menu.
void T_DISPLAY_vHandleKeyChange(const MSG_KEY_CHANGE* msg) {
  const bool press = msg->state == KEY_DOWN;
  if (msg->state == KEY_UP) {
    // Takes back the flag that click raised for the press.
    if (point_of_sale()) H_DATABASE_bUpdateValueBoolean(kCKCK, FALSE, P_NORMAL);
    if (msg->key != KEY_BIT_ZOOM_IN && msg->key != KEY_BIT_ZOOM_OUT && msg->key != KEY_BIT_CURSOR) return;
  }
  if (standby_on()) {
    if (msg->key != KEY_BIT_POWER) return;  // swallowed, no click
    T_DISPLAY_vStandbyMode(FALSE);
    if (press) click(true);
    return;
  }
  bool open = false;
  {
    std::lock_guard lock(g_display.mutex);
    open = g_display.s_bContrastMenuDisplayed != FALSE;
  }
  if (!open) {
    // Without the menu only a power press counts; other keys, such as a cursor message still
    // queued when the menu closed, are dropped without a click.
    if (msg->key != KEY_BIT_POWER || !press) return;
    click(true);
    // Must come before the menu can change the brightness, as this is the level close_menu
    // restores.
    H_BACKLIGHT_vSave();
    BOOLEAN quick_setup_done = FALSE;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("SQCD"), &quick_setup_done, &valid, nullptr);
    std::lock_guard lock(g_display.mutex);
    // Outside the store demo the menu stays shut until "SQCD" is valid and true; the press has
    // clicked by then.
    if (point_of_sale() || (valid != FALSE && quick_setup_done != FALSE)) open_menu();
    g_display.s_bBacklightChanged = FALSE;
    return;
  }
  if (msg->key == KEY_BIT_EXIT || msg->key == KEY_BIT_POWER) {
    if (!press) return;
    if (msg->key == KEY_BIT_EXIT) {
      std::lock_guard lock(g_display.mutex);
      // With the countdown running, exit ends just the countdown and the menu comes back with its
      // highlight unchanged.
      if (g_display.s_bJigChargeOn != FALSE)
        t_display::end_jig_charge();
      else {
        handle_exit_or_power();
        return;
      }
      click(true);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return;
    }
    handle_exit_or_power();
    return;
  }
  if (msg->key == KEY_BIT_CURSOR) {
    handle_cursor(msg);
    return;
  }
  // The remaining claimed keys do nothing in the menu and get the bad click, once per press and
  // not for repeats or releases.
  if (press) click(false);
}

void handle_new_data(const MESSAGE_NEW_DATA* msg) {
  if (msg->FourCharId == kCCST) {
    apply_operating_mode(msg->dbValue.u32Val);
  } else if (msg->FourCharId == kSBAK) {
    // Code that writes "SBAK" does not touch the backlight itself; the level takes effect when its
    // message arrives here.
    H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(msg->dbValue.s32Val));
  } else if (msg->FourCharId == FOURCC("CREV")) {
    H_BACKLIGHT_vProcessRevisionBits(msg->dbValue.u32Val);
    H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_MAX);
  }
}

void handle_message(MSGHEADER* header) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(header);
  switch (generic->Cmd) {
    case CMD_ID_SHUTDOWN:
      H_DISPLAY_vPowerDown();
      break;
    case CMD_ID_NEW_DATA:
      handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(header));
      break;
    case CMD_ID_RESET_POS: {
      if (point_of_sale()) H_DATABASE_bUpdateValueS32(kSBAK, DISPLAY_BACKLIGHT_MAX, P_NORMAL);
      {
        std::lock_guard lock(g_display.mutex);
        close_menu();
      }
      H_DATABASE_bUpdateValueU32(kSPAL, DEFAULT_PALETTE, P_NORMAL);
      break;
    }
    case CMD_ID_DISPLAY_SCREEN: {
      BITMAP* bitmap = reinterpret_cast<const MSG_DISPLAY_SCREEN*>(header)->pBitmap;
      if (bitmap != nullptr) {
        H_DISPLAY_vDisplayBitmap(bitmap);
        // The header belongs to this task once the message arrives, so it is freed here, after its
        // pixels have been shown.
        G_BUFFERS_vFreeFullScreenBitmapHeader(bitmap);
      } else {
        log_me("display: a screen to show without a bitmap");
      }
      break;
    }
    case CMD_ID_KEY_CHANGE:
      T_DISPLAY_vHandleKeyChange(reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      // Has to stay inside the handler, since T_DISPLAY_vHandle frees the message as soon as this
      // returns.
      U_KEYBOARD_vLogHandled(M_DISPLAY, reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      break;
    case CMD_ID_RUN_SYSTEM:
      U_PALETTE_vRegisterMenuItem();
      break;
    default:
      break;
  }
}

}  // namespace

const SEMA* T_DISPLAY_psWaitList() { return kWaitList; }

void T_DISPLAY_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_DISPLAY_vMain", static_cast<long>(syscall(SYS_gettid)));
  H_DISPLAY_vInitScreen(M_DISPLAY);
  // A true result is taken to mean that the item existed already. Two display tasks must not run
  // together, so this resets the unit, as does the frame buffer pointer below.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TDSP"), static_cast<U32>(M_DISPLAY), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Display Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_bPowerKeyRegistered = register_power_key();
  if (!s_bPowerKeyRegistered) start_retry_timer();
  s_bStateSubscribed = subscribe_state();
  if (!s_bStateSubscribed) start_retry_timer();
  if (H_DATABASE_bUpdateEverythingVoidPointer(FOURCC("DSFB"), H_DISPLAY_psbGetFrameBufferPointer(), P_NORMAL, D_POINTER,
                                              nullptr, DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Screen Frame Buffer Pointer");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bUpdateEverythingU32(kSPAL, DEFAULT_PALETTE, P_DEFAULT_SETTING, D_UNKNOWN, Pwr_Color_Palette,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SICE"), MODEL_bIceModel(), P_DEFAULT_SETTING, D_UNKNOWN,
                                      Pwr_Ice_Fishing_Mode, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueBoolean(kCSBM, FALSE, P_NORMAL);
  // Comes last, so a task waiting for it finds the mailbox, the frame buffer pointer and the
  // defaults already in the database.
  L_SEMA_Signal(SEMA_DISPINIT_COMPLETE);
}

void T_DISPLAY_vHandle(SEMA fired) {
  if (fired == SEMA_MBOX_DISPLAY) {
    // Takes everything that is waiting, so a further signal for a message already handled finds an
    // empty mailbox and does no harm. Each message is freed right after its handler, which
    // therefore must not keep a pointer into it.
    while (MSGHEADER* msg = L_MBOX_Receive(M_DISPLAY)) {
      handle_message(msg);
      H_MEMORY_vDumpMail(msg);
    }
  } else if (fired == SEMA_TIMER_DISPLAY1) {
    retry_registrations();
  }
  // SEMA_TIMER_DISPLAY2 only wakes the task.
}

void T_DISPLAY_vMain() {
  T_DISPLAY_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    if (s_stop.load()) break;
    if (fired > 0) T_DISPLAY_vHandle(fired);
  }
}

void T_DISPLAY_vStandbyMode(BOOLEAN bOn) {
  bool menu_was_open = false;
  {
    std::lock_guard lock(g_display.mutex);
    menu_was_open = g_display.s_bContrastMenuDisplayed != FALSE;
    // Standby claims the same keys as the menu. A give-back goes to the
    // keyboard task at a lower priority than a claim, so giving the menu's
    // keys back and claiming them again would be served claims first and
    // leave standby without its keys: the menu's claims are kept instead.
    close_menu(bOn != FALSE);
  }
  if (bOn != FALSE) {
    H_BACKLIGHT_vEnableDisableBacklight(FALSE);
    // With the menu open its claims were kept above and cover the same keys, so claiming is needed
    // only without it.
    if (!menu_was_open) claim_all_keys();
  } else {
    H_BACKLIGHT_vEnableDisableBacklight(TRUE);
    U_KEYBOARD_bUnregisterKeys(M_DISPLAY, kAllButPower);
  }
  // Written last: the key handler reads this item to tell whether keys are to be swallowed, and by
  // now the backlight and the keys have been switched.
  H_DATABASE_bUpdateEverythingBoolean(kCSBM, bOn, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_DISPLAY_vJigChargeMode() {
  std::lock_guard lock(g_display.mutex);
  if (g_display.s_bJigChargeOn == FALSE) {
    // Starting from the maximum means that a fetch which fills nothing in leaves full brightness
    // as the level to go back to.
    S32 level = DISPLAY_BACKLIGHT_MAX;
    H_DATABASE_bFetchS32(kSBAK, &level, nullptr, nullptr);
    g_display.s_preJigChargeBacklightSetting = level;
    H_DATABASE_bUpdateValueS32(kSBAK, DISPLAY_BACKLIGHT_MAX, P_NORMAL);
    g_display.s_jigChargeCounter = t_display::kJigChargeStep;
    g_display.s_jigChargeSysTime = static_cast<U32>(svc_clock::mono_ms());
    g_display.s_bJigChargeOn = TRUE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    // Added up as U32 and limited before the cast, so the U8 counter cannot overflow: 55 seconds
    // left plus 10 gives 65, which is cut to 60.
    const U32 more = g_display.s_jigChargeCounter + t_display::kJigChargeStep;
    g_display.s_jigChargeCounter = static_cast<U8>(std::min<U32>(more, t_display::kJigChargeMax));
  }
}

T_DISPLAY_MENU_STATE T_DISPLAY_sMenuState() {
  std::lock_guard lock(g_display.mutex);
  T_DISPLAY_MENU_STATE s{};
  std::copy(std::begin(g_display.s_aMenuItemList), std::end(g_display.s_aMenuItemList), s.aMenuItemList);
  s.u32MenuItemCount = g_display.s_u32MenuItemCount;
  s.u32ActiveMenuIndex = g_display.s_u32ActiveMenuIndex;
  s.u32TopMenuIndex = g_display.s_u32TopMenuIndex;
  s.u32BottomMenuIndex = g_display.s_u32BottomMenuIndex;
  s.eActiveMenuItem = g_display.s_eActiveMenuItem;
  s.bMenuOpen = g_display.s_bContrastMenuDisplayed;
  s.bBacklightChanged = g_display.s_bBacklightChanged;
  s.bJigChargeOn = g_display.s_bJigChargeOn;
  s.u8JigChargeCounter = g_display.s_jigChargeCounter;
  s.bRetryTimerRunning = s_pA2DTimer != nullptr;
  return s;
}

// Resets variables only: keys, layer, timer and database items that were registered stay
// registered. Clearing lastPalette makes the next draw take the palette as it is, without changing
// the brightness.
void T_DISPLAY_vResetForTests() {
  std::lock_guard lock(g_display.mutex);
  std::fill(std::begin(g_display.s_aMenuItemList), std::end(g_display.s_aMenuItemList), 0u);
  g_display.s_u32MenuItemCount = 0;
  g_display.s_u32ActiveMenuIndex = 0;
  g_display.s_u32TopMenuIndex = 0;
  g_display.s_u32BottomMenuIndex = 0;
  g_display.s_eActiveMenuItem = PwrMnu_Dromel_Controls;
  g_display.s_bContrastMenuDisplayed = FALSE;
  g_display.s_bBacklightChanged = FALSE;
  g_display.s_bJigChargeOn = FALSE;
  g_display.s_jigChargeCounter = 0;
  g_display.s_jigChargeSysTime = 0;
  g_display.s_preJigChargeBacklightSetting = 0;
  g_display.lastPalette.reset();
  s_eCurrentState = STATE_STARTUP;
  s_pA2DTimer = nullptr;
  s_bPowerKeyRegistered = false;
  s_bStateSubscribed = false;
}

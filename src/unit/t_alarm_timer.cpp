/*
 * Carries one user-set countdown from set-up to warning. The length is held twice, as total
 * seconds and as hours, minutes and seconds: keys step the fields, which are joined into the
 * total, and a loaded or restored total is split back. Flags tell whether the dialog is open, its
 * save question is up, the countdown runs or the warning awaits an answer. A periodic check turns
 * an expired countdown into the warning, and an answer or a limit ends that and withdraws the
 * alarm.
 */
#include "unit/t_alarm_timer.h"

#include <atomic>
#include <cstdio>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "assets/images.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_tick.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_dialog.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "unit/t_info.h"

namespace {

constexpr U32 kDialogKeys = 0x3EE;  // every key but power and the cursor
constexpr U32 kConfirmLimit = 30;   // seconds counted before the warning closes itself
constexpr U32 kMaxHours = 23;
constexpr U32 kMaxMinutes = 59;
constexpr CURSOR_POSITION kNoDirection = static_cast<CURSOR_POSITION>(10);
constexpr COLOR kWhite = 0xFFFF;

std::atomic<U32> s_u32TimerValue{0};
std::atomic<U32> s_u32TimerValueHours{0};
std::atomic<U32> s_u32TimerValueMinutes{0};
std::atomic<U32> s_u32TimerValueSeconds{0};
// Length at the moment the dialog opened; key_exit compares against it to detect a change, and
// "No" puts it back.
U32 s_u32TimerValueOld = 0;
std::atomic<U32> s_u32StartTimer{0};
std::atomic<U32> s_u32ExceedTimer{0};
std::atomic<BOOLEAN> s_bTimerLaunched{FALSE};
std::atomic<BOOLEAN> s_bTimerToConfirm{FALSE};
std::atomic<BOOLEAN> s_bTimerDisplayed{FALSE};
std::atomic<BOOLEAN> s_bExitWarning{FALSE};
std::atomic<TIMER_ITEM> s_u8TimerHighlightItem{ITEM_HOURS};
std::atomic<BOOLEAN> s_bCursorPressed{FALSE};
std::atomic<CURSOR_POSITION> s_cpCursorPosition{kNoDirection};
// Counts redraws with the cursor held; it stays at 255 instead of wrapping, or a long hold would
// fall back to slow steps.
U8 u8steps = 0;  // the view task's thread
std::atomic<U8> ConfirmTimer{0};

U32 now_ms() { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
const char* say(const ARRAY_OF_STRING_PTRS& p) { return p[nCurrentLanguage() % LANGUAGE_COUNT]; }

void split(U32 value) {
  s_u32TimerValueHours.store(value / 3600);
  s_u32TimerValueMinutes.store(value / 60 % 60);
  s_u32TimerValueSeconds.store(value % 60);
}
void join() {
  s_u32TimerValue.store(s_u32TimerValueHours.load() * 3600 + s_u32TimerValueMinutes.load() * 60 +
                        s_u32TimerValueSeconds.load());
}

void write_itaw(U32 seconds) { H_DATABASE_bUpdateValueS32(FOURCC("ITAW"), static_cast<S32>(seconds), P_NORMAL); }

// Both lines share the priority MENU_ALARM_TIMER_START, so one takes the other's place; the old
// line is unregistered before the new one is added.
void menu_to_stop() {
  U_MENU_bUnregisterMainMenuItem(&Alarm_Start_Timer, &UI_Alarms);
  U_MENU_bRegisterMainActionMenu(&Timer_Stop_Timer, &UI_Alarms, MENU_ALARM_TIMER_START, T_ALARM_vClearTimer, FALSE,
                                 M_BASIC);
}
void menu_to_start() {
  U_MENU_bUnregisterMainMenuItem(&Timer_Stop_Timer, &UI_Alarms);
  U_MENU_bRegisterMainActionMenu(&Alarm_Start_Timer, &UI_Alarms, MENU_ALARM_TIMER_START, T_ALARM_vStartTimer, FALSE,
                                 M_BASIC);
}

// Takes over the message: it is freed here when "TALR" cannot be fetched, otherwise it goes to the
// alarm task, so callers must not touch it afterwards.
void post_to_alarm_task(MSGHEADER* msg) {
  MBOX alarm = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TALR"), &alarm) == FALSE) {
    H_MEMORY_vFree(msg);
    return;
  }
  H_MEMORY_eSendMail(alarm, msg, NORMAL_PRIORITY);
}
void post_clear() {
  auto* m = H_MEMORY_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
  m->Priority = TIMER_ALARM;
  post_to_alarm_task(&m->header.msghdr);
}
void post_set() {
  auto* m = H_MEMORY_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
  m->Priority = TIMER_ALARM;
  m->InitialToneID = TONE_ALARM_ALERT;
  m->ReminderToneID = TONE_ALARM_ALERT;
  post_to_alarm_task(&m->header.msghdr);
}

void give_back_warning() {
  U_VIEW_bUnRegisterLayer(ALARM_TIMER_WARNING_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEYS);
}
void close_dialog() {
  s_bTimerDisplayed.store(FALSE);
  s_bExitWarning.store(FALSE);
  U_VIEW_bUnRegisterLayer(ALARM_TIMER_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEYS);
}

// Stores both times before setting the launched flag, since the check in the info task reads them
// once it sees the flag. The end may wrap past 32 bits; the check works with differences, which
// still come out right.
void start_countdown() {
  const U32 start = now_ms();
  s_u32StartTimer.store(start);
  s_u32ExceedTimer.store(start + s_u32TimerValue.load() * 1000u);
  menu_to_stop();
  s_bTimerLaunched.store(TRUE);
}

// Clearing without the click: the warning, its keys and the menu line.
void clear_quietly() {
  // With nothing counting down, "ITAW" shows the full set length again rather than the last
  // remainder.
  write_itaw(s_u32TimerValue.load());
  give_back_warning();
  menu_to_start();
  // An alarm has been posted only if the warning is up; stopping a running countdown has none to
  // withdraw.
  if (s_bTimerToConfirm.load() != FALSE) post_clear();
  s_bTimerToConfirm.store(FALSE);
  s_bTimerLaunched.store(FALSE);
}

// One step of the highlighted field in a direction; false at its limit.
bool step_field(TIMER_ITEM item, bool up) {
  std::atomic<U32>* field = item == ITEM_HOURS     ? &s_u32TimerValueHours
                            : item == ITEM_MINUTES ? &s_u32TimerValueMinutes
                            : item == ITEM_SECONDS ? &s_u32TimerValueSeconds
                                                   : nullptr;
  if (field == nullptr) return false;
  const U32 limit = item == ITEM_HOURS ? kMaxHours : kMaxMinutes;
  const U32 v = field->load();
  // A field stops at its limit without carrying: minutes at 59 stay there on a step up and leave
  // the hours alone. At 0 a step down is refused, as the unsigned value would wrap.
  if (up ? v >= limit : v == 0) return false;
  field->store(up ? v + 1 : v - 1);
  // The total must follow each step, because saving, starting and the exit comparison read the
  // total, not the fields.
  join();
  return true;
}

void key_east() {
  // Tested first because a countdown can expire while the dialog is open; the warning's answer
  // must then win over the highlighted row.
  if (s_bTimerToConfirm.load() != FALSE) {  // "Repeat"
    give_back_warning();
    post_clear();
    if (s_u32TimerValue.load() != 0) {
      click(true);
      start_countdown();
    } else {
      click(false);
    }
    s_bTimerToConfirm.store(FALSE);
    return;
  }
  const TIMER_ITEM item = s_u8TimerHighlightItem.load();
  if (s_bExitWarning.load() != FALSE || item == ITEM_SAVE_AND_CLOSE) {  // "Yes" or "Save"
    close_dialog();
    write_itaw(s_u32TimerValue.load());
    H_DATABASE_bUpdateValueU32(FOURCC("STAW"), s_u32TimerValue.load(), P_NORMAL);
    click(true);
    return;
  }
  if (item <= ITEM_SECONDS) {
    click(step_field(item, true));
    return;
  }
  // A zero length fails this test and ends in the bad click below, with the dialog still open.
  // Otherwise T_ALARM_vStartTimer gives the good click, so none is sent here.
  if (item == ITEM_SAVE_AND_START && s_u32TimerValue.load() != 0) {
    close_dialog();
    T_ALARM_vStartTimer();
    H_DATABASE_bUpdateValueU32(FOURCC("STAW"), s_u32TimerValue.load(), P_NORMAL);
    return;
  }
  click(false);
}

void key_west() {
  if (s_bTimerToConfirm.load() != FALSE) {  // "Clear"
    T_ALARM_vClearTimer();
    return;
  }
  if (s_bExitWarning.load() != FALSE) {  // "No"
    // Both forms of the length go back, since the dialog draws the fields and the next step would
    // join them into the total again.
    s_u32TimerValue.store(s_u32TimerValueOld);
    split(s_u32TimerValueOld);
    close_dialog();
    click(true);
    return;
  }
  const TIMER_ITEM item = s_u8TimerHighlightItem.load();
  click(item <= ITEM_SECONDS && step_field(item, false));
}

void key_north_south(bool north) {
  if (s_bTimerToConfirm.load() != FALSE || s_bExitWarning.load() != FALSE) return;
  const TIMER_ITEM item = s_u8TimerHighlightItem.load();
  // The highlight does not wrap round: north on hours and south on Save are refused, which also
  // keeps the value inside TIMER_ITEM.
  if (north ? item == ITEM_HOURS : item == ITEM_SAVE_AND_CLOSE) {
    click(false);
    return;
  }
  s_u8TimerHighlightItem.store(static_cast<TIMER_ITEM>(north ? item - 1 : item + 1));
  click(true);
}

// The warning swallows Exit without a click, and the save question refuses it with one. Otherwise
// an unchanged length closes the dialog at once, while a changed one brings up the question.
void key_exit() {
  if (s_bTimerToConfirm.load() != FALSE) return;
  if (s_bExitWarning.load() != FALSE) {
    click(false);
    return;
  }
  click(true);
  if (s_u32TimerValue.load() == s_u32TimerValueOld) {
    close_dialog();
  } else {
    s_bExitWarning.store(TRUE);
  }
}

const FONT_DEF* font17(bool bold) {
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) return arialuni_size17_font_def_ptr;
  return bold ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}
COLOR entry(U32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n & 0xFF] : 0; }
S32 width_of(const char* t, const FONT_DEF* f) {
  return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(t)));
}
void put(BITMAP* b, const char* t, S32 x, S32 y, COLOR c, const FONT_DEF* f) {
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, reinterpret_cast<const BYTE*>(t));
}
// An ASCII text in the language's form.
void to_lang(char* dest, size_t size, const char* ascii) {
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    U_WSTRING_vAscii2Unicode(dest, ascii, 0, TRUE);
  } else {
    std::snprintf(dest, size, "%s", ascii);
  }
}

// The held-cursor acceleration of one redraw.
void accelerate() {
  const TIMER_ITEM item = s_u8TimerHighlightItem.load();
  const CURSOR_POSITION dir = s_cpCursorPosition.load();
  const bool held = s_bCursorPressed.load() != FALSE && (dir == CURSOR_EAST || dir == CURSOR_WEST) &&
                    item <= ITEM_SECONDS && s_bExitWarning.load() == FALSE;
  if (!held) {
    u8steps = 0;
    return;
  }
  // The first three redraws add nothing, so a short press makes just the one step of its key
  // message. Then the steps per redraw grow with the hold: 1 at redraw 4, 2 at 5, 3 at 10 and at
  // most 52 at 255.
  if (u8steps < 255) ++u8steps;
  if (u8steps < 4) return;
  const U32 steps = u8steps / 5u + 1u;
  for (U32 i = 0; i < steps; ++i) {
    if (!step_field(item, dir == CURSOR_EAST)) break;
  }
}

}  // namespace

// The old length is taken before the keys are registered, as leaving the dialog depends on it. The
// cursor is registered apart, with KEY_CHANGE, so that its release arrives too; without it
// accelerate would go on stepping.
void T_ALARM_vInitTimer() {
  U_MENU_vClearMenus();
  s_u8TimerHighlightItem.store(ITEM_HOURS);
  s_bTimerDisplayed.store(TRUE);
  s_bExitWarning.store(FALSE);
  s_u32TimerValueOld = s_u32TimerValue.load();
  U_VIEW_bRegisterLayer(T_ALARM_vDrawTimer, ALARM_TIMER_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  click(true);
  U_KEYBOARD_bRegisterKeys(M_ALARM, kDialogKeys, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
  U_KEYBOARD_bRegisterKeys(M_ALARM, KEY_BIT_CURSOR, KEY_CHANGE, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
}

void T_ALARM_vStartTimer() {
  if (s_u32TimerValue.load() == 0) {
    click(false);
    return;
  }
  click(true);
  start_countdown();
}

void T_ALARM_vClearTimer() {
  click(true);
  clear_quietly();
}

void T_ALARM_vCheckTimer() {
  if (s_bTimerLaunched.load() != FALSE) {
    const U32 now = now_ms();
    const U32 length = s_u32ExceedTimer.load() - s_u32StartTimer.load();
    // Unsigned subtraction gives the elapsed time across a wrap of the millisecond counter: a
    // start at 0xFFFFF000 with 10000 ms ends at 0x1710, yet the difference is still 10000. At
    // exactly the full length the countdown still counts as running.
    if (now - s_u32StartTimer.load() > length) {
      s_bTimerLaunched.store(FALSE);
      ConfirmTimer.store(0);
      U_VIEW_bRegisterLayer(T_ALARM_vDrawTimerWarning, ALARM_TIMER_WARNING_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                            nullptr, nullptr);
      U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
      s_bTimerToConfirm.store(TRUE);
      post_set();
    } else {
      // Rounds down: 8500 ms left is published as 8.
      write_itaw((s_u32ExceedTimer.load() - now) / 1000u);
    }
    return;
  }
  if (s_bTimerToConfirm.load() == FALSE) return;
  // Thirty calls raise the count from 0 to 30 and the 31st clears the warning, without a click
  // since no key was pressed.
  if (ConfirmTimer.load() < kConfirmLimit) {
    ConfirmTimer.store(static_cast<U8>(ConfirmTimer.load() + 1));
    return;
  }
  clear_quietly();
  ConfirmTimer.store(0);
}

// FALSE means neither the dialog nor the warning is up, and the key is left to the caller. While
// one of them is up every key is taken, even releases and refused keys.
BOOLEAN T_ALARM_bHandleTimerKey(const MSG_KEY_CHANGE* k) {
  if (k == nullptr) return FALSE;
  if (s_bTimerDisplayed.load() == FALSE && s_bTimerToConfirm.load() == FALSE) return FALSE;
  if (k->key == KEY_BIT_CURSOR) {
    const bool released = k->cursor == CURSOR_UP || k->state == KEY_UP;
    // Stored before the early return, because the draw function reads both to start or stop the
    // held-cursor steps.
    s_bCursorPressed.store(released ? FALSE : TRUE);
    s_cpCursorPosition.store(k->cursor);
    if (released) return TRUE;
    switch (k->cursor) {
      case CURSOR_NORTH:
        key_north_south(true);
        break;
      case CURSOR_SOUTH:
        key_north_south(false);
        break;
      case CURSOR_EAST:
        key_east();
        break;
      case CURSOR_WEST:
        key_west();
        break;
      default:
        click(false);
        break;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  if (k->state != KEY_DOWN) return TRUE;
  if (k->key == KEY_BIT_EXIT) {
    key_exit();
  } else {
    click(false);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  // Runs before the fields are read, so this frame already shows the new value. The length can
  // therefore also change in the view task's thread.
  accelerate();
  T_MENU_vDrawMaskBackground(pBitmap);
  const S32 origin = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 x = origin + (390 - origin) / 2;
  const FONT_DEF* f = font17(false);
  const FONT_DEF* fb = font17(true);
  POINT box{x, 170};
  G_BOX_vDrawFilled(pBitmap, entry(236), &box, 410, 310);
  G_BOX_vDraw(pBitmap, entry(241), &box, 410, 310);
  POINT bar{x + 1, 440};
  G_BOX_vDrawFilled(pBitmap, entry(237), &bar, 408, 38);
  const char* title = say(Alarm_Timer_Setup);
  put(pBitmap, title, x + (410 - width_of(title, fb)) / 2, 452, kWhite, fb);
  const TIMER_ITEM highlight = s_u8TimerHighlightItem.load();
  const U32 values[3] = {s_u32TimerValueHours.load(), s_u32TimerValueMinutes.load(), s_u32TimerValueSeconds.load()};
  const ARRAY_OF_STRING_PTRS* units[3] = {&Timer_hr, &Timer_min, &Timer_sec};
  const ICON* left = &QV_Druve_Selection_Arrow_Left;
  const ICON* right = &QV_Druve_Selection_Arrow_Right;
  for (U32 i = 0; i < 5; ++i) {
    // A larger y is higher up: hours sit at 384, under the title bar at 440, and each further row
    // is 52 lower, down to 176 for Save.
    const S32 rowY = 384 - static_cast<S32>(i) * 52;
    const S32 textY = rowY + 19;
    const bool lit = highlight == static_cast<TIMER_ITEM>(i);
    if (i < 3) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", static_cast<int>(values[i]));
      char shown[40];
      to_lang(shown, sizeof shown, digits);
      const S32 valueX = x + 230 - width_of(shown, fb);
      if (lit) {
        POINT l{x + 150, rowY + 12};
        G_ICON_vPut(pBitmap, left, &l);
        POINT r{x + 250, rowY + 12};
        G_ICON_vPut(pBitmap, right, &r);
      }
      put(pBitmap, shown, valueX, textY, lit ? entry(241) : kWhite, fb);
      put(pBitmap, say(*units[i]), x + 290, textY, kWhite, f);
    } else {
      const char* label = say(i == ITEM_SAVE_AND_START ? Timer_Start : Timer_Save);
      put(pBitmap, label, x + 20, textY, kWhite, fb);
      if (lit) {
        POINT a{x + 1, rowY};
        G_BOX_vDraw(pBitmap, entry(241), &a, 408, 54);
        POINT b{x + 2, rowY + 1};
        G_BOX_vDraw(pBitmap, entry(241), &b, 406, 52);
        POINT c{x + 3, rowY + 2};
        G_BOX_vDraw(pBitmap, entry(241), &c, 404, 50);
        POINT arrow{x + 410 - 40, rowY + 12};
        G_ICON_vPut(pBitmap, &QV_Druve_Action_Arrow, &arrow);
      }
    }
  }
  if (s_bExitWarning.load() != FALSE) {
    U_DIALOG_vDrawDialogWithConfirm(pBitmap, say(Timer_Confirm), say(Timer_Save_Changes), f, say(Timer_No),
                                    say(Timer_Yes), JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  }
}

void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, say(Timer_Confirm), say(Timer_Alarm), font17(false), say(Timer_Clear),
                                  say(Timer_Repeat), JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}

BOOLEAN T_ALARM_bTimerSetupOpen() { return s_bTimerDisplayed.load(); }

void T_ALARM_vLoadTimer(U32 u32Seconds) {
  // A length above 23:59:59 (86399 s) becomes 0 rather than the maximum, so 86400 loads as 0 and
  // the hours field stays within 23.
  const U32 v = u32Seconds > kMaxHours * 3600 + 59 * 60 + 59 ? 0 : u32Seconds;
  s_u32TimerValue.store(v);
  split(v);
}

// The order counts: clear_quietly publishes the old length in "ITAW", so zero is written after it.
// An open dialog closes without saving.
void T_ALARM_vStopTimer() {
  if (s_bTimerLaunched.load() != FALSE || s_bTimerToConfirm.load() != FALSE) clear_quietly();
  if (s_bTimerDisplayed.load() != FALSE) close_dialog();
  s_u32TimerValue.store(0);
  split(0);
  write_itaw(0);
  ConfirmTimer.store(0);
}

T_ALARM_TIMER_STATE T_ALARM_sTimerState() {
  return {s_u32TimerValue.load(),        s_u32TimerValueHours.load(),
          s_u32TimerValueMinutes.load(), s_u32TimerValueSeconds.load(),
          s_bTimerLaunched.load(),       s_bTimerToConfirm.load(),
          s_bTimerDisplayed.load(),      s_bExitWarning.load(),
          s_u8TimerHighlightItem.load(), ConfirmTimer.load()};
}

// Resets the variables alone; registered layers, keys and menu lines stay as they are.
void T_ALARM_vResetTimerForTests() {
  s_u32TimerValue.store(0);
  split(0);
  s_u32TimerValueOld = 0;
  s_u32StartTimer.store(0);
  s_u32ExceedTimer.store(0);
  s_bTimerLaunched.store(FALSE);
  s_bTimerToConfirm.store(FALSE);
  s_bTimerDisplayed.store(FALSE);
  s_bExitWarning.store(FALSE);
  s_u8TimerHighlightItem.store(ITEM_HOURS);
  s_bCursorPressed.store(FALSE);
  s_cpCursorPosition.store(kNoDirection);
  u8steps = 0;
  ConfirmTimer.store(0);
}

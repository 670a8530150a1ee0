// The wireless remote's key actions: the view class of the current view, the
// MARK, MENU and PLUS/MINUS actions of the action tables, and the
// confirmation shown for them (the setting's menu, or a box with the
// setting's new value that goes after 2 s).
#include <cstdio>
#include <cstring>

#include "accessory/accessory_hooks.h"
#include "accessory/t_btremote.h"
#include "accessory/t_btremote_state.h"
#include "assets/images.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_messagebox.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "unit/t_info.h"

using namespace btremote;

namespace {

// Runs the actions assigned to MARK, MENU and PLUS/MINUS. A key function takes a row from an
// action table by view class and option, show_confirmation opens the setting's menu or a box, and
// then the row's function runs or a cursor key sent to the menu task steps the setting. The box
// and its title lie in TASK_STATE, are shared with the drawing callback and need RES_BT_REMOTE.
// T_BTREMOTE_vClearVisualConfirmation ends every confirmation and frees the box, whether called by
// the timer or by the next key.
constexpr U32 kNoSelection = static_cast<U32>(-1);

// Indexed by the menu's selection, so selection 0 is "Palette 1". The length is repeated as a
// bound in T_BTREMOTE_vPaletteStatement.
const char* const kSonarColors[19] = {"Palette 1",  "Palette 2",  "Palette 3",  "Palette 4",  "Palette 5",
                                      "Palette 6",  "Palette 7",  "Palette 8",  "Palette 9",  "Palette 10",
                                      "Palette 11", "Palette 12", "Palette 13", "Palette 14", "Palette 15",
                                      "Palette 16", "Palette 17", "Palette 18", "Palette 19"};
const char* const kSIColors[12] = {"Palette 1", "Palette 2", "Palette 3",  "Palette 4",  "Palette 5",  "Palette 6",
                                   "Palette 7", "Palette 8", "Palette 9", "Palette 10", "Palette 11", "Palette 12"};

// Compares entry 0, the English text, so the test works in every display language. Rewording such
// a phrase breaks the special cases that depend on it.
bool titled(MENU_TITLE pTitle, const char* pcEnglish) {
  return pTitle != nullptr && (*pTitle)[0] != nullptr && std::strcmp((*pTitle)[0], pcEnglish) == 0;
}

bool mss_title(MENU_TITLE pTitle) { return titled(pTitle, "Deploy/Retract") || titled(pTitle, "360 Pinging"); }

// A phrase missing in the current language falls back to entry 0.
const char* text(MENU_TITLE pTitle) {
  if (pTitle == nullptr) return "";
  const char* t = (*pTitle)[nCurrentLanguage()];
  return t != nullptr ? t : (*pTitle)[0];
}

// Only the presence of 'TMNU' counts; the fetched mailbox is not used.
bool menu_task_up() {
  MBOX m = 0;
  return H_DATABASE_bFetchMailbox(FOURCC("TMNU"), &m) != FALSE;
}

REMOTE_KEY_VIEW chart_class() {
  return ACCESSORY_bIsChartShoalcraft() != FALSE || ACCESSORY_bIsChartTovrine() != FALSE
             ? REMOTE_VIEW_CHART_QOR
             : REMOTE_VIEW_CHART_NAV;
}

// Opens (or prepares) the setting's menu.
void open_menu(const REMOTE_KEY_ACTION* a, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  // Index 0 means the setting already has its own menu; any other value is a menu kind that must
  // be registered on the spot.
  if (a->u32AddMenuIndex != 0) {
    T_BTREMOTE_vAddUnhandledMenu(a, bDisplayMenu, bLoopValues);
  } else {
    U_MENU_vActivateSingleCenteredMenu(a->pString, state().s_eCurrentView.load(), bDisplayMenu, bLoopValues,
                                       a->pLocationMenuString);
  }
}

// Shows at most one menu or box. A repeated press finds it already there and changes nothing here,
// so only the value is stepped. A row with VISUAL_CONF_NONE sets neither title.
void show_confirmation(const REMOTE_KEY_ACTION* a, BOOLEAN bLoopValues) {
  TASK_STATE& s = state();
  if (a->eConf == VISUAL_CONF_MENU) {
    s.s_pMenuString = a->pString;
  } else if (a->eConf == VISUAL_CONF_MESSAGEBOX) {
    MutexGuard lock(RES_BT_REMOTE);
    s.s_pMessageBoxString = a->pString;
  }
  if (s.s_pMenuString != nullptr && s.s_bMenuActive == FALSE) {
    open_menu(a, TRUE, bLoopValues);
    s.s_bMenuActive = TRUE;
    return;
  }
  bool need_box = false;
  {
    MutexGuard lock(RES_BT_REMOTE);
    need_box = s.s_pMessageBoxString != nullptr && s.s_pMessageBox == nullptr;
  }
  if (!need_box) return;
  // The menu is prepared without being displayed, because the box takes its value text from it.
  // This call and the allocation run outside the lock.
  open_menu(a, FALSE, bLoopValues);
  auto* box = static_cast<CONF_MSG_BOX*>(H_MEMORY_pvMalloc(sizeof(CONF_MSG_BOX)));
  std::memset(static_cast<void*>(box), 0, sizeof *box);
  box->pTitle = a->pString;
  box->pTitleIcon = &confirm_icon;
  {
    MutexGuard lock(RES_BT_REMOTE);
    // The pointer is published only after the box is filled, so the drawing callback never sees a
    // half-built one.
    s.s_pMessageBox = box;
  }
  U_VIEW_bRegisterLayer(T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Steps the open menu one value to the right.
void step_menu() {
  if (menu_task_up()) post_key_pair(M_MENU, KEY_BIT_CURSOR, CURSOR_EAST);
}

template <size_t N>
const REMOTE_KEY_ACTION* row_of(REMOTE_KEY_ACTION (&table)[N], U32 u32Option) {
  // An option beyond the table gives nullptr, which the key functions treat as "do nothing".
  return u32Option < N ? &table[u32Option] : nullptr;
}

// Ice mode changes the table for the 2D sonar only. View classes without a table give nullptr, so
// the key is ignored there.
const REMOTE_KEY_ACTION* menu_action(REMOTE_KEY_VIEW eView, U32 u32Option) {
  const BOOLEAN ice = state().s_bInIceMode;
  switch (eView) {
    case REMOTE_VIEW_SONAR_2D:
      return ice != FALSE ? row_of(s_KeyActionICE_Sonar2D_Menu, u32Option) : row_of(s_KeyActionSonar2D_Menu, u32Option);
    case REMOTE_VIEW_CHART_NAV: return row_of(s_KeyActionChartNav_Menu, u32Option);
    case REMOTE_VIEW_CHART_QOR: return row_of(s_KeyActionChartQor_Menu, u32Option);
    case REMOTE_VIEW_FLASHER: return row_of(s_KeyActionICE_Flasher_Menu, u32Option);
    default: return nullptr;
  }
}

const REMOTE_KEY_ACTION* plus_minus_action(REMOTE_KEY_VIEW eView, U32 u32Option) {
  const BOOLEAN ice = state().s_bInIceMode;
  switch (eView) {
    case REMOTE_VIEW_SONAR_2D:
      return ice != FALSE ? row_of(s_KeyActionICE_Sonar2D_PlusMinus, u32Option)
                          : row_of(s_KeyActionSonar2D_PlusMinus, u32Option);
    case REMOTE_VIEW_CHART_NAV: return row_of(s_KeyActionChartNav_PlusMinus, u32Option);
    case REMOTE_VIEW_CHART_QOR: return row_of(s_KeyActionChartQor_PlusMinus, u32Option);
    case REMOTE_VIEW_FLASHER: return row_of(s_KeyActionICE_Flasher_PlusMinus, u32Option);
    default: return nullptr;
  }
}

// The caller must hold RES_BT_REMOTE. The title is tested before it is cleared, and emptying the
// saved state text lets the next box of that kind capture a new one.
void free_box_locked(TASK_STATE& s) {
  if (mss_title(s.s_pMessageBoxString)) {
    s.s_u32MSSCurrentState = 0;
    s.s_cMSSStateString[0] = '\0';
  }
  H_MEMORY_vFree(s.s_pMessageBox);
  s.s_pMessageBox = nullptr;
  s.s_pMessageBoxString = nullptr;
}

}  // namespace

// Maps the view number to the class whose assignments apply. In split views the active pane
// decides: view 26 gives DI for the right pane and 2D otherwise. A pane that is neither left nor
// right takes the second choice, and a pane without assignments, such as the right one of view 50,
// gives REMOTE_VIEW_INVALID.
REMOTE_KEY_VIEW T_BTREMOTE_eActiveView() {
  const S32 v = state().s_eCurrentView.load();
  const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
  const bool left = pane == SPLIT_LEFT_WINDOW;
  const bool right = pane == SPLIT_RIGHT_WINDOW;
  switch (v) {
    case 21: case 22: case 27: case 30: case 32: case 33: case 69: case 70: case 71: case 72:
      return REMOTE_VIEW_SONAR_2D;
    case 23: case 35: return REMOTE_VIEW_SONAR_DI;
    case 24: case 37: return REMOTE_VIEW_SONAR_SI;
    case 25: case 60: return REMOTE_VIEW_SONAR_360;
    case 26: return right ? REMOTE_VIEW_SONAR_DI : REMOTE_VIEW_SONAR_2D;
    case 28: case 38: return left ? REMOTE_VIEW_SONAR_SI : REMOTE_VIEW_SONAR_DI;
    case 29: case 36: return right ? REMOTE_VIEW_SONAR_SI : REMOTE_VIEW_SONAR_2D;
    case 31: return right ? REMOTE_VIEW_SONAR_360 : REMOTE_VIEW_SONAR_2D;
    case 34: return left ? REMOTE_VIEW_SONAR_DI : REMOTE_VIEW_SONAR_SI;
    case 39: return left ? REMOTE_VIEW_SONAR_SI : REMOTE_VIEW_SONAR_2D;
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 58: case 73:
    case 76:
      return chart_class();
    case 50: return left ? chart_class() : REMOTE_VIEW_INVALID;
    case 104: return right ? chart_class() : REMOTE_VIEW_INVALID;
    case 52: case 75: return right ? chart_class() : REMOTE_VIEW_SONAR_2D;
    case 53: return right ? chart_class() : REMOTE_VIEW_SONAR_DI;
    case 54: case 55: return right ? chart_class() : REMOTE_VIEW_SONAR_SI;
    case 59: return left ? chart_class() : REMOTE_VIEW_SONAR_SI;
    case 66: case 67: return left ? REMOTE_VIEW_FLASHER : REMOTE_VIEW_SONAR_2D;
    case 68: return REMOTE_VIEW_FLASHER;
    case 74: return left ? REMOTE_VIEW_FLASHER : chart_class();
    default: return REMOTE_VIEW_INVALID;
  }
}

void T_BTREMOTE_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Option) {
  const REMOTE_KEY_ACTION* a = menu_action(eView, u32Option);
  if (a == nullptr) return;
  // A row with neither a function nor a setting is an action this unit lacks, so the user gets a
  // message instead.
  if (a->pfn == nullptr && a->fcid == 0) {
    T_MESSAGEBOX_vSetupBasicMessage(text(&BTR_Feature_Not_Supported), 2);
    return;
  }
  // Comes before the step, since the cursor key needs an open or prepared menu to act on.
  show_confirmation(a, TRUE);
  if (a->pfn != nullptr) {
    a->pfn();
  } else {
    step_menu();
  }
  T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
}

void T_BTREMOTE_vKeyMark(U32 u32Option) {
  const REMOTE_KEY_ACTION* a = state().s_bInIceMode != FALSE ? row_of(s_KeyActionICE_MarkHold, u32Option)
                                                             : row_of(s_KeyAction_MarkHold, u32Option);
  if (a == nullptr) return;
  // Looping past the last value is requested for 'SSEN' only.
  show_confirmation(a, a->fcid == FOURCC("SSEN") ? TRUE : FALSE);
  if (a->pfn != nullptr) {
    a->pfn();
  } else {
    step_menu();
  }
  // Only a box is timed here. A menu opened by MARK stays until something else clears it.
  if (a->eConf == VISUAL_CONF_MESSAGEBOX) T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
}

// Called once for the press and once for the release. The key down and key up are posted
// separately, so the menu task sees the key held for as long as the remote's button is.
void T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_STATE eKeyState) {
  TASK_STATE& s = state();
  const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
  if (v == REMOTE_VIEW_INVALID) return;
  const REMOTE_KEY_ACTION* a = plus_minus_action(v, s.s_u32ViewKeyDefs[v][2]);
  if (a == nullptr) return;
  if (a->eConf != VISUAL_CONF_NONE && s.s_pMenuString == nullptr) show_confirmation(a, FALSE);
  // Relies on s_eKey still naming the held key, so release must call this before resetting it.
  const CURSOR_POSITION dir = s.s_eKey == REMOTE_KEY_MINUS ? CURSOR_WEST : CURSOR_EAST;
  auto post = [dir](KEY_STATE st) { post_key(M_MENU, KEY_BIT_CURSOR, st, dir); };
  if (eKeyState == REMOTE_KEY_PRESS) {
    // A row's function runs on the press alone, not again on the release.
    if (a->pfn != nullptr) {
      a->pfn();
      return;
    }
    if (menu_task_up()) post(KEY_DOWN);
    return;
  }
  if (menu_task_up()) post(KEY_UP);
  // The 2 s count from the release, so a long press does not use them up.
  T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
}

void T_BTREMOTE_vAddUnhandledMenu(const REMOTE_KEY_ACTION* pAction, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  static const MENU_TITLE offOn[2] = {&BTR_Off, &BTR_On};
  static const U32 offOnValues[2] = {0, 1};
  static const MENU_TITLE land[3] = {&BTR_Hidden, &BTR_Land, &BTR_Land_Water};
  static const U32 landValues[3] = {0, 1, 2};
  static const MENU_TITLE levels[5] = {&BTR_Off, &BTR_Low, &BTR_Medium, &BTR_High_1, &BTR_High_2};
  // Labels and values pair by position: BTR_High_1 at index 3 stores 75. Keep both arrays in step.
  static const U32 levelValues[5] = {0, 25, 50, 75, 100};
  static const MENU_TITLE hidden[2] = {&BTR_Hidden, &BTR_Visible};
  static const MENU_LIMITS speed = {U_NONE, 1.0f, 10.0f, 1.0f};
  if (pAction == nullptr) return;
  const MENU_TITLE t = pAction->pString;
  const FOURCHARID f = pAction->fcid;
  switch (pAction->u32AddMenuIndex) {
    case 1: U_MENU_bRegisterSingleCenteredMenuSelectorMenu(t, f, 2, offOn, offOnValues, bDisplayMenu, bLoopValues); break;
    case 3: U_MENU_bRegisterSingleCenteredMenuSelectorMenu(t, f, 3, land, landValues, bDisplayMenu, bLoopValues); break;
    case 8:
      U_MENU_bRegisterSingleCenteredMenuSelectorMenu(t, f, 5, levels, levelValues, bDisplayMenu, bLoopValues);
      break;
    case 9:
      // Reuses the off/on values, so hidden is 0 and visible is 1.
      U_MENU_bRegisterSingleCenteredMenuSelectorMenu(t, f, 2, hidden, offOnValues, bDisplayMenu, bLoopValues);
      break;
    case 14:
      U_MENU_bRegisterSingleCenteredMenuSliderMenu(t, f, &speed, nullptr, nullptr, nullptr, bDisplayMenu, bLoopValues);
      break;
    default: log_me("remote: no menu kind %u", static_cast<unsigned>(pAction->u32AddMenuIndex)); break;
  }
}

// The buffer must hold CONF_STATEMENT_BYTES. It is written only when a name is found: for "Sonar
// Colors" selection 18 gives "Palette 19", while 19 leaves the menu's own text.
void T_BTREMOTE_vPaletteStatement(MENU_TITLE pTitle, U32 u32Selection, char* pcStatement) {
  const char* name = nullptr;
  if (titled(pTitle, "Sonar Colors")) {
    if (u32Selection < 19) name = kSonarColors[u32Selection];
  } else if (titled(pTitle, "Imaging Colors") || titled(pTitle, "SI Colors") || titled(pTitle, "360 Color")) {
    if (u32Selection < 12) name = kSIColors[u32Selection];
  }
  if (name != nullptr) std::snprintf(pcStatement, CONF_STATEMENT_BYTES, "%s", name);
}

void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  TASK_STATE& s = state();
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // The completion text uses the same layer as the box but has no CONF_MSG_BOX, so it is handled
  // before the box is looked at.
  if (s.s_bSyncComplete.load() != FALSE) {
    U_DIALOG_vDrawDialog(pBitmap, text(&BTR_Sync_Complete),
                         wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
    return;
  }
  // Held until the drawing ends, because clearing the confirmation frees the box.
  MutexGuard lock(RES_BT_REMOTE);
  CONF_MSG_BOX* box = s.s_pMessageBox;
  if (box == nullptr) return;
  // This title does not ask the menu for its value; the text is always "On".
  if (titled(box->pTitle, "Chart Declutter")) {
    std::snprintf(box->cStatement, sizeof box->cStatement, "%s", "On");
  } else {
    const U32 sel = T_MENU_u32GetSelection(box->pTitle, box->cStatement);
    // Ends the text inside the buffer whatever the menu task wrote.
    box->cStatement[sizeof box->cStatement - 1] = '\0';
    if (sel != kNoSelection) T_BTREMOTE_vPaletteStatement(box->pTitle, sel, box->cStatement);
  }
  const char* value = box->cStatement;
  if (mss_title(box->pTitle)) {
    // The state and text are captured at the first draw with a non-empty text. If the state was
    // not zero then, later draws keep showing that text even when the menu's value changes.
    if (s.s_cMSSStateString[0] == '\0') {
      s.s_u32MSSCurrentState = fetch_u32(FOURCC("YMSS"), 0);
      std::snprintf(s.s_cMSSStateString, 101, "%s", box->cStatement);
    }
    if (s.s_u32MSSCurrentState != 0) value = s.s_cMSSStateString;
  }
  const FONT_DEF* titleFont = wide ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr;
  const FONT_DEF* valueFont = wide ? arialuni_size44_font_def_ptr : myriad_pro_bold_size44_font_def_ptr;
  const char* title = text(box->pTitle);
  const U32 wt = G_STRING_u32GetWidth(titleFont, reinterpret_cast<const BYTE*>(title));
  const U32 wv = G_STRING_u32GetWidth(valueFont, reinterpret_cast<const BYTE*>(value));
  // The wider text sets the width: 120 for the title and 200 for the value give 266.
  const U32 width = (wt > wv ? wt : wv) + 66;
  const U32 height = 135;
  const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the box in the area right of the information column. With a screen 800 wide, an origin
  // of 100 and a width of 266, x is 100 + (800 - 100 - 266) / 2 = 317.
  POINT corner = {xo + (pBitmap->pixels_wide_full_screen - xo - static_cast<S32>(width)) / 2,
                  (pBitmap->pixels_high_full_screen - static_cast<S32>(height)) / 2};
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, title, JUSTIFICATION_CENTER, width, height, 80, FALSE);
  // The width is at least 66 more than the value text, so this offset is positive; the example
  // above gives 33.
  POINT at = {corner.x + (static_cast<S32>(width) - static_cast<S32>(wv)) / 2, corner.y + 28};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[35], &at, valueFont, reinterpret_cast<const BYTE*>(value));
}

void T_BTREMOTE_vClearVisualConfirmation() {
  TASK_STATE& s = state();
  // The completion text has no menu and no allocated box, so only its timer, layer and flag are
  // undone.
  if (s.s_bSyncComplete.load() != FALSE) {
    T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_CONF);
    U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    s.s_bSyncComplete.store(FALSE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s.s_eLastKey = REMOTE_KEY_NONE;
    return;
  }
  T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_CONF);
  bool shown = false;
  {
    MutexGuard lock(RES_BT_REMOTE);
    shown = s.s_pMessageBox != nullptr;
    if (s.s_pMenuString != nullptr) {
      T_MENU_vDoRemoveSingleCenteredMenu();
      U_MENU_bUnregisterSingleCenteredMenu(s.s_pMenuString);
      s.s_pMenuString = nullptr;
      s.s_bMenuActive = FALSE;
    }
    // The menu behind the box was registered without being shown, and it is removed here before
    // free_box_locked clears the title that identifies it.
    if (s.s_pMessageBox != nullptr) {
      T_MENU_vDoRemoveSingleCenteredMenu();
      U_MENU_bUnregisterSingleCenteredMenu(s.s_pMessageBoxString);
      free_box_locked(s);
    }
    // Also drops a title that was set without a box having been built.
    s.s_pMessageBoxString = nullptr;
  }
  // The layer goes after the box and outside the lock; a draw in between finds no box and returns.
  if (shown) {
    U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  // The next press then counts as a new key. press relies on this running before it stores its own
  // key.
  s.s_eLastKey = REMOTE_KEY_NONE;
}

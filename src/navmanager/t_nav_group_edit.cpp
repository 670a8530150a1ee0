// The manager's edit windows: one table-driven pop-up for every item dialog.
// A dialog is a list of EDIT_FIELD rows, a window record pointing at it and
// three callbacks (check, store, give up). This file steps values one
// candidate at a time under their masks and handles the keys (navigation
// task); t_nav_group_edit_draw.cpp draws the window and the character editor
// (view task).
#include <algorithm>
#include <array>
#include <cstring>

#include "navdata/nav_records.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

namespace t_nav_group {

// Turns key presses into changes of one pop-up's rows. T_NAV_GROUP_bEditWindowHandleKeys finds the
// focused row and passes it to a function per key, which moves the focus or cursor, steps a value
// through T_NAV_GROUP_cEditWindowStepValue, or checks, stores and closes. A row's highlight
// carries the cursor: negative is unfocused, 0 is the row itself, n is character n - 1.
// s_bEditMenuChange is raised when the character editor is drawn and lowered by key_exit, and it
// changes what the arrow and exit keys do. Leaving a changed window waits for a message box, whose
// answers are tied to the SaveAndExit and CancelAndExit functions.
BOOLEAN s_bEditMenuChange = FALSE;
// While TRUE, the MARK key checks, stores and closes in one press; key_mark clears it after such a
// store.
BOOLEAN s_bMarkFlag = FALSE;
BOOLEAN s_bNewGroupCreated = FALSE;
BOOLEAN s_bNewWaypointCreated = FALSE;
BOOLEAN s_bNewRouteCreated = FALSE;
// The count restore_name_counters writes back to the database while s_bNewGroupCreated is set.
S32 s_s32OldGroupCount2Name = 0;
S32 s_s32OldWaypointCount2Name = 0;
SEARCHBY_MENU_MODE s_SearchbyFlag = SEARCHBY_NAME;
S16 s_s16SearchByIconCategorySelection = 0;

void vResetEditWindowForTests() {
  s_bEditMenuChange = FALSE;
  s_bMarkFlag = FALSE;
  s_bNewGroupCreated = FALSE;
  s_bNewWaypointCreated = FALSE;
  s_bNewRouteCreated = FALSE;
  s_s32OldGroupCount2Name = 0;
  s_s32OldWaypointCount2Name = 0;
  s_SearchbyFlag = SEARCHBY_NAME;
  s_s16SearchByIconCategorySelection = 0;
}

bool bWideLanguage() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// The table ends at the row whose name is null, so a table without that end row would be read past
// its end. The first row with highlight 0 or more wins.
EDIT_FIELD* pFocusedField(POPUP_EDIT_WINDOW* pWin) {
  if (pWin == nullptr || pWin->pEditFields == nullptr) return nullptr;
  for (EDIT_FIELD* f = pWin->pEditFields; f->name != nullptr; ++f) {
    if (f->highlight >= 0) return f;
  }
  return nullptr;
}

bool bEditorRow(const EDIT_FIELD& f) {
  if (f.type == EDIT_TYPE_CHAR) return true;
  return bWideLanguage() && (f.type == EDIT_TYPE_CHAR_U || f.type == EDIT_TYPE_MIXED_CHAR);
}

// The row's type decides, not the mask of a position: a row that is no editor row keeps one byte
// per position even in a wide language.
bool bWideCharacters(const EDIT_FIELD& f) { return bWideLanguage() && bEditorRow(f); }

// Wide units are stored high byte first: bytes 0x01 0x41 read as 0x0141. The index is not checked
// against string_len, so the caller must stay within the buffer.
U16 u16CharAt(const EDIT_FIELD& f, U32 i) {
  if (f.value_string == nullptr) return 0;
  const auto* v = reinterpret_cast<const unsigned char*>(f.value_string);
  if (bWideCharacters(f)) return static_cast<U16>((v[2 * i] << 8) | v[2 * i + 1]);
  return v[i];
}

void vSetCharAt(EDIT_FIELD& f, U32 i, U16 c) {
  if (f.value_string == nullptr) return;
  if (bWideCharacters(f)) {
    f.value_string[2 * i] = static_cast<char>(c >> 8);
    f.value_string[2 * i + 1] = static_cast<char>(c & 0xFF);
  } else {
    f.value_string[i] = static_cast<char>(c);
  }
}

// Positions past string_len, and rows without a mask, read as a blank, so callers may ask before
// checking the length.
char cMaskAt(const EDIT_FIELD& f, U32 i) {
  if (f.candidate_mask == nullptr || i >= f.string_len) return ' ';
  return f.candidate_mask[i];
}

// Entry 0 is the English text; the drawing compares it to recognise rows and titles whatever
// language is shown. A null table gives an empty text.
const char* pcEnglish(const ARRAY_OF_STRING_PTRS* pTable) { return pTable != nullptr ? (*pTable)[0] : ""; }

namespace {

constexpr U32 kIconChoices = 72;  // the ice-fishing icons from 72 up are not offered
constexpr U16 kFixedSkipped = 0xFDD2;

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

POPUP_EDIT_WINDOW* active_window() { return reinterpret_cast<POPUP_EDIT_WINDOW*>(s_pPopupWindow); }

// Masks not listed give null, which step_from_list does not test, so a new digit mask needs its
// case here as well as in T_NAV_GROUP_cEditWindowStepValue.
const char* candidates(char mask) {
  switch (mask) {
    case EDIT_TYPE_00:
      return " 0123456789";
    case EDIT_TYPE_01:
      return "01";
    case EDIT_TYPE_03:
      return "0123";
    case EDIT_TYPE_05:
      return "012345";
    case EDIT_TYPE_07:
      return "01234567";
    case EDIT_TYPE_09:
      return "0123456789";
    default:
      return nullptr;
  }
}

// The letters of the current language a 'C' position takes, as units: the
// 8-bit entry's bytes, or in a wide language the entry's units below 0x100
// (the characters a byte of a wide text can hold).
U32 letters(U16* pOut, U32 room) {
  const U32 lang = std::min<U32>(nCurrentLanguage(), LANGUAGE_COUNT - 1);
  const auto* p = reinterpret_cast<const unsigned char*>(Alphabet[lang]);
  U32 n = 0;
  if (!bWideLanguage()) {
    for (; p[n] != 0 && n < room; ++n) pOut[n] = p[n];
    return n;
  }
  // i counts the units read and n those kept, because units with a nonzero high byte are passed
  // over; a zero unit ends the alphabet.
  for (U32 i = 0; (p[2 * i] | p[2 * i + 1]) != 0 && n < room; ++i) {
    if (p[2 * i] == 0) pOut[n++] = p[2 * i + 1];
  }
  return n;
}

// Adding n before the step keeps the sum from going negative: in a list of 4, entry 0 stepped by
// -1 gives (0 + 4 - 1) % 4 = 3. A value not in the list restarts at the first entry in either
// direction.
U16 ring_step(const U16* pList, U32 n, U16 old, S32 d) {
  if (n == 0) return 0;
  for (U32 i = 0; i < n; ++i) {
    if (pList[i] == old) return pList[static_cast<U32>(static_cast<S32>(i + n) + d) % n];
  }
  return pList[0];
}

U16 first_unit(const ARRAY_OF_STRING_PTRS* pTable) {
  const auto* p = reinterpret_cast<const unsigned char*>(pcPhrase(pTable));
  return bWideLanguage() ? static_cast<U16>((p[0] << 8) | p[1]) : p[0];
}

// The fixed codes form a ring with T_NAV_EDIT_FIXED_NONE between last and first: forward from the
// last gives NONE, and forward again gives the first. An ordinary character enters the ring the
// same way as NONE does.
U16 step_mixed(U16 old, bool forward) {
  if (old < T_NAV_EDIT_FIXED_FIRST || old >= T_NAV_EDIT_FIXED_NONE) {
    return forward ? T_NAV_EDIT_FIXED_FIRST : T_NAV_EDIT_FIXED_LAST;
  }
  if (forward) {
    U16 u = static_cast<U16>(old + 1);
    if (u == kFixedSkipped) u = kFixedSkipped + 1;
    if (u > T_NAV_EDIT_FIXED_LAST) u = T_NAV_EDIT_FIXED_NONE;
    return u;
  }
  U16 u = static_cast<U16>(old - 1);
  if (u == kFixedSkipped) u = kFixedSkipped - 1;
  if (u < T_NAV_EDIT_FIXED_FIRST) u = T_NAV_EDIT_FIXED_NONE;
  return u;
}

// One candidate string of a digit or letter mask.
U16 step_from_list(U16 old, char mask, S32 d) {
  std::array<U16, 128> list{};
  U32 n = 0;
  if (mask == EDIT_TYPE_CHAR) {
    n = letters(list.data(), list.size());
    // An ended position steps as a blank, so where the alphabet has a blank the step goes to its
    // neighbour.
    if (old == 0) old = ' ';
  } else {
    for (const char* c = candidates(mask); *c != 0; ++c) list[n++] = static_cast<unsigned char>(*c);
  }
  // In a wide language the unit's low byte is looked up.
  if (bWideLanguage()) old &= 0xFF;
  return ring_step(list.data(), n, old, d);
}

// bDirty makes key_exit ask before closing. The hook runs after the new value is stored, so it
// sees that value.
void changed(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD& f) {
  pWin->bDirty = TRUE;
  if (f.pHookDataFunc != nullptr) f.pHookDataFunc(pWin);
}

// The mask at position i, not the row's type, selects the kind of step. For list masks the step
// function looks up the focused row of s_pPopupWindow, so pWin has to be that window.
void step_char(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD& f, U32 i, bool forward) {
  const U16 old = u16CharAt(f, i);
  const U16 v =
      T_NAV_GROUP_cEditWindowStepValue(old, static_cast<GROUP_MGR_EDIT_TYPE>(cMaskAt(f, i)), forward ? TRUE : FALSE);
  vSetCharAt(f, i, v);
  changed(pWin, f);
}

bool selectable(const EDIT_FIELD& f) {
  return f.type != EDIT_TYPE_STATIC && f.bDisabled == FALSE && f.bInactive == FALSE;
}

bool is_text_mask(char m) { return m == EDIT_TYPE_CHAR || m == EDIT_TYPE_CHAR_U || m == EDIT_TYPE_MIXED_CHAR; }

// The end of a byte text at position i becomes a blank with a new end after it.
void extend_text(EDIT_FIELD& f, U32 i) {
  // In a byte language this acts only where the text ends exactly at i, so a longer gap is filled
  // by calling it from position 0 upward. The new end may land at index string_len, so the buffer
  // needs one byte more than that.
  if (f.value_string == nullptr || i >= f.string_len) return;
  if (!bWideLanguage()) {
    if (cMaskAt(f, i) == EDIT_TYPE_CHAR && std::strlen(f.value_string) == i) {
      f.value_string[i] = ' ';
      f.value_string[i + 1] = 0;
    }
  } else if (cMaskAt(f, i) == EDIT_TYPE_CHAR_U && u16CharAt(f, i) == 0) {
    vSetCharAt(f, i, 0x0020);
  }
}

// A window without a check passes. The inner block releases RES_NAV_DATA before the bad click is
// signalled.
bool validate(POPUP_EDIT_WINDOW* pWin) {
  if (pWin->pUpdateDataFunc == nullptr) return true;
  BOOLEAN ok = FALSE;
  {
    MutexGuard lock(RES_NAV_DATA);
    ok = pWin->pUpdateDataFunc(pWin);
  }
  if (ok == FALSE) {
    bad();
    return false;
  }
  return true;
}

void save(POPUP_EDIT_WINDOW* pWin) {
  if (pWin->pSaveFunc == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  pWin->pSaveFunc(pWin->pData, pWin->u32Index);
}

void close(POPUP_EDIT_WINDOW* pWin) {
  if (pWin->parent.pDestoryFunc != nullptr) {
    MutexGuard lock(RES_NAV_DATA);
    pWin->parent.pDestoryFunc(&pWin->parent);
  }
  pWin->parent.bActive = FALSE;
}

// The default-name counter that opening a new item advanced goes back.
void restore_name_counters() {
  // At most one count is written back per call, the group's being tested first. A new route has a
  // flag to clear but no database count here, and with no flag set the call changes nothing.
  if (s_bNewGroupCreated != FALSE) {
    s_bNewGroupCreated = FALSE;
    H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID('S', 'G', 'I', 'D'), s_s32OldGroupCount2Name, 2, D_UNKNOWN, nullptr,
                                    0xFFFFFFFFu);
  } else if (s_bNewWaypointCreated != FALSE) {
    s_bNewWaypointCreated = FALSE;
    H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID('S', 'W', 'I', 'D'), s_s32OldWaypointCount2Name, 2, D_UNKNOWN,
                                    nullptr, 0xFFFFFFFFu);
  } else {
    s_bNewRouteCreated = FALSE;
  }
}

// A new item that was stored keeps the counter its name took.
void keep_name_counters() {
  s_bNewGroupCreated = FALSE;
  s_bNewWaypointCreated = FALSE;
  s_bNewRouteCreated = FALSE;
}

// These rows step directly on Left and Right without a character cursor; a string list does so
// only while its highlight is 0.
bool list_kind(const EDIT_FIELD& f) {
  return f.type == EDIT_TYPE_ICON_ARRAY || f.type == EDIT_TYPE_COLOR || f.type == EDIT_TYPE_TRACKSTYLE ||
         (f.type == EDIT_TYPE_STRING_LIST && f.highlight == 0);
}

void step_list(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD& f, bool forward) {
  step_char(pWin, f, 0, forward);
  if (f.type == EDIT_TYPE_TRACKSTYLE) {
    // The colour row (fourth) shows only for a line style: breadcrumbs (0) hide it.
    EDIT_FIELD* fields = pWin->pEditFields;
    // The rows are counted first because the table may end before index 3. Style and colour are
    // found by position, so reordering the track dialog's rows would break this.
    U32 count = 0;
    while (fields[count].name != nullptr) ++count;
    if (count >= 4 && fields[2].value_string != nullptr) {
      fields[3].bInactive = fields[2].value_string[0] == 0 ? TRUE : FALSE;
    }
  }
  good();
}

// The search skips static, disabled and inactive rows and does not wrap: at either end the focus
// stays where it is.
void focus_move(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD* pF, bool up) {
  EDIT_FIELD* fields = pWin->pEditFields;
  EDIT_FIELD* found = nullptr;
  if (up) {
    for (EDIT_FIELD* g = pF; g != fields;) {
      --g;
      if (selectable(*g)) {
        found = g;
        break;
      }
    }
  } else {
    for (EDIT_FIELD* g = pF + 1; g->name != nullptr; ++g) {
      if (selectable(*g)) {
        found = g;
        break;
      }
    }
  }
  if (found == nullptr) {
    bad();
    return;
  }
  pF->highlight = -1;
  found->highlight = 0;
  good();
}

// Up steps forward and Down backward once the cursor is on a character, so highlight 3 changes
// position 2. Until the editor has been drawn, the same keys move the focus.
void key_up_down(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD* pF, bool up) {
  if (s_bEditMenuChange != FALSE && pF->highlight > 0) {
    step_char(pWin, *pF, static_cast<U32>(pF->highlight - 1), up);
    return;
  }
  focus_move(pWin, pF, up);
}

// The category is held within 0 to 8 without wrapping: 8 + 1 stays 8.
void icon_category(S16 step) {
  if (s_SearchbyFlag != SEARCHBY_ICON_CATEGORY) return;
  s_s16SearchByIconCategorySelection =
      static_cast<S16>(std::clamp<S32>(s_s16SearchByIconCategorySelection + step, 0, 8));
}

// On the save row a failed check leaves the window open with the flags untouched; a window without
// a store function just closes.
void key_right(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD* pF) {
  if (pF->type == EDIT_TYPE_SAVE) {
    if (pWin->pSaveFunc != nullptr) {
      if (!validate(pWin)) return;
      save(pWin);
      keep_name_counters();
    }
    close(pWin);
    good();
    return;
  }
  if (list_kind(*pF)) {
    // Right steps a list backward and Left steps it forward: under the colour mask, 3 becomes 2
    // here and 4 in key_left.
    step_list(pWin, *pF, false);
    return;
  }
  const S32 len = pF->string_len;
  // k is a highlight value, one above the position it stands for. With a separator at position 2,
  // the cursor at highlight 2 tries 3, finds position 2 static and lands on 4.
  S32 k = pF->highlight + 1;
  while (k <= len && cMaskAt(*pF, static_cast<U32>(k - 1)) == EDIT_TYPE_STATIC) ++k;
  if (k <= len) {
    pF->highlight = static_cast<S16>(k);
    extend_text(*pF, static_cast<U32>(k - 1));
    good();
    return;
  }
  // No position is left to the right, so a text that passes the check hands the cursor back to the
  // row, which takes the editor off the screen.
  if (s_bEditMenuChange != FALSE) {
    if (!validate(pWin)) return;
    pF->highlight = 0;
    bad();
    return;
  }
  if (len == 0) {
    bad();
    return;
  }
  // With the editor closed, a row of one position arrives here on the second Right: the first sets
  // highlight 1, and later ones step the value.
  pF->highlight = 1;
  if (!is_text_mask(cMaskAt(*pF, 0)) && cMaskAt(*pF, 0) != EDIT_TYPE_STATIC) {
    step_char(pWin, *pF, 0, false);
    icon_category(1);
  }
  bad();
}

void key_left(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD* pF) {
  if ((pF->type == EDIT_TYPE_CHAR && pF->highlight == 0) || pF->type == EDIT_TYPE_SAVE) {
    bad();
    return;
  }
  if (list_kind(*pF)) {
    step_list(pWin, *pF, true);
    return;
  }
  if (s_bEditMenuChange != FALSE && pF->highlight == 1) {
    pF->highlight = 0;
    good();
    return;
  }
  if (s_bEditMenuChange != FALSE && pF->highlight >= 2) {
    // Starts one position before the cursor and jumps over separators: from highlight 4 with a
    // separator at position 2, it goes on to position 1, highlight 2.
    for (S32 j = pF->highlight - 2; j >= 0; --j) {
      if (cMaskAt(*pF, static_cast<U32>(j)) != EDIT_TYPE_STATIC) {
        pF->highlight = static_cast<S16>(j + 1);
        good();
        return;
      }
    }
    pF->highlight = 1;
    bad();
    return;
  }
  // Editor closed: to the last position that is not a fixed separator,
  // blanks filling a byte text up to it.
  S32 last = 0;
  for (U32 i = 0; i < pF->string_len; ++i) {
    if (cMaskAt(*pF, i) != EDIT_TYPE_STATIC) last = static_cast<S32>(i) + 1;
  }
  if (last == 0) return;
  for (U32 i = 0; i < static_cast<U32>(last); ++i) extend_text(*pF, i);
  pF->highlight = static_cast<S16>(last);
  // A last position that is not text also steps at once, so Left on a one-position yes/no row
  // toggles it immediately.
  if (!is_text_mask(cMaskAt(*pF, static_cast<U32>(last - 1)))) {
    step_char(pWin, *pF, static_cast<U32>(last - 1), true);
    icon_category(-1);
  }
  good();
}

// With the editor open this leaves just the editor and the window stays. Otherwise an unchanged
// window is given up at once, and a changed one stays open until the question is answered.
void key_exit(POPUP_EDIT_WINDOW* pWin, EDIT_FIELD* pF) {
  if (s_bEditMenuChange != FALSE) {
    if (!validate(pWin)) return;
    pF->highlight = 0;
    s_bEditMenuChange = FALSE;
    good();
    return;
  }
  if (pWin->bDirty == FALSE) {
    if (pWin->pCancelFunc != nullptr) pWin->pCancelFunc(pWin->u32Index);
    close(pWin);
    restore_name_counters();
  } else {
    // The counters wait for the answer: "No" puts them back, "Yes" keeps them.
    s_FuncPtr_NavConf_No = T_NAV_GROUP_vEditWindowCancelAndExit;
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vEditWindowSaveAndExit;
    T_MESSAGEBOX_vSetupConfMessageWithTitle(pcPhrase(&Save_Changes), T_NAV_GROUP_vNavConfNo, T_NAV_GROUP_vNavConfYes,
                                            TRUE, 0);
  }
  good();
}

void key_mark(POPUP_EDIT_WINDOW* pWin) {
  if (s_bMarkFlag == FALSE) return;
  if (!validate(pWin)) return;
  save(pWin);
  keep_name_counters();
  close(pWin);
  s_bMarkFlag = FALSE;
  good();
}

}  // namespace
}  // namespace t_nav_group

using namespace t_nav_group;

// Digit, letter and direction masks work on character codes, the other kinds on a number or list
// index held in the value.
U16 T_NAV_GROUP_cEditWindowStepValue(U16 u16oldValue, GROUP_MGR_EDIT_TYPE type, BOOLEAN bForward) {
  const bool fwd = bForward != FALSE;
  const S32 d = fwd ? 1 : -1;
  switch (type) {
    case EDIT_TYPE_00:
    case EDIT_TYPE_01:
    case EDIT_TYPE_03:
    case EDIT_TYPE_05:
    case EDIT_TYPE_07:
    case EDIT_TYPE_09:
    case EDIT_TYPE_CHAR:
      return step_from_list(u16oldValue, static_cast<char>(type), d);
    case EDIT_TYPE_NS:
    case EDIT_TYPE_EW: {
      // The direction letters come from the current language's phrases. A value that is neither of
      // the two stays as it is in a byte language and becomes 0 in a wide one.
      const U16 a = first_unit(type == EDIT_TYPE_NS ? &Direction_N : &Direction_E);
      const U16 b = first_unit(type == EDIT_TYPE_NS ? &Direction_S : &Direction_W);
      if (u16oldValue == a) return b;
      if (u16oldValue == b) return a;
      return bWideLanguage() ? 0 : u16oldValue;
    }
    case EDIT_TYPE_CHAR_U: {
      const U16 old = u16oldValue == 0 ? 0x0020 : u16oldValue;
      return fwd ? T_NAV_u16NextWCharInAlphabet(nCurrentLanguage(), old)
                 : T_NAV_u16PrevWCharInAlphabet(nCurrentLanguage(), old);
    }
    case EDIT_TYPE_MIXED_CHAR:
      return step_mixed(u16oldValue, fwd);
    case EDIT_TYPE_YESNO:
      return u16oldValue == 0 ? 1 : 0;
    case EDIT_TYPE_ICON:
      // Wraps at both ends: 0 stepped back gives 71, and 71 stepped forward gives 0.
      return static_cast<U16>((u16oldValue + kIconChoices + d) % kIconChoices);
    case EDIT_TYPE_STRING_LIST:
    case EDIT_TYPE_ICON_VAR:
    case EDIT_TYPE_ICON_ARRAY: {
      const EDIT_FIELD* f = pFocusedField(active_window());
      const S32 n = f != nullptr ? f->nDisplayList : 0;
      if (n == 0) return 0;
      // The first remainder folds a value beyond the list into range: with 5 entries, 7 counts as
      // 2 and steps forward to 3.
      S32 v = (u16oldValue % n + n + d) % n;
      if (type == EDIT_TYPE_ICON_ARRAY && f->pDisplayList != nullptr) {
        const auto* icons = reinterpret_cast<const U16*>(f->pDisplayList);
        // The MOB icon is passed over by one further step in the same direction.
        if (icons[v] == MOB_ICON) v = (v + n + d) % n;
      }
      return static_cast<U16>(v);
    }
    case EDIT_TYPE_COLOR:
      // Masking wraps the 16 colours: 0 stepped back is 15, and 15 stepped forward is 0.
      return static_cast<U16>((u16oldValue + d) & 0x0F);
    case EDIT_TYPE_TRACKSTYLE:
      return static_cast<U16>((u16oldValue + d) & 0x03);
    default:
      return 255;
  }
}

BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg) {
  if (pWin == nullptr || pMsg == nullptr) return TRUE;
  auto* win = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWin);
  EDIT_FIELD* f = pFocusedField(win);
  // Without a focused row (or any row) no key can act.
  if (f == nullptr) {
    bad();
    return TRUE;
  }
  switch (pMsg->key) {
    case KEY_BIT_CURSOR:
      switch (pMsg->cursor) {
        case CURSOR_NORTH:
          key_up_down(win, f, true);
          break;
        case CURSOR_SOUTH:
          key_up_down(win, f, false);
          break;
        case CURSOR_EAST:
          key_right(win, f);
          break;
        case CURSOR_WEST:
          key_left(win, f);
          break;
        default:
          break;
      }
      break;
    case KEY_BIT_EXIT:
      key_exit(win, f);
      break;
    // Works as the exit key while the editor is open and does nothing otherwise.
    case KEY_BIT_INFO:
      if (s_bEditMenuChange != FALSE) key_exit(win, f);
      break;
    case KEY_BIT_MARK:
      key_mark(win);
      break;
    default:
      bad();
      break;
  }
  return TRUE;
}

// Takes no arguments, so the window is found through s_pPopupWindow. A failed check keeps it open,
// with the created flags still set for a later answer.
void T_NAV_GROUP_vEditWindowSaveAndExit() {
  POPUP_EDIT_WINDOW* w = active_window();
  if (w == nullptr) {
    good();
    return;
  }
  if (w->pUpdateDataFunc != nullptr && w->pUpdateDataFunc(w) == FALSE) {
    bad();
    return;
  }
  if (w->pSaveFunc != nullptr) w->pSaveFunc(w->pData, w->u32Index);
  keep_name_counters();
  close(w);
  good();
}

void T_NAV_GROUP_vEditWindowCancelAndExit() {
  POPUP_EDIT_WINDOW* w = active_window();
  if (w == nullptr) {
    good();
    return;
  }
  if (w->pCancelFunc != nullptr) w->pCancelFunc(w->u32Index);
  close(w);
  restore_name_counters();
  good();
}

// The AIS limits editor of the navigation edit layer: the closest point of
// approach ('SCPA', nautical miles) and the time to it ('STCP', seconds) of
// the AIS alarm, each a fixed-width digit text edited digit by digit. A value
// reaches the database only through the check key or the "Save Changes?"
// confirmation. Everything here runs under RES_NAV_EDIT.
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_ais_draw.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "unit/t_info.h"

namespace {

using namespace nav_edit_ais;

// Pixel sizes. A row of 54 matches the spacing of the row bottoms the render uses: 185, 131 and
// 77. y grows upwards, so a box is given by its lower left corner.
constexpr S32 kPanelWidth = 410;
constexpr S32 kEditorWidth = 350;
constexpr S32 kEditorHeight = 174;
constexpr S32 kCell = 32;
constexpr S32 kRowHeight = 54;

// Bytes per character. nPosition and the loops over a value text count bytes, not characters, so
// the fourth character lies at offset 3 in narrow text and at 6 in wide text.
S32 step(U32 lang) { return wide(lang) ? 2 : 1; }

// The value text an editor state edits, null for any other state.
char* value_text(AIS_EDIT_STATE state, U32* pRoom) {
  // The pointer leads into the shared s_AisEdit, so it may be used only while RES_NAV_EDIT is
  // held. The room is the whole array in bytes, terminator included.
  if (state == AIS_EDIT_CPA_VALUE) {
    *pRoom = sizeof s_AisEdit.sCPA;
    return s_AisEdit.sCPA;
  }
  if (state == AIS_EDIT_TCPA_VALUE) {
    *pRoom = sizeof s_AisEdit.sTCPA;
    return s_AisEdit.sTCPA;
  }
  *pRoom = 0;
  return nullptr;
}

U16 char_at(const char* t, S32 p, bool w) {
  // The casts to U8 stop a byte of 0x80 or more from sign-extending: the wide bytes FF 15 must
  // give 0xFF15, the full-width 5.
  if (!w) return static_cast<U8>(t[p]);
  return static_cast<U16>((static_cast<U8>(t[p]) << 8) | static_cast<U8>(t[p + 1]));
}
void set_char(char* t, S32 p, U16 c, bool w) {
  if (!w) {
    t[p] = static_cast<char>(c);
    return;
  }
  t[p] = static_cast<char>(c >> 8);
  t[p + 1] = static_cast<char>(c & 0xFF);
}
// The character at p lies within the field.
bool readable(S32 p, U32 room, bool w) { return p >= 0 && static_cast<U32>(p + (w ? 2 : 1)) <= room; }

// Full-width digits count only in wide text; the point, the colon and the letters of "NM" fail
// here, which is how the cursor comes to skip them.
bool is_digit(U16 c, bool w) { return (c >= '0' && c <= '9') || (w && c >= 0xFF10 && c <= 0xFF19); }

// A value field back to ASCII: full-width digits become digits, any other
// unit beyond ASCII '_'.
void to_ascii(const char* pText, U32 room, bool w, char* pOut, U32 outRoom) {
  U32 o = 0;
  // One byte of pOut is kept back for the terminator, so outRoom must be at least 1.
  for (S32 p = 0; readable(p, room, w) && o + 1 < outRoom; p += w ? 2 : 1) {
    const U16 c = char_at(pText, p, w);
    if (c == 0) break;
    if (c >= 0xFF10 && c <= 0xFF19) {
      pOut[o++] = static_cast<char>('0' + (c - 0xFF10));
    } else {
      pOut[o++] = c < 0x80 ? static_cast<char>(c) : '_';
    }
  }
  pOut[o] = '\0';
}

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

void set_dirty(AIS_EDIT_STATE state) {
  if (state == AIS_EDIT_CPA_VALUE) s_AisEdit.bCPADirty = TRUE;
  if (state == AIS_EDIT_TCPA_VALUE) s_AisEdit.bTCPADirty = TRUE;
}

// One digit a step up (+1) or down (-1), wrapping within its digit set.
void step_digit(AIS_EDIT_STATE state, int dir) {
  // The key handler already holds RES_NAV_EDIT on its way here, so the mutex has to allow the same
  // task to take it again.
  MutexGuard lock(RES_NAV_EDIT);
  U32 room = 0;
  char* t = value_text(state, &room);
  const bool w = wide(s_AisEdit.nLang);
  const S32 p = s_AisEdit.nPosition;
  // Covers a state that edits no value as well as an offset whose character would run past the
  // field.
  if (t == nullptr || !readable(p, room, w)) return;
  const U16 c = char_at(t, p, w);
  U16 base = 0;
  if (c >= '0' && c <= '9') {
    base = '0';
  } else if (w && c >= 0xFF10 && c <= 0xFF19) {
    base = 0xFF10;
  } else {
    return;
  }
  // Adding 9 modulo 10 is a step down without a negative intermediate: 0 gives 9 and 5 gives 14 %
  // 10 = 4. Upwards, 9 gives 10 % 10 = 0. Neighbouring digits take no carry.
  const U16 d = static_cast<U16>((c - base + (dir > 0 ? 1 : 9)) % 10);
  set_char(t, p, static_cast<U16>(base + d), w);
  // Reached only after a digit was rewritten. The flag records that an edit took place, not that
  // the value differs: one step up and one down still leave it set.
  set_dirty(state);
}

const FONT_DEF* r17(bool w) { return w ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
const FONT_DEF* b19(bool w) { return w ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr; }

// A language outside the table falls back to entry 0 instead of reading past the end.
const char* phrase(const ARRAY_OF_STRING_PTRS* table, U32 lang) { return (*table)[lang < LANGUAGE_COUNT ? lang : 0]; }

// The focus frame of a row whose bottom is y, with the action arrow.
void focus_row(BITMAP* b, S32 x0, S32 y) {
  // Three frames, each one pixel further in on every side, make a border three pixels thick.
  vBox(b, 241, x0 + 1, y, 408, kRowHeight, false);
  vBox(b, 241, x0 + 2, y + 1, 406, kRowHeight - 2, false);
  vBox(b, 241, x0 + 3, y + 2, 404, kRowHeight - 4, false);
  const ICON* arrow = &QV_Druve_Action_Arrow;
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(arrow));
  vIcon(b, arrow, x0 + 406 - static_cast<S32>(G_ICON_u32GetWidth(arrow)), y + (kRowHeight - ih) / 2);
}

// The value editor over the panel: the value's characters in cells, the
// edited one on the highlight, and the check-key hint below.
void draw_editor(BITMAP* b, const char* pValue, U32 room, const ARRAY_OF_STRING_PTRS* pTitle) {
  const U32 lang = s_AisEdit.nLang;
  const bool w = wide(lang);
  U_DIALOG_vDrawDialogWithConfirm(b, phrase(pTitle, lang), nullptr, b19(w), nullptr, nullptr, JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, FALSE, FALSE, TRUE, kEditorWidth);
  const S32 XO = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 left = XO + (static_cast<S32>(b->pixels_wide) - XO - kEditorWidth) / 2;
  const S32 bottom = (static_cast<S32>(b->pixels_high) - kEditorHeight) / 2;
  S32 n = 0;
  // Counts up to the zero unit or the end of the field. The unit letters count too, so "00.50NM"
  // has 7 cells and "05:03" has 5.
  for (S32 p = 0; readable(p, room, w) && char_at(pValue, p, w) != 0; p += step(lang)) ++n;
  // Centres the cells in the editor: 5 cells take 160 of 350 pixels and start 95 in from the left;
  // 7 take 224 and start 63 in.
  const S32 first = left + (kEditorWidth - n * kCell) / 2;
  for (S32 i = 0; i < n; ++i) {
    const S32 p = i * step(lang);
    const U16 c = char_at(pValue, p, w);
    // Zeroed and wider than one character, so that a two-byte unit is still followed by a two-byte
    // zero when drawn as a string.
    char one[4] = {};
    set_char(one, 0, c, w);
    const S32 x = first + i * kCell;
    // Both sides are byte offsets; comparing the cell index i instead would highlight the wrong
    // cell in wide text.
    const bool edited = p == s_AisEdit.nPosition;
    // The highlight goes down before the character, which would otherwise be covered.
    if (edited) vIcon(b, &QV_Druve_Text_Editor_Highlight, x, bottom + 47);
    vText(b, x + (kCell - tw(b17(w), one)) / 2, bottom + 80, b17(w), one, edited ? 32 : 35);
  }
  const ICON* key = &QV_Druve_Text_Editor_CheckKey;
  const char* press = phrase(&Press, lang);
  const S32 keyX = left + 149;
  vText(b, keyX - 8 - tw(b17(w), press), bottom + 16, b17(w), press, 35);
  vIcon(b, key, keyX, bottom + 8);
  vText(b, keyX + static_cast<S32>(G_ICON_u32GetWidth(key)) + 8, bottom + 16, b17(w), phrase(&To_Save, lang), 35);
}

void commit_cpa() {
  // An untouched value is not written back. This protects a stored limit that the text can show
  // only as 99.99: opening and leaving the editor must not replace it. The caller holds
  // RES_NAV_EDIT.
  if (s_AisEdit.bCPADirty == FALSE) return;
  char a[sizeof s_AisEdit.sCPA] = {};
  to_ascii(s_AisEdit.sCPA, sizeof s_AisEdit.sCPA, wide(s_AisEdit.nLang), a, sizeof a);
  float f = 0.0f;
  // %f stops at the first character that cannot belong to the number, so "12.34NM" reads as 12.34
  // and the unit needs no stripping. Text without a leading number leaves both fCPA and the
  // database as they were.
  if (std::sscanf(a, "%f", &f) != 1) return;
  s_AisEdit.fCPA = f;
  H_DATABASE_bUpdateValueFloat(FOURCC("SCPA"), f, P_NORMAL);
}

void commit_tcpa() {
  if (s_AisEdit.bTCPADirty == FALSE) return;
  char a[sizeof s_AisEdit.sTCPA] = {};
  to_ascii(s_AisEdit.sTCPA, sizeof s_AisEdit.sTCPA, wide(s_AisEdit.nLang), a, sizeof a);
  // The digits are taken from fixed places, 0 and 1 for minutes, 3 and 4 for seconds, so a shorter
  // text is refused.
  if (std::strlen(a) < 5) return;
  const char mm[3] = {a[0], a[1], '\0'};
  const char ss[3] = {a[3], a[4], '\0'};
  int minutes = 0;
  int seconds = 0;
  // %d reads decimal even with a leading zero, so "08" is 8. Both parts must parse before anything
  // is stored.
  if (std::sscanf(mm, "%d", &minutes) != 1 || std::sscanf(ss, "%d", &seconds) != 1) return;
  // "05:03" gives 5 * 60 + 3 = 303 seconds, the reverse of tcpa_text.
  s_AisEdit.nTCPA = static_cast<U32>(minutes * 60 + seconds);
  H_DATABASE_bUpdateValueU32(FOURCC("STCP"), s_AisEdit.nTCPA, P_NORMAL);
}

bool limits_open() { return T_NAV_EDIT_eState() == NAV_EDIT_AIS_CPA_LIMIT; }

// The cancel handler is passed before the save handler; swapping them would make a refusal write
// the values.
void save_prompt() { T_NAV_EDIT_vConfirm(&Save_Changes, T_NAV_vAisLimitsCancel, T_NAV_vAisLimitsSave); }

void to_row(AIS_EDIT_STATE state) {
  s_AisEdit.eState = state;
  // Entering an editor starts at offset 0, which is a digit in both texts. An offset left over
  // from the other value could point at a separator or past the shorter text.
  s_AisEdit.nPosition = 0;
  T_NAV_EDIT_vGoodClick();
}

void exit_key() {
  switch (s_AisEdit.eState) {
    case AIS_EDIT_CPA_VALUE:
      // Leaving the editor keeps the edited text and its dirty flag; the question about saving
      // comes when exit is pressed on a row.
      to_row(AIS_EDIT_CPA);
      break;
    case AIS_EDIT_TCPA_VALUE:
      to_row(AIS_EDIT_TCPA);
      break;
    case AIS_EDIT_CPA:
    case AIS_EDIT_TCPA:
    case AIS_EDIT_SAVE:
      if (s_AisEdit.bCPADirty != FALSE || s_AisEdit.bTCPADirty != FALSE) {
        save_prompt();
      } else {
        T_NAV_EDIT_vResetState();
        T_NAV_EDIT_vGoodClick();
      }
      break;
    default:
      T_NAV_EDIT_vResetState();
      break;
  }
}

void info_key() {
  // The check key commits the value and moves the focus on to the next row. On a plain row it does
  // nothing, though the handler still reports the key as handled.
  if (s_AisEdit.eState == AIS_EDIT_CPA_VALUE) {
    T_NAV_EDIT_vAisLimitsSaveCPAUsingCheckKey();
    to_row(AIS_EDIT_TCPA);
  } else if (s_AisEdit.eState == AIS_EDIT_TCPA_VALUE) {
    T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey();
    to_row(AIS_EDIT_SAVE);
  }
}

void value_key(const MSG_KEY_CHANGE* pMsg, AIS_EDIT_STATE state) {
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      T_NAV_vAisLimitsUp(state);
      break;
    case CURSOR_EAST:
      T_NAV_vAisLimitsRight(state);
      break;
    case CURSOR_SOUTH:
      T_NAV_vAisLimitsDown(state);
      break;
    case CURSOR_WEST:
      T_NAV_vAisLimitsLeft(state);
      break;
    default:
      // Returns before the click, so a cursor message without one of the four directions stays
      // silent.
      return;
  }
  T_NAV_EDIT_vClickOnFirst(pMsg);
}

void cursor_key(const MSG_KEY_CHANGE* pMsg) {
  const CURSOR_POSITION d = pMsg->cursor;
  // Other cursor values are dropped here because the else branches below take whatever remains to
  // be north or west; on the TCPA row such a message would otherwise move the focus up.
  if (d != CURSOR_NORTH && d != CURSOR_EAST && d != CURSOR_SOUTH && d != CURSOR_WEST) return;
  switch (s_AisEdit.eState) {
    case AIS_EDIT_CPA:
      if (d == CURSOR_EAST) {
        to_row(AIS_EDIT_CPA_VALUE);
      } else if (d == CURSOR_SOUTH) {
        to_row(AIS_EDIT_TCPA);
      } else {
        T_NAV_EDIT_vGoodClick();
      }
      break;
    case AIS_EDIT_CPA_VALUE:
    case AIS_EDIT_TCPA_VALUE:
      value_key(pMsg, s_AisEdit.eState);
      break;
    case AIS_EDIT_TCPA:
      // East opens the editor, south goes down to the save row, and north and west both go up to
      // the CPA row.
      to_row(d == CURSOR_EAST ? AIS_EDIT_TCPA_VALUE : d == CURSOR_SOUTH ? AIS_EDIT_SAVE : AIS_EDIT_CPA);
      break;
    case AIS_EDIT_SAVE:
      if (d == CURSOR_EAST) {
        save_prompt();
      } else if (d == CURSOR_SOUTH) {
        T_NAV_EDIT_vBadClick();
      } else {
        to_row(AIS_EDIT_TCPA);
      }
      break;
    default:
      break;
  }
}

// The CPA text: "%5.2fNM" with leading blanks as zeros (0.5 gives
// "00.50NM"). A value the five-character field cannot hold (100 NM or more,
// negative, not a number) shows as 99.99; it is written only when edited.
constexpr U32 kCPATextBytes = 8;
void cpa_text(float fCPA, char* pText) {
  char v[64];
  // The buffer takes the longest float: about 39 digits before the point, the sign and two
  // decimals stay below 64.
  std::snprintf(v, sizeof v, "%5.2f", static_cast<double>(fCPA));
  for (int i = 0; i < 5 && v[i] != '\0'; ++i) {
    if (v[i] == ' ') v[i] = '0';
  }
  // The test runs on the rounded text, not on the number: 99.996 prints as "100.00", six
  // characters, and is refused. -1 prints as "-1.00", which has the right length but fails on the
  // first digit; a NaN has no point in third place.
  const bool fits = std::strlen(v) == 5 && ascii_digit(v[0]) && ascii_digit(v[1]) && v[2] == '.' &&
                    ascii_digit(v[3]) && ascii_digit(v[4]);
  std::memcpy(pText, fits ? v : "99.99", 5);
  // Three bytes, so the terminator of "NM" is copied too; 5 + 3 fills the eight bytes pText must
  // offer.
  std::memcpy(pText + 5, "NM", 3);
}

// The TCPA text, two minute digits and two second digits (303 s gives
// "05:03"); 100 minutes or more show as "99:59", written only when edited.
void tcpa_text(U32 nTCPA, char* pText) {
  U32 minutes = nTCPA / 60;
  U32 seconds = nTCPA % 60;
  // Holds the minutes to two digits, on which the fixed places in commit_tcpa depend: 5999 s still
  // shows as "99:59", and 6000 s, which is 100 minutes, is cut to the same text.
  if (minutes > 99) {
    minutes = 99;
    seconds = 59;
  }
  std::snprintf(pText, kCPATextBytes, "%02u:%02u", minutes, seconds);
}

}  // namespace

void T_NAV_EDIT_vAisLimitsSetUp() {
  MutexGuard lock(RES_NAV_EDIT);
  s_AisEdit = NAV_EDIT_AIS_EDIT{};
  s_AisEdit.eState = AIS_EDIT_CPA;
  s_AisEdit.nPosition = 0;
  const U32 lang = nCurrentLanguage();
  // The language is fixed for as long as the editor is open. The character width and the meaning
  // of nPosition hang on it, so a switch halfway through would misread the stored texts.
  s_AisEdit.nLang = lang < LANGUAGE_COUNT ? lang : LANGUAGE_ENGLISH;
  s_AisEdit.bCPADirty = FALSE;
  s_AisEdit.bTCPADirty = FALSE;
  // The fetch results are not checked; an output that a fetch leaves unwritten stays 0 and shows
  // as "00.00NM" or "00:00".
  float cpa = 0.0f;
  U32 tcpa = 0;
  H_DATABASE_bFetchFloat(FOURCC("SCPA"), &cpa, nullptr, nullptr);
  H_DATABASE_bFetchU32(FOURCC("STCP"), &tcpa, nullptr, nullptr);
  s_AisEdit.fCPA = cpa;
  s_AisEdit.nTCPA = tcpa;
  const bool w = wide(s_AisEdit.nLang);
  char ascii[kCPATextBytes];
  cpa_text(cpa, ascii);
  // Converts before ascii is reused for the TCPA. The rest of the field is zero-filled, and the
  // loops over the text stop at that zero.
  vWidenAscii(s_AisEdit.sCPA, sizeof s_AisEdit.sCPA, ascii, w);
  tcpa_text(tcpa, ascii);
  vWidenAscii(s_AisEdit.sTCPA, sizeof s_AisEdit.sTCPA, ascii, w);
  // Opened last and with the lock still held: the render takes the same lock and so finds the
  // texts complete.
  T_NAV_EDIT_vOpen(NAV_EDIT_AIS_CPA_LIMIT, &CPA_Limits, T_NAV_EDIT_vRender);
}

void T_NAV_vAisLimitsUp(AIS_EDIT_STATE state) { step_digit(state, 1); }
void T_NAV_vAisLimitsDown(AIS_EDIT_STATE state) { step_digit(state, -1); }

void T_NAV_vAisLimitsRight(AIS_EDIT_STATE state) {
  MutexGuard lock(RES_NAV_EDIT);
  U32 room = 0;
  const char* t = value_text(state, &room);
  if (t == nullptr) return;
  const bool w = wide(s_AisEdit.nLang);
  // Looks for the next digit and steps over separators: in "00.50NM" offset 1 leads to 3, past the
  // point, and from 4 only "NM" follows, so the search runs out. In wide text the same move is 2
  // to 6.
  for (S32 p = s_AisEdit.nPosition + step(s_AisEdit.nLang); readable(p, room, w); p += step(s_AisEdit.nLang)) {
    const U16 c = char_at(t, p, w);
    if (c == 0) break;
    if (is_digit(c, w)) {
      s_AisEdit.nPosition = p;
      return;
    }
  }
  // No digit follows: the focus leaves the editor, nothing is committed.
  s_AisEdit.nPosition = 0;
  // The focus goes on to the row below. The edited text and its dirty flag stay, so exit will
  // still ask about saving.
  s_AisEdit.eState = state == AIS_EDIT_CPA_VALUE ? AIS_EDIT_TCPA : AIS_EDIT_SAVE;
}

void T_NAV_vAisLimitsLeft(AIS_EDIT_STATE state) {
  MutexGuard lock(RES_NAV_EDIT);
  U32 room = 0;
  const char* t = value_text(state, &room);
  if (t == nullptr) return;
  if (s_AisEdit.nPosition <= 0) {
    s_AisEdit.nPosition = 0;
    // Left from the first digit returns to the value's own row, whereas right from the last digit
    // moves on to the next one.
    s_AisEdit.eState = state == AIS_EDIT_CPA_VALUE ? AIS_EDIT_CPA : AIS_EDIT_TCPA;
    return;
  }
  const bool w = wide(s_AisEdit.nLang);
  // Stops short of offset 0, which the line after the loop sets without a test. From 3 in "05:03"
  // the colon at 2 is skipped and 1 is found; from 1 the loop does not run at all.
  for (S32 p = s_AisEdit.nPosition - step(s_AisEdit.nLang); p > 0; p -= step(s_AisEdit.nLang)) {
    if (readable(p, room, w) && is_digit(char_at(t, p, w), w)) {
      s_AisEdit.nPosition = p;
      return;
    }
  }
  s_AisEdit.nPosition = 0;
}

void T_NAV_EDIT_vAisLimitsSaveCPAUsingCheckKey() {
  // commit_cpa takes no lock itself, so callers from outside come through here.
  MutexGuard lock(RES_NAV_EDIT);
  commit_cpa();
}

void T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey() {
  MutexGuard lock(RES_NAV_EDIT);
  commit_tcpa();
}

void T_NAV_vAisLimitsSave() {
  MutexGuard lock(RES_NAV_EDIT);
  // Each commit checks its own dirty flag, so only edited values are written. Both read the texts
  // in s_AisEdit and therefore run before the reset.
  commit_cpa();
  commit_tcpa();
  // Resets the layer only while the limits editor is what it shows, so that another dialog is not
  // closed by this answer.
  if (limits_open()) T_NAV_EDIT_vResetState();
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vAisLimitsCancel() {
  MutexGuard lock(RES_NAV_EDIT);
  // Neither commit is called, so the edits are dropped and the database keeps its values.
  if (limits_open()) T_NAV_EDIT_vResetState();
  T_NAV_EDIT_vGoodClick();
}

BOOLEAN T_NAV_EDIT_bEditAisCPALimitsHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  // Held over the whole key: to_row and the key helpers change s_AisEdit without locking for
  // themselves.
  MutexGuard lock(RES_NAV_EDIT);
  switch (pMsg->key) {
    case KEY_BIT_EXIT:
      exit_key();
      return TRUE;
    case KEY_BIT_INFO:
      info_key();
      return TRUE;
    case KEY_BIT_CURSOR:
      cursor_key(pMsg);
      return TRUE;
    default:
      // FALSE tells the caller that the key was not used here.
      return FALSE;
  }
}

void T_NAV_vAisLimitsRender(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  // Keeps the text, position and state from changing between the panel and the editor drawn over
  // it.
  MutexGuard lock(RES_NAV_EDIT);
  const U32 lang = s_AisEdit.nLang;
  const bool w = wide(lang);
  const S32 XO = static_cast<S32>(T_INFO_u32XOrigin());
  // Splits what is left beside the panel evenly: with origin 0 it starts at 195, with origin 100
  // at 100 + 145 = 245.
  const S32 x0 = XO + (390 - XO) / 2;
  // Header with its bevel and the title.
  vBox(pBitmap, 32, x0, 239, kPanelWidth, 40, false);
  vBox(pBitmap, 239, x0 + 1, 240, kPanelWidth - 2, 38, true);
  vVLine(pBitmap, 236, x0 + 1, 240, 277);
  vHLine(pBitmap, 236, x0 + 1, x0 + kPanelWidth - 2, 277);
  vVLine(pBitmap, 239, x0 + kPanelWidth - 2, 240, 277);
  vHLine(pBitmap, 239, x0 + 1, x0 + kPanelWidth - 2, 240);
  const char* title = phrase(&CPA_Limits, lang);
  vText(pBitmap, x0 + (kPanelWidth - tw(b17(w), title)) / 2, 251, b17(w), title, 35);
  // Body and rows.
  vBox(pBitmap, 32, x0, 75, kPanelWidth, 164, false);
  vBox(pBitmap, 238, x0 + 1, 76, kPanelWidth - 2, 163, true);
  vText(pBitmap, x0 + 11, 217, r17(w), phrase(&Ais_Limits_CPA, lang), 35);
  vHLine(pBitmap, 236, x0 + 11, x0 + 399, 185);
  vText(pBitmap, x0 + 11, 163, r17(w), phrase(&Ais_Limits_TCPA, lang), 35);
  vHLine(pBitmap, 236, x0 + 11, x0 + 399, 131);
  vText(pBitmap, x0 + 11, 109, r17(w), phrase(&Save, lang), 35);
  // Runs after the separators, which lie on the row bottoms 185 and 131, so the focus frame covers
  // them. An editor state marks the same row as its value.
  switch (s_AisEdit.eState) {
    case AIS_EDIT_CPA:
    case AIS_EDIT_CPA_VALUE:
      focus_row(pBitmap, x0, 185);
      break;
    case AIS_EDIT_TCPA:
    case AIS_EDIT_TCPA_VALUE:
      focus_row(pBitmap, x0, 131);
      break;
    case AIS_EDIT_SAVE:
      focus_row(pBitmap, x0, 77);
      break;
    default:
      break;
  }
  // Drawn last so that it lies over the panel; the row's own label serves as its title.
  if (s_AisEdit.eState == AIS_EDIT_CPA_VALUE) {
    draw_editor(pBitmap, s_AisEdit.sCPA, sizeof s_AisEdit.sCPA, &Ais_Limits_CPA);
  } else if (s_AisEdit.eState == AIS_EDIT_TCPA_VALUE) {
    draw_editor(pBitmap, s_AisEdit.sTCPA, sizeof s_AisEdit.sTCPA, &Ais_Limits_TCPA);
  }
}

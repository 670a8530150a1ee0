// The track editor and the two track appearance dialogs: opening, the value
// steps, the saves and the cancel. All three share s_TrkEdit; their key maps
// are in t_nav_edit_keys.cpp, their drawing in t_nav_edit_track_draw.cpp.
//
// The name is edited in the language's own form: big-endian 16-bit units in
// the wide languages (nine characters, positions 0 to 16 in steps of 2),
// bytes in the others (the manager's 19 characters, positions 0 to 18).
#include <cstdlib>
#include <cstring>

#include "navdata/t_nav_twr.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"

namespace {

// Works on one shared record, s_TrkEdit, that a setup function fills, the step functions change
// and a save writes back. A setup has to run first, because it fixes the language, and with it the
// unit size of the name, and clears the dirty flags. The value steps mark what they change, and
// the saves write the marked items: the track editor to the track store, the two appearance
// dialogs to database items. The track name has no flag of its own and is written at every save of
// the editor. T_NAV_EDIT_bTrackOperation turns an operation code into the matching call.
constexpr U32 kPriority = 2;
constexpr U32 kStyleLast = 3;
constexpr U32 kColourLast = 15;  // MAX_TRACK_COLOR_OPTIONS
// One past the last real colour: a colour setting runs from 0 to 16, while the colour itself stays
// within 0 to 15.
constexpr U32 kColourRandom = 16;  // MAX_DEFAULT_TRACK_COLORS
// Random picks one of the colours below White.
constexpr U32 kRandomColours = 15;
// The default visibility is kept as a 32-bit item; shown is written with every bit set, and any
// value but zero reads back as shown.
constexpr U32 kVisibleAll = 0xFFFFFFFFu;

// Start values of the appearance items, taken when one cannot be read.
constexpr BOOLEAN kCurrentVisible = TRUE;
constexpr U32 kCurrentStyle = 3;
constexpr U32 kCurrentColour = 9;
constexpr U32 kDefaultVisible = kVisibleAll;
constexpr U32 kDefaultStyle = 0;
constexpr U32 kDefaultColourSetting = 0;
constexpr U32 kDefaultColour = 0;

// The wide languages are the block from LANGUAGE_JAPANESE to the end of the list, so a new
// language's place in the list decides the form of its names.
bool wide(U32 nLang) { return nLang >= LANGUAGE_JAPANESE && nLang < LANGUAGE_COUNT; }
S32 unit_bytes() { return wide(s_TrkEdit.nLang) ? 2 : 1; }
// The last edit position: the ninth unit, or the nineteenth byte.
S32 last_position() { return wide(s_TrkEdit.nLang) ? 16 : 18; }

// Reads beyond the buffer give 0, the same as the end of the name, so callers may look one unit
// ahead without a check. The bytes are taken unsigned and high byte first: 0x30 0x42 gives 0x3042.
U16 unit_at(S32 p) {
  const auto* b = reinterpret_cast<const U8*>(s_TrkEdit.sName);
  if (p < 0 || p + unit_bytes() > static_cast<S32>(sizeof s_TrkEdit.sName)) return 0;
  return wide(s_TrkEdit.nLang) ? static_cast<U16>((b[p] << 8) | b[p + 1]) : b[p];
}

// A write that does not fit whole is dropped, which lets put_char ask for an end mark behind the
// unit without testing the room.
void set_unit(S32 p, U16 u) {
  if (p < 0 || p + unit_bytes() > static_cast<S32>(sizeof s_TrkEdit.sName)) return;
  if (wide(s_TrkEdit.nLang)) {
    s_TrkEdit.sName[p] = static_cast<char>(u >> 8);
    s_TrkEdit.sName[p + 1] = static_cast<char>(u & 0xFF);
  } else {
    s_TrkEdit.sName[p] = static_cast<char>(u & 0xFF);
  }
}

// The ordinary blank and the ideographic one; a byte name can match just the first.
bool is_blank(U16 u) { return u == 0x0020 || u == 0x3000; }

// A character written where the zero end stood keeps the name ended behind it.
void put_char(S32 p, U16 u) {
  // Has to be read before set_unit overwrites the old end mark. Inside the name nothing behind the
  // cursor is touched.
  const bool wasEnd = unit_at(p) == 0;
  set_unit(p, u);
  if (wasEnd) set_unit(p + unit_bytes(), 0);
}

// Replaces the unit under the cursor by its neighbour in the alphabet. A unit the alphabet lacks
// goes to the first unit on a step up and to the last on a step down.
void step_name(bool bUp) {
  const S32 p = s_TrkEdit.nPosition;
  const U32 lang = s_TrkEdit.nLang;
  U16 next = 0;
  if (wide(lang)) {
    next = bUp ? T_NAV_u16NextWCharInAlphabet(lang, unit_at(p)) : T_NAV_u16PrevWCharInAlphabet(lang, unit_at(p));
  } else {
    const char c = static_cast<char>(unit_at(p));
    // The cast to U8 keeps a character above 0x7F from being sign-extended into the 16-bit unit.
    next = static_cast<U8>(bUp ? T_NAV_cNextCharInAlphabet(lang, c) : T_NAV_cPrevCharInAlphabet(lang, c));
  }
  put_char(p, next);
  s_TrkEdit.bDirty = TRUE;
}

// A value step: refused with the bad click, or taken with its flag, bDirty
// and the good click.
void step(bool bRefused, BOOLEAN& bFlag, void (*pChange)()) {
  if (bRefused) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  // The change functions take no arguments and capture nothing; they work on s_TrkEdit directly,
  // so a plain function pointer is enough.
  pChange();
  bFlag = TRUE;
  s_TrkEdit.bDirty = TRUE;
  T_NAV_EDIT_vGoodClick();
}

void hide() { s_TrkEdit.bVisible = FALSE; }
void show() { s_TrkEdit.bVisible = TRUE; }

bool is_track_dialog(NAV_EDIT_STATE eState) {
  return eState == NAV_EDIT_TRACK || eState == NAV_EDIT_CURRENT_TRACK_APPEARANCE || eState == NAV_EDIT_TRACK_DEFAULT;
}

// Closes the dialog eState when it is the one open.
void close_if_open(NAV_EDIT_STATE eState) {
  // A save that runs while some other dialog is open leaves that one up.
  if (s_eNavEditState.load() == eState) T_NAV_EDIT_vResetState();
}

// A failed fetch gives the start value, whatever it may have left in the local.
U32 fetch_u32(FOURCHARID id, U32 u32Start) {
  U32 value = 0;
  return H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) != FALSE ? value : u32Start;
}

// A style beyond the four or a colour beyond the sixteen (the store's "no
// setting") shows as the first one; it is written only once changed.
U32 style_in_range(U32 u32Style) { return u32Style <= kStyleLast ? u32Style : 0; }
U32 colour_in_range(U32 u32Colour) { return u32Colour <= kColourLast ? u32Colour : 0; }

// What every opening shares: the record cleared, the row, the language.
void start(TRK_EDIT_STATE eRow) {
  // A fresh record, so no dirty flag or callback of an earlier opening reaches this one.
  s_TrkEdit = NAV_EDIT_TRK_EDIT{};
  s_TrkEdit.eState = eRow;
  s_TrkEdit.nPosition = 0;
  // Read once per opening: the name keeps one form, bytes or 16-bit units, while it is edited,
  // even if the current language changes meanwhile.
  const U32 lang = nCurrentLanguage();
  s_TrkEdit.nLang = lang < LANGUAGE_COUNT ? lang : LANGUAGE_ENGLISH;
}

}  // namespace

void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32),
                                const ARRAY_OF_STRING_PTRS* pTitle) {
  // Held until the dialog is open; drawing runs under the same mutex and so cannot meet a
  // half-filled record.
  MutexGuard lock(RES_NAV_EDIT);
  start(TRK_EDIT_NAME);
  s_TrkEdit.nIndex = nIndex;
  // Must come after start, which clears the record.
  T_NAV_vCopyTrackInfo(nIndex, s_TrkEdit.sName, sizeof s_TrkEdit.sName, &s_TrkEdit.u16Count, &s_TrkEdit.u32DateTime);
  s_TrkEdit.sName[sizeof s_TrkEdit.sName - 1] = '\0';
  // A wide name ends with a whole zero unit, so the byte before the last is cleared too.
  if (wide(s_TrkEdit.nLang)) s_TrkEdit.sName[sizeof s_TrkEdit.sName - 2] = '\0';
  s_TrkEdit.pSave = pSave;
  s_TrkEdit.pCancel = pCancel;
  s_TrkEdit.bVisible = T_NAV_bGetTrackVisibility(nIndex);
  s_TrkEdit.u32Style = style_in_range(T_NAV_nGetTrackStyle(nIndex));
  s_TrkEdit.u32ActualColor = colour_in_range(T_NAV_nGetTrackColor(nIndex));
  s_TrkEdit.bUseRandomColor = FALSE;
  // Opened last, once the record is complete.
  T_NAV_EDIT_vOpen(NAV_EDIT_TRACK, pTitle, T_NAV_EDIT_vRender);
}

void T_NAV_EDIT_vCurrentTrackAppearanceSetup() {
  MutexGuard lock(RES_NAV_EDIT);
  start(TRK_EDIT_VISIBILITY);
  BOOLEAN bVisible = kCurrentVisible;
  // Set again on failure, so that the start value holds whatever the fetch did to the variable.
  if (H_DATABASE_bFetchBoolean(FOURCC("SCTV"), &bVisible, nullptr, nullptr) == FALSE) bVisible = kCurrentVisible;
  s_TrkEdit.bVisible = bVisible != FALSE ? TRUE : FALSE;
  s_TrkEdit.u32Style = style_in_range(fetch_u32(FOURCC("SNCP"), kCurrentStyle));
  s_TrkEdit.u32ActualColor = colour_in_range(fetch_u32(FOURCC("SNCC"), kCurrentColour));
  s_TrkEdit.bUseRandomColor = FALSE;
  T_NAV_EDIT_vOpen(NAV_EDIT_CURRENT_TRACK_APPEARANCE, &Current_Track, T_NAV_EDIT_vRender);
}

void T_NAV_EDIT_vTrackDefaultsSetup() {
  MutexGuard lock(RES_NAV_EDIT);
  start(TRK_EDIT_VISIBILITY);
  s_TrkEdit.bVisible = fetch_u32(FOURCC("SNDV"), kDefaultVisible) != 0 ? TRUE : FALSE;
  s_TrkEdit.u32Style = style_in_range(fetch_u32(FOURCC("SNDS"), kDefaultStyle));
  // The colour is kept as two items: SNRC holds the setting, 0 to 16 with 16 for Random, and SNDC
  // the colour in effect. With Random set, SNDC is the colour picked when Random was chosen.
  const U32 setting = fetch_u32(FOURCC("SNRC"), kDefaultColourSetting);
  // A stored setting of 17 or more becomes 0, while 16 is kept.
  s_TrkEdit.u32ColorSetting = setting <= kColourRandom ? setting : 0;
  s_TrkEdit.bUseRandomColor = s_TrkEdit.u32ColorSetting == kColourRandom ? TRUE : FALSE;
  s_TrkEdit.u32ActualColor = colour_in_range(fetch_u32(FOURCC("SNDC"), kDefaultColour));
  T_NAV_EDIT_vOpen(NAV_EDIT_TRACK_DEFAULT, &Default_Track, T_NAV_EDIT_vRender);
}

// ---- The name ----

void T_NAV_vETNameUp() { step_name(true); }
void T_NAV_vETNameDown() { step_name(false); }

// Stepping past the last position leaves the name for the visibility row: 16 + 2 = 18 in a wide
// language, 18 + 1 = 19 in a byte one.
void T_NAV_vETNameRight() {
  s_TrkEdit.nPosition += unit_bytes();
  if (s_TrkEdit.nPosition > last_position()) {
    s_TrkEdit.eState = TRK_EDIT_VISIBILITY;
    s_TrkEdit.nPosition = 0;
    return;
  }
  // The name grows by a blank under the cursor.
  if (unit_at(s_TrkEdit.nPosition) == 0) put_char(s_TrkEdit.nPosition, 0x0020);
}

void T_NAV_vETNameLeft() {
  const S32 p = s_TrkEdit.nPosition;
  // Takes back a trailing blank as the cursor leaves it, before the position changes: in "AB "
  // with the cursor at 2 the blank becomes the end and the cursor goes to 1. A blank with text
  // behind it stays.
  if (is_blank(unit_at(p)) && unit_at(p + unit_bytes()) == 0) set_unit(p, 0);
  s_TrkEdit.nPosition -= unit_bytes();
  if (s_TrkEdit.nPosition < 0) {
    // Left of the first character the edit ends on the name row, with the position back at 0.
    s_TrkEdit.eState = TRK_EDIT_NAME;
    s_TrkEdit.nPosition = 0;
  }
}

// ---- Visibility, style and colour ----

void T_NAV_vETVisibilityUp() { step(s_TrkEdit.bVisible == FALSE, s_TrkEdit.bVisibleDirty, hide); }
// Down shows and up hides; a step to the value already held is refused and so leaves the dirty
// flag alone.
void T_NAV_vETVisibilityDown() { step(s_TrkEdit.bVisible != FALSE, s_TrkEdit.bVisibleDirty, show); }
// Same field and same flag in the shared record, so the editor's steps serve here unchanged.
void T_NAV_vEDTVisibilityUp() { T_NAV_vETVisibilityUp(); }
void T_NAV_vEDTVisibilityDown() { T_NAV_vETVisibilityDown(); }

// Refused at 0, since the unsigned value would wrap round to a huge index.
void T_NAV_vETStyleUp() {
  step(s_TrkEdit.u32Style == 0, s_TrkEdit.bStyleDirty, [] { --s_TrkEdit.u32Style; });
}

void T_NAV_vETStyleDown() {
  step(s_TrkEdit.u32Style >= kStyleLast, s_TrkEdit.bStyleDirty, [] { ++s_TrkEdit.u32Style; });
}

void T_NAV_vETColorUp() {
  step(s_TrkEdit.u32ActualColor == 0, s_TrkEdit.bColorDirty, [] {
    --s_TrkEdit.u32ActualColor;
    s_TrkEdit.bUseRandomColor = FALSE;
  });
}

void T_NAV_vETColorDown() {
  step(s_TrkEdit.u32ActualColor >= kColourLast, s_TrkEdit.bColorDirty, [] { ++s_TrkEdit.u32ActualColor; });
}

// Moves the setting and lets the colour follow it: from Random, 16, a step up gives setting 15 and
// colour 15 and clears the random flag.
void T_NAV_vEDTColorUp() {
  step(s_TrkEdit.u32ColorSetting == 0, s_TrkEdit.bColorDirty, [] {
    --s_TrkEdit.u32ColorSetting;
    s_TrkEdit.u32ActualColor = s_TrkEdit.u32ColorSetting;
    s_TrkEdit.bUseRandomColor = FALSE;
  });
}

void T_NAV_vEDTColorDown() {
  // Random is the last setting: only a step back leaves it.
  const bool bRefused = s_TrkEdit.u32ColorSetting >= kColourRandom || s_TrkEdit.bUseRandomColor != FALSE;
  step(bRefused, s_TrkEdit.bColorDirty, [] {
    ++s_TrkEdit.u32ColorSetting;
    // From 14 the setting goes to 15 and the colour with it; from 15 it reaches 16, and the colour
    // becomes a random one from 0 to 14.
    if (s_TrkEdit.u32ColorSetting == kColourRandom) {
      // The colour is picked now, not at save.
      s_TrkEdit.u32ActualColor = static_cast<U32>(std::rand()) % kRandomColours;
      s_TrkEdit.bUseRandomColor = TRUE;
    } else {
      s_TrkEdit.u32ActualColor = s_TrkEdit.u32ColorSetting;
    }
  });
}

// ---- Saving and cancelling ----

void T_NAV_vETSave() {
  MutexGuard lock(RES_NAV_EDIT);
  const U32 index = s_TrkEdit.nIndex;
  // Runs even when the name was not touched.
  T_NAV_vRenameTrack(index, s_TrkEdit.sName);
  if (s_TrkEdit.bVisibleDirty != FALSE) T_NAV_vSetTrackVisibility(index, s_TrkEdit.bVisible);
  if (s_TrkEdit.bStyleDirty != FALSE) T_NAV_bSetTrackStyle(index, s_TrkEdit.u32Style);
  if (s_TrkEdit.bColorDirty != FALSE) T_NAV_bSetTrackColor(index, s_TrkEdit.u32ActualColor);
  close_if_open(NAV_EDIT_TRACK);
  // Called after the dialog is closed, with RES_NAV_EDIT still held.
  if (s_TrkEdit.pSave != nullptr) s_TrkEdit.pSave(index);
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vECTSave() {
  MutexGuard lock(RES_NAV_EDIT);
  // An item without its flag is not written, so a start value shown for a missing item does not
  // get into the database by a mere save.
  if (s_TrkEdit.bStyleDirty != FALSE) H_DATABASE_bUpdateValueU32(FOURCC("SNCP"), s_TrkEdit.u32Style, kPriority);
  if (s_TrkEdit.bColorDirty != FALSE) H_DATABASE_bUpdateValueU32(FOURCC("SNCC"), s_TrkEdit.u32ActualColor, kPriority);
  if (s_TrkEdit.bVisibleDirty != FALSE) {
    H_DATABASE_bUpdateValueBoolean(FOURCC("SCTV"), s_TrkEdit.bVisible != FALSE ? TRUE : FALSE, kPriority);
  }
  close_if_open(NAV_EDIT_CURRENT_TRACK_APPEARANCE);
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vEDTSave() {
  MutexGuard lock(RES_NAV_EDIT);
  if (s_TrkEdit.bVisibleDirty != FALSE) {
    H_DATABASE_bUpdateValueU32(FOURCC("SNDV"), s_TrkEdit.bVisible != FALSE ? kVisibleAll : 0, kPriority);
  }
  if (s_TrkEdit.bStyleDirty != FALSE) H_DATABASE_bUpdateValueU32(FOURCC("SNDS"), s_TrkEdit.u32Style, kPriority);
  if (s_TrkEdit.bColorDirty != FALSE) {
    // A colour step changes the setting and the colour together, so one flag covers both and both
    // are written: Random goes out as 16 with the picked colour beside it.
    H_DATABASE_bUpdateValueU32(FOURCC("SNRC"), s_TrkEdit.u32ColorSetting, kPriority);
    H_DATABASE_bUpdateValueU32(FOURCC("SNDC"), s_TrkEdit.u32ActualColor, kPriority);
  }
  close_if_open(NAV_EDIT_TRACK_DEFAULT);
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vETCancel() {
  MutexGuard lock(RES_NAV_EDIT);
  // One cancel serves the three dialogs; the edited values are simply not written.
  if (is_track_dialog(s_eNavEditState.load())) T_NAV_EDIT_vResetState();
  // The appearance setups set no callback, hence the test.
  if (s_TrkEdit.pCancel != nullptr) s_TrkEdit.pCancel(s_TrkEdit.nIndex);
  T_NAV_EDIT_vGoodClick();
}

// ---- The editor hooks' side ----

BOOLEAN T_NAV_EDIT_bTrackOperation(NAV_EDIT_EDITOR_OP eOp) {
  // Saves and cancel take RES_NAV_EDIT themselves, while the step functions take no lock. An
  // operation that is to be reachable from here needs a row in the table.
  struct ENTRY {
    NAV_EDIT_EDITOR_OP eOp;
    void (*pOperation)();
  };
  static constexpr ENTRY kOperations[] = {
      {NAV_EDIT_OP_ET_SAVE, T_NAV_vETSave},
      {NAV_EDIT_OP_ECT_SAVE, T_NAV_vECTSave},
      {NAV_EDIT_OP_EDT_SAVE, T_NAV_vEDTSave},
      {NAV_EDIT_OP_ET_CANCEL, T_NAV_vETCancel},
      {NAV_EDIT_OP_ET_NAME_UP, T_NAV_vETNameUp},
      {NAV_EDIT_OP_ET_NAME_RIGHT, T_NAV_vETNameRight},
      {NAV_EDIT_OP_ET_NAME_DOWN, T_NAV_vETNameDown},
      {NAV_EDIT_OP_ET_NAME_LEFT, T_NAV_vETNameLeft},
      {NAV_EDIT_OP_ET_VISIBILITY_UP, T_NAV_vETVisibilityUp},
      {NAV_EDIT_OP_ET_VISIBILITY_DOWN, T_NAV_vETVisibilityDown},
      {NAV_EDIT_OP_ET_STYLE_UP, T_NAV_vETStyleUp},
      {NAV_EDIT_OP_ET_STYLE_DOWN, T_NAV_vETStyleDown},
      {NAV_EDIT_OP_ET_COLOR_UP, T_NAV_vETColorUp},
      {NAV_EDIT_OP_ET_COLOR_DOWN, T_NAV_vETColorDown},
      {NAV_EDIT_OP_EDT_VISIBILITY_UP, T_NAV_vEDTVisibilityUp},
      {NAV_EDIT_OP_EDT_VISIBILITY_DOWN, T_NAV_vEDTVisibilityDown},
      {NAV_EDIT_OP_EDT_COLOR_UP, T_NAV_vEDTColorUp},
      {NAV_EDIT_OP_EDT_COLOR_DOWN, T_NAV_vEDTColorDown},
  };
  for (const ENTRY& e : kOperations) {
    if (e.eOp == eOp) {
      e.pOperation();
      return TRUE;
    }
  }
  // Tells the caller that the operation is not one of the track dialogs' own.
  return FALSE;
}

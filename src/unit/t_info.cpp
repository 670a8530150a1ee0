// The info task: readout defaults, the readout menus and their choice lists,
// the blink phase and the info palette.
#include "unit/t_info.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "unit/unit_hooks.h"

// Keeps the settings and menus behind the data boxes of the views. T_INFO_vStart publishes the
// defaults and subscribes to the settings; T_INFO_vMain then waits on the semaphores and hands
// each one that fires to T_INFO_vHandle. Notices and rebuild requests take effect only after the
// first CMD_ID_RUN_SYSTEM. A rebuild collects the 'B' and 'Q' items of the database into sorted
// lists, merges them and registers the menus on top of them. Drawing code reads the atomics from
// its own thread, while the lists and plain flags have no lock and belong to the task's thread.
const FOURCHARID fcidSelectionSonar[5] = {FOURCC("SIS1"), FOURCC("SIS2"), FOURCC("SIS3"), FOURCC("SIS4"),
                                          FOURCC("SIS5")};
// Box numbers 0 to 4 index this table and the sonar one alike, and the menu title arrays follow
// the same order, so a slot moved here must move there too.
const FOURCHARID fcidSelectionNavigation[5] = {FOURCC("SC50"), FOURCC("SC51"), FOURCC("SC52"), FOURCC("SC53"),
                                               FOURCC("SC54")};
// These are the same ids as in the sonar table, so both views share one set of stored slots.
const FOURCHARID fcidSelectionTrackChart[5] = {FOURCC("SIS1"), FOURCC("SIS2"), FOURCC("SIS3"), FOURCC("SIS4"),
                                               FOURCC("SIS5")};

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_info";
// The wait call gets no count, so the closing 0 marks the end of the list and must stay last.
constexpr SEMA kWaitList[] = {SEMA_MBOX_INFO, SEMA_INFOBOX_UPDATE, SEMA_TIMER_INFO, 0};

// Read by the drawing functions in the view task's thread.
std::atomic<U32> s_eDataBoxOption{DATA_BOXES_OFF};
std::atomic<BOOLEAN> s_bChirpLabelOn{FALSE};
std::atomic<U32> s_bBlinkStateOn{FALSE};
std::atomic<U8> s_u8Alpha{0xFF};
// Starts at 0, which T_INFO_vApplyPalette maps to the white-background set when no "SPAL" value is
// found at start.
std::atomic<U32> s_ePalette{0};
std::atomic<BOOLEAN> s_bUseInvertedXTEBoatIcon{FALSE};

// Owned by the info task's thread.
bool s_bFirstTime = true;
// Set by the first CMD_ID_RUN_SYSTEM. Until then new-data notices and SEMA_INFOBOX_UPDATE are
// ignored, so no menu is registered early.
bool s_bSystemRunning = false;
TIMER_INFO* s_pBlinkTimer = nullptr;
// Atomic because T_INFO_vRequestStop may run in another thread than the loop that reads it.
std::atomic<bool> s_stop{false};

// The choice lists. The menu task keeps pointers into them; a rebuild
// rewrites them in place.
const ARRAY_OF_STRING_PTRS* aBoxBChoices[T_INFO_MAX_CHOICES];
U32 aBoxBValues[T_INFO_MAX_CHOICES];
U32 s_u32BCount = 0;
const ARRAY_OF_STRING_PTRS* aBoxQChoices[T_INFO_MAX_CHOICES];
U32 aBoxQValues[T_INFO_MAX_CHOICES];
U32 s_u32QCount = 0;
const ARRAY_OF_STRING_PTRS* aBoxBplusQChoicesTemp[T_INFO_MAX_CHOICES];
U32 aBoxBplusQValuesTemp[T_INFO_MAX_CHOICES];
U32 s_u32MergedCount = 0;

// Entry k of a set goes to colour-table entry 128 + k, so all three sets must keep the same order
// of roles.
constexpr COLOR acInfoPaletteWhiteBackground[T_INFO_PALETTE_ENTRIES] = {0xFFFF, 0xA510, 0x4208, 0x0000};
constexpr COLOR acInfoPaletteBlueBackground[T_INFO_PALETTE_ENTRIES] = {0x2815, 0x7BFF, 0x8410, 0xFFFF};
constexpr COLOR acInfoPaletteBlackBackground[T_INFO_PALETTE_ENTRIES] = {0x0000, 0x5AF5, 0x4208, 0xFFFF};

const MENU_TITLE kReadoutsChoices[3] = {&Info_Boxes, &Info_Overlay, &Info_Off};
// Titles and values pair up by index, and the registration passes the count 3 as a literal: a new
// choice needs both arrays and that count changed.
const U32 kReadoutsValues[3] = {DATA_BOXES_ON, DATA_BOXES_OVERLAY, DATA_BOXES_OFF};
const MENU_TITLE kDigitsChoices[3] = {&Info_Small_Tenths, &Info_Large_Tenths, &Info_No_Tenths};
const U32 kDigitsValues[3] = {SMALL_TENTHS, LARGE_TENTHS, NO_TENTHS};
const MENU_TITLE kDepthUnitChoices[3] = {&Info_Meters, &Info_Feet, &Info_Fathoms};
const U32 kDepthUnitValues[3] = {U_METRES, U_FEET, U_FATHOMS};
// The items of the two sub-menus: distinct titles, the same English text.
const MENU_TITLE kReadoutTitles[5] = {&Info_Readout_1, &Info_Readout_2, &Info_Readout_3, &Info_Readout_4,
                                      &Info_Readout_5};
const MENU_TITLE kNavReadoutTitles[5] = {&Info_Nav_Readout_1, &Info_Nav_Readout_2, &Info_Nav_Readout_3,
                                         &Info_Nav_Readout_4, &Info_Nav_Readout_5};
constexpr MENU_PRIORITY kReadoutPriorities[5] = {MENU_PRIORITY_0, MENU_PRIORITY_1, MENU_PRIORITY_2, MENU_PRIORITY_3,
                                                 MENU_PRIORITY_4};

// Reports only whether the fetch worked; the item's validity is not looked at. Several callers
// preset the variable, ignore the result and so count on a failed fetch leaving the preset in
// place.
bool fetch_u32(FOURCHARID id, U32* value) { return H_DATABASE_bFetchU32(id, value, nullptr, nullptr) != FALSE; }

// A missing "SICE" item counts as normal mode.
bool ice_mode() {
  U32 ice = 0;
  return fetch_u32(FOURCC("SICE"), &ice) && ice != 0;
}

void subscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_INFO, TRUE, FALSE, TRUE); }

// The name of a choice in a language; "" when the table has none there.
const char* name_of(const ARRAY_OF_STRING_PTRS* text, U32 nLang) {
  if (text == nullptr) return "";
  // A language number outside the table falls back to entry 0 instead of reading past the end.
  const char* s = (*text)[nLang < LANGUAGE_COUNT ? nLang : 0];
  return s != nullptr ? s : "";
}

// The first 10 characters of two names, wide-aware.
S32 compare_names(const ARRAY_OF_STRING_PTRS* a, const ARRAY_OF_STRING_PTRS* b, U32 nLang) {
  // Wide text takes two bytes a character, so 10 characters need a limit of 20. Names that differ
  // only after the tenth character compare as equal. The limit does not follow nLang, so callers
  // should pass the current language.
  const U32 limit = U_WSTRING_bIsUnicodeLanguage() ? 20 : 10;
  return U_WSTRING_s32w_strncmp(name_of(a, nLang), name_of(b, nLang), limit);
}

void register_sub_menus(MENU_USER_LEVEL level) {
  U_MENU_bRegisterMainSubMenu(&Select_Readouts, &UI_Setup, MENU_DIGITAL_READOUTS, nullptr, nullptr, nullptr, 0, level);
  U_MENU_bRegisterMainSubMenu(&Select_CNavigating_Readouts, &UI_Setup, MENU_DIGITAL_NAV_READOUTS, nullptr, nullptr,
                              nullptr, 0, level);
}

void register_setup_selectors() {
  U_MENU_bRegisterMainSelectorMenu(&Info_Digits_Format, &UI_Setup, MENU_DIGITS_FORMAT, FOURCC("SFMT"), 3,
                                   kDigitsChoices, kDigitsValues, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(&Info_Units_Depth, &UI_Setup, MENU_UNITS_DEPTH, FOURCC("SUDP"), 3, kDepthUnitChoices,
                                   kDepthUnitValues, M_BASIC);
}

void start_blink_timer() {
  // Each CMD_ID_RUN_SYSTEM comes here, so an existing timer is kept. A failed allocation leaves
  // the pointer null, and the next run command tries again.
  if (s_pBlinkTimer != nullptr) return;
  s_pBlinkTimer = L_TIMER_Allocate();
  if (s_pBlinkTimer != nullptr) L_TIMER_Start(s_pBlinkTimer, T_INFO_BLINK_MS, T_INFO_BLINK_MS, SEMA_TIMER_INFO);
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  if (id == FOURCC("SPAL")) {
    T_INFO_vApplyPalette(m->dbValue.u32Val);
  } else if (id == FOURCC("SDBO")) {
    // Only the drawing mode changes here; the user level of the two sub-menus is worked out at the
    // next rebuild.
    s_eDataBoxOption.store(m->dbValue.u32Val);
  } else if (id == FOURCC("CCLO")) {
    s_bChirpLabelOn.store(m->dbValue.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FOURCC("SICE")) {
    // The forced defaults replace the slots with the set for the new mode. The rebuild follows
    // because the battery entry depends on "SICE" as well.
    T_INFO_vSetDefaultSettings(TRUE);
    T_INFO_vUpdateInfoboxChoices();
    log_me("[%d]%s: ice mode change done", __LINE__, "T_INFO_vHandleNewData");
  } else if (id == FOURCC("SLNG")) {
    // The lists are sorted by translated names, so a new language needs a new order and not just
    // new texts.
    T_INFO_vUpdateInfoboxChoices();
    U_FONTS_vSelectFontSet(m->dbValue.u32Val);
  }
}

void handle_message(MSGHEADER* header) {
  // Cmd decides the real layout, so the cast to MESSAGE_NEW_DATA is made only under
  // CMD_ID_NEW_DATA. The caller releases the message afterwards; no pointer into it may be kept.
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(header);
  switch (generic->Cmd) {
    case CMD_ID_RESET_POS:
      T_INFO_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      if (!s_bSystemRunning) {
        register_setup_selectors();
        T_INFO_vUpdateInfoboxChoices();
        s_bSystemRunning = true;
      }
      // Stands outside the first-run test so that a later run command can still start a timer that
      // could not be allocated before.
      start_blink_timer();
      break;
    case CMD_ID_NEW_DATA:
      if (s_bSystemRunning) handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(header));
      break;
    default:
      break;
  }
}

}  // namespace

// ---- State read by the drawing functions ----
BOOLEAN T_INFO_bBlinkState() { return s_bBlinkStateOn.load() != 0 ? TRUE : FALSE; }
DATA_BOX_OPTION T_INFO_eDataBoxOption() { return static_cast<DATA_BOX_OPTION>(s_eDataBoxOption.load()); }
BOOLEAN T_INFO_bChirpLabelOn() { return s_bChirpLabelOn.load(); }
BOOLEAN T_INFO_bUseInvertedXTEBoatIcon() { return s_bUseInvertedXTEBoatIcon.load(); }
// Keeps the low byte only: 0x180 becomes 0x80.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector) { return static_cast<U8>(u32AlphaVector & 0xFFu); }
void T_INFO_vSetAlpha(U32 u32AlphaVector) { s_u8Alpha.store(T_INFO_u8ConvertAlphaVector(u32AlphaVector)); }
U8 T_INFO_u8Alpha() { return s_u8Alpha.load(); }

void T_INFO_vApplyPalette(U32 u32Palette) {
  // Only 2 and 3 have sets of their own; every other value, 0 included, gets the white background.
  const COLOR* set = u32Palette == 2   ? acInfoPaletteBlueBackground
                     : u32Palette == 3 ? acInfoPaletteBlackBackground
                                       : acInfoPaletteWhiteBackground;
  COLOR_vSetColorTableSection(T_INFO_PALETTE_FIRST_ENTRY, T_INFO_PALETTE_ENTRIES, set);
  s_bUseInvertedXTEBoatIcon.store(u32Palette == 2 || u32Palette == 3 ? TRUE : FALSE);
  s_ePalette.store(u32Palette);
}

// ---- Selection tests ----
BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // Stricter than fetch_u32: the item must exist, be marked valid and hold something other than 0.
  return H_DATABASE_bFetchU32(fcid, &value, &valid, nullptr) != FALSE && valid != FALSE && value != 0 ? TRUE : FALSE;
}

BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid) {
  U32 value = 0;
  DB_ATTRIBUTES extra{};
  // Two steps: the slot must hold a non-zero item id (D_FCID), and that id must itself be found.
  // With "SIS1" holding "BDEP", the result depends on "BDEP" being in the database. "Off" stores 0
  // and so fails here.
  if (H_DATABASE_bFetchU32(fcid, &value, nullptr, &extra) == FALSE) return FALSE;
  if (extra.DataType != D_FCID || value == 0) return FALSE;
  return H_DATABASE_bFetch(value, nullptr, nullptr, nullptr);
}

BOOLEAN T_INFO_bFCIDIsValidBoxSelection(int nBox) {
  if (nBox < 0 || nBox > 4) return FALSE;
  // A non-zero, valid "INIP" switches to the navigation slots: box 0 is then "SC50" instead of
  // "SIS1".
  const FOURCHARID* set = T_INFO_bFCIDNonZero(FOURCC("INIP")) ? fcidSelectionNavigation : fcidSelectionSonar;
  return T_INFO_bFCIDIsValidSelection(set[nBox]);
}

// ---- Defaults ----
void T_INFO_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  // Read once, so all slots come from the same column even if the mode changes during the loop.
  const bool ice = ice_mode();
  const U32 priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  struct Row {
    FOURCHARID item;
    FOURCHARID normal;
    FOURCHARID ice;
  };
  // Only "SIS2" to "SIS5" differ between the modes; "SIS2", for example, is "BTMP" normally and
  // "BTMO" in ice mode.
  static constexpr Row kSlots[] = {
      {FOURCC("SIS1"), FOURCC("BDEP"), FOURCC("BDEP")}, {FOURCC("SIS2"), FOURCC("BTMP"), FOURCC("BTMO")},
      {FOURCC("SIS3"), FOURCC("BPOS"), FOURCC("BBAT")}, {FOURCC("SIS4"), FOURCC("BTMO"), FOURCC("BVLT")},
      {FOURCC("SIS5"), FOURCC("BSPD"), FOURCC("BPOS")}, {FOURCC("SC50"), FOURCC("BDEP"), FOURCC("BDEP")},
      {FOURCC("SC51"), FOURCC("BHDG"), FOURCC("BHDG")}, {FOURCC("SC52"), FOURCC("QBRG"), FOURCC("QBRG")},
      {FOURCC("SC53"), FOURCC("QCTD"), FOURCC("QCTD")}, {FOURCC("SC54"), FOURCC("QTSP"), FOURCC("QTSP")},
  };
  for (const Row& r : kSlots) {
    H_DATABASE_bUpdateEverythingU32(r.item, ice ? r.ice : r.normal, priority, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingU32(FOURCC("SDBO"), DATA_BOXES_OVERLAY, priority, D_FCID, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SFMT"), SMALL_TENTHS, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// ---- Choice lists ----
U32 vFetchAllBeginningWith(char cMatch, const ARRAY_OF_STRING_PTRS** choices, U32* values, U32 nLang) {
  // "Off" is seeded as an ordinary entry. The search below starts at index 0, so a name that sorts
  // before it ends up in front of it. Its value 0 is what marks a slot as empty.
  choices[0] = &Info_Off;
  values[0] = 0;
  U32 count = 1;
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = cMatch;
  // The count is tested first, so a full list ends the walk without another fetch, and the shift
  // below can write index count without leaving the arrays.
  while (count < T_INFO_MAX_CHOICES && H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    // An item without a text has no name to show or sort by, so leaving the text null keeps an
    // item out of the menus.
    if (walk.extras.ppcText == nullptr) continue;
    const auto* name = reinterpret_cast<const ARRAY_OF_STRING_PTRS*>(walk.extras.ppcText);
    // The search also passes equal names, so items with the same first 10 characters stay in the
    // order the walk found them.
    U32 p = 0;
    while (p < count && compare_names(choices[p], name, nLang) <= 0) ++p;
    // Shifts from the end downwards so that no entry is overwritten before it has been copied.
    for (U32 k = count; k > p; --k) {
      choices[k] = choices[k - 1];
      values[k] = values[k - 1];
    }
    choices[p] = name;
    // The menu stores this id in the slot, which makes the item the readout shown there.
    values[p] = walk.id;
    ++count;
  }
  // Clears what a longer earlier list left behind, since the menus keep pointing at these arrays.
  for (U32 k = count; k < T_INFO_MAX_CHOICES; ++k) {
    choices[k] = nullptr;
    values[k] = 0;
  }
  return count;
}

U32 T_INFO_u32MergeChoices(const ARRAY_OF_STRING_PTRS* const* qChoices, const U32* qValues, U32 qCount,
                           const ARRAY_OF_STRING_PTRS* const* bChoices, const U32* bValues, U32 bCount,
                           const ARRAY_OF_STRING_PTRS** merged, U32* mergedValues, U32 nLang) {
  // Both inputs must already be sorted by the same language, or the position search below stops
  // too early.
  U32 count = std::min(qCount, T_INFO_MAX_CHOICES);
  for (U32 k = 0; k < T_INFO_MAX_CHOICES; ++k) {
    merged[k] = k < count ? qChoices[k] : nullptr;
    mergedValues[k] = k < count ? qValues[k] : 0;
  }
  for (U32 b = 0; b < std::min(bCount, T_INFO_MAX_CHOICES); ++b) {
    // The search stops at the first entry that does not sort before the new one, so a B entry
    // lands in front of a Q entry of the same name.
    U32 p = 0;
    while (p < count && compare_names(bChoices[b], merged[p], nLang) > 0) ++p;
    if (p < count && mergedValues[p] == bValues[b]) continue;  // the same item (the second "Off")
    // A full list takes no entry past its end: an insertion drops the last
    // entry, and an entry that sorts behind all of a full list is not offered.
    if (p >= T_INFO_MAX_CHOICES) continue;
    // With 40 entries the shift starts at index 40 and the list grows. With 100 it starts at 99,
    // so entry 98 overwrites the last one and the count stays at 100.
    const U32 last = std::min(count, T_INFO_MAX_CHOICES - 1);
    for (U32 k = last; k > p; --k) {
      merged[k] = merged[k - 1];
      mergedValues[k] = mergedValues[k - 1];
    }
    merged[p] = bChoices[b];
    mergedValues[p] = bValues[b];
    if (count < T_INFO_MAX_CHOICES) ++count;
  }
  return count;
}

U32 T_INFO_u32Choices(char cList, const ARRAY_OF_STRING_PTRS* const** pChoices, const U32** pValues) {
  switch (cList) {
    case 'B':
      *pChoices = aBoxBChoices;
      *pValues = aBoxBValues;
      // The caller gets pointers to the live arrays, whose contents change at the next rebuild.
      return s_u32BCount;
    case 'Q':
      *pChoices = aBoxQChoices;
      *pValues = aBoxQValues;
      return s_u32QCount;
    // Any letter other than 'B' or 'Q' selects the merged list.
    default:
      *pChoices = aBoxBplusQChoicesTemp;
      *pValues = aBoxBplusQValuesTemp;
      return s_u32MergedCount;
  }
}

void T_INFO_vUpdateInfoboxChoices() {
  U32 option = s_eDataBoxOption.load();
  // The stored mode is the fallback when "SDBO" cannot be fetched.
  fetch_u32(FOURCC("SDBO"), &option);
  const MENU_USER_LEVEL level = option == DATA_BOXES_ON ? M_ADVANCED : M_SUPER_USER;
  // The readouts selector is registered once per process; only the sub-menus and their items are
  // renewed on later rebuilds.
  if (s_bFirstTime) {
    U_MENU_bRegisterMainSelectorMenu(&Info_Digital_Readouts, &UI_Setup, MENU_READOUTS_OPTION, FOURCC("SDBO"), 3,
                                     kReadoutsChoices, kReadoutsValues, M_ADVANCED);
    s_eDataBoxOption.store(option);
    register_sub_menus(level);
    s_bFirstTime = false;
  } else {
    // The items were registered with the old list counts, so they are removed here and registered
    // again below with the new ones.
    for (U32 i = 0; i < 5; ++i) {
      U_MENU_bUnregisterSubMenuItem(&Select_Readouts, kReadoutTitles[i]);
      U_MENU_bUnregisterSubMenuItem(&Select_CNavigating_Readouts, kNavReadoutTitles[i]);
    }
    register_sub_menus(level);
  }
  DB_DATA_TYPE battery = DB_U32(FOURCC("IBAT"));
  // Outside ice mode the text is null, and vFetchAllBeginningWith skips items without a text. When
  // this default is taken, the battery readout is therefore offered in ice mode only. It must be
  // in place before the lists are fetched.
  DB_ATTRIBUTES extra{D_FCID, ice_mode() ? Info_Battery : nullptr, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(FOURCC("BBAT"), &battery, P_NORMAL, &extra);

  // One language value serves both fetches and the merge, because the merge needs inputs sorted
  // the same way.
  const U32 lang = nCurrentLanguage();
  s_u32BCount = vFetchAllBeginningWith('B', aBoxBChoices, aBoxBValues, lang);
  s_u32QCount = vFetchAllBeginningWith('Q', aBoxQChoices, aBoxQValues, lang);
  s_u32MergedCount = T_INFO_u32MergeChoices(aBoxQChoices, aBoxQValues, s_u32QCount, aBoxBChoices, aBoxBValues,
                                            s_u32BCount, aBoxBplusQChoicesTemp, aBoxBplusQValuesTemp, lang);
  // The sonar slots offer the 'B' items alone; the navigation slots below get the merged list.
  for (U32 i = 0; i < 5; ++i) {
    U_MENU_bRegisterSubMenuSelectorMenu(kReadoutTitles[i], &Select_Readouts, nullptr, kReadoutPriorities[i],
                                        fcidSelectionSonar[i], s_u32BCount, aBoxBChoices, aBoxBValues, M_BASIC);
  }
  for (U32 i = 0; i < 5; ++i) {
    U_MENU_bRegisterSubMenuSelectorMenu(kNavReadoutTitles[i], &Select_CNavigating_Readouts, nullptr,
                                        kReadoutPriorities[i], fcidSelectionNavigation[i], s_u32MergedCount,
                                        aBoxBplusQChoicesTemp, aBoxBplusQValuesTemp, M_BASIC);
  }
}

// ---- The task ----
const SEMA* T_INFO_psWaitList() { return kWaitList; }

void T_INFO_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_INFO_vMain", static_cast<long>(syscall(SYS_gettid)));
  // Any result other than FALSE is taken to mean that "TINF" already had an owner, and the unit is
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TINF"), static_cast<U32>(M_INFO), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Info Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Unforced, so values already owned stay. It runs before the fetches below so that "SDBO" has a
  // value to find.
  T_INFO_vSetDefaultSettings(FALSE);
  subscribe(FOURCC("SLNG"));
  U32 value = 0;
  if (fetch_u32(FOURCC("SLNG"), &value)) U_FONTS_vSelectFontSet(value);
  // Cleared so that the language number fetched above is not mistaken for the chirp label setting
  // if "CCLO" is missing.
  value = 0;
  fetch_u32(FOURCC("CCLO"), &value);
  s_bChirpLabelOn.store(value != 0 ? TRUE : FALSE);
  subscribe(FOURCC("CCLO"));
  subscribe(FOURCC("SDBO"));
  if (fetch_u32(FOURCC("SDBO"), &value)) s_eDataBoxOption.store(value);
  subscribe(FOURCC("SPAL"));
  // Without a stored "SPAL" the last applied palette is written again.
  value = s_ePalette.load();
  fetch_u32(FOURCC("SPAL"), &value);
  T_INFO_vApplyPalette(value);
  subscribe(FOURCC("SICE"));
  H_DATABASE_bUpdateEverythingS32(FOURCC("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  // "BTAW" is the descriptor and "ITAW" the live value it names. Its text Info_Timer is what gets
  // it into the 'B' list.
  H_DATABASE_bUpdateEverythingU32(FOURCC("BTAW"), FOURCC("ITAW"), P_NORMAL, D_FCID, Info_Timer, DB_NEVER_EXPIRES);
}

void T_INFO_vHandle(SEMA fired) {
  if (fired == SEMA_TIMER_INFO) {
    UNIT_hooks().T_ALARM_vCheckTimer();
    // A stored value above 1 counts as on and becomes 0.
    s_bBlinkStateOn.store(s_bBlinkStateOn.load() != 0 ? FALSE : TRUE);
    // Signalled after the phase has flipped, so the redraw sees the new state.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (fired == SEMA_INFOBOX_UPDATE) {
    if (s_bSystemRunning) T_INFO_vUpdateInfoboxChoices();
  } else if (fired == SEMA_MBOX_INFO) {
    // Empties the mailbox in one turn and releases each message once it has been handled.
    while (MSGHEADER* msg = L_MBOX_Receive(M_INFO)) {
      handle_message(msg);
      H_MEMORY_vDumpMail(msg);
    }
  }
}

void T_INFO_vMain() {
  T_INFO_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // Tested again after the wait because a stop request wakes the loop through
    // SEMA_INFOBOX_UPDATE, which would otherwise start a rebuild.
    if (s_stop.load()) break;
    // Zero or a negative result names no semaphore, so the loop simply waits again.
    if (fired > 0) T_INFO_vHandle(fired);
  }
}

void T_INFO_vRequestStop() {
  // The flag is set before the signal; the other way round the loop could wake, find it clear and
  // go back to waiting.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

void T_INFO_vResetForTests() {
  s_eDataBoxOption.store(DATA_BOXES_OFF);
  s_bChirpLabelOn.store(FALSE);
  s_bBlinkStateOn.store(FALSE);
  s_u8Alpha.store(0xFF);
  s_ePalette.store(0);
  s_bUseInvertedXTEBoatIcon.store(FALSE);
  // Makes the next rebuild register the readouts selector again, as in a new process. The task
  // loop must not be running during the reset, since the lists and plain flags have no lock.
  s_bFirstTime = true;
  s_bSystemRunning = false;
  s_pBlinkTimer = nullptr;
  s_stop.store(false);
  std::fill(std::begin(aBoxBChoices), std::end(aBoxBChoices), nullptr);
  std::fill(std::begin(aBoxQChoices), std::end(aBoxQChoices), nullptr);
  std::fill(std::begin(aBoxBplusQChoicesTemp), std::end(aBoxBplusQChoicesTemp), nullptr);
  std::fill(std::begin(aBoxBValues), std::end(aBoxBValues), 0u);
  std::fill(std::begin(aBoxQValues), std::end(aBoxQValues), 0u);
  std::fill(std::begin(aBoxBplusQValuesTemp), std::end(aBoxBplusQValuesTemp), 0u);
  s_u32BCount = s_u32QCount = s_u32MergedCount = 0;
}

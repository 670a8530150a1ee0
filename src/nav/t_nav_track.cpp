// The user's control of the current track: start and stop recording, save
// it as a saved track named by its date and time, clear it, its dialogs, its
// menu entries, and the warning shown ten minutes before the track is full.
// The actions run in the menu task; the warning is raised by the tick.
#include <atomic>
#include <cstring>
#include <string>
#include <algorithm>

#include "assets/images.h"
#include "graphics/g_fonts.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_tick.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_twr.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "unit/t_info.h"

namespace {

// Points a track holds: its first and one per ring entry.
constexpr S64 kTrackCapacity = 21836;
// Ten minutes of recording at one point per interval.
constexpr S64 kRoomWarning = 600;
constexpr U8 kWarningPasses = 10;
// Marks both a failed add and an item id that names nothing.
constexpr U16 kNone = 0xFFFF;

std::atomic<BOOLEAN> s_bTrackEnable{TRUE};
// Raised, shown and counted by the tick; taken down by a key (same thread).
std::atomic<BOOLEAN> s_bTrackingMemoryWarning{FALSE};
// Kept apart from the raised flag: a key or the pass count ends the display, while the raised flag
// stays set so that the same shortage isn't announced twice.
std::atomic<BOOLEAN> s_bTrackingMemoryWarningDisplayed{FALSE};
// Counts from the raising pass, which is pass 1. The display ends at 11 and the counting with it,
// so the U8 can't wrap.
std::atomic<U8> s_u8TrackingMemoryWarningTime{0};

// The remainder keeps the index inside the table even for a language number of LANGUAGE_COUNT or
// more.
const char* phrase(const ARRAY_OF_STRING_PTRS& table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }
void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void register_menu(bool recording) {
  if (recording) {
    // Title, action and confirm flag belong together by position, and the count passed below must
    // equal the array length. Clear, for instance, is entry 1 in all three arrays and has TRUE in
    // kConfirm.
    static const MENU_TITLE kChoices[] = {&Save, &Clear, &Appearance, &Stop_Tracking};
    static const MENU_FUNCTION kActions[] = {T_NAV_vSaveCurrentTrack, T_NAV_vClearCurrentTrack,
                                             T_NAV_vCurrentTrackAppearance, T_NAV_vStopTrack};
    static const BOOLEAN kConfirm[] = {TRUE, TRUE, FALSE, FALSE};
    U_MENU_bRegisterMainActionListMenu(&Current_Track, &UI_Nav, MENU_CURRENT_TRACK, kChoices, kActions, 4, M_BASIC, 0,
                                       kConfirm);
  } else {
    static const MENU_TITLE kChoices[] = {&Appearance, &Start_Tracking};
    static const MENU_FUNCTION kActions[] = {T_NAV_vCurrentTrackAppearance, T_NAV_vStartTrack};
    static const BOOLEAN kConfirm[] = {FALSE, FALSE};
    U_MENU_bRegisterMainActionListMenu(&Current_Track, &UI_Nav, MENU_CURRENT_TRACK, kChoices, kActions, 2, M_BASIC, 0,
                                       kConfirm);
  }
}

void register_hot_menus() {
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    U_MENU_bRegisterHotActionMenu(&Clear_Current_Track, &clear_icon, MENU_CLEAR_CTRACK, T_NAV_vClearCurrentTrack, TRUE,
                                  M_BASIC, p.view, p.split);
    U_MENU_bRegisterHotActionMenu(&Save_Current_Track, &Save_icon, MENU_SAVE_CTRACK, T_NAV_vSaveCurrentTrack, TRUE,
                                  M_BASIC, p.view, p.split);
  }
}

void remove_hot_menus() {
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    U_MENU_bUnregisterHotMenuItem(&Clear_Current_Track, p.view, p.split);
    U_MENU_bUnregisterHotMenuItem(&Save_Current_Track, p.view, p.split);
  }
}

void set_enabled(BOOLEAN on) {
  // Flag and database copy must change together, so start and stop both come through here. The
  // copy is written without expiry and stands until the next change.
  s_bTrackEnable.store(on);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CTRE"), on, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The current track emptied with its journal (RES_NAV_DATA held).
void empty_current_track() {
  // Memory and journal go as a pair; a journal left behind would still hold points that the track
  // no longer has.
  U_NAV_vClearTrack(&T_NAV_pGetCurrentTrackPtr()->header);
  T_NAV_NVRAM_vEraseCurrentTrack();
}

void hide_warning() {
  // Undoes both registrations made when the warning was raised. The raised flag is left alone, so
  // only regained room can arm the warning again.
  U_VIEW_bUnRegisterLayer(INFO_TRACKING_MEMORY_WARNING_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_BIT_EXIT);
  s_bTrackingMemoryWarningDisplayed.store(FALSE);
}

}  // namespace

void T_NAV_vRegisterTrackMenus(BOOLEAN bIceMode) {
  // In ice mode the short menu is registered even while recording is enabled.
  register_menu(bIceMode == FALSE && s_bTrackEnable.load() != FALSE);
}
void T_NAV_vRegisterTrackHotMenus() { register_hot_menus(); }

void T_NAV_vStartTrack() {
  // The entry shown while stopped has other actions, so it is taken out before the recording menu
  // goes in under the same title.
  U_MENU_bUnregisterMainMenuItem(&Current_Track, &UI_Nav);
  register_menu(true);
  register_hot_menus();
  set_enabled(TRUE);
  click(true);
}

void T_NAV_vStopTrack() {
  {
    // Stopping discards the recorded points, so a track worth keeping has to be saved first. The
    // lock ends with this block; the menu, note and database calls run without it.
    MutexGuard lock(RES_NAV_DATA);
    empty_current_track();
  }
  register_menu(false);
  remove_hot_menus();
  T_NAV_vSetNavUINote(&Track_cleared, nullptr, FALSE);
  set_enabled(FALSE);
  click(true);
}

void T_NAV_vClearCurrentTrack() {
  {
    // Only the points go: the enabled flag and the menus stay as they are, so recording can carry
    // on in the emptied track.
    MutexGuard lock(RES_NAV_DATA);
    empty_current_track();
  }
  click(true);
}

void T_NAV_vSaveCurrentTrack() {
  // Held to the end, so that no other holder of the lock can change the track between copying it
  // and emptying it.
  MutexGuard lock(RES_NAV_DATA);
  TRACK* track = T_NAV_pGetCurrentTrackPtr();
  U32 now = 0;
  BOOLEAN valid = FALSE;
  U16 index = kNone;
  // Both the fetch and its valid flag must succeed; otherwise the track is added with time 0 and
  // no name.
  if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, &valid, nullptr) != FALSE && valid != FALSE) {
    // The readouts' date and time texts, without AM/PM and seconds.
    char date[64] = {};
    char time[64] = {};
    T_INFO_vFormatTimeAscii(static_cast<time_t>(now), FALSE, FALSE, time, date, nullptr, FALSE);
    // Composed whole, then cut to the name field with its terminator.
    const std::string text = std::string(date, strnlen(date, sizeof date)) + " " + std::string(time, strnlen(time, sizeof time));
    // Zero-filled and copied at most one byte short of its size, so a terminator remains even when
    // the text is cut.
    char name[NAV_TRACK_NAME_BYTES] = {};
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
    index = T_NAV_nAddTrack(track, now, name, FALSE);
  } else {
    index = T_NAV_nAddTrack(track, 0, nullptr, FALSE);
  }
  // Leaves before the emptying below, so a failed save keeps the current track.
  if (index == kNone) {
    T_NAV_vSetNavUIError(&No_Tracks);
    click(false);
    return;
  }
  // The item id combines the track kind, the slot index and the unit's id bits; an index outside
  // the table becomes kNone.
  const U16 id = index < NAV_TRACKS ? static_cast<U16>(NAV_ITEM_TRACK_BASE | index | T_NAV_GROUP_DATA_u16Getu7UnitID())
                                    : kNone;
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), id);
  empty_current_track();
  char saved[2 * NAV_TRACK_NAME_BYTES + 2] = {};
  // Reads the name back from the saved slot, so the note shows it as stored, after any cut.
  T_NAV_vCopyTrackInfo(index, saved, NAV_TRACK_NAME_BYTES, nullptr, nullptr);
  T_NAV_vSetNavUINote(&Track_Saved, saved, TRUE);
  click(true);
}

void T_NAV_vCurrentTrackAppearance() { click(NAV_hooks().currentTrackAppearanceSetup() != FALSE); }
void T_NAV_vTrackDefaults() { click(NAV_hooks().trackDefaultsSetup() != FALSE); }

BOOLEAN T_NAV_bTrackEnabled() { return s_bTrackEnable.load(); }

void T_NAV_vCheckTrackMemory(U32 u32Interval, U16 u16Points) {
  // Seconds left at one point per interval. Signed 64-bit arithmetic lets a point count above the
  // capacity give a negative room instead of a huge one. At 5 s, 21716 points leave 120 × 5 = 600
  // and no warning; one more leaves 595 and raises it.
  const S64 room = S64{u32Interval} * (kTrackCapacity - S64{u16Points});
  if (room >= kRoomWarning) {
    // Arms the warning for the next shortage, but doesn't take down one that is still displayed.
    s_bTrackingMemoryWarning.store(FALSE);
  } else if (s_bTrackingMemoryWarning.load() == FALSE) {
    U_VIEW_bRegisterLayer(T_NAV_vTrackMemoryWarning, INFO_TRACKING_MEMORY_WARNING_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    s_bTrackingMemoryWarning.store(TRUE);
    s_bTrackingMemoryWarningDisplayed.store(TRUE);
    s_u8TrackingMemoryWarningTime.store(0);
  }
  // Shown for ten passes, also when room came back meanwhile.
  if (s_bTrackingMemoryWarningDisplayed.load() != FALSE) {
    const U8 passes = static_cast<U8>(s_u8TrackingMemoryWarningTime.load() + 1);
    s_u8TrackingMemoryWarningTime.store(passes);
    // The raising pass counts as 1, so the eleventh pass takes the warning down.
    if (passes > kWarningPasses) hide_warning();
  }
}

void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  // Draw callback of the layer registered by T_NAV_vCheckTrackMemory.
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, phrase(TrackMemoryWarning), font, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

BOOLEAN T_NAV_bRemoveTrackMemoryWarning() {
  // FALSE tells the caller that there was nothing to take down.
  if (s_bTrackingMemoryWarningDisplayed.load() == FALSE) return FALSE;
  hide_warning();
  return TRUE;
}

NAV_TRACK_WARNING_STATE T_NAV_trackWarningState() {
  return {s_bTrackingMemoryWarning.load(), s_bTrackingMemoryWarningDisplayed.load(),
          s_u8TrackingMemoryWarningTime.load()};
}

void T_NAV_vResetTrackControlForTests();
// Restores the four start values only; layers, keys, menus and the database copy aren't touched.
void T_NAV_vResetTrackControlForTests() {
  s_bTrackEnable.store(TRUE);
  s_bTrackingMemoryWarning.store(FALSE);
  s_bTrackingMemoryWarningDisplayed.store(FALSE);
  s_u8TrackingMemoryWarningTime.store(0);
}

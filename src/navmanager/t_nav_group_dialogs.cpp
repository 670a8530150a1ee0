// The manager's item dialogs: New Group and Edit Group, New Waypoint and
// Edit Waypoint, New Route and Edit Route, Edit Track, the two entries that
// open the waypoint and route dialogs from the chart's hot menus, and the
// automatic names of waypoints, groups and routes with their counters
// ("SWID", "SGID"), which the navigation store and task use as well.
//
// Each dialog is an edit window over a static record (ITEM_DIALOG): its rows,
// the bytes the rows step, a scratch copy of the item, and an update
// function that checks the rows into the scratch record and a save function
// that writes it to the store. Setups run in the navigation task; the edit
// window calls the update and save functions there with RES_NAV_DATA held.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_dialogs_priv.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace t_nav_group {
namespace {

// SWID is written with the number just handed out, while SGID is written with the number the next
// group will get, so the two counters are read differently.
constexpr FOURCHARID kSWID = MAKE_FOURCHARID('S', 'W', 'I', 'D');
constexpr FOURCHARID kSGID = MAKE_FOURCHARID('S', 'G', 'I', 'D');
constexpr FOURCHARID kSICE = MAKE_FOURCHARID('S', 'I', 'C', 'E');
constexpr FOURCHARID kSWDI = MAKE_FOURCHARID('S', 'W', 'D', 'I');
constexpr FOURCHARID kSIPF = MAKE_FOURCHARID('S', 'I', 'P', 'F');
constexpr FOURCHARID kILAT = MAKE_FOURCHARID('I', 'L', 'A', 'T');
constexpr FOURCHARID kILON = MAKE_FOURCHARID('I', 'L', 'O', 'N');
constexpr FOURCHARID kIDTM = MAKE_FOURCHARID('I', 'D', 'T', 'M');
// Stored high byte first in a name buffer, as the wide blank (0, then ' ') is in vTakeName.
constexpr U16 kNoFixedWord = 0xFDFF;
constexpr S16 kRouteLeft = 21;  // the label share of the route and track rows
constexpr U8 kMobStatus = NAV_SLOT_MOB_WAYPOINT;

// A one-entry icon list for man-overboard waypoints; position 0 in it is MOB_ICON.
constexpr std::array<U16, 1> ICONCATEGORY_MOB_ARRAY = {MOB_ICON};
// Indexed by the visibility byte of a dialog: 0 is hidden, 1 is visible. The hide bit of an item
// is the reverse, so setups and update functions both invert it.
const void* const s_StringListVisibility[] = {&Wpm_Hidden, &Wpm_Visible};

// The dialogs, each with its own statics; the outside entries have theirs.
ITEM_DIALOG s_NewGroup{}, s_EditGroup{};
// The windows keep pointers to rows, texts and scratch items inside these records, so a record has
// to stay at its address for as long as its window is shown.
ITEM_DIALOG s_NewWaypoint{}, s_EditWaypoint{}, s_OutsideWaypoint{};
ITEM_DIALOG s_NewRoute{}, s_EditRoute{}, s_OutsideRoute{};
ITEM_DIALOG s_EditTrack{};
// Both lookups below search this list. A dialog left out of it would have its update refused with
// FALSE, and a waypoint or track save would return without writing.
ITEM_DIALOG* const s_AllDialogs[] = {&s_NewGroup,   &s_EditGroup,    &s_NewWaypoint,  &s_EditWaypoint, &s_OutsideWaypoint,
                                     &s_NewRoute,   &s_EditRoute,    &s_OutsideRoute, &s_EditTrack};

// The automatic names, returned by pointer.
char s_DefaultWaypointName[NAV_WAYPOINT_NAME_BYTES + 2];
// Each automatic name has one static buffer, so the text a caller holds is overwritten by the next
// call of the same function.
char s_DefaultWaypointNameWide[NAV_WAYPOINT_NAME_BYTES + 2];
char s_DefaultRouteName[NAV_ROUTE_NAME_BYTES + 2];

void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Gets from the window an update function receives back to the record around it, by comparing
// addresses; null for a window that is not one of these dialogs.
ITEM_DIALOG* dialog_of_window(const POPUP_EDIT_WINDOW* pWindow) {
  for (ITEM_DIALOG* d : s_AllDialogs)
    if (&d->window == pWindow) return d;
  return nullptr;
}

// The same search by the address of one member, for save functions that receive the scratch item
// and not the window. The member pointer picks which scratch item is compared.
template <class T>
ITEM_DIALOG* dialog_of_data(const void* pData, T ITEM_DIALOG::*member) {
  for (ITEM_DIALOG* d : s_AllDialogs)
    if (&(d->*member) == pData) return d;
  return nullptr;
}

// Both callers ask this after bWideLanguage() has answered true, so it separates these three from
// the other wide languages.
bool fixed_word_language() {
  const U32 lang = nCurrentLanguage();
  return lang == LANGUAGE_KOREAN || lang == LANGUAGE_CHINESE_SIMPLIFIED || lang == LANGUAGE_CHINESE_TRADITIONAL;
}

// A narrow text put into a name buffer in the language's form.
void put_text(char* pDest, U32 room, const char* pNarrow) {
  // Clearing the whole buffer and then filling at most room - 2 bytes leaves a two-byte zero end,
  // which serves narrow and wide text alike.
  std::memset(pDest, 0, room);
  if (bWideLanguage()) {
    U_WSTRING_vAscii2Unicode(pDest, pNarrow, room - 2, TRUE);
  } else {
    // Cut to the buffer, leaving its two-byte end (a longer text is cut on purpose).
    std::memcpy(pDest, pNarrow, strnlen(pNarrow, room - 2));
  }
}

// ---- Counters ----

S32 next_waypoint_number() {
  // Each call uses up a number, whether or not a waypoint is stored later. With the maximum at 12
  // it returns 13, writes 13 to SWID and leaves 12 in s_s32OldWaypointCount2Name.
  const S32 n = T_NAV_s32GetMaxWayPointCounter() + 1;
  H_DATABASE_bUpdateEverythingS32(kSWID, n, 2, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  s_s32OldWaypointCount2Name = n - 1;
  return n;
}

// The name a new waypoint's dialog shows: "WP013" ("IC013" in ice mode), or
// the wide digits, led by "no fixed word" in Korean and Chinese.
void default_waypoint_name(char* pDest, U32 room) {
  // Only one of the two public name functions may run for a dialog, because each of them advances
  // the counter.
  if (!bWideLanguage()) {
    std::memset(pDest, 0, room);
    std::strncpy(pDest, T_NAV_GROUP_pGetDefaultWaypointName(), room - 2);
    return;
  }
  const char* digits = T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE();
  std::memset(pDest, 0, room);
  U32 at = 0;
  if (fixed_word_language()) {
    pDest[0] = static_cast<char>(kNoFixedWord >> 8);
    pDest[1] = static_cast<char>(kNoFixedWord & 0xFF);
    at = 2;
  }
  // Copies whole two-byte units until a zero unit or until the two-byte end is reached. With room
  // 14 the last unit starts at byte 10, so after the fixed word five digits fit; number 13 gives
  // the fixed word and the three units of "013", 8 bytes.
  for (U32 i = 0; at + 1 < room - 2 && (digits[i] != 0 || digits[i + 1] != 0); i += 2, at += 2) {
    pDest[at] = digits[i];
    pDest[at + 1] = digits[i + 1];
  }
}

void default_group_name(char* pDest, U32 room) {
  // A missing SGID counts as 1. With SGID at 7 the name is "GP007", SGID becomes 8 and
  // s_s32OldGroupCount2Name keeps 7.
  S32 g = 1;
  if (H_DATABASE_bFetchS32(kSGID, &g, nullptr, nullptr) == FALSE) g = 1;
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "GP%03d", static_cast<int>(g));
  put_text(pDest, room, narrow);
  H_DATABASE_bUpdateEverythingS32(kSGID, g + 1, 2, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  s_s32OldGroupCount2Name = g;
}

// The number is the slot plus one, so slot 4 gives "RT005". In wide languages it is "RT05",
// because the wide route name row has four characters.
void route_name_of_slot(char* pDest, U32 room, U16 slot) {
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, bWideLanguage() ? "RT%02d" : "RT%03d", static_cast<int>(slot) + 1);
  put_text(pDest, room, narrow);
}

// ---- Rows and texts ----

U32 now() {
  // Stays 0 when the item is missing, and the new item is then dated 0.
  U32 t = 0;
  H_DATABASE_bFetchU32(kIDTM, &t, nullptr, nullptr);
  return t;
}

NAV_FORMAT_ENUM position_format() {
  // The default covers a missing item, and the test below covers a value that is none of the three
  // formats, so masks() and the formatter get a known one.
  U32 f = F_DD_MM_MMM;
  H_DATABASE_bFetchU32(kSIPF, &f, nullptr, nullptr);
  if (f != F_DD_DDDDD && f != F_DD_MM_MMM && f != F_DD_MM_SS) f = F_DD_MM_MMM;
  return static_cast<NAV_FORMAT_ENUM>(f);
}

struct PositionMasks {
  const char* lat;
  const char* lon;
};

// The masks belong to the texts written in the same format, so position_rows reads the format once
// and uses it for both. The default case is F_DD_MM_MMM, the fallback of position_format().
PositionMasks masks(NAV_FORMAT_ENUM format) {
  switch (format) {
    case F_DD_DDDDD:
      return {"S 79 99999 ", "W 199 99999 "};
    case F_DD_MM_SS:
      return {"S 79 59 99 ", "W 199 59 99 "};
    default:
      return {"S 79 59 999 ", "W 199 59 999 "};
  }
}

U16 text_chars(const char* pText) {
  const BOOLEAN wide = bWideLanguage() ? TRUE : FALSE;
  // The length comes back in bytes, so a wide text is halved: 24 bytes are 12 characters.
  const U32 bytes = U_WSTRING_u32w_strlen(pText, wide);
  return static_cast<U16>(wide != FALSE ? bytes / 2 : bytes);
}

// The latitude and longitude rows of a position, formatted by "SIPF".
void position_rows(ITEM_DIALOG& d, EDIT_FIELD& latRow, EDIT_FIELD& lonRow, const POINT& pt) {
  POSITION pos{};
  // Items hold their position in metres, while the rows show degrees, so it is converted here and
  // back in T_NAV_GROUP_vUpdateEditDataWaypoint.
  nv_MeterToDegr(&pt, &pos);
  const NAV_FORMAT_ENUM format = position_format();
  const PositionMasks m = masks(format);
  // The whole arrays are cleared because the update function compares them byte for byte with the
  // texts saved at opening; leftovers behind a shorter text would look like an edit.
  std::memset(d.lat, 0, sizeof d.lat);
  std::memset(d.lon, 0, sizeof d.lon);
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, d.lat, format, nCurrentLanguage(), IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, d.lon, format, nCurrentLanguage(), IPS_SPACE);
  const GROUP_MGR_EDIT_TYPE kind = bWideLanguage() ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR;
  latRow = vRow(&Wpm_Latitude, kind, d.lat, m.lat, 0);
  latRow.string_len = text_chars(d.lat);
  lonRow = vRow(&Wpm_Longitude, kind, d.lon, m.lon, 0);
  lonRow.string_len = text_chars(d.lon);
}

// "Created: <time> <date>", and for tracks "<n> Trackpoints" above it.
void footer(ITEM_DIALOG& d, U32 date, const TRACK_HEADER* pTrack) {
  char time[64] = {};
  char day[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(date), TRUE, TRUE, time, day, nullptr);
  std::memset(d.created, 0, sizeof d.created);
  vAppendText(d.created, sizeof d.created, pcPhrase(&Wpm_Created));
  vAppendText(d.created, sizeof d.created, ": ");
  vAppendText(d.created, sizeof d.created, time);
  vAppendText(d.created, sizeof d.created, " ");
  vAppendText(d.created, sizeof d.created, day);
  // All three entries are set again at each opening, so no line of an earlier one remains. At most
  // two are used, which leaves a null at the end.
  d.footer = {d.created, nullptr, nullptr};
  if (pTrack != nullptr) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", static_cast<int>(pTrack->u16Count));
    std::memset(d.points, 0, sizeof d.points);
    vAppendText(d.points, sizeof d.points, count);
    vAppendText(d.points, sizeof d.points, " ");
    vAppendText(d.points, sizeof d.points, pcPhrase(&Trackpoints));
    d.footer[1] = d.points;
  }
  // The window points at the record's own array, so the footer lives as long as the record.
  d.window.parent.ppStrFooter = d.footer.data();
}

// The window with its footer, shown as the manager's pop-up.
void open(ITEM_DIALOG& d, const ARRAY_OF_STRING_PTRS* title, S32 width, S32 height, void* pData, U16 index,
          BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*), void (*pSave)(void*, U32), U32 date,
          const TRACK_HEADER* pTrack = nullptr, BOOLEAN bOutside = FALSE) {
  // This resets the whole window, so the update, save and exit functions and the footer have to be
  // set after it.
  vOpenEditWindow(d.window, title, width, height, d.fields.data(), pData, index);
  d.window.pUpdateDataFunc = pUpdate;
  d.window.pSaveFunc = pSave;
  if (bOutside != FALSE) {
    d.window.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    d.window.bOutside = TRUE;
  }
  footer(d, date, pTrack);
  // The window is made visible to the others last and under the lock, once it is complete. The
  // lock is taken here, so setups must release their own before they call open().
  MutexGuard lock(RES_NAV_DATA);
  s_pPopupWindow = &d.window.parent;
}

// The name, visibility and action rows of a group or route dialog.
void header_rows(ITEM_DIALOG& d, NameKind kind, const ARRAY_OF_STRING_PTRS* action) {
  const S16 left = kind == NameKind::Route ? kRouteLeft : 0;
  // Clearing all rows also leaves a null name behind the last one used, and that is where the loop
  // in vOpenEditWindow stops. The update functions read the name from row 0, so the order matters.
  d.fields = {};
  d.fields[0] = vNameRow(kind, d.name, left);
  d.fields[1] = vVisibilityRow(&d.visibility, left);
  d.fields[2] = vRow(action, EDIT_TYPE_SAVE, nullptr, nullptr, left);
}

bool current_is_group() { return bIsGroup(s_u16CurrentGroupID) != FALSE; }

// The boat's position when both items are present and valid.
bool boat_fix(POINT* pBoat) {
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  // Latitude goes to y and longitude to x. When the result is false, one of them may have been
  // filled already, so callers use the point only on true.
  const BOOLEAN hasLat = H_DATABASE_bFetchS32(kILAT, &pBoat->y, &latValid, nullptr);
  const BOOLEAN hasLon = H_DATABASE_bFetchS32(kILON, &pBoat->x, &lonValid, nullptr);
  return hasLat != FALSE && hasLon != FALSE && latValid != FALSE && lonValid != FALSE;
}

// ---- Waypoints ----

// The rows of a waypoint dialog over the record's icon and position.
void waypoint_rows(ITEM_DIALOG& d, U8 u8Icon, bool mob) {
  // Needs d.name and d.waypoint.pt filled in beforehand, and leaves d.visibility to the caller.
  // The row numbers are fixed: the update function reads rows 0 and 2, and the man-overboard lock
  // disables rows 1 to 5.
  d.fields = {};
  d.fields[0] = vNameRow(NameKind::Waypoint, d.name, 0);
  d.category = 0;
  d.fields[1] = vCategoryRow(&d.category, 0);
  d.fields[2] = vIconRow(&Icon, &d.icon, 0);
  // The row gets the one-entry list in place of the one vIconRow gave it, so the position has to
  // be 0 as well.
  if (mob) {
    d.fields[2].pDisplayList = reinterpret_cast<const void* const*>(ICONCATEGORY_MOB_ARRAY.data());
    d.fields[2].nDisplayList = static_cast<U16>(ICONCATEGORY_MOB_ARRAY.size());
    d.icon = 0;
  } else {
    // d.icon is a position in the row's list, not an icon number; u8IconAt turns it back when the
    // rows are read.
    d.icon = cAllPosition(u8Icon);
  }
  d.fields[3] = vVisibilityRow(&d.visibility, 0);
  position_rows(d, d.fields[4], d.fields[5], d.waypoint.pt);
  d.fields[6] = vRow(&Save, EDIT_TYPE_SAVE, nullptr, nullptr, 0);
}

// Without a current route this answers false, so the waypoint can be edited.
bool in_navigated_route(U16 index) {
  const ROUTE* r = T_NAV_pGetCurrentRoute();
  return r != nullptr && T_NAV_bWaypointUsedInRoute(index, r) != FALSE;
}

void refuse_in_use() {
  T_NAV_vSetNavUINote(&Mgr_Data_In_Use, nullptr, FALSE);
  bad();
}

// The edit dialog of a stored waypoint; FALSE when it is not one.
bool open_waypoint_edit(ITEM_DIALOG& d, U16 id, BOOLEAN bOutside) {
  // The id is checked before the lookup, and the slot's status after it, as an id of the right
  // kind may still name a slot that holds no persisted waypoint.
  const WAYPOINT* stored = bIsWaypoint(id) != FALSE ? T_NAV_pGetWaypoint(id) : nullptr;
  if (stored == nullptr || NAV_SLOT_bIsPersistedWaypoint(stored->u8StatusBits) == FALSE) return false;
  // The clear covers more than the copy, so a name that fills all its bytes still ends in zeros in
  // the row's buffer.
  std::memset(d.name, 0, sizeof d.name);
  std::memcpy(d.name, stored->sName, NAV_WAYPOINT_NAME_BYTES);
  d.waypoint = *stored;
  // The status decides whether the rows are locked, the icon decides which icon list is offered. A
  // waypoint with MOB_ICON but an ordinary status stays editable, with that one icon to choose.
  const bool mob = WAYPOINT_u8Status(*stored) == kMobStatus;
  waypoint_rows(d, stored->u8Icon, stored->u8Icon == MOB_ICON);
  d.visibility = WAYPOINT_bHide(*stored) != FALSE ? 0 : 1;
  // Taken after waypoint_rows has formatted the texts. While the rows still equal these copies,
  // the update function keeps the exact stored point.
  std::memcpy(d.originLat, d.lat, sizeof d.lat);
  std::memcpy(d.originLon, d.lon, sizeof d.lon);
  // A man-overboard waypoint can only be renamed.
  if (mob)
    for (U32 i = 1; i < 6; ++i) d.fields[i].bDisabled = TRUE;
  open(d, &Edit_Waypoint, 410, 457, &d.waypoint, id, T_NAV_GROUP_vUpdateEditDataWaypoint, T_NAV_GROUP_vSaveWaypoint,
       stored->u32DateTime, nullptr, bOutside);
  return true;
}

// ---- Routes ----

bool open_route_edit(ITEM_DIALOG& d, U16 id, BOOLEAN bOutside) {
  // The id is tested first, since u32RouteIndex is meant for route ids; a free slot is refused
  // next.
  const ROUTE* stored = bIsRoute(id) != FALSE ? T_NAV_pGetRoute(u32RouteIndex(id)) : nullptr;
  if (stored == nullptr || ROUTE_bIsFree(*stored) != FALSE) return false;
  // The whole route is copied, waypoint list and count included, because the save function writes
  // those back from the scratch record.
  d.route = *stored;
  std::memset(d.name, 0, sizeof d.name);
  std::memcpy(d.name, stored->sName, NAV_ROUTE_NAME_BYTES);
  header_rows(d, NameKind::Route, &Save);
  d.visibility = ROUTE_bHide(*stored) != FALSE ? 0 : 1;
  open(d, &Mgr_Edit_Route, 420, 241, &d.route, id, T_NAV_GROUP_bUpdateEditDataRoute, T_NAV_GROUP_vSaveRouteHeader,
       stored->u32DateTime, nullptr, bOutside);
  return true;
}

// The lower bar's "Save <name>" and the instruction of a new container.
void fill_prompt(const char* pName, U32 bytes) {
  // Both bars are built by appending, so each buffer has to be emptied first.
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Select_items_and_save));
  // Serves group names as well, which are passed with NAV_WAYPOINT_NAME_BYTES; the two extra bytes
  // are for the end.
  char name[NAV_ROUTE_NAME_BYTES + 2];
  vNameText(name, pName, bytes);
  std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
  vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcPhrase(&Save));
  vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, " ");
  vAppendRawText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, name);
}

// A group or route renamed to blanks is dropped: the list comes back.
void drop_blank() {
  // Nothing is written to the store here, so an edited item keeps its old name. Both flags are
  // cleared because groups and routes share this path.
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vRefreshDirectory();
  s_bNewGroupCreated = FALSE;
  s_bNewRouteCreated = FALSE;
}

// After an edited group or route was written: browse mode on the item.
void back_to_browse(U16 id) {
  // The container is entered again first, so that its list is rebuilt with the written item before
  // the mode and edit state are set for it.
  vReenterContainer(id);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16CurrentEditGroupID = id;
  s_u32GroupEditUndoListCount = 0;
  s_InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

}  // namespace

// ---- Shared with save-as and the settings ----

U32 u32NameBytes(NameKind kind) {
  // Tracks are counted with routes here, the same split as between the short and long narrow masks
  // of vNameRow.
  return kind == NameKind::Group || kind == NameKind::Waypoint ? NAV_WAYPOINT_NAME_BYTES : NAV_ROUTE_NAME_BYTES;
}

EDIT_FIELD vNameRow(NameKind kind, char* buffer, S16 leftPercent) {
  EDIT_FIELD f = vRow(&Wpm_Name, EDIT_TYPE_CHAR, buffer, nullptr, leftPercent);
  if (!bWideLanguage()) {
    // The row keeps a pointer to its mask, so the masks must outlive this call. They have one
    // letter per character, and string_len has to equal their length: 11 and 19.
    static constexpr char kShort[] = "CCCCCCCCCCC";
    static constexpr char kLong[] = "CCCCCCCCCCCCCCCCCCC";
    const bool shortName = kind == NameKind::Group || kind == NameKind::Waypoint;
    f.candidate_mask = shortName ? kShort : kLong;
    f.string_len = shortName ? 11 : 19;
    return f;
  }
  // Wide rows count characters, not bytes: five take 10 bytes, four take 8 and nine take 18.
  f.type = EDIT_TYPE_CHAR_U;
  switch (kind) {
    case NameKind::Waypoint:
      if (fixed_word_language()) {
        // The fixed word first, then five characters: the whole 12 bytes.
        f.type = EDIT_TYPE_MIXED_CHAR;
        f.candidate_mask = "MUUUUU";
        f.string_len = 6;
        return f;
      }
      // The other wide languages have no fixed word, so a waypoint gets the five-character row of
      // a group.
      [[fallthrough]];
    case NameKind::Group:
      f.candidate_mask = "UUUUU";
      f.string_len = 5;
      return f;
    case NameKind::Route:
      f.candidate_mask = "UUUU";
      f.string_len = 4;
      return f;
    case NameKind::Track:
      f.candidate_mask = "UUUUUUUUU";
      f.string_len = 9;
      return f;
  }
  return f;
}

// The row steps the caller's byte directly, as an index into the two texts, so the byte has to be
// 0 or 1 when the window opens.
EDIT_FIELD vVisibilityRow(char* value, S16 leftPercent) {
  EDIT_FIELD f = vRow(&Wpm_Visibility, EDIT_TYPE_STRING_LIST, value, "L", leftPercent);
  f.pDisplayList = s_StringListVisibility;
  f.nDisplayList = 2;
  return f;
}

// Copies a row's text into a name field and trims blanks at its end, but keeps the first
// character: "AB  " becomes "AB", while three blanks become one. bNameIsBlank depends on that
// remaining blank. A name that fills all the bytes gets no zero end, so readers must pass the
// field's size.
void vTakeName(char* pDest, U32 bytes, const EDIT_FIELD& row) {
  std::memset(pDest, 0, bytes);
  // A row without a text gives an empty name, as the field is already cleared.
  if (row.value_string == nullptr) return;
  const char* v = row.value_string;
  if (bWideLanguage()) {
    U32 units = 0;
    while (units * 2 + 1 < bytes && (v[units * 2] != 0 || v[units * 2 + 1] != 0)) ++units;
    // The count stops at a zero unit or at the last whole unit that fits, so half a character is
    // not copied.
    std::memcpy(pDest, v, units * 2);
    // Trailing blank units go while two remain.
    while (units >= 2 && pDest[units * 2 - 2] == 0 && pDest[units * 2 - 1] == ' ') {
      --units;
      // The high byte of a blank is already 0, so clearing the low byte removes the unit. With
      // three units, the last one blank, units drops to 2 and byte 5 is cleared.
      pDest[units * 2 + 1] = 0;
    }
    return;
  }
  // The search for the end is bounded by the field size, so a text without a zero inside it is cut
  // there.
  U32 n = static_cast<U32>(strnlen(v, bytes));
  std::memcpy(pDest, v, n);
  while (n >= 2 && pDest[n - 1] == ' ') pDest[--n] = 0;
}

// Looks only at the last character, which is enough for a name that went through vTakeName: after
// trimming, a blank at the end means the name is a single blank. On an untrimmed name "AB " would
// answer true. An empty name answers false.
bool bNameIsBlank(const char* pName, U32 bytes) {
  if (bWideLanguage()) {
    U32 units = 0;
    while (units * 2 + 1 < bytes && (pName[units * 2] != 0 || pName[units * 2 + 1] != 0)) ++units;
    return units > 0 && pName[units * 2 - 2] == 0 && pName[units * 2 - 1] == ' ';
  }
  const U32 n = static_cast<U32>(strnlen(pName, bytes));
  return n > 0 && pName[n - 1] == ' ';
}

void vNameText(char* pDest, const char* pName, U32 bytes) { vCopyName(pDest, pName, bytes); }

void vOpenEditWindow(POPUP_EDIT_WINDOW& w, const ARRAY_OF_STRING_PTRS* title, S32 width, S32 height,
                     EDIT_FIELD* fields, void* pData, U16 u16Index) {
  // Clears what an earlier opening left in the static window, its functions and outside flag
  // included.
  w = POPUP_EDIT_WINDOW{};
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  w.parent.strTitle = title;
  w.parent.bActive = TRUE;
  // Centres the window in the part of the 800 by 480 screen to the right of x0. With width 410 and
  // x0 at 0 the left edge is 195, with x0 at 100 it is 245; height 457 gives a top of 11.
  w.parent.ptAnchor = {x0 + (800 - width - x0) / 2, (480 - height) / 2};
  w.parent.nWidth = width;
  w.parent.nHeight = height;
  w.parent.pDrawFunc = T_NAV_GROUP_vEditWindowDraw;
  w.parent.pKeyHandleFunc = T_NAV_GROUP_bEditWindowHandleKeys;
  w.pEditFields = fields;
  w.bDirty = FALSE;
  w.pData = pData;
  // kNone here marks a new item, and the save functions choose between adding and rewriting by it.
  w.u32Index = u16Index;
  // Runs to the first row with a null name, so the array needs an unused row at its end. The first
  // row starts highlighted at character 0, the others have no highlight.
  for (EDIT_FIELD* f = fields; f->name != nullptr; ++f) f->highlight = -1;
  fields[0].highlight = 0;
}

U16 u16HighlightedLocked() {
  // The lock covers only the reading of the id. Callers get a copy and have to check that it still
  // names an item of their kind.
  MutexGuard lock(RES_NAV_DATA);
  return u16HighlightedId();
}

void vReenterContainer(U16 u16Child) {
  // When the current container is neither a group nor a route, nothing is entered. The outside
  // entries set it to kNone before they open their dialogs.
  if (bIsGroup(s_u16CurrentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, u16Child);
  } else if (bIsRoute(s_u16CurrentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterRoute(s_u16CurrentGroupID, u16Child);
  }
}

}  // namespace t_nav_group

using namespace t_nav_group;

// ---- Automatic names ----

char* T_NAV_GROUP_pGetDefaultWaypointName() {
  // The number is taken before the ice setting is read, so both name forms share one counter.
  // Three digits are the minimum width: 13 gives "WP013", 1000 gives "WP1000".
  const S32 n = next_waypoint_number();
  BOOLEAN ice = FALSE;
  // A missing item counts as ice mode off.
  const BOOLEAN present = H_DATABASE_bFetchBoolean(kSICE, &ice, nullptr, nullptr);
  std::memset(s_DefaultWaypointName, 0, sizeof s_DefaultWaypointName);
  std::snprintf(s_DefaultWaypointName, sizeof s_DefaultWaypointName, present != FALSE && ice != FALSE ? "IC%03d" : "WP%03d",
                static_cast<int>(n));
  return s_DefaultWaypointName;
}

// Gives the digits without the letters, as two-byte units. It advances the same counter as the
// narrow function, so a caller uses one or the other.
char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE() {
  const S32 n = next_waypoint_number();
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%03d", static_cast<int>(n));
  std::memset(s_DefaultWaypointNameWide, 0, sizeof s_DefaultWaypointNameWide);
  U_WSTRING_vAscii2Unicode(s_DefaultWaypointNameWide, narrow, sizeof s_DefaultWaypointNameWide - 2, TRUE);
  return s_DefaultWaypointNameWide;
}

char* T_NAV_GROUP_pGetDefaultRouteName() {
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  // No free slot gives a null pointer, which callers have to test. The name follows the slot and
  // not a counter, so a freed slot's name is used again.
  if (slot >= NAV_ROUTES) return nullptr;
  route_name_of_slot(s_DefaultRouteName, sizeof s_DefaultRouteName, slot);
  return s_DefaultRouteName;
}

// The counter step of default_group_name without the name; s_s32OldGroupCount2Name is left as it
// is.
void T_NAV_GROUP_vUpdateGroupNameCounter() {
  S32 g = 1;
  if (H_DATABASE_bFetchS32(kSGID, &g, nullptr, nullptr) == FALSE) g = 1;
  H_DATABASE_bUpdateEverythingS32(kSGID, g + 1, 2, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
}

// ---- Groups ----

void T_NAV_GROUP_vNewGroup(U32) {
  ITEM_DIALOG& d = s_NewGroup;
  d.group = GROUP_HEADER{};
  std::memset(d.name, 0, sizeof d.name);
  // Taking the name advances SGID, and it happens ahead of the container and room checks below.
  default_group_name(d.name, NAV_WAYPOINT_NAME_BYTES + 2);
  // A new group is stored with the current container as its parent, so that container has to be a
  // group.
  if (!current_is_group()) return;
  if (T_NAV_vRoomForWptOrGroup(FALSE) == FALSE) {
    T_NAV_vSetNavUIError(&No_Groups);
    bad();
    return;
  }
  d.group.u32DateTime = now();
  header_rows(d, NameKind::Group, &Add_Items);
  d.visibility = 1;
  // The index kNone makes T_NAV_GROUP_vSaveGroupHeader add a group instead of rewriting one.
  open(d, &Create_New_Group, 410, 241, &d.group, kNone, T_NAV_GROUP_bUpdateEditDataGroup,
       T_NAV_GROUP_vSaveGroupHeader, d.group.u32DateTime);
  s_bNewGroupCreated = TRUE;
}

void T_NAV_GROUP_vEditGroup(U32) {
  const U16 id = u16HighlightedLocked();
  // Null for an id that is not a group, which also covers an empty highlight.
  const GROUP_HEADER* stored = pGroupHeader(id);
  if (stored == nullptr) {
    bad();
    return;
  }
  ITEM_DIALOG& d = s_EditGroup;
  // The dialog works on this copy; the stored header stays as it is until the save function runs.
  d.group = *stored;
  std::memset(d.name, 0, sizeof d.name);
  std::memcpy(d.name, stored->sName, NAV_WAYPOINT_NAME_BYTES);
  header_rows(d, NameKind::Group, &Save);
  d.visibility = NAV_SLOT_bHide(stored->u8StatusBits) != FALSE ? 0 : 1;
  open(d, &Edit_Group, 410, 241, &d.group, id, T_NAV_GROUP_bUpdateEditDataGroup, T_NAV_GROUP_vSaveGroupHeader,
       stored->u32DateTime);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWindow) {
  ITEM_DIALOG* d = dialog_of_window(pWindow);
  if (d == nullptr) return FALSE;
  // A blank name is accepted here and still returns TRUE, because the save function handles it by
  // dropping the edit.
  vTakeName(d->group.sName, NAV_WAYPOINT_NAME_BYTES, d->fields[0]);
  const bool hide = d->visibility == 0;
  d->group.u8StatusBits = static_cast<U8>(hide ? (d->group.u8StatusBits | NAV_SLOT_HIDE_BIT)
                                               : (d->group.u8StatusBits & ~NAV_SLOT_HIDE_BIT));
  return TRUE;
}

void T_NAV_GROUP_vSaveGroupHeader(void* pData, U32 u32Index) {
  if (pData == nullptr) return;
  const auto* scratch = static_cast<const GROUP_HEADER*>(pData);
  if (bNameIsBlank(scratch->sName, NAV_WAYPOINT_NAME_BYTES)) {
    drop_blank();
    return;
  }
  if (u32Index == kNone) {
    // The new header is built field by field: the status byte gets the group kind with the hide
    // and sharing bits of the scratch record, and the first body index is kNone because the group
    // has no items yet.
    GROUP_HEADER h{};
    h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, NAV_SLOT_bHide(scratch->u8StatusBits),
                                          NAV_SLOT_bNotShared(scratch->u8StatusBits));
    h.u8Icon = scratch->u8Icon;
    h.u32DateTime = scratch->u32DateTime;
    h.u16ParentIndex = s_u16CurrentGroupID;
    h.u16FirstBodyIndex = kNone;
    std::memcpy(h.sName, scratch->sName, NAV_WAYPOINT_NAME_BYTES);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    if (id == kNone) return;
    // The link has to exist before the container is entered again, or its list would be rebuilt
    // without the new group.
    T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
    vReenterContainer(id);
    fill_prompt(h.sName, NAV_WAYPOINT_NAME_BYTES);
    // From here the manager edits the new group: the id is kept for the edit state and for a later
    // delete, and the undo list starts empty.
    s_u16CurrentEditGroupID = id;
    s_u16GroupIndexBackupForDelete = id;
    s_u32GroupEditUndoListCount = 0;
    s_GroupMgrMode = MODE_EDIT_GROUP;
    s_InputState = STATE_ITEM_LIST;
    s_bNewGroupCreated = FALSE;
    T_NAV_vActivateUpdateHideStatus();
    return;
  }
  const U16 id = static_cast<U16>(u32Index);
  const GROUP_HEADER* stored = pGroupHeader(id);
  if (stored == nullptr) return;
  // Starts from the stored header and takes over only the name and the hide bit, so the parent,
  // the first body index and the other status bits keep their stored values.
  GROUP_HEADER h = *stored;
  std::memcpy(h.sName, scratch->sName, NAV_WAYPOINT_NAME_BYTES);
  h.u8StatusBits = static_cast<U8>((h.u8StatusBits & ~NAV_SLOT_HIDE_BIT) | (scratch->u8StatusBits & NAV_SLOT_HIDE_BIT));
  T_NAV_GROUP_DATA_bModifyGroup(id, &h);
  back_to_browse(id);
}

// ---- Waypoints ----

void T_NAV_GROUP_vNewWaypoint(U32) {
  ITEM_DIALOG& d = s_NewWaypoint;
  d.waypoint = WAYPOINT{};
  std::memset(d.name, 0, sizeof d.name);
  POINT boat{};
  // The waypoint is placed at the boat, so without a valid position there is nothing to open.
  if (!boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    bad();
    return;
  }
  if (T_NAV_vRoomForWptOrGroup(FALSE) == FALSE) {
    T_NAV_vSetNavUIError(&No_Waypoints);
    bad();
    return;
  }
  d.waypoint.pt = boat;
  // Taken after the fix and room checks, since it advances SWID; a refused opening uses up no
  // number.
  default_waypoint_name(d.name, NAV_WAYPOINT_NAME_BYTES + 2);
  U32 icon = 0;
  BOOLEAN iconValid = FALSE;
  // The default icon counts only when the item is both present and valid; otherwise icon 0 is
  // used.
  if (H_DATABASE_bFetchU32(kSWDI, &icon, &iconValid, nullptr) == FALSE || iconValid == FALSE) icon = 0;
  d.waypoint.u8Icon = static_cast<U8>(icon);
  d.waypoint.u32DateTime = now();
  waypoint_rows(d, d.waypoint.u8Icon, false);
  d.visibility = 1;
  // No unchanged texts: the position is always read from the rows.
  std::memset(d.originLat, 0, sizeof d.originLat);
  std::memset(d.originLon, 0, sizeof d.originLon);
  open(d, &Create_New_Waypoint, 410, 457, &d.waypoint, kNone, T_NAV_GROUP_vUpdateEditDataWaypoint,
       T_NAV_GROUP_vSaveWaypoint, d.waypoint.u32DateTime);
  s_bNewWaypointCreated = TRUE;
}

void T_NAV_GROUP_vEditWaypoint(U32) {
  const U16 id = u16HighlightedLocked();
  if (bIsWaypoint(id) == FALSE) {
    bad();
    return;
  }
  // Moving or renaming a point of the route being navigated is refused with a note and the key
  // sound, before the dialog record is touched.
  if (in_navigated_route(id)) {
    refuse_in_use();
    return;
  }
  if (!open_waypoint_edit(s_EditWaypoint, id, FALSE)) bad();
}

BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow) {
  ITEM_DIALOG* d = dialog_of_window(pWindow);
  if (d == nullptr) return FALSE;
  WAYPOINT& w = d->waypoint;
  // Name, icon and visibility reach the scratch record before the checks, so after a FALSE it may
  // be half updated. The store is not touched here, and the next call reads the rows again.
  vTakeName(w.sName, NAV_WAYPOINT_NAME_BYTES, d->fields[0]);
  w.u8Icon = u8IconAt(d->fields[2]);
  WAYPOINT_vSetHide(w, d->visibility == 0 ? TRUE : FALSE);
  if (bNameIsBlank(w.sName, NAV_WAYPOINT_NAME_BYTES)) return FALSE;
  // Both texts must be unchanged to keep the point as it is. The rows show a limited number of
  // digits, so reading them back could shift a waypoint that was merely renamed. If one text
  // changed, both are parsed.
  if (std::memcmp(d->lat, d->originLat, sizeof d->lat) == 0 && std::memcmp(d->lon, d->originLon, sizeof d->lon) == 0)
    return TRUE;
  const NAV_FORMAT_ENUM format = position_format();
  POSITION pos{};
  // Written as a negated range so that a value that is not a number is refused too. Latitudes
  // beyond 80 degrees either way are rejected.
  if (U_NAV_bParsePosition(D_POSITION_LAT, d->lat, &pos.lat, format, nCurrentLanguage()) == FALSE ||
      !(pos.lat >= -80.0 && pos.lat <= 80.0))
    return FALSE;
  if (U_NAV_bParsePosition(D_POSITION_LON, d->lon, &pos.lon, format, nCurrentLanguage()) == FALSE ||
      !(pos.lon >= -180.0 && pos.lon <= 180.0)) {
    T_NAV_vSetNavUIError(&Invalid_Longitude);
    return FALSE;
  }
  // Reached when both values passed, so a refused entry leaves the scratch point as it was.
  nv_DegrToMeter(&pos, &w.pt);
  return TRUE;
}

void T_NAV_GROUP_vSaveWaypoint(void* pData, U32 u32Index) {
  // Only the scratch waypoint's address arrives, and the record around it is needed for the texts
  // kept since opening.
  ITEM_DIALOG* d = dialog_of_data(pData, &ITEM_DIALOG::waypoint);
  if (d == nullptr) return;
  // Those texts belong to one opening, and the setups fill or clear them again at the next.
  std::memset(d->originLat, 0, sizeof d->originLat);
  std::memset(d->originLon, 0, sizeof d->originLon);
  WAYPOINT& scratch = d->waypoint;
  U16 id = static_cast<U16>(u32Index);
  if (u32Index == kNone) {
    WAYPOINT w = scratch;
    // A man-overboard status is kept, and any other becomes an ordinary waypoint; the hide and
    // sharing bits come from the scratch record.
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(static_cast<U8>(WAYPOINT_u8Status(scratch) == kMobStatus ? kMobStatus : U8{NAV_SLOT_WAYPOINT}),
                                          WAYPOINT_bHide(scratch), WAYPOINT_bWpNotShared(scratch));
    // The switch is on for this one call and goes off again before the result is tested, so a
    // failed add does not leave it on.
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    id = T_NAV_nAddWaypoint(&w, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    s_bNewWaypointCreated = FALSE;
    if (id == kNone) return;
    // Without a container, as after an outside entry, the waypoint is stored but linked nowhere.
    if (s_u16CurrentGroupID != kNone) T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
  } else {
    const WAYPOINT* stored = T_NAV_pGetWaypoint(id);
    if (stored == nullptr) return;
    // The dialog has no rows for depth and date, so the stored values are taken again just before
    // writing.
    scratch.u16Depth = stored->u16Depth;
    scratch.u32DateTime = stored->u32DateTime;
    WAYPOINT w = scratch;
    // The kind comes from the stored waypoint, so an edit cannot turn a man-overboard waypoint
    // into an ordinary one; hiding follows the dialog.
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(WAYPOINT_u8Status(*stored), WAYPOINT_bHide(scratch),
                                          WAYPOINT_bWpNotShared(scratch));
    T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
  }
  vReenterContainer(id);
  s_InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16Index) {
  if (in_navigated_route(u16Index)) {
    refuse_in_use();
    return FALSE;
  }
  {
    // The block ends the lock before open_waypoint_edit, which takes the same lock in open(). With
    // the container at kNone, the later save neither links the waypoint nor enters a list.
    MutexGuard lock(RES_NAV_DATA);
    s_u16CurrentGroupID = kNone;
  }
  if (!open_waypoint_edit(s_OutsideWaypoint, u16Index, TRUE)) {
    bad();
    return FALSE;
  }
  // Registered only once the dialog is open, so a refused entry leaves no window behind.
  vRegisterOutsideWindow();
  return TRUE;
}

// ---- Routes ----

void T_NAV_GROUP_vNewRoute(U32) {
  ITEM_DIALOG& d = s_NewRoute;
  POINT boat{};
  if (!boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    bad();
    return;
  }
  d.route = ROUTE{};
  std::memset(d.name, 0, sizeof d.name);
  // The slot serves both as the room check and as the source of the name; the route itself is
  // added when the dialog is saved.
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  if (slot >= NAV_ROUTES) {
    T_NAV_vSetNavUIError(&No_Routes);
    bad();
    return;
  }
  route_name_of_slot(d.name, NAV_ROUTE_NAME_BYTES + 2, slot);
  if (!current_is_group()) return;
  d.route.u32DateTime = now();
  header_rows(d, NameKind::Route, &Plan_Route);
  d.visibility = 1;
  open(d, &Mgr_New_Route, 420, 241, &d.route, kNone, T_NAV_GROUP_bUpdateEditDataRoute, T_NAV_GROUP_vSaveRouteHeader,
       d.route.u32DateTime);
  s_bNewRouteCreated = TRUE;
}

void T_NAV_GROUP_vEditRoute(U32) {
  const U16 id = u16HighlightedLocked();
  if (bIsRoute(id) == FALSE) {
    bad();
    return;
  }
  // Tested after the kind, as the index is taken from a route id. The route being navigated must
  // not change under the guidance.
  if (T_NAV_bIsRouteActive(u32RouteIndex(id)) != FALSE) {
    refuse_in_use();
    return;
  }
  if (!open_route_edit(s_EditRoute, id, FALSE)) bad();
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow) {
  ITEM_DIALOG* d = dialog_of_window(pWindow);
  if (d == nullptr) return FALSE;
  // As with groups, a blank name passes here and T_NAV_GROUP_vSaveRouteHeader drops the edit.
  vTakeName(d->route.sName, NAV_ROUTE_NAME_BYTES, d->fields[0]);
  ROUTE_vSetHide(d->route, d->visibility == 0 ? TRUE : FALSE);
  return TRUE;
}

void T_NAV_GROUP_vSaveRouteHeader(void* pData, U32 u32Index) {
  if (pData == nullptr) return;
  const auto* scratch = static_cast<const ROUTE*>(pData);
  if (bNameIsBlank(scratch->sName, NAV_ROUTE_NAME_BYTES)) {
    drop_blank();
    return;
  }
  ROUTE r{};
  if (u32Index == kNone) {
    r = *scratch;
    T_NAV_vActivateUpdateHideStatus();
    const U16 slot = T_NAV_nAddRoute(&r);
    s_bNewRouteCreated = FALSE;
    if (slot == kNone) return;
    // The store answers with a slot, while containers and lists use item ids, so the route base is
    // added to the bits.
    const U16 id = static_cast<U16>(slot | NAV_ITEM_ROUTE_BASE);
    // Linked before the container is entered again, so that the rebuilt list can show the route;
    // the parent is remembered for the planning that follows.
    T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
    s_u16NewAddedItemParentGroupID = s_u16CurrentGroupID;
    s_u16RouteIndexBackupForDelete = id;
    vReenterContainer(id);
    fill_prompt(r.sName, NAV_ROUTE_NAME_BYTES);
    s_u16CurrentEditGroupID = id;
    s_InputState = STATE_ITEM_LIST;
    s_GroupMgrMode = MODE_EDIT_ROUTE;
    return;
  }
  const U16 id = static_cast<U16>(u32Index);
  const U32 index = u32RouteIndex(id);
  // Has to run before the save below, while the store still holds the route as it was.
  T_NAV_bStoreOldRoute(index);
  const ROUTE* stored = T_NAV_pGetRoute(index);
  if (stored == nullptr) return;
  // The count word, the name and the waypoint list come from the scratch record; everything else,
  // the date included, stays as stored.
  r = *stored;
  r.u32CountBits = scratch->u32CountBits;
  std::memcpy(r.sName, scratch->sName, NAV_ROUTE_NAME_BYTES);
  std::memcpy(r.anWaypoint, scratch->anWaypoint, sizeof r.anWaypoint);
  T_NAV_bSaveRoute(index, &r, FALSE);
  // The edit that follows keeps this copy and its id as the backup of the route.
  s_RouteBackupForEdit = *scratch;
  s_u16RouteIndexBackupForEdit = id;
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Mgr_Edit_Route));
  back_to_browse(id);
}

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16Index) {
  // Callers pass a slot number, but the dialog and its save function work with item ids.
  const U16 id = static_cast<U16>(u16Index | NAV_ITEM_ROUTE_BASE);
  log_me("[%d]%s: route index to edit = %d\n", __LINE__, __func__, static_cast<int>(u16Index));
  log_me("[%d]%s: big index = %d\n", __LINE__, __func__, static_cast<int>(id));
  {
    MutexGuard lock(RES_NAV_DATA);
    s_u16CurrentGroupID = kNone;
  }
  // The range is tested first, so an index beyond the slots does not reach the lookup.
  if (u16Index >= NAV_ROUTES || !open_route_edit(s_OutsideRoute, id, TRUE)) {
    bad();
    return FALSE;
  }
  vRegisterOutsideWindow();
  return TRUE;
}

// ---- Tracks ----

void T_NAV_GROUP_vEditTrack(U32) {
  const U16 id = u16HighlightedLocked();
  // Worked out before the kind is known, but used only when bIsTrack agrees.
  const U16 index = NAV_ITEM_u16TrackIndex(id);
  const TRACK_HEADER* stored = bIsTrack(id) != FALSE ? T_NAV_pGetTrackHeader(index) : nullptr;
  if (stored == nullptr) {
    bad();
    return;
  }
  ITEM_DIALOG& d = s_EditTrack;
  d.track = TRACK_SCRATCH{};
  d.track.header = *stored;
  std::memset(d.name, 0, sizeof d.name);
  std::memcpy(d.name, stored->sName, NAV_TRACK_NAME_BYTES);
  d.track.u8Visible = T_NAV_bGetTrackVisibility(index) != FALSE ? 1 : 0;
  // A track without a style of its own answers a value beyond the four
  // styles: it shows as breadcrumbs, and is written only when changed.
  const U32 style = T_NAV_nGetTrackStyle(index);
  d.track.u8Style = static_cast<U8>(style <= 3 ? style : 0);
  // The save compares with this value and not with the store, so the breadcrumbs shown in place of
  // a missing style are not written as a choice.
  d.u8OpenedStyle = d.track.u8Style;
  d.track.u8Color = static_cast<U8>(T_NAV_nGetTrackColor(index));
  // The rows step these bytes, and T_NAV_GROUP_bUpdateEditDataTrack copies them back into the
  // scratch track.
  d.visibility = static_cast<char>(d.track.u8Visible);
  d.style = static_cast<char>(d.track.u8Style);
  d.colour = static_cast<char>(d.track.u8Color);
  d.fields = {};
  d.fields[0] = vNameRow(NameKind::Track, d.name, kRouteLeft);
  d.fields[1] = vVisibilityRow(&d.visibility, kRouteLeft);
  d.fields[2] = vRow(&Track_Style, EDIT_TYPE_TRACKSTYLE, &d.style, "T", kRouteLeft);
  d.fields[2].pHookDataFunc = T_NAV_GROUP_vEditTrackStyleChange;
  d.fields[3] = vRow(&Track_Color, EDIT_TYPE_COLOR, &d.colour, "O", kRouteLeft);
  // Sets the starting state: style 0, the breadcrumbs, leaves the colour row inactive. The hook on
  // the style row is there for changes made later.
  d.fields[3].bInactive = d.track.u8Style == 0 ? TRUE : FALSE;
  d.fields[4] = vRow(&Save, EDIT_TYPE_SAVE, nullptr, nullptr, kRouteLeft);
  open(d, &Edit_Track, 420, 388, &d.track, id, T_NAV_GROUP_bUpdateEditDataTrack, T_NAV_GROUP_vSaveTrack,
       stored->u32DateTime, stored);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWindow) {
  ITEM_DIALOG* d = dialog_of_window(pWindow);
  if (d == nullptr) return FALSE;
  vTakeName(d->track.header.sName, NAV_TRACK_NAME_BYTES, d->fields[0]);
  d->track.u8Visible = static_cast<U8>(d->visibility);
  d->track.u8Style = static_cast<U8>(d->style);
  d->track.u8Color = static_cast<U8>(d->colour);
  return TRUE;
}

void T_NAV_GROUP_vSaveTrack(void* pData, U32 u32Index) {
  ITEM_DIALOG* d = dialog_of_data(pData, &ITEM_DIALOG::track);
  if (d == nullptr) return;
  const U16 id = static_cast<U16>(u32Index);
  const U32 index = NAV_ITEM_u16TrackIndex(id);
  const TRACK_HEADER* stored = T_NAV_pGetTrackHeader(index);
  if (stored == nullptr) return;
  const TRACK_SCRATCH& s = d->track;
  // The whole field is compared, so the zero filling by vTakeName matters: leftover bytes behind a
  // shorter name would count as a rename.
  if (std::memcmp(stored->sName, s.header.sName, NAV_TRACK_NAME_BYTES) != 0) {
    // A name may fill its field without a zero end, so it is copied into a buffer two bytes longer
    // before it is passed on.
    char name[NAV_TRACK_NAME_BYTES + 2];
    vCopyName(name, s.header.sName, NAV_TRACK_NAME_BYTES);
    T_NAV_vRenameTrack(index, name);
  }
  const BOOLEAN visible = s.u8Visible != 0 ? TRUE : FALSE;
  // Visibility, style and colour are written one by one and only on a difference, so saving an
  // unchanged dialog leaves the track's settings alone.
  if (visible != T_NAV_bGetTrackVisibility(index)) T_NAV_vSetTrackVisibility(index, visible);
  if (s.u8Style != d->u8OpenedStyle) T_NAV_bSetTrackStyle(index, s.u8Style);
  if (s.u8Color != T_NAV_nGetTrackColor(index)) T_NAV_bSetTrackColor(index, s.u8Color);
  vReenterContainer(id);
}

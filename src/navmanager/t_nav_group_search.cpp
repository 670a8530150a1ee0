// The manager's search: the five "Search By" dialogs and the take-over of
// their values, the walk of the group tree with its five tests, and the
// search mode's "Jump To", "Delete" and end.
//
// A dialog is an edit window over a static working record; its "Enter" row
// checks the rows into the record (T_NAV_GROUP_bUpdateSearch) and runs the
// search (T_NAV_GROUP_vSearchData), which lists the results in the manager's
// item-list arrays with the parent and grandparent each was met under.
#include "navmanager/t_nav_group_search.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nav_group_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_dialogs_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "unit/t_info.h"

namespace t_nav_group {

// The criteria the walk compares against. T_NAV_GROUP_vSearchData fills in only the part that
// belongs to the chosen mode, so the other parts can hold values of earlier searches.
SEARCHBYMODE s_pSearchByMode{};
// The category last taken from the category dialog; it prefills that dialog when no valid icon can
// be fetched.
ICONCATEGORY_MENU s_SearchbyIconCategoryFlag = ICONCATEGORY_DEFAULT;

namespace {

// Ids of the database items read here. As used below, SIDF picks the date order (0 month first, 1
// day first, 2 year first) and SUDS the distance unit (2 sm, 4 km, otherwise nm).
constexpr FOURCHARID kSIDF = MAKE_FOURCHARID('S', 'I', 'D', 'F');
constexpr FOURCHARID kSUDS = MAKE_FOURCHARID('S', 'U', 'D', 'S');
constexpr FOURCHARID kSWDI = MAKE_FOURCHARID('S', 'W', 'D', 'I');
constexpr FOURCHARID kSICE = MAKE_FOURCHARID('S', 'I', 'C', 'E');
constexpr FOURCHARID kIDTM = MAKE_FOURCHARID('I', 'D', 'T', 'M');
constexpr S32 kWidth = 410;
constexpr S32 kHeight = 148;
constexpr S32 kDistanceHeight = 202;
constexpr S16 kDistanceLeft = 55;
// A pattern longer than this many bytes matches every name.
constexpr U32 kNameBytes = 24;
constexpr U32 kValueBytes = 20;
// The icon searched for when the icon row's index is outside the icon list:
// no group, route or track carries it.
constexpr U8 kNoIcon = 0xFF;

// ---- The dialogs: rows, values, windows and working records ----
struct SEARCH_DIALOG {
  // The window is given pointers to these rows and to the record, so a dialog must stay where it
  // is while its window is open.
  std::array<EDIT_FIELD, 4> fields;
  POPUP_EDIT_WINDOW window;
  SEARCHBYMODE record;
};

SEARCH_DIALOG s_NameDialog{}, s_DateDialog{}, s_DistanceDialog{}, s_IconDialog{}, s_CategoryDialog{};
char s_NameValue[kNameBytes];
char s_DateValue[kValueBytes];
char s_DistanceMinValue[kValueBytes];
char s_DistanceMaxValue[kValueBytes];
char s_IconValue = 0;
char s_CategoryValue = 0;
// The date row keeps its label when the date format item holds no format.
const ARRAY_OF_STRING_PTRS* s_pDateLabel = &Date;

// The walk's marks: each group is entered and each body read once per walk.
SlotMarks s_walkGroups;
SlotMarks s_walkBodies;

// One group under way in the walk: where its chain stands.
struct WALK_FRAME {
  U16 group;
  U16 parent;
  U16 body;
  // Position of the next entry to read in the current body, already past the one being handled.
  U16 item;
};
// An explicit stack replaces recursion, so deep nesting costs no task stack. It is shared by all
// walks and may be used only with RES_NAV_DATA held.
std::array<WALK_FRAME, NAV_WAYPOINT_SLOTS> s_walkStack;

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

bool wide() { return bWideLanguage(); }

bool fixed_word_language() {
  const U32 lang = nCurrentLanguage();
  return lang == LANGUAGE_KOREAN || lang == LANGUAGE_CHINESE_SIMPLIFIED || lang == LANGUAGE_CHINESE_TRADITIONAL;
}

// A text of the language's form copied into `room` bytes, cut to whole
// characters and ended by two zero bytes.
void copy_text(char* pDest, U32 room, const char* pSource) {
  std::memset(pDest, 0, room);
  U32 len = U_WSTRING_u32w_strlen(pSource, wide() ? TRUE : FALSE);
  // Two bytes are kept back for the end mark, so room must be at least 2. The destination is
  // cleared first and must not overlap the source.
  len = std::min(len, room - 2);
  // A cut must not split a two-byte character: an odd length of 21 becomes 20.
  if (wide()) len &= ~1u;
  std::memcpy(pDest, pSource, len);
}

// A narrow text put into a value buffer in the language's form.
void put_text(char* pDest, U32 room, const char* pNarrow) {
  std::memset(pDest, 0, room);
  U_WSTRING_vAscii2Unicode(pDest, pNarrow, room - 2, FALSE);
}

// A value of the language's form as narrow text.
void narrow(char* pDest, U32 room, const char* pValue) {
  std::memset(pDest, 0, room);
  U_WSTRING_vUnicode2Ascii(pDest, pValue, room, FALSE);
  // Ends the text even when the conversion has filled the whole buffer.
  pDest[room - 1] = 0;
}

U16 chars_of(const char* pText) {
  const U32 bytes = U_WSTRING_u32w_strlen(pText, wide() ? TRUE : FALSE);
  // Wide text takes two bytes per character, so 16 bytes are 8 characters.
  return static_cast<U16>(wide() ? bytes / 2 : bytes);
}

void open_dialog(SEARCH_DIALOG& d, const ARRAY_OF_STRING_PTRS* title, S32 height, SEARCHBY_MENU_MODE mode) {
  d.record = SEARCHBYMODE{};
  // The mode doubles as the window's index; T_NAV_GROUP_vSearchData turns its nIndex back into the
  // mode.
  vOpenEditWindow(d.window, title, kWidth, height, d.fields.data(), &d.record, static_cast<U16>(mode));
  d.window.pUpdateDataFunc = T_NAV_GROUP_bUpdateSearch;
  d.window.pSaveFunc = T_NAV_GROUP_vSearchData;
  MutexGuard lock(RES_NAV_DATA);
  // T_NAV_GROUP_bUpdateSearch chooses by this flag how to read the rows, so it changes together
  // with the window pointer under one lock.
  s_SearchbyFlag = mode;
  s_pPopupWindow = &d.window.parent;
}

EDIT_FIELD enter_row() { return vRow(&Enter, EDIT_TYPE_SAVE, nullptr, nullptr, 0); }

bool fetch_valid_u32(FOURCHARID id, U32* pValue) {
  BOOLEAN valid = FALSE;
  // A value counts only when the fetch succeeds and the item is also marked valid.
  return H_DATABASE_bFetchU32(id, pValue, &valid, nullptr) != FALSE && valid != FALSE;
}

U32 distance_unit() {
  // Preset to nautical miles. The labels and read_distance treat every value other than 2 and 4
  // the same way.
  U32 unit = 3;
  H_DATABASE_bFetchU32(kSUDS, &unit, nullptr, nullptr);
  return unit;
}

// ---- Taking over the rows ----

// Trailing blanks (blank units in wide text) removed from a copy of the value.
void take_name(SEARCHBYMODE& r, const char* pValue) {
  // Two bytes larger than the value buffer, so a value that uses all 24 bytes is not cut by
  // copy_text.
  char name[kNameBytes + 2] = {};
  copy_text(name, sizeof name, pValue);
  if (wide()) {
    U32 n = U_WSTRING_u32w_strlen(name, TRUE);
    // A wide blank is a zero byte followed by a space. Clearing the second byte is enough to end
    // the text there, and the length drops by two: "AB" and one blank go from 6 bytes to 4.
    while (n >= 2 && name[n - 2] == 0 && name[n - 1] == ' ') {
      name[n - 1] = 0;
      n -= 2;
    }
  } else {
    U32 n = static_cast<U32>(std::strlen(name));
    while (n > 0 && name[n - 1] == ' ') name[--n] = 0;
  }
  std::memset(r.sName, 0, sizeof r.sName);
  // The record was cleared just before and the last two bytes are left out of the copy, so the
  // name stays ended by two zeros.
  U_WSTRING_vw_strncpy(r.sName, name, sizeof r.sName - 2, FALSE);
}

void take_date(SEARCHBYMODE& r, const char* pValue) {
  U32 format = 0;
  // u32DateBadClicks reads month, day, year, so the check is made only for format 0; the other
  // orders are taken without a click.
  if (H_DATABASE_bFetchU32(kSIDF, &format, nullptr, nullptr) != FALSE && format == 0) {
    char text[kValueBytes];
    narrow(text, sizeof text, pValue);
    // One bad click per count: "13/01/24" gives two and "02/30/24" gives one.
    for (U32 n = u32DateBadClicks(text); n > 0; --n) bad();
  }
  // The check never refuses: the text is searched for as it stands.
  copy_text(r.sDateTime, sizeof r.sDateTime, pValue);
}

double read_distance(const char* pValue) {
  char text[kValueBytes];
  narrow(text, sizeof text, pValue);
  // strtol stops at the first character that is no digit, so "12" followed by filling blanks reads
  // as 12 and an all-blank row as 0.
  double d = static_cast<double>(std::strtol(text, nullptr, 10));
  // The record holds nautical miles whatever unit is shown. An entry of 10 becomes 8.68976 when
  // the unit is 2 and 5.39957 when it is 4.
  switch (distance_unit()) {
    case 2:
      d *= 0.868976;
      break;
    case 4:
      d *= 0.539957;
      break;
    default:
      break;
  }
  return d;
}

// ---- The walk ----

const GROUP_BODY* body_of(U16 id) {
  // The id test alone is not enough: the slot must also be marked as a group body, or its items
  // would be read from a record of another kind.
  if (NAV_ITEM_bIsGroup(id) == FALSE) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY) return nullptr;
  return &s->body;
}

bool exists(U16 id) {
  // A group is judged by its header, other items by the group data's validity check; an id of no
  // known kind does not exist.
  if (bIsGroup(id) != FALSE) return pGroupHeader(id) != nullptr;
  if (bIsWaypoint(id) == FALSE && bIsRoute(id) == FALSE && bIsTrack(id) == FALSE) return false;
  return T_NAV_GROUP_DATA_bIsValidGroupNavData(id) != FALSE;
}

// The date part of the item's time, in the language's form.
void date_text(char* pDest, U32 room, U32 u32DateTime) {
  char time[64] = {};
  char day[64] = {};
  // Only the day part is used. The date search compares texts, so this must come out in the same
  // form as the text in the date dialog.
  T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, time, day, nullptr);
  copy_text(pDest, room, day);
}

// Puts an item into the same record type as the criteria, so that one comparison serves groups,
// routes, tracks and waypoints. The date text is formatted only for a date search, which alone
// reads it.
SEARCHBYMODE candidate(const char* pName, U32 nameBytes, U32 u32DateTime, U8 u8Icon, SEARCHBY_MENU_MODE mode) {
  SEARCHBYMODE c{};
  vCopyName(c.sName, pName, std::min<U32>(nameBytes, SEARCH_NAME_BYTES - 2));
  if (mode == SEARCHBY_DATE) date_text(c.sDateTime, sizeof c.sDateTime, u32DateTime);
  c.u8Icon = u8Icon;
  return c;
}

// False once the list is full: the walk ends.
bool append(U16 id, U16 parent, U16 grandparent) {
  // The three arrays are parallel, so id, parent and grandparent always go in at the same index.
  if (s_u16ListCount >= kListMax) return false;
  s_u16ListIDs[s_u16ListCount] = id;
  s_u16CurrentParentID[s_u16ListCount] = parent;
  s_u16CurrentGrandParentID[s_u16ListCount] = grandparent;
  ++s_u16ListCount;
  if (s_u16SearchResultListCount < kListMax) ++s_u16SearchResultListCount;
  // False is already returned when this entry took the last place. The entry is kept, but the walk
  // does not go on looking for a place it could not fill.
  return s_u16ListCount < kListMax;
}

bool test(SEARCHBYMODE c, SEARCHBY_MENU_MODE mode) { return T_NAV_GROUP_vComparionData(&c, mode) != FALSE; }

// A waypoint met in a group (distance from the boat) or in a route (the
// Earth's circumference). False once the list is full.
bool visit_waypoint(U16 id, U16 parent, U16 grandparent, bool inRoute, SEARCHBY_MENU_MODE mode) {
  // True means "go on", so an unusable entry is skipped without ending the walk.
  if (bIsWaypoint(id) == FALSE || T_NAV_GROUP_DATA_bIsValidGroupNavData(id) == FALSE) return true;
  const WAYPOINT* w = T_NAV_pGetWaypoint(id);
  if (w == nullptr) return true;
  SEARCHBYMODE c = candidate(w->sName, NAV_WAYPOINT_NAME_BYTES, w->u32DateTime, w->u8Icon, mode);
  if (mode == SEARCHBY_DISTANCE) c.fDistance = inRoute ? kNoDistance : dBoatDistanceNm(w->pt);
  // A waypoint that does not match leaves the walk running; one that matches passes on whether the
  // list still has room.
  return !test(c, mode) || append(id, parent, grandparent);
}

// A route and then its waypoints in route order (at most its 50 places).
bool visit_route(U16 id, U16 g, U16 p, SEARCHBY_MENU_MODE mode) {
  if (T_NAV_GROUP_DATA_bIsValidGroupNavData(id) == FALSE) return true;
  const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
  if (r == nullptr) return true;
  // Works on a copy, so the route pointer is not relied on while the waypoints are looked up.
  const ROUTE route = *r;
  // A route is not a result itself in a distance or icon search, yet its waypoints are still
  // visited below.
  if (mode != SEARCHBY_DISTANCE && mode != SEARCHBY_ICON &&
      test(candidate(route.sName, NAV_ROUTE_NAME_BYTES, route.u32DateTime, kRouteIcon, mode), mode) &&
      !append(id, g, p)) {
    return false;
  }
  const U32 n = std::min<U32>(ROUTE_nCount(route), NAV_ROUTE_POINTS);
  for (U32 i = 0; i < n; ++i) {
    // The route is the parent of its waypoints and the route's group their grandparent; "Jump To"
    // later uses this to open the route. A waypoint met in several places is listed once for each.
    if (!visit_waypoint(route.anWaypoint[i], id, g, true, mode)) return false;
  }
  return true;
}

// A track of this unit. Tracks have no distance of their own: they never
// match a distance search.
bool visit_track(U16 id, U16 g, U16 p, SEARCHBY_MENU_MODE mode) {
  if (mode == SEARCHBY_ICON || mode == SEARCHBY_DISTANCE) return true;
  if (T_NAV_GROUP_DATA_bIsValidGroupNavData(id) == FALSE) return true;
  const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id));
  if (t == nullptr) return true;
  return !test(candidate(t->sName, NAV_TRACK_NAME_BYTES, t->u32DateTime, kTrackIcon, mode), mode) || append(id, g, p);
}

// The group's frame pushed when it has a body to read and was not entered
// before in this walk.
void push(U32& depth, U16 group, U16 parent, U32 groupSerial, U32 bodySerial) {
  const GROUP_HEADER* h = pGroupHeader(group);
  if (h == nullptr || h->u16FirstBodyIndex == kNone || depth >= s_walkStack.size()) return;
  // The group is marked before its first body is checked, so a group whose body cannot be read is
  // not tried again in this walk.
  if (!s_walkGroups.visit(group, groupSerial)) return;
  const U16 first = h->u16FirstBodyIndex;
  // Bodies have marks of their own, so a body reached from two chains is read only for the first.
  if (body_of(first) == nullptr || !s_walkBodies.visit(first, bodySerial)) return;
  s_walkStack[depth++] = WALK_FRAME{group, parent, first, 0};
}

// The first rows of the list shown from the top.
void show_from_top() {
  s_u16HighlightIndex = 0;
  s_u16FirstShowItemIndexInList = 0;
  // The shown rows are emptied and the position reset before the rebuild, which fills them from
  // the list.
  s_u16ShowItemIDs.fill(kNone);
  vRebuildShowItems();
}

void set_bar(char* pDest, U32 room, const ARRAY_OF_STRING_PTRS* pPhrase) {
  // vAppendText adds to what is there, so the old text has to be cleared first.
  std::memset(pDest, 0, room);
  vAppendText(pDest, room, pcPhrase(pPhrase));
}

// The list position of the highlighted result, kListMax without one.
U16 highlighted_result() {
  if (s_u16HighlightIndex >= s_u16ShowItemsCount || s_u16HighlightIndex >= kShowMax) return kListMax;
  // The highlight counts from the first shown row: with row 10 at the top and highlight 3, the
  // result is entry 13 of the list.
  const U32 at = static_cast<U32>(s_u16FirstShowItemIndexInList) + s_u16HighlightIndex;
  return at < s_u16ListCount ? static_cast<U16>(at) : kListMax;
}

void clear_parents(U16 count) {
  // The count is capped so that the fills stay inside the arrays. Grandparents are left as they
  // are.
  const U16 n = std::min(count, kListMax);
  std::fill(s_u16CurrentParentID.begin(), s_u16CurrentParentID.begin() + n, kNone);
  std::fill(s_u16ShowCurrentParentID.begin(), s_u16ShowCurrentParentID.begin() + n, kNone);
}

}  // namespace

U32 u32DateBadClicks(const char* pNarrowDate) {
  int month = 0;
  int day = 0;
  int year = 0;
  // Null, or a text without three numbers divided by slashes, counts as 2, like a month out of
  // range.
  if (pNarrowDate == nullptr || std::sscanf(pNarrowDate, "%d/%d/%d", &month, &day, &year) != 3) return 2;
  // Must come before the table is read, as month - 1 is the index.
  if (month < 1 || month > 12) return 2;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The year is typed with two digits: 24 means 2024, a leap year, so 02/29/24 gives 0. With 23
  // February ends on the 28th and the same day gives 1.
  const int full = year + 2000;
  const bool leap = full % 400 == 0 || (full % 4 == 0 && full % 100 != 0);
  const int last = month == 2 && leap ? 29 : kDays[month - 1];
  return day < 1 || day > last ? 1 : 0;
}

// The value buffers are not touched, as each dialog setup fills its own before opening.
void vResetSearchForTests() {
  MutexGuard lock(RES_NAV_DATA);
  s_pSearchByMode = SEARCHBYMODE{};
  s_SearchbyIconCategoryFlag = ICONCATEGORY_DEFAULT;
  s_SearchbyFlag = SEARCHBY_NAME;
  s_pDateLabel = &Date;
  for (SEARCH_DIALOG* d : {&s_NameDialog, &s_DateDialog, &s_DistanceDialog, &s_IconDialog, &s_CategoryDialog}) {
    *d = SEARCH_DIALOG{};
  }
}

}  // namespace t_nav_group

using namespace t_nav_group;

// ---- The dialogs ----

void T_NAV_GROUP_vSearchByName(U32) {
  SEARCH_DIALOG& d = s_NameDialog;
  std::memset(s_NameValue, 0, sizeof s_NameValue);
  d.fields = {};
  EDIT_FIELD& name = d.fields[0];
  // A name has 11 one-byte characters, or 5 two-byte ones in a wide language. Both fit the 24-byte
  // buffer together with their end.
  if (!wide()) {
    name = vRow(&Wpm_Name, EDIT_TYPE_CHAR, s_NameValue, "CCCCCCCCCCC", 0);
    name.string_len = 11;
  } else if (fixed_word_language()) {
    // Korean and Chinese get the mixed-character row; the other wide languages get the plain wide
    // one.
    name = vRow(&Wpm_Name, EDIT_TYPE_MIXED_CHAR, s_NameValue, "MUUUUU", 0);
    name.string_len = 5;
  } else {
    name = vRow(&Wpm_Name, EDIT_TYPE_CHAR_U, s_NameValue, "UUUUU", 0);
    name.string_len = 5;
  }
  d.fields[1] = enter_row();
  open_dialog(d, &Search_By_Name, kHeight, SEARCHBY_NAME);
}

void T_NAV_GROUP_vSearchByDate(U32) {
  SEARCH_DIALOG& d = s_DateDialog;
  // Preset to a value that matches no format, so without a fetched format the label of the last
  // opening stays.
  U32 format = 0xFFFFFFFFu;
  H_DATABASE_bFetchU32(kSIDF, &format, nullptr, nullptr);
  if (format == 0) s_pDateLabel = &Date_mm_dd_yy;
  if (format == 1) s_pDateLabel = &Date_dd_mm_yy;
  if (format == 2) s_pDateLabel = &Date_yy_mm_dd;
  U32 now = 0;
  H_DATABASE_bFetchU32(kIDTM, &now, nullptr, nullptr);
  char day[64] = {};
  T_INFO_vFormatTimeAscii(static_cast<time_t>(now), TRUE, TRUE, nullptr, day, nullptr, FALSE);
  put_text(s_DateValue, sizeof s_DateValue, day);
  d.fields = {};
  d.fields[0] = vRow(s_pDateLabel, EDIT_TYPE_CHAR, s_DateValue, "99 99 99", 0);
  // The row is as long as the prefilled date, counted in characters and not in bytes.
  d.fields[0].string_len = chars_of(s_DateValue);
  d.fields[1] = enter_row();
  open_dialog(d, &Search_By_Date, kHeight, SEARCHBY_DATE);
}

void T_NAV_GROUP_vSearchByDistance(U32) {
  SEARCH_DIALOG& d = s_DistanceDialog;
  const ARRAY_OF_STRING_PTRS* minLabel = &Dist_Min_nm;
  const ARRAY_OF_STRING_PTRS* maxLabel = &Dist_Max_nm;
  const U32 unit = distance_unit();
  if (unit == 2) {
    minLabel = &Dist_Min_sm;
    maxLabel = &Dist_Max_sm;
  } else if (unit == 4) {
    minLabel = &Dist_Min_km;
    maxLabel = &Dist_Max_km;
  }
  put_text(s_DistanceMinValue, sizeof s_DistanceMinValue, "0       ");
  // Blanks fill the eight places of the row. A maximum left at 0 is not above the minimum, which
  // T_NAV_GROUP_vComparionData takes as no upper limit.
  put_text(s_DistanceMaxValue, sizeof s_DistanceMaxValue, "0       ");
  d.fields = {};
  d.fields[0] = vRow(minLabel, EDIT_TYPE_CHAR, s_DistanceMinValue, "00000000", kDistanceLeft);
  d.fields[0].string_len = 8;
  d.fields[1] = vRow(maxLabel, EDIT_TYPE_CHAR, s_DistanceMaxValue, "00000000", kDistanceLeft);
  d.fields[1].string_len = 8;
  d.fields[2] = enter_row();
  open_dialog(d, &Search_By_Distance, kDistanceHeight, SEARCHBY_DISTANCE);
}

void T_NAV_GROUP_vSearchByIcon(U32) {
  SEARCH_DIALOG& d = s_IconDialog;
  U32 icon = 0;
  BOOLEAN ice = FALSE;
  // A valid stored icon comes first, then the ice icon if its switch is on, and 0 if neither
  // applies.
  if (fetch_valid_u32(kSWDI, &icon)) {
    s_IconValue = static_cast<char>(icon & 0xFFu);
  } else if (H_DATABASE_bFetchBoolean(kSICE, &ice, nullptr, nullptr) != FALSE && ice != FALSE) {
    s_IconValue = static_cast<char>(WAYPOINT_ICE_ICON);
  } else {
    s_IconValue = 0;
  }
  d.fields = {};
  d.fields[0] = vRow(&Icon, EDIT_TYPE_ICON, &s_IconValue, "I", 0);
  d.fields[1] = enter_row();
  open_dialog(d, &Search_By_Icon, kHeight, SEARCHBY_ICON);
}

void T_NAV_GROUP_vSearchByIconCategory(U32) {
  SEARCH_DIALOG& d = s_CategoryDialog;
  U32 icon = 0;
  // The category of the stored icon is offered when there is one, otherwise the category used
  // last.
  if (fetch_valid_u32(kSWDI, &icon)) {
    s_CategoryValue = static_cast<char>(u32IconCategory(static_cast<U8>(icon & 0xFFu)));
  } else {
    s_CategoryValue = static_cast<char>(s_SearchbyIconCategoryFlag);
  }
  d.fields = {};
  d.fields[0] = vRow(&Search_Category, EDIT_TYPE_STRING_LIST, &s_CategoryValue, "L", 0);
  // The row's value is an index into this list, and the same number later selects the entry of
  // s_IconCategoryLists.
  d.fields[0].pDisplayList = s_StringListIconCategory.data();
  d.fields[0].nDisplayList = static_cast<U16>(s_StringListIconCategory.size());
  d.fields[1] = enter_row();
  open_dialog(d, &Search_By_Icon_Category, kHeight, SEARCHBY_ICON_CATEGORY);
}

BOOLEAN T_NAV_GROUP_bUpdateSearch(POPUP_EDIT_WINDOW* pEditWin) {
  if (pEditWin == nullptr || pEditWin->pData == nullptr || pEditWin->pEditFields == nullptr) return TRUE;
  auto& r = *static_cast<SEARCHBYMODE*>(pEditWin->pData);
  const EDIT_FIELD* rows = pEditWin->pEditFields;
  // Only the part of the record that belongs to the open dialog is written. The result is always
  // TRUE, so no entry stops the search.
  switch (s_SearchbyFlag) {
    case SEARCHBY_NAME:
      if (rows[0].value_string != nullptr) take_name(r, rows[0].value_string);
      break;
    case SEARCHBY_DATE:
      if (rows[0].value_string != nullptr) take_date(r, rows[0].value_string);
      break;
    case SEARCHBY_DISTANCE:
      // Both rows are needed; with one missing, neither limit is taken over.
      if (rows[0].value_string == nullptr || rows[1].value_string == nullptr) break;
      r.fDistanceMin = read_distance(rows[0].value_string);
      r.fDistanceMax = read_distance(rows[1].value_string);
      log_me("[%d]%s: fDistanceMin(nm) %f, fDistanceMax(nm) %f\n", __LINE__, __func__, r.fDistanceMin, r.fDistanceMax);
      break;
    case SEARCHBY_ICON:
      // Through U8, because a plain char may be signed and icon positions above 127 would turn
      // negative.
      if (rows[0].value_string != nullptr) r.u8Icon = static_cast<U8>(rows[0].value_string[0]);
      break;
    case SEARCHBY_ICON_CATEGORY:
      if (rows[0].value_string == nullptr) break;
      r.u8IconCategory = static_cast<U8>(rows[0].value_string[0]);
      s_SearchbyIconCategoryFlag = static_cast<ICONCATEGORY_MENU>(r.u8IconCategory);
      break;
  }
  return TRUE;
}

// ---- The search ----

void T_NAV_GROUP_vSearchData(void* pData, U32 nIndex) {
  // The range check makes the cast below yield one of the five modes; a larger index leaves the
  // current list untouched.
  if (pData == nullptr || nIndex > SEARCHBY_ICON_CATEGORY) return;
  const auto& r = *static_cast<const SEARCHBYMODE*>(pData);
  const auto mode = static_cast<SEARCHBY_MENU_MODE>(nIndex);
  MutexGuard lock(RES_NAV_DATA);
  switch (mode) {
    // The texts are in the language's form already: copied as they stand
    // (a widening would take a wide name whose first character is a kanji or
    // a hiragana for narrow bytes).
    case SEARCHBY_NAME:
      copy_text(s_pSearchByMode.sName, sizeof s_pSearchByMode.sName, r.sName);
      break;
    case SEARCHBY_DATE:
      copy_text(s_pSearchByMode.sDateTime, sizeof s_pSearchByMode.sDateTime, r.sDateTime);
      break;
    case SEARCHBY_DISTANCE:
      s_pSearchByMode.fDistanceMin = r.fDistanceMin;
      s_pSearchByMode.fDistanceMax = r.fDistanceMax;
      break;
    case SEARCHBY_ICON: {
      // Position 71 of the list is icon 0.
      const ICON_CATEGORY_LIST& all = s_IconCategoryLists[ICONCATEGORY_DEFAULT];
      // The row holds a position in the full icon list, not an icon, so it is translated here.
      // Past the end, kNoIcon takes its place.
      s_pSearchByMode.u8Icon = r.u8Icon < all.nCount ? static_cast<U8>(all.pIcons[r.u8Icon]) : kNoIcon;
      break;
    }
    case SEARCHBY_ICON_CATEGORY:
      s_pSearchByMode.u8IconCategory = r.u8IconCategory;
      break;
  }
  // append writes at this count, so the list has to be emptied before the walk starts.
  s_u16ListCount = 0;
  s_u16ListIDs.fill(kNone);
  s_u16ShowItemIDs.fill(kNone);
  // The walk starts at the root, which has no parent. Entries directly in the root therefore get
  // kNone as grandparent.
  T_NAV_GROUP_vRecursionGetData(T_NAV_GROUP_DATA_nGetRootGroup(), kNone, mode);
  set_bar(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, &Done);
  set_bar(s_strInstructionText, sizeof s_strInstructionText, &Search_Result);
  s_u16HighlightIndex = 0;
  s_u16HighLightSearchResultListIndex = 0;
  // The mode changes after the lists are filled and with the lock still held, so a task that waits
  // for the lock finds search mode and results together.
  s_GroupMgrMode = MODE_SEARCH;
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vGetRootPath();
}

void T_NAV_GROUP_vRecursionGetData(U16 indexGroup, U16 u16Parentindex, SEARCHBY_MENU_MODE ByMode) {
  // Taken again although T_NAV_GROUP_vSearchData holds it already, so the lock must allow nesting
  // by the same task. It protects the walk's marks and stack when the function is called directly.
  MutexGuard lock(RES_NAV_DATA);
  // The serials tell this walk's marks from those of earlier walks and are passed to each visit.
  const U32 groupSerial = s_walkGroups.begin();
  const U32 bodySerial = s_walkBodies.begin();
  U32 depth = 0;
  push(depth, indexGroup, u16Parentindex, groupSerial, bodySerial);
  bool room = s_u16ListCount < kListMax;
  while (depth > 0 && room) {
    // A reference is enough, as push fills the next element of a fixed array and does not move
    // this one.
    WALK_FRAME& f = s_walkStack[depth - 1];
    const GROUP_BODY* b = body_of(f.body);
    // The body can no longer be read: this group ends and its parent goes on.
    if (b == nullptr) {
      --depth;
      continue;
    }
    if (f.item >= NAV_GROUP_BODY_ITEMS) {
      const U16 next = b->u16NextIndex;
      // The chain ends at kNone, at an unreadable body or at one already read. The last test keeps
      // a chain that leads back into itself from running forever.
      if (next == kNone || body_of(next) == nullptr || !s_walkBodies.visit(next, bodySerial)) {
        --depth;
      } else {
        f.body = next;
        f.item = 0;
      }
      continue;
    }
    // The position moves on before the entry is handled. After a subgroup has been pushed and
    // finished, this group therefore resumes at the following entry.
    const U16 e = b->u16Item[f.item++];
    const U16 g = f.group;
    const U16 p = f.parent;
    if (bIsGroup(e) != FALSE && pGroupHeader(e) != nullptr) {
      const GROUP_HEADER* h = pGroupHeader(e);
      // A group has no distance and is left out of that search, but its contents are still walked.
      if (ByMode != SEARCHBY_DISTANCE &&
          test(candidate(h->sName, NAV_WAYPOINT_NAME_BYTES, h->u32DateTime, kGroupIcon, ByMode), ByMode)) {
        room = append(e, g, p);
      }
      // Matched or not, the group's contents come next.
      if (room) push(depth, e, g, groupSerial, bodySerial);
    } else if (bIsRoute(e) != FALSE) {
      room = visit_route(e, g, p, ByMode);
    } else if (bIsTrack(e) != FALSE) {
      room = visit_track(e, g, p, ByMode);
    } else if (bIsWaypoint(e) != FALSE) {
      room = visit_waypoint(e, g, p, false, ByMode);
    }
  }
  // Also done when nothing matched, so the shown rows do not keep those of an earlier list.
  show_from_top();
}

BOOLEAN T_NAV_GROUP_vComparionData(void* pData, SEARCHBY_MENU_MODE ByMode) {
  if (pData == nullptr) return FALSE;
  const auto& c = *static_cast<const SEARCHBYMODE*>(pData);
  const SEARCHBYMODE& s = s_pSearchByMode;
  switch (ByMode) {
    case SEARCHBY_NAME:
      return U_WSTRING_pw_stristr(c.sName, s.sName) != nullptr ? TRUE : FALSE;
    case SEARCHBY_DATE:
      // Dates match as texts and not as times, so the typed date must have the same form as the
      // one date_text produces.
      return U_WSTRING_s32w_strncmp(c.sDateTime, s.sDateTime, 0) == 0 ? TRUE : FALSE;
    case SEARCHBY_DISTANCE:
      // A maximum that is not above the minimum means no upper limit. Limits 2 and 10 accept 2 to
      // 10 inclusive, while 5 and 0 accept everything from 5 up. That open case also takes route
      // waypoints, whose distance is kNoDistance.
      if (s.fDistanceMax > s.fDistanceMin) {
        return c.fDistance >= s.fDistanceMin && c.fDistance <= s.fDistanceMax ? TRUE : FALSE;
      }
      return c.fDistance >= s.fDistanceMin ? TRUE : FALSE;
    case SEARCHBY_ICON:
      return c.u8Icon == s.u8Icon ? TRUE : FALSE;
    case SEARCHBY_ICON_CATEGORY: {
      // The default category stands for all icons and needs no look at the lists.
      if (s.u8IconCategory == ICONCATEGORY_DEFAULT) return TRUE;
      // The category comes from a row value, so it is checked before it is used as an index.
      if (s.u8IconCategory >= std::size(s_IconCategoryLists)) return FALSE;
      const ICON_CATEGORY_LIST& list = s_IconCategoryLists[s.u8IconCategory];
      return std::find(list.pIcons, list.pIcons + list.nCount, c.u8Icon) != list.pIcons + list.nCount ? TRUE : FALSE;
    }
  }
  return FALSE;
}

// ---- The search mode's options and its end ----

void T_NAV_GROUP_vSearchJumpTo(U32) {
  MutexGuard lock(RES_NAV_DATA);
  // The result is read out first, before entering a container or switching the mode can change the
  // list and the highlight.
  const U16 at = highlighted_result();
  if (at < kListMax) {
    const U16 id = s_u16ListIDs[at];
    const U16 parent = s_u16CurrentParentID[at];
    // The grandparent becomes the current group before the parent is entered, so that the entry
    // starts from the level above it.
    s_u16CurrentGroupID = s_u16CurrentGrandParentID[at];
    // A result whose record has gone opens nothing.
    if (exists(id)) {
      if (bIsGroup(parent) != FALSE) {
        T_NAV_GROUP_bEnterGroup(parent, id);
      } else if (bIsRoute(parent) != FALSE) {
        T_NAV_GROUP_bEnterRoute(parent, id);
      }
    }
  }
  // Search mode ends even when there was no result to jump to or its record has gone.
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_InputState = STATE_ITEM_LIST;
  // Needs the result count, which is therefore set to 0 only afterwards.
  clear_parents(s_u16SearchResultListCount);
  s_u16HighLightSearchResultListIndex = 0;
  s_u16SearchResultListCount = 0;
}

void T_NAV_GROUP_vSearchDeleteEX(U32) {
  {
    MutexGuard lock(RES_NAV_DATA);
    // The action is put in place before the question appears, and the lock covers only this
    // assignment, so it is not held while the message box is set up.
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vSearchDelete;
  }
  T_MESSAGEBOX_vSetupConfMessageWithTitle(pcPhrase(&Are_you_sure_to_delete), nullptr, T_NAV_GROUP_vNavConfYes, TRUE, 0);
}

void T_NAV_GROUP_vSearchDelete() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 at = highlighted_result();
  // Nothing is highlighted, so the list stays as it is. From here on the list has at least one
  // entry, which makes the count safe to lower below.
  if (at >= kListMax) return;
  const U16 id = s_u16ListIDs[at];
  const U16 parent = s_u16CurrentParentID[at];
  const ROUTE* navigated = T_NAV_pGetCurrentRoute();
  // A waypoint listed under a group stays linked while the current route uses it. One listed under
  // a route is not held back by this test.
  if (bIsWaypoint(id) != FALSE && bIsRoute(parent) == FALSE && navigated != nullptr &&
      T_NAV_bWaypointUsedInRoute(id, navigated) != FALSE) {
    T_NAV_vSetNavUIError(&Cannot_delete_used_waypoint);
    bad();
  } else if (exists(id)) {
    // What goes is the link from the parent the result was met under; the same item listed under
    // another parent keeps its entry.
    T_NAV_GROUP_DATA_bRemoveLink(parent, id);
    good();
  }
  // Refused, removed or gone: the entry leaves the list.
  for (U16 i = at; i + 1 < s_u16ListCount; ++i) {
    // The three arrays move together. With 5 entries and entry 2 removed, entries 3 and 4 move
    // down to 2 and 3, and place 4 is cleared after the loop.
    s_u16ListIDs[i] = s_u16ListIDs[i + 1];
    s_u16CurrentParentID[i] = s_u16CurrentParentID[i + 1];
    s_u16CurrentGrandParentID[i] = s_u16CurrentGrandParentID[i + 1];
  }
  --s_u16ListCount;
  s_u16ListIDs[s_u16ListCount] = kNone;
  s_u16CurrentParentID[s_u16ListCount] = kNone;
  s_u16CurrentGrandParentID[s_u16ListCount] = kNone;
  // This count is kept apart from the list count, so it is checked before it is lowered and cannot
  // wrap below 0.
  if (s_u16SearchResultListCount > 0) --s_u16SearchResultListCount;
  s_u16HighLightSearchResultListIndex = 0;
  show_from_top();
  T_NAV_GROUP_vGetRootPath();
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vExitSearch() {
  MutexGuard lock(RES_NAV_DATA);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_InputState = STATE_ITEM_LIST;
  // Row 0 of the path is kept and only the deeper rows are emptied, which fits the depth of 1 set
  // below.
  for (U16 i = 1; i < kPathRows; ++i) std::memset(s_strGroupPath[i], 0, kPathBytes);
  // The list count is used here before the root group is entered.
  clear_parents(s_u16ListCount);
  s_u16HighLightSearchResultListIndex = 0;
  s_u16CurrentGroupPathDepth = 1;
  s_u16SearchResultListCount = 0;
  // Browsing resumes at the root with no item to highlight, whatever group was open before the
  // search.
  T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), kNone);
  s_SearchbyFlag = SEARCHBY_NAME;
}

// The waypoint editor of the navigation edit layer: one stored waypoint's
// name, latitude, longitude and icon edited on a copy, written back by its
// Save row or the "Save Changes?" question. The key map (t_nav_edit_keys.cpp)
// drives it through s_apAction and s_aeNextState; everything here runs with
// RES_NAV_EDIT held.
//
// Names: in the wide-text languages a name is big-endian 16-bit units (five
// characters and the zero unit in the 12-byte field); in the others the store
// keeps names as bytes, so the name is edited byte by byte (eleven characters
// and the zero byte), stepped through the same language's byte alphabet.
//
// Positions: the latitude and longitude texts hold the hemisphere letter, a
// space and the number of the position format. Each digit steps within its
// own range and wraps without carrying.
#include <cmath>
#include <cstring>

#include "nav/t_nav_alarm.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_edit_waypoint_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

namespace nav_edit_waypoint {

bool wide(U32 nLang) { return nLang >= LANGUAGE_JAPANESE && nLang < LANGUAGE_COUNT; }

bool fixed_word_language(U32 nLang) {
  return nLang == LANGUAGE_KOREAN || nLang == LANGUAGE_CHINESE_SIMPLIFIED || nLang == LANGUAGE_CHINESE_TRADITIONAL;
}

bool is_blank(U16 c) { return c == 0x0020 || c == 0x3000; }

S32 name_step() { return wide(s_WptEdit.nLang) ? 2 : 1; }

U16 char_at(const char* t, S32 p, S32 room, bool w) {
  if (p < 0 || p + (w ? 2 : 1) > room) return 0;
  if (!w) return static_cast<U8>(t[p]);
  return static_cast<U16>((static_cast<U8>(t[p]) << 8) | static_cast<U8>(t[p + 1]));
}

U16 name_at(S32 p) {
  return char_at(s_WptEdit.Waypoint.sName, p, NAV_WAYPOINT_NAME_BYTES, wide(s_WptEdit.nLang));
}

S32 name_length() {
  S32 p = 0;
  while (p + name_step() <= static_cast<S32>(NAV_WAYPOINT_NAME_BYTES) && name_at(p) != 0) p += name_step();
  return p;
}

U16 text_at(const char* t, S32 p, bool w) { return char_at(t, p, kTextBytes, w); }

U16 first_of(const ARRAY_OF_STRING_PTRS& phrase, U32 nLang) {
  return char_at(phrase[nLang < LANGUAGE_COUNT ? nLang : 0], 0, 2, wide(nLang));
}

}  // namespace nav_edit_waypoint

using namespace nav_edit_waypoint;

namespace {

S32 name_last_position() { return wide(s_WptEdit.nLang) ? kWideNameLast : kByteNameLast; }

void put_text(char* t, S32 p, U16 c, bool w) {
  if (!w) {
    t[p] = static_cast<char>(c);
    return;
  }
  t[p] = static_cast<char>(c >> 8);
  t[p + 1] = static_cast<char>(c & 0xFF);
}

void put_name(S32 p, U16 c) { put_text(s_WptEdit.Waypoint.sName, p, c, wide(s_WptEdit.nLang)); }

// A character written where the name ended keeps a zero end behind it.
void write_name(S32 p, U16 c) {
  const bool atEnd = name_at(p) == 0;
  put_name(p, c);
  const S32 behind = p + name_step();
  if (atEnd && behind + name_step() <= static_cast<S32>(NAV_WAYPOINT_NAME_BYTES)) put_name(behind, 0);
}

BOOLEAN is_man_overboard() { return WAYPOINT_u8Status(s_WptEdit.Waypoint) == NAV_SLOT_MOB_WAYPOINT ? TRUE : FALSE; }

void to_row(WPT_EDIT_STATE eState) {
  s_WptEdit.eState = eState;
  s_WptEdit.nPosition = 0;
}

// The fixed waypoint words' codes step 0xFDD0 .. 0xFDED, 0xFDFF and round.
U16 next_fixed(U16 c) {
  if (c >= T_NAV_EDIT_FIXED_FIRST && c < T_NAV_EDIT_FIXED_LAST) return static_cast<U16>(c + 1);
  if (c == T_NAV_EDIT_FIXED_LAST) return T_NAV_EDIT_FIXED_NONE;
  return T_NAV_EDIT_FIXED_FIRST;
}

U16 prev_fixed(U16 c) {
  if (c > T_NAV_EDIT_FIXED_FIRST && c <= T_NAV_EDIT_FIXED_LAST) return static_cast<U16>(c - 1);
  if (c == T_NAV_EDIT_FIXED_FIRST) return T_NAV_EDIT_FIXED_NONE;
  return T_NAV_EDIT_FIXED_LAST;
}

BOOLEAN name_step_char(bool up) {
  const S32 p = s_WptEdit.nPosition;
  const U32 lang = s_WptEdit.nLang;
  const U16 c = name_at(p);
  U16 next = 0;
  if (wide(lang)) {
    if (fixed_word_language(lang) && p == 0) {
      next = up ? next_fixed(c) : prev_fixed(c);
    } else {
      next = up ? T_NAV_u16NextWCharInAlphabet(lang, c) : T_NAV_u16PrevWCharInAlphabet(lang, c);
    }
  } else {
    const char b = static_cast<char>(c);
    next = static_cast<U8>(up ? T_NAV_cNextCharInAlphabet(lang, b) : T_NAV_cPrevCharInAlphabet(lang, b));
  }
  // An empty alphabet offers nothing to write.
  if (next != 0) write_name(p, next);
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}

// ---- Positions ----

struct PositionText {
  char* text;
  BOOLEAN* dirty;
  bool latitude;
};

PositionText position_text(bool latitude) {
  return latitude ? PositionText{s_WptEdit.sLat, &s_WptEdit.bLatDirty, true}
                  : PositionText{s_WptEdit.sLon, &s_WptEdit.bLonDirty, false};
}

bool is_digit(U16 c, bool w) { return (c >= '0' && c <= '9') || (w && c >= 0xFF10 && c <= 0xFF19); }

// The highest value of the digit at p, from the character before it.
U16 digit_max(const char* t, S32 p, bool w, bool latitude) {
  const U16 before = text_at(t, p - (w ? 2 : 1), w);
  if (is_blank(before)) return latitude ? 7 : 1;
  if (before == static_cast<U8>(NAV_DEGREE_MARK) || before == '\'') return 5;
  return 9;
}

void change_hemisphere(const PositionText& pt) {
  const U32 lang = s_WptEdit.nLang;
  const bool w = wide(lang);
  const U16 a = first_of(pt.latitude ? Direction_N : Direction_E, lang);
  const U16 b = first_of(pt.latitude ? Direction_S : Direction_W, lang);
  const U16 c = text_at(pt.text, 0, w);
  if (c == a) {
    put_text(pt.text, 0, b, w);
  } else if (c == b) {
    put_text(pt.text, 0, a, w);
  } else {
    return;
  }
  *pt.dirty = TRUE;
  s_WptEdit.bDirty = TRUE;
}

BOOLEAN position_step(bool latitude, bool up) {
  const PositionText pt = position_text(latitude);
  const bool w = wide(s_WptEdit.nLang);
  const S32 p = s_WptEdit.nPosition;
  if (p == 0) {
    change_hemisphere(pt);
    return TRUE;
  }
  const U16 c = text_at(pt.text, p, w);
  if (!is_digit(c, w)) return TRUE;
  const U16 base = c >= 0xFF10 ? 0xFF10 : '0';
  const U16 d = static_cast<U16>(c - base);
  const U16 top = digit_max(pt.text, p, w, latitude);
  U16 out = 0;
  if (up) {
    // A digit that wraps is written plain.
    out = d >= top ? U16{'0'} : static_cast<U16>(c + 1);
  } else {
    out = d == 0 ? static_cast<U16>('0' + top) : static_cast<U16>(c - 1);
  }
  put_text(pt.text, p, out, w);
  *pt.dirty = TRUE;
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}

// The next (dir 1) or previous (dir -1) digit's position, -1 when none.
S32 next_digit(const char* t, S32 p, bool w, int dir) {
  const S32 step = w ? 2 : 1;
  for (S32 q = p + dir * step; q > 0 && q + step <= kTextBytes; q += dir * step) {
    const U16 c = text_at(t, q, w);
    if (c == 0 && dir > 0) return -1;
    if (is_digit(c, w)) return q;
  }
  return -1;
}

// Leaving a value for a row: the latitude at once, the longitude only when
// it reads as one.
BOOLEAN leave_value(bool latitude, WPT_EDIT_STATE eLatRow, WPT_EDIT_STATE eLonRow) {
  if (!latitude && T_NAV_bEWCheckLongitude() == FALSE) return FALSE;
  to_row(latitude ? eLatRow : eLonRow);
  return TRUE;
}

BOOLEAN position_right(bool latitude) {
  const PositionText pt = position_text(latitude);
  const S32 q = next_digit(pt.text, s_WptEdit.nPosition, wide(s_WptEdit.nLang), 1);
  if (q > 0) {
    s_WptEdit.nPosition = q;
    return TRUE;
  }
  return leave_value(latitude, WPT_EDIT_LON, WPT_EDIT_ICON);
}

BOOLEAN position_left(bool latitude) {
  const PositionText pt = position_text(latitude);
  if (s_WptEdit.nPosition > 0) {
    const S32 q = next_digit(pt.text, s_WptEdit.nPosition, wide(s_WptEdit.nLang), -1);
    s_WptEdit.nPosition = q > 0 ? q : 0;
    return TRUE;
  }
  return leave_value(latitude, WPT_EDIT_LAT, WPT_EDIT_LON);
}

// A position text in the editor's form, cut to its field with the end kept.
void format_position(DATA_TYPE type, double value, char* pField) {
  char text[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(type, value, text, s_WptEdit.ePosFormat, s_WptEdit.nLang, IPS_SPACE);
  std::memset(pField, 0, kTextBytes);
  std::memcpy(pField, text, kTextBytes - 2);
}

// The stored name in the editor's form: wide units in the wide-text
// languages (a byte name widened), bytes elsewhere (a wide name narrowed as
// it is drawn). Always ended within the field.
void name_in_editor_form() {
  char* n = s_WptEdit.Waypoint.sName;
  char field[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  std::memcpy(field, n, NAV_WAYPOINT_NAME_BYTES);
  if (wide(s_WptEdit.nLang)) {
    if (U_WSTRING_bIsWideText(field) == FALSE) {
      char widened[2 * NAV_WAYPOINT_NAME_BYTES + 4] = {};
      U_WSTRING_vAscii2Unicode(widened, field, NAV_WAYPOINT_NAME_BYTES - 2, TRUE);
      std::memcpy(n, widened, NAV_WAYPOINT_NAME_BYTES);
    }
    return;
  }
  char narrow[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  U_WSTRING_vUnicode2Ascii(narrow, field, NAV_WAYPOINT_NAME_BYTES, TRUE);
  std::memset(n, 0, NAV_WAYPOINT_NAME_BYTES);
  std::memcpy(n, narrow, strnlen(narrow, NAV_WAYPOINT_NAME_BYTES - 1));
}

bool datum(DATUM_PLANE* pDatum) {
  U32 d = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &d, nullptr, nullptr) == FALSE) return false;
  *pDatum = static_cast<DATUM_PLANE>(d);
  return true;
}

// The edited texts back into the copy's Mercator point: only the changed
// coordinate, and only when both texts read and it is a coordinate the
// chart can hold (a latitude stepped past 80 degrees keeps the stored one).
void position_back() {
  if (s_WptEdit.bLatDirty == FALSE && s_WptEdit.bLonDirty == FALSE) return;
  POSITION pos{};
  if (U_NAV_bParsePosition(D_POSITION_LAT, s_WptEdit.sLat, &pos.lat, s_WptEdit.ePosFormat, s_WptEdit.nLang) == FALSE ||
      U_NAV_bParsePosition(D_POSITION_LON, s_WptEdit.sLon, &pos.lon, s_WptEdit.ePosFormat, s_WptEdit.nLang) == FALSE) {
    log_me("waypoint editor: position text unreadable, position %u kept", static_cast<unsigned>(s_WptEdit.nIndex));
    return;
  }
  DATUM_PLANE d{};
  if (datum(&d)) {
    POSITION wgs{};
    Datum_2_WGS84(d, pos.lat, pos.lon, &wgs.lat, &wgs.lon);
    pos = wgs;
  }
  const bool latOk = std::fabs(pos.lat) <= NV_MAX_LATITUDE;
  const bool lonOk = std::fabs(pos.lon) <= NV_MAX_LONGITUDE;
  const POSITION chartable{latOk ? pos.lat : 0.0, lonOk ? pos.lon : 0.0};
  POINT pt = s_WptEdit.Waypoint.pt;
  nv_DegrToMeter(&chartable, &pt);
  if (s_WptEdit.bLatDirty != FALSE && latOk) s_WptEdit.Waypoint.pt.y = pt.y;
  if (s_WptEdit.bLonDirty != FALSE && lonOk) s_WptEdit.Waypoint.pt.x = pt.x;
  if (!latOk || !lonOk) {
    log_me("waypoint editor: position beyond the chart, coordinate of %u kept", static_cast<unsigned>(s_WptEdit.nIndex));
  }
}

bool editor_open() { return T_NAV_EDIT_eState() == NAV_EDIT_WAYPOINT; }

}  // namespace

// ---- Opening ----

void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, void (*pSave)(U32 nIndex), void (*pCancel)(U32 nIndex),
                                   const ARRAY_OF_STRING_PTRS* pTitle) {
  MutexGuard lock(RES_NAV_EDIT);
  s_WptEdit = NAV_EDIT_WPT_EDIT{};
  to_row(WPT_EDIT_NAME);
  U32 format = F_DD_MM_MMM;
  if (H_DATABASE_bFetchU32(FOURCC("SIPF"), &format, nullptr, nullptr) == FALSE) format = F_DD_MM_MMM;
  s_WptEdit.ePosFormat = static_cast<NAV_FORMAT_ENUM>(format);
  s_WptEdit.nLang = nCurrentLanguage();
  s_WptEdit.nIndex = nIndex;
  T_NAV_vCopyWaypoint(nIndex, &s_WptEdit.Waypoint);
  name_in_editor_form();
  POSITION pos{};
  nv_MeterToDegr(&s_WptEdit.Waypoint.pt, &pos);
  DATUM_PLANE d{};
  if (datum(&d)) {
    POSITION shifted{};
    WGS84_2_Datum(pos.lat, pos.lon, &shifted.lat, &shifted.lon, d);
    pos = shifted;
  }
  format_position(D_POSITION_LAT, pos.lat, s_WptEdit.sLat);
  format_position(D_POSITION_LON, pos.lon, s_WptEdit.sLon);
  s_WptEdit.pSave = pSave;
  s_WptEdit.pCancel = pCancel;
  T_NAV_EDIT_vOpen(NAV_EDIT_WAYPOINT, pTitle, T_NAV_EDIT_vRender);
}

// ---- Name ----

BOOLEAN T_NAV_bEWNameUp() { return name_step_char(true); }
BOOLEAN T_NAV_bEWNameDown() { return name_step_char(false); }

BOOLEAN T_NAV_bEWNameRight() {
  const S32 p = s_WptEdit.nPosition;
  if (p < name_last_position()) {
    const S32 q = p + name_step();
    // The name grows by blanks up to the new position (one, unless the
    // name was empty).
    while (name_length() <= q) write_name(name_length(), ' ');
    s_WptEdit.nPosition = q;
    return TRUE;
  }
  T_NAV_vEWEndName();
  to_row(is_man_overboard() != FALSE ? WPT_EDIT_SAVE : WPT_EDIT_LAT);
  return TRUE;
}

BOOLEAN T_NAV_bEWNameLeft() {
  const S32 p = s_WptEdit.nPosition;
  // A trailing blank under the cursor goes.
  if (is_blank(name_at(p)) && name_at(p + name_step()) == 0) put_name(p, 0);
  if (p - name_step() < 0) {
    to_row(WPT_EDIT_NAME);
    return TRUE;
  }
  s_WptEdit.nPosition = p - name_step();
  return TRUE;
}

void T_NAV_vEWEndName() {
  S32 end = name_length();
  while (end > 0 && is_blank(name_at(end - name_step()))) end -= name_step();
  if (end + name_step() <= static_cast<S32>(NAV_WAYPOINT_NAME_BYTES)) put_name(end, 0);
}

// ---- Position ----

BOOLEAN T_NAV_bEWLatUp() { return position_step(true, true); }
BOOLEAN T_NAV_bEWLatDown() { return position_step(true, false); }
BOOLEAN T_NAV_bEWLatRight() { return position_right(true); }
BOOLEAN T_NAV_bEWLatLeft() { return position_left(true); }
BOOLEAN T_NAV_bEWLonUp() { return position_step(false, true); }
BOOLEAN T_NAV_bEWLonDown() { return position_step(false, false); }
BOOLEAN T_NAV_bEWLonRight() { return position_right(false); }
BOOLEAN T_NAV_bEWLonLeft() { return position_left(false); }

BOOLEAN T_NAV_bEWCheckLongitude() {
  if (s_WptEdit.bLonDirty == FALSE) return TRUE;
  double value = 0.0;
  if (U_NAV_bParsePosition(D_POSITION_LON, s_WptEdit.sLon, &value, s_WptEdit.ePosFormat, s_WptEdit.nLang) != FALSE &&
      value >= -180.0 && value <= 180.0) {
    return TRUE;
  }
  T_NAV_vSetNavUIError(&Invalid_Longitude);
  return FALSE;
}

// ---- Icon ----

BOOLEAN T_NAV_bEWIconUp() {
  const U8 icon = s_WptEdit.Waypoint.u8Icon;
  U8 next = icon == WAYPOINT1_ICON ? static_cast<U8>(BRIDGE_ICON_ICON) : static_cast<U8>(icon - 1);
  // The position-hold icon, the ice icons and anything beyond the table
  // land on the last offered icon.
  if (next >= IHELMO_HOLDFAST_ICON) next = BRIDGE_ICON_ICON;
  if (next == MOB_ICON) next = WAYPOINT_SNAPSHOT_ICON;
  s_WptEdit.Waypoint.u8Icon = next;
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}

BOOLEAN T_NAV_bEWIconDown() {
  U32 next = s_WptEdit.Waypoint.u8Icon + 1u;
  if (next == MOB_ICON) next = BAD_ICE_HOLE_ICON;
  if (next >= IHELMO_HOLDFAST_ICON) next = WAYPOINT1_ICON;
  s_WptEdit.Waypoint.u8Icon = static_cast<U8>(next);
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}

// ---- Save and cancel ----

void T_NAV_vEWSaveCommon() {
  MutexGuard lock(RES_NAV_EDIT);
  position_back();
  T_NAV_vSaveWaypoint(s_WptEdit.nIndex, &s_WptEdit.Waypoint, FALSE, FALSE);
  if (editor_open()) T_NAV_EDIT_vResetState();
  if (s_WptEdit.pSave != nullptr) s_WptEdit.pSave(s_WptEdit.nIndex);
}

BOOLEAN T_NAV_bEWSave() {
  T_NAV_vEWSaveCommon();
  return TRUE;
}

void T_NAV_vEWSave() {
  T_NAV_vEWSaveCommon();
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vEWCancel() {
  MutexGuard lock(RES_NAV_EDIT);
  if (editor_open()) T_NAV_EDIT_vResetState();
  if (s_WptEdit.pCancel != nullptr) s_WptEdit.pCancel(s_WptEdit.nIndex);
  T_NAV_EDIT_vGoodClick();
}

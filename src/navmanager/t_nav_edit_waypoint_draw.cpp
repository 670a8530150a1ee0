// Drawing of the waypoint editor: a panel with the title box above it, the
// five rows (Name, Latitude, Longitude, Icon, Save) with their value boxes,
// and a footer with the creation time and the depth. A value being edited is
// drawn character by character with the edited one framed. Drawn by the
// view task with RES_NAV_EDIT held.
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navdata/nav_icons.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_edit_waypoint_priv.h"
#include "runtime/h_database.h"
#include "runtime/model.h"
#include "text/phrases.h"
#include "ui/u_menu_draw.h"
#include "unit/t_info.h"

namespace {

using namespace nav_edit_waypoint;
using t_nav_edit_lists::colour;

// Eight pixels inside the value boxes, whose outline starts at x 432.
constexpr S32 kValueX = 440;
// Size in bytes, not characters, of the footer's text buffers; a wide language uses two bytes for
// each character.
constexpr S32 kTextRoom = 256;
// The creation line and its date share the footer's width.
constexpr S32 kFooterRoom = 348;

const FONT_DEF* font(U32 nLang) {
  return wide(nLang) ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// A language number outside the table takes entry 0, so the index stays within the array.
const char* phrase(const ARRAY_OF_STRING_PTRS& table, U32 nLang) { return table[nLang < LANGUAGE_COUNT ? nLang : 0]; }

void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 radius, bool filled) {
  // The sizes turn unsigned in the calls below, where a negative width would become a huge one;
  // nothing is drawn instead.
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  if (filled) {
    G_BOX_vDrawRoundedFilled(b, colour(entry), &at, static_cast<U32>(w), static_cast<U32>(h), radius);
  } else {
    G_BOX_vDrawRounded(b, colour(entry), &at, static_cast<U32>(w), static_cast<U32>(h), radius);
  }
}

S32 width(const FONT_DEF* f, const char* text) {
  return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)));
}

void text(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT at{x, y};
  G_STRING_vPut(b, colour(131), &at, f, reinterpret_cast<const BYTE*>(s));
}

// One character of the text form: a byte, or a unit as a one-unit text.
struct OneChar {
  // A byte character sits in the low eight bits; with w set it is a full unit, which is split high
  // byte first as in the stored texts.
  U16 c;
  bool w;
  S32 width(const FONT_DEF* f) const {
    if (!w) return static_cast<S32>(G_FONTS_u32GetWidth(f, static_cast<BYTE>(c)));
    // The two zero bytes end the one-unit text, so the string routines stop after a single
    // character.
    const BYTE one[4] = {static_cast<BYTE>(c >> 8), static_cast<BYTE>(c & 0xFF), 0, 0};
    return static_cast<S32>(G_STRING_u32GetWidth(f, one));
  }
  void put(BITMAP* b, POINT* at, const FONT_DEF* f) const {
    if (!w) {
      G_FONTS_vPut(b, colour(131), at, f, static_cast<BYTE>(c));
      return;
    }
    const BYTE one[4] = {static_cast<BYTE>(c >> 8), static_cast<BYTE>(c & 0xFF), 0, 0};
    G_STRING_vPut(b, colour(131), at, f, one);
  }
};

// The cell of one character from pen: framed when it is the edited one.
S32 cell(BITMAP* b, S32 pen, S32 y, bool edited, S32 cw, const auto& draw) {
  // A character that is not edited takes just its own width, without the frame's extra room.
  if (!edited) {
    POINT at{pen, y};
    draw(&at);
    return pen + cw;
  }
  // The frame pushes the rest of the line along. For a 10-pixel character at pen 440 the frame
  // starts at 440 with width 15, the character is drawn at 443 and the next one starts at 456.
  const POINT frame{pen, y - 3};
  G_BOX_vDraw(b, colour(130), &frame, static_cast<U32>(cw + 5), 29);
  POINT at{pen + 3, y};
  draw(&at);
  return pen + cw + 6;
}

void edited_name(BITMAP* b, S32 y, const FONT_DEF* f) {
  const U32 lang = s_WptEdit.nLang;
  const bool w = wide(lang);
  const S32 end = name_length();
  S32 pen = kValueX;
  // The second condition gives one more pass when the cursor stands just behind the name. With the
  // byte name "AB" and the cursor at 2, positions 0 and 1 come from the length and position 2 from
  // the cursor.
  for (S32 p = 0; p < end || p == s_WptEdit.nPosition; p += name_step()) {
    const U16 c = name_at(p);
    // Only the first unit of a wide name can be a fixed word's code, and only the international
    // model treats it apart; anything else is drawn as an ordinary character below.
    if (p == 0 && w && MODEL_bInternationalModel4() != FALSE) {
      if (fixed_word_language(lang)) {
        // A code stands for a whole word here, so its width comes from the word routine and not
        // from the font's width of the unit.
        const S32 cw = static_cast<S32>(T_NAV_EDIT_u32GetWidthChineseWypt(f, c));
        pen = cell(b, pen, y, s_WptEdit.nPosition == 0, cw,
                   [&](POINT* at) { T_NAV_EDIT_vPutChineseWypt(b, colour(131), at, f, c); });
        continue;
      }
      if (c >= 0xFD00) {
        // The hidden code is not edited: the cursor starts on the next unit.
        if (s_WptEdit.nPosition == 0) s_WptEdit.nPosition = 2;
        continue;
      }
    }
    // The cursor part of the loop condition does not look at the field's size, so this keeps the
    // drawing inside the name's bytes.
    if (p >= static_cast<S32>(NAV_WAYPOINT_NAME_BYTES)) break;
    const OneChar one{c, w};
    // The zero behind the name has no width, which leaves an empty frame 5 pixels wide as the
    // cursor for a character still to be entered.
    const S32 cw = c != 0 ? one.width(f) : 0;
    pen = cell(b, pen, y, p == s_WptEdit.nPosition, cw, [&](POINT* at) {
      if (c != 0) one.put(b, at, f);
    });
  }
}

void edited_position(BITMAP* b, const char* t, S32 y, const FONT_DEF* f) {
  const bool w = wide(s_WptEdit.nLang);
  const S32 step = w ? 2 : 1;
  S32 pen = kValueX;
  // p and nPosition are both byte offsets, so in a wide language they move by two and match only
  // at the start of a unit. A text without an end stops at the last whole character of the field.
  for (S32 p = 0; p + step <= kTextBytes; p += step) {
    const U16 c = text_at(t, p, w);
    if (c == 0) break;
    const OneChar one{c, w};
    pen = cell(b, pen, y, p == s_WptEdit.nPosition, one.width(f), [&](POINT* at) { one.put(b, at, f); });
  }
}

// The selected row's label highlight.
void selected(BITMAP* b, S32 y, S32 labelW) {
  // The fill lies one pixel inside the outline: a label 80 wide gets an outline of 89 by 33 from x
  // 295 and a fill of 87 by 31 from x 296.
  box(b, 130, 295, y - 5, labelW + 9, 33, 3, false);
  box(b, 128, 296, y - 4, labelW + 7, 31, 3, true);
}

// The outline is drawn in either case; the fill marks the value as the one being edited.
void value_box(BITMAP* b, S32 y, bool editing) {
  box(b, 130, 432, y - 5, 232, 33, 3, false);
  if (editing) box(b, 128, 432, y - 4, 232, 31, 3, true);
}

// Each row has two editor states: row while its label is selected, and value while its value is
// being edited.
struct Row {
  const ARRAY_OF_STRING_PTRS* label;
  S32 y;
  WPT_EDIT_STATE row;
  WPT_EDIT_STATE value;
};

// The rows lie 53 apart in y, and save_row continues the series at 128. The order here is the
// drawing order only; moving between rows is decided by the states.
constexpr Row kRows[] = {
    {&Name, 340, WPT_EDIT_NAME, WPT_EDIT_NAME_VALUE},
    {&Latitude, 287, WPT_EDIT_LAT, WPT_EDIT_LAT_VALUE},
    {&Longitude, 234, WPT_EDIT_LON, WPT_EDIT_LON_VALUE},
    {&Icon, 181, WPT_EDIT_ICON, WPT_EDIT_ICON_VALUE},
};

void icon(BITMAP* b, bool mob) {
  // A man-overboard waypoint gets no box, in keeping with the name's right step, which goes from
  // its name directly to Save.
  if (!mob) box(b, 130, 432, 176, 36, 36, 3, false);
  if (s_WptEdit.eState == WPT_EDIT_ICON_VALUE) box(b, 100, 433, 177, 34, 34, 3, true);
  const U8 u8Icon = s_WptEdit.Waypoint.u8Icon;
  // The icon number comes from the stored waypoint, so it is checked against the table first; an
  // unknown number or an empty entry draws no icon.
  const ICON* i = u8Icon < NAV_ICON_COUNT ? g_NAV_Icons_Large[u8Icon] : nullptr;
  if (i == nullptr) return;
  // Signed sizes matter for the centring below: an icon 25 wide gets (175 - 125) / 10 = 5 pixels
  // of margin, while one 45 wide gets -5 and overlaps evenly on both sides.
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(i));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(i));
  // Centred in a 35-pixel square.
  const POINT at{433 + (175 - 5 * iw) / 10, 177 + (175 - 5 * ih) / 10};
  G_ICON_vPut(b, i, &at);
}

void value(BITMAP* b, const Row& r, const FONT_DEF* f) {
  const bool editing = s_WptEdit.eState == r.value;
  switch (r.row) {
    case WPT_EDIT_NAME: {
      if (editing) {
        edited_name(b, r.y, f);
        break;
      }
      // A copy ended within its field: the name need not end in it.
      BYTE name[NAV_WAYPOINT_NAME_BYTES + 4] = {};
      // The four bytes behind the field stay zero, which ends a byte name and a wide one alike.
      std::memcpy(name, s_WptEdit.Waypoint.sName, NAV_WAYPOINT_NAME_BYTES);
      POINT at{kValueX, r.y};
      T_NAV_EDIT_vRenderWyptRteTrkName(b, colour(131), &at, f, name);
      break;
    }
    case WPT_EDIT_LAT:
    case WPT_EDIT_LON: {
      const char* t = r.row == WPT_EDIT_LAT ? s_WptEdit.sLat : s_WptEdit.sLon;
      if (editing) {
        edited_position(b, t, r.y, f);
      } else {
        char ended[kTextBytes + 2] = {};
        std::memcpy(ended, t, kTextBytes);
        text(b, kValueX, r.y, f, ended);
      }
      break;
    }
    // The icon row never comes here, as the render loop draws it through icon().
    default:
      break;
  }
}

void save_row(BITMAP* b, const FONT_DEF* f, U32 lang) {
  const char* label = phrase(Save, lang);
  const S32 sw = width(f, label);
  box(b, 130, 295, 123, sw + 23, 33, 3, false);
  if (s_WptEdit.eState == WPT_EDIT_SAVE) {
    box(b, 128, 295, 124, sw + 21, 31, 3, true);
    // The label starts at x 300, so the arrow stands right behind it. For a label 40 wide the
    // arrow is at 341, inside an outline that runs from 295 to 358.
    U_MENU_vDrawArrowRight(b, POINT{sw + 301, 128}, 23, colour(131));
  }
  text(b, 300, 128, f, label);
}

// "Created: <time> " and the date right-aligned; the time without seconds
// when both do not fit the footer.
void created(BITMAP* b, const FONT_DEF* f, U32 lang) {
  char line[kTextRoom] = {};
  char time[kTextRoom] = {};
  char day[kTextRoom] = {};
  const auto compose = [&](BOOLEAN bSeconds) {
    // The line is built by appending and compose may run twice, so the buffers must be emptied or
    // the second text would follow the first.
    std::memset(line, 0, sizeof line);
    std::memset(time, 0, sizeof time);
    std::memset(day, 0, sizeof day);
    T_INFO_vFormatTime(static_cast<time_t>(s_WptEdit.Waypoint.u32DateTime), bSeconds, TRUE, time, day, nullptr);
    t_nav_edit_lists::vAppend(line, sizeof line, phrase(Created, lang));
    t_nav_edit_lists::vAppendAscii(line, sizeof line, wide(lang) ? ":" : ": ");
    t_nav_edit_lists::vAppend(line, sizeof line, time);
    t_nav_edit_lists::vAppendAscii(line, sizeof line, " ");
  };
  compose(TRUE);
  // The line already ends in a space, so the gap before the date is part of the sum. Widths of 230
  // and 130 make 360, over 348, and the time is formatted again without seconds; that second
  // result is not measured.
  if (width(f, line) + width(f, day) > kFooterRoom) compose(FALSE);
  text(b, 306, 38, f, line);
  // 654 is the line's start at 306 plus the footer's 348, so the date ends at the right edge
  // whatever its width.
  text(b, 654 - width(f, day), 38, f, day);
}

void depth(BITMAP* b, const FONT_DEF* f, U32 lang) {
  // A depth of zero counts as none recorded, and the footer then shows the creation line alone.
  if (s_WptEdit.Waypoint.u16Depth == 0) return;
  const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_DEPTH);
  char number[kTextRoom] = {};
  // The depth is stored in hundredths: 1234 is passed on as 12.34.
  T_INFO_vFormatDepth(s_WptEdit.Waypoint.u16Depth * 0.01, units, number, FALSE);
  char line[kTextRoom] = {};
  t_nav_edit_lists::vAppend(line, sizeof line, phrase(Depth, lang));
  t_nav_edit_lists::vAppendAscii(line, sizeof line, wide(lang) ? ":" : ": ");
  t_nav_edit_lists::vAppend(line, sizeof line, number);
  const char* label = H_DATABASE_pcUnitsString(units, lang);
  if (label != nullptr) t_nav_edit_lists::vAppend(line, sizeof line, label);
  text(b, 306, 68, f, line);
}

}  // namespace

void T_NAV_vEditWaypointRender(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  // The title table is indexed directly below, so the language has to be brought into range before
  // it is used.
  const U32 lang = s_WptEdit.nLang < LANGUAGE_COUNT ? s_WptEdit.nLang : 0;
  const FONT_DEF* f = font(lang);
  const bool mob = WAYPOINT_u8Status(s_WptEdit.Waypoint) == NAV_SLOT_MOB_WAYPOINT;

  // Later drawing covers earlier drawing, so the panel comes first, then the frames and fill, and
  // the texts last.
  box(pBitmap, 128, 289, 23, 382, 394, 6, true);
  if (s_pNavEditTitle != nullptr) {
    T_NAV_vDrawTitleBoxString(pBitmap, reinterpret_cast<const BYTE*>((*s_pNavEditTitle)[lang]));
  }
  box(pBitmap, 131, 290, 96, 380, 320, 5, false);
  box(pBitmap, 131, 291, 97, 378, 318, 3, false);
  box(pBitmap, 129, 292, 98, 376, 316, 3, true);

  for (const Row& r : kRows) {
    const char* label = phrase(*r.label, lang);
    if (s_WptEdit.eState == r.row) selected(pBitmap, r.y, width(f, label));
    text(pBitmap, 300, r.y, f, label);
    const bool position = r.row == WPT_EDIT_LAT || r.row == WPT_EDIT_LON;
    if (r.row == WPT_EDIT_ICON) {
      // The icon draws its own smaller box, so the row skips the common value box and the text
      // value.
      icon(pBitmap, mob);
      continue;
    }
    // The position of a man-overboard waypoint is shown as plain text without a box, while its
    // name keeps one.
    if (!(mob && position)) value_box(pBitmap, r.y, s_WptEdit.eState == r.value);
    value(pBitmap, r, f);
  }
  save_row(pBitmap, f, lang);

  box(pBitmap, 131, 290, 24, 380, 76, 5, false);
  box(pBitmap, 131, 291, 25, 378, 74, 3, false);
  created(pBitmap, f, lang);
  depth(pBitmap, f, lang);
}

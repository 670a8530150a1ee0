// Drawing of the manager's edit windows (view task, RES_NAV_DATA held for
// the frame): title bar, footer, body, one row per active field with its
// value by kind, and over everything the character editor of a text row
// whose cursor is on it.
#include <algorithm>
#include <array>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navdata/nav_icons.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "unit/t_info.h"

namespace t_nav_group {
namespace {

// Paints one edit window in coordinates where y grows upward, so the title lies at y + H and the
// rows count down from it. T_NAV_GROUP_vEditWindowDraw lays out title, footer, body and rows, and
// draw_value chooses the text or picture of a row by its type. A text row holding the cursor is
// remembered and its character editor is drawn after the loop, so later rows cannot paint over it.
// Drawing also feeds the key handling: draw_editor raises s_bEditMenuChange, which tells the keys
// that Up and Down now step a character.
constexpr S32 kRow = 54;
constexpr S32 kTitle = 39;
constexpr S32 kFooterLine = 39;
constexpr S32 kArrow = 29;  // the selection arrows are 29 x 29
// Used to centre the editor vertically; the cells and the hint line are placed from the lower edge
// this gives.
constexpr S32 kEditorHeight = 174;

// The stored colour value is the index, so the order must not change. Stepping yields 0 to 15; the
// last entry, 16, appears only for a value that was already stored.
const std::array<const ICON*, 17> kColourSwatches = {
    &QV_Druve_Track_Color_Black,       &QV_Druve_Track_Color_Dark_Red, &QV_Druve_Track_Color_Light_Green,
    &QV_Druve_Track_Color_Beige,       &QV_Druve_Track_Color_Navy,     &QV_Druve_Track_Color_Maroon,
    &QV_Druve_Track_Color_Light_Blue,  &QV_Druve_Track_Color_Grey,     &QV_Druve_Track_Color_Dark_Grey,
    &QV_Druve_Track_Color_Red,         &QV_Druve_Track_Color_Lime,     &QV_Druve_Track_Color_Yellow,
    &QV_Druve_Track_Color_Bright_Blue, &QV_Druve_Track_Color_Magenta,  &QV_Druve_Track_Color_Teal,
    &QV_Druve_Track_Color_White,       &QV_Druve_Track_Color_Orange,
};
const std::array<const ICON*, 4> kTrackStyles = {
    &QV_Druve_Track_Style_Dot_Large,
    &QV_Druve_Track_Style_Dot_Small,
    &QV_Druve_Track_Style_Line_Small,
    &QV_Druve_Track_Style_Line_Large,
};

const FONT_DEF* regular17() { return bWideLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
// A wide language uses the same font here as regular17, so bold and regular text look alike there.
const FONT_DEF* bold17() {
  return bWideLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}
const FONT_DEF* bold19() {
  return bWideLanguage() ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr;
}

// Turns a colour table entry into the COLOR that T_NAV_EDIT_vPutChineseWypt takes; vText and vBox
// take the entry number itself. Without a table the result is 0.
COLOR colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }
S32 iw(const ICON* i) { return static_cast<S32>(G_ICON_u32GetWidth(i)); }
S32 ih(const ICON* i) { return static_cast<S32>(G_ICON_u32GetHeight(i)); }
S32 tw(const FONT_DEF* f, const char* s) { return static_cast<S32>(u32TextWidth(f, s)); }

// Rows and titles are recognised by their English text, so rewording an English phrase silently
// changes how its row is drawn. A null table compares as an empty text.
bool english_is(const ARRAY_OF_STRING_PTRS* pTable, const char* pText) {
  return std::strcmp(pcEnglish(pTable), pText) == 0;
}
bool english_in(const ARRAY_OF_STRING_PTRS* pTable, std::initializer_list<const char*> texts) {
  return std::any_of(texts.begin(), texts.end(), [&](const char* t) { return english_is(pTable, t); });
}

// Must match the English phrases character by character; note that the two Mile labels have no
// full stop after Dist.
const std::initializer_list<const char*> kDistanceLabels = {
    "Dist. Max (km)", "Dist Max (Mile)", "Dist. Max (nm)", "Dist. Max (sm)",
    "Dist. Min (km)", "Dist Min (Mile)", "Dist. Min (nm)", "Dist. Min (sm)",
};

// One-pixel bevel: light on the left and top, dark on the right and bottom.
void bevel(BITMAP* b, S32 x, S32 W, S32 bottom, S32 top) {
  vVLine(b, 236, x + 1, bottom, top);
  vHLine(b, 236, x + 1, x + W - 2, top);
  vVLine(b, 239, x + W - 2, bottom, top);
  vHLine(b, 239, x + 1, x + W - 2, bottom + 1);
}

// A byte text widened in a wide language, into the buffer.
const char* shown_text(const char* pValue, char* pBuf, U32 room) {
  // The zeroed buffer and the two bytes held back leave room for an end in the wide form.
  std::memset(pBuf, 0, room);
  U_WSTRING_vAscii2Unicode(pBuf, pValue, room - 2, FALSE);
  return pBuf;
}

// One character of a row as a text of the language's form.
struct OneChar {
  // Four zeroed bytes leave an end after either form: 0x0141 becomes 01 41 00 00 in a wide text,
  // and 0x41 becomes 41 00 in a byte text.
  std::array<char, 4> s{};
  explicit OneChar(U16 c, bool wideText) {
    if (wideText) {
      s[0] = static_cast<char>(c >> 8);
      s[1] = static_cast<char>(c & 0xFF);
    } else {
      s[0] = static_cast<char>(c & 0xFF);
    }
  }
};

// Tests the high byte alone, so it also accepts codes that stepping skips; callers compare with
// T_NAV_EDIT_FIXED_NONE separately.
bool is_fixed_code(U16 u) { return (u >> 8) == 0xFD; }

void draw_arrows(BITMAP* b, S32 left, S32 right, S32 y) {
  vIcon(b, &QV_Druve_Selection_Arrow_Left, left, y);
  vIcon(b, &QV_Druve_Selection_Arrow_Right, right, y);
}

struct Frame {
  S32 x, W, yTop;  // yTop: y' + H'
  // Left edge of the value part, from the row's percentage: x 10, width 300 and 40 percent give
  // 130.
  S32 xv;
};

void draw_value(BITMAP* b, const POPUP_EDIT_WINDOW& w, const EDIT_FIELD& f, const Frame& fr, S32 k, S32 rowBottom) {
  const bool focused = f.highlight >= 0;
  const S32 x = fr.x;
  const S32 W = fr.W;
  // The first byte as an unsigned index for the list, icon, colour and style rows; a row without a
  // value counts as 0.
  const U8 v = f.value_string != nullptr ? static_cast<U8>(f.value_string[0]) : 0;
  const bool searchByName = english_is(w.parent.strTitle, "Search By Name");
  switch (f.type) {
    case EDIT_TYPE_SAVE:
      if (focused) vIcon(b, &QV_Druve_Action_Arrow, x + W - 34, rowBottom + 1);
      return;
    case EDIT_TYPE_MIXED_CHAR:
      // A leading fixed code stands for a whole word, which is drawn from the code; the units
      // after it are ordinary text. A mixed row without such a code falls through and is drawn as
      // plain text.
      if (f.value_string != nullptr && is_fixed_code(u16CharAt(f, 0))) {
        const U16 code = u16CharAt(f, 0);
        POINT at{fr.xv + 6, fr.yTop - 34 - 48 * (k + 1)};
        if (code != T_NAV_EDIT_FIXED_NONE) {
          T_NAV_EDIT_vPutChineseWypt(b, colour(35), &at, regular17(), code);
        }
        // Both bytes are tested because a wide unit below 0x100 begins with a zero byte.
        if (f.value_string[2] != 0 || f.value_string[3] != 0) vText(b, at.x, at.y, regular17(), f.value_string + 2, 35);
        return;
      }
      [[fallthrough]];
    case EDIT_TYPE_CHAR:
    case EDIT_TYPE_CHAR_U: {
      if (focused) vIcon(b, &QV_Druve_Action_Arrow, x + W - 34, rowBottom + 1);
      // These rows show their label but not their value, which is seen only in the editor.
      const bool hidden = english_in(f.name, kDistanceLabels) || english_is(f.name, "mm/dd/yy") ||
                          (searchByName && english_is(f.name, "Name"));
      if (hidden || f.value_string == nullptr) return;
      std::array<char, 256> buf{};
      const char* s = f.type == EDIT_TYPE_CHAR ? shown_text(f.value_string, buf.data(), buf.size()) : f.value_string;
      vText(b, x + 10, rowBottom + 32, regular17(), s, 35);
      return;
    }
    case EDIT_TYPE_STRING_LIST: {
      if (f.pDisplayList == nullptr || v >= f.nDisplayList) return;
      const char* s = pcPhrase(static_cast<const ARRAY_OF_STRING_PTRS*>(f.pDisplayList[v]));
      const S32 sw = tw(bold17(), s);
      // A focused value is centred between arrows, others end 10 pixels from the right edge. With
      // x 0, width 300 and a text 60 wide, tx is 120 focused and 230 otherwise. The left arrow
      // starts 32 before the text: its 29 pixels and a gap of 3.
      const S32 tx = focused ? x + (W - sw) / 2 : x + W - 10 - sw;
      vText(b, tx, rowBottom + 8, bold17(), s, 35);
      if (focused) draw_arrows(b, tx - 32, tx + sw + 3, rowBottom + 2);
      return;
    }
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_ICON:
    case EDIT_TYPE_ICON_VAR: {
      const ICON* i = nullptr;
      // The value is the icon number itself for EDIT_TYPE_ICON, but an index into pDisplayList for
      // the other two. That list holds icon pointers for EDIT_TYPE_ICON_VAR and 16-bit icon
      // numbers for EDIT_TYPE_ICON_ARRAY.
      if (f.type == EDIT_TYPE_ICON) {
        i = v < NAV_ICON_COUNT ? g_NAV_Icons_Large[v] : nullptr;
      } else if (f.pDisplayList != nullptr && v < f.nDisplayList) {
        if (f.type == EDIT_TYPE_ICON_VAR) {
          i = static_cast<const ICON*>(f.pDisplayList[v]);
        } else {
          const U16 n = reinterpret_cast<const U16*>(f.pDisplayList)[v];
          i = n < NAV_ICON_COUNT ? g_NAV_Icons_Large[n] : nullptr;
        }
      }
      if (i == nullptr) return;
      const bool array = f.type == EDIT_TYPE_ICON_ARRAY;
      const S32 bottom = rowBottom - (array ? 5 : 7);
      const S32 ix = focused ? x + (W - iw(i)) / 2 : x + W - 10 - iw(i);
      vIcon(b, i, ix, bottom);
      if (focused) {
        // The box is at least 66 wide, so the arrows hardly move while icons of different widths
        // are stepped. With x 0 and width 300, a 40 wide icon sits at 130, the box starts at 117
        // and the arrows are at 88 and 183.
        const S32 box = std::max(iw(i), 66);
        const S32 boxLeft = ix + iw(i) / 2 - box / 2;
        draw_arrows(b, boxLeft - kArrow, boxLeft + box, rowBottom + (array ? 4 : 2));
      }
      return;
    }
    case EDIT_TYPE_COLOR: {
      // A value beyond the table shows the first swatch instead of reading past the end.
      const ICON* swatch = kColourSwatches[v < kColourSwatches.size() ? v : 0];
      const ICON* tray = &QV_Druve_Track_Color_Tray;
      const S32 K = rowBottom - 3 + ih(swatch) / 4;
      const S32 trayLeft = focused ? x + (W - iw(tray)) / 2 : x + W - 11 - iw(tray);
      vIcon(b, tray, trayLeft, K + 1);
      vIcon(b, swatch, trayLeft + (iw(tray) - iw(swatch)) / 2, K + 1 + 8);
      if (focused) draw_arrows(b, trayLeft - 3 - kArrow, trayLeft + iw(tray) + 3, K + 2);
      return;
    }
    case EDIT_TYPE_TRACKSTYLE: {
      // The mask keeps any byte within the four entries: 5 shows entry 1.
      const ICON* i = kTrackStyles[v & 3];
      const S32 bottom = rowBottom - 7 + ih(i) / 4 - (focused ? 1 : 0);
      const S32 ix = focused ? x + (W - iw(i)) / 2 : x + W - 11 - iw(i);
      vIcon(b, i, ix, bottom);
      if (focused) draw_arrows(b, ix - 3 - kArrow, ix + iw(i) + 3, bottom + 3);
      return;
    }
    case EDIT_TYPE_YESNO:
    case EDIT_TYPE_STATIC: {
      const char* yes = pcPhrase(&Choice_Yes);
      const char* no = pcPhrase(&Choice_No);
      // Both words are measured, so the box keeps its width when the answer changes; the 12 extra
      // pixels leave 6 on each side of the wider word.
      const S32 bw = std::max(tw(regular17(), yes), tw(regular17(), no)) + 12;
      const S32 by = fr.yTop - 39 - 48 * (k + 1);
      const bool editing = f.type == EDIT_TYPE_YESNO && f.highlight >= 1;
      const bool disabled = f.bDisabled != FALSE;
      vBox(b, editing ? 130 : (disabled ? 33 : 130), fr.xv, by, bw, 39, false);
      vBox(b, editing ? 35 : 129, fr.xv + 1, by + 1, bw - 2, 37, true);
      const char* s = v != 0 ? yes : no;
      // Within this case the name hides the colour() function. Entry 33 marks a row the user
      // cannot change.
      const U32 colour = (f.type == EDIT_TYPE_STATIC || disabled) ? 33 : 32;
      vText(b, fr.xv + (bw - tw(regular17(), s)) / 2, by + 5, regular17(), s, colour);
      return;
    }
    default:
      return;
  }
}

// Several dialogs share the label Name, so there the window's title decides as well. A dialog with
// a new title needs an entry here, or its editor is headed Edit_Unknown.
const ARRAY_OF_STRING_PTRS* editor_title(const POPUP_EDIT_WINDOW& w, const EDIT_FIELD& f) {
  if (english_is(f.name, "Latitude")) return &Edit_Latitude;
  if (english_is(f.name, "Longitude")) return &Edit_Longitude;
  if (english_in(f.name, kDistanceLabels)) return &Edit_Distance;
  if (english_is(f.name, "mm/dd/yy")) return &Edit_Date;
  if (english_is(f.name, "Name")) {
    const ARRAY_OF_STRING_PTRS* t = w.parent.strTitle;
    if (english_in(t, {"Edit Track", "Save as Track"})) return &Edit_Track_Name;
    if (english_in(t, {"Edit Group", "Create New Group"})) return &Edit_Group_Name;
    if (english_is(t, "Edit iWaker")) return &Edit_iWaker_Name;
    if (english_in(t, {"Edit Route", "New Route", "Save as Route"})) return &Edit_Route_Name;
    if (english_in(t, {"Edit Waypoint", "Create New Waypoint", "Save as Waypoint"})) return &Edit_Waypoint_Name;
    if (english_is(t, "Search By Name")) return &Edit_Name_Only;
  }
  return &Edit_Unknown;
}

void draw_editor(BITMAP* b, const POPUP_EDIT_WINDOW& w, const EDIT_FIELD& f) {
  const S32 c = iw(&QV_Druve_Text_Editor_Highlight);
  const S32 len = f.string_len;
  const bool wideText = bWideLanguage();
  const U16 first = f.value_string != nullptr ? u16CharAt(f, 0) : 0;
  const bool fixed = f.type == EDIT_TYPE_MIXED_CHAR && wideText && is_fixed_code(first);
  S32 wordW = 0;
  // Without a word the width is set to c - 16, which makes shift come out as 0 below, so the
  // remaining cells stay on their normal grid.
  if (fixed)
    wordW = first == T_NAV_EDIT_FIXED_NONE ? c - 16
                                           : static_cast<S32>(T_NAV_EDIT_u32GetWidthChineseWypt(regular17(), first));
  // Plain text needs its cells plus one for the margins: c 24 and 10 positions give 264. With a
  // fixed word 60 wide it is 240 + 60 + 16 = 316.
  S32 D = fixed ? c * len + wordW + 16 + (first == T_NAV_EDIT_FIXED_NONE ? c : 0) : c * (len + 1);
  const char* title = pcPhrase(editor_title(w, f));
  const char* press = pcPhrase(&Press);
  const char* toSave = pcPhrase(&To_Save);
  // Widened where needed so that the title and the hint line fit even for a very short text.
  D = std::max({D, tw(bold19(), title) + 16, tw(bold17(), press) + tw(bold17(), toSave) + 115});
  U_DIALOG_vDrawDialogWithConfirm(b, title, nullptr, bold19(), nullptr, nullptr, JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, FALSE, FALSE, TRUE, static_cast<U32>(D));
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the dialog in the part of the bitmap right of the origin: 800 wide, origin 100 and D
  // 300 give 300.
  const S32 left = X0 + (b->pixels_wide - X0 - D) / 2;
  const S32 bottom = (b->pixels_high - kEditorHeight) / 2;
  S32 shift = 0;
  for (S32 i = 0; i < len; ++i) {
    const S32 cellX = left + 16 + c * i + shift;
    const bool cursor = i == f.highlight - 1;
    const U16 ch = f.value_string != nullptr ? u16CharAt(f, static_cast<U32>(i)) : 0;
    if (cursor) vIcon(b, &QV_Druve_Text_Editor_Highlight, cellX, bottom + 47);
    const U32 entry = cursor ? 32 : 35;
    if (i == 0 && fixed) {
      if (first != T_NAV_EDIT_FIXED_NONE) {
        POINT at{cellX + 8, bottom + 47 + 33};
        T_NAV_EDIT_vPutChineseWypt(b, colour(entry), &at, regular17(), first);
      }
      // Moves the later cells right by what the word takes beyond one cell. With a word of 60 and
      // c 24 the shift is 52, so cell 1 starts at left + 92, 16 pixels after the word.
      shift = wordW + 16 - c;
      continue;
    }
    // An empty position has no character to draw, but the cursor's highlight is already painted by
    // then.
    if (ch == 0) continue;
    const OneChar one(ch, wideText);
    const S32 chW = tw(regular17(), one.s.data());
    vText(b, cellX + (c - chW) / 2, bottom + 47 + 33, regular17(), one.s.data(), entry);
  }
  const ICON* key = &QV_Druve_Text_Editor_CheckKey;
  const S32 wP = tw(bold17(), press);
  // Centres the hint: the 64 pixels are four gaps of 16, at both ends and on both sides of the key
  // icon.
  const S32 s = (D - iw(key) - wP - tw(bold17(), toSave) - 64) / 2;
  vText(b, left + 16 + s, bottom + 16, bold17(), press, 35);
  vIcon(b, key, left + wP + s + 32, bottom + 8);
  vText(b, left + iw(key) + wP + s + 48, bottom + 16, bold17(), toSave, 35);
  // Set on each frame that shows the editor. Until the first such frame, Up and Down still move
  // the focus although the cursor is already on a character.
  s_bEditMenuChange = TRUE;
}

}  // namespace
}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWin, BITMAP* pBitmap) {
  if (pWin == nullptr || pBitmap == nullptr) return;
  const auto& w = *reinterpret_cast<POPUP_EDIT_WINDOW*>(pWin);
  const S32 x = pWin->ptAnchor.x;
  const S32 y = pWin->ptAnchor.y;
  const S32 W = pWin->nWidth;
  const S32 H = pWin->nHeight;

  // Title bar.
  vBox(pBitmap, 32, x, y + H - kTitle, W, 40, false);
  vBox(pBitmap, 239, x + 1, y + H - 38, W - 2, 38, true);
  bevel(pBitmap, x, W, y + H - 39, y + H - 1);
  if (pWin->strTitle != nullptr) vText(pBitmap, x + 10, y + H - 27, bold17(), pcPhrase(pWin->strTitle), 35);

  // "Edit Track" without its colour row is drawn one row shorter.
  bool shortened = false;
  if (english_is(pWin->strTitle, "Edit Track") && w.pEditFields != nullptr) {
    for (const EDIT_FIELD* f = w.pEditFields; f->name != nullptr; ++f) {
      if (english_is(f->name, "Color") && f->bInactive != FALSE) shortened = true;
    }
  }
  // The lower edge rises by one row while the top stays: y 10 and H 400 become 64 and 346, and
  // both pairs add up to 410.
  const S32 y1 = shortened ? y + kRow : y;
  const S32 H1 = shortened ? H - kRow : H;

  // Footer block.
  S32 F = 0;
  // The footer list ends at a null pointer. Its first entry is the lowest line, as line i is drawn
  // 39 * i pixels higher.
  if (pWin->ppStrFooter != nullptr && pWin->ppStrFooter[0] != nullptr) {
    S32 n = 0;
    while (pWin->ppStrFooter[n] != nullptr) ++n;
    F = kFooterLine * n;
    vBox(pBitmap, 32, x, y1, W, F + 1, false);
    vBox(pBitmap, 239, x + 1, y1 + 1, W - 2, F - 1, true);
    for (S32 i = 0; i < n; ++i)
      vText(pBitmap, x + 10, y1 + 12 + kFooterLine * i, regular17(), pWin->ppStrFooter[i], 35);
    bevel(pBitmap, x, W, y1, y1 + F);
  }

  // Body.
  vBox(pBitmap, 32, x, y1 + F, W, H1 - F - 38, false);
  vBox(pBitmap, 238, x + 1, y1 + F + 1, W - 2, H1 - F - 40, true);
  // Whole rows between title and footer: H 400 with one footer line gives (400 - 39 - 39) / 54 =
  // 5, or 4 when shortened.
  const S32 fit = (H - kTitle - F) / kRow - (shortened ? 1 : 0);
  if (w.pEditFields == nullptr) return;

  const bool searchByName = english_is(pWin->strTitle, "Search By Name");
  S32 k = 0;
  const EDIT_FIELD* editing = nullptr;
  for (const EDIT_FIELD* f = w.pEditFields; f->name != nullptr; ++f) {
    // An inactive row does not advance k, so the rows below it close up; k is the place on screen,
    // not the index in the table.
    if (f->bInactive != FALSE) continue;
    if (k >= fit) break;
    // 93 is the title's 39 plus one row of 54, so row 0 lies directly under the title.
    const S32 rowBottom = y1 + H1 - 93 - kRow * k;
    // A percentage of 0 stands for the default of 40.
    const S32 p = f->left_part_percent != 0 ? f->left_part_percent : 40;
    const Frame fr{x, W, y1 + H1, x + W * p / 100};
    // These rows use their full width for the value. In Search By Name it is the other way round:
    // the label is drawn and draw_value leaves out the name.
    const bool unlabelled = english_in(f->name, {"Name", "Latitude", "Longitude"}) && !searchByName;
    if (!unlabelled) vText(pBitmap, x + 11, rowBottom + 32, regular17(), pcPhrase(f->name), 35);
    // The last row that fits gets its line in the body's own colour, so no separator shows at the
    // bottom.
    if (k == fit - 1) {
      vHLine(pBitmap, 238, x + 1, x + W - 2, rowBottom);
    } else {
      vHLine(pBitmap, 236, x + 11, x + W - 12, rowBottom);
    }
    if (f->highlight >= 0) {
      // Three nested outlines make a focus border three pixels thick.
      vBox(pBitmap, 241, x + 1, rowBottom, W - 2, kRow, false);
      vBox(pBitmap, 241, x + 2, rowBottom + 1, W - 4, kRow - 2, false);
      vBox(pBitmap, 241, x + 3, rowBottom + 2, W - 6, kRow - 4, false);
    }
    draw_value(pBitmap, w, *f, fr, k, rowBottom);
    // A yes/no row can hold the cursor too, but shows that in its own box; bEditorRow keeps the
    // character editor to text rows.
    if (f->highlight > 0 && bEditorRow(*f)) editing = f;
    ++k;
  }
  if (editing != nullptr) draw_editor(pBitmap, w, *editing);
}

// Drawing of the control part of a menu row (see ui/u_menu_draw.h).
#include "ui/u_menu_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/u_menu.h"

using namespace menu_draw;

// ---- Shared helpers (t_menu_draw.h) ----

const FONT_DEF* menu_draw::font(U32 size, bool bold) {
  // While wide() holds, the weight is ignored, because each size has a single face there. Both
  // switches fall back to size 17 for a size they don't list, so font(20, true) gives the bold 17
  // face instead of null.
  if (wide()) {
    switch (size) {
      case 9:
        return arialuni_size9_font_def_ptr;
      case 12:
        return arialuni_size12_font_def_ptr;
      case 14:
        return arialuni_size14_font_def_ptr;
      case 16:
        return arialuni_size16_font_def_ptr;
      case 21:
        return arialuni_size21_font_def_ptr;
      case 26:
        return arialuni_size26_font_def_ptr;
      case 38:
        return arialuni_size38_font_def_ptr;
      case 44:
        return arialuni_size44_font_def_ptr;
      default:
        return arialuni_size17_font_def_ptr;
    }
  }
  switch (size) {
    // Size 9 has one face here, so a request for regular 9 gets bold as well.
    case 9:
      return myriad_pro_bold_size9_font_def_ptr;
    case 12:
      return bold ? myriad_pro_bold_size12_font_def_ptr : myriad_pro_size12_font_def_ptr;
    case 14:
      return bold ? myriad_pro_bold_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
    case 16:
      return bold ? myriad_pro_bold_size16_font_def_ptr : myriad_pro_size16_font_def_ptr;
    case 21:
      return bold ? myriad_pro_bold_size21_font_def_ptr : myriad_pro_size21_font_def_ptr;
    case 26:
      return bold ? myriad_pro_bold_size26_font_def_ptr : myriad_pro_size26_font_def_ptr;
    case 38:
      return bold ? myriad_pro_bold_size38_font_def_ptr : myriad_pro_size38_font_def_ptr;
    case 44:
      return bold ? myriad_pro_bold_size44_font_def_ptr : myriad_pro_size44_font_def_ptr;
    default:
      return bold ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  }
}

// The result points either into the title table or at buffer. The caller must therefore keep
// buffer alive while using the text, and a second call with the same buffer may overwrite the
// first result. Callers that hold two titles at once pass two buffers.
const char* menu_draw::title(MENU_TITLE pTitle, char* buffer) {
  if (pTitle == nullptr) {
    // Two zero bytes end the string whether it is read as single bytes or as two-byte characters.
    buffer[0] = buffer[1] = 0;
    return buffer;
  }
  U32 language = nCurrentLanguage();
  // An index past the table would read outside the title, so an out-of-range language is treated
  // as language 0.
  if (language >= LANGUAGE_COUNT) language = 0;
  const char* own = (*pTitle)[language];
  if (own != nullptr) return own;
  // No text in the current language: the entry of language 0 is used, converted through widened().
  // If that one is null too, the result is an empty string.
  return widened((*pTitle)[0], buffer);
}

const char* menu_draw::widened(const char* narrow, char* buffer) {
  // The copy is cut to half of TITLE_BUFFER because the next call grows the text within the same
  // buffer. Longer text is truncated, and a null input becomes an empty string. The input must not
  // lie in buffer itself, since snprintf does not allow overlapping source and target.
  std::snprintf(buffer, TITLE_BUFFER / 2, "%s", narrow != nullptr ? narrow : "");
  T_MENU_vWidenInPlace(buffer, TITLE_BUFFER);
  return buffer;
}

namespace {

const FONT_DEF* regular(U32 size) { return font(size, false); }
const FONT_DEF* bold(U32 size) { return font(size, true); }

// The limits text of a control end: its own text when set, else the limit.
const char* end_text(MENU_TITLE own, const char* limit, char* buffer) {
  // The limit string is returned as it stands, without passing through widened(), and buffer then
  // stays untouched.
  return own != nullptr ? title(own, buffer) : limit;
}

// The float branch drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
S32 as_int(DB_DATA_TYPE v, DATA_FORMAT f) { return f == DF_FLOAT ? static_cast<S32>(v.fVal) : v.s32Val; }

bool same_value(DB_DATA_TYPE a, DB_DATA_TYPE b, DATA_FORMAT f) {
  // Floats are compared exactly, with no tolerance. Both integer formats compare the raw 32 bits,
  // which is enough for equality whatever the sign.
  return f == DF_FLOAT ? a.fVal == b.fVal : a.u32Val == b.u32Val;
}

// Fill length of a slider tray of width S for value v within [min, max].
S32 fill_length(DB_DATA_TYPE v, DB_DATA_TYPE min, DB_DATA_TYPE max, DATA_FORMAT f, S32 S) {
  // The usable length is S - 6 pixels. The value is first mapped to a scale of 126 steps and then
  // to pixels; an empty range returns 0 early, which also avoids dividing by zero.
  S32 length = 0;
  if (f == DF_FLOAT) {
    if (v.fVal < min.fVal || min.fVal == max.fVal) return 0;
    // Steps stay fractional for floats; only the final pixel count is truncated. The integer
    // branches below truncate twice.
    const double steps = (static_cast<double>(v.fVal) - min.fVal) * 126.0 / (static_cast<double>(max.fVal) - min.fVal);
    length = static_cast<S32>(std::trunc(steps * (1.0 / 126.0) * (S - 6)));
  } else if (f == DF_UNSIGNED32) {
    if (v.u32Val < min.u32Val || min.u32Val == max.u32Val) return 0;
    // The product is formed in 64 bits so that a large range cannot overflow it. With min 0, max
    // 100, v 33 and S 106, steps is 4158 / 100 = 41 and the length is 100 * 41 / 126 = 32 pixels.
    const U64 steps = static_cast<U64>(v.u32Val - min.u32Val) * 126u / (max.u32Val - min.u32Val);
    length = static_cast<S32>(static_cast<U64>(S - 6) * steps / 126u);
  } else {
    // Any format other than float and unsigned is handled as signed.
    if (v.s32Val < min.s32Val || min.s32Val == max.s32Val) return 0;
    const S64 steps = static_cast<S64>(v.s32Val - min.s32Val) * 126 / (static_cast<S64>(max.s32Val) - min.s32Val);
    length = static_cast<S32>(static_cast<S64>(S - 6) * steps / 126);
  }
  // A value past the maximum fills the tray, never more.
  return std::clamp(length, 0, std::max(S - 6, 0));
}

void draw_slider(BITMAP* b, POINT a, DB_DATA_TYPE v, DB_DATA_TYPE min, DB_DATA_TYPE max, MENU_TITLE left,
                 MENU_TITLE right, const char* minString, const char* maxString, DATA_FORMAT f, S32 S) {
  // Two buffers are needed because both texts are resolved before the first one is drawn.
  char lb[TITLE_BUFFER];
  char rb[TITLE_BUFFER];
  const char* lt = end_text(left, minString, lb);
  const char* rt = end_text(right, maxString, rb);
  // The left text is right-aligned: its width is subtracted so that it ends 5 pixels before the
  // anchor, whatever the language.
  text(b, 35, a.x - 5 - text_width(regular(17), lt), a.y + 8, regular(17), lt);
  text(b, 35, a.x + S + 5, a.y + 8, regular(17), rt);
  // The tray is one fixed icon that does not stretch with S. S only scales the fill and places the
  // right text, so it has to suit the icon.
  icon(b, &QV_Druve_Slider_Tray, a.x - 3, a.y + 3);
  const S32 length = fill_length(v, min, max, f, S);
  // The bar is built by drawing the fill icon once per pixel of length, each copy one pixel
  // further right. A length of 0 leaves the tray empty.
  for (S32 i = 0; i < length; ++i) icon(b, &QV_Druve_Slider_Fill, a.x + i, a.y + 11);
}

// Rounded sub-menu row with its text.
void sub_menu_row(BITMAP* b, S32 x, S32 y, S32 w, S32 h, bool selected, const char* s) {
  const POINT at{x, y};
  // The box functions take unsigned sizes, so a negative width or height would turn into a huge
  // one. The text is drawn even when the box is skipped.
  if (w > 0 && h > 0) {
    G_BOX_vDrawRoundedFilled(b, col(selected ? 64 : 65), &at, static_cast<U32>(w), static_cast<U32>(h), 4);
    G_BOX_vDrawRounded(b, col(67), &at, static_cast<U32>(w), static_cast<U32>(h), 4);
  }
  text(b, 68, x + 4, y + 4, bold(17), s);
}

void draw_sub_menu(BITMAP* b, POINT a, U32 value, const M_SUB_MENU_PARAMETERS* p, U32 menuWidth, U32 rowHeight,
                   bool arrow) {
  // With no usable list, or just one choice, there is nothing to pick from, so the row gets the
  // plain action arrow.
  if (p == nullptr || !p->bIsActive || p->numberChoices == 1) {
    U_MENU_vDrawControlAction(b, a, value, menuWidth, rowHeight);
    return;
  }
  const S32 n = static_cast<S32>(p->numberChoices);
  const S32 H = static_cast<S32>(rowHeight);
  char buffer[TITLE_BUFFER];
  S32 widest = 0;
  // The widest title sets one common width for all rows. Each title is measured before the next
  // call reuses buffer. A null choice table leaves the width at the 22 pixels of padding, and the
  // rows are then drawn with empty text.
  for (S32 i = 0; i < n && p->pSubMenuChoices != nullptr; ++i) {
    widest = std::max(widest, text_width(bold(17), title(p->pSubMenuChoices[i], buffer)));
  }
  const S32 w = widest + 22;
  // The list opens at the right edge of the menu, overlapping it by one pixel, and is pushed left
  // if it would reach the right edge of the bitmap.
  S32 x0 = a.x + static_cast<S32>(menuWidth) - 1;
  if (x0 + w >= b->pixels_wide) x0 = b->pixels_wide - w;
  // y grows upward, and y0 is the top row, placed so that the list is roughly centred on the
  // anchor. With a.y 100, H 30 and n 4, y0 is 160 and the rows sit at 160, 131, 102 and 73.
  S32 y0 = a.y + H * n / 2;
  // Kept on the screen; the bounds stop the loops when the list is taller
  // than the screen.
  for (S32 k = 0; y0 + H >= b->pixels_high && k < n + b->pixels_high; ++k) y0 -= H;
  // This runs after the downward shift, so for a list too tall to fit, keeping the last row above
  // the bottom edge wins over keeping the first row below the top.
  for (S32 k = 0; H > 0 && y0 - H * (n - 1) <= 0 && k < n + b->pixels_high; ++k) y0 += H;
  for (S32 i = 0; i < n; ++i) {
    // Rows step by H - 1 rather than H so that neighbouring boxes share a border line instead of
    // showing a double one.
    const S32 row = y0 - (H - 1) * i;
    const bool selected = static_cast<U32>(i) == value;
    sub_menu_row(b, x0, row, w, H, selected, p->pSubMenuChoices != nullptr ? title(p->pSubMenuChoices[i], buffer) : "");
    if (!selected) continue;
    if (arrow) {
      icon(b, &QV_Druve_Action_Arrow, x0 + static_cast<S32>(menuWidth) - 30 - 2, row);
    } else {
      const S32 x = x0 + w - H / 2;
      const S32 y = row + (H - 23) / 2 + 1;
      // Twelve vertical lines, each shorter by one pixel at both ends, form a solid triangle
      // pointing right.
      for (S32 j = 0; j < 12; ++j) line(b, 67, x + j, y + j, x + j, y + 21 - j);
    }
  }
}

// "%.1f" of a value, widened.
const char* one_decimal(float v, const char* format, char* buffer) {
  // The format must take exactly one double. Output beyond 31 characters is cut by snprintf.
  char narrow[32];
  std::snprintf(narrow, sizeof narrow, format, static_cast<double>(v));
  return widened(narrow, buffer);
}

void centred_text(BITMAP* b, U32 entry, S32 cx, S32 y, const FONT_DEF* f, const char* s) {
  text(b, entry, cx - text_width(f, s) / 2, y, f, s);
}

void centred_icon(BITMAP* b, const ICON* i, S32 cx, S32 y) { icon(b, i, cx - iw(i) / 2, y); }

const ICON* pick(const COMBO_BOX_ACTION& action, bool active) {
  // The active icon needs three things: the matching key, an action marked continuous, and an
  // active icon that is set. Otherwise the normal icon is used, so a missing active icon does not
  // blank the control.
  return active && action.bContinuousAction && action.pActiveIcon != nullptr ? action.pActiveIcon : action.pIcon;
}

}  // namespace

void U_MENU_vDrawControlAction(BITMAP* pBitmap, POINT anchor, U32, U32 u32menuWidth, U32) {
  icon(pBitmap, &QV_Druve_Action_Arrow, anchor.x + static_cast<S32>(u32menuWidth) - 30 - 2, anchor.y);
}

void U_MENU_vDrawControlTabMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, const M_TAB_MENU_PARAMETERS*,
                                U32 u32menuWidth, U32 u32tabMenuHeight) {
  // Tab menus show the same arrow as plain actions; their parameters do not affect the drawing.
  U_MENU_vDrawControlAction(pBitmap, anchor, u32value, u32menuWidth, u32tabMenuHeight);
}

void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32) {
  // Any nonzero value counts as on. The check box below forwards here and so shows the same radio
  // icons.
  icon(pBitmap, u32value != 0 ? &Druve_9_10_Radio_On : &Druve_9_10_Radio_Off,
       anchor.x + static_cast<S32>(u32menuWidth) - 54 - 5, anchor.y);
}

void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight) {
  U_MENU_vDrawControlCheckList(pBitmap, anchor, u32value, u32menuWidth, u32subMenuHeight);
}

void U_MENU_vDrawControlActionList(BITMAP* b, POINT a, U32 u32value, const M_ACTION_LIST_PARAMETERS* p,
                                   U32 u32menuWidth, U32 u32actionListHeight) {
  if (p == nullptr || !p->bIsActive || p->numberChoices == 1 || p->pActionListChoices == nullptr) {
    U_MENU_vDrawControlAction(b, a, u32value, u32menuWidth, u32actionListHeight);
    return;
  }
  const S32 total = static_cast<S32>(p->numberChoices);
  const S32 n = std::min(total, 11);
  // More than 11 choices: the 11 rows end at the selected one when it lies
  // past the eleventh.
  const S32 first =
      static_cast<S32>(u32value) >= n && static_cast<S32>(u32value) < total ? static_cast<S32>(u32value) - n + 1 : 0;
  char buffer[TITLE_BUFFER];
  S32 widest = 0;
  // All choices are measured, not just the visible rows, so the list keeps its width while the
  // selection moves through it.
  for (S32 i = 0; i < total; ++i) {
    if (p->pActionListChoices[i] == nullptr) continue;
    widest = std::max(widest, text_width(regular(17), title(p->pActionListChoices[i], buffer)));
  }
  const S32 R = a.x + static_cast<S32>(u32menuWidth);
  const S32 W = 30 + 12 + widest;
  // The inner width never falls below 208. The two cases meet without a jump: a widest text of 136
  // gives W 178 and an inner width of 208, and 150 gives 192 and 222.
  const S32 inner = W > 177 ? W + 30 : 208;
  const S32 frame = inner + 2;
  // s lifts the list when it would drop below the bitmap's lower edge. With n 11 and a.y 100, s is
  // 429 - 100 - 52 = 277, which puts bottom at 1. With n 3 and a.y 200 there is room and s stays
  // 0.
  const S32 s = a.y + 54 >= 39 * n + 2 ? 0 : 39 * n - a.y - 52;
  // h moves the list left once it would reach x 800. Then left + inner is 797 and the frame's last
  // column is 799. The limit is a fixed 800, not the width of the bitmap.
  const S32 h = R + inner < 800 ? 0 : R + inner - 797;
  const S32 left = R - h;
  const S32 bottom = a.y + s - 39 * n + 53;
  outline(b, 32, left + 1, bottom, frame, 39 * n + 2);
  fill(b, 237, left + 2, bottom + 1, inner, 39 * n);
  line(b, 236, left + 2, bottom + 39 * n, left + 1 + inner, bottom + 39 * n);
  for (S32 r = 0; r < n; ++r) {
    const S32 i = first + r;
    // row is the lower edge of a 39 pixel row. Row 0 is the top one, and the last row lands at
    // bottom + 1, just inside the frame.
    const S32 row = a.y + s + 15 - 39 * r;
    const bool selected = static_cast<U32>(i) == u32value;
    if (selected) {
      // Three nested outlines make a border three pixels thick. Each step moves in by one pixel,
      // so width and height shrink by two, leaving 33 of the 39 pixels for the fill.
      outline(b, 241, left + 2, row, inner, 39);
      outline(b, 241, left + 3, row + 1, inner - 2, 37);
      outline(b, 241, left + 4, row + 2, inner - 4, 35);
      fill(b, 237, left + 5, row + 3, inner - 6, 33);
    } else if (r == n - 1) {
      // The last row gets a full-width line along the frame; the other unselected rows get a
      // separator inset by 10 pixels.
      line(b, 239, left + 2, row, left + inner + 1, row);
    } else {
      line(b, 236, left + 10, row, left + inner - 10, row);
    }
    // A null choice comes back from title() as empty text, so the row keeps its place in the list.
    text(b, 35, left + 10, row + 12, regular(17), title(p->pActionListChoices[i], buffer));
    if (selected) icon(b, &QV_Druve_Action_Arrow, left + inner - 31, row + 3);
  }
}

void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, const M_SUB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32subMenuHeight) {
  draw_sub_menu(pBitmap, anchor, u32value, parameters, u32menuWidth, u32subMenuHeight, true);
}

void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                           const M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight) {
  draw_sub_menu(pBitmap, anchor, u32value, parameters, u32menuWidth, u32subMenuHeight, false);
}

void U_MENU_vDrawControlNumericEntry(BITMAP* b, POINT a, DB_DATA_TYPE v, const M_NUMERIC_ENTRY_PARAMETERS* p,
                                     DATA_FORMAT f, U32 u32numboxWidth, U32 u32numboxHeight) {
  if (p == nullptr) return;
  const S32 B = static_cast<S32>(u32numboxWidth);
  const S32 T = static_cast<S32>(u32numboxHeight);
  const FONT_DEF* face = bold(17);
  const S32 D = static_cast<S32>(G_FONTS_u32GetDescenderHeight(face));
  const S32 Fh = static_cast<S32>(G_FONTS_u32GetHeight(face));
  // Each end text has its own buffer, since both are resolved before either is drawn.
  char lb[TITLE_BUFFER];
  char rb[TITLE_BUFFER];
  const char* lt = end_text(p->pCtrlTextLeft, p->minString, lb);
  const char* rt = end_text(p->pCtrlTextRight, p->maxString, rb);
  const S32 ty = a.y + (T - 4) / 2 + D - Fh / 2 + 1;
  // T / 2 leaves room for the arrows, which are about half as wide as they are high, so the end
  // texts lie outside them.
  text(b, 68, a.x - T / 2 - text_width(face, lt) - 8, ty, face, lt);
  text(b, 68, a.x + B + T / 2 + 4, ty, face, rt);

  const bool atMin = same_value(v, p->minValue, f);
  const bool atMax = same_value(v, p->maxValue, f);
  char vb[TITLE_BUFFER];
  const char* value = nullptr;
  // At a limit that has its own text, that text replaces the number in the box. The left text is
  // tested first, so it wins when minimum and maximum are equal. A limit without a text shows its
  // number.
  if (atMin && p->pCtrlTextLeft != nullptr) {
    value = title(p->pCtrlTextLeft, vb);
  } else if (atMax && p->pCtrlTextRight != nullptr) {
    value = title(p->pCtrlTextRight, vb);
  } else if (f == DF_FLOAT) {
    U_MENU_vPrecisionFormat(vb, v.fVal, p->u8precision);
    value = vb;
  } else {
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(as_int(v, f)));
    value = widened(narrow, vb);
  }
  // The arrow toward a limit disappears once the value equals it, showing that it cannot go
  // further that way. If both limits are equal, neither arrow is drawn.
  if (!atMin) U_MENU_vDrawArrowLeft(b, POINT{a.x - 4, a.y}, static_cast<U32>(T), col(67));
  if (!atMax) U_MENU_vDrawArrowRight(b, POINT{a.x + B + 1, a.y}, static_cast<U32>(T), col(67));
  outline(b, 67, a.x, a.y, B, T);
  // The fill must come before the value text, which it would otherwise cover.
  fill(b, 66, a.x + 1, a.y + 1, B - 2, T - 2);
  text(b, 68, a.x + 1 + (B - text_width(face, value) - 4) / 2, a.y + 1 + (T - 4) / 2 + D - Fh / 2, face, value);
}

void U_MENU_vDrawControlSlider(BITMAP* b, POINT a, DB_DATA_TYPE v, const M_SLIDER_PARAMETERS* p, DATA_FORMAT f,
                               U32 u32sliderWidth, U32) {
  if (p == nullptr) return;
  draw_slider(b, a, v, p->minValue, p->maxValue, p->pCtrlTextLeft, p->pCtrlTextRight, p->minString, p->maxString, f,
              static_cast<S32>(u32sliderWidth));
}

void U_MENU_vDrawControlProgressBar(BITMAP* b, POINT a, DB_DATA_TYPE v, const M_PROGRESS_BAR_PARAMETERS* p,
                                    DATA_FORMAT f, U32 u32barWidth, U32) {
  if (p == nullptr) return;
  draw_slider(b, a, v, p->minValue, p->maxValue, p->pCtrlTextLeft, p->pCtrlTextRight, p->minString, p->maxString, f,
              static_cast<S32>(u32barWidth));
}

void U_MENU_vDrawControlSelectionBox(BITMAP* b, POINT a, U8 u8CurSel, const M_SELECTION_BOX_PARAMETERS* p,
                                     U32 u32selectorWidth, U32, COLOR) {
  // The index is checked against the count before either list is read. A selection out of range
  // draws nothing, not even the arrows.
  if (p == nullptr || p->numberSelections == 0 || u8CurSel >= p->numberSelections) return;
  const S32 S = static_cast<S32>(u32selectorWidth);
  S32 choiceX = a.x;
  S32 choiceW = 0;
  // Texts take precedence: icons are used only when there is no text list. Both branches record
  // position and width, because the arrows are placed against the choice and not against the
  // control.
  if (p->pSelectionList != nullptr) {
    char buffer[TITLE_BUFFER];
    const char* s = title(p->pSelectionList[u8CurSel], buffer);
    choiceW = text_width(bold(17), s);
    choiceX = a.x + (S - choiceW) / 2;  // wider than S: shifted left by half the overflow
    text(b, 35, choiceX, a.y + 4, bold(17), s);
  } else if (p->pSelectionIcons != nullptr) {
    const ICON* i = p->pSelectionIcons[u8CurSel];
    choiceW = iw(i);
    choiceX = a.x + (S - choiceW) / 2;
    S32 y = a.y - 2;
    // Icons normally sit 2 pixels below the anchor; two controls, recognised by their identifier,
    // use a different height.
    if (p->FourCharId == FOURCC("CPSM")) y = a.y + 4;
    if (p->FourCharId == FOURCC("OTDR")) y = a.y - 5;
    icon(b, i, choiceX, y);
  } else {
    return;
  }
  // There is no wrap-around: the first choice has no left arrow and the last has no right one.
  // With 3 selections, index 2 shows only the left arrow.
  if (u8CurSel != 0) {
    icon(b, &QV_Druve_Selection_Arrow_Left, choiceX - 3 - iw(&QV_Druve_Selection_Arrow_Left), a.y - 2);
  }
  if (u8CurSel + 1U < p->numberSelections) icon(b, &QV_Druve_Selection_Arrow_Right, choiceX + choiceW + 3, a.y - 2);
}

void U_MENU_vDrawLeftRightAction(BITMAP* b, POINT a, const M_LEFT_RIGHT_ACTION_PARAMETERS* p, U32 u32controlWidth, U32,
                                 BOOLEAN bContinuousPress, U32 u32LastKeyPressed) {
  if (p == nullptr) return;
  const S32 C = static_cast<S32>(u32controlWidth);
  char buffer[TITLE_BUFFER];
  // A side without text is left out completely, including its icon. The two sides can share buffer
  // because the left text is drawn before the right title is fetched.
  if (p->left.pText != nullptr) {
    // The highlight needs both the side's key code and a continuous press; the key code alone
    // keeps the normal icon.
    const bool pressed = u32LastKeyPressed == 7 && bContinuousPress;
    icon(b, pressed ? &arrow_left_highlight_icon : &QV_Druve_Action_Arrow_Left, a.x - 6, a.y - 5);
    text(b, 35, a.x - 6 + 30, a.y + 5, bold(14), title(p->left.pText, buffer));
  }
  if (p->right.pText != nullptr) {
    const bool pressed = u32LastKeyPressed == 3 && bContinuousPress;
    const char* s = title(p->right.pText, buffer);
    // The text is right-aligned to end one pixel before the icon, which starts 42 pixels in from
    // the right edge.
    text(b, 35, a.x + C - 30 - text_width(bold(14), s) - 13, a.y + 5, bold(14), s);
    icon(b, pressed ? &arrow_right_highlight_icon : &QV_Druve_Action_Arrow, a.x + C - 30 - 12, a.y - 5);
  }
}

void U_MENU_vDrawControlComboBox(BITMAP* b, POINT a, DB_DATA_TYPE dbValue, const M_COMBO_BOX_PARAMETERS* p, DATA_FORMAT,
                                 U32 u32BoxWidth, U32 u32BoxHeight, BOOLEAN, U32 u32LastKey, BOOLEAN bDisabled) {
  if (p == nullptr) return;
  const S32 B = static_cast<S32>(u32BoxWidth);
  const S32 cx = a.x + B / 2;
  const S32 cy = a.y + static_cast<S32>(u32BoxHeight) / 2;
  const U32 ink = bDisabled ? 239 : 35;
  // One buffer serves all the titles, which works only because each text is drawn before the next
  // title() call. Keep that order when adding texts.
  char buffer[TITLE_BUFFER];

  text(b, ink, a.x + 12, cy - 32, regular(17), title(p->left.pText, buffer));
  const ICON* li = pick(p->left, u32LastKey == CURSOR_WEST);
  icon(b, li, a.x + 5, cy - ih(li) / 2);
  const char* rt = title(p->right.pText, buffer);
  text(b, ink, a.x + B - 12 - text_width(regular(17), rt), cy - 32, regular(17), rt);
  const ICON* ri = pick(p->right, u32LastKey == CURSOR_EAST);
  icon(b, ri, a.x + B - 5 - iw(ri), cy - ih(ri) / 2);

  const ICON* ti = pick(p->top, u32LastKey == MENU_LAST_KEY_ZOOM_IN);
  // y grows upward, so adding 59 puts the top icon above the centre. Its text is placed between
  // the icon and the centre, and the lower pair mirrors this with negative offsets.
  centred_icon(b, ti, cx, cy - ih(ti) / 2 + 59);
  centred_text(b, ink, cx, cy + 28, regular(17), title(p->top.pText, buffer));
  centred_text(b, ink, cx, cy - 44, regular(17), title(p->lower.pText, buffer));
  const ICON* bi = pick(p->lower, u32LastKey == MENU_LAST_KEY_ZOOM_OUT);
  centred_icon(b, bi, cx, cy - ih(bi) / 2 - 59);

  if (p->pIcon != nullptr || p->bDisplayNumeric) {
    if (p->pIcon != nullptr) {
      // An icon takes precedence over the number. It is raised by 14 pixels to leave space for the
      // title below it.
      centred_icon(b, p->pIcon, cx, cy - ih(p->pIcon) / 2 + 14);
    } else {
      char number[TITLE_BUFFER];
      // The value is read as a float whatever format the caller passes, since the format parameter
      // is unused here.
      one_decimal(dbValue.fVal, "%.1f", number);
      if (p->eUnitType != U_NONE) {
        centred_text(b, ink, cx, cy + 3, bold(38), number);
        centred_text(b, ink, cx, cy - 11, bold(9), T_MENU_pcUnitsText(p->eUnitType, nCurrentLanguage()));
      } else {
        centred_text(b, ink, cx, cy, bold(38), number);
      }
    }
    centred_text(b, ink, cx, cy - 11, regular(26), title(p->pTitle, buffer));
  } else {
    // With neither icon nor number, the title takes the smaller face and a lower position.
    centred_text(b, ink, cx, cy - 32, regular(17), title(p->pTitle, buffer));
  }
  line(b, 236, cx - 45, cy - 62, cx - 45, cy + 62);
  line(b, 236, cx + 45, cy - 62, cx + 45, cy + 62);
}

void U_MENU_vDrawControlComboBox4C(BITMAP* b, POINT a, DB_DATA_TYPE dbValue, const M_COMBO_BOX_PARAMETERS4C* p,
                                   DATA_FORMAT, U32 u32BoxWidth, U32 u32BoxHeight, BOOLEAN, U32 u32LastKey,
                                   BOOLEAN bDisabled) {
  if (p == nullptr) return;
  const M_COMBO_BOX_PARAMETERS& c = p->comboBox;
  const S32 cx = a.x + static_cast<S32>(u32BoxWidth) / 2;
  const S32 cy = a.y + static_cast<S32>(u32BoxHeight) / 2;
  const U32 ink = bDisabled ? 239 : 35;
  char buffer[TITLE_BUFFER];
  // Without a unit the whole centre is skipped, and only the corner icons are drawn.
  if (c.eUnitType != U_NONE) {
    const ICON* ti = pick(c.top, u32LastKey == MENU_LAST_KEY_ZOOM_IN);
    centred_icon(b, ti, cx, cy - ih(ti) / 2 + 71);
    const ICON* bi = pick(c.lower, u32LastKey == MENU_LAST_KEY_ZOOM_OUT);
    centred_icon(b, bi, cx, cy - ih(bi) / 2 - 71);
    if (c.pIcon != nullptr) {
      centred_icon(b, c.pIcon, cx, cy - ih(c.pIcon) / 2 + 14);
    } else {
      // Starting at 0 means that the value is shown whole unless the fetch stores 1 or 2. Feet are
      // shown whole in either case: 12.3 prints as "12" in feet, and as "12.3" in another unit
      // with format 1.
      U32 format = 0;
      H_DATABASE_bFetchU32(FOURCC("SFMT"), &format, nullptr, nullptr);
      const bool whole = c.eUnitType == U_FEET || (format != 1 && format != 2);
      char narrow[32];
      std::snprintf(narrow, sizeof narrow, whole ? "%.0f" : "%.1f", static_cast<double>(dbValue.fVal));
      // The whole part in bold 44, the fraction (".d") in bold 26.
      char* dot = std::strchr(narrow, '.');
      char fraction[8] = "";
      if (dot != nullptr) {
        // The fraction must be copied before the dot is overwritten, because dot points into
        // narrow. "12.3" becomes "12" and ".3"; a whole number leaves the fraction empty, with no
        // second part to show.
        std::snprintf(fraction, sizeof fraction, "%s", dot);
        *dot = 0;
      }
      char wb[TITLE_BUFFER];
      char fb[TITLE_BUFFER];
      const char* wholeText = widened(narrow, wb);
      const char* fractionText = widened(fraction, fb);
      // Both widths are added first so that the pair is centred as one number, with the fraction
      // starting where the large digits end.
      const S32 total = text_width(bold(44), wholeText) + text_width(bold(26), fractionText);
      const S32 x = cx - total / 2;
      text(b, ink, x, cy - 9, bold(44), wholeText);
      text(b, ink, x + text_width(bold(44), wholeText), cy - 9, bold(26), fractionText);
      text(b, ink, a.x + 200, a.y + 98, bold(16), T_MENU_pcUnitsText(c.eUnitType, nCurrentLanguage()));
    }
    centred_text(b, ink, cx, cy - 37, regular(21), title(c.pTitle, buffer));
  }
  auto corner = [&](const COMBO_BOX_4C& k, S32 x, S32 y) {
    // Corner icons follow their own bActive flag, not the last key as pick() does for the top and
    // lower icons.
    icon(b, k.bActive && k.pActiveIcon != nullptr ? k.pActiveIcon : k.pIcon, x, y);
  };
  corner(p->bottomLeft, a.x + 10, a.y + 11);
  corner(p->bottomRight, a.x + 194, a.y + 11);
  corner(p->topRight, a.x + 223, a.y + 178);
}

namespace {
// An odd size lets the arrow end in a single pixel: 8 becomes 7, giving lines of 7, 5, 3 and 1.
// With 8 the last line would have its ends crossed. Size 0 stays 0, and the arrow loops then draw
// nothing.
S32 odd(U32 size) { return static_cast<S32>(size % 2 == 0 && size > 0 ? size - 1 : size); }
}  // namespace

// The anchor is the lower end of the base line. Each further line lies one pixel to the left and
// is shortened at both ends, so the tip ends h / 2 pixels left of the anchor.
void U_MENU_vDrawArrowLeft(BITMAP* b, POINT a, U32 arrowHeight, COLOR color) {
  const S32 h = odd(arrowHeight);
  for (S32 i = 0; i <= h / 2 && h > 0; ++i) {
    POINT from{a.x - i, a.y + i};
    POINT to{a.x - i, a.y + h - 1 - i};
    G_LINE_vDraw(b, color, &from, &to);
  }
}

void U_MENU_vDrawArrowRight(BITMAP* b, POINT a, U32 arrowHeight, COLOR color) {
  const S32 h = odd(arrowHeight);
  for (S32 i = 0; i <= h / 2 && h > 0; ++i) {
    POINT from{a.x + i, a.y + i};
    POINT to{a.x + i, a.y + h - 1 - i};
    G_LINE_vDraw(b, color, &from, &to);
  }
}

// The anchor is the left end of the base, and the lines get shorter as y grows, so the tip points
// up.
void U_MENU_vDrawArrowUp(BITMAP* b, POINT a, U32 arrowWidth, COLOR color) {
  const S32 w = odd(arrowWidth);
  for (S32 i = 0; i <= w / 2 && w > 0; ++i) {
    POINT from{a.x + i, a.y + i};
    POINT to{a.x + w - 1 - i, a.y + i};
    G_LINE_vDraw(b, color, &from, &to);
  }
}

// The base is at the top here: lines run downward from the anchor, so the caller passes the upper
// left corner rather than the lower one.
void U_MENU_vDrawArrowDown(BITMAP* b, POINT a, U32 arrowWidth, COLOR color) {
  const S32 w = odd(arrowWidth);
  for (S32 i = 0; i <= w / 2 && w > 0; ++i) {
    POINT from{a.x + i, a.y - i};
    POINT to{a.x + w - 1 - i, a.y - i};
    G_LINE_vDraw(b, color, &from, &to);
  }
}

void U_PALETTE_vChangePalette(COLOR_PALETTE_ID) {}

// The power-key menu's layer (CONTRAST_LAYER): the row list rebuilt from the
// database, the menu drawn over the current view with the menu controls,
// and, while jig charge runs, the full-screen countdown instead. Runs in the
// view task under the display module's mutex.
#include <algorithm>
#include <cstdio>

#include "assets/images.h"
#include "board/h_backlight.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "text/phrases.h"
#include "ui/t_display.h"
#include "ui/t_display_state.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/u_dialog.h"
#include "ui/u_menu_draw.h"
#include "ui/ui_hooks.h"

using namespace menu_draw;
using t_display::g_display;

namespace t_display {

namespace {

bool fetch_u32(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}

// A missing or invalid item reads as 0, which in build_rows leaves its optional row out.
U32 value_or_zero(FOURCHARID id) {
  U32 v = 0;
  return fetch_u32(id, &v) ? v : 0;
}

}  // namespace

// Gives 4 rows at least and 7 at most, which is just what the array holds, so the list is never
// empty and n cannot run past the end. With only "SICE" set the result is 5 rows, 2 3 4 5 6, and
// the two unused places hold PwrMnu_Last_Item.
U32 build_rows(U32 (&rows)[PwrMnu_Last_Item]) {
  U32 n = 0;
  // The downrigger takes precedence over the trolling-motor remote.
  if (value_or_zero(FOURCC("SOFC")) != 0 &&
      (value_or_zero(FOURCC("IPUF")) == 0 || value_or_zero(FOURCC("SVMS")) != 0)) {
    rows[n++] = PwrMnu_Dromel_Controls;
    rows[n++] = PwrMnu_Auto_Up;
  }
  rows[n++] = PwrMnu_Sonar_Control;
  if (value_or_zero(FOURCC("SICE")) != 0) rows[n++] = PwrMnu_Jig_Charge;
  rows[n++] = PwrMnu_Backlight_Adj;
  rows[n++] = PwrMnu_Contrast_Adj;
  rows[n++] = PwrMnu_Standby;
  for (U32 i = n; i < PwrMnu_Last_Item; ++i) rows[i] = PwrMnu_Last_Item;
  return n;
}

// Brings highlight, top, bottom and active item back into agreement after the list or an index has
// changed; the caller holds the mutex. The order matters, since the top is fitted to the corrected
// highlight and the bottom to the corrected top. With 7 rows, highlight 6 and top 0, the top
// becomes 6 + 1 - 6 = 1 and the bottom 1 + 6 - 1 = 6.
void clamp_to_list() {
  const U32 count = g_display.s_u32MenuItemCount;
  if (count == 0) {
    g_display.s_u32ActiveMenuIndex = 0;
    g_display.s_u32TopMenuIndex = 0;
    g_display.s_u32BottomMenuIndex = 0;
    return;
  }
  // A shorter list (a downrigger left, ice mode ended) must not leave the
  // highlight or the top past its end.
  if (g_display.s_u32ActiveMenuIndex >= count) g_display.s_u32ActiveMenuIndex = count - 1;
  if (g_display.s_u32TopMenuIndex > g_display.s_u32ActiveMenuIndex) {
    g_display.s_u32TopMenuIndex = g_display.s_u32ActiveMenuIndex;
  }
  if (g_display.s_u32ActiveMenuIndex >= g_display.s_u32TopMenuIndex + T_DISPLAY_VISIBLE_ROWS) {
    g_display.s_u32TopMenuIndex = g_display.s_u32ActiveMenuIndex + 1 - T_DISPLAY_VISIBLE_ROWS;
  }
  const U32 visible = std::min(T_DISPLAY_VISIBLE_ROWS, count - g_display.s_u32TopMenuIndex);
  g_display.s_u32BottomMenuIndex = g_display.s_u32TopMenuIndex + visible - 1;
  // The key handler acts on this item and not on the index, so it must be refreshed whenever
  // either the list or the highlight changes.
  g_display.s_eActiveMenuItem =
      static_cast<POWER_KEY_MENU_ITEMS>(g_display.s_aMenuItemList[g_display.s_u32ActiveMenuIndex]);
}

// Called under the mutex, from the exit key and from the layer when the countdown runs out. The
// old level goes to the database, and the display task sets the backlight when the message reaches
// it.
void end_jig_charge() {
  g_display.s_bJigChargeOn = FALSE;
  H_DATABASE_bUpdateValueS32(FOURCC("SBAK"), g_display.s_preJigChargeBacklightSetting, P_NORMAL);
}

}  // namespace t_display

namespace {

constexpr FOURCHARID kSBAK = FOURCC("SBAK");
constexpr FOURCHARID kSPAL = FOURCC("SPAL");
constexpr FOURCHARID kSSEN = FOURCC("SSEN");

const MENU_TITLE kOnOffChoices[] = {&Pwr_Off, &Pwr_On};            // s_paOnOffChoices
const MENU_TITLE kBackgroundColorChoices[] = {&Pwr_Off, &Pwr_On};  // s_paBackgroundColorChoices
// Index for index the partner of the choice texts above, and equal to the table the key handler
// steps through in t_display.cpp. If the orders differed, the row would show one choice while the
// keys set another.
const U32 kOnOffValues[] = {0, 1};
const U32 kBackgroundColorValues[] = {1, 3};

constexpr COLOR kWhite = 0xFFFF;
constexpr COLOR kCounterColor = 0xFDC4;
constexpr S32 kRowHeight = 54;

void fill_box(M_SELECTION_BOX_PARAMETERS* box, FOURCHARID id, const MENU_TITLE* choices, const U32* values) {
  box->FourCharId = id;
  box->pSelectionList = choices;
  box->pSelectionIcons = nullptr;
  box->pSelectionValueArray = values;
  // Must equal the length of both arrays passed in, as the box gets them as bare pointers.
  box->numberSelections = 2;
}

void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, reinterpret_cast<const BYTE*>(s));
}

// The jig-charge screen with the seconds left.
void draw_jig_charge(BITMAP* b, U32 counter) {
  icon(b, &Jig_Charge_Background_800x480, 0, 0);
  char buffer[TITLE_BUFFER];
  char number[32];
  char wide_number[TITLE_BUFFER];
  const FONT_DEF* f21 = font(21, true);
  const FONT_DEF* f17 = bold17();
  const char* heading = title(&Pwr_Jig_Charge, buffer);
  // Centred on x 399: a heading 100 pixels wide starts at 349.
  put(b, kWhite, 399 - text_width(f21, heading) / 2, 447, f21, heading);

  S32 x = 60;
  const char* add = title(&Pwr_Add, buffer);
  put(b, kWhite, x, 18, f17, add);
  // The parts of this line have different widths in each language, so each starts where the
  // measured one before it ends.
  x += text_width(f17, add);
  std::snprintf(number, sizeof number, " %d ", static_cast<int>(t_display::kJigChargeStep));
  const char* ten = widened(number, wide_number);
  put(b, kWhite, x, 18, f17, ten);
  x += text_width(f17, ten);
  put(b, kWhite, x, 18, f17, title(&Pwr_Sec, buffer));

  std::snprintf(number, sizeof number, "%d ", static_cast<int>(counter));
  const char* count = widened(number, wide_number);
  put(b, kCounterColor, 391, 18, f17, count);
  put(b, kCounterColor, 391 + text_width(f17, count), 18, f17, title(&Pwr_Sec, buffer));

  const char* exit_text = title(&Pwr_Exit, buffer);
  // Right-aligned to x 739, whatever the length of the word.
  put(b, kWhite, 739 - text_width(f17, exit_text), 18, f17, exit_text);
}

// The jig-charge step of a redraw; true when the screen was drawn (the menu
// is not).
bool jig_charge_step(BITMAP* b) {
  if (g_display.s_bJigChargeOn == FALSE) return false;
  const U32 now = static_cast<U32>(svc_clock::mono_ms());
  // The unsigned difference stays right when the millisecond count wraps: from 4294967000 to 704
  // is 1000. One redraw takes off one second at most, and the next second is measured from this
  // redraw.
  if (now - g_display.s_jigChargeSysTime >= 1000 && g_display.s_jigChargeCounter != 0) {
    --g_display.s_jigChargeCounter;
    g_display.s_jigChargeSysTime = now;
  }
  if (g_display.s_jigChargeCounter != 0) {
    draw_jig_charge(b, g_display.s_jigChargeCounter);
    // No view need redraw by itself: the countdown asks for its next frame.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return true;
  }
  // The time is up: the brightness goes back and the false result lets the menu be drawn in this
  // same frame.
  t_display::end_jig_charge();
  return false;
}

// The values the rows show, read (and mended) before drawing.
struct ROW_VALUES {
  U8 sonarChoice = 0;
  bool haveLevel = false;
  S32 level = 0;
  MENU_TITLE lightLabel = &Pwr_Light;
  U8 paletteChoice = 0;
};

// Reads the items behind the rows and also writes: a sonar value above 1 is stored back as 1, and
// a changed palette moves the brightness. It runs from the menu's draw, so a palette changed while
// the menu was closed is noticed when it is next drawn.
ROW_VALUES read_values() {
  ROW_VALUES v;
  U32 sonar = 0;
  if (H_DATABASE_bFetchU32(kSSEN, &sonar, nullptr, nullptr) != FALSE && sonar > 1) {
    sonar = 1;
    H_DATABASE_bUpdateValueU32(kSSEN, sonar, P_NORMAL);
  }
  v.sonarChoice = sonar == kOnOffValues[1] ? 1 : 0;

  U32 palette = DEFAULT_PALETTE;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(kSPAL, &palette, &valid, nullptr) != FALSE) {
    // On the first draw there is no palette to compare with, so the brightness stays as it is.
    if (g_display.lastPalette.has_value() && *g_display.lastPalette != palette) {
      // Night mode dims the screen to 6, day brings it back to 10.
      H_BACKLIGHT_bChange(-DISPLAY_BACKLIGHT_MAX);
      H_BACKLIGHT_bChange(palette == PALETTE1 ? DISPLAY_BACKLIGHT_MAX : DISPLAY_BACKLIGHT_MEDIUM);
      // Keeps close_menu from undoing the new level.
      g_display.s_bBacklightChanged = TRUE;
    }
    g_display.lastPalette = palette;
  }
  // A palette other than 3 shows as off, the same choice that the key handler starts from when the
  // value is not in its table.
  v.paletteChoice = palette == kBackgroundColorValues[1] ? 1 : 0;

  DB_ATTRIBUTES attributes{};
  S32 level = 0;
  if (H_DATABASE_bFetchS32(kSBAK, &level, nullptr, &attributes) != FALSE) {
    v.haveLevel = true;
    v.level = level;
    // The item can bring its own label; without one the default "Light" text of ROW_VALUES stands.
    if (attributes.ppcText != nullptr) v.lightLabel = reinterpret_cast<MENU_TITLE>(attributes.ppcText);
  }
  return v;
}

// The brightness as the row shows it: "Dim" at 0 in the Latin languages,
// the level + 1 in the wide ones.
const char* level_text(const ROW_VALUES& v, char* buffer, char* wide_buffer) {
  if (!wide() && v.level == 0) return title(&Pwr_Dim, buffer);
  char number[16];
  std::snprintf(number, sizeof number, "%2d", static_cast<int>(wide() ? v.level + 1 : v.level));
  return widened(number, wide_buffer);
}

// A null result means that no label is drawn, as for the brightness row when its level could not
// be read.
MENU_TITLE row_label(U32 row, const ROW_VALUES& v) {
  switch (row) {
    case PwrMnu_Dromel_Controls:
      return &Pwr_Bluetooth_Dromel;
    case PwrMnu_Auto_Up:
      return &Pwr_Auto_Up;
    case PwrMnu_Sonar_Control:
      return &Pwr_Sonar;
    case PwrMnu_Jig_Charge:
      return &Pwr_Jig_Charge;
    case PwrMnu_Backlight_Adj:
      return v.haveLevel ? v.lightLabel : nullptr;
    case PwrMnu_Contrast_Adj:
      return &Pwr_Night_Mode;
    case PwrMnu_Standby:
      return &Pwr_Standby;
    default:
      return nullptr;
  }
}

void draw_menu(BITMAP* b) {
  T_MENU_vDrawMaskBackground(b);
  // The list as the database says now; the highlight and the top row are
  // kept inside it.
  g_display.s_u32MenuItemCount = t_display::build_rows(g_display.s_aMenuItemList);
  t_display::clamp_to_list();
  const U32 rows = g_display.s_u32MenuItemCount;
  const U32 top = g_display.s_u32TopMenuIndex;
  const U32 bottom = g_display.s_u32BottomMenuIndex;
  // With 7 rows and the top at 0, rows 0 to 5 are visible, so v is 6, only `below` is true, and
  // the box grows by the 24 pixels of the tab.
  const S32 v = static_cast<S32>(bottom - top + 1);
  const bool above = top != 0;
  const bool below = bottom + 1 < rows;
  const S32 tab = above || below ? 24 : 0;

  fill_box(&g_display.s_sSonarOnOffParams, kSSEN, kOnOffChoices, kOnOffValues);
  const ROW_VALUES values = read_values();
  g_display.s_sSonarOnOffParams.CurSelection = values.sonarChoice;
  g_display.s_sBoxParameters.CurSelection = values.paletteChoice;

  char buffer[TITLE_BUFFER];
  char wide_buffer[TITLE_BUFFER];
  const FONT_DEF* r17 = regular17();
  // C starts as the widest value text, L is the widest label of the two setting rows, and W is the
  // menu's inner width, at least 266 and more when a label and a value would not fit side by side.
  S32 C = text_width(r17, widened("10", wide_buffer));
  C = std::max(C, text_width(r17, title(&Pwr_Off, buffer)) + 4);
  C = std::max(C, text_width(r17, title(&Pwr_On, buffer)) + 4);
  const S32 L =
      std::max(text_width(r17, title(values.lightLabel, buffer)), text_width(r17, title(&Pwr_Background, buffer))) + 14;
  const S32 standby = text_width(r17, title(&Pwr_Standby, buffer));
  const S32 W = std::max({266, L, C + 12, C + std::max(standby, L)});
  // Raised only after W is known, so the minimum width of the controls does not widen the menu.
  C = std::max(C, 132);

  const S32 H = b->pixels_high;
  // Centres the box. With 800 pixels, W 266 and an origin of 0, x0 is 259, the inside starts at
  // 267 and its middle is x 400; xc is then 334, which centres a 132-pixel control on the same
  // point.
  const S32 x0 = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin() / 2) + (b->pixels_wide - 16 - W) / 2;
  const S32 xc = x0 + 8 + (W - 132) / 2;
  const S32 yb = H - 10 - kRowHeight * v;

  outline(b, 32, x0 + 7, yb + 8 - tab, W + 2, kRowHeight * v + 4 + tab);
  fill(b, 237, x0 + 8, yb + 9 - tab, W, kRowHeight * v + 2 + tab);
  line(b, 236, x0 + 8, 479, x0 + 7 + W, 479);
  if (tab != 0) {
    const POINT at{x0 + 4, yb + 8 - tab};
    T_MENU_vDrawMoreDownTab(b, &at, static_cast<U32>(W), above ? TRUE : FALSE, below ? TRUE : FALSE, FALSE, FALSE);
  }

  for (U32 i = top; i <= bottom && i < rows; ++i) {
    const U32 row = g_display.s_aMenuItemList[i];
    // The first visible row has the largest y and each next one lies 54 lower: on a 480-pixel
    // bitmap 425, 371, 317 and so on.
    const S32 base = H - 55 - kRowHeight * static_cast<S32>(i - top);
    // Relies on the order of POWER_KEY_MENU_ITEMS: brightness, night mode and standby come last
    // there and are drawn one pixel off from the rows before them.
    const bool lower_rows = row >= PwrMnu_Backlight_Adj;
    // The last row of the whole list, not of the visible part; it gets the full-width line, while
    // the others get a separator inset by 10 pixels on both sides.
    const bool last = i + 1 == rows;
    if (MENU_TITLE label = row_label(row, values)) {
      text(b, 69, x0 + 18, base + (lower_rows ? 33 : 32), r17, title(label, buffer));
    }
    const bool highlighted = i == g_display.s_u32ActiveMenuIndex;
    if (highlighted) {
      const S32 lift = row == PwrMnu_Backlight_Adj || row == PwrMnu_Contrast_Adj ? 1 : 0;
      // Three outlines, each one pixel further in, make a frame 3 pixels thick; the innermost is W
      // - 4 by 50.
      for (S32 k = 0; k < 3; ++k) outline(b, 241, x0 + 8 + k, base + lift + k, W - 2 * k, kRowHeight - 2 * k);
      switch (row) {
        case PwrMnu_Dromel_Controls:
        case PwrMnu_Auto_Up:
        case PwrMnu_Jig_Charge:
        case PwrMnu_Standby:
          U_MENU_vDrawControlAction(b, POINT{x0 + 8, base + 1}, 0, static_cast<U32>(W - 1), kRowHeight);
          break;
        case PwrMnu_Sonar_Control:
          U_MENU_vDrawControlSelectionBox(b, POINT{xc, base + 4}, values.sonarChoice, &g_display.s_sSonarOnOffParams,
                                          static_cast<U32>(C + 4), 24, col(65));
          break;
        case PwrMnu_Backlight_Adj: {
          // Without a level there is nothing to show, so the row keeps just its frame.
          if (!values.haveLevel) break;
          const char* shown = level_text(values, buffer, wide_buffer);
          text(b, 241, x0 + 8 + W - 10 - text_width(bold17(), shown), base + 33, bold17(), shown);
          M_PROGRESS_BAR_PARAMETERS bar{};
          bar.FourCharId = kSBAK;
          // The bar must use the same numbering as level_text: in the wide languages both its
          // limits and its value move up by one, so the filled part stays the same.
          const S32 lo = wide() ? 1 : 0;
          bar.minValue.s32Val = lo;
          bar.maxValue.s32Val = lo + DISPLAY_BACKLIGHT_MAX;
          bar.stepValue.s32Val = 1;
          bar.pCtrlTextLeft = wide() ? nullptr : &Pwr_Dim;
          std::snprintf(bar.minString, sizeof bar.minString, "%2d", static_cast<int>(lo));
          std::snprintf(bar.maxString, sizeof bar.maxString, "%2d", static_cast<int>(lo + DISPLAY_BACKLIGHT_MAX));
          DB_DATA_TYPE value{};
          value.s32Val = wide() ? values.level + 1 : values.level;
          U_MENU_vDrawControlProgressBar(b, POINT{xc, base + 1}, value, &bar, DF_SIGNED32, 132, 24);
          break;
        }
        case PwrMnu_Contrast_Adj:
          U_MENU_vDrawControlSelectionBox(b, POINT{xc, base + 5}, values.paletteChoice, &g_display.s_sBoxParameters,
                                          static_cast<U32>(C + 4), 24, col(65));
          if (!last) line(b, 238, x0 + 8, base, x0 + 7 + W, base);
          break;
        default:
          break;
      }
    } else {
      // Stays null for the rows that start an action, which have no value to show.
      const char* shown = nullptr;
      S32 y = base + 9;
      if (row == PwrMnu_Sonar_Control) {
        shown = title(kOnOffChoices[values.sonarChoice], buffer);
        y = base + 8;
      } else if (row == PwrMnu_Backlight_Adj && values.haveLevel) {
        shown = level_text(values, buffer, wide_buffer);
      } else if (row == PwrMnu_Contrast_Adj) {
        shown = title(kBackgroundColorChoices[values.paletteChoice], buffer);
      }
      // Right-aligned, so values of different widths end at the same x, 10 pixels inside the box.
      if (shown != nullptr) text(b, 241, x0 + 8 + W - 10 - text_width(bold17(), shown), y, bold17(), shown);
      if (!last) {
        const S32 y_sep = base + (lower_rows ? 1 : 0);
        line(b, 236, x0 + 18, y_sep, x0 + 8 + W - 11, y_sep);
      } else {
        line(b, 238, x0 + 8, base, x0 + 7 + W, base);
      }
    }
  }
}

}  // namespace

void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  if (pBitmap == nullptr) return;
  // Held for the whole draw, because drawing rebuilds the list and moves the indexes that the key
  // handler uses.
  std::lock_guard lock(g_display.mutex);
  fill_box(&g_display.s_sBoxParameters, kSPAL, kBackgroundColorChoices, kBackgroundColorValues);
  // The countdown covers the full screen, so neither the menu nor the notification is drawn over
  // it.
  if (jig_charge_step(pBitmap)) return;
  draw_menu(pBitmap);
  char buffer[TITLE_BUFFER];
  U_DIALOG_vDrawDialogGenericNotification(pBitmap, title(&Pwr_Press_And_Hold_Power, buffer));
}

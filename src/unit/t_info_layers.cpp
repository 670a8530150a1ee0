// Instrument layers: what the sonar and chart views' readout layers draw.
// The common body picks by the readout mode: the overlay stacks, the readout
// column of five boxes (with its separators and right edge), or nothing;
// then the trolling-probe overlay, the cursor bar and, while navigating, the
// waypoint tab or the man-overboard bar. The big-digit views draw three
// large rows instead.
#include <cstdlib>
#include <cstring>

#include "navdata/u_convert.h"
#include "text/phrases.h"
#include "unit/t_info_draw.h"
#include "unit/unit_hooks.h"

using namespace t_info_draw;

namespace {

// A slot is 158 by 94 inside a band of 96, which leaves two pixels at its right and two between
// slots for the lines that column() draws. Counting down from 385, the five slots start at y 385,
// 289, 193, 97 and 1.
constexpr S32 kSlotWidth = 158;
constexpr S32 kSlotHeight = 94;
constexpr S32 kBand = 96;
constexpr S32 kTopSlotY = 385;
// Three rows of 160 fill a height of 480. Since y grows upwards, row 0 is the lowest one.
constexpr S32 kRowHeight = 160;

// The window specification carries the alpha in its user word. The view entry points store it
// before they draw, so the value in force is that view's own by the time its boxes appear. A null
// specification leaves the previous value in place.
void store_alpha(const WINDOW_SPECIFICATION* ws) {
  if (ws != nullptr) T_INFO_vSetAlpha(ws->u32User);
}

// Items whose tenths are drawn small in the column.
bool small_tenths_item(FOURCHARID id) {
  // Membership here gives an item size 32 tenths beside its size 62 value in slot(). For an item
  // not listed, the tenths use the value's own font.
  static constexpr FOURCHARID kItems[] = {FOURCC("ISPD"), FOURCC("ISOG"), FOURCC("ISTW"), FOURCC("ITMP"),
                                          FOURCC("ITMS"), FOURCC("IVLT"), FOURCC("IVMG"), FOURCC("IDEP"),
                                          FOURCC("IRTP"), FOURCC("IRTS"), FOURCC("ITMT")};
  for (FOURCHARID k : kItems) {
    if (k == id) return true;
  }
  return false;
}

// ---- Big digits ----
// An integer part's value (the text in the language's form).
long integer_of(const char* integer) {
  // strtol needs single-byte digits, so a wide text is narrowed first. The sign is dropped because
  // the caller compares magnitudes: "-12" gives 12, and a text without leading digits, such as
  // "---", gives 0.
  char narrow[kTextBytes] = {};
  if (wide()) {
    U_WSTRING_vUnicode2Ascii(narrow, integer, sizeof narrow - 1, TRUE);
  } else {
    std::snprintf(narrow, sizeof narrow, "%s", integer);
  }
  return std::labs(std::strtol(narrow, nullptr, 10));
}

// One row that shows an item; FALSE when the item cannot be formatted.
bool big_digit_row(BITMAP* b, FOURCHARID item, S32 y, S32 xo, U32 nLang) {
  char value[T_INFO_VALUE_TEXT_BYTES] = {};
  char units[42] = {};
  BOOLEAN valid = FALSE;
  // This fetch asks for no value; it only tests that the item exists in the database before
  // anything is formatted. On false the caller fills the row with the time box instead.
  if (H_DATABASE_bFetch(item, nullptr, nullptr, nullptr) == FALSE) return false;
  T_INFO_vGetData(item, &valid, value, units, T_INFO_pFont(100), T_INFO_pFont(14), nLang);
  // Two bytes are tested because an ASCII character in the wide form has one zero byte, so a
  // single zero byte does not yet mean an empty text.
  if (valid == FALSE || (value[0] == '\0' && value[1] == '\0')) return false;
  // The readout text leaves the tenths out of large values; these rows keep
  // them and choose by the integer part below.
  float f = 0;
  // The data type comes back in the attributes, and only speed, temperature and depth are
  // formatted again here. Other items, such as the battery charge, keep the text that
  // T_INFO_vGetData produced.
  DB_ATTRIBUTES extra{};
  H_DATABASE_bFetchFloat(item, &f, nullptr, &extra);
  if (extra.DataType == D_SPEED || extra.DataType == D_TEMPERATURE || extra.DataType == D_DEPTH) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(extra.DataType);
    // The database holds internal units, so the value is converted to the user's unit first. When
    // no unit is set it is printed as stored.
    const double v = unit == U_NONE ? f : dConvertFromInternal(f, extra.DataType, unit);
    char narrow[kTextBytes] = {};
    std::snprintf(narrow, sizeof narrow, "%0.1f", v);
    to_lang(value, narrow);
  }

  if (const ARRAY_OF_STRING_PTRS* title = T_INFO_pBoxTitle(item)) {
    POINT at{5, y + 134};
    text(b, phrase(*title), 17, &at, entry(35));
  }
  // The units are measured first so that they can end three pixels left of the panel's right edge.
  // The short divider then sits seven pixels to the left of their start.
  const S32 unitsWidth = static_cast<S32>(width(units, 14));
  POINT u{xo - 3 - unitsWidth, y + 141};
  text(b, units, 14, &u, entry(35));
  fill(b, 236, xo - 3 - unitsWidth - 7, y + 141, 2, 19);

  char integer[T_INFO_VALUE_TEXT_BYTES] = {};
  char* tenths = nullptr;
  const bool split = T_INFO_pSplitTenths(value, integer, &tenths, FALSE) != FALSE;
  U32 format = setting(FOURCC("SFMT"), SMALL_TENTHS);
  // The size of the tenths follows from the integer part. With large tenths selected, 99.5 keeps
  // them at size 100, 123.4 gets them at size 62, and 1234.5 shows none. The battery item shows
  // none at any value.
  const long whole = integer_of(integer);
  if (item == FOURCC("IBAT") || whole >= 1000) {
    format = NO_TENTHS;
  } else if (whole >= 100 && format == LARGE_TENTHS) {
    format = SMALL_TENTHS;
  }
  const U32 tenthsSize = format == LARGE_TENTHS ? 100 : 62;
  const bool drawTenths = split && (format == LARGE_TENTHS || format == SMALL_TENTHS);
  // The room for the tenths is measured with a sample text, not with the current digit. The
  // integer part therefore keeps its right edge while the tenths change, even if the digits of the
  // font differ in width.
  char example[kTextBytes] = {};
  to_lang(example, ".4");
  const S32 reserve = drawTenths ? static_cast<S32>(width(example, tenthsSize)) : 0;
  const S32 right = xo - 5;
  // The integer is right-aligned against the reserved room and the tenths start exactly where it
  // ends. Without tenths the reserve is 0 and the integer moves right to the margin.
  POINT v{right - reserve - static_cast<S32>(width(integer, 100)), y + 6};
  text(b, integer, 100, &v, entry(35));
  if (drawTenths) {
    POINT t{right - reserve, y + 6};
    text(b, tenths, tenthsSize, &t, entry(35));
  }
  return true;
}

void big_digits(BITMAP* b, U32 nLang) {
  const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
  const bool ice = ice_mode();
  // Listed from the bottom row upwards, so depth takes the top row in both modes. The time item
  // has no digits of its own here: big_digits() sends it straight to the time box.
  const FOURCHARID items[3] = {ice ? FOURCC("IBAT") : FOURCC("ISPD"), ice ? FOURCC("IDTM") : FOURCC("ITMP"),
                               FOURCC("IDEP")};
  bool isItem[3] = {};
  // The panel is the readouts' own: the full-width sonar picture under it
  // must not show through the rows' semi-transparent bars, so the column is
  // filled with the bars' colour first (as the readout column is in the
  // views whose picture runs under it).
  fill(b, 238, 0, 0, xo, b->pixels_high);
  for (int r = 0; r < 3; ++r) {
    const S32 y = r * kRowHeight;
    T_INFO_vDrawInfoBar(b, xo, kRowHeight, 0, y, IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR);
    const bool time = items[r] == FOURCC("IDTM");
    // The result is kept for each row because the separators below depend on it. A row that has no
    // usable item shows the time, so several rows can show it at once when readings are missing.
    isItem[r] = !time && big_digit_row(b, items[r], y, xo, nLang);
    if (!isItem[r]) {
      POINT corner{0, y};
      UNIT_hooks().IBRF_vRenderTimeOnlyVexaInfoBox(b, &corner, nLang, xo, kRowHeight);
    }
    fill(b, 239, xo - 2, y, 2, kRowHeight);
  }
  // Separators come after all the rows, since each is two pixels high and straddles a row
  // boundary: for r = 1 it covers y 159 and 160. Between two item rows the line is inset by four
  // pixels; next to a time box it spans the full width.
  for (int r = 1; r < 3; ++r) {
    const S32 y = r * kRowHeight - 1;
    if (isItem[r] && isItem[r - 1]) {
      fill(b, 236, 4, y, xo - 8, 2);
    } else {
      fill(b, 239, 0, y, xo, 2);
    }
  }
}

// ---- The readout column ----
// Draws one slot; TRUE when something was drawn.
bool slot(BITMAP* b, FOURCHARID slotItem, S32 y, LAYER_ID view, U32 nLang) {
  // A slot is resolved in two steps: the slot item names a descriptor, and the descriptor either
  // names the live item to show or holds a pointer to a drawing function. A missing entry or an
  // unexpected type leaves the slot empty.
  U32 descriptor = 0;
  DB_ATTRIBUTES slotExtra{};
  if (H_DATABASE_bFetchU32(slotItem, &descriptor, nullptr, &slotExtra) == FALSE) return false;
  if (slotExtra.DataType != D_FCID || descriptor == 0) return false;
  U32 shown = 0;
  DB_ATTRIBUTES extra{};
  // The first fetch of the descriptor serves mainly to learn its type. The validity flag is not
  // requested, so an invalid flag alone does not drop the slot at this stage.
  if (H_DATABASE_bFetchU32(descriptor, &shown, nullptr, &extra) == FALSE) return false;
  if (extra.DataType == D_POINTER) {
    void* p = nullptr;
    H_DATABASE_bFetchVoidPointer(descriptor, &p, nullptr, nullptr);
    if (p == nullptr) return false;
    POINT corner{0, y};
    // A descriptor of pointer type draws its whole box itself. The function returns nothing that
    // is looked at here, so the slot counts as drawn and gets its lines.
    reinterpret_cast<INFO_BOX_RENDERING_FUNCTION>(p)(b, &corner, VIBD_DOWN, nLang);
    return true;
  }
  // The live item has to exist before its box is drawn; otherwise the slot reports false and
  // column() adapts the lines around it.
  if (extra.DataType != D_FCID || H_DATABASE_bFetch(shown, nullptr, nullptr, nullptr) == FALSE) return false;
  const INFO_BOX_STYLE style =
      view == SONAR_PPI_DISPLAY_VIEW_PRIORITY ? IBS_DRUVE_DARK_GRAY_BAR : IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR;
  const FONT_DEF* value = T_INFO_pFont(62);
  const FONT_DEF* tenths = small_tenths_item(shown) ? T_INFO_pFont(32) : value;
  return T_INFO_nDrawDigitsInfoBox(b, kSlotWidth, kSlotHeight, 0, y, shown, value, T_INFO_pFont(17), tenths, style,
                                   INSTRUMENTATION_JUSTIFY_RIGHT, nLang) != 0;
}

void column(BITMAP* b, const FOURCHARID* set, S32 count, LAYER_ID view, U32 nLang) {
  static constexpr S32 kFilled[] = {24, 38, 39, 55};
  static constexpr S32 kFilledWithManager[] = {40, 41, 44, 46, 47, 57, 73, 76};
  // The background is filled before the slots, because it would otherwise cover them. It spans 160
  // pixels, the slot width plus the two-pixel right edge. The second list applies only while the
  // waypoint manager window is up.
  if (T_INFO_u32XOrigin() != 0 && (among(view, kFilled) || (UNIT_hooks().T_NAV_GROUP_bIsWPMWindowUp() != FALSE &&
                                                            among(view, kFilledWithManager)))) {
    fill(b, 238, 0, 0, 160, 480);
  }
  // At most five entries are used, which also bounds the index into drawn. With a count of zero or
  // less no loop runs and no line is drawn.
  const S32 n = count < 5 ? count : 5;
  bool drawn[5] = {};
  for (S32 i = 0; i < n; ++i) drawn[i] = slot(b, set[i], kTopSlotY - kBand * i, view, nLang);
  for (S32 i = 1; i < n; ++i) {
    // Each pass looks at the boundary between slot i and the one above it. For i = 1, lower is 289
    // and the line covers y 383 and 384, the gap beneath the slot at 385.
    const S32 lower = kTopSlotY - kBand * i;
    if (drawn[i] && drawn[i - 1]) {
      fill(b, 236, 4, lower + 94, 152, 2);
    } else if (drawn[i] || drawn[i - 1]) {
      fill(b, 239, 0, lower + 94, 158, 2);
    }
    if (drawn[i] || drawn[i - 1]) {
      // The right edge is drawn a band at a time, beside the upper slot if that was drawn and
      // otherwise beside the lower one. These passes leave out the last slot whenever the one
      // above it is present, so the bottom slot gets its own piece after the loop.
      const S32 band = drawn[i - 1] ? lower + kBand : lower;
      fill(b, 239, 158, band, 2, kBand);
    }
  }
  if (n == 5 && drawn[4]) fill(b, 239, 158, 0, 2, 97);
}

// ---- Navigation bar ----
constexpr S32 kMobBarHeight = 48;

void mob_bar(BITMAP* b, S32 x0, U32 nLang) {
  // The bar takes what is left of the width after the readout column, so everything in it is
  // placed relative to x0.
  const S32 w = b->pixels_wide - x0;
  fill(b, 238, x0, 0, w, kMobBarHeight);
  fill(b, 239, x0, 0, 1, 48);
  fill(b, 239, x0, 47, w, 1);
  fill(b, 36, x0 + 46, 2, 2, 43);
  fill(b, 36, x0 + 356, 2, 2, 43);
  U32 wp = 0;
  if (u32_valid(FOURCC("IDWP"), &wp)) {
    // An invalid waypoint number or a missing icon leaves only the first field empty; the position
    // and the elapsed time are still drawn.
    if (const ICON* icon = UNIT_hooks().T_NAV_pWaypointIcon(wp)) put_icon(b, icon, x0 + 4, (48 - icon->nHeight) / 2);
  }
  POINT at{x0 + 50, 28};
  text(b, phrase(MOB_At), 14, &at, entry(35));
  // Both position boxes start after the room kept for the label and end at x0 + 352, because their
  // start and width vary by the same label width. That keeps them left of the divider at x0 + 356.
  const S32 labelWidth = static_cast<S32>(width(phrase(MOB_At), 17));
  const FONT_DEF* f17 = T_INFO_pFont(17);
  T_INFO_nDrawDigitsInfoBox(b, 304 - labelWidth, 24, x0 + 48 + labelWidth, 24, FOURCC("MOBX"), f17, f17, f17, IBS_NONE,
                            JUSTIFY_RIGHT, nLang);
  T_INFO_nDrawDigitsInfoBox(b, 304 - labelWidth, 24, x0 + 48 + labelWidth, 0, FOURCC("MOBY"), f17, f17, f17, IBS_NONE,
                            JUSTIFY_RIGHT, nLang);
  POINT e{x0 + 360, 28};
  text(b, phrase(MOB_Elapsed_Time), 14, &e, entry(35));
  // The box starts at x0 + 360 and its width is chosen to end six pixels before the bitmap's right
  // edge.
  T_INFO_nDrawDigitsInfoBox(b, b->pixels_wide - x0 - 366, 48, x0 + 360, 2, FOURCC("MOBT"), T_INFO_pFont(32),
                            T_INFO_pFont(21), T_INFO_pFont(32), IBS_NONE, JUSTIFY_RIGHT, nLang);
}

void navigation_bar(BITMAP* b, U32 nLang) {
  if (!navigating()) return;
  // The bar moves right by 160 only when the readout column is on and the "SC54" selection is
  // valid; otherwise it starts at the screen's left edge.
  const S32 x0 =
      T_INFO_eDataBoxOption() == DATA_BOXES_ON && T_INFO_bFCIDIsValidSelection(FOURCC("SC54")) != FALSE ? 160 : 0;
  // The man-overboard bar replaces the waypoint tab. It appears in any readout mode, whereas the
  // tab checks for itself that the boxes are on.
  if (UNIT_hooks().T_NAV_bIsMOBInProgress() != FALSE) {
    mob_bar(b, x0, nLang);
    return;
  }
  POINT at{x0, 0};
  T_INFO_vDrawInfoLayer_WaypointIndicatorBar(b, &at);
}

// Probe overlay, cursor bar and navigation bar: the end of every path.
void tail(BITMAP* b, WINDOW_SPECIFICATION* ws, LAYER_ID view, DATA_BOX_OPTION mode, U32 nLang) {
  // The order matters where the parts overlap: the navigation bar is drawn last and so stays on
  // top of the probe readings and the cursor bar.
  if (UNIT_hooks().T_N_HISTORY_bIsVelmaroDataEnabled() != FALSE) T_INFO_vDrawVelmaroOverlay(b, view, mode);
  T_INFO_vDrawInfoLayer_ActiveCursor(b, ws, POINT{-2, 421});
  navigation_bar(b, nLang);
}

}  // namespace

void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes) {
  if (pBitmap == nullptr) return;
  const LAYER_ID view = current_view();
  const U32 nLang = lang();
  const bool ice = ice_mode();
  const bool iceScreen = setting(FOURCC("SICS"), 0) == 1;
  const DATA_BOX_OPTION mode = T_INFO_eDataBoxOption();
  // These three views get the readout column whatever mode the user has chosen, so they are kept
  // out of the overlay branch.
  const bool diagnostic = view == 151 || view == 152 || view == 153;

  if (mode == DATA_BOXES_OVERLAY && !diagnostic) {
    if (T_INFO_bIsSonarPictureView(view) == FALSE) {
      if (among(view, kChartViews)) {
        if (ice) {
          T_INFO_vDrawIceDataBoxOverlay(pBitmap, view);
        } else {
          T_INFO_vDrawChartDataBoxOverlay(pBitmap, view);
        }
      }
    } else if (ice) {
      static constexpr S32 kBare[] = {69, 70, 71, 72, 75};
      // The ice stack is suppressed in these views only when "SICS" is 1 as well; with any other
      // value it is drawn there too.
      if (!(iceScreen && among(view, kBare))) T_INFO_vDrawIceDataBoxOverlay(pBitmap, view);
    } else {
      T_INFO_vDrawSonarDataBoxOverlay(pBitmap, view);
    }
    tail(pBitmap, psWindowSpec, view, mode, nLang);
    return;
  }
  if (mode == DATA_BOXES_ON || diagnostic) {
    static constexpr S32 kIceNoColumn[] = {66, 67, 69, 70, 71, 72, 75};
    // Views 66, 67 and 74 have no column in any mode. The other views in the list lose it only in
    // ice mode with "SICS" set to 1.
    const bool noColumn = (ice && iceScreen && among(view, kIceNoColumn)) || view == 66 || view == 74 || view == 67;
    if (!noColumn && fcidSelection != nullptr) column(pBitmap, fcidSelection, number_of_infoboxes, view, nLang);
    // The boxes mode is passed on rather than the user's setting, so that in the diagnostic views
    // the probe readings also move clear of the column.
    tail(pBitmap, psWindowSpec, view, DATA_BOXES_ON, nLang);
    return;
  }
  tail(pBitmap, psWindowSpec, view, mode, nLang);
}

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr) return;
  store_alpha(psWindowSpec);
  const LAYER_ID view = current_view();
  // The big-digit views end here, without the probe readings, cursor bar or navigation bar of the
  // common body.
  if (view == VEXA_DIGIT_VIEW_PRIORITY || view == VEXA_DIGIT_ICE_VIEW_PRIORITY) {
    big_digits(pBitmap, lang());
    return;
  }
  static constexpr S32 kSide[] = {24, 38, 39};
  // With "SIRO" off these views show a stack instead of the column, even in the boxes mode, since
  // the stacks refuse only the mode that is off. A missing setting counts as on and leads to the
  // common body.
  if (among(view, kSide) && setting(FOURCC("SIRO"), TRUE) == FALSE) {
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, POINT{-2, 421});
    if (ice_mode()) {
      T_INFO_vDrawIceDataBoxOverlay(pBitmap, view);
    } else {
      T_INFO_vDrawSonarDataBoxOverlay(pBitmap, view);
    }
    return;
  }
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec,
                                               navigating() ? fcidSelectionNavigation : fcidSelectionSonar, 5);
}

void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr) return;
  store_alpha(psWindowSpec);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec,
                                               navigating() ? fcidSelectionNavigation : fcidSelectionTrackChart, 5);
}

void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr) return;
  store_alpha(psWindowSpec);
  T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, POINT{-2, 421});
}

void T_INFO_vDrawInfoLayer_Instrumentation_NMEA2000_VIEW(BITMAP*) {}

U32 T_INFO_u32NavigationBarHeight() {
  // Only the man-overboard bar counts. The waypoint tab adds no height, so the stacks do not move
  // up for it.
  return navigating() && UNIT_hooks().T_NAV_bIsMOBInProgress() != FALSE ? kMobBarHeight : 0;
}

void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  if (T_INFO_eDataBoxOption() != DATA_BOXES_ON || !navigating()) return;
  U32 wp = 0;
  if (!u32_valid(FOURCC("IDWP"), &wp)) return;
  // Room for twelve wide characters and a two-byte terminator.
  char name[2 * 12 + 2] = {};
  UNIT_hooks().T_NAV_vCopyWaypointName(wp, name, sizeof name);
  const ICON* icon = UNIT_hooks().T_NAV_pWaypointIcon(wp);
  const S32 iw = icon != nullptr ? icon->nWidth : 0;
  const S32 ih = icon != nullptr ? icon->nHeight : 0;
  // The tab grows with a tall icon: an icon 50 high gives 53, while one of 44 or less gives the
  // minimum of 47.
  const S32 h = ih + 3 > 47 ? ih + 3 : 47;
  const S32 w = iw + 29 + static_cast<S32>(width(name, 17));
  const S32 x = ppt->x;
  // In the instrument view the tab is raised by 81 pixels, above what that view draws along its
  // bottom edge.
  const S32 y = ppt->y + (UI_hooks().T_NAV_bIsMyInstrumentView(current_view()) != FALSE ? 81 : 0);
  POINT outer{x, y};
  G_BOX_vDraw(pBitmap, entry(32), &outer, static_cast<U32>(w), static_cast<U32>(h));
  POINT inner{x + 1, y + 1};
  G_BOX_vDraw(pBitmap, entry(32), &inner, static_cast<U32>(w - 2), static_cast<U32>(h - 2));
  fill(pBitmap, 238, x + 2, y + 2, w - 4, h - 4);
  put_icon(pBitmap, icon, x + 5, y + (h - ih) / 2);
  POINT at{x + iw + 10, y + (h - 23) / 2 + 2};
  text(pBitmap, name, 17, &at, entry(35));
  fill(pBitmap, 238, x + w - 3, y + 2, 1, h - 4);
  // These two lines overwrite the right sides of the inner and outer frames, so they have to
  // follow the frames and the fill.
  fill(pBitmap, 236, x + w - 2, y + 1, 1, h - 2);
  fill(pBitmap, 239, x + w - 1, y, 1, h);
}

void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang) {
  if (pBitmap == nullptr) return;
  static constexpr FOURCHARID kItems[6] = {FOURCC("DDB1"), FOURCC("DDB2"), FOURCC("DDB3"),
                                           FOURCC("DDB4"), FOURCC("DDB5"), FOURCC("DDB6")};
  const FONT_DEF* f = T_INFO_pFont(14);
  for (int i = 0; i < 6; ++i) {
    // The step equals the box height of 24, so the boxes adjoin: y runs from -24 for the first to
    // -144 for the sixth.
    T_INFO_nDrawInfoBox(pBitmap, 20, 24, 0, -24 * (i + 1), kItems[i], f, f, IBS_WHITE_BAR, eJustify, nLang);
  }
}

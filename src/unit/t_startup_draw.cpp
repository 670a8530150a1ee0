// The start-up task's screens: the splash with the owner text, the start-up
// options, the ice-mode note, the disclaimer, the transducer-not-detected
// and burn-in banner and the System Status view. Each is a layer draw
// function run by the view task; they read the start-up state's atomics and
// the database, and draw our own pictures (the sea and the model banner of
// the splash, the cursor-pad key of the options) from shapes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "runtime/version.h"
#include "ui/u_dialog.h"
#include "ui/u_menu_draw.h"
#include "ui/ui_hooks.h"
#include "unit/t_startup.h"
#include "unit/t_startup_text.h"
#include "unit/unit_hooks.h"

using startup_text::say;

namespace {

// Both styles are passed straight to G_TRUETYPE_pFontOf by font(), which picks between them from
// its bold flag.
constexpr U32 kStyleRegular = 1;
constexpr U32 kStyleBold = 2;
// Colours are packed with five bits of red, six of green and five of blue, the layout the shifts
// below build by hand. 0xE600 is red 28, green 48, blue 0, an amber.
constexpr COLOR kOwnerTextColor = 0xE600;
constexpr COLOR kWhite = 0xFFFF;

// Gives 0 while the colour table pointer is null. The index is not checked against the table's
// length, so callers have to pass one that exists.
COLOR palette(U32 index) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[index] : 0; }
// The result is handed on unchecked; width_of, put and message_block each treat a null font as
// nothing to draw or measure.
const FONT_DEF* font(U32 size, bool bold = false) {
  return G_TRUETYPE_pFontOf(size, bold ? kStyleBold : kStyleRegular);
}

// A text of ours made ready for the current language: widened in the
// wide-text languages.
struct Local {
  // The text lives inside the object, so a Local must outlive the draw call that is given its
  // pointer. In the narrow languages anything beyond 1023 bytes is cut.
  char text[1024];
  explicit Local(const char* narrow) {
    if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
      U_WSTRING_vAscii2Unicode(text, narrow, sizeof text, TRUE);
    } else {
      std::snprintf(text, sizeof text, "%s", narrow);
    }
  }
};

// The disclaimer uses this twice, as the left edge and again on the right through w - 2 * m, so
// wide-text languages get 80 pixels less width there instead of 40.
S32 left_margin() { return U_WSTRING_bIsUnicodeLanguage() != FALSE ? 40 : 20; }

// Measures the same converted copy that put draws. Measuring the narrow text instead would
// misplace centred and right-aligned lines in the wide-text languages.
U32 width_of(const char* narrow, const FONT_DEF* f) {
  if (f == nullptr) return 0;
  Local t(narrow);
  return G_TRUETYPE_M_u32GetWidth(t.text, f);
}

// Takes narrow text and converts it itself, so callers must not pass text that is already widened.
// Throughout these screens y counts upwards from the bottom edge.
void put(BITMAP* b, const char* narrow, S32 x, S32 y, COLOR c, const FONT_DEF* f) {
  if (f == nullptr) return;
  Local t(narrow);
  POINT at{x, y};
  G_TRUETYPE_M_vPut(b, t.text, &at, c, f);
}

// Half the measured width is taken off the centre: a text 101 wide centred on 400 starts at 400 -
// 50 = 350.
void put_centred(BITMAP* b, const char* narrow, S32 centre_x, S32 y, COLOR c, const FONT_DEF* f) {
  put(b, narrow, centre_x - static_cast<S32>(width_of(narrow, f)) / 2, y, c, f);
}

// right_x is where the text ends; the start is found by taking off the width, so columns of values
// line up on their right side.
void put_right(BITMAP* b, const char* narrow, S32 right_x, S32 y, COLOR c, const FONT_DEF* f) {
  put(b, narrow, right_x - static_cast<S32>(width_of(narrow, f)), y, c, f);
}

// Covers the whole bitmap, so it has to come first in a draw function; anything drawn earlier is
// lost.
void fill(BITMAP* b, COLOR c) {
  POINT origin{0, 0};
  G_BOX_vDrawFilled(b, c, &origin, static_cast<U32>(b->pixels_wide), static_cast<U32>(b->pixels_high));
}

// Returns what the dialog code reports as the block's height, which the splash uses to place text
// above the block. With a null font nothing is drawn and the height is 0.
U32 message_block(BITMAP* b, const char* narrow, const FONT_DEF* f, JUSTIFICATION text, S32 x, S32 y, U32 width,
                  COLOR bg, COLOR fg) {
  if (f == nullptr) return 0;
  Local t(narrow);
  POINT at{x, y};
  return U_DIALOG_u32DrawMessageBlock(b, t.text, f, 6, text, JUSTIFICATION_BOTTOM, &at, width, bg, fg);
}

// True only if the item exists and is marked valid. Callers that ignore the result must set *v to
// a usable default beforehand.
bool fetch_u32(FOURCHARID id, U32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, v, &valid, nullptr) != FALSE && valid != FALSE;
}

// The start-up picture: a dusk sky over the water, the horizon and a line of
// sonar arcs.
void draw_start_picture(BITMAP* b) {
  // The lower three fifths are water and the rest sky; with a height of 480 the horizon is at 288.
  // Neither divisor below can be zero where it is used: the water branch needs y < horizon, and
  // the horizon stays below h for any h of at least 1.
  const S32 w = b->pixels_wide;
  const S32 h = b->pixels_high;
  const S32 horizon = h * 3 / 5;
  for (S32 y = 0; y < h; ++y) {
    COLOR c;
    if (y < horizon) {
      // Runs from 0 at the bottom edge to 23 just under the horizon, so red goes from 2 to 9,
      // green from 8 to 31 and blue from 10 to 21. Each stays inside its bit field; a larger range
      // could spill into the neighbouring colour.
      const U32 depth = static_cast<U32>(y) * 24u / static_cast<U32>(horizon);  // deep at the bottom
      c = static_cast<COLOR>(((2u + depth / 3) << 11) | ((8u + depth) << 5) | (10u + depth / 2));
    } else {
      // Runs from 0 at the horizon to at most 15 at the top, which keeps red at 27, green at 45
      // and blue at 25 or less, again within their fields.
      const U32 up = static_cast<U32>(y - horizon) * 16u / static_cast<U32>(h - horizon);
      c = static_cast<COLOR>(((20u + up / 2) << 11) | ((30u + up) << 5) | (18u + up / 2));
    }
    POINT a{0, y};
    POINT e{w - 1, y};
    G_LINE_vDraw(b, c, &a, &e);
  }
  // Five whole circles share a centre on the horizon, with sizes 60, 120, 180, 240 and 300. They
  // are drawn after the background lines, which would otherwise cover them.
  for (U32 r = 60; r <= 300; r += 60) {
    POINT centre{w / 2, horizon};
    G_CIRCLE_vDraw(b, static_cast<COLOR>((6u << 11) | (40u << 5) | 20u), &centre, r);
  }
}

// The model banner: a rounded plate with the product's name, its top at y.
void draw_model_banner(BITMAP* b, S32 top) {
  // The plate follows the measured name with 30 pixels to spare on each side. Without a font the
  // width is 0, leaving an empty plate 60 wide.
  const FONT_DEF* f = font(38, true);
  const U32 tw = width_of("TORVEX", f);
  const U32 bw = tw + 60;
  constexpr U32 bh = 64;
  // Boxes are placed by their lower-left corner, so the height comes off the top: a top of 221
  // puts the lower edge at 157 and the name at 175.
  POINT at{(b->pixels_wide - static_cast<S32>(bw)) / 2, top - static_cast<S32>(bh)};
  G_BOX_vDrawRoundedFilled(b, static_cast<COLOR>((3u << 11) | (12u << 5) | 14u), &at, bw, bh, 12);
  G_BOX_vDrawRounded(b, kWhite, &at, bw, bh, 12);
  put_centred(b, "TORVEX", b->pixels_wide / 2, at.y + 18, kWhite, f);
}

// The cursor-pad key with its right arrow lit, lower-left corner at (x, y).
void draw_cursor_key(BITMAP* b, S32 x, S32 y) {
  constexpr U32 d = 60;
  // The corner is turned into a centre 30 pixels in and up, and both arrows are placed relative to
  // that centre.
  POINT centre{x + static_cast<S32>(d) / 2, y + static_cast<S32>(d) / 2};
  G_CIRCLE_vDrawFilled(b, palette(237), &centre, d);
  G_CIRCLE_vDraw(b, kWhite, &centre, d);
  // The four arrows; the right one filled.
  for (S32 i = 0; i < 8; ++i) {
    // Eight vertical strokes fill the right arrow, shrinking by one pixel at each end: at i 0 the
    // stroke reaches 8 above and below the centre, at i 7 only 1, which forms the tip.
    POINT a{centre.x + 12 + i, centre.y - (8 - i)};
    POINT e{centre.x + 12 + i, centre.y + (8 - i)};
    G_LINE_vDraw(b, palette(241), &a, &e);
  }
  // The left arrow is just two lines that meet at its tip, 20 pixels left of the centre, so it
  // stays open beside the filled right one.
  POINT l1{centre.x - 20, centre.y};
  POINT l2{centre.x - 12, centre.y + 6};
  POINT l3{centre.x - 12, centre.y - 6};
  G_LINE_vDraw(b, kWhite, &l1, &l2);
  G_LINE_vDraw(b, kWhite, &l1, &l3);
}

}  // namespace

// Draws in stages, each behind a further condition: picture, model banner, then prompt and owner
// text. Without the full-screen flag it draws only in STATE_POINT_OF_SALE, and then stops after
// the banner. Both values are read once at the top.
void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const STARTUP_STATE& s = T_STARTUP_state();
  const bool full = s.bDisplayFullSplashScreen.load() != FALSE;
  if (!full && s.eState.load() != STATE_POINT_OF_SALE) return;
  draw_start_picture(pBitmap);
  U32 model = 0;
  // The SLNG fetch passes no outputs, so it only asks whether the item exists. If it is absent, or
  // SMDL is missing, invalid or another model, the screen stays at the bare picture.
  if (H_DATABASE_bFetch(FOURCC("SLNG"), nullptr, nullptr, nullptr) == FALSE || !fetch_u32(FOURCC("SMDL"), &model) ||
      model != T_STARTUP_MODEL) {
    return;
  }
  draw_model_banner(pBitmap, 221);
  // Reached on each draw that passes the model check, not just once per start-up, so the hook has
  // to bear repeated calls.
  UNIT_hooks().coprocInitialize();
  if (!full) return;
  const U32 block = message_block(pBitmap, say(startup_text::Press_Menu), font(14, true), JUSTIFICATION_CENTER, 0, 30,
                                  static_cast<U32>(pBitmap->pixels_wide), palette(199), palette(196));
  // The owner text, parsed from a copy: up to four lines split by 0x03.
  char text[T_STARTUP_OWNER_BYTES + 1];
  // Copies the full buffer size without looking for a terminator, so personalString must hold at
  // least T_STARTUP_OWNER_BYTES + 1 bytes.
  std::memcpy(text, s.personalString, sizeof text);
  const char* lines[T_STARTUP_OWNER_LINES] = {};
  const U32 n = T_STARTUP_u32SplitOwnerText(text, lines);
  const FONT_DEF* f = font(17, true);
  if (f != nullptr && n > 0) {
    const S32 lh = static_cast<S32>(G_FONTS_u32GetHeight(f));
    // Keeps the block of lines centred on y 418 - lh whatever their number. With a line height of
    // 20, three lines start at 418 - 20 - 30 = 368 and end at 428, while one line covers 388 to
    // 408; both are centred on 398.
    const S32 lowest = 418 - lh - static_cast<S32>(n) * lh / 2;
    for (U32 i = 0; i < n; ++i) {
      // The first line gets the largest offset because y grows upwards; with three lines it sits
      // two line heights above the last.
      const S32 y = lowest + static_cast<S32>(n - 1 - i) * lh;
      put_centred(pBitmap, lines[i], pBitmap->pixels_wide / 2, y, kOwnerTextColor, f);
    }
  }
  if (MODEL_bInternationalModel2() != FALSE) {
    const FONT_DEF* g = font(17, false);
    // Sits 4 pixels above the menu prompt, whose block starts at y 30. If that block had no font
    // its height is 0 and the letter lands at 34.
    put_right(pBitmap, "B", pBitmap->s32ClipRight, 30 + static_cast<S32>(block) + 4, kWhite, g);
  }
}

// Draws from the bottom layer up: background, key with its hint, title bar, then the option rows
// beneath the title. The panel's width is worked out first, since title and rows share it.
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const STARTUP_STATE& s = T_STARTUP_state();
  fill(pBitmap, palette(77));
  draw_cursor_key(pBitmap, 183, 33);
  put(pBitmap, say(startup_text::Press_Right), 183 + 72, 55, palette(35), font(19, true));
  const FONT_DEF* f = font(19, true);
  U32 widest = 0;
  for (S32 i = 0; i <= T_STARTUP_MENU_LAST_LINE; ++i) {
    // Measured in the current language on each draw, so the panel follows the longest option text
    // after a language change.
    widest = std::max(widest, width_of(say(*s_structStartupMenu[i].pString), f));
  }
  // One and a half times the widest text plus 72, but no more than the bitmap's width; a widest
  // text of 200 gives 372.
  const U32 w = std::min<U32>(widest * 3 / 2 + 72, static_cast<U32>(pBitmap->pixels_wide));
  constexpr S32 kX = 266;
  POINT title{kX, 301};
  G_BOX_vDrawFilled(pBitmap, palette(238), &title, w, 40);
  put_centred(pBitmap, say(startup_text::Startup_Options), kX + static_cast<S32>(w) / 2, 301 + 12, kWhite, f);
  // Lower edges of the rows, first option on top. They lie 54 apart, equal to kLineH, so the rows
  // touch, and the first one ends at 247 + 54 = 301 where the title starts.
  // T_STARTUP_MENU_LAST_LINE may not exceed 2 without more entries here.
  constexpr S32 kLineY[] = {247, 193, 139};
  constexpr U32 kLineH = 54;
  // Read once, so a change of selection during the draw cannot highlight two rows or none.
  const S32 selected = s.s32MenuLine.load();
  for (S32 i = 0; i <= T_STARTUP_MENU_LAST_LINE; ++i) {
    POINT at{kX, kLineY[i]};
    G_BOX_vDrawFilled(pBitmap, palette(236), &at, w, kLineH);
    if (i == selected) {
      POINT inner{kX + 3, kLineY[i] + 3};
      G_BOX_vDrawFilled(pBitmap, palette(241), &inner, w - 6, kLineH - 6);
      // Three nested one-pixel frames fill the border left by the 3-pixel inset, with the white
      // one in the middle. Each step moves the corner in by 1 and takes 2 off both sizes.
      for (U32 k = 0; k < 3; ++k) {
        POINT frame{kX + static_cast<S32>(k), kLineY[i] + static_cast<S32>(k)};
        G_BOX_vDraw(pBitmap, k == 1 ? kWhite : palette(32), &frame, w - 2 * k, kLineH - 2 * k);
      }
      U_MENU_vDrawControlAction(pBitmap, POINT{kX, kLineY[i]}, 0, w, kLineH);
    } else {
      // A row that is not selected gets only a separating line along its lower edge.
      POINT a{kX, kLineY[i]};
      POINT e{kX + static_cast<S32>(w) - 1, kLineY[i]};
      G_LINE_vDraw(pBitmap, palette(35), &a, &e);
    }
    put(pBitmap, say(*s_structStartupMenu[i].pString), kX + 20, kLineY[i] + 18, palette(32), f);
  }
  U32 transducer = 0;
  // An ice transducer suppresses the warning even when the connected flag is false. If SSTS cannot
  // be read, the flag alone decides.
  const bool ice = fetch_u32(FOURCC("SSTS"), &transducer) && transducer == T_STARTUP_ICE_TRANSDUCER;
  if (s.bTransducerConnected.load() == FALSE && !ice) {
    put(pBitmap, say(startup_text::Transducer_Not_Connected), kX, 404, palette(64), f);
  }
}

void T_STARTUP_vDisplayIceNotification(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const STARTUP_STATE& s = T_STARTUP_state();
  const S32 w = pBitmap->pixels_wide;
  fill(pBitmap, palette(76));
  message_block(pBitmap, say(startup_text::Attention), font(26, true), JUSTIFICATION_LEFT, 20, 394,
                static_cast<U32>(w - 40), palette(76), palette(78));
  // Read once so that the lines below agree. The first pair names the current mode, the second
  // pair tells how to reach the other one.
  const bool ice = s.bIceMode.load() != FALSE;
  put_centred(pBitmap, say(startup_text::Unit_Is_In), 400, 288, kWhite, font(17));
  put_centred(pBitmap, say(ice ? startup_text::Ice_Mode : startup_text::Open_Water), 400, 230, kWhite, font(21));
  put_centred(pBitmap, say(ice ? startup_text::Switch_To_Open : startup_text::Switch_To_Ice), 400, 185, kWhite,
              font(17));
  put_centred(pBitmap, say(ice ? startup_text::Select_Open : startup_text::Select_Ice), 400, 157, kWhite, font(17));
  message_block(pBitmap, say(startup_text::Press_Exit), font(19, true), JUSTIFICATION_CENTER, 20, 30,
                static_cast<U32>(w - 40), palette(199), palette(196));
}

void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const STARTUP_STATE& s = T_STARTUP_state();
  const S32 w = pBitmap->pixels_wide;
  const S32 h = pBitmap->pixels_high;
  fill(pBitmap, palette(76));
  // Once the disclaimer is finished the layer still paints its background, but no frame or text.
  if (s.eDisclaimerState.load() == DISCLAIMER_FINISHED) return;
  POINT outer{0, 0};
  G_BOX_vDrawRounded(pBitmap, palette(199), &outer, static_cast<U32>(w), static_cast<U32>(h), 12);
  POINT inner{10, 10};
  G_BOX_vDrawRounded(pBitmap, palette(199), &inner, static_cast<U32>(w - 20), static_cast<U32>(h - 20), 10);
  const S32 m = left_margin();
  message_block(pBitmap, say(startup_text::Warning), font(26, true), JUSTIFICATION_CENTER, m, 394,
                static_cast<U32>(w - 2 * m), palette(76), palette(78));
  message_block(pBitmap, say(startup_text::Chart_Aid), font(17), JUSTIFICATION_LEFT, m, 271, static_cast<U32>(w - 60),
                palette(76), palette(35));
  // The second paragraph hangs from y 198: its lowest line at 198 less its
  // height.
  const FONT_DEF* f = font(17);
  if (f != nullptr) {
    Local t(say(startup_text::Official_Charts));
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(t.text, lines, f, static_cast<U16>(w - 40), FALSE);
    // y is the paragraph's lower edge, so the line count is needed before drawing: three lines of
    // height 20 give 198 - 60 = 138. A longer translation therefore grows downwards, not up into
    // the first paragraph.
    const S32 y = 198 - static_cast<S32>(n) * static_cast<S32>(G_FONTS_u32GetHeight(f));
    message_block(pBitmap, say(startup_text::Official_Charts), f, JUSTIFICATION_LEFT, m, y, static_cast<U32>(w - 60),
                  palette(76), palette(35));
  }
  message_block(pBitmap, say(startup_text::Press_Exit), font(19, true), JUSTIFICATION_CENTER, m, 30,
                static_cast<U32>(w - 2 * m), palette(199), palette(196));
  U32 transducer = 0;
  // The countdown shows only before the point-of-sale state and only with an ice transducer; a
  // failed SSTS fetch hides it.
  if (s.eState.load() == STATE_PRE_POINT_OF_SALE && fetch_u32(FOURCC("SSTS"), &transducer) &&
      transducer == T_STARTUP_ICE_TRANSDUCER) {
    char text[64];
    T_STARTUP_vFormatCountdown(text, sizeof text, s.nDemoModeCounter.load());
    const FONT_DEF* g = font(19, true);
    // The text height plus 8, used to leave 5 pixels free at the top: in a bitmap 480 high a
    // height of 28 puts the block at 447. The fallback of 30 only avoids asking a null font for
    // its height.
    const U32 lh = g != nullptr ? G_FONTS_u32GetHeight(g) + 8 : 30;
    message_block(pBitmap, text, g, JUSTIFICATION_CENTER, 0, h - 5 - static_cast<S32>(lh), static_cast<U32>(w),
                  palette(199), palette(196));
  }
}

// Shared by two uses: outside STATE_BURN_IN it is a plain alarm dialog, within it the dialog shows
// the flash state and the burn-in time.
void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const STARTUP_STATE& s = T_STARTUP_state();
  if (s.eState.load() != STATE_BURN_IN) {
    Local t(say(startup_text::Transducer_Not_Connected));
    U_DIALOG_vDrawDialogAlarm(pBitmap, t.text);
    return;
  }
  const S64 start = s.tBurnInTimerStart.load();
  // A negative start means the timer is not running and is passed on as -1. Otherwise the result
  // is held at 0 or more, because the wall clock can be set back behind the start time.
  const S64 elapsed = start < 0 ? -1 : std::max<S64>(0, svc_clock::wall_seconds() - start);
  char text[64];
  T_STARTUP_vFormatBurnIn(text, sizeof text, UNIT_hooks().flashStateText(), elapsed);
  Local t(text);
  U_DIALOG_vDrawDialog(pBitmap, t.text, font(19, true), nullptr, nullptr, JUSTIFICATION_CENTER,
                       s.bSystemStarted.load() != FALSE ? JUSTIFICATION_CENTER : JUSTIFICATION_SCREEN_CENTER);
}

// Fills rows 0 to 8 with narrow text, which put later converts, so T_STARTUP_STATUS_ROWS must be
// at least 9. Values that cannot be read become dashes, except the operating time.
void T_STARTUP_vStatusRows(STARTUP_STATUS_ROW (&rows)[T_STARTUP_STATUS_ROWS]) {
  using namespace startup_text;
  // Copies both texts and cuts them to the row's fields, so the shared buffer v can be reused for
  // the next row.
  const auto row = [&](U32 i, const char* label, const char* value) {
    std::snprintf(rows[i].label, sizeof rows[i].label, "%s", label);
    std::snprintf(rows[i].value, sizeof rows[i].value, "%s", value);
  };
  char v[64];
  row(0, say(MAC_Address), "-----");
  row(1, say(IP_Address), "-----");
  U32 age = 0;
  // The result is ignored because age starts at 0. The division drops the remainder, so 7300 is
  // shown as 2 hours.
  fetch_u32(FOURCC("SAGE"), &age);
  std::snprintf(v, sizeof v, "%u %s", age / 3600, say(Hours));
  row(2, say(Total_Time), v);
  float volts = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchFloat(FOURCC("IVLT"), &volts, &valid, nullptr) != FALSE && valid != FALSE) {
    std::snprintf(v, sizeof v, "%0.1f %s", static_cast<double>(volts), say(Volts));
  } else {
    std::snprintf(v, sizeof v, "-----");
  }
  row(3, say(Voltage), v);
  char label[64];
  const U32 version = UNIT_hooks().chartDataVersion();
  // The version is added to the label only from 2 upwards; 0 and 1 give the plain label.
  if (version >= 2) {
    std::snprintf(label, sizeof label, "%s %d ", say(Basemap), static_cast<int>(version));
  } else {
    std::snprintf(label, sizeof label, "%s", say(Basemap));
  }
  row(4, label, UNIT_hooks().chartDataNumber());
  row(5, say(Software_Version), VERSION_pversion_infoGetCurrentVersion()->version);
  U32 model = 0;
  // Dashes appear both when SMDL cannot be read and when the model has no text.
  const char* model_text =
      fetch_u32(FOURCC("SMDL"), &model) ? MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(model)) : nullptr;
  row(6, say(Model), model_text != nullptr ? model_text : "-----");
  U32 sedu = 0;
  U32 seiu = 0;
  U32 senu = 0;
  // SEDU decides whether a number is shown; the other two parts count as 0 if not set. Zero
  // padding joins them without separators: 123, 4 and 56 give 00123040056.
  if (fetch_u32(FOURCC("SEDU"), &sedu)) {
    fetch_u32(FOURCC("SEIU"), &seiu);
    fetch_u32(FOURCC("SENU"), &senu);
    std::snprintf(v, sizeof v, "%05d%02d%04d", static_cast<int>(sedu), static_cast<int>(seiu), static_cast<int>(senu));
  } else {
    std::snprintf(v, sizeof v, "-----");
  }
  row(7, say(Serial_Number), v);
  row(8, say(Self_Test), say(Passed));
}

void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const S32 origin = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  const S32 h = pBitmap->pixels_high;
  fill(pBitmap, palette(238));
  POINT panel{origin, 0};
  // Held at 0 because a negative width, from an origin beyond the screen, would turn into a huge
  // unsigned number.
  const U32 pw = static_cast<U32>(std::max<S32>(0, SCREEN_PIXELS_WIDE - origin));
  G_BOX_vDrawFilled(pBitmap, palette(236), &panel, pw, static_cast<U32>(h));
  G_BOX_vDraw(pBitmap, palette(241), &panel, pw, static_cast<U32>(h));
  POINT bar{origin, h - 38};
  G_BOX_vDrawFilled(pBitmap, palette(237), &bar, pw, 38);
  put_centred(pBitmap, startup_text::say(startup_text::System_Status), origin + static_cast<S32>(pw) / 2, 452, kWhite,
              font(19, true));
  STARTUP_STATUS_ROW rows[T_STARTUP_STATUS_ROWS];
  T_STARTUP_vStatusRows(rows);
  const FONT_DEF* lf = font(17);
  const FONT_DEF* vf = font(17, true);
  for (U32 i = 0; i < T_STARTUP_STATUS_ROWS; ++i) {
    const S32 y = T_STARTUP_STATUS_FIRST_Y + static_cast<S32>(i) * T_STARTUP_STATUS_STEP_Y;
    put(pBitmap, rows[i].label, origin + 21, y, palette(35), lf);
    put_right(pBitmap, rows[i].value, 779, y, palette(241), vf);
    // A thin line joins label and value, from 4 pixels after the label to 10 before the value.
    // With origin 400, a label 100 wide and a value 60 wide it runs from 525 to 709. If the two
    // texts come too close, no line is drawn.
    POINT a{origin + 21 + static_cast<S32>(width_of(rows[i].label, lf)) + 4, y + 4};
    POINT e{779 - static_cast<S32>(width_of(rows[i].value, vf)) - 10, y + 4};
    if (e.x > a.x) G_LINE_vDraw(pBitmap, palette(35), &a, &e);
  }
}

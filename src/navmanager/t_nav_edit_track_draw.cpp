// Drawing of the track editor (with its style sample drawn by the vendor
// kit) and of the two track appearance panels. Called with RES_NAV_EDIT held.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "chart/nav_view_info.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_ais_draw.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "text/phrases.h"
#include "ui/u_menu_draw.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"

using nav_edit_ais::b17;
using nav_edit_ais::tw;
using nav_edit_ais::vBox;
using nav_edit_ais::vHLine;
using nav_edit_ais::vIcon;
using nav_edit_ais::vText;
using nav_edit_ais::vVLine;
using nav_edit_ais::vWidenAscii;
using nav_edit_ais::wide;

namespace {

// Colour-table entries of the editor and the first of the chart colours.
constexpr U32 kWhite = 128;
constexpr U32 kLightGrey = 129;
constexpr U32 kDarkGrey = 130;
constexpr U32 kBlack = 131;
// Colour n of a track is table entry 148 + n, so 0 to 15 take the entries 148 to 163.
constexpr U32 kChartColours = 148;
// Entries of the appearance panels.
constexpr U32 kPanelLine = 32;
constexpr U32 kPanelText = 35;
constexpr U32 kBevelLight = 236;
constexpr U32 kPanelBody = 238;
constexpr U32 kTitleBar = 239;
constexpr U32 kFocus = 241;

constexpr S32 kPanelWidth = 410;
constexpr S32 kRowHeight = 54;
// Where the track editor's sample runs.
constexpr S32 kSampleLeft = 436;
constexpr S32 kSampleRight = 660;
constexpr S32 kSampleY = 247;
constexpr S32 kDotStep = 13;
// The last dot starts at 436 + 17 * 13 = 657, just short of kSampleRight.
constexpr S32 kDots = 18;

// Indexed by the track colour, so the order is fixed by the stored values. White stands last, at
// 15, which is why a random pick of 0 to 14 cannot give it.
const std::array<const ICON*, 16> kColourIcons = {
    &QV_Druve_Track_Color_Black,       &QV_Druve_Track_Color_Dark_Red, &QV_Druve_Track_Color_Light_Green,
    &QV_Druve_Track_Color_Beige,       &QV_Druve_Track_Color_Navy,     &QV_Druve_Track_Color_Maroon,
    &QV_Druve_Track_Color_Light_Blue,  &QV_Druve_Track_Color_Grey,     &QV_Druve_Track_Color_Dark_Grey,
    &QV_Druve_Track_Color_Red,         &QV_Druve_Track_Color_Lime,     &QV_Druve_Track_Color_Yellow,
    &QV_Druve_Track_Color_Bright_Blue, &QV_Druve_Track_Color_Magenta,  &QV_Druve_Track_Color_Teal,
    &QV_Druve_Track_Color_White,
};
// Indexed by the track style, in the order T_NAV_EDIT_vDrawTrackStyleSample draws them: dots,
// dashes, thin line, thick line.
const std::array<const ICON*, 4> kStyleIcons = {
    &QV_Druve_Track_Style_Dot_Large,
    &QV_Druve_Track_Style_Dot_Small,
    &QV_Druve_Track_Style_Line_Small,
    &QV_Druve_Track_Style_Line_Large,
};

// Gives 0 while there is no colour table. The entry itself is not checked, so callers bring a
// computed one into range first.
COLOR colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }
S32 iw(const ICON* i) { return static_cast<S32>(G_ICON_u32GetWidth(i)); }

// Width and height are cast to unsigned and so must not be negative.
void rounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 radius, bool filled) {
  const POINT a{x, y};
  if (filled) {
    G_BOX_vDrawRoundedFilled(b, colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h), radius);
  } else {
    G_BOX_vDrawRounded(b, colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h), radius);
  }
}

// A language beyond the list takes the first column of the table.
const char* phrase(const ARRAY_OF_STRING_PTRS* table, U32 lang) { return (*table)[lang < LANGUAGE_COUNT ? lang : 0]; }
const FONT_DEF* r17(bool w) { return w ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
// Style 0, the row of dots, has no colour to choose; the colour rows of the editor and the panels
// depend on this.
bool has_colour(U32 u32Style) { return u32Style >= 1 && u32Style <= 3; }

// ---- The track editor ----

// The name one character at a time, the one under the cursor framed.
void name_being_edited(BITMAP* b, const FONT_DEF* f, bool w) {
  const S32 unit = w ? 2 : 1;
  S32 pen = 395;
  const S32 y = 357;
  // The bound keeps a whole unit inside the buffer, so the copy below cannot run past a name
  // without an end mark.
  for (S32 p = 0; p + unit <= static_cast<S32>(sizeof s_TrkEdit.sName); p += unit) {
    // Four zero bytes hold one unit and its end mark in either form.
    char one[4] = {};
    std::memcpy(one, s_TrkEdit.sName + p, static_cast<size_t>(unit));
    const bool end = (w ? (one[0] | one[1]) : one[0]) == 0;
    // The end mark stops the loop unless the cursor stands on it.
    if (end && p != s_TrkEdit.nPosition) break;
    // A cursor on the end of the name frames a blank.
    if (end) one[unit - 1] = ' ';
    const S32 cw = tw(f, one);
    if (p == s_TrkEdit.nPosition) {
      // The framed character needs 6 pixels more than its own width: with a width of 10 at pen 395
      // the frame is 15 wide, the character stands at 398 and the next one starts at 401 + 10 =
      // 411.
      vBox(b, kDarkGrey, pen, y - 3, cw + 5, 29, false);
      vText(b, pen + 3, y, f, one, kBlack);
      pen += cw + 6;
    } else {
      vText(b, pen, y, f, one, kBlack);
      pen += cw;
    }
    // The cursor's blank was the last thing to draw; what lies behind the end mark is not part of
    // the name.
    if (end) break;
  }
}

// "Created: <time> " and the date right-aligned to x 654; without seconds
// when both do not fit 348 pixels.
void creation_line(BITMAP* b, const FONT_DEF* f, bool w, U32 lang) {
  constexpr U32 kRoom = 128;
  char time[kRoom] = {};
  char date[kRoom] = {};
  char line[kRoom] = {};
  // Clears the three buffers first, because the line is built by appending and may be composed a
  // second time.
  auto compose = [&](BOOLEAN bSeconds) {
    std::memset(time, 0, sizeof time);
    std::memset(date, 0, sizeof date);
    std::memset(line, 0, sizeof line);
    T_INFO_vFormatTime(static_cast<time_t>(s_TrkEdit.u32DateTime), bSeconds, TRUE, time, date, nullptr);
    t_nav_group::vAppendRawText(line, kRoom, phrase(&Created, lang));
    char sep[8] = {};
    // The wide form has no blank after the colon. Separators are widened to match the phrase and
    // the time they are joined to.
    vWidenAscii(sep, sizeof sep, w ? ":" : ": ", w);
    t_nav_group::vAppendRawText(line, kRoom, sep);
    t_nav_group::vAppendRawText(line, kRoom, time);
    vWidenAscii(sep, sizeof sep, " ", w);
    t_nav_group::vAppendRawText(line, kRoom, sep);
  };
  compose(TRUE);
  // 348 is the room between the left edge at 306 and the right edge at 654.
  if (tw(f, line) + tw(f, date) > 348) compose(FALSE);
  vText(b, 306, 32, f, line, kBlack);
  vText(b, 654 - tw(f, date), 32, f, date, kBlack);
}

// "<count> Trackpoints": the second part follows where the first ends.
void count_line(BITMAP* b, const FONT_DEF* f, bool w, U32 lang) {
  char ascii[16] = {};
  // A 16-bit count gives at most "65535 ", seven bytes with the end mark and fourteen once
  // widened, so both buffers have room.
  std::snprintf(ascii, sizeof ascii, "%d ", static_cast<int>(s_TrkEdit.u16Count));
  char count[32] = {};
  vWidenAscii(count, sizeof count, ascii, w);
  POINT a{306, 62};
  G_STRING_vPut(b, colour(kBlack), &a, f, reinterpret_cast<const BYTE*>(count));
  G_STRING_vPut(b, colour(kBlack), &a, f, reinterpret_cast<const BYTE*>(phrase(&Trackpoints, lang)));
}

// The label of a row with its selection frame when the row is selected.
void editor_label(BITMAP* b, const FONT_DEF* f, const char* label, S32 y, bool selected) {
  // Dark outline first, then a white filling one pixel inside it, and the text last on top.
  if (selected) {
    const S32 lw = tw(f, label);
    rounded(b, kDarkGrey, 295, y - 5, lw + 9, 33, 3, false);
    rounded(b, kWhite, 296, y - 4, lw + 7, 31, 3, true);
  }
  vText(b, 300, y, f, label, kBlack);
}

// ---- The appearance panels ----

// The three nested boxes of a selected row.
void bold_box(BITMAP* b, S32 x0, S32 y) {
  // Each box lies one pixel inside the one before, 408 by 54, 406 by 52 and 404 by 50, which
  // together make a frame three pixels thick.
  vBox(b, kFocus, x0 + 1, y, 408, kRowHeight, false);
  vBox(b, kFocus, x0 + 2, y + 1, 406, kRowHeight - 2, false);
  vBox(b, kFocus, x0 + 3, y + 2, 404, kRowHeight - 4, false);
}

// Draws both panels; bDefaults picks the title, keeps the style row when tracks are hidden, and
// allows the Random entry.
void appearance(BITMAP* b, bool bDefaults) {
  const U32 lang = s_TrkEdit.nLang;
  const bool w = wide(lang);
  const FONT_DEF* bold = b17(w);
  const FONT_DEF* regular = r17(w);
  const S32 X = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the panel between X and x 800: an origin of 0 gives 195, one of 160 gives 275.
  const S32 x0 = X + (390 - X) / 2;
  // A hidden current track has no style or colour rows. The defaults panel keeps them, since its
  // visibility is just one of the defaults.
  const bool hidden = !bDefaults && s_TrkEdit.bVisible == FALSE;
  const bool styleRow = !hidden;
  const bool colourRow = styleRow && has_colour(s_TrkEdit.u32Style);
  // Bottom edge of the panel. The y axis runs upwards and the title stays put, so each row left
  // out raises the bottom by one row height of 54: 130, 184, 238.
  const S32 B = colourRow ? 130 : (styleRow ? 184 : 238);
  const TRK_EDIT_STATE eState = s_TrkEdit.eState;

  // Title bar with its bevel.
  vBox(b, kTitleBar, x0, 349, kPanelWidth, 39, true);
  vBox(b, kPanelLine, x0, 349, kPanelWidth, 39, false);
  vHLine(b, kBevelLight, x0 + 1, x0 + 408, 386);
  vVLine(b, kBevelLight, x0 + 1, 349, 386);
  // Paints over the lower edge of the title frame; the top edge of the body frame at 348 becomes
  // the dividing line.
  vHLine(b, kTitleBar, x0 + 2, x0 + 408, 349);
  vVLine(b, kTitleBar, x0 + 408, 350, 385);
  vText(b, x0 + 10, 360, bold, phrase(bDefaults ? &Default_Track : &Current_Track, lang), kPanelText);
  // Body.
  vBox(b, kPanelLine, x0, B, kPanelWidth, 349 - B, false);
  // The filling is one pixel inside the frame on every side, hence 347 - B against the frame's 349
  // - B.
  vBox(b, kPanelBody, x0 + 1, B + 1, 408, 347 - B, true);

  struct ROW {
    TRK_EDIT_STATE eRow;
    S32 y;
    const ARRAY_OF_STRING_PTRS* label;
    bool shown;
  };
  // Style and visibility have fixed places below the title, while colour and save hang on the
  // bottom edge. With all rows shown they stand at 294, 240, 186 and 132, 54 apart.
  const ROW rows[] = {
      {TRK_EDIT_VISIBILITY, 294, &Visibility, true},
      {TRK_EDIT_STYLE, 240, &Style, styleRow},
      {TRK_EDIT_COLOR, B + 56, &Color, colourRow},
      {TRK_EDIT_SAVE, B + 2, &Save, true},
  };
  // Labels and separators first: the selected row's frame goes over them.
  for (const ROW& r : rows) {
    if (!r.shown) continue;
    vText(b, x0 + 9, r.y + 32, regular, phrase(r.label, lang), kPanelText);
    // Visibility keeps its separator even when selected, save has none, and the two rows between
    // lose theirs while selected.
    const bool separated = r.eRow == TRK_EDIT_VISIBILITY || (r.eRow != TRK_EDIT_SAVE && eState != r.eRow);
    if (separated) vHLine(b, kBevelLight, x0 + 11, x0 + 398, r.y);
  }
  for (const ROW& r : rows) {
    if (r.shown && eState == r.eRow) bold_box(b, x0, r.y);
  }

  // Visibility.
  {
    const char* text = phrase(s_TrkEdit.bVisible != FALSE ? &Visible : &Track_Hidden, lang);
    const S32 tw0 = tw(bold, text);
    const bool selected = eState == TRK_EDIT_VISIBILITY;
    // The value is centred in the selected row and otherwise ends at x0 + 400.
    const S32 x = selected ? x0 + (kPanelWidth - tw0) / 2 : x0 + 400 - tw0;
    vText(b, x, 302, bold, text, kPanelText);
    if (selected) {
      // With two values there is one arrow, on the side of the value that can still be chosen.
      if (s_TrkEdit.bVisible == FALSE) {
        vIcon(b, &QV_Druve_Selection_Arrow_Right, x + tw0 + 10, 296);
      } else {
        vIcon(b, &QV_Druve_Selection_Arrow_Left, x - 29, 296);
      }
    }
  }
  // Style.
  if (styleRow) {
    // The index is checked again here, so a style out of range shows the first icon instead of
    // reading past the array.
    const ICON* icon = kStyleIcons[s_TrkEdit.u32Style <= 3 ? s_TrkEdit.u32Style : 0];
    const S32 w0 = iw(icon);
    if (eState == TRK_EDIT_STYLE) {
      const S32 x = x0 + (kPanelWidth - w0) / 2;
      vIcon(b, icon, x, 239);
      // An arrow appears only where a step is possible: none to the left at style 0, none to the
      // right at style 3.
      if (s_TrkEdit.u32Style > 0) vIcon(b, &QV_Druve_Selection_Arrow_Left, x - 32, 242);
      if (s_TrkEdit.u32Style < 3) vIcon(b, &QV_Druve_Selection_Arrow_Right, x + w0 + 3, 242);
    } else {
      vIcon(b, icon, x0 + 399 - w0, 240);
    }
  }
  // Colour.
  if (colourRow) {
    const bool selected = eState == TRK_EDIT_COLOR;
    if (bDefaults && s_TrkEdit.bUseRandomColor != FALSE) {
      const char* text = phrase(&Random, lang);
      const S32 tw0 = tw(bold, text);
      const S32 x = selected ? x0 + (kPanelWidth - tw0) / 2 : x0 + 399 - tw0;
      vText(b, x, B + 64, bold, text, kPanelText);
      // Random is the last setting, so there is just the arrow for the step back.
      if (selected) vIcon(b, &QV_Druve_Selection_Arrow_Right, x + tw0 + 3, B + 58);
    } else {
      const S32 tray = selected ? x0 + 83 : x0 + 155;
      vIcon(b, &QV_Druve_Track_Color_Tray, tray, B + 57);
      const ICON* icon = kColourIcons[s_TrkEdit.u32ActualColor <= 15 ? s_TrkEdit.u32ActualColor : 0];
      // Centres the icon in a width of 244 measured from the tray's left edge.
      vIcon(b, icon, tray + (244 - iw(icon)) / 2, B + 65);
      if (selected && !bDefaults) {
        // The sides are the reverse of the style row: the left arrow stands for a higher colour
        // index, the right one for a lower.
        if (s_TrkEdit.u32ActualColor < 15) vIcon(b, &QV_Druve_Selection_Arrow_Left, x0 + 51, B + 58);
        if (s_TrkEdit.u32ActualColor > 0) vIcon(b, &QV_Druve_Selection_Arrow_Right, x0 + 332, B + 58);
      } else if (selected) {
        // Random is always one step on.
        vIcon(b, &QV_Druve_Selection_Arrow_Left, x0 + 51, B + 58);
        // Tests the setting and not the colour, because the setting is what the steps of this
        // panel move.
        if (s_TrkEdit.u32ColorSetting > 0) vIcon(b, &QV_Druve_Selection_Arrow_Right, x0 + 330, B + 58);
      }
    }
  }
  if (eState == TRK_EDIT_SAVE) vIcon(b, &QV_Druve_Action_Arrow, x0 + 376, B + 3);
}

}  // namespace

void T_NAV_EDIT_vDrawTrackStyleSample(BITMAP* pBitmap, U32 u32Style) {
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr) return;
  // The kit's context lives for this call only.
  NAV_VIEW_INFO view{};
  GR_CONTEXT* gc = &view.GrContext;
  // The kit draws straight into the bitmap's own pixels; if it cannot be set up, the sample is
  // left out and the rest of the dialog is still drawn.
  if (gr_InitGC(gc, pBitmap->pixels_wide, pBitmap->pixels_high, reinterpret_cast<COLOR*>(pBitmap->pBuffer)) !=
      VENDOR_OK) {
    return;
  }
  switch (u32Style) {
    case 0:
      gr_SetPatternStatus(gc, 0);
      gr_SetBitmapZoom(gc, 1, 1);
      gr_SetBitmapDirection(gc, 0);
      gr_SetTranspAttr(gc, 0, 0xF);
      // The first dot is printed twice.
      gr_SetAbsPenPos(gc, kSampleLeft, kSampleY);
      gr_PrintBitmapWithType(gc, 4, 0);
      // Starts again at dot 0 and sets the pen anew for each dot, so the spacing does not depend
      // on where a print leaves the pen.
      for (S32 k = 0; k < kDots; ++k) {
        gr_SetAbsPenPos(gc, kSampleLeft + k * kDotStep, kSampleY);
        gr_PrintBitmapWithType(gc, 4, 0);
      }
      break;
    case 1:
      gr_SetDrawingTool(gc, 0);
      gr_SetPixelSize(gc, 1);
      // The sample is drawn in the kit's colour 0 whatever colour the track has; the function is
      // given the style alone.
      gr_SetColor(gc, 0);
      gr_SetPatternType(gc, GR_PATTERN_DASHED);
      gr_SetPatternIndex(gc, 0);
      gr_ResetPattern(gc);
      gr_SetPatternStatus(gc, 1);
      gr_SetAbsPenPos(gc, kSampleLeft, kSampleY);
      gr_DrawAbsLine(gc, kSampleRight, kSampleY);
      // The dash pattern is on for this one line and switched off again after it.
      gr_SetPatternStatus(gc, 0);
      break;
    case 2:
    case 3: {
      // Styles 2 and 3 draw the same line and differ in tool and pixel size: 0 and 1 for the thin
      // one, 1 and 2 for the thick one.
      const bool thick = u32Style == 3;
      gr_SetDrawingTool(gc, thick ? 1 : 0);
      gr_SetPixelSize(gc, thick ? 2 : 1);
      gr_SetColor(gc, 0);
      gr_SetPatternStatus(gc, 0);
      gr_SetAbsPenPos(gc, kSampleLeft, kSampleY);
      gr_DrawAbsLine(gc, kSampleRight, kSampleY);
      // Puts back the thin tool and size that the other line styles use.
      if (thick) {
        gr_SetDrawingTool(gc, 0);
        gr_SetPixelSize(gc, 1);
      }
      break;
    }
    default:
      break;
  }
}

// Paints from back to front: the white panel, the title, the body frames, the rows and last the
// footer. Moving a filled box behind its text would cover the text.
void T_NAV_vEditTrackRender(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  const U32 lang = s_TrkEdit.nLang;
  const bool w = wide(lang);
  const FONT_DEF* f = b17(w);
  const TRK_EDIT_STATE eState = s_TrkEdit.eState;

  rounded(pBitmap, kWhite, 289, 17, 382, 396, 6, true);
  // The title is optional; the setup's caller provides it.
  if (s_pNavEditTitle != nullptr) {
    T_NAV_vDrawTitleBoxString(pBitmap, reinterpret_cast<const BYTE*>(phrase(s_pNavEditTitle, lang)));
  }
  rounded(pBitmap, kBlack, 290, 92, 380, 320, 5, false);
  rounded(pBitmap, kBlack, 291, 93, 378, 318, 3, false);
  rounded(pBitmap, kLightGrey, 292, 94, 376, 316, 3, true);

  const bool colourRow = has_colour(s_TrkEdit.u32Style);
  // A row's label is marked both while the row is selected and while its value is edited; the
  // white field behind the value appears just in the second case.
  editor_label(pBitmap, f, phrase(&Name, lang), 357, eState == TRK_EDIT_NAME || eState == TRK_EDIT_NAME_VALUE);
  editor_label(pBitmap, f, phrase(&Visibility, lang), 297,
               eState == TRK_EDIT_VISIBILITY || eState == TRK_EDIT_VISIBILITY_VALUE);
  editor_label(pBitmap, f, phrase(&Style, lang), 237, eState == TRK_EDIT_STYLE || eState == TRK_EDIT_STYLE_VALUE);
  if (colourRow) {
    editor_label(pBitmap, f, phrase(&Color, lang), 177, eState == TRK_EDIT_COLOR || eState == TRK_EDIT_COLOR_VALUE);
  }

  // Name.
  rounded(pBitmap, kDarkGrey, 390, 352, 275, 33, 3, false);
  if (eState == TRK_EDIT_NAME_VALUE) {
    rounded(pBitmap, kWhite, 391, 353, 273, 31, 3, true);
    name_being_edited(pBitmap, f, w);
  } else {
    // The name renderer raises the y of the anchor it is given, here from 357 to 360, so it gets a
    // local point.
    POINT a{395, 357};
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, colour(kBlack), &a, f, reinterpret_cast<BYTE*>(s_TrkEdit.sName));
  }
  // Visibility.
  const S32 vw = std::max(tw(f, phrase(&Track_Hidden, lang)), tw(f, phrase(&Visible, lang)));
  // Sized for the wider of the two words, so the box keeps its width when the value changes.
  rounded(pBitmap, kDarkGrey, 432, 292, vw + 21, 33, 3, false);
  if (eState == TRK_EDIT_VISIBILITY_VALUE) rounded(pBitmap, kWhite, 432, 293, vw + 19, 31, 3, true);
  vText(pBitmap, 437, 297, f, phrase(s_TrkEdit.bVisible != FALSE ? &Visible : &Track_Hidden, lang), kBlack);
  // Style and its sample.
  rounded(pBitmap, kDarkGrey, 432, 232, 232, 33, 3, false);
  if (eState == TRK_EDIT_STYLE_VALUE) rounded(pBitmap, kWhite, 432, 233, 232, 31, 3, true);
  // Drawn after the white field, which would otherwise cover it.
  T_NAV_EDIT_vDrawTrackStyleSample(pBitmap, s_TrkEdit.u32Style);
  // Colour.
  if (colourRow) {
    rounded(pBitmap, kDarkGrey, 432, 172, 232, 33, 3, false);
    if (eState == TRK_EDIT_COLOR_VALUE) rounded(pBitmap, kWhite, 432, 173, 232, 31, 3, true);
    vBox(pBitmap, kDarkGrey, 436, 176, 224, 25, false);
    // Limits the colour to 15, so the table entry stays at or below 163.
    vBox(pBitmap, kChartColours + std::min<U32>(s_TrkEdit.u32ActualColor, 15), 437, 177, 222, 23, true);
  }
  // Save.
  const char* save = phrase(&Save, lang);
  const S32 sw = tw(f, save);
  // The button grows with the word: a width of 40 gives an outline of 63 and puts the arrow at x
  // 341.
  rounded(pBitmap, kDarkGrey, 295, 112, sw + 23, 33, 3, false);
  if (eState == TRK_EDIT_SAVE) {
    rounded(pBitmap, kWhite, 295, 113, sw + 21, 31, 3, true);
    U_MENU_vDrawArrowRight(pBitmap, POINT{sw + 301, 117}, 23, colour(kBlack));
  }
  vText(pBitmap, 300, 117, f, save, kBlack);
  // Footer.
  rounded(pBitmap, kBlack, 290, 18, 380, 76, 5, false);
  // A second outline one pixel inside the first makes the footer frame two pixels thick, like the
  // frame of the body above it.
  rounded(pBitmap, kBlack, 291, 19, 378, 74, 3, false);
  creation_line(pBitmap, f, w, lang);
  count_line(pBitmap, f, w, lang);
}

void T_NAV_vCurrentTrackAppearanceRender(BITMAP* pBitmap) {
  if (pBitmap != nullptr) appearance(pBitmap, false);
}

void T_NAV_vTrackDefaultsRender(BITMAP* pBitmap) {
  if (pBitmap != nullptr) appearance(pBitmap, true);
}

// Chooses the drawing by the dialog state; a state that is not one of the three draws nothing.
void T_NAV_EDIT_vTrackRender(U32 u32State, BITMAP* pBitmap) {
  switch (u32State) {
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
      T_NAV_vCurrentTrackAppearanceRender(pBitmap);
      break;
    case NAV_EDIT_TRACK:
      T_NAV_vEditTrackRender(pBitmap);
      break;
    case NAV_EDIT_TRACK_DEFAULT:
      T_NAV_vTrackDefaultsRender(pBitmap);
      break;
    default:
      break;
  }
}

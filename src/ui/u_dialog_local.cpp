// Dialogs confined to one pane of a split view: placed between a left and a
// right clip edge, with optional icons beside the soft-key labels and an
// optional statement icon.
#include <algorithm>
#include <cstring>

#include "graphics/g_icon.h"
#include "runtime/u_wstring.h"
#include "ui/u_dialog.h"
#include "ui/u_dialog_internal.h"

using namespace u_dialog;

namespace {

// The right edge the box keeps clear of, and the left edge it keeps from.
constexpr double kRightLimit = 764.84375;
constexpr double kLeftLimit = 35.15625;

void draw_local(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* lines, U32 n, U32 width, const FONT_DEF* pFont,
                const char* pLeftLabel, const char* pRightLabel, JUSTIFICATION tj, JUSTIFICATION bj, BOOLEAN NoOption,
                BOOLEAN YesOption, BOOLEAN bTrailer, U32 u32WidthOverride, S32 clipLeft, S32 clipRight,
                const ICON* pStatementIcon, const ICON* pLeftIcon, const ICON* pRightIcon, bool iconRoom, U32 wrap) {
  const bool soft = NoOption != FALSE || YesOption != FALSE;
  const bool bothIcons = pLeftIcon != nullptr && pRightIcon != nullptr;
  const Heights h =
      generic_heights(n, soft, 0, pTitle != nullptr, bTrailer != FALSE, bothIcons ? 34 : 0, 80, bothIcons ? 34 : 0);
  const S32 H = SCREEN_PIXELS_HIGH;
  const S32 bh = static_cast<S32>(h.u32BoxHeight);
  const S32 right = clipRight >= SCREEN_PIXELS_WIDE ? SCREEN_PIXELS_WIDE : clipRight;
  const S32 drawWidth = static_cast<S32>(u32WidthOverride != 0 ? u32WidthOverride : width);
  POINT corner{0, (H - bh) / 2};
  switch (bj) {
    case JUSTIFICATION_TOP:
      corner.y = H - bh;
      break;
    case JUSTIFICATION_BOTTOM:
      corner.y = 0;
      break;
    case JUSTIFICATION_TOP_CENTER:
      corner.y = H / 2 + (H / 2 - bh) / 2;
      break;
    case JUSTIFICATION_BOTTOM_CENTER:
      corner.y = (H / 2 - bh) / 2;
      break;
    default:
      break;
  }
  const S32 left = bj == JUSTIFICATION_SCREEN_CENTER ? 0 : clipLeft;
  if (u32WidthOverride != 0) {
    corner.x = clipLeft + (SCREEN_PIXELS_WIDE - clipLeft - drawWidth) / 2;
    if (corner.x < clipLeft) corner.x = clipLeft + 4;
  } else {
    corner.x = left + (right - left - drawWidth) / 2;
    if (left > 0 && corner.x + drawWidth > kRightLimit) {
      corner.x = static_cast<S32>(kRightLimit - drawWidth);
    } else if (left <= 0 && corner.x < kLeftLimit) {
      corner.x = 35;
    }
  }
  // With a width override only the override frame is drawn: a second frame
  // at the computed width over the same corner would cut through the first.
  const Body b{pTitle,    lines,      n,           width, static_cast<U32>(drawWidth),
               pFont,     pLeftLabel, pRightLabel, tj,    NoOption,
               YesOption, bTrailer,   0,           100,   pLeftIcon,
               pRightIcon};
  draw_body(pBitmap, corner, h, b);
  if (pStatementIcon != nullptr && (n == 0 || iconRoom)) {
    // Centred in the text area, its top at the first line's position.
    const S32 top = corner.y + static_cast<S32>(h.u32MessageHeight) - static_cast<S32>(h.u32TopGap);
    const POINT at{corner.x + (static_cast<S32>(width) - static_cast<S32>(G_ICON_u32GetWidth(pStatementIcon))) / 2,
                   top - static_cast<S32>(G_ICON_u32GetHeight(pStatementIcon))};
    G_ICON_vPut(pBitmap, pStatementIcon, &at);
  }
  record(corner, static_cast<U32>(drawWidth), h, n, wrap);
}

// Width and lines of a pane dialog's text.
U32 local_lines(const char* pTitle, const char* pString, const FONT_DEF* pFont, const ICON* pStatementIcon,
                LINEOFTEXT* lines, U32* pWidth, U32* pWrap, bool* pIconRoom) {
  *pIconRoom = false;
  if (pString == nullptr || U_WSTRING_bIsStringNull(pString) != FALSE) {
    *pWidth = 94;
    *pWrap = 0;
    if (pStatementIcon == nullptr) return 0;
    // Two empty lines of room for the statement icon.
    lines[0] = LINEOFTEXT{"", 0, 0, FALSE};
    lines[1] = LINEOFTEXT{"", 0, 0, FALSE};
    *pIconRoom = true;
    return 2;
  }
  const U32 tw = wrap_measure(pString, pFont);
  if (pTitle != nullptr || tw > 381) {
    *pWidth = 320;
    *pWrap = 226;
    return U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, 226, FALSE);
  }
  *pWidth = tw + 94;
  *pWrap = tw;
  // One pixel wider, so that a single word that exactly fills it is not cut.
  return U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, static_cast<U16>(tw + 1), FALSE);
}

}  // namespace

void U_DIALOG_vDrawLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                          const FONT_DEF* pFont, const char* pLeftLabel, const char* pRightLabel,
                                          JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification,
                                          BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer, U32 u32WidthOverride,
                                          S32 s32ClipLeft, S32 s32ClipRight, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  U32 width = 0;
  U32 wrap = 0;
  bool iconRoom = false;
  const U32 n = local_lines(pTitle, pString, pFont, pStatementIcon, lines, &width, &wrap, &iconRoom);
  draw_local(pBitmap, pTitle, lines, n, width, pFont, pLeftLabel, pRightLabel, TextJustification, BoxJustification,
             NoOption, YesOption, bTrailer, u32WidthOverride, s32ClipLeft, s32ClipRight, pStatementIcon, pLeftIcon,
             pRightIcon, iconRoom, wrap);
}

void U_DIALOG_vDraw2SentenceLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                                   const char* pString2, const FONT_DEF* pFont, const char* pLeftLabel,
                                                   const char* pRightLabel, JUSTIFICATION TextJustification,
                                                   JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                                   BOOLEAN bTrailer, U32 u32WidthOverride, S32 s32ClipLeft) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES * 2];
  U32 width = 0;
  U32 wrap = 0;
  bool iconRoom = false;
  U32 n = local_lines(pTitle, pString, pFont, nullptr, lines, &width, &wrap, &iconRoom);
  if (pString2 != nullptr && n < U_DIALOG_MAX_LINES) {
    const U32 w2 = wrap_measure(pString2, pFont);
    if (wrap == 0 || w2 > wrap) {
      // The second text decides the width when it is the wider one.
      LINEOFTEXT first[U_DIALOG_MAX_LINES];
      U32 width2 = 0;
      U32 wrap2 = 0;
      local_lines(pTitle, pString2, pFont, nullptr, first, &width2, &wrap2, &iconRoom);
      width = width2;
      wrap = wrap2;
    }
    const U16 w = static_cast<U16>(wrap == 226 ? 226 : wrap + 1);
    n = pString != nullptr ? U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, w, FALSE) : 0;
    n += U_DIALOG_u16ExtractTextIntoLines(pString2, lines + n, pFont, w, FALSE);
  }
  n = std::min<U32>(n, U_DIALOG_MAX_LINES);
  draw_local(pBitmap, pTitle, lines, n, width, pFont, pLeftLabel, pRightLabel, TextJustification, BoxJustification,
             NoOption, YesOption, bTrailer, u32WidthOverride, s32ClipLeft, SCREEN_PIXELS_WIDE, nullptr, nullptr,
             nullptr, false, wrap);
}

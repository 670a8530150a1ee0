// The dialog toolkit: text wrapping, bevelled dialog boxes, message blocks
// and banners, drawn into a layer's BITMAP (y up, anchors at lower-left
// corners). It only draws; the owning task handles the keys.
//
// Every text is narrow or wide according to the current language
// (runtime/u_wstring.h). Colours are entries of the colour table by index.
//
// Threads: the toolkit keeps its line copies and the popup record in statics
// and takes no lock. One drawing thread at a time (the view task's).
#pragma once

#include "graphics/g_font_def.h"
#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

enum JUSTIFICATION : U32 {
  JUSTIFICATION_NOT_USED = 0,
  JUSTIFICATION_LEFT = 1,
  JUSTIFICATION_RIGHT = 2,
  JUSTIFICATION_CENTER = 3,
  JUSTIFICATION_TOP = 4,
  JUSTIFICATION_BOTTOM = 5,
  JUSTIFICATION_TOP_CENTER = 6,
  JUSTIFICATION_BOTTOM_CENTER = 7,
  JUSTIFICATION_SCREEN_CENTER = 8,
  JUSTIFICATION_BT_SCAN_SPECIAL = 9,
};

enum INFO_ICON_TYPE : U32 {
  ICON_NULL = 0,
  ICON_INCOMING_PHONE_CALL = 1,
  ICON_MISSED_PHONE_CALL = 2,
  ICON_NORMAL_MESSAGE = 3,
  ICON_ATTACTMENT_MESSAGE = 4,
  NUMBER_OF_ICONS = 5,
};

// One line of wrapped text; it points into the caller's text.
struct LINEOFTEXT {
  const char* pcStartOfText;
  U8 u8NumberOfCharsInLine;  // bytes of the line (2 per character in wide text)
  U16 u16WidthOfLine;        // pixels, less 1 (8-bit text) or 2 (wide text)
  BOOLEAN bIndent;           // a continuation line the caller draws indented
};

inline constexpr int U_DIALOG_MAX_LINES = 20;

// Colour-table entries of the toolkit.
inline constexpr U32 DIALOG_BLACK = 32;
inline constexpr U32 DIALOG_SEPARATOR = 35;
inline constexpr U32 DIALOG_GREY = 236;
inline constexpr U32 DIALOG_DARK_GREY = 237;
inline constexpr U32 DIALOG_SLATE = 238;
inline constexpr U32 DIALOG_NEAR_BLACK = 239;
inline constexpr U32 DIALOG_LIGHT_GOLD = 240;
inline constexpr U32 DIALOG_GOLD = 241;
inline constexpr U32 DIALOG_DARK_GOLD = 242;
inline constexpr COLOR DIALOG_TEXT_WHITE = 0xFFFF;

// ---- Text wrapping (u_dialog_wrap.cpp) ----

// Breaks a text into at most 20 lines no wider than u16WidthInPixels: 8-bit
// text and the wide English text of language 26 at spaces (a word wider than
// the width is cut; the two characters backslash and n at the end of a word
// force a break), the other Unicode languages between any two characters.
// Every line but the first gets bIndent := bLeftJustifyIndent. Returns the
// number of lines; an empty text gives 0 and leaves the array untouched.
U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray, const FONT_DEF* pFont,
                                     U16 u16WidthInPixels, BOOLEAN bLeftJustifyIndent);
// Width of the widest space-separated word of an 8-bit text (0 when none).
U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont);

// ---- Dialog boxes (u_dialog.cpp, u_dialog_local.cpp) ----

// The geometry the last generic dialog was drawn with (tests and callers
// that place things around a box read it).
struct DIALOG_GEOMETRY {
  POINT ptBox;  // lower-left corner
  U32 u32Width;
  U32 u32Height;  // box height
  U32 u32MessageHeight;
  U32 u32TopGap;
  U32 u32Lines;
  U32 u32WrapWidth;      // width the front-end wrapped at (0 when not wrapped by it)
  S32 s32FirstBaseline;  // y of line 0's baseline
};
const DIALOG_GEOMETRY* U_DIALOG_pLastGeometry();

void U_DIALOG_vDrawBorderAndTitle(BITMAP* pBitmap, const POINT* pAnchor, const char* pTitle,
                                  JUSTIFICATION TitleJustification, U32 u32BoxWidth, U32 u32BoxHeight,
                                  U32 u32MessageHeight, BOOLEAN bTrailer);
void U_DIALOG_vDrawGenericDialog(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLines, U32 u32MessageBoxWidth,
                                 const FONT_DEF* pFont, const char* pLeftLabel, const char* pRightLabel,
                                 JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification, BOOLEAN NoOption,
                                 BOOLEAN YesOption, U32 u32NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                 U32 u32ExtraLeftMargin, U32 u32HeightOverride);
void U_DIALOG_vDrawGenericDialogWithImage(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLines,
                                          U32 u32MessageBoxWidth, const FONT_DEF* pFont, const char* pLeftLabel,
                                          const char* pRightLabel, JUSTIFICATION TextJustification,
                                          JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                          U32 u32NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                          U32 u32ExtraLeftMargin, U32 u32HeightOverride, const ICON* pImage);
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, const ICON* pIcon1,
                          const ICON* pIcon2, JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification);
void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString, const FONT_DEF* pFont,
                                     const char* pLeftLabel, const char* pRightLabel, JUSTIFICATION TextJustification,
                                     JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                     BOOLEAN bTrailer, U32 u32WidthOverride);
void U_DIALOG_vDraw2SentenceDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                              const char* pString2, const FONT_DEF* pFont, const char* pLeftLabel,
                                              const char* pRightLabel, JUSTIFICATION TextJustification,
                                              JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption);
void U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(BITMAP* pBitmap, const char* pTitle, const ICON* pIcon,
                                                          const char* pString, const char* pString2,
                                                          const FONT_DEF* pFont, const char* pLeftLabel,
                                                          const char* pRightLabel, JUSTIFICATION TextJustification,
                                                          JUSTIFICATION BoxJustification, BOOLEAN NoOption,
                                                          BOOLEAN YesOption, U32 u32Width, U32 u32Height);
void U_DIALOG_vDrawDialogWithFixedImage(BITMAP* pBitmap, const char* pTitle, char* const* ppStrings,
                                        U32 u32NumberOfStrings, const FONT_DEF* pFont, const char* pLeftLabel,
                                        const char* pRightLabel, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                        BOOLEAN bTrailer, U32 u32WidthOverride, const ICON* pIcon);
// Phone-message popup: up/down arrow code 1 up, 2 down, 3 both, else none.
void U_DIALOG_vDrawTextMsgPopup(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLines, U32 u32NumberOfLines,
                                const FONT_DEF* pFont, U32 u32UpDownArrow, U32 u32TotalMessages, BOOLEAN bAttachment);
void U_DIALOG_vDrawLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                          const FONT_DEF* pFont, const char* pLeftLabel, const char* pRightLabel,
                                          JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification,
                                          BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer, U32 u32WidthOverride,
                                          S32 s32ClipLeft, S32 s32ClipRight, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon);
void U_DIALOG_vDraw2SentenceLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                                   const char* pString2, const FONT_DEF* pFont, const char* pLeftLabel,
                                                   const char* pRightLabel, JUSTIFICATION TextJustification,
                                                   JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                                   BOOLEAN bTrailer, U32 u32WidthOverride, S32 s32ClipLeft);

// The popup record: set around the popup's generic dialog.
extern BOOLEAN s_bIsPopupBox;
extern POINT s_ptPopupBox;
extern U32 s_u32PopupBoxHeight;

// ---- Message blocks and banners (u_dialog_banner.cpp) ----

// Wrapped text on a filled rectangle u32BoxWidth wide at the anchor; box
// justification TOP, BOTTOM or CENTER (any other is fatal: the unit resets).
// Lines are U_DIALOG_u32LineSpacing(pFont) + u32PixelsBetweenLines apart and
// the block is that times the lines + 2 high. Returns the block's height.
// Callers pass only the constants above, never a value read from outside.
// The distance between two lines of a message block in a face: the face's
// own line spacing at its pixel size (what its ascenders and descenders
// need), never less than its nominal size.
U32 U_DIALOG_u32LineSpacing(const FONT_DEF* pFont);
U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U32 u32PixelsBetweenLines,
                                 JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification,
                                 const POINT* ppointAnchor, U32 u32BoxWidth, COLOR colorBackground,
                                 COLOR colorForeground);
void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, const POINT* ppointAnchor, U32 u32BoxWidth,
                                        COLOR colorBackground, COLOR colorForeground, COLOR colorOutline);
void U_DIALOG_vDrawDialogAlarm(BITMAP* pBitmap, const char* pString);
void U_DIALOG_vDrawDialogGenericNotification(BITMAP* pBitmap, const char* pString);
// The rows the notification banner of pString takes above its base, its
// frame's top line included (35 for one line).
U32 U_DIALOG_u32NotificationHeight(const char* pString);
void U_DIALOG_vDrawDialogGenericNotificationWithIcon(BITMAP* pBitmap, const char* pString, INFO_ICON_TYPE eIcon);

// The geometry of the last banner drawn (lower-left corner, size, line count).
struct BANNER_GEOMETRY {
  POINT ptCorner;
  U32 u32Width;
  U32 u32Height;
  U32 u32InnerHeight;
  U32 u32Lines;
  S32 s32FirstBaseline;
  S32 s32TextX;  // x of the first line's start
  S32 s32IconX;  // icon's lower-left corner, -1 without icon
  S32 s32IconY;
};
const BANNER_GEOMETRY* U_DIALOG_pLastBanner();

// ---- Shared by the toolkit's files ----
namespace u_dialog {
COLOR color(U32 index);
// The faces of the current language: title (19), soft-key labels (17 bold),
// small text (14).
const FONT_DEF* title_font();
const FONT_DEF* label_font();
const FONT_DEF* small_font();
// Draws a line of at most u32MaxBytes bytes (narrow) or u32MaxBytes / 2 units
// (wide), copied with a two-byte terminator, at (x, y).
void put_line(BITMAP* pBitmap, const char* pText, U32 u32Bytes, S32 x, S32 y, COLOR c, const FONT_DEF* pFont);
// Width of a whole text.
U32 text_width(const char* pText, const FONT_DEF* pFont);
S32 screen_width(const BITMAP* pBitmap);
S32 screen_height(const BITMAP* pBitmap);
}  // namespace u_dialog

// The info task (INFOTASK 10, mailbox M_INFO published as "TINF") and the
// readouts library that every view draws its data boxes with.
//
// The task owns the readout mode ("SDBO"), the five readout slots of the
// sonar views ("SIS1".."SIS5") and of the views shown while navigating
// ("SC50".."SC54"), the menus in which the user fills them, the one-second
// blink phase and the four info colours in entries 128-131 of the colour
// table. It draws nothing; the text, box and geometry functions below run in
// their caller's thread (normally the view task) and read the task's state
// without a lock: each is one word, and a stale value only delays a change by
// one redraw.
//
// A readout is chosen by storing the id of a readout descriptor item in a
// slot: a 'B' item (offered in both lists) or a 'Q' item (offered only while
// navigating) whose value names the live item shown (D_FCID) or a function
// that draws the whole box (D_POINTER, INFO_BOX_RENDERING_FUNCTION); the
// item's text is the name offered in the menus.
#pragma once

#include <ctime>

#include "graphics/g_font_def.h"
#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/language.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/t_view.h"

// ---- Vocabulary ----
enum DIGITS_FORMAT : U32 {
  DONT_FORCE = 0,
  SMALL_TENTHS = 1,
  LARGE_TENTHS = 2,
  NO_TENTHS = 3,
};

enum INFO_BOX_STYLE : U32 {
  IBS_NONE = 1,
  IBS_GRAY_ROUNDED_BORDER = 2,
  IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND = 3,
  IBS_ALWAYS_BLACK_ROUNDED_BAR = 4,
  IBS_DK_GRAY_ROUNDED_BAR = 5,
  IBS_LT_GRAY_ROUNDED_BAR = 6,
  IBS_WHITE_ROUNDED_BAR = 7,
  IBS_BLACK_BAR = 8,
  IBS_RED_BAR = 9,
  IBS_WHITE_BAR = 10,
  IBS_ALWAYS_WHITE_BAR = 11,
  IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR = 12,
  IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER = 13,
  IBS_DRUVE_LIGHT_GRAY_BAR = 14,
  IBS_DRUVE_DARK_GRAY_BAR = 15,
  IBS_DRUVE_QUORVELLIN_YELLOW_BAR = 16,
};

enum INFO_JUSTIFICATION : U32 {
  INSTRUMENTATION_JUSTIFY_LEFT = 1,
  INSTRUMENTATION_JUSTIFY_CENTER = 2,
  INSTRUMENTATION_JUSTIFY_RIGHT = 3,
  INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK = 4,
  CHARTPLOTTER_JUSTIFY_RIGHT = 5,
  JUSTIFY_LEFT = 6,
  JUSTIFY_CENTER = 7,
  JUSTIFY_RIGHT = 8,
  JUSTIFY_LEFT_INDENTED = 9,
};

enum VIB_DIRECTION : U32 {
  VIBD_DOWN = 0,   // stacked
  VIBD_RIGHT = 1,  // side by side
};

// A descriptor's D_POINTER value: draws one complete box at the lower-left
// corner.
using INFO_BOX_RENDERING_FUNCTION = void (*)(BITMAP* pBitmap, POINT* pptCorner, VIB_DIRECTION eDirection, U32 nLang);

// The choice lists hold at most this many entries, "Off" included.
inline constexpr U32 T_INFO_MAX_CHOICES = 100;
// The value text: at most 32 characters, wide in the Unicode languages, with
// the terminator.
inline constexpr U32 T_INFO_VALUE_TEXT_BYTES = 2 * 32 + 2;
// The colour-table entries of the info palette.
inline constexpr U32 T_INFO_PALETTE_FIRST_ENTRY = 128;
inline constexpr U32 T_INFO_PALETTE_ENTRIES = 4;
// The blink phase's period.
inline constexpr TICKS T_INFO_BLINK_MS = 1000;

// ---- The task ----
// The entry: start (mailbox, defaults, subscriptions, "ITAW"/"BTAW"), then the
// wait loop until T_INFO_vRequestStop.
void T_INFO_vMain();
void T_INFO_vStart();
// One turn of the loop for the semaphore that fired.
void T_INFO_vHandle(SEMA fired);
const SEMA* T_INFO_psWaitList();
// Asks the loop to end at its next turn (tests; the unit never stops it).
void T_INFO_vRequestStop();
// Tests: back to the state of a fresh process.
void T_INFO_vResetForTests();

// Publishes the default slots, "SDBO" and "SFMT" (normal or ice-mode set by
// "SICE"): at priority 2 when forced, else at 15 so that an owned value stays.
void T_INFO_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// Rebuilds the choice lists and (re)registers the readout menus.
void T_INFO_vUpdateInfoboxChoices();
// Fills a choice list ("Off" first, then every item whose id begins with
// cMatch and has a text, sorted by its name in nLang over 10 characters);
// returns the count (at most T_INFO_MAX_CHOICES).
U32 vFetchAllBeginningWith(char cMatch, const ARRAY_OF_STRING_PTRS** choices, U32* values, U32 nLang);
// Merges a B list into a copy of a Q list (both of `qCount`/`bCount`
// entries): each B entry goes in front of the first merged entry whose name
// does not sort before it; an entry whose value equals the one found there is
// dropped. Never more than T_INFO_MAX_CHOICES entries; returns the count.
U32 T_INFO_u32MergeChoices(const ARRAY_OF_STRING_PTRS* const* qChoices, const U32* qValues, U32 qCount,
                           const ARRAY_OF_STRING_PTRS* const* bChoices, const U32* bValues, U32 bCount,
                           const ARRAY_OF_STRING_PTRS** merged, U32* mergedValues, U32 nLang);
// The lists last built (tests and the menus): count and entries.
U32 T_INFO_u32Choices(char cList, const ARRAY_OF_STRING_PTRS* const** pChoices, const U32** pValues);

BOOLEAN T_INFO_bBlinkState();
DATA_BOX_OPTION T_INFO_eDataBoxOption();
BOOLEAN T_INFO_bChirpLabelOn();
BOOLEAN T_INFO_bUseInvertedXTEBoatIcon();
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);
void T_INFO_vSetAlpha(U32 u32AlphaVector);
U8 T_INFO_u8Alpha();
// Writes the info palette of a "SPAL" value into entries 128-131.
void T_INFO_vApplyPalette(U32 u32Palette);

BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid);
BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid);
BOOLEAN T_INFO_bFCIDIsValidBoxSelection(int nBox);

// ---- Readout text ----
S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eDigitsFormat, U32 nLang, S32 nValueStringSize, S32* pnValueWidth,
                        S32* pnUnitsWidth);
// psValue holds T_INFO_VALUE_TEXT_BYTES, psUnits 21 bytes (42 wide).
void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits, const FONT_DEF* pValueFont,
                     const FONT_DEF* pUnitFont, U32 nLang);
// Time and date texts of a UTC time by "SLTZ", "SDST", "SITF" and "SIDF";
// each text holds at least 40 bytes; either may be null.
void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                             BOOLEAN* pbBlinkStateOn, BOOLEAN bForceUnicode);
void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                        BOOLEAN* pbBlinkStateOn);
// The readout form of the clock (no seconds, no AM/PM), wide in the Unicode
// languages; empty for a time of 0.
void T_INFO_vFormatClock(time_t nTime, char* sTime);
void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue);
void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths);
BOOLEAN T_INFO_pSplitTenths(char* pSource, char* pInteger, char** ppTenths, BOOLEAN bKeepDecimal);

// ---- Boxes ----
S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang);
S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, INFO_BOX_STYLE eBoxStyle, INFO_JUSTIFICATION eJustification,
                              U32 nLang);
S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eBoxStyle,
                        INFO_JUSTIFICATION eJustification, U32 nLang);
S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eBoxStyle, U32 nLang);
S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                                 const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                                 U32 nLang);
void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                         INFO_BOX_STYLE eBoxStyle);
void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* ppt, FOURCHARID fcid, const FONT_DEF* pUnitsFont, U32 nLang);
void T_INFO_vDrawText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, const ARRAY_OF_STRING_PTRS* pString,
                      const FONT_DEF* pFont, U32 nLang);
void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, const ARRAY_OF_STRING_PTRS* pString,
                               const FONT_DEF* pFont, U32 nLang);
void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, const ARRAY_OF_STRING_PTRS* pString,
                           const FONT_DEF* pFont, U32 nLang);
// The title of a box by the live item it shows; null when it has none.
const ARRAY_OF_STRING_PTRS* T_INFO_pBoxTitle(FOURCHARID fcid);
// The font of the same face one size step smaller (71 or 62 to 44, 44 to 38,
// 38 to 32, 32 to 26, 26 to 21); any other font unchanged.
const FONT_DEF* T_INFO_pSmallerFont(const FONT_DEF* pFont);
// The bold font of a size in the current language's face (Latin bold or the
// Unicode face).
const FONT_DEF* T_INFO_pFont(U32 u32Size);

// ---- Geometry ----
U32 T_INFO_u32XOrigin();
S32 T_INFO_nBoxWidth_Common(S32 nMinY, S32 nMaxY, const FOURCHARID* fcidSelection);
S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY);
S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY);

extern const FOURCHARID fcidSelectionSonar[5];
extern const FOURCHARID fcidSelectionNavigation[5];
extern const FOURCHARID fcidSelectionTrackChart[5];

// The navigation info boxes: composite readouts of the data-box column that
// a function of their own draws (position, time and date, time only,
// sunrise and sunset, moon phases, and the navigation boxes of two values or
// three rows), each an INFO_BOX_RENDERING_FUNCTION that the navigation task
// stores as the value of its box item once a receiver is found. Beside them:
// the large time row of the big-digit views, the AM/PM marker of the
// readouts, and the data-box layer of the bird's-eye view.
//
// Every box is 158 x 94 pixels with its lower-left corner at the anchor (y
// up); unless it says otherwise it draws the readouts' semi-transparent bar
// first. Texts are colour-table entry 35 and dividers entry 236, in the
// readouts' bold face of the language (T_INFO_pFont).
//
// Everything runs in the thread that draws the readouts (the view task);
// waypoint names and icons are read through the store's calls, which lock
// RES_NAV_DATA themselves; the almanac is reached through
// chartoverlay_hooks.h.
#pragma once

#include <array>
#include <ctime>

#include "nav/nav_hooks.h"
#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_view.h"
#include "unit/t_info.h"

// ---- Geometry ----
inline constexpr S32 T_NAV_INFOBOX_WIDTH = 158;
inline constexpr S32 T_NAV_INFOBOX_HEIGHT = 94;
// Colour-table entries of the texts and the dividers.
inline constexpr U32 T_NAV_INFOBOX_TEXT_ENTRY = 35;
inline constexpr U32 T_NAV_INFOBOX_DIVIDER_ENTRY = 236;
// The moon box's cells are this wide (two columns).
inline constexpr S32 T_NAV_INFOBOX_MOON_COLUMN = 79;
// The AM/PM marker's text: 20 bytes with the terminator.
inline constexpr U32 T_NAV_INFOBOX_UNIT_TEXT_BYTES = 20;

// ---- The boxes ----
// One box: the navigation task's draw id, the item it is registered under,
// its title and its renderer.
struct T_NAV_INFOBOX_ENTRY {
  NAV_DRAW eDraw;
  FOURCHARID fcidItem;
  const ARRAY_OF_STRING_PTRS* pTitle;
  INFO_BOX_RENDERING_FUNCTION pfnRender;
};
inline constexpr U32 T_NAV_INFOBOX_COUNT = 14;
extern const std::array<T_NAV_INFOBOX_ENTRY, T_NAV_INFOBOX_COUNT> T_NAV_INFOBOX_aBoxes;
// The renderer of a box's draw id; null for any other id.
INFO_BOX_RENDERING_FUNCTION T_NAV_INFOBOX_pfnRenderer(NAV_DRAW eDraw);

// Latitude over longitude ("ILTD", "ILND"), blinking while invalid.
void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Time over date ("IDTM"); nothing without a valid time.
void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// The time with a "Time" label; "---" on no background without a valid time.
void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Sunrise over sunset of the day of "IDTM" at the boat; nothing without the
// almanac's answer.
void IBRF_vRenderSunriseSunsetInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// The dates of the next four moon phases; nothing without the almanac's
// answer.
void IBRF_vRenderMoonPhaseInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Two-value boxes, drawn only while navigating ("INIP").
void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                        U32 nLang);
void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                        U32 nLang);
void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                       U32 nLang);
// The next waypoint's name over the time to go; with VIBD_RIGHT the anchor
// moves 158 pixels right after drawing.
void IBRF_vRenderWayPointOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Three-row boxes: a value, the next ("IDWP") or last waypoint of the route
// with its icon, a value.
void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                             U32 nLang);
void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                                  U32 nLang);

// ---- Shared layouts ----
// Two values, upper over lower, under dividers at y + 48 and y + 49.
void T_NAV_INFOBOX_vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper,
                                       FOURCHARID fcidLower);
// Three rows: the top value, the waypoint's icon (entry u8Icon of the large
// icons, when drawn) with the middle label and the name, the bottom value.
void IBRF_vRender3RowWaypointInfoBox955(BITMAP* pBitmap, POINT* ppt, U32 nLang, const char* pMiddleRowLabelText,
                                        const char* pWaypointName, FOURCHARID TopFcid, FOURCHARID BottomFcid,
                                        U8 u8Icon);

// ---- For the readouts ----
// The large time of the sonar instrument and big-digit views (no seconds, no
// AM/PM, bold 100 centred in u32Width) with its "Time" label; nothing
// without a valid time; no background.
void IBRF_vRenderTimeOnlyVexaInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, U32 u32Width, U32 u32Height);
// Clears the 20-byte unit text and, unless "SITF" is missing or 24-hour,
// writes the AM or PM marker of a broken-down time (the language's phrase,
// wide, in the Unicode languages).
void IBRF_vAddAmPm(char* pUnitString, const struct tm* pLocalTime);
// The marker of a UTC time as the user's clock shows it ("SLTZ" minutes and
// an hour more with "SDST", when both are readable), appended to sText
// (u32MaxBytes with the terminator; nothing when it would not fit).
void IBRF_vAppendAmPmOfTime(char* sText, U32 u32MaxBytes, time_t nTime);

// ---- The bird's-eye view's data boxes ----
// Draw function of INFO_BIRDS_EYE_LAYER: the chart view's instrument boxes.
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP* pBitmap,
                                                                 WINDOW_SPECIFICATION_POINTER psWindow);

// ---- Tests ----
// Every text the boxes draw themselves (not the value boxes of the
// readouts) is reported first: the text in the language's form, its font,
// the anchor and the colour.
using T_NAV_INFOBOX_TEXT_PROBE = void (*)(const char* pText, const FONT_DEF* pFont, S32 nX, S32 nY, COLOR color);
void T_NAV_INFOBOX_vSetTextProbeForTests(T_NAV_INFOBOX_TEXT_PROBE probe);

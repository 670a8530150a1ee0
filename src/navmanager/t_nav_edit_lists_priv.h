// What the pick lists' files share beyond the edit layer's own header: the
// choice tables of the "Sort By", "Direction" and page rows, the point
// panel's footer size, the lake rows' text and info box, and the helpers of
// the panel. Guarded by RES_NAV_EDIT like the rest of the layer's state.
#pragma once

#include "navmanager/t_nav_edit_priv.h"
#include "graphics/g_font_def.h"
#include "runtime/lsvc_gen.h"
#include "ui/u_menu_msg.h"

// The two lake lists of the chart sources.
inline constexpr U32 NAV_LAKELIST_TYPE_LAKE_CHART = 0;
inline constexpr U32 NAV_LAKELIST_TYPE_FISHING_DATA = 1;

// The choices of the sort row (values 0 to 6 in order) and of the route
// list's direction row (0 forward, 1 reverse).
extern const MENU_TITLE aSortByChoices[NAV_EDIT_SORT_CHOICES];
extern const U32 aSortByValues[NAV_EDIT_SORT_CHOICES];
extern const MENU_TITLE aDirectionChoices[2];
extern const U32 aDirectionValues[2];
// The page choices of the lake-chart list (five) and of the fishing-data
// list (four), values 0 to 4 and 0 to 3.
extern const MENU_TITLE aSortByChoicesLakeList[5];
extern const U32 aSortByValuesLakeList[5];
extern const MENU_TITLE aSortByChoicesCGLakeList[4];
extern const U32 aSortByValuesCGLakeList[4];
// The point panel's width and its info box's height (136).
extern POINT ptFooterSize;

// Sort comparators over two U16 record numbers of a lake list (type 0 the
// lake-chart list, 1 the fishing-data list).
int T_NAV_EDIT_nCompareLakeListItemsByName(const void* pW1, const void* pW2);
int T_NAV_EDIT_nCompareCGLakeListItemsByName(const void* pW1, const void* pW2);

namespace t_nav_edit_lists {

// The stored position format ('SIPF'); degrees and decimal minutes when it
// cannot be read.
NAV_FORMAT_ENUM ePositionFormat();
// Room of the lists' text buffers.
inline constexpr U32 kTextRoom = 256;
// A colour table entry; the regular and bold 17 and bold 14 faces of the
// current language; a phrase in a dialog's language.
COLOR colour(U32 entry);
const FONT_DEF* r17();
const FONT_DEF* b17();
const FONT_DEF* b14();
const char* phrase(MENU_TITLE table, U32 nLang);
// Appends a display text (wide in the wide-text languages) while it fits
// the room; plain ASCII widened in those languages.
void vAppend(char* pDest, U32 u32Room, const char* pSource);
void vAppendAscii(char* pDest, U32 u32Room, const char* pAscii);

// A lake row's text: the name cut to 40 bytes, followed by " (HD)" on a
// letter page of the lake-chart list for a high-definition lake when it
// still fits 40 bytes; widened in the wide-text languages. pText holds
// kLakeTextRoom bytes.
inline constexpr U32 kLakeTextRoom = 128;
void vLakeText(U16 u16Record, char* pText);
// The info box of a selected lake under the panel (x, width, the panel's
// info base b of the waypoint box).
void vDrawLakeInfo(BITMAP* pBitmap, S32 x, S32 w, S32 b, U16 u16Record);
// The lake list shown: 0 the lake-chart list, 1 the fishing-data list.
U32 u32LakeListType();
// Clears every list record and the lake flags (tests).
void vResetForTests();

}  // namespace t_nav_edit_lists

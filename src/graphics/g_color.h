// The process-wide 256-entry colour table through which most code names its
// colours, and the calls that rewrite its sections.
//
// Sections and their owners: 0-31 the 2-D sonar view's colour scheme (sonar
// history), 80-95 the icon palette, 96-111 and 148-195 the chart colours and
// the chart vendor's palette (chart task), 128-131 the data boxes (readouts
// task), 166 the point-of-sale colour (display task).
//
// No lock: the table is written at start-up and on palette changes while
// other tasks read it; a reader may see a section half old and half new
// during a change, and the next redraw shows the new colours.
#pragma once

#include "runtime/types.h"

inline constexpr U32 COLOR_TABLE_ENTRIES = 256;

// Points at the table from start-up on; entry i is gCOLOR_pcolColorTable[i].
extern COLOR* gCOLOR_pcolColorTable;

// RGB565 from 8-bit components.
constexpr COLOR COLOR_colorFromRgb(U32 r, U32 g, U32 b) {
  return static_cast<COLOR>(((r / 8) << 11) | ((g / 4) << 5) | (b / 8));
}

struct POS_COLOR_VARIATION {
  U32 u32Index;
  COLOR colorStandard;
  COLOR colorPOS;
};

// Entry u32StartIndex + i becomes pcolorSource[i], i ascending.
void COLOR_vSetColorTableSection(U32 u32StartIndex, U32 u32Count, const COLOR* pcolorSource);
// pcolorDest[i] = entry u32StartIndex + i.
void COLOR_vFetchColorTableSection(U32 u32StartIndex, U32 u32Count, COLOR* pcolorDest);
// Entry u32DestinationIndex + i becomes entry u32SourceIndex + i, i ascending
// (an overlapping copy towards higher entries repeats the first entries).
void COLOR_vCopyColorTableSection(U32 u32SourceIndex, U32 u32DestinationIndex, U32 u32Count);
// The point-of-sale variation table applied: its entries get their
// point-of-sale colours, or back their standard colours.
void COLOR_vSetPOSPalette();
void COLOR_vSetStandardPalette();

// Tests: the table back to its initial contents.
void COLOR_vResetForTests();

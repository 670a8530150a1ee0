// Fish history, fish symbols and the fish alarm.
//
// The sonar history scrolls one column per ping across an 820-column window.
// For each beam it keeps, beside the picture, a ring of 820 fish lists, one
// per column, managed here. A new column's fish are linked to the same fish
// in the twelve columns before it, so that a fish passing through the beam
// (an arch over several columns) is drawn as one symbol, at its newest
// sighting unless it moved clearly deeper, and so that the fish alarm sounds
// only for a fish seen for the first time. The module also draws the fish
// symbols with their depth labels, in the normal and the bottom-lock view.
//
// Lock: RES_FISHID, for the whole run of every call but S_FISHID_vCheckAlarm
// (called by the column code right after adding a column) and
// S_FISHID_vSetReverseScroll. Depths are samples of 26 µs at the speed of
// sound g_u32SpeedOfSoundInWater.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "sonar/full_screen_tsu.h"
#include "sonar/sonar_types.h"

struct FISH_TARGET_HISTORY {
  U16 u16IndexToMostRecentTargets;  // the newest column, 0 to 819
  FISH_TARGET_LIST Items[SONAR_HISTORY_COLUMNS];
};

enum FISH_SIZE_ALARM : U32 {
  FISH_SIZE_ALARM_OFF = 0,
  FISH_SIZE_ALARM_SML = 1,  // all sizes
  FISH_SIZE_ALARM_ML = 2,   // medium and large
  FISH_SIZE_ALARM_L = 3,    // large only
};

// Linking looks this many columns back.
inline constexpr U32 FISH_HISTORY_LINK_COLUMNS = 12;
// A fish this many samples deeper than its earlier sighting keeps the symbol
// on the earlier one.
inline constexpr U32 FISH_DEEPER_SAMPLES = 16;
// The label box: colour (RGB565) and alpha, the low byte of 0x333333.
inline constexpr COLOR FISH_LABEL_BOX_COLOR = 0x3A08;
inline constexpr U8 FISH_LABEL_BOX_ALPHA = static_cast<U8>(0x333333 & 0xFF);
static_assert(FISH_LABEL_BOX_ALPHA == 51);

// The symbols by beam and size (small, medium, large); beams 2 to 4 have none.
extern const ICON* const FishIconsHorizontal[NUMBER_OF_BEAMS][3];

// Half a foot and one and a half feet in samples at the speed of sound.
U32 S_FISHID_u32HalfFootSamples();
U32 S_FISHID_u32OneAndHalfFeetSamples();
// The column after / before c in the scroll direction.
U32 S_FISHID_u32NextColumn(U32 c);
U32 S_FISHID_u32PreviousColumn(U32 c);

void S_FISHID_vInitialiseHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
void S_FISHID_vSetReverseScroll(BOOLEAN bState);
BOOLEAN S_FISHID_bReverseScroll();
// Links the list's fish to the history (unless it is simulated) and stores it
// as the next column; the list is updated in place. At most six fish count.
void S_FISHID_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory, FISH_TARGET_LIST* pFishTargetList);
// Repeats the newest column as the next one; the symbols move to it.
void S_FISHID_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
// An empty, not simulated column.
void S_FISHID_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
// The fish alarm of the newest column: at most one of SEMA_FISH_ALARM_LARGE,
// _MEDIUM, _SMALL for the largest new fish the setting covers.
void S_FISHID_vCheckAlarm(const FISH_TARGET_HISTORY* pTargetHistory, const FISH_SIZE_ALARM FishAlarmSize);

// The depth label of a fish: "%.1f" below 9.95, else "%.0f" (narrow; the
// drawing widens it in the Unicode languages). At most 20 bytes with the end.
void S_FISHID_vFormatDepthLabel(double dValue, char acText[20]);

// Symbols and labels of the columns from screen column NewestColumn to
// OldestColumn on a pane from TopPixel down to BottomPixel showing samples
// u32UpperSamples to u32LowerSamples (exclusive); slanted: each older column
// one pixel lower.
void S_FISHID_vDrawStandardFishHistory(const BITMAP* pBmp, const FISH_TARGET_HISTORY* pTargetHistory,
                                       const PIXEL OldestColumn, const PIXEL NewestColumn, PIXEL BottomPixel,
                                       PIXEL TopPixel, const U32 u32UpperSamples, const U32 u32LowerSamples,
                                       const UNIT_TYPE DepthUnits, const COLOR NumberColor, const BOOLEAN bSlanted);
// The same with the bottom fixed on screen: the water from u32UpperSamples
// above each column's bottom (from the column store) to u32LowerSamples
// below it; the labels show the height above the bottom.
void S_FISHID_vDrawBottomLockFishHistory(const BITMAP* pBmp, const FISH_TARGET_HISTORY* pTargetHistory,
                                         const FULL_SCREEN_TSU* pTSUStore, const PIXEL LeftHandEdgePixel,
                                         const PIXEL RightHandEdgePixel, const U32 u32DisplayHeight,
                                         const U32 u32UpperSamples, const U32 u32LowerSamples,
                                         const UNIT_TYPE DepthUnits, const COLOR NumberColor);

// The pictures of the sonar menu lines, drawn by the sonar itself: the
// palette thumbnails of "Sonar Colors" (made from the sonar palettes), the
// fish-alarm choices and the line icons (sensitivity, chart speed, bottom
// lock, palette, upper and lower range, bottom range). All are ICON_PNG_IMAGE32 icons whose
// records are filled once, on first use.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/types.h"

enum SONAR_MENU_ICON : U32 {
  SONAR_ICON_SENSITIVITY = 0,
  SONAR_ICON_CHART_SPEED,
  SONAR_ICON_BOTTOM_LOCK,
  SONAR_ICON_PALETTE,
  SONAR_ICON_UPPER_RANGE,
  SONAR_ICON_LOWER_RANGE,
  SONAR_ICON_FISH_OFF,   // Off_icon
  SONAR_ICON_FISH_LRMS,  // LRMSfish_icon: large, medium and small fish
  SONAR_ICON_FISH_LRM,   // LRMfish_icon: large and medium
  SONAR_ICON_FISH_LR,    // LRfish_icon: large only
  SONAR_ICON_BOTTOM_RANGE,  // BottomRange_icon: the band kept above the bottom in bottom lock
  SONAR_ICON_COUNT,
};

inline constexpr S32 SONAR_LINE_ICON_SIZE = 24;
inline constexpr S32 SONAR_THUMBNAIL_WIDTH = 64;
inline constexpr S32 SONAR_THUMBNAIL_HEIGHT = 24;

const ICON* S_TRANSDUCER_pIcon(SONAR_MENU_ICON eIcon);
// The thumbnail of an "SSPL" value 1 to 22; null for any other value.
const ICON* S_TRANSDUCER_pPaletteThumbnail(U32 u32Palette);

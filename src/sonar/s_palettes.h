// The 22 sonar palettes the "SSPL" setting chooses from: 32 RGB565 colours
// each, entry 0 the background, 1..31 from the weakest to the strongest
// echo. The colour tables of the sonar views (s_grayscale.h) map samples onto
// entries 0..31 of the colour table, which the history loads from here.
//
// The tables are written by tools/palettes/gen_sonar_palettes.py into
// s_palettes.cpp; a test proves the committed file is its output.
#pragma once

#include "runtime/types.h"

inline constexpr U32 SONAR_PALETTE_ENTRIES = 32;
inline constexpr U32 SONAR_PALETTE_COUNT = 22;

// The values of "SSPL".
enum SONAR_PALETTE_ID : U32 {
  SONAR_2D_PALETTE_1 = 1,
  SONAR_2D_PALETTE_2 = 2,
  SONAR_2D_PALETTE_3 = 3,
  SONAR_2D_PALETTE_4 = 4,
  SONAR_2D_GRAY = 5,
  SONAR_2D_GRAY_INVERSE = 6,
  SONAR_2D_GREEN = 7,
  SONAR_2D_PALETTE_1_BLACK = 8,
  SONAR_2D_PALETTE_2_BLACK = 9,
  SONAR_2D_PALETTE_3_BLACK = 10,
  SONAR_2D_PALETTE_4_BLACK = 11,
  SONAR_2D_GRAY_BLACK = 12,
  SONAR_2D_GRAY_INVERSE_BLACK = 13,
  SONAR_2D_GREEN_BLACK = 14,
  SONAR_2D_AMBER1 = 15,
  SONAR_2D_AMBER2 = 16,
  SONAR_2D_RED_GREEN_YELLOW = 17,
  SONAR_2D_BLUE_GREEN_YELLOW_WHITE = 18,
  SONAR_2D_BLUE_GREEN_YELLOW_BLACK = 19,
  SONAR_ICE_PALETTE_1 = 20,
  SONAR_ICE_PALETTE_2 = 21,
  SONAR_ICE_PALETTE_3 = 22,
};

extern const COLOR acSonarPalette1WhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPalette2WhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPalette3WhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteOriginalWhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteGrayWhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteGrayInvWhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteGreenWhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPalette1BlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPalette2BlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPalette3BlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteOriginalBlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteGrayBlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteGrayInvBlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteGreenBlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteAmber1[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteAmber2[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteRedGreenYellow[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteBlueGreenYellowWhiteBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acSonarPaletteBlueGreenYellowBlackBG[SONAR_PALETTE_ENTRIES];
extern const COLOR acFlasherSonarPalette1[SONAR_PALETTE_ENTRIES];
extern const COLOR acFlasherSonarPalette2[SONAR_PALETTE_ENTRIES];
extern const COLOR acFlasherSonarPalette3[SONAR_PALETTE_ENTRIES];

// One row per "SSPL" value 1 to 22: the palette, the view's background
// colour and the frequency-indicator colour that go with it.
struct SONAR_PALETTE_INFO {
  SONAR_PALETTE_ID eId;
  const COLOR* pcolPalette;
  COLOR colorBackground;
  COLOR colorIndicator;
};
extern const SONAR_PALETTE_INFO s_asSonarPalettes[SONAR_PALETTE_COUNT];

// The row of an "SSPL" value; any value outside 1..22 gives the first.
inline const SONAR_PALETTE_INFO& S_PALETTE_sSonarPalette(U32 u32Sspl) {
  return s_asSonarPalettes[(u32Sspl >= 1 && u32Sspl <= SONAR_PALETTE_COUNT) ? u32Sspl - 1 : 0];
}

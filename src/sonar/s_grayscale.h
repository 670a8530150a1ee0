// Sonar colour tables: turn each 8-bit sample into a colour of the current
// colour table. The range between a lower and an upper clip is mapped onto
// the 32 levels of the sonar scale (entries 0 to 31) with a contrast curve;
// post-processing modes draw strong returns as a white line (entry 35),
// paint below the bottom black (entry 32) or use the inverted 32-level
// side-scan scale (entries 200 to 231) with clips from the imaging
// sensitivity tables.
#pragma once

#include <array>

#include "runtime/types.h"

enum POST_PROCESS_MODE : U32 {
  POST_PROCESS_NONE = 0,
  POST_PROCESS_WHITE_LINE = 1,
  POST_PROCESS_BOTTOM_BLACK = 2,
  POST_PROCESS_INVERSE = 3,
  POST_PROCESS_SIDESCAN = 4,
};

struct GRAYSCALE_TABLE {
  COLOR acColor[256];   // the colour of each sample value
  S32* ps32IndexTable;  // optional, owned by the caller: the level 0..31 of each sample value
  POST_PROCESS_MODE ePostProcessMode;
};

// Colour-table entries the tables use.
inline constexpr U32 GRAYSCALE_LEVELS = 32;
inline constexpr U32 GRAYSCALE_BOTTOM_BLACK_ENTRY = 32;
inline constexpr U32 GRAYSCALE_WHITE_LINE_ENTRY = 35;
inline constexpr U32 GRAYSCALE_SIDESCAN_FIRST_ENTRY = 200;
inline constexpr U32 GRAYSCALE_SIDESCAN_LAST_ENTRY = 231;

// Imaging sensitivity tables: lower (LE) and upper (UE) clips by sensitivity 0 to 30.
inline constexpr U32 IMAGING_SENSITIVITIES = 31;
using SENSITIVITY_CLIPS = std::array<U8, IMAGING_SENSITIVITIES>;
extern const SENSITIVITY_CLIPS s_u8Sensitivity455KhzUE, s_u8Sensitivity455KhzLE;
extern const SENSITIVITY_CLIPS s_u8Sensitivity455KhzUE_Gen2, s_u8Sensitivity455KhzLE_Gen2;
extern const SENSITIVITY_CLIPS s_u8Sensitivity455KhzUE_Gen3, s_u8Sensitivity455KhzLE_Gen3;
extern const SENSITIVITY_CLIPS s_u8Sensitivity800KhzUE, s_u8Sensitivity800KhzLE;
extern const SENSITIVITY_CLIPS s_u8Sensitivity800KhzUE_Gen2;
extern const std::array<U8, 30> s_u8Sensitivity800KhzLE_Gen2;  // used below sensitivity 11 only
extern const SENSITIVITY_CLIPS s_u8Sensitivity800KhzUE_Gen3, s_u8Sensitivity800KhzLE_Gen3;
extern const SENSITIVITY_CLIPS s_u8Sensitivity1200KhzUE, s_u8Sensitivity1200KhzLE;

// The 1200 kHz side- and down-imaging tables by sensitivity and a second
// index 0 to 74 (passed in the white-line-level argument in side-scan mode).
// Row s holds the 1200 kHz pair's clip for sensitivity s in every column.
inline constexpr U32 IMAGING_1200KHZ_COLUMNS = 75;
using SENSITIVITY_CLIPS_2D = std::array<std::array<U8, IMAGING_1200KHZ_COLUMNS>, IMAGING_SENSITIVITIES>;
extern const SENSITIVITY_CLIPS_2D s_u8SISensitivity1200KhzLE_DS, s_u8SISensitivity1200KhzUE_DS;
extern const SENSITIVITY_CLIPS_2D s_u8DISensitivity1200KhzLE_DS, s_u8DISensitivity1200KhzUE_DS;

// Rebuilds a table from the user's settings. u8Flags is the imaging kind:
// 2 or 5 take the frequency from "SDIF", 3 or 4 from "SSIF"; 4 and 5 select
// the 1200 kHz two-dimensional tables; 2 and 3 the second generation.
void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                                           POST_PROCESS_MODE ePostProcessMode, U8 u8WhiteLineLevel, U8 u8Flags);
// Rebuilds a table from given clips (gamma 20, side-scan contrast 10).
void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE ePostProcessMode,
                                                 U8 u8LowerClip, U8 u8UpperClip, U8 u8WhiteLineLevel);
// Colours (and, when both index arrays exist, levels) a column of samples;
// in bottom-black mode everything from the bottom index on is painted black.
void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, S32* pIndexData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex, S8 s8GainAdjustment);
// The side-scan clips of a frequency item ("SSF5" 800 kHz, "SSF1" 1200 kHz,
// any other 455 kHz), sensitivity (0 to 30) and generation (1 third, 2 second).
U8 S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity, U32 u32GenerationType);
U8 S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity, U32 u32GenerationType);

// The builders: the sonar scale (levels into the index table when given) and
// the inverted side-scan scale. A span of at least 1 is used between the
// clips, so equal clips give a hard step instead of a division by zero.
void S_GRAYSCALE_vCreateGrayScaleTableContrast(COLOR* pColors, S32* ps32Index, U8 u8Lower, U8 u8Upper, U8 u8Gamma);
void S_GRAYSCALE_vCreateSideScanTableContrast(COLOR* pColors, U8 u8Lower, U8 u8Upper, U8 u8Contrast);

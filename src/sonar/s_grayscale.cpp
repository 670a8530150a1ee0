/*
 * Builds the 256-entry tables that give a sample value its colour and applies them to whole
 * columns. A rebuild turns the settings into a lower and an upper clip, by a linear formula for
 * the sonar scale or by table lookup for the side-scan scale, and hands them to one of two
 * contrast builders. The builders copy colours out of the current colour table, so a table goes
 * stale when that colour table changes. The rebuild also stores the mode that
 * S_GRAYSCALE_vCategorize reads, so it has to run before the first column is coloured.
 */
#include "sonar/s_grayscale.h"

#include <algorithm>
#include <cmath>

#include "graphics/g_color.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_states.h"

// The imaging sensitivity tables, lower and upper clip by sensitivity 0 to 30.
const SENSITIVITY_CLIPS s_u8Sensitivity455KhzUE = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                   255, 250, 245, 240, 235, 230, 225, 220, 215, 210, 200,
                                                   190, 180, 170, 160, 150, 140, 130, 115, 100};
// This pair is flat up to sensitivity 11 and then both clips fall, so weaker samples climb the
// scale: at 20 the clips are 30 and 210, at 30 they are 4 and 100.
const SENSITIVITY_CLIPS s_u8Sensitivity455KhzLE = {80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 73, 66, 60, 55,
                                                   50, 45, 40, 35, 30, 25, 22, 20, 18, 16, 14, 12, 10, 8,  4};
// Through the getters a second-generation table is reached below sensitivity 11 only; from 11 on
// pick() reads the plain table, so the later entries here have no effect on that path.
const SENSITIVITY_CLIPS s_u8Sensitivity455KhzUE_Gen2 = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                        255, 250, 245, 240, 235, 230, 225, 220, 215, 210, 205,
                                                        200, 195, 190, 180, 170, 160, 145, 130, 115};
const SENSITIVITY_CLIPS s_u8Sensitivity455KhzLE_Gen2 = {113, 110, 107, 104, 101, 98, 95, 92, 89, 86, 83,
                                                        80,  70,  60,  50,  45,  40, 35, 30, 25, 20, 18,
                                                        16,  14,  12,  10,  9,   8,  7,  6,  5};
const SENSITIVITY_CLIPS s_u8Sensitivity455KhzUE_Gen3 = {255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245,
                                                        244, 243, 244, 240, 239, 238, 237, 236, 235, 234, 230,
                                                        225, 220, 210, 200, 190, 180, 170, 160, 150};
const SENSITIVITY_CLIPS s_u8Sensitivity455KhzLE_Gen3 = {140, 135, 130, 125, 120, 115, 110, 105, 100, 95, 90,
                                                        85,  80,  75,  70,  65,  60,  55,  50,  48,  46, 40,
                                                        35,  30,  25,  20,  16,  14,  12,  10,  8};
const SENSITIVITY_CLIPS s_u8Sensitivity800KhzUE = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
                                                   200, 195, 190, 185, 180, 175, 170, 165, 160, 155, 150,
                                                   140, 130, 120, 110, 100, 90,  80,  70,  60};
const SENSITIVITY_CLIPS s_u8Sensitivity800KhzLE = {38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 35, 32, 29, 26,
                                                   23, 22, 21, 20, 19, 18, 17, 16, 14, 12, 10, 8,  6,  4,  2};
const SENSITIVITY_CLIPS s_u8Sensitivity800KhzUE_Gen2 = {252, 249, 246, 243, 240, 237, 235, 233, 231, 229, 227,
                                                        225, 220, 215, 210, 205, 200, 195, 190, 185, 180, 170,
                                                        160, 150, 140, 130, 120, 110, 100, 90,  80};
// One entry shorter than its neighbours, which is why pick() takes the array types as template
// parameters and must keep its limit on the index for this generation.
const std::array<U8, 30> s_u8Sensitivity800KhzLE_Gen2 = {58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30,
                                                         28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 9,  8,  7,  6,  5};
const SENSITIVITY_CLIPS s_u8Sensitivity800KhzUE_Gen3 = {250, 245, 240, 238, 236, 234, 232, 230, 228, 226, 224,
                                                        222, 220, 215, 210, 205, 200, 195, 190, 185, 180, 170,
                                                        160, 150, 140, 130, 120, 110, 100, 90,  80};
const SENSITIVITY_CLIPS s_u8Sensitivity800KhzLE_Gen3 = {75, 70, 65, 60, 55, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30,
                                                        28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 9,  8,  7,  6,  5};
const SENSITIVITY_CLIPS s_u8Sensitivity1200KhzUE = {253, 250, 247, 244, 241, 238, 235, 232, 229, 226, 223,
                                                    220, 215, 210, 205, 200, 195, 190, 185, 180, 175, 170,
                                                    160, 150, 140, 130, 120, 110, 100, 90,  80};
const SENSITIVITY_CLIPS s_u8Sensitivity1200KhzLE = {86, 83, 80, 77, 74, 71, 68, 65, 60, 55, 50, 45, 40, 35, 30, 25,
                                                    23, 21, 19, 17, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5};

namespace {

// Each row of a 1200 kHz two-dimensional table repeats the one-dimensional
// 1200 kHz clip of its sensitivity in every column.
constexpr SENSITIVITY_CLIPS_2D spread(const SENSITIVITY_CLIPS& clips) {
  SENSITIVITY_CLIPS_2D t{};
  for (U32 s = 0; s < IMAGING_SENSITIVITIES; ++s) {
    for (U32 c = 0; c < IMAGING_1200KHZ_COLUMNS; ++c) t[s][c] = clips[s];
  }
  return t;
}

// The mask keeps the entry within 0 to 255. The colour is returned by value, so a finished table
// does not follow later changes of the colour table.
COLOR palette(U32 entry) { return gCOLOR_pcolColorTable[entry & 0xFF]; }

// Only the low side needs a clamp: with the slopes below, the largest clip is 20 * 134 / 19 + 40 =
// 181, at sensitivity 0. Steeper slopes or a higher base could pass 255 and wrap in the cast.
U8 clamp_u8(S32 v) { return static_cast<U8>(std::max(v, 0)); }

// The clip slopes of the sonar scale: lower slope, upper slope, upper base.
struct CLIP_SLOPES {
  // The lower clip at sensitivity 1; it falls by a nineteenth of this per step and reaches 0 at
  // sensitivity 20.
  S32 lower;
  S32 upper;
  // The upper clip at sensitivity 20, where the slope term is 0.
  S32 base;
};
CLIP_SLOPES clip_slopes(U8 transducer, BOOLEAN tvg) {
  // The down-imaging scale has slopes of its own only while TVG is on; with TVG off it leaves the
  // switch and shares the general slopes.
  switch (S_TRANSDUCER_eEchoScale(transducer)) {
    case ECHO_SCALE_PLUS:
      return {36, 24, 100};
    case ECHO_SCALE_DOWN_IMAGING_TVG:
      if (tvg) return {74, 134, 20};
      break;
    default:
      break;
  }
  return {94, 134, 40};
}

// A sensitivity above 30 uses the last entry, so the lookups stay inside the tables.
U8 sensitivity_index(U8 s) { return std::min<U8>(s, IMAGING_SENSITIVITIES - 1); }

// The imaging frequency item and the transducer the table is built for.
void frequency_and_transducer(U8 flags, FOURCHARID* freq, U8* transducer) {
  *freq = FOURCC("SSF4");
  U32 state = 0;
  sonar_svc::fetch_u32(FOURCC("CCST"), &state);
  U32 t = 0;
  if (state == STATE_PLAYBACK) {
    // In playback the frequency item follows from the recorded frequency in hertz and u8Flags
    // plays no part: 800000 gives "SSF5", 1200000 gives "SSF1", and 750000 or less keeps "SSF4".
    sonar_svc::fetch_u32(FOURCC("CPTS"), &t);
    U32 hz = 0;
    sonar_svc::fetch_u32(FOURCC("CPFS"), &hz);
    if (hz > 900000) {
      *freq = FOURCC("SSF1");
    } else if (hz > 750000) {
      *freq = FOURCC("SSF5");
    }
  } else {
    sonar_svc::fetch_u32(FOURCC("SSTS"), &t);
    U32 item = FOURCC("SSF4");
    // Flags outside 2 to 5 keep the default item "SSF4".
    if (flags == 2 || flags == 5) {
      sonar_svc::fetch_u32(FOURCC("SDIF"), &item);
    } else if (flags == 3 || flags == 4) {
      sonar_svc::fetch_u32(FOURCC("SSIF"), &item);
    }
    *freq = item;
  }
  *transducer = static_cast<U8>(std::min<U32>(t, 255));
}

// Overwrites the entries from the level up to 255, so it must run after the builder, which fills
// all 256. Level 0 turns the whole table into the white-line colour. The index table gets level 0
// for these values, not 31.
void white_line(GRAYSCALE_TABLE* t, U8 level) {
  for (U32 v = level; v < 256; ++v) {
    t->acColor[v] = palette(GRAYSCALE_WHITE_LINE_ENTRY);
    if (t->ps32IndexTable != nullptr) t->ps32IndexTable[v] = 0;
  }
}

}  // namespace

const SENSITIVITY_CLIPS_2D s_u8SISensitivity1200KhzLE_DS = spread(s_u8Sensitivity1200KhzLE);
const SENSITIVITY_CLIPS_2D s_u8SISensitivity1200KhzUE_DS = spread(s_u8Sensitivity1200KhzUE);
const SENSITIVITY_CLIPS_2D s_u8DISensitivity1200KhzLE_DS = spread(s_u8Sensitivity1200KhzLE);
const SENSITIVITY_CLIPS_2D s_u8DISensitivity1200KhzUE_DS = spread(s_u8Sensitivity1200KhzUE);

// The curve is a straight line through the middle of the clip range, cut off at 0 and 31. Gamma 20
// makes the exponential 1, so the 32 levels just span the clips. With clips 40 and 168 the slope
// is 32 / 128 = 0.25 and the centre 104: sample 40 gives level 0, 100 gives 15, 104 gives 16 and
// 168 gives 32, cut to 31.
void S_GRAYSCALE_vCreateGrayScaleTableContrast(COLOR* pColors, S32* ps32Index, U8 u8Lower, U8 u8Upper, U8 u8Gamma) {
  const S32 span = std::max<S32>(static_cast<S32>(u8Upper) - u8Lower, 1);
  const double k = std::exp((static_cast<double>(u8Gamma) - 20.0) * 0.1) * 32.0 / span;
  const S32 centre = (static_cast<S32>(u8Upper) + u8Lower) / 2;
  for (S32 v = 0; v < 256; ++v) {
    S32 level = 0;
    // Samples 0 to 2 stay at level 0 whatever the clips are, so an empty sample keeps the
    // background entry even at the highest sensitivity.
    if (v >= 3) level = std::clamp(static_cast<S32>(15.5 + (v - centre) * k + 0.5), 0, 31);
    if (pColors != nullptr) pColors[v] = palette(static_cast<U32>(level));
    if (ps32Index != nullptr) ps32Index[v] = level;
  }
}

// Uses the same line as the sonar scale, with 10 as the neutral contrast, but counts the entries
// downwards. With clips 40 and 168, sample 104 gives b = 16 and entry 200 + 31 - 16 = 215; sample
// 168 gives entry 200 and sample 40 gives entry 231. Negative b keeps the weakest entry set at the
// top of the loop.
void S_GRAYSCALE_vCreateSideScanTableContrast(COLOR* pColors, U8 u8Lower, U8 u8Upper, U8 u8Contrast) {
  if (pColors == nullptr) return;
  const S32 span = std::max<S32>(static_cast<S32>(u8Upper) - u8Lower, 1);
  const double k = std::exp((static_cast<double>(u8Contrast) - 10.0) * 0.1) * 32.0 / span;
  const S32 centre = (static_cast<S32>(u8Upper) + u8Lower) / 2;
  for (S32 v = 0; v < 256; ++v) {
    U32 entry = GRAYSCALE_SIDESCAN_LAST_ENTRY;  // weakest; the side-scan scale runs inverted
    if (v >= 3) {
      const S32 b = static_cast<S32>(15.5 + (v - centre) * k + 0.5);
      if (b > 31) {
        entry = GRAYSCALE_SIDESCAN_FIRST_ENTRY;
      } else if (b >= 0) {
        entry = GRAYSCALE_SIDESCAN_FIRST_ENTRY + 31 - static_cast<U32>(b);
      }
    }
    pColors[v] = palette(entry);
  }
}

// Frequency and transducer are fetched first because they steer the clip choice. The linear clips
// serve the modes other than side-scan, which replaces them with clips from the sensitivity
// tables. Side-scan leaves the index table untouched.
void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                                           POST_PROCESS_MODE eMode, U8 u8WhiteLineLevel, U8 u8Flags) {
  if (pTable == nullptr) return;
  FOURCHARID freq;
  U8 transducer;
  frequency_and_transducer(u8Flags, &freq, &transducer);
  pTable->ePostProcessMode = eMode;
  BOOLEAN tvg = TRUE;
  sonar_svc::fetch_bool(FOURCC("STVG"), &tvg);

  const CLIP_SLOPES c = clip_slopes(transducer, tvg);
  const S32 s = u8Sensitivity;
  // Sensitivity 10 with the general slopes gives 940 / 19 = 49 for the lower clip and 1340 / 19 +
  // 40 = 110 for the upper. Above 20 the product is negative and the lower clip stays at 0.
  const U8 lower = clamp_u8(((20 - s) * c.lower) / 19);
  const U8 upper = clamp_u8(((20 - s) * c.upper) / 19 + c.base);

  switch (eMode) {
    case POST_PROCESS_WHITE_LINE:
      S_GRAYSCALE_vCreateGrayScaleTableContrast(pTable->acColor, pTable->ps32IndexTable, lower, upper, u8Gamma);
      white_line(pTable, u8WhiteLineLevel);
      return;
    case POST_PROCESS_SIDESCAN:
      break;
    default:
      S_GRAYSCALE_vCreateGrayScaleTableContrast(pTable->acColor, pTable->ps32IndexTable, lower, upper, u8Gamma);
      return;
  }

  // Both clips stay 0 when the sensitivity or the column is out of range below; the builder then
  // uses a span of 1, and samples from 3 up get the strongest entry.
  U8 le = 0;
  U8 ue = 0;
  // In this branch u8WhiteLineLevel is a column index, not a sample level. Flags 4 and 5 with
  // another frequency fall through to the one-dimensional tables.
  if ((u8Flags == 4 || u8Flags == 5) && freq == FOURCC("SSF1")) {
    if (u8Sensitivity < IMAGING_SENSITIVITIES && u8WhiteLineLevel < IMAGING_1200KHZ_COLUMNS) {
      const bool side = u8Flags == 4;
      le = (side ? s_u8SISensitivity1200KhzLE_DS : s_u8DISensitivity1200KhzLE_DS)[u8Sensitivity][u8WhiteLineLevel];
      ue = (side ? s_u8SISensitivity1200KhzUE_DS : s_u8DISensitivity1200KhzUE_DS)[u8Sensitivity][u8WhiteLineLevel];
    }
  } else {
    // Only 2 or 0 is passed from here, so the third-generation tables are reached by direct calls
    // of the two getters.
    const U32 generation = (u8Flags == 2 || u8Flags == 3) ? 2 : 0;
    le = S_GRAYSCALE_pu8GetSSSensitivityLE(freq, u8Sensitivity, generation);
    ue = S_GRAYSCALE_pu8GetSSSensitivityUE(freq, u8Sensitivity, generation);
  }
  S_GRAYSCALE_vCreateSideScanTableContrast(pTable->acColor, le, ue, u8Contrast);
}

// Reads no settings. Contrast 10 and gamma 20 are the neutral values of the two builders, so the
// scale runs exactly from the lower to the upper clip.
void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE eMode, U8 u8Lower,
                                                 U8 u8Upper, U8 u8WhiteLineLevel) {
  if (pTable == nullptr) return;
  pTable->ePostProcessMode = eMode;
  if (eMode == POST_PROCESS_SIDESCAN) {
    S_GRAYSCALE_vCreateSideScanTableContrast(pTable->acColor, u8Lower, u8Upper, 10);
    return;
  }
  S_GRAYSCALE_vCreateGrayScaleTableContrast(pTable->acColor, pTable->ps32IndexTable, u8Lower, u8Upper, 20);
  if (eMode == POST_PROCESS_WHITE_LINE) white_line(pTable, u8WhiteLineLevel);
}

void S_GRAYSCALE_vCategorize(const U8* pu8Data, COLOR* pColors, S32* pIndex, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex, S8 s8Gain) {
  if (pu8Data == nullptr || pColors == nullptr || pTable == nullptr) return;
  U32 n = u32Length;
  // A start index of 0 means that no bottom is marked, and the whole column is coloured. An index
  // past the end is limited to the length.
  if (pTable->ePostProcessMode == POST_PROCESS_BOTTOM_BLACK && u32BottomBlackStartIndex > 0) {
    n = std::min(u32BottomBlackStartIndex, u32Length);
  }
  const S32* levels = pIndex != nullptr ? pTable->ps32IndexTable : nullptr;
  for (U32 i = 0; i < n; ++i) {
    U32 v = pu8Data[i];
    // Zero samples are exempt from the gain, so a positive gain does not lift empty water off the
    // background. Others are limited to the table's range: 250 with gain 20 becomes 255.
    if (s8Gain != 0 && v != 0) v = static_cast<U32>(std::clamp<S32>(static_cast<S32>(v) + s8Gain, 0, 255));
    pColors[i] = pTable->acColor[v];
    if (levels != nullptr) pIndex[i] = levels[v];
  }
  for (U32 i = n; i < u32Length; ++i) {
    if (pIndex == nullptr) {
      pColors[i] = palette(GRAYSCALE_BOTTOM_BLACK_ENTRY);
    } else if (levels != nullptr) {
      pIndex[i] = 0;
    }
  }
}

namespace {

// The choice among one frequency's plain, second- and third-generation tables.
template <typename Plain, typename Gen2, typename Gen3>
U8 pick(const Plain& plain, const Gen2& gen2, const Gen3& gen3, U8 s, U32 generation) {
  // The second generation applies below sensitivity 11 and then hands over to the plain table: for
  // the 455 kHz lower clip, 83 at sensitivity 10 is followed by 80 at 11. Other generation values
  // read the plain table.
  if (generation == 1) return gen3[s];
  if (generation == 2 && s < 11) return gen2[s];
  return plain[s];
}

}  // namespace

U8 S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID freq, U8 u8Sensitivity, U32 u32Generation) {
  const U8 s = sensitivity_index(u8Sensitivity);
  if (freq == FOURCC("SSF5")) {
    return pick(s_u8Sensitivity800KhzUE, s_u8Sensitivity800KhzUE_Gen2, s_u8Sensitivity800KhzUE_Gen3, s, u32Generation);
  }
  if (freq == FOURCC("SSF1")) return s_u8Sensitivity1200KhzUE[s];
  return pick(s_u8Sensitivity455KhzUE, s_u8Sensitivity455KhzUE_Gen2, s_u8Sensitivity455KhzUE_Gen3, s, u32Generation);
}

U8 S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID freq, U8 u8Sensitivity, U32 u32Generation) {
  const U8 s = sensitivity_index(u8Sensitivity);
  if (freq == FOURCC("SSF5")) {
    return pick(s_u8Sensitivity800KhzLE, s_u8Sensitivity800KhzLE_Gen2, s_u8Sensitivity800KhzLE_Gen3, s, u32Generation);
  }
  if (freq == FOURCC("SSF1")) return s_u8Sensitivity1200KhzLE[s];
  return pick(s_u8Sensitivity455KhzLE, s_u8Sensitivity455KhzLE_Gen2, s_u8Sensitivity455KhzLE_Gen3, s, u32Generation);
}

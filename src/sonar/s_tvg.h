// Time-varied gain.
//
// Echoes from deeper water arrive weaker. The gain subtracts from each raw
// sample an attenuation that falls with the echo's travel time along a
// per-frequency curve, so that equal targets look alike at every depth; near
// the surface a user-set surface-clutter suppression adds (or removes)
// attenuation along a straight slope that ends after 8192 µs. The reverse
// turns display levels back into raw levels (the sonar simulator).
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

struct ATT_DEPTH_PAIR {
  U8 u8Attenuation;
  U32 u32RunLengthMicroSeconds;  // after the previous pair's end
};

struct RLE_TVG_DESCRIPTOR {
  U32 u32TableLength;
  const ATT_DEPTH_PAIR* pAttDepthTable;
};

// The curves (generated tables, s_tvg_curves.cpp).
extern const ATT_DEPTH_PAIR TVG_Curve50kHz[198];
extern const ATT_DEPTH_PAIR TVG_Curve83kHz[198];
extern const ATT_DEPTH_PAIR TVG_Curve83kHzIceMode[198];
extern const ATT_DEPTH_PAIR TVG_Curve200kHzIceMode[198];
extern const ATT_DEPTH_PAIR TVG_CurveClear200kHz[198];
extern const ATT_DEPTH_PAIR TVG_Curve1200kHzG2[121];
extern const ATT_DEPTH_PAIR TVG_Curve800kHz[121];

extern const RLE_TVG_DESCRIPTOR* const pTvg50kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg83kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg83kHzTableIceMode;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzTableIceMode;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzClearTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg1200kHzTableG2;
extern const RLE_TVG_DESCRIPTOR* const pTvg800kHzTable;

// Slopes of the surface-clutter suppression by level 1 to 10: row 0 fresh
// and shallow salt water, row 1 deep salt water.
extern const S16 s16SuppressionSlopes[2][10];

// The gain: writes pPing->u32NumberOfSamples samples. u32TvgScale, when not
// 0, scales every attenuation by scale / 1024. A suppression level outside
// 1 to 10 has no slope: no suppression is applied.
void S_TVG_TvgRawSonar(PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData, U8 u8SuppressionLevel,
                       BOOLEAN bUseSuppression, WATER_TYPE eWaterType, U32 u32TvgScale);
// The reverse: each non-zero sample becomes min(sample + attenuation, 255).
void S_TVG_ReverseTvgSonar(PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData);

void S_TVG_vSetIceMode(BOOLEAN bIceMode);
void S_TVG_TvgRawSonarSet2DMode(BOOLEAN bOn);
void S_TVG_TvgRawSonarSetImagingMode(BOOLEAN bOn);

// The curve the gain uses for a transmit frequency (with the flags in force).
const RLE_TVG_DESCRIPTOR* S_TVG_pSelectCurve(U32 u32TransmitFrequencyHertz);

// The real-time strip at the right edge of the 2D views: the newest ping as
// a mono A-scope, a colour A-scope or a full colour column, fetched for the
// window's displayed range.
#include <algorithm>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_line.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_fresample.h"
#include "sonar/s_grayscale.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history_view.h"

// 0 for index 0, then 16 + 8 (k - 1) for index k.
const S32 s_s32ColorAScopeLength2D[32] = {0,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,
                                          96,  104, 112, 120, 128, 136, 144, 152, 160, 168, 176,
                                          184, 192, 200, 208, 216, 224, 232, 240, 248, 256};

namespace {

COLOR entry(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : 0; }

// Both ends are inclusive and an empty span draws nothing, so callers can pass margins that have
// shrunk to no pixels.
void row(BITMAP* b, COLOR c, S32 x0, S32 x1, S32 y) {
  if (x1 < x0) return;
  POINT p{x0, y}, q{x1, y};
  G_LINE_vDraw(b, c, &p, &q);
}

// The palettes with a dark background take a white trace.
bool dark_palette() {
  U32 palette = 0;
  // Without a palette setting the background counts as light and the trace is drawn black.
  if (H_DATABASE_bFetchU32(FOURCC("SSPL"), &palette, nullptr, nullptr) == FALSE) return false;
  return (palette >= 8 && palette <= 17) || (palette >= 19 && palette <= 22);
}

// Scratch shared by both colour styles and overwritten on each call without a lock, so two colour
// draws must not overlap.
COLOR s_acRtsColours[RTS_SAMPLES];
S32 s_as32RtsIndices[RTS_SAMPLES];

}  // namespace

// Fills the buffer with u32Size samples stretched over the displayed range. Forward scroll takes
// them from the process task's live data, reverse scroll from a column of the beam's store. The
// buffer is zeroed first, so every early return leaves an empty ping rather than old samples.
void T_N_HISTORY_vFetchRtsSamples(BEAM beam, U32 u32UpperSample, U32 u32LowerSample, U8* pu8Buffer, U32 u32Size) {
  if (pu8Buffer == nullptr) return;
  std::memset(pu8Buffer, 0, u32Size);
  if (s_bEndFill.load() || beam >= NUMBER_OF_BEAMS) return;
  // An inverted range becomes a span of 0 instead of wrapping around.
  const U32 span = u32LowerSample > u32UpperSample ? u32LowerSample - u32UpperSample : 0;
  if (!s_bReverseScroll.load()) {
    T_N_PROCESS_vGetRtsDataForDisplay(beam, pu8Buffer, u32UpperSample, span, u32Size);
    return;
  }
  // RES_TSU comes last in the lock order, so a caller may already hold RES_S_INFO or RES_HISTORY.
  MutexGuard lock(RES_TSU);
  const FULL_SCREEN_TSU* store = s_sBeamInfo[beam].pTSUStore;
  if (store == nullptr) return;
  const TSU_STORE_COLUMN& c = store->aTsuStore[store->u32NextFreeColumn % SONAR_HISTORY_COLUMNS];
  const U32 f = c.u8SampleFactor;
  if (f == 0 || c.au8Data == nullptr) return;
  // One stored sample stands for f range samples. With f 4, a range of 100 to 500 becomes stored
  // samples 25 to 125, a span of 100; if only 80 are stored, the extent that holds data is 55.
  const U32 s = u32UpperSample / f;
  const U32 e = u32LowerSample / f;
  const U32 stored = std::min(c.u32SamplesInStore, c.u32TSUDataLength);
  const U32 extent = s < stored ? stored - s : 0;
  // A range starting below the stored data gives an extent of 0, and the min keeps the pointer
  // from passing the end of the data.
  S_FRESAMPLE_vFastResample(c.au8Data + std::min(s, stored), e > s ? e - s : 0, extent, pu8Buffer, u32Size);
}

void vDrawMonoAScopeRTS(BITMAP* pBitmap, U8* pu8DirectData, U32 u32XOffset, U32 u32Width) {
  if (pBitmap == nullptr || pu8DirectData == nullptr || u32Width == 0) return;
  // Pixels per sample step in 16.16 fixed point. For a width of 90 and divisor 256, k is 23040,
  // and sample 255 ends 89 pixels right of x, the strip's last column.
  const U32 k = (u32Width * 65536u) / (s_bSelectTvgView ? 180u : 256u);
  const COLOR trace = entry(dark_palette() ? VIEW_ENTRY_WHITE : VIEW_ENTRY_BLACK);
  const S32 x = static_cast<S32>(u32XOffset);
  const POINT at{x, 0};
  // The trace covers only part of each row, so the previous ping has to be wiped first.
  G_BOX_vDrawFilled(pBitmap, BackGroundColor.load(), &at, u32Width, RTS_SAMPLES);
  for (U32 i = 0; i < RTS_SAMPLES; ++i) {
    const S32 end = x + static_cast<S32>((pu8DirectData[i] * k) >> 16);
    if (end != x) row(pBitmap, trace, x, end, static_cast<S32>(479 - i));
  }
}

// Draws each sample as a bar centred in the strip, its length set by the colour index and its
// colour by the grayscale table with the beam's gain. Every row is painted over its full width, so
// no clearing is needed beforehand.
void vDrawColorAScopeRTS(const BITMAP* pBitmap, const U8* pu8DirectData, const U16 u16XOffset, const U16 u16Width,
                         const S8 s8Gain) {
  if (pBitmap == nullptr || pu8DirectData == nullptr || u16Width == 0) return;
  BITMAP* b = const_cast<BITMAP*>(pBitmap);
  S_GRAYSCALE_vCategorize(pu8DirectData, s_acRtsColours, s_as32RtsIndices, RTS_SAMPLES, &StandardBeamGrayScaleTable,
                          0, s8Gain);
  const COLOR background = BackGroundColor.load();
  const S32 x = u16XOffset;
  const S32 w = u16Width;
  for (U32 i = 0; i < RTS_SAMPLES; ++i) {
    const S32 y = static_cast<S32>(479 - i);
    const COLOR colour = s_acRtsColours[i];
    // Keeps the index inside the 32-entry length table.
    const S32 n = std::clamp<S32>(s_as32RtsIndices[i], 0, 31);
    const S32 len = (s_s32ColorAScopeLength2D[n] * w) / 256;
    // Only index 31 reaches the full width.
    if (len == w) {
      row(b, colour, x, x + w - 1, y);
    } else if (len < 1) {
      // Index 0 lands here, and so does index 1 in strips narrower than 16 pixels.
      row(b, colour != 0 ? entry(VIEW_ENTRY_WHITE) : background, x, x + w - 1, y);
    } else {
      // With w 64 and index 10, len is 88 * 64 / 256 = 22, leaving 21 background pixels on either
      // side.
      const S32 c = x + (w - len) / 2;
      row(b, background, x, c - 1, y);
      row(b, colour, c, c + len - 1, y);
      row(b, background, c + len, x + w - 1, y);
    }
  }
}

void T_N_HISTORY_vDrawFullColorRTS(BITMAP* pBitmap, const U8* pu8DirectData, U32 u32XOffset, U32 u32Width,
                                   S8 s8Gain) {
  if (pBitmap == nullptr || pu8DirectData == nullptr || u32Width == 0) return;
  // No index array is passed, because this style needs only the colours.
  S_GRAYSCALE_vCategorize(pu8DirectData, s_acRtsColours, nullptr, RTS_SAMPLES, &StandardBeamGrayScaleTable, 0,
                          s8Gain);
  const S32 x = static_cast<S32>(u32XOffset);
  for (U32 i = 0; i < RTS_SAMPLES; ++i) {
    row(pBitmap, s_acRtsColours[i], x, x + static_cast<S32>(u32Width) - 1, static_cast<S32>(479 - i));
  }
}

// x1 is the column just right of the strip, which covers x1 - w to x1 - 1. A w above x1 is refused
// because the unsigned subtraction would wrap. An unknown style draws nothing.
void T_N_HISTORY_vDrawRtsStyle(BITMAP* pBitmap, U32 u32Style, const U8* pu8Samples, U32 x1, U32 w, BEAM beam) {
  if (pBitmap == nullptr || pu8Samples == nullptr || w == 0 || w > x1) return;
  // A beam outside the slots, such as 255 for none, is drawn without gain; the mono style ignores
  // gain altogether.
  const S8 gain = beam < NUMBER_OF_BEAM_SLOTS ? s_sBeamInfo[beam].s8Gain : 0;
  switch (u32Style) {
    case 100:
      vDrawMonoAScopeRTS(pBitmap, const_cast<U8*>(pu8Samples), x1 - w, w);
      break;
    case 67:
      vDrawColorAScopeRTS(pBitmap, pu8Samples, static_cast<U16>(x1 - w), static_cast<U16>(w), gain);
      break;
    case 66:
      T_N_HISTORY_vDrawFullColorRTS(pBitmap, pu8Samples, x1 - w, w, gain);
      break;
    default:
      break;
  }
}

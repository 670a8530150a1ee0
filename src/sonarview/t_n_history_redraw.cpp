// The total redraw of a sonar window's history from its column stores, and
// the blend functions through which beams enter a composite picture.
//
// A redraw rewrites the newest W columns of the window's 800-column ring
// (the whole ring in reverse scroll), each resampled to the window's range
// and coloured. It holds the history mutex and RES_TSU for its whole run:
// the column path never holds both, and a column it adds meanwhile waits
// and lands after the redraw instead of being overwritten by it.
#include <algorithm>
#include <cstring>

#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_fresample.h"
#include "sonar/t_n_process_bestdepth.h"
#include "sonarview/t_n_history.h"
#include "ui/t_view.h"

namespace {

// Working columns: single-beam path and composite path.
U8 s_au8SingleSamples[SONAR_HISTORY_HEIGHT];
COLOR s_acSingleColors[SONAR_HISTORY_HEIGHT];
U8 s_au8CompositeSamples[SONAR_HISTORY_HEIGHT];
COLOR s_acCompositeColors[SONAR_HISTORY_HEIGHT];

// Every 16 columns a redraw asks whether a newer view wants the screen.
constexpr U32 kViewCheckColumns = 16;
// A missing bottom keeps the previous bottom-black row this many columns.
constexpr U32 kBottomHoldColumns = 5;

U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

U32 metres_to_samples(float fMetres) {
  if (!(fMetres > 0.0f)) return 0;
  return (static_cast<U32>(static_cast<double>(fMetres) * 2000000.0 / static_cast<double>(speed())) + 13) / 26;
}

COLOR table_entry(U32 index) {
  return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[index] : BackGroundColor.load();
}

U32 wrap_back(U32 next, U32 count, U32 ring) { return next >= count ? next - count : next + ring - count; }

BOOLEAN empty_column(const TSU_STORE_COLUMN& c) {
  return (c.u8SampleFactor == 0 || c.au8Data == nullptr) ? TRUE : FALSE;
}

// The bottom-black row of each column: the row the bottom falls on, held for
// five columns after the bottom goes missing, then none (the height).
class BottomBlack {
 public:
  BottomBlack(const SONAR_WINDOW* w, U32 height, BOOLEAN on) : m_w(w), m_height(height), m_row(height), m_on(on) {}

  U32 row(const TSU_STORE_COLUMN& c, BOOLEAN bSlotAllowed) {
    const float depth = c.fDepthMetres;
    if (m_on && bSlotAllowed && depth > 0.0f) {
      const float upper = m_w->fUpperDisplayedMetres;
      const float lower = m_w->fLowerDisplayedMetres;
      if (depth <= upper) {
        m_row = 0;
      } else if (depth > lower) {
        m_row = m_height;
      } else {
        m_row = static_cast<U32>(static_cast<float>(m_height) * (depth - upper) / (lower - upper) + 0.5f);
      }
      m_hold = kBottomHoldColumns;
    } else if (m_hold > 0) {
      --m_hold;
    } else {
      m_row = m_height;
    }
    return m_row;
  }

 private:
  const SONAR_WINDOW* m_w;
  U32 m_height;
  U32 m_row;
  U32 m_hold = 0;
  BOOLEAN m_on;
};

// The run of stored samples a column shows: its start, its nominal length
// and the blank rows above it (bottom lock with a bottom shallower than the
// band above it).
struct SAMPLE_WINDOW {
  U32 u32Start;
  U32 u32Length;
  U32 u32Blank;
  U32 u32Span;         // raw samples the rows cover
  U32 u32FirstSample;  // raw sample of row 0
};

SAMPLE_WINDOW sample_window(const SONAR_WINDOW* w, U32 f, BOOLEAN bBottomLock, U32 d, U32 height) {
  const U32 a = w->u32UpperSample;
  const U32 b = w->u32LowerSample;
  if (!bBottomLock) {
    const U32 span = b > a ? b - a : 0;
    return {a / f, span / f, 0, span, a};
  }
  if (d >= a) return {(d - a) / f, (a + b) / f, 0, a + b, d - a};
  const U32 total = (a + b) / f;
  const U32 blank = total != 0 ? static_cast<U32>(static_cast<U64>(height) * ((a - d) / f) / total) : 0;
  return {0, (d + b) / f, std::min(blank, height), d + b, 0};
}

// Resamples the column's window into `samples` (height rows, blank rows 0).
void resample(const TSU_STORE_COLUMN& c, const SAMPLE_WINDOW& sw, U8* samples, U32 height) {
  std::memset(samples, 0, sw.u32Blank);
  const U32 stored = std::min(c.u32SamplesInStore, c.u32TSUDataLength);
  const U32 start = std::min(sw.u32Start, stored);
  const U32 extent = sw.u32Start < stored ? stored - sw.u32Start : 0;
  S_FRESAMPLE_vFastResample(c.au8Data + start, sw.u32Length, extent, samples + sw.u32Blank, height - sw.u32Blank);
}

// The bottom line: three pixels thick at the column's depth, joined
// vertically to the previous column's row (q). Skipped when the window's
// samples are equal (no rows to spread the range over).
void depth_line(COLOR* colours, U32 height, const SONAR_WINDOW* w, float fDepthMetres, COLOR colour, S64& q) {
  const U32 upper = w->u32UpperSample;
  const U32 lower = w->u32LowerSample;
  if (lower <= upper) return;
  const U32 p = metres_to_samples(fDepthMetres);
  S64 r = q;
  if (p != 0 && p > upper) {
    r = static_cast<S64>(static_cast<U64>(w->u32HistoryHeight) * (p - upper) / (lower - upper));
    if (q == 0) q = r;
  }
  const S64 rows = std::min<S64>(w->u32HistoryHeight, height);
  const S64 from = std::max<S64>(0, std::min(q, r - 1));
  const S64 to = std::min<S64>(rows - 1, std::max(q, r + 1));
  for (S64 i = from; i <= to; ++i) colours[i] = colour;
  q = r;
}

struct RING {
  COLOR* pixels;
  U32 stride;
  U32 width;       // the ring's columns
  U32 fullHeight;  // rows of a column in the bitmap
};

void write_column(const RING& ring, U32 h, const COLOR* colours, U32 height, COLOR background) {
  COLOR* p = ring.pixels + h;
  for (U32 i = 0; i < height; ++i) p[static_cast<size_t>(i) * ring.stride] = colours[i];
  for (U32 i = height; i < ring.fullHeight; ++i) p[static_cast<size_t>(i) * ring.stride] = background;
}

void fill_column(const RING& ring, U32 h, COLOR colour) {
  COLOR* p = ring.pixels + h;
  for (U32 i = 0; i < ring.fullHeight; ++i) p[static_cast<size_t>(i) * ring.stride] = colour;
}

BOOLEAN view_changed(U32 u32ToDo) {
  return (u32ToDo % kViewCheckColumns == 0 && T_VIEW_bViewChangedWhileRendering()) ? TRUE : FALSE;
}

void single_beam(const SONAR_WINDOW* w, const RING& ring, U32 height, U32 width, U32 h,
                 const POST_PROCESS_MODE BottomView, BOOLEAN bBottomLockZoom) {
  const BEAM beam = w->Beam;
  const BEAM_INFO& info = s_sBeamInfo[beam];
  const FULL_SCREEN_TSU* store = info.pTSUStore;
  if (store == nullptr) return;
  const COLOR background = BackGroundColor.load();
  const BOOLEAN imagingSide = (beam == BEAM_SIDE_LEFT || beam == BEAM_SIDE_RIGHT) ? TRUE : FALSE;
  const BOOLEAN depthLine = (s_bDrawDepthLine.load() && beam <= BEAM_SIDE_RIGHT) ? TRUE : FALSE;
  const COLOR lineColour = table_entry(beam <= BEAM_200KHZ ? DEPTH_LINE_2D_ENTRY : DEPTH_LINE_IMAGING_ENTRY);
  U32 k = wrap_back(store->u32NextFreeColumn % SONAR_HISTORY_COLUMNS, width, SONAR_HISTORY_COLUMNS);
  BottomBlack bottom(w, height, BottomView == POST_PROCESS_BOTTOM_BLACK ? TRUE : FALSE);
  S64 q = 0;
  for (U32 left = width; left > 0; --left) {
    if (view_changed(left)) return;
    const TSU_STORE_COLUMN& c = store->aTsuStore[k];
    if (!empty_column(c)) {
      const U32 B = bottom.row(c, imagingSide ? FALSE : TRUE);
      const SAMPLE_WINDOW sw = sample_window(w, c.u8SampleFactor, bBottomLockZoom, c.u32SmoothedDepthInSamples, height);
      resample(c, sw, s_au8SingleSamples, height);
      S_GRAYSCALE_vCategorize(s_au8SingleSamples, s_acSingleColors, nullptr, height, &StandardBeamGrayScaleTable, B,
                              info.s8Gain);
      if (depthLine) depth_line(s_acSingleColors, height, w, c.fDepthMetres, lineColour, q);
      write_column(ring, h, s_acSingleColors, height, background);
    }
    h = h + 1 < ring.width ? h + 1 : 0;
    k = k + 1 < SONAR_HISTORY_COLUMNS ? k + 1 : 0;
  }
}

void composite(const SONAR_WINDOW* w, const RING& ring, U32 height, U32 width, U32 h,
               const POST_PROCESS_MODE BottomView, BOOLEAN bBottomLockZoom) {
  const BEAM beam = w->Beam;
  const FULL_SCREEN_TSU* stores[NUMBER_OF_BEAMS] = {};
  U32 k[NUMBER_OF_BEAMS] = {};
  for (U32 s = 0; s < NUMBER_OF_BEAMS; ++s) {
    const BEAM_INFO& info = s_sBeamInfo[s];
    if (info.beamBlend != beam || info.pTSUStore == nullptr) continue;
    stores[s] = info.pTSUStore;
    k[s] = wrap_back(info.pTSUStore->u32NextFreeColumn % SONAR_HISTORY_COLUMNS, width, SONAR_HISTORY_COLUMNS);
  }
  const COLOR background = BackGroundColor.load();
  const BOOLEAN depthLine = (beam == BEAM_COMPOSITE_DI && s_bDrawDepthLine.load()) ? TRUE : FALSE;
  const COLOR lineColour = table_entry(DEPTH_LINE_IMAGING_ENTRY);
  BottomBlack bottom(w, height, BottomView == POST_PROCESS_BOTTOM_BLACK ? TRUE : FALSE);
  S64 q = 0;
  for (U32 left = width; left > 0; --left) {
    if (view_changed(left)) return;
    fill_column(ring, h, background);
    U32 d = 0;
    if (bBottomLockZoom) {
      const U32 d200 =
          stores[BEAM_200KHZ] != nullptr ? stores[BEAM_200KHZ]->aTsuStore[k[BEAM_200KHZ]].u32SmoothedDepthInSamples : 0;
      const U32 dLf = stores[BEAM_LOW_FREQUENCY] != nullptr
                          ? stores[BEAM_LOW_FREQUENCY]->aTsuStore[k[BEAM_LOW_FREQUENCY]].u32SmoothedDepthInSamples
                          : 0;
      d = T_N_PROCESS_u32SelectBestDepthInSamples(d200, dLf);
    }
    // Slot 4 never contributes.
    for (U32 s = 0; s < BEAM_DOWN_IMAGING; ++s) {
      if (stores[s] == nullptr) continue;
      const TSU_STORE_COLUMN& c = stores[s]->aTsuStore[k[s]];
      if (empty_column(c) || (s == BEAM_LOW_FREQUENCY && c.bNoiseTooHighForBlend)) continue;
      const U32 B = bottom.row(c, TRUE);
      const SAMPLE_WINDOW sw = sample_window(w, c.u8SampleFactor, bBottomLockZoom, d, height);
      const U32 g = static_cast<U32>(static_cast<U64>(sw.u32Span) * 256 / height);
      resample(c, sw, s_au8CompositeSamples, height);
      // The down-imaging composite is drawn from slot 3.
      if (beam == BEAM_COMPOSITE_DI && s == BEAM_SIDE_LEFT) continue;
      S_GRAYSCALE_vCategorize(s_au8CompositeSamples, s_acCompositeColors, nullptr, height, &StandardBeamGrayScaleTable,
                              B, s_sBeamInfo[s].s8Gain);
      if (depthLine && s == BEAM_SIDE_RIGHT) depth_line(s_acCompositeColors, height, w, c.fDepthMetres, lineColour, q);
      BLENDING_FUNCTION* blend = s_sBeamInfo[s].pfBlend;
      if (blend == nullptr) continue;
      COLOR* p = ring.pixels + h;
      for (U32 i = 0; i < height; ++i) {
        const COLOR colour = s_acCompositeColors[i];
        if (colour == background) continue;
        const COLOR out = blend(colour, sw.u32FirstSample + static_cast<U32>((static_cast<U64>(g) * i) / 256), FALSE);
        if (out != background) p[static_cast<size_t>(i) * ring.stride] = out;
      }
    }
    for (U32 s = 0; s < NUMBER_OF_BEAMS; ++s) {
      if (stores[s] != nullptr) k[s] = k[s] + 1 < SONAR_HISTORY_COLUMNS ? k[s] + 1 : 0;
    }
    h = h + 1 < ring.width ? h + 1 : 0;
  }
}

}  // namespace

void vTotalScreenUpdate(const SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width,
                        const POST_PROCESS_MODE BottomView, BOOLEAN bBottomLockZoom) {
  if (pSonarWindow == nullptr) return;
  const BEAM beam = pSonarWindow->Beam;
  if (beam >= NUMBER_OF_BEAM_SLOTS) return;
  MutexGuard history(pSonarWindow->ScreenHistory.Resource);
  MutexGuard stores(RES_TSU);
  const BITMAP* bmp = pSonarWindow->ScreenHistory.pBmp;
  if (bmp == nullptr || bmp->pBuffer == nullptr) return;
  RING ring;
  ring.pixels = reinterpret_cast<COLOR*>(bmp->pBuffer);
  ring.stride = bmp->__u32PixelWidthOfBuffer;
  // The ring is the bitmap's logical width (800), not its buffer's (820):
  // the column path wraps there, and the columns beyond it are never shown.
  ring.width = std::min<U32>(static_cast<U32>(std::max<S32>(bmp->pixels_wide, 0)), ring.stride);
  ring.fullHeight =
      std::min<U32>(static_cast<U32>(std::max<S32>(bmp->pixels_high_full_screen, 0)), bmp->__u32PixelHeightOfBuffer);
  const U32 height = std::min({u32ScreenHeight, SONAR_HISTORY_HEIGHT, ring.fullHeight});
  if (ring.width == 0 || height == 0) return;
  const U32 width = s_bReverseScroll.load() ? ring.width : std::min(u32Width, ring.width);
  if (width == 0) return;
  const U32 c = pSonarWindow->ScreenHistory.u16NextFreeColumn % ring.width;
  const U32 h = wrap_back(c, width, ring.width);
  if (beam < NUMBER_OF_BEAMS) {
    single_beam(pSonarWindow, ring, height, width, h, BottomView, bBottomLockZoom);
  } else {
    composite(pSonarWindow, ring, height, width, h, BottomView, bBottomLockZoom);
  }
}

COLOR colorBlend200(const COLOR OriginalColor, U32 u32DepthInSamples, const BOOLEAN) {
  // The sample number of 220 m: the 200 kHz beam shows nothing deeper.
  const U32 bound = (440000000u / speed() + 13) / 26;
  return u32DepthInSamples < bound ? OriginalColor : BackGroundColor.load();
}

COLOR colorBlend83(const COLOR OriginalColor, U32, const BOOLEAN bNoiseTooHigh) {
  return bNoiseTooHigh ? BackGroundColor.load() : OriginalColor;
}

COLOR colorBlendDILeft(const COLOR OriginalColor, U32, const BOOLEAN) { return OriginalColor; }

COLOR colorBlendDIRight(const COLOR OriginalColor, U32, const BOOLEAN) { return OriginalColor; }

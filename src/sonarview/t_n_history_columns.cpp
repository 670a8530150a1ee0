// The column path: every processed ping of a beam becomes the newest column
// of its sonar windows. Runs in the process task, once per beam and ping in
// beam order 0..4.
//
// A call takes the beam's accumulated samples into its column store,
// resamples them to the windows' ranges, colours them, draws the bottom line,
// writes the column into the history rings, blends the 2D composite, keeps
// the fish history and the water-temperature history, and lets the automatic
// range and the zoom window follow the bottom.
//
// Locks, in the house order: RES_S_INFO for the windows' ranges while a
// column is built; RES_TSU from the store read to the store's ring update
// (released before a history bitmap is touched); each bitmap under its own
// Resource.
#include <algorithm>
#include <cstring>

#include "graphics/g_bmp.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_fishid.h"
#include "sonar/s_fresample.h"
#include "sonar/s_tsu.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "ui/t_view.h"

// Turns accumulated pings into picture columns. T_N_HISTORY_vAddColumns is the entry: it runs
// add_one_column per requested column, counts how often window 0's ring moved, then feeds the
// temperature list and refreshes the ranges. Samples pass from the accumulator into a store slot
// and two scratch columns, become colours and land at the ring's next free column, which advance()
// then moves. Store, rings and fish histories have to step together, so a ping without data still
// writes a copy or a blank. The scratch columns and last bottom rows are shared by the beams, so
// calls must not overlap.
std::atomic<FISH_SIZE_ALARM> s_FishAlarmSize{FISH_SIZE_ALARM_OFF};
std::atomic<BOOLEAN> bInitialTemperatureCycle{TRUE};
// Newest reading at index 0, one entry per column scrolled in window 0; TEMPERATURE_NO_READING
// marks entries not filled yet.
float fTemperatureReading[TEMPERATURE_READINGS];
float fMaxTemperatureReading = 0.0f;
float fMinTemperatureReading = 0.0f;
U32 u32TemperatureRange = 10;

namespace {

constexpr const char* kSourceName = "t_n_history_columns.cpp";

// Scratch samples of the beam being processed, overwritten by the next beam, so they must be
// turned into colours before the call ends.
U8 au8MainColumn[COLOR_COLUMN_ENTRIES];
U8 au8ZoomColumn[COLOR_COLUMN_ENTRIES];
U8 u8TsuRedrawColumn[COLOR_COLUMN_ENTRIES];
// Holds the window row of each beam's last bottom line, not a sample number; 0 means there is no
// earlier row to join to.
S32 lastDepthSample[NUMBER_OF_BEAMS];
// Stands in for a beam when neither it nor its composite has a main window, so the accumulator and
// the store are still served.
SONAR_WINDOW default_sonar_window;

struct BEAM_GROUP {
  BEAM composite;
  BEAM first;
  BEAM last;
  BOOLEAN bAdvancesComposite;  // clears the composite column first and advances it after
};
// Indexed by beam. Beam 0 blends into the 2D composite without moving it; beam 1 clears that same
// column, blends beams 0 and 1 again and then advances it. Without the clearing, colours left from
// beam 0's pass, when beam 1's colours could still be a ping old, would show through.
constexpr BEAM_GROUP kGroups[NUMBER_OF_BEAMS] = {
    {BEAM_COMPOSITE_2D, 0, 1, FALSE}, {BEAM_COMPOSITE_2D, 0, 1, TRUE}, {BEAM_COMPOSITE_DI, 2, 3, FALSE},
    {BEAM_COMPOSITE_DI, 2, 3, TRUE},  {BEAM_COMPOSITE_DI, 4, 4, TRUE},
};

// The views that draw sonar and want a redraw after each batch of columns.
constexpr LAYER_ID kSonarViews[] = {
    static_cast<LAYER_ID>(21), static_cast<LAYER_ID>(22), static_cast<LAYER_ID>(24), static_cast<LAYER_ID>(28),
    static_cast<LAYER_ID>(29), static_cast<LAYER_ID>(30), static_cast<LAYER_ID>(32), static_cast<LAYER_ID>(33),
    static_cast<LAYER_ID>(38), static_cast<LAYER_ID>(39), static_cast<LAYER_ID>(52), static_cast<LAYER_ID>(54),
    static_cast<LAYER_ID>(55), static_cast<LAYER_ID>(59), static_cast<LAYER_ID>(61), static_cast<LAYER_ID>(66),
    static_cast<LAYER_ID>(67), static_cast<LAYER_ID>(68), static_cast<LAYER_ID>(69), static_cast<LAYER_ID>(70),
    static_cast<LAYER_ID>(71), static_cast<LAYER_ID>(72), static_cast<LAYER_ID>(74),
};

// A speed of 0 falls back to the fresh-water value, which also keeps the division in
// metres_to_samples defined.
U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

U32 metres_to_samples(float fMetres) {
  // The negated test also catches NaN, which would otherwise reach the integer conversion.
  if (!(fMetres > 0.0f)) return 0;
  // Adding 13 before dividing by 26 rounds to the nearest sample: 15 m at a speed of 1500 gives
  // 20000, and 20013 / 26 is 769.
  return (static_cast<U32>(static_cast<double>(fMetres) * 2000000.0 / static_cast<double>(speed())) + 13) / 26;
}

COLOR table_entry(U32 index) {
  return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[index] : BackGroundColor.load();
}

// Limits the height to the length of the scratch columns, so resampling for a taller window cannot
// run past them.
U32 height_of(const SONAR_WINDOW* w) { return std::min(w->u32HistoryHeight, COLOR_COLUMN_ENTRIES); }

// Gives 0 for an inverted range, where the unsigned subtraction would wrap to a huge count.
U32 span(U32 upper, U32 lower) { return lower > upper ? lower - upper : 0; }

U32 previous_store_column(U32 t) { return t == 0 ? SONAR_HISTORY_COLUMNS - 1 : t - 1; }
U32 next_store_column(U32 t) { return t + 1 < SONAR_HISTORY_COLUMNS ? t + 1 : 0; }

COLOR* pixels(const BITMAP* b) { return reinterpret_cast<COLOR*>(b->pBuffer); }
// Uses the smaller of the logical and allocated widths, so a column index stays inside a buffer
// row; a negative width becomes 0, which callers take as nothing to draw.
U32 ring_width(const BITMAP* b) {
  const U32 w = static_cast<U32>(std::max<S32>(b->pixels_wide, 0));
  return std::min(w, b->__u32PixelWidthOfBuffer);
}
U32 ring_height(const BITMAP* b) {
  const U32 h = static_cast<U32>(std::max<S32>(b->pixels_high_full_screen, 0));
  return std::min(h, b->__u32PixelHeightOfBuffer);
}

// The next ring column in the scroll direction. The caller holds the Resource.
void advance(SONAR_HISTORY* h) {
  const U32 width = ring_width(h->pBmp);
  if (width == 0) return;
  // The modulo brings a stored position back into range if the bitmap has become narrower. With a
  // width of 800, column 799 steps to 0 going forwards and column 0 steps to 799 in reverse.
  const U32 x = h->u16NextFreeColumn % width;
  if (s_bReverseScroll.load()) {
    h->u16NextFreeColumn = static_cast<U16>(x == 0 ? width - 1 : x - 1);
  } else {
    h->u16NextFreeColumn = static_cast<U16>(x + 1 < width ? x + 1 : 0);
  }
}

void fill_current_column(SONAR_HISTORY* h, COLOR colour) {
  const BITMAP* b = h->pBmp;
  const U32 width = ring_width(b);
  if (width == 0) return;
  // Paints the next free column over the full ring height and leaves the position alone; callers
  // that want the column kept call advance() afterwards. The caller holds the Resource.
  COLOR* p = pixels(b) + h->u16NextFreeColumn % width;
  const U32 stride = b->__u32PixelWidthOfBuffer;
  for (U32 i = 0, n = ring_height(b); i < n; ++i) p[static_cast<size_t>(i) * stride] = colour;
}

SONAR_HISTORY* history_of(SONAR_WINDOW* w) {
  // One null result covers both a missing window and a window without a bitmap, so callers need a
  // single test.
  return (w != nullptr && w->ScreenHistory.pBmp != nullptr) ? &w->ScreenHistory : nullptr;
}

// The bottom-black start row of a window for the newest bottom before store
// column t (at most five columns back); the height when the view is not
// bottom black. The caller holds RES_TSU.
U32 bottom_black_start(const FULL_SCREEN_TSU& store, U32 t, const SONAR_WINDOW* w, U32 H, float* pfDepth) {
  *pfDepth = 0.0f;
  if (SonarViewInfo.BottomView != POST_PROCESS_BOTTOM_BLACK) return H;
  U32 k = t;
  float d = 0.0f;
  // Skips columns stored with depth 0, so a short loss of the bottom does not switch the black
  // off. The search starts one column before t, so the depth in t itself is not used.
  for (U32 back = 0; back < 5; ++back) {
    k = previous_store_column(k);
    d = store.aTsuStore[k].fDepthMetres;
    if (d != 0.0f) break;
  }
  *pfDepth = d;
  const float U = w->fUpperDisplayedMetres;
  const float L = w->fLowerDisplayedMetres;
  // No bottom, or one below the window, gives H and so no black rows; a bottom at or above the
  // upper edge gives 0 and blackens the whole column.
  if (d <= 0.0f || d > L) return H;
  if (d <= U) return 0;
  // Here U < d <= L holds, so the divisor is above 0. A window of 0 to 20 m with 480 rows and a
  // bottom at 10 m starts the black at row 240.
  return static_cast<U32>((d - U) * static_cast<float>(H) / (L - U) + 0.5f);
}

// The bottom line of a beam: at least three pixels thick, joined to the
// previous column's bottom row.
void bottom_line(BEAM beam, const TSU_STORE_COLUMN& c, const SONAR_WINDOW* w, U32 H) {
  const U32 D = metres_to_samples(c.fDepthMetres);
  const U32 upper = w->u32UpperSample;
  const U32 lower = w->u32LowerSample;
  S32 o = lastDepthSample[beam];
  // Without a depth, or with the bottom above the window, the previous row is kept and the line
  // runs on level. A bottom below the window yields a row of H or more, which the drawing loop
  // clips.
  if (D != 0 && lower != upper && upper < D && lower > upper) {
    // The product is formed in 64 bits because samples times rows can exceed 32 bits.
    o = static_cast<S32>(static_cast<U64>(D - upper) * H / (lower - upper));
  }
  S32 q = lastDepthSample[beam];
  if (q == 0) q = o;
  // The span covers the new row and the previous one: from row 90 to row 100 it paints 90 to 100,
  // from 100 to 90 the same rows, and with both at 100 it paints 98 to 100.
  const S32 from = o >= q ? std::min(o - 2, q) : o;
  const S32 to = o >= q ? o : std::max(o + 2, q);
  const COLOR colour = table_entry(beam <= BEAM_200KHZ ? DEPTH_LINE_2D_ENTRY : DEPTH_LINE_IMAGING_ENTRY);
  for (S32 row = from; row <= to; ++row) {
    if (row >= 0 && static_cast<U32>(row) < H) s_aColorColumnMain[beam][row] = colour;
  }
  // The unclipped row is kept, so a line that leaves the window still joins correctly when it
  // comes back.
  lastDepthSample[beam] = o;
}

// Re-reads a store column into a colour column at a window's range (reverse
// playback: the column entering at the far edge). FALSE when it is empty.
BOOLEAN refill_from_store(const TSU_STORE_COLUMN& c, const SONAR_WINDOW* w, COLOR* colours, S8 gain) {
  // The window's range counts full-rate samples while the store keeps one per f of them, so both
  // edges are divided by f. With f 4, a range of 400 to 2000 and 300 stored samples, reading
  // starts at 100, asks for 400 and has 200 available.
  const U32 f = c.u8SampleFactor;
  if (f == 0 || c.au8Data == nullptr) return FALSE;
  const U32 H = height_of(w);
  const U32 first = w->u32UpperSample / f;
  const U32 stored = std::min(c.u32SamplesInStore, c.u32TSUDataLength);
  // Clamping the start keeps the pointer within the stored data when the window begins below its
  // end; the extent is then 0.
  const U32 start = std::min(first, stored);
  const U32 extent = first < stored ? stored - first : 0;
  S_FRESAMPLE_vFastResample(c.au8Data + start, span(w->u32UpperSample, w->u32LowerSample) / f, extent,
                            u8TsuRedrawColumn, H);
  // Passing H as the bottom-black start means no row of a refilled column is blackened.
  S_GRAYSCALE_vCategorize(u8TsuRedrawColumn, colours, nullptr, H, &StandardBeamGrayScaleTable, H, gain);
  return TRUE;
}

// The composite's current column: every beam of the group blended in order,
// later beams over earlier ones wherever they contribute.
void blend_composite(const BEAM_GROUP& g, BOOLEAN bPlayback, BOOLEAN bNoiseTooHigh, BOOLEAN bZoom) {
  const COLOR background = BackGroundColor.load();
  for (BEAM l = g.first; l <= g.last; ++l) {
    const BEAM_INFO& info = s_sBeamInfo[l];
    const BEAM comp = info.beamBlend;
    // Skips beams that blend into no slot, that blend into the DI composite or that have no blend
    // function.
    if (comp >= NUMBER_OF_BEAM_SLOTS || comp == BEAM_COMPOSITE_DI || info.pfBlend == nullptr) continue;
    SONAR_WINDOW* w = bZoom ? s_sBeamInfo[comp].pZoom : s_sBeamInfo[comp].pMain;
    SONAR_HISTORY* h = history_of(w);
    if (h == nullptr || (bPlayback && !info.bPinging)) continue;
    const U32 S = height_of(w);
    if (S == 0) continue;
    const U32 upper = w->u32UpperSample;
    // Samples per row in 1/256 steps, spread over S - 1 intervals so the last row reaches the
    // lower edge: 481 rows over 960 samples give 512, two samples per row. A single row would
    // divide by 0; its step is multiplied by row 0, so the value has no effect.
    const U32 step =
        S == 1 ? 0xFFFFFFFFu : static_cast<U32>(static_cast<U64>(span(upper, w->u32LowerSample)) * 256 / (S - 1));
    const COLOR* colours = bZoom ? s_aColorColumnZoom[l] : s_aColorColumnMain[l];
    MutexGuard lock(h->Resource);
    const BITMAP* b = h->pBmp;
    const U32 width = ring_width(b);
    if (width == 0) continue;
    COLOR* p = pixels(b) + h->u16NextFreeColumn % width;
    const U32 stride = b->__u32PixelWidthOfBuffer;
    const U32 rows = std::min(S, ring_height(b));
    for (U32 i = 0; i < rows; ++i) {
      const U32 depth = upper + static_cast<U32>((static_cast<U64>(i) * step) >> 8);
      const COLOR c = info.pfBlend(colours[i], depth, bNoiseTooHigh);
      // Background counts as transparent, so an earlier beam's pixel survives where a later beam
      // has nothing to show.
      if (c != background) p[static_cast<size_t>(i) * stride] = c;
    }
  }
}

void write_history_column(SONAR_WINDOW* w, const COLOR* colours, BOOLEAN bNewData, BOOLEAN bPlayback,
                          BOOLEAN bPinging) {
  SONAR_HISTORY* h = history_of(w);
  if (h == nullptr) return;
  if (bNewData) {
    const U32 Hb = static_cast<U32>(std::max<S32>(h->pBmp->pixels_high_full_screen, 0));
    const U32 height = std::min(height_of(w), Hb);
    // A window without height still uses up a ring column, which keeps its position in step with
    // the other histories.
    if (height == 0) {
      MutexGuard lock(h->Resource);
      fill_current_column(h, BackGroundColor.load());
      advance(h);
      return;
    }
    // Rows are counted from the bottom here. A 400-row window in a 480-row bitmap passes 479 and
    // 80, which fills the top 400 rows. The callee takes the Resource itself, so it is not held at
    // this point.
    vDrawColumnInHistory(colours, h, Hb - 1, Hb - height);
  } else if (!bPlayback || bPinging) {
    vDuplicateColumnInHistory(h);
  } else {
    MutexGuard lock(h->Resource);
    fill_current_column(h, BackGroundColor.load());
    advance(h);
  }
}

void publish_u32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FOURCC(id), v, P_NORMAL); }

// The boat follows the recording backwards: the newest column's position.
void follow_position(const FULL_SCREEN_TSU& store) {
  const TSU_STORE_COLUMN& c = store.aTsuStore[previous_store_column(store.u32NextFreeColumn)];
  // Columns without data have this flag cleared, so the boat stays where it is across gaps in the
  // recording.
  if (!c.Location.bPositionValid) return;
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), c.Location.s32LatitudeMM, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), c.Location.s32LongitudeMM, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                  DB_NEVER_EXPIRES);
  const LAYER_ID current = static_cast<LAYER_ID>(-3);
  if (SONARVIEW_hooks().isMyChartView(current) || SONARVIEW_hooks().isMyBirdsEyeView(current)) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// One column of one beam: steps 1 to 20 of the path.
void add_one_column(BEAM Beam, U32 u32State) {
  const BOOLEAN bPlayback = u32State == STATE_PLAYBACK ? TRUE : FALSE;
  // Set below once the end of the fill has been reported; playback columns are dropped while it
  // stays set.
  if (bPlayback && s_bWaitEndFillDone.load()) return;
  // No store before the history task has set the stores up.
  if (s_sBeamInfo[Beam].pTSUStore == nullptr) return;
  const BEAM_GROUP& g = kGroups[Beam];
  BEAM_INFO& info = s_sBeamInfo[Beam];
  BEAM_INFO& comp = s_sBeamInfo[g.composite];
  const BOOLEAN bEndFill = s_bEndFill.load();
  const BOOLEAN bReverse = s_bReverseScroll.load();

  // Held until the function returns, so the ranges used for resampling, colouring and blending are
  // the same ones.
  MutexGuard windows(RES_S_INFO);
  if (g.bAdvancesComposite) {
    for (SONAR_WINDOW* w : {comp.pMain, comp.pZoom}) {
      if (SONAR_HISTORY* h = history_of(w)) {
        MutexGuard lock(h->Resource);
        fill_current_column(h, BackGroundColor.load());
      }
    }
    comp.bFishListDirty = FALSE;
  }

  // During the end fill no column is built; only the progress report of reverse playback further
  // down still runs.
  if (!bEndFill) {
    // A beam without its own window is resampled to the composite's range, because blend_composite
    // reads its colours row by row at that range. Its own ring write below uses info.pMain and so
    // does nothing.
    SONAR_WINDOW* main = info.pMain != nullptr ? info.pMain : comp.pMain;
    if (main == nullptr) main = &default_sonar_window;
    SONAR_WINDOW* zoom = info.pZoom != nullptr ? info.pZoom : comp.pZoom;
    const U32 H = height_of(main);
    BOOLEAN bNewData = FALSE;
    BOOLEAN bNoiseTooHigh = FALSE;
    FULL_SCREEN_TSU& store = *info.pTSUStore;
    {
      MutexGuard tsu(RES_TSU);
      const U32 t = store.u32NextFreeColumn % SONAR_HISTORY_COLUMNS;
      TSU_STORE_COLUMN& column = store.aTsuStore[t];
      // Zoom input.
      U8* zoomDest = nullptr;
      U32 zoomOffset = 0;
      U32 zoomSamples = 0;
      U32 zoomSize = 0;
      if (zoom != nullptr) {
        const U32 ZH = height_of(zoom);
        zoomDest = au8ZoomColumn;
        zoomSize = ZH;
        // With the bottom lock, the zoom window's two samples are distances above and below the
        // bottom, not depths from the surface.
        if (SonarViewInfo.bBottomLockZoom) {
          const U32 above = zoom->u32UpperSample;
          const U32 below = zoom->u32LowerSample;
          const U32 s = T_N_PROCESS_u32GetSmoothedDepthInSamples(Beam);
          // The window reaches above the surface, so its first rows are zeroed and the samples
          // follow. With 400 rows, 300 above, 100 below and the bottom at 200, 100 rows are zeroed
          // and samples 0 to 300 fill the other 300.
          if (s < above) {
            const U32 start =
                above + below == 0 ? 0 : static_cast<U32>(static_cast<U64>(ZH) * (above - s) / (above + below));
            std::memset(au8ZoomColumn, 0, start);
            zoomDest = au8ZoomColumn + start;
            zoomSize = ZH - start;
            zoomOffset = 0;
            zoomSamples = s + below;
          } else {
            // Here the window fits below the surface: a bottom at 1000 with 300 above and 100
            // below reads 400 samples from 700.
            zoomOffset = s - above;
            zoomSamples = above + below;
          }
        } else {
          zoomOffset = zoom->u32UpperSample;
          zoomSamples = span(zoom->u32UpperSample, zoom->u32LowerSample);
        }
      }
      const ACCUMULATOR_STATUS r = T_N_PROCESS_eGetDataForDisplay(
          Beam, &column, au8MainColumn, main->u32UpperSample, span(main->u32UpperSample, main->u32LowerSample),
          zoomDest, zoomOffset, zoomSamples, &info.FishList, H, zoomSize, bForceResample.load(), &bNoiseTooHigh);
      const U32 p = previous_store_column(t);
      // Marks the slot as empty, since it still holds an old ping from the ring's previous round,
      // and adds an empty fish list so the fish history moves on as well.
      const auto no_data = [&] {
        column.u32SamplesInStore = 0;
        column.Location.bPositionValid = FALSE;
        column.bNoiseTooHighForBlend = FALSE;
        column.fDepthMetres = 0.0f;
        column.u32TimeStamp = 0;
        column.u32PingIndex = 0;
        S_FISHID_vAddEmptyFishTargetListToHistory(&info.FishHistory);
      };
      if (r == ACCUMULATOR_HAD_NEW_DATA) {
        bNewData = TRUE;
        float d = 0.0f;
        const U32 b = bottom_black_start(store, t, main, H, &d);
        S_GRAYSCALE_vCategorize(au8MainColumn, s_aColorColumnMain[Beam], nullptr, H, &StandardBeamGrayScaleTable, b,
                                info.s8Gain);
        // Has to follow the colouring, which writes the whole column and would paint over the
        // line.
        if (s_bDrawDepthLine.load()) bottom_line(Beam, column, main, H);
        if (zoom != nullptr) {
          const U32 ZH = height_of(zoom);
          float dz = 0.0f;
          const U32 bz = bottom_black_start(store, t, zoom, ZH, &dz);
          S_GRAYSCALE_vCategorize(au8ZoomColumn, s_aColorColumnZoom[Beam], nullptr, ZH, &StandardBeamGrayScaleTable, bz,
                                  info.s8Gain);
        }
        S_FISHID_vAddFishTargetListToHistory(&info.FishHistory, &info.FishList);
        if (SonarViewInfo.bFishID) S_FISHID_vCheckAlarm(&info.FishHistory, s_FishAlarmSize.load());
        if (comp.bFishListDirty) {
          S_FISHID_vMergeFishTargetLists(&comp.FishList, &info.FishList);
        } else {
          comp.bFishListDirty = TRUE;
          S_FISHID_vCopyFishTargetList(&comp.FishList, &info.FishList);
        }
        for (U32 i = 0; i < comp.FishList.u8NumberOfTargets && i < MAX_FISH_PER_PING; ++i) {
          comp.FishList.target[i].pPreviousInstance = nullptr;
        }
      } else if (r == ACCUMULATOR_HAD_NO_NEW_DATA && info.bPinging) {
        const U32 from = bReverse ? next_store_column(t) : p;
        S_TSU_vCopyTsuColumn(&column, &store.aTsuStore[from]);
        S_FISHID_vDuplicateFishTargetListInHistory(&info.FishHistory);
      } else {
        no_data();
      }
      // Store ring.
      if (!bReverse) {
        store.u32NextFreeColumn = next_store_column(t);
        // The count stops at the ring's size; from then on new columns replace the oldest.
        store.u32ColumnsInUse = std::min(store.u32ColumnsInUse + 1, SONAR_HISTORY_COLUMNS);
      } else {
        store.u32NextFreeColumn = p;
        follow_position(store);
        // Going backwards, the count falls only for playback columns that brought no data for a
        // beam that is not pinging. Reaching 0 in window 0's store is what later reports the
        // beginning of the recording.
        if (!bNewData && bPlayback && !info.bPinging && store.u32ColumnsInUse > 0) --store.u32ColumnsInUse;
      }
    }
    // Reverse playback: the column entering at the far edge comes from the store.
    if (bPlayback && bReverse) {
      MutexGuard tsu(RES_TSU);
      SONAR_HISTORY* h = history_of(main);
      const U32 width = h != nullptr ? ring_width(h->pBmp) : SONAR_HISTORY_RING_WIDTH;
      // Finds the column one ring width behind the next free one. If the store had 2000 columns, a
      // next free column of 100 and a ring of 800 would give 1300; adding the store size first
      // keeps the unsigned subtraction from wrapping.
      const U32 k =
          (store.u32NextFreeColumn + SONAR_HISTORY_COLUMNS - width % SONAR_HISTORY_COLUMNS) % SONAR_HISTORY_COLUMNS;
      const TSU_STORE_COLUMN& c = store.aTsuStore[k];
      // Replaces the accumulator's result: what goes into the rings now depends on whether the far
      // column holds data.
      bNewData = refill_from_store(c, main, s_aColorColumnMain[Beam], info.s8Gain);
      if (zoom != nullptr) refill_from_store(c, zoom, s_aColorColumnZoom[Beam], info.s8Gain);
    }
    write_history_column(info.pMain, s_aColorColumnMain[Beam], bNewData, bPlayback, info.bPinging);
    blend_composite(g, bPlayback, bNoiseTooHigh, FALSE);
    write_history_column(info.pZoom, s_aColorColumnZoom[Beam], bNewData, bPlayback, info.bPinging);
    blend_composite(g, bPlayback, bNoiseTooHigh, TRUE);
  }

  // The composite moves on after the blending, which paints at its current position; advancing
  // earlier would put the beams into the following column.
  if (g.bAdvancesComposite && !bEndFill) {
    for (SONAR_WINDOW* w : {comp.pMain, comp.pZoom}) {
      if (SONAR_HISTORY* h = history_of(w)) {
        MutexGuard lock(h->Resource);
        advance(h);
      }
    }
    if (comp.bFishListDirty) {
      S_FISHID_vAddFishTargetListToHistory(&comp.FishHistory, &comp.FishList);
    } else {
      S_FISHID_vDuplicateFishTargetListInHistory(&comp.FishHistory);
    }
  }

  if (bPlayback && bReverse) {
    // Progress is read from the store of the beam in window 0: the low-frequency store if it shows
    // that beam, otherwise the 200 kHz store.
    const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    const FULL_SCREEN_TSU* s =
        w0.Beam == BEAM_LOW_FREQUENCY ? s_sBeamInfo[BEAM_LOW_FREQUENCY].pTSUStore : s_sBeamInfo[BEAM_200KHZ].pTSUStore;
    if (s == nullptr) {
      ERROR_error(kSourceName, __LINE__, "No TSUStore for Window 0");
      U_RESET_vReset(FALSE, FALSE);
      return;
    }
    U32 next = 0;
    U32 inUse = 0;
    {
      MutexGuard tsu(RES_TSU);
      next = s->u32NextFreeColumn;
      inUse = s->u32ColumnsInUse;
    }
    if (bEndFill) {
      // The published value grows as the next free column falls towards 0; the clamp keeps the
      // subtraction from going below 0.
      publish_u32("CTCU", (SONAR_HISTORY_COLUMNS - 1) - std::min(next, SONAR_HISTORY_COLUMNS - 1));
      if (next < 2) {
        publish_u32("CPSP", PLAYBACK_MODE_PAUSED_END);
        SONARVIEW_hooks().setEndFillDone();
        s_bWaitEndFillDone.store(TRUE);
      }
    } else if (inUse == 0) {
      publish_u32("CPSP", PLAYBACK_MODE_BEGIN);
    }
  }
  // The first column that gets this far uses up the request; the early returns above leave it set.
  bForceResample.store(FALSE);
}

// The water temperature: one reading per column scrolled into the main
// window, so the graph keeps step with the picture.
void record_temperature(U32 u32Columns) {
  float T = 0.0f;
  BOOLEAN valid = FALSE;
  const BOOLEAN exists = H_DATABASE_bFetchFloat(FOURCC("ITMP"), &T, &valid, nullptr);
  const BOOLEAN fahrenheit = H_DATABASE_CurrentUnits(D_TEMPERATURE) == U_FAHRENHEIT ? TRUE : FALSE;
  u32TemperatureRange = fahrenheit ? 20 : 10;
  const float R = fahrenheit ? 10.0f : 5.0f;
  if (!exists || !valid) return;
  // The first valid reading only prepares the list and a range centred on it, for example 15 to 25
  // around 20 with R at 5; it is not stored itself.
  if (bInitialTemperatureCycle.load()) {
    std::fill(std::begin(fTemperatureReading), std::end(fTemperatureReading), TEMPERATURE_NO_READING);
    bInitialTemperatureCycle.store(FALSE);
    if (T != TEMPERATURE_NO_READING) {
      fMinTemperatureReading = T - R;
      fMaxTemperatureReading = T + R;
    }
    return;
  }
  for (U32 n = 0; n < u32Columns; ++n) {
    // Shifts the list by one column and drops the oldest entry; memmove is needed because source
    // and destination overlap.
    std::memmove(&fTemperatureReading[1], &fTemperatureReading[0], (TEMPERATURE_READINGS - 1) * sizeof(float));
    fTemperatureReading[0] = T;
  }
  if (u32Columns == 0) return;
  // The limits are searched afresh over the whole list, so an extreme value stops counting once it
  // has scrolled out.
  float lo = T;
  float hi = T;
  for (float r : fTemperatureReading) {
    if (r == TEMPERATURE_NO_READING) continue;
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  fMinTemperatureReading = lo;
  fMaxTemperatureReading = hi;
}

BOOLEAN is_sonar_view(LAYER_ID view) {
  return std::find(std::begin(kSonarViews), std::end(kSonarViews), view) != std::end(kSonarViews) ? TRUE : FALSE;
}

}  // namespace

void vDrawColumnInHistory(const COLOR* pNewColumn, const SONAR_HISTORY* pHistory, const U32 u32UpperPixel,
                          const U32 u32LowerPixel) {
  if (pNewColumn == nullptr || pHistory == nullptr || pHistory->pBmp == nullptr) return;
  // The parameter is const, but drawing moves the ring position and takes the lock.
  auto* h = const_cast<SONAR_HISTORY*>(pHistory);
  MutexGuard lock(h->Resource);
  const BITMAP* b = h->pBmp;
  const U32 width = ring_width(b);
  const U32 H = ring_height(b);
  if (width == 0 || H == 0) return;
  // Both rows count up from the bottom, upper being the larger. Clamping keeps them inside the
  // bitmap and in order, so n is at least 1.
  const U32 upper = std::min(u32UpperPixel, H - 1);
  const U32 lower = std::min(u32LowerPixel, upper);
  COLOR* p = pixels(b) + h->u16NextFreeColumn % width;
  const U32 stride = b->__u32PixelWidthOfBuffer;
  const U32 first = H - 1 - upper;
  const U32 n = upper - lower + 1;
  for (U32 i = 0; i < n; ++i) p[static_cast<size_t>(first + i) * stride] = pNewColumn[i];
  const COLOR background = BackGroundColor.load();
  // Clears what an older, taller column left below the new one; rows above the first one written
  // stay as they are.
  for (U32 row = first + n; row < H; ++row) p[static_cast<size_t>(row) * stride] = background;
  advance(h);
}

void vDuplicateColumnInHistory(const SONAR_HISTORY* pHistory) {
  if (pHistory == nullptr || pHistory->pBmp == nullptr) return;
  auto* h = const_cast<SONAR_HISTORY*>(pHistory);
  MutexGuard lock(h->Resource);
  const U32 width = ring_width(h->pBmp);
  if (width == 0) return;
  const U32 x = h->u16NextFreeColumn % width;
  // Picks the column written just before this one, which lies to the left in forward scrolling and
  // to the right in reverse, with wrap at both ends.
  const U32 from = s_bReverseScroll.load() ? (x + 1 < width ? x + 1 : 0) : (x == 0 ? width - 1 : x - 1);
  G_BMP_vCopyRegion(h->pBmp, h->pBmp, static_cast<PIXEL>(from), static_cast<PIXEL>(x), 1);
  advance(h);
}

void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8) {
  // While the cursor is active the samples are thrown away, so the picture stands still and no
  // backlog builds up.
  if (s_bCursorActive.load()) {
    T_N_PROCESS_vClearAllAccumulators();
    return;
  }
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  U32 before = 0;
  if (SONAR_HISTORY* h = history_of(&w0)) {
    MutexGuard lock(h->Resource);
    before = h->u16NextFreeColumn;
  }
  U32 scrolled = 0;
  for (U32 n = 0; n < u32NumColumns; ++n) {
    // An invalid beam adds no column, but the range updates and the redraw signal below still take
    // place.
    if (Beam >= NUMBER_OF_BEAMS) continue;
    U32 state = 0;
    H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
    add_one_column(Beam, state);
    if (SONAR_HISTORY* h = history_of(&w0)) {
      MutexGuard lock(h->Resource);
      // A changed position shows that this beam scrolled window 0. Beams drawn elsewhere leave it
      // alone, so a ping with several beams does not add several temperature readings.
      if (h->u16NextFreeColumn != before) ++scrolled;
      before = h->u16NextFreeColumn;
    }
  }
  record_temperature(scrolled);
  {
    MutexGuard lock(RES_S_INFO);
    // A manual depth range is left untouched; otherwise the lower limit is chosen first, then the
    // displayed ranges and, in the dual-beam view, the split range.
    if (!w0.bManualDepthRange) {
      vAutoSelectLowerDepthRange();
      vCalculateDisplayedDepthRanges(FALSE);
      if (T_N_HISTORY_bDualBeamView(CurrentView)) vSetSplitSonarRange();
    }
  }
  if (T_N_HISTORY_bZoomView(CurrentView)) {
    MutexGuard lock(RES_S_INFO);
    vSetupZoomRange(FALSE, 0);
  }
  if (is_sonar_view(T_VIEW_eCurrentLayer())) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vResetColumnPathForTests() {
  std::memset(au8MainColumn, 0, sizeof au8MainColumn);
  std::memset(au8ZoomColumn, 0, sizeof au8ZoomColumn);
  std::memset(lastDepthSample, 0, sizeof lastDepthSample);
  std::fill(std::begin(fTemperatureReading), std::end(fTemperatureReading), TEMPERATURE_NO_READING);
  fMaxTemperatureReading = fMinTemperatureReading = 0.0f;
  u32TemperatureRange = 10;
  bInitialTemperatureCycle.store(TRUE);
  s_FishAlarmSize.store(FISH_SIZE_ALARM_OFF);
}

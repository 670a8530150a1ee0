// Sonar windows and the history store: the shared state, its set-up at the
// history task's start, and the mapping of a view onto the two windows.
#include "sonarview/t_n_history.h"

#include <algorithm>
#include <cstring>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_tsu.h"
#include "sonarview/sonarview_hooks.h"
#include "ui/t_view.h"
#include "ui/u_keyboard.h"

SONAR_VIEW_INFO SonarViewInfo;
BEAM_INFO s_sBeamInfo[NUMBER_OF_BEAM_SLOTS];
FULL_SCREEN_TSU TSUStore[NUMBER_OF_BEAMS];
// Sample memory of the columns: beams 0 and 1 here, 2 and 3 in TSUSIData, 4 in TSUSTData. The
// column headers in TSUStore point into these arrays once T_N_HISTORY_vInitialiseSonarWindows has
// run.
U8 TSUData[2][SONAR_HISTORY_COLUMNS][TSU_COLUMN_BYTES];
U8 TSUSIData[2][SONAR_HISTORY_COLUMNS][TSU_COLUMN_BYTES];
U8 TSUSTData[SONAR_HISTORY_COLUMNS][TSU_COLUMN_BYTES];
COLOR s_aColorColumnMain[NUMBER_OF_BEAMS][COLOR_COLUMN_ENTRIES];
COLOR s_aColorColumnZoom[NUMBER_OF_BEAMS][COLOR_COLUMN_ENTRIES];
GRAYSCALE_TABLE StandardBeamGrayScaleTable;
S32 StandardBeamGrayScaleIndexTable[256];

// The view and pane the windows were last set up for. vVerifyAndUpdateWindowSettings compares
// against both, so they must change together.
LAYER_ID CurrentView = NO_VIEW_PRIORITY;
SPLIT_WINDOW_TYPE CurrentSplit = SPLIT_FULL_WINDOW;
BEAM s_beamSelect = BEAM_200KHZ;
std::atomic<BOOLEAN> s_bFlasherICEOn{FALSE};
std::atomic<COLOR> BackGroundColor{0};
std::atomic<COLOR> s_colorFrequencyIndicator{0};
WINDOW_LOCATION CursorWindow;
std::atomic<BOOLEAN> bForceResample{FALSE};
std::atomic<BOOLEAN> bRtsWindowUpdateable{FALSE};
// Set as the last step but one of the initialisation, just before the waiting semaphore is
// signalled.
std::atomic<BOOLEAN> gbSonarWindowsSetup{FALSE};
std::atomic<BOOLEAN> s_bCursorActive{FALSE};
std::atomic<BOOLEAN> s_bShowCursor{FALSE};
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
std::atomic<BOOLEAN> s_bEndFill{FALSE};
std::atomic<BOOLEAN> s_bWaitEndFillDone{FALSE};
std::atomic<BOOLEAN> s_bFlasherCursorRegistered{FALSE};
std::atomic<BOOLEAN> s_bDrawDepthLine{FALSE};
U32 s_u32UnZoomedWidth = 320;
U32 s_u32SonarZoomRtsWidth = 0;
float s_fRtsWidthMultiplier = 0.0f;
float s_fZoomViewRtsWidthMultiplier = 0.0f;
float s_fFlasherZoomViewRtsWidthMultiplier = 0.0f;

namespace {

// The history bitmaps: static headers on static buffers of 820 x 480 pixels.
U32 au32HistoryBuffer[SONAR_WINDOWS][SONAR_HISTORY_BUFFER_WIDTH * SONAR_HISTORY_HEIGHT / 2];
// One header per window, bound to its buffer at initialisation. The buffer has one U32 for every
// two pixels, which leaves 16 bits a pixel.
BITMAP s_HistoryBitmap[SONAR_WINDOWS];

// The imaging pane of the views 38, 39 and 59 has no window of its own; its
// range is mirrored here so that nothing writes past the two windows.
SONAR_WINDOW s_ImagingPaneRange;

// Key bits the flasher views claim.
constexpr U32 kExitKey = 8;
constexpr U32 kZoomKeys = 96;
constexpr U32 kCursorKeys = 16;

// Maps a beam and column to their fixed memory; slot 3, column 7 is TSUSIData[1][7]. Any slot
// above 3 lands in TSUSTData, so the caller must keep to slots below NUMBER_OF_BEAMS or two beams
// would share memory.
U8* column_memory(U32 slot, U32 column) {
  switch (slot) {
    case 0:
    case 1:
      return TSUData[slot][column];
    case 2:
    case 3:
      return TSUSIData[slot - 2][column];
    default:
      return TSUSTData[column];
  }
}

// The palette's background, colour-table entry 0.
COLOR table_entry(U32 index) {
  // Until a colour table is set, every index yields the background colour, so a bitmap can be
  // cleared early.
  return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[index] : BackGroundColor.load();
}

// Does nothing for a window whose bitmap has not been created. The callers hold RES_HISTORY.
void clear_bitmap(const SONAR_WINDOW& w) {
  if (w.ScreenHistory.pBmp != nullptr) G_BMP_vSet(w.ScreenHistory.pBmp, table_entry(0));
}

// The ring's logical size: 800 x 480 on the 820-pixel buffer.
void set_ring_size(BITMAP* b) {
  if (b == nullptr) return;
  // Each value is set together with its full-screen twin. The clip edges are inclusive, hence 799
  // and 479 for a ring of 800 by 480.
  b->pixels_wide = b->pixels_wide_full_screen = static_cast<S32>(SONAR_HISTORY_RING_WIDTH);
  b->pixels_high = b->pixels_high_full_screen = static_cast<S32>(SONAR_HISTORY_HEIGHT);
  b->s32ClipLeft = b->s32ClipLeft_full_screen = 0;
  b->s32ClipRight = b->s32ClipRight_full_screen = static_cast<PIXEL>(SONAR_HISTORY_RING_WIDTH) - 1;
  b->s32ClipBottom = b->s32ClipBottom_full_screen = 0;
  b->s32ClipTop = b->s32ClipTop_full_screen = static_cast<PIXEL>(SONAR_HISTORY_HEIGHT) - 1;
}

// The full flasher view counts whichever pane is active. The views that share the screen count
// only while their left pane is active, so a change of pane alone can claim or release the keys.
BOOLEAN is_flasher_view(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  if (view == SONAR_FLASHER_ICE_PRIORITY) return TRUE;
  if (split != SPLIT_LEFT_WINDOW) return FALSE;
  return (view == SONAR_2D_PLUS_FLASHER_ICE_PRIORITY || view == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY ||
          view == CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY)
             ? TRUE
             : FALSE;
}

BOOLEAN is_imaging_split_view(LAYER_ID view) {
  return (view == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY || view == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY ||
          view == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY)
             ? TRUE
             : FALSE;
}

// Views drawn from one beam in window 0. vSetupSonarWindows leaves window 1 without a beam for
// them.
BOOLEAN is_single_window_view(LAYER_ID view) {
  switch (view) {
    case SONAR_VIEW_PRIORITY:
    case VEXA_DIGIT_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
    case SONAR_2D_PLUS_FLASHER_ICE_PRIORITY:
    case SONAR_FLASHER_ICE_PRIORITY:
    case SONAR_ICE_VIEW_PRIORITY:
    case VEXA_DIGIT_ICE_VIEW_PRIORITY:
    case CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY:
    case CHART_PLUS_2D_ICE_VIEW_PRIORITY:
      return TRUE;
    default:
      return FALSE;
  }
}

// Decides bRtsWindowUpdateable and is not the same set as the single-window views: the full
// flasher, the chart with flasher and the 3D with 2D view have a window but are absent here, while
// the zoom views are present.
BOOLEAN is_rts_view(LAYER_ID view) {
  switch (view) {
    case DIAGNOSTIC_A_SCOPE:
    case SONAR_VIEW_PRIORITY:
    case VEXA_DIGIT_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_2D_PLUS_FLASHER_ICE_PRIORITY:
    case SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY:
    case SONAR_ICE_VIEW_PRIORITY:
    case SONAR_ZOOM_ICE_VIEW_PRIORITY:
    case VEXA_DIGIT_ICE_VIEW_PRIORITY:
    case CHART_PLUS_2D_ICE_VIEW_PRIORITY:
      return TRUE;
    default:
      return FALSE;
  }
}

// Copies the depth range and the redraw trigger only. The target keeps its own beam, history
// bitmap, height and scroll direction, so a window can take another's range without losing its
// picture.
void copy_range(SONAR_WINDOW& to, const SONAR_WINDOW& from) {
  to.bTriggerTotalScreenUpdate = from.bTriggerTotalScreenUpdate;
  to.bManualDepthRange = from.bManualDepthRange;
  to.fUpperDisplayedMetres = from.fUpperDisplayedMetres;
  to.fLowerDisplayedMetres = from.fLowerDisplayedMetres;
  to.u32UpperDigits = from.u32UpperDigits;
  to.u32LowerDigits = from.u32LowerDigits;
  to.u32UpperSample = from.u32UpperSample;
  to.u32LowerSample = from.u32LowerSample;
}

// The flasher panes claim the zoom, cursor and (with the flasher cursor)
// EXIT keys in ice mode, and give them back when the view leaves them.
void switch_flasher_keys(LAYER_ID newView, SPLIT_WINDOW_TYPE newSplit) {
  // Compares the old view with the new one, so this must run before CurrentView and CurrentSplit
  // are overwritten.
  const BOOLEAN wasFlasher = is_flasher_view(CurrentView, CurrentSplit);
  const BOOLEAN isFlasher = is_flasher_view(newView, newSplit);
  if (wasFlasher && !isFlasher) {
    if (SONARVIEW_hooks().flasherCursorOn()) U_KEYBOARD_bUnregisterKeys(M_HISTORY, kExitKey);
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, kZoomKeys);
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, kCursorKeys);
    s_bFlasherCursorRegistered.store(FALSE);
    // The flasher's claims are released first, then the key check claims what the new view needs.
    SONARVIEW_hooks().checkKeysForView(newView, newSplit);
    return;
  }
  // Nothing to do when moving between two flasher panes, whose claims stay, or between two views
  // without one.
  if (wasFlasher || !isFlasher) return;
  if (s_bFlasherICEOn.load()) {
    if (SONARVIEW_hooks().flasherCursorOn()) {
      U_KEYBOARD_bRegisterKeys(M_HISTORY, kExitKey, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    }
    U_KEYBOARD_bRegisterKeys(M_HISTORY, kZoomKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_HISTORY, kCursorKeys, KEY_CHANGE, FALSE, FALSE, CURSOR_8, REGISTER_VIEW);
    s_bFlasherCursorRegistered.store(TRUE);
  } else {
    // Outside ice mode no keys are claimed; the 2D colour mode menu is set instead.
    S_TRANSDUCER_vSet2DSonarColorModeMenu(TRUE);
  }
}

}  // namespace

// vSetupSonarWindows lists the same three views itself. A zoom view added to one place must be
// added to the other, or its zoom range would be set up without a second window, or the reverse.
BOOLEAN T_N_HISTORY_bZoomView(LAYER_ID view) {
  return (view == SONAR_ZOOM_VIEW_PRIORITY || view == SONAR_ZOOM_ICE_VIEW_PRIORITY ||
          view == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY)
             ? TRUE
             : FALSE;
}

BOOLEAN T_N_HISTORY_bDualBeamView(LAYER_ID view) {
  return (view == SONAR_DUAL_BEAM_VIEW_PRIORITY || view == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY) ? TRUE : FALSE;
}

// Returns the live object, so its values change with the next vSetSplitSonarRange.
const SONAR_WINDOW& T_N_HISTORY_sImagingPaneRange() { return s_ImagingPaneRange; }

// Builds the state the other functions rely on: the column stores, the colour columns, the
// blending of the 2D beams and the two history bitmaps. The waiting side is released only at the
// end, when all of it is in place.
void T_N_HISTORY_vInitialiseSonarWindows() {
  StandardBeamGrayScaleTable.ps32IndexTable = StandardBeamGrayScaleIndexTable;
  for (U32 slot = 0; slot < NUMBER_OF_BEAM_SLOTS; ++slot) {
    BEAM_INFO& b = s_sBeamInfo[slot];
    b.pfBlend = nullptr;
    b.pMain = nullptr;
    b.pZoom = nullptr;
    b.bPinging = FALSE;
    b.beamBlend = BEAM_NONE;
    b.s8Gain = 0;
    // Slots past the real beams have no samples of their own and so no store, yet they still get a
    // fish history below.
    if (slot >= NUMBER_OF_BEAMS) {
      b.pTSUStore = nullptr;
    } else {
      FULL_SCREEN_TSU& store = TSUStore[slot];
      // Gives each column header its memory before S_TSU_vResetColumn is called on it.
      for (U32 k = 0; k < SONAR_HISTORY_COLUMNS; ++k) {
        store.aTsuStore[k].au8Data = column_memory(slot, k);
        store.aTsuStore[k].u32TSUDataLength = TSU_COLUMN_BYTES;
      }
      b.pTSUStore = &store;
      // Held to the end of this block, so the store's counters and its columns are emptied under
      // one lock.
      MutexGuard lock(RES_TSU);
      store.u32NextFreeColumn = 0;
      store.u32ColumnsInUse = 0;
      for (U32 k = 0; k < SONAR_HISTORY_COLUMNS; ++k) {
        S_TSU_vResetColumn(&store.aTsuStore[k]);
        store.aTsuStore[k].u8SampleFactor = 0;  // empty until the column path fills it
      }
    }
    S_FISHID_vInitialiseHistory(&b.FishHistory);
  }
  const COLOR bg = BackGroundColor.load();
  for (U32 beam = 0; beam < NUMBER_OF_BEAMS; ++beam) {
    std::fill(std::begin(s_aColorColumnMain[beam]), std::end(s_aColorColumnMain[beam]), bg);
    std::fill(std::begin(s_aColorColumnZoom[beam]), std::end(s_aColorColumnZoom[beam]), bg);
  }
  // The low-frequency and 200 kHz beams both blend into the composite slot, each with its own
  // blend function. This has to follow the slot loop, which clears both fields.
  s_sBeamInfo[BEAM_LOW_FREQUENCY].beamBlend = BEAM_COMPOSITE_2D;
  s_sBeamInfo[BEAM_LOW_FREQUENCY].pfBlend = colorBlend83;
  s_sBeamInfo[BEAM_200KHZ].beamBlend = BEAM_COMPOSITE_2D;
  s_sBeamInfo[BEAM_200KHZ].pfBlend = colorBlend200;
  for (U32 w = 0; w < SONAR_WINDOWS; ++w) {
    SONAR_HISTORY& h = SonarViewInfo.Window[w].ScreenHistory;
    MutexGuard lock(RES_HISTORY);
    h.pBmp = G_BUFFERS_pCreateBitmap(SONAR_HISTORY_BUFFER_WIDTH, SONAR_HISTORY_HEIGHT, &s_HistoryBitmap[w],
                                     au32HistoryBuffer[w]);
    G_BMP_vSet(h.pBmp, table_entry(0));
    h.u16NextFreeColumn = 0;
    h.Resource = RES_HISTORY;
  }
  // Metres until "SUDP" arrives: the settings come in any order, and one
  // handled before it ("SSWA") must find a depth unit.
  if (SonarViewInfo.unitsDepth != U_METRES && SonarViewInfo.unitsDepth != U_FEET &&
      SonarViewInfo.unitsDepth != U_FATHOMS) {
    // Reached only when no valid unit is set, so a unit that arrived earlier keeps its own minimum
    // range.
    SonarViewInfo.unitsDepth = U_METRES;
    SonarViewInfo.fMinDepthRangeDifference = 3.0f;
  }
  // Flag first, then the signal, so a task woken by the semaphore already finds the flag set.
  gbSonarWindowsSetup.store(TRUE);
  L_SEMA_Signal(SEMA_TNHIST_WAIT);
}

// Maps CurrentView onto the two windows: everything is detached first, then the branch for the
// view attaches its beams. A view that fits no branch, such as the imaging splits, ends with both
// windows and RTSBeam at BEAM_NONE. CurrentView and s_beamSelect must be set before the call.
void vSetupSonarWindows() {
  // Clears all slots, not just the selected one, so a beam of the previous view keeps no pointer
  // to a window that now serves another.
  for (BEAM_INFO& b : s_sBeamInfo) b.pMain = b.pZoom = nullptr;
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
  {
    MutexGuard lock(RES_HISTORY);
    w0.Beam = BEAM_NONE;
    w0.bVerticalScroll = FALSE;
    clear_bitmap(w0);
    w1.bVerticalScroll = FALSE;
    w1.Beam = BEAM_NONE;
    clear_bitmap(w1);
  }
  SonarViewInfo.RTSBeam = BEAM_NONE;
  // The selection indexes s_sBeamInfo below, so a value out of range falls back to 200 kHz.
  const BEAM select = s_beamSelect < NUMBER_OF_BEAM_SLOTS ? s_beamSelect : BEAM_200KHZ;
  // The composite has no RTS of its own here; the 200 kHz beam stands in for it.
  const BEAM rts = select == BEAM_COMPOSITE_2D ? BEAM_200KHZ : select;
  if (is_single_window_view(CurrentView)) {
    w0.Beam = select;
    w0.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
    w0.u32DepthRangeLookback = 40;
    s_sBeamInfo[select].pMain = &w0;
    SonarViewInfo.RTSBeam = rts;
  } else if (CurrentView == SONAR_ZOOM_VIEW_PRIORITY || CurrentView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY ||
             CurrentView == SONAR_ZOOM_ICE_VIEW_PRIORITY) {
    w0.Beam = select;
    w0.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
    // Looks back over the unzoomed width, but at most 200: the starting width of 320 gives 200, a
    // width of 150 gives 150.
    w0.u32DepthRangeLookback = std::min<U32>(s_u32UnZoomedWidth, 200);
    w1.Beam = select;
    w1.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
    s_sBeamInfo[select].pMain = &w0;
    // The same beam feeds both windows, the main picture in window 0 and the zoomed one in window
    // 1.
    s_sBeamInfo[select].pZoom = &w1;
    SonarViewInfo.RTSBeam = rts;
  } else if (T_N_HISTORY_bDualBeamView(CurrentView)) {
    // The two beams are fixed, whatever beam is selected, and RTSBeam stays at BEAM_NONE.
    w0.Beam = BEAM_200KHZ;
    w0.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
    w0.u32DepthRangeLookback = 40;
    w1.Beam = BEAM_LOW_FREQUENCY;
    w1.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
    s_sBeamInfo[BEAM_200KHZ].pMain = &w0;
    s_sBeamInfo[BEAM_LOW_FREQUENCY].pMain = &w1;
  }
  {
    MutexGuard lock(RES_HISTORY);
    set_ring_size(w0.ScreenHistory.pBmp);
    set_ring_size(w1.ScreenHistory.pBmp);
  }
  // Published even when it is BEAM_NONE, so "CSRB" does not keep the beam of the previous view.
  H_DATABASE_bUpdateValueU32(FOURCC("CSRB"), SonarViewInfo.RTSBeam, P_NORMAL);
}

// Brings keys, windows and ranges in line with the view and the active pane. The order matters:
// keys while the old view is still known, then the view, the windows mapped from it, the ranges,
// and last the redraw and the choice of beams.
void vVerifyAndUpdateWindowSettings(const LAYER_ID LayerId) {
  const LAYER_ID view = LayerId == HISTORY_CURRENT_VIEW ? T_VIEW_eCurrentLayer() : LayerId;
  const SPLIT_WINDOW_TYPE split = T_VIEW_psWindowSpec()->activeWindow;
  // An unchanged view and pane cost nothing: the history bitmaps are not cleared and no redraw is
  // forced.
  if (view == CurrentView && split == CurrentSplit) return;
  switch_flasher_keys(view, split);
  SONARVIEW_hooks().circularFlasherSetup(s_bFlasherICEOn.load());
  CurrentView = view;
  CurrentSplit = split;
  vSetupSonarWindows();
  bRtsWindowUpdateable.store(is_rts_view(view));
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  // Zoom views start at the surface. Others take "SSUD"; when it cannot be fetched or is negative,
  // the previous upper limit stays.
  if (T_N_HISTORY_bZoomView(view)) {
    w0.fUpperDisplayedMetres = 0.0f;
  } else {
    float upper = 0.0f;
    if (H_DATABASE_bFetchFloat(FOURCC("SSUD"), &upper, nullptr, nullptr) && upper >= 0.0f) {
      w0.fUpperDisplayedMetres = upper;
    }
  }
  // Runs after the upper limit is set and before the zoom range or the copy to window 1. The copy
  // takes window 0's result, so made earlier it would carry the old view's range.
  vCalculateDisplayedDepthRanges(TRUE);
  if (T_N_HISTORY_bZoomView(view)) {
    vSetupZoomRange(TRUE, 0);
  } else if (T_N_HISTORY_bDualBeamView(view)) {
    copy_range(SonarViewInfo.Window[1], w0);
  }
  {
    MutexGuard lock(RES_S_INFO);
    // Comes after copy_range, which overwrites window 1's trigger with that of window 0.
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
  }
  bForceResample.store(TRUE);
  SONARVIEW_hooks().selectPingMode();
}

// In the imaging split views the range goes to the mirror and window 1 is left as it is; otherwise
// window 1 takes it.
void vSetSplitSonarRange() {
  const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  if (is_imaging_split_view(CurrentView)) {
    copy_range(s_ImagingPaneRange, w0);
    return;
  }
  copy_range(SonarViewInfo.Window[1], w0);
}

void vTriggerAllTotalScreenUpdate() {
  MutexGuard lock(RES_S_INFO);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
}

// The parameter is ignored: the palette comes from the setting "SSPL", with SONAR_2D_PALETTE_3
// preset before the fetch. Pixels already in the history bitmaps are not repainted here.
void T_N_HISTORY_vSet2DColorTable(COLOR_PALETTE_ID) {
  U32 sspl = SONAR_2D_PALETTE_3;
  H_DATABASE_bFetchU32(FOURCC("SSPL"), &sspl, nullptr, nullptr);
  const SONAR_PALETTE_INFO& p = S_PALETTE_sSonarPalette(sspl);
  COLOR_vSetColorTableSection(0, SONAR_PALETTE_ENTRIES, p.pcolPalette);
  // Kept apart from the colour table because table_entry falls back on it and the colour columns
  // are filled from it at initialisation.
  BackGroundColor.store(p.colorBackground);
  s_colorFrequencyIndicator.store(p.colorIndicator);
}

void T_N_HISTORY_vResetForTests() {
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    // The bitmap pointer survives the wipe, since only the initialisation creates the bitmaps;
    // just the write position goes back to column 0.
    const SONAR_HISTORY keep = w.ScreenHistory;
    w = SONAR_WINDOW{};
    w.ScreenHistory = keep;
    w.ScreenHistory.u16NextFreeColumn = 0;
    w.Beam = BEAM_NONE;
  }
  SonarViewInfo.RTSBeam = BEAM_NONE;
  SonarViewInfo.u32RTSWidth = SonarViewInfo.u32DepthLines = SonarViewInfo.u32ZoomLevel = 0;
  SonarViewInfo.u32ChartSpeed = 0;
  SonarViewInfo.BottomView = POST_PROCESS_NONE;
  // With no unit set, the next initialisation puts metres and the 3.0 minimum back.
  SonarViewInfo.unitsDepth = U_NONE;
  SonarViewInfo.fMinDepthRangeDifference = 0.0f;
  SonarViewInfo.bFishID = SonarViewInfo.bColorIntensityBar = SonarViewInfo.bBottomLockZoom = FALSE;
  SonarViewInfo.fBottomRange = 0.0f;
  SonarViewInfo.eQuadLayout = QUAD_LAYOUT_VERTICAL;
  s_ImagingPaneRange = SONAR_WINDOW{};
  CurrentView = NO_VIEW_PRIORITY;
  CurrentSplit = SPLIT_FULL_WINDOW;
  s_beamSelect = BEAM_200KHZ;
  s_bFlasherICEOn.store(FALSE);
  BackGroundColor.store(0);
  s_colorFrequencyIndicator.store(0);
  CursorWindow = WINDOW_LOCATION{};
  // gbSonarWindowsSetup is not in this list and keeps its value, as do the column stores and
  // s_sBeamInfo.
  for (auto* flag : {&bForceResample, &bRtsWindowUpdateable, &s_bCursorActive, &s_bShowCursor, &s_bReverseScroll,
                     &s_bEndFill, &s_bWaitEndFillDone, &s_bFlasherCursorRegistered, &s_bDrawDepthLine}) {
    flag->store(FALSE);
  }
  s_u32UnZoomedWidth = 320;
  s_u32SonarZoomRtsWidth = 0;
  s_fRtsWidthMultiplier = s_fZoomViewRtsWidthMultiplier = s_fFlasherZoomViewRtsWidthMultiplier = 0.0f;
  // This also clears the pointer to the index table, which T_N_HISTORY_vInitialiseSonarWindows
  // sets again.
  std::memset(&StandardBeamGrayScaleTable, 0, sizeof StandardBeamGrayScaleTable);
  T_N_HISTORY_vResetRangesForTests();
}

// The sonar history: the state every sonar view shares, and the calls that
// set the sonar windows up, choose their depth ranges and redraw their
// pictures.
//
// Seven beam slots: 0 the low-frequency 2D beam (50 or 83 kHz), 1 the
// 200 kHz beam, 2 and 3 side imaging, 4 down imaging, 5 the composite of 0
// and 1, 6 the composite down-imaging slot (fed by no beam). Slots 0..4 keep
// a column store of the samples of their last 820 pings; slots 5 and 6 only
// receive blended columns.
//
// Two sonar windows: the main window and the zoom window (or the second pane
// of the dual-beam views), each with a history bitmap of 820 x 480 pixels
// used as a ring of 800 columns: column u16NextFreeColumn is written next,
// buffer row 0 is the shallowest pixel of a column.
//
// Locks: RES_S_INFO guards SonarViewInfo (ranges and flags), RES_HISTORY the
// two history bitmaps and their next-column indexes, RES_TSU the column
// stores, RES_FISHID the fish histories. The history task, the column path
// (process task) and the layer functions (view task) share this state.
// A thread that holds more than one takes them in the order RES_S_INFO,
// RES_HISTORY, RES_TSU; the total redraw holds RES_HISTORY and RES_TSU
// together, the column path never holds both.
#pragma once

#include <atomic>

#include "graphics/g_color.h"
#include "navdata/u_convert.h"
#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "sonar/full_screen_tsu.h"
#include "sonar/s_fishhistory.h"
#include "sonar/s_grayscale.h"
#include "sonar/s_palettes.h"
#include "sonar/sonar_types.h"
#include "ui/u_menu_draw.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

// ---- Geometry ----
inline constexpr U32 NUMBER_OF_BEAM_SLOTS = 7;
inline constexpr BEAM BEAM_COMPOSITE_2D = 5;
inline constexpr BEAM BEAM_COMPOSITE_DI = 6;
inline constexpr U32 SONAR_WINDOWS = 2;
// The history bitmaps' buffers, and the ring of columns the picture uses.
inline constexpr U32 SONAR_HISTORY_BUFFER_WIDTH = 820;
inline constexpr U32 SONAR_HISTORY_RING_WIDTH = 800;
inline constexpr U32 SONAR_HISTORY_HEIGHT = 480;
// Bytes of stored samples per column of a column store.
inline constexpr U32 TSU_COLUMN_BYTES = 2048;
// Columns of the colour columns (one screen width).
inline constexpr U32 COLOR_COLUMN_ENTRIES = 800;
// Colour-table entries of the depth line: 2D beams, imaging beams.
inline constexpr U32 DEPTH_LINE_2D_ENTRY = 32;
inline constexpr U32 DEPTH_LINE_IMAGING_ENTRY = 35;
// LayerId of vVerifyAndUpdateWindowSettings meaning the view task's current view.
inline constexpr LAYER_ID HISTORY_CURRENT_VIEW = static_cast<LAYER_ID>(-3);

// ---- Types ----
// The colour a beam puts into its composite at a depth, or BackGroundColor
// when it contributes nothing there.
using BLENDING_FUNCTION = COLOR(const COLOR OriginalColor, U32 u32DepthInSamples, const BOOLEAN bNoiseTooHigh);

struct SONAR_WINDOW;

struct BEAM_INFO {
  BOOLEAN bPinging;            // in the ping list, producing columns
  BEAM beamBlend;              // the composite slot this beam feeds, else 255
  BOOLEAN bFishListDirty;      // composite slots: FishList already holds a beam's fish
  BLENDING_FUNCTION* pfBlend;  // how this beam enters the composite, or null
  SONAR_WINDOW* pMain;         // the main window showing this slot, or null
  SONAR_WINDOW* pZoom;         // the zoom window showing this slot, or null
  FULL_SCREEN_TSU* pTSUStore;  // slots 0..4; null for 5 and 6
  FISH_TARGET_LIST FishList;   // the fish of the newest column
  FISH_TARGET_HISTORY FishHistory;
  S8 s8Gain;  // added to every sample before colouring
};

struct SONAR_HISTORY {
  BITMAP* pBmp;
  U16 u16NextFreeColumn;  // the ring column written next
  MUTEX Resource;         // guards pBmp's pixels and u16NextFreeColumn
};

struct SONAR_WINDOW {
  BEAM Beam;  // the slot shown, 255 none
  SONAR_HISTORY ScreenHistory;
  BOOLEAN bTriggerTotalScreenUpdate;  // rebuild from the column store before the next draw
  BOOLEAN bManualDepthRange;          // the lower range is the user's
  float fUpperDisplayedMetres;
  float fLowerDisplayedMetres;
  U32 u32UpperDigits;  // the range in whole display units
  U32 u32LowerDigits;
  // The range as sample numbers; in bottom-lock zoom the band above and
  // below the bottom instead.
  U32 u32UpperSample;
  U32 u32LowerSample;
  U32 u32HistoryHeight;
  U32 u32DepthRangeLookback;
  BOOLEAN bVerticalScroll;
};

enum QUAD_LAYOUT : U32 {
  QUAD_LAYOUT_VERTICAL = 0,
  QUAD_LAYOUT_HORIZONTAL = 1,
  QUAD_LAYOUT_3_PANE_FLAT = 2,
  QUAD_LAYOUT_3_PANE_SLANTED = 3,
};

struct SONAR_VIEW_INFO {
  SONAR_WINDOW Window[SONAR_WINDOWS];  // 0 main; 1 zoom or the dual beam's second pane
  BEAM RTSBeam;                        // the real-time strip's beam ("CSRB")
  U32 u32RTSWidth;
  U32 u32DepthLines;
  U32 u32ZoomLevel;  // 0..3
  U32 u32ChartSpeed;
  POST_PROCESS_MODE BottomView;
  UNIT_TYPE unitsDepth;            // U_METRES, U_FEET or U_FATHOMS
  float fMinDepthRangeDifference;  // metres: 3 m, 10 ft or 2 fathoms
  BOOLEAN bFishID;
  BOOLEAN bColorIntensityBar;
  BOOLEAN bBottomLockZoom;
  float fBottomRange;  // metres
  QUAD_LAYOUT eQuadLayout;
};

// ---- Shared state (Locks above) ----
extern SONAR_VIEW_INFO SonarViewInfo;
extern BEAM_INFO s_sBeamInfo[NUMBER_OF_BEAM_SLOTS];
extern FULL_SCREEN_TSU TSUStore[NUMBER_OF_BEAMS];
extern U8 TSUData[2][SONAR_HISTORY_COLUMNS][TSU_COLUMN_BYTES];    // slots 0 and 1
extern U8 TSUSIData[2][SONAR_HISTORY_COLUMNS][TSU_COLUMN_BYTES];  // slots 2 and 3
extern U8 TSUSTData[SONAR_HISTORY_COLUMNS][TSU_COLUMN_BYTES];     // slot 4
extern COLOR s_aColorColumnMain[NUMBER_OF_BEAMS][COLOR_COLUMN_ENTRIES];
extern COLOR s_aColorColumnZoom[NUMBER_OF_BEAMS][COLOR_COLUMN_ENTRIES];
extern GRAYSCALE_TABLE StandardBeamGrayScaleTable;
extern S32 StandardBeamGrayScaleIndexTable[256];

// The view and split the windows are set up for.
extern LAYER_ID CurrentView;
extern SPLIT_WINDOW_TYPE CurrentSplit;
// The 2D beam selection "SSSV": 0 low frequency, 1 200 kHz, 5 both.
extern BEAM s_beamSelect;
extern std::atomic<BOOLEAN> s_bFlasherICEOn;
extern std::atomic<COLOR> BackGroundColor;
extern std::atomic<COLOR> s_colorFrequencyIndicator;
extern WINDOW_LOCATION CursorWindow;
extern std::atomic<BOOLEAN> bForceResample;
extern std::atomic<BOOLEAN> bRtsWindowUpdateable;
extern std::atomic<BOOLEAN> gbSonarWindowsSetup;
extern std::atomic<BOOLEAN> s_bCursorActive;
extern std::atomic<BOOLEAN> s_bShowCursor;
extern std::atomic<BOOLEAN> s_bReverseScroll;
extern std::atomic<BOOLEAN> s_bEndFill;
extern std::atomic<BOOLEAN> s_bWaitEndFillDone;
extern std::atomic<BOOLEAN> s_bFlasherCursorRegistered;
extern std::atomic<BOOLEAN> s_bDrawDepthLine;
extern U32 s_u32UnZoomedWidth;  // "SSZW"
extern U32 s_u32SonarZoomRtsWidth;
extern float s_fRtsWidthMultiplier;
extern float s_fZoomViewRtsWidthMultiplier;
extern float s_fFlasherZoomViewRtsWidthMultiplier;

// ---- Windows and stores ----
// The history task's start: column stores, fish histories, colour columns,
// blend links and the two history bitmaps; then gbSonarWindowsSetup and
// SEMA_TNHIST_WAIT.
void T_N_HISTORY_vInitialiseSonarWindows();
// Maps CurrentView onto the two windows and the beam slots, clears both
// history bitmaps and publishes "CSRB".
void vSetupSonarWindows();
// A layer function's (or the history task's) view: sets the windows up again
// when the view or the active pane changed since the last call.
void vVerifyAndUpdateWindowSettings(const LAYER_ID LayerId);
// Copies the main window's range into the second pane of the dual-beam views
// (or into the imaging pane's range of the imaging split views). The caller
// holds RES_S_INFO.
void vSetSplitSonarRange();
// Under RES_S_INFO: both windows rebuild before their next draw.
void vTriggerAllTotalScreenUpdate();
// Loads the palette "SSPL" names into entries 0..31 of the colour table and
// sets BackGroundColor and s_colorFrequencyIndicator (the argument is not used).
void T_N_HISTORY_vSet2DColorTable(COLOR_PALETTE_ID ePalette);
// The range of the imaging pane of the views 38, 39 and 59, which have no
// window of their own; kept beside the two windows.
const SONAR_WINDOW& T_N_HISTORY_sImagingPaneRange();
// The views whose main window starts at the surface and that have a zoom
// window (32, 67, 70), and the dual-beam views (33, 72).
BOOLEAN T_N_HISTORY_bZoomView(LAYER_ID view);
BOOLEAN T_N_HISTORY_bDualBeamView(LAYER_ID view);

// ---- Depth ranges, auto range and zoom (callers hold RES_S_INFO) ----
// The zoom factors by "SSZL".
extern const U8 u8ZoomLevelTable[4];
extern const float fIceModeZoomLevelTable[4];
// The "Bottom Range" slider's limits by unit, ending with U_NONE.
extern const MENU_LIMITS BottomRangeLimits[4];

extern float s_fCurrentDepth;
extern float s_fCurrentDisplayedLowerRange;
extern float s_fDeepestDepth;
extern TICKS s_tDeepestDepthTime;
extern float s_fOldUpperDisplayedDepthMetres;
extern float s_fOldLowerDisplayedDepthMetres;
extern U32 s_u32OldUpperZoomDepthDigits;
extern U32 s_u32OldLowerZoomDepthDigits;
extern U32 s_u32LastZoomLevel;
extern float s_fUpperZoomDisplayedDepthMetres;
extern BOOLEAN s_bTrackBottomZoom;

// The automatic lower range of the main window from the decaying deepest bottom.
void vAutoSelectLowerDepthRange();
// The main window's range in digits and samples (changes under 0.0001 m are
// ignored unless forced).
void vCalculateDisplayedDepthRanges(const BOOLEAN bForceRecalculation);
// Places the zoom window: bottom lock, following the bottom, or where the
// user moved it (offset -1 up, +1 down, in display units).
void vSetupZoomRange(const BOOLEAN bForceRecalculation, S32 s32ZoomWindowOffset);
// Offers the "Bottom Range" slider while bottom lock is on, removes it otherwise.
void vSetupZoomLevelOrBottomRangeMenu();
// The lower range in metres: the automatic one when "SSLD" means automatic.
float T_N_HISTORY_fGetLowerRangeForDisplay();
// The same in whole feet (rounded).
U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet();
// Menu action: the zoom window follows the bottom again.
void T_N_HISTORY_vResetBottomZoom();
// The zoom keys of the zoom views (the key handler calls them for the views
// and panes where they move the zoom). ZOOM IN (key bit 32) / ZOOM OUT (64)
// step "SSZL" within 0..3: a good click, or a bad one at the end, under bottom
// lock or while "SSZL" is not valid. Cursor up (1) / down (5) move the zoom
// window by one unit and stop it following the bottom; up is refused at the
// surface, down once the window's lower edge is beyond 1.25 times the deeper
// of the bottom and the main range; the centre (9) is ignored, any other
// direction refused.
void T_N_HISTORY_vZoomLevelKey(U32 u32Key);
void T_N_HISTORY_vZoomWindowCursorKey(U32 u32Direction);
// The sample number of a depth in display units at the speed of sound.
U32 T_N_HISTORY_u32DigitsToSamples(U32 u32Digits);

// The history task's handlers of the range settings "SSUD", "SSLD", "SUDP",
// "SSWA", "SSZL", "SSBL", "SSBR" and "IDEP" (value: the item's 32-bit word;
// floats as their bits). FALSE for any other item. The caller holds RES_S_INFO.
BOOLEAN T_N_HISTORY_bHandleRangeItem(FOURCHARID id, U32 u32Value);
void T_N_HISTORY_vHandleUpperDepth(float fUpperMetres);
void T_N_HISTORY_vHandleLowerDepth(float fLowerMetres);
void T_N_HISTORY_vHandleDepthUnits(U32 u32Units);
void T_N_HISTORY_vHandleSaltWater(BOOLEAN bSalt);
void T_N_HISTORY_vHandleZoomLevel(U32 u32Level);
void T_N_HISTORY_vHandleBottomLock(BOOLEAN bOn);
void T_N_HISTORY_vHandleBottomRange(float fMetres);
void T_N_HISTORY_vHandleCurrentDepth(float fMetres);
// The follow-ups of a range change: zoom window, dual-beam copy, cursor depth.
void T_N_HISTORY_vRangeFollowUps();

// ---- Redraw and blending ----
// Re-renders the newest u32Width columns of the window's history (the whole
// ring in reverse scroll) from the column stores at the window's range.
void vTotalScreenUpdate(const SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width,
                        const POST_PROCESS_MODE BottomView, BOOLEAN bBottomLockZoom);
COLOR colorBlend200(const COLOR OriginalColor, U32 u32DepthInSamples, const BOOLEAN bNoiseTooHigh);
COLOR colorBlend83(const COLOR OriginalColor, U32 u32DepthInSamples, const BOOLEAN bNoiseTooHigh);
COLOR colorBlendDILeft(const COLOR OriginalColor, U32 u32DepthInSamples, const BOOLEAN bNoiseTooHigh);
COLOR colorBlendDIRight(const COLOR OriginalColor, U32 u32DepthInSamples, const BOOLEAN bNoiseTooHigh);

// Tests: every piece of state above back to its start (bitmaps kept), and
// the range state alone.
void T_N_HISTORY_vResetForTests();
void T_N_HISTORY_vResetRangesForTests();

// ---- Column path (process task) ----
inline constexpr U32 TEMPERATURE_READINGS = 800;
inline constexpr float TEMPERATURE_NO_READING = -300.0f;
extern std::atomic<FISH_SIZE_ALARM> s_FishAlarmSize;  // "SSFA"
// The water-temperature history: reading 0 the newest, one per column
// scrolled into the main window; the first valid reading sets the bounds.
extern std::atomic<BOOLEAN> bInitialTemperatureCycle;
extern float fTemperatureReading[TEMPERATURE_READINGS];
extern float fMaxTemperatureReading;
extern float fMinTemperatureReading;
extern U32 u32TemperatureRange;  // 20 in Fahrenheit, else 10

// Adds u32NumColumns columns of Beam (0..4) from its accumulator to the
// column store and the windows that show it (the transducer is not used).
void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer);
// Writes rows H-1-upper .. H-1-lower of the ring's current column from the
// colours (background below them) and advances the ring.
void vDrawColumnInHistory(const COLOR* pNewColumn, const SONAR_HISTORY* pHistory, const U32 u32UpperPixel,
                          const U32 u32LowerPixel);
// Repeats the previous column and advances the ring.
void vDuplicateColumnInHistory(const SONAR_HISTORY* pHistory);
void T_N_HISTORY_vResetColumnPathForTests();

// ---- Playback support (card and process tasks) ----
// Empties the column stores, the history bitmaps, the fish histories and
// the accumulators, and asks both windows for a rebuild.
void T_N_HISTORY_vPrepareForPlayback();
// The scroll direction of a playback mode: TRUE for the reverse modes 2..5
// and the end fill 12, FALSE for the forward modes 7..10 and stop 13, else
// the direction given.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll);
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill);
// Per beam 0..4 the time stamp of the column at the history's edge in the
// given direction.
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps);

// ---- Transducer, chirp and ping mode (history task) ----
extern std::atomic<BOOLEAN> s_bCompositeDIMode;
extern U32 s_u32LocalTransducer;
extern U32 s_db_TransducerSelect;
// TRUE once the transducer setting ("SSTS") reached the task: before, the
// copy above is no selection, and enabling it would switch off the
// transducer the ping task enabled.
extern BOOLEAN s_bTransducerKnown;
extern U32 s_u32SSTSUpdateTransducer;
extern BOOLEAN s_bTransducerChanged;
extern BOOLEAN s_bIceModeChanged;
extern BOOLEAN s_bLocalTransducerChange;
extern BOOLEAN s_bTransducerWarning;
extern U32 s_u32ReadBeamPingMask;     // "CSBP"
extern U32 s_eConeAngleSelection;     // "SICA": 0 15/21 degrees, 1 21, 2 15
extern U32 s_eInterferenceRejection;  // "SICR": 0 off, 1..6
extern BOOLEAN s_bSonarEnabled;       // "SSEN"
extern BOOLEAN s_b360ImagingMode;     // "SSPM" is 1
struct ImagingInfo {
  U32 u32Imaging262kHzLowLimit, u32Imaging262kHzUpperLimit;
  U32 u32Imaging455kHzLowLimit, u32Imaging455kHzUpperLimit;
  U32 u32Imaging800kHzLowLimit, u32Imaging800kHzUpperLimit;
  U32 u32Imaging1200kHzLowLimit, u32Imaging1200kHzUpperLimit;
  BOOLEAN bLocalChirpOn, bSourceChirpOn;
};
struct ChirpInfo {
  U32 u32ChirpType;  // "SCFT"
  U32 u32LowFreqLowLimit, u32LowFreqUpperLimit;
  U32 u32MedFreqLowLimit, u32MedFreqUpperLimit;
  U32 u32HighFreqLowLimit, u32HighFreqUpperLimit;
  U32 u32High455FreqLowLimit, u32High455FreqUpperLimit;
  U32 u32ChirpGain;
  BOOLEAN bLocalChirpOn, bSourceChirpOn;  // "SCFE", "YCFE"
  ImagingInfo ImagingDI, ImagingSI, Imaging360;
  BOOLEAN bDIChirpCapable, bSIChirpCapable;  // "SCIC", "SCJC"
};
extern ChirpInfo s_ChirpInfo;
extern BOOLEAN s_bVirtualRemoteSelectAdded;
// The transducer-selection timer ("LSTS" restarts it), allocated at the
// history task's start.
struct TIMER_INFO;
extern TIMER_INFO* s_pTransducerSelectionDelay;

// Rebuilds the ping list for the view, beam selection, transducer and state.
void vSelectPingMode();
// s_bCompositeDIMode from "SSTS".
void T_N_HISTORY_vSetCompositeDIMode();
// The chirp limits of a transducer, written with priority 2.
void T_N_HISTORY_vResetChirpFrequencies(U32 u32Transducer);
// The "Virtual Remote" selector on the "Accessories" tab (TRUE adds it).
void T_N_HISTORY_vMenuVirtualRemoteSelect(BOOLEAN bAdd);
// TRUE while the trolling probe's data menu is offered ("OFBT" 2).
BOOLEAN T_N_HISTORY_bIsVelmaroDataEnabled();
// The history task's handlers of the transducer, beam, chirp, gain and
// accessory items; FALSE for any other item. The caller holds RES_S_INFO.
BOOLEAN T_N_HISTORY_bHandlePingModeItem(FOURCHARID id, U32 u32Value);
// Rebuilds StandardBeamGrayScaleTable from the current colouring settings.
void T_N_HISTORY_vRebuildColouringTable();
void T_N_HISTORY_vResetPingModeForTests();

// ---- Settings registration (history task) ----
extern BOOLEAN s_bSelectTvgView;
extern BOOLEAN s_bSuperUserMenuSetting;
extern U32 s_eDataBoxOption;  // "SDBO": 0 off, 1 overlay, 2 on
extern BOOLEAN s_bAtLeastOneDataboxOn;  // a data box of the sonar views is in use
extern U32 s_u32RtsType;  // "SSRF": the flasher style
extern U32 s_u32Sensitivity, s_u32Gamma, s_u32Contrast, s_u32WhiteLineLevel;
extern float fCurrentPingDepthMetres;
extern BOOLEAN s_bTemperatureOverlay;
// Writes the defaults (priority 15, or 2 when forced), subscribes mailbox 31,
// publishes "TSMG" and asks for every subscribed value. (In a namespace of
// its own: the ping task has a registration of the same name.)
namespace t_n_history {
void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);
}
void T_N_HISTORY_vActionOpenWater();
void T_N_HISTORY_vActionIceFishing();
void T_N_HISTORY_vChangeToIceFishing();
void T_N_HISTORY_vChangeToOpenWater();
void T_N_HISTORY_vFishingModeChangeCancel();
// "SICE" new data: the fishing-mode change.
void T_N_HISTORY_vHandleIceMode(BOOLEAN bIce);
// The pause of the transducer step (2 s on the unit); tests shorten it.
extern U32 g_u32TransducerSettleMs;

// ---- The history task ----
void T_N_HISTORY_vMain();
void T_N_HISTORY_vStart();
// One wake-up of the loop: waits on its semaphore list and handles it.
void T_N_HISTORY_vLoopPass();
// One semaphore of the loop's list: SEMA_RTS signals a view update and the
// flasher cursor's timer logs, both FALSE (wait again); the mailbox is
// drained; any other only wakes the task (TRUE).
BOOLEAN T_N_HISTORY_bWakeUp(SEMA fired);
// Handles one message (and releases it).
void T_N_HISTORY_vHandleMessage(MSGHEADER* pMsg);
BOOLEAN T_N_HISTORY_bShutDown();
// The semaphore list the loop waits on now (zero-terminated).
const SEMA* T_N_HISTORY_pWaitList();
void T_N_HISTORY_vResetTaskForTests();

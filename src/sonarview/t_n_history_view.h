// The 2D sonar views on the screen: the full-screen 2D layer, the window
// drawer every 2D-style view uses, the real-time strip, the frequency label,
// the downrigger marks and the combination view's sonar inset.
//
// Everything here runs in the view task's thread. RES_S_INFO is held only
// while a window and its settings are copied, the history bitmap is read
// under its own mutex, and no lock is held across a drawing call.
#pragma once

#include <atomic>

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "sonar/sonar_hooks.h"
#include "sonarview/t_n_history.h"
#include "ui/u_view.h"

// ---- Layout ----
// Layer of the 2D pane of the ice split beside the flasher (labels on the left).
inline constexpr LAYER_ID SONAR_2D_PLUS_FLASHER_ICE_LAYER = static_cast<LAYER_ID>(66);
// Colour-table entries of the drawings over the picture.
inline constexpr U32 VIEW_ENTRY_BLACK = 32;
inline constexpr U32 VIEW_ENTRY_WHITE = 35;
inline constexpr U32 VIEW_ENTRY_DIVIDER = 131;
// The translucent boxes behind labels: colour and the readouts' alpha vector.
inline constexpr COLOR VIEW_LABEL_BOX_COLOR = 0x3A08;
inline constexpr U32 VIEW_LABEL_ALPHA_VECTOR = 0x333333;
// Samples of the real-time strip (one per screen row).
inline constexpr U32 RTS_SAMPLES = 480;

// ---- State of the view module (view task) ----
// Left edge of the upper depth label box of the last drawn window; the
// frequency label must end left of it.
extern std::atomic<U32> s_u32ScaleBoxLeft;
// First pixel right of the upper depth label when the labels are on the left.
extern std::atomic<U32> s_u32Flasher2DZoomIconX;
// A frame drawn over a window whose depth labels keep clear of its bands:
// the highlight frame of an ice split's sonar pane under its menu, or the
// zoom box on the unzoomed picture. Screen pixels, y up; outer edges
// inclusive and each band's width. Set around one drawing, in the view task.
struct LABEL_FRAME {
  BOOLEAN bOn;
  S32 s32Left, s32Bottom, s32Right, s32Top;
  S32 s32BandLeft, s32BandBottom, s32BandRight, s32BandTop;
};
extern LABEL_FRAME s_labelFrame;
// Moves a label's box (lower-left corner *pX, *pY; w x h) inside the frame
// when a band of the frame would run through it; leaves it where it lies
// clear of the bands, and where it cannot fit inside.
void T_N_HISTORY_vKeepLabelInsideFrame(S32* pX, S32* pY, S32 w, S32 h);
// TRUE: no depth lines and no depth labels are drawn (set for one drawing).
extern std::atomic<BOOLEAN> s_bSonarDoNotDisplayScale;
// The frequency label's setting "SCFB", read at each drawing.
extern std::atomic<BOOLEAN> s_bFrequencyLabelOn;
// The temperature graph's scale in the user's unit, kept between redraws.
extern S32 s32UpperRange;
extern S32 s32LowerRange;
// Bar lengths of the colour A-scope in 1/256 of the strip per palette index.
extern const S32 s_s32ColorAScopeLength2D[32];
// The inset of the combination view (nothing in the unit sets them).
extern U32 db_u32ComboViewSonarWindowWidth;
extern U32 db_u32ComboViewSonarWindowHeight;

// ---- 2D view ----
// Layer function of the full-screen 2D views (21, 69) and of the 2D pane of
// the ice split (66).
void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Puts a history window between two pixel columns (inclusive), u32Height
// rows from the top, with its fish, depth lines and (bDrawScale) labels.
void vDrawSonarWindow(const BITMAP* pBitmap, const SONAR_WINDOW* pWindow, U32 u32LeftPixel, U32 u32RightPixel,
                      U32 u32Height, UNIT_TYPE unitsDepth, U32 u32DepthLines, BOOLEAN bFishID, BOOLEAN bDrawScale);
// Copies the newest u32DestinationWidthInPixels columns of the ring so that
// the newest lands at screen column u32XOffset. A width of 0 or an offset
// left of the width is fatal.
void vCopyHistoryToBitmap(const BITMAP* pBmp, const SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels,
                          U32 u32XOffset);
void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                     U32 u32UpperDigits, U32 u32LowerDigits, BOOLEAN bDrawOnLeft, U32 u32TopOffset);
void vDrawDepthScale(BITMAP* pBitmap, U32 u32LeftPixel, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits,
                     U32 u32Height, BOOLEAN bManualFlag, BOOLEAN bDrawOnLeft, BOOLEAN bSuppressDivider,
                     U32 u32TopOffset);
// The 32 palette boxes and the dividers at the right edge (x 766..799).
void T_N_HISTORY_vDrawColorIntensityBar(BITMAP* pBitmap);
// The water-temperature trace of a history W pixels wide.
void T_N_HISTORY_vDrawTemperatureGraph(BITMAP* pBitmap, U32 u32HistoryWidth);
// TRUE when "SICS" is 1 and "CVEW" is one of the ice views 66, 67, 69..72, 75.
BOOLEAN T_N_HISTORY_bSimplifiedIceDisplay();
// The history's layer functions for the sonar menus' view set-up (null for
// the views not drawn yet).
DRAW_FUNCTION* T_N_HISTORY_pDrawFunction(SONAR_HISTORY_DRAW eDraw);

// ---- Real-time strip ----
// The newest samples of a beam for the window's displayed range: zeros in
// an end fill, the store's newest column in reverse scroll, else the newest
// ping.
void T_N_HISTORY_vFetchRtsSamples(BEAM beam, U32 u32UpperSample, U32 u32LowerSample, U8* pu8Buffer,
                                  U32 u32Size);
// Draws the strip of style u32Style ("SSRW": 100, 67, 66) in the w columns
// left of x1; any other style draws nothing.
void T_N_HISTORY_vDrawRtsStyle(BITMAP* pBitmap, U32 u32Style, const U8* pu8Samples, U32 x1, U32 w, BEAM beam);
void vDrawMonoAScopeRTS(BITMAP* pBitmap, U8* pu8DirectData, U32 u32XOffset, U32 u32Width);
void vDrawColorAScopeRTS(const BITMAP* pBitmap, const U8* pu8DirectData, const U16 u16XOffset, const U16 u16Width,
                         const S8 s8Gain);
void T_N_HISTORY_vDrawFullColorRTS(BITMAP* pBitmap, const U8* pu8DirectData, U32 u32XOffset, U32 u32Width,
                                   S8 s8Gain);

// ---- Frequency label ----
// The label text (wide in Unicode languages) into sFreq (at least 100 bytes).
void T_N_HISTORY_vGet2DFreqencyString(char* sFreq, U32 u32ChirpType, BOOLEAN bAddUnits);
// Draws the label at (u32x, u32y) when it ends before u32xEnd; publishes "CCLO".
void T_N_HISTORY_vDrawSonar2DFreqency(BITMAP* pBitmap, U32 u32x, U32 u32y, U32 u32xEnd, U32 u32ChirpType);

// ---- Downriggers ----
inline constexpr U32 DROMEL_DEVICES = 4;
inline constexpr U32 DROMEL_DEPTH_RING = 10;
struct DROMEL_DISPLAY {
  BOOLEAN bConnected[DROMEL_DEVICES];
  float fDepth[DROMEL_DEVICES];  // metres; 0 when not read
  U32 u32Number;                 // connected, 0..4
  BOOLEAN bCwEnable;             // the view's weight-marker setting
  BOOLEAN bVmEnable;             // the view's probe setting
};
extern const U32 s_u32DromelRtsWidth[DROMEL_DEVICES];
void T_N_HISTORY_vScanDromels(DROMEL_DISPLAY* pDromelControl, FOURCHARID cwId, FOURCHARID vmId);
// The marks of the connected downriggers in the strip left of u32RightPixel
// (only while the view's weight-marker setting is on).
void vDrawDromelWeight(BITMAP* pBitmap, const DROMEL_DISPLAY* pDromel, U32 u32RightPixel, float fUpperMetres,
                       float fLowerMetres);
void T_N_HISTORY_vResetDromelsForTests();

// ---- Combination view ----
void T_N_HISTORY_vDrawComboViewSonarOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// Tests: the view module's state back to its start.
void T_N_HISTORY_vResetViewForTests();

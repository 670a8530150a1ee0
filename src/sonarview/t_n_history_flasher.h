// The ice-fishing views drawn by the history outside the 2D family: the
// circular flasher with its dashboard (the full-screen flasher 68 and the
// flasher pane of the ice splits), the dual-beam view and the big-digits
// sonar view, and the icons the flasher draws.
//
// Everything here runs in the view task's thread, except the flasher's set-up,
// which the history task calls when the view or the ice mode changes.
// RES_S_INFO is held only while the window values are copied.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// ---- Circular flasher ----
inline constexpr U32 FLASHER_SAMPLES = 1024;
inline constexpr U32 FLASHER_TICKS = 10;
inline constexpr U32 FLASHER_OCTANT_STEPS = 128;
// The colour of the cursor line and of a sample that fills its whole bar.
inline constexpr COLOR FLASHER_CURSOR_COLOR = 0xA8EF;
// "SSRF": the colour A-scope style; any other value is the full-colour style.
inline constexpr U32 FLASHER_STYLE_ASCOPE = 67;

struct TICKMARK {
  POINT Start;
  POINT Finish;
  U32 Style;          // 0 or 1: a label; 2: nothing; any other value is fatal
  U32 Justification;  // 0..8; any other value is fatal
};

struct CIRCULAR_FLASHER_DESCRIPTOR {
  PIXEL CenterX;
  PIXEL CenterY;
  TICKMARK TickMark[FLASHER_TICKS];
  U32 au32CircleRadii[3];
  U8 au8LineThickness[3];
};

// The radial extent of one sample's bar in the A-scope style.
struct FLASHER_ASCOPE_POSITION {
  U16 u16Inside;
  U16 u16Outside;
};

extern CIRCULAR_FLASHER_DESCRIPTOR FlasherDescriptor;
// cot(k x 360/1024 degrees) x 65536 truncated, k = 1..127; k = 0 the largest value.
extern const S32 (&fpTangentTable1024)[FLASHER_OCTANT_STEPS];
// The zoom factors of the flasher's zoom levels.
extern const U8 u8ZoomFlasherTable[1];
extern float s_fZoomDepthValues[20];

// The geometry of the flasher for the view task's current view.
void T_N_HISTORY_vCircularFlasherSetup(BOOLEAN bIceMode);
// Layer function of the flasher (68 the full view, any other layer the half view).
void T_N_HISTORY_vDrawCircularFlasher(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The flasher's steps, each usable on its own.
// The dial's 1024 samples of a zoomed range: pu8Whole holds 1024 x z samples
// of the whole range; the band of zoom position p (0..10) is spread over half
// of the dial, the rest compressed 2z - 1 times.
void T_N_HISTORY_vFlasherZoomSamples(const U8* pu8Whole, U32 u32Zoom, U32 u32Position, U8* pu8Dial);
// The 20 half-step depth values of the dial with zoom factor z at position p.
void T_N_HISTORY_vFlasherZoomDepthValues(U32 u32Upper, U32 u32Lower, U32 u32Zoom, U32 u32Position, float* pfValues);
// One redraw's move of the flasher cursor while a cursor key is held.
void T_N_HISTORY_vFlasherCursorStep();
// The depth (display units) at dial position c of the cursor.
float T_N_HISTORY_fFlasherCursorDepth(U32 u32Upper, U32 u32Lower, BOOLEAN bZoom, U32 u32Position, U32 u32Cursor);
// The ring: every pixel of the band ri..ri+b takes its sample's colour; with
// bars (A-scope style) only the pixels inside their sample's bar. Nothing at
// all when the ring would leave the clip rectangle.
void T_N_HISTORY_vDrawFlasherRing(BITMAP* pBitmap, S32 cx, S32 cy, U32 ri, U32 b, const COLOR* pColours,
                                  const FLASHER_ASCOPE_POSITION* pBars);
// The text of a tick value (zoom: tenths only below 99.95).
void T_N_HISTORY_vFlasherTickText(float fValue, BOOLEAN bZoom, char* pText, U32 u32Size);
// The lower-left corner of a tick label of width w and height h; FALSE for
// style 2 (no label). Another style or a justification outside 0..8 is fatal.
BOOLEAN T_N_HISTORY_bFlasherTickAnchor(const TICKMARK& tick, S32 w, S32 h, POINT* pAt);

// ---- Dashboard ----
// The battery icon of a percentage (0..12).
U32 T_N_HISTORY_u32FlasherBatteryIcon(U32 u32Percent);
// The cone of the transducer: angle in degrees (0: no cone) and its icon.
struct FLASHER_CONE {
  U32 u32Angle;
  const ICON* pIcon;
};
FLASHER_CONE T_N_HISTORY_sFlasherCone(U32 u32Transducer, U32 u32Rejection, U32 u32ConeSelection, U32 u32BeamSelection,
                                      BOOLEAN bHalf);
// The diameter the cone of u32Angle degrees covers at a depth in metres, in
// feet when bFeet.
double T_N_HISTORY_dFlasherCoverage(U32 u32Angle, float fDepthMetres, BOOLEAN bFeet);
// The clock's texts of a time in seconds by "SLTZ", "SDST", "SITF" and
// "SIDF" (calendar by gmtime): time, "AM"/"PM" or empty, date; FALSE for a
// time of 0 (nothing shown).
BOOLEAN T_N_HISTORY_bFlasherClockTexts(U32 u32Seconds, char* pTime, char* pAmPm, char* pDate, U32 u32Size);
// The gain and palette icons of a setting (gain clamped to 1..20, a palette
// outside 1..22 shows palette 1's).
const ICON* T_N_HISTORY_pFlasherGainIcon(U32 u32Gain);
const ICON* T_N_HISTORY_pFlasherPaletteIcon(U32 u32Palette);
// The dashboard over the ring (the second half of the flasher's drawing).
void T_N_HISTORY_vDrawFlasherDashboard(BITMAP* pBitmap, BOOLEAN bFull, U32 u32Upper, U32 u32Lower, U32 u32DepthUnit,
                                       U32 u32Transducer);

// ---- Icons (made once, on first use) ----
void T_N_HISTORY_vMakeFlasherIcons();
extern ICON Ice_Flasher_Full_Background;  // 800 x 480, clear over the ring band
extern ICON Ice_Flasher_Half_Background;  // 496 x 480
extern ICON Ice_Flasher_Zoom_Ring_0;      // 480 x 480, the arc of zoom position 0
extern const ICON* s_pZoomArcIconList[11];
// The zoom factor icons by zoom level (those of the 2D zoom pane beside the flasher).
extern const ICON* s_pZoomFlasherIconList480x800[4];
extern const ICON* s_FlasherBattery[13];
extern const ICON* s_pGainIconList[20];
extern const ICON* s_pPaletteIconList[22];
extern ICON Ice_Flasher_Range_Mode_Auto, Ice_Flasher_Range_Mode_Manual;
extern ICON Ice_Flasher_CHIRP_Icon_Half_1, Ice_Flasher_CHIRP_Icon_Half_2, Ice_Flasher_CHIRP_Icon_Half_3,
    Ice_Flasher_CHIRP_Icon_Half_4, Ice_Flasher_CHIRP_Icon_Half_5, Ice_Flasher_CHIRP_Icon_Half_6,
    Ice_Flasher_CHIRP_Icon_Half_Off;
extern ICON Ice_Flasher_CHIRP_Icon_Full_1, Ice_Flasher_CHIRP_Icon_Full_2, Ice_Flasher_CHIRP_Icon_Full_3,
    Ice_Flasher_CHIRP_Icon_Full_4, Ice_Flasher_CHIRP_Icon_Full_5, Ice_Flasher_CHIRP_Icon_Full_6,
    Ice_Flasher_CHIRP_Icon_Full_Off;
extern ICON Ice_Flasher_CHIRP_Icon_Full_Large, Ice_Flasher_CHIRP_Icon_Half_Small;
extern ICON Ice_Flasher_Cone_Angle_Wide, Ice_Flasher_Cone_Angle_Narrow, Ice_Flasher_Cone_Angle_Dual;
extern ICON Ice_Flasher_Half_Cone_Angle_Wide, Ice_Flasher_Half_Cone_Angle_Narrow, Ice_Flasher_Half_Cone_Angle_Dual;

// ---- Dual beam ----
// The CHIRP types of the left and right beams of a transducer ("SSTS").
void T_N_HISTORY_vDualBeamChirpTypes(U32 u32Transducer, U32* pu32Left, U32* pu32Right);
// The left picture's label of the transducer's beams ("83 kHz", "50 kHz" or "455 kHz").
const ARRAY_OF_STRING_PTRS& T_N_HISTORY_rDualBeamLeftLabel(U32 u32Transducer);
void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// ---- Big digits ----
void T_N_HISTORY_vDrawVexaDigitsScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// Tests: the flasher's caches and working state back to their start.
void T_N_HISTORY_vResetFlasherForTests();

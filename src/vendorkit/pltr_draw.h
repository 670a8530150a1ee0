// The kit's presentation: the drawing window over a graphics context, the
// layer-by-layer drawing of a map view into it, and the layer switches.
//
// A map's view coordinates (ch2_chart.h) land on the bitmap at
// rotate(view - ptCenterRel) + CenterOffset, doubled before the rotation
// when the constant data asks for old eyes.
#pragma once

#include "vendorkit/ch2_chart.h"
#include "vendorkit/gr_polyfill.h"

// Layer codes of ours whose drawing presentation switches control.
inline constexpr SINT PL_LAYER_CREEK_BEDS = 157;       // lines
inline constexpr SINT PL_LAYER_NATURE_OF_SEABED = 154; // areas
// One switch per group number of a group list: a byte, 0xFF ending the list
// (the Outdoor POI group is 32).
inline constexpr SINT PLT_GROUPS = 255;

enum PL_TOGGLE : SINT { PL_TOGGLE_OFF = 0, PL_TOGGLE_ON = 1, PL_TOGGLE_US = 2 };
enum PL_DEPTHUNIT : SINT { PL_METERS = 1, PL_FEET = 2, PL_FATHOMS = 3 };
enum PL_DISPMODE : SINT { PL_DISPMODE_DAY = 0 };
enum PL_DETAIL : SINT { PL_DETAILED = 0, PL_USER = 1 };
enum AP_VIEWTYPE : SINT { AP_NONE = 0 };

// What a layer step reports.
struct PL_DRAW_FLAGS {
  UCHAR ucLayerType;       // 0 points, 1 lines, 2 areas, 3 nothing
  BOOLEAN bRequiredRedraw; // the step drew something
  BOOLEAN bDrgAreaFound;
};

// The drawing's constant settings.
struct PLT_CONSTDBASE {
  SINT DepthUnit;
  UCHAR ucDepthContour;
  UCHAR ucSafetyContour;
  GP_ROTCONTEXT* pRotateInfo;
  GL_POLYFILL* pPolyFillDescr;  // the filler for areas; null: the kit's own
  SINT LightSectorsOn;
  SINT OldEyesOn;
  SINT PresentationType;
  SINT PortogueseSeabedAreaOn;
  SINT DispMode;
  SINT ChartDetail;
  SINT APViewType;
};

struct PLTK_WINDOWINFO;
using PLT_LAYERCODE_CALLBACK = void (*)(void* pChartWinInfo, UCHAR ucLayerCode);

struct PLTK_WINDOWINFO {
  GR_CONTEXT* pGrContext;
  GP_ROTCONTEXT* pRotContext;
  POINT ptCenterRel;
  POINT CenterOffset;
  // Asked between the steps of a layer (before each feature is drawn, and by
  // the filler between bands of rows); TRUE stops the layer with
  // VENDOR_STOPPED. Null: never stop.
  BOOL (*pCheckpointFunction)(void);
  // Called with each layer's code before the layer is drawn. Null: none.
  PLT_LAYERCODE_CALLBACK LayerCodeCallback;
  U8 pltGroupOn[PLT_GROUPS];
};

// Sets up the window over the graphics and rotation contexts (copies both
// points); no callback, no checkpoint, every group off.
ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWin, GR_CONTEXT* pGc, GP_ROTCONTEXT* pRot, const POINT* pCenterRel,
                      const POINT* pCenterOffset);
// Draws one layer of the map that is on: the first (bFirst) or the one after
// the last drawn. The window's layer-code callback sees the layer's code
// first. VENDOR_OK while another layer that is on follows; VENDOR_END after
// the last one (and when no layer is left to draw); VENDOR_STOPPED when the
// checkpoint said stop; an error of the chart as it comes.
ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes,
                         const PLT_CONSTDBASE* pConst, BOOL bFirst, PL_DRAW_FLAGS* pFlags);
// Mode 0 every layer off; 2 every layer on; 3 only the codes of the layer
// lists (each 0-terminated), with the groups of the group lists (each
// 0xFF-terminated) on. Lists are null-terminated arrays of lists.
ERRORCODE plt_SetLayerOnOff(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, SINT iMode, const UCHAR* const* ppGroupLists,
                            const UCHAR* const* ppLayerLists);
// Presentation switches: creek beds and nature of seabed are drawn only while on.
void pl_CreekBedsOn(BOOL bOn);
void pl_NatureOfSeabedOn(BOOL bOn);
BOOL pl_bCreekBedsOn(void);
BOOL pl_bNatureOfSeabedOn(void);

// The live map as pictures for the chart panes (view thread): the depth
// overlay (a 1600 × 1600 byte picture resampled from the shared grid, shaded,
// with contours, highlights and depth labels), the bottom-type overlay (one
// byte per grid cell with three bits of fraction) and their colour tables.
//
// u_mapgenerator_palettes.cpp: the palettes, the module initialisation and the
// colour-table set-ups. u_mapgenerator_overlay.cpp: the depth picture.
// u_mapgenerator_bt.cpp: the bottom-type picture. u_mapgenerator_labels.cpp:
// the depth labels.
//
// The grid is read under RES_MWL_BUFFER; its valid flags and counter are
// atomic words tested before the lock is taken.
#pragma once

#include <cstring>

#include "runtime/types.h"

// A colour of a table: bytes r, g, b, a in this order, also one U32.
struct Union_CLR {
  U8 r;
  U8 g;
  U8 b;
  U8 a;
  U32 u32Color() const {
    U32 v;
    std::memcpy(&v, this, sizeof v);
    return v;
  }
  void vSetU32(U32 v) { std::memcpy(this, &v, sizeof v); }
};
static_assert(sizeof(Union_CLR) == 4);

inline constexpr U32 MWL_PALETTE_END = 0xFEFEFEFEu;  // the end mark of a palette
inline constexpr S32 MWL_PALETTE_SIZE = 32;
inline constexpr S32 MWL_PIC_SIZE = 1600;                        // depth picture side
inline constexpr S32 MWL_PIC_BYTES = MWL_PIC_SIZE * MWL_PIC_SIZE;  // 2560000
inline constexpr S32 MWL_BT_BYTES = 1024 * 1024;
inline constexpr S32 MWL_LABEL_CELLS = 26;

// One label cell and its label.
struct MWL_DEPTH_LABEL {
  BOOLEAN bIsValid;
  BOOLEAN bNeedUpdate;
  BOOLEAN bConvertedIntoMM;
  int s32StartX, s32StartY, s32EndX, s32EndY;  // search box, ends included
  int s32LabelX, s32LabelY;
  int s32LabelX10, s32LabelY10;  // tenths of a grid cell
  double dLabelLat, dLabelLong;
  int s32LabelLatMM, s32LabelLongMM;
  double dDepth;     // m, water-level correction included
  double dRotation;  // degrees, −90 to 90
};

struct MWL_LABELS {
  BOOLEAN bValid;
  U32 u32SequencyNoLast;
  MWL_DEPTH_LABEL eDepthLabels[MWL_LABEL_CELLS][MWL_LABEL_CELLS];  // [i along x][j along y]
};

// Which picture a buffer holds and what its last write changed: the bytes
// of columns [s32X0, s32X1) of rows [s32Y0, s32Y1) as stored, over the
// picture of generation u32Before (0: anything may have changed). Every
// write gives the buffer a generation no picture has had, but a full redraw
// that left every byte as it was keeps the one it had.
struct MWL_PICTURE_STAMP {
  U32 u32Generation;
  U32 u32Before;
  S32 s32X0, s32X1, s32Y0, s32Y1;
};

// The depth picture of one pane. Settings come in pairs: the wanted value and
// the InUse copy the picture was last drawn with.
struct MWL_OVERLAY {
  U8* ps32MapWeaverBuffer;  // 1600 × 1600 colour indexes, rows bottom-up
  MWL_PICTURE_STAMP sPicture;
  double dScale;            // grid cells per picture pixel
  double dLastScale;
  U32 u32SequencyNoLast;
  double m_dRangeMin, m_dRangeMinInUse;
  double m_dRangeMax, m_dRangeMaxInUse;
  S32 m_s32RangeMin, m_s32RangeMax;
  double m_dContourSpacing, m_dContourSpacingInUse;
  double m_dWaterLevelOffset, m_dWaterLevelOffsetInUse;
  double m_dTransparency, m_dTransparencyInUse;
  double dScale2;  // metres per picture pixel
  double dLastScale2;
  double dOverlayCenterLat, dOverlayCenterLong;
  double dChartCenterLat, dChartCenterLong;
  double dLatMin, dLongMin, dLatMax, dLongMax;
  S32 s32ScreenW, s32ScreenH;
  double dChartRot;  // radians
  double dIGrid2BaseX, dIGrid2BaseY;
  double dScrCenterPixX, dScrCenterPixY;
  S32 s32FrameMinX, s32FrameMaxX, s32FrameMinY, s32FrameMaxY;
  S32 m_bContours, m_bContoursInUse;
  S32 m_s32ContourLineColor, m_s32ContourLineColorInUse;
  S32 m_bWaterLevelOffsetOn, m_bWaterLevelOffsetOnInUse;
  S32 m_bHighlightDepth, m_bHighlightDepthInUse;
  S32 m_s32HighlightColor, m_s32HighlightColorInUse;
  S32 m_bShallowWaterHighlight, m_bShallowWaterHighlightInUse;
  S32 m_s32ShallowWaterColor, m_s32ShallowWaterColorInUse;
  S32 m_s32MWLColorPalette, m_s32MWLColorPaletteInUse;
  S32 m_s32MWLDepthShadingOn, m_s32MWLDepthShadingOnInUse;
  U32 u32CurrentDepthUnit;  // UNIT_TYPE
  double m_dHighlightDepthMin, m_dHighlightDepthMinInUse;
  double m_dHighlightDepthMax, m_dHighlightDepthMaxInUse;
  S32 m_s32HighlightDepthMin, m_s32HighlightDepthMax;
  double m_dShallowWaterHighlightMax, m_dShallowWaterHighlightMaxInUse;
  S32 m_s32ShallowWaterHighlightMax;
  S16 s16DepthAfterResampleV2[MWL_PIC_BYTES];  // top-down, -1 no data
  MWL_LABELS MapLabels;
  Union_CLR m_MapWeaverColor[MWL_PALETTE_SIZE];
  S32 s32MapWeaverActiveColorNumber;
  S32 s32MapWeaverTransparentColorIndex;
  S32 s32MapWeaverHighlightColorIndex;
  S32 s32MapWeaverContourColorIndex;
  S32 s32MapWeaverHazardColorIndex;
  S32 s32MapWeaverInvalidColorIndex;
  U16 u16MapWeaverTransparency;  // alpha, or 256 when opaque
};

// The bottom-type picture of one pane.
struct BT_OVERLAY {
  U8* ps32BtBuffer;  // 1024 × 1024 bytes, rows bottom-up
  MWL_PICTURE_STAMP sPicture;
  double dScale;
  double dLastScale;
  U32 u32SequencyNoLast;
  S32 s32BtType, s32BtTypeInUse;  // 1 hardness, anything else vegetation
  double m_dBTBHTransparency, m_dBTBHTransparencyInUse;
  S32 m_s32BTBHMinRange, m_s32BTBHMinRangeInUse;
  S32 m_s32BTBHMaxRange, m_s32BTBHMaxRangeInUse;
  S32 m_s32BTBHColorPalette, m_s32BTBHColorPaletteInUse;
  double m_dBTVegTransparency, m_dBTVegTransparencyInUse;
  S32 m_s32BTVegMinRange, m_s32BTVegMinRangeInUse;
  S32 m_s32BTVegMaxRange, m_s32BTVegMaxRangeInUse;
  S32 m_s32BTVegColorPalette, m_s32BTVegColorPaletteInUse;
  Union_CLR BTColor[MWL_PALETTE_SIZE];
  S32 s32BTActiveColorNumber;
  S32 s32BTTransparentColorIndex;
  U16 u16BTTransparency;
  double dLatMin, dLatMax, dLongMin, dLongMax;
  double dScrCenterPixX, dScrCenterPixY, dPixRelScale;
  S32 m_s32RangeMin, m_s32RangeMax;
  S32 m_s32RangeMin0;    // lowest grid value stored with a colour position
  S32 m_s32RangeMaxTop;  // grid value from which the last position is stored
  BOOLEAN bValidBT;
};

// ---- The panes (two of each, with their buffers) ----
extern MWL_OVERLAY MapWeaverRenderingOverlay;
extern MWL_OVERLAY MapWeaverRenderingOverlayRight;
extern U8 pMapWeaverOverlay[MWL_PIC_BYTES];
extern U8 pMapWeaverOverlayRight[MWL_PIC_BYTES];
extern BT_OVERLAY BTRenderingOverlay;
extern BT_OVERLAY BTRenderingOverlayRight;
extern U8 pBTOverlay[MWL_BT_BYTES];
extern U8 pBTOverlayRight[MWL_BT_BYTES];

// ---- Module state shared by both panes ----
extern S16 s16LatestMwlDepthBufferV2[1024 * 1024];  // grid [x][y] at y × 1024 + x
extern U32 u32LatestMwlSequencyNo;

// A number no picture generation has had yet in this process (both
// pictures of both panes draw from it, so a record set up again never
// repeats an earlier one).
U32 U_MAPGENERATOR_u32NewPictureGeneration();
// The stamp of a picture written anew as a whole.
void U_MAPGENERATOR_vPictureRewritten(MWL_PICTURE_STAMP* pStamp);
// The stamp of a picture of which only the stored rows [y0, y1) of columns
// [x0, x1) were written.
void U_MAPGENERATOR_vPictureChanged(MWL_PICTURE_STAMP* pStamp, S32 x0, S32 x1, S32 y0, S32 y1);

// ---- Depth picture ----
// Palettes, the default bottom-type tables and the latest depth buffer
// emptied; once, before either pane draws.
void U_MAPGENERATOR_vInitMapWeaverRendering();
// A pane's buffer and initial values (every setting seen as changed at the
// first update); nothing for a null pointer.
void U_MAPGENERATOR_bInitMwlOverlay(MWL_OVERLAY* pMwlOverlay, char* pMwlData);
// Places the picture box and, unless bFrequentUpdate, brings picture, table
// and labels up to date. FALSE for no valid grid, or (bFrequentUpdate) when
// the box had to move.
BOOLEAN U_MAPGENERATOR_bUpdateMWLBufferResample_V2(MWL_OVERLAY* pMwlOverlay, BOOLEAN bFrequentUpdate);
// The grid's extent when it is valid (outputs untouched otherwise); its valid flag.
BOOLEAN U_MAPGENERATOR_bGetMapWeaverBoundary(double* dLeftLon, double* dBottomLat, double* dRightLon,
                                             double* dTopLat);
int U_MAPGENERATOR_s32GetMapWeaverActiveColorNum();
int U_MAPGENERATOR_s32GetMapWeaverTransparencyColorIndex();
Union_CLR* U_MAPGENERATOR_pGetMapWeaverColor();
// Raises 'CACD' and 'CALL': the chart panes must draw the live map again.
void U_MAPGENERATOR_bSetMwlUpdated();

// ---- Bottom-type picture ----
void U_MAPGENERATOR_bInitBtOverlay(BT_OVERLAY* pBtOverlay, char* pBtData);
// FALSE (picture cleared) when the grid holds no bottom type.
BOOLEAN U_MAPGENERATOR_bUpdateBTBuffer(BT_OVERLAY* pBtOverlay, BOOLEAN bFrequentUpdate);
// The colour tables, module-level and (with a pane) the pane's copy.
void U_MAPGENERATOR_vUpdateBTBHColorPallette(BT_OVERLAY* pBtOverlay);
void U_MAPGENERATOR_vUpdateBTVegColorPallette(BT_OVERLAY* pBtOverlay);
int U_MAPGENERATOR_s32GetBTActiveColorNum(BT_OVERLAY* pBtOverlay);
int U_MAPGENERATOR_s32GetBTTransparencyColorIndex(BT_OVERLAY* pBtOverlay);
Union_CLR* U_MAPGENERATOR_pGetBTColor(BT_OVERLAY* pBtOverlay);

// ---- Depth labels ----
void U_MAPGENERATOR_bInitLabelCellGrid(MWL_OVERLAY* pMwlOverlay);
void U_MAPGENERATOR_bInvalidLabelsInArea(MWL_OVERLAY* pMwlOverlay, int s32StartX, int s32StartY, int s32EndX,
                                         int s32EndY);
void U_MAPGENERATOR_bInvalidAllLabels(MWL_OVERLAY* pMwlOverlay);
BOOLEAN U_MAPGENERATOR_bUpdateLabelInArea(MWL_DEPTH_LABEL* pDepthLabel, S32 nLevCorr, S32 nLevCorr2,
                                          double dContourSpacingcm, int s32StartX, int s32StartY, int s32EndX,
                                          int s32EndY);
BOOLEAN U_MAPGENERATOR_bCheckDepth(int i, int j, MWL_DEPTH_LABEL* pDepthLabel, S32 nLevCorr, S32 nLevCorr2,
                                   double dContourSpacingcm);

// ---- Internals shared by the module's files and tests ----
// The label pass over a pane after a contoured painting (RES_MWL_BUFFER held).
void U_MAPGENERATOR_vLabelPass(MWL_OVERLAY* pMwlOverlay, S32 nLevCorr, S32 nLevCorr2, double dSpacing);
// The search memory: offsets of the last label found in its cell.
extern S32 s32LastStartSearchX;
extern S32 s32LastStartSearchY;
// The palettes selected by a palette number (module state filled by the
// initialisation; a test may spoil one and initialise again).
Union_CLR* U_MAPGENERATOR_pDepthPalette(S32 s32Palette);
Union_CLR* U_MAPGENERATOR_pBHPalette(S32 s32Palette);
Union_CLR* U_MAPGENERATOR_pVegPalette(S32 s32Palette);
Union_CLR* U_MAPGENERATOR_pVegPaletteWithoutPane();
// Module-level depth table and its indexes (the set-up of the last full redraw).
extern Union_CLR m_MapWeaverColor[MWL_PALETTE_SIZE];
extern S32 s32MapWeaverActiveColorNumber, s32MapWeaverTransparentColorIndex, s32MapWeaverContourColorIndex,
    s32MapWeaverHighlightColorIndex, s32MapWeaverHazardColorIndex, s32MapWeaverInvalidColorIndex;
// Builds the depth table from a pane's InUse settings into the module table and the pane.
void U_MAPGENERATOR_vSetupDepthPalette(MWL_OVERLAY* pMwlOverlay);
// Module-level bottom-type tables.
extern Union_CLR m_BTBHColor[MWL_PALETTE_SIZE];
extern Union_CLR m_BTVegColor[MWL_PALETTE_SIZE];
extern S32 s32BTBHTransparentColorIndex, s32BTBHActiveColorNumber, s32BTvegTransparentColorIndex,
    s32BTVegActiveColorNumber;
extern double m_dBTBHTransparency, m_dBTVegTransparency;

// The depth image of one lake-chart view: the grid level that suits the
// scale, every tile of it that meets the view decoded, its palette turned
// into display colours and stretched into the square render buffer; coarser
// levels are painted as well while the tiles so far do not cover the buffer.
// Also the depth colours, the scale-level helpers and the image mode.
#pragma once

#include "lakechart/chartlib.h"

struct IHELMOCONTOUR;

// ---- Display options of the render ----
extern int DepthFactor;          // at least 1: the depth-colour setting
extern int DepthOffset;          // lake level offset added to every depth
extern int HighlightDepthRange;  // 5 at start
extern int ShowHazardAreas;      // 1 at start
extern int HazardDepth;          // 5 at start
extern int DisplayContourText;
extern int g_bRenderingOverlay;
extern int g_eLayerType;
extern int InitialImageTileSize;
extern int iCurrentCellID;       // cell of the tile last painted
// Image passes, tiles painted and aborted renders, for the debug overlay,
// with the milliseconds the passes and the stretches took (0 unless Dbug).
extern int nImagePasses;
extern int nTilesStretched;
extern int nRenderAborts;
extern long long nImagePassTime;
extern long long nTileStretchTime;

// Colours (red bits 16–23, blue the low byte).
inline constexpr int HighlightDepthColor = 0x08F300;
inline constexpr int PlainWaterColor = 0xB4B4FF;
inline constexpr int OverlayUnpaintedColor = 0xFF00FF;

// Composes the image of the view centred on (centerX, centerY) into the
// instance's render buffer (none: tiles are read but not painted). 1 when
// complete, 0 when the abort callback stopped it; *dbError is 1 when a tile
// failed to decode.
int ShoalcraftToQVlinImage(ClInstanceHandle instance, int width, int height, int centerX, int centerY,
                           double* pScale, int lakeLevelOffset, int highlightLakes, int seamless, int rotation,
                           int depthColors, int contourLines, int highlightDepth, int highlightRange,
                           int safetyDepths, int safetyDepth, int snapToLevel, ClAbortCallback abort, void* pData,
                           int* dbError);
// The level loop, with the contour-track record.
int ShoalcraftToQVlinImage_internal(ClInstanceHandle instance, int width, int height, int centerX, int centerY,
                                    double* pScale, int lakeLevelOffset, int highlightLakes, int seamless,
                                    int rotation, int depthColors, int contourLines, int highlightDepth,
                                    int highlightRange, int safetyDepths, int safetyDepth, int snapToLevel,
                                    ClAbortCallback abort, void* pData, int* dbError, IHELMOCONTOUR* record);
// One level: every sub-file and tile; adds the pixels covered to *covered.
// 1, or 0 after an abort.
int ShoalcraftToQVlinImage2(ClInstanceHandle instance, int width, int height, int centerX, int centerY,
                            double* pScale, int level, int depthColors, int contourLines, int highlightDepth,
                            int highlightRange, ClAbortCallback abort, void* pData, int* dbError,
                            IHELMOCONTOUR* record, long long* covered);

int GetClosestScaleIndex(double scale);
double AdjustToClosestScale(double scale);
void SetSCFImageMode(int mode);

// The colour of a depth band (a … b) or contour (a = b).
int DepthColor(int depthA, int depthB, int highlightDepth, int highlightRange, int depthColors);
// The blue shade of one depth.
int ColorOfDepth(int depth);

// Ends the renderer's use of its buffers: the read cache and the image
// tile buffer are freed.
void SCFToQVClose();
void SetOverlayInProgressSC(int inProgress);
// While held (non-zero), the passes walk, read and decode the view's tiles
// as ever, leaving every state the later passes read as a full compose
// would, but do not paint: the render buffer holds this view already.
void SetComposeBufferHeld(int held);

// The lake-chart library's public calls: an instance opened on a card
// folder, a view of it rendered into the caller's 8-bit bitmap (turned to
// the view, with the labels, symbols and names drawn upright afterwards),
// the card name and palette, the pixel of a position in the last render and
// the display settings.
//
// Calling order: ClSetHeap → ClCreateInstance → ClGetChartPalette → any
// number of ClRenderChart and enumeration calls → ClDestroyInstance →
// ClReleaseHeap. One card at a time; only the chart task calls.
#pragma once

#include "lakechart/chartlib.h"

struct IHELMOCONTOUR;

// Bytes the render leaves free in the heap for its own allocations when it
// sizes the render buffer.
inline constexpr int RENDER_HEAP_RESERVE = 259072;
// The longest slot path that still takes "ScMaster/" within the 127
// characters of the folder text.
inline constexpr int MAX_SLOT_PATH = 118;

// Opens the card in `path` + "ScMaster/" (`path` ends in a separator; null:
// "ScMaster/"). Null without heap room, for a slot path longer than
// MAX_SLOT_PATH, or when the card cannot be set up. `cid` is not read.
ClInstanceHandle ClCreateInstance(const char* path, const ClCID* cid);
// Re-points a live instance at another card folder. On failure the record is
// kept but unusable: its renders answer clError_ChartDbAccess until it is
// destroyed.
void ClCreatePath(ClInstanceHandle h, const char* path, const ClCID* cid);
// Closes the renderer and frees the instance; null is ignored.
void ClDestroyInstance(ClInstanceHandle h);
// TRUE and the card name of `path` + "ScMaster/"; FALSE with dst empty.
CL_BOOL ClChartCardName(const char* path, char* dst, int len);
// The render buffer's palette, valid for the life of the instance: after each
// render it holds the colours of the caller's indices; empty before any.
ClError ClGetChartPalette(ClInstanceHandle h, ClPalette** ppPalette);
// Renders the view of `params` into `bitmap`; rewrites params->dblScale to
// the grid metres a pixel used. 0, or 2 (buffer beyond the heap's reserve),
// 3 (a card file failed; also an unusable instance), 13 (stopped, or a pass
// failed), or the code of a failed font or symbol step; 1, with nothing
// changed, for a position or scale that is no number or out of range.
ClError ClRenderChart(ClInstanceHandle h, ClRenderChartParams* params, ClBitmap* bitmap, ClAbortCallback abort,
                      void* pData);
// The pixel (y from the bottom row) of a position in the last render; FALSE
// and (0, 0) when the instance holds no valid render.
CL_BOOL ClCalcPixelCoord(ClInstanceHandle h, const ClRenderChartParams* params, const ClBitmap* bitmap, double lat,
                         double lon, int* px, int* py);
// The nearest scale the open card offers.
double ClAdjustToClosestScale(double scale);
// UTM easting and northing (truncated) of a position in `zone`, in the open
// card's hemisphere. Always 0.
int GeoToBitmapCoord(double lat, double lon, int zone, int* x, int* y);
// Starts a contour track at a position: converted into the instance's zone,
// truncated to whole metres and passed with the rest to SCFiHelmoInit (the
// scale as its pick radius). Null for a null instance or when no contour is
// picked.
IHELMOCONTOUR* ClSCFPilotInit(ClInstanceHandle h, double lat, double lon, double scale, int maxTrackPoints,
                              double trackPointSpacing, char* pickText, int* pnPickDepth, int* pnazimuthFromStart,
                              int* pndeeperFlag, int* pnuserPicked);
// The satellite option of the layer drawn next.
void ClSetLayerType(int type);
// TRUE when the open card's depths are metric-encoded (quarter metres).
int IsMapWeaverMetric();

// The frame arithmetic of a render, for the tests.
// Whole degrees of grid convergence at a position of `zone`.
int GridConvergence(double lat, double lon, int zone, int hemisphere);
// The view rotation from the request and the convergence, brought once into
// 0 … 360 (360 itself stays).
int ViewRotation(CL_BOOL northUp, int heading, int convergence);
// The grid metres a pixel of a nominal scale at a position.
double GridScale(double lat, double lon, double scale, int zone, int hemisphere);
// The side of the square render buffer of a target (0: too large to size).
int RenderBufferSide(int width, int height);

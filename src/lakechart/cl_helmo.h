// The contour-track module: a depth contour picked near a position, shown
// on the chart, and on request walked from the pick, moved sideways by an
// offset and handed out as a track of longitude/latitude points (with the
// depth under each point when asked) for a trolling-motor steering system.
//
// Every request renders a virtual image around its position with its record
// attached: the renderer calls ProcessiHelmoCommand once before it reads
// tiles, and ProcessiHelmoCrossingPoints for every tile it decodes. The
// record registered in iHelmoCreateSelectionImage is attached to every
// ordinary render, so that the pick or the followed track is drawn.
//
// A request returns a new record (with arrays of its own) and leaves its
// source as it was; the caller clears each record it is given.
#pragma once

#include "lakechart/chartlib.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_ihelmo.h"
#include "lakechart/cl_types.h"
#include "runtime/types.h"

struct ImageTile;

// The record drawn during ordinary renders, or none.
extern IHELMOCONTOUR* iHelmoCreateSelectionImage;
// Records in use by the consumer: nothing adds to the list; the selection
// image empties it and clearing a record takes it out.
inline constexpr int IHELMO_MAX_ACTIVE = 8;
extern IHELMOCONTOUR* activeiHelmos[IHELMO_MAX_ACTIVE];
extern int numActiveiHelmos;
// The last command the module processed (the image tiles are invalidated
// when it changes); 0 before the first.
extern int iHelmoLastCommand;

// Running times summed while Dbug is set, milliseconds, in
// iHelmoDebugTimers (the debug overlay shows them; SCFiHelmoInit resets
// them); the last, the per-tile drawing, is the walk module's.
enum IHelmoTimer {
  IHELMO_TIMER_REQUEST = 0,      // a whole track request
  IHELMO_TIMER_REQUEST_RENDER,   // its render
  IHELMO_TIMER_REQUEST_TRACK,    // its offset and resampling
  IHELMO_TIMER_REQUEST_OUTPUT,   // its depths and longitude/latitude
  IHELMO_TIMER_PICK,             // pick commands
  IHELMO_TIMER_TRACK,            // track commands
};
static_assert(IHELMO_TIMER_TRACK + 1 == IHELMO_TIMER_TILE_DRAWING, "the drawing timer follows");
// Adds the milliseconds since `start` to a timer while Dbug is set.
void iHelmoAddTime(int timer, U32 start);
// The free-running milliseconds while Dbug is set, else 0.
U32 iHelmoTimerStart();

// Metres a pixel of the grid suited to `target` metres a pixel (0.5 for a
// pick, 1.0 for a depth): the first valid grid at or below it (`target`
// itself when that is grid 0), or the valid grid before it when that one is
// nearer; without one, the last valid grid (grid 0 when none is valid).
// *grid receives the grid index taken (may be null).
double iHelmoGridScale(double target, int* grid);

// Picks the contour nearest to (easting, northing) within pickRadius pixels
// and walks it both ways: the record (its command now "draw the selection")
// or null when no contour lies within reach or its depth with the lake-level
// offset is below 0. pickText receives "%d feet", the other outputs the
// picked depth (without the offset) and two ints each for the azimuth of
// each direction, the deeper side and the side of the requested position.
IHELMOCONTOUR* SCFiHelmoInit(double easting, double northing, double pickRadius, int maxTrackPoints,
                             double trackPointSpacing, char* pickText, int* pnPickDepth, int* pnazimuthFromStart,
                             int* pndeeperFlag, int* pnuserPicked);
// Runs the record's command in the renderer: 1 when a pick or track command
// did its work, else 0 (drawing commands work per tile). `pScale` is left as
// it is.
int ProcessiHelmoCommand(IHELMOCONTOUR* record, double* pScale, double scale);
// A new record holding a track: options 1 and 2 walk from the pick in that
// direction, 3 continues from the previous track's end, 4 turns back from it
// (offset on the other side), 5 re-offsets the raw track without reading the
// card, 6 and 7 restart from the raw point nearest to (lon, lat) keeping or
// reversing the sense. Null for another option, for 5 to 7 without raw
// points, for a record whose maxTrackPoints is below 1, or when memory is
// short. The two unnamed doubles are not used.
IHELMOCONTOUR* SCFiHelmoRequestTrack(IHELMOCONTOUR* source, int option, double lon, double lat, double, double,
                                     double offset, int knotRange, int smoothLevel, int wantDepths);
// Draws the pick on ordinary renders with colours A (first direction) and B
// (8 bytes, R G B A twice), squares of `wideSize`, B's squares dashed: 0 for
// a null record, else 1.
int SCFiHelmoEnableSelectionImage(IHELMOCONTOUR* record, const unsigned char* colors, int wideSize, int dashed);
// Draws the followed contour of a track record on ordinary renders in
// `color` (bytes low first: R G B A); a null record stops the drawing.
void SCFiHelmoEnableSelectedContourHighlight(IHELMOCONTOUR* record, U32 color, int wideSize);
// Releases the record and its arrays.
void SCFiHelmoClear(IHELMOCONTOUR* record);
// A copy with an empty crossing list of the same capacity, its own copy of
// the raw points and no track; null when memory is short.
IHELMOCONTOUR* CloneiHelmo(const IHELMOCONTOUR* record);
// The track: longitude × 1e6 then latitude × 1e6 per point, and the count.
int* GetFTCTrack(IHELMOCONTOUR* record, int* count);
// The depth under each track point with the lake-level offset, tenths of a
// foot, never below 0; null and 0 when the track was asked without depths.
int* GetFTCTrackDepths(IHELMOCONTOUR* record, int* count);
int IsFTCTrackContinuous(const IHELMOCONTOUR* record);
// 1 when the open card is made for contour tracks.
int IsFTCCompatible();
// Depth in feet at a UTM point from the chart's depth texts (0.0: none).
double GetDepthAtPoint(DPOINT point);

// Draws the record into a decoded tile (the walk's module).
void ProcessiHelmoCrossingPoints(IHELMOCONTOUR* record, ImageTile* tile);
// The tile-edge recolouring's view of a record: its command (pick and track
// walks recolour), and its contour colour as a palette entry.
int iHelmoSelectionMode(const IHELMOCONTOUR* record);
CL_RGBQUAD iHelmoSelectionColor(const IHELMOCONTOUR* record);


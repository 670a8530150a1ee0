// The contour-track record: one pick of a depth contour near a position, or
// one track walked along it, for the trolling-motor steering consumer. Each
// request makes a new record and leaves its source unchanged.
#pragma once

#include <cstdint>

#include "lakechart/cl_types.h"

// Capacity of a record's crossing-point list.
inline constexpr int IHELMO_MAX_CROSS_POINTS = 1024;
// Pixels of each pick direction remembered for the track walk's replay.
inline constexpr int IHELMO_SEEDS = 8;
// Characters of the picked label's text, its terminator included.
inline constexpr int IHELMO_PICK_TEXT = 32;

// What a record carries out next (`iCommand`).
inline constexpr int IHELMO_CMD_PICK = 1;           // pick near dpPick, walk both directions
inline constexpr int IHELMO_CMD_SELECTION = 2;      // draw both directions of the pick
inline constexpr int IHELMO_CMD_TRACK = 3;          // walk the track in iDirection
inline constexpr int IHELMO_CMD_HIGHLIGHT = 4;      // draw the followed contour
inline constexpr int IHELMO_CMD_CONTINUE = 5;       // go on from the previous track's end
inline constexpr int IHELMO_CMD_REVERSE = 6;        // back from that end, offset on the other side
inline constexpr int IHELMO_CMD_RESTART = 7;        // from the raw point nearest a position, same sense
inline constexpr int IHELMO_CMD_RESTART_BACK = 8;   // from that point, the other sense

struct IHELMOCONTOUR {
  int iCommand;
  DPOINT dpRequest;             // position of the current command, UTM metres
  int iPickRadius;              // pixels of the render (twice the caller's value)
  unsigned char rgbColorA[4];   // R, G, B, A
  unsigned char rgbColorB[4];
  int iWideSize;                // side of the square drawn about each highlighted pixel; 0 none
  int bDashed;                  // second-direction squares drawn 8 on, 8 off
  int iMaxCrossPoints;          // IHELMO_MAX_CROSS_POINTS
  CL_POINT* pCrossPoints;       // 1/64 m UTM units
  int iDirection;               // 1 or 2
  double dblTrackPointSpacing;  // metres between raw track points
  double dblOffset;             // metres, sign gives the side
  int iKnotRange;
  int iSmoothLevel;
  int bHighlightOn;
  int iMaxTrackPoints;
  int nTrackPoints;
  int* pTrackLonLat;            // per point: longitude × 1e6, latitude × 1e6
  int* pTrackDepths;            // tenths of a foot
  int* pTrackDepthsOut;
  int bPickIncomplete;
  char szPickText[IHELMO_PICK_TEXT];
  int bContinuous;
  int aiAzimuthFromStart[2];
  int aiDeeperFlag[2];
  int aiUserPicked[2];
  int nCrossPoints;
  DPOINT dpPick;
  DPOINT dpTrackEnd;
  DPOINT dpTrackBeforeEnd;
  unsigned char rgbContour[4];  // R, G, B of the contour line's palette colour
  DPOINT dpDirection1;
  DPOINT dpDirection2;
  DPOINT* pInPoints;            // raw track points
  DPOINT* pOutPoints;           // offset track points
  int iInCount;
  int iOutCount;
  int iGridIndex;
  int iPickCellID;
  int iPickPixelX;
  int iPickPixelY;
  CL_POINT aptSeed1[IHELMO_SEEDS];
  CL_POINT aptSeed2[IHELMO_SEEDS];
  int aiSeedCell1[IHELMO_SEEDS];
  int aiSeedCell2[IHELMO_SEEDS];
  unsigned char acSeedIndex1[IHELMO_SEEDS];
  unsigned char acSeedIndex2[IHELMO_SEEDS];
  int nSeeds1;
  int nSeeds2;
  int iLoopSplit;               // crossing points that belong to direction 1
  CL_POINT ptHalfLoop;          // closed contour: the pixel half way round, 1/64 m; 0 none
};

// Milliseconds the module spent, summed while Dbug is set: the phases of a
// request, pick processing, track processing and per-tile drawing.
inline constexpr int IHELMO_DEBUG_TIMERS = 7;
inline constexpr int IHELMO_TIMER_TILE_DRAWING = 6;
extern std::uint32_t iHelmoDebugTimers[IHELMO_DEBUG_TIMERS];

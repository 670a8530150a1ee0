// Contour paths of the contour-follow tracer: the polyline operations that
// turn a traced line into a path the boat can follow (smoothing with
// headings, loop removal, decimation, and the twins of the last two that
// carry an index array along), and the two updates that build the followed
// half's path at a sideways offset and publish its first stretch and the
// highlighted part of the traced line.
//
// A path is two parallel arrays of doubles (point i is (pdIndX[i],
// pdIndY[i])) in the tracer's grid coordinates: x east, y south, 1 m per
// unit. Everything works in place; no operation makes a path longer, and
// entries from the new count on are left as they were.
//
// Threads: the requester's; nothing here takes a lock.
#pragma once

#include "runtime/types.h"

// Smooths the s32Data points in place with a zero-phase first-order low-pass
// (forward then backward, weight 0.7 on the running state) and writes one
// heading per point into pdHeading, degrees from +x towards +y, a step along
// +x giving 360. Reads the tracer's loop flag: a closed loop wraps around
// its ends. Paths of fewer than 3 points are left alone.
void U_MAPGENERATOR_vSmoothAndGetHeading(double* pdIndX, double* pdIndY, double* pdHeading, S32 s32Data);

// Cuts loops out of the path: for each segment, the farthest later segment
// within the window (which starts at s32MaxDeLoopRange and grows by one per
// segment) that crosses it is joined to it at the crossing, and the points
// between go. Paths of up to 4 points are left unchanged.
void U_MAPGENERATOR_vRemoveLoops(double* pdIndX, double* pdIndY, S32* s32DataIn, S32 s32MaxDeLoopRange);

// Thins the path: a run of points is replaced by its chord while the chord
// is at most dMaxDist long and no removed point lies off it by a whole
// number of units greater than dMaxXTrackError. First and last point stay;
// paths of up to 4 points are left unchanged.
void U_MAPGENERATOR_vDecimateRoute(double* pdIndX, double* pdIndY, S32* ps32DataIn, double dMaxDist,
                                   double dMaxXTrackError);

// The same two operations, moving the entry of ps32InxIndex with each point
// that moves (a point whose coordinates are replaced keeps its entry).
void U_MAPGENERATOR_vRemoveLoopsExt(double* pdIndX, double* pdIndY, S32* ps32InxIndex, S32* ps32DataIn,
                                    S32 s32MaxDeLoopRange);
void U_MAPGENERATOR_vDecimateRouteExt(double* pdIndX, double* pdIndY, S32* ps32InxIndex, S32* ps32DataIn,
                                      double dMaxDist, double dMaxXTrackError);

// The segment update: the followed half (s32Section 1 = A, else B) alone,
// offset by dOffsetm towards the deeper side when it has more than 10 cells
// and the offset has whole metres, loop-free and thinned, with s32IndIndex
// mapping each path point to its traced cell. Publishes the first stretch
// (at most 60 points; reversed when s32Direction < 0, running towards the
// seed) and the highlight from the seed to the traced cell of the first
// unpublished point. Always TRUE.
BOOLEAN U_MAPGENERATOR_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm);

// The contour update: both halves of an open line processed and joined
// through the seed (the other half reversed in front), the followed half's
// first stretch published, and the whole traced line highlighted. With
// bOffsetChange TRUE the stored followed half is kept, only the path moves,
// and the published highlight stays. Always TRUE.
BOOLEAN U_MAPGENERATOR_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange);

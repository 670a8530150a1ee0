// Track geometry of the contour-track module: moves a walked contour
// sideways by an offset, removes the knots the move makes at tight bends,
// smooths and resamples the result, and converts between integer and double
// points. Coordinates are UTM metres of the card's zone; headings are angles
// from east, counter-clockwise, in radians. Arrays come from the library's
// heap; a routine that rebuilds an array frees the old one and hands the new
// one back through the caller's pointer.
#pragma once

#include "lakechart/cl_ihelmo.h"
#include "lakechart/cl_types.h"

// Builds pOutPoints / iOutCount from pInPoints / iInCount moved by
// dblOffset, then removes knots (iKnotRange) and smooths (iSmoothLevel). An
// empty input sets nTrackPoints to 0; an offset of 0.0 copies the input.
// A one-point track is copied unchanged (it has no heading to move along).
void OffsetTrackPoints(IHELMOCONTOUR* record);
// Cuts the loops that an offset makes where the track bends more tightly
// than the offset: the new count, the array replaced when knots were
// searched. Nothing changes for 3 segments or fewer, a range of 2 or less,
// or when the heap refuses the working arrays.
int RemoveKnots(int count, DPOINT** points, double offset, int range);
// 1 and the crossing point in *out (written only then) when segment s1→e1
// (heading *h1) and segment s2→e2 (heading *h2) cross, else 0.
int IntersectLines(const DPOINT* s1, const DPOINT* e1, const double* h1, const DPOINT* s2, const DPOINT* e2,
                   const double* h2, DPOINT* out);
// Level 0: nothing. Level 1 (or negative): each interior point the mean of
// three; level 2 and more: of five (three next to the ends). The count is
// returned; fewer than three points, or a heap that refuses the new array,
// leave the track as it is.
int SmoothTrackLine(int count, DPOINT** points, int level);
// At most n points spaced the track's length / n apart; the last becomes the
// track's end when the output fills first. The new count; 0 for an empty
// track, n < 1, or a heap that refuses the array (the input then stays).
// The input's points are moved as the walk consumes them.
int ReSampleToOriginalSpacing(int count, DPOINT** points, int n);
// Appends (x, y) unless both coordinates lie within 0.2 of the last point.
void AddNewTrackPoint(double x, double y, DPOINT* points, int* count);
void CL_POINTtoDPOINT(DPOINT* out, int x, int y);
// Each coordinate rounded half away from zero.
void DPOINTtoCL_POINT(CL_POINT* out, const DPOINT* in);

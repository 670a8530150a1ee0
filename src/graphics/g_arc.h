// Circular arcs on a BITMAP, from a start angle counter-clockwise to an end
// angle (float degrees from the positive x axis, y up).
//
// The circle is traced like a rounded corner (half-pixel trace of radius 2r);
// each traced point is offered, with its octant's condition, to arc_plot,
// which lets it through when the octant lies inside the arc or the point
// passes the octant's start or end bound.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// What part of an octant an arc covers.
enum ARC_CONDITIONS {
  NO_PART = 0,
  STARTS_HERE = 1,
  ENTIRELY_FILLED = 2,
  ENDS_HERE = 3,
  ALL_HERE = 4,
  STARTS_ENDS_HERE = 5,
};

// A negative angle, a radius of 0 or of 2^30 or more draws nothing; angles of
// 360 or more are reduced by 360 until below.
void G_ARC_vDraw(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Radius, float fStartAngle, float fEndAngle);

// One arc point: written when its octant condition lets test_var through
// against the octant's start and end bounds.
void arc_plot(BITMAP* pDest, S32 x, S32 y, S32 test_var, ARC_CONDITIONS type, COLOR color, S32 start_test,
              S32 end_test);

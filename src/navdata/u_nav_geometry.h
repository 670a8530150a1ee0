// Navigation geometry in Mercator metres and pixels: the small integer
// toolkit the chart overlays, the highway view, the 3-D chart, the scale bar,
// the AIS vectors and the navigation task share. Positions relative to a view
// centre are rotated by the view's heading (a GP_ROTCONTEXT, cosine and sine
// × 1024), scaled to pixels (`nPixelsPerMMM`: pixels per Mercator metre
// × 2^20) and clipped to a box or to the visible part of the highway view.
//
// Every operation is a pure function of its arguments: no state, no lock, no
// allocation. Any argument value is accepted: intermediate results are kept
// in types wide enough for the full S32 range, and a result that cannot be an
// S32 is cut to 32 bits (the pixel conversions) or saturated (where noted).
#pragma once

#include <array>

#include "vendorkit/vendor_kit_geometry.h"
#include "runtime/types.h"

// round(sin(i°) × 65536), i = 0..90 (generated at build time from that rule).
extern const std::array<S32, 91> anSinTable;
// The factor × 1024 that turns true metres into Mercator metres at the
// latitude of Mercator row k × 65536, k = 0..255.
extern const std::array<U16, 256> au16ScalingMMPerKm;

// The parameter of U_NAV_s32LineSegmentIntersection for parallel lines.
inline constexpr S32 U_NAV_PARALLEL = 0x7fffffff;

// floor(log2 |n|); 0 for 0 and 1.
S32 U_NAV_nIntLog2(S32 n);
// Sine and cosine × 65536 of an angle in whole degrees, any sign and size;
// exact table values (sin 30° = 32768, cos 90° = 0).
S32 U_NAV_nIntSin(S32 angle);
S32 U_NAV_nIntCos(S32 angle);

// Where the segment pt1→pt2 meets the infinite line through pt3 and pt4, as a
// 16.16 parameter (0 at pt1, 0x10000 at pt2), truncated and saturated to S32;
// U_NAV_PARALLEL when the lines are parallel. pDenominator, when given,
// receives the cross product of the two directions saturated to S32.
S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* pDenominator);

// Whether the length of `vector` is at most `threshold`, with cheap
// pre-tests before the squares.
BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT vector, S32 threshold);

// Clips the segment p0→p1 to the square box [lower, upper] on both axes. A
// segment wholly outside ends clamped onto the border: callers test
// visibility first.
void U_NAV_vClipLineToBox(POINT* p0, POINT* p1, S32 lower, S32 upper);

// A point relative to the view centre, in Mercator metres, to pixels:
// rotated when pRotation is given, scaled and moved by the centre offset.
void U_NAV_vConvertMMToPixel(POINT* pt, const GP_ROTCONTEXT* pRotation, POINT centreOffset, S32 nPixelsPerMMM);
void U_NAV_vConvertMMToPixelNoRotation(POINT* pt, POINT centreOffset, S32 nPixelsPerMMM);
// Perspective projection of the highway view with the eye `eyeOffset`
// Mercator metres behind the centre; a point at or behind the eye gives (0, 0).
void U_NAV_vConvertMMToHighwayViewPixel(POINT* pt, S32 altitude, const GP_ROTCONTEXT* pRotation, POINT centreOffset,
                                        S32 nPixelsPerMMM, S32 eyeOffset);
// Clips p0→p1 (Mercator metres relative to the centre, unrotated) to the
// visible pentagon of the highway view. FALSE, points unchanged, when no part
// of the segment is visible. A null rotation means no rotation.
BOOLEAN U_NAV_bClipLineToHighwayView(POINT* p0, POINT* p1, const GP_ROTCONTEXT* pRotation, S32 eyeOffset);

// Rotates `before` by the context into `after` (they may be the same point).
void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotation, const POINT* before, POINT* after);

// au16ScalingMMPerKm at Mercator y.
U16 U_NAV_u16ScalingMMPerKm(S32 mercatorY);

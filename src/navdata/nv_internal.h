// What the Mercator-metre operations share among their files.
#pragma once

#include <cmath>

#include "navdata/nv_math.h"

namespace nv_internal {

// |v| <= limit; false for a value that is not a number, so every range test
// written with it refuses NaN.
inline bool within(double v, double limit) { return std::fabs(v) <= limit; }

// Rhumb-line distance in nautical miles of two positions along a course, the
// positions and the course already checked.
double rhumb_distance(const POSITION& a, const POSITION& b, double course);

// Round to the nearest integer, ties to even, as stored positions were.
inline S32 round_even(double v) { return static_cast<S32>(std::nearbyint(v)); }

}  // namespace nv_internal

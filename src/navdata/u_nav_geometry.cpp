/*
 * Rotates, projects, clips and measures points and segments in pure integer arithmetic. One
 * rotation helper serves the pixel conversions, the highway view and its clip, and one
 * intersection helper serves both the public intersection call and the highway clip. Products are
 * formed in 64 or 128 bits, and the way back to 32 bits differs: intersections saturate, the box
 * clip clamps to the box, and pixel conversions wrap around. Both clips narrow an interval of
 * parameters along the segment and move an end only if the interval shrank there.
 */
#include "navdata/u_nav_geometry.h"

#include <cstddef>

#include "runtime/int128.h"

namespace {

using I128 = S128;

// The box clip computes its own parameters with 30 fraction bits; the highway clip uses the 16
// that intersect delivers.
constexpr S64 kParamOne30 = S64{1} << 30;  // 1.0 in 2.30
constexpr S64 kParamOne16 = 0x10000;       // 1.0 in 16.16

S64 abs64(S64 v) { return v < 0 ? -v : v; }
I128 abs128(I128 v) { return v < 0 ? -v : v; }

S32 saturate32(I128 v) {
  if (v > 0x7fffffff) return 0x7fffffff;
  if (v < -I128{0x80000000}) return static_cast<S32>(0x80000000u);
  return static_cast<S32>(v);
}

// Sine × 65536 of whole degrees of any size.
S32 sinDegrees(S64 angle) {
  // Example: -210 gives a = 210, then 30 in the second half turn, so value is -32768 and the final
  // sign change returns 32768.
  const bool negative = angle < 0;
  S64 a = abs64(angle) % 360;
  S32 value;
  if (a <= 180) {
    value = anSinTable[static_cast<std::size_t>(a <= 90 ? a : 180 - a)];
  } else {
    a -= 180;
    value = -anSinTable[static_cast<std::size_t>(a <= 90 ? a : 180 - a)];
  }
  return negative ? -value : value;
}

// 64-bit coordinates, because points scaled by 16 and the far corners of the highway view, up to 4
// × eyeOffset, can exceed an S32.
struct P64 {
  S64 x;
  S64 y;
};

// x' = (x·cos − y·sin + 512) >> 10, y' = (y·cos + x·sin + 512) >> 10.
P64 rotate(const GP_ROTCONTEXT& r, S64 x, S64 y) {
  // Coordinates may arrive already multiplied by 16, so the products are formed in 128 bits. The
  // 512 is half of the 1024 scale and rounds to nearest.
  const I128 c = r.IntCosAngle;
  const I128 s = r.IntSinAngle;
  return P64{static_cast<S64>((x * c - y * s + 512) >> 10), static_cast<S64>((y * c + x * s + 512) >> 10)};
}

// The intersection of the segment a→b with the line through c and d as a
// 16.16 parameter along a→b; *den receives the cross product of the
// directions (0: parallel, and the result is U_NAV_PARALLEL).
S32 intersect(P64 a, P64 b, P64 c, P64 d, I128* den) {
  const I128 d1x = I128{b.x} - a.x;
  const I128 d1y = I128{b.y} - a.y;
  const I128 d2x = I128{d.x} - c.x;
  const I128 d2y = I128{d.y} - c.y;
  I128 dn = d1x * d2y - d1y * d2x;
  // Example: (0,0)→(10,0) against the line through (4,-5) and (4,5) gives dn = 100 and num = 40,
  // so the result is 40 × 65536 / 100 = 26214, or 0.4.
  I128 num = d2x * (I128{a.y} - c.y) - d2y * (I128{a.x} - c.x);
  *den = dn;
  // U_NAV_PARALLEL is also the largest saturated result, so a caller that must tell the two apart
  // has to test the denominator.
  if (dn == 0) return U_NAV_PARALLEL;
  // A numerator beyond 47 bits is brought down together with the denominator
  // (rounded to nearest) so that the product by 65536 stays within 64 bits.
  constexpr I128 kLimit = I128{1} << 47;
  if (abs128(num) >= kLimit) {
    const I128 n0 = num;
    const I128 d0 = dn;
    int shift = 1;
    for (I128 m = abs128(n0) >> 1; m >= kLimit; m >>= 1) ++shift;
    // Rounding can lift the numerator back to the limit, which costs one more shift. Each try
    // starts from the unscaled values, so rounding errors don't add up.
    for (;; ++shift) {
      const I128 half = I128{1} << (shift - 1);
      num = (n0 + half) >> shift;
      dn = (d0 + half) >> shift;
      if (abs128(num) < kLimit) break;
    }
    // A small denominator can round to zero here; the sign then has to come from the unscaled
    // pair.
    if (dn == 0) {
      // The crossing lies beyond anything an S32 parameter holds.
      return ((n0 < 0) != (d0 < 0)) ? static_cast<S32>(0x80000000u) : 0x7fffffff;
    }
  }
  return saturate32(num * 65536 / dn);
}

S64 clamp64(S64 v, S64 lo, S64 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Adds an offset to a 32-bit coordinate with wrap-around, as the unit's
// 32-bit arithmetic does, without undefined behaviour.
S32 wrapAdd(S32 base, I128 offset) { return static_cast<S32>(static_cast<U32>(base) + static_cast<U32>(offset)); }

}  // namespace

const std::array<U16, 256> au16ScalingMMPerKm = {{
    1019, 1019, 1019, 1019, 1020, 1020, 1021, 1022, 1023, 1023, 1025, 1026, 1027, 1028, 1030, 1031, 1033, 1035, 1037,
    1039, 1041, 1043, 1046, 1048, 1051, 1054, 1057, 1060, 1063, 1066, 1069, 1072, 1076, 1080, 1083, 1087, 1091, 1095,
    1100, 1104, 1109, 1113, 1118, 1123, 1128, 1133, 1138, 1143, 1149, 1154, 1160, 1166, 1172, 1178, 1184, 1190, 1197,
    1203, 1210, 1217, 1224, 1231, 1238, 1245, 1253, 1261, 1268, 1276, 1284, 1292, 1301, 1309, 1318, 1327, 1335, 1344,
    1354, 1363, 1372, 1382, 1392, 1402, 1412, 1422, 1432, 1443, 1453, 1464, 1475, 1486, 1497, 1509, 1520, 1532, 1544,
    1556, 1568, 1581, 1593, 1606, 1619, 1632, 1645, 1659, 1672, 1686, 1700, 1714, 1728, 1743, 1758, 1773, 1788, 1803,
    1818, 1834, 1850, 1866, 1882, 1898, 1915, 1932, 1949, 1966, 1984, 2001, 2019, 2037, 2055, 2074, 2093, 2112, 2131,
    2150, 2170, 2190, 2210, 2230, 2251, 2272, 2293, 2314, 2335, 2357, 2379, 2401, 2424, 2447, 2470, 2493, 2517, 2540,
    2565, 2589, 2614, 2639, 2664, 2689, 2715, 2741, 2767, 2794, 2821, 2848, 2876, 2903, 2932, 2960, 2989, 3018, 3047,
    3077, 3107, 3137, 3168, 3199, 3231, 3262, 3294, 3327, 3359, 3393, 3426, 3460, 3494, 3529, 3564, 3599, 3635, 3671,
    3707, 3744, 3781, 3819, 3857, 3895, 3934, 3974, 4013, 4053, 4094, 4135, 4176, 4218, 4261, 4303, 4347, 4390, 4434,
    4479, 4524, 4570, 4616, 4662, 4709, 4757, 4805, 4853, 4902, 4952, 5002, 5053, 5104, 5155, 5208, 5260, 5314, 5368,
    5422, 5477, 5533, 5589, 5646, 5703, 5761, 5820, 5879, 5939, 5999, 6060, 6122, 6184, 6247, 6311, 6375, 6440, 6506,
    6572, 6640, 6707, 6776, 6845, 6915, 6986, 7057, 7129,
}};

S32 U_NAV_nIntLog2(S32 n) {
  // Widened first, so the most negative S32 has a magnitude and yields 31.
  U64 v = static_cast<U64>(abs64(n));
  S32 bit = 0;
  while (v > 1) {
    v >>= 1;
    ++bit;
  }
  return bit;
}

S32 U_NAV_nIntSin(S32 angle) { return sinDegrees(angle); }

S32 U_NAV_nIntCos(S32 angle) { return sinDegrees(S64{angle} + 90); }

S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* pDenominator) {
  I128 den = 0;
  const S32 t = intersect({pt1.x, pt1.y}, {pt2.x, pt2.y}, {pt3.x, pt3.y}, {pt4.x, pt4.y}, &den);
  // Saturation keeps the sign and leaves non-zero values non-zero, so 0 still means parallel.
  if (pDenominator != nullptr) *pDenominator = saturate32(den);
  return t;
}

BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT vector, S32 threshold) {
  S64 ax = abs64(vector.x);
  S64 ay = abs64(vector.y);
  S64 t = threshold;
  // One component alone already exceeds the limit. This also rejects every negative threshold.
  if (ax > t || ay > t) return FALSE;
  if (ax + ay <= t) return TRUE;
  if (t > 32767) {
    // Scaled so that the squares fit in 32 bits.
    const S32 shift = U_NAV_nIntLog2(threshold) - 14;
    ax >>= shift;
    ay >>= shift;
    t >>= shift;
  }
  return t * t >= ax * ax + ay * ay ? TRUE : FALSE;
}

void U_NAV_vClipLineToBox(POINT* p0, POINT* p1, S32 lower, S32 upper) {
  if (p0 == nullptr || p1 == nullptr) return;
  const S64 x0 = p0->x;
  const S64 y0 = p0->y;
  const S64 dx = S64{p1->x} - x0;
  const S64 dy = S64{p1->y} - y0;
  S64 tIn = 0;
  S64 tOut = kParamOne30;
  // Narrows [tIn, tOut] by one axis: below 0 is -1, beyond the end 1.0 + 1.
  auto narrow = [&](S64 start, S64 extent) {
    // No movement on this axis means no crossing to compute; the final clamp alone puts the
    // coordinate into the box.
    if (extent == 0) return;
    const S64 span = abs64(extent);
    auto param = [&](S64 bound) -> S64 {
      const S64 distance = extent > 0 ? bound - start : start - bound;
      if (distance < 0) return -1;
      if (distance > span) return kParamOne30 + 1;
      // The tests above keep distance within span, which is below 2^32, so the shift can't
      // overflow 64 bits.
      return (distance << 30) / span;
    };
    // A segment running towards larger values enters at lower and leaves at upper; one running the
    // other way swaps them.
    const S64 first = param(extent > 0 ? lower : upper);
    const S64 last = param(extent > 0 ? upper : lower);
    if (first > tIn) tIn = first;
    if (last < tOut) tOut = last;
  };
  narrow(x0, dx);
  narrow(y0, dy);
  S64 nx0 = x0;
  S64 ny0 = y0;
  S64 nx1 = p1->x;
  S64 ny1 = p1->y;
  // The parameter was truncated, so one unit is added to step inside the border. From x = 0 to 100
  // with lower = 10, tIn + 1 gives 10 where tIn alone would give 9. At the far end one unit is
  // subtracted for the same reason, and the clamp catches what rounding leaves outside.
  if (tIn > 0) {
    nx0 = x0 + static_cast<S64>((I128{dx} * (tIn + 1)) >> 30);
    ny0 = y0 + static_cast<S64>((I128{dy} * (tIn + 1)) >> 30);
  }
  if (tOut < kParamOne30) {
    nx1 = x0 + static_cast<S64>((I128{dx} * (tOut - 1)) >> 30);
    ny1 = y0 + static_cast<S64>((I128{dy} * (tOut - 1)) >> 30);
  }
  *p0 = POINT{static_cast<S32>(clamp64(nx0, lower, upper)), static_cast<S32>(clamp64(ny0, lower, upper))};
  *p1 = POINT{static_cast<S32>(clamp64(nx1, lower, upper)), static_cast<S32>(clamp64(ny1, lower, upper))};
}

void U_NAV_vConvertMMToPixel(POINT* pt, const GP_ROTCONTEXT* pRotation, POINT centreOffset, S32 nPixelsPerMMM) {
  if (pt == nullptr) return;
  S64 x = pt->x;
  S64 y = pt->y;
  S64 scale = nPixelsPerMMM;
  // Four more bits in the coordinates make the rounding in rotate finer. The scale gives up four
  // bits in return, so the product keeps its magnitude: 100 at scale 2^20 becomes 1600 at 65536,
  // still 100 pixels.
  if (scale > 65536) {
    x *= 16;
    y *= 16;
    scale >>= 4;
  }
  if (pRotation != nullptr) {
    const P64 r = rotate(*pRotation, x, y);
    x = r.x;
    y = r.y;
  }
  pt->x = wrapAdd(centreOffset.x, (I128{scale} * x + 0x80000) >> 20);
  pt->y = wrapAdd(centreOffset.y, (I128{scale} * y + 0x80000) >> 20);
}

void U_NAV_vConvertMMToPixelNoRotation(POINT* pt, POINT centreOffset, S32 nPixelsPerMMM) {
  U_NAV_vConvertMMToPixel(pt, nullptr, centreOffset, nPixelsPerMMM);
}

void U_NAV_vConvertMMToHighwayViewPixel(POINT* pt, S32 altitude, const GP_ROTCONTEXT* pRotation, POINT centreOffset,
                                        S32 nPixelsPerMMM, S32 eyeOffset) {
  if (pt == nullptr) return;
  S64 x = pt->x;
  S64 y = pt->y;
  S64 e = eyeOffset;
  S64 alt = altitude;
  S64 scale = nPixelsPerMMM;
  // Eye distance and altitude must grow with x and y, or the perspective ratio would change; the
  // projected result is then 16 times larger, which the smaller scale undoes.
  if (scale > 0x40000) {
    x *= 16;
    y *= 16;
    e *= 16;
    alt *= 16;
    scale >>= 4;
  }
  if (pRotation != nullptr) {
    const P64 r = rotate(*pRotation, x, y);
    x = r.x;
    y = r.y;
  }
  // Past this test depth is positive, so roundDiv never divides by zero. The early result does not
  // include centreOffset.
  if (y <= -e) {
    *pt = POINT{0, 0};
    return;
  }
  const I128 depth = I128{y} + e;
  // Rounded division, halves away from zero by the numerator's sign.
  auto roundDiv = [depth](I128 num) { return num >= 0 ? (num + depth / 2) / depth : (num - depth / 2) / depth; };
  // Size shrinks with depth: with e = 1000, x = 200 stays 200 at y = 0 and becomes 100 at y =
  // 1000.
  const I128 bigX = roundDiv(I128{e} * x);
  // The eye sits e / 2 above altitude 0, so ground points approach centreOffset.y as y grows.
  const I128 bigY = roundDiv(I128{e} * (alt - e / 2));
  pt->x = wrapAdd(centreOffset.x, (bigX * scale + 0x80000) >> 20);
  pt->y = wrapAdd(centreOffset.y, (bigY * scale + 0x80000) >> 20);
}

BOOLEAN U_NAV_bClipLineToHighwayView(POINT* p0, POINT* p1, const GP_ROTCONTEXT* pRotation, S32 eyeOffset) {
  if (p0 == nullptr || p1 == nullptr || eyeOffset <= 0) return FALSE;
  P64 r0{p0->x, p0->y};
  P64 r1{p1->x, p1->y};
  if (pRotation != nullptr) {
    r0 = rotate(*pRotation, r0.x, r0.y);
    r1 = rotate(*pRotation, r1.x, r1.y);
  }
  const S64 e = eyeOffset;
  // The eye is no corner of the pentagon; it only fixes the lines of the two slanted sides, which
  // run through right and left out to the far corners.
  const P64 eye{0, -e};
  const P64 right{e / 4, -e / 2};
  const P64 farRight{2220 * e / 1024, 3415 * e / 1024};
  const P64 top{0, 4 * e};
  const P64 farLeft{-2220 * e / 1024, 3415 * e / 1024};
  const P64 left{-e / 4, -e / 2};
  struct SIDE {
    P64 a;
    P64 b;
    bool insideLeft;  // the visible region lies left of a→b
  };
  // The flag depends on the order of the two points: swapping a and b requires flipping
  // insideLeft.
  const SIDE sides[] = {
      {eye, right, true}, {eye, left, false}, {left, right, true}, {farLeft, top, false}, {top, farRight, false},
  };
  S64 tIn = 0;
  S64 tOut = kParamOne16;
  for (const SIDE& side : sides) {
    I128 den = 0;
    const S32 t = intersect(r0, r1, side.a, side.b, &den);
    // Tests den rather than t, since a saturated t can equal U_NAV_PARALLEL. A segment of zero
    // length takes this path for every side and so becomes a plain point-in-pentagon test.
    if (den == 0) {
      // Parallel to this side: the segment lies wholly on one side of it.
      const I128 cross = (I128{side.b.x} - side.a.x) * (I128{r0.y} - side.a.y) -
                         (I128{side.b.y} - side.a.y) * (I128{r0.x} - side.a.x);
      if (side.insideLeft ? cross < 0 : cross > 0) return FALSE;
      continue;
    }
    // den is the segment's direction crossed with the side's, so a negative value means the
    // segment is heading to the left of a→b.
    const bool entering = side.insideLeft ? den < 0 : den > 0;
    if (entering) {
      if (t > tIn) tIn = t;
    } else if (t < tOut) {
      tOut = t;
    }
    // A segment that only touches the region in a single point counts as invisible.
    if (tIn >= tOut) return FALSE;
  }
  // The parameters come from the rotated segment but apply to the original points, because
  // rotation keeps proportions along a segment; nothing has to be rotated back.
  const S64 x0 = p0->x;
  const S64 y0 = p0->y;
  const S64 dx = S64{p1->x} - x0;
  const S64 dy = S64{p1->y} - y0;
  // With eyeOffset 1024, (0,-1000)→(0,0) enters at t = 31981; t + 1 moves y by 488 to -512, the
  // near side, where t alone would stop at -513.
  if (tIn > 0) {
    p0->x = static_cast<S32>(x0 + ((I128{tIn + 1} * dx) >> 16));
    p0->y = static_cast<S32>(y0 + ((I128{tIn + 1} * dy) >> 16));
  }
  if (tOut < kParamOne16) {
    p1->x = static_cast<S32>(x0 + ((I128{tOut - 1} * dx) >> 16));
    p1->y = static_cast<S32>(y0 + ((I128{tOut - 1} * dy) >> 16));
  }
  return TRUE;
}

void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotation, const POINT* before, POINT* after) {
  if (pRotation == nullptr || before == nullptr || after == nullptr) return;
  // Both coordinates are ready before the write, which lets before and after be the same point.
  const P64 r = rotate(*pRotation, before->x, before->y);
  *after = POINT{static_cast<S32>(r.x), static_cast<S32>(r.y)};
}

U16 U_NAV_u16ScalingMMPerKm(S32 mercatorY) {
  // Picks the nearest row, the same for north and south: 100000 gives row 2. Rows past the table's
  // end use the last entry.
  S64 index = (abs64(mercatorY) + 32768) >> 16;
  if (index > 255) index = 255;
  return au16ScalingMMPerKm[static_cast<std::size_t>(index)];
}

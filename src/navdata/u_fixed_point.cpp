/*
 * Works in integers, with 64-bit intermediates so that 32-bit arguments don't overflow on the way.
 * Sine and cosine share one helper that folds an angle of any size into the first quarter turn,
 * which is all the lookup table covers. Vector length and the normalised cross product share one
 * integer square root.
 */
#include "navdata/u_fixed_point.h"

#include <cstddef>

namespace {

constexpr S64 kDeg90 = 0x5a0000;
constexpr S64 kDeg180 = 0xb40000;
constexpr S64 kDeg270 = 0x10e0000;
constexpr S64 kDeg360 = 0x1680000;

// Example: 210° (0xd20000) lies above 180°, so a becomes 30° with flip set, entry 480 gives 32768
// and the result is -32768.
FIXED_POINT sinWide(S64 angle) {
  const bool negative = angle < 0;
  S64 a = (negative ? -angle : angle) % kDeg360;
  bool flip = false;
  if (a > kDeg270) {
    a = kDeg360 - a;
    flip = true;
  } else if (a > kDeg180) {
    a -= kDeg180;
    flip = true;
  } else if (a > kDeg90) {
    a = kDeg180 - a;
  }
  // Rounded to the nearest sixteenth of a degree.
  FIXED_POINT value = fpnSinLookupTable[static_cast<std::size_t>((a + 2048) >> 12)];
  if (flip) value = -value;
  return negative ? -value : value;
}

// floor(sqrt(v)), two bits a step.
U64 isqrt64(U64 v) {
  U64 root = 0;
  U64 bit = U64{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

U64 lengthOf(S64 x, S64 y, S64 z) {
  // Each square is at most 2^62, so the sum of three fits in 64 unsigned bits.
  const U64 sum = static_cast<U64>(x * x) + static_cast<U64>(y * y) + static_cast<U64>(z * z);
  return isqrt64(sum);
}

S64 fixedProduct(S64 a, S64 b) { return (a * b) >> 16; }

}  // namespace

FIXED_POINT U_FIXED_POINT_fpnSin(FIXED_POINT angle) { return sinWide(angle); }

FIXED_POINT U_FIXED_POINT_fpnCos(FIXED_POINT angle) { return sinWide(S64{angle} + kDeg90); }

FIXED_POINT U_FIXED_POINT_fpnSqrt(FIXED_POINT a) {
  if (a <= 0) return 0;
  // The root of a value scaled by 65536 is scaled by 256, so 8 more bits restore 16.16: 0x20000
  // (2.0) gives 362, then 92672, about 1.414.
  return static_cast<FIXED_POINT>(isqrt64(static_cast<U64>(a)) << 8);
}

FIXED_POINT U_FIXED_POINT_fpnVectorLength(const VECTOR_3D* v) {
  if (v == nullptr) return 0;
  const U64 length = lengthOf(v->x, v->y, v->z);
  return length > 0x7fffffff ? 0x7fffffff : static_cast<FIXED_POINT>(length);
}

void U_FIXED_POINT_vNormalizedCrossProduct(VECTOR_3D* result, const VECTOR_3D* left, const VECTOR_3D* right) {
  if (result == nullptr || left == nullptr || right == nullptr) return;
  // All components are computed before the result is written, so result may point to left or
  // right.
  S64 x = fixedProduct(left->y, right->z) - fixedProduct(left->z, right->y);
  S64 y = fixedProduct(left->z, right->x) - fixedProduct(left->x, right->z);
  S64 z = fixedProduct(left->x, right->y) - fixedProduct(left->y, right->x);
  // A product too long for 32-bit components is shortened, keeping its
  // direction, before it is normalised.
  auto fits = [](S64 v) { return v >= -0x80000000LL && v <= 0x7fffffffLL; };
  // lengthOf needs components within the S32 range, or its sum of squares could pass 64 bits.
  while (!fits(x) || !fits(y) || !fits(z)) {
    x >>= 1;
    y >>= 1;
    z >>= 1;
  }
  const U64 length = lengthOf(x, y, z);
  if (length != 0) {
    const S64 len = static_cast<S64>(length);
    x = x * 65536 / len;
    y = y * 65536 / len;
    z = z * 65536 / len;
  }
  *result = VECTOR_3D{static_cast<FIXED_POINT>(x), static_cast<FIXED_POINT>(y), static_cast<FIXED_POINT>(z)};
}
